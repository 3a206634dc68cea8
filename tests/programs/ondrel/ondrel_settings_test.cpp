// The settings file ondrel.set: how its lines are read, and the file written at exit.

#include <filesystem>
#include <fstream>

#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

// SetUp of the base fixture points HOME at the scratch directory, so these tests read and write a
// settings file of their own and leave the user's alone.
class Settings : public Editor_Test {
  protected:
    fs::path settings_file() const { return scratch_.path() / ".mlds" / "ondrel.set"; }
    // Reads the file back at once, so a test can check Editor_Settings straight after the call.
    // The text is the whole file: a second call replaces it.
    void Write_Settings(const std::string& text) {
        fs::create_directories(settings_file().parent_path());
        console_test::Write_File(settings_file(), text);
        Read_Editor_Settings();
    }
};

TEST_F(Settings, MissingFileGivesTheConsoleEngineAndAHelpDirectoryWithoutInstallation) {
    Read_Editor_Settings();
    EXPECT_EQ(Editor_Settings.os_tag, "UNIX");
    EXPECT_EQ(Editor_Settings.engine_program, "marl");
    // SetUp unsets MARLINDE, so nothing stands before the first slash.
    EXPECT_EQ(Editor_Settings.help_directory, "/ondrel_htman/");
    EXPECT_EQ(Editor_Settings.tool_count, 0);
    EXPECT_EQ(Settings_File_Path(), settings_file().string());
}

