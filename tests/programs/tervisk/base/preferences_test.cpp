// The preferences record and its file: defaults, a round trip of every field, files of older
// versions, cut files, and start-up with a file that reads and one that does not.

#include <cstdlib>
#include <filesystem>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "plot/tvsk_pref_dialog.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/winkit_pictures.h"
#include "tvsk_main.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using console_test::Write_File;
namespace fs = std::filesystem;

// Each test gets a home directory inside the scratch directory, so the global file it writes is
// its own and never that of the person running the tests. The record behind Pref() is shared by
// the whole process, which is why it is reset both before and after a test.
class Preferences : public tervisk_test::Workbench_Test {
  protected:
    // The base class goes first and the environment is set before init_configure, so that whatever
    // is looked up from then on finds the scratch home. Set_Default_Preferences alone does not
    // reset the whole record (see DefaultsAndStartUpFields), so it follows init_configure instead
    // of replacing it.
    void SetUp() override {
        Workbench_Test::SetUp();
        // The last argument, 1, replaces a HOME that is already set; with 0 the real one would
        // stay and the tests would write there.
        setenv("HOME", scratch.path().c_str(), 1);
        unsetenv("MARLINDE");
        init_configure();
        Set_Default_Preferences();
    }
    // Undoes SetUp from the inside out. The window is closed first because some tests leave the
    // workbench running, and the base class is torn down last.
    void TearDown() override {
        winkit::Close_Main_Window();
        init_configure();
        Set_Default_Preferences();
        Workbench_Test::TearDown();
    }
    // The path that Write_Preferences("global") writes below HOME. A local file has the same name
    // but lies directly in the scratch directory.
    std::string File() const { return (scratch.path() / ".mlds" / "tvsp050.set").string(); }
};

// Every field of the record changed from its default.
void Change_Everything(Plot_Preferences& p) {
    // A value equal to its default would hide a field that the writer or the reader drops, so a
    // new field of the record needs a value here that differs from the default, and a comparison
    // in Same.
    p.MainWin_Width = 1024;
    p.MainWin_Height = 700;
    p.Title_Background = RGB(1, 2, 3);
    // 16777215 is 0xFFFFFF, white: the largest value RGB can give, eight digits long in the file.
    p.Title_Foreground = 16777215;
    p.MainWin_Flag = false;
    p.Always_Save_Context = true;
    p.Use_Internal_Editor = false;
    p.Suite_Path = "/opt/suite";
    p.Text_Editor = "vi";
    p.Web_Browser = "lynx";
    p.PDF_Reader = "evince";
    p.CIF_Viewer = "cifview";
    p.PS_Viewer = "gv";
    p.Compressor = "xz";
    p.Engine_Exe = "wmarl-2";
    p.Console_Prefix = "konsole -e";
    // Curves count from 1 and element 0 is left alone. Line and marker colours differ (curve 7
    // gets 7 and 107), so a reader that copied one over the other would be caught.
    for (int k = 1; k <= 12; ++k) p.Curve[static_cast<std::size_t>(k)] = {k, k % 5, 2, 100 + k, 3, 7, false};
    p.Title_Single = "One profile";
    p.Title_Multi = "Many";
    p.G2D_Background = 11;
    p.G2D_Foreground = 12;
    p.Excluded_Colour = 13;
    p.Show_Excluded = false;
    for (int t = 1; t <= 4; ++t) p.G2D_Text[static_cast<std::size_t>(t)] = {t == 4 ? 0 : 20 + t, 2, 3, 4, 9};
    p.G2D_Scale[1] = {0, 31, 2, 3, 14};
    p.G2D_Scale[2] = {0, 32, 3, 2, 16};
    // Colours 41, 42 and 43 run through the three groups of PRF fields, so two groups read in the
    // wrong order do not compare equal.
    p.PRF_Calc_Colour = 41;
    p.PRF_Calc_Line_Style = 2;
    p.PRF_Calc_Pitch = 3;
    p.PRF_Calc_Marker_Type = 4;
    p.PRF_Calc_Marker_Size = 6;
    p.PRF_Diff_Colour = 42;
    p.PRF_Diff_Line_Style = 1;
    p.PRF_Diff_Pitch = 2;
    p.PRF_Diff_Marker_Type = 5;
    p.PRF_Diff_Marker_Size = 8;
    p.PRF_Refl_Colour = 43;
    p.PRF_Refl_Pitch = 4;
    p.PRF_Live_Reflections = true;
    p.Ignore_Excl_At_Sides = true;
    p.Excluded_Match = false;
    p.Hide_Negative = false;
    p.Contour_Title = "contours";
    p.Contour_Colours = {1, 2, 3, 4};
    p.Contour_Type = 3;
    p.Contour_Levels = 12;
    p.Contour_Granularity = 40;
    // The palette counts from 0, unlike the curves, texts and scales: its twenty entries become
    // 1000 to 1019.
    for (int i = 0; i < 20; ++i) p.Contour_Palette[static_cast<std::size_t>(i)] = 1000 + i;
    p.G3D_Title = "three d";
    p.G3D_Background = 51;
    p.Surf_Title = "surface";
    p.Surf_Colours = {5, 6, 7, 8};
    p.Surf_Type = 2;
    p.QV_Background = 61;
    p.QV_Foreground = 62;
    p.QV_Show_Excluded = false;
    p.QV_Excluded_Colour = 63;
}

