#pragma once
// Engine_Atom_Arrays: the atoms of all phases in one numbering 1..NATS, the atoms of phase n
// following those of phase n - 1 (index (atom, slot), the atom fastest).

#include <cstdint>
#include <string>

#include "engine/storage/fixed_block.h"

namespace engine {

// Reset by Reset_Parameters_And_Texts: the counts of the job's scatterer tables below.
struct Atom_Arrays_Counts {
    std::int32_t SASH_Count = 0;         // SASH scatterers of the job, records 1.. of SASH_*
    std::int32_t Local_Frame_Count = 0;  // local-frame records 1.. of Local_Frame_*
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
    // values: 1-3 x, y, z; 4 Biso; 5 Occ; 13-18 betas
    Member<float, 2> xl{this, "xl", {Per_Atom, NAT_P}, Step_Texts};
    // codewords (multipliers once decoded)
    Member<float, 2> xl_Code{this, "xl_Code", {Per_Atom, NAT_P}, Step_Texts};
    // refinable-parameter numbers, 0 fixed
    Member<std::int32_t, 2> xl_Number{this, "xl_Number", {Per_Atom, NAT_P}, Step_Texts};
    // 6 characters
    Member<std::string, 1> Atom_Label{this, "Atom_Label", {Per_Atom}, Step_Texts};
    // 4 characters
    Member<std::string, 1> Atom_Type{this, "Atom_Type", {Per_Atom}, Step_Texts};
    // 80 characters, from "#" on
    Member<std::string, 1> Atom_Comment{this, "Atom_Comment", {Per_Atom}, Step_Texts};

    // Moments: Mag 0 for an atom without moment, Vek its propagation vector (rigid-body phases
    // keep DEG in Vek and KIND in Mag); kind 15 atoms carry Nki further records.
    Member<std::int32_t, 1> Mag{this, "Mag", {Per_Atom}, Step_Phase_Table};
    Member<std::int32_t, 1> Vek{this, "Vek", {Per_Atom}, Step_Phase_Table};
    Member<std::int32_t, 1> Nki{this, "Nki", {Per_Atom}, Step_Phase_Table};
    Member<std::int32_t, 2> Mag_Extra{
        this, "Mag_Extra", {Per_Atom, Max_Extra_Kvec_Records}, Step_Phase_Table};
    Member<std::int32_t, 2> Vek_Extra{
        this, "Vek_Extra", {Per_Atom, Max_Extra_Kvec_Records}, Step_Phase_Table};

    // SASH scatterers, one record per atom of type "SASH" (its Spc is the record number).
    // 4 characters, lower case
    Member<std::string, 1> SASH_Kind{this, "SASH_Kind", {NATS}, Step_Texts};
    Member<std::int32_t, 1> SASH_Functions{this, "SASH_Functions", {NATS}, Step_Texts};
    // index triples (l, m, p) or pairs
    Member<std::int32_t, 3> SASH_Indices{
        this, "SASH_Indices", {3, Max_SASH_Triples, NATS}, Step_Texts};
    Member<float, 3> SASH_Matrix{this, "SASH_Matrix", {3, 3, NATS}, Step_Texts};

    // Local frames of form-factor objects (MULT, DIPO, QUAD, HXAP, DISP; Spc is the record).
    // -1 when the frame is built from named atoms (the text then holds the line)
    Member<std::int32_t, 1> Local_Frame_Flag{this, "Local_Frame_Flag", {NATS}, Step_Texts};
    // 80 characters
    Member<std::string, 1> Local_Frame_Text{this, "Local_Frame_Text", {NATS}, Step_Texts};
    // (ns1, ns2, n1, n2, n3, n4)
    Member<std::int32_t, 2> Local_Frame_Exponents{
        this, "Local_Frame_Exponents", {6, NATS}, Step_Texts};
    Member<float, 1> Local_Frame_Angle{this, "Local_Frame_Angle", {NATS}, Step_Texts};
    Member<float, 2> Local_Frame_Axis{this, "Local_Frame_Axis", {3, NATS}, Step_Texts};
};

// Defined in atom_arrays.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Atom_Arrays Atom_Arrays;

}  // namespace engine
