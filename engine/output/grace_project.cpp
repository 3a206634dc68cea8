/*
 * Writes one pattern as a Grace project in text form. Constant tables hold the settings that are
 * the same in each project, and the few lines that depend on the data (time stamp, world limits,
 * title, axis labels, tick spacings) are put between them at fixed places. The difference curve,
 * its minimum and the spacings are worked out before the file is opened, because the settings that
 * need them stand ahead of the data. Four sets follow in the order of the set table: observed,
 * calculated, shifted difference and reflection ticks. Pattern data come from the engine's global
 * blocks, which are only read here.
 */
#include "engine/output/grace_project.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/structure/magnetic_files.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Opened, written and closed within one call of Write_Grace_Project; no state is kept on it
// between calls.
constexpr int Grace_Unit = 98;
// Divides a position in degrees before it goes to the cosine and sine of tick_position.
constexpr float Degrees_Per_Radian = 57.2958f;

// A line of the fixed settings: its text and the blanks Grace's own files carry after it.
struct Fixed_Line {
    // The complete line, with its own "@" and indentation, but without the blanks at its end.
    std::string_view text;
    // Count of blanks that put appends: 1 after "@page inout 5%" gives that line one blank at its
    // end. It must not be negative, since put casts it to an unsigned size.
    int trailing;
};
// One row of both axis blocks, so the two axes share one row order. The texts lack the "@    xaxis
// " or "@    yaxis  " head, which is added as the row is written.
struct Axis_Row {
    std::string_view x;
    int x_trailing;
    std::string_view y;
    int y_trailing;
};
// One setting for the four sets, indexed by set number: 0 observed, 1 calculated, 2 difference, 3
// reflection ticks. The data blocks are written in this same order, so exchanging two columns
// would give a curve the style and legend of another.
struct Set_Row {
    Fixed_Line set[4];
};

// Ends inside the time stamp settings, as the computed "@timestamp def" line is written straight
// after it. The colour map here gives a meaning to the numbers in the set table: 1 black for the
// observed points, 2 red for the calculated curve, 4 blue for the difference and 15 dark green for
// the ticks.
constexpr Fixed_Line Head_Lines[] = {
    {"# Grace project file", 0},
    {"#", 0},
    {"@version 50110", 0},
    {"@page size 792, 612", 0},
    {"@page scroll 5%", 0},
    {"@page inout 5%", 1},
    {"@link page off", 1},
    {"@map font 0 to \"Times-Roman\", \"Times-Roman\"", 2},
    {"@map font 1 to \"Times-Italic\", \"Times-Italic\"", 0},
    {"@map font 2 to \"Times-Bold\", \"Times-Bold\"", 4},
    {"@map font 3 to \"Times-BoldItalic\", \"Times-BoldItalic\"", 1},
    {"@map font 4 to \"Helvetica\", \"Helvetica\"", 2},
    {"@map font 5 to \"Helvetica-Oblique\", \"Helvetica-Oblique\"", 1},
    {"@map font 6 to \"Helvetica-Bold\", \"Helvetica-Bold\"", 1},
    {"@map font 7 to \"Helvetica-BoldOblique\", \"Helvetica-BoldOblique\"", 0},
    {"@map font 8 to \"Courier\", \"Courier\"", 2},
    {"@map font 9 to \"Courier-Oblique\", \"Courier-Oblique\"", 1},
    {"@map font 10 to \"Courier-Bold\", \"Courier-Bold\"", 2},
    {"@map font 11 to \"Courier-BoldOblique\", \"Courier-BoldOblique\"", 1},
    {"@map font 12 to \"Symbol\", \"Symbol\"", 1},
    {"@map font 13 to \"ZapfDingbats\", \"ZapfDingbats\"", 2},
    {"@map color 0 to (255, 255, 255), \"white\"", 2},
    {"@map color 1 to (0, 0, 0), \"black\"", 3},
    {"@map color 2 to (255, 0, 0), \"red\"", 3},
    {"@map color 3 to (0, 255, 0), \"green\"", 1},
    {"@map color 4 to (0, 0, 255), \"blue\"", 2},
    {"@map color 5 to (255, 255, 0), \"yellow\"", 1},
    {"@map color 6 to (188, 143, 143), \"brown\"", 0},
    {"@map color 7 to (220, 220, 220), \"grey\"", 1},
    {"@map color 8 to (148, 0, 211), \"violet\"", 1},
    {"@map color 9 to (0, 255, 255), \"cyan\"", 3},
    {"@map color 10 to (255, 0, 255), \"magenta\"", 0},
    {"@map color 11 to (255, 165, 0), \"orange\"", 1},
    {"@map color 12 to (114, 33, 188), \"indigo\"", 0},
    {"@map color 13 to (103, 7, 72), \"maroon\"", 2},
    {"@map color 14 to (64, 224, 208), \"turquoise\"", 0},
    {"@map color 15 to (0, 139, 0), \"green4\"", 0},
    {"@reference date 0", 6},
    {"@date wrap off", 9},
    {"@date wrap year 1950", 3},
    {"@default linewidth 1.0", 1},
    {"@default linestyle 1", 3},
    {"@default color 1", 7},
    {"@default pattern 1", 5},
    {"@default font 0", 8},
    {"@default char size 1.00", 0},
    {"@default symbol size 1.00", 0},
    {"@default sformat \"%.8g\"", 1},
    {"@background color 0", 5},
    {"@page background fill on", 0},
    {"@timestamp off", 10},
    {"@timestamp 0.03, 0.03", 3},
    {"@timestamp color 1", 6},
    {"@timestamp rot 0", 8},
    {"@timestamp font 0", 7},
    {"@timestamp char size 1.0", 0},
};

