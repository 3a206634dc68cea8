/*
 * Turns a pattern's resolution values into six instrumental terms per reflection, from polynomials
 * in the reflection's position or by linear interpolation in the lookup table. The two evaluating
 * functions only read shared state and return the terms; the two wrappers hand that result to the
 * storing function. Instrument_Resolution, and Res for the polynomial route, must be filled
 * beforehand.
 */
#include "engine/profiles/instrumental_widths.h"

#include <algorithm>
#include <cmath>

#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"

namespace engine {

namespace {

// Where x falls in the lookup table of pattern n: row 1 below it, row N at or above its end,
// otherwise the first rows i, i + 1 with Tab_X(i) <= x < Tab_X(i + 1) and the fraction between
// them. An empty table gives no place (as does an abscissa that is not a number).
struct Table_Place {
    bool found = false;
    int i = 1;
    float f = 0.0f;
};

Table_Place place_in_table(int n, float x) {
    const auto& ir = Instrument_Resolution;
    // Clamping the count keeps the row reads below inside the table's fixed number of rows.
    const int N = std::clamp(ir.Table_Points(n), 0, Max_Table_Points);
    if (N < 1) return {};
    if (x < ir.Tab_X(1, n)) return {true, 1, 0.0f};
    if (x >= ir.Tab_X(N, n)) return {true, N, 0.0f};
    for (int i = 1; i < N; ++i) {
        const float lo = ir.Tab_X(i, n), hi = ir.Tab_X(i + 1, n);
        // With abscissas 10 and 20, x = 12.5 gives f = 0.25. The strict upper test skips repeated
        // abscissas, so hi - lo is never zero here.
        if (lo <= x && x < hi) return {true, i, (x - lo) / (hi - lo)};
    }
    return {};
}

float at(const Member<float, 2>& column, int n, const Table_Place& p) {
    const float v = column(p.i, n);
    // The test on f is needed because p.i can be the last row, where row p.i + 1 holds no table
    // entry.
    return p.f == 0.0f ? v : v + p.f * (column(p.i + 1, n) - v);
}

float root_or_zero(float x) {
    return x > 0.0f ? std::sqrt(x) : 0.0f;
}

}  // namespace

Instrumental_Terms Instrumental_Widths_At(int n, int k, float s, float p2, float p3, float p4) {
    const auto& res = Instrument_Resolution;
    const float U = res.U_inst(k, n), V = res.V_inst(k, n), W = res.W_inst(k, n);
    const float X = res.X_inst(k, n), Y = res.Y_inst(k, n), Z = res.Z_inst(k, n);
    const int code = Pattern_Block.Res(n);
    Instrumental_Terms t;
    switch (code) {
        case 1:
            t.GGI = U * p2 + V * p3 + W;
            t.CCI = X * p3 + Y / p4 + Z;
            break;
        case 2:
            t.GGI = U * p2 + V * p3 + W;
            t.CCI = X * s * s + Y * s + Z;
            break;
        case 3:
            t.GGI = U * s * s + V * s + W;
            t.CCI = X * s * s + Y * s + Z;
            break;
        case -1: {
            // A width whose square comes out negative has none.
            const float H = root_or_zero(U * p2 + V * p3 + W);
            float HG, HL;
            Calc_PV_To_Voigt_Widths(H, X + Y * s, HG, HL);
            // GGI holds the square of the Gaussian width, CCI the Lorentzian width itself; a table
            // HG of 0.3 likewise becomes 0.09 below.
            t.GGI = HG * HG;
            t.CCI = HL;
            break;
        }
        case 4:
        case 8: {
            const Table_Place p = place_in_table(n, s);
            if (!p.found) return t;
            const float HG = at(res.Tab_HG, n, p);
            t.GGI = HG * HG;
            t.CCI = at(res.Tab_HL, n, p);
            if (code == 8) {
                t.SL = at(res.Tab_SL, n, p);
                t.DL = at(res.Tab_DL, n, p);
            }
            // Returning here keeps the interpolated SL and DL from being overwritten by the row 1
            // values below.
            return t;
        }
        default:
            return t;
    }
    // The polynomial codes have one asymmetry pair for the whole pattern, kept in row 1 of the
    // table columns.
    if (res.Irf_Asym(n)) {
        t.SL = res.Tab_SL(1, n);
        t.DL = res.Tab_DL(1, n);
    }
    return t;
}

Instrumental_Terms Interpolated_Instrumental_Widths(int n, float d) {
    const auto& res = Instrument_Resolution;
    Instrumental_Terms t;
    const Table_Place p = place_in_table(n, d);
    if (!p.found) return t;
    if (res.Irf_SigGam_Table(n)) {
        t.GGI = at(res.Tab_HG, n, p);
        t.CCI = at(res.Tab_HL, n, p);
    }
    if (res.Irf_AlfBet_Table(n)) {
        t.ALFI = at(res.Tab_Alpha, n, p);
        t.BETI = at(res.Tab_Beta, n, p);
    }
    // The shift travels in SL, so for these patterns SL_I holds a shift, not an asymmetry.
    if (res.Irf_Shift_Table(n)) t.SL = at(res.Tab_Shift, n, p);
    return t;
}

// All six terms are written, so a zero term replaces whatever an earlier calculation left for this
// reflection.
void Store_Instrumental_Widths(int n, int ir, const Instrumental_Terms& t) {
    auto& r = Reflection_Arrays;
    r.GGI(ir, n) = t.GGI;
    r.CCI(ir, n) = t.CCI;
    r.ALFI(ir, n) = t.ALFI;
    r.BETI(ir, n) = t.BETI;
    r.SL_I(ir, n) = t.SL;
    r.DL_I(ir, n) = t.DL;
}

void Set_Instrumental_Widths(int n, int k, int ir, float s, float p2, float p3, float p4) {
    Store_Instrumental_Widths(n, ir, Instrumental_Widths_At(n, k, s, p2, p3, p4));
}

void Interpolate_Instrumental_Widths(int n, int ir, float d) {
    Store_Instrumental_Widths(n, ir, Interpolated_Instrumental_Widths(n, d));
}

}  // namespace engine
