/*
 * Runs Build_Peak_Atom_List on small hand-made lists, then Make_Label_Pair and Match_Label_Pair on
 * label strings. The builder merges an atom list with a peak array: atoms lying on a peak or one
 * of its symmetry images come first, then the other atoms, then the unclaimed peaks as new atoms.
 * A new atom is named after its place in the result, not after its peak number. Refused input
 * empties the result and sets the shared Atoms_Error flag and text, which have to be cleared
 * before the next check.
 */
#include "crystal/atom_peaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atom_test_support.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_algebra.h"

namespace quarnel {
namespace {

using atom_test::Atom;
using atom_test::Generic;
using atom_test::List;
using atom_test::V;
using test_groups::Op;
using test_groups::Tabulated_Group;

struct Peak {
    Vec3 x;
    float height;
};

// Packs the peaks the way Build_Peak_Atom_List reads them: one column per peak, coordinates in
// rows 1 to 3 and the height in row 4. Array indices start at 1, so column p comes from peaks[p -
// 1].
Array<float, 2> Peaks(const std::vector<Peak>& peaks) {
    Array<float, 2> a(4, static_cast<int>(peaks.size()));
    for (int p = 1; p <= a.extent(2); ++p) {
        for (int i = 1; i <= 3; ++i) a(i, p) = peaks[p - 1].x(i);
        a(4, p) = peaks[p - 1].height;
    }
    return a;
}

// With edges of 10 angstrom and right angles, a fractional difference of 0.01 is 0.1 angstrom, so
// distances can be read straight off the coordinates below.
Cell_Type Cell_10() {
    Cell_Type cell;
    Setup_Cell_Metrics(V(10, 10, 10), V(90, 90, 90), cell);
    return cell;
}

Vec3 Plus(const Vec3& a, const Vec3& b) {
    return V(a(1) + b(1), a(2) + b(2), a(3) + b(3));
}

std::vector<std::string> Labels(const Atom_List_Record& list) {
    std::vector<std::string> out;
    for (int i = 1; i <= list.Atom_Count; ++i) out.push_back(list.Atoms(i).Label);
    return out;
}

TEST(PeakAtomList, PeaksAloneBecomeAtoms) {
    const SpaceGroup_Record p21c = Tabulated_Group(14);
    const Array<float, 2> peaks =
        Peaks({{Generic, 9.5f}, {V(0, 0, 0), 4.0f}, {V(0.5f, 0, 0.5f), 2.5f}});
    Atom_List_Record result;
    Build_Peak_Atom_List(Cell_10(), Atom_List_Record{}, 3, peaks, p21c, result);
    ASSERT_EQ(result.Atom_Count, 3);
    EXPECT_EQ(Labels(result), (std::vector<std::string>{"Pk_1", "Pk_2", "Pk_3"}));
    // Multiplicities of the general position (4e) and of the centres 2a and 2d.
    const std::vector<int> mult = {4, 2, 2};
    for (int k = 1; k <= 3; ++k) {
        const Atom_Record& a = result.Atoms(k);
        EXPECT_EQ(a.Chem_Symbol, "**");
        // The height of a peak is stored as the occupancy of its atom, so the first atom gets 9.5.
        EXPECT_FLOAT_EQ(a.Occ, peaks(4, k));
        EXPECT_EQ(a.Mult, mult[k - 1]);
        EXPECT_TRUE(a.Active);
        EXPECT_EQ(a.Biso, 0.0f);
        EXPECT_EQ(a.Info, "None");
    }
    EXPECT_FLOAT_EQ(result.Atoms(1).Position(2), Generic(2));

    // Zero peaks with an unallocated array is valid input, and the three atoms left in result by
    // the first call must go.
    Build_Peak_Atom_List(Cell_10(), Atom_List_Record{}, 0, Array<float, 2>{}, p21c, result);
    EXPECT_EQ(result.Atom_Count, 0);
}

TEST(PeakAtomList, AtomsOnPeaksComeFirstWithThePeakNumber) {
    const SpaceGroup_Record p21c = Tabulated_Group(14);
    const Vec3 p1 = V(0.31f, 0.12f, 0.07f), p3 = V(0.62f, 0.71f, 0.23f);
    const Array<float, 2> peaks =
        Peaks({{p1, 5}, {V(0.45f, 0.45f, 0.45f), 4}, {p3, 3}, {V(0.05f, 0.85f, 0.6f), 2}});
    // Atom 2 sits 0.14 angstrom from the image of peak 3 under -x,-y,-z, atom 4 on the image
    // of peak 1 under the screw axis, one cell away.
    const Vec3 on3 =
        Plus(Reduce_To_Unit_Cell(Apply_Operator(Op("-x,-y,-z"), p3)), V(0.01f, -0.01f, 0));
    // The z coordinate becomes -0.07 + 0.5 - 1 = -0.57, outside the unit cell, so the match
    // depends on positions being reduced to the cell before the distance is taken.
    const Vec3 on1 = Plus(Apply_Operator(Op("-x,y+1/2,-z+1/2"), p1), V(1, 0, -1));
    const Atom_List_Record atoms =
        List({Atom("Fe1", V(0.9f, 0.9f, 0.9f)), Atom("O1", on3), Atom("O2", V(0.2f, 0.3f, 0.4f)),
              Atom("O3", on1), Atom("O4", V(0.75f, 0.3f, 0.85f))});
    Atom_List_Record result;
    Build_Peak_Atom_List(Cell_10(), atoms, 4, peaks, p21c, result);
    // Matched atoms keep their order in the atom list, not that of the peaks: O1 on peak 3
    // precedes O3 on peak 1. Five atoms fill places 1 to 5, so the unclaimed peaks 2 and 4 become
    // Pk_6 and Pk_7.
    EXPECT_EQ(Labels(result),
              (std::vector<std::string>{"O1", "O3", "Fe1", "O2", "O4", "Pk_6", "Pk_7"}));
    ASSERT_EQ(result.Atom_Count, 7);
    // A matched atom loses its chemical symbol to the peak number, right-aligned in two
    // characters; an unmatched one such as Fe1 keeps its own.
    EXPECT_EQ(result.Atoms(1).Chem_Symbol, " 3");
    EXPECT_EQ(result.Atoms(2).Chem_Symbol, " 1");
    EXPECT_EQ(result.Atoms(3).Chem_Symbol, "Fe");
    EXPECT_FLOAT_EQ(result.Atoms(2).Position(1), on1(1));  // copied as it was
    // 7 is the marker that the Atom helper puts in Mult; its survival shows that the multiplicity
    // of an input atom is not recalculated.
    EXPECT_EQ(result.Atoms(2).Mult, 7);
    EXPECT_FLOAT_EQ(result.Atoms(6).Occ, 4.0f);
    EXPECT_FLOAT_EQ(result.Atoms(6).Position(1), 0.45f);
    EXPECT_FLOAT_EQ(result.Atoms(7).Occ, 2.0f);
}

TEST(PeakAtomList, DistanceLimitNoWrappingAndTheLastPeakWins) {
    // P1 has the identity as its only operator, so no symmetry image can shorten the distances
    // tested here.
    const SpaceGroup_Record p1 = Tabulated_Group(1);
    const Cell_Type cell = Cell_10();
    Atom_List_Record result;
    // 0.24 angstrom matches, 0.26 does not.
    Build_Peak_Atom_List(cell, List({Atom("A_1", V(0.5f, 0.5f, 0.5f))}), 1,
                         Peaks({{V(0.524f, 0.5f, 0.5f), 1}}), p1, result);
    EXPECT_EQ(Labels(result), (std::vector<std::string>{"A_1"}));
    Build_Peak_Atom_List(cell, List({Atom("A_1", V(0.5f, 0.5f, 0.5f))}), 1,
                         Peaks({{V(0.526f, 0.5f, 0.5f), 1}}), p1, result);
    EXPECT_EQ(Labels(result), (std::vector<std::string>{"A_1", "Pk_2"}));
    // 0.999 and 0.001 are 0.02 angstrom apart only across the cell edge.
    Build_Peak_Atom_List(cell, List({Atom("A_1", V(0.999f, 0.5f, 0.5f))}), 1,
                         Peaks({{V(0.001f, 0.5f, 0.5f), 1}}), p1, result);
    // Taken without a lattice translation the distance is 0.998 x 10 = 9.98 angstrom, so the peak
    // stays an atom of its own.
    EXPECT_EQ(Labels(result), (std::vector<std::string>{"A_1", "Pk_2"}));
    EXPECT_EQ(result.Atoms(1).Chem_Symbol, "A_");

    // Two peaks near one atom: it takes the later one, the earlier becomes a new atom.
    Build_Peak_Atom_List(cell, List({Atom("A_1", V(0.5f, 0.5f, 0.5f))}), 2,
                         Peaks({{V(0.51f, 0.5f, 0.5f), 7}, {V(0.49f, 0.5f, 0.5f), 8}}), p1, result);
    ASSERT_EQ(Labels(result), (std::vector<std::string>{"A_1", "Pk_2"}));
    EXPECT_EQ(result.Atoms(1).Chem_Symbol, " 2");
    // Occupancy 7 identifies the new atom as peak 1; the 2 in its label is only its place in the
    // list.
    EXPECT_FLOAT_EQ(result.Atoms(2).Occ, 7.0f);

    // A peak number of three digits does not fit its two characters.
    std::vector<Peak> many(100, Peak{V(0.1f, 0.1f, 0.1f), 1});
    // Index 99 is peak 100, the only one on the atom. The other 99 share one position and are
    // still not merged.
    many[99].x = V(0.5f, 0.5f, 0.5f);
    Build_Peak_Atom_List(cell, List({Atom("A_1", V(0.5f, 0.5f, 0.5f))}), 100, Peaks(many), p1,
                         result);
    // One atom plus 99 unclaimed peaks makes 100, so Pk_100 is built from peak 99.
    ASSERT_EQ(result.Atom_Count, 100);
    EXPECT_EQ(result.Atoms(1).Chem_Symbol, "**");
    EXPECT_EQ(result.Atoms(100).Label, "Pk_100");
}

TEST(PeakAtomList, BadInputLeavesAnEmptyResult) {
    const SpaceGroup_Record p1 = Tabulated_Group(1);
    const Atom_List_Record atoms = List({Atom("A_1", V(0.5f, 0.5f, 0.5f))});
    Atom_List_Record overcounted = atoms;
    overcounted.Atom_Count = 2;
    // The atom list is held by reference, so atoms and overcounted must outlive the cases; peaks
    // and group are copies.
    struct Case {
        const Atom_List_Record& atoms;
        int n;
        Array<float, 2> peaks;
        SpaceGroup_Record group;
    };
    // In order: a negative peak count, a count above the number of columns, an array of three rows
    // instead of four, an atom count above the array size, and a space group left at its defaults.
    const std::vector<Case> cases = {
        {atoms, -1, Peaks({}), p1},
        {atoms, 2, Peaks({{V(0, 0, 0), 1}}), p1},
        {atoms, 1, Array<float, 2>(3, 1), p1},
        {overcounted, 0, Peaks({}), p1},
        {atoms, 1, Peaks({{V(0, 0, 0), 1}}), SpaceGroup_Record{}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        Clear_Atoms_Error();
        // The result starts with one atom, so a count of zero can only come from the call.
        Atom_List_Record result = atoms;
        Build_Peak_Atom_List(Cell_10(), cases[c].atoms, cases[c].n, cases[c].peaks, cases[c].group,
                             result);
        EXPECT_TRUE(Atoms_Error) << c;
        EXPECT_NE(Atoms_Error_Text.find("Build_Peak_Atom_List"), std::string::npos) << c;
        EXPECT_EQ(result.Atom_Count, 0) << c;
    }
}

TEST(LabelPairs, KeysFromTheSpeciesParts) {
    // Each key field is the label up to its underscore, cut or padded to four characters: Oxygen_1
    // gives "Oxyg". Fe1 has no underscore and is taken whole. Padded restores the trailing blanks
    // that a key does not carry.
    EXPECT_EQ(Padded(Make_Label_Pair("Fe_1", "O_3"), 8), "Fe  O   ");
    EXPECT_EQ(Padded(Make_Label_Pair("Oxygen_1", "Fe_2"), 8), "OxygFe  ");
    EXPECT_EQ(Padded(Make_Label_Pair("Fe1", "O_3"), 8), "Fe1 O   ");
    EXPECT_EQ(Padded(Make_Label_Pair("_1", "Carbonate"), 8), "    Carb");
    EXPECT_EQ(Make_Label_Pair("", ""), "");
}

TEST(LabelPairs, MatchingInEitherOrder) {
    EXPECT_TRUE(Match_Label_Pair("O_4", "Fe_7", "Fe  O   "));
    EXPECT_TRUE(Match_Label_Pair("Fe_7", "O_4", "Fe  O"));  // as stored, trailing blanks gone
    // A part is compared with as many characters of the field as it has.
    EXPECT_TRUE(Match_Label_Pair("O_4", "Fe_7", "Os  Fe  "));
    // Match_Label_Pair finds no species part in a label without an underscore, so Fe1 fails even
    // against the key that Make_Label_Pair builds from it.
    EXPECT_FALSE(Match_Label_Pair("Fe1", "O_3", "Fe1 O   "));
    EXPECT_FALSE(Match_Label_Pair("Fe_1", "O_3", "Fe  S   "));
    EXPECT_FALSE(Match_Label_Pair("Fe_1", "O_3", ""));
    EXPECT_TRUE(Match_Label_Pair("_1", "O_3", "    O   "));
    // A key always matches the labels it was made from, long species names included.
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"Fe_1", "O_3"}, {"Oxygen_1", "Fe_2"}, {"Oxygen_1", "Carbon_22"}, {"Ba_1", "Ba_2"}}) {
        // Oxygen has six characters but its field holds four, so the comparison has to stop at the
        // field width for this key to match.
        const std::string key = Make_Label_Pair(a, b);
        EXPECT_TRUE(Match_Label_Pair(a, b, key)) << a << " " << b;
        EXPECT_TRUE(Match_Label_Pair(b, a, key)) << a << " " << b;
    }
}

}  // namespace
}  // namespace quarnel
