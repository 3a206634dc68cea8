// The walk of the editor's forms on a job of its examples (garnet): every dialog the window's
// buttons and commands open, and those their buttons open, found in the table below; in each,
// every field and grid column that takes a number refuses each damaged form of one, naming the
// field or cell, with the job as it was, and reads each valid form whole. The controls the job's
// state disables (another background, no anisotropic atom, no propagation vector...) are named as
// shown: no number can be typed there in this job. Each test walks the forms of a group from the
// job as read, so that no trial of one form changes the job another is walked on; the templates
// are walked from the menus alone, and what the resolution-file template takes is read back from
// the file its Save writes.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/output/zid_writer.h"
#include "ondrel_test_support.h"
#include "support/form_walk.h"

namespace {

using form_walk::Number_Control;

Number_Control With(Number_Control c, const std::function<void(Number_Control&)>& set) {
    set(c);
    return c;
}

// A pattern's weight lies from 0 to 1.
std::vector<number_forms::Valid> Weight_Forms() {
    return {{".25", 0.25, false},
            {"5.E-1", 0.5, false},
            {"+0.75", 0.75, false},
            {"2.500000000000000000e-01", 0.25, false}};
}

// A ratio of wavelengths is shown as its magnitude.
std::vector<number_forms::Valid> Positive_Forms() {
    return {{".5", 0.5, false},
            {"5.E-1", 0.5, false},
            {"+0.25", 0.25, false},
            {"5.000000000000000000e-01", 0.5, false}};
}

// The angles of a cubic cell are right angles, whatever is typed.
std::vector<number_forms::Valid> Right_Angle_Forms() {
    return {{"90.", 90.0, false},
            {".9E2", 90.0, false},
            {"+90", 90.0, false},
            {"9.000000000000000000e+01", 90.0, false}};
}

// An excluded region is typed in the row a count of one gives, its other bound filled.
void One_Region() {
    winkit::Dlg_User_Integer(1181, 1);
    for (int c = 1; c <= 2; ++c)
        if (winkit::Dlg_Grid_Get_Text(1182, 1, c).find_first_not_of(' ') == std::string::npos)
            winkit::Dlg_Grid_Put_Text(1182, 1, c, c == 1 ? "10" : "20");
}

// A grid cell left empty by the rows a count gives is filled with `text`.
void Fill(int grid, int row, int column, const char* text) {
    if (winkit::Dlg_Grid_Get_Text(grid, row, column).find_first_not_of(' ') == std::string::npos)
        winkit::Dlg_Grid_Put_Text(grid, row, column, text);
}

// A restraint's row of each tab, its other cells filled and its parameters and atoms named,
// as one needs them all for OK to take the row.
void Range_Row() {
    winkit::Dlg_User_Integer(1214, 1);
    winkit::Dlg_Grid_Put_Combo(1215, 1, 1, 2);
    Fill(1215, 1, 2, "0");
    Fill(1215, 1, 3, "1");
    Fill(1215, 1, 4, "0.1");
}
void Linear_Row() {
    winkit::Dlg_User_Integer(1371, 1);
    Fill(1427, 1, 1, "R1");
    Fill(1427, 1, 2, "10");
    Fill(1427, 1, 3, "1");
    Fill(1427, 1, 4, "0.1");
    for (int k = 1; k <= 10; ++k) {
        Fill(1427, 1, 2 * k + 3, "1");
        winkit::Dlg_Grid_Put_Combo(1427, 1, 2 * k + 4, 2);
    }
}
void Distance_Row() {
    winkit::Dlg_Put_Tab(1508, 3);
    winkit::Dlg_User_Change(1508);
    winkit::Dlg_User_Integer(1256, 1);
    // The rotation of the second atom: the identity, the list's third entry.
    winkit::Dlg_Grid_Put_Combo(1320, 1, 3, 3);
    Fill(1320, 1, 1, "Y1");
    Fill(1320, 1, 2, "O6");
    Fill(1320, 1, 5, "0 0 0");
    Fill(1320, 1, 6, "2.4");
    Fill(1320, 1, 7, "0.01");
}
void Angle_Row() {
    winkit::Dlg_Put_Tab(1508, 4);
    winkit::Dlg_User_Change(1508);
    winkit::Dlg_User_Integer(1257, 1);
    winkit::Dlg_Grid_Put_Combo(1319, 1, 4, 3);
    winkit::Dlg_Grid_Put_Combo(1319, 1, 6, 3);
    Fill(1319, 1, 1, "O6");
    Fill(1319, 1, 2, "Y1");
    Fill(1319, 1, 3, "O6");
    Fill(1319, 1, 8, "0 0 0");
    Fill(1319, 1, 9, "0 0 0");
    Fill(1319, 1, 10, "70");
    Fill(1319, 1, 11, "1");
}

// A count of coefficients, from 1 to 10.
std::vector<number_forms::Valid> Count_Forms() {
    return {{"2", 2.0, false}, {"+3", 3.0, false}, {"04", 4.0, false}};
}

// The coefficients of a phase's contribution are taken with the option that holds them on.
void More_On() {
    winkit::Dlg_User_Check(1568, true);
}

// A phase's propagation vector is typed in the row a count of one gives, its other components
// filled, as OK takes the row whole or stores nothing.
void One_Vector() {
    winkit::Dlg_User_Integer(1347, 1);
    for (int c : {1, 3, 5}) Fill(1349, 1, c, "0");
}

// The resolution-file template takes its values into the file its Save writes, under the name
// typed: each trial saves under a name of its own, as no save may replace another file without
// the user's word, and what the template holds is the file saved last (those before it go).
class Irf_Saves {
  public:
    // Names the file the trial saves.
    void Name() const { winkit::Dlg_Put_Text(1460, "walk_" + std::to_string(++*count_)); }
    // The lines of the file saved last.
    static std::vector<std::string> Last_Lines() {
        namespace fs = std::filesystem;
        int newest = 0;
        std::vector<std::pair<int, fs::path>> saved;
        for (const auto& e : fs::directory_iterator(fs::current_path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("walk_", 0) != 0 || e.path().extension() != ".irf") continue;
            const int n = std::atoi(name.c_str() + 5);
            saved.push_back({n, e.path()});
            newest = std::max(newest, n);
        }
        std::vector<std::string> lines;
        for (const auto& [n, path] : saved) {
            if (n != newest) {
                fs::remove(path);
                continue;
            }
            std::istringstream in(console_test::Read_File(path));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }

  private:
    std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

// The numbers of a text, read by strtod word by word (none once a word is no number).
std::vector<double> Numbers_Of(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> out;
    for (std::string w; in >> w;) {
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end != w.c_str() + w.size()) return {};
        out.push_back(v);
    }
    return out;
}

// The value `k` (from 0) of the line `after` lines below the one that begins with `start`: a key
// and a blank, whose values follow on its own line (`after` 0), or a comment above the values;
// nothing when there is none.
std::vector<double> Saved_Value(const std::string& start, int after, std::size_t k) {
    const std::vector<std::string> lines = Irf_Saves::Last_Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(start, 0) != 0) continue;
        const std::size_t at = i + static_cast<std::size_t>(after);
        if (at >= lines.size()) return {};
        const std::string rest = after == 0 ? lines[at].substr(start.size()) : lines[at];
        const std::vector<double> v = Numbers_Of(rest);
        if (k >= v.size()) return {};
        return {v[k]};
    }
    return {};
}

