/*
 * Checks the search for twofold axes and the conventional cell derived from them. A test builds a
 * cell, often the primitive cell of a centred lattice, and Conventional_Of runs the search with a
 * tolerance of 3, hands the record to Find_Conventional_Cell and maps the original cell through
 * the returned matrix as a cross-check. The number of axes narrows down the lattice: 9 for cubic,
 * 7 for hexagonal, 5 for tetragonal, 3 for rhombohedral or orthorhombic, 1 for monoclinic.
 */
#include "crystal/cell_twofold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cell_test_support.h"
#include "crystal/cell_reduction.h"

using namespace quarnel;
using cell_test::Expect_Parameters;
using cell_test::Make_Cell;
using cell_test::Params;

namespace {

// Integer arithmetic keeps this exact. For a matrix that starts from a primitive cell the result
// is the number of lattice points in the conventional cell, such as 4 for F and 2 for I.
int Determinant(const IMat3& m) {
    return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
           m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
           m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
}

Mat3 To_Real(const IMat3& m) {
    Mat3 f;
    for (int k = 0; k < 9; ++k) f.m[k] = static_cast<float>(m.m[k]);
    return f;
}

// Gathers the results of both steps. The count comes from the search and is filled in even when no
// conventional cell is found.
struct Conventional {
    int count;
    std::string text;
    bool ok;
    Cell_Type cell;
    IMat3 trans;
};

Conventional Conventional_Of(const Cell_Type& cell) {
    Twofold_Axes_Record tw;
    Search_Twofold_Axes(cell, 3.0f, tw);
    Conventional c{tw.Count, "", false, {}, {}};
    Find_Conventional_Cell(tw, c.cell, c.trans, c.text, c.ok);
    // On failure there is no conventional cell to compare with, so the mapping is checked after
    // success alone. Comparing a, b and c in order also catches a matrix whose rows are permuted
    // against the reported cell.
    if (c.ok) {
        // The matrix carries the searched cell onto the conventional one.
        Cell_Type mapped;
        Transform_Cell(cell, To_Real(c.trans), mapped);
        EXPECT_FALSE(Metrics_Error);
        Expect_Parameters(mapped,
                          {c.cell.Lengths(1), c.cell.Lengths(2), c.cell.Lengths(3),
                           c.cell.Angles(1), c.cell.Angles(2), c.cell.Angles(3)},
                          1e-3, 1e-2);
    }
    return c;
}

// Drops the matrix to the primitive cell on purpose, so the search has to rediscover the centring
// from the bare lattice.
Cell_Type Primitive_Of(const char* centring, const Params& conventional) {
    Cell_Type prim;
    Mat3 m;
    Get_Primitive_Cell(centring, Make_Cell(conventional), prim, m);
    return prim;
}

}  // namespace

TEST(Search_Twofold_Axes, CubicCellHasNineAxesShortestFirst) {
    Twofold_Axes_Record tw;
    Search_Twofold_Axes(Make_Cell({4, 4, 4, 90, 90, 90}), 3.0f, tw);
    ASSERT_EQ(tw.Count, 9);
    EXPECT_EQ(tw.Tolerance, 3.0f);
    for (int i = 1; i <= 9; ++i) {
        // Three axes run along the cube edges, of length 4, and six along the face diagonals, of
        // length 4 sqrt(2). The edges must come first.
        EXPECT_NEAR(tw.Lengths(i), i <= 3 ? 4.0f : 5.656854f, 1e-5) << i;
        // Each axis is parallel to its reciprocal direction with a small index product.
        const int dot = tw.Direct_Indices(1, i) * tw.Reciprocal_Indices(1, i) +
                        tw.Direct_Indices(2, i) * tw.Reciprocal_Indices(2, i) +
                        tw.Direct_Indices(3, i) * tw.Reciprocal_Indices(3, i);
        // The stored product carries no sign. It is 1 for an edge, [100] with (100), and 2 for a
        // diagonal, [110] with (110).
        EXPECT_EQ(std::abs(dot), tw.Index_Products(i));
        EXPECT_TRUE(tw.Index_Products(i) == 1 || tw.Index_Products(i) == 2);
        EXPECT_NEAR(tw.Angles(i), 0.0f, 1e-3);
    }
}

TEST(Search_Twofold_Axes, OrthorhombicAxesInLengthOrder) {
    const Cell_Type cell = Make_Cell({3, 4, 5, 90, 90, 90});
    Twofold_Axes_Record tw;
    Search_Twofold_Axes(cell, 3.0f, tw);
    ASSERT_EQ(tw.Count, 3);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(tw.Direct_Indices(k, i), i == k ? 1 : 0);
    // Compared exactly, since the record should hold the cell's own vectors and not recomputed
    // ones.
    EXPECT_EQ(tw.Cell_Vectors, cell.Cr_Orth_cel);

    const Conventional c = Conventional_Of(cell);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Orthorhombic, Primitive cell");
    // The axes 3, 4, 5 are already orthogonal and in ascending order, so nothing has to be
    // exchanged.
    EXPECT_EQ(c.trans, IMat3::identity());
}

