// The little group G_k of the propagation vector: the space group and its generators, the
// translational coset representatives, the operators that leave k invariant modulo the
// reciprocal lattice, a composition series of G_k by generators, and its irreducible
// representations by Zak's method (extension of self-conjugate irreps, induction of the others),
// with lattice translations L represented by exp(2 pi i k.L).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "irrevo.h"
#include "irrevo_group.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_report.h"
#include "symmetry/symmetry_texts.h"

namespace irrevo {

namespace rt = quarnel::runtime;

// The product applies b first and then a, so b's translation is turned by a.R before a's is added.
// Translations are whole 24ths and are not reduced to one cell, because later steps turn the
// surplus lattice translation into a phase factor.
Augmented_Operator operator*(const Augmented_Operator& a, const Augmented_Operator& b) {
    Augmented_Operator c;
    for (int i = 1; i <= 3; ++i) {
        int t = a.t(i);
        for (int j = 1; j <= 3; ++j) {
            int r = 0;
            for (int m = 1; m <= 3; ++m) r += a.R(i, m) * b.R(m, j);
            c.R(i, j) = r;
            t += a.R(i, j) * b.t(j);
        }
        c.t(i) = t;
    }
    return c;
}

// Inverts the rotation through its cofactors and takes -R^-1 t as the translation. A determinant
// of 1 or -1 makes the integer division exact; zero would divide by zero.
Augmented_Operator Inverse(const Augmented_Operator& a) {
    const IMat3& R = a.R;
    const int det = quarnel::Determinant_3x3(R);
    Augmented_Operator v;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The row and column roles are swapped here, which transposes the cofactor matrix, and
            // the cyclic indices supply the cofactor signs. For i = 1, j = 2 they are i1 = 3, i2 =
            // 1, j1 = 2, j2 = 3, giving R(3,2)R(1,3) - R(3,3)R(1,2).
            const int i1 = j % 3 + 1, i2 = (j + 1) % 3 + 1, j1 = i % 3 + 1, j2 = (i + 1) % 3 + 1;
            v.R(i, j) = (R(i1, j1) * R(i2, j2) - R(i1, j2) * R(i2, j1)) / det;
        }
    for (int i = 1; i <= 3; ++i) {
        int t = 0;
        for (int j = 1; j <= 3; ++j) t -= v.R(i, j) * a.t(j);
        v.t(i) = t;
    }
    return v;
}

// Translations become integers in units of 1/24, so 1/3 is stored as 8 and 1/8 as 3, and products
// stay exact. Rounding absorbs the float error; a fraction that is no multiple of 1/24 moves to
// the nearest one.
Augmented_Operator To_Augmented(const IMat3& R, const Vec3& t) {
    Augmented_Operator a;
    a.R = R;
    for (int i = 1; i <= 3; ++i) a.t(i) = static_cast<int>(std::lround(24.0f * t(i)));
    return a;
}

std::string Augmented_Text(const Augmented_Operator& a, std::size_t length) {
    Vec3 t;
    for (int i = 1; i <= 3; ++i) t(i) = static_cast<float>(a.t(i)) / 24.0f;
    std::string text;
    quarnel::Format_Operator_Text(a.R, t, text, length);
    return text;
}

// Gives k.(t_a - t_b) in turns, not radians. The callers pass operators with equal rotations, so
// the difference is a pure translation: with k = (1/2, 0, 0) and a difference of 24 along the
// first axis the result is 0.5, a factor of -1.
double K_Phase_Turns(const Vec3& k, const Augmented_Operator& a, const Augmented_Operator& b) {
    double x = 0.0;
    for (int i = 1; i <= 3; ++i) x += static_cast<double>(k(i)) * (a.t(i) - b.t(i)) / 24.0;
    return x;
}

