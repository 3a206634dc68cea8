// The Restraints dialog (139): range limits on refined parameters, linear restraints, and the
// soft distance, angle and moment restraints of a phase (phase 1 first; the phase field shows
// another). Parameters are chosen by their
// printable names from the job's refined parameters; OK stores each tab in turn.

#include "ondrel_restraints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/storage/data_model.h"
#include "engine/storage/soft_constraints.h"
#include "frontend/keyword_values.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_numbers.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_constraints.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

// The list is built once and its order is part of its meaning. Counted from 1, entry 1 is blank, 2
// and 27 are headings, 3 to 26 are the 24 rotations of the first set and 28 to 39 the 12 hexagonal
// ones. The two functions below depend on these positions.
const std::vector<std::string>& Rotation_Entries() {
    static const std::vector<std::string> entries = {" ",
                                                     "Non-Hexagonal Frames",
                                                     "( x, y, z)",
                                                     "(-x,-y, z)",
                                                     "(-x, y,-z)",
                                                     "( x,-y,-z)",
                                                     "( z, x, y)",
                                                     "( z,-x,-y)",
                                                     "(-z,-x, y)",
                                                     "(-z, x,-y)",
                                                     "( y, z, x)",
                                                     "(-y, z,-x)",
                                                     "( y,-z,-x)",
                                                     "(-y,-z, x)",
                                                     "( y, x,-z)",
                                                     "(-y,-x,-z)",
                                                     "( y,-x, z)",
                                                     "(-y, x, z)",
                                                     "( x, z,-y)",
                                                     "(-x, z, y)",
                                                     "(-x,-z,-y)",
                                                     "( x,-z, y)",
                                                     "( z, y,-x)",
                                                     "( z,-y, x)",
                                                     "(-z, y, x)",
                                                     "(-z,-y,-x)",
                                                     "Hexagonal Frames",
                                                     "( x,    y, z)",
                                                     "(  -y, x-y, z)",
                                                     "(-x+y,-x  , z)",
                                                     "(-x   ,   -y, z)",
                                                     "(   y,-x+y, z)",
                                                     "( x-y, x  , z)",
                                                     "(    y, x  ,-z)",
                                                     "( x-y,   -y,-z)",
                                                     "(-x   ,-x+y,-z)",
                                                     "(   -y,-x   ,-z)",
                                                     "(-x+y,   y,-z)",
                                                     "( x   , x-y,-z)"};
    return entries;
}

// Turns a stored rotation number into its list entry, skipping the blank and the headings: 1 gives
// 3, 24 gives 26 and 25 gives 28. The sign is dropped here because put_rotation shows it in the
// box beside the list. A number outside 1 to 36 gives 0.
int Rotation_Entry_Of(int s) {
    const int a = std::abs(s);
    if (a >= 1 && a <= 24) return a + 2;
    if (a >= 25 && a <= 36) return a + 3;
    return 0;
}

// The way back, without the sign: entry 28 gives 25. The blank and both headings give 0, which the
// store functions refuse as no rotation.
int Rotation_Of_Entry(int entry) {
    if (entry >= 3 && entry <= 26) return entry - 2;
    if (entry >= 28 && entry <= 39) return entry - 3;
    return 0;
}

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Phase_Flags;
using engine::Soft_Constraints;

constexpr int Restraints_Dialog = 139, Restraint_Tabs = 1508;
constexpr int Limits_Count = 1214, Limits_Grid = 1215, Linear_Count = 1371, Linear_Grid = 1427;
constexpr int Phase_Field = 1507, Phase_Name = 1254;
constexpr int Distance_Count = 1256, Angle_Count = 1257, Moment_Count = 1258;
constexpr int Distance_Grid = 1320, Angle_Grid = 1319, Moment_Grid = 1261;
// The page numbers follow the order of the tab titles in restraints_resource, counted from 1.
constexpr int Limits_Tab = 1, Linear_Tab = 2, Distance_Tab = 3, Angle_Tab = 4, Moment_Tab = 5;
// The count fields accept up to 100 while the grids show 50 rows, so a count such as 60 can be
// typed; counts_fit is what refuses it at OK.
constexpr int Max_Grid_Rows = 50, Max_Count = 100, Max_Terms = 10;
constexpr int Yellow = 65535;
constexpr const char* Real_Format = "(f10.5)";

// The number has room for two digits; outside 0 to 99 the title shows two asterisks instead.
std::string row_title(int r) {
    char t[32];
    if (r >= 0 && r <= 99)
        std::snprintf(t, sizeof t, "Relation #%d", r);
    else
        std::snprintf(t, sizeof t, "Relation #**");
    return t;
}

// Entry 1 blank, then the refined names of the four kinds.
std::vector<std::string> variable_list() {
    // The position in this list, counted from 1, is the combo entry, and both look-ups in
    // Restraints_State depend on it. The blank first entry stands for no parameter.
    std::vector<std::string> list = {std::string(20, ' ')};
    for (int k = 0; k < 4; ++k) {
        const auto& names = Refined_Name_Lists.names[std::size_t(k)];
        // Names are taken from index 1. The loop ends at the count or at the end of the array,
        // whichever comes first, so a count larger than the array reads nothing beyond it.
        for (int i = 1; i <= Refined_Name_Lists.count[std::size_t(k)] && i < int(names.size()); ++i)
            list.push_back(names[std::size_t(i)]);
    }
    return list;
}

// State shared by the handlers while the dialog runs. It also translates between the parameter
// numbers of the job and the entries of the variable combos.
struct Restraints_State {
    std::vector<std::string> variables;
    int phase = 1;
    // What the dialog shows, taken when it opens and when another phase is shown: OK with
    // nothing entered stores nothing, as Cancel, so the job stays unmodified. Something entered
    // before another phase was shown (the limits, or restraints the user chose not to store) is
    // stored by OK, as is everything then.
    std::vector<std::string> entered;
    bool entered_before = false;

