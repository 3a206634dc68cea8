#pragma once
// Engine_Atom_Arrays: the atoms of all phases in one numbering 1..NATS, the atoms of phase n
// following those of phase n - 1 (index (atom, slot), the atom fastest).

#include <cstdint>
#include <string>

#include "engine/storage/fixed_block.h"

namespace engine {

struct Engine_Atom_Arrays : Fixed_Block {
    Engine_Atom_Arrays() : Fixed_Block("Engine_Atom_Arrays") {}
    void reset_scalars(Reset_Step) override {}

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
};

// Defined in atom_arrays.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Atom_Arrays Atom_Arrays;

}  // namespace engine