// The last entry, "@with g0", has to stay last: it makes g0 the current graph, and the indented
// lines that follow (world, view, title, axes, legend, sets) apply to that graph.
constexpr Fixed_Line Region_And_Graph_Lines[] = {
    {"@r0 off", 4},
    {"@link r0 to g0", 1},
    {"@r0 type above", 1},
    {"@r0 linestyle 1", 0},
    {"@r0 linewidth 1.0", 0},
    {"@r0 color 1", 0},
    {"@r0 line 0, 0, 0, 0", 0},
    {"@r1 off", 0},
    {"@link r1 to g0", 0},
    {"@r1 type above", 0},
    {"@r1 linestyle 1", 0},
    {"@r1 linewidth 1.0", 0},
    {"@r1 color 1", 1},
    {"@r1 line 0, 0, 0, 0", 0},
    {"@r2 off", 0},
    {"@link r2 to g0", 0},
    {"@r2 type above", 0},
    {"@r2 linestyle 1", 0},
    {"@r2 linewidth 1.0", 0},
    {"@r2 color 1", 0},
    {"@r2 line 0, 0, 0, 0", 0},
    {"@r3 off", 0},
    {"@link r3 to g0", 0},
    {"@r3 type above", 0},
    {"@r3 linestyle 1", 0},
    {"@r3 linewidth 1.0", 0},
    {"@r3 color 1", 0},
    {"@r3 line 0, 0, 0, 0", 0},
    {"@r4 off", 0},
    {"@link r4 to g0", 0},
    {"@r4 type above", 0},
    {"@r4 linestyle 1", 0},
    {"@r4 linewidth 1.0", 0},
    {"@r4 color 1", 1},
    {"@r4 line 0, 0, 0, 0", 0},
    {"@g0 on", 13},
    {"@g0 hidden false", 3},
    {"@g0 type XY", 8},
    {"@g0 stacked false", 2},
    {"@g0 bar hgap 0.000000", 0},
    {"@g0 fixedpoint off", 3},
    {"@g0 fixedpoint type 0", 0},
    {"@g0 fixedpoint xy 0.000000, 0.000000", 1},
    {"@g0 fixedpoint format general general", 0},
    {"@g0 fixedpoint prec 6, 6", 13},
    {"@with g0", 0},
};

// Place of the graph on the page in view coordinates, 1.0 wide and 0.7 high. The legend position
// in Legend_Lines uses the same coordinates, so the two have to be changed together.
constexpr Fixed_Line View_Lines[] = {
    {"@    stack world 0, 0, 0, 0", 0}, {"@    znorm 1", 1},          {"@    view xmin 0.1500", 0},
    {"@    view xmax 1.1500", 0},       {"@    view ymin 0.1500", 0}, {"@    view ymax 0.8500", 0},
};

// Follows the computed title line. Both axes are linear and not inverted, which the world limits,
// written as plain minimum and maximum, rely on.
constexpr Fixed_Line Title_Lines[] = {
    {"@    title font 0", 0},     {"@    title size 1.50000", 0}, {"@    title color 1", 0},
    {"@    subtitle \"\"", 0},    {"@    subtitle font 0", 0},    {"@    subtitle size 1.00", 0},
    {"@    subtitle color 1", 0}, {"@    xaxes scale Normal", 0}, {"@    yaxes scale Normal", 0},
    {"@    xaxes invert off", 0}, {"@    yaxes invert off", 0},
};

