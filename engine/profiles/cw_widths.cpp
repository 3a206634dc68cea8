/*
 * Forms one reflection's widths from the arguments alone: the strain-adjusted U', X' and Y' first,
 * then the squared widths, whose roots wait until the side terms are in.
 */
#include "engine/profiles/cw_widths.h"

#include <cmath>

namespace engine {

CW_Widths Calc_CW_Widths(const CW_Width_Terms& t, float tan_t, float cos2, float cos_t,
                         CW_Width_Order order) {
    const bool fast = order == CW_Width_Order::Fast_Nuclear;
    const bool list = order == CW_Width_Order::Reflection_List;
    const float tan2 = tan_t * tan_t;
    CW_Widths w;
    if (t.tch) {
        const float g = 1.0f - t.lor_str;
        w.Up = t.U + t.dU + t.strain * g * g;
        // The root takes the strain's size, U' its sign: strain -0.04 with lor_str 0.5 adds 0.1 to
        // X' but -0.01 to U'.
        w.Xp = t.X + t.lor_str * std::sqrt(std::fabs(t.strain));
        w.Yp = t.Y + t.size + t.dY;
        w.HL = fast ? w.Xp * tan_t + t.cci + t.dHL + w.Yp * std::sqrt(tan_t * tan_t + 1.0f)
                    : t.dHL + t.cci + w.Xp * tan_t + w.Yp / cos_t;
    } else {
        // X', Y' and HL keep their zeros, so HL_fixed stays false below.
        w.Up = t.U + t.strain;
    }
    if (fast) {
        w.HG2 = w.Up * tan_t * tan_t + t.V * tan_t + t.W + t.ggi + t.dHG2 + t.IG / cos2 + t.layer2;
    } else if (list && t.tch) {
        w.HG2 = w.Up * tan2 + t.V * tan_t + t.W + t.ggi + t.dHG2 + t.IG / cos2 + t.layer2;
    } else if (list) {
        w.HG2 = t.V * tan_t + t.W + t.IG / cos2 + w.Up * tan2 + t.ggi + t.dHG2 + t.layer2;
    } else {
        w.HG2 = t.W + t.ggi + t.dHG2 + t.IG / cos2 + t.layer2 + (t.V + w.Up * tan_t) * tan_t;
    }
    w.HG2 += t.side2;
    // The negated test also catches NaN, which HG2 < 0 would let through. For HG2 = -0.04, HG
    // becomes Fixed_Width while HG2 keeps -0.04.
    w.HG_fixed = !(w.HG2 >= 0.0f);
    w.HG = w.HG_fixed ? Fixed_Width : std::sqrt(w.HG2);
    w.HL_Formed = w.HL;
    w.HL_fixed = !(w.HL >= 0.0f);
    if (w.HL_fixed) w.HL = Fixed_Width;
    if (t.split) {
        const CW_Right_Side_Terms& r = t.right;
        // ggi, dHG2 and layer2 enter HG2 only, not this side.
        w.HR2 = list ? r.IG / cos2 + r.V * tan_t + r.W + (r.U + r.strain) * tan2
                     : r.IG / cos2 + tan_t * ((r.strain + r.U) * tan_t + r.V) + r.W;
        w.HR2 += r.side2;
        w.HR_fixed = !(w.HR2 >= 0.0f);
        w.HR = w.HR_fixed ? Fixed_Width : std::sqrt(w.HR2);
    }
    return w;
}

}  // namespace engine
