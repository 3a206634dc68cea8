/*
 * Checks the life cycle of the plain and magnetic atom lists: allocation, initialisation, cloning
 * and freeing. Most tests overwrite some fields with scribble, call one routine, and compare the
 * atoms with the full set of defaults in expect_initial_atom. Atom_Count and the Atoms array are
 * separate state and can disagree after a negative allocation or a free, so both are checked.
 * Allocation failure is reported through the optional status and through the shared Atoms_Error
 * flag and text.
 */
#include "crystal/atom_records.h"

#include <gtest/gtest.h>

#include <climits>

using namespace quarnel;

namespace {

// Every field of an atom at its initial value (the magnetic defaults differ in two fields).
void expect_initial_atom(const Atom_Record& a, int mult, const char* info) {
    EXPECT_EQ(a.Label, "");
    EXPECT_EQ(a.Chem_Symbol, "");
    EXPECT_EQ(a.Scatt_Symbol, "");
    EXPECT_EQ(a.Wyckoff_Letter, ".");
    EXPECT_TRUE(a.Active);
    EXPECT_EQ(a.Atomic_Number, 0);
    // Mult and Info are the two defaults that depend on the kind of atom: 0 and "None" for a plain
    // one, 1 and an empty string for a magnetic one.
    EXPECT_EQ(a.Mult, mult);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(a.Position(i), 0.0f);
        EXPECT_EQ(a.Position_Std(i), 0.0f);
        EXPECT_EQ(a.Position_Mult(i), 0.0f);
        EXPECT_EQ(a.Position_Code(i), 0);
    }
    EXPECT_EQ(a.Occ, 0.0f);
    EXPECT_EQ(a.Occ_Std, 0.0f);
    EXPECT_EQ(a.Occ_Mult, 0.0f);
    EXPECT_EQ(a.Occ_Code, 0);
    EXPECT_EQ(a.Biso, 0.0f);
    EXPECT_EQ(a.Biso_Std, 0.0f);
    EXPECT_EQ(a.Biso_Mult, 0.0f);
    EXPECT_EQ(a.Biso_Code, 0);
    EXPECT_EQ(a.Aniso_Type, "none");
    EXPECT_EQ(a.Thermal_Type, "isotr");
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(a.Aniso(i), 0.0f);
        EXPECT_EQ(a.Aniso_Std(i), 0.0f);
        EXPECT_EQ(a.Aniso_Mult(i), 0.0f);
        EXPECT_EQ(a.Aniso_Code(i), 0);
    }
    EXPECT_EQ(a.Uequiv, 0.0f);
    EXPECT_EQ(a.Charge, 0.0f);
    EXPECT_EQ(a.Moment, 0.0f);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(a.Indices(i), 0);
    EXPECT_EQ(a.Free_Count, 0);
    for (int i = 1; i <= 25; ++i) {
        EXPECT_EQ(a.Free_Values(i), 0.0f);
        EXPECT_EQ(a.Free_Mult(i), 0.0f);
        EXPECT_EQ(a.Free_Code(i), 0);
    }
    EXPECT_EQ(a.Info, info);
}

// Moves a sample of fields off their defaults, including the last elements Aniso(6) and
// Free_Code(25), so that a reset or copy that stops one element short is noticed.
void scribble(Atom_Record& a) {
    a.Label = "O1";
    a.Wyckoff_Letter = "e";
    a.Active = false;
    a.Mult = 4;
    a.Position(2) = 0.25f;
    a.Aniso_Type = "u_ij";
    a.Thermal_Type = "aniso";
    a.Aniso(6) = 0.003f;
    a.Free_Code(25) = 9;
    a.Info = "changed";
}

}  // namespace

