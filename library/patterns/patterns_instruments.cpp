// Readers of the neutron and X-ray instrument layouts: M3T and X52, B73, DMC and HRPT, NLS, the
// K7R formats with and without title, scans of variable counting time, and the raw scans of the
// two-axis multidetectors.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;

namespace {

constexpr std::string_view Instr_Error_2 = " Error in  Intensity file, check your instr parameter!";
constexpr std::string_view Points_Error =
    " Error in Intensity file, Number of points negative or zero!";

// The next line of a reading, whole: a value its free-format items or fields hold past any
// width is read as it stands (a title keeps its own length where it is set).
bool Line(Pattern_Reading& r, std::string& line) {
    // Any status other than IO_OK, the end of the file included, comes back as false. The callers
    // decide whether that is an error or an ordinary end, so nothing is reported here.
    return pd::Read_Line(r, line) == runtime::IO_OK;
}

// A record that cannot be read, at its line.
bool Bad_Record(Pattern_Reading& r, std::string_view module_text) {
    return pd::Fail_At(r, Pattern_Fault::Unreadable_Record, module_text);
}

// A heading line on the reading's listing.
void List_Heading(Pattern_Reading& r, std::string_view line) {
    pd::List(r, "   -> " + std::string(Trimmed(pattern_numbers::Cut(line, 132))));
}

// The points of the reading's columns at xmin + (i - 1) step.
void Grid(Pattern_Reading& r) {
    const Diffraction_Pattern& p = *r.pattern;
    // Each position is worked out from xmin and not added up from the one before, so rounding does
    // not build up along the pattern. With xmin 10 and step 0.05, point 3 stands at 10 + 2 * 0.05
    // = 10.1. xmin, step and npts have to be set before the call.
    for (int i = 1; i <= p.npts; ++i) r.columns.x(i) = p.xmin + static_cast<float>(i - 1) * p.step;
}

// The same grid written to the pattern's own x instead of the reading's columns. The branches that
// read with Read_Counter_Pairs use this one, since that helper also stores straight into the
// pattern.
void Grid(Diffraction_Pattern& p) {
    for (int i = 1; i <= p.npts; ++i) p.x(i) = p.xmin + static_cast<float>(i - 1) * p.step;
}

// Pairs of a counter number (an integer of `count_width` columns) and an intensity, ten a line,
// into the record; the variance is |y| over the counters (at least 1), times `factor`. False
// when a line ends the data or a field is no number.
bool Read_Counter_Pairs(Pattern_Reading& r, int n, int count_width, int value_width, float factor) {
    // The counters live only in a local vector, because the pattern receives nothing but the
    // intensities and the variances made from them. Point numbers start at 1 and the vector at 0,
    // hence the i - 1 in both loops.
    Diffraction_Pattern& p = *r.pattern;
    std::vector<std::int32_t> counts(static_cast<std::size_t>(n));
    const int width = count_width + value_width;
    const int got = pd::Read_Record_Groups(r, n, 10, [&](std::string_view line, int g, int i) {
        // g counts the pairs of a line from 0 and columns count from 1. With a counter of 2
        // columns and a value of 8, the second pair (g = 1) starts at column 11: the counter is in
        // 11 to 12 and the intensity in 13 to 20.
        const int k = width * g + 1;
        return pattern_numbers::Field_Int(line, k, count_width,
                                          counts[static_cast<std::size_t>(i - 1)]) &&
               pd::Field(r, line, k + count_width, value_width, 0, p.y(i));
    });
    if (got < n) return false;
    for (int i = 1; i <= n; ++i) {
        const std::int32_t c = counts[static_cast<std::size_t>(i - 1)];
        // sigma receives a variance here, not a deviation. An intensity of 200 over 4 counters
        // with factor 1 gives 50. A counter of zero or below divides by 1, so the division is
        // defined for every line read.
        p.sigma(i) = std::fabs(p.y(i)) * factor / static_cast<float>(c <= 0 ? 1 : c);
    }
    return true;
}

// A refinement's (counter, count) pairs of `counts_width` columns after a counter of two, ten a
// record, into the points from `first`; pairs after the first `required` may be absent from
// the last record. Returns the pairs present, or -1 on failure.
int Read_Counter_Block(Pattern_Reading& r, int first, int count, int counts_width,
                       int required = -1) {
    // Point i of the block lands on first + i - 1, which lets a caller read one record at a time:
    // with first = 11, the ten pairs of a second record fill points 11 to 20. Both values go into
    // the reading's columns, where Counter_Point_Rules later picks them up.
    Pattern_Columns& c = r.columns;
    const int width = 2 + counts_width;
    return pd::Read_Record_Block(
        r, count, 10, width, Pattern_Values::Counter_Pairs,
        [&](std::string_view line, int g, int i) {
            const int k = width * g + 1;
            return pattern_numbers::Field_Int(line, k, 2, c.counters(first + i - 1)) &&
                   pattern_numbers::Field_Real(line, k + 2, counts_width, 0, c.y(first + i - 1));
        },
        required);
}

// The counter formats' points for a refinement: a count <= 1e-5 becomes 1, no counter (below one
// when `below_one_is_one`) is one counter, a negative one fails; var = factor * y / counters;
// the points on the grid.
bool Counter_Point_Rules(Pattern_Reading& r, float factor, bool below_one_is_one) {
    const Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    // The counts are handed over before the loop below changes them; afterwards a count of zero
    // could no longer be told from a count of 1.
    if (!pd::Take_Counts(r, p.npts)) return false;
    for (int i = 1; i <= p.npts; ++i) {
        float& y = c.y(i);
        std::int32_t& iww = c.counters(i);
        if (y <= 1.0e-5f) y = 1.0f;
        // With below_one_is_one a counter of -3 becomes 1 and the next test cannot fail. Without
        // it only 0 becomes 1, and -3 goes on to be refused as a negative counter.
        if (below_one_is_one ? iww < 1 : iww == 0) iww = 1;
        if (iww < 0) return pd::Fail_At(r, Pattern_Fault::Negative_Counters);
        // y has already been raised to 1 where it was near zero, so with a positive factor no
        // point gets a variance of zero. A count of 0 over 2 counters gives 0.5 at factor 1.
        c.var(i) = y * factor / static_cast<float>(iww);
        c.x(i) = p.xmin + static_cast<float>(i - 1) * p.step;
    }
    return true;
}

}  // namespace

