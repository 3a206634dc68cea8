/*
 * Prints the points of a pattern in two ways: as a paged table on the listing, and as a calculated
 * profile in a file of its own. Both read the shared point arrays without changing them and bound
 * their loops by the same count of points. The table runs down its columns, so each printed line
 * gathers points 60 apart. The profile is cut to the plot limits, by arithmetic for a constant
 * step and by a bracket search in the abscissae otherwise.
 */
#include "engine/output/point_listing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Listing_Unit = 7;
constexpr int Lines_Per_Page = 60;
// Four columns of 60 lines, so 240 points fill a page.
constexpr int Points_Per_Page = 4 * Lines_Per_Page;

// The abscissae of pattern n as a table for the bracket search.
struct Abscissae {
    // Held by reference, so the array must outlive this table and must not be reallocated during a
    // search.
    const Run_Array<float, 2>& txv;
    int n;
    int count;
    int size() const { return count; }
    float operator()(int i) const { return txv(i, n); }
};

// Zero while an array the table needs is not allocated, and never more than TXV has room for, so
// that the loops stay inside it.
int points_of(int n) {
    const auto& pa = Point_Arrays;
    if (!pa.TXV.is_allocated() || !pa.Y.is_allocated() || !pa.YC.is_allocated() ||
        !pa.VAR.is_allocated())
        return 0;
    return std::clamp(Pattern_Block.NPTS(n), 0, pa.TXV.extent(1));
}

}  // namespace

void Write_Point_Blocks(int n) {
    const int uni = Pattern_Block.Uni(n);
    const std::string_view column = uni == 1   ? "T.O.F.   YOBS    YCALC VARIANCE "
                                    : uni == 2 ? "Energy   YOBS    YCALC VARIANCE "
                                               : "2THETA   YOBS    YCALC VARIANCE ";
    const std::string_view format =
        uni == 1 || uni == 2 ? "(4(1X,F7.0,3F8.0))" : "(4(1X,F7.3,3F8.0))";
    std::string header = "1 ";
    for (int k = 0; k < 4; ++k) header += column;
    const auto& pa = Point_Arrays;
    const int points = points_of(n);
    std::vector<float> line;
    line.reserve(16);
    // Prints `count` points side by side, each 60 after the one to its left: a first point of 5
    // with a count of 4 gives points 5, 65, 125 and 185. The buffer is kept between calls, and its
    // 16 places are four points of four values.
    auto put_line = [&](int first, int count) {
        line.clear();
        for (int k = 0; k < count; ++k) {
            const int i = first + Lines_Per_Page * k;
            line.insert(line.end(), {pa.TXV(i, n), pa.Y(i, n), pa.YC(i, n), pa.VAR(i, n)});
        }
        Write_Listing(Listing_Unit, format, line);
    };
    const int pages = points / Points_Per_Page;
    for (int p = 0; p < pages; ++p) {
        rt::Write_Line(Listing_Unit, header);
        for (int l = 1; l <= Lines_Per_Page; ++l) put_line(Points_Per_Page * p + l, 4);
        rt::Write_Line(Listing_Unit, "");
    }
    // A pattern without points still gets this header, since the return below then skips the rest.
    if (pages == 0) {
        rt::Write_Line(Listing_Unit, header);
        rt::Write_Line(Listing_Unit, " ");
    }
    const int rest = points - Points_Per_Page * pages;
    if (rest == 0) return;
    rt::Write_Line(Listing_Unit, "");
    rt::Write_Line(Listing_Unit, header);
    const int full = rest / Lines_Per_Page, longer = rest - Lines_Per_Page * full;
    const int q = Points_Per_Page * pages;
    for (int r = 1; r <= Lines_Per_Page; ++r) put_line(q + r, r <= longer ? full + 1 : full);
}

void Write_Calc_XYData(int n, float imax) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const std::string data_name(quarnel::Trimmed(Run_File_Names(n)));
    int u = 0;
    quarnel::Find_Free_Unit(u);
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    // A unit below 1 means that no free one was found; it is tested first, so that no opening is
    // tried with it.
    if (u < 1 || rt::Open_Unit(u, data_name + ".calc", how) != 0) {
        Write_Message(" => Error opening file: " + data_name + ".calc");
        return;
    }
    const int points = points_of(n);
    const std::string title(quarnel::Trimmed(Run_Controls.Job_Title));
    const float start = pb.Plot_Start(n), end = pb.Plot_End(n);
    std::vector<float> values;
    if (pb.Constant_Step(n) == 1) {
        // Each step gives up one decimal for one more digit before the point, so that seven
        // columns still hold the largest value: 99.9999, 999.999, 9999.99 and 99999.9. From 100000
        // on the decimals go and the field widens to nine.
        const std::string_view format = imax < 100.0f      ? "(8(F7.4,1X))"
                                        : imax < 1000.0f   ? "(8(F7.3,1X))"
                                        : imax < 10000.0f  ? "(8(F7.2,1X))"
                                        : imax < 100000.0f ? "(8(F7.1,1X))"
                                                           : "(8(F9.0,1X))";
        rt::Write_Line(u, "! Calculated Pattern for " + data_name);
        rt::Write_Line(u, "! TITLE: " + title);
        Write_Listing(u, "(3F15.6,A,F10.3)", start, pb.Step(n), end, "   TSAMP ",
                      pb.Sample_Temperature(n));
        // The plot range may reach beyond the points: only points of the pattern are written.
        const float step = pb.Step(n);
        // Point number of x: with Thmin 10 and step 0.05, x 10.5 gives 11.05, cut to 11. The extra
        // 0.05 keeps a quotient of 9.9999 from falling back to point 10. The clamp comes before
        // the conversion, since a float beyond the range of int has no defined result there.
        auto index = [&](float x) {
            const float at = step != 0.0f ? (x - pb.Thmin(n)) / step + 1.05f : 1.0f;
            return static_cast<int>(std::clamp(at, -1.0f, static_cast<float>(points) + 1.0f));
        };
        // An index clamped to just outside the points survives to here, so a plot range wholly
        // before or after them gives i1 above i2 and an empty loop.
        const int i1 = std::max(index(start), 1), i2 = std::min(index(end), points);
        for (int i = i1; i <= i2; ++i) values.push_back(pa.YC(i, n));
        Write_Listing(u, format, values);
    } else {
        const Abscissae x{pa.TXV, n, points};
        const int i1 = quarnel::Find_Bracket_Index(x, points, start);
        const int i2 = quarnel::Find_Bracket_Index(x, points, end);
        rt::Write_Line(u, "XYDATA");
        rt::Write_Line(u, "! Calculated pattern for data  file: " + data_name);
        rt::Write_Line(u, "! Calculated pattern using ZID file: " +
                              std::string(quarnel::Trimmed(Run_File_Names(0))));
        rt::Write_Line(u, "! Step size is not constant");
        rt::Write_Line(u, "! TITLE: " + title);
        Write_Listing(u, "(A,F10.3)", "TEMP  ", pb.Sample_Temperature(n));
        // Points are numbered from 1, so a lower bracket before the first point is raised to it.
        // Each row carries its own abscissa, as no step could rebuild it.
        for (int i = std::max(i1, 1); i <= i2; ++i)
            Write_Listing(u, "(2F14.4)", pa.TXV(i, n), pa.YC(i, n));
    }
    rt::Close_Unit(u);
}

}  // namespace engine
