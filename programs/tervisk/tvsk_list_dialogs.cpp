/*
 * Runs the dialogs that work on the whole list of loaded profiles, together with the list
 * operations behind them. A dialog fills its controls from the profile store or the graph state
 * when it opens, and its button handler carries the edits back, directly or through an operation
 * such as Swap_Profiles, on which deleting and sorting both rest. Profiles, their companion
 * records and the rows of the profile grids share one numbering from 1, so row i stands for
 * profile i. A button handler returns true to close its dialog. Normalizing needs
 * Check_Normalization to pass first, because the scaling divides by each monitor.
 */
#include "tvsk_list_dialogs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/tvsk_shell.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_store.h"
#include "scattering/scattering_tables_dispersion.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// Right-aligns the number in four characters: 7 gets three blanks in front, 12345 stays whole. The
// size is tested first because 4 - t.size() is unsigned and would wrap to a huge count for a
// longer number.
std::string row_label(int i) {
    std::string t = std::to_string(i);
    return std::string(t.size() < 4 ? 4 - t.size() : 0, ' ') + t;
}

// The row count is set before the titles, so that each title from 1 to rows has a row to go to.
void label_rows(int grid, int rows) {
    winkit::Dlg_Grid_Rows(grid, rows);
    for (int i = 1; i <= rows; ++i) winkit::Dlg_Grid_Row_Title(grid, i, row_label(i));
}

winkit::Grid_Column text_column(const char* title) { return {title, winkit::Cell_Kind::Text, {}}; }
winkit::Grid_Column check_column(const char* title) {
    return {title, winkit::Cell_Kind::Check, {}};
}

// The static lives for the rest of the run, so the reference that Last_Sort_Keys hands out stays
// valid while its contents change with the next Apply.
std::vector<float>& last_sort_keys() {
    static std::vector<float> keys;
    return keys;
}

}  // namespace

// Takes indices from 1 and does not check their range; the caller keeps both within the list.
// Profile and companion record must move together, since the dialogs read the file name from one
// and the title from the other by the same index.
void Swap_Profiles(int i, int j) {
    Profile_Store& st = Store();
    if (i == j) return;
    std::swap(st.Profiles[static_cast<std::size_t>(i)], st.Profiles[static_cast<std::size_t>(j)]);
    Swap_Profile_Extras(st.Extras[static_cast<std::size_t>(i)],
                        st.Extras[static_cast<std::size_t>(j)]);
}

void Delete_Marked_Profiles(const std::vector<bool>& marked) {
    Profile_Store& st = Store();
    const int n = st.nperfiles;
    // The vector may be shorter than the list: a profile beyond its end counts as not marked.
    auto is_marked = [&](int i) {
        return static_cast<std::size_t>(i) < marked.size() && marked[static_cast<std::size_t>(i)];
    };
    int count = 0;
    for (int i = 1; i <= n; ++i) count += is_marked(i) ? 1 : 0;
    if (count == 0) return;
    // With every profile marked there is no order to keep, so the store is cleared as a whole and
    // no exchange is made.
    if (count == n) {
        Clear_All_Profiles();
        Set_Mode_None();
        return;
    }
    // Neighbour exchanges move the marked profiles behind the kept ones, which keep their order.
    std::vector<char> m(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) m[static_cast<std::size_t>(i)] = is_marked(i);
    // Example with 1 and 3 marked among A B C D: the first pass gives B A D C, the second B D A C.
    // The kept B and D stand in front in their old order, and n passes are enough for any pattern
    // of marks.
    for (int pass = 1; pass <= n; ++pass)
        for (int i = 1; i < n; ++i)
            if (m[static_cast<std::size_t>(i)] && !m[static_cast<std::size_t>(i + 1)]) {
                Swap_Profiles(i, i + 1);
                std::swap(m[static_cast<std::size_t>(i)], m[static_cast<std::size_t>(i + 1)]);
            }
    // The marked profiles now fill the last count slots: with n = 4 and count = 2 these are 3 and
    // 4. They are cleared while still counted, and the count is lowered afterwards.
    for (int i = n - count + 1; i <= n; ++i) {
        Clear_Profile(st.Profiles[static_cast<std::size_t>(i)]);
        Clear_Profile_Extra(st.Extras[static_cast<std::size_t>(i)]);
    }
    st.nperfiles = n - count;
    if (st.ProfilePRFactive > st.nperfiles) st.ProfilePRFactive = 0;
}

