/*
 * Holds the Laue class tables of three models and prepares the dialog grids that show their
 * coefficients. Each table is built on its first call and handed out by reference, so pointers
 * into it stay good while the program runs. A labelling function looks up a class by its stored
 * code, stops if there is none, and passes the names to label_grid, which sets the columns and
 * titles. List positions count from 1 and are separate from the codes, so Laue_Entry_Of translates
 * a code into a position.
 */
#include "ondrel_laue_tables.h"

#include "ondrel_codewords.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using V = std::vector<std::string>;

// The three digits of each name add up to 4, and these 15 names are all the ways to do that. The
// shorter quartic lists pick from them.
const V quartic_general = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121",
                           "S_112", "S_310", "S_301", "S_130", "S_103", "S_013", "S_031"};
const V quartic_tetragonal = {"S_400", "S_004", "S_220", "S_202"};
const V quartic_rhombohedral = {"S_400", "S_004", "S_112", "S_211"};
const V quartic_hexagonal = {"S_400", "S_004", "S_112"};
const V quartic_cubic = {"S_400", "S_220"};

// D2 names come before D4 names in each shift list, because second_order is a bare count: here the
// first 6 names are second order and the 15 after them are not.
const V shift_general = {"D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110", "D4_400",
                         "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_211", "D4_121",
                         "D4_112", "D4_310", "D4_301", "D4_130", "D4_103", "D4_013", "D4_031"};
const V shift_tetragonal = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_220", "D4_202"};
const V shift_rhombohedral = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_112", "D4_211"};
const V shift_hexagonal = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_112"};
const V shift_cubic = {"D2_200", "D4_400", "D4_220"};

constexpr int Strain_List = 1392, Strain_Grid = 1402, Size_List = 1393, Size_Grid = 1391,
              Shift_Grid = 1412;

// The result points into the table itself, so the table must outlive it. The first entry wins when
// a code occurs twice.
const Laue_Class_Entry* find(const std::vector<Laue_Class_Entry>& table, int code) {
    for (const auto& e : table)
        if (e.code == code) return &e;
    return nullptr;
}

// Sets the grid to `columns` value-and-box columns unless it has them, heads the value columns
// with the names and blanks and hides the columns beyond them.
void label_grid(int grid, const V& names, int columns) {
    if (winkit::Dlg_Grid_Column_Count(grid) != columns) {
        // One blank label per value-and-box pair: 8 columns give 4 labels.
        V labels(std::size_t(columns / 2), " ");
        winkit::Dlg_Grid_Columns(grid, Coded_Columns(labels));
        winkit::Dlg_Grid_Rows(grid, 1);
    }
    // Names go to the odd columns: names 0, 1 and 2 head columns 1, 3 and 5, with their boxes in
    // 2, 4 and 6.
    for (std::size_t k = 0; k < names.size(); ++k)
        winkit::Dlg_Grid_Column_Title(grid, int(2 * k + 1), names[k]);
    // Three names in eight columns leave 7 and 8 over: 7 gets a blank title, and both are made
    // read-only in row 1.
    for (int c = int(2 * names.size()) + 1; c <= columns; ++c) {
        if (c % 2 == 1) winkit::Dlg_Grid_Column_Title(grid, c, " ");
        winkit::Dlg_Grid_State(grid, 1, c, winkit::Cell_Read_Only);
    }
}

// Classes of two or three coefficients keep a grid of eight columns.
int column_count(std::size_t n) {
    // Four names also give 8, by the general rule, and 15 give 30.
    return n == 2 || n == 3 ? 8 : int(2 * n);
}

}  // namespace

