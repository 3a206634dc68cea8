// The resolution-file template (305): an instrumental resolution file made, shown or changed
// through its keys, in the layout the engine's resolution reader reads. The job is not touched.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

#include "engine/data/free_numbers.h"
#include "engine/data/resolution_file.h"
#include "engine/storage/instrument_resolution.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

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

// A value of a checked key, from a grid cell or a real field: an empty one gives 0; one the kit
// refuses (its box names the field, the text typed stays) gives nothing, and the save stops.
std::optional<float> cell_value(int grid, int row, int column) {
    float v = 0.0f;
    winkit::Dlg_Grid_Get_Real(grid, row, column, v);
    if (winkit::Dlg_Last_Error() == 0) return v;
    if (quarnel::Trimmed_Both(winkit::Dlg_Grid_Get_Text(grid, row, column), " \t").empty())
        return 0.0f;
    return std::nullopt;
}

std::optional<float> field_value(int field) {
    float v = 0.0f;
    winkit::Dlg_Get_Real(field, v);
    if (winkit::Dlg_Last_Error() == 0) return v;
    if (quarnel::Trimmed_Both(winkit::Dlg_Get_Text(field), " \t").empty()) return 0.0f;
    return std::nullopt;
}

bool key_values(const Value_Key& key, int type, std::vector<float>& values) {
    const int count = key.check == 1472 && type == 6 ? 1 : key.count;
    for (int c = 1; c <= count; ++c) {
        const auto v = key.grid ? cell_value(key.control, 1, c) : field_value(key.control);
        if (!v) return false;
        values.push_back(*v);
    }
    return true;
}

// The values of a key in their columns; one too wide for its field is written whole, apart from
// its neighbour, as the engine reads the line by its words: asterisks would be no number.
std::string values_text(const std::vector<float>& values, const char* format) {
    std::string text;
    for (float v : values) {
        const std::string piece = rt::Format_Text_Whole(format, v);
        if (!text.empty() && !piece.empty() && piece[0] != ' ') text += ' ';
        text += piece;
    }
    return text;
}

// ----- reading a file
//
// A file is read as the engine's resolution reader reads the section of the first pattern that
// names it (engine/data/resolution_file.cpp): keys known by the text they begin with, each
// word of their values held to the grammar of a number and the values of a line read whole
// (none short, no number after them), the job and geometry words by the engine's rules, the
// tables through the engine's own reading of them, lines of the reader's 132 characters, the
// section of a constant-wavelength file ending with its U-V-W rows, that of a time-of-flight
// file at END, the table after its points; what follows is another pattern's and is kept as it
// stands by a save. Where the engine would stop the run, the template refuses the file naming
// it and the line.

constexpr std::size_t Reader_Line_Length = 132;
using engine::Max_Table_Points;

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
    // The file's text, its lines and where the section read ends among them.
    std::string text;
    std::vector<std::string> lines;
    std::size_t section_end = 0;
};

class Irf_Reader {
  public:
    Irf_Reader(std::string path, const std::vector<std::string>& lines)
        : path_(std::move(path)), lines_(lines) {}

    // The next line as the reader takes it: tabs, form feeds, vertical tabs and no-break spaces
    // as blanks, left-adjusted; false at the end of the file or once the file is refused.
    bool next(std::string& line) {
        if (!refusal_.empty() || at_ >= lines_.size()) return false;
        line = lines_[at_++];
        if (const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
            fault != quarnel::Line_Fault::None) {
            refuse("the line " + quarnel::Line_Fault_Description(fault));
            return false;
        }
        const bool beyond = line.size() > Reader_Line_Length &&
                            line.find_first_not_of(' ', Reader_Line_Length) != std::string::npos;
        const std::size_t first = line.find_first_not_of(' ');
        line.erase(0, first == std::string::npos ? line.size() : first);
        const bool note = line.empty() || line[0] == '!' || line[0] == '#';
        if (!note && beyond) {
            refuse("the line runs beyond the " + std::to_string(Reader_Line_Length) +
                   " characters of a line of a resolution file");
            return false;
        }
        return true;
    }
    // Gives the line read last back, for the next call.
    void back() {
        if (at_ > 1) --at_;
    }
    // The number of the next line in the file (that of the line after the one read last).
    std::size_t position() const { return at_; }
    void refuse(const std::string& what) { refuse_at(at_, what); }
    void refuse_at(std::size_t line, const std::string& what) {
        if (!refusal_.empty()) return;
        refusal_ =
            "Error reading IRF File! " + path_ + ", line " + std::to_string(line) + ": " + what;
        refused_line_ = line;
        reason_ = what;
    }
    const std::string& refusal() const { return refusal_; }
    // The line refused (from 1) and why, without the file's name.
    std::size_t refused_line() const { return refused_line_; }
    const std::string& reason() const { return reason_; }

