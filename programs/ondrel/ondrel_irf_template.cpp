// The resolution-file template (305): an instrumental resolution file made, shown or changed
// through its keys, in the layout the engine's resolution reader reads. The job is not touched.

#include <array>
#include <cmath>
#include <fstream>
#include <map>

#include "frontend/file_names.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

namespace rt = quarnel::runtime;
using K = winkit::Dialog_Control_Kind;
using winkit::Cell_Kind;

constexpr int Irf_Dialog = 305;
constexpr int Cw_Page = 1, Table_Page = 2, Tof_Page = 3;
constexpr int Max_Points = 60;
constexpr int Table_Rows = 30;

const std::vector<std::string> Job_Items = {"X-Ray",   "X-Ray - Pattern calculation",
                                            "Neutron", "Neutron - Pattern Calculation",
                                            "T.O.F.",  "T.O.F. - Pattern Calculation"};
const std::array<const char*, 6> Job_Keys = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
const std::vector<std::string> Profile_Items = {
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
    "T.O.F. pseudo-Voigt * Exponential function",
    "T.O.F. pseudo-Voigt * D-Spacing"};
constexpr std::array<int, 13> Profile_Numbers = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};
const std::vector<std::string> Geometry_Items = {"Bragg-Brentano (BB)",
                                                 "Debye-Scherrer (DS)",
                                                 "Synchrotron (BB, DS)",
                                                 "Flat plate PSD Geometry",
                                                 "Transmission bisecting Geometry",
                                                 "Transmission fixed Geometry"};
const std::array<const char*, 6> Geometry_Keys = {"BRAG", "DEBY", "SYNC", "PSD", "TRMB", "TRMF"};

// A key whose values sit in a one-row grid or a real field behind its check box.
struct Value_Key {
    int check;
    const char* key;
    const char* comment;
    int control;  // a grid of one row, or a real field
    bool grid;
    int count;
    const char* format;  // of one value
    int page;
};

const std::vector<Value_Key>& value_keys() {
    static const std::vector<Value_Key> keys = {
        {1466, "WAVE", "!         Lambda_1    Lambda_2    Ratio", 1469, true, 3, "(f12.4)",
         Cw_Page},
        {1502, "THRG", "!         Th_min       Step        Th_max", 1503, true, 3, "(f12.4)",
         Cw_Page},
        {1494, "CTHM", "!       Cos(TwoThetaMonochromator)^2", 1497, false, 1, "(f12.4)", Cw_Page},
        {1495, "RKK", "!     Polarization factor", 1498, false, 1, "(f12.4)", Cw_Page},
        {1468, "ASYM", "!         S_L         S_D", 1471, true, 2, "(f12.4)", Cw_Page},
        {1475, "TWOTH", "!     TwoThetaBank", 1481, false, 1, "(f14.5)", Tof_Page},
        {1504, "TOFRG", "!         Tof_min       Step        Tof_max", 1505, true, 3, "(f12.4)",
         Tof_Page},
        {1472, "D2TOF", "!      Dtt1_i         Dtt2_i", 1480, true, 2, "(f14.5)", Tof_Page},
        {1476, "SIGMA", "!      Sig2_i        Sig1_i        Sig0_i", 1482, true, 3, "(f14.5)",
         Tof_Page},
        {1477, "GAMMA", "!      Gamma2_i      Gamma1_i      Gamma0_i", 1483, true, 3, "(f14.5)",
         Tof_Page},
        {1474, "D2TOT", "!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i", 1462, true, 4,
         "(f14.5)", Tof_Page},
        {1478, "ALFBE", "!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i", 1464, true, 4,
         "(f14.5)", Tof_Page},
        {1479, "ALFBT", "!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i", 1473, true, 4,
         "(f14.5)", Tof_Page},
    };
    return keys;
}

