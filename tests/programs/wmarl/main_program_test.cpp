// The windowed main program and the run start: directories, the command line, the Load
// command with its control-file and data-file choices, runs that stop, and the menu.

#include <chrono>
#include <cstdlib>
#include <thread>

#include "run_start.h"
#include "window_test_support.h"

namespace wmarl_test {

namespace rt = quarnel::runtime;
using Main_Program = Window_Test;

TEST_F(Main_Program, WithoutArgumentsTheWindowOpensAndNothingRuns) {
    open_window();
    EXPECT_TRUE(winkit::Main_Window_Open());
    EXPECT_FALSE(wmarl::Loaded);
    EXPECT_TRUE(winkit::Menu_Checked(wmarl::Menu_Normal));
    EXPECT_FALSE(winkit::Menu_Checked(wmarl::Menu_Sequential));
    // The last-directory file did not exist: it is created in the home directory.
    EXPECT_TRUE(fs::exists(dir / ".marlinde_dir"));
    // "Edit ZID" without a job says that none is open, and starts nothing.
    const int started = winkit::Process_Starts();
    wmarl::Handle_Command(wmarl::Menu_Edit_ZID);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Edit ZID");
    EXPECT_EQ(boxes[0].text.rfind("No job is open", 0), 0u);
    EXPECT_EQ(winkit::Process_Starts(), started);
    boxes.clear();
    // "Run" before any control file: a message, no run, and the window stays.
    wmarl::Handle_Command(wmarl::Menu_Run);
    EXPECT_EQ(stand_in::Runs, 0);
    EXPECT_EQ(boxes_with("No control file has been loaded"), 1);
    EXPECT_TRUE(winkit::Main_Window_Open());
}

// With a job, "Edit ZID" opens its control file in the editor, the name as one argument; an
// editor that is not there is said.
TEST_F(Main_Program, EditZidOpensTheJobInTheEditor) {
    const std::string code = "my job; $(x)";
    job(code);
    fs::create_directories(dir / "bin");
    const fs::path record = dir / "ondrel.args";
    {
        std::ofstream(dir / "bin" / "ondrel")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".tmp'\nmv '"
            << record.string() << ".tmp' '" << record.string() << "'\n";
        fs::permissions(dir / "bin" / "ondrel", fs::perms::owner_all);
    }
    const std::string old_path = std::getenv("PATH");
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    wmarl::Start_Up({code + ".zid"});
    ASSERT_TRUE(wmarl::Loaded);
    wmarl::Handle_Command(wmarl::Menu_Edit_ZID);
    for (int waited = 0; !fs::exists(record) && waited < 60000; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read(record), code + ".zid\n");
    fs::remove(dir / "bin" / "ondrel");
    boxes.clear();
    wmarl::Handle_Command(wmarl::Menu_Edit_ZID);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("ondrel could not be started: ", 0), 0u) << boxes[0].text;
    setenv("PATH", old_path.c_str(), 1);
}

TEST_F(Main_Program, TheLastWorkingDirectoryIsRestored) {
    fs::create_directories(dir / "jobs.v2");
    write(".marlinde_dir", (dir / "jobs.v2").string() + "\nold\n");
    open_window();
    EXPECT_EQ(fs::current_path(), dir / "jobs.v2");
    EXPECT_EQ(wmarl::Work_Directory, (dir / "jobs.v2").string() + "/");
}

TEST_F(Main_Program, TheShortenLineSizesTheWindow) {
    struct Case {
        std::string content;
        float shorten;
    } cases[] = {{"MaxPOINT = 100\nshorten = 0.5\n", 0.5f},
                 {"shorten = many\n", 0.7f},
                 {"shorten 0.4\n", 0.7f},
                 {"MaxPOINT = 100\n", 0.7f},
                 {"shorten = .65 ! the window\n", 0.65f},
                 // A value that is no number of the grammar keeps the default, where the list
                 // read would take 0,7 for 0 and 1+5 for 1e5.
                 {"shorten = 0,7\n", 0.7f},
                 {"shorten = 1+5\n", 0.7f},
                 {"shorten = 5-1\n", 0.7f},
                 {"shorten = 0x10\n", 0.7f},
                 {"shorten = nan\n", 0.7f},
                 // A form feed, a vertical tab and a no-break space are blanks.
                 {"shorten\f=\f0.55\n", 0.55f},
                 {"shorten =\v0.45 ! the window\n", 0.45f},
                 {"shorten =\xc2\xa0.6\xc2\xa0! the window\n", 0.6f}};
    for (const auto& c : cases) {
        write("marlinde.dim", c.content);
        EXPECT_FLOAT_EQ(wmarl::Read_Shorten("marlinde.dim"), c.shorten) << c.content;
    }
    EXPECT_FLOAT_EQ(wmarl::Read_Shorten("missing.dim"), 0.7f);
}

