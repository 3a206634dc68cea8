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
#include "engine/cycle/step_bounds.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/flipping_ratio.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/optimisation/sxtal_simulation.h"
#include "engine/data/reflections_generate.h"
#include "engine/setup/run_setup.h"
#include "engine/output/qvs_file.h"
#include "engine/profiles/cw_widths.h"
#include "engine/reports/cycle_report.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/fast_profile_pv.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_common.h"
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

// The routines that calculate profile pattern p.
Profile_Routines routines_of(int p) {
    return Profile_Routine_Choice != nullptr ? Profile_Routine_Choice(p) : Profile_Routines_Of(p);
}

// The point loop of one profile pattern; the peak parameters of each reflection are computed
// once, when the first point it contributes to is reached.
void calculate_pattern(int p, int& gauss_flag, int& lorentz_flag) {
    const Profile_Routines r = routines_of(p);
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
    Write_Listing(7, "(/,a,i5,/)", head, cycle);
    for (int i = 1; i <= n; ++i) {
        std::vector<float> values(static_cast<std::size_t>(n) + 1);
        for (int j = 1; j <= n; ++j) values[j - 1] = pa.RJAC(i, j);
        values[n] = pa.VX(i);
        Write_Listing(7, row, values);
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
Peak_Windows windows_now() {
    const auto& pb = Pattern_Block;
    const auto& kr = Point_Arrays.KR;
    const auto& order = Reflection_Arrays.IREFS;
    Peak_Windows w;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        for (int i = 1; i <= std::min(pb.NPTS(p), kr.extent(1)); ++i) w.kr.push_back(kr(i, p));
        for (int j = 1; j <= std::min(Dimensions.MaxREFLX, order.extent(1)); ++j)
            w.order.push_back(order(j, p));
        for (const Reflection_Window& held : Reflection_Windows[static_cast<std::size_t>(p)])
            w.asym_orders.push_back(held.Asym_Order);
    }
    return w;
}

// s' N s and 2 g.s - s' N s, the fall of the sum that the equations (N, g) foretell for step s.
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

void make_windows() {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (refined(p) && !pb.Int_Flag(p)) Set_Contributing_Reflections(p, pb.NPTS(p));
}

Held_Windows windows_in_place() {
    return {Reflection_Windows, windows_now()};
}

// The windows back in place (the reflections in the order they were made for).
void put_windows(const Held_Windows& held) {
    const auto& pb = Pattern_Block;
    auto& kr = Point_Arrays.KR;
    Reflection_Windows = held.reflections;
    std::size_t k = 0;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        for (int i = 1; i <= std::min(pb.NPTS(p), kr.extent(1)) && k < held.points.kr.size(); ++i)
            kr(i, p) = held.points.kr[k++];
    }
}

// Whether the windows of every refined profile pattern are those its peaks need, within `change`
// of half of each (Windows_Fit_Peaks).
bool windows_fit_peaks(float change) {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (refined(p) && !pb.Int_Flag(p) && !Windows_Fit_Peaks(p, change)) return false;
    return true;
}

// The windows of the point being calculated, chosen from its peaks (run_cycles.h): made for them
// with Ias 1, and with Ias 0 in the first calculation and
// where those in place are no longer the ones the peaks need (which are otherwise kept).
void choose_windows(Cycle_Memory& m) {
    m.trial_windows_made = false;
    bool none = false;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (refined(p) && !Pattern_Block.Int_Flag(p) &&
            Reflection_Windows[static_cast<std::size_t>(p)].empty())
            none = true;
    if (!none && Run_Controls.Ias != 1 && windows_fit_peaks(Window_Width_Change))
        return;
    const Peak_Windows before = Current_Peak_Windows();
    make_windows();
    m.trial_windows_made = !none;
    if (none || Current_Peak_Windows() != before)
        Write_Message(" Peak windows made for the peaks of the point");
}

// The windows the accepted point was calculated in, back in place where the reflections stand in
// the order they were made for (a refused point may have sorted them anew: the windows made for
// it then stay, and the next calculation chooses from them).
bool back_to_accepted_windows(Cycle_Memory& m) {
    m.trial_windows_made = false;
    if (!m.compare_sums || !m.accepted) return false;
    if (windows_now().order != m.accepted_windows.points.order) return false;
    put_windows(m.accepted_windows);
    return true;
}

// The report of this cycle lists the accepted point: the model back there, no shift, its
// covariance; the cycles end there.
void go_to_best(int n, Cycle_Memory& m) {
    auto& pa = Parameter_Arrays;
    Restore_Model_Snapshot(m.accepted_model);
    back_to_accepted_windows(m);
    for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
    restore_matrix(n, m.covariance);
    m.going_back = m.back_to_best = true;
}

// The listing's line of a refused point: its sum against the accepted point's, or the parameter
// that lost its derivatives.
void refusal_line(double sum, double accepted, int lost, const std::string& then) {
    const auto& pa = Parameter_Arrays;
    if (lost != 0)
        Write_Listing(7, "(a,i5,a,a,a,a)", " => No derivative of parameter no.:", lost, " ->",
                      std::string{quarnel::Trimmed(pa.NAMPAR(lost))},
                      " since the last accepted point: ", then);
    else
        Write_Listing(7, "(a,g14.7,a,g14.7,a,a)", " => Sum{w(yobs-ycal)**2}:", sum, " not below",
                      accepted, " of the last accepted point: ", then);
}

// The step taken from the accepted point: its scaled length, the fall of the sum it foretells and
// the slope of the sum along it, each relative to the accepted sum.
void note_step(Cycle_Memory& m, const std::vector<double>& step, int n) {
    const double sum = std::max(m.accepted_sum, 1.0e-300);
    m.step_length = Scaled_Length(m, step, n);
    m.foretold = predicted_fall(m.normal, m.vector, step, n) / sum;
    double gs = 0.0;
    for (int j = 1; j <= n; ++j)
        gs += static_cast<double>(m.vector[static_cast<std::size_t>(j - 1)]) *
              step[static_cast<std::size_t>(j - 1)];
    m.slope = gs / sum;
}

// The radius and the factor after a trial, by the ratio of the fall it brought (`actual`,
// relative) to the fall its step foretold, as MINPACK's lmder moves them: a poor ratio shrinks the
// radius to between a tenth and a half of the step (the more, the further the sum rose against
// its slope) and raises the factor as much; a good one, or a Gauss-Newton step that did not do
// poorly, lets the next step be twice as long and halves the factor; a middling one keeps both.
void judge_step(Cycle_Memory& m, double actual, double ratio, double sum) {
    if (ratio <= Poor_Ratio) {
        double t = 0.5;
        if (actual < 0.0) {
            const double slope = -m.slope;
            t = slope + 0.5 * actual != 0.0 ? 0.5 * slope / (slope + 0.5 * actual) : 0.1;
        }
        if (!(sum < 100.0 * m.accepted_sum) || !(t >= 0.1)) t = 0.1;
        m.radius = t * std::min(m.radius, m.step_length);
        m.marquardt /= t;
    } else if (m.marquardt == 0.0 || ratio >= Good_Ratio) {
        m.radius = 2.0 * m.step_length;
        m.marquardt *= 0.5;
    }
}