namespace {

using CMat = Complex_Matrix;

CMat Identity(int d) {
    CMat m(d);
    for (int i = 1; i <= d; ++i) m(i, i) = 1.0;
    return m;
}

CMat Product(const CMat& a, const CMat& b) {
    const int d = a.dim;
    CMat c(d);
    for (int i = 1; i <= d; ++i)
        for (int j = 1; j <= d; ++j) {
            std::complex<double> s = 0.0;
            for (int m = 1; m <= d; ++m) s += a(i, m) * b(m, j);
            c(i, j) = s;
        }
    return c;
}

CMat Scaled(const CMat& a, std::complex<double> f) {
    CMat c = a;
    for (auto& x : c.v) x *= f;
    return c;
}

std::complex<double> Trace(const CMat& a) {
    std::complex<double> s = 0.0;
    for (int i = 1; i <= a.dim; ++i) s += a(i, i);
    return s;
}

// Converts turns to a complex number of modulus 1; whole turns give 1, so lattice translations
// with integer k.L leave a matrix unchanged.
std::complex<double> Turns(double phase) {
    return std::polar(1.0, 2.0 * std::numbers::pi * phase);
}

// Position (1-based) in elements[0 .. count-1] of the last element with the rotation of x.
int Same_Rotation_In(const std::vector<Augmented_Operator>& elements, int count,
                     const Augmented_Operator& x) {
    // The count confines the search to the current subgroup although elements already holds the
    // whole group. Translations are ignored on purpose, since the caller accounts for them by a
    // phase; 0 means that no rotation matched.
    int found = 0;
    for (int s = 1; s <= count; ++s)
        if (elements[static_cast<std::size_t>(s - 1)].R == x.R) found = s;
    return found;
}

// The matrix beta with beta A(h) = B(h) beta for every h of H, A the conjugate irrep and B the
// irrep itself; unitary with a first row of unit norm.
bool Find_Intertwining_Matrix(const std::vector<CMat>& A, const std::vector<CMat>& B, int dim,
                              CMat& beta) {
    // The unknowns are the entries of beta laid out row by row, with beta(r, c) at index (r - 1) *
    // dim + c - 1.
    const int nu = dim * dim;
    std::vector<std::vector<std::complex<double>>> rows;
    for (std::size_t h = 0; h < A.size(); ++h)
        for (int a = 1; a <= dim; ++a)
            for (int b = 1; b <= dim; ++b) {
                // One linear equation for entry (a, b) of beta A(h) - B(h) beta = 0. Both terms
                // can fall on the same unknown, so the coefficients are accumulated rather than
                // assigned.
                std::vector<std::complex<double>> eq(static_cast<std::size_t>(nu), 0.0);
                for (int c = 1; c <= dim; ++c) {
                    eq[static_cast<std::size_t>((a - 1) * dim + c - 1)] += A[h](c, b);
                    eq[static_cast<std::size_t>((c - 1) * dim + b - 1)] -= B[h](a, c);
                }
                double big = 0.0;
                for (auto& x : eq) big = std::max(big, std::abs(x));
                // Rows that vanish, such as those of the identity, carry no condition and are
                // dropped. The others are scaled to a largest entry of 1 so that the fixed pivot
                // threshold below means the same for each.
                if (big > 1e-9) {
                    for (auto& x : eq) x /= big;
                    rows.push_back(std::move(eq));
                }
            }
    // Reduced row-echelon form with partial pivoting.
    std::vector<int> pivot_row(static_cast<std::size_t>(nu), -1);
    std::size_t used = 0;
    for (int col = 0; col < nu; ++col) {
        std::size_t best = used;
        double best_value = 0.0;
        for (std::size_t r = used; r < rows.size(); ++r) {
            const double v = std::abs(rows[r][static_cast<std::size_t>(col)]);
            if (v > best_value) best_value = v, best = r;
        }
        // A column without a usable pivot stays a free unknown, and the row counter does not
        // advance. This also covers the case where the rows have run out.
        if (best_value < 1e-6) continue;
        std::swap(rows[used], rows[best]);
        const std::complex<double> pv = rows[used][static_cast<std::size_t>(col)];
        for (auto& x : rows[used]) x /= pv;
        // Elimination runs over the rows above the pivot as well as those below, which lets the
        // solution be read off without back substitution.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r == used) continue;
            const std::complex<double> f = rows[r][static_cast<std::size_t>(col)];
            if (std::abs(f) == 0.0) continue;
            for (int c = 0; c < nu; ++c)
                rows[r][static_cast<std::size_t>(c)] -= f * rows[used][static_cast<std::size_t>(c)];
        }
        pivot_row[static_cast<std::size_t>(col)] = static_cast<int>(used);
        ++used;
    }
    // By Schur's lemma, equivalent irreps are linked by a matrix that is unique up to a factor, so
    // one free column is expected. With no free column the sole solution is beta = 0, and the
    // search fails.
    int free_col = -1;
    for (int c = 0; c < nu && free_col < 0; ++c)
        if (pivot_row[static_cast<std::size_t>(c)] < 0) free_col = c;
    if (free_col < 0) return false;
    // Setting the free unknown to 1 makes each pivot unknown the negative of its row's entry in
    // the free column.
    std::vector<std::complex<double>> x(static_cast<std::size_t>(nu), 0.0);
    x[static_cast<std::size_t>(free_col)] = 1.0;
    for (int c = 0; c < nu; ++c) {
        const int r = pivot_row[static_cast<std::size_t>(c)];
        if (r >= 0)
            x[static_cast<std::size_t>(c)] =
                -rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(free_col)];
    }
    // A matrix linking two unitary irreps is a multiple of a unitary one, so its rows share one
    // norm and scaling by the first is enough. The fallback to 1 avoids dividing by a vanishing
    // norm.
    double norm = 0.0;
    for (int c = 0; c < dim; ++c) norm += std::norm(x[static_cast<std::size_t>(c)]);
    norm = std::sqrt(norm);
    if (norm < 1e-6) norm = 1.0;
    beta = CMat(dim);
    for (int r = 1; r <= dim; ++r)
        for (int c = 1; c <= dim; ++c)
            beta(r, c) = x[static_cast<std::size_t>((r - 1) * dim + c - 1)] / norm;
    return true;
}

