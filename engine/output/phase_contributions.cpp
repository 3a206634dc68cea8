/*
 * Recomputes the share of one phase in a pattern's calculated profile and writes it, one value per
 * point, to a file on unit 23. Calc_Phase_Contribution walks the points, takes the reflection
 * range of each and sums the peaks that belong to the phase. Write_Phase_Contributions opens the
 * file, calls it, adds the background where wanted and picks a layout by how the points are
 * spaced. The result without background stays in the shared Phase_Contribution_Values, which the
 * next call replaces.
 */
#include "engine/output/phase_contributions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/point_contributions.h"
#include "engine/io/field_integers.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "engine/sums/point_background.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Sub_Unit = 23;

int points_of(int p) {
    const auto& pa = Point_Arrays;
    // With one of these arrays unallocated the count is zero, and Calc_Phase_Contribution returns
    // an empty vector before it indexes anything.
    if (!pa.TXV.is_allocated() || !pa.KR.is_allocated() || !pa.BK.is_allocated()) return 0;
    // The stored count is held to the rows TXV has: with 1000 rows an NPTS of 1200 gives 1000, and
    // a negative one gives 0.
    return std::clamp(Pattern_Block.NPTS(p), 0, pa.TXV.extent(1));
}

}  // namespace

std::vector<float> Calc_Phase_Contribution(int p, int n) {
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const int points = points_of(p);
    std::vector<float> c(static_cast<std::size_t>(points), 0.0f);
    if (points == 0 || !ra.REFS.is_allocated()) return c;
    const float scale = Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Scale, p);
    const float asym_limit = Pattern_Block.AsyLim(p);
    const bool own_code_10 = Pattern_Block.Phase_Npr(n, p) == 10;

    // Each reflection is set up once, when the first point reaches it.
    const int reflections = ra.REFS.extent(1);
    // One element more than there are reflections, so that the 1-based k indexes directly; element
    // 0 stays unused.
    std::vector<Reflection_Peak> peaks(static_cast<std::size_t>(reflections) + 1);
    // 0 marks a reflection not met yet, 1 one of phase n whose peak and intensity are ready, -1
    // one of another phase, skipped from then on without decoding its code again.
    std::vector<signed char> state(static_cast<std::size_t>(reflections) + 1, 0);
    std::vector<float> intensity(static_cast<std::size_t>(reflections) + 1, 0.0f);
    for (int i = 1; i <= points; ++i) {
        const auto [first, last] = Point_Reflection_Range(i, p);
        if (first == 0) continue;
        const float x = pa.TXV(i, p);
        double sum = 0.0;
        for (int k = first; k <= last; ++k) {
            signed char& s = state[static_cast<std::size_t>(k)];
            if (s == 0) {
                s = Decode_Reflection_Code(ra.IREFS(k, p)).phase == n ? 1 : -1;
                if (s > 0) {
                    peaks[static_cast<std::size_t>(k)] =
                        Set_Up_Reflection_Peak(p, n, k, asym_limit, own_code_10);
                    // None of these factors depends on the point, so the product is formed once
                    // and each later point only multiplies it by the peak value.
                    intensity[static_cast<std::size_t>(k)] =
                        scale * ra.REFS(k, refs_column::profile::Intensity_Factor, p) *
                        ra.FF(k, p) * ra.CORR(k, p);
                }
            }
            if (s < 0) continue;
            sum += static_cast<double>(intensity[static_cast<std::size_t>(k)]) *
                   Reflection_Peak_Value(peaks[static_cast<std::size_t>(k)], x, true);
        }
        c[static_cast<std::size_t>(i - 1)] = static_cast<float>(sum);
    }
    return c;
}

void Write_Phase_Contributions(int p, int n) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    auto g = [&](int s) { return Global_Params.Global_Param_Values(s, p); };
    const float zero = g(global_slot::Zero);
    const bool constant_step = Points_At_Constant_Step(p);

    Open_Run_File(19, p, n);
    // A failed open has to stop the run here, before the first line is written to the unit.
    if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
    // At a constant step the first line carries start, step and end, all but the step corrected
    // for the zero shift, because the values below it are written without abscissae.
    if (constant_step)
        Write_Listing(Sub_Unit, "(f10.4,f10.6,f10.4,a,i3,1x,a30)", pb.Thmin(p) - zero, pb.Step(p),
                      pb.Thmax(p) - zero, "   ! Phase No: ", n, Phase_Flags.Phase_Name(n));
    else
        Write_Listing(Sub_Unit, "(a,i3,1x,a30)", "! Phase No: ", n, Phase_Flags.Phase_Name(n));
    Write_Message_Num(" Contribution to Yi for phase: ", n, 0.0f, 1);

    Phase_Contribution_Values = Calc_Phase_Contribution(p, n);
    const std::vector<float>& c = Phase_Contribution_Values;
    const int points = static_cast<int>(c.size());
    const bool alone = pb.Ipr(p) == 2;
    std::vector<float> v(c.size());
    for (int i = 1; i <= points; ++i)
        v[static_cast<std::size_t>(i - 1)] =
            alone ? c[static_cast<std::size_t>(i - 1)]
                  : Get_Point_Background(i, p) + c[static_cast<std::size_t>(i - 1)];

    if (constant_step) {
        std::vector<int> counts(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) counts[i] = Field_Nearest(v[i]);
        // Ten values fill a line, so 23 points take lines of 10, 10 and 3; an empty pattern writes
        // no value line.
        if (!counts.empty()) Write_Listing(Sub_Unit, "(10i8)", counts);
    } else if (pb.Uni(p) == 0) {
        const bool cos2 = pb.Job_Ilo_Flag(p);
        for (int i = 1; i <= points; ++i) {
            const float x = pa.TXV(i, p);
            const float th = x / 2.0f / 57.29578f;
            // th is half of x in radians: x = 60 gives cos(60 degrees) = 0.5 with the flag and
            // cos(30 degrees) = 0.866 without it.
            const float c_shift = cos2 ? std::cos(2.0f * th) : std::cos(th);
            const float corrected =
                x - (zero + g(global_slot::SyCos) * c_shift + g(global_slot::SySin) * std::sin(th));
            Write_Listing(Sub_Unit, "(f14.6,f14.4)", corrected, v[static_cast<std::size_t>(i - 1)]);
        }
    } else if (pb.Uni(p) == 1) {
        for (int i = 1; i <= points; ++i)
            Write_Listing(Sub_Unit, "(f14.6,f14.4)", pa.TXV(i, p) - zero,
                          v[static_cast<std::size_t>(i - 1)]);
    }
    rt::Close_Unit(Sub_Unit);
}

}  // namespace engine
