// The console probes: a point, a streak file, an interval of l.
#include <fstream>

#include "layrex_test_support.h"
#include "stacking_probes.h"

namespace layrex_test {
namespace {

TEST(Probes, Point_At_The_Origin_Has_No_Spacing_And_Input_End_Stops) {
    console_test::Console_Capture console("0 0 0\nn\n");
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    Stacking_Core_Data.Transition_Probability(1, 1) = 1.0;
    ASSERT_TRUE(Prepare_Model());
    bool ok = true;
    POINT(ok);
    EXPECT_TRUE(ok);
    const auto lines = console.lines();
    EXPECT_TRUE(Has_Line(lines, " 2theta =   0.0000     degrees"));
    EXPECT_TRUE(Has_Line(lines, " 1/d =   0.0000    "));
    for (const auto& l : lines) EXPECT_NE(l.rfind(" d = ", 0), 0u);
    // The end of the input: the dialogue ends instead of asking for ever.
    POINT(ok);
    EXPECT_FALSE(ok);
}

TEST(Probes, Streak_With_Zero_Step_Writes_501_Lines) {
    console_test::Console_Capture console("1\n1 0 0 5 0\n");
    console_test::Scratch_Directory scratch;
    Shift_Direction_Model(0.5, Radiation_Neutron, 1);
    Stacking_Core_Data.Run_Output_Base = "run";
    Stacking_Core_Data.lambda1 = 0.5;  // l = 5 lies inside the limiting sphere
    ASSERT_TRUE(Prepare_Model());
    std::string name;
    bool ok = true;
    Streak_Probe("run.lrx", name, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(name, "run.str");
    std::ifstream in(name);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 501u);
    EXPECT_EQ(rows[100].substr(0, 14), "  0.10000E+01\t");
    // Each value is the integral over its step of the closed-form streak (within 1 %).
    const double b2 = Neutron_Lengths(1) * Neutron_Lengths(1);
    const double l = 1.005;  // centre of the step from 1.00 to 1.01
    const double expected = 0.01 * b2 * 3.0 / (5.0 + 4.0 * std::cos(2.0 * std::numbers::pi * l));
    EXPECT_NEAR(std::stod(rows[100].substr(14)), expected, 0.01 * expected);
    EXPECT_TRUE(Has_Line(console.lines(), " => Illegal zero value of dl entered"));
}

TEST(Probes, Interval_Across_Zero_Adds_The_Two_Pieces) {
    console_test::Console_Capture console("1\n1 0 -1 2\n0\n");
    Shift_Direction_Model(0.5, Radiation_Neutron, 1);
    ASSERT_TRUE(Prepare_Model());
    bool ok = true;
    Interval_Probe(ok);
    ASSERT_TRUE(ok);
    std::string result;
    for (const auto& l : console.lines())
        if (l.rfind(" Integrated intensity = ", 0) == 0) result = l.substr(24);
    ASSERT_FALSE(result.empty());
    // Three periods of a streak whose integral per period is b^2 (closed form).
    const double b2 = Neutron_Lengths(1) * Neutron_Lengths(1);
    EXPECT_NEAR(std::stod(result), 3.0 * b2, 0.01 * 3.0 * b2);
}

}  // namespace
}  // namespace layrex_test
