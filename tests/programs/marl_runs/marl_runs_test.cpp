// The console engine as a user runs it: marl started as a child process, in a folder whose path
// holds dots, on the garnet example (measured data) and on damaged copies of it. A job that
// cannot be refined ends with status 1 and a message naming the file and the line, its control
// file byte for byte as it was; a run that SIGINT or SIGTERM interrupts says so in its listing
// and summary, removes its lock, leaves its control file alone and ends with the shell's status
// for the signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/support/pattern_layouts.h"
#include "support/child_limits.h"
#include "support/console_files.h"
#include "support/sanitized_stride.h"

namespace {

namespace fs = std::filesystem;

using console_test::Read_File;
using console_test::Write_File;

// The text with its first `from` replaced; the test fails when it is not there.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// 1-based number of the line of `text` that begins with `start`.
int Line_Of(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind(start, 0) == 0) return number;
    }
    ADD_FAILURE() << "no line begins with " << start;
    return 0;
}

int Line_Count(const std::string& text) {
    int lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
}

struct Outcome {
    int status = -1;  // the exit status, 128 + the signal for a program a signal ended
    std::string output;
};

class Marl_Runs : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("marl.runs." + std::to_string(::getpid()));
        dir_ = root_ / "jobs.v2" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        zid_ = Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
        raw_ = Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw");
        ASSERT_FALSE(zid_.empty());
        ASSERT_FALSE(raw_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The limit on the size of the files marl writes (ulimit -f), in bytes; none when empty.
    std::optional<rlim_t> file_size_limit_;
    // Done once the output shows the `after` of Run_Marl (without a signal to send): the child
    // waits meanwhile, its one-page pipe full, so it is still in the cycles.
    std::function<void()> at_output_;
    // The run as a user whom permissions bind, where the test runs as root (for whom a folder
    // without write permission takes files all the same): nobody.
    bool as_other_user_ = false;

    // The CPU time a run of marl is given, with its wall-clock guard for a run that waits
    // without end, on a pipe or a lock (support/child_limits.h): the runs here are small jobs of
    // a few seconds at most, some twenty times that under the sanitizers.
    static constexpr child_limits::Limits Marl_Limits =
        child_limits::For_Cpu(sanitized_stride::Sanitized_Stride == 1 ? 60 : 120);

    // Runs marl with `args` in the test's folder. With a signal, sends it once the output shows
    // `after`. With `typed`, the console input is a pipe that holds it and stays open until
    // marl ends, as a terminal would; else it is empty.
    Outcome Run_Marl(const std::vector<std::string>& args, int sig = 0,
                     const std::string& after = {}, const std::string* typed = nullptr) {
        Outcome o;
        int pipe_ends[2], input_ends[2] = {-1, -1};
        if (::pipe(pipe_ends) != 0 || (typed && ::pipe(input_ends) != 0)) {
            ADD_FAILURE() << "no pipe";
            return o;
        }
        // A pipe of one page: a run whose output the test has not yet read waits for it, so
        // it cannot get more than a page ahead of what the test has read, however late the
        // test gets to it.
        ::fcntl(pipe_ends[0], F_SETPIPE_SZ, 4096);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipe_ends[1], 1);
            ::dup2(pipe_ends[1], 2);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            if (typed) {
                ::dup2(input_ends[0], 0);
                ::close(input_ends[0]);
                ::close(input_ends[1]);
            } else {
                const int none = ::open("/dev/null", O_RDONLY);
                ::dup2(none, 0);
            }
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            // The program starts with the signals handled as a shell leaves them.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGXFSZ, SIG_DFL);
            if (as_other_user_ && ::geteuid() == 0 &&
                (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(125);
            if (file_size_limit_) {
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = *file_size_limit_;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            sigset_t all;
            sigemptyset(&all);
            ::sigprocmask(SIG_SETMASK, &all, nullptr);
            child_limits::Limit_Cpu_Time(Marl_Limits.cpu_seconds);
            std::vector<std::string> words{MARL_PROGRAM};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execv(MARL_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        if (typed) {
            ::close(input_ends[0]);
            if (::write(input_ends[1], typed->data(), typed->size()) !=
                static_cast<ssize_t>(typed->size()))
                ADD_FAILURE() << "the input was not written";
        }
        const child_limits::Guard guard(Marl_Limits.guard_seconds);
        bool sent = false, guard_passed = false;
        char buffer[4096];
        for (;;) {
            if (guard.passed()) {
                ::kill(pid, SIGKILL);
                guard_passed = true;
                break;
            }
            pollfd p{pipe_ends[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, guard.milliseconds_left());
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            // Until the signal is sent, the output is read in small pieces, so that the run is
            // never more than a page and a piece ahead of the line the signal waits for.
            const std::size_t piece = sig != 0 && !sent ? 64 : sizeof buffer;
            const ssize_t n = ::read(pipe_ends[0], buffer, piece);
            if (n <= 0) break;
            o.output.append(buffer, static_cast<std::size_t>(n));
            if ((sig != 0 || at_output_) && !sent && o.output.find(after) != std::string::npos) {
                if (sig != 0) ::kill(pid, sig);
                if (at_output_) at_output_();
                sent = true;
            }
        }
        ::close(pipe_ends[0]);
        const child_limits::Ending end = child_limits::Reap(pid, guard_passed);
        const int wait_status = end.wait_status;
        if (typed) ::close(input_ends[1]);
        if (const std::string note = end.note(Marl_Limits); !note.empty())
            ADD_FAILURE() << "marl did not end by itself: " << note << "\n" << o.output;
        o.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        if (sig != 0 || at_output_) {
            EXPECT_TRUE(sent) << "the output never showed " << after;
        }
        return o;
    }

    fs::path root_, dir_;
    std::string zid_, raw_;
};

// The garnet counts, x-y-sigma lines: 2theta, count, standard deviation 0.
std::string Garnet_Xy_Without_Sigmas(const std::string& raw) {
    std::istringstream in(raw);
    std::string line, text;
    std::getline(in, line);
    std::getline(in, line);
    int i = 0;
    while (std::getline(in, line))
        for (int g = 0; g < 10 && i < 2679; ++g) {
            char point[64];
            std::snprintf(point, sizeof point, "%.2f %s 0\n", 24.0 + 0.05 * i++,
                          line.substr(8 * g + 2, 6).c_str());
            text += point;
        }
    return text;
}

// Every count of the garnet records set to zero, the counter numbers kept.
std::string Garnet_Without_Counts(const std::string& raw) {
    std::istringstream in(raw);
    std::string line, text;
    for (int number = 1; std::getline(in, line); ++number) {
        if (number > 2)
            for (int g = 0; g < 10 && 8 * g + 8 <= static_cast<int>(line.size()); ++g)
                line.replace(8 * g + 2, 6, "     0");
        text += line + "\n";
    }
    return text;
}

TEST_F(Marl_Runs, WhatCannotBeRefinedEndsWithStatusOneNamingFileAndLine) {
    struct Case {
        std::string what;
        std::function<void(std::string& zid, std::string& raw)> edit;
        // Texts the output must show (line numbers are those of the unedited files).
        std::vector<std::string> expected;
    };
    const std::string bank = "BANK 1 2679 268 CONST 2400 5 0 0";
    const std::string zid_at = "garnet.zid, line ";
    std::vector<Case> cases = {
        {"no count above zero",
         [](auto&, auto& raw) { raw = Garnet_Without_Counts(raw); },
         {" => No count of pattern 1 is above zero: there is nothing to refine",
          "Data file: garnet.raw, lines 1 to " + std::to_string(Line_Count(raw_))}},
        {"x-y-sigma file of zero sigmas",
         [](auto& zid, auto& raw) {
             zid = Edited(zid, "garnet.raw", "garnet.xy");
             zid = Edited(zid, "   0   0   1   0   0   0   1  12",
                          "   0   0   1   0   0   0   1  10");
             raw = Garnet_Xy_Without_Sigmas(raw);
         },
         {" => Every standard deviation of the X,Y,sigma file is zero: its points cannot be "
          "weighted",
          "Data file: garnet.xy, lines 1 to 2679"}},
        {"a count beyond the range of reals",
         [](auto&, auto& raw) { raw = Edited(raw, " 1   162 1   178", " 1 1e400 1   178"); },
         {" The number 1e400 in line 3 of garnet.raw is not finite: ",
          "Data file: garnet.raw, line: 3"}},
        {"a control-file value beyond the range of reals",
         [](auto& zid, auto&) {
             zid = Edited(zid, "  1.0000       0.0000", "  1e400        0.0000");
         },
         {"1e400\" for item 1 element 1 (real) out of its range",
          zid_at + std::to_string(Line_Of(zid_, "  1.0000       0.0000"))}},
        {"a weight beyond the range of reals",
         [](auto& zid, auto&) { zid = Edited(zid, "W_PAT   1.0000", "W_PAT   1e400"); },
         {"The number 1e400 is not finite: W_PAT   1e400",
          zid_at + std::to_string(Line_Of(zid_, "W_PAT"))}},
        {"a control-file line longer than 512 characters",
         [](auto& zid, auto&) {
             zid = Edited(zid, "  50  0.10  1.00  1.00  1.00  1.00",
                          "  50  0.10  1.00  1.00  1.00" + std::string(500, ' ') + "1.00");
         },
         {" Line longer than 512 characters: the text after column 512 would be lost",
          zid_at + std::to_string(Line_Of(zid_, "  50  0.10"))}},
        {"a lock file that cannot be made",
         [&](auto&, auto&) { fs::create_directory(dir_ / "garnet.lock"); },
         {" => The lock file garnet.lock of the job cannot be made (Is a directory): this run "
          "stops"}},
    };
    for (const char* step : {"0", "-5"})
        cases.push_back({std::string("BANK step ") + step,
                         [&, step](auto&, auto& raw) {
                             raw =
                                 Edited(raw, bank,
                                        std::string("BANK 1 2679 268 CONST 2400 ") + step + " 0 0");
                         },
                         {" => Error in the input GSAS-file: the step (item 6) of the BANK line "
                          "must be positive",
                          "Data file: garnet.raw, line: 2"}});
    for (const Case& c : cases) {
        std::string zid = zid_, raw = raw_;
        c.edit(zid, raw);
        const bool xy = zid.find("garnet.xy") != std::string::npos;
        Write_File(dir_ / "garnet.zid", zid);
        Write_File(dir_ / (xy ? "garnet.xy" : "garnet.raw"), raw);
        const Outcome o = Run_Marl({"garnet"});
        EXPECT_EQ(o.status, 1) << c.what << "\n" << o.output;
        for (const auto& e : c.expected)
            EXPECT_NE(o.output.find(e), std::string::npos) << c.what << ": " << e << "\n"
                                                           << o.output;
        EXPECT_EQ(o.output.find("CYCLE:"), std::string::npos) << c.what;
        EXPECT_EQ(Read_File(dir_ / "garnet.zid"), zid) << c.what;
        EXPECT_FALSE(fs::exists(dir_ / "garnet.bak")) << c.what;
        EXPECT_FALSE(fs::exists(dir_ / "garnet.lock") && !fs::is_directory(dir_ / "garnet.lock"))
            << c.what;
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    }
}

// A rigid group or a molecule that the set-up cannot build from the job's values is refused
// before the run keeps any file: status 1, the set-up's own words, the control file and the
// line of the atom they concern, no listing, summary or other file made and the control file as
// it was. The lines are found in the jobs as written; the atom each refusal concerns follows from
// the geometry of the edit (a bond of length zero puts T2 on T1; M2 on M1 leaves M4, placed from
// M1, M2 and M3, without a direction).
TEST_F(Marl_Runs, GroupsThatCannotBeBuiltAreRefusedWithTheLineOfTheirAtom) {
    struct Case {
        std::string what, job;
        std::string from, to;  // the edit of the control file
        std::string atom;      // the beginning of the line of the atom the refusal concerns
        std::string words;     // what the set-up says
    };
    const std::vector<Case> cases = {
        {"a TLS atom at its group's origin", "fap_tls", "      1.55164  90.0000 142.2436",
         "      0.00000  90.0000 142.2436", "T2     O", " stand at the same place"},
        {"a molecule atom on the molecule's first", "fap_zmatrix",
         "      1.55164   0.0000   0.0000", "      0.00000   0.0000   0.0000", "M4     O",
         "its reference atoms coincide or lie on one line"},
        {"a group of an unknown option", "fap_tls",
         "T1     P      0.39742  0.36770  0.25000  0.00000  0.50000  5.00000",
         "T1     P      0.39742  0.36770  0.25000  0.00000  0.50000  7.00000", "T1     P",
         " abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
        {"a group's atom after another group's first", "fap_tls", "T1     P      0.39742",
         "Q1     P      0.39742", "T2     O", "Atoms in a group must have the same label"},
    };
    const std::string data = Read_File(fs::path(EXAMPLES_DIR) / "fap" / "FAP.XRA");
    ASSERT_FALSE(data.empty());
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        const std::string original = Read_File(fs::path(EXAMPLES_DIR) / "fap" / (c.job + ".zid"));
        const std::string zid = Edited(original, c.from, c.to);
        Write_File(dir_ / (c.job + ".zid"), zid);
        Write_File(dir_ / "FAP.XRA", data);
        const Outcome o = Run_Marl({c.job});
        EXPECT_EQ(o.status, 1) << c.what << "\n" << o.output;
        EXPECT_NE(o.output.find(c.words), std::string::npos) << c.what << "\n" << o.output;
        const std::string place = c.job + ".zid, line " +
                                  std::to_string(Line_Of(original, c.atom)) +
                                  ": the record of atom";
        EXPECT_NE(o.output.find(place), std::string::npos) << c.what << ": " << place << "\n"
                                                           << o.output;
        EXPECT_EQ(o.output.find("CYCLE:"), std::string::npos) << c.what;
        EXPECT_EQ(o.output.find("The refinement ended"), std::string::npos) << c.what;
        EXPECT_EQ(Read_File(dir_ / (c.job + ".zid")), zid) << c.what;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == c.job + ".zid" || name == "FAP.XRA") << c.what << ": " << name;
        }
    }
}

// What the set-up or a data reader refuses of a record of the control file is named with the
// file and the record's line, as the reader's own refusals are: a space-group symbol that builds
// no group, an element (nuclear, X-ray or magnetic) or an additional scattering factor the tables
// do not hold, a thinning that leaves fewer than two points, a cell whose reflections cannot be
// generated or are too many for the tables, background points out of order and the range of a
// calculated pattern that gives no points or too many. Status 1, nothing written, the control
// file as it was.
TEST_F(Marl_Runs, WhatTheSetUpRefusesOfARecordNamesItsLine) {
    struct Case {
        std::string what, folder, job;
        std::vector<std::pair<std::string, std::string>> edits;  // of the control file
        std::string record;  // the beginning of a line in the shipped file
        std::string words;   // what the refusal says
        std::string place;   // what it says of the record after the file and the line
        int after = 0;       // the record's line after that line (a line the edit added)
    };
    const std::string garnet_job = "   1   5   0   0   0   0   0   0   0   0   0   0   0   0";
    const std::string garnet_cell = " 12.190000 12.190000 12.190000  90.000000";
    const std::vector<Case> cases = {
        {"a space-group symbol that builds no group",
         "garnet",
         "garnet",
         {{"I a -3 d  ", "I a -3 q  "}},
         "I a -3 d",
         "Space Group Symbol I a -3 q is illegal",
         "the space-group symbol of phase 1"},
        {"an element without a scattering length",
         "garnet",
         "garnet",
         {{"Fe2    FE  ", "Fe2    XX  "}},
         "Fe2    FE",
         "Scattering length NOT FOUND for *XX",
         "the record of atom Fe2"},
        {"an element without X-ray coefficients",
         "pbso4",
         "pbso4_x",
         {{"Pb     Pb     0.18820", "Pb     Qq     0.18820"}},
         "Pb     Pb",
         "Scattering coefficients NOT FOUND for * Qq",
         "the record of atom Pb"},
        {"a magnetic ion without a form factor",
         "lamno3",
         "lamno3",
         {{"Mn   MMN3 ", "Mn   MQQ3 "}},
         "Mn   MMN3",
         "Scattering coefficients NOT FOUND for * MQQ3",
         "the record of atom Mn"},
        {"an additional scattering factor of no table",
         "pbso4",
         "pbso4_x",
         {{"   0   7   0   2   0   0", "   0   7   0   2   1   0"},
          {"  110.0190  180.0000\n", "  110.0190  180.0000\nQq    0.0000  0.0000   2\n"}},
         "  110.0190  180.0000",
         "Scattering coefficients NOT FOUND for * Qq",
         "the additional scattering factor 1 of pattern 1",
         1},
        {"a thinning that leaves one point",
         "garnet",
         "garnet",
         {{garnet_job, "   1   5   0   0   0   0   0   0   0   2679   0   0   0   0"}},
         garnet_job,
         "The thinning factor Ste = 2679 of pattern 1 keeps fewer than two of the 2679 points of "
         "the data file garnet.raw",
         "the job record of pattern 1"},
        {"a cell whose index ranges cannot be scanned",
         "garnet",
         "garnet",
         {{garnet_cell, " 2000.0 12.190000 12.190000  90.000000"}},
         garnet_cell,
         "The reflections of the phase cannot be generated",
         "the cell of phase 1 in pattern 1"},
        {"a cell of more reflections than the tables hold",
         "garnet",
         "garnet",
         {{garnet_cell, " 200.0 12.190000 12.190000  90.000000"}},
         garnet_cell,
         "Too many reflections",
         "the cell of phase 1 in pattern 1"},
        {"background points out of order",
         "fap",
         "fap",
         {{"   0   7   9   1   0", "   0   7  -9   1   0"},
          {"        44.1600       104.0000", "        30.1600       104.0000"}},
         "        44.1600",
         "The background points must be given in increasing order",
         "background point 5 of pattern 1"},
        {"a calculated pattern of no range",
         "garnet",
         "garnet",
         {{garnet_job, "   3   5   0   0   0   0   0   0   0   0   0   0   0   0"},
          {"    24.0000     0.0500", "    24.0000     0.0000"}},
         "    24.0000",
         "Invalid range of a calculated pattern",
         "the range of pattern 1"},
        {"a calculated pattern of more points than the tables hold",
         "garnet",
         "garnet",
         {{garnet_job, "   3   5   0   0   0   0   0   0   0   0   0   0   0   0"},
          {"    24.0000     0.0500", "    24.0000     0.0000001"}},
         "    24.0000",
         "Too many data points",
         "the range of pattern 1"},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        const fs::path folder = fs::path(EXAMPLES_DIR) / c.folder;
        const std::string original = Read_File(folder / (c.job + ".zid"));
        std::string zid = original;
        for (const auto& [from, to] : c.edits) zid = Edited(zid, from, to);
        std::vector<std::string> shipped;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".zid") continue;
            fs::copy_file(entry.path(), dir_ / name);
            shipped.push_back(name);
        }
        Write_File(dir_ / (c.job + ".zid"), zid);
        const Outcome o = Run_Marl({c.job});
        EXPECT_EQ(o.status, 1) << c.what << "\n" << o.output;
        EXPECT_NE(o.output.find(c.words), std::string::npos) << c.what << "\n" << o.output;
        const std::string place = c.job + ".zid, line " +
                                  std::to_string(Line_Of(original, c.record) + c.after) + ": " +
                                  c.place;
        EXPECT_NE(o.output.find(place), std::string::npos) << c.what << ": " << place << "\n"
                                                           << o.output;
        EXPECT_EQ(o.output.find("CYCLE:"), std::string::npos) << c.what;
        EXPECT_EQ(Read_File(dir_ / (c.job + ".zid")), zid) << c.what;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == c.job + ".zid" ||
                        std::find(shipped.begin(), shipped.end(), name) != shipped.end())
                << c.what << ": " << name;
        }
    }
}