// The step taken from the accepted point and its Gauss-Newton step foretell so little that a step
// bringing as little shows a minimum: the first at most Minimum_Fall of the sum, the second at
// most Minimum_Plain_Fall.
bool foretells_little(const Cycle_Memory& m) {
    return m.plain_fall <= Minimum_Plain_Fall && m.foretold <= Minimum_Fall;
}

// A step across the floor of the peak widths from the accepted point, in VX for the report to
// apply there, with the model back at the point, whose memory is kept aside (`floor_point`).
void take_floor_step(Cycle_Memory& m, int n, const Floor_Probe& probe, const std::string& what) {
    auto& pa = Parameter_Arrays;
    m.floor_point.reset();
    m.probe_next = false;
    m.end = Rule_End::None;
    auto point = std::make_shared<Cycle_Memory>(m);
    Restore_Model_Snapshot(m.accepted_model);
    back_to_accepted_windows(m);
    for (int j = 1; j <= n; ++j) pa.VX(j) = static_cast<float>(probe.step[j - 1]);
    restore_matrix(n, m.covariance);
    m.floor_point = std::move(point);
    m.going_back = true;
    m.trying = probe;
    const std::string name{quarnel::Trimmed(pa.NAMPAR(probe.parameter))};
    const std::string line =
        probe.joint
            ? Listing_Text("(a,i3,a,a,a,i2,a)", "Peak widths of pattern", probe.pattern,
                           " stand at their floor at the best accepted point: ", what,
                           "the refined terms of the widths of phase", probe.phase, " together")
            : Listing_Text("(a,i3,a,a,a,a,g12.4)", "Peak widths of pattern", probe.pattern,
                           " stand at their floor at the best accepted point: ", what, name, " by",
                           probe.step[probe.parameter - 1]);
    Write_Message(" " + line);
    Write_Listing(7, "(/,a)", " => " + line);
}

// The next step across the floor from the accepted point (Floor_Probe_Steps), its point the next
// trial; false where none is left, or no cycle for it, or the cycles already go on from one.
bool next_floor_probe(Cycle_Memory& m, int n, int cycle) {
    if (!m.floor_probes_made) {
        m.floor_probes = Floor_Probe_Steps(m, n);
        m.floor_probes_made = true;
        m.probe_sums.clear();
    }
    if (m.floor_probes.empty() || cycle >= Run_Controls.NCY || m.floor_point) return false;
    const Floor_Probe probe = m.floor_probes.front();
    m.floor_probes.erase(m.floor_probes.begin());
    take_floor_step(m, n, probe, "a step across it, ");
    m.probing = true;
    return true;
}

// Where no step across the floor lowered the sum by itself: the cycles go on from the one whose
// point came lowest, as from a start (Floor_Branch_Cycles); false where none came to a number,
// or no cycle is left for it.
bool branch_from_lowest_probe(Cycle_Memory& m, int n, int cycle) {
    const auto lowest = std::min_element(m.probe_sums.begin(), m.probe_sums.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
    if (lowest == m.probe_sums.end() || !std::isfinite(lowest->first) ||
        cycle >= Run_Controls.NCY)
        return false;
    const Floor_Probe probe = lowest->second;
    m.probe_sums.clear();
    take_floor_step(m, n, probe, "the cycles go on from the lowest step across it, ");
    m.branch_start = true;
    return true;
}

// The cycles end at the accepted point, from which no step lowers the sum (`how` says why): it is
// shown a minimum only where the rule of the end finds it one (Judge_End); otherwise they end
// there unconverged, and the line names what the rule found. Where its widths stood at their
// floor and `can_probe`, a step across the floor is tried first (next_floor_probe), and the
// cycles go on.
void end_where_no_step_lowers(Cycle_Memory& m, int n, const std::string& how,
                              const std::string& minimum_text, int cycle, bool can_probe) {
    m.verdict = Judge_End(m, n, false);
    if (m.verdict.fault == End_Fault::Floor_Untried && can_probe && next_floor_probe(m, n, cycle))
        return;
    const bool minimum = m.verdict.fault == End_Fault::None;
    m.end = minimum ? Rule_End::Minimum : Rule_End::Stuck;
    const std::string line =
        minimum ? how + ": " + minimum_text
                : how + ", but " + End_Fault_Text(m.verdict) + ": the cycles end there";
    Write_Message(" " + line);
    Write_Listing(7, "(/,a)", " => " + line);
}

// After a refusal whose new step changes nothing the run cannot move from the accepted point,
// whose sum would change by nothing: where its steps foretell little, the rule of the end judges
// whether that shows it a minimum; otherwise the cycles end there unconverged. The report then
// goes back to it.
void end_where_no_step_moves(Cycle_Memory& m, int n) {
    if (!m.going_back || m.back_to_best || !Model_Equals_Snapshot(m.accepted_model)) return;
    const std::string how = "No step of the accepted point changes it";
    if (foretells_little(m)) {
        end_where_no_step_lowers(m, n, how, "the accepted point is a minimum", 0, false);
    } else {
        m.end = Rule_End::Stuck;
        Write_Message(" " + how + ": the cycles end there");
        Write_Listing(7, "(/,a)", " => " + how + ": the cycles end there");
    }
    m.back_to_best = true;
}

// The first parameter that had derivatives at the accepted point and has none at this one (0 for
// none).
int lost_derivative(int n, const Cycle_Memory& m) {
    const auto& pa = Parameter_Arrays;
    for (int j = 1; j <= std::min(n, static_cast<int>(m.acting.size())); ++j)
        if (m.acting[j - 1] && !(pa.RJAC(j, j) >= 1.0e-30f)) return j;
    return 0;
}

// With the rule judging sums, the windows of a calculation are chosen from the peaks of its point
// (choose_windows); without, they are those in place.
std::function<void()> windows_chooser(Cycle_Memory& m) {
    if (!m.check_steps || !m.compare_sums) return {};
    return [&m] { choose_windows(m); };
}

// The least part of the weighted counts above the background that the phases explain, over the
// refined profile patterns whose chi-square is above Chi2_Misfit, at the point last calculated
// (1 where there is none): 1 - Sum{w(y-ycal)**2}/Sum{w(y-bkg)**2}.
double least_explained(int n) {
    const auto& pb = Pattern_Block;
    double least = 1.0;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        const auto& f = Pattern_Reliability[p].All;
        if (!(f.Residual / pattern_dof(p, n) > Chi2_Misfit)) continue;
        least = std::min(least, f.SumwYnetSQ > 0.0f ? 1.0 - f.Residual / f.SumwYnetSQ : 0.0);
    }
    return least;
}

// Whether the median width (FWHM) of the reflections of a phase in a refined profile pattern, at
// the point last calculated, exceeds Broad_Peak_Share of the pattern's range.
bool broad_peaks() {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const auto& pa = Point_Arrays;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p) || pb.NPTS(p) < 2) continue;
        const double range = std::fabs(pa.TXV(pb.NPTS(p), p) - pa.TXV(1, p));
        int count = 0;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) count += pb.Phase_Refl_Count(f, p);
        count = std::clamp(count, 0, std::min(Dimensions.MaxREFLX, ra.IREFS.extent(1)));
        for (int f = 1; f <= Phase_Flags.Nph; ++f) {
            std::vector<float> widths;
            for (int j = 1; j <= count; ++j)
                if (profile::Decode_Reflection(ra.IREFS(j, p)).phase == f)
                    widths.push_back(ra.REFS(j, refs_column::profile::FWHM, p));
            if (widths.empty()) continue;
            auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
            std::nth_element(widths.begin(), middle, widths.end());
            if (*middle > Broad_Peak_Share * range) return true;
        }
    }
    return false;
}

