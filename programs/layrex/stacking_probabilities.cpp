/*
 * Works out how often each layer type occurs in a stacking described by transition probabilities,
 * and draws explicit layer sequences from the same probabilities. GET_G builds a linear system,
 * has LUDCMP factor it and LU_Back_Substitute solve it, and leaves the result in the shared
 * Existence_Probabilities. GETLAY draws a missing first layer from that table and later ones from
 * the transitions out of the layer before, so GET_G must have succeeded before a sequence without
 * a first layer is drawn.
 */
#include "stacking_probabilities.h"

#include <chrono>
#include <cmath>
#include <random>

#include "numerics/runtime_format.h"

namespace layrex {

namespace rt = quarnel::runtime;

// Works in place on column-major storage: U ends up on and above the diagonal, and L, whose unit
// diagonal is not stored, below it. pivot records the 1-based row swapped with each row j, in the
// order that LU_Back_Substitute replays. An oversized n or a row of zeros returns false.
bool LUDCMP(double* a, int* pivot, int n, int np, double& parity) {
    if (n > Max_LU_Order) {
        Write_Console(" Matrix too large for LUDCMP");
        return false;
    }
    auto A = [&](int i, int j) -> double& { return a[(j - 1) * np + (i - 1)]; };
    std::vector<double> scale(static_cast<std::size_t>(n) + 1);
    parity = 1.0;
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::abs(A(i, j)));
        if (big == 0.0) return false;
        scale[i] = 1.0 / big;
    }
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double sum = A(i, j);
            for (int k = 1; k < i; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double sum = A(i, j);
            for (int k = 1; k < j; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            const double figure = scale[i] * std::abs(sum);
            if (figure >= big) {
                big = figure;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 1; k <= n; ++k) std::swap(A(imax, k), A(j, k));
            parity = -parity;
            // The factor of row j goes with the row that moved down to imax; scale[j] is not read
            // again, because later columns search from row j + 1.
            scale[imax] = scale[j];
        }
        pivot[j - 1] = imax;
        // A zero pivot becomes a tiny number instead of a failure, so a singular matrix can still
        // return true. GET_G therefore also tests its solution for infinities and NaN.
        if (A(j, j) == 0.0) A(j, j) = 1.0e-20;
        if (j != n) {
            const double d = 1.0 / A(j, j);
            for (int i = j + 1; i <= n; ++i) A(i, j) *= d;
        }
    }
    return true;
}

// b enters as the right-hand side and leaves as the solution. The forward pass replays the row
// swaps as it goes, and `first` marks the first nonzero element, before which every product would
// be zero.
void LU_Back_Substitute(const double* a, const int* pivot, double* b, int n, int np) {
    auto A = [&](int i, int j) { return a[(j - 1) * np + (i - 1)]; };
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int ip = pivot[i - 1];
        double sum = b[ip - 1];
        b[ip - 1] = b[i - 1];
        if (first != 0) {
            for (int j = first; j < i; ++j) sum -= A(i, j) * b[j - 1];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i - 1] = sum;
    }
    for (int i = n; i >= 1; --i) {
        double sum = b[i - 1];
        for (int j = i + 1; j <= n; ++j) sum -= A(i, j) * b[j - 1];
        b[i - 1] = sum / A(i, i);
    }
}

