// Existence probabilities, layer sequences and the intensity at a reciprocal point, against
// closed forms, numpy's stationary vectors and numpy-drawn Markov sequences
// (make_reference.py beside this file).
#include <fstream>

#include "layrex_test_support.h"

namespace layrex_test {
namespace {

TEST(Existence_Probabilities, Closed_Cases_And_Absorbing_Types) {
    console_test::Console_Capture console;
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    M.Layer_Type_Count = 2;
    M.Transition_Probability(1, 1) = 0.7, M.Transition_Probability(2, 1) = 0.3;
    M.Transition_Probability(1, 2) = 0.6, M.Transition_Probability(2, 2) = 0.4;
    ASSERT_TRUE(GET_G());
    EXPECT_NEAR(Existence_Probabilities(1), 2.0 / 3.0, 1e-14);
    EXPECT_NEAR(Existence_Probabilities(2), 1.0 / 3.0, 1e-14);

    // Types 2 and 3 follow themselves for certain: no system is solved.
    M.Layer_Type_Count = 3;
    M.Transition_Probability = {};
    M.Transition_Probability(1, 1) = 0.2, M.Transition_Probability(2, 1) = 0.5;
    M.Transition_Probability(3, 1) = 0.3;
    M.Transition_Probability(2, 2) = 1.0;
    M.Transition_Probability(3, 3) = 1.0;
    ASSERT_TRUE(GET_G());
    EXPECT_EQ(Existence_Probabilities(1), 0.0);
    EXPECT_EQ(Existence_Probabilities(2), 0.5);
    EXPECT_EQ(Existence_Probabilities(3), 0.5);

    // One type: probability 1 whatever it stacks on itself with.
    M.Layer_Type_Count = 1;
    M.Transition_Probability = {};
    M.Transition_Probability(1, 1) = 0.9999999;
    ASSERT_TRUE(GET_G());
    EXPECT_NEAR(Existence_Probabilities(1), 1.0, 1e-12);
}

TEST(Existence_Probabilities, Random_Five_Type_Matrices_Give_Numpys_Stationary_Vector) {
    const auto rows = Reference_Block("stationary", 10);
    ASSERT_EQ(rows.size(), 10u);
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    M.Layer_Type_Count = 5;
    for (int c = 0; c < 5; ++c) {
        const auto& alpha = rows[2 * c];
        const auto& g = rows[2 * c + 1];
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 5; ++j)
                M.Transition_Probability(j, i) = alpha[(i - 1) * 5 + (j - 1)];
        ASSERT_TRUE(GET_G());
        for (int j = 1; j <= 5; ++j) EXPECT_NEAR(Existence_Probabilities(j), g[j - 1], 1e-10) << c;
    }
}

TEST(Existence_Probabilities, Type_Without_Followers_Is_A_Singular_System) {
    console_test::Console_Capture console;
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    M.Layer_Type_Count = 2;
    M.Transition_Probability(1, 2) = 0.5, M.Transition_Probability(2, 2) = 0.5;
    EXPECT_FALSE(GET_G());
    EXPECT_EQ(console.lines().back(),
              " => ERROR: Stacking probabilities give a singular matrix in GET_G");
}

TEST(Layer_Sequences, Random_Draw_Follows_Allowed_Transitions_And_Partial_Sequences_Move) {
    console_test::Console_Capture console;
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    M.Layer_Type_Count = 2;
    M.Transition_Probability(2, 1) = 1.0;  // 1 is always followed by 2
    M.Transition_Probability(1, 2) = 0.5, M.Transition_Probability(2, 2) = 0.5;
    ASSERT_TRUE(GET_G());
    M.l_cnt = 400;
    ASSERT_TRUE(GETLAY());
    for (int p = 1; p < 400; ++p) {
        ASSERT_GE(M.Layer_Sequence(p), 1);
        if (M.Layer_Sequence(p) == 1) {
            EXPECT_EQ(M.Layer_Sequence(p + 1), 2) << p;
        }
    }
    EXPECT_EQ(M.Layer_Sequence(401), 0);

    // 1, 2, 0, 0, 1: positions 3 and 4 are drawn; a 1 drawn at 4 cannot be followed by the
    // given 1, which then moves back to 4 and 5 is drawn.
    M.Layer_Sequence = {};
    M.Layer_Sequence(1) = 2, M.Layer_Sequence(2) = 2, M.Layer_Sequence(5) = 1;
    M.l_cnt = 5;
    ASSERT_TRUE(GETLAY());
    for (int p = 1; p < 5; ++p) {
        if (M.Layer_Sequence(p) == 1) {
            EXPECT_EQ(M.Layer_Sequence(p + 1), 2);
        }
    }
    for (int p = 1; p <= 5; ++p) EXPECT_GE(M.Layer_Sequence(p), 1);
}

TEST(Layer_Sequences, Draw_Fails_When_Probabilities_Fall_Short) {
    console_test::Console_Capture console;
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    M.Layer_Type_Count = 1;
    Existence_Probabilities(1) = 1.0;
    M.Transition_Probability(1, 1) = 0.0;  // nothing may follow
    M.l_cnt = 3;
    EXPECT_FALSE(GETLAY());
    EXPECT_EQ(console.lines().back(), " ERROR: GETLAY could not generate layer    2.");
}

// Random stacking, neutrons: every shift is +(1/3, 2/3) or -(1/3, 2/3) at random, so on (1, 0)
// the mean phase factor per layer is -e^(2 pi i l)/2 and I = b^2 3/(5 + 4 cos 2 pi l).
TEST(Intensity, Random_Shift_Directions_Give_The_Closed_Form_Streak) {
    console_test::Console_Capture console;
    Shift_Direction_Model(0.5, Radiation_Neutron, 10);
    ASSERT_TRUE(Prepare_Model());
    const double b2 = Neutron_Lengths(1) * Neutron_Lengths(1);
    ASSERT_GT(b2, 0.5);
    for (double l : {0.0, 0.13, 0.25, 0.5, 0.77, 1.0, 2.31}) {
        bool ok = true;
        const double expected = b2 * 3.0 / (5.0 + 4.0 * std::cos(2.0 * std::numbers::pi * l));
        EXPECT_NEAR(PNTINT(1, 0, l, ok), expected, 0.01 * expected) << l;
        EXPECT_TRUE(ok);
        // The images under the hexagonal symmetry lie on the same streak.
        EXPECT_NEAR(PNTINT(0, -1, l, ok), expected, 0.01 * expected) << l;
        EXPECT_NEAR(PNTINT(-1, 1, -l, ok), expected, 0.01 * expected) << l;
    }
    bool ok = true;
    Calc_HK_Phases(1, 0);
    Calc_HK_Matrix(1, 0);
    EXPECT_NEAR(AGLQ16(1, 0, 0.0, 1.0, ok), b2, 0.01 * b2);
    EXPECT_TRUE(ok);
    // h - k divisible by 3: both shifts have the same phase, the row stays sharp.
    EXPECT_LT(PNTINT(1, 1, 0.5, ok), 1e-3 * b2);
    EXPECT_GT(PNTINT(1, 1, 1.0, ok), 1e3 * b2);
    EXPECT_GT(PNTINT(0, 0, 2.0, ok), 1e3 * b2);
}

// Full width at half maximum along l of the peak near l_peak on row (1, 0), in layer units.
double Peak_Width(double l_peak) {
    bool ok = true;
    double top = l_peak, best = 0.0;
    for (int n = -200; n <= 200; ++n) {
        const double l = l_peak + n * 1e-4;
        const double v = PNTINT(1, 0, l, ok);
        if (v > best) best = v, top = l;
    }
    auto edge = [&](double direction) {
        double inside = top, outside = top + direction * 0.2;
        for (int n = 0; n < 60; ++n) {
            const double mid = 0.5 * (inside + outside);
            (PNTINT(1, 0, mid, ok) > 0.5 * best ? inside : outside) = mid;
        }
        return inside;
    };
    return edge(1.0) - edge(-1.0);
}

TEST(Intensity, Growth_Faults_Broaden_The_HCP_Streak_Peaks) {
    console_test::Console_Capture console;
    Shift_Direction_Model(0.0, Radiation_Neutron, 10);
    ASSERT_TRUE(Prepare_Model());
    // Layer units: hcp l = 2 l_layer; even hcp l at integer l_layer.
    const double even0 = 2.0 * Peak_Width(1.0), odd0 = 2.0 * Peak_Width(0.5);
    for (double beta : {0.01, 0.03}) {
        Shift_Direction_Model(beta, Radiation_Neutron, 10);
        ASSERT_TRUE(Prepare_Model());
        const double even = 2.0 * Peak_Width(1.0) - even0;
        const double odd = 2.0 * Peak_Width(0.5) - odd0;
        EXPECT_NEAR(even, 3.0 * beta / std::numbers::pi, 0.05 * 3.0 * beta / std::numbers::pi)
            << beta;
        EXPECT_NEAR(odd, beta / std::numbers::pi, 0.05 * beta / std::numbers::pi) << beta;
    }
}

// The mean of the explicit-sequence intensity over numpy's Markov sequences equals the finite
// recursive intensity (both without the pair factor) within three standard errors.
TEST(Intensity, Explicit_Sequences_Average_To_The_Finite_Recursion) {
    console_test::Console_Capture console;
    Close_Packed_Model(2, Radiation_Neutron, 1);
    auto& M = Stacking_Core_Data;
    M.Transition_Probability(1, 1) = 0.7, M.Transition_Probability(2, 1) = 0.3;
    M.Transition_Probability(1, 2) = 0.4, M.Transition_Probability(2, 2) = 0.6;
    M.Stacking_Vector(1, 1, 1) = 1.0 / 3.0, M.Stacking_Vector(2, 1, 1) = 2.0 / 3.0;
    M.Stacking_Vector(3, 2, 1) = 0.9;
    M.Stacking_Vector(1, 1, 2) = 0.1, M.Stacking_Vector(3, 1, 2) = 1.1;
    M.Infinite_Stacking = false;
    M.l_cnt = 200;
    ASSERT_TRUE(Prepare_Model());
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) Pair_Factors(j, i) = 1.0;
    std::vector<double> l_values, recursive;
    for (int n = 0; n < 20; ++n) {
        const double l = 0.05 + 0.1 * n;
        bool ok = true;
        l_values.push_back(l);
        recursive.push_back(PNTINT(1, 0, l, ok));
        ASSERT_TRUE(ok);
    }
    std::ifstream in(std::string(TEST_DATA_DIR) + "/markov_sequences.txt");
    std::vector<double> sum(20, 0.0), sum2(20, 0.0);
    std::string line;
    int count = 0;
    M.Recursive_Stacking = false;
    M.Explicit_Stacking = true;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.size(), 200u);
        for (int p = 1; p <= 200; ++p) M.Layer_Sequence(p) = line[p - 1] - '0';
        ++count;
        for (int n = 0; n < 20; ++n) {
            bool ok = true;
            const double v = PNTINT(1, 0, l_values[n], ok);
            sum[n] += v;
            sum2[n] += v * v;
        }
    }
    ASSERT_EQ(count, 2000);
    for (int n = 0; n < 20; ++n) {
        const double mean = sum[n] / count;
        const double se = std::sqrt((sum2[n] / count - mean * mean) / (count - 1));
        EXPECT_NEAR(mean, recursive[n], 3.0 * se) << l_values[n];
    }
}

