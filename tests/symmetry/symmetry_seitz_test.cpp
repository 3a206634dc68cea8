/*
 * Checks the short Seitz symbols, the fixed-column Seitz texts and the magnetic operator texts.
 * Most checks read the text back: small parsers recover axis, sense, matrix or translation, which
 * are then compared with the matrix the text was made from. Literal examples fix the exact layout.
 * The reference lists have 48 cubic or 24 hexagonal operators, chosen by the shared flag
 * Last_Group_Hexagonal, which a scope guard sets and restores.
 */
#include "symmetry/symmetry_seitz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {
namespace {

IMat3 R(std::string_view text) {
    IMat3 r;
    Parse_Operator_Text(text, 1, r);
    EXPECT_FALSE(Symmetry_Error) << text;
    return r;
}

// Takes a copy, so the matrix of the caller is unchanged. Negating a 3x3 matrix flips the sign of
// its determinant, which turns an improper operator into its proper part.
IMat3 Negated(IMat3 r) {
    for (int& x : r.m) x = -x;
    return r;
}

IVec3 Times(const IMat3& r, const IVec3& v) {
    IVec3 w;
    for (int i = 1; i <= 3; ++i) w(i) = r(i, 1) * v(1) + r(i, 2) * v(2) + r(i, 3) * v(3);
    return w;
}

// Sets the reference lists for the duration of a test.
// The reference lists a test reads, whatever group was built last; the earlier choice comes
// back at the end of the scope.
struct Axes {
    // The old value is stored before the body changes the flag. Guards in one scope may be nested,
    // since they are destroyed in reverse order.
    explicit Axes(bool hexagonal) : earlier(Last_Group_Hexagonal) {
        Last_Group_Hexagonal = hexagonal;
    }
    // Runs also when a failed ASSERT leaves the test early, so the choice does not leak into the
    // next test.
    ~Axes() { Last_Group_Hexagonal = earlier; }
    // A copy would restore the flag a second time, possibly at the wrong moment.
    Axes(const Axes&) = delete;
    Axes& operator=(const Axes&) = delete;
    const bool earlier;
};

// What a short symbol such as "-3x-yz-1", "m-xy" or "4z" says of an operator.
struct Short_Symbol {
    bool improper = false;
    int order = 0;
    bool inverse = false;  // the "-1" suffix: the negative sense
    // Stays false when the symbol has no axis letters, as in "-1" or "m1"; the axis and sense are
    // then not checked.
    bool axis_known = false;
    IVec3 axis;
};

// Consumes its own copy from the front. "-3x-yz-1" is improper with order 3; cutting the suffix
// leaves "x-yz", which gives the axis (1,-1,1) and the negative sense.
Short_Symbol Read_Short_Symbol(std::string s) {
    Short_Symbol r;
    // A mirror is the inversion times a two-fold rotation about its normal, so it is stored as
    // improper with order 2.
    if (s[0] == 'm') {
        r.improper = true;
        r.order = 2;
        s = s.substr(1);
    } else {
        if (s[0] == '-') {
            r.improper = true;
            s = s.substr(1);
        }
        r.order = s[0] - '0';
        s = s.substr(1);
    }
    // Only orders from 3 up have two different senses. The length test keeps the subtraction from
    // wrapping around on a short string.
    if (r.order >= 3 && s.size() >= 2 && s.substr(s.size() - 2) == "-1") {
        r.inverse = true;
        s.resize(s.size() - 2);
    }
    // A minus applies to the next letter only, then the sign returns to plus. Digits are skipped.
    int sign = 1;
    for (char c : s) {
        if (c == '-') {
            sign = -1;
        } else if (c >= 'x' && c <= 'z') {
            r.axis(c - 'x' + 1) = sign;
            r.axis_known = true;
            sign = 1;
        }
    }
    return r;
}

// The sense of a proper rotation about u: the sign of det[u, v, P v] for a v off the axis.
int Sense(const IMat3& p, const IVec3& u) {
    for (int k = 1; k <= 3; ++k) {
        IVec3 v;
        v(k) = 1;
        const IVec3 w = Times(p, v);
        IMat3 m;
        for (int j = 1; j <= 3; ++j) {
            m(1, j) = u(j);
            m(2, j) = v(j);
            m(3, j) = w(j);
        }
        const int d = Determinant_3x3(m);
        if (d != 0) return d > 0 ? 1 : -1;
    }
    return 0;
}

// Every Seitz symbol names the kind, axis and sense of rotation of its reference triplet.
void Check_Short_Symbols(bool hexagonal, int count) {
    const Axes axes(hexagonal);
    for (int k = 1; k <= count; ++k) {
        const IMat3 w =
            detail::Rotation_Of_Triplet(hexagonal ? D6h_Op_Triplets(k) : Oh_Op_Triplets(k));
        std::string text;
        Get_Ref_Seitz_Symbol(k, false, Vec3{}, text);
        ASSERT_FALSE(Symmetry_Error) << k;
        ASSERT_EQ(text.substr(text.size() - 7), "|0,0,0)") << text;
        // With the 7-character tail confirmed, dropping it and the opening bracket leaves the bare
        // symbol: "(2z|0,0,0)" gives "2z".
        const Short_Symbol s = Read_Short_Symbol(text.substr(1, text.size() - 8));
        // Order, axis and sense are checked on the proper part, because an improper operator
        // reverses its axis instead of keeping it.
        const IMat3 proper = s.improper ? Negated(w) : w;
        EXPECT_EQ(Determinant_3x3(w), s.improper ? -1 : 1) << text;
        EXPECT_EQ(Classify_Rotation(proper), s.order) << text;
        if (s.axis_known) {
            EXPECT_EQ(Times(proper, s.axis), s.axis) << text;
            if (s.order >= 3) {
                EXPECT_EQ(Sense(proper, s.axis), s.inverse ? -1 : 1) << text;
            }
        }
    }
}

TEST(SeitzSymbol, NamesTheRotationOfEachReferenceOperator) {
    // The hexagonal check below has its own guard, so the flag is back to cubic when the literal
    // examples follow.
    const Axes cubic(false);
    Check_Short_Symbols(false, 48);
    Check_Short_Symbols(true, 24);

    std::string text;
    Get_Ref_Seitz_Symbol(2, false, Vec3{}, text);
    EXPECT_EQ(text, "(2z|0,0,0)");
    Get_Ref_Seitz_Symbol(5, false, Vec3{}, text);  // z,x,y
    EXPECT_EQ(text, "(3xyz|0,0,0)");
    Get_Ref_Seitz_Symbol(25, false, Vec3{}, text);
    EXPECT_EQ(text, "(-1|0,0,0)");
    Get_Ref_Seitz_Symbol(16, false, Vec3{{0.5f, 0, 0}}, text);  // -y,x,z
    EXPECT_EQ(text, "(4z|1/2,0,0)");
    const Axes hexagonal(true);
    Get_Ref_Seitz_Symbol(6, false, Vec3{{0, 0, 1.0f / 6}}, text);  // x-y,x,z
    EXPECT_EQ(text, "(6z|0,0,1/6)");
}

TEST(SeitzSymbol, TranslationAndTimeReversal) {
    const Axes cubic(false);
    std::string text;
    Get_Ref_Seitz_Symbol(26, false, Vec3{{0, -0.25f, 1.0f / 3}}, text);  // x,y,-z
    EXPECT_EQ(text, "(mz|0,-1/4,1/3)");
    // Time reversal adds an apostrophe after the closing bracket and changes nothing else.
    Get_Ref_Seitz_Symbol(26, true, Vec3{{0, -0.25f, 1.0f / 3}}, text);
    EXPECT_EQ(text, "(mz|0,-1/4,1/3)'");
    // A whole translation is printed as it is, not reduced into the cell.
    Get_Ref_Seitz_Symbol(1, true, Vec3{{1, 0, 0}}, text);
    EXPECT_EQ(text, "(1|1,0,0)'");
}

// Reads a Seitz text back: the triplet between "{" and "|", then four-character translation
// fields.
void Read_Seitz_Text(const std::string& text, IMat3& rotation, std::vector<float>& trans) {
    ASSERT_EQ(text.front(), '{');
    ASSERT_EQ(text.back(), '}');
    const std::size_t bar = text.find('|');
    Parse_Operator_Text(text.substr(1, bar - 1), 1, rotation);
    const std::string fields = text.substr(bar + 1, text.size() - bar - 2);
    ASSERT_EQ(fields.size() % 4, 0u) << text;
    trans.clear();
    // A field is one sign column and three columns of value: "-1/4" gives 1/4 = 0.25, then -0.25.
    // The multiple-of-4 check above keeps the steps aligned.
    for (std::size_t p = 0; p < fields.size(); p += 4) {
        const std::string f = Remove_Blanks(fields.substr(p + 1, 3));
        const std::size_t slash = f.find('/');
        float v = slash == std::string::npos
                      ? std::stof(f)
                      : std::stof(f.substr(0, slash)) / std::stof(f.substr(slash + 1));
        if (fields[p] == '-') v = -v;
        EXPECT_TRUE(fields[p] == '-' || fields[p] == ' ') << text;
        trans.push_back(v);
    }
}

TEST(SeitzText, RoundTripOverAllReferences) {
    // These cover whole numbers, halves, thirds, quarters, sixths and eighths, with negative
    // values among them.
    const Vec3 translations[] = {Vec3{{0.5f, 0, -0.25f}}, Vec3{{1, -2.0f / 3, 0.875f}},
                                 Vec3{{-1.0f / 6, 4, 5.0f / 6}}};
    for (bool hexagonal : {false, true}) {
        const Axes axes(hexagonal);
        for (int k = 1; k <= (hexagonal ? 24 : 48); ++k) {
            const IMat3 w =
                detail::Rotation_Of_Triplet(hexagonal ? D6h_Op_Triplets(k) : Oh_Op_Triplets(k));
            for (const Vec3& t : translations) {
                std::string text;
                Get_Ref_Seitz_Text(k, t, text);
                ASSERT_FALSE(Symmetry_Error);
                // Three delimiters and 12 translation columns make 15; the rotation takes 8 more
                // on cubic axes and 12 on hexagonal ones, where x-y needs space.
                EXPECT_EQ(text.size(), hexagonal ? 27u : 23u) << text;
                IMat3 rotation;
                std::vector<float> back;
                Read_Seitz_Text(text, rotation, back);
                EXPECT_EQ(rotation, w) << text;
                ASSERT_EQ(back.size(), 3u);
                for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back[i - 1], t(i), 1e-6f) << text;
            }
        }
    }
}