// Rows of the x- and y-axis blocks after "@    xaxis  " and "@    yaxis  "; rows 8 (the label)
// and 16 (the major tick spacing) are computed and left empty here.
constexpr Axis_Row Axis_Rows[] = {
    {"on", 0, "on", 0},
    {"type zero false", 1, "type zero false", 1},
    {"offset 0.000000 , 0.000000", 0, "offset 0.0 , 0.0", 0},
    {"bar on", 1, "bar on", 0},
    {"bar color 1", 0, "bar color 1", 0},
    {"bar linestyle 1", 0, "bar linestyle 1", 0},
    {"bar linewidth 1.0", 0, "bar linewidth 1.0", 0},
    {"", 0, "", 0},
    {"label layout para", 0, "label layout para", 0},
    {"label place auto", 0, "label place auto", 0},
    {"label char size 1.0", 0, "label char size 1.000000", 1},
    {"label font 0", 0, "label font 0", 1},
    {"label color 1", 0, "label color 1", 0},
    {"label place normal", 0, "label place normal", 1},
    {"tick on", 0, "tick on", 0},
    {"", 0, "", 0},
    {"tick minor ticks 1", 0, "tick minor ticks 1", 0},
    {"tick default 6", 0, "tick default 6", 0},
    {"tick place rounded true", 1, "tick place rounded true", 0},
    {"tick in", 0, "tick in", 1},
    {"tick major size 1.000000", 0, "tick major size 1.00", 0},
    {"tick major color 1", 0, "tick major color 1", 0},
    {"tick major linewidth 1.0", 0, "tick major linewidth 1.0", 0},
    {"tick major linestyle 1", 0, "tick major linestyle 1", 0},
    {"tick major grid off", 0, "tick major grid off", 0},
    {"tick minor color 1", 1, "tick minor color 1", 0},
    {"tick minor linewidth 1.0", 0, "tick minor linewidth 1.0", 1},
    {"tick minor linestyle 1", 0, "tick minor linestyle 1", 0},
    {"tick minor grid off", 0, "tick minor grid off", 0},
    {"tick minor size 0.500", 0, "tick minor size 0.500000", 0},
    {"ticklabel on", 0, "ticklabel on", 0},
    {"ticklabel format general", 0, "ticklabel format general", 0},
    {"ticklabel prec 5", 0, "ticklabel prec 5", 0},
    {"ticklabel formula \"\"", 0, "ticklabel formula \"\"", 0},
    {"ticklabel append \"\"", 1, "ticklabel append \"\"", 0},
    {"ticklabel prepend \"\"", 0, "ticklabel prepend \"\"", 0},
    {"ticklabel angle 0", 0, "ticklabel angle 0", 0},
    {"ticklabel skip 0", 1, "ticklabel skip 0", 0},
    {"ticklabel stagger 0", 1, "ticklabel stagger 0", 0},
    {"ticklabel place normal", 0, "ticklabel place normal", 0},
    {"ticklabel offset auto", 1, "ticklabel offset auto", 0},
    {"ticklabel offset 0.000000 , 0.010000", 0, "ticklabel offset 0.000000 , 0.010", 0},
    {"ticklabel start type auto", 1, "ticklabel start type auto", 0},
    {"ticklabel start 0.000000", 2, "ticklabel start 0.000000", 0},
    {"ticklabel stop type auto", 2, "ticklabel stop type auto", 0},
    {"ticklabel stop 0.000000", 0, "ticklabel stop 0.000000", 0},
    {"ticklabel char size 1.000000", 0, "ticklabel char size 1.000", 0},
    {"ticklabel font 0", 0, "ticklabel font 0", 0},
    {"ticklabel color 1", 0, "ticklabel color 1", 0},
    {"tick place both", 0, "tick place both", 0},
    {"tick spec type none", 0, "tick spec type none", 0},
};

