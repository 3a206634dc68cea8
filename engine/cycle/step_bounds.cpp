// The steps of the cycles kept where the profile model gives their parameters a meaning: the
// slots that the update resets and the axial-divergence ratios inside their ranges, the Gaussian
// widths of mostly Gaussian peaks above their floor (the rule in run_cycles.h).

#include "engine/cycle/step_bounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/cycle_step.h"
#include "engine/cycle/lsq_solver.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/profiles/cw_widths.h"
#include "engine/storage/data_model.h"
#include "engine/sums/profile_common.h"

namespace engine {

namespace {

bool refined(int p) {
    return Pattern_Block.Pattern_Flags(p) != 0;
}

// A refined slot that the steps keep within a range (Profile_Step_Range, Global_Slot_Range), and
// how far from the range's low edge a step may take it against where it stands.
struct Ranged_Slot {
    int parameter;
    float value, multiplier;
    Kept_Range range;
    float growth = std::numeric_limits<float>::infinity();
};

std::vector<Ranged_Slot> ranged_slots(int n) {
    const auto& pp = Phase_Pattern_Params;
    const auto& gp = Global_Params;
    std::vector<Ranged_Slot> out;
    const auto keep = [&](int j, float value, float multiplier, const Step_Range& r) {
        if (j < 1 || j > n || multiplier == 0.0f) return;
        if (std::isinf(r.range.Low) && std::isinf(r.range.High)) return;
        out.push_back({j, value, multiplier, r.range, r.Growth});
    };
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p)) continue;
        for (int f = 1; f <= Phase_Flags.Nph; ++f)
            for (int s = 1; s <= MPAR; ++s)
                if (pp.Phase_Param_Numbers(f, s, p) != 0)
                    keep(pp.Phase_Param_Numbers(f, s, p), pp.Phase_Param_Values(f, s, p),
                         pp.Phase_Param_Codes(f, s, p), Profile_Step_Range(p, f, s));
        for (int s = 1; s <= NGL; ++s)
            if (gp.Global_Param_Numbers(s, p) != 0)
                keep(gp.Global_Param_Numbers(s, p), gp.Global_Param_Values(s, p),
                     gp.Global_Param_Codes(s, p), {Global_Slot_Range(p, s)});
    }
    return out;
}

// The part of a parameter's step `step` that keeps slot r inside its range: half way to an edge
// the whole step would cross, and up to the growth allowed away from the low edge; 1 where the
// whole step stays inside.
double kept_part(const Ranged_Slot& r, double step) {
    if (step == 0.0) return 1.0;
    const double moved = r.value + r.multiplier * step;
    const double edge = moved < r.range.Low    ? r.range.Low
                        : moved > r.range.High ? r.range.High
                                               : moved;
    if (edge != moved) return 0.5 * std::max((edge - r.value) / (moved - r.value), 0.0);
    const double from_edge = static_cast<double>(r.value) - r.range.Low;
    const double farthest = r.range.Low + static_cast<double>(r.growth) * from_edge;
    if (from_edge > 0.0 && moved > farthest) return (farthest - r.value) / (moved - r.value);
    return 1.0;
}

