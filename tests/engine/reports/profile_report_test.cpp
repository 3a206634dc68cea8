// The profile report of a phase in a pattern: a time-of-flight phase, an integrated-intensity
// phase with domains, and the microstructure blocks of a constant-wavelength phase, filled into
// the data model directly, against lines written out by hand from their layouts.

#include "engine/reports/profile_report.h"

#include <array>

#include "reports_test_support.h"

namespace {

using namespace engine;
using Lines = std::vector<std::string>;

// The fixture fills the engine's global data model for one phase in one pattern, and each test
// then sets the switches that choose a layout, calls Write_Profile_Lines once and compares the
// listing, the summary and the rpa output. Each slot has its own value, shift and deviation, so a
// printed number shows which slot it came from: 35.5 can only be slot 35. Values come from the
// global arrays, while shifts and deviations travel in the results argument.
class Profile_Report : public reports_test::Report_Test {
  protected:
    void SetUp() override {
        // The base class prepares first, so nothing it does can undo the values set below.
        Report_Test::SetUp();
        Phase_Flags.Nph = 1;
        Dimensions.Number_of_Patterns = 1;
        auto& pb = Pattern_Block;
        pb.Pattern_Flags(1) = 1;
        pb.Phase_Contribution(1, 1) = 1;
        // This holds for both tests, yet only the time-of-flight phase produces rpa records.
        Run_Controls.Rpa = 1;
        // Slot s holds s + 0.5 with the shift 0.01 s and the deviation 0.001 s.
        for (int s = 1; s <= 120; ++s) {
            // Slots count from 1, as do shift and sigma, whose element 0 stays zero; the bound of
            // 120 must therefore not exceed MPAR. Slot 35 becomes 35.5, 0.35 and 0.035, the second
            // row of the T.O.F. shape block in the listing. Changing these formulas changes nearly
            // every expected line below.
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = s + 0.5f;
            shift[s] = 0.01f * s;
            sigma[s] = 0.001f * s;
        }
        const float cell[6] = {5.1f, 5.2f, 5.3f, 90, 91, 92};
        // The printed cell comes from this array and not from slots 6 to 11, which hold 6.5 to
        // 11.5. Those slots still supply the shifts, 0.06 to 0.11, in the listing's cell rows.
        for (int i = 1; i <= 6; ++i) pb.Phase_Pattern_Cell(1, i, 1) = cell[i - 1];
        auto& rec = Phase_Flags.Phase_Cell(1);
        // Cell deviations are taken from this record rather than from sigma: the first length is
        // listed with 0.001, where slot 6 of sigma would give 0.006.
        rec.Lengths_Std = quarnel::Vec3{{0.001f, 0.002f, 0.003f}};
        rec.Angles_Std = quarnel::Vec3{{0.01f, 0.02f, 0.03f}};
        // The results refer to the fixture's arrays instead of holding copies: the domain test
        // alters sigma after this point and expects the new deviations in the report. The arrays
        // must therefore outlive the call that uses the results, which being members of the
        // fixture ensures.
        results.shift = shift;
        results.sigma = sigma;
    }
    std::array<float, MPAR + 1> shift{}, sigma{};
    Profile_Slot_Results results;
};

TEST_F(Profile_Report, TimeOfFlightPhase) {
    // Together with the profile number set next, this selects the time-of-flight layout; the
    // domain test leaves both alone and selects its own through Irf.
    Pattern_Block.Uni(1) = 1;
    Pattern_Block.Phase_Npr(1, 1) = 9;
    // One call writes the three outputs compared below, so a change in the writer can show up in
    // several of them at once.
    Write_Profile_Lines(1, 1, true, true, results);
    // Each row holds value, shift and deviation. Slots are not printed in numerical order: the
    // shape block takes 14, 35, 36 and 37, the size block 34 and 51, and extinction, slot 17,
    // follows directly after the scale. Subtracting 0.5 from a value gives its slot, which helps
    // when tracing a mismatch. Only the cell rows break this pattern.
    EXPECT_EQ(listing.lines(),
              (Lines{"",
                     " ==> PROFILE PARAMETERS FOR PATTERN#  1",
                     "",
                     " => Overall scale factor:      1.500000000     0.010000000     0.001000000",
                     " => T.O.F. extinct. parameter :    17.500000    0.170000    0.017000",
                     " => Overall tem. factor:     2.500000    0.020000    0.002000",
                     " => T.O.F. FWHM: sig2,sig1,sig0: ",
                     "         3.500000    0.030000    0.003000",
                     "         4.500000    0.040000    0.004000",
                     "         5.500000    0.050000    0.005000",
                     " => Cell parameters: ",
                     "        5.100000    0.060000    0.001000",
                     "        5.200000    0.070000    0.002000",
                     "        5.300000    0.080000    0.003000",
                     "       90.000000    0.090000    0.010000",
                     "       91.000000    0.100000    0.020000",
                     "       92.000000    0.110000    0.030000",
                     " => Preferred orientation: ",
                     "        12.500000    0.120000    0.012000",
                     "        13.500000    0.130000    0.013000",
                     " => T.O.F. shape a0,b0,a1,b1/kappa: ",
                     "        14.500000    0.140000    0.014000",
                     "        35.500000    0.350000    0.035000",
                     "        36.500000    0.360000    0.036000",
                     "        37.500000    0.370000    0.037000",
                     " => Xtof and Ytof parameters: ",
                     "        15.500000    0.150000    0.015000",
                     "        16.500000    0.160000    0.016000",
                     " => Strain parameters s2,s1,s0: ",
                     "        18.500000    0.180000    0.018000",
                     "        19.500000    0.190000    0.019000",
                     "        20.500000    0.200000    0.020000",
                     " => Size   parameters z1,z0: ",
                     "        34.500000    0.340000    0.034000",
                     "        51.500000    0.510000    0.051000",
                     "",
                     " => T.O.F. FWHM: GAM2,GAM1,GAM0: ",
                     "        46.500000    0.460000    0.046000",
                     "        47.500000    0.470000    0.047000",
                     "        48.500000    0.480000    0.048000",
                     " => STRAIN PARAMETER  LSTR : ",
                     "        49.500000    0.490000    0.049000",
                     "",
                     " => Absorption parameters: ",
                     "      41.500000  0.410000  0.041000",
                     "      42.500000  0.420000  0.042000"}));
    // The summary drops the shifts and moves the cell block ahead of the scale factor; the other
    // blocks keep the order of the listing. Most numbers have five decimals here, while the scale
    // keeps nine.
    const Lines sum = summary.lines();
    EXPECT_EQ(sum, (Lines{"",
                          " ==> PROFILE PARAMETERS FOR PATTERN#  1",
                          "",
                          " => Cell parameters      :",
                          "                              5.10000   0.00100",
                          "                              5.20000   0.00200",
                          "                              5.30000   0.00300",
                          "                             90.00000   0.01000",
                          "                             91.00000   0.02000",
                          "                             92.00000   0.03000",
                          " ",
                          " => Overall scale factor :      1.500000000     0.001000000",
                          " => T.O.F. extinction    :   17.50000   0.01700",
                          " => Overall tem. factor  :    2.50000   0.00200",
                          " => T.O.F. FWHM sig-2,1,0:    3.50000   0.00300",
                          "                              4.50000   0.00400",
                          "                              5.50000   0.00500",
                          " => Preferred orientation:   12.50000   0.01200",
                          "                             13.50000   0.01300",
                          " => T.O.F.   a0,b0,a1,b1 :   14.50000   0.01400",
                          "                             35.50000   0.03500",
                          "                             36.50000   0.03600",
                          "                             37.50000   0.03700",
                          " => Xtof and ytof params :   15.50000   0.01500",
                          "                             16.50000   0.01600",
                          " => Strain par. s2,s1,s0 :   18.50000   0.01800",
                          "                             19.50000   0.01900",
                          "                             20.50000   0.02000",
                          " => Size parameters z1,z0:   34.50000   0.03400",
                          "                             51.50000   0.05100",
                          "",
                          " => T.O.F. FWHM gam-2,1,0:   46.50000   0.04600",
                          "                             47.50000   0.04700",
                          "                             48.50000   0.04800",
                          " => Strain parameter LSTR:   49.50000   0.04900",
                          "",
                          " => Absorption parameters: ",
                          "                             41.50000   0.04100",
                          "                             42.50000   0.04200",
                          "",
                          ""}));
    // The rpa records pair each value with its deviation, except for the cell, which is split into
    // a CELL line of values and a SIGM line of deviations. Slots 46 to 49 and the absorption slots
    // 41 and 42 appear in the listing and the summary but have no record here.
    EXPECT_EQ(
        rpa.lines(),
        (Lines{"CELL    5.10000   5.20000   5.30000  90.00000  91.00000  92.00000",
               "SIGM    0.00100   0.00200   0.00300   0.01000   0.02000   0.03000", "NNVK     0",
               "SCAL    1.500000000   0.001000000", "SHAP  17.50000  0.01700",
               "BOVE    2.5000   0.0020",
               "HUVW    3.5000   0.0030   4.5000   0.0040   5.5000   0.0050",
               "PREF   12.5000   0.0120  13.5000   0.0130",
               "ASYM   14.5000   0.0140  35.5000   0.0350  36.5000   0.0360  37.5000   0.0370",
               "XYPA   15.5000   0.0150  16.5000   0.0160",
               "STRA   18.5000   0.0180  19.5000   0.0190  20.5000   0.0200",
               "SIZE   34.5000   0.0340  51.5000   0.0510"}));
}

TEST_F(Profile_Report, IntegratedIntensitiesWithThreeDomains) {
    Pattern_Block.Irf(1, 1) = 4;
    // Three domains need only two stored fractions, in slots 2 and 3; the third follows from the
    // sum being 1.
    Phase_Flags.N_Domains(1) = 3;
    // With 0.25 and 0.5 the derived third fraction is 1 - 0.25 - 0.5 = 0.25. These binary
    // fractions are exact in float, so rounding cannot disturb the printed digits.
    Phase_Pattern_Params.Phase_Param_Values(1, 2, 1) = 0.25f;
    Phase_Pattern_Params.Phase_Param_Values(1, 3, 1) = 0.5f;
    // These deviations replace the 0.002 and 0.003 of SetUp and are chosen to combine simply: the
    // third fraction gets sqrt(0.03^2 + 0.04^2) = 0.05. They must be set before the report is
    // written.
    sigma[2] = 0.03f;
    sigma[3] = 0.04f;
    Write_Profile_Lines(1, 1, true, true, results);
    const Lines l = listing.lines();
    // The block of fractions lists five slots, 2 to 5 and 12, whatever the number of domains, so
    // the unused ones show their SetUp values 4.5, 5.5 and 12.5. The derived third fraction has a
    // row of its own with value and deviation but no shift. Extinction takes slots 13 to 19 and
    // the Lambda/2 row slot 35.
    const Lines expected_listing = {
        "",
        " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1",
        "",
        " => Scale factor :         1.500000        0.010000        0.001000",
        "",
        "",
        " => Domain Fractions ( 1: 5): ",
        "             0.250000        0.020000        0.030000",
        "             0.500000        0.030000        0.040000",
        "             4.500000        0.040000        0.004000",
        "             5.500000        0.050000        0.005000",
        "            12.500000        0.120000        0.012000",
        "",
        " => Domain Fraction  (  3):         0.250000        0.050000",
        "",
        "",
        " => Extinction Parameters: ",
        "            13.500000        0.130000        0.013000",
        "            14.500000        0.140000        0.014000",
        "            15.500000        0.150000        0.015000",
        "            16.500000        0.160000        0.016000",
        "            17.500000        0.170000        0.017000",
        "            18.500000        0.180000        0.018000",
        "            19.500000        0.190000        0.019000",
        "",
        "",
        " => Lambda/2 param: ",
        "             35.500000        0.350000        0.035000"};
    // Comparing whole vectors also fixes the number and position of the blank lines, so one extra
    // empty line fails the test.
    EXPECT_EQ(l, expected_listing);
    const Lines s = summary.lines();
    // Here the fractions are numbered singly and stop at the third, unlike the five rows of the
    // listing. The Lambda/2 row is left out, and despite the heading no cell values are printed in
    // either output.
    const Lines expected_summary = {"",
                                    " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1",
                                    "",
                                    " ==> OVERALL PARAMETERS:",
                                    "",
                                    "",
                                    "",
                                    " => Scale factor           :         1.500000        0.001000",
                                    "",
                                    " => Domain fraction (  1):          0.250000        0.030000",
                                    " => Domain fraction (  2):          0.500000        0.040000",
                                    " => Domain fraction (  3):          0.250000        0.050000",
                                    "",
                                    " => Extinction parameters: ",
                                    "            13.500000        0.013000",
                                    "            14.500000        0.014000",
                                    "            15.500000        0.015000",
                                    "            16.500000        0.016000",
                                    "            17.500000        0.017000",
                                    "            18.500000        0.018000",
                                    "            19.500000        0.019000",
                                    ""};
    EXPECT_EQ(s, expected_summary);
    // An integrated-intensity phase writes no rpa records even though Rpa is 1.
    EXPECT_TRUE(rpa.lines().empty());
}

}  // namespace
