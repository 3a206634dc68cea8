/*
 * Computes the intensity scattered at one reciprocal point, per layer of the stack. PNTINT drives
 * it: it prepares the in-plane phases, the h, k part of the transition matrix and the layer form
 * factors, then hands over to INTENS for a recursive stacking or to INTEN2 for an explicit
 * sequence. The steps pass their results through shared working arrays, so their order matters and
 * two points cannot be computed at the same time. INTENS completes the transition matrix for l and
 * solves a linear system for the average wavefunctions, which uses the matrix up; it is therefore
 * rebuilt for each point.
 */
#include "stacking_intensity.h"

#include <cmath>

#include "numerics/runtime_format.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

using Complex_Matrix = Mat<Complex, Max_Layer_Types>;

// Uncertainty factors of a pair: C11, C22, C33, C12, C13, C23.
double C(int n, int j, int i) {
    return Stacking_Core_Data.Uncertainty_Factors(n, j, i);
}

// Holds the terms of the uncertainty exponent that do not contain l; L_Uncertainty holds the
// others, and the product of the two is the whole factor. It is 1 at h = k = 0.
double HK_Uncertainty(double c11, double c22, double c12, int h, int k) {
    const auto& R = Reciprocal_Metric;
    return std::exp(
        -(0.25 * (c11 * R.aa * h * h + c22 * R.bb * k * k) + 0.5 * c12 * R.ab_root * h * k));
}

// Every term here contains l, so the factor is 1 at l = 0.
double L_Uncertainty(double c33, double c13, double c23, int h, int k, double l) {
    const auto& R = Reciprocal_Metric;
    return std::exp(-l *
                    (0.25 * c33 * R.cc * l + 0.5 * (c23 * R.bc_root * k + c13 * R.ca_root * h)));
}

void Report_Singular(std::string_view head, const Form_Factors& F, int h, int k, double l) {
    Write_Console(std::string(head) + "Solving for sequence produces a singular matrix.");
    Write_Console(" " + rt::Format_Text("(a,i3,a,i3,a,g12.5)", "h = ", h, " k = ", k, " l = ", l));
    for (int i = 1; i <= Stacking_Core_Data.Layer_Type_Count; ++i)
        Write_Console("     " + rt::Format_Text("(a,i2,a,g12.5,a,g12.5,a)", "f(", i, ") = (",
                                                F(i).real(), ",", F(i).imag(), ")"));
}

// Cheaper than the modulus, and zero only when both parts are zero, which is all that the pivot
// search and the singularity tests need.
double L1_Norm(Complex z) {
    return std::abs(z.real()) + std::abs(z.imag());
}

// Solves M x = b in place of b for the n x n matrix M (consumed); LINPACK's partial pivoting on
// |Re| + |Im|. False on a zero pivot.
bool Complex_Solve(Complex_Matrix& a, Form_Factors& b, int n) {
    std::array<int, Max_Layer_Types> ipvt{};
    bool singular = false;
    // Factorises a in place: the upper triangle ends up above and on the diagonal, the negated
    // multipliers below it. A zero pivot only marks the matrix as singular, and b is still
    // untouched when false is returned.
    for (int k = 1; k < n; ++k) {
        int l = k;
        double best = L1_Norm(a(k, k));
        for (int i = k + 1; i <= n; ++i)
            if (L1_Norm(a(i, k)) > best) best = L1_Norm(a(i, k)), l = i;
        ipvt[k - 1] = l;
        if (L1_Norm(a(l, k)) == 0.0) {
            singular = true;
            continue;
        }
        // Swaps column k only; the columns to its right get the same row swap one by one in the
        // loop over j.
        if (l != k) std::swap(a(l, k), a(k, k));
        const Complex t = -1.0 / a(k, k);
        // The multipliers are stored with their sign reversed, so the elimination here and in b
        // adds instead of subtracting.
        for (int i = k + 1; i <= n; ++i) a(i, k) *= t;
        for (int j = k + 1; j <= n; ++j) {
            Complex s = a(l, j);
            if (l != k) std::swap(a(l, j), a(k, j));
            s = a(k, j);
            if (L1_Norm(s) == 0.0) continue;
            for (int i = k + 1; i <= n; ++i) a(i, j) += s * a(i, k);
        }
    }
    ipvt[n - 1] = n;
    if (L1_Norm(a(n, n)) == 0.0) singular = true;
    if (singular) return false;
    // Applies the recorded row swaps and multipliers to b in the order in which the factorisation
    // made them.
    for (int k = 1; k < n; ++k) {
        const int l = ipvt[k - 1];
        Complex t = b(l);
        if (l != k) std::swap(b(l), b(k));
        t = b(k);
        for (int i = k + 1; i <= n; ++i) b(i) += t * a(i, k);
    }
    // Back substitution, column by column: once b(k) is final, its share is taken out of the rows
    // above.
    for (int k = n; k >= 1; --k) {
        b(k) /= a(k, k);
        const Complex t = -b(k);
        for (int i = 1; i < k; ++i) b(i) += t * a(i, k);
    }
    return true;
}