  private:
    std::string path_;
    const std::vector<std::string>& lines_;
    std::size_t at_ = 1;
    std::string refusal_, reason_;
    std::size_t refused_line_ = 0;
};

// The numbers GETNUM reads from a text (commas as blanks), for the type after "ireso".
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

std::string_view after(std::string_view line, std::size_t n) {
    return n < line.size() ? line.substr(n) : std::string_view{};
}

bool begins(std::string_view line, std::string_view key) {
    return line.substr(0, key.size()) == key;
}

// Reads `values.size()` reals (the first an integer where `integer_first`) from `text` as a
// list-directed read does, each word first held to the grammar of a number; false, the file
// refused, when a word is none or the text holds fewer values.
bool read_values(Irf_Reader& r, std::string_view text, std::string_view line, std::string_view what,
                 std::vector<float>& values, bool integer_first = false) {
    const std::size_t n = values.size();
    std::string kinds(n, 'f');
    if (integer_first && n > 0) kinds[0] = 'i';
    const std::string bad = engine::free_numbers::List_Refusal(text, kinds, {}, line);
    if (!bad.empty()) {
        r.refuse(bad);
        return false;
    }
    std::array<float, 6> v{};
    int first = 0;
    // The values a line of n numbers fills (an integer first where the key has one).
    const auto by_count = [&](const auto& reader, std::array<float, 6>& w, int& f) {
        switch (integer_first ? 10 + n : n) {
            case 1:
                return reader(w[0]);
            case 2:
                return reader(w[0], w[1]);
            case 3:
                return reader(w[0], w[1], w[2]);
            case 4:
                return reader(w[0], w[1], w[2], w[3]);
            case 5:
                return reader(w[0], w[1], w[2], w[3], w[4]);
            case 6:
                return reader(w[0], w[1], w[2], w[3], w[4], w[5]);
            case 14:
                return reader(f, w[1], w[2], w[3]);
            case 11:
                return reader(f);
            default:
                return static_cast<int>(rt::IO_End);
        }
    };
    const int status =
        by_count([&](auto&... items) { return rt::Read_List(text, items...); }, v, first);
    const std::string takes =
        std::string(what) + " takes " + std::to_string(n) + (n == 1 ? " number" : " numbers");
    if (status != rt::IO_OK) {
        r.refuse(takes + ": " + std::string(quarnel::Trimmed_Both(line)));
        return false;
    }
    // A number after the values is read by nothing (a decimal comma, read as two numbers,
    // shifts the values after it): the engine stops there.
    std::string next;
    std::array<float, 6> again = v;
    int again_first = first;
    const int further = by_count(
        [&](auto&... items) { return rt::Read_List(text, items..., next); }, again, again_first);
    if (further == rt::IO_OK && engine::free_numbers::Taken_For_Number(next)) {
        r.refuse(takes + ", and " + next +
                 " follows them (a decimal comma reads as two numbers): " +
                 std::string(quarnel::Trimmed_Both(line)));
        return false;
    }
    if (integer_first) v[0] = static_cast<float>(first);
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), values.begin());
    return true;
}

// The values of a key line, read from the text right after the key.
bool key_line(Irf_Reader& r, std::string_view line, std::string_view key, std::size_t count,
              std::vector<float>& values, bool integer_first = false) {
    values.assign(count, 0.0f);
    return read_values(r, after(line, key.size()), line, "the " + std::string(key) + " line",
                       values, integer_first);
}

std::string trimmed(std::string_view line) {
    return std::string(quarnel::Trimmed_Both(line));
}

// The word after the key as the engine reads it (one item of the list, cut to six characters);
// false, the file refused, where there is none, or, unless a value may follow it, where a
// number follows it.
bool word_after(Irf_Reader& r, std::string_view line, std::string_view key, std::string& word,
                bool value_follows = false) {
    const std::string_view text = after(line, key.size());
    std::string w, next;
    if (rt::Read_List(text, w) != rt::IO_OK || w.empty()) {
        r.refuse("the " + std::string(key) + " line takes a word: " + trimmed(line));
        return false;
    }
    if (!value_follows && rt::Read_List(text, w, next) == rt::IO_OK &&
        engine::free_numbers::Taken_For_Number(next)) {
        r.refuse("the " + std::string(key) + " line takes a word and no number: " + trimmed(line));
        return false;
    }
    word = w.substr(0, 6);
    return true;
}

