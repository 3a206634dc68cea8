// The refinement analysis: a small pattern of one phase with two isolated reflections, its lines
// against values worked out by hand, the seeded expected Rp, and the verdict rules as a table.

#include "engine/reports/refinement_analysis.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "reports_test_support.h"

namespace {

using namespace engine;
using Lines = std::vector<std::string>;

TEST(Refinement_Verdict, RowsFollowTheIndicators) {
    struct Case {
        float chi2, bragg, eclectic;
        int distinct;
        bool orientation;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {0.8f, 4, 10, 0, false, {1}},          // too low: w = 1 keeps the grade silent
        {2, 3, 10, 0, false, {10}},            // very good
        {3, 4, 10, 0, false, {8}},             // chi2 exactly 3
        {5, 4, 10, 0, false, {9}},             // rather good
        {5, 6, 10, 0, false, {8}},             // R-Bragg between 5 and 8
        {12, 6, 10, 0, false, {3, 4}},         // high chi2, peak shape
        {12, 4, 10, 0, false, {3}},            // high chi2, R-Bragg not above 5
        {12, 9, 10, 0, false, {5}},            // both too high
        {2, 10, 10, 0, false, {12}},           // low chi2, high R-Bragg
        {5, 10, 10, 0, false, {11}},           // moderate chi2, high R-Bragg
        {2, 20, 10, 0, false, {11}},           // R-Bragg of 15 or more
        {2, 3, 3, 0, false, {6}},              // eclectic ratio too low
        {2, 3, 10, 0, true, {2}},              // preferred orientation in a pattern of Job 1
        {0.8f, 4, 10, 0, true, {1, 2}},        // two warnings: no grade line
        {2, 3, 10, 1, false, {7}},             // a parameter correlated across kinds
        {0.8f, 12, 2, 1, true, {1, 2, 6, 7}},  // everything at once
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refinement_Verdict(c.chi2, c.bragg, c.eclectic, c.distinct, c.orientation),
                  c.rows)
            << c.chi2 << " " << c.bragg << " " << c.eclectic << " " << c.distinct;
}

class Refinement_Analysis : public reports_test::Report_Test {
  protected:
    void SetUp() override {
        Report_Test::SetUp();
        auto& pb = Pattern_Block;
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 1;
        Phase_Flags.Phase_SpaceGroup(1).Multiplicity = 4;
        Dimensions.Number_of_Patterns = 1;
        pb.Pattern_Flags(1) = 1;
        pb.Phase_Contribution(1, 1) = 1;
        pb.Job(1) = 0;
        pb.Uni(1) = 0;
        pb.Constant_Step(1) = 1;
        pb.Thmin(1) = 10.0f;
        pb.Step(1) = 0.1f;
        pb.NPTS(1) = 40;
        pb.Lambda(1, 1) = 1.5406f;
        pb.Phase_Refl_Count(1, 1) = 2;
        pb.Phase_Volume(1, 1, 1) = 100.0f;
        Run_Controls.Rpa = 1;
        // Two reflections of phase 1, kind 1, with a FWHM of 0.2 degrees.
        const int code = 134217728 + 16777216;
        const float pos[2] = {11.0f, 12.5f};
        for (int r = 1; r <= 2; ++r) {
            Reflection_Arrays.IREFS(r, 1) = code;
            Reflection_Arrays.REFS(r, refs_column::profile::FWHM, 1) = 0.2f;
            Reflection_Arrays.REFS(r, refs_column::profile::Position, 1) = pos[r - 1];
            Reflection_Arrays.REFS(r, refs_column::profile::D_Spacing, 1) = 8.0f;
        }
        for (int m = 1; m <= 40; ++m) {
            Point_Arrays.TXV(m, 1) = 10.0f + 0.1f * (m - 1);
            Point_Arrays.Y(m, 1) = 100.0f;
            Point_Arrays.VAR(m, 1) = 100.0f;
            Point_Arrays.YC(m, 1) = 90.0f;
            const int r = m >= 6 && m <= 16 ? 1 : m >= 21 && m <= 31 ? 2 : 0;
            Point_Arrays.KR(m, 1) = r * Dimensions.MaxREFLX + r;
        }
        // Parameter 1 the zero point, 2 the scale, 3 the B of the atom; 4 both a global slot
        // and a profile slot, which makes it global.
        Global_Params.Global_Param_Numbers(1, 1) = 1;
        Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1) = 2;
        Atom_Arrays.xl_Number(1, 4) = 3;
        Global_Params.Global_Param_Numbers(5, 1) = 4;
        Phase_Pattern_Params.Phase_Param_Numbers(1, 3, 1) = 4;
        figures.Rp = 10.0f;
        figures.cRp = 12.0f;
        figures.Rp_Denominator = 2200.0f;
        figures.cRp_Denominator = 2000.0f;
        figures.Chi2_Reduced = 2.0f;
        figures.Bragg_Points = 22;
        figures.Chi2_Bragg = 40.0f;
        figures.Scor = 1.5f;
    }
    Lines Analyse(const std::array<int, 2>& seed) {
        Phase_Values chi2{}, bragg{}, rf{}, intensity{};
        chi2[0] = 8.0f;
        bragg[0] = 4.0f;
        rf[0] = 3.0f;
        intensity[0] = 5000.0f;
        Write_Refinement_Analysis(1, 1, 4, chi2, bragg, rf, intensity, figures, seed);
        EXPECT_FLOAT_EQ(intensity[0], 1.0f);
        return summary.lines();
    }
    static std::size_t Find(const Lines& lines, const std::string& start) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return i;
        return lines.size();
    }
    Analysis_Figures figures;
};

