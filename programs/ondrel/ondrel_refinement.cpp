// The Refinement dialog (104): cycles, convergence and relaxation controls, and the pattern and
// phase tabs whose buttons open the parameter pages, the atom page by the phase's kind.

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <string>

#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_pages.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;

// The two numbers are the tab strips themselves. The controls meant for a pattern or a phase stand
// outside the pages and are refilled whenever another tab is chosen.
constexpr int Pattern_Tabs = 1051, Phase_Tabs = 1093;
// These counts fix how many tabs are built and how large the per-pattern arrays are, so patterns
// above 7 and phases above 8 cannot be reached from this dialog.
constexpr int Shown_Patterns = 7, Shown_Phases = 8;
constexpr int Background_Button = 1125, Instrumental_Button = 1127, Absorption_Button = 1126;
constexpr int Atoms_Button = 1034, Vectors_Button = 1273, Profile_Button = 1271,
              Micro_Button = 1346, Shifts_Button = 1383, Further_Button = 1396;
constexpr int Ste_Field = 1094, Dum_Box = 1059, Dum_Combo = 1041;

// Builds the description of the dialog, one control after another, on a grid of rows and columns.
// The numbers given here are the ones the fill, store and handler code uses, so a change of number
// has to be made in both places.
winkit::Dialog_Resource refinement_resource() {
    winkit::Dialog_Resource d{Refinement_Dialog, "Refinement Information", {}};
    auto control = [&](int id, K kind, std::string text, int row, int column, int span = 1) {
        d.controls.push_back(winkit::Make_Control(id, kind, std::move(text), row, column, 1, span));
        // The pointer is to the element added last. Callers set its extra properties before they
        // add the next control, since growth of the list could move the elements.
        return &d.controls.back();
    };
    control(1500, K::Label, "Cycles of Refinement:", 0, 0);
    auto* cycles = control(1045, K::Integer, "", 0, 1);
    cycles->minimum = 0;
    cycles->maximum = 100000;
    control(1501, K::Group, "Stop Criterion of Convergence", 1, 0, 4);
    control(1502, K::Label, "Forced Termination when  shifts <", 1, 0);
    control(1049, K::Real, "", 1, 1);
    control(1503, K::Label, " x  E.S.D.", 1, 2);
    control(1504, K::Group, "Relaxation Factors for Shifts", 2, 0, 4)->row_span = 2;
    control(1505, K::Label, "Atomic", 2, 0);
    control(1052, K::Real, "", 2, 1);
    control(1506, K::Label, "Anisotropic", 2, 2);
    control(1054, K::Real, "", 2, 3);
    control(1507, K::Label, "Profile", 3, 0);
    control(1053, K::Real, "", 3, 1);
    control(1508, K::Label, "Global", 3, 2);
    control(1055, K::Real, "", 3, 3);
    control(1509, K::Label, "Others:", 4, 0);
    control(Dum_Combo, K::Combo, "", 4, 1, 3)->items = {
        "None", "Criterion of Convergence is NOT applied (Profile Matching Mode)",
        "Local Divergence (Increase Chi**2)"};
    control(Dum_Box, K::Check,
            "Bragg R-Factor excluding  reflections limiting excluded regions", 5, 0, 4);
    control(1510, K::Group, "Reflections ordering", 6, 0, 4);
    // The radio buttons carry a group number: 1 for the ordering, 2 for the weighting, 3 for the
    // patterns. Within a group the control numbers run in sequence, because the stored value is
    // worked out from the button's position.
    control(1212, K::Radio, "Only at the first cycle", 6, 0, 2)->group = 1;
    control(1213, K::Radio, "Each cycle", 6, 2, 2)->group = 1;

    control(Pattern_Tabs, K::Tabs, "", 7, 0, 4)->items = {"Pattern 1", "Pattern 2", "Pattern 3",
                                                         "Pattern 4", "Pattern 5", "Pattern 6",
                                                         "Pattern 7"};
    for (int p = 1; p <= Shown_Patterns; ++p) {
        // Only this label belongs to page p of the strip; the weighting buttons, the reduction
        // field and the three page buttons below it are shared by the seven patterns.
        auto* label = control(1520 + p, K::Label, "Pattern " + std::to_string(p), 0, 0);
        label->tab = Pattern_Tabs;
        label->page = p;
    }
    control(1511, K::Group, "Refinement weighting model", 8, 0, 4);
    control(1209, K::Radio, "Least Squares", 8, 0)->group = 2;
    control(1210, K::Radio, "Maximum Likelihood", 8, 1)->group = 2;
    control(1211, K::Radio, "Unit Weights", 8, 2)->group = 2;
    control(1512, K::Label, "Reduction factor of number of data points:", 9, 0, 2);
    auto* ste = control(Ste_Field, K::Integer, "", 9, 2);
    ste->minimum = 0;
    ste->maximum = 1000;
    control(Background_Button, K::Button, "Background", 10, 0);
    control(Instrumental_Button, K::Button, "Instrumental", 10, 1);
    control(Absorption_Button, K::Button, "Micro-Absorption", 10, 2);

    control(Phase_Tabs, K::Tabs, "", 11, 0, 4)->items = {"Phase 1", "Phase 2", "Phase 3",
                                                       "Phase 4", "Phase 5", "Phase 6",
                                                       "Phase 7", "Phase 8"};
    for (int f = 1; f <= Shown_Phases; ++f) {
        auto* label = control(1530 + f, K::Label, "Phase " + std::to_string(f), 0, 0);
        label->tab = Phase_Tabs;
        label->page = f;
    }
    control(Atoms_Button, K::Button, "Atoms", 12, 0);
    control(Vectors_Button, K::Button, "Prop. Vectors", 12, 1);
    control(Profile_Button, K::Button, "Profile", 12, 2);
    control(Micro_Button, K::Button, "Micro-Structure", 13, 0);
    control(Shifts_Button, K::Button, "HKL Shifts", 13, 1);
    control(Further_Button, K::Button, "Further Parameters", 13, 2);
    control(1513, K::Group, "Patterns", 14, 0, 4)->row_span = 2;
    for (int j = 1; j <= Shown_Patterns; ++j) {
        // Four buttons to a row: pattern 4 lands in row 14, column 3, and pattern 5 in row 15,
        // column 0. The numbers run from 1190 to 1196, the range the button handler asks for.
        auto* radio = control(1189 + j, K::Radio, std::to_string(j), 14 + (j - 1) / 4,
                              (j - 1) % 4);
        radio->group = 3;
    }
    control(1, K::Button, "OK", 16, 0);
    control(2, K::Button, "Cancel", 16, 1);
    control(9, K::Button, "Help", 16, 2);
    return d;
}

