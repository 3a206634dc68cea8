/*
 * Writes a pattern as two text files, one line per profile point in the first and one per
 * reflection in the second, in three layouts. Each writer limits its counts to the allocated
 * arrays, opens both files through a Plot_Pair, writes the points and then the reflections, and
 * leaves the closing to the destructor. Layout A also zeroes the engine's own Y and YC inside
 * excluded regions, so whatever reads them after it sees the zeros; B and C only change the
 * difference they print.
 */
#include "engine/output/plot_pairs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr float Degrees_Per_Radian = 57.2958f;

// The two files of the pair, each on a free unit of its own so that none of the run's open
// files (the ".rpa" file on unit 2 among them) is disturbed.
class Plot_Pair {
  public:
    // Opens both files or leaves ok() false. A unit is recorded only once its file is open, so
    // when the second open fails the destructor still closes the first. The writers must test ok()
    // before they use a unit.
    explicit Plot_Pair(int n) {
        std::string name(quarnel::Trimmed(Run_File_Names(0)));
        // In a job of several patterns, pattern 2 of a job named abc gives abc_2.pl1 and
        // abc_2.pl2; without the number each pattern would replace the files of the one before.
        if (Dimensions.Number_of_Patterns > 1) name += "_" + std::to_string(n);
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        how.action = rt::File_Action::Write;
        for (int k = 0; k < 2; ++k) {
            const std::string file = name + (k == 0 ? ".pl1" : ".pl2");
            int u = 0;
            // The search runs again for the second file, after the first is open, so that the two
            // do not share a unit.
            quarnel::Find_Free_Unit(u);
            if (u < 1 || rt::Open_Unit(u, file, how) != 0) {
                Write_Message(" => Error opening file: " + file);
                return;
            }
            units_[k] = u;
        }
        ok_ = true;
    }
    ~Plot_Pair() {
        for (int u : units_)
            if (u > 0) rt::Close_Unit(u);
    }
    // A copy would hold the same unit numbers and close them a second time.
    Plot_Pair(const Plot_Pair&) = delete;
    Plot_Pair& operator=(const Plot_Pair&) = delete;

    bool ok() const { return ok_; }
    int profile() const { return units_[0]; }
    int reflections() const { return units_[1]; }

  private:
    int units_[2] = {0, 0};
    bool ok_ = false;
};

// Truncation toward zero, held within the integers for intensities beyond them.
int whole(float x) {
    // NaN has to be caught first, since clamp passes it through and its conversion to int is
    // undefined. The bound of 2.0e9 lies below the largest 32-bit integer, 2147483647.
    return std::isnan(x) ? 0 : static_cast<int>(std::clamp(x, -2.0e9f, 2.0e9f));
}

int points_of(int n) {
    const auto& pa = Point_Arrays;
    return std::clamp(Pattern_Block.NPTS(n), 0, pa.TXV.is_allocated() ? pa.TXV.extent(1) : 0);
}

int reflections_of(int nref) {
    const auto& ra = Reflection_Arrays;
    return std::clamp(nref, 0, ra.REFS.is_allocated() ? ra.REFS.extent(1) : 0);
}

int excluded_of(int n) {
    return std::clamp(Pattern_Block.Nex(n), 0, IEXCL);
}

// 2theta + Zero + SyCos g + SySin sin(2theta), with g = cos(theta), or cos(2theta) for the
// pattern's other displacement form. The same form serves every scattering variable, the
// global slots 2 and 3 then holding the conversion coefficients.
float position_of(int n, float r2) {
    const auto& g = Global_Params;
    // r2 is the full angle 2theta in degrees, so theta is half of it. For r2 = 60 without the
    // flag, Zero 0.1, SyCos 0.02 and SySin 0.03 give 60 + 0.1 + 0.02 x 0.866 + 0.03 x 0.866 =
    // 60.1433.
    const float two_theta = r2 / Degrees_Per_Radian;
    const float c =
        Pattern_Block.Job_Ilo_Flag(n) ? std::cos(two_theta) : std::cos(0.5f * two_theta);
    return r2 + g.Global_Param_Values(global_slot::Zero, n) +
           g.Global_Param_Values(global_slot::SyCos, n) * c +
           g.Global_Param_Values(global_slot::SySin, n) * std::sin(two_theta);
}

