#include "engine/cycle/run_cycles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/cycle_step.h"
#include "engine/cycle/lsq_restraints.h"
#include "engine/cycle/lsq_solver.h"
#include "engine/cycle/model_snapshot.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/flipping_ratio.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/optimisation/sxtal_simulation.h"
#include "engine/output/qvs_file.h"
#include "engine/reports/cycle_report.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/fast_profile_pv.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_energy.h"
#include "engine/sums/profile_overlap.h"
#include "engine/sums/profile_point.h"
#include "engine/sums/profile_tof.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

bool refined(int p) {
    return Pattern_Block.Pattern_Flags(p) != 0;
}

// The denominator of a profile pattern's chi-square: its points with Bragg contributions less its
// share of the parameters; a pattern with no more Bragg points than that counts with one.
int pattern_dof(int p, int n) {
    const int patterns = std::max(Dimensions.Number_of_Patterns, 1);
    return std::max(Pattern_Block.Bragg_Points(p) - n / patterns, 1);
}

// The point loop of one profile pattern; the peak parameters of each reflection are computed
// once, when the first point it contributes to is reached.
void calculate_pattern(int p, int& gauss_flag, int& lorentz_flag) {
    const Profile_Routines r =
        Profile_Routine_Choice != nullptr ? Profile_Routine_Choice(p) : Profile_Routines_Of(p);
    if (r.peaks == nullptr || r.profile == nullptr) return;
    Run_Pattern_Points(p, r.peaks, r.profile, gauss_flag, lorentz_flag);
}

void width_warnings(int p, int& gauss_flag, int& lorentz_flag, bool& negative_widths) {
    negative_widths = gauss_flag != 0 || lorentz_flag != 0;
    if (gauss_flag != 0)
        Write_Message_Num(" W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", p, 0.0f,
                          1);
    if (gauss_flag) Write_Message(" The program continue ... but check FWHM parameters next run!");
    if (lorentz_flag != 0) {
        Write_Message_Num(" W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", p, 0.0f,
                          1);
        Write_Message(" The program continue ... but check FWHM parameters next run!");
    }
    gauss_flag = lorentz_flag = 0;
}

void integrated_step(int n) {
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p)) continue;
        if (rc.Cry == 4) {
            // The data type of phase 1 (2: flipping ratios) chooses for the whole pattern.
            if (Int_Data(1, p).Itypdata == 2) {
                Write_Message(" Simulation of flipping ratios");
                Simulate_Flipping_Ratios(p);
            } else {
                Write_Message(" Simulation of single crystal intensities");
                Simulate_Sxtal_Intensities(p);
            }
            continue;
        }
        if (rc.Single_Pattern_Form)
            Write_Message(
                " Calculation of Integrated intensities/Flipping ratios + Normal Matrix & "
                "vector...");
        const bool twin = rc.Twin_Domains_Present;
        if (pb.Uni(p) == 10)
            twin ? Calc_Integrated_Sets_Twin(p, n) : Calc_Integrated_Sets(p, n);
        else
            twin ? Calc_Integrated_Intensities_Twin(p, n) : Calc_Integrated_Intensities(p, n);
    }
}

// The chi-square is what the cycles minimise, unless restraints (weighted by it), integrated data
// or a Fourier-filtered background (adjusted between the cycles) take part.
bool chi2_is_minimised() {
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    if (rc.Cry != 0 || rc.Integrated_Data_Present || rc.Soft_Constraints_Present || rc.NLI >= 1)
        return false;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (refined(p) && pb.Nba(p) == 2 && pb.Nba_Sign(p) == -1) return false;
    return true;
}

void dump_matrix(int n, const char* head, int cycle) {
    const auto& pa = Parameter_Arrays;
    const std::string row = "(" + std::to_string(std::max(n, 1)) + "g10.3,g14.3)";
    rt::Write_Formatted(7, "(/,a,i5,/)", head, cycle);
    for (int i = 1; i <= n; ++i) {
        std::vector<float> values(static_cast<std::size_t>(n) + 1);
        for (int j = 1; j <= n; ++j) values[j - 1] = pa.RJAC(i, j);
        values[n] = pa.VX(i);
        rt::Write_Formatted(7, row, values);
    }
}

std::size_t at(int i, int j, int n) {
    return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) +
           static_cast<std::size_t>(i - 1);
}

void keep_matrix(int n, std::vector<float>& kept) {
    const auto& pa = Parameter_Arrays;
    kept.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) kept[at(i, j, n)] = pa.RJAC(i, j);
}

void restore_matrix(int n, const std::vector<float>& kept) {
    auto& pa = Parameter_Arrays;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) pa.RJAC(i, j) = kept[at(i, j, n)];
}

// The peak windows of every refined profile pattern (KR) with the order of its reflections.
void keep_windows(Peak_Windows& w) {
    const auto& pb = Pattern_Block;
    const auto& kr = Point_Arrays.KR;
    const auto& order = Reflection_Arrays.IREFS;
    w.kr.clear();
    w.order.clear();
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        for (int i = 1; i <= std::min(pb.NPTS(p), kr.extent(1)); ++i) w.kr.push_back(kr(i, p));
        for (int j = 1; j <= std::min(Dimensions.MaxREFLX, order.extent(1)); ++j)
            w.order.push_back(order(j, p));
    }
}

// The windows back, unless the reflections were sorted into another order since.
void restore_windows(const Peak_Windows& w) {
    Peak_Windows now;
    keep_windows(now);
    if (now.order != w.order || now.kr.size() != w.kr.size()) return;
    const auto& pb = Pattern_Block;
    auto& kr = Point_Arrays.KR;
    std::size_t k = 0;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        for (int i = 1; i <= std::min(pb.NPTS(p), kr.extent(1)); ++i) kr(i, p) = w.kr[k++];
    }
}

