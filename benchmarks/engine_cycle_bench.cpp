// One full least-squares cycle: the profile with every derivative, the normal matrix and vector,
// and their solution.
// - Garnet: the example job (examples/garnet, 2679 points, 91 reflections, 23 parameters) read
//   from its control file and set up once in a scratch directory.
// - Synthetic: a neutron pattern of 20000 points and 3000 reflections of an orthorhombic
//   P 21 21 21 phase of 19 atoms (a = 11, b = 12, c = 13 angstrom, lambda 1.3), pseudo-Voigt
//   peaks, 80 refined parameters (scale, U, V, W and x, y, z, B of every atom), a polynomial
//   background.
// Each iteration is a cycle after the first: the background, the peak parameters of every
// reflection, the profile sum and its derivatives at every point, the normal equations, their
// symmetrising and the Gauss-Jordan solution.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/cycle/lsq_solver.h"
#include "engine/cycle/run_cycles.h"
#include "engine/cycle/run_job.h"
#include "engine/data/reflections_peak.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine_bench_jobs.h"
#include "symmetry/symmetry_construct.h"

using namespace engine;
using namespace engine_bench;
namespace fs = std::filesystem;

namespace {

// The mean number of reflections whose window holds a point of pattern 1.
double reflections_per_point() {
    const int maxr = Dimensions.MaxREFLX;
    double sum = 0.0;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
        const int kr = Point_Arrays.KR(i, 1);
        if (kr != maxr && kr % maxr > 0) sum += (kr / maxr) % maxr - kr % maxr + 1;
    }
    return sum / std::max(Pattern_Block.NPTS(1), 1);
}

void solve_cycle(int n) {
    bool negative = false;
    Calculate_Profile_Patterns(2, n, negative);
    Symmetrise_Normal_Matrix(Parameter_Arrays.RJAC, n);
    float condition = 0.0f;
    Invert_Normal_Matrix(Parameter_Arrays.RJAC, Parameter_Arrays.VX, n, condition);
    benchmark::DoNotOptimize(Parameter_Arrays.VX(1));
}

