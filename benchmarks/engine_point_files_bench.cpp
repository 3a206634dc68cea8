// The point files of the end of a run on patterns of 20 000 points and 3 000 reflections: the
// phase contribution files of three phases, the profile contribution file of one
// profile-matching phase, and the two anomalous-difference files of two such patterns (written
// to files in a scratch folder of the run's own).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bench_scratch.h"
#include "engine/io/run_io.h"
#include "engine/output/anomalous_files.h"
#include "engine/output/phase_contributions.h"
#include "engine/output/point_files.h"
#include "engine/output/spr_file.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

constexpr int Points = 20000, Reflections = 3000;
constexpr int Message_Sink = 63;

// The files of the run go to a scratch folder of its own.
std::string Scratch(const std::string& name) {
    return bench::Run_Scratch().file(name);
}

// Pseudo-Voigt peaks 0.048 degrees apart, 0.08 degrees wide, each covering the points within 8
// widths; `phases` phases take the reflections in turn.
void Build_Job(int patterns, int phases, int jbt) {
    // Reflections + 1 leaves MaxREFLX above the highest reflection number, which the packing of KR
    // below relies on. MaxOVERL = 80 covers the densest overlap: near the last peak a window of 16
    // x 0.14 degrees holds about 47 peaks spaced 0.048 apart.
    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = patterns;
    Dimensions.MaxPOINT = Points;
    Dimensions.MaxREFLX = Reflections + 1;
    Dimensions.MaxPARAM = 20;
    Dimensions.MaxOVERL = 80;
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    Run_File_Names(0) = Scratch("bench_point_files");
    // Messages go to a file on unit 63 until Finish closes it and restores the console unit, so
    // each Build_Job needs a Finish after it. Replace lets a repeated run of the benchmark open
    // the same file again.
    rt::Open_Unit(Message_Sink, Scratch("bench_point_files.msg"),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    Message_Unit = Message_Sink;
    auto& pb = Pattern_Block;
    Phase_Flags.Nph = phases;
    for (int n = 1; n <= phases; ++n) Phase_Flags.Jbt(n) = jbt;
    for (int p = 1; p <= patterns; ++p) {
        Run_File_Names(p) = Scratch("bench_point_files_data");
        pb.Pattern_Flags(p) = 1;
        pb.NPTS(p) = Points;
        pb.Thmin(p) = 5.0f;
        pb.Step(p) = 0.0075f;
        pb.Thmax(p) = 5.0f + 0.0075f * (Points - 1);
        pb.Constant_Step(p) = 1;
        pb.Wdt(p) = 8.0f;
        pb.Ipr(p) = 3;
        pb.Lambda(1, p) = 1.5406f;
        pb.Spr_File_Name(p) = Scratch("bench_point_files");
        for (int n = 1; n <= phases; ++n) {
            pb.Phase_Npr(n, p) = 5;
            pb.Phase_Contribution(n, p) = 1;
            // The count agrees with the reflections dealt out below only if phases divides 3000,
            // as 1 and 3 do.
            pb.Phase_Refl_Count(n, p) = Reflections / phases;
            Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Scale, p) = 0.01f;
            Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Shape1, p) = 0.4f;
        }
        auto& ra = Reflection_Arrays;
        for (int X = 1; X <= Reflections; ++X) {
            // Deals the reflections out in turn: with three phases, X = 1, 2, 3, 4 go to phases 1,
            // 2, 3, 1.
            const int n = (X - 1) % phases + 1;
            // The phase number is counted in units of 2^27, above three 8-bit fields that hold
            // indices offset by 128. X = 25 gives the fields 133, 129 and 129, that is the indices
            // 5, 1 and 1. The offset indices stay below 256, so no field carries into the next.
            ra.IREFS(X, p) =
                n * 134217728 + 16777216 + (X % 20 + 128) * 65536 + (X / 20 % 20 + 128) * 256 + 129;
            ra.REFS(X, refs_column::profile::FWHM, p) = 0.08f + 0.00002f * X;
            ra.REFS(X, refs_column::profile::Position, p) = 6.0f + 0.048f * X;
            ra.REFS(X, refs_column::profile::Intensity_Factor, p) = 1.0f;
            ra.REFS(X, refs_column::profile::D_Spacing, p) = 1.0f + 2.0f / X;
            ra.FF(X, p) = 100.0f + X % 37 + p;
            ra.CORR(X, p) = 1.0f;
        }
        auto& pa = Point_Arrays;
        // first and last live across the whole loop and only move forward. This works because x
        // rises with i and both window edges, position minus and plus 8 FWHM, rise with X;
        // unsorted reflections would break it. The first loop drops peaks whose window ended
        // before x, the second admits those whose window has begun.
        for (int i = 1, first = 1, last = 0; i <= Points; ++i) {
            const float x = 5.0f + 0.0075f * (i - 1);
            pa.TXV(i, p) = x;
            while (first <= Reflections &&
                   ra.REFS(first, refs_column::profile::Position, p) +
                           8.0f * ra.REFS(first, refs_column::profile::FWHM, p) <
                       x)
                ++first;
            while (last < Reflections &&
                   ra.REFS(last + 1, refs_column::profile::Position, p) -
                           8.0f * ra.REFS(last + 1, refs_column::profile::FWHM, p) <=
                       x)
                ++last;
            // Packs the range into one integer: first is the remainder by MaxREFLX and last the
            // quotient. With MaxREFLX = 3001, first = 10 and last = 36 give 108046. A point
            // without peaks, such as those below about 5.408 degrees, gets MaxREFLX itself, whose
            // remainder 0 is no valid reflection number.
            pa.KR(i, p) = first <= last ? first + Dimensions.MaxREFLX * last : Dimensions.MaxREFLX;
            pa.BK(i, p) = 50.0f;
            // A smooth curve from 0 to 80 stands for the calculated counts instead of a sum over
            // the peaks. Pattern 1 observes it 10 % higher than pattern 2, so the two patterns
            // differ, and the background of 50 keeps VAR above zero.
            pa.YC(i, p) = 40.0f * (1.0f + std::sin(0.01f * i));
            pa.Y(i, p) = 50.0f + pa.YC(i, p) * (p == 1 ? 1.1f : 1.0f);
            pa.VAR(i, p) = pa.Y(i, p);
        }
    }
}