// Both kinds of reading share the heading lines and part at the data. A refinement checks fields
// more strictly, fills r.columns and ends in Counter_Point_Rules; a plain reading fills the
// pattern itself through Read_Counter_Pairs. The lines are taken strictly in sequence, so a
// heading read added or dropped shifts everything after it.
bool Read_M3T_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& pattern = *r.pattern;
    const bool refining = r.for_refinement;
    auto bad = [&](std::string_view module_text) { return Bad_Record(r, module_text); };
    std::string l1, l2, l3, line;
    pd::List(r, "  -> Parameters from *.dat file:");
    if (!Line(r, l1)) return bad(Instr_Error_2);
    std::int32_t nset = 0;
    // The set number is only listed, so a plain reading goes on when it cannot be read, while a
    // refinement stops.
    if (!pn::Field_Int(l1, 1, 5, nset) && refining) return bad(Instr_Error_2);
    pd::List_Formatted(r, "(a,i5)", "     Nset:", nset);
    if (!Line(r, l2)) return bad(Instr_Error_2);
    {
        const std::string_view t = l2;
        // The line is cut into columns 2 to 19, 20 to 29 and 30 to 101. The length tests come
        // first because substr throws when its start lies beyond the end of the text, as it would
        // on a short line.
        pd::List(r, runtime::Format_Text("(a18,1x,a10,1x,a)",
                                         Trimmed(t.size() > 1 ? t.substr(1, 18) : ""),
                                         Trimmed(t.size() > 19 ? t.substr(19, 10) : ""),
                                         Trimmed(t.size() > 29 ? t.substr(29, 72) : "")));
    }
    if (!Line(r, l3)) return bad(Instr_Error_2);
    Set_Text(pattern.title, std::string(Trimmed(l2)) + " " + std::string(Trimmed(l3)),
             Pattern_Title_Length);
    std::int32_t first = 0, numor = 0;
    // These checks run before the list read and report their own failure, so a plain false is
    // enough here. The pattern "ii" stands for the two integers taken from the line just below.
    if (!(refining ? pd::Check_Numbers(r, l3, "ii")
                   : pd::Check_Record(r, l3, 2, pattern_numbers::Record_Words::Data) &&
                         pd::Check_List(r, l3, "ii")))
        return false;
    // A plain reading that still cannot take the two numbers keeps r.numor as it was and
    // continues; a refinement gives up.
    if (runtime::Read_List(l3, first, numor) == runtime::IO_OK) {
        r.numor = numor;
    } else if (refining) {
        return bad(Instr_Error_2);
    }
    pd::List(r, runtime::Format_Text("(3i8)", first, numor));

    if (!Line(r, line)) return bad(pd::Instr_Text);
    // The elements are used from 1, so that v[k] is the k-th value of the line; v[0] stays unused.
    float v[13] = {};
    if (refining) {
        bool ok = pn::Field_Real(line, 1, 13, 0, v[1]) && pn::Field_Real(line, 14, 9, 0, v[2]);
        // Ten fields of eight columns follow, each after one blank column: v[3] starts at column
        // 24, v[9] at 78 and v[12] at 105. The loop stops at the first field that cannot be read.
        for (int k = 3; k <= 12 && ok; ++k) ok = pn::Field_Real(line, 24 + 9 * (k - 3), 8, 3, v[k]);
        if (!ok) return bad(pd::Instr_Text);
        pattern.xmin = v[3];
        pattern.step = v[9];
        pattern.tsample = v[12];
    } else {
        // The same values, each field taking the blank column before it.
        float unused = 0.0f;
        // Offsets count from 0 here, unlike the column numbers of the refinement branch. Offset 76
        // with width 9 covers columns 77 to 85, which is the blank plus the field of v[9] at 78 to
        // 85. The field at offset 94 is kept nowhere but still has to be readable.
        if (!pd::Read_Fixed_Field(line, 0, 13, pattern.monitor) ||
            !pd::Read_Fixed_Field(line, 23, 8, pattern.xmin, 3) ||
            !pd::Read_Fixed_Field(line, 76, 9, pattern.step, 3) ||
            !pd::Read_Fixed_Field(line, 85, 9, pattern.tsetting, 3) ||
            !pd::Read_Fixed_Field(line, 94, 9, unused, 3) ||
            !pd::Read_Fixed_Field(line, 103, 9, pattern.tsample, 3))
            return bad(pd::Instr_Text);
    }
    pd::List(r, runtime::Format_Text("(f13.0,f9.0,1x,10(f8.3,1x))", v[1], v[2], v[3], v[4], v[5],
                                     v[6], v[7], v[8], v[9], v[10], v[11], v[12]));

    if (!Line(r, line)) return bad(pd::Instr_Text);
    int npts = 0;
    if (refining) {
        std::int32_t count = 0;
        if (!pn::Field_Int(line, 1, 4, count)) return bad(pd::Instr_Text);
        npts = count;
    } else {
        std::int32_t count = 0;
        if (!pn::Field_Int(line, 1, 4, count)) return bad(pd::Instr_Text);
        // A plain reading refuses an empty pattern at once. A refinement first lists and
        // summarises the heading and meets the same limit further down, before npts is stored.
        if (count <= 0) return pd::Fail(r, Points_Error);
        npts = count;
    }
    const std::string text(
        Trimmed(line.size() > 4 ? std::string_view(line).substr(4) : std::string_view{}));
    pd::List(r, runtime::Format_Text("(i4,a,a)", npts, " ", text));
    pd::List(r,
             runtime::Format_Text("(a,i6,f8.4)", " -> Numor & Tsample: ", numor, pattern.tsample));
    if (r.report) {
        const float values[7] = {v[10], v[11], v[4], v[5], v[6], v[7], v[8]};
        r.report->Header_Record(r, values, text);
    }
    pd::Summary(
        r, runtime::Format_Text("(a,i6,f8.2)", " => Numor & Tsample: ", numor, pattern.tsample));
    if (npts < 1) return bad(Points_Error);
    pattern.npts = npts;
    // The last position follows from the count, not from the file: 401 points from 10 by 0.1 end
    // at 10 + 400 * 0.1 = 50.
    pattern.xmax = pattern.xmin + static_cast<float>(npts - 1) * pattern.step;
    if (!refining) {
        if (!pd::Reserve(r, npts)) return false;
        if (!Read_Counter_Pairs(r, npts, 2, 8, 1.0f)) return pd::Fail_Count(r, Instr_Error_2);
        // One more line has to stand after the intensities. Its content is not looked at in this
        // branch, but a file that ends before it is refused.
        if (!Line(r, line)) return pd::Fail_Count(r, pd::Instr_Text);
        Grid(pattern);
        pd::Set_Extremes(pattern);
        return true;
    }
    const int nlines = static_cast<int>(std::lround(static_cast<double>(npts) / 10.0));
    pd::List_Formatted(r, "(a,i5)", " => Number of data lines: ", nlines);
    pd::List(r, "");
    // The block is read in whole records and can therefore write beyond npts: 407 points give 41
    // records and 410 fields. Room is asked for both sizes before anything is stored.
    if (!pd::Room(r, 10 * nlines) || !pd::Room(r, npts)) return false;
    // The last line may stop at the last point of the pattern.
    if (Read_Counter_Block(r, 1, 10 * nlines, 8, std::min(npts, 10 * nlines)) < 0) return false;
    std::int32_t bank = 0;
    // The line after the data holds the bank number in its first ten columns. It can be read here
    // only because the block above has consumed all its records.
    if (!pd::Next_Line(r, line)) return false;
    if (!pn::Field_Int(line, 1, 10, bank)) return pd::Fail_Intensity_File(r);
    r.bank = bank;
    return Counter_Point_Rules(r, 1.0f, true);
}

// The reader and this overload share one name; the parameter type of Read_On_Unit selects the one
// that takes a Pattern_Reading. The other unit overloads in these readers work the same way.
void Read_M3T_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_M3T_Pattern);
}

