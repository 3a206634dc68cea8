#pragma once
// Views of the job that the Constraints and Restraints dialogs need and the engine does not
// keep: the printable names of the refined items by kind of item, and the constraint relations
// (parameter numbers that two or more items share) of each kind.
//
// Kinds are given as texts compared on their first two characters: "glb" global parameters of
// the patterns, "xl" atom parameters, "par" phase parameters of the patterns, "nvk" components
// of propagation vectors.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/param_names.h"

namespace ondrel {

// 0 glb, 1 xl, 2 par, 3 nvk; -1 for any other code.
int Item_Kind_Index(std::string_view kind);

struct Refined_Name_Lists_Record {
    std::array<int, 4> count{};
    // Names of 20 characters, blank-padded; entry 0 unused (names from 1).
    std::array<std::vector<std::string>, 4> names;
};
inline Refined_Name_Lists_Record Refined_Name_Lists;

void Build_Refined_Name_List(std::string_view kind);
void Free_Refined_Name_Lists();

constexpr int Max_Relation_Members = 50;
constexpr std::size_t Relation_Label_Length = 50;

struct Constraint_Relation {
    int id = 0;
    std::string label;  // 50 characters
    int member_count = 0;
    std::array<int, Max_Relation_Members> member_ids{};
    std::array<std::string, Max_Relation_Members> member_labels;
};

struct Constraint_Relation_List {
    std::vector<Constraint_Relation> relations;  // one per refinable parameter
    int count = 0;
};
inline std::array<Constraint_Relation_List, 4> Constraint_Relation_Lists;
inline std::vector<int> Relation_Listed_Flags;  // entry n for parameter number n (0 unused)

// Needs the relation list of the kind allocated with blank entries, the listed flags allocated
// and the printable names of the parameter numbers current.
void Build_Constraint_Relations(std::string_view kind);
void List_Relation_Members(std::string_view kind, int relation, int number);

// The labels: a name in columns 1..20 and "Factor:" with the multiplier ("(f12.4)", trailing
// blanks removed) from column `column` (30 for relations, 28 for members). The dialog's own
// labels put "Factor: " with a blank.
std::string Relation_Label(std::string_view name, float factor, int column,
                           std::string_view word = "Factor:");

// The codeword of the item a key addresses; nullptr when the key addresses nothing.
float* Item_Codeword(const engine::Param_Name_Key& key);
// The printable name of the item a key addresses, padded to 20 characters.
std::string Item_Name(const engine::Param_Name_Key& key);

// NAMPAR(n), padded to 20 characters (blanks when the job has no name for n).
std::string Parameter_Name(int n);
// The codeword of the item a printable name (or a label beginning with one) addresses;
// nullptr when the name addresses nothing.
float* Named_Codeword(std::string_view name);

// The codes of the job brought into numbered form as before writing: the codeword arrays hold
// numbered codewords afterwards and the number of refinable parameters is current. False, with
// the decoding's message, when a code could not be decoded (the error state is cleared).
bool Number_Job_Codes(std::string* message = nullptr);

}  // namespace ondrel
