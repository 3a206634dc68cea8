// Children started from a window: the window goes on answering while they run, a child that
// asks for an answer at its end is not left waiting, Cancel ends a child, and how each ended
// is reported as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_menu_items.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;

class Processes_From_A_Window : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder of each test's own: the tests run as parallel processes.
        dir = fs::path(TEST_OUTPUT_DIR) / "process.try" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name() / "jobs.v2";
        fs::remove_all(dir);
        fs::create_directories(dir);
        wk::Open_Main_Window(400, 300, "children",
                             {wk::Menu_Command(1, "Run"), wk::Menu_Command(2, "Mark")},
                             {[this](int id) { command(id); }, {}, {}});
    }
    void TearDown() override {
        wk::Set_Process_Responder(nullptr);
        wk::Set_Message_Box_Responder(nullptr);
        wk::Close_Main_Window();
    }

    // The boxes shown from here on, answered OK.
    void note_boxes() {
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            return int(wk::Result_Yes_Or_OK);
        });
    }

    // A shell script of ours as the child.
    std::string script(const std::string& name, const std::string& body) {
        const fs::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << body;
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    }

    void command(int id) {
        if (id == 1) result = wk::Run_Process(program, arguments, dir.string());
        if (id == 2) marked_while_running = wk::Running_Process_Count();
    }

    fs::path dir;
    std::string program;
    std::vector<std::string> arguments;
    wk::Process_Result result;
    int marked_while_running = -1;
    std::vector<wk::Message_Box> boxes;
};

TEST_F(Processes_From_A_Window, AChildThatAsksAtItsEndIsNotLeftWaiting) {
    // Our own input is a pipe that never delivers: a child reading an inherited input would
    // wait for ever, as one started from a terminal does.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int kept_input = dup(0);
    dup2(pipe_ends[0], 0);
    // 500 listing lines, far beyond what a pipe holds unread.
    const std::string dots(45, '.');
    program =
        script("asks_at_end",
               "i=0\nwhile [ $i -lt 500 ]; do\n"
               "  printf 'listing line %03d " +
                   dots +
                   "\\n' $i\n"
                   "  i=$((i+1))\ndone\n"
                   "echo \"no pause: $MARLINDE_NO_PAUSE\"\n"
                   "echo 'Press <cr> to finish'\nread answer\necho '  ended after the prompt  '\n");
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "listing line %03d %s\n", i, dots.c_str());
        expected += line;
    }
    expected += "no pause: 1\nPress <cr> to finish\n  ended after the prompt  \n";
    // Should it wait after all, it is cancelled, and the test fails on the status.
    wk::Set_Process_Responder([](double seconds) {
        if (seconds > 5) wk::Cancel_Process();
    });
    wk::Trigger_Menu_Command(1);
    dup2(kept_input, 0);
    close(kept_input);
    close(pipe_ends[0]);
    close(pipe_ends[1]);

    EXPECT_EQ(result.end, wk::Process_End::Finished);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.last_message, "ended after the prompt");
    // The whole output, compared without printing it.
    EXPECT_EQ(result.output.size(), expected.size());
    EXPECT_TRUE(result.output == expected);
    EXPECT_EQ(wk::Process_Report(program, result), "asks_at_end finished: ended after the prompt");
}

TEST_F(Processes_From_A_Window, TheWindowAnswersWhileAChildRunsAndCancelEndsIt) {
    // The child says it works, then marks that it did; the user cancels once the window's own
    // command has run meanwhile and the child has said so, however loaded the machine is.
    const fs::path said = dir / "said";
    std::error_code error;
    fs::remove(said, error);
    program = script("runs_long", "echo working\n: > '" + said.string() + "'\nsleep 30\necho done\n");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    bool posted = false;
    wk::Set_Process_Responder([&posted, &said, this](double seconds) {
        // A command of the window reaches it while the child runs; then the user cancels.
        if (seconds > 0.3 && !posted) {
            posted = true;
            QTimer::singleShot(0, [] { wk::Trigger_Menu_Command(2); });
        }
        std::error_code error;
        if (marked_while_running == 1 && fs::exists(said, error) && seconds > 0.7)
            wk::Cancel_Process();
    });
    const auto started = std::chrono::steady_clock::now();
    wk::Trigger_Menu_Command(1);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(marked_while_running, 1);
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(result.end, wk::Process_End::Cancelled);
    EXPECT_EQ(result.last_message, "working");
    // Cancelled, it ends long before the child would have.
    EXPECT_LT(took, 25.0);
    EXPECT_EQ(wk::Running_Process_Count(), 0);
    EXPECT_EQ(wk::Process_Report(program, result), "runs_long was cancelled: working");
}