// Solves (T - 1) x = S and leaves x in S. Transition_Matrix is changed on the way, so a caller
// that needs it again must save it first.
bool Solve_Shifted(Form_Factors& S, int n) {
    auto& T = Transition_Matrix;
    for (int i = 1; i <= n; ++i) T(i, i) -= 1.0;
    if (n > 2) return Complex_Solve(T, S, n);
    if (n == 2) {
        const Complex det = T(1, 1) * T(2, 2) - T(1, 2) * T(2, 1);
        if (det == Complex(0.0, 0.0)) return false;
        // Cramer's rule; both results are formed before S is overwritten. For T = (0.5, 0.25;
        // 0.25, 0.5) and S = (-1, -1) the determinant is 0.1875 and both unknowns are 0.75 /
        // 0.1875 = 4.
        const Complex x1 = (T(2, 2) * S(1) - T(1, 2) * S(2)) / det;
        const Complex x2 = (T(1, 1) * S(2) - T(2, 1) * S(1)) / det;
        S(1) = x1;
        S(2) = x2;
        return true;
    }
    S(1) = S(1) / T(1, 1);
    return true;
}

// out must be a different matrix from a and b, since it is written while they are still being
// read.
void Multiply(const Complex_Matrix& a, const Complex_Matrix& b, Complex_Matrix& out, int n) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            Complex s = 0.0;
            for (int m = 1; m <= n; ++m) s += a(i, m) * b(m, j);
            out(i, j) = s;
        }
}

}  // namespace

double Q2_Of(int h, int k, double l) {
    const auto& R = Reciprocal_Metric;
    return h * k * R.ab + h * h * R.aa + k * k * R.bb + R.cc * l * l;
}

void Calc_HK_Phases(int h, int k) {
    const auto& M = Stacking_Core_Data;
    for (int u = 1; u <= M.Unique_Layer_Count; ++u)
        for (int m = 1; m <= M.Layer_Atom_Count(u); ++m)
            Atom_HK_Phases(m, u) = h * M.Atom_Position(1, m, u) + k * M.Atom_Position(2, m, u);
}

// Builds the part of the transition matrix that does not depend on l. The model tables are indexed
// (following, preceding), the matrix (preceding, following), hence the exchanged indices.
void Calc_HK_Matrix(int h, int k) {
    const auto& M = Stacking_Core_Data;
    const int n = M.Layer_Type_Count;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            // HK_Phases is not written for such a pair and may hold the value of an earlier row,
            // so readers have to test Pair_Exists too.
            if (!Pair_Exists(j, i)) {
                HK_Transition_Matrix(i, j) = 0.0;
                continue;
            }
            const double phase =
                M.Two_Pi * (h * M.Stacking_Vector(1, j, i) + k * M.Stacking_Vector(2, j, i));
            HK_Phases(j, i) = std::polar(1.0, phase);
            Complex t = M.Transition_Probability(j, i) * Pair_Factors(j, i) * HK_Phases(j, i);
            if (!Same_Uncertainty && !Pair_Without_Uncertainty(j, i))
                t *= HK_Uncertainty(C(1, j, i), C(2, j, i), C(4, j, i), h, k);
            HK_Transition_Matrix(i, j) = t;
        }
    }
    // When all pairs share their uncertainty factors, the exponential is computed once and kept
    // apart from the matrix; Calc_Transition_Matrix multiplies it in.
    if (Same_Uncertainty) {
        const auto& c = Common_Uncertainty_Factors;
        Common_HK_Uncertainty_Factor =
            No_Uncertainty ? 1.0 : HK_Uncertainty(c(1), c(2), c(4), h, k);
    }
}

