// Symmetry module: the magnetic operator texts of control files (the lines with the keywords
// MSYM and DSYM, such as msym u,-v,w,-1) and the site symmetry codes after atom labels (O1_2.556:
// operator 2 of the group shifted by (0, 0, 1)).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

// Reads how an operator acts on the moment components u, v, w (row k of Rotation the k-th
// component, columns the letters u, v, w, entries 0 or +-1) and the time-reversal integer after
// the last comma (0 when it does not read as an integer). A leading keyword "msym" or "dsym"
// (any case) and the character after it are skipped. Clears the module error state first; a
// character other than blanks, signs, separators ("," or "*") and u, v, w, a missing or blank
// component, or (with Check_Det true) a singular matrix set it, the outputs then holding what
// was read so far.
void Parse_Magnetic_Operator_Text(std::string_view Text, IMat3& Rotation, int& Time_Reversal,
                                  std::optional<bool> Check_Det = std::nullopt);

// Reads a site symmetry code, with or without the atom label before it: the operator number
// after the first "_" (or from the start of the text when there is none) up to the first ".",
// and from the three digits abc after the "." the translation (a-5, b-5, c-5). The text is taken
// left-adjusted and cut at 20 characters. A blank text, or a label with neither operator nor
// translation, gives operator 1 and no translation. Clears the module error state first; a field
// that does not read as an integer (as in O1_.556 or O_1_2), or an operator number below 1, sets
// it with the code in the message, and the outputs then keep what was read before (operator 1
// and a zero translation at the least).
void Parse_Site_Symmetry_Code(std::string_view Text, int& Operator, Vec3& Translation);

// The code of operator Operator shifted by Translation (components rounded to the nearest
// integer): _n, followed by .abc when the shift is not zero, each digit the component plus 5 (an
// asterisk outside 0 to 9, and *** for a number above 999). Blank for the identity without
// shift and for an operator number below 1.
void Format_Site_Symmetry_Code(int Operator, const Vec3& Translation, std::string& Text);

}  // namespace quarnel