// Trace-less parts of a matrix are rounded to exact zeros, so that phases of zero elements stay 0.
void Clean(CMat& m) {
    for (auto& x : m.v) {
        double re = std::abs(x.real()) < 1e-9 ? 0.0 : x.real();
        double im = std::abs(x.imag()) < 1e-9 ? 0.0 : x.imag();
        x = {re, im};
    }
}

}  // namespace

// Climbs from the identity to the full group, one generator per pass, replacing the irreps of
// subgroup H by those of H, gH and, for index 3, g^2 H. It relies on the order Little_Group_Series
// produces: positions are 1-based, entry 0 stands for the identity, and g^c h_s sits at c * n + s.
// Positions {1, 2, 4} with order 6 give subgroup orders 1, 3 and 6. It returns false if a step
// cannot be carried out.
bool Build_Little_Group_Irreps(const Vec3& k, const std::vector<int>& generator_positions,
                               const std::vector<Augmented_Operator>& elements, int order,
                               std::vector<Zak_Irrep>& irreps) {
    // Starts from the trivial irrep of the one-element group. Slot 0 of M is padding, so that M[s]
    // belongs to the element at 1-based position s.
    irreps.assign(1, Zak_Irrep{1, {Complex_Matrix(1), Identity(1)}});
    const int ngen = static_cast<int>(generator_positions.size()) - 1;
    if (ngen <= 0) return order == 1;
    for (int j = 1; j <= ngen; ++j) {
        // A generator is the first element after the subgroup it extends, so its position less one
        // is the order n of H. The next generator's position gives the order reached by this step
        // in the same way.
        const int n = generator_positions[static_cast<std::size_t>(j)] - 1;
        const int next_order =
            j < ngen ? generator_positions[static_cast<std::size_t>(j + 1)] - 1 : order;
        if (n < 1) return false;
        const int p = next_order / n;
        // Only index 2 or 3 is accepted. Because p is prime, an irrep of H is either equivalent to
        // its conjugate by g or belongs to a set of p inequivalent conjugates, and the two
        // branches below cover these cases.
        if ((p != 2 && p != 3) || p * n != next_order) return false;
        const Augmented_Operator& g = elements[static_cast<std::size_t>(n)];
        const Augmented_Operator gi = Inverse(g);
        // conj[b][s]: position in H and phase factor of g^-b h_s g^b, b = 0 .. p-1.
        std::vector<std::vector<int>> conj_index(static_cast<std::size_t>(p),
                                                 std::vector<int>(static_cast<std::size_t>(n) + 1));
        std::vector<std::vector<std::complex<double>>> conj_phase(
            static_cast<std::size_t>(p),
            std::vector<std::complex<double>>(static_cast<std::size_t>(n) + 1));
        // Both start as the identity through default construction, so pass b = 0 maps each element
        // of H to itself with phase 1.
        Augmented_Operator gb, gbi;  // g^b and g^-b
        for (int b = 0; b < p; ++b) {
            for (int s = 1; s <= n; ++s) {
                const Augmented_Operator x = gbi * elements[static_cast<std::size_t>(s - 1)] * gb;
                const int e = Same_Rotation_In(elements, n, x);
                // A conjugate whose rotation lies outside H means that g does not normalise H, and
                // the construction would not hold.
                if (e == 0) return false;
                conj_index[static_cast<std::size_t>(b)][static_cast<std::size_t>(s)] = e;
                // The conjugate may differ from the listed element by a lattice translation L; its
                // matrix is then the listed one times exp(2 pi i k.L).
                conj_phase[static_cast<std::size_t>(b)][static_cast<std::size_t>(s)] =
                    Turns(K_Phase_Turns(k, x, elements[static_cast<std::size_t>(e - 1)]));
            }
            gb = gb * g;
            gbi = gbi * gi;
        }
        // g^p against the element of H with its rotation.
        Augmented_Operator gp = g;
        // The generator's matrix has to satisfy G^p = D(g^p). Since g^p falls back into H up to a
        // lattice translation, the right side is the matrix at position m times this phase.
        for (int c = 1; c < p; ++c) gp = gp * g;
        const int m = Same_Rotation_In(elements, n, gp);
        if (m == 0) return false;
        const std::complex<double> gp_phase =
            Turns(K_Phase_Turns(k, gp, elements[static_cast<std::size_t>(m - 1)]));

        // Results go to a separate list because D below refers into irreps, which must stay
        // unchanged until the pass ends.
        std::vector<Zak_Irrep> next;
        std::vector<bool> treated(irreps.size(), false);
        for (std::size_t d1 = 0; d1 < irreps.size(); ++d1) {
            if (treated[d1]) continue;
            const Zak_Irrep& D = irreps[d1];
            const int dim = D.dim;
            // Conjugate irreps by g^b, b = 1 .. p-1, among the untreated ones.
            auto conjugate = [&](int b, int s) {
                const int e = conj_index[static_cast<std::size_t>(b)][static_cast<std::size_t>(s)];
                return Scaled(D.M[static_cast<std::size_t>(e)],
                              conj_phase[static_cast<std::size_t>(b)][static_cast<std::size_t>(s)]);
            };
            std::vector<int> conj_irrep(static_cast<std::size_t>(p), -1);
            for (int b = 1; b < p; ++b) {
                // Irreps before d1 are already treated, so the search can begin at d1. Equal
                // characters on all of H identify equivalent irreps, whatever basis their matrices
                // use.
                for (std::size_t d = d1; d < irreps.size(); ++d) {
                    if (treated[d] || irreps[d].dim != dim) continue;
                    bool agree = true;
                    for (int s = 1; s <= n && agree; ++s)
                        agree = std::abs(Trace(irreps[d].M[static_cast<std::size_t>(s)]) -
                                         Trace(conjugate(b, s))) < 1e-4;
                    if (agree) {
                        conj_irrep[static_cast<std::size_t>(b)] = static_cast<int>(d);
                        break;
                    }
                }
                if (conj_irrep[static_cast<std::size_t>(b)] < 0) return false;
            }
            CMat Dgp = Scaled(D.M[static_cast<std::size_t>(m)], gp_phase);
            // Testing b = 1 is enough: if conjugation by g keeps the irrep, conjugation by its
            // powers does too.
            if (conj_irrep[1] == static_cast<int>(d1)) {
                // In one dimension equal characters mean equal numbers, so beta = 1 serves. Larger
                // irreps may agree only up to a change of basis, which has to be solved for.
                CMat beta = Identity(dim);
                if (dim > 1) {
                    std::vector<CMat> A, B;
                    for (int s = 1; s <= n; ++s) {
                        // With these arguments beta D(g^-1 h g) = D(h) beta, the relation that a
                        // matrix for g must satisfy.
                        A.push_back(conjugate(1, s));
                        B.push_back(D.M[static_cast<std::size_t>(s)]);
                    }
                    if (!Find_Intertwining_Matrix(A, B, dim, beta)) return false;
                }
                CMat bp = beta;
                for (int c = 1; c < p; ++c) bp = Product(bp, beta);
                // The matrix beta^p agrees with D(g^p) up to a number, so the ratio at one nonzero
                // entry fixes it. Searching for that entry avoids dividing by a zero of beta^p.
                int i0 = 0, j0 = 0;
                for (int r = 1; r <= dim && i0 == 0; ++r)
                    for (int c = 1; c <= dim && i0 == 0; ++c)
                        if (std::abs(bp(r, c)) > 1e-6) i0 = r, j0 = c;
                if (i0 == 0) return false;
                const std::complex<double> mup = Dgp(i0, j0) / bp(i0, j0);
                // Each p-th root mu of the ratio gives a different extension G = mu beta, so one
                // irrep of H becomes p irreps of the same dimension. For p = 2 and a ratio of -1
                // the angle is pi/2, and the roots are i and -i.
                const double modulus = std::pow(std::abs(mup), 1.0 / p);
                const double angle = std::arg(mup) / p;
                for (int r = 0; r < p; ++r) {
                    const std::complex<double> mu =
                        std::polar(modulus, angle + 2.0 * std::numbers::pi * r / p);
                    const CMat G = Scaled(beta, mu);
                    Zak_Irrep X{dim, std::vector<CMat>(static_cast<std::size_t>(next_order) + 1)};
                    for (int s = 1; s <= n; ++s)
                        X.M[static_cast<std::size_t>(s)] = D.M[static_cast<std::size_t>(s)];
                    // Coset c is G times coset c - 1, so c must rise from 1. The result matches
                    // the element order exactly, and no further lattice phase is needed.
                    for (int c = 1; c < p; ++c)
                        for (int s = 1; s <= n; ++s) {
                            X.M[static_cast<std::size_t>(c * n + s)] =
                                Product(G, X.M[static_cast<std::size_t>((c - 1) * n + s)]);
                            Clean(X.M[static_cast<std::size_t>(c * n + s)]);
                        }
                    next.push_back(std::move(X));
                }
                treated[d1] = true;
            } else {
                // The p conjugates merge into one induced irrep. Marking them all prevents the
                // same irrep from being built again when the outer loop reaches the others.
                for (int b = 1; b < p; ++b)
                    treated[static_cast<std::size_t>(conj_irrep[static_cast<std::size_t>(b)])] =
                        true;
                treated[d1] = true;
                const int nd = p * dim;
                Zak_Irrep X{nd, std::vector<CMat>(static_cast<std::size_t>(next_order) + 1)};
                for (int s = 1; s <= n; ++s) {
                    CMat M(nd);
                    for (int b = 0; b < p; ++b) {
                        // Elements of H are block diagonal, with the conjugate by g^b in block b.
                        // For p = 2 and dim = 1 this is a 2 x 2 diagonal matrix holding D(h) and
                        // D(g^-1 h g).
                        const CMat blk = conjugate(b, s);
                        for (int r = 1; r <= dim; ++r)
                            for (int c = 1; c <= dim; ++c) M(b * dim + r, b * dim + c) = blk(r, c);
                    }
                    Clean(M);
                    X.M[static_cast<std::size_t>(s)] = M;
                }
                // The generator moves each block to the next through unit blocks and returns the
                // last to the first through D(g^p). For p = 2 the square of G therefore has D(g^2)
                // in both diagonal blocks, as required.
                CMat G(nd);
                for (int b = 1; b < p; ++b)
                    for (int r = 1; r <= dim; ++r) G(b * dim + r, (b - 1) * dim + r) = 1.0;
                for (int r = 1; r <= dim; ++r)
                    for (int c = 1; c <= dim; ++c) G(r, (p - 1) * dim + c) = Dgp(r, c);
                for (int c = 1; c < p; ++c)
                    for (int s = 1; s <= n; ++s) {
                        X.M[static_cast<std::size_t>(c * n + s)] =
                            Product(G, X.M[static_cast<std::size_t>((c - 1) * n + s)]);
                        Clean(X.M[static_cast<std::size_t>(c * n + s)]);
                    }
                next.push_back(std::move(X));
            }
        }
        irreps = std::move(next);
    }
    int sum = 0;
    // The squared dimensions of a complete set of irreps add up to the group order, for example 1
    // + 1 + 4 = 6, so a missing or surplus irrep is reported as failure.
    for (const auto& D : irreps) sum += D.dim * D.dim;
    return sum == order;
}