// A bubble sort of neighbours. The keys come by value because they are exchanged in step with the
// profiles, which leaves the caller's vector in the order from before the sort.
void Sort_Profiles(std::vector<float> key, int order) {
    Profile_Store& st = Store();
    // Entry 0 of the keys is unused, so a vector of size 4 serves three profiles. An empty vector
    // gives -1 and no pass runs.
    const int n = std::min<int>(st.nperfiles, static_cast<int>(key.size()) - 1);
    // Both comparisons are strict, which is what keeps equal keys in their order. An order other
    // than 2 sorts ascending.
    auto out_of_order = [&](float a, float b) { return order == 2 ? a < b : a > b; };
    // Keys 300, 100, 200 ascending: the first pass leaves 100, 200, 300, the second finds nothing
    // to exchange and the loop ends.
    for (int pass = 1; pass < n; ++pass) {
        bool moved = false;
        for (int i = 1; i < n; ++i) {
            float& a = key[static_cast<std::size_t>(i)];
            float& b = key[static_cast<std::size_t>(i + 1)];
            if (out_of_order(a, b)) {
                std::swap(a, b);
                Swap_Profiles(i, i + 1);
                moved = true;
            }
        }
        if (!moved) break;
    }
}

// Reports the first reason for refusal in the order tested here, and leaves the message as it was
// on success. An empty list passes.
bool Check_Normalization(std::string& message) {
    const Profile_Store& st = Store();
    if (st.PRF_Loaded) {
        message = "Profile PRF in memory. Operation not permitted";
        return false;
    }
    if (!st.Uniform_Profiles) {
        message = "Normalization impossible: non-uniform profiles";
        return false;
    }
    // The negated comparison also refuses a monitor that is NaN, which a plain test for less than
    // 1 would let through.
    for (int i = 1; i <= st.nperfiles; ++i)
        if (!(st.Profiles[static_cast<std::size_t>(i)].monitor >= 1.0f)) {
            message = "Normalization impossible: some profile has no valid monitor";
            return false;
        }
    return true;
}

float Average_Monitor() {
    const Profile_Store& st = Store();
    // Summed in double, since monitor counts can be large and a float sum would lose the small
    // ones. Monitors 1000 and 3000 give 2000.
    double sum = 0.0;
    for (int i = 1; i <= st.nperfiles; ++i) sum += st.Profiles[static_cast<std::size_t>(i)].monitor;
    // An empty list yields 1 instead of a division by zero.
    const float avg = st.nperfiles > 0 ? static_cast<float>(sum / st.nperfiles) : 1.0f;
    return std::max(avg, 1.0f);
}

// Requires that Check_Normalization has passed, so that no monitor below 1 is divided by.
void Normalize_To_Monitor(float m) {
    Profile_Store& st = Store();
    // The negated test sends NaN to the average as well, together with zero and negative values.
    if (!(m >= 1.0f)) m = Average_Monitor();
    for (int i = 1; i <= st.nperfiles; ++i) {
        Diffraction_Pattern& p = st.Profiles[static_cast<std::size_t>(i)];
        // With m = 2000 and a monitor of 1000 the factor is 2: an intensity of 50 becomes 100, and
        // a variance of 4 becomes 16 because it takes the factor squared.
        const float f = m / p.monitor;
        // The bounds start reversed so that the first point replaces both. The upper one uses
        // -max() because min() of a float is the smallest positive number, not the lowest.
        float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
        const int n = p.y.allocated() ? p.y.extent() : 0;
        for (int k = 1; k <= n; ++k) {
            p.y(k) *= f;
            lo = std::min(lo, p.y(k));
            hi = std::max(hi, p.y(k));
        }
        // The variances follow the intensities.
        if (p.sigma.allocated())
            for (int k = 1; k <= p.sigma.extent(); ++k) p.sigma(k) *= f * f;
        p.ymin = lo;
        p.ymax = hi;
    }
}