// Written once both axis blocks are complete. The legend is placed in view coordinates, so 0.85,
// 0.8 stays near the upper right corner of the graph whatever the data range is.
constexpr Fixed_Line Legend_Lines[] = {
    {"@    altxaxis  off", 0},
    {"@    altyaxis  off", 0},
    {"@    legend on", 0},
    {"@    legend loctype view", 0},
    {"@    legend 0.85, 0.8", 0},
    {"@    legend box color 1", 0},
    {"@    legend box pattern 1", 0},
    {"@    legend box linewidth 1.0", 0},
    {"@    legend box linestyle 1", 0},
    {"@    legend box fill color 0", 0},
    {"@    legend box fill pattern 1", 0},
    {"@    legend font 0", 0},
    {"@    legend char size 1.000000", 0},
    {"@    legend color 1", 0},
    {"@    legend length 4", 0},
    {"@    legend vgap 1", 0},
    {"@    legend hgap 1", 0},
    {"@    legend invert false", 0},
    {"@    frame type 0", 1},
    {"@    frame linestyle 1", 0},
    {"@    frame linewidth 1.0", 0},
    {"@    frame color 1", 0},
    {"@    frame pattern 1", 0},
    {"@    frame background color 0", 2},
    {"@    frame background pattern 0", 0},
};