// The step of the accepted point's kept equations within `radius` (0: Gauss-Newton's) that keeps
// every ranged slot inside its range, so that the update resets none: a parameter whose step
// would take a slot out of its range goes half way to the range's edge instead, and the others
// are solved again with that step fixed. `lambda` as Trust_Region_Step takes and gives it.
bool bounded_step(const Cycle_Memory& m, int n, double radius, double& lambda,
                  std::vector<double>& step) {
    const std::vector<Ranged_Slot> slots = ranged_slots(n);
    const auto nn = static_cast<std::size_t>(n);
    std::vector<char> fixed(nn, 0);
    std::vector<double> fixed_step(nn, 0.0);
    for (int pass = 0; pass <= n; ++pass) {
        std::vector<std::size_t> free;
        double fixed_length = 0.0;
        for (std::size_t j = 0; j < nn; ++j) {
            if (!fixed[j]) {
                free.push_back(j);
                continue;
            }
            fixed_length += m.scales[j] * m.scales[j] * fixed_step[j] * fixed_step[j];
        }
        const std::size_t nf = free.size();
        std::vector<float> normal(nf * nf), g(nf);
        for (std::size_t b = 0; b < nf; ++b) {
            double gb = m.vector[free[b]];
            for (std::size_t j = 0; j < nn; ++j)
                if (fixed[j]) gb -= m.normal[j * nn + free[b]] * fixed_step[j];
            g[b] = static_cast<float>(gb);
            for (std::size_t a = 0; a < nf; ++a)
                normal[b * nf + a] = m.normal[free[b] * nn + free[a]];
        }
        const double free_radius =
            radius > 0.0
                ? std::sqrt(std::max(radius * radius - fixed_length, 0.01 * radius * radius))
                : 0.0;
        std::vector<double> s;
        std::vector<double> d(nf);
        for (std::size_t b = 0; b < nf; ++b) d[b] = m.scales[free[b]];
        const bool ok =
            Trust_Region_Step(normal, g, d, static_cast<int>(nf), free_radius, lambda, s);
        step = fixed_step;
        for (std::size_t b = 0; b < nf && ok; ++b) step[free[b]] = s[b];
        if (!ok) return false;
        // The parameters the step takes out of a range, with the part of their step that stays
        // inside every range of theirs.
        std::vector<double> allowed(nn, 1.0);
        bool out = false;
        for (const Ranged_Slot& r : slots) {
            const auto j = static_cast<std::size_t>(r.parameter - 1);
            if (fixed[j]) continue;
            const double part = kept_part(r, step[j]);
            if (part >= 1.0) continue;
            allowed[j] = std::min(allowed[j], part);
            out = true;
        }
        if (!out) return true;
        for (std::size_t j = 0; j < nn; ++j)
            if (allowed[j] < 1.0) {
                fixed[j] = 1;
                fixed_step[j] = allowed[j] * step[j];
            }
    }
    return true;
}

}  // namespace

std::vector<Cycle_Memory::Kept_Width> Positive_Gaussian_Widths() {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    std::vector<Cycle_Memory::Kept_Width> out;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Uni(p) != 0) continue;
        int count = 0;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) count += pb.Phase_Refl_Count(f, p);
        count = std::min(count, ra.HALFG.extent(1));
        for (int j = 1; j <= count; ++j) {
            const float hg = ra.HALFG(j, p);
            if (!(hg > 10.0f * Fixed_Width)) continue;
            if (ra.HALFL(j, p) > Gaussian_Share * hg) continue;
            const profile::Reflection_Code c = profile::Decode_Reflection(ra.IREFS(j, p));
            if (c.phase < 1 || c.phase > Phase_Flags.Nph) continue;
            const double half =
                0.5 * ra.REFS(j, refs_column::profile::Position, p) * (std::acos(-1.0) / 180.0);
            out.push_back(
                {p, c.phase, Width_Slot(c.wave, p), hg * hg, static_cast<float>(std::tan(half))});
        }
    }
    return out;
}

namespace {

// The part of a step that keeps every Gaussian width kept above 0: a step that would take the
// squared Gaussian width of a reflection below 0, where the profile holds the width at its floor
// and no derivative reaches it, is shortened as a whole so that the width goes half way to 0.
// Near 0 the width, the square root of its square, changes ever faster with U, V and W, and the
// equations of the point foretell nothing beyond it; a step across it may settle the peaks in a
// Lorentzian shape whose Gaussian parameters no longer act on most of them.
double width_part(const Cycle_Memory& m, int n, const std::vector<double>& step) {
    const auto& pp = Phase_Pattern_Params;
    double part = 1.0;
    const auto shift = [&](int f, int s, int p) {
        const int j = pp.Phase_Param_Numbers(f, s, p);
        if (j < 1 || j > n) return 0.0;
        return static_cast<double>(pp.Phase_Param_Codes(f, s, p)) *
               step[static_cast<std::size_t>(j - 1)];
    };
    for (const Cycle_Memory::Kept_Width& w : m.gaussian_widths) {
        const double t = w.tan_t;
        const double change = shift(w.phase, w.u_slot, w.pattern) * t * t +
                              shift(w.phase, w.u_slot + 1, w.pattern) * t +
                              shift(w.phase, w.u_slot + 2, w.pattern) +
                              shift(w.phase, phase_slot::GauSiz, w.pattern) * (1.0 + t * t);
        if (w.hg2 + change < 0.0) part = std::min(part, 0.5 * w.hg2 / -change);
    }
    return part;
}

// Where no factor solves the kept equations: the step along the scaled steepest descent D^-2 g to
// the least of the equations' quadratic along it, within the radius (where there is one) and
// within the ranges of the slots.
std::vector<double> descent_step(const Cycle_Memory& m, int n, double radius) {
    const auto nn = static_cast<std::size_t>(n);
    std::vector<double> u(nn, 0.0);
    for (std::size_t j = 0; j < nn; ++j)
        if (m.scales[j] > 0.0) u[j] = m.vector[j] / (m.scales[j] * m.scales[j]);
    double gu = 0.0, unu = 0.0, du = 0.0;
    for (std::size_t j = 0; j < nn; ++j) {
        gu += m.vector[j] * u[j];
        du += m.scales[j] * m.scales[j] * u[j] * u[j];
        double column = 0.0;
        for (std::size_t i = 0; i < nn; ++i) column += m.normal[j * nn + i] * u[i];
        unu += u[j] * column;
    }
    double t = unu > 0.0 ? gu / unu : 0.0;
    if (radius > 0.0 && du > 0.0) t = std::min(t, radius / std::sqrt(du));
    // Shortened as a whole where it would take a slot out of its range.
    for (const Ranged_Slot& r : ranged_slots(n))
        t *= kept_part(r, t * u[static_cast<std::size_t>(r.parameter - 1)]);
    for (double& x : u) x *= t;
    return u;
}

}  // namespace