TEST_F(Processes_From_A_Window, EachEndIsReportedAsItWas) {
    struct Case {
        std::string body;
        wk::Process_End end;
        int status;
        std::string report;
    };
    const Case cases[] = {
        {"echo fine\n", wk::Process_End::Finished, 0, "child finished: fine"},
        {"echo 'cannot read job.red' >&2\nexit 3\n", wk::Process_End::Failed, 3,
         "child ended with status 3: cannot read job.red"},
        {"echo half\nkill -KILL $$\n", wk::Process_End::Killed, 9,
         "child was killed by signal 9 (Killed): half"},
        {"kill -TERM $$\n", wk::Process_End::Killed, 15,
         "child was killed by signal 15 (Terminated)"},
    };
    for (const Case& c : cases) {
        program = script("child", c.body);
        wk::Trigger_Menu_Command(1);
        EXPECT_EQ(result.end, c.end) << c.body;
        EXPECT_EQ(result.status, c.status) << c.body;
        EXPECT_EQ(wk::Process_Report(program, result), c.report);
        // The mode-based start tells only an ending by itself from the rest.
        const int code = wk::Start_Process(program, {}, wk::Process_Mode::Hidden_Wait);
        EXPECT_EQ(code, c.end == wk::Process_End::Killed ? -1 : c.status) << c.body;
    }
    note_boxes();
    program = (dir / "no such program").string();
    wk::Trigger_Menu_Command(1);
    EXPECT_EQ(result.end, wk::Process_End::Not_Started);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(
        wk::Process_Report(program, result).rfind("no such program could not be started: ", 0), 0u);
    // The user is told at once, in the report's words.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Program not started");
    EXPECT_EQ(boxes[0].text, wk::Process_Report(program, result));
    EXPECT_EQ(boxes[0].icon, wk::Icon_Exclamation);
}

// A console program shown in an output window: what it writes, as it comes, then how it ended;
// closing the window while it runs ends it.
TEST_F(Processes_From_A_Window, AnOutputWindowShowsWhatTheProgramWrites) {
    const std::string child = script(
        "modusel", "echo \"reading $1\"\necho 'propagation vector (0, 0, 1/2)' >&2\nexit 2\n");
    std::vector<wk::Process_Result> ended;
    const int window = wk::Start_Output_Window_Process(
        child, {"job v2.sat"}, dir.string(),
        [&ended](const wk::Process_Result& r) { ended.push_back(r); });
    ASSERT_NE(window, 0);
    EXPECT_TRUE(wk::Text_Window_Open(window));
    wk::Wait_For_Processes();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].end, wk::Process_End::Failed);
    EXPECT_EQ(wk::Text_Window_Text(window),
              "reading job v2.sat\npropagation vector (0, 0, 1/2)\n\n"
              "modusel ended with status 2: propagation vector (0, 0, 1/2)\n");
    // The window stays until the user closes it.
    EXPECT_TRUE(wk::Text_Window_Open(window));
    wk::Close_Text_Window(window);

    const std::string slow = script("stochar", "echo started\nsleep 30\necho never\n");
    const int second = wk::Start_Output_Window_Process(
        slow, {}, dir.string(), [&ended](const wk::Process_Result& r) { ended.push_back(r); });
    wk::Set_Process_Responder([second](double seconds) {
        if (seconds > 0.3) wk::Close_Text_Window(second);
    });
    wk::Wait_For_Processes();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].end, wk::Process_End::Cancelled);
    // One that cannot start opens no window and says so.
    note_boxes();
    EXPECT_EQ(wk::Start_Output_Window_Process((dir / "layrex").string(), {}, dir.string(), {},
                                              "Prefix in Settings"),
              0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("layrex could not be started"), std::string::npos);
}

