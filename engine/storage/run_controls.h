#pragma once
// Engine_Run_Controls: the job's scalars (run switches, cycle controls, global optimisation)
// and the job-level values of the control file's head.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Single_Pattern_Format`: `Run_Controls.Single_Pattern_Form`
// - `Initial_Chi2`: `Run_Controls.Previous_Chi2`
// - `Opt` (job record): `Run_Controls.Opt_Flag`
// - `YMAX`(n): `Run_Controls.YMAX`
// - the numerical-profile table (abscissae u, column parameters t, values Y):
//   `Run_Controls.Shape_Abscissa`, `Shape_Values`, `Shape_Table_1` (counts `Shape_Points`,
//   `Shape_Count`)
// - kappa0 .. kappa9 of the cylinder absorption: `Run_Controls.Cylinder_Abs_Coeffs(1..10)`
// - k1 .. k10 of the cylinder absorption: `Run_Controls.Cylinder_Abs_Coeffs(1..10)`
// - `Refl_Limit` (the job's reflection limit): `Run_Controls.Num_Ref`
// - final Chi2 of a run, the "Current global Chi2" the writer records: `Run_Controls.Global_Chi2`
// - `NREF` (number of refined parameters): `Run_Controls.Num_Refined_Params`
// - the one-pattern flag of the writer: `Run_Controls.Single_Pattern_Form`
// - the flag that the codes were decoded in this run: `Run_Controls.Codes_Decoded`
// - `Seed_Random`: `Run_Controls.Annealing_Seeds(1)`
// - the negative-`Accept` flag: `Run_Controls.Accept_Negative`
// - the cycles ended abnormally (divergence, singular matrix):
//   `Run_Controls.Cycles_Ended_Abnormally`
// - `Geometric_Restraints_Present` (a phase has distance, angle or moment restraints):
//   `Run_Controls.Soft_Constraints_Present`

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/engine_limits.h"
#include "engine/storage/fixed_block.h"
#include "numerics/array.h"

