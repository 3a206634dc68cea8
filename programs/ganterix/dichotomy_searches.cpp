// The dichotomy searches of the cubic, tetragonal, hexagonal and orthorhombic systems: boxes of
// cell edges are halved while every line but a tolerated few keeps an index triple whose Q
// window overlaps the line's.
#include <cmath>
#include <cstdint>

#include "candidate_lists.h"
#include "ganterix.h"

namespace ganterix {

namespace {

// Each search walks a grid of edge boxes job.step[1] wide, drops those outside the volume shell,
// and fills the level-1 candidate lists for the rest. Examine then splits a surviving box in two
// along each edge and calls itself through levels 2 to 7, where every level filters the lists of
// the level above. At level 7 the middle of the box goes to Evaluate_Trial_Cell as a trial cell.
// The searches share job, limits, candidates and trial, so Set_Limits has to run before Build, and
// Build before Examine.
Q_Int Coefficient(float scale, float edge) {
    return static_cast<Q_Int>(scale / (edge * edge));
}

// Slot 0 stays untouched, as lines are numbered from 1. The count is reset with the lists because
// Too_Many_Unindexed adds to it instead of starting afresh.
void Clear_Level(int level) {
    candidates.unindexed[level] = 0;
    for (int i = 1; i <= job.n_lines; ++i) candidates.list[level][i].clear();
}

// Counts the lines first..last without candidates; true when the limit is reached.
bool Too_Many_Unindexed(int first, int last, int level) {
    for (int i = first; i <= last; ++i) {
        // The count carries over from one call to the next on the same level, so empty lines among
        // 1 to 5 still weigh when the later lines are counted. With a limit of 2, one empty line
        // is tolerated and the second rejects the box.
        if (candidates.list[level][i].empty() &&
            ++candidates.unindexed[level] == job.unindexed_limit)
            return true;
    }
    return false;
}

// A triple of the first stage (lines 1 to 5); false when the l loop is to end.
bool Offer_To_First_Lines(const Hkl& t, Q_Int q_min, Q_Int q_max) {
    if (q_min - job.iq_err[5] > job.iq_obs[5]) return false;
    if (q_max + job.iq_err[1] >= job.iq_obs[1]) Collect(t, q_min, q_max, 1, 5, 1);
    return true;
}

// A triple of the second stage (lines 6 to N, then M down to N + 1); false when the l loop is
// to end.
bool Offer_To_Other_Lines(const Hkl& t, Q_Int q_min, Q_Int q_max) {
    const int N = job.n_search, M = job.n_lines;
    if (q_min - job.iq_err[N] > job.iq_obs[N]) return false;
    if (M > N && q_max + job.iq_err[M] < job.iq_obs[M]) return true;
    if (N >= 6 && q_max + job.iq_err[6] >= job.iq_obs[6]) Collect(t, q_min, q_max, 6, N, 1);
    // The same guard is needed here: with M equal to N the run would go upwards from N to N + 1
    // and touch a line outside the range.
    if (M > N) Collect(t, q_min, q_max, M, N + 1, 1);
    return true;
}

// The level-1 lists of a box: lines 1 to 5 from the triples up to the "5" limits, then the
// other lines from the triples up to the full limits. The shape of the index loops is the
// system's: h from 1 (cubic) or 0, k up to h or up to its limit, l up to k or up to its limit;
// `row_ends` tells whether the (h, k) row already lies beyond the bounding line.
template <typename Range, typename Row_Ends>
bool Build_First_Level(int h_first, bool k_up_to_h, bool l_up_to_k, const Range& range,
                       const Row_Ends& row_ends) {
    Clear_Level(1);
    auto stage = [&](int h_lim, int k_lim, int l_lim, int bounding_line, auto offer) {
        for (int h = h_first; h <= h_lim; ++h)
            for (int k = 0; k <= (k_up_to_h ? h : k_lim); ++k) {
                // This leaves the k loop, not just the row: a larger k gives a still larger
                // smallest Q, so the remaining rows of this h are beyond the line too.
                if (row_ends(h, k, bounding_line)) break;
                for (int l = 0; l <= (l_up_to_k ? k : l_lim); ++l) {
                    // The triple 0 0 0 has Q = 0 and stands for no reflection.
                    if (h == 0 && k == 0 && l == 0) continue;
                    const Hkl t{h, k, l};
                    Q_Int q_min, q_max;
                    range(t, q_min, q_max);
                    if (!offer(t, q_min, q_max)) break;
                }
            }
    };
    // The five-line stage has the smaller index limits and can reject the box before the full
    // sweep is paid for. The second stage starts again from the lowest indices, but feeds other
    // lines, so no list receives a triple twice.
    stage(limits.h_max5, limits.k_max5, limits.l_max5, 5, Offer_To_First_Lines);
    if (Too_Many_Unindexed(1, 5, 1)) return false;
    stage(limits.h_max, limits.k_max, limits.l_max, job.n_search, Offer_To_Other_Lines);
    return !Too_Many_Unindexed(6, job.n_lines, 1);
}

// For systems whose rows are ended by the l loop's own test; it fills the Row_Ends place and lets
// every row run.
bool No_Row_Test(int, int, int) {
    return false;
}

// From h/a <= 1/d follows h <= a/d. The upper edge is used so that the limit holds for the whole
// box: an edge of 10.4 and d = 3.0 give 3.46, cut to 3.
int Limit_From(float edge_hi, int line) {
    return static_cast<int>(edge_hi / job.d_obs[line]);
}

// The index limits of one edge of a level-1 box: for the first five lines, for the lines of
// the search and for all lines read.
void Set_Limits(float edge_hi, int& max5, int& max, int& max_all) {
    max5 = Limit_From(edge_hi, 5);
    max = Limit_From(edge_hi, job.n_search);
    // The third limit differs from the second when more lines were read than are kept in n_lines.
    // The index loops here use the first two; this one is just stored.
    max_all = job.n_read > job.n_lines ? Limit_From(edge_hi, job.n_read) : max;
}

// ---- Cubic ------------------------------------------------------------------------------

struct Cubic_Search {
    // Boxes that passed the filter, by level 1 to 7; slot 0 is unused. Level 1 is counted by the
    // outer search, the others by Examine.
    std::array<int, 8> iterations{};

