// The General dialog (103): the job's title, the kind of calculation and the optimisation
// switch, with the simulated-annealing options (146) as a nested dialog.

#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Run_Controls;

// Used both ways: at most this many characters of the title are shown in the edit field, and at
// most this many are taken back from it on OK.
constexpr std::size_t Title_Field_Length = 80;
// Width the single-pattern title is laid out in before its trailing blanks go. The prefix and a
// full field take 5 + 80 = 85 characters, so a title from the dialog fits.
constexpr std::size_t Title_Length = 150;
// The engine holds the switches of at most this many coefficients.
constexpr int Max_Real_Imag_Coefficients = 12;

// Two texts for the one label 1009, as the number in field 1225 is a percentage for the first
// algorithm of the list and a step for the other two.
const char* const Accepted_Label = "Percentage of accepted configurations for convergence:";
const char* const Step_Label = "Lowest admissible average step for convergence:";

// Controls are known by their ids from here on: Edit_General fills, enables and reads them by
// these numbers, so an id changed here must change there too.
winkit::Dialog_Resource general_resource() {
    winkit::Dialog_Resource d{General_Dialog, "General Information", {}};
    d.controls = {
        winkit::Make_Control(1100, K::Group, "Title", 0, 0, 1, 3),
        winkit::Make_Control(1023, K::Edit, "", 0, 0, 1, 3),
        winkit::Make_Control(1101, K::Group, "Calculations", 1, 0, 3, 3),
        winkit::Make_Control(1001, K::Radio,
                             "Refinement/Calculation of a Powder Diffraction Profile", 1, 0, 1, 2),
        winkit::Make_Control(1002, K::Radio,
                             "Refinement on Single Crystal Data / Integrated Intensity Data", 2, 0,
                             1, 2),
        winkit::Make_Control(1003, K::Radio,
                             "Simulated Annealing Optimization (Integrated Intensities)", 3, 0, 1,
                             2),
        winkit::Make_Control(1040, K::Button, "S.A. Options", 3, 2),
        winkit::Make_Control(
            1038, K::Check,
            "Optimize calculations according to the particular options used in this Job", 4, 0, 1,
            3),
        winkit::Make_Control(1, K::Button, "OK", 5, 0),
        winkit::Make_Control(2, K::Button, "Cancel", 5, 1),
        winkit::Make_Control(9, K::Button, "Help", 5, 2),
    };
    // The three radios share one group, apart from the other controls, and Edit_General reads the
    // choice as an index within 1001 to 1003. A further kind of calculation needs an id next to
    // these and a wider range there.
    for (auto& c : d.controls)
        if (c.kind == K::Radio) c.group = 1;
    return d;
}

