/*
 * Checks the table of 36 reference rotations, the search that turns a matrix into a signed
 * position in that table, and the texts derived from a matrix. Operators are written as coordinate
 * triplets and parsed into matrices. The element and symbol texts depend on the shared flag
 * Last_Group_Hexagonal, so the text tests set it before the calls and put it back to false at the
 * end. Failures are read from Symmetry_Error and Symmetry_Error_Text, which describe the latest
 * call and so must be read before the next one.
 */
#include "symmetry/symmetry_reference.h"

#include <gtest/gtest.h>

#include <string>

#include "numerics/algebra3d.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {
namespace {

// A failed parse marks the test as failed but does not stop it, so the matrix is returned either
// way.
IMat3 R(std::string_view text) {
    IMat3 r;
    Parse_Operator_Text(text, 1, r);
    EXPECT_FALSE(Symmetry_Error) << text;
    return r;
}

// The position is both input and output: its starting value shows whether the search wrote to it.
int Find(std::string_view text, int first, int last, int position = 0) {
    Find_Ref_Rotation(R(text), first, last, position);
    return position;
}

const std::string Cubic_Message =
    " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group "
    "P m -3 m";
const std::string Hexagonal_Message =
    " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group "
    "P 6/m m m";
const std::string Both_Message =
    " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group "
    "P m -3 m or P 6/m m m";

TEST(RefRotations, ProperRotationsWithTheStatedCoincidences) {
    for (int k = 1; k <= 36; ++k) EXPECT_EQ(Determinant_3x3(Ref_Rotation_Matrices(k)), 1) << k;
    EXPECT_EQ(Ref_Rotation_Matrices(1), IMat3::identity());
    // The hexagonal block starts at 25 and repeats four rotations of the cubic block, so a search
    // over 1 to 36 can meet the same matrix twice.
    EXPECT_EQ(Ref_Rotation_Matrices(25), Ref_Rotation_Matrices(1));
    EXPECT_EQ(Ref_Rotation_Matrices(28), Ref_Rotation_Matrices(2));
    EXPECT_EQ(Ref_Rotation_Matrices(31), Ref_Rotation_Matrices(13));
    EXPECT_EQ(Ref_Rotation_Matrices(34), Ref_Rotation_Matrices(14));
    EXPECT_EQ(Ref_Rotation_Matrices(2), R("-x,-y,z"));
    EXPECT_EQ(Ref_Rotation_Matrices(26), R("-y,x-y,z"));
    EXPECT_EQ(Ref_Rotation_Matrices(3), R("-x,y,-z"));
    EXPECT_EQ(Ref_Rotation_Matrices(4), R("x,-y,-z"));
    EXPECT_EQ(Ref_Rotation_Matrices(31), R("y,x,-z"));
    EXPECT_EQ(Ref_Rotation_Matrices(34), R("-y,-x,-z"));
    // The 24 cubic references are distinct, and so are the 12 hexagonal ones.
    for (int a = 1; a <= 36; ++a)
        for (int b = a + 1; b <= (a <= 24 ? 24 : 36); ++b)
            EXPECT_NE(Ref_Rotation_Matrices(a), Ref_Rotation_Matrices(b)) << a << " " << b;
}

TEST(FindRefRotation, SignedPositions) {
    EXPECT_EQ(Find("-x,-y,z", 1, 36), 2);
    EXPECT_EQ(Find("-x,-y,z", 25, 36), 28);
    // The table holds determinant 1 only, so an improper matrix is found through its negative:
    // x,y,-z negated is -x,-y,z, entry 2, hence -2.
    EXPECT_EQ(Find("x,y,-z", 1, 24), -2);
    EXPECT_EQ(Find("-x,-y,-z", 1, 24), -1);
    EXPECT_EQ(Find("-x,-y,-z", 25, 36), -25);
    EXPECT_EQ(Find("y,x,-z", 1, 36), 13);  // the lower of two equal references
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(Find("-y,x-y,z", 1, 24), 0);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, Cubic_Message);
    EXPECT_EQ(Find("z,x,y", 25, 36), 0);
    EXPECT_EQ(Symmetry_Error_Text, Hexagonal_Message);
    // The range 2 to 4 is neither full block, so the message names both space groups.
    EXPECT_EQ(Find("z,x,y", 2, 4), 0);
    EXPECT_EQ(Symmetry_Error_Text, Both_Message);