    // Finds the combo entry for a parameter number. A number without a name, or with a name that
    // is not in the list, gives 1, the blank entry.
    int entry_of_number(int n) const {
        const std::string name = Parameter_Name(n);
        const std::string_view bare = quarnel::Trimmed(name);
        if (bare.empty()) return 1;
        // Index 0 is the blank entry and is skipped. The entry returned is one more than the
        // index, so a match at variables[1] gives 2.
        for (std::size_t e = 1; e < variables.size(); ++e) {
            // In a job with one phase it is enough that the entry contains the trimmed name. With
            // any other number of phases the whole name has to agree, the entry being padded to 20
            // characters for the comparison.
            const bool match = Phase_Flags.Nph == 1 ? variables[e].find(bare) != std::string::npos
                                                    : quarnel::Padded(variables[e], 20) == name;
            if (match) return int(e) + 1;
        }
        return 1;
    }
    // 0 when the entry names no refined item.
    int number_of_entry(int entry) const {
        // Entry 1 is the blank and numbers beyond the list have no name, so both give 0. The store
        // functions take 0 as an undefined field.
        if (entry < 2 || entry > int(variables.size())) return 0;
        // The number is not kept with the list: it is split out of the codeword that the entry's
        // name leads to. The other part of the codeword is not used here.
        const float* c = Named_Codeword(variables[std::size_t(entry - 1)]);
        if (!c) return 0;
        int n = 0;
        float m = 0.0f;
        Split_Codeword(*c, n, m);
        return n;
    }
};

// Reads a count field, starting from 0 and taking a negative number as 0, so callers can loop from
// 1 to the result without further tests.
int count_of(int field) {
    int n = 0;
    winkit::Dlg_Get_Integer(field, n);
    return std::max(n, 0);
}

// Fits a grid to its count. A count of 0 only disables the grid; otherwise it gets up to 50 rows,
// with titles if asked. A count of 60 shows 50 rows, and the field keeps 60 for counts_fit to
// judge.
void grid_rows(int grid, int n, bool titled) {
    winkit::Dlg_Enable(grid, n != 0);
    if (n == 0) return;
    winkit::Dlg_Grid_Rows(grid, std::min(n, Max_Grid_Rows));
    if (titled)
        for (int r = 1; r <= std::min(n, Max_Grid_Rows); ++r)
            winkit::Dlg_Grid_Row_Title(grid, r, row_title(r));
}

// Puts the blank entry into the given combo columns of the first n rows. A row the user then
// leaves alone reads as parameter 0 and is reported as undefined when stored.
void select_blank_variables(int grid, int n, const std::vector<int>& columns) {
    for (int r = 1; r <= std::min(n, Max_Grid_Rows); ++r)
        for (int c : columns) winkit::Dlg_Grid_Put_Combo(grid, r, c, 1);
}

// After the four fixed columns each term takes two, the coefficient and then the variable. Term k
// has its variable in column 2k + 4: column 6 for the first term and 24 for the tenth.
std::vector<int> linear_variable_columns() {
    std::vector<int> v;
    for (int k = 1; k <= Max_Terms; ++k) v.push_back(2 * k + 4);
    return v;
}

// A component too wide for its field is written whole, with a blank before it: run together
// with the one before, the three would read as other numbers.
std::string translation_text(float t1, float t2, float t3, int width, int decimals) {
    // Joins the three components in fields of equal width. With width 9 and 4 decimals, 0.5 takes
    // three blanks and 0.5000. The same function makes the text shown and the text
    // read_translation compares with, so the two agree when nothing was typed.
    std::string out;
    for (const float v : {t1, t2, t3}) {
        char t[64];
        // The width is a minimum, so a large number comes out longer and is not cut. The longest
        // float has 39 digits before the point, which with a sign and five decimals still fits the
        // 64 characters.
        std::snprintf(t, sizeof t, "%*.*f", width, decimals, double(v));
        // A number that fills its field starts with a digit or a minus sign. The first component
        // gets no blank, as nothing stands before it.
        if (!out.empty() && t[0] != ' ') out += ' ';
        out += t;
    }
    return out;
}

