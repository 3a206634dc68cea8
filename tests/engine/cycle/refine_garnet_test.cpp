// The garnet example refined end to end through the run sequence: control file, set-up, cycles
// to convergence and the end-of-run output, in a scratch copy of the example job. The bar is the
// published refinement of the same data (Rwp 5.18 % with 20 parameters) and its refined model.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

TEST(Refine_Garnet, ExampleConvergesBelowThePublishedRwp) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
    fs::copy_file(job / "garnet.zid", "garnet.zid");
    fs::copy_file(job / "garnet.raw", "garnet.raw");
    const std::string shipped = console_test::Read_File("garnet.zid");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));

    const auto& f = Pattern_Reliability[1];
    EXPECT_LE(f.All.Rwp, 5.18f);
    EXPECT_LT(Pattern_Block.Pattern_Chi2(1), 3.79f);  // the published reduced chi-square
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    // The refined model: Fe on the octahedral site 0.577(9) and on the tetrahedral 0.299(7),
    // O at (-0.02942, 0.05390, 0.15059)(6-7), a = 12.1817(2) A.
    const auto& x = Atom_Arrays.xl;
    EXPECT_NEAR(x(2, 5) / (16.0f / 96.0f), 0.577f, 0.03f);
    EXPECT_NEAR(x(5, 5) / (24.0f / 96.0f), 0.299f, 0.03f);
    EXPECT_NEAR(x(6, 1), -0.02942f, 3.0e-4f);
    EXPECT_NEAR(x(6, 2), 0.05390f, 3.0e-4f);
    EXPECT_NEAR(x(6, 3), 0.15059f, 3.0e-4f);
    EXPECT_NEAR(Pattern_Block.Saved_Cell(1, 1, 1), 12.1817f, 0.005f);
    // The control file was rewritten with the refined values; the shipped one is the backup.
    EXPECT_NE(console_test::Read_File("garnet.zid"), shipped);
    EXPECT_EQ(console_test::Read_File("garnet.bak"), shipped);
}

}  // namespace

namespace {

// A refined parameter that no calculation reaches (a strain parameter without a strain model) is
// held in every cycle with a warning naming it: the run refines the others as without it and
// ends normally, the control file rewritten with its backup beside it; its shifts pass their
// test, but with a parameter whose derivative is missing no convergence is claimed, and the end
// names the parameter.
TEST(Refine_Garnet, ParameterThatNothingReachesIsHeldAndTheRunEndsNormally) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
    std::string text = console_test::Read_File(job / "garnet.zid");
    const std::string counts = "      23    !Number of refined parameters";
    const std::string scale_codes = "   101.00000     0.000     0.000     0.000";
    ASSERT_NE(text.find(counts), std::string::npos);
    ASSERT_NE(text.find(scale_codes), std::string::npos);
    text.replace(text.find(counts), counts.size(), "      24    !Number of refined parameters");
    text.replace(text.find(scale_codes), scale_codes.size(),
                 "   101.00000     0.000     0.000   241.000");
    console_test::Write_File("garnet.zid", text);
    fs::copy_file(job / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    // As if a job of two patterns had run before in the same process: this job's files carry no
    // pattern suffix all the same.
    File_Suffix_Mode = true;
    File_Suffix = "_1";
    ASSERT_NO_THROW(Run_Job(0));
    EXPECT_TRUE(fs::exists("garnet.out"));
    EXPECT_TRUE(fs::exists("garnet.prf"));
    EXPECT_FALSE(fs::exists("garnet_1.prf"));
    const std::string shown = console.text();
    EXPECT_NE(shown.find(" WARNING: no derivative of Strain1_ph1_pat1, held in this cycle"),
              std::string::npos);
    EXPECT_EQ(shown.find("Convergence reached"), std::string::npos);
    EXPECT_NE(shown.find(" No convergence: the shifts pass their test, but Strain1_ph1_pat1 has no "
                         "derivative at the best point (held)"),
              std::string::npos);
    EXPECT_LE(Pattern_Reliability[1].All.Rwp, 5.18f);  // as the example without it
    EXPECT_EQ(Parameter_Arrays.SVALX(24), 0.0f);
    EXPECT_EQ(console_test::Read_File("garnet.bak"), text);
}

}  // namespace
