// Every console program of the suite run as a process, as a user or a window starts it: the
// usage and version texts, the command-line conventions, and the one exit-status rule on bad
// input (nothing, a missing file, an empty one, garbage, a folder), on a folder it may not
// write into and on a full device. In each case the status, the file named in what the program
// says, and no output made or changed where the input could not be used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "program_paths.h"
#include "support/child_limits.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;

struct Process_Result {
    int status = -1;     // the exit status; -1 when the program did not end by itself
    std::string output;  // standard output and standard error, interleaved
};

// Runs the program with its console input closed (at its end, no terminal), or reading the file
// `typed`, in `folder`; as an unprivileged user when `unprivileged` and the test runs as root,
// so that a folder's permissions hold for it. A program is given 20 s of CPU time, with a guard
// on the clock for one that waits without end (support/child_limits.h): the programs here read
// small files and end in a fraction of a second. A `file_size_limit` (bytes) is the program's limit
// on the size of the files it writes (ulimit -f), with the signal that enforces it left as a shell
// leaves it.
constexpr child_limits::Limits Program_Limits = child_limits::For_Cpu(20);

Process_Result Run_Process(const std::string& program, const std::vector<std::string>& args,
                           const fs::path& folder, bool unprivileged = false,
                           bool no_display = false, const fs::path& typed = {},
                           rlim_t file_size_limit = 0) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open(typed.empty() ? "/dev/null" : typed.c_str(), O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::dup2(pipe_ends[1], STDERR_FILENO);
        ::close(pipe_ends[0]);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        if (no_display)
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                ::unsetenv(name);
        if (file_size_limit > 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = file_size_limit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        child_limits::Limit_Cpu_Time(Program_Limits.cpu_seconds);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    Process_Result r;
    const child_limits::Guard guard(Program_Limits.guard_seconds);
    bool guard_passed = false;
    pollfd p{pipe_ends[0], POLLIN, 0};
    char buffer[4096];
    for (;;) {
        if (guard.passed()) {
            ::kill(-pid, SIGKILL);
            guard_passed = true;
            break;
        }
        if (::poll(&p, 1, guard.milliseconds_left()) <= 0) continue;
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        r.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    const child_limits::Ending end = child_limits::Reap(pid, guard_passed);
    r.status = end.exit_status();
    if (const std::string note = end.note(Program_Limits); !note.empty())
        r.output += "\n(" + program + " did not end by itself: " + note + ")";
    return r;
}

// Every entry of a folder and below, with its kind and content, to tell that nothing was made
// or changed.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        if (e.is_symlink())
            entries[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            entries[name] = console_test::Read_File(e.path());
        else
            entries[name] = "folder";
    }
    return entries;
}

// A console program and a job it completes; `%D` in the texts stands for the job's folder as
// the program sees it from its working folder.
struct Console_Program {
    const char* name;
    const char* path;
    const char* extension;  // of the job's input file
    std::string job;        // the input's text (empty: the program reads no job file)
    std::vector<std::pair<std::string, std::string>> more_files;  // name in the folder, text
    std::string listing;  // the first output of a run, in the job's folder
    // A listing that a run which read its input but could not use it ends with its messages
    // (the program's windowed front end shows it); no other output may appear.
    std::string failure_listing = "";
};

std::string Fixture(const std::string& path) {
    return console_test::Read_File(path);
}

std::vector<Console_Program> Programs() {
    const std::string examples = EXAMPLES_DIR;
    const std::string tests = TESTS_DIR;
    return {
        {"rigidor",
         RIGIDOR_PATH,
         ".qkf",
         Fixture(tests + "/programs/rigidor/molecules.qkf"),
         {},
         "job.tpcr"},
        {"modusel",
         MODUSEL_PATH,
         ".sat",
         "CELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nK_COMMENSURATE\nD*_LIST 3\n0.1\n0.2236\n0.3\n",
         {},
         "job.kup"},
        {"irrevo",
         IRREVO_PATH,
         ".smb",
         "SPGR P -1\nKVEC 0 0 0 GM\nATOM Fe Fe 0.1 0.2 0.3\n",
         {},
         "job.zbk"},
        {"valoria",
         VALORIA_PATH,
         ".qkf",
         "Title rock salt\nCell 5.6402 5.6402 5.6402 90 90 90\nSpgr F m -3 m\n"
         "Atom Na1 Na+1 0 0 0 0.5 0.0208333\nAtom Cl1 Cl-1 0.5 0.5 0.5 0.5 0.0208333\n",
         {},
         "job.bvs"},
        {"stochar",
         STOCHAR_PATH,
         ".qkf",
         "Title stochar job\nCell 9.3717 6.8859 9.3717 90 104.3 90\nSpgr P 1 21/c 1\n"
         "Atom P1 P 0.4184 0.3547 0.297 0.31 1.0\nAtom O1 O 0.3101 0.5088 0.124 0.39 1.0\n"
         "opti dis-restr\nDFIX 1.53 0.01 P1 O1\nvary xyz P1 0 1 0.01\n"
         "SIM_ANN\nTEMPARM 2.0 0.9 2\nALGOR_T 0 1 2 0 0.01\nSEEDVAL 7\n",
         {},
         "job.out"},
        {"redumo",
         REDUMO_PATH,
         ".red",
         "TITLE a small reduction\nINPFIL %D/job.hkl\nOUTFIL %D/job\nCELL 5 6 7 90 90 90\n"
         "WAVE 1.5406\nSPGR P m m m\n",
         {{"job.hkl",
           "   1   0   0  100.00   10.00\n  -1   0   0  104.00   10.00\n"
           "   0   1   0   50.00    5.00\n   0  -1   0   52.00    5.00\n"
           "   0   0   1   20.00    2.00\n"}},
         "job.out"},
        {"paircurve",
         PAIRCURVE_PATH,
         ".qkf",
         "PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.01 6.0\nPHASE_1\n"
         "CELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni1 Ni 0 0 0 0.3 1.0\n"
         "SUPCEL 1 1 1 N\n",
         {},
         "job_pdf.out"},
        {"densica",
         DENSICA_PATH,
         ".inp",
         "titl a small Patterson map\ncell 4 5 6 90 90 90\nspgr P 1\nfile fou %D/job.fou\nfile "
         "bin\n"
         "f000 12 0.5\nfour patt fosq\n",
         {{"job.fou", "1 0 0 10 7 0\n0 1 0 5 4 0\n"}},
         "job.fout"},
        {"ganterix",
         GANTERIX_PATH,
         ".gnx",
         Fixture(examples + "/ganterix/garnet.gnx"),
         {},
         "job.ind"},
        {"layrex",
         LAYREX_PATH,
         ".lrx",
         Fixture(examples + "/layrex/cu_faults.lrx") + "REPLACE_FILES\n",
         {},
         "job.out"},
    };
}

// The job's files in `folder`, the input named `job` + the program's extension.
void Write_Job(const Console_Program& p, const fs::path& folder, const std::string& seen_as) {
    fs::create_directories(folder);
    auto with_folder = [&](std::string text) {
        for (std::size_t at; (at = text.find("%D")) != std::string::npos;)
            text.replace(at, 2, seen_as);
        return text;
    };
    console_test::Write_File(folder / (std::string("job") + p.extension), with_folder(p.job));
    for (const auto& [name, text] : p.more_files)
        console_test::Write_File(folder / name, with_folder(text));
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Console_Programs : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    }
    fs::path Root() const { return scratch_.path(); }
    console_test::Scratch_Directory scratch_;
};

