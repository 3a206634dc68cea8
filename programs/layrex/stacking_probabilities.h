// Stacking-fault core: existence probabilities of the layer types and explicit layer sequences.
#pragma once

#include "stacking_core.h"

namespace layrex {

constexpr int Max_LU_Order = 100;

// Existence probabilities from the transition probabilities; false when the system is singular.
bool GET_G();

// Crout LU decomposition with implicit row scaling; a is n x n with leading dimension np.
bool LUDCMP(double* a, int* pivot, int n, int np, double& parity);
void LU_Back_Substitute(const double* a, const int* pivot, double* b, int n, int np);

// Completes Layer_Sequence(1 .. nint(l_cnt)) by drawing the positions that hold 0.
bool GETLAY();

}  // namespace layrex
