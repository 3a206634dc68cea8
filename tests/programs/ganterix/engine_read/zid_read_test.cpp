// The control files that ganterix writes per solution are profile-matching jobs of the
// refinement engine: each one is read here by the engine's own control-file reader.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/control/zid_reader.h"
#include "engine/control/zid_test_support.h"
#include "engine/storage/data_model.h"
#include "engine/storage/phase_pattern_params.h"
#include "ganterix.h"
#include "numerics/findfmt.h"

namespace {

constexpr double rad = 3.14159265358979323846 / 180;

// The writer takes no cell or peak list as an argument: it works from ganterix's global state, so
// Set_Job must have run first. The process number in the name keeps test programs running at once
// in one folder from overwriting each other's file, which is removed as soon as its text is in
// memory.
std::string Written_Control_File(const ganterix::Instrument_Profile& profile) {
    const std::string name = "ganterix_engine_read_" + std::to_string(::getpid()) + ".zid";
    ganterix::Write_ZID_Solutions(name, profile);
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(name.c_str());
    return text.str();
}

// The reset comes first, so a test fills background or irf after this call, not before it.
void Set_Job(const std::array<float, 6>& cell, const std::string& system) {
    ganterix::Reset_Run_State();
    ganterix::job.lambda1 = ganterix::job.lambda2 = 1.540598f;
    ganterix::job.ratio = 1.0f;
    ganterix::job.instrument = 0;
    // The positions are out of order on purpose of the range check: the lowest, 12.25, is second
    // and the highest, 44.75, fourth, so taking the first and last entries as the ends would give
    // 21.5 and 18.0. The lists are filled from index 1.
    const float positions[5] = {21.5f, 12.25f, 30.0f, 44.75f, 18.0f};
    for (int i = 1; i <= 5; ++i) {
        ganterix::job.raw_position[i] = positions[i - 1];
        ganterix::job.column4[i] = 10.0f * static_cast<float>(i);
    }
    ganterix::job.raw_count = 5;
    ganterix::solution.cell = cell;
    ganterix::solution.system = system;
    ganterix::Laue_Symbol_Of_System(system, ganterix::solution.laue_symbol);
    ganterix::solution.zero_shift = -0.0125f;
}

// The reciprocal metric of a cell, 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
std::array<double, 6> Metric(const std::array<float, 6>& cell) {
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad),
                 cg = std::cos(cell[5] * rad);
    const double sa = std::sin(cell[3] * rad), sb = std::sin(cell[4] * rad),
                 sg = std::sin(cell[5] * rad);
    // The cell volume is a b c sqrt(w). With three right angles w is 1; angles that close no cell
    // make it zero or negative, and the divisions below then give no finite metric.
    const double w = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
    const double as = b * c * sa / (a * b * c * std::sqrt(w)),
                 bs = a * c * sb / (a * b * c * std::sqrt(w)),
                 cs = a * b * sg / (a * b * c * std::sqrt(w));
    // Cosines of the reciprocal angles. With alpha and gamma at 90 and beta at 110.199, cbs is
    // -cos(beta) = 0.3453, while cas and cgs vanish but for rounding.
    const double cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg),
                 cgs = (ca * cb - cg) / (sa * sb);
    return {as * as, bs * bs, cs * cs, 2 * bs * cs * cas, 2 * as * cs * cbs, 2 * as * bs * cgs};
}

// After reading, the six slots from Cell_A hold the reciprocal metric and not the cell edges and
// angles, in the order Metric returns. The absolute 2e-6 serves the terms that are zero, where a
// relative tolerance alone would allow nothing.
void Expect_Cell(const std::array<float, 6>& cell) {
    const auto m = Metric(cell);
    for (int p = 0; p < 6; ++p)
        EXPECT_NEAR(
            engine::Phase_Pattern_Params.Phase_Param_Values(1, engine::phase_slot::Cell_A + p, 1),
            m[p], 2e-6 + 1e-5 * std::fabs(m[p]))
            << "metric slot " << p;
}