// Rows of the set blocks s0 to s3 after "@    s<k> ": the text and trailing blanks of each set.
constexpr Set_Row Set_Rows[] = {
    {{{"hidden false", 0}, {"hidden false", 0}, {"hidden false", 0}, {"hidden false", 0}}},
    {{{"type xy", 0}, {"type xy", 1}, {"type xy", 1}, {"type xy", 2}}},
    {{{"symbol 1", 0}, {"symbol 0", 0}, {"symbol 0", 0}, {"symbol 11", 0}}},
    {{{"symbol size 0.250000", 0},
      {"symbol size 1.0000", 0},
      {"symbol size 1.0", 0},
      {"symbol size 1.000000", 0}}},
    {{{"symbol color 1", 0}, {"symbol color 2", 0}, {"symbol color 4", 1}, {"symbol color 15", 1}}},
    {{{"symbol pattern 1", 0},
      {"symbol pattern 1", 0},
      {"symbol pattern 1", 0},
      {"symbol pattern 1", 0}}},
    {{{"symbol fill color 1", 0},
      {"symbol fill color 2", 0},
      {"symbol fill color 4", 0},
      {"symbol fill color 15", 0}}},
    {{{"symbol fill pattern 0", 0},
      {"symbol fill pattern 0", 0},
      {"symbol fill pattern 0", 0},
      {"symbol fill pattern 0", 0}}},
    {{{"symbol linewidth 1.0", 0},
      {"symbol linewidth 1.0", 1},
      {"symbol linewidth 1.0", 1},
      {"symbol linewidth 1.0", 1}}},
    {{{"symbol linestyle 1", 0},
      {"symbol linestyle 1", 0},
      {"symbol linestyle 1", 0},
      {"symbol linestyle 1", 0}}},
    {{{"symbol char 65", 0}, {"symbol char 65", 1}, {"symbol char 65", 0}, {"symbol char 124", 0}}},
    {{{"symbol char font 0", 0},
      {"symbol char font 0", 0},
      {"symbol char font 0", 0},
      {"symbol char font 0", 0}}},
    {{{"symbol skip 0", 0}, {"symbol skip 0", 1}, {"symbol skip 0", 1}, {"symbol skip 0", 0}}},
    {{{"line type 0", 0}, {"line type 1", 0}, {"line type 1", 0}, {"line type 0", 0}}},
    {{{"line linestyle 1", 0},
      {"line linestyle 1", 0},
      {"line linestyle 1", 0},
      {"line linestyle 1", 0}}},
    {{{"line linewidth 1.0", 0},
      {"line linewidth 1.0", 0},
      {"line linewidth 1.0", 0},
      {"line linewidth 1.0", 0}}},
    {{{"line color 1", 0}, {"line color 2", 3}, {"line color 4", 0}, {"line color 4", 0}}},
    {{{"line pattern 1", 0}, {"line pattern 1", 1}, {"line pattern 1", 0}, {"line pattern 1", 0}}},
    {{{"baseline type 0", 0},
      {"baseline type 0", 0},
      {"baseline type 0", 0},
      {"baseline type 0", 0}}},
    {{{"baseline off", 0}, {"baseline off", 0}, {"baseline off", 0}, {"baseline off", 0}}},
    {{{"dropline off", 0}, {"dropline off", 0}, {"dropline off", 0}, {"dropline off", 0}}},
    {{{"fill type 0", 0}, {"fill type 0", 1}, {"fill type 0", 1}, {"fill type 0", 0}}},
    {{{"fill rule 0", 0}, {"fill rule 0", 1}, {"fill rule 0", 1}, {"fill rule 0", 0}}},
    {{{"fill color 1", 0}, {"fill color 1", 0}, {"fill color 1", 0}, {"fill color 1", 0}}},
    {{{"fill pattern 1", 0}, {"fill pattern 1", 1}, {"fill pattern 1", 0}, {"fill pattern 1", 0}}},
    {{{"avalue off", 0}, {"avalue off", 0}, {"avalue off", 0}, {"avalue off", 0}}},
    {{{"avalue type 2", 0}, {"avalue type 2", 0}, {"avalue type 2", 0}, {"avalue type 2", 0}}},
    {{{"avalue char size 1.00", 0},
      {"avalue char size 1.00", 0},
      {"avalue char size 1.00", 0},
      {"avalue char size 1.00", 0}}},
    {{{"avalue font 0", 0}, {"avalue font 0", 0}, {"avalue font 0", 0}, {"avalue font 0", 0}}},
    {{{"avalue color 1", 0}, {"avalue color 1", 0}, {"avalue color 1", 0}, {"avalue color 1", 0}}},
    {{{"avalue rot 0", 0}, {"avalue rot 0", 0}, {"avalue rot 0", 0}, {"avalue rot 0", 0}}},
    {{{"avalue format general", 0},
      {"avalue format general", 0},
      {"avalue format general", 0},
      {"avalue format general", 0}}},
    {{{"avalue prec 3", 0}, {"avalue prec 3", 0}, {"avalue prec 3", 0}, {"avalue prec 3", 0}}},
    {{{"avalue prepend \"\"", 0},
      {"avalue prepend \"\"", 0},
      {"avalue prepend \"\"", 0},
      {"avalue prepend \"\"", 0}}},
    {{{"avalue append \"\"", 1},
      {"avalue append \"\"", 0},
      {"avalue append \"\"", 0},
      {"avalue append \"\"", 0}}},
    {{{"avalue offset 0.00 , 0.00", 0},
      {"avalue offset 0.00 , 0.00", 0},
      {"avalue offset 0.00 , 0.00", 0},
      {"avalue offset 0.00 , 0.00", 0}}},
    {{{"errorbar on", 1}, {"errorbar on", 0}, {"errorbar on", 1}, {"errorbar on", 1}}},
    {{{"errorbar place both", 0},
      {"errorbar place both", 0},
      {"errorbar place both", 1},
      {"errorbar place both", 0}}},
    {{{"errorbar color 1", 1},
      {"errorbar color 2", 0},
      {"errorbar color 4", 0},
      {"errorbar color 15", 0}}},
    {{{"errorbar pattern 1", 0},
      {"errorbar pattern 1", 0},
      {"errorbar pattern 1", 0},
      {"errorbar pattern 1", 0}}},
    {{{"errorbar size 1.000", 0},
      {"errorbar size 1.000", 0},
      {"errorbar size 1.0000", 0},
      {"errorbar size 1.000", 0}}},
    {{{"errorbar linewidth 1.0", 0},
      {"errorbar linewidth 1.0", 0},
      {"errorbar linewidth 1.0", 1},
      {"errorbar linewidth 1.0", 0}}},
    {{{"errorbar linestyle 1", 0},
      {"errorbar linestyle 1", 2},
      {"errorbar linestyle 1", 3},
      {"errorbar linestyle 1", 0}}},
    {{{"errorbar riser linewidth 1.0", 0},
      {"errorbar riser linewidth 1.0", 0},
      {"errorbar riser linewidth 1.0", 0},
      {"errorbar riser linewidth 1.0", 0}}},
    {{{"errorbar riser linestyle 1", 0},
      {"errorbar riser linestyle 1", 0},
      {"errorbar riser linestyle 1", 0},
      {"errorbar riser linestyle 1", 0}}},
    {{{"errorbar riser clip off", 0},
      {"errorbar riser clip off", 0},
      {"errorbar riser clip off", 0},
      {"errorbar riser clip off", 0}}},
    {{{"errorbar riser clip length 0.10", 0},
      {"errorbar riser clip length 0.10", 0},
      {"errorbar riser clip length 0.10", 0},
      {"errorbar riser clip length 0.10", 0}}},
    {{{"comment \"Cols 1:2\"", 0},
      {"comment \"Cols 1:3\"", 0},
      {"comment \"Cols 1:4\"", 2},
      {"comment \"Cols 1:2\"", 0}}},
    {{{"legend  \"Yobs\"", 0},
      {"legend  \"Ycalc\"", 0},
      {"legend  \"Yobs-Ycalc\"", 0},
      {"legend  \"Bragg Pos.\"", 0}}},
};
// Writes one line with its blanks restored. The text is copied first because the tables hold views
// of constant text, which cannot be extended.
void put(int u, std::string_view text, int trailing = 0) {
    std::string line(text);
    line.append(static_cast<std::size_t>(trailing), ' ');
    rt::Write_Line(u, line);
}

