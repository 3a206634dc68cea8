// An energy-dispersive pattern made by the engine from a known model, with seeded counting
// noise, refined back through the cycle's point loop and normal equations from a start away
// from the model, for the profile codes whose shape values energy-dispersive reflections take
// besides the pseudo-Voigt ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/sums/profile_energy.h"
#include "profile_energy_fixture.h"

namespace {

using namespace engine;
using profile_test::Param;
using profile_test::Points;

// The solution of A x = b and the diagonal of A^-1 (Gauss-Jordan with partial pivoting).
bool Solve(std::vector<std::vector<double>> A, std::vector<double> b, std::vector<double>& x,
           std::vector<double>& inverse_diagonal) {
    const std::size_t n = b.size();
    std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[pivot][c])) pivot = r;
        if (!(std::fabs(A[pivot][c]) > 0.0)) return false;
        std::swap(A[c], A[pivot]);
        std::swap(inv[c], inv[pivot]);
        std::swap(b[c], b[pivot]);
        const double d = A[c][c];
        for (std::size_t k = 0; k < n; ++k) A[c][k] /= d, inv[c][k] /= d;
        b[c] /= d;
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c || A[r][c] == 0.0) continue;
            const double f = A[r][c];
            for (std::size_t k = 0; k < n; ++k) A[r][k] -= f * A[c][k], inv[r][k] -= f * inv[c][k];
            b[r] -= f * b[c];
        }
    }
    x = b;
    inverse_diagonal.resize(n);
    for (std::size_t i = 0; i < n; ++i) inverse_diagonal[i] = inv[i][i];
    return true;
}

class Refine_Energy : public profile_test::Profile_Energy {
  protected:
    // The observed pattern: the model's, with Gaussian noise of the counts' deviation, and the
    // model's counts as the variance (the observed counts would pull the fit below the model).
    void Simulate(unsigned seed) {
        const auto y = Pattern();
        std::mt19937 generator(seed);
        std::normal_distribution<double> noise(0.0, 1.0);
        auto& pa = Point_Arrays;
        for (int i = 1; i <= Points; ++i) {
            const double counts = std::max(y[static_cast<std::size_t>(i)], 1.0);
            pa.Y(i, 1) = static_cast<float>(counts + std::sqrt(counts) * noise(generator));
            pa.VAR(i, 1) = static_cast<float>(counts);
        }
    }

    // Newton steps on the normal equations the point loop builds, until the shifts are a
    // hundredth of the deviations; the deviations of the last cycle.
    std::vector<double> Refine_Back(const std::vector<Param>& params, int cycles) {
        const int n = static_cast<int>(params.size());
        auto& P = Parameter_Arrays;
        std::vector<double> sigma(static_cast<std::size_t>(n), 0.0);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            for (int a = 1; a <= n; ++a) {
                P.VX(a) = 0.0f;
                for (int b = 1; b <= n; ++b) P.RJAC(a, b) = 0.0f;
            }
            int fg = 0, fl = 0;
            Begin_Cycle();
            Step(fg, fl);
            std::vector<std::vector<double>> A(static_cast<std::size_t>(n),
                                               std::vector<double>(static_cast<std::size_t>(n)));
            std::vector<double> b(static_cast<std::size_t>(n));
            for (int a = 1; a <= n; ++a) {
                b[static_cast<std::size_t>(a - 1)] = P.VX(a);
                for (int c = a; c <= n; ++c)
                    A[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(c - 1)] =
                        A[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(a - 1)] =
                            P.RJAC(a, c);
            }
            std::vector<double> shift, diag;
            if (!Solve(A, b, shift, diag)) {
                ADD_FAILURE() << "singular normal equations in cycle " << cycle;
                return sigma;
            }
            bool small = true;
            for (int k = 0; k < n; ++k) {
                const auto u = static_cast<std::size_t>(k);
                sigma[u] = std::sqrt(std::max(diag[u], 0.0));
                Value(params[u]) += static_cast<float>(shift[u]);
                small = small && std::fabs(shift[u]) < 1.0e-2 * sigma[u];
            }
            if (small) return sigma;
        }
        ADD_FAILURE() << "no convergence in " << cycles << " cycles";
        return sigma;
    }
};

const Param Scale{"Scale", false, 1, 0.0f}, Cell_A{"Cell_A", false, 6, 0.0f};
const Param U{"U", false, 3, 0.0f}, W{"W", false, 5, 0.0f}, Zero{"Zero", true, 1, 0.0f};
const Param Shape1{"Shape1", false, 17, 0.0f}, X{"X", false, 15, 0.0f};
const Param WRght{"W-Rght", false, 48, 0.0f}, EtaRght0{"EtaRght0", false, 49, 0.0f};
const Param Bck0{"Bck_0", true, 14, 0.0f};

TEST_F(Refine_Energy, SimulatedPatternIsRefinedBackToItsModel) {
    struct Case {
        int code;
        std::vector<Param> params;
        std::vector<float> start_shift;  // added to the model's value of each parameter
    };
    const std::vector<Case> cases = {
        {6, {Scale, Cell_A, U, Zero, Shape1, Bck0}, {0.04f, 3.0e-4f, 1.5e-4f, 0.08f, 0.3f, 2.0f}},
        {8, {Scale, Cell_A, U, Zero, Bck0}, {0.04f, 3.0e-4f, 1.5e-4f, 0.08f, 2.0f}},
        {11,
         {Scale, Cell_A, U, Zero, Shape1, WRght, EtaRght0, Bck0},
         {0.04f, 3.0e-4f, 1.5e-4f, 0.08f, 0.2f, 0.05f, -0.2f, 2.0f}},
    };
    unsigned seed = 20261229u;
    for (const Case& c : cases) {
        SCOPED_TRACE("profile code " + std::to_string(c.code));
        Prepare(1, 700, 40, 60, 64);
        Make(c.code);
        Refine(c.params);
        Prepare_Cycle();
        std::vector<double> truth;
        for (const Param& p : c.params) truth.push_back(Value(p));
        Simulate(seed++);
        for (std::size_t k = 0; k < c.params.size(); ++k) Value(c.params[k]) += c.start_shift[k];
        const auto sigma = Refine_Back(c.params, 30);
        for (std::size_t k = 0; k < c.params.size(); ++k) {
            const double got = Value(c.params[k]);
            EXPECT_GT(sigma[k], 0.0) << c.params[k].name;
            // The start lay outside the deviations; the result inside four of them.
            EXPECT_GT(std::fabs(c.start_shift[k]), 2.0 * sigma[k]) << c.params[k].name;
            EXPECT_LE(std::fabs(got - truth[k]), 4.0 * sigma[k])
                << c.params[k].name << ": " << got << " for " << truth[k] << " +/- " << sigma[k];
        }
    }
}

}  // namespace