// One settings file and what it must give: `text` is the whole file, the four strings after it the
// values expected, blank where no line sets one. `name` becomes part of the test's name, so it
// must be unique and hold no spaces.
struct Line_Case {
    const char* name;
    std::string text;
    std::string editor, engine, browser, last;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one Settings already has.
class Setting_Lines : public Settings, public ::testing::WithParamInterface<Line_Case> {};

TEST_P(Setting_Lines, KeysAndValues) {
    const Line_Case& c = GetParam();
    Write_Settings(c.text);
    EXPECT_EQ(Editor_Settings.external_editor, c.editor);
    EXPECT_EQ(Editor_Settings.engine_program, c.engine);
    EXPECT_EQ(Editor_Settings.browser, c.browser);
    EXPECT_EQ(Editor_Settings.last_directory, c.last);
}

// In the last case "  LastDirectory = " takes 18 of the 80 characters, so 62 of the 90 letters are
// left. The "\r" of NoEngineKey must not end up in the browser's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Setting_Lines,
    ::testing::Values(
        Line_Case{"AllKeys",
                  "! comment\n\n  Editor = kate\n  Marlinde = marl\n  Browser =  firefox\n"
                  "  LastDirectory = /data/jobs\n",
                  "kate", "marl", "firefox", "/data/jobs"},
        // A line without "=" gives the whole line, key included.
        Line_Case{"EditorWithoutEquals", "  Editor kate\n", "Editor kate", "", "", ""},
        // Keys are compared in their case: a lower-case key is no key.
        Line_Case{"KeyCase", "  editor = kate\n  marlinde = marl\n", "", "", "", ""},
        // A file without the engine's key leaves it blank (written as "wmarl" at exit).
        Line_Case{"NoEngineKey", "  Browser = lynx\r\n", "", "", "lynx", ""},
        // The value after the first "=" only; lines are cut to 80 characters.
        Line_Case{"FirstEqualsAndWidth",
                  "  Marlinde = marl -x=1\n  LastDirectory = " + std::string(90, 'd') + "\n", "",
                  "marl -x=1", "", std::string(80 - 18, 'd')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, TwelveToolLinesGiveTenAndReadingStopsAtTheEleventh) {
    std::string text;
    for (int k = 1; k <= 12; ++k)
        text += "  Tools Defined = tool" + std::to_string(k) + " Text= Tool " + std::to_string(k) +
                "\n";
    // Stands after the tool lines on purpose: its value stays blank only if reading ended before
    // it.
    text += "  LastDirectory = /after/tools\n";
    Write_Settings(text);
    ASSERT_EQ(Editor_Settings.tool_count, 10);
    EXPECT_EQ(Editor_Settings.tools[9].command_line, "tool10");
    EXPECT_EQ(Editor_Settings.tools[9].menu_text, "Tool 10");
    EXPECT_EQ(Editor_Settings.last_directory, "");
    // The ids are not one run: the first tool has 40043, and from the second on index i has 40144
    // + i, so index 1 gives 40145 and index 9 gives 40153.
    EXPECT_EQ(Editor_Settings.tools[0].id, 40043);
    EXPECT_EQ(Editor_Settings.tools[1].id, 40145);
    EXPECT_EQ(Editor_Settings.tools[9].id, 40153);
}

TEST_F(Settings, ToolLinesWithAndWithoutText) {
    Write_Settings(
        "  Tools Defined = vesta -open job.vesta Text=  Structure viewer\n"
        "  Tools without equals are skipped\n"
        "  Tools Defined = /usr/bin/a-very-long-program-name --flag\n");
    ASSERT_EQ(Editor_Settings.tool_count, 2);
    EXPECT_EQ(Editor_Settings.tools[0].command_line, "vesta -open job.vesta");
    EXPECT_EQ(Editor_Settings.tools[0].menu_text, "Structure viewer");
    EXPECT_EQ(Editor_Settings.tools[1].command_line, "/usr/bin/a-very-long-program-name --flag");
    // Without "Text=" the menu shows the first 20 characters of the command line, here 9 for
    // "/usr/bin/" and 11 for "a-very-long".
    EXPECT_EQ(Editor_Settings.tools[1].menu_text, "/usr/bin/a-very-long");
}

TEST_F(Settings, WrittenLinesAreExact) {
    Write_Settings("  Editor = kate\n  Browser = lynx\n  Tools Defined = gedit x Text= Gedit\n");
    ASSERT_TRUE(Write_Editor_Settings());
    // The input has no LastDirectory line; the writer puts the current directory there.
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(console_test::Read_File(settings_file()),
              "! External ASCII Editor for ondrel\n"
              "  Editor = kate\n"
              " \n"
              "! Executable Marlinde program\n"
              "  Marlinde = wmarl\n"
              " \n"
              "! Browser for Linux version\n"
              "  Browser = lynx\n"
              " \n"
              "! Last Directory Worked\n"
              "  LastDirectory = " +
                  cwd +
                  "\n"
                  " \n"
                  "! External Programs\n"
                  "  Tools Defined = gedit x Text= Gedit\n"
                  " \n");
    // What was written reads back as it was.
    Read_Editor_Settings();
    // One tool and not two: a second reading replaces the list and does not add to it.
    EXPECT_EQ(Editor_Settings.tool_count, 1);
    EXPECT_EQ(Editor_Settings.tools[0].command_line, "gedit x");
    // Blank before the write, so the name written in its place is now the setting.
    EXPECT_EQ(Editor_Settings.engine_program, "wmarl");
}

TEST_F(Settings, GarbledFileIsReadWithoutHarm) {
    Write_Settings(std::string("\x01\x02garbage\n=\n  Tools Defined = Text=\n  Tools=\n", 40) +
                   std::string(5000, 'x') + "\n  Marlinde = marl\n");
    // The key stands after a line of 5000 characters, so the rest of an overlong line must be
    // passed over for this one to be found.
    EXPECT_EQ(Editor_Settings.engine_program, "marl");
    EXPECT_LE(Editor_Settings.tool_count, 2);
}

// Help shows the page of the installation, or says why it cannot: no installation folder known,
// or a page that is not installed. The settings' browser shows the pages.
TEST_F(Settings, HelpShowsThePageOrSaysItIsNotInstalled) {
    std::vector<std::string> opened;
    winkit::Set_Help_File_Responder([&opened](const std::string& path) { opened.push_back(path); });
    const fs::path install = scratch_.path() / "suite.d";
    fs::create_directories(install / "ondrel_htman");
    // `marlinde` is the variable's value, null for unset; `page` tells whether index.htm exists;
    // `box` is the start of the message expected, empty when the page must open.
    struct Case {
        const char* marlinde;
        bool page;
        std::string box;
    };
    // In the first two cases the page is on disk, yet the message must still be about the unknown
    // folder: unset and empty count alike.
    const Case cases[] = {
        {nullptr, true, "The help files are not installed: the installation folder is not known"},
        {"", true, "The help files are not installed: the installation folder is not known"},
        {install.c_str(), false,
         "The help file " + (install / "ondrel_htman" / "index.htm").string() +
             " is not installed"},
        {install.c_str(), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marlinde ? c.marlinde : "(unset)") + (c.page ? " page" : ""));
        // Set before Start, so that start-up already sees this case's value.
        if (c.marlinde)
            setenv("MARLINDE", c.marlinde, 1);
        else
            unsetenv("MARLINDE");
        std::error_code ec;
        // Clears the page an earlier case may have left; with the error code a failure does not
        // throw.
        fs::remove(install / "ondrel_htman" / "index.htm", ec);
        if (c.page) std::ofstream(install / "ondrel_htman" / "index.htm") << "<html></html>\n";
        boxes.clear();
        opened.clear();
        Start({});
        winkit::Trigger_Dialog_Command(40020);
        if (c.box.empty()) {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], (install / "ondrel_htman" / "index.htm").string());
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(boxes.size(), 1u);
            // rfind from position 0 tests the beginning only; the message may go on after it.
            EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
        }
        winkit::Close_Dialog_Window();
    }
    unsetenv("MARLINDE");
    // TearDown does not clear this responder, and it refers to the local `opened`.
    winkit::Set_Help_File_Responder(nullptr);
}

// The control file by its full name or its stem; only the file name's own extension counts, and
// the editor works in the file's folder when there is one.
TEST_F(Settings, CommandLineGivesTheStemOfTheFileAndItsFolder) {
    Read_Editor_Settings();
    const fs::path start = fs::current_path();
    // The folder does not exist, so the current directory stays; only ".zid" is cut, which leaves
    // "job.v2".
    Get_Job_From_Command_Line({"/some/dir/job.v2.zid"});
    EXPECT_EQ(Job_Code(), "job.v2");
    EXPECT_EQ(fs::current_path(), start);
    fs::create_directories("run.2/c.d");
    std::ofstream("run.2/c.d/job.v2.zid") << "COMM\n";
    // Given without ".zid": the ".v2" must stay, and the dots in the folder names must not count.
    Get_Job_From_Command_Line({"run.2/c.d/job.v2"});
    EXPECT_EQ(Job_Code(), "job.v2");
    // canonical gives the absolute path without links, the form current_path reports.
    EXPECT_EQ(fs::current_path(), fs::canonical(start / "run.2/c.d"));
    fs::current_path(start);
    // No argument clears the stem left by the call before.
    Get_Job_From_Command_Line({});
    EXPECT_EQ(Job_Code(), "");
}

}  // namespace
