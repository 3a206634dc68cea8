/*
 * Checks the scalar, integer and small-vector helpers of the numerics library against closed-form
 * values, tabulated numbers and the standard library. The module keeps its error flag, error text
 * and tolerance in globals, so a tolerance changed by one test would alter the outcome of later
 * ones. The fixture therefore resets the tolerance after each test, while the error state is left
 * as it stands. Exact comparisons pin fixed answers, such as a range end or a cut to zero; near
 * comparisons allow for rounding.
 */
#include "numerics/math_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

using namespace quarnel;

static_assert(Indexed_Vector<Array<int, 1>> && Indexed_Vector<Vec3>);
static_assert(!Indexed_Vector<Array<float, 2>> && !Indexed_Vector<Mat3>);
static_assert(Indexed_Matrix<Array<float, 2>> && Indexed_Matrix<Mat<int, 2, 3>>);
static_assert(!Indexed_Matrix<Array<float, 1>> && !Indexed_Matrix<Vec3>);

// Restores the module tolerance after tests that change it.
class MathCore : public ::testing::Test {
  protected:
    // GoogleTest calls this even after a failed ASSERT has left the test body, so a tolerance such
    // as 0.125 cannot leak into the next test.
    void TearDown() override { Reset_Math_Tolerance(); }
};

