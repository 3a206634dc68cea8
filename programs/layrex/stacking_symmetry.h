// Stacking-fault core: the diffraction point group, checked against the cell and the computed
// intensities (CHK_SYM) or found from them (GET_SYM).
#pragma once

namespace layrex {

// Knuth's subtractive generator; a negative seed restarts it.
double Subtractive_Deviate(int& seed);

bool TST_ROT(int order, int& seed, bool& ok);
bool TST_MIR(int mirror, int& seed, bool& ok);
void CHK_SYM(bool& ok);
int GET_SYM(bool& ok);

// 2 theta (radians) of (h, k, l) at the wavelength lambda1.
double Two_Theta_Of(int h, int k, double l);

// The eleven point groups by code (1 .. 11), "UNKNOWN" for -1.
const char* Point_Group_Name(int code);

}  // namespace layrex
