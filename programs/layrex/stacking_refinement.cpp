// The cost function of the stacking-fault refinement and the moves of refined values.
#include "stacking_refinement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numerics/math_core.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "stacking_broadening.h"
#include "stacking_calculation.h"
#include "stacking_probabilities.h"
#include "stacking_setup.h"
#include "stacking_transfer.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// The listing that receives the parameter tables and the line for each improved iteration.
constexpr int Listing_Unit = 20;

// The comparison is case-sensitive, and a text shorter than `start` does not match.
bool Starts_With(const std::string& text, std::string_view start) {
    return text.compare(0, start.size(), start) == 0;
}

// The core's spectrum at the observed points: taken point by point when the calculated grid is
// the observed one and no aberration moves it, else through a natural cubic spline.
void Spectrum_At_Points(const quarnel::Diffraction_Pattern& pattern) {
    const auto& K = Stacking_Core_Data;
    const auto& S = Stacking_Model;
    const auto& C = Calculation;
    const int m = pattern.npts;
    const int nc = K.Pattern_Point_Count;
    // The buffer is enlarged when needed but not made smaller, so its size may exceed the number
    // of points.
    if (Profile_At_Points.size() < m) Profile_At_Points = Array<float, 1>(std::max(m, 1));
    bool same_grid = nc == m && m > 0;
    // The step of m - 1 makes the loop test the first and the last point only: i = 1 and 1001 for
    // 1001 points. Agreement within a thousandth of a step at both ends, with equal counts, is
    // taken as the same grid.
    for (int i = 1; same_grid && i <= m; i += std::max(1, m - 1))
        same_grid = std::abs(C.th2_min_deg + (i - 1) * C.step_deg - pattern.x(i)) <=
                    1.0e-3f * std::max(C.step_deg, 1.0e-6f);
    if (!Reader_Results.Aberrations_On && same_grid) {
        for (int i = 1; i <= m; ++i)
            Profile_At_Points(i) = static_cast<float>(Broadened_Spectrum(i));
        return;
    }
    Array<float, 1> xc(std::max(nc, 2)), yc(std::max(nc, 2)), y2(std::max(nc, 2));
    for (int i = 1; i <= nc; ++i) {
        xc(i) = C.th2_min_deg + static_cast<float>(i - 1) * C.step_deg;
        yc(i) = static_cast<float>(Broadened_Spectrum(i));
    }
    quarnel::Setup_Cubic_Spline(xc, yc, nc, 1.0e35f, 1.0e35f, y2);
    for (int i = 1; i <= m; ++i) {
        const float t = pattern.x(i);
        // Removes the zero shift and the cos(theta) and sin(2 theta) terms from the observed
        // angle, which gives the angle where the core calculated that intensity. With a zero shift
        // of 0.02 alone, the point at 30 reads the spectrum at 29.98.
        const float corrected =
            t - S.zero_shift - S.sycos * quarnel::Cos_Deg(0.5f * t) - S.sysin * quarnel::Sin_Deg(t);
        float value = 0.0f;
        quarnel::Eval_Cubic_Spline(xc, yc, y2, nc, corrected, value);
        Profile_At_Points(i) = value;
    }
}

// The core's steps that the refined quantities need, then the spectrum.
bool Recompute(bool first) {
    auto& K = Stacking_Core_Data;
    const auto& F = Recompute_Flags;
    bool status = true;
    // The order matters: GET_G refreshes the existence probabilities from which GETLAY may draw a
    // first layer, and both come before OPTIMZ and GOSPEC. On the first call the steps run
    // whatever the flags say, apart from GETLAY, which also needs Generate_Sequence; after a
    // failure the remaining steps are skipped.
    if (F.Probability || first) status = GET_G();
    if (status && (F.Probability || first || F.Layer_Count) && K.Generate_Sequence)
        status = GETLAY();
    if (status && (F.Cell || first)) Set_Reciprocal_Metric();
    if (status && first) Init_Pair_Factors();
    if (status && (F.Stacking || F.Cell || F.Probability || F.Layer_Count || F.Displacement ||
                   F.Setup || first))
        OPTIMZ(Evaluation_State.Input_Name, status);
    if (status) {
        // GOSPEC is called even when no flag is set, since a change of scale or peak shape leaves
        // them all false; this field passes on whether a structural quantity is being refined.
        K.Structure_Refined = F.Structure ? 1 : 0;
        K.Cost_Evaluation_Count = Evaluation_State.Eval_Count;
        GOSPEC(status);
    }
    return status;
}