bool GET_G() {
    const auto& M = Stacking_Core_Data;
    const int n = M.Layer_Type_Count;
    const auto& alpha = M.Transition_Probability;
    Mat<double, Max_Layer_Types> system{};
    Vec<double, Max_Layer_Types> g{};
    // Row i states that type i is left as often as it is entered: the sum over k of alpha(i, k)
    // g(k) equals g(i). One such row follows from the others, so the last is replaced by sum g =
    // 1. With alpha(1,1) = 0.7, alpha(2,1) = 0.3, alpha(1,2) = 0.6 and alpha(2,2) = 0.4, the rows
    // -0.3 g1 + 0.6 g2 = 0 and g1 + g2 = 1 give g = (2/3, 1/3).
    for (int i = 1; i < n; ++i) {
        double row_sum = 0.0;
        for (int j = 1; j <= n; ++j) row_sum += alpha(j, i);
        for (int k = 1; k <= n; ++k) system(i, k) = alpha(i, k) / row_sum;
        system(i, i) -= 1.0;
        g(i) = 0.0;
    }
    for (int k = 1; k <= n; ++k) system(n, k) = 1.0;
    g(n) = 1.0;

    // A type that only follows itself is never left again, and two of them would make the system
    // singular. Such types share the crystal equally without a solve: two among three types get
    // 0.5 each and the third 0.
    int absorbing = 0;
    for (int j = 1; j <= n; ++j)
        if (alpha(j, j) == 1.0) ++absorbing;
    Existence_Probabilities = {};
    if (absorbing > 0) {
        for (int j = 1; j <= n; ++j)
            Existence_Probabilities(j) = alpha(j, j) == 1.0 ? 1.0 / absorbing : 0.0;
        return true;
    }
    std::array<int, Max_Layer_Types> pivot{};
    double parity = 1.0;
    if (!LUDCMP(system.data(), pivot.data(), n, Max_Layer_Types, parity)) {
        Write_Console(" => ERROR: Stacking probabilities give a singular matrix in GET_G");
        return false;
    }
    LU_Back_Substitute(system.data(), pivot.data(), g.data(), n, Max_Layer_Types);
    for (int j = 1; j <= n; ++j) {
        if (!std::isfinite(g(j))) {
            Write_Console(" => ERROR: Stacking probabilities give a singular matrix in GET_G");
            return false;
        }
        Existence_Probabilities(j) = g(j);
    }
    return true;
}

namespace {

std::mt19937_64& Sequence_Generator() {
    static std::mt19937_64 generator;
    return generator;
}

// The first type j at which the running sum of the candidates reaches a uniform draw; 0 when
// none does.
template <class Probability>
int Draw_Layer(Probability probability) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    double x = uniform(Sequence_Generator());
    if (x >= 1.0) x -= 1.0e-7;
    double sum = 0.0;
    // With probabilities 0.2, 0.5 and 0.3, a draw of 0.6 passes 0.2 and stops at the running sum
    // 0.7, so type 2 is returned.
    for (int j = 1; j <= Stacking_Core_Data.Layer_Type_Count; ++j) {
        sum += probability(j);
        if (x <= sum) return j;
    }
    return 0;
}

}  // namespace

bool GETLAY() {
    auto& M = Stacking_Core_Data;
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Seeding from two clocks gives each call its own random stream, so a generated sequence
    // cannot be repeated by running again.
    Sequence_Generator().seed(static_cast<std::uint64_t>(now) ^
                              static_cast<std::uint64_t>(std::clock()));
    Write_Console(" Generating a random sequence of " + rt::List_Directed_Text(M.l_cnt) +
                  " layers.");
    const int n_layers = std::min(Nearest_Int(M.l_cnt), Max_Sequence_Layers);
    auto& seq = M.Layer_Sequence;
    auto draw_at = [&](int p) {
        const int before = seq(p - 1);
        const int j = Draw_Layer([&](int t) { return M.Transition_Probability(t, before); });
        if (j == 0)
            Write_Console(" ERROR: " +
                          rt::Format_Text("(a,i4,a)", "GETLAY could not generate layer ", p, "."));
        seq(p) = j;
        return j != 0;
    };
    int start = 2;
    if (seq(1) == 0) {
        const int j = Draw_Layer([&](int t) { return Existence_Probabilities(t); });
        if (j == 0) {
            Write_Console(" ERROR: GETLAY could not generate the first layer.");
            return false;
        }
        seq(1) = j;
    } else {
        // The given layers from position 1 up to the first 0 are kept without testing their
        // transitions. That first 0 is drawn here, and the loop below goes on after it.
        int p = 2;
        while (p <= Max_Sequence_Layers && seq(p) != 0) ++p;
        if (p <= Max_Sequence_Layers) {
            if (!draw_at(p)) return false;
        }
        start = p + 1;
    }
    for (int p = start; p <= n_layers; ++p) {
        if (seq(p) == 0) {
            if (!draw_at(p)) return false;
            continue;
        }
        if (M.Transition_Probability(seq(p), seq(p - 1)) != 0.0) continue;
        // A given layer that cannot follow its neighbour: its block moves back one position
        // and the freed last position of the block is drawn.
        int last = p;
        while (last < Max_Sequence_Layers && seq(last + 1) != 0) ++last;
        for (int q = p; q <= last; ++q) seq(q - 1) = seq(q);
        seq(last) = 0;
        // The loop's increment leads to `last`, the freed position. For a block at 5 to 7, the
        // layers move to 4 to 6, position 7 becomes 0, p is set to 6 and the next pass draws 7.
        p = last - 1;
    }
    return true;
}

}  // namespace layrex