void Finish() {
    rt::Close_Unit(Message_Sink);
    Message_Unit = rt::Console_Output_Unit;
}

// One iteration covers the three phases, 1000 reflections each.
void BM_PhaseContributionsThreePhases(benchmark::State& state) {
    Build_Job(1, 3, 0);
    for (auto _ : state)
        for (int n = 1; n <= 3; ++n) Write_Phase_Contributions(1, n);
    Finish();
}
BENCHMARK(BM_PhaseContributionsThreePhases)->Unit(benchmark::kMillisecond);

void BM_ProfileContributionFile(benchmark::State& state) {
    Build_Job(1, 1, 2);
    for (auto _ : state) Write_SPR_File(1, Points);
    Finish();
}
BENCHMARK(BM_ProfileContributionFile)->Unit(benchmark::kMillisecond);

void BM_AnomalousDifferenceFiles(benchmark::State& state) {
    Build_Job(2, 1, 0);
    // Simulation_Seed is a global that outlives this benchmark, so it is emptied again after the
    // loop.
    Simulation_Seed = {1, 2};
    for (auto _ : state) {
        Write_Anomalous_PGF(1, 2, Points, Points);
        Write_Anomalous_PRF(1, 2, Points);
    }
    Simulation_Seed.clear();
    Finish();
}
BENCHMARK(BM_AnomalousDifferenceFiles)->Unit(benchmark::kMillisecond);

}  // namespace
