/*
 * Reads tables of curves from .gdf files and refinement results from .seq files, and draws them as
 * an XY plot, histogram, polar plot or pie chart in a window of their own. The readers, the dialog
 * for .seq files and the drawing routines pass no data to one another directly: they meet in the
 * store returned by Generic(), while the lines and ticks of a .seq file stay in Sequential(). A
 * menu command goes through Generic_Graphics_Command, which reads a file into the store and, when
 * the reader returns 0, calls Draw_Generic_Plot to pick the routine for the plot type. A drawing
 * routine first fits the surface to the window, then fixes ranges and frame, draws the curves and
 * at last shows the surface. The window has to be opened before this, because its handle in the
 * store gives the size and the place to show the picture.
 */
#include "plot/tvsk_generic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "base/tvsk_numbers.h"
#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "patterns/pattern_numbers.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_pref_dialog.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_postscript.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace fs = std::filesystem;
using quarnel::Array;

// Built at the first call and kept until the program ends, so every caller works on the same
// object. The curve number is the second index of the X, Y and Sigma arrays and the index of the
// flags, labels and point counts, counted from 1 in each.
Generic_Store& Generic() {
    static Generic_Store g;
    return g;
}

// Shared in the same way. Its lists of names and ticks are plain vectors counted from 0, so
// quantity k of the code below is found at k - 1.
Sequential_Lists& Sequential() {
    static Sequential_Lists s;
    return s;
}

namespace {

std::string lower(std::string s) {
    return quarnel::Lower_Case(s);
}

std::vector<std::string> words_of(const std::string& line) {
    return Blank_Words(line);
}

// A whole word as a number, by the one grammar of a number (no 0x10, nan or 1e400).
bool to_real(const std::string& word, float& v) {
    return quarnel::Read_Number(word, v);
}

// The fixed result 1 lets a reader report and leave in one statement; the callers take 0 as the
// sign that a plot can be drawn.
int refuse(const std::string& message) {
    Show_Error(message);
    return 1;
}

// A message of a reader that names the file and, where known, the line.
int refuse(const std::string& message, const std::string& file, int line, bool at_end = false) {
    return refuse(message + Reader_Place(file, line, at_end));
}

// The file's lines, whole: a number beyond the 132 characters of the texts they give (a title,
// a name) is read as it stands, not cut; their tabs, form feeds, vertical tabs and no-break
// spaces as blanks. False when the file has none, or with `fault` the refusal of a line that
// holds a NUL or a carriage return within it.
bool load_lines(const std::string& name, Array<std::string, 1>& lines, int& n, std::string& fault) {
    // The lines are counted first because the array has to have its size before they are read into
    // it.
    quarnel::Count_File_Lines(name, n);
    if (n < 1) return false;
    lines.resize(n);
    quarnel::Read_File_Lines(name, n, lines);
    for (int i = 1; i <= n; ++i) {
        std::string& l = lines(i);
        // The carriage return of a line ending in CR LF is taken off before the check below, which
        // refuses one that stands within a line.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        fault = quarnel::frontend::Blank_Separators(l, name, i);
        // The two ways to fail are told apart by `fault`: empty means that the file gave no lines,
        // otherwise it holds the message to show. A caller has to look at it before choosing its
        // own wording.
        if (!fault.empty()) {
            fault.erase(0, 4);
            return false;
        }
    }
    return true;
}

// The line of the first keyword in lines first..last; 0 when none holds it.
int keyword_line(const Array<std::string, 1>& lines, int first, int last, const char* key) {
    // The search takes the line to start from in `line` and moves it to the place found, so a copy
    // of `first` is handed over and `first` stays for the comparison below.
    int line = first;
    std::string text;
    quarnel::Find_Keyword_Text(lines, line, last, key, text, '!');
    // A keyword without a value is recognised by `line` having moved. On line `first` itself it
    // cannot be told from a keyword that is absent, and the result is 0, which the callers treat
    // as a place unknown.
    return !text.empty() || line != first ? line : 0;
}

// Exactly one number after the keyword in lines first..last, an integer read whole (2.5 or 2x
// is no count; words after it are passed over, a second number is refused); the line it is on
// in `at`.
bool one_number(const Array<std::string, 1>& lines, int first, int last, const char* key,
                int& value, int* at = nullptr) {
    Array<float, 1> reals(10);
    Array<int, 1> integers(10);
    int count = 0, line = first;
    std::string text;
    quarnel::Find_Keyword_Values(lines, line, last, key, reals, integers, count, '!', &text);
    // A failed search is answered here by the return value, so the error state of the string
    // routines is cleared and does not stay behind for a later call.
    quarnel::Clear_Strings_Error();
    const std::vector<std::string> words = Blank_Words(text);
    int v = 0;
    // The number is taken from the text after the keyword and not from the values the search
    // returned, so that the whole word has to be an integer.
    if (words.empty() || !quarnel::Read_Number(words[0], v)) return false;
    for (std::size_t k = 1; k < words.size(); ++k)
        if (quarnel::pattern_numbers::Taken_For_Number(words[k])) return false;
    // `value` and `at` are written after the checks have passed; on a false return both still hold
    // what the caller put there.
    value = v;
    if (at) *at = keyword_line(lines, first, last, key);
    return true;
}

std::string keyword_text(const Array<std::string, 1>& lines, int n, const char* key) {
    int line = 1;
    std::string text;
    quarnel::Find_Keyword_Text(lines, line, n, key, text, '!');
    return std::string(quarnel::Trimmed(text));
}

// Sizes the three arrays alike and sets them to zero, so a point that gives no y or no error reads
// as 0 later. One row and one column are kept even for zero curves, which leaves the arrays with a
// valid first element. Whatever was plotted before is lost, so this has to come before the first
// value is stored.
void allocate(int rows, int cols) {
    Generic_Store& g = Generic();
    for (auto* a : {&g.Gen_X, &g.Gen_Y, &g.Gen_Sigma}) {
        a->resize(std::max(rows, 1), std::max(cols, 1));
        a->fill(0.0f);
    }
}

// Clears the flags for the whole length of the arrays, not just for the curves in use. The drawing
// routines ask whether a flag is set anywhere in the array, so one left from an earlier file with
// more curves would bring up a legend or widen the y range.
void clear_flags() {
    Generic_Store& g = Generic();
    g.Gen_Legend.fill(false);
    g.Gen_ErrBar.fill(false);
    g.Gen_Marker.fill(false);
    g.Gen_Scatter.fill(false);
}

// Points of curve j the arrays hold (a count read from a failed file may exceed them).
int points(int j) {
    const Generic_Store& g = Generic();
    if (j < 1 || j > g.Gen_X.cols()) return 0;
    // For example, a count of 500 against arrays of 100 rows gives 100, and a negative count gives
    // 0. Loops that run to points(j) therefore stay within the rows.
    return std::clamp(g.Gen_NPoints[static_cast<std::size_t>(j)], 0, g.Gen_X.rows());
}
// The number of curves that can be drawn: the count in the store, held to the columns that exist
// and to the limit of curves. A count of 5 with three columns gives 3.
int curves() {
    return std::clamp(Generic().Gen_NPlots, 0,
                      std::min(Max_Generic_Curves, Generic().Gen_X.cols()));
}

// The error of a value: a number, or the engine's "(n/a)" for a standard deviation of a variance
// that is not positive, which gives the point no error bar.
bool error_of(const std::string& word, float& error) {
    if (word == "(n/a)") {
        error = 0.0f;
        return true;
    }
    return to_real(word, error);
}

// A line of a phase quantity or a refined parameter: the engine's sequential writer puts the
// number in six columns, the name straight after it and two E18.8 values; a hand-written file
// may give four words instead.
bool result_line(const std::string& raw, std::string& name, std::string& value,
                 std::string& error) {
    std::string line = raw;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Six columns of number and two values of 18 make 42, so a shorter line cannot have the fixed
    // layout and goes on to the reading by words.
    if (line.size() >= 42) {
        const std::string number(quarnel::Trimmed_Both(line.substr(0, 6)));
        // The values are located from the end of the line, since the length of the name varies. In
        // a line of 51 characters the name takes 51 - 42 = 9 from position 6, the value starts at
        // 51 - 36 = 15 and the error at 51 - 18 = 33.
        const std::string v(quarnel::Trimmed_Both(line.substr(line.size() - 36, 18)));
        const std::string e(quarnel::Trimmed_Both(line.substr(line.size() - 18)));
        const std::string n(quarnel::Trimmed_Both(line.substr(6, line.size() - 42)));
        float x = 0;
        bool digits =
            !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
        // The fixed layout is accepted when all its parts fit: digits in the number, a name of one
        // word and two readable values. This keeps a long hand-written line from being cut at the
        // wrong columns; such a line falls through to the words. `x` just receives the trial
        // conversions, as the caller gets the texts.
        if (digits && !n.empty() && n.find(' ') == std::string::npos && to_real(v, x) &&
            error_of(e, x)) {
            name = n;
            value = v;
            error = e;
            return true;
        }
    }
    // Here the first of the four words is the number and is passed over. Value and error are
    // handed on unchecked, and quantity() converts them when the point is needed.
    const std::vector<std::string> w = words_of(line);
    if (w.size() != 4) return false;
    name = w[1];
    value = w[2];
    error = w[3];
    return true;
}

}  // namespace

