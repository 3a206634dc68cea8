// The walk of the workbench's forms, with two patterns loaded: every form and dialog its
// windows' commands open is known, each control that holds numbers refuses every damaged form
// of a number naming the field (what the program holds kept) and reads each valid form whole;
// no number is shown as a label where a form asks for it. What the program took is read from
// its state where the form does not show it again (the profiles, the export's window, the
// numbers of the last selection, sorting or Numbrex line).

#include "support/form_walk.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model3d/tvsk_model3d.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_hklgen.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_move_modes.h"
#include "profiles/tvsk_export.h"
#include "profiles/tvsk_profile_tools.h"
#include "profiles/tvsk_xspace.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_numors.h"
#include "tervisk_test_support.h"
#include "tvsk_list_dialogs.h"
#include "tvsk_options_commands.h"
#include "winkit/winkit_model_window.h"

namespace {

using tervisk_test::Workbench_Test;
namespace fs = std::filesystem;
namespace wk = winkit;
using form_walk::Number_Control;

std::vector<double> One(double v) { return {v}; }

// The number after `key` in the last Numbrex line written.
double Numbrex_Value(const std::string& key) {
    const std::string& c = tervisk::Numors().Numbrex_Command;
    const std::size_t at = c.find(key);
    if (at == std::string::npos) return -1e30;
    std::istringstream in(c.substr(at + key.size()));
    double v = -1e30;
    in >> v;
    return v;
}

// Valid forms of values the program takes in a range of its own.
const std::vector<number_forms::Valid> Large = {{"12345.5", 12345.5, false},
                                                {"1.23455E4", 12345.5, false},
                                                {"+12346", 12346.0, false},
                                                {"1.234550000000000000e+04", 12345.5, false}};
const std::vector<number_forms::Valid> Scale_Range = {{"2.5", 2.5, false},
                                                      {".5", 0.5, false},
                                                      {"+3", 3.0, false},
                                                      {"2.500000000000000000e+00", 2.5, false}};
const std::vector<number_forms::Valid> Positive = {{"1.5406", 1.5406, false},
                                                   {".7093", 0.7093, false},
                                                   {"+2", 2.0, false},
                                                   {"1.540600000000000000e+00", 1.5406, false}};
// Wavelengths that every conversion refuses: the profiles stay where they are for the next
// trial, the grid's values stored all the same.
const std::vector<number_forms::Valid> Not_Above_Zero = {{"-.5", -0.5, false},
                                                         {"-5.000000000000000000e-01", -0.5, false},
                                                         {"-2.", -2.0, false},
                                                         {"-1.E-1", -0.1, false}};

// The last value a control's trial took, where what the program holds accumulates (a shift, a
// factor): each call gives the step from the holding before it, or the last step when nothing
// moved (a value refused).
struct Step_Held {
    std::function<double()> now;
    bool ratio = false;
    std::shared_ptr<double> before = std::make_shared<double>(0.0);
    std::shared_ptr<double> last = std::make_shared<double>(0.0);
    std::shared_ptr<bool> started = std::make_shared<bool>(false);
    std::vector<double> operator()() const {
        const double v = now();
        if (*started && v != *before) *last = ratio ? v / *before : v - *before;
        *started = true;
        *before = v;
        return {*last};
    }
};

// A field that its own button copies into a column of its dialog's grid ("Set all", "Set
// X-Shift"): the button is pressed in its place, and what the program holds for it is what the
// button last put in the grid's first row. The dialog stays open, so the cell is read there; a
// mark put in the cell before the press tells a refusal (the cell left as it was) from a value
// that happens to equal the one shown.
Number_Control Set_By_Button(int id, int button, int grid, int column, std::string good,
                             std::vector<number_forms::Valid> valid = {}) {
    auto last = std::make_shared<double>(0.0);
    Number_Control c{.id = id, .good = std::move(good), .valid = std::move(valid)};
    c.take = [=] {
        const std::string mark = "(not set)";
        wk::Dlg_Grid_Put_Text(grid, 1, column, mark);
        wk::Dlg_Press_Button(button);
        wk::Process_Events();
        const std::string now = wk::Dlg_Grid_Cell(grid, 1, column).value_or(mark);
        if (double v = 0; now != mark && quarnel::Read_Number(now, v, {.Single = false}))
            *last = v;
    };
    c.held = [last] { return One(*last); };
    return c;
}

std::vector<form_walk::Form> Tervisk_Forms() {
    using tervisk::Store;
    const auto tick_row_1 = [](int grid, int column) {
        return [grid, column] { wk::Dlg_Grid_Put_Check(grid, 1, column, true); };
    };
    // The selection dialogs: their values typed (the manual mode off), profile 1 ticked, the
    // other fields given values that make a scaling.
    const auto selection = [](int manual, int grid, std::vector<std::pair<int, const char*>> others) {
        return [manual, grid, others] {
            wk::Dlg_User_Check(manual, false);
            wk::Dlg_Grid_Put_Check(grid, 1, 3, true);
            for (const auto& [id, text] : others) wk::Dlg_Put_Text(id, text);
        };
    };
    const auto selected = [](std::size_t k) {
        return [k] { return One(tervisk::Last_Selection_Values()[k]); };
    };
    const auto scaling = [&](int number, const char* title, int manual, int grid,
                             std::array<int, 3> ids) {
        std::vector<Number_Control> numbers;
        const char* others[3][2] = {{"10", "20"}, {"0", "20"}, {"0", "10"}};
        for (std::size_t k = 0; k < 3; ++k) {
            std::vector<std::pair<int, const char*>> set;
            for (std::size_t j = 0, o = 0; j < 3; ++j)
                if (j != k) set.push_back({ids[j], others[k][o++]});
            Number_Control c{.id = ids[k], .good = k == 0 ? "0" : k == 1 ? "10" : "20"};
            c.prepare = selection(manual, grid, set);
            c.held = selected(k);
            // A value the scaling cannot take (the present one at the reference) is no scaling.
            c.after = {"Present X equal", "Present Y equal"};
            numbers.push_back(c);
        }
        return form_walk::Form{.title = title,
                               .number = number,
                               .numbers = numbers,
                               .texts = {{grid, 1}, {grid, 2}}};
    };
    // The export's window holds points of the pattern (10 to 19.95 degrees, or the times of
    // flight): a window above or below them all is refused naming its fields.
    Number_Control xmin{.id = 1674, .held = [] { return One(tervisk::Last_XYS_Window().xmin); }};
    xmin.within = {{-3e38, 19.95}};
    Number_Control xmax{.id = 1681, .held = [] { return One(tervisk::Last_XYS_Window().xmax); }};
    xmax.valid = {{"15.5", 15.5, false},
                  {"1.6E1", 16.0, false},
                  {"+17", 17.0, false},
                  {"1.550000000000000000e+01", 15.5, false}};
    xmax.within = {{10.0, 3e38}};
    Number_Control a{.id = 1685, .held = [] { return One(tervisk::Last_XYS_Window().a); }};
    Number_Control b{.id = 1686, .held = [] { return One(tervisk::Last_XYS_Window().b); }};
    // The Numbrex line is written once its numbers read: "Save only the Numbrex file".
    Number_Control monitor{.id = 1668, .good = "10000", .valid = Large};
    monitor.prepare = [] { wk::Dlg_User_Check(1680, true); };
    monitor.held = [] { return One(Numbrex_Value("-nor ")); };
    monitor.after = {"Input File for Numbrex"};
    Number_Control interval{.id = 1672, .good = "0.5"};
    interval.prepare = [] {
        wk::Dlg_User_Check(1680, true);
        wk::Dlg_User_Check(1684, true);
    };
    interval.held = [] { return One(Numbrex_Value("-add T ")); };
    interval.after = {"Input File for Numbrex"};
    // An offset is added to the profiles: the step of profile 1's first point.
    Number_Control offset_x{.id = 1341, .good = "0.25"};
    offset_x.prepare = selection(1343, 1340, {});
    offset_x.held = selected(0);
    Number_Control offset_y{.id = 1342, .good = "0.25"};
    offset_y.prepare = selection(1343, 1340, {});
    offset_y.held = selected(1);
    // A region is added to profile 1 between the two limits.
    const auto region = [](bool upper) {
        return [upper] {
            const tervisk::Profile_Extras& e = Store().Extras[1];
            if (e.nexcl == 0) return One(-1e30);
            return One(upper ? e.excl_max[static_cast<std::size_t>(e.nexcl)]
                             : e.excl_min[static_cast<std::size_t>(e.nexcl)]);
        };
    };
    Number_Control from{.id = 1225, .good = "0.25", .held = region(false)};
    from.prepare = [] {
        wk::Dlg_Put_Text(1224, "1000");
        wk::Dlg_Grid_Put_Check(1228, 1, 3, true);
    };
    Number_Control to{.id = 1224, .good = "500", .held = region(true)};
    to.prepare = [] {
        wk::Dlg_Put_Text(1225, "-1000");
        wk::Dlg_Grid_Put_Check(1228, 1, 3, true);
    };
    // The custom key of the sorting's first row, taken by "Apply".
    Number_Control key{.id = 1290, .column = 4, .good = "1", .confirm = 1320};
    key.prepare = [] { wk::Dlg_User_Check(1023, true); };
    key.held = [] {
        const auto& k = tervisk::Last_Sort_Keys();
        return One(k.size() > 1 ? k[1] : -1e30);
    };
    // The shift and multiplier of profile 1, applied by "Apply" (the dialog stays open).
    Number_Control shift{.id = 1527, .column = 3, .good = "0.25", .confirm = 1532};
    shift.prepare = tick_row_1(1527, 2);
    // The shifts add up in the profile's single-precision abscissae: after one of 2147483647,
    // the steps of the trials that follow are below what they hold.
    shift.skip = {"2147483647"};
    shift.held = Step_Held{[] { return double(tervisk::Applied().shift[1]); }};
    Number_Control factor{.id = 1527, .column = 4, .good = "2", .confirm = 1532};
    factor.prepare = tick_row_1(1527, 2);
    factor.held = Step_Held{[] { return double(tervisk::Applied().multiplier[1]); }, true};
    factor.valid = Positive;
    // The spectral lines' first wavelength, stored at OK ("Settings" opens the dialog; "Enable"
    // and the item of the lines open it too, only while the wavelengths are not set, and are left
    // out).
    Number_Control line{.id = 1713, .column = 1, .rows = {1}, .good = "1.5406", .valid = Positive};
    line.prepare = [] {
        wk::Dlg_Grid_Put_Text(1713, 2, 1, "1.5444");
        wk::Dlg_Grid_Put_Text(1713, 3, 1, "1.3922");
    };
    line.held = [] { return One(Store().Profiles[1].wavelengths(1)); };
    line.after = {"Some values were undefined"};
    Number_Control lambda1{.id = 1329, .column = 2, .good = "-1", .valid = Not_Above_Zero};
    lambda1.held = [] { return One(Store().Profiles[1].wavelengths(1)); };
    lambda1.after = {"Invalid value of wavelength"};
    Number_Control lambda2{.id = 1329, .column = 3, .good = "-1", .valid = Not_Above_Zero};
    lambda2.held = [] { return One(Store().Profiles[1].wavelengths(2)); };
    lambda2.after = {"Invalid value of wavelength"};
    const std::vector<std::string> detection = {" ! No peak detected",
                                                " The number of determined background points"};
    Number_Control dtt1{.id = 1329, .column = 2, .good = "5000"};
    dtt1.held = [] { return One(Store().Profiles[1].wavelengths(1)); };
    Number_Control dtt2{.id = 1329, .column = 3, .good = "0.5"};
    dtt2.held = [] { return One(Store().Profiles[1].wavelengths(2)); };
    Number_Control hkl_lambda{.id = 1421, .good = "1.5406", .valid = Positive};
    // HKL Gen taken is a calculation mode, where the command is greyed: ended for the next.
    hkl_lambda.held = [] {
        const double v = Store().Profiles[1].wavelengths(1);
        if (tervisk::HKLGen().HKLGen_Open) {
            tervisk::Unload_HKLGen_Dialog();
            tervisk::Set_Calculation_Mode(0);
            tervisk::Plot_ReMake();
        }
        return One(v);
    };
    hkl_lambda.after = {"Bad wavelength"};
    // The lengths lie from 0.00001 to 1000 angstroms, the angles from 0 to 180 degrees.
    const std::vector<number_forms::Valid> length = {{"4.5", 4.5, false},
                                                     {".45E1", 4.5, false},
                                                     {"+5", 5.0, false},
                                                     {"4.500000000000000000e+00", 4.5, false}};
    const std::vector<number_forms::Valid> angle = {{"95.", 95.0, false},
                                                    {".95E2", 95.0, false},
                                                    {"+100", 100.0, false},
                                                    {"1.000000000000000000e+02", 100.0, false}};
    std::vector<Number_Control> hkl_cell;
    for (int id : {1423, 1425, 1427, 1429, 1432, 1433}) {
        const bool is_length = id == 1423 || id == 1425 || id == 1427;
        Number_Control c{.id = id, .valid = is_length ? length : angle, .confirm = 1437};
        c.within = is_length ? std::pair{1e-5, 1000.0} : std::pair{0.0, 180.0};
        // The reflections are generated in the window shown, which the trials of the walk's
        // other forms have moved with the patterns (shifts, scalings): 10 to 20 degrees, as the
        // user sets it again in the graph's limits.
        c.prepare = [] {
            tervisk::Graph().Plot_Xmin = 10.0f;
            tervisk::Graph().Plot_Xmax = 20.0f;
        };
        hkl_cell.push_back(c);
    }
    // The parameters of the pair-distribution file: saved with a structure typed, then shown
    // again as the dialog opens.
    const auto structure = [] {
        wk::Dlg_Put_Text(1709, "5.43 5.43 5.43 90 90 90");
        wk::Dlg_Put_Text(1373, "F d -3 m");
        wk::Dlg_Put_Text(1687, "Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\n");
        wk::Dlg_Put_Text(1707, "walk.qkf");
    };
    std::vector<Number_Control> pdf;
    for (int id : {1689, 1691, 1693, 1695, 1699, 1697, 1703, 1705}) {
        Number_Control c{.id = id, .confirm = 1706};
        c.prepare = structure;
        pdf.push_back(c);
    }
    Number_Control cell{.id = 1709, .count = 6, .good = "5.43 5.43 5.43 90 90 90", .confirm = 1706};
    cell.prepare = [] {
        wk::Dlg_Put_Text(1373, "P 1");
        wk::Dlg_Put_Text(1687, "Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\n");
        wk::Dlg_Put_Text(1707, "walk.qkf");
    };
    // A cell the metrics refuse (an angle of 0) is said so, the cell kept.
    cell.valid = {{"5.5", 5.5, false}, {"5.E0", 5.0, false}, {"+6", 6.0, false},
                  {"5.500000000000000000e+00", 5.5, false}};
    cell.after = {"Wrong cell parameters"};
    pdf.push_back(cell);
    // A row of the user's UB matrix: a line typed alone is its third row.
    Number_Control ub_row{.id = 1655, .count = 3, .name = "UB-matrix (row 3)", .good = "0 0 1"};
    ub_row.held = [] {
        const auto& r = tervisk::Detector2D().User_UB[2];
        return std::vector<double>{r[0], r[1], r[2]};
    };
    std::vector<Number_Control> preferences;
    for (int id : {1701, 1702, 1088, 1296, 1298, 1297, 1100, 1304, 1082, 1089, 1094, 1097,
                   1106, 1132, 1138, 1149, 1158, 1167, 1176, 1185, 1194, 1245, 1484})
        preferences.push_back({.id = id, .integer = true});
    return {
        {.title = "ZRN 2-axes Diffractometer and Numors",
         .number = 182,
         .numbers = {{.id = 1661, .integer = true},
                     {.id = 1662, .integer = true},
                     {.id = 1671, .integer = true},
                     monitor,
                     interval},
         .texts = {{1659}, {1670}, {1679}, {1676}}},
        {.title = "Export Data as *.xys", .numbers = {xmin, xmax, a, b}},
        {.title = "Select Graphic Format File", .number = 122},
        {.title = "Print", .number = 9001, .texts = {{2}}},
        // The light and the eye: track bars, with the positions they give shown.
        {.title = "LinTervisk 3D Light Control", .number = 130, .shown = {{1271}, {1272}, {1293}}},
        {.title = "LinTervisk 3D Obs. Control", .number = 123, .shown = {{1268}, {1269}, {1270}}},
        {.title = "Scaling model 3D",
         .number = 131,
         .numbers = {{.id = 1308, .valid = Scale_Range},
                     {.id = 1309, .valid = Scale_Range},
                     {.id = 1310, .valid = Scale_Range}}},
        {.title = "Info model", .number = 132, .shown = {{1246}, {1261}, {1312}, {1313}}},
        {.title = "Focus",
         .number = 193,
         .numbers = {{.id = 1716}, {.id = 1717}, {.id = 1714}, {.id = 1715}}},
        // The programs and titles are texts; the sizes, pitches and levels spin boxes; the
        // curves' numbers head their rows.
        {.title = "Preferences",
         .number = 115,
         .numbers = preferences,
         .texts = {{1232},
                   {1563},
                   {1233},
                   {1234},
                   {1387},
                   {1389},
                   {1391},
                   {1645},
                   {1576},
                   {1301},
                   {1283},
                   {1284},
                   {1287},
                   {1286}},
         .shown = {{0}}},
        {.title = "Offset/Align profiles",
         .number = 105,
         .numbers = {offset_x, offset_y},
         .texts = {{1340, 1}, {1340, 2}}},
        scaling(154, "Scaling X profiles", 1417, 1416, {1418, 1419, 1420}),
        scaling(152, "Scaling Y profiles", 1411, 1412, {1413, 1414, 1415}),
        // The last step is shown, not typed.
        {.title = "Shift profiles",
         .number = 143,
         .numbers = {{.id = 1334}, {.id = 1335}},
         .shown = {{1336}, {1337}}},
        {.title = "GRAPH SHOW", .number = 119, .texts = {{1033, 1}, {1033, 2}, {1033, 4}}},
        {.title = "Sorting profiles",
         .number = 142,
         .numbers = {key},
         .texts = {{1290, 1}, {1290, 2}},
         .shown = {{1290, 3}}},
        {.title = "Delete profiles",
         .number = 138,
         .texts = {{1220, 1}, {1220, 3}, {1220, 4}, {1220, 5}}},
        {.title = "Add exclude region",
         .number = 121,
         .numbers = {from, to},
         .texts = {{1228, 1}, {1228, 2}}},
        {.title = "Admin. Excluded Regions", .number = 110},
        {.title = "Playing control", .number = 147},
        // The "Set all" field takes its value by its own button, into the grid, before OK.
        {.title = "Convert Xspace",
         .number = 129,
         .numbers = {lambda1, lambda2, Set_By_Button(1327, 1328, 1329, 2, "1.5406")},
         .texts = {{1329, 1}}},
        // The time-of-flight constants of each pattern, stored at OK; "Set all" gives every
        // pattern those of its two fields.
        {.title = "Convert Xspace from TOF",
         .number = 135,
         .numbers = {dtt1, dtt2, Set_By_Button(1306, 1328, 1329, 2, "5000"),
                     Set_By_Button(1307, 1328, 1329, 3, "0.5")},
         .texts = {{1329, 1}}},
        // The conditions are kept at OK, and the detection runs with them: what it finds with
        // a threshold typed (no peak, too few background points) is said once they are taken.
        {.title = "Peaks detection condition",
         .number = 148,
         .numbers = {{.id = 1356, .after = detection},
                     {.id = 1357, .after = detection},
                     {.id = 1358, .after = detection},
                     {.id = 1359, .integer = true}}},
        {.title = "Smoothing / filtering",
         .number = 171,
         .numbers = {{.id = 1282, .integer = true}}},
        {.title = "Summation/Average of profiles",
         .number = 172,
         .texts = {{1331, 1}, {1331, 2}},
         .shown = {{1331, 3}}},
        {.title = "Difference of profiles", .number = 173},
        // The fields take their values by their own buttons, into the grid, before "Apply".
        // The maximum becomes each pattern's multiplier over its own maximum, shown to four
        // decimals, which hold too little of it to tell the value typed: its test types into it
        // (window_test.cpp).
        {.title = "Multiply Y / Shift X",
         .number = 174,
         .numbers = {shift, factor, Set_By_Button(1530, 1528, 1527, 3, "0.25"),
                     Set_By_Button(1531, 1529, 1527, 4, "2")},
         .texts = {{1527, 1}, {1666}},
         .confirm = 1532},
        // In the 2theta space dtt1 and dtt2 are shown, greyed.
        {.title = "HKL Gen",
         .number = 157,
         .numbers = {hkl_lambda},
         .texts = {{1424}},
         .shown = {{1422}, {1435}}},
        // The cell of the group chosen in HKL Gen, opened as that choice is taken, and taken by
        // "Start HKL Gen": the group the walk chooses is triclinic, whose six values are all
        // typed (the plot's test holds the other systems, plot/hklgen_test.cpp).
        {.title = "HKL Gen", .number = 156, .numbers = hkl_cell},
        {.title = "Wavelengths for Spectral Lines", .number = 191, .numbers = {line}},
        {.title = "Sequential mode of Marlinde:",
         .numbers = {{.id = 1401, .integer = true}, {.id = 1402, .integer = true}},
         .texts = {{1326}, {1407}, {1674}}},
        {.title = "Preparation of a QKF file appropriate for paircurve",
         .number = 184,
         .numbers = pdf,
         .texts = {{1373}, {1707}, {1687}}},
        {.title = "About Tervisk-2006", .number = 103},
        // The 2-D detectors' panel: the numors' numbers are spin boxes; a numor's header, title,
        // reflection, angles, frames, wavelength and scan type are shown as read.
        {.title = "Numors",
         .number = 165,
         .numbers = {{.id = 1580, .integer = true},
                     {.id = 1581, .integer = true},
                     {.id = 1582, .integer = true},
                     {.id = 1583, .integer = true},
                     {.id = 1585, .integer = true},
                     {.id = 1586, .integer = true},
                     {.id = 1620, .integer = true}},
         .texts = {{1579}, {1657}},
         .shown = {{1587}, {1588}, {1641}, {1589}, {1596}, {1591}, {1590}}},
        {.title = "Reading UB-Matrix", .number = 181, .numbers = {ub_row}},
    };
}

// The two patterns turned into times of flight, 5000 to 14950 microseconds, as a conversion
// of the abscissae with dtt1 = 5000 leaves them.
void Make_TOF_Patterns() {
    tervisk::Profile_Store& s = tervisk::Store();
    for (int k = 1; k <= s.nperfiles; ++k) {
        tervisk::Diffraction_Pattern& p = s.Profiles[k];
        for (int i = 1; i <= p.npts; ++i) p.x(i) = 5000.0f + 50.0f * static_cast<float>(i - 1);
        p.xmin = p.x(1);
        p.xmax = p.x(p.npts);
        p.wavelengths(1) = 5000.0f;
        p.wavelengths(2) = 0.0f;
        p.scat_var = "TOF";
    }
    tervisk::XSpace().xspace = "TOF";
    tervisk::Set_Axis_Titles("TOF");
    tervisk::Plot_ReMake();
}

const char* const Pattern_Names[] = {"a.xy", "b.xy", "c.xy", "d.xy"};

class Form_Walk : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        tervisk::Set_Command_Starter(nullptr);
    }
    void TearDown() override {
        if (wk::Model_Window_Open()) wk::Close_Model_Window();
        wk::Close_Main_Window();
        Workbench_Test::TearDown();
    }
};

