// dockline's window offscreen: the tool bar, menu and status bar, the file and directory
// choices, the program commands with stand-in programs on PATH that record their arguments,
// the refinement with its data-file dialog and follow-up viewers, the dialogs, and the
// settings file as the other programs read it.
#include "dockline_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "bv_window.h"
#include "densmap.h"
#include "dimension_file.h"
#include "support/menu_walk.h"
#include "support/save_table.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace dockline;
using Words = std::vector<std::string>;

class Launcher_Window : public ::testing::Test {
  protected:
    fs::path dir, previous;
    std::string old_path;
    std::vector<wk::Message_Box> boxes;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> open_choices, directories;
    std::vector<wk::File_Dialog> dialogs;
    std::function<bool(wk::Dialog_Resource&)> form;

    void SetUp() override {
        previous = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir / "my bin");
        fs::create_directories(dir / "jobs");
        fs::current_path(dir / "jobs");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("MARLINDE");
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", ((dir / "my bin").string() + ":" + old_path).c_str(), 1);
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            if (answers.empty()) return 1;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        wk::Set_File_Dialog_Responder([this](const wk::File_Dialog& d) {
            dialogs.push_back(d);
            if (open_choices.empty()) return std::optional<std::string>();
            auto c = open_choices.front();
            open_choices.pop_front();
            return c;
        });
        wk::Set_Directory_Responder([this](std::string_view) {
            if (directories.empty()) return std::optional<std::string>();
            auto c = directories.front();
            directories.pop_front();
            return c;
        });
        wk::Set_Form_Responder([this](wk::Dialog_Resource& d) { return form ? form(d) : false; });
        Set_Launch_Observer(nullptr);
        for (const char* p : {"ondrel", "wmarl", "vistrel", "term", "wredumo", "tervisk-2006",
                              "tervisk", "gnuplot"})
            Stub(p);
    }

    void TearDown() override {
        if (wk::Main_Window_Open()) wk::Close_Main_Window();
        // A program's output window stays until the user closes it, also after the launcher
        // has gone: the user closes those this test made, so that the next test finds its own.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().endsWith(" (output)")) w->close();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Directory_Responder(nullptr);
        wk::Set_Form_Responder(nullptr);
        // The observer holds the test's own list: a later test, of this suite or another,
        // must not call into it.
        Set_Launch_Observer(nullptr);
        setenv("PATH", old_path.c_str(), 1);
        fs::current_path(previous);
    }

    // A stand-in that writes its argument count and then each argument on a line of its own.
    void Stub(const std::string& name) {
        const fs::path path = dir / "my bin" / name;
        std::ofstream(path) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' "
                               "\"$a\"; done; } > \"" +
                                   (dir / (name + ".args")).string() + ".tmp\"\nmv \"" +
                                   (dir / (name + ".args")).string() + ".tmp\" \"" +
                                   (dir / (name + ".args")).string() + "\"\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    // The arguments a stand-in received; waits a little for one started without waiting.
    std::optional<Words> Received(const std::string& name, int wait_ms = 60000) {
        const fs::path record = dir / (name + ".args");
        for (int waited = 0; !fs::exists(record) && waited < wait_ms; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(record)) return std::nullopt;
        std::ifstream in(record);
        Words lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        if (lines.empty()) return Words{};
        lines.erase(lines.begin());
        return lines;
    }
    void Write_Settings(const std::string& text) {
        fs::create_directories(dir / ".mlds");
        std::ofstream(dir / ".mlds" / "tmld.set") << text;
    }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(Launcher_Window, Window_Status_Bar_And_Tools) {
    Write_Settings("Tools Defined = gnuplot Text= Plot\nTools Defined = xcalc Text= Calc\n");
    write(dir / "jobs" / "job.xy", "1 2\n");
    write(dir / "jobs" / "job.zid", "x\n");
    Start_Launcher({(dir / "jobs").string() + "/job.zid"}, System_Environment());
    EXPECT_EQ(wk::Status_Text(1), "Working Directory:");
    EXPECT_EQ(wk::Status_Text(2), Shown_Directory((dir / "jobs").string() + "/"));
    EXPECT_EQ(wk::Status_Text(3), "Code File:");
    EXPECT_EQ(wk::Status_Text(4), "job");
    EXPECT_EQ(wk::Status_Text(6), "zid");
    EXPECT_EQ(wk::Status_Text(8).size(), 10u);
    EXPECT_EQ(wk::Status_Text(8)[2], '/');
    // Only the file types present are enabled; .xy files do not enable the XY item.
    EXPECT_TRUE(wk::Menu_Enabled(40018));
    EXPECT_FALSE(wk::Menu_Enabled(40059));
    EXPECT_FALSE(wk::Menu_Enabled(40019));
    // Two tools: their labels; the third greyed.
    EXPECT_EQ(wk::Menu_Text(40117), "Plot");
    EXPECT_EQ(wk::Menu_Text(40112), "Calc");
    EXPECT_EQ(wk::Menu_Text(40114), "---- Not Defined ----");
    EXPECT_FALSE(wk::Menu_Enabled(40114));
    EXPECT_TRUE(wk::Menu_Enabled(Command_External_Tools));
    const fs::path shot = fs::path(TEST_OUTPUT_DIR) / "dockline_window.png";
    EXPECT_TRUE(wk::Save_Main_Window_Picture(shot.string()));
    EXPECT_GT(fs::file_size(shot), 1000u);
    // A tool starts its command.
    wk::Trigger_Menu_Command(40117);
    EXPECT_EQ(Received("gnuplot"), Words{});

    // Remove keeps the file name; the menu refresh sees a new file.
    write(dir / "jobs" / "job.dat", "1 2\n");
    wk::Trigger_Menu_Command(Command_Remove_File);
    EXPECT_EQ(wk::Status_Text(4), "");
    EXPECT_EQ(wk::Status_Text(6), "");
    EXPECT_TRUE(wk::Menu_Enabled(40019));
    EXPECT_EQ(Current().file_name, "job.zid");
}

// A settings line of no key and one that holds a carriage return within it are each named in a
// box when the window stands, with the file and the line; the other lines are read.
TEST_F(Launcher_Window, Settings_Lines_Not_Read_Are_Named) {
    Write_Settings(
        "Tools Defined = gnuplot Text= Plot\n  Edtior = kate\nTools Defined = xcalc\rx"
        " Text= Calc\n");
    boxes.clear();
    Start_Launcher({}, System_Environment());
    const std::string file = (dir / ".mlds" / "tmld.set").string();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find(file + ", line 3"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("carriage return"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[1].text.find(file + ", line 2: Edtior"), std::string::npos) << boxes[1].text;
    EXPECT_EQ(wk::Menu_Text(40117), "Plot");
    EXPECT_EQ(wk::Menu_Text(40112), "---- Not Defined ----");
}

TEST_F(Launcher_Window, No_Tools_Greys_The_Popup) {
    Start_Launcher({}, System_Environment());
    EXPECT_FALSE(wk::Menu_Enabled(Command_External_Tools));
    EXPECT_EQ(wk::Status_Text(2), Shown_Directory((dir / "jobs").string() + "/"));
    EXPECT_EQ(wk::Status_Text(4), "");
}

TEST_F(Launcher_Window, File_Choices_And_Working_Directory) {
    fs::create_directories(dir / "other");
    write(dir / "jobs" / "a.zid", "x\n");
    Start_Launcher({}, System_Environment());
    open_choices.push_back((dir / "other" / "run.old.zid").string());
    wk::Trigger_Menu_Command(40018);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Select Marlinde Suite Files");
    EXPECT_EQ(dialogs[0].filter, "Input Control File|*.zid|");
    // The code and the type are the stem and the extension of the file name, for every choice.
    EXPECT_EQ(wk::Status_Text(4), "run.old");
    EXPECT_EQ(wk::Status_Text(6), "ZID");
    EXPECT_EQ(fs::current_path(), dir / "other");
    // Search Input Files: the same; the settings file is written, also on Cancel.
    open_choices.push_back((dir / "jobs" / "run.old.zid").string());
    wk::Trigger_Menu_Command(Command_Search_Input);
    EXPECT_EQ(wk::Status_Text(4), "run.old");
    EXPECT_EQ(wk::Status_Text(6), "ZID");
    EXPECT_EQ(fs::current_path(), dir / "jobs");
    const fs::path set = dir / ".mlds" / "tmld.set";
    ASSERT_TRUE(fs::exists(set));
    fs::remove(set);
    wk::Trigger_Menu_Command(Command_Search_Input);  // cancelled
    EXPECT_TRUE(fs::exists(set));
    EXPECT_EQ(wk::Status_Text(4), "run.old");
    // Select Working Directory: the separator added, the settings file records it.
    directories.push_back((dir / "other").string());
    wk::Trigger_Menu_Command(Command_Select_Directory);
    EXPECT_EQ(wk::Status_Text(2), Shown_Directory((dir / "other").string() + "/"));
    EXPECT_EQ(wk::Status_Text(4), "run.old");
    std::ifstream in(set);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("  LastDirectory = " + (dir / "other").string() + "\n"),
              std::string::npos);
}

TEST_F(Launcher_Window, A_Hostile_File_Name_Arrives_As_One_Argument) {
    const std::string name = "my \"job\"; $(touch owned) `x` & y";
    write(dir / "jobs" / (name + ".zid"), "x\n");
    Start_Launcher({(dir / "jobs").string() + "/" + name + ".zid"}, System_Environment());
    EXPECT_EQ(Current().code, "my \"job\"; $(touch owned) `x` & y");
    wk::Trigger_Menu_Command(40103);
    EXPECT_EQ(Received("ondrel"), (Words{name + ".zid"}));
    EXPECT_FALSE(fs::exists(dir / "jobs" / "owned"));
}

TEST_F(Launcher_Window, Console_Programs_Run_Behind_The_Prefix_Words) {
    Write_Settings("  Prefix = \"" + (dir / "my bin" / "term").string() + "\" -e\n");
    write(dir / "jobs" / "job.sat", "x\n");
    write(dir / "jobs" / "job.red", "x\n");
    Start_Launcher({"job.sat"}, System_Environment());
    wk::Trigger_Menu_Command(40118);
    EXPECT_EQ(Received("term"), (Words{"-e", "modusel", "job.sat"}));
    // The windowed front end of redumo gets the code's control file.
    wk::Trigger_Menu_Command(40006);
    EXPECT_EQ(Received("wredumo"), (Words{"job.red"}));
    // Run a Script: the script path, blanks and all, as one argument behind the prefix.
    fs::remove(dir / "term.args");
    const std::string script = (dir / "my scripts; x" / "go now.sh").string();
    form = [&](wk::Dialog_Resource& d) {
        EXPECT_EQ(d.title, "Running a Script File or a Program");
        wk::Find_Control(d, 1046)->value = script;
        return true;
    };
    wk::Trigger_Menu_Command(Command_Script);
    EXPECT_EQ(Received("term"), (Words{"-e", script}));
}

TEST_F(Launcher_Window, Refinement_Data_File_And_Follow_Ups) {
    Write_Settings("r_qvs\nr_t2006\n");
    write(dir / "jobs" / "job.zid", "title\n!Job Npr\n  1 0\n");
    // Choosing the data file moves to its folder, where the viewers then look.
    fs::create_directories(dir / "data");
    write(dir / "data" / "job.qvs", "x\n");
    write(dir / "data" / "job.prf", "x\n");
    write(dir / "data" / "pattern 1.dat", "1 2\n");
    Start_Launcher({"job.zid"}, System_Environment());
    std::vector<Launch> started;
    Set_Launch_Observer([&](const Launch& l) { started.push_back(l); });
    // Cancel: neither the engine nor the follow-ups.
    wk::Trigger_Menu_Command(Command_Refinement);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Select data file");
    // The filter shows the files of the engine's formats (garnet.raw, a GSAS file, too).
    EXPECT_EQ(dialogs[0].filter, Refinement_Data_Filter);
    for (const char* pattern : {"*.dat", "*.raw", "*.gsas", "*.xy;", "*.xrdml", "All files|*|"})
        EXPECT_NE(dialogs[0].filter.find(pattern), std::string::npos) << pattern;
    EXPECT_TRUE(started.empty());
    // A chosen data file: the engine waited for with the code and the file, then the viewers.
    open_choices.push_back((dir / "data" / "pattern 1.dat").string());
    wk::Trigger_Menu_Command(Command_Refinement);
    // The launcher is free while the engine runs; the follow-ups come once it has ended.
    EXPECT_EQ(started.size(), 1u);
    wk::Wait_For_Processes();
    EXPECT_EQ(Received("wmarl", 0), (Words{"job", "pattern 1.dat"}));
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].mode, Start_Wait);
    // The viewers as found on the search path.
    EXPECT_EQ(started[1].program, (dir / "my bin" / "tervisk-2006").string());
    EXPECT_EQ(started[2].program, (dir / "my bin" / "vistrel").string());
    EXPECT_EQ(Current().data_file, "pattern 1.dat");
    EXPECT_EQ(fs::current_path(), dir / "data");
}