// Puts the store back to an empty polyline plot. The number of curves at 0 is what makes repaint()
// show the title screen, and the empty file name makes the reload command ask for a file. The
// window handle is left alone, because the window stays open when a file is closed.
void Reset_Generic_Graphics() {
    Generic_Store& g = Generic();
    g.Surface.Set_Area(0, 0, 1, 1);
    g.Surface.Set_Units(0, 0, 1, 1);
    g.Surface.Set_Background(winkit::Colour_White);
    g.Gen_Plot_Type = "polyl";
    clear_flags();
    g.Gen_Label.fill(std::string());
    g.Gen_NPlots = 0;
    g.Gen_NPoints.fill(0);
    g.Gen_Title.clear();
    g.Gen_Legend_X.clear();
    g.Gen_Legend_Y.clear();
    g.Gen_File_Name.clear();
}

// Works in two passes. The first finds the keywords and the blocks and checks the count of each
// curve, which gives the longest curve; then the arrays are allocated once and the second pass
// stores names, points and flags. The store is written as the reading goes, so after a refusal it
// holds what had been read up to then, with points() and curves() holding the indexes to the
// arrays.
int Read_GDF_File(const std::string& file_name) {
    Generic_Store& g = Generic();
    Array<std::string, 1> lines;
    int n = 0;
    if (std::string fault; !load_lines(file_name, lines, n, fault))
        return fault.empty() ? refuse("No lines could be read", file_name, 0) : refuse(fault);
    g.Gen_Title = keyword_text(lines, n, "TITLE").substr(0, 132);
    int nplots = 0;
    const int plots_line = keyword_line(lines, 1, n, "N_PLOTS");
    if (!one_number(lines, 1, n, "N_PLOTS", nplots))
        return refuse("Error reading the number of Plots!", file_name, plots_line);
    g.Gen_NPlots = nplots;
    if (nplots < 1) return refuse("Number of plots to draw is zero!", file_name, plots_line);
    g.Gen_Legend_X = keyword_text(lines, n, "LEGEND_X").substr(0, 132);
    g.Gen_Legend_Y = keyword_text(lines, n, "LEGEND_Y").substr(0, 132);
    // The words are matched by their first five letters: "POLYLINE" is cut to "POLYLIN" and ends
    // as "polyl", "HISTOGRAM" as "histo" and "PIECHART" as "piech". Seven characters are taken
    // first so that up to two leading blanks can be dropped and five letters still remain.
    const std::string type(quarnel::Trimmed(lower(
        std::string(quarnel::Trimmed_Left(keyword_text(lines, n, "PLOT_TYPE").substr(0, 7))))));
    // A file without a plot type keeps the type the store had before.
    if (!type.empty()) g.Gen_Plot_Type = type.substr(0, 5);
    // Blocks: "{/" opens one, "/}" closes the last opened.
    std::vector<std::pair<int, int>> blocks;
    // Each block is kept as the numbers of its opening and closing lines. The end is 0 until a
    // closing line is met, so the test first < last below counts just the blocks that were closed.
    for (int i = 1; i <= n; ++i) {
        const std::string l(quarnel::Trimmed_Left(lines(i)));
        if (l.rfind("{/", 0) == 0) {
            // Tested before the block is added, so the list holds at most Max_Generic_Curves
            // entries.
            if (static_cast<int>(blocks.size()) == Max_Generic_Curves)
                return refuse("More than 40 curves in " + file_name + " (line " +
                              std::to_string(i) + ")");
            blocks.push_back({i, 0});
        } else if (l.rfind("/}", 0) == 0) {
            if (blocks.empty())
                return refuse("A curve is closed before one is opened in " + file_name + " (line " +
                              std::to_string(i) + ")");
            blocks.back().second = i;
        }
    }
    int complete = 0;
    for (const auto& [first, last] : blocks)
        if (first < last) ++complete;
    // The number of closed blocks has to agree with N_PLOTS, because the loops below take the
    // curve number as an index into the list of blocks.
    if (complete != nplots || nplots > Max_Generic_Curves)
        return refuse("Plot information incompatible with the number of curves!", file_name,
                      plots_line);
    // `unread` and `empty` remember the first line of either kind for the message after the loop;
    // 0 means that none was met.
    int longest = 0, unread = 0, empty = 0;
    for (int b = 0; b < nplots; ++b) {
        int np = 0, at = 0;
        const auto [first, last] = blocks[static_cast<std::size_t>(b)];
        if (one_number(lines, first, last, "N_POINTS", np, &at)) {
            // Each point is a line of its curve: a count past them, or below none, names its
            // own line (the arrays were made for it first, and a count of 2^31 ended the
            // program).
            if (np < 0 || np > last - at - 1)
                return refuse("The curve holds " + std::to_string(std::max(last - at - 1, 0)) +
                                  " lines of points after its count of " + std::to_string(np),
                              file_name, at);
            // A curve without points is allowed beside others that have some; the file is refused
            // when the longest curve has none.
            longest = std::max(longest, np);
            if (np == 0 && empty == 0) empty = at;
        } else if (unread == 0) {
            unread = keyword_line(lines, first, last, "N_POINTS");
        }
    }
    // The place named: the first count that does not read, else the first count of no points
    // (0, or -0), else the first curve.
    if (longest <= 0)
        return refuse("Error reading the maximum points for curves!", file_name,
                      unread > 0       ? unread
                      : empty > 0      ? empty
                      : blocks.empty() ? 0
                                       : blocks.front().first);
    // Rows for the longest curve and one column for each. Shorter curves leave zeros in their last
    // rows, and their own count in Gen_NPoints says where they end.
    allocate(longest, nplots);
    clear_flags();
    const bool pie = g.Gen_Plot_Type == "piech";
    for (int c = 1; c <= nplots; ++c) {
        const int first = blocks[static_cast<std::size_t>(c - 1)].first;
        const int last = blocks[static_cast<std::size_t>(c - 1)].second;
        // The name: what follows the opening line's first word.
        std::string open = std::string(quarnel::Trimmed_Left(lines(first))).substr(2);
        std::string rest(quarnel::Trimmed_Left(open));
        const std::size_t blank = open.find(' ');
        // Two ways of opening are understood. After "{/ Iron oxide" the rest begins with a blank
        // and is the name as a whole; in "{/1 Iron oxide" the word joined to the brace is dropped,
        // which again gives "Iron oxide". With no blank at all, as in "{/Iron", the name is
        // "Iron".
        rest = blank == std::string::npos || open.empty() || open[0] == ' '
                   ? std::string(quarnel::Trimmed_Both(open))
                   : std::string(quarnel::Trimmed_Both(open.substr(blank)));
        g.Gen_Label[static_cast<std::size_t>(c)] = rest.substr(0, 40);
        int np = 0, at = 0;
        if (!one_number(lines, first + 1, last - 1, "N_POINTS", np, &at) || np < 0) {
            const int counted = keyword_line(lines, first + 1, last - 1, "N_POINTS");
            return refuse("Error in the number of points for this data set", file_name,
                          counted > 0 ? counted : first);
        }
        // The sectors of a pie take their names from the same array as the curves do, so their
        // number is held to the same limit.
        if (pie && np > Max_Generic_Curves)
            return refuse("More than 40 sectors in the pie chart of " + file_name);
        g.Gen_NPoints[static_cast<std::size_t>(c)] = np;
        if (at + np > n) return refuse("Error reading data!", file_name, n, true);
        for (int i = 1; i <= np; ++i) {
            const std::string& l = lines(at + i);
            if (pie) {
                const std::vector<std::string> w = words_of(l);
                float x = 0, y = 0;
                if (w.size() < 2 || !to_real(w[0], x) || !to_real(w[1], y))
                    return refuse("Error reading data!", file_name, at + i);
                g.Gen_X(i, c) = x;
                g.Gen_Y(i, c) = y;
                // In a pie the third word of a point names its sector i. It replaces the curve
                // names in the array, the one stored above for this curve included when i reaches
                // its number; a point without a third word gets an empty name.
                g.Gen_Label[static_cast<std::size_t>(i)] =
                    w.size() > 2 ? w[2].substr(0, 40) : std::string();
            } else {
                // x, y and s, each read whole; what follows the third is passed over.
                const std::vector<std::string> w = words_of(l);
                // The values start at zero and are stored by the number of words found: "1.5 20"
                // sets x and y and leaves sigma at the 0 of allocate(). A line without a word is
                // refused, since a missing point would shift the meaning of the count.
                float v[3] = {0, 0, 0};
                const std::size_t count = std::min<std::size_t>(w.size(), 3);
                for (std::size_t k = 0; k < count; ++k)
                    if (!to_real(w[k], v[k]))
                        return refuse("Error reading data!", file_name, at + i);
                if (count < 1) return refuse("Error reading data!", file_name, at + i);
                g.Gen_X(i, c) = v[0];
                if (count > 1) g.Gen_Y(i, c) = v[1];
                if (count > 2) g.Gen_Sigma(i, c) = v[2];
            }
        }
        for (int i = first + 1; i <= last - 1; ++i) {
            // The lines of points are skipped, so that what is left of the block is searched for
            // option words whether they stand before or after the points.
            if (i > at && i <= at + np) continue;
            // Seven characters are compared after trailing blanks are dropped. "MARKER 1" becomes
            // "marker " and then "marker", whereas "MARKERS" keeps its last letter and sets
            // nothing. A word not known here is passed over without a message.
            std::string o = lower(std::string(quarnel::Trimmed_Left(lines(i))).substr(0, 7));
            while (!o.empty() && o.back() == ' ') o.pop_back();
            const auto k = static_cast<std::size_t>(c);
            if (o == "marker") g.Gen_Marker[k] = true;
            // A scatter curve gets the marker flag too; the scatter flag is what suppresses its
            // line in Draw_XY_Plot.
            if (o == "scatter") g.Gen_Marker[k] = g.Gen_Scatter[k] = true;
            if (o == "errbar") g.Gen_ErrBar[k] = true;
            if (o == "legend") g.Gen_Legend[k] = true;
        }
    }
    return 0;
}

