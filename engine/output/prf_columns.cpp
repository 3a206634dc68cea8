/*
 * Lays out one pattern as tab-separated text: a header, a heading line, the points and the
 * reflections. Write_PRF_Columns settles the form first, because the header, the line formats and
 * the energy positions depend on whether reflections share the point lines, and then derives one
 * scale from the largest intensity for the curves. The header goes out straight from the shared
 * pattern and phase data, while Column_Writer copies the shifts and excluded regions once and
 * turns a point or reflection index into finished numbers. Nothing here opens or closes the unit,
 * so records land in the order of the calls.
 */
#include "engine/output/prf_columns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/output/prf_file.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "engine/sums/point_background.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr std::string_view Tab = "\t";
constexpr float Degrees_Per_Radian = 57.2958f;

// Intensities are scaled by a power of ten below one until the largest fits six digits.
struct Column_Scale {
    float s = 1.0f;     // scale of the intensities
    float m = 0.0f;     // the largest intensity, scaled
    int tick = 0;       // step between the tick rows of successive phases
    float diff = 0.0f;  // offset of the difference curve
    float back = 0.0f;  // offset of the background curve
};

// An imax of 2.5e6 gives s = 0.1 and m = 250000, hence a tick of 15625 and a diff of 62500. The
// background offset is multiplied by s because bmin arrives unscaled.
Column_Scale scale_of(float imax, float bmin) {
    Column_Scale c;
    // A profile that diverged to infinity or NaN gets the scale of an empty one.
    c.m = std::isfinite(imax) ? imax : 0.0f;
    // Infinity times 0.1 is still infinity, so this loop ends only because a non-finite maximum
    // was replaced by zero above.
    while (c.m >= 1.0e6f) {
        c.s *= 0.1f;
        c.m *= 0.1f;
    }
    c.tick = static_cast<int>(c.m * 0.0625f);
    c.diff = 0.25f * c.m;
    c.back = 0.25f * c.s * bmin;
    return c;
}

// Picks the decimals so that a value up to m, with its sign, fits eight characters: 99.9999 gets
// four decimals, 12345.6 one, and from 100000 on there are none.
int decimals_of(float m) {
    return m < 100.0f ? 4 : m < 1000.0f ? 3 : m < 10000.0f ? 2 : m < 100000.0f ? 1 : 0;
}

// Adds up all NPHT phase slots, whatever Nph is. Write_PRF_Columns compares the sum with the point
// count before it joins reflections to points.
int reflections_of_phases(int n) {
    int r = 0;
    for (int k = 1; k <= NPHT; ++k) r += Pattern_Block.Phase_Refl_Count(k, n);
    return r;
}

struct Phase_Shift {
    float zero = 0.0f, sycos = 0.0f, sysin = 0.0f;
};

// What a reflection line shows of reflection j.
struct Reflection_Line {
    float position = 0.0f;
    // Zero for phase 1 and one step lower for each later phase: with a step of 15625, phase 3 gets
    // -31250.
    int tick = 0;
    Reflection_Code code;
    int k = 0;
};

// Takes a snapshot of the shifts and excluded regions when it is built, so later changes to those
// parameters do not reach it. Intensities, backgrounds and reflection positions are read from the
// shared arrays at each call.
class Column_Writer {
  public:
    Column_Writer(int n, bool joined, const Column_Scale& scale)
        : n_(n), joined_(joined), scale_(scale) {
        const auto& pb = Pattern_Block;
        const auto& g = Global_Params;
        uni_ = pb.Uni(n);
        zero_ = g.Global_Param_Values(global_slot::Zero, n);
        sycos_ = g.Global_Param_Values(global_slot::SyCos, n);
        sysin_ = g.Global_Param_Values(global_slot::SySin, n);
        cos_two_theta_ = pb.Job_Ilo_Flag(n);
        if (uni_ == 1 || uni_ == 2) {
            const std::array<float, 3> v = PRF_Shift_Values(n);
            tof_zero_ = v[0];
            second_order_ = v[2];
        }
        no_tof_shift_ = pb.Npr(n) == 10;
        for (int p = 1; p <= NPHT; ++p) {
            const auto& values = Phase_Pattern_Params.Phase_Param_Values;
            shifts_[p] = {values(p, phase_slot::phZero, n), values(p, phase_slot::phSyCos, n),
                          values(p, phase_slot::phSySin, n)};
        }
        for (int r = 1; r <= std::clamp(pb.Nex(n), 0, IEXCL); ++r)
            excluded_.push_back({pb.Excl_Low(r, n), pb.Excl_High(r, n)});
    }

