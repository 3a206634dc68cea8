// A time-of-flight job end to end through the run sequence: fcc nickel at a 150 degree bank
// with back-to-back exponential peaks. The job's model is first calculated by the engine itself
// on the job's points (no parameter refined), the pattern written as the job's data file, and
// the job refined from a perturbed start back to its model. The cell starts at its value,
// refined with the rest: the reflections' intensity factors (d^4) are fixed at the set-up from
// the starting cell, and a scale would take up their change.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_tof.h"
#include "objective_check.h"
#include "round_trip_job.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using cycle_test::Run_Code;

const fs::path Job_Dir = fs::path(__FILE__).parent_path() / "tof_nickel";

// An X, Y, sigma file over the job's range, 3.5 to 11.5 ms in steps of 8 microseconds.
void Write_Data(const std::vector<double>& y) {
    cycle_test::Write_TOF_Data("nickel.dat", "nickel, time of flight", y);
}

TEST(Refine_TOF, NoiselessPatternIsRefinedBackToItsModel) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    fs::copy_file(Job_Dir / "nickel_model.zid", "nickel_model.zid");
    fs::copy_file(Job_Dir / "nickel.zid", "nickel.zid");
    // The model on the job's points; the flat counts lie above the background, which a refined
    // pattern clips at its largest count.
    Write_Data(std::vector<double>(1001, 1.0e6));
    ASSERT_NO_THROW(Run_Code("nickel_model"));
    ASSERT_EQ(Pattern_Block.NPTS(1), 1001);
    // The end of the run leaves the total calculated profile, background included, in YC.
    const cycle_test::Calculated_Pattern model = cycle_test::Calculated_Points();
    // Peaks well above the background of about 150.
    ASSERT_GT(model.top, 500.0);
    Write_Data(model.y);

    ASSERT_NO_THROW(Run_Code("nickel"));
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    const auto phase = [](int s) { return Phase_Pattern_Params.Phase_Param_Values(1, s, 1); };
    const auto global = [](int s) { return Global_Params.Global_Param_Values(s, 1); };
    EXPECT_NEAR(phase(1), 100.0f, 1.0e-4f * 100.0f);  // Scale
    // The zero to 1e-4 of the peaks' width (25 microseconds); single-precision flight times
    // near 10 ms are rounded to 1e-3.
    EXPECT_NEAR(global(1), 2.0f, 2.5e-3f);
    EXPECT_NEAR(Pattern_Block.Saved_Cell(1, 1, 1), 3.524f, 1.0e-4f * 3.524f);
    EXPECT_NEAR(phase(4), 30.0f, 1.0e-4f * 30.0f);            // Sig-1
    EXPECT_NEAR(phase(35), 0.03f, 1.0e-4f * 0.03f);           // Beta0
    EXPECT_NEAR(phase(36), 0.3f, 1.0e-4f * 0.3f);             // Alpha1
    EXPECT_NEAR(Atom_Arrays.xl(1, 4), 0.4f, 1.0e-4f * 0.4f);  // Biso
    EXPECT_NEAR(global(14), 150.0f, 1.0e-4f * 150.0f);        // Bck_0
    EXPECT_NEAR(global(15), 40.0f, 1.0e-4f * 40.0f);          // Bck_1
}

}  // namespace

