#pragma once
// Engine_Phase_Pattern_Params: the non-atomic refinable parameters of each phase in each pattern,
// indexed (phase, slot, pattern) with the phase fastest; values, codewords and parameter numbers
// are three parallel tables.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Zero_ph`, `SyCos_ph`, `SySin_ph`: `Phase_Pattern_Params` slots 95, 96, 97
// - `Ext1` .. `Ext6`: phase-pattern slots 13 .. 18

#include <cstdint>

#include "engine/storage/fixed_block.h"

namespace engine {

struct Engine_Phase_Pattern_Params : Fixed_Block {
    Engine_Phase_Pattern_Params() : Fixed_Block("Engine_Phase_Pattern_Params") {}
    void reset_scalars(Reset_Step) override {}

    // slot 1 Scale, 3-5 U V W
    Member<float, 3> Phase_Param_Values{
        this, "Phase_Param_Values", {Per_Phase, MPAR, Per_Pattern}, Step_Texts};
    Member<float, 3> Phase_Param_Codes{
        this, "Phase_Param_Codes", {Per_Phase, MPAR, Per_Pattern}, Step_Texts};
    Member<std::int32_t, 3> Phase_Param_Numbers{
        this, "Phase_Param_Numbers", {Per_Phase, MPAR, Per_Pattern}, Step_Texts};
};

// Defined in phase_pattern_params.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Phase_Pattern_Params Phase_Pattern_Params;

}  // namespace engine