// Compares the record field by field, so a field that is not named here can be lost in the file
// without any test noticing. Element 0 of the curves, texts and scales is left out, because their
// entries count from 1.
bool Same(const Plot_Preferences& a, const Plot_Preferences& b) {
    auto curve = [](const Curve_Style& x, const Curve_Style& y) {
        return x.Line_Colour == y.Line_Colour && x.Line_Style == y.Line_Style &&
               x.Line_Pitch == y.Line_Pitch && x.Marker_Colour == y.Marker_Colour &&
               x.Marker_Type == y.Marker_Type && x.Marker_Size == y.Marker_Size &&
               x.Match_Colour == y.Match_Colour;
    };
    for (int k = 1; k <= 12; ++k)
        if (!curve(a.Curve[static_cast<std::size_t>(k)], b.Curve[static_cast<std::size_t>(k)])) return false;
    for (int t = 1; t <= 4; ++t) {
        const auto &x = a.G2D_Text[static_cast<std::size_t>(t)], &y = b.G2D_Text[static_cast<std::size_t>(t)];
        if (x.Colour != y.Colour || x.Position != y.Position || x.Font != y.Font ||
            x.Style != y.Style || x.Size != y.Size)
            return false;
    }
    for (int k = 1; k <= 2; ++k) {
        const auto &x = a.G2D_Scale[static_cast<std::size_t>(k)], &y = b.G2D_Scale[static_cast<std::size_t>(k)];
        if (x.Colour != y.Colour || x.Format != y.Format || x.Font != y.Font ||
            x.Style != y.Style || x.Size != y.Size)
            return false;
    }
    // The contour and surface colours and the palette compare as whole containers, entry 0
    // included.
    return a.MainWin_Width == b.MainWin_Width && a.MainWin_Height == b.MainWin_Height &&
           a.Title_Background == b.Title_Background && a.Title_Foreground == b.Title_Foreground &&
           a.MainWin_Flag == b.MainWin_Flag && a.Always_Save_Context == b.Always_Save_Context &&
           a.Use_Internal_Editor == b.Use_Internal_Editor && a.Suite_Path == b.Suite_Path &&
           a.Text_Editor == b.Text_Editor && a.Web_Browser == b.Web_Browser &&
           a.PDF_Reader == b.PDF_Reader && a.CIF_Viewer == b.CIF_Viewer &&
           a.PS_Viewer == b.PS_Viewer && a.Compressor == b.Compressor &&
           a.Engine_Exe == b.Engine_Exe && a.Console_Prefix == b.Console_Prefix &&
           a.Title_Single == b.Title_Single && a.Title_Multi == b.Title_Multi &&
           a.G2D_Background == b.G2D_Background && a.G2D_Foreground == b.G2D_Foreground &&
           a.Excluded_Colour == b.Excluded_Colour && a.Show_Excluded == b.Show_Excluded &&
           a.PRF_Calc_Colour == b.PRF_Calc_Colour && a.PRF_Calc_Line_Style == b.PRF_Calc_Line_Style &&
           a.PRF_Calc_Pitch == b.PRF_Calc_Pitch && a.PRF_Calc_Marker_Type == b.PRF_Calc_Marker_Type &&
           a.PRF_Calc_Marker_Size == b.PRF_Calc_Marker_Size && a.PRF_Diff_Colour == b.PRF_Diff_Colour &&
           a.PRF_Diff_Line_Style == b.PRF_Diff_Line_Style && a.PRF_Diff_Pitch == b.PRF_Diff_Pitch &&
           a.PRF_Diff_Marker_Type == b.PRF_Diff_Marker_Type &&
           a.PRF_Diff_Marker_Size == b.PRF_Diff_Marker_Size && a.PRF_Refl_Colour == b.PRF_Refl_Colour &&
           a.PRF_Refl_Pitch == b.PRF_Refl_Pitch && a.PRF_Live_Reflections == b.PRF_Live_Reflections &&
           a.Ignore_Excl_At_Sides == b.Ignore_Excl_At_Sides && a.Excluded_Match == b.Excluded_Match &&
           a.Hide_Negative == b.Hide_Negative && a.Contour_Title == b.Contour_Title &&
           a.Contour_Colours == b.Contour_Colours && a.Contour_Type == b.Contour_Type &&
           a.Contour_Levels == b.Contour_Levels && a.Contour_Granularity == b.Contour_Granularity &&
           a.Contour_Palette == b.Contour_Palette && a.G3D_Title == b.G3D_Title &&
           a.G3D_Background == b.G3D_Background && a.Surf_Title == b.Surf_Title &&
           a.Surf_Colours == b.Surf_Colours && a.Surf_Type == b.Surf_Type &&
           a.QV_Background == b.QV_Background && a.QV_Foreground == b.QV_Foreground &&
           a.QV_Show_Excluded == b.QV_Show_Excluded && a.QV_Excluded_Colour == b.QV_Excluded_Colour;
}

