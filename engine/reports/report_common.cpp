/*
 * Turns the cycle's solution vector and inverted normal matrix into shifts and deviations, and
 * keeps one stored result per parameter number. The shift changes the caller's value in place and
 * must come before the store, which copies the value as it then stands.
 */
#include "engine/reports/report_common.h"

#include <cmath>

#include "engine/storage/data_model.h"

namespace engine {

namespace {

bool refined_number(int n) {
    return n >= 1 && n <= Run_Controls.Num_Refined_Params && n <= Parameter_Arrays.RJAC.extent(1);
}

}  // namespace

bool Report_Refined(int n) {
    return refined_number(n);
}

float Report_Sigma(int n, float m) {
    if (!refined_number(n)) return 0.0f;
    const float d = Parameter_Arrays.RJAC(n, n);
    const float s = std::sqrt(std::fabs(d)) * std::fabs(m);
    // The sign follows the diagonal alone: d = -0.04 with m = -2 gives 0.2 * 2 = 0.4, returned as
    // -0.4.
    return d < 0.0f ? -s : s;
}

Report_Update Shift_Report_Value(float& value, float m, int n, float relax, int& out_of_limits) {
    Report_Update u;
    if (!refined_number(n)) return u;
    u.sigma = Report_Sigma(n, m);
    u.shift = relax * m * Parameter_Arrays.VX(n);
    if (Run_Controls.Nre != 0)
        Apply_Limited_Shift(value, u.shift, m, n, out_of_limits);
    else
        value += u.shift;
    return u;
}

void Store_Report_Value(int n, float m, float value, const Report_Update& u,
                        std::vector<char>& stored) {
    // Several values can share parameter n, and the first with a positive multiplier claims the
    // slot; a zero or negative m leaves it free for a later value.
    if (!refined_number(n) || !(m > 0.0f) || static_cast<std::size_t>(n) >= stored.size() ||
        stored[n])
        return;
    stored[n] = 1;
    Parameter_Arrays.VALX(n) = value;
    Parameter_Arrays.SVALX(n) = u.sigma;
    Parameter_Arrays.DVX(n) = u.shift;
}

Report_Update Update_Report_Value(float& value, float m, int n, float relax,
                                  std::vector<char>& stored, int& out_of_limits) {
    const Report_Update u = Shift_Report_Value(value, m, n, relax, out_of_limits);
    Store_Report_Value(n, m, value, u, stored);
    return u;
}

}  // namespace engine
