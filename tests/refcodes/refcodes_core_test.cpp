/*
 * Checks the parameter vector that atoms, magnetic atoms, domains and molecules share, the sizing
 * of the restraint lists, and the clearing of refinement codes. A code stored in an item is the
 * 1-based position of its entry in the vector, and 0 means that the item is not refined. Deleting
 * an entry therefore has to lower the higher codes wherever they are held. The vector, its count
 * and the error text are global, so the tests that use them start with Reset_Parser, whose
 * argument is the capacity.
 */
#include "refcodes/refcodes_core.h"

#include <gtest/gtest.h>

#include "refcodes/parser_state.h"
#include "support/console_files.h"

namespace quarnel {
namespace {

using refcodes_test::Atoms;
using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// Derives each field of entry i from i, so that a moved entry still shows where it came from:
// entry 3 has value 0.3, name P3, bounds -3 and 3, step 0.03, condition 1 and atom 13. The vector
// must be empty with room for n entries, because each call has to return i. A failed ASSERT leaves
// only this helper, not the calling test.
void Put_Entries(int n) {
    for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(Add_Refinable_Entry(0.1f * i, "P" + std::to_string(i), -1.0f * i, 1.0f * i,
                                      0.01f * i, i % 2, 10 + i),
                  i);
        // Deviations and shifts are not arguments of Add_Refinable_Entry, so they are written
        // straight into their arrays.
        Param_Std(i) = 0.001f * i;
        Param_Shift(i) = 0.5f * i;
    }
}

TEST(RefinableVector, AllocationZeroesEveryEntryAndKeepsTheCount) {
    Reset_Parser(4);
    Put_Entries(2);
    Allocate_Refinable_Vectors(3);
    EXPECT_EQ(Max_Refinable, 3);
    // Allocation discards the two entries but leaves the count at 2, so a caller who wants an
    // empty vector must set the count itself.
    EXPECT_EQ(Num_Refinable, 2);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Param_Value(i), 0.0f);
        EXPECT_EQ(Param_Bounds(2, i), 0.0f);
        EXPECT_TRUE(Param_Name(i).empty());
    }
    // Size 0 leaves the arrays unallocated, so no element may be read after it.
    Allocate_Refinable_Vectors(0);
    EXPECT_EQ(Max_Refinable, 0);
    EXPECT_FALSE(Param_Value.allocated());
}

// The standard deviations and shifts move with their entries (left in place they would be
// read as those of the next parameter).
TEST(RefinableVector, DeletingAnEntryMovesTheLaterOnesWithTheirDeviationsAndShifts) {
    Reset_Parser(4);
    Put_Entries(4);
    Delete_Refinable_Param(2);
    ASSERT_EQ(Num_Refinable, 3);
    // Old positions of the survivors: with entry 2 gone, slots 1, 2 and 3 hold the former entries
    // 1, 3 and 4.
    const int from[] = {1, 3, 4};
    for (int k = 0; k < 3; ++k) {
        const int i = k + 1, j = from[k];
        EXPECT_FLOAT_EQ(Param_Value(i), 0.1f * j);
        EXPECT_EQ(Param_Name(i), "P" + std::to_string(j));
        EXPECT_FLOAT_EQ(Param_Bounds(1, i), -1.0f * j);
        EXPECT_FLOAT_EQ(Param_Bounds(2, i), 1.0f * j);
        EXPECT_FLOAT_EQ(Param_Bounds(3, i), 0.01f * j);
        EXPECT_EQ(Param_Boundary(i), j % 2);
        EXPECT_EQ(Param_Atom(i), 10 + j);
        EXPECT_FLOAT_EQ(Param_Std(i), 0.001f * j);
        EXPECT_FLOAT_EQ(Param_Shift(i), 0.5f * j);
    }
    // The slot vacated at the end is zeroed in all arrays, so nothing of the old fourth entry is
    // left behind the count.
    EXPECT_EQ(Param_Value(4), 0.0f);
    EXPECT_TRUE(Param_Name(4).empty());
    EXPECT_EQ(Param_Bounds(3, 4), 0.0f);
    EXPECT_EQ(Param_Atom(4), 0);
    EXPECT_EQ(Param_Std(4), 0.0f);
    EXPECT_EQ(Param_Shift(4), 0.0f);
}