// ------------------------------------------------------------------------------------------
// Sequential results

namespace {

// Value and error of quantity k in block i (both 1-based); false when a word is no number.
bool quantity(int k, int i, float& value, float& error) {
    const Sequential_Lists& s = Sequential();
    const int b = s.Seq_Blocks[static_cast<std::size_t>(i - 1)];
    const int line = k <= 5 ? b + k + 3 : b + 3 * s.Seq_NPhase + k;
    // The last block may be cut short, so a line beyond the end of the file is refused before it
    // is read.
    if (line > s.NLines) return false;
    error = 0;
    if (k <= 2) {
        std::vector<std::string> w = words_of(s.Lines(line));
        // Filled up to four words, so that the second and third can be asked for on a shorter
        // line. These two quantities have no error of their own, and the 0 set above stands.
        w.resize(4);
        return to_real(k == 1 ? w[2] : w[1], value);
    }
    std::string name, v, e;
    if (!result_line(s.Lines(line), name, v, e)) return false;
    return to_real(v, value) && error_of(e, error);
}

// Dialog 175: the plot type, titles, the abscissa and the curves with their E, M and L.
bool sequential_dialog() {
    Generic_Store& g = Generic();
    Sequential_Lists& s = Sequential();
    const int m = static_cast<int>(s.Seq_Names.size());
    // The grids show at least four rows; those beyond the m names are fillers, which the opening
    // handler leaves blank and disabled.
    const int rows = std::max(m, 4);
    using winkit::Dialog_Control_Kind;
    using winkit::Make_Control;
    winkit::Dialog_Resource r;
    r.number = 175;
    r.title = "Generic Graphics Plots";
    // The buttons get the numbers 1638 to 1640 in the order of the texts, and the shared group
    // makes them exclude one another. The handlers below rely on these numbers, so a new type in
    // the middle would shift them.
    for (int i = 0; i < 3; ++i) {
        static const char* texts[] = {"PolyLine", "Histogram", "Polar"};
        auto c = Make_Control(1638 + i, Dialog_Control_Kind::Radio, texts[i], 0, i);
        c.group = 1;
        r.controls.push_back(c);
    }
    r.controls.push_back(Make_Control(1635, Dialog_Control_Kind::Edit, "Title:", 1, 0, 1, 3));
    r.controls.push_back(Make_Control(1636, Dialog_Control_Kind::Edit, "X axis:", 2, 0, 1, 3));
    r.controls.push_back(Make_Control(1637, Dialog_Control_Kind::Edit, "Y axis:", 3, 0, 1, 3));
    auto xgrid = Make_Control(1633, Dialog_Control_Kind::Grid, "X Axis Plot", 4, 0, 1, 1);
    xgrid.columns = {{"", winkit::Cell_Kind::Check, {}},
                     {"Parameter", winkit::Cell_Kind::Text, {}}};
    auto ygrid = Make_Control(1634, Dialog_Control_Kind::Grid, "Y Axis Plot", 4, 1, 1, 2);
    ygrid.columns = {{"", winkit::Cell_Kind::Check, {}},
                     {"Parameter", winkit::Cell_Kind::Text, {}},
                     {"E", winkit::Cell_Kind::Check, {}},
                     {"M", winkit::Cell_Kind::Check, {}},
                     {"L", winkit::Cell_Kind::Check, {}}};
    r.controls.push_back(xgrid);
    r.controls.push_back(ygrid);
    r.controls.push_back(
        Make_Control(0, Dialog_Control_Kind::Label, "E=Error bar;  M= Marker;   L=Legend", 5, 1));
    r.controls.push_back(Make_Control(1, Dialog_Control_Kind::Button, "OK", 6, 1));
    r.controls.push_back(Make_Control(2, Dialog_Control_Kind::Button, "Cancel", 6, 2));
    // Opens or closes the E and M columns, which matter for a polyline only. A filler row is
    // recognised by its disabled name cell and is left disabled.
    auto em_enabled = [](bool on) {
        const int rows_now = winkit::Dlg_Grid_Row_Count(1634);
        for (int row = 1; row <= rows_now; ++row)
            for (int col : {3, 4})
                if (winkit::Dlg_Grid_Get_State(1634, row, 2) != winkit::Cell_Disabled)
                    winkit::Dlg_Grid_State(1634, row, col,
                                           on ? winkit::Cell_Enabled : winkit::Cell_Disabled);
    };
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Check(1638, true);
        winkit::Dlg_Put_Text(1635, g.Gen_Title);
        if (!quarnel::Trimmed(g.Gen_Legend_X).empty()) winkit::Dlg_Put_Text(1636, g.Gen_Legend_X);
        if (!quarnel::Trimmed(g.Gen_Legend_Y).empty()) winkit::Dlg_Put_Text(1637, g.Gen_Legend_Y);
        for (int id : {1633, 1634}) {
            winkit::Dlg_Grid_Rows(id, rows);
            const int cols = id == 1633 ? 2 : 5;
            for (int row = 1; row <= rows; ++row) {
                winkit::Dlg_Grid_Put_Text(
                    id, row, 2, row <= m ? s.Seq_Names[static_cast<std::size_t>(row - 1)] : "");
                winkit::Dlg_Grid_State(id, row, 2,
                                       row <= m ? winkit::Cell_Read_Only : winkit::Cell_Disabled);
                if (row > m)
                    for (int col = 1; col <= cols; ++col)
                        winkit::Dlg_Grid_State(id, row, col, winkit::Cell_Disabled);
            }
        }
        const bool poly = g.Gen_Plot_Type == "polyl";
        // The ticks of the last choice are put back, which is why a reload of the same file comes
        // up as it was left. Rows beyond m have no entry in the lists and are not touched.
        for (int row = 1; row <= m; ++row) {
            const auto k = static_cast<std::size_t>(row - 1);
            winkit::Dlg_Grid_Put_Check(1633, row, 1, s.Seq_XSel[k] == 1);
            winkit::Dlg_Grid_Put_Check(1634, row, 1, s.Seq_YSel[k] == 1);
            winkit::Dlg_Grid_Put_Check(1634, row, 5, s.Seq_Legend[k] == 1);
            if (poly) {
                winkit::Dlg_Grid_Put_Check(1634, row, 4, s.Seq_Marker[k] == 1);
                winkit::Dlg_Grid_Put_Check(1634, row, 3, s.Seq_ErrBar[k] == 1);
            }
        }
        em_enabled(poly);
    };
    h.changed = [&](int control) {
        // Makes the check boxes of this grid act like radio buttons: the ticks in the other rows
        // are taken off. The current row may be unticked as well, and then the points are plotted
        // against their block number.
        if (control == 1633) {
            const auto cell = winkit::Dlg_Grid_Current_Cell(1633);
            if (!cell) return;
            for (int row = 1; row <= m; ++row)
                if (row != cell->first) winkit::Dlg_Grid_Put_Check(1633, row, 1, false);
        } else if (control == 1634) {
            const auto cell = winkit::Dlg_Grid_Current_Cell(1634);
            // Only column 1 chooses a curve; ticks for error bar, marker and legend do not change
            // the count.
            if (!cell || cell->second != 1) return;
            int ticked = 0;
            for (int row = 1; row <= m; ++row)
                ticked += winkit::Dlg_Grid_Get_Check(1634, row, 1) ? 1 : 0;
            // The tick just made is already counted here, so the limit is exceeded at
            // Max_Generic_Curves + 1 and that one tick is taken back.
            if (ticked > Max_Generic_Curves) {
                quarnel::Report_Info("Maximum number of curves attained!");
                winkit::Dlg_Grid_Put_Check(1634, cell->first, 1, false);
            }
        } else if (control >= 1638 && control <= 1640) {
            em_enabled(winkit::Dlg_Get_Check(1638));
        }
    };
    // True closes the dialog. Cancel leaves before anything is stored, and a button that is
    // neither of the two keeps the dialog open.
    h.button = [&](int button) {
        if (button == 2) return true;
        if (button != 1) return false;
        g.Gen_Plot_Type = winkit::Dlg_Get_Check(1639)   ? "histo"
                          : winkit::Dlg_Get_Check(1640) ? "polar"
                                                        : "polyl";
        // Cut to 132 characters, the same length the .gdf reader allows for these texts.
        g.Gen_Title = winkit::Dlg_Get_Text(1635).substr(0, 132);
        g.Gen_Legend_X = winkit::Dlg_Get_Text(1636).substr(0, 132);
        g.Gen_Legend_Y = winkit::Dlg_Get_Text(1637).substr(0, 132);
        for (int row = 1; row <= m; ++row) {
            const auto k = static_cast<std::size_t>(row - 1);
            s.Seq_XSel[k] = winkit::Dlg_Grid_Get_Check(1633, row, 1) ? 1 : 0;
            s.Seq_Legend[k] = winkit::Dlg_Grid_Get_Check(1634, row, 5) ? 1 : 0;
            // For a histogram or polar plot these two columns are closed, so the stored ticks are
            // kept for the next polyline instead of being overwritten.
            if (g.Gen_Plot_Type == "polyl") {
                s.Seq_Marker[k] = winkit::Dlg_Grid_Get_Check(1634, row, 4) ? 1 : 0;
                s.Seq_ErrBar[k] = winkit::Dlg_Grid_Get_Check(1634, row, 3) ? 1 : 0;
            }
            s.Seq_YSel[k] = winkit::Dlg_Grid_Get_Check(1634, row, 1) ? 1 : 0;
        }
        return true;
    };
    return winkit::Run_Dialog(r, h) == 1;
}

}  // namespace

