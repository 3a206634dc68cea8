// CIF files: one crystal structure from a data block (cell, space group, atoms of the atom-site
// loop with the anisotropic displacements of its aniso loop and the charges of its atom types),
// and readers of single items.
//
// The lines of a range are read by the CIF grammar: blank-separated values, quoted with single
// or double quotes (a quote ends only before a blank or the line's end) or not, text fields
// between lines that begin with ";", comments from "#"; a loop ends at the next item, loop or
// data block, whatever blank lines or comments it holds, and loops may stand in any order.
// Data names are compared without regard to case, and those written with a dot between
// category and object (_cell.length_a, _atom_site.fract_x) as their underscore forms; bare "?"
// and "." are no values. A data name that holds a character outside printable ASCII (a
// byte-order mark or a line separator glued to it, a stray byte) matches no name a reader knows:
// every reader refuses its block with the module's error naming its line, so that no column of a
// loop is dropped without a word. Line arrays are numbered from 1. Each reader starts with the module's
// error cleared, as the other structure readers do: an error an earlier reading left set does
// not stop it.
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

// Cell, space group and atoms of data block `block` (1 when absent) of lines 1..n. The block's
// symmetry operators (_space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz, in a loop
// with or without ids, or a single item) are the group: they fix its setting and origin, which
// a symbol written without its origin choice does not. Its symbol (Hermann-Mauguin, else Hall)
// is then a cross-check: a Format_Warning names its line where it cannot be read or names other
// operators. Without operators the Hermann-Mauguin symbol gives the group, and the Hall symbol
// where that cannot be read (with a warning). Atoms are joined to their aniso rows by the whole
// label and to their atom types by the type symbol, whose oxidation number, or else the charge
// the type symbol writes (Al3+, O2-, Fe+3), is the atom's charge. The uncertainties of the
// occupancies and of the anisotropic values are converted with them.
void Get_CIF_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame = std::nullopt,
                       std::optional<int> block = std::nullopt);

// The atom-site loop (and its aniso loop) of lines first..last; `first` is left at the line
// where the last loop read ended.
void Get_CIF_Atoms(const Array<std::string, 1>& lines, int& first, int last, int& count,
                   Atom_List_Record& atoms);

// Single items. An absent or unreadable item gives the default value; only a number that is
// not finite (or a Z beyond an integer) is refused, with the module's error naming its line.
void Get_CIF_Cell(const Array<std::string, 1>& lines, int& first, int last, Vec6& cell,
                  Vec6* std_cell = nullptr);
void Get_CIF_ChemName(const Array<std::string, 1>& lines, int& first, int last, std::string& name);
// Species and counts of the formula sum (at most the room of the species array).
void Get_CIF_Formula(const Array<std::string, 1>& lines, int& first, int last, int& count,
                     Array<std::string, 1>& species, Array<float, 1>* counts = nullptr);
void Get_CIF_Hall(const Array<std::string, 1>& lines, int& first, int last, std::string& symbol,
                  std::size_t width = 20);
// The Hermann-Mauguin symbol with its setting suffix rewritten (R -3 m R gives R -3 m :R); a
// suffix after a colon (R -3 c:R, F d -3 m :2) stays as written. A text field gives its first
// line.
void Get_CIF_HM(const Array<std::string, 1>& lines, int& first, int last, std::string& symbol,
                std::size_t width = 20);
void Get_CIF_Wave(const Array<std::string, 1>& lines, int& first, int last, float& wavelength);
// The block's operator texts in any layout (at most the room of the array; count is the number
// stored); `first` is left at the line where the operator list ended.
void Get_CIF_Symops(const Array<std::string, 1>& lines, int& first, int last, int& count,
                    Array<std::string, 1>& operators, std::size_t width = 60);
void Get_CIF_Title(const Array<std::string, 1>& lines, int& first, int last, std::string& title);
void Get_CIF_Z(const Array<std::string, 1>& lines, int& first, int last, int& z);

}  // namespace quarnel
