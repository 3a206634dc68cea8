#include "symmetry/symmetry_adp.h"

#include <array>
#include <cmath>
#include <utility>

#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

using Relation_Matrix = Mat<int, 6>;
using Parametrisation = Mat<double, 6>;  // column f: the components for free component f = 1

constexpr int Unresolved = -1;
constexpr double Zero_Tolerance = 1.0e-9;
// Component k is the tensor element (First(k), Second(k)).
constexpr std::array<std::pair<int, int>, 6> Elements = {
    {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}}};

// M = T - I, T the map b -> R B R^T on the six components.
Relation_Matrix Build_Relations(const IMat3& R) {
    Relation_Matrix M;
    for (int q = 1; q <= 6; ++q) {
        const auto [a, b] = Elements[q - 1];
        for (int p = 1; p <= 6; ++p) {
            const auto [i, j] = Elements[p - 1];
            M(p, q) = a == b ? R(i, a) * R(j, a) : R(i, a) * R(j, b) + R(i, b) * R(j, a);
            if (p == q) M(p, q) -= 1;
        }
    }
    return M;
}

int Non_Zero_In_Row(const Relation_Matrix& M, int r) {
    int n = 0;
    for (int k = 1; k <= 6; ++k) n += M(r, k) != 0;
    return n;
}

bool Zero_Column(const Relation_Matrix& M, int k) {
    for (int r = 1; r <= 6; ++r)
        if (M(r, k) != 0) return false;
    return true;
}

// Free components, zero components and pairwise ties, read off the rows one at a time.
void Rules_By_Rows(const Relation_Matrix& M, Aniso_Codes& codes, Aniso_Multipliers& mult) {
    for (int k = 1; k <= 6; ++k) codes(k) = Unresolved, mult(k) = 0.0f;
    int settled = 0;
    for (int k = 1; k <= 6; ++k)
        if (Non_Zero_In_Row(M, k) == 0 || Zero_Column(M, k))
            codes(k) = k, mult(k) = 1.0f, ++settled;
    if (settled < 6)
        for (int r = 1; r <= 6; ++r) {
            if (Non_Zero_In_Row(M, r) != 1) continue;
            for (int k = 1; k <= 6; ++k)
                if (M(r, k) != 0 && codes(k) == Unresolved) {
                    codes(k) = k;
                    ++settled;
                    break;
                }
        }
    if (settled >= 6) return;
    for (int r = 1; r <= 6; ++r) {
        if (Non_Zero_In_Row(M, r) != 2) continue;
        int k = 1;
        while (M(r, k) == 0) ++k;
        int l = k + 1;
        while (M(r, l) == 0) ++l;
        const float mk = static_cast<float>(M(r, k)), ml = static_cast<float>(M(r, l));
        if (codes(k) != Unresolved) {
            mult(l) = -mk / ml, codes(l) = k;
        } else if (codes(l) == Unresolved) {
            codes(k) = k, mult(k) = 1.0f, codes(l) = k, mult(l) = -mk / ml;
        } else {
            mult(k) = -ml / mk, codes(k) = l;
        }
    }
}

// Reduced row echelon form of M, pivots sought from component 6 down to 1, so that the
// components left free are the lower-numbered ones. Returns the rank; pivot(r) is the
// component of row r.
int Echelon_Form(const Relation_Matrix& M, Parametrisation& A, Vec<int, 6>& pivot) {
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) A(i, j) = M(i, j);
    int rank = 0;
    for (int c = 6; c >= 1 && rank < 6; --c) {
        int best = rank + 1;
        for (int r = rank + 2; r <= 6; ++r)
            if (std::abs(A(r, c)) > std::abs(A(best, c))) best = r;
        if (std::abs(A(best, c)) <= Zero_Tolerance) continue;
        ++rank;
        for (int j = 1; j <= 6; ++j) std::swap(A(rank, j), A(best, j));
        const double scale = A(rank, c);
        for (int j = 1; j <= 6; ++j) A(rank, j) /= scale;
        for (int r = 1; r <= 6; ++r) {
            if (r == rank || A(r, c) == 0.0) continue;
            const double f = A(r, c);
            for (int j = 1; j <= 6; ++j) A(r, j) -= f * A(rank, j);
        }
        pivot(rank) = c;
    }
    return rank;
}

