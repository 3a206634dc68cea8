// The LaMnO3 example refined end to end: a nuclear Pnma phase and a magnetic phase of Mn with
// its moments along a (Pn'ma', k = 0) given by operators and moment matrices, against the BT-1
// pattern at 50 K. The bar is the published refinement of the same data (Rwp 5.95 %, a moment
// of 3.66 muB along a) and the published cell.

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

// The shipped job in the current (scratch) directory with its text edited by `edit`. The
// example converges in 11 cycles; a cap keeps a broken build from running 50.
template <class Edit>
void Prepare_Job(Edit edit, const std::string& cycles = "  15") {
    const fs::path job = fs::path(EXAMPLES_DIR) / "lamno3";
    std::string text = console_test::Read_File(job / "lamno3.zid");
    const auto replace = [&text](const std::string& from, const std::string& to) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    };
    replace("  50  0.10  1.00", cycles + "  0.10  1.00");
    edit(replace);
    console_test::Write_File("lamno3.zid", text);
    fs::copy_file(job / "LaMnO3_50k.gsas", "LaMnO3_50k.gsas");
    Run_File_Names(0) = "lamno3";
    Engine_Error = false;
}

TEST(Refine_LaMnO3, ExampleConvergesBelowThePublishedRwpWithThePublishedMoment) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Prepare_Job([](auto&) {});
    ASSERT_NO_THROW(Run_Job(0));

    const std::string shown = console.text();
    EXPECT_NE(shown.find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_LE(Pattern_Reliability[1].All.Rwp, 5.95f);
    EXPECT_NE(shown.find(" => Magnetic R-factor:"), std::string::npos);

    // Atom 5 is the Mn of the magnetic phase: the moment along a; b and c were held at 0.
    const auto& x = Atom_Arrays.xl;
    EXPECT_NEAR(x(5, 6), 3.66f, 0.2f);
    EXPECT_EQ(x(5, 7), 0.0f);
    EXPECT_EQ(x(5, 8), 0.0f);
    // One Biso for Mn in both phases, one cell for both.
    EXPECT_EQ(x(5, 4), x(2, 4));
    const float published[3] = {5.7327f, 7.67381f, 5.53544f};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(Pattern_Block.Saved_Cell(1, k, 1), published[k - 1], 0.005f) << k;
        EXPECT_EQ(Pattern_Block.Saved_Cell(2, k, 1), Pattern_Block.Saved_Cell(1, k, 1)) << k;
    }
    // The published La and O positions, to a few of their standard deviations.
    EXPECT_NEAR(x(1, 1), 0.04820f, 6.0e-4f);
    EXPECT_NEAR(x(1, 3), -0.00784f, 6.0e-4f);
    EXPECT_NEAR(x(4, 1), 0.30530f, 6.0e-4f);
    EXPECT_NEAR(x(4, 2), 0.03865f, 6.0e-4f);
    EXPECT_NEAR(x(4, 3), 0.72484f, 6.0e-4f);
}

// A moment restraint of the magnetic phase, read from the control file, pulls the moment of the
// matching atoms (type MMN3, code "MM") to its value when its sigma is small: a few cycles
// bring it there from the starting moment of 1 muB.
TEST(Refine_LaMnO3, MomentRestraintOfTheControlFileHoldsTheMoment) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Prepare_Job(
        [](auto& replace) {
            replace("   1   0   0   1  -1   0   0      0.0000   0   0",
                    "   1   0   1   1  -1   0   0      0.0000   0   0");
            replace("!  2Th1/TOF1",
                    "! Soft moment constraints:\nMM    4.000   0.002\n!  2Th1/TOF1");
        },
        "   4");
    ASSERT_NO_THROW(Run_Job(0));
    EXPECT_NEAR(Atom_Arrays.xl(5, 6), 4.0f, 0.01f);
    EXPECT_NE(console_test::Read_File("lamno3.out").find(" => Restraints(mag):"),
              std::string::npos);
}

}  // namespace