// The weighted squared residual of every point of the refined profile patterns, as the cycle's
// sum takes it (a point of an excluded region, whose KR is the marker, counts 0), with the
// windows of the points.
void keep_residuals(Point_Residuals& r) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int maxr = Dimensions.MaxREFLX;
    keep_windows(r.windows);
    r.residual.clear();
    r.residual.reserve(r.windows.kr.size());
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        const double weight = pb.W_PAT(p);
        for (int i = 1; i <= std::min(pb.NPTS(p), pa.KR.extent(1)); ++i) {
            double residual = 0.0;
            if (pa.KR(i, p) != maxr) {
                const double v = pa.VAR(i, p), w = v > 0.0 ? 1.0 / v : 0.0;
                const double r = pa.Y(i, p) - (Get_Point_Background(i, p) + pa.YC(i, p));
                residual = weight * w * r * r;
            }
            r.residual.push_back(residual);
        }
    }
}

// The sums of two points on the same terms: over the points whose peak windows are the same at
// both, or over all points when the reflections were sorted into another order between them.
struct Judged {
    double now = 0.0, then = 0.0;
};
Judged judged_sums(const Point_Residuals& now, const Point_Residuals& then) {
    Judged j;
    const bool comparable = now.windows.order == then.windows.order &&
                            now.residual.size() == then.residual.size() &&
                            now.windows.kr.size() == now.residual.size() &&
                            then.windows.kr.size() == then.residual.size();
    if (!comparable) {
        for (const double r : now.residual) j.now += r;
        for (const double r : then.residual) j.then += r;
        return j;
    }

    for (std::size_t k = 0; k < now.residual.size(); ++k) {
        if (now.windows.kr[k] != then.windows.kr[k]) continue;
        j.now += now.residual[k];
        j.then += then.residual[k];
    }
    return j;
}

// The report of this cycle lists the accepted point, the best one: the model back there, no
// shift, its covariance.
void go_to_best(int n, Cycle_Memory& m) {
    auto& pa = Parameter_Arrays;
    Restore_Model_Snapshot(m.accepted_model);
    if (Run_Controls.Ias == 1) restore_windows(m.accepted_residuals.windows);
    for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
    restore_matrix(n, m.covariance);
    m.going_back = m.back_to_best = true;
}

// The listing's line of a refused point: its sum against the accepted point's, which is the bar,
// on the same terms, or the parameter that lost its derivatives.
void refusal_line(const Judged& judged, const std::vector<int>& lost, const std::string& then) {
    const auto& pa = Parameter_Arrays;
    if (!lost.empty())
        rt::Write_Formatted(7, "(a,i5,a,a,a,a)", " => No derivative of parameter no.:", lost[0],
                            " ->", std::string{quarnel::Trimmed(pa.NAMPAR(lost[0]))},
                            " since the last accepted point: ", then);
    else
        rt::Write_Formatted(7, "(a,g12.5,a,g12.5,a,a)", " => Sum{w(yobs-ycal)**2}:", judged.now,
                            " above", judged.then, " of the last accepted point: ", then);
}

// s' N s and 2 g.s - s' N s, the fall of the sum that the equations (N, g) predict for step s.
double predicted_fall(const std::vector<float>& normal, const std::vector<float>& g,
                      const std::vector<double>& s, int n) {
    double gs = 0.0, sns = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double sj = s[static_cast<std::size_t>(j - 1)];
        gs += g[static_cast<std::size_t>(j - 1)] * sj;
        double column = 0.0;
        for (int i = 1; i <= n; ++i)
            column += normal[at(i, j, n)] * s[static_cast<std::size_t>(i - 1)];
        sns += sj * column;
    }
    return 2.0 * gs - sns;
}

// The factor and the step bound after a point was accepted (run_cycles.h): `sum` the point's,
// `before` that of the accepted point it was reached from.
void after_acceptance(double sum, double before, int n, Cycle_Memory& m) {
    m.marquardt = m.marquardt * 0.1f >= Marquardt_Start ? m.marquardt * 0.1f : 0.0f;
    const bool plain = std::isinf(m.bound) && !m.shortened;
    // A step that held the parameters which lost their derivatives says nothing of the length
    // that the others may take.
    const bool held = std::exchange(m.held, false);
    const double length = Scaled_Length(m.normal, m.taken, n);
    if (held) return;
    const double foretold = predicted_fall(m.normal, m.vector, m.taken, n), gain = before - sum;
    if (!(gain > 0.0)) {
        // The step brought none of the fall its equations foretold (a parameter held at a limit
        // whose derivatives say it acts): they hold only nearer, and shorter steps follow.
        m.bound = std::min(m.bound, 0.5 * length);
        return;
    }
    if (plain || !(gain >= Good_Gain * foretold)) return;
    if (!m.bounded)
        m.bound = std::numeric_limits<double>::infinity();
    else
        m.bound = 2.0 * std::max(m.bound, length);
}

// The widths (FWHM) of every reflection of the refined profile patterns, in their order, as the
// last calculation left them.
void keep_window_widths(Window_Widths& w) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    w.order.clear();
    w.fwhm.clear();
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        int count = 0;
        for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) count += pb.Phase_Refl_Count(ph, p);
        count = std::clamp(count, 0, std::min(Dimensions.MaxREFLX, ra.IREFS.extent(1)));
        for (int j = 1; j <= count; ++j) {
            w.order.push_back(ra.IREFS(j, p));
            w.fwhm.push_back(ra.REFS(j, refs_column::profile::FWHM, p));
        }
    }
}

