// The profile contribution file of a profile-matching run: read back by the engine's reader,
// its contributions rebuild the phase's profile at the written points.

#include "engine/output/spr_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/reflection_records.h"
#include "engine/control/phase_records.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/fast_structure_factor.h"
#include "engine/structure/magnetic_files.h"
#include "output_test_support.h"
#include "point_jobs.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using output_test::File_Text;
using output_test::Lines;
namespace fs = std::filesystem;

// A primitive cubic cell of 15 A: at high angles many peaks cover each point.
const point_jobs::Phase Big{
    "Big cell",
    "P m -3 m",
    15.0f,
    {"Cs     CS+1    0.00000  0.00000  0.00000  1.0000   0.02083   0   0   0    0"},
    0.002f};

// The squared structure factor of reflection r of the run's one phase from its atoms.
float Model_F2(int r) {
    const auto& pf = Phase_Flags;
    const std::int32_t code = std::abs(Reflection_Arrays.IREFS(r, 1));
    const quarnel::Vec3 x{{static_cast<float>((code / 65536) % 256 - 128),
                           static_cast<float>((code / 256) % 256 - 128),
                           static_cast<float>(code % 256 - 128)}};
    const float s = quarnel::Calc_Sinthl_Real(x, pf.Phase_Cell(1));
    float F2 = 0.0f;
    Calc_Crystal_SF_Fast(1, r, 1, pf.SF_Operator_Count(1), pf.Nat(1), 0, pf.Centric_Code(1), x(1),
                         x(2), x(3), s * s, F2);
    return F2;
}

struct Spr_Line {
    int k, i, nref1, nref2;
    float v[7];
    std::vector<float> contrib;
    std::vector<int> per_line;
};

std::vector<Spr_Line> Points_Of(const std::vector<std::string>& lines) {
    std::vector<Spr_Line> points;
    for (std::size_t at = 4; at < lines.size();) {
        Spr_Line p{};
        const std::string& l = lines[at++];
        p.k = std::stoi(l.substr(0, 6)), p.i = std::stoi(l.substr(6, 6));
        p.nref1 = std::stoi(l.substr(12, 6)), p.nref2 = std::stoi(l.substr(18, 6));
        for (int f = 0; f < 7; ++f) p.v[f] = std::stof(l.substr(24 + 12 * f, 12));
        const int nc = p.nref2 - p.nref1 + 1;
        while (static_cast<int>(p.contrib.size()) < nc && at < lines.size()) {
            const std::string& c = lines[at++];
            EXPECT_EQ(c.substr(0, 24), std::string(24, ' '));
            int count = 0;
            for (std::size_t col = 24; col + 12 <= c.size(); col += 12, ++count)
                p.contrib.push_back(std::stof(c.substr(col, 12)));
            p.per_line.push_back(count);
        }
        points.push_back(p);
    }
    return points;
}

// The reflections of phase `phase` with wavelength 1 in the order of pattern 1's list: entry k
// - 1 is the reflection of rank k.
std::vector<int> Ranked_Reflections(int phase) {
    std::vector<int> ranked;
    int total = 0;
    for (int n = 1; n <= Phase_Flags.Nph; ++n) total += Pattern_Block.Phase_Refl_Count(n, 1);
    for (int r = 1; r <= total; ++r) {
        const Reflection_Code c = Decode_Reflection_Code(Reflection_Arrays.IREFS(r, 1));
        if (c.phase == phase && c.wavelength == 1) ranked.push_back(r);
    }
    return ranked;
}

// Field 5 of every point is the scale times its contributions times the squared structure
// factors of the reflections its ranks name.
void Expect_Field_5_Is_The_Sum(const std::vector<Spr_Line>& points, int phase) {
    const std::vector<int> ranked = Ranked_Reflections(phase);
    const float scale = Phase_Pattern_Params.Phase_Param_Values(phase, phase_slot::Scale, 1);
    for (const Spr_Line& p : points) {
        const int nc = p.nref2 - p.nref1 + 1;
        ASSERT_EQ(static_cast<int>(p.contrib.size()), nc) << "point " << p.k;
        if (nc == 0) continue;
        ASSERT_GE(p.nref1, 1);
        ASSERT_LE(p.nref2, static_cast<int>(ranked.size())) << "point " << p.k;
        // The contributions are written to four decimals.
        double sigma = 0.0, rounding = 0.0;
        for (int j = 0; j < nc; ++j) {
            const double F2 = Reflection_Arrays.FF(ranked[p.nref1 - 1 + j], 1);
            sigma += scale * p.contrib[j] * F2;
            rounding += 5.0e-5 * std::fabs(scale * F2);
        }
        EXPECT_NEAR(p.v[0], sigma, 2.0e-3 * std::max(1.0, sigma) + 1.0e-3 + rounding)
            << "point " << p.k;
    }
}

