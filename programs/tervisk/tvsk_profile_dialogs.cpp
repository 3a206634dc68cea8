/*
 * Runs the dialogs that collect the choices for smoothing, summing, subtracting, scaling and
 * efficiency correction, then hands them to the functions that do the arithmetic. Handlers fill
 * and read the controls by number and leave the answers in local variables. They capture these by
 * reference, which holds because Run_Dialog returns before the locals go out of scope. Grid rows
 * and profiles are both counted from 1, so a row number is also a profile number. The scaling
 * dialog differs from the others in applying its values while it is still open.
 */
#include "tvsk_profile_dialogs.h"

#include <algorithm>
#include <vector>

#include "base/tvsk_numbers.h"
#include "base/tvsk_shell.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_profile_tools.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// Kinds kept out of a sum or average. Sum_Profiles asks this both when it fills the grid and when
// its select button is pressed.
bool refused_kind(const Profile_Extras& e) { return Kind_Is(e, "PRF") || Kind_Is(e, "MONO"); }

// Builds one layout for both filters; ask_smoothing supplies the texts and disables what the
// chosen filter does not use.
winkit::Dialog_Resource smoothing_resource() {
    winkit::Dialog_Resource d{Smoothing_Dialog, "Smoothing / filtering", {}};
    d.controls.push_back(Make_Control(1329, K::Label, "", 0, 0));
    auto n = Make_Control(1282, K::Integer, "", 0, 1);
    n.minimum = 1;
    n.maximum = 250;
    d.controls.push_back(n);
    d.controls.push_back(Make_Control(1001, K::Group, "Apply over", 1, 0, 2, 2));
    auto first = Make_Control(1020, K::Radio, "First profile", 2, 0);
    auto all = Make_Control(1021, K::Radio, "All profiles", 2, 1);
    first.group = all.group = 1;
    d.controls.insert(d.controls.end(), {first, all});
    d.controls.push_back(Make_Control(1330, K::Check, "Create a new smoothed profile", 3, 0, 1, 2));
    d.controls.push_back(
        Make_Control(1647, K::Check, "Efficiency file: Raw/Smoothed", 4, 0, 1, 2));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 5, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 5, 1));
    return d;
}

// Runs the dialog; false on Cancel, otherwise the request as the fields say.
bool ask_smoothing(bool fourier, Smoothing_Request& r) {
    // In single mode there is no choice between one and all profiles: both radio buttons are
    // disabled and all is forced to false on OK.
    const bool single = Graph().Graph_Mode == "single";
    int window = 5;
    bool all = false, fresh = true, eff = false;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Text(1329, fourier ? "No. points for Fourier window"
                                           : "Select order polynomial");
        winkit::Dlg_Put_Integer(1282, 5);
        winkit::Dlg_Put_Check(1020, true);
        winkit::Dlg_Put_Check(1330, true);
        winkit::Dlg_Put_Check(1647, false);
        winkit::Dlg_Enable(1020, !single);
        winkit::Dlg_Enable(1021, !single);
        // For the polynomial filter the number field and the efficiency tick are disabled, and the
        // request carries 5 and false whatever they show.
        winkit::Dlg_Enable(1282, fourier);
        winkit::Dlg_Enable(1647, fourier);
    };
    h.changed = [](int id) {
        if (id == 1020 || id == 1021) winkit::Dlg_Enable(1330, winkit::Dlg_Get_Check(1020));
    };
    h.button = [&](int id) {
        if (id == 1) {
            winkit::Dlg_Get_Integer(1282, window);
            // A field that cannot be read is passed on as 0. That lies outside the field's 1 to
            // 250, so it cannot be mistaken for a window the user typed.
            if (winkit::Dlg_Last_Error() != 0) window = 0;
            all = !single && winkit::Dlg_Get_Check(1021);
            fresh = winkit::Dlg_Get_Check(1330);
            eff = winkit::Dlg_Get_Check(1647);
        }
        // Returning true ends the dialog; other controls leave it open.
        return id == 1 || id == 2;
    };
    // On Cancel the function returns before r is touched.
    if (winkit::Run_Dialog(smoothing_resource(), h) != 1) return false;
    r.all_profiles = all;
    r.new_profile = fresh;
    r.efficiency_file = fourier && eff;
    r.window = fourier ? static_cast<float>(window) : 5.0f;
    return true;
}

}  // namespace

