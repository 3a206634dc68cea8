#pragma once
// The group options that take their frame from elsewhere: satellite groups (option 2), hung on an
// atom of a main group of the same phase, and groups given by the fractional positions of their
// atoms (option 3), whose frame, angles and internal coordinates the first set-up derives.
//
// A satellite's first atom names its main group by the fraction of P6 (2.03: group 3, groups
// counted over all phases) and its reference atoms by P16 (12.07: engine atoms 12 and 7). Its
// origin is reference atom 1; THETA and PHI are the main group's when reference atom 2 is 0,
// else the polar angles of the bond from atom 2 to atom 1; CHI is its own. The set-up writes the
// origin into X0-Z0 and the two angles into THETA and PHI of the satellite's first atom.

#include <array>
#include <functional>
#include <vector>

#include "engine/rigid_bodies/rigid_groups.h"

namespace engine {

// Resolves satellite group gn (its first atom a) against the phase's atoms offset + 1 .. offset +
// Nat, whose groups are numbered from first_group + 1; F is the phase's fractional-to-Cartesian
// matrix. Stops the run on a missing or later main group.
void Setup_Satellite_Reference(Rigid_Group& g, int gn, int a, int Nat, int offset, int first_group,
                               const double F[3][3]);

// Option 3: the frame of the first atom a (towards it from X0-Z0, P9-P11 in its xy plane); the
// angles are written into THETA, PHI and CHI, and P6 becomes 1 (-1 for a listed group), so that
// from the next set-up on the group is a standard one. The frame's matrix (columns x, y, z) into
// frame. Stops the run on coincident or collinear points.
void Setup_Position_Frame(int a, const double F[3][3], double frame[3][3]);

// Option 3: the internal coordinates of group atom a, by its KIND, that put it where it stands:
// written into P9-P11. origin is the group's X0-Z0.
void Position_Internal_Coordinates(int a, const double origin[3], const double F[3][3],
                                   const double frame[3][3]);

// The gradient of the phase's satellite groups handed to what places them, in decreasing group
// order so that a satellite of a satellite reaches the main group: the fractional gradient of
// every satellite atom (own(j) of phase atom j, plus what later satellites handed to it, in
// extra) goes to reference atom 1, and the gradient by the satellite's THETA and PHI to the main
// group's angles in d_angle, or, with a reference atom 2, to the positions of the two reference
// atoms through the bond's polar angles. local(iat) is a group atom's local vector.
void Hand_Over_Satellite_Gradients(int offset, int Nat, int first_group, int last_group,
                                   const double M[3][3], const double F[3][3],
                                   const std::function<std::array<double, 3>(int)>& own,
                                   const std::function<const double*(int)>& local,
                                   std::vector<std::array<double, 3>>& extra, double (*d_angle)[3]);

}  // namespace engine
