#pragma once
// The CIF report of a run: a submission-form template whose global block carries the
// publication items as "?" for the user, followed by one data block per phase with the refined
// cell, the operators, the atom types, the agreement factors and the atoms of one pattern; and
// the set of CIF files that the end of a run writes when the job asks for it (Rpa = -1).

#include <string>
#include <string_view>

namespace engine {

// Writes the whole report to `file_name` and closes it: the header, the global block, the blocks
// of phases 1 to `phases` with the values of `pattern`, and the trailer. A file of that name
// already open on a unit is closed first. Returns false, with a message naming the file, when
// the file cannot be written.
bool Write_CIF_Report(std::string_view file_name, int phases, int pattern);

// The VESTA file of phase 1 and the CIF files of the run: <code>.cif for a job of one pattern or of integrated intensities,
// <code>_<p>.cif for each pattern of a job of several, and the powder-profile CIF of each
// profile pattern (<data file>_prof.cif) in a refinement of profiles.
void Write_CIF_Set();

// The Hermann-Mauguin and Hall symbols of the group of phase n, as the CIF files name it: those
// of its record, or for a group given by its operators alone those of the tabulated group the
// operators (with the centring translations and, for a phase declared centrosymmetric, the
// inversion) generate; "?" where the table holds no such group.
void Phase_Group_Symbols(int n, std::string& hm, std::string& hall);

// The data block name of a phase: "data_" and the first 30 characters of its name, with every
// blank or quote inside made "_" so that the name reads as one word; a name of blanks gives
// "phase_<n>". `taken` lists the names already used in the file (blank separated); a name met
// before gets "_<n>" after it.
std::string CIF_Block_Name(std::string_view phase_name, int n, const std::string& taken);

}  // namespace engine
