// The pair distribution function calculator paircurve: its job model (patterns, phases and
// their structures as read from a QKF keyword file), the pair kinds and their weights, the pair
// histogram and its packed pair codes, and the routines of the module.
//
// One job per run: the data live in `Job` from the reading of the keyword file to the end of
// the run. Reals are single precision as the curves are; texts are std::string, blank-padded
// only where a layout needs it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "frontend/program_options.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace paircurve {

constexpr int Max_Patterns = 10;
constexpr int Max_Phases = 20;
constexpr int Max_Species = 20;
// A pair code keeps 10 bits for each atom index.
constexpr int Max_Pair_Atoms = 1023;
// The most points of a curve: an r range of 50,000 angstrom in steps of 0.005.
constexpr double Max_PDF_Points = 1.0e7;
// The largest box of lattice translations searched for pairs (a few seconds of work).
constexpr double Max_Translation_Box = 1.0e7;

struct PDF_Pattern {
    std::string Title;
    std::string Observed_File;
    std::string Observed_Format;
    int Num_Points = 0;
    int Radiation = 0;  // 0 X-rays, 1 neutrons
    float Weight = 1.0f;
    std::array<float, 3> Modif{0.95f, 10.0f, 0.0f};
    float Qbroad = 0.0f, Qdamp = 0.0f, Qmax = 0.0f;
    float Rmin = 0.0f, Rmax = 0.0f, Rstep = 0.0f;
    float Gobs_Min = 0.0f, Gobs_Max = 0.0f;
    float Scalef = 1.0f;
    float Gobs_Sum_Abs = 0.0f;
    std::vector<float> R, Gobs, Gcalc, Sigma;  // index k - 1 for point k
    bool Qmax_Given = false;
    bool Modif_Given = false;
};

struct PDF_Phase {
    std::string Title;
    std::string Pairs_File;
    std::string Debug_File;
    std::string Formula;
    int Num_Pair_Kinds = 0;
    int Debug_Unit = 6;
    std::array<int, 3> Super_Cell{0, 0, 0};
    float Concentration = 1.0f;
    float Density = -1.0f;
    float Number_Density = 0.0f;
    std::vector<float> Mean_Scattering;  // one per pattern
    float Delta1 = 0.0f, Delta2 = 0.0f;
    float Rcut = 0.0f, Sratio = 1.0f;
    bool Pairs_Wanted = false;
    bool Debug = false;
};

// The pair kinds of one (pattern, phase): one per unordered pair of asymmetric-unit atoms.
struct Pair_Kind_Table {
    std::vector<std::string> Kind_Labels;            // k - 1
    quarnel::Array<int, 2> Kind_Index;               // (p, q), 1-based
    std::vector<float> Amplitude;                    // k - 1
    quarnel::Array<float, 2> Displacement;           // (1..6, k)
    std::vector<std::array<float, 2>> Atom_Weights;  // k - 1
};

struct Pair_Kind_Entry {
    int Num_Distances = 0;
    int Kind_Number = 0;
    std::vector<int> Counts;
    std::vector<std::uint64_t> Codes;
    std::vector<float> Distances;
    std::vector<float> Fwhm;
};

struct Pairs_PDF {
    int Num_Kinds = 0;
    std::vector<Pair_Kind_Entry> Kinds;
};

struct Translation_List_Record {
    int Num_Translations = 0;
    std::vector<std::array<float, 3>> Translations;  // whole numbers
};

struct PDF_Job {
    quarnel::File_Lines Keyword_Lines;
    int Num_Patterns = 0;
    int Num_Phases = 0;
    std::array<int, Max_Patterns + 1> Pattern_Block_Start{};  // entry k - 1 for block k
    std::array<int, Max_Phases + 1> Phase_Block_Start{};
    std::vector<PDF_Pattern> Patterns;
    std::vector<PDF_Phase> Phases;
    std::vector<quarnel::Cell_Type> Phase_Cells;
    std::vector<quarnel::SpaceGroup_Record> Phase_Space_Groups;
    std::vector<quarnel::Atom_List_Record> Phase_Atoms;
    std::vector<quarnel::Atom_List_Record> Phase_Super_Cell_Atoms;
    std::vector<int> Super_Cell_Operators;
    // The asymmetric-unit atom of each atom of the last super-cell generated. The curve finds
    // each neighbour's pair kind through it, whatever the labels' lengths.
    std::vector<int> Super_Cell_Parents;
    std::vector<std::vector<int>> Phase_Parents;  // the same, kept for every phase
    float Max_Rmax = 0.0f;
    bool List_Super_Cell = false;
    int Report_Unit = 1;
    int QKF_Output_Unit = 2;
    // Pair kinds by (pattern, phase): index (pattern - 1) * Num_Phases + phase - 1.
    std::vector<Pair_Kind_Table> Pair_Kind_Tables;
    Pair_Kind_Table& Kinds(int pattern, int phase) {
        return Pair_Kind_Tables[static_cast<std::size_t>((pattern - 1) * Num_Phases + phase - 1)];
    }
};

