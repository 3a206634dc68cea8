// The stacking-fault program's input model: the record the `.lrx` reader fills, the refinement
// tables beside it (a value, a code and a parameter number for every refinable quantity), the
// calculation and experimental settings and the reader's results and error state.
//
// Arrays over atoms and layer types are indexed (atom, layer), arrays over two layer types
// (following type, preceding type): the transition from layer type p to q is entry (q, p).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Stacking_Model`: the variable `Stacking_Model` of type `Stacking_Model_Record`
// - `Local_Optimizer`: `Local_Optimizer_Settings`; the LMA conditions and state vector:
//   `LM_Conditions_Data`, `LM_State_Data`
#pragma once

#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "lsq/lsq_core.h"
#include "numerics/array.h"
#include "stacking_core.h"
#include "symmetry/symmetry_record.h"

namespace layrex {

constexpr int Max_Global_Slots = 56;
constexpr int Max_Refined = 300;
constexpr int Max_QVS_Commands = 40;
constexpr int Max_Bgr_Patterns = 15;
constexpr int Max_Cheb_Coeffs = 24;
constexpr int Max_Excluded_Regions = 100;
constexpr int Max_Aver_Vectors = 50;
// Lines of the input file are kept up to this length (a written file's longest lines, 24
// Chebyshev coefficients or 50 average-cell vectors, are longer than the title's 132).
constexpr int File_Line_Length = 512;

// The first global slots (the background terms follow from slot 18).
namespace global_slot {
constexpr int Scale_Factor = 1, Zero_Shift = 2, Sycos = 3, Sysin = 4;
constexpr int U = 5, V = 6, W = 7, X = 8, Dg = 9, Dl = 10;
constexpr int Cell_A = 11, Cell_B = 12, Cell_C = 13, Cell_Gamma = 14;
constexpr int Diameter_A = 15, Diameter_B = 16, Num_Layers = 17;
constexpr int First_Background = 18;
}  // namespace global_slot

// The names of the global slots 1 to 17.
inline const char* const Global_Slot_Names[17] = {"Scale_Factor",
                                                  "zero_shift",
                                                  "sycos",
                                                  "sysin",
                                                  "U",
                                                  "V",
                                                  "W",
                                                  "x",
                                                  "Dg",
                                                  "Dl",
                                                  "cell_a",
                                                  "cell_b",
                                                  "cell_c",
                                                  "cell_gamma",
                                                  "diameter_a",
                                                  "diameter_b",
                                                  "num_layers"};

constexpr int Calc_Simulation = 0;
constexpr int Calc_Local_Optimizer = 3;
constexpr int Calc_LMA = 4;
constexpr int Kind_Powder = 3;
constexpr int Kind_SADP = 4;

struct Stacking_Model_Record {
    int Radiation = Radiation_X_Ray;
    float Lambda1 = 0, Lambda2 = 0, Ratio = 0;
    int Broadening = Broadening_None;
    float cell_a = 0, cell_b = 0, cell_c = 0, cell_gamma = 0;  // gamma in radians
    float diameter_a = 0, diameter_b = 0;
    float zero_shift = 0, sycos = 0, sysin = 0;
    float U = 0, V = 0, W = 0, x = 0, Dg = 0, Dl = 0;
    float Symm_Tolerance = 0;
    float Bckg_Level = 100.0f;
    std::string Laue_Symbol;  // upper case
    float Scale_Factor = 0;
    int N_Layer_Types = 0;
    float l_cnt = 0;
    int Laue_Code = 0;
    int N_Distinct_Layers = 0;
    int N_Refined = 0;
    int Max_Layer_Atoms = 0;  // the largest atom count of a layer (the capacity is layrex::)
    int N_Seq_Lines = 0;
    int N_Bgr_Patterns = 0;
    int N_Cheb_Coeffs = 0;
    bool Recursive = false, Explicit = false, Finite_Width = false, Infinite_Stack = false;
    bool Trim = false;
    bool Bgr_Patterns = false, Bgr_Interpolation = false, Bgr_Chebyshev = false;

