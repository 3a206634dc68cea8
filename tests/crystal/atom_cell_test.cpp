#include "crystal/atom_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "atom_test_support.h"
#include "cell_test_support.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_construct.h"
#include "tables/wyckoff_table.h"

namespace quarnel {
namespace {

using atom_test::Atom;
using atom_test::Generic;
using atom_test::List;
using atom_test::Same_Modulo_Cell;
using atom_test::V;
using test_groups::Op;
using test_groups::Point_Of;
using test_groups::Tabulated_Group;

// Entries first to first + n - 1 of the list sit on the given points, in any order.
void Expect_Points(const Atom_List_Record& list, int first, const std::vector<Vec3>& want) {
    std::vector<bool> used(want.size(), false);
    for (int i = first; i < first + static_cast<int>(want.size()); ++i) {
        const Vec3& x = list.Atoms(i).Position;
        for (int c = 1; c <= 3; ++c) {
            EXPECT_GE(x(c), 0.0f);
            EXPECT_LT(x(c), 1.0f);
        }
        bool found = false;
        for (std::size_t k = 0; k < want.size() && !found; ++k)
            if (!used[k] && Same_Modulo_Cell(x, want[k])) used[k] = found = true;
        EXPECT_TRUE(found) << "entry " << i << " at " << x(1) << " " << x(2) << " " << x(3);
    }
}

float Occupancy_Sum(const Atom_List_Record& list, int first, int last) {
    float s = 0.0f;
    for (int i = first; i <= last; ++i) s += list.Atoms(i).Occ;
    return s;
}

TEST(ExpandAtomsToCell, RockSaltFillsTheConventionalAndThePrimitiveCell) {
    const SpaceGroup_Record fm3m = Tabulated_Group(225);
    ASSERT_EQ(fm3m.Multiplicity, 192);
    // Occupancies as site occupancy factors: multiplicity 4 over the general multiplicity 192.
    const float occ = 4.0f / 192.0f;
    const Atom_List_Record atoms =
        List({Atom("Na", V(0, 0, 0), occ), Atom("Cl", V(0.5f, 0.5f, 0.5f), occ)});
    Atom_List_Record cell;
    Expand_Atoms_To_Cell(fm3m, atoms, cell, true);
    ASSERT_EQ(cell.Atom_Count, 8);
    const std::vector<std::string> labels = {"Na", "Na_2", "Na_3", "Na_4",
                                             "Cl", "Cl_2", "Cl_3", "Cl_4"};
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(cell.Atoms(i).Label, labels[i - 1]);
        EXPECT_EQ(cell.Atoms(i).Chem_Symbol, labels[i - 1].substr(0, 2));
        EXPECT_NEAR(cell.Atoms(i).Occ, 1.0f, 1e-5f) << i;  // 48 operators onto each point
        EXPECT_EQ(cell.Atoms(i).Mult, i == 1 || i == 5 ? 7 : 1) << i;
    }
    Expect_Points(cell, 1, {V(0, 0, 0), V(0, 0.5f, 0.5f), V(0.5f, 0, 0.5f), V(0.5f, 0.5f, 0)});
    Expect_Points(cell, 5, {V(0.5f, 0.5f, 0.5f), V(0.5f, 0, 0), V(0, 0.5f, 0), V(0, 0, 0.5f)});

