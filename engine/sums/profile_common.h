#pragma once
// What the peak-parameter routines, the profile sums and the contributing-reflection ranges of
// the three kinds of data share: the decoded reflection code, the overlap slot of a reflection,
// the parameter values and numbers of a phase or pattern slot, the derivative work vector, and a
// pattern's abscissae as a vector the bracket search takes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/slot_parameter.h"
#include "engine/sums/profile_point.h"

namespace engine::profile {

// The reflection code: h, k, l in the three low bytes (offset by 128), the wavelength number
// from bit 24 of its absolute value and the phase from bit 27, phases 9 to 16 as negative codes.
struct Reflection_Code {
    int h = 0, k = 0, l = 0;
    int wave = 1;
    int phase = 0;
};

inline Reflection_Code Decode_Reflection(std::int32_t code) {
    const std::int32_t c = code < 0 ? -code : code;
    Reflection_Code r;
    r.h = (c / 65536) % 256 - 128;
    r.k = (c / 256) % 256 - 128;
    r.l = c % 256 - 128;
    r.wave = (c / 16777216) % 8;
    const int q = code / 134217728;
    r.phase = q >= 0 ? q : 8 - q;
    return r;
}

// The area of the split pseudo-Voigt's unnormalised halves (profile code 11): each half adds
// (Split_Area_A eta + Split_Area_B) H / 4; Split_Area_Eta is d N / d eta of one half over its
// width, as the profile sums take it.
inline constexpr float Split_Area_Eta = 0.25316459f;
inline constexpr float Split_Area_A = 1.0126586f, Split_Area_B = 2.128934f;

// The overlap slot of reflection r: (r mod MaxOVERL) + 1.
inline int Overlap_Slot(int r) {
    return r % Dimensions.MaxOVERL + 1;
}

inline float Phase_Value(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Values(phase, slot, n);
}
inline int Phase_Number(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Numbers(phase, slot, n);
}
inline float Global_Value(int slot, int n) {
    return Global_Params.Global_Param_Values(slot, n);
}
inline int Global_Number(int slot, int n) {
    return Global_Params.Global_Param_Numbers(slot, n);
}
inline Slot_Parameter Phase_Parameter(int phase, int slot, int n) {
    return Phase_Slot_Parameter(phase, slot, n);
}
inline Slot_Parameter Global_Parameter(int slot, int n) {
    return Global_Slot_Parameter(slot, n);
}

// Opens a reflection's slot for its peak parameters: DERIV is cleared, and until the reflection
// is complete the slot holds no reflection, so that no point takes the terms of the reflection
// that had the slot before.
template <class Terms>
Terms& Open_Peak_Slot(Terms& st) {
    auto& deriv = Parameter_Arrays.DERIV;
    std::fill(deriv.data(), deriv.data() + deriv.size(), 0.0f);
    st.refl = 0;
    st.entries = 0;
    return st;
}

// The number of refined parameters, within the derivative arrays.
inline int Refined_Count() {
    return std::clamp(Run_Controls.Num_Refined_Params, 0,
                      std::min(Parameter_Arrays.DERIV.size(), Overlap_Arrays.DERSTO.extent(1)));
}

// Adds t, the derivative by the slot's value, to DERIV at the slot's parameter, times the slot's
// multiplier; a parameter that is not refined (number 0) or lies beyond the refined ones takes
// nothing.
inline void Add_Derivative(Slot_Parameter p, float t, int refined) {
    if (p.number > 0 && p.number <= refined) Parameter_Arrays.DERIV(p.number) += p.multiplier * t;
}

// The profile sum's share of one reflection at a point: D += q (coefficients), each classed
// coefficient taking its class's factor f in place of 1.
template <class Terms, class Entries, class Factors>
void Add_Classed_Share(float* D, const float* coeffs, float q, int refined, const Terms& st,
                       const Entries& entries, const Factors& f) {
    Add_Scaled(D, coeffs, q, refined);
    for (int k = 0; k < st.entries; ++k) {
        const auto& en = entries.entry[static_cast<std::size_t>(k)];
        D[en.number - 1] += q * en.coeff * (f[static_cast<std::size_t>(en.sens)] - 1.0f);
    }
}

// The listing's line for a width fixed at 1.0e-10: what, the position, the phase, the fix.
void Write_Fixed_Width_Line(const char* what, float position, int phase, const char* fix);
// Set while the peaks of a point are found for its windows before its points are calculated:
// the lines of widths fixed at 1.0e-10 are written once, by the calculation of the points.
inline bool Peak_Lines_Quiet = false;

// A width of a reflection that the calculation of the points held at its floor (Fixed_Width or
// 1e-10), of any kind of data: the form the width is made of as it came out (below 0: the squared
// Gaussian FWHM, the Gaussian variance of a time-of-flight peak, a Lorentzian FWHM), the peak's
// other width (its FWHM), how the FWHM follows from the form (FWHM = per_root sqrt(form) for a
// Gaussian form, the form itself for a Lorentzian one), and the phase's slots whose values reach
// the form, each with the rate at which the form follows it there. What the end of the cycles
// looks across the floor with (run_cycles.h).
struct Floored_Width {
    static constexpr int Most_Terms = 4;
    int pattern = 0, phase = 0;
    bool lorentzian = false;
    float formed = 0.0f, other = 0.0f, per_root = 1.0f;
    // A slot among them whose value stands below 0 in many a model (the Gaussian V), 0 for none.
    int signed_slot = 0;
    int terms = 0;
    int slots[Most_Terms] = {};
    float rates[Most_Terms] = {};
    void Add_Term(int slot, float rate) {
        if (terms < Most_Terms) slots[terms] = slot, rates[terms++] = rate;
    }
};
// A constant-wavelength width: the squared Gaussian FWHM W + V tan + U tan^2 + GauSiz / cos^2 of
// the wavelength's widths, or the Lorentzian FWHM Y / cos + X tan; a split peak's high side
// (`right`) through its own U, V and W.
Floored_Width CW_Floored_Width(int pattern, int phase, int wave, bool lorentzian, float formed,
                               float other, float tan_t, float cos_t, bool right = false);
// The widths at their floor of the calculation that Calculate_Patterns made last, while it
// records them (Recording_Floored_Widths); each reflection once, by its points' pass.
inline std::vector<Floored_Width> Floored_Widths;
inline bool Recording_Floored_Widths = false;
inline void Note_Floored_Width(const Floored_Width& w) {
    if (Recording_Floored_Widths && !Peak_Lines_Quiet) Floored_Widths.push_back(w);
}

// The atoms of the phases before `phase`.
inline int Atom_Offset(int phase) {
    int offset = 0;
    for (int p = 1; p < phase; ++p) offset += Phase_Flags.Nat(p);
    return offset;
}

// What the peak-parameter routines of the three kinds of data take alike from a reflection: its
// decoded code and phase, the propagation vector of a satellite (0 for a main reflection), the
// phase's reciprocal metric in the pattern (quadratic-form layout), the real indices, 1/d^2 and
// the values and numbers of its special parameter group (zeros without one).
struct Reflection_Setup {
    Reflection_Code c;
    int phase = 0;
    int ivk = 0;
    quarnel::Mat3 G{};
    quarnel::Vec3 x{};
    float s = 0.0f;        // 1/d^2
    double s_exact = 0.0;  // the same in double precision, for the peak positions
    float sp[5] = {};
    Slot_Parameter spn[5] = {};
};

// 2theta in degrees, in double precision, of a reflection with 1/d^2 = s at the wavelength (the
// peak positions the sums carry as T and T_Low).
inline double Two_Theta_Exact(double s, double lambda) {
    return 2.0 * std::asin(std::min(std::sqrt(s * lambda * lambda / 4.0), 1.0)) *
           (180.0 / std::numbers::pi);
}

// Fills r for reflection refl of pattern pat; false when its phase has no part in the pattern.
bool Setup_Reflection(int refl, int pat, Reflection_Setup& r);

// The monomials of the real indices that multiply the cell coefficients A .. F in 1/d^2, and the
// derivatives of 1/d^2 by the three components of the propagation vector.
struct Metric_Terms {
    float mono[6];
    float dk[3];
};
Metric_Terms Reflection_Metric_Terms(const Reflection_Setup& r);

// The structure-factor value of the reflection by its phase's kind (the routines add their
// derivatives to DERIV); s2 = 1/(4 d^2). Kinds without a routine give 0, profile matching keeps
// FF.
float Reflection_Structure_Value(int pat, int refl, const Reflection_Setup& r, float s2);

// The abscissae of pattern n's first `count` points, as the bracket search reads a vector.
struct Abscissa_Column {
    int n = 1, count = 0;
    int size() const { return count; }
    float operator()(int i) const { return Point_Arrays.TXV(i, n); }
};

// The point index of abscissa t in pattern `pat` of `npoints` points: by the constant step, or
// the bracket in TXV; far outside the points it is 0 or npoints + 1.
int Point_Index_Of(int pat, int npoints, float t);

}  // namespace engine::profile