std::string free_line(float a, float b, float c, float d) {
    std::string line;
    // Each number is preceded by a blank, which both separates the columns and starts the line.
    for (const float x : {a, b, c, d}) line += " " + rt::List_Directed_Text(x);
    return line;
}

// The "(F14.4,I8,A,3I3,A,I3)" reflection line of B and C.
void write_indexed_reflection(int u, int n, int j, int tick) {
    const auto& ra = Reflection_Arrays;
    const Reflection_Code c = Decode_Reflection_Code(ra.IREFS(j, n));
    Write_Listing(u, "(F14.4,I8,A,3I3,A,I3)",
                  position_of(n, ra.REFS(j, refs_column::profile::Position, n)), tick, " (", c.h,
                  c.k, c.l, ") ", ra.IHKL(j, n));
}

}  // namespace

void Write_Plot_Pair_A(int n, int nref, float bmin, float imax) {
    // Without a positive intensity range nothing happens at all: no file is opened and Y and YC
    // keep their values.
    if (imax - bmin <= 0.0f) return;
    const auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const int points = points_of(n), nex = excluded_of(n);
    nref = reflections_of(nref);
    // Presents column n of the abscissae as a list with one 1-based index, the form handed to
    // Find_Bracket_Index, without copying the array.
    struct Txv_View {
        const Run_Array<float, 2>& a;
        int n, count;
        int size() const { return count; }
        float operator()(int i) const { return a(i, n); }
    } const txv{pa.TXV, n, points};
    auto index_of = [&](float limit) {
        if (pb.Constant_Step(n) == 1 && pb.Step(n) != 0.0f) {
            // The added 1.5 is 1 for the 1-based index and 0.5 for rounding to the nearest point.
            // With Thmin 10 and Step 0.5 a limit of 12.2 gives 4.4 + 1.5 = 5.9, hence point 5 at
            // 12.0. The clamp comes before the conversion so that a far limit cannot overflow the
            // integer.
            const float at = (limit - pb.Thmin(n)) / pb.Step(n) + 1.5f;
            return static_cast<int>(std::clamp(at, 0.0f, static_cast<float>(points)));
        }
        return quarnel::Find_Bracket_Index(txv, points, limit);
    };
    for (int r = 1; r <= nex; ++r) {
        const int i1 = std::clamp(index_of(pb.Excl_Low(r, n)), 1, std::max(points, 1));
        const int i2 = std::clamp(index_of(pb.Excl_High(r, n)), 1, std::max(points, 1));
        // Both curves are cleared before the profile loop below reads them, so the printed
        // difference is zero there as well. This happens even when the files then fail to open.
        for (int i = i1; i <= std::min(i2, points); ++i) pa.Y(i, n) = pa.YC(i, n) = 0.0f;
    }

    const Plot_Pair files(n);
    if (!files.ok()) return;
    const float step = pb.Step(n);
    for (int i = 1; i <= points; ++i) {
        const float x = pa.TXV(i, n);
        rt::Write_Line(files.profile(),
                       free_line(x, pa.Y(i, n), pa.YC(i, n), pa.Y(i, n) - pa.YC(i, n)));
        if (nex == 0) continue;
        // The borders of the excluded regions close the curve at zero.
        const int g = whole(10.0f * x);
        // Points and borders are compared in whole tenths: with a lower border of 30 and a step of
        // 0.02, 29.98 becomes 299 and matches a point at 29.94. The added line lies one step
        // outside the region.
        for (int r = 1; r <= nex; ++r) {
            const float low = pb.Excl_Low(r, n), high = pb.Excl_High(r, n);
            if (whole(10.0f * (low - step)) == g)
                rt::Write_Line(files.profile(), free_line(low - step, 0.0f, 0.0f, 0.0f));
            else if (whole(10.0f * high) == g)
                rt::Write_Line(files.profile(), free_line(high + step, 0.0f, 0.0f, 0.0f));
        }
    }
    for (int j = 1; j <= nref; ++j) {
        const float r2 = ra.REFS(j, refs_column::profile::Position, n);
        const int at = whole(10.0f * r2);
        bool hidden = false;
        // The comparison is strict and in tenths, on the position before its shifts. For a region
        // from 30 to 35 a reflection at 30.05 (300) is kept, one at 30.12 (301) is dropped and one
        // at 35.0 (350) is kept.
        for (int r = 1; r <= nex && !hidden; ++r)
            hidden =
                whole(10.0f * pb.Excl_Low(r, n)) < at && at < whole(10.0f * pb.Excl_High(r, n));
        if (hidden) continue;
        // The second column falls by one with each phase number: 9 for phase 1, 8 for phase 2.
        const int p = Decode_Reflection_Code(ra.IREFS(j, n)).phase;
        rt::Write_Line(files.reflections(), " " + rt::List_Directed_Text(position_of(n, r2)) + " " +
                                                rt::List_Directed_Text(static_cast<float>(10 - p)) +
                                                " " + rt::List_Directed_Text(0.8f));
    }
}

