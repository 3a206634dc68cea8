// The pattern pages of the Refinement dialog: background points (127) with the import of a
// background file, background coefficients (128), instrumental parameters (131) and
// micro-absorption (132); and the phase's propagation vectors (170).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_pages.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Global_Params;
using engine::Pattern_Block;
using engine::Phase_Flags;

// The colour holds red in the lowest byte and green in the next, so 255 + 256 * 255 = 65535 is
// full red and full green without blue. The two pages with a count field paint that field with it.
constexpr int Yellow = 255 + 256 * 255;

// Returns a reference into the engine's shared table, so an assignment changes the job at once,
// and its address can be given to a code item. The pages below share out a pattern's slots: 1 to 9
// for the instrument, 10 to 12 for micro-absorption and 14 to 37 for the background coefficients.
// The points page takes its slots from Background_Slot.
float& global_value(int slot, int p) {
    return Global_Params.Global_Param_Values(slot, p);
}
// Must be called with the same slot and pattern as global_value, or a value would be paired with
// the codeword of another parameter.
float& global_code(int slot, int p) {
    return Global_Params.Global_Param_Codes(slot, p);
}

struct Resource_Builder {
    winkit::Dialog_Resource d;
    // The returned pointer is to the last element of the list. Set the control's further fields
    // through it before the next add, because another push_back may move the elements.
    winkit::Dialog_Control* add(int id, K kind, std::string text, int row, int column,
                                int span = 1) {
        d.controls.push_back(winkit::Make_Control(id, kind, std::move(text), row, column, 1, span));
        return &d.controls.back();
    }
    // Ids 1342 and 1343 are the ones point_rows enables and disables, so they must stay the same
    // in both places. Help keeps column 4 also when the two middle buttons are left out.
    void page_buttons(int row, bool refine_all = true) {
        add(1, K::Button, "OK", row, 0);
        add(2, K::Button, "Cancel", row, 1);
        if (refine_all) {
            add(1342, K::Button, "Refine All", row, 2);
            add(1343, K::Button, "Fix All", row, 3);
        }
        add(9, K::Button, "Help", row, 4);
    }
};

// Returns false so that a store handler can report and refuse in one expression, as in "return
// undefined()" or "Read_Code_Items(...) || undefined()".
bool undefined() {
    quarnel::Report_Error("Some fields are undefined");
    return false;
}

// The number is padded to three places so that titles line up: row 7 after "Vec #" gives "Vec #
// 7", and row 12 gives "Vec # 12".
std::string row_label(std::string_view text, int r) {
    char field[16];
    std::snprintf(field, sizeof field, "%3d", r);
    return std::string(text) + field;
}

// ----- background points (127)

constexpr int Points_Grid = 1201, Points_Spin = 1200, Linear_Radio = 1198, Spline_Radio = 1199,
              Import_Button = 1506;
// The rows the grid shows; the job holds more (engine::IBACP) but no page offers them.
constexpr int Max_Point_Rows = 100;

// Sizes the grid and sets what the interpolation kind allows. Column 3, the refinement tick, can
// be changed only for linear interpolation, and the Refine All and Fix All buttons follow the same
// rule. It writes titles and states but no values, so what the user typed in columns 1 and 2 is
// not overwritten here.
void point_rows(int m, bool linear) {
    winkit::Dlg_Grid_Rows(Points_Grid, m);
    for (int r = 1; r <= m; ++r) {
        winkit::Dlg_Grid_Row_Title(Points_Grid, r, row_label("", r));
        winkit::Dlg_Grid_State(Points_Grid, r, 3,
                               linear ? winkit::Cell_Enabled : winkit::Cell_Read_Only);
    }
    winkit::Dlg_Enable(1342, linear);
    winkit::Dlg_Enable(1343, linear);
}

// Shows the job's stored points. The grid gets n rows, but at most Max_Point_Rows of them are
// filled: with 120 stored points, rows 101 to 120 stay without values. For linear interpolation
// the height goes in through Put_Code_Cell together with the state of its codeword, while for
// splines it is a plain number.
void fill_points(int p, int n, bool linear) {
    point_rows(n, linear);
    for (int r = 1; r <= std::min(n, Max_Point_Rows); ++r) {
        winkit::Dlg_Grid_Put_Real(Points_Grid, r, 1, Pattern_Block.Bkg_Pos(r, p), "(f12.3)");
        const int slot = engine::Background_Slot(r - 1);
        if (linear)
            Put_Code_Cell(Points_Grid, 2, r, global_value(slot, p),
                          Get_Codeword_State(global_code(slot, p)), "(f12.3)");
        else
            winkit::Dlg_Grid_Put_Real(Points_Grid, r, 2, global_value(slot, p), "(f12.3)");
    }
}