// The resolution-file template's fields: each key's values, typed with its box checked on the
// page of a type that writes it (1 constant wavelength, 4 the table, 5 time of flight), and
// read back from the file saved. A key line holds its values after the key; the U-V-W rows
// and the table's points follow their comments.
std::vector<form_walk::Number_Control> Irf_Fields() {
    const Irf_Saves saves;
    std::vector<form_walk::Number_Control> out;
    const auto add = [&](int id, int column, int type, std::vector<int> checks, std::string start,
                         int after, std::size_t k, std::function<void()> also = {}) {
        form_walk::Number_Control c{.id = id, .column = column, .confirm = 1458};
        c.prepare = [=] {
            saves.Name();
            winkit::Dlg_User_Integer(1488, type);
            for (int check : checks) winkit::Dlg_User_Check(check, true);
            if (also) also();
        };
        c.held = [=] { return Saved_Value(start, after, k); };
        out.push_back(c);
    };
    // The keys of one row of values: the check box, the grid or field, the key, its count.
    const struct {
        int check, id, type;
        const char* key;
        int count;  // 0: a real field
    } keys[] = {
        {1466, 1469, 1, "WAVE", 3},  {1502, 1503, 1, "THRG", 3},  {1494, 1497, 1, "CTHM", 0},
        {1495, 1498, 1, "RKK", 0},   {1468, 1471, 1, "ASYM", 2},  {1475, 1481, 5, "TWOTH", 0},
        {1504, 1505, 5, "TOFRG", 3}, {1472, 1480, 5, "D2TOF", 2}, {1476, 1482, 5, "SIGMA", 3},
        {1477, 1483, 5, "GAMMA", 3}, {1474, 1462, 5, "D2TOT", 4}, {1478, 1464, 5, "ALFBE", 4},
        {1479, 1473, 5, "ALFBT", 4}};
    // A WAVE line is saved only as one above 0 and a second within a tenth of it (or 0 with a
    // ratio of 0): the two wavelengths are given, typed over with forms that keep that.
    const auto wavelengths = [] {
        for (int c : {1, 2})
            if (winkit::Dlg_Grid_Get_Text(1469, 1, c).find_first_not_of(' ') == std::string::npos)
                winkit::Dlg_Grid_Put_Text(1469, 1, c, c == 1 ? "1.5406" : "1.5444");
    };
    const std::vector<number_forms::Valid> wavelength_forms = {
        {"1.5", 1.5, false},
        {"+1.6", 1.6, false},
        {"15.4E-1", 1.54, false},
        {"1.500000000000000000e+00", 1.5, false}};
    for (const auto& key : keys) {
        const std::string start = std::string(key.key) + " ";
        const bool wave = std::string(key.key) == "WAVE";
        if (key.count == 0) add(key.id, 0, key.type, {key.check}, start, 0, 0);
        for (int c = 1; c <= key.count; ++c) {
            add(key.id, c, key.type, {key.check}, start, 0, std::size_t(c - 1),
                wave ? std::function<void()>(wavelengths) : std::function<void()>());
            if (wave && c <= 2) {
                out.back().valid = wavelength_forms;
                out.back().good = c == 1 ? "1.5406" : "1.5444";
            }
        }
    }
    // The profile's shapes follow its number; the geometry's parameter is that of a synchrotron.
    for (int c = 1; c <= 3; ++c) add(1461, c, 1, {1467}, "PROF ", 0, std::size_t(c));
    add(1500, 0, 1, {1496}, "GEOM SYNC ", 0, 0, [] { winkit::Dlg_User_Combo(1499, 3); });
    // The two U-V-W rows, the second whole so that it is written.
    for (int c = 1; c <= 6; ++c)
        for (int row : {1, 2}) {
            add(1485, c, 1, {1484}, "!    U-inst", row, std::size_t(c - 1), [] {
                for (int k = 1; k <= 6; ++k)
                    if (winkit::Dlg_Grid_Get_Text(1485, 2, k).find_first_not_of(' ') ==
                        std::string::npos)
                        winkit::Dlg_Grid_Put_Text(1485, 2, k, "0.25");
            });
            out.back().rows = {row};
        }
    // Two points of the table, in the first row: 2-theta and the two half widths of each, on
    // the lines after the count, which follows the columns' comment.
    for (int c : {2, 3, 4, 6, 7, 8})
        add(1489, c, 4, {}, "!     2-Theta", c < 5 ? 2 : 3, std::size_t((c - 2) % 4),
            [] { winkit::Dlg_User_Integer(1493, 2); });
    out.push_back({.id = 1488, .integer = true});
    out.push_back({.id = 1493, .integer = true});
    return out;
}

