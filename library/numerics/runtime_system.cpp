/*
 * Answers questions about the clock, environment and command line straight from the system, finds
 * runnable programs and starts them with posix_spawnp. The two starters share one pattern: collect
 * ended background children, refuse an empty command, build a null-terminated pointer array,
 * spawn, then turn the wait status into an exit code or -1 with Process_Message set. Two lists
 * live for the whole process, the stored arguments and the process numbers of unwaited children,
 * and neither is guarded by a lock. Set_Command_Line has to run before the argument queries give
 * anything but zero or empty text.
 */
#include "numerics/runtime_system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "numerics/fixed_text.h"

extern char** environ;

namespace quarnel::runtime {

namespace {
std::vector<std::string>& arguments() {
    static std::vector<std::string> args;
    return args;
}

// Programs started without waiting, collected once they have ended; other children of the
// program are left to whoever started them.
std::vector<pid_t>& unwaited() {
    static std::vector<pid_t> pids;
    return pids;
}

void collect_ended_programs() {
    auto& pids = unwaited();
    // With WNOHANG, waitpid gives 0 while the child still runs, so only those numbers stay listed.
    // A collected child (its own number) and one that can no longer be waited for (-1) both leave
    // the list.
    std::erase_if(pids, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}
}  // namespace

double Cpu_Time() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}

double Elapsed_Seconds() {
    // The origin is the first reading: the program's start, as the first one is taken then.
    static const auto origin = std::chrono::steady_clock::now();
    // The static origin is set before this second reading, so even the first call cannot come out
    // negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

Date_Time Local_Date_Time() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    Date_Time d;
    // The tm fields count years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes
    // January 2024.
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    // Taken from the same reading as the seconds, so both describe one instant: 5345 ms since the
    // epoch leaves 345.
    d.millisecond =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return d;
}

std::string Get_Environment(std::string_view name) {
    // A string_view need not end in a null character, which getenv requires, hence the copy.
    const char* v = std::getenv(std::string(name).c_str());
    return v ? std::string(v) : std::string();
}

std::string Executable_Directory() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

namespace {

// Follows symbolic links and accepts a regular file with at least one of the three execute bits
// set. File system errors count as not runnable instead of throwing.
bool runnable(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    return fs::is_regular_file(file, ec) &&
           (fs::status(file, ec).permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                                  fs::perms::others_exec)) != fs::perms::none;
}

}  // namespace

std::string Find_Program_On_Path(std::string_view name) {
    const std::string n(Trimmed(name));
    if (n.empty()) return {};
    if (n.find('/') != std::string::npos) return runnable(n) ? n : std::string();
    const std::string path = Get_Environment("PATH");
    // The bound is <= so that a trailing colon still yields its empty last entry: for "/a:" the
    // second round starts at 3, equal to the size, and takes the working folder.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::filesystem::path folder = path.substr(start, end - start);
        // An empty entry is the working folder, as the system's own search takes it.
        const std::filesystem::path file =
            (folder.empty() ? std::filesystem::path(".") : folder) / n;
        if (runnable(file)) return file.string();
        start = end + 1;
    }
    return {};
}

std::string Find_Suite_Program(std::string_view name, const std::string& own_folder) {
    const std::string n(Trimmed(name));
    if (n.empty() || n.find('/') != std::string::npos) return Find_Program_On_Path(n);
    if (!own_folder.empty()) {
        namespace fs = std::filesystem;
        fs::path own(own_folder);
        // A path ending in a slash has an empty filename; without dropping the slash, parent_path
        // below would give the same folder instead of the one above it.
        if (own.filename().empty()) own = own.parent_path();
        // For own folder /b/programs/one and name two, this tries /b/programs/one/two, then
        // /b/programs/two/two.
        for (const fs::path& file : {own / n, own.parent_path() / n / n})
            if (runnable(file)) return file.string();
        // The build gives some programs a name of their own beside their folder's
        // (programs/tervisk/tervisk-2006): any folder of the build's programs may hold it. Only
        // a build's programs folder is searched so: an installation's prefix is not.
        const fs::path programs = own.parent_path();
        if (programs.filename() == "programs") {
            std::error_code ec;
            std::vector<fs::path> folders;
            for (fs::directory_iterator it(programs, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_directory(ec)) folders.push_back(it->path());
            // Directory iteration has no defined order; sorting makes the same folder win each
            // time when several hold the name.
            std::sort(folders.begin(), folders.end());
            for (const fs::path& folder : folders)
                if (runnable(folder / n)) return (folder / n).string();
        }
    }
    return Find_Program_On_Path(n);
}

void Set_Command_Line(int argc, const char* const* argv) {
    auto& a = arguments();
    a.assign(argv, argv + argc);
}

int Command_Argument_Count() {
    return arguments().empty() ? 0 : static_cast<int>(arguments().size()) - 1;
}

std::string Get_Command_Argument(int n) {
    const auto& a = arguments();
    return n >= 0 && n < static_cast<int>(a.size()) ? a[n] : std::string();
}

int Start_Process(const std::vector<std::string>& argv, Start_Mode mode) {
    collect_ended_programs();
    if (argv.empty() || argv[0].empty()) {
        Process_Message = "No program to start";
        return -1;
    }
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which must stay unchanged until the spawn
    // returns.
    for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (mode == Start_Mode::Hidden_Wait) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself rather than setting errno, so rc is what
    // strerror gets.
    if (rc != 0) {
        Process_Message = "Cannot start " + argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    if (mode == Start_Mode::Shown_No_Wait) {
        unwaited().push_back(pid);
        return 0;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handler may interrupt the wait while the child still runs; only other errors
        // end it.
        if (errno != EINTR) {
            Process_Message = "Lost track of " + argv[0];
            return -1;
        }
    }
    // Exit codes lie in 0 to 255, so they never collide with -1, which here means the program was
    // ended by a signal.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    Process_Message = argv[0] + " ended abnormally";
    return -1;
}

int Run_Process_To_File(const std::vector<std::string>& argv, const std::string& output_file,
                        double timeout_seconds) {
    collect_ended_programs();
    if (argv.empty() || argv[0].empty()) {
        Process_Message = "No program to start";
        return -1;
    }
    // O_CLOEXEC keeps this descriptor out of the child, while the duplicate made on standard
    // output stays open across the exec.
    int fd = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Process_Message = "Cannot write " + output_file + ": " + std::strerror(errno);
        return -1;
    }
    std::vector<char*> args;
    for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy by now; closing before rc is tested covers the failed start too.
    close(fd);
    if (rc != 0) {
        Process_Message = "Cannot start " + argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    // A negative timeout counts as zero. The loop looks at the child before the deadline, so even
    // then a program that has already ended gets its exit code returned.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(std::max(timeout_seconds, 0.0));
    int status = 0;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            Process_Message = "Lost track of " + argv[0];
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // The killed child must still be waited for, or it would remain as a zombie.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            Process_Message = argv[0] + " did not end in time";
            return -1;
        }
        std::this_thread::sleep_for(pause);
        // The pause doubles from 200 microseconds through 12800 and then stays at 20000, so short
        // programs are noticed quickly and long ones cost little polling.
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    Process_Message = argv[0] + " ended abnormally";
    return -1;
}

}  // namespace quarnel::runtime
