#pragma once
// Engine_Pattern_Block: the fixed per-pattern tables of the job, NPATT entries each, with the
// phase-by-pattern tables (phase, pattern). The pattern is the last index of every member.
// The data-file and resolution-file names of the patterns are the run-file tables of the
// input/output layer (engine/io).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Dtt1`, `Dtt2`, `Dtt1t`, `Dtt2t` (per-pattern totals): `Pattern_Block.Dtt1_Total`,
//   `Dtt2_Total`, `Dtt1t_Total`, `Dtt2t_Total`
// - RF and Sum(Iobs) tables of the end of a run: `Pattern_Block.Phase_RF`, `Phase_Sum_Iobs`
//   (beside `Phase_R_Bragg`)
// - `Pattern_Refine_Flags`, `Pattern_Refine_Flag`, `Refine_Flag`: `Pattern_Block.Pattern_Flags`
// - `Contribution`: `Pattern_Block.Phase_Contribution`
// - `Npr` of a phase in a pattern: `Pattern_Block.Phase_Npr`
// - `Excluded_LowT`, `Excluded_HighT`, `LowT`, `HighT`: `Pattern_Block.Excl_Low`, `Excl_High`
// - `Background_Positions`: `Pattern_Block.Bkg_Pos`
// - `Two_Theta_Bank`: `Pattern_Block.TwoTheta_Bank`
// - `Pattern_More`: `Pattern_Block.MORE`
// - `Lambda2_Own_UVW`, `Lambda2_UVW_Flag`: `Pattern_Block.Ratio_Negative`
// - `Ratio` (two per pattern; element 2 is Ratio): `Pattern_Block.Lambda_Weights`
// - `Lambda1`, `Lambda2`: `Pattern_Block.Lambda(1, n)`, `Lambda(2, n)`
// - `Plot_Min`, `Plot_Max`: `Pattern_Block.Plot_Start`, `Plot_End`
// - `THMIN`, `STEP`, `THMAX`, `INSTR`, `NORI`, `TSAMP`, `CONST_STEP`: `Thmin`, `Step`, `Thmax`,
//   `Ins`, `Nor`, `Sample_Temperature`, `Constant_Step`
// - `FWINDOW`: `Pattern_Block.Fourier_Filtering_Window`
// - `Background_File_Flag`: `Pattern_Block.Background_From_File`
// - `DS_Geometry_Flag`, the shift-form flag: `Pattern_Block.Job_Ilo_Flag`
// - `Scattering_Factor_Names`, `Scattering_Factor_Kind`: `Pattern_Block.Scatt_Name`, `Scatt_Type`
// - `Scattering_Factor_Param_1`, `_2`; `Scattering_Table_1`, `_2`: `Scatt_Value1`, `Scatt_Value2`;
//   `Scatt_Table_X`, `Scatt_Table_Y`
// - `Pattern_Aux_141`: `Pattern_Block.Scatt_Table_Count`
// - `PO_Direction_HKL`, the preferred-orientation vector: `Pattern_Block.Pref_Directions`
// - `Phase_Reflection_Counts`: `Pattern_Block.Phase_Refl_Count`
// - `Integrated_Pattern` (cycle loop): `Pattern_Block.Int_Flag`
// - the pattern's refine flag of `W_PAT`: `Pattern_Block.Pattern_Flags` (the weight itself is
//   `W_PAT`)
// - `VAR_RATIO`, `NUMOR` (per pattern): `Pattern_Block.VAR_RATIO`, `Pattern_Block.NUMOR`
// - `Species_Key`, `Species_Coeffs`, `Species_Svals`, `Species_Npts`: `Pattern_Block.Scatt_Name`,
//   `Scatt_Table_Y`, `Scatt_Table_X`, `Scatt_Table_Count`
// - `Dfp`, `Dfpp` of a species; `Species_Scatt_Length`: `Pattern_Block.Scatt_Value1`,
//   `Scatt_Value2`
// - `Species_Scatt_Data`: `Pattern_Block.Scatt_Table_Y`
// - the cell of a phase in a pattern, `Pattern_Aux_138`: `Pattern_Block.Phase_Pattern_Cell`
// - the two per-pattern integers of the first and last contributing reflection of a point:
//   `Pattern_Block.First_Refl_At_Point`, `Last_Refl_At_Point`
// - `Dmin_User` (user d limit of a phase in a pattern): `Pattern_Block.Dlim`
// - the volume triple, `Pattern_Aux_139`: `Pattern_Block.Phase_Volume`
// - `Dtt1`, `Dtt2`, `Dtt1t`, `Dtt2t` of a pattern (working values), the energy constant C:
//   `Pattern_Block.Dtt1_Total` .. `Dtt2t_Total` (C in `Dtt1_Total`)
// - the alternative displacement flag, the cosine flag (cos 2theta in the SyCos term):
//   `Pattern_Block.Job_Ilo_Flag`
// - the plot range `2Th1`/`2Th2`: `Pattern_Block.Plot_Start` / `Plot_End`
// - microabsorption model code: `Pattern_Block.MORE` (1 or 3)
// - `Special_Reflections`, `Engine_Special_Reflections`: `Pattern_Block.Special_Reflection_Table`
//   (h, k, l, vector; reflection, phase, pattern), at most `Max_Special_Reflections` per phase and
//   pattern
// - the cluster code of a phase in a pattern (flipping ratios): `Pattern_Block.iPow`
// - the saved cell of a phase in a pattern: `Pattern_Block.Saved_Cell`
// - `Lambda2_UVW_Switch`: `Pattern_Block.Ratio_Negative`
// - stored cell of a phase and pattern: `Pattern_Block.Saved_Cell`