// A refusal of a control file in a long folder names it whole, and its line after it: the
// messages were cut at 132 characters, so that the run named a file it did not read and no line.
TEST_F(Marl_Runs, RefusalsInALongFolderNameTheWholeFileAndItsLine) {
    fs::path folder = dir_ / "long.v1";
    for (int i = 0; i < 4; ++i) folder /= std::string(50, char('a' + i)) + ".d" + char('0' + i);
    fs::create_directories(folder);
    const std::string zid = (folder / "garnet.zid").string();
    ASSERT_GT(zid.size(), 200u);
    struct Case {
        std::string what, from, to, line_start;
    };
    const Case cases[] = {
        {"a letter in a number of an atom", "0.25000  0.7896   0.25000",
         "0.25000  0.78x6   0.25000", "Y1     Y"},
        {"a codeword beyond the parameters", "0.00     0.00     0.00   151.00     0.00",
         "0.00     0.00     0.00   99151.00     0.00",
         "                  0.00     0.00     0.00   99151"},
        {"a number of the cycles' line", "  50  0.10  1.00  1.00  1.00  1.00",
         "  5x  0.10  1.00  1.00  1.00  1.00", "  5x  0.10"},
    };
    const std::string original = Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    Write_File(folder / "garnet.raw", Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw"));
    for (const Case& c : cases) {
        // The data file by its whole path too.
        const std::string edited =
            Edited(Edited(original, c.from, c.to), "garnet.raw", (folder / "garnet.raw").string());
        Write_File(zid, edited);
        const Outcome o = Run_Marl({zid});
        EXPECT_EQ(o.status, 1) << c.what << "\n" << o.output;
        const std::string place = zid + ", line " + std::to_string(Line_Of(edited, c.line_start));
        EXPECT_NE(o.output.find(place), std::string::npos) << c.what << ": " << place << "\n"
                                                           << o.output;
        EXPECT_EQ(Read_File(zid), edited) << c.what;
    }
}

// A pattern without a count above zero, all zero or all below zero: the run ends at reading
// with status 1, naming the data file and the lines of the pattern, and leaves the control file
// as it was. The engine's tests read every reader form; the run is the same after each, and
// these forms stand for the others.
TEST_F(Marl_Runs, APatternWithoutCountsEndsTheRunInTheReaderForms) {
    const std::vector<std::string> forms = {
        "free format, range line",         "X, Y, sigma", "GSAS STD with counter fields",
        "GSAS STD without counter fields", "GSAS ESD",    "counter pairs",
        "three headings and monitors"};
    std::size_t runs = 0;
    for (const reader_test::Count_Layout& c : reader_test::Count_Layouts())
        for (const int count : {0, -7}) {
            if (std::find(forms.begin(), forms.end(), c.form) == forms.end()) continue;
            ++runs;
            SCOPED_TRACE(std::string(c.form) + ", counts " + std::to_string(count));
            std::string zid = Edited(zid_, "garnet.raw", c.file);
            char ins[8];
            std::snprintf(ins, sizeof ins, "%4d", c.ins);
            zid = Edited(zid, "   0   0   1   0   0   0   1  12",
                         "   0   0   1   0   0   0   1" + std::string(ins));
            Write_File(dir_ / "garnet.zid", zid);
            Write_File(dir_ / c.file, reader_test::With_Counts(c.layout, count));
            const Outcome o = Run_Marl({"garnet"});
            EXPECT_EQ(o.status, 1) << o.output;
            EXPECT_NE(o.output.find(" => No count of pattern 1 is above zero: there is nothing "
                                    "to refine"),
                      std::string::npos)
                << o.output;
            EXPECT_NE(o.output.find(std::string("Data file: ") + c.file + ", lines 1 to " +
                                    std::to_string(c.last_line) + "\n"),
                      std::string::npos)
                << o.output;
            EXPECT_EQ(o.output.find("CYCLE:"), std::string::npos);
            EXPECT_EQ(o.output.find("Convergence reached"), std::string::npos);
            EXPECT_EQ(Read_File(dir_ / "garnet.zid"), zid);
            EXPECT_FALSE(fs::exists(dir_ / "garnet.bak"));
            for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        }
    EXPECT_EQ(runs, 2 * forms.size());
}

// The words of a line with every number masked: what stays of a line from run to run.
std::string Masked(const std::string& line) {
    std::istringstream in(line);
    std::string out;
    for (std::string w; in >> w;) {
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        out += (*end == '\0' ? std::string("#") : w) + " ";
    }
    return out;
}

std::vector<std::string> Lines_Of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The user's comment lines ("!", "#", blank) after the title, among the head records, in the
// phase block, among the atoms and at the end are read as comments, and two refinements, each
// rewriting the control file, keep each of them once, after the line it followed.
TEST_F(Marl_Runs, CommentLinesStayWhereTheyStoodThroughTwoRuns) {
    struct Comment {
        std::string after;  // the first word of the line it follows
        std::string text;
    };
    const std::vector<Comment> comments = {
        {"Y3(Fe,Al)5O12", "# after the title"},
        {"Y3(Fe,Al)5O12", ""},
        {"!Job", ""},
        {"garnet.raw", "#  after the data file"},
        {"!Nat", "# in the phase head"},
        {"I", "# after the space group, 1.5 A"},
        {"Y1", ""},
        {"Y1", "! between the atom and its codes"},
    };
    const auto first_word = [](const std::string& line) {
        std::istringstream words(line);
        std::string w;
        words >> w;
        return w;
    };
    const auto inserted = [&](const std::string& line) {
        return std::any_of(comments.begin(), comments.end(),
                           [&](const Comment& c) { return c.text == line; });
    };
    std::string zid;
    std::vector<bool> placed(comments.size(), false);
    for (const std::string& line : Lines_Of(zid_)) {
        zid += line + "\n";
        for (std::size_t k = 0; k < comments.size(); ++k)
            if (!placed[k] && first_word(line) == comments[k].after) {
                zid += comments[k].text + "\n";
                placed[k] = true;
            }
    }
    ASSERT_EQ(std::count(placed.begin(), placed.end(), true), 8);
    zid += "# the end, 2 runs\n";
    Write_File(dir_ / "garnet.zid", zid);
    Write_File(dir_ / "garnet.raw", raw_);
    std::vector<std::string> before;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Outcome o = Run_Marl({"garnet"});
        ASSERT_EQ(o.status, 0) << o.output;
        const std::vector<std::string> now = Lines_Of(Read_File(dir_ / "garnet.zid"));
        // The first word of the line that a comment line follows, past the other comments.
        const auto follows = [&](std::size_t at) {
            while (at > 0 && inserted(now[at - 1])) --at;
            return at > 0 ? first_word(now[at - 1]) : std::string();
        };
        std::vector<std::string> after_blanks;
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i].empty()) after_blanks.push_back(follows(i));
        EXPECT_EQ(after_blanks, (std::vector<std::string>{"Y3(Fe,Al)5O12", "!Job", "Y1"}));
        for (const Comment& c : comments) {
            if (c.text.empty()) continue;
            ASSERT_EQ(std::count(now.begin(), now.end(), c.text), 1) << c.text;
            const auto at = std::find(now.begin(), now.end(), c.text);
            EXPECT_EQ(follows(static_cast<std::size_t>(at - now.begin())), c.after) << c.text;
        }
        EXPECT_EQ(now.back(), "# the end, 2 runs");
        // The second run changes only numbers.
        std::vector<std::string> masked;
        for (const std::string& l : now) masked.push_back(Masked(l));
        if (run == 2) {
            EXPECT_EQ(masked, before);
        }
        before = masked;
    }
}