// The module's state as a program finds it, seen in a process of its own: within this one,
// tests that ran before may have left an error behind.
TEST_F(MathCore, StateStartsClear) {
    // The threadsafe style starts the test program afresh for the child, so its globals come from
    // their initialisers; the fast style would fork and inherit whatever this process holds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The condition becomes the exit code: 0 when all three globals hold their starting values, 1
    // when one of them does not.
    EXPECT_EXIT(std::exit(Math_Error || !Math_Error_Text.empty() || Math_Tolerance != 1.0e-5f),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(MathCore, ErrorIsClearedAndToleranceIsSetAndReset) {
    Math_Error = true;
    Math_Error_Text = " NSTACK too small in SORT";
    Clear_Math_Error();
    EXPECT_FALSE(Math_Error);
    EXPECT_TRUE(Math_Error_Text.empty());
    Set_Math_Tolerance(-3.0f);  // stored without any test
    EXPECT_EQ(Math_Tolerance, -3.0f);
    Reset_Math_Tolerance();
    EXPECT_EQ(Math_Tolerance, 1.0e-5f);
}

TEST_F(MathCore, DegreeTrigonometryInBothPrecisions) {
    EXPECT_NEAR(Cos_Deg(60.0), 0.5, 1e-15);
    EXPECT_NEAR(Sin_Deg(30.0), 0.5, 1e-15);
    EXPECT_NEAR(Tan_Deg(45.0), 1.0, 1e-15);
    EXPECT_FLOAT_EQ(Cos_Deg(60.0f), 0.5f);
    EXPECT_FLOAT_EQ(Sin_Deg(-90.0f), -1.0f);
    // The single member rounds the double result: cos 90 degrees is 6.1e-17, not float noise.
    EXPECT_LT(std::abs(Cos_Deg(90.0f)), 1e-16f);
    EXPECT_NEAR(Arccos_Deg(0.5), 60.0, 1e-12);
    EXPECT_NEAR(Arcsin_Deg(0.5f), 30.0f, 1e-5f);
    EXPECT_NEAR(Arctan_Deg(1.0), 45.0, 1e-12);
    // The sine part comes first, as in std::atan2: (1, -1) lies in the second quadrant, and
    // exchanged arguments would give -45.
    EXPECT_NEAR(Arctan2_Deg(1.0, -1.0), 135.0, 1e-12);
    EXPECT_NEAR(Arctan2_Deg(-1.0f, -1.0f), -135.0f, 1e-4f);
}

// An angle of many turns has the functions of its angle within one turn (what its whole turns
// leave, exactly), and a phase in cycles is taken to within one turn of 0 the same way; within
// one turn either is itself.
TEST_F(MathCore, AnglesAndPhasesOfManyTurnsAreTakenToTheirTurn) {
    // The sign of the angle is kept, so -750 leaves -30, and -360 stays as it is. The last row
    // takes its expected value from std::fmod, whose result is exact, so the check can ask for
    // equality.
    const struct {
        double degrees, within;
    } angles[] = {{60.0, 60.0},
                  {-360.0, -360.0},
                  {360.0 * 1.0e6 + 60.0, 60.0},
                  {-720.0 - 30.0, -30.0},
                  {1.0e300, std::fmod(1.0e300, 360.0)}};
    for (const auto& a : angles) {
        SCOPED_TRACE(a.degrees);
        EXPECT_EQ(Degrees_Within_Turn(a.degrees), a.within);
        EXPECT_NEAR(Cos_Deg(a.degrees), std::cos(a.within * Deg_To_Rad), 1e-15);
        EXPECT_NEAR(Sin_Deg(a.degrees), std::sin(a.within * Deg_To_Rad), 1e-15);
    }
    EXPECT_NEAR(Cos_Deg(360.0 * 1.0e9 + 60.0), 0.5, 1e-15);
    // Floats near 3.6e10 lie 4096 apart, so the added 90 is lost in rounding. The expected sine is
    // therefore taken from the rounded argument, not from 90 degrees.
    EXPECT_FLOAT_EQ(Sin_Deg(3.6e10f + 90.0f), Sin_Deg(std::fmod(3.6e10f + 90.0f, 360.0f)));
    // Unlike -360 degrees above, a phase of exactly one cycle goes to 0. From 2^23 = 8388608 on a
    // float has no fraction, so 5.4e8 leaves 0, and 8388607.5 is the largest float that still has
    // a half to keep. The value -3.4e38 lies beyond the range of a 64-bit integer.
    const struct {
        float cycles, within;
    } phases[] = {{0.25f, 0.25f}, {-0.75f, -0.75f}, {1.0f, 0.0f},
                  {3.25f, 0.25f}, {-7.5f, -0.5f},   {5.4e8f, 0.0f},
                  {6.0e8f, 0.0f}, {-3.4e38f, 0.0f}, {8388607.5f, 0.5f}};
    for (const auto& p : phases) {
        SCOPED_TRACE(p.cycles);
        EXPECT_EQ(Phase_Within_Turn(p.cycles), p.within);
    }
    // A NaN stays a NaN, and infinity comes back infinite, where std::fmod would make it a NaN.
    EXPECT_TRUE(std::isnan(Phase_Within_Turn(std::nanf(""))));
    EXPECT_TRUE(std::isinf(Phase_Within_Turn(std::numeric_limits<float>::infinity())));
}

TEST_F(MathCore, InverseFunctionsBeyondUnitArgumentGiveRangeEnds) {
    // The literal rounds to the float next above 1, the kind of excess that rounding leaves in a
    // computed cosine. std::acos gives a NaN there, so the argument must be held to [-1, 1].
    EXPECT_EQ(Arccos_Deg(1.0000001f), 0.0f);
    EXPECT_EQ(Arccos_Deg(-1.5f), 180.0f);
    EXPECT_EQ(Arcsin_Deg(2.0f), 90.0f);
    EXPECT_EQ(Arcsin_Deg(-2.0f), -90.0f);
    EXPECT_EQ(Arccos_Deg(-1.5), 180.0);
    EXPECT_EQ(Arcsin_Deg(2.0), 90.0);
}

TEST_F(MathCore, BesselFunctionsMatchTabulatedValues) {
    // Abramowitz and Stegun, table 9.1.
    EXPECT_NEAR(Bessel_J0(1.0f), 0.7651976866, 1e-7);
    EXPECT_NEAR(Bessel_J1(1.0f), 0.4400505857, 1e-7);
    EXPECT_NEAR(Bessel_J0(2.404825558f), 0.0, 1e-7);
    EXPECT_NEAR(Bessel_J0(10.0f), -0.2459357645, 1e-7);
    EXPECT_NEAR(Bessel_J1(10.0f), 0.0434727462, 1e-7);
    EXPECT_NEAR(Bessel_Jn(2, 1.0f), 0.1149034849, 1e-7);
    EXPECT_NEAR(Bessel_Jn(5, 1.0f), 2.497577302e-4, 1e-9);
    EXPECT_NEAR(Bessel_Jn(3, 10.0f), 0.05837937931, 1e-6);
    EXPECT_NEAR(Bessel_Jn(10, 10.0f), 0.2074861066, 1e-6);
}

TEST_F(MathCore, BesselFunctionsFollowTheLibraryAcrossBothRanges) {
    for (float x = 0.05f; x < 60.0f; x += 0.37f) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(Bessel_J0(x), std::cyl_bessel_j(0.0, double(x)), 2e-7);
        EXPECT_NEAR(Bessel_J1(x), std::cyl_bessel_j(1.0, double(x)), 2e-7);
        for (int n : {2, 3, 7, 20})
            EXPECT_NEAR(Bessel_Jn(n, x), std::cyl_bessel_j(double(n), double(x)), 2e-6) << n;
    }
}

TEST_F(MathCore, BesselSmallArgumentsAndSymmetries) {
    // Near zero J1 is close to x / 2, about 2.5e-6 here, yet an exact 0 is expected: arguments
    // this small get the value at zero.
    EXPECT_EQ(Bessel_J0(5.0e-6f), 1.0f);
    EXPECT_EQ(Bessel_J1(5.0e-6f), 0.0f);
    EXPECT_EQ(Bessel_Jn(0, -5.0e-6f), 1.0f);
    for (float x : {0.3f, 4.0f, 12.5f}) EXPECT_EQ(Bessel_J1(-x), -Bessel_J1(x));
    EXPECT_EQ(Bessel_Jn(3, -10.0f), -Bessel_Jn(3, 10.0f));  // upward recurrence
    EXPECT_EQ(Bessel_Jn(3, -2.0f), -Bessel_Jn(3, 2.0f));    // downward recurrence
    EXPECT_EQ(Bessel_Jn(4, -10.0f), Bessel_Jn(4, 10.0f));
    for (int n : {2, 5, 30}) EXPECT_EQ(Bessel_Jn(n, 0.0f), 0.0f);
    // J(-n) = (-1)^n J(n).
    EXPECT_EQ(Bessel_Jn(-3, 2.0f), -Bessel_Jn(3, 2.0f));
    EXPECT_EQ(Bessel_Jn(-2, 2.0f), Bessel_Jn(2, 2.0f));
}

TEST_F(MathCore, FactorialGcdAndLcm) {
    EXPECT_EQ(Factorial_Int(0), 1);
    EXPECT_EQ(Factorial_Int(1), 1);
    EXPECT_EQ(Factorial_Int(-1), 1);
    EXPECT_EQ(Factorial_Int(-5), 120);
    // 12! is the largest factorial that a 32-bit int holds; 13! = 6227020800 exceeds 2147483647,
    // and 0 is the answer on overflow.
    EXPECT_EQ(Factorial_Int(12), 479001600);
    EXPECT_EQ(Factorial_Int(13), 0);

    struct Case {
        int a, b, gcd, lcm;
    };
    for (const Case& c : {Case{12, 8, 4, 24}, Case{7, 3, 1, 21}, Case{9, 9, 9, 9},
                          Case{2, 7, 1, 14}, Case{4, 6, 2, 12}, Case{1, 9, 1, 9},
                          Case{49, 14, 7, 98}, Case{11, 22, 11, 22}, Case{360, 84, 12, 2520}}) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(Greatest_Common_Divisor(c.a, c.b), c.gcd);
        EXPECT_EQ(Greatest_Common_Divisor(c.b, c.a), c.gcd);
        EXPECT_EQ(Least_Common_Multiple(c.a, c.b), c.lcm);
        EXPECT_EQ(Least_Common_Multiple(c.b, c.a), c.lcm);
    }
    // A zero leaves the other number as the answer in both functions, and a negative sign is
    // dropped.
    EXPECT_EQ(Least_Common_Multiple(0, 5), 5);
    EXPECT_EQ(Greatest_Common_Divisor(0, 6), 6);
    EXPECT_EQ(Greatest_Common_Divisor(-12, 8), 4);
}

