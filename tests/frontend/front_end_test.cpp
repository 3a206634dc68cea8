// The front end's pieces in-process: the calling convention, the parts of file names, the
// standard options, the data files found without settings, the wait at the end and the exit
// status.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"

namespace {

namespace fe = quarnel::frontend;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// Only the file name's own extension counts: a folder such as data.v2/ or ~/.local/ never
// gives a stem or an extension, and names written on other systems split at backslashes too.
TEST(Front_End_Names, StemAndExtensionOfTheFileNameOnly) {
    const struct {
        const char *path, *extension, *stem, *name, *folder;
    } cases[] = {
        {"a.b/c.d/job.ext", ".ext", "a.b/c.d/job", "job.ext", "a.b/c.d/"},
        {"data.v2/job", "", "data.v2/job", "job", "data.v2/"},
        {"~/.local/job.red", ".red", "~/.local/job", "job.red", "~/.local/"},
        {"job.v2.red", ".red", "job.v2", "job.v2.red", ""},
        {"dir/.profile", "", "dir/.profile", ".profile", "dir/"},
        {"dir/.hidden.qkf", ".qkf", "dir/.hidden", ".hidden.qkf", "dir/"},
        {"C:\\data.v2\\job", "", "C:\\data.v2\\job", "job", "C:\\data.v2\\"},
        {"plain", "", "plain", "plain", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fe::File_Extension(c.path), c.extension) << c.path;
        EXPECT_EQ(fe::Without_Extension(c.path), c.stem) << c.path;
        EXPECT_EQ(fe::File_Name_Part(c.path), c.name) << c.path;
        EXPECT_EQ(fe::Folder_Part(c.path), c.folder) << c.path;
        EXPECT_EQ(fe::With_Extension(c.path, ".out"), std::string(c.stem) + ".out") << c.path;
    }
}

// The input file by its full name or by its stem: the stem wins where both could be meant and
// its file exists; a full name with another extension is taken as given; what is reported
// missing is a bare stem with the program's extension, or the name as given.
TEST(Front_End_Names, TheFullNameOrTheStemOfTheInput) {
    console_test::Scratch_Directory dir;
    fs::create_directories("a.b/c.d");
    console_test::Write_File("a.b/c.d/job.v2.red", "");
    console_test::Write_File("a.b/c.d/other.txt", "");
    console_test::Write_File("both.qkf", "");
    console_test::Write_File("both.smb", "");
    const struct {
        const char* argument;
        std::initializer_list<std::string_view> extensions;
        const char *file, *code;
    } cases[] = {
        {"a.b/c.d/job.v2.red", {".red"}, "a.b/c.d/job.v2.red", "a.b/c.d/job.v2"},
        {"a.b/c.d/job.v2", {".red"}, "a.b/c.d/job.v2.red", "a.b/c.d/job.v2"},
        {" a.b/c.d/job.v2 ", {".red"}, "a.b/c.d/job.v2.red", "a.b/c.d/job.v2"},
        {"a.b/c.d/other.txt", {".red"}, "a.b/c.d/other.txt", "a.b/c.d/other.txt"},
        {"a.b/c.d/missing", {".red"}, "a.b/c.d/missing.red", "a.b/c.d/missing"},
        {"a.b/c.d/missing.v3", {".red"}, "a.b/c.d/missing.v3", "a.b/c.d/missing.v3"},
        {"both", {".qkf", ".smb"}, "both.qkf", "both"},
        {"both.smb", {".qkf", ".smb"}, "both.smb", "both"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fe::Job_File(c.argument, c.extensions), c.file) << c.argument;
        EXPECT_EQ(fe::Job_Code(c.argument, c.extensions), c.code) << c.argument;
    }
}

constexpr fe::Program_Description Example{"example", "(version 1)",
                                          "Usage: example [CODE]\nWrites: CODE.out\n"};

// --help and --version answer on the standard output and end the program with status 0; an
// unknown option is refused with status 1; anything else goes on to the program's work.
TEST(Front_End_Options, HelpVersionAndUnknownOptions) {
    const struct {
        std::vector<std::string> args;
        std::optional<int> status;
        const char *out, *err;
    } cases[] = {
        {{"--help"}, 0, "Usage: example [CODE]\nWrites: CODE.out\n", ""},
        {{"-h", "job"}, 0, "Usage: example [CODE]\nWrites: CODE.out\n", ""},
        {{"--version"}, 0, "example (version 1) (Marlinde Suite 2026.1)\n", ""},
        {{"-V"}, 0, "example (version 1) (Marlinde Suite 2026.1)\n", ""},
        {{"--bogus"}, 1, "", " => Unknown option: --bogus (see example --help)\n"},
        {{"job", "--help"}, std::nullopt, "", ""},
        {{}, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = fe::Standard_Options(Example, c.args);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
    }
}

// A data file is found where MARLINDE points, in the working folder, and beside the program,
// without any setting; nowhere gives an empty name.
TEST(Front_End_Data_Files, FoundWithoutSettings) {
    console_test::Scratch_Directory dir;
    const std::string saved = rt::Get_Environment("MARLINDE");
    unsetenv("MARLINDE");
    const std::string name = "frontend_test_" + std::to_string(::getpid()) + ".dat";
    EXPECT_EQ(fe::Find_Program_Data_File(name), "");
    const fs::path beside = fs::path(rt::Executable_Directory()) / name;
    console_test::Write_File(beside, "beside\n");
    EXPECT_EQ(fe::Find_Program_Data_File(name), beside.string());
    console_test::Write_File(name, "here\n");
    EXPECT_EQ(fe::Find_Program_Data_File(name), name);
    fs::create_directory("chosen");
    console_test::Write_File("chosen/" + name, "chosen\n");
    setenv("MARLINDE", "chosen", 1);
    EXPECT_EQ(fe::Find_Program_Data_File(name), "chosen/" + name);
    // A folder named that does not hold the file leaves the other places.
    setenv("MARLINDE", "nowhere", 1);
    EXPECT_EQ(fe::Find_Program_Data_File(name), name);
    fs::remove(beside);
    if (saved.empty())
        unsetenv("MARLINDE");
    else
        setenv("MARLINDE", saved.c_str(), 1);
}

// A program of the suite is found beside the program that looks (an installation's bin), in the
// build's folder of that program (whatever its name), then on the search path; a name with a
// folder as it is.
TEST(Front_End_Programs, TheSuitesProgramsAreFoundBesideTheOneThatLooks) {
    console_test::Scratch_Directory dir;
    const fs::path root = fs::current_path();
    auto program = [](const fs::path& p, bool runnable = true) {
        fs::create_directories(p.parent_path());
        console_test::Write_File(p, "#!/bin/sh\n");
        fs::permissions(p, runnable ? fs::perms::owner_all : fs::perms::owner_read);
    };
    program(root / "inst.v2/bin/dockline");
    program(root / "inst.v2/bin/wredumo");
    program(root / "build.d/programs/dockline/dockline");
    program(root / "build.d/programs/wredumo/wredumo");
    // A program the build names apart from its folder, and an installation's prefix whose other
    // folders hold a file of the name.
    program(root / "build.d/programs/tervisk/tervisk-2006");
    program(root / "inst.v2/share/tervisk-2006");
    program(root / "path one/ondrel");
    program(root / "path one/wredumo");
    program(root / "path one/lucerno", false);
    const std::string saved = rt::Get_Environment("PATH");
    setenv("PATH", (root / "path one").c_str(), 1);
    const struct {
        const char *name, *own;
        std::string found;
    } cases[] = {
        {"wredumo", "inst.v2/bin", (root / "inst.v2/bin/wredumo").string()},
        {"wredumo", "build.d/programs/dockline/",
         (root / "build.d/programs/wredumo/wredumo").string()},
        {"wredumo", "", (root / "path one/wredumo").string()},
        {"ondrel", "inst.v2/bin", (root / "path one/ondrel").string()},
        {"lucerno", "inst.v2/bin", ""},  // there, but it cannot be run
        {"absentia", "build.d/programs/dockline", ""},
        {"tervisk-2006", "build.d/programs/difrago",
         (root / "build.d/programs/tervisk/tervisk-2006").string()},
        {"tervisk-2006", "inst.v2/bin", ""},
        {"inst.v2/bin/wredumo", "build.d/programs/dockline", "inst.v2/bin/wredumo"},
        {"  ", "inst.v2/bin", ""},
    };
    for (const auto& c : cases) {
        const std::string own = *c.own ? (root / c.own).string() : std::string();
        EXPECT_EQ(fe::Find_Suite_Program(c.name, own), c.found) << c.name << " from " << c.own;
    }
    EXPECT_EQ(fe::Find_Program_On_Path("ondrel"), (root / "path one/ondrel").string());
    EXPECT_EQ(fe::Find_Program_On_Path("dockline"), "");
    setenv("PATH", saved.c_str(), 1);
}

// The wait at the end reads nothing from an input that is not a terminal, nor when
// MARLINDE_NO_PAUSE is set: what the input holds stays for whoever reads it next.
TEST(Front_End_Console, NoWaitWithoutATerminal) {
    console_test::Console_Capture console("typed ahead\n");
    fe::Pause_At_End(" => Press <enter> to finish ");
    setenv("MARLINDE_NO_PAUSE", "1", 1);
    fe::Pause_At_End(" => Press <enter> to finish ");
    unsetenv("MARLINDE_NO_PAUSE");
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(fe::Console_Answer(), "typed ahead");
}

// At a terminal the prompt is shown and one line is read.
TEST(Front_End_Console, TheWaitAtATerminal) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::write(master, "\nnext\n", 6), 6);
    std::FILE* in = ::fdopen(slave, "r");
    std::FILE* out = std::tmpfile();
    const std::string saved = rt::Get_Environment("MARLINDE_NO_PAUSE");
    unsetenv("MARLINDE_NO_PAUSE");
    rt::Set_Console_Streams(in, out);
    fe::Pause_At_End(" => Press <enter> to finish ");
    const std::optional<std::string> next = fe::Console_Answer();
    rt::Set_Console_Streams(nullptr, nullptr);
    if (!saved.empty()) setenv("MARLINDE_NO_PAUSE", saved.c_str(), 1);
    std::rewind(out);
    char text[64] = {};
    std::fread(text, 1, sizeof text - 1, out);
    EXPECT_STREQ(text, " => Press <enter> to finish ");
    EXPECT_EQ(next, "next");
    std::fclose(out);
    std::fclose(in);
    ::close(master);
}

