// Symmetry module: symbols of symmetry elements in the notation of the International Tables
// (kind of element, sense of rotation, screw or glide component and location), such as
// "2 (0,0,1/2) 1/4,0,z", "4+ 0,0,z", "-4+ 0,0,z; 0,0,0", "c x,1/4,z" or "-1 1/4,1/4,1/4"; the
// writer of location texts of points, lines and planes; and the product of two operator texts.
//
// A symbol begins with "t" for a pure translation; the screw or glide vector stands in
// parentheses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr std::size_t Element_Symbol_Length = 80;
constexpr std::size_t Location_Text_Length = 80;

// The element symbol of x' = Rot x + Trans, cut at Length characters. A rotation that is no
// crystallographic operation (no rotation type, or a power of its order that is not the
// identity) gives a blank symbol. Clears the module error state.
void Get_Symmetry_Element(const IMat3& Rot, const Vec3& Trans, std::string& Symbol,
                          std::size_t Length = Element_Symbol_Length);

void Get_Symmetry_Element_Op(const Sym_Operator_Record& Op, std::string& Symbol,
                             std::size_t Length = Element_Symbol_Length);

// The element symbol of an operator text such as x,y+1/2,-z. A text that cannot be read gives
// a blank symbol and leaves the reader's error state set.
void Get_Symmetry_Element_Text(std::string_view Op_Text, std::string& Symbol,
                               std::size_t Length = Element_Symbol_Length);

// The location text of the solution set of a linear system: component i is Point(i) when
// Free_Index(i) is 0, else Point(i) + Coefficients(i) times free parameter Free_Index(i), the
// parameters 1, 2, 3 written x, y, z. Examples: 0,0,z; x,1/4,z; -x+1/2,x,0; 2x,x,0 (a line
// with a half coefficient is written with doubled coefficients).
void Format_Location_Text(const Vec3& Point, const Vec3& Coefficients, const IVec3& Free_Index,
                          std::string& Text);

// The product of the two operators (Text2 applied first) as operator text, its translation
// reduced into the cell unless Reduce is given and false. A text that cannot be read gives a
// blank result and leaves the reader's error state set.
void Compose_Operator_Texts(std::string_view Text1, std::string_view Text2, std::string& Result,
                            std::optional<bool> Reduce = std::nullopt);

}  // namespace quarnel