// Fills G by one of three routes: a semicolon-separated generator list, a group symbol, or a Hall
// symbol. The generator flag takes precedence over with_symbol.
bool Build_Space_Group(std::string_view group_text, bool generator_flag, bool with_symbol,
                       quarnel::SpaceGroup_Record& G) {
    const std::string text(quarnel::Trimmed(group_text));
    // Success is judged from a shared error flag, so an earlier error has to be cleared before the
    // call.
    quarnel::Clear_Symmetry_Error();
    if (generator_flag) {
        quarnel::Array<std::string, 1> gen(Max_Generators);
        int count = 0;
        std::size_t start = 0;
        // Cuts the text at semicolons and trims each piece; text without a semicolon gives one
        // generator. The limit keeps count within the array.
        while (count < Max_Generators) {
            const std::size_t semi = text.find(';', start);
            gen(++count) = std::string(quarnel::Trimmed(
                text.substr(start, semi == std::string::npos ? std::string::npos : semi - start)));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        quarnel::Set_SpaceGroup(text, G, &gen, count, "gen");
    } else if (with_symbol) {
        quarnel::Set_SpaceGroup(text, G, nullptr, std::nullopt, "ITC");
    } else {
        quarnel::Set_SpaceGroup(text, G, nullptr, std::nullopt, std::nullopt, "f_hall");
    }
    // A zero multiplicity counts as failure even when no error was raised.
    return !quarnel::Symmetry_Error && G.Multiplicity != 0;
}

// Stores the group in the shared Irreps_Space_Group, which Build_Little_Group reads afterwards,
// and prints its generators. On failure it reports the error text, calls Stop_Run and returns
// false, so the caller must test the result.
bool Set_Space_Group_Generators(int unit, std::string_view group_text, bool generator_flag,
                                bool with_symbol) {
    auto& G = Irreps_Space_Group;
    const std::string text(quarnel::Trimmed(group_text));
    if (!Build_Space_Group(text, generator_flag, with_symbol, G)) {
        Both(" => The space group could not be built from: " + text);
        Both("    " + std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text)));
        Stop_Run();
        return false;
    }
    quarnel::Print_SpaceGroup_Info(G, unit, true);
    const int ng = G.Num_Generators;
    // A Centring value other than 1 adds one generator, taken from the operator just after the
    // reduced set. With ng = 2 the count printed is 3 and the extra line is GEN(3).
    const bool centric = G.Centring != 1;
    Line(unit, "");
    Line(unit, " => Number of generators of space group: " +
                   rt::Format_Text_Whole("(i3)", ng + (centric ? 1 : 0)));
    Line(unit, "");
    // Generator i is read from operator i + 1, as the first operator is the identity. The second
    // condition keeps the index within the operator list.
    for (int i = 1; i <= ng && i + 1 <= G.Multiplicity; ++i)
        Line(unit,
             " GEN(" + rt::Format_Text_Whole("(i1)", i) +
                 "): " + quarnel::Fixed_Text(G.Operator_Texts(i + 1), 50) +
                 std::string(50 - std::min<std::size_t>(50, G.Operator_Texts(i + 1).size()), ' '));
    if (centric && G.Num_Reduced_Ops + 1 <= G.Multiplicity)
        Line(unit, " GEN(" + rt::Format_Text_Whole("(i1)", ng + 1) +
                       "): " + G.Operator_Texts(G.Num_Reduced_Ops + 1));
    return true;
}

