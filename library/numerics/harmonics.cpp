/*
 * Evaluates real spherical harmonics with their density-normalised and cubic forms and, apart from
 * these, spherical Bessel functions and a radial integral. The harmonics meet in real_harmonic,
 * the product of a Legendre function, a cosine or sine of m phi and a norm; the entry points
 * differ in how they obtain the angles and in the table that weights the result. The density table
 * is integrated numerically on first use, while the cubic and point-group tables are written out.
 * The Bessel routine chooses a starting order from a size estimate and recurs downwards. Requests
 * outside the tables give 0, except that pikout_lj_cubic reports through the shared
 * Harmonics_Error_State.
 */
#include "numerics/harmonics.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel {

void Clear_Harmonics_Error() {
    Harmonics_Error_State.Clear();
}

// Climbs in l at fixed m: P(m, m), then P(m + 1, m), then the three-term recurrence. For l = 2, m
// = 0, x = 0.5 the start values 1 and 0.5 give (0.5 * 3 * 0.5 - 1) / 2 = -0.125. The factors -(2i
// - 1) put the sign (-1)^m into the result. Arguments outside 0 <= m <= l or |x| <= 1 give 0.
float Assoc_Legendre(int l, int m, float x) {
    if (m < 0 || m > l || std::abs(x) > 1.0f) return 0.0f;
    const float somx2 = std::sqrt((1.0f - x) * (1.0f + x));
    float pmm = 1.0f;
    for (int i = 1; i <= m; ++i) pmm *= -static_cast<float>(2 * i - 1) * somx2;
    if (l == m) return pmm;
    float pmm1 = x * static_cast<float>(2 * m + 1) * pmm;
    if (l == m + 1) return pmm1;
    float pll = 0.0f;
    for (int i = m + 2; i <= l; ++i) {
        pll = (x * static_cast<float>(2 * i - 1) * pmm1 - static_cast<float>(i + m - 1) * pmm) /
              static_cast<float>(i - m);
        pmm = pmm1;
        pmm1 = pll;
    }
    return pll;
}

namespace {

// N(l, m) in double precision, the ratio of factorials formed by successive divisions.
double harmonic_norm(int l, int m) {
    if (m == 0) return std::sqrt(static_cast<double>(2 * l + 1)) / 3.5449078;
    // For l = m = 1, r starts at 3, is divided by 1 and 2, and the result is sqrt(0.75) /
    // 1.7724539 = 0.4886. Neither factorial is ever formed by itself.
    double r = 2 * l + 1;
    for (int i = l - m + 1; i <= l + m; ++i) r /= i;
    return std::sqrt(r / 2.0) / 1.7724539;
}

// y(l, m, p) from cos theta and m phi.
float real_harmonic(int l, int m, int p, float cos_theta, float m_phi) {
    // A p below 1 selects the sine, which makes m = 0 vanish. The sign (-1)^m of the Legendre
    // function is kept: l = m = p = 1 along +x gives -0.4886.
    if (m < 0 || m > l) return 0.0f;
    const float t = p >= 1 ? std::cos(m_phi) : std::sin(m_phi);
    const float pl = Assoc_Legendre(l, m, cos_theta);
    return static_cast<float>(static_cast<double>(t) * pl * harmonic_norm(l, m));
}

// ---------------------------------------------------------------------------------------------
// Density normalisation

// Associated Legendre function in double precision, for the integrals of the table.
double legendre(int l, int m, double x) {
    // There are no range checks here: callers must keep 0 <= m <= l and |x| <= 1, or the root
    // becomes NaN.
    const double somx2 = std::sqrt((1.0 - x) * (1.0 + x));
    double pmm = 1.0;
    for (int i = 1; i <= m; ++i) pmm *= -(2.0 * i - 1.0) * somx2;
    if (l == m) return pmm;
    double pmm1 = x * (2.0 * m + 1.0) * pmm;
    for (int i = m + 2; i <= l; ++i) {
        const double pll = (x * (2.0 * i - 1.0) * pmm1 - (i + m - 1.0) * pmm) / (i - m);
        pmm = pmm1;
        pmm1 = pll;
    }
    return pmm1;
}

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's iteration on P_n.
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    // Nodes come out from the largest to the smallest. For n = 1 the first guess cos(pi / 2) is
    // already the root 0, and its weight is 2.
    x.resize(n);
    w.resize(n);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        double z = std::cos(pi * (i + 0.75) / (n + 0.5)), dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            // p1 holds P_n and p0 holds P_(n-1), which together give the derivative; the division
            // needs |z| < 1, where all the roots lie.
            dp = n * (z * p1 - p0) / (z * z - 1.0);
            const double dz = p1 / dp;
            z -= dz;
            if (std::abs(dz) < 1e-16) break;
        }
        x[i] = z;
        w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
}

