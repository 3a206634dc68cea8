// The microstructure blocks of a constant-wavelength phase and the single-crystal globals:
// Laue-class shift and strain lists, the quadratic-form size header, selective conditions,
// special reflections, the multi-axial preferred-orientation check and the Laue model.

#include <algorithm>
#include <array>

#include "engine/reports/profile_report.h"
#include "engine/reports/single_crystal_report.h"
#include "reports_test_support.h"

namespace {

using namespace engine;
using Lines = std::vector<std::string>;

// The fixture makes the printed figures name their source: slot s has the value s + 0.5, the shift
// 0.01 s and the deviation 0.001 s, so 64.5, 0.64 and 0.064 can only come from slot 64. A test
// sets the model flags of a phase, calls the writer, and compares blocks picked out with After, or
// the complete output.
class Microstructure_Report : public reports_test::Report_Test {
  protected:
    void SetUp() override {
        Report_Test::SetUp();
        Phase_Flags.Nph = 1;
        Dimensions.Number_of_Patterns = 1;
        Pattern_Block.Pattern_Flags(1) = 1;
        Pattern_Block.Phase_Contribution(1, 1) = 1;
        Run_Controls.Rpa = 1;
        // Slots count from 1 and index 0 stays unused. Just phase 1 is filled here; a test that
        // reports another phase must fill its values itself, though shift and sigma serve any
        // phase.
        for (int s = 1; s <= 120; ++s) {
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = s + 0.5f;
            shift[s] = 0.01f * s;
            sigma[s] = 0.001f * s;
        }
        results.shift = shift;
        results.sigma = sigma;
    }
    // The lines from the first that starts with `head`, `count` of them.
    static Lines After(const Lines& lines, const std::string& head, std::size_t count) {
        // The match is on the start of the line, so a heading can be given by its first words.
        // With no match the result is empty, and the comparison fails with readable output instead
        // of reading past the end. The count is cut to the lines that remain.
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(head, 0) == 0; });
        if (it == lines.end()) return {};
        return Lines(it, it + std::min<std::ptrdiff_t>(count, lines.end() - it));
    }
    std::array<float, MPAR + 1> shift{}, sigma{};
    Profile_Slot_Results results;
};

// The listing shows value, shift and deviation side by side, while the summary and the parameter
// file put the deviations on a row of their own. The shifts come from slots 64, 65 and 70 to 73,
// the strains from slots 18 to 21.
TEST_F(Microstructure_Report, TetragonalShiftAndStrainAndQuadraticSize) {
    Phase_Flags.Str(1) = 1;
    Phase_Flags.Strain_Model(1) = 5;
    Phase_Flags.Size_Model(1) = 30;
    Phase_Flags.Sol(1) = 1;
    Phase_Flags.ModS(1) = 104;
    // The arguments are the pattern, the phase, whether to write the listing and whether this is
    // the final cycle, which brings in the summary.
    Write_Profile_Lines(1, 1, true, true, results);
    const Lines l = listing.lines();
    EXPECT_EQ(After(l, " => Additional Shift", 6),
              (Lines{" => Additional Shift Parameters", "", " =>        D2_200              D2_002",
                     "  64.5000  0.6400  0.0640  65.5000  0.6500  0.0650",
                     " =>        D4_400                   D4_004                   D4_220          "
                     "           D4_202 ",
                     "  70.5000  0.7000  0.0700  71.5000  0.7100  0.0710  72.5000  0.7200  0.0720 "
                     " 73.5000  0.7300  0.0730"}));
    // The fourth to sixth coefficients of the quadratic form multiply kl, hl and hk.
    EXPECT_EQ(After(l, " => Quadratic", 2),
              (Lines{" => Quadratic form coefficients (size): h2  k2  l2  2kl  2hl  2hk", ""}));
    const Lines s = summary.lines();
    EXPECT_EQ(After(s, " => Generalized S_HKL", 5),
              (Lines{" => Generalized S_HKL strain parameters ==>", "",
                     " =>    S_400       S_004       S_220       S_202",
                     "   18.500000   19.500000   20.500000   21.500000",
                     "    0.018000    0.019000    0.020000    0.021000"}));
    // The summary and the parameter file receive no Laue-class shifts.
    EXPECT_EQ(After(s, " => Additional Shift", 3),
              (Lines{" => Additional Shift Parameters", "", ""}));
    // The strain record carries the same four values as the summary, followed by a SIGM record
    // with their deviations from slots 18 to 21.
    const Lines r = rpa.lines();
    EXPECT_EQ(After(r, "GSTR", 2),
              (Lines{"GSTR    18.500000   19.500000   20.500000   21.500000",
                     "SIGM     0.018000    0.019000    0.020000    0.021000"}));
}