TEST(ZID_Per_Solution, MonoclinicXRayJobWithBackgroundPointsReadsAsProfileMatching) {
    const std::array<float, 6> cell{8.1557f, 5.958f, 7.3281f, 90.0f, 110.199f, 90.0f};
    Set_Job(cell, "Monocl.");
    ganterix::background.two_theta = {10.0f, 20.0f, 30.0f};
    ganterix::background.intensity = {105.5f, 98.25f, 80.0f};
    ganterix::background.Nba = 3;
    ganterix::background.present = true;
    const std::string text = Written_Control_File({1, false});
    zid_test::Control_File file(text);
    zid_test::Message_Capture messages;
    engine::Read_ZID_File();
    // Stops the test here on a reading error, as the checks below look at global blocks that a
    // failed reading need not have filled; the control file is printed with the failure.
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << text;
    const auto& pb = engine::Pattern_Block;
    EXPECT_EQ(pb.Job(1), 0);
    EXPECT_EQ(pb.Npr(1), 5);
    EXPECT_EQ(engine::Phase_Flags.Nph, 1);
    EXPECT_EQ(pb.Nba(1), 3);
    EXPECT_FLOAT_EQ(pb.Bkg_Pos(2, 1), 20.0f);
    // Two regions: one ending at 9.0, the other from 48.0 to 180.0.
    EXPECT_EQ(pb.Nex(1), 2);
    EXPECT_EQ(pb.Prf(1), 3);
    EXPECT_EQ(engine::Run_Controls.NCY, 10);
    // Equal wavelengths: the monochromator angle of a conventional diffractometer.
    EXPECT_FLOAT_EQ(pb.Cthm(1), 0.79f);
    EXPECT_FLOAT_EQ(pb.Lambda(1, 1), 1.540598f);
    // Observed positions 12.25 .. 44.75: a tenth of the spread, 3.25, beyond each end.
    EXPECT_FLOAT_EQ(pb.Excl_High(1, 1), 9.0f);
    EXPECT_FLOAT_EQ(pb.Excl_Low(2, 1), 48.0f);
    EXPECT_FLOAT_EQ(pb.Excl_High(2, 1), 180.0f);
    EXPECT_EQ(engine::Phase_Flags.Jbt(1), 2);
    EXPECT_EQ(engine::Phase_Flags.Nat(1), 0);
    // Set_Job is given only the system, "Monocl."; the symbol read back follows from it, as
    // "Tricl." gives "P -1" in the next test.
    EXPECT_EQ(engine::Phase_Flags.Space_Group_Symbol(1), "P 2/m");
    EXPECT_FLOAT_EQ(
        engine::Phase_Pattern_Params.Phase_Param_Values(1, engine::phase_slot::Scale, 1), 0.0001f);
    EXPECT_FLOAT_EQ(engine::Phase_Pattern_Params.Phase_Param_Values(1, engine::phase_slot::W, 1),
                    0.009f);
    Expect_Cell(cell);
}

TEST(ZID_Per_Solution, TriclinicNeutronJobFromResolutionFileReadsWithItsRange) {
    const std::array<float, 6> cell{5.19f, 12.59f, 13.01f, 117.13f, 95.26f, 99.44f};
    Set_Job(cell, "Tricl.");
    ganterix::irf.job_type = 1;
    ganterix::irf.profile = 7;
    ganterix::irf.thmin = 5.0f;
    ganterix::irf.step = 0.05f;
    ganterix::irf.thmax = 150.0f;
    // Differs from the 1.540598 that Set_Job puts in the job, so the wavelength check below tells
    // which of the two was written.
    ganterix::irf.wave = {1.594f, 1.594f, 0.0f};
    ganterix::irf.resolution = {0.2f, -0.3f, 0.15f, 0.0f, 0.05f, 0.0f};
    const std::string text = Written_Control_File({-1, false});
    zid_test::Control_File file(text);
    zid_test::Message_Capture messages;
    engine::Read_ZID_File();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << text;
    const auto& pb = engine::Pattern_Block;
    EXPECT_EQ(pb.Job(1), 1);
    EXPECT_EQ(pb.Npr(1), 7);
    // No background points are set after the reset, unlike the three of the test above.
    EXPECT_EQ(pb.Nba(1), 0);
    EXPECT_FLOAT_EQ(pb.Thmin(1), 5.0f);
    EXPECT_FLOAT_EQ(pb.Step(1), 0.05f);
    EXPECT_FLOAT_EQ(pb.Thmax(1), 150.0f);
    EXPECT_FLOAT_EQ(pb.Wdt(1), 10.0f);
    EXPECT_FLOAT_EQ(pb.Lambda(1, 1), 1.594f);
    EXPECT_EQ(engine::Phase_Flags.Space_Group_Symbol(1), "P -1");
    EXPECT_FLOAT_EQ(
        engine::Phase_Pattern_Params.Phase_Param_Values(1, engine::phase_slot::Scale, 1), 1.0f);
    EXPECT_FLOAT_EQ(engine::Phase_Pattern_Params.Phase_Param_Values(1, engine::phase_slot::Y, 1),
                    0.05f);
    // No angle is 90 here, so all three cross terms are non-zero and distinct: a swap or a lost
    // sign among them shows, where the monoclinic cell tests only the hl term.
    Expect_Cell(cell);
}

}  // namespace