// The point just calculated becomes the accepted one, with the windows it was calculated in.
// Returns its sum.
double accept_point(int n, Cycle_Memory& m, double sum) {
    auto& pa = Parameter_Arrays;
    m.accepted = true;
    m.accepted_sum = sum;
    m.accepted_chi2 = Run_Controls.Global_Chi2;
    m.accepted_floored = Floored_Width_Pattern;
    m.accepted_floored_widths = profile::Floored_Widths;
    m.floor_probes.clear();
    m.floor_probes_made = m.floor_probed = false;
    m.accepted_explained = least_explained(n);
    m.accepted_broad = broad_peaks();
    m.acting.resize(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j) m.acting[j - 1] = pa.RJAC(j, j) >= 1.0e-30f;
    Take_Model_Snapshot(m.accepted_model);
    if (m.compare_sums) {
        m.accepted_windows = windows_in_place();
        m.gaussian_widths = Positive_Gaussian_Widths();
    }
    m.best_sums.push_back(sum);
    return sum;
}

// The point last calculated, against the accepted one: its sum, the relative fall of the sum, the
// ratio of that fall to the one its step foretold, the first parameter that lost its derivatives
// (0 for none), and whether the rule takes it as lower.
struct Rated_Point {
    double sum = 0.0, change = 0.0, ratio = 0.0;
    bool finite = false, lower = false;
    int lost = 0;
};

Rated_Point rate_point(float chi2, int n, const Cycle_Memory& m) {
    Rated_Point r;
    r.sum = Weighted_Sum_Of_Squares();
    r.finite = std::isfinite(chi2) && std::isfinite(r.sum);
    r.lost = lost_derivative(n, m);
    r.change = (m.accepted_sum - r.sum) / m.accepted_sum;
    // A point that loses a parameter's derivatives is refused however its sum did: its step is
    // rated as one that brought nothing, so that the next one is shorter.
    r.ratio = r.finite && r.lost == 0 && m.foretold > 0.0 ? r.change / m.foretold : 0.0;
    r.lower = r.finite && r.lost == 0 &&
              (!m.compare_sums || (r.sum < m.accepted_sum && r.ratio >= Minimum_Ratio));
    return r;
}

// Back at the point at the floor that the cycles left for a step across it: the next such step is
// tried, or the cycles go on from the lowest of them, or once those did not lead lower either, the
// point is judged (Judge_End) and the cycles end there.
bool back_to_floor_point(int cycle, int n, Cycle_Memory& m, bool branched) {
    auto sums = std::move(m.probe_sums);
    const Cycle_Memory point = *m.floor_point;
    m = point;
    m.probe_sums = std::move(sums);
    Restore_Model_Snapshot(m.accepted_model);
    back_to_accepted_windows(m);
    if (branched) {
        const std::string line =
            "The cycles from the step across the floor stay above the point at the floor: back to "
            "it";
        Write_Message(" " + line);
        Write_Listing(7, "(/,a)", " => " + line);
    } else if (next_floor_probe(m, n, cycle) || branch_from_lowest_probe(m, n, cycle)) {
        return true;
    }
    m.floor_probed = branched || m.floor_probes.empty();
    end_where_no_step_lowers(m, n, "No step across the floor of the peak widths lowers the sum",
                             "the best point is a minimum", cycle, false);
    go_to_best(n, m);
    return true;
}

// The point of a step across the floor: accepted where it lowers the sum by more than
// Minimum_Fall of it (its step is no solution of the equations, which foretell nothing there),
// the cycles going on from it with a Gauss-Newton step; otherwise its sum is kept and the cycles
// go back to the point at the floor.
bool judge_floor_probe(float chi2, int cycle, int n, Cycle_Memory& m) {
    m.probing = false;
    const Rated_Point r = rate_point(chi2, n, m);
    Write_Listing(7, "(a,g14.7,a,g14.7,a)", " => Sum{w(yobs-ycal)**2}:", r.sum, " against",
                  m.accepted_sum, " of the point at the floor, across it");
    if (r.finite && r.lost == 0 && r.sum < m.accepted_sum * (1.0 - Minimum_Fall)) {
        Write_Message(" A step across the floor of the peak widths lowers the sum: the cycles go on");
        accept_point(n, m, r.sum);
        m.floor_point.reset();
        m.end = Rule_End::None;
        m.radius = m.marquardt = 0.0;
        return false;
    }
    m.probe_sums.emplace_back(r.finite && r.lost == 0 ? r.sum
                                                      : std::numeric_limits<double>::infinity(),
                              m.trying);
    return back_to_floor_point(cycle, n, m, false);
}

// The lowest point across the floor: the cycles go on from it as from a start (its sum lies above
// the point at the floor it left), with a Gauss-Newton step.
bool start_floor_branch(float chi2, int cycle, int n, Cycle_Memory& m) {
    m.branch_start = false;
    const Rated_Point r = rate_point(chi2, n, m);
    Write_Listing(7, "(a,g14.7,a,g14.7,a)", " => Sum{w(yobs-ycal)**2}:", r.sum, " against",
                  m.accepted_sum,
                  " of the point at the floor, across it: the cycles go on from there");
    if (!r.finite || r.lost != 0) return back_to_floor_point(cycle, n, m, true);
    accept_point(n, m, r.sum);
    m.end = Rule_End::None;
    m.radius = m.marquardt = 0.0;
    m.branch_cycles = 0;
    return false;
}