// The old values are read from Refined_Value, so the table has to be written before
// Calc_Stacking_Cost copies the trial values there. A negative nprint repeats the rows on the
// console.
void Write_Parameter_Table() {
    const auto& S = Stacking_Model;
    const auto& E = Evaluation_State;
    const std::string rule = " " + std::string(96, '-');
    rt::Write_Line(Listing_Unit, rule);
    rt::Write_Line(Listing_Unit,
                   "              Parameter Name           New_Value     Old_Value    "
                   "Multiplier         Shift ParNum");
    rt::Write_Line(Listing_Unit, rule);
    for (int k = 1; k <= S.N_Refined; ++k) {
        const int p = S.Refined_Param(k);
        const std::string line = rt::Format_Text(
            "(a,i3,a,a20,4f14.5,i5)", " State(", k, "):  ", Refined_Name(k), E.Trial_Value(k),
            S.Refined_Value(k), S.Refined_Mult(k), E.Param_Shift(p), p);
        rt::Write_Line(Listing_Unit, line);
        if (LM_Conditions_Data.nprint < 0) Write_Console(line);
    }
}

}  // namespace

// Trial, final and reported values all pass through here, so the three agree on the limits. A
// transition probability of 1.03 becomes 1 and a layer count of 0.4 becomes 1; other quantities
// are returned unchanged. k counts from 1, the target table from 0.
float Bounded_Value(int k, float v) {
    const auto& t = Refined_Target[static_cast<std::size_t>(k - 1)];
    // A probability beyond [0, 1] makes a chain of no probabilities (and an input the reader
    // refuses); a crystal holds at least one layer.
    if (t.kind == Refined_Target_Record::Transition && t.item == 1)
        return std::clamp(v, 0.0f, 1.0f);
    if (t.kind == Refined_Target_Record::Global && t.slot == global_slot::Num_Layers)
        return std::max(v, 1.0f);
    return v;
}

// Decides by the start of each name which steps Recompute repeats. It clears all flags first, so
// it has to run again whenever the list of refined names changes. A name that begins with "alpha"
// sets Stacking, Probability and Structure, while one that matches no prefix sets nothing.
void Classify_Refined_Names() {
    auto& F = Recompute_Flags;
    F = Recompute_Flags_Record{};
    for (int k = 1; k <= Stacking_Model.N_Refined; ++k) {
        const std::string& name = Refined_Name(k);
        if (Starts_With(name, "t") || Starts_With(name, "alpha")) F.Stacking = true;
        if (Starts_With(name, "cell")) F.Cell = true;
        if (Starts_With(name, "alpha")) F.Probability = true;
        if (Starts_With(name, "num")) F.Layer_Count = true;
        if (Starts_With(name, "Biso")) F.Displacement = true;
        for (const char* s : {"t", "alpha", "num", "Biso", "pos", "cell"})
            if (Starts_With(name, s)) F.Structure = true;
        // Occupancies and FW terms enter the unbroadened spectrum, the FW terms and the layer
        // widths also the calculation set-up: without these their columns would stay zero.
        if (Starts_With(name, "Occ") || Starts_With(name, "FW_") || Starts_With(name, "diameter"))
            F.Structure = true;
        if (Starts_With(name, "FW_") || Starts_With(name, "diameter")) F.Setup = true;
    }
}