// Setting the defaults must leave alone what start-up decides, here the window width and the
// engine's name. Both get values that are not defaults first, so that a reset would show.
TEST_F(Preferences, DefaultsAndStartUpFields) {
    Pref().MainWin_Width = 999;
    Pref().Engine_Exe = "other";
    Set_Default_Preferences();
    EXPECT_EQ(Pref().MainWin_Width, 999);
    EXPECT_EQ(Pref().Engine_Exe, "other");
    // By default curves 7 to 12 repeat the line colours of 1 to 6: 1 pairs with 7 and 6 with 12.
    // Markers start in the colour of their line.
    for (int k = 1; k <= 6; ++k) {
        const auto &a = Pref().Curve[static_cast<std::size_t>(k)], &b = Pref().Curve[static_cast<std::size_t>(k + 6)];
        EXPECT_EQ(a.Line_Colour, b.Line_Colour);
        EXPECT_EQ(a.Marker_Colour, a.Line_Colour);
    }
    // The default title is one blank, not an empty string.
    EXPECT_EQ(Pref().Title_Single, " ");
}

// Makes the round trip twice, once with the defaults and once with every field changed. Each time
// the record is altered between writing and reading, so that a match can only come from the file.
TEST_F(Preferences, EveryFieldComesBack) {
    std::string message;
    ASSERT_TRUE(Write_Preferences("global", message)) << message;  // the defaults
    const Plot_Preferences defaults = Pref();
    // Without this step a field that the reader skips would still hold its default and pass the
    // comparison.
    Change_Everything(Pref());
    ASSERT_TRUE(Read_Preferences(File(), message)) << message;
    EXPECT_TRUE(Same(Pref(), defaults));
    Change_Everything(Pref());
    const Plot_Preferences changed = Pref();
    ASSERT_TRUE(Write_Preferences("global", message)) << message;
    // This moves most fields away from the changed values but keeps the window width and the
    // engine's name. For those two the first half of the test is the real check, since there the
    // file has to replace 1024 and "wmarl-2".
    Set_Default_Preferences();
    ASSERT_TRUE(Read_Preferences(File(), message)) << message;
    EXPECT_TRUE(Same(Pref(), changed));
}