// The pseudo-Voigt mixing left in the lab6 example, its value 0.5 and its code, where the profile
// code takes none: code 7, which keeps its code (the parameter has no derivative and is held,
// named in every message), and code 2, whose codes the reader clears. Either run ends with status
// 0 and rewrites the control file with the mixing and its code as the user gave them; a second
// run of that file does the same.
TEST_F(Marl_Runs, AShapeTheProfileDoesNotUseIsNamedAndWrittenBackAsRead) {
    const std::string lab6 = Read_File(fs::path(EXAMPLES_DIR) / "lab6" / "lab6.zid");
    const std::string gsas = Read_File(fs::path(EXAMPLES_DIR) / "lab6" / "NIST660CBI.gsas");
    ASSERT_FALSE(lab6.empty());
    ASSERT_FALSE(gsas.empty());
    // The words of the line after the first that begins with `start`.
    const auto words_after = [](const std::string& text, const std::string& start) {
        std::vector<std::string> words;
        const std::vector<std::string> lines = Lines_Of(text);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) {
                std::istringstream in(lines[i + 1]);
                for (std::string w; in >> w;) words.push_back(w);
                break;
            }
        return words;
    };
    for (const int npr : {7, 2}) {
        SCOPED_TRACE("Npr " + std::to_string(npr));
        std::string zid = Edited(lab6, "  0.010105    0.00000", "  0.010105    0.50000");
        zid = Edited(zid, "   131.00000     0.000", "   131.00000   211.000");
        zid = Edited(zid, "!Number of refined parameters\n   20",
                     "!Number of refined parameters\n   21");
        // The control file rewritten in its place, numbered afresh by the engine.
        zid = Edited(zid, "   0   2   0   0   0   0", "   0   1   0   0   0   0");
        zid = Edited(zid, "   1   0   1   0   0   0   0", "   1   0   1   0   0   0   1");
        if (npr != 7) {
            zid = Edited(zid, "   0   7  -5   1", "   0   " + std::to_string(npr) + "  -5   1");
            zid = Edited(zid, "   0   7   0   0   0\n",
                         "   0   " + std::to_string(npr) + "   0   0   0\n");
        }
        Write_File(dir_ / "lab6.zid", zid);
        Write_File(dir_ / "NIST660CBI.gsas", gsas);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const Outcome o = Run_Marl({"lab6"});
            EXPECT_EQ(o.status, 0) << o.output;
            EXPECT_EQ(o.output.find("derivative of ,"), std::string::npos) << o.output;
            EXPECT_EQ(o.output.find("but  has"), std::string::npos) << o.output;
            if (npr == 7) {
                EXPECT_NE(o.output.find("no derivative of Shape1_ph1_pat1"), std::string::npos)
                    << o.output;
            }
            const std::string written = Read_File(dir_ / "lab6.zid");
            const std::vector<std::string> values = words_after(written, "!  Scale        Shape1");
            ASSERT_GE(values.size(), 2u) << written;
            EXPECT_EQ(std::stod(values[1]), 0.5) << written;
            const std::vector<std::string> lines = Lines_Of(written);
            const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.rfind("!  Scale        Shape1", 0) == 0;
            });
            ASSERT_LT(at + 2, lines.end());
            std::istringstream codes(*(at + 2));
            std::string scale_code, shape_code;
            codes >> scale_code >> shape_code;
            // Numbered afresh, the code of the mixing keeps its multiplier; under code 2, which
            // refines nothing of it, it is the user's 211 as written.
            if (npr == 7) {
                EXPECT_NE(std::stod(shape_code), 0.0) << written;
            } else {
                EXPECT_EQ(std::stod(shape_code), 211.0) << written;
            }
        }
    }
}