// Whether some width moved by more than `change` of itself since the windows were made (or the
// reflections are in another order).
bool widths_moved(const Window_Widths& then, const Window_Widths& now, float change) {
    if (then.order != now.order || then.fwhm.size() != now.fwhm.size()) return true;
    for (std::size_t k = 0; k < now.fwhm.size(); ++k)
        if (!(std::fabs(now.fwhm[k] - then.fwhm[k]) <= change * then.fwhm[k])) return true;
    return false;
}

// The windows that the step rule keeps (run_cycles.h): made again from the widths of the last
// calculation, for the cycles after, where a width moved by more than Window_Width_Follow (Ias 1)
// or Window_Width_Change (Ias 0) of itself since they were made. True when they were made again.
bool renew_moved_windows(Cycle_Memory& m) {
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    if (rc.Cry != 0 || !m.check_steps || !m.compare_chi2) return false;
    Window_Widths now;
    keep_window_widths(now);
    const float change = rc.Ias == 1 ? Window_Width_Follow : Window_Width_Change;
    if (!widths_moved(m.window_widths, now, change)) return false;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (refined(p) && !pb.Int_Flag(p)) Set_Contributing_Reflections(p, pb.NPTS(p));
    m.window_widths = std::move(now);
    return true;
}

// The step rule (run_cycles.h). True when the cycle's point is refused, or when the last cycle
// goes back to the best accepted point: VX and RJAC are then set for the report.
bool refuse_point(float chi2, float sum, int cycle, int n, Cycle_Memory& m) {
    auto& pa = Parameter_Arrays;
    m.going_back = m.back_to_best = false;
    if (!m.check_steps) return false;
    m.taken.resize(static_cast<std::size_t>(n), 0.0);
    const bool first = !m.accepted;
    std::vector<int> lost;
    for (int j = 1; j <= std::min(n, static_cast<int>(m.acting.size())) && !first; ++j)
        if (m.acting[j - 1] && !(pa.RJAC(j, j) >= 1.0e-30f)) lost.push_back(j);
    // A point whose chi-square is not finite is never accepted after the first.
    const bool finite = std::isfinite(chi2) && std::isfinite(sum);
    Point_Residuals now;
    keep_residuals(now);
    const Judged judged = first ? Judged{sum, sum} : judged_sums(now, m.accepted_residuals);
    // The point that the step of the accepted point reached, which its equations foretold to
    // lower the sum by at most Minimum_Fall of it: where it fell there by less than Minimum_Gain
    // of that, or rose by at most Minimum_Fall, the equations foretell a fall that no step gives,
    // the accepted point is a minimum, and the cycles end there. A step that brings what it
    // foretold, however little, shows no minimum: the shift test ends such runs. The fall is the
    // larger of that over the points whose windows are the same at both and that over all points:
    // windows that still follow the widths (Ias 1) lower the sum where they moved, and a run that
    // gains there has not ended either.
    const auto total = [](const Point_Residuals& r) {
        return std::accumulate(r.residual.begin(), r.residual.end(), 0.0);
    };
    const double all_now = total(now), all_then = total(m.accepted_residuals);
    const double fall =
        std::max((judged.then - judged.now) / judged.then, (all_then - all_now) / all_then);
    if (std::exchange(m.probing, false) && finite && lost.empty() && m.compare_chi2 &&
        fall >= -Minimum_Fall && fall <= Minimum_Gain * m.foretold) {
        m.minimum_shown = true;
        rt::Write_Formatted(
            7, "(a,g12.5,a,g12.5,a,es9.2,a)",
            " => Sum{w(yobs-ycal)**2} after the step of the best point:", judged.now, " for",
            judged.then, " (foretold fall", m.foretold, " of it): the best point is a minimum");
        Write_Message(" The sum cannot fall further: the best accepted point is a minimum");
        m.best_sums.push_back(m.accepted_sum);
        go_to_best(n, m);
        return true;
    }
    // Over the same points a sum within Window_Noise of the accepted one is no worse where the sum
    // over all points fell: the windows that a point's widths give lower it where they moved.
    // Every point so accepted lowers the sum over all points, so that no run rides a band.
    const bool same = judged.now <= judged.then * (1.0 + Window_Noise);
    const bool rose = !finite || (m.compare_chi2 && !(judged.now <= judged.then) &&
                                  !(same && all_now < all_then));
    // A step that lowered the sum by an order of magnitude is not given up for a parameter that
    // lost its derivatives on the way: that parameter is held at the new point instead.
    if (!lost.empty() && !rose && m.compare_chi2 &&
        judged.now <= Lost_Derivative_Gain * judged.then) {
        rt::Write_Formatted(7, "(a,i5,a,a,a,g12.5,a,g12.5,a)",
                            " => No derivative of parameter no.:", lost[0], " ->",
                            std::string{quarnel::Trimmed(pa.NAMPAR(lost[0]))},
                            " at a point whose Sum{w(yobs-ycal)**2}", judged.now, " is below",
                            judged.then, " of the last accepted point: accepted, held there");
        lost.clear();
    }
    const bool last = cycle >= Run_Controls.NCY;
    if (first || (lost.empty() && !rose)) {
        m.accepted = true;
        m.accepted_sum = sum;
        if (!first) after_acceptance(judged.now, judged.then, n, m);
        m.acting.resize(static_cast<std::size_t>(n));
        for (int j = 1; j <= n; ++j) m.acting[j - 1] = pa.RJAC(j, j) >= 1.0e-30f;
        Take_Model_Snapshot(m.accepted_model);
        m.accepted_residuals = std::move(now);
        m.best_sums.push_back(m.accepted_sum);
        if (!last) renew_moved_windows(m);
        return false;
    }
    m.going_back = true;
    m.best_sums.push_back(m.accepted_sum);
    if (last) {
        refusal_line(judged, lost, "back to the best accepted point");
        Write_Message(" Step not accepted: back to the best accepted point");
        go_to_best(n, m);
        return true;
    }
    const std::vector<double>& taken = m.taken;
    double slope = 0.0;
    for (std::size_t k = 0; k < taken.size(); ++k) slope += 2.0 * m.vector[k] * taken[k];
    std::vector<double> step(taken.size());
    if (!rose) {
        // Only derivatives lost: the step took those parameters out of the range where they act.
        // They are held at their accepted values, the others solved again from that point, and
        // the steps after it are bounded by half the refused one, so that the next ones do not
        // leave that range again in one stride.
        m.held = true;
        m.bound = std::min(m.bound, 0.5 * Scaled_Length(m.normal, taken, n));
        std::vector<float> normal = m.normal, g = m.vector;
        for (const int i : lost) {
            for (int j = 1; j <= n; ++j) normal[at(i, j, n)] = normal[at(j, i, n)] = 0.0f;
            normal[at(i, i, n)] = 1.0f;
            g[static_cast<std::size_t>(i - 1)] = 0.0f;
        }
        if (!Marquardt_Step(normal, g, n, m.marquardt, step))
            std::fill(step.begin(), step.end(), 0.0);
        refusal_line(judged, lost, "held there, the others solved again from it");
        for (const int i : lost)
            Write_Message(" Step not accepted: " + std::string{quarnel::Trimmed(pa.NAMPAR(i))} +
                          " held at its last accepted value");
    } else {
        // The sum rose: the step is solved again with a larger Marquardt factor and bounded by
        // the minimum of the parabola through the sum at the accepted point, its slope along the
        // step taken and the sum that step reached (a tenth to a half of it).
        double part = 0.1;
        const double curvature = judged.now - judged.then + slope;
        if (finite && slope > 0.0 && curvature > 0.0)
            part = std::clamp(slope / (2.0 * curvature), 0.1, 0.5);
        m.marquardt = m.marquardt > 0.0f ? 10.0f * m.marquardt : Marquardt_Start;
        m.bound = std::min(m.bound, part * Scaled_Length(m.normal, taken, n));
        if (!Marquardt_Step(m.normal, m.vector, n, m.marquardt, step))
            std::fill(step.begin(), step.end(), 0.0);
        refusal_line(
            judged, lost,
            rt::Format_Text("(a,es9.2)", "solved again from it, Marquardt factor", m.marquardt));
        Write_Message(" Step not accepted: solved again from the last accepted point");
    }
    const double length = Scaled_Length(m.normal, step, n);
    m.bounded = length > m.bound;
    if (m.bounded)
        for (double& x : step) x *= m.bound / length;
    m.shortened = true;
    // The report applies the new step to the accepted point.
    Restore_Model_Snapshot(m.accepted_model);
    // The windows stay those the refused point was calculated in: they change only where an
    // accepted point's widths moved (renew_moved_windows), and the points are judged over the
    // points whose windows agree.
    for (int j = 1; j <= n; ++j) {
        const auto k = static_cast<std::size_t>(j - 1);
        pa.VX(j) = static_cast<float>(step[k]);
        m.taken[k] = pa.VX(j);
    }
    restore_matrix(n, m.covariance);
    return true;
}

