/*
 * Writes operators as Seitz symbols and magnetic operators as coordinate texts. The two Seitz
 * functions take a row number of the reference list, check it through Valid_Reference, and then
 * join the tabulated rotation to a formatted translation. Last_Group_Hexagonal selects the list at
 * every call, so a row number is meaningful only while that flag keeps the value it had when the
 * number was obtained. The link between the triplet lists and the short-symbol lists is worked out
 * and checked at compile time.
 */
#include "symmetry/symmetry_seitz.h"

#include <array>
#include <cmath>
#include <string_view>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {

namespace {

// Wide enough for thirds given to four decimals: 0.3333 is read as 1/3, while 0.333 is off by
// about 0.00033 and is not. The listed values lie much further apart than this, so at most one can
// match.
constexpr float Fraction_Tolerance = 0.0002f;
constexpr std::size_t Work_Width = 25;

// The value is a magnitude without sign, and each text is three characters wide; with the sign in
// front this gives the fixed four characters per component.
struct Seitz_Fraction {
    float value;
    std::string_view text;
};

// Searched in this order, so that the first close value names a component.
constexpr std::array<Seitz_Fraction, 16> Seitz_Fractions{{
    {0.0f, " 0 "},
    {1.0f / 2, "1/2"},
    {1.0f / 3, "1/3"},
    {2.0f / 3, "2/3"},
    {1.0f / 4, "1/4"},
    {3.0f / 4, "3/4"},
    {1.0f / 6, "1/6"},
    {5.0f / 6, "5/6"},
    {1.0f / 8, "1/8"},
    {3.0f / 8, "3/8"},
    {5.0f / 8, "5/8"},
    {7.0f / 8, "7/8"},
    {1.0f, "1  "},
    {2.0f, "2  "},
    {3.0f, "3  "},
    {4.0f, "4  "},
}};

// The short symbols are tabulated beside a list of the same operators in another order, so
// the symbol of reference operator k is found through its rotation: entry k is the row of the
// short-symbol list that holds the operator of triplet row k.
template <int N>
constexpr Vec<int, N> Short_Symbol_Rows(const Vec<std::string_view, N>& triplets,
                                        const Vec<std::string_view, N>& symbol_triplets) {
    Vec<int, N> rows;
    for (int k = 1; k <= N; ++k)
        for (int j = 1; j <= N; ++j)
            if (detail::Rotation_Of_Triplet(triplets(k)) ==
                detail::Rotation_Of_Triplet(symbol_triplets(j))) {
                // Only a match writes rows(k), and only with a j from 1 to N. Is_Permutation
                // relies on this, since it tests the lower bound and repeats but not the upper
                // bound.
                rows(k) = j;
                break;
            }
    return rows;
}

template <int N>
constexpr bool Is_Permutation(const Vec<int, N>& rows) {
    Vec<bool, N> seen;
    for (int k = 1; k <= N; ++k) {
        if (rows(k) < 1 || seen(rows(k))) return false;
        seen(rows(k)) = true;
    }
    return true;
}

constexpr Vec<int, 48> Oh_Short_Rows = Short_Symbol_Rows(Oh_Op_Triplets, Oh_Op_Texts);
constexpr Vec<int, 24> D6h_Short_Rows = Short_Symbol_Rows(D6h_Op_Triplets, D6h_Op_Texts);
// Stops the build when a table edit leaves an operator without a partner or pairs two with the
// same row, so Reference_Short_Symbol can use the maps without a check at run time.
static_assert(Is_Permutation(Oh_Short_Rows) && Is_Permutation(D6h_Short_Rows),
              "the short-symbol lists must hold the operators of the triplet lists");

int Reference_Count() {
    return Last_Group_Hexagonal ? 24 : 48;
}

// Clears the error state; false, with the error state set, for a number outside the list.
bool Valid_Reference(int Ref_Index) {
    Clear_Symmetry_Error();
    if (Ref_Index >= 1 && Ref_Index <= Reference_Count()) return true;
    Set_Symmetry_Error(" Reference operator number out of range (1 to " +
                       std::to_string(Reference_Count()) + "): " + std::to_string(Ref_Index));
    return false;
}

// The triplet of the reference operator without its enclosing parentheses.
std::string_view Reference_Triplet(int Ref_Index) {
    // Needs a row number already accepted by Valid_Reference. Dropping the first and last
    // characters turns "(x,y,z)" into "x,y,z".
    const std::string_view t =
        Last_Group_Hexagonal ? D6h_Op_Triplets(Ref_Index) : Oh_Op_Triplets(Ref_Index);
    return t.substr(1, t.size() - 2);
}

std::string_view Reference_Short_Symbol(int Ref_Index) {
    return Last_Group_Hexagonal ? D6h_Short_Symbols(D6h_Short_Rows(Ref_Index))
                                : Oh_Short_Symbols(Oh_Short_Rows(Ref_Index));
}

// Empty components of an operator text become 0: a leading, a trailing and the first inner
// empty component.
void Fill_Empty_Components(std::string& text) {
    // Trailing blanks have to go first, or they would hide a trailing comma from the test on the
    // last character.
    text = std::string(Trimmed(text));
    if (!text.empty() && text.front() == ',') text.insert(0, "0");
    if (!text.empty() && text.back() == ',') text += '0';
    // With both ends filled, a text of three components can hold only one empty place: ",,"
    // becomes "0,,", then "0,,0", and here "0,0,0".
    const std::size_t pair = text.find(",,");
    if (pair != std::string::npos) text.insert(pair + 1, "0");
    text = Remove_Blanks(text);
}

// Works in one pass and never rereads its output, so replacing x by "mx" cannot trigger a second
// replacement. Accepting u, v, w as well lets a moment text be converted twice.
std::string Replace_Letters(std::string_view text, std::string_view x, std::string_view y,
                            std::string_view z) {
    std::string out;
    for (char c : text) {
        if (c == 'x' || c == 'u')
            out += x;
        else if (c == 'y' || c == 'v')
            out += y;
        else if (c == 'z' || c == 'w')
            out += z;
        else
            out += c;
    }
    return out;
}

}  // namespace