int Parameter_Out_Of_Range(int n) {
    for (const Ranged_Slot& r : ranged_slots(n))
        if (!(r.value >= r.range.Low && r.value <= r.range.High)) return r.parameter;
    return 0;
}

namespace {

// Whether the axial-divergence arguments of a reflection, `a1` = S_L and `a2` = D_L with its
// instrumental terms, have a meaning with a derivative: as the two ratios (a2 at least the 1e-6
// the profile tells them apart by), both at or above 0 and not both 0; or read as their sum and
// difference (a2 below it), the two ratios (a1 + a2) / 2 and (a1 - a2) / 2 both at or above 0 and
// their sum above 0.
bool axial_pair_acts(float a1, float a2) {
    if (a2 >= Axial_Ratio_Separate) return a1 >= 0.0f;
    return a1 > 0.0f && a1 >= std::fabs(a2);
}

// The ratios S_L and D_L of phase f in pattern p, where one of them is refined and the pair has
// no meaning or no derivative at some reflection of the phase, started inside their ranges.
void ratios_into_range(int n, int p, int f) {
    auto& pp = Phase_Pattern_Params;
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const int sl = phase_slot::S_L, dl = phase_slot::D_L;
    const int jl = pp.Phase_Param_Numbers(f, sl, p), jd = pp.Phase_Param_Numbers(f, dl, p);
    const bool refined_l = jl >= 1 && jl <= n && pp.Phase_Param_Codes(f, sl, p) != 0.0f;
    const bool refined_d = jd >= 1 && jd <= n && pp.Phase_Param_Codes(f, dl, p) != 0.0f;
    if (!refined_l && !refined_d) return;
    int count = 0;
    for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) count += pb.Phase_Refl_Count(ph, p);
    count = std::min(count, std::min(ra.SL_I.extent(1), ra.IREFS.extent(1)));
    bool acts = true;
    for (int j = 1; j <= count && acts; ++j) {
        if (profile::Decode_Reflection(ra.IREFS(j, p)).phase != f) continue;
        acts = axial_pair_acts(pp.Phase_Param_Values(f, sl, p) + ra.SL_I(j, p),
                               pp.Phase_Param_Values(f, dl, p) + ra.DL_I(j, p));
    }
    if (acts) return;
    // As the two ratios, each at least Axial_Ratio_Start above its edge.
    for (const int s : {sl, dl}) {
        const int j = pp.Phase_Param_Numbers(f, s, p);
        if (j < 1 || j > n || pp.Phase_Param_Codes(f, s, p) == 0.0f) continue;
        float& value = pp.Phase_Param_Values(f, s, p);
        const float start = Axial_Ratio_Edge(p, s) + Axial_Ratio_Start;
        if (value >= start) continue;
        const std::string line =
            Listing_Text("(a,a,i2,a,i3,a,f10.6,a,f10.6)", s == sl ? "S_L" : "D_L", " of phase", f,
                         " in pattern", p, " =", value,
                         " stands where the axial divergence has no meaning or no derivative: "
                         "the refinement starts it at",
                         start);
        Write_Message(" " + line);
        Write_Listing(7, "(a)", " => " + line);
        value = start;
        Parameter_Arrays.VALX(j) = start;
    }
}

}  // namespace

