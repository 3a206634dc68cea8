// The Patterns dialog (107): stepping through the job's patterns, their weights, adding and
// deleting patterns, and the per-pattern dialogs: data file, wavelengths and peak shape (300),
// background type (118) and excluded regions (119).

#include <filesystem>
#include <optional>

#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/pattern_table.h"
#include "frontend/file_names.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "scattering/scattering_tables_dispersion.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

namespace fs = std::filesystem;
using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Run_Controls;
using winkit::Cell_Kind;

constexpr int Max_Editor_Patterns = ENGINE_MAX_PATTERNS;
constexpr int Max_Excluded_Regions = 25;

// Returns the engine's own counter by reference, so "++npatt()" adds a pattern to the job and is
// not merely a local count.
int& npatt() {
    return engine::Dimensions.Number_of_Patterns;
}

// Despite its name it takes numbers of any length: 12 gives "12".
std::string digit(int n) {
    return std::to_string(n);
}

// Whether the job is one pattern in the file form without weights (the reader gives it 1).
bool Single_Pattern_Layout_Kept() {
    return npatt() == 1 && Run_Controls.Single_Pattern_Form;
}

// The sum of the refined patterns' weights, which the reader divides each weight by; none
// without a pattern.
std::optional<float> Refined_Weight_Sum() {
    // No pattern and a sum of zero are different results. Without patterns the caller substitutes
    // 1 and lets the dialog close. With patterns whose refined weights are all 0, or of which none
    // is refined, the sum is 0 and OK is refused.
    if (npatt() < 1) return std::nullopt;
    float sum = 0.0f;
    for (int t = 1; t <= npatt(); ++t)
        if (Pattern_Block.Pattern_Flags(t) != 0) sum += Pattern_Block.W_PAT(t);
    return sum;
}

// Works on its own copy of the control and returns it with the radio group set, so it can be
// wrapped around Make_Control in one expression.
winkit::Dialog_Control at(winkit::Dialog_Control c, int group) {
    c.group = group;
    return c;
}

// ----- background (118)

struct Background_Choice {
    int radio;
    const char* text;
};
// The order here is the order of the radios on the page. The ids tie each text to
// background_radio, which goes from the stored code to the radio, and to the switch under OK,
// which goes back. A new entry needs a case in both.
constexpr std::array<Background_Choice, 8> Background_Choices = {{
    {1171, " 6-Coefficients polynomial function"},
    {1176, "12-Coefficients polynomial function"},
    {1177, "Debye-like (12-coeff.)+ polynomial functions (6-coeff)"},
    {1181, "12-Coefficients Fourier-cosine series"},
    {1174, "Fourier Filtering"},
    {1172, "Background File transformed by 4-coefficients expression"},
    {1173, "Linear Interpolation between a set background points with refinable heights"},
    {1175, "Interpolation by cubic splines"},
}};

// Turns the stored background code into its radio. Codes from -4 to 1 are fixed kinds. Beyond them
// the number is a count of points: 12 means linear interpolation over 12 points, and -8 means
// splines over 8.
int background_radio(int nba) {
    switch (nba) {
        case 0:
            return 1171;
        case -3:
            return 1176;
        case -1:
            return 1177;
        case -4:
            return 1181;
        case -2:
            return 1174;
        case 1:
            return 1172;
        default:
            return nba >= 2 ? 1173 : nba <= -5 ? 1175 : 0;
    }
}

// Opens the extra fields that the chosen kind needs: the filter window for 1174, the file name and
// its Browse button for 1172. Any other value, 0 included, closes all three.
void background_fields(int radio) {
    winkit::Dlg_Enable(1112, radio == 1174);
    winkit::Dlg_Enable(1178, radio == 1172);
    winkit::Dlg_Enable(1105, radio == 1172);
}

// Lets the user choose the kind of background for pattern c. Points and coefficients are not
// edited here; they have pages of their own. The opening shows the stored kind, the changed
// handler opens the matching fields, and OK reads the numbers first and then sets the code.
void Edit_Pattern_Background(int c) {
    winkit::Dialog_Resource d{118, "Background Information", {}};
    d.controls.push_back(winkit::Make_Control(1190, K::Group, "Background Mode", 0, 0, 8, 3));
    int row = 0;
    for (const auto& choice : Background_Choices)
        d.controls.push_back(
            at(winkit::Make_Control(choice.radio, K::Radio, choice.text, row++, 0, 1, 3), 1));
    d.controls.push_back(
        winkit::Make_Control(1191, K::Label, "Number of points taken for Fourier Filter:", 8, 0));
    d.controls.push_back(winkit::Make_Control(1112, K::Real, "", 8, 1));
    d.controls.push_back(winkit::Make_Control(1178, K::Edit, "", 9, 0, 1, 2));
    d.controls.push_back(winkit::Make_Control(1105, K::Button, "Browse...", 9, 2));
    d.controls.push_back(winkit::Make_Control(1192, K::Label, "Origin of the polynomial:", 10, 0));
    d.controls.push_back(winkit::Make_Control(1180, K::Real, "", 10, 1));
    d.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 11, 0));
    d.controls.push_back(winkit::Make_Control(2, K::Button, "Cancel", 11, 1));
    d.controls.push_back(winkit::Make_Control(9, K::Button, "Help", 11, 2));
    auto opening = [c] {
        background_fields(0);
        winkit::Dlg_Put_Real(1180, Pattern_Block.Bkpos(c), "(f10.3)");
        const int radio = background_radio(Pattern_Block.Nba(c));
        if (radio != 0) winkit::Dlg_Put_Check(radio, true);
        background_fields(radio);
        if (radio == 1174)
            winkit::Dlg_Put_Real(1112, Pattern_Block.Fourier_Filtering_Window(c), "(f10.2)");
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [](int id) {
        for (const auto& choice : Background_Choices)
            if (choice.radio == id) background_fields(id);
    };
    // The result tells whether the dialog is to close: Help and Browse return false and leave it
    // open, Cancel returns true without storing, and OK returns true once everything has been
    // accepted.
    handlers.button = [c](int button) {
        if (button == 9) {
            Show_Help_Page("dialog_patbackground.htm");
            return false;
        }
        if (button == 1105) {
            auto chosen = winkit::Open_File_Dialog(
                {"Name of Background Data File|*.bac|", "", "Marlinde Input Files"});
            std::string name = chosen ? *chosen : std::string();
            if (chosen && quarnel::frontend::File_Extension(name).empty()) name += ".bac";
            winkit::Dlg_Put_Text(1178, name);
            return false;
        }
        if (button != 1) return button == 2;
        // Both numbers start from the job's values. The filter window is read only if its radio is
        // chosen, since the field is closed for the other kinds.
        float origin = Pattern_Block.Bkpos(c), points = Pattern_Block.Fourier_Filtering_Window(c);
        std::vector<int> unreadable;
        winkit::Dlg_Get_Real(1180, origin);
        if (winkit::Dlg_Last_Error() != 0) unreadable.push_back(1180);
        int radio = 0;
        for (const auto& choice : Background_Choices)
            if (winkit::Dlg_Get_Check(choice.radio)) radio = choice.radio;
        if (radio == 1174) {
            winkit::Dlg_Get_Real(1112, points);
            if (winkit::Dlg_Last_Error() != 0) unreadable.push_back(1112);
        }
        // The unreadable fields are collected first and reported together, and the job is changed
        // only below this point.
        if (!unreadable.empty()) {
            Report_Unreadable_Fields(unreadable);
            return false;
        }
        Pattern_Block.Bkpos(c) = origin;
        int& nba = Pattern_Block.Nba(c);
        switch (radio) {
            case 1171:
                nba = 0;
                break;
            case 1176:
                nba = -3;
                break;
            case 1177:
                nba = -1;
                break;
            case 1181:
                nba = -4;
                break;
            case 1174:
                nba = -2;
                Pattern_Block.Fourier_Filtering_Window(c) = points;
                break;
            case 1172:
                nba = 1;
                break;
            case 1173:
                // A pattern that already has linear points keeps their number, so 25 stays 25.
                // Coming from another kind, it starts with 10, which the points page can change.
                nba = nba >= 2 ? nba : 10;
                break;
            case 1175:
                // The same for splines with negative counts: -8 stays, while anything above -5
                // becomes -10. The count must not fall between -4 and -1, as those are codes of
                // other kinds.
                nba = nba <= -5 ? nba : -10;
                break;
            default:
                break;
        }
        // The sign goes back into the file by the sign flag of the write sequence.
        Pattern_Block.Nba_Sign(c) = nba < 0 ? -1 : 1;
        Job_Modified = true;
        return true;
    };
    Run_Storing_Dialog(d, handlers, opening);
}