TEST(SeitzText, FixedColumns) {
    const Axes cubic(false);
    std::string text;
    Get_Ref_Seitz_Text(1, Vec3{{0.5f, 0, -0.25f}}, text);
    EXPECT_EQ(text, "{ x, y, z| 1/2  0 -1/4}");
    // A component that is none of the tabulated fractions is left out.
    Get_Ref_Seitz_Text(1, Vec3{{0.3f, 0, 0}}, text);
    // Two fields remain, so the text is four characters shorter than usual and the later
    // components move left.
    EXPECT_EQ(text, "{ x, y, z|  0   0 }");
    Get_Ref_Seitz_Text(2, Vec3{{1, -2.0f / 3, 0}}, text);
    EXPECT_EQ(text, "{-x,-y, z| 1  -2/3  0 }");
    const Axes hexagonal(true);
    Get_Ref_Seitz_Text(2, Vec3{{0, 0, 1.0f / 3}}, text);
    EXPECT_EQ(text, "{  -y, x-y, z|  0   0  1/3}");
}

TEST(SeitzSymbols, ReferenceNumberOutsideTheList) {
    const Axes cubic(false);
    // The old content shows that a failed call empties the text.
    std::string text = "old";
    for (int k : {0, 49, -3}) {
        Get_Ref_Seitz_Text(k, Vec3{}, text);
        EXPECT_TRUE(Symmetry_Error) << k;
        EXPECT_EQ(text, "");
        Get_Ref_Seitz_Symbol(k, true, Vec3{}, text);
        EXPECT_TRUE(Symmetry_Error) << k;
        EXPECT_EQ(text, "");
    }
    // The message belongs to the last number tried, -3, and its upper limit follows the chosen
    // list.
    EXPECT_EQ(Symmetry_Error_Text, " Reference operator number out of range (1 to 48): -3");
    const Axes hexagonal(true);
    Get_Ref_Seitz_Symbol(25, false, Vec3{}, text);
    EXPECT_EQ(Symmetry_Error_Text, " Reference operator number out of range (1 to 24): 25");
    // The last valid number succeeds and also clears the error left by the call before.
    Get_Ref_Seitz_Symbol(24, false, Vec3{}, text);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(text, "(m1|0,0,0)");
}