TEST_F(MathCore, PrimeTableHoldsTheFirstThousandPrimes) {
    static_assert(Prime_Table.size() == 1000);
    static_assert(Prime_Table(1) == 2 && Prime_Table(1000) == 7919);
    EXPECT_EQ(Prime_Table(168), 997);  // 168 primes below 1000
    // Every entry is prime and no prime is skipped between neighbours.
    auto is_prime = [](int k) {
        // Trial division up to the square root suffices; for 7919 it ends at d = 88, as 89 * 89 =
        // 7921. Values below 2 skip the loop and are refused by the return.
        for (int d = 2; d * d <= k; ++d)
            if (k % d == 0) return false;
        return k >= 2;
    };
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_TRUE(is_prime(Prime_Table(i))) << i;
        if (i == 1) continue;
        for (int k = Prime_Table(i - 1) + 1; k < Prime_Table(i); ++k) ASSERT_FALSE(is_prime(k));
    }
}

TEST_F(MathCore, CoprimeTest) {
    // The test asks whether a prime divides all the elements. A zero is divisible by each prime,
    // so it decides nothing: (0, 3, 0) fails by its 3, and (0, 0, 1) passes by its 1. The zero
    // vector and the empty array count as not coprime.
    EXPECT_FALSE(Are_Coprime(IVec3{{2, 4, 6}}));
    EXPECT_TRUE(Are_Coprime(IVec3{{2, 3, 4}}));
    EXPECT_TRUE(Are_Coprime(IVec3{{0, 0, 1}}));
    EXPECT_FALSE(Are_Coprime(IVec3{{0, 3, 0}}));
    EXPECT_FALSE(Are_Coprime(IVec3{{0, 0, 0}}));
    EXPECT_FALSE(Are_Coprime(Array<int, 1>()));
    EXPECT_FALSE(Are_Coprime(Array<int, 1>{-7919, 0, 7919}));
    EXPECT_TRUE(Are_Coprime(Array<int, 1>{-6, 35}));
    // Only primes up to the limit are tried: 3 is a common factor beyond a limit of 2.
    EXPECT_TRUE(Are_Coprime(Vec<int, 2>{{9, 27}}, 2));
    EXPECT_FALSE(Are_Coprime(Vec<int, 2>{{9, 27}}, 3));
}

