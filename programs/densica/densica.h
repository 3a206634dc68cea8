// densica: Fourier, difference and Patterson maps from a reflection file, their peaks, and the
// listing, peaks file and binary map file that the windowed Fourier-map program reads.
//
// A run is a sequence of stages that share one run state (Densica_State): the files are opened,
// the directives of the .inp file read, the atoms and reflections read, the map computed (or a
// maximum-entropy density imported), its peaks searched, the listing and the binary map written.
// A stage that fails reports through the library's messages and sets the stop flag; the later
// stages are skipped, the exports and the closing lines always follow.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "crystal/structure_checks.h"
#include "frontend/program_options.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace densica {

// The fixed units of a run.
constexpr int Input_Unit = 21;
constexpr int Listing_Unit = 22;
constexpr int Reflection_Unit = 23;
constexpr int Atom_Unit = 24;
constexpr int Peaks_Unit = 25;
constexpr int Binary_Unit = 26;
constexpr int Density_Unit = 27;
constexpr int Console_Unit = 6;

constexpr int Max_Atoms = 800;
constexpr int Max_Reflections = 100000;
constexpr int Max_Peaks = 100000;
// The largest map: 512^3 points, a gigabyte with the transform's work array.
constexpr long long Max_Grid_Points = 512LL * 512 * 512;
// The largest grid along an axis, and so the largest index that a grid can hold.
constexpr int Max_Grid_Axis = 1 << 20;
// The largest magnitude of a reflection's index: the listing writes the indices and their
// limits in i4.
constexpr int Max_Listed_Index = 999;
constexpr int File_Name_Length = 150;

inline constexpr std::string_view Release = "04.06";
// Shown in the banner and every section header (32 characters).
inline constexpr std::string_view Version_Text = "(Version: Windows XP/Vista/7)   ";

// Map kinds of the `four` directive.
enum Map_Kind : int {
    Fourier_Fo = 1,
    Fourier_Fc = 2,
    Difference = 3,
    Patterson_Fo = 4,
    Patterson_Fc = 5,
    Coefficients_AB = 6
};

// Column numbers of a reflection line, 0 for an absent quantity.
struct Column_Layout {
    int h = 0, k = 0, l = 0, fo = 0, fc = 0, si = 0, ph = 0, a = 0, b = 0;
};

struct Fourier_Reflection {
    quarnel::IVec3 Hkl{};
    int Mult = 0;
    float Fo = 0.0f, Fc = 0.0f, Sigma = 0.0f;
    float S = 0.0f;  // sin(theta)/lambda
    float Weight = 1.0f;
    float Phase = 0.0f;  // degrees, 0 to 360
    float A = 0.0f, B = 0.0f;
    float Coef_Real = 0.0f, Coef_Imag = 0.0f;
    int Line = 0;  // of the reflection file, for the messages
};

struct Densica_State {
    // File names and the run's code.
    std::string Input_File, Output_File = "densica.out", Code;
    std::string Reflection_File, Atom_File, Peaks_File, Binary_File, Density_File;
    std::string Title, Short_Title;
    bool Stop = false;
    double Cpu_Start = 0.0;
    bool Listing_Open = false;

    // Directives.
    quarnel::Cell_Type Cell;
    std::string Symbol;
    quarnel::SpaceGroup_Record Group;
    quarnel::Atom_List_Record Atoms;
    int Kind = Fourier_Fo;
    bool Signed_Fo = false, SF_List = false, Mem_Import = false;
    std::array<std::array<float, 3>, 3> U{};
    float Smin = 0.0f, Smax = 0.0f, Sigma_Factor = 0.0f;
    bool Smin_Given = false, Smax_Given = false;
    std::array<int, 3> Grid_Request{};
    Column_Layout Columns;
    float F000 = 0.0f, Scale = 1.0f;
    bool Binary_Requested = false;
    int Binary_Line = 0;  // the input line that asked for the binary file
    int File_State = 0;  // 0 none, 1 reflection file, 2 atom file, 3 both
    bool Reflection_Name_Given = true;
    int Peaks_Wanted = 0;
    bool Scan = false;
    int List_State = 0;  // 0 none, 1 atoms, 2 distances, 3 both
    float Dmin = 1.0f, Dmax = 2.5f, Dangl = 0.0f;
    bool Titl_Given = false, Cell_Given = false, Spgr_Given = false, Grid_Given = false,
         Atom_Given = false, Four_Given = false, Tran_Given = false, Refl_Given = false,
         Form_Given = false;
    int Cell_Line = 0;     // of the input file, for the messages
    int Density_Line = 0;  // of the density file: its largest density, for the messages