// The job of a JOBT line, by the engine's rules for its words, as the item of the job list.
bool job_line(Irf_Reader& r, std::string_view line, bool time_of_flight, Irf_Content& irf) {
    std::string word;
    if (!word_after(r, line, "JOBT", word)) return false;
    const std::optional<int> job =
        engine::Resolution_Job_Word(word, time_of_flight ? -1 : 0, time_of_flight);
    if (!job) {
        r.refuse(std::string("the word of the JOBT line begins with none of ") +
                 (time_of_flight ? "TOF and TOFC" : "XR, XRC, NEUT and NEUC") +
                 " (in capitals or in small letters): " + trimmed(line));
        return false;
    }
    static constexpr std::array<int, 6> jobs = {0, 2, 1, 3, -1, -3};
    irf.job = true;
    irf.job_item = int(std::find(jobs.begin(), jobs.end(), *job) - jobs.begin()) + 1;
    return true;
}

// The wavelengths of a WAVE line, held to the engine's rule: one above 0, and a second one
// (where the ratio is not 0) within a tenth of it.
bool wave_line(Irf_Reader& r, std::string_view line, Irf_Content& irf) {
    std::vector<float> v;
    if (!key_line(r, line, "WAVE", 3, v)) return false;
    const bool second = v[1] == 0.0f ? v[2] == 0.0f : std::fabs(v[1] - v[0]) <= 0.1f * v[0];
    if (!(v[0] > 0.0f) || !second) {
        r.refuse(
            "the wavelengths of a WAVE line are one above 0 and a second (where the ratio is "
            "not 0) within a tenth of it: " +
            std::string(quarnel::Trimmed_Both(line)));
        return false;
    }
    irf.keys["WAVE"] = v;
    return true;
}

// The geometry's word by the engine's rules and, for SYNC, PSD and TRMF, the number right after
// their letters where one stands there; a number elsewhere on the line is read by nothing.
bool geometry_line(Irf_Reader& r, std::string_view line, Irf_Content& irf) {
    std::string word;
    if (!word_after(r, line, "GEOM", word, true)) return false;
    const std::optional<int> code = engine::Resolution_Geometry_Word(word);
    if (!code) {
        r.refuse(
            "the word of the GEOM line begins with none of BRAG, DEBY, SYNC, PSD, TRMB and "
            "TRMF (in capitals or in small letters): " +
            trimmed(line));
        return false;
    }
    static constexpr std::array<int, 6> codes = {0, -2, 3, 1, 2, 4};
    static constexpr std::array<std::string_view, 6> letters = {"brag", "deby", "sync",
                                                                "psd",  "trmb", "trmf"};
    const std::size_t k = std::size_t(std::find(codes.begin(), codes.end(), *code) - codes.begin());
    irf.geometry_item = int(k) + 1;
    const int g = irf.geometry_item;
    if (g != 3 && g != 4 && g != 6) return word_after(r, line, "GEOM", word);
    std::size_t at = line.find(letters[k]);
    if (at == std::string_view::npos) at = line.find(Geometry_Keys[k]);
    const std::string_view rest =
        at == std::string_view::npos ? std::string_view{} : after(line, at + letters[k].size());
    const std::vector<quarnel::Line_Word> words = quarnel::Record_Words(rest, {});
    const auto word_at = [&](const quarnel::Line_Word& w) {
        return rest.substr(w.start, w.end - w.start);
    };
    if (!words.empty() && engine::free_numbers::Taken_For_Number(word_at(words[0]))) {
        std::vector<float> v(1);
        if (!read_values(r, rest, line, "the GEOM line", v)) return false;
        irf.geometry_value = v[0];
        return true;
    }
    for (const quarnel::Line_Word& w : words)
        if (engine::free_numbers::Taken_For_Number(word_at(w))) {
            r.refuse("the number " + std::string(word_at(w)) +
                     " of the GEOM line is not read: a geometry's value stands right after its "
                     "letters SYNC, PSD or TRMF (GEOM SYNC 0.91): " +
                     trimmed(line));
            return false;
        }
    return true;
}

bool is_number_start(std::string_view line) {
    const auto words = quarnel::Record_Words(line, {});
    return !words.empty() && engine::free_numbers::Taken_For_Number(
                                 line.substr(words[0].start, words[0].end - words[0].start));
}

