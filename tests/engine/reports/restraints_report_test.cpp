// Distance and angle restraints of a phase: rows, sums and r.m.s. lines against their layouts.

#include "engine/reports/restraints_report.h"

#include "engine/storage/soft_constraints.h"
#include "reports_test_support.h"

namespace {

using namespace engine;
using Lines = std::vector<std::string>;

// Checks the text of the restraint report for phase 1 line by line. The fixture stores two
// distance restraints and one angle restraint; each test then sets the counts Dis and Ang, which
// decide what gets written, and passes calculated values and sums as arguments. Reading a capture
// empties it, so each check sees only what was written since the last read.
class Restraints_Report : public reports_test::Report_Test {
  protected:
    void SetUp() override {
        Report_Test::SetUp();
        auto& sc = Soft_Constraints;
        sc.Dist_Atom_Names(1, 1, 1) = "O1";
        sc.Dist_Atom_Names(1, 1, 2) = "Fe1";
        sc.Dist_Value(1, 1) = 2.0f;
        sc.Dist_Sigma(1, 1) = 0.01f;
        sc.Dist_Atom_Names(1, 2, 1) = "O2";
        sc.Dist_Atom_Names(1, 2, 2) = "Fe1";
        sc.Dist_Value(1, 2) = 1.5f;  // no standard deviation: no division
        sc.Angle_Atom_Names(1, 1, 1) = "O1";
        sc.Angle_Atom_Names(1, 1, 2) = "Fe1";
        sc.Angle_Atom_Names(1, 1, 3) = "O2";
        sc.Angle_Value(1, 1) = 90.0f;
        sc.Angle_Sigma(1, 1) = 0.5f;
    }
};

TEST_F(Restraints_Report, DistancesThenAngles) {
    Phase_Flags.Dis(1) = 2;
    Phase_Flags.Ang(1) = 1;
    const float d[2] = {2.03f, 1.5f}, a[1] = {91.0f};
    // The sums come from the arguments, not from the rows. The mean 0.5 over 2 distances times
    // Chi2 3.0 gives SM = 3.00, and 3 / 1200 gives SM/S2 = 0.00250. For the angle, 4.0 * 1 * 3.0 =
    // 12.0 and the ratio is 0.01000.
    Write_Restraint_Report(1, true, true, d, a, {2, 0.5f, 0.0212f}, {1, 4.0f, 1.0f}, 3.0f, 1200.0f);
    // Differences are observed minus calculated: (2.00 - 2.03) / 0.01 = -3.
    const Lines dist = {"",
                        " => Distance  restraints:      Dobs     Dcalc  diff/sigma",
                        "",
                        "    (O1   - Fe1 ):          2.00000   2.03000    -3.00000",
                        "    (O2   - Fe1 ):          1.50000   1.50000     0.00000",
                        "",
                        " => Restraints(dist):",
                        "         Sum{W(Dobs-Dcal)**2}/  2 =   0.500         SM/S2 =     0.00250",
                        "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =    3.00    ",
                        "    S2=      Sum{w(yobs-ycal)**2} =   0.120E+04",
                        "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  2}=    0.0212"};
    const Lines angles = {
        "",
        " => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ",
        "",
        "    (O1   - Fe1  - O2  ):     90.00     91.00    -2.00000",
        "",
        " => Restraints(Angles):",
        "         Sum{W(Angobs-Angcal)**2}/  1 =    4.00         SM/S2 =     0.01000",
        "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =    12.0    ",
        "    S2=      Sum{w(yobs-ycal)**2}     =   0.120E+04",
        "   Rms=Sqrt{Sum[Angobs-Angcal]**2/  1}=    1.0000"};
    Lines both = dist;
    both.insert(both.end(), angles.begin(), angles.end());
    EXPECT_EQ(listing.lines(), both);
    EXPECT_EQ(summary.lines(), both);
}

TEST_F(Restraints_Report, EmptyAndNegativeCounts) {
    Write_Restraint_Report(1, true, true, {}, {}, {}, {}, 3.0f, 0.0f);
    // Both counts are still zero here, so not even a header is expected, although both output
    // flags are true.
    EXPECT_TRUE(listing.lines().empty());
    // A negative count writes the header and the sums, no rows; S2 of 0 gives a ratio of 0.
    Phase_Flags.Dis(1) = -1;
    Write_Restraint_Report(1, true, false, {}, {}, {}, {}, 3.0f, 0.0f);
    const Lines l = listing.lines();
    // The full distance block has 11 lines; without its two rows 9 remain, and the sum line moves
    // from index 7 to 5.
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[5], "         Sum{W(Dobs-Dcal)**2}/  0 =    0.00         SM/S2 =     0.00000");
    EXPECT_TRUE(summary.lines().empty());
}

}  // namespace