// Started without the suite's programs on the search path, dockline finds them beside itself;
// one found nowhere, and a setting that names a program that is not there, are said.
TEST_F(Launcher_Window, Programs_Found_Beside_The_Launcher_Or_Said_Missing) {
    write(dir / "jobs" / "job.red", "x\n");
    write(dir / "jobs" / "job.sat", "x\n");
    fs::create_directories(dir / "suite.v2" / "bin");
    fs::create_directories(dir / "empty path");
    for (const char* p : {"wredumo", "lucerno"}) {
        Stub(p);
        fs::rename(dir / "my bin" / p, dir / "suite.v2" / "bin" / p);
    }
    // The system's own folders only (the stand-ins need mv): none holds a program of the suite.
    setenv("PATH", ((dir / "empty path").string() + ":/usr/bin:/bin").c_str(), 1);
    Launcher_Environment e = System_Environment();
    e.program_directory = (dir / "suite.v2" / "bin").string();
    Write_Settings("  Browser = no-such-browser\n");
    Start_Launcher({"job.red"}, e);
    wk::Trigger_Menu_Command(40006);
    EXPECT_EQ(Received("wredumo"), (Words{"job.red"}));
    wk::Trigger_Menu_Command(Command_Visualiser);
    EXPECT_EQ(Received("lucerno"), Words{});
    EXPECT_TRUE(boxes.empty());
    // Not there: the program named, and the setting where one names it.
    struct Case {
        int command;
        const char* program;
        const char* setting;
    };
    for (const Case& c :
         {Case{40007, "absentia", nullptr}, Case{Command_Refinement, "wmarl", nullptr},
          Case{Command_Updates, "no-such-browser", "Browser in Settings"}}) {
        boxes.clear();
        wk::Trigger_Menu_Command(c.command);
        wk::Wait_For_Processes();
        ASSERT_EQ(boxes.size(), 1u) << c.program;
        EXPECT_EQ(boxes[0].title, "Program not started");
        EXPECT_EQ(boxes[0].text.rfind(std::string(c.program) + " could not be started: ", 0), 0u)
            << boxes[0].text;
        const bool named = boxes[0].text.find("named by the setting") != std::string::npos;
        EXPECT_EQ(named, c.setting != nullptr) << boxes[0].text;
        if (c.setting) {
            EXPECT_NE(boxes[0].text.find(c.setting), std::string::npos);
        }
    }
}

