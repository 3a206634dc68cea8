// Symmetry module: operator texts in the coordinate-triplet notation (x,y+1/2,-z or
// -x+y,-x,z+1/3): reading them into an integer rotation and a translation, writing operators and
// positions back as texts, and checking generator texts.
//
// Component i of a text gives coordinate i of the image; Rotation(i, j) is the coefficient of
// coordinate j (x, y, z) in it and Translation(i) its constant term.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Reads the operator text from position Start (1-based) on. Blanks are ignored, letters may be
// upper or lower case, components end at "," or "*", coefficients are single digits before
// their letter (2x, -2x) and each component holds at most one constant (1/2, 5/12, .5, -0.25)
// before or after its terms. On failure the module error state is set and the rotation and
// translation hold what was read before it: a character outside the notation, a missing or
// blank component, or (with Check_Det true, the default) a singular rotation. A component with
// two constants, or a fraction without a denominator, counts as a wrong operator.
// The check is a plain flag: an optional flag passed by value reaches the routine with an
// undefined payload when absent, on which code that picks the value without a branch depends.
void Parse_Operator_Text(std::string_view Text, int Start, IMat3& Rotation,
                         Vec3* Translation = nullptr, bool Check_Det = true);
inline void Parse_Operator_Text(std::string_view Text, int Start, IMat3& Rotation,
                                Vec3* Translation, std::optional<bool> Check_Det) {
    Parse_Operator_Text(Text, Start, Rotation, Translation, Check_Det.value_or(true));
}

// The operator as text, such as -x,y+1/2,-z or x-y,x,z+1/6: translations above 0.0002 written
// as fractions (not reduced into the cell), cut at Length characters.
void Format_Operator_Text(const IMat3& Rotation, const Vec3& Translation, std::string& Text,
                          std::size_t Length = Operator_Text_Length);

// Whether the rotation part of a generator text is integral with determinant +1 or -1; on
// failure the module error state says which. When Type_Text is given it receives the kind of
// rotation by trace and determinant ("2 or 21", "m or g", ...; unchanged for other pairs),
// followed by "  [undet. loc.]".
void Read_Generator_Text(std::string_view Text, bool& Ok, std::string* Type_Text = nullptr);

// A position or an operator with real coefficients as text, such as x,1/4,z or x,2x,1/4 or
// 2x/3,y,z; cut at Length characters (40 for positions, 50 for operators).
void Format_Position_Text(const Mat3& Matrix, const Vec3& Translation, std::string& Text,
                          std::size_t Length = Point_Text_Length);

namespace detail {
// The terms of a row of coefficients 0, 1 and -1 as the operator and position writers write
// them ("x", "-x+y", "" for none), by the code 9 (a + 1) + 3 (b + 1) + (c + 1) of the
// coefficients a, b, c of x, y, z.
struct Unit_Terms {
    char text[7];
    std::uint8_t length;
};

constexpr std::array<Unit_Terms, 27> Make_Unit_Terms() {
    constexpr char names[3] = {'x', 'y', 'z'};
    std::array<Unit_Terms, 27> terms{};
    for (int code = 0; code < 27; ++code) {
        const int r[3] = {code / 9 - 1, code / 3 % 3 - 1, code % 3 - 1};
        Unit_Terms& t = terms[static_cast<std::size_t>(code)];
        std::uint8_t n = 0;
        for (int j = 0; j < 3; ++j) {
            if (r[j] == 0) continue;
            if (r[j] < 0)
                t.text[n++] = '-';
            else if (n > 0)
                t.text[n++] = '+';
            t.text[n++] = names[j];
        }
        t.length = n;
    }
    return terms;
}

inline constexpr std::array<Unit_Terms, 27> Unit_Terms_Table = Make_Unit_Terms();

// The text (at most six characters, leading blanks kept) that the operator and position writers
// give a translation or a non-unit coefficient, from a cache by the value's bits and the general
// tolerance; valid until the next call.
std::string_view Fraction_Text_Of(float value);
}  // namespace detail

}  // namespace quarnel