class Spr_File : public ::testing::Test {
  protected:
    // Observed counts of the phase's simulation, fitted by profile matching without a refined
    // parameter.
    void Run_Matching(point_jobs::Job obs) {
        point_jobs::Job sim;
        sim.background = 20.0f;
        sim.phases = {Big};
        sim.dum = 1;
        point_jobs::Run(sim, "sim");
        obs.job = 0;
        obs.ins = 0;
        obs.background = 20.0f;
        if (obs.phases.empty()) {
            point_jobs::Phase matching = Big;
            matching.jbt = 2;
            obs.phases = {matching};
        }
        point_jobs::Run(obs, "job", "sim", ".sim");
    }

    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
};

TEST_F(Spr_File, ReadsBackAndItsContributionsRebuildThePhaseProfile) {
    console_test::Write_File("job.spr", "a file of the user's\n");
    point_jobs::Job obs;
    obs.ipr = -1;
    Run_Matching(obs);
    EXPECT_EQ(File_Text("job.spr.bak"), "a file of the user's\n");
    const auto lines = Lines(File_Text("job.spr"));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0], "! Npoi  Neff x-unit");
    EXPECT_EQ(lines[2],
              "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      "
              "2theta     2theta1     2theta2");
    const std::vector<Spr_Line> points = Points_Of(lines);
    const int npoi = std::stoi(lines[1].substr(0, 6));
    ASSERT_EQ(static_cast<int>(points.size()), npoi);
    ASSERT_GT(npoi, 50);

    const auto& ra = Reflection_Arrays;
    const auto& pa = Point_Arrays;
    const float scale = Big.scale;
    bool seventeen = false;
    for (const Spr_Line& p : points) {
        const int nc = p.nref2 - p.nref1 + 1;
        ASSERT_EQ(static_cast<int>(p.contrib.size()), nc) << "point " << p.k;
        // Eight a line, the last line holding the rest.
        for (std::size_t l = 0; l + 1 < p.per_line.size(); ++l) EXPECT_EQ(p.per_line[l], 8);
        if (!p.per_line.empty()) {
            EXPECT_EQ(p.per_line.back(), nc - 8 * int(p.per_line.size() - 1));
        }
        seventeen |= nc == 17 && p.per_line.size() == 3;
        // One phase with one wavelength: the ranks are the reflections' numbers.
        double sigma = 0.0;
        for (int j = 0; j < nc; ++j) sigma += scale * p.contrib[j] * ra.FF(p.nref1 + j, 1);
        EXPECT_NEAR(p.v[0], sigma, 2.0e-3 * std::max(1.0, sigma) + 1.0e-3) << "point " << p.k;
        // The contributions rebuild the phase's profile at the point: the cycle formed it from
        // the model's intensities, before the cycle's profile-matching update that field 5
        // carries. The file takes every reflection of the point's range where the cycle cuts
        // each peak at Wdt widths: the tails beyond the cut add under 1 %.
        double model = 0.0;
        for (int j = 0; j < nc; ++j) model += scale * p.contrib[j] * Model_F2(p.nref1 + j);
        const double bragg = pa.YC(p.i, 1) - pa.BK(p.i, 1);
        EXPECT_NEAR(model, bragg, 1.0e-2 * std::max(1.0, bragg) + 2.0e-3) << "point " << p.k;
        EXPECT_GE(model, bragg - 2.0e-3 * std::max(1.0, bragg)) << "point " << p.k;
        // Field 7 the net observed counts.
        EXPECT_NEAR(p.v[2], std::max(0.0f, pa.Y(p.i, 1) - pa.BK(p.i, 1)), 2.0e-3);
        EXPECT_NEAR(p.v[4], pa.TXV(p.i, 1), 1.0e-3);
        if (nc > 0) {
            EXPECT_NEAR(p.v[5], ra.REFS(p.nref1, refs_column::profile::Position, 1), 1.0e-3);
        }
    }
    EXPECT_TRUE(seventeen);

    // The engine's reader takes the same points and contributions.
    Run_Controls.Num_Ref = 0;
    Read_Spr_File("job");
    const Spr_Profile_Record& spr = Spr_Profile_Data;
    ASSERT_EQ(spr.Npoi, npoi);
    ASSERT_EQ(spr.Points.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_FLOAT_EQ(spr.Points[k].Yobs, points[k].v[0]);
        EXPECT_FLOAT_EQ(spr.Points[k].Sigma2, points[k].v[1]);
        EXPECT_FLOAT_EQ(spr.Points[k].Background, points[k].v[3]);
        EXPECT_FLOAT_EQ(spr.Points[k].Abscissa, points[k].v[4]);
        ASSERT_EQ(spr.Points[k].Contrib.size(), points[k].contrib.size());
        for (std::size_t j = 0; j < points[k].contrib.size(); ++j)
            EXPECT_FLOAT_EQ(spr.Points[k].Contrib[j], points[k].contrib[j]);
    }
}