// The order of the file is three heading lines, any lines starting with '!', the line of six
// numbers, the range, the intensities and, when isig is not zero, the standard deviations. The
// plain reading and the refinement consume the same sequence but take the range at different
// places in the code.
bool Read_B73_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& pattern = *r.pattern;
    const bool refining = r.for_refinement;
    // Held by reference, so anything Reserve changes in r.columns further down is seen through c.
    Pattern_Columns& c = r.columns;
    constexpr std::string_view error = " Error in Intensity file, check your instr parameter! ";
    auto bad = [&] { return Bad_Record(r, error); };
    std::string line;
    pd::List(r, " -> Heading of input data:");
    pd::List(r, "");
    for (int k = 1; k <= 3; ++k) {
        if (!Line(r, line)) return bad();
        if (k == 1) Set_Text(pattern.title, line, Pattern_Title_Length);
        List_Heading(r, line);
    }
    // The line that ends this loop is not lost: it stays in `line` and is parsed below as the
    // header of the points. A blank line ends the loop too and is then examined as that header.
    for (;;) {
        if (!Line(r, line)) {
            if (refining) return bad();
            return pd::Fail(r,
                            " Error in Intensity file: the file ends before the header line of "
                            "the points");
        }
        const std::string_view adjusted = Trimmed_Left(line);
        if (adjusted.empty() || adjusted[0] != '!') break;
        List_Heading(r, adjusted);
    }
    std::int32_t npts = 0, isig = 0;
    float cnorm = 0.0f, monitor = 0.0f;
    // The letters follow the order of the variables in the list read below: an integer, two reals,
    // an integer, two reals. A change to one has to be made in the other.
    if (!pd::Check_Numbers(r, line, "iffiff")) return false;
    if (runtime::Read_List(Trimmed_Left(line), npts, pattern.tsample, pattern.tsetting, isig, cnorm,
                           monitor) != runtime::IO_OK)
        return bad();
    const float tsamp = pattern.tsample, treg = pattern.tsetting;
    // The pattern keeps the fifth number of the line as its monitor. The sixth, in the local
    // `monitor`, serves only the listing and the variance ratio.
    pattern.monitor = cnorm;
    pd::List(r, runtime::Format_Text("(a,i5,a,2f8.2)", "   -> NPTS: ", npts,
                                     " Temperature (Sample & Regul): ", tsamp, treg));
    float range[3] = {};
    if (refining) {
        if (!pd::Next_Line(r, line) || !pd::Whole_Range_Line(r, line, range[0], range[1], range[2]))
            return false;
        pd::List(r, runtime::Format_Text("(a,3f12.5,2f12.1)", "   -> THMIN,STEP,THMAX,MONITs: ",
                                         range[0], range[1], range[2], cnorm, monitor));
        if (!pd::Room(r, npts)) return false;
        if (npts < 1) return bad();
        // A count that disagrees with the range would place every point wrongly and, with
        // standard deviations, shift them against the intensities.
        int range_points = 0;
        if (!pd::Range_Point_Count(r, range[0], range[1], range[2], 1.5f, range_points))
            return false;
        if (range_points != npts)
            return pd::Fail_At(r,
                               {.fault = Pattern_Fault::Count_Differs_From_Range,
                                .read = range_points,
                                .count = npts},
                               error);
    } else if (npts < 1) {
        return pd::Fail(r, Points_Error);
    }
    pattern.npts = npts;
    if (!pd::Points_Within_Text(r, npts, "NPTS")) return false;
    if (!pd::Reserve(r, npts)) return false;
    // A plain reading takes the range only now, after the room has been settled, as three
    // free-format values; a refinement has already consumed that line above. Both arrive at the
    // intensities with the file at the same place.
    if (!refining && !pd::Read_Free_Values(r, range, 3)) return bad();
    // One call serves both blocks. It receives the address of point 1 and fills npts values from
    // there, so the points of a column have to lie next to each other in memory.
    auto read_block = [&](float* values, Pattern_Values what) {
        if (refining) return pd::Read_Free_Block(r, values, npts, what);
        return pd::Read_Free_Values(r, values, npts) || pd::Fail_Count(r, error);
    };
    if (!read_block(&c.y(1), Pattern_Values::Intensities)) return false;
    pattern.xmin = range[0], pattern.step = range[1], pattern.xmax = range[2];
    if (isig != 0) {
        pd::List(r, "   -> Standard deviations of Yi read from file ");
        pd::List(r, "");
        if (!read_block(&c.var(1), Pattern_Values::Standard_Deviations)) return false;
        if (refining && !pd::Take_Counts(r, npts)) return false;
        for (int i = 1; i <= npts; ++i) {
            float& var = c.var(i);
            // The file holds deviations and the column has to hold variances. A deviation of 3
            // becomes 9, while one of 0.0005 becomes 2.5e-7, falls under the limit and is set to
            // 1, so no point carries a variance near zero.
            var = var * var;
            if (var < 1.0e-6f) var = 1.0f;
            if (refining) c.y(i) = std::max(c.y(i), 1.0e-4f);
        }
    } else {
        // The monitors scale the variances.
        const bool scaled = cnorm > 1.0f && monitor > 1.0f;
        r.var_ratio = scaled ? cnorm / monitor : 1.0f;
        pd::List(r, scaled ? "   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) "
                           : "   -> Standard deviations of Yi assumed SQRT(Yi) ");
        pd::List(r, "");
        for (int i = 1; i <= npts; ++i)
            c.var(i) = r.var_ratio * (refining ? c.y(i) : std::fabs(c.y(i)));
    }
    Grid(r);
    pd::Set_Extremes(pattern, c);
    if (r.report) r.report->Header_Record(r);
    return true;
}

void Read_B73_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_B73_Pattern);
}

// Two heading lines, the range, the intensities and then the standard deviations, ten fields of
// eight columns a record. A refinement demands both blocks whole; a plain reading tolerates a file
// without deviations and makes them from the intensities.
bool Read_DMC_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& pattern = *r.pattern;
    const bool refining = r.for_refinement;
    Pattern_Columns& c = r.columns;
    auto bad = [&](std::string_view module_text) { return Bad_Record(r, module_text); };
    std::string line1, line2;
    pd::List(r, " -> Heading of input data:");
    pd::List(r, "");
    if (!Line(r, line1))
        return bad(" Error in Intensity file (first line), check your instr parameter!");
    // The temperature is searched for in the title line only for a refinement. A title that names
    // TSAMP without a number that can be read after it is an error, whereas a title without the
    // word leaves the temperature alone.
    if (refining && line1.find("TSAMP") != std::string::npos) {
        float t = 0.0f;
        bool read = false;
        if (!pd::Text_Value(r, pn::Text_After(line1, "TSAMP"), t, read, true)) return false;
        if (!read) return pd::Fail_Intensity_File(r);
        pattern.tsample = t;
    }
    Set_Text(pattern.title, line1, Pattern_Title_Length);
    if (!refining) pd::Zero_Header_Numbers(pattern);
    if (!Line(r, line2))
        return bad(" Error in Intensity file (second line), check your instr parameter!");
    List_Heading(r, line1);
    List_Heading(r, line2);
    pd::List(r, "");
    constexpr std::string_view range_error =
        " Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!";
    float range[3] = {};
    int n = 0;
    if (refining) {
        std::string line;
        if (!pd::Next_Line(r, line) || !pd::Whole_Range_Line(r, line, range[0], range[1], range[2]))
            return false;
        if (!pd::Range_Point_Count(r, range[0], range[1], range[2], 1.005f, n)) return false;
    } else {
        // A zero step is refused before the quotient below divides by it.
        if (!pd::Read_Free_Values(r, range, 3) || range[1] == 0.0f) return pd::Fail(r, range_error);
        // Adding 1.005 counts both ends and absorbs a small rounding loss: 10 to 50 by 0.1 may
        // give 399.9998, which becomes 401.0048 and is cut to 401. An end half a step too far,
        // 400.5, still gives 401, where the 1.5 used by other formats would give 402.
        const float q = (range[2] - range[0]) / range[1] + 1.005f;
        // Ten fields of eight columns a record.
        if (!pd::Points_Within_Text(r, q, "2theta range", 10)) return false;
        // A quotient that is negative or not a number fails the comparison and gives 0, which the
        // limit of 20 points below refuses. The cast to int is reached only with a q that
        // Points_Within_Text has accepted.
        n = q > 0.0f ? static_cast<int>(q) : 0;
    }
    pattern.xmin = range[0], pattern.step = range[1], pattern.xmax = range[2];
    if (n < 20) return bad(" Number of points too low! check your instr parameter!");
    if (!pd::Room(r, n)) return false;
    pattern.npts = n;
    if (!pd::Reserve(r, n)) return false;
    if (refining) {
        // Both blocks must be whole: a file that ends within them would leave points without
        // intensity or variance.
        auto read_block = [&](const Point_Column<float>& column, Pattern_Values what) {
            return pd::Read_Record_Block(r, n, 10, 8, what, [&](std::string_view l, int g, int i) {
                       return pn::Field_Real(l, 8 * g + 1, 8, 0, column(i));
                   }) >= 0;
        };
        if (!read_block(c.y, Pattern_Values::Intensities) ||
            !read_block(c.var, Pattern_Values::Standard_Deviations))
            return false;
        // This layout has no counters, so each point of a refinement is marked as measured by one.
        for (int i = 1; i <= n; ++i) c.counters(i) = 1;
    } else {
        // Returns how many points were read and tells through line_failed why it stopped: set when
        // a line could not be had, clear when a field was at fault. The code below needs that
        // difference, because the end of the file is tolerated where a bad field is not.
        auto read_into = [&](const Point_Column<float>& column, int count, bool& line_failed) {
            return pd::Read_Record_Groups(
                r, count, 10,
                [&](std::string_view l, int g, int i) {
                    return pd::Field(r, l, 8 * g + 1, 8, 0, column(i));
                },
                &line_failed);
        };
        // The end of the file ends the intensities; a field that is no number fails them.
        bool line_failed = false;
        // Only a bad field stops the reading here. When the lines run out, it goes on to the
        // deviations, where the probe then finds no line either and the fallback applies.
        if (read_into(c.y, n, line_failed) < n && !line_failed)
            return pd::Fail_Count(
                r, " Error in Intensity file (intensities), check your instr parameter!");
        // A line of ten deviations after them, or none (a line of text): the variance of a count
        // is then the count (|y| keeps it a number for negative values).
        const int probe = std::min(n, 10);
        if (read_into(c.var, probe, line_failed) < probe) {
            if (!line_failed && pd::Refused_In_Record(r.line))
                return pd::Fail_Refused(r, pattern_numbers::Last_Refused);
            // The root is stored, not the variance itself, because the loop after this branch
            // squares every value whichever way it was obtained: an intensity of 400 gives 20 here
            // and 400 there.
            for (int i = 1; i <= n; ++i) c.var(i) = std::sqrt(std::fabs(c.y(i)));
        } else {
            // The probe has consumed the first record of deviations. Going back one line lets the
            // full read start at point 1 again; without it the deviations would be shifted by ten
            // points against the intensities.
            pd::Backspace_Line(r);
            if (read_into(c.var, n, line_failed) < n)
                return pd::Fail_Count(
                    r, " Error in Intensity file (sigmas), check your instr parameter!");
        }
    }
    // Up to here both branches have left deviations in var. The ratio below is taken from
    // variances, so this has to come before it.
    for (int i = 1; i <= n; ++i) c.var(i) *= c.var(i);
    Grid(r);
    pd::Set_Extremes(pattern, c);
    r.var_ratio = pd::Mean_Variance_Ratio(r, n);
    if (r.report) r.report->Header_Record(r);
    return true;
}