// Stores one value for each refined quantity, indexed by k and not by parameter number, where the
// core or the model reads it. Nothing is recalculated here, so the spectrum and the derived tables
// stay out of date until Recompute has run.
void Set_Model_From_Vector(const Array<float, 1>& values) {
    auto& K = Stacking_Core_Data;
    auto& S = Stacking_Model;
    const int chebyshev = S.N_Cheb_Coeffs;
    for (int k = 1; k <= S.N_Refined; ++k) {
        const float v = values(k);
        const auto& t = Refined_Target[static_cast<std::size_t>(k - 1)];
        switch (t.kind) {
            case Refined_Target_Record::Global:
                switch (t.slot) {
                    case global_slot::Scale_Factor:
                        S.Scale_Factor = v;
                        break;
                    case global_slot::Zero_Shift:
                        S.zero_shift = v;
                        break;
                    case global_slot::Sycos:
                        S.sycos = v;
                        break;
                    case global_slot::Sysin:
                        S.sysin = v;
                        break;
                    case global_slot::U:
                        K.u = v;
                        break;
                    case global_slot::V:
                        K.v = v;
                        break;
                    case global_slot::W:
                        K.w = v;
                        break;
                    case global_slot::X:
                        K.x = v;
                        break;
                    case global_slot::Dg:
                        K.Dg = v;
                        break;
                    case global_slot::Dl:
                        K.Dl = v;
                        break;
                    case global_slot::Cell_A:
                        K.cell_a = v;
                        break;
                    case global_slot::Cell_B:
                        K.cell_b = v;
                        break;
                    case global_slot::Cell_C:
                        K.cell_c = v;
                        break;
                    case global_slot::Cell_Gamma:
                        // The refined angle is in degrees, the core's in radians.
                        K.cell_gamma = v * 0.017453292519943295;
                        break;
                    case global_slot::Diameter_A:
                        K.Layer_Width_a = v;
                        break;
                    case global_slot::Diameter_B:
                        K.Layer_Width_b = v;
                        break;
                    case global_slot::Num_Layers:
                        K.l_cnt = v;
                        break;
                    default:
                        // Slots above 17 hold the Chebyshev coefficients first and the scales of
                        // the background patterns after them. With six coefficients, slots 18 to
                        // 23 are coefficients 1 to 6 and slot 24 is the scale of pattern 1.
                        if (t.slot <= 17 + chebyshev) {
                            S.Cheb_Coeff(t.slot - 17) = v;
                        } else {
                            S.Bgr_Pattern_Scale(t.slot - 17 - chebyshev) = v;
                        }
                }
                break;
            case Refined_Target_Record::Atom:
                if (t.item <= 3) {
                    // The core keeps atom positions multiplied by 2 pi, so a fraction of 0.25 is
                    // stored as 1.5708.
                    K.Atom_Position(t.item, t.atom, t.layer) = v * 6.283185307179586;
                } else if (t.item == 4) {
                    K.Atom_B(t.atom, t.layer) = v;
                } else {
                    K.Atom_Occupancy(t.atom, t.layer) = v;
                }
                break;
            case Refined_Target_Record::Transition: {
                const int f = t.following, p = t.preceding;
                // Item 1 is the probability, items 2 to 4 are the three components of the stacking
                // vector and later items the uncertainty factors. The following layer is the first
                // index, as GET_G and GETLAY expect.
                if (t.item == 1) {
                    K.Transition_Probability(f, p) = v;
                } else if (t.item <= 4) {
                    K.Stacking_Vector(t.item - 1, f, p) = v;
                } else {
                    // FW_11, 22, 33, 12, 31, 23 into the core's 11, 22, 33, 12, 13, 23.
                    K.Uncertainty_Factors(t.item - 4, f, p) = v;
                }
                break;
            }
        }
    }
}

// Moves the refined values from the last accepted parameters to the solver's final ones. A
// parameter going from 1.0 to 1.2 with a multiplier of 0.5 takes a value of 3 to 3.1, and
// quantities that share the parameter move together.
void Apply_Final_Shifts(const quarnel::LM_State_Vector& state) {
    auto& S = Stacking_Model;
    Array<float, 1> shift(Max_Refined);
    shift.fill(0.0f);
    for (int p = 1; p <= state.npar; ++p) shift(p) = state.value(p) - S.Param_Value(p);
    for (int k = 1; k <= S.N_Refined; ++k)
        S.Refined_Value(k) =
            Bounded_Value(k, S.Refined_Value(k) + S.Refined_Mult(k) * shift(S.Refined_Param(k)));
    // Must come after the shifts, which are measured from the old Param_Value. Once it is updated,
    // a second call with the same state finds shifts of zero.
    for (int p = 1; p <= state.npar; ++p) S.Param_Value(p) = state.value(p);
    // The core may still hold a trial model from a derivative step, so the final values are
    // written into it again.
    Set_Model_From_Vector(S.Refined_Value);
}