    static void Range(Q_Int q_hi, Q_Int q_lo, const Hkl& t, Q_Int& q_min, Q_Int& q_max) {
        // All permutations of h, k, l give the same n, which is why Build needs h >= k >= l alone.
        // For 2 1 0, n is 5, and coefficients of 640000 and 1000000 give a window from 3200000 to
        // 5000000.
        const Q_Int n = t.h * t.h + t.k * t.k + t.l * t.l;
        q_min = q_lo * n;
        q_max = q_hi * n;
    }

    bool Build(Q_Int q_hi, Q_Int q_lo) {
        return Build_First_Level(
            1, true, true, [&](const Hkl& t, Q_Int& a, Q_Int& b) { Range(q_hi, q_lo, t, a, b); },
            No_Row_Test);
    }

    // Expects the lists of level - 1 to belong to the box starting at a_lo. Refine_Level writes to
    // its own level and deeper calls to deeper ones, so the parent's lists are still whole when
    // the second half is tried.
    void Examine(float a_lo, int level) {
        const float step = job.step[level];
        for (int j = 1; j <= 2; ++j) {
            const float lo = a_lo + static_cast<float>(j - 1) * step;
            // Skips boxes whose lower edge is within 0.25 of the last accepted cell, which would
            // mostly lead to the same solution again.
            if (std::fabs(lo - trial.a) < 0.25f) continue;
            const float hi = lo + step;
            // The second half has the larger edge, so a lower volume above the shell ends the
            // loop; a box wholly below the shell is merely passed over, as the next one may reach
            // it.
            if (lo * lo * lo > job.v_shell_hi) break;
            if (hi * hi * hi < job.v_shell_lo) continue;
            // The smaller edge gives the larger coefficient, hence lo for q_hi. At a scale of 1e8,
            // edges of 10 and 12.5 give 1000000 and 640000.
            const Q_Int q_hi = Coefficient(job.q_scale, lo), q_lo = Coefficient(job.q_scale, hi);
            if (!Refine_Level(
                    level, [&](const Hkl& t, Q_Int& a, Q_Int& b) { Range(q_hi, q_lo, t, a, b); }))
                continue;
            ++iterations[level];
            if (level < 7) {
                Examine(lo, level + 1);
            } else {
                // trial.a is both the cell to evaluate and the reference of the 0.25 test. A
                // result of -1000 marks a rejected cell, and the old value is put back so that a
                // rejected cell does not shadow its neighbours.
                const float remembered = trial.a;
                trial.a = lo + 0.5f * job.step[7];
                Evaluate_Trial_Cell(1, 1);
                if (trial.result == -1000.0f)
                    trial.a = remembered;
                else
                    Write_Solution_Separator();
            }
        }
    }
};

// ---- Tetragonal and hexagonal -------------------------------------------------------------

struct Uniaxial_Search {
    // Above 0 means hexagonal, otherwise tetragonal. It selects the index form, the Q scale, the
    // volume factor and the system number of the evaluation, so it must be set before any other
    // member is used.
    int kind = -1;
    std::array<int, 8> iterations{};

