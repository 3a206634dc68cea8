/*
 * Names the geometric element of an operation x' = W x + t from its rotation and translation
 * alone. The Get routines lead to Element_Symbol, which classifies the rotation and picks a symbol
 * writer. For rotations and reflections the writer first splits the screw or glide part off t; the
 * element is then the set of fixed points, the solutions of (W - I) x = -t. Format_Location_Text
 * writes such a solution as coordinates. Compose_Operator_Texts stands apart and multiplies two
 * operator texts.
 */
#include "symmetry/symmetry_elements.h"

#include <array>
#include <cmath>

#include "numerics/algebra3d.h"
#include "numerics/algebra3d_polyhedra.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

constexpr float Tolerance = 0.0002f;
constexpr float Identity_Tolerance = 0.0006f;

// The solution set of a linear system: component i is X(i), plus M(i) times free parameter
// F(i) when F(i) is not 0.
struct Solution {
    Vec3 X, M;
    IVec3 F;
};

Solution Solve(const IMat3& a, const Vec3& b) {
    Solution s;
    Solve_System_3x3(a, b, s.X, s.M, s.F);
    return s;
}

IMat3 Product(const IMat3& a, const IMat3& b) {
    IMat3 p;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            p(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return p;
}

Vec3 Times(const IMat3& a, const Vec3& v) {
    Vec3 w;
    for (int i = 1; i <= 3; ++i)
        w(i) = static_cast<float>(a(i, 1)) * v(1) + static_cast<float>(a(i, 2)) * v(2) +
               static_cast<float>(a(i, 3)) * v(3);
    return w;
}

IMat3 Minus_Identity(IMat3 a) {
    for (int i = 1; i <= 3; ++i) a(i, i) -= 1;
    return a;
}

Vec3 Scaled(const Vec3& v, float f) {
    return {{v(1) * f, v(2) * f, v(3) * f}};
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
    return {{a(1) - b(1), a(2) - b(2), a(3) - b(3)}};
}

bool Is_Zero(const Vec3& v) {
    return std::abs(v(1)) <= Tolerance && std::abs(v(2)) <= Tolerance &&
           std::abs(v(3)) <= Tolerance;
}

// Whether the rotation type is that of an operation of finite order: trace and determinant
// alone also name shears and other matrices of infinite order.
bool Has_Order_Of_Type(const IMat3& w, int type) {
    // A -3 needs its sixth power, since its cube is the inversion. For type 1 the loop below does
    // not run, so W itself must be the identity: the shear x+y,y,z has trace 3 and determinant 1
    // but fails here.
    const int order = type == -1 || type == -2 ? 2 : type == -3 ? 6 : std::abs(type);
    IMat3 power = w;
    for (int k = 2; k <= order; ++k) power = Product(power, w);
    return power == IMat3::identity();
}

std::string Fraction(float value) {
    std::string text;
    Format_Fraction_2Digit(value, text, 6);
    return std::string(Trimmed(text));
}

std::string Without_Plus(std::string text) {
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    return text;
}

std::string Loc(const Solution& s) {
    std::string text;
    Format_Location_Text(s.X, s.M, s.F, text);
    return text;
}

std::string Loc(const Vec3& point) {
    std::string text;
    Format_Location_Text(point, Vec3{}, IVec3{}, text);
    return text;
}

// The sense of rotation about the axis: the sign of det[u, q - P0, r - P0] for the axis
// direction u, a point q off the axis and its image r.
float Sense_Determinant(const Solution& axis, const IMat3& w, const Vec3& t) {
    // P1 is the axis point with the free parameter set to 1, so P1 - P0 is the axis direction. A
    // screw part in t is parallel to it and drops out of the determinant.
    Vec3 p0 = axis.X, p1 = axis.X;
    for (int i = 1; i <= 3; ++i)
        if (axis.F(i) != 0) p1(i) += axis.M(i);
    const Vec3 u = Minus(p1, p0);
    Vec3 q;
    // These branches choose q perpendicular to P1, taken as a vector from the origin; the divisor
    // is the component just found to be positive.
    if (p1(1) > 0.0f) {
        q(2) = 0.7f * p1(2);
        q(3) = 0.5f * p1(3);
        q(1) = -(p1(2) * q(2) + p1(3) * q(3)) / p1(1);
    } else if (p1(2) > 0.0f) {
        q(1) = 0.5f * p1(1);
        q(3) = 0.7f * p1(3);
        q(2) = -(p1(1) * q(1) + p1(3) * q(3)) / p1(2);
    } else if (p1(3) > 0.0f) {
        q(1) = 0.5f * p1(1);
        q(2) = 0.7f * p1(2);
        q(3) = -(p1(1) * q(1) + p1(2) * q(2)) / p1(3);
    } else {
        // Any point off the axis serves: step from P0 along the coordinate axis that is most
        // nearly perpendicular to it.
        int j = 1;
        for (int i = 2; i <= 3; ++i)
            if (std::abs(u(i)) < std::abs(u(j))) j = i;
        q = p0;
        q(j) += 1.0f;
    }
    constexpr std::array<float, 3> c{0.5f, 1.0f, 1.5f};
    // A coordinate of q that coincides with that of P0 is replaced by q^2 + c. As q^2 - q is never
    // below -1/4 and c is at least 1/2, the new value lies about 1/4 or more from P0.
    for (int i = 1; i <= 3; ++i)
        if (std::abs(q(i) - p0(i)) <= Tolerance) q(i) = q(i) * q(i) + c[i - 1];
    Vec3 r = Times(w, q);
    for (int i = 1; i <= 3; ++i) r(i) += t(i);
    const Vec3 a = Minus(q, p0), b = Minus(r, p0);
    Mat3 m;
    for (int j = 1; j <= 3; ++j) {
        m(1, j) = u(j);
        m(2, j) = a(j);
        m(3, j) = b(j);
    }
    // For a proper rotation the sign is that of the sine of its angle, so a two-fold axis gives
    // zero and has no sense; for a rotoinversion the sign is reversed.
    return Determinant_3x3(m);
}

// A component of a glide-vector pattern: the value, or its absolute value when Either_Sign.
struct Pattern_Component {
    float value;
    bool either_sign;
};
using Glide_Pattern = std::array<Pattern_Component, 3>;

constexpr float Q = 0.25f;
// The vector (1/4, -1/4, 0) matches the first pattern, because its second component is compared by
// magnitude; the other components must agree in sign.
constexpr std::array<Glide_Pattern, 9> D_Glide_Patterns{{
    {{{Q, false}, {Q, true}, {0, false}}},
    {{{0, false}, {Q, false}, {Q, true}}},
    {{{Q, true}, {0, false}, {Q, false}}},
    {{{Q, false}, {Q, false}, {Q, true}}},
    {{{Q, true}, {Q, false}, {Q, false}}},
    {{{Q, false}, {Q, true}, {Q, false}}},
    {{{-Q, false}, {Q, false}, {Q, true}}},
    {{{Q, true}, {-Q, false}, {Q, false}}},
    {{{Q, false}, {Q, true}, {-Q, false}}},
}};

bool Matches(const Vec3& v, const Glide_Pattern& p) {
    for (int i = 1; i <= 3; ++i) {
        const float x = p[i - 1].either_sign ? std::abs(v(i)) : v(i);
        if (std::abs(x - p[i - 1].value) > Tolerance) return false;
    }
    return true;
}

bool Equals(const Vec3& v, float a, float b, float c) {
    return Matches(v, {{{a, false}, {b, false}, {c, false}}});
}

char Glide_Letter(const Vec3& g) {
    // Later matches replace earlier ones, and a vector that fits no pattern keeps this letter.
    char letter = 'g';
    if (Equals(g, 0.5f, 0, 0)) letter = 'a';
    if (Equals(g, 0, 0.5f, 0)) letter = 'b';
    if (Equals(g, 0, 0, 0.5f)) letter = 'c';
    constexpr float H = 0.5f;
    constexpr std::array<std::array<float, 3>, 7> n_glides{
        {{H, H, 0}, {0, H, H}, {H, 0, H}, {H, H, H}, {-H, H, H}, {H, -H, H}, {H, H, -H}}};
    for (const auto& n : n_glides)
        if (Equals(g, n[0], n[1], n[2])) letter = 'n';
    // The d glides are recognised on the glide vector reduced into (-1/2, 1/2].
    Vec3 h;
    for (int i = 1; i <= 3; ++i) {
        // The offset of 10 makes the truncation act as a floor for components above -10: -1/4
        // becomes 9.75, then 0.75, and ends as -1/4 again.
        const float f = (g(i) + 10.0f) - std::trunc(g(i) + 10.0f);
        h(i) = f > 0.5f ? f - 1.0f : f;
    }
    for (const Glide_Pattern& p : D_Glide_Patterns)
        if (Matches(h, p)) letter = 'd';
    return letter;
}

std::string Rotation_Symbol(int n, const IMat3& w, const Vec3& t) {
    IMat3 power = IMat3::identity();
    Vec3 s;
    // The sum t + W t + ... + W^(n-1) t is the translation of the n-th power. As W^n is the
    // identity, it is n times the screw vector.
    for (int k = 0; k < n; ++k) {
        const Vec3 image = Times(power, t);
        for (int i = 1; i <= 3; ++i) s(i) += image(i);
        power = Product(w, power);
    }
    const IMat3 a = Minus_Identity(w);
    const bool screw = !Is_Zero(s);
    const Vec3 screw_vector = Scaled(s, 1.0f / static_cast<float>(n));
    // With the screw part left in, no point would be fixed. For -x+1/2,-y,z+1/2 the sum is (0,0,1)
    // and the screw vector (0,0,1/2); the remaining (1/2,0,0) puts the axis at 1/4,0,z.
    const Solution axis = Solve(a, Scaled(screw ? Minus(t, screw_vector) : t, -1.0f));
    std::string symbol = std::to_string(n);
    if (n != 2) symbol += Sense_Determinant(axis, w, t) > 0.0f ? "+" : "-";
    if (screw) symbol += " (" + Loc(screw_vector) + ")";
    return symbol + " " + Loc(axis);
}

std::string Rotoinversion_Symbol(int type, const IMat3& w, const Vec3& t) {
    const Solution point = Solve(Minus_Identity(w), Scaled(t, -1.0f));
    const Vec3 wt = Times(w, t);
    const Vec3 twice{{t(1) + wt(1), t(2) + wt(2), t(3) + wt(3)}};
    // W fixes only the inversion point, so the axis is taken from the squared operation, a proper
    // rotation about the same axis with the translation t + W t.
    const Solution axis = Solve(Minus_Identity(Product(w, w)), Scaled(twice, -1.0f));
    // The inversion turns the sign round, so the symbols stand the other way than in
    // Rotation_Symbol.
    const std::string sense = Sense_Determinant(axis, w, t) > 0.0f ? "-" : "+";
    return std::to_string(type) + sense + " " + Loc(axis) + "; " + Loc(point);
}

std::string Reflection_Symbol(const IMat3& w, const Vec3& t) {
    const Vec3 wt = Times(w, t);
    const Vec3 s{{t(1) + wt(1), t(2) + wt(2), t(3) + wt(3)}};
    const IMat3 a = Minus_Identity(w);
    if (Is_Zero(s)) return "m " + Loc(Solve(a, Scaled(t, -1.0f)));
    // The sum is the translation of the squared operation, twice the glide vector. For
    // x,-y+1/2,z+1/2 it is (0,0,1), so g is (0,0,1/2) and the remaining (0,1/2,0) gives the plane
    // x,1/4,z.
    const Vec3 g = Scaled(s, 0.5f);
    const std::string plane = Loc(Solve(a, Scaled(Minus(t, g), -1.0f)));
    const char letter = Glide_Letter(g);
    // These letters already fix the glide vector; for n, d and g it has to be written out.
    if (letter == 'a' || letter == 'b' || letter == 'c')
        return std::string(1, letter) + " " + plane;
    return std::string(1, letter) + " (" + Loc(g) + ") " + plane;
}

std::string Element_Symbol(const IMat3& w, const Vec3& t) {
    const int type = Classify_Rotation(w);
    // The writers below rely on powers of W returning to the identity, so matrices of infinite
    // order are turned away first.
    if (type == 0 || !Has_Order_Of_Type(w, type)) return "";
    switch (type) {
        case 1:
            if (std::abs(t(1)) + std::abs(t(2)) + std::abs(t(3)) <= Identity_Tolerance) return "1";
            return "t (" + Loc(t) + ")";
        case -1:
            return "-1 " + Loc(Scaled(t, 0.5f));
        case -2:
            return Reflection_Symbol(w, t);
        case -3:
        case -4:
        case -6:
            return Rotoinversion_Symbol(type, w, t);
        default:
            return Rotation_Symbol(type, w, t);
    }
}

}  // namespace