// The step rule (run_cycles.h), after the point of the cycle was calculated. True when the point
// is refused (VX and RJAC are then set for the report: a new step from the accepted point, or
// none where the cycles end there).
bool judge_point(float chi2, int cycle, int n, Cycle_Memory& m) {
    auto& pa = Parameter_Arrays;
    m.going_back = m.back_to_best = m.at_point = false;
    if (!m.check_steps) return false;
    if (!m.accepted) {
        accept_point(n, m, Weighted_Sum_Of_Squares());
        return false;
    }
    if (m.probing) return judge_floor_probe(chi2, cycle, n, m);
    if (m.branch_start) return start_floor_branch(chi2, cycle, n, m);
    Rated_Point r = rate_point(chi2, n, m);
    // With Ias 0, a point calculated in windows made for it that is not below the accepted point
    // is judged once more in the windows of the accepted point, on the function its step was
    // foretold on: the windows alone may have raised its sum (a peak grown beyond the windows
    // held has tails that those cut off). Where it is below there, it is accepted in them.
    if (m.compare_sums && m.trial_windows_made && Run_Controls.Ias != 1 && !r.lower &&
        back_to_accepted_windows(m)) {
        Write_Message(" Calculation in the peak windows of the accepted point...");
        bool negative = false;
        Calculate_Patterns(cycle, n, false, negative);
        r = rate_point(Calc_Global_Chi2(cycle, n, true), n, m);
    }
    const double sum = r.sum, change = r.change;
    const int lost = r.lost;
    const bool finite = r.finite, lower = r.lower;
    if (m.compare_sums) judge_step(m, !finite ? -1.0e300 : lost == 0 ? change : 0.0, r.ratio, sum);
    // A minimum, as least-squares libraries show it: the step taken from the accepted point
    // foretold a fall of at most Minimum_Fall of the sum, and brought a change of the sum as small
    // (a fall not above twice what was foretold), while its Gauss-Newton step foretells no more
    // than Minimum_Plain_Fall.
    // That point is the point where the cycles end, the lower of the two; the rule of the end
    // judges there whether it is a minimum (take_step for the trial accepted).
    if (m.compare_sums && finite && lost == 0 && foretells_little(m) &&
        std::fabs(change) <= Minimum_Fall && change <= 2.0 * m.foretold) {
        m.end = Rule_End::Minimum;
        Write_Listing(7, "(a,g14.7,a,g14.7,a,es9.2,a)", " => Sum{w(yobs-ycal)**2}:", sum,
                      " against", m.accepted_sum,
                      " of the last accepted point, whose step foretold a fall of", m.foretold,
                      " of it: no step lowers it further");
    }
    if (lower) {
        accept_point(n, m, sum);
        return false;
    }
    m.best_sums.push_back(m.accepted_sum);
    if (m.end == Rule_End::Minimum)
        end_where_no_step_lowers(m, n, "The sum cannot fall further", "the best point is a minimum",
                                 cycle, true);
    if ((m.floor_point && (m.probing || m.branch_start)) ||
        (m.probe_next && m.accepted_floored != 0 && next_floor_probe(m, n, cycle))) {
        refusal_line(sum, m.accepted_sum, lost, "across the floor of the peak widths from it");
        return true;
    }
    if (m.end == Rule_End::Minimum || m.end == Rule_End::Stuck || cycle >= Run_Controls.NCY) {
        refusal_line(sum, m.accepted_sum, lost, "back to the best accepted point");
        Write_Message(" Step not accepted: back to the best accepted point");
        go_to_best(n, m);
        return true;
    }
    // The step of the kept equations within the radius the refusal shrank: shorter, and turned
    // towards the steepest descent by a larger factor. It starts from the accepted point, whose
    // values the ranges of its slots are judged at, and the report applies it there, in the
    // accepted point's windows.
    const std::vector<double> step = Step_From_Accepted(m, n, m.radius, m.marquardt);
    note_step(m, step, n);
    refusal_line(
        sum, m.accepted_sum, lost,
        rt::Format_Text("(a,es9.2)", "solved again from it, Marquardt factor", m.marquardt));
    Write_Message(" Step not accepted: solved again from the last accepted point");
    back_to_accepted_windows(m);
    for (int j = 1; j <= n; ++j)
        pa.VX(j) = static_cast<float>(step[static_cast<std::size_t>(j - 1)]);
    restore_matrix(n, m.covariance);
    m.going_back = true;
    return true;
}

// The step rule with the cycles from a step across the floor (judge_point): they go on where they
// reached a sum below the point at the floor they left, and go back to it where they did not
// within Floor_Branch_Cycles cycles, or would end.
bool refuse_point(float chi2, int cycle, int n, Cycle_Memory& m) {
    const bool branch = m.floor_point != nullptr && !m.probing && !m.branch_start;
    const bool refused = judge_point(chi2, cycle, n, m);
    if (!branch || m.floor_point == nullptr) return refused;
    if (m.accepted_sum < m.floor_point->accepted_sum * (1.0 - Minimum_Fall)) {
        const std::string line =
            "The cycles from the step across the floor reach a sum below the point at the floor: "
            "they go on from there";
        Write_Message(" " + line);
        Write_Listing(7, "(/,a)", " => " + line);
        m.floor_point.reset();
        return refused;
    }
    if (++m.branch_cycles < Floor_Branch_Cycles && m.end == Rule_End::None &&
        cycle < Run_Controls.NCY)
        return refused;
    return back_to_floor_point(cycle, n, m, true);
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
        Write_Listing(7, "(a,i5,a,a,a)", " => No derivative of parameter no.:", i, " ->", name,
                      ": held in this cycle");
        Write_Message(" WARNING: no derivative of " + name + ", held in this cycle");
        for (int j = 1; j <= n; ++j) pa.RJAC(i, j) = pa.RJAC(j, i) = 0.0f;
        pa.RJAC(i, i) = 1.0f;
        pa.VX(i) = 0.0f;
        held.push_back(i);
    }
    return 0;
}

// The step from the accepted point, once its equations are solved (VX holds their Gauss-Newton
// step, RJAC their covariance): the Gauss-Newton step damped where it oscillates while there is
// no Marquardt factor, the step of the kept equations with it otherwise; none where the cycles end
// at the point.
void take_step(int n, int cycle, Cycle_Memory& m) {
    auto& pa = Parameter_Arrays;
    m.scales.resize(static_cast<std::size_t>(n), 0.0);
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j)
        m.scales[j] = std::max(m.scales[j],
                               std::sqrt(std::max(static_cast<double>(m.normal[j * n + j]), 0.0)));
    keep_matrix(n, m.covariance);
    m.gauss_newton.assign(pa.VX.data(), pa.VX.data() + n);
    double fall = 0.0;
    for (int j = 1; j <= n; ++j)
        fall += static_cast<double>(m.vector[j - 1]) * m.gauss_newton[j - 1];
    m.plain_fall = fall / std::max(m.accepted_sum, 1.0e-300);
    if (m.end == Rule_End::Minimum) {
        // The point is where the cycles end, a minimum or not by the rule of the end: it is
        // reported as it was calculated, unless a step across the floor of its widths is tried.
        end_where_no_step_lowers(m, n, "The sum cannot fall further", "the best point is a minimum",
                                 cycle, true);
        if (m.floor_point) return;
        for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
        m.at_point = true;
        return;
    }
    if (m.probe_next && m.accepted_floored != 0 && next_floor_probe(m, n, cycle)) return;
    std::vector<double> step(m.gauss_newton.begin(), m.gauss_newton.end());
    if (!m.compare_sums) {
        // Every point is accepted: the plain cycles' step.
        Damp_Oscillating_Shifts(pa.VX, m.previous_shifts, n);
        step.assign(pa.VX.data(), pa.VX.data() + n);
    } else if (m.radius > 0.0) {
        step = Kept_Step(m, n, m.radius, m.marquardt);
    } else {
        // The first step is Gauss-Newton's (within the ranges), and its length the first radius.
        m.marquardt = 0.0;
        step = Kept_Step(m, n, 0.0, m.marquardt);
        m.radius = Scaled_Length(m, step, n);
    }
    for (int j = 1; j <= n; ++j)
        pa.VX(j) = static_cast<float>(step[static_cast<std::size_t>(j - 1)]);
    note_step(m, step, n);
}

}  // namespace