// The lab6 example switched from profile code 7 to 5 keeps S_L and D_L, which only code 7 reads,
// on its asymmetry record with their codes as the user gave them; switched back to 7, the run
// refines them again from there. A value after the cell's six, which no record takes, is named
// with the file and its line on the console and in the listing, and the run goes on.
TEST_F(Marl_Runs, FiguresOnlyCode7ReadsComeBackAndAValueNoRecordTakesIsNamed) {
    const std::string lab6 = Read_File(fs::path(EXAMPLES_DIR) / "lab6" / "lab6.zid");
    const std::string gsas = Read_File(fs::path(EXAMPLES_DIR) / "lab6" / "NIST660CBI.gsas");
    ASSERT_FALSE(lab6.empty());
    ASSERT_FALSE(gsas.empty());
    const std::string asymmetry = "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4";
    // The words of the line `offset` lines below the first line of `text` that begins with `start`.
    const auto words_below = [](const std::string& text, const std::string& start, int offset) {
        std::vector<std::string> words;
        const std::vector<std::string> lines = Lines_Of(text);
        for (std::size_t i = 0; i + offset < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) {
                std::istringstream in(lines[i + static_cast<std::size_t>(offset)]);
                for (std::string w; in >> w;) words.push_back(w);
                break;
            }
        return words;
    };
    // Numbered afresh (Aut 1) and rewritten in place (Zid 1); under code 5 S_L and D_L, which
    // code 7 refines as one parameter, leave 19.
    std::string zid = Edited(lab6, "   1   0   1   0   0   0   0", "   1   0   1   0   0   0   1");
    zid = Edited(zid, "   0   2   0   0   0   0", "   0   1   0   0   0   0");
    zid =
        Edited(zid, "!Number of refined parameters\n   20", "!Number of refined parameters\n   19");
    zid = Edited(zid, "   0   7  -5   1", "   0   5  -5   1");
    zid = Edited(zid, "   0   7   0   0   0\n", "   0   5   0   0   0\n");
    zid =
        Edited(zid, "90.000000  90.000000  90.000000\n", "90.000000  90.000000  90.000000  5.0\n");
    Write_File(dir_ / "lab6.zid", zid);
    Write_File(dir_ / "NIST660CBI.gsas", gsas);
    const Outcome five = Run_Marl({"lab6"});
    EXPECT_EQ(five.status, 0) << five.output;
    const std::string named = "lab6.zid, line " + std::to_string(Line_Of(zid, "   4.156830")) + ",";
    const std::string value = "the value 5.0 after those the record takes is not read";
    EXPECT_NE(five.output.find(named), std::string::npos) << five.output;
    EXPECT_NE(five.output.find(value), std::string::npos) << five.output;
    const std::string listing = Read_File(dir_ / "lab6.out");
    EXPECT_NE(listing.find(named), std::string::npos) << listing;
    EXPECT_NE(listing.find(value), std::string::npos) << listing;

    const std::string written = Read_File(dir_ / "lab6.zid");
    const std::vector<std::string> values = words_below(written, asymmetry, 1);
    const std::vector<std::string> codes = words_below(written, asymmetry, 2);
    ASSERT_EQ(values.size(), 8u) << written;
    ASSERT_EQ(codes.size(), 8u) << written;
    EXPECT_EQ(std::stod(values[6]), 0.015) << written;
    EXPECT_EQ(std::stod(values[7]), 0.015) << written;
    EXPECT_EQ(std::stod(codes[6]), 201.0) << written;
    EXPECT_EQ(std::stod(codes[7]), 201.0) << written;

    // Back to code 7, with S_L and D_L refined again as parameter 20.
    std::string back = Edited(written, "   0   5  -5   1", "   0   7  -5   1");
    std::vector<std::string> lines = Lines_Of(back);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].rfind("!Irf Npr Jtyp", 0) == 0) lines[i + 1] = "   0   7   0   0   0";
    back.clear();
    for (const std::string& l : lines) back += l + "\n";
    back = Edited(back, "      19    !Number of refined parameters",
                  "      20    !Number of refined parameters");
    Write_File(dir_ / "lab6.zid", back);
    const Outcome seven = Run_Marl({"lab6"});
    EXPECT_EQ(seven.status, 0) << seven.output;
    EXPECT_EQ(seven.output.find("after those the record takes"), std::string::npos) << seven.output;
    EXPECT_NE(Read_File(dir_ / "lab6.out").find("SL_asym_ph1_pat1"), std::string::npos);
    const std::string refined = Read_File(dir_ / "lab6.zid");
    const std::vector<std::string> after = words_below(refined, asymmetry, 1);
    ASSERT_EQ(after.size(), 8u) << refined;
    EXPECT_GT(std::stod(after[6]), 0.0) << refined;
    EXPECT_NE(std::stod(words_below(refined, asymmetry, 2)[6]), 0.0) << refined;
}

// The lab6 refinement is interrupted once its second cycle begins. Its output from there to
// its convergence is several times the pipe's one page, and the test reads the start of a run
// in small pieces: when the signal is sent, the run has written at most a page and a piece
// beyond the second cycle's line, however late the test gets to send it, so it cannot reach
// its end first. (The garnet run, which converges at its sixth cycle, writes less than a page
// from there.)
TEST_F(Marl_Runs, AnInterruptedRunSaysSoRemovesItsLockAndLeavesTheControlFile) {
    const fs::path lab6 = fs::path(EXAMPLES_DIR) / "lab6";
    const std::string zid = Read_File(lab6 / "lab6.zid");
    const std::string data = Read_File(lab6 / "NIST660CBI.gsas");
    for (const auto& [sig, name] :
         std::vector<std::pair<int, std::string>>{{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}}) {
        Write_File(dir_ / "lab6.zid", zid);
        Write_File(dir_ / "NIST660CBI.gsas", data);
        const Outcome o = Run_Marl({"lab6"}, sig, ">>> CYCLE:       2");
        const std::string mark = " => The run was interrupted by " + name +
                                 ": no results were written and the control file is unchanged";
        EXPECT_EQ(o.status, 128 + sig) << o.output;
        EXPECT_NE(o.output.find(mark), std::string::npos) << o.output;
        // The cycles end at the signal.
        EXPECT_EQ(o.output.find("Convergence reached"), std::string::npos) << o.output;
        EXPECT_EQ(o.output.find(">>> CYCLE:      12"), std::string::npos) << o.output;
        for (const char* file : {"lab6.out", "lab6.sum"}) {
            const std::string text = Read_File(dir_ / file);
            EXPECT_NE(text.find("\n" + mark + "\n"), std::string::npos) << file;
        }
        // The listing holds the report of the first cycle.
        EXPECT_NE(Read_File(dir_ / "lab6.out").find(" => CYCLE No.:    1\n"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir_ / "lab6.lock"));
        EXPECT_FALSE(fs::exists(dir_ / "lab6.bak"));
        EXPECT_EQ(Read_File(dir_ / "lab6.zid"), zid);
    }
}

