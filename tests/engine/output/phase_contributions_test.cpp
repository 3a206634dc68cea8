// The phase contribution file: the phases' shares of the calculated profile, recomputed after
// the run, add up with the background to the profile of the last cycle, and a phase's share is
// the profile of the job without the other phases.

#include "engine/output/phase_contributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"
#include "output_test_support.h"
#include "point_jobs.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using output_test::File_Text;
using output_test::Lines;

// The Bragg part of the final profile at every point.
std::vector<float> Bragg_Profile() {
    std::vector<float> v;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i)
        v.push_back(Point_Arrays.YC(i, 1) - Point_Arrays.BK(i, 1));
    return v;
}

std::vector<int> Integers(const std::vector<std::string>& lines, std::size_t from) {
    std::vector<int> v;
    for (std::size_t k = from; k < lines.size(); ++k)
        for (std::size_t c = 0; c + 8 <= lines[k].size(); c += 8)
            v.push_back(std::stoi(lines[k].substr(c, 8)));
    return v;
}

TEST(Phase_Contributions, ThePhasesAndTheBackgroundMakeTheProfileOfTheRun) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    // Three phases with overlapping peaks and three profile functions, one with asymmetry.
    point_jobs::Phase nacl = point_jobs::NaCl, kcl = point_jobs::KCl, si = point_jobs::Si;
    nacl.asym1 = 0.05f;
    kcl.npr = 5;
    kcl.shape1 = 0.4f;
    si.npr = 6;
    si.shape1 = 1.5f;
    point_jobs::Job job;
    job.ipr = 3;
    job.phases = {nacl, kcl, si};
    point_jobs::Run(job);
    const std::vector<float> total = Bragg_Profile();
    std::vector<std::vector<float>> shares;
    for (int n = 1; n <= 3; ++n) shares.push_back(Calc_Phase_Contribution(1, n));
    double largest = 0.0;
    for (float t : total) largest = std::max(largest, static_cast<double>(t));
    ASSERT_GT(largest, 1.0);
    for (std::size_t i = 0; i < total.size(); ++i) {
        const double sum = shares[0][i] + shares[1][i] + shares[2][i];
        EXPECT_NEAR(sum, total[i], 1.0e-4 * std::max(1.0, std::fabs(double(total[i]))))
            << "point " << i + 1;
    }

    // Ipr 3: contribution plus background, rounded, after the header of a constant step.
    for (int n = 1; n <= 3; ++n) {
        const auto lines = Lines(File_Text("job" + std::to_string(n) + ".sub"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].substr(30, 15), "   ! Phase No: ");
        const std::vector<int> values = Integers(lines, 1);
        ASSERT_EQ(values.size(), total.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i], std::lround(shares[n - 1][i] + Point_Arrays.BK(int(i) + 1, 1)));
    }

    // Each phase alone makes the share it had among the three.
    const point_jobs::Phase alone[] = {nacl, kcl, si};
    for (int n = 1; n <= 3; ++n) {
        point_jobs::Job one = job;
        one.ipr = 0;
        one.phases = {alone[n - 1]};
        point_jobs::Run(one, "one");
        const std::vector<float> profile = Bragg_Profile();
        ASSERT_EQ(profile.size(), shares[n - 1].size());
        for (std::size_t i = 0; i < profile.size(); ++i)
            EXPECT_NEAR(shares[n - 1][i], profile[i], 1.0e-4 * std::max(1.0f, profile[i]))
                << "phase " << n << " point " << i + 1;
    }
}

TEST(Phase_Contributions, IprTwoWritesTheContributionAloneAndKeepsTheVariances) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    point_jobs::Job job;
    job.ipr = 2;
    job.background = 50.0f;
    job.phases = {point_jobs::NaCl, point_jobs::KCl};
    point_jobs::Run(job);
    std::vector<float> variances;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) variances.push_back(Point_Arrays.VAR(i, 1));
    Write_Phase_Contributions(1, 2);
    for (std::size_t i = 0; i < variances.size(); ++i)
        ASSERT_EQ(Point_Arrays.VAR(int(i) + 1, 1), variances[i]);
    const std::vector<float> share = Calc_Phase_Contribution(1, 2);
    EXPECT_EQ(Phase_Contribution_Values, share);
    const std::vector<int> values = Integers(Lines(File_Text("job2.sub")), 1);
    ASSERT_EQ(values.size(), share.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], std::lround(share[i]));
    // Far from every peak the contribution alone is 0, not the background of 50.
    EXPECT_EQ(values.front(), 0);
}

TEST(Phase_Contributions, ATimeOfFlightPhaseMakesTheProfileOfItsRun) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    // The time-of-flight model job of the cycle's tests (back-to-back exponentials with a
    // pseudo-Voigt, a zero shift and a d^2 term) on flat data of X, Y, sigma lines.
    const std::filesystem::path model =
        std::filesystem::path(TEST_DATA_DIR) / ".." / "cycle" / "tof_nickel" / "nickel_model.zid";
    std::filesystem::copy_file(model, "nickel_model.zid");
    std::string data = "nickel, time of flight\n!\n!\n!\n!\n!\n";
    for (int i = 0; i <= 1000; ++i) data += std::to_string(3500 + 8 * i) + ".0 1000.0 31.6\n";
    console_test::Write_File("nickel.dat", data);
    Run_File_Names(0) = "nickel_model";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    const std::vector<float> total = Bragg_Profile();
    const std::vector<float> share = Calc_Phase_Contribution(1, 1);
    ASSERT_EQ(share.size(), total.size());
    float top = 0.0f;
    for (std::size_t i = 0; i < total.size(); ++i) {
        top = std::max(top, total[i]);
        EXPECT_NEAR(share[i], total[i], 1.0e-4f * std::max(1.0f, total[i])) << "point " << i + 1;
    }
    ASSERT_GT(top, 100.0f);

    // Points read from an X, Y, sigma file: one line a point, the flight time less the zero.
    Pattern_Block.Ipr(1) = 3;
    Write_Phase_Contributions(1, 1);
    const auto lines = Lines(File_Text("nickel_model1.sub"));
    ASSERT_EQ(lines.size(), total.size() + 1);
    EXPECT_EQ(lines[0].substr(0, 15), "! Phase No:   1");
    const float zero = Global_Params.Global_Param_Values(1, 1);
    EXPECT_EQ(lines[1],
              quarnel::runtime::Format_Text("(f14.6,f14.4)", Point_Arrays.TXV(1, 1) - zero,
                                            share[0] + Point_Arrays.BK(1, 1)));
}

}  // namespace