    // The abscissa, observed, calculated, difference and background of point i.
    std::array<float, 5> point(int i) const {
        const auto& pa = Point_Arrays;
        const float x = pa.TXV(i, n_), y = pa.Y(i, n_), yc = pa.YC(i, n_);
        float delta = scale_.s * (y - yc);
        // Both ends of a region belong to it. The difference is zeroed before the offset is taken
        // off, so inside a region the curve runs flat at minus diff.
        for (const auto& [low, high] : excluded_)
            if (low <= x && x <= high) delta = 0.0f;
        return {x, scale_.s * y, scale_.s * yc, delta - scale_.diff,
                scale_.s * Get_Point_Background(i, n_) - scale_.back};
    }

    Reflection_Line reflection(int j) const {
        const auto& ra = Reflection_Arrays;
        Reflection_Line r;
        r.code = Decode_Reflection_Code(ra.IREFS(j, n_));
        r.tick = (1 - r.code.phase) * scale_.tick;
        r.k = ra.IHKL(j, n_);
        r.position = position(ra.REFS(j, refs_column::profile::Position, n_),
                              ra.REFS(j, refs_column::profile::D_Spacing, n_), r.code.phase);
        return r;
    }

  private:
    float position(float r2, float dj, int p) const {
        switch (uni_) {
            case 0: {
                // A phase number outside 1 to NPHT adds no phase shifts and leaves those of the
                // pattern.
                const Phase_Shift s = p >= 1 && p <= NPHT ? shifts_[p] : Phase_Shift{};
                const float two_theta = r2 / Degrees_Per_Radian;
                // The flag chooses the argument of the cosine: at a two-theta of 60 the SyCos
                // terms are multiplied by cos 60 = 0.5 with it and by cos 30 = 0.866 without it.
                const float g = cos_two_theta_ ? std::cos(two_theta) : std::cos(0.5f * two_theta);
                return r2 + zero_ + s.zero + (sycos_ + s.sycos) * g +
                       (sysin_ + s.sysin) * std::sin(two_theta);
            }
            case 1:
                if (no_tof_shift_) return r2;
                return r2 + tof_zero_ + second_order_ * dj * dj;
            case 2: {
                // A d-spacing of zero would divide by zero, so its correction is dropped.
                const float term = dj != 0.0f ? second_order_ / (dj * dj) : 0.0f;
                return joined_ ? r2 + zero_ + term : r2 + term;
            }
            default:
                return r2;
        }
    }

    int n_;
    bool joined_;
    Column_Scale scale_;
    int uni_ = 0;
    float zero_ = 0.0f, sycos_ = 0.0f, sysin_ = 0.0f;
    bool cos_two_theta_ = false;
    float tof_zero_ = 0.0f, second_order_ = 0.0f;
    bool no_tof_shift_ = false;
    std::array<Phase_Shift, NPHT + 1> shifts_{};
    std::vector<std::array<float, 2>> excluded_;
};