// The fields whose values real_value finds in the job. Showing, storing and comparing all walk
// this list, so a new real field needs an entry here and a case there.
constexpr int Real_Fields[] = {1049, 1052, 1054, 1053, 1055};

// What the dialog holds between its opening and its end. The pattern and phase are 0 when the job
// has none; otherwise they count from 1, as do the arrays, whose slot 0 is unused.
struct Refinement_State {
    int pattern = 0, phase = 0, phase_pattern = 1;
    // What the pattern tab shows of each pattern, stored at OK.
    std::array<int, Shown_Patterns + 1> ste{}, iwg{};
    // Set once a pattern's values have been copied from the job. OK writes back only patterns
    // marked here, as the slots of the others still hold zeros.
    std::array<bool, Shown_Patterns + 1> shown{};
    // The text each real field showed: one the user left alone keeps every digit of its value
    // (the field shows two decimals).
    std::map<int, std::string> shown_text;
};

// What OK stores of the job, to tell whether it changed anything.
struct Stored_Values {
    int ncy = 0, ias = 0, dum = 0;
    std::array<float, std::size(Real_Fields)> reals{};
    std::array<int, Shown_Patterns + 1> ste{}, iwg{};
    // Compares the members one by one, the reals exactly, so a value typed again unchanged does
    // not count as a change.
    bool operator==(const Stored_Values&) const = default;
};

