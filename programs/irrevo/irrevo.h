// irrevo: representation analysis for a space group, a propagation vector k and atom sites.
// It finds the little group G_k and its irreducible representations (computed by Zak's method
// or read from the input), decomposes the magnetic (axial) or mechanical (polar) representation
// of every site, projects the basis functions and writes the report XX.zbk and the block XX.mld
// that a user pastes into a magnetic phase of a control file.
//
// One run keeps its job in the program-level records below; the stages fill and read them in
// the order of Run_Irrevo. A stage that cannot go on writes its message and sets
// Irreps_Job.Stop; the run then ends, closing its files.
#pragma once

#include <cmath>
#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/kvector.h"
#include "frontend/program_options.h"
#include "numerics/array.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_record.h"

namespace irrevo {

using quarnel::Array;
using quarnel::IMat3;
using quarnel::Vec3;

// Units of a run.
constexpr int Input_Unit = 1;
constexpr int Report_Unit = 2;
constexpr int Block_Unit = 3;
constexpr int Console_Unit = 6;

// Bounds of the records.
constexpr int Max_Operators = 48;
constexpr int Max_Irreps = 24;
constexpr int Max_Irrep_Dim = 48;
constexpr int Max_Sites = 250;
constexpr int Max_Site_Atoms = 48;
constexpr int Max_Split_Notes = 10;
constexpr int Max_Basis_Functions = 36;
constexpr int Max_Generators = 8;
constexpr int Input_Line_Length = 2530;
// Columns of a BASR or BASI line that the control-file reader takes.
constexpr int Block_Line_Columns = 256;
// The largest magnitude of a coordinate, a component of k, a translation, an amplitude or a
// phase that the reader takes: single precision keeps the fraction of such a number to 1e-4,
// well inside the tolerance of the lattice tests (from 8192 on it keeps no more than 1e-3).
constexpr float Max_Input_Value = 1000.0f;

struct Irreps_Job_Record {
    std::string title;           // 132
    std::string group_symbol;    // as written, runs of blanks as one
    std::string generator_text;  // as written
    bool symbol_given = false;
    bool generators_known = false;
    Vec3 k_vector;
    std::string k_label;  // 5
    bool k_given = false;
    bool k_equals_minus_k = false;
    bool irreps_read = false;
    bool full_group_irreps = false;
    bool basir_given = false;
    int vector_kind = 1;  // 1 polar, 0 axial
    bool reduce_positions = false;
    bool atoms_given = false;
    bool too_many_sites = false;
    std::string lattice_letter = "P";
    std::vector<std::string> split_notes;
    // The warnings of the input's lines that no keyword takes, for the head of the report.
    std::vector<std::string> unread_lines;
    // Run state of the program.
    bool Stop = false;
    int Exit_Status = 0;
};

struct Little_Group_Irreps_Record {
    int op_count = 0;
    Array<IMat3, 1> op_rotation = Array<IMat3, 1>(Max_Operators);
    Array<Vec3, 1> op_translation = Array<Vec3, 1>(Max_Operators);
    Array<std::string, 1> op_name = Array<std::string, 1>(Max_Operators);
    Array<std::string, 1> op_symbol = Array<std::string, 1>(Max_Operators);
    Array<float, 1> op_k_phase = Array<float, 1>(Max_Operators);
    Array<int, 1> op_determinant = Array<int, 1>(Max_Operators);
    int irrep_count = 0;
    Array<int, 1> irrep_dims = Array<int, 1>(Max_Irreps);
    Array<bool, 1> irrep_has_phase = Array<bool, 1>(Max_Irreps);
    // (row, column, operator, irrep); the leading d x d block of irrep d is used. Sized to the
    // largest dimension of the job by Resize_Irrep_Tables.
    Array<float, 4> irrep_amplitude;
    Array<float, 4> irrep_phase;
    Array<std::complex<float>, 2> irrep_character =
        Array<std::complex<float>, 2>(Max_Irreps, Max_Operators);
};

struct Irreps_Site_Record {
    int atom_count = 0;
    Array<std::string, 1> atom_label = Array<std::string, 1>(Max_Site_Atoms);
    Array<Vec3, 1> atom_position = Array<Vec3, 1>(Max_Site_Atoms);
    Array<std::string, 1> image_text = Array<std::string, 1>(Max_Site_Atoms);
    Array<std::string, 1> operator_text = Array<std::string, 1>(Max_Site_Atoms);
};

struct Irreps_Site_Table_Record {
    int site_count = 0;
    std::vector<Irreps_Site_Record> sites;  // sites[s - 1] is site s
    Irreps_Site_Record& site(int s) { return sites[static_cast<std::size_t>(s - 1)]; }
};

struct Site_Representation_Record {
    Array<int, 2> image_atom = Array<int, 2>(Max_Operators, Max_Site_Atoms);
    Array<Vec3, 2> returning_vector = Array<Vec3, 2>(Max_Operators, Max_Site_Atoms);
    Array<float, 2> returning_phase = Array<float, 2>(Max_Operators, Max_Site_Atoms);
    Array<IMat3, 1> vector_matrix = Array<IMat3, 1>(Max_Operators);
    Array<float, 1> vector_character = Array<float, 1>(Max_Operators);
    Array<std::complex<float>, 1> permutation_character =
        Array<std::complex<float>, 1>(Max_Operators);
    bool returning_vector_missing = false;
};

struct Gamma_Multiplicities_Record {
    Array<int, 1> N_G = Array<int, 1>(Max_Irreps);
    Array<int, 1> N_P = Array<int, 1>(Max_Irreps);
};

inline Irreps_Job_Record Irreps_Job;
inline quarnel::SpaceGroup_Record Irreps_Space_Group;
inline quarnel::K_Group_Record Irreps_K_Group;
inline Little_Group_Irreps_Record Little_Group_Irreps;
inline Irreps_Site_Table_Record Irreps_Site_Table;
inline std::vector<std::string> Input_Lines;
inline Site_Representation_Record Site_Representation;
inline Gamma_Multiplicities_Record Gamma_Multiplicities;

// A matrix element D(r, c) = a exp(2 pi i p) of irrep nu for operator g.
std::complex<double> Irrep_Element(int nu, int g, int r, int c);
// Gives the amplitude and phase tables room for matrices of dimension dim.
void Resize_Irrep_Tables(Little_Group_Irreps_Record& L, int dim);
inline void Resize_Irrep_Tables(int dim) {
    Resize_Irrep_Tables(Little_Group_Irreps, dim);
}
// The component brought into [0, 1); `shift` gains the integer added to it.
inline void Reduce_Into_Cell(float& x, float& shift) {
    float whole = std::floor(x);
    float rest = x - whole;
    // A tiny negative number comes to 1 in single precision: it is 0 of the cell it is in.
    if (rest >= 1.0f) rest -= 1.0f, whole += 1.0f;
    x = rest;
    shift -= whole;
}

inline constexpr quarnel::frontend::Program_Description Program{
    "irrevo", "(Version 4.00, August 2007)",
    "Usage: irrevo [CODE]\n"
    "       irrevo --help | --version\n"
    "\n"
    "Representation analysis: for the space group, the propagation vector and the atom sites\n"
    "of the job, finds the little group and its irreducible representations, decomposes the\n"
    "magnetic or mechanical representation of each site and projects the basis functions.\n"
    "CODE names the input by its full name or its stem; without it the code is asked for.\n"
    "\n"
    "Reads:  CODE.qkf, else CODE.smb (or CODE with another extension, as given)\n"
    "Writes: CODE.zbk   the report\n"
    "        CODE.mld   the block of lines to paste into a magnetic phase of a control file\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped (no input, an input\n"
    "error, a stage that could not go on) or an output could not be written.\n"};

// The run: args[0], when present, is the file code. Returns 0 after a complete run, 1 when it
// stopped; an input that does not exist or gives no propagation vector leaves no output.
int Run_Irrevo(const std::vector<std::string>& args);
// Clears every record of the run (the tests run many jobs in one process).
void Reset_Irrevo();
// The lines of the input file into Input_Lines, as the reader keeps them: false when the file
// cannot be opened; a line longer than Input_Line_Length, or one with a character no reader
// takes, ends the reading with the file and the line in `refusal`.
bool Read_Input_Lines(const std::string& name, std::string& refusal);

// The job reader (irrevo_job.cpp): a line as the reader keeps it (whole, a tab, a form feed, a
// vertical tab or a no-break space made a blank, left-adjusted; `fault` receives the character
// no reader takes, which the run refuses with the line, as a line longer than
// Input_Line_Length); the keyword of a line (its first word cut to 13 characters, upper case;
// empty for a comment); the parsers of the lines that carry numbers, each false with the reason
// in `why`; and the check of a whole input, which returns the message of the first line the run
// could not use (naming the line of `file`), empty when the job can be run, and gives in
// `unread` the warning of each line whose first word is no keyword and which no block holds (a
// misspelt keyword).
std::string Prepare_Input_Line(std::string line, quarnel::Line_Fault* fault = nullptr);
std::string Input_Keyword(const std::string& line);
// The symbol of a SPGR line: its words after the keyword, whole, one blank between them (a run
// of blanks parts two words as one blank does).
std::string Space_Group_Symbol(const std::string& line);
// The generators of a GEN line: the text after the keyword, whole (its first character kept
// when a single blank follows GEN).
std::string Generator_Text(const std::string& line);
bool Parse_KVEC_Line(const std::string& line, Vec3& k, std::string& label, std::string& why);
bool Parse_Atom_Line(const std::string& line, std::string& label, Vec3& x, std::string& why);
bool Parse_Sublattice_Head(const std::string& line, std::string& label, int& n, std::string& why);
bool Parse_Sublattice_Position(const std::string& line, Vec3& x, std::string& why);
// Reads the block whose keyword stands on lines[index] into L: 0, or the number (from 1) of
// the line at fault with the reason in `why`; `end` receives the index of the line after the
// block.
int Parse_Representation_Block(const std::vector<std::string>& lines, std::size_t index,
                               Little_Group_Irreps_Record& L, std::string& why,
                               std::size_t* end = nullptr);
std::string Check_Irreps_Input(const std::vector<std::string>& lines, std::string_view file,
                               std::vector<std::string>* unread = nullptr);

// Stages (see the .cpp files). The input reader works on Input_Lines, read and checked before.
void Read_Irreps_Input();
void Build_Little_Group(int unit, const Vec3& k, std::string_view k_label,
                        std::string_view group_text, bool generator_flag, bool with_symbol);
bool Set_Space_Group_Generators(int unit, std::string_view group_text, bool generator_flag,
                                bool with_symbol);
// The group of a symbol or of generators (";" between them) built into G, as the stages build
// it: false, with the symmetry error set, when it cannot be.
bool Build_Space_Group(std::string_view group_text, bool generator_flag, bool with_symbol,
                       quarnel::SpaceGroup_Record& G);
void List_Gk_Irreps();
void Add_Atom_Sites(const std::string& line);
void Add_Sublattice_Site(const std::string& line, int line_index);
void Write_Site_Report();
void Calculate_Site_Representations(int site);
void Decompose_Site_Representations();
void Project_Basis_Functions(int site);

// Text helpers of the listings.
void Line(int unit, std::string_view text);
void Both(std::string_view text);  // console and report
void Stop_Run(int status = 1);

// The Seitz symbol of an operator text from its reference-rotation text and international
// symbol, such as {2_00z|p0s}; exposed for its tests.
std::string Make_Seitz_Symbol(const std::string& operator_text, const std::string& reference,
                              const std::string& international);

// The two steps of the Fourier-coefficient expressions, exposed for their tests.
std::string Factor_Vector_Expression(const std::string& x, const std::string& y,
                                     const std::string& z);
std::string Combine_Fourier_Expression(const std::string& real_part,
                                       const std::string& imaginary_part,
                                       const std::vector<float>& constants);

}  // namespace irrevo
