// The fluoroapatite example refined with its phosphate as one rigid group: P at the group's
// origin on the mirror plane z = 1/4 (X0, Y0 refined), the group turned about c alone (PHI
// refined, THETA 0), and the three distinct P-O distances refined with the bond angles of the
// starting model held. It must come within 0.5 % Rwp of the free-atom refinement of the same job.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "crystal/cell_core.h"
#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/algebra3d.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

std::string F(double x, const char* format) {
    char b[40];
    std::snprintf(b, sizeof b, format, x);
    return b;
}

void Replace(std::string& s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
}

// The example's atoms as a rigid-body phase: Ca1, Ca2 and F free (labels without digits), the
// phosphate a group with spherical internal coordinates (degrees) from the starting positions.
std::string Rigid_Job(std::string s) {
    const double P[3] = {0.39742, 0.36770, 0.25}, O[3][3] = {{0.32505, 0.48476, 0.25},
                                                            {0.59149, 0.46995, 0.25},
                                                            {0.33951, 0.25813, 0.07064}};
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{9.371724f, 9.371724f, 6.885867f}},
                                quarnel::Vec3{{90.0f, 90.0f, 120.0f}}, cell);
    // Rz(PHI) keeps the mirror plane only when c is the Cartesian z axis.
    EXPECT_NEAR(cell.Cr_Orth_cel(3, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(cell.Cr_Orth_cel(3, 2), 0.0f, 1e-6f);
    std::string atoms =
        "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
        "Caa    CA     0.33333  0.66667  0.00191  0.48000  0.33333  0.00000  0.00000  0.00000   0\n"
        "                  0.00     0.00   111.00   121.00     0.00\n"
        "Cab    CA     0.24198  0.99260  0.25000  0.36010  0.50000  0.00000  0.00000  0.00000   0\n"
        "                131.00   141.00     0.00   151.00     0.00\n"
        "Fa     F      0.00000  0.00000  0.25000  1.09350  0.16667  0.00000  0.00000  0.00000   0\n"
        "                  0.00     0.00     0.00   191.00     0.00\n"
        "T1     P      0.39742  0.36770  0.25000  0.31410  0.50000  1.00000  0.00000  0.00000   0\n"
        "                  0.00     0.00     0.00   181.00     0.00     0.00     0.00   201.00\n"
        "    0.00000  0.00000  0.00000  0.39742  0.36770  0.25000  0.00000  0.00000     1     0\n"
        "        0.00     0.00     0.00   161.00   171.00     0.00     0.00\n";
    const char* bio[3] = {"0.38820  0.50000", "0.52180  0.50000", "0.53000  1.00000"};
    const char* codes[3][2] = {{"211.00", "221.00"}, {"231.00", "251.00"}, {"261.00", "291.00"}};
    for (int k = 0; k < 3; ++k) {
        quarnel::DVec3 d;
        for (int i = 1; i <= 3; ++i) {
            d(i) = 0.0;
            for (int j = 1; j <= 3; ++j) d(i) += cell.Cr_Orth_cel(i, j) * (O[k][j - 1] - P[j - 1]);
        }
        double r, theta, phi;
        quarnel::Cart_To_Spheric_Coord(d, r, theta, phi, "D");
        atoms += "T" + std::to_string(k + 2) + "     O      0.00000  0.00000  0.00000  " + bio[k] +
                 "  1.00000  0.00000  0.00000   0\n";
        atoms += std::string("                  0.00     0.00     0.00   ") + codes[k][1] +
                 "     0.00\n";
        atoms += "    " + F(r, "%9.5f") + F(theta, "%9.4f") + F(phi, "%9.4f") + "\n";
        atoms += std::string("      ") + codes[k][0] + "     0.00     0.00\n";
    }
    const std::size_t from = s.find("!Atom   Typ"), to = s.find("!-------> Profile");
    EXPECT_NE(from, std::string::npos);
    EXPECT_NE(to, std::string::npos);
    s.replace(from, to - from, atoms);
    Replace(s, "   7   0   0   0   0   0   0      0.0000", "   7   0   0   4   0   0   0      0.0000");
    // The codes renumbered without the six free coordinates the group replaces (9 by 6 less 3).
    Replace(s, "   301.00000", "   241.00000");
    Replace(s, "   311.000   321.000", "   271.000   281.000");
    Replace(s, "  331.00000  331.00000  341.00000", "  301.00000  301.00000  311.00000");
    Replace(s, "   351.00   351.00", "   321.00   321.00");
    Replace(s, "      35    !Number", "      32    !Number");
    return s;
}

float Refine_Job(const std::string& zid, console_test::Console_Capture& console) {
    const fs::path job = fs::path(EXAMPLES_DIR) / "fap";
    console_test::Write_File("fap.zid", zid);
    fs::copy_file(job / "FAP.XRA", "FAP.XRA", fs::copy_options::overwrite_existing);
    Run_File_Names(0) = "fap";
    Engine_Error = false;
    Run_Job(0);
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    return Pattern_Reliability[1].All.Rwp;
}

TEST(Refine_Fap_Group, PhosphateAsARigidGroupComesWithinHalfAPercentOfTheFreeAtoms) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const std::string free_job = console_test::Read_File(fs::path(EXAMPLES_DIR) / "fap" / "fap.zid");
    float free_rwp = 0, rigid_rwp = 0;
    ASSERT_NO_THROW(free_rwp = Refine_Job(free_job, console));
    ASSERT_NO_THROW(rigid_rwp = Refine_Job(Rigid_Job(free_job), console)) << console.text();
    EXPECT_GE(rigid_rwp, free_rwp - 0.05f);
    EXPECT_LT(rigid_rwp, free_rwp + 0.5f);  // 9.217 against 9.214 when written
    // The group's atoms stay on the mirror plane, and the P-O distances come near the published
    // 1.548(4), 1.569(4), 1.517(3) A.
    const auto& x = Atom_Arrays.xl;
    for (int a = 4; a <= 6; ++a) EXPECT_NEAR(x(a, 3), 0.25f, 1e-6f);
    EXPECT_NEAR(x(5, 9), 1.548f, 0.015f);
    EXPECT_NEAR(x(6, 9), 1.569f, 0.015f);
    EXPECT_NEAR(x(7, 9), 1.517f, 0.015f);
}

}  // namespace