// Works in three steps: the file is parsed into the lists, unless they are kept from before, then
// the dialog asks what to plot, and the chosen quantities are read block by block into the curves.
// A cancelled dialog returns 1 like an error but without a message. With `new_file` false and
// lists kept, the text already in memory is used and the file is only tested for having lines.
int Read_SEQ_File(const std::string& file_name, bool new_file) {
    Generic_Store& g = Generic();
    Sequential_Lists& s = Sequential();
    int count = 0;
    quarnel::Count_File_Lines(file_name, count);
    if (count < 1) return refuse("No lines could be read", file_name, 0);
    if (new_file || !s.kept) {
        const Sequential_Lists kept = s;
        // Starting from empty lists drops the ticks of the file before, whose rows may stand for
        // other quantities.
        s = Sequential_Lists{};
        // A file that holds what no text holds leaves the lists read before it.
        if (std::string fault; !load_lines(file_name, s.Lines, s.NLines, fault)) {
            if (!fault.empty()) s = kept;
            return fault.empty() ? refuse("No lines could be read", file_name, 0) : refuse(fault);
        }
        for (int i = 1; i <= s.NLines; ++i)
            if (lower(std::string(quarnel::Trimmed_Left(s.Lines(i))).substr(0, 7)) == "new_ref")
                s.Seq_Blocks.push_back(i);
        // A block begins at a line whose first seven characters are NEW_REF in either case, and
        // gives one point to each curve.
        s.Seq_NBlocks = static_cast<int>(s.Seq_Blocks.size());
        if (s.Seq_NBlocks == 0) return refuse("No Sequential Blocks was found!", file_name, 0);
        const int b = s.Seq_Blocks[0];
        // The first block ends before the second one begins, or with the file when there is just
        // one. The searches for names and counts are held to this range.
        const int e = s.Seq_NBlocks > 1 ? s.Seq_Blocks[1] - 1 : s.NLines;
        // A title already in the store is kept. Otherwise it is what follows the first word of the
        // NEW_REF line, or empty when that line has a single word.
        if (quarnel::Trimmed(g.Gen_Title).empty()) {
            std::string t(quarnel::Trimmed_Left(s.Lines(b)));
            const std::size_t blank = t.find(' ');
            g.Gen_Title = blank == std::string::npos
                              ? ""
                              : std::string(quarnel::Trimmed_Both(t.substr(blank)));
        }
        int npar = 0, npatt = 0, nphase = 0;
        // The line of the keyword in the first block, or the block's first line without it.
        const auto line_of = [&](const char* key) {
            const int at = keyword_line(s.Lines, b, e, key);
            return at > 0 ? at : b;
        };
        if (!one_number(s.Lines, b, e, "NUMPAR", npar) || npar < 0)
            return refuse("Error reading the number of Parameters!", file_name, line_of("NUMPAR"));
        if (!one_number(s.Lines, b, e, "N_PATT", npatt))
            return refuse("Error reading the number of Patterns!", file_name, line_of("N_PATT"));
        if (!one_number(s.Lines, b, e, "NPHASE", nphase) || nphase < 0)
            return refuse("Error reading the number of Phases!", file_name, line_of("NPHASE"));
        s.Seq_NPhase = nphase;
        // The order of this list is the numbering that quantity() uses: 1 and 2 are these names, 3
        // to 5 the quantities of the first phase, and from 6 on the refined parameters. An entry
        // put in between would make the names and the values disagree.
        s.Seq_Names = {"Temperature", "Global Chi**2"};
        int chi = b;
        std::string text;
        quarnel::Find_Keyword_Text(s.Lines, chi, e, "GLOBAL_CHI_2", text, '!');
        for (int k = 1; k <= 3; ++k) {
            // The three lines after GLOBAL_CHI_2 belong to the first phase, and their names are
            // taken without the part from the colon on. When there is no colon, find() gives npos
            // and the name stays whole.
            std::string name, v, er;
            if (chi + k > s.NLines || !result_line(s.Lines(chi + k), name, v, er))
                return refuse("Error reading the Phase Parameters!", file_name,
                              std::min(chi + k, s.NLines), chi + k > s.NLines);
            s.Seq_Names.push_back(name.substr(0, name.find(':')).substr(0, 50));
        }
        for (int k = 1; k <= npar; ++k) {
            std::string name, v, er;
            const int line = chi + 3 * nphase + k;
            if (line > s.NLines || !result_line(s.Lines(line), name, v, er))
                return refuse("Error reading the Plot Parameters!", file_name,
                              std::min(line, s.NLines), line > s.NLines);
            s.Seq_Names.push_back(name.substr(0, 50));
        }
        const std::size_t m = s.Seq_Names.size();
        // All five lists get the length of the names, since the dialog and the loops below use one
        // index for them all.
        for (auto* list : {&s.Seq_XSel, &s.Seq_YSel, &s.Seq_ErrBar, &s.Seq_Marker, &s.Seq_Legend})
            list->assign(m, 0);
        // The first choice offered is the temperature as abscissa, with no curve ticked.
        s.Seq_XSel[0] = 1;
        // Set at the very end of the parsing, so the lists count as kept when the names and the
        // ticks are complete.
        s.kept = true;
    }
    if (!sequential_dialog()) return 1;
    const int m = static_cast<int>(s.Seq_Names.size());
    // `a` becomes the first quantity ticked as abscissa and stays 0 when there is none. The ticks
    // are 0 or 1, so their sum is the number of curves.
    int a = 0, ncurves = 0;
    for (int k = 1; k <= m; ++k) {
        if (a == 0 && s.Seq_XSel[static_cast<std::size_t>(k - 1)] == 1) a = k;
        ncurves += s.Seq_YSel[static_cast<std::size_t>(k - 1)];
    }
    // Without an abscissa the points go against their block number.
    g.Gen_NPlots = ncurves;
    g.Gen_NPoints.fill(0);
    for (int j = 1; j <= ncurves; ++j) g.Gen_NPoints[static_cast<std::size_t>(j)] = s.Seq_NBlocks;
    allocate(s.Seq_NBlocks, ncurves);
    // With no curve ticked the store holds a plot of zero curves; this is no error and the result
    // is 0.
    if (ncurves == 0) return 0;
    // The abscissa is read once for each block and copied to all columns, because the drawing
    // routines look for the x of a curve in that curve's own column.
    for (int i = 1; i <= s.Seq_NBlocks; ++i) {
        float x = static_cast<float>(i), err = 0;
        if (a != 0 && !quantity(a, i, x, err))
            return refuse("Error reading the value of " +
                          s.Seq_Names[static_cast<std::size_t>(a - 1)] + " in block " +
                          std::to_string(i) + " of " + file_name);
        for (int j = 1; j <= ncurves; ++j) g.Gen_X(i, j) = x;
    }
    clear_flags();
    // `k` runs over the quantities and `j` over the curves, which are numbered in the order of the
    // ticked ones. With quantities 2 and 6 ticked, curve 1 is quantity 2 and curve 2 is quantity
    // 6.
    int j = 0;
    for (int k = 1; k <= m; ++k) {
        const auto kk = static_cast<std::size_t>(k - 1);
        if (s.Seq_YSel[kk] != 1) continue;
        ++j;
        const auto jj = static_cast<std::size_t>(j);
        g.Gen_Legend[jj] = s.Seq_Legend[kk] == 1;
        g.Gen_Marker[jj] = s.Seq_Marker[kk] == 1;
        g.Gen_ErrBar[jj] = s.Seq_ErrBar[kk] == 1;
        g.Gen_Label[jj] = s.Seq_Names[kk].substr(0, 40);
        for (int i = 1; i <= s.Seq_NBlocks; ++i) {
            float v = 0, e = 0;
            if (!quantity(k, i, v, e))
                return refuse("Error reading the value of " + s.Seq_Names[kk] + " in block " +
                              std::to_string(i) + " of " + file_name);
            g.Gen_Y(i, j) = v;
            g.Gen_Sigma(i, j) = e;
        }
    }
    return 0;
}

