#include "engine/data/reflections_factors.h"

#include <algorithm>
#include <cmath>

#include "engine/data/reflections_intensity.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"

namespace engine {

namespace {

constexpr float Deg2 = 114.59156f;  // degrees of 2theta per radian of theta
constexpr float Half_Pi = 1.5707963f;

// The slopes below are central differences over a step small against the place: the geometry
// codes, absorption models, correction tables and resolution tables have no closed-form change
// worth keeping in step with each of them, and a thousandth of the place changes them smoothly
// (a table's slope is that of its interval).
constexpr float Relative_Step = 1.0e-3f;

Instrumental_Terms difference(const Instrumental_Terms& hi, const Instrumental_Terms& lo,
                              float width) {
    return {(hi.GGI - lo.GGI) / width,   (hi.CCI - lo.CCI) / width, (hi.ALFI - lo.ALFI) / width,
            (hi.BETI - lo.BETI) / width, (hi.SL - lo.SL) / width,   (hi.DL - lo.DL) / width};
}

// ln(hi / lo) / width, 0 where a factor is not positive.
float log_slope(float hi, float lo, float width) {
    if (!(hi > 0.0f) || !(lo > 0.0f)) return 0.0f;
    return static_cast<float>(std::log(static_cast<double>(hi) / lo) / width);
}

// Column 3 from LP, unless the entry keeps the factor it was built with.
bool store_LP(int entry, int n, float LP) {
    auto& ra = Reflection_Arrays;
    const float weight = ra.Intensity_Weight(entry, n);
    if (weight == 0.0f) return false;
    ra.REFS(entry, refs_column::profile::Intensity_Factor, n) = weight * LP;
    return true;
}

float cw_LP(int phase, int n, int j, float theta, float t) {
    const float s = std::sin(theta), c = std::cos(theta);
    float LP = 0.0f;
    Calc_Reflection_Intensity_Factor(phase, n, s * s, s, c, t, LP, j);
    return LP;
}

Instrumental_Terms cw_instrument(int n, int j, float theta, float t) {
    const float tan_t = std::tan(theta);
    return Instrumental_Widths_At(n, j, t, tan_t * tan_t, tan_t, std::cos(theta));
}

Instrumental_Terms energy_instrument(int n, int j, float E) {
    return Instrumental_Widths_At(n, j, E, E * E, E, 1.0f);
}

// The time-of-flight tables take part only when the file gives widths or decay constants, as at
// the set-up.
bool tof_tables(int n) {
    const auto& res = Instrument_Resolution;
    return Pattern_Block.Res(n) != 0 && (res.Irf_SigGam_Table(n) || res.Irf_AlfBet_Table(n));
}

bool has_correction(int n) {
    return Pattern_Block.Cor(n) == 1 || Pattern_Block.Corr_Poly_Flag(n);
}

float step_of(float x) {
    return Relative_Step * std::max(std::fabs(x), 1.0f);
}

}  // namespace

Reformed_Factors Reform_CW_Factors(int entry, int n, int phase, int j, float theta, float t,
                                   bool slopes) {
    Reformed_Factors f;
    // A step that keeps both sides between 0 and 90 degrees.
    const float h = std::min({Relative_Step, 0.5f * theta, 0.5f * (Half_Pi - theta)});
    const float width = 2.0f * h * Deg2;
    if (store_LP(entry, n, cw_LP(phase, n, j, theta, t)) && slopes && h > 0.0f)
        f.ln_LP = log_slope(cw_LP(phase, n, j, theta + h, t + h * Deg2),
                            cw_LP(phase, n, j, theta - h, t - h * Deg2), width);
    if (Pattern_Block.Res(n) == 0) return f;
    Store_Instrumental_Widths(n, entry, cw_instrument(n, j, theta, t));
    if (slopes && h > 0.0f)
        f.slope = difference(cw_instrument(n, j, theta + h, t + h * Deg2),
                             cw_instrument(n, j, theta - h, t - h * Deg2), width);
    return f;
}

Reformed_Factors Reform_Energy_Factors(int entry, int n, int phase, int j, float d, float E,
                                       bool slopes) {
    Reformed_Factors f;
    float LP = 0.0f;
    Calc_Reflection_Intensity_Factor(phase, n, d, 0.0f, 0.0f, E, LP, j);
    if (store_LP(entry, n, LP) && d > 0.0f) f.ln_LP = 2.0f / d;  // LP = d^2
    if (Pattern_Block.Res(n) == 0) return f;
    Store_Instrumental_Widths(n, entry, energy_instrument(n, j, E));
    const float h = step_of(E);
    if (slopes)
        f.slope =
            difference(energy_instrument(n, j, E + h), energy_instrument(n, j, E - h), 2.0f * h);
    return f;
}

Reformed_Factors Reform_TOF_Factors(int entry, int n, int phase, float d, float t, bool slopes) {
    Reformed_Factors f;
    float LP = 0.0f;
    Calc_Reflection_Intensity_Factor(phase, n, d, 0.0f, 0.0f, t, LP, 1);
    if (store_LP(entry, n, LP) && d > 0.0f) {
        f.ln_LP = 4.0f / d;  // LP = d^4 sin(theta) g(t)
        if (slopes && has_correction(n)) {
            const float h = step_of(t);
            float hi = 0.0f, lo = 0.0f;
            Calc_Reflection_Intensity_Factor(phase, n, d, 0.0f, 0.0f, t + h, hi, 1);
            Calc_Reflection_Intensity_Factor(phase, n, d, 0.0f, 0.0f, t - h, lo, 1);
            f.ln_LP_t = log_slope(hi, lo, 2.0f * h);
        }
    }
    if (!tof_tables(n)) return f;
    Store_Instrumental_Widths(n, entry, Interpolated_Instrumental_Widths(n, d));
    const float h = Relative_Step * d;
    if (slopes && h > 0.0f)
        f.slope = difference(Interpolated_Instrumental_Widths(n, d + h),
                             Interpolated_Instrumental_Widths(n, d - h), 2.0f * h);
    return f;
}

}  // namespace engine
