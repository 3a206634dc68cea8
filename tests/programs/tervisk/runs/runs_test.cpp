// The workbench as a launcher: the engine run with the calculated pattern loaded afterwards
// (stand-in engines on PATH that record their arguments, and the real console engine on the
// garnet example), the sequential run, and the suite's programs and tools started with
// argument lists.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <thread>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "plot/tvsk_graphics.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "runs/tvsk_runs.h"
#include "support/winkit_pictures.h"
#include "tvsk_main.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Write_File;
namespace fs = std::filesystem;

// A calculated-pattern file of three points the reader takes.
const char* Prf_Text =
    "t\n3111\n  12.000  10.000 1.00000       8\n  1      3   1.54060   1.54060   0.00000"
    "   0.00000   0.00000\n    0    0\n10.0000 20.0000 30.0000\n 9.0000 19.0000 31.0000\n"
    "\n\n       0\n";

// The stand-in engine: records its arguments and working directory, then does what the file
// "mode" beside it says: "prf" writes CODE.prf, "prf1" CODE_1.prf, "fail" CODE.prf and exits
// with status 3, anything else writes nothing.
const char* Engine_Script =
    "#!/bin/sh\n"
    "d=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
    "pwd > \"$d/cwd.txt\"\n"
    "mode=$(cat \"$d/mode\")\n"
    "case \"$mode\" in\n"
    "  prf) cp \"$d/template.prf\" \"$1.prf\";;\n"
    "  prf1) cp \"$d/template.prf\" \"$1_1.prf\";;\n"
    "  fail) cp \"$d/template.prf\" \"$1.prf\"; exit 3;;\n"
    "esac\n"
    "exit 0\n";

// A terminal stand-in for the command prefix "faketerm -e": records "-e" and runs the rest.
const char* Terminal_Script =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/term.txt\"\n"
    "shift\n"
    "exec \"$@\" < /dev/null\n";

