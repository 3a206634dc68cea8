// The check of every refinement the tests run: the figures of the end of a run are those of a
// calculation of the point it writes, and a run that claims convergence ("Convergence reached")
// does so only at a point that is one. Linked into every test executable that runs the engine, it
// is called where the cycles end, once the point they end at is calculated and its normal
// equations are in RJAC (upper triangle) and VX, and fails the running test
// - where that calculation was made in peak windows other than those a calculation of the point
//   from its written values makes (the first cycle of a run from the written file), whatever Ias
//   is, or with reflection lists other than a generation from the point's cell and range gives;
// - where the claim is made at a point that holds a refined parameter with no derivative, keeps a
//   ranged slot (the axial-divergence ratios, the shapes, the scales) outside its range, or has
//   peak widths at their floor with a normal matrix that is not positive definite;
// - or, with every width above its floor, at a point that is neither shown converged by the shift
//   test on its own Gauss-Newton step (of a positive definite matrix) nor a point from which the
//   equations foretell no fall of more than one unit of the chi-square.
// The Gauss-Newton step is solved here on its own, by a Cholesky factor of the equilibrated
// equations in double precision, not by the engine's solver; its bounds stand a little above the
// rule's, so that no claim fails on the rounding of one solver against the other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/cycle/cycle_step.h"
#include "engine/cycle/run_cycles.h"
#include "engine/data/reflections_generate.h"
#include "engine/storage/data_model.h"
#include "engine/sums/profile_overlap.h"
#include "numerics/fixed_text.h"

namespace {

using namespace engine;

std::string name_of(int j) {
    return std::string{quarnel::Trimmed(Parameter_Arrays.NAMPAR(j))};
}

// The refined slots the steps keep inside a range, with their parameters: the first outside.
std::string slot_out_of_range(int n) {
    const auto& pp = Phase_Pattern_Params;
    const auto& gp = Global_Params;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (Pattern_Block.Pattern_Flags(p) == 0) continue;
        for (int f = 1; f <= Phase_Flags.Nph; ++f)
            for (int s = 1; s <= MPAR; ++s) {
                const int j = pp.Phase_Param_Numbers(f, s, p);
                if (j < 1 || j > n || pp.Phase_Param_Codes(f, s, p) == 0.0f) continue;
                const Kept_Range r = Profile_Step_Range(p, f, s).range;
                const float v = pp.Phase_Param_Values(f, s, p);
                if (!(v >= r.Low && v <= r.High)) return name_of(j);
            }
        for (int s = 1; s <= NGL; ++s) {
            const int j = gp.Global_Param_Numbers(s, p);
            if (j < 1 || j > n || gp.Global_Param_Codes(s, p) == 0.0f) continue;
            const Kept_Range r = Global_Slot_Range(p, s);
            const float v = gp.Global_Param_Values(s, p);
            if (!(v >= r.Low && v <= r.High)) return name_of(j);
        }
    }
    return {};
}

// The Gauss-Newton step of the equations N s = g (N from the upper triangle of RJAC, g = VX) and
// the diagonal of N^-1, in double precision: N equilibrated to a unit diagonal, factored by
// Cholesky; a direction whose pivot falls below 1e-10 of its diagonal is dropped (a combination
// the data do not determine).
struct Plain_Step {
    std::vector<double> s, inverse_diagonal;
    double fall = 0.0;  // g.s, the fall of the sum the step foretells
    bool dropped = false;  // some direction was dropped: the matrix is not positive definite
};