// Three reals one after the other, separated by blanks or commas; a blank text is the zero
// translation. The refusal of a text of other than three words or with a word that is no number
// of the grammar (a decimal comma, 0,5 0 0, is four words: never a translation with one of them
// dropped), naming the cell `name`; empty when it reads. A text still as `shown` (the tab put
// `t` so) keeps `t` with every digit, which the tab shows cut to its decimals.
std::string read_translation(std::string text, float t[3], const std::string& shown,
                             const std::string& name) {
    // This has to be the first test. A stored 0.33333 is shown as 0.3333 with four decimals, and
    // reading the untouched text would replace the stored value by the shorter one.
    if (quarnel::Trimmed_Both(text) == quarnel::Trimmed_Both(shown)) return {};
    // A tab, a form feed, a vertical tab or a no-break space typed or pasted parts the numbers
    // as a blank does.
    quarnel::frontend::Blank_Tabs(text);
    // An emptied cell is a valid entry and sets all three components to 0.
    if (quarnel::Trimmed(text).find_first_not_of(' ') == std::string::npos) {
        t[0] = t[1] = t[2] = 0.0f;
        return {};
    }
    // Kept for the messages, which quote what the user typed, since the commas in text are
    // replaced further down. With both ends trimmed the first character is no blank, so the look
    // at typed[i - 1] below starts at i = 1.
    const std::string typed(quarnel::Trimmed_Both(text));
    // A comma with no blank beside it where blanks part other numbers is a decimal comma
    // (0,5 0 would read as three numbers).
    bool bare_comma = false, blank_apart = false;
    // Looks for two signs that only together mean a decimal comma. In "0,5 0" the comma has no
    // blank beside it and a blank parts 5 from 0, so the text is refused. "0.5,0,0" has only the
    // first sign and "0.5, 0, 0" has neither, so both go on to be read.
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const auto blank = [&](std::size_t k) {
            return k < typed.size() && (typed[k] == ' ' || typed[k] == '\t');
        };
        if (typed[i] == ',' && i > 0 && !blank(i - 1) && !blank(i + 1)) bare_comma = true;
        // Only the first blank of a run is examined. A blank next to a comma does not count, since
        // there the comma is the separator.
        if (blank(i) && typed[i - 1] != ',' && i + 1 < typed.size() && typed[i + 1] != ',' &&
            !blank(i - 1))
            blank_apart = true;
    }
    if (bare_comma && blank_apart)
        return "The field " + name + " holds a decimal comma, or a comma where blanks part its " +
               "numbers: " + typed;
    // From here blanks are the only separators. Commas side by side produce no empty number:
    // "1,,2" reads as two numbers and is refused by the count.
    std::replace(text.begin(), text.end(), ',', ' ');
    // The numbers are collected here and not in t, so that a refusal at any word leaves the
    // caller's values untouched.
    float read[3];
    int count = 0;
    for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos;
         at = text.find_first_not_of(' ', at), ++count) {
        // When no blank follows, the search gives the largest possible position, and the minimum
        // turns it into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = std::string_view(text).substr(at, end - at);
        const quarnel::Number_Reading r = quarnel::Read_Number(word);
        if (r.Verdict != quarnel::Number_Verdict::Number)
            return quarnel::Number_Word_Refusal_Text(word, r.Verdict, "the field " + name, typed);
        // A number the cell would hold as 0 is refused as the kit's fields refuse it.
        if (std::string zero =
                winkit::Held_As_Zero_Refusal(word, r.Value, "the field " + name, typed);
            !zero.empty())
            return zero;
        // Words after the third are still read and counted, so the message can give their true
        // number, but they are not stored beyond the end of the array.
        if (count < 3) read[count] = static_cast<float>(r.Value);
        at = end;
    }
    if (count != 3)
        return "The field " + name + " holds " + std::to_string(count) +
               " numbers where it takes 3: " + typed;
    std::copy(read, read + 3, t);
    return {};
}

// A translation cell refused: the word or the count at fault, then the tab's own message.
void report_translation(const std::string& refusal) {
    quarnel::Report_Error(refusal);
    quarnel::Report_Info("Three reals are expected");
}

// The rotation of a combo cell and its "C" box; 0 when the entry stands for none.
int read_rotation(int grid, int row, int column) {
    // Combines two cells into one signed number, the box standing in the column right after the
    // list: entry 5 gives 3, and -3 with the box ticked. The sign would be lost on 0, so a row
    // without a rotation returns before the box is read.
    const int s = Rotation_Of_Entry(winkit::Dlg_Grid_Get_Combo(grid, row, column));
    if (s == 0) return 0;
    return winkit::Dlg_Grid_Get_Check(grid, row, column + 1) ? -s : s;
}

// The counterpart of read_rotation: the size of s selects the entry and its sign the box, so -3
// shows entry 5 with the box ticked.
void put_rotation(int grid, int row, int column, int s) {
    winkit::Dlg_Grid_Put_Combo(grid, row, column, Rotation_Entry_Of(s));
    winkit::Dlg_Grid_Put_Check(grid, row, column + 1, s < 0);
}

// Reads a cell into a local copy and changes the target only when the reading succeeds. The flag
// is raised on failure and never cleared, so a caller can pass the same one for a whole grid and
// test it once at the end.
bool read_real(int grid, int row, int column, float& target, bool& bad) {
    float v = target;
    winkit::Dlg_Grid_Get_Real(grid, row, column, v);
    if (winkit::Dlg_Last_Error() != 0) {
        bad = true;
        return false;
    }
    target = v;
    return true;
}

// Decides which of two tabs a phase gets: moments for kinds 1 and 5 of either sign, angles for the
// others.
bool magnetic_moments_kind(int p) {
    const int jbt = std::abs(Phase_Flags.Jbt(p));
    return jbt == 1 || jbt == 5;
}