// A console program without the terminal of the Prefix setting runs beside the launcher, its
// output in the kit's window, which says why it is there.
TEST_F(Launcher_Window, Console_Programs_Without_Their_Terminal_Show_Their_Output) {
    write(dir / "jobs" / "job.sat", "x\n");
    fs::create_directories(dir / "suite bin");
    {
        std::ofstream(dir / "suite bin" / "modusel") << "#!/bin/sh\necho \"modusel reads $1\"\n";
        fs::permissions(dir / "suite bin" / "modusel", fs::perms::owner_all);
    }
    fs::create_directories(dir / "empty path");
    setenv("PATH", (dir / "empty path").c_str(), 1);
    Launcher_Environment e = System_Environment();
    e.program_directory = (dir / "suite bin").string();
    Start_Launcher({"job.sat"}, e);
    ASSERT_EQ(Settings().prefix, "xterm -e");
    std::vector<Launch> started;
    Set_Launch_Observer([&](const Launch& l) { started.push_back(l); });
    wk::Trigger_Menu_Command(40118);
    wk::Wait_For_Processes();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].output_window);
    EXPECT_EQ(started[0].program, (dir / "suite bin" / "modusel").string());
    EXPECT_TRUE(boxes.empty());
    std::string shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "modusel (output)")
            if (auto* text = w->findChild<QPlainTextEdit*>())
                shown = text->toPlainText().toStdString();
    EXPECT_EQ(shown,
              "The terminal xterm is not installed (Prefix in Settings): the output is shown "
              "here.\n\nmodusel reads job.sat\n\nmodusel finished: modusel reads job.sat\n");
}