const std::vector<std::vector<std::string>> Grid_Titles = {
    {"Lambda1", "Lambda2", "Ratio"},
    {"Th_min", "Step", "Th_max"},
    {},
    {},
    {"S_L", "D_L"},
    {},
    {"TOF_min", "Step", "TOF_max"},
    {"Dtt1_i", "Dtt2_i"},
    {"Sig2_i", "Sig1_i", "Sig0_i"},
    {"Gamma2_i", "Gamma1_i", "Gamma0_i"},
    {"Dtt1t_i", "Dtt2t_i", "Xcross_i", "Width"},
    {"Alfa0_i", "Beta0_i", "Alfa1_i", "Beta1_i"},
    {"Alfa0t_i", "Beta0t_i", "Alfa1t_i", "Beta1t_i"}};

int page_of_type(int type) {
    if (type == -1 || (type >= 1 && type <= 3)) return Cw_Page;
    if (type == 4) return Table_Page;
    if (type == 5 || type == 6) return Tof_Page;
    return 0;
}

int jobt_check(int page) {
    return page == Tof_Page ? 2501 : 1501;
}
int jobt_list(int page) {
    return page == Tof_Page ? 2465 : 1465;
}

winkit::Dialog_Resource irf_resource() {
    winkit::Dialog_Resource d{
        Irf_Dialog, "Visualize | Create | Modify Instrumental Resolution File", {}};
    auto& v = d.controls;
    auto grid_of = [](int id, std::vector<std::string> titles, int row, int page) {
        auto g = winkit::Make_Control(id, K::Grid, "", row, 1, 1, 3);
        for (auto& t : titles) g.columns.push_back({t, Cell_Kind::Text, {}});
        g.tab = 1131;
        g.page = page;
        return g;
    };
    auto on = [](winkit::Dialog_Control c, int page) {
        c.tab = 1131;
        c.page = page;
        return c;
    };
    v.push_back(winkit::Make_Control(1490, K::Label, "IRF File:", 0, 0));
    v.push_back(winkit::Make_Control(1460, K::Edit, "", 0, 1));
    v.push_back(winkit::Make_Control(1105, K::Button, "Browse", 0, 2));
    v.push_back(winkit::Make_Control(1459, K::Button, "Load", 0, 3));
    v.push_back(winkit::Make_Control(1458, K::Button, "Save", 0, 4));
    v.push_back(winkit::Make_Control(1491, K::Label, "TITLE", 1, 0));
    v.push_back(winkit::Make_Control(1463, K::Edit, "", 1, 1, 1, 2));
    v.push_back(winkit::Make_Control(1492, K::Label, "IRESO", 1, 3));
    auto ireso = winkit::Make_Control(1488, K::Integer, "", 1, 4);
    ireso.minimum = -1;
    ireso.maximum = 6;
    v.push_back(ireso);
    auto tabs = winkit::Make_Control(1131, K::Tabs, "", 2, 0, 1, 5);
    tabs.items = {"X-Ray / Neutron (CW)", "Gaussian - Lorentzian Table", "T.O.F."};
    v.push_back(tabs);
    for (int page : {Cw_Page, Tof_Page}) {
        v.push_back(on(winkit::Make_Control(jobt_check(page), K::Check, "JOBT", 0, 0), page));
        auto list = on(winkit::Make_Control(jobt_list(page), K::Combo, "", 0, 1, 1, 3), page);
        list.items = Job_Items;
        v.push_back(list);
    }
    v.push_back(on(winkit::Make_Control(1467, K::Check, "PROF", 1, 0), Cw_Page));
    auto profile = on(winkit::Make_Control(1470, K::Combo, "", 1, 1, 1, 3), Cw_Page);
    profile.items = Profile_Items;
    v.push_back(profile);
    auto shapes = grid_of(1461, {"Shape_1", "Shape_2", "Shape_3"}, 2, Cw_Page);
    v.push_back(shapes);
    v.push_back(on(winkit::Make_Control(1496, K::Check, "GEOM", 3, 0), Cw_Page));
    auto geometry = on(winkit::Make_Control(1499, K::Combo, "", 3, 1, 1, 2), Cw_Page);
    geometry.items = Geometry_Items;
    v.push_back(geometry);
    v.push_back(on(winkit::Make_Control(1500, K::Real, "", 3, 3), Cw_Page));
    int row[4] = {0, 4, 2, 1};
    for (std::size_t k = 0; k < value_keys().size(); ++k) {
        const Value_Key& key = value_keys()[k];
        v.push_back(
            on(winkit::Make_Control(key.check, K::Check, key.key, row[key.page], 0), key.page));
        if (key.grid)
            v.push_back(grid_of(key.control, Grid_Titles[k], row[key.page], key.page));
        else
            v.push_back(
                on(winkit::Make_Control(key.control, K::Real, "", row[key.page], 1), key.page));
        ++row[key.page];
    }
    v.push_back(on(winkit::Make_Control(1484, K::Check, "UVW", row[Cw_Page], 0), Cw_Page));
    auto uvw = grid_of(1485, {"U_ins", "V_ins", "W_ins", "X_ins", "Y_ins", "Z_ins"}, row[Cw_Page],
                       Cw_Page);
    v.push_back(uvw);
    v.push_back(on(winkit::Make_Control(1487, K::Label, "N. of Points:", 0, 0), Table_Page));
    auto points = on(winkit::Make_Control(1493, K::Integer, "", 0, 1), Table_Page);
    points.minimum = 0;
    points.maximum = Max_Points;
    v.push_back(points);
    v.push_back(grid_of(1489,
                        {"N", "2Theta", "HG(2Th)", "HL(2Th)", "N", "2Theta", "HG(2Th)", "HL(2Th)"},
                        1, Table_Page));
    v.push_back(winkit::Make_Control(1486, K::Button, "Exit", 3, 4));
    return d;
}