class Runs : public tervisk_test::Stand_In_Test {
  protected:
    void SetUp() override {
        Stand_In_Test::SetUp();
        for (const char* name : {"wstand", "marlx"}) script(name, Engine_Script);
        script("faketerm", Terminal_Script);
        Write_File(bin / "template.prf", Prf_Text);
        Write_File(bin / "mode", "prf\n");
        Pref().Engine_Exe = "wstand";
        tervisk::Setup().Engine_Last_File.clear();
        tervisk::Setup().Run_Scratch_Path.clear();
        winkit::Set_File_Dialog_Responder([this](const winkit::File_Dialog& d) -> std::optional<std::string> {
            dialogs.push_back(d.title + " " + d.filter);
            if (answers.empty()) return std::nullopt;
            std::string a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    std::vector<std::string> recorded() { return File_Lines(bin / "args.txt"); }

    std::deque<std::string> answers;
    std::vector<std::string> dialogs;
};

TEST_F(Runs, EngineRunCases) {
    const std::string npatt = "title\nNPATT 1 1\n!Job Npr\n   1   5\n";
    const std::string job_m3 = "title\n!Nph Dum\n   1   0\n!Job Npr Nba\n  -3   5   0\n";
    const std::string job_1 = "title\n!Nph Dum\n   1   0\n!Job Npr Nba\n   1   5   0\n";
    // The job's first item is an integer read whole: 2.5 and 3x are no job of 2 or 3, so the
    // data file is asked for; commas may separate the items.
    const std::string job_25 = "title\n!Nph Dum\n   1   0\n!Job Npr Nba\n   2.5   5   0\n";
    const std::string job_3x = "title\n!Nph Dum\n   1   0\n!Job Npr Nba\n   3x  5   0\n";
    const std::string job_comma = "title\n!Nph Dum\n   1   0\n!Job Npr Nba\n-3,5,0\n";
    struct Case {
        std::string control;  // file name in job/
        std::string text;
        std::vector<std::string> present;  // further files in job/
        std::vector<std::string> answers;  // after the control file, for the data selection
        std::string engine, mode;
        int status;
        std::vector<std::string> args;  // what the engine received
        std::string loaded;             // file name of profile 1
    };
    const std::string odd = "a\";b$(touch x)";
    const Case cases[] = {
        {"job.zid", npatt, {}, {}, "wstand", "prf", 0, {"job"}, "job.prf"},
        {"job.zid", job_m3, {}, {}, "wstand", "prf", 0, {"job"}, "job.prf"},
        {"job.zid", job_1, {"job.dat"}, {}, "wstand", "prf", 0, {"job", "job"}, "job.prf"},
        {"job.zid", job_1, {"job.int"}, {}, "wstand", "prf", 0, {"job", "job"}, "job.prf"},
        {"job.zid", job_25, {"job.dat"}, {}, "wstand", "prf", 0, {"job", "job"}, "job.prf"},
        {"job.zid", job_3x, {"job.dat"}, {}, "wstand", "prf", 0, {"job", "job"}, "job.prf"},
        {"job.zid", job_comma, {}, {}, "wstand", "prf", 0, {"job"}, "job.prf"},
        {"job.zid", job_1, {"other.xy"}, {"other.xy"}, "wstand", "prf", 0, {"job", "other.xy"}, "job.prf"},
        {"job.zid", job_1, {}, {"../elsewhere.xy"}, "wstand", "prf", 0, {"job", "@job/../elsewhere.xy"}, "job.prf"},
        {"my job.zid", job_1, {"my job.dat"}, {}, "wstand", "prf", 0, {"my job", "my job"}, "my job.prf"},
        {odd + ".zid", npatt, {}, {}, "wstand", "prf", 0, {odd}, odd + ".prf"},
        {"job.zid", npatt, {}, {}, "wstand", "prf1", 0, {"job"}, "job_1.prf"},
        {"job.zid", job_1, {"job.dat"}, {}, "marlx", "prf", 0, {"job", "job", "lprompt"}, "job.prf"},
        {"job.zid", npatt, {}, {}, "marlx", "prf", 0, {"job", "job", "lprompt"}, "job.prf"},
        // A failure status, no file at all and a file left by an earlier run load nothing.
        {"job.zid", npatt, {}, {}, "wstand", "fail", -1, {"job"}, ""},
        {"job.zid", npatt, {}, {}, "wstand", "none", -1, {"job"}, ""},
        {"job.zid", npatt, {"job.prf"}, {}, "wstand", "none", -1, {"job"}, ""},
        // Cancelled data selection: nothing is started.
        {"job.zid", job_1, {}, {}, "wstand", "prf", -1, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control + " " + c.mode + " " + c.engine);
        fs::remove_all(job);
        fs::create_directories(job);
        fs::remove(bin / "args.txt");
        Write_File(job / c.control, c.text);
        for (const std::string& f : c.present)
            Write_File(job / f, f.ends_with(".prf") ? std::string(Prf_Text) : "1 2 3\n");
        Write_File(bin / "mode", c.mode + "\n");
        Pref().Engine_Exe = c.engine;
        answers = {(job / c.control).string()};
        for (const std::string& a : c.answers) answers.push_back((job / a).string());
        boxes.clear();
        fs::current_path(scratch.path());
        Clear_All_Profiles();
        Set_Mode_None();
        ihand_winroot(40135);
        winkit::Wait_For_Processes();
        if (c.args.empty()) {
            EXPECT_FALSE(fs::exists(bin / "args.txt"));
        } else {
            std::vector<std::string> args = c.args;
            for (std::string& a : args)
                if (a.rfind("@job/", 0) == 0) a = (job / a.substr(5)).string();
            EXPECT_EQ(recorded(), args);
            EXPECT_EQ(fs::path(Read_File(bin / "cwd.txt").substr(0, Read_File(bin / "cwd.txt").size() - 1)),
                      fs::canonical(job));
        }
        if (c.status == 0) {
            ASSERT_EQ(Store().nperfiles, 1);
            EXPECT_EQ(Store().Extras[1].filename, c.loaded);
            EXPECT_TRUE(Store().PRF_Loaded);
            EXPECT_EQ(Graph().Graph_Mode, "single");
            EXPECT_EQ(tervisk::Setup().Engine_Last_File, c.control.substr(0, c.control.rfind('.')) + ".zid");
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        } else {
            EXPECT_EQ(Store().nperfiles, 0);
            EXPECT_EQ(Graph().Graph_Mode, "none");
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back(), "Error loading PRF file ...");
        }
        if (c.engine == "marlx") {
            const std::vector<std::string> term = {"-e", "marlx"};
            std::vector<std::string> got = File_Lines(bin / "term.txt");
            got.resize(2);
            EXPECT_EQ(got, term);
        }
    }
    EXPECT_FALSE(fs::exists(job / "x"));  // the odd name ran nothing of its own
}

TEST_F(Runs, FailureMessagesNameTheProgramAndTheFile) {
    Write_File(job / "job.zid", "title\nNPATT 1\n");
    struct Case {
        std::string engine, mode;
        bool stale;
        std::string message;
        std::string written = Prf_Text;  // the calculated-pattern file a run writes
    };
    const Case cases[] = {
        {"wmissing", "prf", false,
         "wmissing could not be started: execve: No such file or directory\nThe program is "
         "named by the setting Marlinde exe of the preferences (Environment)."},
        {"wstand", "fail", false,
         "The program wstand ended with status 3: its results are not loaded"},
        {"wstand", "none", false, "PRF File not found"},
        {"wstand", "none", true, "PRF File not found: job.prf was not written by this run"},
        // A file the reader cannot take: its message below, with the file and where it ended.
        {"wstand", "prf", false,
         "Unknown PRF Format\rERROR: thmax,thmin,ste,ivers (the file " + (job / "job.prf").string() +
             " ends after line 2)",
         "cut short\n3111\n"},
    };
    for (const Case& c : cases) {
        fs::remove(job / "job.prf");
        if (c.stale) Write_File(job / "job.prf", Prf_Text);
        Write_File(bin / "template.prf", c.written);
        Write_File(bin / "mode", c.mode + "\n");
        Pref().Engine_Exe = c.engine;
        answers = {(job / "job.zid").string()};
        boxes.clear();
        int status = 0;
        Run_Engine_On_ZID([&status](int s) { status = s; });
        winkit::Wait_For_Processes();
        EXPECT_EQ(status, -1);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), c.message);
        EXPECT_EQ(Store().nperfiles, 0);
    }
    Write_File(bin / "template.prf", Prf_Text);
}

