// Every way a name, a path or a line reaches the workbench, with names longer than any width it
// once cut them at (a pattern, calculated-pattern, generic or exported file at 200 to 255
// characters, the recent list at 200, the command line and the files' lines at 256, the
// launcher's settings line at 132 and its folders at 512, the preferences' programs at 30 and
// 200, the window's sizes at 30 digits, the Numbrex file at 40, a typed UB matrix at 256): each
// is taken whole, so that the file read, written or started and the folder entered is the one
// named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/formats_loader.h"
#include "plot/tvsk_generic.h"
#include "plot/tvsk_quickview.h"
#include "profiles/tvsk_export.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_detector2d_window.h"
#include "raw/tvsk_numors.h"
#include "runs/tvsk_pdf.h"

namespace {

using namespace tervisk;
using console_test::Read_File;
using console_test::Write_File;
namespace fs = std::filesystem;

// A calculated-pattern file of three points in the block layout.
const char* const Small_Prf =
    "t\n3111\n  12.000  10.000 1.00000       8\n  1      3   1.54060   1.54060   0.00000   "
    "0.00000   0.00000\n    0    0\n10.0000 20.0000 30.0000\n 9.0000 19.0000 31.0000\n\n\n"
    "       0\n";

// The fixture for the whole table of cases. The using lines make the base's members public here,
// because the cases are plain lambdas that reach them through a Workbench_Names reference.
class Workbench_Names : public tervisk_test::Workbench_Test {
  public:
    using Workbench_Test::boxes;
    using Workbench_Test::chosen;
    using Workbench_Test::format_button;
    using Workbench_Test::Path;
    using Workbench_Test::scratch;
    // A folder whose path is longer than 512 characters, and a stem of 200 with dots in it.
    fs::path deep;
    // 8 characters and 192 make 200, so with ".xy" the name has 203: past a width of 200, yet
    // within the 255 that common file systems allow for one name. The inner dots mean that the
    // extension has to be taken from the last dot, since a cut at the first would leave "scan".
    const std::string stem = "scan.v2." + std::string(192, 'c');
    std::string old_home, old_marlinde;
    void SetUp() override {
        Workbench_Test::SetUp();
        // getenv gives null for an unset variable, and a std::string may not be built from null,
        // so unset is kept as empty.
        old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        old_marlinde = std::getenv("MARLINDE") ? std::getenv("MARLINDE") : "";
    }
    // The current folder and the environment belong to the process, not to the fixture, so
    // whatever the cases changed is put back here for the tests that follow.
    void TearDown() override {
        fs::current_path(scratch.path());
        setenv("HOME", old_home.c_str(), 1);
        // Empty stands for unset, so the variable is removed instead of being left defined with no
        // text.
        if (old_marlinde.empty())
            unsetenv("MARLINDE");
        else
            setenv("MARLINDE", old_marlinde.c_str(), 1);
        Workbench_Test::TearDown();
    }
    // Puts the state back before each case. All cases run inside one test, so SetUp runs once for
    // the lot and cannot do this. The environment, the directory and form responders, and the
    // detector and numor state are not reset here; a case that touches those sets or clears them
    // itself.
    void Fresh() {
        // The case before may have left the process inside the deep folder, so step out before
        // that tree is removed.
        fs::current_path(scratch.path());
        deep = scratch.path() / "deep.v1";
        // Each part is 102 characters and a slash, so the five add 515 and the path passes 512
        // however short the scratch path is.
        for (const char c : {'a', 'b', 'd', 'e', 'f'}) deep /= std::string(100, c) + ".d";
        // Files of earlier cases must go: the quick-view case expects exactly one .prf file in
        // this folder, and the calculated-pattern case leaves another there.
        fs::remove_all(scratch.path() / "deep.v1");
        fs::create_directories(deep);
        boxes.clear();
        chosen.clear();
        Clear_All_Profiles();
        Set_Mode_None();
        Recent() = Recent_List{};
        Recent().Start_Directory = scratch.path().string();
        // By default both file dialogs answer with no name. A case that needs one installs its own
        // responder, and this also drops the one left by the case before.
        winkit::Set_File_Dialog_Responder([](const winkit::File_Dialog&) { return std::nullopt; });
        winkit::Set_Save_Dialog_Responder([](const winkit::File_Dialog&) { return std::nullopt; });
    }
    std::string Deep(const std::string& name) const { return (deep / name).string(); }
};

// One row of the table: the text that marks its failures, and the steps, which get the fixture as
// an argument because the lambdas capture nothing.
struct Name_Case {
    const char* what;
    std::function<void(Workbench_Names&)> run;
};

// An ASSERT inside a case returns from that lambda only, so the rest of that case is skipped while
// the later cases still run.
TEST_F(Workbench_Names, EveryNameAndLineIsTakenWhole) {
    const std::vector<Name_Case> cases = {
        {"a pattern file of a long name chosen in a deep folder",
         [](Workbench_Names& t) {
             Write_File(t.Deep(t.stem + ".xy"), tervisk_test::XY_Text(5, 10, 1));
             t.chosen = {t.Deep(t.stem + ".xy")};
             Open_Pattern_Files("");
             // Entry 1 is read next, so the count has to hold first. On failure the last message
             // box is printed, as it may tell why the file was not loaded.
             ASSERT_EQ(Store().nperfiles, 1) << (t.boxes.empty() ? "" : t.boxes.back());
             // The store keeps the name without its folder, while the recent list keeps the full
             // path, here more than 700 characters.
             EXPECT_EQ(Store().Extras[1].filename, t.stem + ".xy");
             EXPECT_EQ(Recent().Recent_Files[1], t.Deep(t.stem + ".xy"));
         }},
        {"a calculated-pattern file of a long name",
         [](Workbench_Names& t) {
             Write_File(t.Deep(t.stem + ".prf"), Small_Prf);
             Open_Prf_File(t.Deep(t.stem + ".prf"));
             ASSERT_EQ(Store().nperfiles, 1) << (t.boxes.empty() ? "" : t.boxes.back());
             EXPECT_EQ(Store().Extras[1].filename, t.stem + ".prf");
             // Points count from 1. The third point has 30 in the first row of values and 31 in
             // the second, so 30 shows that y comes from the first row.
             EXPECT_FLOAT_EQ(Store().Profiles[1].y(3), 30.0f);
             EXPECT_EQ(Recent().Recent_Files[1], t.Deep(t.stem + ".prf"));
         }},
        {"the recent list of long names, written and read back, reopens the file",
         [](Workbench_Names& t) {
             Write_File(t.Deep(t.stem + ".xy"), tervisk_test::XY_Text(5, 10, 1));
             Add_Recent_File(t.Deep(t.stem + ".xy"));
             Write_Recent_Files();
             // The list is emptied between writing and reading, so the entry checked below can
             // only come from the file. This also clears the start folder, which is therefore set
             // again.
             Recent() = Recent_List{};
             Recent().Start_Directory = t.scratch.path().string();
             Read_Recent_Files();
             EXPECT_EQ(Recent().Recent_Files[1], t.Deep(t.stem + ".xy"));
             Open_Recent_File(1);
             ASSERT_EQ(Store().nperfiles, 1) << (t.boxes.empty() ? "" : t.boxes.back());
             EXPECT_EQ(Store().Extras[1].filename, t.stem + ".xy");
         }},
        {"a buffer file whose lines name long paths",
         [](Workbench_Names& t) {
             Write_File(t.Deep(t.stem + ".xy"), tervisk_test::XY_Text(5, 10, 1));
             Write_File("set.buf", t.Deep(t.stem + ".xy") + "\n");
             t.format_button = 1010;
             Read_Buffer_File(t.Path("set.buf"));
             ASSERT_EQ(Store().nperfiles, 1) << (t.boxes.empty() ? "" : t.boxes.back());
             EXPECT_EQ(Store().Extras[1].filename, t.stem + ".xy");
         }},
        {"a pattern exported under a long name",
         [](Workbench_Names& t) {
             tervisk_test::Put_Profile(
                 1, 5, 10, 14, [](int i) { return 100.0f + i; }, "DATA", "p.xy");
             const std::string name = t.Deep("out.v3." + std::string(180, 'e') + ".dat");
             // The name is captured by copy because the responder stays installed after this case
             // returns, until the next Fresh replaces it.
             winkit::Set_Save_Dialog_Responder(
                 [name](const winkit::File_Dialog&) { return std::optional<std::string>(name); });
             Write_DAT_File();
             EXPECT_TRUE(fs::exists(name)) << (t.boxes.empty() ? "" : t.boxes.back());
         }},
        {"a generic data file of a long name chosen in a deep folder",
         [](Workbench_Names& t) {
             const std::string name = t.Deep(t.stem + ".gdf");
             Write_File(name, "N_PLOTS 1\n{/ c\nN_POINTS 2\n10 100 2\n20 110 3\n/}\n");
             winkit::Set_File_Dialog_Responder(
                 [name](const winkit::File_Dialog&) { return std::optional<std::string>(name); });
             Open_Generic_File();
             EXPECT_EQ(Generic().Gen_File_Name, name);
             // The count comes from the N_POINTS line, so it shows that the file itself was read
             // and not just its name stored.
             EXPECT_EQ(Generic().Gen_NPoints[1], 2);
         }},
        {"a quick-view folder of more than 250 characters",
         [](Workbench_Names& t) {
             Write_File(t.Deep("one.prf"), Small_Prf);
             Open_Quick_View_PRF();
             const std::string folder = t.deep.string();
             winkit::Set_Directory_Responder(
                 [folder](std::string_view) { return std::optional<std::string>(folder); });
             ihand_winqvprf(40127);
             // Fresh does not reset the directory responder, so the case removes its own.
             winkit::Set_Directory_Responder(nullptr);
             EXPECT_EQ(Quick_View().Directory, folder);
             EXPECT_EQ(Quick_View().Files, std::vector<std::string>{"one.prf"});
         }},
        {"the launcher's last folder and the engine's last file, of long lines",
         [](Workbench_Names& t) {
             setenv("HOME", t.scratch.path().c_str(), 1);
             setenv("MARLINDE", t.scratch.path().c_str(), 1);
             fs::create_directories(t.Path(".mlds"));
             Write_File(t.Path(".mlds/tmld.set"), "  LastDirectory = " + t.deep.string() + "\n");
             // Two lines, the folder with its closing slash and then the file name; the expected
             // last file is the two joined with a single slash.
             Write_File(t.Path(".mlds/marlinde.dir"), t.deep.string() + "/\n" + t.stem + ".zid\n");
             Init_Workbench_Environment();
             // The start-up must really enter the folder, not only remember its name.
             EXPECT_EQ(fs::current_path(), t.deep);
             EXPECT_EQ(tervisk::Setup().Last_Directory, t.deep.string());
             EXPECT_EQ(tervisk::Setup().Engine_Last_File, t.deep.string() + "/" + t.stem + ".zid");
         }},
        {"the file and the window's sizes of the command line",
         [](Workbench_Names& t) {
             Write_File(t.Deep(t.stem + ".xy"), tervisk_test::XY_Text(5, 10, 1));
             setenv("HOME", t.scratch.path().c_str(), 1);
             // The launcher case above sets this variable and Fresh leaves the environment alone.
             unsetenv("MARLINDE");
             // 35 zeros and "900" make 38 digits with the value 900; the first 30 digits alone
             // would read as 0.
             const std::string zeros(35, '0');
             Start_Workbench({t.Deep(t.stem + ".xy"), zeros + "900", zeros + "700"});
             EXPECT_EQ(tervisk::Setup().Window_Width, 900);
             EXPECT_EQ(tervisk::Setup().Window_Height, 700);
             ASSERT_EQ(Store().nperfiles, 1);
             EXPECT_EQ(Store().Extras[1].filename, t.stem + ".xy");
         }},
        {"the preferences' programs of long names, written and read back",
         [](Workbench_Names& t) {
             setenv("HOME", t.scratch.path().c_str(), 1);
             Plot_Preferences& p = Pref();
             // Each program gets its own ending, so a shortened text loses it and two settings
             // that were swapped would not compare equal.
             const std::string program = t.Deep("editor.v4") + " --a-long-option";
             p.Text_Editor = program + " text";
             p.Web_Browser = program + " web";
             p.PDF_Reader = program + " pdf";
             p.CIF_Viewer = program + " cif";
             p.PS_Viewer = program + " ps";
             p.Compressor = program + " zip";
             p.Suite_Path = t.deep.string();
             // This makes 45 characters and the console prefix below 60, both past 30.
             p.Engine_Exe = "marl-" + std::string(40, 'x');
             p.Console_Prefix = "faketerm --title " + std::string(40, 'y') + " -e";
             // A copy, since p refers to the live preferences, which the defaults overwrite before
             // the file is read back.
             const Plot_Preferences written = p;
             std::string message;
             ASSERT_TRUE(Write_Preferences("", message)) << message;
             Set_Default_Preferences();
             ASSERT_TRUE(Read_Preferences(Preferences_File_Name(""), message)) << message;
             for (auto m : {&Plot_Preferences::Text_Editor, &Plot_Preferences::Web_Browser,
                            &Plot_Preferences::PDF_Reader, &Plot_Preferences::CIF_Viewer,
                            &Plot_Preferences::PS_Viewer, &Plot_Preferences::Compressor,
                            &Plot_Preferences::Suite_Path, &Plot_Preferences::Engine_Exe,
                            &Plot_Preferences::Console_Prefix})
                 EXPECT_EQ(p.*m, written.*m);
         }},
        {"the Numbrex file of a long name in a deep folder",
         [](Workbench_Names& t) {
             const std::string file = t.Deep(t.stem + ".inp");
             // Capturing by reference is sound here because the responder is removed before the
             // locals go out of scope; a failed ASSERT inside it leaves only the responder. Button
             // 2 is pressed only if button 1 left the form open.
             winkit::Set_Dialog_Responder([&](int number) {
                 ASSERT_EQ(number, 182);
                 winkit::Dlg_Put_Integer(1661, 1);
                 winkit::Dlg_Put_Integer(1662, 2);
                 winkit::Dlg_Put_Check(1680, true);
                 winkit::Dlg_Put_Text(1670, file);
                 winkit::Dlg_Press_Button(1);
                 if (winkit::Dlg_Open(182)) winkit::Dlg_Press_Button(2);
             });
             Numors().Numbrex_Dir.clear();
             std::string instrument, dir;
             int first = 0, last = 0;
             bool compressed = false, save_only = false;
             Edit_Numor_Import(instrument, dir, first, last, compressed, save_only);
             winkit::Set_Dialog_Responder(nullptr);
             EXPECT_EQ(Numors().Numbrex_File, file);
             EXPECT_TRUE(fs::exists(file)) << (t.boxes.empty() ? "" : t.boxes.front());
         }},
        {"a typed UB matrix whose last row passes column 256",
         [](Workbench_Names&) {
             Detector2D_State& d = Detector2D();
             // Cleared first, so that the matrix and the flag checked below can only come from
             // this form.
             d.User_UB = {};
             d.User_UB_Given = false;
             // In the last row "0 0" fills columns 1 to 3 and the spaces 4 to 263, so 2.5 starts
             // at column 264. Cut at 256, the row would hold two numbers instead of three.
             const std::string typed = "1 0 0\n0 1 0\n0 0" + std::string(260, ' ') + "2.5";
             winkit::Set_Dialog_Responder([&](int number) {
                 ASSERT_EQ(number, 181);
                 winkit::Dlg_Put_Text(1655, typed);
                 winkit::Dlg_User_Change(1655);
                 winkit::Dlg_Press_Button(1);
                 if (winkit::Dlg_Open(181)) winkit::Dlg_Press_Button(2);
             });
             Edit_User_UB();
             winkit::Set_Dialog_Responder(nullptr);
             EXPECT_TRUE(d.User_UB_Given);
             EXPECT_EQ(d.User_UB[2][2], 2.5f);
         }},
        {"the pair-distribution form's QKF file of a long name, an atom's line past column 132",
         [](Workbench_Names& t) {
             const std::string out = t.Deep(t.stem + ".qkf");
             // The text up to the third coordinate is 29 characters, and 120 spaces follow, so 0.5
             // starts at column 150 and 0.75 at 154, both past 132.
             const std::string atom =
                 "Atom Si1 Si 0.125 0.125 0.125" + std::string(120, ' ') + "0.5 0.75";
             winkit::Set_Dialog_Responder([&](int number) {
                 ASSERT_EQ(number, 184);
                 winkit::Dlg_Put_Text(1709, "5.4307 5.4307 5.4307 90 90 90");
                 winkit::Dlg_Put_Text(1373, "F d -3 m");
                 winkit::Dlg_Put_Text(1687, atom);
                 winkit::Dlg_Put_Text(1707, out);
                 winkit::Dlg_Press_Button(1706);
                 if (winkit::Dlg_Open(184)) winkit::Dlg_Press_Button(2);
             });
             std::string name;
             bool run = true;
             Prepare_PDF_QKF(name, run);
             winkit::Set_Dialog_Responder(nullptr);
             EXPECT_EQ(name, out) << (t.boxes.empty() ? "" : t.boxes.front());
             quarnel::Cell_Type cell;
             quarnel::SpaceGroup_Record group;
             quarnel::Atom_List_Record atoms;
             // The written file is read back through the crystal loader, and its error flag is
             // checked before the atoms are used. The occupancy of 0.75 is the last number on the
             // atom's line, so it shows that the line arrived whole.
             quarnel::Load_Crystal_Structure(out, cell, group, atoms, "QKF");
             ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
             ASSERT_EQ(atoms.Atom_Count, 1);
             EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.75f);
         }},
    };
    for (const Name_Case& c : cases) {
        // Adds the case's description to each failure reported until the end of this pass of the
        // loop.
        SCOPED_TRACE(c.what);
        Fresh();
        c.run(*this);
    }
}

}  // namespace
