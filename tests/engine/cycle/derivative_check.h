// The derivatives that the cycles' steps are solved from, against finite differences of the same
// calculation: a job read and set up, calculated at its point in windows made for it, then with
// each refined parameter moved either way through the cycle report's own update, in the same
// windows. For each parameter j the normal vector VX(j) = Sum{w (y - ycal) dycal/dp_j} against
// -1/4 dS/dp_j of the weighted sum of squares S, and the column of the normal matrix
// Sum{w dycal/dp_j dycal/dp_k} against the same sums of the differences of the calculated points.
//
// The model has kinks where it is defined piecewise: a squared Gaussian width below 0 or a
// Lorentzian width below 0 is held at 1e-10, and the update resets a negative X or Y to 1e-4 with
// its multiplier halved. A difference is taken only over a stretch on one side of them: a side
// that holds a width the point does not hold, or that changed a multiplier, is left out (the
// other side's one-sided difference is taken), and where both are, the step is made smaller.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/control/codes.h"
#include "engine/cycle/cycle_step.h"
#include "engine/cycle/model_snapshot.h"
#include "engine/cycle/run_cycles.h"
#include "engine/storage/data_model.h"
#include "engine/sums/point_background.h"
#include "numerics/fixed_text.h"

namespace cycle_test {

struct Parameter_Check {
    int parameter = 0;
    std::string name;
    // The normal vector and its finite difference, both over sqrt(N_jj S): a correlation of the
    // residuals with the parameter's derivative, which is 0 at a minimum and at most 1.
    double gradient = 0.0, fd_gradient = 0.0;
    // N_jj over its finite difference.
    double diagonal_ratio = 0.0;
    // The largest |N_jk - N~_jk| / sqrt(N_jj N_kk) over k: the error of the column on the scale of
    // the correlations.
    double column_error = 0.0;
    int worst_partner = 0;
    // Which differences were taken: 0 central, +1 or -1 one-sided, 2 none could be.
    int sides = 0;
};

namespace detail {

// What one calculation leaves for the differences: the calculated counts (profile and
// background) of every point of the refined profile patterns with their weights, the sum, how
// many reflections hold a width at its floor, and the multipliers of the model's slots.
struct Calculated {
    std::vector<double> calc, weight;
    double sum = 0.0;
    int held_widths = 0;
    std::vector<float> multipliers;
};

inline Calculated Calculate_Here(int n) {
    using namespace engine;
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    bool negative = false;
    Calculate_Patterns(1, n, false, negative);
    Calculated out;
    out.sum = Weighted_Sum_Of_Squares();
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (pb.Pattern_Flags(p) == 0 || pb.Int_Flag(p)) continue;
        for (int i = 1; i <= std::min(pb.NPTS(p), pa.KR.extent(1)); ++i) {
            const double v = pa.VAR(i, p);
            const bool taken = pa.KR(i, p) != Dimensions.MaxREFLX && v > 0.0;
            out.calc.push_back(Get_Point_Background(i, p) + pa.YC(i, p));
            out.weight.push_back(taken ? pb.W_PAT(p) / v : 0.0);
        }
        int reflections = 0;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) reflections += pb.Phase_Refl_Count(f, p);
        for (int r = 1; r <= std::min(reflections, ra.HALFG.extent(1)); ++r)
            if (ra.HALFG(r, p) <= 1.0e-9f || ra.HALFL(r, p) == 1.0e-10f) ++out.held_widths;
    }
    const auto keep = [&out](const auto& codes) {
        out.multipliers.insert(out.multipliers.end(), codes.data(), codes.data() + codes.size());
    };
    keep(Phase_Pattern_Params.Phase_Param_Codes);
    keep(Global_Params.Global_Param_Codes);
    keep(Atom_Arrays.xl_Code);
    return out;
}

// The slots that parameter j moves: each value with its multiplier.
struct Slot_Of {
    float* value;
    float multiplier;
};
inline std::vector<Slot_Of> Slots_Of(int j) {
    using namespace engine;
    std::vector<Slot_Of> slots;
    const auto gather = [&](auto& values, auto& numbers, auto& codes) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(numbers.size()); ++k)
            if (numbers.data()[k] == j) slots.push_back({values.data() + k, codes.data()[k]});
    };
    gather(Phase_Pattern_Params.Phase_Param_Values, Phase_Pattern_Params.Phase_Param_Numbers,
           Phase_Pattern_Params.Phase_Param_Codes);
    gather(Global_Params.Global_Param_Values, Global_Params.Global_Param_Numbers,
           Global_Params.Global_Param_Codes);
    gather(Atom_Arrays.xl, Atom_Arrays.xl_Number, Atom_Arrays.xl_Code);
    gather(Phase_Flags.Kvec_Values, Phase_Flags.Kvec_Numbers, Phase_Flags.Kvec_Codes);
    return slots;
}

// The shift of parameter j that moved the slots from `before`: the values are single-precision,
// so a shift is applied rounded to their last places, and the differences are taken over the
// shift applied, not the one asked.
inline double Applied_Shift(const std::vector<Slot_Of>& slots, const std::vector<float>& before) {
    double num = 0.0, den = 0.0;
    for (std::size_t s = 0; s < slots.size(); ++s) {
        const double m = slots[s].multiplier;
        num += m * (static_cast<double>(*slots[s].value) - before[s]);
        den += m * m;
    }
    return den > 0.0 ? num / den : 0.0;
}

}  // namespace detail