TEST_F(Runs, NewControlFileAsksAndKeepsABackup) {
    for (const int answer : {winkit::Result_No, winkit::Result_Yes_Or_OK}) {
        Write_File(job / "run.zid", "title\nNPATT 1\n! old\n");
        Write_File(job / "run.new", "title\nNPATT 1\n! new\n");
        fs::remove(bin / "args.txt");
        fs::remove(job / "run.zid.bak");
        box_answer = answer;
        boxes.clear();
        answers = {(job / "run.new").string()};
        int status = 0;
        Run_Engine_On_ZID([&status](int s) { status = s; });
        winkit::Wait_For_Processes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.front().find("The file run.zid exists."), std::string::npos);
        if (answer == winkit::Result_No) {
            EXPECT_EQ(status, -1);
            EXPECT_FALSE(fs::exists(bin / "args.txt"));
            EXPECT_EQ(Read_File(job / "run.zid"), "title\nNPATT 1\n! old\n");
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(recorded(), std::vector<std::string>{"run"});
            EXPECT_EQ(Read_File(job / "run.zid"), "title\nNPATT 1\n! new\n");
            EXPECT_EQ(Read_File(job / "run.zid.bak"), "title\nNPATT 1\n! old\n");
        }
        Clear_All_Profiles();
    }
}