// Builds the dialog with its five pages. The entries of the combo columns are given with the
// grids, so the list of variables has to be complete before this is called.
winkit::Dialog_Resource restraints_resource(const std::vector<std::string>& variables) {
    winkit::Dialog_Resource d{Restraints_Dialog, "Restraints Information", {}};
    auto add = [&d](int id, K kind, std::string text, int row, int column, int span, int page) {
        d.controls.push_back(winkit::Make_Control(id, kind, std::move(text), row, column, 1, span));
        // Page 0 stands for a control outside the tabs, as the tab strip itself and the three
        // buttons are. Row numbers start again at 0 on each page.
        d.controls.back().tab = page ? Restraint_Tabs : 0;
        d.controls.back().page = page;
        return &d.controls.back();
    };
    add(Restraint_Tabs, K::Tabs, "", 0, 0, 3, 0)->items = {
        "Range Limits  Relations", "Linear Restraints Relations", "Atoms distance restraints",
        "Atoms angle restraints", "Magnetic moments restraints"};
    using C = winkit::Cell_Kind;
    add(1850, K::Label, "Number of  Range Limiting relations:", 0, 0, 1, Limits_Tab);
    add(Limits_Count, K::Integer, "", 0, 1, 1, Limits_Tab)->maximum = Max_Count;
    add(Limits_Grid, K::Grid, "", 1, 0, 3, Limits_Tab)->columns = {
        {"Variable", C::Combo, variables},
        {"Low Limit", C::Text, {}},
        {"High Limit", C::Text, {}},
        {"Step", C::Text, {}},
        {"BP", C::Check, {}}};
    add(1851, K::Label, "Number of linear restraints:", 0, 0, 1, Linear_Tab);
    add(Linear_Count, K::Integer, "", 0, 1, 1, Linear_Tab)->maximum = Max_Count;
    auto* linear = add(Linear_Grid, K::Grid, "", 1, 0, 3, Linear_Tab);
    linear->columns = {{"Name", C::Text, {}},
                       {"N. Coeff", C::Text, {}},
                       {"Value", C::Text, {}},
                       {"Sigma", C::Text, {}}};
    // These columns are addressed by number elsewhere: the coefficient of term k is column 2k + 3
    // and its variable 2k + 4. A further fixed column before them would shift both.
    for (int k = 1; k <= Max_Terms; ++k) {
        linear->columns.push_back({"Coeff " + std::to_string(k), C::Text, {}});
        linear->columns.push_back({"Variable " + std::to_string(k), C::Combo, variables});
    }
    const std::vector<std::string>& rotations = Rotation_Entries();
    add(1852, K::Label, "Phase:", 0, 0, 1, Distance_Tab);
    auto* phase = add(Phase_Field, K::Integer, "", 0, 1, 1, Distance_Tab);
    phase->minimum = 1;
    // Without phases the maximum is still 1, which keeps it from falling below the minimum.
    phase->maximum = std::max(Phase_Flags.Nph, 1);
    add(Phase_Name, K::Label, "", 0, 2, 1, Distance_Tab);
    add(1853, K::Label, "Number of Distance Restraints:", 1, 0, 1, Distance_Tab);
    add(Distance_Count, K::Integer, "", 1, 1, 1, Distance_Tab)->maximum = Max_Count;
    // The column numbers matter to opening and storing: rotation 3, its box 4, translation 5,
    // distance 6 and sigma 7.
    add(Distance_Grid, K::Grid, "", 2, 0, 3, Distance_Tab)->columns = {
        {"Atom #1", C::Text, {}},
        {"Atom #2", C::Text, {}},
        {"Rotation Part #2", C::Combo, rotations},
        {"C", C::Check, {}},
        {"Translation #2", C::Text, {}},
        {"Distance", C::Text, {}},
        {"Sigma", C::Text, {}}};
    add(1854, K::Label, "", 0, 0, 2, Angle_Tab);
    add(1855, K::Label, "Number of Angle Restraints:", 1, 0, 1, Angle_Tab);
    add(Angle_Count, K::Integer, "", 1, 1, 1, Angle_Tab)->maximum = Max_Count;
    // Here the two rotations are columns 4 and 6, each followed by its box, the translations 8 and
    // 9, the angle 10 and its sigma 11.
    add(Angle_Grid, K::Grid, "", 2, 0, 3, Angle_Tab)->columns = {
        {"Atom #1", C::Text, {}},
        {"Atom #2", C::Text, {}},
        {"Atom #3", C::Text, {}},
        {"Rotation Part #2", C::Combo, rotations},
        {"C", C::Check, {}},
        {"Rotation Part #3", C::Combo, rotations},
        {"C", C::Check, {}},
        {"Translation #2", C::Text, {}},
        {"Translation #3", C::Text, {}},
        {"Angle", C::Text, {}},
        {"Sigma", C::Text, {}}};
    add(1856, K::Label, "", 0, 0, 2, Moment_Tab);
    add(1857, K::Label, "Number of Magnetic Moment Restraints:", 1, 0, 1, Moment_Tab);
    add(Moment_Count, K::Integer, "", 1, 1, 1, Moment_Tab)->maximum = Max_Count;
    add(Moment_Grid, K::Grid, "", 2, 0, 3, Moment_Tab)->columns = {
        {"Atom", C::Text, {}}, {"Moment", C::Text, {}}, {"Sigma", C::Text, {}}};
    add(1, K::Button, "OK", 1, 0, 1, 0);
    add(2, K::Button, "Cancel", 1, 1, 1, 0);
    add(9, K::Button, "Help", 1, 2, 1, 0);
    return d;
}

// Fills the range limits from the job, at most 50 rows. With none, the grid is disabled until a
// count is entered.
void open_limits(const Restraints_State& s) {
    auto& pa = engine::Parameter_Arrays;
    winkit::Dlg_Set_Colour(Limits_Count, Yellow);
    const int nre = std::clamp(engine::Run_Controls.Nre, 0, Max_Grid_Rows);
    if (nre == 0) {
        winkit::Dlg_Enable(Limits_Grid, false);
        return;
    }
    winkit::Dlg_Put_Integer(Limits_Count, nre);
    grid_rows(Limits_Grid, nre, true);
    select_blank_variables(Limits_Grid, nre, {1});
    // Without the array of parameter numbers the rows stay as they are, with blank variables.
    if (!pa.ILI.is_allocated()) return;
    for (int i = 1; i <= std::min(nre, pa.ILI.extent(1)); ++i) {
        // Two kinds of index are in play. The limits belong to the parameter and are found by its
        // number n, the step and the box by the row. If row 2 holds parameter 17, its limits are
        // VLIM1(17) and VLIM2(17) and its step is DVX(2).
        const int n = pa.ILI(i);
        winkit::Dlg_Grid_Put_Combo(Limits_Grid, i, 1, s.entry_of_number(n));
        // A number outside the limit arrays leaves the two limit cells empty; the step and the box
        // are shown all the same.
        if (n >= 1 && n <= pa.VLIM1.extent(1)) {
            winkit::Dlg_Grid_Put_Real(Limits_Grid, i, 2, pa.VLIM1(n), Real_Format);
            winkit::Dlg_Grid_Put_Real(Limits_Grid, i, 3, pa.VLIM2(n), Real_Format);
        }
        winkit::Dlg_Grid_Put_Real(Limits_Grid, i, 4, pa.DVX(i), Real_Format);
        winkit::Dlg_Grid_Put_Check(Limits_Grid, i, 5, pa.JPOUT(i) == 1);
    }
}

