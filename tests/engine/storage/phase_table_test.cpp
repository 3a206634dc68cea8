// The phase operations: every per-phase item moves with its phase and every atom item with the
// phase's run of atoms; nothing else changes; the limits refuse with their messages.

#include "engine/storage/phase_table.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "member_probe.h"
#include "storage_test_support.h"

namespace {

using namespace engine;
using storage_test::Index_Map;
using storage_test::Message_Capture;
using storage_test::Snapshot;

// Every member and array coded by position, then the job's phases and their atom counts.
void Set_Up_Phases(const std::vector<int>& atoms) {
    // The fill has to come first: it writes the phase counts too, so running it later would
    // overwrite Nph and Nat. Nat entries beyond the given phases keep their position codes.
    storage_test::Fill_Everything();
    Phase_Flags.Nph = static_cast<int>(atoms.size());
    // The vector counts from 0 and Nat from 1, hence the + 1.
    for (std::size_t i = 0; i < atoms.size(); ++i)
        Phase_Flags.Nat(static_cast<int>(i) + 1) = atoms[i];
}

// Every fixed member moved along its phase dimension by `phase_source` and its atom dimension
// by `atom_source`; every other member and every run-time array unchanged.
void Expect_Moved(const Snapshot& before, const Index_Map& phase_source,
                  const Index_Map& atom_source) {
    // The index runs on across all blocks without a restart, because the snapshot holds the
    // members as one flat list. It must have been taken in this same block and member order.
    std::size_t i = 0;
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            SCOPED_TRACE(std::string(m->name()));
            const storage_test::View a = storage_test::View_Of(*m);
            const storage_test::Saved& old = before.members[i];
            // A dimension of 0 means the member lacks that role. Phase is asked first, so a member
            // having both dimensions would be checked along its phase dimension only.
            if (const int dim = m->dim_of(Dim_Role::Phase)) {
                EXPECT_EQ(storage_test::Elements_Not_Moved(a, old, dim, phase_source), 0);
            } else if (const int adim = m->dim_of(Dim_Role::Atom)) {
                EXPECT_EQ(storage_test::Elements_Not_Moved(a, old, adim, atom_source), 0);
            } else {
                // With dimension 0 no index is mapped, so each element is expected at its old
                // place. Nph falls under this rule as well: neither operation may change it.
                EXPECT_EQ(storage_test::Elements_Not_Moved(a, old, 0, phase_source), 0);
            }
            ++i;
        }
    }
    i = 0;
    for (Run_Array_Base* a : Run_Arrays()) {
        EXPECT_EQ(storage_test::Elements_Not_Moved(storage_test::View_Of(*a), before.arrays[i], 0,
                                                   storage_test::Same_Index),
                  0)
            << a->name();
        ++i;
    }
}

// Adds the first `count` entries, which must not exceed the vector's size. With count = n - 1 it
// gives the atoms before phase n: for {4, 5, 6} and n = 3, 4 + 5 = 9.
int Sum(const std::vector<int>& v, std::size_t count) {
    return std::accumulate(v.begin(), v.begin() + static_cast<long>(count), 0);
}

class Phase_Table : public ::testing::Test {
  protected:
    void SetUp() override {
        // Releasing first matters, since allocating arrays that are still allocated stops the run.
        Deallocate_Refinement_Arrays();
        Dimensions = {2, 3, 2, 2, 2};
        Allocate_Refinement_Arrays();
    }
    void TearDown() override { Deallocate_Refinement_Arrays(); }
};

// `source` is a phase number counted from 1. The delete test uses the same struct, with `source`
// as the phase to remove.
struct Copy_Case {
    std::vector<int> atoms;
    int source;
};