// The value starts at 0, so a field from which no integer is delivered counts as 0 and fails the
// minimum tests of the callers.
int spin_value(int id) {
    int value = 0;
    winkit::Dlg_Get_Integer(id, value);
    return value;
}

// Reports and returns true when n is above the rows of the grid. The count field accepts up to
// 1000, so this test is what holds the page to 100 points: 100 passes and 101 is refused.
bool too_many_points(int n) {
    if (n <= Max_Point_Rows) return false;
    quarnel::Report_Error("At most " + std::to_string(Max_Point_Rows) +
                          " background points can be given here: nothing was stored");
    return true;
}

}  // namespace

// Reads a file of points into pattern p and returns how many were stored, negative if at least one
// line carried a third number. A result of 0 has several causes: a blank path, a file that cannot
// be opened, a file without points, or a refused file. Only the refusal fills the refusal text, so
// a caller that must tell these apart has to pass a string and look at it. All lines are parsed
// into a local list before the first write to the job.
int Import_Background_File(const std::string& path, int p, std::string* refusal) {
    if (quarnel::Trimmed(path).empty()) return 0;
    // Binary mode delivers the bytes unchanged, so the test for binary content and the splitting
    // into lines see the file as it is on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    struct Point {
        float position, intensity, code;
    };
    std::vector<Point> points;
    bool codes = false;
    // A refused file imports nothing: the job's points stay as they were.
    const auto refuse = [&](const std::string& why) {
        if (refusal) *refusal = why;
        return 0;
    };
    if (const int line = First_Binary_Line(text); line > 0)
        return refuse("The file " + path + " is not a text file, as a background file is: line " +
                      std::to_string(line) + " holds bytes that no text holds");
    const std::vector<std::string> lines = quarnel::Split_Text_Lines(text).lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // A byte order mark can stand only at the start of the text. It has to go before the line
        // is split, since it would otherwise stick to the first number and make that word
        // unreadable.
        if (i == 0) quarnel::runtime::Drop_Byte_Order_Mark(line);
        const std::string place = "line " + std::to_string(i + 1) + " of " + path;
        if (const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
            fault != quarnel::Line_Fault::None)
            return refuse("The " + place + " " + quarnel::Line_Fault_Description(fault));
        // The workbench writes each point in fixed columns, blanks before it: a line is taken
        // left-adjusted, and only a blank or "!" line is passed over.
        const std::string_view words = quarnel::Trimmed_Both(line);
        if (words.empty() || words[0] == '!') continue;
        // Blanks beyond column 150 are harmless, so a line is refused only if some other character
        // stands there. Index 150 is the 151st character.
        if (line.size() > 150 && line.find_first_not_of(' ', 150) != std::string::npos)
            return refuse("The " + place + " runs beyond the 150 characters of a line of a " +
                          "background file: " + std::string(words.substr(0, 60)) + "...");
        std::vector<float> v;
        // Each word must be a complete number. The first that is not ends the import with a
        // message naming the word and the line, before anything has reached the job.
        for (const quarnel::Line_Word& w : quarnel::Record_Words(words, {})) {
            const std::string_view word = words.substr(w.start, w.end - w.start);
            const quarnel::Number_Reading r = quarnel::Read_Number(word);
            if (r.Verdict != quarnel::Number_Verdict::Number)
                return refuse(quarnel::Number_Word_Refusal_Text(word, r.Verdict, place, words));
            v.push_back(static_cast<float>(r.Value));
        }
        if (v.size() != 2 && v.size() != 3)
            return refuse("The " + place + " holds " + std::to_string(v.size()) +
                          (v.size() == 1 ? " number" : " numbers") +
                          " where a point takes 2, its position and background, or 3 with its " +
                          "codeword: " + std::string(words));
        // A point without a third number gets codeword 0. One line with three numbers is enough to
        // set codes for the whole file.
        points.push_back({v[0], v[1], v.size() == 3 ? v[2] : 0.0f});
        if (v.size() == 3) codes = true;
    }
    // The job holds no more points than its limit: the rest of a longer file is not stored.
    // The points are the job's at once, also when the page is then cancelled: a point read
    // over another marks the job modified.
    const int stored = std::min<int>(static_cast<int>(points.size()), engine::IBACP);
    // The job is marked modified only when a number really differs, so importing the same points a
    // second time does not mark it.
    auto put = [](float& target, float value) {
        if (target != value) Job_Modified = true;
        target = value;
    };
    for (int r = 1; r <= stored; ++r) {
        const Point& point = points[std::size_t(r - 1)];
        // Positions are counted from 1 and Background_Slot takes an index from 0, hence r beside r
        // - 1. Both must refer to the same point.
        put(Pattern_Block.Bkg_Pos(r, p), point.position);
        put(global_value(engine::Background_Slot(r - 1), p), point.intensity);
        put(global_code(engine::Background_Slot(r - 1), p), point.code);
    }
    return codes ? -stored : stored;
}

