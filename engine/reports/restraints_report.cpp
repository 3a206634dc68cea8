/*
 * Lists the restraints of one phase as observed against calculated values, distances first and
 * then angles, each table closed by its sums. The observed values and sigmas come from the shared
 * restraint tables, while the calculated values and statistics are the caller's and are not
 * recomputed from the rows. Both tables go through one helper that repeats the same writing for
 * each requested unit, so listing and summary get identical text.
 */
#include "engine/reports/restraints_report.h"

#include <algorithm>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/storage/data_model.h"
#include "engine/storage/soft_constraints.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Pads or cuts a name to exactly four characters, so that the columns after it stay aligned.
std::string label4(const std::string& s) {
    std::string t = s;
    t.resize(4, ' ');
    return t;
}

// Restraint r counts from 1 and the span from 0; a number outside the span reads as 0.
float at(std::span<const float> v, int r) {
    return r >= 1 && static_cast<std::size_t>(r) <= v.size() ? v[r - 1] : 0.0f;
}

// A restraint without a standard deviation shows no deviation rather than dividing by zero.
float in_sigmas(float obs, float calc, float sigma) {
    // The sign is kept: obs 1.54, calc 1.50 and sigma 0.02 give +2, a calculated value two
    // deviations too small.
    return sigma != 0.0f ? (obs - calc) / sigma : 0.0f;
}

void write_sums(int unit, const char* title, const char* sum_text, const char* sm_text,
                const char* s2_text, const char* rms_text, const Restraint_Fit_Values& f, float SM,
                float ratio, float S2) {
    // The texts leave their fraction open and f.n completes it, as in "Sum{...}/  4 =". The values
    // must stay in the order mean, ratio, SM, S2, which is the order of the formats.
    Write_Listing(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)", title, sum_text, f.n,
                  " =", f.mean_weighted_square, " SM/S2 =", ratio, sm_text, SM, s2_text, S2);
    Write_Listing(unit, "(a,i3,a,f10.4)", rms_text, f.n, "}=", f.rms);
}

}  // namespace

void Write_Restraint_Report(int phase, bool out, bool final, std::span<const float> distances,
                            std::span<const float> angles, const Restraint_Fit_Values& dist,
                            const Restraint_Fit_Values& ang, float chi2, float S2) {
    const auto& sc = Soft_Constraints;
    const int dis = Phase_Flags.Dis(phase);
    const int nang = Phase_Flags.Ang(phase);
    // The two flags are independent: with both set the writer runs twice, with neither it does not
    // run.
    auto units = [&](auto&& write) {
        if (out) write(7);
        if (final) write(8);
    };
    if (dis != 0) {
        // The mean was already divided by n, so multiplying by n restores the sum. With n = 4,
        // chi2 = 2 and a mean of 2.5, SM is 20; against S2 = 400 the ratio is 0.05. A zero S2
        // gives a ratio of 0.
        const float SM = static_cast<float>(dist.n) * chi2 * dist.mean_weighted_square;
        const float ratio = S2 != 0.0f ? SM / S2 : 0.0f;
        units([&](int unit) {
            Write_Listing(unit, "(/,a,/)",
                          " => Distance  restraints:      Dobs     Dcalc  diff/sigma");
            // The cap at NCONST bounds the row index whatever count the phase carries.
            for (int r = 1; r <= std::min(dis, NCONST); ++r) {
                const float obs = sc.Dist_Value(phase, r), calc = at(distances, r);
                Write_Listing(unit, "(a,a,a,a,a,2f10.5,f12.5)", "    (",
                              label4(sc.Dist_Atom_Names(phase, r, 1)), " - ",
                              label4(sc.Dist_Atom_Names(phase, r, 2)), "):       ", obs, calc,
                              in_sigmas(obs, calc, sc.Dist_Sigma(phase, r)));
            }
            write_sums(unit, " => Restraints(dist):", "         Sum{W(Dobs-Dcal)**2}/",
                       "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =", "    S2=      Sum{w(yobs-ycal)**2} =",
                       "   Rms=Sqrt{Sum[Dobs-Dcal]**2/", dist, SM, ratio, S2);
        });
    }
    if (nang != 0) {
        // Same weighting as for the distances, with the angles' own count and mean.
        const float SM = static_cast<float>(ang.n) * chi2 * ang.mean_weighted_square;
        const float ratio = S2 != 0.0f ? SM / S2 : 0.0f;
        units([&](int unit) {
            Write_Listing(unit, "(/,a,/)",
                          " => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ");
            for (int r = 1; r <= std::min(nang, NCONST); ++r) {
                const float obs = sc.Angle_Value(phase, r), calc = at(angles, r);
                Write_Listing(unit, "(3(a,a),a,2f10.2,f12.5)", "    (",
                              label4(sc.Angle_Atom_Names(phase, r, 1)), " - ",
                              label4(sc.Angle_Atom_Names(phase, r, 2)), " - ",
                              label4(sc.Angle_Atom_Names(phase, r, 3)), "):", obs, calc,
                              in_sigmas(obs, calc, sc.Angle_Sigma(phase, r)));
            }
            write_sums(unit, " => Restraints(Angles):", "         Sum{W(Angobs-Angcal)**2}/",
                       "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =",
                       "    S2=      Sum{w(yobs-ycal)**2}     =",
                       "   Rms=Sqrt{Sum[Angobs-Angcal]**2/", ang, SM, ratio, S2);
        });
    }
}

}  // namespace engine
