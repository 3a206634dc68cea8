// The installation as a user makes it: `cmake --install` of this build into a scratch prefix,
// then the installed programs run from there with the source and the build trees out of their
// reach. Each run has the search path /usr/bin:/bin, no MARLINDE and a home of its own, and,
// where the system grants one, a mount namespace of its own in which both trees are empty
// folders, as if renamed away. Every program of the build is installed by every name the build
// gives it and answers --version; layrex finds its scattering-factor table in the installation;
// marl refines the garnet example in a folder whose path holds a dot; tervisk, offscreen,
// starts the installed ondrel from its menu (the start hook, hook/start_hook.cpp, chooses the
// item and records which executables ran).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_limits.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;

using console_test::Read_File;
using console_test::Write_File;

struct Outcome {
    int status = -1;  // the exit status; -1 when the program did not end by itself in time
    std::string output;
};

bool Write_Whole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// In a child before it runs the program: a mount namespace of its own, its mounts private so
// that nothing reaches the system's, with an empty read-only folder over each tree. Where the
// process may not make a mount namespace by itself, a user namespace that maps its own user
// brings one. False when the system refuses either; nothing is then mounted.
bool Hide_Trees(const std::vector<std::string>& trees) {
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!Write_Whole("/proc/self/setgroups", "deny") ||
            !Write_Whole("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !Write_Whole("/proc/self/gid_map", gid + " " + gid + " 1"))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    for (const std::string& tree : trees)
        if (::mount("none", tree.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=4k") !=
            0)
            return false;
    return true;
}

// The trees to hide: the build's first, since the source tree may hold it.
const std::vector<std::string> Trees = {BUILD_DIR, SOURCE_DIR};

// Runs `argv` in `folder` with exactly `environment`, its console input empty, in a process group
// of its own (which also holds what it starts); with `hidden`, the trees are out of its reach
// first (status 125 when they cannot be). Each process is given `cpu_seconds` of CPU time, with
// a guard on the clock for one that waits without end (support/child_limits.h), after which
// what is still running is killed: a limit on the clock failed runs that were working on a
// machine busy with other work.
Outcome Run_Process(const std::vector<std::string>& argv, const fs::path& folder,
                    const std::vector<std::string>& environment, bool hidden,
                    int cpu_seconds = 60) {
    const child_limits::Limits limits = child_limits::For_Cpu(cpu_seconds);
    Outcome o;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return o;
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::dup2(pipe_ends[1], STDERR_FILENO);
        ::close(pipe_ends[0]);
        if (hidden && !Hide_Trees(Trees)) {
            static const char note[] = "the trees cannot be hidden\n";
            if (::write(STDERR_FILENO, note, sizeof note - 1) < 0) ::_exit(124);
            ::_exit(125);
        }
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        child_limits::Limit_Cpu_Time(limits.cpu_seconds);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    const child_limits::Guard guard(limits.guard_seconds);
    pollfd p{pipe_ends[0], POLLIN, 0};
    char buffer[4096];
    bool late = false;
    for (;;) {
        if (guard.passed()) {
            ::kill(-pid, SIGKILL);
            late = true;
            break;
        }
        if (::poll(&p, 1, guard.milliseconds_left()) <= 0) continue;
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        o.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    const child_limits::Ending end = child_limits::Reap(pid, late);
    o.status = end.exit_status();
    if (const std::string note = end.note(limits); !note.empty())
        o.output += "\n(" + argv[0] + " did not end by itself: " + note + ")";
    return o;
}

bool Runnable(const fs::path& file) {
    return ::access(file.c_str(), X_OK) == 0 && fs::is_regular_file(file);
}

// The programs of the build by every name it gives them: programs/<name>/<name>, and the links
// to it beside it (tervisk-2006), not the build's own tools there (layrex_sfc).
std::set<std::string> Built_Programs() {
    std::set<std::string> names;
    for (const auto& folder : fs::directory_iterator(fs::path(BUILD_DIR) / "programs")) {
        const std::string name = folder.path().filename().string();
        const fs::path program = folder.path() / name;
        if (!folder.is_directory() || !Runnable(program)) continue;
        names.insert(name);
        for (const auto& e : fs::directory_iterator(folder.path()))
            if (e.is_symlink() && fs::equivalent(e.path(), program))
                names.insert(e.path().filename().string());
    }
    return names;
}

// The value after `label` on the first line of `text` that holds it; NaN when there is none.
double Number_After(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return std::nan("");
    std::istringstream in(text.substr(at + label.size()));
    double value = std::nan("");
    in >> value;
    return value;
}

class Installation : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The dot in the folder's name is the one a user's folder may hold (jobs.v2, ~/.local).
        root_ = fs::temp_directory_path() / ("marlinde.install." + std::to_string(::getpid()));
        fs::remove_all(root_);
        prefix_ = root_ / "prefix";
        for (const char* folder : {"home", "tmp", "run"}) fs::create_directories(root_ / folder);
        fs::permissions(root_ / "run", fs::perms::owner_all);
        // The libraries whose allocations the windowed tests' main program suppresses too.
        Write_File(root_ / "qt.supp",
                   "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n"
                   "leak:libqoffscreen.so\nleak:libfontconfig.so\n");
        const Outcome o =
            Run_Process({CMAKE_PROGRAM, "--install", BUILD_DIR, "--prefix", prefix_.string()},
                        root_, Environment(), false, 120);
        install_status_ = o.status;
        install_output_ = o.output;
#ifdef INSTALL_WINDOWED
        // Out of the trees, so that a program it is loaded into reaches it.
        fs::copy_file(START_HOOK, root_ / "start_hook.so");
#endif
        // 1 where the build tree is out of reach, 125 where the system grants no namespace (or
        // the scratch folder lies in a tree, which would be hidden too).
        const auto inside = [](const fs::path& tree) {
            const std::string up = fs::relative(root_, tree).string();
            return up != ".." && up.rfind("../", 0) != 0;
        };
        probe_status_ =
            std::any_of(Trees.begin(), Trees.end(), inside)
                ? 125
                : Run_Process({"/usr/bin/test", "-e", std::string(BUILD_DIR) + "/CMakeCache.txt"},
                              root_, Environment(), true)
                      .status;
        hidden_ = probe_status_ == 1;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void SetUp() override {
        ASSERT_EQ(install_status_, 0) << install_output_;
        ASSERT_TRUE(probe_status_ == 1 || probe_status_ == 125) << probe_status_;
        if (!hidden_)
            std::printf(
                "No mount namespace to hide the trees in: the installed programs run "
                "with the build tree in place, on the search path /usr/bin:/bin alone\n");
    }

    // What every run is given: nothing of the environment the test runs in but the sanitizers'
    // settings (a sanitizer build's programs are instrumented too).
    static std::vector<std::string> Environment() {
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + (root_ / "home").string(),
                                        "TMPDIR=" + (root_ / "tmp").string(), "LANG=C.UTF-8"};
        const auto with = [](const char* name, const std::string& more) {
            const char* value = std::getenv(name);
            return name + std::string("=") + (value ? std::string(value) + ":" : "") + more;
        };
        if (const char* value = std::getenv("UBSAN_OPTIONS"))
            env.push_back("UBSAN_OPTIONS=" + std::string(value));
        // The start hook comes before the sanitizers' run time in the list of libraries, and
        // what Qt's own libraries keep until the end is no leak of the program's.
        env.push_back(with("ASAN_OPTIONS", "verify_asan_link_order=0"));
        env.push_back(with("LSAN_OPTIONS", "suppressions=" + (root_ / "qt.supp").string()));
        return env;
    }

    static Outcome Run_Installed(const std::string& program, const std::vector<std::string>& args,
                                 const fs::path& folder,
                                 std::vector<std::string> env = Environment()) {
        std::vector<std::string> argv{(prefix_ / "bin" / program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return Run_Process(argv, folder, env, hidden_);
    }

    // A folder of the test's own for a job, with a dot in its path.
    static fs::path Job_Folder(const std::string& name) {
        const fs::path folder = root_ / "jobs.v2" / name;
        fs::create_directories(folder);
        return folder;
    }

    static fs::path root_, prefix_;
    static int install_status_, probe_status_;
    static std::string install_output_;
    static bool hidden_;
};

fs::path Installation::root_, Installation::prefix_;
int Installation::install_status_ = -1;
int Installation::probe_status_ = -1;
std::string Installation::install_output_;
bool Installation::hidden_ = false;

TEST_F(Installation, EveryProgramOfTheBuildAndItsDataAreInstalledAndRun) {
    const std::set<std::string> built = Built_Programs();
    // What the other tests run, so that the list is the build's.
    for (const char* name : {"marl", "layrex"}) EXPECT_EQ(built.count(name), 1u) << name;
#ifdef INSTALL_WINDOWED
    for (const char* name : {"tervisk", "tervisk-2006", "ondrel"})
        EXPECT_EQ(built.count(name), 1u) << name;
#endif
    std::set<std::string> installed;
    for (const auto& e : fs::directory_iterator(prefix_ / "bin"))
        if (Runnable(e.path())) installed.insert(e.path().filename().string());
    EXPECT_EQ(installed, built);
    for (const std::string& name : installed) {
        const Outcome o = Run_Installed(name, {"--version"}, root_);
        EXPECT_EQ(o.status, 0) << name << ": " << o.output;
        EXPECT_NE(o.output.find(name == "tervisk-2006" ? "tervisk" : name), std::string::npos)
            << name << ": " << o.output;
    }
    const fs::path table = prefix_ / "share" / "marlinde" / "data.sfc";
    ASSERT_TRUE(fs::is_regular_file(table));
    EXPECT_EQ(Read_File(table), Read_File(fs::path(BUILD_DIR) / "programs/layrex/data.sfc"));
}

// layrex finds its table in the installation's share/marlinde, with no setting and none in its
// working folder.
TEST_F(Installation, LayrexFindsItsTableInTheInstallation) {
    const fs::path folder = Job_Folder("layrex");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "layrex" / "cu_faults.lrx", folder / "cu_faults.lrx");
    const Outcome o = Run_Installed("layrex", {"cu_faults.lrx"}, folder);
    ASSERT_EQ(o.status, 0) << o.output;
    // The title, then the scan (30 to 120 degrees in steps of 0.02) and its 4501 counts.
    std::istringstream pattern(Read_File(folder / "cu_faults1.dat"));
    std::string title;
    std::getline(pattern, title);
    double from = 0, step = 0, to = 0;
    pattern >> from >> step >> to;
    EXPECT_NEAR(from, 30.0, 1e-6);
    EXPECT_NEAR(step, 0.02, 1e-6);
    EXPECT_NEAR(to, 120.0, 1e-6);
    int counts = 0;
    for (double count = 0; pattern >> count; ++counts) EXPECT_GE(count, 0.0);
    EXPECT_TRUE(pattern.eof());
    EXPECT_EQ(counts, 4501);
}

// The garnet refinement runs to its end from the installation. Its published starting model
// lies far from the fit: the refined profile R of the summary is that of a converged fit
// (4.37 % when this was written, below 5 % whatever the path taken).
TEST_F(Installation, MarlRefinesTheGarnetExample) {
    const fs::path folder = Job_Folder("garnet");
    for (const char* file : {"garnet.zid", "garnet.raw"})
        fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / file, folder / file);
    const Outcome o = Run_Installed("marl", {"garnet"}, folder);
    ASSERT_EQ(o.status, 0) << o.output;
    for (const char* file : {"garnet.out", "garnet.sum", "garnet.prf"})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    const double rwp = Number_After(Read_File(folder / "garnet.sum"), "Rwp:");
    EXPECT_GT(rwp, 3.0);
    EXPECT_LT(rwp, 5.0);
}

#ifdef INSTALL_WINDOWED
// Each line of the start hook's record as "<event> <executable>" (the process number left out),
// and the process numbers of the programs started from `executable`.
std::vector<std::string> Events(const std::string& lines, const std::string& executable,
                                std::vector<pid_t>& started) {
    std::vector<std::string> events;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const std::size_t exe = line.rfind(' ');
        const std::size_t pid = exe == std::string::npos ? exe : line.rfind(' ', exe - 1);
        if (pid == std::string::npos) {
            events.push_back(line);
            continue;
        }
        events.push_back(line.substr(0, pid) + " " + line.substr(exe + 1));
        if (line.rfind("started ", 0) == 0 && line.substr(exe + 1) == executable)
            started.push_back(std::stoi(line.substr(pid + 1, exe - pid - 1)));
    }
    return events;
}

