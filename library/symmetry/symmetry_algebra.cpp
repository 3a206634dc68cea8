/*
 * Combines, inverts and compares symmetry operators, tabulates the products within a group, and
 * writes translations and basis changes as text. Products come from Multiply_Operators in the
 * header. Where operators are matched, the integer rotations must agree exactly, while the
 * translations may differ by a lattice vector or by whole cells. Failures are not returned: the
 * inverse and the table leave a message in the module error state, which the caller has to read
 * afterwards. The text writers share one list of comma-ended fractions, and each replaces the last
 * comma in its own way.
 */
#include "symmetry/symmetry_algebra.h"

#include <algorithm>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

constexpr std::size_t Fraction_Width = 6;
// Three fractions of at most six characters and their three commas need 21, so the cut in
// Fraction_List leaves such a list whole.
constexpr std::size_t Work_Width = 25;

// A value as a signed fraction in the six columns that the operator writers give it.
std::string Fraction_Text(float value) {
    std::string text;
    Format_Fraction_2Digit(value, text, static_cast<int>(Fraction_Width));
    return text;
}

// The three components as fractions, each followed by a comma, cut to the work width.
std::string Fraction_List(const Vec3& t) {
    std::string w;
    for (int i = 1; i <= 3; ++i) {
        w += Trimmed(Fraction_Text(t(i)));
        w += ',';
    }
    if (w.size() > Work_Width) w.resize(Work_Width);
    return w;
}

}  // namespace

bool Operators_Equal_Mod_Lattice(const Sym_Operator_Record& A, const Sym_Operator_Record& B,
                                 std::string_view Letter) {
    Vec3 d;
    for (int i = 1; i <= 3; ++i) d(i) = A.Translation(i) - B.Translation(i);
    return Test_Lattice_Vector(d, Letter) && A.Rotation == B.Rotation;
}

Sym_Operator_Record Compose_Operators(const Sym_Operator_Record& A, const Sym_Operator_Record& B,
                                      std::optional<bool> Reduce) {
    Sym_Operator_Record p = Multiply_Operators(A, B);
    if (Reduce.value_or(true)) p.Translation = Reduce_To_Unit_Cell(p.Translation);
    return p;
}

void Invert_Operator(const IMat3& Rotation, const Vec3& Translation, IMat3& Inverse_Rotation,
                     Vec3& Inverse_Translation) {
    Clear_Symmetry_Error();
    // The outputs are cleared before the inputs are read, so they must be different objects from
    // Rotation and Translation.
    Inverse_Rotation = IMat3{};
    Inverse_Translation = Vec3{};
    Mat3 a, inverse;
    for (int k = 0; k < 9; ++k) a.m[k] = static_cast<float>(Rotation.m[k]);
    int failure = 0;
    Invert_3x3_With_Flag(a, inverse, failure);
    if (failure != 0) {
        Set_Symmetry_Error("Inversion Matrix Failed");
        return;
    }
    // Rounding matters because a plain cast would turn 0.9999999 into 0. The integer result is
    // exact for determinant 1 or -1; the translation uses the unrounded inverse and is not reduced
    // into the cell.
    for (int k = 0; k < 9; ++k) Inverse_Rotation.m[k] = static_cast<int>(std::round(inverse.m[k]));
    for (int i = 1; i <= 3; ++i)
        Inverse_Translation(i) = -(inverse(i, 1) * Translation(1) + inverse(i, 2) * Translation(2) +
                                   inverse(i, 3) * Translation(3));
}

void Build_Multiplication_Table(const SpaceGroup_Record& Spg, Array<int, 2>& Table,
                                std::optional<bool> Full) {
    const bool full = Full.value_or(false);
    // The short form relies on the order of the list: reduced operators first, then their
    // inversion images. With 4 reduced operators, n is 4 when Centring is 1 and 8 otherwise.
    int n = full ? Spg.Multiplicity
                 : (Spg.Centring == 1 ? Spg.Num_Reduced_Ops : 2 * Spg.Num_Reduced_Ops);
    // The full list already holds the centred copies as operators of their own, so just whole
    // cells may be discounted there; the short list needs the group's own lattice letter to find
    // its products.
    const std::string_view letter = full ? std::string_view("P") : Spg.Lattice_Type;
    n = std::min(n, Spg.Operators.size());
    // The table grows but never shrinks, and the fill below also zeroes entries outside the n x n
    // block.
    if (n > 0 && (Table.rows() < n || Table.cols() < n))
        Table.resize(std::max(Table.rows(), n), std::max(Table.cols(), n));
    Table.fill(0);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            const Sym_Operator_Record p = Multiply_Operators(Spg.Operators(i), Spg.Operators(j));
            int found = 0;
            for (int k = 1; k <= n && found == 0; ++k) {
                const Sym_Operator_Record& o = Spg.Operators(k);
                if (o.Rotation != p.Rotation) continue;
                Vec3 d;
                for (int c = 1; c <= 3; ++c) d(c) = p.Translation(c) - o.Translation(c);
                if (Test_Lattice_Vector(d, letter)) found = k;
            }
            if (found == 0) {
                // Rows before i are complete at this point, and row i is filled up to column j -
                // 1. This function does not itself clear an earlier error on entry.
                Set_Symmetry_Error(
                    std::string(" Problems constructing the multiplication Table of the space "
                                "group: ")
                        .append(Trimmed(Spg.HM_Symbol)));
                return;
            }
            Table(i, j) = found;
        }
    }
}

