// One cycle's profile of a constant-wavelength pattern with every derivative: 6000 points,
// 600 reflections of an orthorhombic cell (a = 10.1, b = 11.3, c = 12.7 angstrom, lambda 1.54)
// from 10 degrees 2theta on, windows of 8 FWHM, 40 refined parameters (scale, cell, widths,
// mixing, asymmetry, zero and displacements, a 12-term polynomial background and more), the
// Berar-Baldinozzi asymmetry below 40 degrees. Each iteration is what the cycle does once per
// pattern: the cycle's background, the peak parameters of every reflection, the profile sum and
// derivatives at every point and the point's share of the normal equations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/data/reflections_peak.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_overlap.h"

using namespace engine;

namespace {

constexpr int Points = 6000, Reflections = 600, Refined = 40;

struct Hkl {
    float tt;
    int h, k, l;
};

void set_up(int code) {
    Deallocate_Refinement_Arrays();
    Dimensions = {1, Points + 100, Reflections + 50, Refined + 10, 256};
    Allocate_Refinement_Arrays();
    Reset_Job_Defaults();
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    auto& ra = Reflection_Arrays;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    const float lambda = 1.54f, a = 10.1f, b = 11.3f, c = 12.7f;
    std::vector<Hkl> list;
    for (int h = 0; h < 30; ++h)
        for (int k = 0; k < 30; ++k)
            for (int l = 0; l < 30; ++l) {
                const float s = h * h / (a * a) + k * k / (b * b) + l * l / (c * c);
                const float x = lambda * std::sqrt(s) / 2.0f;
                if (x <= 0.0f || x >= 1.0f) continue;
                const float tt = 2.0f * std::asin(x) * 57.29578f;
                if (tt > 10.0f) list.push_back({tt, h, k, l});
            }
    std::sort(list.begin(), list.end(), [](const Hkl& p, const Hkl& q) { return p.tt < q.tt; });
    list.resize(Reflections);
    const float lo = 9.0f, hi = list.back().tt + 1.0f, step = (hi - lo) / (Points - 1);
    pb.Uni(1) = 0;
    pb.Job(1) = 0;
    pb.NPTS(1) = Points;
    pb.Thmin(1) = lo, pb.Step(1) = step, pb.Thmax(1) = hi;
    pb.Constant_Step(1) = 1;
    pb.Wdt(1) = 8.0f;
    pb.Lambda(1, 1) = lambda;
    pb.Lambda_Weights(1, 1) = 1.0f;
    pb.AsyLim(1) = 40.0f;
    pb.Bkpos(1) = 50.0f;
    pb.W_PAT(1) = 1.0f;
    Run_Controls.YMAX(1) = 1.0e6f;
    Set_Background_Flags(1);
    for (int i = 1; i <= Points; ++i) {
        pa.TXV(i, 1) = lo + (i - 1) * step;
        pa.Y(i, 1) = 100.0f;
        pa.VAR(i, 1) = 100.0f;
    }
    Phase_Flags.Nph = 1;
    Phase_Flags.Jbt(1) = 2;
    pb.Phase_Contribution(1, 1) = 1;
    pb.Phase_Npr(1, 1) = code;
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics({{a, b, c}}, {{90.0f, 90.0f, 90.0f}}, cell, "A");
    Phase_Flags.Phase_Cell(1) = cell;
    v(1, phase_slot::Cell_A, 1) = 1.0f / (a * a), v(1, phase_slot::Cell_B, 1) = 1.0f / (b * b),
                             v(1, phase_slot::Cell_C, 1) = 1.0f / (c * c);
    for (int j = 1; j <= Reflections; ++j) {
        const Hkl& r = list[static_cast<std::size_t>(j - 1)];
        ra.IREFS(j, 1) = Pack_Reflection_Code(r.h, r.k, r.l, 1, 1);
        ra.REFS(j, refs_column::profile::Intensity_Factor, 1) = 1.0f;
        ra.FF(j, 1) = 100.0f + j % 17;
    }
    pb.Phase_Refl_Count(1, 1) = Reflections;
    v(1, phase_slot::Scale, 1) = 1.0f;
    v(1, phase_slot::U, 1) = 0.02f, v(1, phase_slot::V, 1) = -0.01f, v(1, phase_slot::W, 1) = 0.01f;
    v(1, phase_slot::X, 1) = 0.02f, v(1, phase_slot::Y, 1) = 0.02f,
                        v(1, phase_slot::Shape1, 1) = 0.4f, v(1, phase_slot::LorStr, 1) = 0.1f;
    v(1, phase_slot::Asy1, 1) = 0.05f, v(1, phase_slot::Asy2, 1) = 0.01f,
                           v(1, phase_slot::Asy3, 1) = 0.02f, v(1, phase_slot::Asy4, 1) = 0.01f;
    v(1, phase_slot::S_L, 1) = 0.02f, v(1, phase_slot::D_L, 1) = 0.02f;
    Global_Params.Global_Param_Values(Background_Slot(0), 1) = 100.0f;
    // The refined parameters: phase slots, then the global ones.
    int n = 0;
    for (int s : {1, 6, 7, 8, 3, 4, 5, 15, 16, 17, 33, 34, 14, 35, 36, 37, 41, 42, 95, 96, 97})
        Phase_Pattern_Params.Phase_Param_Numbers(1, s, 1) = ++n;
    pb.Ph_Shift(1, 1) = 1;
    for (int s : {1, 2, 3}) Global_Params.Global_Param_Numbers(s, 1) = ++n;
    for (int s = 14; n < Refined; ++s) Global_Params.Global_Param_Numbers(s, 1) = ++n;
    Run_Controls.Num_Refined_Params = n;
    int fg = 0, fl = 0;
    for (int j = 1; j <= Reflections; ++j) Calc_CW_Peak_Params(j, 1, fg, fl);
    Set_Contributing_Reflections(1, Points);
}

void run_cycle(benchmark::State& state, int code) {
    set_up(code);
    int fg = 0, fl = 0;
    for (auto _ : state) {
        Calc_Cycle_Background(1);
        Run_CW_Pattern_Step(1, fg, fl);
        benchmark::DoNotOptimize(Parameter_Arrays.RJAC(1, 1));
    }
    state.counters["points"] = Points;
    state.counters["refined"] = Run_Controls.Num_Refined_Params;
    double sum = 0.0;
    const int maxr = Dimensions.MaxREFLX;
    for (int i = 1; i <= Points; ++i) {
        const int kr = Point_Arrays.KR(i, 1);
        if (kr % maxr > 0) sum += (kr / maxr) % maxr - kr % maxr + 1;
    }
    state.counters["reflections_per_point"] = sum / Points;
}

// Pseudo-Voigt (code 5) with the Berar-Baldinozzi asymmetry.
void BM_Profile_PseudoVoigt_Asymmetric(benchmark::State& state) {
    run_cycle(state, 5);
}
BENCHMARK(BM_Profile_PseudoVoigt_Asymmetric)->Unit(benchmark::kMillisecond);

// Thompson-Cox-Hastings with the axial-divergence asymmetry (code 7).
void BM_Profile_TCH_Axial(benchmark::State& state) {
    run_cycle(state, 7);
}
BENCHMARK(BM_Profile_TCH_Axial)->Unit(benchmark::kMillisecond);

}  // namespace
