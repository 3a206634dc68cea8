// Stacking-fault diffraction core: the model it works on, its capacities and the working data it
// derives itself.
//
// The program around the core fills `Stacking_Core_Data` from its input file before the core
// runs; every routine of the core reads it, and only the routines that say so write it. The
// working data below the record belong to the core: each is written by the routine named beside
// it and read by the others. Pair arrays are indexed (following type, preceding type): entry
// (j, i) belongs to a layer of type i followed by one of type j. Console messages go to the
// standard output; a failure is a false result after its message lines.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Stacking_Model` (the record as the core's routines read it): `Stacking_Core_Data`
// - `Stacking_Core_Limits`: the `Max_...` constants below
// - in the program's copy of its input record into the core: `N_Layer_Types`:
//   `Layer_Type_Count`; `N_Distinct_Layers`: `Unique_Layer_Count`; `Layer_Type_Of`:
//   `Unique_Layer_Of`; `Layer_Atoms`: `Layer_Atom_Count`; `Layer_Z_High`, `Layer_Z_Low`:
//   `Layer_Top_Height`, `Layer_Bottom_Height`; `Atom_Pos`: `Atom_Position`; `Atom_Biso`:
//   `Atom_B`; `Atom_Occ`: `Atom_Occupancy`; `Trans_Alpha`: `Transition_Probability`;
//   `Trans_Vector` (tx, ty, tz): `Stacking_Vector`; `Trans_FW` (the Fats-Waller terms 11, 22,
//   33, 12, 23, 31): `Uncertainty_Factors` (held here as C11, C22, C33, C12, C13, C23);
//   `Radiation`: `Radiation_Type`; `Lambda1`, `Lambda2`, `Ratio`: `lambda1`, `lambda2`,
//   `ratio`; `Broadening`: `Broadening_Kind`; `U`, `V`, `W`: `u`, `v`, `w`; `diameter_a`,
//   `diameter_b`: `Layer_Width_a`, `Layer_Width_b`; `Trim`: `Trim_Origin`; `Laue_Code`,
//   `Laue_Symbol`: `Symmetry_Code`, `Point_Group_Symbol`; `Symm_Tolerance`:
//   `Symmetry_Tolerance`; `Recursive`, `Explicit`, `Infinite_Stack`: `Recursive_Stacking`,
//   `Explicit_Stacking`, `Infinite_Stacking`; `Bckg_Level`: `Background_Level`
// - "the broadened powder spectrum" of the core's data: `Broadened_Spectrum`
#pragma once

#include <array>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"

namespace layrex {

using quarnel::Array;
using quarnel::Mat;
using quarnel::Vec;
using Complex = std::complex<double>;

constexpr int Max_Layer_Types = 20;
constexpr int Max_Unique_Layers = 20;
constexpr int Max_Layer_Atoms = 200;
constexpr int Max_Atom_Types = 20;
constexpr int Max_Sequence_Layers = 5000;
constexpr int Max_Spectrum_Points = 200001;

constexpr int Radiation_X_Ray = 0;
constexpr int Radiation_Neutron = 1;
constexpr int Radiation_Electron = 2;

constexpr int Layer_None = 0;
constexpr int Layer_Centrosymmetric = 1;

constexpr int Broadening_None = 0;
constexpr int Broadening_Pseudo_Voigt = 3;
constexpr int Broadening_Gaussian = 4;
constexpr int Broadening_Lorentzian = 5;

constexpr int Symmetry_Unknown = -1;
constexpr int Symmetry_Axial = 11;

// The stacking model as the core reads it.
struct Stacking_Core_Record {
    std::string Title;                        // 132 characters
    std::string Scattering_Factor_File_Name;  // 256 characters

    double Pi = std::numbers::pi;
    double Two_Pi = 2.0 * std::numbers::pi;
    double Deg_To_Rad = std::numbers::pi / 180.0;
    double Rad_To_Deg = 180.0 / std::numbers::pi;

    double cell_a = 0, cell_b = 0, cell_c = 0, cell_gamma = 0;  // angstroms, radians

