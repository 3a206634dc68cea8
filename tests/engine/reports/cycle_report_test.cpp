// The cycle report with its sections in place: a small magnetic phase with betas and a distance
// restraint filled into the data model, and the garnet example refined through the run
// sequence, whose listing and summary hold the profile lines and the refinement analysis.

#include "engine/reports/cycle_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "crystal/cell_core.h"
#include "engine/cycle/cycle_step.h"
#include "engine/cycle/lsq_restraints.h"
#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/storage/soft_constraints.h"
#include "numerics/fixed_text.h"
#include "reports_test_support.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using Lines = std::vector<std::string>;

std::ptrdiff_t index_of(const Lines& lines, const std::string& line) {
    const auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : it - lines.begin();
}

std::string fixed(int width, int decimals, double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, x);
    return buf;
}

class Cycle_Report_Sections : public reports_test::Report_Test {
  protected:
    void SetUp() override {
        Report_Test::SetUp();
        auto& pf = Phase_Flags;
        pf.Nph = 1;
        pf.Nat(1) = 1;
        pf.Jbt(1) = 1;
        pf.Phase_Name(1) = "Fe moments";
        pf.Phase_Atom_Class(1) = 1;
        pf.Dis(1) = 1;
        quarnel::Setup_Cell_Metrics(quarnel::Vec3{{4, 4, 4}}, quarnel::Vec3{{90, 90, 90}},
                                    pf.Phase_Cell(1), "A");
        // One refined pattern of integrated intensities outside a Laue set, to which the phase
        // does not contribute: the phase is reported, no pattern section is.
        Dimensions.Number_of_Patterns = 1;
        Pattern_Block.Pattern_Flags(1) = 1;
        Pattern_Block.Int_Flag(1) = true;
        auto& rc = Run_Controls;
        rc.NCY = 3;
        rc.R_at = rc.R_an = 1.0f;
        rc.Global_Chi2 = 3.0f;
        rc.Weighted_SumSq_Total = 1200.0f;
        Atom_Arrays.Atom_Label(1) = "Fe1";
        Atom_Arrays.N_t(1) = 1;
        Slot(4, 0.5f);
        Slot(5, 1.0f);
        Slot(6, 2.0f, 1, 0.1f, 1.0f / 4096);
        Slot(8, 1.0f, 3, -0.05f, 1.0f / 1024);
        Slot(12, 0.25f);
        Slot(13, 0.005f);
        Slot(14, 0.002f, 5, 0.0001f, 1.0e-8f);
        auto& sc = Soft_Constraints;
        sc.Dist_Atom_Names(1, 1, 1) = "Fe1";
        sc.Dist_Atom_Names(1, 1, 2) = "Fe1";
        sc.Dist_Value(1, 1) = 2.0f;
        sc.Dist_Sigma(1, 1) = 0.01f;
        Restraint_Distances(1, 1) = 2.03f;
        Restraint_Stats[1][1] = {1, 9.0f, 0.03f};
    }
    void TearDown() override {
        Restraint_Distances(1, 1) = 0.0f;
        Restraint_Stats[1][1] = {};
        Report_Test::TearDown();
    }
    static void Slot(int s, float value, int n = 0, float vx = 0, float var = 0) {
        Atom_Arrays.xl(1, s) = value;
        Atom_Arrays.xl_Number(1, s) = n;
        Atom_Arrays.xl_Code(1, s) = n > 0 ? 1.0f : 0.0f;
        if (n > 0) Param(n, vx, var);
    }
};

