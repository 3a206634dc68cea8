#include "numerics/runtime_units.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

namespace quarnel::runtime {

namespace {

enum class Last_Op { None, Read, Write };

struct Unit {
    std::FILE* fp = nullptr;
    std::string path;
    Open_Options options;
    bool scratch = false;
    bool console = false;
    bool at_end = false;        // the last read met the end of the file
    bool write_failed = false;  // a write or flush failed: the file on disk is incomplete
    Last_Op last = Last_Op::None;
};

// Files whose output was lost since the last Clear_Failed_Output_Files, each named once.
std::vector<std::string>& failed_files() {
    static std::vector<std::string> names;
    return names;
}

void record_failed_file(const std::string& path) {
    auto& names = failed_files();
    for (const auto& n : names)
        if (n == path) return;
    names.push_back(path);
}

std::FILE* console_in = nullptr;
std::FILE* console_out = nullptr;

std::unordered_map<int, Unit>& units() {
    static std::unordered_map<int, Unit> table;
    return table;
}

std::FILE* console_stream(int unit) {
    if (unit == Console_Input_Unit) return console_in ? console_in : stdin;
    if (unit == Console_Output_Unit) return console_out ? console_out : stdout;
    return stderr;
}

bool is_console(int unit) {
    return unit == Console_Input_Unit || unit == Console_Output_Unit || unit == Console_Error_Unit;
}

int fail(int code, std::string text) {
    IO_Message = std::move(text);
    return code;
}

// A failed transfer to a file marks the unit, so that its closing and Failed_Output_Files
// report it even when the caller let the status pass.
int write_fail(Unit& u) {
    if (!u.console) u.write_failed = true;
    record_failed_file(u.path);
    return fail(IO_Error_Write, "Write error on " + u.path + ": " + std::strerror(errno));
}

// The unit's record, with the console units connected on demand.
Unit* find_unit(int unit) {
    auto& t = units();
    auto it = t.find(unit);
    if (it != t.end()) {
        if (it->second.console) it->second.fp = console_stream(unit);
        return &it->second;
    }
    if (!is_console(unit)) return nullptr;
    Unit u;
    u.console = true;
    u.fp = console_stream(unit);
    u.path = unit == Console_Input_Unit    ? "stdin"
             : unit == Console_Output_Unit ? "stdout"
                                           : "stderr";
    return &t.emplace(unit, std::move(u)).first->second;
}

Unit* open_unit_of_kind(int unit, File_Form form, File_Access access, int& status) {
    Unit* u = find_unit(unit);
    if (!u) {
        status = fail(IO_Error_Unit, "Unit " + std::to_string(unit) + " is not open");
        return nullptr;
    }
    if (u->options.form != form || u->options.access != access) {
        status = fail(IO_Error_Unit, "Unit " + std::to_string(unit) + " (" + u->path +
                                         ") is not open for this kind of transfer");
        return nullptr;
    }
    status = IO_OK;
    return u;
}

// Writing into the middle of a sequential file ends it after the written record.
void prepare_write(Unit& u) {
    if (u.console || u.last == Last_Op::Write) return;
    if (u.options.access == File_Access::Sequential) {
        long pos = std::ftell(u.fp);
        std::fflush(u.fp);
        if (pos >= 0 && ftruncate(fileno(u.fp), pos) == 0) std::fseek(u.fp, pos, SEEK_SET);
    } else {
        // A stream may be overwritten in place; switching from reading needs a positioning.
        std::fseek(u.fp, 0, SEEK_CUR);
    }
    u.last = Last_Op::Write;
    u.at_end = false;
}

void prepare_read(Unit& u) {
    if (u.last == Last_Op::Write && !u.console) std::fseek(u.fp, 0, SEEK_CUR);
    u.last = Last_Op::Read;
}

std::string errno_text() {
    return std::strerror(errno);
}

const char* fopen_mode(const Open_Options& s, bool exists) {
    if (s.action == File_Action::Read) return "rb";
    if (s.status == File_Status::Replace || s.status == File_Status::Scratch || !exists)
        return s.action == File_Action::Write ? "wb" : "w+b";
    return "r+b";
}

}  // namespace

int Open_Unit(int unit, std::string_view path_view, const Open_Options& options) {
    if (is_console(unit))
        return fail(IO_Error_Open, "Unit " + std::to_string(unit) + " is the console");
    if (Unit_Is_Open(unit)) Close_Unit(unit);
    std::string path(path_view);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    bool scratch = options.status == File_Status::Scratch;
    if (scratch) {
        std::error_code ec;
        auto dir = std::filesystem::temp_directory_path(ec);
        std::string templ = (ec ? std::string("/tmp") : dir.string()) + "/marlinde_XXXXXX";
        int fd = mkstemp(templ.data());
        if (fd < 0) return fail(IO_Error_Open, "Cannot create a scratch file: " + errno_text());
        ::close(fd);
        path = templ;
    } else if (path.empty()) {
        return fail(IO_Error_Open, "No file name given for unit " + std::to_string(unit));
    }
    if (options.access == File_Access::Direct && options.record_length <= 0)
        return fail(IO_Error_Open, "Direct-access file " + path + " needs a record length");
    int other = Unit_Of_File(path);
    if (other >= 0 && !scratch)
        return fail(IO_Error_Open,
                    "File " + path + " is already open on unit " + std::to_string(other));
    bool exists = File_Exists(path);
    if (options.status == File_Status::Old && !exists)
        return fail(IO_Error_Open, "File not found: " + path);
    if (options.status == File_Status::New && exists)
        return fail(IO_Error_Open, "File already exists: " + path);
    if (std::filesystem::is_directory(path))
        return fail(IO_Error_Open, "Not a file but a directory: " + path);
    Open_Options used = options;
    std::FILE* fp = std::fopen(path.c_str(), fopen_mode(options, exists));
    // With no action asked for, an existing file we may not write is opened for reading, as
    // the classic run time does: control and data files on read-only media stay usable.
    if (!fp && exists && options.action == File_Action::ReadWrite && errno != ENOENT &&
        options.status != File_Status::Replace && options.status != File_Status::Scratch) {
        used.action = File_Action::Read;
        fp = std::fopen(path.c_str(), "rb");
    }
    if (!fp) return fail(IO_Error_Open, "Cannot open file " + path + ": " + errno_text());
    if (options.position == File_Position::Append) std::fseek(fp, 0, SEEK_END);
    Unit u;
    u.fp = fp;
    u.path = path;
    u.options = used;
    u.scratch = scratch;
    units()[unit] = std::move(u);
    return IO_OK;
}

int Close_Unit(int unit, bool delete_file) {
    auto& t = units();
    auto it = t.find(unit);
    if (it == t.end() || it->second.console) return IO_OK;
    Unit u = std::move(it->second);
    t.erase(it);
    // The buffer goes to disk at the latest here: a full disk often shows only now.
    int status = IO_OK;
    if (!u.console && std::ferror(u.fp)) u.write_failed = true;
    if (u.write_failed) record_failed_file(u.path);
    if (std::fclose(u.fp) != 0 && !delete_file && !u.scratch) {
        record_failed_file(u.path);
        status = fail(IO_Error_Write, "Cannot close " + u.path + ": " + errno_text());
    } else if (u.write_failed) {
        status = fail(IO_Error_Write, "Output to " + u.path + " was lost");
    }
    if (delete_file || u.scratch) {
        std::error_code ec;
        std::filesystem::remove(u.path, ec);
    }
    return status;
}

void Close_All_Units() {
    std::vector<int> open;
    for (auto& [n, u] : units())
        if (!u.console) open.push_back(n);
    for (int n : open) Close_Unit(n);
}

bool Unit_Is_Open(int unit) {
    return is_console(unit) || units().count(unit) > 0;
}

std::string Unit_File_Name(int unit) {
    Unit* u = find_unit(unit);
    return u ? u->path : std::string();
}

int Unit_Of_File(std::string_view path) {
    std::error_code ec;
    for (auto& [n, u] : units()) {
        if (u.console) continue;
        if (u.path == path || std::filesystem::equivalent(u.path, path, ec)) return n;
    }
    return -1;
}

int First_Free_Unit() {
    for (int n = 1; n <= Max_Free_Unit; ++n)
        if (!Unit_Is_Open(n)) return n;
    return -1;
}

bool File_Exists(std::string_view path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::string(path), ec);
}