    // An empty range leaves the position as passed in, and the error depends on that value: 7
    // passes, 0 fails.
    EXPECT_EQ(Find("x,y,z", 5, 4, 7), 7);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(Find("x,y,z", 5, 4, 0), 0);
    EXPECT_EQ(Symmetry_Error_Text, Both_Message);
}

// The element symbol of every operator of the two holohedries names the kind of rotation that
// its determinant and trace give, and the moment form applies the matrix to (Mx, My, Mz).
std::string Kind_Of_Symbol(std::string_view symbol) {
    // The kind sits in the first three characters: " 4+" loses its blank and then its sense sign,
    // giving "4".
    std::string kind(symbol.substr(0, 3));
    kind.erase(0, kind.find_first_not_of(' '));
    if (!kind.empty() && (kind.back() == '+' || kind.back() == '-') && kind.size() > 1 &&
        kind != "-1")
        kind.pop_back();
    return kind;
}

std::string Kind_Of_Code(int code) {
    switch (code) {
        case -2:
            return "m";
        default:
            return std::to_string(code);
    }
}

// Turns a moment form back into a triplet: "( My, Mx,-Mz)" becomes "  y, x,-z ", which parses as
// y,x,-z.
IMat3 Matrix_Of_Form(std::string_view form) {
    std::string triplet;
    for (char c : form)
        if (c != 'M') triplet += c == '(' || c == ')' ? ' ' : static_cast<char>(std::tolower(c));
    return R(triplet);
}

TEST(RefRotationTexts, SymbolsAndFormsMatchEveryMatrix) {
    for (bool hexagonal : {false, true}) {
        Last_Group_Hexagonal = hexagonal;
        const int rows = hexagonal ? 24 : 48;
        for (int k = 1; k <= rows; ++k) {
            const std::string_view triplet = hexagonal ? D6h_Op_Triplets(k) : Oh_Op_Triplets(k);
            std::string compact;
            for (char c : triplet)
                if (c != '(' && c != ')') compact += c;
            const IMat3 r = R(compact);
            std::string element, symbol, form;
            Get_Ref_Rotation_Element(r, element);
            ASSERT_FALSE(Symmetry_Error) << triplet;
            EXPECT_EQ(Kind_Of_Symbol(element), Kind_Of_Code(Classify_Rotation(r))) << triplet;
            Get_Ref_Rotation_Symbol(r, symbol);
            // 14 columns of element, 4 of arrow and 3 of tag make 21.
            EXPECT_EQ(symbol.size(), 21u);
            EXPECT_EQ(symbol.substr(0, 18), Padded(element, 14) + " -> ");
            Get_Ref_Rotation_Text(r, form);
            EXPECT_EQ(Matrix_Of_Form(form), r) << triplet << " " << form;
        }
    }
    Last_Group_Hexagonal = false;
}

TEST(RefRotationTexts, StatedExamples) {
    std::string text;
    Last_Group_Hexagonal = false;
    Get_Ref_Rotation_Element(R("-y,x,z"), text);
    EXPECT_EQ(text, " 4+ ( 0, 0, z)");
    Get_Ref_Rotation_Symbol(R("z,x,y"), text);
    EXPECT_EQ(text, " 3+ ( x, x, x) ->  h9");

    Last_Group_Hexagonal = true;
    // A four-fold axis does not occur in the hexagonal list, so the call fails and empties the old
    // text.
    Get_Ref_Rotation_Element(R("-y,x,z"), text);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, Hexagonal_Message);
    EXPECT_TRUE(text.empty());
    Get_Ref_Rotation_Symbol(R("-x,-y,-z"), text);
    EXPECT_EQ(text, " -1            -> h13");

    // The moment form does not depend on the flag: -y,x-y,z is no cubic rotation, yet it gives the
    // same text with either setting.
    for (bool hexagonal : {false, true}) {
        Last_Group_Hexagonal = hexagonal;
        Get_Ref_Rotation_Text(R("x,y,-z"), text);
        EXPECT_EQ(Padded(text, 19), "( Mx, My,-Mz)      ");
        Get_Ref_Rotation_Text(R("-y,x-y,z"), text);
        EXPECT_EQ(text, "(   -My, Mx-My, Mz)");
        Get_Ref_Rotation_Text(R("y,x,-z"), text);
        EXPECT_EQ(text, "( My, Mx,-Mz)");
    }
    Last_Group_Hexagonal = false;
    // A shear has determinant 1 but is in neither block, so the determinant alone does not make a
    // matrix acceptable.
    Get_Ref_Rotation_Text(IMat3::from_rows({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}), text);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, Both_Message);
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace quarnel