namespace {

// The job's points with the peak parameters of each reflection when a point first reaches it,
// as the cycle takes them: the calculated pattern (background included) and, when asked, DERIV
// of every refined parameter at every point.
std::vector<double> Pattern_Of_Job(std::vector<std::vector<double>>* derivs) {
    auto& pb = Pattern_Block;
    const int maxr = Dimensions.MaxREFLX, n = pb.NPTS(1);
    const int refined = Run_Controls.Num_Refined_Params;
    std::vector<double> y(static_cast<std::size_t>(n) + 1, 0.0);
    if (derivs) derivs->assign(refined + 1, y);
    Calc_Cycle_Background(1);
    int fg = 0, fl = 0, next = 1;
    for (int i = 1; i <= n; ++i) {
        const int kr = Point_Arrays.KR(i, 1);
        pb.First_Refl_At_Point(1) = kr % maxr;
        pb.Last_Refl_At_Point(1) = (kr / maxr) % maxr;
        for (; pb.First_Refl_At_Point(1) != 0 && next <= pb.Last_Refl_At_Point(1); ++next)
            Calc_TOF_Peak_Params(next, 1, fg, fl);
        int point = i;
        Calc_TOF_Profile(point, 1, Point_Arrays.TXV(i, 1));
        y[static_cast<std::size_t>(i)] = Point_Arrays.YC(i, 1) + Get_Point_Background(i, 1);
        if (derivs)
            for (int k = 1; k <= refined; ++k)
                (*derivs)[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                    Parameter_Arrays.DERIV(k);
    }
    return y;
}

// The time-of-flight job read and set up without a cycle: its weighted sum of squares is a
// function of its point and windows alone (objective_check.h).
TEST(Refine_TOF, TheSumOfAPointIsTheSameWhateverWasCalculatedBeforeIt) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    fs::copy_file(Job_Dir / "nickel_model.zid", "nickel_model.zid");
    std::string job = console_test::Read_File(Job_Dir / "nickel.zid");
    const std::string ncy = "\n  60  0.001";
    ASSERT_NE(job.find(ncy), std::string::npos);
    job.replace(job.find(ncy), ncy.size(), "\n   0  0.001");
    console_test::Write_File("nickel.zid", job);
    Write_Data(std::vector<double>(1001, 1.0e6));
    ASSERT_NO_THROW(Run_Code("nickel_model"));
    std::vector<double> y = cycle_test::Calculated_Points().y;
    for (std::size_t i = 0; i < y.size(); ++i) y[i] *= 1.0 + 0.02 * std::sin(0.37 * double(i));
    Write_Data(y);
    ASSERT_NO_THROW(Run_Code("nickel"));
    ASSERT_GT(Run_Controls.Num_Refined_Params, 0);
    cycle_test::Expect_Sum_Is_A_Function_Of_The_Point("time of flight, nickel");
}


// The atom's displacement parameter reaches the pattern through the structure factor and the
// time-of-flight corrections: its derivative, and the scale's, against central differences of
// the job's own pattern.
TEST(Refine_TOF, AtomAndScaleDerivativesOfTheJobAgreeWithCentralDifferences) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::string job = console_test::Read_File(Job_Dir / "nickel.zid");
    const std::string cycles = "  60  0.001";
    ASSERT_NE(job.find(cycles), std::string::npos);
    job.replace(job.find(cycles), cycles.size(), "   1  0.001");
    console_test::Write_File("nickel.zid", job);
    Write_Data(std::vector<double>(1001, 1000.0));
    // One cycle against flat data ends far from a fit, which the run reports as a failure; the
    // job stays set up.
    try {
        Run_Code("nickel");
    } catch (const Run_Stop& s) {
        EXPECT_STREQ(s.what(), " The refinement ended far from a fit: no results were written");
    }
    // Refined parameters 1 (Scale) and 7 (Biso of Ni1).
    ASSERT_EQ(Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1), 1);
    ASSERT_EQ(Atom_Arrays.xl_Number(1, 4), 7);
    // The cycle against flat data drives the scale towards zero, where the peaks drown in the
    // rounding of the background: compare the derivatives at a scale that makes peaks.
    Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = 40.0f;
    std::vector<std::vector<double>> analytic;
    Pattern_Of_Job(&analytic);
    struct Case {
        int number;
        float* value;
        float step;
    };
    for (const Case& c : {Case{1, &Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 0.1f},
                          Case{7, &Atom_Arrays.xl(1, 4), 0.01f}}) {
        const float v0 = *c.value;
        *c.value = v0 + c.step;
        const auto up = Pattern_Of_Job(nullptr);
        *c.value = v0 - c.step;
        const auto down = Pattern_Of_Job(nullptr);
        *c.value = v0;
        double worst = 0.0, largest = 0.0;
        for (std::size_t i = 1; i < up.size(); ++i) {
            const double fd = (up[i] - down[i]) / (2.0 * c.step);
            largest = std::max(largest, std::fabs(fd));
            worst =
                std::max(worst, std::fabs(fd - analytic[static_cast<std::size_t>(c.number)][i]));
        }
        EXPECT_GT(largest, 0.0);
        EXPECT_LE(worst, 1.0e-3 * largest) << "parameter " << c.number;
    }
}

}  // namespace