// tervisk's "Run ondrel" starts the ondrel of its own installation: the hook, loaded into both,
// chooses the item once tervisk's window shows and records each program's executable; ondrel
// gets as far as its window.
TEST_F(Installation, TerviskStartsTheInstalledOndrel) {
    const fs::path folder = Job_Folder("workbench");
    const fs::path record = root_ / "started.txt";
    std::vector<std::string> env = Environment();
    for (const std::string& setting : std::vector<std::string>{
             "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
             "LD_PRELOAD=" + (root_ / "start_hook.so").string(),
             "INSTALL_TEST_RECORD=" + record.string(), "INSTALL_TEST_CHOOSER=tervisk",
             "INSTALL_TEST_CHOICE=Run ondrel"})
        env.push_back(setting);
    const Outcome o = Run_Installed("tervisk", {}, folder, env);
    EXPECT_EQ(o.status, 0) << o.output;
    const std::string tervisk = (prefix_ / "bin" / "tervisk").string();
    const std::string ondrel = (prefix_ / "bin" / "ondrel").string();
    // ondrel runs detached from tervisk, which may end first: its last line comes once it has
    // shown its window, unless tervisk said that it could not start it.
    std::vector<pid_t> ondrels;
    std::vector<std::string> events;
    std::string lines;
    const auto has = [&](const std::string& start) {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.rfind(start, 0) == 0; });
    };
    // The wait for ondrel's window ends at the CPU time an ondrel may take to show it, read from
    // /proc since tervisk started it, or at a guard on the clock for one that waits without
    // end: on a machine busy with other work, a wait on the clock alone ended a start that was
    // still working.
    const child_limits::Limits window_limits = child_limits::For_Cpu(30);
    const child_limits::Guard guard(window_limits.guard_seconds);
    while (!guard.passed()) {
        lines = fs::exists(record) ? Read_File(record) : std::string();
        ondrels.clear();
        events = Events(lines, ondrel, ondrels);
        if (has("window " + ondrel) || has("box ") || has("no item ")) break;
        const bool spent = std::any_of(ondrels.begin(), ondrels.end(), [&](pid_t pid) {
            return child_limits::Cpu_Seconds_Of(pid) > window_limits.cpu_seconds;
        });
        if (spent) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // An ondrel that never showed its window is ended here: the test started it.
    for (const pid_t pid : ondrels) {
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string() == ondrel)
            ::kill(pid, SIGKILL);
    }
    const std::vector<std::string> expected = {"started " + tervisk, "window " + tervisk,
                                               "chose Run ondrel " + tervisk, "started " + ondrel,
                                               "window " + ondrel};
    // tervisk records its choice once the start has returned, by when ondrel may have started
    // and shown its window: the two programs' lines interleave in any way. What holds is the
    // order within each program, and that ondrel starts after tervisk's window showed, where
    // the choice is made.
    std::vector<std::string> sorted_events = events, sorted_expected = expected;
    std::sort(sorted_events.begin(), sorted_events.end());
    std::sort(sorted_expected.begin(), sorted_expected.end());
    ASSERT_EQ(sorted_events, sorted_expected) << lines << o.output;
    const auto at = [&](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    const std::vector<std::pair<int, int>> order = {{0, 1}, {1, 2}, {1, 3}, {3, 4}};
    for (const auto& [before, after] : order)
        EXPECT_LT(at(expected[before]), at(expected[after]))
            << expected[before] << " before " << expected[after] << "\n"
            << lines;
}
#endif

}  // namespace
