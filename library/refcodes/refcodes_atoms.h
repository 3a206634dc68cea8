// Refinement-code parser: fix, vary and EQUAL directives for an atom list, and the hand-over of
// DFIX, AFIX and TFIX lines to the restraint readers.
//
// A vary gives each named item (x, y, z, Biso, occupancy, B11..B23 of an atom) a new entry of
// the vector with its bounds, step and boundary condition, coordinates and betas through the
// site-symmetry routines; a fix withdraws the item's parameter (renumbering the codes above it);
// an EQUAL ties target items to the parameter of a reference item with a factor. Items are named
// by code-names (a prefix of the table followed by an atom label, X_Fe1) or by labels alone;
// only six characters of a label are read, so longer labels cannot be named.
//
// A fix or vary group is checked whole before any item of it is changed: a group that names an
// unknown code-name or label, or that holds more words than the splitter reads, changes nothing.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "formats/formats_core.h"
#include "numerics/array.h"
#include "refcodes/refcodes_core.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// The code-name table, index 1..21 (entries 13..21 belong to molecules).
inline constexpr std::array<const char*, 21> Code_Names = {
    "X_",   "Y_",  "Z_",  "B_",  "Occ_",   "B11_", "B22_", "B33_",  "B12_",  "B13_", "B23_",
    "Bns_", "Xc_", "Yc_", "Zc_", "Theta_", "Phi_", "Chi_", "Th_L_", "Th_T_", "Th_S_"};

constexpr int Max_Option_Groups = 5;

// Whether Read_Refinement_Directives takes the line as a directive (fix, vary, equal, afix,
// dfix, tfix by their first four characters), so that a program reading the same lines names a
// line no reader takes.
bool Atom_Directive_Line(std::string_view line);

// Reads lines first..last of the record as directives for the atom list.
void Read_Refinement_Directives(const File_Lines& lines, int first, int last,
                                Atom_List_Record& list, const SpaceGroup_Record& group);

// Splits a fix or vary line (after its keyword) at its option words into groups(1..5); count is
// the number of groups found, which may exceed the five stored.
void Split_Option_Groups(std::string_view text, int& count, Array<std::string, 1>& groups);

void Set_Atom_Codes(int option, std::string_view mode, std::string_view group_text,
                    Atom_List_Record& list, const SpaceGroup_Record& group);

void Set_Atom_Code(int option, std::string_view mode, int atom, int code_name, float lower,
                   float upper, float step, int boundary, Atom_List_Record& list,
                   const SpaceGroup_Record& group);

void Read_Atom_Equal(std::string_view text, Atom_List_Record& list);

// EQUAL between magnetic-domain populations; a magnetic atom list given is renumbered with the
// domains when a target's parameter is released.
void Read_Domain_Equal(std::string_view text, Magnetic_Domain_Record& domains,
                       refcodes::Magnetic_Atom_List_Record* atoms = nullptr);

namespace refcodes_detail {

// The index of the code-name that the name begins with, up to and including its first
// underscore (0 when none matches, -1 when the name holds no underscore).
int Code_Name_Index(std::string_view name);

// The label part of a name: the six characters after its first underscore, or its first six.
std::string Label_Part(std::string_view name);

// Whether an item label (held up to 20 characters) is the one a six-character label part names.
bool Label_Matches(std::string_view item_label, std::string_view label_part);

// The first atom of the list whose label the label part names, 0 when none.
int Find_Atom(const Atom_List_Record& list, std::string_view label_part);

// The option of a group by its first four characters, lower-cased, against the option words
// given in order (option k for word k); 0 when none matches.
int Option_Of(std::string_view group, std::initializer_list<const char*> words);

// Splits a text at the first occurrence of each stem (not where the word that starts there holds
// an underscore) into groups(1..5), left-adjusted; count may exceed the five stored.
void Split_At_Words(std::string_view text, std::initializer_list<const char*> stems, int& count,
                    Array<std::string, 1>& groups);

// Refines component j of a position (or of a beta tensor) through the site routine: true when j
// received the new entry Num_Refinable (for the caller to fill), false when the site fixed j or
// tied it to another component (the counter then wound back). The caller checks the room first.
bool Vary_Site_Coordinate(const Vec3& position, IVec3& codes, Vec3& mults, int j,
                          const SpaceGroup_Record& group);
bool Vary_Site_Beta(const Vec3& position, Vec6& betas, IVec6& codes, Vec6& mults, int j,
                    const SpaceGroup_Record& group);

// One directive line as the readers take it: the line left-adjusted, cut to 132 characters and
// without its end-of-line comment; its keyword (first four characters, lower-cased); the rest.
struct Directive {
    std::string text, key, rest;
};

// The directive lines first..last of the record in order, blank lines and comments left out
// (with skip_blank_start also lines that begin with a blank).
std::vector<Directive> Directive_Lines(const File_Lines& lines, int first, int last,
                                       bool skip_blank_start = false);

// The option groups of a fix or vary line by the splitter given; false (error set) for a line
// that holds more groups than the five a list keeps.
bool Option_Groups(const Directive& d,
                   void (*split)(std::string_view, int&, Array<std::string, 1>&), int& count,
                   Array<std::string, 1>& groups);

// Clears the error state and reads the words of an EQUAL line and its first word; false (error
// set) for fewer than two words, a first word without the marker, or more than 30 words (with
// cut, the words after the thirtieth are dropped instead).
bool Equal_Words(std::string_view text, char marker, bool cut, Array<std::string, 1>& words,
                 int& count, std::string& first);

// Calls item(i) for every i of the list, also after a refusal: a refusal of one item is the
// error state afterwards even when later items had nothing to do.
template <class F>
void For_Every_Item(const std::vector<int>& items, F&& item) {
    std::string first_failure;
    for (int i : items) {
        item(i);
        if (Code_Parser_Error && first_failure.empty()) first_failure = Code_Parser_Error_Text;
    }
    if (!first_failure.empty()) Set_Code_Parser_Error(first_failure);
}

// The numbers 1..n.
std::vector<int> Item_Range(int n);

// A name with its bounds, step and condition, from the words of a group.
struct Named_Bounds {
    std::string name;
    float lower = 0.0f, upper = 0.0f, step = 0.0f;
    int boundary = 0;
};

// The words of a group: the names with their numbers, or (no name) the bounds of the numbers.
// False with the error state set ("Only numbers in ", too many words).
bool Read_Group(std::string_view group, std::vector<Named_Bounds>& names, Named_Bounds& numbers);

}  // namespace refcodes_detail

}  // namespace quarnel