// ------------------------------------------------------------------------------------------
// Drawing

namespace {

using winkit::Graphics_Surface;

// The marker size of the plotting layer for every generic plot (the styles' own sizes are the
// main plot's).
constexpr int Marker_Size = 8;

// The kit's line pattern of a curve style's line style (0 solid, 1 dots, 2 dashes, ...), as
// the main plot's line series draws it.
int Line_Pattern_Of(int line_style) {
    // The kit's patterns count from 1: style 0 gives 1, and style 4 and whatever lies above it
    // give 5.
    return std::clamp(line_style, 0, 4) + 1;
}

// Twelve styles serve the curves in turn, numbered from 1: curve 12 has style 12 and curve 13
// begins again with style 1. `j` has to be at least 1.
const Curve_Style& style(int j) {
    return Pref().Curve[static_cast<std::size_t>(((j - 1) % 12) + 1)];
}

// The first entry of the table just fills index 0, as the font setting counts from 1 and is
// clamped to 1..4. With `colour` false the colour in force is left to the caller, as the legend
// and the pie labels want black. `scale` makes both sides of the characters smaller by the same
// factor.
void text_look(Graphics_Surface& s, const Text_Setting& t, bool colour = true, double scale = 1.0) {
    static const int families[] = {101, 101, 102, 103, 104};
    s.Set_Font(families[std::clamp(t.Font, 1, 4)],
               t.Style == 2   ? 1
               : t.Style == 3 ? 2
               : t.Style == 6 ? 3
                              : 0,
               Size_PerMille(t.Size) * scale, Size_PerMille2(t.Size) * scale);
    if (colour) s.Set_Colour(t.Colour);
}

// About five round steps over the range.
std::vector<double> ticks(double lo, double hi) {
    std::vector<double> t;
    // Written as a negation so that a range with NaN in it gives no ticks as well; for an empty
    // range the logarithm below would have no finite value.
    if (!(hi > lo)) return t;
    const double raw = (hi - lo) / 5.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / p;
    // A fifth of the range is rounded to 1, 2, 5 or 10 times a power of ten. From 10 to 130 it is
    // 24, that is 2.4 times 10, so the step is 20 and the ticks are 20, 40, 60, 80, 100 and 120.
    const double step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
    // The small allowances keep a tick that falls on either end of the range when rounding puts it
    // just outside. A value that ought to be zero but carries a rounding rest is set to 0, or its
    // label would be printed as something like 1e-17.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + 1e-9 * step; v += step)
        t.push_back(std::abs(v) < 1e-12 * step ? 0.0 : v);
    return t;
}

// The default format of the stream gives six significant digits, which hides the rounding rests of
// the repeated addition of steps.
std::string number_text(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// A text of the setting's look at (x, y) of the whole surface, its characters made smaller
// when it would run past the window's sides: a character's advance is taken as 0.6 of its
// height, which holds for the kit's faces within a few per cent.
void text_within_window(Graphics_Surface& s, const Text_Setting& t, double x, double y,
                        int alignment, const std::string& text) {
    // The width free for the text, with a margin of 0.02 on either side. A centred text grows both
    // ways, so it has twice the distance to the nearer side: 0.96 at x = 0.5.
    const double room = alignment == winkit::Align_Left    ? 0.98 - x
                        : alignment == winkit::Align_Right ? x - 0.02
                                                           : 2.0 * std::min(x - 0.02, 0.98 - x);
    // Heights are fractions of the surface's height and widths of its width, and this ratio
    // converts one to the other. On 1000 by 600 pixels, 60 characters of height 0.05 take 60 * 0.6
    // * 0.05 * 0.6 = 1.08; with 0.96 free they are scaled by 0.89. Where no room is left at all
    // the size stays as set.
    const double aspect = static_cast<double>(s.Height()) / std::max(1, s.Width());
    const double wide = static_cast<double>(text.size()) * 0.6 * Size_PerMille2(t.Size) * aspect;
    text_look(s, t, true, wide > room && room > 0 ? room / wide : 1.0);
    s.Set_Alignment(alignment);
    s.Text(x, y, text);
}

// A white page in units of the whole surface, the title centred at (x, 0.9) unless it is hidden.
void title_page(Graphics_Surface& s, double x) {
    const Generic_Store& g = Generic();
    s.Clear(winkit::Colour_White);
    s.Set_Area(0, 0, 1, 1);
    s.Set_Units(0, 0, 1, 1);
    const Text_Setting& t = Pref().G2D_Text[1];
    if (t.Position != 1 && !quarnel::Trimmed(g.Gen_Title).empty())
        text_within_window(s, t, x, 0.9, winkit::Align_Centre,
                           std::string(quarnel::Trimmed(g.Gen_Title)));
}

// The smallest and largest x and y of the first n curves, `count(j)` points of curve j; the unit
// square where they hold no point.
void data_range(int n, const std::function<int(int)>& count, float& xmin, float& xmax, float& ymin,
                float& ymax) {
    const Generic_Store& g = Generic();
    // The limits start the wrong way round so that the first point replaces them. If no point
    // comes, xmin is still above xmax, which is the test below.
    xmin = 1.0e36f, xmax = -1.0e36f, ymin = 1.0e36f, ymax = -1.0e36f;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= count(j); ++i) {
            xmin = std::min(xmin, g.Gen_X(i, j));
            xmax = std::max(xmax, g.Gen_X(i, j));
            ymin = std::min(ymin, g.Gen_Y(i, j));
            ymax = std::max(ymax, g.Gen_Y(i, j));
        }
    if (xmin > xmax) xmin = 0, xmax = 1, ymin = 0, ymax = 1;
}

// Gives a range without extent some width, because frame() divides by it. A constant 5 becomes 4
// to 6, and a constant 200, with a tenth of 200 on either side, becomes 180 to 220. A range that
// has a width is not changed.
void widen(float& lo, float& hi) {
    if (!(hi > lo)) {
        const float d = std::max(1.0f, std::abs(lo) * 0.1f);
        lo -= d;
        hi += d;
    }
}

// Title and labels, frame, scales; leaves the plot area and its units set.
void frame(Graphics_Surface& s, float xmin, float xmax, float ymin, float ymax, bool labels) {
    const auto& area = Graph().Plot_Area;
    const Plot_Preferences& p = Pref();
    s.Clear(winkit::Colour_White);
    s.Set_Area(0, 0, 1, 1);
    s.Set_Units(0, 0, 1, 1);
    const double x1 = area[0], y1 = area[1], x2 = area[2], y2 = area[3];
    auto justified = [&](const Text_Setting& t, const std::string& text, double y) {
        // Position 1 hides a text; 2 is left, 4 is right and the others are centred on the plot
        // area, not on the window.
        if (t.Position == 1 || quarnel::Trimmed(text).empty()) return;
        const int j = t.Position == 2   ? winkit::Align_Left
                      : t.Position == 4 ? winkit::Align_Right
                                        : winkit::Align_Centre;
        text_within_window(s, t,
                           j == winkit::Align_Left    ? x1
                           : j == winkit::Align_Right ? x2
                                                      : (x1 + x2) / 2,
                           y, j, std::string(quarnel::Trimmed(text)));
    };
    const Generic_Store& g = Generic();
    justified(p.G2D_Text[1], g.Gen_Title, y2 + 0.06);
    if (labels) {
        justified(p.G2D_Text[2], g.Gen_Legend_X, y1 - 0.11);
        if (p.G2D_Text[3].Position != 1 && !quarnel::Trimmed(g.Gen_Legend_Y).empty()) {
            text_look(s, p.G2D_Text[3]);
            s.Set_Alignment(winkit::Align_Left);
            // The y legend is written level above the left corner of the frame and not along the
            // axis.
            s.Text(0.01, y2 + 0.02, std::string(quarnel::Trimmed(g.Gen_Legend_Y)));
        }
    }
    s.Set_Colour(winkit::Colour_Black);
    s.Set_Line_Width(2);
    s.Line(x1, y1, x2, y1);
    s.Line(x2, y1, x2, y2);
    s.Line(x2, y2, x1, y2);
    s.Line(x1, y2, x1, y1);
    s.Set_Line_Width(1);
    const Scale_Setting& xs = p.G2D_Scale[1];
    const Scale_Setting& ys = p.G2D_Scale[2];
    s.Set_Font(101, 0, Size_PerMille(xs.Size), Size_PerMille2(xs.Size));
    s.Set_Alignment(winkit::Align_Centre);
    for (double t : ticks(xmin, xmax)) {
        // Carries the tick from data units to a fraction of the surface. With the area from 0.1 to
        // 0.8 and data from 0 to 50, a tick at 20 stands at 0.1 + 0.4 * 0.7 = 0.38.
        const double fx = x1 + (t - xmin) / (xmax - xmin) * (x2 - x1);
        s.Set_Colour(winkit::Colour_Black);
        s.Line(fx, y1, fx, y1 + 0.015);
        s.Set_Colour(xs.Colour);
        s.Text(fx, y1 - 0.05, number_text(t));
    }
    s.Set_Font(101, 0, Size_PerMille(ys.Size), Size_PerMille2(ys.Size));
    s.Set_Alignment(winkit::Align_Right);
    for (double t : ticks(ymin, ymax)) {
        const double fy = y1 + (t - ymin) / (ymax - ymin) * (y2 - y1);
        s.Set_Colour(winkit::Colour_Black);
        s.Line(x1, fy, x1 + 0.01, fy);
        s.Set_Colour(ys.Colour);
        s.Text(x1 - 0.01, fy - 0.01, number_text(t));
    }
    s.Set_Area(x1, y1, x2, y2);
    s.Set_Units(xmin, ymin, xmax, ymax);
}

// The legend box; the plot's area and units are set again afterwards.
void legend(Graphics_Surface& s, bool lines, const std::array<double, 4>& area) {
    const Generic_Store& g = Generic();
    bool any = false;
    for (bool f : g.Gen_Legend) any = any || f;
    if (!any) return;
    const auto keep = s.Units();
    s.Set_Area(0, 0, 1, 1);
    s.Set_Units(0, 0, 1, 1);
    s.Set_Colour(winkit::Colour_Black);
    s.Line(0.85, 0.5, 0.95, 0.5);
    s.Line(0.95, 0.5, 0.95, 0.85);
    s.Line(0.95, 0.85, 0.85, 0.85);
    s.Line(0.85, 0.85, 0.85, 0.5);
    const int n = curves();
    const Text_Setting& t = Pref().G2D_Text[4];
    for (int j = 1; j <= n; ++j) {
        // Divides the height of the box, 0.35, into n equal rows and takes the middle of each. Two
        // curves stand at 0.7625 and 0.5875.
        const double y = 0.85 - 0.35 * (j - 0.5) / std::max(n, 1);
        const Curve_Style& c = style(j);
        // The sample in its style, edged in black, so that light colours stay readable.
        if (lines && c.Line_Style >= 0) {
            s.Set_Colour(winkit::Colour_Black);
            s.Set_Line_Width(std::max(1, c.Line_Pitch) + 2);
            // The black line is two wider than the coloured one drawn over it and therefore shows
            // as an edge on both sides. It is drawn while the line type is still solid, and solid
            // is restored after the sample for the lines that follow.
            s.Line(0.855, y, 0.875, y);
            s.Set_Colour(c.Line_Colour);
            s.Set_Line_Width(std::max(1, c.Line_Pitch));
            s.Set_Line_Type(Line_Pattern_Of(c.Line_Style));
            s.Line(0.855, y, 0.875, y);
            s.Set_Line_Type(winkit::Line_Solid);
            s.Set_Line_Width(1);
        }
        if (!lines || c.Marker_Type > 1) {
            const float mx = 0.865f, my = static_cast<float>(y);
            // The marker series has an area and units of its own, apart from Set_Area and
            // Set_Units. They are set to the unit square here so that the sample falls into the
            // box.
            s.Set_Plot_Area(0, 0, 1, 1);
            s.Set_Data_Units(0, 1, 0, 1);
            s.Marker_Series(&mx, &my, 1, winkit::Colour_Black, std::max(c.Marker_Type, 1),
                            Marker_Size + 4);
            s.Marker_Series(&mx, &my, 1, c.Marker_Colour, std::max(c.Marker_Type, 1), Marker_Size);
        }
        text_look(s, t, false);
        s.Set_Colour(winkit::Colour_Black);
        s.Set_Alignment(winkit::Align_Left);
        s.Text(0.88, y - 0.005,
               std::string(quarnel::Trimmed(g.Gen_Label[static_cast<std::size_t>(j)])));
    }
    s.Set_Area(area[0], area[1], area[2], area[3]);
    s.Set_Units(keep[0], keep[1], keep[2], keep[3]);
}

std::array<double, 4> plot_area() {
    const auto& a = Graph().Plot_Area;
    return {a[0], a[1], a[2], a[3]};
}

// Without an open window the picture stays on the surface, where export and print take it from.
void show() {
    Generic_Store& g = Generic();
    if (winkit::Menu_Window_Open(g.Gen_Window))
        winkit::Show_In_Menu_Window(g.Gen_Window, g.Surface);
}

// The surface at the window's size, so that its fractions keep their shape on the screen.
void fit_surface() {
    Generic_Store& g = Generic();
    const winkit::Pane_Size size = winkit::Menu_Window_Size(g.Gen_Window);
    // A window without extent leaves the surface at its former size, so the drawing routines go on
    // with sides above zero.
    if (size.width > 0 && size.height > 0) g.Surface.Resize(size.width, size.height);
}

// An area of the given height (a fraction of the surface) as wide in pixels as it is high,
// its centre at (cx, cy).
std::array<double, 4> square_area(Graphics_Surface& s, double height, double cx, double cy) {
    // On 1000 by 600 pixels a height of 0.7 gives a width of 0.7 * 600 / 1000 = 0.42, which is 420
    // pixels each way. The units of the area are left for the caller to set.
    const double w = height * s.Height() / std::max(1, s.Width());
    const std::array<double, 4> a{cx - w / 2, cy - height / 2, cx + w / 2, cy + height / 2};
    s.Set_Area(a[0], a[1], a[2], a[3]);
    return a;
}

// Sector colours of the pie chart.
constexpr int Sector_Colours[12] = {RGB(230, 25, 75),  RGB(60, 180, 75),  RGB(0, 130, 200),
                                    RGB(245, 130, 48), RGB(145, 30, 180), RGB(70, 240, 240),
                                    RGB(240, 50, 230), RGB(210, 245, 60), RGB(250, 190, 190),
                                    RGB(0, 128, 128),  RGB(170, 110, 40), RGB(128, 128, 128)};

}  // namespace