    Q_Int F(const Hkl& t) const {
        return kind > 0 ? t.h * t.h + t.h * t.k + t.k * t.k : t.h * t.h + t.k * t.k;
    }
    // The hexagonal Q is 4/3 (h² + hk + k²)/a² + l²/c²; the 4/3 is put into the a coefficient,
    // while c keeps the plain scale.
    float Scale() const { return kind > 0 ? job.q_scale * 1.3333334f : job.q_scale; }
    // The cell volume is this factor times a²c; for hexagonal axes it is the sine of 120 degrees.
    float Shape() const { return kind > 0 ? 0.8660254f : 1.0f; }

    struct Box {
        Q_Int qa_hi, qa_lo, qc_hi, qc_lo;
    };
    void Range(const Box& b, const Hkl& t, Q_Int& q_min, Q_Int& q_max) const {
        const Q_Int f = F(t), l2 = t.l * t.l;
        q_min = b.qa_lo * f + b.qc_lo * l2;
        q_max = b.qa_hi * f + b.qc_hi * l2;
    }

    // Exchanging h and k leaves Q unchanged, so k stops at h, while l runs to its own limit. h
    // starts at 0 to let the 0 0 l triples in.
    bool Build(const Box& b) const {
        return Build_First_Level(
            0, true, false, [&](const Hkl& t, Q_Int& x, Q_Int& y) { Range(b, t, x, y); },
            No_Row_Test);
    }

    void Examine(float a_lo, float c_lo, int level) {
        const float step = job.step[level];
        const float f = Shape();
        for (int i = 1; i <= 2; ++i) {
            const float al = a_lo + static_cast<float>(i - 1) * step, ah = al + step;
            const Q_Int qa_hi = Coefficient(Scale(), al), qa_lo = Coefficient(Scale(), ah);
            for (int j = 1; j <= 2; ++j) {
                const float cl = c_lo + static_cast<float>(j - 1) * step, ch = cl + step;
                // Both edges must be close to the accepted cell; a box sharing just one of them is
                // still examined.
                if (std::fabs(al - trial.a) < 0.25f && std::fabs(cl - trial.c) < 0.25f) continue;
                // The last level tests against job.v_max instead of the shell's upper end.
                // Breaking leaves the c loop alone, since the next c is larger; the next a is
                // still tried.
                if (f * al * al * cl > (level < 7 ? job.v_shell_hi : job.v_max)) break;
                if (f * ah * ah * ch < job.v_shell_lo) continue;
                const Box b{qa_hi, qa_lo, Coefficient(job.q_scale, cl),
                            Coefficient(job.q_scale, ch)};
                if (!Refine_Level(level,
                                  [&](const Hkl& t, Q_Int& x, Q_Int& y) { Range(b, t, x, y); }))
                    continue;
                ++iterations[level];
                if (level < 7) {
                    Examine(al, cl, level + 1);
                    continue;
                }
                const float ra = trial.a, rc = trial.c;
                trial.a = al + 0.5f * job.step[7];
                trial.c = cl + 0.5f * job.step[7];
                Evaluate_Trial_Cell(kind > 0 ? 3 : 2, 2);
                if (trial.result == -1000.0f) {
                    trial.a = ra;
                    trial.c = rc;
                } else {
                    Write_Solution_Separator();
                }
            }
        }
    }
};

// ---- Orthorhombic ---------------------------------------------------------------------------

struct Orthorhombic_Search {
    std::array<int, 8> iterations{};

    struct Box {
        Q_Int qa_hi, qa_lo, qb_hi, qb_lo, qc_hi, qc_lo;
    };
    static void Range(const Box& b, const Hkl& t, Q_Int& q_min, Q_Int& q_max) {
        const Q_Int h2 = t.h * t.h, k2 = t.k * t.k, l2 = t.l * t.l;
        q_min = b.qa_lo * h2 + b.qb_lo * k2 + b.qc_lo * l2;
        q_max = b.qa_hi * h2 + b.qb_hi * k2 + b.qc_hi * l2;
    }