// The output window follows the newest line, so that a prompt after a long banner is in sight.
TEST_F(Launcher_Window, The_Output_Window_Follows_The_Newest_Line) {
    write(dir / "jobs" / "job.sat", "x\n");
    fs::create_directories(dir / "suite bin");
    {
        std::ofstream(dir / "suite bin" / "modusel")
            << "#!/bin/sh\ni=1\nwhile [ $i -le 60 ]; do echo \"banner line $i\"; i=$((i+1)); "
               "done\nprintf ' => Give the name of the input file: '\n";
        fs::permissions(dir / "suite bin" / "modusel", fs::perms::owner_all);
    }
    fs::create_directories(dir / "empty path");
    setenv("PATH", (dir / "empty path").c_str(), 1);
    Launcher_Environment e = System_Environment();
    e.program_directory = (dir / "suite bin").string();
    Start_Launcher({"job.sat"}, e);
    wk::Trigger_Menu_Command(40118);
    wk::Wait_For_Processes();
    QPlainTextEdit* text = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "modusel (output)")
            text = w->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(text);
    wk::Process_Paint_Events();
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the output fits the window: nothing to follow";
    EXPECT_EQ(bar->value(), bar->maximum());
    // The prompt's line is among the lines in sight.
    const QTextBlock prompt = text->document()->findBlock(
        int(text->toPlainText().toStdString().find(" => Give the name")));
    ASSERT_TRUE(prompt.isValid());
    const int first_seen = text->cursorForPosition(QPoint(1, 1)).blockNumber();
    const int last_seen =
        text->cursorForPosition(QPoint(1, text->viewport()->height() - 2)).blockNumber();
    EXPECT_LE(first_seen, prompt.blockNumber());
    EXPECT_GE(last_seen, prompt.blockNumber()) << "lines " << first_seen << " to " << last_seen;
}

// The view in an output window from the first line of a run to its last, the user's answers
// in between: layrex, started without a job, asks for its input file, is answered in the
// window and runs to its end, whose line stays in sight.
TEST_F(Launcher_Window, The_Output_Window_Follows_A_Whole_Layrex_Run) {
#ifndef LAYREX_PROGRAM
    GTEST_SKIP() << "layrex is not built";
#else
    fs::copy_file(fs::path(EXAMPLES_DIR) / "layrex" / "cu_faults.lrx",
                  dir / "jobs" / "cu_faults.lrx");
    // No terminal on the search path: the output goes to the kit's window.
    fs::create_directories(dir / "empty path");
    setenv("PATH", (dir / "empty path").c_str(), 1);
    Launcher_Environment e = System_Environment();
    e.program_directory = fs::path(LAYREX_PROGRAM).parent_path().string();
    Start_Launcher({}, e);
    wk::Trigger_Menu_Command(40053);
    QPlainTextEdit* text = nullptr;
    QLineEdit* input = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "layrex (output)") {
            // A window lower than the banner, whatever the font: the view has to follow.
            w->resize(w->width(), 240);
            text = w->findChild<QPlainTextEdit*>();
            input = w->findChild<QLineEdit*>();
        }
    ASSERT_TRUE(text && input);
    const auto shown = [&] { return text->toPlainText().toStdString(); };
    // The prompt comes after the banner.
    for (int waited = 0; shown().find("Enter the complete name") == std::string::npos; ++waited) {
        ASSERT_LT(waited, 1500) << shown();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The window painted while the user reads the prompt, as a display paints it: the prompt
    // is in sight, and the answer goes in below it.
    wk::Process_Paint_Events();
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the banner fits the window: nothing to follow";
    EXPECT_EQ(bar->value(), bar->maximum());
    input->setText("cu_faults.lrx");
    emit input->returnPressed();
    wk::Wait_For_Processes();
    wk::Process_Paint_Events();
    ASSERT_NE(shown().find(" => LAYREX ended normally"), std::string::npos) << shown();
    EXPECT_NE(shown().find("layrex finished"), std::string::npos) << shown();
    EXPECT_TRUE(fs::exists(dir / "jobs" / "cu_faults1.dat"));
    EXPECT_EQ(bar->value(), bar->maximum());
    // The last line of the run is among the lines in sight.
    const int last_seen =
        text->cursorForPosition(QPoint(1, text->viewport()->height() - 2)).blockNumber();
    const QTextBlock ended =
        text->document()->findBlock(static_cast<int>(shown().rfind("layrex finished")));
    EXPECT_GE(last_seen, ended.blockNumber())
        << "line " << last_seen << " of " << text->document()->blockCount();
#endif
}