TEST_F(Cycle_Report_Sections, MagneticPhaseListsItsBlocksInOrder) {
    Write_Cycle_Report(3, 0);
    const Lines out = listing.lines();
    const auto table = index_of(out, " => New parameters, shifts, and standard deviations");
    const auto betas = index_of(
        out,
        " Atom         B11      DB11      SB11       B22      DB22      SB22       B33      "
        "DB33      SB33");
    const auto tensor =
        index_of(out, "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
    const auto restraints =
        index_of(out, " => Distance  restraints:      Dobs     Dcalc  diff/sigma");
    const auto moments =
        index_of(out, " => Magnetic moment parameters, shifts, and standard deviations");
    ASSERT_GT(table, 0);
    EXPECT_LT(table, betas);
    EXPECT_LT(betas, tensor);
    EXPECT_LT(tensor, restraints);
    EXPECT_LT(restraints, moments);
    ASSERT_GT(out.size(), static_cast<std::size_t>(moments) + 3);
    EXPECT_EQ(out[betas + 2],
              " Fe1     0.005000  0.000000  0.000000  0.002100  0.000100  0.000100  0.000000  "
              "0.000000  0.000000");
    EXPECT_EQ(Lines(out.begin() + restraints + 2, out.begin() + restraints + 9),
              (Lines{"    (Fe1  - Fe1 ):          2.00000   2.03000    -3.00000", "",
                     " => Restraints(dist):",
                     "         Sum{W(Dobs-Dcal)**2}/  1 =    9.00         SM/S2 =     0.02250",
                     "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =    27.0    ",
                     "    S2=      Sum{w(yobs-ycal)**2} =   0.120E+04",
                     "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  1}=    0.0300"}));
    EXPECT_EQ(out[moments + 3],
              " Fe1       2.100  0.100  0.016   0.000  0.000  0.000   0.950 -0.050  0.031   "
              "2.3049   0.0192  0.2500 0.0000 0.0000");
    // The slots beyond the atom table's were moved by the cycle's shifts and recorded.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 6), 2.1f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 14), 0.0021f);
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(5), 0.0021f);
    const Lines sum = summary.lines();
    EXPECT_NE(index_of(sum, " ==> MAGNETIC MOMENT PARAMETERS:"), -1);
    EXPECT_NE(index_of(sum, " =>   Anisotropic Betas*1E04"), -1);
}

// A negative diagonal of the inverted matrix (a normal matrix that is not positive definite) is
// a variance that is not positive: its standard deviation is not available, "(n/a)" in its field
// of the listing and "n/a" in the summary's parentheses, never a negative figure; SVALX keeps the
// sign that tells the writers so.
TEST_F(Cycle_Report_Sections, NegativeVarianceGivesANegativeDeviation) {
    Slot(4, 0.5f, 7, 0.01f, -0.0004f);
    Write_Cycle_Report(3, 0);
    EXPECT_FLOAT_EQ(Parameter_Arrays.SVALX(7), -0.02f);
    const Lines out = listing.lines();
    const auto table = index_of(out, " => New parameters, shifts, and standard deviations");
    ASSERT_GT(table, 0);
    EXPECT_EQ(out[table + 4].substr(0, 61),
              " Fe1    0.00000 0.00000 0.00000  0.00000 0.00000 0.00000  0.0");
    EXPECT_NE(out[table + 4].find(" 0.51000 0.01000   (n/a) "), std::string::npos)
        << out[table + 4];
    const Lines sum = summary.lines();
    const auto row = std::find_if(sum.begin(), sum.end(), [](const std::string& l) {
        return l.rfind(" Fe1 ", 0) == 0 && l.find('(') != std::string::npos;
    });
    ASSERT_NE(row, sum.end());
    EXPECT_NE(row->find("  0.510(n/a)  1.000(  0)"), std::string::npos) << *row;
}

// A standard deviation that is not a number (the atom table caps the others below 1) is not
// available in its field of the summary's atom line, "(n/a)", not a field of asterisks, which
// would read as a cut number; the B of 0.51 keeps its own field.
TEST_F(Cycle_Report_Sections, DeviationThatIsNotANumberIsNotAvailableInItsField) {
    Slot(4, 0.5f, 7, 0.01f, std::nanf(""));
    Write_Cycle_Report(3, 0);
    const Lines sum = summary.lines();
    const auto row = std::find_if(sum.begin(), sum.end(), [](const std::string& l) {
        return l.rfind(" Fe1 ", 0) == 0 && l.find('(') != std::string::npos;
    });
    ASSERT_NE(row, sum.end());
    EXPECT_NE(row->find("  0.510(n/a)  1.000(  0)"), std::string::npos) << *row;
}

