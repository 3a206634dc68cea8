/*
 * Cross-checks the parallel lists of the cubic (48 entries) and hexagonal (24 entries) holohedries
 * against one another. The coordinate triplets are the reference: each is parsed into an integer
 * matrix, and the other operation lists must agree with that matrix or with the triplet's own
 * text. The main lists share one entry order, so entry k describes the same operation in each of
 * them, while the second-order lists are tied to it by an explicit permutation. The lists are
 * indexed from 1, but the local vectors and arrays from 0, which is where the k - 1 and N / 2
 * offsets come from.
 */
#include "tables/pointgroup_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "support/op_triplets.h"

namespace quarnel {
namespace {

using tables_test::Kind;
using tables_test::Op;

// A text that does not parse is recorded as a failure and replaced by the all-zero Op. Its
// determinant is 0, so Kind gives 0 and the comparisons that follow have a defined value to work
// on.
Op Matrix_Of(std::string_view triplet) {
    std::optional<Op> op = tables_test::Parse_Triplet(triplet);
    EXPECT_TRUE(op) << triplet;
    return op.value_or(Op{});
}

// The width is an upper bound, not an exact size: entries are stored without padding at the end,
// so a trailing blank is an error, while leading blanks are allowed and count towards the width.
template <int N>
void Expect_Widths(const Vec<std::string_view, N>& list, std::size_t width, const char* name) {
    for (int k = 1; k <= N; ++k) {
        EXPECT_LE(list(k).size(), width) << name << " " << k;
        EXPECT_FALSE(list(k).empty()) << name << " " << k;
        EXPECT_NE(list(k).back(), ' ') << name << " " << k;
    }
}

// Kind of operation named by a symbol such as "E", "U(xy)", "C(2x-y-z)_3", "S+_4z", "s_da",
// "C'_21": the letter gives the family, the digit after the underscore the order.
int Kind_Of_Schoenflies_Symbol(std::string_view symbol) {
    // The symbol must hold at least one nonblank character: for an all-blank one find_first_not_of
    // gives npos and substr throws.
    std::string s(Trimmed(symbol.substr(symbol.find_first_not_of(' '))));
    std::size_t underscore = s.find('_');
    // Only one digit directly after the underscore counts: "C(2x-y-z)_3" gives 3 and "C'_21" gives
    // 2, the 1 being an index. "s_da" has a letter there and gives 0, which does no harm because
    // the order is used for C and S alone.
    int order = underscore != std::string::npos && underscore + 1 < s.size() &&
                        std::isdigit(static_cast<unsigned char>(s[underscore + 1]))
                    ? s[underscore + 1] - '0'
                    : 0;
    switch (s[0]) {
        case 'E':
            return 1;
        case 'I':
            return -1;
        case 's':
            return -2;
        case 'U':
            return 2;
        case 'C':
            return order;
        case 'S':
            // S names a rotation combined with a reflection, Kind a rotation combined with the
            // inversion, and the two differ by a half turn. S6 turns by 60 + 180 = 240 degrees and
            // so is -3, S3 by 120 + 180 = 300 and so is -6, and S4 by 90 + 180 = 270 and stays -4.
            return order == 6 ? -3 : order == 4 ? -4 : order == 3 ? -6 : 0;
    }
    return 0;
}

// Kind named by a short symbol such as "4x-1", "2-xy", "-3xyz", "mxy", "21", "m1".
int Kind_Of_Short_Symbol(std::string_view symbol) {
    if (symbol[0] == 'm') return -2;
    // Only a minus in first place marks a rotoinversion: "-3xyz" gives -3, while "2-xy" falls
    // through to the next line and gives 2, its minus belonging to the axis direction.
    if (symbol[0] == '-') return -(symbol[1] - '0');
    return symbol[0] - '0';
}

// A point of the element's location, "( x,2x, 0)" read with the given values of x, y, z.
std::array<int, 3> Location_Point(std::string_view location, std::array<int, 3> xyz) {
    // With x, y, z = 1, 2, 3 the location "( x,2x, 0)" is compacted to "x,2x,0" and gives the
    // point (1, 2, 0).
    std::string s = tables_test::Compact(location);
    std::array<int, 3> p{};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t end = i < 2 ? s.find(',', start) : s.size();
        std::string c = s.substr(start, end - start);
        int sign = 1, factor = 1;
        std::size_t k = 0;
        if (c[k] == '-') sign = -1, ++k;
        // A digit is a multiplier only if something follows it. In "2x" the 2 is consumed here; a
        // lone "0" is left in place for the next line, which reads it as the constant zero.
        if (std::isdigit(static_cast<unsigned char>(c[k])) && k + 1 < c.size())
            factor = c[k++] - '0';
        // Zero is the one constant understood; any other character left here indexes xyz directly
        // and so must be x, y or z.
        p[i] = c[k] == '0' ? 0 : sign * factor * xyz[c[k] - 'x'];
        start = end + 1;
    }
    return p;
}

// Applies the matrix part only and ignores the translation. With sign -1 it applies -W, the
// rotation part of a rotoinversion.
std::array<int, 3> Apply(const Op& w, const std::array<int, 3>& p, int sign = 1) {
    std::array<int, 3> q{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q[i] += sign * w(i, j) * p[j];
    return q;
}

// The triple product a . (b x c), positive when a, b, c form a right-handed set in the sense of
// the cell axes.
int Det3(const std::array<int, 3>& a, const std::array<int, 3>& b, const std::array<int, 3>& c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Checks a symmetry-element symbol such as " 3+ ( x,-x,-x)" or "-4- ( 0, y, 0)" against the
// matrix: the kind, the location (fixed by W for rotations and mirrors, by -W for rotoinversion
// axes) and the sense of rotation of the rotation part.
void Expect_Element_Symbol(const Op& w, std::string_view symbol, int k) {
    SCOPED_TRACE("entry " + std::to_string(k) + " \"" + std::string(symbol) + "\"");
    std::string type(Trimmed(symbol.substr(0, 3)));
    type.erase(0, type.find_first_not_of(' '));
    // The type has lost its blanks by now, so " 3+" is read as "3+" and gives 3, and "-4-" gives
    // -4; its last character stays available as the sense of rotation.
    int kind = type == "m" ? -2 : (type[0] == '-' ? -(type[1] - '0') : type[0] - '0');
    // A fatal assertion leaves this helper but not the calling test, so the remaining entries are
    // still checked.
    ASSERT_EQ(Kind(w), kind);
    // The identity and the inversion have no axis or plane, and their symbol ends after the three
    // characters of the type.
    if (kind == 1 || kind == -1) {
        EXPECT_EQ(symbol.size(), 3u);
        return;
    }
    ASSERT_GT(symbol.size(), 4u);
    const std::string_view location = symbol.substr(4);
    // A rotoinversion of order 3, 4 or 6 reverses the points of its axis, so -W is what fixes
    // them. A mirror, kind -2, keeps its plane point by point and is tested with W itself.
    const int sign = kind < -2 ? -1 : 1;
    // A mirror's location is a plane, and one point could also lie on a wrong plane. The two value
    // sets give independent points, such as (1, 2, 0) and (5, -7, 0) for "x,y,0".
    for (std::array<int, 3> xyz : {std::array<int, 3>{1, 2, 3}, std::array<int, 3>{5, -7, 11}}) {
        std::array<int, 3> p = Location_Point(location, xyz);
        EXPECT_EQ(Apply(w, p, sign), p);
    }
    if (std::abs(kind) >= 3) {
        const std::array<int, 3> u = Location_Point(location, {1, 1, 1});
        const std::array<std::array<int, 3>, 3> basis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        for (const auto& v : basis) {
            // For a turn of less than 180 degrees about u, the triple of u, v and the image of v
            // is right-handed when the turn is positive. For 4+ about z, v = (1, 0, 0) goes to (0,
            // 1, 0) and the determinant is 1. A basis vector lying on the axis gives 0 and decides
            // nothing, so the next one is tried.
            const int turn = Det3(u, v, Apply(w, v, sign));
            if (turn == 0) continue;
            EXPECT_EQ(turn > 0 ? '+' : '-', type.back());
            break;
        }
    }
}

// The order being checked is the identity first, the inversion at entry N / 2 + 1 (25 of 48), and
// each entry of the second half equal to minus its partner in the first half.
template <int N>
void Expect_Reference_Order(const Vec<std::string_view, N>& triplets) {
    std::vector<Op> ops;
    for (int k = 1; k <= N; ++k) ops.push_back(Matrix_Of(triplets(k)));
    EXPECT_EQ(Kind(ops[0]), 1);
    EXPECT_EQ(Kind(ops[N / 2]), -1);
    for (int k = 0; k < N / 2; ++k) {
        std::array<int, 9> minus = ops[k].w;
        for (int& x : minus) x = -x;
        EXPECT_EQ(ops[k + N / 2].w, minus) << k + 1;
    }
    // The operations are distinct and closed under products: the whole holohedry.
    std::set<Op> group(ops.begin(), ops.end());
    // Op compares by matrix and then by translation, so a repeated triplet leaves the set smaller
    // than N. The size check has to go with the closure check, since a smaller subgroup written
    // twice would be closed too.
    EXPECT_EQ(group.size(), static_cast<std::size_t>(N));
    for (const Op& a : ops)
        for (const Op& b : ops) EXPECT_TRUE(group.count(tables_test::Product(a, b)));
}

TEST(PointGroupLists, MainListsDescribeTheSameOperationEntryByEntry) {
    Expect_Reference_Order(Oh_Op_Triplets);
    Expect_Reference_Order(D6h_Op_Triplets);
    for (int k = 1; k <= 48; ++k) {
        const Op w = Matrix_Of(Oh_Op_Triplets(k));
        Expect_Element_Symbol(w, Oh_Element_Symbols(k), k);
        EXPECT_EQ(Kind_Of_Schoenflies_Symbol(Oh_Symbols_Long(k)), Kind(w)) << k;
        EXPECT_EQ(Kind_Of_Schoenflies_Symbol(Oh_Symbols_Short(k)), Kind(w)) << k;
    }
    for (int k = 1; k <= 24; ++k) {
        const Op w = Matrix_Of(D6h_Op_Triplets(k));
        Expect_Element_Symbol(w, D6h_Element_Symbols(k), k);
        EXPECT_EQ(Kind_Of_Schoenflies_Symbol(D6h_Symbols_Long(k)), Kind(w)) << k;
        EXPECT_EQ(Kind_Of_Schoenflies_Symbol(D6h_Symbols_Short(k)), Kind(w)) << k;
    }
    // Entry 15 takes (1, 0, 0) to (0, -1, 0), a negative quarter turn about z, hence "4-" in the
    // symbol of the same entry.
    EXPECT_EQ(Oh_Op_Triplets(15), "( y,-x, z)");
    EXPECT_EQ(Oh_Element_Symbols(15), " 4- ( 0, 0, z)");
    EXPECT_EQ(Oh_Element_Symbols(16), " 4+ ( 0, 0, z)");
    // Kind_Of_Schoenflies_Symbol looks at the first letter and one digit only, so the mark between
    // them is held by this exact text.
    EXPECT_EQ(D6h_Symbols_Short(10), "C`_23");
}

template <int N>
void Expect_Labels(const Vec<std::string_view, N>& labels) {
    std::set<std::string> expected, found;
    for (int k = 1; k <= N; ++k) {
        std::string label = "h" + std::to_string(k);
        // Labels are right-aligned in three characters: " h1" but "h48". Both sides are sets, so
        // the order within the list is free, while a duplicate or missing label makes them differ.
        expected.insert(std::string(3 - label.size(), ' ') + label);
        found.insert(std::string(labels(k)));
    }
    EXPECT_EQ(found, expected);
}

TEST(PointGroupLists, LabelsRunThroughEachHolohedryOnce) {
    Expect_Labels(Oh_H_Labels);
    Expect_Labels(D6h_H_Labels);
}

std::string With_Prefix(std::string_view text, char prefix) {
    std::string out;
    for (char c : text) {
        if (c >= 'x' && c <= 'z') out += prefix;
        out += c;
    }
    return out;
}

// Hexagonal forms widen the first two components to 6 characters (right-aligned when the
// triplet's component is) and the third to 3.
std::string Hexagonal_Form(std::string_view triplet, char prefix) {
    // The brackets are cut by position and the blanks kept, because the blanks of each component
    // decide its alignment below.
    std::string inner(triplet.substr(1, triplet.size() - 2));
    std::vector<std::string> parts;
    for (std::size_t p = 0, q;; p = q + 1) {
        q = inner.find(',', p);
        parts.push_back(inner.substr(p, q == std::string::npos ? q : q - p));
        if (q == std::string::npos) break;
    }
    auto widen = [prefix](const std::string& c, std::size_t width) {
        std::string s = With_Prefix(c, prefix);
        // A component counts as right-aligned when it has a blank in front and none behind. With
        // prefix M, "( x  , x-y,-z)" gives " Mx  ", padded behind to " Mx   ", then " Mx-My",
        // which already has 6 characters, and "-Mz".
        const bool right = c.front() == ' ' && c.back() != ' ';
        // The prefixed component must not be longer than the width, as the difference is unsigned.
        std::string pad(width - s.size(), ' ');
        return right ? pad + s : s + pad;
    };
    return std::string(Trimmed("(" + widen(parts[0], 6) + "," + widen(parts[1], 6) + "," +
                               widen(parts[2], 3) + ")"));
}

TEST(PointGroupLists, MomentAndDisplacementFormsFollowTheTriplets) {
    for (int k = 1; k <= 48; ++k) {
        EXPECT_EQ(Oh_Magnetic_Forms(k), With_Prefix(Oh_Op_Triplets(k), 'M')) << k;
        EXPECT_EQ(Oh_Displacement_Forms(k), With_Prefix(Oh_Op_Triplets(k), 'D')) << k;
    }
    for (int k = 1; k <= 24; ++k) {
        EXPECT_EQ(D6h_Magnetic_Forms(k), Hexagonal_Form(D6h_Op_Triplets(k), 'M')) << k;
        EXPECT_EQ(D6h_Displacement_Forms(k), Hexagonal_Form(D6h_Op_Triplets(k), 'D')) << k;
    }
    EXPECT_EQ(Oh_Magnetic_Forms(25), "(-Mx,-My,-Mz)");
    EXPECT_EQ(Oh_Displacement_Forms(48), "( Dz, Dy, Dx)");
    EXPECT_EQ(D6h_Magnetic_Forms(1), "( Mx   ,    My, Mz)");
    EXPECT_EQ(D6h_Magnetic_Forms(2), "(   -My, Mx-My, Mz)");
    EXPECT_EQ(D6h_Displacement_Forms(3), "(-Dx+Dy,-Dx   , Dz)");
}

template <int N, std::size_t M>
void Expect_Second_Order(const Vec<std::string_view, N>& texts,
                         const Vec<std::string_view, N>& symbols,
                         const Vec<std::string_view, N>& triplets,
                         const std::array<int, M>& reference) {
    // N is an int parameter of Vec and M a size_t parameter of std::array, so they are deduced
    // separately and their equality has to be stated.
    static_assert(M == N);
    std::set<int> seen(reference.begin(), reference.end());
    // N distinct integers with smallest 1 and largest N are a permutation of 1..N, so no reference
    // entry is skipped or used twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), N);
    for (int e = 1; e <= N; ++e) {
        EXPECT_EQ(texts(e), tables_test::Compact(triplets(reference[e - 1]))) << e;
        EXPECT_EQ(Kind_Of_Short_Symbol(symbols(e)), Kind(Matrix_Of(texts(e)))) << e;
    }
}

TEST(PointGroupLists, SecondOrderListsNameTheSameOperations) {
    // Entry of the reference order holding each operation of the second order.
    const std::array<int, 48> oh = {1,  20, 17, 21, 23, 16, 15, 4,  3,  2,  13, 14, 18, 19, 22, 24,
                                    5,  9,  10, 7,  12, 6,  11, 8,  25, 44, 41, 45, 47, 40, 39, 28,
                                    27, 26, 37, 38, 42, 43, 46, 48, 29, 33, 34, 31, 36, 30, 35, 32};
    // In both arrays the second half repeats the first raised by N / 2: 1, 6, 2 here become 13,
    // 18, 14. Changing an entry means changing its partner.
    const std::array<int, 24> d6h = {1,  6,  2,  4,  3,  5,  8,  7,  9,  12, 11, 10,
                                     13, 18, 14, 16, 15, 17, 20, 19, 21, 24, 23, 22};
    Expect_Second_Order(Oh_Op_Texts, Oh_Short_Symbols, Oh_Op_Triplets, oh);
    Expect_Second_Order(D6h_Op_Texts, D6h_Short_Symbols, D6h_Op_Triplets, d6h);
}

TEST(PointGroupLists, EntriesFitTheirWidths) {
    Expect_Widths(Oh_Op_Triplets, Oh_Op_Triplet_Width, "Oh_Op_Triplets");
    Expect_Widths(Oh_Element_Symbols, Oh_Element_Symbol_Width, "Oh_Element_Symbols");
    Expect_Widths(Oh_Symbols_Long, Oh_Symbol_Long_Width, "Oh_Symbols_Long");
    Expect_Widths(Oh_Symbols_Short, Oh_Symbol_Short_Width, "Oh_Symbols_Short");
    Expect_Widths(Oh_H_Labels, H_Label_Width, "Oh_H_Labels");
    Expect_Widths(Oh_Magnetic_Forms, Form_Width, "Oh_Magnetic_Forms");
    Expect_Widths(Oh_Displacement_Forms, Form_Width, "Oh_Displacement_Forms");
    Expect_Widths(D6h_Op_Triplets, D6h_Op_Triplet_Width, "D6h_Op_Triplets");
    Expect_Widths(D6h_Element_Symbols, D6h_Element_Symbol_Width, "D6h_Element_Symbols");
    Expect_Widths(D6h_Symbols_Long, D6h_Symbol_Long_Width, "D6h_Symbols_Long");
    Expect_Widths(D6h_Symbols_Short, D6h_Symbol_Short_Width, "D6h_Symbols_Short");
    Expect_Widths(D6h_H_Labels, H_Label_Width, "D6h_H_Labels");
    Expect_Widths(D6h_Magnetic_Forms, Form_Width, "D6h_Magnetic_Forms");
    Expect_Widths(D6h_Displacement_Forms, Form_Width, "D6h_Displacement_Forms");
    Expect_Widths(Oh_Op_Texts, Oh_Op_Text_Width, "Oh_Op_Texts");
    Expect_Widths(Oh_Short_Symbols, Oh_Short_Symbol_Width, "Oh_Short_Symbols");
    Expect_Widths(D6h_Op_Texts, D6h_Op_Text_Width, "D6h_Op_Texts");
    Expect_Widths(D6h_Short_Symbols, D6h_Short_Symbol_Width, "D6h_Short_Symbols");
    Expect_Widths(Crystal_System_Names, Crystal_System_Name_Width, "Crystal_System_Names");
    Expect_Widths(Centring_Descriptions, Centring_Description_Width, "Centring_Descriptions");
}

TEST(PointGroupLists, CrystalSystemsAndCentrings) {
    EXPECT_EQ(Crystal_System_Names(1), "Triclinic");
    EXPECT_EQ(Crystal_System_Names(5), "Trigonal");
    EXPECT_EQ(Crystal_System_Names(7), "Cubic");
    const std::string letters = "PABCIRFZ";
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(Centring_Descriptions(k).substr(0, 4), std::string("  ") + letters[k - 1] + ":")
            << k;
    EXPECT_EQ(Centring_Descriptions(1), "  P: { 000 }");
    // Together with the upper bound checked in EntriesFitTheirWidths, this makes the constant
    // exactly the length of the longest description.
    EXPECT_EQ(Centring_Descriptions(7).size(), Centring_Description_Width);
}

}  // namespace
}  // namespace quarnel