void read_constant_wavelength(Irf_Reader& r, Irf_Content& irf) {
    std::string line;
    std::vector<float> v;
    while (r.next(line)) {
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        if (begins(line, "JOBT")) {
            if (!job_line(r, line, false, irf)) return;
        } else if (begins(line, "WAVE")) {
            wave_line(r, line, irf);
        } else if (begins(line, "THRG") || begins(line, "ENRG")) {
            if (key_line(r, line, "THRG", 3, v) && begins(line, "THRG")) irf.keys["THRG"] = v;
        } else if (begins(line, "S2ENRG")) {
            key_line(r, line, "S2ENRG", 3, v);
        } else if (begins(line, "TWOTH")) {
            key_line(r, line, "TWOTH", 1, v);
        } else if (begins(line, "CTHM")) {
            if (key_line(r, line, "CTHM", 1, v)) irf.keys["CTHM"] = v;
        } else if (begins(line, "RKK")) {
            if (key_line(r, line, "RKK", 1, v)) irf.keys["RKK"] = v;
        } else if (begins(line, "GEOM")) {
            geometry_line(r, line, irf);
        } else if (begins(line, "PROF")) {
            if (key_line(r, line, "PROF", 4, v, true)) {
                irf.profile = static_cast<int>(v[0]);
                irf.keys["PROF"] = v;
            }
        } else if (begins(line, "ASYM")) {
            if (key_line(r, line, "ASYM", 2, v)) irf.keys["ASYM"] = v;
        } else {
            // The first U-V-W row ends the section, with the second where the next line holds
            // one; a line there that begins as a number holds the second row or is refused.
            if (!is_number_start(line)) {
                r.refuse(
                    "no keyword of a resolution file, nor the six numbers U V W X Y Z of its "
                    "widths: " +
                    trimmed(line));
                return;
            }
            v.assign(6, 0.0f);
            if (!read_values(r, line, line, "a line of widths (U V W X Y Z)", v)) return;
            irf.uvw.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
            if (r.next(line)) {
                if (is_number_start(line)) {
                    if (!read_values(r, line, line, "a line of widths (U V W X Y Z)", v)) return;
                    irf.uvw.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
                } else {
                    r.back();
                }
            }
            return;
        }
    }
}

// The values of a table or list from the next line on, read as the engine reads them; false,
// the file refused at the line the engine names, where they cannot be read whole.
bool free_values(Irf_Reader& r, std::vector<float>& values, std::string_view what) {
    int number = static_cast<int>(r.position());
    const std::string refusal = engine::Read_Free_Resolution_Values(
        [&r](std::string& line, int& at) {
            if (!r.next(line)) return false;
            at = static_cast<int>(r.position());
            return true;
        },
        values, what, number);
    if (refusal.empty()) return true;
    r.refuse_at(std::size_t(number), refusal);
    return false;
}

// The points of the table: their count, then three values each over as many lines as they take.
void read_table(Irf_Reader& r, Irf_Content& irf) {
    std::string line;
    std::vector<float> v;
    while (r.next(line)) {
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        if (begins(line, "WAVE")) {
            Irf_Content ignored;
            wave_line(r, line, ignored);
            continue;
        }
        if (begins(line, "S2ENRG")) {
            key_line(r, line, "S2ENRG", 3, v);
            continue;
        }
        v.assign(1, 0.0f);
        if (!read_values(r, line, line, "the count line of the lookup table", v, true)) return;
        const int count = static_cast<int>(v[0]);
        if (count < 0) {
            r.refuse("the count of a table is below 0: " + trimmed(line));
            return;
        }
        if (count > Max_Table_Points) {
            r.refuse("a table of more than " + std::to_string(Max_Table_Points) + " rows");
            return;
        }
        irf.points = count;
        std::vector<float> values(std::size_t(3 * count));
        if (!free_values(r, values, "the lookup table")) return;
        for (int k = 0; k < count && k < Max_Points; ++k)
            irf.table.push_back({values[std::size_t(3 * k)], values[std::size_t(3 * k + 1)],
                                 values[std::size_t(3 * k + 2)]});
        return;
    }
    if (r.refusal().empty()) r.refuse("the file ends before the table");
}

// A list of the time-of-flight section that the template does not show: its rows are held to
// the grammar as the engine reads them, so that the file is refused where the engine stops.
void pass_list(Irf_Reader& r, std::string_view line, std::string_view key, int per_row, bool rows) {
    std::vector<float> v;
    if (!key_line(r, line, key, 1, v, true)) return;
    const int count = static_cast<int>(v[0]);
    if (count < 0) {
        r.refuse("the count of a table is below 0: " + trimmed(line));
        return;
    }
    if (count > Max_Table_Points) {
        r.refuse("a table of more than " + std::to_string(Max_Table_Points) + " rows");
        return;
    }
    if (!rows) {
        std::vector<float> values(std::size_t(per_row * count));
        free_values(r, values, "the " + std::string(key) + " list");
        return;
    }
    std::string row;
    for (int i = 1; i <= count; ++i) {
        if (!r.next(row)) {
            if (r.refusal().empty())
                r.refuse("the file ends before the " + std::to_string(count) +
                         " rows the table announced");
            return;
        }
        v.assign(std::size_t(per_row), 0.0f);
        if (!read_values(r, row, row, "a row of the " + std::string(key) + " list", v)) return;
    }
}