void Smooth_Fourier() {
    // With no profile loaded the command ends silently, before a dialog opens.
    if (Store().nperfiles < 1) return;
    Smoothing_Request r;
    if (ask_smoothing(true, r)) Run_Fourier_Smoothing(r);
}

void Smooth_Polynomial() {
    if (Store().nperfiles < 1) return;
    Smoothing_Request r;
    if (ask_smoothing(false, r)) Run_Polynomial_Smoothing(r);
}

// Lets the user tick profiles and passes their numbers to Sum_Profile_List, whose return value
// becomes failed. Mode 0 is captioned as a sum and other values as an average. Cancel also sets
// failed, with the one text the menu handling does not show.
void Sum_Profiles(int mode, bool& failed, std::string& message) {
    Profile_Store& st = Store();
    // The grid has room for its first 50 profiles.
    const int rows = std::min(st.nperfiles, 50);
    winkit::Dialog_Resource d{Sum_Dialog, "Summation/Average of profiles", {}};
    d.controls.push_back(Make_Control(1338, K::Label, "", 0, 0, 1, 4));
    auto grid = Make_Control(1331, K::Grid, "", 1, 0, 1, 4);
    grid.columns = {{"File", winkit::Cell_Kind::Text, {}},
                    {"Kind", winkit::Cell_Kind::Text, {}},
                    {"Points", winkit::Cell_Kind::Text, {}},
                    {"Use", winkit::Cell_Kind::Check, {}}};
    d.controls.push_back(grid);
    d.controls.push_back(Make_Control(1332, K::Button, "Selec. All", 2, 0));
    d.controls.push_back(Make_Control(1333, K::Button, "Deselec. All", 2, 1));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 2, 2));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 2, 3));
    std::vector<int> selected;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Text(1338, mode == 0 ? "Sum of profiles" : "Average of profiles");
        winkit::Dlg_Grid_Rows(1331, rows);
        for (int i = 1; i <= rows; ++i) {
            const Profile_Extras& e = st.Extras[i];
            winkit::Dlg_Grid_Put_Text(
                1331, i, 1, std::string(quarnel::Trimmed(e.filename, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Text(
                1331, i, 2, std::string(quarnel::Trimmed(e.kind, quarnel::Blanks_And_Nuls)));
            // A profile whose x array is not allocated has no extent to ask for, so it is listed
            // with 0 points.
            winkit::Dlg_Grid_Put_Integer(1331, i, 3, st.Profiles[i].x.allocated()
                                                         ? st.Profiles[i].x.extent()
                                                         : 0);
            winkit::Dlg_Grid_Put_Check(1331, i, 4, false);
            // Disabling the box stops the user from ticking a refused kind by hand; the select
            // button needs its own test, as it sets the boxes from code.
            if (refused_kind(e)) winkit::Dlg_Grid_State(1331, i, 4, winkit::Cell_Disabled);
        }
    };
    h.button = [&](int id) {
        if (id == 1332 || id == 1333) {
            // One loop serves both buttons: for 1333 the condition is false on each row, for 1332
            // it is true except for refused kinds.
            for (int i = 1; i <= rows; ++i)
                winkit::Dlg_Grid_Put_Check(1331, i, 4, id == 1332 && !refused_kind(st.Extras[i]));
            return false;
        }
        // The numbers are gathered in rising order, so ticks on rows 5 and 2 give the list 2, 5.
        // With no tick the list is empty and is still passed on.
        if (id == 1)
            for (int i = 1; i <= rows; ++i)
                if (winkit::Dlg_Grid_Get_Check(1331, i, 4)) selected.push_back(i);
        return id == 1 || id == 2;
    };
    if (winkit::Run_Dialog(d, h) != 1) {
        failed = true;
        message = "Cancelled";
        return;
    }
    failed = Sum_Profile_List(selected, mode, message);
}

// Asks for the two profiles and passes their list positions to Subtract_Profile_Pair, A first.
// Failure and Cancel are reported as in Sum_Profiles.
void Subtract_Profiles(bool& failed, std::string& message) {
    Profile_Store& st = Store();
    std::vector<std::string> entries;
    // One entry per profile in store order, so that position n in either list stands for profile
    // n. Skipping or sorting entries would subtract the wrong pair.
    for (int i = 1; i <= st.nperfiles; ++i) entries.push_back(Difference_List_Entry(i));
    winkit::Dialog_Resource d{Difference_Dialog, "Difference of profiles", {}};
    d.controls.push_back(Make_Control(1224, K::Label, "Profile A", 0, 0));
    d.controls.push_back(Make_Control(1225, K::Label, "Profile B", 0, 1));
    auto a = Make_Control(1226, K::Combo, "", 1, 0);
    auto b = Make_Control(1227, K::Combo, "", 1, 1);
    a.items = b.items = entries;
    d.controls.insert(d.controls.end(), {a, b});
    d.controls.push_back(Make_Control(1, K::Button, "OK", 2, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 2, 1));
    int pa = 0, pb = 0;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        // An empty list has no first entry to select, so the combos are then left alone.
        if (!entries.empty()) {
            winkit::Dlg_Put_Combo(1226, 1);
            winkit::Dlg_Put_Combo(1227, 1);
        }
    };
    h.button = [&](int id) {
        if (id == 1) {
            pa = winkit::Dlg_Get_Combo(1226);
            pb = winkit::Dlg_Get_Combo(1227);
        }
        return id == 1 || id == 2;
    };
    if (winkit::Run_Dialog(d, h) != 1) {
        failed = true;
        message = "Cancelled";
        return;
    }
    failed = Subtract_Profile_Pair(pa, pb, message);
}

