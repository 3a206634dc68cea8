// The search schedule of one pass: crystal systems from cubic down, each in volume domains, a
// system ending at its first domain with a solution.
#include <algorithm>
#include <array>
#include <cmath>

#include "ganterix.h"

namespace ganterix {

namespace {

// `stars` has to equal the length of the title, which is the length of the name plus 22: "CUBIC"
// gives 5 + 22 = 27. The callers pass the number as a literal, so a changed title text needs new
// numbers at each call.
void Stage_Header(const std::string& name, int stars) {
    listing.Line("");
    listing.Line(Blanks(18) + "SEARCH OF " + name + " SOLUTION(S)");
    listing.Line(Blanks(18) + Repeat('*', stars));
    Report_Search_Header(name);
}

// `dashes` is the length of `text`, counted by the caller, so the rule under the closing line
// matches it.
void Stage_End(const std::string& text, int dashes) {
    listing.Line("");
    listing.Line(Blanks(2) + text);
    listing.Line(Blanks(2) + Repeat('-', dashes));
}

void Partial_Time(const std::string& name) {
    listing.Line("");
    listing.Line(Blanks(2) + "--- TIME FOR SEARCH DOWN TO " + name +
                 " SYMMETRY:" + Fmt_F(Elapsed_Time(), 10, 3) + " SEC");
    listing.Line("");
}

// Prints the bounds held in `job`, so both must be set before the call. It runs ahead of the
// search, which may lower the upper bound afterwards.
void Domain_Block() {
    listing.Line("");
    listing.Line(Blanks(2) + "VOLUME DOMAIN BEING SCANNED :");
    listing.Line(Blanks(2) + Repeat('=', 27));
    listing.Line(Blanks(13) + "LOWER BOUND = " + Fmt_F(job.v_shell_lo, 10, 2) + " A**3" +
                 Blanks(5) + "HIGHER BOUND = " + Fmt_F(job.v_shell_hi, 10, 2) + " A**3");
    Report_Volume_Domain(job.v_shell_lo, job.v_shell_hi);
}

void No_Solution() {
    listing.Line(Blanks(36) + "NO SOLUTION");
}

// The searches return nothing here: a solution shows as a changed `job.v_max`. `v_ref` must
// therefore hold the value `job.v_max` had before the search, and a caller that goes on after a
// solution has to renew it, or the old solution is counted again. Above about 16 A^3 neighbouring
// floats lie further apart than either tolerance, so there a change of one float step already
// counts.
bool Gave_Solution(float v_ref) {
    const double tolerance = job.density_mode == 2 ? 1e-6 : 1e-12;
    return std::fabs(static_cast<double>(job.v_max) - v_ref) > tolerance;
}

// One or more calls of a search in the current domain, by the number of tolerated lines.
template <typename Search>
void Search_Domain(Search search, bool cubic_shell) {
    // After a solution the upper bound drops to the new `job.v_max`, so the next call with one
    // more tolerated line looks only at volumes up to it: with a bound of 800 and `job.v_max` now
    // 612.5, the next call ends at 612.5.
    auto after_call = [&]() {
        // The extended search keeps the full domain for the later calls. `cubic_shell` overrides
        // that for the single domain that the cubic stage scans in density mode 1.
        if (job.extended_search == 0 || cubic_shell)
            job.v_shell_hi = std::min(job.v_max, job.v_shell_hi);
    };
    if (job.unindexed_stepwise == 1) {
        // The limit is one more than the number of tolerated lines, hence `u - 1` in the text: a
        // maximum of 3 gives calls with 0, 1 and 2 unindexed lines. The loop does not stop at a
        // solution; the remaining calls run in the domain as `after_call` left it.
        for (int u = 1; u <= job.unindexed_limit_max; ++u) {
            job.unindexed_limit = u;
            const std::string line = Blanks(5) + " NUMBER OF UNINDEXED LINES =" + Fmt_I(u - 1, 3);
            listing.Line("");
            listing.Line("");
            listing.Line(line);
            listing.Line("");
            listing.Line("");
            Print_Line("");
            Print_Line(line);
            Print_Line("");
            search();
            after_call();
        }
    } else {
        // Without the stepwise mode there is one call, with `job.unindexed_limit` as it stands.
        search();
        after_call();
    }
}

// The volume domains of a stage: shells of 400 A^3, or domains by formula units. `search_one`
// searches the current domain and returns true when the stage is to end.
template <typename Domain>
void For_Each_Domain(float vc, Domain search_one) {
    // The upper bound of one shell becomes the lower bound of the next, so `job.v_shell_hi`
    // carries the loop. With `job.v_min` 0 and `vc` 1000 the shells are 0-400, 400-800 and
    // 800-1000; the next lower bound is 1000 and the loop ends. If `job.v_min` is not below `vc`,
    // nothing is searched.
    if (job.density_mode == 1) {
        job.v_shell_hi = job.v_min;
        while (true) {
            job.v_shell_lo = job.v_shell_hi;
            if (job.v_shell_lo >= vc) break;
            job.v_shell_hi = std::min(job.v_shell_lo + 400.0f, vc);
            if (search_one()) break;
        }
        return;
    }
    job.v_shell_hi = job.v_min;
    // Domain z spans z times the smallest to z times the largest volume per formula unit. With 95
    // and 105, z = 1 gives 95-105 and z = 2 gives 190-210, and the gap between them is not
    // searched.
    for (int z = 1; z <= 50; ++z) {
        // The upper bound was cut to `vc` by the previous domain, so nothing is left above it.
        if (std::fabs(job.v_shell_hi - vc) < 1e-8f) break;
        // Domains of high z overlap, and starting at the previous upper bound keeps a volume from
        // being scanned twice: with 95 and 105 per unit, z = 10 ends at 1050 and z = 11 starts
        // there instead of at 1045.
        const float lo = std::max(job.v_shell_hi, static_cast<float>(z) * job.vol_per_z_min);
        const float hi = static_cast<float>(z) * job.vol_per_z_max;
        // The domain lies below `job.v_min`. Its own upper bound is stored even so, because the
        // next domain takes its lower bound from it.
        if (lo > hi || job.v_min > hi) {
            job.v_shell_lo = lo;
            job.v_shell_hi = hi;
            continue;
        }
        job.z_current = z;
        job.v_shell_hi = std::min(vc, hi);
        if (lo >= vc) {
            job.v_shell_lo = lo;
            break;
        }
        // A skipped domain leaves an upper bound below `job.v_min`, and the lower bound taken from
        // it can be too small, so it is raised here.
        job.v_shell_lo = std::max(job.v_min, lo);
        if (search_one()) break;
    }
}

void Monoclinic_Limits_Block(float a, float b, float c) {
    listing.Line("");
    listing.Line(Blanks(3) +
                 "SEARCH OF MONOCLINIC SOLUTION(S) WITHIN THE LIMITS ON LINEAR PARAMETERS");
    listing.Line(Blanks(3) + Repeat('*', 71));
    listing.Line(Blanks(3) + "(SLIGHT TOLERANCE ACCEPTED):" + "  AMAX=" + Fmt_F(a, 7, 3) +
                 "   BMAX=" + Fmt_F(b, 7, 3) + "   CMAX=" + Fmt_F(c, 7, 3));
    Report_Monoclinic_Limits(a, b, c);
}

void Monoclinic_Extension_Block(float a, float b, float c) {
    listing.Line("");
    listing.Line(Blanks(12) + "====> EXTENSION OF THE SEARCH OF MONOCLINIC SOLUTION(S)");
    listing.Line(Blanks(20) + "WITHIN THE LIMITS ON LINEAR PARAMETERS :");
    listing.Line(Blanks(14) + "A MAX =" + Fmt_F(a, 8, 3) + Blanks(6) + "B MAX =" + Fmt_F(b, 8, 3) +
                 Blanks(6) + "C MAX =" + Fmt_F(c, 8, 3));
    Report_Monoclinic_Extension(a, b, c);
}

// The monoclinic stage: first limits on the linear parameters (in the standard search bounded
// by twice the largest d that line 1 allows), then extension cycles of 8 A up to the full
// limits, each over all the volume domains again.
void Monoclinic_Stage(float vc, float v_ref, float b_start) {
    // The angles arrive in degrees and are needed in radians by the sines below. A value above 89
    // marks degrees, since an angle in radians up to 180 degrees is at most 3.15; a second pass
    // through this test thus leaves converted angles alone.
    if (job.beta_min > 89) {
        job.beta_min *= job.deg_to_rad;
        job.beta_max *= job.deg_to_rad;
    }
    // The input limits are kept because `job.a_max` and `job.c_max` are overwritten below with
    // limits that include the sine of beta.
    const float a0 = job.a_max, c0 = job.c_max;
    const float sb = std::sin(job.beta_max), sm = std::sin(job.beta_min);
    const float a_start = b_start * sb;
    const float x = sb * (b_start - 2.5f);
    // `n` is the smallest number of 0.4 steps that brings c from `a_start` down to 2.5 * sb or
    // less, which keeps c on the same grid as a. With `b_start` 10 and sb 0.9, `a_start` is 9 and
    // x is 6.75; 17 steps make 6.8, and `c_start` is 2.2, just under 2.25. The line below adds a
    // step when rounding went down.
    int n = Nint(x / 0.4f);
    if (x > 0.4f * static_cast<float>(n)) ++n;
    const float c_start = a_start - 0.4f * static_cast<float>(n);
    const float a_full = a0 * sm, b_full = job.b_max, c_full = std::min(c0, a0) * sm;
    float a_lim, b_lim, c_lim;
    if (job.extended_search != 0) {
        a_lim = a0 * sm;
        b_lim = job.b_max;
        c_lim = c0 * sm;
    } else {
        // This needs `q_obs[1]` greater than `q_err[1]`. For a difference of 0.01 the root is 0.1,
        // and the limit becomes 20 + 0.5 = 20.5.
        const float d_max = 2 / std::sqrt(job.q_obs[1] - job.q_err[1]) + 0.5f;
        a_lim = std::min(a0 * sm, d_max * sm);
        b_lim = std::min(job.b_max, d_max);
        // In the standard search c is held to the limit of a, which the extended search above does
        // not do.
        c_lim = std::min(a_lim, c0 * sm);
    }
    // Set for the first pass and cleared before the extension cycles, so the flag must change
    // together with the limits in `job`.
    job.mono_full_pass = 1;
    job.a_max = a_lim;
    job.b_max = b_lim;
    job.c_max = c_lim;
    Monoclinic_Limits_Block(std::min(a0, a_lim / sm), b_lim, std::min(c0, c_lim / sm));
    const bool shells = job.density_mode == 1;
    for (bool first = true;; first = false) {
        // The step counts are taken anew in each cycle because the limits grow while the starting
        // values stay. The 2.5 must agree with the last argument of `Search_Monoclinic`: a `b_lim`
        // of 20.7 gives 18.2 / 0.4 = 45.5, cut to 45 steps.
        const int n_a = static_cast<int>((a_lim - a_start) / 0.4f);
        const int n_b = static_cast<int>((b_lim - 2.5f) / 0.4f);
        const int n_c = static_cast<int>((c_lim - c_start) / 0.4f);
        job.mono_a_limit = std::min(a0, a_lim / sb);
        // The limits of the first pass were printed before the loop; the later cycles announce
        // theirs here, in a form that depends on the density mode.
        if (!first) {
            if (shells)
                Monoclinic_Extension_Block(job.mono_a_limit, b_lim, std::min(c0, c_lim / sb));
            else
                Monoclinic_Limits_Block(std::min(a0, a_lim / sm), b_lim, std::min(c0, c_lim / sm));
        }
        bool found = false;
        For_Each_Domain(vc, [&]() {
            if (shells) Print_Line("");
            Domain_Block();
            Search_Domain(
                [&]() {
                    // The unit test is repeated ahead of each search call, so the angles go in as
                    // radians even if they stand in degrees again by then.
                    if (job.beta_min > 89) {
                        job.beta_min *= job.deg_to_rad;
                        job.beta_max *= job.deg_to_rad;
                    }
                    Search_Monoclinic(a_start, n_a, n_b, c_start, n_c, job.beta_max, job.beta_min,
                                      2.5f);
                },
                false);
            if (Gave_Solution(v_ref)) return found = true;
            No_Solution();
            return false;
        });
        // The extended search started from the full limits and has nothing to extend, so one pass
        // ends it.
        if (found || job.extended_search != 0) return;
        // The limits of the finished cycle are saved before the larger ones replace them.
        job.prev_a_max = a_lim;
        job.prev_b_max = b_lim;
        job.prev_c_max = c_lim;
        // The full limits have been covered without a solution. The steps below are capped at
        // these same values, which is why the loop comes to an end.
        if (a_lim >= a_full && b_lim >= b_full && c_lim >= c_full) return;
        job.mono_full_pass = 0;
        a_lim = std::min(a_full, a_lim + 8);
        b_lim = std::min(b_full, b_lim + 8);
        // c may not exceed the new limit of a, so `a_lim` has to be raised first. From a = 20 and
        // c = 12, with 25 as the full limit of a and c otherwise free, the next cycle has a = 25
        // and c = 20.
        c_lim = std::min({c0 * sm, a_lim, c_lim + 8});
        job.a_max = a_lim;
        job.b_max = b_lim;
        job.c_max = c_lim;
    }
}

// Cuts [from, to] into pieces of `width`, the last one ending at `to`; a remainder of at most
// 1e-6 A^3 gives no piece of its own.
template <typename Domain>
bool For_Each_Piece(float from, float to, float width, Domain search_one) {
    // From 100 to 1000 with a width of 400 the pieces are 100-500, 500-900 and 900-1000. The first
    // piece for which `search_one` returns true ends the loop.
    for (float lo = from; to - lo > 1e-6f; lo += width) {
        const float hi = to - (lo + width) <= 1e-6f ? to : lo + width;
        if (search_one(lo, hi)) return true;
    }
    return false;
}

// The triclinic stage: the window of 0.7 to 1.3 times the volume estimate first, then the
// larger volumes, then the smaller ones; after a solution in the window, the smaller ones.
void Triclinic_Stage(float vc, float v_ref) {
    // Captures `v_ref` by reference, so a new value given to it below holds for the later calls.
    // It calls the search directly, without the stepwise calls of `Search_Domain`.
    auto search_one = [&](float lo, float hi) {
        job.v_shell_lo = lo;
        job.v_shell_hi = hi;
        Domain_Block();
        // Copies are handed over, so whatever the search does with its arguments leaves `lo` and
        // `hi` as they were.
        float v_lo = lo, v_hi = hi;
        Search_Triclinic(v_lo, v_hi);
        if (std::fabs(job.v_max - v_ref) > 1e-6f) return true;
        No_Solution();
        return false;
    };
    // For an estimate of 1000 the window is 700 to 1300, cut to the range from `job.v_min` to
    // `vc`.
    const float s1 = std::max(0.7f * job.v_estimate, job.v_min);
    const float e1 = std::min(1.3f * job.v_estimate, vc);
    if (job.density_mode == 1) {
        // The window misses the input volume range altogether, so the estimate is of no help and
        // the whole input range is cut into pieces.
        if (job.v_min > 1.3f * job.v_estimate || 0.7f * job.v_estimate > job.v_max_input) {
            For_Each_Piece(job.v_min, job.v_max_input, 400, search_one);
        } else if (s1 > e1) {
            // The window is empty after the cut, for example when an earlier system lowered `vc`
            // to 500 while the window starts at 700. What remains is searched as one domain.
            search_one(job.v_min, vc);
        } else {
            if (search_one(s1, e1)) {
                // The estimate can overshoot, and a cell of the window is then often a multiple
                // of the true one: the smaller volumes below the window are still searched.
                v_ref = job.v_max;
                // `v_ref` was renewed just above; with the old value the first piece would count
                // the window's solution as its own and stop there. If the window starts at
                // `job.v_min`, nothing lies below it.
                if (s1 != job.v_min) For_Each_Piece(job.v_min, s1, 200, search_one);
                return;
            }
            if (e1 != vc && For_Each_Piece(e1, vc, 400, search_one)) return;
            if (s1 != job.v_min) For_Each_Piece(job.v_min, s1, 200, search_one);
        }
        return;
    }
    // Indexed by z from 1 to 50, with entry 0 unused.
    std::array<bool, 51> searched{};
    // Walks the domains by formula units as `For_Each_Domain` does, but takes only those that
    // touch the given window, uncut by it. The running upper bound is a local variable because
    // `search_one` overwrites the one in `job`.
    auto cycle = [&](float window_lo, float window_hi, bool second) {
        float shell_hi = job.v_min;
        for (int z = 1; z <= 50; ++z) {
            if (std::fabs(shell_hi - vc) < 1e-8f) return false;
            const float lo = std::max(shell_hi, static_cast<float>(z) * job.vol_per_z_min);
            const float hi = static_cast<float>(z) * job.vol_per_z_max;
            if (lo > hi || job.v_min > hi || hi < window_lo) {
                shell_hi = hi;
                continue;
            }
            // Lower bounds rise with z, so no later domain can touch the window either.
            if (lo > window_hi) return false;
            shell_hi = std::min(vc, hi);
            // `shell_hi` is already updated at this point; skipping earlier would let the next
            // domain start too low.
            if (second && searched[z]) continue;
            searched[z] = true;
            job.z_current = z;
            Report_System_Header("TRICLINIC");
            if (search_one(std::max(job.v_min, lo), shell_hi)) return true;
        }
        return false;
    };
    // In this mode a solution in the window ends the stage, and the smaller volumes are not
    // searched. An empty window is no obstacle, as the second cycle takes the domains that the
    // first left out.
    if (cycle(s1, e1, false)) return;
    if (!(s1 == job.v_min && e1 == vc)) cycle(job.v_min, vc, true);
}

}  // namespace

// Runs the enabled stages in a fixed order that matters: `vc`, the upper volume of the next stage,
// is lowered to `job.v_max` after a solution, so the less symmetric systems scan less. In the
// extended search `vc` stays, apart from the cubic stage in density mode 1.
void Run_Search_Schedule() {
    const int k = job.unindexed_limit_max;
    auto& d = job.d_obs;
    auto& e = job.d_err;
    job.edge_min = d[k] - e[k];
    // If line k + 1 is the second order of line k within the errors, it says nothing new and line
    // k + 2 gives the start of b. With d = 10.00 and 5.01 and errors of 0.02, the difference 0.02
    // is within 0.06, so k + 2 is taken. The arrays must reach that index.
    const float b_start = std::fabs(2 * d[k + 1] - d[k]) <= e[k] + 2 * e[k + 1]
                              ? d[k + 2] - e[k + 2]
                              : d[k + 1] - e[k + 1];
    // Numbers of 0.4 steps including the starting one: from 10 to 25 this is 37.5 + 1, cut to 38.
    const int n_a = static_cast<int>((job.a_max - job.edge_min) / 0.4f + 1);
    const int n_b = static_cast<int>((job.b_max - b_start) / 0.4f + 1);
    const int n_a_uniaxial = static_cast<int>((job.a_max - 2.5f) / 0.4f + 1);
    const int n_c = static_cast<int>((job.c_max - 2.5f) / 0.4f + 1);
    float vc = job.v_max_input;
    float v_ref = job.v_max_input;
    const bool shells = job.density_mode == 1;
    const bool later_stage = job.search_monoclinic == 1 || job.search_triclinic == 1;

    if (job.search_cubic == 1) {
        Stage_Header("CUBIC", 27);
        auto cubic = [&]() { Search_Cubic(job.edge_min, job.a_max, n_a); };
        // In density mode 1 the cubic search takes the whole volume range as one domain instead of
        // shells of 400 A^3.
        if (shells) {
            job.v_shell_lo = job.v_min;
            job.v_shell_hi = job.v_max_input;
            Domain_Block();
            Search_Domain(cubic, true);
            if (!Gave_Solution(v_ref)) No_Solution();
        } else {
            For_Each_Domain(vc, [&]() {
                Domain_Block();
                Search_Domain(cubic, false);
                if (Gave_Solution(v_ref)) return true;
                No_Solution();
                return false;
            });
        }
        Stage_End("END OF SEARCH FOR CUBIC SOLUTION(S)", 35);
        // Later stages compare with the volume reached here, so a cubic solution is not taken for
        // one of theirs.
        v_ref = job.v_max;
        if (shells || job.extended_search == 0) vc = std::min(vc, job.v_max);
    }

    if (job.search_tetragonal == 1 || job.search_hexagonal == 1) {
        Stage_Header("TETRAGONAL AND/OR HEXAGONAL", 49);
        For_Each_Domain(vc, [&]() {
            if (shells) Print_Line("");
            Domain_Block();
            // `v_ref` moves on after a tetragonal solution so that the hexagonal search is judged
            // by itself; the flag remembers that the stage must end after this domain in any case.
            bool tetragonal_found = false;
            if (job.search_tetragonal == 1) {
                listing.Line(Blanks(8) + "TETRAGONAL SYSTEM");
                listing.Line(Blanks(8) + Repeat('-', 17));
                Report_System_Header("TETRAGONAL");
                // The last argument selects the system: -1 here, 1 for the hexagonal call below.
                // The grid is the same for both.
                Search_Domain([&]() { Search_Tetragonal_Hexagonal(2.5f, n_a_uniaxial, n_c, -1); },
                              false);
                if (Gave_Solution(v_ref)) {
                    v_ref = job.v_max;
                    tetragonal_found = true;
                    if (job.search_hexagonal == 0) return true;
                } else {
                    No_Solution();
                }
            }
            if (job.search_hexagonal == 1) {
                listing.Line(Blanks(8) + "HEXAGONAL SYSTEM");
                listing.Line(Blanks(8) + Repeat('-', 16));
                Report_System_Header("HEXAGONAL");
                // Runs in the same domain even after a tetragonal solution, which in the standard
                // search has lowered its upper bound.
                Search_Domain([&]() { Search_Tetragonal_Hexagonal(2.5f, n_a_uniaxial, n_c, 1); },
                              false);
                if (Gave_Solution(v_ref)) return true;
                No_Solution();
            }
            return tetragonal_found;
        });
        Stage_End("END OF SEARCH FOR TETRAGONAL AND/OR HEXAGONAL SOLUTION(S)", 57);
        if (job.search_orthorhombic == 1) Partial_Time("TETRAGONAL AND/OR HEXAGONAL");
    }

    if (job.search_orthorhombic == 1) {
        // Renewed here as well, since the stage above may have changed `job.v_max` after `v_ref`
        // was last set.
        v_ref = job.v_max;
        if (job.extended_search == 0) vc = std::min(vc, job.v_max);
        Stage_Header("ORTHORHOMBIC", 34);
        For_Each_Domain(vc, [&]() {
            if (shells) Print_Line("");
            Domain_Block();
            Search_Domain(
                [&]() { Search_Orthorhombic(job.edge_min, b_start, 2.5f, n_a, n_b, n_c); }, false);
            if (Gave_Solution(v_ref)) return true;
            No_Solution();
            return false;
        });
        Stage_End("END OF SEARCH FOR ORTHORHOMBIC SOLUTION(S)", 42);
        if (later_stage && job.search_monoclinic == 1) {
            Partial_Time("ORTHORHOMBIC");
            Report_Search_Time(static_cast<float>(Elapsed_Time()), "ORTHORHOMBIC");
        }
    }

    if (job.search_monoclinic == 1) {
        v_ref = job.v_max;
        if (job.extended_search == 0) vc = std::min(vc, job.v_max);
        Stage_Header("MONOCLINIC", 32);
        Monoclinic_Stage(vc, v_ref, b_start);
        Stage_End("END OF SEARCH FOR MONOCLINIC SOLUTIONS", 38);
        if (job.search_triclinic == 1) {
            Partial_Time("MONOCLINIC");
            if (shells) Report_Search_Time(static_cast<float>(Elapsed_Time()), "MONOCLINIC");
        }
    }

    if (job.search_triclinic == 1) {
        if (job.extended_search == 0) vc = std::min(vc, job.v_max);
        v_ref = job.v_max;
        Stage_Header("TRICLINIC", 31);
        Triclinic_Stage(vc, v_ref);
        Stage_End("END OF SEARCH FOR TRICLINIC SOLUTIONS", 37);
    }
}

}  // namespace ganterix