#ifdef MARL_PROGRAM
TEST_F(Runs, RealConsoleEngineOnTheGarnetExample) {
    for (const char* f : {"garnet.zid", "garnet.raw"})
        fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / f, job / f);
    fs::create_symlink(MARL_PROGRAM, bin / "marl");
    // The terminal stand-in gives the engine an empty input, so its final prompt returns.
    Pref().Engine_Exe = "marl";
    // Its "NPATT" line comes after the comments, so the data file is asked for.
    answers = {(job / "garnet.zid").string(), (job / "garnet.raw").string()};
    winkit::Open_Main_Window(800, 500, "test", {}, {});
    ihand_winroot(40135);
    winkit::Wait_For_Processes();
    for (const std::string& b : boxes) ADD_FAILURE() << b;
    ASSERT_EQ(Store().nperfiles, 1);
    const auto& p = Store().Profiles[1];
    EXPECT_EQ(Store().Extras[1].filename, "garnet.prf");
    // The control file's range, 24 to 157.9 degrees in steps of 0.05 (the zero shift moves it).
    EXPECT_NEAR(p.xmin, 24.0f, 0.5f);
    EXPECT_NEAR(p.xmax, 157.9f, 0.5f);
    EXPECT_NEAR(p.npts, 2679, 2);
    EXPECT_TRUE(fs::exists(job / "garnet.sum"));
    EXPECT_EQ(File_Lines(bin / "term.txt"),
              (std::vector<std::string>{"-e", "marl", "garnet", "garnet.raw", "lprompt"}));
    // The plot shows the observed curve of the file read.
    const auto& record = Graph().Graph_Bitmap->Plot_Record();
    ASSERT_FALSE(record.curves.empty());
    bool observed = false;
    for (const auto& c : record.curves)
        if (static_cast<int>(c.x.size()) == p.npts && c.y.front() == p.y(1)) observed = true;
    EXPECT_TRUE(observed);
    winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_garnet_run.png");
    winkit::Close_Main_Window();
}
#endif

// A run that does not start (its control file not chosen) from a series view or a calculation
// mode leaves it for the x-y plot of the profiles, as every rebuild of the plot does, instead of
// ending the program on a mode the rebuild does not take.
TEST_F(Runs, ARunNotStartedFromASeriesViewKeepsTheProgram) {
    // The three views, and (0) a calculation mode.
    for (int view : {int(tervisk::Cmd_Graph_3D), int(tervisk::Cmd_Graph_3D_Surface),
                     int(tervisk::Cmd_Graph_Contour), 0}) {
        SCOPED_TRACE(view);
        Clear_All_Profiles();
        // Four profiles: a surface takes four rows at least.
        for (int k = 1; k <= 4; ++k)
            tervisk_test::Put_Profile(
                k, 50, 10.0f, 20.0f, [k](int i) { return 100.0f * k + i; }, "DATA",
                "p" + std::to_string(k) + ".dat");
        Plot_ReMake();
        ASSERT_EQ(Graph().Graph_Mode, "multi");
        if (view == 0)
            Set_Calculation_Mode(1);
        else
            ihand_winroot(view);
        ASSERT_NE(Graph().Graph_Mode, "multi") << (boxes.empty() ? "" : boxes.back());
        answers.clear();  // the control file's choice is cancelled
        boxes.clear();
        ihand_winroot(40135);
        EXPECT_EQ(Graph().Graph_Mode, "multi");
        EXPECT_EQ(boxes, std::vector<std::string>{"Error loading PRF file ..."});
    }
}