// Draws curves of type "polyl" and "scatt". The series go through Set_Plot_Area and
// Set_Data_Units, the error bars through the area and units that frame() leaves; both are given
// the same ranges, and have to be, for the bars to sit on their points.
void Draw_XY_Plot() {
    Generic_Store& g = Generic();
    fit_surface();
    Graphics_Surface& s = g.Surface;
    float xmin, xmax, ymin, ymax;
    const int n = curves();
    data_range(n, points, xmin, xmax, ymin, ymax);
    bool bars = false;
    for (bool f : g.Gen_ErrBar) bars = bars || f;
    // The y range is widened at both ends by the largest error in the table, so that no bar runs
    // over the frame. The signs of the errors do not matter here.
    if (bars) {
        float e = 0;
        for (float v : g.Gen_Sigma) e = std::max(e, std::abs(v));
        ymin -= e;
        ymax += e;
    }
    widen(xmin, xmax);
    widen(ymin, ymax);
    frame(s, xmin, xmax, ymin, ymax, true);
    // The curves through the plotting layer, in the line styles and marker symbols of the
    // main plot.
    const auto area = plot_area();
    s.Set_Plot_Area(area[0], area[1], area[2], area[3]);
    // The order is xmin, xmax, ymin, ymax, unlike Set_Units, which takes the two lower limits
    // first.
    s.Set_Data_Units(xmin, xmax, ymin, ymax);
    for (int j = 1; j <= n; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const Curve_Style& c = style(j);
        // A marker needs the flag of the curve and a style with a symbol; marker type 1 counts as
        // none here.
        const bool markers = (g.Gen_Marker[jj] || g.Gen_Scatter[jj]) && c.Marker_Type > 1;
        std::vector<float> x(static_cast<std::size_t>(std::max(points(j), 0))), y(x.size());
        for (int i = 1; i <= points(j); ++i) {
            x[static_cast<std::size_t>(i - 1)] = g.Gen_X(i, j);
            y[static_cast<std::size_t>(i - 1)] = g.Gen_Y(i, j);
        }
        const int np = static_cast<int>(x.size());
        // A scatter curve gets no line, and neither does a curve whose line style is negative.
        if (!g.Gen_Scatter[jj] && c.Line_Style >= 0)
            s.Line_Series(x.data(), y.data(), np, c.Line_Colour, c.Line_Style,
                          std::max(1, c.Line_Pitch));
        // A scatter plot shows its points even where the style has no marker: as dots.
        if (markers || g.Gen_Scatter[jj])
            s.Marker_Series(x.data(), y.data(), np, c.Marker_Colour, std::max(c.Marker_Type, 1),
                            Marker_Size);
        if (g.Gen_ErrBar[jj]) {
            s.Set_Colour(c.Line_Colour);
            for (int i = 1; i <= points(j); ++i) {
                // The bar is as long as the error, half of it on either side: y = 10 with an error
                // of 2 goes from 9 to 11. An error of 0 gives no visible length.
                const float h = g.Gen_Sigma(i, j) / 2;
                s.Line(g.Gen_X(i, j), g.Gen_Y(i, j) - h, g.Gen_X(i, j), g.Gen_Y(i, j) + h);
            }
        }
    }
    legend(s, true, plot_area());
    show();
}