    Array<std::string, 2> Atom_Name{layrex::Max_Layer_Atoms, Max_Layer_Types};
    Array<std::string, 1> Bgr_Pattern_File = Array<std::string, 1>(Max_Bgr_Patterns);
    Array<std::string, 1> Bgr_Hkl_File = Array<std::string, 1>(Max_Bgr_Patterns);
    Vec<int, Max_Layer_Types> Layer_Symmetry{};
    Array<int, 2> Atom_Number{layrex::Max_Layer_Atoms, Max_Layer_Types};
    Array<int, 1> Layer_Sequence = Array<int, 1>(Max_Sequence_Layers);
    Vec<int, Max_Layer_Types> Layer_Type_Of{};
    Vec<int, Max_Layer_Types> Layer_Atoms{};
    Array<int, 1> Refined_Param = Array<int, 1>(Max_Refined);
    Array<float, 1> Refined_Mult = Array<float, 1>(Max_Refined);
    Array<float, 3> Atom_Pos{3, layrex::Max_Layer_Atoms, Max_Layer_Types};
    Array<float, 2> Atom_Biso{layrex::Max_Layer_Atoms, Max_Layer_Types};
    Array<float, 2> Atom_Occ{layrex::Max_Layer_Atoms, Max_Layer_Types};
    Vec<float, Max_Layer_Types> Layer_Z_High{}, Layer_Z_Low{};
    Array<float, 2> Trans_Alpha{Max_Layer_Types, Max_Layer_Types};
    Array<float, 3> Trans_Vector{3, Max_Layer_Types, Max_Layer_Types};
    // The FW terms in the order 11, 22, 33, 12, 23, 31.
    Array<float, 3> Trans_FW{6, Max_Layer_Types, Max_Layer_Types};
    Vec<float, Max_Cheb_Coeffs> Cheb_Coeff{};
    Vec<float, Max_Bgr_Patterns> Bgr_Pattern_Scale{};
    Array<float, 1> Refined_Value = Array<float, 1>(Max_Refined);
    Array<float, 1> Param_Value = Array<float, 1>(Max_Refined);
    std::string Title;
    std::vector<bool> Layer_Own;      // per LAYER line, 0-based
    std::vector<int> Layer_Equal_To;  // per LAYER line, 0-based
    bool Random_Sequence = false, Semirandom_Sequence = false, Specific_Sequence = false;
    int Seq_From = 0, Seq_To = 0, Seq_First = 0, Seq_Second = 0;
};

inline Stacking_Model_Record Stacking_Model;

// Refinement tables. Codes hold the code as read until the numbering turns them into
// multipliers; the parameter numbers are 0 for values not refined.
struct Refinement_Tables_Record {
    Array<float, 1> Global_Value = Array<float, 1>(Max_Global_Slots);
    Array<float, 1> Global_Code = Array<float, 1>(Max_Global_Slots);
    Array<short, 1> Global_Param = Array<short, 1>(64);
    int N_Global = 17;
    // x, y, z, Biso, occupancy of each atom.
    Array<float, 3> Atom_Value{5, Max_Layer_Atoms, Max_Layer_Types};
    Array<float, 3> Atom_Code{5, Max_Layer_Atoms, Max_Layer_Types};
    Array<short, 3> Atom_Param{5, Max_Layer_Atoms, Max_Layer_Types};
    // alpha, tx, ty, tz, FW_11, FW_22, FW_33, FW_12, FW_31, FW_23 of each transition.
    Array<float, 3> Trans_Value{10, Max_Layer_Types, Max_Layer_Types};
    Array<float, 3> Trans_Code{10, Max_Layer_Types, Max_Layer_Types};
    Array<short, 3> Trans_Param{10, Max_Layer_Types, Max_Layer_Types};
};
inline Refinement_Tables_Record Refinement_Tables;

// Names of the refined quantities (beside the record) and the count the list builder leaves.
inline Array<std::string, 1> Refined_Name = Array<std::string, 1>(Max_Refined);

// What each refined quantity is, as its name says: a global slot, item 1 .. 5 (x, y, z, Biso,
// occupancy) of an atom of a distinct layer, or item 1 .. 10 of the transition entry
// (following, preceding).
struct Refined_Target_Record {
    enum Kind { Global, Atom, Transition } kind = Global;
    int slot = 0, item = 0;
    int atom = 0, layer = 0;
    int following = 0, preceding = 0;
};
inline std::vector<Refined_Target_Record> Refined_Target;  // 0-based, N_Refined entries

struct Local_Optimizer_Settings {
    std::string Method;  // 20 characters
    int MXFUN = 0;
    float EPS = 0;
    int IOUT = 0;
    float ACC = 0;
};

struct Calculation_Settings {
    int Calc_Mode = Calc_Simulation;
    bool Replace_Files = false;
    // The degree grid of the calculated pattern: start, end and full step of 2 theta.
    float th2_min_deg = 0, th2_max_deg = 0, step_deg = 0;
    Local_Optimizer_Settings Local_Optimizer;
};
inline Calculation_Settings Calculation;

struct Experimental_Settings {
    std::string Pattern_File;    // 20 characters, case kept
    std::string Pattern_Format;  // upper case
    int N_Excluded = 0;
    std::vector<float> Excluded_Low, Excluded_High;
    std::string Bgr_File;  // upper case
    std::string Bgr_Mode;
};
inline Experimental_Settings Experimental;

inline quarnel::LM_Conditions LM_Conditions_Data;
inline quarnel::LM_State_Vector LM_State_Data;

// Reader results beside the record.
struct Reader_Results_Record {
    std::vector<std::string> QVS_Commands;  // in order, each whole
    bool QVS_Seq = false;
    std::string Aver_SpG_Symbol;
    quarnel::SpaceGroup_Record Aver_SpG;
    bool SpG_Given = false;
    Vec<float, 3> Aver_Cell_Lengths{}, Aver_Cell_Angles{};
    quarnel::Cell_Type Aver_Cell;
    bool Aver_Cell_Given = false;
    bool Calc_Aver_Cell = false;
    int N_Aver_Vectors = 0;
    std::vector<int> Aver_Vectors;  // the first repeated after the last
    bool Aberrations_On = false;
};
inline Reader_Results_Record Reader_Results;

// The reader's error state: the flag and its message of at most 120 characters.
inline bool Input_Error = false;
inline std::string Input_Error_Text;
// Where the failing line of the input file is, when the reader knows it (0 otherwise), and
// the section it belongs to.
inline int Input_Error_Line = 0;
inline std::string Input_Error_Section;

// The file's lines (File_Line_Length characters each, numbered from 1) and the line of each section
// keyword (TITLE, INSTRUMENTAL, STRUCTURAL, LAYER, STACKING, TRANSITIONS, CALCULATION,
// EXPERIMENTAL).
inline Array<std::string, 1> Input_Lines;
inline int Input_Line_Count = 0;
inline Vec<int, 8> Section_Line{};

// Puts the record in its initial state, keeping the scalars not reset by the reader.
void Init_Stacking_Model();
// Everything above back to its state at program start (for a second run in the same process).
void Reset_Stacking_Program();

}  // namespace layrex