double Weighted_Sum_Of_Squares() {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int maxr = Dimensions.MaxREFLX;
    double total = 0.0;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        double sum = 0.0;
        for (int i = 1; i <= std::min(pb.NPTS(p), pa.KR.extent(1)); ++i) {
            if (pa.KR(i, p) == maxr) continue;
            const double v = pa.VAR(i, p);
            if (!(v > 0.0)) continue;
            const double r = pa.Y(i, p) - (Get_Point_Background(i, p) + pa.YC(i, p));
            sum += r * r / v;
        }
        total += static_cast<double>(pb.W_PAT(p)) * sum;
    }
    return total;
}

Peak_Windows Current_Peak_Windows() {
    return windows_now();
}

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
    float chi2 = Calc_Global_Chi2(cycle, n, true);
    if (cycle == 1) {
        if (rc.Previous_Chi2 < 1.0e-4f) rc.Previous_Chi2 = chi2;
        memory.first_chi2 = chi2;
    }
    // A chi-square that grew this far ends the refinement, unless the step rule judges the point:
    // it refuses it and goes on from the accepted point.
    const bool judged = memory.check_steps && memory.compare_sums && memory.accepted;
    if (cycle != 1 && chi2 > 5000.0f * memory.first_chi2 && !judged) {
        Write_Listing(7, "(a,i3,/,a,/,a)", " ==> Strong DIVERGENCE!!, at cycle no.:", cycle,
                      "  -> Please, fix some parameters in order to determine the origin of "
                      "divergence",
                      "  -> Check wrong box constraints, 0-initial values, etc");
        Write_Listing(7, "(a,g14.3)", " => Chi2_Previous: ", memory.first_chi2);
        Write_Listing(7, "(a,g14.3)", " => Chi2__Current: ", chi2);
        Write_Message_Num("==> Strong DIVERGENCE!!, at cycle no.:", cycle, 0.0f, 1);
        Write_Message(
            "==> Please, fix some parameters in order to determine the origin of divergence");
        Write_Message("==> Check wrong box constraints, 0-initial values, etc");
        Show_Stop_Warning(" Unrecoverable divergence!! ", 0);
        Write_Message(" WARNING: Abnormal end, final calculations and writing...");
        abnormal_end = 1;
        return false;
    }
    // A calculation that is no number (a scale, a temperature factor or an occupancy beyond what
    // single precision holds) gives the cycles nothing to go on from, unless the rule refuses it
    // for the accepted point: the run ends as abnormal, where it would end with infinite
    // R-factors as if it had run. Derivatives that are no numbers are named by the test of the
    // normal matrix below, which names the parameter.
    bool derivatives_numbers = true;
    for (int j = 1; j <= n; ++j)
        if (std::isnan(pa.RJAC(j, j))) derivatives_numbers = false;
    if (!std::isfinite(chi2) && !judged && derivatives_numbers) {
        Write_Listing(7, "(a,i3,/,a)",
                      " ==> The calculated pattern is not finite at cycle no.:", cycle,
                      "  -> A value of the model (a scale, a temperature factor, an occupancy, a "
                      "width) is beyond what the calculation holds");
        Write_Message_Num("==> The calculated pattern is not finite at cycle no.:", cycle, 0.0f, 1);
        Write_Message(
            "==> A value of the model (a scale, a temperature factor, an occupancy, a width) is "
            "beyond what the calculation holds");
        Show_Stop_Warning(" The calculated pattern is not finite!! ", 0);
        Write_Message(" WARNING: Abnormal end, final calculations and writing...");
        abnormal_end = 1;
        return false;
    }
    if (refuse_point(chi2, cycle, n, memory)) return true;
    chi2 = rc.Global_Chi2;
    if (rc.Soft_Constraints_Present) Apply_Distance_Angle_Restraints(rc.Global_Chi2);
    if (rc.Mat == 3)
        dump_matrix(
            n,
            " => LSQ matrix and vector before applying restraints and inversion at cycle:", cycle);
    if (rc.NLI >= 1) Apply_Linear_Restraints(rc.Global_Chi2);
    if (rc.Mat == 2) {
        Write_Listing(7, "(/,a,i5,/)",
                      " => Diagonal of LSQ matrix before inversion at cycle:", cycle);
        std::string line;
        for (int i = 1; i <= n; ++i) {
            line += rt::Format_Text("(i3,a,g9.2)", i, ":", pa.RJAC(i, i));
            if (i % 8 == 0 || i == n) {
                Write_Listing(7, "(a)", line);
                line.clear();
            }
        }
    }
    if (rc.Mat == 3) dump_matrix(n, " => LSQ matrix and vector before inversion at cycle:", cycle);
    if (n < 1) {
        // Nothing is refined: the report lists the point as it was calculated.
        memory.at_point = true;
        return true;
    }

    Symmetrise_Normal_Matrix(pa.RJAC, n);
    std::vector<int> held;
    const int bad = hold_parameters(n, held);
    memory.held = held.empty() ? 0 : held.front();
    if (bad != 0) {
        const std::string name{quarnel::Trimmed(pa.NAMPAR(bad))};
        Write_Listing(7, "(a,i5,a,a)", " ==> Singular matrix!!, problem with parameter no.:", bad,
                      " ->", name);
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
        Write_Listing(7, "(a)", " ==> Singular matrix!!, fix some parameters!");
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
    take_step(n, cycle, memory);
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
                          ")/(eps*Sigma)=" + Listing_Text("(f8.2)", r.ratio) + " abs> 1");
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

void Calculate_Patterns(int, int n, bool make_windows, bool& negative_widths,
                        const std::function<void()>& windows_for_point) {
    const auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    auto& pa = Parameter_Arrays;
    const int patterns = Dimensions.Number_of_Patterns;
    // What a phase, a rigid group or an oriented object prepares once is prepared again for each
    // calculation: a cycle may calculate two points, or one point twice.
    for (int ph = 1; ph <= NPHT; ++ph) {
        Phase_Flags.Phase_Prepared_Flag(ph) = 0;
        Phase_Flags.Modes_Prepared_Flag(ph) = 0;
    }
    ++Run_Controls.Model_Calculation;
    Floored_Width_Pattern = 0;
    profile::Floored_Widths.clear();
    for (int j = 1; j <= n; ++j) {
        pa.VX(j) = 0.0f;
        for (int i = 1; i <= n; ++i) pa.RJAC(i, j) = 0.0f;
    }
    if (rc.Cry != 0) return;
    if (windows_for_point) {
        // The peaks of the point first, for the windows chosen from them.
        for (int p = 1; p <= patterns; ++p) {
            if (!refined(p) || pb.Int_Flag(p)) continue;
            const Profile_Routines r = routines_of(p);
            if (r.peaks != nullptr && r.profile != nullptr) Run_Pattern_Peaks(p, r.peaks);
        }
        windows_for_point();
    } else if (make_windows) {
        for (int p = 1; p <= patterns; ++p)
            if (refined(p) && !pb.Int_Flag(p)) Set_Contributing_Reflections(p, pb.NPTS(p));
    }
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
        profile::Recording_Floored_Widths = true;
        calculate_pattern(p, gauss, lorentz);
        profile::Recording_Floored_Widths = false;
        // A split peak's high side held at its floor says so only in its record.
        const bool recorded = std::any_of(profile::Floored_Widths.begin(), profile::Floored_Widths.end(),
                                          [p](const profile::Floored_Width& w) { return w.pattern == p; });
        if (Floored_Width_Pattern == 0 && (gauss != 0 || lorentz != 0 || recorded))
            Floored_Width_Pattern = p;
        width_warnings(p, gauss, lorentz, negative_widths);
    }
}