// Works from one complete file held in `lines`, where line n of the file is lines[n - 1]. Each
// part writes its own variant over the same path.
TEST_F(Preferences, OlderFilesAndCutFiles) {
    std::string message;
    ASSERT_TRUE(Write_Preferences("global", message));
    std::vector<std::string> lines = console_test::File_Lines(File());
    // The cut points and line numbers below rest on this count; a line added to the format shifts
    // them.
    ASSERT_EQ(lines.size(), 59u);
    // Without lines 14 and 15: the two fields keep their values, the rest reads.
    std::vector<std::string> older = lines;
    older.erase(older.begin() + 13, older.begin() + 15);
    std::string text;
    for (const auto& l : older) text += l + "\n";
    console_test::Write_File(File(), text);
    // A value that is not in the file and is not a default either, so finding it afterwards shows
    // that the reader left the field untouched.
    Pref().Engine_Exe = "kept";
    ASSERT_TRUE(Read_Preferences(File(), message)) << message;
    EXPECT_EQ(Pref().Engine_Exe, "kept");
    // Cut after line 55, and after each section title.
    struct Case {
        // How many lines of the complete file are kept, counted from its start.
        std::size_t keep;
        // Only the first part of the message; the part in brackets depends on the path and on
        // `keep`, and is added in the loop.
        const char* message;
    };
    // Each says where the file ended.
    const Case cases[] = {{0, "Error reading line 1 of header"},
                          {3, "Error reading main window preferences values"},
                          {10, "Error reading environment preferences values"},
                          {20, "Error reading setting of profiles data"},
                          {33, "Error reading graphic 2D preferences values"},
                          {42, "Error reading PRF preferences values"},
                          {47, "Error reading graphic 2D contour preferences values"},
                          {50, "Error reading graphic 3D preferences values"},
                          {55, "Error reading QuickView preferences values"}};
    for (const Case& c : cases) {
        text.clear();
        // Each case is built from the complete file again, so no cut depends on the one before it.
        for (std::size_t i = 0; i < c.keep; ++i) text += lines[i] + "\n";
        console_test::Write_File(File(), text);
        EXPECT_FALSE(Read_Preferences(File(), message)) << c.keep;
        EXPECT_EQ(message, c.message + std::string(c.keep == 0 ? " (the file " + File() + " is empty)"
                                                               : " (the file " + File() +
                                                                     " ends after line " +
                                                                     std::to_string(c.keep) + ")"))
            << c.keep;
    }
    // A value out of its field's range does not read back.
    lines[3] = "100000  500  8570050  16711680  T";
    text.clear();
    for (const auto& l : lines) text += l + "\n";
    console_test::Write_File(File(), text);
    EXPECT_FALSE(Read_Preferences(File(), message));
    EXPECT_EQ(message, "Error reading main window preferences values (file " + File() + ", line 4)");
    // A file that does not exist is told apart from an empty one by its own message.
    EXPECT_FALSE(Read_Preferences(File() + ".none", message));
    EXPECT_EQ(message, "Unable to read setting file (file " + File() + ".none)");
}

// Starts the workbench twice in one test, first with a good file and then with a cut one, so that
// the second start has values from the first to replace.
TEST_F(Preferences, StartUpReadsTheFile) {
    Pref().MainWin_Width = 900;
    Pref().MainWin_Height = 600;
    Pref().G2D_Background = 77;
    std::string message;
    ASSERT_TRUE(Write_Preferences("global", message));
    // The arguments ask for 1200 by 700 while the file says 900 by 600, so the two sources cannot
    // be confused.
    Start_Workbench({"x.xy", "1200", "700"});
    EXPECT_EQ(tervisk::Setup().Window_Width, 900);  // the file's size wins
    EXPECT_EQ(Pref().G2D_Background, 77);
    // Other boxes may appear at start-up; only a last box that speaks of the preferences fails
    // here.
    EXPECT_TRUE(boxes.empty() || boxes.back().find("preferences") == std::string::npos);
    winkit::Close_Main_Window();
    console_test::Write_File(File(), "cut\n");
    // Boxes of the first start must go, because the check below takes boxes[0] as the first box of
    // the second start.
    boxes.clear();
    Start_Workbench({});
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "ERROR: loading preferences file.\rError reading line 2 of header (the file " +
                            File() + " ends after line 1)\rDefault preferences will be used");
    // The record held 77 after the first start, so this shows that the defaults were really put
    // back after the failed read.
    EXPECT_EQ(Pref().G2D_Background, RGB(150, 200, 150));
}

}  // namespace

