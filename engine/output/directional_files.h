#pragma once
// The refined anisotropic microstructure of a phase along every direction in space: the
// apparent size (<code>_size_<n>.siz) and the maximum strain x 1e4 (<code>_strain_<n>.str) on a
// 1-degree grid of the upper hemisphere (polar angle 0..90 outer, azimuth 0..360 inner), each
// value with its standard deviation propagated from the refined parameters, and the polar
// diagram of each as a closed solid on a 61^3 grid in three files for outside viewers: the
// density-map binary file (.bin), a VTK structured grid (.vts) and a binary grid file (.ggrid).
//
// An existing file of the same name is replaced. A file that cannot be written is named in a
// message; the run's other files are not touched.

#include <string_view>

#include "numerics/array.h"

namespace engine {

// Points of the direction table: (polar angle 0..90, azimuth 0..360), polar angle fastest.
inline constexpr int Direction_Polar = 91, Direction_Azimuth = 361;
inline constexpr int Diagram_Points = 61;

void Write_SIZ_File(int& phase, int& pattern);
void Write_STR_File(int& phase, int& pattern);

// The solid of the normalised table (entry (theta + 1, phi + 1)) written as base_name + ".bin",
// ".vts" and ".ggrid"; kind "size" or "strain" chooses the title.
void Write_Microstructure_Diagrams(int phase, const quarnel::Array<float, 2>& table,
                                   std::string_view base_name, std::string_view kind);

// The solid itself, point (i, j, k) at x, y, z = -1 + 2 (i - 1) / 60 ...: 20 inside the polar
// diagram, 0 outside.
quarnel::Array<float, 3> Microstructure_Solid(const quarnel::Array<float, 2>& table);

// <code>_size_<n> and <code>_strain_<n>: the phase number with one digit below 10, two from 10.
std::string Directional_Base_Name(std::string_view kind, int phase);

}  // namespace engine
