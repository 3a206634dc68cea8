#pragma once
// Engine_Phase_Flags: the per-phase data of the job. A phase is the index shared by these tables
// (phase first, so a phase's share of a table is a strided slice); its atoms are a contiguous
// run of the atom tables (Engine_Atom_Arrays).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `NPHASE`, number of phases: `Phase_Flags.Nph`
// - `Last_Further_Slot`: `Phase_Flags.Last_Phase_Slot`
// - `Further_Param_Names`: `Phase_Flags.Phase_Param_Names`
// - `Phase_Laue_Number`: `Phase_Flags.Laue`
// - `Time_Reversal_List`, `Op_Time_Reversal`: `Phase_Flags.Phase_Op_Time_Reversal`
// - `Mag_Matrix_Code`, `Disp_Matrix_Code`: `Phase_Flags.Mag_Op_Rotation`, `Disp_Op_Rotation`
// - `Coeff_Imag_Flag`: `Phase_Flags.Basis_Coeff_Kind`
// - `Kvec_Augmented_Flag`, `Plus_Minus_K`: `Phase_Flags.Nvk_Sign`
// - `Layer_Axis`: `Phase_Flags.Layer_Kind`
// - `Eff_Moment_Flag`: `Phase_Flags.Eff_Moment`
// - `Phase_Symbol`: `Phase_Flags.Space_Group_Symbol`
// - `Phase_Inactive_Flag`: `Phase_Flags.Phase_Out_Of_Refinement`
// - `Atom_Detail_Level`: `Phase_Flags.Phase_Atom_Class`
// - `Strain-Model`, `Size-Model`, `Ext-Model`: `Phase_Flags.Strain_Model`, `Size_Model`,
//   `Ext_Model`
// - transformation matrix M and its fourth column: `Phase_Flags.Cell_Transform`
// - the phase's `Cell_Type` record: `Phase_Flags.Phase_Cell`
// - `Engine_Propagation_Vectors`, the propagation-vector values, codewords and numbers:
//   `Phase_Flags.Kvec_Values`, `Kvec_Codes`, `Kvec_Numbers` (phase, component, vector)
// - `Magnetic_Domain_Set` (the sets of MAGDOM lines): `Phase_Flags.Mag_Domain_Sets`
//   (`Mag_Domain_Set_Record`)
// - `Phase_Intensity_Factor`, `Phase_Amplitude_Factor`: `Phase_Flags.Lattice_Factor_Sq`,
//   `Lattice_Factor`
// - the phase's flag word of phases without atom codes (bit 0):
//   `Phase_Flags.Phase_Structure_Fixed`
// - `Ireps`: `Phase_Flags.MagMat`
// - the propagation vectors of a phase, with codes and numbers: `Phase_Flags.Kvec_Values`,
//   `Kvec_Codes`, `Kvec_Numbers`
// - `K_Minus_K_Flag`(iph, 0) (basis-function structure factors): `Phase_Flags.Phase_Prepared_Flag`
// - `Layer_Axis` (reflection generation and corrections): `Phase_Flags.Layer_Kind`
// - `Plus_Minus_K`: `Phase_Flags.Nvk_Sign` ("Y")
// - `Eff_Moment_Flag`: `Phase_Flags.Eff_Moment`
// - the stored lower and upper limits of a phase's six cell parameters:
//   `Phase_Flags.Cell_Limit_Table`
// - centric factor, multiplicity factor of F^2, factor of the stored parts, operators used:
//   `Phase_Flags.Centric_Code`, `SF_Mult_Factor`, `SF_Part_Factor`, `SF_Operator_Count`
// - the operator logical of the preferred-orientation average: `Phase_Flags.PO_Own_Operators`
// - `Amplitude_Bound` and its given-flag: `Phase_Flags.Max_Amplitude`, `Max_Amplitude_Given`
// - the cell-information text: `Phase_Flags.Cell_Info_Text`
// - the shift axis, platelet/needle vector, microstrain axial vector: `Phase_Flags.Shift_Axis`,
//   `Platelet_Vector`, `Strain_Axial_Vector` (fourth entry: squared reciprocal length)
// - `Lambda`, `itypd`, `ipow` of the single-crystal calculation record, the UB matrix:
//   `Phase_Flags.SX_Lambda`, `itypd`, `ipow`, `UB_Matrix`
// - `Atom_Detail_Level`: `Phase_Flags.Phase_Atom_Class`
// - `Phase_Inactive_Flag`: `Phase_Flags.Phase_Out_Of_Refinement`
// - `Engine_Magnetic_Domains`, a phase's domain index: `Phase_Flags.Mag_Domain_Sets`,
//   `Phase_Flags.Mag_Domain_Set`
// - `Shift_HKL_Conditions`, `Size_HKL_Conditions`: `Phase_Flags.Shift_Conditions`,
//   `Phase_Flags.Size_Condition_Values`
// - the stored factor of the layer axis: `Phase_Flags.Layer_Factor`
// - the rigid-body angles of a phase are in radians: `Phase_Flags.Rigid_Angles_In_Radians` (set by
//   the run set-up, cleared by the writer)
// - `Mom`, a phase's count of moment restraints (the third field of its first flag record):
//   `Phase_Flags.Soft_Moment_Count` (`Phase_Flags.Mom` is the field of the "Jvi Jdi Hel Sol Mom
//   Ter" record)