// Fills the linear restraints from the job, no more than the job's array holds.
void open_linear(const Restraints_State& s) {
    auto& rc = engine::Run_Controls;
    winkit::Dlg_Set_Colour(Linear_Count, Yellow);
    const int nli = std::clamp(rc.NLI, 0, engine::N_LINC);
    if (nli == 0) {
        winkit::Dlg_Enable(Linear_Grid, false);
        return;
    }
    winkit::Dlg_Put_Integer(Linear_Count, nli);
    grid_rows(Linear_Grid, nli, true);
    select_blank_variables(Linear_Grid, nli, linear_variable_columns());
    for (int r = 1; r <= nli; ++r) {
        const engine::Linear_Restraint& l = rc.Linear_Restraints(r);
        winkit::Dlg_Grid_Put_Text(Linear_Grid, r, 1, l.Identifier);
        winkit::Dlg_Grid_Put_Integer(Linear_Grid, r, 2, l.N_Terms);
        winkit::Dlg_Grid_Put_Real(Linear_Grid, r, 3, l.Value, Real_Format);
        winkit::Dlg_Grid_Put_Real(Linear_Grid, r, 4, l.Sigma, Real_Format);
        // All ten pairs of columns exist in every row. For a restraint of two terms the pairs from
        // the third on, columns 9 to 24, are made read-only.
        for (int k = 1; k <= Max_Terms; ++k) {
            if (k > l.N_Terms) {
                winkit::Dlg_Grid_State(Linear_Grid, r, 2 * k + 3, winkit::Cell_Read_Only);
                winkit::Dlg_Grid_State(Linear_Grid, r, 2 * k + 4, winkit::Cell_Read_Only);
            } else {
                winkit::Dlg_Grid_Put_Real(Linear_Grid, r, 2 * k + 3, l.Coeff(k), Real_Format);
                winkit::Dlg_Grid_Put_Combo(Linear_Grid, r, 2 * k + 4,
                                           s.entry_of_number(l.Param(k)));
            }
        }
    }
}

// Shows the soft restraints of the phase in the state. It runs at opening and after each change of
// phase, so it must first remove everything the previous phase left in the tabs.
void open_phase_tabs(const Restraints_State& s) {
    if (Phase_Flags.Nph < 1) {
        for (int t : {Distance_Tab, Angle_Tab, Moment_Tab})
            winkit::Dlg_Enable_Tab(Restraint_Tabs, t, false);
        return;
    }
    const int p = s.phase;
    const auto& sc = Soft_Constraints;
    // Shown again for another phase: the tabs start from their empty state.
    for (int t : {Distance_Tab, Angle_Tab, Moment_Tab})
        winkit::Dlg_Enable_Tab(Restraint_Tabs, t, true);
    // These zeros also serve the tab that the phase does not get: its count stays 0, and storing
    // the phase later writes that 0 to the job.
    for (int field : {Distance_Count, Angle_Count, Moment_Count}) winkit::Dlg_Put_Integer(field, 0);
    for (int grid : {Distance_Grid, Angle_Grid, Moment_Grid}) {
        // Setting no rows comes before the new count, so cells filled for the previous phase do
        // not reappear. The grids are enabled here and disabled again below where the new phase
        // has no restraints.
        winkit::Dlg_Grid_Rows(grid, 0);
        winkit::Dlg_Enable(grid, true);
    }
    winkit::Dlg_Set_Colour(Phase_Field, Yellow);
    winkit::Dlg_Put_Integer(Phase_Field, p);
    const std::string name(quarnel::Trimmed(Phase_Flags.Phase_Name(p)));
    winkit::Dlg_Put_Text(Phase_Name, name);
    // The phase field is on the distance page only; the angle and moment pages show the phase in
    // these labels.
    for (int id : {1854, 1856})
        winkit::Dlg_Put_Text(id, "Phase: " + std::to_string(p) + "  " + name);
    winkit::Dlg_Set_Colour(Distance_Count, Yellow);
    const int dis = std::clamp(Phase_Flags.Dis(p), 0, Max_Grid_Rows);
    if (dis == 0) {
        winkit::Dlg_Enable(Distance_Grid, false);
    } else {
        winkit::Dlg_Put_Integer(Distance_Count, dis);
        grid_rows(Distance_Grid, dis, false);
        for (int r = 1; r <= dis; ++r) {
            winkit::Dlg_Grid_Put_Text(Distance_Grid, r, 1, sc.Dist_Atom_Names(p, r, 1));
            winkit::Dlg_Grid_Put_Text(Distance_Grid, r, 2, sc.Dist_Atom_Names(p, r, 2));
            put_rotation(Distance_Grid, r, 3, sc.Dist_ITnum(p, r));
            winkit::Dlg_Grid_Put_Text(
                Distance_Grid, r, 5,
                translation_text(sc.Dist_Translation(p, r, 1), sc.Dist_Translation(p, r, 2),
                                 sc.Dist_Translation(p, r, 3), 9, 4));
            winkit::Dlg_Grid_Put_Real(Distance_Grid, r, 6, sc.Dist_Value(p, r), "(f8.4)");
            winkit::Dlg_Grid_Put_Real(Distance_Grid, r, 7, sc.Dist_Sigma(p, r), "(f8.4)");
        }
    }
    // A phase gets either the angle tab or the moment tab. The other one is disabled, and only the
    // one in use is filled.
    if (!magnetic_moments_kind(p)) {
        winkit::Dlg_Enable_Tab(Restraint_Tabs, Moment_Tab, false);
        winkit::Dlg_Set_Colour(Angle_Count, Yellow);
        const int ang = std::clamp(Phase_Flags.Ang(p), 0, Max_Grid_Rows);
        if (ang == 0) {
            winkit::Dlg_Enable(Angle_Grid, false);
            return;
        }
        winkit::Dlg_Put_Integer(Angle_Count, ang);
        grid_rows(Angle_Grid, ang, false);
        for (int r = 1; r <= ang; ++r) {
            for (int a = 1; a <= 3; ++a)
                winkit::Dlg_Grid_Put_Text(Angle_Grid, r, a, sc.Angle_Atom_Names(p, r, a));
            put_rotation(Angle_Grid, r, 4, sc.Angle_ITnum(p, r, 1));
            put_rotation(Angle_Grid, r, 6, sc.Angle_ITnum(p, r, 2));
            // The third index is the component and the fourth tells the two translations apart,
            // which go to columns 8 and 9. Width 11 and 5 decimals must be the same in
            // store_angles, which recognises an untouched cell by its text.
            for (int t = 1; t <= 2; ++t)
                winkit::Dlg_Grid_Put_Text(
                    Angle_Grid, r, 7 + t,
                    translation_text(sc.Angle_Translation(p, r, 1, t),
                                     sc.Angle_Translation(p, r, 2, t),
                                     sc.Angle_Translation(p, r, 3, t), 11, 5));
            winkit::Dlg_Grid_Put_Real(Angle_Grid, r, 10, sc.Angle_Value(p, r), "(f8.4)");
            winkit::Dlg_Grid_Put_Real(Angle_Grid, r, 11, sc.Angle_Sigma(p, r), "(f8.4)");
        }
    } else {
        winkit::Dlg_Enable_Tab(Restraint_Tabs, Angle_Tab, false);
        winkit::Dlg_Set_Colour(Moment_Count, Yellow);
        const int mom = std::clamp(Phase_Flags.Soft_Moment_Count(p), 0, Max_Grid_Rows);
        if (mom == 0) {
            winkit::Dlg_Enable(Moment_Grid, false);
            return;
        }
        winkit::Dlg_Put_Integer(Moment_Count, mom);
        grid_rows(Moment_Grid, mom, false);
        for (int r = 1; r <= mom; ++r) {
            winkit::Dlg_Grid_Put_Text(Moment_Grid, r, 1, sc.Moment_Id(p, r));
            winkit::Dlg_Grid_Put_Real(Moment_Grid, r, 2, sc.Moment_Value(p, r), "(f8.5)");
            winkit::Dlg_Grid_Put_Real(Moment_Grid, r, 3, sc.Moment_Sigma(p, r), "(f8.5)");
        }
    }
}