// Phase 2 is reported here, so slot addressing and conditions must not fall back on phase 1. Model
// numbers of -2 give two user conditions for the shifts and two for the sizes.
TEST_F(Microstructure_Report, SelectiveConditionsAndSpecialReflections) {
    Phase_Flags.Str(2) = 1;
    Phase_Flags.Sol(2) = 1;
    Phase_Flags.ModS(2) = -2;
    Phase_Flags.Size_Model(2) = -2;
    // A row holds the factors of h, k and l, then the multiple of n and the offset: {0, 0, 1, 2,
    // 1} reads l = 2n +/- 1. The arrays take the coefficient index before the condition index,
    // hence j ahead of i below.
    const int shifts[2][5] = {{1, 0, 0, 2, 0}, {0, 0, 1, 2, 1}};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 5; ++j) {
            Phase_Flags.Shift_Conditions(2, j, i) = shifts[i - 1][j - 1];
            Phase_Flags.Size_Condition_Values(2, j, i) = static_cast<float>(shifts[i - 1][j - 1]);
        }
    // The second phase's first special reflection follows its three.
    Phase_Flags.Nph = 2;
    // The slots of special reflections run on across the phases of a pattern, five to a
    // reflection. Past the base of 100 and the three reflections of phase 1, the first slot of
    // phase 2 is 100 + 3 x 5 + 1 = 116, which is where the expected 116.5 comes from. The fifth is
    // 120, the last slot the fixture fills.
    Pattern_Block.Nsp_Ref(1, 1) = 3;
    Pattern_Block.Nsp_Ref(2, 1) = 1;
    Phase_Flags.Special_Ref_Slot_Base(2) = 100;
    // The first three entries are h, k and l and the fourth is the nvk column, so the row starts 1
    // 2 3 4.
    for (int j = 1; j <= 4; ++j) Pattern_Block.Special_Reflection_Table(j, 1, 2, 1) = j;
    for (int s = 1; s <= 120; ++s) Phase_Pattern_Params.Phase_Param_Values(2, s, 1) = s + 0.5f;
    Write_Profile_Lines(1, 2, true, false, results);
    const Lines l = listing.lines();
    EXPECT_EQ(
        After(l, " => Additional Shift", 4),
        (Lines{" => Additional Shift Parameters", "",
               "     1H +   0K +   0L =   2n +/-   0   Shift-param:    64.50000     0.64000    "
               " 0.06400",
               "     0H +   0K +   1L =   2n +/-   1   Shift-param:    65.50000     0.65000    "
               " 0.06500"}));
    // The size conditions print their factors as reals, the shift conditions as integers. Their
    // parameters sit in slots 51 and 52, apart from the shifts in 64 and 65.
    EXPECT_EQ(After(l, " => Size-broadening", 3),
              (Lines{" => Size-broadening parameters + hkl-conditions:",
                     "     1.00 H +   0.00 K +   0.00 L =   2.00 n +/-   0.00   Size-param:    "
                     "51.50000     0.51000     0.05100",
                     "     0.00 H +   0.00 K +   1.00 L =   2.00 n +/-   1.00   Size-param:    "
                     "52.50000     0.52000     0.05200"}));
    EXPECT_EQ(After(l, " => Parameters of special", 3),
              (Lines{" => Parameters of special reflections selected by the user:",
                     "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift  "
                     "     Sigma     Del_U/sig1    Sigma     Del_Y/gam2    Sigma",
                     "   1   2   3    4   116.50000     0.11600   117.50000     0.11700   118.50000"
                     "     0.11800   119.50000     0.11900   120.50000     0.12000"}));
    // The final flag was false, so nothing may reach the summary.
    EXPECT_TRUE(summary.lines().empty());
}