void Read_DMC_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_DMC_Pattern);
}

// A single range line follows the '!' lines, then lines of ten intensities and ten deviations
// alternate. The repairs of small values and the squaring come after both kinds have been read,
// and the variance ratio is formed last from the repaired columns.
bool Read_NLS_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& pattern = *r.pattern;
    const bool refining = r.for_refinement;
    Pattern_Columns& c = r.columns;
    if (!refining) pd::Zero_Header_Numbers(pattern);
    std::string line;
    bool first = true;
    // The title is the first line read, whether it is a '!' line or already the range line. The
    // first line without '!' ends the loop and stays in `line` for the range below; an empty line
    // also ends it, since its first character compares as empty text.
    do {
        if (!Line(r, line))
            return pd::Fail_At(r, Pattern_Fault::No_Range_Line,
                               " Error in Intensity file: the file ends before the line of the "
                               "2theta range");
        if (first) Set_Text(pattern.title, Trimmed_Left(line), Pattern_Title_Length);
        first = false;
    } while (Trimmed_Left(line).substr(0, 1) == "!");
    int n = 0;
    if (refining) {
        if (!pd::Whole_Range_Line(r, line, pattern.xmin, pattern.step, pattern.xmax)) return false;
        if (!pd::Range_Point_Count(r, pattern.xmin, pattern.step, pattern.xmax, 1.5f, n))
            return false;
    } else {
        if (!pd::Check_Numbers(r, line, "fff")) return false;
        // The zero test comes after the read in the same condition, so the step is looked at only
        // once it has been read, and the division below cannot meet a zero.
        if (runtime::Read_List(Trimmed_Left(line), pattern.xmin, pattern.step, pattern.xmax) !=
                runtime::IO_OK ||
            pattern.step == 0.0f)
            return pd::Fail(r, Instr_Error_2);
        // Adding 1.5 before the cut rounds to the nearest number of steps and counts both ends: 10
        // to 50 by 0.1 gives 400 + 1.5, cut to 401.
        const float q = (pattern.xmax - pattern.xmin) / pattern.step + 1.5f;
        if (!pd::Points_Within_Text(r, q, "2theta range", 10)) return false;
        n = q > 0.0f ? static_cast<int>(q) : 0;
        if (n <= 0) return pd::Fail(r, Points_Error);
    }
    pattern.npts = n;
    if (!pd::Reserve(r, n)) return false;
    const int sigma_decimals = refining ? 1 : 0;
    if (refining) {
        // Each line must hold its values: a cut line would read its missing fields as zeros.
        auto read_line = [&](const Point_Column<float>& column, int from, int count, int decimals,
                             Pattern_Values what) {
            if (pd::Read_Line(r, line) != runtime::IO_OK)
                return pd::Fail_Short_Block(r, what, from - 1, n);
            for (int j = 0; j < count; ++j)
                if (8 * j >= pn::Record_Length(line) ||
                    !pn::Field_Real(line, 8 * j + 1, 8, decimals, column(from + j)))
                    return pd::Fail_Short_Block(r, what, from - 1 + j, n);
            // Text beyond the expected fields means that the range and the data disagree. With 401
            // points the last line holds one value, and anything after column 8 is refused instead
            // of being dropped unseen.
            if (pn::Record_Length(line) > 8 * count) return pd::Fail_Values_Left_Over(r, what, n);
            return true;
        };
        // Intensities and deviations of the same ten points stand on neighbouring lines, so the
        // two reads have to stay paired and in this order. For 401 points the last pass starts at
        // 401 with a count of 1.
        for (int from = 1; from <= n; from += 10) {
            const int count = std::min(10, n - from + 1);
            if (!read_line(c.y, from, count, 0, Pattern_Values::Intensities) ||
                !read_line(c.var, from, count, sigma_decimals, Pattern_Values::Standard_Deviations))
                return false;
        }
    } else {
        for (int block = 0; block < n / 10 + 1; ++block) {
            for (int kind = 0; kind < 2; ++kind) {
                const std::string_view error =
                    kind == 0 ? " Error in (NLS) Intensity file, check your instr parameter!1"
                              : " Error in (NLS) Intensity file, check your instr parameter!2";
                if (!Line(r, line)) return pd::Fail_Count(r, error);
                for (int k = 0; k < 10; ++k) {
                    float v = 0.0f;
                    if (!pd::Field(r, line, 8 * k + 1, 8, kind == 0 ? 0 : sigma_decimals, v))
                        return pd::Fail(r, error);
                    const int i = 10 * block + k + 1;
                    // The ten fields of a line are all read, but those beyond the last point are
                    // thrown away: with 401 points, block 40 keeps its first field and drops the
                    // other nine. Such a field must still be readable, because the test above
                    // comes first.
                    if (i > n) continue;
                    (kind == 0 ? c.y(i) : c.var(i)) = v;
                }
            }
        }
    }
    for (int i = 1; i <= n; ++i) {
        // Point 1 is exempt from both repairs: it has no neighbour before it to copy from, and its
        // deviation is squared as it stands. For the other points a deviation near zero counts as
        // 1.
        float s = c.var(i);
        if (i > 1 && s < 1.0e-5f) s = 1.0f;
        // The copied neighbour has itself been repaired already, so a gap is filled from its left
        // edge: 120, 0, 0 becomes 120, 120, 120. Running the loop backwards would break this.
        if (i > 1 && refining && c.y(i) < 1.0e-5f) c.y(i) = c.y(i - 1);
        c.var(i) = s * s;
    }
    Grid(r);
    pd::Set_Extremes(pattern, c);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        // Only a first point without intensity can reach here at zero; its term is bounded.
        const float y = c.y(i);
        // An intensity below 1e-5, negative ones included, divides as 0.001, so the term stays
        // finite: a variance of 4 over an intensity of 0 adds 4000. The sum is kept in double and
        // narrowed only after the division by n.
        sum += c.var(i) / (y < 1.0e-5f ? std::max(y, 0.001f) : y);
    }
    r.var_ratio = static_cast<float>(sum / n);
    if (r.report) r.report->Header_Record(r);
    return true;
}

void Read_NLS_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_NLS_Pattern);
}