// Counts the grids cannot hold are refused before any pass stores anything.
bool counts_fit() {
    // Runs before the store functions write anything, which is what makes the words "nothing was
    // stored" in its messages true. It looks at all the tabs, also when only the soft restraints
    // of a phase are to be stored.
    auto& pa = engine::Parameter_Arrays;
    // Rows are limited by the grid and by the array of parameter numbers. If that array is not
    // allocated the limit is 0, so any count above 0 is refused and store_limits does not reach
    // the array.
    const int held_limits = pa.ILI.is_allocated() ? std::min(Max_Grid_Rows, pa.ILI.extent(1)) : 0;
    struct Limit {
        int field, most;
        const char* what;
    };
    const Limit limits[] = {{Limits_Count, held_limits, "range-limit relations"},
                            {Linear_Count, engine::N_LINC, "linear restraints"},
                            {Distance_Count, Max_Grid_Rows, "distance restraints"},
                            {Angle_Count, Max_Grid_Rows, "angle restraints"},
                            {Moment_Count, Max_Grid_Rows, "moment restraints"}};
    for (const Limit& l : limits) {
        if (count_of(l.field) <= l.most) continue;
        quarnel::Report_Info("At most " + std::to_string(l.most) + " " + l.what +
                             " can be given: nothing was stored");
        return false;
    }
    // Ten is the number of column pairs in the grid. A cell that does not read as an integer
    // passes here and is reported by store_linear as undefined.
    for (int r = 1; r <= count_of(Linear_Count); ++r) {
        int terms = 0;
        winkit::Dlg_Grid_Get_Integer(Linear_Grid, r, 2, terms);
        if (winkit::Dlg_Last_Error() == 0 && (terms < 0 || terms > Max_Terms)) {
            quarnel::Report_Info("A linear restraint has at most 10 coefficients (restraint " +
                                 std::to_string(r) + "): nothing was stored");
            return false;
        }
    }
    return true;
}

// Writes the range limits to the job row by row. It goes on after a faulty cell, so one message
// covers the whole grid. On a false return the count and the cells that did read are already in
// the job.
bool store_limits(const Restraints_State& s) {
    auto& pa = engine::Parameter_Arrays;
    const int nre = count_of(Limits_Count);
    engine::Run_Controls.Nre = nre;
    if (nre == 0) return true;
    bool bad = false;
    for (int i = 1; i <= nre; ++i) {
        const int n = s.number_of_entry(winkit::Dlg_Grid_Get_Combo(Limits_Grid, i, 1));
        // Without a valid parameter number there is no place for the limits, so the row is skipped
        // and what the job held for it stays.
        if (n < 1 || n > pa.VLIM1.extent(1)) {
            bad = true;
            continue;
        }
        pa.ILI(i) = n;
        read_real(Limits_Grid, i, 2, pa.VLIM1(n), bad);
        read_real(Limits_Grid, i, 3, pa.VLIM2(n), bad);
        read_real(Limits_Grid, i, 4, pa.DVX(i), bad);
        pa.JPOUT(i) = winkit::Dlg_Grid_Get_Check(Limits_Grid, i, 5) ? 1 : 0;
    }
    if (bad) quarnel::Report_Info("There are some fields undefined");
    return !bad;
}