void BM_Cycle_Garnet(benchmark::State& state) {
    Quiet_Console quiet;
    const fs::path job = fs::path(MARLINDE_EXAMPLES_DIR) / "garnet";
    Scratch_Folder scratch("marlinde_cycle_bench");
    fs::copy_file(job / "garnet.zid", "garnet.zid");
    fs::copy_file(job / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Set_Up_Job();
    Set_Background_Refined_Flags();
    const int n = Run_Controls.Num_Refined_Params;
    Set_Background_Flags(1);
    bool negative = false;
    Calculate_Profile_Patterns(1, n, negative);
    for (auto _ : state) solve_cycle(n);
    state.counters["points"] = Pattern_Block.NPTS(1);
    state.counters["reflections"] = Pattern_Block.Phase_Refl_Count(1, 1);
    state.counters["refined"] = n;
    state.counters["reflections_per_point"] = reflections_per_point();
}
BENCHMARK(BM_Cycle_Garnet)->Unit(benchmark::kMillisecond);

constexpr int Points = 20000, Reflections = 3000, Atoms = 19;

struct Hkl {
    float tt;
    int h, k, l;
};

// The synthetic job in the data model, its reflections' peaks and a first cycle calculated; the
// number of refined parameters.
int Set_Up_Synthetic() {
    Deallocate_Refinement_Arrays();
    Dimensions = {1, Points + 10, Reflections + 10, 90, 512};
    Allocate_Refinement_Arrays();
    Reset_Job_Defaults();
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    auto& ra = Reflection_Arrays;
    auto& pf = Phase_Flags;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    const float lambda = 1.3f, a = 11.0f, b = 12.0f, c = 13.0f;
    std::vector<Hkl> list;
    for (int h = 0; h < 40; ++h)
        for (int k = 0; k < 40; ++k)
            for (int l = 0; l < 40; ++l) {
                const float s = h * h / (a * a) + k * k / (b * b) + l * l / (c * c);
                const float x = lambda * std::sqrt(s) / 2.0f;
                if (x <= 0.0f || x >= 0.98f) continue;
                const float tt = 2.0f * std::asin(x) * 57.29578f;
                if (tt > 8.0f) list.push_back({tt, h, k, l});
            }
    std::sort(list.begin(), list.end(), [](const Hkl& p, const Hkl& q) { return p.tt < q.tt; });
    list.resize(Reflections);
    const float lo = 7.0f, hi = list.back().tt + 1.0f, step = (hi - lo) / (Points - 1);
    pb.Pattern_Flags(1) = 1;
    pb.Uni(1) = 0;
    pb.Job(1) = 1;
    pb.Calculation_Mode(1) = 1;
    pb.NPTS(1) = Points;
    pb.Thmin(1) = lo, pb.Step(1) = step, pb.Thmax(1) = hi;
    pb.Constant_Step(1) = 1;
    pb.Wdt(1) = 8.0f;
    pb.Lambda(1, 1) = pb.Lambda(2, 1) = lambda;
    pb.Lambda_Weights(1, 1) = 1.0f;
    pb.Bkpos(1) = 60.0f;
    pb.W_PAT(1) = 1.0f;
    Run_Controls.YMAX(1) = 1.0e6f;
    for (int i = 1; i <= Points; ++i) {
        pa.TXV(i, 1) = lo + (i - 1) * step;
        pa.Y(i, 1) = 100.0f;
        pa.VAR(i, 1) = 100.0f;
    }
    Set_Background_Flags(1);
    pf.Nph = 1;
    pf.Jbt(1) = 0;
    pf.Nat(1) = Atoms;
    quarnel::Set_SpaceGroup("P 21 21 21", pf.Phase_SpaceGroup(1));
    Set_Phase_SF_Factors();
    pb.Phase_Contribution(1, 1) = 1;
    pb.Phase_Npr(1, 1) = 5;
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics({{a, b, c}}, {{90.0f, 90.0f, 90.0f}}, cell, "A");
    pf.Phase_Cell(1) = cell;
    v(1, phase_slot::Cell_A, 1) = 1.0f / (a * a), v(1, phase_slot::Cell_B, 1) = 1.0f / (b * b),
                             v(1, phase_slot::Cell_C, 1) = 1.0f / (c * c);
    v(1, phase_slot::Scale, 1) = 1.0f;
    v(1, phase_slot::U, 1) = 0.02f, v(1, phase_slot::V, 1) = -0.02f, v(1, phase_slot::W, 1) = 0.02f,
                        v(1, phase_slot::Shape1, 1) = 0.3f;
    pb.Species_Count(1) = 1;
    pb.Scatt_Value1(1, 1) = 0.6f;
    int n = 0;
    auto number = [&](int& slot_number, float& code) {
        slot_number = ++n;
        code = 1.0f;
    };
    number(Phase_Pattern_Params.Phase_Param_Numbers(1, phase_slot::Scale, 1),
           Phase_Pattern_Params.Phase_Param_Codes(1, phase_slot::Scale, 1));
    for (int s = 3; s <= 5; ++s)
        number(Phase_Pattern_Params.Phase_Param_Numbers(1, s, 1),
               Phase_Pattern_Params.Phase_Param_Codes(1, s, 1));
    for (int i = 1; i <= Atoms; ++i) {
        auto& at = Atom_Arrays;
        at.Atom_Species(i, 1) = 1;
        at.xl(i, 1) = std::fmod(0.137f * i, 1.0f);
        at.xl(i, 2) = std::fmod(0.291f * i, 1.0f);
        at.xl(i, 3) = std::fmod(0.413f * i, 1.0f);
        at.xl(i, 4) = 0.5f;
        at.xl(i, 5) = 1.0f;
        for (int s = 1; s <= 4; ++s) number(at.xl_Number(i, s), at.xl_Code(i, s));
    }
    Global_Params.Global_Param_Values(Background_Slot(0), 1) = 100.0f;
    Run_Controls.Num_Refined_Params = n;
    for (int j = 1; j <= Reflections; ++j) {
        const Hkl& r = list[static_cast<std::size_t>(j - 1)];
        ra.IREFS(j, 1) = Pack_Reflection_Code(r.h, r.k, r.l, 1, 1);
        ra.REFS(j, refs_column::profile::Intensity_Factor, 1) = 1.0f;
    }
    pb.Phase_Refl_Count(1, 1) = Reflections;
    bool fg = false, fl = false;
    for (int j = 1; j <= Reflections; ++j) Calc_Peaks_CM_Nuclear(j, 1, fg, fl);
    bool negative = false;
    Calculate_Profile_Patterns(1, n, negative);
    return n;
}

void BM_Cycle_Synthetic(benchmark::State& state) {
    Quiet_Console quiet;
    const int n = Set_Up_Synthetic();
    for (auto _ : state) solve_cycle(n);
    state.counters["points"] = Points;
    state.counters["reflections"] = Reflections;
    state.counters["refined"] = n;
    state.counters["reflections_per_point"] = reflections_per_point();
}
BENCHMARK(BM_Cycle_Synthetic)->Unit(benchmark::kMillisecond);

// The same cycle through the cycles' own solution step, as a run takes it: the global
// chi-square, the judgement of the point by the step rule with what it keeps of an accepted
// point, the solution, the covariance and the damping. The point is accepted in every
// iteration.
void BM_Cycle_Synthetic_Solve_Cycle(benchmark::State& state) {
    Quiet_Console quiet;
    const int n = Set_Up_Synthetic();
    Cycle_Memory memory;
    memory.previous_shifts = quarnel::Array<float, 1>(n);
    memory.check_steps = memory.compare_sums = true;
    bool negative = false;
    int abnormal = 0;
    for (auto _ : state) {
        Calculate_Profile_Patterns(2, n, negative);
        Solve_Cycle(2, n, memory, abnormal);
        benchmark::DoNotOptimize(Parameter_Arrays.VX(1));
    }
    state.counters["refined"] = n;
}
BENCHMARK(BM_Cycle_Synthetic_Solve_Cycle)->Unit(benchmark::kMillisecond);

}  // namespace