// The file does not state its number of points. The step sets an upper limit on the data lines,
// and a line whose first intensity is -1000 ends them; npts and xmax are known only after that. A
// refinement reads into r.columns and finishes in Counter_Point_Rules, a plain reading does its
// own variances at the end.
bool Read_Pattern_K7R(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& pattern = *r.pattern;
    const bool refining = r.for_refinement;
    Pattern_Columns& c = r.columns;
    auto bad = [&] { return Bad_Record(r, pd::Instr_Text); };
    std::string line;
    if (refining) {
        if (!pd::Read_Heading_With_Temperature(r, line)) return false;
    } else if (!Line(r, line)) {
        return bad();
    }
    pd::List(r, "   ->   Title: " + std::string(Trimmed(pn::Cut(line, 132))));
    pd::List(r, "");
    Set_Text(pattern.title, line, Pattern_Title_Length);
    if (!refining) pd::Zero_Header_Numbers(pattern);
    float m1 = 0.0f, m2 = 0.0f;
    if (!Line(r, line) || !pd::Field(r, line, 17, 8, 3, pattern.step)) return bad();
    const float step = pattern.step;
    pd::List_Formatted(r, "(a,f6.3)", "   ->    Step: ", step);
    if (!Line(r, line) || !pd::Field(r, line, 1, 8, 3, pattern.xmin)) return bad();
    pd::List_Formatted(r, "(a,f8.3)", "   ->   Thmin: ", pattern.xmin);
    if (!Line(r, line) || !pd::Field(r, line, 1, 8, 0, m1) || !pd::Field(r, line, 9, 8, 0, m2))
        return bad();
    pattern.monitor = m1;
    // The ratio of the monitors scales the variances.
    const float f = m2 < 1.0f ? 1.0f : m1 / m2;
    pd::List_Formatted(r, "(a,2f8.0)", "   -> Monitors: ", m1, m2 < 1.0f ? m1 : m2);
    r.var_ratio = f;
    int lines = 0;
    if (refining) {
        if (step == 0.0f) return bad();
        // A step of 0.1 allows 180 lines, that is 1800 points. This is a limit for the loop and
        // not the length of the pattern.
        const double l = std::round(18.0 / static_cast<double>(step));
        // Written as a negated range so that a value that is not a number is refused as well; a
        // negative step fails the lower bound. The upper bound keeps the cast to int defined.
        if (!(l >= 1.0 && l < 1.0e9)) return bad();
        lines = static_cast<int>(l);
    } else {
        // The end mark may come before the lines the step allows, and no record stands beyond
        // the end of the file: the room is for no more lines than the file has left.
        const float allowed = step != 0.0f ? std::round(18.0f / step) : 0.0f;
        constexpr float most_lines = static_cast<float>(std::numeric_limits<int>::max() / 10);
        lines = allowed >= 1.0f ? pd::Room_Within_Text(r, std::min(allowed, most_lines), 1) : 0;
        if (lines <= 0) return pd::Fail(r, Points_Error);
    }
    // The caller's columns are checked line by line: the end mark may come long before the
    // lines the step allows.
    if (!r.for_refinement && !pd::Reserve(r, 10 * lines)) return false;
    // Only a plain reading needs its own counters. A refinement stores them in r.columns, so the
    // vector stays empty there.
    std::vector<std::int32_t> counters(r.for_refinement ? 0 : static_cast<std::size_t>(10 * lines));
    int stored = 0, marker_line = 0;
    bool marked = false;
    for (int l = 1; l <= lines; ++l) {
        const int first = 10 * (l - 1) + 1;
        if (refining) {
            if (!pd::Room(r, 10 * l)) return false;
            // The end mark may stand alone on its line.
            const int present = Read_Counter_Block(r, first, 10, 6, 1);
            if (present < 0) return false;
            // Only the first intensity of a line is compared with -1000, so a mark at another
            // place in the line would be taken as data. The tolerance of 0.001 allows for the
            // value being a float.
            marked = std::fabs(c.y(first) + 1000.0f) < 0.001f;
            // A line that is not the mark has to hold all ten pairs; the count handed on is the
            // number of points complete so far.
            if (!marked && present < 10)
                return pd::Fail_Short_Block(r, Pattern_Values::Counter_Pairs, first - 1 + present,
                                            10 * l);
        } else {
            if (!Line(r, line)) break;
            for (int k = 0; k < 10; ++k)
                if (!pn::Field_Int(line, 8 * k + 1, 2, counters[first + k - 1]) ||
                    !pd::Field(r, line, 8 * k + 3, 6, 0, c.y(first + k)))
                    return bad();
            marked = std::fabs(c.y(first) + 1000.0f) < 0.001f;
        }
        // The marked line is left before `stored` grows, so its values do not count although they
        // already lie in the columns.
        if (marked) {
            marker_line = l;
            break;
        }
        stored += 10;
    }
    // The ten points of the line before the end mark are not part of the pattern.
    const int n = stored - 10;
    if (!refining && n < 1)
        return pd::Fail(r, " Error in Intensity file: the end marker -1000 stands on data line " +
                               std::to_string(marker_line) + ", no point is left");
    pattern.npts = n;
    pattern.xmax = pattern.xmin + static_cast<float>(n - 1) * pattern.step;
    if (refining) {
        // The false means that a negative counter stops a refinement, while the plain branch below
        // treats it as a single counter.
        if (!Counter_Point_Rules(r, f, false)) return false;
        if (r.report) r.report->Header_Record(r);
        return true;
    }
    for (int j = 1; j <= n; ++j) {
        const std::int32_t k = counters[j - 1] <= 0 ? 1 : counters[j - 1];
        c.var(j) = std::fabs(c.y(j)) * f / static_cast<float>(k);
    }
    Grid(pattern);
    pd::Set_Extremes(pattern);
    return true;
}

void Read_Pattern_K7R(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_Pattern_K7R);
}

// The layout without a title: it begins at once with the range, and the pairs of a counter of 2
// columns and a count of 6 follow. There are no monitors, so the variance factor is 1 in both
// branches.
bool Read_Pattern_K7R_Old(Pattern_Reading& r) {
    Diffraction_Pattern& pattern = *r.pattern;
    const bool refining = r.for_refinement;
    int n = 0;
    if (refining) {
        std::string line;
        if (!pd::Next_Line(r, line)) return false;
        float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
        if (!pd::Whole_Range_Line(r, line, thmin, step, thmax)) return false;
        if (!pd::Range_Point_Count(r, thmin, step, thmax, 1.5f, n) || !pd::Room(r, n)) return false;
        pattern.xmin = thmin, pattern.step = step, pattern.xmax = thmax;
    } else {
        float range[3] = {};
        if (!pd::Read_Free_Values(r, range, 3) || range[1] == 0.0f)
            return pd::Fail(r, pd::Instr_Text);
        pattern.xmin = range[0], pattern.step = range[1], pattern.xmax = range[2];
        if (!refining) {
            // The file has no text to show, so a fixed title takes its place, and the header
            // numbers are cleared because nothing in this layout supplies them.
            pattern.title = " No title: data format -> old K7R";
            pd::Zero_Header_Numbers(pattern);
        }
        const float q = (pattern.xmax - pattern.xmin) / pattern.step + 1.5f;
        if (!pd::Points_Within_Text(r, q, "2theta range", 10)) return false;
        n = q > 0.0f ? static_cast<int>(q) : 0;
        if (n <= 0) return pd::Fail(r, Points_Error);
    }
    pattern.npts = n;
    if (!pd::Reserve(r, n)) return false;
    if (refining) {
        // No smaller number of required pairs is given, unlike in the other K7R reader, where a
        // line may hold the mark alone. The order inside the condition matters: the rules work on
        // the columns the block read has filled.
        if (Read_Counter_Block(r, 1, n, 6) < 0 || !Counter_Point_Rules(r, 1.0f, false))
            return false;
        if (r.report) r.report->Header_Record(r);
        return true;
    }
    if (!Read_Counter_Pairs(r, n, 2, 6, 1.0f)) return pd::Fail_Count(r, pd::Instr_Text);
    Grid(pattern);
    pd::Set_Extremes(pattern);
    return true;
}

void Read_Pattern_K7R_Old(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_Pattern_K7R_Old);
}

// Each point was counted for its own time. All times are read first, then averaged, and only then
// is every intensity brought to the mean time, so the points become comparable while the general
// level of the counts is kept.
bool Read_Time_Variable_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& pattern = *r.pattern;
    const bool refining = r.for_refinement;
    Pattern_Columns& c = r.columns;
    auto bad = [&] { return Bad_Record(r, Instr_Error_2); };
    if (!refining) pd::Zero_Header_Numbers(pattern);
    std::string line;
    if (refining) {
        if (!pd::Read_Heading_With_Temperature(r, line)) return false;
    } else if (!Line(r, line)) {
        return bad();
    }
    Set_Text(pattern.title, line, Pattern_Title_Length);
    List_Heading(r, line);
    for (int k = 2; k <= 4; ++k) {
        if (!Line(r, line)) return bad();
        List_Heading(r, line);
    }
    float grid[3] = {};
    int n = 0;
    if (refining) {
        if (!pd::Next_Line(r, line) || !pd::Whole_Range_Line(r, line, grid[0], grid[1], grid[2]))
            return false;
        pattern.xmin = grid[0], pattern.step = grid[1], pattern.xmax = grid[2];
        if (!pd::Range_Point_Count(r, grid[0], grid[1], grid[2], 1.5f, n)) return false;
    } else {
        if (!pd::Read_Free_Values(r, grid, 3) || grid[1] == 0.0f) return bad();
        pattern.xmin = grid[0], pattern.step = grid[1], pattern.xmax = grid[2];
        const float q = (grid[2] - grid[0]) / grid[1] + 1.5f;
        if (!pd::Points_Within_Text(r, q, "2theta range", 10)) return false;
        n = q > 0.0f ? static_cast<int>(q) : 0;
        if (n < 1) return bad();
    }
    pd::List(r, runtime::Format_Text("(a,3f10.4,i8)", "   -> THMIN,STEP,THMAX, NPTS: ", grid[0],
                                     grid[1], grid[2], n));
    pattern.npts = n;
    if (!pd::Reserve(r, n)) return false;
    // The times are needed twice, for the mean and for the scaling, and have no column in the
    // reading, so they are held here with index i - 1 for point i.
    std::vector<float> times(static_cast<std::size_t>(n));
    if (refining) {
        if (pd::Read_Record_Block(r, n, 5, 16, Pattern_Values::Time_Count_Pairs,
                                  [&](std::string_view l, int g, int i) {
                                      return pn::Field_Real(l, 16 * g + 1, 6, 0, times[i - 1]) &&
                                             pn::Field_Real(l, 16 * g + 7, 10, 0, c.y(i));
                                  }) < 0)
            return false;
    } else {
        if (pd::Read_Record_Groups(r, n, 5, [&](std::string_view l, int g, int i) {
                return pd::Field(r, l, 16 * g + 1, 6, 0, times[static_cast<std::size_t>(i - 1)]) &&
                       pd::Field(r, l, 16 * g + 7, 10, 0, c.y(i));
            }) < n)
            return pd::Fail_Count(r, Instr_Error_2);
    }
    double total = 0.0;
    for (int i = 1; i <= n; ++i) {
        const float t = times[static_cast<std::size_t>(i - 1)];
        // Zero and negative times are both refused, with the number of the point. This has to
        // happen before the scaling loop, which divides by every time.
        if (t < 1.0e-6f)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Zero_Time, .count = i},
                               " Zero time in *.DAT ");
        total += t;
    }
    const float mean = static_cast<float>(total / n);
    pd::List(r, runtime::Format_Text("(a,a,f10.4)", " => Variable time data collection,",
                                     " Normalizing Time: ", mean));
    for (int i = 1; i <= n; ++i) {
        // Counts of 100 in a time of 2 and 100 in a time of 4 have the mean time 3 and become 150
        // and 75. The variance is then taken from the scaled value, not from the count as read.
        c.y(i) = c.y(i) * mean / times[static_cast<std::size_t>(i - 1)];
        c.var(i) = refining ? c.y(i) : std::fabs(c.y(i));
    }
    Grid(r);
    pd::Set_Extremes(pattern, c);
    return true;
}