// Integral over theta from 0 to pi of |P(l, m, cos theta)| sin theta: the sign changes of P
// are located by a scan and bisection, and each stretch between them is integrated by Gauss.
double abs_legendre_integral(int l, int m) {
    const double pi = 3.14159265358979323846;
    auto f = [&](double t) { return legendre(l, m, std::cos(t)) * std::sin(t); };
    std::vector<double> edges{0.0};
    const int scan = 2000;
    for (int i = 1; i <= scan; ++i) {
        double a = pi * (i - 1) / scan, b = pi * i / scan;
        const double fa = f(a), fb = f(b);
        // Opposite signs at the ends bracket a root; the bisection keeps a on the side that has
        // the sign of fa.
        if (fa * fb >= 0.0) continue;
        for (int it = 0; it < 200 && b - a > 1e-15; ++it) {
            const double c = 0.5 * (a + b);
            if (f(c) * fa > 0.0)
                a = c;
            else
                b = c;
        }
        edges.push_back(0.5 * (a + b));
    }
    edges.push_back(pi);
    std::vector<double> gx, gw;
    gauss_legendre(20, gx, gw);
    double sum = 0.0;
    // The absolute value has a kink at each root, where Gauss quadrature would lose accuracy, so
    // the stretches are summed one by one. For l = 1, m = 0 the edges are 0, pi/2 and pi, and each
    // half gives 0.5.
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const double mid = 0.5 * (edges[k] + edges[k + 1]), half = 0.5 * (edges[k + 1] - edges[k]);
        for (std::size_t i = 0; i < gx.size(); ++i)
            sum += half * gw[i] * std::abs(f(mid + half * gx[i]));
    }
    return sum;
}

// Computes the factor d that turns a harmonic y into a density function: over the sphere |d y|
// integrates to 2 for l >= 1, and d y to 1 for l = 0. The indices are l, m and the block, 1 for
// the cosine and 2 for the sine.
Array<float, 3> build_density_norm_table() {
    Array<float, 3> d(std::array<Bounds, 3>{Bounds{0, 10}, Bounds{0, 10}, Bounds{1, 2}});
    const double pi = 3.14159265358979323846;
    d(0, 0, 1) = static_cast<float>(1.0 / std::sqrt(4.0 * pi));
    for (int l = 1; l <= 10; ++l)
        for (int m = 0; m <= l; ++m) {
            // The norm written out exactly here: the table states the rule, not the rounded
            // constants of the harmonics themselves.
            double r = (2.0 * l + 1.0) / (m == 0 ? 4.0 * pi : 2.0 * pi);
            for (int i = l - m + 1; i <= l + m; ++i) r /= i;
            // The integral of |cos m phi| over a full turn is 4 for m > 0. For l = 1, m = 0 the
            // product is 0.4886 * 6.2832 * 1 = 3.070, and the factor becomes 2 / 3.070 = 0.6515.
            const double phi_integral = m == 0 ? 2.0 * pi : 4.0;
            const double abs_integral = std::sqrt(r) * phi_integral * abs_legendre_integral(l, m);
            d(l, m, 1) = static_cast<float>(2.0 / abs_integral);
            // |sin m phi| integrates to 4 as well, so the sine shares the cosine's factor.
            if (m > 0) d(l, m, 2) = d(l, m, 1);
        }
    return d;
}

// ---------------------------------------------------------------------------------------------
// Cubic harmonics

struct Cubic_Term {
    // Weight of the harmonic y(l, m, p), with l taken from the row.
    float c;
    int m;
    int p;  // +1 cosine, -1 sine
};

struct Cubic_Row {
    int l;
    int variant;  // 1 for the first of two harmonics of a degree, 2 for the second, 0 if alone
    std::vector<Cubic_Term> terms;
};