// A negative count is taken as none, which lets callers test for 0 and loop from 1.
int patterns() {
    return std::max(engine::Dimensions.Number_of_Patterns, 0);
}

// Moves the reduction factor from its field into the state of the pattern on show. It has to run
// before another pattern is shown and before OK writes the state to the job. The weighting is not
// read here, because the change handler records it at once.
void keep_pattern_tab(Refinement_State& s) {
    if (s.pattern < 1 || s.pattern > Shown_Patterns) return;
    int ste = s.ste[s.pattern];
    winkit::Dlg_Get_Integer(Ste_Field, ste);
    // A field that does not read as an integer leaves the pattern's earlier value in place.
    if (winkit::Dlg_Last_Error() == 0) s.ste[s.pattern] = ste;
}

// Shows pattern p from the state, taking the values from the job only on the first visit. The
// controls are all enabled first and then disabled case by case, so nothing is left over from the
// pattern shown before.
void Fill_Pattern_Tab(Refinement_State& s, int p) {
    for (int id : {Background_Button, Instrumental_Button, Absorption_Button, Ste_Field, 1209,
                   1210, 1211})
        winkit::Dlg_Enable(id, patterns() != 0);
    if (patterns() == 0) {
        winkit::Dlg_Put_Tab(Pattern_Tabs, 1);
        return;
    }
    winkit::Dlg_Put_Tab(Pattern_Tabs, p);
    // Later visits skip the job: if the factor of pattern 1 is changed from 0 to 5 and the user
    // goes to pattern 2 and back, the field shows 5 although the job still holds 0.
    if (!s.shown[p]) {
        s.shown[p] = true;
        s.ste[p] = Pattern_Block.Ste(p);
        s.iwg[p] = Pattern_Block.Iwg(p);
    }
    winkit::Dlg_Put_Integer(Ste_Field, s.ste[p]);
    // Model 0 ticks 1209, 1 ticks 1210 and 2 ticks 1211. Another value leaves all three unticked,
    // and OK then keeps it.
    for (int k = 0; k < 3; ++k) winkit::Dlg_Put_Check(1209 + k, s.iwg[p] == k);
    // A background kind of -2 has no page in pattern_button, so its button is not offered.
    if (Pattern_Block.Nba(p) == -2) winkit::Dlg_Enable(Background_Button, false);
    if (Run_Controls.Cry != 0)
        for (int id : {Background_Button, Instrumental_Button, Absorption_Button})
            winkit::Dlg_Enable(id, false);
    // The absorption page is offered only for a job kind of 0 or 2 with Ilo at 0.
    const int job = Pattern_Block.Job(p);
    if ((job != 0 && job != 2) || Pattern_Block.Ilo(p) != 0)
        winkit::Dlg_Enable(Absorption_Button, false);
}