// Every record of the file is written through its format, a number its field cannot hold (the
// difference of a run far from a fit, counts beyond the columns' scale) whole instead of as
// asterisks: the columns are parted by tabs, which a reader of the file goes by.
void write_header(int n, int nvk_total, bool joined) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int u = PRF_Unit;
    Write_Listing(u, "(A)", PRF_Title_Line());
    Write_Listing(u, "(I3,I7,5F12.5,I5)", pf.Nph, pb.NPTS(n), pb.Lambda(1, n), pb.Lambda(2, n),
                  PRF_Shift_Values(n), pb.Uni(n));
    const int nph = std::clamp(pf.Nph, 0, NPHT);
    const std::string_view counts_format = joined ? "(100I5)" : "(100I6)";
    // Each record takes up to eight phases, reflection counts first and vector counts after them,
    // and the last record ends with the number of excluded regions. Ten phases give 16 values,
    // then 5. The max forces one pass when there are no phases, so the region count is still
    // written.
    for (int first = 1; first <= std::max(nph, 1); first += 8) {
        const int last = std::min(nph, first + 7);
        std::vector<std::int32_t> counts;
        for (int k = first; k <= last; ++k) counts.push_back(pb.Phase_Refl_Count(k, n));
        for (int k = first; k <= last; ++k) counts.push_back(pf.Nvk(k));
        if (last == nph) counts.push_back(pb.Nex(n));
        Write_Listing(u, counts_format, counts);
    }
    if (nvk_total != 0)
        for (int k = 1; k <= nph; ++k)
            for (int l = 1; l <= std::clamp<int>(pf.Nvk(k), 0, N_EQ); ++l)
                Write_Listing(u, "(3F10.5)", pf.Kvec_Values(k, 1, l), pf.Kvec_Values(k, 2, l),
                              pf.Kvec_Values(k, 3, l));
    for (int r = 1; r <= std::clamp(pb.Nex(n), 0, IEXCL); ++r)
        Write_Listing(u, "(2F14.5)", pb.Excl_Low(r, n), pb.Excl_High(r, n));
    const int uni = pb.Uni(n);
    const std::string_view first = uni == 1 ? " T.O.F." : uni == 2 ? " Energy" : " 2Theta";
    std::string heading(first);
    for (const std::string_view word :
         {"Yobs", "Ycal", "Yobs-Ycal", "Backg", "Bragg", "Posr", "(hkl)", "K"}) {
        // Bragg heads the position column of the joined form. In the other form a reflection line
        // puts its position in the first column, under the abscissa heading.
        if (word == "Bragg" && !joined) continue;
        heading.append(Tab).append(word);
    }
    rt::Write_Line(u, heading);
}

}  // namespace

void Write_PRF_Columns(int n, int nref, int nvk_total, float bmin, float imax) {
    auto& pb = Pattern_Block;
    // Decided before anything is written: joined lines give each reflection the line of a point,
    // and surplus reflections would find none.
    if (pb.Prf(n) == -3 && reflections_of_phases(n) > pb.NPTS(n)) pb.Prf(n) = 3;
    if (pb.Prf(n) != 3 && pb.Prf(n) != -3) return;
    const bool joined = pb.Prf(n) == -3;
    const Column_Scale scale = scale_of(imax, bmin);
    const std::string d = std::to_string(decimals_of(scale.m));
    const std::string point_format = "(f12.4,4(a,f8." + d + "))";
    const std::string joined_format = "(f12.4,4(a,f8." + d + "),a,f12.4,a,i8,a,3i3,a,2i3)";
    constexpr std::string_view reflection_format = "(f12.4,a,i8,a,3i3,a,2i3)";
    // Five tabs around four blank fields stand in for the intensity columns, so the tick height
    // falls in the sixth column, under Posr.
    constexpr std::string_view empty_columns = "\t        \t        \t        \t        \t";

    write_header(n, nvk_total, joined);
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    // Unallocated arrays count as empty, and a count above their extent is cut to it.
    const int points = std::clamp(pb.NPTS(n), 0, pa.TXV.is_allocated() ? pa.TXV.extent(1) : 0);
    nref = std::clamp(nref, 0, ra.REFS.is_allocated() ? ra.REFS.extent(1) : 0);
    const Column_Writer w(n, joined, scale);
    const int u = PRF_Unit;
    int next_point = 1;
    if (joined) {
        // Reflection i and point i share a line only because their indices match. When the
        // reflections run out, the loop below carries on from next_point with bare point lines.
        for (; next_point <= std::min(points, nref); ++next_point) {
            const std::array<float, 5> v = w.point(next_point);
            const Reflection_Line r = w.reflection(next_point);
            Write_Listing(u, joined_format, v[0], Tab, v[1], Tab, v[2], Tab, v[3], Tab, v[4], Tab,
                          r.position, Tab, r.tick, "\t(", r.code.h, r.code.k, r.code.l, ")\t", r.k,
                          r.code.wavelength);
        }
    }
    for (; next_point <= points; ++next_point) {
        const std::array<float, 5> v = w.point(next_point);
        Write_Listing(u, point_format, v[0], Tab, v[1], Tab, v[2], Tab, v[3], Tab, v[4]);
    }
    if (joined) return;
    for (int j = 1; j <= nref; ++j) {
        const Reflection_Line r = w.reflection(j);
        Write_Listing(u, reflection_format, r.position, empty_columns, r.tick, "\t(", r.code.h,
                      r.code.k, r.code.l, ")\t", r.k, r.code.wavelength);
    }
}

}  // namespace engine