TEST_F(Form_Walk, with_patterns_loaded_every_form_reads_its_numbers_whole_or_refuses_them) {
    const fs::path dir = scratch.path() / "walk.v1";
    const window_test::Own_Walk_Places places(dir);
    Start_Afresh();
    const fs::path folder = dir / "data.d";
    fs::create_directories(folder);
    // Four patterns of a peak on a sloping background, x, y and sigma, 10 to 19.95 degrees: the
    // states open the first two, and the 3-D model's grid needs four.
    for (const char* name : Pattern_Names) {
        std::string text = "a peak\n";
        for (int i = 0; i < 200; ++i) {
            const double x = 10.0 + 0.05 * i,
                         y = 100.0 + 2.0 * i + 900.0 * std::exp(-std::pow((x - 15.0) / 0.3, 2));
            text += std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(std::sqrt(y)) + "\n";
        }
        console_test::Write_File(folder / name, text);
    }
    chosen = {(folder / "a.xy").string(), (folder / "b.xy").string()};
    tervisk::Open_Pattern_Files("");
    tervisk::Plot_ReMake();
    chosen.clear();
    ASSERT_EQ(tervisk::Store().nperfiles, 2);
    // HKL Gen offers a triclinic group first, in which each of the cell's six values is typed;
    // the tests that follow in this process find the group they would find.
    const std::string group = tervisk::HKLGen().HKLGen_SpaceGroup;
    tervisk::HKLGen().HKLGen_SpaceGroup = "P -1";
    const std::vector<form_walk::Form> forms = Tervisk_Forms();
    // Each view and each calculation mode is a state of its own, set up from a reset as the
    // user sets it up: the patterns opened, the view and the mode chosen. The commands that
    // switch them are left out of the walk of each. A command that leaves the state (Reset, a
    // recent file that replaces the patterns, the deletion of profiles) is followed by the
    // state set up again, so that every command runs from the state it is walked in; the
    // patterns the trials shifted or scaled are kept while the state holds.
    struct Setting {
        int patterns = 2;
        std::vector<int> commands = {};
        bool tof = false;
    };
    // What makes the state: the patterns, their space, the view and the calculation mode. The
    // 2-D graph of one pattern, of all, or of a calculation is one view: the commands switch
    // between them as the user works in it.
    const auto signature = [] {
        const tervisk::Profile_Store& s = tervisk::Store();
        std::string view(quarnel::Trimmed(tervisk::Graph().Graph_Mode));
        if (view == "single" || view == "multi" || view == "calculation") view = "2-D";
        return std::to_string(s.nperfiles) + " " + view + " " +
               std::to_string(tervisk::Graph().CalcMode) + " " + tervisk::XSpace().xspace;
    };
    const auto state = [folder, signature](std::string name, Setting setting) {
        auto held = std::make_shared<std::string>();
        const auto set_up = [folder, setting, signature, held] {
            wk::Trigger_Menu_Command(tervisk::Cmd_Reset);
            for (int k = 0; k < setting.patterns; ++k)
                tervisk::Open_Pattern_Files((folder / Pattern_Names[k]).string());
            tervisk::Plot_ReMake();
            if (setting.patterns == 0) {
                tervisk::Set_Mode_None();
                tervisk::Plot_ReMake();
            }
            EXPECT_EQ(tervisk::Store().nperfiles, setting.patterns);
            for (int c : setting.commands) wk::Trigger_Menu_Command(c);
            if (setting.tof) Make_TOF_Patterns();
            *held = signature();
        };
        return form_walk::Program_State{
            std::move(name), set_up, [set_up, signature, held] {
                if (signature() != *held) set_up();
            }};
    };
    const std::vector<form_walk::Program_State> states = {
        state("two patterns in the 2-D graph", {}),
        // The 2-D detectors' window, whose panel opens without a question when no pattern is
        // loaded.
        state("no pattern loaded", {.patterns = 0}),
        state("the 3-D graph", {.commands = {tervisk::Cmd_Graph_3D}}),
        state("the 2-D contour", {.commands = {tervisk::Cmd_Graph_Contour}}),
        state("the 3-D surface", {.commands = {tervisk::Cmd_Graph_3D_Surface}}),
        state("profile fitting", {.commands = {tervisk::Cmd_Fit_Enable}}),
        state("peak detection", {.commands = {tervisk::Cmd_Peaks_Enable}}),
        state("background points", {.commands = {tervisk::Cmd_Background_Enable}}),
        state("two time-of-flight patterns", {.tof = true}),
        state("four patterns in the 2-D graph", {.patterns = 4})};
    // Left out as well: Exit and Quit end the program; the spectral lines' Enable and their own
    // item open the wavelengths' dialog only while none are set, and Settings opens it always.
    form_walk::Walk walk = form_walk::Walk_Forms(
        forms,
        {.leave_out = {"Exit", "Quit", "Spectral Lines > Spectral lines", "Graph 2D", "Graph 3D",
                       "Graphic 2D", "Graphic 3D", "Enable", "enabled", "Disabled", "disabled"},
         .stand_ins = dir / "walk bin",
         .states = states});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached.size(), forms.size()) << window_test::Joined(walk.reached);
    EXPECT_GT(walk.typed, 500);
    tervisk::HKLGen().HKLGen_SpaceGroup = group;
}

}  // namespace