namespace {

using namespace tervisk;

// Adds nothing to the fixture; it gives the dialog tests a suite name of their own with the same
// private home directory.
class Preferences_Dialog : public Preferences {};

constexpr int Tabs = 1000;  // the dialog's tab pages

// The dialog has no user here: the responder runs while it is open and plays that part. Control
// values are read inside it and kept in locals, to be checked once Edit_Preferences has returned.
TEST_F(Preferences_Dialog, OpensOnThePageOfTheMode) {
    struct Case {
        std::string mode;
        bool prf, quick_view;
        // Counted from 0, whereas the dialog counts its tabs from 1, hence the subtraction in the
        // responder.
        int page;
    };
    // An open QuickView outweighs the mode: "graph3d" opens page 2 by itself but page 6 with
    // QuickView open. A mode without a page of its own, such as "calculation", falls back to page
    // 0.
    const Case cases[] = {{"none", false, false, 0},        {"single", false, false, 1},
                          {"multi", true, false, 5},        {"graph2dcontour", false, false, 7},
                          {"graph3d", false, false, 2},     {"graph3dsurf", false, false, 3},
                          {"calculation", false, false, 0}, {"graph3d", false, true, 6}};
    for (const Case& c : cases) {
        Graph().Graph_Mode = c.mode;
        Store().PRF_Loaded = c.prf;
        Store().QuickView_Open = c.quick_view;
        // No case expects -1, so a dialog that never called the responder fails the check.
        int page = -1;
        bool profiles_tab = true;
        winkit::Set_Dialog_Responder([&](int number) {
            EXPECT_EQ(number, 115);
            page = winkit::Dlg_Get_Tab(Tabs) - 1;
            profiles_tab = winkit::Dlg_Tab_Enabled(Tabs, 5);
        });
        Edit_Preferences();
        EXPECT_EQ(page, c.page) << c.mode;
        // rfind with position 0 can only match at the start, so this asks whether the mode begins
        // with "graph". For "graph3d" tab 5 must be off, for "single" it must be on.
        EXPECT_EQ(profiles_tab, c.mode.rfind("graph", 0) != 0) << c.mode;
    }
    Store().PRF_Loaded = Store().QuickView_Open = false;
    Graph().Graph_Mode = "none";
    // The responder outlives the loop but refers to locals of its last pass, so it must not stay
    // installed.
    winkit::Set_Dialog_Responder(nullptr);
}

// Opens the dialog twice with the same changes, first without Apply and then with it. A pattern is
// loaded and drawn beforehand, because the redraw is recognised by a new picture replacing the old
// one.
TEST_F(Preferences_Dialog, ExitKeepsApplyRedrawsAndEveryPageIsShot) {
    Start_Workbench({});
    Write_File("p.xy", tervisk_test::XY_Text(5, 10, 1));
    Open_Pattern_Files(Path("p.xy"));
    Plot_ReMake();
    const Plot_Preferences before = Pref();
    winkit::Set_Dialog_Responder([](int) {
        winkit::Dlg_Put_Integer(1059, RGB(10, 20, 30));
        winkit::Dlg_User_Combo(1108, 1);  // curve 1: "-None-"
    });
    Edit_Preferences();  // left by Exit: nothing applied
    EXPECT_TRUE(Same(Pref(), before));
    // Kept only to compare addresses. Graph_Bitmap owns the picture and replaces it on Apply, so
    // this pointer must not be followed afterwards.
    const winkit::Graphics_Surface* picture = Graph().Graph_Bitmap.get();
    winkit::Set_Dialog_Responder([](int) {
        winkit::Dlg_Put_Integer(1059, RGB(10, 20, 30));
        winkit::Dlg_User_Combo(1108, 1);
        winkit::Dlg_User_Integer(1701, 100000);  // beyond the file's five columns
        winkit::Dlg_User_Integer(1702, 640);
        // Every page shows its controls beside their labels, none over another.
        for (int page = 1; page <= 8; ++page) {
            winkit::Dlg_Put_Tab(Tabs, page);
            // Comparing with an empty list, instead of asking whether the list is empty, makes a
            // failure print the faults themselves.
            EXPECT_EQ(winkit::Dlg_Layout_Faults(), std::vector<std::string>{}) << page;
            EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                                    "/tervisk_preferences_" + std::to_string(page) +
                                                    ".png"));
        }
        winkit::Dlg_Press_Button(1);  // Apply
    });
    Edit_Preferences();
    EXPECT_EQ(Pref().G2D_Background, RGB(10, 20, 30));
    // "-None-" is entry 1 of the combo but is stored as line style -1.
    EXPECT_EQ(Pref().Curve[1].Line_Style, -1);
    EXPECT_EQ(Pref().MainWin_Width, 99999);  // the field goes no further
    EXPECT_EQ(Pref().MainWin_Height, 640);
    EXPECT_NE(Graph().Graph_Bitmap.get(), picture);  // drawn again
    // The curve without a line is drawn as markers alone.
    for (const auto& c : Graph().Graph_Bitmap->Plot_Record().curves)
        EXPECT_TRUE(c.markers || c.colour != Pref().Curve[1].Line_Colour);
    winkit::Set_Dialog_Responder(nullptr);
}