TEST_F(Launcher_Window, Refinement_Without_Control_File_Clears_The_Code) {
    Start_Launcher({"gone.zid"}, System_Environment());
    wk::Trigger_Menu_Command(Command_Refinement);
    EXPECT_EQ(Received("wmarl"), Words{});
    EXPECT_TRUE(Current().code.empty());
    EXPECT_EQ(wk::Status_Text(4), "gone");
}

TEST_F(Launcher_Window, Outside_Programs_Only_Where_Found_And_The_Workbench_Everywhere) {
    // Vistrel is found on the search path, Obrenta nowhere.
    Start_Launcher({}, System_Environment());
    struct Case {
        int command;
        const char* shown;
        bool offered;
    };
    for (const Case& c :
         {Case{Command_Vistrel, "Vistrel", true}, Case{40113, "Obrenta (not installed)", false},
          Case{40115, "3vuvoz (not installed)", false},
          Case{40109, "Treor-90 (not installed)", false},
          Case{Command_Ondrel_2, "ondrel 2.0 (not installed)", false},
          Case{Command_Vesta, "VESTA (not installed)", false}}) {
        EXPECT_EQ(wk::Menu_Enabled(c.command), c.offered) << c.command;
        EXPECT_EQ(wk::Menu_Text(c.command), c.shown) << c.command;
    }
    // The documents of outside programs likewise: Ito15's text is there, Tilecraft's is not.
    const fs::path docs = Settings().documents_directory;
    wk::Close_Main_Window();
    fs::create_directories(docs);
    write(docs / "ito15.inf", "ito15\n");
    Start_Launcher({}, System_Environment());
    EXPECT_TRUE(wk::Menu_Enabled(40054));
    EXPECT_EQ(wk::Menu_Text(40054), "Ito15");
    EXPECT_FALSE(wk::Menu_Enabled(40015));
    EXPECT_EQ(wk::Menu_Text(40015), "Tilecraft (not installed)");
    fs::remove(docs / "ito15.inf");
    // A command that is not offered starts nothing.
    Stub("obrenta");
    wk::Trigger_Menu_Command(40113);
    EXPECT_FALSE(Received("obrenta", 300));
    // The workbench button starts the suite's workbench on every system.
    wk::Trigger_Menu_Command(Command_Tervisk);
    EXPECT_EQ(Received("tervisk"), Words{});
    EXPECT_TRUE(boxes.empty());
    // With a code and no plot file, the workbench's message, then the empty workbench.
    Current().code = "job";
    wk::Trigger_Menu_Command(Command_Tervisk_2006);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Sorry, good file for Tervisk-2006 not found!");
    EXPECT_EQ(Received("tervisk-2006"), Words{});
}

TEST_F(Launcher_Window, Tool_Bar_Rows_Fill_The_Window) {
    Start_Launcher({}, System_Environment());
    const auto bars = wk::Main_Tool_Bar_Places();
    ASSERT_EQ(bars.size(), 3u);
    // Every button of the three rows shows in the window: none hides behind the overflow mark.
    std::vector<int> shown;
    for (const auto& b : bars) shown.insert(shown.end(), b.shown.begin(), b.shown.end());
    for (int id : std::initializer_list<int>{40005, 40102, 40120, 40108, Command_Visualiser,
                                             Command_Powder_Calculator, 40101, 40113, 40116, 40013})
        EXPECT_NE(std::find(shown.begin(), shown.end(), id), shown.end()) << id;
    const auto window = wk::Main_Window_Size();
    // The rows lie one below the other, each within the window's width, and the window holds
    // no empty work area below them: only the status bar.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_LE(bars[i].right, window.width) << i;
        if (i > 0) {
            EXPECT_GT(bars[i].top, bars[i - 1].top) << i;
        }
    }
    EXPECT_LT(window.height - bars[2].bottom, 50);
    EXPECT_TRUE(
        wk::Save_Main_Window_Picture((fs::path(TEST_OUTPUT_DIR) / "dockline_rows.png").string()));
}

