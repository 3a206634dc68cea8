// Label texts and rules of the geometry listings, and the label fields of the restraint and CIF
// lines.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "numerics/fixed_text.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_record.h"

namespace quarnel::detail {

// The rules above and below the distance and the angle headers of the listings.
inline const std::string Rule_67 = "    " + std::string(67, '-');
inline const std::string Rule_55 = "   " + std::string(55, '-');

// The first five characters of a label, blank-padded: the label of the plain listings and of
// the "Too many distances" message.
inline std::string Label5(std::string_view label) {
    return Padded(label, 5);
}

// The 5-character listing label of the listings with standard deviations: the first five characters
// of the label, one-character labels behind two blanks and labels of two or three characters behind
// one, padded to 5.
inline std::string Display_Label(std::string_view label) {
    const std::string_view head = Trimmed(label.substr(0, 5));
    const std::size_t n = head.size();
    const std::string shown = (n == 1 ? "  " : n == 2 || n == 3 ? " " : "") + std::string(head);
    return Padded(shown, 5);
}

// The field of a label in a restraint or CIF line: the short text `shown` padded to `width`
// while the label fits that width, the whole label otherwise, so that no line names an atom
// by a cut label.
inline std::string Label_Field(std::string_view shown, std::string_view label, std::size_t width) {
    if (Trimmed(label).size() > width) return std::string(Trimmed(label));
    return Padded(shown, width);
}

// The lattice translation of an image in the listings: as the fraction text of one digit writes
// it, (1,0,-1); a translation beyond that text's two columns (an atom a hundred cells out) in its
// whole integers, (100,0,-1), so that no listing writes asterisks in its place.
inline std::string Translation_Text(const Vec3& t) {
    std::string fraction;
    Format_Fraction_Vector_1Digit(t, fraction, 40);
    if (fraction.find('*') == std::string::npos) return fraction;
    std::string whole = "(";
    for (int i = 1; i <= 3; ++i)
        whole += std::to_string(static_cast<long long>(std::llround(t(i)))) + (i < 3 ? "," : ")");
    return whole;
}

// The text of operator k without trailing blanks; blank for a record without that text.
inline std::string_view Operator_Text(const SpaceGroup_Record& group, int k) {
    if (k < 1 || k > group.Operator_Texts.size()) return {};
    return Trimmed(group.Operator_Texts(k));
}

}  // namespace quarnel::detail