// Lays out the annealing options as rows of a label in column 0 and its field in column 1. The
// integer limits are set here, and the OK handler adds no range check of its own.
winkit::Dialog_Resource annealing_resource() {
    winkit::Dialog_Resource d{Annealing_Dialog, "Simulated Annealing Options", {}};
    auto label = [](int id, const char* text, int row) {
        return winkit::Make_Control(id, K::Label, text, row, 0);
    };
    auto integer = [](int id, int row, int lo, int hi) {
        winkit::Dialog_Control c = winkit::Make_Control(id, K::Integer, "", row, 1);
        c.minimum = lo;
        c.maximum = hi;
        return c;
    };
    d.controls = {
        label(1300, "Algorithm:", 0),
        winkit::Make_Control(1220, K::Combo, "", 0, 1, 1, 2),
        label(1301, "Initial Configuration:", 1),
        winkit::Make_Control(1223, K::Combo, "", 1, 1, 1, 2),
        label(1302, "Starting Temperature:", 2),
        winkit::Make_Control(1221, K::Real, "", 2, 1),
        label(1303, "Cooling rate:", 3),
        winkit::Make_Control(1285, K::Real, "", 3, 1),
        label(1304, "Max. number of tested Temperatures:", 4),
        integer(1224, 4, 0, 10000),
        label(1009, Accepted_Label, 5),
        winkit::Make_Control(1225, K::Real, "", 5, 1),
        label(1305,
              "Number of Montecarlo cycles per Temperature: (>10-20 times the number of free "
              "parameters)",
              6),
        integer(1226, 6, 0, 10000),
        label(1306, "Number of Montecarlo cycles excluded from average calculations:", 7),
        integer(1227, 7, 0, 1000),
        label(1307, "Number of select best solutions (lower R-factor):", 8),
        integer(1217, 8, 1, 1000),
        label(1308, "Number of reflections to be used in the current run:", 9),
        integer(1218, 9, 0, 10000),
        label(1309, "Seed for Random number Generator (Optional):", 10),
        integer(1029, 10, 0, 1000000),
        winkit::Make_Control(1219, K::Check, "Scale factor calculated automatically", 11, 0, 1, 2),
        winkit::Make_Control(1228, K::Check, "Allow interchange of atoms in S.A. Algorithm each",
                             12, 0),
        integer(1229, 12, 0, 10000),
        label(1310, "Montecarlo cycles", 12),
        label(1311, "Number of coefficients to be switched between real or pure imaginary:", 13),
        integer(1230, 13, 0, Max_Real_Imag_Coefficients),
        winkit::Make_Control(1231, K::Grid, "", 14, 0, 1, 3),
        winkit::Make_Control(1, K::Button, "OK", 15, 0),
        winkit::Make_Control(2, K::Button, "Cancel", 15, 1),
        winkit::Make_Control(9, K::Button, "Help", 15, 2),
    };
    d.controls[11].column = 1;
    d.controls.back().column = 2;
    // What the helpers above do not set is filled in by id: the list entries, the grid's column,
    // and the column of label 1310, which would otherwise share column 0 of row 12 with check box
    // 1228.
    for (auto& c : d.controls) {
        // The order of these entries is part of the code: Edit_SA_Options turns positions 1, 2 and
        // 3 into NAlgor 2, 0 and 1, so reordering them changes what is stored.
        if (c.id == 1220)
            c.items = {"Conventional Algorithm with Fixed Steps",
                       "Corana Algorithm using the whole interval as initial step (Adaptative "
                       "Steps)",
                       "Corana Algorithm using the interval given by the user as initial step "
                       "(Adaptative Steps)"};
        // Position 1 stands for InitConf 1 and position 2 for InitConf 0.
        if (c.id == 1223)
            c.items = {"Initial configuration is given by user", "Random configuration"};
        if (c.id == 1231) c.columns = {{"Switch", winkit::Cell_Kind::Check, {}}};
        if (c.id == 1310) c.column = 2;
    }
    return d;
}

// Gives the grid one titled row per coefficient and ticks it from the stored switches, not from
// what the grid showed before. The test on n comes first, so a row past the twelfth is shown
// unticked without reading beyond the switches the engine holds.
void fill_switch_grid(int count) {
    winkit::Dlg_Grid_Rows(1231, count);
    for (int n = 1; n <= count; ++n) {
        winkit::Dlg_Grid_Row_Title(1231, n, "Coefficient #" + std::to_string(n));
        winkit::Dlg_Grid_Put_Check(
            1231, n, 1,
            n <= Max_Real_Imag_Coefficients && Run_Controls.Real_Imag_Switch_Coeffs(n) != 0);
    }
}

}  // namespace

