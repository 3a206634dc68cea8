// The monoclinic dichotomy search in A = a sin(beta), b, C = c sin(beta) and beta, with its
// candidate lists. The cross term -2hl cos(beta)/(AC) makes the Q range of a triple depend on
// the sign of hl: the integer form serves hl >= 0, a decision over the box corners and edges
// the triples with h and l of opposite signs.
#include <cmath>

#include "candidate_lists.h"
#include "ganterix.h"

namespace ganterix {

namespace {

// The coefficients of one box, computed once per box by the search.
struct Mono_Box {
    // The suffix ranks the Q term, not the edge: qa_lo comes from the upper end of A, because s /
    // A^2 falls as A grows. For A from 8 to 10 the two values are 0.01 and 0.015625 times q_scale.
    Q_Int qa_lo = 0, qa_hi = 0, qb_lo = 0, qb_hi = 0, qc_lo = 0, qc_hi = 0;
    // In the p names the first letter gives the end of A and the second the end of C, so p_hl
    // belongs to A_hi and C_lo. The p values are plain 2 / (AC) terms; x_lo and x_hi already
    // contain a cosine.
    Q_Int x_lo = 0, x_hi = 0, p_hh = 0, p_ll = 0, p_lh = 0, p_hl = 0;
    // Cosines at the lower and upper beta of the box. The cosine falls with beta, so cos_lo is the
    // larger number; the range rules below rely on both being zero or negative, that is on beta
    // from 90 degrees up.
    float cos_lo = 0, cos_hi = 0;
    float a_lo = 0, a_hi = 0, c_lo = 0, c_hi = 0;
};

// Rounds toward zero, so a negative cross term moves up while a positive coefficient moves down.
Q_Int Trunc(float x) {
    return static_cast<Q_Int>(x);
}

// The edges are A, b and C, not a, b and c, and must be nonzero because they are divisors.
Mono_Box Coefficients(float a_lo, float a_hi, float b_lo, float b_hi, float c_lo, float c_hi,
                      float cos_lo, float cos_hi) {
    const float s = job.q_scale, s2 = s + s;
    Mono_Box b;
    b.qa_lo = Trunc(s / (a_hi * a_hi));
    b.qa_hi = Trunc(s / (a_lo * a_lo));
    b.qb_lo = Trunc(s / (b_hi * b_hi));
    b.qb_hi = Trunc(s / (b_lo * b_lo));
    b.qc_lo = Trunc(s / (c_hi * c_hi));
    b.qc_hi = Trunc(s / (c_lo * c_lo));
    // x_lo joins the cosine nearer zero with the largest A and C, giving the weakest cross term of
    // the box; x_hi joins the opposite ends and gives the strongest.
    b.x_lo = Trunc(cos_lo * s2 / (a_hi * c_hi));
    b.x_hi = Trunc(cos_hi * s2 / (a_lo * c_lo));
    b.p_hh = Trunc(s2 / (a_hi * c_hi));
    b.p_ll = Trunc(s2 / (a_lo * c_lo));
    b.p_lh = Trunc(s2 / (a_lo * c_hi));
    b.p_hl = Trunc(s2 / (a_hi * c_lo));
    b.cos_lo = cos_lo;
    b.cos_hi = cos_hi;
    b.a_lo = a_lo;
    b.a_hi = a_hi;
    b.c_lo = c_lo;
    b.c_hi = c_hi;
    return b;
}

// Qmin and Qmax of a triple over the box; `second_stage` swaps the rules after steps 2 and 3
// of the decision, as the second stage of the level-1 build does.
void Mono_Range(const Mono_Box& b, const Hkl& t, bool second_stage, Q_Int& q_min, Q_Int& q_max) {
    const Q_Int h2 = Q_Int{t.h} * t.h, k2 = Q_Int{t.k} * t.k, l2 = Q_Int{t.l} * t.l;
    const Q_Int hl = Q_Int{t.h} * t.l;
    const Q_Int b_min = b.qb_lo * k2, b_max = b.qb_hi * k2;
    // With the cosine at or below zero, -x * hl adds to Q here, so the terms all rise together.
    // Taking the low or the high coefficient in each term therefore bounds the sum, and no corner
    // has to be compared.
    if (hl >= 0) {
        q_min = b.qa_lo * h2 + b_min + b.qc_lo * l2 - b.x_lo * hl;
        q_max = b.qa_hi * h2 + b.qb_hi * k2 + b.qc_hi * l2 - b.x_hi * hl;
        return;
    }
    // From here h and l are both nonzero, so the divisions by fh and fl below are defined. The
    // cross term now lowers Q while the squares raise it, so a longer edge may either raise or
    // lower Q, and the minimum can lie inside an edge of the box.
    const float fh = static_cast<float>(t.h), fl = static_cast<float>(t.l);
    const float fhl = static_cast<float>(hl);
    // Corners: at A_hi the a coefficient is qa_lo, at C_hi the c coefficient is qc_lo.
    auto corner = [&](bool a_high, bool c_high, float c, Q_Int b_term) {
        const Q_Int qa = a_high ? b.qa_lo : b.qa_hi, qc = c_high ? b.qc_lo : b.qc_hi;
        const Q_Int p = a_high ? (c_high ? b.p_hh : b.p_hl) : (c_high ? b.p_lh : b.p_ll);
        return Trunc(static_cast<float>(qa * h2 + b_term + qc * l2) -
                     (static_cast<float>(p) * c) * fhl);
    };
    // The k term does not depend on A, C or beta, so its own minimum or maximum can simply be
    // added. Minima are taken at cos_hi and maxima at cos_lo, because for negative hl Q rises with
    // the cosine.
    auto v_min = [&](bool a_high, bool c_high, float c) {
        return corner(a_high, c_high, c, b_min);
    };
    auto v_max = [&](bool a_high, bool c_high, float c) {
        return corner(a_high, c_high, c, b_max);
    };
    const float s = job.q_scale;
    const float sin2 = s * (1 - b.cos_hi * b.cos_hi);
    // Minimum of Q along an edge of the box when the turning point lies on it. With C fixed, Q is
    // least at 1/A = l cos(beta) / (hC), and putting that back leaves (l/C)^2 sin^2(beta) plus the
    // k term. e_a is the same with the roles of A and C exchanged.
    const Q_Int e_c = Trunc(static_cast<float>(b_min) + sin2 * (fl / b.c_hi) * (fl / b.c_hi));
    const Q_Int e_a = Trunc(static_cast<float>(b_min) + sin2 * (fh / b.a_hi) * (fh / b.a_hi));
    // Cosines at which the turning point reaches an end of an edge. r1 and r2 are hC/(Al) for C_hi
    // at A_lo and A_hi, r3 and r4 the same for C_lo; r5 to r8 are Al/(hC) for the edges along C.
    // In each pair the first value is the lower, as all are negative.
    const float r1 = (fh * b.c_hi) / (b.a_lo * fl), r2 = (fh * b.c_hi) / (b.a_hi * fl);
    const float r3 = (fh * b.c_lo) / (b.a_lo * fl), r4 = (fh * b.c_lo) / (b.a_hi * fl);
    const float r5 = (b.a_hi * fl) / (fh * b.c_lo), r6 = (b.a_hi * fl) / (fh * b.c_hi);
    const float r7 = (b.a_lo * fl) / (fh * b.c_lo), r8 = (b.a_lo * fl) / (fh * b.c_hi);
    // Picks the larger of the corners A_lo and A_hi at C_lo. Their difference in Q has the factor
    // 1/A_lo + 1/A_hi - 2l cos(beta) / (hC_lo), so A_hi wins when that is negative.
    auto rule_m = [&]() {
        return 1 / b.a_lo + 1 / b.a_hi < (2 * fl * b.cos_lo) / (fh * b.c_lo)
                   ? v_max(true, false, b.cos_lo)
                   : v_max(false, false, b.cos_lo);
    };
    // The same comparison along C: at A_lo it chooses between C_lo and C_hi, with C_lo taken on a
    // tie.
    auto rule_n = [&]() {
        return 1 / b.c_hi + 1 / b.c_lo >= (2 * fh * b.cos_lo) / (b.a_lo * fl)
                   ? v_max(false, false, b.cos_lo)
                   : v_max(false, true, b.cos_lo);
    };
    // f1 and f2 keep the side on which cos_hi missed the turning interval, 0 for below and 1 for
    // above; the corner choice at the end needs them.
    int f1 = 0, f2 = 0;
    // Example: h = 1, k = 0, l = -5, A from 8 to 10 and C_hi = 10 give r1 = -0.25 and r2 = -0.2. A
    // cos_hi of -0.22 lies between them, so the minimum is e_c = (1 - 0.0484) * 0.25 = 0.2379
    // times q_scale, slightly below the 0.238 of the corner at A_hi.
    if (r1 > b.cos_hi) {
        f1 = 0;
    } else if (b.cos_hi > r2) {
        f1 = 1;
    } else {
        q_min = e_c;
        q_max = rule_m();
        return;
    }
    // The turning point lies on the C_lo edge, yet the minimum is read at the corner A_hi, C_hi.
    // The stage changes the rule for the maximum and leaves the minimum as it is.
    if (!(r3 > b.cos_hi) && !(b.cos_hi > r4)) {
        q_min = v_min(true, true, b.cos_hi);
        q_max = second_stage ? rule_n() : rule_m();
        return;
    }
    // Turning point along C at A_hi; if it falls within the edge, e_a is the minimum.
    if (r5 > b.cos_hi) {
        f2 = 0;
    } else if (b.cos_hi > r6) {
        f2 = 1;
    } else {
        q_min = e_a;
        q_max = second_stage ? rule_m() : rule_n();
        return;
    }
    if (!(r7 > b.cos_hi) && !(b.cos_hi > r8)) {
        q_min = v_min(true, true, b.cos_hi);
        q_max = rule_n();
        return;
    }
    // None of the four edges holds a turning point at cos_hi once this line is reached, so both
    // ends of the range are corner values. The order of the tests matters, since the f1 and f2
    // cases assume that the first condition failed.
    if (b.cos_lo < r5 || !(r8 < b.cos_lo)) {
        q_min = v_min(true, false, b.cos_hi);
        q_max = v_max(false, true, b.cos_lo);
    } else if (f1 == 0) {
        q_min = v_min(false, true, b.cos_hi);
        q_max = rule_m();
    } else if (f2 == 0) {
        q_min = v_min(true, false, b.cos_hi);
        q_max = v_max(false, false, b.cos_lo);
    } else {
        q_min = v_min(true, true, b.cos_hi);
        q_max = rule_m();
    }
}

// The level-1 lists; lines 6..M are counted by the caller. False when lines 1 to 5 alone
// already leave too many lines unindexed.
bool Build_Candidates_Monoclinic(const Mono_Box& b, int level) {
    const int N = job.n_search, M = job.n_lines;
    candidates.unindexed[level] = 0;
    for (int i = 1; i <= M; ++i) candidates.list[level][i].clear();
    // Walks the triples up to the given index limits and offers them to the lines. bound is the
    // highest line of the stage, used to discard triples whose whole range lies above it.
    auto stage = [&](int h_lim, int k_lim, int l_lim, int bound, bool second) {
        // For h = 0 the sign of l does not change Q, so l starts at 0 there; for h > 0 both signs
        // are needed. A negative h would only repeat a triple with all signs reversed.
        for (int h = 0; h <= h_lim; ++h)
            for (int k = 0; k <= k_lim; ++k)
                for (int l = h == 0 ? 0 : -l_lim; l <= l_lim; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const Hkl t{h, k, l};
                    Q_Int q_min = 0, q_max = 0;
                    Mono_Range(b, t, second, q_min, q_max);
                    if (q_min - job.iq_err[bound] > job.iq_obs[bound]) {
                        // For hl >= 0 the lower bound grows with l, so the rest of the row is out
                        // of reach too. For negative hl the loop is still moving toward l = 0 and
                        // Q may fall again, so leaving the row would lose triples.
                        if (h * l >= 0) break;
                        continue;
                    }
                    if (!second) {
                        if (q_max + job.iq_err[1] < job.iq_obs[1]) continue;
                        Collect(t, q_min, q_max, 1, 5, level);
                        continue;
                    }
                    // Lines after N may be those that Check_First_Lines moved back. It puts the
                    // first one dropped last, so their Q falls from N + 1 to M; line M is then the
                    // lowest to test, and the range is handed to Collect from M down to N + 1.
                    if (M > N && q_max + job.iq_err[M] < job.iq_obs[M]) continue;
                    if (N >= 6 && q_max + job.iq_err[6] >= job.iq_obs[6])
                        Collect(t, q_min, q_max, 6, N, level);
                    if (M > N) Collect(t, q_min, q_max, M, N + 1, level);
                }
    };
    stage(limits.h_max5, limits.k_max5, limits.l_max5, 5, false);
    // The limit is the first count that rejects: with a limit of 2, one empty line is tolerated.
    // Counting here avoids the larger second stage for boxes that already fail.
    for (int i = 1; i <= 5; ++i)
        if (candidates.list[level][i].empty() &&
            ++candidates.unindexed[level] == job.unindexed_limit)
            return false;
    stage(limits.h_max, limits.k_max, limits.l_max, N, true);
    return true;
}

// Passes the ranges of the smaller box to Refine_Level, whose verdict is returned. The first-stage
// rules apply here to every triple, whichever line it belongs to.
bool Refine_Candidates_Monoclinic(const Mono_Box& b, int level) {
    return Refine_Level(level, [&](const Hkl& t, Q_Int& q_min, Q_Int& q_max) {
        Mono_Range(b, t, false, q_min, q_max);
    });
}

// Two neighbouring lines left with the same single triple count as one more unindexed line.
bool Coincident_Lines_Pass(int level) {
    // extra stays local, so the stored count of unindexed lines is not changed. Three neighbouring
    // lines sharing one triple add two; with one line already unindexed and a limit of 2, the
    // first such pair rejects the box.
    int extra = 0;
    const auto& lists = candidates.list[level];
    for (int u = 1; u <= job.n_lines - 1; ++u) {
        if (lists[u].size() == 1 && lists[u + 1].size() == 1 && lists[u][0] == lists[u + 1][0] &&
            candidates.unindexed[level] + ++extra == job.unindexed_limit)
            return false;
    }
    return true;
}

// The index limits of an edge of the level-1 box: lines 5, N and all lines read.
void Edge_Limits(float x_hi, int& max5, int& max, int& max_all) {
    // Finds the first order n whose spacing x_hi / n is no longer above that of the line. For x_hi
    // = 10 and d = 3, order 3 gives 3.33 and order 4 gives 2.5, so 4 is returned. If no order up
    // to `to` qualifies, the result is to + 1.
    auto smallest = [&](int from, int to, int line) {
        for (int n = from; n <= to; ++n)
            if (x_hi / static_cast<float>(n) <= job.d_obs[line]) return n;
        return to + 1;
    };
    max5 = smallest(1, 10, 5);
    max = smallest(max5, 20, job.n_search);
    max_all = job.n_read > job.n_lines ? smallest(max5, 20, job.n_read) : max;
}

// State of one search. Arrays are indexed by level 1 to 7, leaving slot 0 unused. trial_beta is in
// radians and belongs with trial.a, trial.b and trial.c, which together hold the cell that
// Repeated compares with.
struct Monoclinic_Search {
    std::array<int, 8> iterations{};
    std::array<float, 8> beta_step{};
    float trial_beta = 3.0f;