    // One lattice point of four: one of each ion, which all 48 operators map onto itself.
    Expand_Atoms_To_Cell(fm3m, atoms, cell, false);
    ASSERT_EQ(cell.Atom_Count, 2);
    EXPECT_EQ(cell.Atoms(1).Label, "Na");
    EXPECT_EQ(cell.Atoms(2).Label, "Cl");
    EXPECT_NEAR(cell.Atoms(1).Occ, 48.0f * occ, 1e-5f);
}

TEST(ExpandAtomsToCell, GeneralPositionAndInversionCentreInP21c) {
    const SpaceGroup_Record p21c = Tabulated_Group(14);
    const Vec3 x = Generic;
    const Atom_List_Record atoms =
        List({Atom("Fe1", x, 0.5f), Atom("O1", V(0, 0, 0), 0.25f), Atom("O2", V(0.5f, 0, 0.5f))});
    Atom_List_Record cell;
    Expand_Atoms_To_Cell(p21c, atoms, cell, true);
    ASSERT_EQ(cell.Atom_Count, 4 + 2 + 2);
    // x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2 (unique axis b).
    Expect_Points(cell, 1,
                  {x, V(-x(1), x(2) + 0.5f, -x(3) + 0.5f), V(-x(1), -x(2), -x(3)),
                   V(x(1), -x(2) + 0.5f, x(3) + 0.5f)});
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(cell.Atoms(i).Occ, 0.5f);
    EXPECT_EQ(cell.Atoms(4).Label, "Fe1_4");
    // Site 2a: the centre and its image under the screw axis, each reached by two operators.
    EXPECT_EQ(cell.Atoms(5).Label, "O1");
    EXPECT_EQ(cell.Atoms(6).Label, "O1_2");
    Expect_Points(cell, 5, {V(0, 0, 0), V(0, 0.5f, 0.5f)});
    EXPECT_FLOAT_EQ(cell.Atoms(5).Occ, 0.5f);
    EXPECT_FLOAT_EQ(cell.Atoms(6).Occ, 0.5f);
    Expect_Points(cell, 7, {V(0.5f, 0, 0.5f), V(0.5f, 0.5f, 0)});
}

TEST(ExpandAtomsToCell, EveryImageOfAGeneralPositionIsLabelled) {
    const SpaceGroup_Record pnma = Tabulated_Group(62);
    ASSERT_EQ(pnma.Multiplicity, 8);
    Atom_Record fe = Atom("Fe1", Generic, 0.75f);
    fe.Info = "kept";
    Atom_List_Record cell;
    Expand_Atoms_To_Cell(pnma, List({fe}), cell, true);
    ASSERT_EQ(cell.Atom_Count, 8);
    EXPECT_EQ(cell.Atoms(1).Label, "Fe1");
    for (int k = 2; k <= 8; ++k) {
        EXPECT_EQ(cell.Atoms(k).Label, "Fe1_" + std::to_string(k));
        EXPECT_EQ(cell.Atoms(k).Mult, 1);
        EXPECT_EQ(cell.Atoms(k).Info, "kept");
        EXPECT_FLOAT_EQ(cell.Atoms(k).Occ, 0.75f);
    }
    EXPECT_EQ(cell.Atoms(1).Mult, 7);

    // A label of 18 characters keeps 20: the tenth image shows only the 1 of its number.
    const SpaceGroup_Record p4mmm = Tabulated_Group(123);
    Expand_Atoms_To_Cell(p4mmm, List({Atom("ABCDEFGHIJKLMNOPQR", Generic)}), cell, true);
    ASSERT_EQ(cell.Atom_Count, 16);
    EXPECT_EQ(cell.Atoms(9).Label, "ABCDEFGHIJKLMNOPQR_9");
    EXPECT_EQ(cell.Atoms(10).Label, "ABCDEFGHIJKLMNOPQR_1");
    EXPECT_EQ(cell.Atoms(16).Label, "ABCDEFGHIJKLMNOPQR_1");
}

TEST(ExpandAtomsToCell, PointsAreComparedAfterReductionWithoutWrapping) {
    const SpaceGroup_Record p1bar = Tabulated_Group(2);
    Atom_List_Record cell;
    // The origin is its own image under -1: one entry with both operators' occupancy.
    Expand_Atoms_To_Cell(p1bar, List({Atom("Cu", V(0, 0, 0), 0.3f)}), cell, true);
    ASSERT_EQ(cell.Atom_Count, 1);
    EXPECT_FLOAT_EQ(cell.Atoms(1).Occ, 0.6f);
    // 1.5 reduces to 0.5, whose image -0.5 reduces to the same point.
    Expand_Atoms_To_Cell(p1bar, List({Atom("Cu", V(1.5f, 0, -2), 0.3f)}), cell, true);
    ASSERT_EQ(cell.Atom_Count, 1);
    EXPECT_FLOAT_EQ(cell.Atoms(1).Position(1), 0.5f);
    EXPECT_FLOAT_EQ(cell.Atoms(1).Position(3), 0.0f);
    // 0.000003 and its image 0.999997 are within a tolerance of each other only across the
    // cell edge, so they stay two points.
    Expand_Atoms_To_Cell(p1bar, List({Atom("Cu", V(0.000003f, 0, 0), 0.3f)}), cell, true);
    ASSERT_EQ(cell.Atom_Count, 2);
    EXPECT_NEAR(cell.Atoms(2).Position(1), 0.999997f, 1e-6f);
}

TEST(ExpandAtomsToCell, CentreOffTheOriginDoublesTheImagesOfALatticePoint) {
    // P-1 with the centre at (1/4, 0, 0).
    const SpaceGroup_Record g =
        test_groups::Group_From_Operators({Op("x,y,z"), Op("-x+1/2,-y,-z")}, "P -1 shifted");
    ASSERT_EQ(g.Centring, 0);
    ASSERT_EQ(g.Num_Reduced_Ops, 1);
    Atom_List_Record cell;
    Expand_Atoms_To_Cell(g, List({Atom("Cu", Generic)}), cell, false);
    ASSERT_EQ(cell.Atom_Count, 2);
    Expect_Points(cell, 1, {Generic, V(0.5f - Generic(1), -Generic(2), -Generic(3))});
    // On the centre itself both operators fall on one point.
    Expand_Atoms_To_Cell(g, List({Atom("Cu", V(0.25f, 0, 0), 0.5f)}), cell, false);
    ASSERT_EQ(cell.Atom_Count, 1);
    EXPECT_FLOAT_EQ(cell.Atoms(1).Occ, 1.0f);
}

// Groups as the space-group construction builds them from their symbols, centre off the
// origin among them: a primitive cell of a P group is its conventional cell.
TEST(ExpandAtomsToCell, GroupsBuiltFromTheirSymbols) {
    struct Case {
        const char* symbol;
        int conventional, primitive;
    };
    for (const Case& c :
         {Case{"P 4/n:1", 8, 8}, Case{"F d -3 m:1", 192, 48}, Case{"F d -3 m", 192, 48},
          Case{"I 41/a m d:1", 32, 16}, Case{"R -3 m", 36, 12}}) {
        SpaceGroup_Record g;
        Set_SpaceGroup(c.symbol, g);
        ASSERT_FALSE(Symmetry_Error) << c.symbol << ": " << Symmetry_Error_Text;
        Atom_List_Record cell;
        Expand_Atoms_To_Cell(g, List({Atom("X", Generic)}), cell, true);
        EXPECT_EQ(cell.Atom_Count, c.conventional) << c.symbol;
        Expand_Atoms_To_Cell(g, List({Atom("X", Generic)}), cell, false);
        EXPECT_EQ(cell.Atom_Count, c.primitive) << c.symbol;
    }
}

// The number of the entries' points that differ by no lattice translation: of whole cells
// only, or of the group's lattice.
int Distinct_Modulo_Lattice(const Atom_List_Record& list, int first, int last,
                            const SpaceGroup_Record& g, bool whole_cells) {
    std::vector<Vec3> classes;
    for (int i = first; i <= last; ++i) {
        const Vec3& x = list.Atoms(i).Position;
        bool known = false;
        for (const Vec3& c : classes)
            for (int L = 1; L <= (whole_cells ? 1 : g.Num_Lattice_Points) && !known; ++L) {
                Vec3 shifted = c;
                for (int k = 1; k <= 3; ++k) shifted(k) += g.Centring_Vectors(L)(k);
                known = Same_Modulo_Cell(shifted, x);
            }
        if (!known) classes.push_back(x);
    }
    return static_cast<int>(classes.size());
}

// Over every special Wyckoff position and the general position of every tabulated setting:
// the conventional cell holds entries on as many points as the position's multiplicity, the
// primitive cell on that many over the number of lattice points when points that differ by a
// centring translation count as one, and every operator adds the atom's occupancy to one
// entry. Points are told apart without wrapping round the cell, so a point on a cell face can
// appear on both faces (at 0.000001 and 0.999999 when rounding puts its images there); the
// points are therefore counted modulo whole cells.
TEST(ExpandAtomsToCell, CountsFollowTheWyckoffMultiplicitiesOfAllSettings) {
    Load_Wyckoff_Table();
    for (const atom_test::Setting& s : atom_test::Read_Settings()) {
        const Wyckoff_Table_Entry& entry = Wyckoff_Table(Find_Wyckoff_Row(s.key));
        const SpaceGroup_Record g = atom_test::Group_Of(s);
        std::vector<Atom_Record> atoms;
        std::vector<int> mult;
        for (int k = 1; k <= entry.Num_Orbits; ++k) {
            atoms.push_back(
                Atom("A" + std::to_string(k), Point_Of(entry.Representatives(k), Generic), 0.5f));
            mult.push_back(s.multiplicities[k - 1]);
        }
        atoms.push_back(Atom("G", Generic, 0.5f));
        mult.push_back(g.Multiplicity);
        const Atom_List_Record list = List(atoms);

        for (bool conventional : {true, false}) {
            const int lattice = conventional ? 1 : g.Num_Lattice_Points;
            Atom_List_Record cell;
            Expand_Atoms_To_Cell(g, list, cell, conventional);
            int first = 1;
            for (std::size_t a = 0; a < atoms.size(); ++a) {
                const std::string& label = atoms[a].Label;
                const std::string what =
                    s.key + " " + label + (conventional ? " conventional" : " primitive");
                ASSERT_LE(first, cell.Atom_Count) << what;
                EXPECT_EQ(cell.Atoms(first).Label, label) << what;
                int last = first;
                while (last < cell.Atom_Count &&
                       cell.Atoms(last + 1).Label.rfind(label + "_", 0) == 0)
                    ++last;
                EXPECT_EQ(Distinct_Modulo_Lattice(cell, first, last, g, conventional) * lattice,
                          mult[a])
                    << what;
                EXPECT_NEAR(Occupancy_Sum(cell, first, last), 0.5f * g.Multiplicity / lattice,
                            1e-3f)
                    << what;
                first = last + 1;
            }
            EXPECT_EQ(cell.Atom_Count, first - 1) << s.key;
        }
    }
}

TEST(ExpandAtomsToCell, InactiveAtomsEmptyListsAndBadInput) {
    const SpaceGroup_Record p21c = Tabulated_Group(14);
    Atom_Record off = Atom("Fe1", Generic);
    off.Active = false;
    Atom_List_Record cell = List({Atom("X", Generic)});
    Expand_Atoms_To_Cell(p21c, List({off, off}), cell, true);
    EXPECT_EQ(cell.Atom_Count, 0);
    EXPECT_EQ(cell.Atoms.size(), 0);
    Atom_List_Record mixed;
    Expand_Atoms_To_Cell(p21c, List({off, Atom("O1", V(0, 0, 0))}), mixed, true);
    ASSERT_EQ(mixed.Atom_Count, 2);
    EXPECT_EQ(mixed.Atoms(1).Label, "O1");

    Clear_Atoms_Error();
    Expand_Atoms_To_Cell(p21c, Atom_List_Record{}, cell, true);
    EXPECT_FALSE(Atoms_Error);
    EXPECT_EQ(cell.Atom_Count, 0);

    cell = List({Atom("X", Generic)});
    Expand_Atoms_To_Cell(SpaceGroup_Record{}, List({Atom("Fe1", Generic)}), cell, true);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_NE(Atoms_Error_Text.find("Expand_Atoms_To_Cell"), std::string::npos);
    EXPECT_EQ(cell.Atom_Count, 0);

    Clear_Atoms_Error();
    Atom_List_Record short_list = List({Atom("Fe1", Generic)});
    short_list.Atom_Count = 3;
    Expand_Atoms_To_Cell(p21c, short_list, cell, true);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_NE(Atoms_Error_Text.find("counts 3 atoms but holds 1"), std::string::npos);
    EXPECT_EQ(cell.Atom_Count, 0);
}

TEST(CellAtoms, AllocationSizesClearingAndRelease) {
    Clear_Atoms_Error();
    Cell_Atoms_Record r;
    // 0.74048 (4.4 / 1.1)^3 = 47.39: the neighbour limit exceeds 20 atoms but not 60.
    Allocate_Cell_Atoms(4, 5, 4.4f, r);
    EXPECT_FALSE(Atoms_Error);
    EXPECT_EQ(r.Atom_Count, 20);
    EXPECT_EQ(r.Labels.size(), 20);
    EXPECT_EQ(r.Free_Values.extent(1), 10);
    EXPECT_EQ(r.Free_Values.extent(2), 20);
    EXPECT_EQ(r.Neighbour_Atom.extent(1), 47);
    EXPECT_EQ(r.Neighbour_Atom.extent(2), 20);
    EXPECT_EQ(r.Neighbour_Translation.extent(1), 47);
    EXPECT_EQ(r.Distinct_Distances.extent(1), 20);
    EXPECT_EQ(r.Distinct_Distances.extent(2), 47);
    EXPECT_EQ(r.Distinct_Pairs.extent(2), 47);
    Cell_Atoms_Record big;
    Allocate_Cell_Atoms(6, 10, 4.4f, big);
    EXPECT_EQ(big.Neighbour_Distance.extent(1), 60);

    // A second allocation keeps the arrays and clears them.
    r.Labels(3) = "Fe1_1";
    r.Positions(3) = V(0.1f, 0.2f, 0.3f);
    r.Neighbour_Distance(47, 20) = 2.5f;
    r.Distinct_Pairs(1, 1) = "Fe  O";
    r.Distinct_Count = 5;
    Allocate_Cell_Atoms(2, 5, 4.4f, r);
    EXPECT_FALSE(Atoms_Error);
    EXPECT_EQ(r.Atom_Count, 10);
    EXPECT_EQ(r.Labels.size(), 20);
    EXPECT_EQ(r.Labels(3), "");
    EXPECT_FLOAT_EQ(r.Positions(3)(2), 0.0f);
    EXPECT_FLOAT_EQ(r.Neighbour_Distance(47, 20), 0.0f);
    EXPECT_EQ(r.Distinct_Pairs(1, 1), "");
    EXPECT_EQ(r.Distinct_Count, 5);

    // Arrays kept from a smaller allocation cannot hold what is asked: the caller is told.
    Allocate_Cell_Atoms(10, 10, 4.4f, r);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_NE(Atoms_Error_Text.find("free it first"), std::string::npos);

    Free_Cell_Atoms(r);
    EXPECT_FALSE(r.Labels.allocated());
    EXPECT_FALSE(r.Neighbour_Translation.allocated());
    EXPECT_FALSE(r.Distinct_Pairs.allocated());
    EXPECT_EQ(r.Atom_Count, 100);
    EXPECT_EQ(r.Distinct_Count, 5);
    Free_Cell_Atoms(r);  // harmless a second time

    Clear_Atoms_Error();
    Allocate_Cell_Atoms(0, 5, 0.0f, r);
    EXPECT_FALSE(Atoms_Error);
    EXPECT_EQ(r.Atom_Count, 0);
    EXPECT_EQ(r.Labels.size(), 0);
    Allocate_Cell_Atoms(1 << 20, 1 << 20, 3.0f, r);
    EXPECT_TRUE(Atoms_Error);
    Clear_Atoms_Error();
    Allocate_Cell_Atoms(1, 1, std::nanf(""), r);
    EXPECT_TRUE(Atoms_Error);
}

TEST(CellAtoms, ConversionsCarryTheirFieldsBothWays) {
    Atom_Record fe = Atom("Fe1_3", V(0.1f, 0.2f, 0.3f), 0.4f);
    fe.Biso = 0.8f;
    fe.Atomic_Number = 26;
    fe.Charge = 3.0f;
    fe.Moment = 4.5f;
    fe.Info = "iron";
    for (int k = 1; k <= 25; ++k) fe.Free_Values(k) = static_cast<float>(k);
    const Atom_List_Record list = List({fe, Atom("O2_1", V(0.5f, 0.5f, 0.5f))});

    Cell_Atoms_Record r;
    Allocate_Cell_Atoms(2, 1, 3.0f, r);
    r.Charges(1) = -1.0f;  // charges and moments are not the list's to set
    Convert_List_To_Cell_Atoms(list, r);
    EXPECT_EQ(r.Atom_Count, 2);
    EXPECT_EQ(r.Labels(1), "Fe1_3");
    EXPECT_FLOAT_EQ(r.Positions(2)(3), 0.5f);
    EXPECT_FLOAT_EQ(r.Free_Values(10, 1), 10.0f);
    EXPECT_FLOAT_EQ(r.Charges(1), -1.0f);

    r.Charges(1) = 2.0f;
    r.Moments(2) = 1.5f;
    Atom_List_Record back = List({Atom("old", V(0, 0, 0)), Atom("old", V(0, 0, 0))});
    back.Atoms(1).Info = "stays";
    back.Atoms(1).Free_Values(11) = 99.0f;
    Convert_Cell_Atoms_To_List(r, back);
    ASSERT_EQ(back.Atom_Count, 2);
    const Atom_Record& a = back.Atoms(1);
    EXPECT_EQ(a.Label, "Fe1_3");
    EXPECT_EQ(a.Chem_Symbol, "Fe");
    EXPECT_FLOAT_EQ(a.Position(2), 0.2f);
    EXPECT_FLOAT_EQ(a.Occ, 1.0f);
    EXPECT_FLOAT_EQ(a.Biso, 0.0f);
    EXPECT_EQ(a.Mult, 1);
    EXPECT_EQ(a.Atomic_Number, 0);
    EXPECT_FLOAT_EQ(a.Free_Values(10), 10.0f);
    EXPECT_FLOAT_EQ(a.Free_Values(11), 99.0f);
    EXPECT_FLOAT_EQ(a.Charge, 2.0f);
    EXPECT_FLOAT_EQ(back.Atoms(2).Moment, 1.5f);
    EXPECT_EQ(back.Atoms(2).Chem_Symbol, "O2");
    EXPECT_EQ(a.Info, "stays");

    // Targets too small for the source: refused with a message, the target unchanged.
    Clear_Atoms_Error();
    Atom_List_Record one = List({Atom("old", V(0, 0, 0))});
    Convert_Cell_Atoms_To_List(r, one);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_EQ(one.Atom_Count, 1);
    EXPECT_EQ(one.Atoms(1).Label, "old");
    Clear_Atoms_Error();
    Cell_Atoms_Record small;
    Allocate_Cell_Atoms(1, 1, 3.0f, small);
    Convert_List_To_Cell_Atoms(list, small);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_EQ(small.Atom_Count, 1);
    EXPECT_EQ(small.Labels(1), "");
    Clear_Atoms_Error();
    Cell_Atoms_Record unallocated;
    unallocated.Atom_Count = 4;
    Convert_Cell_Atoms_To_List(unallocated, back);
    EXPECT_TRUE(Atoms_Error);
}

TEST(SetAtomListUeq, OneThirdOfTheTraceInTheMetricOfTheCell) {
    // Ueq = (1/3) sum_ij U_ij a*_i a*_j (a_i . a_j), computed here in double precision.
    const cell_test::Params p{5.0, 6.0, 7.0, 90.0, 110.0, 90.0};
    const Cell_Type cell = cell_test::Make_Cell(p);
    double g[3][3];
    cell_test::Metric(p, g);
    const double det = cell_test::Det3(g);
    double rec[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        rec[i] = std::sqrt((g[j][j] * g[k][k] - g[j][k] * g[k][j]) / det);
    }
    auto ueq = [&](const Vec6& u) {
        const double U[3][3] = {{u(1), u(4), u(5)}, {u(4), u(2), u(6)}, {u(5), u(6), u(3)}};
        double s = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s += U[i][j] * rec[i] * rec[j] * g[i][j];
        return s / 3.0;
    };
    const Vec6 u{{0.01f, 0.02f, 0.03f, 0.001f, 0.004f, -0.002f}};
    const Vec6 diagonal{{0.03f, 0.03f, 0.03f, 0, 0, 0}};

    Atom_Record a = Atom("Fe1", Generic);
    a.Aniso = u;
    a.Aniso_Type = "beta";  // the values are read as U whatever their declared kind
    Atom_Record b = Atom("O1", Generic);
    b.Aniso = diagonal;
    Atom_List_Record list = List({a, b});
    Set_Atom_List_Ueq(cell, list);
    EXPECT_NEAR(list.Atoms(1).Uequiv, ueq(u), 1e-6);
    EXPECT_NEAR(list.Atoms(2).Uequiv, ueq(diagonal), 1e-6);
    // On orthogonal axes the sum is the mean of the diagonal.
    const Cell_Type ortho = cell_test::Make_Cell({5.0, 6.0, 7.0, 90.0, 90.0, 90.0});
    Set_Atom_List_Ueq(ortho, list);
    EXPECT_NEAR(list.Atoms(1).Uequiv, 0.02, 1e-6);

    Clear_Atoms_Error();
    list.Atom_Count = 5;
    Set_Atom_List_Ueq(cell, list);
    EXPECT_TRUE(Atoms_Error);
}

// The scale of a list from the values v = occ M / m of its sites, worked out by hand. Sites at
// distinct points unless marked; M = 8 (Pnma: 4c has m = 4, 8d m = 8) unless given.
TEST(Occupancy_Normaliser, SitesKeepTheirOccupancyUnlessTheListUsesAnotherScale) {
    struct Atom {
        float occ;
        int mult;
        bool with_previous = false;  // on the point of the atom before it
    };
    struct Case {
        const char* what;
        std::vector<Atom> atoms;
        float general, expected;
        bool first_full;
    };
    const Case cases[] = {
        // Pb half (0.5 x 4/8), then S, O1, O2 on 4c and O3 on 8d, full.
        {"partial first site",
         {{0.25f, 4}, {0.5f, 4}, {0.5f, 4}, {0.5f, 4}, {1.0f, 8}},
         8,
         1,
         false},
        {"all full", {{0.5f, 4}, {0.5f, 4}, {1.0f, 8}}, 8, 1, true},
        {"partial site further on", {{0.5f, 4}, {0.25f, 4}, {1.0f, 8}}, 8, 1, false},
        // Occupancies given as the multiplicities: v = 8 for every site.
        {"occupancies as m", {{4.0f, 4}, {4.0f, 4}, {8.0f, 8}}, 8, 8, true},
        {"twice m/M, one partial", {{1.0f, 4}, {0.5f, 4}, {2.0f, 8}}, 8, 2, true},
        {"a quarter of m/M throughout", {{0.125f, 4}, {0.25f, 8}}, 8, 0.25f, true},
        // Two atoms sharing the first site: 0.5 + 0.5, 0.3 + 0.4, and twice 0.5 + 0.5.
        {"mixed first site", {{0.25f, 4}, {0.25f, 4, true}, {1.0f, 8}}, 8, 1, true},
        {"partial mixed first site", {{0.15f, 4}, {0.2f, 4, true}, {1.0f, 8}}, 8, 1, false},
        {"mixed first site at twice m/M", {{0.5f, 4}, {0.5f, 4, true}, {2.0f, 8}}, 8, 2, true},
        // Five decimals: 12 x 0.33333 / 4 = 0.99999 and 192 x 0.02083 / 4 = 0.99984 are full,
        // 4 m/M written 1.33333 is 4, 12 x 0.16667 / 2 = 1.00002 is 1; 0.98 stays partial.
        {"rounded third", {{0.33333f, 4}, {1.0f, 12}}, 12, 1, true},
        {"rounded 1/48", {{0.02083f, 4}, {1.0f, 192}}, 192, 1, true},
        {"rounded scale 4", {{1.33333f, 4}, {4.0f, 12}}, 12, 4, true},
        {"rounded sixth", {{0.16667f, 2}, {1.0f, 12}}, 12, 1, true},
        {"0.98 first", {{0.98f * 4 / 12, 4}, {1.0f, 12}}, 12, 1, false},
        {"one half-occupied site", {{0.25f, 4}}, 8, 1, false},
        {"empty first site", {{0.0f, 4}, {1.0f, 8}}, 8, 1, false},
        {"negative first site", {{-0.3f, 4}, {1.0f, 8}}, 8, 1, false},
        // Without multiplicities the values are the occupancies.
        {"unknown multiplicity", {{3.0f, 0}, {3.0f, 0}}, 8, 3, true},
        {"unknown group", {{0.5f, 4}, {1.0f, 4}}, 0, 1, false},
        {"no atoms", {}, 8, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<Site_Occupancy> sites;
        for (const Atom& a : c.atoms) {
            Vec3 x{{0.1f * static_cast<float>(sites.size()), 0.25f, 0.3f}};
            if (a.with_previous) x = sites.back().Position;
            sites.push_back({x, a.occ, a.mult});
        }
        bool first_full = !c.first_full;
        EXPECT_FLOAT_EQ(Occupancy_Normaliser(sites, c.general, &first_full), c.expected) << c.what;
        EXPECT_EQ(first_full, c.first_full) << c.what;
    }
}

}  // namespace
}  // namespace quarnel