// A general linear restraint lists its deviation in sigmas, (obs - calc) / sigma; one of sigma 0,
// which has no weight in the sums, lists no deviation, where it was Infinity.
TEST_F(Cycle_Report_Sections, LinearRestraintsListTheirDeviationAndNoneForSigmaZero) {
    for (const float sigma : {0.05f, 0.0f}) {
        SCOPED_TRACE(sigma);
        listing.lines();  // the unit empty again
        auto& rc = Run_Controls;
        rc.NLI = 1;
        Linear_Restraint& r = rc.Linear_Restraints(1);
        r.Identifier = "Bsum";
        r.N_Terms = 0;
        r.Value = 1.0f;
        r.Calculated = 0.75f;
        r.Sigma = sigma;
        Write_Cycle_Report(3, 0);
        const Lines out = listing.lines();
        const auto row = std::find_if(out.begin(), out.end(), [](const std::string& l) {
            return l.rfind("    Indentifier: Bsum", 0) == 0;
        });
        ASSERT_NE(row, out.end());
        const double deviation = sigma != 0.0f ? (1.0 - 0.75) / sigma : 0.0;
        char expect[32];
        std::snprintf(expect, sizeof expect, "%12.5f", deviation);
        EXPECT_EQ(row->substr(row->size() - 12), expect) << *row;
        rc.NLI = 0;
    }
}

// A rigid-body atom with angles in degrees: the angle rows under its atom row, and the phase's
// conditions in the parameter file.
TEST_F(Cycle_Report_Sections, RigidBodyAtomListsItsOrientationAngles) {
    auto& pf = Phase_Flags;
    pf.Jbt(1) = 4;
    pf.Phase_Atom_Class(1) = 0;
    pf.Dis(1) = 0;
    pf.Str(1) = 1;
    pf.Furth(1) = 2;
    Run_Controls.Rpa = 1;
    Atom_Arrays.Vek(1) = 1;            // DEG: angles in degrees
    Slot(7, 0.5f, 2, 0.01f, 1.0e-6f);  // Thet 0.51 rad after the shift, s.d. 0.001 rad
    Slot(8, 1.0f);
    Write_Cycle_Report(3, 0);
    const Lines out = listing.lines();
    const auto table = index_of(out, " => New parameters, shifts, and standard deviations");
    ASSERT_GT(table, 0);
    EXPECT_EQ(quarnel::Trimmed(out[table + 3]),
              "          Thet7     dP7     sT7     Phi8     dP8     sP8");
    const auto row = std::find_if(out.begin() + table, out.end(),
                                  [](const std::string& l) { return l.rfind(" Fe1 ", 0) == 0; }) -
                     out.begin();
    ASSERT_LT(row + 1, static_cast<std::ptrdiff_t>(out.size()));
    EXPECT_EQ(quarnel::Trimmed(out[row + 1]),
              "           29.221   0.573   0.057   57.296   0.000   0.000");
    const Lines sum = summary.lines();
    const auto head = index_of(sum, "            Thet7   sT7    Phi8   sP8");
    ASSERT_GT(head, 0);
    EXPECT_EQ(
        sum[head - 1],
        "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult");
    EXPECT_EQ(quarnel::Trimmed(sum[head + 2]), "          29.221(  57)   57.296(   0)");
    const Lines records = rpa.lines();
    EXPECT_NE(index_of(records, "COND    4   0   1   2"), -1);
}