TEST_F(Launcher_Window, Every_Menu_Command_Does_What_It_Says) {
    write(dir / "jobs" / "job.zid", "TITLE one\n");
    // One manual is there; the others are said to be missing.
    fs::create_directories(dir / "jobs" / "Html");
    write(dir / "jobs" / "Html" / "ondrel.html", "<html></html>\n");
    Start_Launcher({"job.zid"}, System_Environment());
    const auto walk = window_test::Walk_Menus({"Exit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("dockline", walk.saves), std::vector<std::string>{});
    // The text documents open in the built-in editor, which an earlier command opened: a second
    // file waits until the first window is closed.
    const auto idle = window_test::Idle_Commands(
        walk, {"Help > Manuals > Text Files", "Help > Manuals > News..."});
    EXPECT_TRUE(idle.empty()) << window_test::Joined(idle);
    // The walk reached the menus and the buttons that only the tool bar has.
    const auto ran = window_test::Joined(walk.run);
    for (const char* path : {"Programs > Tervisk", "Help > Manuals > PDF Files > Marlinde",
                             "Tool bar > Run GANTERIX", "Programs > lucerno", "Settings"})
        EXPECT_NE(ran.find(path), std::string::npos) << path << "\n" << ran;
    EXPECT_EQ(walk.help,
              std::vector<std::string>{(dir / "jobs" / "Html" / "ondrel.html").string()});
    EXPECT_NE(window_test::Joined(walk.boxes)
                  .find("The help file Docs/tervisk_news.htm is not installed"),
              std::string::npos)
        << window_test::Joined(walk.boxes);
    EXPECT_TRUE(wk::Main_Window_Open());
}

TEST_F(Launcher_Window, Built_In_Editor_Opens_Once) {
    write(dir / "jobs" / "job.zid", "TITLE one\n");
    Start_Launcher({"job.zid"}, System_Environment());
    wk::Trigger_Menu_Command(Command_Editor);
    wk::Trigger_Menu_Command(Command_Editor);  // already open: nothing more
    const fs::path shot = fs::path(TEST_OUTPUT_DIR) / "dockline_editor.png";
    EXPECT_TRUE(wk::Save_Main_Window_Picture(shot.string()));
    wk::Trigger_Menu_Command(Command_Exit);
    EXPECT_TRUE(Quit_Requested());
    EXPECT_TRUE(boxes.empty());  // Exit does not ask
}

TEST_F(Launcher_Window, Settings_Dialog_And_The_File_Other_Programs_Read) {
    Start_Launcher({}, System_Environment());
    form = [&](wk::Dialog_Resource& d) {
        EXPECT_EQ(d.title, "Settings for Marlinde Suite Toolbar");
        wk::Find_Control(d, 1053)->value = "/opt/VESTA/VESTA";
        wk::Find_Control(d, 1020)->value = "xcalc";  // row 2 only: it becomes the first tool
        wk::Find_Control(d, 1023)->value = "Calc";
        wk::Find_Control(d, 1030)->checked = true;
        wk::Find_Control(d, 1032)->checked = true;
        return true;
    };
    wk::Trigger_Menu_Command(Command_Settings);
    ASSERT_EQ(Settings().tools.size(), 1u);
    EXPECT_EQ(Settings().tools[0].command, "xcalc");
    EXPECT_EQ(wk::Menu_Text(40117), "Calc");
    EXPECT_EQ(Settings().engine, "marl");
    EXPECT_EQ(Settings().behaviour, "onTop");
    EXPECT_FALSE(wk::Main_Window_On_Top());  // the stacking changes at the next start
    End_Launcher();
    Start_Launcher({}, System_Environment());
    EXPECT_TRUE(wk::Main_Window_On_Top());
    End_Launcher();
    // wvaloria takes the VESTA line, densmap the LastDirectory line.
    wvaloria::BV_Settings.OS_Tag = "LINU";
    wvaloria::Read_VESTA_Path();
    EXPECT_EQ(wvaloria::BV_Settings.VESTA_Path, "/opt/VESTA/VESTA");
    fs::current_path(dir);
    densmap::Remember_Map_Directory("");
    EXPECT_EQ(densmap::Program.Work_Dir, (dir / "jobs").string());
    EXPECT_EQ(fs::current_path(), dir / "jobs");
}

// "Save settings" applies and writes the fields and keeps the dialog open; a Browse choice is
// stored at once and survives Cancel; the PDF viewer of the settings shows the PDF manuals.
TEST_F(Launcher_Window, Save_Settings_Browse_And_The_PDF_Viewer) {
    Stub("pdfview");
    Start_Launcher({}, System_Environment());
    form = [&](wk::Dialog_Resource& d) {
        wk::Find_Control(d, 1053)->value = "/opt/VESTA/VESTA";
        wk::Find_Control(d, 1001)->value = (dir / "my bin" / "pdfview").string();
        wk::Press_Form_Button(d, 1033);
        EXPECT_NE(Read(dir / ".mlds" / "tmld.set").find("VESTA = /opt/VESTA/VESTA"),
                  std::string::npos);
        EXPECT_EQ(wk::Find_Control(d, 1040)->browse.initial, Settings().editor);
        EXPECT_EQ(wk::Find_Control(d, 1040)->browse_result("/opt/ed/ed"), "/opt/ed/ed");
        return false;  // Cancel
    };
    wk::Trigger_Menu_Command(Command_Settings);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().title, "Information Message");
    EXPECT_EQ(boxes.back().text, " Preferences have been saved in " +
                                     (dir / ".mlds" / "tmld.set").string() + " setting file");
    EXPECT_EQ(Settings().vesta, "/opt/VESTA/VESTA");
    EXPECT_EQ(Settings().editor, "/opt/ed/ed");
    // The workbench's PDF manual: not there, it is said; there, the viewer gets its full name,
    // which it opens from whatever folder it runs in.
    boxes.clear();
    wk::Trigger_Menu_Command(40095);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The help file " + Settings().documents_directory + "tervisk.pdf is not installed");
    EXPECT_EQ(Received("pdfview", 300), std::nullopt);
    fs::create_directories(fs::current_path() / Settings().documents_directory);
    write(fs::current_path() / Settings().documents_directory / "tervisk.pdf", "%PDF-1.4\n");
    wk::Trigger_Menu_Command(40095);
    EXPECT_EQ(
        Received("pdfview"),
        (Words{(fs::current_path() / Settings().documents_directory / "tervisk.pdf").string()}));
    wk::Set_Help_Document_Program("pdf", "");
}

TEST_F(Launcher_Window, Dimension_Dialog) {
    write(dir / "jobs" / "marlinde.dim", "MaxPOINT = 1 !\nMaxREFLX = 2 !\nMaxPARAM = 3 !\n");
    Start_Launcher({}, System_Environment());
    form = [&](wk::Dialog_Resource& d) {
        EXPECT_EQ(d.title, "Setting the dimensions of Marlinde Arrays");
        EXPECT_EQ(wk::Find_Control(d, 1048)->number, 50000);
        wk::Find_Control(d, 1048)->number = 80000;
        wk::Find_Control(d, 1052)->value = "0.65";
        return true;
    };
    wk::Trigger_Menu_Command(Command_Dimensions);
    std::ifstream in(dir / "jobs" / "marlinde.dim");
    std::string first, line, last;
    std::getline(in, first);
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(first, "MaxPOINT  =  80000    ! Maximum number of data points per pattern");
    EXPECT_EQ(last.substr(0, 19), "shorten   =  0.650 ");
    // A fraction that is not a number: a message and the file unchanged.
    form = [&](wk::Dialog_Resource& d) {
        wk::Find_Control(d, 1052)->value = "big";
        return true;
    };
    wk::Trigger_Menu_Command(Command_Dimensions);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The word big in the field Fractional size of the windows reserved "
              "for wmarl is not a number: big");
    // An empty one is said too.
    form = [&](wk::Dialog_Resource& d) {
        wk::Find_Control(d, 1052)->value = "  ";
        return true;
    };
    wk::Trigger_Menu_Command(Command_Dimensions);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              "The field Fractional size of the windows reserved for wmarl holds "
              "no number; the dimension file is not changed");
    std::ifstream again(dir / "jobs" / "marlinde.dim");
    std::getline(again, first);
    EXPECT_EQ(first, "MaxPOINT  =  80000    ! Maximum number of data points per pattern");
}

}  // namespace