    // Here a row (h, k) ends the k loop once its smallest Q lies beyond the bounding line.
    static bool Build(const Box& b) {
        return Build_First_Level(
            0, false, false, [&](const Hkl& t, Q_Int& x, Q_Int& y) { Range(b, t, x, y); },
            [&](int h, int k, int line) {
                return b.qa_lo * h * h + b.qb_lo * k * k - job.iq_err[line] > job.iq_obs[line];
            });
    }

    void Examine(float a_lo, float b_lo, float c_lo, int level) {
        const float step = job.step[level];
        for (int i = 1; i <= 2; ++i) {
            const float al = a_lo + static_cast<float>(i - 1) * step, ah = al + step;
            for (int j = 1; j <= 2; ++j) {
                const float bl = b_lo + static_cast<float>(j - 1) * step, bh = bl + step;
                // Keeps b from exceeding a, and the test on c below keeps c from exceeding b, as
                // swapped axes describe the same cell. The lower edge is compared with the other's
                // upper edge, so boxes that may hold equal edges survive.
                if (level == 5 && bl > ah) break;
                for (int k = 1; k <= 2; ++k) {
                    const float cl = c_lo + static_cast<float>(k - 1) * step, ch = cl + step;
                    if (level == 5 && cl > bh) break;
                    if (std::fabs(al - trial.a) < 0.25f && std::fabs(bl - trial.b) < 0.25f &&
                        std::fabs(cl - trial.c) < 0.25f)
                        continue;
                    if (al * bl * cl > job.v_shell_hi) break;
                    if (ah * bh * ch < job.v_shell_lo) continue;
                    const Box b{Coefficient(job.q_scale, al), Coefficient(job.q_scale, ah),
                                Coefficient(job.q_scale, bl), Coefficient(job.q_scale, bh),
                                Coefficient(job.q_scale, cl), Coefficient(job.q_scale, ch)};
                    if (!Refine_Level(level,
                                      [&](const Hkl& t, Q_Int& x, Q_Int& y) { Range(b, t, x, y); }))
                        continue;
                    ++iterations[level];
                    if (level < 7) {
                        Examine(al, bl, cl, level + 1);
                        continue;
                    }
                    // All three edges are saved and restored together, because the closeness test
                    // above needs a complete accepted cell.
                    const float ra = trial.a, rb = trial.b, rc = trial.c;
                    trial.a = al + 0.5f * job.step[7];
                    trial.b = bl + 0.5f * job.step[7];
                    trial.c = cl + 0.5f * job.step[7];
                    Evaluate_Trial_Cell(4, 3);
                    if (trial.result == -1000.0f) {
                        trial.a = ra;
                        trial.b = rb;
                        trial.c = rc;
                    } else {
                        Write_Solution_Separator();
                    }
                }
            }
        }
    }
};

}  // namespace

void Write_Solution_Separator() {
    listing.Line(Blanks(36) + "---------");
    listing.Line("");
}

// The counts go out through Report_Iterations and again to the listing, as seven fields of 8
// characters after 12 blanks.
void Report_Level_Counts(const std::array<int, 8>& iterations) {
    Report_Iterations(iterations, 1, 7);
    listing.Line(Blanks(16) + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL :");
    std::string line = Blanks(12);
    for (int l = 1; l <= 7; ++l) line += Fmt_I(iterations[l], 8);
    listing.Line(line);
}

void Search_Cubic(float a_start, float a_max, int n_a) {
    Cubic_Search search;
    trial.n_accepted = 0;
    // A start value far from the edges searched keeps the 0.25 test from skipping anything before
    // a first cell is accepted.
    trial.a = 1000.0f;
    for (int v = 0; v < n_a; ++v) {
        const float a_lo = a_start + static_cast<float>(v) * job.step[1];
        if (a_lo > a_max) continue;
        const float a_hi = a_lo + job.step[1];
        // Keeps a box whose volume range overlaps the shell and whose smallest volume is within
        // v_max.
        if (!(a_hi * a_hi * a_hi >= job.v_shell_lo && a_lo * a_lo * a_lo <= job.v_shell_hi &&
              a_lo * a_lo * a_lo <= job.v_max))
            continue;
        // The h limits suffice here, as the cubic loops bound k by h and l by k.
        Set_Limits(a_hi, limits.h_max5, limits.h_max, limits.h_max_all);
        if (!search.Build(Coefficient(job.q_scale, a_lo), Coefficient(job.q_scale, a_hi))) continue;
        ++search.iterations[1];
        search.Examine(a_lo, 2);
    }
    Report_Level_Counts(search.iterations);
}

void Search_Tetragonal_Hexagonal(float a_start, int n_a, int n_c, int kind) {
    Uniaxial_Search search;
    search.kind = kind;
    trial.n_accepted = 0;
    trial.a = trial.c = 1000.0f;
    const float f = search.Shape();
    const float d1 = job.d_obs[1] - job.d_err[1];
    // The smallest a whose 1 0 0 spacing reaches the first line at the low end of its error. For
    // hexagonal axes that spacing is 0.866 a, so d1 = 9 asks for a of at least about 10.39.
    const float a_first_line = kind > 0 ? d1 / 0.8660254f : d1;
    for (int i = 1; i <= n_a; ++i) {
        const float a_lo = a_start + static_cast<float>(i - 1) * job.step[1];
        const float a_hi = a_lo + job.step[1];
        Set_Limits(a_hi, limits.h_max5, limits.h_max, limits.h_max_all);
        const Q_Int qa_hi = Coefficient(search.Scale(), a_lo),
                    qa_lo = Coefficient(search.Scale(), a_hi);
        for (int j = 1; j <= n_c; ++j) {
            const float c_lo = a_start + static_cast<float>(j - 1) * job.step[1];
            const float c_hi = c_lo + job.step[1];
            // If neither a nor c can give a spacing as long as the first line's, that line cannot
            // be indexed. A larger c may still do it, so the loop goes on.
            if (a_hi < a_first_line && c_hi < d1) continue;
            const float v_lo = f * a_lo * a_lo * c_lo;
            // With extended_search at 0, v_max bounds the volume as well; the shell's upper end
            // applies in either case.
            if ((job.extended_search == 0 && v_lo > job.v_max) || v_lo > job.v_shell_hi) break;
            if (f * a_hi * a_hi * c_hi < job.v_shell_lo) continue;
            Set_Limits(c_hi, limits.l_max5, limits.l_max, limits.l_max_all);
            const Uniaxial_Search::Box b{qa_hi, qa_lo, Coefficient(job.q_scale, c_lo),
                                         Coefficient(job.q_scale, c_hi)};
            if (!search.Build(b)) continue;
            ++search.iterations[1];
            search.Examine(a_lo, c_lo, 2);
        }
    }
    Report_Level_Counts(search.iterations);
}

void Search_Orthorhombic(float a_start, float b_start, float c_start, int n_a, int n_b, int n_c) {
    Orthorhombic_Search search;
    trial.n_accepted = 0;
    trial.a = trial.b = trial.c = 1000.0f;
    const float s = job.step[1];
    for (int i = 1; i <= n_a; ++i) {
        const float a_lo = a_start + static_cast<float>(i - 1) * s, a_hi = a_lo + s;
        Set_Limits(a_hi, limits.h_max5, limits.h_max, limits.h_max_all);
        for (int j = 1; j <= n_b; ++j) {
            const float b_lo = b_start + static_cast<float>(j - 1) * s;
            // Starts the order a >= b >= c at grid level: later b values are larger still, so the
            // loop ends. The test of c against b_hi does the same.
            if (b_lo > a_hi) break;
            const float b_hi = b_lo + s;
            // Unlike in the other systems, k has limits of its own here, because h, k and l belong
            // to three different edges and cannot be exchanged.
            Set_Limits(b_hi, limits.k_max5, limits.k_max, limits.k_max_all);
            for (int k = 1; k <= n_c; ++k) {
                const float c_lo = c_start + static_cast<float>(k - 1) * s;
                if (c_lo > b_hi) break;
                const float c_hi = c_lo + s;
                const float v_lo = a_lo * b_lo * c_lo;
                if ((job.extended_search == 0 && v_lo > job.v_max) || v_lo > job.v_shell_hi) break;
                if (a_hi * b_hi * c_hi < job.v_shell_lo) continue;
                Set_Limits(c_hi, limits.l_max5, limits.l_max, limits.l_max_all);
                const Orthorhombic_Search::Box b{
                    Coefficient(job.q_scale, a_lo), Coefficient(job.q_scale, a_hi),
                    Coefficient(job.q_scale, b_lo), Coefficient(job.q_scale, b_hi),
                    Coefficient(job.q_scale, c_lo), Coefficient(job.q_scale, c_hi)};
                if (!search.Build(b)) continue;
                ++search.iterations[1];
                // Level 1 has just been filled by Build for exactly this box, so the halving
                // starts at level 2.
                search.Examine(a_lo, b_lo, c_lo, 2);
            }
        }
    }
    Report_Level_Counts(search.iterations);
}

}  // namespace ganterix