// The r and fraction of axis j sit in slots 83 + 2j and 84 + 2j: 85 and 86, 87 and 88, 89 and 90.
// The directions are the three cell axes.
TEST_F(Microstructure_Report, MultiaxialPreferredOrientation) {
    auto& pp = Phase_Pattern_Params;
    Pattern_Block.Nor(1) = 2;
    Pattern_Block.naxes(1, 1) = 3;
    for (int j = 1; j <= 3; ++j) Pattern_Block.Pref_Directions(1, j, j, 1) = 1.0f;
    // The third fraction of 0.2 is overwritten, as the last axis takes 1 - 0.6 - 0.5 = -0.1. Of
    // the three r values just 3.0001 trips the divergence check.
    const float r[3] = {1.2f, 3.0001f, 0.9f}, f[3] = {0.6f, 0.5f, 0.2f};
    for (int j = 1; j <= 3; ++j) {
        pp.Phase_Param_Values(1, 83 + 2 * j, 1) = r[j - 1];
        pp.Phase_Param_Values(1, 84 + 2 * j, 1) = f[j - 1];
        pp.Phase_Param_Codes(1, 83 + 2 * j, 1) = 1.0f;
    }
    Write_Profile_Lines(1, 1, false, true, results);
    // r2 of 3.0001 goes back to its value before the shift, with half its multiplier; the
    // fractions 0.6 and 0.5 leave -0.1 for the third, so all become 1/3.
    EXPECT_FLOAT_EQ(pp.Phase_Param_Values(1, 87, 1), 3.0001f - 0.87f);
    EXPECT_FLOAT_EQ(pp.Phase_Param_Codes(1, 87, 1), 0.5f);
    // The first axis keeps its multiplier, so the halving touches the diverging axis alone.
    EXPECT_FLOAT_EQ(pp.Phase_Param_Codes(1, 85, 1), 1.0f);
    for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(pp.Phase_Param_Values(1, 84 + 2 * j, 1), 1.0f / 3);
    // Both warnings reach the listing although the listing flag is false; the corrections change
    // parameters and must not pass silently.
    EXPECT_EQ(listing.lines(),
              (Lines{" WARNING, March-Dollase parameter diverging, fixed to previous value: "
                     "Multiplier divided by 2",
                     " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to "
                     "1.0/naxes"}));
    // The summary shows the figures that led to the warnings, not the corrected ones: r2 as 3.0001
    // and the fractions as 0.6, 0.5 and -0.1, although the stored values are by now 2.1301 and
    // 1/3.
    EXPECT_EQ(After(summary.lines(), " =>  March-Dollase", 6),
              (Lines{" =>  March-Dollase multi-axial model for preferred orientation ",
                     "     Number of Preferred Orientation Directions:     3",
                     "     Pref-hkl         March-Dollase(r)          Fraction  ",
                     "  1.00  0.00  0.00      1.2000   0.0850      0.6000   0.0860",
                     "  0.00  1.00  0.00      3.0001   0.0870      0.5000   0.0880",
                     "  0.00  0.00  1.00      0.9000   0.0890     -0.1000   0.0900"}));
}

// Without an incident spectrum the pattern has no global parameters and the listing says so in one
// line. Setting Inc_Spect to 3 brings in the table, with coefficients from slots 41 to 43.
TEST_F(Microstructure_Report, SingleCrystalGlobals) {
    Pattern_Block.Uni(1) = 10;
    {
        Write_Single_Crystal_Globals(1, true, false, shift, sigma);
        EXPECT_EQ(listing.lines(), (Lines{" => Information about Monochromatic multiphasic single "
                                          "crystals: NO GLOBAL PARAMETERS"}));
        EXPECT_TRUE(summary.lines().empty());
    }
    Pattern_Block.Inc_Spect(1) = 3;
    Global_Params.Global_Param_Values(41, 1) = 10.0f;
    Global_Params.Global_Param_Values(42, 1) = 20.0f;
    Global_Params.Global_Param_Values(43, 1) = 30.0f;
    // Three wavelengths, one for each row of the table. The first call leaves this argument out,
    // as it prints no table.
    const float w[3] = {1.0f, 1.5f, 2.0f};
    Write_Single_Crystal_Globals(1, true, true, shift, sigma, w);
    EXPECT_EQ(listing.lines(),
              (Lines{" => Global parameters of Laue pattern", "",
                     " =>  Histogram coefficients for interpolating the incident spectrum ",
                     "    Wavelength       Flux          Shift          Sigma ",
                     "        1.00000       10.00000        0.41000        0.04100",
                     "        1.50000       20.00000        0.42000        0.04200",
                     "        2.00000       30.00000        0.43000        0.04300"}));
    // The summary drops the shift column and puts a blank line after each row, so the third figure
    // here is the deviation, 0.041 for slot 41.
    EXPECT_EQ(summary.lines(),
              (Lines{" => Global parameters of Laue pattern", "",
                     " =>  Histogram coefficients for interpolating the incident spectrum ",
                     "        1.00000       10.00000        0.04100", "",
                     "        1.50000       20.00000        0.04200", "",
                     "        2.00000       30.00000        0.04300", ""}));
}

}  // namespace