void read_time_of_flight(Irf_Reader& r, int type, Irf_Content& irf) {
    std::string line;
    std::vector<float> v;
    const auto keep = [&](const char* key, std::size_t count) {
        if (key_line(r, line, key, count, v)) irf.keys[key] = v;
    };
    while (r.next(line)) {
        if (begins(line, "END")) {
            r.back();
            return;
        }
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        if (begins(line, "JOBT")) {
            if (!job_line(r, line, true, irf)) return;
        } else if (begins(line, "NPROF") || begins(line, "PROF")) {
            v.assign(1, 0.0f);
            read_values(r, after(line, 5), line,
                        begins(line, "NPROF") ? "the NPROF line" : "the PROF line", v, true);
        } else if (begins(line, "ZD2TOF")) {
            key_line(r, line, "ZD2TOF", type == 5 ? 3 : 2, v);
        } else if (begins(line, "D2TOF")) {
            const std::string text = quarnel::Padded(after(line, 5).substr(0, 127), 127);
            const bool three = type == 5 && engine::Count_Separated_Items(text) == 3;
            if (key_line(r, line, "D2TOF", type == 5 ? (three ? 3 : 2) : 1, v)) {
                v.resize(type == 5 ? 2 : 1);
                irf.keys["D2TOF"] = v;
            }
        } else if (begins(line, "TOFRG")) {
            keep("TOFRG", 3);
        } else if (begins(line, "D2TOT")) {
            keep("D2TOT", 4);
        } else if (begins(line, "ZD2TOT")) {
            key_line(r, line, "ZD2TOT", 5, v);
        } else if (begins(line, "TWOTH")) {
            keep("TWOTH", 1);
        } else if (begins(line, "SIGMA")) {
            keep("SIGMA", 3);
        } else if (begins(line, "GAMMA")) {
            keep("GAMMA", 3);
        } else if (begins(line, "ALFBE")) {
            keep("ALFBE", 4);
        } else if (begins(line, "ALFBT")) {
            keep("ALFBT", 4);
        } else if (begins(line, "LIST_SIG_GAM_ALF_BET_SHIFT")) {
            pass_list(r, line, "LIST_SIG_GAM_ALF_BET_SHIFT", 6, true);
        } else if (begins(line, "LIST_SIG_GAM_ALF_BET")) {
            pass_list(r, line, "LIST_SIG_GAM_ALF_BET", 5, true);
        } else if (begins(line, "LISTALFBET")) {
            pass_list(r, line, "LISTALFBET", 3, false);
        } else if (begins(line, "LIST_SHIFT")) {
            pass_list(r, line, "LIST_SHIFT", 2, false);
        } else if (begins(line, "LISTSIGGAM")) {
            pass_list(r, line, "LISTSIGGAM", 3, false);
        }
    }
}

bool read_irf_text(const std::string& text, const std::string& path, int type, Irf_Content& irf,
                   std::string& message, std::size_t& line, std::string& reason);

// Reads the file's text; false with the message when it cannot be opened or is refused.
bool read_irf(const std::string& path, int type, Irf_Content& irf, std::string& message) {
    std::ifstream in(path, std::ios::binary);
    const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
    if (!in || text.empty()) {
        message = "Error reading IRF File! " + path;
        return false;
    }
    if (const int line = First_Binary_Line(text); line > 0) {
        message = "The file " + path + " is not a text file, as a resolution file is: line " +
                  std::to_string(line) + " holds bytes that no text holds";
        return false;
    }
    std::size_t line = 0;
    std::string reason;
    return read_irf_text(text, path, type, irf, message, line, reason);
}

