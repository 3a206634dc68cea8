#include "numerics/runtime_units.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "numerics/fixed_text.h"

namespace quarnel::runtime {

namespace {

enum class Last_Op { None, Read, Write };

struct Unit {
    std::FILE* fp = nullptr;
    std::string path;
    // A file replaced whole is written to `temporary`, beside `target` (the path, or the file
    // that a symbolic link there points to), and renamed over it when closed intact.
    std::string target;
    std::string temporary;
    // A file that did not exist is made by the unit itself, in place, so that it can be
    // followed while it is written; `created` names it (device and inode) for its removal when
    // it cannot be completed, which leaves things as they were.
    bool created = false;
    dev_t created_device = 0;
    ino_t created_inode = 0;
    // Opened while outputs are held: the temporary takes the target's place only when the
    // outputs are committed, never at a flush or at the closing.
    bool held = false;
    // Once the new file stands in the target's place while the unit still writes it (after a
    // flush or a commit), the earlier file is kept under this hidden name until the unit is
    // complete, and put back should it not be: no output is left cut.
    std::string kept;
    // A file appended to in place: its length before the unit wrote, to which a unit that
    // cannot complete cuts it back. -1 for every other file.
    off_t appended_from = -1;
    Open_Options options;
    bool scratch = false;
    bool console = false;
    bool at_end = false;        // the last read met the end of the file
    bool write_failed = false;  // a write or flush failed: the file on disk is incomplete
    int failure = 0;            // errno of the first failed transfer
    Last_Op last = Last_Op::None;
};

// Files whose output was lost since the last Clear_Failed_Output_Files, each named once.
std::vector<std::string>& failed_files() {
    static std::vector<std::string> names;
    return names;
}

// How many times a file was named lost since the program started; never cleared.
std::size_t lost_outputs = 0;

void record_failed_file(const std::string& path) {
    auto& names = failed_files();
    for (const auto& n : names)
        if (n == path) return;
    names.push_back(path);
    ++lost_outputs;
}

// Outputs held until the program commits them: while `holding`, every file replaced whole is
// written through a temporary that stays pending after its unit is closed.
bool holding = false;

struct Pending_File {
    std::string path;       // as the program named it
    std::string target;     // the file it replaces (a link followed)
    std::string temporary;  // what the program wrote
};

std::vector<Pending_File>& pending_files() {
    static std::vector<Pending_File> files;
    return files;
}

std::vector<Pending_File>::iterator find_pending(const std::string& target) {
    auto& files = pending_files();
    return std::find_if(files.begin(), files.end(),
                        [&](const Pending_File& f) { return f.target == target; });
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
    if (!u.console && !u.write_failed) {
        u.write_failed = true;
        u.failure = errno;
    }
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

namespace fs = std::filesystem;

// The file a path names once its symbolic links are followed (links to links too); a dangling
// link gives the path it points to, where the file is then created.
fs::path followed_links(fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

// A file opened to be replaced (or made new) is written beside itself and renamed over the old
// one at closing, so that a run that cannot write it completely leaves the old one whole.
// Appending, updating in place and a file of unknown status keep to the file itself: such
// files are looked at by their names while they are open.
bool replaced_whole(const Open_Options& o) {
    if (o.action == File_Action::Read || o.position == File_Position::Append) return false;
    return o.status == File_Status::Replace || o.status == File_Status::New;
}

// Devices and pipes are written as they are: there is nothing to replace, and a rename over
// them would take the node away.
bool is_special_file(const std::string& target) {
    std::error_code ec;
    const auto st = fs::status(target, ec);
    return !ec && fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st);
}

// A pipe nobody reads would block the opening for ever: it is refused instead.
std::FILE* open_special(const std::string& target, const char* mode) {
    std::error_code ec;
    if (!fs::is_fifo(target, ec)) return std::fopen(target.c_str(), mode);
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* fp = ::fdopen(fd, "wb");
    if (!fp) ::close(fd);
    return fp;
}

pid_t temporary_owner(const std::string& name, const std::string& stem);
bool process_gone(pid_t pid);

// The temporaries that killed runs left of this very file, taken away before it is written
// anew, so that they do not pile up beside it whatever program wrote them. Once per file and
// process: a folder is listed only when one of its files is first replaced.
void remove_left_temporaries_of(const fs::path& target) {
    static std::vector<std::string> swept;
    if (std::find(swept.begin(), swept.end(), target.string()) != swept.end()) return;
    swept.push_back(target.string());
    const std::string file = target.filename().string().substr(0, 200);
    if (file.empty()) return;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t owner = temporary_owner(name, file);
        // The owner's number follows the file's name directly: job.out's sweep leaves
        // job.out.bak's temporaries to that file.
        if (owner == 0 || name.compare(1 + file.size(), 1, ".") != 0 ||
            name.find('.', file.size() + 2) != name.size() - 7 || owner == ::getpid() ||
            !process_gone(owner))
            continue;
        std::error_code kind;
        if (fs::is_regular_file(fs::symlink_status(it->path(), kind))) fs::remove(it->path(), kind);
    }
}

// The temporary beside the target, with the permissions the target has, or those a new file
// gets under the umask. Its name carries the process number, so that a later run can tell the
// temporaries of a killed process from those of a live one. Sets u.temporary; null with errno
// set on failure.
std::FILE* open_temporary(Unit& u, const char* mode) {
    const fs::path target(u.target);
    remove_left_temporaries_of(target);
    // Room for the suffix within the longest file name a directory takes.
    std::string name = "." + target.filename().string().substr(0, 200) + "." +
                       std::to_string(::getpid()) + ".XXXXXX";
    std::string templ = (target.parent_path() / name).string();
    const int fd = ::mkstemp(templ.data());
    if (fd < 0) return nullptr;
    struct stat st {};
    mode_t bits = 0;
    if (::stat(u.target.c_str(), &st) == 0) {
        bits = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        bits = 0666 & ~mask;
    }
    ::fchmod(fd, bits);
    std::FILE* fp = ::fdopen(fd, mode);
    if (!fp) {
        const int saved = errno;
        ::close(fd);
        ::unlink(templ.c_str());
        errno = saved;
        return nullptr;
    }
    u.temporary = templ;
    return fp;
}

// Brings the temporary of a closed unit into place, or drops it when its content is not
// complete (or a deletion was asked for). True when the target holds what was written.
bool settle_temporary(const Unit& u, bool complete) {
    std::error_code ec;
    if (complete) {
        fs::rename(u.temporary, u.target, ec);
        if (!ec) return true;
        errno = ec.value();
    }
    const int saved = errno;
    fs::remove(u.temporary, ec);
    errno = saved;
    return false;
}

// Makes the file that does not exist yet, and only if it does not (another writer's file that
// appears meanwhile is never taken over).
std::FILE* create_new(Unit& u, File_Action action) {
    const int flags = O_CREAT | O_EXCL | (action == File_Action::Write ? O_WRONLY : O_RDWR);
    const int fd = ::open(u.target.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    ::fstat(fd, &st);
    std::FILE* fp = ::fdopen(fd, action == File_Action::Write ? "wb" : "w+b");
    if (!fp) {
        const int saved = errno;
        ::close(fd);
        ::unlink(u.target.c_str());
        errno = saved;
        return nullptr;
    }
    u.created = true;
    u.created_device = st.st_dev;
    u.created_inode = st.st_ino;
    return fp;
}

// Takes back the file the unit made, when the path still names it.
void remove_created(const Unit& u) {
    struct stat st {};
    if (u.created && ::lstat(u.target.c_str(), &st) == 0 && st.st_dev == u.created_device &&
        st.st_ino == u.created_inode)
        ::unlink(u.target.c_str());
}

// Copies what the file holds into the stream (an appended output is held as the old content
// and what the run adds). False, with errno set, when it cannot be read or written.
bool copy_content(const std::string& from, std::FILE* to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    char buffer[65536];
    bool ok = true;
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        if (std::fwrite(buffer, 1, n, to) != n) {
            ok = false;
            break;
        }
    if (std::ferror(in)) ok = false;
    const int saved = errno;
    std::fclose(in);
    errno = saved;
    return ok;
}

// A second name for the file at the target, beside it and hidden as a temporary is (so that the
// sweep of a killed run takes it away): a hard link, or where the folder's file system has none
// a copy with the file's permissions. Empty, with errno set, when neither can be made.
std::string keep_earlier(const std::string& target) {
    const fs::path t(target);
    const std::string templ_name =
        "." + t.filename().string().substr(0, 200) + "." + std::to_string(::getpid()) + ".XXXXXX";
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string name = (t.parent_path() / templ_name).string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return {};
        ::close(fd);
        ::unlink(name.c_str());
        if (::link(target.c_str(), name.c_str()) == 0) return name;
        if (errno == EEXIST) continue;
        // No hard links here: a copy of the content keeps the earlier file.
        std::FILE* out = std::fopen(name.c_str(), "wbx");
        if (!out) return {};
        struct stat st {};
        const bool copied = copy_content(target, out) && std::fflush(out) == 0 &&
                            ::stat(target.c_str(), &st) == 0 &&
                            ::fchmod(fileno(out), st.st_mode & 07777) == 0;
        const int saved = errno;
        if (std::fclose(out) == 0 && copied) return name;
        ::unlink(name.c_str());
        errno = saved;
        return {};
    }
    errno = EEXIST;
    return {};
}

// Puts the earlier file that `kept` holds back in the target's place, over what a unit that
// could not complete left there. False, with errno set, when it cannot.
bool restore_kept(const Unit& u) {
    std::error_code ec;
    fs::rename(u.kept, u.target, ec);
    if (!ec) return true;
    errno = ec.value();
    return false;
}

// Gives a file appended to in place the length it had before the unit wrote. True when done.
bool cut_back_appended(const Unit& u) {
    return u.appended_from >= 0 && ::truncate(u.path.c_str(), u.appended_from) == 0;
}

// Brings the temporary of an open unit into the target's place, where the unit goes on writing
// (a listing followed while a run goes, a file read by its name while its unit is open), the
// earlier file kept until the unit completes. A file that no file stood for is the unit's own
// from here on, as one it made in place: should it not be completed, it is taken away. Where the
// earlier file cannot be kept meanwhile, the unit stays on its temporary, which takes its place
// at the closing. False, with errno set, when the temporary cannot be moved.
bool bring_into_place(Unit& u) {
    struct stat before {};
    const bool earlier = ::lstat(u.target.c_str(), &before) == 0;
    if (earlier && !S_ISREG(before.st_mode)) return true;
    std::string kept;
    if (earlier && (kept = keep_earlier(u.target)).empty()) return true;
    std::error_code ec;
    fs::rename(u.temporary, u.target, ec);
    if (ec) {
        if (!kept.empty()) ::unlink(kept.c_str());
        errno = ec.value();
        return false;
    }
    u.temporary.clear();
    u.kept = kept;
    struct stat st {};
    if (!earlier && ::fstat(fileno(u.fp), &st) == 0) {
        u.created = true;
        u.created_device = st.st_dev;
        u.created_inode = st.st_ino;
    }
    return true;
}

// An output of a program that holds its outputs: always through a temporary, also where no
// file stands yet, so that nothing appears before the program commits it.
std::FILE* open_held(Unit& u, const Open_Options& options, const char* mode) {
    std::error_code ec;
    const bool exists = fs::is_regular_file(u.target, ec);
    if (exists && ::access(u.target.c_str(), W_OK) != 0) return nullptr;
    std::FILE* fp = open_temporary(u, mode);
    if (!fp) return nullptr;
    if (options.position == File_Position::Append && exists && !copy_content(u.target, fp)) {
        const int saved = errno;
        std::fclose(fp);
        ::unlink(u.temporary.c_str());
        u.temporary.clear();
        errno = saved;
        return nullptr;
    }
    u.held = true;
    return fp;
}

}  // namespace

// A write beyond the process's file-size limit (ulimit -f) would end the process by SIGXFSZ,
// naming nothing and leaving its temporaries; ignored, it fails as a write to a full disk does,
// and the file is named like every lost output. A handler the program set stays.
void Take_File_Size_Limit_As_Write_Error() {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
        now.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

namespace {

// Opens the unit's file as the options ask, through a temporary where it is replaced whole;
// `used` learns the action the file was opened for. Null, with errno set, on failure.
std::FILE* open_file(Unit& u, Open_Options& used, bool exists) {
    const Open_Options options = used;
    if (options.action != File_Action::Read) Take_File_Size_Limit_As_Write_Error();
    const char* output_mode = options.action == File_Action::Write ? "wb" : "w+b";
    if (options.action != File_Action::Read && is_special_file(u.target))
        return open_special(u.target, output_mode);
    if (holding && options.action != File_Action::Read &&
        (replaced_whole(options) || options.position == File_Position::Append))
        return open_held(u, options, output_mode);
    if (replaced_whole(options)) {
        if (!File_Exists(u.target)) return create_new(u, options.action);
        // A file we may not write stays refused, as it would be written in place.
        if (::access(u.target.c_str(), W_OK) != 0) return nullptr;
        std::FILE* fp = open_temporary(u, output_mode);
        // A folder that takes no new file may still let its files be rewritten.
        if (!fp && (errno == EACCES || errno == EPERM))
            fp = std::fopen(u.target.c_str(), fopen_mode(options, exists));
        return fp;
    }
    std::FILE* fp = std::fopen(u.path.c_str(), fopen_mode(options, exists));
    // With no action asked for, an existing file we may not write is opened for reading, as
    // the classic run time does: control and data files on read-only media stay usable.
    if (!fp && exists && options.action == File_Action::ReadWrite && errno != ENOENT &&
        options.status != File_Status::Replace) {
        used.action = File_Action::Read;
        fp = std::fopen(u.path.c_str(), "rb");
    }
    return fp;
}

// Closes the unit's stream and, for a file written through a temporary, brings it into place
// when complete (and no deletion was asked for). IO_OK, or the failure with IO_Message set and
// the file named among the lost outputs.
int finish_file(Unit& u, bool delete_file) {
    if (std::ferror(u.fp) && !u.write_failed) {
        u.write_failed = true;
        u.failure = EIO;
    }
    if (u.write_failed) record_failed_file(u.path);
    const bool closed = std::fclose(u.fp) == 0;
    const int close_errno = errno;
    if (u.held && closed && !u.write_failed && !delete_file) {
        pending_files().push_back({u.path, u.target, u.temporary});
        return IO_OK;
    }
    if (!u.temporary.empty()) {
        const bool complete = closed && !u.write_failed;
        if (settle_temporary(u, complete && !delete_file) || delete_file) return IO_OK;
        record_failed_file(u.path);
        const int reason = u.write_failed ? u.failure : closed ? errno : close_errno;
        return fail(IO_Error_Write, "Cannot write " + u.path + " (" + std::strerror(reason) +
                                        "): the file is left as it was");
    }
    const bool complete = closed && !u.write_failed;
    // The earlier file, kept while the new one was written in its place, goes once the new one
    // is complete (or the file is deleted), and comes back when it is not.
    bool restored = false;
    if (!u.kept.empty()) {
        if (complete || delete_file)
            ::unlink(u.kept.c_str());
        else
            restored = restore_kept(u);
    }
    if (delete_file || u.scratch) return IO_OK;
    if (!complete) {
        record_failed_file(u.path);
        const int reason = u.write_failed ? u.failure : close_errno;
        const std::string why = " (" + std::string(std::strerror(reason)) + ")";
        if (restored || cut_back_appended(u))
            return fail(IO_Error_Write,
                        "Cannot write " + u.path + why + ": the file is left as it was");
        if (!u.kept.empty())
            return fail(IO_Error_Write,
                        "Cannot write " + u.path + why + ": the earlier file is kept as " + u.kept);
        if (u.created) {
            remove_created(u);
            return fail(IO_Error_Write, "Cannot write " + u.path + why + ": the file is not made");
        }
        if (!closed)
            return fail(IO_Error_Write, "Cannot close " + u.path + ": " + std::strerror(reason));
        return fail(IO_Error_Write, "Output to " + u.path + " was lost");
    }
    return IO_OK;
}

// Sends what a unit holds to its file. A file written through a temporary takes its place here
// when everything written so far reached the disk, and is written in place from then on: what a
// program flushes, it wants seen (a listing followed while a run goes on, a file read by name
// after the run while its unit is still open).
int flush_file(Unit& u) {
    if (std::fflush(u.fp) != 0) return write_fail(u);
    if (u.held || u.temporary.empty() || u.write_failed || std::ferror(u.fp)) return IO_OK;
    if (!bring_into_place(u)) return write_fail(u);
    return IO_OK;
}

// Units still open when the program ends are closed as Close_All_Units would close them, so
// that what they hold reaches its files.
// Outputs still held then belong to a run that never committed them: they are dropped.
void close_units_at_exit() {
    Close_All_Units();
    Discard_Outputs();
}

// Brings a held output into place. False, with the file named among the lost outputs, when it
// cannot take its place; its temporary is then dropped.
bool commit_pending(const Pending_File& f) {
    std::error_code ec;
    fs::rename(f.temporary, f.target, ec);
    if (!ec) return true;
    fs::remove(f.temporary, ec);
    record_failed_file(f.path);
    return false;
}

// Brings the temporary of an open held unit into place; the unit writes in place from then on,
// or, where the earlier file cannot be kept meanwhile, on its temporary until it is closed.
bool commit_open(Unit& u) {
    u.held = false;
    if (std::fflush(u.fp) != 0) {
        write_fail(u);
        return false;
    }
    if (u.write_failed) return false;
    if (bring_into_place(u)) return true;
    write_fail(u);
    return false;
}

// The process that a temporary's name gives, or 0 when the name is not one of a temporary
// made by this run time for a file whose name begins with `stem`: "." + file name + "." +
// process number + "." + six characters.
pid_t temporary_owner(const std::string& name, const std::string& stem) {
    if (name.size() < stem.size() + 10 || name[0] != '.' || name.compare(1, stem.size(), stem) != 0)
        return 0;
    const std::size_t random_dot = name.size() - 7;
    if (name[random_dot] != '.') return 0;
    const std::size_t pid_dot = name.rfind('.', random_dot - 1);
    if (pid_dot == std::string::npos || pid_dot < stem.size() + 1 || pid_dot + 1 == random_dot)
        return 0;
    pid_t pid = 0;
    for (std::size_t i = pid_dot + 1; i < random_dot; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || pid > 99999999) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Whether the process is gone: a process we may not signal still lives.
bool process_gone(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int Open_Unit(int unit, std::string_view path_view, const Open_Options& options) {
    if (is_console(unit))
        return fail(IO_Error_Open, "Unit " + std::to_string(unit) + " is the console");
    if (Unit_Is_Open(unit)) Close_Unit(unit);
    static const bool closing_registered = std::atexit(close_units_at_exit) == 0;
    (void)closing_registered;
    std::string path(Trimmed(path_view));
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
    if (Directory_Exists(path)) return fail(IO_Error_Open, "Not a file but a directory: " + path);
    bool exists = File_Exists(path);
    if (options.status == File_Status::Old && !exists)
        return fail(IO_Error_Open, "File not found: " + path);
    if (options.status == File_Status::New && exists)
        return fail(IO_Error_Open, "File already exists: " + path);
    Unit u;
    u.path = path;
    u.target = scratch ? path : followed_links(path).string();
    Open_Options used = options;
    std::FILE* fp = nullptr;
    bool appended_in_place = false;
    const auto pending = scratch ? pending_files().end() : find_pending(u.target);
    if (pending != pending_files().end() && !replaced_whole(options)) {
        // A held output read again or added to: the run sees what it wrote, which stays held.
        fp = std::fopen(pending->temporary.c_str(), options.action == File_Action::Read ? "rb"
                                                    : options.position == File_Position::Append
                                                        ? "ab"
                                                        : "r+b");
    } else {
        if (pending != pending_files().end()) {
            // Written anew: what was held before is superseded.
            std::error_code ec;
            fs::remove(pending->temporary, ec);
            pending_files().erase(pending);
        }
        fp = scratch ? std::fopen(path.c_str(), fopen_mode(options, exists))
                     : open_file(u, used, exists);
        appended_in_place = !scratch && options.position == File_Position::Append &&
                            used.action != File_Action::Read;
    }
    if (!fp) return fail(IO_Error_Open, "Cannot open file " + path + ": " + errno_text());
    if (options.position == File_Position::Append) std::fseek(fp, 0, SEEK_END);
    // A file appended to in place can be given back its earlier length.
    struct stat st {};
    if (appended_in_place && u.temporary.empty() && ::fstat(fileno(fp), &st) == 0 &&
        S_ISREG(st.st_mode))
        u.appended_from = st.st_size;
    u.fp = fp;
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
    const int status = finish_file(u, delete_file);
    // Deleting takes files only: a device or a link named as a unit's file stays.
    std::error_code ec;
    if (u.scratch || (delete_file && fs::is_regular_file(fs::symlink_status(u.path, ec))))
        fs::remove(u.path, ec);
    return status;
}

int Replace_File(std::string_view path_view, std::string_view bytes) {
    Unit u;
    u.path = std::string(Trimmed(path_view));
    if (u.path.empty()) return fail(IO_Error_Open, "No file name given");
    if (Directory_Exists(u.path))
        return fail(IO_Error_Open, "Not a file but a directory: " + u.path);
    if (Unit_Of_File(u.path) >= 0)
        return fail(IO_Error_Open, "File " + u.path + " is open on a unit");
    u.target = followed_links(u.path).string();
    u.options.status = File_Status::Replace;
    u.options.action = File_Action::Write;
    u.fp = open_file(u, u.options, File_Exists(u.path));
    if (!u.fp) return fail(IO_Error_Open, "Cannot open file " + u.path + ": " + errno_text());
    if (std::fwrite(bytes.data(), 1, bytes.size(), u.fp) != bytes.size() ||
        std::fflush(u.fp) != 0) {
        u.write_failed = true;
        u.failure = errno;
    }
    return finish_file(u, false);
}

int Abandon_Unit(int unit) {
    auto& t = units();
    auto it = t.find(unit);
    if (it == t.end() || it->second.console) return IO_OK;
    Unit u = std::move(it->second);
    t.erase(it);
    std::fclose(u.fp);
    if (!u.temporary.empty()) settle_temporary(u, false);
    if (!u.kept.empty()) restore_kept(u);
    cut_back_appended(u);
    remove_created(u);
    if (u.scratch) {
        std::error_code ec;
        fs::remove(u.path, ec);
    }
    return IO_OK;
}

void Close_All_Units() {
    std::vector<int> open;
    for (auto& [n, u] : units())
        if (!u.console) open.push_back(n);
    for (int n : open) Close_Unit(n);
}

void Hold_Outputs() {
    // A new run of the process begins: what an earlier one left held (a run that returned
    // without committing or dropping its outputs) is dropped, as it would be at the end of its
    // process, so that it cannot fail this run's commit.
    Discard_Outputs();
    holding = true;
}

bool Outputs_Held() {
    return holding;
}

int Commit_Outputs() {
    holding = false;
    bool complete = true;
    for (auto& [n, u] : units())
        if (!u.console && u.held && !commit_open(u)) complete = false;
    std::vector<Pending_File> files;
    files.swap(pending_files());
    for (const Pending_File& f : files)
        if (!commit_pending(f)) complete = false;
    if (!complete) return fail(IO_Error_Write, "Held outputs could not all take their place");
    return IO_OK;
}

int Commit_Output(std::string_view path_view) {
    const std::string path(Trimmed(path_view));
    const std::string target = followed_links(path).string();
    for (auto& [n, u] : units())
        if (!u.console && u.held && u.target == target)
            return commit_open(u) ? IO_OK
                                  : fail(IO_Error_Write,
                                         "Cannot write " + u.path + ": the file is left as it was");
    const auto f = find_pending(target);
    if (f == pending_files().end()) return IO_OK;
    const Pending_File file = *f;
    pending_files().erase(f);
    if (commit_pending(file)) return IO_OK;
    return fail(IO_Error_Write, "Cannot write " + file.path + ": the file is left as it was");
}

void Discard_Outputs() {
    holding = false;
    std::vector<int> open;
    for (auto& [n, u] : units())
        if (!u.console && u.held) open.push_back(n);
    for (int n : open) Abandon_Unit(n);
    std::error_code ec;
    for (const Pending_File& f : pending_files()) fs::remove(f.temporary, ec);
    pending_files().clear();
}

int Remove_Left_Temporaries(std::string_view job) {
    const fs::path code{std::string(Trimmed(job))};
    const std::string stem = code.filename().string();
    if (stem.empty()) return 0;
    const fs::path folder = code.has_parent_path() ? code.parent_path() : fs::path(".");
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t owner = temporary_owner(name, stem);
        if (owner == 0 || owner == ::getpid() || !process_gone(owner)) continue;
        std::error_code kind;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), kind))) continue;
        if (fs::remove(it->path(), kind)) ++removed;
    }
    return removed;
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
        if (u.path == path || std::filesystem::equivalent(u.path, path, ec) ||
            (!u.temporary.empty() && std::filesystem::equivalent(u.target, path, ec)))
            return n;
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
    if (std::filesystem::is_regular_file(std::string(path), ec)) return true;
    return !pending_files().empty() &&
           find_pending(followed_links(std::string(path)).string()) != pending_files().end();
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
    // The line is taken up to its line feed in one call, which finds the feed in the stream's
    // buffer, rather than a character at a time; the buffer is kept for the next line.
    struct Line_Buffer {
        char* text = nullptr;
        std::size_t capacity = 0;
        ~Line_Buffer() { std::free(text); }
    };
    thread_local Line_Buffer buffer;
    errno = 0;
    const ssize_t taken = ::getdelim(&buffer.text, &buffer.capacity, '\n', u->fp);
    if (taken < 0 && errno == ENOMEM)
        return fail(IO_Error_Read, "No memory for a line of " + u->path);
    const bool any = taken > 0;
    if (any) {
        std::size_t length = static_cast<std::size_t>(taken);
        if (buffer.text[length - 1] == '\n') --length;
        line.assign(buffer.text, length);
    }
    // A file saved with a UTF-8 byte-order mark reads as the same file without it, as CRLF ends
    // read as LF: the three bytes are no text of its first line.
    if (line.starts_with(Utf8_Byte_Order_Mark) && !u->console && std::ftell(u->fp) == taken)
        line.erase(0, Utf8_Byte_Order_Mark.size());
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

bool Scan_Line_Lengths_Left(int unit, const std::function<void(std::size_t)>& each) {
    int status;
    Unit* u = open_unit_of_kind(unit, File_Form::Formatted, File_Access::Sequential, status);
    if (!u || u->console) return false;
    prepare_read(*u);
    const long start = std::ftell(u->fp);
    if (start < 0) return false;
    char chunk[1 << 16];
    std::size_t length = 0;
    bool open_line = false;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, u->fp);
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                each(length);
                length = 0;
                open_line = false;
            } else {
                ++length;
                open_line = true;
            }
        }
        if (got < sizeof chunk) break;
    }
    if (open_line) each(length);
    std::clearerr(u->fp);
    // The reading goes on from where it was, the end of the file not yet met.
    return std::fseek(u->fp, start, SEEK_SET) == 0;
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
    return flush_file(*u);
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
        if (!u.console && u.options.action != File_Action::Read) flush_file(u);
    return failed_files();
}

void Clear_Failed_Output_Files() {
    failed_files().clear();
}

std::size_t Lost_Output_Count() {
    Failed_Output_Files();
    return lost_outputs;
}

bool Console_Pause_Wanted() {
    return std::getenv("MARLINDE_NO_PAUSE") == nullptr &&
           ::isatty(::fileno(console_stream(Console_Input_Unit))) == 1;
}

int Console_Input_Descriptor() {
    return ::fileno(console_stream(Console_Input_Unit));
}

void Set_Console_Streams(std::FILE* input, std::FILE* output) {
    console_in = input;
    console_out = output;
}

}  // namespace quarnel::runtime
