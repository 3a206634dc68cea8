// Numbered units: the table from unit numbers to open files that every reader and writer of
// the suite goes through.
//
// Files are formatted sequential (text lines), unformatted sequential (records framed by 4-byte
// length markers before and after, the classic run time's layout), direct access (fixed-length
// records addressed by number from 1) or unformatted stream (plain bytes, no framing). Unit 5 is
// the console input, unit 6 the console output and unit 0 the error output; they are always
// connected.
//
// A file opened with status replace or new (not appending) that exists already is written to a
// temporary file beside it and renamed over it when its unit is closed with every write, the
// flush and the close intact; otherwise the temporary is dropped and the file is left as it
// was. A flush of the unit (Flush_Unit, Failed_Output_Files) brings the file into place early
// when everything written so far reached the disk; it is written in place from then on, so
// that a file can be followed or read by its name while its unit stays open, and the earlier
// file is kept beside it under a hidden name until the unit is closed complete: a unit that
// fails later (a full disk, the file-size limit) or is abandoned puts the earlier file back, so
// that no output is ever left cut. A file that does not exist yet is made at the opening, in
// place, and taken away again when it cannot be written completely; a file appended to in
// place is cut back to its earlier length. Files of status old or unknown are read and written
// in place. A program
// may hold its outputs until its inputs are checked (Hold_Outputs, below): they are then all
// written through temporaries that take their places only when committed. A symbolic link
// keeps its place: the file it points to is replaced. Devices and pipes are written directly and
// never removed; a pipe that nobody reads is refused at opening. Units still open at the program's
// end are closed then.
//
// Every operation returns an I/O status: 0 for success, `IO_End` (-1) at end of file, a
// positive number for an error, whose text is then in `IO_Message`.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Find_Free_Unit`: `quarnel::runtime::First_Free_Unit`
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarnel::runtime {

constexpr int IO_OK = 0;
constexpr int IO_End = -1;
constexpr int IO_Error_Open = 1;    // a file could not be opened or created
constexpr int IO_Error_Unit = 2;    // the unit is not open, or not open for this kind of transfer
constexpr int IO_Error_Read = 3;    // a read failed or a record is damaged
constexpr int IO_Error_Write = 4;   // a write failed
constexpr int IO_Error_Record = 5;  // a direct-access record number or length is wrong

constexpr int Console_Error_Unit = 0;
constexpr int Console_Input_Unit = 5;
constexpr int Console_Output_Unit = 6;
constexpr int Max_Free_Unit = 499;  // free units are searched from 1 to this

enum class File_Status { Old, New, Replace, Scratch, Unknown };
enum class File_Action { ReadWrite, Read, Write };
enum class File_Position { AsIs, Rewind, Append };
enum class File_Form { Formatted, Unformatted };
enum class File_Access { Sequential, Direct, Stream };

struct Open_Options {
    File_Status status = File_Status::Unknown;
    File_Action action = File_Action::ReadWrite;
    File_Position position = File_Position::AsIs;
    File_Form form = File_Form::Formatted;
    File_Access access = File_Access::Sequential;
    int record_length = 0;  // bytes per record, direct access only
};

// Text of the last failure of a unit operation.
inline std::string IO_Message;

// Connects `unit` to the file at `path`. A unit already open is closed first. A scratch file
// gets a temporary name and is deleted when closed; `path` is then ignored. A file replaced
// through a temporary first loses the temporaries of it that killed runs left (their process
// is gone), whatever program wrote them. From the first output on, a write beyond the
// process's file-size limit fails as one to a full disk does instead of ending the process.
int Open_Unit(int unit, std::string_view path, const Open_Options& options = {});
// From here on a write beyond the process's file-size limit (ulimit -f) fails as a write to a
// full disk does, instead of ending the process by SIGXFSZ; a handler of SIGXFSZ that the
// program set stays. Opening a unit for output does it; a program that writes a file without a
// unit first (a lock file) calls it before.
void Take_File_Size_Limit_As_Write_Error();
// Disconnects the unit, deleting the file when asked (and always for scratch files). Only
// files are deleted: a device or a link named as the unit's file stays.
int Close_Unit(int unit, bool delete_file = false);
// Disconnects the unit and drops what it wrote: the file stays as it was before the unit was
// opened (one brought into place by a flush or a commit gets the earlier file back, one
// appended to its earlier length; only a file updated in place keeps what reached it).
int Abandon_Unit(int unit);
// Closes every open unit but the console ones, as at the end of a program.
void Close_All_Units();

// Writes `bytes` as the whole new content of the file, as a unit opened with status replace
// would; the file is left as it was when the content cannot be written completely, and is
// then named among the lost outputs. For writers that assemble a file in memory.
int Replace_File(std::string_view path, std::string_view bytes);

// A file assembled in memory as a stream and written whole by Close, through Replace_File. A
// file never closed (a writer that gives up half way) is not written: the old one stays.
class Whole_File : public std::ostringstream {
  public:
    explicit Whole_File(std::string path) : path_(std::move(path)) {}
    // False when the file cannot be written completely; IO_Message then names it and why.
    bool Close() { return Replace_File(path_, str()) == IO_OK; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Outputs held until the program commits them, so that a run that fails leaves every file as it
// found it and makes none where there was none. From Hold_Outputs on, every file opened for
// writing with status replace or new, or appended to, and every Replace_File, is written
// through a temporary beside it (the old content copied first for an appended file), also
// where no file stands yet; flushing and closing the unit leave it pending. A pending file read
// again or appended to through Open_Unit is the temporary (File_Exists knows it), so a program
// sees what it wrote; the file system sees the old file until the commit. Files updated in
// place (status old or unknown, not appended) are not held. A temporary's name carries the
// process number: "." + the file's name + "." + process + "." + six characters.
// A holding that an earlier run of the process left (held outputs neither committed nor
// dropped) is dropped first.
void Hold_Outputs();
bool Outputs_Held();
// The inputs are checked: every pending output takes its place, open ones go on being written
// in place (to be followed by their names, the earlier file kept until they are complete), and
// later outputs are written as usual. IO_OK, or
// IO_Error_Write when an output could not take its place (it is then named among the lost
// outputs and the old file is left as it was).
int Commit_Outputs();
// One held output takes its place now (a failed run's listing that ends with the reason), open
// or closed; the others stay held. IO_OK also when the file is not held.
int Commit_Output(std::string_view path);
// The run failed: every held output is dropped (open units are abandoned), the old files stay
// as they were, and nothing is made where nothing stood. Outputs still held when the program
// ends are dropped the same way.
void Discard_Outputs();
// Removes the temporaries that killed runs of the job left beside it: those of files whose
// names begin with the job's file name, in the job's folder, whose process is gone (a live
// process's temporaries, and this process's, stay). `job` is the job's path without
// extension ("a.b/garnet"). Returns how many went.
int Remove_Left_Temporaries(std::string_view job);

bool Unit_Is_Open(int unit);
// Name of the file open on the unit, empty when none.
std::string Unit_File_Name(int unit);
// The unit on which the file is open, or -1.
int Unit_Of_File(std::string_view path);
// The first unit from 1 to 499 with no file open on it; -1 when all are in use.
int First_Free_Unit();

// A regular file stands at the path, or a held output of this program is pending for it.
bool File_Exists(std::string_view path);
bool Directory_Exists(std::string_view path);

// The three bytes some editors put at the start of a UTF-8 text file.
inline constexpr std::string_view Utf8_Byte_Order_Mark = "\xEF\xBB\xBF";

// For readers that read a file's first line themselves: the line without a byte-order mark
// before its text.
inline void Drop_Byte_Order_Mark(std::string& first_line) {
    if (first_line.starts_with(Utf8_Byte_Order_Mark))
        first_line.erase(0, Utf8_Byte_Order_Mark.size());
}

// Formatted sequential transfer: one line (record) without its line end. A final line without
// a line end still counts; a carriage return before the line end is dropped, and so is a UTF-8
// byte-order mark at the start of the file.
int Read_Line(int unit, std::string& line);
int Write_Line(int unit, std::string_view line);
// Writes the text without ending the line (for prompts on the console).
int Write_Text(int unit, std::string_view text);

// The lengths of the lines from the unit's position to the end of its file (a final line
// without a line end too, a line's carriage return counted), each passed to `each`, the unit
// left where it was: what the rest of a file can hold, looked at before a count read from it
// sizes anything. False, `each` never called, for a unit that cannot be read again from where
// it is (the console, a pipe) or is not open for formatted sequential reading.
bool Scan_Line_Lengths_Left(int unit, const std::function<void(std::size_t)>& each);

// Moves back one record, formatted or unformatted. After an end of file it only clears the
// end condition, so a following write appends.
int Backspace_Unit(int unit);
int Rewind_Unit(int unit);
int Flush_Unit(int unit);

// Unformatted sequential records.
int Write_Record(int unit, const void* data, std::size_t bytes);
int Read_Record(int unit, std::vector<unsigned char>& bytes);

// Direct-access records, numbered from 1; a record shorter than the record length is padded
// with zero bytes (blanks for text records).
int Write_Direct(int unit, int record, const void* data, std::size_t bytes);
int Read_Direct(int unit, int record, void* data, std::size_t bytes);
int Write_Direct_Text(int unit, int record, std::string_view text);
int Read_Direct_Text(int unit, int record, std::string& text);

// Unformatted stream transfer of plain bytes at the unit's current position. Reading fewer
// bytes than asked gives IO_End; `got` then tells how many arrived.
int Write_Stream(int unit, const void* data, std::size_t bytes);
int Read_Stream(int unit, void* data, std::size_t bytes, std::size_t* got = nullptr);

// The files whose output was lost (a write, flush or close failed, as on a full disk) since the
// last Clear_Failed_Output_Files, in the order of the first failure; open units are flushed
// first, so that output still in a buffer is tested too. The console units are named as
// "stdout" and "stderr".
std::vector<std::string> Failed_Output_Files();
void Clear_Failed_Output_Files();
// How many outputs were named lost since the program started (open units flushed first, as
// above); a clearing of the list does not lower it, so that a caller can tell whether anything
// was lost since a moment of its own.
std::size_t Lost_Output_Count();

// Whether a wait for Enter at a program's end makes sense: only when the console input is a
// terminal and the environment variable MARLINDE_NO_PAUSE is not set (windows set it for the
// programs they start), so that no program started by a window, a script or a pipe hangs.
bool Console_Pause_Wanted();

// The file descriptor of the console input (unit 5), for a wait on it that a signal must end.
int Console_Input_Descriptor();

// Redirects the console units, for tests and for programs that log the console to a file.
// A null stream restores the standard one.
void Set_Console_Streams(std::FILE* input, std::FILE* output);

}  // namespace quarnel::runtime