// Button 1076 saves the global file and 1393 loads the local one. The first pass presses both
// while no local file exists yet, so the save succeeds and the load ends in an error box.
TEST_F(Preferences_Dialog, SavingAndLoadingLocalFiles) {
    Graph().Graph_Mode = "none";
    std::vector<int> pressed = {1076, 1393};
    // `pressed` is captured by reference, so changing the list later changes what the next dialog
    // does without installing a new responder.
    winkit::Set_Dialog_Responder([&](int) {
        for (int b : pressed) winkit::Dlg_Press_Button(b);
    });
    // Differs from the default, so that the last check can tell restored defaults from an
    // untouched record.
    Pref().G2D_Foreground = RGB(7, 7, 7);
    Edit_Preferences();
    EXPECT_TRUE(fs::exists(File()));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "ERROR: Local preferences file not found");
    // A local file that cannot be read restores the defaults.
    Write_File(scratch.path() / "tvsp050.set", "one line\n");
    pressed = {1393};
    Edit_Preferences();
    EXPECT_EQ(boxes.back(), "ERROR: Reading local preferences file.\rError reading line 2 of "
                            "header (the file " +
                                (scratch.path() / "tvsp050.set").string() +
                                " ends after line 1)The preferences default will be restore");
    // These are the built-in defaults, not the 7, 7, 7 set above.
    EXPECT_EQ(Pref().G2D_Foreground, RGB(235, 235, 235));
    winkit::Set_Dialog_Responder(nullptr);
}

}  // namespace

namespace {

using namespace tervisk;

// Most checks run inside the responder, because controls can only be asked while the dialog is
// open. The record itself is checked after Apply.
TEST_F(Preferences_Dialog, ThePagesReactToTheirChoices) {
    Graph().Graph_Mode = "none";
    // Set before the dialog opens, since the number of levels in use decides which colour controls
    // start enabled.
    Pref().Contour_Granularity = 8;
    winkit::Set_Dialog_Responder([](int) {
        using namespace winkit;
        // Levels 9 to 20 are off at granularity 8; Palette A sets levels 1 to 8.
        EXPECT_TRUE(Dlg_Enabled(1444 + 7));
        // The colour of level n is control 1444 + n - 1, so this is level 9, the first one beyond
        // the granularity of 8.
        EXPECT_FALSE(Dlg_Enabled(1444 + 8));
        Dlg_Press_Button(1506);
        EXPECT_EQ(Dlg_Get_Integer(1444), RGB(255, 255, 192));
        EXPECT_EQ(Dlg_Get_Integer(1444 + 7), RGB(255, 0, 0));
        // "-None-" for all curves disables every pitch; the "All" choice returns to its first entry.
        Dlg_Put_Tab(Tabs, 5);
        // "-None-" is entry 2 here because the "All" combo has an extra first entry, to which it
        // returns; in a curve's own combo it is entry 1.
        Dlg_User_Combo(1189, 2);
        EXPECT_EQ(Dlg_Get_Combo(1108), 1);
        EXPECT_FALSE(Dlg_Enabled(1109));
        EXPECT_FALSE(Dlg_Enabled(1190));
        EXPECT_EQ(Dlg_Get_Combo(1189), 1);
        // Unchecking Match of curve 2 frees its marker colour only.
        Dlg_User_Check(1117, false);
        EXPECT_TRUE(Dlg_Enabled(1116));
        EXPECT_FALSE(Dlg_Enabled(1110));
        // "Same color" of the lines gives every curve curve 1's line colour.
        Dlg_Put_Integer(1107, RGB(1, 2, 3));
        // The button copies what the dialog shows for curve 1 at that moment, so the colour has to
        // be put in before it is pressed.
        Dlg_Press_Button(1188);
        EXPECT_EQ(Dlg_Get_Integer(1178), RGB(1, 2, 3));
        Dlg_Press_Button(1);
    });
    Edit_Preferences();
    // Curve 12 was never touched by itself; it got its line style and colour only through the
    // choices made for all curves.
    EXPECT_EQ(Pref().Curve[12].Line_Style, -1);
    EXPECT_EQ(Pref().Curve[12].Line_Colour, RGB(1, 2, 3));
    EXPECT_EQ(Pref().Curve[1].Line_Colour, RGB(1, 2, 3));
    EXPECT_FALSE(Pref().Curve[2].Match_Colour);
    EXPECT_EQ(Pref().Contour_Palette[0], RGB(255, 255, 192));
    winkit::Set_Dialog_Responder(nullptr);
}

}  // namespace