// Holds every parameter whose derivatives are all zero (its diagonal below 1e-30): its row and
// column of the normal matrix are cleared with 1 on the diagonal, its shift is 0. Returns the
// first parameter whose diagonal is negative or not a number (0 for none).
int hold_parameters(int n, std::vector<int>& held) {
    auto& pa = Parameter_Arrays;
    held.clear();
    for (int i = 1; i <= n; ++i) {
        const float d = pa.RJAC(i, i);
        if (d >= 1.0e-30f) continue;
        if (!(d >= 0.0f)) return i;
        const std::string name{quarnel::Trimmed(pa.NAMPAR(i))};
        rt::Write_Formatted(7, "(a,i5,a,a,a)", " => No derivative of parameter no.:", i, " ->",
                            name, ": held in this cycle");
        Write_Message(" WARNING: no derivative of " + name + ", held in this cycle");
        for (int j = 1; j <= n; ++j) pa.RJAC(i, j) = pa.RJAC(j, i) = 0.0f;
        pa.RJAC(i, i) = 1.0f;
        pa.VX(i) = 0.0f;
        held.push_back(i);
    }
    return 0;
}

}  // namespace

float Calc_Global_Chi2(int cycle, int n, bool compute_sums, int end_code) {
    auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    rc.Weighted_SumSq_Total = 0.0f;
    float chi2 = 0.0f;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p)) continue;
        const float w = pb.W_PAT(p);
        if (pb.Int_Flag(p) || rc.Cry != 0) {
            if (!compute_sums) continue;
            for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) {
                if (pb.Phase_Contribution(ph, p) != 1) continue;
                const float c = pb.Uni(p) == 10 ? RFactors_Integrated_Sets(p, ph, 2, cycle)
                                                : RFactors_Integrated(p, ph, 2, cycle);
                if (std::abs(pb.Irf(ph, p)) == 4) chi2 += w * c;
            }
            continue;
        }
        Calc_Scor_Factor(p, cycle, end_code);
        const float sum = Pattern_Reliability[p].All.Residual;
        rc.Weighted_SumSq_Total += w * sum;
        chi2 += w * sum / static_cast<float>(pattern_dof(p, n));
    }
    rc.Global_Chi2 = chi2;
    return chi2;
}

