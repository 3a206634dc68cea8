// Observed G(r) files (a header ending at "start data", or plain columns) and a general reader
// of tables of numbers.
#include <algorithm>
#include <cmath>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_files.h"
#include "pdf_model.h"
#include "pdf_strings.h"

namespace paircurve {

namespace rt = quarnel::runtime;

namespace {

// Opens an existing file for reading on a free unit; -1 (with a message) when it cannot.
int Open_Existing(const std::string& name) {
    // The unit opened here is the caller's to close: both observed-curve readers and the table
    // reader close it on each path after a successful open.
    const int unit = rt::First_Free_Unit();
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    in.position = rt::File_Position::Rewind;
    if (rt::Open_Unit(unit, name, in) != rt::IO_OK) {
        rt::Write_Line(6, " => The file " + name + " cannot be read: " + rt::IO_Message);
        return -1;
    }
    return unit;
}

int Count_Lines(const std::string& name) {
    int n = 0;
    quarnel::Count_File_Lines(name, n);
    return n;
}

// Text beyond n characters is dropped, and a shorter line comes back unchanged, without padding.
std::string Cut(const std::string& line, std::size_t n) {
    return line.size() > n ? line.substr(0, n) : line;
}

void Warning(std::string_view text) {
    rt::Write_Line(6, "");
    rt::Write_Line(6, "  " + std::string(text));
    rt::Write_Line(6, "");
}

// Whether a line that did not give its values begins as a row of numbers does: then it is a
// damaged row, not the text or blank line that ends the data.
bool Begins_As_Row(const std::string& line) {
    // Only the first word is tested, ended by a blank, tab or comma: "1.5 abc" begins as a row,
    // "Title 1.5" does not. Without a delimiter the whole text is the word.
    const std::string_view t = quarnel::Trimmed_Both(line);
    if (t.empty()) return false;
    const std::size_t end = t.find_first_of(" \t,");
    float v = 0.0f;
    return rt::Read_List(t.substr(0, end), v) == rt::IO_OK;
}

// A damaged row is named by its file and line: the data before it are all that was read.
void Damaged_Row(const std::string& name, int line_number, const std::string& line) {
    rt::Write_Line(6, " => Line" + rt::Format_Text("(i6)", line_number) + " of the file '" + name +
                          "' is not a row of numbers: " +
                          std::string(quarnel::Trimmed_Both(line)));
}

}  // namespace

// Reads the points up to r_high into vectors first, then copies those from r_low on into the
// pattern, since their number is known only at the end. The pattern's range, step and extremes are
// then taken from the points kept.
void Read_Observed_PDF(PDF_Pattern& pattern, float r_low, float r_high, bool& done) {
    done = false;
    const std::string name(quarnel::Trimmed_Both(pattern.Observed_File));
    const int unit = Open_Existing(name);
    if (unit < 0) return;
    std::string line;
    bool four = false, marker = false;
    int line_number = 0;
    while (rt::Read_Line(unit, line) == rt::IO_OK) {
        ++line_number;
        line = Cut(line, 132);
        const std::size_t at = line.find("start data");
        if (at == std::string::npos) continue;
        marker = true;
        const std::size_t hashes = line.find("#### start data");
        // The match must start after the first character for the four-column layout: "##### start
        // data" matches at index 1 and gives four columns, while "#### start data" matches at
        // index 0 and leaves two.
        four = hashes != std::string::npos && hashes >= 1;
        break;
    }
    if (!marker) {
        rt::Write_Line(6, "");
        rt::Write_Line(6, "    Warning: There is no end in the header!!!");
        rt::Write_Line(6, "    Will try to read 2 colomns format from file beginning!!!");
        rt::Write_Line(6, "");
        // The search for the marker has used up the whole file, so reading starts again at its
        // top, and the line count with it, or a damaged row would be named by a wrong line.
        rt::Rewind_Unit(unit);
        line_number = 0;
    }
    // Every data row is read: a row count reckoned from the file's lines and the header's
    // length left the last rows of a file out.
    std::vector<float> x, y, s;
    // The 1-based number of the first point to keep. It moves past each point below r_low: with
    // r_low = 1.0 and r = 0.8, 0.9, 1.0, 1.1 it ends at 3, and n = 4 - 3 + 1 = 2.
    int first = 1;
    bool damaged = false;
    for (int i = 1;; ++i) {
        int status = rt::IO_OK;
        do {
            status = rt::Read_Line(unit, line);
            if (status == rt::IO_OK) ++line_number;
        } while (status == rt::IO_OK && !line.empty() && line[0] == '#');
        if (status != rt::IO_OK) break;
        line = Cut(line, 132);
        float r = 0.0f, g = 0.0f, discard = 0.0f, sigma = 0.0f;
        // The third of the four columns is read only to reach sigma behind it. In the two-column
        // layout sigma stays 0 here and is made up after the loop.
        const int read =
            four ? rt::Read_List(line, r, g, discard, sigma) : rt::Read_List(line, r, g);
        if (read != rt::IO_OK && Begins_As_Row(line)) {
            Damaged_Row(name, line_number, line);
            damaged = true;
        }
        // A blank or text line ends the data quietly, as does the first r above r_high; rows are
        // therefore expected in increasing r. Leaving before the push_back calls keeps i equal to
        // the number of the point being added.
        if (read != rt::IO_OK || r > r_high) break;
        if (r < r_low) first = i + 1;
        x.push_back(r);
        y.push_back(g);
        s.push_back(sigma);
    }
    const int last = static_cast<int>(x.size());
    // Without a sigma column, sigma is 5% of the height above a base lying 1% of the span below
    // the minimum. For y from -1 to 3 the base is -1.04, giving 0.002 at the minimum and 0.202 at
    // the maximum. The extremes come from all points read, including those below r_low; a flat
    // curve gets 0.
    if (!four && !y.empty()) {
        const float ymin = *std::min_element(y.begin(), y.end());
        const float ymax = *std::max_element(y.begin(), y.end());
        const float base = ymin - 0.01f * (ymax - ymin);
        for (std::size_t k = 0; k < y.size(); ++k) s[k] = 0.05f * (y[k] - base);
    }
    // This is 0 both when no row was read and when all points lie below r_low, as first is then
    // last + 1. In either case the block below is skipped and done stays false.
    const int n = last - first + 1;
    Allocate_PDF_Pattern(pattern, n);
    pattern.Num_Points = n;
    if (n >= 1) {
        for (int k = 1; k <= n; ++k) {
            // Both first and k count from 1, hence the 2: first = 3 and k = 1 give index 2.
            const std::size_t src = static_cast<std::size_t>(first + k - 2);
            pattern.R[static_cast<std::size_t>(k - 1)] = x[src];
            pattern.Gobs[static_cast<std::size_t>(k - 1)] = y[src];
            pattern.Sigma[static_cast<std::size_t>(k - 1)] = s[src];
        }
        pattern.Gobs_Min = *std::min_element(pattern.Gobs.begin(), pattern.Gobs.begin() + n);
        pattern.Gobs_Max = *std::max_element(pattern.Gobs.begin(), pattern.Gobs.begin() + n);
        pattern.Rmin = pattern.R[0];
        pattern.Rmax = pattern.R[static_cast<std::size_t>(n - 1)];
        // One point has no step: it is left 0 rather than divided by zero.
        pattern.Rstep = n > 1 ? (pattern.Rmax - pattern.Rmin) / static_cast<float>(n - 1) : 0.0f;
        pattern.Gobs_Sum_Abs = 0.0f;
        for (int k = 0; k < n; ++k)
            pattern.Gobs_Sum_Abs += std::fabs(pattern.Gobs[static_cast<std::size_t>(k)]);
        done = !damaged;
    }
    rt::Close_Unit(unit);
}

// Reads straight into the pattern's curves, without a range to cut to. The first data line decides
// between three columns (r, G, sigma) and two, and holds for the whole file. The early returns
// leave status false.
void Read_Observed_PDF_Columns(PDF_Pattern& pattern, bool& status) {
    status = false;
    const std::string name(quarnel::Trimmed_Both(pattern.Observed_File));
    const int total = Count_Lines(name);
    rt::Write_Line(6, " => Number of lines read in the file '" + name +
                          "' :" + rt::Format_Text("(i6)", total));
    // The line count includes comments, so it is an upper limit for the points; Num_Points is
    // lowered to the rows really read after the loop.
    Allocate_PDF_Pattern(pattern, total);
    if (total < 1) return;
    const int unit = Open_Existing(name);
    if (unit < 0) return;
    std::string line;
    int c = 0;
    // Skips the opening lines marked '!' or '#'. On leaving, line holds the first data line and c
    // is its number in the file; a file that ends here has no data.
    for (;;) {
        if (rt::Read_Line(unit, line) != rt::IO_OK) {
            rt::Close_Unit(unit);
            return;
        }
        ++c;
        if (line.empty() || (line[0] != '!' && line[0] != '#')) break;
    }
    line = Cut(line, 132);
    const bool three =
        rt::Read_List(line, pattern.R[0], pattern.Gobs[0], pattern.Sigma[0]) == rt::IO_OK;
    // At least 30 lines must follow the first data line: with 40 lines in all, c = 10 goes on and
    // c = 11 stops.
    if (total - c < 30) {
        rt::Close_Unit(unit);
        return;
    }
    // A first line with three values is already stored as point 1. Otherwise the file is set back
    // one line, so that the loop reads it again as two columns.
    int k = three ? 1 : 0;
    if (!three) rt::Backspace_Unit(unit);
    // The line of the file that row k + 1 is read from: the first data line is line c.
    int line_number = three ? c : c - 1;
    bool damaged = false;
    // The test of k comes first, so no line is read or stored beyond the size given to the curves.
    while (k < total && rt::Read_Line(unit, line) == rt::IO_OK) {
        ++line_number;
        line = Cut(line, 132);
        const std::size_t i = static_cast<std::size_t>(k);
        const int read = three
                             ? rt::Read_List(line, pattern.R[i], pattern.Gobs[i], pattern.Sigma[i])
                             : rt::Read_List(line, pattern.R[i], pattern.Gobs[i]);
        if (read != rt::IO_OK || quarnel::Trimmed_Both(line).empty()) {
            // What the reads of the line left in the row is not a point.
            pattern.R[i] = pattern.Gobs[i] = pattern.Sigma[i] = 0.0f;
            damaged = Begins_As_Row(line);
            if (damaged) Damaged_Row(name, line_number, line);
            break;
        }
        ++k;
    }
    pattern.Num_Points = k;
    if (k >= 1) {
        // The vectors keep their full allocated length, so the extremes stop at k; the zeros
        // behind the last point would otherwise count as values.
        pattern.Gobs_Min = *std::min_element(pattern.Gobs.begin(), pattern.Gobs.begin() + k);
        pattern.Gobs_Max = *std::max_element(pattern.Gobs.begin(), pattern.Gobs.begin() + k);
    }
    // Here sigma is the square root of the height above the base, unlike the 5% rule of
    // Read_Observed_PDF. For G from 0 to 4 the base is -0.04, giving 0.2 at the minimum and about
    // 2.01 at the maximum. The max keeps the root's argument from going negative.
    if (!three) {
        const float base = pattern.Gobs_Min - 0.01f * (pattern.Gobs_Max - pattern.Gobs_Min);
        for (int i = 0; i < k; ++i)
            pattern.Sigma[static_cast<std::size_t>(i)] =
                std::sqrt(std::max(pattern.Gobs[static_cast<std::size_t>(i)] - base, 0.0f));
    }
    pattern.Gobs_Sum_Abs = 0.0f;
    for (int i = 0; i < k; ++i)
        pattern.Gobs_Sum_Abs += std::fabs(pattern.Gobs[static_cast<std::size_t>(i)]);
    // Read to the end of its data, the file is done; a damaged row leaves it not done.
    status = !damaged && k >= 1;
    rt::Close_Unit(unit);
}

// Goes through the file twice: a first pass counts rows, comments and blank lines, then the first
// row gives the number of columns and the values are read. The table is filled only if each row
// has a number in each of those columns.
void Read_Data_Table(std::string_view file_name, quarnel::Array<float, 2>& table,
                     std::optional<std::string_view> separator_text,
                     std::optional<std::string_view> comment_mark, std::array<int, 2>& shape,
                     bool* done) {
    table.release();
    if (done) *done = false;
    // Just the first character of the given text separates values; a blank does when none is
    // given.
    const char separator = separator_text && !separator_text->empty() ? (*separator_text)[0] : ' ';
    std::string marks = "_;!#";
    if (comment_mark && !comment_mark->empty()) marks += (*comment_mark)[0];
    const std::string name(quarnel::Trimmed_Both(file_name));
    const int unit = Open_Existing(name);
    if (unit < 0) {
        shape = {0, 0};
        return;
    }
    // A line beginning with a letter counts as a comment too, so column headings need no mark.
    auto is_comment = [&](const std::string& l) {
        return !l.empty() && (marks.find(l[0]) != std::string::npos || Is_Letter(l[0]));
    };
    int read = 0, blank = 0, comment = 0, leading = 0, later = 0;
    bool size_warned = false;
    std::string line;
    for (;;) {
        const int status = rt::Read_Line(unit, line);
        if (status == rt::IO_End) break;
        if (status != rt::IO_OK) {
            Warning("Warning: there is something wrong during reading of the file !!!");
            Warning("ios = " + rt::Format_Text("(i3)", status));
            Warning("junk line: " + Cut(line, 100));
        }
        std::string l = Cut(line, 100);
        l.resize(100, ' ');
        Remove_White_Space(l);
        ++read;
        const bool is_blank = quarnel::Trimmed(l).size() == 0;
        if (is_blank) ++blank;
        if (is_comment(std::string(quarnel::Trimmed_Both(l)))) ++comment;
        if (is_blank) {
            // A blank line is leading while only blanks and comments have come before it. For a
            // comment, a blank, a row and a blank, leading and later are both 1, and rows = 4 - 1
            // - 2 = 1.
            if (read == blank + comment) {
                ++leading;
            } else {
                ++later;
            }
        }
        if (read > 10000 && !size_warned) {
            Warning("Warning: the file seems to have over " + rt::Format_Text("(i5)", 10000) +
                    " lines !!!");
            size_warned = true;
        }
    }
    const int rows = read - comment - (leading + later);
    if (read != blank + comment + rows) Warning("Warning: mismatch with the number of lines !!!");
    // Passes over as many lines as there are comments and leading blanks, which reaches the first
    // row when all comments stand above the data.
    auto skip_to_rows = [&] {
        rt::Rewind_Unit(unit);
        for (int k = 0; k < comment + leading; ++k) rt::Read_Line(unit, line);
    };
    // Drops the first value and its separator from l, or returns false and leaves l alone when no
    // separator stands between values. "1 2 3" becomes "2 3", then "3", then stops: two cuts,
    // hence three columns.
    auto next_split = [&](std::string& l) {
        const std::size_t p = l.find(separator);
        const std::size_t len = quarnel::Trimmed(l).size();
        if (p != std::string::npos && p > 0 && p + 1 < len + 1 && p < len) {
            l = l.substr(p + 1);
            return true;
        }
        return false;
    };
    skip_to_rows();
    std::string first;
    if (rt::Read_Line(unit, first) != rt::IO_OK && rows > 0)
        Warning("Warning: there is something wrong during reading of the file !!!");
    first = Cut(first, 100);
    Compact_Text(first);
    int columns = 1;
    while (next_split(first)) ++columns;
    shape = {std::max(rows, 0), columns};
    if (rows >= 1) {
        table.resize(rows, columns);
        table.fill(0.0f);
        skip_to_rows();
        bool damaged = false;
        for (int i = 1; i <= rows && !damaged; ++i) {
            if (rt::Read_Line(unit, line) != rt::IO_OK)
                Warning("Warning: there is something wrong during reading of the file !!!");
            std::string l = Cut(line, 100);
            Compact_Text(l);
            for (int j = 1; j <= columns; ++j) {
                // Without a further separator, find returns npos and the min takes the rest of the
                // line as the value.
                std::string value = l.substr(0, std::min(l.find(separator), l.size()));
                float v = 0.0f;
                if (rt::Read_List(value, v) == rt::IO_OK) {
                    table(i, j) = v;
                } else {
                    // A row short of values, or a value that is not a number: the table is
                    // refused rather than read with made-up entries.
                    Damaged_Row(name, comment + leading + i, line);
                    damaged = true;
                    break;
                }
                // Emptying l after the last value makes a missing column fail to read; left as it
                // was, the last value would be repeated in the columns still due.
                if (!next_split(l)) l.clear();
            }
        }
        // The rows already stored are dropped as well, and the shape reports 0 rows but keeps the
        // column count found.
        if (damaged) {
            table.release();
            shape = {0, columns};
        } else {
            rt::Write_Line(6, " => Finished reading the file '" + name + "'");
            if (done) *done = true;
        }
    } else {
        Warning("Warning: didn''t read everything!!!");
    }
    rt::Close_Unit(unit);
}

}  // namespace paircurve