// ----- excluded regions (119)

void region_rows(int count) {
    // With no regions the grid is closed and its rows are left alone. Otherwise it gets one titled
    // row for each region.
    winkit::Dlg_Enable(1182, count != 0);
    if (count == 0) return;
    winkit::Dlg_Grid_Rows(1182, count);
    for (int r = 1; r <= count; ++r)
        winkit::Dlg_Grid_Row_Title(1182, r, "Region " + std::to_string(r));
}

// Edits the list of excluded ranges of pattern c. The count field decides how many rows the grid
// has. OK collects the limits in local lists and copies them to the job only when every cell could
// be read.
void Edit_Excluded_Regions(int c) {
    winkit::Dialog_Resource d{119, "Exclude Regions: Pattern " + digit(c), {}};
    d.controls.push_back(winkit::Make_Control(1007, K::Label, "Number of excluded Regions:", 0, 0));
    auto count = winkit::Make_Control(1181, K::Integer, "", 0, 1);
    count.minimum = 0;
    count.maximum = Max_Excluded_Regions;
    d.controls.push_back(count);
    auto grid = winkit::Make_Control(1182, K::Grid, "", 1, 0, 1, 3);
    grid.columns = {{"LowT", winkit::Cell_Kind::Text, {}}, {"HighT", winkit::Cell_Kind::Text, {}}};
    d.controls.push_back(grid);
    d.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 2, 0));
    d.controls.push_back(winkit::Make_Control(2, K::Button, "Cancel", 2, 1));
    d.controls.push_back(winkit::Make_Control(9, K::Button, "Help", 2, 2));
    auto opening = [c] {
        winkit::Dlg_Set_Colour(1181, 255 + 256 * 255);
        // The stored count is brought into 0 to 25, because it sets the number of rows and the
        // loop below reads that many limits.
        const int n = std::clamp(Pattern_Block.Nex(c), 0, Max_Excluded_Regions);
        winkit::Dlg_Put_Integer(1181, n);
        region_rows(n);
        for (int r = 1; r <= n; ++r) {
            winkit::Dlg_Grid_Put_Real(1182, r, 1, Pattern_Block.Excl_Low(r, c), "(f12.2)");
            winkit::Dlg_Grid_Put_Real(1182, r, 2, Pattern_Block.Excl_High(r, c), "(f12.2)");
        }
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [](int id) {
        if (id != 1181) return;
        int n = 0;
        winkit::Dlg_Get_Integer(1181, n);
        region_rows(n);
    };
    handlers.button = [c](int button) {
        if (button == 9) {
            Show_Help_Page("dialog_patexcludereg.htm");
            return false;
        }
        if (button != 1) return button == 2;
        int n = 0;
        winkit::Dlg_Get_Integer(1181, n);
        // The lower bound of 0 keeps a negative count from turning into a huge vector size.
        std::vector<float> low(static_cast<std::size_t>(std::max(n, 0)));
        std::vector<float> high = low;
        bool undefined = false;
        // A cell left as the dialog showed it keeps every digit of its limit.
        for (int r = 1; r <= n; ++r) {
            // Each limit starts from the job's value, and the reader is given the format in which
            // the opening showed it. That is how a shown 12.35 can stand for a stored 12.3478. The
            // format here and in the opening must therefore stay equal.
            low[std::size_t(r - 1)] = Pattern_Block.Excl_Low(r, c);
            high[std::size_t(r - 1)] = Pattern_Block.Excl_High(r, c);
            if (!Read_Real_Cell(1182, r, 1, low[std::size_t(r - 1)], "(f12.2)")) undefined = true;
            if (!Read_Real_Cell(1182, r, 2, high[std::size_t(r - 1)], "(f12.2)")) undefined = true;
        }
        // Nothing is stored from a grid with undefined cells: the regions stay as they were.
        if (undefined) {
            quarnel::Report_Error("Cells are undefined. Please check it!");
            return false;
        }
        Pattern_Block.Nex(c) = n;
        for (int r = 1; r <= n; ++r) {
            Pattern_Block.Excl_Low(r, c) = low[std::size_t(r - 1)];
            Pattern_Block.Excl_High(r, c) = high[std::size_t(r - 1)];
        }
        Job_Modified = true;
        return true;
    };
    Run_Storing_Dialog(d, handlers, opening);
}

// ----- data file, wavelengths, range and peak shape (300)

struct Choice {
    // One radio of a group: the control's id, its text and the number kept in the job when it is
    // ticked. The dialogs run through these tables twice, to tick the radio whose value matches
    // the job and to store the value of the ticked one.
    int id;
    const char* text;
    int value;
};
// The values are the job's format codes and follow no order, so an entry can be moved on the page
// without changing what is stored, as long as id, text and value stay together.
constexpr std::array<Choice, 16> Format_Choices = {{
    {1100, "K7R/P6V (Old Format)", 1},
    {1101, "K7R/P6V/5K9/B76", 6},
    {1102, "M3T (Old Format)", 2},
    {1142, "M3T/X52", 3},
    {1143, "S9/X52L", 7},
    {1144, "DMC/HRPD (P.S.I.)", 8},
    {1145, "Free Format (2thetaI, step, 2ThetaF)", 0},
    {1146, "Two Axis Instrument, B73", 5},
    {1147, "GSAS Format", 12},
    {1148, "Socabim Software", 9},
    {1149, "Synchrotron (Brookhaven)", 4},
    {1150, "Synchrotron (DBWS Software)", -4},
    {1151, "Variable Time X-ray Data", 11},
    {1152, "X,Y,SIGMA (XYDATA)", 10},
    {1170, "X'Celerator (PANalytical)", 13},
    {1171, "ISIS multi-bank normalized", 14},
}};
// The time-of-flight kinds have negative values, and calculation is 2 or more in magnitude.
// neutron_job relies on this: it takes the magnitude and looks for 1 or 3.
constexpr std::array<Choice, 6> Kind_Choices = {{
    {1153, "X-Ray", 0},
    {1154, "Neutron - CW (Nuclear and Magnetic)", 1},
    {1155, "Neutron - T.O.F (Nuclear and Magnetic)", -1},
    {1156, "Pattern Calculation (X-Ray)", 2},
    {1157, "Pattern Calculation (Neutron - CW)", 3},
    {1158, "Pattern Calculation (Neutron - T.O.F.)", -3},
}};
// Runs parallel to Shape_Texts: element k is the stored shape of combo item k + 1. Item 7, the
// pseudo-Voigt, is element 6 and gives shape 5. Both lists have 14 entries and must be changed
// together.
constexpr std::array<int, 14> Shape_Values = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10, 13};
const std::vector<std::string> Shape_Texts = {
    "Cauchy (Lorentzian)",
    "Gaussian",
    "Modified 1 Lorentzian",
    "Modified 2 Lorentzian",
    "Numerical profile",
    "Pearson VII",
    "Pseudo-Voigt",
    "Pseudo-Voigt * Axial divergence asymmetry",
    "Split pseudo-Voigt",
    "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry",
    "Tripled pseudo-Voigt",
    "T.O.F. p-Voigt * B-t-B exponential",
    "T.O.F. p-Voigt * B-t-B exponential as a function of d-spacing",
    "T.O.F. Ikeda-Carpenter * pVoigt"};
// Item 1 is for wavelengths typed by the user. Items 2 to 8 stand for elements 0 to 6 of
// Anode_Wavelengths, so their order must follow that table.
const std::vector<std::string> Tube_Texts = {"User Defined", "Cr", "Fe", "Cu",
                                             "Mo",           "Ag", "Co", "Ni"};

std::string default_extension() {
    for (const char* e : {".dat", ".csv", ".xrdml"})
        if (fs::exists(std::string(quarnel::Trimmed(Job_Code())) + e)) return e;
    return {};
}

// Fits the page to the scan variable: 0 is 2Theta, 1 time of flight, 2 energy. The range labels
// are renamed, the PSD field is open for 2Theta, and the tube and wavelength fields are open for
// 2Theta if Cry is also 0. It is called from the opening and again when one of the three radios
// changes.
void variable_fields(int uni, int c) {
    const bool angle = uni == 0;
    winkit::Dlg_Put_Text(1098, uni == 0 ? "Theta_min:" : uni == 1 ? "TOF_min:" : "E_min:");
    winkit::Dlg_Put_Text(1130, uni == 0 ? "Theta_max:" : uni == 1 ? "TOF_max:" : "E_max:");
    winkit::Dlg_Enable(1169, angle);
    const bool waves = angle && Run_Controls.Cry == 0;
    for (int id : {1159, 1160, 1161, 1207}) winkit::Dlg_Enable(id, waves);
    (void)c;
}

