// Refinement-code parser: the restraint directives DFIX (distances), AFIX (bond angles) and TFIX
// (torsion angles). Each reader takes the text after its keyword: the target value, an optional
// sigma, then groups of 2, 3 or 4 atom names; every name after the first of a group may carry a
// symmetry code joined by an underscore (O2_2.556). The restraints of a line are appended to
// their list (refcodes_core.h) only when the whole line reads; a list that is not allocated takes
// no lines, and a line that would store more restraints than the list has room for is refused.
//
// None of the readers clears the error state on entry; a failure sets it with the message.
#pragma once

#include <string_view>

#include "crystal/atom_records.h"

namespace quarnel {

void Read_DFIX_Line(std::string_view text, const Atom_List_Record& list);
void Read_AFIX_Line(std::string_view text, const Atom_List_Record& list);
void Read_TFIX_Line(std::string_view text, const Atom_List_Record& list);

}  // namespace quarnel