bool Solve_Cycle(int cycle, int n, Cycle_Memory& memory, int& abnormal_end) {
    auto& rc = Run_Controls;
    auto& pa = Parameter_Arrays;
    const float chi2 = Calc_Global_Chi2(cycle, n, true);
    if (cycle == 1) {
        if (rc.Previous_Chi2 < 1.0e-4f) rc.Previous_Chi2 = chi2;
        memory.first_chi2 = chi2;
    }
    // A chi-square that grew this far ends the refinement whatever the step rule would try.
    if (cycle != 1 && chi2 > 5000.0f * memory.first_chi2) {
        rt::Write_Formatted(7, "(a,i3,/,a,/,a)", " ==> Strong DIVERGENCE!!, at cycle no.:", cycle,
                            "  -> Please, fix some parameters in order to determine the origin of "
                            "divergence",
                            "  -> Check wrong box constraints, 0-initial values, etc");
        rt::Write_Formatted(7, "(a,g14.3)", " => Chi2_Previous: ", memory.first_chi2);
        rt::Write_Formatted(7, "(a,g14.3)", " => Chi2__Current: ", chi2);
        Write_Message_Num("==> Strong DIVERGENCE!!, at cycle no.:", cycle, 0.0f, 1);
        Write_Message(
            "==> Please, fix some parameters in order to determine the origin of divergence");
        Write_Message("==> Check wrong box constraints, 0-initial values, etc");
        Show_Stop_Warning(" Unrecoverable divergence!! ", 0);
        Write_Message(" WARNING: Abnormal end, final calculations and writing...");
        abnormal_end = 1;
        return false;
    }
    if (refuse_point(chi2, rc.Weighted_SumSq_Total, cycle, n, memory)) return true;
    if (rc.Soft_Constraints_Present) Apply_Distance_Angle_Restraints(rc.Global_Chi2);
    if (rc.Mat == 3)
        dump_matrix(
            n,
            " => LSQ matrix and vector before applying restraints and inversion at cycle:", cycle);
    if (rc.NLI >= 1) Apply_Linear_Restraints(rc.Global_Chi2);
    if (rc.Mat == 2) {
        rt::Write_Formatted(7, "(/,a,i5,/)",
                            " => Diagonal of LSQ matrix before inversion at cycle:", cycle);
        std::string line;
        for (int i = 1; i <= n; ++i) {
            line += rt::Format_Text("(i3,a,g9.2)", i, ":", pa.RJAC(i, i));
            if (i % 8 == 0 || i == n) {
                rt::Write_Formatted(7, "(a)", line);
                line.clear();
            }
        }
    }
    if (rc.Mat == 3) dump_matrix(n, " => LSQ matrix and vector before inversion at cycle:", cycle);
    if (n < 1) return true;

    Symmetrise_Normal_Matrix(pa.RJAC, n);
    std::vector<int> held;
    if (const int bad = hold_parameters(n, held); bad != 0) {
        const std::string name{quarnel::Trimmed(pa.NAMPAR(bad))};
        rt::Write_Formatted(7, "(a,i5,a,a)",
                            " ==> Singular matrix!!, problem with parameter no.:", bad, " ->",
                            name);
        Write_Message_Num(" ==> Singular matrix!!, problem with " + name + " no.:", bad, 0.0f, 1);
        Show_Stop_Warning(" Singular Matrix!! ", 0);
        abnormal_end = 1;
        return false;
    }
    // The equations of the accepted point, for a step that has to be solved again from it.
    if (memory.check_steps) {
        keep_matrix(n, memory.normal);
        memory.vector.assign(pa.VX.data(), pa.VX.data() + n);
    }
    float condition = 0.0f;
    if (Invert_Normal_Matrix(pa.RJAC, pa.VX, n, condition) != 0) {
        rt::Write_Formatted(7, "(a)", " ==> Singular matrix!!, fix some parameters!");
        Write_Message(" Singular matrix!!, fix some parameters!");
        Show_Stop_Warning(" Singular Matrix!! ", 1);
    }
    rc.Condition_Number = condition;
    for (const int i : held) pa.RJAC(i, i) = 0.0f;
    if (chi2 >= 1.0f)
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) pa.RJAC(i, j) *= chi2;
    if (!memory.check_steps) {
        Damp_Oscillating_Shifts(pa.VX, memory.previous_shifts, n);
        return true;
    }
    keep_matrix(n, memory.covariance);
    memory.gauss_newton.assign(pa.VX.data(), pa.VX.data() + n);
    memory.bounded = false;
    // The plain step of the best point, where its equations foretell almost no fall, is taken as
    // it is: the sum it reaches tells whether the best point is a minimum (run_cycles.h).
    const double sum = std::max(static_cast<double>(memory.accepted_sum), 1.0e-30);
    double plain_fall = 0.0;
    for (int j = 1; j <= n; ++j)
        plain_fall += static_cast<double>(memory.vector[j - 1]) * memory.gauss_newton[j - 1];
    if (memory.compare_chi2 && plain_fall > 0.0 && plain_fall <= Minimum_Fall * sum) {
        memory.probing = true;
        memory.foretold = plain_fall / sum;
        memory.shortened = false;
        memory.taken.assign(pa.VX.data(), pa.VX.data() + n);
        return true;
    }
    memory.shortened = memory.marquardt > 0.0f;
    if (memory.shortened || !std::isinf(memory.bound)) {
        std::vector<double> step(pa.VX.data(), pa.VX.data() + n);
        if (memory.marquardt > 0.0f &&
            !Marquardt_Step(memory.normal, memory.vector, n, memory.marquardt, step))
            step.assign(pa.VX.data(), pa.VX.data() + n);
        const double length = Scaled_Length(memory.normal, step, n);
        memory.bounded = length > memory.bound;
        if (memory.bounded)
            for (double& x : step) x *= memory.bound / length;
        memory.shortened = memory.shortened || memory.bounded;
        for (int j = 1; j <= n; ++j) pa.VX(j) = static_cast<float>(step[j - 1]);
    }
    // The rule's refusals and bound take the place of the halving of oscillating shifts, which
    // would turn the step away from the one its equations and the bound chose.
    memory.taken.assign(pa.VX.data(), pa.VX.data() + n);
    // A shortened step of the accepted point that foretells almost no fall tells as much, while
    // its plain step foretells no more than Minimum_Plain_Fall.
    memory.foretold = predicted_fall(memory.normal, memory.vector, memory.taken, n) / sum;
    memory.probing = memory.compare_chi2 && memory.foretold > 0.0 &&
                     memory.foretold <= Minimum_Fall && plain_fall <= Minimum_Plain_Fall * sum;
    return true;
}