// A program named without a folder is taken from beside the running program before the search
// path; a name with a folder is taken as it is, and one found nowhere is left for its start to
// refuse.
TEST_F(Processes_From_A_Window, ProgramsAreFoundBesideTheRunningOneFirst) {
    const fs::path own = fs::path(MARLINDE_TEST_BINARY_DIR);
    // Beside this test program, which runs twice at once (in order and shuffled).
    const std::string child = "kit-lookup-child-" + std::to_string(getpid());
    const fs::path on_path = dir / "path bin";
    fs::create_directories(on_path);
    for (const fs::path& folder : {own, on_path}) {
        std::ofstream(folder / child) << "#!/bin/sh\necho \"from $0\"\n";
        fs::permissions(folder / child, fs::perms::owner_all);
    }
    std::ofstream(on_path / "kit-lookup-other") << "#!/bin/sh\necho other\n";
    fs::permissions(on_path / "kit-lookup-other", fs::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", on_path.c_str(), 1);
    EXPECT_EQ(wk::Suite_Program(child), (own / child).string());
    EXPECT_EQ(wk::Suite_Program("kit-lookup-other"), (on_path / "kit-lookup-other").string());
    EXPECT_EQ(wk::Suite_Program("kit-lookup-nowhere"), "kit-lookup-nowhere");
    const std::string given = (on_path / child).string();
    EXPECT_EQ(wk::Suite_Program(given), given);
    const wk::Process_Result r = wk::Run_Process(child, {}, dir.string());
    setenv("PATH", old_path.c_str(), 1);
    fs::remove(own / child);
    EXPECT_EQ(r.end, wk::Process_End::Finished);
    EXPECT_EQ(r.last_message, "from " + (own / child).string());
}

// The output window's input line is the program's standard input: a prompt is answered there
// as in a terminal, the answer standing after it; once the program has ended it takes no more.
TEST_F(Processes_From_A_Window, AnOutputWindowTakesTheProgramsAnswers) {
    const std::string child =
        script("ganterix",
               "printf 'Name of the input file: '\nread name\necho \"reading $name\"\n"
               "read second\necho \"then $second\"\n");
    std::vector<wk::Process_Result> ended;
    const int window = wk::Start_Output_Window_Process(
        child, {}, dir.string(), [&ended](const wk::Process_Result& r) { ended.push_back(r); });
    ASSERT_NE(window, 0);
    int answered = 0;
    wk::Set_Process_Responder([window, &answered](double seconds) {
        const std::string shown = wk::Text_Window_Text(window);
        if (answered == 0 && shown.find("file: ") != std::string::npos) {
            EXPECT_TRUE(wk::Enter_Text_Window_Line(window, "job v2.gnx"));
            ++answered;
        } else if (answered == 1 && shown.find("reading") != std::string::npos) {
            EXPECT_TRUE(wk::Enter_Text_Window_Line(window, "more"));
            ++answered;
        } else if (seconds > 20) {
            wk::Cancel_Process();
        }
    });
    wk::Wait_For_Processes();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].end, wk::Process_End::Finished);
    EXPECT_EQ(wk::Text_Window_Text(window),
              "Name of the input file: job v2.gnx\nreading job v2.gnx\nmore\nthen more\n\n"
              "ganterix finished: then more\n");
    EXPECT_FALSE(wk::Enter_Text_Window_Line(window, "too late"));
    wk::Close_Text_Window(window);
    // Other children still read an empty input: one that asks is not left waiting.
    const std::string asks = script("asks", "read answer\necho \"got [$answer]\"\n");
    const wk::Process_Result r = wk::Run_Process(asks, {}, dir.string());
    EXPECT_EQ(r.end, wk::Process_End::Finished);
    EXPECT_EQ(r.last_message, "got []");
}