TEST(Find_Conventional_Cell, CubicLattices) {
    Conventional c = Conventional_Of(Make_Cell({4, 4, 4, 90, 90, 90}));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Cubic, Primitive cell");
    EXPECT_EQ(Determinant(c.trans), 1);

    // The rhombohedral primitive cell of the F lattice.
    c = Conventional_Of(Make_Cell({4, 4, 4, 60, 60, 60}));
    EXPECT_EQ(c.count, 9);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Cubic, F-centred cell");
    EXPECT_EQ(Determinant(c.trans), 4);
    Expect_Parameters(c.cell, {5.656854, 5.656854, 5.656854, 90, 90, 90});

    c = Conventional_Of(Primitive_Of("F", {5, 5, 5, 90, 90, 90}));
    EXPECT_EQ(c.text, "Cubic, F-centred cell");
    Expect_Parameters(c.cell, {5, 5, 5, 90, 90, 90});

    c = Conventional_Of(Primitive_Of("I", {5, 5, 5, 90, 90, 90}));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Cubic, I-centred cell");
    EXPECT_EQ(Determinant(c.trans), 2);
    Expect_Parameters(c.cell, {5, 5, 5, 90, 90, 90});
}

TEST(Find_Conventional_Cell, HexagonalAndRhombohedralLattices) {
    // A hexagonal P lattice given by a skewed basis.
    Cell_Type skewed;
    // The new axes are a, a + b and b + c. The determinant is 1, so the lattice is the same and
    // still primitive, but its sixfold axis no longer lies along a cell edge.
    Transform_Cell(Make_Cell({3, 3, 5, 90, 90, 120}),
                   Mat3::from_rows({{1, 0, 0}, {1, 1, 0}, {0, 1, 1}}), skewed);
    Conventional c = Conventional_Of(skewed);
    EXPECT_EQ(c.count, 7);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Hexagonal, Primitive cell");
    Expect_Parameters(c.cell, {3, 3, 5, 90, 90, 120});

    // The rhombohedral primitive cell of a hexagonal R lattice.
    c = Conventional_Of(Primitive_Of("R", {3, 3, 10, 90, 90, 120}));
    // An orthorhombic lattice has three axes as well, so the count alone does not settle the
    // answer.
    EXPECT_EQ(c.count, 3);
    EXPECT_TRUE(c.ok);
    // Just the beginning of the text is fixed. A find position of 0 means that the string starts
    // with the word.
    EXPECT_EQ(c.text.rfind("Rhombohedral, ", 0), 0u) << c.text;
    EXPECT_EQ(Determinant(c.trans), 3);
    Expect_Parameters(c.cell, {3, 3, 10, 90, 90, 120});
}

TEST(Find_Conventional_Cell, TetragonalOrthorhombicAndMonoclinicLattices) {
    Conventional c = Conventional_Of(Make_Cell({4, 4, 6, 90, 90, 90}));
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(c.text, "Tetragonal, Primitive cell");
    Expect_Parameters(c.cell, {4, 4, 6, 90, 90, 90});

    c = Conventional_Of(Primitive_Of("I", {4, 4, 6, 90, 90, 90}));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Tetragonal, I-centred cell");
    Expect_Parameters(c.cell, {4, 4, 6, 90, 90, 90});

    c = Conventional_Of(Primitive_Of("C", {4, 6, 9, 90, 90, 90}));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Orthorhombic, C-centred cell");
    Expect_Parameters(c.cell, {4, 6, 9, 90, 90, 90});

    c = Conventional_Of(Make_Cell({5, 6, 7, 90, 100, 90}));
    EXPECT_EQ(c.count, 1);
    EXPECT_TRUE(c.ok);
    // This text spells "primitive" with a small p, unlike the other systems, and the comparison is
    // exact.
    EXPECT_EQ(c.text, "Monoclinic, primitive cell");
    Expect_Parameters(c.cell, {5, 6, 7, 90, 100, 90});

    Cell_Type sheared;
    // Replacing c by a + c gives an edge of about 7.86 and a beta of about 61.2 degrees. The
    // search has to undo this and return the cell with beta = 100.
    Transform_Cell(Make_Cell({5, 6, 7, 90, 100, 90}),
                   Mat3::from_rows({{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}), sheared);
    c = Conventional_Of(sheared);
    EXPECT_EQ(c.text, "Monoclinic, primitive cell");
    Expect_Parameters(c.cell, {5, 6, 7, 90, 100, 90});

    c = Conventional_Of(Primitive_Of("C", {5, 6, 7, 90, 100, 90}));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.text, "Monoclinic, C-centred cell");
    Expect_Parameters(c.cell, {5, 6, 7, 90, 100, 90});
}

TEST(Find_Conventional_Cell, WrongAxisCountsFail) {
    Conventional c = Conventional_Of(Make_Cell({5.1, 6.3, 7.7, 77, 103, 112}));
    EXPECT_EQ(c.count, 0);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.text, "Wrong number of two-fold axes!   0");
    EXPECT_EQ(c.trans, IMat3::identity());

    // Two axes alone (a record built by hand) name no lattice.
    Twofold_Axes_Record tw;
    Search_Twofold_Axes(Make_Cell({3, 4, 5, 90, 90, 90}), 3.0f, tw);
    // The search itself finds three axes. Lowering the count leaves a record that is valid in
    // every other respect, so the refusal comes from the number.
    tw.Count = 2;
    Cell_Type cell;
    IMat3 m;
    std::string text;
    bool ok = true;
    Find_Conventional_Cell(tw, cell, m, text, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "Wrong number of two-fold axes!   2");

    // A cell that was never set up has no lattice to search.
    Search_Twofold_Axes(Cell_Type{}, 3.0f, tw);
    EXPECT_TRUE(Metrics_Error);
    EXPECT_EQ(tw.Count, 0);
}
