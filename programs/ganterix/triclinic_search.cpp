// The triclinic dichotomy search in reciprocal space: Q(hkl) = h^2 A + k^2 B + l^2 C + hk D +
// kl E + hl F. Hypotheses on the indices of the first two lines fix or link some of the six
// parameters; the descent cuts the ranges into boxes, tests them and halves the survivors down
// to trial cells.
#include "triclinic_search.h"

#include <algorithm>
#include <cmath>

#include "ganterix.h"

namespace ganterix {

using namespace triclinic;

namespace {

// Upper limit on D^2/(AB) and F^2/(AC), and on E^2/(BC) while E is not negative; a negative E is
// held to 4 instead. Direct_Cell takes the reciprocal cosine as D / (2 sqrt(AB)), so this limit is
// a cosine of sqrt(1.98296) / 2, about 0.704.
constexpr float metric_limit = 1.9829607f;  // Y
// Width of a level-1 box in every halved parameter. Half_Step(1) is 0.00135, half of this, so the
// two halves of level 2 tile a level-1 box exactly; change the two together.
constexpr float level1_step = 0.0027f;
constexpr float duplicate_tolerance = 0.005f;
constexpr float rejected_cell = -1000.0f;

// Half_Step(1) is 0.00135 and each further level halves it, down to Half_Step(6) = 0.0000421875,
// the width of the level-7 boxes and of the final pieces. Entry 0 stays zero and is no usable
// width.
float Half_Step(int level) {  // width of the boxes of level + 1
    static const std::array<float, 8> steps = [] {
        std::array<float, 8> w{};
        for (int l = 1; l < 8; ++l) w[l] = 0.00135f / std::pow(2.0f, static_cast<float>(l - 1));
        return w;
    }();
    return steps[level];
}

// The sub-boxes (numbers 0 to 63) whose bit t is set.
std::uint64_t With_Bit(int t) {
    // Mask t has runs of 2^t clear bits and 2^t set bits in turn: With_Bit(1) holds numbers 2, 3,
    // 6, 7 and so on. t must lie in 0 to 5, one bit for each parameter that can be halved.
    static constexpr std::uint64_t masks[6] = {0xAAAAAAAAAAAAAAAAu, 0xCCCCCCCCCCCCCCCCu,
                                               0xF0F0F0F0F0F0F0F0u, 0xFF00FF00FF00FF00u,
                                               0xFFFF0000FFFF0000u, 0xFFFFFFFF00000000u};
    return masks[t];
}

// The lower end of piece j of width w from `lo`: one expression wherever a piece is cut, so
// that the bounds of the pieces to come are those of the pieces cut.
float Piece_Lo(float lo, int j, float w) {
    return lo + static_cast<float>(j) * w;
}

}  // namespace

namespace triclinic {

// The cast drops the fraction towards zero. Box ends and sub-box ends both go through here, so
// equal float bounds give equal integer bounds.
Q_Int Scaled(float x) {
    return static_cast<Q_Int>(x * job.q_scale);
}

// Must follow any change of lo[p] or hi[p]: the Q ranges are built from ilo and ihi, while the
// volume, feasibility and duplicate tests read the floats. Without it the two views of a box drift
// apart.
void Set_Scaled(Tri_Box& box, int p) {
    box.ilo[p] = Scaled(box.lo[p]);
    box.ihi[p] = Scaled(box.hi[p]);
}

// Q is linear in each parameter, so its extremes lie at interval ends. The squares take the low
// ends for q_min; a cross term with a negative index product takes the opposite end. For 1,-1,0
// with A 100..110, B 200..210 and D 20..30, q_min = 100 + 200 - 30 = 270 and q_max = 110 + 210 -
// 20 = 300.
void Box_Q_Range(const Tri_Box& b, const Hkl& t, Q_Int& q_min, Q_Int& q_max) {
    const Q_Int h = t.h, k = t.k, l = t.l;
    const Q_Int hk = h * k, kl = k * l, hl = h * l;
    q_min = b.ilo[A] * h * h + b.ilo[B] * k * k + b.ilo[C] * l * l +
            (hk >= 0 ? b.ilo[D] : b.ihi[D]) * hk + (kl >= 0 ? b.ilo[E] : b.ihi[E]) * kl +
            (hl >= 0 ? b.ilo[F] : b.ihi[F]) * hl;
    q_max = b.ihi[A] * h * h + b.ihi[B] * k * k + b.ihi[C] * l * l +
            (hk >= 0 ? b.ihi[D] : b.ilo[D]) * hk + (kl >= 0 ? b.ihi[E] : b.ilo[E]) * kl +
            (hl >= 0 ? b.ihi[F] : b.ilo[F]) * hl;
}

// A full list keeps its length: the newest triple replaces the last slot, so the list holds the
// first max_candidates - 1 triples and the latest one. The size therefore never passes
// max_candidates, and an empty list still means that no triple fitted.
void Add_Candidate(std::vector<Hkl>& list, const Hkl& t) {
    if (list.size() < max_candidates)
        list.push_back(t);
    else
        list[max_candidates - 1] = t;
}

// ---- Box tests ------------------------------------------------------------------------------

bool Triclinic_Volume_Test(const Tri_Box& b) {
    // Bounds the determinant g of the reciprocal metric over the box. The direct cell volume
    // squared is 1/g, so an upper bound of g gives the smallest volume and a lower bound the
    // largest; the box is dropped when that interval misses the wanted volumes.
    const float a_lo = b.lo[A], a_hi = b.hi[A], b_lo = b.lo[B], b_hi = b.hi[B];
    const float c_lo = b.lo[C], c_hi = b.hi[C], d_lo = b.lo[D], d_hi = b.hi[D];
    const float f_lo = b.lo[F], f_hi = b.hi[F];
    const float e_max = std::max(std::fabs(b.lo[E]), std::fabs(b.hi[E]));
    const float e_min = std::min(std::fabs(b.lo[E]), std::fabs(b.hi[E]));
    // Determinant of the reciprocal metric tensor written with the doubled cross terms D, E and F.
    // Direct_Cell's v is the square root of the same expression.
    auto g = [](float aa, float bb, float cc, float dd, float ee, float ff) {
        return (4 * aa * bb * cc + dd * ee * ff - aa * ee * ee - bb * ff * ff - cc * dd * dd) / 4;
    };
    float g_hi, g_lo;
    // When a low corner fails one of the 4AB > D^2 type conditions, g need not grow with A, B and
    // C over the box. Each term is then bounded on its own, which gives a wider but simpler
    // interval.
    if (f_hi * f_hi >= 4 * a_lo * c_lo || 4 * a_lo * b_lo <= d_hi * d_hi ||
        e_max * e_max >= 4 * b_lo * c_lo) {
        g_hi = (4 * a_hi * b_hi * c_hi + e_max * d_hi * f_hi - a_lo * e_min * e_min -
                b_lo * f_lo * f_lo - c_lo * d_lo * d_lo) /
               4;
        if (g_hi <= 0) return false;
        // The floor of 1e-7 keeps the later division finite when the low bound of g is zero or
        // negative; the largest squared volume is then 1e7.
        g_lo = std::max(1e-7f, (4 * a_lo * b_lo * c_lo + e_min * d_lo * f_lo -
                                a_hi * e_max * e_max - b_hi * f_hi * f_hi - c_hi * d_hi * d_hi) /
                                   4);
    } else {
        // With all three conditions met, g rises with A, B and C, since for instance its slope in
        // A is (4BC - E^2) / 4. The high ends therefore serve the maximum and the low ends the
        // minimum, and only D, E and F need a search over their ends.
        const float ds[2] = {d_lo, d_hi}, es[2] = {b.lo[E], b.hi[E]}, fs[2] = {f_lo, f_hi};
        g_hi = -1e30f;
        float smallest = 1e30f;
        for (float d : ds)
            for (float e : es)
                for (float f : fs) {
                    g_hi = std::max(g_hi, g(a_hi, b_hi, c_hi, d, e, f));
                    smallest = std::min(smallest, g(a_lo, b_lo, c_lo, d, e, f));
                }
        // For two fixed cross terms g is a downward parabola in the third. Its minimum is at an
        // interval end, which the corners cover, but its peak may lie inside, so the maximum also
        // needs the stationary points tried below.
        auto inside = [](float x, float lo, float hi) { return x >= lo && x <= hi; };
        const float abc4 = 4 * a_hi * b_hi * c_hi;
        for (float e : es)
            for (float f : fs) {
                // Setting the slope EF - 2CD to zero gives this D. Putting it back turns DEF -
                // CD^2 into E^2F^2 / (4C), the last term of the value used. A peak outside the
                // interval contributes 0, which changes no decision because g_hi <= 0 is rejected
                // anyway.
                const float d_star = e * f / (2 * c_hi);
                g_hi = std::max(
                    g_hi,
                    inside(d_star, d_lo, d_hi)
                        ? (abc4 - a_hi * e * e - b_hi * f * f + e * e * f * f / (4 * c_hi)) / 4
                        : 0.0f);
            }
        for (float d : ds)
            for (float f : fs) {
                const float e_star = d * f / (2 * a_hi);
                g_hi = std::max(
                    g_hi,
                    inside(e_star, b.lo[E], b.hi[E])
                        ? (abc4 - b_hi * f * f - c_hi * d * d + d * d * f * f / (4 * a_hi)) / 4
                        : 0.0f);
            }
        for (float d : ds)
            for (float e : es) {
                const float f_star = d * e / (2 * b_hi);
                g_hi = std::max(
                    g_hi,
                    inside(f_star, f_lo, f_hi)
                        ? (abc4 - a_hi * e * e - c_hi * d * d + d * d * e * e / (4 * b_hi)) / 4
                        : 0.0f);
            }
        if (g_hi <= 0) return false;
        g_lo = std::max(1e-7f, smallest);
    }
    const float v2_min = 1 / g_hi, v2_max = 1 / g_lo;
    // Two intervals of squared volume are compared: the box goes only when they do not overlap at
    // all.
    if (v2_min > search.vol2_hi || search.vol2_lo > v2_max) return false;
    // The cap is separate from vol2_hi because Hand_Off can lower it during the search. The 2
    // percent applies to the volume, hence the square roots.
    return !(std::sqrt(v2_min) > 1.02f * std::sqrt(search.vol2_cap));
}

// Asks whether the box can hold a positive determinant, read as a quadratic in E: E must lie
// between (DF - s) / (2A) and (DF + s) / (2A), with s^2 = (4AB - D^2)(4AC - F^2). Box ends are
// mixed to widen that interval. It needs only the float bounds and runs before the costly
// candidate build.
Feasibility Level1_Feasibility(const Tri_Box& b) {
    const float a_lo = b.lo[A], a_hi = b.hi[A], b_lo = b.lo[B], b_hi = b.hi[B];
    const float c_lo = b.lo[C], c_hi = b.hi[C], d_lo = b.lo[D];
    const float e_lo = b.lo[E], e_hi = b.hi[E], f_lo = b.lo[F], f_hi = b.hi[F];
    const float d_min = std::min(std::fabs(b.lo[D]), std::fabs(b.hi[D]));
    const float d_max = std::max(std::fabs(b.lo[D]), std::fabs(b.hi[D]));
    if (f_hi * f_hi >= 4 * a_lo * c_lo || d_max * d_max > 4 * a_lo * b_lo) {
        const float arg = 4 * a_lo * (-c_lo * d_min * d_min - b_lo * f_lo * f_lo) +
                          16 * a_hi * a_hi * b_hi * c_hi + (f_hi * d_max) * (f_hi * d_max);
        const float s = std::sqrt(arg);  // NaN when negative: every comparison below fails
        // Even the largest E of the box falls below the lower root.
        if (2 * a_hi * e_hi - f_lo * d_lo + s < 0) return Feasibility::reject;
        // Even the smallest E lies above the upper root. This result ends the F loop, and the
        // search goes on with the next E.
        if (b.hi[D] * f_hi + s - 2 * e_lo * a_lo < 0) return Feasibility::leave_f_loop;
        return Feasibility::accept;
    }
    const float s =
        std::sqrt(a_hi * (c_hi * (16 * a_hi * b_hi - 4 * d_min * d_min) - 4 * b_hi * f_lo * f_lo) +
                  (f_lo * d_max) * (f_lo * d_max));
    if (2 * a_hi * e_hi - 1e-8f - f_lo * d_lo + s < 0) return Feasibility::reject;
    // DF + s peaks where D = F sqrt(B/C), and its value there is 4A sqrt(BC). With A = B = C = 1
    // and D = F = 1 it is 1 + sqrt(3 * 3) = 4. If the D interval meets the F interval scaled by r,
    // the peak lies in the box and the test becomes E below 2 sqrt(BC).
    const float r = std::sqrt(b_hi / c_hi);
    float g;
    if (d_lo <= r * f_hi && r * f_lo <= b.hi[D]) {
        g = (4 * std::sqrt(c_hi * b_hi) - 2 * e_lo) * a_hi;
    } else {
        auto root = [&](float f) {
            return 4 * a_hi * (-c_hi * d_min * d_min - b_hi * f * f) + (f * d_max) * (f * d_max) +
                   16 * a_hi * a_hi * b_hi * c_hi;
        };
        // Without the peak inside, the largest value is sought at the two ends of F. An end whose
        // radicand is negative has no real root and is left out; when neither end counts, the box
        // is rejected.
        float best = -1e30f;
        bool any = false;
        const float r2_arg = root(f_lo);
        if (r2_arg >= 0) {
            best = f_lo * d_max + std::sqrt(r2_arg);
            any = true;
        }
        float r1 = 0;
        bool r1_valid = true;
        if (4 * a_hi * c_hi >= f_hi * f_hi) {
            const float r1_arg = root(f_hi);
            if (r1_arg >= 0)
                r1 = std::sqrt(r1_arg);
            else
                r1_valid = false;
        }
        if (r1_valid) {
            best = any ? std::max(best, f_hi * d_max + r1) : f_hi * d_max + r1;
            any = true;
        }
        if (!any) return Feasibility::reject;
        g = best - 2 * e_lo * a_lo;
    }
    return g - 1e-8f < 0 ? Feasibility::reject : Feasibility::accept;
}

// One triple cannot account for two lines, so two neighbouring lines whose only candidate is the
// same triple cost one more unindexed line. With a limit of 2 and one line already unindexed, the
// first such pair gives 1 + 1 == 2 and fails the box. The equality works because the count enters
// below the limit and grows by one at a time.
bool Neighbour_Test(int level) {
    int x = 0;
    const auto& lists = candidates.list[level];
    for (int i = 1; i <= job.n_search - 1; ++i)
        if (lists[i].size() == 1 && lists[i + 1].size() == 1 && lists[i][0] == lists[i + 1][0] &&
            candidates.unindexed[level] + ++x == job.unindexed_limit)
            return false;
    return true;
}

// Stops the search from descending again into a cell already kept. All six lower ends must lie
// within the tolerance of the entry. Entries count from 1, and in an empty list slot 1 holds 1000
// in each parameter, which no box comes near.
bool Found_List_Test(const Tri_Box& b) {
    for (int n = 1; n <= search.found_entries; ++n) {
        const Found_Entry& e = search.found[n];
        bool near = true;
        for (int p = 0; p < 6 && near; ++p)
            near = std::fabs(b.lo[p] - e.q[p]) < duplicate_tolerance;
        if (near) return false;
    }
    return true;
}

namespace {

// One enumeration pass of the level-1 build over triples with h from h0, the sum limits on
// |h| + |k| and |h| + |k| + |l|, and l = 0 left out when asked.
template <typename Visit>
void Triples(int h0, int h_lim, int k_lim, int l_lim, int sum, bool skip_l0, Visit visit) {
    // Q is the same for hkl and its negative, so one of the two is enough: k starts at 0 when h is
    // 0, and l at 1 when h and k are both 0, which also leaves out 0,0,0. This relies on h0 being
    // at least 0.
    for (int h = h0; h <= h_lim; ++h)
        for (int k = h > 0 ? -k_lim : 0; k <= k_lim; ++k) {
            if (std::abs(h) + std::abs(k) > sum) continue;
            for (int l = (h > 0 || k != 0) ? -l_lim : 1; l <= l_lim; ++l) {
                if (skip_l0 && l == 0) continue;
                if (std::abs(h) + std::abs(k) + std::abs(l) > sum) continue;
                visit(Hkl{h, k, l});
            }
        }
}

}  // namespace

namespace {

// The triples of the later F boxes of one combination of A to E, with their Q terms but the F
// term summed once for the combination: from one F box to the next only the F term changes.
struct Partial_Triple {
    Hkl t;
    // The bounds hold the sum without F, and hl is the factor of F, whose sign decides which end
    // of F is added to which bound.
    Q_Int q_min = 0, q_max = 0, hl = 0;
};
// Valid for one combination of A to E. The first box built in an F loop clears the flag, and the
// second fills the lists, so a combination with a single F box never pays for them.
struct Level1_Partials {
    bool valid = false;
    std::vector<Partial_Triple> first, second;  // the passes over lines 1..5 and 6..M
} partials;

void Set_Partials(const Tri_Box& b) {
    Tri_Box without_f = b;
    // A zero F interval takes the F term out of Box_Q_Range, leaving the part shared by the F
    // boxes.
    without_f.ilo[F] = without_f.ihi[F] = 0;
    auto collect = [&](std::vector<Partial_Triple>& out, int h_lim, int k_lim, int l_lim) {
        out.clear();
        // Starting at h = 1 and skipping l = 0 leaves just the triples with hl not zero. The
        // others do not depend on F and are already in search.cache.
        Triples(1, h_lim, k_lim, l_lim, 9, true, [&](const Hkl& t) {
            Partial_Triple p;
            p.t = t;
            p.hl = static_cast<Q_Int>(t.h) * t.l;
            Box_Q_Range(without_f, t, p.q_min, p.q_max);
            out.push_back(p);
        });
    };
    collect(partials.first, limits.h_max5, limits.k_max5, limits.l_max5);
    collect(partials.second, limits.h_max, limits.k_max, limits.l_max);
    partials.valid = true;
}

// The first of lines from..to (whose Q grow with the line number) that a Q range with a window
// of at most `err` can reach.
int First_Line_From(Q_Int q_min, Q_Int err, int from, int to) {
    int lo = from, hi = to + 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (job.iq_obs[mid] < q_min - err)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

// Fills the level-1 candidate lists of a box and counts the lines left empty. Within one F loop
// the first box enumerates all triples and caches those free of F; later boxes start from that
// cache and only recompute triples with an F term. It returns false once the empty lines reach
// job.unindexed_limit, so true means that the count is below it.
bool Build_Level1_Candidates(const Tri_Box& b) {
    const int N = job.n_search, M = job.n_lines;
    auto& lists = candidates.list[1];
    const bool cached = search.cache_valid;
    if (!cached) {
        for (int i = 1; i <= M; ++i) {
            lists[i].clear();
            search.cache[i].clear();
        }
        search.cache_valid = true;
        partials.valid = false;
    } else {
        // The lists start from the candidates whose Q has no F term; the passes then add only
        // triples with hl not zero, so nothing is entered twice.
        for (int i = 1; i <= M; ++i) lists[i] = search.cache[i];
        if (!partials.valid) Set_Partials(b);
    }
    // The largest window of lines 6..N, which grow in Q: only the lines a Q range can reach
    // are looked at.
    Q_Int err_6_n = 0;
    for (int i = 6; i <= N; ++i) err_6_n = std::max<Q_Int>(err_6_n, job.iq_err[i]);
    auto add = [&](const Hkl& t, int i) {
        Add_Candidate(lists[i], t);
        // A zero product means that F does not enter Q, so the fit holds for the following F boxes
        // too.
        if (!cached && t.h * t.l == 0) Add_Candidate(search.cache[i], t);
    };
    auto first_pass = [&](const Hkl& t, Q_Int q_min, Q_Int q_max) {
        // Compares the range with the ends of the group of five first, so that most triples far
        // from these lines cost two comparisons instead of five window tests.
        if (q_min - job.iq_err[5] <= job.iq_obs[5] && q_max + job.iq_err[1] >= job.iq_obs[1])
            for (int i = 1; i <= 5; ++i)
                if (Fits_Window(q_min, q_max, i)) add(t, i);
    };
    auto second_pass = [&](const Hkl& t, Q_Int q_min, Q_Int q_max) {
        if (q_min - job.iq_err[N] > job.iq_obs[N]) return;
        if (M > N && q_max + job.iq_err[M] < job.iq_obs[M]) return;
        // The scan uses the widest window of the group, so it may visit lines that do not fit but
        // cannot pass over one that does; Fits_Window decides with the line's own window.
        if (q_max + job.iq_err[6] >= job.iq_obs[6])
            for (int i = First_Line_From(q_min, err_6_n, 6, N);
                 i <= N && job.iq_obs[i] <= q_max + err_6_n; ++i)
                if (Fits_Window(q_min, q_max, i)) add(t, i);
        if (M > N)
            for (int i = M; i >= N + 1; --i)
                if (Fits_Window(q_min, q_max, i)) add(t, i);
    };
    // One pass over the triples: on a later F box those of the partial lists with this box's
    // F term, on the first all of them with Box_Q_Range.
    auto pass = [&](const std::vector<Partial_Triple>& partial, int h_lim, int k_lim, int l_lim,
                    int sum, auto&& take) {
        if (cached) {
            for (const Partial_Triple& p : partial) {
                // Same end selection as in Box_Q_Range. With a partial q_min of 500, F from 10 to
                // 20 and hl = -2, the lower bound is 500 - 40 = 460.
                const Q_Int q_min = p.q_min + (p.hl >= 0 ? b.ilo[F] : b.ihi[F]) * p.hl;
                const Q_Int q_max = p.q_max + (p.hl >= 0 ? b.ihi[F] : b.ilo[F]) * p.hl;
                take(p.t, q_min, q_max);
            }
            return;
        }
        Triples(0, h_lim, k_lim, l_lim, sum, false, [&](const Hkl& t) {
            Q_Int q_min, q_max;
            Box_Q_Range(b, t, q_min, q_max);
            take(t, q_min, q_max);
        });
    };
    pass(partials.first, limits.h_max5, limits.k_max5, limits.l_max5, 6, first_pass);
    int u = 0;
    for (int i = 1; i <= 5 && u < job.unindexed_limit; ++i)
        if (lists[i].empty()) ++u;
    // The limit is the number of empty lines that fails a box, not the number allowed: with a
    // limit of 1 each line needs a candidate.
    const bool first_lines_failed = u == job.unindexed_limit;
    if (cached && first_lines_failed) {
        candidates.unindexed[1] = u;
        return false;
    }
    pass(partials.second, limits.h_max, limits.k_max, limits.l_max, 9, second_pass);
    candidates.unindexed[1] = u;
    if (first_lines_failed) return false;
    // Continues the count from the first five lines. The exact comparison is enough, since u is
    // below the limit here and rises by one.
    for (int i = 6; i <= M; ++i)
        if (lists[i].empty() && ++u == job.unindexed_limit) {
            candidates.unindexed[1] = u;
            return false;
        }
    candidates.unindexed[1] = u;
    return true;
}

// Rounding can carry a cosine slightly past 1 or -1, where acos gives NaN. Values within 1e-4 of
// either end are set to the exact angle: -1.00005 gives pi. Anything further outside still gives
// NaN.
float Acos_Limited(float x) {
    if (std::fabs(-1 - x) < 1e-4f) return job.pi;
    if (std::fabs(1 - x) < 1e-4f) return 0;
    return std::acos(x);
}

// Inverts the reciprocal metric into edges and angles in degrees; A, B, C and the determinant must
// be positive. v is the reciprocal volume, and an edge is the product of the two other reciprocal
// edges and the sine between them, over v. With A, B, C = 0.01, 0.04, 0.25 and no cross terms, v =
// 0.01 and the edges are 10, 5 and 2.
void Direct_Cell(const std::array<float, 6>& q, std::array<float, 6>& cell) {
    const float a = q[A], b = q[B], c = q[C], d = q[D], e = q[E], f = q[F];
    const float v = 0.5f * std::sqrt((4 * b * c - e * e) * a + (e * f - c * d) * d - f * f * b);
    const float sa = std::sqrt(1 - e * e / (4 * b * c)), sb = std::sqrt(1 - f * f / (4 * a * c)),
                sg = std::sqrt(1 - d * d / (4 * a * b));
    const float ca = e / (2 * std::sqrt(b * c)), cb = f / (2 * std::sqrt(a * c)),
                cg = d / (2 * std::sqrt(a * b));
    cell[0] = std::sqrt(b * c) * sa / v;
    cell[1] = std::sqrt(a * c) * sb / v;
    cell[2] = std::sqrt(a * b) * sg / v;
    cell[3] = Acos_Limited((cb * cg - ca) / (sb * sg)) * job.rad_to_deg;
    cell[4] = Acos_Limited((ca * cg - cb) / (sa * sg)) * job.rad_to_deg;
    cell[5] = Acos_Limited((ca * cb - cg) / (sa * sb)) * job.rad_to_deg;
}

// An empty list still has one entry, filled with 1000, so that loops over 1 to found_entries need
// no special case. found_count, not found_entries, tells whether a cell has been kept.
void Reset_Found_List() {
    search.found_entries = 1;
    search.found_count = 0;
    search.found[1] = Found_Entry{};
    search.found[1].q.fill(1000.0f);
}

// Turns the centre of a surviving box into a trial cell: enters it in the found list, drops it if
// it repeats an earlier cell, has it evaluated, and then keeps the resulting values or takes the
// entry out again. The trial fields are written even when the cell is dropped early.
void Hand_Off(const std::array<float, 6>& q) {
    trial.a = q[A];
    trial.b = q[B];
    trial.c = q[C];
    trial.cross_d = q[D];
    trial.cross_e = q[E];
    trial.cross_f = q[F];
    // The first kept cell takes the place of the 1000-filled entry in slot 1; later ones are
    // appended.
    const int n = search.found_count == 0 ? 1 : search.found_entries + 1;
    // With the list full the cell is not evaluated at all.
    if (n > max_found) return;
    const int previous_count = search.found_count;
    ++search.found_count;
    search.found_entries = n;
    Found_Entry& entry = search.found[n];
    entry.q = q;
    Direct_Cell(q, entry.cell);
    trial.tri_a = entry.cell[0];
    trial.tri_b = entry.cell[1];
    trial.tri_c = entry.cell[2];
    trial.tri_alpha = entry.cell[3];
    trial.tri_beta = entry.cell[4];
    trial.tri_gamma = entry.cell[5];
    // Compares direct cells, because boxes far enough apart to pass Found_List_Test can still lead
    // to the same cell. A repeat restores both counters, which makes the new slot free again.
    for (int i = 1; i < n; ++i) {
        const auto& other = search.found[i].cell;
        bool same = true;
        for (int j = 0; j < 3 && same; ++j) same = std::fabs(entry.cell[j] - other[j]) < 0.1f;
        // An angle also matches by its supplement, so 85 and 95 degrees count as equal.
        for (int j = 3; j < 6 && same; ++j)
            same = std::fabs(entry.cell[j] - other[j]) < 0.5f ||
                   std::fabs((180 - entry.cell[j]) - other[j]) < 0.5f;
        if (same) {
            search.found_entries = n - 1;
            search.found_count = previous_count;
            return;
        }
    }
    Evaluate_Trial_Cell(6, 6);
    // An exact comparison with a marker value, not a threshold. Undoing the entry has two forms:
    // if it was the first, slot 1 must get its 1000s back so that the list keeps its one harmless
    // entry; otherwise the last entry is dropped.
    if (trial.result == rejected_cell) {
        --search.found_count;
        if (search.found_entries == 1)
            search.found[1].q.fill(1000.0f);
        else
            --search.found_entries;
        return;
    }
    // The parameters and the cell are read back from trial, so that the list holds what stands
    // there after the evaluation and not the box centre.
    Found_Entry& kept = search.found[search.found_entries];
    kept.q = {trial.a, trial.b, trial.c, trial.cross_d, trial.cross_e, trial.cross_f};
    kept.cell = {trial.tri_a,     trial.tri_b,    trial.tri_c,
                 trial.tri_alpha, trial.tri_beta, trial.tri_gamma};
    // The descent itself does not look at this flag, so it finishes its ranges and may keep more
    // cells. Pair_Passes and Search_Triclinic read it to skip the work that would follow.
    search.stop = true;
    if (job.extended_search == 0)
        search.vol2_cap = std::min(search.vol2_cap, job.v_max * job.v_max);
}

// ---- The descent ----------------------------------------------------------------------------

namespace {

// The result of a derivation rule or of a loop body: go on with this value, skip it, or leave
// the loop of a parameter (at levels 2 to 7 every leave ends the level).
constexpr int go_on = -1;
// These codes are negative because a result from 0 to 5 names the parameter whose loop is to be
// left.
constexpr int next_value = -2;
constexpr int leave_level = -3;

// The candidate lists of the sub-boxes of levels 2 to 7 and of the final level, kept from one
// descent to the next.
std::array<Sub_Box_Candidates, 8> sub_boxes;
Final_Candidates final_candidates;

// One descent over the ranges in `search`. Loop nests the parameters from A to F at a level, Inner
// tests the box they form, Level opens the halves one level down, and Final_Level cuts what the
// halving left wide. Each level has its own box, shape and number, so a deeper level does not
// disturb the loops waiting above it.
struct Descent {
    std::array<Tri_Box, 9> box{};
    // The loop in which each parameter is derived (-1: none).
    std::array<int, 6> derived_in{-1, -1, -1, -1, -1, -1};
    // The sub-boxes of each level, and the number of the one the loops stand at.
    std::array<Sub_Box_Shape, 8> shapes{};
    std::array<int, 8> number{};
    // The sub-boxes of each level that pass the candidate test and agree with the halves the
    // loops have chosen so far; the last loop that derives a parameter.
    std::array<std::uint64_t, 8> open{};
    int last_derivation = -1;
    // The pieces of the final level.
    Box_Bounds pieces{};
    std::array<bool, 6> split{};
    // The last split parameter, whose pieces are tested all at once, and their integer ends.
    int last_split = -1;
    std::array<Q_Int, 64> last_lo{}, last_hi{};

    // A dependent parameter is derived in the loop of the last parameter it depends on: D from A
    // and B in the loop of B, E from B and C in the loop of C. Must run once before Loop, which
    // uses last_derivation to decide when a branch can be cut.
    void Set_Derivations() {
        if (search.relation_d == Relation::d_from_a) derived_in[D] = A;
        if (search.relation_d == Relation::d_from_b || search.relation_d == Relation::d_from_ab)
            derived_in[D] = B;
        if (search.relation_b == Relation::b_from_a) derived_in[B] = A;
        if (search.relation_e == Relation::e_from_bc) derived_in[E] = C;
        for (int p = 0; p < 6; ++p) last_derivation = std::max(last_derivation, derived_in[p]);
    }

    // The halves of the level's halved parameters from the box above, and the intervals the
    // derivation rules give on each combination of the halves of A, B and C.
    void Set_Shape(int level) {
        // Must run after box[level] has been copied from the level above, since fixed parameters
        // are read from it.
        Sub_Box_Shape& shape = shapes[level];
        const Tri_Box& parent = box[level - 1];
        const float w = Half_Step(level - 1);
        // Only what the halved and derived parameters read is set: a shape is made for every
        // box that passes, and clearing the whole of it each time is a cost of its own.
        shape.bits = 0;
        shape.derivation_bits = 0;
        int abc = 0;
        bool any_derived = false;
        for (int p = 0; p < 6; ++p) {
            shape.bit[p] = -1;
            shape.derived[p] = derived_in[p] >= 0;
            shape.varying[p] = search.halved[p] || shape.derived[p];
            any_derived = any_derived || shape.derived[p];
            if (!search.halved[p]) continue;
            shape.param[shape.bits] = p;
            // Bits are handed out in the order A to F, so the halved ones among A, B and C have
            // the lowest bits, and a number below 2^abc describes just their halves. With A fixed
            // and B, C, D halved, the bits are 0, 1 and 2; number 2 then means low B, high C and
            // low D.
            shape.bit[p] = shape.bits++;
            if (p <= C) ++abc;
            for (int j = 0; j <= 1; ++j) {
                const float lo = Piece_Lo(parent.lo[p], j, w);
                shape.lo[p][j] = Scaled(lo);
                shape.hi[p][j] = Scaled(lo + w);
            }
        }
        if (!any_derived) return;
        shape.derivation_bits = abc;
        for (int s = 0; s < 1 << abc; ++s) {
            Tri_Box sub = box[level];
            for (int p = A; p <= C; ++p) {
                if (shape.bit[p] < 0) continue;
                sub.lo[p] = Piece_Lo(parent.lo[p], s >> shape.bit[p] & 1, w);
                sub.hi[p] = sub.lo[p] + w;
                Set_Scaled(sub, p);
            }
            // Applies the same rules in the same order as the loops do, so the intervals agree
            // with those the loops will set. The returned code is ignored here, as only the
            // intervals are wanted.
            for (int p = A; p <= C; ++p) Derive(sub, p);
            for (int q = 0; q < 6; ++q) {
                if (!shape.derived[q]) continue;
                shape.derived_lo[q][static_cast<std::size_t>(s)] = sub.ilo[q];
                shape.derived_hi[q][static_cast<std::size_t>(s)] = sub.ihi[q];
            }
        }
    }

    float Range_Hi(int p) const { return search.range_hi[p]; }

    static bool Square_Below(float m, float limit) { return m * m < limit; }

    // Rule R, rule RB and rule RE on box `b`, evaluated in the loop of parameter p. Returns
    // go_on, next_value or the parameter whose loop is to be left.
    int Derive(Tri_Box& b, int p) const {
        const float y = metric_limit;
        const float dm = Range_Hi(D);
        // D = A - d_ref, widened by the tolerance and cut to the allowed range of D. It comes from
        // reading the first line as 1,-1,0, with Q = A + B - D and B known from the second line.
        if (p == A && search.relation_d == Relation::d_from_a) {
            const float t_lo = b.lo[A] - search.d_ref - search.d_tol;
            const float t_hi = b.hi[A] - search.d_ref + search.d_tol;
            const float m = std::min(std::fabs(t_lo), std::fabs(t_hi));
            if (m <= dm) {
                b.lo[D] = std::max(-dm, t_lo);
                b.hi[D] = std::min(dm, t_hi);
                Set_Scaled(b, D);
                if (Square_Below(m, y * b.hi[A] * b.hi[B])) return go_on;
            }
            return b.lo[D] >= 0 ? A : next_value;
        }
        // B = b_ref - A, so B falls as A rises. With b_ref 0.05, tolerance 0.0002 and A from
        // 0.0300 to 0.0327, B runs from 0.0171 to 0.0202.
        if (p == A && search.relation_b == Relation::b_from_a) {
            const float bm = Range_Hi(B);
            const float lo = search.b_ref - b.hi[A] - search.b_tol;
            if (lo > bm) return next_value;
            const float hi = search.b_ref - b.lo[A] + search.b_tol;
            // B must be able to stay at or below A. A larger A lowers B, so a later box may still
            // pass and the loop goes on.
            if (lo > b.hi[A]) return next_value;
            // B has no positive value left, and a larger A would lower it further, so the loop of
            // A ends.
            if (hi <= 0) return A;
            b.lo[B] = lo <= 0 ? search.range_lo[B] : lo;
            b.hi[B] = hi;
            Set_Scaled(b, B);
            const float dl = b.lo[D] - 1e-8f;
            return dl * dl < y * b.hi[A] * b.hi[B] ? go_on : next_value;
        }
        // Two rules share this branch. d_from_b gives D = B - d_ref, which rises with B; d_from_ab
        // gives D = d_ref - A - B, which falls as either rises, so there the low end of D comes
        // from the high ends of A and B.
        if (p == B &&
            (search.relation_d == Relation::d_from_b || search.relation_d == Relation::d_from_ab)) {
            float t_lo, t_hi;
            if (search.relation_d == Relation::d_from_b) {
                t_lo = b.lo[B] - search.d_tol - search.d_ref;
                t_hi = search.d_tol + b.hi[B] - search.d_ref;
            } else {
                t_hi = search.d_ref - b.lo[A] - b.lo[B] + search.d_tol;
                t_lo = search.d_ref - b.hi[B] - b.hi[A] - search.d_tol;
            }
            b.lo[D] = t_lo;
            b.hi[D] = t_hi;
            const float m = std::min(std::fabs(t_lo), std::fabs(t_hi));
            const float limit = y * b.hi[B] * b.hi[A];
            if (search.relation_d == Relation::d_from_b) {
                if (t_lo >= 0 && (m > dm || !Square_Below(m, limit))) return A;
            } else if (!((m <= dm || t_hi > 0) && (Square_Below(m, limit) || t_hi > 0))) {
                // Reached only when the top of D is not positive. D falls as B rises, so further B
                // boxes would only move it deeper below zero.
                return B;
            }
            if (m <= dm) {
                b.lo[D] = std::max(-dm, t_lo);
                b.hi[D] = std::min(dm, t_hi);
                Set_Scaled(b, D);
                if (Square_Below(m, limit)) return go_on;
            }
            Set_Scaled(b, D);
            return next_value;
        }
        // E = B + C - e_ref, from reading the second line as 0,1,-1.
        if (p == C && search.relation_e == Relation::e_from_bc) {
            const float em = Range_Hi(E);
            const float t_lo = b.lo[B] + b.lo[C] - search.e_ref - search.e_tol;
            const float t_hi = b.hi[C] + b.hi[B] - search.e_ref + search.e_tol;
            b.lo[E] = t_lo;
            b.hi[E] = t_hi;
            float m = std::min(std::fabs(t_lo), std::fabs(t_hi));
            if (m <= em) {
                b.lo[E] = std::max(-em, t_lo);
                b.hi[E] = std::min(em, t_hi);
                // Cutting the interval to the allowed range can move an end, so the distance from
                // zero is taken again before the test.
                m = std::min(std::fabs(b.lo[E]), std::fabs(b.hi[E]));
                // A negative E may go up to E^2 = 4BC, a reciprocal cosine of -1; from zero up the
                // stricter metric_limit holds. The loops over E make the same distinction.
                const float f = b.lo[E] < 0 ? 4.0f : y;
                Set_Scaled(b, E);
                if (Square_Below(m, b.hi[C] * b.hi[B] * f)) return go_on;
            }
            Set_Scaled(b, E);
            // E rises with C. While its low end is negative a later C can bring it nearer zero, so
            // the loop goes on; otherwise the loop of C ends.
            return b.lo[E] >= 0 ? C : next_value;
        }
        return go_on;
    }

    // The tests of a box at the innermost loop and the descent below it.
    int Inner(int level) {
        // Reached when all six intervals are set. At level 1 the tests run from simple arithmetic
        // to the triple enumeration, and Neighbour_Test comes last because it reads the lists and
        // the count that the build leaves.
        Tri_Box& b = box[level];
        if (level == 1) {
            const Feasibility f = Level1_Feasibility(b);
            if (f == Feasibility::reject) return next_value;
            if (f == Feasibility::leave_f_loop) return F;
            if (!Found_List_Test(b)) return next_value;
            if (!Triclinic_Volume_Test(b)) return next_value;
            if (!Build_Level1_Candidates(b)) return next_value;
            if (!Neighbour_Test(level)) return next_value;
        } else {
            // The box tests touch nothing, so the cheapest come first.
            if (!sub_boxes[level].Passes(number[level]) || !Triclinic_Volume_Test(b))
                return next_value;
        }
        // Counts the boxes that passed, not those tried.
        ++search.iterations[level];
        if (level < 7)
            Level(level + 1);
        else
            Final_Level();
        return go_on;
    }

    // Runs the loop of parameter p at the level; returns go_on, or the parameter of an outer
    // loop to leave (leave_level at levels 2 to 7 for the derivation rules).
    int Loop(int level, int p) {
        Tri_Box& b = box[level];
        auto body = [&]() -> int {
            const int r = Derive(b, p);
            if (r == next_value) return next_value;
            // Below level 1 the whole level ends, whichever parameter the rule names.
            if (r >= 0) return level == 1 ? r : leave_level;
            if (level == 1) return p == F ? Inner(level) : Loop(level, p + 1);
            // No sub-box below can pass: they are left out, unless a derivation further in
            // could end the level's loops.
            if (p >= last_derivation && open[level] == 0) return next_value;
            return p == F ? Inner(level) : Loop(level, p + 1);
        };
        // A result seen by the loop of p: true when the loop is to end, with `out` the result
        // to hand on.
        auto ends = [&](int r, int& out) {
            if (r == leave_level) {
                out = leave_level;
                return true;
            }
            if (r >= 0) {
                // A result equal to p ends this loop alone, so the caller is told to go on; a
                // smaller one is handed outward until its own loop takes it. If a rule in the loop
                // of B returns A, the B loop hands on A, and the A loop turns it into go_on.
                out = r == p ? go_on : r;
                return true;
            }
            return false;
        };
        int out = go_on;
        // A fixed or derived parameter has its interval in the box already, so the body runs once.
        // Skipping that one value only means that the enclosing loop takes its next one.
        if (!search.halved[p]) {
            const int r = body();
            if (r == leave_level || (r >= 0 && r < p)) return r;
            return go_on;
        }
        const float y = metric_limit;
        if (level == 1) {
            const float r_lo = search.range_lo[p], r_hi = search.range_hi[p];
            // The quotient is cut to a whole number and i runs up to n inclusive, so the last box
            // may reach past the top of the range. A range of 0.0100 to 0.0200 gives 3.7, n = 3
            // and four boxes ending at 0.0208.
            const int n = static_cast<int>((r_hi - r_lo) / level1_step);
            // The cached candidates belong to one combination of A to E, so each new F loop starts
            // without them. Left valid, the lists would describe the previous combination.
            if (p == F) search.cache_valid = false;
            // E alone takes both signs: its range starts at 0, and negative steps mirror it. D and
            // F are stepped from their low ends upwards.
            const int first = p == E ? -n : 0;
            for (int i = first;; ++i) {
                b.lo[p] = r_lo + static_cast<float>(i) * level1_step;
                b.hi[p] = b.lo[p] + level1_step;
                const float lo = b.lo[p];
                if (p == A || p == B) {
                    if (i > n) break;
                } else if (p == C) {
                    if (lo > r_hi + 1e-8f) break;
                } else if (p == D) {
                    const float dl = lo - 1e-8f;
                    // D only rises in this loop and A and B are fixed by now, so once the limit is
                    // passed no later box can meet it. The 1e-8 guards boxes lying right at the
                    // limit against rounding.
                    if (!(lo <= r_hi + 1e-8f && dl * dl <= y * b.hi[A] * b.hi[B])) break;
                } else if (p == E) {
                    if (i > n) break;
                    if (lo >= 0) {
                        if (lo > r_hi + 1e-8f || std::sqrt(y * b.hi[B] * b.hi[C]) < lo - 1e-8f)
                            break;
                    } else {
                        // For a negative E the upper end is the one nearer zero. If even that is
                        // too large the box is skipped but the loop goes on, because the next
                        // steps move towards zero.
                        const float eh = std::fabs(b.hi[E] - 1e-8f);
                        if (eh > r_hi || std::sqrt(4 * b.hi[B] * b.hi[C]) < eh) continue;
                    }
                } else {
                    const float fl = lo - 1e-8f;
                    if (i > n || lo > r_hi - 1e-8f || fl * fl > y * b.hi[A] * b.hi[C]) break;
                }
                // Done only for boxes that pass the range checks, and before the body, which
                // builds the Q ranges from the integer ends.
                Set_Scaled(b, p);
                if (ends(body(), out)) return out;
            }
            return go_on;
        }
        const Tri_Box& parent = box[level - 1];
        const float w = Half_Step(level - 1);
        const int bit = shapes[level].bit[p];
        // The sub-boxes that agree with the outer loops' halves, again once this loop ends.
        struct Restore {
            // Restoring in the destructor covers each way out of the loop, the returns from inside
            // it included; otherwise the outer loop would go on with a set already narrowed by
            // this one.
            std::uint64_t& open;
            const std::uint64_t outer;
            ~Restore() { open = outer; }
        } restore{open[level], open[level]};
        const std::uint64_t outer = restore.outer;
        for (int j = 0; j <= 1; ++j) {
            b.lo[p] = Piece_Lo(parent.lo[p], j, w);
            number[level] = (number[level] & ~(1 << bit)) | (j << bit);
            // Narrows the passing sub-boxes to those with this half, always from the outer set and
            // not from the other half's. When it becomes empty the body can skip the deeper loops.
            open[level] = outer & (j == 0 ? ~With_Bit(bit) : With_Bit(bit));
            b.hi[p] = b.lo[p] + w;
            const float lo = b.lo[p];
            if (p == D) {
                const float dl = lo - 1e-8f;
                if (y * b.hi[A] * b.hi[B] < dl * dl) break;
            } else if (p == E) {
                if (lo >= 0) {
                    if (std::sqrt(y * b.hi[B] * b.hi[C]) < lo - 1e-8f) break;
                } else if (std::sqrt(4 * b.hi[B] * b.hi[C]) < std::fabs(b.hi[E] - 1e-8f)) {
                    // The upper half is nearer zero and may still pass; for D, F and a
                    // non-negative E the upper half is further out, so those cases break.
                    continue;
                }
            } else if (p == F) {
                // F is the innermost parameter, so all six lower ends are known here and the
                // comparison with the found cells is meaningful.
                if (!Found_List_Test(b)) continue;
                const float fl = lo - 1e-8f;
                if (y * b.hi[A] * b.hi[C] < fl * fl) break;
            }
            Set_Scaled(b, p);
            if (ends(body(), out)) return out;
        }
        return go_on;
    }

    // The copy gives fixed parameters their interval unchanged; the loops overwrite the halved and
    // derived ones. The shape must be ready before Begin, and Begin before the first use of
    // Passed.
    void Level(int level) {
        box[level] = box[level - 1];
        Set_Shape(level);
        // Level 2 starts from the lists built for the level-1 box; deeper levels start from the
        // sub-boxes of the level above, at the number the loops there stand at.
        if (level == 2)
            sub_boxes[2].Begin(1, box[2], shapes[2]);
        else
            sub_boxes[level].Begin(sub_boxes[level - 1], number[level - 1], shapes[level]);
        number[level] = 0;
        open[level] = sub_boxes[level].Passed();
        if (open[level] != 0) Loop(level, A);
    }

    // Fixed and derived parameters have not been halved on the way down and may still be far wider
    // than a level-7 box. They are cut here into pieces of that width and the combinations are
    // tried. When nothing is wider, the level-7 box is already final and its centre is handed off.
    void Final_Level() {
        const Tri_Box& b7 = box[7];
        const float w = Half_Step(6);
        std::array<int, 6> n{};
        bool any = false;
        for (int p = 0; p < 6; ++p) {
            const float width = b7.hi[p] - b7.lo[p];
            // The pieces are numbered from 0 to n[p] inclusive, so there are n[p] + 1 of them, and
            // 0 stands for a parameter left whole.
            n[p] = width <= w ? 0 : Nint(width / w);
            any = any || n[p] != 0;
        }
        if (!any) {
            trial.final_is_level7 = true;
            sub_boxes[7].Write_Level(7, number[7]);
            std::array<float, 6> centre;
            for (int p = 0; p < 6; ++p) centre[p] = 0.5f * (b7.lo[p] + b7.hi[p]);
            Hand_Off(centre);
            return;
        }
        trial.final_is_level7 = false;
        box[8] = b7;
        for (int p = 0; p < 6; ++p) {
            split[p] = search.final_split[p] && b7.hi[p] - b7.lo[p] >= w;
            if (!split[p]) continue;
            // The first and last pieces bound all those between, which lets a combination be
            // judged before the piece of this parameter is chosen.
            const float first = Piece_Lo(b7.lo[p], 0, w), last = Piece_Lo(b7.lo[p], n[p], w);
            pieces[p] = Piece_Bounds(first, first + w, last, last + w);
        }
        last_split = -1;
        for (int p = 0; p < 6; ++p)
            if (split[p]) last_split = p;
        // The set of passing pieces is a 64-bit mask, so at most 64 pieces, numbers 0 to 63, can
        // be tested at once. With more of them last_split becomes -1 and Final_Loop tries the
        // pieces one by one.
        if (last_split >= 0 && n[last_split] < 64) {
            // The same ends as the loop over the pieces sets.
            Tri_Box piece = b7;
            for (int j = 0; j <= n[last_split]; ++j) {
                piece.lo[last_split] = Piece_Lo(b7.lo[last_split], j, w);
                piece.hi[last_split] = piece.lo[last_split] + w;
                Set_Scaled(piece, last_split);
                last_lo[static_cast<std::size_t>(j)] = piece.ilo[last_split];
                last_hi[static_cast<std::size_t>(j)] = piece.ihi[last_split];
            }
        } else {
            last_split = -1;
        }
        final_candidates.Begin(sub_boxes[7], number[7], b7, split);
        Final_Loop(0, n);
    }

    // The bounds of the final level's combinations below the loop of parameter p.
    Box_Bounds Final_Bounds(int p) const {
        Box_Bounds bounds;
        // Parameters up to p have their piece chosen. A later split parameter must use the bounds
        // of all its pieces, because box[8] may still hold the piece of an earlier combination.
        for (int q = 0; q < 6; ++q)
            bounds[q] = q <= p || !split[q] ? Exact_Bounds(box[8], q) : pieces[q];
        return bounds;
    }

    // The combination in box[8]: handed off when it passes.
    void Final_Combination() {
        Tri_Box& b = box[8];
        Final_Candidates& s = final_candidates;
        if (!s.Passes(b)) return;
        ++search.iterations[8];
        s.Write_Level(8);
        std::array<float, 6> centre;
        for (int q = 0; q < 6; ++q) centre[q] = 0.5f * (b.lo[q] + b.hi[q]);
        Hand_Off(centre);
    }

    // Recursion over the parameters, with one piece chosen per depth and box[8] overwritten in
    // place. Either the loop of the last split parameter or depth 6 completes a combination.
    void Final_Loop(int p, const std::array<int, 6>& n) {
        Tri_Box& b = box[8];
        Final_Candidates& s = final_candidates;
        if (p == 6) {
            Final_Combination();
            return;
        }
        const Tri_Box& b7 = box[7];
        const float w = Half_Step(6);
        if (p == last_split) {
            // The parameters after it keep the level-7 box's intervals; of its pieces only
            // those that pass the candidate test are tried, in their order.
            for (int q = p + 1; q < 6; ++q) {
                b.lo[q] = b7.lo[q];
                b.hi[q] = b7.hi[q];
                Set_Scaled(b, q);
            }
            const std::size_t count = static_cast<std::size_t>(n[p]) + 1;
            // Bit j of the mask stands for piece j. The trailing-zero count takes the lowest one
            // and rest & (rest - 1) clears it: 10100 in binary gives piece 2, then piece 4. The
            // count is undefined for zero, which the loop condition keeps out.
            for (std::uint64_t rest = s.Passing_Pieces(b, p, {last_lo.data(), count},
                                                       {last_hi.data(), count});
                 rest != 0; rest &= rest - 1) {
                const int j = __builtin_ctzll(rest);
                b.lo[p] = Piece_Lo(b7.lo[p], j, w);
                b.hi[p] = b.lo[p] + w;
                Set_Scaled(b, p);
                Final_Combination();
            }
            return;
        }
        if (!split[p]) {
            b.lo[p] = b7.lo[p];
            b.hi[p] = b7.hi[p];
            Set_Scaled(b, p);
            Final_Loop(p + 1, n);
            return;
        }
        for (int j = 0; j <= n[p]; ++j) {
            b.lo[p] = Piece_Lo(b7.lo[p], j, w);
            b.hi[p] = b.lo[p] + w;
            Set_Scaled(b, p);
            // Combinations in which too many lines are left without a candidate are not
            // visited.
            if (s.May_Pass(Final_Bounds(p))) Final_Loop(p + 1, n);
        }
    }
};

}  // namespace

// Runs one complete descent over the ranges, modes and relations currently in `search`. Hypotheses
// and pair passes prepare these first; results come back through the found list and search.stop.
void Descend_Triclinic() {
    Descent descent;
    descent.Set_Derivations();
    Tri_Box& b = descent.box[1];
    for (int p = 0; p < 6; ++p) {
        // The cast goes towards zero, so only a range whose top lies at least one step below its
        // bottom ends the descent here.
        if (static_cast<int>((search.range_hi[p] - search.range_lo[p]) / level1_step) < 0) return;
        // Fixed parameters keep these intervals throughout level 1, while the loops replace those
        // of the stepped and derived ones.
        b.lo[p] = search.range_lo[p];
        b.hi[p] = search.range_hi[p];
        Set_Scaled(b, p);
    }
    descent.box[0] = b;
    descent.Loop(1, A);
}

}  // namespace triclinic

// ---- The hypotheses -------------------------------------------------------------------------

namespace {

// Values taken from the observed lines once per search: Q and error of the first two lines, the
// upper Q limit qm, the lower limit p0 for A, B and C, and upper limits for A, B, C and D. The
// hypotheses only read them.
struct Line_Data {
    float q1, e1, q2, e2, qm, p0, am, bm, cm, dm;
};

// Gives a parameter an interval known from a line. It is not halved on the way down, only cut into
// pieces at the final level.
void Fix(int p, float lo, float hi) {
    search.range_lo[p] = lo;
    search.range_hi[p] = hi;
    search.halved[p] = false;
    search.final_split[p] = true;
}

// Like a fixed parameter, but the interval comes from a relation in Derive, so the range here
// serves only as a limit.
void Derived(int p) {
    search.halved[p] = false;
    search.final_split[p] = true;
}

// `search` is shared by the hypotheses, so everything one of them may change is reset here:
// ranges, modes and relations. Skipping this would carry the fixed parameters of one hypothesis
// into the next.
void Set_Defaults(const Line_Data& x) {
    const float y = metric_limit;
    search.range_lo = {x.p0, x.p0, x.p0, 0, 0, 0};
    search.range_hi = {x.qm, x.qm, 2 * x.qm, std::sqrt(y) * x.qm, 2 * x.qm, std::sqrt(y) * x.qm};
    search.halved.fill(true);
    search.final_split.fill(false);
    search.relation_d = search.relation_b = search.relation_e = Relation::none;
}

void B_C_From_0k_l(const Line_Data& x) {
    // Line 2 is 0,1,-1: Q = B + C - E.
    auto& lo = search.range_lo;
    auto& hi = search.range_hi;
    // Bound on the size of E, from E^2 <= 4BC. With B = q2 + E - C it gives the limits of B, and
    // likewise those of C. The upper limits use the lower ones, so the lower ones come first.
    const float m = 2 * std::max(x.bm, x.cm);
    lo[B] = std::max(x.q2 - x.cm - m - x.e2, x.p0);
    lo[C] = std::max(x.q2 - x.bm - m - x.e2, x.p0);
    hi[B] = std::min(x.bm, m - lo[C] + x.q2 + x.e2);
    hi[C] = std::min(x.cm, m - lo[B] + x.q2 + x.e2);
    search.relation_e = Relation::e_from_bc;
    search.e_ref = x.q2;
    search.e_tol = x.e2;
    Derived(E);
}

// Sets the ranges, modes and relations of hypothesis `number` (1..14).
void Apply_Hypothesis(int number, const Line_Data& x) {
    // Each case reads the first two lines as certain triples and turns that into ranges. The order
    // inside a case matters: the limits of D, E and F are computed from the upper ends of A, B and
    // C set just before them.
    const float y = metric_limit;
    auto& lo = search.range_lo;
    auto& hi = search.range_hi;
    auto d_f_e_as_h1 = [&]() {
        hi[D] = std::min(std::sqrt(y * hi[A] * hi[B]), x.dm);
        hi[F] = std::min(std::sqrt(y * x.cm * hi[A]), x.dm);
        hi[E] = std::min(2 * std::sqrt(hi[B] * x.cm), x.cm);
    };
    auto d_from = [&](Relation r, float ref, float tol) {
        search.relation_d = r;
        search.d_ref = ref;
        search.d_tol = tol;
        Derived(D);
    };
    switch (number) {
        case 1:
        case 2:
        case 5:
        case 6:
            // Both lines lie on axes. The first is 2,0,0 with Q = 4A in cases 1 and 2, and 1,0,0
            // in cases 5 and 6; the second is 0,1,0 in cases 1 and 5, and 0,2,0 in cases 2 and 6.
            if (number <= 2)
                Fix(A, x.p0, (x.q1 + x.e1) / 4);
            else
                Fix(A, x.q1 - x.e1, x.q1 + x.e1);
            if (number == 1 || number == 5)
                Fix(B, x.q2 - x.e2, x.q2 + x.e2);
            else
                Fix(B, (x.q2 - x.e2) / 4, (x.q2 + x.e2) / 4);
            d_f_e_as_h1();
            break;
        case 3:
            Fix(A, x.p0, (x.q1 + x.e1) / 4);
            // The first line is 2,0,0, so A is q1 / 4, and the second is 1,-1,0. Then D = A + B -
            // q2 = B - (q2 - q1 / 4), and the tolerances of both lines add up. Case 7 is the same
            // with the first line as 1,0,0.
            d_from(Relation::d_from_b, x.q2 - x.q1 / 4, x.e1 / 4 + x.e2);
            hi[D] = std::min(std::sqrt(y * x.bm * hi[A]), x.dm);
            lo[B] = std::max(x.p0, x.q2 - x.q1 / 4 - x.dm - hi[A] - search.d_tol);
            hi[E] = std::min(2 * std::sqrt(x.bm * x.cm), x.cm);
            hi[F] = std::sqrt(y * x.cm * hi[A]);
            break;
        case 4:
        case 8:
            if (number == 4)
                Fix(A, x.q1 / 4 - x.e1, x.q1 / 4 + x.e1);
            else
                Fix(A, x.q1 - x.e1, x.q1 + x.e1);
            B_C_From_0k_l(x);
            hi[D] = std::min(std::sqrt(y * hi[A] * hi[B]), x.dm);
            hi[F] = std::min(std::sqrt(y * hi[A] * hi[C]), x.dm);
            hi[E] = std::min(2 * std::sqrt(hi[B] * hi[C]), x.cm);
            break;
        case 7:
            Fix(A, x.q1 - x.e1, x.q1 + x.e1);
            d_from(Relation::d_from_b, x.q2 - x.q1, x.e1 + x.e2);
            hi[D] = std::min(std::sqrt(y * x.bm * hi[A]), x.dm);
            lo[B] = std::max(x.q2 - x.q1 - hi[D] - search.d_tol, x.p0);
            hi[E] = std::min(2 * std::sqrt(x.bm * x.cm), x.cm);
            hi[F] = std::min(std::sqrt(y * x.cm * hi[A]), x.dm);
            break;
        case 9:
        case 12:
            // The second line fixes B as 0,1,0 or 0,2,0, and the first is 1,-1,0, which ties D to
            // A.
            if (number == 9) {
                Fix(B, x.q2 - x.e2, x.q2 + x.e2);
                d_from(Relation::d_from_a, x.q1 - x.q2, x.e1 + x.e2);
            } else {
                Fix(B, (x.q2 - x.e2) / 4, (x.q2 + x.e2) / 4);
                d_from(Relation::d_from_a, x.q1 - x.q2 / 4, x.e1 + x.e2 / 4);
            }
            hi[D] = std::min(std::sqrt(y * x.am * hi[B]), x.dm);
            lo[A] = std::max(x.p0, search.d_ref - hi[D] - search.d_tol);
            hi[E] = std::min(2 * std::sqrt(x.cm * hi[B]), x.cm);
            if (number == 12) hi[F] = std::min(std::sqrt(y * x.am * x.cm), x.dm);
            break;
        case 10:
        case 11: {
            // The second line fixes C as 0,0,1 or 0,0,2, and the first is 1,1,0, so D = q1 - A -
            // B.
            if (number == 10)
                Fix(C, x.q2 - x.e2, x.q2 + x.e2);
            else
                Fix(C, x.q2 / 4 - x.e2, x.q2 / 4 + x.e2);
            d_from(Relation::d_from_ab, x.q1, x.e1);
            const float t = std::min(x.e1 - x.p0 + x.dm + x.q1, x.am);
            hi[A] = hi[B] = t;
            // From A = q1 - B - D, with B at most t and D below 2t, A cannot be less than q1 - 3t
            // apart from the error; the same holds for B.
            lo[A] = lo[B] = std::max(x.p0, x.q1 - 3 * t - x.e1);
            hi[D] = std::min(std::sqrt(y * t * t), x.dm);
            hi[F] = std::min(std::sqrt(y * t * hi[C]), x.dm);
            hi[E] = std::min(2 * std::sqrt(hi[C] * t), x.cm);
            break;
        }
        case 13: {
            // Here the first line is 1,1,0 and the second 0,1,-1. No parameter is fixed; D and E
            // are both derived, and the limits of A, B and C follow from the two relations.
            const float m = 2 * std::max(x.bm, x.cm);
            lo[C] = std::max(x.q2 - x.bm - m - x.e2, x.p0);
            const float b_prime = std::max(x.q2 - x.cm - m - x.e2, x.p0);
            hi[C] = std::min(x.cm, m - b_prime + x.q2 + x.e2);
            hi[A] = std::min(x.dm - b_prime + x.e1 + x.q1, x.am);
            hi[B] = std::min({x.e1 - x.p0 + x.dm + x.q1, x.bm, m - lo[C] + x.q2 + x.e2});
            const float d_prime = 2 * std::max(hi[A], hi[B]);
            lo[A] = std::max(x.p0, x.q1 - d_prime - hi[B] - x.e1);
            lo[B] = std::max(b_prime, x.q1 - d_prime - hi[A] - x.e1);
            d_from(Relation::d_from_ab, x.q1, x.e1);
            search.relation_e = Relation::e_from_bc;
            search.e_ref = x.q2;
            search.e_tol = x.e2;
            Derived(E);
            hi[D] = std::min(std::sqrt(y * hi[A] * hi[B]), x.dm);
            hi[F] = std::min(std::sqrt(y * hi[A] * hi[C]), x.dm);
            hi[E] = std::min(2 * std::sqrt(hi[C] * hi[B]), x.cm);
            break;
        }
        default: {
            // The lines are 1,-1,0 and 1,1,0. Half their difference is D and half their sum is A +
            // B: with q1 = 0.020 and q2 = 0.030, D = 0.005 and A + B = 0.025. B is then derived
            // from A.
            const float t = (x.e1 + x.e2) / 2, mid = (x.q1 + x.q2) / 2;
            Fix(D, (x.q2 - x.q1) / 2 - t, (x.q2 - x.q1) / 2 + t);
            search.relation_b = Relation::b_from_a;
            search.b_ref = mid;
            search.b_tol = t;
            Derived(B);
            const float tt = std::min(x.am, t - x.p0 + mid);
            hi[A] = hi[B] = tt;
            lo[A] = lo[B] = std::max(x.p0, mid - tt - t);
            hi[E] = std::min(x.cm, 2 * std::sqrt(x.cm * tt));
            hi[F] = std::min(std::sqrt(y * x.cm * tt), x.dm);
            break;
        }
    }
}

// The hk0 and h,-k,0 pairs of observed lines that narrow D, with the Q up to which the pair's
// D still indexes all lines but one.
void Find_Hk0_Pairs() {
    // Q of h,k,0 and h,-k,0 lies at h^2 A + k^2 B plus and minus hk D, so such a pair is symmetric
    // about that mean and its distance gives D. a_mid, b_mid and the ranges of A and B must be
    // set, and A and B should be narrow, since their widths enter the tolerance.
    search.pairs.clear();
    const int N = job.n_search;
    const auto& q = job.q_obs;
    const auto& e = job.q_err;
    const float a_mid = search.a_mid, b_mid = search.b_mid;
    const float wa = search.range_hi[A] - search.range_lo[A];
    const float wb = search.range_hi[B] - search.range_lo[B];
    const float ha = wa / 2, hb = wb / 2;
    for (int h = 1; h <= 4; ++h)
        for (int k = 1; k <= 4; ++k) {
            if (h + k > 6) continue;
            const float fh = static_cast<float>(h), fk = static_cast<float>(k);
            const float qm = fh * fh * a_mid + fk * fk * b_mid;
            const float w = fh * fh * wa + fk * fk * wb;
            int i = 0;
            for (int n = 1; n <= N - 1 && i == 0; ++n)
                if (q[n] - e[n] < qm && qm < q[n + 1] + e[n + 1]) i = n;
            if (i == 0) continue;
            int j = i + 1;
            // Walks outwards from the two lines around the mean: j moves up while their sum is too
            // small, i moves down while it is too large or once a pair is taken. Each step moves
            // one index, so the walk ends at the edge of the lines.
            while (i >= 1 && j <= N) {
                const float diff = 2 * qm - q[i] - q[j];
                if (std::fabs(diff) < w + e[i] + e[j] && (i >= 5 || h + k <= 3)) {
                    if (search.pairs.size() < max_pairs) {
                        Hk0_Pair pair;
                        // For h = k = 1 with lines at 0.026 and 0.034, the mean is 0.030 and D =
                        // 0.008 / 2 = 0.004.
                        const float dc = (q[j] - q[i]) / (2 * fh * fk);
                        const float eps = (e[i] + e[j]) / 2;
                        pair.lower = std::max(0.0f, dc - eps);
                        pair.upper = dc + eps;
                        const float d_mid = (pair.lower + pair.upper) / 2;
                        const float hd = (pair.upper - pair.lower) / 2;
                        int failures = 0;
                        // Stays at the last searched line unless two lines cannot be indexed with
                        // l = 0. The second such line then sets the value, which Pair_Passes uses
                        // as the upper limit of C.
                        pair.q_fail = q[N];
                        for (int l = 1; l <= N && failures < 2; ++l) {
                            bool indexed = false;
                            for (int h2 = 0; h2 <= limits.h_max && !indexed; ++h2)
                                for (int k2 = -limits.k_max; k2 <= limits.k_max && !indexed; ++k2) {
                                    if (h2 + std::abs(k2) > 6) continue;
                                    const float a2 = static_cast<float>(h2 * h2);
                                    const float b2 = static_cast<float>(k2 * k2);
                                    const float ab = static_cast<float>(h2 * k2);
                                    // The tolerance adds the half widths of A, B and D, weighted
                                    // by the indices, to the line's own error, so any value inside
                                    // the three intervals counts.
                                    indexed =
                                        std::fabs(a2 * a_mid + b2 * b_mid + ab * d_mid - q[l]) <
                                        a2 * ha + b2 * hb + std::fabs(ab) * hd + e[l];
                                }
                            if (!indexed && ++failures == 2) pair.q_fail = q[l];
                        }
                        search.pairs.push_back(pair);
                    }
                    --i;
                } else if (diff < 0) {
                    --i;
                } else {
                    ++j;
                }
            }
        }
}

// For hypotheses that fix A and B, tries the narrow D intervals suggested by line pairs first, and
// the full D range only if they led to no kept cell.
void Pair_Passes() {
    const float y = metric_limit;
    auto& lo = search.range_lo;
    auto& hi = search.range_hi;
    search.a_mid = (lo[A] + hi[A]) / 2;
    search.b_mid = (lo[B] + hi[B]) / 2;
    Find_Hk0_Pairs();
    if (search.pairs.empty()) {
        Descend_Triclinic();
        return;
    }
    // The pair passes overwrite these limits in `search`, so the originals are kept for the next
    // pair and for the full pass.
    const float c_lo = lo[C], c_hi = hi[C], d_hi = hi[D], e_hi = hi[E], f_hi = hi[F];
    search.halved[D] = false;
    search.final_split[D] = true;
    for (const Hk0_Pair& pair : search.pairs) {
        lo[C] = c_lo;
        lo[D] = std::max(0.0f, pair.lower);
        hi[D] = std::min({std::sqrt(y * hi[A] * hi[B]), d_hi, pair.upper});
        // Pairs whose D interval lies outside the allowed range are skipped; the 1e-6 lets an
        // interval closed by rounding through.
        if (lo[D] > hi[D] + 1e-6f) continue;
        hi[C] = std::min(c_hi, pair.q_fail);
        if (lo[C] > hi[C] + 1e-6f) continue;
        // The limits of E and F depend on C, whose top has just been set for this pair.
        hi[E] = std::min(2 * std::sqrt(hi[B] * hi[C]), e_hi);
        hi[F] = std::min(std::sqrt(y * hi[A] * hi[C]), f_hi);
        Descend_Triclinic();
    }
    // Reached after all pairs have run, even if an early one kept a cell. The full pass needs D
    // halved again and its limits restored.
    if (search.stop) return;
    lo[C] = c_lo;
    hi[C] = c_hi;
    hi[E] = e_hi;
    hi[F] = f_hi;
    lo[D] = 0;
    hi[D] = d_hi;
    search.halved[D] = true;
    search.final_split[D] = false;
    Descend_Triclinic();
}

// The counters are cleared before each pass, so this prints those of the last pass run. The eighth
// counter is printed only when the last final level cut pieces.
void Report_Triclinic_Iterations() {
    auto counts = [&](int last, int indent) {
        std::string line = Blanks(indent);
        for (int l = 1; l <= last; ++l) line += Fmt_I(search.iterations[l], 10);
        return line;
    };
    if (trial.final_is_level7) {
        const std::string head = Blanks(20) + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL :";
        Print_Line(head);
        Print_Line(counts(7, 12));
        listing.Line(head);
        listing.Line(counts(7, 12));
    } else {
        Print_Line(Blanks(20) + "ITERATION NUMBER AT EACH DICHOTOMY :");
        Print_Line(counts(8, 1));
        listing.Line(Blanks(20) + "ITERATION NUMBER AT EACH DICHOTOMY : ");
        listing.Line(counts(8, 1));
        listing.Line("");
    }
}

}  // namespace

// Runs the hypotheses in turn, each from fresh ranges, until one of them has kept a cell. v_hi is
// an output too: without extended search it is lowered to job.v_max when that is smaller.
void Search_Triclinic(float& v_lo, float& v_hi) {
    limits = Search_Limits{8, 8, 8, 8, 8, 8, 8, 8, 8};
    trial.n_accepted = 0;
    search.stop = false;
    Reset_Found_List();
    search.vol2_hi = v_hi * v_hi;
    search.vol2_lo = v_lo * v_lo;
    search.vol2_cap = job.v_max * job.v_max;
    Line_Data x{};
    const int m = std::min(8, job.n_search);
    x.q1 = job.q_obs[1];
    x.e1 = job.q_err[1];
    x.q2 = job.q_obs[2];
    x.e2 = job.q_err[2];
    x.qm = job.q_obs[m] + job.q_err[m];
    // A quarter of the first line's Q, less its error, is the smallest A, B or C searched: an axis
    // line indexed with 2 has Q = 4A.
    x.p0 = (x.q1 - x.e1) / 4;
    x.am = x.bm = x.qm;
    x.cm = 2 * x.qm;
    x.dm = std::sqrt(metric_limit) * x.qm;
    // Each hypothesis appears once. Those taking the first line as 1,0,0 with an axial second
    // line, 5 and 6, come first.
    static const int order_first_line[14] = {5, 6, 1, 2, 7, 8, 9, 10, 3, 11, 4, 12, 13, 14};
    for (int n = 0; n < 14; ++n) {
        const int hypothesis = job.first_line_flag == 1 ? order_first_line[n] : n + 1;
        const int passes = job.unindexed_stepwise != 0 ? job.unindexed_limit_max : 1;
        for (int pass = 1; pass <= passes; ++pass) {
            // The limit rises from 1, the strictest value, to its maximum; job.unindexed_limit
            // keeps the last value after the search.
            if (job.unindexed_stepwise != 0) job.unindexed_limit = pass;
            search.iterations.fill(0);
            Set_Defaults(x);
            Apply_Hypothesis(hypothesis, x);
            if (hypothesis == 1 || hypothesis == 2 || hypothesis == 5 || hypothesis == 6)
                Pair_Passes();
            else
                Descend_Triclinic();
            if (job.extended_search == 0) v_hi = std::min(job.v_max, v_hi);
        }
        // Checked after all passes of a hypothesis, so a cell kept at a strict limit does not
        // cancel the looser passes of the same hypothesis.
        if (search.stop) break;
    }
    Report_Triclinic_Iterations();
}

}  // namespace ganterix