// --help and --version answer with status 0 and create nothing, whatever the folder holds.
TEST_F(Console_Programs, UsageAndVersion) {
    std::vector<std::pair<const char*, const char*>> all{{"calcora", CALCORA_PATH},
                                                         {"marl", MARL_PATH}};
    for (const Console_Program& p : Programs()) all.emplace_back(p.name, p.path);
    for (const auto& [name, path] : all) {
        SCOPED_TRACE(name);
        const auto before = Snapshot(Root());
        const Process_Result help = Run_Process(path, {"--help"}, Root());
        EXPECT_EQ(help.status, 0) << help.output;
        EXPECT_TRUE(Has(help.output, std::string("Usage: ") + name)) << help.output;
        EXPECT_TRUE(Has(help.output, "exit status")) << help.output;
        for (const char* word : {"--version", "-V"}) {
            const Process_Result version = Run_Process(path, {word}, Root());
            EXPECT_EQ(version.status, 0) << word << version.output;
            EXPECT_TRUE(Has(version.output, std::string(name) + " ")) << word << version.output;
        }
        const Process_Result bogus = Run_Process(path, {"--bogus"}, Root());
        EXPECT_EQ(bogus.status, 1) << bogus.output;
        EXPECT_TRUE(Has(bogus.output, "--bogus")) << bogus.output;
        EXPECT_EQ(Snapshot(Root()), before);
    }
}

