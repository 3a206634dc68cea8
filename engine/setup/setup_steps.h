#pragma once
// The steps of the run set-up, in the order Set_Up_Run takes them. Each works on the engine's
// data model and writes its lines on the run's units; a fatal condition stops the run
// (Show_Stop_Warning, Run_Stop).

#include <string_view>

namespace engine {

// Starts a run: the numerical peak shapes are not read yet.
void Reset_Condition_State();

// ---------------------------------------------------------------------------------------------
// Pattern conditions, side files and run options

// " => DAT file code: " of every pattern, on the listing and the summary.
void Write_Data_File_Lines();
// " => Title:" on the summary.
void Write_Title_Line();
// The title with the "COMM" rule: from its fifth character when it begins with "COMM".
std::string_view Listed_Title();
// The conditions of pattern p: numerical profile and intensity corrections read when needed,
// background-file flag, heading, data kind, and for a profile job its description.
void Write_Pattern_Conditions(int p);
// The global linear restraints (NLI of them).
void Write_Linear_Restraints();

// The description blocks of a pattern chosen by one code each.
void Describe_Calculation_And_Geometry(int p);
void Describe_Preferred_Orientation(int p);
void Describe_Background_Model(int p);
void Describe_Profile_Function(int p);
// The data-kind line of a phase whose kind in the pattern differs from the pattern's.
void Describe_Phase_Data_Kind(int jtyp);
// The working tables of the axial-divergence asymmetry, set up the first time they are needed.
void Ready_Axial_Asym_Tables();

// Opens the symmetry file (Sym above 0) and the run-summary file (Rpa above 0).
void Open_Side_Files();
// " ==> INPUT/OUTPUT OPTIONS:", the title in the symmetry file and the run-summary header.
void Write_Side_File_Headers();
// Output options, data formats, wavelengths, cycles, relaxation, background points, excluded
// regions, scattering data, resolution reports and the number of varied parameters.
void Write_Run_Options();

// ---------------------------------------------------------------------------------------------
// Data of each pattern

// The numerical peak-shape file, read for the first pattern with profile function 8.
void Read_Numerical_Profile();
// The parameter count of a Monte Carlo search (Cry 2) or a simulated annealing (Cry 3).
void Report_Search_Count();
// The ".cor" file of pattern p (Cor not 0).
void Read_Intensity_Corrections(int p);

// The section of pattern p: banner, global parameters, observed data, the point limit and the
// Fourier-filtering size check.
void Write_Pattern_Data_Section(int p);
// The background and instrument coefficients of pattern p.
void List_Background_And_Instrument(int p);
// The integrated-intensity sets of a pattern whose Uni is 10.
void Describe_Integrated_Sets(int p);
// The observed points of pattern p (or the points of its range for a calculated pattern), the
// correction function, the weights, the range report and the sample temperature.
void Read_Observed_Pattern(int p);
// The sample temperature of pattern p from the temperature file of a sequential refinement.
void Read_Sample_Temperature(int p);
// The variances of pattern p corrected from its ".wgt" file or "corr_var.wgt".
void Correct_Variances(int p, int npts);

// Fourier filtering (Nba -2) of pattern p must fit the point arrays.
void Check_Fourier_Filtering_Size(int p);
// The additional background profiles of pattern p (MORE 2 or 3).
void Read_Background_Profiles(int p);
// The starting background BK of pattern p from its model.
void Set_Up_Background(int p);
// The anomalous-dispersion column of every pattern from its wavelength.
void Set_Dispersion_Wavelength_Index();

// ---------------------------------------------------------------------------------------------
// Phases in the patterns

// The reflections of phase f in pattern p, by its reflection source.
void Obtain_Phase_Reflections(int f, int p);
// The initial reflection list of phase f in pattern p (Ls1 1).
void List_Initial_Reflections(int f, int p);
// Integrated intensities, Laue and single-crystal data are read by routines this engine does
// not have yet: a job that needs them stops here.
[[noreturn]] void Stop_Without_Integrated_Data();
// Instrumental widths, reflections, plot range, scattering tables, initial magnetic form
// factors and Lorentz factors of phase f in every pattern it contributes to.
void Set_Up_Phase_Scattering(int f);

// ---------------------------------------------------------------------------------------------
// The end of the set-up

// Holes in the normal matrix, zero counts, capacity of the point arrays and reflection sources.
void Check_Normal_Matrix_And_Counts();
// The profile codes of every energy-dispersive pattern's phases: those it cannot take stop the
// run, naming the phase and the pattern.
void Check_Energy_Profile_Codes();
// A phase that calculates its intensities from its atoms while the occupancies of all of them are
// 0 scatters nothing, and no cycle can change that: the run stops, naming the control file and
// the phase.
void Refuse_Phases_Without_Scattering();
// The calculation mode of every pattern, with its report.
void Select_Calculation_Modes();

}  // namespace engine