void Draw_Histogram_Plot() {
    Generic_Store& g = Generic();
    fit_surface();
    Graphics_Surface& s = g.Surface;
    const int n = curves();
    // All rows of the arrays are used for each curve, so that the slots are common to all of them.
    // Rows after the end of a shorter curve hold the zeros of allocate() and give bars without
    // height.
    const int rows = n > 0 ? g.Gen_Y.rows() : 0;
    float xmin, xmax, ymin, ymax;
    data_range(
        n, [rows](int) { return rows; }, xmin, xmax, ymin, ymax);
    // The bars stand on 0, so the range is brought down to it when the values are all positive.
    ymin = std::min(0.0f, ymin);
    widen(xmin, xmax);
    widen(ymin, ymax);
    frame(s, xmin, xmax, ymin, ymax, true);
    // The bars follow the order of the values: row i of each curve side by side in slot i.
    const double slot = (xmax - xmin) / std::max(rows, 1);
    s.Set_Fill(true);
    for (int j = 1; j <= n; ++j) {
        s.Set_Colour(style(j).Line_Colour);
        for (int i = 1; i <= rows; ++i) {
            // A tenth of the slot stays free on either side and the curves share the 0.8 between.
            // With ten rows over 0 to 10 and two curves, row 3 of curve 2 begins at 2 + 0.1 + 0.4
            // = 2.5 and ends at 2.9. The x values set the scale of the axis but not the place of a
            // bar.
            const double left = xmin + slot * (i - 1) + slot * 0.1 + 0.8 * slot * (j - 1) / n;
            s.Rectangle(left, 0.0, left + 0.8 * slot / n, g.Gen_Y(i, j));
        }
    }
    // Filling is switched off again, since the setting stays with the surface for what is drawn
    // next.
    s.Set_Fill(false);
    legend(s, true, plot_area());
    show();
}

// Takes x as the radius and y as the angle in degrees, so the point (2, 90) lies straight above
// the centre at distance 2. The curves are drawn as markers without lines.
void Draw_Polar_Plot() {
    Generic_Store& g = Generic();
    fit_surface();
    Graphics_Surface& s = g.Surface;
    const int n = curves();
    float radius = -1.0e36f;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= g.Gen_X.rows(); ++i) radius = std::max(radius, g.Gen_X(i, j));
    // Without a positive radius the unit circle is used, which keeps the units below from having
    // no extent.
    if (!(radius > 0)) radius = 1;
    title_page(s, 0.45);
    // A square area keeps the circles round.
    const std::array<double, 4> area = square_area(s, 0.7, 0.45, 0.45);
    s.Set_Units(-radius, -radius, radius, radius);
    s.Set_Colour(winkit::Colour_Black);
    s.Line(-radius, 0, radius, 0);
    s.Line(0, -radius, 0, radius);
    const Scale_Setting& xs = Pref().G2D_Scale[1];
    s.Set_Font(101, 0, Size_PerMille(xs.Size), Size_PerMille2(xs.Size));
    s.Set_Alignment(winkit::Align_Centre);
    // The round steps from 0 to the largest radius give the circles; 0 itself is the centre and is
    // skipped. The labels are set a little below the axis.
    for (double r : ticks(0, radius)) {
        if (r <= 0) continue;
        s.Set_Colour(winkit::Colour_Black);
        s.Circle(0, 0, r);
        s.Set_Colour(Pref().G2D_Text[2].Colour);
        s.Text(r, -0.06 * radius, number_text(r));
    }
    // The marker layer gets the same square area and range as the circles and axes, which were
    // drawn through Set_Units; otherwise the points would not match the circles.
    s.Set_Plot_Area(area[0], area[1], area[2], area[3]);
    s.Set_Data_Units(-radius, radius, -radius, radius);
    for (int j = 1; j <= n; ++j) {
        constexpr double deg = 3.14159265358979323846 / 180.0;
        std::vector<float> x, y;
        for (int i = 1; i <= points(j); ++i) {
            x.push_back(static_cast<float>(g.Gen_X(i, j) * std::cos(g.Gen_Y(i, j) * deg)));
            y.push_back(static_cast<float>(g.Gen_X(i, j) * std::sin(g.Gen_Y(i, j) * deg)));
        }
        s.Marker_Series(x.data(), y.data(), static_cast<int>(x.size()), style(j).Marker_Colour,
                        std::max(style(j).Marker_Type, 1), Marker_Size);
    }
    legend(s, false, area);
    show();
}

// Draws the first curve only: its y values are the sizes of the sectors and its labels their
// names. The circle of radius 1 is drawn in any case, and when no value is positive it is all that
// is shown.
void Draw_Pie_Chart() {
    Generic_Store& g = Generic();
    fit_surface();
    Graphics_Surface& s = g.Surface;
    title_page(s, 0.5);
    square_area(s, 0.6, 0.5, 0.5);
    s.Set_Units(-1, -1, 1, 1);
    const int np = curves() >= 1 ? points(1) : 0;
    double total = 0;
    // A negative value counts as 0 here and in the shares below, so the shares add up to 1.
    for (int i = 1; i <= np; ++i) total += std::max(0.0f, g.Gen_Y(i, 1));
    s.Set_Colour(winkit::Colour_Black);
    s.Circle(0, 0, 1);
    if (!(total > 0)) {
        show();
        return;
    }
    bool labels = false;
    for (bool f : g.Gen_Legend) labels = labels || f;
    constexpr double deg = 3.14159265358979323846 / 180.0;
    // The first sector begins at the top and the angles grow anticlockwise. Values 1 and 3 give
    // shares of 0.25 and 0.75: the first sector goes from 90 to 180 degrees and the second on to
    // 450, which is the top again.
    double start = 90.0;
    for (int i = 1; i <= np; ++i) {
        const double share = std::max(0.0f, g.Gen_Y(i, 1)) / total;
        const double end = start + 360.0 * share;
        // The sector: filled by rays in its own colour, then its edge.
        s.Set_Colour(Sector_Colours[(i - 1) % 12]);
        s.Set_Line_Width(3);
        // A quarter of a degree between rays three wide fills the sector; a sector of 90 degrees
        // takes 360 rays. A share of 0 draws no ray.
        for (double a = start; a < end; a += 0.25)
            s.Line(0, 0, std::cos(a * deg), std::sin(a * deg));
        s.Set_Line_Width(1);
        s.Set_Colour(winkit::Colour_Black);
        s.Line(0, 0, std::cos(start * deg), std::sin(start * deg));
        if (labels) {
            const double mid = (start + end) / 2 * deg;
            text_look(s, Pref().G2D_Text[4], false);
            s.Set_Colour(winkit::Colour_Black);
            // The label starts just outside the circle and runs away from it, to the left on the
            // left half and to the right on the right half.
            s.Set_Alignment(std::cos(mid) < 0 ? winkit::Align_Right : winkit::Align_Left);
            std::ostringstream o;
            o.setf(std::ios::fixed);
            o.precision(1);
            o << std::string(quarnel::Trimmed(g.Gen_Label[static_cast<std::size_t>(i)])) << " ("
              << 100.0 * share << "%)";
            s.Text(1.1 * std::cos(mid), 1.1 * std::sin(mid), o.str());
        }
        start = end;
    }
    show();
}

// Chooses by the five letters the readers store. A type that is not among them draws nothing and
// leaves the surface as it is.
void Draw_Generic_Plot() {
    const std::string& t = Generic().Gen_Plot_Type;
    if (t == "polyl" || t == "scatt")
        Draw_XY_Plot();
    else if (t == "histo")
        Draw_Histogram_Plot();
    else if (t == "polar")
        Draw_Polar_Plot();
    else if (t == "piech")
        Draw_Pie_Chart();
}