// The calculation template shows the structure of the job: what is typed into its pages is
// not read back, and no number of them is typed. The count of magnetic operators only sets the
// rows of their grid.
form_walk::Form Calculation_Template() {
    std::vector<form_walk::Place> shown;
    for (int c = 1; c <= 6; ++c) shown.push_back({1372, c});
    for (int c = 1; c <= 3; ++c) shown.push_back({1376, c});
    for (int c = 3; c <= 7; ++c) shown.push_back({1374, c});
    for (int c = 1; c <= 7; ++c) shown.push_back({1395, c});
    return {.title = "Simple Calculation Template",
            .number = 213,
            .numbers = {{.id = 1390, .integer = true}},
            .texts = {{1370}, {1373}, {1374, 1}, {1374, 2}},
            .shown = shown};
}

std::vector<form_walk::Form> Garnet_Forms() {
    return {
        {.title = "About...", .number = 102},
        {.title = "General Information", .number = 103, .texts = {{1023}}},
        {.title = "Patterns Information",
         .number = 107,
         .numbers = {With({.id = 1132}, [](auto& c) { c.valid = Weight_Forms(); })}},
        {.title = "Profile Data Information: Pattern 1",
         .number = 300,
         .numbers = {{.id = 1159},
                     {.id = 1160},
                     With({.id = 1161}, [](auto& c) { c.valid = Positive_Forms(); }),
                     {.id = 1165},
                     {.id = 1166},
                     {.id = 1167},
                     {.id = 1168},
                     {.id = 1169}},
         .texts = {{1099}}},
        {.title = "Background Information",
         .number = 118,
         .numbers = {With({.id = 1112},
                          [](auto& c) { c.prepare = [] { winkit::Dlg_User_Check(1174, true); }; }),
                     {.id = 1180}},
         .texts = {{1178}}},
        {.title = "Exclude Regions: Pattern 1",
         .number = 119,
         .numbers = {{.id = 1181, .integer = true},
                     With({.id = 1182, .column = 1}, [](auto& c) { c.prepare = One_Region; }),
                     With({.id = 1182, .column = 2}, [](auto& c) { c.prepare = One_Region; })}},
        {.title = "Pattern Diffraction Geometry Information: Pattern 1",
         .number = 302,
         .numbers = {{.id = 1183}, {.id = 1096}, {.id = 1036}, {.id = 1037}},
         .texts = {{1185}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1095}}},
        {.title = "User given Scattering Sets: Pattern 1",
         .number = 122,
         .numbers = {{.id = 1186, .integer = true}, {.id = 1297, .integer = true}},
         .texts = {{1193, 1}, {1194, 1}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1188},
                   {1193, 2},
                   {1193, 3},
                   {1193, 4},
                   {1193, 5},
                   {1193, 6},
                   {1193, 7},
                   {1193, 8},
                   {1193, 9},
                   {1193, 10},
                   {1193, 11},
                   {1193, 12},
                   {1194, 2},
                   {1194, 3},
                   {1194, 4},
                   {1194, 5}}},
        {.title = "Phases Information",
         .number = 101,
         .numbers = {With({.id = 1268},
                          [](auto& c) { c.prepare = [] { winkit::Dlg_User_Check(1206, true); }; })},
         .texts = {{1239}}},
        {.title = "Pattern Contribution Information for Phase   1",
         .number = 168,
         .numbers = {With({.id = 1309}, [](auto& c) { c.prepare = More_On; }),
                     With({.id = 1314}, [](auto& c) { c.prepare = More_On; }),
                     With({.id = 1315}, [](auto& c) { c.prepare = More_On; })},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1313}, {2309}, {2313}, {2314}, {2315}, {3309}, {3313}, {3314}, {3315},
                   {4309}, {4313}, {4314}, {4315}, {5309}, {5313}, {5314}, {5315}, {6309},
                   {6313}, {6314}, {6315}, {7309}, {7313}, {7314}, {7315}}},
        {.title = "Symmetry Information",
         .number = 148,
         .numbers = {{.id = 1234, .integer = true},
                     {.id = 1240, .integer = true},
                     {.id = 1249, .integer = true},
                     {.id = 1250, .integer = true},
                     {.id = 1251, .integer = true}},
         .texts = {{1233},
                   {1237, 1},
                   {1237, 2},
                   {1237, 4},
                   {1237, 5},
                   {1241, 1},
                   {1241, 2},
                   {1241, 3},
                   {1242, 1},
                   {1242, 2},
                   {1242, 3},
                   {1243, 1},
                   {1243, 2},
                   {1244, 1}}},
        {.title = "Refinement Information",
         .number = 104,
         .numbers = {{.id = 1045, .integer = true},
                     {.id = 1049},
                     {.id = 1052},
                     {.id = 1054},
                     {.id = 1053},
                     {.id = 1055},
                     {.id = 1094}}},
        {.title = "6 Coefficients Polynomial Background: Pattern  1",
         .number = 128,
         .numbers = {{.id = 1042, .column = 1},
                     {.id = 1042, .column = 3},
                     {.id = 1042, .column = 5},
                     {.id = 1042, .column = 7},
                     {.id = 1042, .column = 9},
                     {.id = 1042, .column = 11}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1106, 1},
                   {1106, 3},
                   {1106, 5},
                   {1106, 7},
                   {1106, 9},
                   {1106, 11},
                   {1197, 1},
                   {1197, 3},
                   {1197, 5},
                   {1197, 7},
                   {1197, 9},
                   {1197, 11}}},
        {.title = "Instrumental Parameters Refinement: Pattern  1",
         .number = 131,
         .numbers = {{.id = 1415, .column = 1},
                     {.id = 1415, .column = 5},
                     {.id = 1415, .column = 7}},
         .texts = {{1415, 3}}},
        {.title = "Atoms Information: Phase  1",
         .number = 174,
         .numbers = {{.id = 1356, .integer = true},
                     {.id = 1353, .column = 3},
                     {.id = 1353, .column = 5},
                     {.id = 1353, .column = 7},
                     {.id = 1353, .column = 9},
                     {.id = 1353, .column = 11}},
         .texts = {{1353, 1}, {1353, 2}, {1353, 14}, {1355, 2}, {1355, 7}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1354, 1},  {1354, 3},  {1354, 5},  {1354, 7},  {1354, 9},  {1354, 11},
                   {1354, 13}, {1354, 15}, {1354, 17}, {1354, 19}, {1354, 21}, {1354, 23},
                   {1354, 25}, {1354, 27}, {1355, 3},  {1355, 4},  {1355, 5},  {1355, 6},
                   {1355, 8},  {1355, 9},  {1355, 10}, {1355, 11}, {1355, 12}, {1355, 13},
                   {1355, 14}, {1355, 15}, {1355, 16}, {1355, 17}, {1355, 18}, {1355, 19}}},
        {.title = "Propagation vectors: Phase    1",
         .number = 170,
         .numbers = {{.id = 1347, .integer = true},
                     With({.id = 1349, .column = 1}, [](auto& c) { c.prepare = One_Vector; }),
                     With({.id = 1349, .column = 3}, [](auto& c) { c.prepare = One_Vector; }),
                     With({.id = 1349, .column = 5}, [](auto& c) { c.prepare = One_Vector; })}},
        {.title = "Profile Parameters: Phase    1 Pattern  1",
         .number = 200,
         .numbers =
             {{.id = 1266, .column = 1},
              {.id = 1266, .column = 3},
              {.id = 1378, .column = 1},
              {.id = 1378, .column = 3},
              {.id = 1378, .column = 5},
              With({.id = 1378, .column = 7}, [](auto& c) { c.valid = Right_Angle_Forms(); }),
              With({.id = 1378, .column = 9}, [](auto& c) { c.valid = Right_Angle_Forms(); }),
              With({.id = 1378, .column = 11}, [](auto& c) { c.valid = Right_Angle_Forms(); }),
              {.id = 1381, .column = 1},
              {.id = 1381, .column = 3},
              {.id = 1381, .column = 5},
              {.id = 1381, .column = 7},
              {.id = 1380, .column = 1},
              {.id = 1380, .column = 3},
              {.id = 1382, .column = 1},
              {.id = 1382, .column = 3},
              {.id = 1382, .column = 5},
              {.id = 1382, .column = 7},
              {.id = 1068, .column = 1},
              {.id = 1068, .column = 3},
              {.id = 1511, .integer = true},
              {.id = 1512},
              {.id = 1069, .column = 1},
              {.id = 1069, .column = 2},
              {.id = 1069, .column = 3}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1380, 5},
                   {1380, 7},
                   {1222, 1},
                   {1222, 3},
                   {1222, 5},
                   {1383, 1},
                   {1383, 3},
                   {1384, 1},
                   {1384, 3},
                   {1384, 5},
                   {1384, 7},
                   {1069, 4},
                   {1069, 6}}},
        {.title = "Size / Strain Information: Phase    1 Pattern  1",
         .number = 198,
         .numbers = {{.id = 1385, .column = 1},
                     {.id = 1385, .column = 3},
                     {.id = 1385, .column = 5}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1414, 1},  {1247, 1},  {1247, 2},  {1247, 3},  {1398, 1},  {1398, 3},
                   {1398, 5},  {1398, 7},  {1398, 9},  {1398, 11}, {1398, 13}, {1398, 15},
                   {1398, 17}, {1398, 19}, {1398, 21}, {1398, 23}, {1402, 1},  {1402, 3},
                   {1402, 5},  {1402, 7},  {1294, 1},  {1294, 2},  {1294, 3},  {1387, 1},
                   {1387, 2},  {1387, 3},  {1387, 4},  {1387, 5},  {1387, 6},  {1391, 1},
                   {1391, 3},  {1391, 5},  {1391, 7},  {1391, 9},  {1391, 11}, {1394, 1},
                   {1394, 3},  {1394, 5},  {1394, 7},  {1394, 9},  {1394, 11}}},
        {.title = "HKL Shifts: Phase    1 Pattern  1",
         .number = 199,
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1259, 1},  {1259, 3},  {1259, 5},  {1260, 1},  {1260, 2},  {1260, 3},
                   {1277, 1},  {1277, 2},  {1277, 3},  {1277, 4},  {1277, 5},  {1277, 6},
                   {1412, 1},  {1412, 3},  {1412, 5},  {1412, 7},  {1412, 9},  {1412, 11},
                   {1412, 13}, {1412, 15}, {1412, 17}, {1412, 19}, {1412, 21}, {1412, 23},
                   {1412, 25}, {1412, 27}, {1412, 29}, {1412, 31}, {1412, 33}, {1412, 35},
                   {1412, 37}, {1412, 39}, {1412, 41}}},
        {.title = "Further Parameters: Phase    1 Pattern  1",
         .number = 172,
         .numbers = {{.id = 1274, .integer = true},
                     With({.id = 1350, .column = 2},
                          [](auto& c) {
                              c.prepare = [] {
                                  winkit::Dlg_User_Integer(1274, 1);
                                  winkit::Dlg_Grid_Put_Text(1350, 1, 1, "P1");
                              };
                          })},
         .texts = {{1350, 1}}},
        {.title = "Constraints Definitions", .number = 129},
        {.title = "Restraints Information",
         .number = 139,
         .numbers = {{.id = 1214, .integer = true},
                     With({.id = 1215, .column = 2}, [](auto& c) { c.prepare = Range_Row; }),
                     With({.id = 1215, .column = 3}, [](auto& c) { c.prepare = Range_Row; }),
                     With({.id = 1215, .column = 4}, [](auto& c) { c.prepare = Range_Row; }),
                     {.id = 1371, .integer = true},
                     With({.id = 1427, .column = 2, .integer = true},
                          [](auto& c) {
                              c.prepare = Linear_Row;
                              c.valid = Count_Forms();
                          }),
                     With({.id = 1427, .column = 3}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 4}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 5}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 7}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 9}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 11}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 13}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 15}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 17}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 19}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 21}, [](auto& c) { c.prepare = Linear_Row; }),
                     With({.id = 1427, .column = 23}, [](auto& c) { c.prepare = Linear_Row; }),
                     {.id = 1507, .integer = true},
                     {.id = 1256, .integer = true},
                     With({.id = 1320, .column = 5},
                          [](auto& c) {
                              c.prepare = Distance_Row;
                              c.count = 3;
                              c.good = "0 0 0";
                          }),
                     With({.id = 1320, .column = 6}, [](auto& c) { c.prepare = Distance_Row; }),
                     With({.id = 1320, .column = 7}, [](auto& c) { c.prepare = Distance_Row; }),
                     {.id = 1257, .integer = true},
                     With({.id = 1319, .column = 8},
                          [](auto& c) {
                              c.prepare = Angle_Row;
                              c.count = 3;
                              c.good = "0 0 0";
                          }),
                     With({.id = 1319, .column = 9},
                          [](auto& c) {
                              c.prepare = Angle_Row;
                              c.count = 3;
                              c.good = "0 0 0";
                          }),
                     With({.id = 1319, .column = 10}, [](auto& c) { c.prepare = Angle_Row; }),
                     With({.id = 1319, .column = 11}, [](auto& c) { c.prepare = Angle_Row; }),
                     {.id = 1258, .integer = true}},
         .texts = {{1427, 1}, {1320, 1}, {1320, 2}, {1319, 1}, {1319, 2}, {1319, 3}, {1261, 1}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1261, 2}, {1261, 3}}},
        {.title = "Output Information",
         .number = 326,
         .numbers = {{.id = 1526, .column = 2}, {.id = 1526, .column = 3}},
         // Disabled in the job's state: no number can be typed there.
         .shown = {{1525, 2}, {1525, 3}, {1524, 2}, {1524, 3}, {1524, 5}, {1524, 6}, {1524, 7}}},
        {.title = "Parameters Information",
         .number = 246,
         .numbers = {With({.id = 1444},
                          [](auto& c) {
                              c.skip = {"-.5", "-5.000000000000000000e-01", "1.E-3"};
                              // A codeword holds a factor of magnitude below 10.
                              c.within = {{-9.9999, 9.9999}};
                          })}},
        Calculation_Template(),
        {.title = "Visualize | Create | Modify Instrumental Resolution File",
         .number = 305,
         .numbers = Irf_Fields(),
         .texts = {{1460}, {1463}},
         // The points' numbers, which their places give: the save does not read them.
         .shown = {{1489, 1}, {1489, 5}},
         .confirm = 1458},
        {.title = "Simulated Annealing Options",
         .number = 146,
         .numbers = {{.id = 1221},
                     {.id = 1285},
                     {.id = 1225},
                     {.id = 1224, .integer = true},
                     {.id = 1226, .integer = true},
                     {.id = 1227, .integer = true},
                     {.id = 1217, .integer = true},
                     {.id = 1218, .integer = true},
                     {.id = 1029, .integer = true},
                     {.id = 1229, .integer = true},
                     {.id = 1230, .integer = true}}}};
}