// The user's own settings file, saved from the settings dialog after one field was changed:
// every line, comment and blank line the user did not change stays as it was; a setting the file
// lacked comes after the one before it in the writer's order.
TEST_F(Launcher_Window, Saved_Settings_Keep_Every_Byte_The_User_Did_Not_Change) {
    const std::string user =
        "! my tool bar, by hand\n"
        "r_densica     !Run Densica after Marlinde\n"
        "\n"
        "  Editor = /usr/bin/gedit --new-window\n"
        "! my viewer\n"
        "  PDFViewer = evince\n"
        "  LastDirectory = " +
        dir.string() + "\n";
    const window_test::Field_Change changes[] = {
        {"the editor", 1014, "/usr/bin/kate", "Editor = /usr/bin/gedit --new-window",
         "Editor = /usr/bin/kate"},
        {"the VESTA program, which the file lacks", 1053, "/opt/VESTA/VESTA", "--new-window\n",
         "--new-window\n  VESTA = /opt/VESTA/VESTA\n"},
    };
    for (const window_test::Field_Change& c : changes) {
        SCOPED_TRACE(c.what);
        Write_Settings(user);
        Start_Launcher({}, System_Environment());
        form = [&](wk::Dialog_Resource& d) {
            wk::Find_Control(d, c.field)->value = c.text;
            wk::Press_Form_Button(d, 1033);
            return false;
        };
        wk::Trigger_Menu_Command(Command_Settings);
        const auto expected = window_test::Replaced(user, c.from, c.to);
        ASSERT_TRUE(expected) << c.from;
        EXPECT_EQ(Read(dir / ".mlds" / "tmld.set"), *expected);
        wk::Close_Main_Window();
    }
}

