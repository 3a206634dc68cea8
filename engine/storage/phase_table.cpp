/*
 * Copies, deletes and resizes phases by shifting runs of indices in the members of the fixed
 * blocks that have a phase or atom dimension. The atoms of all phases lie in one unbroken run in
 * phase order, so a phase's place is the sum of the Nat before it. Each operation checks its
 * counts first and works out its offsets before anything moves, because Nat is itself indexed by
 * phase.
 */
#include "engine/storage/phase_table.h"

#include <string_view>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

// Whether the phase count and atom counts describe runs that lie within the atom tables.
bool Atom_Counts_Valid() {
    const int nph = Phase_Flags.Nph;
    if (nph < 0 || nph > NPHT) return false;
    int total = 0;
    for (int i = 1; i <= nph; ++i) {
        const int nat = Phase_Flags.Nat(i);
        // Comparing with the room left keeps total within NATS, so the sum cannot overflow
        // whatever the counts hold.
        if (nat < 0 || nat > NATS - total) return false;
        total += nat;
    }
    return true;
}

template <class Operation>
void For_Members_With(Dim_Role role, Operation op) {
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            // A dimension of 0 means the member has none with this role, and it is passed over.
            if (const int dim = m->dim_of(role)) op(*m, dim);
        }
    }
}

}  // namespace

int Atoms_Before_Phase(int n) {
    int total = 0;
    for (int i = 1; i < n && i <= NPHT; ++i) total += Phase_Flags.Nat(i);
    return total;
}

int Atoms_In_Use() {
    return Atoms_Before_Phase(Phase_Flags.Nph + 1);
}

void Copy_Phase(int n) {
    const int nph = Phase_Flags.Nph;
    if (nph + 1 > NPHT) {
        Write_Message(
            " => Error copying the Phase. You already have the maximum number of phases "
            "allowed!");
        return;
    }
    if (n < 1 || n > nph) {
        Write_Message(" => Error copying the Phase. The phase to copy does not exist!");
        return;
    }
    if (!Atom_Counts_Valid()) {
        Write_Message(" => Error copying the Phase. The numbers of atoms of the phases are wrong!");
        return;
    }
    const int used = Atoms_In_Use();
    if (Phase_Flags.Nat(n) + used > NATS) {
        Write_Message(
            " => Error copying the Phase. The maximum number of atoms allowed was superada!");
        return;
    }
    const int off = Atoms_Before_Phase(n);
    For_Members_With(Dim_Role::Phase,
                     [&](Fixed_Member& m, int dim) { m.copy_index(dim, n, nph + 1); });
    // With Nat 3, 2, 4 and n 2, off is 3 and used is 9, so atoms 4 and 5 land at 10 and 11. The
    // run reaches to NATS, so later positions also take what followed the source.
    For_Members_With(Dim_Role::Atom, [&](Fixed_Member& m, int dim) {
        m.move_indices(dim, off + 1, used + 1, NATS - used);
    });
}

void Delete_Phase(int n) {
    const int nph = Phase_Flags.Nph;
    if (nph <= 0) {
        Write_Message(" => Error deleting Phase. None phase is defined at the moment!");
        return;
    }
    if (n < 1 || n > nph || !Atom_Counts_Valid()) {
        Write_Message(" => Error deleting Phase. The phase to delete does not exist!");
        return;
    }
    const int off = Atoms_Before_Phase(n);
    const int end = off + Phase_Flags.Nat(n);
    const int used = Atoms_In_Use();
    For_Members_With(Dim_Role::Phase,
                     [&](Fixed_Member& m, int dim) { m.move_indices(dim, n + 1, n, nph - n); });
    // With Nat 3, 2, 4 and n 2, end is 5 and atoms 6 to 9 move to 4 to 7. For the last phase the
    // run is empty.
    For_Members_With(Dim_Role::Atom, [&](Fixed_Member& m, int dim) {
        m.move_indices(dim, end + 1, off + 1, used - end);
    });
}

bool Resize_Phase_Atoms(int n, int count) {
    if (n < 1 || n > Phase_Flags.Nph || count < 0 || !Atom_Counts_Valid()) return false;
    const int old = Phase_Flags.Nat(n);
    const int used = Atoms_In_Use();
    if (used - old + count > NATS) return false;
    if (count == old) return true;
    const int off = Atoms_Before_Phase(n);
    // With Nat 3, 2, 4, growing phase 2 to 5 atoms gives later 4: atoms 6 to 9 move to 9 to 12,
    // and 6 to 8 are blanked below.
    const int later = used - (off + old);
    For_Members_With(Dim_Role::Atom, [&](Fixed_Member& m, int dim) {
        m.move_indices(dim, off + old + 1, off + count + 1, later);
    });
    auto& aa = Atom_Arrays;
    // Has no turns when the phase shrinks.
    for (int a = off + old + 1; a <= off + count; ++a) {
        aa.N_t(a) = aa.In(a) = aa.Fin(a) = aa.Spc(a) = 0;
        aa.Mag(a) = aa.Vek(a) = aa.Nki(a) = aa.Density_Model_Number(a) = 0;
        for (int w = 1; w <= Max_Atom_Waves; ++w) aa.Dep(a, w) = aa.Dvek(a, w) = 0;
        for (int s = 1; s <= NAT_P; ++s) {
            aa.xl(a, s) = aa.xl_Code(a, s) = 0.0f;
            aa.xl_Number(a, s) = 0;
        }
        aa.Atom_Label(a).clear();
        aa.Atom_Type(a).clear();
        aa.Atom_Comment(a).clear();
    }
    Phase_Flags.Nat(n) = count;
    return true;
}

}  // namespace engine
