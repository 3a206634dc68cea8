// The background, difference and simulated-pattern files of the end of a run, read back by the
// engine's own readers, and the raw counts of instrument code -11.

#include "engine/output/point_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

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
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// Cuts each line from index `from` on into fields of `width` columns, so numbers that touch still
// separate. A tail shorter than `width` is dropped, and a wholly blank field makes std::stoi
// throw.
std::vector<int> Integers(const std::vector<std::string>& lines, std::size_t from, int width) {
    std::vector<int> v;
    for (std::size_t k = from; k < lines.size(); ++k)
        for (std::size_t c = 0; c + width <= lines[k].size(); c += width)
            v.push_back(std::stoi(lines[k].substr(c, width)));
    return v;
}

// Empties the global seed when the test's scope ends, also when a failed ASSERT returns early, so
// a fixed seed does not reach the next test.
struct Seed_Reset {
    ~Seed_Reset() { Simulation_Seed.clear(); }
};

TEST(Background_Files, ABackgroundFileReadsBackAsTheBackgroundAndTheFileReadIsKept) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    point_jobs::Job job;
    job.ppl = 2;
    job.background = 50.0f;
    job.slope = 40.0f;
    job.phases = {point_jobs::NaCl};
    point_jobs::Run(job);
    const int n = Pattern_Block.NPTS(1);
    std::vector<float> expected;
    // Copied now, because the second run below overwrites Point_Arrays.
    for (int i = 1; i <= n; ++i) expected.push_back(Point_Arrays.BK(i, 1));
    const std::string first = File_Text("job.bac");
    const auto lines = Lines(first);
    // The corrected range, the data file's name, then ten values a line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 48),
              rt::Format_Text("(3f16.6)", 20.0f, 0.05f, Pattern_Block.Thmax(1)));
    EXPECT_EQ(lines[0].substr(48, 21), "  Background of: job ");
    // One header line plus the points in tens, rounded up: 2001 points would take 201 lines after
    // the header.
    EXPECT_EQ(lines.size(), 1u + (n + 9) / 10);
    const std::vector<int> values = Integers(lines, 1, 8);
    ASSERT_EQ(static_cast<int>(values.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(values[i], std::lround(expected[i])) << i + 1;

    // A job that reads the file as its background (Nba 1) and writes it again.
    point_jobs::Job again = job;
    // The job's own background is set to a flat 1, unlike the file's values, so the comparison
    // below passes only if the background came from the file.
    again.nba = 1;
    again.background = 1.0f;
    again.slope = 0.0f;
    point_jobs::Run(again);
    // Compared with the rounded integers of the file, not with `expected`, whose fractions were
    // lost in writing.
    for (int i = 1; i <= n; ++i) ASSERT_EQ(Point_Arrays.BK(i, 1), float(values[i - 1])) << i;
    EXPECT_EQ(File_Text("job.bac.bak"), first);
    EXPECT_NE(console.text().find("kept as job.bac.bak"), std::string::npos);
}

TEST(Background_Files, ADifferenceFileReadsBackAsObservedDataWithItsSigmas) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Seed_Reset reset;
    // A fixed seed makes the simulated counts, and so the checks below, repeatable.
    Simulation_Seed = {20261229, 7};
    // Counts of a simulation become the observed data of a run whose difference file is read
    // again as a pattern of X, Y and sigma.
    point_jobs::Job sim;
    sim.dum = 1;
    sim.background = 400.0f;
    sim.zero = 0.02f;
    sim.phases = {point_jobs::NaCl};
    point_jobs::Run(sim, "sim");

    point_jobs::Job obs = sim;
    obs.job = 0;
    obs.dum = 0;
    obs.ins = 0;
    obs.ppl = 4;
    // Takes the counts the first run wrote to sim.sim as its observed data.
    point_jobs::Run(obs, "obs", "sim", ".sim");
    const int n = Pattern_Block.NPTS(1);
    ASSERT_GT(n, 100);
    std::vector<float> x, diff, sigma;
    for (int i = 1; i <= n; ++i) {
        // The file's positions are free of the zero shift, so the job's zero of 0.02 is taken off
        // here and `back` runs with a zero of 0.
        x.push_back(Point_Arrays.TXV(i, 1) - 0.02f);
        // Observed less the Bragg part alone, which leaves the background in the difference: with
        // Y 450, YC 440 and BK 400 it is 450 - 40 = 410.
        diff.push_back(Point_Arrays.Y(i, 1) - (Point_Arrays.YC(i, 1) - Point_Arrays.BK(i, 1)));
        sigma.push_back(std::sqrt(Point_Arrays.VAR(i, 1)));
    }
    const auto lines = Lines(File_Text("obs.bac"));
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[0], "XYDATA");
    EXPECT_EQ(lines[2], "INTER   1.0  1.0  0      0.050000");
    EXPECT_EQ(lines[5], std::string(45, '-'));

    point_jobs::Job back = obs;
    back.ins = 10;
    back.ppl = 0;
    back.zero = 0.0f;
    point_jobs::Run(back, "back", "obs", ".bac");
    // The loop below indexes x, diff and sigma by this run's points, so the counts must agree
    // first.
    ASSERT_EQ(Pattern_Block.NPTS(1), n);
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        ASSERT_NEAR(Point_Arrays.TXV(i, 1), x[k], 1.0e-4f) << i;
        // The reader holds intensities below 1e-5 at 1e-5; the background keeps them above.
        ASSERT_GT(diff[k], 1.0f);
        // The tolerance is just above 0.005, the largest rounding error of a value with two
        // decimals.
        EXPECT_NEAR(Point_Arrays.Y(i, 1), diff[k], 0.0051f) << i;
        EXPECT_NEAR(std::sqrt(Point_Arrays.VAR(i, 1)), sigma[k], 0.0051f) << i;
    }
}

