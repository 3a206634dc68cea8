#pragma once
// The job of wirrevo and its irreps input file <code>.smb: the store the window edits, the
// lines written for irrevo (with the full-group block of the database when asked) and the
// lines read back. No window: the tests drive these directly and have irrevo read the files.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace wirrevo {

inline constexpr int Max_Irreps_Atoms = 10;
// The longest line irrevo's reader takes (its Input_Line_Length): the window refuses a longer
// one as irrevo does, naming the file and the line.
inline constexpr int Smb_Line_Length = 2530;

struct Irreps_Atom {
    std::string label;  // 4 characters
    std::array<float, 3> x{};
};

struct Irreps_Job_Data {
    std::string Code_Path, Codefil, Working_Directory, Title, Space_Group_Text;
    std::array<float, 3> K_Vector{};
    std::string BZ_Label;
    int Polar = 0;  // 1 polar vectors, 0 axial
    bool Use_PIR_Database = false, Atoms_In_Cell = false, Explicit_Sublattices = false;
    int Atom_Count = 0;
    std::array<Irreps_Atom, Max_Irreps_Atoms> Atoms;
    std::string Installation_Directory;
    std::string OS_Tag = "LINU";
    char Path_Separator = '/';
    bool Input_Invalid = false;
    bool Database_Loaded = false;
};

// The cleared state of New and of the first step of Open: the database and sublattice choices
// are kept.
void Clear_Irreps_Data(Irreps_Job_Data& job);

// The lines of the file, the full-group block left out (it goes between the space-group line
// and the KVEC line).
std::vector<std::string> Smb_Head_Lines(const Irreps_Job_Data& job);
std::vector<std::string> Smb_Tail_Lines(const Irreps_Job_Data& job);

// The .smb file a job was read from or last written as: its text as it stood, the full-group
// block left out (the database gives it afresh), and the job it gave. Empty for a new job.
struct Smb_File_Source {
    std::string text;
    Irreps_Job_Data job;
};
// The text without the lines of the database's full-group block.
std::string Without_Full_Group_Block(const std::string& text);

// The lines a save writes, the full-group block left out: for a job read from a file, that
// file's lines with the job's changes put in (every line, comment and digit the user did not
// change kept); otherwise the writer's lines. A coordinate or component the writer's columns
// would cut is written with all its digits.
std::vector<std::string> Smb_Save_Lines(const Smb_File_Source& source,
                                        const Irreps_Job_Data& job);

// Writes the save lines to `path`, with the database's block before the KVEC line when the job
// asks for it. False, with the reason in `message`, when the file could not be written whole;
// true with a message when the database's block could not be written (the database is missing,
// say: the message names the file). With `source`, the file written becomes it.
bool Write_Smb_File(Irreps_Job_Data& job, const std::string& path, std::string& message,
                    Smb_File_Source* source = nullptr);

// The bytes of the file and its lines as irrevo reads them: a UTF-8 byte-order mark and the
// carriage returns of CR LF ends are no text of them. False when the file cannot be opened.
bool Read_Smb_Text(const std::string& name, std::string& text, std::vector<std::string>& lines);

// Reads the lines of a file into the job. Problems that do not stop the reading (more atoms
// than the store holds, a label cut to four characters) are collected in `notes`, each naming
// the file and line. A KVEC, ATOM or sublattice atom line without its three numbers, or a
// sublattice that announces more atom lines than follow, or a line longer than irrevo's reader
// takes, refuses the file: false, with the
// file, the line and its text in `refusal`, and the job as it was.
bool Read_Smb_Lines(Irreps_Job_Data& job, const std::vector<std::string>& lines,
                    std::string_view file_name, std::vector<std::string>& notes,
                    std::string& refusal);

}  // namespace wirrevo
