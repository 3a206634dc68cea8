#pragma once
// The cycle's work on patterns of integrated intensities (single reflections, not the sets of
// data type 10): the calculated intensity or flipping ratio of every reflection of a phase with
// its derivatives, scaled, corrected for extinction and for half-wavelength contamination,
// grouped into powder clusters, and added as observations to the normal equations; and the
// structure-factor dispatch of one such reflection by the phase's kind.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Scale_Slot_Table`: `Scale_Slot`
// - `Mag_F2` (the magnetic store of a reflection slot): `Magnetic_Store`
// - `Twin_Domains_Flag`: `Run_Controls.Twin_Domains_Present` (with `Domains_Present`)

#include <string>
#include <vector>

#include "numerics/array.h"

namespace engine {

// The scale slot of reflection code c (0 to 24); twinned phases take their domain fractions from
// the same table, domain d in slot Scale_Slot(d + 1).
int Scale_Slot(int c);

// The unscaled intensity (or flipping ratio) of the reflection in slot `slot` of pattern `pat`,
// with its derivatives added to DERIV; the magnetic part goes to the pattern's magnetic store.
void Calc_Integrated_Reflection(int pat, int slot, int ph, int Nsym, int Nat, int offset, int Cen,
                                const quarnel::IVec3& ih, const quarnel::Vec3& H, float s2,
                                float& result);
// The same for the global searches and the simulation: the magnetic parts of moments given atom
// by atom and of basis functions from their fast forms, which take the magnetic form factors
// from the atom-by-reflection table built for the slots whose highest is `top`, and compute no
// derivatives (helices and the other kinds as above).
void Calc_Integrated_Reflection_From_Table(int pat, int top, int slot, int ph, int Nsym, int Nat,
                                           int offset, int Cen, const quarnel::IVec3& ih,
                                           const quarnel::Vec3& H, float s2, float& result);

// The magnetic part of slot j of pattern pat (kept in the top entries of BK).
float& Magnetic_Store(int j, int pat);

// The variance and weight factor of one observation Fo with calculated G under the pattern's
// weighting scheme (without the phase's chi-square scaling): V and q with w = q / V.
void Observation_Variance(int pat, int ph, int slot, float Fo, float G, float& V, float& q);

// One record of the Fourier reflection file (unit 9): indices, Fc, its phase in degrees, Fo,
// sigma(Fo), the parts A and B of the structure factor and sin(theta)/lambda.
struct Integrated_Fourier_Record {
    int h, k, l;
    float Fc, phase, Fo, sF, A, B, x;
};
// Writes the records in the layout of |fou| (1 to 6), the marker ending layouts 4 to 6.
void Write_Fourier_Records(int fou, const std::vector<Integrated_Fourier_Record>& records,
                           const std::string& marker);

// The final pass's files of phase P in pattern n: the .prf with its title and heading when prf is
// set, the phase's line of the Fourier file for the layout |fou| 1.
void Open_Integrated_Final_Files(int n, int P, bool prf, int fou);

// The number of refined parameters that act on phase ph (the degrees of freedom the
// chi-square of its integrated data loses).
int Phase_Parameter_Count(int ph);

}  // namespace engine