// Returns a copy in which each parameter is replaced by the value of its refined quantity, and its
// sigma is scaled by the size of the multiplier. After Apply_Final_Shifts with the same state the
// difference is zero and Refined_Value itself is shown. When several quantities share a parameter,
// the last one in the list is reported.
quarnel::LM_State_Vector Reported_State(const quarnel::LM_State_Vector& state) {
    const auto& S = Stacking_Model;
    quarnel::LM_State_Vector shown = state;
    for (int k = 1; k <= S.N_Refined; ++k) {
        const int p = S.Refined_Param(k);
        if (p < 1 || p > state.npar) continue;
        shown.value(p) = Bounded_Value(
            k, S.Refined_Value(k) + S.Refined_Mult(k) * (state.value(p) - S.Param_Value(p)));
        shown.sigma(p) = std::abs(S.Refined_Mult(k)) * state.sigma(p);
    }
    return shown;
}

float Chebyshev_Background(float x, float x_first, float x_last) {
    const auto& S = Stacking_Model;
    const int K = S.N_Cheb_Coeffs;
    if (K <= 0) return 0.0f;
    // The whole range maps onto [-1, 1].
    const float span = x_last - x_first;
    // A range from 10 to 110 puts x = 35 at u = -0.5; a range without width uses the middle, u =
    // 0, instead of dividing by zero.
    float u = span != 0.0f ? 2.0f * (x - 0.5f * (x_first + x_last)) / span : 0.0f;
    // Rounding at the ends can push u just past 1 in size, where acos would return NaN.
    u = std::clamp(u, -1.0f, 1.0f);
    const float phi = std::acos(u);
    float background = S.Cheb_Coeff(1);
    for (int k = 2; k <= K; ++k)
        background += S.Cheb_Coeff(k) * std::cos(static_cast<float>(k) * phi);
    return background;
}

// Builds the calculated pattern from Profile_At_Points, which Spectrum_At_Points must have filled
// for the current model, then compares it with the observed one. fvec needs room for every point
// of the pattern.
void Calc_Stacking_Residuals(quarnel::Diffraction_Pattern& pattern, float& chi2,
                             Array<float, 1>& fvec, float& r_factor) {
    const auto& S = Stacking_Model;
    const auto& E = Experimental;
    const int m = pattern.npts;
    pattern.scale = S.Scale_Factor;
    if (pattern.ycalc.size() < m) pattern.ycalc = Array<float, 1>(std::max(m, 1));
    const bool has_bgr = pattern.bgr.size() >= m;
    for (int i = 1; i <= m; ++i) {
        // The scale factor applies to the layer spectrum alone; the tabulated, Chebyshev and
        // pattern backgrounds are added on top, the last with scales of their own.
        float y = Profile_At_Points(i) * S.Scale_Factor + (has_bgr ? pattern.bgr(i) : 0.0f);
        if (S.Bgr_Chebyshev) y += Chebyshev_Background(pattern.x(i), pattern.x(1), pattern.x(m));
        for (int j = 1; j <= S.N_Bgr_Patterns; ++j)
            y += S.Bgr_Pattern_Scale(j) * Background_Pattern_Matrix(i, j);
        pattern.ycalc(i) = y;
    }
    float sy = 0.0f, sd = 0.0f, sw = 0.0f;
    int used = 0;
    for (int i = 1; i <= m; ++i) {
        const float x = pattern.x(i);
        bool excluded = false;
        for (int r = 0; r < E.N_Excluded && !excluded; ++r)
            excluded = E.Excluded_Low[r] <= x && x <= E.Excluded_High[r];
        // An excluded point has a calculated value but adds nothing to the sums, and its fvec
        // entry keeps what the caller put there.
        if (excluded) continue;
        ++used;
        sy += pattern.y(i);
        const float d = pattern.y(i) - pattern.ycalc(i);
        sd += std::abs(d);
        // A point without a variance counts with weight one.
        const float variance =
            pattern.sigma.size() >= m && pattern.sigma(i) > 0.0f ? pattern.sigma(i) : 1.0f;
        // The array named sigma is used as a variance, hence the square root. A count of 100
        // against a calculated 90 with variance 100 gives a residual of 1.
        fvec(i) = d / std::sqrt(variance);
        sw += fvec(i) * fvec(i);
    }
    // An unweighted ratio in percent, set to 0 when the observed counts add up to zero.
    r_factor = sy != 0.0f ? 100.0f * sd / sy : 0.0f;
    // The points used, less the parameters, are the degrees of freedom.
    const int freedom = used - LM_State_Data.npar;
    // With 1000 points used and 12 parameters the sum is divided by 988. The lower bound of 1
    // avoids a division by zero or a negative chi2 when there are no more points than parameters.
    chi2 = sw / static_cast<float>(std::max(freedom, 1));
}