#include <cstdint>
#include <string>

#include "engine/storage/fixed_block.h"

namespace engine {

struct Engine_Pattern_Block : Fixed_Block {
    Engine_Pattern_Block() : Fixed_Block("Engine_Pattern_Block") {}
    void reset_scalars(Reset_Step) override {}

    // Output record "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana" and job-record fields.
    Member<std::int32_t, 1> Ipr{this, "Ipr", {Per_Pattern}, Step_General};
    Member<std::int32_t, 1> Ppl{this, "Ppl", {Per_Pattern}, Step_General};
    Member<std::int32_t, 1> Ioc{this, "Ioc", {Per_Pattern}, Step_General, 1};
    Member<std::int32_t, 1> Ls1{this, "Ls1", {Per_Pattern}, Step_General};
    Member<std::int32_t, 1> Ls2{this, "Ls2", {Per_Pattern}, Step_General};
    Member<std::int32_t, 1> Ls3{this, "Ls3", {Per_Pattern}, Step_General};
    Member<std::int32_t, 1> Hkl{this, "Hkl", {Per_Pattern}, Step_General};
    Member<std::int32_t, 1> Fou{this, "Fou", {Per_Pattern}, Step_General};
    Member<std::int32_t, 1> Anm{this, "Anm", {Per_Pattern}, Step_General};
    // 1 when Ratio was given negative
    Member<std::int32_t, 1> Ratio_Negative{this, "Ratio_Negative", {Per_Pattern}, Step_General};
    // additional scattering factors
    Member<std::int32_t, 1> Nsc{this, "Nsc", {Per_Pattern}, Step_General};

