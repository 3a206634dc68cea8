#pragma once
// The values of each pattern's instrumental resolution file: constant-wavelength widths of both
// wavelengths, time-of-flight conversion, width and decay coefficients, the lookup table of
// widths, asymmetry and time-of-flight terms, and the flags that say what the file gave. The
// resolution-file reader fills it; the instrumental widths of the reflections are read from it.
// The conversion constants and bank angle a file gives are Pattern_Block's Irf_Dtt1, Irf_Dtt2,
// Irf_Dtt1t, Irf_Dtt2t and Irf_TwoTheta.

#include <cstdint>
#include <string>

#include "engine/storage/fixed_block.h"

namespace engine {

// Rows of a resolution file's lookup table.
inline constexpr int Max_Table_Points = 400;

struct Resolution_Scalars {
    std::string Irf_Title;       // first line of the last file opened, 132 characters
    bool Irf_Unit_Open = false;  // the unit is open, positioned after the last section
};

struct Engine_Instrument_Resolution : Fixed_Block, Resolution_Scalars {
    Engine_Instrument_Resolution() : Fixed_Block("Engine_Instrument_Resolution") {}
    void reset_scalars(Reset_Step step) override {
        if (step == Step_Pattern) static_cast<Resolution_Scalars&>(*this) = {};
    }

    // Constant-wavelength widths, (wavelength, pattern); for Res -1, X_inst is the constant and
    // Y_inst the slope of the Lorentzian fraction.
    Member<float, 2> U_inst{this, "U_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> V_inst{this, "V_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> W_inst{this, "W_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> X_inst{this, "X_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Y_inst{this, "Y_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Z_inst{this, "Z_inst", {2, Per_Pattern}, Step_Pattern};
    // zero of the conversion (time of flight and energy)
    Member<float, 1> Zero_i{this, "Zero_i", {Per_Pattern}, Step_Pattern};
    // Epithermal and thermal conversion of time of flight.
    Member<float, 1> Zerot_i{this, "Zerot_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> xcross_i{this, "xcross_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> wcross_i{this, "wcross_i", {Per_Pattern}, Step_Pattern};
    // Time-of-flight width and decay coefficients.
    Member<float, 1> Sig2_i{this, "Sig2_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Sig1_i{this, "Sig1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Sig0_i{this, "Sig0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Gamma2_i{this, "Gamma2_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Gamma1_i{this, "Gamma1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Gamma0_i{this, "Gamma0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha0_i{this, "Alpha0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Beta0_i{this, "Beta0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha1_i{this, "Alpha1_i", {Per_Pattern}, Step_Pattern};
    // Beta1_i; the moderator temperature (Kappa_i) for profile function 13
    Member<float, 1> Beta1_i{this, "Beta1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha0t_i{this, "Alpha0t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Beta0t_i{this, "Beta0t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha1t_i{this, "Alpha1t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Beta1t_i{this, "Beta1t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Tof_Min_i{this, "Tof_Min_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Tof_Max_i{this, "Tof_Max_i", {Per_Pattern}, Step_Pattern};

    // The lookup table; all its lists share Tab_X and Table_Points.
    Member<std::int32_t, 1> Table_Points{this, "Table_Points", {Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_X{this, "Tab_X", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_HG{this, "Tab_HG", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_HL{this, "Tab_HL", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_SL{this, "Tab_SL", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_DL{this, "Tab_DL", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_Alpha{this, "Tab_Alpha", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_Beta{this, "Tab_Beta", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_Shift{this, "Tab_Shift", {Max_Table_Points, Per_Pattern}, Step_Pattern};

    // What the file gave.
    Member<bool, 1> Irf_Wave{this, "Irf_Wave", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Cthm{this, "Irf_Cthm", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Rpolarz{this, "Irf_Rpolarz", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Range{this, "Irf_Range", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Asym{this, "Irf_Asym", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_AlfBet_Table{this, "Irf_AlfBet_Table", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_SigGam_Table{this, "Irf_SigGam_Table", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Shift_Table{this, "Irf_Shift_Table", {Per_Pattern}, Step_Pattern};
};

inline Engine_Instrument_Resolution Instrument_Resolution;

}  // namespace engine