    // True when the lower corner of a box lies close to the remembered cell in all four
    // parameters, so the same solution is not worked out again from neighbouring boxes. The beta
    // tolerance of 0.009 rad is about half a degree.
    bool Repeated(float a_lo, float b_lo, float c_lo, float beta_lo) const {
        return std::fabs(a_lo - trial.a) < 0.1f && std::fabs(b_lo - trial.b) < 0.1f &&
               std::fabs(c_lo - trial.c) < 0.1f && std::fabs(beta_lo - trial_beta) < 0.009f;
    }
    // A box counts as already covered only if its upper ends fit within all three previous maxima;
    // one that sticks out along a single edge is still searched.
    static bool Inside_Previous(float a_hi, float b_hi, float c_hi) {
        return job.mono_full_pass == 0 && a_hi <= job.prev_a_max && b_hi <= job.prev_b_max &&
               c_hi <= job.prev_c_max;
    }

    // Turns a surviving level-7 box into one trial cell at its centre, hence the half steps of
    // level 7.
    void Hand_Over(float beta_lo, float a_lo, float b_lo, float c_lo) {
        const float beta = beta_lo + 0.5f * beta_step[7];
        const float a = a_lo + 0.5f * job.step[7], b = b_lo + 0.5f * job.step[7],
                    c = c_lo + 0.5f * job.step[7];
        // The remembered cell is saved first because the trial overwrites it. On a result of -1000
        // it is put back, so a failed trial does not change what Repeated skips.
        const float ra = trial.a, rb = trial.b, rc = trial.c, rbeta = trial_beta;
        trial.b = b;
        trial.c = c;
        trial_beta = beta;
        trial.a = a;
        trial.beta = beta * job.rad_to_deg;
        Evaluate_Trial_Cell(5, 4);
        if (trial.result == -1000.0f) {
            trial.a = ra;
            trial.b = rb;
            trial.c = rc;
            trial_beta = rbeta;
        } else {
            // The factor sin(beta) brings the edges to the A and C scale of the box corners, which
            // Repeated needs for its comparison.
            trial.a *= std::sin(trial_beta);
            trial.c *= std::sin(trial_beta);
            Write_Solution_Separator();
        }
    }