inline PDF_Job Job;
// The whole text of the reader's last failure (Format_Error_Text keeps 150 characters of it).
inline std::string Reader_Message;

// Results of the last curve computation.
inline Translation_List_Record Translation_List;
inline int Window_Points = 0;
// Why the last curve could not be kept: its pairs would need more lattice translations than a
// run can go through; a pair of the atoms Curve_Fault_Atoms got a width no Gaussian of single
// precision can have (not finite, or so narrow that its height is not); the peaks of the pairs
// summed beyond single precision (Curve_Fault_Atoms: the atom of the largest occupancy); or the
// curve's values did (a scale, a density or a termination single precision cannot carry).
enum class Curve_Fault { None, Translations, Width, Peaks, Values };
inline Curve_Fault Last_Curve_Fault = Curve_Fault::None;
inline std::vector<std::string> Curve_Fault_Atoms;
inline Pairs_PDF Pair_Table;

// The records that the update and the Fourier transform work on.
inline PDF_Pattern Current_PDF_Pattern;
inline Pair_Kind_Table Current_Pair_Kinds;
inline PDF_Phase Current_Phase;
inline quarnel::Atom_List_Record Current_Atoms;
inline quarnel::Atom_List_Record Current_Super_Cell_Atoms;
inline quarnel::Cell_Type Current_Cell;

// Rounding of halves away from zero, as every nint of the module.
int Nint(double x);

// ---- pair codes
std::uint64_t Pack_Pair_Code(int list_b, int list_a, int translation, int count);
void Pack_Pair_Codes(std::vector<std::uint64_t>& codes, const std::vector<int>& list_b,
                     const std::vector<int>& list_a, const std::vector<int>& translations,
                     const std::vector<int>& counts);
void Unpack_Pair_Code(std::uint64_t code, std::array<int, 4>& fields);
void Unpack_Pair_Codes(const std::vector<std::uint64_t>& codes,
                       std::vector<std::array<int, 4>>& fields);
inline std::array<int, 4> Last_Unpacked_Fields{};

// ---- the pattern record
// Sizes the four curves for n points (Num_Points when n is absent), all zero; n < 1 writes a
// message and changes nothing but Num_Points.
void Allocate_PDF_Pattern(PDF_Pattern& pattern, std::optional<int> n = std::nullopt);

// ---- input
// Reads code + ".qkf" into Job. Failures through the formats module's Format_Error; a missing
// or empty file gives its message in Format_Error as well.
void Read_PDF_Input(std::string_view code, std::string_view kind);
// The lines first..last of the keyword file read last whose key is one of `keys` (a key ending
// in "_" stands for the words it begins, ATOM with `atom` for the line of the atom of that
// label only, as the structure reader keeps it), each as
// "\n    line N of FILE: the line", for a message about the values they gave.
std::string Keyword_Places(int first, int last, const std::vector<std::string>& keys,
                           std::string_view atom = {});
// The atoms of one cell by every operator, repeated over the super-cell.
void Generate_Super_Cell(const quarnel::Atom_List_Record& atoms,
                         const quarnel::SpaceGroup_Record& group, const PDF_Phase& phase,
                         quarnel::Atom_List_Record& super_cell);

// ---- chemical formulae
struct Formula_Species {
    std::vector<std::string> Symbols;  // two characters
    std::vector<float> Counts;
    int Distinct = 0;
};
// False (with a message on the console) when the formula has more groups than entries fit.
bool Parse_Chemical_Formula(std::string_view formula, Formula_Species& species);
int Parse_Formula_Elements(std::string& text, std::vector<std::string>& symbols,
                           std::vector<float>& counts);
void Split_At_Delimiters(std::string_view text, std::string_view delimiters,
                         std::vector<std::string>& words);