bool Test_Convergence(int cycle, int n, Cycle_Memory& memory) {
    const auto& rc = Run_Controls;
    const float chi2 = rc.Global_Chi2;
    if (rc.Shift_Test_On) {
        if (rc.Dum == 2) {
            if (memory.reference_chi2 - chi2 > 0.0f) {
                memory.reference_chi2 = chi2;
            } else {
                Write_Message_Num(" STOP at cycle", cycle, 0.0f, 1);
                Write_Message(" because of divergence");
                Show_Stop_Warning(" STOP because of divergence", 1);
            }
        }
        // The first cycle's step has not been tried: a shift that looks small there says nothing
        // of where it leads.
        if (n >= 1 && cycle < 2) return false;
        memory.tested = true;
        // With the rule, convergence is that of the plain step of the best accepted point,
        // whatever step the cycle takes from it.
        const bool plain = memory.check_steps && static_cast<int>(memory.gauss_newton.size()) >= n;
        quarnel::Array<float, 1> shifts(std::max(n, 1));
        std::copy_n(plain ? memory.gauss_newton.data() : Parameter_Arrays.VX.data(), n,
                    shifts.data());
        // The covariance is scaled by the chi-square; far above its expected 1 that scale says
        // more of the model than of the parameters' precision, and the test takes Chi2_Far.
        const float eps = chi2 > Chi2_Far ? rc.Eps * std::sqrt(Chi2_Far / chi2) : rc.Eps;
        const Shift_Ratio r = Largest_Shift_Ratio(Parameter_Arrays.RJAC, shifts, n, eps);
        memory.last_ratio = r;
        if (std::fabs(r.ratio) > 1.0f) {
            Write_Message(" Conv. not yet reached -> [Max] Shift(" +
                          std::string{quarnel::Trimmed(Parameter_Arrays.NAMPAR(r.parameter))} +
                          ")/(eps*Sigma)=" + rt::Format_Text("(f8.2)", r.ratio) + " abs> 1");
            return false;
        }
        return true;
    }
    memory.tested = true;
    memory.last_chi2_change = chi2 - memory.reference_chi2;
    if (std::fabs(memory.reference_chi2 - chi2) > 0.001f) {
        memory.reference_chi2 = chi2;
        return false;
    }
    return true;
}

void Calculate_Profile_Patterns(int cycle, int n, bool& negative_widths, bool new_windows) {
    const auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    auto& pa = Parameter_Arrays;
    const int patterns = Dimensions.Number_of_Patterns;
    const int c = cycle;
    for (int j = 1; j <= n; ++j) {
        pa.VX(j) = 0.0f;
        for (int i = 1; i <= n; ++i) pa.RJAC(i, j) = 0.0f;
    }

    if (rc.Cry == 0) {
        for (int p = 1; p <= patterns; ++p)
            if (refined(p) && !pb.Int_Flag(p) && ((rc.Ias == 1 && new_windows) || c == 1))
                Set_Contributing_Reflections(p, pb.NPTS(p));
        for (int p = 1; p <= patterns; ++p) {
            if (!refined(p) || pb.Int_Flag(p)) continue;
            pb.Contributing_Points(p) = pb.Bragg_Points(p) = 0;
            pb.First_Refl_At_Point(p) = pb.Last_Refl_At_Point(p) = 0;
            if (pb.Profile_All_Points(p)) Calc_Cycle_Background(p);
        }
        Write_Message(" Calculation of Yi for all points + Normal Matrix & Vector...");
        for (int p = 1; p <= patterns; ++p) {
            if (!refined(p) || pb.Int_Flag(p)) continue;
            Write_Message_Num(" Calculation for pattern:", p, 0.0f, 1);
            int gauss = 0, lorentz = 0;
            calculate_pattern(p, gauss, lorentz);
            width_warnings(p, gauss, lorentz, negative_widths);
        }
    }
}

