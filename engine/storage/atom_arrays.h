#pragma once
// Engine_Atom_Arrays: the atoms of all phases in one numbering 1..NATS, the atoms of phase n
// following those of phase n - 1 (index (atom, slot), the atom fastest).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Typ`, field `Atom` of the atom record: `Atom_Arrays.Atom_Type`, `Atom_Label`
// - atom parameter numbers: `Atom_Arrays.xl_Number`
// - `N_type` (magnetic atom lines): `Atom_Arrays.N_t`
// - `Atom_Species_Table` (columns 1 and 2): `Atom_Arrays.Atom_Species`, `Atom_Mag_Species`
// - `Fftype`: `Atom_Arrays.Atom_Type`
// - `Density_Model_Record`: `Atom_Arrays.Density_Model_Frame_Flag`, `_Frame_Text`, `_Exponents`,
//   `_Angle`, `_Axis`, `Local_Frame_Matrix` (by record number `Density_Model_Number`)
// - SASH records: `Atom_Arrays.SASH_Type`, `SASH_Count`, `SASH_Terms`, `SASH_Matrix` (by `Spc`)
// - `SASH_Table`, `Local_Frame_Table`: `Atom_Arrays.SASH_*` and `Density_Model_*` with the counts
//   `SASH_Records`, `Density_Model_Count`
// - the further moment records of an atom (`Mag`, `Vek` of slots 19 to 60): `Atom_Arrays.Dep`,
//   `Dvek`
// - `DEG`, `KIND` of a rigid-body atom: `Atom_Arrays.Vek`, `Mag`
// - `Displacement_Set_Count`: `Atom_Arrays.Nki`

#include <cstdint>
#include <string>

#include "engine/storage/atom_slots.h"
#include "engine/storage/fixed_block.h"

namespace engine {

// Reset by Reset_Parameters_And_Texts: the counts of the job's scatterer tables below.
struct Atom_Arrays_Counts {
    std::int32_t SASH_Records = 0;         // SASH scatterers of the job, records 1.. of SASH_*
    std::int32_t Density_Model_Count = 0;  // spin-density model records 1.. of Density_Model_*
};

struct Engine_Atom_Arrays : Fixed_Block, Atom_Arrays_Counts {
    Engine_Atom_Arrays() : Fixed_Block("Engine_Atom_Arrays") {}
    void reset_scalars(Reset_Step step) override;

    // 0 isotropic, 2 anisotropic, 4 or 5 form-factor object
    Member<std::int32_t, 1> N_t{this, "N_t", {Per_Atom}, Step_Phase_Table};
    Member<std::int32_t, 1> In{this, "In", {Per_Atom}, Step_Phase_Table};
    Member<std::int32_t, 1> Fin{this, "Fin", {Per_Atom}, Step_Phase_Table};
    // species
    Member<std::int32_t, 1> Spc{this, "Spc", {Per_Atom}, Step_Phase_Pattern};
    // Set by the run set-up: the multiplicity of the atom's site and the covalent radius of its
    // element.
    Member<std::int32_t, 1> Site_Mult{this, "Site_Mult", {Per_Atom}, Step_Work};
    Member<float, 1> Covalent_Radius{this, "Covalent_Radius", {Per_Atom}, Step_Work};
    // values by slot (atom_slots.h): X, Y, Z, Biso, Occ, the betas B11 .. B23 and the slots of
    // the phase's kind
    Member<float, 2> xl{this, "xl", {Per_Atom, NAT_P}, Step_Texts};
    // codewords (multipliers once decoded)
    Member<float, 2> xl_Code{this, "xl_Code", {Per_Atom, NAT_P}, Step_Texts};
    // refinable-parameter numbers, 0 fixed
    Member<std::int32_t, 2> xl_Number{this, "xl_Number", {Per_Atom, NAT_P}, Step_Texts};
    // The codewords of an atom of a profile-matching phase (|Jbt| 2), which refines none of its
    // atoms: the control-file reader clears them in xl_Code and keeps them here as the file gave
    // them, for the control-file writer (Written_Atom_Code), so that a return to a structure
    // refinement finds them.
    Member<float, 2> Unused_Atom_Codes{this, "Unused_Atom_Codes", {Per_Atom, NAT_P}, Step_Texts};
    // 6 characters
    Member<std::string, 1> Atom_Label{this, "Atom_Label", {Per_Atom}, Step_Texts};
    // 4 characters
    Member<std::string, 1> Atom_Type{this, "Atom_Type", {Per_Atom}, Step_Texts};
    // 80 characters, from "#" on
    Member<std::string, 1> Atom_Comment{this, "Atom_Comment", {Per_Atom}, Step_Texts};
    // The line of the control file that holds the atom's first record, 0 for an atom that no
    // line gave: the set-up's refusals of an atom name its line.
    Member<std::int32_t, 1> Atom_Line{this, "Atom_Line", {Per_Atom}, Step_Texts};