TEST_F(Spr_File, NoFileWithoutAProfileMatchingPhaseOrWithEveryReflectionExcluded) {
    point_jobs::Job obs;
    obs.ipr = -1;
    obs.phases = {Big};
    Run_Matching(obs);
    EXPECT_FALSE(fs::exists("job.spr"));
    EXPECT_NE(console.text().find("no profile-matching phase"), std::string::npos);

    // Excluded regions over every reflection's position leave no point to write.
    point_jobs::Job matching;
    matching.ipr = -1;
    Run_Matching(matching);
    fs::remove("job.spr");
    Pattern_Block.Nex(1) = 1;
    Pattern_Block.Excl_Low(1, 1) = 0.0f;
    Pattern_Block.Excl_High(1, 1) = 180.0f;
    Write_SPR_File(1, Pattern_Block.NPTS(1));
    EXPECT_FALSE(fs::exists("job.spr"));
    EXPECT_NE(console.text().find("no reflection of the profile-matching phase"),
              std::string::npos);

    // An energy-dispersive pattern: the two header lines alone, and a message.
    Pattern_Block.Nex(1) = 0;
    Pattern_Block.Uni(1) = 2;
    Write_SPR_File(1, Pattern_Block.NPTS(1));
    Pattern_Block.Uni(1) = 0;
    const auto lines = Lines(File_Text("job.spr"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "! Npoi  Neff x-unit");
    EXPECT_EQ(lines[1].substr(12, 6), "     2");
    EXPECT_NE(console.text().find("energy-dispersive"), std::string::npos);
}

// The cycle tests' nickel model of a time-of-flight pattern.
std::string Nickel_Model() {
    const fs::path model =
        fs::path(TEST_DATA_DIR) / ".." / "cycle" / "tof_nickel" / "nickel_model.zid";
    return File_Text(model.string());
}

// Runs the control file `model` as job nickel_model on flat time-of-flight data.
void Run_Nickel_Job(const std::string& model) {
    console_test::Write_File("nickel_model.zid", model);
    std::string data = "nickel, time of flight\n!\n!\n!\n!\n!\n";
    for (int i = 0; i <= 1000; ++i)
        data +=
            std::to_string(3500 + 8 * i) + ".0 " + std::to_string(200 + i % 7 * 30) + ".0 14.0\n";
    console_test::Write_File("nickel.dat", data);
    Run_File_Names(0) = "nickel_model";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
}

TEST_F(Spr_File, ATimeOfFlightJobOfOnePhaseWritesTheNetCountsAndTheCalculatedProfile) {
    // The cycle tests' nickel model as a profile-matching job on flat data.
    std::string text = Nickel_Model();
    const std::string phase_line = "   1   0   0   0   0   0   0      0.0000   0   0";
    const std::string output_line = "   0   0   0   0   0   0   0  10   0   0   0";
    ASSERT_NE(text.find(phase_line), std::string::npos);
    ASSERT_NE(text.find(output_line), std::string::npos);
    text.replace(text.find(phase_line), phase_line.size(),
                 "   1   0   0   2   0   0   0      0.0000   0   0");
    text.replace(text.find(output_line), output_line.size(),
                 "  -1   0   0   0   0   0   0  10   0   0   0");
    ASSERT_NO_FATAL_FAILURE(Run_Nickel_Job(text));
    const auto lines = Lines(File_Text("nickel_model.spr"));
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(12, 6), "     1");
    EXPECT_EQ(lines[2].substr(78), "   TOF        TOF1        TOF2");
    const auto& pa = Point_Arrays;
    const std::vector<Spr_Line> points = Points_Of(lines);
    ASSERT_FALSE(points.empty());
    for (const Spr_Line& p : points) {
        // One phase: field 5 the net observed counts, field 7 the calculated profile.
        const float net = std::max(0.0f, pa.Y(p.i, 1) - pa.BK(p.i, 1));
        EXPECT_NEAR(p.v[0], net, 2.0e-3f) << "point " << p.k;
        const float bragg = pa.YC(p.i, 1) - pa.BK(p.i, 1);
        EXPECT_NEAR(p.v[2], bragg, 2.0e-3f + 1.0e-5f * bragg) << "point " << p.k;
    }
}