namespace {

// Each cycle, and the pass at the best point, prepares the phases afresh.
void clear_phase_markers() {
    for (int ph = 1; ph <= NPHT; ++ph) {
        Phase_Flags.Phase_Prepared_Flag(ph) = 0;
        Phase_Flags.Modes_Prepared_Flag(ph) = 0;
    }
}

// The cycles end at the best accepted point, which the report of the last cycle has reached:
// it is calculated once more, so that the final report and the end of the run list and write
// what belongs to it, and reported with no shift and its own covariance.
void finish_at_best(int cycle, int n, Cycle_Memory& m, bool& negative_widths, int status = 0) {
    auto& pa = Parameter_Arrays;
    clear_phase_markers();
    Write_Message(" Calculation at the best accepted point...");
    // In the windows the best point was judged in (go_to_best put them back).
    Calculate_Profile_Patterns(cycle, n, negative_widths, false);
    if (Run_Controls.Integrated_Data_Present) integrated_step(n);
    Calc_Global_Chi2(cycle, n, true, Cycle_End_Code);
    for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
    restore_matrix(n, m.covariance);
    Write_Cycle_Report(cycle, status);
}

// A refinement that converged in windows made for other widths than its own has found the minimum
// of peaks cut to those: where its widths moved since (renew_moved_windows), the cycles go on in
// the windows of its widths. True when the windows were renewed.
bool windows_renewed(int cycle, Cycle_Memory& m) {
    if (cycle >= Run_Controls.NCY || !renew_moved_windows(m)) return false;
    const std::string line =
        "Converged in peak windows made for other widths: the cycles go on in the windows of its "
        "widths";
    Write_Message(" " + line);
    rt::Write_Formatted(7, "(/,a)", " => " + line);
    m.minimum_shown = m.back_to_best = m.going_back = m.probing = false;
    return true;
}

// A run that used its cycles without converging says so, with the last figure of the test.
void not_converged_line(const Cycle_Memory& m) {
    const auto& rc = Run_Controls;
    std::string line = rt::Format_Text("(a,i4,a)", "No convergence in", rc.NCY, " cycles");
    if (m.tested && rc.Shift_Test_On)
        line += ": last [Max] Shift(" +
                std::string{quarnel::Trimmed(Parameter_Arrays.NAMPAR(m.last_ratio.parameter))} +
                ")/(eps*Sigma)=" + rt::Format_Text("(f8.2)", m.last_ratio.ratio);
    else if (m.tested)
        line += ": last change of Chi2 =" + rt::Format_Text("(g12.4)", m.last_chi2_change);
    Write_Message(" " + line);
    for (int unit : {7, 8}) rt::Write_Formatted(unit, "(/,a)", " => " + line);
}

// A run that did not converge, ends at a chi-square more than Chi2_Far times its expected value
// of 1 and has stalled there (its best sum fell by less than Stalled_Fall of itself in its last
// Settled_Cycles cycles) has no fit to give: it says so and ends as a failure. A shorter run
// cannot tell a stalled refinement from one on its way, and ends as asked.
void far_from_fit_lines(const std::string& line) {
    Write_Message(" " + line);
    Write_Message(" The control file is left as it was");
    for (int unit : {7, 8})
        rt::Write_Formatted(unit, "(a,/,a)", " => " + line,
                            " => The control file is left as it was");
}

// Whether the best sum fell by less than Stalled_Fall of itself in the last Settled_Cycles cycles.
bool stalled(const Cycle_Memory& m) {
    const auto k = m.best_sums.size();
    if (k <= static_cast<std::size_t>(Settled_Cycles)) return false;
    const float before = m.best_sums[k - 1 - static_cast<std::size_t>(Settled_Cycles)];
    return !(before - m.best_sums.back() > Stalled_Fall * m.best_sums.back());
}

bool far_from_fit(const Cycle_Memory& m) {
    const float chi2 = Run_Controls.Global_Chi2;
    if (chi2 <= Chi2_Far || !stalled(m)) return false;
    far_from_fit_lines(
        rt::Format_Text("(a,es10.3,a,i4,a)", "The refinement ends far from a fit: Chi2 =", chi2,
                        ", more than", static_cast<int>(Chi2_Far), " times its expected value"));
    return true;
}

// The scales (slot 1) of every phase in every refined profile pattern it contributes to.
std::vector<float> phase_scales() {
    const auto& pb = Pattern_Block;
    std::vector<float> s;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        for (int ph = 1; ph <= Phase_Flags.Nph; ++ph)
            if (pb.Phase_Contribution(ph, p) == 1)
                s.push_back(Phase_Pattern_Params.Phase_Param_Values(ph, 1, p));
    }
    return s;
}

// Whether some phase's scale fell below Scale_Fall of its start.
bool scale_fallen(const std::vector<float>& start) {
    const std::vector<float> now = phase_scales();
    if (now.size() != start.size()) return false;
    for (std::size_t k = 0; k < now.size(); ++k)
        if (start[k] > 0.0f && std::fabs(now[k]) < Scale_Fall * start[k]) return true;
    return false;
}

// A run that converged, or used its cycles and stalled, at a point that explains almost nothing of
// a profile pattern has no fit to give either: its phases take less than Explained_Far of the
// weighted counts above the
// background, 1 - Sum{w(y-ycal)**2} / Sum{w(y-bkg)**2} (1 - Rwp**2 of the background-corrected
// R-factors), while the pattern's chi-square is above Chi2_Misfit, so that what is left is no
// noise. A pattern of noise alone, with nothing to explain, fits at a chi-square near 1; a run
// that refines nothing is a calculation, not a fit.
bool explains_little(int n) {
    const auto& pb = Pattern_Block;
    if (Run_Controls.Cry != 0 || n < 1) return false;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        const auto& f = Pattern_Reliability[p].All;
        const double chi2 = f.Residual / pattern_dof(p, n);
        const double explained = f.SumwYnetSQ > 0.0f ? 1.0 - f.Residual / f.SumwYnetSQ : 0.0;
        if (!(chi2 > Chi2_Misfit) || explained >= Explained_Far) continue;
        far_from_fit_lines(rt::Format_Text(
            "(a,f6.1,a,i3,a,es10.3,a)", "The refinement ends far from a fit: the phases explain",
            100.0 * std::max(explained, 0.0), " % of the counts above the background of pattern", p,
            " (Chi2 =", chi2, ")"));
        return true;
    }
    return false;
}

}  // namespace