TEST_F(Phase_Table, CopyFillsTheNextSlotAndAppendsTheAtoms) {
    const std::vector<Copy_Case> cases = {
        {{4, 5, 6}, 1},
        {{4, 0, 6}, 2},                  // a phase without atoms
        {std::vector<int>(15, 10), 15},  // lands in slot 16
        {{300, 230}, 1},                 // fills the tables exactly
    };
    for (const Copy_Case& c : cases) {
        const int nph = static_cast<int>(c.atoms.size());
        const int n = c.source;
        SCOPED_TRACE("Nph = " + std::to_string(nph) + ", n = " + std::to_string(n));
        Set_Up_Phases(c.atoms);
        const Snapshot before = storage_test::Take_Snapshot();
        Message_Capture messages;
        Copy_Phase(n);
        const int used = Sum(c.atoms, c.atoms.size());
        const int off = Sum(c.atoms, n - 1);
        // The maps give, for each slot, the old slot its content came from. The atom map has no
        // upper end: with {4, 5, 6} and n = 1, slots 16 to 19 take atoms 1 to 4, and slot 20 goes
        // on with old atom 5.
        Expect_Moved(
            before, [&](int k) { return k == nph + 1 ? n : k; },
            [&](int k) { return k > used ? off + (k - used) : k; });
        // The copy fills slot Nph + 1 but does not count it; Nph still has to be raised
        // afterwards.
        EXPECT_EQ(Phase_Flags.Nph, nph);
        EXPECT_EQ(Phase_Flags.Nat(nph + 1), c.atoms[n - 1]);
        EXPECT_TRUE(messages.lines().empty());
    }
}

TEST_F(Phase_Table, CopiedSpaceGroupSharesNoStorageWithItsSource) {
    Set_Up_Phases({2, 3});
    Phase_Flags.Phase_SpaceGroup(1).Operators.resize(4);
    Phase_Flags.Phase_SpaceGroup(1).Centring_Vectors.resize(2);
    // Prepares the second copy below, whose source has no operators allocated.
    Phase_Flags.Phase_SpaceGroup(2).Operators.release();
    Copy_Phase(1);
    quarnel::SpaceGroup_Record& source = Phase_Flags.Phase_SpaceGroup(1);
    quarnel::SpaceGroup_Record& copy = Phase_Flags.Phase_SpaceGroup(3);
    ASSERT_EQ(copy.Operators.size(), 4);
    EXPECT_NE(copy.Operators.data(), source.Operators.data());
    EXPECT_NE(copy.Operator_Texts.data(), source.Operator_Texts.data());
    // Changing the source after the copy shows whether the texts are really separate, beyond the
    // differing addresses.
    source.Operator_Texts(1) = "-x,-y,-z";
    EXPECT_EQ(copy.Operator_Texts(1), "x,y,z");
    // A source whose arrays are not allocated leaves the copy's unallocated.
    Copy_Phase(2);
    // Nph is still 2, so this copy landed in slot 3 again, over the four operators left by the
    // first one. They must be gone, not left behind.
    EXPECT_FALSE(Phase_Flags.Phase_SpaceGroup(3).Operators.allocated());
}

struct Refusal {
    const char* what;
    std::vector<int> atoms;
    int phase;
    void (*operation)(int);
    std::string message;
};

