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
#include "engine/storage/pattern_block.h"

namespace engine {

// The slots of the phase-pattern tables, named as the control file's columns name them
// (constant-wavelength name first; the time-of-flight name of the same slot follows it).
namespace phase_slot {
inline constexpr int Scale = 1;
inline constexpr int Bov = 2, Bover = 2;
inline constexpr int U = 3, V = 4, W = 5;              // the Gaussian widths (Caglioti)
inline constexpr int Sig_2 = 3, Sig_1 = 4, Sig_0 = 5;  // the time-of-flight Gaussian variance
// 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk
inline constexpr int Cell_A = 6, Cell_B = 7, Cell_C = 8, Cell_D = 9, Cell_E = 10, Cell_F = 11;
inline constexpr int Pref1 = 12, Pref2 = 13;
inline constexpr int Asy1 = 14, Alpha0 = 14;
inline constexpr int X = 15, Y = 16, XTOF = 15, YTOF = 16;
inline constexpr int Shape1 = 17, ExtTOF = 17;
inline constexpr int Str1 = 18, Str2 = 19, Str3 = 20;  // strain coefficients 18 .. 32
inline constexpr int Strain_Count = 15;
inline constexpr int LorStr = 33;
inline constexpr int GauSiz = 34, Z1 = 34;  // IG, the Gaussian size term
inline constexpr int Asy2 = 35, Asy3 = 36, Asy4 = 37;
inline constexpr int Beta0 = 35, Alpha1 = 36, Beta1 = 37;
inline constexpr int Shift1 = 38, Shift2 = 39, Shift3 = 40;
inline constexpr int S_L = 41, D_L = 42, TOF_Abs1 = 41, TOF_Abs2 = 42;
inline constexpr int U_Lam2 = 43, V_Lam2 = 44, W_Lam2 = 45;  // the second wavelength's widths
inline constexpr int U_Rght = 46, V_Rght = 47, W_Rght = 48;  // the high-angle side's widths
inline constexpr int Gam_2 = 46, Gam_1 = 47, Gam_0 = 48;     // the time-of-flight Lorentzian
inline constexpr int EtaRght0 = 49, LStr = 49;
inline constexpr int X_Rght = 50, LSiz = 50;
inline constexpr int LorSiz = 51, Z0 = 51;  // size coefficients 51 .. 59
inline constexpr int Size_Count = 9;
inline constexpr int Alph0t = 60, Beta0t = 61, Alph1t = 62, Beta1t = 63;
inline constexpr int Shf1 = 64;       // shift-model coefficients 64 .. 84
inline constexpr int PO_MDol_1 = 85;  // multi-axial March-Dollase: MD-r and fraction by turns
inline constexpr int phZero = 95, phSyCos = 96, phSySin = 97;
// Integrated intensities: the extinction parameters and the chirality fraction.
inline constexpr int Ext1 = 13;     // Ext1 .. Ext7
inline constexpr int Lamb1_2 = 35;  // the lambda/2 contamination
inline constexpr int Chir_frac = 39;
}  // namespace phase_slot

// The slot of symmetry-mode amplitude or TLS parameter j (1 on).
constexpr int Amplitude_Slot(int j) {
    return phase_slot::phSySin + j;
}

// The slot of scale factor Sc(i), i = 1 .. 24, of integrated intensities; the domain fractions
// take them from the second on.
inline constexpr int Scale_Factor_Count = 24;
constexpr int Scale_Factor_Slot(int i) {
    constexpr int table[Scale_Factor_Count] = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                               26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
    return table[i - 1];
}

// The first of the Gaussian widths U, V, W of wavelength `wave` of pattern `pat`: the second
// wavelength has a set of its own only where the pattern's ratio was given negative.
inline int Width_Slot(int wave, int pat) {
    return wave == 2 && Pattern_Block.Ratio_Negative(pat) == 1 ? phase_slot::U_Lam2 : phase_slot::U;
}

// The slots among which the reader finds figures that a profile does not use.
inline constexpr int Unused_Slot_Range = phase_slot::D_L;

struct Engine_Phase_Pattern_Params : Fixed_Block {
    Engine_Phase_Pattern_Params() : Fixed_Block("Engine_Phase_Pattern_Params") {}
    void reset_scalars(Reset_Step) override {}