namespace engine {

// Reset by Reset_General_Values.
struct Run_Controls_General {
    std::int32_t Mat = 0;
    std::int32_t Zid = 1;
    std::int32_t NLI = 0;  // general linear restraints, at most N_LINC
    std::int32_t NCY = 1;  // cycles
    std::int32_t Num_Refined_Params = 0;
    std::int32_t Rpa = 0;
    std::int32_t Sym = 0;
    std::int32_t Dum = 0;
    std::int32_t Ias = 0;
    std::int32_t Sho = 0;
    std::int32_t Cry = 0;  // |Cry| 3 simulated annealing, 2 Monte Carlo, else least squares
    std::int32_t Irf4_Present = 0;
    // 0 once a phase is profile-matched with a fixed scale (the cycles read it)
    std::int32_t Profile_Matching_Flag = 1;
    std::int32_t Nre = 0;  // parameters with limits
    // Counts of the global optimisation.
    std::int32_t NCyclM = 0;
    std::int32_t Nsolu = 0;
    std::int32_t Num_Ref = 0;
    std::int32_t Nscalef = 0;
    std::int32_t ISwap = 0;
    std::int32_t Current_Cycle = 0;
    std::int32_t Divergence_Test = 0;  // the reader sets it to 1 after the reset
    // Polarisation of a single-crystal calculation (Cry = 4).
    float Polarp = 0.0f;
    float Polarm = 0.0f;
    // some phase is described by symmetry modes
    bool Symmetry_Mode_Switch = false;
};

// Reset by Reset_Pattern_Defaults.
struct Run_Controls_Pattern {
    float Eps = 0.1f;  // convergence factor
    // Relaxation factors of the atom, anisotropic, profile and global shifts.
    float R_at = 1.0f;
    float R_an = 1.0f;
    float R_pr = 1.0f;
    float R_gl = 1.0f;
    std::int32_t Plot_Pattern = 1;  // pattern shown in the live plot
};

// Reset by Reset_Phase_Table_Defaults.
struct Run_Controls_Phase_Table {
    std::int32_t Var_Real_Imag = 0;  // the field Var-Real/Imag of the annealing records
    quarnel::Vec<std::int32_t, 12> Real_Imag_Switch_Coeffs{};
    // Irreducible representations of the phases read so far in basis-function mode, at most
    // NIREPS.
    std::int32_t Total_Ireps = 0;
};

// Reset by Reset_Phase_Pattern_Defaults.
struct Run_Controls_Phase_Pattern {
    bool Domains_Present = false;
};

// Reset by Reset_Parameters_And_Texts.
struct Run_Controls_Parameters {
    bool Soft_Constraints_Present = false;
    // The lines of the control file the job was read from, as read (without line ends): the
    // control-file writer keeps the user's comment lines among them where they stood.
    std::vector<std::string> Control_File_Lines;
};

// Reset by Reset_Run_Work_Values.
struct Run_Controls_Work {
    std::int32_t Shape_Points = 0;       // points of the numerical peak shapes, at most NPR
    std::int32_t Shape_Count = 0;        // numerical peak shapes, at most INPR
    quarnel::Vec<float, 6> Work_Cell{};  // the reader's current cell a, b, c, alpha, beta, gamma
    quarnel::Mat<float, 3> Work_Metric{};
    // kappa0 .. kappa9 of the time-of-flight cylinder absorption, set by Set_Cylinder_Absorption
    quarnel::Vec<float, 10> Cylinder_Abs_Coeffs{};
    // Results of the least-squares cycle: the global chi-square with Bragg contributions, the
    // sum of the pattern weights times their weighted squared residuals, the condition estimate
    // of the last inversion and the weighted sum of the linear restraints.
    float Global_Chi2 = 0.0f;
    float Weighted_SumSq_Total = 0.0f;
    float Condition_Number = 0.0f;
    float Linear_Restraint_Sum = 0.0f;
    // The calculations of the model so far in the run: what is prepared once for a calculation
    // (rigid groups, oriented objects) is prepared again when it changes, also within a cycle,
    // which may calculate two points or one point twice.
    std::int32_t Model_Calculation = 0;
    // Set by the run set-up: false when a phase is refined in profile matching with a fixed
    // scale (the refinement then stops on a settled chi-square, not on the shifts).
    bool Shift_Test_On = true;
    // Set by the control-file reader: a phase contributes integrated intensities to a pattern
    // (or Cry is 4); a phase has twin domains. (That a phase has distance, angle or moment
    // restraints is Soft_Constraints_Present.)
    bool Integrated_Data_Present = false;
    bool Twin_Domains_Present = false;
    // The least-squares cycles stopped on divergence or a singular matrix: the run ends without
    // any end-of-run file, and the control file stays as it was.
    bool Cycles_Ended_Abnormally = false;
};

// The CONTENT command of a phase: chemical symbols with their numbers in the cell.
struct Cell_Content_Table {
    std::int32_t N_Entries = 0;               // 0 to N_SPE
    quarnel::Vec<std::string, N_SPE> Symbol;  // 2 characters
    quarnel::Vec<std::int32_t, N_SPE> Count{};
    quarnel::Vec<std::int32_t, N_SPE> Z{};  // atomic number
};

// A global linear restraint: Value = sum of Coeff(k) p(Param(k)), within Sigma.
struct Linear_Restraint {
    std::string Identifier;    // 8 characters
    std::int32_t N_Terms = 0;  // 0 to 10
    float Value = 0.0f;
    float Sigma = 0.0f;
    quarnel::Vec<float, 10> Coeff{};
    quarnel::Vec<std::int32_t, 10> Param{};
    float Calculated = 0.0f;  // written behind the record by the control-file writer
};

// Never reset: the reader sets them itself, or they carry over from the previous job.
struct Run_Controls_Kept {
    std::string Job_Title;         // 150 characters
    float Previous_Chi2 = 1.0e8f;  // from "! Current global Chi2 (Bragg contrib.) = "
    bool Single_Pattern_Form = true;
    bool Opt_Flag = false;
    bool Aut_Flag = false;
    // The code cells hold multipliers and the parameter-number tables the numbers.
    bool Codes_Decoded = false;
    // Highest refinable-parameter number in use; new numbers are allotted above it.
    std::int32_t Highest_Param_Number = 0;
    bool Debug_Listing = false;
    std::int32_t Debug_Unit = 0;
    // Global optimisation values that a control file without such records leaves as they were.
    float T_ini = 0.0f;
    float Anneal = 0.0f;
    float Accept = 0.0f;
    bool Accept_Negative = false;
    std::int32_t NumTemps = 0;
    std::int32_t NumThCyc = 0;
    std::int32_t InitConf = 0;
    std::int32_t NAlgor = 0;
    quarnel::Vec<std::int32_t, 8> Annealing_Seeds{};
    // The last CONTENT command read in the job.
    Cell_Content_Table Cell_Content;
    quarnel::Vec<Linear_Restraint, N_LINC> Linear_Restraints;
};

struct Engine_Run_Controls : Fixed_Block,
                             Run_Controls_General,
                             Run_Controls_Pattern,
                             Run_Controls_Phase_Table,
                             Run_Controls_Phase_Pattern,
                             Run_Controls_Parameters,
                             Run_Controls_Work,
                             Run_Controls_Kept {
    Engine_Run_Controls() : Fixed_Block("Engine_Run_Controls") {}
    void reset_scalars(Reset_Step step) override;

    // The largest observed intensity of each pattern, set by the pattern reader.
    Member<float, 1> YMAX{this, "YMAX", {Per_Pattern}, Step_Work};

    // The numerical peak shapes of the run (profile function 8), read by the run set-up: one
    // value of each shape, the abscissa of each point and the two values of each shape at each
    // point; Shape_Points and Shape_Count give the extents in use.
    Member<float, 1> Shape_Values{this, "Shape_Values", {INPR}, Step_Work};
    Member<float, 1> Shape_Abscissa{this, "Shape_Abscissa", {NPR}, Step_Work};
    Member<float, 2> Shape_Table_1{this, "Shape_Table_1", {NPR, INPR}, Step_Work};
    Member<float, 2> Shape_Table_2{this, "Shape_Table_2", {NPR, INPR}, Step_Work};
};

// Defined in run_controls.cpp: one definition keeps the constructor of the block out of the
// translation units that use it.
extern Engine_Run_Controls Run_Controls;

}  // namespace engine