void Read_Time_Variable_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_Time_Variable_Pattern);
}

// A layout of fixed size: 400 cells on 40 lines, written straight into r.columns. The length, the
// step and the width of the range are constants here; only the starting angle and the counts come
// from the data.
bool Read_Dated_Cells_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    std::string date, title1, title2, title3, line;
    pd::List(r, "  -> Parameters from *.dat file:");
    if (!pd::Next_Line(r, date)) return false;
    pd::List(r, "");
    pd::List(r, "=> Date of experiment: " + Padded(Trimmed(pn::Cut(date, 80)), 80));
    if (!pd::Next_Line(r, title1) || !pd::Next_Line(r, line)) return false;
    std::int32_t io = 0, numor = 0;
    if (!pd::Check_Numbers(r, line, "ii")) return false;
    if (runtime::Read_List(line, io, numor) != runtime::IO_OK) return pd::Fail_Intensity_File(r);
    r.numor = numor;
    r.bank = 1;
    p.tsample = static_cast<float>(numor);
    if (r.report) r.report->Header_Record(r);
    pd::Summary(r, runtime::Format_Text("(a,i6,f8.2)", " -> Numor & Tsample: ", numor, p.tsample));
    if (!pd::Next_Line(r, title2) || !pd::Next_Line(r, title3)) return false;
    pd::List(r, runtime::Format_Text("(a,i7,a,a)", " => Numor: ", numor,
                                     " Title of experiment: ", Trimmed(pn::Cut(title1, 80))));
    pd::List(r, "           " + std::string(Trimmed(pn::Cut(title2, 80))));
    pd::List(r, runtime::Format_Text("(11x,a80,a,i5)", Trimmed(pn::Cut(title3, 80)), "IO: ", io));

    // The loops below write up to cell 400 without any further test, so the room is settled once
    // before the first of them.
    if (!pd::Room(r, 400)) return false;
    float theta0 = 0.0f;
    // A line cut short would read its missing counts as zeros: each must reach its last field.
    auto next_cell_line = [&](int first_cell, int last_column) {
        if (pd::Read_Line(r, line) != runtime::IO_OK || pn::Record_Length(line) < last_column)
            return pd::Fail_Short_Block(r, Pattern_Values::Cells, first_cell - 1, 400);
        return true;
    };
    // The angle takes columns 1 to 7 and ten counts of 6 columns follow, the tenth starting at 8 +
    // 9 * 6 = 62. The later lines carry nine such fields after the first, the last of them
    // starting at 56.
    if (!next_cell_line(1, 62)) return false;
    if (!pn::Field_Real(line, 1, 7, 3, theta0)) return pd::Fail_Intensity_File(r);
    for (int j = 1; j <= 10; ++j)
        if (!pn::Field_Real(line, 8 + 6 * (j - 1), 6, 0, c.y(j))) return pd::Fail_Intensity_File(r);
    // Line k holds cells 10k + 1 to 10k + 10, so k = 1 starts at cell 11 and k = 39 ends at cell
    // 400.
    for (int k = 1; k <= 39; ++k) {
        if (!next_cell_line(10 * k + 1, 56)) return false;
        // Each later line has the layout of the first: its first count stands in the F7.3 field.
        if (!pn::Field_Real(line, 1, 7, 3, c.y(10 * k + 1))) return pd::Fail_Intensity_File(r);
        for (int j = 2; j <= 10; ++j)
            if (!pn::Field_Real(line, 8 + 6 * (j - 2), 6, 0, c.y(10 * k + j)))
                return pd::Fail_Intensity_File(r);
    }
    // The file gives theta and the pattern is in 2theta, hence the doubling. The end lies 399
    // steps of 0.2 further on, which is the 79.8 below.
    p.xmin = 2.0f * theta0;
    p.step = 0.2f;
    p.npts = 400;
    p.xmax = p.xmin + 79.8f;
    // The counts of the two outermost cells are replaced by those of their neighbours. This comes
    // before the loop so that the variances are taken from the replaced values too.
    c.y(1) = c.y(2);
    c.y(400) = c.y(399);
    for (int i = 1; i <= 400; ++i) {
        c.var(i) = c.y(i);
        c.x(i) = p.xmin + static_cast<float>(i - 1) * 0.2f;
    }
    return true;
}

// Every point brings its own position, so the grid is not computed: the x column is stored as read
// and the pattern is marked as having no constant step.
bool Read_Triplet_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    std::string line;
    if (!pd::Next_Line(r, line)) return false;
    std::int32_t npts = 0;
    float tsamp = 0.0f;
    if (!pn::Field_Int(line, 1, 5, npts) || !pn::Field_Real(line, 7, 5, 0, tsamp))
        return pd::Fail_Intensity_File(r);
    p.tsample = tsamp;
    if (!pd::Room(r, npts)) return false;
    // Two points are the least that can be handled, because the step is taken from the distance
    // between the first two.
    if (npts < 2) return pd::Fail_Intensity_File(r);
    p.npts = npts;
    if (!pd::Reserve(r, npts)) return false;
    const int read = pd::Read_Record_Block(
        r, npts, 5, 22, Pattern_Values::Triplets, [&](std::string_view l, int g, int i) {
            // A group is 7 columns of position, a blank, 8 of intensity, a blank and 5 for the
            // third value, 22 in all. For the second group k is 23, with the fields in columns 23
            // to 29, 31 to 38 and 40 to 44.
            const int k = 22 * g + 1;
            return pn::Field_Real(l, k, 7, 2, c.x(i)) && pn::Field_Real(l, k + 8, 8, 1, c.y(i)) &&
                   pn::Field_Real(l, k + 17, 5, 1, c.var(i));
        });
    if (read < 0) return false;
    p.constant_step = false;
    p.xmin = c.x(1);
    // Only the first spacing. It does not describe the rest of the points, whose positions have to
    // be taken from x.
    p.step = c.x(2) - c.x(1);
    p.xmax = c.x(npts);
    for (int i = 1; i <= npts; ++i) {
        float& var = c.var(i);
        // The third value is squared and halved: 4 becomes 8. The ratio below needs this final
        // variance, so the order of the two has to stay.
        var = 0.5f * var * var;
    }
    r.var_ratio = pd::Mean_Variance_Ratio(r, npts);
    if (r.report) r.report->Header_Record(r);
    return true;
}