// Shows the annealing values of Run_Controls and stores them from its own OK handler. It is opened
// from the General dialog but does not wait for that dialog's OK.
void Edit_SA_Options() {
    auto& rc = Run_Controls;
    // Shared by the two lambdas below: set when the dialog opens, compared when OK is pressed.
    int seed_at_opening = 0;
    auto opening = [&] {
        winkit::Dlg_Set_Colour(1230, 255 + 256 * 255);
        // Both start disabled and are enabled further down only if the job already uses them.
        winkit::Dlg_Enable(1229, false);
        winkit::Dlg_Enable(1231, false);
        // NAlgor 0 and 1 are the Corana entries 2 and 3. Any other value is shown as entry 1,
        // which OK stores as 2.
        if (rc.NAlgor == 0 || rc.NAlgor == 1) {
            winkit::Dlg_Put_Combo(1220, rc.NAlgor == 0 ? 2 : 3);
            winkit::Dlg_Put_Text(1009, Step_Label);
        } else {
            winkit::Dlg_Put_Combo(1220, 1);
        }
        winkit::Dlg_Put_Combo(1223, rc.InitConf == 0 ? 2 : 1);
        if (rc.ISwap != 0) {
            winkit::Dlg_Put_Check(1228, true);
            winkit::Dlg_Enable(1229, true);
            winkit::Dlg_Put_Integer(1229, rc.ISwap);
        }
        winkit::Dlg_Put_Integer(1217, rc.Nsolu);
        winkit::Dlg_Put_Integer(1218, rc.Num_Ref);
        winkit::Dlg_Put_Check(1219, rc.Nscalef != 0);
        winkit::Dlg_Put_Real(1221, rc.T_ini, "(f8.3)");
        winkit::Dlg_Put_Real(1285, rc.Anneal, "(f8.3)");
        winkit::Dlg_Put_Integer(1224, rc.NumTemps);
        winkit::Dlg_Put_Integer(1226, rc.NCyclM);
        winkit::Dlg_Put_Real(1225, rc.Accept, "(f8.3)");
        winkit::Dlg_Put_Integer(1227, rc.NumThCyc);
        // A seed of 0 or less leaves the field blank, as the seed is optional.
        seed_at_opening = rc.Annealing_Seeds(1);
        if (seed_at_opening > 0) winkit::Dlg_Put_Integer(1029, seed_at_opening);
        if (rc.Var_Real_Imag != 0) {
            winkit::Dlg_Put_Integer(1230, rc.Var_Real_Imag);
            winkit::Dlg_Enable(1231, true);
            // A job may hold a larger count than there are switches: with 15, twelve rows are
            // made.
            fill_switch_grid(std::min(rc.Var_Real_Imag, Max_Real_Imag_Coefficients));
        }
    };
    winkit::Dialog_Handlers handlers;
    // Keeps the dependent controls in step while the user edits. Nothing is stored in the job
    // here.
    handlers.changed = [](int id) {
        if (id == 1228) winkit::Dlg_Enable(1229, winkit::Dlg_Get_Check(1228));
        if (id == 1220)
            winkit::Dlg_Put_Text(1009,
                                 winkit::Dlg_Get_Combo(1220) == 1 ? Accepted_Label : Step_Label);
        if (id == 1230) {
            int count = 0;
            winkit::Dlg_Get_Integer(1230, count);
            winkit::Dlg_Enable(1231, count != 0);
            if (count != 0) fill_switch_grid(count);
        }
    };
    // The result tells whether the dialog may close: Cancel gives true, while Help and a refused
    // OK give false and leave it open.
    handlers.button = [&](int button) {
        if (button == 9) {
            Show_Help_Page("dialog_simann.htm");
            return false;
        }
        if (button != 1) return button == 2;
        const int algorithm = winkit::Dlg_Get_Combo(1220);
        // The inverse of the choice made at opening: entry 1 gives 2, entry 2 gives 0 and entry 3
        // gives 1.
        rc.NAlgor = algorithm == 1 ? 2 : algorithm == 2 ? 0 : 1;
        rc.InitConf = winkit::Dlg_Get_Combo(1223) == 1 ? 1 : 0;
        int value = 0;
        winkit::Dlg_Get_Integer(1229, value);
        // Zero means no interchange, so there is no separate flag: a ticked box with 0 cycles is
        // stored as off and opens unticked the next time.
        rc.ISwap = winkit::Dlg_Get_Check(1228) ? value : 0;
        winkit::Dlg_Get_Integer(1218, rc.Num_Ref);
        rc.Nscalef = winkit::Dlg_Get_Check(1219) ? 1 : 0;
        winkit::Dlg_Get_Integer(1217, rc.Nsolu);
        std::vector<int> unreadable;
        // The error state belongs to the last call, so it is looked at right after each field is
        // read. Ids are collected rather than stopping at the first, so that one report names
        // every real field that could not be read.
        auto get_real = [&](int id, float v) {
            winkit::Dlg_Get_Real(id, v);
            if (winkit::Dlg_Last_Error() != 0) unreadable.push_back(id);
            return v;
        };
        const float t_ini = get_real(1221, rc.T_ini);
        const float anneal = get_real(1285, rc.Anneal);
        const float accept = get_real(1225, rc.Accept);
        if (!unreadable.empty()) {
            Report_Unreadable_Fields(unreadable);
            return false;
        }
        // The three reals are assigned only once all of them have been read, so one bad field does
        // not leave the others half taken.
        rc.T_ini = t_ini;
        rc.Anneal = anneal;
        rc.Accept = accept;
        winkit::Dlg_Get_Integer(1224, rc.NumTemps);
        winkit::Dlg_Get_Integer(1226, rc.NCyclM);
        winkit::Dlg_Get_Integer(1227, rc.NumThCyc);
        int seed = 0;
        winkit::Dlg_Get_Integer(1029, seed);
        // The stored seed is written only when the field differs from the seed at opening, so an
        // untouched seed stays as it was.
        if (seed != seed_at_opening) rc.Annealing_Seeds(1) = seed;
        winkit::Dlg_Get_Integer(1230, rc.Var_Real_Imag);
        // Switches past the count keep their values: with a count of 3, numbers 4 to 12 are not
        // touched. The smaller bound keeps the index within the array.
        for (int n = 1; n <= std::min(rc.Var_Real_Imag, Max_Real_Imag_Coefficients); ++n)
            rc.Real_Imag_Switch_Coeffs(n) = winkit::Dlg_Grid_Get_Check(1231, n, 1) ? 1 : 0;
        Job_Modified = true;
        return true;
    };
    Run_Storing_Dialog(annealing_resource(), handlers, opening);
}