TEST(RefinableVector, AFullVectorRefusesAnEntryWithAMessage) {
    Reset_Parser(2);
    Put_Entries(2);
    // Entries are numbered from 1, which leaves 0 free to report a refusal.
    EXPECT_EQ(Add_Refinable_Entry(1.0f, "X_Fe1", 0, 0, 0, 0, 1), 0);
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_EQ(Code_Parser_Error_Text,
              "No room for the refinable parameter X_Fe1: the vector holds 2 parameters");
    EXPECT_EQ(Num_Refinable, 2);
    Reset_Parser(0);
    EXPECT_EQ(Add_Refinable_Entry(1.0f, "B_O1", 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(Num_Refinable, 0);
}

TEST(RefinableVector, ReleasingAnAtomParameterRenumbersTheCodesAbove) {
    Reset_Parser(8);
    Put_Entries(7);
    Atom_List_Record list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"O2", 0.4f, 0.5f, 0.6f}});
    list.Atoms(1).Position_Code(1) = 5;
    list.Atoms(1).Position_Mult(1) = 1.0f;
    list.Atoms(2).Occ_Code = 7;
    list.Atoms(2).Occ_Mult = 0.5f;
    // Code 4 lies below the released 5 and has to stay, while the occupancy code 7 drops to 6 with
    // its multiplier 0.5 untouched.
    list.Atoms(2).Aniso_Code(6) = 4;
    Release_Atom_Param(5, list);
    EXPECT_EQ(list.Atoms(1).Position_Code(1), 0);
    EXPECT_EQ(list.Atoms(1).Position_Mult(1), 0.0f);
    EXPECT_EQ(list.Atoms(2).Occ_Code, 6);
    EXPECT_EQ(list.Atoms(2).Occ_Mult, 0.5f);
    EXPECT_EQ(list.Atoms(2).Aniso_Code(6), 4);
    EXPECT_EQ(Num_Refinable, 6);
    // The former sixth entry has slid into slot 5, which is why the codes above 5 had to drop by
    // one.
    EXPECT_EQ(Param_Name(5), "P6");
    // A number no item holds renumbers the codes above it and deletes nothing.
    Release_Atom_Param(5, list);
    EXPECT_EQ(list.Atoms(2).Occ_Code, 5);
    EXPECT_EQ(Num_Refinable, 6);
}

// Magnetic atoms and domain populations share the vector: a release renumbers both.
TEST(RefinableVector, ADomainReleaseRenumbersTheMagneticAtomsToo) {
    Reset_Parser(4);
    Put_Entries(3);
    Magnetic_Domain_Record domains;
    domains.N_Domains = 2;
    domains.Population_Code(1, 1) = 2;
    // Entry 3 is held by a population and by a Fourier component. Both must end at 2, or they
    // would stop sharing one parameter.
    domains.Population_Code(1, 2) = 3;
    refcodes::Magnetic_Atom_List_Record mag;
    mag.Atom_Count = 1;
    mag.Atoms.resize(1);
    mag.Atoms(1).Fourier_Re_Code(1, 1) = 3;
    mag.Atoms(1).Fourier_Im_Code(2, 1) = 1;
    Release_Domain_Param(2, domains, &mag);
    EXPECT_EQ(domains.Population_Code(1, 1), 0);
    EXPECT_EQ(domains.Population_Code(1, 2), 2);
    EXPECT_EQ(mag.Atoms(1).Fourier_Re_Code(1, 1), 2);
    EXPECT_EQ(mag.Atoms(1).Fourier_Im_Code(2, 1), 1);
    EXPECT_EQ(Num_Refinable, 2);
}