// Every file of the folder (hidden ones too) with its content.
std::map<std::string, std::string> Folder_Files(const fs::path& dir) {
    return console_test::Folder_Files(dir, true);
}

bool Ends_With(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A process number that no process has: a child that has ended and been reaped.
pid_t Ended_Process() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// After a good run of the garnet job, a run on bad input: one that stops while reading its
// inputs leaves every file of the earlier run byte for byte as it was (and, in a folder without
// one, makes none); one that stops in the cycles writes its listing and summary, which end with
// the reason as the console gives it, and leaves the other files as they were.
TEST_F(Marl_Runs, AFailedRunLeavesTheEarlierOutputs) {
    struct Case {
        std::string what;
        std::function<void(std::string& zid)> edit;
        std::string reason;  // the stop's line on the console
        bool while_reading;
        bool data_file = true;
    };
    const std::vector<Case> cases = {
        {"an empty control file", [](auto& zid) { zid.clear(); }, " =>  Program interrupted", true},
        {"a garbled control file",
         [](auto& zid) { zid = "\x01\x02\xff garbage \x7f\n12 x y %% ::\n\t\t\n"; },
         " =>  Program interrupted", true},
        {"a control file cut inside a record", [](auto& zid) { zid = zid.substr(0, 300); },
         " =>  Program interrupted", true},
        {"a missing data file", [](auto&) {},
         " =>  The data file: garnet.raw does not exist! -> Pattern#  1", true, false},
        {"an unknown data format (Ins 99)",
         [](auto& zid) {
             zid = Edited(zid, "   0   0   1   0   0   0   1  12   0   0   1",
                          "   0   0   1   0   0   0   1  99   0   0   1");
         },
         " =>  Ins of pattern#  1 = 99 is none the run takes: the code of a format of data files",
         true},
        {"a stop in the cycles (Pearson VII of shape 0)",
         [](auto& zid) {
             zid = Edited(zid, "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n   0   5",
                          "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n   0   6");
         },
         " =>  Pearson VII M-value unacceptable!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool earlier_run : {true, false}) {
            SCOPED_TRACE(earlier_run ? "after a good run" : "in a fresh folder");
            for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
            Write_File(dir_ / "garnet.zid", zid_);
            Write_File(dir_ / "garnet.raw", raw_);
            if (earlier_run) {
                const Outcome good = Run_Marl({"garnet"});
                ASSERT_EQ(good.status, 0) << good.output;
                ASSERT_GT(Read_File(dir_ / "garnet.out").size(), 10000u);
            }
            std::string zid = zid_;
            c.edit(zid);
            Write_File(dir_ / "garnet.zid", zid);
            if (!c.data_file) fs::remove(dir_ / "garnet.raw");
            auto before = Folder_Files(dir_);
            const Outcome o = Run_Marl({"garnet"});
            EXPECT_EQ(o.status, 1) << o.output;
            auto after = Folder_Files(dir_);
            if (c.while_reading) {
                EXPECT_EQ(after, before) << o.output;
            } else {
                for (const char* file : {"garnet.out", "garnet.sum"}) {
                    EXPECT_TRUE(Ends_With(after[file], "\n\n" + c.reason + "\n"))
                        << file << ":\n"
                        << after[file].substr(after[file].size() -
                                              std::min<std::size_t>(after[file].size(), 300));
                    after.erase(file);
                    before.erase(file);
                }
                EXPECT_EQ(after, before) << o.output;
            }
            EXPECT_NE(o.output.find("\n" + c.reason + "\n"), std::string::npos) << o.output;
        }
    }
}

// Whether the output says that the refined control file garnet.zid was not written: the
// writer's block naming it, or the line of the run's end.
bool Names_The_Unwritten_Control_File(const std::string& output) {
    if (output.find("The refined control file was not written: garnet.zid\n") != std::string::npos)
        return true;
    const std::size_t block = output.find(" => The control file could not be written:\n");
    if (block == std::string::npos) return false;
    const std::size_t named = output.find("garnet.zid", block);
    return named != std::string::npos &&
           std::count(output.begin() + static_cast<std::ptrdiff_t>(block),
                      output.begin() + static_cast<std::ptrdiff_t>(named), '\n') <= 2;
}

// A refined control file that cannot take its place ends the run with status 1 and the file
// named, the control file and its backups as they were: for one job and for a run of a
// sequential series (which ends there), when a backup cannot move as the run ends, when a
// directory holds the backup's name, and when the folder is made read-only during the cycles
// (one job: the run waits in its cycles for the test to read its output).
TEST_F(Marl_Runs, ARefinedControlFileThatCannotTakeItsPlaceEndsTheRunWithStatusOne) {
    struct Ending {
        const char* what;
        std::vector<std::string> args;
    };
    const Ending endings[] = {{"one job", {"garnet", "garnet.raw"}},
                              {"a sequential series", {"seq", "garnet", "g.raw", "1", "2"}}};
    const auto directory = [this](const char* name) {
        fs::create_directories(dir_ / name);
        Write_File(dir_ / name / "kept", "a file of the directory\n");
    };
    struct Fault {
        const char* what;
        std::function<void()> before;
        bool read_only;
    };
    const Fault faults[] = {
        {"an older backup cannot move as the run ends",
         [&] {
             for (const char* k : {"", "1", "2", "3", "4"})
                 Write_File(dir_ / ("garnet.bak" + std::string(k)),
                            "backup " + std::string(k) + "\n");
             directory("garnet.bak5");
         },
         false},
        {"a directory holds the backup's name", [&] { directory("garnet.bak"); }, false},
        {"the folder is made read-only during the cycles", [] {}, true},
    };
    for (const Ending& e : endings)
        for (const Fault& f : faults) {
            // A series writes its runs' messages to its log, not to the console, so nothing
            // there shows that a run is in its cycles.
            if (f.read_only && e.args.front() == "seq") continue;
            SCOPED_TRACE(std::string(e.what) + ": " + f.what);
            for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
            Write_File(dir_ / "garnet.zid", zid_);
            Write_File(dir_ / "garnet.raw", raw_);
            Write_File(dir_ / "g1.raw", raw_);
            Write_File(dir_ / "g2.raw", raw_);
            f.before();
            const auto before = Folder_Files(dir_);
            if (f.read_only) {
                // Root hands the folder to the user the run is made as.
                if (::geteuid() == 0) {
                    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
                        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
                    }
                    ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
                }
                as_other_user_ = true;
                at_output_ = [this] {
                    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
                };
            }
            const Outcome o = Run_Marl(e.args, 0, f.read_only ? "CYCLE:       2" : "");
            fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
            as_other_user_ = false;
            at_output_ = nullptr;
            EXPECT_EQ(o.status, 1) << o.output;
            EXPECT_TRUE(Names_The_Unwritten_Control_File(o.output)) << o.output;
            if (std::string(e.what) == "a sequential series") {
                EXPECT_NE(o.output.find(" => The series stopped at g1.raw: "), std::string::npos)
                    << o.output;
            }
            const auto after = Folder_Files(dir_);
            for (const auto& [name, text] : before)
                if (name.rfind("garnet.zid", 0) == 0 || name.rfind("garnet.bak", 0) == 0) {
                    EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", text) << name;
                }
            for (const auto& [name, text] : after) {
                EXPECT_FALSE(name.rfind("garnet.bak", 0) == 0 && !before.count(name)) << name;
                EXPECT_FALSE(name.ends_with(".part")) << name;
                EXPECT_FALSE(name.rfind(".garnet.", 0) == 0) << name;
            }
        }
}

// Ctrl-C or SIGTERM while marl asks for the data file of a single-pattern job ends the run as
// a signal during a run does: the status 130 or 143, the reason on the console, the lock gone,
// the earlier listing and summary as they were and no temporary left.
// Outputs that a file-size limit cuts short: the run ends with status 1, not by the signal,
// naming each of them; the listing of the run before stays, a file that the run made is taken
// away again rather than left cut, and no temporary remains.
TEST_F(Marl_Runs, AFileSizeLimitFailsTheRunNamingTheFiles) {
    Write_File(dir_ / "garnet.zid", zid_);
    Write_File(dir_ / "garnet.raw", raw_);
    Write_File(dir_ / "garnet.out", "the listing of the run before\n");
    file_size_limit_ = 4096;
    const Outcome o = Run_Marl({"garnet"});
    EXPECT_EQ(o.status, 1) << o.output;
    for (const char* name : {"garnet.out", "garnet.sum"})
        EXPECT_NE(o.output.find(std::string(" => Error writing file: ") + name), std::string::npos)
            << name << "\n"
            << o.output;
    EXPECT_EQ(Read_File(dir_ / "garnet.out"), "the listing of the run before\n");
    EXPECT_EQ(Read_File(dir_ / "garnet.zid"), zid_);
    EXPECT_FALSE(fs::exists(dir_ / "garnet.sum"));
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
        EXPECT_LE(fs::file_size(e.path()), std::max<std::uintmax_t>(4096, raw_.size())) << e.path();
    }
}