// The forms whose numbers a walk types; the others' number controls are named as shown.
std::vector<form_walk::Form> Only(std::vector<form_walk::Form> forms,
                                  const std::vector<int>& typed) {
    for (form_walk::Form& f : forms) {
        if (std::find(typed.begin(), typed.end(), f.number) != typed.end()) continue;
        for (const Number_Control& n : f.numbers) f.shown.push_back({n.id, n.column});
        f.numbers.clear();
    }
    return forms;
}

// The main dialog's buttons that open forms, as the walk names them ("Button > Patterns").
const char* const Main_Buttons[] = {"General",     "Patterns",       "Phases", "Refinement",
                                    "Constraints", "Box/Restraints", "Output"};

class Form_Walk : public ondrel_test::Editor_Test {
  protected:
    // The forms the main dialog's button `button` opens (`reached`; none: the menus' alone) and
    // those the menus open, the numbers of `typed` typed into: the other buttons are left out,
    // whose forms' buttons (Add, Delete) would change the job before these forms are reached.
    void Walk_Garnet(const std::string& button, const std::vector<int>& reached,
                     const std::vector<int>& typed, const std::function<void()>& job = {}) {
        Open("garnet");
        if (job) job();
        const window_test::Own_Walk_Places places(scratch_.path() / "home", false);
        // Exit and Quit end the program. New, Open and Close put another job in place (or none)
        // and open no form: New and Close reset the job, Open asks for a file, which the walk
        // does not choose.
        std::vector<std::string> leave_out = {"Exit", "Quit", "File > New", "File > Open",
                                              "File > Close"};
        // The templates are walked from the menus alone (The_Templates): once the forms of a
        // button have changed the job, the editor asks before a template drops the changes, and
        // the walk answers no.
        if (!button.empty())
            for (const char* t :
                 {"Conversions", "Simple Calculations", "Instrumental Resolution File"})
                leave_out.push_back(t);
        for (const char* other : Main_Buttons)
            if (other != button) leave_out.push_back(std::string("Button > ") + other);
        std::vector<form_walk::Form> forms;
        for (form_walk::Form& f : Only(Garnet_Forms(), typed))
            if (std::find(reached.begin(), reached.end(), f.number) != reached.end() ||
                f.number == 102)
                forms.push_back(std::move(f));
        // What Save writes of the job: the writer's text, which a save merges with the lines of
        // the file it read. It is taken without a save, which would read the merged text back
        // into the job and so change what the forms show.
        const auto save = [] {
            ondrel::Prepare_Job_For_Writing();
            return engine::Build_ZID_Text();
        };
        const form_walk::Walk walk =
            form_walk::Walk_Forms(forms, {.leave_out = leave_out,
                                          .stand_ins = scratch_.path() / "walk bin",
                                          .push_buttons = true,
                                          .saved = save});
        EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
        EXPECT_GT(walk.typed, 0);
    }
};

