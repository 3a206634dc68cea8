#pragma once
// Symmetry constraints on the refinement codes of a job, applied once after the control file is
// read, while the codes are still raw codewords: cell relations by Laue class, the opposite
// propagation vectors, the phase directives (DLIM, VARY, FIX, FIX_, SAME) of the name line and
// the COMMANDS block, and the codes that the site symmetry of each atom imposes on its position
// and anisotropic displacements.
//
// New parameter numbers are allotted above Run_Controls.Highest_Param_Number: the code becomes
// 10 n + multiplier. Gaps that this leaves are closed later by the automatic numbering.

#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace engine {

constexpr int Max_Directive_Labels = 48;  // labels per list of a phase's VARY or FIX lines
constexpr int Max_Fix_Types = 10;         // atom types of a FIX_ line
constexpr int Max_Same_Words = 20;        // words of a SAME line (type and B pairs)
constexpr int Max_Stabilizer_Entries = 48;

// The lists of atom labels of VARY and FIX command lines, by prefix.
enum Label_Prefix { Xyz_Labels = 1, X_Labels = 2, Y_Labels = 3, Z_Labels = 4, B_Labels = 5 };

struct Directive_Label_List {
    int Count = 0;
    quarnel::Vec<std::string, Max_Directive_Labels> Labels;  // 6 characters each
};

// The refinement directives of one phase, from its name line and its command lines.
struct Phase_Directives {
    bool Vary_Xyz = false;
    float Xyz_Multiplier = 0.0f;  // code of the unset position codes when Vary_Xyz
    bool Vary_B = false;
    float B_Multiplier = 0.0f;  // only shown in the debug listing
    bool Vary_Cell = false;
    bool Fix_Xyz = false;
    bool Fix_B = false;
    bool Fix_Cell = false;
    quarnel::Vec<Directive_Label_List, 5> Vary_Labels;  // by Label_Prefix
    quarnel::Vec<Directive_Label_List, 5> Fix_Labels;
    int Fix_Type_Count = 0;
    quarnel::Vec<std::string, Max_Fix_Types> Fix_Types;  // 4 characters each
    int Same_Word_Count = 0;
    quarnel::Vec<std::string, Max_Same_Words> Same_Words;  // 12 characters each
    quarnel::Vec<int, Max_Same_Words / 2> Same_Params;     // one parameter per (type, B) pair
};

// Makes Work_Cell and the six cell codes of the phase in the pattern agree with the phase's Laue
// class, fills the upper triangle of Work_Metric with G*11, G*22, G*33, 2G*12, 2G*13, 2G*23,
// and keeps the phase's cell record the first time in a job.
void Constrain_Phase_Cell(int phase, int pattern);

// The last step of reading a control file. With debug, the symmetry debug listing (the job code
// followed by "_debug.inf") records what was done.
void Set_Symmetry_Constraints(bool debug);

// Stores the Dlim values of the DLIM directives of the text, with a message for each.
void Apply_Dlim_Directives(int phase, std::string_view text);

// The refusal of a number that the directives of a phase's name line (name_line true) or of one
// of its command lines would take without reading it whole (a multiplier 0,5 or 1e, a Dlim of
// NaN, a SAME value 1.5x); empty when each is read whole or is a word, which the directive
// designs a default for. The reader checks each line where it reads it, and so names its line.
std::string Directive_Number_Refusal(std::string_view line, bool name_line);

// The directives of the phase's name line and command lines. Applies DLIM command lines, turns
// the minus signs of SAME lines into blanks and allots the SAME parameters.
Phase_Directives Build_Phase_Directives(int phase);

// Rewrites the position codes of an atom so that a refinement keeps it on its site. The
// stabiliser (order, operator numbers, lattice translations) is used when all three are given,
// else it is found here; listing is the unit of an open debug listing.
void Get_atompos_ctr(const quarnel::Vec3& position, const quarnel::SpaceGroup_Record& spg,
                     int& highest, quarnel::Vec3& codes,
                     std::optional<int> stab_order = std::nullopt,
                     const quarnel::Array<int, 1>* stab_ops = nullptr,
                     const quarnel::Array<quarnel::Vec3, 1>* stab_latt = nullptr,
                     std::optional<int> listing = std::nullopt);

// Rewrites the anisotropic coefficients (beta11, beta22, beta33, beta12, beta13, beta23) of an
// atom and their codes by its site symmetry. Arguments as for Get_atompos_ctr.
void get_atombet_ctr(const quarnel::Vec3& position, quarnel::Vec<float, 6>& betas,
                     const quarnel::SpaceGroup_Record& spg, int& highest,
                     quarnel::Vec<float, 6>& codes, std::optional<int> stab_order = std::nullopt,
                     const quarnel::Array<int, 1>* stab_ops = nullptr,
                     const quarnel::Array<quarnel::Vec3, 1>* stab_latt = nullptr,
                     std::optional<int> listing = std::nullopt);

// The atom step of the symmetry constraints for the atoms of one phase.
void Constrain_Phase_Atoms(int phase, const Phase_Directives& directives,
                           std::optional<int> listing = std::nullopt);

// The betas of an isotropic B in the phase's cell, with beta11 following B's code.
void Convert_Atom_Biso_To_Betas(int phase, float B, float B_code, quarnel::Vec<float, 6>& betas,
                                quarnel::Vec<float, 6>& codes);

}  // namespace engine