TEST(Simulated_Counts, PoissonCountsAboutTheCalculatedProfile) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Seed_Reset reset;
    point_jobs::Job job;
    job.title = "COMM NaCl with counting noise";
    job.dum = 1;
    // From 20 to 120 in steps of 0.01 there are 10001 points, enough for the sums below to test
    // the statistics.
    job.step = 0.01f;
    job.background = 30.0f;
    job.phases = {point_jobs::NaCl};
    Simulation_Seed = {12345, 678};
    point_jobs::Run(job);
    const int n = Pattern_Block.NPTS(1);
    ASSERT_GE(n, 10000);
    const auto lines = Lines(File_Text("job.sim"));
    ASSERT_FALSE(lines.empty());
    // The title loses its first four characters, COMM.
    EXPECT_EQ(lines[0].substr(0, 48), rt::Format_Text("(3f16.6)", 20.0f, 0.01f, 120.0f));
    EXPECT_EQ(lines[0].substr(48, 27), "   NaCl with counting noise");
    const std::vector<int> counts = Integers(lines, 1, 10);
    ASSERT_EQ(static_cast<int>(counts.size()), n);
    // s1 sums the deviations from the mean and s2 the squared deviations less their expected value
    // mu; v1 and v2 are the variances of these sums. For a Poisson count these are mu and 2 mu^2 +
    // mu a point, so both sums should lie within three standard deviations of 0.
    double s1 = 0, v1 = 0, s2 = 0, v2 = 0;
    for (int i = 1; i <= n; ++i) {
        const double mu = Point_Arrays.YC(i, 1), k = counts[static_cast<std::size_t>(i - 1)];
        // After the run Y holds the drawn counts, while YC still holds the means they were drawn
        // about.
        ASSERT_EQ(Point_Arrays.Y(i, 1), static_cast<float>(k));
        s1 += k - mu;
        v1 += mu;
        s2 += (k - mu) * (k - mu) - mu;
        v2 += 2.0 * mu * mu + mu;
    }
    EXPECT_LT(std::fabs(s1), 3.0 * std::sqrt(v1));
    EXPECT_LT(std::fabs(s2), 3.0 * std::sqrt(v2));

    // The same seed gives the same counts; without a seed two runs differ.
    const std::string seeded = File_Text("job.sim");
    point_jobs::Run(job);
    EXPECT_EQ(File_Text("job.sim"), seeded);
    Simulation_Seed.clear();
    point_jobs::Run(job);
    const std::string first = File_Text("job.sim");
    point_jobs::Run(job);
    EXPECT_NE(File_Text("job.sim"), first);
}

