/*
 * Expands atom lists by the symmetry operators of a space group and checks the resulting
 * positions, multiplicities, labels, listings and error reports. Two routines are compared:
 * Fill_Atoms_Cell writes into arrays allocated beforehand, stores each multiplicity back in the
 * atom list and treats points a whole cell apart as one; Gen_Atom_Equiv_Positions sizes its own
 * result, reduces positions to the cell and does not compare across the cell faces. The listing
 * tests open the unit, let a routine write, then close the unit and compare the file line by line.
 * Errors arrive through the shared Atoms_Error flag and its text, so the flag is cleared before
 * each test and between the cases of the bad input test.
 */
#include "crystal/atom_conventional.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "atom_test_support.h"
#include "numerics/runtime_units.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_construct.h"
#include "tables/wyckoff_table.h"

namespace quarnel {
namespace {

namespace rt = quarnel::runtime;
using atom_test::Atom;
using atom_test::Generic;
using atom_test::List;
using atom_test::Same_Modulo_Cell;
using atom_test::V;
using test_groups::Point_Of;
using test_groups::Tabulated_Group;
using Lines = std::vector<std::string>;

// The bad input test expects this number inside an error text, so changing it here means changing
// that string too.
constexpr int unit = 33;

// Gives each test a cleared error state and a file name of its own. The file exists only if the
// test calls open().
class AtomPositions : public ::testing::Test {
  protected:
    void SetUp() override {
        Clear_Atoms_Error();
        // The process id and the test name keep test processes running side by side from writing
        // to the same file.
        path = (std::filesystem::temp_directory_path() /
                ("marlinde_positions_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
    }
    // Units are closed before the file is removed, which also covers a test that stopped at a
    // failed ASSERT with its unit still open. Removing a path that was never created is no error.
    void TearDown() override {
        rt::Close_All_Units();
        std::filesystem::remove(path);
    }

    // Replace makes a second open() in one test start from an empty file, which the listing test
    // relies on when it compares whole files.
    void open() { ASSERT_EQ(rt::Open_Unit(unit, path, {.status = rt::File_Status::Replace}), 0); }

    // The unit is closed first so that everything written is in the file before it is read back.
    Lines close_and_read() {
        rt::Close_Unit(unit);
        Lines out;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    std::string path;
};

// A record with room for every position of every atom of the list.
Cell_Atoms_Record Room_For(const Atom_List_Record& atoms, const SpaceGroup_Record& g) {
    // No atom has more positions than the group's multiplicity, so atoms times multiplicity is
    // enough for either kind of cell.
    Cell_Atoms_Record r;
    Allocate_Cell_Atoms(atoms.Atom_Count, g.Multiplicity, 0.0f, r);
    return r;
}

Cell_Type Cubic_Cell(float a) {
    Cell_Type cell;
    Setup_Cell_Metrics(V(a, a, a), V(90, 90, 90), cell);
    return cell;
}

TEST_F(AtomPositions, OneOperatorGivesOnePositionPerAtom) {
    const SpaceGroup_Record p1 = Tabulated_Group(1);
    Atom_List_Record atoms = List({Atom("Fe1", V(1.25f, 0.5f, -0.5f)), Atom("O1", Generic)});
    Cell_Atoms_Record cell = Room_For(atoms, p1);
    // The first flag asks for the listing on the unit; the second selects the conventional cell
    // (true) or a primitive one (false).
    Fill_Atoms_Cell(unit, false, true, p1, atoms, cell);
    ASSERT_EQ(cell.Atom_Count, 2);
    EXPECT_EQ(cell.Labels(1), "Fe1_1");
    EXPECT_EQ(cell.Labels(2), "O1_1");
    EXPECT_FLOAT_EQ(cell.Positions(1)(1), 1.25f);  // the first position as stored
    EXPECT_EQ(atoms.Atoms(1).Mult, 1);
    EXPECT_EQ(atoms.Atoms(2).Mult, 1);

    Atom_Equiv_List equiv;
    Gen_Atom_Equiv_Positions(p1, Cubic_Cell(5), atoms, equiv);
    ASSERT_EQ(equiv.Atom_Count, 2);
    EXPECT_EQ(equiv.Atoms(1).Num_Pos, 1);
    EXPECT_EQ(equiv.Atoms(1).Chem_Symbol, "Fe");
    EXPECT_EQ(equiv.Atoms(1).Pos_Labels(1), "Fe1_1");
    EXPECT_FLOAT_EQ(equiv.Atoms(1).Pos(1)(1), 0.25f);  // reduced to the cell
    // The stored -0.5 is moved up by one cell, as 1.25 was moved down to 0.25.
    EXPECT_FLOAT_EQ(equiv.Atoms(1).Pos(1)(3), 0.5f);
}

TEST_F(AtomPositions, SpecialPositionsCentringAndLabels) {
    const SpaceGroup_Record p21c = Tabulated_Group(14);
    Atom_List_Record atoms = List({Atom("O1", V(0, 0, 0)), Atom("Fe1", Generic)});
    atoms.Atoms(1).Charge = -2.0f;
    atoms.Atoms(2).Moment = 4.5f;
    Cell_Atoms_Record cell = Room_For(atoms, p21c);
    Fill_Atoms_Cell(unit, false, true, p21c, atoms, cell);
    // Inversion maps the origin onto itself, so the four operators give only two different points
    // for O1, while the general atom keeps all four.
    EXPECT_EQ(atoms.Atoms(1).Mult, 2);
    EXPECT_EQ(atoms.Atoms(2).Mult, 4);
    ASSERT_EQ(cell.Atom_Count, 6);
    EXPECT_EQ(cell.Labels(2), "O1_2");
    EXPECT_TRUE(Same_Modulo_Cell(cell.Positions(2), V(0, 0.5f, 0.5f)));
    EXPECT_FLOAT_EQ(cell.Charges(2), -2.0f);
    // Slots run on through the whole list but label numbers restart with each atom: slot 6 is the
    // fourth position of the second atom, after two of O1.
    EXPECT_EQ(cell.Labels(6), "Fe1_4");
    EXPECT_FLOAT_EQ(cell.Moments(6), 4.5f);

    // F m -3 m: 192 positions of a general atom in the conventional cell, 48 in a primitive
    // one; the tenth and the hundredth carry two and three digits.
    const SpaceGroup_Record fm3m = Tabulated_Group(225);
    Atom_List_Record general = List({Atom("O1", Generic)});
    cell = Room_For(general, fm3m);
    Fill_Atoms_Cell(unit, false, true, fm3m, general, cell);
    ASSERT_EQ(cell.Atom_Count, 192);
    EXPECT_EQ(general.Atoms(1).Mult, 192);
    EXPECT_EQ(cell.Labels(10), "O1_10");
    EXPECT_EQ(cell.Labels(100), "O1_100");
    EXPECT_EQ(cell.Labels(192), "O1_192");
    // Only the first 48 slots are rewritten and the rest are not cleared, so a reader must stop at
    // Atom_Count.
    Fill_Atoms_Cell(unit, false, false, fm3m, general, cell);
    EXPECT_EQ(cell.Atom_Count, 48);
    EXPECT_EQ(general.Atoms(1).Mult, 48);
    EXPECT_EQ(cell.Labels(49), "O1_49");  // left from the call before

    // An image one whole cell away from the stored first position is no new point.
    Atom_List_Record shifted = List({Atom("Cu", V(1.5f, 0, 0))});
    // Inversion takes 1.5 to -1.5, three whole cells away, so the two operators yield a single
    // point.
    Fill_Atoms_Cell(unit, false, true, Tabulated_Group(2), shifted, cell);
    EXPECT_EQ(cell.Atom_Count, 1);
    EXPECT_EQ(shifted.Atoms(1).Mult, 1);

    // Labels are cut to 20 characters.
    Atom_List_Record longer = List({Atom("ABCDEFGHIJKLMNOPQRS", Generic)});
    Fill_Atoms_Cell(unit, false, true, p21c, longer, cell);
    // The name has 19 characters, so the underscore fills the last place and no number fits: the
    // positions of such an atom share one label.
    EXPECT_EQ(cell.Labels(1), "ABCDEFGHIJKLMNOPQRS_");
    Atom_Equiv_List equiv;
    Gen_Atom_Equiv_Positions(p21c, Cubic_Cell(5), longer, equiv);
    EXPECT_EQ(equiv.Atoms(1).Pos_Labels(4), "ABCDEFGHIJKLMNOPQRS_");
}

TEST_F(AtomPositions, EquivalentPositionsAreNotWrappedRoundTheCell) {
    const SpaceGroup_Record p1bar = Tabulated_Group(2);
    const Atom_List_Record atoms = List({Atom("Cu", V(0.99995f, 0, 0)), Atom("O", V(0.5f, 0, 0))});
    Atom_Equiv_List equiv;
    // Inversion and reduction take 0.99995 to 0.00005. The two points are 0.0001 apart across the
    // cell face but 0.9999 apart inside the cell, so both are kept; 0.5 goes to -0.5 and back to
    // 0.5, and counts once.
    Gen_Atom_Equiv_Positions(p1bar, Cubic_Cell(5), atoms, equiv);
    ASSERT_EQ(equiv.Atom_Count, 2);
    ASSERT_EQ(equiv.Atoms(1).Num_Pos, 2);
    EXPECT_NEAR(equiv.Atoms(1).Pos(2)(1), 0.00005f, 1e-6f);
    EXPECT_EQ(equiv.Atoms(1).Pos_Labels(2), "Cu_2");
    EXPECT_EQ(equiv.Atoms(2).Num_Pos, 1);

    // A second call replaces the list.
    Gen_Atom_Equiv_Positions(p1bar, Cubic_Cell(5), List({Atom("O", Generic)}), equiv);
    ASSERT_EQ(equiv.Atom_Count, 1);
    // The arrays themselves shrink to the new list, unlike those of Fill_Atoms_Cell, which keep
    // old entries beyond the count.
    EXPECT_EQ(equiv.Atoms.size(), 1);
    EXPECT_EQ(equiv.Atoms(1).Num_Pos, 2);
    EXPECT_EQ(equiv.Atoms(1).Pos.size(), 2);
}

// Every special Wyckoff position and the general position of every tabulated setting: the
// multiplicity that Fill_Atoms_Cell stores is the position's multiplicity in the conventional
// cell and that over the number of lattice points in the primitive cell; Gen_Atom_Equiv_Positions
// finds the position's points (modulo whole cells, since it does not wrap round the cell).
TEST_F(AtomPositions, MultiplicitiesOfAllSettings) {
    // The table has to be loaded before the rows are looked up below.
    Load_Wyckoff_Table();
    for (const atom_test::Setting& s : atom_test::Read_Settings()) {
        const Wyckoff_Table_Entry& entry = Wyckoff_Table(Find_Wyckoff_Row(s.key));
        const SpaceGroup_Record g = atom_test::Group_Of(s);
        std::vector<Atom_Record> atoms{Atom("G", Generic)};
        // Entry 0 of both vectors is the general position, so atom a of the one-based list belongs
        // to mult[a - 1].
        std::vector<int> mult{g.Multiplicity};
        for (int k = 1; k <= entry.Num_Orbits; ++k) {
            atoms.push_back(Atom("A", Point_Of(entry.Representatives(k), Generic)));
            mult.push_back(s.multiplicities[k - 1]);
        }
        Atom_List_Record list = List(atoms);
        // Only the four arrays that are filled: a full allocation also holds neighbour lists
        // of that many atoms squared.
        Cell_Atoms_Record cell;
        const int room = list.Atom_Count * g.Multiplicity;
        cell.Labels.resize(room);
        cell.Positions.resize(room);
        cell.Charges.resize(room);
        cell.Moments.resize(room);
        for (bool conventional : {true, false}) {
            Fill_Atoms_Cell(unit, false, conventional, g, list, cell);
            int total = 0;
            for (int a = 1; a <= list.Atom_Count; ++a) {
                // A primitive cell holds one lattice point, so the count drops by the number of
                // lattice points: 192 becomes 48 for an F lattice with four.
                const int want = mult[a - 1] / (conventional ? 1 : g.Num_Lattice_Points);
                EXPECT_EQ(list.Atoms(a).Mult, want) << s.key << " atom " << a;
                total += want;
            }
            EXPECT_EQ(cell.Atom_Count, total) << s.key;
        }

        Atom_Equiv_List equiv;
        Gen_Atom_Equiv_Positions(g, Cubic_Cell(5), list, equiv);
        for (int a = 1; a <= list.Atom_Count; ++a) {
            const Atom_Equiv_Record& e = equiv.Atoms(a);
            std::vector<Vec3> distinct;
            for (int p = 1; p <= e.Num_Pos; ++p) {
                // Points that differ by whole cells are merged here before counting, because
                // Num_Pos may count both copies of a point lying at a cell face.
                bool known = false;
                for (const Vec3& d : distinct) known = known || Same_Modulo_Cell(d, e.Pos(p));
                if (!known) distinct.push_back(e.Pos(p));
            }
            EXPECT_EQ(static_cast<int>(distinct.size()), mult[a - 1]) << s.key << " atom " << a;
        }
    }
}

TEST_F(AtomPositions, GroupsBuiltFromTheirSymbols) {
    // The centre of P 4/n (origin choice 1) lies off the origin: its images still belong to
    // the primitive cell, which for a P lattice is the whole cell.
    for (const char* symbol : {"P 4/n:1", "F d -3 m:1"}) {
        SpaceGroup_Record g;
        Set_SpaceGroup(symbol, g);
        ASSERT_FALSE(Symmetry_Error) << symbol << ": " << Symmetry_Error_Text;
        ASSERT_EQ(g.Centring, 0) << symbol;
        Atom_List_Record atoms = List({Atom("X", Generic)});
        Cell_Atoms_Record cell = Room_For(atoms, g);
        Fill_Atoms_Cell(unit, false, false, g, atoms, cell);
        // For P 4/n the divisor is 1 and both calls must give the same count; for F d -3 m it is
        // 4, so 192 positions become 48.
        EXPECT_EQ(atoms.Atoms(1).Mult, g.Multiplicity / g.Num_Lattice_Points) << symbol;
        Fill_Atoms_Cell(unit, false, true, g, atoms, cell);
        EXPECT_EQ(atoms.Atoms(1).Mult, g.Multiplicity) << symbol;
    }
}

TEST_F(AtomPositions, ListingsOfBothCells) {
    const SpaceGroup_Record p1bar = Tabulated_Group(2);
    Atom_Record fe = Atom("Fe1", V(0.1f, 0.2f, 0.3f));
    fe.Charge = 3.0f;
    fe.Moment = 4.5f;
    // The Fill_Atoms_Cell listing shows five characters of a label, so this name leaves no room
    // for its position number, while Fe1_1 just fits.
    Atom_List_Record atoms = List({fe, Atom("Oxyg1", V(0, 0, 0))});
    Cell_Atoms_Record cell = Room_For(atoms, p1bar);
    open();
    Fill_Atoms_Cell(unit, true, true, p1bar, atoms, cell);
    const std::string tail = "   M =  4.500 Q =  3.000";
    const Lines conventional = {
        "",
        "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ",
        "     =============================================== ",
        "",
        "",
        " => Equivalent positions of atom: Fe1  ",
        "       Fe1_1     0.10000   0.20000   0.30000" + tail,
        "       Fe1_2     0.90000   0.80000   0.70000" + tail,
        "",
        " => Equivalent positions of atom: Oxyg1",
        "       Oxyg1     0.00000   0.00000   0.00000   M =  0.000 Q =  0.000",
        "",
        "",
    };
    EXPECT_EQ(close_and_read(), conventional);

    open();
    Fill_Atoms_Cell(unit, true, false, p1bar, atoms, cell);
    Lines primitive = close_and_read();
    // The sizes must agree before lines are picked by index. A P lattice has one lattice point, so
    // both cells hold the same atoms and only the title and its underline differ.
    ASSERT_EQ(primitive.size(), conventional.size());
    EXPECT_EQ(primitive[1], "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
    EXPECT_EQ(primitive[2], "     =========================================== ");
    EXPECT_EQ(Lines(primitive.begin() + 3, primitive.end()),
              Lines(conventional.begin() + 3, conventional.end()));

    open();
    Atom_Equiv_List equiv;
    Gen_Atom_Equiv_Positions(p1bar, Cubic_Cell(10), List({fe}), equiv, unit);
    const Lines cartesian = {
        "",
        "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ",
        "     =============================================== ",
        "",
        "",
        " => Equivalent positions of atom: Fe1                 ",
        "                                    x         y         z          Xc        Yc        Zc",
        "       Fe1_1" + std::string(15 + 2, ' ') +
            "   0.10000   0.20000   0.30000     1.00000   2.00000   3.00000",
        "       Fe1_2" + std::string(15 + 2, ' ') +
            "   0.90000   0.80000   0.70000     9.00000   8.00000   7.00000",
        "",
        "",
    };
    EXPECT_EQ(close_and_read(), cartesian);

    // No atoms: the heading and the two closing lines.
    open();
    Atom_List_Record none;
    Fill_Atoms_Cell(unit, true, true, p1bar, none, cell);
    // The first four lines of the full listing are its heading, which is written even when no atom
    // follows.
    Lines heading(conventional.begin(), conventional.begin() + 4);
    heading.insert(heading.end(), {"", ""});
    EXPECT_EQ(close_and_read(), heading);
    // The count is reset although the record still holds the positions of the earlier calls.
    EXPECT_EQ(cell.Atom_Count, 0);
    Gen_Atom_Equiv_Positions(p1bar, Cubic_Cell(10), none, equiv);
    EXPECT_EQ(equiv.Atom_Count, 0);
    EXPECT_EQ(equiv.Atoms.size(), 0);
    EXPECT_FALSE(Atoms_Error);
}

TEST_F(AtomPositions, BadInputIsReported) {
    const SpaceGroup_Record p21c = Tabulated_Group(14);
    Atom_List_Record atoms = List({Atom("Fe1", Generic), Atom("O1", Generic)});

    // Room for five of the eight points: those five are kept and counted.
    Cell_Atoms_Record small;
    Allocate_Cell_Atoms(5, 1, 0.0f, small);
    // Two general atoms need four points each. The first takes slots 1 to 4, so the fifth and last
    // slot goes to the first position of O1.
    Fill_Atoms_Cell(unit, false, true, p21c, atoms, small);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_NE(Atoms_Error_Text.find("room for 5 points"), std::string::npos);
    EXPECT_EQ(small.Atom_Count, 5);
    EXPECT_EQ(small.Labels(5), "O1_1");

    // Cleared before each further case so that the flag seen afterwards comes from that call
    // alone.
    Clear_Atoms_Error();
    Cell_Atoms_Record cell = Room_For(atoms, p21c);
    Fill_Atoms_Cell(unit, false, true, SpaceGroup_Record{}, atoms, cell);
    EXPECT_TRUE(Atoms_Error);

    Clear_Atoms_Error();
    Atom_List_Record overcounted = atoms;
    // The count now claims four atoms while the array holds two; both routines must report the
    // mismatch.
    overcounted.Atom_Count = 4;
    Atom_Equiv_List equiv;
    Gen_Atom_Equiv_Positions(p21c, Cubic_Cell(5), overcounted, equiv);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_EQ(equiv.Atom_Count, 0);
    Clear_Atoms_Error();
    Fill_Atoms_Cell(unit, false, true, p21c, overcounted, cell);
    EXPECT_TRUE(Atoms_Error);

    // A unit that is not open: one message, and the positions all the same.
    Clear_Atoms_Error();
    Fill_Atoms_Cell(unit, true, true, p21c, atoms, cell);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_NE(Atoms_Error_Text.find("listing not written to unit 33"), std::string::npos);
    // Two atoms with four positions each are stored although the listing failed.
    EXPECT_EQ(cell.Atom_Count, 8);
}

}  // namespace
}  // namespace quarnel
