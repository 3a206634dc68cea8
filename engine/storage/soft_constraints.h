#pragma once
// Engine_Soft_Constraints: the soft ("slack") distance, angle and moment constraints of each
// phase, NCONST of each kind, indexed (phase, constraint, ...). The counts in use are Dis, Ang
// and Soft_Moment_Count of Engine_Phase_Flags; atom numbers are those of the single atom
// numbering of Engine_Atom_Arrays (0 while a name matches no atom of its phase).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Engine_Soft_Constraints` fields (atom names, `ITnum`, translations, target, sigma, atom
//   numbers): `Soft_Constraints.Dist_*`, `Angle_*`, `Moment_*`

#include <cstdint>
#include <string>

#include "engine/storage/fixed_block.h"

namespace engine {

struct Engine_Soft_Constraints : Fixed_Block {
    Engine_Soft_Constraints() : Fixed_Block("Engine_Soft_Constraints") {}
    void reset_scalars(Reset_Step) override {}

    // Distances between a first atom and a second atom moved by the operator ITnum (its
    // absolute value selects a rotation part, a negative sign adds the inversion) and a
    // translation.
    // 4 characters each
    Member<std::string, 3> Dist_Atom_Names{
        this, "Dist_Atom_Names", {Per_Phase, NCONST, 2}, Step_Texts};
    Member<std::int32_t, 2> Dist_ITnum{this, "Dist_ITnum", {Per_Phase, NCONST}, Step_Texts};
    Member<float, 3> Dist_Translation{this, "Dist_Translation", {Per_Phase, NCONST, 3}, Step_Texts};
    Member<float, 2> Dist_Value{this, "Dist_Value", {Per_Phase, NCONST}, Step_Texts};
    Member<float, 2> Dist_Sigma{this, "Dist_Sigma", {Per_Phase, NCONST}, Step_Texts};
    Member<std::int32_t, 3> Dist_Atoms{this, "Dist_Atoms", {Per_Phase, NCONST, 2}, Step_Texts};

    // Angles between three atoms, the second and third moved by their operators and
    // translations (translation component, atom 2 or 3 as 1 or 2).
    // 4 characters each
    Member<std::string, 3> Angle_Atom_Names{
        this, "Angle_Atom_Names", {Per_Phase, NCONST, 3}, Step_Texts};
    Member<std::int32_t, 3> Angle_ITnum{this, "Angle_ITnum", {Per_Phase, NCONST, 2}, Step_Texts};
    Member<float, 4> Angle_Translation{
        this, "Angle_Translation", {Per_Phase, NCONST, 3, 2}, Step_Texts};
    Member<float, 2> Angle_Value{this, "Angle_Value", {Per_Phase, NCONST}, Step_Texts};
    Member<float, 2> Angle_Sigma{this, "Angle_Sigma", {Per_Phase, NCONST}, Step_Texts};
    Member<std::int32_t, 3> Angle_Atoms{this, "Angle_Atoms", {Per_Phase, NCONST, 3}, Step_Texts};

    // Moments of the atoms whose labels begin with the identifier.
    // 2 characters
    Member<std::string, 2> Moment_Id{this, "Moment_Id", {Per_Phase, NCONST}, Step_Texts};
    Member<float, 2> Moment_Value{this, "Moment_Value", {Per_Phase, NCONST}, Step_Texts};
    Member<float, 2> Moment_Sigma{this, "Moment_Sigma", {Per_Phase, NCONST}, Step_Texts};
};

// Defined in soft_constraints.cpp.
extern Engine_Soft_Constraints Soft_Constraints;

}  // namespace engine
