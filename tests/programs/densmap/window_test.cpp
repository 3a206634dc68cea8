// The main window driven offscreen: start-up states, the input-data dialog scripted, files
// named on the command line, the exit questions, the settings file and the directory memory.
#include "densmap_test_support.h"
#include "support/menu_walk.h"
#include "support/save_table.h"

namespace {

using namespace densmap_test;

TEST_F(Densmap_Test, StartUpEnablesOnlyTheFileCommands) {
    for (int id : {densmap::Cmd_New, densmap::Cmd_Open, densmap::Cmd_Print, densmap::Cmd_Exit,
                   densmap::Cmd_Help, densmap::Cmd_About, densmap::Cmd_Quit})
        EXPECT_TRUE(winkit::Menu_Enabled(id)) << id;
    for (int id : {densmap::Menu_Edit, densmap::Menu_Calculations, densmap::Cmd_Plot,
                   densmap::Cmd_Save, densmap::Cmd_Fourier_Program, densmap::Cmd_Output_Fourier})
        EXPECT_FALSE(winkit::Menu_Enabled(id)) << id;
    EXPECT_EQ(densmap::Date_Text(2026, 3, 5), "Date:  5- 3-2026");
    EXPECT_EQ(winkit::Status_Text(3).rfind("Date: ", 0), 0u);
    densmap::Draw_Map_Banner();
    EXPECT_TRUE(
        winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/densmap_banner.png"));
}

TEST_F(Densmap_Test, EditPagesMarkTheJobModifiedAndTheExitAsks) {
    // A job saved from New, then its cell page from the Edit menu: the job's values shown, the
    // change kept.
    auto fill = [](int) {
        winkit::Dlg_Put_Text(1147, "Quartz map");
        winkit::Dlg_Put_Text(1028, "quartz");
        const char* cell[6] = {"4.913", "4.913", "5.405", "90", "90", "120"};
        for (int i = 0; i < 6; ++i) winkit::Dlg_Put_Text(1008 + i, cell[i]);
        winkit::Dlg_Put_Integer(1020, 154);
        winkit::Dlg_Put_Text(1050, "quartz.fou");
        winkit::Dlg_Press_Button(1);
    };
    scripts.push_back(fill);
    choices.push_back("quartz.inp");
    winkit::Trigger_Menu_Command(densmap::Cmd_New);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    scripts.push_back([](int) {
        EXPECT_EQ(winkit::Dlg_Get_Text(1013), "120.000");
        EXPECT_EQ(winkit::Dlg_Get_Text(1028), "quartz");
        winkit::Dlg_Put_Text(1010, "5.5");
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Cell);
    EXPECT_TRUE(densmap::Program.Input_Modified);
    EXPECT_FLOAT_EQ(densmap::Map.cell.Lengths(3), 5.5f);
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Plot));
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Save));
    densmap::Program.Settings_Modified = true;
    boxes.clear();
    answers = {2, 2};  // No to both
    winkit::Trigger_Menu_Command(densmap::Cmd_Exit);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to save the last modifications?");
    EXPECT_EQ(boxes[1].text, "Do you want to save the present settings?");
    EXPECT_FALSE(fs::exists(dir / ".mlds" / "densmap.set"));
    // The directory is stored whatever the answers.
    EXPECT_EQ(Read_Lines((dir / ".densmap_dir").string()).at(0), fs::current_path().string());
    EXPECT_FALSE(winkit::Main_Window_Open());
}

TEST_F(Densmap_Test, CommandLineFiles) {
    // An input file runs densica at once and loads its map.
    fs::copy_file(std::string(TEST_DATA_DIR) + "/nacl.fou", "nacl.fou");
    Write_File("nacl.inp",
               " Title NaCl\n Cell 5.64 5.64 5.64 90 90 90\n Spgr F M -3 M\n Fourier fobs\n"
               " Grid 16 16 16\n F000 0 1\n File fou nacl.fou\n File bin\n Form h k l fo ph\n"
               " End\n");
    densmap::Reset_Program_State();
    densmap::Program.Job_Code = "nacl";
    densmap::Check_Fourier_Argument();
    EXPECT_EQ(densmap::Program.Input_File, "nacl.inp");
    EXPECT_EQ(densmap::Program.Job_Code, "nacl");
    densmap::Load_Binary_Map();
    ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_GE(densmap::Input.Grid_Points[0], 16);
    densmap::Open_Plot_Window();
    EXPECT_TRUE(
        winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/densmap_map.png"));

    struct Case {
        const char* name;
        const char* message;
    };
    Write_File("notes.txt", "x");
    Write_File("a.b.inp", "x");
    for (const Case& c : {Case{"absent", "Input Control File Not Found: absent.inp"},
                          Case{"notes.txt", "Input file type is unknown"}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        densmap::Reset_Program_State();
        densmap::Program.Job_Code = c.name;
        densmap::Check_Fourier_Argument();
        EXPECT_TRUE(densmap::Program.Error_Flag);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(densmap::Program.Input_File, "");
    }
    // Only the file name's own extension counts: a.b.inp is the job a.b, given by its full
    // name or its stem.
    for (const char* given : {"a.b.inp", "a.b"}) {
        SCOPED_TRACE(given);
        boxes.clear();
        densmap::Reset_Program_State();
        densmap::Program.Job_Code = given;
        densmap::Check_Fourier_Argument();
        EXPECT_FALSE(densmap::Program.Error_Flag);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(densmap::Program.Input_File, "a.b.inp");
        EXPECT_EQ(densmap::Program.Job_Code, "a.b");
    }
    // Extensions in any case; a binary map named on the command line.
    Write_Map_File("MAP1.BIN", Test_Map());
    densmap::Reset_Program_State();
    densmap::Program.Job_Code = (dir / "MAP1.BIN").string();
    densmap::Check_Fourier_Argument();
    ASSERT_FALSE(densmap::Program.Error_Flag);
    EXPECT_EQ(densmap::Program.Map_Source, 1);
    EXPECT_EQ(densmap::Program.Binary_Map_File, "MAP1.BIN");
    densmap::Load_Binary_Map();
    EXPECT_FALSE(densmap::Program.Error_Flag);
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Fourier_Program));
}