// Runs the page on which points are typed or imported. The magnitude of Nba is the number of
// points and its sign the method: 12 means 12 points joined linearly, -12 means 12 points with
// splines. The opening fills the grid from the job, the changed handler keeps grid and buttons in
// step with the radios and the count, and the store handler checks the grid and writes it back.
void Edit_Background_Points(int p) {
    Resource_Builder b{{127, "Background Points", {}}};
    b.add(1610, K::Group, "Interpolation Method", 0, 0, 5);
    b.add(Linear_Radio, K::Radio, "Linear Interpolation", 0, 0, 2)->group = 1;
    b.add(Spline_Radio, K::Radio, "Cubic Splines Interpolation", 0, 2, 2)->group = 1;
    b.add(1611, K::Label, "Number of Points:", 1, 0);
    auto* spin = b.add(Points_Spin, K::Integer, "", 1, 1);
    // The lower bound is the linear minimum. The spline minimum of 5 depends on the radio chosen,
    // so it is tested in the handlers instead.
    spin->minimum = 2;
    spin->maximum = 1000;
    b.add(1612, K::Group, "Information", 2, 0, 5);
    // Named as the page is: the label above it names the count.
    b.add(Points_Grid, K::Grid, "Background Points", 2, 0, 5)->columns = {
        {"2Theta", winkit::Cell_Kind::Text, {}},
        {"Counts", winkit::Cell_Kind::Text, {}},
        {"", winkit::Cell_Kind::Check, {}}};
    b.add(Import_Button, K::Button, "Import from Background File", 3, 0, 2);
    b.page_buttons(4);
    const int nba = Pattern_Block.Nba(p);
    b.d.title = Page_Title(nba >= 1 ? "Linear interpolation between a set of Background Points: "
                                    : "Interpolation by Cubic splines between a set of "
                                      "Background Points: ",
                           0, p);
    // The method the grid is currently laid out for, shared by the opening and changed handlers.
    // The store handler asks the radio itself.
    bool linear = false;
    // The handlers capture locals of this function by reference, so they may be called only while
    // Run_Page is running.
    Page_Frame frame;
    frame.help_page = "dialog_refpatbackground.htm";
    frame.opening = [&] {
        winkit::Dlg_Set_Colour(Points_Spin, Yellow);
        const int n = std::abs(nba);
        // An Nba of 0 means there are no points yet. The grid and both refinement buttons are
        // disabled, no radio is ticked, and an import can enable the grid later.
        if (n < 1) {
            winkit::Dlg_Enable(Points_Grid, false);
            winkit::Dlg_Enable(1342, false);
            winkit::Dlg_Enable(1343, false);
            return;
        }
        linear = nba >= 1;
        winkit::Dlg_Put_Check(linear ? Linear_Radio : Spline_Radio, true);
        winkit::Dlg_Put_Integer(Points_Spin, n);
        fill_points(p, n, linear);
    };
    frame.items = [] {
        Code_Items items;
        // The items carry addresses of these arrays, which must outlive the lambda, hence static.
        // They are scratch space, so Refine All and Fix All do not reach the job through them; the
        // store handler reads the grid itself. Rows count from 1, so one extra element is needed.
        static float scratch_values[Max_Point_Rows + 1];
        static float scratch_codes[Max_Point_Rows + 1];
        const int rows = std::min(winkit::Dlg_Grid_Row_Count(Points_Grid), Max_Point_Rows);
        for (int r = 1; r <= rows; ++r)
            items.push_back({Points_Grid, r, 2, &scratch_values[r], &scratch_codes[r], "(f12.3)"});
        return items;
    };
    frame.changed = [&](int control) {
        if (control == Points_Grid) {
            Read_Code_Cell(Points_Grid, 3, "(f12.3)");
        } else if (control == Points_Spin) {
            const int m = spin_value(Points_Spin);
            // A count above the limit leaves the grid as it is while the user is still typing. The
            // store handler reports it.
            if (m <= Max_Point_Rows) point_rows(m, linear);
        } else if (control == Linear_Radio) {
            const int m = spin_value(Points_Spin);
            // On a refusal the handler returns before linear is changed, so the grid keeps its
            // former layout. Fewer than 2 points could not be stored as linear anyway, because an
            // Nba of 0 or 1 stands for another background.
            if (m < 2) {
                quarnel::Report_Error("You need 2 points as minimum");
                return;
            }
            linear = true;
            point_rows(std::min(m, Max_Point_Rows), true);
            // The heights are taken from the grid, not from the job, so typed values survive the
            // change of method. The tick is read before the cell is written again, because writing
            // it needs the codeword state. A row whose height cannot be read is passed over and
            // keeps its text.
            for (int r = 1; r <= std::min(m, Max_Point_Rows); ++r) {
                Get_Refine_Check(Points_Grid, 3, r, Cell_Scratch.codeword);
                float value = 0.0f;
                winkit::Dlg_Grid_Get_Real(Points_Grid, r, 2, value);
                if (winkit::Dlg_Last_Error() != 0) continue;
                Cell_Scratch.value = value;
                Put_Code_Cell(Points_Grid, 2, r, value, Get_Codeword_State(Cell_Scratch.codeword),
                              "(f12.3)");
            }
        } else if (control == Spline_Radio) {
            const int m = spin_value(Points_Spin);
            // Five is the least count whose negative is free: -1 to -4 are the codes of other
            // backgrounds, for example -4 for the Fourier-cosine series.
            if (m < 5) {
                quarnel::Report_Error("You need 5 points as minimum");
                return;
            }
            linear = false;
            point_rows(std::min(m, Max_Point_Rows), false);
        } else if (control == Import_Button) {
            // The file dialog starts in the folder of the job: "data/run1" gives "data", and a job
            // code without a slash gives the current folder.
            std::string directory = Job_Code();
            const auto slash = directory.find_last_of("/\\");
            directory = slash == std::string::npos ? "." : directory.substr(0, slash);
            const auto chosen =
                winkit::Open_File_Dialog({"Background Input File|*.bgr|", directory + "/*.bgr",
                                          "Importing Background File"});
            if (!chosen) return;
            std::string refusal;
            int count = Import_Background_File(*chosen, p, &refusal);
            if (!refusal.empty()) {
                quarnel::Report_Error(refusal);
                return;
            }
            // The sign of the count chooses the method: -8 selects splines with 8 points, and 8
            // selects linear interpolation. An import of 0 points also takes the first branch.
            if (count < 1) {
                winkit::Dlg_Put_Check(Spline_Radio, true);
                count = -count;
                linear = false;
            } else {
                winkit::Dlg_Put_Check(Linear_Radio, true);
                linear = true;
            }
            if (too_many_points(count)) return;
            winkit::Dlg_Enable(Points_Grid, true);
            winkit::Dlg_Put_Integer(Points_Spin, count);
            fill_points(p, count, linear);
        }
    };
    // The count is tested against the limits before the first write. Then the rows are read in
    // order, and the first cell that is undefined or would be held as zero stops the storing with
    // a message.
    frame.store = [&] {
        const int n = spin_value(Points_Spin);
        const bool as_linear = winkit::Dlg_Get_Check(Linear_Radio);
        if (too_many_points(n)) return false;
        // A spline count below 5 would be read back as another kind of background.
        if (!as_linear && n < 5) {
            quarnel::Report_Error("You need 5 points as minimum");
            return false;
        }
        if (as_linear && n < 2) {
            quarnel::Report_Error("You need 2 points as minimum");
            return false;
        }
        // A point's numbers are written with four decimals: one that is not 0 but that the
        // file would hold as 0 is refused as the kit's fields refuse such a number.
        const auto held_as_zero = [](int r, int column, float value) {
            // For example, 0.00003 would be written as 0.0000 and is refused, while 0.00005 and an
            // exact 0 pass. The sign plays no part, so -0.00003 is refused too.
            if (value == 0.0f || std::fabs(value) >= 0.00005f) return false;
            const std::string text(
                quarnel::Trimmed_Both(winkit::Dlg_Grid_Get_Text(Points_Grid, r, column), " \t"));
            quarnel::Report_Error(winkit::Held_As_Zero_Refusal(
                text, 0.0, "the field " + winkit::Dlg_Grid_Cell_Name(Points_Grid, r, column),
                text));
            return true;
        };
        for (int r = 1; r <= n; ++r) {
            float position = Pattern_Block.Bkg_Pos(r, p);
            winkit::Dlg_Grid_Get_Real(Points_Grid, r, 1, position);
            if (winkit::Dlg_Last_Error() != 0) return undefined();
            if (held_as_zero(r, 1, position)) return false;
            Pattern_Block.Bkg_Pos(r, p) = position;
            const int slot = engine::Background_Slot(r - 1);
            float intensity = global_value(slot, p);
            winkit::Dlg_Grid_Get_Real(Points_Grid, r, 2, intensity);
            if (winkit::Dlg_Last_Error() != 0) return undefined();
            if (held_as_zero(r, 2, intensity)) return false;
            global_value(slot, p) = intensity;
            // A ticked point keeps its parameter number, as on every other page: setting the
            // marker in its place would lose the number and, without automatic numbering,
            // the refinement of the point.
            if (as_linear) Get_Refine_Check(Points_Grid, 3, r, global_code(slot, p));
        }
        // The sign of the count and the separate sign flag must agree, so they are set together:
        // 12 spline points give -12 and -1. This comes last, after every row has been accepted.
        Pattern_Block.Nba(p) = as_linear ? n : -n;
        Pattern_Block.Nba_Sign(p) = as_linear ? 1 : -1;
        return true;
    };
    Run_Page(b.d, frame);
}