void Axial_Ratios_Into_Range(int n) {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!refined(p) || pb.Uni(p) != 0 || pb.Int_Flag(p)) continue;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) {
            const int npr = pb.Phase_Npr(f, p);
            if (npr == 7 || npr == 12) ratios_into_range(n, p, f);
        }
    }
}

double Scaled_Length(const Cycle_Memory& m, const std::vector<double>& step, int n) {
    double sum = 0.0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j)
        sum += m.scales[j] * m.scales[j] * step[j] * step[j];
    return std::sqrt(sum);
}

namespace {

// The widths at their floor of one phase in one pattern, of one kind (Gaussian or Lorentzian).
struct Floor_Group {
    int pattern = 0, phase = 0;
    bool lorentzian = false;
    std::vector<const profile::Floored_Width*> widths;
};

std::vector<Floor_Group> floor_groups(const Cycle_Memory& m) {
    std::vector<Floor_Group> groups;
    for (const profile::Floored_Width& w : m.accepted_floored_widths) {
        if (w.pattern < 1 || w.pattern > NPATT || w.phase < 1 || w.phase > NPHT) continue;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Floor_Group& x) {
            return x.pattern == w.pattern && x.phase == w.phase && x.lorentzian == w.lorentzian;
        });
        if (g == groups.end()) g = groups.insert(groups.end(), {w.pattern, w.phase, w.lorentzian, {}});
        g->widths.push_back(&w);
    }
    return groups;
}

// The slots that reach the widths of a group, in the order their first width names them.
std::vector<int> group_slots(const Floor_Group& g) {
    std::vector<int> slots;
    for (const profile::Floored_Width* w : g.widths)
        for (int t = 0; t < w->terms; ++t)
            if (std::find(slots.begin(), slots.end(), w->slots[t]) == slots.end())
                slots.push_back(w->slots[t]);
    return slots;
}

// The rate at which the form of width w follows slot `slot` (0 where it does not).
float slot_rate(const profile::Floored_Width& w, int slot) {
    for (int t = 0; t < w.terms; ++t)
        if (w.slots[t] == slot) return w.rates[t];
    return 0.0f;
}

// The refined parameter of a slot of phase f in pattern p, 0 for none.
int refined_parameter(int f, int slot, int p, int n) {
    const auto& pp = Phase_Pattern_Params;
    const int j = pp.Phase_Param_Numbers(f, slot, p);
    return j >= 1 && j <= n && pp.Phase_Param_Codes(f, slot, p) != 0.0f ? j : 0;
}

// The value of the form of a width whose FWHM is `fwhm`.
double form_of(const profile::Floored_Width& w, double fwhm) {
    if (w.lorentzian) return fwhm;
    const double root = fwhm / std::max(static_cast<double>(w.per_root), 1.0e-30);
    return root * root;
}

double fwhm_of(const profile::Floored_Width& w, double form) {
    return w.lorentzian ? form : w.per_root * std::sqrt(std::max(form, 0.0));
}

// Slots whose values stand at or above 0 in every model of a peak: all the width terms but one
// like the Gaussian V, which is negative in most instruments.
bool positive_by_nature(const Floor_Group& g, int slot) {
    return std::none_of(g.widths.begin(), g.widths.end(),
                        [&](const profile::Floored_Width* w) { return w->signed_slot == slot; });
}

}  // namespace

bool Floor_Reached(const Cycle_Memory& m, int n) {
    for (const Floor_Group& g : floor_groups(m))
        for (const int slot : group_slots(g))
            if (refined_parameter(g.phase, slot, g.pattern, n) != 0) return true;
    return false;
}