TEST_F(Main_Program, ACommandLineControlFileRunsWithItsDataFile) {
    job("mno");
    wmarl::Start_Up({"mno.ZID"});
    EXPECT_EQ(stand_in::Runs, 1);
    EXPECT_EQ(wmarl::Job_Code(), "mno");
    EXPECT_EQ(stand_in::Data_Files, std::vector<std::string>{"mno.dat"});
    EXPECT_TRUE(wmarl::Loaded);
    const auto pane = pane_lines();
    EXPECT_TRUE(has_line(pane, " =>  ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **"));
    EXPECT_TRUE(has_line(pane, " =>              (Multi_Pattern:  Linux-version)"));
    // "Run" rewrites the last-directory file with its two lines.
    wmarl::Handle_Command(wmarl::Menu_Run);
    EXPECT_EQ(read(dir / ".marlinde_dir"), dir.string() + "/\nmno\n");
    EXPECT_EQ(stand_in::Runs, 2);
}

TEST_F(Main_Program, CommandLineNamesOfControlAndDataFiles) {
    job("x.ziD", "cycles 1\n", "");
    write("x.ziD.dat", "chi2 1\n");
    wmarl::Start_Up({"x.ziD"});
    EXPECT_EQ(wmarl::Job_Code(), "x.ziD");
    winkit::Close_Main_Window();

    fs::create_directories(dir / "my jobs");
    write("my jobs/q r.zid", "title\n 0 5\ncycles 1\n");
    write("my jobs/scan.xrdml", "chi2 1\n");
    wmarl::Start_Up({"\"my jobs/q r.zid\"", "scan.xrdml"});
    EXPECT_EQ(wmarl::Job_Code(), "q r");
    EXPECT_EQ(fs::current_path(), dir / "my jobs");
    EXPECT_EQ(stand_in::Data_Files.back(), "scan.xrdml");
}

TEST_F(Main_Program, AMultiPatternOrCalculatedJobSkipsTheDataFileSearch) {
    write("multi.zid", "title\n! comment\nNPATT 2 1 1\ncycles 1\n");
    wmarl::Start_Up({"multi"});
    EXPECT_TRUE(engine::Multi_Pattern_Sequence);
    EXPECT_TRUE(dialogs.empty());
    winkit::Close_Main_Window();

    write("calc.zid", "title\n!Job Npr Nba\n  -3   5  0\ncycles 1\n");
    wmarl::Start_Up({"calc"});
    EXPECT_EQ(wmarl::Data_File_Name(), "calc");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Main_Program, AMissingCommandLineControlFileIsReported) {
    wmarl::Start_Up({"nothing"});
    EXPECT_EQ(boxes_with("! Error opening the nothing.zid file !"), 1);
    // The data-file dialog was cancelled; the run reports the missing control file.
    EXPECT_EQ(stand_in::Runs, 1);
    EXPECT_EQ(boxes_with("Error opening file: nothing.zid"), 1);
    EXPECT_TRUE(winkit::Main_Window_Open());
}