    int Layer_Type_Count = 0;
    int Unique_Layer_Count = 0;
    Vec<int, Max_Layer_Types> Unique_Layer_Of{};
    Vec<int, Max_Unique_Layers> Layer_Symmetry{};
    Vec<int, Max_Unique_Layers> Layer_Atom_Count{};
    Vec<double, Max_Unique_Layers> Layer_Top_Height{}, Layer_Bottom_Height{};
    Array<std::string, 2> Atom_Name{Max_Layer_Atoms, Max_Unique_Layers};
    Array<int, 2> Atom_Number{Max_Layer_Atoms, Max_Unique_Layers};
    Array<double, 3> Atom_Position{3, Max_Layer_Atoms, Max_Unique_Layers};
    Array<double, 2> Atom_B{Max_Layer_Atoms, Max_Unique_Layers};
    Array<double, 2> Atom_Occupancy{Max_Layer_Atoms, Max_Unique_Layers};

    Mat<double, Max_Layer_Types> Transition_Probability{};  // (j, i): alpha_ij
    Array<double, 3> Stacking_Vector{3, Max_Layer_Types, Max_Layer_Types};
    // C11, C22, C33, C12, C13, C23 per pair.
    Array<double, 3> Uncertainty_Factors{6, Max_Layer_Types, Max_Layer_Types};

    int Radiation_Type = Radiation_X_Ray;
    double lambda1 = 0, lambda2 = 0, ratio = 0;

    std::string Point_Group_Symbol;  // 12 characters
    int Symmetry_Code = Symmetry_Unknown;
    double Symmetry_Tolerance = 0.01;

    int Broadening_Kind = Broadening_None;
    double u = 0, v = 0, w = 0;
    float x = 0, Dg = 0, Dl = 0;
    float gamma = 0;  // pseudo-Voigt mixing, checked and overwritten by PV
    bool Trim_Origin = false;

    bool Finite_Width = false;
    double Layer_Width_a = 0, Layer_Width_b = 0;

    bool Recursive_Stacking = true;
    bool Infinite_Stacking = true;
    bool Explicit_Stacking = false;
    bool Random_Sequence = false;
    bool Semirandom_Sequence = false;
    bool Generate_Sequence = false;
    float l_cnt = 0;
    Vec<int, Max_Sequence_Layers> Layer_Sequence{};

    int Calculation_Kind = 0;  // 0 SIMULATION, 3 LOCAL_OPTIMIZER, 4 LMA
    int Simulation_Kind = 3;   // 3 powder pattern, 4 selected-area pattern

    double th2_min = 0, th2_max = 0, d_theta = 0;  // radians; d_theta is the theta step
    int Pattern_Point_Count = 0;
    float Scale_Factor = 1, Background_Level = 0;

    int i_plane = 1;
    double l_upper = 0;
    int loglin = 0;
    double brightness = 1;

    // Refinement settings, echoed by DUMP.
    std::string Optimizer_Name;  // 20 characters
    int MXFUN = 0, IOUT = 0;
    float EPS = 0, ACC = 0;
    bool LMA_Box = false;
    float BOXP = 0;
    int CORRMAX = 0, MAXFUN = 0;
    float TOL = 0;
    int Nprint = 0;
    int Excluded_Region_Count = 0;
    std::vector<std::array<float, 2>> Excluded_Regions;  // lower and upper 2 theta limits
    std::string Observed_Pattern_File;
    std::string Pattern_Format_Name;

