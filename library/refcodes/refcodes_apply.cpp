/*
 * Walks the refinable fields of atoms, molecules and crystals and hands each to Apply_Field with
 * its multiplier and code. A public call clears the parser error, turns the mode text into an
 * Apply_Mode once and then visits the fields in a fixed order. A false from Apply_Field passes up
 * through the helpers and ends the walk, so later fields, atoms and molecules stay unchanged.
 */
#include "refcodes/refcodes_apply.h"

namespace quarnel {

using refcodes_detail::Apply_Field;
using refcodes_detail::Apply_Mode;

namespace refcodes_detail {

// Only the first character counts, so "value" and "V" agree; a missing or empty mode means Shift,
// and a leading blank gives None.
Apply_Mode Mode_Of(std::optional<std::string_view> mode) {
    if (!mode || mode->empty()) return Apply_Mode::Shift;
    const char c = (*mode)[0];
    if (c == 'v' || c == 'V') return Apply_Mode::Value;
    if (c == 's' || c == 'S') return Apply_Mode::Shift;
    return Apply_Mode::None;
}

}  // namespace refcodes_detail

namespace {

// With with_std the standard deviations are written too (atom lists).
bool Apply_Atom(Atom_Record& a, Apply_Mode mode, bool with_std) {
    // A null pointer for the deviation makes Apply_Field leave it alone.
    for (int j = 1; j <= 3; ++j)
        if (!Apply_Field(a.Position(j), a.Position_Mult(j), a.Position_Code(j), mode,
                         with_std ? &a.Position_Std(j) : nullptr))
            return false;
    if (!Apply_Field(a.Biso, a.Biso_Mult, a.Biso_Code, mode, with_std ? &a.Biso_Std : nullptr))
        return false;
    if (!Apply_Field(a.Occ, a.Occ_Mult, a.Occ_Code, mode, with_std ? &a.Occ_Std : nullptr))
        return false;
    for (int j = 1; j <= 6; ++j)
        if (!Apply_Field(a.Aniso(j), a.Aniso_Mult(j), a.Aniso_Code(j), mode,
                         with_std ? &a.Aniso_Std(j) : nullptr))
            return false;
    return true;
}

// Goes through the atoms first, then the centre, the orientation and the T, L and S tensors; no
// deviation is passed for any of them.
bool Apply_Molecule(Molecule_Record& m, Apply_Mode mode) {
    for (int i = 1; i <= m.N_Atoms; ++i) {
        for (int j = 1; j <= 3; ++j)
            if (!Apply_Field(m.Atom_Coordinates(j, i), m.Coordinates_Mult(j, i),
                             m.Coordinates_Code(j, i), mode))
                return false;
        if (!Apply_Field(m.Biso(i), m.Biso_Mult(i), m.Biso_Code(i), mode)) return false;
        if (!Apply_Field(m.Occ(i), m.Occ_Mult(i), m.Occ_Code(i), mode)) return false;
    }
    for (int j = 1; j <= 3; ++j)
        if (!Apply_Field(m.Centre(j), m.Centre_Mult(j), m.Centre_Code(j), mode)) return false;
    for (int j = 1; j <= 3; ++j)
        if (!Apply_Field(m.Orientation(j), m.Orientation_Mult(j), m.Orientation_Code(j), mode))
            return false;
    for (int j = 1; j <= 6; ++j)
        if (!Apply_Field(m.T_Tensor(j), m.T_Mult(j), m.T_Code(j), mode)) return false;
    for (int j = 1; j <= 6; ++j)
        if (!Apply_Field(m.L_Tensor(j), m.L_Mult(j), m.L_Code(j), mode)) return false;
    // S has all nine elements coded separately, unlike the six of T and L.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!Apply_Field(m.S_Tensor(i, j), m.S_Mult(i, j), m.S_Code(i, j), mode)) return false;
    return true;
}

}  // namespace

void Apply_State_To_Atoms(Atom_List_Record& list, std::optional<std::string_view> mode) {
    Clear_Code_Parser_Error();
    const Apply_Mode m = refcodes_detail::Mode_Of(mode);
    for (int i = 1; i <= list.Atom_Count; ++i)
        if (!Apply_Atom(list.Atoms(i), m, true)) return;
}

void Apply_State_To_Atoms(Molecular_Crystal_Record& crystal, std::optional<std::string_view> mode) {
    Clear_Code_Parser_Error();
    const Apply_Mode m = refcodes_detail::Mode_Of(mode);
    // Free atoms come first, so a wrong code among them leaves every molecule as it was.
    for (int i = 1; i <= crystal.N_Free_Atoms; ++i)
        if (!Apply_Atom(crystal.Free_Atoms(i), m, false)) return;
    for (int k = 1; k <= crystal.N_Molecules; ++k)
        if (!Apply_Molecule(crystal.Molecules(k), m)) return;
}

void Apply_State_To_Atoms(Molecule_Record& molecule, std::optional<std::string_view> mode) {
    Clear_Code_Parser_Error();
    Apply_Molecule(molecule, refcodes_detail::Mode_Of(mode));
}

}  // namespace quarnel