// ----- the dialog's fields

void key_fields(int check) {
    const bool on = winkit::Dlg_Get_Check(check);
    if (check == 1501 || check == 2501) winkit::Dlg_Enable(check == 1501 ? 1465 : 2465, on);
    if (check == 1467) {
        winkit::Dlg_Enable(1470, on);
        winkit::Dlg_Enable(1461, on && winkit::Dlg_Get_Combo(1470) != 10);
    }
    if (check == 1496) {
        winkit::Dlg_Enable(1499, on);
        const int g = winkit::Dlg_Get_Combo(1499);
        winkit::Dlg_Enable(1500, on && (g == 3 || g == 4 || g == 6));
    }
    if (check == 1484) winkit::Dlg_Enable(1485, on);
    for (const auto& key : value_keys())
        if (key.check == check) winkit::Dlg_Enable(key.control, on);
}

std::vector<int> all_checks() {
    std::vector<int> checks = {1501, 2501, 1467, 1496, 1484};
    for (const auto& key : value_keys()) checks.push_back(key.check);
    return checks;
}

void point_rows(int n) {
    winkit::Dlg_Enable(1489, n > 0);
    for (int r = 1; r <= Table_Rows; ++r)
        for (int c = 1; c <= 8; ++c) {
            const bool used = r <= (n + 1) / 2 && !(n % 2 == 1 && r == (n + 1) / 2 && c >= 5);
            if (!used) winkit::Dlg_Grid_Put_Text(1489, r, c, "");
            winkit::Dlg_Grid_State(1489, r, c, used ? winkit::Cell_Enabled : winkit::Cell_Disabled);
        }
}

void show_page(int type) {
    const int page = page_of_type(type);
    if (page != 0) winkit::Dlg_Put_Tab(1131, page);
}

float cell_value(int grid, int row, int column) {
    float v = 0.0f;
    winkit::Dlg_Grid_Get_Real(grid, row, column, v);
    return winkit::Dlg_Last_Error() == 0 ? v : 0.0f;
}

float field_value(int field) {
    float v = 0.0f;
    winkit::Dlg_Get_Real(field, v);
    return winkit::Dlg_Last_Error() == 0 ? v : 0.0f;
}