// Writes the linear restraints to the job. Like store_limits it carries on past faulty cells and
// reports them once at the end.
bool store_linear(const Restraints_State& s) {
    auto& rc = engine::Run_Controls;
    const int nli = count_of(Linear_Count);
    rc.NLI = nli;
    if (nli == 0) return true;
    bool bad = false;
    for (int r = 1; r <= nli; ++r) {
        engine::Linear_Restraint& l = rc.Linear_Restraints(r);
        quarnel::Set_Text(l.Identifier, winkit::Dlg_Grid_Get_Text(Linear_Grid, r, 1), 8);
        int terms = l.N_Terms;
        winkit::Dlg_Grid_Get_Integer(Linear_Grid, r, 2, terms);
        // The number of terms decides how many columns are read, so without it the rest of the row
        // is left out.
        if (winkit::Dlg_Last_Error() != 0) {
            bad = true;
            continue;
        }
        l.N_Terms = terms;
        read_real(Linear_Grid, r, 3, l.Value, bad);
        read_real(Linear_Grid, r, 4, l.Sigma, bad);
        // Only the pairs up to the number of terms are read, and counts_fit has kept that number
        // between 0 and 10. A blank variable raises the flag and leaves the earlier parameter in
        // place.
        for (int k = 1; k <= terms; ++k) {
            read_real(Linear_Grid, r, 2 * k + 3, l.Coeff(k), bad);
            const int n = s.number_of_entry(winkit::Dlg_Grid_Get_Combo(Linear_Grid, r, 2 * k + 4));
            if (n < 1)
                bad = true;
            else
                l.Param(k) = n;
        }
    }
    if (bad) quarnel::Report_Info("There are some fields undefined");
    return !bad;
}

// Writes the distance restraints of phase p. A missing rotation or a faulty translation ends it at
// once with a message, while a real that does not read only raises the flag and the rows go on.
bool store_distances(int p) {
    auto& sc = Soft_Constraints;
    const int dis = count_of(Distance_Count);
    Phase_Flags.Dis(p) = dis;
    bool bad = false;
    for (int r = 1; r <= dis; ++r) {
        for (int a = 1; a <= 2; ++a)
            quarnel::Set_Text(sc.Dist_Atom_Names(p, r, a),
                              winkit::Dlg_Grid_Get_Text(Distance_Grid, r, a), 4);
        const int s = read_rotation(Distance_Grid, r, 3);
        if (s == 0) {
            quarnel::Report_Info("Option no valid");
            return false;
        }
        sc.Dist_ITnum(p, r) = s;
        // Starts from the stored translation. An untouched cell then hands it back with every
        // digit, and a refused one never reaches the job.
        float t[3] = {sc.Dist_Translation(p, r, 1), sc.Dist_Translation(p, r, 2),
                      sc.Dist_Translation(p, r, 3)};
        if (const std::string refusal =
                read_translation(winkit::Dlg_Grid_Get_Text(Distance_Grid, r, 5), t,
                                 translation_text(t[0], t[1], t[2], 9, 4),
                                 winkit::Dlg_Grid_Cell_Name(Distance_Grid, r, 5));
            !refusal.empty()) {
            report_translation(refusal);
            return false;
        }
        // The local array counts from 0, the job's component index from 1.
        for (int k = 0; k < 3; ++k) sc.Dist_Translation(p, r, k + 1) = t[k];
        read_real(Distance_Grid, r, 6, sc.Dist_Value(p, r), bad);
        read_real(Distance_Grid, r, 7, sc.Dist_Sigma(p, r), bad);
    }
    return !bad;
}

// The same procedure as for distances, with three atoms and a rotation and translation for each of
// the second and third.
bool store_angles(int p) {
    auto& sc = Soft_Constraints;
    const int ang = count_of(Angle_Count);
    Phase_Flags.Ang(p) = ang;
    bool bad = false;
    for (int r = 1; r <= ang; ++r) {
        for (int a = 1; a <= 3; ++a)
            quarnel::Set_Text(sc.Angle_Atom_Names(p, r, a),
                              winkit::Dlg_Grid_Get_Text(Angle_Grid, r, a), 4);
        for (int j = 1; j <= 2; ++j) {
            // The rotations stand in columns 4 and 6, since each is followed by its box: j = 1
            // gives 4 and j = 2 gives 6.
            const int s = read_rotation(Angle_Grid, r, 2 + 2 * j);
            if (s == 0) {
                quarnel::Report_Info("Option no valid");
                return false;
            }
            sc.Angle_ITnum(p, r, j) = s;
        }
        for (int j = 1; j <= 2; ++j) {
            // The format given for the comparison, width 11 with 5 decimals, is the one
            // open_phase_tabs used. With another one an untouched cell would look edited and its
            // value would be cut to the decimals shown.
            float t[3] = {sc.Angle_Translation(p, r, 1, j), sc.Angle_Translation(p, r, 2, j),
                          sc.Angle_Translation(p, r, 3, j)};
            if (const std::string refusal =
                    read_translation(winkit::Dlg_Grid_Get_Text(Angle_Grid, r, 7 + j), t,
                                     translation_text(t[0], t[1], t[2], 11, 5),
                                     winkit::Dlg_Grid_Cell_Name(Angle_Grid, r, 7 + j));
                !refusal.empty()) {
                report_translation(refusal);
                return false;
            }
            for (int k = 0; k < 3; ++k) sc.Angle_Translation(p, r, k + 1, j) = t[k];
        }
        read_real(Angle_Grid, r, 10, sc.Angle_Value(p, r), bad);
        read_real(Angle_Grid, r, 11, sc.Angle_Sigma(p, r), bad);
    }
    return !bad;
}

