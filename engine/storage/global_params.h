#pragma once
// Engine_Global_Params: the refinable parameters of each pattern that belong to no phase, indexed
// (slot, pattern); values, codewords and parameter numbers are three parallel tables.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `TOF_2Theta` (2 sin theta of the bank): global slot 9 of the pattern

#include <cstdint>

#include "engine/storage/fixed_block.h"

namespace engine {

// The slots of the global tables, named as the control file's columns name them (constant
// wavelength first; the time-of-flight name of the same slot follows it).
namespace global_slot {
inline constexpr int Zero = 1;
inline constexpr int SyCos = 2, Dtt1 = 2;
inline constexpr int SySin = 3, Dtt2 = 3;
inline constexpr int Ztherm = 4, Dtt1t = 5, Dtt2t = 6, Xcross = 7, Wcross = 8;
inline constexpr int Lambda = 9, TOF_2Theta = 9;  // TOF_2Theta holds 2 sin theta of the bank
inline constexpr int P0_mabs = 10, Cp_mabs = 11, Tau_mabs = 12;  // microabsorption
inline constexpr int Lambda_rat = 13;
inline constexpr int Bck_0 = 14;  // background coefficient k in Bck_0 + k
}  // namespace global_slot

// The slot of the coefficient of additional background profile k (from 1).
constexpr int Background_Profile_Slot(int k) {
    return 290 + k;
}

// Laue and single-crystal patterns: the slots of detector-efficiency coefficient k (Laue_DEff_k),
// absorption coefficient k (Laue_Abs_k) and incident-spectrum coefficient or histogram flux k
// (Laue_flux_k), each from 1.
constexpr int Laue_DEff_Slot(int k) {
    return k;
}
constexpr int Laue_Abs_Slot(int k) {
    return 12 + k;
}
constexpr int Laue_Flux_Slot(int k) {
    return 40 + k;
}

// The slot of background coefficient k (Bck_k, from 0).
constexpr int Background_Slot(int k) {
    return global_slot::Bck_0 + k;
}

struct Engine_Global_Params : Fixed_Block {
    Engine_Global_Params() : Fixed_Block("Engine_Global_Params") {}
    void reset_scalars(Reset_Step) override {}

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