TEST_F(Refinement_Analysis, IndicatorsOfTwoIsolatedReflections) {
    const Lines s = Analyse({12345, 678});
    const std::size_t head = Find(s, "       -    ANALYSIS");
    ASSERT_LT(head + 10, s.size());
    EXPECT_EQ(s[head], "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -");
    const std::size_t g = Find(s, "    2theta");
    ASSERT_LT(g + 6, s.size());
    EXPECT_EQ(s[g],
              "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>         11.000        12.500");
    EXPECT_EQ(s[g + 1], "    s (angstroms-1) =>     0.1244    0.1413");
    EXPECT_EQ(s[g + 2], "    D (angstroms  ) =>     8.0369    7.0756");
    EXPECT_EQ(s[g + 3], "    sin(theta/lamb) =>     0.0622    0.0707");
    EXPECT_EQ(s[g + 4], "    Q (angstroms-1) =>     0.7818    0.8880");
    EXPECT_EQ(s[g + 6], "    The average FWHM is:   0.2000  Fwhm(av)/step =   2.0000");
    const std::size_t u = Find(s, " => Sum(Yiobs-Yical)");
    ASSERT_LT(u + 1, s.size());
    EXPECT_EQ(s[u],
              " => Sum(Yiobs-Yical):       50.00      60.00     100.00      10.00 <- Four "
              "regions");
    EXPECT_EQ(s[u + 1], "            Total ->       220.00");
    EXPECT_EQ(s[Find(s, "  Weighted Average Bragg")],
              "  Weighted Average Bragg R-factor:     4.00");
    EXPECT_EQ(s[Find(s, " => Total number")],
              " => Total number of \"independent\" reflections:      2");
    const std::size_t e = Find(s, "                      at level p=1.00");
    ASSERT_LT(e + 2, s.size());
    EXPECT_EQ(s[e], "                      at level p=1.00  :   2.0");
    EXPECT_EQ(s[e + 2], "                      at level p=0.25  :   2.0");
    const std::size_t n = Find(s, " =>             Number of global");
    ASSERT_LT(n + 3, s.size());
    EXPECT_EQ(s[n], " =>             Number of global  refined parameters:      2");
    EXPECT_EQ(s[n + 1], "                Number of profile refined parameters:      1");
    EXPECT_EQ(s[n + 2], "    Number of intensity-affecting refined parameters:      1");
    EXPECT_EQ(s[n + 3], "      (Preferred orientation belongs to this class)   ");
    EXPECT_EQ(s[Find(s, "      Ratio (   Eclectic")],
              "      Ratio (   Eclectic view,p=0.50):    2.0");
    EXPECT_EQ(s[Find(s, "     Phase  2Theta/TOF") + 2],
              "       1      11.00   0.2000   0.7818  0.01417  1.29183  1.813");
    const std::size_t t = Find(s, " Phase    %Cont");
    ASSERT_LT(t + 3, s.size());
    EXPECT_EQ(s[t + 2], "     1  100.00       1       1       2    2.00    2.00    2.00");
    EXPECT_EQ(s[t + 3], "                                          2.00    2.00    2.00");
    EXPECT_EQ(s[Find(s, "    Phase:  1")],
              "    Phase:  1 Degrees of freedom for p=1, 1/2, 1/4:     1.00    1.00    1.00");
    EXPECT_EQ(s[Find(s, "              Calculated with Scott")],
              "              Calculated with Scott'S FORMULA     :    22.00   22.00   22.00");
    EXPECT_EQ(s[Find(s, " -> SCOR =   1.5")], " -> SCOR =   1.5000 { Berar'S FORMULA}");
    EXPECT_EQ(s[Find(s, " -> SCOR =   1.4")], " -> SCOR =   1.4142 {Pawley'S FORMULA}");
    EXPECT_EQ(s[Find(s, "    SCOR(p=1")], "    SCOR(p=1,1/2,1/4) =   2.0000  2.0000  2.0000");
    EXPECT_EQ(s[Find(s, "    SCOR(expected")], "    SCOR(expected Si) =   3.3166  3.3166  3.3166");
    const std::size_t c = Find(s, " => ANALYSIS OF CORRELATED");
    ASSERT_LT(c + 7, s.size());
    EXPECT_EQ(s[c + 2], "  -> The parameter:    4 appears   2 times");
    EXPECT_EQ(s[c + 3], "  -> The number of correlated parameters is :   1");
    EXPECT_EQ(s[c + 5], " => WARNING!!!  Parameter:    4 -> correlation of distinct kind");
    // The eclectic ratio of 2 and the distinct-kind parameter end the verdict.
    // Reversion of the three-text row leaves an empty line after its third text.
    EXPECT_EQ(
        Lines(s.end() - 5, s.end()),
        (Lines{" => WARNING!:", "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
               "  your intensity-affecting parameters could be rather inaccurate !", "",
               " => Please, check carefully what are you doing!"}));
    const Lines r = rpa.lines();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[1], "REFL     2    2.00    2.00    2.00");
    EXPECT_EQ(r[2], "REFP     2    1    1");
    EXPECT_EQ(r[3], "SOLV     2.00    2.00    2.00");
    EXPECT_EQ(r[4], "SCOR     1.5000");
    EXPECT_EQ(r[5], "SCOR1      2.00    2.00    2.00");
}

