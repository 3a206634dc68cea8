#include "engine/profiles/cw_widths.h"

#include <cmath>

namespace engine {

CW_Widths Calc_CW_Widths(const CW_Width_Terms& t, float tan_t, float cos2, float cos_t,
                         CW_Width_Order order) {
    const bool general = order == CW_Width_Order::General;
    CW_Widths w;
    if (t.tch) {
        const float g = 1.0f - t.lor_str;
        w.Up = t.U + t.dU + t.strain * g * g;
        w.Xp = t.X + t.lor_str * std::sqrt(std::fabs(t.strain));
        w.Yp = t.Y + t.size + t.dY;
        w.HL = general ? t.dHL + t.cci + w.Xp * tan_t + w.Yp / cos_t
                       : w.Xp * tan_t + t.cci + t.dHL + w.Yp * std::sqrt(tan_t * tan_t + 1.0f);
    } else {
        w.Up = t.U + t.strain;
    }
    w.HG2 = general ? t.W + t.ggi + t.dHG2 + t.IG / cos2 + t.layer2 + (t.V + w.Up * tan_t) * tan_t
                    : w.Up * tan_t * tan_t + t.V * tan_t + t.W + t.ggi + t.dHG2 + t.IG / cos2 +
                          t.layer2;
    w.HG2 += t.side2;
    w.HG_fixed = !(w.HG2 >= 0.0f);
    w.HG = w.HG_fixed ? Fixed_Width : std::sqrt(w.HG2);
    w.HL_fixed = !(w.HL >= 0.0f);
    if (w.HL_fixed) w.HL = Fixed_Width;
    return w;
}

}  // namespace engine