// A time-of-flight job of two phases, the profile-matching one second: field 5 is the sum of
// its contributions, field 7 the net observed counts, and the ranks count its own reflections.
TEST_F(Spr_File, ATimeOfFlightJobOfTwoPhasesWritesTheSumAndTheNetCounts) {
    std::string text = Nickel_Model();
    const std::string phases_line = "   1   0   0   0   0   0   0\n!Job";
    const std::string output_line = "   0   0   0   0   0   0   0  10   0   0   0";
    const std::string phase_start =
        "!-------------------------------------------------------------------------------\n!  Data "
        "for PHASE";
    const std::string phase_end = "!  2Th1/TOF1";
    for (const std::string& piece : {phases_line, output_line, phase_start, phase_end})
        ASSERT_NE(text.find(piece), std::string::npos) << piece;
    text.replace(text.find(phases_line), phases_line.size(), "   2   0   0   0   0   0   0\n!Job");
    text.replace(text.find(output_line), output_line.size(),
                 "  -1   0   0   0   0   0   0  10   0   0   0");
    const std::size_t from = text.find(phase_start), to = text.find(phase_end);
    std::string nickel = text.substr(from, to - from);
    std::string other = nickel;
    const std::string cell = "  3.524000  3.524000  3.524000";
    const std::string kind = "   1   0   0   0   0   0   0      0.0000   0   0";
    ASSERT_NE(other.find(cell), std::string::npos);
    ASSERT_NE(nickel.find(kind), std::string::npos);
    other.replace(other.find(cell), cell.size(), "  3.615000  3.615000  3.615000");
    nickel.replace(nickel.find(kind), kind.size(),
                   "   1   0   0   2   0   0   0      0.0000   0   0");
    text.replace(from, to - from, other + nickel);
    ASSERT_NO_FATAL_FAILURE(Run_Nickel_Job(text));
    ASSERT_EQ(Phase_Flags.Nph, 2);
    ASSERT_GT(Pattern_Block.Phase_Refl_Count(1, 1), 0);
    const auto lines = Lines(File_Text("nickel_model.spr"));
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(12, 6), "     1");
    const std::vector<Spr_Line> points = Points_Of(lines);
    ASSERT_GT(points.size(), 3u);
    Expect_Field_5_Is_The_Sum(points, 2);
    const auto& pa = Point_Arrays;
    bool covered = false;
    for (const Spr_Line& p : points) {
        const float net = std::max(0.0f, pa.Y(p.i, 1) - pa.BK(p.i, 1));
        EXPECT_NEAR(p.v[2], net, 2.0e-3f) << "point " << p.k;
        covered |= p.nref2 >= p.nref1 && p.v[0] > 1.0f;
    }
    EXPECT_TRUE(covered);
}

// With a second wavelength only the first wavelength's reflections are ranked and written: the
// ranks are not the reflections' places in the list, which holds both.
TEST_F(Spr_File, WithASecondWavelengthTheRanksCountTheFirstWavelengthsReflections) {
    point_jobs::Job obs;
    obs.ipr = -1;
    obs.lambda2 = 1.544390f;
    obs.ratio = 0.5f;
    Run_Matching(obs);
    const std::vector<int> ranked = Ranked_Reflections(1);
    ASSERT_GT(ranked.size(), 10u);
    ASSERT_GT(Pattern_Block.Phase_Refl_Count(1, 1), static_cast<int>(ranked.size()) + 10);
    const auto lines = Lines(File_Text("job.spr"));
    ASSERT_GT(lines.size(), 5u);
    const std::vector<Spr_Line> points = Points_Of(lines);
    ASSERT_GT(points.size(), 50u);
    Expect_Field_5_Is_The_Sum(points, 1);
    // A point's first contribution sits where its rank's reflection does.
    for (const Spr_Line& p : points) {
        if (p.nref2 < p.nref1) continue;
        EXPECT_NEAR(p.v[5],
                    Reflection_Arrays.REFS(ranked[p.nref1 - 1], refs_column::profile::Position, 1),
                    1.0e-3)
            << "point " << p.k;
    }
    EXPECT_GE(points.back().nref2, static_cast<int>(ranked.size()) / 2);
}

}  // namespace