// The expected sizes fit (words - 2) divided by the atoms per restraint, rounded down: 2 for DFIX,
// 3 for AFIX, 4 for TFIX. Seven words with DFIX give 5 / 2 = 2, so an optional deviation does no
// harm. Words behind an exclamation mark count as well: the eight words of the "one pair" line
// give 3. The size is thus room for restraints, not their exact number.
TEST(RestraintLists, CountingFollowsTheWordsOfEachLine) {
    struct Case {
        const char* line;
        int dist, angle, torsion;
    } cases[] = {
        {"DFIX 1.54 C1 C2", 1, 0, 0},
        {"DFIX 1.54 0.01 C1 C2 C3 C4", 2, 0, 0},
        {"DFIX", 0, 0, 0},
        {"AFIX 109.5 C1 C2 C3", 0, 1, 0},
        {"afix 109.5 C1 C2 C3", 0, 1, 0},
        {"TFIX 180 C1 C2 C3 C4", 0, 0, 1},
        {"   dfix 1.5 0.02 C1 C2 ! one pair", 3, 0, 0},
        {"vary xyz", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Allocate_Restraint_Lists(Lines({c.line}));
        EXPECT_EQ(Dist_Restraints.size(), c.dist) << c.line;
        EXPECT_EQ(Angle_Restraints.size(), c.angle) << c.line;
        EXPECT_EQ(Torsion_Restraints.size(), c.torsion) << c.line;
        // Allocation only makes room; the counts of restraints in use remain 0.
        EXPECT_EQ(Num_Dist_Restraints + Num_Angle_Restraints + Num_Torsion_Restraints, 0);
    }
    // Sizes add up over the lines, 1 + 2 = 3, and a kind with no line gets no list at all.
    Allocate_Restraint_Lists(Lines({"DFIX 2.0 Fe1 O1", "DFIX 2.1 0.01 Fe1 O2 Fe1 O3"}));
    EXPECT_EQ(Dist_Restraints.size(), 3);
    EXPECT_FALSE(Angle_Restraints.allocated());
    EXPECT_EQ(Dist_Restraints(3).Obs, 0.0f);
    EXPECT_TRUE(Dist_Restraints(3).Sym_Code.empty());
}

TEST(RestraintLists, SetsAreCountedTogetherWithTheirLineCounts) {
    Array<File_Lines, 1> sets(3);
    sets(1) = Lines({"DFIX 2.0 Fe1 O1", "AFIX 90 O1 Fe1 O2", "DFIX 2.0 Fe1 O2"});
    sets(3) = Lines({"TFIX 60 C1 C2 C3 C4 C5 C6 C7 C8", "dfix 1.5 C1 C2"});
    Array<int, 1> dfix(3), afix(3), tfix(3);
    // The 9 shows that the set without lines, number 2, gets a written 0 and does not keep what
    // the caller had there.
    dfix.fill(9);
    Allocate_Restraint_Lists_Sets(sets, dfix, afix, tfix);
    EXPECT_EQ(dfix(1), 2);
    EXPECT_EQ(dfix(2), 0);
    EXPECT_EQ(dfix(3), 1);
    EXPECT_EQ(afix(1), 1);
    EXPECT_EQ(tfix(3), 1);
    EXPECT_EQ(Dist_Restraints.size(), 3);
    EXPECT_EQ(Angle_Restraints.size(), 1);
    // The per-set arrays count lines, the lists count restraints: the one TFIX line of set 3 names
    // eight atoms and so needs two places.
    EXPECT_EQ(Torsion_Restraints.size(), 2);
}

TEST(RefinableVector, ShortListing) {
    Reset_Parser(3);
    {
        // The inner scope ends this capture before the second one begins. An empty vector prints
        // nothing, not even the heading.
        console_test::Console_Capture out;
        Write_Refinable_Vector();
        EXPECT_EQ(out.text(), "");
    }
    Add_Refinable_Entry(0.25f, "X_Fe1", 0.1f, 0.9f, 0.01f, 1, 3);
    console_test::Console_Capture out;
    Write_Refinable_Vector();
    // The 15 blanks fill the name X_Fe1 up to 20 columns, and the 7 after them belong to the
    // value, which is right-aligned in 14.
    EXPECT_EQ(out.text(), std::string(" \n => Number of Refinable Parameters:     1\n \n") +
                              "     1     X_Fe1" + std::string(15 + 7, ' ') +
                              "0.25000       0.10000       0.90000"
                              "       0.01000   1     3\n");
}

TEST(RefinementCodes, ClearingAMolecularCrystalZeroesItsFreeAtomsAndMolecules) {
    Molecular_Crystal_Record crystal;
    Reset_Molecular_Crystal(crystal, 1, 1);
    Setup_Molecule(crystal.Molecules(1), 2);
    crystal.Molecules(1).N_Atoms = 2;
    Atom_Record& a = crystal.Free_Atoms(1);
    a.Position_Code = IVec3{{1, 2, 3}};
    a.Position_Mult = Vec3{{1, 1, 1}};
    a.Aniso_Code(4) = 4;
    // A value beside the codes, to show that clearing takes away codes and multipliers but leaves
    // the coordinates.
    a.Position(1) = 0.3f;
    Molecule_Record& m = crystal.Molecules(1);
    m.Centre_Code(2) = 5;
    m.S_Code(2, 3) = 6;
    m.S_Mult(2, 3) = 1.0f;
    m.Coordinates_Code(3, 2) = 7;
    m.Biso_Code(1) = 8;
    NonAtomic_Parameter_List na;
    na.N_Param = 1;
    na.Param.resize(1);
    na.Param(1).Code = 2;
    na.Param(1).Mult = 1.0f;
    // Each kind of item is passed by pointer, and a null pointer leaves that kind out. The crystal
    // and the non-atomic list are cleared in one call.
    Clear_Refinement_Codes(nullptr, nullptr, nullptr, &crystal, nullptr, &na);
    EXPECT_EQ(a.Position_Code, IVec3{});
    EXPECT_EQ(a.Position_Mult, Vec3{});
    EXPECT_EQ(a.Aniso_Code(4), 0);
    EXPECT_EQ(a.Position(1), 0.3f);
    EXPECT_EQ(m.Centre_Code(2), 0);
    EXPECT_EQ(m.S_Code(2, 3), 0);
    EXPECT_EQ(m.S_Mult(2, 3), 0.0f);
    EXPECT_EQ(m.Coordinates_Code(3, 2), 0);
    EXPECT_EQ(m.Biso_Code(1), 0);
    EXPECT_EQ(na.Param(1).Code, 0);
    EXPECT_EQ(na.Param(1).Mult, 0.0f);
}

}  // namespace
}  // namespace quarnel