// Writes the moment restraints of phase p. For a phase without the moment tab the count field is
// 0, so the loop does nothing and the stored count becomes 0.
bool store_moments(int p) {
    auto& sc = Soft_Constraints;
    const int mom = count_of(Moment_Count);
    Phase_Flags.Soft_Moment_Count(p) = mom;
    bool bad = false;
    for (int r = 1; r <= mom; ++r) {
        quarnel::Set_Text(sc.Moment_Id(p, r), winkit::Dlg_Grid_Get_Text(Moment_Grid, r, 1), 2);
        read_real(Moment_Grid, r, 2, sc.Moment_Value(p, r), bad);
        read_real(Moment_Grid, r, 3, sc.Moment_Sigma(p, r), bad);
    }
    if (bad) quarnel::Report_Info("Fields undefined");
    return !bad;
}

// The first function that fails keeps the later ones from running, so the user meets one faulty
// tab at a time.
bool store_phase_tabs(int p) {
    return store_distances(p) && store_angles(p) && store_moments(p);
}

// Field 1507 names another phase: the soft restraints shown are stored first when the user
// wants them, then the tabs show those of the new phase.
void switch_phase(Restraints_State& s) {
    // Starts from the phase on show, so a field that leaves q unchanged counts as no switch. A
    // number that does not read or lies outside the job's phases is ignored, and the tabs stay
    // with their phase.
    int q = s.phase;
    winkit::Dlg_Get_Integer(Phase_Field, q);
    if (winkit::Dlg_Last_Error() != 0 || q < 1 || q > Phase_Flags.Nph || q == s.phase) return;
    // Whether anything was entered since this phase was shown, the phase field aside: a Yes
    // with nothing entered has nothing to store.
    winkit::Dlg_Put_Integer(Phase_Field, s.phase);
    // The typed phase number is itself an entered value. With the old number put back for a
    // moment, a difference can only come from the other fields.
    const bool entered = winkit::Dlg_Entered_Values() != s.entered;
    winkit::Dlg_Put_Integer(Phase_Field, q);
    if (entered) s.entered_before = true;
    const int answer =
        winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1,
                            "Store the soft restraints of phase " + std::to_string(s.phase) +
                                " before phase " + std::to_string(q) + " is shown?",
                            "Restraints Information");
    if (answer == winkit::Result_Yes_Or_OK && entered) {
        // When the values are refused or fail to store, the field returns to the old phase and the
        // tabs keep what was typed, so the user can correct it.
        if (!counts_fit() || !store_phase_tabs(s.phase)) {
            winkit::Dlg_Put_Integer(Phase_Field, s.phase);
            return;
        }
        Job_Modified = true;
    }
    // The phase must be set before the tabs are filled, as open_phase_tabs takes it from the
    // state. Values not stored are replaced on screen at this point.
    s.phase = q;
    open_phase_tabs(s);
    // Taken after the refill, so that the values of the new phase do not count as something the
    // user entered.
    s.entered = winkit::Dlg_Entered_Values();
}

}  // namespace

// Prepares the parameter names, runs the dialog and frees the name lists. The order is fixed: the
// names are needed for the lists, the lists for the variables, and the variables for the dialog's
// combos and for every translation between entries and numbers.
void Edit_Restraints() {
    Restraints_State s;
    Name_Job_Parameters();
    // The counts of an earlier use are cleared before the four kinds are built one after another.
    Refined_Name_Lists.count = {};
    for (const char* kind : {"glb", "xl", "par", "nvk"}) Build_Refined_Name_List(kind);
    s.variables = variable_list();
    winkit::Dialog_Handlers handlers;
    handlers.opened = [&s] {
        open_limits(s);
        open_linear(s);
        open_phase_tabs(s);
        winkit::Dlg_Put_Tab(Restraint_Tabs, Limits_Tab);
        // Taken last, after all tabs have been filled, because OK compares the fields with it to
        // see whether anything was entered.
        s.entered = winkit::Dlg_Entered_Values();
    };
    // Reacts to the phase field and to the five counts. A new count resizes its grid at once; for
    // the limits and the linear restraints the variable combos are also set to the blank entry.
    handlers.changed = [&s](int control) {
        switch (control) {
            case Phase_Field:
                switch_phase(s);
                break;
            case Limits_Count: {
                const int n = count_of(Limits_Count);
                grid_rows(Limits_Grid, n, true);
                select_blank_variables(Limits_Grid, n, {1});
                break;
            }
            case Linear_Count: {
                const int n = count_of(Linear_Count);
                grid_rows(Linear_Grid, n, true);
                select_blank_variables(Linear_Grid, n, linear_variable_columns());
                break;
            }
            case Distance_Count:
                grid_rows(Distance_Grid, count_of(Distance_Count), false);
                break;
            case Angle_Count:
                grid_rows(Angle_Grid, count_of(Angle_Count), false);
                break;
            case Moment_Count:
                grid_rows(Moment_Grid, count_of(Moment_Count), false);
                break;
        }
    };
    // OK returns false when a count is refused or a store function fails, and true when everything
    // is stored or nothing was entered.
    handlers.button = [&s](int button) {
        switch (button) {
            case 1:
                if (!s.entered_before && winkit::Dlg_Entered_Values() == s.entered) return true;
                if (!counts_fit()) return false;
                // Set before storing and not after it, because a store function that fails part of
                // the way has already written some of its values to the job.
                Job_Modified = true;
                // The tabs are stored from left to right, and the first failure ends the chain.
                // Only the phase on show is stored here; another phase's restraints were stored,
                // if wanted, when the user left it.
                return store_limits(s) && store_linear(s) && store_phase_tabs(s.phase);
            case 2:
                return true;
            case 9:
                Show_Help_Page("dialog_restraints.htm");
                return false;
        }
        return false;
    };
    Run_Job_Dialog(restraints_resource(s.variables), std::move(handlers));
    // The lists are freed once the dialog has returned; s.variables holds its own copies of the
    // names.
    Free_Refined_Name_Lists();
}

}  // namespace ondrel