TEST(AtomLists, AllocatedAtomsHoldTheDefaults) {
    Atom_List_Record list;
    // Starts at a value that is neither success nor failure, so the 0 below must have been written
    // by the call.
    int status = 99;
    Allocate_Atom_List(3, list, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(list.Atom_Count, 3);
    ASSERT_EQ(list.Atoms.size(), 3);
    EXPECT_EQ(list.Atoms.lbound(), 1);
    for (int i = 1; i <= 3; ++i) expect_initial_atom(list.Atoms(i), 0, "None");

    scribble(list.Atoms(2));
    // Init_Atom_Site resets a used record completely, Free_Code(25) included, unlike the magnetic
    // initialiser tested at the end.
    Init_Atom_Site(list.Atoms(2));
    expect_initial_atom(list.Atoms(2), 0, "None");
}

TEST(AtomLists, EmptyAndNegativeCounts) {
    Atom_List_Record list;
    Allocate_Atom_List(0, list);
    EXPECT_EQ(list.Atom_Count, 0);
    EXPECT_EQ(list.Atoms.size(), 0);
    Allocate_Atom_List(-4, list);
    // The negative count is stored as given while the array gets no elements. A loop from 1 to
    // Atom_Count still runs zero times, but the count cannot be used as a size.
    EXPECT_EQ(list.Atom_Count, -4);
    EXPECT_EQ(list.Atoms.size(), 0);
}

TEST(AtomLists, ReallocationStartsAfresh) {
    Atom_List_Record list;
    Allocate_Atom_List(5, list);
    scribble(list.Atoms(1));
    // Shrinking from five atoms to two keeps none of the old contents: atom 1 was changed and must
    // be back at its defaults.
    Allocate_Atom_List(2, list);
    ASSERT_EQ(list.Atoms.size(), 2);
    EXPECT_EQ(list.Atom_Count, 2);
    expect_initial_atom(list.Atoms(1), 0, "None");
}

TEST(AtomLists, FreeReleasesTheArrayOnly) {
    Atom_List_Record never;
    // Freeing a list that was never allocated is allowed and changes nothing.
    Free_Atom_List(never);
    EXPECT_EQ(never.Atom_Count, 0);
    EXPECT_FALSE(never.Atoms.allocated());

    Atom_List_Record list;
    Allocate_Atom_List(3, list);
    Free_Atom_List(list);
    EXPECT_FALSE(list.Atoms.allocated());
    // The count survives the free, so after it Atom_Count says 3 with no array behind it;
    // allocated() is what tells whether atoms can be indexed.
    EXPECT_EQ(list.Atom_Count, 3);
}

TEST(AtomLists, CloneIsIndependent) {
    Atom_List_Record source, target;
    Allocate_Atom_List(2, source);
    scribble(source.Atoms(2));
    // The target starts with seven atoms, so the clone has to replace its array and not just
    // overwrite the first two elements.
    Allocate_Atom_List(7, target);
    Clone_Atom_List(source, target);
    ASSERT_EQ(target.Atom_Count, 2);
    ASSERT_EQ(target.Atoms.size(), 2);
    EXPECT_EQ(target.Atoms(2).Label, "O1");
    EXPECT_EQ(target.Atoms(2).Free_Code(25), 9);
    EXPECT_EQ(target.Atoms(2).Wyckoff_Letter, "e");
    // Writing to the target after the clone must not show in the source, neither in a string nor
    // in a coordinate.
    target.Atoms(2).Label = "N2";
    target.Atoms(1).Position(1) = 0.5f;
    EXPECT_EQ(source.Atoms(2).Label, "O1");
    EXPECT_EQ(source.Atoms(1).Position(1), 0.0f);

    Atom_List_Record empty;
    // Cloning a list that was never allocated empties the target instead of leaving its two old
    // atoms.
    Clone_Atom_List(empty, target);
    EXPECT_EQ(target.Atom_Count, 0);
    EXPECT_EQ(target.Atoms.size(), 0);
}

TEST(AtomLists, CloneOfItselfKeepsTheAtoms) {
    Atom_List_Record list;
    Allocate_Atom_List(2, list);
    scribble(list.Atoms(1));
    // With source and target the same object, releasing the target before copying would destroy
    // the atoms to be copied.
    Clone_Atom_List(list, list);
    ASSERT_EQ(list.Atoms.size(), 2);
    EXPECT_EQ(list.Atoms(1).Label, "O1");
}

TEST(AtomLists, CloneOfAFreedListCopiesNoMissingAtoms) {
    Atom_List_Record source, target;
    Allocate_Atom_List(3, source);
    Free_Atom_List(source);
    // The source still counts 3 atoms but has no array. The target is sized from the count and its
    // atoms stay at their defaults.
    Clone_Atom_List(source, target);
    EXPECT_EQ(target.Atom_Count, 3);
    ASSERT_EQ(target.Atoms.size(), 3);
    expect_initial_atom(target.Atoms(3), 0, "None");
}

TEST(AtomLists, AllocationFailureLeavesAnEmptyList) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on impossible allocations";
#else
    Clear_Atoms_Error();
    Atom_List_Record list;
    Allocate_Atom_List(2, list);
    // Starts at the success value, so the -1 below proves that the failing call reported its
    // status.
    int status = 0;
    // An array of INT_MAX records is expected to exceed what can be allocated. The two atoms
    // already in the list are lost too: count and size both drop to 0.
    Allocate_Atom_List(INT_MAX, list, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(list.Atom_Count, 0);
    EXPECT_EQ(list.Atoms.size(), 0);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_NE(Atoms_Error_Text.find("memory"), std::string::npos);
    // The flag and its text outlast the call that set them, so they are cleared here before later
    // tests in the same process can see them.
    Clear_Atoms_Error();
    EXPECT_FALSE(Atoms_Error);
    EXPECT_EQ(Atoms_Error_Text, "");
#endif
}

TEST(MagneticAtomLists, DefaultsAndFieldOptions) {
    Magnetic_Atom_List_Record list;
    Allocate_Magnetic_Atom_List(2, list);
    EXPECT_EQ(list.Atom_Count, 2);
    ASSERT_EQ(list.Atoms.size(), 2);
    EXPECT_FALSE(list.Field_Flag);
    EXPECT_EQ(list.Field_Strength, 0.0f);
    EXPECT_EQ(list.Field_Direction, (Vec3{{0.0f, 0.0f, 1.0f}}));
    const Magnetic_Atom_Record& m = list.Atoms(2);
    expect_initial_atom(m, 1, "");
    EXPECT_EQ(m.Tensor_Type, "none");
    EXPECT_EQ(m.Mag_Count, 0);
    EXPECT_EQ(m.Mag_Block[431], 0);
    EXPECT_EQ(m.Mag_Matrix(12, 12), 0.0f);
    EXPECT_EQ(m.Tensor_Equiv, 0.0f);

    // Giving a field strength is what raises Field_Flag; the direction, not given, stays at the
    // default along the third axis.
    Allocate_Magnetic_Atom_List(1, list, 2.5f);
    EXPECT_TRUE(list.Field_Flag);
    EXPECT_EQ(list.Field_Strength, 2.5f);
    EXPECT_EQ(list.Field_Direction, (Vec3{{0.0f, 0.0f, 1.0f}}));

    // A direction alone does not raise the flag; a later call without options resets both.
    Allocate_Magnetic_Atom_List(1, list, std::nullopt, Vec3{{1.0f, 0.0f, 0.0f}});
    EXPECT_FALSE(list.Field_Flag);
    EXPECT_EQ(list.Field_Direction, (Vec3{{1.0f, 0.0f, 0.0f}}));
    Allocate_Magnetic_Atom_List(-1, list);
    // As with plain lists, a negative count is kept while the array is empty.
    EXPECT_EQ(list.Atom_Count, -1);
    EXPECT_EQ(list.Atoms.size(), 0);
    EXPECT_EQ(list.Field_Direction, (Vec3{{0.0f, 0.0f, 1.0f}}));
    Free_Magnetic_Atom_List(list);
    EXPECT_FALSE(list.Atoms.allocated());
}

TEST(MagneticAtomLists, InitialiserLeavesFreeMultipliersAndCodes) {
    Magnetic_Atom_Record m;
    scribble(m);
    m.Free_Mult(3) = 1.5f;
    m.Mag_Values(12) = 4.0f;
    m.Tensor_Type = "aniso";
    Init_Magnetic_Atom_Site(m);
    // Init_Magnetic_Atom_Site leaves Free_Mult and Free_Code alone, so code that reuses a record
    // must clear them itself. The zeros checked after allocation belong to new records, not to
    // this routine.
    EXPECT_EQ(m.Free_Mult(3), 1.5f);
    EXPECT_EQ(m.Free_Code(25), 9);
    EXPECT_EQ(m.Label, "");
    EXPECT_EQ(m.Mult, 1);
    EXPECT_EQ(m.Mag_Values(12), 0.0f);
    EXPECT_EQ(m.Tensor_Type, "none");
}