// The text of a file read as read_irf reads it; `line` and `reason` give the line refused and
// why, where the message is a refusal of a line.
bool read_irf_text(const std::string& text, const std::string& path, int type, Irf_Content& irf,
                   std::string& message, std::size_t& line, std::string& reason) {
    irf.text = text;
    irf.lines = quarnel::Split_Text_Lines(text).lines;
    std::string title = irf.lines[0];
    quarnel::runtime::Drop_Byte_Order_Mark(title);
    if (const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(title);
        fault != quarnel::Line_Fault::None) {
        reason = "the line " + quarnel::Line_Fault_Description(fault);
        message = "Error reading IRF File! " + path + ", line 1: " + reason;
        line = 1;
        return false;
    }
    const auto first = title.find_first_not_of(' ');
    title.erase(0, first == std::string::npos ? title.size() : first);
    irf.title =
        std::string(quarnel::Trimmed(title.substr(0, std::min<std::size_t>(150, title.size()))));
    Irf_Reader reader(path, irf.lines);
    const int page = page_of_type(type);
    if (page == Cw_Page) read_constant_wavelength(reader, irf);
    if (page == Table_Page) read_table(reader, irf);
    if (page == Tof_Page) read_time_of_flight(reader, type, irf);
    if (!reader.refusal().empty()) {
        message = reader.refusal();
        line = reader.refused_line();
        reason = reader.reason();
        return false;
    }
    irf.section_end = page == 0 ? irf.lines.size() : reader.position();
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

// The fields a line is written from, as a refusal names them.
std::string cells_named(int grid, int row, int first, int last) {
    std::string out;
    for (int c = first; c <= last; ++c) {
        if (c > first) out += c == last ? " and " : ", ";
        out += winkit::Dlg_Grid_Cell_Name(grid, row, c);
    }
    return out;
}

// The text of the file from the dialog's fields; false when a field's value was refused (the
// kit's box named it) or with the message of a refusal of the template's own. `fields`, where
// given, gets for each line the fields it is written from (empty for a comment).
bool irf_text(std::string& text, std::string& message, std::vector<std::string>* fields = nullptr) {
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
    std::vector<std::string> from;
    // A line of values and the fields it is written from.
    const auto put = [&](std::string line, std::string named) {
        from.resize(lines.size());
        lines.push_back(std::move(line));
        from.push_back(std::move(named));
    };
    if (title.find("ireso") == std::string::npos)
        title += " ireso " + rt::Format_Text("(i4)", type);
    put(title, winkit::Dlg_Field_Name(1463));
    if (page != 0 && page != Table_Page && winkit::Dlg_Get_Check(jobt_check(page))) {
        lines.push_back("!       JOBT");
        if (job >= 1)
            put(std::string("JOBT ") + Job_Keys[std::size_t(job - 1)],
                winkit::Dlg_Field_Name(jobt_list(page)));
    }
    auto block = [&](const Value_Key& key) {
        if (!winkit::Dlg_Get_Check(key.check) || key.page != page) return true;
        std::vector<float> values;
        if (!key_values(key, type, values)) return false;
        const char* comment = key.check == 1472 && type == 6 ? "!      Dtt1_i" : key.comment;
        lines.push_back(comment);
        put(std::string(key.key) + " " + values_text(values, key.format),
            key.grid ? cells_named(key.control, 1, 1, int(values.size()))
                     : winkit::Dlg_Field_Name(key.control));
        return true;
    };
    if (page == Cw_Page) {
        if (winkit::Dlg_Get_Check(1467)) {
            const int item = winkit::Dlg_Get_Combo(1470);
            const int number = item >= 1 ? Profile_Numbers[std::size_t(item - 1)] : 0;
            std::vector<float> shapes(3, 0.0f);
            if (item != 10)
                for (int c = 1; c <= 3; ++c) {
                    const auto v = cell_value(1461, 1, c);
                    if (!v) return false;
                    shapes[std::size_t(c - 1)] = *v;
                }
            lines.push_back("!      Profile      Shape_1     Shape_2     Shape_3");
            put("PROF " + rt::Format_Text("(i6)", number) + "   " + values_text(shapes, "(f12.4)"),
                cells_named(1461, 1, 1, 3));
        }
        if (!block(value_keys()[0])) return false;
        if (winkit::Dlg_Get_Check(1496)) {
            const int g = std::max(winkit::Dlg_Get_Combo(1499), 1);
            std::string line = std::string("GEOM ") + Geometry_Keys[std::size_t(g - 1)];
            if (g == 3 || g == 4 || g == 6) {
                const auto v = field_value(1500);
                if (!v) return false;
                line += " " + rt::Format_Text_Whole("(f12.4)", *v);
            }
            lines.push_back("!   Geometry Type");
            put(line, winkit::Dlg_Field_Name(g == 3 || g == 4 || g == 6 ? 1500 : 1499));
        }
        for (std::size_t k = 1; k <= 4; ++k)
            if (!block(value_keys()[k])) return false;
        if (winkit::Dlg_Get_Check(1484)) {
            lines.push_back(
                type == -1
                    ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst"
                    : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst");
            std::vector<float> first, second;
            for (int c = 1; c <= 6; ++c) {
                const auto v = cell_value(1485, 1, c);
                if (!v) return false;
                first.push_back(*v);
            }
            // The second row is read up to its first empty cell; a cell of no number stops the
            // save as any other.
            for (int c = 1; c <= 6; ++c) {
                if (quarnel::Trimmed_Both(winkit::Dlg_Grid_Get_Text(1485, 2, c), " \t").empty())
                    break;
                const auto v = cell_value(1485, 2, c);
                if (!v) return false;
                second.push_back(*v);
            }
            put(values_text(first, "(f12.5)"), cells_named(1485, 1, 1, 6));
            if (!second.empty()) {
                const int typed = int(second.size());
                second.resize(6, 0.0f);
                put(values_text(second, "(f12.5)"), cells_named(1485, 2, 1, typed));
            }
        }
    } else if (page == Table_Page) {
        int n = 0;
        winkit::Dlg_Get_Integer(1493, n);
        // The engine reads the points from the line after the count, by their words: a comment
        // there would stop the run (and Load), so both comments stand before the count.
        lines.push_back("!   Points");
        lines.push_back("!     2-Theta     Gaussian-HW   Lorentzian-HW");
        put(rt::Format_Text("(i4)", n), winkit::Dlg_Field_Name(1493));
        for (int k = 1; k <= n; ++k) {
            const int r = (k + 1) / 2, c = k % 2 == 1 ? 2 : 6;
            std::array<float, 3> p{};
            for (int j = 0; j < 3; ++j) {
                const auto v = cell_value(1489, r, c + j);
                if (!v) return false;
                p[std::size_t(j)] = *v;
            }
            put(rt::Format_Text_Whole("(f15.4,2f15.6)", p[0], p[1], p[2]),
                cells_named(1489, r, c, c + 2));
        }
    } else if (page == Tof_Page) {
        for (const auto& key : value_keys())
            if (key.page == Tof_Page && !block(key)) return false;
    }
    text.clear();
    for (const auto& line : lines) text += line + '\n';
    if (fields) {
        from.resize(lines.size());
        *fields = std::move(from);
    }
    return true;
}

// The file the dialog last loaded or saved: its text, the type it was read with, where the
// section the dialog shows ends among its lines, and the template's text of the fields as they
// stood then. A save to that file puts in only what changed since, keeping the user's notes,
// layout and the sections of other patterns; it is replaced without a question.
struct Own_File {
    std::string path, text, written;
    int type = 0;
    std::size_t section_end = 0;
};

// The item of a line of a resolution file, for lining up the file's lines with the template's:
// its keyword, or for a line of numbers what it is by their count.
std::string irf_key(std::string_view line) {
    if (!is_number_start(line)) return quarnel::Keyword_Key(line, 30);
    switch (quarnel::Record_Words(line, {"!"}).size()) {
        case 1:
            return "COUNT";
        case 3:
            return "POINT";
        case 6:
            return "UVW";
        default:
            return "NUMBERS";
    }
}

// The own file with the changes between the template's text of then and `now` put in: the
// title line and the section shown merged, the lines after the section as they stand.
std::string kept_text(const Own_File& own, const std::string& now, int type) {
    const quarnel::Text_Lines file = quarnel::Split_Text_Lines(own.text);
    const quarnel::Text_Lines before = quarnel::Split_Text_Lines(own.written),
                              after = quarnel::Split_Text_Lines(now);
    if (file.lines.empty() || before.lines.empty() || after.lines.empty()) return now;
    const auto body = [](const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
        std::string text;
        for (std::size_t i = from; i < std::min(to, lines.size()); ++i) text += lines[i] + '\n';
        return text;
    };
    quarnel::Kept_Text_Rules rules;
    rules.key = irf_key;
    rules.comment_starts = "!#";
    const std::size_t end = std::min(own.section_end, file.lines.size());
    // A section of another type has nothing of the file's to keep.
    const std::string merged =
        own.type != type ? body(after.lines, 1, after.lines.size())
                         : quarnel::Merge_Kept_Text(
                               body(file.lines, 1, end), body(before.lines, 1, before.lines.size()),
                               body(after.lines, 1, after.lines.size()), rules);
    std::vector<std::string> lines{before.lines[0] == after.lines[0] ? file.lines[0]
                                                                     : after.lines[0]};
    if (!merged.empty())
        for (std::string& l : quarnel::Split_Text_Lines(merged).lines)
            lines.push_back(std::move(l));
    for (std::size_t i = end; i < file.lines.size(); ++i) lines.push_back(file.lines[i]);
    return quarnel::Join_Text_Lines(lines, file);
}

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

const winkit::File_Dialog Irf_Dialog_Files{"Name of Instrumental Resolution File|*.irf|", "",
                                           "Template Files for Marlinde"};

}  // namespace

int Read_IRF_Resolution_Type(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return 0;
    quarnel::runtime::Drop_Byte_Order_Mark(line);
    // A line end of CR LF, and tabs and what else stands for a blank, are blanks to the number
    // after the word; the file's reading refuses a line that holds what no text holds.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    quarnel::frontend::Blank_Tabs(line);
    line = line.substr(0, std::min<std::size_t>(150, line.size()));
    const auto at = line.find("ireso");
    if (at == std::string::npos) return 0;
    std::string rest = line.substr(at);
    quarnel::Cut_First_Word(rest);
    const std::vector<float> numbers = numbers_of(rest);
    return numbers.size() == 1 ? static_cast<int>(numbers[0]) : 0;
}

std::string IRF_File_Refusal(const std::string& path) {
    Irf_Content irf;
    std::string message;
    read_irf(path, Read_IRF_Resolution_Type(path), irf, message);
    return message;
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
    // The file loaded or saved last; a save replaces any other file only on the user's word.
    Own_File own;
    const auto save = [&](const std::string& file) {
        std::string text, message;
        std::vector<std::string> fields;
        if (!irf_text(text, message, &fields)) {
            if (!message.empty()) quarnel::Report_Error(message);
            return;
        }
        int type = 0;
        winkit::Dlg_Get_Integer(1488, type);
        // What the template's Load and the engine would refuse (wavelengths of no meaning) is
        // not saved: the file is read back as Load reads it, the fields of its line named.
        {
            Irf_Content read_back;
            std::string refusal, reason;
            std::size_t line = 0;
            if (!read_irf_text(text, file + ".irf", type, read_back, refusal, line, reason)) {
                const std::string named =
                    line >= 1 && line <= fields.size() ? fields[line - 1] : std::string();
                quarnel::Report_Error(
                    "The resolution file is not saved, as its Load and the engine would refuse "
                    "it" +
                    (named.empty() ? std::string() : " (" + named + ")") + ": " +
                    (reason.empty() ? refusal : reason));
                return;
            }
        }
        const auto target = winkit::Save_Target(file + ".irf", own.path, Irf_Dialog_Files, ".irf");
        if (!target) return;
        const bool same = !own.path.empty() && !winkit::Replaces_Other_File(*target, own.path) &&
                          std::filesystem::exists(*target);
        const std::string out = same ? kept_text(own, text, type) : text;
        rt::Whole_File written(*target);
        written << out;
        if (!written.Close()) {
            quarnel::Report_Error("The file " + *target + " could not be written");
            return;
        }
        // The lines after the section shown stay the file's own for the next save too.
        const std::size_t kept = quarnel::Split_Text_Lines(own.text).lines.size();
        const std::size_t rest = same ? kept - std::min(own.section_end, kept) : 0;
        own = {absolute_path(*target), out, text, type,
               quarnel::Split_Text_Lines(out).lines.size() - rest};
        if (*target != file + ".irf")
            winkit::Dlg_Put_Text(1460, quarnel::frontend::Without_Extension(*target));
    };
    const auto load = [&](const std::string& file) {
        const std::string path = file + ".irf";
        const int type = Read_IRF_Resolution_Type(path);
        if (type < -1 || type > 6) {
            // Shown on no page, it would be saved as the type the field's range holds.
            quarnel::Report_Error("Error reading IRF File! " + path + ": the resolution type " +
                                  std::to_string(type) +
                                  " is none of the types -1 to 6 that the template shows");
            return;
        }
        Irf_Content irf;
        std::string message;
        if (!read_irf(path, type, irf, message)) {
            quarnel::Report_Error(message);
            return;
        }
        if (type != 0) show_page(type);
        fill_dialog(irf, type);
        std::string shown;
        if (!irf_text(shown, message)) shown.clear();
        own = {absolute_path(path), irf.text, shown, type, irf.section_end};
    };
    handlers.button = [&](int button) {
        if (button == 1486 || button == 2) return true;
        if (button == 1105) {
            // The name Save writes or Load reads: a save dialog takes a new name as well as a
            // file there (Save asks before it replaces another), and the name stays whole but
            // for the extension Save adds (d1b.v2 is not d1b).
            const auto chosen = winkit::Save_File_Dialog(
                {"Name of Instrumental Resolution File|*.irf|", "", "Template Files for Marlinde"},
                false);
            if (chosen) {
                std::string n(quarnel::Trimmed(*chosen));
                if (n.size() > 4 && quarnel::Upper_Case(n.substr(n.size() - 4)) == ".IRF")
                    n.resize(n.size() - 4);
                winkit::Dlg_Put_Text(1460, n);
            }
            return false;
        }
        if (button != 1458 && button != 1459) return false;
        const std::string file = name();
        if (file.empty()) {
            quarnel::Report_Error("You need introduce the name of the IRF file");
            return false;
        }
        if (button == 1458)
            save(file);
        else
            load(file);
        return false;
    };
    Run_Opened_Dialog(irf_resource(), handlers, opening);
}

}  // namespace ondrel