// The solver's callback, steered by `code`: 0 prints the state, 1 evaluates x and makes it the new
// base, and 2 evaluates x without moving the base. With a value of 3, a multiplier of 0.5 and a
// base of 1.0, a code 1 call at x = 1.2 tries 3.1 and keeps it; a code 2 call at 1.21 then tries
// 3.105.
void Calc_Stacking_Cost(int m, int n, Array<float, 1>& x, Array<float, 1>& fvec, int& code) {
    auto& E = Evaluation_State;
    auto& S = Stacking_Model;
    // The shifts are measured from the base of the last code 1 call, so they must be taken before
    // Eval_Base is overwritten further down.
    for (int p = 1; p <= n; ++p) E.Param_Shift(p) = x(p) - E.Eval_Base(p);
    if (code != 0 && code != 1 && code != 2) return;
    if (code == 0) {
        Write_Console(rt::Format_Text("(a,i4,a,f14.4)", " => Iteration ", E.Iteration_Number,
                                      "   Chi2 = ", E.Chi2));
        for (int k = 1; k <= S.N_Refined; ++k)
            Write_Console(
                rt::Format_Text("(a,a20,f14.5)", "  ->  ", Refined_Name(k), E.Trial_Value(k)));
        return;
    }
    if (code == 1) fvec.fill(0.0f);
    // Always starts from Refined_Value, not from the last trial, so successive code 2 calls do not
    // add up.
    for (int k = 1; k <= S.N_Refined; ++k)
        E.Trial_Value(k) = Bounded_Value(
            k, S.Refined_Value(k) + S.Refined_Mult(k) * E.Param_Shift(S.Refined_Param(k)));
    if (code == 1) {
        for (int p = 1; p <= n; ++p) {
            E.Eval_Base(p) = x(p);
            S.Param_Value(p) = x(p);
        }
    }
    Set_Model_From_Vector(E.Trial_Value);
    // Eval_Count grows on code 1 calls only, so the full set-up is repeated for every call until
    // the first of them has finished.
    const bool status = Recompute(E.Eval_Count == 0);
    if (status) Spectrum_At_Points(Observed_Pattern);
    if (code == 1) {
        for (int i = 1; i <= S.N_Layer_Types; ++i)
            if (Existence_Probabilities(i) < 1.0e-6)
                Write_Console(rt::Format_Text("(a,i2,a)", " => WARNING: Layer ", i,
                                              " does not occur in any significant quantity."));
    }
    float chi2 = E.Chi2;
    if (status) {
        // chi2 is a local copy, so a code 2 call leaves E.Chi2 alone, although E.R_Factor is
        // overwritten by either kind of call.
        Calc_Stacking_Residuals(Observed_Pattern, chi2, fvec, E.R_Factor);
    } else {
        Write_Console(" => Error calculating spectrum, please check the input parameters");
        // A model that cannot be calculated must never look like a perfect fit.
        for (int i = 1; i <= m; ++i) fvec(i) = 1.0e6f;
    }
    // A code 2 call ends here: it has filled fvec, but the base, the counters and the refined
    // values stay as they were.
    if (code != 1) return;
    ++E.Eval_Count;
    if (status) E.Chi2 = chi2;
    // The iteration number counts improvements on the best chi2 so far, not evaluations; a failed
    // or worse evaluation writes no table.
    if (status && E.Chi2 < E.Best_Chi2) {
        ++E.Iteration_Number;
        E.Best_Chi2 = E.Chi2;
        Write_Parameter_Table();
        const std::string line =
            rt::Format_Text("(a,i4,a,f12.5,a,f12.5)", " => Iteration ", E.Iteration_Number,
                            "   R-Factor = ", E.R_Factor, "   Chi2 = ", E.Chi2);
        Write_Console(line);
        rt::Write_Line(Listing_Unit, line);
    }
    // Done for every code 1 call, improved or not, because Eval_Base has already moved to x: the
    // values and their base must change together, or the next shifts would be added to the wrong
    // starting values.
    for (int k = 1; k <= S.N_Refined; ++k) S.Refined_Value(k) = E.Trial_Value(k);
}

}  // namespace layrex