    int Structure_Refined = 0;
    int Cost_Evaluation_Count = 0;
    bool Replace_Files = false;
    std::string Run_Output_Base;  // 31 characters
    int Input_Unit = 5;
};

inline Stacking_Core_Record Stacking_Core_Data;

// Nearest integer, halves away from zero.
// Halves away from zero; beyond the range of an int the nearest end of it (NaN gives 0), so
// that no count or index formed from a number is undefined.
inline int Nearest_Int(double x) {
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (!(x == x)) return 0;
    const double r = x < 0 ? x - 0.5 : x + 0.5;
    return r <= lo   ? std::numeric_limits<int>::min()
           : r >= hi ? std::numeric_limits<int>::max()
                     : static_cast<int>(r);
}

// Working data of the set-up (written by Read_Scattering_Factor_File, GET_G,
// Init_Pair_Factors, Set_Reciprocal_Metric).
struct Reciprocal_Metric_Record {
    double aa = 0, bb = 0, cc = 0, ab = 0, ab_root = 0, bc_root = 0, ca_root = 0;
};

inline Vec<std::string, Max_Atom_Types> Atom_Type_Names{};
inline int Atom_Type_Count = 0;
inline Array<int, 2> Atom_Type_Index{Max_Layer_Atoms, Max_Unique_Layers};
inline Mat<double, 9, Max_Atom_Types> Xray_Coefficients{};
inline Vec<double, Max_Atom_Types> Neutron_Lengths{};
inline Vec<int, Max_Atom_Types> Atomic_Numbers{};
inline Vec<bool, Max_Atom_Types> Atom_Type_Found{};
inline Vec<double, Max_Layer_Types> Existence_Probabilities{};
inline Mat<double, Max_Layer_Types> Pair_Factors{};
inline Reciprocal_Metric_Record Reciprocal_Metric;

// Written by OPTIMZ.
inline Mat<bool, Max_Layer_Types> Pair_Exists{};
inline Vec<bool, Max_Unique_Layers> Layer_Single_B{};
inline Mat<bool, Max_Layer_Types> Pair_Without_Uncertainty{};
inline bool No_Uncertainty = true;
inline bool Same_Uncertainty = true;
// The common values in the order C11, C22, C33, C12, C23, C13.
inline Vec<double, 6> Common_Uncertainty_Factors{};
inline bool Real_Form_Factors = false;
inline bool Same_Layer_Stacking = false;
inline Vec<int, 10> Layer_Count_Bits{};
inline int Highest_Layer_Bit = 0;
inline std::array<double, 101> Width_Profile{};  // indices 0..100
inline double Width_Profile_Step = 0;
inline double Width_Constant = 0;
struct Sampling_Bounds_Record {
    int H_Bound = 0, K_Bound = 0;
    double L_Bound = 0;
};
inline double Sampling_Angle = 0;
inline Sampling_Bounds_Record Sampling_Bounds;
inline int Trial_Count = 0;
inline double Intensity_Threshold = 0;
inline bool Has_L_Mirror = false;
inline Vec<double, 2> Wedge_Start{}, Wedge_End{};
inline double Wedge_Multiplicity = 1, Wedge_Edge_Weight = 1;
inline bool End_Edge_Duplicate = true;
inline double Wedge_Start_Angle = 0, Wedge_End_Angle = 0;

// Written by the symmetry tests.
inline double Max_Symmetry_Deviation = 0;
inline bool H_Mirror = false, K_Mirror = false, HK_Mirror = false;

// The spectra (1-based, Max_Spectrum_Points each) and the Bragg positions met.
inline Array<double, 1> Powder_Spectrum(Max_Spectrum_Points);
inline Array<double, 1> Broadened_Spectrum(Max_Spectrum_Points);
struct Bragg_Position {
    int h = 0, k = 0, l = 0;
    float Two_Theta = 0;  // degrees
};
struct Bragg_Position_List_Record {
    std::vector<Bragg_Position> Positions;  // the first Count are in use
    int Capacity = 0;
    int Count = 0;
    bool Overflow = false;  // an entry was refused because the list was full
};
inline Bragg_Position_List_Record Bragg_Position_List;

// One console line on the standard output.
void Write_Console(std::string_view text);
// The most random reciprocal points the sampling of the symmetry and threshold tests draws
// for one trial: a cell whose points all lie beyond the sampling angle would otherwise keep it
// drawing for ever.
constexpr int Max_Sampling_Draws = 1000000;
// The sampling's failure: its message on the console, ok false.
void Sampling_Failure(bool& ok);
// The error messages that Write_Console wrote, the last few (a repeated one once): the reason
// the listing of a failed run ends with.
inline std::vector<std::string> Console_Errors;
constexpr std::size_t Max_Console_Errors = 10;

// Resets the record and every piece of working data to its state at program start.
void Reset_Stacking_Core();

}  // namespace layrex