void Calculate_Profile_Patterns(int cycle, int n, bool& negative_widths, bool new_windows) {
    Calculate_Patterns(cycle, n, (Run_Controls.Ias == 1 && new_windows) || cycle == 1,
                       negative_widths);
}

namespace {

// The cycles end at the accepted point, which the report of the last cycle has reached: it is
// calculated once more in its windows, so that the final report and the end of the run list and
// write what belongs to it, and reported with no shift and its own covariance.
// A test's check of the point where the cycles end, while RJAC and VX hold its normal equations.
void check_end_point(int n, int status) {
    if (Check_End_Point != nullptr) Check_End_Point(n, status == Cycle_End_Code);
}

// The point where the cycles end, calculated in windows made for its peaks whatever Ias is (its
// peaks found first): what the final report and the end of the run list and write is then what a
// calculation of the point they write gives.
void calculate_end_point(int cycle, int n, bool& negative_widths) {
    Calculate_Patterns(cycle, n, false, negative_widths, [] { make_windows(); });
    if (Run_Controls.Integrated_Data_Present) integrated_step(n);
}

void finish_at_best(int cycle, int n, Cycle_Memory& m, bool& negative_widths, int status = 0) {
    auto& pa = Parameter_Arrays;
    Write_Message(" Calculation at the best accepted point...");
    Restore_Model_Snapshot(m.accepted_model);
    calculate_end_point(cycle, n, negative_widths);
    Calc_Global_Chi2(cycle, n, true, Cycle_End_Code);
    check_end_point(n, status);
    for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
    restore_matrix(n, m.covariance);
    Write_Cycle_Report(cycle, status);
}

// The cycles end at the accepted point where it converged or where they were sent back to it,
// otherwise at the better of it and the point the last step reached from it: the point where they
// end is calculated, so that what the final report and the end of the run list and write belongs
// to it; it is reported with no shift and the accepted point's covariance.
void end_cycles(int cycle, int n, Cycle_Memory& m, bool& negative_widths, int status) {
    auto& pa = Parameter_Arrays;
    // Converged by the shift test of the accepted point: the cycles end there, where the test
    // held, not at the point of the step its report took (whose own step may be longer).
    if (m.back_to_best || (status == Cycle_End_Code && !m.at_point)) {
        finish_at_best(cycle, n, m, negative_widths, status);
        return;
    }
    if (m.at_point) {
        if ((status == Cycle_End_Code || status == Cycle_Final_Code) &&
            !windows_fit_peaks(0.0f)) {
            // Calculated in windows held for earlier peaks (Ias 0): once more in those it needs.
            calculate_end_point(cycle, n, negative_widths);
            Calc_Global_Chi2(cycle, n, true, Cycle_End_Code);
            check_end_point(n, status);
            for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
            restore_matrix(n, m.covariance);
            Write_Cycle_Report(cycle, status);
            return;
        }
        if (status == Cycle_End_Code || status == Cycle_Final_Code) {
            Calc_Global_Chi2(cycle, n, false, Cycle_End_Code);
            // The point's equations, as this cycle solved them, for the check.
            if (Check_End_Point != nullptr && m.vector.size() == static_cast<std::size_t>(n)) {
                std::vector<float> covariance;
                keep_matrix(n, covariance);
                restore_matrix(n, m.normal);
                for (int j = 1; j <= n; ++j) pa.VX(j) = m.vector[static_cast<std::size_t>(j - 1)];
                check_end_point(n, status);
                for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
                restore_matrix(n, covariance);
            }
            Write_Cycle_Report(cycle, status);
        }
        return;
    }
    Write_Message(" Calculation at the point of the last step...");
    Calculate_Patterns(cycle, n, false, negative_widths, windows_chooser(m));
    if (Run_Controls.Integrated_Data_Present) integrated_step(n);
    const float chi2 = Calc_Global_Chi2(cycle, n, true, Cycle_End_Code);
    const double sum = Weighted_Sum_Of_Squares();
    if (!(std::isfinite(chi2) && std::isfinite(sum) && sum < m.accepted_sum &&
          lost_derivative(n, m) == 0)) {
        go_to_best(n, m);
        finish_at_best(cycle, n, m, negative_widths, status);
        return;
    }
    accept_point(n, m, sum);
    if (!windows_fit_peaks(0.0f)) {
        finish_at_best(cycle, n, m, negative_widths, status);
        return;
    }
    Calc_Global_Chi2(cycle, n, true, Cycle_End_Code);
    check_end_point(n, status);
    for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
    restore_matrix(n, m.covariance);
    Write_Cycle_Report(cycle, status);
}

// Cycles that converged where every point is accepted (restraints, integrated data, a
// Fourier-filtered background): the point the last report's shifts reached, which the end of the
// run writes, is calculated with its restraints, so that every figure of the final report and of
// the end of the run is its own; it is reported with no shift and the covariance of the last
// solution.
void converged_at_written_point(int cycle, int n, bool& negative_widths) {
    auto& pa = Parameter_Arrays;
    const auto& rc = Run_Controls;
    std::vector<float> covariance;
    keep_matrix(n, covariance);
    Write_Message(" Calculation at the converged point...");
    calculate_end_point(cycle, n, negative_widths);
    const float chi2 = Calc_Global_Chi2(cycle, n, true, Cycle_End_Code);
    if (rc.Soft_Constraints_Present) Apply_Distance_Angle_Restraints(chi2);
    if (rc.NLI >= 1) Apply_Linear_Restraints(chi2);
    check_end_point(n, Cycle_End_Code);
    for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
    restore_matrix(n, covariance);
    Write_Cycle_Report(cycle, Cycle_End_Code);
}

// Cycles stopped by the user where every point is accepted: the point the last report's shifts
// reached is calculated and given the final report, with the covariance of the last solution.
void report_where_stopped(int cycle, int n, bool& negative_widths) {
    auto& pa = Parameter_Arrays;
    std::vector<float> covariance;
    keep_matrix(n, covariance);
    Write_Message(" Calculation at the point of the last step...");
    calculate_end_point(cycle, n, negative_widths);
    Calc_Global_Chi2(cycle, n, true, Cycle_End_Code);
    check_end_point(n, Cycle_Final_Code);
    for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
    restore_matrix(n, covariance);
    Write_Cycle_Report(cycle, Cycle_Final_Code);
}

// A run that used its cycles without converging says so, with the last figure of the test; one
// that could not move says that too.
void not_converged_line(const Cycle_Memory& m) {
    const auto& rc = Run_Controls;
    std::string line =
        m.end == Rule_End::Stuck
            ? std::string(m.verdict.shift_test ? "No convergence: the shifts pass their test"
                                               : "No convergence: no step lowers the sum further")
        : m.end == Rule_End::Settled
            ? std::string(
                  "No convergence: the sum has settled where the peaks of a phase are "
                  "broader than a tenth of the pattern")
            : rt::Format_Text_Whole("(a,i4,a)", "No convergence in", rc.NCY, " cycles");
    if (m.end == Rule_End::Stuck && m.verdict.fault != End_Fault::None)
        line += ", but " + End_Fault_Text(m.verdict);
    if (m.tested && rc.Shift_Test_On && m.last_ratio.parameter >= 1)
        line += ": last [Max] Shift(" +
                std::string{quarnel::Trimmed(Parameter_Arrays.NAMPAR(m.last_ratio.parameter))} +
                ")/(eps*Sigma)=" + Listing_Text("(f8.2)", m.last_ratio.ratio);
    else if (m.tested)
        line += ": last change of Chi2 =" + Listing_Text("(g12.4)", m.last_chi2_change);
    Write_Message(" " + line);
    for (int unit : {7, 8}) Write_Listing(unit, "(/,a)", " => " + line);
}

// A claim where peak widths stood at their floor says so.
void floor_claim_line(const Cycle_Memory& m) {
    const std::string line =
        Listing_Text("(a,i3,a)", "Peak widths stand at their floor at the best point in pattern",
                     m.verdict.pattern,
                     ": no step across the floor lowers the sum, and the point is a minimum");
    Write_Message(" " + line);
    for (int unit : {7, 8}) Write_Listing(unit, "(/,a)", " => " + line);
}

void far_from_fit_lines(const std::string& line) {
    Write_Message(" " + line);
    Write_Message(" The control file is left as it was");
    for (int unit : {7, 8})
        Write_Listing(unit, "(a,/,a)", " => " + line, " => The control file is left as it was");
}

// Whether the best sum fell by less than Stalled_Fall of itself in the last Settled_Cycles cycles.
bool stalled(const Cycle_Memory& m, int cycles = Settled_Cycles) {
    const auto k = m.best_sums.size();
    if (k <= static_cast<std::size_t>(cycles)) return false;
    const double before = m.best_sums[k - 1 - static_cast<std::size_t>(cycles)];
    return !(before - m.best_sums.back() > Stalled_Fall * m.best_sums.back());
}

}  // namespace