const std::vector<Cubic_Row>& cubic_rows() {
    // Kept for the life of the program, so the pointers that cubic_row hands out stay valid. The
    // squared weights of l = 4, 0.5833 and 0.4167, add up to 1, which gives the sum the norm of a
    // single harmonic.
    static const std::vector<Cubic_Row> rows = {
        {0, 0, {{1.0f, 0, 1}}},
        {3, 0, {{1.0f, 2, -1}}},
        {4, 0, {{0.7637626f, 0, 1}, {0.6454972f, 4, 1}}},
        {6, 1, {{0.35355338f, 0, 1}, {-0.9354144f, 4, 1}}},
        {6, 2, {{0.8291562f, 2, 1}, {-0.559017f, 6, 1}}},
        {7, 0, {{0.7359801f, 2, -1}, {0.6770032f, 6, -1}}},
        {8, 0, {{0.7180703f, 0, 1}, {0.3818813f, 4, 1}, {0.5818433f, 8, 1}}},
        {9, 1, {{0.4330127f, 2, -1}, {-0.9013878f, 6, -1}}},
        {9, 2, {{0.8416254f, 4, -1}, {-0.5400617f, 8, -1}}},
        {10, 1, {{0.41142535f, 0, 1}, {-0.586302f, 4, 1}, {-0.6978389f, 8, 1}}},
        {10, 2, {{0.8020157f, 2, 1}, {0.15728822f, 6, 1}, {-0.5762215f, 10, 1}}},
        {12,
         1,
         {{0.69550264f, 0, 1}, {0.31412554f, 4, 1}, {0.34844953f, 8, 1}, {0.54422796f, 12, 1}}},
        {12, 2, {{0.5589794f, 4, 1}, {-0.8062675f, 8, 1}, {0.193584f, 12, 1}}},
        {14,
         0,
         {{0.44009644f, 0, 1}, {-0.45768183f, 4, 1}, {-0.4911323f, 8, 1}, {-0.59634846f, 12, 1}}},
        {16,
         1,
         {{0.6813617f, 0, 1},
          {0.275868f, 4, 1},
          {0.29048988f, 8, 1},
          {0.32756975f, 12, 1},
          {0.5176454f, 16, 1}}},
        {16,
         2,
         {{0.6370482f, 4, 1}, {-0.32999033f, 8, 1}, {-0.64798075f, 12, 1}, {0.25572816f, 16, 1}}},
        {18,
         1,
         {{0.45791513f, 0, 1},
          {-0.38645598f, 4, 1},
          {-0.40209463f, 8, 1},
          {-0.43746594f, 12, 1},
          {-0.5365715f, 16, 1}}},
        {18,
         2,
         {{0.1487275f, 4, 1}, {-0.63774604f, 8, 1}, {0.72334164f, 12, 1}, {-0.21894515f, 16, 1}}},
        {20,
         1,
         {{0.671415f, 0, 1},
          {0.2498262f, 4, 1},
          {0.25782847f, 8, 1},
          {0.27469334f, 12, 1},
          {0.31248918f, 16, 1},
          {0.49719957f, 20, 1}}},
        {20,
         2,
         {{0.6629954f, 4, 1},
          {-0.11295259f, 8, 1},
          {-0.4273844f, 12, 1},
          {-0.5281043f, 16, 1},
          {0.29347435f, 20, 1}}},
    };
    return rows;
}

const Cubic_Row* cubic_row(int l, int j) {
    // Any j other than 1 asks for the second harmonic. A row of variant 0 answers to both, so (4,
    // 1) and (4, 2) find the same row; a degree without a row, such as 5, gives a null pointer.
    const int wanted = j == 1 ? 1 : 2;
    for (const Cubic_Row& r : cubic_rows())
        if (r.l == l && (r.variant == 0 || r.variant == wanted)) return &r;
    return nullptr;
}