bool Directory_Exists(std::string_view path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::string(path), ec);
}

int Read_Line(int unit, std::string& line) {
    int status;
    Unit* u = open_unit_of_kind(unit, File_Form::Formatted, File_Access::Sequential, status);
    if (!u) return status;
    prepare_read(*u);
    line.clear();
    int c;
    bool any = false;
    while ((c = getc_unlocked(u->fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) {
        if (std::ferror(u->fp)) {
            std::clearerr(u->fp);
            return fail(IO_Error_Read, "Read error on " + u->path);
        }
        std::clearerr(u->fp);
        u->at_end = true;
        return IO_End;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return IO_OK;
}

int Write_Text(int unit, std::string_view text) {
    int status;
    Unit* u = open_unit_of_kind(unit, File_Form::Formatted, File_Access::Sequential, status);
    if (!u) return status;
    if (u->options.action == File_Action::Read && !u->console)
        return fail(IO_Error_Write, "File " + u->path + " is open for reading only");
    prepare_write(*u);
    if (std::fwrite(text.data(), 1, text.size(), u->fp) != text.size()) return write_fail(*u);
    return IO_OK;
}

int Write_Line(int unit, std::string_view line) {
    int status = Write_Text(unit, line);
    if (status != IO_OK) return status;
    Unit* u = find_unit(unit);
    if (std::fputc('\n', u->fp) == EOF) return write_fail(*u);
    // Progress lines on the console reach a redirected output at once, so an interrupted run
    // keeps them.
    if (u->console && std::fflush(u->fp) != 0) return write_fail(*u);
    return IO_OK;
}

int Backspace_Unit(int unit) {
    Unit* u = find_unit(unit);
    if (!u) return fail(IO_Error_Unit, "Unit " + std::to_string(unit) + " is not open");
    if (u->console || u->options.access == File_Access::Direct) return IO_OK;
    std::fflush(u->fp);
    if (u->at_end) {
        u->at_end = false;
        return IO_OK;
    }
    u->last = Last_Op::None;
    long pos = std::ftell(u->fp);
    if (pos <= 0) return IO_OK;
    if (u->options.form == File_Form::Unformatted) {
        std::int32_t len = 0;
        if (pos < 8 || std::fseek(u->fp, pos - 4, SEEK_SET) != 0 ||
            std::fread(&len, 4, 1, u->fp) != 1 || len < 0 || pos - 8 - len < 0)
            return fail(IO_Error_Read, "Cannot step back a record in " + u->path);
        std::fseek(u->fp, pos - 8 - len, SEEK_SET);
        return IO_OK;
    }
    // Step over the line end of the previous record, then back to the line end before it.
    long p = pos - 1;
    while (p > 0) {
        std::fseek(u->fp, p - 1, SEEK_SET);
        if (std::getc(u->fp) == '\n') break;
        --p;
    }
    std::fseek(u->fp, p, SEEK_SET);
    return IO_OK;
}

int Rewind_Unit(int unit) {
    Unit* u = find_unit(unit);
    if (!u) return fail(IO_Error_Unit, "Unit " + std::to_string(unit) + " is not open");
    if (u->console) return IO_OK;
    std::fflush(u->fp);
    std::rewind(u->fp);
    u->at_end = false;
    u->last = Last_Op::None;
    return IO_OK;
}

int Flush_Unit(int unit) {
    Unit* u = find_unit(unit);
    if (!u) return fail(IO_Error_Unit, "Unit " + std::to_string(unit) + " is not open");
    return std::fflush(u->fp) == 0 ? IO_OK : write_fail(*u);
}

int Write_Record(int unit, const void* data, std::size_t bytes) {
    int status;
    Unit* u = open_unit_of_kind(unit, File_Form::Unformatted, File_Access::Sequential, status);
    if (!u) return status;
    if (bytes > 0x7fffffffu) return fail(IO_Error_Record, "Record too long for " + u->path);
    prepare_write(*u);
    std::int32_t len = static_cast<std::int32_t>(bytes);
    if (std::fwrite(&len, 4, 1, u->fp) != 1 || std::fwrite(data, 1, bytes, u->fp) != bytes ||
        std::fwrite(&len, 4, 1, u->fp) != 1)
        return write_fail(*u);
    return IO_OK;
}

int Read_Record(int unit, std::vector<unsigned char>& bytes) {
    int status;
    Unit* u = open_unit_of_kind(unit, File_Form::Unformatted, File_Access::Sequential, status);
    if (!u) return status;
    prepare_read(*u);
    std::int32_t len = 0, tail = 0;
    std::size_t got = std::fread(&len, 1, 4, u->fp);
    if (got == 0) {
        std::clearerr(u->fp);
        u->at_end = true;
        return IO_End;
    }
    if (got != 4 || len < 0) return fail(IO_Error_Read, "Damaged record in " + u->path);
    bytes.resize(static_cast<std::size_t>(len));
    if (std::fread(bytes.data(), 1, bytes.size(), u->fp) != bytes.size() ||
        std::fread(&tail, 4, 1, u->fp) != 1 || tail != len) {
        std::clearerr(u->fp);
        return fail(IO_Error_Read, "Damaged record in " + u->path);
    }
    return IO_OK;
}

namespace {

Unit* direct_unit(int unit, int record, std::size_t bytes, int& status) {
    Unit* u = find_unit(unit);
    if (!u || u->options.access != File_Access::Direct) {
        status =
            fail(IO_Error_Unit, "Unit " + std::to_string(unit) + " is not open for direct access");
        return nullptr;
    }
    if (record < 1) {
        status = fail(IO_Error_Record, "Record number " + std::to_string(record) + " in " +
                                           u->path + " must be positive");
        return nullptr;
    }
    if (bytes > static_cast<std::size_t>(u->options.record_length)) {
        status = fail(IO_Error_Record, "Record of " + std::to_string(bytes) +
                                           " bytes is longer than the record length of " + u->path);
        return nullptr;
    }
    long off = static_cast<long>(record - 1) * u->options.record_length;
    std::fflush(u->fp);
    if (std::fseek(u->fp, off, SEEK_SET) != 0) {
        status = fail(IO_Error_Record,
                      "Cannot reach record " + std::to_string(record) + " of " + u->path);
        return nullptr;
    }
    status = IO_OK;
    return u;
}

int write_direct_padded(int unit, int record, const void* data, std::size_t bytes, char pad) {
    int status;
    Unit* u = direct_unit(unit, record, bytes, status);
    if (!u) return status;
    std::vector<char> buf(static_cast<std::size_t>(u->options.record_length), pad);
    std::memcpy(buf.data(), data, bytes);
    if (std::fwrite(buf.data(), 1, buf.size(), u->fp) != buf.size()) return write_fail(*u);
    return IO_OK;
}

}  // namespace

int Write_Direct(int unit, int record, const void* data, std::size_t bytes) {
    return write_direct_padded(unit, record, data, bytes, '\0');
}

int Read_Direct(int unit, int record, void* data, std::size_t bytes) {
    int status;
    Unit* u = direct_unit(unit, record, bytes, status);
    if (!u) return status;
    std::size_t got = std::fread(data, 1, bytes, u->fp);
    if (got != bytes) {
        std::clearerr(u->fp);
        if (got == 0) return IO_End;
        return fail(IO_Error_Read,
                    "Record " + std::to_string(record) + " of " + u->path + " is incomplete");
    }
    return IO_OK;
}

int Write_Direct_Text(int unit, int record, std::string_view text) {
    return write_direct_padded(unit, record, text.data(), text.size(), ' ');
}

int Read_Direct_Text(int unit, int record, std::string& text) {
    Unit* u = find_unit(unit);
    if (!u || u->options.access != File_Access::Direct)
        return fail(IO_Error_Unit,
                    "Unit " + std::to_string(unit) + " is not open for direct access");
    text.assign(static_cast<std::size_t>(u->options.record_length), ' ');
    return Read_Direct(unit, record, text.data(), text.size());
}

int Write_Stream(int unit, const void* data, std::size_t bytes) {
    int status;
    Unit* u = open_unit_of_kind(unit, File_Form::Unformatted, File_Access::Stream, status);
    if (!u) return status;
    prepare_write(*u);
    if (std::fwrite(data, 1, bytes, u->fp) != bytes) return write_fail(*u);
    return IO_OK;
}

int Read_Stream(int unit, void* data, std::size_t bytes, std::size_t* got) {
    if (got) *got = 0;
    int status;
    Unit* u = open_unit_of_kind(unit, File_Form::Unformatted, File_Access::Stream, status);
    if (!u) return status;
    prepare_read(*u);
    std::size_t n = std::fread(data, 1, bytes, u->fp);
    if (got) *got = n;
    if (n == bytes) return IO_OK;
    if (std::ferror(u->fp)) {
        std::clearerr(u->fp);
        return fail(IO_Error_Read, "Read error on " + u->path);
    }
    std::clearerr(u->fp);
    u->at_end = true;
    return IO_End;
}

std::vector<std::string> Failed_Output_Files() {
    for (auto& [n, u] : units())
        if (!u.console && u.options.action != File_Action::Read && std::fflush(u.fp) != 0)
            write_fail(u);
    return failed_files();
}

void Clear_Failed_Output_Files() {
    failed_files().clear();
}

void Set_Console_Streams(std::FILE* input, std::FILE* output) {
    console_in = input;
    console_out = output;
}

}  // namespace quarnel::runtime