std::vector<float> key_values(const Value_Key& key, int type) {
    std::vector<float> values;
    const int count = key.check == 1472 && type == 6 ? 1 : key.count;
    for (int c = 1; c <= count; ++c)
        values.push_back(key.grid ? cell_value(key.control, 1, c) : field_value(key.control));
    return values;
}

std::string values_text(const std::vector<float>& values, const char* format) {
    std::string text;
    for (float v : values) text += rt::Format_Text(format, v);
    return text;
}

// ----- reading a file

struct Irf_Content {
    std::string title;
    int job_item = 0;
    bool job = false;
    std::map<std::string, std::vector<float>> keys;
    int profile = -1;
    int geometry_item = 0;
    float geometry_value = 0.0f;
    int points = 0;
    std::vector<std::array<float, 3>> table;
    std::vector<std::array<float, 6>> uvw;
};

std::vector<float> numbers_of(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = ' ';
    quarnel::Array<float, 1> reals(12);
    quarnel::Array<int, 1> integers(12);
    int count = 0;
    quarnel::GETNUM(quarnel::Trimmed(s.substr(std::min(s.find_first_not_of(' '), s.size()))), reals,
                    integers, count);
    std::vector<float> v;
    for (int k = 1; k <= count; ++k) v.push_back(reals(k));
    return v;
}

std::string first_word(std::string_view text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    const auto end = text.find(' ', start);
    return quarnel::Upper_Case(text.substr(
        start,
        std::min<std::size_t>(4, (end == std::string_view::npos ? text.size() : end) - start)));
}

bool read_irf(const std::string& path, int type, Irf_Content& irf) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return false;
    quarnel::runtime::Drop_Byte_Order_Mark(line);
    auto clean = [](std::string& l) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        const auto first = l.find_first_not_of(' ');
        l = first == std::string::npos ? std::string() : l.substr(first);
    };
    clean(line);
    irf.title =
        std::string(quarnel::Trimmed(line.substr(0, std::min<std::size_t>(150, line.size()))));
    while (std::getline(file, line)) {
        clean(line);
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        std::string key = line.substr(0, std::min<std::size_t>(5, line.size()));
        key = quarnel::Upper_Case(key.substr(0, key.find(' ')));
        const std::size_t column = key.size() + 1;
        const std::string rest = line.size() >= column ? line.substr(column - 1) : std::string();
        if (key == "JOBT") {
            irf.job = true;
            const std::string word = first_word(rest);
            for (std::size_t k = 0; k < Job_Keys.size(); ++k)
                if (word == Job_Keys[k]) irf.job_item = int(k) + 1;
            continue;
        }
        if (key == "GEOM") {
            const std::string word = first_word(rest);
            for (std::size_t k = 0; k < Geometry_Keys.size(); ++k)
                if (word == Geometry_Keys[k]) irf.geometry_item = int(k) + 1;
            const std::size_t at = irf.geometry_item == 4 ? 10 : 11;
            if (irf.geometry_item == 3 || irf.geometry_item == 4 || irf.geometry_item == 6) {
                const auto v = numbers_of(line.size() >= at ? line.substr(at - 1) : "");
                if (v.size() == 1) irf.geometry_value = v[0];
            }
            continue;
        }
        const std::vector<float> values = numbers_of(rest);
        if (key == "PROF") {
            if (values.size() >= 1) {
                irf.profile = static_cast<int>(values[0]);
                irf.keys["PROF"] = values;
            }
            continue;
        }
        bool known = false;
        for (const auto& k : value_keys()) {
            if (key != k.key) continue;
            known = true;
            std::size_t want = static_cast<std::size_t>(k.count);
            if (key == "D2TOF" && type == 6) want = 1;
            if (values.size() == want) irf.keys[key] = values;
        }
        if (known) continue;
        const std::vector<float> numbers = numbers_of(line);
        if (numbers.size() == 1) irf.points = std::min(static_cast<int>(numbers[0]), Max_Points);
        if (numbers.size() == 3 && irf.table.size() < std::size_t(Max_Points))
            irf.table.push_back({numbers[0], numbers[1], numbers[2]});
        if (numbers.size() == 6 && irf.uvw.size() < 2)
            irf.uvw.push_back(
                {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]});
    }
    return true;
}