// `sigmas`: the step of each parameter in its standard deviation 1/sqrt(N_jj). A standard
// deviation changes the sum by about one unit, so the model is close to linear over it, and it
// spans many units of the last place of the single-precision values it moves (a cell's metric
// coefficient over the step of one standard deviation: some 75). `steps` (by parameter, from 1;
// 0 or none for the rule above) gives a parameter a step of its own: one that stays on one side
// of a boundary of the model closer than its standard deviation.
inline std::vector<Parameter_Check> Check_Derivatives(double sigmas = 1.0,
                                                      const std::vector<double>& steps = {}) {
    using namespace engine;
    // The end of a run writes the codewords back into their cells; the cycles read them decoded.
    if (!Run_Controls.Codes_Decoded) Decode_Codewords();
    const int n = Run_Controls.Num_Refined_Params;
    auto& pa = Parameter_Arrays;
    bool negative = false;
    Model_Snapshot start;
    Take_Model_Snapshot(start);
    // Windows made for the start from its own widths, then held.
    Calculate_Patterns(1, n, true, negative);
    Calculate_Patterns(1, n, true, negative);
    std::vector<double> normal(static_cast<std::size_t>(n) * n), vector(n);
    for (int j = 1; j <= n; ++j) {
        vector[j - 1] = pa.VX(j);
        for (int k = 1; k <= n; ++k)
            normal[static_cast<std::size_t>(j - 1) * n + (k - 1)] =
                pa.RJAC(std::min(j, k), std::max(j, k));
    }
    const auto at = [&](int j, int k) {
        return normal[static_cast<std::size_t>(j - 1) * n + k - 1];
    };
    const detail::Calculated centre = detail::Calculate_Here(n);
    const auto moved = [&](int j, double shift, double& applied) {
        Restore_Model_Snapshot(start);
        const std::vector<detail::Slot_Of> slots = detail::Slots_Of(j);
        std::vector<float> before;
        for (const auto& s : slots) before.push_back(*s.value);
        for (int k = 1; k <= n; ++k) pa.VX(k) = 0.0f;
        pa.VX(j) = static_cast<float>(shift);
        Write_Cycle_Report(1, 0);
        applied = detail::Applied_Shift(slots, before);
        return detail::Calculate_Here(n);
    };
    const auto same_branch = [&](const detail::Calculated& c) {
        return c.held_widths == centre.held_widths && c.multipliers == centre.multipliers;
    };

    std::vector<std::vector<double>> columns(static_cast<std::size_t>(n));
    std::vector<double> fd_gradient(n, 0.0);
    std::vector<int> sides(n, 2);
    for (int j = 1; j <= n; ++j) {
        if (!(at(j, j) > 0.0)) continue;
        double h = sigmas / std::sqrt(at(j, j));
        if (static_cast<std::size_t>(j) <= steps.size() && steps[j - 1] > 0.0) h = steps[j - 1];
        for (int tries = 0; tries < 8 && sides[j - 1] == 2; ++tries, h /= 4.0) {
            double hu = 0.0, hd = 0.0;
            const detail::Calculated up = moved(j, h, hu), down = moved(j, -h, hd);
            const bool u = same_branch(up), d = same_branch(down);
            if (!u && !d) continue;
            const detail::Calculated& a = u ? up : centre;
            const detail::Calculated& b = d ? down : centre;
            const double span = (u ? hu : 0.0) - (d ? hd : 0.0);
            sides[j - 1] = u && d ? 0 : u ? 1 : -1;
            fd_gradient[j - 1] = -(a.sum - b.sum) / (2.0 * span);
            auto& column = columns[static_cast<std::size_t>(j - 1)];
            column.resize(centre.calc.size());
            for (std::size_t i = 0; i < column.size(); ++i)
                column[i] = (a.calc[i] - b.calc[i]) / span;
        }
    }
    Restore_Model_Snapshot(start);
    Calculate_Patterns(1, n, false, negative);

    std::vector<Parameter_Check> out;
    for (int j = 1; j <= n; ++j) {
        Parameter_Check c;
        c.parameter = j;
        c.name = std::string(quarnel::Trimmed(pa.NAMPAR(j)));
        c.sides = sides[j - 1];
        const auto& cj = columns[static_cast<std::size_t>(j - 1)];
        if (cj.empty()) {
            out.push_back(c);
            continue;
        }
        const double scale = std::sqrt(at(j, j) * centre.sum);
        c.gradient = vector[j - 1] / scale;
        c.fd_gradient = fd_gradient[j - 1] / scale;
        for (int k = 1; k <= n; ++k) {
            const auto& ck = columns[static_cast<std::size_t>(k - 1)];
            if (ck.empty()) continue;
            double fd = 0.0;
            for (std::size_t i = 0; i < cj.size(); ++i) fd += centre.weight[i] * cj[i] * ck[i];
            if (k == j) c.diagonal_ratio = at(j, j) / fd;
            const double e = std::fabs(at(j, k) - fd) / std::sqrt(at(j, j) * at(k, k));
            if (e > c.column_error) {
                c.column_error = e;
                c.worst_partner = k;
            }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace cycle_test
