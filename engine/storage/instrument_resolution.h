#pragma once
// The job's instrumental resolution, per pattern: the instrumental widths, the conversions of
// time-of-flight and energy-dispersive data, the time-of-flight shape coefficients and the lookup
// tables, with the flags that tell which values came from the resolution file
// (data/resolution_file.h reads it; the control-file reader, the peak set-ups and the writers
// use the values).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Zero_i`, `Sig2_i`, ..., `Kappa_i` (time-of-flight instrument values):
//   `Instrument_Resolution.Zero_i`, ..., `Beta1_i`
// - `Irf_TwoTheta`, `Irf_Dtt1`, `Irf_Dtt2`, `Irf_Dtt1t`, `Irf_Dtt2t` (what the resolution file
//   gave the control-file reader): `Instrument_Resolution.TwoThetaBank`, `Dtt1_i`, `Dtt2_i`,
//   `Dtt1t_i`, `Dtt2t_i`
// - `StE1_inst`, `StE2_inst` (energy-dispersive resolution): `Instrument_Resolution.Dtt1_i`,
//   `Dtt2_i`
// - time-of-flight zero of the "ZD2TOF" line: `Instrument_Resolution.Zero_i`

#include <cstdint>

#include "engine/storage/fixed_block.h"

namespace engine {

constexpr int Max_Table_Points = 400;

struct Engine_Instrument_Resolution : Fixed_Block {
    Engine_Instrument_Resolution() : Fixed_Block("Engine_Instrument_Resolution") {}
    void reset_scalars(Reset_Step) override {}

    // Constant-wavelength widths, (wavelength 1:2, pattern). For Res -1 X_inst holds the
    // constant of the Lorentzian fraction ("Eta-inst") and Y_inst its slope ("X-inst").
    Member<float, 2> U_inst{this, "U_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> V_inst{this, "V_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> W_inst{this, "W_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> X_inst{this, "X_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Y_inst{this, "Y_inst", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Z_inst{this, "Z_inst", {2, Per_Pattern}, Step_Pattern};
    // Conversion: TOF = Zero_i + Dtt1_i d + Dtt2_i d^2 (microseconds); for energy-dispersive
    // data the same three values are the zero, StE1_inst and StE2_inst.
    Member<float, 1> Zero_i{this, "Zero_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt1_i{this, "Dtt1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt2_i{this, "Dtt2_i", {Per_Pattern}, Step_Pattern};
    // 2theta of the detector or bank, degrees
    Member<float, 1> TwoThetaBank{this, "TwoThetaBank", {Per_Pattern}, Step_Pattern};
    // Epithermal/thermal conversion (Res 6).
    Member<float, 1> Zerot_i{this, "Zerot_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt1t_i{this, "Dtt1t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt2t_i{this, "Dtt2t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> xcross_i{this, "xcross_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> wcross_i{this, "wcross_i", {Per_Pattern}, Step_Pattern};
    // Time-of-flight width and decay coefficients (Beta1_i is the moderator temperature,
    // "Kappa_i", for profile function 13).
    Member<float, 1> Sig2_i{this, "Sig2_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Sig1_i{this, "Sig1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Sig0_i{this, "Sig0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Gamma2_i{this, "Gamma2_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Gamma1_i{this, "Gamma1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Gamma0_i{this, "Gamma0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha0_i{this, "Alpha0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Beta0_i{this, "Beta0_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha1_i{this, "Alpha1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Beta1_i{this, "Beta1_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha0t_i{this, "Alpha0t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Beta0t_i{this, "Beta0t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Alpha1t_i{this, "Alpha1t_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Beta1t_i{this, "Beta1t_i", {Per_Pattern}, Step_Pattern};
    // Time-of-flight range of TOFRG; 0 (no limit) unless the file gives one.
    Member<float, 1> Tof_Min_i{this, "Tof_Min_i", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Tof_Max_i{this, "Tof_Max_i", {Per_Pattern}, Step_Pattern};
    // The lookup table, (row, pattern): for Res 4 and 8 the scattering variable with the
    // Gaussian and Lorentzian widths (and S_L, D_L for 8); for time of flight d-spacing,
    // sigma^2, gamma, alpha, beta and shift. All lists of a pattern share Tab_X and
    // Table_Points.
    Member<std::int32_t, 1> Table_Points{this, "Table_Points", {Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_X{this, "Tab_X", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_HG{this, "Tab_HG", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_HL{this, "Tab_HL", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_SL{this, "Tab_SL", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_DL{this, "Tab_DL", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_Alpha{this, "Tab_Alpha", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_Beta{this, "Tab_Beta", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    Member<float, 2> Tab_Shift{this, "Tab_Shift", {Max_Table_Points, Per_Pattern}, Step_Pattern};
    // Lambda1, Lambda2 and Ratio, Cthm, Rpolarz came from the file: the control-file reader
    // keeps them.
    Member<bool, 1> Irf_Wave{this, "Irf_Wave", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Cthm{this, "Irf_Cthm", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Rpolarz{this, "Irf_Rpolarz", {Per_Pattern}, Step_Pattern};
    // The report prints the time-of-flight range.
    Member<bool, 1> Irf_Range{this, "Irf_Range", {Per_Pattern}, Step_Pattern};
    // The width calculation copies the asymmetry parameters (ASYM).
    Member<bool, 1> Irf_Asym{this, "Irf_Asym", {Per_Pattern}, Step_Pattern};
    // Which lookup columns hold data.
    Member<bool, 1> Irf_AlfBet_Table{this, "Irf_AlfBet_Table", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_SigGam_Table{this, "Irf_SigGam_Table", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Irf_Shift_Table{this, "Irf_Shift_Table", {Per_Pattern}, Step_Pattern};
};

inline Engine_Instrument_Resolution Instrument_Resolution;

}  // namespace engine
