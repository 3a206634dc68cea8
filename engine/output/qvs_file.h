#pragma once
// Structure-viewer files (.qvs, the keyword language of the 3-D viewer Vistrel): one phase's
// nuclear records, display keywords and magnetic block on a unit its caller opened, the files
// of a job's phases named from the run's code, the annealing search's simann.qvs and one file
// per magnetic domain.
//
// Callers: the end-of-run driver (Write_Phase_QVS for every phase it draws, then
// Close_Phase_QVS_Units), the least-squares cycle loop (Write_Cycle_QVS_Files after each
// cycle report when Ls2 of pattern 1 is 5) and the simulated annealing
// (Write_Annealing_QVS_File after each accepted configuration when Ls2 is 4 or 5).

#include <string>
#include <string_view>

#include "symmetry/symmetry_record.h"

namespace engine {

inline constexpr int QVS_Unit_Base = 130;  // the file of phase n is on unit 130 + n
inline constexpr int Annealing_QVS_Unit = 30;

// The records of phase n (its atoms follow the `offset` atoms of the phases before it) on
// `unit`. Mode 0: a nuclear phase; -10: nuclear and magnetic atoms in one phase; -1: a magnetic
// phase in its own file; k >= 1: only the magnetic block, added to the file of phase k.
void Write_QVS_File(int n, int offset, int unit, int mode);

// The moment-operator text of a symmetry operator with its time reversal (+1 or -1), such as
// u,-v,-w: the rotation times the time reversal, negated for improper rotations. `text` is cut
// at 20 characters; `length` receives its length without trailing blanks.
void Format_Moment_Operator(const quarnel::Sym_Operator_Record& op, int time_reversal,
                            std::string& text, int& length);

// The run's code, n with all its digits, ".qvs".
std::string QVS_File_Name(int n);

// The mode in which phase n is written by the driver and the cycle loop: 0, -10, -1, or the
// number k of an earlier phase whose name holds "magph" followed by n (then a blank or the end
// of the name), whose file receives the magnetic block.
int QVS_Mode(int n);

// Opens the file of phase n (unit 130 + n, replaced) unless the mode adds it to an earlier
// phase's file, and writes it. A file that cannot be opened gets a message; the run goes on.
void Write_Phase_QVS(int n, int offset);

// Closes every phase unit 131 to 130 + number of phases that is open.
void Close_Phase_QVS_Units();

// All phases' files, profile-matching phases included, as the cycle loop writes them.
void Write_Cycle_QVS_Files();

// simann.qvs on unit 30 with phase 1 of the current configuration (mode by |Jbt| of phase 1:
// 0 or 4 nuclear, 1 or 5 magnetic, 10 both; other kinds write nothing), flushed and closed.
void Write_Annealing_QVS_File();

// The text an atom comment appends to the atom's record: after "#", up to the first of the
// keywords BOND, CONN, POLY present; a colour named after COLOR becomes its red, green, blue
// values and 1.0, and whatever followed the name is dropped.
std::string QVS_Appended_Text(std::string_view comment);

// The BOND, CONN and POLY records of an atom comment, each from its keyword to the end of the
// comment.
void Write_QVS_Bond_Records(int unit, std::string_view comment);

// One file per domain of the magnetic-domain set of phase n (none for a twin set):
// <code>_ph<n>_dom<d>.qvs.
void Write_QVS_Domains(int n);

}  // namespace engine