// ---- weights
float Scattering_Weight(int radiation, std::string_view symbol);
void Set_Radiation_Weights();
void Set_Pair_Displacements(const quarnel::Atom_List_Record& atoms, const quarnel::Cell_Type& cell,
                            Pair_Kind_Table& table);

// ---- curves
// False, with Last_Curve_Fault and Curve_Fault_Atom set, when the curve cannot be kept.
bool Compute_PDF_Curve(int pattern, int phase, PDF_Pattern& pdf);
void Update_PDF();
void Sum_Gaussians(const quarnel::Array<float, 2>& positions,
                   const quarnel::Array<float, 2>& widths, const std::vector<float>& amplitudes,
                   const quarnel::Array<int, 2>& counts, const std::vector<int>& sizes);
// The lattice translations t that can bring a pair into the window r_low..r_high when the
// atoms' own difference x_j - x_i is at most `reach` long, by increasing length, (0, 0, 0) first;
// false, with no list, when their box would hold more than Max_Translation_Box cells.
bool Build_Translation_List(const quarnel::Cell_Type& cell, float r_low, float r_high, float reach,
                            int& count, std::vector<std::array<float, 3>>& translations);
std::string Formula_From_Atoms(const quarnel::Atom_List_Record& atoms, int multiplier);
// The species of the atoms and their numbers in the cell (each occupancy times `multiplier`),
// in the order of their first atoms: the formula Formula_From_Atoms writes.
Formula_Species Species_From_Atoms(const quarnel::Atom_List_Record& atoms, int multiplier);

// ---- output
void Choose_Time_Unit(float t, float& factor, std::string& unit);
void Write_Pairs_List(int pattern, int phase, const Pairs_PDF& pairs,
                      std::optional<std::string_view> file_name = std::nullopt);
void Write_PDF_Curve_File(const PDF_Pattern* pattern,
                          std::optional<std::string_view> file_name = std::nullopt);
void Write_PDF_Prf_File(const PDF_Pattern& pattern, std::string_view file_name);
void Write_PDF_QKF();

// ---- observed curves and tables
// A data line that begins as a row of numbers but does not hold the values of its layout is
// named on the console with its file and line: the readers keep the rows before it and say they
// are not done (done, status false; the table reader returns no table).
void Read_Observed_PDF(PDF_Pattern& pattern, float r_low, float r_high, bool& done);
// status: true when the data were read to their end (the file's, or a blank or text line).
void Read_Observed_PDF_Columns(PDF_Pattern& pattern, bool& status);
void Read_Data_Table(std::string_view file_name, quarnel::Array<float, 2>& table,
                     std::optional<std::string_view> separator,
                     std::optional<std::string_view> comment_mark, std::array<int, 2>& shape,
                     bool* done = nullptr);

// ---- transforms and Gaussians
void Fourier_Transform_Data(const quarnel::Array<float, 2>& data);
void Fourier_Transform_Data_Matrix(const quarnel::Array<float, 2>& data);
quarnel::Array<float, 2> Outer_Product(const std::vector<float>& a, const std::vector<float>& b);
void Normal_Gaussian_Values(const std::vector<float>& x, float h, std::vector<float>& g);
void Normal_Gaussian_Array(const std::vector<float>& x, float h, std::vector<float>& g);

inline constexpr quarnel::frontend::Program_Description Program{
    "paircurve", "(Version 0.4 June 2014)",
    "Usage: paircurve [CODE]\n"
    "       paircurve --help | --version\n"
    "\n"
    "Computes the pair distribution function G(r) of the first phase of a QKF job for its first\n"
    "pattern. CODE names the job by its full name or its stem (CODE.qkf); without it the code\n"
    "is asked for. Outputs are named from BASE, the code before a \"_new\" it may hold.\n"
    "\n"
    "Reads:  CODE.qkf\n"
    "Writes: BASE_pdf.out     the listing\n"
    "        BASE_pairs.lst   the pairs of the first phase\n"
    "        BASE.xys         the curve G(r)\n"
    "        BASE.prf         the comparison file\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped (no input, an input\n"
    "error) or an output could not be written.\n"};

// The whole run: the command-line arguments without the program name; 0 after a complete run,
// 1 when it stopped (a stop leaves the listing as it was) or an output was lost.
int Main_PDF_Calculator(const std::vector<std::string>& args);

// The run's stop after a failure: an empty line, the message, " => paircurve aborted! ", an
// empty line and " => Press <enter> to finish ", a line read. Returns the exit status 1.
int Abort_Run(std::string_view message);

}  // namespace paircurve