// The windowed programs answer the same options before their window starts: they need no
// display for them.
TEST_F(Console_Programs, WindowedProgramsAnswerWithoutADisplay) {
    const std::vector<std::pair<std::string, std::string>> windowed = WINDOWED_PROGRAMS;
    if (windowed.empty()) GTEST_SKIP() << "no windowed programs in this build";
    for (const auto& [name, path] : windowed) {
        SCOPED_TRACE(name);
        const Process_Result help = Run_Process(path, {"--help"}, Root(), false, true);
        EXPECT_EQ(help.status, 0) << help.output;
        EXPECT_TRUE(Has(help.output, "Usage: " + name)) << help.output;
        const Process_Result version = Run_Process(path, {"--version"}, Root(), false, true);
        EXPECT_EQ(version.status, 0) << version.output;
        EXPECT_TRUE(Has(version.output, name + " ")) << version.output;
    }
}

// Bad input stops the run with status 1, names the file, and leaves the folder as it was. The
// console input is closed, so a program that asked for something cannot wait for it.
TEST_F(Console_Programs, BadInputStopsTheRunNamingTheFile) {
    for (const Console_Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const std::string input = std::string("jobs/job") + p.extension;
        fs::create_directories(Root() / "jobs");
        const struct {
            const char* what;
            std::vector<std::string> args;
            const char* content;  // null: no input file; "/": a folder of the input's name
            std::string named;
        } cases[] = {
            {"no argument", {}, nullptr, ""},
            {"a missing file", {"jobs/nosuch"}, nullptr, "jobs/nosuch"},
            {"an empty file", {input}, "", "job"},
            {"garbage", {input}, "\x01\x02\xff garbage \x7f\n12 x y %% ::\n\t\t\n", "job"},
            {"a folder", {input}, "/", "job"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            fs::remove_all(Root() / "jobs");
            fs::create_directories(Root() / "jobs");
            if (c.content && std::string(c.content) == "/")
                fs::create_directory(Root() / input);
            else if (c.content)
                console_test::Write_File(Root() / input, c.content);
            const auto before = Snapshot(Root());
            const Process_Result r = Run_Process(p.path, c.args, Root());
            EXPECT_EQ(r.status, 1) << r.output;
            if (!c.named.empty()) {
                EXPECT_TRUE(Has(r.output, c.named)) << r.output;
            }
            auto after = Snapshot(Root());
            if (!p.failure_listing.empty() && c.content && std::string(c.content) != "/") {
                const std::string listing = "jobs/" + p.failure_listing;
                EXPECT_TRUE(Has(after[listing], "finished in Error")) << after[listing];
                after.erase(listing);
            }
            EXPECT_EQ(after, before) << r.output;
        }
    }
}

// A job in a folder whose path holds dots, given by its stem and by its full name from the
// folder above: the run is complete and its outputs stand beside the input, named from the
// input's stem.
TEST_F(Console_Programs, JobsInFoldersWithDots) {
    for (const Console_Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        for (const std::string& given :
             {std::string("a.b/c.d/job"), std::string("a.b/c.d/job") + p.extension}) {
            fs::remove_all(Root() / "a.b");
            Write_Job(p, Root() / "a.b/c.d", "a.b/c.d");
            const Process_Result r = Run_Process(p.path, {given}, Root());
            EXPECT_EQ(r.status, 0) << given << "\n" << r.output;
            EXPECT_TRUE(fs::is_regular_file(Root() / "a.b/c.d" / p.listing)) << given;
            for (const auto& e : fs::directory_iterator(Root()))
                EXPECT_TRUE(e.path().filename() == "a.b" || e.path().filename() == "ganterix04.ini")
                    << "made outside the job's folder: " << e.path();
        }
    }
}

// A folder the program may not write into: the run stops with status 1 naming the output, and
// nothing appears there (no temporary either).
TEST_F(Console_Programs, AFolderThatTakesNoFileStopsTheRun) {
    for (const Console_Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        fs::remove_all(Root() / "locked");
        Write_Job(p, Root() / "locked", "locked");
        fs::permissions(Root() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
        const auto before = Snapshot(Root() / "locked");
        const Process_Result r =
            Run_Process(p.path, {std::string("locked/job") + p.extension}, Root(), true);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Has(r.output, "locked/job")) << r.output;
        EXPECT_EQ(Snapshot(Root() / "locked"), before) << r.output;
        fs::permissions(Root() / "locked", fs::perms::owner_all);
    }
}

// Output that a full device refuses: the run fails with status 1 naming the file, and the
// link to the device stays what it was.
TEST_F(Console_Programs, OutputLostOnAFullDeviceFailsTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const Console_Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        fs::remove_all(Root() / "full");
        Write_Job(p, Root() / "full", "full");
        fs::create_symlink("/dev/full", Root() / "full" / p.listing);
        const Process_Result r =
            Run_Process(p.path, {std::string("full/job") + p.extension}, Root());
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Has(r.output, "full/" + p.listing)) << r.output;
        EXPECT_TRUE(fs::is_symlink(Root() / "full" / p.listing));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// A data line that cannot be read whole, after a complete run of the job: short of its numbers,
// a word among them, the last line cut short, garbage after the last. The run ends with status
// 1 naming the file and the line, and every file but the edited input is as the good run left
// it. (Keyword files take a line that is no keyword as a comment: they have no garbage case.)
TEST_F(Console_Programs, DataLinesNotReadWholeStopTheRunNamingFileAndLine) {
    struct Edit {
        const char* what;
        std::string from, to;  // the first `from` of the file becomes `to`; empty: `to` added
        std::string named;     // what the program says, naming the file and the line
    };
    struct Data_Lines {
        const char* program;
        std::string file;  // the edited file in the job's folder
        std::vector<Edit> edits;
    };
    const std::string fou = "1 0 0 10 7 0\n0 1 0 5 4 0\n";
    const std::string hkl_last = "   0   0   1   20.00    2.00\n";
    const std::string atom = "ATOM Fe Fe 0.1 0.2 0.3\n";
    const std::string cell = "CELL 5 5 5 90 90 90\n";
    const std::string layer_atom = "ATOM  CU  1   0.0  0.0  0.0   0.5   1.0";
    const std::string sodium = "Atom Na1 Na+1 0 0 0 0.5 0.0208333\n";
    const std::string phosphorus = "Atom P1 P 0.4184 0.3547 0.297 0.31 1.0\n";
    const std::string nickel = "ATOM Ni1 Ni 0 0 0 0.3 1.0\n";
    const std::vector<Data_Lines> programs = {
        {"densica",
         "job.fou",
         {{"short", fou, "1 0 0 10 7 0\n0 1 0 5\n", "d.1/job.fou, line 2: 0 1 0 5"},
          {"word", fou, "1 0 0 10 7 0\n0 1 0 5 x 0\n", "d.1/job.fou, line 2: 0 1 0 5 x 0"},
          {"cut", fou, "1 0 0 10 7 0\n0 1 0 5 4", "d.1/job.fou, line 2: 0 1 0 5 4"},
          {"garbage", "", "12 x y %% ::\n", "d.1/job.fou, line 3: 12 x y %% ::"}}},
        {"redumo",
         "job.hkl",
         {{"short", "   0   1   0   50.00    5.00\n", "   0   1   0   50.00\n",
           "d.1/job.hkl, line 3 ends inside line 4"},
          {"word", hkl_last, "   0   0   1   2x.00    2.00\n", "d.1/job.hkl, line 5"},
          {"cut", hkl_last, "   0   0   1   20.00", "d.1/job.hkl, line 5 is cut short"},
          {"garbage", "", "12 x y %% ::\n", "d.1/job.hkl, line 6: 12 x y %% ::"}}},
        {"irrevo",
         "job.smb",
         {{"short", atom, "ATOM Fe Fe 0.1 0.2\n", "line 3 of d.1/job.smb"},
          {"word", atom, "ATOM Fe Fe 0.1 x 0.3\n", "line 3 of d.1/job.smb"},
          {"cut", atom, "ATOM Fe Fe 0.1 0.", "line 3 of d.1/job.smb"}}},
        {"modusel",
         "job.sat",
         {{"short", cell, "CELL 5 5 5 90 90\n", "d.1/job.sat, line 1"},
          {"word", cell, "CELL 5 5 x 90 90 90\n", "d.1/job.sat, line 1"}}},
        {"ganterix",
         "job.gnx",
         {{"word", "   40.9358\n", "   40.9x58\n", "d.1/job.gnx FILE AT LINE  7"},
          {"short", "0.08 10.0 0 0.0 1 !", "0.08 10.0 0 0.0 !", "d.1/job.gnx FILE AT LINE  5"}}},
        {"layrex",
         "job.lrx",
         {{"short", layer_atom, "ATOM  CU  1   0.0  0.0  0.0   0.5", "of d.1/job.lrx"},
          {"word", layer_atom, "ATOM  CU  1   0.0  x  0.0   0.5   1.0", "of d.1/job.lrx"}}},
        {"valoria",
         "job.qkf",
         {{"short", sodium, "Atom Na1 Na+1 0 0\n", "line 4 of d.1/job.qkf: Atom Na1 Na+1 0 0"},
          {"word", sodium, "Atom Na1 Na+1 0 0 0 x 0.02\n",
           "line 4 of d.1/job.qkf is not a number: Atom Na1 Na+1 0 0 0 x 0.02"}}},
        {"stochar",
         "job.qkf",
         {{"short", phosphorus, "Atom P1 P 0.4184 0.3547\n", "line 4 of d.1/job.qkf"},
          {"word", phosphorus, "Atom P1 P 0.4184 0.3547 0.297 B 1.0\n",
           "line 4 of d.1/job.qkf is not a number"}}},
        {"rigidor",
         "job.qkf",
         {{"word", "N1 N 0.10 0.20 0.30", "N1 N 0.10 x 0.30",
           "is not a number: N1 N 0.10 x 0.30 0 0 0 1.1 1.0 (d.1/job.qkf, in the block of line "
           "4)"}}},
        {"paircurve",
         "job.qkf",
         {{"short", nickel, "ATOM Ni1 Ni 0\n", "line 7 of d.1/job.qkf: ATOM Ni1 Ni 0"},
          {"word", nickel, "ATOM Ni1 Ni 0 0 0 0.3 one\n",
           "line 7 of d.1/job.qkf is not a number: ATOM Ni1 Ni 0 0 0 0.3 one"}}},
    };
    for (const Data_Lines& d : programs) {
        SCOPED_TRACE(d.program);
        const auto all = Programs();
        const auto p = std::find_if(all.begin(), all.end(), [&](const Console_Program& c) {
            return std::string(c.name) == d.program;
        });
        ASSERT_NE(p, all.end());
        const fs::path folder = Root() / "d.1";
        fs::remove_all(folder);
        Write_Job(*p, folder, "d.1");
        const std::string job = std::string("d.1/job") + p->extension;
        ASSERT_EQ(Run_Process(p->path, {job}, Root()).status, 0);
        const std::string original = console_test::Read_File(folder / d.file);
        for (const Edit& e : d.edits) {
            SCOPED_TRACE(e.what);
            std::string text = original;
            if (e.from.empty()) {
                text += e.to;
            } else {
                const std::size_t at = text.find(e.from);
                ASSERT_NE(at, std::string::npos) << e.from;
                text.replace(at, e.from.size(), e.to);
            }
            console_test::Write_File(folder / d.file, text);
            auto before = Snapshot(folder);
            const Process_Result r = Run_Process(p->path, {job}, Root());
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_TRUE(Has(r.output, e.named)) << e.named << "\n" << r.output;
            EXPECT_EQ(Snapshot(folder), before) << r.output;
        }
    }
}

// A process number that no process has: a child that has ended and been reaped.
pid_t Ended_Process() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The hidden temporaries in a folder (names beginning with a dot).
std::vector<std::string> Hidden_Files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().front() == '.') names.push_back(e.path().filename());
    return names;
}