TEST(Intensity, One_Layer_Finite_Stacking_Is_The_Weighted_Form_Factor_Sum) {
    console_test::Console_Capture console;
    Close_Packed_Model(2, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    M.Transition_Probability(1, 1) = 0.25, M.Transition_Probability(2, 1) = 0.75;
    M.Transition_Probability(1, 2) = 0.5, M.Transition_Probability(2, 2) = 0.5;
    // Type 2 has its own layer: two atoms, one off-centre, so its form factor is complex.
    M.Unique_Layer_Count = 2;
    M.Unique_Layer_Of(2) = 2;
    M.Layer_Atom_Count(2) = 2;
    M.Atom_Name(1, 2) = "cu", M.Atom_Name(2, 2) = "Ni";
    M.Atom_Occupancy(1, 2) = 1.0, M.Atom_Occupancy(2, 2) = 0.5;
    M.Atom_Position(1, 2, 2) = 0.3, M.Atom_Position(2, 2, 2) = 0.1, M.Atom_Position(3, 2, 2) = 0.2;
    M.Atom_B(1, 2) = 0.5, M.Atom_B(2, 2) = 1.5;
    M.Infinite_Stacking = false;
    M.l_cnt = 1;
    ASSERT_TRUE(Prepare_Model());
    EXPECT_EQ(Atom_Type_Count, 2);
    EXPECT_EQ(Atom_Type_Names(1), "CU  ");
    const int h = 1, k = 0;
    const double l = 0.37;
    bool ok = true;
    const double got = PNTINT(h, k, l, ok);
    ASSERT_TRUE(ok);
    // By hand: form factors from the file's coefficients, polarisation at this point.
    const double s2 = 0.25 * Q2_Of(h, k, l);
    auto f = [&](int t) {
        double v = Xray_Coefficients(9, t);
        for (int g = 0; g < 4; ++g)
            v += Xray_Coefficients(2 * g + 1, t) * std::exp(-Xray_Coefficients(2 * g + 2, t) * s2);
        return v;
    };
    const double F1 = f(1);
    const std::complex<double> F2 =
        f(1) * std::exp(-0.5 * s2) +
        0.5 * f(2) * std::exp(-1.5 * s2) *
            std::polar(1.0, 2.0 * std::numbers::pi * (0.3 * h + 0.1 * k + 0.2 * l));
    const double g1 = 0.4, g2 = 0.6;  // stationary vector of the transitions above
    EXPECT_NEAR(Existence_Probabilities(1), g1, 1e-12);
    const double s = 0.5 * Cu_Lambda * std::sqrt(Q2_Of(h, k, l));
    const double c2 = std::cos(2.0 * std::asin(s));
    const double expected = (g1 * F1 * F1 + g2 * std::norm(F2)) * 0.5 * (1.0 + c2 * c2);
    EXPECT_NEAR(got, expected, 1e-9 * expected);
}

TEST(Intensity, Explicit_One_Type_Sequence_Uses_The_Geometric_Sum) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_Neutron, 1);
    auto& M = Stacking_Core_Data;
    M.Transition_Probability(1, 1) = 1.0;
    M.Recursive_Stacking = false;
    M.Explicit_Stacking = true;
    M.l_cnt = 7;
    for (int p = 1; p <= 7; ++p) M.Layer_Sequence(p) = 1;
    ASSERT_TRUE(Prepare_Model());
    EXPECT_TRUE(Same_Layer_Stacking);
    const double b2 = Neutron_Lengths(1) * Neutron_Lengths(1);
    bool ok = true;
    // (0, 0, 1): every layer in phase, N |F|^2.
    EXPECT_NEAR(PNTINT(0, 0, 1.0, ok), 7.0 * b2, 1e-9 * b2);
    // Half-way: |sum of 7 alternating signs|^2 / 7 = 1/7.
    EXPECT_NEAR(PNTINT(0, 0, 0.5, ok), b2 / 7.0, 1e-9 * b2);
    // A generic point equals the explicit sum over the sequence.
    const double l = 0.31;
    const double phi = 2.0 * std::numbers::pi * (2.0 / 3.0 + l);
    const double expected =
        b2 * std::norm((1.0 - std::polar(1.0, 7 * phi)) / (1.0 - std::polar(1.0, phi))) / 7.0;
    EXPECT_NEAR(PNTINT(1, 0, l, ok), expected, 1e-9 * expected);
}

}  // namespace
}  // namespace layrex_test