// Keeps a dialog open in which shifts and multipliers are edited in a grid and can be applied
// repeatedly. The Set buttons write to grid cells; Apply is what hands the ticked rows to
// Apply_Multiply_Shift.
void Multiply_Shift_Profiles(bool& failed, std::string& message) {
    Profile_Store& st = Store();
    // The grid has room for its first 999 profiles.
    const int rows = std::min(st.nperfiles, 999);
    winkit::Dialog_Resource d{Multiply_Shift_Dialog, "Multiply Y / Shift X", {}};
    d.controls.push_back(Make_Control(
        1008, K::Label, "Multiply-Y / Shift-X patterns by user given values", 0, 0, 1, 4));
    auto grid = Make_Control(1527, K::Grid, "", 1, 0, 1, 4);
    grid.columns = {{"File", winkit::Cell_Kind::Text, {}},
                    {"Use", winkit::Cell_Kind::Check, {}},
                    {"X-Shift", winkit::Cell_Kind::Text, {}},
                    {"Y-Multiplier", winkit::Cell_Kind::Text, {}}};
    d.controls.push_back(grid);
    // Each field beside a label, by which a refusal names it.
    d.controls.push_back(Make_Control(0, K::Label, "X-Shift", 2, 0));
    d.controls.push_back(Make_Control(1530, K::Real, "", 2, 1));
    d.controls.push_back(Make_Control(1528, K::Button, "Set X-Shift", 2, 2));
    d.controls.push_back(Make_Control(0, K::Label, "Y-Multiplier", 3, 0));
    d.controls.push_back(Make_Control(1531, K::Real, "", 3, 1));
    d.controls.push_back(Make_Control(1529, K::Button, "Set Y-Multiplier", 3, 2));
    d.controls.push_back(Make_Control(0, K::Label, "Maximum", 4, 0));
    d.controls.push_back(Make_Control(1666, K::Real, "", 4, 1));
    d.controls.push_back(Make_Control(
        1665, K::Button, "Set Y-Multipliers to normalize maxima to the given value", 4, 2, 1, 2));
    d.controls.push_back(Make_Control(1332, K::Button, "Selec. All", 5, 0));
    d.controls.push_back(Make_Control(1333, K::Button, "Deselec. All", 5, 1));
    d.controls.push_back(Make_Control(1532, K::Button, "Apply", 6, 0));
    d.controls.push_back(Make_Control(1534, K::Button, "Save Shifts/Mult", 6, 1));
    d.controls.push_back(Make_Control(1533, K::Button, "Close", 6, 2));
    failed = false;
    // Becomes true when Apply fails, so that the ending below does not replace its message.
    bool done = false;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Real(1530, 0.0, "(F12.4)");
        winkit::Dlg_Put_Real(1531, 1.0, "(F12.4)");
        winkit::Dlg_Put_Real(1666, 0.0, "(F12.4)");
        winkit::Dlg_Grid_Rows(1527, rows);
        for (int i = 1; i <= rows; ++i) {
            winkit::Dlg_Grid_Put_Text(
                1527, i, 1,
                std::string(quarnel::Trimmed(st.Extras[i].filename, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Check(1527, i, 2, false);
            winkit::Dlg_Grid_Put_Real(1527, i, 3, 0.0, "(F12.4)");
            winkit::Dlg_Grid_Put_Real(1527, i, 4, 1.0, "(F12.4)");
        }
    };
    // The value of a field; a damaged or empty one is said, naming the field.
    auto field = [](int id, float& v) { return Dialog_Real(id, v); };
    h.button = [&](int id) {
        float v = 0.0f;
        switch (id) {
            case 1332:
            case 1333:
                for (int i = 1; i <= rows; ++i) winkit::Dlg_Grid_Put_Check(1527, i, 2, id == 1332);
                return false;
            case 1528:
            case 1529:
                // One branch for two buttons: 1528 copies field 1530 into column 3, and 1529
                // copies field 1531 into column 4. The value goes to each row, ticked or not; an
                // unreadable field leaves the grid as it was.
                if (!field(id == 1528 ? 1530 : 1531, v)) return false;
                for (int i = 1; i <= rows; ++i)
                    winkit::Dlg_Grid_Put_Real(1527, i, id == 1528 ? 3 : 4, v, "(F12.4)");
                return false;
            case 1665: {
                if (!field(1666, v)) return false;
                // These rows start fresh, without the ticks and shifts of the grid, and just their
                // multipliers are copied back. Grid row i takes r[i - 1], so row 1 takes r[0].
                std::vector<Multiply_Shift_Row> r(static_cast<std::size_t>(rows));
                Normalize_Multipliers(r, v);
                for (int i = 1; i <= rows; ++i)
                    winkit::Dlg_Grid_Put_Real(1527, i, 4, r[static_cast<std::size_t>(i - 1)].multiplier,
                                              "(F12.4)");
                return false;
            }
            case 1532: {
                std::vector<Multiply_Shift_Row> r(static_cast<std::size_t>(rows));
                for (int i = 1; i <= rows; ++i) {
                    Multiply_Shift_Row& row = r[static_cast<std::size_t>(i - 1)];
                    row.ticked = winkit::Dlg_Grid_Get_Check(1527, i, 2);
                    // An unticked row is not read, so a bad text left in it cannot stop the
                    // others.
                    if (!row.ticked) continue;
                    winkit::Dlg_Grid_Get_Real(1527, i, 3, row.shift);
                    // This result must be saved before the next read, because Dlg_Last_Error is
                    // then asked about the multiplier cell.
                    const bool shift_ok = winkit::Dlg_Last_Error() == 0;
                    winkit::Dlg_Grid_Get_Real(1527, i, 4, row.multiplier);
                    if (!shift_ok || winkit::Dlg_Last_Error() != 0) {
                        // Nothing is applied while a ticked row holds a non-number.
                        Show_Error("The shift or multiplier of " +
                                   std::string(quarnel::Trimmed(st.Extras[i].filename,
                                                                quarnel::Blanks_And_Nuls)) +
                                   " is not a number");
                        return false;
                    }
                }
                // True means failure: the dialog closes and message goes back to the caller. On
                // success the graph is redrawn and the dialog stays open for another round.
                if (Apply_Multiply_Shift(r, message)) {
                    failed = true;
                    done = true;
                    return true;
                }
                Redraw_Graph();
                return false;
            }
            case 1534:
                if (std::string m; !Save_Shifts_Multipliers(rows, m)) Show_Error(m);
                return false;
            // Button 2 is not among the controls here, but it is the Cancel number of the other
            // dialogs and ends this one like Close.
            case 1533:
            case 2: return true;
            default: return false;
        }
    };
    winkit::Run_Dialog(d, h);
    // A plain Close ends here too, even after successful Applies; this text makes the menu
    // handling show nothing.
    if (!done) {
        failed = true;
        message = "Cancelled";
    }
}

void Apply_Efficiency_Correction(bool& failed, std::string& message) {
    Profile_Store& st = Store();
    failed = false;
    int n = 0;
    // n ends as the largest point count, so one profile with points is enough to go on.
    for (int k = 1; k <= st.nperfiles; ++k) n = std::max(n, st.Profiles[k].npts);
    if (st.nperfiles >= 1 && n == 0) {
        failed = true;
        message = "ERROR zero points in profiles!";
        return;
    }
    winkit::File_Dialog f;
    f.filter = "Input Efficiency File |*.eff;*.xy|";
    f.title = "Select Eff files to open";
    const auto name = winkit::Open_File_Dialog(f);
    // A dismissed file dialog or a blank name ends with failed still false and message untouched,
    // unlike Cancel in the other commands.
    if (!name || quarnel::Trimmed(*name, quarnel::Blanks_And_Nuls).empty()) return;
    failed = Apply_Efficiency_File(*name, message);
}

}  // namespace tervisk