// Shows phase f straight from the job. Buttons, radio buttons and the caption of the profile
// button are first put back to their plain state, since the previous phase may have disabled or
// renamed them.
void Fill_Phase_Tab(Refinement_State& s, int f) {
    const int phase_buttons[] = {Atoms_Button,  Vectors_Button, Profile_Button,
                                 Micro_Button,  Shifts_Button,  Further_Button};
    for (int id : phase_buttons) winkit::Dlg_Enable(id, true);
    for (int j = 1; j <= Shown_Patterns; ++j) winkit::Dlg_Enable(1189 + j, true);
    winkit::Dlg_Put_Text(Profile_Button, "Profile");
    if (Phase_Flags.Nph == 0) {
        winkit::Dlg_Put_Tab(Phase_Tabs, 1);
        for (int id : phase_buttons) winkit::Dlg_Enable(id, false);
        for (int j = 1; j <= Shown_Patterns; ++j) winkit::Dlg_Enable(1189 + j, false);
        return;
    }
    winkit::Dlg_Put_Tab(Phase_Tabs, f);
    // A pattern can be chosen only if the job has it and the phase contributes to it; with two
    // patterns the radio buttons 3 to 7 are disabled.
    for (int j = 1; j <= Shown_Patterns; ++j) {
        winkit::Dlg_Put_Check(1189 + j, false);
        if (j > patterns() || Pattern_Block.Phase_Contribution(f, j) == 0)
            winkit::Dlg_Enable(1189 + j, false);
    }
    // The lowest pattern with a contribution of exactly 1 becomes the chosen one: contributions 0,
    // 1, 1 give 2 and tick button 1191.
    int first = 0;
    for (int j = 1; j <= std::min(patterns(), Shown_Patterns) && first == 0; ++j)
        if (Pattern_Block.Phase_Contribution(f, j) == 1) first = j;
    // These four pages are opened for a phase within a pattern. The atoms and propagation vectors
    // need the phase alone and so remain available.
    if (first == 0) {
        for (int id : {Profile_Button, Micro_Button, Shifts_Button, Further_Button})
            winkit::Dlg_Enable(id, false);
    } else {
        winkit::Dlg_Put_Check(1189 + first, true);
        s.phase_pattern = first;
        // The sign of the profile number plays no part. The caption follows the same test by which
        // phase_button opens the integrated intensities instead of the profile page.
        if (std::abs(Pattern_Block.Irf(f, first)) == 4) {
            winkit::Dlg_Put_Text(Profile_Button, "Intensities");
            winkit::Dlg_Enable(Micro_Button, false);
        }
    }
    const int jbt = std::abs(Phase_Flags.Jbt(f));
    if (jbt == 2 || jbt == 3) winkit::Dlg_Enable(Atoms_Button, false);
}

void under_construction() {
    quarnel::Report_Info("Sorry! This option is under construction!");
}

// Opens the page of a pattern button; with no pattern p is 0 and nothing happens.
void pattern_button(int button, int p) {
    if (p < 1) return;
    switch (button) {
        case Background_Button: {
            // Background kinds of 2 and more or -5 and less are edited as points, and -4, -3, -1,
            // 0 and 1 as coefficients: 6 opens the points, -4 the coefficients. For -2 neither
            // opens.
            const int nba = Pattern_Block.Nba(p);
            if (nba >= 2 || nba <= -5)
                Edit_Background_Points(p);
            else if (nba == -4 || nba == -3 || nba == -1 || nba == 0 || nba == 1)
                Edit_Background_Coefficients(p);
            return;
        }
        case Instrumental_Button:
            Edit_Instrument_Params(p);
            return;
        case Absorption_Button:
            Edit_Micro_Absorption(p);
            return;
    }
}

// Opens the page of a phase button for phase f and, where the page needs one, pattern j. A j of 0
// means no pattern is chosen; the pages that need one then stay closed.
void phase_button(int button, int f, int j) {
    if (f < 1) return;
    switch (button) {
        case Vectors_Button:
            Edit_Propagation_Vectors(f);
            return;
        case Profile_Button:
            if (j < 1) return;
            if (std::abs(Pattern_Block.Irf(f, j)) == 4)
                Edit_Integrated_Intensities(f, j);
            else
                Edit_Profile_Params(f, j);
            return;
        case Micro_Button:
            if (j >= 1) Edit_Size_Strain(f, j);
            return;
        case Shifts_Button:
            if (j >= 1) Edit_Hkl_Shifts(f, j);
            return;
        case Further_Button:
            if (j >= 1) Edit_Further_Params(f, j);
            return;
        case Atoms_Button:
            // By the phase's kind; the kinds whose pages are not built yet say so.
            switch (std::abs(Phase_Flags.Jbt(f))) {
                case 0:
                case 2:
                    Edit_Nuclear_Atoms(f);
                    return;
                case 1:
                    Edit_Magnetic_Atoms(f);
                    return;
                case 4:
                    Edit_Rigid_Body_Atoms(f);
                    return;
                case 5:
                    Edit_Conical_Atoms(f);
                    return;
                case 6:
                    Edit_Mode_Atoms(f);
                    return;
                case 10:
                    Edit_Nuclear_Magnetic_Atoms(f);
                    return;
                case 15:
                    Edit_Modulated_Atoms(f);
                    return;
                default:
                    return;
            }
        default:
            under_construction();
            return;
    }
}

