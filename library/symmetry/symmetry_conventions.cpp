/*
 * Carries space-group operators from one setting to another by the product Q W B, where Q takes
 * old coordinates to new ones and B takes them back. The entry point reads one or two coordinate
 * transformations from the setting table, turns them into integer matrices with a denominator in
 * element (4, 4), and hands Q and B to Rewrite_Operators, which passes the operators through
 * Convert. Failures travel in the module error state, which is cleared on entry and tested after a
 * table text is parsed.
 */
#include "symmetry/symmetry_conventions.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_texts.h"
#include "tables/setting_equivalence.h"

namespace quarnel {

namespace {

// An affine map as a 4 x 4 integer matrix: the rotation block, the translation column in
// twenty-fourths of the cell edges and the common denominator in element (4, 4), so that the
// inverse of a transformation whose determinant is not +1 or -1 stays exact.
using Affine = Mat<long long, 4>;

struct Transformation {
    IMat3 rotation;
    Vec3 translation;
};

bool Is_Convention_Code(std::string_view code) {
    return code == "IT" || code == "ML" || code == "KO" || code == "BC" || code == "ZA";
}

// The translation component in twenty-fourths, reduced to 0 to 23.
long long In_24ths(float t) {
    // The remainder keeps the sign of n, hence the second reduction: -0.25 gives n = -6, and -6 +
    // 24 = 18.
    const long long n = std::lround(24.0 * static_cast<double>(t));
    return ((n % 24) + 24) % 24;
}

// Denominators multiply along with the rest: element (4, 4) of the product is the product of the
// two (4, 4) elements, because the last rows are otherwise zero. The sums build on the zeros of a
// fresh Affine.
Affine Product(const Affine& a, const Affine& b) {
    Affine p;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= 4; ++k) p(i, j) += a(i, k) * b(k, j);
    return p;
}

Affine Forward(const IMat3& rotation, const Vec3& translation) {
    Affine a;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) a(i, j) = rotation(i, j);
        a(i, 4) = In_24ths(translation(i));
    }
    a(4, 4) = 1;
    return a;
}

// adj(R), so that R adj(R) = det(R) I.
IMat3 Adjugate(const IMat3& r) {
    IMat3 adj;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The cyclic indices carry the cofactor signs, so no explicit sign is needed: i = 1, j
            // = 2 gives r(3,2) r(1,3) - r(3,3) r(1,2).
            const int i1 = j % 3 + 1, i2 = (j + 1) % 3 + 1;
            const int j1 = i % 3 + 1, j2 = (i + 1) % 3 + 1;
            adj(i, j) = r(i1, j1) * r(i2, j2) - r(i1, j2) * r(i2, j1);
        }
    return adj;
}

// det(R) times the inverse of the transformation: (adj(R), -adj(R) t) over det(R).
Affine Scaled_Inverse(const Transformation& t) {
    // The translation is taken from Forward, already reduced to 0 to 23, so that the result
    // inverts exactly the map Forward builds. With the unreduced t the two could differ by a
    // fraction of a cell when the determinant is not +1 or -1.
    const Affine f = Forward(t.rotation, t.translation);
    const IMat3 adj = Adjugate(t.rotation);
    Affine a;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) a(i, j) = adj(i, j);
        for (int k = 1; k <= 3; ++k) a(i, 4) -= adj(i, k) * f(k, 4);
    }
    a(4, 4) = Determinant_3x3(t.rotation);
    return a;
}

// Reads the table column of the code into Applied_Text and the transformation. A code without
// a column gives the zero map, which the inversion check refuses. False on a reading error.
bool Read_Transformation(int number, std::string_view code, std::string& Applied_Text,
                         Transformation& t) {
    const std::string* column = Setting_Equiv_Transform(number, code);
    Set_Text(Applied_Text, column != nullptr ? std::string_view(*column) : std::string_view(),
             Convention_Text_Length);
    t = Transformation{};
    if (Trimmed(Applied_Text).empty()) return true;
    Parse_Operator_Text(Applied_Text, 1, t.rotation, &t.translation);
    return !Symmetry_Error;
}

// The determinant becomes the denominator in element (4, 4), by which Convert divides, so zero
// must be stopped here.
bool Check_Invertible(const Transformation& t) {
    if (Determinant_3x3(t.rotation) != 0) return true;
    Set_Symmetry_Error("Inversion Matrix Failed");
    return false;
}

std::string Inverse_Text_Of(const Transformation& t) {
    std::string text;
    const int d = Determinant_3x3(t.rotation);
    if (std::abs(d) == 1) {
        IMat3 rotation;
        Vec3 translation;
        Invert_Operator(t.rotation, t.translation, rotation, translation);
        Format_Operator_Text(rotation, translation, text, Convention_Text_Length);
        return text;
    }
    // A change of cell: the inverse has fractional coefficients.
    const IMat3 adj = Adjugate(t.rotation);
    Mat3 inverse;
    Vec3 translation;
    for (int i = 1; i <= 3; ++i) {
        // The cast makes this a float division. For 2x,y,z the determinant is 2 and adj(1,1) is 1,
        // which gives the coefficient 1/2.
        for (int j = 1; j <= 3; ++j) inverse(i, j) = static_cast<float>(adj(i, j)) / d;
        for (int k = 1; k <= 3; ++k) translation(i) -= inverse(i, k) * t.translation(k);
    }
    Format_Position_Text(inverse, translation, text, Convention_Text_Length);
    return text;
}