// The chi-square of a fit that diverged (1.2e10 over the Bragg points) is far beyond the
// integers: Scott's figures, 1.2e10 / (2 - 1) + 1, and the expected SCOR, sqrt of that over 2,
// are too wide for their fields and are written whole, each after a blank.
TEST_F(Refinement_Analysis, ChiSquareBeyondTheIntegersIsWrittenWhole) {
    figures.Chi2_Bragg = 1.2e10f;
    const Lines s = Analyse({12345, 678});
    const auto three = [&](const std::string& head) {
        const std::string& line = s[Find(s, head)];
        EXPECT_EQ(line.find('*'), std::string::npos) << line;
        std::istringstream words(line.substr(line.find_last_of("=:") + 1));
        std::vector<double> v(3, 0.0);
        for (double& x : v) words >> x;
        EXPECT_TRUE(words) << line;
        return v;
    };
    for (double scott : three("              Calculated with Scott"))
        EXPECT_NEAR(scott, 1.2e10 + 1.0, 1.2e10 * 1e-6);
    for (double scor : three("    SCOR(expected")) EXPECT_NEAR(scor, std::sqrt(6.0e9), 0.05);
}

TEST_F(Refinement_Analysis, TheSeedFixesTheExpectedRp) {
    auto expected_rp = [&](const std::array<int, 2>& seed) {
        const Lines s = Analyse(seed);
        rpa.lines();
        return s[Find(s, "  Expected Rp")] + s[Find(s, "  Expected cRp")];
    };
    const std::string first = expected_rp({12345, 678});
    EXPECT_EQ(expected_rp({12345, 678}), first);
    EXPECT_NE(expected_rp({54321, 876}), first);
    // The simulated counts scatter about the observed 100 with a mean absolute deviation of
    // about sqrt(2/pi) 10: over 22 points and a denominator of 2200 that is near 8 percent.
    const std::size_t at = first.find("Expected Rp (background uncorrected): ");
    const float value = std::stof(first.substr(at + 38, 8));
    EXPECT_GT(value, 4.0f);
    EXPECT_LT(value, 12.0f);
}

TEST_F(Refinement_Analysis, EmptyPatternsGiveDefinedFigures) {
    Pattern_Block.Phase_Refl_Count(1, 1) = 0;
    for (int m = 1; m <= 40; ++m) Point_Arrays.VAR(m, 1) = 0.0f;
    figures = {};
    const Lines s = Analyse({1, 1});
    for (const std::string& line : s) {
        EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
    }
    EXPECT_EQ(s[Find(s, " => Total number")],
              " => Total number of \"independent\" reflections:      0");
}

}  // namespace
