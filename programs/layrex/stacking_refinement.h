// The Levenberg-Marquardt refinement of a stacking model: the moves of refined values into the
// core, the cost function the fitting driver calls (trial values, the recomputation the refined
// quantities need, the spectrum at the observed points, scale and backgrounds, weighted
// residuals) and the update after the fit.
#pragma once

#include <string>

#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"
#include "stacking_model.h"

namespace layrex {

// Which recomputations the refined quantities ask for. The structure flag makes the core
// recompute the unbroadened spectrum; the set-up flag runs the calculation set-up again.
struct Recompute_Flags_Record {
    bool Stacking = false, Cell = false, Probability = false, Layer_Count = false;
    bool Displacement = false, Structure = false;
    bool Setup = false;
};
inline Recompute_Flags_Record Recompute_Flags;

// Evaluation state of the cost function, for the whole run.
struct Evaluation_State_Record {
    Array<float, 1> Eval_Base = Array<float, 1>(Max_Refined);
    Array<float, 1> Param_Shift = Array<float, 1>(Max_Refined);
    Array<float, 1> Trial_Value = Array<float, 1>(Max_Refined);
    int Eval_Count = 0;
    float Best_Chi2 = 1.0e35f;
    int Iteration_Number = -1;
    float Chi2 = 0.0f;
    float R_Factor = 0.0f;
    std::string Input_Name;  // handed to the core's set-up
};
inline Evaluation_State_Record Evaluation_State;

// The calculated profile at the observed points (the spectrum, interpolated when the grids
// differ or the aberrations move it).
inline Array<float, 1> Profile_At_Points;

// The flags from the names of the refined quantities.
void Classify_Refined_Names();

void Set_Model_From_Vector(const Array<float, 1>& values);
// Refined quantity k's value v kept within the range its quantity has: a transition
// probability within [0, 1], the number of layers at least 1.
float Bounded_Value(int k, float v);
void Apply_Final_Shifts(const quarnel::LM_State_Vector& state);
// The fitted state as the final list shows it: each parameter with the value and standard
// deviation of the refined quantity that names it (the last one listed with it), which are not
// the parameter's own when that quantity moves by a multiplier other than 1.
quarnel::LM_State_Vector Reported_State(const quarnel::LM_State_Vector& state);

void Calc_Stacking_Cost(int m, int n, Array<float, 1>& x, Array<float, 1>& fvec, int& code);
// ycalc, residuals, Chi2 (over the points used) and R of the pattern against Profile_At_Points.
void Calc_Stacking_Residuals(quarnel::Diffraction_Pattern& pattern, float& chi2,
                             Array<float, 1>& fvec, float& r_factor);
// The Chebyshev background at abscissa x of a pattern from x_first to x_last.
float Chebyshev_Background(float x, float x_first, float x_last);

}  // namespace layrex
