// General mathematics: the module's error state and tolerance, trigonometry in degrees, Bessel
// functions of the first kind, integer functions, tolerance tests and the polar angle.
//
// Vectors and matrices are any of the library's array types (Array, Vec, Mat), reached through
// size() and x(i), or rows(), cols() and a(i, j), and numbered from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <concepts>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the general mathematics, set by the routines that can fail.
inline Error_State Math_Error_State;
inline bool& Math_Error = Math_Error_State.Flag;
inline std::string& Math_Error_Text = Math_Error_State.Text;  // up to 150 characters
// Absolute tolerance of the module's real comparisons.
inline float Math_Tolerance = 1.0e-5f;

void Clear_Math_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_Math_Error(std::string_view text);
void Set_Math_Tolerance(float tolerance);
void Reset_Math_Tolerance();

// ---------------------------------------------------------------------------------------------
// Vector and matrix arguments of the generic routines.

namespace detail {
// Whether an array type declares rank R (Array does); the fixed Vec and Mat declare none.
template <class A, int R>
constexpr bool Rank_Is_Or_Fixed() {
    if constexpr (requires { A::rank; })
        return A::rank == R;
    else
        return true;
}

template <class V>
concept Vector_Access = requires(const V& x) {
    { x.size() } -> std::convertible_to<int>;
    x(1);
};

template <class M>
concept Matrix_Access = requires(const M& a) {
    { a.rows() } -> std::convertible_to<int>;
    { a.cols() } -> std::convertible_to<int>;
    a(1, 1);
};
}  // namespace detail

// A vector: size() and x(i). Rank-2 arrays also answer x(i), so they are excluded by rank.
template <class V>
concept Indexed_Vector = detail::Vector_Access<V> && detail::Rank_Is_Or_Fixed<V, 1>();

// A matrix: rows(), cols() and a(i, j). Rank-1 arrays are excluded by rank.
template <class M>
concept Indexed_Matrix = detail::Matrix_Access<M> && detail::Rank_Is_Or_Fixed<M, 2>();

template <Indexed_Vector V>
using Vector_Element = std::remove_cvref_t<decltype(std::declval<const V&>()(1))>;
template <Indexed_Matrix M>
using Matrix_Element = std::remove_cvref_t<decltype(std::declval<const M&>()(1, 1))>;

// ---------------------------------------------------------------------------------------------
// Trigonometry in degrees.

inline constexpr double Deg_To_Rad = 0.017453292519943295;
inline constexpr double Rad_To_Deg = 57.29577951308232;

// An angle in degrees taken to within one turn of 0 (its whole turns off, exactly), so that its
// sine is that of the angle however many turns it was given with, and not of an argument in
// radians whose rounding has lost its fraction of a turn. An angle within one turn is itself.
inline double Degrees_Within_Turn(double degrees) {
    return std::fabs(degrees) <= 360.0 ? degrees : std::fmod(degrees, 360.0);
}
inline float Degrees_Within_Turn(float degrees) {
    return std::fabs(degrees) <= 360.0f ? degrees : std::fmod(degrees, 360.0f);
}

// A phase in cycles taken to within one turn of 0, its whole turns off (exactly: a phase of 2^24
// cycles or more holds no fraction in single precision, and is 0). A phase within one turn is
// itself, bit for bit; one that is no number stays no number.
inline float Phase_Within_Turn(float cycles) {
    return std::fabs(cycles) < 1.0f || !std::isfinite(cycles) ? cycles
                                                              : cycles - std::trunc(cycles);
}

// The single-precision members evaluate the function in double precision and round the result.
inline double Cos_Deg(double angle) {
    return std::cos(Degrees_Within_Turn(angle) * Deg_To_Rad);
}
inline double Sin_Deg(double angle) {
    return std::sin(Degrees_Within_Turn(angle) * Deg_To_Rad);
}
inline double Tan_Deg(double angle) {
    return std::tan(Degrees_Within_Turn(angle) * Deg_To_Rad);
}
inline float Cos_Deg(float angle) {
    return static_cast<float>(Cos_Deg(static_cast<double>(angle)));
}
inline float Sin_Deg(float angle) {
    return static_cast<float>(Sin_Deg(static_cast<double>(angle)));
}
inline float Tan_Deg(float angle) {
    return static_cast<float>(Tan_Deg(static_cast<double>(angle)));
}

