// The closing listings of a fit, the fitted-curve file, the percent limit on parameter
// changes and the weighted chi-square.
#include "lsq/lsq_reports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsq/lsq_test_support.h"

namespace quarnel {
namespace {

using lsq_test::Listing;

// Three free parameters whose inverse normalised curvature has the correlations 50 % (1, 2),
// 99.6 % (1, 3) and -95 % (2, 3); curvature diagonals that are powers of four keep every
// scaling exact.
void Set_Fit_Matrices() {
    // The stores come first because the element writes below index into them. The tests call this
    // helper again before a fresh listing, since writing a listing changes Correl_Matrix.
    Ensure_LM_Stores();
    const float curv[3] = {4.0f, 16.0f, 64.0f};
    const float b[3][3] = {{1.0f, 0.5f, 0.996f}, {0.5f, 1.0f, -0.95f}, {0.996f, -0.95f, 1.0f}};
    for (int i = 1; i <= 3; ++i) {
        Curv_Matrix(i, i) = curv[i - 1];
        for (int j = 1; j <= 3; ++j) Correl_Matrix(i, j) = b[i - 1][j - 1];
    }
    // Names go by free-parameter number, not by place in the model: Offset is free parameter 2
    // here but entry 3 of Fitted_Vector.
    Free_Param_Names(1) = "Scale";
    Free_Param_Names(2) = "Offset";
    Free_Param_Names(3) = "Width";
}

// Four model parameters, the second with code 0 and so fixed. Free numbers and model numbers part
// company after it: Offset has code 2 at position 3, Width code 3 at position 4. A listing that
// mixed up the two countings would print the wrong name or number.
LM_State_Vector Fitted_Vector() {
    LM_State_Vector vs;
    vs.npar = 4;
    // The last value has no exact float. The nearest one is about 1234.56775, which is what the
    // expected listing shows with five decimals.
    const float value[4] = {1.5f, 9.0f, -2.25f, 1234.5678f}, sigma[4] = {0.25f, 0, 0.125f, 0.001f};
    const char* names[4] = {"Scale", "Fixed", "Offset", "Width"};
    const int codes[4] = {1, 0, 2, 3};
    for (int i = 1; i <= 4; ++i) {
        vs.value(i) = value[i - 1];
        vs.sigma(i) = sigma[i - 1];
        vs.name(i) = names[i - 1];
        vs.code(i) = static_cast<std::int16_t>(codes[i - 1]);
    }
    return vs;
}

// The 99.6 % pair is printed as a whole number, hence 100. Each name fills 40 columns, the first
// pushed right and the second left, so the five-letter names bring 35 blanks each.
const std::string Correlation_Line =
    "    Correlation: 100 > 50% for parameters:   " + std::string(35, ' ') + "Scale & Width" +
    std::string(35, ' ');

TEST(Write_LM_Final_Info, Lists_Correlations_Parameters_And_Chi2) {
    Set_Fit_Matrices();
    // corrmax is left at its default, which the expected text shows to be 50. Only pair (1, 3) is
    // listed: 50 % is not greater than 50, and -95 % does not count because the sign is kept in
    // the comparison.
    LM_Conditions c;
    c.nfree = 3;
    const LM_State_Vector vs = Fitted_Vector();
    const std::vector<std::string> lines =
        Listing("final", [&](int unit) { Write_LM_Final_Info(1.2345678f, unit, c, vs); });
    const std::vector<std::string> expected{
        "",
        " => Correlation Matrix: ",
        "",
        Correlation_Line,
        "",
        " => There are   1 values of Correlation > 50%",
        "",
        "",
        "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS",
        "      --------------------------------------------------------",
        "",
        "",
        "    #   Parameter name                       No.(Model)         Final-Value   Standard "
        "Deviation",
        "",
        "    1    Scale" + std::string(35, ' ') + "     1             1.50000             0.25000",
        "    2    Offset" + std::string(34, ' ') + "     3            -2.25000             0.12500",
        "    3    Width" + std::string(35, ' ') + "     4          1234.56775             0.00100",
        "",
        " => Final value of Chi2:    1.2346    "};
    EXPECT_EQ(lines, expected);
    // The call leaves percentages in Correl_Matrix, signs included, where the helper had put
    // fractions. Elements from both sides of the diagonal are read.
    EXPECT_NEAR(Correl_Matrix(1, 3), 99.6f, 1.0e-4f);
    EXPECT_NEAR(Correl_Matrix(3, 2), -95.0f, 1.0e-4f);
    EXPECT_EQ(Correl_Matrix(2, 2), 100.0f);
    // A second listing of the same fit shows the same correlations.
    const std::vector<std::string> again =
        Listing("again", [&](int unit) { Write_LM_Final_Info(1.2345678f, unit, c, vs); });
    EXPECT_EQ(again, expected);
}

TEST(Write_LM_Final_Info, Thresholds_And_Single_Parameters) {
    struct Case {
        int nfree, corrmax;
        std::string summary;
    };
    // One free parameter has no pairs at all. With three, the limit 99 leaves only 99.6 %, and 40
    // lets in 50 % as well. The limit 100 does not fit the two-character field of the summary,
    // which then prints as asterisks.
    for (const Case& k : {Case{1, 50, " => There is no correlations greater than 50% "},
                          Case{3, 99, " => There are   1 values of Correlation > 99%"},
                          Case{3, 100, " => There is no correlations greater than **% "},
                          Case{3, 40, " => There are   2 values of Correlation > 40%"}}) {
        // Every case starts from fresh fractions, as the listing before it has turned the store
        // into percentages.
        Set_Fit_Matrices();
        LM_Conditions c;
        c.nfree = k.nfree;
        c.corrmax = k.corrmax;
        const std::vector<std::string> lines = Listing(
            "thresholds", [&](int unit) { Write_LM_Final_Info(1.0f, unit, c, Fitted_Vector()); });
        ASSERT_GE(lines.size(), 6u);
        EXPECT_TRUE(lsq_test::Contains_Line(lines, k.summary)) << k.summary;
    }
}

TEST(Write_LM_Final_Info_Vector, Uses_The_Callers_Names_And_Numbers) {
    Set_Fit_Matrices();
    LM_Conditions c;
    c.nfree = 3;
    Array<float, 1> x{0.5f, -1.0f, 2.0f}, sx{0.01f, 0.02f, 0.03f};
    Array<std::string, 1> names(3);
    names(1) = "a";
    names(2) = "bb";
    names(3) = "ccc";
    const std::vector<std::string> lines = Listing("vector", [&](int unit) {
        // The last argument is the width of the name column: with 8, "a" gets seven blanks in
        // front and "ccc" five behind. The names come from the array passed in, so Scale and Width
        // from the store must not appear.
        Write_LM_Final_Info_Vector(12345.678f, unit, c, x, sx, names, 8);
    });
    EXPECT_EQ(lines[3], "    Correlation: 100 > 50% for parameters:          a & ccc     ");
    EXPECT_TRUE(lsq_test::Contains_Line(
        lines, "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation"));
    EXPECT_TRUE(lsq_test::Contains_Line(
        lines, "    bb           2            -1.00000             0.02000"));
    // Chi2 keeps five significant digits, so 12345.678 becomes 12346. with no decimals, while
    // 1.2345678 is shown as 1.2346.
    EXPECT_EQ(lines.back(), " => Final value of Chi2:    12346.    ");
}

TEST(Write_Marquardt_Results, Agreement_Factors_Listing_And_Curve_File) {
    Set_Fit_Matrices();
    LM_Conditions c;
    c.nfree = 1;
    // The zero weight of the third point takes it out of the weighted sum. In the curve file Sigma
    // is 1 / sqrt(w): 0.1 gives 3.1623, 0.05 gives 4.4721 and 0 gives Infinity.
    Array<float, 1> x{1.0f, 2.0f, 3.0f}, y{10.0f, 20.0f, 30.0f}, yc{11.0f, 19.0f, 30.5f},
        w{0.1f, 0.05f, 0.0f};
    LM_State_Vector vs = Fitted_Vector();
    vs.npar = 1;
    const std::filesystem::path dir = test_support::Scratch_Path("lsq_fit_file");
    std::filesystem::create_directories(dir);
    const std::filesystem::path home = std::filesystem::current_path();
    // The curve file is written under a bare name into the current directory, so the test moves to
    // a scratch directory and goes back at the end.
    std::filesystem::current_path(dir);
    // The pass without a file has to run first: a file left by the other pass would still exist
    // and break the check on its absence.
    for (const bool want_file : {false, true}) {
        const std::vector<std::string> lines = Listing("results", [&](int unit) {
            Write_Marquardt_Results(0.5f, 0.0f, 3, x, y, yc, w, unit, c, vs, want_file);
        });
        // Rfact = 100 * 2.5 / 60, Rwfact = 100 * sqrt(0.15 / 60), Rex = 100 * sqrt(2 / 60).
        ASSERT_GE(lines.size(), 8u);
        // 2.5 is 1 + 1 + 0.5, the absolute differences; 0.15 is 0.1 * 1 + 0.05 * 1; and 2 is three
        // points less one free parameter.
        EXPECT_EQ(lines[1], "  Rfact=    4.167   Rwfact=    5.000   Rex=   18.257");
        EXPECT_EQ(lines[3], "  Final value of Marquardt F-Lambda =            0.000");
        EXPECT_EQ(lines[5], " => Correlation Matrix: ");
        EXPECT_EQ(lines[8], " => There is no correlations greater than 50% ");
        EXPECT_EQ(lines.back(), " => Final value of Chi2:   0.50000    ");
        EXPECT_EQ(std::filesystem::exists("LM_fit.xy"), want_file);
    }
    std::ifstream in("LM_fit.xy");
    std::vector<std::string> file;
    for (std::string line; std::getline(in, line);) file.push_back(line);
    const std::vector<std::string> expected{
        "!        X             Y-obs          Y-calc           Sigma",
        "          1.0000         10.0000         11.0000          3.1623",
        "          2.0000         20.0000         19.0000          4.4721",
        "          3.0000         30.0000         30.5000        Infinity"};
    EXPECT_EQ(file, expected);
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}

TEST(Restore_Limited_Params, Holds_Back_Large_Relative_Changes) {
    LM_State_Vector vs;
    vs.npar = 7;
    struct Case {
        float old_value, new_value;
        int code;
        bool restored;
    };
    const std::vector<Case> cases{{2.0f, 2.3f, 1, true},      // 15 %
                                  {-2.0f, -2.5f, 1, true},    // negative, 25 %
                                  {3.0f, 3.2f, 1, false},     // 6.7 %
                                  {1.0e-7f, 5.0f, 1, false},  // |v| <= 1.0e-7
                                  {0.0f, 1.0f, 1, false},
                                  {4.0f, 9.0f, 0, false},  // fixed: not a free parameter
                                  {10.0f, 8.5f, 1, true}};
    // Six places for seven parameters: x and sx hold the free ones only, packed by k, whereas the
    // LM_Param stores go by model position i. The fixed sixth entry makes the two differ, so the
    // last case sits at x(6) but at LM_Param_Shifts(7).
    Array<float, 1> x(6), sx(6);
    int k = 0;
    for (int i = 1; i <= vs.npar; ++i) {
        const Case& cs = cases[static_cast<std::size_t>(i - 1)];
        vs.value(i) = cs.old_value;
        vs.code(i) = static_cast<std::int16_t>(cs.code);
        vs.name(i) = i == 7 ? std::string(39, 'n') : "q" + std::to_string(i);
        // Marker values: a parameter that is not held back must still show 1 and -1 afterwards.
        LM_Param_Shifts(i) = 1.0f;
        LM_Param_Values(i) = -1.0f;
        if (cs.code == 0) continue;
        ++k;
        x(k) = cs.new_value;
        sx(k) = 0.5f;
    }
    LM_Conditions c;
    c.percent = 10.0f;
    bool restored = false;
    Restore_Limited_Params(x, sx, restored, c, vs);
    EXPECT_TRUE(restored);
    k = 0;
    for (int i = 1; i <= vs.npar; ++i) {
        const Case& cs = cases[static_cast<std::size_t>(i - 1)];
        if (cs.code == 0) continue;
        ++k;
        SCOPED_TRACE(i);
        EXPECT_EQ(x(k), cs.restored ? cs.old_value : cs.new_value);
        EXPECT_EQ(sx(k), cs.restored ? 0.0f : 0.5f);
        EXPECT_EQ(LM_Param_Shifts(i), cs.restored ? 0.0f : 1.0f);
        EXPECT_EQ(LM_Param_Values(i), cs.restored ? cs.old_value : -1.0f);
    }
    // A parameter held back gets "-*" added to its name. In the longest case 39 letters and the
    // mark make 41 characters, so the asterisk is lost.
    EXPECT_EQ(Free_Param_Names(1), "q1-*");
    EXPECT_EQ(Free_Param_Names(6), std::string(39, 'n') + "-");  // the mark cut at 40

    // percent 0 holds back every change; an unchanged parameter stays as it is.
    c.percent = 0.0f;
    x = Array<float, 1>{2.0f, -2.0001f, 3.0f, 5.0f, 1.0f, 10.0f};
    Restore_Limited_Params(x, sx, restored, c, vs);
    // Any change is over a limit of 0, so -2.0001 goes back to -2. x(4) keeps 5 because its old
    // value of 1.0e-7 is too small for a relative change and stays exempt.
    EXPECT_EQ(x(2), -2.0f);
    EXPECT_EQ(x(4), 5.0f);
}

TEST(Weighted_Chi2, Sums_Weighted_Squares_Over_The_Degrees_Of_Freedom) {
    const Array<float, 1> a{1.0f, 2.0f, 4.0f}, w{0.5f, 2.0f, 0.25f}, b{3.0f, 1.5f, 0.0f};
    // (0.5 * 4 + 2 * 0.25 + 0.25 * 16) / 2
    EXPECT_FLOAT_EQ(Weighted_Chi2(2, 3, a, w, b), 3.25f);
    // With no points the sum is empty and the result is 0, whatever the degrees of freedom.
    EXPECT_EQ(Weighted_Chi2(5, 0, a, w, b), 0.0f);
}

}  // namespace
}  // namespace quarnel