TEST_F(Runs, SequentialRunText) {
    std::vector<Started_Command> started;
    Set_Command_Starter([&](const Started_Command& c, bool wait) {
        EXPECT_TRUE(wait);
        started.push_back(c);
        return 0;
    });
    winkit::Set_Form_Responder([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(d.title, "Sequential mode of Marlinde:");
        // The names are fields one can type into, not labels.
        for (int id : {1326, 1407, 1674})
            EXPECT_EQ(winkit::Find_Control(d, id)->kind, winkit::Dialog_Control_Kind::Edit) << id;
        winkit::Find_Control(d, 1326)->value = "/x/my job";
        winkit::Find_Control(d, 1407)->value = "dat";
        winkit::Find_Control(d, 1401)->number = 1;
        winkit::Find_Control(d, 1402)->number = 10;
        return true;
    });
    std::string text, message;
    std::vector<std::string> words;
    int status = 5;
    Sequential_Run_Dialog(text, words, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "cyc /x/my job dat      1     10 N N N N N");
    tervisk::Setup().Install_Directory = "/opt/suite";
    Pref().Engine_Exe = "wmarl";
    ihand_winroot(40161);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "/opt/suite/wmarl");
    EXPECT_EQ(started[0].arguments,
              (std::vector<std::string>{"cyc", "/x/my job", "dat", "1", "10", "N", "N", "N", "N", "N"}));
    EXPECT_EQ(Store().nperfiles, 0);
    // With a temperature file and two boxes ticked.
    winkit::Set_Form_Responder([](winkit::Dialog_Resource& d) {
        winkit::Find_Control(d, 1326)->value = "job";
        winkit::Find_Control(d, 1403)->checked = true;
        winkit::Find_Control(d, 1710)->checked = true;
        winkit::Find_Control(d, 1674)->value = "temps.txt";
        return true;
    });
    Sequential_Run_Dialog(text, words, status, message);
    EXPECT_EQ(text, "cyc job       1      2 Y N N N Y -temp temps.txt");
    winkit::Set_Form_Responder([](winkit::Dialog_Resource&) { return false; });
    Sequential_Run_Dialog(text, words, status, message);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(message, "Cancelled");
    boxes.clear();
    ihand_winroot(40161);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Runs, ProgramsAndToolsStartedWithArgumentLists) {
    std::vector<std::pair<Started_Command, bool>> started;
    Set_Command_Starter([&](const Started_Command& c, bool wait) {
        started.push_back({c, wait});
        return 0;
    });
    Workbench_Setup& s = tervisk::Setup();
    // The installation, with the help files the cases open.
    const fs::path suite = scratch.path() / "my suite.v2";
    fs::create_directories(suite / "docs");
    for (const char* f : {"marlinde.ins", "Marlinde_Manual.pdf", "mld_frame.htm"})
        Write_File(suite / "docs" / f, "help\n");
    s.Install_Directory = suite.string();
    Pref().Console_Prefix = "xterm -e";
    Pref().Use_Internal_Editor = false;
    Pref().Text_Editor = "gedit --new-window";
    Pref().Web_Browser = "firefox";
    Pref().PDF_Reader = "evince";
    s.Terminal = "xterm";
    s.File_Manager = "nautilus";
    Write_File(job / "job.old.zid", "x\n");
    Write_File(job / "job.old.qkf", "x\n");
    Write_File(job / "job.old1.qvs", "x\n");
    Write_File(job / "peaks.ito", "ito data\n");
    Write_File(job / "ito_inp.dat", "stale\n");
    const std::string zid = (job / "job.old.zid").string();
    s.Engine_Last_File = zid;
    const std::string odd = (job / "a b\";c$(x).sat").string();
    Write_File(odd, "x\n");
    const std::string dir = suite.string() + "/";
    const std::string docs = dir + "docs/";
    struct Case {
        int command;
        std::string chosen;
        std::string program;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {40082, "", "gedit", {"--new-window", docs + "marlinde.ins"}},
        {40085, "", "evince", {docs + "Marlinde_Manual.pdf"}},
        {40084, "", "firefox", {docs + "mld_frame.htm"}},
        {40130, "", "firefox", {s.Web_Site}},
        {40080, "", "firefox", {s.Download_Page}},
        {40128, "", "xterm", {}},
        {40132, "", "nautilus", {}},
        {40107, "", "gedit", {"--new-window"}},
        {40142, "", dir + "wirrevo", {}},
        {40104, "", "gedit", {"--new-window", zid}},
        {40117, "", dir + "ondrel", {zid}},
        {40129, "", dir + "wvaloria", {(job / "job.old.qkf").string()}},
        {40134, "", dir + "densmap", {}},  // job.old.inp does not exist
        {40108, "", dir + "vistrel", {(job / "job.old1.qvs").string()}},
        {40188, (job / "c.gnx").string(), dir + "ganterix06", {(job / "c.gnx").string()}},
        {40193, (job / "t.inp").string(), dir + "treor90", {(job / "t.inp").string()}},
        {40192, (job / "peaks.ito").string(), dir + "ito15", {"ito_inp.dat"}},
        {40178, odd, "xterm", {"-e", dir + "modusel", odd}},
        {40197, (job / "n.inp").string(), dir + "Numbrex", {"-fil", (job / "n.inp").string()}},
        {40197, (job / "n m.inp").string(), "xterm", {"-e", dir + "Numbrex", "-fil", (job / "n m.inp").string()}},
    };
    fs::current_path(job);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        started.clear();
        if (!c.chosen.empty()) answers = {c.chosen};
        ihand_winroot(c.command);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].first.program, c.program);
        EXPECT_EQ(started[0].first.arguments, c.arguments);
        EXPECT_FALSE(started[0].second);
    }
    EXPECT_EQ(Read_File(job / "ito_inp.dat"), "ito data\n");
    // A cancelled selection starts nothing.
    started.clear();
    answers.clear();
    ihand_winroot(40188);
    EXPECT_TRUE(started.empty());
    // The internal editor opens the kit's text window on the control file.
    Pref().Use_Internal_Editor = true;
    ihand_winroot(40104);
    EXPECT_TRUE(started.empty());
    // The offers after a peak file was written: only Yes starts, waited for except modusel.
    box_answer = winkit::Result_No;
    Offer_Program_Run(40098, "peaks.gnx");
    EXPECT_TRUE(started.empty());
    box_answer = winkit::Result_Yes_Or_OK;
    Offer_Program_Run(40098, "my peaks.gnx");
    Offer_Program_Run(40177, "p.sat");
    Offer_Program_Run(40191, "t.inp");
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].first.program, "ganterix06");
    EXPECT_EQ(started[0].first.arguments, std::vector<std::string>{"my peaks.gnx"});
    EXPECT_TRUE(started[0].second);
    EXPECT_EQ(started[1].first.arguments, (std::vector<std::string>{"-e", dir + "modusel", "p.sat"}));
    EXPECT_FALSE(started[1].second);
    EXPECT_TRUE(started[2].second);
}

