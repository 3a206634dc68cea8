// Every way a name, a path or a settings line reaches densmap, with names longer than any width
// it once cut them at (the command line, the atom file of a saved job and the browser of the
// settings at 150 characters): each is taken whole, so that the file read, written or started is
// the one named; a name longer than the field of a binary map's header that must hold it is
// refused, naming it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "densmap_test_support.h"

namespace {

using namespace densmap_test;

const char* const Text_Map =
    "! a map\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\nDENSITY_MAP\n"
    "1.5 2.5\n";

const char* const Job =
    "titl map\ncell 6 6 6 90 90 90\nspgr P 1\nfour fobs\nf000 12 1\natom O1 0.1 0.2 0.3\n"
    "grid 16 16 16\nfile fou job.fou\nend\n";

// The fixture with its queues open to the rows of the table.
class Densmap_Names : public Densmap_Test {
  public:
    using Densmap_Test::boxes;
    using Densmap_Test::choices;
    using Densmap_Test::dir;
    using Densmap_Test::scripts;
};

// One row of the table. The lambdas capture nothing of the test, so run is handed the fixture to
// reach its queues, with the long folder and the long stem the loop passes to every row.
struct Name_Case {
    const char* what;
    std::function<void(Densmap_Names&, const fs::path& deep, const std::string& stem)> run;
};

TEST_F(Densmap_Names, EveryNameAndLineIsTakenWhole) {
    // A folder whose path is longer than 250 characters, and a stem of 200 with dots in it.
    const fs::path deep =
        dir / "deep.v1" / (std::string(100, 'a') + ".d") / (std::string(100, 'b') + ".d");
    // 7 + 193 = 200 characters, and 204 with an extension of four: still under the 255 that Linux
    // file systems commonly allow one name, so the file itself can be created.
    const std::string stem = "job.v2." + std::string(193, 'c');
    const std::vector<Name_Case> cases = {
        {"a text map named on the command line",
         [](Densmap_Names&, const fs::path& folder, const std::string& long_name) {
             // A stem whose binary map's name the map's header holds (150 characters).
             const std::string name = long_name.substr(0, 140);
             // 140 characters and .bin make 144, inside the header's 150; the full stem would give
             // 204 and be refused as in the last row.
             Write_File((folder / (name + ".map")).string(), Text_Map);
             const std::string argument = (folder / (name + ".map")).string();
             // argv points into argument, so that string must stay alive and unchanged until
             // Take_Start_Argument returns.
             char* argv[] = {const_cast<char*>("densmap"), const_cast<char*>(argument.c_str())};
             densmap::Take_Start_Argument(2, argv);
             EXPECT_FALSE(densmap::Program.Error_Flag);
             // The argument is split: its folder becomes the current directory, and Text_Map_File
             // keeps the bare name.
             EXPECT_EQ(fs::current_path(), folder);
             EXPECT_EQ(densmap::Program.Text_Map_File, name + ".map");
             EXPECT_TRUE(fs::exists(folder / (name + ".bin")));
             EXPECT_TRUE(densmap::Plot_Window_Active);
             densmap::Leave_Map_Plot();
         }},
        {"an input of a long name chosen in Open",
         [](Densmap_Names& n, const fs::path& folder, const std::string& name) {
             Write_File((folder / (name + ".inp")).string(), Job);
             n.choices = {(folder / (name + ".inp")).string()};
             winkit::Trigger_Menu_Command(densmap::Cmd_Open);
             EXPECT_FALSE(densmap::Program.Error_Flag);
             EXPECT_EQ(densmap::Program.Input_File, name + ".inp");
             EXPECT_EQ(winkit::Status_Text(2), "File: " + name + ".inp");
             EXPECT_EQ(densmap::Program.Input_Source_File, (folder / (name + ".inp")).string());
         }},
        {"an atom file of a long name typed on the atoms page, saved",
         [](Densmap_Names& n, const fs::path& folder, const std::string& name) {
             Write_File("job.inp", Job);
             n.choices = {(n.dir / "job.inp").string()};
             winkit::Trigger_Menu_Command(densmap::Cmd_Open);
             const std::string atoms = (folder / (name + ".atm")).string();
             // Queued before the command is triggered, because the dialog is worked while
             // Trigger_Menu_Command runs.
             n.scripts.push_back([atoms](int) {
                 winkit::Dlg_User_Check(1004, true);
                 winkit::Dlg_Put_Text(1006, atoms);
                 winkit::Dlg_Press_Button(1);
             });
             winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Atoms);
             EXPECT_EQ(densmap::Program.Atom_File, atoms);
             n.choices = {(n.dir / "job.inp").string()};
             winkit::Trigger_Menu_Command(densmap::Cmd_Save);
             // The line break that closes the searched text proves that nothing follows the name
             // on its line.
             EXPECT_NE(Read_File("job.inp").find(" File atom " + atoms + "\n"), std::string::npos)
                 << Read_File("job.inp");
         }},
        {"the browser of a settings line of 250 characters, written back whole",
         [](Densmap_Names&, const fs::path& folder, const std::string&) {
             const std::string browser = (folder / "browser.v3").string() + " --new-window";
             // SetUp made dir both HOME and the current directory, so this relative path is also
             // the settings folder under the home directory.
             fs::create_directories(".mlds");
             Write_File(".mlds/densmap.set",
                        "!---- Background /Foreground ----!\n  0  0\n!---- Levels ----!\n  4\n"
                        "!---- Browser for Linux version ----!\n  Browser = " +
                            browser + "\n");
             densmap::Load_Map_Settings();
             EXPECT_EQ(densmap::Program.Browser_Command, browser);
             densmap::Save_Map_Settings("");
             EXPECT_NE(Read_File(".mlds/densmap.set").find("  Browser = " + browser + "\n"),
                       std::string::npos);
         }},
        {"the launcher's last folder of a line of 300 characters",
         [](Densmap_Names&, const fs::path& folder, const std::string&) {
             fs::create_directories(".mlds");
             Write_File(".mlds/tmld.set", "  LastDirectory = " + folder.string() + "\n");
             densmap::Remember_Map_Directory("");
             // Remember_Map_Directory moves the process into the folder as well as storing it, one
             // reason the loop changes back to dir after each row.
             EXPECT_EQ(fs::current_path(), folder);
             EXPECT_EQ(densmap::Program.Work_Dir, folder.string());
         }},
        {"a text map whose binary map's name is longer than its header holds",
         [](Densmap_Names& n, const fs::path&, const std::string&) {
             // 7 + 150 characters and .bin make 161, more than the header's 150, yet short enough
             // for the text map itself to be created.
             const std::string longer = "map.v4." + std::string(150, 'e');
             Write_File(longer + ".map", Text_Map);
             n.choices = {(n.dir / (longer + ".map")).string()};
             winkit::Trigger_Menu_Command(densmap::Cmd_Open);
             EXPECT_TRUE(densmap::Program.Error_Flag);
             // Fatal, because boxes[0] is read next; it leaves only this lambda, so the loop still
             // cleans up after the row.
             ASSERT_EQ(n.boxes.size(), 1u);
             EXPECT_EQ(n.boxes[0].text,
                       "The name " + longer +
                           ".bin is longer than the 150 characters the header of a binary map "
                           "holds (the map of " +
                           longer + ".map)");
             EXPECT_FALSE(fs::exists(longer + ".bin"));
         }},
    };
    for (const Name_Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir);
        fs::create_directories(deep);
        // Answers a row did not use must not reach the next one. The loop does not reset densmap's
        // own records, so a row starts with the Program the row before left; the refused map,
        // which sets Error_Flag, comes last.
        boxes.clear();
        choices.clear();
        scripts.clear();
        c.run(*this, deep, stem);
        // A row may have left the process inside deep, so step out before the tree is removed. The
        // settings folder goes too, or a later row could read the browser or directory written by
        // an earlier one.
        fs::current_path(dir);
        fs::remove_all(dir / "deep.v1");
        fs::remove_all(dir / ".mlds");
    }
}

}  // namespace