    // Reflections and the map.
    std::vector<Fourier_Reflection> Reflections;
    std::array<int, 6> Index_Limits{};  // hmin, hmax, kmin, kmax, lmin, lmax
    std::array<int, 3> Grid{};
    quarnel::Array<float, 3> Rho;
    bool Map_Ready = false;
    float Dx = 0.0f, Dy = 0.0f, Dz = 0.0f;
    std::array<float, 6> Box{};  // xmin, xmax, ymin, ymax, zmin, zmax
    int Reflections_Used = 0;
    float Map_Max = 0.0f, Map_Min = 0.0f, Map_Mean = 0.0f, Map_Sigma = 0.0f;

    // Peaks: x, y, z, site occupancy factor and density in rows 1 to 5.
    quarnel::Array<float, 2> Peaks;
    int Peaks_Found = 0;

    // The run's failure: the reason as the console gives it, and whether the inputs were
    // all read (only then is a listing of the failed run written).
    std::string Reason;
    bool Inputs_Read = false;
    int Input_Line = 0;  // the number of the last line read from the input file
    int F000_Line = 0;   // the line of the F000 directive, 0 without one
};

inline Densica_State State;

// Resets the run state to its initial values.
void Reset_State();

inline constexpr quarnel::frontend::Program_Description Program{
    "densica", "(Version: Windows XP/Vista/7), release 04.06",
    "Usage: densica [INPUT [OUTPUT]]\n"
    "       densica --help | --version\n"
    "\n"
    "Fourier, difference and Patterson maps from a reflection file, or the import of a density\n"
    "grid, with their peaks. INPUT is the directive file by its full name or its stem\n"
    "(INPUT.inp); without arguments both names are asked for.\n"
    "\n"
    "Reads:  INPUT.inp, the reflection file INPUT.fou (or the one its FILE command names), and\n"
    "        the atom and density files it names\n"
    "Writes: INPUT.fout     the listing (OUTPUT, or OUTPUT.fout, when given); a run that\n"
    "                       fails ends it with \"Densica Program finished in Error\"\n"
    "        INPUT.pks      the peaks (SCAN command)\n"
    "        INPUT.bin      the binary map (FILE BIN command)\n"
    "        INPUT.vts, INPUT.pgrid, INPUT.pdb   the map grid and the structure for viewers\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped or an output could\n"
    "not be written.\n"};

// The whole run on the command-line arguments (without the program name); the exit status: 0
// when the listing ends "finished OK", 1 otherwise.
int Run_Densica(const std::vector<std::string>& args);

// The file names of the run from the input file name and the output file name (empty when the
// command line gave none).
void Derive_File_Names(std::string_view input, std::string_view output);

// Stage 2: the directives of the .inp file on unit 21.
void Read_Fourier_Commands();
// Stage 3: atom file, reflection file, limits and grid.
void Read_Fourier_Reflections();
// Stage 4: the synthesis, or the density-file import.
void Calc_Fourier_Map();
void Read_Mem_Density();
// Stage 5: peaks and the peaks file.
void Search_Map_Peaks();
void Write_Peak_List(int unit);
// Stage 6: the listing's body.
void Write_Fourier_Report(int unit);
// Stage 7: the binary map file.
void Write_Binary_Map();

// What the map's values are: the lines of the listing that give its sum and units, and the
// units alone (for the grid export's title; empty for an imported density, whose units are the
// density file's).
std::vector<std::string> Map_Normalisation();
std::string Map_Units();

// Appends an atom of the directives or the atom file: label, its chemical symbol, x, y, z from
// the first three numbers, occupancy 0 for three numbers and the fourth for four (the record's
// own otherwise). False (with the information message) when the list is full.
bool Append_Atom(const std::string& label, const std::vector<float>& numbers,
                 std::string_view full_message);

// What is wrong with an atom's coordinates, the first three numbers (as the structure readers
// check them: finite, at most 1000 in magnitude); "" when they can be used.
inline std::string Position_Fault(const std::vector<float>& numbers) {
    return quarnel::Position_Number_Fault(quarnel::Vec3{{numbers[0], numbers[1], numbers[2]}});
}

// Reports an error (to the listing once it is open, else to the console) and sets the stop flag.
void Fail(std::string_view message);
// An information message, to the listing once it is open, else to the console.
void Inform(std::string_view message);

}  // namespace densica