template <class Harmonic>
float cubic_sum(const Cubic_Row* row, Harmonic&& y) {
    if (!row) return 0.0f;
    float sum = 0.0f;
    for (const Cubic_Term& t : row->terms) sum += t.c * y(t.m, t.p);
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Allowed cubic harmonics

struct Cubic_Group {
    const char* symbol;
    const char* heading;
    const char* count_line;
    // Pairs (l, j) as Calc_Cubic_Harmonic takes them. A group may have at most 11, the number of
    // columns in the matrix that pikout_lj_cubic fills.
    std::vector<std::array<int, 2>> pairs;
};

const std::vector<Cubic_Group>& cubic_groups() {
    static const std::vector<Cubic_Group> groups = {
        {"23",
         " => Allowed cubic harmonics for point group < T, 23 >",
         " => Eleven coefficients",
         {{0, 1},
          {3, 1},
          {4, 1},
          {6, 1},
          {6, 2},
          {7, 1},
          {8, 1},
          {9, 1},
          {9, 2},
          {10, 1},
          {10, 2}}},
        {"m3",
         " => Allowed cubic harmonics for point group < Th, m3 >",
         " => Seven coefficients",
         {{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}}},
        {"432",
         " => Allowed cubic harmonics for point group < O, 432 >",
         " => Six coefficients",
         {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}}},
        {"-43m",
         " => Allowed cubic harmonics for point group < Td, -43m >",
         " => Eight coefficients",
         {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
        {"m3m",
         " => Allowed cubic harmonics for point group < Oh, m3m >",
         " => Five coefficients",
         {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}},
    };
    return groups;
}

// A unit vector of u, or false when u is too short to have a direction.
bool direction_of(const Vec3& u, float& x, float& y, float& z) {
    // A squared length within 2e-5 of 1 passes unchanged, one up to 1e-5 is refused, and others
    // are rescaled: (0, 0, 2) has s = 4, r = 0.5 and becomes (0, 0, 1). x, y and z are overwritten
    // even when the result is false.
    x = u(1);
    y = u(2);
    z = u(3);
    const float s = x * x + y * y + z * z;
    if (std::abs(s - 1.0f) > 2.0e-5f) {
        if (s <= 1.0e-5f) return false;
        const float r = 1.0f / std::sqrt(s);
        x *= r;
        y *= r;
        z *= r;
    }
    return true;
}

constexpr double Degree = 0.017453292519943295;

}  // namespace

float Calc_Real_Harmonic(int l, int m, int p, const Vec3& u) {
    // The constant harmonic needs no direction, so it is returned even for a null vector.
    if (l == 0 && m == 0) return 0.28209478f;
    float x, y, z;
    if (!direction_of(u, x, y, z)) return 0.0f;
    // A vector taken as a unit vector without rescaling may have |z| a little above 1.
    z = std::clamp(z, -1.0f, 1.0f);
    // On the polar axis x and y do not fix phi, so it is set to 0. Without the clamp above, a |z|
    // just over 1 would make Assoc_Legendre return 0.
    const bool polar = std::abs(1.0f - z) < 1.0e-5f || std::abs(z + 1.0f) < 1.0e-5f;
    const float phi = polar ? 0.0f : std::atan2(y, x);
    return real_harmonic(l, m, p, z, static_cast<float>(m) * phi);
}

float Calc_Real_Harmonic_Angles(int l, int m, int p, float theta, float phi) {
    // theta and phi are in degrees; the products are formed in double precision and only then cut
    // to float.
    const float cos_theta = static_cast<float>(std::cos(theta * Degree));
    const float m_phi = static_cast<float>(m * (phi * Degree));
    return real_harmonic(l, m, p, cos_theta, m_phi);
}

const Array<float, 3>& Density_Norm_Table() {
    // The scans and integrations run on the first call only; later calls return the same table.
    static const Array<float, 3> table = build_density_norm_table();
    return table;
}

float Calc_Density_Harmonic(int l, int m, int p, const Vec3& u) {
    // The table ends at l = 10, so these tests also keep the indices within its bounds. For l = 1,
    // m = 0 along z the result is 0.6515 * 0.4886 = 0.3183.
    if (l < 0 || m < 0 || l > 10 || m > 10 || m > l) return 0.0f;
    const int block = p <= 0 ? 2 : 1;
    return Density_Norm_Table()(l, m, block) * Calc_Real_Harmonic(l, m, p, u);
}

float Calc_Cubic_Harmonic(int l, int j, const Vec3& u) {
    // Degrees up to 20 have rows here; a degree without one gives 0.
    return cubic_sum(cubic_row(l, j), [&](int m, int p) { return Calc_Real_Harmonic(l, m, p, u); });
}

float Calc_Cubic_Harmonic_Angles(int l, int j, float theta, float phi) {
    // The angle form stops at degree 10, although the rows used by the vector form go on to 20.
    if (l > 10) return 0.0f;
    return cubic_sum(cubic_row(l, j),
                     [&](int m, int p) { return Calc_Real_Harmonic_Angles(l, m, p, theta, phi); });
}

void pikout_lj_cubic(std::string_view group, Mat<int, 2, 11>& pairs, int& count,
                     std::optional<int> unit) {
    // An old error is cleared first, so the state afterwards tells of this call alone. For an
    // unknown symbol pairs and count stay as they were; on success the columns beyond count are
    // not written.
    Clear_Harmonics_Error();
    const Cubic_Group* found = nullptr;
    for (const Cubic_Group& g : cubic_groups())
        if (Same_Text(group, g.symbol)) found = &g;
    if (!found) {
        Harmonics_Error_State.Set(
            " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
        return;
    }
    count = static_cast<int>(found->pairs.size());
    for (int k = 1; k <= count; ++k) {
        pairs(1, k) = found->pairs[k - 1][0];
        pairs(2, k) = found->pairs[k - 1][1];
    }
    if (!unit || *unit < 1) return;
    std::string line;
    for (const auto& pr : found->pairs) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "  (%3d%3d)", pr[0], pr[1]);
        line += buf;
    }
    // The first write that fails stores the run-time message and ends the call, with pairs and
    // count already set.
    for (std::string_view text : {std::string_view(found->heading),
                                  std::string_view(found->count_line), std::string_view(line)})
        if (runtime::Write_Line(*unit, text) != runtime::IO_OK) {
            Harmonics_Error_State.Set(runtime::IO_Message);
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Spherical Bessel functions and radial integrals

namespace {

// Integer part of a secant estimate, or `fallback` when the estimate is not a usable order.
int order_from(double v, int fallback) {
    // The negated comparison catches NaN as well as values that are too large, whose conversion to
    // int would be undefined.
    if (!(std::abs(v) < static_cast<double>(INT_MAX))) return fallback;
    return static_cast<int>(v);
}

// Secant steps from t0 and t0 + 5 towards the order where the envelope reaches `target`.
int secant_order(double a, int t0, double target) {
    double f0 = Bessel_Envelope(t0, a) - target;
    int t1 = t0 + 5;
    double f1 = Bessel_Envelope(t1, a) - target;
    int tn = t1;
    for (int it = 0; it < 20; ++it) {
        // With f1 = 0 the quotient is infinite and the step is 0; with f0 = f1 the step is
        // infinite and order_from falls back to t1. Either way tn equals t1 and the loop ends.
        tn = order_from(t1 - (t1 - t0) / (1.0 - f0 / f1), t1);
        if (tn == t1) break;
        t0 = t1;
        f0 = f1;
        t1 = tn;
        f1 = Bessel_Envelope(tn, a) - target;
    }
    return tn;
}

int first_order_guess(double a) {
    // The fallback leaves room for the 1 added here and the 5 added in secant_order, so neither
    // sum overflows.
    return order_from(1.1 * a, INT_MAX - 16) + 1;
}

}  // namespace

// Estimates how many decimal digits the Bessel function of order n lies below 1 at a, for n >= 1.
// For n = 10 and a = 1 it gives 0.90 + 8.66 = 9.56, while J_10(1) is about 2.6e-10.
double Bessel_Envelope(int n, double a) {
    return 0.5 * std::log10(6.28 * n) - n * std::log10(1.36 * a / n);
}

int Bessel_Start_Order(double x, int mp) {
    const double a = std::abs(x);
    return secant_order(a, first_order_guess(a), mp);
}

int Bessel_Start_Order_Digits(double x, int n, int mp) {
    const double a = std::abs(x);
    const double h = 0.5 * mp;
    const double e = Bessel_Envelope(n, a);
    // If order n has lost at most mp / 2 digits, the search aims at a size of 10^-mp; otherwise it
    // starts at n and aims mp / 2 digits below the size there. Ten more orders are added as a
    // margin, held at INT_MAX.
    const int tn = e <= h ? secant_order(a, first_order_guess(a), mp) : secant_order(a, n, h + e);
    return tn > INT_MAX - 10 ? INT_MAX : tn + 10;
}

void Spherical_Bessel_J(int n, double x, int& last, Array<double, 1>& sj, Array<double, 1>& dj) {
    // Order 1 is written even for n = 0, so the arrays must reach index 1. Those that already
    // cover 0 to top keep their bounds.
    const int top = std::max(n, 1);
    for (Array<double, 1>* a : {&sj, &dj})
        if (a->empty() || a->lbound() > 0 || a->ubound() < top)
            a->resize(std::array<Bounds, 1>{Bounds{0, top}});
    last = n;
    if (std::abs(x) <= 1.0e-30) {
        // The formulas further down divide by x, so the limits at 0 are set directly: j_0 is 1 and
        // the derivative of j_1 is 1/3.
        for (int k = 0; k <= n; ++k) sj(k) = dj(k) = 0.0;
        sj(0) = 1.0;
        dj(1) = 1.0 / 3.0;
        return;
    }
    const double s0 = std::sin(x) / x;
    const double s1 = (s0 - std::cos(x)) / x;
    sj(0) = s0;
    sj(1) = s1;
    if (n >= 2) {
        // Orders smaller than about 1e-200 are given up: last drops to m and the entries above it
        // are not computed. Otherwise the start is placed for 15 digits at order n, and not below
        // n.
        int m = Bessel_Start_Order(x, 200);
        if (m < n)
            last = m;
        else
            m = std::max(Bessel_Start_Order_Digits(x, n, 15), n);
        double f0 = 0.0, f1 = 1.0e-100, f = 0.0;
        for (int k = m; k >= 0; --k) {
            // The recurrence runs downwards from a tiny arbitrary start, since upwards it loses
            // its digits once the order passes |x|. The values are right up to a common factor.
            f = (2.0 * k + 3.0) * f1 / x - f0;
            if (k <= last) sj(k) = f;
            f0 = f1;
            f1 = f;
        }
        // f now stands for order 0 and f0 for order 1. The larger known value fixes the factor, so
        // a zero of one does no harm: at x = pi, s0 is nearly 0 and s1 = 0.3183 is used.
        const double c = std::abs(s0) > std::abs(s1) ? s0 / f : s1 / f0;
        for (int k = 0; k <= last; ++k) sj(k) *= c;
    }
    dj(0) = (std::cos(x) - std::sin(x) / x) / x;
    // Each derivative uses orders k - 1 and k, so sj must have been scaled before.
    for (int k = 1; k <= last; ++k) dj(k) = sj(k - 1) - (k + 1.0) * sj(k) / x;
}

float Slater_Bessel_Integral(int n, int l, float z, float k) {
    // Gives the integral over r from 0 to infinity of r^(n + 2) exp(-z r) j_l(k r), for z > 0.
    // With n = l = 0, z = 1 and k = 0, s is 1 and second is 2, the integral of r^2 exp(-r).
    if (n < -1 || l < 0 || l > n + 1) return 0.0f;
    const float s = k * k + z * z;
    // l! as a real: equal to the 32-bit integer factorial up to l = 12, finite well beyond.
    float factorial = 1.0f;
    for (int i = 2; i <= l; ++i) factorial *= static_cast<float>(i);
    // Powers are taken of the quotient, so (2k)^l and s^l are not formed separately in single
    // precision.
    const float ratio = 2.0f * k / s;
    float power = 1.0f;
    for (int i = 0; i < l; ++i) power *= ratio;
    const float base = factorial * power;
    const float first = base / s;                                                // I(l + 1)
    const float second = 2.0f * static_cast<float>(l + 1) * z * base / (s * s);  // I(l + 2)
    if (l == n + 1) return first;
    if (l == n) return second;
    float i0 = first, i1 = second;
    // I(p) is the integral with r^p. Each turn gets I(order + 1) from the two before it, and order
    // = n + 1 yields the wanted I(n + 2). For n = 1, l = 0, z = 1, k = 0 one turn gives 2 * 2 * 2
    // - 2 * 1 * 1 = 6.
    for (int order = l + 2; order <= n + 1; ++order) {
        const float next = (2.0f * z * static_cast<float>(order) * i1 -
                            static_cast<float>((order + l) * (order - l - 1)) * i0) /
                           s;
        i0 = i1;
        i1 = next;
    }
    return i1;
}

}  // namespace quarnel