// ----- background coefficients (128)

namespace {

constexpr int Debye_Grid = 1106, Debye_High_Grid = 1197, Polynomial_Grid = 1042;

// Tells which grids a background kind uses and where their coefficients lie in the global table. A
// grid listed with first slot 14 covers slots 14 to 19. The polynomial grid may use fewer than
// six, as given by polynomial_count.
struct Coefficient_Layout {
    const char* title;
    std::vector<std::pair<int, int>> grids;  // grid, first slot (six coefficients)
    int polynomial_count = 6;
};

// Chooses the layout from the background code. The two Debye-named grids also serve the
// 12-coefficient kinds, where they hold slots 14 to 19 and 20 to 25. With code -1 the polynomial
// takes 14 to 19 and the Debye part 26 to 37. Codes not listed, -4 among them, get the
// Fourier-cosine layout.
Coefficient_Layout coefficient_layout(int nba) {
    switch (nba) {
        case 0:
            return {"6 Coefficients Polynomial Background: ", {{Polynomial_Grid, 14}}};
        case 1:
            return {"Background read from file and transformed by 4 coefficients expression: ",
                    {{Polynomial_Grid, 14}},
                    4};
        case -1:
            return {"Debye-like (12 Coeff.) + Polynomial Function: ",
                    {{Polynomial_Grid, 14}, {Debye_Grid, 26}, {Debye_High_Grid, 32}}};
        case -3:
            return {"12 Coefficients Polynomial Background: ",
                    {{Debye_Grid, 14}, {Debye_High_Grid, 20}}};
        default:
            return {"12 Coefficients Fourier-Cosine series background: ",
                    {{Debye_Grid, 14}, {Debye_High_Grid, 20}}};
    }
}

// Binds each coefficient to its cell and its place in the job. Value and tick columns alternate,
// so coefficient k has its value in column 2k + 1: the third coefficient, k = 2, stands in column
// 5 with its tick in column 6. Because the items point at the job, filling and reading both go
// through the same list.
Code_Items coefficient_items(const Coefficient_Layout& layout, int p) {
    Code_Items items;
    for (const auto& [grid, first] : layout.grids) {
        const int count = grid == Polynomial_Grid ? layout.polynomial_count : 6;
        for (int k = 0; k < count; ++k)
            items.push_back({grid, 1, 2 * k + 1, &global_value(first + k, p),
                             &global_code(first + k, p), "(g12.5)"});
    }
    return items;
}

// Makes six column titles, counting on from the given number: stem "d_" and 6 give d_6 to d_11.
std::vector<std::string> names(const char* stem, int from) {
    std::vector<std::string> v;
    for (int k = 0; k < 6; ++k) v.push_back(stem + std::to_string(from + k));
    return v;
}

}  // namespace