// Adds the l-dependent phase and uncertainty to HK_Transition_Matrix, which must have been built
// for the same h and k.
void Calc_Transition_Matrix(int h, int k, double l) {
    const auto& M = Stacking_Core_Data;
    const int n = M.Layer_Type_Count;
    double common = 1.0;
    if (Same_Uncertainty && !No_Uncertainty) {
        const auto& c = Common_Uncertainty_Factors;  // C11, C22, C33, C12, C23, C13
        // The common factors have C23 fifth and C13 sixth, the reverse of the pair table, so c(6)
        // is passed as c13 and c(5) as c23.
        common = Common_HK_Uncertainty_Factor * L_Uncertainty(c(3), c(6), c(5), h, k, l);
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            if (!Pair_Exists(j, i)) {
                Transition_Matrix(i, j) = 0.0;
                continue;
            }
            Complex t = HK_Transition_Matrix(i, j) *
                        std::polar(1.0, M.Two_Pi * l * M.Stacking_Vector(3, j, i));
            if (Same_Uncertainty) {
                if (!No_Uncertainty) t *= common;
            } else if (!Pair_Without_Uncertainty(j, i)) {
                t *= L_Uncertainty(C(3, j, i), C(5, j, i), C(6, j, i), h, k, l);
            }
            Transition_Matrix(i, j) = t;
        }
    }
}

// Needs Atom_HK_Phases for the same h and k. Each unique layer is summed once, and layer types
// that share it get a copy.
void Calc_Layer_Form_Factors(Form_Factors& F, double Q2, double l) {
    const auto& M = Stacking_Core_Data;
    // Q2 is 1/d^2, so a quarter of it is (sin theta / lambda)^2, the variable of the scattering
    // factor and of the thermal damping.
    const double s2 = 0.25 * Q2;
    std::array<double, Max_Atom_Types + 1> f{};
    for (int t = 1; t <= Atom_Type_Count; ++t) {
        if (M.Radiation_Type == Radiation_Neutron) {
            f[t] = Neutron_Lengths(t);
            continue;
        }
        double v = Xray_Coefficients(9, t);
        // Coefficients 1, 3, 5, 7 are amplitudes, 2, 4, 6, 8 their exponents, and 9 is the
        // constant term.
        for (int g = 0; g < 4; ++g)
            v += Xray_Coefficients(2 * g + 1, t) * std::exp(-Xray_Coefficients(2 * g + 2, t) * s2);
        // The electron conversion has no finite value at the origin: a tiny s^2 stands in.
        if (M.Radiation_Type == Radiation_Electron)
            v = (Atomic_Numbers(t) - v) * 0.023934 / std::max(s2, 1.0e-8);
        f[t] = v;
    }
    Vec<Complex, Max_Unique_Layers> layer{};
    for (int u = 1; u <= M.Unique_Layer_Count; ++u) {
        std::array<Complex, Max_Atom_Types + 1> sum{};
        const int count = M.Layer_Atom_Count(u);
        // If the atoms share one B, the damping is left out of the atom loop and applied once to
        // the total, with the B of the first atom.
        const bool single_b = Layer_Single_B(u);
        const bool centro = M.Layer_Symmetry(u) == Layer_Centrosymmetric;
        for (int m = 1; m <= count; ++m) {
            const int t = Atom_Type_Index(m, u);
            const double phi = M.Atom_Position(3, m, u) * l + Atom_HK_Phases(m, u);
            double weight = M.Atom_Occupancy(m, u);
            if (!single_b) weight *= std::exp(-M.Atom_B(m, u) * s2);
            // In a centrosymmetric layer each listed atom stands for itself and its inverse: w
            // exp(i phi) + w exp(-i phi) = 2 w cos(phi). The factor 2 follows after the sum, and
            // it also doubles an atom lying on the centre.
            if (centro)
                sum[t] += weight * std::cos(phi);
            else
                sum[t] += weight * std::polar(1.0, phi);
        }
        Complex total = 0.0;
        for (int t = 1; t <= Atom_Type_Count; ++t) total += f[t] * sum[t];
        if (centro) total = Complex(2.0 * total.real(), 0.0);
        // The count test keeps an empty layer from using the B of an atom it does not have.
        if (single_b && count > 0) total *= std::exp(-M.Atom_B(1, u) * s2);
        layer(u) = total;
    }
    for (int i = 1; i <= M.Layer_Type_Count; ++i) F(i) = layer(M.Unique_Layer_Of(i));
}

