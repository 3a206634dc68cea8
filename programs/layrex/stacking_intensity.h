// Stacking-fault core: the diffracted intensity at one reciprocal point (h, k integers, l real)
// of an infinite or finite recursive stacking or of an explicit layer sequence.
#pragma once

#include "stacking_core.h"

namespace layrex {

using Form_Factors = Vec<Complex, Max_Layer_Types>;

// Working data, overwritten per row or per point.
inline Array<double, 2> Atom_HK_Phases{Max_Layer_Atoms, Max_Unique_Layers};
inline Mat<Complex, Max_Layer_Types> HK_Phases{};             // (j, i)
inline Mat<Complex, Max_Layer_Types> HK_Transition_Matrix{};  // (i, j): i preceding
inline double Common_HK_Uncertainty_Factor = 1.0;
inline Mat<Complex, Max_Layer_Types> Transition_Matrix{};  // (i, j): i preceding
inline Form_Factors Layer_Form_Factors{};
inline Form_Factors Average_Wavefunctions{};
inline Complex Crystal_Wavefunction{};

double PNTINT(int h, int k, double l, bool& ok);
void Calc_HK_Phases(int h, int k);
void Calc_HK_Matrix(int h, int k);
void Calc_Layer_Form_Factors(Form_Factors& F, double Q2, double l);
void Calc_Transition_Matrix(int h, int k, double l);
double INTENS(const Form_Factors& F, int h, int k, double l, bool& ok);
double INTEN2(const Form_Factors& F, int h, int k, double l, bool& ok);
bool GET_S(const Form_Factors& F, Form_Factors& S, int h, int k, double l);
bool GET_S2(const Form_Factors& F, Form_Factors& S, int h, int k, double l);

// Squared reciprocal length 1/d^2 of (h, k, l).
double Q2_Of(int h, int k, double l);

}  // namespace layrex