// Passing the last argument at all selects the form with mx,my,mz and a sign. Its value does not
// matter: false here and true in later calls give the same layout.
std::string Magnetic(std::string_view rot, std::string_view magnetic, const Vec3& t,
                     bool form = false) {
    std::string text;
    if (form)
        Format_Magnetic_Operator_Text(R(rot), R(magnetic), t, text, false);
    else
        Format_Magnetic_Operator_Text(R(rot), R(magnetic), t, text);
    return text;
}

TEST(MagneticOperatorText, TwoForms) {
    EXPECT_EQ(Magnetic("x,y,z", "x,y,z", Vec3{}), "(x,y,z;u,v,w)");
    EXPECT_EQ(Magnetic("x,y,z", "x,y,z", Vec3{}, true), "x,y,z mx,my,mz +1");
    EXPECT_EQ(Magnetic("x,-y,z", "-x,y,-z", Vec3{{0, 0.5f, 0}}), "(x,-y+1/2,z;-u,v,-w)");
    // The sign is +1 because the moment matrix equals the determinant times the rotation: -1 times
    // x,-y,z is -x,y,-z.
    EXPECT_EQ(Magnetic("x,-y,z", "-x,y,-z", Vec3{{0, 0.5f, 0}}, true), "x,-y+1/2,z -mx,my,-mz +1");
    // The moment is an axial vector: under the inversion it keeps its direction.
    EXPECT_EQ(Magnetic("-x,-y,-z", "x,y,z", Vec3{}, true), "-x,-y,-z mx,my,mz +1");
    EXPECT_EQ(Magnetic("-x,-y,-z", "-x,-y,-z", Vec3{}, true), "-x,-y,-z -mx,-my,-mz -1");
    EXPECT_EQ(Magnetic("-y,x-y,z", "y,-x+y,-z", Vec3{{0, 0, 1.0f / 3}}, true),
              "-y,x-y,z+1/3 my,-mx+my,-mz -1");
}

