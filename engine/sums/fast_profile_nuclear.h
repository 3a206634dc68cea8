#pragma once
// Fast profile path for nuclear and X-ray constant-wavelength patterns (calculation modes
// CM_NEUTRONS_N and CM_XRAYS): a per-reflection routine that prepares a reflection when the walk
// over the points reaches it (position, widths, mixing, structure factor, corrections and the
// reflection's derivative terms, kept in a ring of reflection slots), and a per-point routine
// that sums the covering reflections, forms the point's derivatives by every refined parameter
// and adds the point to the normal equations.

namespace engine {

// Reflection ir of pattern n. The flags are set when a width had to be fixed to 1.0e-10 and
// left as they are otherwise.
void Calc_Peaks_CM_Nuclear(int ir, int n, bool& hg_fixed, bool& hl_fixed);

// The point of pattern n at 2theta x: writes YC and, when the pattern is refined, VAR (weights
// from the calculated profile), VX and RJAC.
void Calc_Profile_CM_Nuclear(int point, int n, float x);

// Forgets the reflections the slots and their lanes hold, so that a new run (another job in the
// same process, with the same reflection numbers) cannot take a point's terms from the last one.
void Forget_Nuclear_Reflections();

// The end of a point of the fast paths, once its Bragg sum `total` and (when refining) the
// reflections' share of DERIV are formed: the background derivatives, YC, and the point's share
// of the normal equations.
void Finish_Fast_Point(int point, int n, float x, float total, bool refining);

}  // namespace engine
