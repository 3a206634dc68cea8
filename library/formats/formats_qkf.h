// QKF keyword files: the readers of single items (cell, wavelength, range, space group,
// setting transformation, ATOM and anisotropic lines), the atom-list readers and the structure
// reader with its phase blocks.
//
// Search keywords (cell, wave, rngsl, spgr, subg, spaceg, trans) are found anywhere in the first
// line of the range that holds them, without regard to case; comment lines ("!") and title
// lines (TITLE) are never taken for them. Line keywords (ATOM, U_IJ, B_IJ, BETA) are the first
// four characters of a line after its leading blanks, in any case. A number that is not finite
// (and a space-group number beyond an integer) is refused with the module's error naming the
// line; a word that is no number ends the numbers of a line as before.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "formats/formats_job.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Labels and positions of the atoms of a range, without the other atom fields.
struct Atom_Position_List_Record {
    int Atom_Count = 0;
    Array<std::string, 1> Labels;  // 12 characters
    Array<int, 1> Tags;
    Array<float, 2> Positions;  // (3, n): x, y, z of atom n in column n
};

constexpr int QKF_Max_Symmetry_Lines = 192;

// a, b, c, alpha, beta, gamma from one "CELL" line; the line is left holding the numbers.
void Get_Cell_Line(std::string& line, Vec6& cell);
void Get_QKF_Cell(const Array<std::string, 1>& lines, int first, int last, Vec6& cell);
void Get_QKF_Wave(const Array<std::string, 1>& lines, int first, int last, float& lambda1,
                  float& lambda2, float& ratio);
void Get_QKF_Range(const Array<std::string, 1>& lines, int first, int last, float& minimum,
                   float& maximum);
// The text of spgr (subg when subgroup is given), else spaceg.
void Get_QKF_Spacegroup(const Array<std::string, 1>& lines, int first, int last,
                        std::string& symbol, std::optional<bool> subgroup = std::nullopt);
void Get_QKF_Transform(const Array<std::string, 1>& lines, int first, int last, Mat3& matrix,
                       Vec3& origin);

// One ATOM line (consumed word by word) into a freshly initialised atom.
void Get_Atom_Line(std::string& line, Atom_Record& atom);
// Six anisotropic values of the given kind ("u_ij", "b_ij" or "beta") as read.
void Get_Aniso_Line(std::string_view line, Atom_Record& atom, std::string_view u_type);
// Every ATOM line of the range (with its anisotropic line) into the list, whose array must have
// room for them; failing atoms are left out and the error of the last one read stays set, and a
// number that is not finite ends the reading with its refusal.
void Get_QKF_Atoms(const Array<std::string, 1>& lines, int first, int last,
                   Atom_List_Record& atoms);
void Get_QKF_Atom_Positions(const Array<std::string, 1>& lines, int first, int last,
                            Atom_Position_List_Record& list);

// The cell with standard deviations, set up in the given Cartesian frame ("A" when absent).
void Get_QKF_Cell_Record(const Array<std::string, 1>& lines, int first, int last, Cell_Type& cell,
                         std::optional<std::string_view> frame = std::nullopt);
// Cell, space group and atoms of one phase block (phase 1 when absent), and the job.
void Get_QKF_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame = std::nullopt,
                       std::optional<int> phase = std::nullopt, Job_Description* job = nullptr);

// Whether the structure reader takes the line as one of its items: its first word begins (in
// any letter case) with a keyword of a QKF structure or job (cell, spgr, atom, gen, symm, the
// anisotropic lines, trans, wave, title, the phase and pattern heads and the others of the
// readers above). A program that reads keywords of its own from the same lines names a line
// that neither it nor the structure reader takes.
bool QKF_Structure_Line(std::string_view line);

// How the structure reader takes a line of a QKF file. Its cell and space-group symbol are read
// from the first line of a phase block that holds the keyword anywhere (cell, spgr, else
// spaceg): such a line is the structure's whatever its first word ("my cell 5 5 5 90 90 90"),
// and a line whose first word is the keyword but that another line is read for in its place
// (one that holds the keyword among its words before it, a second cell line) is not read.
struct QKF_Line_Reading {
    bool taken = false;  // the reader takes the line: one of its items, or a line of the job
    // The line the keyword that begins this line is read from in its place (taken false); 0
    // when there is none.
    int read_from = 0;
};

// The reading of each line 1..n of a QKF file's lines (element i - 1 for line i), phase block
// by phase block as Get_QKF_Structure reads them. A program that reads keywords of its own from
// the same lines names a line that neither it nor the structure reader takes.
std::vector<QKF_Line_Reading> QKF_Line_Readings(const Array<std::string, 1>& lines, int n);

// A line of a QKF file that no reader takes (read_from 0), or whose structure keyword is read
// from line read_from in its place.
struct QKF_Unread_Line {
    int line = 0;
    int read_from = 0;
};

// The lines 1..n, blank and comment lines ("!", "#") aside, that neither the structure reader nor
// `own` (the program's own keywords, given the line) takes, and those whose structure keyword is
// read from another line: for a program that reads keywords of its own from the same lines and
// names each such line.
std::vector<QKF_Unread_Line> QKF_Unread_Lines(const Array<std::string, 1>& lines, int n,
                                              const std::function<bool(const std::string&)>& own);

}  // namespace quarnel
