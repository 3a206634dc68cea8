// The search schedule of one pass: crystal systems from cubic down, each in volume domains, a
// system ending at its first domain with a solution.
#include <cmath>

#include "ganterix.h"

namespace ganterix {

namespace {

void Stage_Header(const std::string& name, int stars) {
    listing.Line("");
    listing.Line(Blanks(18) + "SEARCH OF " + name + " SOLUTION(S)");
    listing.Line(Blanks(18) + Repeat('*', stars));
    Report_Search_Header(name);
}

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

bool Gave_Solution(float v_ref) {
    const double tolerance = job.density_mode == 2 ? 1e-6 : 1e-12;
    return std::fabs(static_cast<double>(job.v_max) - v_ref) > tolerance;
}

// One or more calls of a search in the current domain, by the number of tolerated lines.
template <typename Search>
void Search_Domain(Search search, bool cubic_shell) {
    auto after_call = [&]() {
        if (job.extended_search == 0 || cubic_shell)
            job.v_shell_hi = std::min(job.v_max, job.v_shell_hi);
    };
    if (job.unindexed_stepwise == 1) {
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
        search();
        after_call();
    }
}

// The volume domains of a stage: shells of 400 A^3, or domains by formula units. `search_one`
// searches the current domain and returns true when the stage is to end.
template <typename Domain>
void For_Each_Domain(float vc, Domain search_one) {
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
    for (int z = 1; z <= 50; ++z) {
        if (std::fabs(job.v_shell_hi - vc) < 1e-8f) break;
        const float lo = std::max(job.v_shell_hi, static_cast<float>(z) * job.vol_per_z_min);
        const float hi = static_cast<float>(z) * job.vol_per_z_max;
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
        job.v_shell_lo = std::max(job.v_min, lo);
        if (search_one()) break;
    }
}

}  // namespace

void Run_Search_Schedule() {
    const int k = job.unindexed_limit_max;
    auto& d = job.d_obs;
    auto& e = job.d_err;
    job.edge_min = d[k] - e[k];
    const float b_start = std::fabs(2 * d[k + 1] - d[k]) <= e[k] + 2 * e[k + 1]
                              ? d[k + 2] - e[k + 2]
                              : d[k + 1] - e[k + 1];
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
        v_ref = job.v_max;
        if (shells || job.extended_search == 0) vc = std::min(vc, job.v_max);
    }

    if (job.search_tetragonal == 1 || job.search_hexagonal == 1) {
        Stage_Header("TETRAGONAL AND/OR HEXAGONAL", 49);
        For_Each_Domain(vc, [&]() {
            if (shells) Print_Line("");
            Domain_Block();
            bool tetragonal_found = false;
            if (job.search_tetragonal == 1) {
                listing.Line(Blanks(8) + "TETRAGONAL SYSTEM");
                listing.Line(Blanks(8) + Repeat('-', 17));
                Report_System_Header("TETRAGONAL");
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
}

}  // namespace ganterix