// Every help file: the note that it is not installed, or the file shown by its viewer, or by
// the kit's own viewer when the viewer cannot be started or the internal editor is chosen.
TEST_F(Runs, HelpFilesAreShownOrSaidToBeMissing) {
    struct Item {
        int command;
        const char* file;
        bool text;
    };
    const Item items[] = {
        {40082, "marlinde.ins", true},          {40085, "Marlinde_Manual.pdf", false},
        {40084, "mld_frame.htm", false},        {40086, "Manual_Vistrel.pdf", false},
        {40076, "tervisk-2006_news.txt", true}, {40121, "marl.inf", true},
        {40156, "Marlinde_News.htm", false}};
    enum class Seen { Note, Viewer, Kit_Text, Kit_Help };
    std::vector<std::string> texts, helps;
    std::vector<Started_Command> started;
    winkit::Set_Text_View_Responder(
        [&texts](std::string_view, const std::string& path) { texts.push_back(path); });
    winkit::Set_Help_File_Responder([&helps](const std::string& path) { helps.push_back(path); });
    int start_result = 0;
    Set_Command_Starter([&](const Started_Command& c, bool) {
        started.push_back(c);
        return start_result;
    });
    const fs::path suite = scratch.path() / "suite.d";
    Pref().Text_Editor = "gedit";
    Pref().PDF_Reader = "evince";
    Pref().Web_Browser = "firefox";
    struct State {
        const char* what;
        bool installed, file_there, internal_editor;
        int start_result;
        Seen text, other;
    };
    const State states[] = {
        {"no installation folder", false, false, false, 0, Seen::Note, Seen::Note},
        {"the file missing", true, false, false, 0, Seen::Note, Seen::Note},
        {"the viewer started", true, true, false, 0, Seen::Viewer, Seen::Viewer},
        {"the viewer not started", true, true, false, -1, Seen::Kit_Text, Seen::Kit_Help},
        {"the internal editor", true, true, true, 0, Seen::Kit_Text, Seen::Viewer},
    };
    for (const State& st : states) {
        fs::remove_all(suite);
        tervisk::Setup().Install_Directory = st.installed ? suite.string() : "";
        Pref().Use_Internal_Editor = st.internal_editor;
        start_result = st.start_result;
        for (const Item& it : items) {
            SCOPED_TRACE(std::string(st.what) + " " + it.file);
            const std::string path = (suite / "docs" / it.file).string();
            if (st.file_there) {
                fs::create_directories(suite / "docs");
                Write_File(path, "help\n");
            }
            boxes.clear(), texts.clear(), helps.clear(), started.clear();
            ihand_winroot(it.command);
            const Seen want = it.text ? st.text : st.other;
            if (want == Seen::Note) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0], st.installed ? "The help file " + path + " is not installed"
                                                 : std::string("The help files are not installed: "
                                                               "the installation folder is not "
                                                               "known (the variable MARLINDE "
                                                               "names it)"));
                EXPECT_TRUE(started.empty());
                continue;
            }
            EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
            EXPECT_EQ(texts, want == Seen::Kit_Text ? std::vector<std::string>{path}
                                                    : std::vector<std::string>{});
            EXPECT_EQ(helps, want == Seen::Kit_Help ? std::vector<std::string>{path}
                                                    : std::vector<std::string>{});
            if (want == Seen::Viewer) {
                ASSERT_EQ(started.size(), 1u);
                EXPECT_EQ(started[0].arguments, std::vector<std::string>{path});
            }
        }
    }
    winkit::Set_Text_View_Responder(nullptr);
    winkit::Set_Help_File_Responder(nullptr);
}

TEST_F(Runs, OddFileNamesReachTheProgramAsTheyAre) {
    // A real stand-in through the command prefix: the name is one argument, run by no shell.
    const std::string odd = (job / "q\"; echo hi $(touch pwned) ;.sat").string();
    Write_File(odd, "x\n");
    Pref().Console_Prefix = "faketerm -e";
    // The suite's modusel stands in for the test only: the next test finds the table as it was.
    struct Kept_Entry {
        std::string& entry;
        const std::string kept;
        ~Kept_Entry() { entry = kept; }
    } kept{tervisk::Setup().Program_Table[7], tervisk::Setup().Program_Table[7]};
    tervisk::Setup().Program_Table[7] = "wstand";
    tervisk::Setup().Install_Directory = bin.string();
    Write_File(bin / "mode", "none\n");
    answers = {odd};
    fs::current_path(job);
    ihand_winroot(40178);
    for (int i = 0; i < 3000 && recorded().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(recorded(), std::vector<std::string>{odd});
    EXPECT_FALSE(fs::exists(job / "pwned"));
    EXPECT_FALSE(fs::exists(scratch.path() / "pwned"));
}

}  // namespace