TEST_F(Densmap_Test, SettingsOfEachColourSetRoundTrip) {
    for (int set : {1, 2, 3}) {
        SCOPED_TRACE(set);
        auto& s = densmap::Plot;
        s.Background_Colour = 16777215;
        s.Foreground_Colour = 255 + 256 * 12;
        s.Colour_Set = set;
        for (int i = 0; i < 20; ++i) {
            s.Level_Style[i].line_type = i % 4;
            s.Level_Style[i].line_width = 1 + i % 3;
            s.User_Colours[i] = {10 * i, 255 - i, 3 * i + 1};
        }
        densmap::Program.Browser_Command = "firefox --new-window";
        const auto saved = s;
        densmap::Save_Map_Settings("DENSMAP");
        densmap::Plot = {};
        densmap::Program.Browser_Command.clear();
        densmap::Load_Map_Settings();
        EXPECT_EQ(s.Background_Colour, saved.Background_Colour);
        EXPECT_EQ(s.Foreground_Colour, saved.Foreground_Colour);
        EXPECT_EQ(s.Colour_Set, set);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(s.Level_Style[i].line_type, saved.Level_Style[i].line_type);
            EXPECT_EQ(s.Level_Style[i].line_width, saved.Level_Style[i].line_width);
            if (set == 3) {
                EXPECT_EQ(s.User_Colours[i], saved.User_Colours[i]);
            }
        }
        EXPECT_EQ(densmap::Program.Browser_Command, "firefox --new-window");
    }
    const auto lines = Read_Lines(densmap::Settings_File_Path());
    EXPECT_EQ(lines.at(1), std::string(12, ' ') + "16777215" + std::string(16, ' ') + "3327");
    EXPECT_EQ(lines.at(3), "  3");
    // Level 2: red 10, green 254, blue 4 packed as 10 + 256 * 254 + 65536 * 4; type 1, width 2.
    EXPECT_EQ(lines.at(5), std::string(9, ' ') + "327178    1    2");
}

TEST_F(Densmap_Test, DirectoryMemoryPrefersTheLaunchersLine) {
    fs::create_directories(dir / ".mlds");
    fs::create_directories(dir / "work");
    Write_File(
        (dir / ".mlds" / "tmld.set").string(),
        "  LastDirectory =   \n  Other = x\n  LastDirectory = " + (dir / "work").string() + "\n");
    Write_File((dir / ".densmap_dir").string(), "/nonexistent\n");
    densmap::Remember_Map_Directory();
    EXPECT_EQ(fs::current_path(), dir / "work");
    fs::current_path(dir);
    // Tabs stand for blanks, as the launcher reads its lines.
    Write_File((dir / ".mlds" / "tmld.set").string(),
               "\tLastDirectory\t=\t" + (dir / "work").string() + "\t\n");
    densmap::Remember_Map_Directory();
    EXPECT_EQ(fs::current_path(), dir / "work");
    fs::current_path(dir);
    fs::remove(dir / ".mlds" / "tmld.set");
    Write_File((dir / ".densmap_dir").string(), (dir / "work").string() + "\n");
    densmap::Remember_Map_Directory();
    EXPECT_EQ(fs::current_path(), dir / "work");
}

}  // namespace