TEST_F(MathCore, DivideByCommonFactor) {
    int factor = 0;
    EXPECT_EQ(Divide_By_Common_Factor(IVec3{{4, 8, -12}}, &factor), (IVec3{{1, 2, -3}}));
    EXPECT_EQ(factor, 4);
    EXPECT_EQ(Divide_By_Common_Factor(IVec3{{0, 0, 8}}, &factor), (IVec3{{0, 0, 1}}));
    EXPECT_EQ(factor, 8);
    EXPECT_EQ(Divide_By_Common_Factor(IVec3{{7919, 0, 0}}, &factor), (IVec3{{7919, 0, 0}}));
    EXPECT_EQ(factor, 1);
    // Zeros alone have no largest common factor. The vector comes back unchanged with a factor of
    // 1, so the result times the factor still gives the input.
    EXPECT_EQ(Divide_By_Common_Factor(IVec3{{0, 0, 0}}, &factor), (IVec3{{0, 0, 0}}));
    EXPECT_EQ(factor, 1);
    const Array<int, 1> v{-30, 90, 7830};  // common factor 30, largest 7830 below 7919
    const Array<int, 1> r = Divide_By_Common_Factor(v, &factor);
    EXPECT_EQ(factor, 30);
    EXPECT_EQ(r(1), -1);
    EXPECT_EQ(r(2), 3);
    EXPECT_EQ(r(3), 261);
    EXPECT_EQ(Divide_By_Common_Factor(IVec3{{6, 10, 15}}), (IVec3{{6, 10, 15}}));
}