TEST_F(Form_Walk, The_Pattern_Dialogs) {
    Walk_Garnet("Patterns", {107, 300, 118, 119, 302, 122}, {107, 300, 118, 119, 302, 122});
}

TEST_F(Form_Walk, The_Phase_Dialogs) {
    Walk_Garnet("Phases", {101, 168, 148}, {101, 168, 148});
}

TEST_F(Form_Walk, The_Refinement_Dialog_And_Its_Pattern_Pages) {
    Walk_Garnet("Refinement", {104, 128, 131, 174, 170, 200, 198, 199, 172}, {104, 128, 131});
}

TEST_F(Form_Walk, The_Phase_Pages) {
    Walk_Garnet("Refinement", {104, 128, 131, 174, 170, 200, 198, 199, 172},
                {174, 170, 200, 198, 199, 172});
}

TEST_F(Form_Walk, The_General_Dialog) {
    Walk_Garnet("General", {103, 146}, {103, 146}, [] { engine::Run_Controls.Cry = 3; });
}

TEST_F(Form_Walk, The_Constraints_Dialog) {
    Walk_Garnet("Constraints", {129, 246}, {129, 246});
}

TEST_F(Form_Walk, The_Restraints_Dialog) {
    Walk_Garnet("Box/Restraints", {139}, {139});
}

TEST_F(Form_Walk, The_Output_Dialog) {
    Walk_Garnet("Output", {326}, {326});
}

TEST_F(Form_Walk, The_Templates) {
    Walk_Garnet("", {213, 305}, {213, 305});
}

}  // namespace