// The array size is deduced from the table, so lines can be added or removed without keeping a
// count. The lines go out in table order.
template <std::size_t N>
void put_all(int u, const Fixed_Line (&lines)[N]) {
    for (const Fixed_Line& l : lines) put(u, l.text, l.trailing);
}

// Rounding to the nearest integer, halves away from zero, held within the integers.
int nearest(float x) {
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined; 2.0e9 lies below the 32-bit limit of 2147483647. NaN gives 0. Halves: 2.5 gives 3
    // and -2.5 gives -3.
    return std::isnan(x) ? 0 : static_cast<int>(std::clamp(std::round(x), -2.0e9f, 2.0e9f));
}

// True when x lies in an excluded region of pattern n, both ends included. The region count is
// held within 0 and IEXCL so that a bad count cannot run past the table. Profile points and
// reflection ticks both go through this test, so the four sets leave the same gaps.
bool excluded(int n, float x) {
    const auto& pb = Pattern_Block;
    for (int r = 1; r <= std::clamp(pb.Nex(n), 0, IEXCL); ++r)
        if (pb.Excl_Low(r, n) <= x && x <= pb.Excl_High(r, n)) return true;
    return false;
}

// Abscissa at which reflection j of pattern n is drawn: the stored position plus the corrections
// that apply to the abscissa kind in Uni. The result is in the units of the profile points, so it
// can be compared with the excluded regions directly.
float tick_position(int n, int j) {
    const auto& pb = Pattern_Block;
    const auto& g = Global_Params;
    const auto& ra = Reflection_Arrays;
    const float p = ra.REFS(j, refs_column::profile::Position, n),
                d = ra.REFS(j, refs_column::profile::D_Spacing, n);
    // Both corrections are read once here, but not each branch uses both: the Uni 2 branch leaves
    // out the zero shift, and the default branch does not use c.
    const float c = pb.Dtt2_Total(n), zero = g.Global_Param_Values(global_slot::Zero, n);
    switch (pb.Uni(n)) {
        case 1:
            // For this profile number the stored position is drawn as it stands, with neither the
            // quadratic term nor the zero shifts.
            if (pb.Npr(n) == 10) return p;
            // With p = 10000, c = -2, d = 2, a zero shift of 5 and Zero_i of 0, the tick stands at
            // 10000 - 8 + 5 = 9997.
            return p + c * d * d + zero + Instrument_Resolution.Zero_i(n);
        case 2:
            // The shift goes with 1/d squared: p = 20, c = 0.4 and d = 2 give 20.1. A zero
            // d-spacing would divide by zero, so the position is then returned unshifted.
            return d != 0.0f ? p + c / (d * d) : p;
        default: {
            // The position is in degrees, but the library functions take radians. Only their
            // arguments are converted; the shifts are added to p in degrees.
            const float two_theta = p / Degrees_Per_Radian;
            // The cosine is taken of the full angle when the flag is set and of half of it
            // otherwise, while the sine term below uses the full angle in both cases. For p = 60
            // with the flag off, SyCos 0.1, SySin 0.2 and zero 0.05, the tick stands at 60 +
            // 0.0866 + 0.1732 + 0.05 = 60.31.
            const float cosine =
                pb.Job_Ilo_Flag(n) ? std::cos(two_theta) : std::cos(0.5f * two_theta);
            return p + g.Global_Param_Values(global_slot::SyCos, n) * cosine +
                   g.Global_Param_Values(global_slot::SySin, n) * std::sin(two_theta) + zero;
        }
    }
}

}  // namespace

