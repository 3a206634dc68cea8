// The job of wvaloria: one bond-valence job for the console program valoria (a title, a cell,
// a space group, atoms and valoria's instructions), held in BV_Job, read from and written to
// the keyword file <code>.qkf, and made from a CIF by the import. Nothing here opens a window:
// the window (bv_window.h) shows the messages these routines return.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "symmetry/symmetry_record.h"

namespace wvaloria {

// The texts are held whole (the title at 80 characters): a line or a name cut at a fixed width
// would show, save or run another one.
struct BV_Job_Record {
    std::string Code;      // the file stem without directory, whole
    std::string Job_Path;  // the chosen name without extension, whole; blank for a new job
    std::string Title;     // 80
    std::string Space_Group;
    std::string Cell_Text;
    std::string Dmax_Text;
    std::string Tolerance_Text;
    std::string Map_Text;
    std::string Working_Directory;
    bool Distances_Output = false;
    bool Restraints_Output = false;
    bool Soft_BVS = false;
    int Map_Kind = 0;          // 1 bond-valence map, 2 energy landscape, 3 none; 0 not yet set
    int Ascii_Map_Output = 0;  // 1 none, 2 x,y,z,energy, 3 densmap format; 0 not yet set
    int Atom_Count = 0;
    std::vector<std::string> Atom_Lines;
    int BV_Param_Count = 0;
    std::vector<std::string> BV_Param_Lines;
    int QVS_Command_Count = 0;
    std::vector<std::string> QVS_Command_Lines;
    quarnel::File_Lines Lines;
    // The lines of the file read that neither the structure reader nor valoria takes (a
    // misspelt keyword among them), each named with the file and the line.
    std::vector<std::string> Unread_Lines;
    // The keyword file the job was read from or last written as, as it stood, and the writer's
    // text of the job then: a save keeps that file's lines where the job did not change.
    std::string Source_Text, Source_Written;
    quarnel::Cell_Type Cell;
    quarnel::SpaceGroup_Record Group;
    quarnel::Atom_List_Record Atoms;
    bool Check_Failed = false;
};

inline BV_Job_Record BV_Job;

// Entries the form holds of the user's bond-valence parameters and of the viewer commands.
constexpr std::size_t Max_List_Entries = 15;

// The texts of a new job.
inline constexpr const char* New_Dmax_Text = "  3.200  0.000";
inline constexpr const char* New_Tolerance_Text = "   30.00";

// A new, empty job; Map_Kind and Ascii_Map_Output keep their values.
void Reset_BV_Job();

// Job_Path and Code from a chosen file name: the path up to its last "." and the part of it after
// the last path separator, each whole.
void Take_Job_Name(const std::string& file_name);
// The refusal of a field's text that should hold `count` numbers (the cell's six, each with an
// uncertainty in brackets where `uncertainty`; Dmax's two; the tolerance), named `name`, or ""
// when it holds them: each number read whole by the grammar of a number, separated by blanks or
// by commas (a comma between digits where blanks separate the values too is a decimal comma, as
// is a comma in a field of one number).
std::string Numbers_Refusal(std::string_view text, std::string_view name, int count,
                            bool uncertainty);

// The start of the message of a job whose file is not there; the file's name follows it.
inline constexpr std::string_view Missing_Job_File = "Operation Cancelled: File does not exist";

// Reads <code>.qkf of the working directory into the job. False with the message when the
// file <Job_Path>.qkf does not exist (the message names the file), when the loader fails or
// finds no atoms, or when a DMAX or TOL value cannot be read (the message names the file and
// the line): the job is then as it was. False too when a list holds more than
// Max_List_Entries lines: the job is read with the first ones. `taken` tells whether the job
// was read. A blank Job_Path reads nothing and is no failure.
bool Read_BV_Job_Lines(std::string& message, bool* taken = nullptr);

// The lines of <code>.qkf as the job gives them.
std::vector<std::string> BV_Job_File_Lines(const BV_Job_Record& job = BV_Job);

// The text a save writes: for a job read from a keyword file, that file's lines with the job's
// changes put in (every line, comment and digit the user did not change kept); otherwise the
// writer's lines.
std::string BV_Job_Save_Text(const BV_Job_Record& job = BV_Job);

// Writes <code>.qkf in the working directory; false with a message when it cannot be written
// (no file is left half-written). The file written becomes the job's source.
bool Write_BV_Job_File(std::string& message);

// The CIF import once the file is chosen: reads <code>.cif of the working directory, writes
// <code>_qkf.qkf and makes <code>_qkf the job's code and path. False with the message when the
// CIF cannot be read or holds no atoms (nothing written; Code and Job_Path are the CIF's).
// True with a message when the import worked but atoms lack the ionic charge valoria needs
// (the message names them).
bool Import_BV_CIF_File(const std::string& chosen, std::string& message);

// The name of the keyword file the import of the chosen CIF would write.
std::string Imported_Job_File(const std::string& chosen);

// Writes `lines` into `path` through a scratch file renamed over it; false when that fails.
bool Write_Lines_Whole(const std::string& path, const std::vector<std::string>& lines);

}  // namespace wvaloria
