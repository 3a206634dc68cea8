/*
 * Checks how the relations of each Laue class act on the cell values, their refinement codes and
 * the metric. One table of expected results serves both entry points: Constrain_Phase_Cell, called
 * per pattern on Run_Controls.Work_Cell, and Set_Symmetry_Constraints, which handles both patterns
 * in one call. A code packs 10 * parameter number + multiplier, so 41 is parameter 4 with
 * multiplier 1, and 0 means not refined. The engine keeps its state in globals, so each test
 * resets the job and fills in its input before the call it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codes_test_support.h"
#include "engine/control/constraints.h"
#include "engine/storage/data_model.h"

namespace {

using namespace engine;
using Six = quarnel::Vec<float, 6>;

// One row of the table: a Laue class with its setting, and the cell and codes that must come out.
// The setting matters for class 2 alone here: b1 leaves beta free, -c1 gamma and a1 alpha, while
// x1 matches none of them and nothing is tied.
struct Laue_Case {
    int laue;
    const char* setting;
    Six values;  // a, b, c, alpha, beta, gamma after the relations
    // In the hexagonal rows gamma ends with the code of a, 11, although its value is held at 120;
    // this goes with 2G*12 being equal to G*11 in those axes.
    Six codes;   // from (11, 21, 31, 41, 51, 61)
};

// The input cell (5.0, 5.1, 5.2, 60, 61, 62) with codes (11, 21, 31, 41, 51, 61) under each
// Laue class.
const Laue_Case Laue_Cases[] = {
    {0, "", Six{{5.0f, 5.1f, 5.2f, 60, 61, 62}}, Six{{11, 21, 31, 41, 51, 61}}},
    {1, "", Six{{5.0f, 5.1f, 5.2f, 60, 61, 62}}, Six{{11, 21, 31, 41, 51, 61}}},
    {2, "b1", Six{{5.0f, 5.1f, 5.2f, 90, 61, 90}}, Six{{11, 21, 31, 0, 51, 0}}},
    {2, "-c1", Six{{5.0f, 5.1f, 5.2f, 90, 90, 62}}, Six{{11, 21, 31, 0, 0, 61}}},
    {2, "a1", Six{{5.0f, 5.1f, 5.2f, 60, 90, 90}}, Six{{11, 21, 31, 41, 0, 0}}},
    {2, "x1", Six{{5.0f, 5.1f, 5.2f, 60, 61, 62}}, Six{{11, 21, 31, 41, 51, 61}}},
    {3, "", Six{{5.0f, 5.1f, 5.2f, 90, 90, 90}}, Six{{11, 21, 31, 0, 0, 0}}},
    {4, "", Six{{5.0f, 5.0f, 5.2f, 90, 90, 90}}, Six{{11, 11, 31, 0, 0, 0}}},
    {5, "", Six{{5.0f, 5.0f, 5.2f, 90, 90, 90}}, Six{{11, 11, 31, 0, 0, 0}}},
    {6, "", Six{{5.0f, 5.0f, 5.0f, 60, 60, 60}}, Six{{11, 11, 11, 41, 41, 41}}},
    {7, "", Six{{5.0f, 5.0f, 5.0f, 60, 60, 60}}, Six{{11, 11, 11, 41, 41, 41}}},
    {8, "", Six{{5.0f, 5.0f, 5.2f, 90, 90, 120}}, Six{{11, 11, 31, 0, 0, 11}}},
    {9, "", Six{{5.0f, 5.0f, 5.2f, 90, 90, 120}}, Six{{11, 11, 31, 0, 0, 11}}},
    {10, "", Six{{5.0f, 5.0f, 5.2f, 90, 90, 120}}, Six{{11, 11, 31, 0, 0, 11}}},
    {11, "", Six{{5.0f, 5.0f, 5.2f, 90, 90, 120}}, Six{{11, 11, 31, 0, 0, 11}}},
    {12, "", Six{{5.0f, 5.0f, 5.2f, 90, 90, 120}}, Six{{11, 11, 31, 0, 0, 11}}},
    {13, "", Six{{5.0f, 5.0f, 5.0f, 90, 90, 90}}, Six{{11, 11, 11, 0, 0, 0}}},
    {14, "", Six{{5.0f, 5.0f, 5.0f, 90, 90, 90}}, Six{{11, 11, 11, 0, 0, 0}}},
};

// The reciprocal metric of a cell, by inverting the direct metric in double precision.
void Reciprocal_Metric(const Six& cell, double gr[3][3]) {
    const double deg = std::acos(-1.0) / 180.0;
    const double a = cell(1), b = cell(2), c = cell(3);
    const double ca = std::cos(cell(4) * deg), cb = std::cos(cell(5) * deg),
                 cg = std::cos(cell(6) * deg);
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb},
                            {a * b * cg, b * b, b * c * ca},
                            {a * c * cb, b * c * ca, c * c}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cyclic indices give each cofactor its sign without a separate factor: for i = 0, j =
            // 1 they pick g[2][1] * g[0][2] - g[2][2] * g[0][1]. Rows follow j and columns i, the
            // transpose that an inverse needs.
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            gr[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
        }
}

// The six cell codes sit in parameter slots 6 to 11 of each pattern, hence the offset 5 + i with i
// from 1.
void Set_Cell_Codes(int phase, int pattern, const Six& codes) {
    for (int i = 1; i <= 6; ++i)
        Phase_Pattern_Params.Phase_Param_Codes(phase, 5 + i, pattern) = codes(i);
}

void Expect_Cell_Codes(int phase, int pattern, const Six& codes, const std::string& what) {
    for (int i = 1; i <= 6; ++i)
        EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Codes(phase, 5 + i, pattern), codes(i))
            << what << ", cell code " << i;
}

std::string Case_Name(const Laue_Case& c, int pattern) {
    return "Laue " + std::to_string(c.laue) + " " + c.setting + ", pattern " +
           std::to_string(pattern);
}

// Constrain_Phase_Cell in two patterns of one phase: values, codes and the metric of each, and
// the phase's cell record from the first.
TEST(Cell_Relations, EveryLaueClassInOneAndTwoPatterns) {
    for (const Laue_Case& c : Laue_Cases) {
        codes_test::Reset_Job(1, 2);
        Phase_Flags.Laue(1) = c.laue;
        Phase_Flags.Phase_SpaceGroup(1).Setting_Choice = c.setting;
        const Six input[2] = {Six{{5.0f, 5.1f, 5.2f, 60, 61, 62}},
                              Six{{5.0f, 5.1f, 5.2f, 60, 61, 62}}};
        const float scale[2] = {1.0f, 1.02f};  // pattern 2: a larger cell, other codes
        for (int k = 1; k <= 2; ++k) {
            Six cell = input[k - 1];
            // Only the lengths are scaled, so a is 5.1 in pattern 2 and the two patterns can be
            // told apart.
            for (int i = 1; i <= 3; ++i) cell(i) *= scale[k - 1];
            Run_Controls.Work_Cell = cell;
            Six codes{{11, 21, 31, 41, 51, 61}};
            // Adding 60 raises the parameter number by 6 and leaves the multiplier alone: 11
            // becomes 71 and 61 becomes 121.
            for (int i = 1; i <= 6; ++i) codes(i) += 60.0f * (k - 1);
            Set_Cell_Codes(1, k, codes);
            Constrain_Phase_Cell(1, k);

            const std::string what = Case_Name(c, k);
            Six expected = c.values;
            for (int i = 1; i <= 3; ++i) expected(i) *= scale[k - 1];
            for (int i = 1; i <= 6; ++i)
                EXPECT_FLOAT_EQ(Run_Controls.Work_Cell(i), expected(i)) << what << ", value " << i;
            Six expected_codes = c.codes;
            // A fixed code has to stay exactly 0; shifted, it would read as parameter 6 with
            // multiplier 0.
            for (int i = 1; i <= 6; ++i)
                if (expected_codes(i) != 0) expected_codes(i) += 60.0f * (k - 1);
            Expect_Cell_Codes(1, k, expected_codes, what);

            double gr[3][3];
            Reciprocal_Metric(expected, gr);
            const auto& m = Run_Controls.Work_Metric;
            const double metric[6] = {m(1, 1), m(2, 2), m(3, 3), m(1, 2), m(1, 3), m(2, 3)};
            // Work_Metric holds its off-diagonal terms doubled, so those of the inverse are
            // doubled before comparing.
            const double truth[6] = {gr[0][0],     gr[1][1],     gr[2][2],
                                     2 * gr[0][1], 2 * gr[0][2], 2 * gr[1][2]};
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(metric[i], truth[i], 2.0e-6) << what;
            // With hexagonal axes 2G*12 equals G*11.
            if (c.laue >= 8 && c.laue <= 12) {
                EXPECT_NEAR(m(1, 2), m(1, 1), 1.0e-6) << what;
            }
        }
        // The phase keeps the cell of the first pattern.
        EXPECT_TRUE(Phase_Flags.Phase_Cell_Ready(1));
        // 5.0 and not 5.1: the call for pattern 2 must not overwrite the record.
        EXPECT_FLOAT_EQ(Phase_Flags.Phase_Cell(1).Lengths(1), 5.0f) << c.laue;
        EXPECT_FLOAT_EQ(Phase_Flags.Phase_Cell(1).Angles(3), c.values(6)) << c.laue;
    }
}

// The cell step of the symmetry constraints ties the codes by the same table, in every pattern.
TEST(Cell_Relations, SymmetryConstraintsTieTheCellCodesAlike) {
    for (const Laue_Case& c : Laue_Cases) {
        codes_test::Reset_Job(1, 2);
        Run_Controls.Aut_Flag = true;
        Phase_Flags.Jbt(1) = 2;  // no atom step
        Phase_Flags.Laue(1) = c.laue;
        Phase_Flags.Phase_SpaceGroup(1).Setting_Choice = c.setting;
        for (int k = 1; k <= 2; ++k) {
            Six codes{{11, 21, 31, 41, 51, 61}};
            for (int i = 1; i <= 6; ++i) codes(i) += 60.0f * (k - 1);
            Set_Cell_Codes(1, k, codes);
        }
        Set_Symmetry_Constraints(false);
        for (int k = 1; k <= 2; ++k) {
            Six expected_codes = c.codes;
            for (int i = 1; i <= 6; ++i)
                if (expected_codes(i) != 0) expected_codes(i) += 60.0f * (k - 1);
            Expect_Cell_Codes(1, k, expected_codes, Case_Name(c, k));
        }
        // The highest number covers the codes as they came in, 121 of pattern 2 being parameter
        // 12, even where the ties drop it: class 13 ends with parameters 1 and 7 alone.
        EXPECT_EQ(Run_Controls.Highest_Param_Number, 12);
    }
}

// A gamma near 120 is replaced, and the codes are rebuilt from a: the 41 of alpha is cleared and
// the 0 of gamma becomes 11.
TEST(Cell_Relations, HexagonalGammaBecomes120) {
    codes_test::Reset_Job();
    Phase_Flags.Laue(1) = 12;
    Run_Controls.Work_Cell = Six{{3.0f, 3.0f, 5.0f, 90, 90, 119.9f}};
    Set_Cell_Codes(1, 1, Six{{11, 11, 21, 41, 0, 0}});
    Constrain_Phase_Cell(1, 1);
    EXPECT_FLOAT_EQ(Run_Controls.Work_Cell(6), 120.0f);
    Expect_Cell_Codes(1, 1, Six{{11, 11, 21, 0, 0, 11}}, "hexagonal");
    // At 119.9 degrees the two terms would differ by about 4e-4, so this also shows that the
    // metric was computed from the corrected gamma.
    EXPECT_NEAR(Run_Controls.Work_Metric(1, 2), Run_Controls.Work_Metric(1, 1), 1.0e-6);
}

}  // namespace