TEST(Simulated_Counts, ATitleWithoutTheCommentMarkIsWrittenWhole) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    point_jobs::Job job;
    job.title = "NaCl counts";
    job.dum = 1;
    job.phases = {point_jobs::NaCl};
    point_jobs::Run(job);
    // Two blanks part the numbers from the title. The three in the test above are these two and
    // the blank that followed COMM.
    EXPECT_EQ(Lines(File_Text("job.sim"))[0].substr(48, 13), "  NaCl counts");
    // A negative mean (a negative background) draws no counts.
    for (int i = 1; i <= 5; ++i) Point_Arrays.Y(i, 1) = -3.7f;
    // Takes the means from Y and puts the counts drawn in their place, so -3.7 becomes 0.
    Write_Simulated_Pattern(1);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Point_Arrays.Y(i, 1), 0.0f);
    // Dum 0 writes no .sim.
    fs::remove("job.sim");
    job.dum = 0;
    point_jobs::Run(job);
    // The earlier file was removed before this run, so one found here could only be new.
    EXPECT_FALSE(fs::exists("job.sim"));
}

TEST(Raw_Counts, TheCountsAndFactorsOfTheDataFileComeBack) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    point_jobs::Job job;
    job.phases = {point_jobs::NaCl};
    point_jobs::Run(job);
    auto& pa = Point_Arrays;
    // Kept from before the restore, which changes these arrays in place.
    std::vector<float> yc, y, var;
    for (int i = 1; i <= 20; ++i) {
        yc.push_back(pa.YC(i, 1));
        y.push_back(pa.Y(i, 1));
        var.push_back(pa.VAR(i, 1));
    }

    // Restoring from a file that is not there leaves the pattern as it was.
    Run_File_Names(1) = "raw";
    Restore_Raw_Counts(1);
    EXPECT_NE(console.text().find("raw.dat"), std::string::npos);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(pa.Y(i, 1), y[i - 1]);

    // A scan of 9.6 steps gives int(9.6 + 1.5) = 11 points, five pairs a line.
    std::string text = "head 1\nhead 2\nhead 3\nhead 4\n  20.00  0.05  20.48\n";
    std::vector<float> factor, counts;
    for (int i = 1; i <= 11; ++i) {
        // The factors run from 1.1 to 2.1 with a mean of 1.6, all different, so a value put at the
        // wrong point shows.
        factor.push_back(1.0f + 0.1f * i);
        counts.push_back(100.0f * i);
    }
    for (int i = 0; i < 11; ++i) {
        text += rt::Format_Text("(f6.2,f10.1)", factor[i], counts[i]);
        // Ends a line after the fifth, tenth and eleventh pair, the last line holding a single
        // pair.
        if (i % 5 == 4 || i == 10) text += "\n";
    }
    console_test::Write_File("raw.dat", text);
    Restore_Raw_Counts(1);
    double mean = 0;
    for (float f : factor) mean += f;
    mean /= 11.0;
    for (int i = 1; i <= 11; ++i) {
        EXPECT_FLOAT_EQ(pa.Y(i, 1), counts[i - 1]);
        EXPECT_FLOAT_EQ(pa.VAR(i, 1), factor[i - 1]);
        // The calculated profile is scaled by each point's factor over the mean factor: the first
        // point by 1.1 / 1.6 = 0.6875.
        EXPECT_NEAR(pa.YC(i, 1), yc[i - 1] * factor[i - 1] / mean, 1.0e-5f * (1.0f + yc[i - 1]));
    }
    // Point 12 lies past the scan's 11 points and must keep its old values.
    EXPECT_EQ(pa.Y(12, 1), y[11]);
    EXPECT_EQ(pa.YC(12, 1), yc[11]);
}

}  // namespace