namespace {

using namespace densmap_test;

TEST_F(Densmap_Test, OpenAnInputFileThenRunIt) {
    fs::create_directories(dir / "jobs");
    fs::copy_file(std::string(TEST_DATA_DIR) + "/nacl.fou", dir / "jobs" / "nacl.fou");
    Write_File((dir / "jobs" / "salt.inp").string(),
               " Title NaCl\n Cell 5.64 5.64 5.64 90 90 90\n Spgr F M -3 M\n Fourier fobs\n"
               " Grid 16 16 16\n F000 0 1\n File fou nacl.fou\n File bin\n Form h k l fo ph\n"
               " End\n");
    choices.push_back((dir / "jobs" / "salt.inp").string());
    winkit::Trigger_Menu_Command(densmap::Cmd_Open);
    ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(dialogs.at(0).title, "Load Input File");
    EXPECT_EQ(fs::current_path(), dir / "jobs");
    EXPECT_EQ(densmap::Program.Reflection_File, "nacl.fou");
    EXPECT_EQ(winkit::Status_Text(2), "File: salt.inp");
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Fourier_Program));
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Plot));
    winkit::Trigger_Menu_Command(densmap::Cmd_Fourier_Program);
    ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(densmap::Map.rho.allocated());
    // The run opens the plot window; leaving it gives the main menu back.
    EXPECT_TRUE(densmap::Plot_Window_Active);
    winkit::Trigger_Menu_Command(densmap::Cmd_Plot_Exit);
    EXPECT_FALSE(densmap::Plot_Window_Active);
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Output_Fourier));

    // Exit with Yes to the settings question writes the settings file (the plot window made
    // the foreground white).
    densmap::Program.Settings_Modified = true;
    densmap::Plot.Background_Colour = 4660;
    winkit::Trigger_Menu_Command(densmap::Cmd_Quit);
    EXPECT_EQ(Read_Lines((dir / ".mlds" / "densmap.set").string()).at(1),
              std::string(16, ' ') + "4660" + std::string(12, ' ') + "16777215");
    EXPECT_EQ(Read_Lines((dir / ".densmap_dir").string()).at(0), (dir / "jobs").string());
}

TEST_F(Densmap_Test, HelpSaysWhenItIsNotInstalled) {
    densmap::Program.Install_Dir.clear();
    densmap::Program.Browser_Command = (dir / "no-browser").string();
    // Without the installation folder the help is not there, and the user is told so; with it
    // but without the file, the missing file is named; no browser is started either way.
    densmap::Show_Map_Help();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("The help files are not installed"), std::string::npos);
    densmap::Program.Install_Dir = dir.string();
    densmap::Show_Map_Help();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              "The help file " + (dir / "Html" / "densica.html").string() + " is not installed");
    EXPECT_FALSE(std::filesystem::exists(dir / "no-browser.args"));
    boxes.clear();
    winkit::Trigger_Menu_Command(densmap::Cmd_About);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("04.06"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("March - 2007"), std::string::npos);
}

}  // namespace

namespace {

// Every command of the window at the start: none answers that it is not there.
TEST_F(Densmap_Test, Every_Menu_Command_Does_What_It_Says) {
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("densmap", walk.saves), std::vector<std::string>{});
    EXPECT_TRUE(walk.idle.empty()) << window_test::Joined(walk.idle);
    const auto ran = window_test::Joined(walk.run);
    for (const char* path : {"File > New", "Help > About..."})
        EXPECT_NE(ran.find(path), std::string::npos) << path << "\n" << ran;
}

}  // namespace

// A user's input file, saved after the cell page changed one length: every line, comment and
// digit the user did not change stays as it was (the other lengths keep digits the page shows
// cut), and the calculator's reader reads the change back.
TEST_F(Densmap_Test, A_Save_Keeps_Every_Byte_The_User_Did_Not_Change) {
    fs::create_directories(dir / "my.jobs" / "v1.2");
    const fs::path file = dir / "my.jobs" / "v1.2" / "salt.inp";
    const std::string user =
        " ! my own map of rock salt\n"
        " Title NaCl at 300 K\n"
        "\n"
        " Cell 5.6402123 5.6402123 5.6402123 90 90 90   ! from the refinement\n"
        " Spgr F M -3 M\n"
        " Fourier fobs\n"
        " Grid 16 16 16\n"
        " F000 0 1\n"
        " File fou nacl.fou\n"
        " Form h k l fo ph\n"
        " End\n";
    // The file as the user keeps it, and saved with a UTF-8 byte-order mark, which it keeps.
    for (const std::string& text : {user, "\xEF\xBB\xBF" + user}) {
        SCOPED_TRACE(text == user ? "as written" : "with a byte-order mark");
        Write_File(file.string(), text);
        choices.push_back(file.string());
        winkit::Trigger_Menu_Command(densmap::Cmd_Open);
        ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
        scripts.push_back([](int) {
            EXPECT_EQ(winkit::Dlg_Get_Text(1008), "5.6402");
            winkit::Dlg_Put_Text(1010, "5.5");
            winkit::Dlg_Press_Button(1);
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Cell);
        EXPECT_FLOAT_EQ(densmap::Map.cell.Lengths(1), 5.6402123f);
        choices.push_back(file.string());
        winkit::Trigger_Menu_Command(densmap::Cmd_Save);
        ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
        std::string expected = text;
        expected.replace(expected.find("5.6402123 90"), 12, "   5.5000 90");
        EXPECT_EQ(Read_File(file), expected);
    }
}