// Nearest integer to a / b, halves away from zero.
long long Rounded_Quotient(long long a, long long b) {
    // With b positive, adding half of it before the truncating division rounds to nearest: 5 / 2
    // gives (10 + 2) / 4 = 3, and -5 / 2 gives -3.
    if (b < 0) a = -a, b = -b;
    return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
}

// Q W B over the common denominator; false when a rotation element is not integral.
bool Convert(const Affine& q, const Affine& b, Sym_Operator_Record& op) {
    const Affine w = Product(Product(q, Forward(op.Rotation, op.Translation)), b);
    const long long d = w(4, 4);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The denominator d may be negative; the remainder test holds for either sign. The
            // operator is overwritten element by element, so a failure leaves it half converted
            // and the caller has to pass a copy.
            if (w(i, j) % d != 0) return false;
            op.Rotation(i, j) = static_cast<int>(w(i, j) / d);
        }
    for (int i = 1; i <= 3; ++i) {
        const long long n = ((Rounded_Quotient(w(i, 4), d) % 24) + 24) % 24;
        op.Translation(i) = static_cast<float>(n) / 24.0f;
    }
    return true;
}

void Rewrite_Operators(const Affine& q, const Affine& b, SpaceGroup_Record& Group,
                       std::string_view to) {
    const int n = std::max(Group.Multiplicity, 0);
    if (Group.Operators.size() < n) {
        Set_Symmetry_Error(" The group holds fewer operators than its multiplicity");
        return;
    }
    // All operators are converted into a scratch list before the first one is stored, so a failure
    // halfway leaves the group as it was.
    std::vector<Sym_Operator_Record> converted(n);
    for (int i = 1; i <= n; ++i) {
        converted[i - 1] = Group.Operators(i);
        if (!Convert(q, b, converted[i - 1])) {
            Set_Symmetry_Error(" Operators with non-integral rotations in the setting " +
                               std::string(to));
            return;
        }
    }
    if (Group.Operator_Texts.size() < n) Group.Operator_Texts.resize(n);
    for (int i = 1; i <= n; ++i) {
        Group.Operators(i) = converted[i - 1];
        Format_Operator_Text(converted[i - 1].Rotation, converted[i - 1].Translation,
                             Group.Operator_Texts(i), Operator_Text_Length);
    }
}

Affine Identity() {
    return Affine::identity();
}

}  // namespace

void Convert_Operator_Convention(std::string_view From_Code, std::string_view To_Code,
                                 SpaceGroup_Record& Group, std::string& Applied_Text,
                                 std::string& Inverse_Text) {
    // Read_Transformation takes the error flag as the outcome of its parse, so an error from an
    // earlier call must not be left standing.
    Clear_Symmetry_Error();
    Load_Setting_Equiv_Table();
    const std::string from = Upper_Case(Fixed_Text(From_Code, 2));
    const std::string to = Upper_Case(Fixed_Text(To_Code, 2));
    Applied_Text.clear();
    Inverse_Text.clear();
    if (from.empty() || to.empty()) {
        Set_Symmetry_Error(" Blank Option");
        return;
    }
    if (Group.Number < 1 || Group.Number > Setting_Equiv_Rows) {
        Set_Symmetry_Error(" Space Group Not Defined...");
        return;
    }
    Set_Text(Group.Setting_Type, "Changed from " + from + " to " + to, Spg_Setting_Type_Length);
    const bool from_code = Is_Convention_Code(from), to_code = Is_Convention_Code(to);
    // Only a known code stops here; two equal unknown codes go on with the identity, which still
    // rewrites the texts.
    if (from == to && from_code) return;

    Affine q = Identity(), right = Identity();
    Transformation tx, ty;
    const Transformation* last = nullptr;
    if (from == "IT") {
        if (!Read_Transformation(Group.Number, to, Applied_Text, tx) || !Check_Invertible(tx))
            return;
        q = Forward(tx.rotation, tx.translation);
        right = Scaled_Inverse(tx);
        last = &tx;
    } else if (from_code && to == "IT") {
        if (!Read_Transformation(Group.Number, from, Applied_Text, tx) || !Check_Invertible(tx))
            return;
        // In this direction W becomes T^-1 W T, so the two factors change places.
        q = Scaled_Inverse(tx);
        right = Forward(tx.rotation, tx.translation);
        last = &tx;
    } else if (from_code && to_code) {
        if (!Read_Transformation(Group.Number, from, Applied_Text, tx) || !Check_Invertible(tx))
            return;
        // The second read replaces Applied_Text, but the first transformation is already held as
        // numbers in tx.
        if (!Read_Transformation(Group.Number, to, Applied_Text, ty) || !Check_Invertible(ty))
            return;
        // The path leads through the IT setting: x goes to Ty(Tx^-1(x)), and B undoes these steps
        // in reverse order.
        q = Product(Forward(ty.rotation, ty.translation), Scaled_Inverse(tx));
        right = Product(Forward(tx.rotation, tx.translation), Scaled_Inverse(ty));
        last = &ty;
    }
    if (last != nullptr) {
        Inverse_Text = Inverse_Text_Of(*last);
    } else {
        // No table column was read: Applied_Text stays empty and the inverse is written as the
        // identity.
        Format_Operator_Text(IMat3::identity(), Vec3{}, Inverse_Text, Convention_Text_Length);
    }
    Rewrite_Operators(q, right, Group, to);
}

}  // namespace quarnel