// One page serves all the coefficient backgrounds. The three grids are created whatever the kind,
// then the captions are changed and the grids without a use are disabled. Only the grids named in
// the layout are filled and read back.
void Edit_Background_Coefficients(int p) {
    const int nba = Pattern_Block.Nba(p);
    const Coefficient_Layout layout = coefficient_layout(nba);
    Resource_Builder b{{128, Page_Title(layout.title, 0, p), {}}};
    b.add(1202, K::Group, "Debye Polynomial", 0, 0, 5);
    b.add(Debye_Grid, K::Grid, "", 0, 0, 5)->columns = Coded_Columns(names("d_", 0));
    b.add(Debye_High_Grid, K::Grid, "", 1, 0, 5)->columns = Coded_Columns(names("d_", 6));
    b.add(1203, K::Group, "Background Polynomial", 2, 0, 5);
    b.add(Polynomial_Grid, K::Grid, "", 2, 0, 5)->columns = Coded_Columns(names("a_", 0));
    b.page_buttons(3);
    // Captions follow the use of the grids: a group whose grid is idle gets a blank caption, and
    // for codes -3 and -4 the upper group is named as a polynomial, since it then holds the 12
    // coefficients. Code -1 uses both groups and keeps the original captions.
    for (auto& c : b.d.controls) {
        if (c.id == 1202 && (nba == 0 || nba == 1)) c.text = " ";
        if (c.id == 1202 && (nba == -3 || nba == -4)) c.text = "Background Polynomial";
        if (c.id == 1203 && (nba == 1 || nba == -3 || nba == -4)) c.text = " ";
    }
    Page_Frame frame;
    frame.help_page = "dialog_refpatbackground.htm";
    frame.coded_grids = {Debye_Grid, Debye_High_Grid, Polynomial_Grid};
    frame.opening = [&] {
        for (int grid : {Debye_Grid, Debye_High_Grid, Polynomial_Grid}) {
            winkit::Dlg_Grid_Rows(grid, 1);
            winkit::Dlg_Grid_Row_Title(grid, 1, "Coefficients");
        }
        if (nba == 0 || nba == 1) {
            winkit::Dlg_Enable(Debye_Grid, false);
            winkit::Dlg_Enable(Debye_High_Grid, false);
        }
        // The file background has four coefficients, which fill columns 1 to 8. Columns 9 to 12
        // would belong to the fifth and sixth and are closed.
        if (nba == 1)
            for (int c = 9; c <= 12; ++c)
                winkit::Dlg_Grid_State(Polynomial_Grid, 1, c, winkit::Cell_Read_Only);
        if (nba == -3 || nba == -4) winkit::Dlg_Enable(Polynomial_Grid, false);
        Fill_Code_Items(coefficient_items(layout, p));
    };
    frame.items = [&] { return coefficient_items(layout, p); };
    frame.store = [&] { return Read_Code_Items(coefficient_items(layout, p)) || undefined(); };
    // Refine All and Fix All show the stored values again, not what was typed.
    frame.show_stored = true;
    Run_Page(b.d, frame);
}