#include <cstdint>
#include <string>

#include "crystal/cell_core.h"
#include "engine/storage/fixed_block.h"
#include "symmetry/symmetry_record.h"

namespace engine {

// One magnetic-domain set of the MAGDOM lines: per domain its magnetic operator and
// translation, and two refinable populations (1 the domain population, 2 the chiral one) with
// their codewords and parameter numbers (held as reals).
struct Mag_Domain_Set_Record {
    std::int32_t Domain_Count = 0;
    bool Chirality = false;
    bool Twin = false;
    bool Translation = false;
    quarnel::Vec<quarnel::IMat3, Max_Mag_Domains> Operators;
    quarnel::Vec<quarnel::Vec3, Max_Mag_Domains> Translations;
    quarnel::Mat<float, 2, Max_Mag_Domains> Populations;
    quarnel::Mat<float, 2, Max_Mag_Domains> Population_Numbers;
    quarnel::Mat<float, 2, Max_Mag_Domains> Population_Codes;
    friend bool operator==(const Mag_Domain_Set_Record&, const Mag_Domain_Set_Record&) = default;
};

// Reset by Reset_General_Values.
struct Phase_Flags_General {
    std::int32_t Nph = 1;  // phases in use, 0 to NPHT
};

struct Engine_Phase_Flags : Fixed_Block, Phase_Flags_General {
    Engine_Phase_Flags() : Fixed_Block("Engine_Phase_Flags") {}
    void reset_scalars(Reset_Step step) override;

    // last slot of the user-named parameters
    Member<std::int32_t, 1> Last_Phase_Slot{this, "Last_Phase_Slot", {Per_Phase}, Step_General, 97};