TEST(MagneticOperatorText, EmptyComponentsAreZero) {
    std::string text;
    IMat3 rot = IMat3::identity(), zero;
    rot(2, 2) = 0;
    Format_Magnetic_Operator_Text(rot, zero, Vec3{}, text);
    EXPECT_EQ(text, "(x,0,z;0,0,0)");
    rot = IMat3{};
    rot(2, 2) = 1;
    Format_Magnetic_Operator_Text(rot, rot, Vec3{}, text, true);
    EXPECT_EQ(text, "0,y,0 0,my,0 -1");  // det 0: axial only for a zero moment matrix
    Format_Magnetic_Operator_Text(zero, zero, Vec3{}, text, true);
    // Zero times the zero matrix equals the zero moment matrix, so the sign is +1.
    EXPECT_EQ(text, "0,0,0 0,0,0 +1");
}

// The first form reads back: the coordinate part as an operator, the moment part with u, v, w
// as x, y, z.
TEST(MagneticOperatorText, RoundTrip) {
    for (int k = 1; k <= 48; ++k) {
        const IMat3 w = detail::Rotation_Of_Triplet(Oh_Op_Triplets(k));
        // Multiplying by the determinant gives the moment matrix of an operator without time
        // reversal.
        const IMat3 m = Determinant_3x3(w) < 0 ? Negated(w) : w;
        const Vec3 t{{0.5f, 0, 0.25f}};
        std::string text;
        Format_Magnetic_Operator_Text(w, m, t, text);
        ASSERT_EQ(text.front(), '(');
        const std::size_t semicolon = text.find(';');
        IMat3 rot, mag;
        Vec3 trans;
        Parse_Operator_Text(text.substr(1, semicolon - 1), 1, rot, &trans);
        std::string moment = text.substr(semicolon + 1, text.size() - semicolon - 2);
        // The letters are renamed so that the same operator parser can read the moment part.
        for (char& c : moment) c = c == 'u' ? 'x' : c == 'v' ? 'y' : c == 'w' ? 'z' : c;
        Parse_Operator_Text(moment, 1, mag);
        EXPECT_FALSE(Symmetry_Error) << text;
        EXPECT_EQ(rot, w) << text;
        EXPECT_EQ(mag, m) << text;
        // Exact comparison works because 0.5, 0 and 0.25 have exact binary values.
        EXPECT_EQ(trans, t) << text;
    }
}

}  // namespace
}  // namespace quarnel