    Member<float, 3> Phase_Param_Values{
        this, "Phase_Param_Values", {Per_Phase, MPAR, Per_Pattern}, Step_Texts};
    Member<float, 3> Phase_Param_Codes{
        this, "Phase_Param_Codes", {Per_Phase, MPAR, Per_Pattern}, Step_Texts};
    Member<std::int32_t, 3> Phase_Param_Numbers{
        this, "Phase_Param_Numbers", {Per_Phase, MPAR, Per_Pattern}, Step_Texts};
    // The figures of slots 1 to Unused_Slot_Range that the control-file reader clears for the
    // phase's profile in the pattern (Unused_Slot_Figures), as the file gave them: the run takes
    // 0 there, the control-file writer writes them back as they were read.
    Member<float, 3> Unused_Slot_Values{
        this, "Unused_Slot_Values", {Per_Phase, Unused_Slot_Range, Per_Pattern}, Step_Texts};
    Member<float, 3> Unused_Slot_Codes{
        this, "Unused_Slot_Codes", {Per_Phase, Unused_Slot_Range, Per_Pattern}, Step_Texts};
    // The figures after Asy4 on the asymmetry record (S_L and D_L; in time of flight the
    // absorption) where the phase's profile code in the pattern is not 7, which alone reads
    // them: how many the file gave (0 to Unread_Asymmetry_Room), their values and codewords, so
    // that the control-file writer gives them back and a return to code 7 finds them. The run
    // takes nothing of them.
    static constexpr int Unread_Asymmetry_Room = 2;
    Member<std::int32_t, 2> Unread_Asymmetry_Count{
        this, "Unread_Asymmetry_Count", {Per_Phase, Per_Pattern}, Step_Texts};
    Member<float, 3> Unread_Asymmetry_Values{this,
                                             "Unread_Asymmetry_Values",
                                             {Per_Phase, Unread_Asymmetry_Room, Per_Pattern},
                                             Step_Texts};
    Member<float, 3> Unread_Asymmetry_Codes{this,
                                            "Unread_Asymmetry_Codes",
                                            {Per_Phase, Unread_Asymmetry_Room, Per_Pattern},
                                            Step_Texts};
};

// Defined in phase_pattern_params.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Phase_Pattern_Params Phase_Pattern_Params;

// Which figures of slot `slot` of phase n in pattern p the reader clears, as the phase is read
// there: the shape (slot 17) of the profile codes below 4 and of code 7, with the codes of the
// shape and of Str1 to Str3 below 4; the time-of-flight rise and decay constants and absorption
// (slots 14, 35 to 37, 41, 42) of code 7 in a time-of-flight pattern; the time-of-flight
// extinction of a profile phase of magnetic reflections alone (|Jbt| 2); the codes of the cell of
// a phase read as scale factors and extinction (|Irf| 4, Cry 4), whose cell is not refined.
struct Unused_Figures {
    bool value = false;
    bool code = false;
};
Unused_Figures Unused_Slot_Figures(int n, int slot, int p);

// The reader's step: the figures Unused_Slot_Figures names kept in Unused_Slot_Values and
// Unused_Slot_Codes, and cleared in the slot tables.
void Set_Aside_Unused_Figures(int n, int slot, int p);

// The value and the code the control-file writer writes for the slot: those the file gave where
// the reader cleared them and the table still holds the 0 it left (an editor that set a figure
// there has its own written), otherwise the tables'.
float Written_Slot_Value(int n, int slot, int p);
float Written_Slot_Code(int n, int slot, int p);

}  // namespace engine