    // Job record "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int" and the other
    // pattern records.
    Member<std::int32_t, 1> Job{this, "Job", {Per_Pattern}, Step_Pattern, 2};
    // profile function of the pattern
    Member<std::int32_t, 1> Npr{this, "Npr", {Per_Pattern}, Step_Pattern, 7};
    Member<std::int32_t, 1> Prf{this, "Prf", {Per_Pattern}, Step_Pattern, 1};
    // absorption-correction type
    Member<std::int32_t, 1> Iabscor{this, "Iabscor", {Per_Pattern}, Step_Pattern, 2};
    // preferred-orientation model
    Member<std::int32_t, 1> Nor{this, "Nor", {Per_Pattern}, Step_Pattern};
    // weighting scheme
    Member<std::int32_t, 1> Iwg{this, "Iwg", {Per_Pattern}, Step_Pattern};
    // Lorentz-factor code
    Member<std::int32_t, 1> Ilo{this, "Ilo", {Per_Pattern}, Step_Pattern};
    // -1 when Nba was given negative
    Member<std::int32_t, 1> Nba_Sign{this, "Nba_Sign", {Per_Pattern}, Step_Pattern};
    // kind of instrumental resolution
    Member<std::int32_t, 1> Res{this, "Res", {Per_Pattern}, Step_Pattern};
    Member<std::int32_t, 1> Ste{this, "Ste", {Per_Pattern}, Step_Pattern};
    Member<std::int32_t, 1> Ana{this, "Ana", {Per_Pattern}, Step_Pattern};
    // last field of the zero-point record
    Member<std::int32_t, 1> MORE{this, "MORE", {Per_Pattern}, Step_Pattern};
    // 0 constant wavelength, 1 TOF, 2 energy, 10 Laue
    Member<std::int32_t, 1> Uni{this, "Uni", {Per_Pattern}, Step_Pattern};
    // intensity-correction file flag
    Member<std::int32_t, 1> Cor{this, "Cor", {Per_Pattern}, Step_Pattern};
    // background model, held as |Nba|
    Member<std::int32_t, 1> Nba{this, "Nba", {Per_Pattern}, Step_Pattern};
    // additional background profiles, 0 to 10
    Member<std::int32_t, 1> Bkg_Profile_Count{
        this, "Bkg_Profile_Count", {Per_Pattern}, Step_Pattern};
    // excluded regions, at most IEXCL
    Member<std::int32_t, 1> Nex{this, "Nex", {Per_Pattern}, Step_Pattern};
    // data-file format code
    Member<std::int32_t, 1> Ins{this, "Ins", {Per_Pattern}, Step_Pattern};
    // 1: points at Thmin + (i - 1) Step
    Member<std::int32_t, 1> Constant_Step{this, "Constant_Step", {Per_Pattern}, Step_Pattern};
    // points of the pattern
    Member<std::int32_t, 1> NPTS{this, "NPTS", {Per_Pattern}, Step_Pattern};
    // run number of the data, 0 unless the data file gives one
    Member<std::int32_t, 1> NUMOR{this, "NUMOR", {Per_Pattern}, Step_Pattern};
    // mean ratio of observed variance to intensity (1 for raw counts): the cycle scales the
    // variances it computes from calculated counts by it
    Member<float, 1> VAR_RATIO{this, "VAR_RATIO", {Per_Pattern}, Step_Pattern};
    Member<std::int32_t, 1> Pattern_Aux_33{this, "Pattern_Aux_33", {Per_Pattern}, Step_Pattern};
    // integrated intensities instead of a profile
    Member<bool, 1> Int_Flag{this, "Int_Flag", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Background_Refined{this, "Background_Refined", {Per_Pattern}, Step_Pattern};
    // the background is interpolated linearly between its points in every cycle
    Member<bool, 1> Bkg_Interpolated{this, "Bkg_Interpolated", {Per_Pattern}, Step_Pattern};
    // Job 1 or 3, or Ilo 3 or -2
    Member<bool, 1> Job_Ilo_Flag{this, "Job_Ilo_Flag", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Multiphase_Flag{this, "Multiphase_Flag", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Background_From_File{this, "Background_From_File", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Pattern_Aux_2{this, "Pattern_Aux_2", {Per_Pattern}, Step_Pattern};
    Member<bool, 1> Pattern_Aux_4{this, "Pattern_Aux_4", {Per_Pattern}, Step_Pattern};

    // Range, plot and instrument records.
    Member<float, 1> Thmin{this, "Thmin", {Per_Pattern}, Step_Pattern, 1.0f};
    Member<float, 1> Step{this, "Step", {Per_Pattern}, Step_Pattern, 0.02f};
    Member<float, 1> Thmax{this, "Thmax", {Per_Pattern}, Step_Pattern, 150.0f};
    Member<float, 1> PSD{this, "PSD", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Sent0{this, "Sent0", {Per_Pattern}, Step_Pattern};
    // the plot-range fields 2Th1/TOF1 and 2Th2/TOF2
    Member<float, 1> Plot_Start{this, "Plot_Start", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Plot_End{this, "Plot_End", {Per_Pattern}, Step_Pattern};
    // cosine of the monochromator angle
    Member<float, 1> Cthm{this, "Cthm", {Per_Pattern}, Step_Pattern, 0.91f};
    // origin of the background polynomial
    Member<float, 1> Bkpos{this, "Bkpos", {Per_Pattern}, Step_Pattern, 40.0f};
    // peak range in half widths
    Member<float, 1> Wdt{this, "Wdt", {Per_Pattern}, Step_Pattern, 8.0f};
    Member<float, 1> Rpolarz{this, "Rpolarz", {Per_Pattern}, Step_Pattern};
    Member<float, 1> AsyLim{this, "AsyLim", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Fourier_Filtering_Window{
        this, "Fourier_Filtering_Window", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dum_Scale{this, "Dum_Scale", {Per_Pattern}, Step_Pattern};
    // muR and 2nd-muR
    Member<float, 2> muR{this, "muR", {2, Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Data_Factor{
        this, "Pattern_Data_Factor", {Per_Pattern}, Step_Pattern, 1.0f};
    Member<float, 1> Pattern_Aux_36{this, "Pattern_Aux_36", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_48{this, "Pattern_Aux_48", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_49{this, "Pattern_Aux_49", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_50{this, "Pattern_Aux_50", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_53{this, "Pattern_Aux_53", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_55{this, "Pattern_Aux_55", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_56{this, "Pattern_Aux_56", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_57{this, "Pattern_Aux_57", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Pattern_Aux_58{this, "Pattern_Aux_58", {Per_Pattern}, Step_Pattern};

    // Time-of-flight constants (the resolution file's own are in Instrument_Resolution).
    // 2theta of the detector bank (degrees)
    Member<float, 1> TwoTheta_Bank{this, "TwoTheta_Bank", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt1_Total{this, "Dtt1_Total", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt2_Total{this, "Dtt2_Total", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt1t_Total{this, "Dtt1t_Total", {Per_Pattern}, Step_Pattern};
    Member<float, 1> Dtt2t_Total{this, "Dtt2t_Total", {Per_Pattern}, Step_Pattern};

    // Wavelengths: Lambda(1:2, n) are Lambda1 and Lambda2, Lambda_Weights(1:2, n) are 1.0 and
    // |Ratio|; pattern 1 has its own defaults (Reset_Pattern_Defaults).
    Member<float, 2> Lambda{this, "Lambda", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Lambda_Weights{this, "Lambda_Weights", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Pattern_Aux_60{this, "Pattern_Aux_60", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Pattern_Aux_61{this, "Pattern_Aux_61", {2, Per_Pattern}, Step_Pattern};
    Member<float, 2> Pattern_Aux_62{this, "Pattern_Aux_62", {2, Per_Pattern}, Step_Pattern};

    // Excluded regions and background points.
    Member<float, 2> Excl_Low{this, "Excl_Low", {IEXCL, Per_Pattern}, Step_Pattern};
    Member<float, 2> Excl_High{this, "Excl_High", {IEXCL, Per_Pattern}, Step_Pattern};
    // abscissae of the background points
    Member<float, 2> Bkg_Pos{this, "Bkg_Pos", {IBACP + 1, Per_Pattern}, Step_Pattern};

    // Additional scattering factors of the pattern, N_SPE entries.
    Member<std::int32_t, 2> Scatt_Type{this, "Scatt_Type", {N_SPE, Per_Pattern}, Step_Phase_Table};
    Member<std::int32_t, 2> Scatt_Table_Count{
        this, "Scatt_Table_Count", {N_SPE, Per_Pattern}, Step_Phase_Table};
    Member<float, 2> Scatt_Value1{this, "Scatt_Value1", {N_SPE, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Scatt_Value2{this, "Scatt_Value2", {N_SPE, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 3> Scatt_Table_X{
        this, "Scatt_Table_X", {N_FORM, N_SPE, Per_Pattern}, Step_Phase_Pattern};
    // also the 9 coefficients
    Member<float, 3> Scatt_Table_Y{
        this, "Scatt_Table_Y", {N_FORM, N_SPE, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 3> Scatt_Extra_Pairs{
        this, "Scatt_Extra_Pairs", {2, N_FORM - 1, Per_Pattern}, Step_Phase_Pattern};
    // 4 characters
    Member<std::string, 2> Scatt_Name{this, "Scatt_Name", {N_SPE, Per_Pattern}, Step_Texts};
    // Species table of the pattern beyond the user-supplied species (which take species 1 to
    // |Nsc|): Scatt_Name is the key of each species, Scatt_Table_Y its coefficients (or the
    // values of a user table, Scatt_Table_X their abscissae and Scatt_Table_Count their number),
    // Scatt_Value1 and Scatt_Value2 f' (or the Fermi length) and f''.
    Member<std::int32_t, 1> Species_Count{this, "Species_Count", {Per_Pattern}, Step_Phase_Table};
    // row of the <j0> table each species came from (the last pattern treated wins)
    Member<std::int32_t, 1> Species_Mag_Row{this, "Species_Mag_Row", {N_SPE}, Step_Phase_Table};
    // |iPow| < 2 with |Irf| = 4: |F(h)|^2 instead of the Friedel average (integrated data)
    Member<std::int32_t, 2> iPow{this, "iPow", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_147{
        this, "Pattern_Aux_147", {N_FORM, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_148{
        this, "Pattern_Aux_148", {N_FORM, Per_Pattern}, Step_Phase_Pattern};

    // Phase-by-pattern tables (phase, pattern).
    // reflection source of the phase in the pattern
    Member<std::int32_t, 2> Irf{this, "Irf", {Per_Phase, Per_Pattern}, Step_Phase_Table};
    // profile function of the phase
    Member<std::int32_t, 2> Phase_Npr{
        this, "Phase_Npr", {Per_Phase, Per_Pattern}, Step_Phase_Table};
    Member<std::int32_t, 2> Phase_Refl_Count{
        this, "Phase_Refl_Count", {Per_Phase, Per_Pattern}, Step_Phase_Table};
    Member<std::int32_t, 2> Num_ScaleFact{
        this, "Num_ScaleFact", {Per_Phase, Per_Pattern}, Step_Phase_Table};
    // phase 1 in pattern 1 has its own default
    Member<std::int32_t, 2> Jtyp{this, "Jtyp", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<std::int32_t, 2> Nsp_Ref{this, "Nsp_Ref", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<std::int32_t, 2> Ph_Shift{
        this, "Ph_Shift", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<std::int32_t, 2> Phase_Contribution{
        this, "Phase_Contribution", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Brind{this, "Brind", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Rmua{this, "Rmua", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Rmub{this, "Rmub", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Rmuc{this, "Rmuc", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Dlim{this, "Dlim", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Phase_R_Bragg{
        this, "Phase_R_Bragg", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    // The RF-factor (%) and the sum of the observed integrated intensities of the phase in the
    // pattern, from the same calculation as Phase_R_Bragg.
    Member<float, 2> Phase_RF{this, "Phase_RF", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Phase_Sum_Iobs{
        this, "Phase_Sum_Iobs", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    // Pr1, Pr2, Pr3 are (:, 1:3, 1, :)
    Member<float, 4> Pref_Directions{
        this, "Pref_Directions", {Per_Phase, 4, 5, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_72{
        this, "Pattern_Aux_72", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_73{
        this, "Pattern_Aux_73", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_74{
        this, "Pattern_Aux_74", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_75{
        this, "Pattern_Aux_75", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_76{
        this, "Pattern_Aux_76", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_77{
        this, "Pattern_Aux_77", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<std::int32_t, 2> Pattern_Aux_78{
        this, "Pattern_Aux_78", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<std::int32_t, 2> Pattern_Aux_87{
        this, "Pattern_Aux_87", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_134{
        this, "Pattern_Aux_134", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_136{
        this, "Pattern_Aux_136", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_137{
        this, "Pattern_Aux_137", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    // the cell a, b, c (angstrom), alpha, beta, gamma (degrees) of the phase in the pattern
    Member<float, 3> Phase_Pattern_Cell{
        this, "Phase_Pattern_Cell", {Per_Phase, 6, Per_Pattern}, Step_Phase_Pattern};
    // the volume triple: cell volume, its variance, the variance of the scale factor (a variance
    // negative where it comes from a standard deviation that is not known)
    Member<float, 3> Phase_Volume{
        this, "Phase_Volume", {3, Per_Phase, Per_Pattern}, Step_Phase_Pattern};
    Member<float, 3> Pattern_Aux_142{
        this, "Pattern_Aux_142", {Per_Atom, 2, Per_Pattern}, Step_Phase_Pattern};
    // the cell a, b, c, alpha, beta, gamma of the phase in the pattern as constrained by its
    // Laue class, before slots 6-11 take the reciprocal-metric coefficients
    Member<float, 3> Saved_Cell{
        this, "Saved_Cell", {Per_Phase, 6, Per_Pattern}, Step_Phase_Pattern};
    // preferred-orientation directions
    Member<std::int32_t, 2> naxes{this, "naxes", {Per_Phase, Per_Pattern}, Not_Reset};
    Member<std::int32_t, 2> N_Int_steps{this, "N_Int_steps", {Per_Phase, Per_Pattern}, Not_Reset};
    // 512 characters, FILE_HKL
    Member<std::string, 2> Phase_Hkl_File{
        this, "Phase_Hkl_File", {Per_Phase, Per_Pattern}, Step_Texts};

    // Tables of the run set-up and the integrated-intensity code.
    Member<std::int32_t, 1> Pattern_Aux_67{
        this, "Pattern_Aux_67", {Per_Pattern}, Step_Phase_Pattern};
    Member<float, 1> Pattern_Aux_68{this, "Pattern_Aux_68", {Per_Pattern}, Step_Phase_Pattern};
    Member<std::int32_t, 1> Pattern_Aux_69{
        this, "Pattern_Aux_69", {Per_Pattern}, Step_Phase_Pattern};
    Member<float, 2> Pattern_Aux_70{
        this, "Pattern_Aux_70", {NPR, Per_Pattern}, Step_Phase_Pattern, 1.0f};
    Member<float, 2> Pattern_Aux_71{
        this, "Pattern_Aux_71", {NPR, Per_Pattern}, Step_Phase_Pattern, 1.0f};

    // Run values: calculation mode, sample temperature and the agreement-factor block.
    Member<std::int32_t, 1> Calculation_Mode{this, "Calculation_Mode", {Per_Pattern}, Step_Work};
    Member<float, 1> Sample_Temperature{this, "Sample_Temperature", {Per_Pattern}, Step_Work};
    // Set by the run set-up for the refinement.
    // 1 for an X-ray pattern
    Member<std::int32_t, 1> Xray_Flag{this, "Xray_Flag", {Per_Pattern}, Step_Work};
    // 1 when the points were generated from the range (no observed data)
    Member<std::int32_t, 1> Generated_Points_Flag{
        this, "Generated_Points_Flag", {Per_Pattern}, Step_Work};
    // column 1 to 5 of the anomalous-dispersion table, 0 for neutron patterns
    Member<std::int32_t, 1> Disp_Wavelength_Index{
        this, "Disp_Wavelength_Index", {Per_Pattern}, Step_Work};
    // The intensity corrections of the .cor file: Cor 1 a table of abscissae and factors; Cor 2
    // the kind and model of a correction function, its coefficients in Cor_Table_Y and their
    // standard deviations in Cor_Table_X.
    Member<std::int32_t, 1> Cor_Count{this, "Cor_Count", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Cor_Kind{this, "Cor_Kind", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Cor_Model{this, "Cor_Model", {Per_Pattern}, Step_Work};
    Member<float, 2> Cor_Table_X{this, "Cor_Table_X", {NPRC, Per_Pattern}, Step_Work};
    Member<float, 2> Cor_Table_Y{this, "Cor_Table_Y", {NPRC, Per_Pattern}, Step_Work};
    // the instrumental widths U, V, W of both wavelengths and X, Y of the phase set up last
    Member<float, 2> Work_U{this, "Work_U", {2, Per_Pattern}, Step_Work};
    Member<float, 2> Work_V{this, "Work_V", {2, Per_Pattern}, Step_Work};
    Member<float, 2> Work_W{this, "Work_W", {2, Per_Pattern}, Step_Work};
    Member<float, 1> Work_X{this, "Work_X", {Per_Pattern}, Step_Work};
    Member<float, 1> Work_Y{this, "Work_Y", {Per_Pattern}, Step_Work};
    // points of the histogram file of the incident spectrum
    Member<std::int32_t, 1> Histogram_Points{this, "Histogram_Points", {Per_Pattern}, Step_Work};
    // integrated-intensity observations of the phase in the pattern
    Member<std::int32_t, 2> Int_Obs_Count{
        this, "Int_Obs_Count", {Per_Phase, Per_Pattern}, Step_Work};
    // the background points of the pattern were given in the control file
    Member<bool, 1> Background_Points_Flag{
        this, "Background_Points_Flag", {Per_Pattern}, Step_Pattern};
    // Set once per run before the cycles (Set_Background_Flags): the profile is evaluated at every
    // point, also where no reflection contributes; the background is read from a file.
    Member<bool, 1> Profile_All_Points{this, "Profile_All_Points", {Per_Pattern}, Step_Work};
    Member<bool, 1> Bkg_From_File{this, "Bkg_From_File", {Per_Pattern}, Step_Work};
    // The cycle's point counters of the pattern: points with a reflection range, points where
    // reflections contribute, and the first and last contributing reflection of the last point.
    Member<std::int32_t, 1> Contributing_Points{
        this, "Contributing_Points", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Bragg_Points{this, "Bragg_Points", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> First_Refl_At_Point{
        this, "First_Refl_At_Point", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Last_Refl_At_Point{
        this, "Last_Refl_At_Point", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Pattern_Aux_89{this, "Pattern_Aux_89", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Pattern_Aux_90{this, "Pattern_Aux_90", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Pattern_Aux_91{this, "Pattern_Aux_91", {Per_Pattern}, Step_Work};
    Member<std::int32_t, 1> Pattern_Aux_92{this, "Pattern_Aux_92", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_93{this, "Pattern_Aux_93", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_94{this, "Pattern_Aux_94", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_95{this, "Pattern_Aux_95", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_96{this, "Pattern_Aux_96", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_97{this, "Pattern_Aux_97", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_98{this, "Pattern_Aux_98", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_99{this, "Pattern_Aux_99", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_100{this, "Pattern_Aux_100", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_101{this, "Pattern_Aux_101", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_102{this, "Pattern_Aux_102", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_103{this, "Pattern_Aux_103", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_104{this, "Pattern_Aux_104", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_105{this, "Pattern_Aux_105", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_106{this, "Pattern_Aux_106", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_107{this, "Pattern_Aux_107", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_108{this, "Pattern_Aux_108", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_109{this, "Pattern_Aux_109", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_110{this, "Pattern_Aux_110", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_111{this, "Pattern_Aux_111", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_112{this, "Pattern_Aux_112", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_113{this, "Pattern_Aux_113", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_114{this, "Pattern_Aux_114", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_115{this, "Pattern_Aux_115", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_116{this, "Pattern_Aux_116", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_117{this, "Pattern_Aux_117", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_118{this, "Pattern_Aux_118", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_119{this, "Pattern_Aux_119", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_120{this, "Pattern_Aux_120", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_121{this, "Pattern_Aux_121", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_122{this, "Pattern_Aux_122", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_123{this, "Pattern_Aux_123", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_124{this, "Pattern_Aux_124", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_125{this, "Pattern_Aux_125", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_126{this, "Pattern_Aux_126", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_127{this, "Pattern_Aux_127", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_128{this, "Pattern_Aux_128", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_129{this, "Pattern_Aux_129", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_130{this, "Pattern_Aux_130", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_131{this, "Pattern_Aux_131", {Per_Pattern}, Step_Work};
    // reduced chi-square of the last run
    Member<float, 1> Pattern_Chi2{this, "Pattern_Chi2", {Per_Pattern}, Step_Work};
    Member<float, 1> Pattern_Aux_133{this, "Pattern_Aux_133", {Per_Pattern}, Step_Work};

    // Not reset: set by the reader around the reset, or kept from the previous job.
    // 1 refined, 0 excluded (NPATT line)
    Member<std::int32_t, 1> Pattern_Flags{this, "Pattern_Flags", {Per_Pattern}, Not_Reset, 1};
    // weight of the pattern in the global Chi2
    Member<float, 1> W_PAT{this, "W_PAT", {Per_Pattern}, Not_Reset};
    Member<std::int32_t, 1> Pattern_Kind_Code{this, "Pattern_Kind_Code", {Per_Pattern}, Not_Reset};
    Member<bool, 1> Vary_Flag{this, "Vary_Flag", {Per_Pattern}, Not_Reset};
    Member<bool, 1> Fix_Flag{this, "Fix_Flag", {Per_Pattern}, Not_Reset};
    // 512 characters
    Member<std::string, 1> Vary_Line{this, "Vary_Line", {Per_Pattern}, Not_Reset};
    // 512 characters
    Member<std::string, 1> Fix_Line{this, "Fix_Line", {Per_Pattern}, Not_Reset};
    // 512 characters
    Member<std::string, 1> Spr_File_Name{this, "Spr_File_Name", {Per_Pattern}, Not_Reset};
    // 9 characters
    Member<std::string, 2> Bkg_Profile_File_Codes{
        this, "Bkg_Profile_File_Codes", {Max_Bkg_Profiles, Per_Pattern}, Not_Reset};
    // Single-crystal and Laue block.
    Member<std::int32_t, 1> Num_Sets{this, "Num_Sets", {Per_Pattern}, Not_Reset};
    Member<std::int32_t, 1> Inc_Spect{this, "Inc_Spect", {Per_Pattern}, Not_Reset};
    Member<std::int32_t, 1> Abs_Model{this, "Abs_Model", {Per_Pattern}, Not_Reset};
    Member<std::int32_t, 1> Det_Eff{this, "Det_Eff", {Per_Pattern}, Not_Reset};
    Member<float, 1> Delta_SinT_Lamb{this, "Delta_SinT_Lamb", {Per_Pattern}, Not_Reset};
    Member<float, 1> Lambda_min{this, "Lambda_min", {Per_Pattern}, Not_Reset};
    Member<float, 1> Lambda_max{this, "Lambda_max", {Per_Pattern}, Not_Reset};
    Member<float, 1> Lambda_norm{this, "Lambda_norm", {Per_Pattern}, Not_Reset};
    // 80 characters
    Member<std::string, 1> Flux_Histogram_File{
        this, "Flux_Histogram_File", {Per_Pattern}, Not_Reset};
    // The Num_Sets intensity files of a single-crystal or Laue pattern, 80 characters each.
    Member<std::string, 2> Intensity_File_Names{
        this, "Intensity_File_Names", {Max_Intensity_Sets, Per_Pattern}, Not_Reset};

    // The Friedel mode of the phase in the pattern (below 2 in absolute value with Irf 4 or -4:
    // the structure factors are not Friedel-averaged).
    Member<std::int32_t, 2> Friedel_Mode{
        this, "Friedel_Mode", {Per_Phase, Per_Pattern}, Step_Phase_Pattern};

    // h, k, l and the propagation-vector index of each special reflection of a phase.
    Member<std::int32_t, 4> Special_Reflection_Table{
        this,
        "Special_Reflection_Table",
        {4, Max_Special_Reflections, Per_Phase, Per_Pattern},
        Step_Phase_Pattern};

    // Intensity correction of the pattern, set by the run set-up: the table of (position,
    // factor) pairs of a pattern whose Cor is 1, or the polynomial c1 + c2 t + ... of Cor.
    Member<std::int32_t, 1> Corr_Table_Points{
        this, "Corr_Table_Points", {Per_Pattern}, Step_Pattern};
    Member<float, 3> Corr_Table{this, "Corr_Table", {2, NPRC, Per_Pattern}, Step_Pattern};
    Member<bool, 1> Corr_Poly_Flag{this, "Corr_Poly_Flag", {Per_Pattern}, Step_Pattern};
    Member<std::int32_t, 1> Corr_Poly_Count{this, "Corr_Poly_Count", {Per_Pattern}, Step_Pattern};
    Member<float, 2> Corr_Poly_Coeffs{this, "Corr_Poly_Coeffs", {NPRC, Per_Pattern}, Step_Pattern};
};

// Defined in pattern_block.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Pattern_Block Pattern_Block;

}  // namespace engine