bool Is_Same_Group(const SpaceGroup_Record& Spg1, const SpaceGroup_Record& Spg2) {
    const int m = Spg1.Multiplicity;
    if (m <= 0 || Spg2.Multiplicity <= 0 || m != Spg2.Multiplicity) return false;
    const auto texts = [m](const SpaceGroup_Record& g) {
        // The list has m entries even when fewer texts are stored; the remaining ones stay empty
        // strings, so both groups hand over lists of equal length.
        std::vector<std::string> list(static_cast<std::size_t>(m));
        for (int k = 1; k <= std::min(m, g.Operator_Texts.size()); ++k)
            list[static_cast<std::size_t>(k - 1)] = g.Operator_Texts(k);
        return list;
    };
    return Same_Text_Sets(texts(Spg1), m, texts(Spg2), m);
}

bool Same_Operator_Set(const SpaceGroup_Record& Spg1, const SpaceGroup_Record& Spg2) {
    const int m = Spg1.Multiplicity;
    // The size tests guard the indexing in covers, which runs to m in both lists.
    if (m <= 0 || m != Spg2.Multiplicity || Spg1.Operators.size() < m || Spg2.Operators.size() < m)
        return false;
    auto same_mod_cells = [](const Sym_Operator_Record& a, const Sym_Operator_Record& b) {
        if (a.Rotation != b.Rotation) return false;
        for (int i = 1; i <= 3; ++i) {
            const float d = a.Translation(i) - b.Translation(i);
            // Taking off the nearest integer makes translations on either side of a cell edge
            // agree: 0.9999 against 0 leaves -0.0001, within 0.0002, while 1/2 against 0 fails.
            // Centring vectors are not discounted.
            if (std::abs(d - std::round(d)) > Operator_Tolerance) return false;
        }
        return true;
    };
    // Both ways: a list holding one operator twice would otherwise pass for a group.
    auto covers = [&](const SpaceGroup_Record& a, const SpaceGroup_Record& b) {
        for (int i = 1; i <= m; ++i) {
            bool found = false;
            for (int j = 1; j <= m && !found; ++j)
                found = same_mod_cells(a.Operators(i), b.Operators(j));
            if (!found) return false;
        }
        return true;
    };
    return covers(Spg1, Spg2) && covers(Spg2, Spg1);
}

namespace {

bool Is_One_Of(std::string_view text, std::initializer_list<std::string_view> choices) {
    const std::string_view t = Trimmed(text);
    return std::find(choices.begin(), choices.end(), t) != choices.end();
}

}  // namespace

bool Is_Rotation_Order_Char(std::string_view Text) {
    return Is_One_Of(Text, {"1", "2", "3", "4", "5", "6"});
}

bool Is_Mirror_Glide_Letter(std::string_view Text) {
    return Is_One_Of(Text, {"A", "B", "C", "D", "M", "N"});
}

bool Is_Coordinate_Letter(std::string_view Text) {
    return Is_One_Of(Text, {"x", "X", "y", "Y", "z", "Z"});
}

// The text is not trimmed here, unlike in the three tests above: "12" passes as a run, while "13"
// and "1 " do not.
bool Is_Numeral_Char(std::string_view Text) {
    return std::string_view("0123456789").find(Text) != std::string_view::npos;
}

void Format_Translation_Text(const Vec3& Translation, std::string& Text) {
    std::string w(Trimmed(Fraction_List(Translation)));
    // Blanks the comma after the third fraction, which the trim below then removes.
    if (!w.empty()) w.back() = ' ';
    std::replace(w.begin(), w.end(), '+', ' ');
    Text = "(" + std::string(Trimmed(w)) + ")";
}

void Format_Operator_Basis_Text(const IMat3& Rotation, const Vec3& Translation, std::string& Text) {
    std::string rotation;
    // The zero translation keeps the origin out of this part, since it is written separately in
    // front.
    Format_Operator_Text(Rotation, Vec3{}, rotation, Work_Width);
    for (char& c : rotation) {
        if (c == 'x')
            c = 'a';
        else if (c == 'y')
            c = 'b';
        else if (c == 'z')
            c = 'c';
    }
    std::string origin(Trimmed(Fraction_List(Translation)));
    if (!origin.empty()) origin.back() = ';';
    // The last two characters, the end of the third fraction and the semicolon, cannot be a sign.
    // Writing k + 2 on the left avoids unsigned wrap-around on a short text. Remove_Blanks then
    // closes the gaps, so +1/2 becomes 1/2.
    for (std::size_t k = 0; k + 2 < origin.size(); ++k)
        if (origin[k] == '+') origin[k] = ' ';
    Text = "(" + Remove_Blanks(origin) + " " + rotation + ")";
}

void Init_Vector_Table(Vector_Table_Record& Table, int N, std::optional<bool> Four_Rows) {
    Table = Vector_Table_Record{};
    Table.Items.resize(Four_Rows.value_or(false) ? 4 : 3, std::max(N, 0));
    // Capacity keeps N as given, even when a negative N yields zero columns.
    Table.Capacity = N;
    Table.Count = 0;
}

}  // namespace quarnel