namespace {

// The first pattern whose phases explain too little of its counts at a misfit chi-square, with
// both figures; 0 for none.
int misfit_pattern(int n, double& chi2, double& explained) {
    const auto& pb = Pattern_Block;
    if (Run_Controls.Cry != 0 || n < 1) return 0;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Int_Flag(p)) continue;
        const auto& f = Pattern_Reliability[p].All;
        chi2 = f.Residual / pattern_dof(p, n);
        explained = f.SumwYnetSQ > 0.0f ? 1.0 - f.Residual / f.SumwYnetSQ : 0.0;
        if (!(chi2 > Chi2_Misfit) || explained >= Explained_Far) continue;
        return p;
    }
    return 0;
}

// Whether the cycles end where a run is judged for a fit (converged, unable to move, settled, or
// stalled in its last cycles): one that ends there at a misfit fails (Far_From_A_Fit).
bool judged_for_a_fit(const Cycle_Memory& m, bool converged) {
    return m.check_steps && (converged || m.end == Rule_End::Stuck ||
                             m.end == Rule_End::Settled || stalled(m));
}

// The reflection lists made again for the model as it stands, with their windows, the line of
// `change` said.
void remake_lists(const std::string& change) {
    Write_Message(" " + change);
    for (int unit : {7, 8}) Write_Listing(unit, "(/,a)", " => " + change);
    Remake_Reflection_Lists();
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (refined(p) && !Pattern_Block.Int_Flag(p)) Set_Contributing_Reflections(p, Pattern_Block.NPTS(p));
}

// The fall of the sum that the Gauss-Newton step of the equations just calculated (RJAC, its upper
// triangle, and VX) foretells, g' N^-1 g, in double precision on the equations scaled to a unit
// diagonal; a direction the equations do not determine (a pivot below 1e-10) foretells nothing.
double foretold_fall(int n) {
    const auto& pa = Parameter_Arrays;
    const auto nn = static_cast<std::size_t>(std::max(n, 0));
    std::vector<double> a(nn * nn), d(nn), y(nn);
    for (std::size_t i = 0; i < nn; ++i) {
        const double diag = pa.RJAC(static_cast<int>(i) + 1, static_cast<int>(i) + 1);
        d[i] = diag > 0.0 && std::isfinite(diag) ? 1.0 / std::sqrt(diag) : 0.0;
    }
    for (std::size_t i = 0; i < nn; ++i) {
        y[i] = d[i] * pa.VX(static_cast<int>(i) + 1);
        for (std::size_t j = i; j < nn; ++j)
            a[i * nn + j] = a[j * nn + i] =
                d[i] * d[j] * pa.RJAC(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
    }
    // L y = g by rows of the Cholesky factor L L' = A; the fall is |y|^2.
    double fall = 0.0;
    std::vector<char> dropped(nn, 0);
    Cholesky_Lower(a, nn, 1.0e-10, &dropped);
    for (std::size_t i = 0; i < nn; ++i) {
        if (dropped[i]) continue;
        for (std::size_t k = 0; k < i; ++k) y[i] -= a[i * nn + k] * y[k];
        y[i] /= a[i * nn + i];
        fall += y[i] * y[i];
    }
    return fall;
}

// The memory of the cycles at their start, for n parameters.
Cycle_Memory starting_memory(int n) {
    Cycle_Memory m;
    m.previous_shifts = quarnel::Array<float, 1>(std::max(n, 1));
    m.check_steps = Step_Rule_On;
    m.compare_sums = chi2_is_minimised();
    return m;
}

// The memory of the cycles from their start, for a sum of other reflections: the accepted point
// calculated next is their start (the divergence test keeps the first cycle's chi-square).
void start_again(Cycle_Memory& memory, int n) {
    Cycle_Memory fresh = starting_memory(n);
    fresh.first_chi2 = memory.first_chi2;
    fresh.reference_chi2 = memory.reference_chi2;
    memory = std::move(fresh);
}

}  // namespace

bool Shift_Test_May_Claim(const Cycle_Memory& m) {
    return !m.going_back && m.end == Rule_End::None && !m.floor_point;
}

