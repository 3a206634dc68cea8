// SHELX instruction and result files (.ins, .res): readers of the CELL/ZERR, SFAC/UNIT, FVAR,
// LATT, SYMM and TITL instructions, the atom-list reader with the free-variable coding of the
// atom lines, and the structure reader that combines them.
//
// Instructions are found anywhere in the first line that holds them from a start line on,
// without regard to case; comment lines ("!") and title lines (TITL) are never taken for
// another instruction. Line arrays are numbered from 1. An instruction or atom line whose numbers
// stop at one that is not finite (or a LATT beyond an integer) is refused with the module's
// error naming the line; a line whose species word is no number is no atom line, and an atom
// line with a word where a number stands is refused naming it. An anisotropic atom is read from
// its two lines (U11 U22 "=", then U33 U23 U13 U12) or from one line of twelve words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr int SHELX_Max_Operators = 192;
constexpr int SHELX_Max_Species = 15;
constexpr int SHELX_Max_Free_Variables = 10;

void Get_SHELX_Cell(const Array<std::string, 1>& lines, int& start, int end, Vec6& cell,
                    Vec6* std_cell = nullptr, float* wavelength = nullptr, int* z = nullptr);
void Get_SHELX_Content(const Array<std::string, 1>& lines, int& start, int end, int& count,
                       Array<std::string, 1>& species, Array<float, 1>* contents = nullptr);
void Get_SHELX_Fvar(const Array<std::string, 1>& lines, int& start, int end, int& count,
                    Array<float, 1>& free_variables);
void Get_SHELX_Latt(const Array<std::string, 1>& lines, int& start, int end, int& latt);
void Get_SHELX_Symm(const Array<std::string, 1>& lines, int& start, int end, int& count,
                    Array<std::string, 1>& operators);
void Get_SHELX_Title(const Array<std::string, 1>& lines, int& start, int end, std::string& title);

// The atom lines of start..end into a new list, decoded with the free variables. Instruction
// lines and the residual peaks (Q1, Q2, ...) of result files are not atoms; an atom whose
// species number is not in the species list is an error naming its line.
void Get_SHELX_Atoms(const Array<std::string, 1>& lines, int start, int end, int n_free,
                     const Array<float, 1>& free_variables, const Array<std::string, 1>& species,
                     const Cell_Type& cell, Atom_List_Record& atoms);

void Get_SHELX_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                         SpaceGroup_Record& group, Atom_List_Record& atoms,
                         std::optional<std::string_view> frame = std::nullopt);

}  // namespace quarnel