// Works in two stages: first the numbers the settings need, then the file from top to bottom in
// one pass. Nothing is written before the unit is open, so a failed open can simply return.
void Write_Grace_Project(int n, int nref, float imax, int npts) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    // Both counts are cut to what the arrays hold, and to 0 when an array is not allocated. The
    // loops below index from 1 up to these counts and depend on it.
    npts = std::clamp(npts, 0, pa.TXV.is_allocated() ? pa.TXV.extent(1) : 0);
    nref = std::clamp(nref, 0, ra.REFS.is_allocated() ? ra.REFS.extent(1) : 0);
    const bool tof = pb.Uni(n) == 1;

    std::string date, time;
    Get_Date_Time(date, time);

    // Indexed from 0 while the point arrays start at 1, hence diff[i - 1] for point i. Excluded
    // points keep their slot so that the two indices stay in step.
    std::vector<float> diff(static_cast<std::size_t>(npts));
    float dmin = std::numeric_limits<float>::max();
    for (int i = 1; i <= npts; ++i) {
        // An excluded point counts as a zero difference. Its real difference could be large and
        // would otherwise pull the lower limit of the y axis down for a point that is not drawn.
        const float d = excluded(n, pa.TXV(i, n)) ? 0.0f : pa.Y(i, n) - pa.YC(i, n);
        // Moves the difference curve below the profiles. With imax = 8000 its zero line lies at
        // -2000, and a difference of 150 is drawn at -1850.
        diff[i - 1] = d - 0.25f * imax;
        // The minimum of the shifted curve becomes the lower world limit and enters the y spacing,
        // so it has to be taken after the shift.
        dmin = std::min(dmin, diff[i - 1]);
    }
    // Height of one row of reflection ticks, a sixteenth of the largest intensity cut to a whole
    // number: 500 for imax = 8000. Four rows make up the quarter by which the difference curve is
    // lowered, so the two factors belong together.
    const int tick = static_cast<int>(std::clamp(0.0625f * imax, -2.0e9f, 2.0e9f));
    // Fewer decimals for larger intensities, so that the values keep within the 12-character
    // field. An imax of 8000 gives 3 decimals. The same number also chooses the first y spacing
    // below.
    const int decimals = imax < 1000.0f      ? 4
                         : imax < 10000.0f   ? 3
                         : imax < 100000.0f  ? 2
                         : imax < 1000000.0f ? 1
                                             : 0;
    // A Fortran-style format put together at run time: three decimals for times of flight, five
    // for the other abscissas. An angle with imax = 8000 gives "(f12.5,f12.3)".
    const std::string data_format =
        std::string(tof ? "(f12.3,f12." : "(f12.5,f12.") + std::to_string(decimals) + ")";
    // Same x field as the data lines, but an integer second field because the tick heights are
    // whole numbers.
    const std::string_view tick_format = tof ? "(f12.3,i10)" : "(f12.5,i10)";
    // Starts at 100 for 4 decimals and gains a factor of ten for each decimal less, up to 1000000
    // for none. With imax = 8000 and dmin = -2100 it starts at 1000; the span of 10100 rounds to
    // 10 ticks, so it doubles to 2000, which gives 5. Doubling stops at 1000000000, so the value
    // cannot overflow an int.
    int y_spacing = 100;
    for (int k = 4; k > decimals; --k) y_spacing *= 10;
    // The spacings double until fewer than ten major ticks span the range.
    while (y_spacing < 1000000000 && nearest((imax - dmin) / static_cast<float>(y_spacing)) >= 10)
        y_spacing *= 2;
    // The x limits are simply the first and last points, which relies on the points being stored
    // in rising order. With no points the array is not touched and both limits are 0.
    const float x_first = npts > 0 ? pa.TXV(1, n) : 0.0f;
    const float x_last = npts > 0 ? pa.TXV(npts, n) : 0.0f;
    // First spacing for angles and energies. A span of 150 gives 15 ticks at 10, so it becomes 20,
    // where 7.5 rounds to 8.
    int x_spacing = 10;
    if (tof) {
        // Times of flight span far larger numbers and start higher. A span of 20000 gives 40 ticks
        // at 500, 20 at 1000 and 10 at 2000, so the loop ends at 4000 with 5.
        x_spacing = 500;
        while (x_spacing < 1000000000 &&
               nearest((x_last - x_first) / static_cast<float>(x_spacing)) >= 10)
            x_spacing *= 2;
    }

    std::string name(quarnel::Trimmed(Run_File_Names(0)));
    // The pattern number keeps the projects of one job from replacing each other: job code
    // "sample" and pattern 2 give "sample_2.agr". A job with one pattern has no suffix.
    if (Dimensions.Number_of_Patterns > 1) name += "_" + std::to_string(n);
    name += ".agr";
    rt::Open_Options how;
    // A project left by an earlier run under the same name is replaced, not appended to.
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    // A result other than 0 means the unit is not open. The message names the file, and the return
    // comes before any write to the unit.
    if (rt::Open_Unit(Grace_Unit, name, how) != 0) {
        Write_Message(" => Error opening file: " + name);
        return;
    }
    const int u = Grace_Unit;
    put_all(u, Head_Lines);
    // Completes the time stamp settings begun at the end of Head_Lines, so it has to come between
    // the two tables.
    put(u, "@timestamp def  \"" + std::string(quarnel::Trimmed(Date_Time_Text)) + "\" ");
    put_all(u, Region_And_Graph_Lines);
    // The world limits frame the data exactly: first to last point in x, lowest shifted difference
    // to largest intensity in y. They come after "@with g0" because they belong to the current
    // graph.
    Write_Listing(u, "(A,F14.5)", "@    world xmin ", x_first);
    Write_Listing(u, "(A,F14.5)", "@    world xmax ", x_last);
    Write_Listing(u, "(A,F14.2)", "@    world ymin ", dmin);
    Write_Listing(u, "(A,F14.2)", "@    world ymax ", imax);
    put_all(u, View_Lines);
    std::string_view title = Run_Controls.Job_Title;
    // Drops a leading COMM keyword so that only the title text is shown. The comparison is
    // case-sensitive, and a title shorter than four characters does not match and is kept whole.
    if (title.substr(0, 4) == "COMM") title.remove_prefix(4);
    put(u, "@    title \" " + std::string(quarnel::Trimmed(title)) + " \" ");
    put_all(u, Title_Lines);
    const std::string_view x_label = pb.Uni(n) == 0   ? "label \"2Theta (degrees)\""
                                     : pb.Uni(n) == 1 ? "label \"T.O.F.(micro-seconds)\""
                                                      : "label \"Energy(KeV)\"  ";
    // The x block is written in full before the y block. One loop serves both, picking the column
    // of the table by the flag.
    for (const bool x_axis : {true, false}) {
        const std::string head = x_axis ? "@    xaxis  " : "@    yaxis  ";
        for (std::size_t r = 0; r < std::size(Axis_Rows); ++r) {
            const Axis_Row& row = Axis_Rows[r];
            // Rows 8 and 16 of the table counted from 1, that is r = 7 and r = 15, are empty there
            // and filled in here. A row added to or removed from the table ahead of them means
            // changing both indices.
            if (r == 7) {
                put(u, head + std::string(x_axis ? x_label : "label \"Intensity (a. u.)\""));
            } else if (r == 15) {
                Write_Listing(u, "(A,I8)", head + "tick major", x_axis ? x_spacing : y_spacing);
            } else {
                put(u, head + std::string(x_axis ? row.x : row.y),
                    x_axis ? row.x_trailing : row.y_trailing);
            }
        }
    }
    put_all(u, Legend_Lines);
    // The set number is the outer loop, so each set gets its whole block of settings before the
    // next one starts, although the table is laid out by setting.
    for (int s = 0; s < 4; ++s)
        for (const Set_Row& row : Set_Rows)
            put(u, "@    s" + std::to_string(s) + " " + std::string(row.set[s].text),
                row.set[s].trailing);

    // "@target" directs the number lines after it to the named set. The sets are numbered as in
    // Set_Rows: 0 observed, 1 calculated, 2 difference.
    for (int s = 0; s < 3; ++s) {
        put(u, "@target G0.S" + std::to_string(s));
        put(u, "@type xy");
        for (int i = 1; i <= npts; ++i) {
            const float x = pa.TXV(i, n);
            // Skipped in all three sets, so they share the same x values. The calculated and
            // difference curves are drawn as lines and therefore run straight across the gap.
            if (excluded(n, x)) continue;
            // The third set takes the difference already lowered by a quarter of imax, not the
            // plain one.
            const float v = s == 0 ? pa.Y(i, n) : s == 1 ? pa.YC(i, n) : diff[i - 1];
            Write_Listing(u, data_format, x, v);
        }
    }
    put(u, "@target G0.S3");
    put(u, "@type xy");
    for (int j = 1; j <= nref; ++j) {
        // The test for excluded regions uses the corrected position, since that is where the tick
        // would be drawn. A reflection moved into a region by the corrections is left out.
        const float x = tick_position(n, j);
        if (excluded(n, x)) continue;
        const int phase = Decode_Reflection_Code(ra.IREFS(j, n)).phase;
        // One row for each phase, going down: with tick = 500, phase 1 lies at 0, phase 2 at -500
        // and phase 3 at -1000.
        Write_Listing(u, tick_format, x, tick - phase * tick);
    }
    rt::Close_Unit(u);
}

}  // namespace engine