namespace {

// Closure by cosets: the powers of g times the group so far, until a power falls into it.
// Returns false when the list would pass 48 elements.
bool Add_Generator_Coset(const Augmented_Operator& g, std::vector<Augmented_Operator>& list) {
    // The old size is kept because the list grows during the loop, while each coset must be formed
    // from the original subgroup alone. With H = {E, h} the list becomes E, h, g, gh, then g^2,
    // g^2 h if needed.
    const std::size_t s = list.size();  // H occupies 0 .. s-1
    Augmented_Operator p = g;
    for (;;) {
        // Rotations alone are compared, so a power that returns to the group with an added
        // translation still ends the closure.
        for (const auto& e : list)
            if (e.R == p.R) return true;
        // Room for a whole coset is checked before any of it is added, so a coset is never left
        // half written.
        if (list.size() + s > static_cast<std::size_t>(Max_Operators)) return false;
        list.push_back(p);
        for (std::size_t h = 1; h < s; ++h) list.push_back(p * list[h]);
        p = g * p;
    }
}

// Tests integer indices against the centring condition, taking the centring letter from the second
// character of an upper-case symbol; shorter symbols count as primitive. For I, (1, 1, 0) passes
// and (1, 0, 0) fails. Negative indices work because remainders are compared with zero.
bool In_Reciprocal_Lattice(const quarnel::IVec3& n, const std::string& symbol) {
    const char c = symbol.size() >= 2 ? symbol[1] : 'P';
    if (c == 'A') return (n(2) + n(3)) % 2 == 0;
    if (c == 'B') return (n(1) + n(3)) % 2 == 0;
    if (c == 'C') return (n(1) + n(2)) % 2 == 0;
    if (symbol == "HR") return (-n(1) + n(2) + n(3)) % 3 == 0;
    if (c == 'F') return (n(1) + n(2)) % 2 == 0 && (n(2) + n(3)) % 2 == 0;
    if (c == 'I') return (n(1) + n(2) + n(3)) % 2 == 0;
    return true;
}

}  // namespace