void clear_fields() {
    for (int check : all_checks()) {
        winkit::Dlg_Put_Check(check, false);
        key_fields(check);
    }
    for (const auto& key : value_keys()) {
        if (key.grid) {
            winkit::Dlg_Grid_Rows(key.control, 1);
            for (int c = 1; c <= key.count; ++c) winkit::Dlg_Grid_Put_Text(key.control, 1, c, "");
        } else {
            winkit::Dlg_Put_Text(key.control, "");
        }
    }
}

void fill_dialog(const Irf_Content& irf, int type) {
    winkit::Dlg_Put_Text(1463, irf.title);
    winkit::Dlg_Put_Integer(1488, type);
    const int page = page_of_type(type);
    if (page == 0) return;
    show_page(type);
    clear_fields();
    if (irf.job && page != Table_Page) {
        winkit::Dlg_Put_Check(jobt_check(page), true);
        if (irf.job_item > 0) winkit::Dlg_Put_Combo(jobt_list(page), irf.job_item);
        key_fields(jobt_check(page));
    }
    if (page == Table_Page) {
        const int n = std::min<int>(irf.points, static_cast<int>(irf.table.size()));
        winkit::Dlg_Put_Integer(1493, n);
        point_rows(n);
        for (int k = 1; k <= n; ++k) {
            const int r = (k + 1) / 2, c = k % 2 == 1 ? 1 : 5;
            winkit::Dlg_Grid_Put_Text(1489, r, c, rt::Format_Text("(i2.2)", k));
            const auto& p = irf.table[std::size_t(k - 1)];
            for (int j = 0; j < 3; ++j)
                winkit::Dlg_Grid_Put_Real(1489, r, c + 1 + j, p[std::size_t(j)], "(f12.4)");
        }
        return;
    }
    if (const auto it = irf.keys.find("PROF"); it != irf.keys.end() && page == Cw_Page) {
        winkit::Dlg_Put_Check(1467, true);
        for (std::size_t k = 0; k < Profile_Numbers.size(); ++k)
            if (Profile_Numbers[k] == irf.profile) winkit::Dlg_Put_Combo(1470, int(k) + 1);
        for (std::size_t c = 1; c < it->second.size() && c <= 3; ++c)
            winkit::Dlg_Grid_Put_Real(1461, 1, int(c), it->second[c], "(f12.4)");
        key_fields(1467);
    }
    if (irf.geometry_item > 0 && page == Cw_Page) {
        winkit::Dlg_Put_Check(1496, true);
        winkit::Dlg_Put_Combo(1499, irf.geometry_item);
        if (irf.geometry_item == 3 || irf.geometry_item == 4 || irf.geometry_item == 6)
            winkit::Dlg_Put_Real(1500, irf.geometry_value, "(f12.4)");
        key_fields(1496);
    }
    for (const auto& key : value_keys()) {
        const auto it = irf.keys.find(key.key);
        if (it == irf.keys.end() || key.page != page) continue;
        winkit::Dlg_Put_Check(key.check, true);
        for (std::size_t c = 0; c < it->second.size(); ++c) {
            if (key.grid)
                winkit::Dlg_Grid_Put_Real(key.control, 1, int(c) + 1, it->second[c], "(f12.4)");
            else
                winkit::Dlg_Put_Real(key.control, it->second[c], "(f12.4)");
        }
        key_fields(key.check);
    }
    if (!irf.uvw.empty() && page == Cw_Page) {
        winkit::Dlg_Put_Check(1484, true);
        winkit::Dlg_Grid_Rows(1485, 2);
        for (std::size_t r = 0; r < irf.uvw.size(); ++r)
            for (int c = 0; c < 6; ++c)
                winkit::Dlg_Grid_Put_Real(1485, int(r) + 1, c + 1, irf.uvw[r][std::size_t(c)],
                                          "(f12.5)");
        key_fields(1484);
    }
}