// Returns a reference into the job, so one mapping serves to show, compare and store. A number
// outside the four cases gives R_gl, hence only entries of Real_Fields should be passed.
float& real_value(int field) {
    auto& rc = Run_Controls;
    switch (field) {
        case 1049:
            return rc.Eps;
        case 1052:
            return rc.R_at;
        case 1054:
            return rc.R_an;
        case 1053:
            return rc.R_pr;
        default:
            return rc.R_gl;
    }
}

// Copies from the job the values OK can change. Patterns the job lacks stay 0 in every copy and so
// never make two copies differ.
Stored_Values stored_values() {
    Stored_Values v;
    v.ncy = Run_Controls.NCY;
    v.ias = Run_Controls.Ias;
    v.dum = Run_Controls.Dum;
    for (std::size_t k = 0; k < std::size(Real_Fields); ++k)
        v.reals[k] = real_value(Real_Fields[k]);
    for (int p = 1; p <= std::min(patterns(), Shown_Patterns); ++p) {
        v.ste[p] = Pattern_Block.Ste(p);
        v.iwg[p] = Pattern_Block.Iwg(p);
    }
    return v;
}

// Writes the dialog's values into the job, field by field, leaving alone whatever the user did not
// touch or the dialog cannot show.
void store_fields(Refinement_State& s) {
    auto& rc = Run_Controls;
    winkit::Dlg_Get_Integer(1045, rc.NCY);
    // A value of 0.123 is shown as 0.12. If the text is still 0.12 the field is not read and the
    // job keeps 0.123.
    for (int field : Real_Fields)
        if (winkit::Dlg_Get_Text(field) != s.shown_text[field])
            winkit::Dlg_Get_Real(field, real_value(field));
    // The position counts from 1, so the second button gives 2 and is stored as 1. With neither
    // button chosen the job's value stays.
    const int ias = winkit::Dlg_Radio_Index(1212, 1213);
    if (ias > 0) rc.Ias = ias - 1;
    // A value the list does not show (none of its entries chosen) stays.
    const int dum = winkit::Dlg_Get_Combo(Dum_Combo);
    // The box has priority over the list: ticked, it stores 3 whatever entry is chosen. Otherwise
    // entry 1 stores 0, entry 2 stores 1 and entry 3 stores 2.
    if (winkit::Dlg_Get_Check(Dum_Box))
        rc.Dum = 3;
    else if (dum >= 1)
        rc.Dum = dum - 1;
    // The factor of the pattern on show may exist only in its field until now, so it is collected
    // before the loop writes the state to the job.
    keep_pattern_tab(s);
    for (int p = 1; p <= std::min(patterns(), Shown_Patterns); ++p) {
        if (!s.shown[p]) continue;
        Pattern_Block.Ste(p) = s.ste[p];
        // A weighting model without a radio button (weights from a WGHT record) stays.
        if (s.iwg[p] >= 0 && s.iwg[p] <= 2) Pattern_Block.Iwg(p) = s.iwg[p];
    }
}

}  // namespace

