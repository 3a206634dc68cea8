/*
 * Exercises three lattice routines: building the centring translations from a symbol, testing
 * whether a vector is a translation of a lattice, and naming a set of translations by a letter.
 * Make_Centring_Vectors delivers its result through shared state (letter, index, point count,
 * translations, error flag and text), so the tests read that state before the next call replaces
 * it. Test_Lattice_Vector depends on the same state when asked about "Z", which makes the order of
 * calls matter there. The naming routine is checked through its arguments alone.
 */
#include "symmetry/symmetry_lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "symmetry/symmetry_record.h"

namespace quarnel {
namespace {

using Twelfths = std::tuple<int, int, int>;

// The current lattice in twelfths of the cell, in stored order.
std::vector<Twelfths> Current_Lattice() {
    std::vector<Twelfths> out;
    for (int j = 1; j <= Lattice_Point_Count; ++j) {
        const Vec3& t = Lattice_Translations(j);
        // Halves and thirds become the whole numbers 6, 4 and 8, so lattices can be compared
        // exactly although a third has no exact float value. Rounding matters: a product just
        // below 4 must give 4, where a plain cast would cut it to 3.
        out.emplace_back(int(std::lround(12 * t(1))), int(std::lround(12 * t(2))),
                         int(std::lround(12 * t(3))));
    }
    return out;
}

// The array is 1-based and exactly as long as the list, which lets a test announce more
// translations than the array holds.
Array<Vec3, 1> List(std::initializer_list<Vec3> vectors) {
    Array<Vec3, 1> a(static_cast<int>(vectors.size()));
    int k = 1;
    for (const Vec3& v : vectors) a(k++) = v;
    return a;
}

// The centring translations of each lattice letter as the textbook lists them, in twelfths.
TEST(MakeCentringVectors, EveryLetterGivesItsTextbookTranslations) {
    struct Case {
        std::string symbol;
        char letter;
        int index;
        std::vector<Twelfths> points;
    };
    // The later rows show how a symbol is read: leading blanks and a minus sign are skipped, the
    // first letter counts in either case, and the rest is ignored. So "  -i 4 2" gives the
    // body-centred lattice with index 5.
    const Case cases[] = {
        {"P", 'P', 1, {{0, 0, 0}}},
        {"A", 'A', 2, {{0, 0, 0}, {0, 6, 6}}},
        {"B", 'B', 3, {{0, 0, 0}, {6, 0, 6}}},
        {"C", 'C', 4, {{0, 0, 0}, {6, 6, 0}}},
        {"I", 'I', 5, {{0, 0, 0}, {6, 6, 6}}},
        {"R 3", 'R', 6, {{0, 0, 0}, {8, 4, 4}, {4, 8, 8}}},
        {"F", 'F', 7, {{0, 0, 0}, {6, 6, 0}, {6, 0, 6}, {0, 6, 6}}},
        {"-P", 'P', 1, {{0, 0, 0}}},
        {"p", 'P', 1, {{0, 0, 0}}},
        {"c", 'C', 4, {{0, 0, 0}, {6, 6, 0}}},
        {"C m c m", 'C', 4, {{0, 0, 0}, {6, 6, 0}}},
        {"  -i 4 2", 'I', 5, {{0, 0, 0}, {6, 6, 6}}},
    };
    for (const Case& c : cases) {
        Make_Centring_Vectors(c.symbol);
        EXPECT_FALSE(Symmetry_Error) << c.symbol;
        EXPECT_EQ(Lattice_Letter, std::string(1, c.letter)) << c.symbol;
        EXPECT_EQ(Lattice_Index, c.index) << c.symbol;
        EXPECT_EQ(Current_Lattice(), c.points) << c.symbol;
    }
    // Rounding to twelfths hides small deviations, so the thirds are also compared as float
    // quotients.
    Make_Centring_Vectors("R");
    EXPECT_EQ(Lattice_Translations(2), (Vec3{{2.0f / 3, 1.0f / 3, 1.0f / 3}}));
}

TEST(MakeCentringVectors, CallerSuppliedZLattice) {
    Make_Centring_Vectors("X", 1, nullptr);
    EXPECT_TRUE(Symmetry_Error);
    const Array<Vec3, 1> one = List({Vec3{{0.5f, 0, 0}}});
    // The same unconventional letter is accepted once vectors come with it, and it is stored as Z.
    Make_Centring_Vectors("X", 1, &one);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(Lattice_Letter, "Z");
    EXPECT_EQ(Lattice_Index, 8);
    // The origin counts as the first point, so one supplied translation makes two, with the
    // supplied one at index 2.
    EXPECT_EQ(Lattice_Point_Count, 2);
    EXPECT_EQ(Lattice_Translations(2), (Vec3{{0.5f, 0, 0}}));

    // The translations are taken as given, not reduced into the cell.
    const Array<Vec3, 1> two = List({Vec3{{0.25f, 0.25f, 0.25f}}, Vec3{{1.5f, -0.5f, 0}}});
    Make_Centring_Vectors("z", 2, &two);
    EXPECT_EQ(Lattice_Point_Count, 3);
    EXPECT_EQ(Lattice_Translations(3), (Vec3{{1.5f, -0.5f, 0}}));
}

TEST(MakeCentringVectors, FailuresLeaveTheOriginAlone) {
    // Gives the index a known value, 5, before the failing call, to tell what a failure resets
    // from what it leaves.
    Make_Centring_Vectors("I");
    Make_Centring_Vectors("Z");
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Unconventional Lattice Symbol Z needs centring vectors");
    EXPECT_EQ(Lattice_Point_Count, 1);
    EXPECT_EQ(Lattice_Index, 5);  // keeps its former value

    const Array<Vec3, 1> one = List({Vec3{{0.5f, 0, 0}}});
    Make_Centring_Vectors("Z", 3, &one);  // fewer translations than announced
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Lattice_Point_Count, 1);