    // Flag records "!Nat Dis Ang Jbt Isy Str Furth ATZ Nvk More", "!Jvi Jdi Hel Sol Mom Ter
    // N_Domains" and "!Nsym Cen Laue DepMat MagMat".
    // atoms of the phase
    Member<std::int32_t, 1> Nat{this, "Nat", {Per_Phase}, Step_Phase_Table};
    // soft distance constraints
    Member<std::int32_t, 1> Dis{this, "Dis", {Per_Phase}, Step_Phase_Table};
    // soft moment constraints
    Member<std::int32_t, 1> Soft_Moment_Count{
        this, "Soft_Moment_Count", {Per_Phase}, Step_Phase_Table};
    // kind of phase
    Member<std::int32_t, 1> Jbt{this, "Jbt", {Per_Phase}, Step_Phase_Table};
    // symmetry operators given
    Member<std::int32_t, 1> Nsym{this, "Nsym", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Cen{this, "Cen", {Per_Phase}, Step_Phase_Table};
    // Laue class number
    Member<std::int32_t, 1> Laue{this, "Laue", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Lattice_Factor_Sq{
        this, "Lattice_Factor_Sq", {Per_Phase}, Step_Phase_Table};
    // magnetic matrices per operator (Ireps when Isy is -2)
    Member<std::int32_t, 1> MagMat{this, "MagMat", {Per_Phase}, Step_Phase_Table};
    // basis functions per representation
    Member<std::int32_t, 1> N_Bas{this, "N_Bas", {Per_Phase}, Step_Phase_Table};
    // displacement matrices per operator
    Member<std::int32_t, 1> DepMat{this, "DepMat", {Per_Phase}, Step_Phase_Table};
    // how the symmetry is given
    Member<std::int32_t, 1> Isy{this, "Isy", {Per_Phase}, Step_Phase_Table};
    // 0 to 3, kinds of atom parameters
    Member<std::int32_t, 1> Phase_Atom_Class{
        this, "Phase_Atom_Class", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Str{this, "Str", {Per_Phase}, Step_Phase_Table};
    // further (user-named) parameters
    Member<std::int32_t, 1> Furth{this, "Furth", {Per_Phase}, Step_Phase_Table};
    // the field Strain-Model
    Member<std::int32_t, 1> Strain_Model{this, "Strain_Model", {Per_Phase}, Step_Phase_Table};
    // the field Size-Model
    Member<std::int32_t, 1> Size_Model{this, "Size_Model", {Per_Phase}, Step_Phase_Table};
    // peak-shift model
    Member<std::int32_t, 1> ModS{this, "ModS", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> More{this, "More", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Jvi{this, "Jvi", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Jdi{this, "Jdi", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Hel{this, "Hel", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Sol{this, "Sol", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Mom{this, "Mom", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Ter{this, "Ter", {Per_Phase}, Step_Phase_Table};
    // 1 when the space-group text is marked "Mag"
    Member<std::int32_t, 1> Mag_Symbol_Flag{this, "Mag_Symbol_Flag", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Symmetry_Line_Count{
        this, "Symmetry_Line_Count", {Per_Phase}, Step_Phase_Table};
    // propagation vectors, held as |Nvk|
    Member<std::int32_t, 1> Nvk{this, "Nvk", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Phase_Command_Count{
        this, "Phase_Command_Count", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Phase_Species_Count{
        this, "Phase_Species_Count", {Per_Phase}, Step_Phase_Table};
    // 1, 2, 3 for LAYER_A, LAYER_B, LAYER_C
    Member<std::int32_t, 1> Layer_Kind{this, "Layer_Kind", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Layer_Order{this, "Layer_Order", {Per_Phase}, Step_Phase_Table};
    // What turns the stored coordinate along the layer axis back into the control file's: the
    // cell length along it once the run set-up has made the coordinates fractional, else 1.
    Member<float, 1> Layer_Factor{this, "Layer_Factor", {Per_Phase}, Step_Phase_Table, 1.0f};
    // The run set-up has turned the rigid-body angles of the phase into radians; the
    // control-file writer turns them back into degrees and clears it.
    Member<bool, 1> Rigid_Angles_In_Radians{
        this, "Rigid_Angles_In_Radians", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Phase_Structure_Fixed{
        this, "Phase_Structure_Fixed", {Per_Phase}, Step_Phase_Table};
    Member<bool, 1> Eff_Moment{this, "Eff_Moment", {Per_Phase}, Step_Phase_Table};
    Member<float, 1> Max_Amplitude{this, "Max_Amplitude", {Per_Phase}, Step_Phase_Table, 2.0f};
    Member<bool, 1> Max_Amplitude_Given{this, "Max_Amplitude_Given", {Per_Phase}, Step_Phase_Table};
    // the operators were given as a complete list in the symmetry block
    Member<bool, 1> User_Operators{this, "User_Operators", {Per_Phase}, Step_Phase_Table};
    // 0 real, 1 imaginary coefficient
    Member<std::int32_t, 2> Basis_Coeff_Kind{
        this, "Basis_Coeff_Kind", {Per_Phase, NBASIS}, Step_Phase_Table};

    // Profile-record models of the phase (the peak-shift, size and strain records).
    // the shift axis, the platelet/needle vector and the microstrain axial vector: three
    // components and, fourth, the squared reciprocal length of the vector in the phase's cell
    Member<float, 2> Shift_Axis{this, "Shift_Axis", {Per_Phase, 4}, Step_Phase_Table};
    Member<float, 2> Platelet_Vector{this, "Platelet_Vector", {Per_Phase, 4}, Step_Phase_Table};
    Member<float, 2> Strain_Axial_Vector{
        this, "Strain_Axial_Vector", {Per_Phase, 4}, Step_Phase_Table};
    // n1 to n5 of each shift condition (n1.h + n2.k + n3.l = n4.n + n5)
    Member<std::int32_t, 3> Shift_Conditions{
        this, "Shift_Conditions", {Per_Phase, 5, Max_Shift_Conditions}, Step_Phase_Table};
    // the three integers and five reals of each size condition
    Member<std::int32_t, 3> Size_Condition_Indices{
        this, "Size_Condition_Indices", {Per_Phase, 3, Max_Size_Conditions}, Step_Phase_Table};
    Member<float, 3> Size_Condition_Values{
        this, "Size_Condition_Values", {Per_Phase, 5, Max_Size_Conditions}, Step_Phase_Table};
    // size conditions whose first three reals are all zero
    Member<std::int32_t, 1> Size_Zero_Hkl_Count{
        this, "Size_Zero_Hkl_Count", {Per_Phase}, Step_Phase_Table};
    // shift conditions whose n1, n2 and n3 are all zero, counted when the run set-up lists them
    Member<std::int32_t, 1> Shift_Zero_Conditions{
        this, "Shift_Zero_Conditions", {Per_Phase}, Step_Phase_Table};
    // the phase has chiral fractions (record "! Chiral fraction + code")
    Member<bool, 1> Chirality_Flag{this, "Chirality_Flag", {Per_Phase}, Step_Phase_Table};

    // 1 when an atom of the phase with a non-zero Mag has vector k as its Vek (vector 1 standing
    // for Vek = 0); the _Extra flag for the further moment records of kind 15 atoms
    Member<std::int32_t, 2> K_Magnetic_Flag{
        this, "K_Magnetic_Flag", {Per_Phase, N_EQ}, Step_Phase_Table};
    Member<std::int32_t, 2> K_Magnetic_Flag_Extra{
        this, "K_Magnetic_Flag_Extra", {Per_Phase, N_EQ}, Step_Phase_Table};

    // Symmetry modes of a phase of kind 6: polarisation vectors (rows of the mode table) and
    // amplitudes (phase-pattern slots 97 + j of pattern 1).
    Member<std::int32_t, 1> N_Vector_Modes{this, "N_Vector_Modes", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> N_Amplitudes{this, "N_Amplitudes", {Per_Phase}, Step_Phase_Table};
    // 1 refined, 0 fixed, -1 as the amplitude's codeword says
    Member<std::int32_t, 2> Amplitude_Flags{
        this, "Amplitude_Flags", {Per_Phase, NATS}, Step_Phase_Table};

    // Symmetry of the phase, one entry per operator.
    // signed reference rotation
    Member<std::int32_t, 2> Phase_Op_Rotation{
        this, "Phase_Op_Rotation", {Per_Phase, N_EQ}, Step_Phase_Table};
    // +1 or -1
    Member<std::int32_t, 2> Phase_Op_Time_Reversal{
        this, "Phase_Op_Time_Reversal", {Per_Phase, N_EQ + 1}, Step_Phase_Table};
    Member<float, 3> Phase_Op_Translation{
        this, "Phase_Op_Translation", {Per_Phase, 3, N_EQ}, Step_Phase_Table};
    Member<std::int32_t, 3> Mag_Op_Rotation{
        this, "Mag_Op_Rotation", {Per_Phase, NMAGM, N_EQ}, Step_Phase_Table};
    Member<float, 3> Mag_Op_Phase{this, "Mag_Op_Phase", {Per_Phase, NMAGM, N_EQ}, Step_Phase_Table};
    Member<std::int32_t, 3> Disp_Op_Rotation{
        this, "Disp_Op_Rotation", {Per_Phase, NMAGM, N_EQ}, Step_Phase_Table};
    Member<float, 3> Disp_Op_Phase{
        this, "Disp_Op_Phase", {Per_Phase, NMAGM, N_EQ}, Step_Phase_Table};
    // Propagation vectors (component, vector): values, codewords and parameter numbers.
    Member<float, 3> Kvec_Values{this, "Kvec_Values", {Per_Phase, 3, N_EQ}, Step_Phase_Table};
    Member<float, 3> Kvec_Codes{this, "Kvec_Codes", {Per_Phase, 3, N_EQ}, Step_Phase_Table};
    Member<std::int32_t, 3> Kvec_Numbers{
        this, "Kvec_Numbers", {Per_Phase, 3, N_EQ}, Step_Phase_Table};
    // Basis vectors (component, basis function, representation, operator); the representations of
    // all phases are numbered in one sequence.
    Member<float, 4> Basis_Real{this, "Basis_Real", {3, NBASIS, NIREPS, N_EQ}, Step_Phase_Table};
    Member<float, 4> Basis_Imag{this, "Basis_Imag", {3, NBASIS, NIREPS, N_EQ}, Step_Phase_Table};

    // Set by the run set-up: the normalisation of the site occupations, the varied parameters
    // found in the atoms, and the copies of the cell's orthogonalisation matrices (the last one
    // the transpose of Orth_Cr_cel).
    Member<float, 1> Occ_Norm{this, "Occ_Norm", {Per_Phase}, Step_Work};
    Member<std::int32_t, 1> Phase_Atom_Param_Count{
        this, "Phase_Atom_Param_Count", {Per_Phase}, Step_Work};
    Member<float, 3> Phase_Cr_Orth{this, "Phase_Cr_Orth", {Per_Phase, 3, 3}, Step_Work};
    Member<float, 3> Phase_Orth_Cr{this, "Phase_Orth_Cr", {Per_Phase, 3, 3}, Step_Work};
    Member<float, 3> Phase_Orth_Cr_T{this, "Phase_Orth_Cr_T", {Per_Phase, 3, 3}, Step_Work};
    // The limits of a, b, c, alpha, beta, gamma given for the search (lower, upper of each).
    Member<float, 2> Cell_Limit_Table{this, "Cell_Limit_Table", {Per_Phase, 12}, Step_Work};
    // the set-up stored the phase's entry of Cell_Limit_Table (its limits became metric limits)
    Member<bool, 1> Cell_Limit_Stored{this, "Cell_Limit_Stored", {Per_Phase}, Step_Work};
    // 1 when the vector is equivalent to its opposite (run set-up)
    Member<std::int32_t, 2> K_Minus_K_Flag{
        this, "K_Minus_K_Flag", {Per_Phase, N_EQ}, Step_Phase_Table};
    // atoms whose Typ is one of the special form-factor keys
    Member<std::int32_t, 1> Object_Atom_Count{
        this, "Object_Atom_Count", {Per_Phase}, Step_Phase_Table};

    // Cleared at the start of every least-squares cycle and before every annealing trial; set by
    // the first structure-factor call of the phase, which prepares the phase once.
    Member<std::int32_t, 1> Phase_Prepared_Flag{
        this, "Phase_Prepared_Flag", {Per_Phase}, Step_Work};
    Member<std::int32_t, 1> Modes_Prepared_Flag{
        this, "Modes_Prepared_Flag", {Per_Phase}, Step_Work};

    // Bond-valence record and other per-phase values.
    Member<std::int32_t, 1> N_Domains{this, "N_Domains", {Per_Phase}, Step_Phase_Pattern};
    Member<bool, 1> UB_Given{this, "UB_Given", {Per_Phase}, Step_Phase_Pattern};
    Member<bool, 1> Save_Mag_Strf{this, "Save_Mag_Strf", {Per_Phase}, Step_Phase_Pattern};
    Member<float, 1> ATZ{this, "ATZ", {Per_Phase}, Step_Phase_Pattern};
    // distance limit of the listing
    Member<float, 1> Max_dst{this, "Max_dst", {Per_Phase}, Step_Phase_Pattern, 2.5f};
    Member<float, 1> Max_Angle_Dist{this, "Max_Angle_Dist", {Per_Phase}, Step_Phase_Pattern};
    Member<float, 1> Bvs_Tolerance{this, "Bvs_Tolerance", {Per_Phase}, Step_Phase_Pattern};
    Member<std::int32_t, 1> N_cations{this, "N_cations", {Per_Phase}, Step_Phase_Pattern};
    Member<std::int32_t, 1> N_anions{this, "N_anions", {Per_Phase}, Step_Phase_Pattern};
    // 3 characters
    Member<std::string, 1> Bvs_Keyword{this, "Bvs_Keyword", {Per_Phase}, Step_Phase_Pattern};
    // 4 characters
    Member<std::string, 2> Cation_Names{
        this, "Cation_Names", {Per_Phase, N_SPE}, Step_Phase_Pattern};
    // 4 characters
    Member<std::string, 2> Anion_Names{this, "Anion_Names", {Per_Phase, N_SPE}, Step_Phase_Pattern};
    // Single-crystal calculation record "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat".
    Member<float, 1> SX_Lambda{this, "SX_Lambda", {Per_Phase}, Step_Phase_Pattern};
    Member<std::int32_t, 1> itypd{this, "itypd", {Per_Phase}, Step_Phase_Pattern};
    Member<std::int32_t, 1> ipow{this, "ipow", {Per_Phase}, Step_Phase_Pattern};

    // Texts of the phase.
    // 164 characters
    Member<std::string, 1> Phase_Name{this, "Phase_Name", {Per_Phase}, Step_Texts};
    // 20 characters
    Member<std::string, 1> Space_Group_Symbol{this, "Space_Group_Symbol", {Per_Phase}, Step_Texts};
    // "Y" when Nvk was given negative, else "N"
    Member<std::string, 1> Nvk_Sign{this, "Nvk_Sign", {Per_Phase}, Step_Texts};
    // 132 characters
    Member<std::string, 2> Phase_Command_Lines{
        this, "Phase_Command_Lines", {Per_Phase, Max_Command_Lines}, Step_Texts};
    // the lines as read, up to 512 characters
    Member<std::string, 2> Phase_Symmetry_Lines{
        this, "Phase_Symmetry_Lines", {Per_Phase, Max_Symmetry_Lines}, Step_Texts};
    // 80 characters, the cell record of pattern 1 from its "#" on
    Member<std::string, 1> Cell_Info_Text{this, "Cell_Info_Text", {Per_Phase}, Step_Texts};
    // 14 characters
    Member<std::string, 2> Phase_Param_Names{
        this, "Phase_Param_Names", {Per_Phase, MPAR}, Step_Texts};

    // Not reset: the readers set them for every phase they read, or they carry over.
    // soft angle constraints
    Member<std::int32_t, 1> Ang{this, "Ang", {Per_Phase}, Not_Reset};
    Member<float, 1> Lattice_Factor{this, "Lattice_Factor", {Per_Phase}, Not_Reset};
    Member<std::int32_t, 1> Hall_Flag{this, "Hall_Flag", {Per_Phase}, Not_Reset};
    Member<bool, 1> Phase_Out_Of_Refinement{
        this, "Phase_Out_Of_Refinement", {Per_Phase}, Not_Reset};
    Member<bool, 1> Phase_Cell_Ready{this, "Phase_Cell_Ready", {Per_Phase}, Not_Reset};
    Member<quarnel::SpaceGroup_Record, 1> Phase_SpaceGroup{
        this, "Phase_SpaceGroup", {Per_Phase}, Not_Reset};
    Member<quarnel::Cell_Type, 1> Phase_Cell{this, "Phase_Cell", {Per_Phase}, Not_Reset};
    // rows of M, the origin in column 4
    Member<float, 3> Cell_Transform{this, "Cell_Transform", {Per_Phase, 3, 4}, Not_Reset};
    // the field Ext-Model
    Member<std::int32_t, 1> Ext_Model{this, "Ext_Model", {Per_Phase}, Not_Reset};
    Member<bool, 1> Content_Given{this, "Content_Given", {Per_Phase}, Not_Reset};
    Member<std::int32_t, 2> NN_Grid{this, "NN_Grid", {Per_Phase, 3}, Not_Reset};
    Member<bool, 1> Mag_Merge{this, "Mag_Merge", {Per_Phase}, Not_Reset};
    // 1 to 3, 0 for none
    Member<std::int32_t, 1> Mag_Domain_Set{this, "Mag_Domain_Set", {Per_Phase}, Not_Reset};
    // the sets of the job, filled in phase order
    Member<Mag_Domain_Set_Record, 1> Mag_Domain_Sets{
        this, "Mag_Domain_Sets", {Max_Mag_Domain_Sets}, Not_Reset};
    Member<std::int32_t, 1> N_Centring{this, "N_Centring", {Per_Phase}, Not_Reset};
    // translation, sign
    Member<float, 3> Centring_Vectors{
        this, "Centring_Vectors", {Per_Phase, 4, Max_Centring_Vectors}, Not_Reset};
    // UB matrix of the single-crystal record, row by row (UB_Matrix(n, i, j): row i, column j)
    Member<float, 3> UB_Matrix{this, "UB_Matrix", {Per_Phase, 3, 3}, Not_Reset};
    // The preferred-orientation average runs over the operator count alone (set by the reader
    // for some phases whose group it builds from operators given in the control file).
    Member<bool, 1> PO_Own_Operators{this, "PO_Own_Operators", {Per_Phase}, Step_Phase_Table};
    // 1: the reflections of the magnetic phase are generated from the lattice conditions only
    Member<std::int32_t, 1> Mag_Symmetry_Below{
        this, "Mag_Symmetry_Below", {Per_Phase}, Step_Phase_Table};
    // Structure-factor set-up of the phase: the operators used, the centric code (1 acentric),
    // the integer factor applied to F^2 and the real factor of the stored structure-factor parts.
    Member<std::int32_t, 1> SF_Operator_Count{
        this, "SF_Operator_Count", {Per_Phase}, Step_Phase_Table};
    Member<std::int32_t, 1> Centric_Code{this, "Centric_Code", {Per_Phase}, Step_Phase_Table, 1};
    Member<std::int32_t, 1> SF_Mult_Factor{
        this, "SF_Mult_Factor", {Per_Phase}, Step_Phase_Table, 1};
    Member<float, 1> SF_Part_Factor{this, "SF_Part_Factor", {Per_Phase}, Step_Phase_Table, 1.0f};
    // slot before the five parameters of the phase's first special reflection
    Member<std::int32_t, 1> Special_Ref_Slot_Base{
        this, "Special_Ref_Slot_Base", {Per_Phase}, Step_Phase_Table};
};

// Defined in phase_flags.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Phase_Flags Phase_Flags;

// One polarisation vector of a symmetry mode: mode number, atom label (6 characters),
// irreducible representation (12 characters), coefficient and fractional components.
struct Symmetry_Mode_Record {
    std::int32_t Nm = 0;
    std::string Atm;
    std::string Irrep;
    float Coeff = 0.0f;
    quarnel::Vec3 V{};
};

// The polarisation vectors (row, phase), allocated by the reader when it reads phase 1 with the
// row count of phase 1 and kept for the job.
inline quarnel::Array<Symmetry_Mode_Record, 2> Mode_Table;

}  // namespace engine