void Write_Plot_Pair_B(int n, int nref, float bmin, float imax) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int points = points_of(n), nex = excluded_of(n);
    nref = reflections_of(nref);
    // The offsets scale with the pattern: bmin 200 and imax 8000 give a = 50, b = 2000 and t =
    // 500. A difference of 300 is then printed as -1700, a background of 240 as 190, and the ticks
    // of phases 1 and 2 stand at 0 and -500.
    const int a = whole(0.25f * bmin), b = whole(0.25f * imax), t = whole(0.0625f * imax);
    const Plot_Pair files(n);
    if (!files.ok()) return;
    for (int i = 1; i <= points; ++i) {
        const float x = pa.TXV(i, n);
        // The difference is truncated once, after the subtraction: 10.6 - 9.7 gives 0, although
        // the two columns print 10 and 9.
        int d = whole(pa.Y(i, n) - pa.YC(i, n));
        for (int r = 1; r <= nex; ++r)
            if (pb.Excl_Low(r, n) <= x && x < pb.Excl_High(r, n)) d = 0;
        Write_Listing(files.profile(), "(F14.4,4(1X,I8))", x, whole(pa.Y(i, n)), whole(pa.YC(i, n)),
                      d - b, whole(pa.BK(i, n)) - a);
    }
    for (int j = 1; j <= nref; ++j) {
        const int p = Decode_Reflection_Code(Reflection_Arrays.IREFS(j, n)).phase;
        write_indexed_reflection(files.reflections(), n, j, t * (1 - p));
    }
}

void Write_Plot_Pair_C(int n, int nref, float bmin, float imax) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int points = points_of(n), nex = excluded_of(n);
    nref = reflections_of(nref);
    const float a = 0.25f * bmin, b = 0.25f * imax, t = 0.0625f * imax;
    const Plot_Pair files(n);
    if (!files.ok()) return;
    for (int i = 1; i <= points; ++i) {
        const float x = pa.TXV(i, n);
        float delta = pa.Y(i, n) - pa.YC(i, n);
        // Both borders belong to the region here, while B leaves the upper one out. An excluded
        // point prints -b, the base line of the shifted difference; its Y and YC are printed
        // unchanged.
        for (int r = 1; r <= nex; ++r)
            if (pb.Excl_Low(r, n) <= x && x <= pb.Excl_High(r, n)) delta = 0.0f;
        Write_Listing(files.profile(), "(5F14.4)", x, pa.Y(i, n), pa.YC(i, n), delta - b,
                      pa.BK(i, n) - a);
    }
    for (int j = 1; j <= nref; ++j) {
        const int p = Decode_Reflection_Code(Reflection_Arrays.IREFS(j, n)).phase;
        // The tick height is truncated after the multiplication, not before it as in B: with imax
        // 100, t is 6.25 and phase 5 stands at -25, where B has 6 x -4 = -24.
        write_indexed_reflection(files.reflections(), n, j, whole(-t * static_cast<float>(p - 1)));
    }
}

}  // namespace engine