    // The origin takes one place, so Max_Lattice_Points - 1 translations are the most that fit.
    // The array holds one more than that, so the second call is refused for lack of room and not
    // for a short array.
    Array<Vec3, 1> many(Max_Lattice_Points);
    Make_Centring_Vectors("Z", Max_Lattice_Points - 1, &many);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(Lattice_Point_Count, Max_Lattice_Points);
    Make_Centring_Vectors("Z", Max_Lattice_Points, &many);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Lattice_Point_Count, 1);

    // An unknown letter is still stored, in the case in which it was written.
    Make_Centring_Vectors("q 2");
    EXPECT_EQ(Symmetry_Error_Text, "Wrong Lattice Symbol q");
    EXPECT_EQ(Lattice_Letter, "q");
    // Skipping blanks and minus signs leaves no letter here; the lattice letter becomes blank and
    // the origin remains the sole point.
    Make_Centring_Vectors(" - - ");
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Wrong Lattice Symbol");  // followed by a blank
    EXPECT_EQ(Lattice_Letter, " ");
    EXPECT_EQ(Lattice_Point_Count, 1);
    EXPECT_EQ(Lattice_Translations(1), Vec3{});

    Make_Centring_Vectors("P");
    EXPECT_FALSE(Symmetry_Error);
}

