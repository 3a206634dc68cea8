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