// What a killed run leaves, a temporary beside each output it was writing, is gone after the
// next run of the job, which is complete; nothing else hidden stays.
TEST_F(Console_Programs, AKilledRunsTemporariesGoAtTheNextRun) {
    for (const Console_Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const fs::path folder = Root() / "k.1";
        fs::remove_all(folder);
        Write_Job(p, folder, "k.1");
        const auto inputs = Snapshot(folder);
        const std::string job = std::string("k.1/job") + p.extension;
        ASSERT_EQ(Run_Process(p.path, {job}, Root()).status, 0);
        const std::string killed = std::to_string(Ended_Process());
        std::vector<std::string> left;
        for (const auto& [name, content] : Snapshot(folder))
            if (inputs.count(name) == 0 && content != "folder" &&
                name.find('/') == std::string::npos) {
                left.push_back("." + name + "." + killed + ".Ab12Cd");
                console_test::Write_File(folder / left.back(), "cut by the kill");
            }
        ASSERT_FALSE(left.empty());
        const Process_Result r = Run_Process(p.path, {job}, Root());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Hidden_Files(folder), std::vector<std::string>{}) << r.output;
    }
}

// A file-size limit that the first output passes: the run ends with status 1, not by the
// signal, naming a file of the job's folder; the listing of the run before stays as it was and
// no temporary is left.
TEST_F(Console_Programs, AFileSizeLimitFailsTheRunNamingTheFile) {
    for (const Console_Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const fs::path folder = Root() / "limited";
        fs::remove_all(folder);
        Write_Job(p, folder, "limited");
        console_test::Write_File(folder / p.listing, "the listing of the run before\n");
        const Process_Result r = Run_Process(p.path, {std::string("limited/job") + p.extension},
                                             Root(), false, false, {}, 100);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Has(r.output, "limited/")) << r.output;
        EXPECT_TRUE(Has(r.output, "rror")) << r.output;
        EXPECT_EQ(console_test::Read_File(folder / p.listing), "the listing of the run before\n");
        EXPECT_EQ(Hidden_Files(folder), std::vector<std::string>{});
    }
}