const std::vector<Laue_Class_Entry>& Strain_Laue_Classes() {
    // The shared name lists are copied in at the first call, so a static initialiser in another
    // source file must not call this before those lists exist. Codes 2 and -2 are one class with a
    // different unique axis, and the sign selects the names.
    static const std::vector<Laue_Class_Entry> table = {
        {"-1", 1, quartic_general},
        {"1 2/m 1", 2, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_121", "S_301", "S_103"}},
        {"1 1 2/m", -2, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"}},
        {"mmm", 3, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"}},
        {"4/m", 4, quartic_tetragonal},
        {"4/mmm", 5, quartic_tetragonal},
        {"-3R", 6, quartic_rhombohedral},
        {"-3mR", 7, quartic_rhombohedral},
        {"-3", 8, quartic_hexagonal},
        {"-3m1", 9, quartic_hexagonal},
        {"-31m", 10, quartic_hexagonal},
        {"6/m", 11, quartic_hexagonal},
        {"6/mmm", 12, quartic_hexagonal},
        {"m3", 13, quartic_cubic},
        {"m3m", 14, quartic_cubic},
    };
    return table;
}

const std::vector<Laue_Class_Entry>& Size_Harmonic_Classes() {
    static const V cubic = {"K00", "K41", "K61", "K62", "K81"};
    static const V hexagonal = {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"};
    static const V tetragonal = {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"};
    // Classes with the same names share a code: 17 stands for both m3 and m3m, and looking it up
    // gives entry 4, m3. The code alone cannot tell the two apart.
    static const std::vector<Laue_Class_Entry> table = {
        {"-1", 22, {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"}},
        {"2/m", 15, {"Y00", "Y22+", "Y22-", "Y20", "Y44+", "Y44-", "Y42+", "Y42-", "Y40"}},
        {"-3mH", 16, {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"}},
        {"m3", 17, cubic},
        {"m3m", 17, cubic},
        {"mmm", 18, {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"}},
        {"6/m", 19, hexagonal},
        {"6/mmm", 19, hexagonal},
        {"-3H", 20, {"Y00", "Y20", "Y40", "Y43+", "Y43-"}},
        {"4/m", 21, tetragonal},
        {"4/mmm", 21, tetragonal},
    };
    return table;
}

const std::vector<Laue_Class_Entry>& Shift_Laue_Classes() {
    // The codes are the strain codes moved 100 away from zero, so 2 becomes 102 and -2 becomes
    // -102. The last number counts the leading D2 names and has to change with them.
    static const std::vector<Laue_Class_Entry> table = {
        {"-1", 101, shift_general, 6},
        {"1 2/m 1", 102,
         {"D2_200", "D2_020", "D2_002", "D2_101", "D4_400", "D4_040", "D4_004", "D4_220", "D4_202",
          "D4_022", "D4_121", "D4_301", "D4_103"},
         4},
        {"1 1 2/m", -102,
         {"D2_200", "D2_020", "D2_002", "D2_110", "D4_400", "D4_040", "D4_004", "D4_220", "D4_202",
          "D4_022", "D4_112", "D4_310", "D4_130"},
         4},
        {"mmm", 103,
         {"D2_200", "D2_020", "D2_002", "D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022"},
         3},
        {"4/m", 104, shift_tetragonal, 2},
        {"4/mmm", 105, shift_tetragonal, 2},
        {"-3R", 106, shift_rhombohedral, 2},
        {"-3mR", 107, shift_rhombohedral, 2},
        {"-3H", 108, shift_hexagonal, 2},
        {"-3m1", 109, shift_hexagonal, 2},
        {"-31m", 110, shift_hexagonal, 2},
        {"6/m", 111, shift_hexagonal, 2},
        {"6/mmm", 112, shift_hexagonal, 2},
        {"m3", 113, shift_cubic, 1},
        {"m3m", 114, shift_cubic, 1},
    };
    return table;
}

int Laue_Entry_Of(const std::vector<Laue_Class_Entry>& table, int code) {
    // In the strain table code -2 gives 3 and code 3 gives 4, so a code must not be used as a list
    // position.
    for (std::size_t k = 0; k < table.size(); ++k)
        if (table[k].code == code) return int(k + 1);
    return 0;
}

std::vector<std::string> Laue_List_Items(const std::vector<Laue_Class_Entry>& table, bool blank) {
    std::vector<std::string> items;
    for (const auto& e : table) items.push_back(e.text);
    // The blank comes after the last class, so it shifts no position that Laue_Entry_Of returns.
    if (blank) items.push_back(" ");
    return items;
}

void Label_Strain_Laue_Grid(int code) {
    const Laue_Class_Entry* e = find(Strain_Laue_Classes(), code);
    if (!e) return;
    winkit::Dlg_Put_Combo(Strain_List, Laue_Entry_Of(Strain_Laue_Classes(), code));
    label_grid(Strain_Grid, e->names, column_count(e->names.size()));
}

void Label_Size_Harmonic_Grid(int code) {
    const Laue_Class_Entry* e = find(Size_Harmonic_Classes(), code);
    if (!e) return;
    // No eight-column rule here: the smallest class has 5 names and gets 10 columns, so no column
    // is left over.
    label_grid(Size_Grid, e->names, int(2 * e->names.size()));
    winkit::Dlg_Put_Combo(Size_List, Laue_Entry_Of(Size_Harmonic_Classes(), code));
}

void Label_Shift_Laue_Grid(int code) {
    const Laue_Class_Entry* e = find(Shift_Laue_Classes(), code);
    if (!e) return;
    // The cubic classes are the ones with three names here. The page's list is not set, unlike in
    // the other two labelling functions.
    label_grid(Shift_Grid, e->names, e->names.size() == 3 ? 8 : int(2 * e->names.size()));
}

}  // namespace ondrel
