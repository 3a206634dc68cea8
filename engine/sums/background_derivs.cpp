/*
 * Adds the derivatives of the background at one pattern point, with respect to the refined
 * background parameters, to DERIV. A Plan lists the refined terms and the values that do not
 * change from point to point, and the analytic, file and user-given parts walk those lists; the
 * interpolated model instead carries its interval along in Walks and looks its parameters up at
 * the point. The parts are independent and their shares add up. Current, Hold_Depth and Walks are
 * shared by all calls, and a held plan keeps the parameter values it was made with.
 */
#include "engine/sums/background_derivs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/storage/data_model.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/background_terms.h"
#include "engine/sums/profile_common.h"

namespace engine {

namespace {

using profile::Add_Derivative;

// Where the point walk of each pattern stands in its interpolated background: the first point
// that is interpolated, the number of background points with the end point, the interval
// (first k with a position beyond the point) and the last point seen.
struct Interpolation_Walk {
    int leading = 0, count = 0, k = 2, last_point = 0;
};
std::array<Interpolation_Walk, NPATT + 1> Walks{};

void add_bck(int k, float t, int n, int refined) {
    Add_Derivative(profile::Global_Parameter(Background_Slot(k), n), t, refined);
}

void interpolated(int i, int n, float x, int refined) {
    const auto& pb = Pattern_Block;
    Interpolation_Walk& w = Walks[n];
    // The interval search only moves forward, so a new pass has to reset it. An equal point number
    // counts as a new pass too, which covers a pattern with a single point.
    if (i <= w.last_point || w.last_point == 0) {
        w.leading = Bkg_Leading_Points(n);
        w.count = Bkg_Interpolation_Count(n);
        w.k = 2;
    }
    w.last_point = i;
    // These points take the first height as it is, so its derivative is 1 and no other height
    // matters.
    if (i < w.leading) {
        add_bck(0, 1.0f, n, refined);
        return;
    }
    while (w.k < w.count && !(pb.Bkg_Pos(w.k, n) > x)) ++w.k;
    // With fewer than two points there is no interval, since k starts at 2; beyond the last
    // position nothing is added.
    if (w.k > w.count || x > pb.Bkg_Pos(w.count, n)) return;
    const float p0 = pb.Bkg_Pos(w.k - 1, n), p1 = pb.Bkg_Pos(w.k, n);
    // Positions within 1e-4 of each other would make the quotient blow up, so the left point takes
    // the whole weight.
    const float t = std::fabs(p1 - p0) > 1.0e-4f ? (x - p0) / (p1 - p0) : 0.0f;
    // The end point copies the height of the last background point.
    const int nba = std::min(pb.Nba(n), IBACP);
    // With 5 background points and an appended sixth, interval k = 6 gives both shares, 1 - t and
    // t, to Bck_4, which sum to 1.
    add_bck(std::min(w.k - 1, nba) - 1, 1.0f - t, n, refined);
    add_bck(std::min(w.k, nba) - 1, t, n, refined);
}

// The background terms of a pattern that are refined (term k is Bck_k, index its parameter
// number minus one), in the order the model's terms are added, and what the model takes from
// the pattern alone.
struct Refined_Term {
    int k = 0, index = 0;
};
enum class Model { None, Interpolated, Polynomial, Cosine, Chebyshev };
struct Plan {
    bool valid = false;
    int n = 0, refined = 0;
    Model model = Model::None;
    float frequency = 0.0f;  // of the cosine series
    int powers = 0;          // the highest power of the polynomial refined
    bool inverse = false;    // any of its terms in 1/x
    bool debye = false;      // any Debye term refined
    float debye_A[6] = {}, debye_r[6] = {};
    float file_scale = 0.0f;
    int terms = 0, file_terms = 0, profile_terms = 0;
    // Holds the largest cases: 12 polynomial terms plus 12 Debye ones, or 24 Chebyshev terms.
    std::array<Refined_Term, 24> term{};
    std::array<Refined_Term, 4> file{};
    std::array<Refined_Term, Max_Bkg_Profiles> profile{};
};
Plan Current;
int Hold_Depth = 0;

// Lists Bck_k only if its parameter number lies in 1 .. refined, so that index is a valid place in
// DERIV. A full list drops further terms without notice.
template <std::size_t N>
void keep(std::array<Refined_Term, N>& list, int& count, int k, int n, int refined) {
    const int number = profile::Global_Number(Background_Slot(k), n);
    if (number > 0 && number <= refined && count < static_cast<int>(N))
        list[static_cast<std::size_t>(count++)] = {k, number - 1};
}

void make_plan(Plan& p, int n, int refined) {
    const auto& pb = Pattern_Block;
    p = Plan{};
    p.valid = true;
    p.n = n;
    p.refined = refined;
    if (pb.Profile_All_Points(n)) {
        const int nba = pb.Nba(n);
        const bool is_analytic = pb.Nba_Sign(n) == -1;
        if (pb.Bkg_Interpolated(n)) {
            p.model = Model::Interpolated;
        } else if (is_analytic && nba == 4) {
            p.model = Model::Cosine;
            p.frequency = Cosine_Frequency(n);
            for (int j = 0; j <= 17; ++j) keep(p.term, p.terms, j, n, refined);
        } else if (is_analytic && nba == 5) {
            p.model = Model::Chebyshev;
            for (int k = 0; k <= 23; ++k) keep(p.term, p.terms, k, n, refined);
        } else {
            p.model = Model::Polynomial;
            for (int k = 0; k <= 11; ++k) keep(p.term, p.terms, k, n, refined);
            // Appended after Bck_0 .. Bck_11 because polynomial() leaves its loop at the first
            // Debye term when Q is not positive. Amplitudes are Bck_12 .. Bck_17, distances Bck_18
            // .. Bck_23, and their values are read even when not refined, as the derivative by a
            // distance needs its amplitude.
            if (is_analytic && nba == 1)
                for (int k = 0; k <= 5; ++k) {
                    p.debye_A[k] = profile::Global_Value(Background_Slot(12 + k), n);
                    p.debye_r[k] = profile::Global_Value(Background_Slot(18 + k), n);
                    keep(p.term, p.terms, 12 + k, n, refined);
                    keep(p.term, p.terms, 18 + k, n, refined);
                }
            // With only Bck_3 and Bck_10 refined, powers becomes 3 and inverse true, so t^4 to t^8
            // are never formed.
            for (int t = 0; t < p.terms; ++t) {
                const int k = p.term[static_cast<std::size_t>(t)].k;
                if (k >= 1 && k <= 8) p.powers = std::max(p.powers, k);
                p.inverse = p.inverse || (k >= 9 && k <= 11);
                p.debye = p.debye || k >= 12;
            }
        }
    }
    // Independent of the model chosen above: a file background and user-given profiles can each
    // add terms of their own.
    if (pb.Bkg_From_File(n)) {
        p.file_scale = profile::Global_Value(Background_Slot(0), n);
        for (int k = 0; k <= 3; ++k) keep(p.file, p.file_terms, k, n, refined);
    }
    if (pb.MORE(n) == 2 || pb.MORE(n) == 3) {
        const auto& prof = Point_Arrays.Bkg_Profiles;
        const int profiles = std::clamp(pb.Bkg_Profile_Count(n), 0, Max_Bkg_Profiles);
        if (prof.allocated() && n <= prof.extent(3))
            for (int j = 1; j <= profiles; ++j)
                keep(p.profile, p.profile_terms, 276 + j, n, refined);
    }
}

// Reuses the plan only under a hold and for the same pattern and refined count. Changed parameter
// values are not detected, so they must stay fixed while a hold lasts.
const Plan& plan_of(int n, int refined) {
    if (Hold_Depth == 0 || !Current.valid || Current.n != n || Current.refined != refined)
        make_plan(Current, n, refined);
    return Current;
}

// The refined terms of Polynomial_Background_Terms (only the powers and inverses some refined
// term needs are formed), and the Debye terms.
void polynomial(const Plan& p, float x, float* D) {
    Polynomial_Terms terms = Polynomial_Background_Terms(p.n, x, p.powers, p.inverse);
    float* const term = terms.term;
    term[0] = 1.0f;
    const float Q = p.debye ? Debye_Q(p.n, x) : 0.0f;
    for (int t = 0; t < p.terms; ++t) {
        const Refined_Term& e = p.term[static_cast<std::size_t>(t)];
        if (e.k <= 11) {
            D[e.index] += term[e.k];
            continue;
        }
        // The Debye terms come last; they add nothing where Q is not positive.
        if (!(Q > 0.0f)) break;
        // Maps an amplitude and its distance to the same Debye term: 14 and 20 both give 2.
        const int k = (e.k - 12) % 6;
        const float y = Q * p.debye_r[k];
        if (e.k < 18) {
            D[e.index] += Sinc(y);
            continue;
        }
        // d sinc(Q r)/dr = Q (y cos y - sin y)/y^2, 0 at y = 0.
        const float ds =
            std::fabs(y) > 1.0e-4f ? (y * std::cos(y) - std::sin(y)) / (y * y) : -y / 3.0f;
        // Chain rule for A sinc(Q r): the inner derivative of y by r is Q. The small-y branch
        // above is the derivative of the series that Sinc uses below the same threshold.
        D[e.index] += p.debye_A[k] * Q * ds;
    }
}

void analytic(const Plan& p, float x, float* D) {
    switch (p.model) {
        case Model::Polynomial:
            polynomial(p, x, D);
            return;
        case Model::Cosine:
            for (int t = 0; t < p.terms; ++t) {
                const Refined_Term& e = p.term[static_cast<std::size_t>(t)];
                D[e.index] +=
                    e.k == 0 ? 1.0f
                             : std::cos(static_cast<float>(e.k) * p.frequency * x * Deg_To_Rad);
            }
            return;
        case Model::Chebyshev: {
            // Terms are listed in increasing k, so the last one tells whether anything beyond the
            // constant is refined; if not, the arc cosine is skipped.
            const bool angle = p.terms > 0 && p.term[static_cast<std::size_t>(p.terms - 1)].k > 0;
            const float a = angle ? std::acos(Chebyshev_Argument(p.n, x)) : 0.0f;
            for (int t = 0; t < p.terms; ++t) {
                const Refined_Term& e = p.term[static_cast<std::size_t>(t)];
                D[e.index] += e.k == 0 ? 1.0f : std::cos(static_cast<float>(e.k) * a);
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace

Background_Derivatives_Hold::Background_Derivatives_Hold() {
    ++Hold_Depth;
}

// Holds may nest; the end of the outermost one discards the plan, so the next loop reads the
// current parameter values.
Background_Derivatives_Hold::~Background_Derivatives_Hold() {
    if (--Hold_Depth == 0) Current.valid = false;
}

void Add_Background_Derivatives(int i, int n, float x, int refined) {
    // Caps the count at the size of DERIV, which bounds every index written below. DERIV is added
    // to, not cleared, so the caller zeroes it for each point.
    refined = std::min(refined, Parameter_Arrays.DERIV.size());
    if (refined <= 0) return;
    const Plan& p = plan_of(n, refined);
    float* D = Parameter_Arrays.DERIV.data();
    if (p.model == Model::Interpolated)
        interpolated(i, n, x, refined);
    else
        analytic(p, x, D);
    if (p.file_terms > 0) {
        const File_Background_Place f = File_Background_At(i, n);
        for (int t = 0; t < p.file_terms; ++t) {
            const Refined_Term& e = p.file[static_cast<std::size_t>(t)];
            // Derivatives of Bck_0 F((1 + Bck_2) x + Bck_3) + Bck_1. With scale 2, slope 0.5 and x
            // = 30, Bck_2 takes 30 and Bck_3 takes 1.
            const float v = e.k == 0   ? f.value
                            : e.k == 1 ? 1.0f
                            : e.k == 2 ? p.file_scale * f.slope * x
                                       : p.file_scale * f.slope;
            D[e.index] += v;
        }
    }
    if (p.profile_terms > 0) {
        const auto& prof = Point_Arrays.Bkg_Profiles;
        if (prof.allocated() && n <= prof.extent(3) && i <= prof.extent(1))
            for (int t = 0; t < p.profile_terms; ++t) {
                const Refined_Term& e = p.profile[static_cast<std::size_t>(t)];
                // Undoes the offset of make_plan: Bck_277 reads profile 1. The derivative by a
                // profile's scale is the profile itself.
                D[e.index] += prof(i, e.k - 276, n);
            }
    }
}

}  // namespace engine
