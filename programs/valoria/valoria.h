// valoria: distances and angles, bond-valence sums and one bond-valence-sum or energy-landscape
// map of a structure read from <code>.qkf (or <code>.cif), with the instructions of its own
// keywords in the QKF file.
//
// The run is a library (valoria_front) that the tests drive in-process; main.cpp passes it the
// command line. The settings of a run live in Settings, filled once before any calculation.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bondvalence/bond_valence_core.h"
#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "frontend/console_io.h"
#include "frontend/program_options.h"
#include "symmetry/symmetry_record.h"

namespace valoria {

// The fixed units of a run.
constexpr int Console_Unit = 6;
constexpr int Listing_Unit = 21;
constexpr int Restraints_Unit = 22;
constexpr int Qkf_Unit = 23;

// Entries each of the three lists of user lines holds.
constexpr int Max_User_Lines = 15;
// The most atoms on each point of a site (an atom's occupancy over the share of the cell's
// points its site holds): the bond-valence sums add the squares of each neighbour's valence
// times its occupancy, which single precision holds only to about 1e19 (an occupancy of 1e19
// wrote a Global Instability Index of Inf).
constexpr float Max_Site_Occupancy = 1.0e15f;
// The largest map: 256 x 256 x 256 grid points.
constexpr int Max_Map_Points = 16777216;
// The longest distance of DMAX: the neighbours its search visits grow with the cube of the
// distance and their listing's work with its sixth power, so that a DMAX of 100 angstrom ran
// for an hour and one of 1e4 would never end (a map's cutoff is bounded with its grid).
constexpr float Max_Search_Distance = 30.0f;
// The most pairs of a grid point and an atom within the cutoff that a map may add up (the grid
// points times the atoms of the cell times the sphere of the cutoff over the cell's volume):
// a map grows with the cube of its cutoff.
constexpr double Max_Map_Pairs = 1.0e10;

enum class Input_Kind { QKF, CIF };

struct Valoria_Settings {
    std::string code;  // as given (256 characters); file names use it trimmed
    std::string title = " ";
    Input_Kind input_kind = Input_Kind::QKF;
    std::vector<std::string> bvpar_lines;    // BVPAR entries, upper case
    std::vector<std::string> bvelpar_lines;  // BVELPAR entries, upper case
    std::vector<std::string> qvs_commands;   // QVS_CMD entries, in their own case
    float dmax = 3.2f;
    float dangl = 0.0f;
    float tolerance = 30.0f;
    bool distances = false, restraints = false, bond_distributions = false, soft = false;
    bool user_bvs = false, user_bvel = false, map_output = false, map_dens_layout = false;
    bool bvs_map = false, bvel_map = false;
    int na = 0, nb = 0, nc = 0;
    std::string test_ion;     // 4 characters, capitals
    std::string test_symbol;  // 2 characters, capitals
    float test_charge = 0.0f;
    float drmax = 0.0f;
    float delta = 0.0f;
    int dmax_line = 0;  // of the last DMAX or map line read, for messages (0: none)
    int map_line = 0;
    std::vector<int> bvelpar_line_numbers;  // of the BVELPAR entries, for messages
    // The warnings of the keyword file's lines that neither valoria nor the structure reader
    // takes (a misspelt keyword), said on the console and listed after the file's content.
    std::vector<std::string> unread_lines;
};

inline Valoria_Settings Settings;

// The structure of the run.
struct Valoria_Structure {
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::File_Lines lines;
};

inline Valoria_Structure Structure;

inline constexpr quarnel::frontend::Program_Description Program{
    "valoria", "(Version: January 2015)",
    "Usage: valoria [CODE]\n"
    "       valoria --help | --version\n"
    "\n"
    "Distances and angles, bond-valence sums, bond-valence-sum maps and bond-valence energy\n"
    "landscapes of a crystal structure. CODE names the input by its full name or its stem;\n"
    "without it the code is asked for. The keywords of the QKF file choose what is done.\n"
    "\n"
    "Reads:  CODE.qkf, else CODE.cif\n"
    "Writes: CODE.bvs         the listing\n"
    "        CODE_sum.bvs     the bond-valence sums (a run without a map)\n"
    "        CODE_gen.cif     the structure (QKF input); QKF_file.qkf (CIF input)\n"
    "        CODE.map, CODE_bvs.pgrid or CODE_bvel.pgrid, CODE_str.vesta   a map run\n"
    "        QRNL_Restraints.tpcr   the restraints (RESTR keyword)\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped (no input, an input\n"
    "or library error, no ionic charges) or an output could not be written.\n"};

// The whole run on the command-line arguments (without the program name). Exit status 0 after
// a normal end, 1 after any failure (no code, missing input, loader or library errors, bad
// keywords, missing ionic charges).
int Run_Valoria(const std::vector<std::string>& args);

// The code from a command-line argument that gives the input by its full name or its stem:
// the argument without the extension .qkf or .cif of its file name.
std::string Code_From_Argument(std::string_view argument);

// Reads valoria's keywords from the structure's lines into Settings (after resetting the
// keyword settings). False, with the message in `error` naming the line, when a list would hold
// more than Max_User_Lines entries or a number cannot be used (not finite, beyond what it can
// hold, a distance of 0 or less, a map beyond Max_Map_Points); words that are no numbers fall
// back to the defaults.
bool Read_Valoria_Keywords(const quarnel::File_Lines& lines, std::string& error);
// Names on the console, and keeps in Settings.unread_lines, each line of the keyword file
// `file` that neither a keyword of Read_Valoria_Keywords (by its prefix, from the line's first
// character) nor the structure reader takes, blank and comment lines aside.
void Name_Unread_Lines(const quarnel::File_Lines& lines, const std::string& file);

// The banner lines (without the framing empty lines).
std::vector<std::string> Banner_Lines();

// The VESTA project <code>_str.vesta of a map run.
void Write_BV_VESTA_Project(const Valoria_Settings& settings, int atom_count);

// The bond-distance distribution and the polyhedron-distortion sections of the listing; they
// read the geometry module's coordination arrays. Without a unit (0) the distortion section goes
// to the console.
void Print_Bond_Distributions(const quarnel::Atom_List_Record& atoms, float dmax, int unit);
void Print_Polyhedra_Distortion(const quarnel::Bv_Config_List_Record& config,
                                const quarnel::SpaceGroup_Record& group,
                                const quarnel::Cell_Type& cell, int unit);

// The grouping of an ascending list of distances: each group starts at a distance and takes
// the next ones while they lie within 0.001 of its first; (count, first distance) per group.
std::vector<std::pair<int, float>> Group_Distances(const std::vector<float>& ascending);

}  // namespace valoria
