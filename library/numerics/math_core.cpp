/*
 * Evaluates Bessel functions, small integer functions and the polar angle, and holds the setters
 * of the module's shared error state and tolerance. Bessel_J0 and Bessel_J1 choose between a
 * rational and an asymptotic form by the size of the argument, and Bessel_Jn builds higher orders
 * from them or by a self-normalising downward recurrence. The kernels work in double precision and
 * the public Bessel functions round to float. The numerical functions here neither raise the error
 * state nor read the tolerance, so they can be called in any order.
 */
#include "numerics/math_core.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "numerics/fixed_text.h"

namespace quarnel {

namespace {

// Below this magnitude J0 is 1, J1 is 0 and a point counts as on an axis; a fixed bound, not
// the module tolerance.
constexpr float Small_Argument = 1.0e-5f;

// Rational approximations (|x| < 8) and asymptotic forms (|x| >= 8) of J0 and J1, after the
// bessj0 and bessj1 routines of Numerical Recipes.
double J0_Rational(double x) {
    const double y = x * x;
    const double num =
        57568490574.0 +
        y * (-13362590354.0 +
             y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    const double den =
        57568490411.0 +
        y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
    return num / den;
}

double J1_Rational(double x) {
    // The numerator keeps one factor x outside the polynomials in y, so the result has the sign of
    // x. Near zero the quotient tends to x / 2, as 72362614232 / 144725228442 is about 0.5.
    const double y = x * x;
    const double num =
        x * (72362614232.0 +
             y * (-7895059235.0 +
                  y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
    const double den =
        144725228442.0 +
        y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
    return num / den;
}

// The phase offsets pi/4 and 3 pi/4 and the amplitude 2/pi are single-precision constants.
double J0_Asymptotic(double ax) {
    // With ax at least 8, z and y stay within (0, 1], where the correction polynomials are used.
    const double z = 8.0 / ax;
    const double y = z * z;
    const double xx = ax - static_cast<double>(0.785398164f);
    const double p =
        1.0 + y * (-0.1098628627e-2 +
                   y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
    const double q =
        -0.1562499995e-1 +
        y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 - y * 0.934945152e-7)));
    return std::sqrt(static_cast<double>(0.636619772f) / ax) *
           (std::cos(xx) * p - z * std::sin(xx) * q);
}

double J1_Asymptotic(double ax) {
    const double z = 8.0 / ax;
    const double y = z * z;
    const double xx = ax - static_cast<double>(2.356194491f);
    const double p =
        1.0 +
        y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
    const double q =
        0.04687499995 +
        y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
    return std::sqrt(static_cast<double>(0.636619772f) / ax) *
           (std::cos(xx) * p - z * std::sin(xx) * q);
}

// Jn(|x|) for n >= 2 and x != 0: upward recurrence where it is stable (|x| > n), Miller's
// downward recurrence, normalised by J0 + 2 (J2 + J4 + ...) = 1, below.
double Jn_Of_Magnitude(int n, float ax) {
    const double tox = 2.0 / ax;
    if (ax > static_cast<float>(n)) {
        double previous = Bessel_J0(ax);
        double current = Bessel_J1(ax);
        // Each pass turns J(k-1) and J(k) into J(k+1), so n = 2 takes one pass: J2 = (2 / ax) J1 -
        // J0.
        for (int k = 1; k < n; ++k) {
            const double next = k * tox * current - previous;
            previous = current;
            current = next;
        }
        return current;
    }
    constexpr double big = 1.0e10;
    constexpr double big_inverse = 1.0e-10;
    // The starting order is even and lies above n: n = 2 gives 2 * ((2 + 8) / 2) = 10. The flag
    // below relies on that parity.
    const int m = 2 * ((n + static_cast<int>(std::sqrt(40.0 * n))) / 2);
    double above = 0.0;    // J(k+1)
    double current = 1.0;  // J(k)
    double result = 0.0;
    double sum = 0.0;
    bool even = false;
    for (int k = m; k > 0; --k) {
        const double below = k * tox * current - above;
        above = current;
        current = below;
        // Only ratios matter until the final division, so all four values must shrink together;
        // leaving one out would spoil the quotient.
        if (std::abs(current) > big) {
            current *= big_inverse;
            above *= big_inverse;
            result *= big_inverse;
            sum *= big_inverse;
        }
        // After the step current is J(k-1). Starting from even m, the flag is true exactly when
        // k-1 is even, so the sum ends with J0.
        if (even) sum += current;
        even = !even;
        if (k == n) result = above;
    }
    // The sum counts J0 once and current now holds it, so 2 * sum - current is J0 + 2 (J2 + J4 +
    // ...).
    return result / (2.0 * sum - current);
}

template <class Real>
void Polar_Angle_Of(Real y, Real x, Real& angle, bool degrees) {
    constexpr Real pi = std::numbers::pi_v<Real>;
    const Real ax = std::abs(x);
    const Real ay = std::abs(y);
    Real a;
    if (ax < Small_Argument) {
        if (ay < Small_Argument) {
            angle = 0;
            return;
        }
        a = pi / 2;
    } else {
        // Dividing the smaller magnitude by the larger keeps the quotient at most 1 and the
        // divisor nonzero. For y = 1, x = -1, f is pi/4 and a becomes 3 pi/4, or 135 degrees.
        const Real f = ax > ay ? std::atan(ay / ax) : pi / 2 - std::atan(ax / ay);
        a = x < 0 ? pi - f : f;
    }
    angle = y < 0 ? -a : a;
    if (degrees) angle = static_cast<Real>(angle * Rad_To_Deg);
}

}  // namespace

void Clear_Math_Error() {
    Math_Error_State.Clear();
}

void Set_Math_Error(std::string_view text) {
    Math_Error_State.Set(text);
}

void Set_Math_Tolerance(float tolerance) {
    Math_Tolerance = tolerance;
}

void Reset_Math_Tolerance() {
    Math_Tolerance = 1.0e-5f;
}

float Bessel_J0(float x) {
    const float ax = std::abs(x);
    if (ax < Small_Argument) return 1.0f;
    if (ax < 8.0f) return static_cast<float>(J0_Rational(x));
    return static_cast<float>(J0_Asymptotic(ax));
}

float Bessel_J1(float x) {
    const float ax = std::abs(x);
    if (ax < Small_Argument) return 0.0f;
    if (ax < 8.0f) return static_cast<float>(J1_Rational(x));
    const double j = J1_Asymptotic(ax);
    // The asymptotic form saw only the magnitude; J1 is odd, so the sign is restored here.
    return static_cast<float>(x < 0.0f ? -j : j);
}

float Bessel_Jn(int n, float x) {
    if (n < 0) {
        const float j = Bessel_Jn(-n, x);
        return n % 2 == 0 ? j : -j;
    }
    if (n == 0) return Bessel_J0(x);
    if (n == 1) return Bessel_J1(x);
    // This must precede the recurrence, which divides by |x|.
    if (x == 0.0f) return 0.0f;
    const double j = Jn_Of_Magnitude(n, std::abs(x));
    return static_cast<float>(x < 0.0f && n % 2 == 1 ? -j : j);
}

int Factorial_Int(int n) {
    // Testing the range before taking the magnitude keeps std::abs within int. Both 0 and 1 skip
    // the loop and give 1.
    if (n < -12 || n > 12) return 0;
    const int k = std::abs(n);
    int product = 1;
    for (int i = 2; i <= k; ++i) product *= i;
    return product;
}

int Greatest_Common_Divisor(int a, int b) {
    // The wider type holds the magnitude of the most negative int. For 12 and 18 the pairs run
    // (18, 12), (12, 6), (6, 0), giving 6.
    long long u = std::llabs(a);
    long long v = std::llabs(b);
    if (u < v) std::swap(u, v);
    while (v != 0) {
        const long long r = u % v;
        u = v;
        v = r;
    }
    return static_cast<int>(u);
}

int Least_Common_Multiple(int a, int b) {
    int u = std::max(a, b);
    int v = std::min(a, b);
    if (v <= 1) return u;
    int r = 1;
    const int last = static_cast<int>(std::sqrt(static_cast<float>(u))) + 1;
    for (int i = 2; i <= last; ++i) {
        // A factor found in either number enters r once per pass and leaves both where it divides.
        // For 12 and 8, three passes with 2 and one with 3 give 24.
        while (u % i == 0 || v % i == 0) {
            r *= i;
            if (u % i == 0) u /= i;
            if (v % i == 0) v /= i;
        }
    }
    // What remains of each number is 1 or a single prime, and a shared one counts once: 14 and 7
    // both leave 7, so r = 2 * 7 = 14.
    if (u > 1) r *= u;
    if (v > 1 && v != u) r *= v;
    return r;
}

void Polar_Angle(double y, double x, double& angle, std::optional<bool> degrees) {
    Polar_Angle_Of(y, x, angle, degrees.has_value());
}

void Polar_Angle(float y, float x, float& angle, std::optional<bool> degrees) {
    Polar_Angle_Of(y, x, angle, degrees.has_value());
}

}  // namespace quarnel