// Several scans are joined into one pattern. Each brings a line with its range, counting time,
// monitor background and counter background, followed by one line a point. The counts are
// corrected for dead time and background and scaled to the reference monitor, and npts grows scan
// by scan as the offset for the next.
bool Read_Synchrotron_Scan_Pattern(Pattern_Reading& r) {
    namespace pn = pattern_numbers;
    // Counter dead time of the scans, seconds.
    constexpr float Dead_Time = 2.4621e-06f;
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    std::string line;
    if (!pd::Next_Line(r, line)) return false;
    const std::string date_code(Trimmed(pn::Cut(line, 5)));
    pd::List(r, std::string(Trimmed(line.size() > 5 ? std::string_view(line).substr(5, 56)
                                                    : std::string_view{})));
    if (!pd::Next_Line(r, line)) return false;
    std::int32_t scans = 0;
    float m0_ref = 0.0f;
    if (!pn::Field_Int(line, 1, 8, scans) || !pn::Field_Real(line, 9, 8, 0, m0_ref))
        return pd::Fail_Intensity_File(r);
    // The date code decides which columns hold the counts and the monitor: AUG86 has the monitor
    // first, at 52 and 63, while the other two codes have the counts first, at 25 and 33.
    const bool aug86 = date_code == "AUG86";
    if (date_code != "OCT85" && date_code != "FEB86" && !aug86) {
        // Without the date code the columns of the counts are unknown.
        return pd::Fail_At(r, Pattern_Fault::Unknown_Date_Code);
    }
    // m0_ref divides the monitor in every point below, so zero is refused before any scan is read.
    if (scans < 1 || m0_ref == 0.0f) return pd::Fail_Intensity_File(r);
    int npts = 0;
    double ratio = 0.0;
    // The rule below makes a normalised intensity near zero 1: the counts tell whether the
    // scans hold any.
    bool some_count = false;
    for (int s = 1; s <= scans; ++s) {
        if (!pd::Next_Line(r, line)) return false;
        float h[6] = {};
        for (int k = 0; k < 6; ++k)
            if (!pn::Field_Real(line, 8 * k + 1, 8, 0, h[k])) return pd::Fail_Intensity_File(r);
        const float a = h[0], step = h[1], b = h[2], t = h[3], m0 = h[4], bg = h[5];
        p.step = step;
        int m = 0;
        if (!pd::Range_Point_Count(r, a, step, b, 1.5f, m)) return false;
        if (s == 1) p.xmin = a;
        if (s == scans) p.xmax = b;
        // Written as a negation so that a time that is not a number is refused along with zero and
        // negative ones; the rate below divides by it.
        if (!(t > 0.0f)) return pd::Fail_Intensity_File(r);
        // A later scan begins at the last point of the one before: its first line is passed
        // over and m - 1 points join the pattern.
        if (s > 1) {
            if (!pd::Next_Line(r, line)) return false;
            // Two scans of 10 to 20 and 20 to 30 by 1 have 11 points each. The shared point at 20
            // is taken from the first, so 11 + 10 = 21 points result.
            m -= 1;
        }
        if (!pd::Room(r, npts + m)) return false;
        for (int i = 1; i <= m; ++i) {
            if (!pd::Next_Line(r, line)) return false;
            float counts = 0.0f, monitor = 0.0f;
            const bool ok = aug86 ? pn::Field_Real(line, 52, 10, 0, monitor) &&
                                        pn::Field_Real(line, 63, 10, 0, counts)
                                  : pn::Field_Real(line, 25, 7, 0, counts) &&
                                        pn::Field_Real(line, 33, 7, 0, monitor);
            if (!ok) return pd::Fail_Intensity_File(r);
            const int j = npts + i;
            const float rate = counts / t;
            // The part of the time in which the counter was able to count. At 10000 counts a
            // second it is 1 - 0.024621 = 0.975379, and the corrected rate, rate / f, is about
            // 10252.
            const float f = 1.0f - Dead_Time * rate;
            const float g = ((monitor - m0) / m0_ref) * t * f;
            // f has to be positive, or the rate would be higher than the dead time permits. t and
            // f are both positive by then, so g becomes zero when the monitor equals its
            // background m0, and refusing it also protects the division by monitor - m0 below.
            if (counts < 0.0f || !(f > 0.0f) || g == 0.0f) return pd::Fail_Intensity_File(r);
            some_count = some_count || counts > 1.0e-5f;
            float y = ((rate / f - bg) * m0_ref) / (monitor - m0);
            // t * rate is the number of counts, and counts / g is the normalised intensity before
            // the background is taken off. Dividing the counts by g squared therefore scales their
            // counting variance in the same way.
            c.var(j) = t * rate / (g * g);
            // This keeps the division in the ratio below away from zero. The variance has been
            // computed already and does not change with it.
            if (std::fabs(y) < 0.01f) y = 1.0f;
            c.y(j) = y;
            // Positions run on from the start of the first scan using the step of the current one,
            // so the scans have to share one step and join end to end.
            c.x(j) = p.xmin + static_cast<float>(j - 1) * p.step;
            ratio += c.var(j) / y;
        }
        npts += m;
    }
    // Without a report the pattern is accepted as it is. With one, its answer decides whether a
    // pattern without any count above zero is taken or refused.
    if (!some_count && r.report && !r.report->Take_Without_Counts())
        return pd::Refuse(r, Pattern_Fault::No_Counts, " No count of the pattern is above zero");
    p.npts = npts;
    r.var_ratio = static_cast<float>(ratio / std::max(npts, 1));
    if (r.report) r.report->Header_Record(r);
    return true;
}

namespace {

// The numbers of a free-format text (blanks or commas between them, r*value a repeat), each
// read whole by the grammar of a number: the first `most` of them (all when `most` is below 0),
// the words after those not looked at, as the run time's list read leaves them. False, with the
// word at fault in `fault`, at a word that is no number (a null, a text, a decimal comma among
// blanks, a comma joining the last value taken to a number the read leaves); `values` then
// holds the numbers before it.
bool Raw_Values(std::string_view text, int most, std::vector<float>& values, std::string& fault,
                Number_Verdict* verdict = nullptr) {
    // The caller's vectors and texts may hold earlier results, so both are emptied first. The
    // verdict starts as Not_A_Number and changes only for a word that was really examined as a
    // number, not for a null, a quoted text or a zero repeat.
    values.clear();
    fault.clear();
    if (verdict) *verdict = Number_Verdict::Not_A_Number;
    std::size_t taken = 0, last = 0;
    bool refused = false;
    For_Each_List_Value(text, [&](const List_Value& v) {
        // The position comes from subtracting pointers, which holds only while each word is a view
        // into `text` itself and not a copy.
        const std::size_t at = static_cast<std::size_t>(v.word.data() - text.data());
        // Once enough values are taken, one more word is looked at, only to see whether a comma
        // ties it to the last value. Asking for one number from "1,5" takes 1, finds 5 right after
        // the comma and refuses "1,5", since the text may mean one and a half.
        if (most >= 0 && static_cast<int>(values.size()) >= most) {
            if (at == taken + 1 && text[taken] == ',' && !v.null && Is_Number(v.value)) {
                fault = std::string(text.substr(last, v.end - last));
                refused = true;
            }
            return false;
        }
        const Number_Reading x = Read_Number(v.value);
        if (v.null || v.quoted || v.zero_repeat || x.Verdict != Number_Verdict::Number) {
            fault = std::string(v.word);
            if (verdict && !v.null && !v.quoted && !v.zero_repeat) *verdict = x.Verdict;
            refused = true;
            return false;
        }
        // A repeat such as 3*1.5 gives three values, but no more than are still wanted, so a huge
        // repeat cannot outgrow `most` when a limit is set.
        for (long long r = 0; r < v.repeat && (most < 0 || static_cast<int>(values.size()) < most);
             ++r)
            values.push_back(static_cast<float>(x.Value));
        last = at;
        taken = v.end;
        return true;
    });
    if (refused) return false;
    // The check below covers the text up to the blank after the last value taken. Whatever hangs
    // on to that value is included, and the words further on, which the caller did not ask for,
    // stay out of it.
    std::size_t end = taken;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    if (const std::string_view w = Decimal_Comma_Among_Blanks(text.substr(0, end)); !w.empty()) {
        fault = std::string(w);
        return false;
    }
    return true;
}

// Up to n numbers read in free format; false when fewer could be read.
bool Raw_Numbers(const std::string& text, int n, std::vector<float>& values) {
    std::string fault;
    // Raw_Values also succeeds on a text with fewer numbers than asked for, so the count has to be
    // compared as well.
    return Raw_Values(text, n, values, fault) && static_cast<int>(values.size()) == n;
}

bool Blank_Line(const std::string& s) {
    return s.find_first_not_of(" \t\r") == std::string::npos;
}

// The n values of a heading line of a scan (the cells' efficiencies or shifts). A line of text
// with no number at its head holds none (false, nothing to refuse): the scan goes without them.
// A line whose numbers run into a word that is no number, or that begins with a damaged number
// (0x10, 1,5, nan), is a damaged line: `refusal` then names the word, the line and the file, as
// the steps' are named, where the rest of its values would have been taken as 1 or 0 unseen.
bool Heading_Values(const std::string& text, int n, std::vector<float>& values, int line,
                    const std::string& place, std::string& refusal) {
    std::string fault;
    Number_Verdict verdict = Number_Verdict::Not_A_Number;
    // A line of sound numbers that is too short gives false with an empty refusal, so the caller
    // treats it like a line without values: three numbers for eight cells stop nothing.
    if (Raw_Values(text, n, values, fault, &verdict)) return static_cast<int>(values.size()) == n;
    // An empty word is given the letter 'a' so that it counts as text. The cast to unsigned char
    // is needed because isdigit is undefined for negative character values.
    const unsigned char first = fault.empty() ? 'a' : static_cast<unsigned char>(fault[0]);
    const bool damaged = !values.empty() || verdict == Number_Verdict::Not_Finite ||
                         std::isdigit(first) || first == '+' || first == '-' || first == '.';
    if (damaged)
        refusal =
            Number_Word_Refusal_Text(fault, verdict, "line " + std::to_string(line) + place, text);
    return false;
}

}  // namespace