// The exit status: 1 for a run that stopped, 1 for a complete run whose output was lost (the
// file named on the error output), 0 otherwise; every unit is closed on the way.
TEST(Front_End_Console, ExitStatusOfTheSuite) {
    console_test::Scratch_Directory dir;
    rt::Clear_Failed_Output_Files();
    ASSERT_EQ(rt::Open_Unit(30, "kept.out", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(30, "kept");
    EXPECT_EQ(fe::End_Program(true), 0);
    EXPECT_FALSE(rt::Unit_Is_Open(30));
    EXPECT_EQ(console_test::Read_File("kept.out"), "kept\n");
    EXPECT_EQ(fe::End_Program(false), 1);
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", "full.out");
    ASSERT_EQ(rt::Open_Unit(30, "full.out", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(30, "lost");
    testing::internal::CaptureStderr();
    EXPECT_EQ(fe::End_Program(true), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " => Error writing file: full.out\n");
    rt::Clear_Failed_Output_Files();
}

// A complete run whose held output cannot take its place at the end (its temporary is gone):
// the status is 1, the file is named on the error output and the old file stays.
TEST(Front_End_Console, AnOutputThatCannotTakeItsPlaceFailsTheRun) {
    console_test::Scratch_Directory dir;
    fs::create_directory("a.b");
    console_test::Write_File("a.b/job.out", "old listing\n");
    rt::Clear_Failed_Output_Files();
    fe::Hold_Run_Outputs("a.b/job");
    ASSERT_EQ(rt::Open_Unit(30, "a.b/job.out", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(30, "listing");
    ASSERT_EQ(rt::Close_Unit(30), rt::IO_OK);
    for (const auto& e : fs::directory_iterator("a.b"))
        if (e.path().filename() != "job.out") fs::remove(e.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(fe::End_Program(true), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " => Error writing file: a.b/job.out\n");
    EXPECT_EQ(console_test::Read_File("a.b/job.out"), "old listing\n");
    rt::Clear_Failed_Output_Files();
}

// A run that holds its outputs: a complete one brings them all into place, a failed one leaves
// the folder as it was but for a listing it committed alone; a killed run's temporaries go at
// the start of the next run of the job.
TEST(Front_End_Console, HeldOutputsFollowTheRunsEnd) {
    const struct {
        const char* what;
        bool complete;
        bool listing_committed;
        const char* listing;
        const char* results;
    } cases[] = {
        {"complete", true, false, "listing\n", "results\n"},
        {"failed", false, false, "old listing\n", "old results\n"},
        {"failed, its listing kept", false, true, "listing\n => the reason\n", "old results\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console_test::Scratch_Directory dir;
        fs::create_directory("a.b");
        console_test::Write_File("a.b/job.out", "old listing\n");
        console_test::Write_File("a.b/job.res", "old results\n");
        const pid_t ended = ::fork();
        if (ended == 0) ::_exit(0);
        ::waitpid(ended, nullptr, 0);
        const std::string left = "a.b/.job.res." + std::to_string(ended) + ".Ab12Cd";
        console_test::Write_File(left, "left by a killed run");
        fe::Hold_Run_Outputs("a.b/job");
        EXPECT_FALSE(fs::exists(left));
        ASSERT_EQ(
            rt::Open_Unit(30, "a.b/job.out", {rt::File_Status::Replace, rt::File_Action::Write}),
            rt::IO_OK);
        ASSERT_EQ(
            rt::Open_Unit(31, "a.b/job.res", {rt::File_Status::Replace, rt::File_Action::Write}),
            rt::IO_OK);
        ASSERT_EQ(rt::Replace_File("a.b/job.new", "made\n"), rt::IO_OK);
        rt::Write_Line(30, "listing");
        rt::Write_Line(31, "results");
        if (c.listing_committed) {
            rt::Write_Line(30, " => the reason");
            ASSERT_EQ(rt::Commit_Output("a.b/job.out"), rt::IO_OK);
        }
        EXPECT_EQ(fe::End_Program(c.complete), c.complete ? 0 : 1);
        EXPECT_FALSE(rt::Outputs_Held());
        EXPECT_EQ(console_test::Read_File("a.b/job.out"), c.listing);
        EXPECT_EQ(console_test::Read_File("a.b/job.res"), c.results);
        EXPECT_EQ(fs::exists("a.b/job.new"), c.complete);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator("a.b")) names.insert(e.path().filename());
        std::set<std::string> expected{"job.out", "job.res"};
        if (c.complete) expected.insert("job.new");
        EXPECT_EQ(names, expected);
    }
}

}  // namespace