    // Magnetic and modulated atoms: the magnetic matrix set (or representation) of the atom and
    // its propagation vector (0 for all; negative: also the opposite vector).
    Member<std::int32_t, 1> Mag{this, "Mag", {Per_Atom}, Step_Phase_Table};
    Member<std::int32_t, 1> Vek{this, "Vek", {Per_Atom}, Step_Phase_Table};
    // displacement waves of an atom of a phase of kind 15, 0 to Max_Atom_Waves
    Member<std::int32_t, 1> Nki{this, "Nki", {Per_Atom}, Step_Phase_Table};
    // per wave: its displacement-matrix set and its propagation vector
    Member<std::int32_t, 2> Dep{this, "Dep", {Per_Atom, Max_Atom_Waves}, Step_Phase_Table};
    Member<std::int32_t, 2> Dvek{this, "Dvek", {Per_Atom, Max_Atom_Waves}, Step_Phase_Table};

    // Chemical species of every atom in every pattern, given by the scattering-table set-up:
    // j names species j of the pattern, -j an object (or special key) whose chemical part, or
    // whose refinable magnetic form factor, species j carries, 0 none.
    Member<std::int32_t, 2> Atom_Species{this, "Atom_Species", {Per_Atom, NPATT}, Step_Phase_Table};
    Member<std::int32_t, 2> Atom_Mag_Species{
        this, "Atom_Mag_Species", {Per_Atom, NPATT}, Step_Phase_Table};

    // Spin-density models: the record number of an atom whose Typ is "MULT", "DIPO", "QUAD",
    // "HXAP" or "DISP" (records numbered in reading order), 0 for other atoms.
    Member<std::int32_t, 1> Density_Model_Number{
        this, "Density_Model_Number", {Per_Atom}, Step_Phase_Table};
    // The records: -1 when the local frame is given by atoms (Density_Model_Frame_Text), 0 by
    // angle and axis; the six exponents; the rotation angle (degrees) and axis; the rotation from
    // the crystal's Cartesian frame to the local frame, stored by columns.
    Member<std::int32_t, 1> Density_Model_Frame_Flag{
        this, "Density_Model_Frame_Flag", {NATS}, Step_Phase_Table};
    // 80 characters
    Member<std::string, 1> Density_Model_Frame_Text{
        this, "Density_Model_Frame_Text", {NATS}, Step_Texts};
    Member<std::int32_t, 2> Density_Model_Exponents{
        this, "Density_Model_Exponents", {6, NATS}, Step_Phase_Table};
    Member<float, 1> Density_Model_Angle{this, "Density_Model_Angle", {NATS}, Step_Phase_Table};
    Member<float, 2> Density_Model_Axis{this, "Density_Model_Axis", {3, NATS}, Step_Phase_Table};
    Member<float, 3> Local_Frame_Matrix{this, "Local_Frame_Matrix", {3, 3, NATS}, Step_Phase_Table};

    // Symmetry-adapted spherical-harmonic (SASH) records, chosen by an atom's Spc: type ("ylmp"
    // or "klj", 4 characters), number of terms (1 to 12), the terms (l, m, p) or (l, j), and the
    // rotation from the crystal's Cartesian frame to the scatterer's local axes (by columns).
    // 4 characters
    Member<std::string, 1> SASH_Type{this, "SASH_Type", {Max_SASH_Records}, Step_Texts};
    Member<std::int32_t, 1> SASH_Count{this, "SASH_Count", {Max_SASH_Records}, Step_Phase_Table};
    Member<std::int32_t, 3> SASH_Terms{
        this, "SASH_Terms", {3, Max_SASH_Terms, Max_SASH_Records}, Step_Phase_Table};
    Member<float, 3> SASH_Matrix{this, "SASH_Matrix", {3, 3, Max_SASH_Records}, Step_Phase_Table};
};

// Defined in atom_arrays.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Atom_Arrays Atom_Arrays;

// The codeword the control-file writer writes for slot `slot` of atom `atom`: the one the file
// gave, where the atom's phase is of profile matching and the table still holds the 0 the reader
// left (an editor that set a code there has its own written), otherwise the table's.
float Written_Atom_Code(int atom, int slot);

}  // namespace engine
