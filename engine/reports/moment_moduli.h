#pragma once
// Quantities derived from the refined moment of a magnetic atom for the magnetic report: the
// modulus of a moment given by crystallographic components, the crystallographic components of
// a moment given by a modulus and two angles, and the standard deviation of each, propagated
// from the covariances of the refinement through the cell's metric. Single precision
// throughout, as the moments are stored.

#include <array>

#include "crystal/cell_core.h"

namespace engine {

// Three magnetic slots of one atom (the real part 6-8 or the imaginary part 9-11): value,
// parameter number (0 = not refined) and multiplier of each.
struct Moment_Part {
    std::array<float, 3> value{};
    std::array<int, 3> number{};
    std::array<float, 3> multiplier{};
};

// The three slots from `first` (6 or 9) of atom `atom` of Engine_Atom_Arrays.
Moment_Part Atom_Moment_Part(int atom, int first);

// Covariance of slots p and q (0-based): m_p m_q RJAC(n_p, n_q), 0 when either is not refined.
float Moment_Covariance(const Moment_Part& part, int p, int q);

struct Moment_Modulus {
    float value = 0.0f;
    float sigma = 0.0f;
};

// The modulus (Bohr magnetons) of a moment of components along the cell axes and its standard
// deviation; cosines are cos(alpha), cos(beta), cos(gamma) of the stored cell. For the real
// part a variance below 0 shows " Something is going wrong in magnetic moment!" and a standard
// deviation above 0.9 in size is listed as 0.9999; a zero real moment gets the r.m.s. length
// of its error vector. The imaginary part below 1e-12 is 0 with deviation 0, and its deviation
// is not capped. A negative variance gives a negative deviation in both, and so does a negative
// variance of a refined component: the writers show such a deviation as not known.
Moment_Modulus Modulus_From_Components(const Moment_Part& part, const quarnel::Cell_Type& cell,
                                       const std::array<float, 3>& cosines, bool real_part);

struct Moment_Components {
    std::array<float, 3> value{};
    std::array<float, 3> sigma{};
};

// Components along the cell axes of a moment given as (modulus, phi, theta in degrees) in the
// cell's Cartesian frame, with their standard deviations (negative for a negative variance, its
// own or one of the modulus or the angles). A cell without a usable frame gives zeros.
Moment_Components Components_From_Spherical(const Moment_Part& part,
                                            const quarnel::Cell_Type& cell);

}  // namespace engine