// The result is one pattern a cell, or an error in DiffPattern_Error_State with `patterns` left
// empty. All steps are read and checked before any pattern is created, and the only failure
// possible after that clears them again, so a caller does not see a partly filled set.
void Read_Raw_TwoAxis_Scan(const std::string& file_name, int cells, bool apply_efficiencies,
                           std::vector<Diffraction_Pattern>& patterns) {
    Clear_DiffPattern_Error();
    patterns.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file_name, ec)) {
        DiffPattern_Error_State.Set("ERROR 00: File not found");
        return;
    }
    std::ifstream in(file_name);
    if (!in) {
        DiffPattern_Error_State.Set("Error open file");
        return;
    }
    static const char* const errors[12] = {"ERROR: Reading line #1",
                                           "ERROR: Reading line #2: wavelength",
                                           "",
                                           "ERROR: Reading line #4:",
                                           "ERROR: Reading line #5: detectors shift",
                                           "ERROR: Reading line #6: alpha1 divergency",
                                           "ERROR: Reading line #7: monitor value",
                                           "ERROR: Reading line #8: omega",
                                           "ERROR: Reading line #9: sample temperature",
                                           "ERROR: Reading line #10: sample owner",
                                           "",
                                           "ERROR: Reading line #12: descriptors"};
    std::vector<std::string> head(12);
    for (int k = 0; k < 12; ++k)
        if (!std::getline(in, head[static_cast<std::size_t>(k)])) {
            DiffPattern_Error_State.Set(
                errors[k][0] ? errors[k] : "ERROR: Reading line #" + std::to_string(k + 1));
            return;
        }
    runtime::Drop_Byte_Order_Mark(head[0]);
    std::vector<float> wave;
    // The wavelength is the first number after the colon of the second line; a line without a
    // colon is refused.
    const std::size_t colon = head[1].find(':');
    if (colon == std::string::npos || !Raw_Numbers(head[1].substr(colon + 1), 1, wave)) {
        DiffPattern_Error_State.Set(errors[1]);
        return;
    }
    // A negative number of cells counts as none, so that the conversion to an unsigned size cannot
    // turn it into a huge one.
    const std::size_t ncells = static_cast<std::size_t>(std::max(cells, 0));
    // The file by its name alone, so that the line's text, which comes last, keeps its room in
    // a message of 150 characters.
    const std::string place = " of " + std::filesystem::path(file_name).filename().string();
    std::vector<float> eff, shift;
    std::string refusal;
    // assign replaces whatever the failed read may have left, so a line that is too short gives
    // every cell the efficiency 1 and not a mixture. The line is read even when efficiencies are
    // not to be applied, so a damaged one is refused in either case.
    if (!Heading_Values(head[3], cells, eff, 4, place, refusal)) eff.assign(ncells, 1.0f);
    for (float& e : eff)
        if (e <= 0.0f || !apply_efficiencies) e = 1.0f;
    if (refusal.empty()) Heading_Values(head[4], cells, shift, 5, place, refusal);
    if (!refusal.empty()) {
        DiffPattern_Error_State.Set(refusal);
        return;
    }
    // Cells without a shift of their own get 0, which makes the vector long enough for the loop
    // over all cells.
    shift.resize(ncells, 0.0f);
    // The steps, each with its line of the file.
    std::vector<std::pair<int, std::string>> lines;
    // Twelve heading lines are behind. The counter grows for blank lines too, although they are
    // not kept, so the number in a message is the real line in the file.
    int number = 12;
    for (std::string l; std::getline(in, l);)
        if (++number, !Blank_Line(l)) lines.emplace_back(number, l);
    const int npts = static_cast<int>(lines.size());
    // Every step is read whole: its angle, the counts of every cell and at most one value more.
    // A line that cannot be read so is refused with its number, where the counts of the line
    // before would stand in for its own as if they had been measured there.
    std::vector<std::vector<float>> steps(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [line, text] = lines[i];
        std::string fault;
        Number_Verdict verdict = Number_Verdict::Not_A_Number;
        // The -1 asks for every number on the line, so a bad word anywhere in it is noticed.
        if (!Raw_Values(text, -1, steps[i], fault, &verdict)) {
            patterns.clear();
            DiffPattern_Error_State.Set(Number_Word_Refusal_Text(
                fault, verdict, "line " + std::to_string(line) + place, text));
            return;
        }
        const std::size_t n = steps[i].size();
        // For 8 cells a step holds 9 or 10 numbers. The tenth is accepted but not used when the
        // patterns are filled.
        if (n < ncells + 1 || n > ncells + 2) {
            patterns.clear();
            DiffPattern_Error_State.Set(
                "Line " + std::to_string(line) + place + " holds " + std::to_string(n) +
                (n == 1 ? " number" : " numbers") + "; a step holds the angle, " +
                std::to_string(ncells) +
                " counts and at most one more: " + std::string(Trimmed_Both(text, White_Space)));
            return;
        }
    }
    patterns.assign(ncells, Diffraction_Pattern{});
    for (Diffraction_Pattern& p : patterns) {
        p.scat_var = "2theta";
        p.wavelengths(1) = wave[0];
        p.wavelengths(2) = wave[0];
        p.npts = npts;
        p.x = Array<float, 1>(npts);
        p.y = Array<float, 1>(npts);
    }
    for (int i = 1; i <= npts; ++i) {
        const std::vector<float>& step = steps[static_cast<std::size_t>(i - 1)];
        for (std::size_t k = 0; k < ncells; ++k) {
            // step[0] is the angle common to all cells and the count of cell k, numbered from 0,
            // is at step[k + 1]. Each cell has its own x column because its shift moves the angle.
            patterns[k].x(i) = step[0] - shift[k];
            patterns[k].y(i) = step[k + 1] / eff[k];
            // A tiny efficiency, or a shift as large as the angle, gives a cell a point no
            // number holds: the file is refused, naming the step's line and the heading's.
            if (!std::isfinite(patterns[k].x(i)) || !std::isfinite(patterns[k].y(i))) {
                const auto& [line, text] = lines[static_cast<std::size_t>(i - 1)];
                patterns.clear();
                DiffPattern_Error_State.Set(
                    "Line " + std::to_string(line) + place + ": cell " + std::to_string(k + 1) +
                    " of the step, less its shift of line 5 and divided by its efficiency of "
                    "line 4, is no finite number: " +
                    std::string(Trimmed_Both(text, White_Space)));
                return;
            }
        }
    }
    for (Diffraction_Pattern& p : patterns) {
        // The limits are searched for and not taken from the first and last step, so they also
        // hold for a scan whose angles run downwards. Starting from the opposite extremes lets the
        // first point replace both.
        p.xmin = std::numeric_limits<float>::max();
        p.xmax = -std::numeric_limits<float>::max();
        for (int i = 1; i <= npts; ++i) {
            p.xmin = std::min(p.xmin, p.x(i));
            p.xmax = std::max(p.xmax, p.x(i));
        }
        pd::Set_Extremes(p);
    }
}

}  // namespace quarnel