// ----- instrumental parameters (131)

void Edit_Instrument_Params(int p) {
    constexpr int Main_Grid = 1415, Thermal_Grid = 1416;
    // The scan variable decides titles, number format and meaning of the fourth value: 0 is
    // 2Theta, 1 time of flight, 2 energy. Peak shape 10 with time of flight adds a second grid for
    // the thermal terms.
    const int uni = Pattern_Block.Uni(p);
    const bool epithermal = uni == 1 && Pattern_Block.Npr(p) == 10;
    const std::string bank = std::string("2Theta(") + "\xC2\xBA" + ")";
    const char* hodges = "T.O.F. (Epithermal/thermal TOF vs D_Spacing, Hodges formulation)";
    std::string caption = "2_Theta";
    std::vector<std::string> titles = {"Zero", "Displacement", "Transparency", "Wavelength"};
    std::string format = "(f11.6)";
    if (uni == 1) {
        caption = epithermal ? hodges : "T.O.F. (TOF vs D_Spacing -> quadratic)";
        titles = epithermal ? std::vector<std::string>{"Zero-epithermal", "Dtt1-epithermal",
                                                       "Dtt2 (not used)", bank}
                            : std::vector<std::string>{"Zero", "Dtt1", "Dtt2", bank};
        format = "(f10.4)";
    } else if (uni == 2) {
        caption = "Energy";
        titles = {"Zero", "Energy Pos.1", "Energy Pos.2", bank};
        format = "(f10.4)";
    }
    Resource_Builder b{{131, Page_Title("Instrumental Parameters Refinement: ", 0, p), {}}};
    b.add(1345, K::Group, caption, 0, 0, 5);
    b.add(Main_Grid, K::Grid, "", 0, 0, 5)->columns = Coded_Columns(titles);
    if (epithermal) {
        b.add(1050, K::Group, hodges, 1, 0, 5);
        b.add(Thermal_Grid, K::Grid, "", 1, 0, 5)->columns =
            Coded_Columns({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover",
                           "Width Crossover"});
    }
    b.page_buttons(2);
    // Captured by value, so the list can be rebuilt whenever the page asks for it. The main grid
    // shows slots 1 to 3 in columns 1, 3 and 5. The thermal grid shows slots 4 to 8 in columns 1
    // to 9.
    auto items = [=] {
        Code_Items v;
        const int slots[] = {1, 2, 3};
        for (int k = 0; k < 3; ++k)
            v.push_back({Main_Grid, 1, 2 * k + 1, &global_value(slots[k], p),
                         &global_code(slots[k], p), format});
        // For 2Theta the fourth value is the wavelength in slot 9, which has a codeword. For the
        // other variables the same cell shows the bank angle, which is no refinable parameter and
        // is therefore left out of the items.
        if (uni == 0)
            v.push_back({Main_Grid, 1, 7, &global_value(9, p), &global_code(9, p), format});
        if (epithermal)
            for (int k = 0; k < 5; ++k)
                v.push_back({Thermal_Grid, 1, 2 * k + 1, &global_value(4 + k, p),
                             &global_code(4 + k, p), "(f14.6)"});
        return v;
    };
    Page_Frame frame;
    frame.help_page = uni == 0 ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm";
    frame.coded_grids = {Main_Grid, Thermal_Grid};
    frame.items = items;
    frame.opening = [&] {
        winkit::Dlg_Grid_Rows(Main_Grid, 1);
        winkit::Dlg_Grid_Row_Title(Main_Grid, 1, "Coefficients");
        if (epithermal) {
            winkit::Dlg_Grid_Rows(Thermal_Grid, 1);
            winkit::Dlg_Grid_Row_Title(Thermal_Grid, 1, "Coefficients");
        }
        Fill_Code_Items(items());
        // The bank angle is put in by hand after the items. Its tick in column 8 is closed,
        // because there is no codeword behind it.
        if (uni != 0) {
            Put_Code_Cell(Main_Grid, 7, 1, Pattern_Block.TwoTheta_Bank(p), "fixed", format);
            winkit::Dlg_Grid_State(Main_Grid, 1, 8, winkit::Cell_Read_Only);
        }
    };
    frame.store = [&] {
        if (!Read_Code_Items(items())) return undefined();
        // The bank angle is outside the items, so Read_Code_Items does not cover it and it has to
        // be read and stored separately.
        if (uni != 0) {
            float angle = Pattern_Block.TwoTheta_Bank(p);
            winkit::Dlg_Grid_Get_Real(Main_Grid, 1, 7, angle);
            if (winkit::Dlg_Last_Error() != 0) return undefined();
            Pattern_Block.TwoTheta_Bank(p) = angle;
        }
        return true;
    };
    Run_Page(b.d, frame);
}

