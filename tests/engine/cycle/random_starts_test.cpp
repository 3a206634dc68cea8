// Random starts about each example's refined point: every refined parameter moved by a random part
// of its kind's range (a cell length by up to 0.3 %, a coordinate by up to 0.01, a displacement
// parameter and a Gaussian width parameter by up to 30 %, a scale by up to 20 %), eight seeds per
// job. From each start the refinement reaches the refined point's chi-square within 0.5 %: along
// the straight line from such a start to the refined point the sum falls steadily, so a run that
// ends above it has stopped short.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/cycle/run_cycles.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/support/run_endings.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

struct Job {
    const char* folder;
    const char* code;
    const char* data;
    // The parts of their values by which a cell length and a Gaussian width parameter move.
    double cells = 0.003, widths = 0.3;
};

const Job Jobs[] = {
    {"garnet", "garnet", "garnet.raw"},
    {"fap", "fap", "FAP.XRA"},
    {"fap", "fap_rigid", "FAP.XRA"},
    {"fap", "fap_tls", "FAP.XRA"},
    {"fap", "fap_zmatrix", "FAP.XRA"},
    {"lamno3", "lamno3", "LaMnO3_50k.gsas"},
    {"pbso4", "pbso4_x", "PBSO4.XRA"},
    {"pbso4", "pbso4_n", "PBSO4.CWN"},
    // The line-profile standard's peaks are as narrow as the instrument makes them: a cell 0.3 %
    // long moves its last peaks by twenty widths, and the run, its peaks far from theirs, ends
    // where the widths have grown to cover them. Its cell moves by a tenth of that, two widths at
    // most.
    {"lab6", "lab6", "NIST660CBI.gsas", 0.0003},
};

// How far a parameter moves, by the kind of its first slot: relative (a part of its value) or
// absolute.
struct Move {
    double range = 0.0;
    bool relative = true;
};

double Cell_Range = 0.003, Width_Range = 0.3;

Move Move_Of_Phase_Slot(int slot) {
    namespace ps = phase_slot;
    if (slot == ps::Scale) return {0.2};
    if (slot == ps::U || slot == ps::V || slot == ps::W) return {Width_Range};
    // The metric coefficients go as the inverse square of the lengths.
    if (slot >= ps::Cell_A && slot <= ps::Cell_F) return {2.0 * Cell_Range};
    return {};
}

Move Move_Of_Atom_Slot(int slot) {
    if (slot >= atom_slot::X && slot <= atom_slot::Z) return {0.01, false};
    if (slot == atom_slot::Biso) return {0.3};
    return {};
}

// The slots of a parameter: each value with its multiplier, and the move of the first.
struct Parameter_Slots {
    std::vector<std::pair<float*, float>> slots;
    Move move;
};

std::vector<Parameter_Slots> Refined_Slots() {
    const int n = Run_Controls.Num_Refined_Params;
    std::vector<Parameter_Slots> p(static_cast<std::size_t>(n) + 1);
    auto& pp = Phase_Pattern_Params;
    for (int pat = 1; pat <= Dimensions.Number_of_Patterns; ++pat)
        for (int s = 1; s <= MPAR; ++s)
            for (int f = 1; f <= Phase_Flags.Nph; ++f) {
                const int j = pp.Phase_Param_Numbers(f, s, pat);
                if (j < 1 || j > n) continue;
                if (p[j].slots.empty()) p[j].move = Move_Of_Phase_Slot(s);
                p[j].slots.push_back(
                    {&pp.Phase_Param_Values(f, s, pat), pp.Phase_Param_Codes(f, s, pat)});
            }
    int atoms = 0;
    for (int f = 1; f <= Phase_Flags.Nph; ++f) atoms += Phase_Flags.Nat(f);
    auto& at = Atom_Arrays;
    for (int a = 1; a <= atoms; ++a)
        for (int s = atom_slot::X; s <= atom_slot::Biso; ++s) {
            const int j = at.xl_Number(a, s);
            if (j < 1 || j > n) continue;
            if (p[j].slots.empty()) p[j].move = Move_Of_Atom_Slot(s);
            p[j].slots.push_back({&at.xl(a, s), at.xl_Code(a, s)});
        }
    return p;
}

std::uint32_t Seed = 0;

// Moves every refined parameter of the job, set up before its first cycle, by its random part.
void Move_The_Start() {
    std::mt19937 random(Seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (Parameter_Slots& p : Refined_Slots()) {
        if (p.slots.empty() || p.move.range == 0.0) continue;
        const auto [first, m] = p.slots.front();
        if (m == 0.0f) continue;
        const double r = u(random);
        const double delta = (p.move.relative ? r * p.move.range * *first : r * p.move.range) / m;
        for (auto& [value, multiplier] : p.slots)
            *value = static_cast<float>(*value + multiplier * delta);
    }
}

struct Outcome {
    std::string stop;
    float chi2 = 0.0f;
    bool converged = false;
};

Outcome Run_Here(console_test::Console_Capture& console, const Job& job) {
    const std::size_t shown = console.text().size();
    Outcome r;
    r.stop = job_test::Run_Code_Stop(job.code);
    r.chi2 = Run_Controls.Global_Chi2;
    // Converged, or where the best point's peak widths stand at their floor, ended there without
    // the claim (engine/support/run_endings.h).
    r.converged = cycle_test::Settled(console.text().substr(shown));
    return r;
}

class Random_Starts : public ::testing::TestWithParam<int> {};

TEST_P(Random_Starts, EveryStartReachesTheRefinedChiSquare) {
    const Job& job = Jobs[GetParam()];
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path from = fs::path(EXAMPLES_DIR) / job.folder;
    const std::string zid = std::string(job.code) + ".zid", refined = "refined.zid";
    fs::copy_file(from / job.data, job.data);
    fs::copy_file(from / zid, zid);
    // The refined point: the example refined once, and its control file as the run wrote it.
    const Outcome first = Run_Here(console, job);
    ASSERT_EQ(first.stop, "") << job.code;
    ASSERT_TRUE(first.converged) << job.code;
    const std::string written =
        fs::exists(std::string(job.code) + ".new") ? std::string(job.code) + ".new" : zid;
    fs::copy_file(written, refined, fs::copy_options::overwrite_existing);
    // The refined point run once more, without a move: its chi-square as a run from it ends.
    fs::copy_file(refined, zid, fs::copy_options::overwrite_existing);
    const Outcome again = Run_Here(console, job);
    ASSERT_EQ(again.stop, "") << job.code;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(std::string(job.code) + ", seed " + std::to_string(seed));
        fs::copy_file(refined, zid, fs::copy_options::overwrite_existing);
        fs::remove(std::string(job.code) + ".new");
        Seed = seed;
        Cell_Range = job.cells;
        Width_Range = job.widths;
        Before_First_Cycle = Move_The_Start;
        const Outcome r = Run_Here(console, job);
        Before_First_Cycle = nullptr;
        EXPECT_EQ(r.stop, "");
        EXPECT_LE(r.chi2, 1.005f * std::min(first.chi2, again.chi2))
            << "the refined point's " << std::min(first.chi2, again.chi2);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, Random_Starts,
                         ::testing::Range(0, static_cast<int>(std::size(Jobs))),
                         [](const auto& info) { return std::string(Jobs[info.param].code); });

}  // namespace