// The components in terms of the free ones that the codes name; false when a code is
// unresolved or the ties run in a circle.
bool Expand_Codes(const Aniso_Codes& codes, const Aniso_Multipliers& mult, Parametrisation& P) {
    P = Parametrisation{};
    for (int k = 1; k <= 6; ++k) {
        int j = k;
        double factor = 1.0;
        for (int step = 0; codes(j) != j; ++step) {
            if (codes(j) < 1 || codes(j) > 6 || step >= 6) return false;
            factor *= mult(j);
            j = codes(j);
        }
        P(k, j) = factor * mult(j);
    }
    return true;
}

// Whether the codes describe every tensor that M leaves invariant: one free component per
// dimension of the solutions, and each free component's tensor a solution.
bool Codes_Solve(const Relation_Matrix& M, int rank, const Aniso_Codes& codes,
                 const Aniso_Multipliers& mult) {
    Parametrisation P;
    if (!Expand_Codes(codes, mult, P)) return false;
    int free = 0;
    for (int f = 1; f <= 6; ++f) {
        if (codes(f) != f || mult(f) == 0.0f) continue;
        ++free;
        for (int r = 1; r <= 6; ++r) {
            double sum = 0.0;
            for (int k = 1; k <= 6; ++k) sum += M(r, k) * P(k, f);
            if (std::abs(sum) > 1.0e-4) return false;
        }
    }
    return free == 6 - rank;
}

// The codes read from the echelon form: a component that depends on two free ones or more
// cannot be written as a code and a multiplier and stays unresolved.
void Codes_From_Echelon(const Parametrisation& A, int rank, const Vec<int, 6>& pivot,
                        Aniso_Codes& codes, Aniso_Multipliers& mult) {
    for (int k = 1; k <= 6; ++k) codes(k) = k, mult(k) = 1.0f;
    for (int r = 1; r <= rank; ++r) {
        const int p = pivot(r);
        int terms = 0, depends_on = p;
        for (int k = 1; k <= 6; ++k)
            if (k != p && std::abs(A(r, k)) > Zero_Tolerance) ++terms, depends_on = k;
        if (terms == 0) {
            codes(p) = p, mult(p) = 0.0f;
        } else if (terms == 1) {
            codes(p) = depends_on, mult(p) = static_cast<float>(-A(r, depends_on));
        } else {
            codes(p) = Unresolved, mult(p) = 0.0f;
        }
    }
}

// Ties that end at another tied component are pointed at the free one at the end of the chain
// (or turned into zeros when the chain ends at a zero), so that every code names a free
// component. The codes must be free of circles.
void Resolve_Chains(Aniso_Codes& codes, Aniso_Multipliers& mult) {
    Aniso_Codes c = codes;
    Aniso_Multipliers m = mult;
    for (int k = 1; k <= 6; ++k) {
        if (codes(k) == k || codes(k) == Unresolved) continue;
        int j = k;
        float factor = 1.0f;
        while (codes(j) != j) factor *= mult(j), j = codes(j);
        if (mult(j) == 0.0f)
            c(k) = k, m(k) = 0.0f;
        else
            c(k) = j, m(k) = factor;
    }
    codes = c;
    mult = m;
}

}  // namespace

void Get_Aniso_Constraints(const IMat3& Rot, Aniso_Codes& Codes, Aniso_Multipliers& Multipliers) {
    Clear_Symmetry_Error();
    const Relation_Matrix M = Build_Relations(Rot);
    Rules_By_Rows(M, Codes, Multipliers);
    Parametrisation A;
    Vec<int, 6> pivot;
    const int rank = Echelon_Form(M, A, pivot);
    // The row rules miss relations spread over several rows (under a four-fold axis the rows
    // of B13 and B23 together force both to zero); the echelon form then decides.
    if (Codes_Solve(M, rank, Codes, Multipliers))
        Resolve_Chains(Codes, Multipliers);
    else
        Codes_From_Echelon(A, rank, pivot, Codes, Multipliers);
    for (int k = 1; k <= 6; ++k)
        if (Codes(k) == Unresolved) {
            Set_Symmetry_Error("Symmetry relations in B Factors are wrong! ");
            return;
        }
}

void Get_Aniso_Constraints_Text(std::string_view Text, Aniso_Codes& Codes,
                                Aniso_Multipliers& Multipliers) {
    IMat3 rotation;
    Parse_Operator_Text(Text, 1, rotation);
    Get_Aniso_Constraints(rotation, Codes, Multipliers);
}

}  // namespace quarnel