bool Is_In_Little_Group(const Vec3& k, const IMat3& R, const std::string& lattice_symbol) {
    quarnel::IVec3 n;
    for (int i = 1; i <= 3; ++i) {
        const float d = k(1) * static_cast<float>(R(1, i)) + k(2) * static_cast<float>(R(2, i)) +
                        k(3) * static_cast<float>(R(3, i)) - k(i);
        n(i) = static_cast<int>(std::lround(d));
        // The tolerance calls for enough digits in k. If k(1) = k(2) = 0.333 and a column of R is
        // (-1, -1, 0), then for i = 2 d is -0.999 and the operator is rejected; 0.33333 passes.
        if (std::abs(d - static_cast<float>(n(i))) >= 0.0001f) return false;
    }
    return In_Reciprocal_Lattice(n, quarnel::Upper_Case(lattice_symbol));
}

// Picks generators from the operators that keep k and closes the group after each, choosing an
// order meant to give steps of index 2 or 3. It returns false if the closed list does not have as
// many elements as were found, or would exceed the limit.
bool Little_Group_Series(const Vec3& k, const quarnel::SpaceGroup_Record& G,
                         std::vector<Augmented_Operator>& elements,
                         std::vector<int>& generator_positions, int& candidates) {
    // Leaves out the copies made by lattice centring; the lower bound of 1 avoids a division by
    // zero.
    const int nG = G.Multiplicity / std::max(1, G.Num_Lattice_Points);
    struct Candidate {
        Augmented_Operator op;
        bool diagonal, trace_zero, two_fold, fresh, proper;
    };
    std::vector<Candidate> cand;
    for (int m = 2; m <= nG; ++m) {
        const IMat3& R = G.Operators(m).Rotation;
        if (!Is_In_Little_Group(k, R, G.Lattice_Symbol)) continue;
        const int tr = R(1, 1) + R(2, 2) + R(3, 3), det = quarnel::Determinant_3x3(R);
        bool diag = true;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                if (i != j && R(i, j) != 0) diag = false;
        cand.push_back({To_Augmented(R, G.Operators(m).Translation), diag, tr == 0,
                        tr == -1 && det == 1, true, det > 0});
    }
    candidates = 1 + static_cast<int>(cand.size());
    // The identity opens both lists and is counted in candidates, which is why the loop above
    // starts at the second operator. Generator j then has index j in generator_positions.
    elements.assign(1, Augmented_Operator{});
    generator_positions.assign(1, 1);
    auto add = [&](Candidate& c) {
        const std::size_t before = elements.size();
        // The position is taken before the closure, when the new generator is about to become the
        // first element after the existing ones.
        generator_positions.push_back(static_cast<int>(before) + 1);
        if (!Add_Generator_Coset(c.op, elements)) return false;
        // Candidates produced by the closure stop being fresh, so later passes do not pick an
        // operator that the group already contains.
        for (auto& o : cand)
            for (std::size_t e = before; e < elements.size(); ++e)
                if (o.op.R == elements[e].R) o.fresh = false;
        return true;
    };
    // The passes take diagonal rotations first, then those of trace 0, which are threefold when
    // proper, then twofold ones, then the rest. For the cubic rotation group 432 the orders are 2,
    // 4, 12 and 24.
    auto criterion = [](const Candidate& c, int n) {
        return n == 1 ? c.diagonal : n == 2 ? c.trace_zero : n == 3 ? c.two_fold : true;
    };
    for (int n = 1; n <= 4; ++n)
        for (auto& c : cand)
            if (criterion(c, n) && c.fresh && c.proper && !add(c)) return false;
    // After the proper rotations are complete, one improper operator suffices, because the product
    // of two improper ones is proper; it doubles the order. The inversion, with trace -3, is
    // preferred.
    if (static_cast<int>(elements.size()) != candidates) {
        Candidate* pick = nullptr;
        for (auto& c : cand)
            if (c.fresh && !c.proper && quarnel::Determinant_3x3(c.op.R) == -1 &&
                c.op.R(1, 1) + c.op.R(2, 2) + c.op.R(3, 3) == -3)
                pick = &c;
        // Without an inversion, the first fresh candidate in the same pass order is taken. It
        // needs no test for being improper, since the fourth pass above has used up the fresh
        // proper ones.
        for (int n = 1; n <= 4 && !pick; ++n)
            for (auto& c : cand)
                if (!pick && criterion(c, n) && c.fresh) pick = &c;
        if (pick && !add(*pick)) return false;
    }
    return static_cast<int>(elements.size()) == candidates;
}