TEST(Cycle_Report_Garnet, ListingAndSummaryHoldTheProfileLinesAndTheAnalysis) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
    fs::copy_file(job / "garnet.zid", "garnet.zid");
    fs::copy_file(job / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));

    // The last cycle's profile lines of the phase in the listing.
    const Lines out = console_test::File_Lines("garnet.out");
    const auto it = std::find(out.rbegin(), out.rend(), " ==> PROFILE PARAMETERS FOR PATTERN#  1");
    ASSERT_NE(it, out.rend());
    const std::size_t i = static_cast<std::size_t>(out.rend() - it) - 1;
    ASSERT_GT(out.size(), i + 11);
    const auto& pp = Phase_Pattern_Params;
    const int n = pp.Phase_Param_Numbers(1, 1, 1);
    ASSERT_GT(n, 0);
    // Codeword 101.00 of the scale: multiplier 1 (the codes hold codewords again after the run).
    const double scale_sigma = std::sqrt(Parameter_Arrays.RJAC(n, n));
    EXPECT_EQ(out[i + 1], "");
    // The convergence cycle lists the final values with zero shifts.
    EXPECT_EQ(out[i + 2],
              " => Overall scale factor: " + fixed(16, 9, pp.Phase_Param_Values(1, 1, 1)) +
                  fixed(16, 9, 0) + fixed(16, 9, scale_sigma));
    EXPECT_EQ(out[i + 3], " => Eta(p-Voigt) or m(Pearson VII): " +
                              fixed(10, 6, pp.Phase_Param_Values(1, 17, 1)) + fixed(10, 6, 0) +
                              fixed(10, 6, 0));
    EXPECT_EQ(out[i + 5], " => Halfwidth parameters: ");
    EXPECT_EQ(out[i + 9], " => Cell parameters: ");
    EXPECT_EQ(out[i + 10], "    " + fixed(12, 6, Pattern_Block.Saved_Cell(1, 1, 1)) +
                               fixed(12, 6, 0) +
                               fixed(12, 6, Phase_Flags.Phase_Cell(1).Lengths_Std(1)));
    EXPECT_NEAR(Pattern_Block.Saved_Cell(1, 1, 1), 12.1817f, 0.005f);

    // The analysis at the end of the summary.
    const Lines sum = console_test::File_Lines("garnet.sum");
    const auto j = index_of(sum, "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -");
    ASSERT_GE(j, 3);
    const std::string dashes = "       " + std::string(52, '-');
    EXPECT_EQ(Lines(sum.begin() + j - 3, sum.begin() + j + 6),
              (Lines{"", "", dashes, sum[j], dashes, "", "", " => GLOBAL INDICATORS:", ""}));
    const auto& rel = Pattern_Reliability[1];
    const std::regex expected_rp(
        "  Expected Rp \\(background uncorrected\\): [ 0-9.]{8} "
        "Observed-> " +
        fixed(8, 2, rel.All.Rp));
    EXPECT_TRUE(std::any_of(sum.begin() + j, sum.end(), [&](const std::string& l) {
        return std::regex_match(l, expected_rp);
    }));
    // One phase: its Bragg R is the weighted average; no excluded region: every reflection is
    // independent. The 23 parameters of the control file: zero, two shifts and six background
    // coefficients; scale, U, V, W and the cell; four B, two occupancies and x, y, z of O.
    EXPECT_NE(index_of(sum, "  Weighted Average Bragg R-factor: " +
                                fixed(8, 2, Pattern_Block.Phase_R_Bragg(1, 1))),
              -1);
    char total[96];
    std::snprintf(total, sizeof total, " => Total number of \"independent\" reflections: %6d",
                  Pattern_Block.Phase_Refl_Count(1, 1));
    EXPECT_NE(index_of(sum, total), -1);
    const auto refined =
        index_of(sum, " =>             Number of global  refined parameters:      9");
    ASSERT_NE(refined, -1);
    EXPECT_EQ(sum[refined + 1], "                Number of profile refined parameters:      5");
    EXPECT_EQ(sum[refined + 2], "    Number of intensity-affecting refined parameters:      9");
    EXPECT_GT(Pattern_Block.Phase_R_Bragg(1, 1), 0.0f);
}

}  // namespace