// calcora works from its menus: answered from a file as a user types, in a folder whose path
// holds dots, it shows what was asked, ends with status 0 and writes nothing.
TEST_F(Console_Programs, CalcoraAnswersItsMenus) {
    const fs::path folder = Root() / "a.b" / "c.d";
    fs::create_directories(folder);
    const fs::path typed = Root() / "typed.txt";
    // Space groups, information on P 21/c, then out of both menus.
    console_test::Write_File(typed, "1\n1\nP 21/c\n\n\n0\n0\n");
    const auto before = Snapshot(folder);
    const Process_Result r = Run_Process(CALCORA_PATH, {}, folder, false, false, typed);
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* shown :
         {"Hermann-Mauguin Symbol: P 21/c", "Crystal System: Monoclinic", "Laue Class: 2/m"})
        EXPECT_TRUE(Has(r.output, shown)) << shown << "\n" << r.output;
    EXPECT_EQ(Snapshot(folder), before);
}

// A line of `prefix` and then `text` from column `column` (counted from 1), blanks between.
std::string At(const std::string& prefix, std::size_t column, const std::string& text) {
    return prefix + std::string(column - 1 > prefix.size() ? column - 1 - prefix.size() : 1, ' ') +
           text;
}

// Every width at which a reader of a console program once cut a word or a line before reading
// it, in one table: the program, its reader, the width, and the good job's line written once
// with a value across the cut and once with a value wholly beyond it. The run reads the value
// whole (the text that shows it stands in the output named) or, where the reader keeps a
// width, refuses the line with the file and its number; never a value cut.
TEST_F(Console_Programs, EveryWordAndLineIsReadWholeOrRefusedAtItsWidth) {
    struct Width {
        const char* program;
        const char* reader;
        int width;
        std::string file;            // the edited file of the job
        std::string good;            // its line in the good job
        std::string across, beyond;  // the line with the value across the cut, and beyond it
        std::string output;          // the output that shows the value; empty: refused
        std::string shown;           // the text there of the value read whole
    };
    const std::string zeros(30, '0');
    const std::string stochar_step = "0.00000     1.00000      0     0.01000";
    const std::string stochar_distance = "1.5300     0.010     P1       O1:";
    const std::vector<Width> widths = {
        {"stochar", "vary word", 20, "job.qkf", "vary xyz P1 0 1 0.01",
         "vary xyz P1 0 1 1.000000000000000021e-02", "vary xyz P1 0 1 " + zeros + ".01", "job.out",
         stochar_step},
        {"stochar", "restraint word", 30, "job.qkf", "DFIX 1.53 0.01 P1 O1",
         "DFIX 0.1530000000000000000000000000000e1 0.01 P1 O1", "DFIX " + zeros + "1.53 0.01 P1 O1",
         "job.out", stochar_distance},
        {"stochar", "vary line", 132, "job.qkf", "vary xyz P1 0 1 0.01",
         At("vary xyz P1 0 1", 131, "0.01"), At("vary xyz P1 0 1", 140, "0.01"), "job.out",
         stochar_step},
        {"stochar", "restraint line", 132, "job.qkf", "DFIX 1.53 0.01 P1 O1",
         At("DFIX 1.53", 131, "0.01 P1 O1"), At("DFIX 1.53", 140, "0.01 P1 O1"), "job.out",
         stochar_distance},
        {"stochar", "option groups", 150, "job.qkf", "vary xyz P1 0 1 0.01",
         At("vary xyz P1 0 1", 153, "0.01"), At("vary xyz P1 0 1", 160, "0.01"), "job.out",
         stochar_step},
        {"stochar", "annealing line", 80, "job.qkf", "TEMPARM 2.0 0.9 2",
         At("TEMPARM 2.0 0.9", 80, "02"), At("TEMPARM 2.0 0.9", 90, "2"), "job.out", "NT:   2"},
        {"densica", "command line", 80, "job.inp", "f000 12 0.5", At("f000 12", 79, "0.25"),
         At("f000 12", 90, "0.25"), "job.fout", "Scale =      0.250"},
        {"modusel", "keyword line", 132, "job.sat", "CWTOL 1.5406 0.2",
         At("CWTOL 1.5406", 131, "0.25"), At("CWTOL 1.5406", 140, "0.25"), "job.kup",
         "(degrees 2theta):  0.2500"},
        {"modusel", "keyword line", 132, "job.sat", "CELL 5 5 5 90 90 90",
         At("CELL 5 5 5 90 90", 130, "95.75"), At("CELL 5 5 5 90 90", 140, "95.75"), "job.kup",
         "gamma=   95.7500"},
        {"redumo", "keyword line", 132, "job.red", "CELL 5 6 7 90 90 90",
         At("CELL 5 6 7 90 90", 130, "95.75"), At("CELL 5 6 7 90 90", 140, "95.75"), "job.out",
         "gamma =       95.750"},
        {"ganterix", "input line", 256, "job.gnx", "   40.9358", At("", 253, "40.9358"),
         At("", 260, "40.9358"), "job.ind", "2.72962  2.728"},
        {"irrevo", "atom line", 120, "job.smb", "ATOM Fe Fe 0.1 0.2 0.3",
         At("ATOM Fe Fe 0.1 0.2", 118, "0.35"), At("ATOM Fe Fe 0.1 0.2", 130, "0.35"), "job.zbk",
         "0.35"},
        {"irrevo", "space-group symbol", 20, "job.smb", "SPGR P -1", At("SPGR P", 24, "-1"),
         At("SPGR P", 81, "-1"), "job.zbk", " => Symbol of the space group: P -1"},
        {"irrevo", "generators", 120, "job.smb", "SPGR P -1", At("GEN  x,y,z;", 118, "-x,-y,-z"),
         At("GEN  x,y,z;", 130, "-x,-y,-z"), "job.zbk", "Hermann-Mauguin Symbol: P -1"},
        {"layrex", "word", 20, "job.lrx", "ATOM  CU  1   0.0  0.0  0.0   0.5   1.0",
         "ATOM  CU  " + std::string(21, '0') + "1   0.0  0.0  0.0   0.5   1.0",
         "ATOM  CU  " + zeros + "1   0.0  0.0  0.0   0.5   1.0", "job.out",
         "ATOM number  1 in layer 1 is 'CU'"},
        {"layrex", "file line", 512, "job.lrx", "ATOM  CU  1   0.0  0.0  0.0   0.5   1.0",
         At("ATOM  CU  1   0.0  0.0  0.0   0.5", 511, "0.75"),
         At("ATOM  CU  1   0.0  0.0  0.0   0.5", 520, "0.75"), "", ""},
        {"paircurve", "keyword line", 140, "job.qkf", "PDF_RANGE 0.5 0.01 6.0",
         At("PDF_RANGE 0.5 0.01", 139, "6.0"), At("PDF_RANGE 0.5 0.01", 150, "6.0"), "job_pdf.out",
         "(Rmin,step,Rmax) is:    0.500   0.010   6.000"},
        {"irrevo", "input line", 2530, "job.smb", "ATOM Fe Fe 0.1 0.2 0.3",
         At("ATOM Fe Fe 0.1 0.2", 2529, "0.35"), At("ATOM Fe Fe 0.1 0.2", 2540, "0.35"), "", ""},
        {"rigidor", "input line", 132, "job.qkf", "CELL 7.5 8.2 9.1 90 104.5 90",
         At("CELL 7.5 8.2 9.1 90", 130, "104.5 90"), At("CELL 7.5 8.2 9.1 90", 140, "104.5 90"),
         "job.tpcr", "104.5"},
    };
    for (const Width& w : widths) {
        SCOPED_TRACE(std::string(w.program) + ", " + w.reader + ", " + std::to_string(w.width));
        const auto all = Programs();
        const auto p = std::find_if(all.begin(), all.end(), [&](const Console_Program& c) {
            return std::string(c.name) == w.program;
        });
        ASSERT_NE(p, all.end());
        for (const std::string* line : {&w.across, &w.beyond}) {
            SCOPED_TRACE(line == &w.across ? "across the cut" : "beyond it");
            const fs::path folder = Root() / "w.1";
            fs::remove_all(folder);
            Write_Job(*p, folder, "w.1");
            std::string text = console_test::Read_File(folder / w.file);
            const std::size_t at = text.find(w.good + "\n");
            ASSERT_NE(at, std::string::npos) << w.good;
            int number = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
            text.replace(at, w.good.size(), *line);
            console_test::Write_File(folder / w.file, text);
            const auto before = Snapshot(folder);
            const Process_Result r =
                Run_Process(p->path, {std::string("w.1/job") + p->extension}, Root());
            if (w.output.empty()) {
                EXPECT_EQ(r.status, 1) << r.output;
                EXPECT_TRUE(Has(r.output, "w.1/" + w.file)) << r.output;
                EXPECT_TRUE(Has(r.output, "line " + std::to_string(number))) << r.output;
                EXPECT_TRUE(Snapshot(folder) == before) << "a file of the folder changed";
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_TRUE(Has(console_test::Read_File(folder / w.output), w.shown))
                << w.output << " does not show " << w.shown << "\n"
                << r.output;
        }
    }
}

// Every digit of the text as '#': outputs of two runs compared apart from their times and dates.
std::string Without_Digits(std::string text) {
    for (char& c : text)
        if (c >= '0' && c <= '9') c = '#';
    return text;
}

// A job whose every input file begins with a UTF-8 byte-order mark, as some editors save them,
// runs as the same job without it (as CRLF ends read as LF): the same status and the same
// outputs (times and dates aside), none holding the mark's three bytes.
TEST_F(Console_Programs, AByteOrderMarkReadsAsNone) {
    const std::string mark = "\xEF\xBB\xBF";
    std::vector<Console_Program> programs = Programs();
    const std::string garnet = std::string(EXAMPLES_DIR) + "/garnet/";
    programs.push_back({"marl",
                        MARL_PATH,
                        ".zid",
                        Fixture(garnet + "garnet.zid"),
                        {{"job.raw", Fixture(garnet + "garnet.raw")}},
                        "job.out"});
    programs.back().job.replace(programs.back().job.find("garnet.raw"), 10, "%D/job.raw");
    for (const Console_Program& p : programs) {
        SCOPED_TRACE(p.name);
        std::map<std::string, std::string> outputs[2];
        for (int marked = 0; marked < 2; ++marked) {
            const std::string name = marked ? "b.2" : "b.1";
            const fs::path folder = Root() / name;
            fs::remove_all(folder);
            Write_Job(p, folder, name);
            const auto inputs = Snapshot(folder);
            if (marked)
                for (const auto& [file, text] : inputs)
                    console_test::Write_File(folder / file, mark + text);
            const Process_Result r = Run_Process(p.path, {name + "/job" + p.extension}, Root());
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_FALSE(Has(r.output, mark)) << r.output;
            for (const auto& [file, text] : Snapshot(folder))
                if (inputs.count(file) == 0 && !file.ends_with(".bak"))
                    outputs[marked][file] = text;
        }
        EXPECT_TRUE(outputs[0].count(p.listing)) << p.listing;
        for (const auto& [file, text] : outputs[1]) {
            EXPECT_FALSE(Has(text, mark)) << file;
            const auto plain = outputs[0].find(file);
            ASSERT_NE(plain, outputs[0].end()) << file << " made only with the mark";
            EXPECT_EQ(Without_Digits(text), Without_Digits(plain->second)) << file;
        }
        EXPECT_EQ(outputs[0].size(), outputs[1].size());
    }
}

}  // namespace