// Runs the whole calculation for one k, reports it to unit, and stores the irreps in the shared
// Little_Group_Irreps. Both failure exits come before that table is touched, so it then keeps its
// previous contents.
void Build_Little_Group(int unit, const Vec3& k, std::string_view k_label,
                        std::string_view group_text, bool generator_flag, bool with_symbol) {
    Line(unit, "");
    Line(unit, "");
    if (!Set_Space_Group_Generators(unit, group_text, generator_flag, with_symbol)) return;
    const auto& G = Irreps_Space_Group;
    const int nG = G.Multiplicity / std::max(1, G.Num_Lattice_Points);
    Line(unit, "");
    Line(unit, "  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " + std::string(group_text));
    Line(unit, "");
    Line(unit, "  Num          Symmetry-Element                  Eqv. Positions ");
    Line(unit, " -------------------------------------------------------------- ");
    for (int i = 1; i <= nG; ++i) {
        std::string symbol;
        quarnel::Get_Symmetry_Element_Text(G.Operator_Texts(i), symbol, 40);
        symbol = quarnel::Fixed_Text(symbol, 40);
        symbol.resize(40, ' ');
        Line(unit, " (" + rt::Format_Text_Whole("(i3)", i) + ")   " + symbol +
                       std::string(quarnel::Trimmed(G.Operator_Texts(i))));
    }
    Line(unit, "");
    Line(unit, " => The lattice symbol is " + G.Lattice_Symbol);
    Line(unit, "");
    Line(unit, "");
    Line(unit, " The conventional k-vector is");
    Line(unit, "         " + rt::Format_Text_Whole("(f9.5)", k(1)) + "         " +
                   rt::Format_Text_Whole("(f9.5)", k(2)) + "         " +
                   rt::Format_Text_Whole("(f9.5)", k(3)));
    Line(unit, "");
    const std::string label2 =
        std::string(k_label.substr(0, std::min<std::size_t>(2, k_label.size())));
    Line(unit, " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + label2);
    Line(unit, "");

    std::vector<Augmented_Operator> elements;
    std::vector<int> gen;
    int candidates = 0;
    // A failed series does not end the run here: the generators found so far are printed first,
    // and the flag is tested before the irreps are built.
    const bool series = Little_Group_Series(k, G, elements, gen, candidates);
    const int ngen = static_cast<int>(gen.size()) - 1;
    if (ngen > 1)
        Line(unit, " The little group can be generated from the following " +
                       rt::Format_Text_Whole("(i1)", ngen) + " elements:-");
    else
        Line(unit, " The little group can be generated from the following elements: ");
    Line(unit, "");
    // With no generator beyond the identity, the loop still runs once and prints the identity. The
    // clamp on the position matters after a failed closure, where a position was recorded but its
    // element was not added.
    for (int j = 1; j <= std::max(1, ngen); ++j) {
        const int pos = ngen == 0 ? 1 : gen[static_cast<std::size_t>(j)];
        Line(unit, "  => GENk(" + rt::Format_Text_Whole("(i1)", j) + "): " +
                       std::string(quarnel::Trimmed(Augmented_Text(
                           elements[static_cast<std::size_t>(
                               std::min<int>(pos, static_cast<int>(elements.size())) - 1)],
                           40))));
    }
    std::vector<Zak_Irrep> irreps;
    if (!series ||
        !Build_Little_Group_Irreps(k, gen, elements, static_cast<int>(elements.size()), irreps)) {
        Both(
            " => The irreducible representations of G_k could not be built by Zak's method "
            "from these generators");
        return;
    }
    const int order = static_cast<int>(elements.size());
    Line(unit, "");
    Line(unit, " REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + label2);
    Line(unit, "");
    for (int n = 1; n <= order; ++n)
        Line(unit, "  Operator of Gk Number(" + rt::Format_Text_Whole("(i2)", n) + "): " +
                       std::string(quarnel::Trimmed(
                           Augmented_Text(elements[static_cast<std::size_t>(n - 1)], 40))));

    auto& L = Little_Group_Irreps;
    // The tables are sized for the largest irrep and must be resized before any entry is written.
    int dmax = 1;
    for (const auto& D : irreps) dmax = std::max(dmax, D.dim);
    Resize_Irrep_Tables(dmax);
    L.irrep_count = static_cast<int>(irreps.size());
    L.op_count = order;
    for (int n = 1; n <= order; ++n) {
        const auto& e = elements[static_cast<std::size_t>(n - 1)];
        L.op_rotation(n) = e.R;
        // Translations return to fractions of a cell edge without reduction to one cell, as the
        // matrices belong to exactly these representatives.
        for (int i = 1; i <= 3; ++i) L.op_translation(n)(i) = static_cast<float>(e.t(i)) / 24.0f;
        L.op_name(n) = "SYMM_K(" + rt::Format_Text_Whole("(i2)", n) + ")";
    }
    for (int j = 1; j <= L.irrep_count; ++j) {
        const auto& D = irreps[static_cast<std::size_t>(j - 1)];
        L.irrep_dims(j) = D.dim;
        L.irrep_has_phase(j) = true;
        for (int n = 1; n <= order; ++n)
            for (int r = 1; r <= D.dim; ++r)
                for (int c = 1; c <= D.dim; ++c) {
                    const std::complex<double> z = D.M[static_cast<std::size_t>(n)](r, c);
                    const double a = std::abs(z);
                    // The phase is stored in turns from 0 up to but not including 1; -i has
                    // argument -pi/2, which gives -0.25 and then 0.75. A zero element gets phase
                    // 0, since its argument has no meaning.
                    double ph = a < 1e-9 ? 0.0 : std::arg(z) / (2.0 * std::numbers::pi);
                    ph -= std::floor(ph);
                    // Rounding can leave a phase of 0 slightly negative, which the line above
                    // lifts to just under 1; it is set back to 0 here.
                    if (ph > 1.0 - 1e-7) ph = 0.0;
                    L.irrep_amplitude(r, c, n, j) = static_cast<float>(a);
                    L.irrep_phase(r, c, n, j) = static_cast<float>(ph);
                }
    }
}

}  // namespace irrevo
