// redumo: reduction of single-crystal data. The run reads observations in one of ten layouts,
// removes the systematic absences, groups and averages the equivalents (also the satellites of
// a propagation vector), rates their agreement and writes the listing xx.out, the rejected
// reflections xx.rej and the engine's integrated-intensity file xx.int.
//
// The run is a library (redumo_front) that the tests drive in-process; main.cpp passes it the
// command line. Units: 1 the control file, 2 the listing, 3 the integrated-intensity file, 4
// the rejected reflections, 7 the reflection file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell_core.h"
#include "crystal/kvector.h"
#include "frontend/console_io.h"
#include "frontend/program_options.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace redumo {

using quarnel::Array;
using quarnel::Cell_Type;
using quarnel::IVec3;
using quarnel::Mat3;
using quarnel::Vec3;

constexpr int Control_Unit = 1;
constexpr int Listing_Unit = 2;
constexpr int Int_Unit = 3;
constexpr int Reject_Unit = 4;
constexpr int Reflection_Unit = 7;

constexpr int Max_Observations = 400000;
constexpr int Max_Group_Members = 256;
constexpr int Max_File_K_Vectors = 48;
constexpr int Max_Domains = 24;
// The widest index that the integrated-intensity file (3i4) can write.
constexpr int Max_Index = 999;

struct Reduction_Settings {
    std::string Title = " Data reduction on the file: ";  // 132
    bool Control_File_Mode = false;
    std::string Control_File_Name;  // 256
    std::string Input_File_Name;    // 256
    std::string Output_Code;        // 256
    int Format_Code = 1;
    Vec3 K{};
    bool K_Given = false;
    int K_Line = 0;  // of the control file (0: the dialogue gave it)
    Mat3 T{};
    bool T_Given = false;
    float Scale = 1.0f;
    bool Scale_Given = false;
    bool Statistics = false;
    float Epsilon = 0.01f;
    bool Epsilon_Given = false;
    bool Friedel = true;
    Cell_Type Cell;
    bool Cell_Given = false;
    float Wavelength = 0.0f;
    bool Wavelength_Given = false;
    float Dubious_Threshold = 0.25f;
    std::string Space_Group_Symbol;  // 20
    int Space_Group_Line = 0;        // of the control file (0: the dialogue gave it)
    bool Powder = false;
    bool Domain_Average = false;
    bool Twin = false;
    bool Satellites_Read = false;
};