// Runs the dialog on a state that lives in this function. The handlers hold references to it and
// must not be called once the function has returned.
void Edit_Refinement() {
    Refinement_State s;
    s.pattern = patterns() >= 1 ? 1 : 0;
    s.phase = Phase_Flags.Nph >= 1 ? 1 : 0;
    // The one phase of a one-pattern job contributes to it; OK keeps that as a change.
    const bool contribution_set =
        patterns() == 1 && Phase_Flags.Nph == 1 && Pattern_Block.Phase_Contribution(1, 1) != 1;
    const int contribution_was = contribution_set ? Pattern_Block.Phase_Contribution(1, 1) : 0;
    // This is set before the dialog opens because Fill_Phase_Tab reads the contribution to decide
    // which pattern to tick and which buttons to offer.
    if (contribution_set) Pattern_Block.Phase_Contribution(1, 1) = 1;
    auto opening = [&s] {
        for (int p = patterns() + 1; p <= Shown_Patterns; ++p)
            winkit::Dlg_Enable_Tab(Pattern_Tabs, p, false);
        for (int f = Phase_Flags.Nph + 1; f <= Shown_Phases; ++f)
            winkit::Dlg_Enable_Tab(Phase_Tabs, f, false);
        const auto& rc = Run_Controls;
        winkit::Dlg_Put_Integer(1045, rc.NCY);
        // The text is read back from the field rather than formatted here, so the later comparison
        // is with exactly what the field held.
        for (int field : Real_Fields) {
            winkit::Dlg_Put_Real(field, real_value(field), "(f5.2)");
            s.shown_text[field] = winkit::Dlg_Get_Text(field);
        }
        if (rc.Dum >= 0 && rc.Dum <= 2) winkit::Dlg_Put_Combo(Dum_Combo, rc.Dum + 1);
        if (rc.Dum == 3) {
            winkit::Dlg_Enable(Dum_Combo, false);
            winkit::Dlg_Put_Check(Dum_Box, true);
        }
        if (rc.Ias == 0) winkit::Dlg_Put_Check(1212, true);
        if (rc.Ias == 1) winkit::Dlg_Put_Check(1213, true);
        // With no pattern or phase the state holds 0. The fill functions are then given 1 and
        // return before they look up anything under that number.
        Fill_Pattern_Tab(s, std::max(s.pattern, 1));
        Fill_Phase_Tab(s, std::max(s.phase, 1));
    };
    winkit::Dialog_Handlers handlers;
    handlers.opened = opening;
    handlers.changed = [&s](int control) {
        if (control == Pattern_Tabs && patterns() > 0) {
            const int p = winkit::Dlg_Get_Tab(Pattern_Tabs);
            if (p < 1 || p > std::min(patterns(), Shown_Patterns)) return;
            // The order matters: the field still shows the old pattern, and once s.pattern has
            // changed its factor would be kept under the new one.
            keep_pattern_tab(s);
            s.pattern = p;
            Fill_Pattern_Tab(s, p);
        } else if (control == Phase_Tabs && Phase_Flags.Nph > 0) {
            const int f = winkit::Dlg_Get_Tab(Phase_Tabs);
            if (f < 1 || f > std::min(Phase_Flags.Nph, Shown_Phases)) return;
            s.phase = f;
            Fill_Phase_Tab(s, f);
        } else if (control == Dum_Box) {
            winkit::Dlg_Enable(Dum_Combo, !winkit::Dlg_Get_Check(Dum_Box));
        } else if ((control == 1209 || control == 1210 || control == 1211) && s.pattern > 0) {
            // Only the user's choice changes the weighting model: one without a radio button
            // (weights from a WGHT record) stays as it is.
            s.iwg[s.pattern] = control - 1209;
        }
    };
    // OK and Cancel return true; Help and the page buttons return false. Both contribution values
    // are captured by copy, as they are settled before the dialog runs.
    handlers.button = [&s, contribution_set, contribution_was](int button) {
        switch (button) {
            case 1: {
                const Stored_Values before = stored_values();
                store_fields(s);
                // The contribution was already changed when the first copy was taken, so the
                // comparison cannot see it and it is tested separately.
                if (contribution_set || !(stored_values() == before)) Job_Modified = true;
                return true;
            }
            // The fields reach the job only through store_fields, which Cancel does not call. The
            // contribution, however, was set early and has to be put back.
            case 2:
                // Cancel leaves the job as it was before the dialog opened.
                if (contribution_set) Pattern_Block.Phase_Contribution(1, 1) = contribution_was;
                return true;
            case 9:
                Show_Help_Page("dialog_refinement.htm");
                return false;
            case Background_Button:
            case Instrumental_Button:
            case Absorption_Button:
                pattern_button(button, s.pattern);
                return false;
            default: {
                // Button 1190 gives 1 and 1196 gives 7. When none is ticked, 0 is passed on and
                // only the pages that need no pattern open.
                const int j = winkit::Dlg_Radio_Index(1190, 1196);
                if (j > 0) s.phase_pattern = j;
                phase_button(button, s.phase, j > 0 ? j : 0);
                return false;
            }
        }
    };
    Run_Job_Dialog(refinement_resource(), std::move(handlers));
}

}  // namespace ondrel