// Expects S = -F on entry. Solving (T - 1) S = -F gives the S that satisfies S = F + T S, the
// wavefunction of an endless stack seen from each layer type.
bool GET_S(const Form_Factors& F, Form_Factors& S, int h, int k, double l) {
    if (Solve_Shifted(S, Stacking_Core_Data.Layer_Type_Count)) return true;
    Report_Singular(" GET_S: ", F, h, k, l);
    return false;
}

// Averages the wavefunction over a stack of N layers with two solves. They give the average when P
// is T to the power N + 1: for N = 1 the first solve yields (T + 1) F, subtracting 2 F leaves (T -
// 1) F, and the second solve returns F.
bool GET_S2(const Form_Factors& F, Form_Factors& S, int h, int k, double l) {
    const auto& M = Stacking_Core_Data;
    const int n = M.Layer_Type_Count;
    Complex_Matrix P{}, Q = Transition_Matrix, product{};
    for (int i = 1; i <= n; ++i) P(i, i) = 1.0;
    const int p = Highest_Layer_Bit;
    // Raises T to the power whose binary digits are in Layer_Count_Bits, lowest first. Digits 1,
    // 0, 1 give P = T, then Q = T^2 and T^4, then P = T^5. The highest digit is handled after the
    // loop, which saves a squaring.
    for (int bit = 1; bit < p; ++bit) {
        if (Layer_Count_Bits(bit) == 1) {
            Multiply(P, Q, product, n);
            P = product;
        }
        Multiply(Q, Q, product, n);
        Q = product;
    }
    if (p >= 1 && Layer_Count_Bits(p) == 1) {
        Multiply(P, Q, product, n);
        P = product;
    }
    // The first solve alters Transition_Matrix, and the second needs it as it was.
    const Complex_Matrix T = Transition_Matrix;
    for (int i = 1; i <= n; ++i) P(i, i) -= 1.0;
    for (int i = 1; i <= n; ++i) {
        Complex s = 0.0;
        for (int j = 1; j <= n; ++j) s += P(i, j) * F(j);
        S(i) = s;
    }
    if (!Solve_Shifted(S, n)) {
        Report_Singular(" GET_S2:", F, h, k, l);
        return false;
    }
    const double N = M.l_cnt;
    const double N1 = static_cast<float>(M.l_cnt + 1.0f);
    for (int i = 1; i <= n; ++i) S(i) = (S(i) - N1 * F(i)) / N;
    Transition_Matrix = T;
    if (!Solve_Shifted(S, n)) {
        Report_Singular(" GET_S2:", F, h, k, l);
        return false;
    }
    return true;
}

double INTENS(const Form_Factors& F, int h, int k, double l, bool& ok) {
    const auto& M = Stacking_Core_Data;
    Calc_Transition_Matrix(h, k, l);
    auto& S = Average_Wavefunctions;
    if (M.Infinite_Stacking) {
        for (int i = 1; i <= M.Layer_Type_Count; ++i) S(i) = -F(i);
        ok = GET_S(F, S, h, k, l);
    } else {
        ok = GET_S2(F, S, h, k, l);
    }
    if (!ok) return 0.0;
    double sum = 0.0;
    // S already contains the layer's own F, so twice the real part counts |F|^2 twice and one is
    // taken off. With T = 0, S = F and the term is just |F|^2. For real form factors only the real
    // part of S contributes.
    for (int i = 1; i <= M.Layer_Type_Count; ++i) {
        if (Real_Form_Factors)
            sum += Existence_Probabilities(i) *
                   (2.0 * F(i).real() * S(i).real() - F(i).real() * F(i).real());
        else
            sum += Existence_Probabilities(i) *
                   (2.0 * (std::conj(F(i)) * S(i)).real() - std::norm(F(i)));
    }
    return sum;
}

