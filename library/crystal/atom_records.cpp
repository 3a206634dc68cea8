/*
 * Manages the storage of atom lists and magnetic atom lists, resets single records and sets the
 * module's error state. Both allocators and the clone go through one helper that turns an
 * allocation failure into the atoms error and a false return, upon which they set the count to 0.
 * Releasing a list leaves its count standing, so code that walks a list must also bound itself by
 * the array size.
 */
#include "crystal/atom_records.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "numerics/fixed_text.h"

namespace quarnel {

namespace {

// Allocates max(n, 0) default records; false, with the array released, when memory runs out.
template <class T>
bool allocate_atoms(Array<T, 1>& atoms, int n, std::string_view what) {
    // The old atoms are gone even if the new allocation then fails.
    atoms.release();
    try {
        atoms.resize(std::max(n, 0));
    } catch (const std::bad_alloc&) {
        Set_Atoms_Error("Not enough memory for a list of " + std::to_string(n) + " " +
                        std::string(what));
        return false;
    }
    return true;
}

}  // namespace

void Clear_Atoms_Error() {
    Atoms_Error_State.Clear();
}

void Set_Atoms_Error(std::string_view text) {
    Atoms_Error_State.Set(text);
}

void Init_Atom_Site(Atom_Record& atom) {
    atom = Atom_Record{};
}

void Init_Magnetic_Atom_Site(Magnetic_Atom_Record& atom) {
    // The two arrays are saved around the assignment, which resets every other field.
    auto free_mult = atom.Free_Mult;
    auto free_code = atom.Free_Code;
    atom = Magnetic_Atom_Record{};
    atom.Free_Mult = free_mult;
    atom.Free_Code = free_code;
}

void Allocate_Atom_List(int n, Atom_List_Record& list, int* status) {
    list.Atom_Count = n;
    if (status) *status = 0;
    if (!allocate_atoms(list.Atoms, n, "atoms")) {
        list.Atom_Count = 0;
        if (status) *status = -1;
    }
}

void Free_Atom_List(Atom_List_Record& list) {
    list.Atoms.release();
}

void Clone_Atom_List(const Atom_List_Record& source, Atom_List_Record& target) {
    // Without this test, cloning a list onto itself would release the source before it is copied.
    if (&source == &target) return;
    target.Atoms.release();
    target.Atom_Count = source.Atom_Count;
    if (!allocate_atoms(target.Atoms, source.Atom_Count, "atoms")) {
        target.Atom_Count = 0;
        return;
    }
    // A source whose array was released keeps its count; only the atoms it still holds exist.
    int n = std::min(source.Atom_Count, source.Atoms.size());
    for (int i = 1; i <= n; ++i) target.Atoms(i) = source.Atoms(i);
}

void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Record& list,
                                 std::optional<float> strength, std::optional<Vec3> direction) {
    // The field settings return to their defaults before the allocation, so after a failure the
    // list has no field, and the given strength and direction are not applied.
    list.Atom_Count = n;
    list.Field_Flag = false;
    list.Field_Strength = 0.0f;
    list.Field_Direction = Vec3{{0.0f, 0.0f, 1.0f}};
    if (!allocate_atoms(list.Atoms, n, "magnetic atoms")) {
        list.Atom_Count = 0;
        return;
    }
    if (strength) {
        list.Field_Flag = true;
        list.Field_Strength = *strength;
    }
    if (direction) list.Field_Direction = *direction;
}

void Free_Magnetic_Atom_List(Magnetic_Atom_List_Record& list) {
    list.Atoms.release();
}

}  // namespace quarnel