void Get_Symmetry_Element(const IMat3& Rot, const Vec3& Trans, std::string& Symbol,
                          std::size_t Length) {
    Clear_Symmetry_Error();
    Set_Text(Symbol, Element_Symbol(Rot, Trans), Length);
}

void Get_Symmetry_Element_Op(const Sym_Operator_Record& Op, std::string& Symbol,
                             std::size_t Length) {
    Get_Symmetry_Element(Op.Rotation, Op.Translation, Symbol, Length);
}

void Get_Symmetry_Element_Text(std::string_view Op_Text, std::string& Symbol, std::size_t Length) {
    IMat3 rotation;
    Vec3 translation;
    Parse_Operator_Text(Op_Text, 1, rotation, &translation);
    // Returns before Get_Symmetry_Element, which would clear the error that the caller is to see.
    if (Symmetry_Error) {
        Symbol.clear();
        return;
    }
    Get_Symmetry_Element(rotation, translation, Symbol, Length);
}

void Format_Location_Text(const Vec3& Point, const Vec3& Coefficients, const IVec3& Free_Index,
                          std::string& Text) {
    Vec3 m = Coefficients;
    // Only the direction of a line matters, so all coefficients are doubled together, and only
    // once: (1, 1/2, 0) becomes (2, 1, 0).
    for (int i = 1; i <= 3; ++i)
        if (Fraction(m(i)).find("1/2") != std::string::npos) {
            m = Scaled(m, 2.0f);
            break;
        }
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        const bool free = std::abs(m(i)) > Tolerance && Free_Index(i) >= 1 && Free_Index(i) <= 3;
        if (!free) {
            text += Without_Plus(Fraction(Point(i)));
        } else {
            std::string coefficient = Fraction(m(i));
            // A factor of one is left unwritten and only its minus sign kept. Point 1/2 with
            // coefficient -1 on parameter 1 gives "-", "x" and "+1/2"; the shift keeps its plus
            // sign to join the parts.
            if (std::abs(std::abs(m(i)) - 1.0f) <= Tolerance) {
                if (coefficient.starts_with("+1"))
                    coefficient.erase(0, 2);
                else if (coefficient.starts_with("-1"))
                    coefficient = "-";
            } else {
                coefficient = Without_Plus(coefficient);
            }
            text += coefficient;
            text += "xyz"[Free_Index(i) - 1];
            // A shift that writes as zero (a rounding residue) is left out like an exact zero.
            const std::string shift = Fraction(Point(i));
            if (Point(i) != 0.0f && Without_Plus(shift) != "0") text += shift;
        }
        if (i < 3) text += ',';
    }
    Set_Text(Text, Remove_Blanks(text), Location_Text_Length);
}

void Compose_Operator_Texts(std::string_view Text1, std::string_view Text2, std::string& Result,
                            std::optional<bool> Reduce) {
    // Cleared first, so that either early return leaves a blank result.
    Result.clear();
    Sym_Operator_Record a, b;
    Parse_Operator_Text(Text1, 1, a.Rotation, &a.Translation);
    if (Symmetry_Error) return;
    Parse_Operator_Text(Text2, 1, b.Rotation, &b.Translation);
    if (Symmetry_Error) return;
    const Sym_Operator_Record p = Compose_Operators(a, b, Reduce);
    Format_Operator_Text(p.Rotation, p.Translation, Result);
}

}  // namespace quarnel