// ----- writing a file

bool write_irf(const std::string& path, std::string& message) {
    std::string title(quarnel::Trimmed(winkit::Dlg_Get_Text(1463)));
    int type = 0;
    winkit::Dlg_Get_Integer(1488, type);
    const int page = page_of_type(type);
    int job = 0;
    if (page != 0 && page != Table_Page && winkit::Dlg_Get_Check(jobt_check(page))) {
        job = winkit::Dlg_Get_Combo(jobt_list(page));
        if ((page == Cw_Page && job >= 5) || (page == Tof_Page && job >= 1 && job <= 4)) {
            message = "JOBT and IRESO are incompatible!";
            return false;
        }
    }
    std::vector<std::string> lines;
    if (title.find("ireso") == std::string::npos)
        title += " ireso " + rt::Format_Text("(i4)", type);
    lines.push_back(title);
    if (page != 0 && page != Table_Page && winkit::Dlg_Get_Check(jobt_check(page))) {
        lines.push_back("!       JOBT");
        if (job >= 1) lines.push_back(std::string("JOBT ") + Job_Keys[std::size_t(job - 1)]);
    }
    auto block = [&](const Value_Key& key) {
        if (!winkit::Dlg_Get_Check(key.check) || key.page != page) return;
        const std::vector<float> values = key_values(key, type);
        const char* comment = key.check == 1472 && type == 6 ? "!      Dtt1_i" : key.comment;
        lines.push_back(comment);
        lines.push_back(std::string(key.key) + " " + values_text(values, key.format));
    };
    if (page == Cw_Page) {
        if (winkit::Dlg_Get_Check(1467)) {
            const int item = winkit::Dlg_Get_Combo(1470);
            const int number = item >= 1 ? Profile_Numbers[std::size_t(item - 1)] : 0;
            std::vector<float> shapes(3, 0.0f);
            if (item != 10)
                for (int c = 1; c <= 3; ++c) shapes[std::size_t(c - 1)] = cell_value(1461, 1, c);
            lines.push_back("!      Profile      Shape_1     Shape_2     Shape_3");
            lines.push_back("PROF " + rt::Format_Text("(i6)", number) + "   " +
                            values_text(shapes, "(f12.4)"));
        }
        block(value_keys()[0]);
        if (winkit::Dlg_Get_Check(1496)) {
            const int g = std::max(winkit::Dlg_Get_Combo(1499), 1);
            lines.push_back("!   Geometry Type");
            std::string text = std::string("GEOM ") + Geometry_Keys[std::size_t(g - 1)];
            if (g == 3 || g == 4 || g == 6)
                text += " " + rt::Format_Text("(f12.4)", field_value(1500));
            lines.push_back(text);
        }
        for (std::size_t k = 1; k <= 4; ++k) block(value_keys()[k]);
        if (winkit::Dlg_Get_Check(1484)) {
            lines.push_back(
                type == -1
                    ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst"
                    : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst");
            std::vector<float> first, second;
            for (int c = 1; c <= 6; ++c) first.push_back(cell_value(1485, 1, c));
            for (int c = 1; c <= 6; ++c) {
                float v = 0.0f;
                winkit::Dlg_Grid_Get_Real(1485, 2, c, v);
                if (winkit::Dlg_Last_Error() != 0) break;
                second.push_back(v);
            }
            lines.push_back(values_text(first, "(f12.5)"));
            if (!second.empty()) {
                second.resize(6, 0.0f);
                lines.push_back(values_text(second, "(f12.5)"));
            }
        }
    } else if (page == Table_Page) {
        int n = 0;
        winkit::Dlg_Get_Integer(1493, n);
        lines.push_back("!   Points");
        lines.push_back(rt::Format_Text("(i4)", n));
        lines.push_back("!     2-Theta     Gaussian-HW   Lorentzian-HW");
        for (int k = 1; k <= n; ++k) {
            const int r = (k + 1) / 2, c = k % 2 == 1 ? 2 : 6;
            lines.push_back(rt::Format_Text("(f15.4,2f15.6)", cell_value(1489, r, c),
                                            cell_value(1489, r, c + 1),
                                            cell_value(1489, r, c + 2)));
        }
    } else if (page == Tof_Page) {
        for (const auto& key : value_keys())
            if (key.page == Tof_Page) block(key);
    }
    rt::Whole_File file(path);
    for (const auto& line : lines) file << line << '\n';
    if (!file.Close()) {
        message = "The file " + path + " could not be written";
        return false;
    }
    return true;
}

}  // namespace