Plain_Step plain_step(int n) {
    const auto& pa = Parameter_Arrays;
    const auto nn = static_cast<std::size_t>(n);
    std::vector<double> a(nn * nn), d(nn), g(nn);
    for (std::size_t i = 0; i < nn; ++i) {
        const double diag = pa.RJAC(static_cast<int>(i) + 1, static_cast<int>(i) + 1);
        d[i] = diag > 0.0 ? 1.0 / std::sqrt(diag) : 0.0;
    }
    for (std::size_t i = 0; i < nn; ++i) {
        g[i] = d[i] * pa.VX(static_cast<int>(i) + 1);
        for (std::size_t j = i; j < nn; ++j)
            a[i * nn + j] = a[j * nn + i] =
                d[i] * d[j] * pa.RJAC(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
    }
    // L L' = A, in the lower triangle of a.
    std::vector<char> dropped(nn, 0);
    bool any_dropped = false;
    for (std::size_t j = 0; j < nn; ++j) {
        double pivot = a[j * nn + j];
        for (std::size_t k = 0; k < j; ++k) pivot -= a[j * nn + k] * a[j * nn + k];
        if (!(pivot > 1.0e-10)) {
            dropped[j] = 1;
            any_dropped = true;
            for (std::size_t i = j; i < nn; ++i) a[i * nn + j] = 0.0;
            continue;
        }
        const double l = std::sqrt(pivot);
        a[j * nn + j] = l;
        for (std::size_t i = j + 1; i < nn; ++i) {
            double v = a[i * nn + j];
            for (std::size_t k = 0; k < j; ++k) v -= a[i * nn + k] * a[j * nn + k];
            a[i * nn + j] = v / l;
        }
    }
    const auto solve = [&](std::vector<double> b) {
        for (std::size_t i = 0; i < nn; ++i) {
            if (dropped[i]) {
                b[i] = 0.0;
                continue;
            }
            for (std::size_t k = 0; k < i; ++k) b[i] -= a[i * nn + k] * b[k];
            b[i] /= a[i * nn + i];
        }
        for (std::size_t i = nn; i-- > 0;) {
            if (dropped[i]) {
                b[i] = 0.0;
                continue;
            }
            for (std::size_t k = i + 1; k < nn; ++k) b[i] -= a[k * nn + i] * b[k];
            b[i] /= a[i * nn + i];
        }
        return b;
    };
    Plain_Step r;
    r.dropped = any_dropped;
    const std::vector<double> y = solve(g);
    r.s.resize(nn);
    r.inverse_diagonal.resize(nn);
    for (std::size_t i = 0; i < nn; ++i) {
        r.s[i] = d[i] * y[i];
        r.fall += g[i] * y[i];
        std::vector<double> e(nn, 0.0);
        e[i] = 1.0;
        r.inverse_diagonal[i] = d[i] * d[i] * solve(e)[i];
    }
    return r;
}

// The windows of the calculation against those a calculation of the point makes afresh.
void check_windows() {
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (Pattern_Block.Pattern_Flags(p) == 0 || Pattern_Block.Int_Flag(p)) continue;
        if (Reflection_Windows[static_cast<std::size_t>(p)].empty()) continue;
        if (!Windows_Fit_Peaks(p, 0.0f))
            ADD_FAILURE() << "The end of the run was calculated in peak windows of pattern " << p
                          << " that a calculation of its point would not make";
    }
}

// The reflections of the calculation against those a generation for the point gives.
void check_reflection_lists() {
    if (const std::string change = Reflection_Lists_Changed(); !change.empty())
        ADD_FAILURE() << "The end of the run was calculated with reflection lists that a "
                         "calculation of its point would not make:"
                      << change;
}

void check_claim(int n, bool claimed) {
    if (Run_Controls.Cry == 0) {
        check_windows();
        check_reflection_lists();
    }
    if (!claimed || n < 1) return;
    const auto& pa = Parameter_Arrays;
    const auto& rc = Run_Controls;
    for (int j = 1; j <= n; ++j)
        if (!(pa.RJAC(j, j) >= 1.0e-30f))
            ADD_FAILURE() << "The run claims convergence where " << name_of(j)
                          << " has no derivative";
    if (const std::string out = slot_out_of_range(n); !out.empty())
        ADD_FAILURE() << "The run claims convergence where " << out << " stands outside its range";
    const Plain_Step step = plain_step(n);
    // The shift test on the point's own step, with the covariance scaled by the chi-square as
    // the test scales it, and a tenth of margin.
    const float chi2 = rc.Global_Chi2;
    const double eps = chi2 > Chi2_Far ? rc.Eps * std::sqrt(Chi2_Far / chi2) : rc.Eps;
    const double scale = chi2 >= 1.0f ? chi2 : 1.0;
    double largest = 0.0;
    int worst = 0;
    for (int j = 1; j <= n; ++j) {
        const double sigma = std::sqrt(std::fabs(step.inverse_diagonal[j - 1]) * scale);
        const double ratio =
            std::fabs(step.s[j - 1]) / std::max(eps * sigma, static_cast<double>(1.0e-7f));
        if (ratio > largest) largest = ratio, worst = j;
    }
    // Widths at their floor: a minimum bounded by the floor, which the equations cannot see, but
    // only where they determine every direction.
    if (Floored_Width_Pattern != 0) {
        if (step.dropped)
            ADD_FAILURE() << "The run claims convergence where the peak widths of pattern "
                          << Floored_Width_Pattern
                          << " stand at their floor and the normal matrix is singular";
        return;
    }
    if (largest <= 1.1 && !step.dropped) return;
    // Not shown by the shift test: a point from which no step lowers the sum, whose equations
    // foretell a fall of at most one unit of the chi-square (twice, for the margin).
    if (step.fall > 2.0 * std::max(static_cast<double>(chi2), 1.0e-30))
        ADD_FAILURE() << "The run claims convergence where its Gauss-Newton step foretells a fall "
                      << step.fall << " of the sum, " << step.fall / chi2
                      << " units of the chi-square (the shift of " << name_of(worst) << " is "
                      << largest << " of its test)";
}

// Installed before any test runs.
struct Installer {
    Installer() { Check_End_Point = check_claim; }
} installer;

}  // namespace