// Edits the data file, format, radiation, range and peak shape of pattern c on three tabs. The
// controls are built first, the opening fills them from the job, and the changed handler handles
// fields that depend on each other. OK reads the numbers into locals, checks the file name and
// then writes to the job.
void Edit_Pattern_Data(int c) {
    winkit::Dialog_Resource d{300, "Profile Data Information: Pattern " + digit(c), {}};
    auto& v = d.controls;
    auto tabs = winkit::Make_Control(1300, K::Tabs, "", 0, 0, 1, 3);
    tabs.items = {"Data File / Format", "Refinement / Simulation",
                  "Pattern Calculation/Peak Shape"};
    v.push_back(tabs);
    // Puts a control on a page of the tab control 1300. Controls added without it, such as OK and
    // Cancel, belong to the dialog itself and stay visible on every tab.
    auto on = [](winkit::Dialog_Control control, int page) {
        control.tab = 1300;
        control.page = page;
        return control;
    };
    v.push_back(on(winkit::Make_Control(1099, K::Edit, "", 0, 0, 1, 2), 1));
    v.push_back(on(winkit::Make_Control(1105, K::Button, "Browse...", 0, 2), 1));
    int row = 1;
    // The formats run in two columns from row 1, left before right: the first goes to row 1 column
    // 0, the second to row 1 column 1, the third to row 2 column 0. The comma lets the counter
    // step in the same statement.
    for (const auto& f : Format_Choices)
        v.push_back(on(
            at(winkit::Make_Control(f.id, K::Radio, f.text, 1 + (row - 1) / 2, (row - 1) % 2), 1),
            1)),
            ++row;
    row = 0;
    for (const auto& k : Kind_Choices)
        v.push_back(on(at(winkit::Make_Control(k.id, K::Radio, k.text, row++, 0, 1, 2), 2), 2));
    auto tube = on(winkit::Make_Control(1207, K::Combo, "", 6, 1), 2);
    tube.items = Tube_Texts;
    v.push_back(on(winkit::Make_Control(1206, K::Label, "X-ray tube:", 6, 0), 2));
    v.push_back(tube);
    const char* wave_labels[] = {"Lambda1:", "Lambda2:", "Ratio:"};
    // Labels 1200 to 1202 and fields 1159 to 1161 are numbered in step, so k picks the label, the
    // field and the row together.
    for (int k = 0; k < 3; ++k) {
        v.push_back(on(winkit::Make_Control(1200 + k, K::Label, wave_labels[k], 7 + k, 0), 2));
        v.push_back(on(winkit::Make_Control(1159 + k, K::Real, "", 7 + k, 1), 2));
    }
    const int variables[] = {1162, 1163, 1164};
    const char* variable_texts[] = {"2Theta", "T.O.F. (microseconds)", "Energy (keV)"};
    // These ids must stay consecutive and in this order, because the changed handler takes id -
    // 1162 as the scan variable.
    for (int k = 0; k < 3; ++k)
        v.push_back(
            on(at(winkit::Make_Control(variables[k], K::Radio, variable_texts[k], 0, k), 3), 3));
    const std::pair<int, const char*> ranges[] = {{1098, "Theta_min:"},
                                                  {1130, "Theta_max:"},
                                                  {1131, "Step:"},
                                                  {1135, "Wdt:"},
                                                  {1097, "PSD:"}};
    const int range_fields[] = {1165, 1166, 1167, 1168, 1169};
    for (int k = 0; k < 5; ++k) {
        v.push_back(
            on(winkit::Make_Control(ranges[k].first, K::Label, ranges[k].second, 1 + k, 0), 3));
        v.push_back(on(winkit::Make_Control(range_fields[k], K::Real, "", 1 + k, 1), 3));
    }
    auto shape = on(winkit::Make_Control(1107, K::Combo, "", 6, 0, 1, 3), 3);
    shape.items = Shape_Texts;
    v.push_back(shape);
    v.push_back(on(at(winkit::Make_Control(1286, K::Radio, "Codefil.SHP", 7, 0), 4), 3));
    v.push_back(on(at(winkit::Make_Control(1288, K::Radio, "Global.SHP", 7, 1), 4), 3));
    v.push_back(winkit::Make_Control(1, K::Button, "OK", 1, 0));
    v.push_back(winkit::Make_Control(2, K::Button, "Cancel", 1, 1));
    v.push_back(winkit::Make_Control(9, K::Button, "Help", 1, 2));

    const std::string extension = default_extension();
    // Holds the name last shown or chosen. Browse starts from it and, if the user cancels the file
    // dialog, puts it back into the field.
    std::string last_name;
    auto opening = [&] {
        // In the single-pattern form the data file goes by the job's name with the extension found
        // on disk. Otherwise the stored name and extension are joined as they are, without a dot
        // between them, so the extension has to carry its own.
        const std::string name =
            Run_Controls.Single_Pattern_Form
                ? std::string(quarnel::Trimmed(Job_Code())) + extension
                : std::string(quarnel::Trimmed(engine::Run_File_Names(c))) +
                      std::string(quarnel::Trimmed(engine::Data_File_Extensions(c)));
        last_name = name;
        winkit::Dlg_Put_Text(1099, name);
        for (const auto& f : Format_Choices)
            if (f.value == Pattern_Block.Ins(c)) winkit::Dlg_Put_Check(f.id, true);
        for (const auto& k : Kind_Choices)
            if (k.value == Pattern_Block.Job(c)) winkit::Dlg_Put_Check(k.id, true);
        const int uni = Pattern_Block.Uni(c);
        if (Run_Controls.Cry == 0 && uni == 0) {
            winkit::Dlg_Put_Real(1159, Pattern_Block.Lambda(1, c), "(f9.6)");
            winkit::Dlg_Put_Real(1160, Pattern_Block.Lambda(2, c), "(f9.6)");
            winkit::Dlg_Put_Real(1161, std::abs(Pattern_Block.Lambda_Weights(2, c)), "(f8.4)");
            // The tube is not stored. It is recognised from the first wavelength: a K-alpha1
            // within 0.0001 of it selects that tube, and otherwise item 1, "User Defined",
            // remains. The third element of the table gives t = 3 and item 4, Cu.
            int option = 1;
            for (int t = 1; t <= 7; ++t)
                if (std::abs(quarnel::Anode_Wavelengths[std::size_t(t - 1)].K_Alpha1 -
                             Pattern_Block.Lambda(1, c)) <= 0.0001f)
                    option = t + 1;
            winkit::Dlg_Put_Combo(1207, option);
        }
        winkit::Dlg_Put_Check(uni == 1 ? 1163 : uni == 2 ? 1164 : 1162, true);
        variable_fields(uni, c);
        if (uni == 0) winkit::Dlg_Put_Real(1169, Pattern_Block.PSD(c), "(f8.3)");
        winkit::Dlg_Put_Real(1165, Pattern_Block.Thmin(c), "(f11.4)");
        winkit::Dlg_Put_Real(1166, Pattern_Block.Thmax(c), "(f11.4)");
        winkit::Dlg_Put_Real(1167, Pattern_Block.Step(c), "(f11.4)");
        if (Run_Controls.Cry == 0)
            winkit::Dlg_Put_Real(1168, Pattern_Block.Wdt(c), "(f8.4)");
        else
            winkit::Dlg_Enable(1168, false);
        // The two shape-file radios are closed first and opened again only for shape 8, the
        // numerical profile. A .shp file named after the job then decides which of them is ticked.
        winkit::Dlg_Enable(1286, false);
        winkit::Dlg_Enable(1288, false);
        for (std::size_t k = 0; k < Shape_Values.size(); ++k)
            if (Shape_Values[k] == Pattern_Block.Npr(c)) winkit::Dlg_Put_Combo(1107, int(k) + 1);
        if (Pattern_Block.Npr(c) == 8) {
            winkit::Dlg_Enable(1286, true);
            winkit::Dlg_Enable(1288, true);
            winkit::Dlg_Put_Check(
                fs::exists(std::string(quarnel::Trimmed(Job_Code())) + ".shp") ? 1286 : 1288, true);
        }
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [c](int id) {
        if (id >= 1162 && id <= 1164) variable_fields(id - 1162, c);
        if (id == 1207) {
            const int option = winkit::Dlg_Get_Combo(1207);
            // Items 2 to 8 are tubes, and option - 2 is their place in the table. The ratio is set
            // to 0.5 for each of them. For "User Defined" the job's stored wavelengths are shown
            // again, replacing those of a tube picked before.
            if (option >= 2 && option <= 8) {
                const auto& tube = quarnel::Anode_Wavelengths[std::size_t(option - 2)];
                winkit::Dlg_Put_Real(1159, tube.K_Alpha1, "(f9.6)");
                winkit::Dlg_Put_Real(1160, tube.K_Alpha2, "(f9.6)");
                winkit::Dlg_Put_Real(1161, 0.5, "(f8.4)");
            } else {
                winkit::Dlg_Put_Real(1159, Pattern_Block.Lambda(1, c), "(f9.6)");
                winkit::Dlg_Put_Real(1160, Pattern_Block.Lambda(2, c), "(f9.6)");
                winkit::Dlg_Put_Real(1161, std::abs(Pattern_Block.Lambda_Weights(2, c)), "(f8.4)");
            }
        }
        if (id == 1107) {
            // Item 5 is the numerical profile, the entry with stored shape 8, so this is the same
            // condition as in the opening.
            const bool numerical = winkit::Dlg_Get_Combo(1107) == 5;
            winkit::Dlg_Enable(1286, numerical);
            winkit::Dlg_Enable(1288, numerical);
        }
    };
    handlers.button = [&, c](int button) {
        if (button == 9) {
            Show_Help_Page("dialog_patdatafile.htm");
            return false;
        }
        if (button == 1105) {
            auto chosen = winkit::Open_File_Dialog(
                {"Name of Profile Data|*.dat;*.csv;*.xrdml|", last_name, "Marlinde Input Files"});
            if (chosen) {
                last_name = *chosen;
                if (quarnel::frontend::File_Extension(last_name).empty()) last_name += extension;
            }
            winkit::Dlg_Put_Text(1099, last_name);
            return false;
        }
        if (button != 1) return button == 2;
        // Every number is read before anything is stored: a field that is no number keeps the
        // dialog open and the pattern as it was.
        const bool waves = Run_Controls.Cry == 0 && Pattern_Block.Uni(c) == 0;
        std::vector<int> unreadable;
        // Takes the job's value as a start and returns what the field holds, noting the id if it
        // cannot be read. The value is a copy, so nothing in the job changes yet, and all
        // unreadable fields can be reported in one message.
        auto real = [&](int id, float value) {
            winkit::Dlg_Get_Real(id, value);
            if (winkit::Dlg_Last_Error() != 0) unreadable.push_back(id);
            return value;
        };
        const float l1 = waves ? real(1159, Pattern_Block.Lambda(1, c)) : 0.0f;
        const float l2 = waves ? real(1160, Pattern_Block.Lambda(2, c)) : 0.0f;
        const float ratio = waves ? real(1161, Pattern_Block.Lambda_Weights(2, c)) : 0.0f;
        const int uni = winkit::Dlg_Get_Check(1163) ? 1 : winkit::Dlg_Get_Check(1164) ? 2 : 0;
        const float psd = uni == 0 ? real(1169, Pattern_Block.PSD(c)) : 0.0f;
        const float thmin = real(1165, Pattern_Block.Thmin(c));
        const float thmax = real(1166, Pattern_Block.Thmax(c));
        const float step = real(1167, Pattern_Block.Step(c));
        const float wdt = Run_Controls.Cry == 0 ? real(1168, Pattern_Block.Wdt(c)) : 0.0f;
        if (!unreadable.empty()) {
            Report_Unreadable_Fields(unreadable);
            return false;
        }
        const std::string name(quarnel::Trimmed(winkit::Dlg_Get_Text(1099)));
        const std::string stem = quarnel::frontend::Without_Extension(name);
        // This extension is the one typed in the name field. It hides the outer variable of the
        // same name, which holds the extension found on disk when the dialog was set up.
        const std::string extension = quarnel::frontend::File_Extension(name);
        // A name the run cannot hold is refused: cut, it would name another file in the job.
        if (const std::string fault = engine::Run_Names_Fault("", stem, extension);
            !fault.empty()) {
            quarnel::Report_Error(winkit::Dlg_Field_Name(1099) + ":" + fault +
                                  ": nothing was stored");
            return false;
        }
        if (!extension.empty()) {
            engine::Run_File_Names(c) = stem;
            engine::Data_File_Extensions(c) = extension;
        } else if (!name.empty()) {
            engine::Run_File_Names(c) = name;
        } else {
            engine::Run_File_Names(c).clear();
        }
        // If no radio of a group is ticked, the loop assigns nothing and the pattern keeps its
        // stored code, also one that no radio stands for.
        for (const auto& f : Format_Choices)
            if (winkit::Dlg_Get_Check(f.id)) Pattern_Block.Ins(c) = f.value;
        for (const auto& k : Kind_Choices)
            if (winkit::Dlg_Get_Check(k.id)) Pattern_Block.Job(c) = k.value;
        if (waves) {
            Pattern_Block.Lambda(1, c) = l1;
            Pattern_Block.Lambda(2, c) = l2;
            Pattern_Block.Lambda_Weights(2, c) = std::abs(ratio);
        }
        Pattern_Block.Uni(c) = uni;
        if (uni == 0) Pattern_Block.PSD(c) = psd;
        Pattern_Block.Thmin(c) = thmin;
        Pattern_Block.Thmax(c) = thmax;
        Pattern_Block.Step(c) = step;
        if (Run_Controls.Cry == 0) Pattern_Block.Wdt(c) = wdt;
        const int shape = winkit::Dlg_Get_Combo(1107);
        // The combo counts from 1. A result outside the list, such as 0 for no selection, leaves
        // the peak shape as it was.
        if (shape >= 1 && shape <= int(Shape_Values.size()))
            Pattern_Block.Npr(c) = Shape_Values[std::size_t(shape - 1)];
        Job_Modified = true;
        return true;
    };
    Run_Storing_Dialog(d, handlers, opening);
}

// ----- geometry, resolution file and corrections (302)

constexpr std::array<int, 5> Geometry_Codes = {0, 1, -1, 2, 3};
const std::vector<std::string> Geometry_Texts = {
    "Bragg-Brentano or Debye-Scherrer  Geometry", "Flat Plate PSD Geometry",
    "Lorentz Polarization NOT performed", "Transmission Geometry (Stoe Geometry)",
    "Special Polarization Correction (Synchrotron)"};
// The time-of-flight entries 5 and 6 correspond to peak shapes 9 and 10. The opening closes
// whichever of them does not match the pattern's shape, and both for 2Theta.
constexpr std::array<Choice, 8> Resolution_Choices = {{
    {1108, "None", 0},
    {1295, "Ireso1", 1},
    {20001, "Ireso2", 2},
    {1296, "Ireso3", 3},
    {20002, "Ireso4", 4},
    {1297, "Ireso -1", -1},
    {1298, "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)", 5},
    {1299, "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter) as a function of d-spacing",
     6},
}};
constexpr std::array<Choice, 3> Correction_Choices = {
    {{1291, "None", 0}, {1292, "Linear Interpolation", 1}, {1293, "Empirical Function", 2}}};
constexpr std::array<Choice, 4> Orientation_Choices = {
    {{1110, "Rietveld-Toraya (Exponential Function)", 0},
     {1187, "Modified March's Function", 1},
     {1188, "March-Dollase Multiaxial Function", 2},
     {1189, "March-Dollase Numeric Multiaxial Function", 3}}};
// The position in this list is the stored correction code, from 0 for "None" to 4. The combo
// counts from 1, hence the + 1 when it is shown and the - 1 when it is stored.
const std::vector<std::string> Absorption_Texts = {
    "None", "Flat plate perpendicular to the incident beam", "Cylindrical sample (Hewat)",
    "Exponential correction", "Cylindrical  sample (Lobanov)"};
// The phase-pattern slots a resolution file supplies.
constexpr std::array<int, 22> Resolution_Slots = {3,  4,  5,  14, 15, 16, 33, 34, 35, 36, 37,
                                                  43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63};

// Edits the geometry, the resolution file and the intensity corrections of pattern c. The geometry
// combo acts on the job as soon as it changes, and the other controls act on OK. Which fields are
// open depends on the scan variable, on Cry and on the geometry.
void Edit_Pattern_Geometry(int c) {
    winkit::Dialog_Resource d{
        302, "Pattern Diffraction Geometry Information: Pattern " + digit(c), {}};
    auto& v = d.controls;
    auto geometry = winkit::Make_Control(1114, K::Combo, "", 0, 0, 1, 3);
    geometry.items = Geometry_Texts;
    v.push_back(geometry);
    auto tabs = winkit::Make_Control(1320, K::Tabs, "", 1, 0, 1, 3);
    tabs.items = {"IRF", "Corrections"};
    v.push_back(tabs);
    auto on = [](winkit::Dialog_Control control, int page) {
        control.tab = 1320;
        control.page = page;
        return control;
    };
    int row = 0;
    for (const auto& r : Resolution_Choices)
        v.push_back(on(at(winkit::Make_Control(r.id, K::Radio, r.text, row++, 0, 1, 2), 1), 1));
    v.push_back(on(winkit::Make_Control(1185, K::Edit, "", row, 0), 1));
    v.push_back(on(winkit::Make_Control(1105, K::Button, "Browse...", row, 1), 1));
    row = 0;
    for (const auto& r : Correction_Choices)
        v.push_back(on(at(winkit::Make_Control(r.id, K::Radio, r.text, row++, 0), 2), 2));
    row = 0;
    for (const auto& r : Orientation_Choices)
        v.push_back(on(at(winkit::Make_Control(r.id, K::Radio, r.text, row++, 1), 3), 2));
    const std::pair<int, const char*> reals[] = {
        {1183, "Incident beam angle at sample surface:"},
        {1095, "Fraction of mosaic-crystal(transmission):"},
        {1096, "Cthm:"},
        {1036, "muR:"},
        {1037, "AsyLim:"}};
    const int labels[] = {1190, 1184, 1191, 1192, 1193};
    for (int k = 0; k < 5; ++k) {
        v.push_back(on(winkit::Make_Control(labels[k], K::Label, reals[k].second, 4 + k, 0), 2));
        v.push_back(on(winkit::Make_Control(reals[k].first, K::Real, "", 4 + k, 1), 2));
    }
    auto absorption = on(winkit::Make_Control(1109, K::Combo, "", 9, 0, 1, 2), 2);
    absorption.items = Absorption_Texts;
    v.push_back(absorption);
    v.push_back(winkit::Make_Control(1, K::Button, "OK", 2, 0));
    v.push_back(winkit::Make_Control(2, K::Button, "Cancel", 2, 1));
    v.push_back(winkit::Make_Control(9, K::Button, "Help", 2, 2));
    // Taken once, since no control of this dialog changes the scan variable. Opening and OK must
    // use the same value so that the fields filled are also the fields read.
    const int uni = Pattern_Block.Uni(c);
    auto opening = [c, uni] {
        // Geometry_Codes and Geometry_Texts run parallel, so code -1 at index 2 shows item 3,
        // "Lorentz Polarization NOT performed".
        for (std::size_t k = 0; k < Geometry_Codes.size(); ++k)
            if (Geometry_Codes[k] == Pattern_Block.Ilo(c)) winkit::Dlg_Put_Combo(1114, int(k) + 1);
        for (const auto& r : Resolution_Choices)
            if (r.value == Pattern_Block.Res(c)) winkit::Dlg_Put_Check(r.id, true);
        if (Pattern_Block.Res(c) == 0) {
            winkit::Dlg_Enable(1185, false);
            winkit::Dlg_Enable(1105, false);
        } else {
            winkit::Dlg_Put_Text(1185, engine::Resolution_File_Names(c));
        }
        if (uni == 0) {
            winkit::Dlg_Enable(1298, false);
            winkit::Dlg_Enable(1299, false);
        } else if (Pattern_Block.Npr(c) == 9) {
            winkit::Dlg_Enable(1299, false);
        } else if (Pattern_Block.Npr(c) == 10) {
            winkit::Dlg_Enable(1298, false);
        }
        for (const auto& r : Correction_Choices)
            if (r.value == Pattern_Block.Cor(c)) winkit::Dlg_Put_Check(r.id, true);
        for (const auto& r : Orientation_Choices)
            if (r.value == Pattern_Block.Nor(c)) winkit::Dlg_Put_Check(r.id, true);
        if (uni == 0)
            winkit::Dlg_Put_Real(1183, Pattern_Block.Sent0(c), "(f8.3)");
        else
            winkit::Dlg_Enable(1183, false);
        if (Run_Controls.Cry == 0) {
            const int ilo = Pattern_Block.Ilo(c);
            // Field 1095 serves two geometries. For code 2 it is the mosaic fraction, for code 3
            // the polarisation factor under another label and with more digits. For the rest it is
            // closed and left empty.
            if (ilo == 2) {
                winkit::Dlg_Put_Real(1095, Pattern_Block.Rpolarz(c), "(f9.4)");
            } else if (ilo == 3) {
                winkit::Dlg_Put_Text(1184, "Polarisation factor (Synchrotron):");
                winkit::Dlg_Put_Real(1095, Pattern_Block.Rpolarz(c), "(g14.6)");
            } else {
                winkit::Dlg_Enable(1095, false);
            }
            winkit::Dlg_Put_Real(1096, Pattern_Block.Cthm(c), "(f8.4)");
            winkit::Dlg_Put_Real(1036, Pattern_Block.muR(1, c), "(f8.4)");
            winkit::Dlg_Put_Real(1037, Pattern_Block.AsyLim(c), "(f8.2)");
        } else {
            for (int id : {1095, 1096, 1036, 1037}) winkit::Dlg_Enable(id, false);
        }
        // The clamp keeps a stored code outside 0 to 4 from selecting an item that does not exist.
        if (uni != 0)
            winkit::Dlg_Put_Combo(1109, std::clamp(Pattern_Block.Iabscor(c), 0, 4) + 1);
        else
            winkit::Dlg_Enable(1109, false);
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [c](int id) {
        for (const auto& r : Resolution_Choices)
            if (r.id == id) {
                // The file name and Browse are needed for every choice but "None", which is 1108.
                winkit::Dlg_Enable(1185, id != 1108);
                winkit::Dlg_Enable(1105, id != 1108);
            }
        if (id == 1114 && Run_Controls.Cry == 0) {
            // The geometry is the job's at once, also when the dialog is then cancelled.
            const int option = winkit::Dlg_Get_Combo(1114);
            if (option >= 1 && Pattern_Block.Ilo(c) != Geometry_Codes[std::size_t(option - 1)]) {
                Pattern_Block.Ilo(c) = Geometry_Codes[std::size_t(option - 1)];
                Job_Modified = true;
            }
            // Item 5 is geometry code 3, so the label changes in the same way as in the opening.
            winkit::Dlg_Put_Text(1184, option == 5 ? "Polarisation factor (Synchrotron):"
                                                   : "Fraction of mosaic-crystal(transmission):");
        }
    };
    handlers.button = [c, uni](int button) {
        if (button == 9) {
            Show_Help_Page("dialog_patgeometry.htm");
            return false;
        }
        if (button == 1105) {
            auto chosen = winkit::Open_File_Dialog(
                {"Instrumental Resolution File|*.irf|", "", "Marlinde Input Files"});
            std::string name = chosen ? *chosen : std::string();
            if (chosen && quarnel::frontend::File_Extension(name).empty()) name += ".irf";
            winkit::Dlg_Put_Text(1185, name);
            return false;
        }
        if (button != 1) return button == 2;
        std::vector<int> unreadable;
        auto real = [&](int id, float value) {
            // A closed field may be empty, and reading it would count as an error. It returns the
            // job's value instead, so a closed field cannot block OK.
            if (!winkit::Dlg_Enabled(id)) return value;
            winkit::Dlg_Get_Real(id, value);
            if (winkit::Dlg_Last_Error() != 0) unreadable.push_back(id);
            return value;
        };
        const float sent0 = uni == 0 ? real(1183, Pattern_Block.Sent0(c)) : 0.0f;
        const bool cw = Run_Controls.Cry == 0;
        const float rpolarz = cw ? real(1095, Pattern_Block.Rpolarz(c)) : 0.0f;
        const float cthm = cw ? real(1096, Pattern_Block.Cthm(c)) : 0.0f;
        const float mur = cw ? real(1036, Pattern_Block.muR(1, c)) : 0.0f;
        const float asylim = cw ? real(1037, Pattern_Block.AsyLim(c)) : 0.0f;
        if (!unreadable.empty()) {
            Report_Unreadable_Fields(unreadable);
            return false;
        }
        const int option = winkit::Dlg_Get_Combo(1114);
        if (option >= 1) Pattern_Block.Ilo(c) = Geometry_Codes[std::size_t(option - 1)];
        // Starts from the stored type, so a pattern with no radio ticked keeps it. The type then
        // decides whether a file name is required.
        int res = Pattern_Block.Res(c);
        for (const auto& r : Resolution_Choices)
            if (winkit::Dlg_Get_Check(r.id)) res = r.value;
        Pattern_Block.Res(c) = res;
        Job_Modified = true;
        if (res != 0) {
            const std::string name(quarnel::Trimmed(winkit::Dlg_Get_Text(1185)));
            if (name.empty()) {
                quarnel::Report_Error("Filename for IRF is necessary");
                return false;
            }
            engine::Resolution_File_Names(c) = name;
            // The resolution file is read here only for a new job. For another job only its name
            // is stored.
            if (Job_Is_New) {
                // A file that cannot be read is reported, and the dialog stays open.
                if (!fs::exists(name)) {
                    quarnel::Report_Error("The resolution file " + name + " does not exist");
                    return false;
                }
                // The flag is shared by the whole engine. Clearing it first makes sure that an
                // error seen below comes from this reading and not from an earlier step.
                engine::Engine_Error = false;
                try {
                    engine::Read_Resolution_File(c);
                } catch (const engine::Run_Stop& stop) {
                    // Reading can fail in two ways, by a Run_Stop exception or by a raised
                    // Engine_Error flag. Both must be handled. After the flag the error is cleared
                    // again, so that it does not linger for later steps.
                    quarnel::Report_Error(stop.what());
                    return false;
                }
                if (engine::Engine_Error) {
                    quarnel::Report_Error(quarnel::Trimmed(engine::Engine_Error_Text));
                    engine::Engine_Error = false;
                    return false;
                }
                // The slots are cleared for phases 1 to NPHT, not just those in use. The loop runs
                // only after the file has been read successfully.
                for (int p = 1; p <= engine::NPHT; ++p)
                    for (int s : Resolution_Slots)
                        engine::Phase_Pattern_Params.Phase_Param_Values(p, s, c) = 0.0f;
            }
        }
        for (const auto& r : Correction_Choices)
            if (winkit::Dlg_Get_Check(r.id)) Pattern_Block.Cor(c) = r.value;
        for (const auto& r : Orientation_Choices)
            if (winkit::Dlg_Get_Check(r.id)) Pattern_Block.Nor(c) = r.value;
        if (uni == 0) Pattern_Block.Sent0(c) = sent0;
        if (cw) {
            // The field is written back only when open, since its meaning belongs to geometry
            // codes 2 and 3.
            if (winkit::Dlg_Enabled(1095)) Pattern_Block.Rpolarz(c) = rpolarz;
            Pattern_Block.Cthm(c) = cthm;
            Pattern_Block.muR(1, c) = mur;
            Pattern_Block.AsyLim(c) = asylim;
        }
        // The combo item less 1 is the code: item 3 gives 2. No selection, 0, would give -1 and is
        // raised to 0, "None".
        if (uni != 0) Pattern_Block.Iabscor(c) = std::max(winkit::Dlg_Get_Combo(1109) - 1, 0);
        return true;
    };
    Run_Storing_Dialog(d, handlers, opening);
}

// ----- user-given scattering sets (122)

constexpr int Max_Set_Rows = 60;
// The sets share these rows, and each point takes one, so 600 is the total for the whole table and
// not for one set.
constexpr int Max_Table_Rows = 600;

// The magnitude is used because time-of-flight jobs are negative: 1, -1, 3 and -3 are neutron
// jobs, while 0 and 2 are X-ray jobs.
bool neutron_job(int c) {
    const int job = std::abs(Pattern_Block.Job(c));
    return job == 1 || job == 3;
}

// A cell that holds only blanks counts as empty. The reading of both grids depends on this, as it
// finds sets and points by which cells are filled.
bool filled(int grid, int row, int column) {
    return !quarnel::Trimmed(winkit::Dlg_Grid_Get_Text(grid, row, column)).empty();
}

// Edits the scattering sets of pattern c, given either as coefficients, one row for each set, or
// as tables that run over several rows. The opening distributes the stored sets over the two
// grids. OK finds out from the filled cells what was given and records the choice in the sign of
// Nsc.
void Edit_Scattering_Sets(int c) {
    winkit::Dialog_Resource d{122, "User given Scattering Sets: Pattern " + digit(c), {}};
    auto& v = d.controls;
    v.push_back(winkit::Make_Control(1187, K::Label, "Total Number of Scattering Sets:", 0, 0));
    v.push_back(winkit::Make_Control(1188, K::Label, "", 0, 1));
    v.push_back(winkit::Make_Control(
        1189, K::Check,
        "Analytical Function / Df',Df'' + internal exponential expansion coefficients", 1, 0));
    auto analytical = winkit::Make_Control(1186, K::Integer, "", 1, 1);
    analytical.maximum = Max_Set_Rows;
    v.push_back(analytical);
    auto grid = winkit::Make_Control(1193, K::Grid, "", 2, 0, 1, 2);
    grid.columns = {
        {"Name", Cell_Kind::Text, {}}, {"f'", Cell_Kind::Text, {}}, {"f''", Cell_Kind::Text, {}}};
    for (int k = 1; k <= 9; ++k)
        grid.columns.push_back({"c" + std::to_string(k), Cell_Kind::Text, {}});
    v.push_back(grid);
    v.push_back(winkit::Make_Control(1192, K::Check, "Tabulated Form Factors", 3, 0));
    auto tabulated = winkit::Make_Control(1297, K::Integer, "", 3, 1);
    tabulated.maximum = Max_Set_Rows;
    v.push_back(tabulated);
    auto table = winkit::Make_Control(1194, K::Grid, "", 4, 0, 1, 2);
    table.columns = {{"Name", Cell_Kind::Text, {}},
                     {"f'", Cell_Kind::Text, {}},
                     {"f''", Cell_Kind::Text, {}},
                     {"sin(theta)/lambda", Cell_Kind::Text, {}},
                     {"f", Cell_Kind::Text, {}}};
    v.push_back(table);
    v.push_back(winkit::Make_Control(1, K::Button, "OK", 5, 0));
    v.push_back(winkit::Make_Control(2, K::Button, "Cancel", 5, 1));
    auto opening = [c] {
        for (int id : {1186, 1297}) winkit::Dlg_Set_Colour(id, 255 + 256 * 255);
        winkit::Dlg_Grid_Rows(1193, Max_Set_Rows);
        winkit::Dlg_Grid_Rows(1194, Max_Table_Rows);
        // Nsc is positive for analytical sets and negative for tabulated ones, so its magnitude is
        // the number of sets. It is limited to what the arrays hold.
        const int n = std::min(std::abs(Pattern_Block.Nsc(c)), engine::N_SPE);
        winkit::Dlg_Put_Text(1188, std::to_string(n));
        int rows = 0, table_row = 0, tabulated = 0;
        auto put = [](int g, int r, int col, double value) {
            winkit::Dlg_Grid_Put_Real(g, r, col, value, "(f12.5)");
        };
        for (int k = 1; k <= n; ++k) {
            const int kind = Pattern_Block.Scatt_Type(k, c);
            const std::string name(quarnel::Trimmed(Pattern_Block.Scatt_Name(k, c)));
            // A set can count as a table also while Nsc is positive: it has type 0, belongs to an
            // X-ray job and its third value is practically 0. A negative Nsc makes every set a
            // table.
            const bool table_set = kind == 0 && !neutron_job(c) &&
                                   std::abs(Pattern_Block.Scatt_Table_Y(3, k, c)) <= 0.001f;
            if (table_set || Pattern_Block.Nsc(c) < 0) {
                ++tabulated;
                ++table_row;
                winkit::Dlg_Grid_Put_Text(1194, table_row, 1, name);
                put(1194, table_row, 2, Pattern_Block.Scatt_Value1(k, c));
                put(1194, table_row, 3, Pattern_Block.Scatt_Value2(k, c));
                const int points =
                    std::min<int>(Pattern_Block.Scatt_Table_Count(k, c), engine::N_FORM);
                for (int i = 1; i <= points; ++i) {
                    // The first point shares the row of the name, and the others follow below with
                    // the name cell empty. A set with 3 points in rows 1 to 3 puts the next name
                    // in row 4. OK relies on the empty name cells to tell where a set ends.
                    if (i > 1) ++table_row;
                    put(1194, table_row, 4, Pattern_Block.Scatt_Table_X(i, k, c));
                    put(1194, table_row, 5, Pattern_Block.Scatt_Table_Y(i, k, c));
                }
                continue;
            }
            ++rows;
            winkit::Dlg_Grid_Put_Text(1193, rows, 1, name);
            put(1193, rows, 2, Pattern_Block.Scatt_Value1(k, c));
            // A neutron set of type 0 shows just its name and first value. Two filled cells are
            // what OK accepts as this kind.
            if (kind == 0 && neutron_job(c)) continue;
            put(1193, rows, 3, Pattern_Block.Scatt_Value2(k, c));
            // Type 0 has 9 coefficients, type 1 has 7 and type 2 none. With the name and two
            // values that makes 12, 10 or 3 filled cells, the widths from which OK recovers the
            // type.
            const int coefficients = kind == 0 ? 9 : kind == 1 ? 7 : 0;
            for (int i = 1; i <= coefficients; ++i)
                put(1193, rows, 3 + i, Pattern_Block.Scatt_Table_Y(i, k, c));
        }
        winkit::Dlg_Put_Integer(1186, rows);
        winkit::Dlg_Put_Integer(1297, tabulated);
        winkit::Dlg_Put_Check(1189, rows > 0);
        winkit::Dlg_Put_Check(1192, tabulated > 0);
        winkit::Dlg_Enable(1186, rows > 0);
        winkit::Dlg_Enable(1193, rows > 0);
        winkit::Dlg_Enable(1297, tabulated > 0);
        winkit::Dlg_Enable(1194, tabulated > 0);
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [](int id) {
        // Keeps a tick box, its count and its grid in step: the count opens with the tick, and the
        // grid needs both the tick and a count other than 0.
        auto follow = [](int check, int spin, int grid) {
            const bool on = winkit::Dlg_Get_Check(check);
            int n = 0;
            winkit::Dlg_Get_Integer(spin, n);
            winkit::Dlg_Enable(spin, on);
            winkit::Dlg_Enable(grid, on && n != 0);
        };
        if (id == 1189 || id == 1186) follow(1189, 1186, 1193);
        if (id == 1192 || id == 1297) follow(1192, 1297, 1194);
    };
    handlers.button = [c](int button) {
        if (button != 1) return button == 2;
        int m = 0, n = 0;
        // A count whose box is not ticked is not read and stays 0, so the sets of that grid are
        // ignored even if its cells are still filled.
        if (winkit::Dlg_Get_Check(1189)) winkit::Dlg_Get_Integer(1186, m);
        if (winkit::Dlg_Get_Check(1192)) winkit::Dlg_Get_Integer(1297, n);
        // The engine reads the sets of a pattern either all as formulas or all as tables.
        if (m > 0 && n > 0) {
            quarnel::Report_Error(
                "Give either analytical or tabulated scattering sets for a pattern");
            return false;
        }
        if (m + n > engine::N_SPE) {
            quarnel::Report_Error("At most " + std::to_string(engine::N_SPE) +
                                  " scattering sets can be given for a pattern");
            return false;
        }
        // The tabulated sets are read first: a set without points keeps the dialog open and
        // the pattern as it was.
        struct Table_Set {
            std::string name;
            float v1 = 0, v2 = 0;
            std::vector<std::pair<float, float>> points;
        };
        std::vector<Table_Set> tables;
        for (int r = 1; r <= Max_Table_Rows && n > 0; ++r) {
            // A filled name cell starts a new set. When n sets have been collected, the next name
            // ends the reading, so rows left over from a larger count are ignored.
            if (filled(1194, r, 1)) {
                if (static_cast<int>(tables.size()) == n) break;
                Table_Set t;
                t.name = quarnel::Fixed_Text(winkit::Dlg_Grid_Get_Text(1194, r, 1), 4);
                winkit::Dlg_Grid_Get_Real(1194, r, 2, t.v1);
                winkit::Dlg_Grid_Get_Real(1194, r, 3, t.v2);
                tables.push_back(t);
            }
            // Rows before the first name, and rows lacking one of the two numbers, give no point.
            // A gap between points is therefore passed over and does not end the set.
            if (tables.empty() || !filled(1194, r, 4) || !filled(1194, r, 5)) continue;
            std::pair<float, float> point{0.0f, 0.0f};
            winkit::Dlg_Grid_Get_Real(1194, r, 4, point.first);
            winkit::Dlg_Grid_Get_Real(1194, r, 5, point.second);
            // One place of N_FORM stays free for the end mark that is written after the last
            // point. Points beyond that are dropped.
            if (static_cast<int>(tables.back().points.size()) < engine::N_FORM - 1)
                tables.back().points.push_back(point);
        }
        // Fewer names than the count asks for, or a set without any point, refuses the input
        // before the pattern has been changed.
        if (n > 0 && (static_cast<int>(tables.size()) < n ||
                      std::any_of(tables.begin(), tables.end(),
                                  [](const Table_Set& t) { return t.points.empty(); }))) {
            quarnel::Report_Error("Input values are incorrect");
            return false;
        }
        bool incompatible = false;
        for (int r = 1; r <= m; ++r) {
            // Counts the filled cells from the left up to the first gap, so a value behind an
            // empty cell does not count. Name, f' and f'' are cells 1 to 3, and the coefficients
            // follow.
            int cells = 0;
            while (cells < 12 && filled(1193, r, cells + 1)) ++cells;
            if (cells != 2 && cells != 3 && cells != 10 && cells != 12) {
                incompatible = true;
                continue;
            }
            Pattern_Block.Scatt_Name(r, c) =
                quarnel::Fixed_Text(winkit::Dlg_Grid_Get_Text(1193, r, 1), 4);
            winkit::Dlg_Grid_Get_Real(1193, r, 2, Pattern_Block.Scatt_Value1(r, c));
            if (cells >= 3) winkit::Dlg_Grid_Get_Real(1193, r, 3, Pattern_Block.Scatt_Value2(r, c));
            // The width gives the type: 3 cells are type 2, 10 cells type 1, and 2 or 12 cells
            // type 0. The loop below then reads the cells after the third: 7 for a width of 10, 9
            // for 12, and none for 2 or 3.
            Pattern_Block.Scatt_Type(r, c) = cells == 3 ? 2 : cells == 10 ? 1 : 0;
            for (int i = 1; i <= cells - 3; ++i)
                winkit::Dlg_Grid_Get_Real(1193, r, 3 + i, Pattern_Block.Scatt_Table_Y(i, r, c));
        }
        if (incompatible) quarnel::Report_Error("Format is incompatible");
        for (int k = 1; k <= n; ++k) {
            const Table_Set& t = tables[std::size_t(k - 1)];
            Pattern_Block.Scatt_Name(k, c) = t.name;
            Pattern_Block.Scatt_Value1(k, c) = t.v1;
            Pattern_Block.Scatt_Value2(k, c) = t.v2;
            Pattern_Block.Scatt_Type(k, c) = 0;
            const int points = static_cast<int>(t.points.size());
            for (int i = 1; i <= points; ++i) {
                Pattern_Block.Scatt_Table_X(i, k, c) = t.points[std::size_t(i - 1)].first;
                Pattern_Block.Scatt_Table_Y(i, k, c) = t.points[std::size_t(i - 1)].second;
            }
            // The value -100 in the place after the last point marks the end of the table. The cap
            // of N_FORM - 1 points at reading guarantees that points + 1 still fits.
            Pattern_Block.Scatt_Table_X(points + 1, k, c) = -100.0f;
            Pattern_Block.Scatt_Table_Count(k, c) = points;
        }
        // Since m and n cannot both be above 0 here, this stores the number of sets with the sign
        // as the kind: 4 analytical sets give 4, and 4 tables give -4. The opening decides by this
        // sign.
        Pattern_Block.Nsc(c) = n == 0 ? m : -(m + n);
        Job_Modified = true;
        return true;
    };
    Run_Storing_Dialog(d, handlers, opening);
}

// ----- the Patterns dialog (107)

winkit::Dialog_Resource patterns_resource() {
    winkit::Dialog_Resource d{Patterns_Dialog, "Patterns Information", {}};
    auto& v = d.controls;
    v.push_back(winkit::Make_Control(1035, K::Label, "", 0, 0, 1, 3));
    v.push_back(winkit::Make_Control(1131, K::Label, "Weight of the pattern:", 1, 0));
    v.push_back(winkit::Make_Control(1132, K::Real, "", 1, 1));
    const std::pair<int, const char*> moves[] = {
        {1136, "First Pattern"},  {1137, "Previous Pattern"}, {1138, "Add Pattern"},
        {1139, "Delete Pattern"}, {1140, "Next Pattern"},     {1141, "Last Pattern"}};
    const std::pair<int, const char*> captions[] = {{1057, "Initial"}, {1021, "Previous"},
                                                    {1012, "Add"},     {1013, "Del"},
                                                    {1014, "Next"},    {1056, "Last"}};
    // Button and caption share a column, with the caption one row below. The ids are matched in
    // the button handler and in the lists that open and close the buttons, so a changed id must be
    // changed there too.
    for (int k = 0; k < 6; ++k) {
        v.push_back(winkit::Make_Control(moves[k].first, K::Button, moves[k].second, 2, k));
        v.push_back(winkit::Make_Control(captions[k].first, K::Label, captions[k].second, 3, k));
    }
    const std::pair<int, const char*> nested[] = {{1022, "Data file/Peak shape"},
                                                  {1133, "Background Type"},
                                                  {1134, "Excluded Regions"},
                                                  {1039, "Geometry/IRF"},
                                                  {1129, "User Scatt. Factors"}};
    for (int k = 0; k < 5; ++k)
        v.push_back(winkit::Make_Control(nested[k].first, K::Button, nested[k].second, 4, k));
    v.push_back(winkit::Make_Control(1, K::Button, "OK", 5, 0));
    v.push_back(winkit::Make_Control(2, K::Button, "Cancel", 5, 1));
    v.push_back(winkit::Make_Control(9, K::Button, "Help", 5, 2));
    return d;
}

}  // namespace

// Steps through the patterns and opens the dialogs for their details. The current pattern c is
// shared by all the handlers here, and 0 means that the job has none. The weight is the one value
// edited directly, so it is stored before a move, an addition, a deletion or OK. If it is refused,
// the action does not take place.
void Edit_Patterns() {
    int c = 0;
    auto label = [&] { winkit::Dlg_Put_Text(1035, "Pattern: " + digit(c) + "/" + digit(npatt())); };
    auto show_weight = [&] {
        if (c != 0) winkit::Dlg_Put_Real(1132, Pattern_Block.W_PAT(c), "(f6.4)");
    };
    auto enable = [](std::initializer_list<int> ids, bool on) {
        for (int id : ids) winkit::Dlg_Enable(id, on);
    };
    // The weight field goes to the pattern that was current before any move; a field that still
    // shows the weight (with fewer digits than it may have) leaves it as it was. One that is no
    // number, or a number outside 0 to 1, is refused with its message: false, nothing stored,
    // and the dialog stays at its pattern. A new weight marks the job modified.
    auto store_weight = [&] {
        // Without a pattern, or with the field closed as in the single-pattern form, there is no
        // weight to store, and the action may go on.
        if (c == 0 || !winkit::Dlg_Enabled(1132)) return true;
        float w = Pattern_Block.W_PAT(c);
        if (!Read_Real_Field(1132, w, "(f6.4)")) {
            Report_Unreadable_Fields({1132});
            return false;
        }
        // The range test is written as a negation so that a value that is not a number, for which
        // every comparison fails, is refused as well.
        if (!(w >= 0.0f && w <= 1.0f)) {
            quarnel::Report_Error("The weight of a pattern lies from 0 to 1: " +
                                  std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(1132))) +
                                  " in the field " + winkit::Dlg_Field_Name(1132) +
                                  " was not stored, correct the value");
            return false;
        }
        if (w == Pattern_Block.W_PAT(c)) return true;
        Pattern_Block.W_PAT(c) = w;
        Job_Modified = true;
        return true;
    };
    auto opening = [&] {
        for (int k : {1057, 1021, 1012, 1013, 1014, 1056}) winkit::Dlg_Set_Colour(k, 128 * 65536);
        c = npatt() > 0 ? 1 : 0;
        label();
        if (npatt() == 1) {
            // The single-pattern form has no weight, so the field is closed and left empty.
            // store_weight then passes over it.
            if (Run_Controls.Single_Pattern_Form)
                winkit::Dlg_Enable(1132, false);
            else
                show_weight();
            enable({1136, 1137, 1140, 1141}, false);
        } else if (npatt() == 0) {
            enable({1136, 1137, 1139, 1140, 1141, 1022, 1133, 1134, 1039, 1129, 1132}, false);
        } else {
            show_weight();
            enable({1136, 1137}, false);
        }
        // Comes after the branches above and closes the background button whatever the number of
        // patterns.
        if (Run_Controls.Cry != 0) winkit::Dlg_Enable(1133, false);
    };
    winkit::Dialog_Handlers handlers;
    handlers.button = [&](int button) {
        switch (button) {
            case 1136:
            case 1137:
            case 1140:
            case 1141: {
                if (!store_weight()) return false;
                // First and Last jump, while Previous and Next step by one. The clamp keeps c
                // between 1 and the number of patterns, so a step past either end stays where it
                // is.
                c = button == 1136 ? 1 : button == 1137 ? c - 1 : button == 1140 ? c + 1 : npatt();
                c = std::clamp(c, 1, std::max(npatt(), 1));
                label();
                show_weight();
                enable({1136, 1137}, c > 1);
                enable({1140, 1141}, c < npatt());
                winkit::Dlg_Enable(1139, true);
                return false;
            }
            case 1138:
                if (!store_weight()) return false;
                if (npatt() < Max_Editor_Patterns) {
                    ++npatt();
                    Job_Modified = true;
                }
                c = npatt();
                label();
                winkit::Dlg_Enable(1132, true);
                Pattern_Block.W_PAT(c) = 1.0f;
                show_weight();
                enable({1136, 1137}, npatt() > 1);
                winkit::Dlg_Enable(1139, true);
                enable({1140, 1141}, false);
                if (npatt() == 1) enable({1022, 1133, 1134, 1039, 1129, 1132}, true);
                // Has to follow the line above, which opens the background button along with the
                // others when the first pattern is added.
                if (Run_Controls.Cry != 0) winkit::Dlg_Enable(1133, false);
                return false;
            case 1139:
                if (c == 0 || !store_weight()) return false;
                // For the last pattern it is enough to lower the count, and c moves to the new
                // last one: deleting 3 of 3 leaves c = 2 of 2. For an earlier pattern
                // Delete_Pattern is called while the count still includes it, and c keeps its
                // number, so 1 of 3 becomes 1 of 2.
                if (c == npatt()) {
                    npatt() = std::max(npatt() - 1, 0);
                    c = npatt();
                } else {
                    engine::Delete_Pattern(c);
                    npatt() = std::max(npatt() - 1, 0);
                }
                Job_Modified = true;
                label();
                show_weight();
                // The move buttons follow the new position. With c = 1 and further patterns behind
                // it no branch applies, because the backward buttons were already closed and the
                // forward ones open.
                if (c == 0) {
                    enable({1136, 1137, 1139, 1140, 1141}, false);
                } else if (c == 1 && npatt() == 1) {
                    enable({1136, 1137, 1140, 1141}, false);
                    winkit::Dlg_Enable(1139, true);
                } else if (c == npatt()) {
                    enable({1136, 1137, 1139}, true);
                    enable({1140, 1141}, false);
                } else if (c != 1) {
                    enable({1136, 1137, 1139, 1140, 1141}, true);
                }
                if (npatt() == 0) enable({1022, 1133, 1134, 1039, 1129, 1132}, false);
                return false;
            case 1022:
                Edit_Pattern_Data(c);
                return false;
            case 1133:
                Edit_Pattern_Background(c);
                return false;
            case 1134:
                Edit_Excluded_Regions(c);
                return false;
            case 1039:
                Edit_Pattern_Geometry(c);
                return false;
            case 1129:
                Edit_Scattering_Sets(c);
                return false;
            case 9:
                Show_Help_Page("dialog_patterns.htm");
                return false;
            case 1: {
                // The weight and the modified mark are noted before storing, because the sum can
                // be tested only with the new weight in place. If the sum is 0, both are put back
                // and the job is as it was before OK was pressed.
                const float was = c == 0 ? 0.0f : Pattern_Block.W_PAT(c);
                const bool modified = Job_Modified;
                if (!store_weight()) return false;
                // The engine weighs each refined pattern by its share of the weights' sum: with
                // a sum of 0 no run can weigh them, and no reader takes the file back.
                if (!Single_Pattern_Layout_Kept() && Refined_Weight_Sum().value_or(1.0f) == 0.0f) {
                    quarnel::Report_Error(
                        "The weights of the refined patterns sum to 0: " +
                        std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(1132))) +
                        " in the field " + winkit::Dlg_Field_Name(1132) +
                        " was not stored, give a refined pattern a weight above 0");
                    if (c != 0) Pattern_Block.W_PAT(c) = was;
                    Job_Modified = modified;
                    return false;
                }
                // The file form without weights fits exactly one pattern, so it is given up when
                // the job ends with none or with several.
                if (npatt() != 1) Run_Controls.Single_Pattern_Form = false;
                return true;
            }
            case 2:
                return true;
            default:
                return false;
        }
    };
    Run_Opened_Dialog(patterns_resource(), handlers, opening);
}

}  // namespace ondrel