// ----- micro-absorption (132)

void Edit_Micro_Absorption(int p) {
    constexpr int Grid = 1103, Active = 1344;
    Resource_Builder b{{132, Page_Title("Micro-absorption parameters: ", 0, p), {}}};
    b.add(Active, K::Check, "Active Microabsorption option", 0, 0, 5);
    b.add(Grid, K::Grid, "", 1, 0, 5)->columns = Coded_Columns({"P0", "Cp", "Tau"});
    b.page_buttons(2);
    auto items = [p] {
        Code_Items v;
        for (int k = 0; k < 3; ++k)
            v.push_back(
                {Grid, 1, 2 * k + 1, &global_value(10 + k, p), &global_code(10 + k, p), "(f10.5)"});
        return v;
    };
    // MORE carries the option as its odd part: 1 and 3 mean active, 0 and 2 inactive. Switching
    // adds or subtracts 1 and so keeps the rest: 3 becomes 2 when turned off, and 2 becomes 3 when
    // turned on. The reference lets the handlers change the job's own number.
    int& more = Pattern_Block.MORE(p);
    Page_Frame frame;
    frame.help_page = "dialog_refpatmicroabs.htm";
    frame.coded_grids = {Grid};
    // With the option off the list is empty, so Refine All and Fix All find no coefficients to act
    // on.
    frame.items = [items] { return winkit::Dlg_Enabled(Grid) ? items() : Code_Items{}; };
    frame.opening = [&] {
        winkit::Dlg_Grid_Rows(Grid, 1);
        winkit::Dlg_Grid_Row_Title(Grid, 1, "Coefficients");
        const bool active = more == 1 || more == 3;
        winkit::Dlg_Put_Check(Active, active);
        // The coefficients are shown also when the option is off, for the user who turns it on.
        Fill_Code_Items(items());
        winkit::Dlg_Enable(Grid, active);
    };
    frame.changed = [](int control) {
        if (control == Active) winkit::Dlg_Enable(Grid, winkit::Dlg_Get_Check(Active));
    };
    frame.store = [&] {
        // Turning the option off leaves the stored coefficients untouched; the grid is not read in
        // that case.
        if (!winkit::Dlg_Get_Check(Active)) {
            if (more == 1 || more == 3) more -= 1;
            return true;
        }
        // The coefficients are read first, so the option is not switched on when one of the cells
        // is undefined.
        if (!Read_Code_Items(items())) return undefined();
        if (more == 0 || more == 2) more += 1;
        return true;
    };
    Run_Page(b.d, frame);
}