// Edits the title, the kind of calculation (Cry) and the optimisation switch. The fields are
// compared with a snapshot taken at opening, and Run_Controls is written only on an OK that finds
// a difference.
void Edit_General() {
    auto& rc = Run_Controls;
    // OK with nothing entered stores nothing, as Cancel: the job stays unmodified, and values
    // shown rounded are not taken back rounded.
    std::vector<std::string> entered;
    auto opening = [&] {
        winkit::Dlg_Enable(1040, false);
        // The default for values of Cry that mark no radio in the switch below.
        winkit::Dlg_Put_Check(1001, true);
        std::string buffer =
            rc.Job_Title.substr(0, std::min(rc.Job_Title.size(), Title_Field_Length));
        // The COMM word is hidden from the user. The text is cut again from the whole title, not
        // from the buffer, so that 80 characters after the word can still be shown. The bare
        // "COMM" that New_Job sets gives an empty field.
        if (buffer.compare(0, 4, "COMM") == 0)
            buffer = rc.Job_Title.substr(std::min<std::size_t>(4, rc.Job_Title.size()),
                                         Title_Field_Length);
        winkit::Dlg_Put_Text(1023, buffer);
        switch (rc.Cry) {
            case 0:
                winkit::Dlg_Put_Check(1001, true);
                break;
            case 1:
                winkit::Dlg_Put_Check(1002, true);
                break;
            case 2:
                quarnel::Report_Info("Option not available in ondrel");
                break;
            case 3:
                winkit::Dlg_Enable(1040, true);
                winkit::Dlg_Put_Check(1003, true);
                break;
            default:
                break;
        }
        if (rc.Opt_Flag) winkit::Dlg_Put_Check(1038, true);
        // Must stay last: a field filled after the snapshot would make an untouched dialog look
        // edited.
        entered = winkit::Dlg_Entered_Values();
    };
    winkit::Dialog_Handlers handlers;
    // The annealing options can be opened only while the third kind is chosen.
    handlers.changed = [](int id) {
        if (id >= 1001 && id <= 1003)
            winkit::Dlg_Enable(1040, winkit::Dlg_Radio_Index(1001, 1003) == 3);
    };
    handlers.button = [&](int button) {
        switch (button) {
            case 1040:
                Edit_SA_Options();
                return false;
            case 9:
                Show_Help_Page("dialog_general.htm");
                return false;
            case 2:
                return true;
            case 1:
                break;
            default:
                return false;
        }
        // Annealing options accepted in the nested dialog are not lost by this early return, as
        // that dialog has already stored them and marked the job modified.
        if (winkit::Dlg_Entered_Values() == entered) return true;
        std::string buffer = winkit::Dlg_Get_Text(1023);
        buffer = std::string(
            quarnel::Trimmed(buffer.substr(0, std::min(buffer.size(), Title_Field_Length))));
        // In the single-pattern form the word goes back in front, so "Alumina" becomes "COMM
        // Alumina"; otherwise the title is kept as typed.
        rc.Job_Title =
            rc.Single_Pattern_Form ? quarnel::Fixed_Text("COMM " + buffer, Title_Length) : buffer;
        rc.Job_Title = std::string(quarnel::Trimmed(rc.Job_Title));
        const int kind = winkit::Dlg_Radio_Index(1001, 1003);
        // Radios 1, 2 and 3 give Cry 0, 1 and 3; the value 2 is never stored from here. With no
        // radio marked, Cry stays as it is.
        if (kind >= 1) rc.Cry = kind == 1 ? 0 : kind == 2 ? 1 : 3;
        rc.Opt_Flag = winkit::Dlg_Get_Check(1038);
        // The status line and the question asked before edits are dropped both go by this flag.
        Job_Modified = true;
        return true;
    };
    Run_Opened_Dialog(general_resource(), handlers, opening);
}

}  // namespace ondrel