void Draw_Generic_Title_Screen() {
    Generic_Store& g = Generic();
    fit_surface();
    Graphics_Surface& s = g.Surface;
    const Workbench_Setup& w = Setup();
    s.Fill_Surface(winkit::Colour_White);
    s.Set_Area(0, 0, 1, 1);
    s.Set_Units(0, 0, 1, 1);
    s.Set_Colour(winkit::Colour_Blue);
    s.Set_Alignment(winkit::Align_Centre);
    s.Set_Font(101, 1, 0.05, 0.07);
    s.Text(0.5, 0.6, std::string(quarnel::Trimmed(w.Program_Name)));
    s.Set_Font(101, 3, 0.02, 0.04);
    s.Text(0.5, 0.5, "Generic Graphics Mode");
    s.Set_Font(101, 1, 0.015, 0.03);
    s.Text(0.5, 0.2,
           std::string(quarnel::Trimmed(w.Program_Version)) + "  " +
               std::string(quarnel::Trimmed(w.Program_Date)));
    s.Set_Font(101, 0);
    show();
}

namespace {

// The file read by the reader of its extension; the sequential lists are read anew with
// `new_file`.
int read_generic_file(const std::string& name, bool new_file) {
    const std::string ext = lower(quarnel::frontend::File_Extension(name));
    if (ext == ".gdf") return Read_GDF_File(name);
    // Only this reader can use what it kept; a .gdf file is read from disk each time.
    if (ext == ".seq") return Read_SEQ_File(name, new_file);
    return refuse("Incompatible format for Graphics representation!");
}

}  // namespace

// Returns 0 when a file was read and 1 otherwise, be it a cancelled dialog or a refused file. The
// caller draws only on 0.
int Open_Generic_File() {
    Generic_Store& g = Generic();
    std::error_code ec;
    winkit::File_Dialog d;
    d.filter = "Generic Data Files|*.gdf;*.seq|";
    d.title = "Generic Data Files";
    // The error code keeps current_path() from throwing when the working directory cannot be
    // found.
    d.initial = fs::current_path(ec).string() + Setup().Separator + ".gdf";
    const auto name = winkit::Open_File_Dialog(d);
    if (!name || quarnel::Trimmed(*name).empty()) return 1;
    // Stored before the reading, so that the reload command can try the same file again after it
    // was refused and corrected.
    g.Gen_File_Name = std::string(quarnel::Trimmed(*name));
    return read_generic_file(g.Gen_File_Name, true);
}

void Export_Generic_Plot(const std::string& kind) {
    winkit::File_Dialog d;
    d.filter = "Graphic Plot File|*.ps; *.emf|";
    d.title = "Export Graphics Files";
    // The kit writes SVG where the enhanced metafile was asked for.
    const std::string ext = kind == "ps" ? "ps" : "svg";
    // The function gives the kit the finished name with the right extension for what was typed.
    const auto chosen = winkit::Choose_Export_Name(d, [&](const std::string& typed) {
        return quarnel::frontend::With_Extension(std::string(quarnel::Trimmed(typed)), "." + ext);
    });
    if (!chosen) return;
    const std::string& name = *chosen;
    // Draws again after the name is chosen, so that the file shows the store, preferences and
    // window size of this moment.
    Draw_Generic_Plot();
    std::string message;
    const bool ok = kind == "ps" ? winkit::Write_PostScript(Generic().Surface, name, message)
                                 : winkit::Write_SVG(Generic().Surface, name, message);
    if (!ok) Show_Error(message);
}

void Print_Generic_Plot() {
    Draw_Generic_Plot();
    // The kit's print dialog, or a PDF file where no printer is set up.
    std::string message;
    // A cancelled print comes back as a failure with this one message and is not shown as an
    // error.
    if (!winkit::Print_Picture(Generic().Surface, "tervisk generic plot", message) &&
        message != "Cancelled")
        Show_Error(message);
}

namespace {

// Empty lists are no longer marked as kept, so the next .seq file is parsed anew.
void release_lists() {
    Sequential() = Sequential_Lists{};
}

// The numbers of the items are the commands that Generic_Graphics_Command switches on, and the
// tool bar uses the same ones; a change has to be made in all three places.
std::vector<winkit::Menu_Item> generic_menu() {
    auto item = [](int id, const char* text) {
        winkit::Menu_Item i;
        i.id = id;
        i.text = text;
        return i;
    };
    winkit::Menu_Item file;
    file.text = "&File";
    winkit::Menu_Item exports;
    exports.text = "Export Graphics as...";
    exports.items = {item(40195, "PostScript File (.ps)"),
                     item(40196, "Enhanced Windows Metafile (.emf)")};
    file.items = {item(40200, "Open ..."), item(40203, "Close"), item(40201, "Print"), exports,
                  item(40205, "Exit")};
    winkit::Menu_Item options;
    options.text = "&Options";
    options.items = {item(40206, "Preferences")};
    return {file, options};
}

std::vector<winkit::Menu_Item> generic_tools() {
    auto b = [](int id, const char* tip) {
        winkit::Menu_Item i;
        i.id = id;
        i.text = tip;
        return i;
    };
    // The entries with number 0 set the groups apart and lead to no command.
    return {b(40200, "Open a generic graphics file"),
            b(40203, "Close a generic graphics file"),
            b(40198, "Reload Information for plots"),
            b(0, ""),
            b(40201, "Print the plot"),
            b(0, ""),
            b(40205, "Exit from generic graphics mode")};
}

// Zero curves means that no plot is loaded, and the title screen is drawn at the new size instead.
void repaint() {
    if (Generic().Gen_NPlots < 1)
        Draw_Generic_Title_Screen();
    else
        Draw_Generic_Plot();
}

}  // namespace

// Carries out one command of the menu or tool bar. `status` is -1 after the exit command and 0
// after the others, whether or not a file could be read. When a read fails the picture on the
// screen is left as it is.
void Generic_Graphics_Command(int command, int& status) {
    Generic_Store& g = Generic();
    status = 0;
    switch (command) {
        case 40200:
            if (Open_Generic_File() == 0) Draw_Generic_Plot();
            return;
        case 40198: {
            int result = 1;
            if (quarnel::Trimmed(g.Gen_File_Name).empty()) {
                result = Open_Generic_File();
            } else {
                // Passing false keeps the lists and ticks of a .seq file, so the dialog comes up
                // with the last choice and another set of curves can be picked. A .gdf file is
                // read from disk again.
                result = read_generic_file(g.Gen_File_Name, false);
            }
            if (result == 0) Draw_Generic_Plot();
            return;
        }
        case 40203:
            // Both stores are cleared before the title screen is drawn, so that a later change of
            // window size shows it again and the reload command asks for a file.
            release_lists();
            Reset_Generic_Graphics();
            Draw_Generic_Title_Screen();
            return;
        case 40201:
            Print_Generic_Plot();
            return;
        case 40195:
            Export_Generic_Plot("ps");
            return;
        case 40196:
            Export_Generic_Plot("emf");
            return;
        case 40205:
            release_lists();
            winkit::Close_Menu_Window(g.Gen_Window);
            status = -1;
            return;
        case 40206:
            Edit_Preferences();
            g.Surface.Set_Background(winkit::Colour_White);
            return;
        default:
            return;
    }
}

// Answers false for a command that is not one of its two, so the caller can pass it on. Command
// 40155 asks for a file at once and 40179 begins with the title screen. True comes back after the
// window's loop has ended.
bool Generic_Window_Command(int command) {
    if (command != 40179 && command != 40155) return false;
    Generic_Graphics_Main(command == 40155 ? 1 : -1);
    return true;
}

// Opens the window and stays in its loop until that ends. A negative `open_now` begins with the
// title screen, a positive one with the file dialog, and 0 draws nothing at the start.
void Generic_Graphics_Main(int open_now) {
    Generic_Store& g = Generic();
    winkit::Menu_Window_Handlers h;
    // The handlers capture nothing and reach the state through Generic(), so they do not depend on
    // the local variables here.
    h.command = [](int id) {
        int status = 0;
        Generic_Graphics_Command(id, status);
    };
    h.pane = [](winkit::Pane_Event e, double, double) {
        if (e == winkit::Pane_Event::Resized) repaint();
    };
    h.close_request = [] { winkit::Close_Menu_Window(Generic().Gen_Window); };
    // The handle is stored before the first drawing, since fit_surface() and show() look the
    // window up by it.
    g.Gen_Window = winkit::Open_Menu_Window("Generic Graphics on Tervisk", 1000, 600,
                                            generic_menu(), generic_tools(), 1, h);
    Reset_Generic_Graphics();
    if (open_now < 0)
        Draw_Generic_Title_Screen();
    else if (open_now > 0 && Open_Generic_File() == 0)
        Draw_Generic_Plot();
    else if (open_now > 0)
        Draw_Generic_Title_Screen();
    winkit::Run_Menu_Window_Loop(g.Gen_Window);
}

}  // namespace tervisk