// ----- propagation vectors (170)

void Edit_Propagation_Vectors(int f) {
    constexpr int Spin = 1347, Minus_K = 1348, Grid = 1349, Max_Listed = 50;
    Resource_Builder b{{170, Page_Title("Propagation vectors: ", f, 0), {}}};
    b.add(1620, K::Label, "Number of Propagation vectors:", 0, 0, 2);
    auto* spin = b.add(Spin, K::Integer, "", 0, 2);
    spin->minimum = 0;
    spin->maximum = Max_Listed;
    b.add(Minus_K, K::Check, "-k is added to the list", 1, 0, 3);
    b.add(Grid, K::Grid, "", 2, 0, 5)->columns = Coded_Columns({"X", "Y", "Z"});
    b.page_buttons(3);
    auto rows = [](int m) {
        winkit::Dlg_Grid_Rows(Grid, m);
        for (int r = 1; r <= m; ++r) winkit::Dlg_Grid_Row_Title(Grid, r, row_label("Vec #", r));
    };
    // Vector r occupies one row, with its components in columns 1, 3 and 5 and their ticks in 2, 4
    // and 6. The list covers the first m vectors, so the grid needs at least m rows before it is
    // filled.
    auto items = [f](int m) {
        Code_Items v;
        for (int r = 1; r <= m; ++r)
            for (int k = 1; k <= 3; ++k)
                v.push_back({Grid, r, 2 * k - 1, &Phase_Flags.Kvec_Values(f, k, r),
                             &Phase_Flags.Kvec_Codes(f, k, r), "(f12.5)"});
        return v;
    };
    Page_Frame frame;
    frame.help_page = "dialog_refphapropvec.htm";
    frame.coded_grids = {Grid};
    frame.items = [items] { return items(spin_value(Spin)); };
    frame.opening = [&] {
        winkit::Dlg_Set_Colour(Spin, Yellow);
        const int stored = Phase_Flags.Nvk(f);
        if (stored == 0) {
            winkit::Dlg_Enable(Grid, false);
            winkit::Dlg_Enable(Minus_K, false);
            return;
        }
        // With -k in the list the stored count includes the opposites, so it is halved for
        // display: 6 stored with "Y" shows 3 vectors. The result is cut to the 50 rows the page
        // offers.
        const bool minus_k = Phase_Flags.Nvk_Sign(f) == "Y";
        const int n = std::min(minus_k ? stored / 2 : stored, Max_Listed);
        winkit::Dlg_Put_Check(Minus_K, minus_k);
        winkit::Dlg_Put_Integer(Spin, n);
        rows(n);
        Fill_Code_Items(items(n));
    };
    frame.changed = [&](int control) {
        if (control != Spin) return;
        const int m = spin_value(Spin);
        // A count of 0 disables the grid and the -k box but leaves the rows in place.
        winkit::Dlg_Enable(Grid, m != 0);
        winkit::Dlg_Enable(Minus_K, m != 0);
        if (m != 0) rows(m);
    };
    frame.store = [&] {
        const int n = spin_value(Spin);
        const bool minus_k = winkit::Dlg_Get_Check(Minus_K);
        // The engine holds the listed vectors and, with -k, their opposites.
        const int held = engine::N_EQ;
        // With -k each listed vector takes two places in the engine, so the doubled number is what
        // must fit. This test comes before the job is touched.
        if (n < 0 || n > Max_Listed || (minus_k ? 2 * n : n) > held) {
            quarnel::Report_Error("The number of propagation vectors exceeds the limit of " +
                                  std::to_string(std::min(Max_Listed, held)) +
                                  ": nothing was stored");
            return false;
        }
        Phase_Flags.Nvk(f) = n;
        bool read = Read_Code_Items(items(n));
        Phase_Flags.Nvk_Sign(f) = minus_k ? "Y" : "N";
        // The doubling follows the reading, which goes by the n listed vectors: 3 vectors with -k
        // are read as 3 rows and stored as a count of 6. The opening undoes it by halving.
        if (minus_k) Phase_Flags.Nvk(f) = 2 * n;
        return read || undefined();
    };
    Run_Page(b.d, frame);
}

}  // namespace ondrel