TEST_F(Phase_Table, LimitsAndBadPhaseNumbersChangeNothing) {
    const std::string full =
        " => Error copying the Phase. You already have the maximum number of phases allowed!";
    // Several cases break two rules at once and so fix the order of the checks. Sixteen phases of
    // 50 atoms leave no room for 50 more, yet the phase limit is reported. Counts of 800 + 100 are
    // already too large before copying, and are reported as wrong numbers, not as a lack of room.
    const std::vector<Refusal> cases = {
        {"sixteen phases, room for atoms", std::vector<int>(16, 1), 1, Copy_Phase, full},
        {"sixteen phases, no room for atoms", std::vector<int>(16, 50), 1, Copy_Phase, full},
        {"one atom too many",
         {301, 230},
         1,
         Copy_Phase,
         " => Error copying the Phase. The maximum number of atoms allowed was superada!"},
        {"copy of phase 0",
         {4, 5},
         0,
         Copy_Phase,
         " => Error copying the Phase. The phase to copy does not exist!"},
        {"copy of a phase beyond Nph",
         {4, 5},
         3,
         Copy_Phase,
         " => Error copying the Phase. The phase to copy does not exist!"},
        {"atom counts beyond the tables",
         {800, 100},
         1,
         Copy_Phase,
         " => Error copying the Phase. The numbers of atoms of the phases are wrong!"},
        {"negative atom count",
         {4, -5},
         1,
         Copy_Phase,
         " => Error copying the Phase. The numbers of atoms of the phases are wrong!"},
        {"delete with no phase",
         {},
         1,
         Delete_Phase,
         " => Error deleting Phase. None phase is defined at the moment!"},
        {"delete of a phase beyond Nph",
         {4, 5},
         3,
         Delete_Phase,
         " => Error deleting Phase. The phase to delete does not exist!"},
        {"delete with atom counts beyond the tables",
         {800, 100},
         1,
         Delete_Phase,
         " => Error deleting Phase. The phase to delete does not exist!"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        Set_Up_Phases(c.atoms);
        const std::uint64_t before = storage_test::Fingerprint();
        Message_Capture messages;
        c.operation(c.phase);
        EXPECT_EQ(storage_test::Fingerprint(), before);
        // The whole list is compared, so a second message would fail as well as a wrong one.
        EXPECT_EQ(messages.lines(), std::vector<std::string>{c.message});
    }
}

TEST_F(Phase_Table, DeleteMovesTheLaterPhasesAndTheirAtomsDown) {
    const std::vector<Copy_Case> cases = {{{4, 5, 6}, 1}, {{4, 5, 6}, 3}, {{4, 0, 6}, 2}, {{7}, 1}};
    for (const Copy_Case& c : cases) {
        const int nph = static_cast<int>(c.atoms.size());
        const int n = c.source;
        SCOPED_TRACE("Nph = " + std::to_string(nph) + ", n = " + std::to_string(n));
        Set_Up_Phases(c.atoms);
        const Snapshot before = storage_test::Take_Snapshot();
        Message_Capture messages;
        Delete_Phase(n);
        const int off = Sum(c.atoms, n - 1);
        const int end = off + c.atoms[n - 1];
        const int used = Sum(c.atoms, c.atoms.size());
        // Only slots that receive a later item change; the vacated ones at the end keep their old
        // content. For {4, 5, 6} and n = 1, atom slots 1 to 11 take 5 to 15 and slots 12 to 15
        // stay. Deleting the last phase therefore moves nothing.
        Expect_Moved(
            before, [&](int k) { return k >= n && k < nph ? k + 1 : k; },
            [&](int k) { return k > off && k <= used - (end - off) ? k + (end - off) : k; });
        EXPECT_EQ(Phase_Flags.Nph, nph);
        EXPECT_TRUE(messages.lines().empty());
    }
}

TEST_F(Phase_Table, DeletingPhaseOneOfThreeGivesTheAtomNumberingOfTwo) {
    Set_Up_Phases({4, 5, 6});
    for (int i = 1; i <= 15; ++i) Atom_Arrays.Atom_Label(i) = "A" + std::to_string(i);
    Phase_Flags.Phase_Name(2) = "second";
    Delete_Phase(1);
    // Delete_Phase leaves Nph at 3 and the old count 6 in Nat(3), so Nph must be lowered before
    // the atoms are counted.
    Phase_Flags.Nph = 2;
    EXPECT_EQ(Phase_Flags.Nat(1), 5);
    EXPECT_EQ(Phase_Flags.Nat(2), 6);
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "second");
    EXPECT_EQ(Atoms_Before_Phase(2), 5);
    EXPECT_EQ(Atoms_In_Use(), 11);
    // The four atoms of the deleted phase are gone, so slot 1 now holds "A5" and slot 11 holds
    // "A15".
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(Atom_Arrays.Atom_Label(i), "A" + std::to_string(i + 4));
}

TEST_F(Phase_Table, AtomNumberingFollowsTheAtomCounts) {
    Set_Up_Phases({});
    EXPECT_EQ(Atoms_In_Use(), 0);
    EXPECT_EQ(Atoms_Before_Phase(1), 0);
    Set_Up_Phases({3, 0, 2});
    EXPECT_EQ(Atoms_Before_Phase(2), 3);
    // Phase 2 is empty, so phases 2 and 3 have the same number of atoms before them.
    EXPECT_EQ(Atoms_Before_Phase(3), 3);
    EXPECT_EQ(Atoms_In_Use(), 5);
}

}  // namespace
