// CIF files: one crystal structure from a data block (cell, space group from a
// Hermann-Mauguin symbol, a Hall symbol or the symmetry operators, atoms of the atom-site loop
// with the anisotropic displacements of its aniso loop), and readers of single items.
//
// This is a small CIF reader: items are found by name (without regard to case, as CIF data
// names are) in a range of lines, loops are read row by row, and symbol and operator values
// are taken from between quote characters. Data names written with a dot between category and
// object (_cell.length_a, _atom_site.fract_x) are read as their underscore forms. Line arrays
// are numbered from 1.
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

constexpr int CIF_Max_Operators = 192;
constexpr int CIF_Max_Row_Words = 15;

// Cell, space group and atoms of data block `block` (1 when absent) of lines 1..n. A symbol
// that cannot be built gives way to the block's operator loop, when it has one, with a
// Format_Warning that names the symbol's line; the uncertainties of the occupancies and of the
// anisotropic values are converted with them.
void Get_CIF_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame = std::nullopt,
                       std::optional<int> block = std::nullopt);

// The atom-site loop (and its aniso loop) of lines first..last; `first` is left at the line
// where the last loop read ended.
void Get_CIF_Atoms(const Array<std::string, 1>& lines, int& first, int last, int& count,
                   Atom_List_Record& atoms);

// Single items. None reports an error: an absent or unreadable item gives the default value.
void Get_CIF_Cell(const Array<std::string, 1>& lines, int& first, int last, Vec6& cell,
                  Vec6* std_cell = nullptr);
void Get_CIF_ChemName(const Array<std::string, 1>& lines, int& first, int last, std::string& name);
// Species and counts of the formula sum (at most the room of the species array).
void Get_CIF_Formula(const Array<std::string, 1>& lines, int& first, int last, int& count,
                     Array<std::string, 1>& species, Array<float, 1>* counts = nullptr);
void Get_CIF_Hall(const Array<std::string, 1>& lines, int& first, int last, std::string& symbol,
                  std::size_t width = 20);
// The Hermann-Mauguin symbol with its setting suffix rewritten (R -3 m R gives R -3 m :R); a
// suffix after a colon (R -3 c:R, F d -3 m :2) stays as written.
void Get_CIF_HM(const Array<std::string, 1>& lines, int& first, int last, std::string& symbol,
                std::size_t width = 20);
void Get_CIF_Wave(const Array<std::string, 1>& lines, int& first, int last, float& wavelength);
// Quoted operator texts (at most the room of the array; count is the number stored).
void Get_CIF_Symops(const Array<std::string, 1>& lines, int& first, int last, int& count,
                    Array<std::string, 1>& operators, std::size_t width = 60);
void Get_CIF_Title(const Array<std::string, 1>& lines, int& first, int last, std::string& title);
void Get_CIF_Z(const Array<std::string, 1>& lines, int& first, int last, int& z);

}  // namespace quarnel
