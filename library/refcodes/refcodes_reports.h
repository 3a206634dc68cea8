// Refinement-code parser: the listings of the refinable parameters, the constraint relations and
// the restraints. Without a unit they go to unit 6. They test nothing and set no error state.
//
// The atom-list form writes table 1 (one row per refined position of the model), table 2 (the
// positions that share a parameter with another and are not the one it is named after), and
// tables 3 to 5 (the distance, angle and torsion restraints with the symmetry operator of each
// atom after the first). The molecular-crystal and molecule forms write tables 1 and 2 for their
// free atoms, molecule atoms and molecules. Write_Restraints_Report lists the restraints with the
// values the caller stored in Calc and the cost of each kind, the sum of ((Obs - Calc) / Sigma)^2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "molecules/molecule_records.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

void Write_Refinable_Parameters(const Atom_List_Record& list, const SpaceGroup_Record& group,
                                std::optional<int> unit = std::nullopt);
void Write_Refinable_Parameters(const Molecular_Crystal_Record& crystal,
                                std::optional<int> unit = std::nullopt);
void Write_Refinable_Parameters(const Molecule_Record& molecule,
                                std::optional<int> unit = std::nullopt);

void Write_Restraints_Report(const Atom_List_Record& list, std::optional<int> unit = std::nullopt);

namespace refcodes_detail {

// Table 1 of every form: a line of one blank, the title with the count (i5), a line of one
// blank, the column header and its rule; and one row of a refined position.
void Write_Parameter_Head(int unit, std::string_view title, int count, std::string_view columns,
                          int rule_length);
void Write_Parameter_Row(int unit, std::string_view name, int code, float mult);

}  // namespace refcodes_detail

}  // namespace quarnel