    // Halves the box of the level above in beta, A, b and C, giving up to 16 smaller boxes, and
    // goes depth first: a survivor is followed down to level 7 before its neighbour is tried. The
    // cheap geometric tests come before the coefficients and the list work.
    void Examine(float beta_lo, float a_lo, float b_lo, float c_lo, int level) {
        const float w = job.step[level], wb = beta_step[level];
        for (int ib = 0; ib <= 1; ++ib) {
            const float bl = beta_lo + static_cast<float>(ib) * wb, bh = bl + wb;
            const float sin_lo = std::sin(bl), cos_lo = std::cos(bl);
            const float sin_hi = std::sin(bh), cos_hi = std::cos(bh);
            for (int ia = 0; ia <= 1; ++ia) {
                const float al = a_lo + static_cast<float>(ia) * w, ah = al + w;
                // al / sin_lo is the smallest a of the box for beta from 90 degrees up, so the
                // upper half of A would exceed the limit as well.
                if (level == 2 && al / sin_lo >= job.mono_a_limit) break;
                for (int jb = 0; jb <= 1; ++jb) {
                    const float b_l = b_lo + static_cast<float>(jb) * w, b_h = b_l + w;
                    for (int kc = 0; kc <= 1; ++kc) {
                        const float cl = c_lo + static_cast<float>(kc) * w;
                        // Exchanging a and c describes the same lattice, so boxes lying wholly at
                        // C >= A are left out.
                        if (cl >= ah) break;
                        if (Repeated(al, b_l, cl, bl)) continue;
                        // The volume is A b C / sin(beta). Lower edges with sin_lo give the
                        // smallest volume, for example 10 * 5 * 8 / 0.866 = 462 at 120 degrees. A
                        // larger C only increases it, which is why this test breaks, while the
                        // test against the lower shell limit continues.
                        if (b_l * cl * al / sin_lo > job.v_shell_hi) break;
                        const float ch = cl + w;
                        if (Inside_Previous(ah, b_h, ch)) continue;
                        if (b_h * ah * ch / sin_hi < job.v_shell_lo) continue;
                        const Mono_Box box = Coefficients(al, ah, b_l, b_h, cl, ch, cos_lo, cos_hi);
                        // The refinement must come first, as the coincidence check reads the lists
                        // and the count of this level.
                        if (!Refine_Candidates_Monoclinic(box, level)) continue;
                        if (!Coincident_Lines_Pass(level)) continue;
                        ++iterations[level];
                        if (level < 7)
                            Examine(bl, al, b_l, cl, level + 1);
                        else
                            Hand_Over(bl, al, b_l, cl);
                    }
                }
            }
        }
    }
};

// The console and listing forms differ only in their blanks. The limits arrive in radians.
std::string Angle_Range_Text(float lo, float hi, bool console) {
    const std::string lo_text = Fmt_F(lo * job.rad_to_deg, 7, 3);
    const std::string hi_text = Fmt_F(hi * job.rad_to_deg, 7, 3);
    if (console)
        return "  ANGLE RANGE SCANNED :  BETA MIN=" + lo_text + "  Deg.  BETA MAX=" + hi_text +
               " Deg.";
    return Blanks(3) + "ANGLE RANGE SCANNED :" + Blanks(2) + "BETA MIN=" + lo_text +
           " Deg.  BETA MAX=" + hi_text + " Deg.";
}

}  // namespace

// Lays the level-1 grid over beta, A, b and C and passes the lower corner of each surviving box to
// Examine. The n arguments are the last step numbers, since the loops include them.
void Search_Monoclinic(float a_start, int n_a, int n_b, float c_start, int n_c, float beta_max,
                       float beta_min, float b_start) {
    Monoclinic_Search search;
    // Halving from 5 degrees at level 1 leaves 5 / 64 = 0.078 degrees at level 7.
    search.beta_step[1] = 5 * job.deg_to_rad;
    for (int l = 2; l <= 7; ++l)
        search.beta_step[l] = search.beta_step[1] * std::pow(0.5f, static_cast<float>(l - 1));
    trial.n_accepted = 0;
    // Starting values meant to lie far from real boxes, so that Repeated does not skip any before
    // a solution is found.
    trial.a = trial.b = trial.c = 100.0f;
    search.trial_beta = 3.0f;
    const float s1 = job.step[1];
    // The quotient is truncated but the loop includes n_beta, so a remainder still gets a slice: a
    // span of 12 degrees gives 2 and three slices, the last reaching beyond beta_max. For an exact
    // multiple the break below stops the surplus slice.
    const int n_beta = static_cast<int>((beta_max - beta_min) / search.beta_step[1]);
    for (int r = 0; r <= n_beta; ++r) {
        const float beta_lo = beta_min + static_cast<float>(r) * search.beta_step[1];
        if (static_cast<double>(beta_lo) >= static_cast<double>(beta_max) - 1e-12) break;
        const float beta_hi = beta_lo + search.beta_step[1];
        Print_Line(Angle_Range_Text(beta_lo, beta_hi, true));
        listing.Line(Angle_Range_Text(beta_lo, beta_hi, false));
        const float sin_lo = std::sin(beta_lo), cos_lo = std::cos(beta_lo);
        const float sin_hi = std::sin(beta_hi), cos_hi = std::cos(beta_hi);
        for (int ia = 0; ia <= n_a; ++ia) {
            const float a_lo = a_start + static_cast<float>(ia) * s1;
            if (a_lo / sin_lo >= job.mono_a_limit) break;
            const float a_hi = a_lo + s1;
            // The index limits are shared state read by Build_Candidates_Monoclinic, so h, k and l
            // limits must be set for the current box before it is called.
            Edge_Limits(a_hi, limits.h_max5, limits.h_max, limits.h_max_all);
            for (int jb = 0; jb <= n_b; ++jb) {
                const float b_lo = b_start + static_cast<float>(jb) * s1, b_hi = b_lo + s1;
                // Drops the box when even its largest a and its largest b stay below edge_min.
                if (!(a_hi / sin_hi >= job.edge_min || b_hi >= job.edge_min)) continue;
                Edge_Limits(b_hi, limits.k_max5, limits.k_max, limits.k_max_all);
                for (int kc = 0; kc <= n_c; ++kc) {
                    const float c_lo = c_start + static_cast<float>(kc) * s1;
                    if (c_lo >= a_hi) break;
                    if (search.Repeated(a_lo, b_lo, c_lo, beta_lo)) continue;
                    const float c_hi = c_lo + s1;
                    if (Monoclinic_Search::Inside_Previous(a_hi, b_hi, c_hi)) continue;
                    const float v_lo = b_lo * c_lo * a_lo / sin_lo;
                    // v_max applies unless the extended search is on; the upper shell limit
                    // applies in either case.
                    if ((job.extended_search == 0 && v_lo > job.v_max) || v_lo > job.v_shell_hi)
                        break;
                    if (b_hi * a_hi * c_hi / sin_hi < job.v_shell_lo) continue;
                    Edge_Limits(c_hi, limits.l_max5, limits.l_max, limits.l_max_all);
                    const Mono_Box box =
                        Coefficients(a_lo, a_hi, b_lo, b_hi, c_lo, c_hi, cos_lo, cos_hi);
                    if (!Build_Candidates_Monoclinic(box, 1)) continue;
                    if (candidates.unindexed[1] == job.unindexed_limit) continue;
                    bool rejected = false;
                    for (int i = 6; i <= job.n_lines && !rejected; ++i)
                        rejected = candidates.list[1][i].empty() &&
                                   ++candidates.unindexed[1] == job.unindexed_limit;
                    if (rejected || !Coincident_Lines_Pass(1)) continue;
                    ++search.iterations[1];
                    search.Examine(beta_lo, a_lo, b_lo, c_lo, 2);
                }
            }
        }
    }
    Report_Level_Counts(search.iterations);
}

}  // namespace ganterix