// Every name, path and line the launcher takes, longer than any width it once cut them at (the
// settings file's lines at 250 characters, its programs, prefix and folders at 512, a tool's
// program at 80, the form's fields and a Browse choice at 512, the installation folder at 512,
// the dimension file's lines at 512): each is taken whole, and written back whole, so that the
// program started, the folder entered and the file rewritten are the ones named.
TEST_F(Launcher_Window, Every_Name_And_Line_Is_Taken_Whole) {
    fs::path deep = dir / "deep.v1";
    for (const char c : {'a', 'b', 'd', 'e', 'f', 'g'}) deep /= std::string(100, c) + ".d";
    fs::create_directories(deep);
    const std::string program = (deep / "run.v2").string();
    ASSERT_GT(program.size(), 512u);
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"the settings file's programs, prefix, tools and last folder, written back whole",
         [&] {
             Write_Settings("  Editor = " + program + " edit\n  VESTA = " + program +
                            " vesta\n  Browser = " + program + " web\n  PDFViewer = " + program +
                            " pdf\n  PSViewer = " + program + " ps\n  Prefix = " + program +
                            " -e\n  Tools Defined = " + program + " tool Text= Tool\n" +
                            "  LastDirectory = " + deep.string() + "\n");
             Start_Launcher({}, System_Environment());
             const Launcher_Settings& s = Settings();
             EXPECT_EQ(s.editor, program + " edit");
             EXPECT_EQ(s.vesta, program + " vesta");
             EXPECT_EQ(s.browser, program + " web");
             EXPECT_EQ(s.pdf_viewer, program + " pdf");
             EXPECT_EQ(s.ps_viewer, program + " ps");
             EXPECT_EQ(s.prefix, program + " -e");
             ASSERT_EQ(s.tools.size(), 1u);
             EXPECT_EQ(s.tools[0].command, program + " tool");
             EXPECT_EQ(s.tools[0].label, "Tool");
             EXPECT_EQ(fs::current_path(), deep);
             std::string message;
             ASSERT_TRUE(Write_Settings_File(Settings(), message)) << message;
             const std::string text = Read(dir / ".mlds" / "tmld.set");
             for (const std::string& line :
                  {"  Editor = " + program + " edit", "  Prefix = " + program + " -e",
                   "  Tools Defined = " + program + " tool Text= Tool",
                   "  LastDirectory = " + deep.string()})
                 EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
         }},
        {"the settings form's programs, prefix and tool, and a Browse choice",
         [&] {
             Start_Launcher({}, System_Environment());
             form = [&](wk::Dialog_Resource& d) {
                 EXPECT_EQ(wk::Find_Control(d, 1040)->browse_result(program + " chosen"),
                           program + " chosen");
                 wk::Find_Control(d, 1014)->value = program + " chosen";
                 wk::Find_Control(d, 1015)->value = program + " web";
                 wk::Find_Control(d, 1003)->value = program + " ps";
                 wk::Find_Control(d, 1053)->value = program + " vesta";
                 wk::Find_Control(d, 1045)->value = program + " -e";
                 wk::Find_Control(d, 1005)->value = program + " tool";
                 wk::Find_Control(d, 1019)->value = "Tool";
                 return true;
             };
             wk::Trigger_Menu_Command(Command_Settings);
             form = nullptr;
             const Launcher_Settings& s = Settings();
             EXPECT_EQ(s.editor, program + " chosen");
             EXPECT_EQ(s.browser, program + " web");
             EXPECT_EQ(s.ps_viewer, program + " ps");
             EXPECT_EQ(s.vesta, program + " vesta");
             EXPECT_EQ(s.prefix, program + " -e");
             ASSERT_EQ(s.tools.size(), 1u);
             EXPECT_EQ(s.tools[0].command, program + " tool");
         }},
        {"the installation folder of MARLINDE",
         [&] {
             setenv("MARLINDE", deep.c_str(), 1);
             Start_Launcher({}, System_Environment());
             unsetenv("MARLINDE");
             EXPECT_EQ(Settings().installation_directory, deep.string() + "/");
             EXPECT_EQ(Settings().dimension_file, deep.string() + "/marlinde.dim");
         }},
        {"a dimension file's line past column 512, rewritten",
         [&] {
             const std::string comment = "! points" + std::string(520, '.') + " per pattern";
             const std::string file = (dir / "jobs" / "marlinde.dim").string();
             write(file, "MaxPOINT  = 12345     " + comment +
                             "\nMaxREFLX  = 20000     ! reflections\n"
                             "MaxPARAM  =   300     ! parameters\n"
                             "MaxOVERL  =  2000     ! overlaps\n"
                             "shorten   =  0.55     ! window size\n");
             Dimension_File d;
             std::string message;
             ASSERT_TRUE(Read_Dimension_File(file, d, message)) << message;
             ASSERT_TRUE(Write_Dimension_File(
                 file, d, Dimension_Values{60000, 25000, 400, 3000, 0.8}, message))
                 << message;
             std::ifstream in(file);
             std::string first;
             std::getline(in, first);
             EXPECT_EQ(first, "MaxPOINT  =  60000    " + comment);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir / "jobs");
        fs::remove(dir / ".mlds" / "tmld.set");
        boxes.clear();
        c.run();
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        if (wk::Main_Window_Open()) End_Launcher();
    }
}