TEST_F(MathCore, IntegralAndNegligibleTestsUseTheToleranceInclusively) {
    EXPECT_TRUE(Is_Integral(2.000005f));
    EXPECT_FALSE(Is_Integral(2.0001f));
    EXPECT_FALSE(Is_Integral(-0.5f));
    EXPECT_TRUE(Is_Integral(-3.0f));
    // Exactly representable boundary: a difference equal to the tolerance passes.
    Set_Math_Tolerance(0.125f);
    EXPECT_TRUE(Is_Integral(2.125f));
    EXPECT_TRUE(Is_Negligible(-0.125f));
    EXPECT_FALSE(Is_Integral(std::nextafter(2.125f, 3.0f)));
    // The same 3.0005 passes at 0.001 and fails at the default, so the tolerance is read at the
    // call.
    Set_Math_Tolerance(0.001f);
    EXPECT_TRUE(Is_Integral(3.0005f));
    Reset_Math_Tolerance();
    EXPECT_FALSE(Is_Integral(3.0005f));

    EXPECT_TRUE(Is_Negligible(9.0e-6f));
    EXPECT_FALSE(Is_Negligible(-1.1e-5f));
    EXPECT_TRUE(Is_Negligible(std::complex<float>(3.0e-6f, -4.0e-6f)));  // modulus 5e-6
    // Both parts are below 1e-5 but the modulus is about 1.08e-5, so a test on the parts alone
    // would wrongly pass.
    EXPECT_FALSE(Is_Negligible(std::complex<float>(6.0e-6f, 9.0e-6f)));
}

TEST_F(MathCore, IntegralVectorsAndMatrices) {
    EXPECT_TRUE(Is_Integral_Vector(Vec3{{1.0f, -2.000003f, 0.0f}}));
    EXPECT_FALSE(Is_Integral_Vector(Vec3{{1.0f, 0.5f, 0.0f}}));
    EXPECT_TRUE(Is_Integral_Vector(Array<float, 1>()));
    Array<float, 2> a(2, 3);
    a.fill(4.0f);
    EXPECT_TRUE(Is_Integral_Matrix(a));
    a(2, 3) = 4.01f;
    EXPECT_FALSE(Is_Integral_Matrix(a));
    EXPECT_TRUE(Is_Integral_Matrix(Array<float, 2>(0, 3)));
    EXPECT_TRUE(Is_Integral_Matrix(Mat3::identity()));
}

TEST_F(MathCore, PolarAngle) {
    constexpr double pi = std::numbers::pi;
    double a = 1.0;
    Polar_Angle(0.0, -1.0, a);
    EXPECT_DOUBLE_EQ(a, pi);
    Polar_Angle(0.0, -1.0, a, true);
    EXPECT_DOUBLE_EQ(a, 180.0);
    Polar_Angle(-1.0, 0.0, a);
    EXPECT_DOUBLE_EQ(a, -pi / 2);
    Polar_Angle(1.0, -1.0, a, false);  // any fourth argument selects degrees
    EXPECT_DOUBLE_EQ(a, 135.0);
    Polar_Angle(-2.0, std::sqrt(12.0), a, true);
    EXPECT_NEAR(a, -30.0, 1e-12);

    float f = 1.0f;
    // A component of 5e-6, below the default tolerance of 1e-5, counts as zero: this call gives
    // exactly a quarter turn, and two such components give 0, where atan2 would say 45 degrees.
    Polar_Angle(1.0f, 5.0e-6f, f);
    EXPECT_EQ(f, std::numbers::pi_v<float> / 2);
    Polar_Angle(5.0e-6f, 5.0e-6f, f, true);
    EXPECT_EQ(f, 0.0f);
    Polar_Angle(3.0f, 4.0f, f);
    EXPECT_FLOAT_EQ(f, std::atan2(3.0f, 4.0f));
    Polar_Angle(-4.0f, -3.0f, f, true);
    EXPECT_NEAR(f, std::atan2(-4.0, -3.0) * 180.0 / pi, 1e-4);
}

}  // namespace
