#pragma once
// Printable names of the refinable parameters, such as X_Fe1_ph1, Kx_1_ph2, Scale_ph1_pat2 or
// Bck_3_pat2: a stem saying what the parameter is, the atom's label where there is one, "_ph"
// and the phase, and for profile and global parameters "_pat" and the pattern. The run set-up
// names the varied parameters in NAMPAR; the control-file editor lists the names of every
// parameter a job provides for and parses a chosen name back into its place.
//
// Names are texts of a declared length (Param_Name_Length in NAMPAR, 30 in the name list), held
// without trailing blanks. A name longer than its length ends with " ..?" instead.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

constexpr int Param_Name_Length = 20;
constexpr int Param_List_Name_Length = 30;

// Names NAMPAR(n) for every parameter number n from 1 to npar that some refinable item carries
// (the first item met names it: atoms, propagation vectors and domains of each phase, then the
// profile and global parameters of each pattern). Numbers carried by no item keep their names.
void Get_Param_Name(int npar);

// Slot `slot` of atom `atom` (the job's single atom numbering) of phase `phase`.
void Get_Atom_Param_Name(int atom, int slot, int phase, std::string& name,
                         int length = Param_Name_Length);
// Component 1 to 3 of propagation vector `vector` of phase `phase`.
void Get_PVK_Param_Name(int phase, int vector, int component, std::string& name,
                        int length = Param_Name_Length);
// Item 1 (population) or 2 (chirality population) of magnetic domain `domain` of phase `phase`.
void Get_MagDom_Param_Name(int phase, int item, int domain, std::string& name,
                           int length = Param_Name_Length);
// Slot `slot` of the profile parameters of phase `phase` in pattern `pattern`.
void Get_Phase_Param_Name(int phase, int slot, int pattern, std::string& name,
                          int length = Param_Name_Length);
// Slot `slot` of the global parameters of pattern `pattern`.
void Get_Pattern_Param_Name(int slot, int pattern, std::string& name,
                            int length = Param_Name_Length);

// The suffix "_ph<phase>_pat<pattern>" of the last Get_Phase_Param_Name.
inline std::string Param_Name_Suffix;
// The format of the last Get_Pattern_Param_Name.
inline std::string Pattern_Number_Format;

// The format of a stem, a coefficient number, "_pat" and a pattern number: "(a,iK,a,iL)" with K
// 1, 2 or 3 as the number is below 10, below 100 or larger and L 1 or 2 as the pattern is below
// 10 or not.
void Set_Number_Pattern_Format(int number, int pattern, std::string& format);

// What a parameter name addresses; all fields 0 when the name was not recognised.
struct Param_Name_Key {
    std::int32_t kind = 0;     // 1 global, 2 atom, 3 profile of a phase, 4 propagation vector
    std::int32_t slot = 0;     // the slot in its block, or the component 1 to 3 (kind 4)
    std::int32_t atom = 0;     // the job's atom number (kind 2)
    std::int32_t vector = 0;   // the propagation vector within its phase (kind 4)
    std::int32_t phase = 0;    // kinds 2, 3 and 4
    std::int32_t pattern = 0;  // kinds 1 and 3
    bool operator==(const Param_Name_Key&) const = default;
};

// Status of a name whose numbers were read but whose phase, pattern, atom or vector lies outside
// the job: the key shows what was read, but it addresses nothing that can be read.
constexpr int Param_Name_Out_Of_Job = 2;

// Works back from a name to its key. The status is 0 when every number was read, the status of
// the last failed read otherwise, 1 for a name that is not recognised (key cleared) and
// Param_Name_Out_Of_Job for a key outside the job.
void Parse_Param_Name(std::string_view name, Param_Name_Key& key, int& status);

// The names of every parameter the job's structure provides for, refined or not, in the fixed
// order of the list (global parameters of each pattern, the atoms and propagation vectors of each
// phase, the profile parameters of each phase in each pattern).
inline std::vector<std::string> Param_Name_List;
void Build_Param_Name_List(int& count);

}  // namespace engine