bool Far_From_A_Fit(int n) {
    double chi2 = 0.0, explained = 0.0;
    const int p = misfit_pattern(n, chi2, explained);
    if (p == 0) return false;
    far_from_fit_lines(rt::Format_Text(
        "(a,f6.1,a,i3,a,es10.3,a)", "The refinement ends far from a fit: the phases explain",
        100.0 * std::max(explained, 0.0), " % of the counts above the background of pattern", p,
        " (Chi2 =", chi2, ")"));
    return true;
}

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
    Cycle_Memory memory = starting_memory(n);
    int remakes = 0;
    // With the rule judging sums, the windows are made in the first cycle and then for each
    // accepted point (Solve_Cycle), so that a trial is calculated in those of the accepted point.
    const bool rule_windows = memory.check_steps && memory.compare_sums;
    bool negative_widths = false, converged = false, stopped = false, ran = false;
    const bool simulation = std::abs(pb.Job(1)) >= 2 && pb.Job(1) != 4;

    if (Before_First_Cycle != nullptr) Before_First_Cycle();
    // The steps keep the axial-divergence ratios where they have a meaning: a start outside it,
    // or where they have no derivative, is brought there first.
    if (memory.check_steps) Axial_Ratios_Into_Range(n);
    for (int c = 1; c <= rc.NCY; ++c) {
        Check_Interrupt();
        rc.Current_Cycle = c;
        Write_Message("   ");
        Write_Message_Num(" ===================>>> CYCLE:", c, 0.0f, 1);
        Write_Message("   ");
        Write_Message(head);
        for (int p = 1; p <= patterns; ++p)
            if (refined(p)) Write_Message(lines[p]);
        if (rule_windows)
            Calculate_Patterns(c, n, false, negative_widths, windows_chooser(memory));
        else
            Calculate_Patterns(c, n, c == 1 || rc.Ias == 1, negative_widths);
        if (rc.Integrated_Data_Present) integrated_step(n);
        if (simulation) break;

        if (n >= 1) Write_Message(" Solving L.S. equations...");
        if (!Solve_Cycle(c, n, memory, abnormal_end)) return;
        ran = true;
        Write_Message_Num(" Writing results for cycle", c, 0.0f, 1);
        // With the rule, the point the last cycle's step reaches is calculated after its report,
        // which is then the report of a cycle, not the final one.
        const bool last = c >= rc.NCY;
        Write_Cycle_Report(c, memory.back_to_best || (rule_windows && last) ? Cycle_Back_Code : 0);

        const int ls2 = pb.Ls2(1);
        if (ls2 == 5) Write_Cycle_QVS_Files();
        if (ls2 == 4 || ls2 == -4) Refresh_Live_Plot(rc.Current_Cycle);
        if (ls2 == -4) Check_Run_Request(rc.Current_Cycle);
        if (rc.Current_Cycle > rc.NCY) {
            Write_Message_Num(" Termination forced by user at cycle", c, 0.0f, 1);
            Write_Message(" The program proceeds with final calculations");
            stopped = true;
            if (rule_windows && memory.accepted)
                end_cycles(c, n, memory, negative_widths, Cycle_Final_Code);
            else
                report_where_stopped(c, n, negative_widths);
            break;
        }
        if (!memory.floor_point) end_where_no_step_moves(memory, n);
        // The cycles end: converged (a minimum shown, or the shift test of the accepted point),
        // unable to move, or in their last cycle.
        bool converged_now = memory.end == Rule_End::Minimum;
        if (Shift_Test_May_Claim(memory) && Test_Convergence(c, n, memory)) {
            // The shift test holds; with the rule, the point must be one it can show (Judge_End;
            // the plain cycles are the test's alone). Widths at their floor are looked across
            // from the next accepted point first; a singular matrix leaves the cycles to find
            // where no step lowers the sum.
            converged_now = true;
            if (memory.check_steps) {
                memory.verdict = Judge_End(memory, n, true);
                converged_now = memory.verdict.fault == End_Fault::None;
                if (memory.verdict.fault == End_Fault::Floor_Untried)
                    memory.probe_next = true;
                else if (!converged_now && memory.verdict.fault != End_Fault::Singular)
                    memory.end = Rule_End::Stuck;
            }
        }
        if (!converged_now && memory.end == Rule_End::None && memory.check_steps &&
            memory.compare_sums && !memory.floor_point && memory.accepted_broad &&
            memory.accepted_explained < Explained_Far && stalled(memory, Broad_Settled_Cycles))
            memory.end = Rule_End::Settled;
        if (!converged_now && memory.end == Rule_End::None && !last) continue;
        // The reflections of the run are those of its cell: where the point the cycles end at
        // would be given another list, the list is made again there and the cycles go on from it
        // as from a start (the sum is another function), a few times at most, for a reflection
        // may stand at the edge of a range. With no cycle left, after those few times, or where
        // the run ends far from any fit (below), which new reflections would not bring nearer,
        // the end is that of the new list.
        if (!stopped) {
            const std::string change = Reflection_Lists_Changed();
            if (!change.empty()) {
                double misfit_chi2 = 0.0, explained = 0.0;
                const bool fails = judged_for_a_fit(memory, converged_now) &&
                                   misfit_pattern(n, misfit_chi2, explained) != 0;
                if (memory.accepted) Restore_Model_Snapshot(memory.accepted_model);
                remake_lists(change);
                // Reflections that leave the point where it was for the rule (those at the edge
                // of the range, mostly): the sum of the point moves by less than Minimum_Plain_Fall
                // of itself, and its new equations foretell no more than twice what its old ones
                // did, or than Minimum_Fall of the sum; its verdict stands.
                bool negative = false;
                Calculate_Patterns(c, n, true, negative);
                const double sum = Weighted_Sum_Of_Squares();
                const double before = memory.plain_fall * memory.accepted_sum;
                const bool unchanged =
                    memory.accepted && std::isfinite(sum) &&
                    std::fabs(sum - memory.accepted_sum) <= Minimum_Plain_Fall * memory.accepted_sum &&
                    foretold_fall(n) <= std::max(2.0 * before, Minimum_Fall * sum);
                if (!unchanged && !last && !fails && ++remakes <= Most_List_Remakes) {
                    start_again(memory, n);
                    continue;
                }
                // The point ends here with its new list: no claim for the sum of another list
                // (a run that fails keeps its ending, which fails it).
                if (!fails && !unchanged) {
                    converged_now = false;
                    if (memory.end == Rule_End::None || memory.end == Rule_End::Converged ||
                        memory.end == Rule_End::Minimum)
                        memory.end = Rule_End::Last_Cycle;
                }
            }
        }
        converged = converged_now;
        if (converged && memory.check_steps && memory.verdict.pattern != 0) floor_claim_line(memory);
        if (converged) {
            rc.Current_Cycle = rc.NCY;
            if (memory.end == Rule_End::None) memory.end = Rule_End::Converged;
        } else if (memory.end == Rule_End::None) {
            memory.end = Rule_End::Last_Cycle;
        }
        // Whatever ended them, the report of the point where they end is the final one.
        const int status = converged ? Cycle_End_Code : Cycle_Final_Code;
        if (rule_windows || memory.back_to_best) {
            end_cycles(c, n, memory, negative_widths, status);
        } else if (converged && memory.check_steps && rc.Cry == 0) {
            converged_at_written_point(c, n, negative_widths);
        } else if (converged) {
            for (int j = 1; j <= n; ++j) pa.VX(j) = 0.0f;
            if (rc.Cry == 0) Calc_Global_Chi2(c, n, false, Cycle_End_Code);
            Write_Cycle_Report(c, Cycle_End_Code);
        }
        break;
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
    if (ran && !converged && !stopped) not_converged_line(memory);
    // A run that converged, could not move or used its cycles stalled, at a point that explains
    // too little of a pattern, has no fit to give.
    if (ran && !stopped && judged_for_a_fit(memory, converged) && Far_From_A_Fit(n)) {
        abnormal_end = Abnormal_Far_From_Fit;
        return;
    }
    Write_Message(" Normal end, final calculations and writing...");
}

}  // namespace engine