// A control file whose head cannot be read, named on the command line or chosen with Load, is
// named with the line that fails; no data file is asked for and no run starts.
TEST_F(Main_Program, AGarbledControlFileIsNamedWithItsLine) {
    struct Case {
        const char* text;
        const char* said;
    } cases[] = {
        // (A control character there is refused as the engine refuses it, naming the line.)
        {"title\n! comment\n\n\xff\xfegarbage 7\n", "Line 4 does not begin with the Job number"},
        {"title\n! only comments\n# here\n", "It ends after line 3, before the record"},
        {"title\nNPATT 2 1 1\nW_PAT 1 1\nNph 1\n", "Line 4 does not begin with the Job number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write("g.zid", c.text);
        boxes.clear();
        dialogs.clear();
        const int runs = stand_in::Runs;
        wmarl::Start_Up({"g.zid"});
        EXPECT_EQ(boxes_with(std::string("! Error reading the g.zid file ! ") + c.said), 1);
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(stand_in::Runs, runs);
        EXPECT_FALSE(wmarl::Loaded);
        EXPECT_TRUE(winkit::Main_Window_Open());
        // Loaded over a job that ran, the refused file leaves that job the one that runs.
        job("mno");
        choices.push_back((dir / "mno.zid").string());
        wmarl::Handle_Command(wmarl::Menu_Load);
        ASSERT_EQ(stand_in::Runs, runs + 1);
        boxes.clear();
        dialogs.clear();
        choices.push_back((dir / "g.zid").string());
        wmarl::Handle_Command(wmarl::Menu_Load);
        EXPECT_EQ(boxes_with(std::string("! Error reading the g.zid file ! ") + c.said), 1);
        EXPECT_EQ(dialogs.size(), 1u);  // the control file's dialog only
        EXPECT_EQ(stand_in::Runs, runs + 1);
        EXPECT_EQ(wmarl::Job_Code(), "mno");
        EXPECT_FALSE(engine::Multi_Pattern_Sequence);
        winkit::Close_Main_Window();
    }
}

TEST_F(Main_Program, AFatalStopEndsTheRunAndLeavesTheWindowUsable) {
    job("bad", "cycles 2\nfail  => Error in the data file: line 3\n");
    open_window();
    choices.push_back((dir / "bad.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(stand_in::Runs, 1);
    EXPECT_EQ(boxes_with("Error in the data file: line 3"), 1);
    for (int unit : {1, 4, 7, 8}) EXPECT_FALSE(rt::Unit_Is_Open(unit)) << unit;
    EXPECT_TRUE(winkit::Main_Window_Open());
    // The next job runs as usual.
    job("good");
    choices.push_back((dir / "good.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(stand_in::Runs, 2);
    EXPECT_EQ(stand_in::Cycles_Run, 3);
}

TEST_F(Main_Program, MenuModesAreExclusive) {
    open_window();
    wmarl::Handle_Command(wmarl::Menu_Sequential);
    EXPECT_EQ(engine::Sequential_Mode, 1);
    EXPECT_TRUE(winkit::Menu_Checked(wmarl::Menu_Sequential));
    EXPECT_FALSE(winkit::Menu_Checked(wmarl::Menu_Normal));
    wmarl::Handle_Command(wmarl::Menu_Normal);
    EXPECT_EQ(engine::Sequential_Mode, 0);
    EXPECT_FALSE(winkit::Menu_Checked(wmarl::Menu_Sequential));
    EXPECT_TRUE(winkit::Menu_Checked(wmarl::Menu_Normal));
    wmarl::Handle_Command(40002);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Main_Program, ExitWritesTheLastDirectoryFile) {
    job("mno");
    wmarl::Start_Up({"mno"});
    // As the user chooses it: the window goes while its menu is still at work.
    winkit::Trigger_Menu_Command(wmarl::Menu_Exit);
    EXPECT_FALSE(winkit::Main_Window_Open());
    EXPECT_EQ(read(dir / ".marlinde_dir"), dir.string() + "/\nmno\n");
}

// ---------------------------------------------------------------------------------------------

using Run_Start = Window_Test;

TEST_F(Run_Start, ChoosingANewFileAsksAndKeepsTheControlFile) {
    write("x.zid", "old control file\n");
    write("x.new", "title\n 0 5\ncycles 1\n");
    write("x.dat", "chi2 1\n");
    open_window();
    choices.push_back((dir / "x.new").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, winkit::Buttons_Yes_No);
    EXPECT_EQ(read(dir / "x.zid"), "title\n 0 5\ncycles 1\n");
    EXPECT_EQ(read(dir / "x.bak"), "old control file\n");
    EXPECT_EQ(stand_in::Runs, 1);
    EXPECT_EQ(wmarl::Job_Code(), "x");

    // Answered No: nothing is replaced and nothing runs.
    write("x.NEW", "another\n");
    answers.push_back(winkit::Result_No);
    choices.push_back((dir / "x.NEW").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(read(dir / "x.zid"), "title\n 0 5\ncycles 1\n");
    EXPECT_EQ(stand_in::Runs, 1);
}

TEST_F(Run_Start, ANewFileWithoutAZidIsCopiedWithoutAsking) {
    write("y.NEW", "title\n 0 5\ncycles 1\n");
    write("y.dat", "chi2 1\n");
    write("z.New", "title\n 0 5\ncycles 1\n");
    write("z.dat", "chi2 1\n");
    open_window();
    choices.push_back((dir / "y.NEW").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(read(dir / "y.zid"), "title\n 0 5\ncycles 1\n");
    // "New" is neither "new" nor "NEW": the file itself is read.
    choices.push_back((dir / "z.New").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_FALSE(fs::exists(dir / "z.zid"));
    EXPECT_EQ(wmarl::Job_Code(), "z");
}

TEST_F(Run_Start, TheHeadOfTheControlFileDecidesTheDataFileSearch) {
    struct Case {
        std::string head;
        bool multi;
        bool searched;
    } cases[] = {
        {"title\n! comment\nNPATT 2 1 1\nW_PAT 1 1\n! more\n  0 5\n", true, false},
        {"title\n  3  5  0\n", false, false},
        {"title\n -3  5  0\n", false, false},
        {"title\n  2  5  0\n", false, false},
        {"title\n -2  5  0\n", false, true},
        {"title\n  0  5  0\n", false, true},
    };
    open_window();
    for (const auto& c : cases) {
        write("h.zid", c.head);
        fs::remove(dir / "h.dat");
        choices.push_back((dir / "h.zid").string());
        dialogs.clear();
        EXPECT_EQ(wmarl::Select_ZID_File(), c.searched) << c.head;  // cancelled data dialog
        EXPECT_EQ(engine::Multi_Pattern_Sequence, c.multi) << c.head;
        // The control-file dialog, and the data-file dialog when the search ran.
        EXPECT_EQ(dialogs.size(), c.searched ? 2u : 1u) << c.head;
        if (!c.searched) {
            EXPECT_EQ(wmarl::Data_File_Name(), "h");
        }
    }
}

TEST_F(Run_Start, DataFileCandidatesInTheirOrder) {
    open_window();
    write("d.zid", "title\n 0 5\n");
    write("d1.int", "");
    choices.push_back((dir / "d.zid").string());
    EXPECT_FALSE(wmarl::Select_ZID_File());
    EXPECT_EQ(wmarl::Data_File_Name(), "d");
    EXPECT_EQ(wmarl::Data_File_Ext(), ".int");
    write("d.xys", "");
    write("d.dat", "");
    choices.push_back((dir / "d.zid").string());
    EXPECT_FALSE(wmarl::Select_ZID_File());
    EXPECT_EQ(wmarl::Data_File_Ext(), ".dat");
}

TEST_F(Run_Start, AnEmptyControlFileShowsTheReadingErrorTwice) {
    open_window();
    write("e.zid", "");
    choices.push_back((dir / "e.zid").string());
    wmarl::Select_ZID_File();
    EXPECT_EQ(boxes_with("! Error reading the e.zid file !"), 2);
}

TEST_F(Run_Start, ADataFileFromTheDialogIsFoundWhereItLies) {
    open_window();
    fs::create_directories(dir / "data");
    write("data/scan7.xy", "chi2 1\n");
    write("f.zid", "title\n 0 5\ncycles 1\n");
    choices.push_back((dir / "f.zid").string());
    choices.push_back((dir / "data" / "scan7.xy").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(stand_in::Runs, 1);
    EXPECT_EQ(stand_in::Data_Files.back(), (dir / "data" / "scan7").string() + ".xy");
    EXPECT_EQ(dialogs.back().title, "Select data file");
    // Files of formats that the listed extensions do not name can be chosen too.
    EXPECT_NE(dialogs.back().filter.find("|All files|*|"), std::string::npos);
}

TEST_F(Run_Start, AStartingJobKeepsItsControlFile) {
    job("starting");
    open_window();
    choices.push_back((dir / "starting.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(stand_in::Runs, 1);
    EXPECT_EQ(read(dir / "starting.zid"), "stand-in job starting\n  0  5  0\ncycles 3\n");
}

TEST_F(Run_Start, ThePatternSuffixesOfOneJobDoNotReachTheNext) {
    job("two", "cycles 1\npatterns 2\n");
    job("one", "cycles 1\n");
    open_window();
    choices.push_back((dir / "two.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_TRUE(fs::exists(dir / "two_1.prf"));
    choices.push_back((dir / "one.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_TRUE(fs::exists(dir / "one.prf"));
    EXPECT_FALSE(fs::exists(dir / "one_1.prf"));
}

TEST_F(Run_Start, ACancelledDataFileDialogStartsNoRun) {
    write("c.zid", "title\n 0 5\n");
    open_window();
    choices.push_back((dir / "c.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(stand_in::Runs, 0);
    EXPECT_FALSE(wmarl::Loaded);
}

}  // namespace wmarl_test
