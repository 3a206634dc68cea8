// Refinement-code parser: fix, vary and EQUAL directives for a molecular crystal (free atoms,
// molecule atoms and the molecules' centres and orientations, each line naming a selector: the
// free atoms, all molecules or molecule n) and for a single molecule (its atoms' internal
// coordinates, Biso and occupancy, its centre and orientation). The line grammar, the option
// groups and the code-names are those of the atom-list directives (refcodes_atoms.h).
//
// Items of a molecular crystal are numbered in one sequence: 1..F the free atoms, then the atoms
// of molecule 1, of molecule 2, ... A selector naming a molecule the crystal does not have is
// refused.
#pragma once

#include <string_view>

#include "formats/formats_core.h"
#include "molecules/molecule_records.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

void Read_MolCrys_Refinement_Directives(const File_Lines& lines, int first, int last,
                                        Molecular_Crystal_Record& crystal);
void Read_MolCrys_Fix_Vary_Line(int option, std::string_view key, std::string_view text,
                                Molecular_Crystal_Record& crystal, int selector);
void Set_MolCrys_Item_Codes(int option, std::string_view key, int item, int code_name, float lower,
                            float upper, float step, int boundary,
                            Molecular_Crystal_Record& crystal, int selector);
void Release_MolCrys_Param(int n, Molecular_Crystal_Record& crystal);
void Read_MolCrys_Equal_Line(std::string_view text, Molecular_Crystal_Record& crystal);

void Read_Molecule_Directives(const File_Lines& lines, int first, int last,
                              Molecule_Record& molecule, const SpaceGroup_Record& group);
void Set_Molecule_Codes(int option, std::string_view directive, std::string_view group_text,
                        Molecule_Record& molecule, const SpaceGroup_Record& group);
void Set_Molecule_Atom_Code(int option, std::string_view directive, int atom, int code_name,
                            float lower, float upper, float step, int boundary,
                            Molecule_Record& molecule, const SpaceGroup_Record& group);
void Release_Molecule_Param(int n, Molecule_Record& molecule);
void Read_Molecule_Equal(std::string_view text, Molecule_Record& molecule);

}  // namespace quarnel