int Read_IRF_Resolution_Type(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return 0;
    quarnel::runtime::Drop_Byte_Order_Mark(line);
    line = line.substr(0, std::min<std::size_t>(150, line.size()));
    const auto at = line.find("ireso");
    if (at == std::string::npos) return 0;
    std::string rest = line.substr(at);
    quarnel::Cut_First_Word(rest);
    const std::vector<float> numbers = numbers_of(rest);
    return numbers.size() == 1 ? static_cast<int>(numbers[0]) : 0;
}

void Edit_IRF_Template() {
    auto opening = [] {
        winkit::Dlg_Put_Integer(1488, 1);
        for (const auto& key : value_keys())
            if (key.grid) winkit::Dlg_Grid_Rows(key.control, 1);
        winkit::Dlg_Grid_Rows(1461, 1);
        winkit::Dlg_Grid_Rows(1485, 2);
        winkit::Dlg_Grid_Row_Title(1485, 1, "Lambda1");
        winkit::Dlg_Grid_Row_Title(1485, 2, "Lambda2");
        winkit::Dlg_Grid_Rows(1489, Table_Rows);
        point_rows(0);
        clear_fields();
        show_page(1);
    };
    auto name = [] {
        // The name is taken without an extension; one typed with ".irf" is not doubled.
        std::string n(quarnel::Trimmed(winkit::Dlg_Get_Text(1460)));
        if (n.size() > 4 && quarnel::Upper_Case(n.substr(n.size() - 4)) == ".IRF")
            n.resize(n.size() - 4);
        return n;
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [](int id) {
        if (id == 1488) {
            int type = 0;
            winkit::Dlg_Get_Integer(1488, type);
            if (type == 0)
                quarnel::Report_Error("Zero value is not permitted");
            else
                show_page(type);
            return;
        }
        if (id == 1493) {
            int n = 0;
            winkit::Dlg_Get_Integer(1493, n);
            point_rows(n);
            return;
        }
        if (id == 1499) key_fields(1496);
        if (id == 1470) key_fields(1467);
        for (int check : all_checks())
            if (check == id) key_fields(id);
    };
    handlers.button = [&](int button) {
        if (button == 1486 || button == 2) return true;
        if (button == 1105) {
            const auto chosen = winkit::Open_File_Dialog(
                {"Name of Instrumental Resolution File|*.irf|", "", "Template Files for Marlinde"});
            if (chosen) {
                winkit::Dlg_Put_Text(1460, quarnel::frontend::Without_Extension(*chosen));
            }
            return false;
        }
        if (button != 1458 && button != 1459) return false;
        const std::string file = name();
        if (file.empty()) {
            quarnel::Report_Error("You need introduce the name of the IRF file");
            return false;
        }
        if (button == 1458) {
            std::string message;
            if (!write_irf(file + ".irf", message)) quarnel::Report_Error(message);
            return false;
        }
        const int type = Read_IRF_Resolution_Type(file + ".irf");
        Irf_Content irf;
        if (!read_irf(file + ".irf", type, irf)) {
            quarnel::Report_Error("Error reading IRF File! " + file + ".irf");
            return false;
        }
        fill_dialog(irf, type);
        return false;
    };
    Run_Opened_Dialog(irf_resource(), handlers, opening);
}

}  // namespace ondrel
