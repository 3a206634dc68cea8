// difrago's job: the calculation block, the structure, the options and the objects of the last
// calculation, held once for the program (`Powder_Job`); its keyword file read and written, the
// template job, and the pattern calculation with its data file and listing. Nothing here opens
// a window: failures go through the library's message routines (a box in the windowed program).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "crystal/reflection_records.h"
#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"
#include "symmetry/symmetry_record.h"

namespace difrago {

// The block the profile sum works on.
struct Powder_Calc_Block {
    std::string Title = "Default Powder Pattern (neutrons)";  // 140 characters
    int Radiation = 1;                                        // 0 X-rays, 1 neutrons
    float Lambda = 1.56f;
    float U = 0.02f, V = -0.02f, W = 0.12f, X = 0.0015f;
    float Lorentz_Size = 4900.0f, Gauss_Size = 4900.0f;
    float Two_Theta_Min = 1.0f, Two_Theta_Max = 140.0f, Two_Theta_Step = 0.05f;
    float Scale = 0.0f;
    float Background = 20.0f;
    float Stl_Max = 0.61918f;  // sin(75 degrees) / 1.56
};

// One item of a job's keyword file as the job holds it: its keyword (JOBTYPE for RADIATION too,
// LAMBDA for WAVE, ATOM for each atom), its texts and its numbers.
struct Job_File_Item {
    std::string Key;
    std::vector<std::string> Texts;
    std::vector<float> Numbers;
    bool operator==(const Job_File_Item&) const = default;
};

// The keyword file a job was read from or last written as: its lines as they stood (each with the
// carriage return it ended with, if any) and the job's items then. The job written again keeps
// the lines it does not edit and, of those it edits, every one whose item did not change.
struct Job_File_Source {
    std::vector<std::string> Lines;
    std::vector<Job_File_Item> Items;
    // The file the job was read from (a keyword file or a CIF) or last written as, absolute.
    std::string File;
    // Of a job read from a CIF, the CIF's texts of the numbers of its items ("CELL" and each
    // "ATOM" in turn, without their uncertainties) and the values read then; an empty text for a
    // value the CIF does not give (a B from a U), which is written in the writer's layout.
    std::vector<Job_File_Item> Read_Numbers;
    // Whether the file's last line has no line end, which a rewrite of it keeps so.
    bool No_Final_Line_End = false;
    // Whether the file begins with a UTF-8 byte-order mark (no text of its first line, which
    // Lines holds without it), which a rewrite of it keeps.
    bool Byte_Order_Mark = false;
};

struct Powder_Job_Record {
    Powder_Calc_Block Calc;
    std::string Input_File, Code, Output_File, Work_Directory;
    bool Supercell_On = false;
    quarnel::IVec3 Supercell_Dims{1, 1, 1};
    float Box_Side = 0.0f;
    bool Save_Atom_List = false, Save_Reflection_List = false;
    quarnel::Cell_Type Cell;
    quarnel::SpaceGroup_Record Group;
    quarnel::Atom_List_Record Atoms;
    // Rebuilt by every calculation.
    quarnel::Atom_List_Record Work_Atoms;
    quarnel::Cell_Type Super_Cell;
    quarnel::SpaceGroup_Record P1_Group;
    quarnel::Reflection_List_Record Reflections;
    quarnel::Diffraction_Pattern Pattern;
    // 0 normal, 1 the current command failed, -1 the program is to end.
    int Command_State = 0;
    // Empty for a job that no keyword file stands behind (New, a CIF).
    Job_File_Source Source;
    // The warnings of the keyword file's lines that neither the program nor the structure
    // reader takes (a misspelt keyword): said when the file is read, and at the head of the
    // listing.
    std::vector<std::string> Unread_Lines;
};

inline Powder_Job_Record Powder_Job;

constexpr std::size_t Job_Title_Length = 140;
// The most points a pattern takes: a 2theta range over a step that gives more (a step of 1e-7
// degrees) would ask for more memory than the machine has, and no measured pattern comes near.
constexpr double Max_Pattern_Points = 1.0e6;

// The most reflections a calculation takes (64 bytes each): a wavelength far below any
// radiation's (1e-30 A) or a cell of astronomical size would ask for more than the machine holds.
constexpr double Max_Reflections = 2.0e6;
// The exponent of the Debye-Waller factor exp(-B s^2) that a Biso may reach at the largest
// sin(theta)/lambda s of the job: beyond it the factor (a negative B of -1e30) leaves the range
// of a real, and the pattern would be written as NaN.
constexpr double Max_Debye_Waller_Exponent = 40.0;

// The places of a job file's lines that hold the keywords (LAMBDA for WAVE, CELL for any CELL..
// word) and of the atom's line where `atom` names one (first): ", line 5: LAMBDA 1e-30; line 7:
// PATTERN 5 0.025 90", empty when the lines hold none.
std::string Lines_Of_Keys(const std::vector<std::string>& lines,
                          const std::vector<std::string>& keys, const std::string& atom = {});

// What makes the instrument's numbers give no pattern, or "": a range without points (the last
// angle not above the first, a step not above 0, more than Max_Pattern_Points points), a
// wavelength or a size not above 0. The job file's reader refuses them too, so the form does
// not save them either.
std::string Instrument_Range_Fault(const Powder_Calc_Block& calc);

// What makes the job's numbers give no pattern a file can hold, or "" when nothing does: a
// sin(theta)/lambda limit (Stl_Max) beyond the listing's f10.5 field, more reflections than
// Max_Reflections for the cell (the supercell where it is on) and the range, or an atom's Biso
// beyond Max_Debye_Waller_Exponent. `atom` is set to that atom's number (0 for the others), and
// `keys` to the keywords of the job file whose values give the fault (LAMBDA, PATTERN, CELL,
// SUPCEL; ATOM for an atom's).
std::string Job_Number_Fault(const Powder_Job_Record& job, int* atom = nullptr,
                             std::vector<std::string>* keys = nullptr);

// The points of the range from Two_Theta_Min to Two_Theta_Max by Two_Theta_Step, in double
// precision, so that a step too small for any pattern gives a count to refuse rather than an
// overflow.
double Pattern_Point_Count(const Powder_Calc_Block& calc);

// The calculation block's defaults and blank file names.
void Set_Default_Job();
// sin(min((Two_Theta_Max + 10) / 2, 90) degrees) / Lambda.
void Update_Stl_Max();

// Reads the job named by Input_File (".cif" then ".qkf" tried for a name without extension):
// the structure through the library's loader, and for a keyword file the program's own
// keywords. A failure shows its message, sets Command_State to 1 and leaves the job as it was:
// a file that cannot be used, the loader's refusal (named with the file), an atom whose
// numbers no calculation can use (a coordinate beyond 1000 in magnitude), or a keyword whose
// value cannot be read whole, is not finite or is out of its range (a wavelength, a step or a
// size not above 0, a last angle not above the first, a range of more than Max_Pattern_Points
// points, a supercell count below 1, a second value of a wavelength line that is neither a
// second wavelength near the first nor an intensity ratio, as LAMBDA 1,5406 gives), named with
// the file, the line and its text.
void Read_Job_File();
// The job's items in the order the keyword file lists them.
std::vector<Job_File_Item> Job_File_Items(const Powder_Job_Record& job);
// The pattern file of a job whose file names none: the job's code and "_powcalc.dat".
std::string Default_Output_File(const Powder_Job_Record& job);
// Writes the job as a keyword file at the path; false (with its message shown) when the file
// cannot be written. A job read from a keyword file keeps that file's lines where they stand:
// every line it does not edit (D_MIN, comments, anisotropic lines) and every line of an item
// that did not change, as it was; a changed item's line takes the writer's layout, each number
// that did not change with the digits the file gave it; an item the file lacks is added where
// it changed. A number the layout would cut is written with all its digits. The file written
// becomes the job's Source.
bool Write_Job_Keywords(const std::string& path);
// Whether writing the job at the path would replace a file the job was neither read from nor
// written as (the user's own NAC.qkf beside the NAC.cif the job came from): such a file is
// replaced only on the user's word.
bool Replaces_Other_File(const std::string& path);
// Writes the SrTiO3 template job with the current instrument values at the path, and makes it
// the job's file: Input_File, Code and Output_File follow the name.
bool Write_Template_Keywords(const std::string& path);

// The calculation of the pattern from the job, its data file Output_File and its listing
// Code + ".powder". On failure its message is shown, Command_State is 1 and nothing is written.
bool Calculate_Powder_Pattern();
// The profile sum of the reflections into the pattern (its arrays rebuilt).
void Sum_Pattern_Profiles(const Powder_Calc_Block& calc,
                          const quarnel::Reflection_List_Record& reflections,
                          quarnel::Diffraction_Pattern& pattern);
// The supercell's atoms: dims(1) x dims(2) x dims(3) copies of the images, each shifted at
// random within the half box (fractions of the sub cell's edges); occupancy 1.
void Generate_Supercell_Atoms(const quarnel::Array<std::string, 1>& symbols,
                              const quarnel::Array<quarnel::Vec3, 1>& positions,
                              const quarnel::Array<float, 1>& biso, int images,
                              const quarnel::IVec3& dims, const quarnel::Vec3& half_box,
                              quarnel::Atom_List_Record& atoms);
// Seeds the generator of the random displacements; without it each run seeds from the clock.
void Set_Supercell_Seed(unsigned long long seed);

}  // namespace difrago