// A text with every run of digits (and the points and signs between them) masked: what stays
// of an output from one run of the same job to the next, its dates, times and last digits aside.
std::string Digits_Masked(const std::string& text) {
    std::string out;
    bool in_number = false;
    for (const char c : text) {
        const bool part = std::isdigit(static_cast<unsigned char>(c)) ||
                          (in_number && (c == '.' || c == ':' || c == '/' || c == '-'));
        if (part && !in_number) out += '#';
        if (!part) out += c;
        in_number = part;
    }
    return out;
}

// The text without the lines in which a listing says what became of the control file.
std::string Without_Control_File_Lines(const std::string& text) {
    std::string out;
    for (const std::string& line : Lines_Of(text))
        if (line.rfind(" => The previous garnet.zid is kept as: ", 0) != 0 &&
            line.rfind(" => Older copies are kept as: ", 0) != 0 &&
            line.rfind(" => The control file garnet.zid is left as it was", 0) != 0)
            out += line + "\n";
    return out;
}

// Over an earlier run, marl under a file-size limit (ulimit -f) of 0, 4, 8, 16 and 64 kB: the
// run ends with status 1, naming the files it could not write (at 0 the lock file, before
// anything else is written), and leaves no lock and no temporary. Every earlier output is byte
// for byte as it was or wholly new (the same as a run without a limit gives, its digits
// aside), no file that the run could not complete among the new ones, and the control file and
// its backup are unchanged, as no output of the run could be written.
TEST_F(Marl_Runs, UnderAFileSizeLimitEveryOutputIsTheEarlierOneOrWhollyNew) {
    Write_File(dir_ / "garnet.zid", zid_);
    Write_File(dir_ / "garnet.raw", raw_);
    ASSERT_EQ(Run_Marl({"garnet"}).status, 0);
    const auto earlier = Folder_Files(dir_);
    ASSERT_EQ(earlier.count("garnet.bak"), 1u);
    const Outcome free_run = Run_Marl({"garnet"});
    ASSERT_EQ(free_run.status, 0) << free_run.output;
    const auto unlimited = Folder_Files(dir_);
    for (const rlim_t kilobytes : {0, 4, 8, 16, 64}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " kB");
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        for (const auto& [name, bytes] : earlier) Write_File(dir_ / name, bytes);
        file_size_limit_ = kilobytes * 1024;
        const Outcome o = Run_Marl({"garnet"});
        file_size_limit_.reset();
        EXPECT_EQ(o.status, 1) << o.output;
        const auto after = Folder_Files(dir_);
        std::vector<std::string> named;
        for (const std::string& line : Lines_Of(o.output))
            if (line.rfind(" => Error writing file: ", 0) == 0) named.push_back(line.substr(24));
        if (kilobytes == 0) {
            EXPECT_NE(o.output.find(" => The lock file garnet.lock of the job cannot be written "
                                    "(File too large): this run stops"),
                      std::string::npos)
                << o.output;
            EXPECT_EQ(after, earlier);
        } else {
            EXPECT_FALSE(named.empty()) << o.output;
        }
        for (const std::string& name : named) {
            ASSERT_EQ(earlier.count(name), 1u) << name;
            EXPECT_TRUE(after.at(name) == earlier.at(name)) << name << " is not as it was";
        }
        EXPECT_TRUE(after.at("garnet.zid") == earlier.at("garnet.zid"));
        for (const auto& [name, bytes] : after) {
            EXPECT_NE(name.front(), '.') << name;
            EXPECT_NE(name, "garnet.lock");
            if (earlier.count(name) && bytes == earlier.at(name)) continue;
            ASSERT_EQ(unlimited.count(name), 1u) << name << " is made by the run";
            // What the listing says of the control file follows from whether it was replaced.
            EXPECT_TRUE(Digits_Masked(Without_Control_File_Lines(bytes)) ==
                        Digits_Masked(Without_Control_File_Lines(unlimited.at(name))))
                << name << " is neither the earlier one nor wholly new";
        }
        for (const auto& [name, bytes] : earlier) EXPECT_EQ(after.count(name), 1u) << name;
    }
}

// With little room left (a file-size limit under which the listing is written but the patterns
// file is not), the listing names only the backups of the control file that the run made: it
// says that the control file is left as it was, and no backup it names is missing. Under every
// limit, each backup a new listing names stands, the previous one holding the control file read.
TEST_F(Marl_Runs, TheListingNamesOnlyTheBackupsThatWereMade) {
    Write_File(dir_ / "garnet.zid", zid_);
    Write_File(dir_ / "garnet.raw", raw_);
    ASSERT_EQ(Run_Marl({"garnet"}).status, 0);
    const auto earlier = Folder_Files(dir_);
    ASSERT_EQ(earlier.count("garnet.bak"), 1u);
    ASSERT_EQ(earlier.count("garnet.bak1"), 0u);
    for (const rlim_t kilobytes : {16, 32, 64, 100, 1000}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " kB");
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        for (const auto& [name, bytes] : earlier) Write_File(dir_ / name, bytes);
        file_size_limit_ = kilobytes * 1024;
        const Outcome o = Run_Marl({"garnet"});
        file_size_limit_.reset();
        const auto after = Folder_Files(dir_);
        const std::string listing = after.at("garnet.out");
        const bool left = listing.find(
                              " => The control file garnet.zid is left as it was: an "
                              "output of the run could not be written") != std::string::npos;
        if (kilobytes == 64) {
            EXPECT_NE(listing, earlier.at("garnet.out")) << "the listing is the run's own";
            EXPECT_TRUE(left) << o.output;
        }
        // A listing the run could not complete is the earlier run's, which speaks of its own.
        if (listing == earlier.at("garnet.out")) continue;
        for (const std::string& line : Lines_Of(listing)) {
            const std::string kept = " => The previous garnet.zid is kept as: ";
            const std::string older = " => Older copies are kept as: ";
            if (line.rfind(kept, 0) == 0) {
                const std::string name = line.substr(kept.size());
                ASSERT_EQ(after.count(name), 1u) << line;
                EXPECT_TRUE(after.at(name) == earlier.at("garnet.zid")) << line;
            } else if (line.rfind(older, 0) == 0) {
                const std::string range = line.substr(older.size());
                const std::string last = range.substr(range.rfind(' ') + 1);
                EXPECT_EQ(after.count(range.substr(0, range.find(' '))), 1u) << line;
                EXPECT_EQ(after.count(last), 1u) << line;
            }
        }
        if (left) {
            EXPECT_TRUE(after.at("garnet.zid") == earlier.at("garnet.zid"));
            EXPECT_EQ(after.count("garnet.bak1"), 0u);
            EXPECT_EQ(o.status, 1);
        }
    }
}

// After a good run, the garnet phase given by operator lines whose constant is not read whole
// or whose rotation is none of the reference rotations, or as a magnetic phase whose moment
// line gives a phase that is not one number read whole: each run ends with status 1, naming the
// control file and the line, and leaves every file of the folder byte for byte.
TEST_F(Marl_Runs, OperatorsAndMagneticPhasesNotReadWholeAreRefusedWithTheirLine) {
    Write_File(dir_ / "garnet.zid", zid_);
    Write_File(dir_ / "garnet.raw", raw_);
    ASSERT_EQ(Run_Marl({"garnet"}).status, 0);
    const struct {
        int jbt;
        std::string head, bad, after = {};
    } cases[] = {
        {0, "2 1 1 0\nSYMM x,y,z\n", "SYMM 2x,-y,z+1/2"},
        {1, "1 1 1 1\n", "SYMM 2x,-y,z+1/2", "MSYM u,v,w,0.0\n"},
        {0, "2 1 1 0\nSYMM x,y,z\n", "SYMM -x+--/2,-y,z+1/2"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,0.5x"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,0..5"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,1e39"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,1e400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        std::string zid =
            Edited(zid_, "   6   0   0   0   0   0   0      0.0000   0   0",
                   "   6   0   0   " + std::to_string(c.jbt) + "  -1   0   0      0.0000   0   0");
        const std::string symbol = "I a -3 d                 <--Space group symbol\n";
        zid = Edited(zid, symbol, symbol + c.head + c.bad + "\n" + c.after);
        Write_File(dir_ / "garnet.zid", zid);
        const auto before = Folder_Files(dir_);
        const Outcome o = Run_Marl({"garnet"});
        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_NE(o.output.find(c.bad.substr(5)), std::string::npos) << o.output;
        EXPECT_NE(o.output.find(" => garnet.zid, line " + std::to_string(Line_Of(zid, c.bad)) +
                                ", while reading "),
                  std::string::npos)
            << o.output;
        EXPECT_EQ(o.output.find("CYCLE:"), std::string::npos);
        EXPECT_TRUE(Folder_Files(dir_) == before);
    }
}

// The lines of the file that hold `words` (the agreement factors of a summary).
std::vector<std::string> Lines_Holding(const std::string& text, const std::string& words) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(words) != std::string::npos) found.push_back(line);
    return found;
}

