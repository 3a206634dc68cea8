// The fluoroapatite example refined end to end through the run sequence, in a scratch copy of
// the example job. The bar is the published refinement of the same laboratory X-ray data
// (Rwp 10.38 % with 34 parameters, reduced chi-square 3.44) and its refined structure.

#include <gtest/gtest.h>

#include <cmath>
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

TEST(Refine_Fap, ExampleConvergesBelowThePublishedRwp) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "fap";
    fs::copy_file(job / "fap.zid", "fap.zid");
    fs::copy_file(job / "FAP.XRA", "FAP.XRA");
    Run_File_Names(0) = "fap";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));

    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    const auto& f = Pattern_Reliability[1];
    EXPECT_LE(f.All.Rwp, 10.38f);
    EXPECT_LT(Pattern_Block.Pattern_Chi2(1), 3.44f);
    // The published structure, within about two of its standard deviations: Ca1 z 0.00202(30),
    // Ca2 (0.24161(16), 0.99231(19)), P3 (0.39715(20), 0.36781(19)), O5 (0.32546(43),
    // 0.48503(44)), O6 (0.59033(45), 0.46939(48)), O7 (0.33975(35), 0.25900(35), 0.07097(35));
    // a = 9.371891(189), c = 6.885914(42) A.
    const auto& x = Atom_Arrays.xl;
    struct Site {
        int atom, axis;
        float value, sigma;
    };
    const Site published[] = {
        {1, 3, 0.00202f, 0.00030f}, {2, 1, 0.24161f, 0.00016f}, {2, 2, 0.99231f, 0.00019f},
        {3, 1, 0.39715f, 0.00020f}, {3, 2, 0.36781f, 0.00019f}, {5, 1, 0.32546f, 0.00043f},
        {5, 2, 0.48503f, 0.00044f}, {6, 1, 0.59033f, 0.00045f}, {6, 2, 0.46939f, 0.00048f},
        {7, 1, 0.33975f, 0.00035f}, {7, 2, 0.25900f, 0.00035f}, {7, 3, 0.07097f, 0.00035f}};
    for (const Site& s : published)
        EXPECT_NEAR(x(s.atom, s.axis), s.value, 2.5f * s.sigma)
            << "atom " << s.atom << " axis " << s.axis;
    EXPECT_NEAR(Pattern_Block.Saved_Cell(1, 1, 1), 9.371891f, 0.001f);
    EXPECT_NEAR(Pattern_Block.Saved_Cell(1, 3, 1), 6.885914f, 0.001f);
    // P-O bond lengths of the phosphate group, 1.548(4), 1.569(4) and 1.517(3) A published:
    // computed here from the refined cell and coordinates of P3, O5, O6 and O7.
    const double a = Pattern_Block.Saved_Cell(1, 1, 1), c = Pattern_Block.Saved_Cell(1, 3, 1);
    const auto bond = [&](int i, int j) {
        const double dx = x(j, 1) - x(i, 1), dy = x(j, 2) - x(i, 2), dz = x(j, 3) - x(i, 3);
        return std::sqrt(a * a * (dx * dx + dy * dy - dx * dy) + c * c * dz * dz);
    };
    EXPECT_NEAR(bond(3, 5), 1.548, 0.015);
    EXPECT_NEAR(bond(3, 6), 1.569, 0.015);
    EXPECT_NEAR(bond(3, 7), 1.517, 0.015);
}

}  // namespace

namespace {

// The example with the Gaussian half-width parameters U, V, W refined too, from the scale near its
// value and U, V, W given (their codes 361, 371, 381 after the example's 35 parameters): the Rwp
// (per cent) and the console.
struct Width_Run {
    float rwp = 0.0f;
    std::string console;
};
Width_Run Refine_With_Widths(const char* uvw) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "fap";
    std::string text = console_test::Read_File(job / "fap.zid");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    replace("      35    !Number of refined parameters",
            "      38    !Number of refined parameters");
    replace("  1.0000       0.0000   0.0000", "  0.0012500    0.0000   0.0000");
    replace("  0.001109 -0.001109  0.002773  0.010000", std::string(uvw) + "  0.010000");
    replace("      0.000      0.000     0.000   311.000",
            "    361.000    371.000   381.000   311.000");
    console_test::Write_File("fap.zid", text);
    fs::copy_file(job / "FAP.XRA", "FAP.XRA");
    Run_File_Names(0) = "fap";
    Engine_Error = false;
    EXPECT_NO_THROW(Run_Job(0));
    const auto& pa = Parameter_Arrays;
    for (const int k : {33, 34, 36, 37, 38}) EXPECT_GT(pa.SVALX(k), 0.0f) << "parameter " << k;
    return {Pattern_Reliability[1].All.Rwp, console.text()};
}

// From U = V = 0, W = 0.005 (a flat 0.07 degrees) the first cycle drives the squared Gaussian width
// negative over part of the range; the refinement still converges at the example's own Rwp, with
// no singular matrix and with standard deviations of U, V, W and the cell. Started at widths near
// those of the minimum, U a little below zero, the run either converges at the same Rwp or, where
// the widths held at zero over part of the range leave it where no step lowers the sum, says that
// it did not converge: it never says so above the minimum.
TEST(Refine_Fap, GaussianWidthsThatTurnNegativeStillReachTheMinimum) {
    const Width_Run near = Refine_With_Widths(" -0.000050  0.000350  0.002000");
    const Width_Run far = Refine_With_Widths("  0.000000  0.000000  0.005000");
    EXPECT_NE(far.console.find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_LE(far.rwp, 9.21f);  // the example's own Rwp with U, V, W held
    for (const Width_Run* r : {&near, &far})
        EXPECT_EQ(r->console.find("Singular"), std::string::npos);
    if (near.console.find("Convergence reached at this CYCLE") != std::string::npos) {
        EXPECT_NEAR(near.rwp, far.rwp, 0.01f * far.rwp);
    } else {
        EXPECT_NE(near.console.find(" No convergence in  50 cycles"), std::string::npos);
    }
    // The first cycle's shifts make the widths of the second negative somewhere.
    const std::size_t second = far.console.find("CYCLE:       2");
    ASSERT_NE(second, std::string::npos);
    const std::size_t third = far.console.find("CYCLE:       3");
    EXPECT_NE(far.console.substr(second, third - second).find("negative GAUSSIAN FWHM"),
              std::string::npos);
}

}  // namespace