int Preselected_Anode(float lambda) {
    // Refuses wavelengths that are unset or NaN before the table is searched.
    if (!(lambda > 0.05f)) return 0;
    // The first row within the tolerance wins. The result is one more than the table index, index
    // 2 giving 3, because 0 is taken by "User define".
    for (std::size_t r = 0; r < quarnel::Anode_Wavelengths.size(); ++r)
        if (std::abs(quarnel::Anode_Wavelengths[r].K_Alpha1 - lambda) <= 0.01f)
            return static_cast<int>(r) + 1;
    return 0;
}

// The handlers capture the locals by reference, which holds because Run_Dialog finishes before
// this function returns.
void Delete_Profiles_Dialog() {
    Profile_Store& st = Store();
    if (st.nperfiles < 1) return;
    const int rows = st.nperfiles;
    winkit::Dialog_Resource d{138, "Delete profiles", {}};
    d.controls.push_back(Make_Control(1001, K::Group, "Select profiles to delete", 0, 0, 2, 4));
    auto grid = Make_Control(1220, K::Grid, "", 1, 0, 1, 4);
    grid.columns = {text_column("Filename"), check_column("Del"), text_column("Type"),
                    text_column("Scat Var"), text_column("Title")};
    d.controls.push_back(grid);
    d.controls.push_back(Make_Control(1409, K::Button, "Select all", 2, 0));
    d.controls.push_back(Make_Control(1410, K::Button, "Deselect all", 2, 1));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 2, 2));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 2, 3));
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        label_rows(1220, rows);
        for (int i = 1; i <= rows; ++i) {
            const auto& p = st.Profiles[static_cast<std::size_t>(i)];
            const auto& e = st.Extras[static_cast<std::size_t>(i)];
            winkit::Dlg_Grid_Put_Text(
                1220, i, 1, std::string(quarnel::Trimmed(e.filename, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Check(1220, i, 2, false);
            winkit::Dlg_Grid_Put_Text(
                1220, i, 3, std::string(quarnel::Trimmed(e.kind, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Text(
                1220, i, 4, std::string(quarnel::Trimmed(p.scat_var, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Text(
                1220, i, 5, std::string(quarnel::Trimmed(p.title, quarnel::Blanks_And_Nuls)));
        }
    };
    h.button = [&](int id) {
        // Both buttons share the loop: the comparison with 1409 is the new state of the boxes,
        // true for selecting and false for deselecting.
        if (id == 1409 || id == 1410) {
            for (int i = 1; i <= rows; ++i) winkit::Dlg_Grid_Put_Check(1220, i, 2, id == 1409);
            return false;
        }
        // Past this line the button is OK. Cancel closes the dialog, and another id leaves it
        // open.
        if (id != 1) return id == 2;
        std::vector<bool> marked(static_cast<std::size_t>(rows) + 1, false);
        std::string question = std::string("The following profiles will be deleted:") + CR + CR;
        int count = 0;
        for (int i = 1; i <= rows; ++i)
            if (winkit::Dlg_Grid_Get_Check(1220, i, 2)) {
                marked[static_cast<std::size_t>(i)] = true;
                ++count;
                question +=
                    std::string(quarnel::Trimmed(st.Extras[static_cast<std::size_t>(i)].filename,
                                                 quarnel::Blanks_And_Nuls)) +
                    CR;
            }
        // OK with nothing ticked closes the dialog without a question.
        if (count == 0) return true;
        question += std::string(1, CR) + "Are you sure?";
        if (question.size() > 500) question.resize(500);
        // An answer other than Yes returns to the dialog with the ticks still in place.
        if (winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 2, question,
                                "Warning") != winkit::Result_Yes_Or_OK)
            return false;
        Delete_Marked_Profiles(marked);
        return true;
    };
    winkit::Run_Dialog(d, h);
}

const std::vector<float>& Last_Sort_Keys() {
    return last_sort_keys();
}

// Each Apply reads one grid column as keys, sorts the store and shows the new order, with the
// dialog left open for another try.
void Sort_Profiles_Dialog() {
    Profile_Store& st = Store();
    if (st.nperfiles < 1) return;
    const int rows = st.nperfiles;
    winkit::Dialog_Resource d{142, "Sorting profiles", {}};
    auto grid = Make_Control(1290, K::Grid, "", 0, 0, 1, 4);
    grid.columns = {text_column("Filename"), text_column("Title"), text_column("Temp"),
                    text_column("Custom")};
    d.controls.push_back(grid);
    const int radio_ids[] = {1020, 1021, 1022, 1023};
    const char* radio_texts[] = {"Filename", "Title", "Temperature", "Custom field"};
    for (int r = 0; r < 4; ++r) {
        auto c = Make_Control(radio_ids[r], K::Radio, radio_texts[r], 1, r);
        c.group = 1;
        d.controls.push_back(c);
    }
    auto up = Make_Control(1229, K::Radio, "Ascending", 2, 0);
    auto down = Make_Control(1291, K::Radio, "Descending", 2, 1);
    up.group = down.group = 2;
    d.controls.insert(d.controls.end(), {up, down});
    d.controls.push_back(Make_Control(1320, K::Button, "Apply", 3, 0));
    d.controls.push_back(Make_Control(1, K::Button, "Return", 3, 1));
    // Used at opening and again after each sort, so the rows follow the profiles to their new
    // places.
    auto fill = [&] {
        for (int i = 1; i <= rows; ++i) {
            const auto& p = st.Profiles[static_cast<std::size_t>(i)];
            winkit::Dlg_Grid_Put_Text(
                1290, i, 1,
                std::string(quarnel::Trimmed(st.Extras[static_cast<std::size_t>(i)].filename,
                                             quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Text(
                1290, i, 2, std::string(quarnel::Trimmed(p.title, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Real(1290, i, 3, p.tsample, "(f10.3)");
            winkit::Dlg_Grid_State(1290, i, 3, winkit::Cell_Read_Only);
            // The custom column starts as the row numbers 1, 2, 3 and stays editable, unlike the
            // temperature. Refilling after a sort overwrites what was typed there with new row
            // numbers.
            winkit::Dlg_Grid_Put_Real(1290, i, 4, i, "(f10.3)");
        }
    };
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        label_rows(1290, rows);
        fill();
        // Sorting by file name or title is switched off, so the choice below is between
        // temperature and custom field.
        winkit::Dlg_Enable(1020, false);
        winkit::Dlg_Enable(1021, false);
        winkit::Dlg_Put_Check(1022, true);
        winkit::Dlg_Put_Check(1229, true);
    };
    h.button = [&](int id) {
        if (id != 1320) return id == 1 || id == 2;
        // One radio decides the column: checked reads column 4, otherwise column 3.
        const bool custom = winkit::Dlg_Get_Check(1023);
        std::vector<float> key(static_cast<std::size_t>(rows) + 1, 0.0f);
        for (int i = 1; i <= rows; ++i) {
            float v = 0.0f;
            winkit::Dlg_Grid_Get_Real(1290, i, custom ? 4 : 3, v);
            // The keys are read in full before a profile moves, so a bad value in row 3 leaves the
            // list untouched and the dialog open for correction.
            if (winkit::Dlg_Last_Error() != 0) {
                Show_Error("The value of row " + std::to_string(i) + " is not a number");
                return false;
            }
            key[static_cast<std::size_t>(i)] = v;
        }
        // Stored before sorting, so the kept keys are those of the rows as they stood when Apply
        // was pressed.
        last_sort_keys() = key;
        Sort_Profiles(key, winkit::Dlg_Get_Check(1291) ? 2 : 1);
        fill();
        Redraw_Graph();
        return false;
    };
    winkit::Run_Dialog(d, h);
}

// Asks for the common monitor, offering the average, and scales the profiles to it.
void Normalize_Profiles_Monitor(bool& failed, std::string& message) {
    // Failure is assumed from the start, so each early return reports it without further code.
    failed = true;
    if (!Check_Normalization(message)) return;
    const float avg = Average_Monitor();
    winkit::Dialog_Resource d{146, "Normalize Profiles (Same Monitor)", {}};
    d.controls.push_back(Make_Control(1343, K::Label, "Average Monitor:", 0, 0));
    d.controls.push_back(Make_Control(1345, K::Real, "", 0, 1));
    d.controls.push_back(Make_Control(1344, K::Label, "Normalization Monitor:", 1, 0));
    d.controls.push_back(Make_Control(1346, K::Real, "", 1, 1));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 2, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 2, 1));
    float m = avg;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Real(1345, avg, "(f12.2)");
        winkit::Dlg_Put_Real(1346, avg, "(f12.2)");
    };
    h.button = [&](int id) {
        if (id == 1) {
            winkit::Dlg_Get_Real(1346, m);
            // A field that does not read as a number counts as below 1: the average is used.
            if (winkit::Dlg_Last_Error() != 0) m = 0.0f;
        }
        return id == 1 || id == 2;
    };
    if (winkit::Run_Dialog(d, h) != 1) {
        // ihand_winroot compares the message with this exact word to leave out the error box, so
        // the two texts must agree.
        message = "Cancelled";
        return;
    }
    Normalize_To_Monitor(m);
    failed = false;
}

void Focus_Profile_Dialog(bool& failed, std::string& message) {
    Graph_State& g = Graph();
    winkit::Dialog_Resource d{193, "Focus", {}};
    d.controls.push_back(
        Make_Control(1713, K::Label, "Focus 2D-plot between exact values of (x,y)", 0, 0, 1, 4));
    // The ids, the labels and the values share one order: Xmin, Xmax, Ymin, Ymax.
    const int ids[] = {1716, 1717, 1714, 1715};
    const char* labels[] = {"Xmin =", "Xmax =", "Ymin", "Ymax"};
    for (int r = 0; r < 4; ++r) {
        // Two pairs of label and field go on each line: r = 0 and 1 give row 1 with columns 0 and
        // 2, r = 2 and 3 give row 2. The field takes the column after its label.
        d.controls.push_back(Make_Control(1720 + r, K::Label, labels[r], 1 + r / 2, 2 * (r % 2)));
        d.controls.push_back(Make_Control(ids[r], K::Real, "", 1 + r / 2, 2 * (r % 2) + 1));
    }
    d.controls.push_back(Make_Control(1, K::Button, "OK", 3, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 3, 1));
    float v[4] = {g.Plot_Xmin, g.Plot_Xmax, g.Plot_Ymin, g.Plot_Ymax};
    bool unreadable = false;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        for (int r = 0; r < 4; ++r) winkit::Dlg_Put_Real(ids[r], v[r], "(g14.6)");
    };
    h.button = [&](int id) {
        if (id == 1)
            for (int r = 0; r < 4; ++r) {
                winkit::Dlg_Get_Real(ids[r], v[r]);
                // Once a field fails the flag stays set, even if the fields after it read well.
                unreadable = unreadable || winkit::Dlg_Last_Error() != 0;
            }
        return id == 1 || id == 2;
    };
    failed = true;
    if (winkit::Run_Dialog(d, h) != 1) {
        message = "Cancelled";
        return;
    }
    if (unreadable) {
        // The window stays as it was rather than take a value nobody typed.
        message = "Some values were undefined";
        return;
    }
    // The graph state is written only here, after all four fields were read, so a cancelled or
    // unreadable entry cannot change part of the window.
    g.Plot_Xmin = v[0];
    g.Plot_Xmax = v[1];
    g.Plot_Ymin = v[2];
    g.Plot_Ymax = v[3];
    failed = false;
}

void ShowProfile_Config() {
    Profile_Store& st = Store();
    if (st.nperfiles < 1) return;
    const int rows = st.nperfiles;
    winkit::Dialog_Resource d{119, "GRAPH SHOW", {}};
    d.controls.push_back(Make_Control(1032, K::Group, "", 0, 0, 2, 4));
    d.controls.push_back(Make_Control(1040, K::Check, "Y calc.", 1, 0));
    d.controls.push_back(Make_Control(1042, K::Check, "Y obs. - Y calc.", 1, 1));
    d.controls.push_back(Make_Control(1044, K::Check, "Reflexions", 1, 2));
    d.controls.push_back(Make_Control(1034, K::Group, "Files Loaded", 2, 0, 2, 4));
    auto grid = Make_Control(1033, K::Grid, "", 3, 0, 1, 4);
    grid.columns = {text_column("Filename"), text_column("Type"), check_column("Show"),
                    text_column("Title")};
    d.controls.push_back(grid);
    d.controls.push_back(Make_Control(1043, K::Button, "Select all", 4, 0));
    d.controls.push_back(Make_Control(1408, K::Button, "Deselect all", 4, 1));
    d.controls.push_back(Make_Control(1, K::Button, "Apply", 4, 2));
    d.controls.push_back(Make_Control(2, K::Button, "Return", 4, 3));
    // The three curve options apply to the active PRF profile, so they need a loaded PRF and an
    // index that lies within the list.
    const bool prf = st.PRF_Loaded && st.ProfilePRFactive >= 1 && st.ProfilePRFactive <= rows;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Text(
            1032, prf ? "File PRF loaded : " +
                            std::string(quarnel::Trimmed(
                                st.Extras[static_cast<std::size_t>(st.ProfilePRFactive)].filename,
                                quarnel::Blanks_And_Nuls)) +
                            " "
                      : "File PRF loaded : <<< none >>> ");
        winkit::Dlg_Enable(1032, prf);
        const bool flags[] = {st.Show_Ycalc, st.Show_Difference, st.Show_Reflections};
        const int boxes[] = {1040, 1042, 1044};
        for (int b = 0; b < 3; ++b) {
            winkit::Dlg_Enable(boxes[b], prf);
            // Without an active PRF the boxes appear empty although the stored flags may be set.
            // The button handler skips these boxes in that case, so the flags survive.
            winkit::Dlg_Put_Check(boxes[b], prf && flags[b]);
        }
        label_rows(1033, rows);
        for (int i = 1; i <= rows; ++i) {
            const auto& e = st.Extras[static_cast<std::size_t>(i)];
            winkit::Dlg_Grid_Put_Text(
                1033, i, 1, std::string(quarnel::Trimmed(e.filename, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Text(
                1033, i, 2, std::string(quarnel::Trimmed(e.kind, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Check(1033, i, 3, st.Profile_Selected[static_cast<std::size_t>(i)]);
            winkit::Dlg_Grid_Put_Text(
                1033, i, 4,
                std::string(quarnel::Trimmed(st.Profiles[static_cast<std::size_t>(i)].title,
                                             quarnel::Blanks_And_Nuls)));
        }
    };
    h.button = [&](int id) {
        // These two buttons write the selection to the store at once, besides setting the boxes;
        // Return does not take it back.
        if (id == 1043 || id == 1408) {
            for (int i = 1; i <= rows; ++i) {
                st.Profile_Selected[static_cast<std::size_t>(i)] = id == 1043;
                winkit::Dlg_Grid_Put_Check(1033, i, 3, id == 1043);
            }
            return false;
        }
        if (id == 1) {
            if (prf) {
                st.Show_Ycalc = winkit::Dlg_Get_Check(1040);
                st.Show_Difference = winkit::Dlg_Get_Check(1042);
                st.Show_Reflections = winkit::Dlg_Get_Check(1044);
            }
            for (int i = 1; i <= rows; ++i)
                st.Profile_Selected[static_cast<std::size_t>(i)] =
                    winkit::Dlg_Grid_Get_Check(1033, i, 3);
            // Apply shows its effect and keeps the dialog open; Return closes it.
            Redraw_Graph();
            return false;
        }
        return id == 2;
    };
    winkit::Run_Dialog(d, h);
}

void Spectral_Lines_Settings() {
    Profile_Store& st = Store();
    if (st.nperfiles < 1) return;
    // The wavelengths are read from and written to the first profile.
    Diffraction_Pattern& p = st.Profiles[1];
    winkit::Dialog_Resource d{191, "Wavelengths for Spectral Lines", {}};
    d.controls.push_back(Make_Control(1711, K::Label, "Wavelength:", 0, 0));
    auto combo = Make_Control(1712, K::Combo, "", 0, 1);
    combo.items = {"User define", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"};
    d.controls.push_back(combo);
    auto grid = Make_Control(1713, K::Grid, "", 1, 0, 1, 2);
    grid.columns = {text_column("Wavelength")};
    d.controls.push_back(grid);
    d.controls.push_back(Make_Control(1, K::Button, "OK", 2, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 2, 1));
    // Anode 0 empties the three K lines for the user to type in; a higher number copies them from
    // table row anode - 1. The fourth row is fixed and read-only in both cases.
    auto fill = [](int anode) {
        for (int r = 1; r <= 3; ++r) {
            if (anode == 0) {
                winkit::Dlg_Grid_Put_Text(1713, r, 1, "");
                continue;
            }
            const auto& a = quarnel::Anode_Wavelengths[static_cast<std::size_t>(anode - 1)];
            const float v[] = {a.K_Alpha1, a.K_Alpha2, a.K_Beta};
            winkit::Dlg_Grid_Put_Real(1713, r, 1, v[r - 1], "(f8.5)");
        }
        winkit::Dlg_Grid_Put_Real(1713, 4, 1, 1.4763, "(f8.5)");
        winkit::Dlg_Grid_State(1713, 4, 1, winkit::Cell_Read_Only);
    };
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Grid_Rows(1713, 4);
        const char* rows[] = {"K-alpha1", "K-alpha2", "K-beta", "L-alpha1 (W)"};
        for (int r = 1; r <= 4; ++r) winkit::Dlg_Grid_Row_Title(1713, r, rows[r - 1]);
        const int anode = Preselected_Anode(p.wavelengths(1));
        // Combo entries count from 1 with "User define" first, so anode 3 selects entry 4, "Cu".
        // The items must therefore keep the order of the wavelength table.
        winkit::Dlg_Put_Combo(1712, anode + 1);
        fill(anode);
    };
    h.changed = [&](int id) {
        if (id == 1712) fill(winkit::Dlg_Get_Combo(1712) - 1);
    };
    h.button = [&](int id) {
        if (id != 1) return id == 2;
        bool undefined = false;
        const int slot[] = {1, 2, 4};  // K-alpha1, K-alpha2, K-beta in the wavelength record
        for (int r = 1; r <= 3; ++r) {
            // An empty cell is caught by its text, before it is read as a number.
            if (quarnel::Trimmed(winkit::Dlg_Grid_Get_Text(1713, r, 1), quarnel::Blanks_And_Nuls)
                    .empty()) {
                undefined = true;
                continue;
            }
            float v = 0.0f;
            winkit::Dlg_Grid_Get_Real(1713, r, 1, v);
            if (winkit::Dlg_Last_Error() != 0)
                undefined = true;
            else
                p.wavelengths(slot[r - 1]) = v;
        }
        if (undefined) {
            Show_Error("Some values were undefined");
            return false;
        }
        // Comparing with the smallest normal float turns away zero, negative values and NaN
        // together. The dialog then stays open.
        for (int s : slot)
            if (!(p.wavelengths(s) > std::numeric_limits<float>::min())) {
                Show_Error("One or more values were zeros!");
                return false;
            }
        return true;
    };
    winkit::Run_Dialog(d, h);
}

}  // namespace tervisk
