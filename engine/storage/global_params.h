#pragma once
// Engine_Global_Params: the refinable parameters of each pattern that belong to no phase, indexed
// (slot, pattern); values, codewords and parameter numbers are three parallel tables.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `TOF_2Theta` (2 sin theta of the bank): global slot 9 of the pattern

#include <cstdint>

#include "engine/storage/fixed_block.h"

namespace engine {

struct Engine_Global_Params : Fixed_Block {
    Engine_Global_Params() : Fixed_Block("Engine_Global_Params") {}
    void reset_scalars(Reset_Step) override {}

    // slot 1 is the zero shift
    Member<float, 2> Global_Param_Values{
        this, "Global_Param_Values", {NGL, Per_Pattern}, Step_Texts};
    Member<float, 2> Global_Param_Codes{this, "Global_Param_Codes", {NGL, Per_Pattern}, Step_Texts};
    Member<std::int32_t, 2> Global_Param_Numbers{
        this, "Global_Param_Numbers", {NGL, Per_Pattern}, Step_Texts};
};

// Defined in global_params.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Global_Params Global_Params;

}  // namespace engine