// The lines of a control file as the user wrote them: a tab where a blank was meant, an
// operator or a moment part after a long run of blanks (from column 76 on, in lines of up to 265
// characters), a space-group symbol written with tabs or with a long run of blanks between its
// words. Each run ends with the fit and the agreement factors of the file as the example writes
// it, and the rewritten control file keeps the long lines whole. A magnetic phase left with no
// group, or an operator no operator text holds, is refused with its line.
TEST_F(Marl_Runs, LinesWrittenWithTabsOrLongRunsOfBlanksGiveTheFitOfTheLinesWithBlanks) {
    const std::string lamno3 = Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "lamno3.zid");
    const std::string gsas = Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas");
    const struct Job {
        std::string code, zid, data_name, data;
    } jobs[] = {{"garnet", zid_, "garnet.raw", raw_}, {"lamno3", lamno3, "LaMnO3_50k.gsas", gsas}};
    std::map<std::string, std::vector<std::string>> fit;
    for (const Job& job : jobs) {
        Write_File(dir_ / (job.code + ".zid"), job.zid);
        Write_File(dir_ / job.data_name, job.data);
        ASSERT_EQ(Run_Marl({job.code}).status, 0);
        fit[job.code] = Lines_Holding(Read_File(dir_ / (job.code + ".sum")), "Rwp");
        ASSERT_FALSE(fit[job.code].empty());
    }
    const std::string ncy = "  50  0.10  1.00  1.00  1.00  1.00";
    const std::string op = "SYMM x+1/2,-y+1/2,-z+1/2";
    const std::string moment = "MSYM -u,v,w,0.0\nSYMM -x+1/2,-y,z+1/2";
    const std::string magnetic = "P m m m                  <--Magnetic";
    const std::string nuclear = "P n m a                  <--Space group symbol";
    const struct {
        std::string code, from, to;
        std::string kept = {};  // a line the rewritten control file keeps whole
    } cases[] = {
        {"garnet", ncy, "  50 \t0.10  1.00  1.00  1.00  1.00"},
        {"garnet", ncy, "  50\t\t0.10\t1.00\t\t1.00 \t1.00\t1.00"},
        {"lamno3", op, "SYMM" + std::string(71, ' ') + "x+1/2,-y+1/2,-z+1/2",
         "SYMM" + std::string(71, ' ') + "x+1/2,-y+1/2,-z+1/2"},
        {"lamno3", op, "SYMM" + std::string(81, ' ') + "x+1/2,-y+1/2,-z+1/2"},
        {"lamno3", op, "SYMM" + std::string(241, ' ') + "x+1/2,-y+1/2,-z+1/2",
         "SYMM" + std::string(241, ' ') + "x+1/2,-y+1/2,-z+1/2"},
        {"lamno3", moment, "MSYM" + std::string(240, ' ') + "-u,v,w,0.0\nSYMM -x+1/2,-y,z+1/2"},
        {"lamno3", op, "SYMM\tx+1/2,-y+1/2,-z+1/2"},
        {"lamno3", magnetic, "P\tm\tm\tm                  <--Magnetic"},
        {"lamno3", magnetic, "P" + std::string(40, ' ') + "m m m      <--Magnetic"},
        {"lamno3", nuclear, "P\tn\tm\ta                  <--Space group symbol"},
        {"lamno3", nuclear, "P" + std::string(74, ' ') + "n m a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const Job& job = c.code == "garnet" ? jobs[0] : jobs[1];
        Write_File(dir_ / (job.code + ".zid"), Edited(job.zid, c.from, c.to));
        const Outcome o = Run_Marl({job.code});
        if (o.status != 0) {
            ADD_FAILURE() << "status " << o.status << "\n" << o.output;
            continue;
        }
        EXPECT_EQ(Lines_Holding(Read_File(dir_ / (job.code + ".sum")), "Rwp"), fit[job.code]);
        if (!c.kept.empty()) {
            EXPECT_EQ(Lines_Holding(Read_File(dir_ / (job.code + ".zid")), c.kept),
                      std::vector<std::string>{c.kept});
        }
    }
    const struct {
        std::string from, to, said;
    } refused[] = {
        {magnetic, "Q m m m                  <--Magnetic",
         " Space Group Symbol Q m m m is illegal: reflections cannot be generated!"},
        {op, "SYMM x+0.5" + std::string(80, '0') + ",-y+1/2,-z+1/2",
         " The symmetry operator is longer than 80 characters without its blanks: "},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.to);
        const std::string zid = Edited(lamno3, r.from, r.to);
        Write_File(dir_ / "lamno3.zid", zid);
        const auto before = Folder_Files(dir_);
        const Outcome o = Run_Marl({"lamno3"});
        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_NE(o.output.find(r.said), std::string::npos) << o.output;
        EXPECT_NE(o.output.find(" => lamno3.zid, line " + std::to_string(Line_Of(zid, r.to)) +
                                ", while reading "),
                  std::string::npos)
            << o.output;
        EXPECT_EQ(o.output.find("CYCLE:"), std::string::npos);
        EXPECT_TRUE(Folder_Files(dir_) == before);
    }
}

// A field of the inventory of tests/engine/control/zid_number_fields_test.cpp, in a whole run.
struct Damaged_Input {
    std::string what;
    std::string job;                                                  // garnet, lamno3 or sxtal
    std::function<void(std::map<std::string, std::string>&)> damage;  // the job's files
    std::string file;  // the file named in the message
    std::string line;  // the damaged line, as the file has it
};

// The line of a fixed-column record with the field of `width` columns from `column` (from 1)
// written as `text`, right-adjusted.
std::string Field_Written(std::string line, std::size_t column, std::size_t width,
                          const std::string& text) {
    line.replace(column - 1, width, std::string(width - text.size(), ' ') + text);
    return line;
}