std::vector<Floor_Probe> Floor_Probe_Steps(const Cycle_Memory& m, int n) {
    const auto& pp = Phase_Pattern_Params;
    const auto& pb = Pattern_Block;
    // A step of each kind, for each parameter: how far it moves it (the largest over the groups
    // that share the parameter), the spread of the lifts its widths ask for (the largest over the
    // least: the most even first, for it lifts them all alike) and the kind.
    struct Candidate {
        double spread = 0.0;
        int kind = 0;
        Floor_Probe probe;
    };
    std::vector<Candidate> candidates;
    const double relax = Run_Controls.R_pr > 0.0f ? Run_Controls.R_pr : 1.0;
    for (const Floor_Group& g : floor_groups(m)) {
        const int p = g.pattern, f = g.phase;
        // Beyond the floor a width is two steps of the pattern at least.
        const auto& tx = Point_Arrays.TXV;
        const int points = std::min(pb.NPTS(p), tx.extent(1));
        double step = std::fabs(pb.Step(p));
        if (!(step > 0.0) && points >= 2)
            step = std::fabs(tx(points, p) - tx(1, p)) / (points - 1);
        const double floor_width = 2.0 * step;
        // No step lifts a width beyond a tenth of the pattern: peaks that broad are one with the
        // background, a run far from any fit, and each cycle over them costs many ordinary ones.
        const double broadest =
            points >= 2 ? Broad_Peak_Share * std::fabs(tx(points, p) - tx(1, p)) : 0.0;
        for (const int slot : group_slots(g)) {
            const int parameter = refined_parameter(f, slot, p, n);
            if (parameter == 0) continue;
            const float mult = pp.Phase_Param_Codes(f, slot, p);
            // What each width asks of the parameter: to come just above its floor, and to reach
            // the peak's other width.
            std::vector<double> least_lifts, full_lifts;
            bool lifts_all = true;
            for (const profile::Floored_Width* w : g.widths) {
                const double rate = static_cast<double>(mult) * slot_rate(*w, slot) * relax;
                if (!(rate > 0.0)) {
                    lifts_all = false;
                    break;
                }
                // Just above the floor: two steps of the pattern, or half the peak's other width
                // where that is less (a time-of-flight Lorentzian width is often below a step).
                const double above = w->other > 0.0f
                                         ? std::min(floor_width, 0.5 * static_cast<double>(w->other))
                                         : floor_width;
                const double least = (form_of(*w, above) - w->formed) / rate;
                const double full =
                    (form_of(*w, std::max(static_cast<double>(w->other), floor_width)) - w->formed) /
                    rate;
                least_lifts.push_back(least);
                full_lifts.push_back(full);
            }
            if (!lifts_all || least_lifts.empty()) continue;
            std::sort(least_lifts.begin(), least_lifts.end());
            const double all = least_lifts.back(), full = *std::max_element(full_lifts.begin(),
                                                                            full_lifts.end());
            const double spread = least_lifts.front() > 0.0
                                      ? full / *std::min_element(full_lifts.begin(), full_lifts.end())
                                      : std::numeric_limits<double>::max();
            // The lifts a user would try: a small one, out of the floor the width least below it,
            // and a full one, every width to the peak's other one (at least out of the floor); and
            // the parameter alone back to 0 where it stands below it and is positive by nature.
            std::vector<std::pair<int, double>> lifts{{0, least_lifts.front()},
                                                      {4, std::max(full, all)}};
            const float value = pp.Phase_Param_Values(f, slot, p);
            // Back to 0 only where that brings a width out of its floor: a width made of that
            // term alone would stand at 0, where it still has no derivative.
            const double to_zero = -static_cast<double>(value) / (static_cast<double>(mult) * relax);
            if (value < 0.0f && positive_by_nature(g, slot) && to_zero >= least_lifts.front())
                lifts.emplace_back(2, to_zero);
            for (const auto& entry : lifts) {
                // Named copies, not a structured binding: the lambdas below capture them.
                const int kind = entry.first;
                const double lift = entry.second;
                if (!(lift > 0.0) || !std::isfinite(lift)) continue;
                const bool too_broad = std::any_of(g.widths.begin(), g.widths.end(), [&](const auto* w) {
                    const double rate = static_cast<double>(mult) * slot_rate(*w, slot) * relax;
                    return fwhm_of(*w, w->formed + lift * rate) > broadest;
                });
                if (too_broad) continue;
                // Phases that share the parameter share one step of each kind, long enough for all.
                const auto j = static_cast<std::size_t>(parameter - 1);
                const auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                    return c.probe.parameter == parameter && c.kind == kind;
                });
                if (same != candidates.end()) {
                    same->probe.step[j] = std::max(same->probe.step[j], lift);
                    same->spread = std::max(same->spread, spread);
                } else {
                    Candidate c{spread, kind, {p, parameter, std::vector<double>(static_cast<std::size_t>(n), 0.0)}};
                    c.probe.step[j] = lift;
                    candidates.push_back(std::move(c));
                }
            }
        }
        // All of the group's refined terms together, as least squares would move them so that
        // every width comes to half the peak's other width (at least just above its floor): the
        // widths of a point far off may need their terms moved against each other.
        std::vector<int> slots, parameters;
        std::vector<double> mults;
        for (const int slot : group_slots(g))
            if (const int j = refined_parameter(f, slot, p, n); j != 0) {
                slots.push_back(slot);
                parameters.push_back(j);
                mults.push_back(static_cast<double>(pp.Phase_Param_Codes(f, slot, p)) * relax);
            }
        const std::size_t k = slots.size();
        if (k >= 2) {
            std::vector<double> normal(k * k, 0.0), right(k, 0.0);
            for (const profile::Floored_Width* w : g.widths) {
                const double above = w->other > 0.0f
                                         ? std::min(floor_width, 0.5 * static_cast<double>(w->other))
                                         : floor_width;
                const double target =
                    form_of(*w, std::max(above, 0.5 * static_cast<double>(w->other))) - w->formed;
                for (std::size_t a = 0; a < k; ++a) {
                    const double ra = mults[a] * slot_rate(*w, slots[a]);
                    right[a] += ra * target;
                    for (std::size_t b = 0; b < k; ++b)
                        normal[a * k + b] += ra * mults[b] * slot_rate(*w, slots[b]);
                }
            }
            // Gauss-Jordan with partial pivoting; a term the widths do not tell apart from the
            // others keeps its value.
            std::vector<double> x = right;
            bool solved = true;
            for (std::size_t c = 0; c < k && solved; ++c) {
                std::size_t pivot = c;
                for (std::size_t r = c + 1; r < k; ++r)
                    if (std::fabs(normal[r * k + c]) > std::fabs(normal[pivot * k + c])) pivot = r;
                if (!(std::fabs(normal[pivot * k + c]) > 1.0e-12 * std::fabs(normal[0] + 1.0e-300))) {
                    solved = false;
                    break;
                }
                for (std::size_t b = 0; b < k; ++b) std::swap(normal[c * k + b], normal[pivot * k + b]);
                std::swap(x[c], x[pivot]);
                for (std::size_t r = 0; r < k; ++r) {
                    if (r == c) continue;
                    const double q = normal[r * k + c] / normal[c * k + c];
                    for (std::size_t b = 0; b < k; ++b) normal[r * k + b] -= q * normal[c * k + b];
                    x[r] -= q * x[c];
                }
            }
            if (solved) {
                Floor_Probe probe{p, parameters[0], std::vector<double>(static_cast<std::size_t>(n), 0.0)};
                probe.joint = true;
                probe.phase = f;
                bool finite = true;
                for (std::size_t a = 0; a < k; ++a) {
                    x[a] /= normal[a * k + a];
                    finite = finite && std::isfinite(x[a]);
                    probe.step[static_cast<std::size_t>(parameters[a] - 1)] = x[a];
                }
                const bool too_broad = std::any_of(g.widths.begin(), g.widths.end(), [&](const auto* w) {
                    double form = w->formed;
                    for (std::size_t a = 0; a < k; ++a) form += x[a] * mults[a] * slot_rate(*w, slots[a]);
                    return fwhm_of(*w, form) > broadest;
                });
                // Tried first: where it lowers the sum, the single lifts are not needed.
                if (finite && !too_broad) candidates.push_back({-1.0, 5, std::move(probe)});
            }
        }
    }
    // Of the steps of one parameter, two that move it alike are one.
    std::vector<Candidate> kept;
    for (Candidate& c : candidates) {
        const auto j = static_cast<std::size_t>(c.probe.parameter - 1);
        const bool twin = !c.probe.joint && std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
            return !k.probe.joint && k.probe.parameter == c.probe.parameter &&
                   std::fabs(k.probe.step[j] - c.probe.step[j]) <= 0.05 * c.probe.step[j];
        });
        if (!twin) kept.push_back(std::move(c));
    }
    // The most even parameter first, and of each parameter the shortest step first: a step that
    // lowers the sum is taken at once, and a short one leaves the point least.
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (a.spread != b.spread) return a.spread < b.spread;
        return a.kind < b.kind;
    });
    std::vector<Floor_Probe> probes;
    for (Candidate& c : kept) probes.push_back(std::move(c.probe));
    return probes;
}

std::vector<double> Step_From_Accepted(const Cycle_Memory& m, int n, double radius,
                                       double& lambda) {
    Restore_Model_Snapshot(m.accepted_model);
    return Kept_Step(m, n, radius, lambda);
}

std::vector<double> Kept_Step(const Cycle_Memory& m, int n, double radius, double& lambda) {
    std::vector<double> step;
    if (!bounded_step(m, n, radius, lambda, step)) step = descent_step(m, n, radius);
    const double part = width_part(m, n, step);
    if (part < 1.0)
        for (double& x : step) x *= part;
    return step;
}

}  // namespace engine