void Run_Refinement_Cycles(int& abnormal_end, int n) {
    auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    auto& pa = Parameter_Arrays;
    const int patterns = Dimensions.Number_of_Patterns;
    n = std::clamp(n, 0, std::min(pa.VX.size(), pa.RJAC.extent(1)));

    std::string head = " Control file *.zid: " + Run_File_Names(0);
    std::array<std::string, NPATT + 1> lines;
    for (int p = 1; p <= patterns; ++p) {
        if (!refined(p)) continue;
        lines[p] = rt::Format_Text("(a,i3,2x,a)", " Pattern: ", p, Run_File_Names(p));
        Set_Background_Flags(p);
    }
    Cycle_Memory memory;
    memory.previous_shifts = quarnel::Array<float, 1>(std::max(n, 1));
    memory.check_steps = Step_Rule_On;
    memory.compare_chi2 = chi2_is_minimised();
    bool negative_widths = false, converged = false, stopped = false, ran = false;
    const std::vector<float> start_scales = phase_scales();
    const bool simulation = std::abs(pb.Job(1)) >= 2 && pb.Job(1) != 4;

    for (int c = 1; c <= rc.NCY; ++c) {
        Check_Interrupt();
        clear_phase_markers();
        rc.Current_Cycle = c;
        Write_Message("   ");
        Write_Message_Num(" ===================>>> CYCLE:", c, 0.0f, 1);
        Write_Message("   ");
        Write_Message(head);
        for (int p = 1; p <= patterns; ++p)
            if (refined(p)) Write_Message(lines[p]);
        // With the rule the windows of Ias 1 follow the widths where they moved (at an accepted
        // point), so that the points of the cycles are judged in the same windows meanwhile.
        Calculate_Profile_Patterns(c, n, negative_widths,
                                   !memory.going_back && !memory.compare_chi2);
        if (c == 1) keep_window_widths(memory.window_widths);
        if (rc.Integrated_Data_Present) integrated_step(n);
        if (simulation) break;

        if (n >= 1) Write_Message(" Solving L.S. equations...");
        if (!Solve_Cycle(c, n, memory, abnormal_end)) return;
        ran = true;
        Write_Message_Num(" Writing results for cycle", c, 0.0f, 1);
        Write_Cycle_Report(c, memory.back_to_best ? Cycle_Back_Code : 0);

        const int ls2 = pb.Ls2(1);
        if (ls2 == 5) Write_Cycle_QVS_Files();
        if (ls2 == 4 || ls2 == -4) Refresh_Live_Plot(rc.Current_Cycle);
        if (ls2 == -4) Check_Run_Request(rc.Current_Cycle);
        if (rc.Current_Cycle > rc.NCY) {
            Write_Message_Num(" Termination forced by user at cycle", c, 0.0f, 1);
            Write_Message(" The program proceeds with final calculations");
            stopped = true;
            // A point not yet accepted, or one above the best, is not where the run ends.
            if (memory.check_steps && !memory.back_to_best && memory.going_back) {
                go_to_best(n, memory);
                Write_Cycle_Report(c, Cycle_Back_Code);
            }
            if (memory.back_to_best) finish_at_best(c, n, memory, negative_widths);
            break;
        }
        if (memory.back_to_best) {
            if (memory.minimum_shown && windows_renewed(c, memory)) continue;
            // Where the point showed the best one a minimum, the run has converged there.
            converged = memory.minimum_shown;
            if (converged) rc.Current_Cycle = rc.NCY;
            finish_at_best(c, n, memory, negative_widths, converged ? Cycle_End_Code : 0);
            break;
        }
        if (!memory.going_back && Test_Convergence(c, n, memory)) {
            if (windows_renewed(c, memory)) continue;
            converged = true;
            rc.Current_Cycle = rc.NCY;
            for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
            if (rc.Cry == 0) Calc_Global_Chi2(c, n, false, Cycle_End_Code);
            Write_Cycle_Report(c, Cycle_End_Code);
            break;
        }
    }

    const int ls2 = pb.Ls2(1);
    if ((ls2 == 4 || ls2 == -4) && simulation && rc.Cry != 4) {
        for (int i = 1; i <= pb.NPTS(1); ++i)
            Point_Arrays.Y(i, 1) = Point_Arrays.YC(i, 1) + Point_Arrays.BK(i, 1);
        Refresh_Live_Plot(1);
    }
    if (negative_widths) {
        Write_Message(" Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
        Write_Message(" Check the FWHM in the list of reflections given in the OUT file ...");
        Write_Message(" Restart, eventually, with new values of half-width parameters ...");
    }
    if (ran && !converged && !stopped) {
        not_converged_line(memory);
        if (far_from_fit(memory)) {
            abnormal_end = Abnormal_Far_From_Fit;
            return;
        }
    }
    // A run cut short on its way to a fit ends as asked, unless a phase's scale has fallen by
    // Scale_Fall on the way: the phases give up explaining the pattern.
    if (ran && !stopped && memory.check_steps &&
        (converged || stalled(memory) || scale_fallen(start_scales)) && explains_little(n)) {
        abnormal_end = Abnormal_Far_From_Fit;
        return;
    }
    Write_Message(" Normal end, final calculations and writing...");
}

}  // namespace engine