// After a good run of each job, runs with a damaged number in each kind of input marl reads (the
// control file's records and own lines, its operators and what its values feed, the resolution,
// integrated-intensity and background files): each ends with status 1 before any cycle, naming
// the file and the line, and every file of the folder stays byte for byte as the good run left
// it. The engine's tests run every field through every damaged form; these stand for them.
TEST_F(Marl_Runs, DamagedNumbersOfEachInputAreRefusedWithTheFileAndTheLine) {
    const fs::path intensities = fs::path(TEST_DATA_DIR) / ".." / ".." / "engine" / "intensities";
    const std::map<std::string, std::map<std::string, std::string>> jobs = {
        {"garnet", {{"garnet.zid", zid_}, {"garnet.raw", raw_}}},
        {"lamno3",
         {{"lamno3.zid", Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "lamno3.zid")},
          {"LaMnO3_50k.gsas", Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas")}}},
        {"sxtal",
         {{"sxtal.zid", Read_File(intensities / "sxtal_neutron" / "sxtal.zid")},
          {"sxtal.int", Read_File(intensities / "sxtal_neutron" / "sxtal.int")}}},
    };
    const auto replace = [](const std::string& name, const std::string& from,
                            const std::string& to) {
        return [=](std::map<std::string, std::string>& files) {
            files[name] = Edited(files[name], from, to);
        };
    };
    const std::string y1 = "Y1     Y       0.12500  0.00000  0.25000";
    const std::string mn = "Mn   MMN3   1  0 0.00000 0.00000 0.50000";
    const std::string int_line = "   0   0   4      11.9568       0.5587  1";
    // The garnet pattern with its background from garnet.bac, of which line 3 is damaged.
    const auto background = [&](std::map<std::string, std::string>& files) {
        files["garnet.zid"] =
            Edited(files["garnet.zid"], "   1   5   0   0   0   0   0   0   0   0   0   0   0   0",
                   "   1   5   1   0   0   0   0   0   0   0   0   0   0   0");
        files["garnet.bac"] = "garnet background\n24.0 150.0\n25.0 1e\n26.0 150.0\n";
    };
    // The garnet pattern with a resolution file whose wavelength has a decimal comma.
    const auto resolution = [&](std::map<std::string, std::string>& files) {
        std::string& zid = files["garnet.zid"];
        zid = Edited(zid, "   1   5   0   0   0   0   0   0   0   0   0   0   0   0",
                     "   1   5   0   0   0   0   0   0   1   0   0   0   0   0");
        zid = Edited(zid, "\ngarnet.raw\n", "\ngarnet.raw\ngarnet.irf\n");
        files["garnet.irf"] = "D1A\nWAVE 1,909 1,909 0,0\n 0.2 -0.4 0.4 0.0 0.0 0.0\n";
    };
    const std::vector<Damaged_Input> cases = {
        {"W_PAT", "garnet", replace("garnet.zid", "W_PAT   1.0000", "W_PAT   1e"), "garnet.zid",
         "W_PAT   1e"},
        {"NPATT flag", "garnet", replace("garnet.zid", "NPATT   1     1", "NPATT   1     1,5"),
         "garnet.zid", "NPATT   1     1,5  <- Flags for patterns (1:refined, 0: excluded)"},
        {"plot record", "garnet",
         replace("garnet.zid", "   24.000       157.900       1", "   24.000       nan       1"),
         "garnet.zid", "   24.000       nan       1"},
        {"nuclear coordinate", "garnet",
         replace("garnet.zid", y1, "Y1     Y       1001     0.00000  0.25000"), "garnet.zid",
         "Y1     Y       1001     0.00000  0.25000"},
        {"cell edge", "garnet",
         replace("garnet.zid", " 12.190000 12.190000 12.190000", " 0.000000 12.190000 12.190000"),
         "garnet.zid", " 0.000000 12.190000 12.190000  90.000000  90.000000  90.000000"},
        {"magnetic coordinate beyond 32 bits", "lamno3",
         replace("lamno3.zid", mn, "Mn   MMN3   1  0 -2147483649 0.00000 0.50000"), "lamno3.zid",
         "Mn   MMN3   1  0 -2147483649 0.00000 0.50000"},
        {"magnetic coordinate beyond 1000", "lamno3",
         replace("lamno3.zid", mn, "Mn   MMN3   1  0 1001 0.00000 0.50000"), "lamno3.zid",
         "Mn   MMN3   1  0 1001 0.00000 0.50000"},
        {"operator constant", "lamno3",
         replace("lamno3.zid", "SYMM x,-y+1/2,z", "SYMM x,-y+0x10,z"), "lamno3.zid",
         "SYMM x,-y+0x10,z"},
        {"moment phase with a decimal comma", "lamno3",
         replace("lamno3.zid", "MSYM -u,v,-w,0.0", "MSYM -u,v,-w,1,5"), "lamno3.zid",
         "MSYM -u,v,-w,1,5"},
        {"moment of five parts", "lamno3",
         replace("lamno3.zid", "MSYM -u,v,-w,0.0", "MSYM -u,v,-w,0.0,0.5"), "lamno3.zid",
         "MSYM -u,v,-w,0.0,0.5"},
        {"resolution wavelength", "garnet", resolution, "garnet.irf", "WAVE 1,909 1,909 0,0"},
        {"background file", "garnet", background, "garnet.bac", "25.0 1e"},
        {"integrated-intensity header", "sxtal",
         replace("sxtal.int", "  0.8400   0   0", "  0.84e   0   0"), "sxtal.int",
         "  0.84e   0   0"},
        {"integrated intensity", "sxtal",
         replace("sxtal.int", int_line, Field_Written(int_line, 13, 13, "nan")), "sxtal.int",
         Field_Written(int_line, 13, 13, "nan")},
        {"integrated-intensity sigma", "sxtal",
         replace("sxtal.int", int_line, Field_Written(int_line, 26, 13, "0,5587")), "sxtal.int",
         Field_Written(int_line, 26, 13, "0,5587")},
    };
    std::map<std::string, std::map<std::string, std::string>> after_good_run;
    for (const auto& [job, files] : jobs) {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        for (const auto& [name, bytes] : files) Write_File(dir_ / name, bytes);
        const Outcome good = Run_Marl({job});
        ASSERT_EQ(good.status, 0) << job << "\n" << good.output;
        after_good_run[job] = Folder_Files(dir_);
    }
    for (const Damaged_Input& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        // The inputs as the user gave them, beside the outputs of the good run.
        std::map<std::string, std::string> files = after_good_run.at(c.job);
        for (const auto& [name, bytes] : jobs.at(c.job)) files[name] = bytes;
        c.damage(files);
        for (const auto& [name, bytes] : files) Write_File(dir_ / name, bytes);
        const auto before = Folder_Files(dir_);
        const Outcome o = Run_Marl({c.job});
        EXPECT_EQ(o.status, 1) << o.output;
        const std::string& text = files.at(c.file);
        const std::string line = std::to_string(Line_Of(text, c.line));
        const bool named = o.output.find(c.file + ", line " + line) != std::string::npos ||
                           o.output.find(c.file + ", line: " + line) != std::string::npos ||
                           (o.output.find("File: " + c.file) != std::string::npos &&
                            o.output.find(", line " + line) != std::string::npos);
        EXPECT_TRUE(named) << c.file << ", line " << line << "\n" << o.output;
        EXPECT_EQ(o.output.find("CYCLE:"), std::string::npos);
        EXPECT_TRUE(Folder_Files(dir_) == before) << o.output;
    }
}

TEST_F(Marl_Runs, ASignalAtThePromptEndsTheRunLeavingNothingBehind) {
    std::string single = zid_;
    for (const char* line : {"NPATT", "W_PAT"}) {
        const std::size_t at = single.find(std::string("\n") + line);
        ASSERT_NE(at, std::string::npos);
        single.erase(at + 1, single.find('\n', at + 1) - at);
    }
    for (const auto& [sig, name] :
         std::vector<std::pair<int, std::string>>{{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}}) {
        SCOPED_TRACE(name);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        Write_File(dir_ / "garnet.zid", single);
        Write_File(dir_ / "garnet.raw", raw_);
        Write_File(dir_ / "garnet.out", "the listing of an earlier run\n");
        Write_File(dir_ / "garnet.sum", "the summary of an earlier run\n");
        const auto before = Folder_Files(dir_);
        const std::string typed = "garnet\n";
        const Outcome o = Run_Marl({}, sig, "(<cr> =garnet):", &typed);
        EXPECT_EQ(o.status, 128 + sig) << o.output;
        EXPECT_NE(o.output.find(" => The run was interrupted by " + name), std::string::npos)
            << o.output;
        EXPECT_EQ(Folder_Files(dir_), before) << o.output;
    }
}

// A run removes what killed runs of the job left (their hidden temporaries, a lock file no
// process holds), never what a live process has: a live process's temporaries stay, and while a
// process holds the lock the run is refused and touches nothing.
TEST_F(Marl_Runs, LeftTemporariesAndAStaleLockGoLiveOnesStay) {
    Write_File(dir_ / "garnet.zid", zid_);
    Write_File(dir_ / "garnet.raw", raw_);
    const std::string dead = std::to_string(Ended_Process());
    const std::string live = std::to_string(::getpid());
    const std::vector<std::string> left = {".garnet.out." + dead + ".AbC123",
                                           ".garnet.sum." + dead + ".x0Y1z2",
                                           ".garnet.prf." + dead + ".QqQqQq"};
    const std::string alive = ".garnet.out." + live + ".LiVe00";
    for (const auto& name : left) Write_File(dir_ / name, "");
    Write_File(dir_ / alive, "");

    // Held by a live process: refused, nothing touched.
    {
        Write_File(dir_ / "garnet.lock", live + "\n");
        const int fd = ::open((dir_ / "garnet.lock").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const auto before = Folder_Files(dir_);
        const Outcome refused = Run_Marl({"garnet"});
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find("Another run has the job garnet"), std::string::npos)
            << refused.output;
        EXPECT_EQ(Folder_Files(dir_), before);
        ::close(fd);
    }

    // A lock left by a killed run: taken over, and gone at the end.
    Write_File(dir_ / "garnet.lock", dead + "\n");
    const Outcome o = Run_Marl({"garnet"});
    EXPECT_EQ(o.status, 0) << o.output;
    for (const auto& name : left) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    EXPECT_TRUE(fs::exists(dir_ / alive));
    EXPECT_FALSE(fs::exists(dir_ / "garnet.lock"));
    EXPECT_TRUE(fs::exists(dir_ / "garnet.out"));
}

}  // namespace

namespace {

// The garnet counts written as a Socabim UXD file (eight counts a line after the header) with
// the given _STEPCOUNT line, and the job reading it with instrument code 9.
std::string Garnet_Uxd(const std::string& raw, const std::string& count_line) {
    std::istringstream in(raw);
    std::string line, uxd = "_STEPSIZE=0.05\n" + count_line + "\n_START=24.0\n_COUNTS\n";
    std::getline(in, line);
    std::getline(in, line);
    int n = 0;
    while (std::getline(in, line))
        for (std::size_t at = 0; at + 8 <= line.size() && n < 2679; at += 8, ++n)
            uxd += line.substr(at + 2, 6) + ((n + 1) % 8 == 0 || n == 2678 ? "\n" : " ");
    return uxd;
}

}  // namespace

// The measured garnet pattern as a UXD file: a declared count beyond what marl can hold (more
// than any file of its lines could give) is refused at its line with the count, as are counts
// that are no integer or beyond one; no count, or one of 0 or less, leaves the data to count the
// points. Each run ends within its CPU time, and a refused one leaves the files as they were.
TEST_F(Marl_Runs, UxdCountsNoDataCanHoldAreRefusedWithTheirLine) {
    const std::string zid =
        Edited(Edited(zid_, "garnet.raw", "garnet.uxd"), "   0   0   1   0   0   0   1  12",
               "   0   0   1   0   0   0   1   9");
    const std::string place = "Data file: garnet.uxd, line: 2";
    const struct {
        std::string count_line;
        std::vector<std::string> expected;  // empty: the job runs
    } cases[] = {
        {"_STEPCOUNT=2000000000",
         {"2000000000 points were input", "Too many points", place}},
        {"_STEPCOUNT=1000000000",
         {"1000000000 points were input", "Too many points", place}},
        {"_STEPCOUNT=1e9", {"The word 1e9 in line 2 of garnet.uxd is not an integer", place}},
        {"_STEPCOUNT=2147483648",
         {"The number 2147483648 in line 2 of garnet.uxd is beyond the range of an integer "
          "field",
          place}},
        {"_STEPCOUNT=2679", {}},
        {"_STEPCOUNT=-5", {}},
        {"_COMMENT=no count", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count_line);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        const std::string uxd = Garnet_Uxd(raw_, c.count_line);
        Write_File(dir_ / "garnet.zid", zid);
        Write_File(dir_ / "garnet.uxd", uxd);
        const Outcome o = Run_Marl({"garnet"});
        if (c.expected.empty()) {
            EXPECT_EQ(o.status, 0) << o.output;
            const std::string listing = Read_File(dir_ / "garnet.out");
            EXPECT_NE(listing.find("No. of points:   2679"), std::string::npos);
            continue;
        }
        EXPECT_EQ(o.status, 1) << o.output;
        for (const std::string& e : c.expected)
            EXPECT_NE(o.output.find(e), std::string::npos) << e << "\n" << o.output;
        EXPECT_EQ(Read_File(dir_ / "garnet.zid"), zid);
        EXPECT_EQ(Read_File(dir_ / "garnet.uxd"), uxd);
    }
}