void Get_Ref_Seitz_Text(int Ref_Index, const Vec3& Trans, std::string& Text) {
    Text.clear();
    if (!Valid_Reference(Ref_Index)) return;
    Text = "{";
    Text += Reference_Triplet(Ref_Index);
    Text += '|';
    for (int i = 1; i <= 3; ++i) {
        // The table is searched by magnitude and the sign is written separately, so -0.25 gives
        // "-1/4" and 0.25 gives " 1/4".
        const float a = std::abs(Trans(i));
        for (const Seitz_Fraction& f : Seitz_Fractions) {
            if (std::abs(a - f.value) > Fraction_Tolerance) continue;
            Text += Trans(i) < 0.0f ? '-' : ' ';
            Text += f.text;
            break;
        }
    }
    Text += '}';
}

void Get_Ref_Seitz_Symbol(int Ref_Index, bool Time_Reversed, const Vec3& Trans, std::string& Text) {
    Text.clear();
    if (!Valid_Reference(Ref_Index)) return;
    std::string translation;
    for (int i = 1; i <= 3; ++i) {
        std::string fraction;
        Format_Fraction_2Digit(Trans(i), fraction, 6);
        translation += Trimmed(fraction);
        if (i < 3) translation += ',';
    }
    // Plus signs become blanks so that Remove_Blanks drops them together with the padding around
    // the bar.
    for (char& c : translation)
        if (c == '+') c = ' ';
    Text = Remove_Blanks("(" + std::string(Trimmed(Reference_Short_Symbol(Ref_Index))) + " | " +
                         translation + ")");
    if (Time_Reversed) Text += '\'';
}

void Format_Magnetic_Operator_Text(const IMat3& Rot, const IMat3& Magnetic_Rot, const Vec3& Trans,
                                   std::string& Text, std::optional<bool> Magnetic_Form) {
    std::string positions, moment;
    Format_Operator_Text(Rot, Trans, positions, Work_Width);
    // A moment is turned by the matrix but not shifted, hence the zero translation.
    Format_Operator_Text(Magnetic_Rot, Vec3{}, moment, Work_Width);
    moment = Replace_Letters(moment, "u", "v", "w");
    Fill_Empty_Components(positions);
    Fill_Empty_Components(moment);
    if (!Magnetic_Form.has_value()) {
        Text = "(" + positions + ";" + moment + ")";
        return;
    }
    // All nine elements must equal det(Rot) times those of Rot. For an inversion the determinant
    // is -1, so the identity as moment matrix gives +1; for a twofold rotation with determinant 1,
    // a moment matrix of opposite sign gives -1.
    const int d = Determinant_3x3(Rot);
    bool axial = true;
    for (int k = 0; k < 9; ++k)
        if (Magnetic_Rot.m[k] != d * Rot.m[k]) axial = false;
    Text =
        positions + " " + Replace_Letters(moment, "mx", "my", "mz") + " " + (axial ? "+1" : "-1");
}

}  // namespace quarnel