// Every way of starting a child says so when the program cannot be started, naming it and,
// where the caller gives one, the setting that named it; one that starts says nothing.
TEST_F(Processes_From_A_Window, AStartThatFailsIsSaidWithTheSettingThatNamedIt) {
    note_boxes();
    const std::string missing = (dir / "ganterix06").string();
    const std::string setting = "Prefix in Settings";
    struct Start {
        const char* name;
        std::function<void(const std::string& program, const std::string& setting)> run;
    };
    const Start starts[] = {
        {"waited",
         [](const std::string& p, const std::string& s) { wk::Run_Process(p, {"a"}, {}, s); }},
        {"watched", [](const std::string& p,
                       const std::string& s) { wk::Start_Watched_Process(p, {"a"}, {}, {}, s); }},
        {"detached",
         [](const std::string& p, const std::string& s) {
             wk::Start_Process(p, {"a"}, wk::Process_Mode::Shown_No_Wait, s);
         }},
        {"in an output window",
         [](const std::string& p, const std::string& s) {
             const int w = wk::Start_Output_Window_Process(p, {"a"}, {}, {}, s);
             if (w) wk::Close_Text_Window(w);
         }},
        {"hidden and waited",
         [](const std::string& p, const std::string& s) {
             wk::Start_Process(p, {"a"}, wk::Process_Mode::Hidden_Wait, s);
         }},
    };
    const std::string fine = script("fine", "exit 0\n");
    for (const Start& start : starts) {
        for (const std::string& given : {setting, std::string()}) {
            boxes.clear();
            const int started = wk::Processes_Started();
            start.run(missing, given);
            wk::Wait_For_Processes();
            EXPECT_EQ(wk::Processes_Started(), started) << start.name;
            ASSERT_EQ(boxes.size(), 1u) << start.name;
            EXPECT_EQ(boxes[0].title, "Program not started") << start.name;
            const std::string& text = boxes[0].text;
            EXPECT_EQ(text.rfind("ganterix06 could not be started: ", 0), 0u) << start.name << text;
            const std::string named = "\nThe program is named by the setting Prefix in Settings.";
            const bool names_setting =
                text.size() > named.size() &&
                text.compare(text.size() - named.size(), named.size(), named) == 0;
            EXPECT_EQ(names_setting, !given.empty()) << start.name << ": " << text;
        }
        boxes.clear();
        const int started = wk::Processes_Started();
        start.run(fine, setting);
        wk::Wait_For_Processes();
        EXPECT_EQ(wk::Processes_Started(), started + 1) << start.name;
        EXPECT_TRUE(boxes.empty()) << start.name;
    }
}

TEST_F(Processes_From_A_Window, AWatchedChildLeavesTheWindowFree) {
    // The child waits for the test's word, so that it is still running when the window's
    // command runs, however slowly the test itself is run.
    const fs::path go = dir / "go";
    std::error_code error;
    fs::remove(go, error);
    const std::string child =
        script("watched", "while [ ! -e '" + go.string() +
                              "' ]; do sleep 0.05; done\necho \"in $(pwd)\"\nexit 4\n");
    std::vector<wk::Process_Result> ended;
    ASSERT_TRUE(wk::Start_Watched_Process(
        child, {}, dir.string(), [&ended](const wk::Process_Result& r) { ended.push_back(r); }));
    // The command returned at once; the window's own commands run meanwhile.
    EXPECT_EQ(wk::Running_Process_Count(), 1);
    wk::Trigger_Menu_Command(2);
    EXPECT_EQ(marked_while_running, 1);
    EXPECT_TRUE(ended.empty());
    std::ofstream(go) << "go\n";
    wk::Wait_For_Processes();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].end, wk::Process_End::Failed);
    EXPECT_EQ(ended[0].status, 4);
    EXPECT_EQ(ended[0].last_message, "in " + fs::canonical(dir).string());
    // A program that cannot start is reported at once.
    note_boxes();
    EXPECT_FALSE(
        wk::Start_Watched_Process((dir / "missing").string(), {}, "",
                                  [&ended](const wk::Process_Result& r) { ended.push_back(r); }));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].end, wk::Process_End::Not_Started);
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