// Adds up the amplitudes of the given sequence. Probabilities and uncertainty factors play no
// part, only form factors and phases, and ok is always set to true.
double INTEN2(const Form_Factors& F, int h, int k, double l, bool& ok) {
    const auto& M = Stacking_Core_Data;
    ok = true;
    const int N = std::min(Nearest_Int(M.l_cnt), Max_Sequence_Layers);
    const auto& seq = M.Layer_Sequence;
    Complex psi;
    if (N <= 1) {
        psi = F(seq(1));
    } else if (Same_Layer_Stacking) {
        const int t = seq(1);
        const double x = h * M.Stacking_Vector(1, t, t) + k * M.Stacking_Vector(2, t, t) +
                         l * M.Stacking_Vector(3, t, t);
        const double phi = M.Two_Pi * x;
        // Equal layers form a geometric series. Where x is close to an integer, numerator and
        // denominator both vanish and the limit, the layer count times F, is used. For x = 0.5 and
        // two layers the quotient is 0: they cancel.
        if (std::abs(x - Nearest_Int(x)) <= 1.0e-5)
            psi = static_cast<double>(M.l_cnt) * F(t);
        else
            psi = F(t) * (1.0 - std::polar(1.0, M.l_cnt * phi)) / (1.0 - std::polar(1.0, phi));
    } else {
        const int n = M.Layer_Type_Count;
        // Starts at zero, so a pair that does not exist adds nothing, and a sequence containing it
        // loses the layers beyond that step.
        Mat<Complex, Max_Layer_Types> e{};
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                if (Pair_Exists(j, i))
                    e(j, i) = HK_Phases(j, i) *
                              std::polar(1.0, M.Two_Pi * l * M.Stacking_Vector(3, j, i));
        psi = F(seq(N));
        // Works backwards from the last layer so that each phase is applied once: three layers
        // give F1 + e21 (F2 + e32 F3), where e21 leads from the first to the second.
        for (int m = N - 1; m >= 1; --m) psi = F(seq(m)) + psi * e(seq(m + 1), seq(m));
    }
    Crystal_Wavefunction = psi;
    // Dividing by the layer count gives an intensity per layer, as in INTENS.
    return std::norm(psi) / M.l_cnt;
}

double PNTINT(int h, int k, double l, bool& ok) {
    const auto& M = Stacking_Core_Data;
    // Both calls must come first: the form factors read the atom phases, and INTENS and INTEN2
    // read what Calc_HK_Matrix leaves.
    Calc_HK_Phases(h, k);
    Calc_HK_Matrix(h, k);
    const double Q2 = Q2_Of(h, k, l);
    Calc_Layer_Form_Factors(Layer_Form_Factors, Q2, l);
    double intensity = 0.0;
    if (M.Recursive_Stacking) {
        intensity = INTENS(Layer_Form_Factors, h, k, l, ok);
    } else {
        intensity = INTEN2(Layer_Form_Factors, h, k, l, ok);
    }
    // A failure is reported but does not stop the run; the intensity is then 0 and the caller has
    // to look at ok.
    if (!ok) {
        Write_Console(" ERROR returned from INTENS in subroutine PNTINT");
        Write_Console(" " + rt::Format_Text("(a,i3,a,i3,a,g12.5)", "h,k,l = ", h, ",", k, ",", l));
    }
    if (M.Radiation_Type == Radiation_X_Ray) {
        // Outside the limiting sphere the polarisation is taken at 2 theta = 180 degrees.
        const double s = std::min(1.0, 0.5 * M.lambda1 * std::sqrt(Q2));
        const double c2 = std::cos(2.0 * std::asin(s));
        intensity *= 0.5 * (1.0 + c2 * c2);
    }
    return intensity;
}

}  // namespace layrex