struct Observation {
    int Numor = 0;
    Vec3 H{};
    float Intensity = 0.0f;
    float Sigma = 0.0f;
    float Angle[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // angle 1 to angle 4
    int Owner = 0;
    int Ivk = 0;
    int Cod = 0;
    float Lambda = 0.0f, Twotheta = 0.0f, Absorpt = 0.0f, Tbar = 0.0f;
};

struct Observation_Table {
    int N = 0;
    std::vector<Observation> Rows;  // observation i is Rows[i - 1]
    Observation& operator()(int i) { return Rows[static_cast<std::size_t>(i - 1)]; }
    const Observation& operator()(int i) const { return Rows[static_cast<std::size_t>(i - 1)]; }
};

struct Merged_Reflection {
    int First = 0;
    int Last = 0;
    int NEqv = 0;
    float Average = 0.0f;
    float Sigma = 0.0f;
    int Dubious = 0;
    int Arm = 0;
    IVec3 Indices{};
};

struct Merged_Reflection_Table {
    int M = 0;
    std::vector<Merged_Reflection> Rows;
    Merged_Reflection& operator()(int m) { return Rows[static_cast<std::size_t>(m - 1)]; }
    const Merged_Reflection& operator()(int m) const {
        return Rows[static_cast<std::size_t>(m - 1)];
    }
};

struct Reduction_Statistics {
    int N_Rejected = 0;
    int N_Eqv = 0;
    double Sigma_Sum = 0.0;
    float R_Internal = 0.0f;
    float R_Weighted = 0.0f;
    float Average_Intensity = 0.0f;
    float Average_Sigma = 0.0f;
    int N_Domain_Rejected = 0;
    float Domain_Rejected_Average = 0.0f;
};

struct Twin_Law_State {
    std::string Name;  // 80
    int Type = 0;
    int N_Domains = 0;
    Mat3 Domain_Matrix[Max_Domains]{};
    Mat3 Inverse_Matrix[Max_Domains]{};
    Vec3 Rotation_Axis[Max_Domains]{};
    float Rotation_Angle[Max_Domains]{};
    Mat3 Rotation_Matrix[Max_Domains]{};
    Mat3 UB{};
    bool UB_Given = false;
    Mat3 T{};
    bool T_Given = false;
    std::string Twin_SpG_Symbol;  // 20
    int SpG_Line = 0;             // of the control file
    bool SpG_Given = false;
    std::string Instrument;  // 6
    bool Twin_Read = false;
    float Twin_Wavelength = 0.0f;
    Mat3 UB_Inverse{};
    float Delta = 0.5f;
    bool Matrices_Built = false;
};

// Everything of one run.
struct Run_State {
    Reduction_Settings Settings;
    Observation_Table Obs;
    Merged_Reflection_Table Merged;
    Reduction_Statistics Stats;
    quarnel::SpaceGroup_Record Spg;
    quarnel::K_Group_Record Gk;
    quarnel::SpaceGroup_Record Twin_Spg;
    Twin_Law_State Twin;
    // Code 7: the read format and the vectors of the file.
    std::string File_Format;
    std::vector<Vec3> File_K_Vectors;
    std::string Last_Line;    // the last line read from the reflection file
    int Reflection_Line = 0;  // its number
    int Control_Line = 0;     // the number of the last line read from the control file
    std::string Out_Name, Int_Name, Rej_Name;
    // The warnings of the control file's lines that match no keyword (a misspelt one), said on
    // the console as they are read and in the head of the listing.
    std::vector<std::string> Unread_Lines;
};

inline Run_State State;

// A stop of the run: its messages were written; the run ends without waiting for a key.
struct Run_Stop {};

inline constexpr quarnel::frontend::Program_Description Program{
    "redumo", "(version of 30-5-2006)",
    "Usage: redumo [CODE]\n"
    "       redumo --help | --version\n"
    "\n"
    "Single-crystal data reduction: absences, equivalent reflections, averaging and statistics\n"
    "of a reflection file. CODE names the control file by its full name or its stem\n"
    "(CODE.red); without it the settings are asked for on the console.\n"
    "\n"
    "Reads:  CODE.red and the reflection file it names\n"
    "Writes: OUT.out   the listing        OUT.int   the integrated intensities\n"
    "        OUT.rej   the rejected reflections\n"
    "        (OUT is the output code of the control file's second line)\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped (a missing or bad\n"
    "input, too few reflections, a space group that cannot be built) or an output could not\n"
    "be written.\n"};

// redumo [code]: the whole run; the exit status is 0 after a normal end, 1 after a stop. A run
// that stops leaves its outputs as they were (they are written through temporaries that only
// a complete run puts in place).
int Main_Data_Reduction(const std::vector<std::string>& args);

// The stages, in the order of the run.
void Read_Control_File();
void Run_Dialogue();
void Read_Observations();
void Order_Observations();
void Apply_Scale();
void Reduce_Observations();
void Compute_Statistics();
void Write_Int_File();
void Write_Listing_Head();
void Write_Detail_Heading();
void Write_Summary();

// The twin law of the control file.
void Read_Twin_Laws(int unit);
void Write_Twin_Laws(int unit, const Cell_Type* cell);
void Find_Twin_Domains(const Vec3& h, Vec3 (&hkl)[Max_Domains], int (&flags)[Max_Domains],
                       const float* angles, const quarnel::SpaceGroup_Record* spg);
void Calc_Bisecting_Angles(const Mat3& ub, const Vec3& h, float wave, float& tth, float& om,
                           float& ch, float& ph, int mode);

// Helpers shared by the stages.
using quarnel::frontend::Console_Line;
void Listing(std::string_view line);
[[noreturn]] void Stop(std::string_view message);
// The next line of the control file, counted; false at its end.
bool Next_Control_Line(int unit, std::string& line);
// Names the control file's last line read, which the reader takes nothing from, on the console
// and (kept in State.Unread_Lines) in the head of the listing.
void Warn_Unread_Line(std::string_view line);
// Stops the run unless every value is a finite number; `where` names the file, the line and
// the item.
void Check_Finite(const float* values, int n, std::string_view where);
// Where a value of the control file's current line was read, for the messages.
std::string Control_Place(std::string_view item);
Vec3 Mat_Vec(const Mat3& m, const Vec3& v);
Mat3 Mat_Mul(const Mat3& a, const Mat3& b);
Vec3 Rounded(const Vec3& h);
IVec3 Rounded_Int(const Vec3& h);
std::string Dubious_Text(int flag);

}  // namespace redumo