TEST(TestLatticeVector, AcceptsTheTranslationsOfEachLattice) {
    struct Case {
        Vec3 v;
        const char* letter;
        bool expected;
    };
    // A vector passes if it differs from a lattice translation by whole cells: (1.5,-0.5,2) is
    // (1/2,1/2,0) plus (1,-1,2). Unlike in Make_Centring_Vectors, the whole letter text counts:
    // trailing blanks do no harm, but "R 3" and " C" do not stand for R and C. Whole-cell vectors
    // pass even with the text "anything".
    const Case cases[] = {
        {{{0.5f, 0.5f, 0}}, "C", true},
        {{{1.5f, -0.5f, 2}}, "c", true},
        {{{0.5f, 0.5f, 0}}, "P", false},
        {{{0, 0, 1}}, "P", true},
        {{{-3, 2, 0}}, "anything", true},
        {{{1.0f / 3, 2.0f / 3, 2.0f / 3}}, "R", true},
        {{{-1.0f / 3, 1.0f / 3, 1.0f / 3}}, "R", true},  // (2/3, 1/3, 1/3) - (1, 0, 0)
        {{{1.0f / 3, 2.0f / 3, 2.0f / 3}}, "R 3", false},
        {{{2.0f / 3, 2.0f / 3, 1.0f / 3}}, "R", false},
        {{{0.5f, 0, 0.5f}}, "F", true},
        {{{0.5f, 0.5f, 0.5f}}, "F", false},
        {{{0.5f, 0.5f, 0.5f}}, "I", true},
        {{{0, 0.5f, 1.5f}}, "A", true},
        {{{0.5f, 0, -0.5f}}, "b", true},
        {{{0.5f, 0, 0}}, "B", false},
        {{{0.5f, 0.5f, 0}}, "C   ", true},
        {{{0.5f, 0.5f, 0}}, " C", false},
        {{{0.5f + 4e-6f, 0.5f, 0}}, "C", true},  // within the tolerance of the mathematics
        {{{0.5f + 1e-4f, 0.5f, 0}}, "C", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Test_Lattice_Vector(c.v, c.letter), c.expected)
            << c.letter << " (" << c.v(1) << "," << c.v(2) << "," << c.v(3) << ")";
}

TEST(TestLatticeVector, ZUsesTheCurrentLattice) {
    const Array<Vec3, 1> t = List({Vec3{{0.25f, 0.25f, 0.25f}}});
    Make_Centring_Vectors("Z", 1, &t);
    // Subtracting the stored (1/4,1/4,1/4) leaves (1,0,-1), a whole-cell translation. Only the
    // capital Z refers to the current lattice, although other letters work in lower case.
    EXPECT_TRUE(Test_Lattice_Vector(Vec3{{1.25f, 0.25f, -0.75f}}, "Z"));
    EXPECT_FALSE(Test_Lattice_Vector(Vec3{{1.25f, 0.25f, -0.75f}}, "z"));
    EXPECT_FALSE(Test_Lattice_Vector(Vec3{{0.5f, 0.5f, 0.5f}}, "Z"));
    // Replacing the current lattice withdraws the quarter translation, so the same letter now
    // refuses it.
    Make_Centring_Vectors("P");
    EXPECT_FALSE(Test_Lattice_Vector(Vec3{{0.25f, 0.25f, 0.25f}}, "Z"));
}

TEST(LatticeLetterFromCentring, NamesConventionalSets) {
    struct Case {
        std::vector<Vec3> t;
        const char* letter;
    };
    // Two face centrings are enough for F, since their sum gives the third modulo the cell.
    // Vectors are compared as given: (-1/2,1/2,0) is named Z although it equals the C translation
    // modulo the cell.
    const Case cases[] = {
        {{}, "P"},
        {{{{0, 0.5f, 0.5f}}}, "A"},
        {{{{0.5f, 0, 0.5f}}}, "B"},
        {{{{0.51f, 0.5f, 0}}}, "C"},  // matched within 1/24
        {{{{0.5f, 0.5f, 0.5f}}}, "I"},
        {{{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, {{1.0f / 3, 2.0f / 3, 2.0f / 3}}}, "R"},
        {{{{0.5f, 0.5f, 0}}, {{0.5f, 0, 0.5f}}}, "F"},
        {{{{0.5f, 0.5f, 0}}, {{0.5f, 0, 0.5f}}, {{0, 0.5f, 0.5f}}}, "F"},
        {{{{0.5f, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0}}}, "I"},
        {{{{-0.5f, 0.5f, 0}}}, "Z"},
        {{{{0.5f, 0, 0}}}, "Z"},
        {{{{0.5f, 0.5f, 0}}, {{0.25f, 0, 0}}}, "Z"},
        {{{{0.5f, 0.5f, 0}}, {{0.5f, 0, 0.5f}}, {{0, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.5f}}}, "Z"},
    };
    for (const Case& c : cases) {
        Array<Vec3, 1> list(static_cast<int>(c.t.size()));
        for (int k = 1; k <= list.size(); ++k) list(k) = c.t[k - 1];
        std::string letter;
        Lattice_Letter_From_Centring(list.size(), list, letter);
        EXPECT_EQ(letter, c.letter) << c.t.size();
    }
    std::string letter;
    // A negative count is treated like an empty set and gives P.
    Lattice_Letter_From_Centring(-1, Array<Vec3, 1>(), letter);
    EXPECT_EQ(letter, "P");
}

}  // namespace
}  // namespace quarnel
