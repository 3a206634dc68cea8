/*
 * Checks the symbols written for symmetry operators against fixed texts and by geometry. In the
 * second route Check_Element formats an operator, Parse_Symbol splits the symbol, Read_Location
 * and Read_Vector turn its parts into maps, and Expect_Maps applies the operator to sample points
 * of the location. The expectation thus comes from the symbol and the behaviour from the operator,
 * with no stored answer between them. Errors are reported through the global Symmetry_Error and
 * Symmetry_Error_Text, so they are read right after the call concerned.
 */
#include "symmetry/symmetry_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "numerics/algebra3d.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {
namespace {

std::string Element(std::string_view op_text, std::size_t length = Element_Symbol_Length) {
    std::string symbol;
    Get_Symmetry_Element_Text(op_text, symbol, length);
    EXPECT_FALSE(Symmetry_Error) << op_text;
    return symbol;
}

TEST(SymmetryElement, SymbolsOfKnownOperators) {
    // The location follows from the fixed points once the screw or glide part is split off. For
    // -x+1/2,-y,z+1/2 the part along the axis is (0,0,1/2); the rest, x = -x+1/2 and y = -y, puts
    // the axis at x = 1/4, y = 0.
    const std::pair<const char*, const char*> cases[] = {
        {"x,y,z", "1"},
        {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
        {"-x,-y,-z", "-1 0,0,0"},
        {"-x+1/2,-y+1/2,-z+1/2", "-1 1/4,1/4,1/4"},
        {"-x,-y,z", "2 0,0,z"},
        {"-x+1/2,-y,z+1/2", "2 (0,0,1/2) 1/4,0,z"},
        {"-x,y+1/2,-z", "2 (0,1/2,0) 0,y,0"},
        {"-y,x,z", "4+ 0,0,z"},
        {"y,-x,z", "4- 0,0,z"},
        {"-y,x,z+1/4", "4+ (0,0,1/4) 0,0,z"},
        {"-y,x-y,z", "3+ 0,0,z"},
        {"-x+y,-x,z", "3- 0,0,z"},
        {"x-y,x,z+1/6", "6+ (0,0,1/6) 0,0,z"},
        {"z,x,y", "3+ x,x,x"},
        {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
        {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
        {"y,-x+y,-z", "-3+ 0,0,z; 0,0,0"},
        {"x,y,-z", "m x,y,0"},
        {"-x,y,z", "m 0,y,z"},
        {"x,y,-z+1/2", "m x,y,1/4"},
        {"x+1/2,-y,z", "a x,0,z"},
        {"x,-y+1/2,z+1/2", "c x,1/4,z"},
        {"x,-y,z+1/2", "c x,0,z"},
        {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
        {"x+1/4,y+1/4,-z", "d (1/4,1/4,0) x,y,0"},
        {"x+1/4,y-1/4,-z", "d (1/4,-1/4,0) x,y,0"},
        {"x+3/4,y+1/4,-z", "g (3/4,1/4,0) x,y,0"},  // (-1/4,1/4,0) is not among the d vectors
        {"x+1/4,y,-z", "g (1/4,0,0) x,y,0"},
        {"-x-1/4,-y-1/4,-z-1/4", "-1 -1/8,-1/8,-1/8"},
        {"x,x-y,z", "m 2x,x,2z"},  // all coefficients doubled for the half
    };
    for (const auto& [op, symbol] : cases) EXPECT_EQ(Element(op), symbol) << op;
}

TEST(SymmetryElement, EntryPointsAndLimits) {
    std::string symbol = "old";
    Sym_Operator_Record op;
    Parse_Operator_Text("-x+1/2,-y,z+1/2", 1, op.Rotation, &op.Translation);
    Get_Symmetry_Element_Op(op, symbol);
    EXPECT_EQ(symbol, "2 (0,0,1/2) 1/4,0,z");

    op.Rotation = IMat3::identity();
    // The two translations lie on either side of the zero tolerance: components adding up to
    // 0.0005 still read as the identity, those adding up to 0.0007 as a translation.
    op.Translation = Vec3{{0.0002f, 0.0002f, 0.0001f}};
    Get_Symmetry_Element_Op(op, symbol);
    EXPECT_EQ(symbol, "1");
    op.Translation = Vec3{{0.0003f, 0.0002f, 0.0002f}};
    Get_Symmetry_Element_Op(op, symbol);
    EXPECT_EQ(symbol.substr(0, 3), "t (");

    // A zero matrix gives an empty symbol without raising an error, so a caller has to look at the
    // symbol and not only at the flag.
    Get_Symmetry_Element(IMat3{}, Vec3{}, symbol);
    EXPECT_EQ(symbol, "");
    EXPECT_FALSE(Symmetry_Error);
    // Trace and determinant of the identity, but a shear of infinite order.
    Get_Symmetry_Element(IMat3::from_rows({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3{}, symbol);
    EXPECT_EQ(symbol, "");

    EXPECT_EQ(Element("x+1/2,y+1/2,-z", 10), "n (1/2,1/2");

    // An unreadable text is reported, not turned into a symbol.
    symbol = "old";
    Get_Symmetry_Element_Text("x;y;z", symbol);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " Invalid character... ; in operator string");
    EXPECT_EQ(symbol, "");
    Get_Symmetry_Element_Text("x,y", symbol);
    EXPECT_EQ(Symmetry_Error_Text, " Blank operator field");
    EXPECT_EQ(symbol, "");
}

TEST(LocationText, Components) {
    std::string text;
    // After the point and the coefficients comes, for each component, the number of the free
    // parameter it follows: 1 writes x, 3 writes z, and 0 leaves the constant alone.
    Format_Location_Text(Vec3{{0, 0.25f, 0}}, Vec3{{1, 0, 1}}, IVec3{{1, 0, 3}}, text);
    EXPECT_EQ(text, "x,1/4,z");
    Format_Location_Text(Vec3{{0.5f, 0, 0}}, Vec3{{-1, 1, 0}}, IVec3{{1, 1, 0}}, text);
    EXPECT_EQ(text, "-x+1/2,x,0");
    // The coefficient 1/2 is cleared by doubling the whole direction, which leaves the line the
    // same.
    Format_Location_Text(Vec3{{0, 0, 0}}, Vec3{{1, 0.5f, 0}}, IVec3{{1, 1, 0}}, text);
    EXPECT_EQ(text, "2x,x,0");
    Format_Location_Text(Vec3{{1.0f / 3, 2.0f / 3, -0.5f}}, Vec3{}, IVec3{}, text);
    EXPECT_EQ(text, "1/3,2/3,-1/2");
    Format_Location_Text(Vec3{{1e-7f, 0, 0}}, Vec3{{1, 0, 0}}, IVec3{{1, 0, 0}}, text);
    EXPECT_EQ(text, "x,0,0");
}

TEST(ComposeOperatorTexts, ProductAndReduction) {
    std::string result;
    // Half plus half gives x+1, which the default reduction brings back to x; false keeps the
    // whole cell.
    Compose_Operator_Texts("x+1/2,y,z", "x+1/2,y,z", result);
    EXPECT_EQ(result, "x,y,z");
    Compose_Operator_Texts("x+1/2,y,z", "x+1/2,y,z", result, true);
    EXPECT_EQ(result, "x,y,z");
    Compose_Operator_Texts("x+1/2,y,z", "x+1/2,y,z", result, false);
    EXPECT_EQ(result, "x+1,y,z");
    // The second operator acts first: the fourfold after the shift moves the shift to y.
    Compose_Operator_Texts("-y,x,z", "x+1/2,y,z", result);
    EXPECT_EQ(result, "-y,x+1/2,z");
    // Here the shift acts last and is not turned, so the half stays on x.
    Compose_Operator_Texts("x+1/2,y,z", "-y,x,z", result);
    EXPECT_EQ(result, "-y+1/2,x,z");

    result = "old";
    Compose_Operator_Texts("x,y,z", "x,y,q", result);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(result, "");
}

// ---------------------------------------------------------------------------------------------
// The element lies where its symbol says: points of the location are fixed by the operator up
// to the screw or glide vector.

struct Parsed_Symbol {
    std::string head;      // "2", "4+", "-4-", "m", "c", "d", "t", "-1", "1"
    std::string vector;    // screw or glide vector text without parentheses, or ""
    std::string location;  // point, line or plane
    std::string point;     // inversion point of a rotoinversion
};

// Splits at the first blank, then takes off an optional vector in parentheses and an optional
// point after a semicolon. From 2 (0,0,1/2) 1/4,0,z come the head 2, the vector 0,0,1/2 and the
// location 1/4,0,z. The symbol 1 has no blank and yields a head alone.
Parsed_Symbol Parse_Symbol(const std::string& s) {
    Parsed_Symbol p;
    std::size_t pos = s.find(' ');
    p.head = s.substr(0, pos);
    if (pos == std::string::npos) return p;
    std::string rest = s.substr(pos + 1);
    if (rest.front() == '(') {
        const std::size_t close = rest.find(')');
        p.vector = rest.substr(1, close - 1);
        // Steps over the parenthesis and the blank after it. A translation such as t (1/2,1/2,0)
        // ends at the parenthesis, where substr would throw for a start past the end.
        rest = close + 2 <= rest.size() ? rest.substr(close + 2) : "";
    }
    const std::size_t semicolon = rest.find("; ");
    p.location = rest.substr(0, semicolon);
    if (semicolon != std::string::npos) p.point = rest.substr(semicolon + 2);
    return p;
}

// The points r x + t for all parameter values. A parameter whose column in r is zero has no
// effect, so three values can be passed to at whatever the dimension.
struct Affine_Set {
    IMat3 r;
    Vec3 t;
    int dimension = 0;
    Vec3 at(float a, float b, float c) const {
        const Vec3 x{{a, b, c}};
        Vec3 y;
        for (int i = 1; i <= 3; ++i) y(i) = r(i, 1) * x(1) + r(i, 2) * x(2) + r(i, 3) * x(3) + t(i);
        return y;
    }
};

// A location text read as the affine map from the free parameters to points.
Affine_Set Read_Location(const std::string& text) {
    Affine_Set s;
    Parse_Operator_Text(text, 1, s.r, &s.t, false);
    EXPECT_FALSE(Symmetry_Error) << text;
    // Counts the letters in use: x,x,x fills one column and is a line, 2x,x,2z fills the first and
    // third and is a plane.
    for (int j = 1; j <= 3; ++j)
        if (s.r(1, j) != 0 || s.r(2, j) != 0 || s.r(3, j) != 0) ++s.dimension;
    return s;
}

Vec3 Read_Vector(const std::string& text) {
    const Affine_Set s = Read_Location(text);
    EXPECT_EQ(s.dimension, 0) << text;
    return s.t;
}

void Expect_Maps(const Sym_Operator_Record& op, const Vec3& p, const Vec3& shift,
                 const std::string& where) {
    // The image is not reduced by whole cells, so the symbol has to fit this very operator and not
    // one that differs by a lattice translation.
    const Vec3 image = Apply_Operator(op, p);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(image(i), p(i) + shift(i), 2e-4f) << where;
}

// The rotation type decides what the symbol must claim: a point for -1, a plane for -2, an axis
// for 2 and above. These share the final check of dimension and shift. Type 1 and the other
// rotoinversions follow rules of their own and return early.
void Check_Element(const Sym_Operator_Record& op, const std::string& where) {
    std::string symbol;
    Get_Symmetry_Element_Op(op, symbol);
    const std::string context = where + " -> " + symbol;
    const Parsed_Symbol s = Parse_Symbol(symbol);
    const int type = Classify_Rotation(op.Rotation);
    const float samples[][3] = {{0, 0, 0}, {0.31f, -0.17f, 0.53f}, {-1.2f, 0.7f, 2.1f}};
    if (type == 1) {
        if (s.head == "1") {
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(op.Translation(i), 0.0f) << context;
        } else {
            ASSERT_EQ(s.head, "t") << context;
            const Vec3 v = Read_Vector(s.vector);
            for (int i = 1; i <= 3; ++i) EXPECT_NEAR(v(i), op.Translation(i), 1e-4f) << context;
        }
        return;
    }
    const Affine_Set location = Read_Location(s.location);
    Vec3 shift;
    int dimension = 1;
    if (type == -1) {
        ASSERT_EQ(s.head, "-1") << context;
        dimension = 0;
    } else if (type == -2) {
        dimension = 2;
        // The letters a, b and c imply half a cell along one axis; a glide that spells out its
        // vector takes the shift from there. A mirror must have no vector.
        if (s.head == "a") shift(1) = 0.5f;
        if (s.head == "b") shift(2) = 0.5f;
        if (s.head == "c") shift(3) = 0.5f;
        if (!s.vector.empty()) shift = Read_Vector(s.vector);
        EXPECT_TRUE(s.head == "m" ? s.vector.empty() : s.head.size() == 1) << context;
    } else if (type >= 2) {
        // Only the order is compared, since 4+ and 4- fix the same points; the sense is tested
        // against the tables further down.
        ASSERT_EQ(s.head.substr(0, 1), std::to_string(type)) << context;
        if (!s.vector.empty()) shift = Read_Vector(s.vector);
    } else {
        ASSERT_EQ(s.head.substr(0, 2), std::to_string(type)) << context;
        // The inversion point is fixed; the axis is fixed by the operator applied twice.
        const Affine_Set point = Read_Location(s.point);
        EXPECT_EQ(point.dimension, 0) << context;
        Expect_Maps(op, point.t, Vec3{}, context);
        // A rotoinversion takes an axis point p + u to p - u, with p the inversion point, so only
        // the second application brings it back.
        const Sym_Operator_Record twice = Multiply_Operators(op, op);
        for (const auto& x : samples)
            Expect_Maps(twice, location.at(x[0], x[1], x[2]), Vec3{}, context);
        EXPECT_EQ(location.dimension, 1) << context;
        return;
    }
    EXPECT_EQ(location.dimension, dimension) << context;
    for (const auto& x : samples) Expect_Maps(op, location.at(x[0], x[1], x[2]), shift, context);
}

TEST(SymmetryElement, LocationsOfEveryOperatorOfEveryGroup) {
    for (int n = 1; n <= 230; ++n) {
        const SpaceGroup_Record g = test_groups::Tabulated_Group(n);
        for (int i = 1; i <= g.Multiplicity; ++i)
            Check_Element(g.Operators(i), std::to_string(n) + ": " + g.Operator_Texts(i));
    }
}

// Direction of the line a location text describes.
IVec3 Direction(std::string_view location) {
    IMat3 r;
    Vec3 t;
    Parse_Operator_Text(location, 1, r, &t, false);
    EXPECT_FALSE(Symmetry_Error) << location;
    IVec3 d;
    // The line uses a single letter, so the sum is just its one nonzero column: 0,0,z gives
    // (0,0,1).
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) d(i) += r(i, j);
    return d;
}

// The kind and sense of rotation agree with the tabulated element symbols of the reference
// operators of m-3m and 6/mmm; the sense is that about the axis direction as written, so it
// turns over where the two write the axis in opposite directions.
TEST(SymmetryElement, KindAndSenseOfTheReferenceOperators) {
    for (bool hexagonal : {false, true}) {
        for (int k = 1; k <= (hexagonal ? 24 : 48); ++k) {
            const std::string_view triplet = hexagonal ? D6h_Op_Triplets(k) : Oh_Op_Triplets(k);
            const std::string table(hexagonal ? D6h_Element_Symbols(k) : Oh_Element_Symbols(k));
            const std::size_t first = table.find_first_not_of(' ');
            std::string kind = table.substr(first, table.find(' ', first) - first);
            std::string symbol;
            Get_Symmetry_Element(detail::Rotation_Of_Triplet(triplet), Vec3{}, symbol);
            const std::size_t blank = symbol.find(' ');
            if (kind.back() == '+' || kind.back() == '-') {
                // Without a semicolon find returns npos and substr simply runs to the end of the
                // text, so 3+ x,x,x and -4+ 0,0,z; 0,0,0 are both handled.
                const IVec3 ours =
                    Direction(symbol.substr(blank + 1, symbol.find(';') - blank - 1));
                const std::size_t open = table.find('(') + 1;
                const IVec3 theirs = Direction(table.substr(open, table.find(')') - open));
                // A negative scalar product means opposite directions. A 3+ about x,x,x is a 3-
                // about -x,-x,-x, so the tabulated sign is exchanged before comparing.
                if (ours(1) * theirs(1) + ours(2) * theirs(2) + ours(3) * theirs(3) < 0)
                    kind.back() = kind.back() == '+' ? '-' : '+';
            }
            EXPECT_EQ(symbol.substr(0, blank), kind) << triplet << " " << symbol;
        }
    }
}

}  // namespace
}  // namespace quarnel