// Beyond +-1 the inverse functions give the nearer end of their range instead of NaN. The
// single-precision members evaluate in single precision and scale to degrees in double.
inline double Arccos_Deg(double x) {
    if (std::abs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
    return std::acos(x) * Rad_To_Deg;
}
inline float Arccos_Deg(float x) {
    if (std::abs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
    return static_cast<float>(std::acos(x) * Rad_To_Deg);
}
inline double Arcsin_Deg(double x) {
    if (std::abs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
    return std::asin(x) * Rad_To_Deg;
}
inline float Arcsin_Deg(float x) {
    if (std::abs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
    return static_cast<float>(std::asin(x) * Rad_To_Deg);
}
inline double Arctan_Deg(double x) {
    return std::atan(x) * Rad_To_Deg;
}
inline float Arctan_Deg(float x) {
    return static_cast<float>(std::atan(x) * Rad_To_Deg);
}
inline double Arctan2_Deg(double y, double x) {
    return std::atan2(y, x) * Rad_To_Deg;
}
inline float Arctan2_Deg(float y, float x) {
    return static_cast<float>(std::atan2(y, x) * Rad_To_Deg);
}

// ---------------------------------------------------------------------------------------------
// Bessel functions of the first kind.

float Bessel_J0(float x);
float Bessel_J1(float x);
// A negative order gives J(-n) = (-1)^n J(n).
float Bessel_Jn(int n, float x);

// ---------------------------------------------------------------------------------------------
// Integer functions.

namespace detail {
// Sieve of Eratosthenes for the first `count` primes; the bound n (ln n + ln ln n) of the
// count-th prime (n >= 6) is 8840 for a thousand.
template <int Count, int Bound>
constexpr Vec<int, Count> First_Primes() {
    std::array<bool, Bound + 1> composite{};
    Vec<int, Count> primes{};
    int found = 0;
    for (int k = 2; k <= Bound && found < Count; ++k) {
        if (composite[k]) continue;
        primes(++found) = k;
        for (int j = k * k; j <= Bound; j += k) composite[j] = true;
    }
    return primes;
}
}  // namespace detail

// The first 1000 primes, 2 to 7919, numbered from 1.
inline constexpr Vec<int, 1000> Prime_Table = detail::First_Primes<1000, 8840>();

// |n|!; beyond |n| = 12 the product leaves the 32-bit range and the result is 0.
int Factorial_Int(int n);
// Euclid's algorithm for positive arguments; others are taken by magnitude, and a zero
// argument gives the magnitude of the other one.
int Greatest_Common_Divisor(int a, int b);
// When the smaller argument is at most 1 the result is the larger one.
int Least_Common_Multiple(int a, int b);

// True when no prime of the tried range divides every component of v (zero is divisible by
// every prime). The primes tried run up to the first one not below `limit` (default: the
// largest component), so a common factor beyond it goes unseen. All-zero and empty vectors
// are not co-prime.
template <Indexed_Vector V>
bool Are_Coprime(const V& v, std::optional<int> limit = std::nullopt) {
    long long largest = 0;
    for (int i = 1; i <= v.size(); ++i) largest = std::max(largest, std::llabs(v(i)));
    if (largest == 1) return true;
    if (largest == 0) return false;
    const long long bound = limit ? *limit : largest;
    int tried = Prime_Table.size();
    if (bound <= Prime_Table(Prime_Table.size())) {
        tried = 1;
        while (Prime_Table(tried) < bound) ++tried;
    }
    for (int k = 1; k <= tried; ++k) {
        const int p = Prime_Table(k);
        bool divides_all = true;
        for (int i = 1; i <= v.size() && divides_all; ++i) divides_all = v(i) % p == 0;
        if (divides_all) return false;
    }
    return true;
}

// v divided by the product of the prime factors common to all its components, that product
// going to `factor` when asked for. Vectors whose largest component reaches the last prime of
// the table come back unchanged with factor 1.
template <Indexed_Vector V>
V Divide_By_Common_Factor(const V& v, int* factor = nullptr) {
    V result = v;
    int common = 1;
    long long largest = 0;
    for (int i = 1; i <= v.size(); ++i) largest = std::max(largest, std::llabs(v(i)));
    if (largest > 1 && largest < Prime_Table(Prime_Table.size())) {
        for (int k = 1; k <= Prime_Table.size(); ++k) {
            const int p = Prime_Table(k);
            auto divides_all = [&] {
                for (int i = 1; i <= result.size(); ++i)
                    if (result(i) % p != 0) return false;
                return true;
            };
            while (divides_all()) {
                for (int i = 1; i <= result.size(); ++i) result(i) /= p;
                common *= p;
            }
            if (p > largest) break;
        }
    }
    if (factor) *factor = common;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tolerance tests: absolute, and a difference equal to Math_Tolerance passes.

inline bool Is_Negligible(float x) {
    return std::abs(x) <= Math_Tolerance;
}
inline bool Is_Negligible(std::complex<float> z) {
    const float modulus = static_cast<float>(
        std::hypot(static_cast<double>(z.real()), static_cast<double>(z.imag())));
    return modulus <= Math_Tolerance;
}

// Nearest integer with halves away from zero, as std::round does.
inline bool Is_Integral(float x) {
    return std::abs(std::round(x) - x) <= Math_Tolerance;
}

template <Indexed_Vector V>
bool Is_Integral_Vector(const V& x) {
    for (int i = 1; i <= x.size(); ++i)
        if (!Is_Integral(x(i))) return false;
    return true;
}

template <Indexed_Matrix M>
bool Is_Integral_Matrix(const M& a) {
    for (int j = 1; j <= a.cols(); ++j)
        for (int i = 1; i <= a.rows(); ++i)
            if (!Is_Integral(a(i, j))) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Polar angle.

// The angle of the point (x, y) from the positive x axis, in (-pi, pi]; in degrees whenever
// `degrees` is given, whatever its value. A point within 1.0e-5 of the origin in both
// coordinates gives 0.
void Polar_Angle(double y, double x, double& angle, std::optional<bool> degrees = std::nullopt);
void Polar_Angle(float y, float x, float& angle, std::optional<bool> degrees = std::nullopt);

}  // namespace quarnel
