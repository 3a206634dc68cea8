// The dichotomy searches of the cubic, tetragonal, hexagonal and orthorhombic systems: boxes of
// cell edges are halved while every line but a tolerated few keeps an index triple whose Q
// window overlaps the line's.
#include <cmath>
#include <cstdint>

#include "ganterix.h"

namespace ganterix {

namespace {

using Q_Int = std::int64_t;

Q_Int Coefficient(float scale, float edge) {
    return static_cast<Q_Int>(scale / (edge * edge));
}

bool In_Window(Q_Int q_min, Q_Int q_max, int i) {
    return job.iq_obs[i] >= q_min - job.iq_err[i] && job.iq_obs[i] <= q_max + job.iq_err[i];
}

void Clear_Level(int level) {
    candidates.unindexed[level] = 0;
    for (int i = 1; i <= job.n_lines; ++i) candidates.list[level][i].clear();
}

// Appends a triple to every line among first..last (in that direction) whose window it meets.
void Collect(const Hkl& t, Q_Int q_min, Q_Int q_max, int first, int last, int level) {
    const int step = first <= last ? 1 : -1;
    for (int i = first; i != last + step; i += step)
        if (In_Window(q_min, q_max, i)) candidates.list[level][i].push_back(t);
}

// Counts the lines first..last without candidates; true when the limit is reached.
bool Too_Many_Unindexed(int first, int last, int level) {
    for (int i = first; i <= last; ++i) {
        if (candidates.list[level][i].empty() &&
            ++candidates.unindexed[level] == job.unindexed_limit)
            return true;
    }
    return false;
}

// Filters the lists of level - 1 into level; false when the box is rejected.
template <typename Range>
bool Refine_Level(int level, Range range) {
    candidates.unindexed[level] = candidates.unindexed[level - 1];
    for (int i = 1; i <= job.n_lines; ++i) {
        auto& out = candidates.list[level][i];
        out.clear();
        const auto& in = candidates.list[level - 1][i];
        if (in.empty()) continue;
        for (const Hkl& t : in) {
            Q_Int q_min = 0, q_max = 0;
            range(t, q_min, q_max);
            if (In_Window(q_min, q_max, i)) out.push_back(t);
        }
        if (out.empty() && ++candidates.unindexed[level] == job.unindexed_limit) return false;
    }
    return candidates.unindexed[level] != job.unindexed_limit;
}

void Write_Separator() {
    listing.Line(Blanks(36) + "---------");
    listing.Line("");
}

void Report_Levels(const std::array<int, 8>& iterations) {
    Report_Iterations(iterations, 1, 7);
    listing.Line(Blanks(16) + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL :");
    std::string line = Blanks(12);
    for (int l = 1; l <= 7; ++l) line += Fmt_I(iterations[l], 8);
    listing.Line(line);
}

int Limit_From(float edge_hi, int line) {
    return static_cast<int>(edge_hi / job.d_obs[line]);
}

int Limit_All(float edge_hi, int limit) {
    return job.n_read > job.n_lines ? Limit_From(edge_hi, job.n_read) : limit;
}

// ---- Cubic ------------------------------------------------------------------------------

struct Cubic_Search {
    std::array<int, 8> iterations{};

    static void Range(Q_Int q_hi, Q_Int q_lo, const Hkl& t, Q_Int& q_min, Q_Int& q_max) {
        const Q_Int n = t.h * t.h + t.k * t.k + t.l * t.l;
        q_min = q_lo * n;
        q_max = q_hi * n;
    }

    bool Build(Q_Int q_hi, Q_Int q_lo) {
        const int N = job.n_search, M = job.n_lines;
        Clear_Level(1);
        for (int h = 1; h <= limits.h_max5; ++h)
            for (int k = 0; k <= h; ++k)
                for (int l = 0; l <= k; ++l) {
                    const Hkl t{h, k, l};
                    Q_Int q_min, q_max;
                    Range(q_hi, q_lo, t, q_min, q_max);
                    if (q_min - job.iq_err[5] > job.iq_obs[5]) break;
                    if (q_max + job.iq_err[1] < job.iq_obs[1]) continue;
                    Collect(t, q_min, q_max, 1, 5, 1);
                }
        if (Too_Many_Unindexed(1, 5, 1)) return false;
        for (int h = 1; h <= limits.h_max; ++h)
            for (int k = 0; k <= h; ++k)
                for (int l = 0; l <= k; ++l) {
                    const Hkl t{h, k, l};
                    Q_Int q_min, q_max;
                    Range(q_hi, q_lo, t, q_min, q_max);
                    if (q_min - job.iq_err[N] > job.iq_obs[N]) break;
                    if (M > N && q_max + job.iq_err[M] < job.iq_obs[M]) continue;
                    if (N >= 6 && q_max + job.iq_err[6] >= job.iq_obs[6])
                        Collect(t, q_min, q_max, 6, N, 1);
                    if (M > N) Collect(t, q_min, q_max, M, N + 1, 1);
                }
        return !Too_Many_Unindexed(6, M, 1);
    }

    void Examine(float a_lo, int level) {
        const float step = job.step[level];
        for (int j = 1; j <= 2; ++j) {
            const float lo = a_lo + static_cast<float>(j - 1) * step;
            if (std::fabs(lo - trial.a) < 0.25f) continue;
            const float hi = lo + step;
            if (lo * lo * lo > job.v_shell_hi) break;
            if (hi * hi * hi < job.v_shell_lo) continue;
            const Q_Int q_hi = Coefficient(job.q_scale, lo), q_lo = Coefficient(job.q_scale, hi);
            if (!Refine_Level(
                    level, [&](const Hkl& t, Q_Int& a, Q_Int& b) { Range(q_hi, q_lo, t, a, b); }))
                continue;
            ++iterations[level];
            if (level < 7) {
                Examine(lo, level + 1);
            } else {
                const float remembered = trial.a;
                trial.a = lo + 0.5f * job.step[7];
                Evaluate_Trial_Cell(1, 1);
                if (trial.result == -1000.0f)
                    trial.a = remembered;
                else
                    Write_Separator();
            }
        }
    }
};

// ---- Tetragonal and hexagonal -------------------------------------------------------------

struct Uniaxial_Search {
    int kind = -1;
    std::array<int, 8> iterations{};

    Q_Int F(const Hkl& t) const {
        return kind > 0 ? t.h * t.h + t.h * t.k + t.k * t.k : t.h * t.h + t.k * t.k;
    }
    float Scale() const { return kind > 0 ? job.q_scale * 1.3333334f : job.q_scale; }
    float Shape() const { return kind > 0 ? 0.8660254f : 1.0f; }

    struct Box {
        Q_Int qa_hi, qa_lo, qc_hi, qc_lo;
    };
    void Range(const Box& b, const Hkl& t, Q_Int& q_min, Q_Int& q_max) const {
        const Q_Int f = F(t), l2 = t.l * t.l;
        q_min = b.qa_lo * f + b.qc_lo * l2;
        q_max = b.qa_hi * f + b.qc_hi * l2;
    }

    bool Build(const Box& b) {
        const int N = job.n_search, M = job.n_lines;
        Clear_Level(1);
        for (int h = 0; h <= limits.h_max5; ++h)
            for (int k = 0; k <= h; ++k)
                for (int l = 0; l <= limits.l_max5; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const Hkl t{h, k, l};
                    Q_Int q_min, q_max;
                    Range(b, t, q_min, q_max);
                    if (q_min - job.iq_err[5] > job.iq_obs[5]) break;
                    if (q_max + job.iq_err[1] < job.iq_obs[1]) continue;
                    Collect(t, q_min, q_max, 1, 5, 1);
                }
        if (Too_Many_Unindexed(1, 5, 1)) return false;
        for (int h = 0; h <= limits.h_max; ++h)
            for (int k = 0; k <= h; ++k)
                for (int l = 0; l <= limits.l_max; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const Hkl t{h, k, l};
                    Q_Int q_min, q_max;
                    Range(b, t, q_min, q_max);
                    if (q_min - job.iq_err[N] > job.iq_obs[N]) break;
                    if (M > N && q_max + job.iq_err[M] < job.iq_obs[M]) continue;
                    if (N >= 6 && q_max + job.iq_err[6] >= job.iq_obs[6])
                        Collect(t, q_min, q_max, 6, N, 1);
                    if (M > N) Collect(t, q_min, q_max, M, N + 1, 1);
                }
        if (candidates.unindexed[1] == job.unindexed_limit) return false;
        return !Too_Many_Unindexed(6, M, 1);
    }

    void Examine(float a_lo, float c_lo, int level) {
        const float step = job.step[level];
        const float f = Shape();
        for (int i = 1; i <= 2; ++i) {
            const float al = a_lo + static_cast<float>(i - 1) * step, ah = al + step;
            const Q_Int qa_hi = Coefficient(Scale(), al), qa_lo = Coefficient(Scale(), ah);
            for (int j = 1; j <= 2; ++j) {
                const float cl = c_lo + static_cast<float>(j - 1) * step, ch = cl + step;
                if (std::fabs(al - trial.a) < 0.25f && std::fabs(cl - trial.c) < 0.25f) continue;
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
                    Write_Separator();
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

    bool Build(const Box& b) {
        const int N = job.n_search, M = job.n_lines;
        Clear_Level(1);
        for (int h = 0; h <= limits.h_max5; ++h)
            for (int k = 0; k <= limits.k_max5; ++k) {
                if (b.qa_lo * h * h + b.qb_lo * k * k - job.iq_err[5] > job.iq_obs[5]) break;
                for (int l = 0; l <= limits.l_max5; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const Hkl t{h, k, l};
                    Q_Int q_min, q_max;
                    Range(b, t, q_min, q_max);
                    if (q_min - job.iq_err[5] > job.iq_obs[5]) break;
                    if (q_max + job.iq_err[1] < job.iq_obs[1]) continue;
                    Collect(t, q_min, q_max, 1, 5, 1);
                }
            }
        if (Too_Many_Unindexed(1, 5, 1)) return false;
        for (int h = 0; h <= limits.h_max; ++h)
            for (int k = 0; k <= limits.k_max; ++k) {
                if (b.qa_lo * h * h + b.qb_lo * k * k - job.iq_err[N] > job.iq_obs[N]) break;
                for (int l = 0; l <= limits.l_max; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const Hkl t{h, k, l};
                    Q_Int q_min, q_max;
                    Range(b, t, q_min, q_max);
                    if (q_min - job.iq_err[N] > job.iq_obs[N]) break;
                    if (M > N && q_max + job.iq_err[M] < job.iq_obs[M]) continue;
                    if (N >= 6 && q_max + job.iq_err[6] >= job.iq_obs[6])
                        Collect(t, q_min, q_max, 6, N, 1);
                    if (M > N) Collect(t, q_min, q_max, M, N + 1, 1);
                }
            }
        if (candidates.unindexed[1] == job.unindexed_limit) return false;
        return !Too_Many_Unindexed(6, M, 1);
    }

    void Examine(float a_lo, float b_lo, float c_lo, int level) {
        const float step = job.step[level];
        for (int i = 1; i <= 2; ++i) {
            const float al = a_lo + static_cast<float>(i - 1) * step, ah = al + step;
            for (int j = 1; j <= 2; ++j) {
                const float bl = b_lo + static_cast<float>(j - 1) * step, bh = bl + step;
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
                        Write_Separator();
                    }
                }
            }
        }
    }
};

}  // namespace

void Search_Cubic(float a_start, float a_max, int n_a) {
    Cubic_Search search;
    trial.n_accepted = 0;
    trial.a = 1000.0f;
    const int N = job.n_search;
    for (int v = 0; v < n_a; ++v) {
        const float a_lo = a_start + static_cast<float>(v) * job.step[1];
        if (a_lo > a_max) continue;
        const float a_hi = a_lo + job.step[1];
        if (!(a_hi * a_hi * a_hi >= job.v_shell_lo && a_lo * a_lo * a_lo <= job.v_shell_hi &&
              a_lo * a_lo * a_lo <= job.v_max))
            continue;
        limits.h_max5 = Limit_From(a_hi, 5);
        limits.h_max = Limit_From(a_hi, N);
        limits.h_max_all = Limit_All(a_hi, limits.h_max);
        if (!search.Build(Coefficient(job.q_scale, a_lo), Coefficient(job.q_scale, a_hi))) continue;
        ++search.iterations[1];
        search.Examine(a_lo, 2);
    }
    Report_Levels(search.iterations);
}

void Search_Tetragonal_Hexagonal(float a_start, int n_a, int n_c, int kind) {
    Uniaxial_Search search;
    search.kind = kind;
    trial.n_accepted = 0;
    trial.a = trial.c = 1000.0f;
    const int N = job.n_search;
    const float f = search.Shape();
    const float d1 = job.d_obs[1] - job.d_err[1];
    const float a_first_line = kind > 0 ? d1 / 0.8660254f : d1;
    for (int i = 1; i <= n_a; ++i) {
        const float a_lo = a_start + static_cast<float>(i - 1) * job.step[1];
        const float a_hi = a_lo + job.step[1];
        limits.h_max5 = Limit_From(a_hi, 5);
        limits.h_max = Limit_From(a_hi, N);
        limits.h_max_all = Limit_All(a_hi, limits.h_max);
        const Q_Int qa_hi = Coefficient(search.Scale(), a_lo),
                    qa_lo = Coefficient(search.Scale(), a_hi);
        for (int j = 1; j <= n_c; ++j) {
            const float c_lo = a_start + static_cast<float>(j - 1) * job.step[1];
            const float c_hi = c_lo + job.step[1];
            if (a_hi < a_first_line && c_hi < d1) continue;
            const float v_lo = f * a_lo * a_lo * c_lo;
            if ((job.extended_search == 0 && v_lo > job.v_max) || v_lo > job.v_shell_hi) break;
            if (f * a_hi * a_hi * c_hi < job.v_shell_lo) continue;
            limits.l_max5 = Limit_From(c_hi, 5);
            limits.l_max = Limit_From(c_hi, N);
            limits.l_max_all = Limit_All(c_hi, limits.l_max);
            const Uniaxial_Search::Box b{qa_hi, qa_lo, Coefficient(job.q_scale, c_lo),
                                         Coefficient(job.q_scale, c_hi)};
            if (!search.Build(b)) continue;
            ++search.iterations[1];
            search.Examine(a_lo, c_lo, 2);
        }
    }
    Report_Levels(search.iterations);
}

void Search_Orthorhombic(float a_start, float b_start, float c_start, int n_a, int n_b, int n_c) {
    Orthorhombic_Search search;
    trial.n_accepted = 0;
    trial.a = trial.b = trial.c = 1000.0f;
    const int N = job.n_search;
    const float s = job.step[1];
    for (int i = 1; i <= n_a; ++i) {
        const float a_lo = a_start + static_cast<float>(i - 1) * s, a_hi = a_lo + s;
        limits.h_max5 = Limit_From(a_hi, 5);
        limits.h_max = Limit_From(a_hi, N);
        limits.h_max_all = Limit_All(a_hi, limits.h_max);
        for (int j = 1; j <= n_b; ++j) {
            const float b_lo = b_start + static_cast<float>(j - 1) * s;
            if (b_lo > a_hi) break;
            const float b_hi = b_lo + s;
            limits.k_max5 = Limit_From(b_hi, 5);
            limits.k_max = Limit_From(b_hi, N);
            limits.k_max_all = Limit_All(b_hi, limits.k_max);
            for (int k = 1; k <= n_c; ++k) {
                const float c_lo = c_start + static_cast<float>(k - 1) * s;
                if (c_lo > b_hi) break;
                const float c_hi = c_lo + s;
                const float v_lo = a_lo * b_lo * c_lo;
                if ((job.extended_search == 0 && v_lo > job.v_max) || v_lo > job.v_shell_hi) break;
                if (a_hi * b_hi * c_hi < job.v_shell_lo) continue;
                limits.l_max5 = Limit_From(c_hi, 5);
                limits.l_max = Limit_From(c_hi, N);
                limits.l_max_all = Limit_All(c_hi, limits.l_max);
                const Orthorhombic_Search::Box b{
                    Coefficient(job.q_scale, a_lo), Coefficient(job.q_scale, a_hi),
                    Coefficient(job.q_scale, b_lo), Coefficient(job.q_scale, b_hi),
                    Coefficient(job.q_scale, c_lo), Coefficient(job.q_scale, c_hi)};
                if (!search.Build(b)) continue;
                ++search.iterations[1];
                search.Examine(a_lo, b_lo, c_lo, 2);
            }
        }
    }
    Report_Levels(search.iterations);
}

}  // namespace ganterix
