// The Quick View PRF window offscreen: browsing a directory of calculated-pattern files (the
// first 50 of 60), the unreadable ones listed, zoom and reset with the mouse, and the copy
// into the main window with its question.

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "plot/tvsk_quickview.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "tvsk_main.h"

namespace {

using namespace tervisk;
using console_test::Write_File;
namespace fs = std::filesystem;

// A calculated-pattern file of three points whose intensities grow with k.
std::string prf_text(int k) {
    // Just the first two observed intensities depend on k: file 0 starts 10, 40 and file 2 starts
    // 12, 42, so a test can tell which file it reads back. Both numbers keep two digits up to k =
    // 59 (69 and 99), so the text keeps its column widths.
    const std::string a = std::to_string(10 + k), b = std::to_string(40 + k);
    return "t\n3111\n  12.000  10.000 1.00000       8\n  1      3   1.54060   1.54060   0.00000"
           "   0.00000   0.00000\n    0    0\n" + a + ".0000 " + b + ".0000 30.0000\n 9.0000 19.0000 31.0000\n"
           "\n\n       0\n";
}

class Quick_View_Window : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        // The open flag lives in the shared Store, so a window left over from an earlier test is
        // closed before the fresh start.
        if (Store().QuickView_Open) Close_Quick_View(true);
        Start_Afresh();
        // The responder reads the directory member when it is called, so a test may set or change
        // the path after SetUp. While the member is empty it answers with no path.
        winkit::Set_Directory_Responder([this](std::string_view) -> std::optional<std::string> {
            if (directory.empty()) return std::nullopt;
            return directory;
        });
    }
    void TearDown() override {
        if (Store().QuickView_Open) Close_Quick_View(true);
        // The responder captured this fixture's address, so it is removed before the fixture is
        // destroyed.
        winkit::Set_Directory_Responder(nullptr);
        winkit::Close_Main_Window();
        Workbench_Test::TearDown();
    }
    int window() const { return Quick_View().Window; }
    bool enabled(int id) const { return winkit::Menu_Window_Enabled(window(), id); }
    std::string directory;
};

TEST_F(Quick_View_Window, BrowsesTheFirstFiftyAndZooms) {
    const fs::path dir = scratch.path() / "many";
    fs::create_directories(dir);
    for (int k = 0; k < 60; ++k) {
        char name[16];
        // Zero padding makes name order equal number order, so the first fifty names are r00 to
        // r49.
        std::snprintf(name, sizeof name, "r%02d.prf", k);
        Write_File(dir / name, prf_text(k));
    }
    ihand_winroot(40030);
    ASSERT_TRUE(Store().QuickView_Open);
    EXPECT_FALSE(Shell_Enabled(40030));
    EXPECT_EQ(winkit::Menu_Window_Title(window()), "Quick View PRF Window");
    // Before a directory is chosen there is nothing to step through or copy, so previous, next and
    // copy are all disabled.
    EXPECT_FALSE(enabled(40103) || enabled(40131) || enabled(40126));
    directory = dir.string();
    winkit::Trigger_Menu_Window_Command(window(), 40127);
    const Quick_View_State& q = Quick_View();
    // An assertion that stops the test, because back() on an empty list would be undefined.
    ASSERT_EQ(q.Files.size(), 50u);
    EXPECT_EQ(q.Files.back(), "r49.prf");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(winkit::Menu_Window_Status(window(), 2), "( 1 / 50 )");
    EXPECT_EQ(winkit::Menu_Window_Status(window(), 1), dir.string() + "/r00.prf");
    EXPECT_FALSE(enabled(40103));
    EXPECT_TRUE(enabled(40131) && enabled(40126));
    // The full view: abscissa range, and intensities from 0.2 spans below the minimum.
    const auto& p = q.Profile;
    // A view holds x min, x max, y min, y max in that order. With limits 10 and 40 the lower edge
    // would be 10 - 0.2 * 30 = 4.
    EXPECT_FLOAT_EQ(q.Full_View[2], p.ymin - 0.2f * (p.ymax - p.ymin));
    EXPECT_FLOAT_EQ(q.Full_View[3], p.ymax);
    EXPECT_FLOAT_EQ(q.Full_View[0], p.xmin);
    // The plot read back: the observed curve of the file shown.
    bool observed = false;
    // The size test comes first, so shorter curves are not indexed. The calculated curve starts at
    // 9 and cannot match.
    for (const auto& c : q.Bitmap->Plot_Record().curves)
        observed = observed || (c.x.size() == 3 && c.y[0] == 10.0f && c.y[1] == 40.0f);
    EXPECT_TRUE(observed);
    winkit::Save_Menu_Window_Picture(window(), std::string(TEST_OUTPUT_DIR) + "/tervisk_quick_view.png");

    // A drag zooms into its rectangle (pointer as fractions of the window; plot area 0.15-0.85).
    const auto v = q.Last_View;
    // Inverse of the plot mapping: fraction 0.15 gives v[0], 0.5 the middle and 0.85 gives v[1]. v
    // is a copy, since the release below overwrites Last_View.
    auto data_x = [&](double f) { return v[0] + (f - 0.15) / 0.7 * (v[1] - v[0]); };
    auto data_y = [&](double f) { return v[2] + (f - 0.15) / 0.7 * (v[3] - v[2]); };
    // The drag runs from upper right to lower left, so the view has to come back with its edges in
    // ascending order. The release point (0.3, 0.3) sets the corner, not the last move at (0.4,
    // 0.5).
    winkit::Send_Menu_Window_Pane_Event(window(), winkit::Pane_Event::Left_Press, 0.6, 0.7);
    winkit::Send_Menu_Window_Pane_Event(window(), winkit::Pane_Event::Mouse_Move, 0.4, 0.5);
    EXPECT_EQ(winkit::Menu_Window_Status(window(), 4).rfind("Y= ", 0), 0u);
    winkit::Send_Menu_Window_Pane_Event(window(), winkit::Pane_Event::Left_Release, 0.3, 0.3);
    EXPECT_NEAR(q.Current_View[0], data_x(0.3), 1e-3);
    EXPECT_NEAR(q.Current_View[1], data_x(0.6), 1e-3);
    EXPECT_NEAR(q.Current_View[2], data_y(0.3), 1e-2);
    EXPECT_NEAR(q.Current_View[3], data_y(0.7), 1e-2);
    EXPECT_EQ(q.Last_View, q.Current_View);
    // A drag of 0.02 or less in x redraws the last view; a right click returns to the full one.
    const auto zoomed = q.Current_View;
    // The pointer travels far in y, from 0.2 to 0.8, but hardly at all in x, which shows that the
    // x extent alone is enough to reject a zoom.
    winkit::Send_Menu_Window_Pane_Event(window(), winkit::Pane_Event::Left_Press, 0.5, 0.2);
    winkit::Send_Menu_Window_Pane_Event(window(), winkit::Pane_Event::Left_Release, 0.5001, 0.8);
    EXPECT_EQ(q.Current_View, zoomed);
    winkit::Send_Menu_Window_Pane_Event(window(), winkit::Pane_Event::Right_Press, 0.5, 0.5);
    EXPECT_EQ(q.Current_View, q.Full_View);
    // Fraction 0.02 lies left of the plot area, so this status field is blank.
    winkit::Send_Menu_Window_Pane_Event(window(), winkit::Pane_Event::Mouse_Move, 0.02, 0.5);
    EXPECT_EQ(winkit::Menu_Window_Status(window(), 3), "");

    // Next and previous, to the end of the list.
    winkit::Trigger_Menu_Window_Command(window(), 40131);
    EXPECT_EQ(winkit::Menu_Window_Status(window(), 2), "( 2 / 50 )");
    EXPECT_TRUE(enabled(40103));
    // From file 2, 48 steps reach the end; the other 12 must leave the index at 50, which counts
    // from 1.
    for (int i = 0; i < 60; ++i) winkit::Trigger_Menu_Window_Command(window(), 40131);
    EXPECT_EQ(q.Index, 50);
    EXPECT_FALSE(enabled(40131));
    winkit::Trigger_Menu_Window_Command(window(), 40103);
    EXPECT_EQ(q.Index, 49);
    EXPECT_TRUE(enabled(40131));

    // Closing by command also has to enable the main window's entry again, which was disabled
    // while this window was open.
    winkit::Trigger_Menu_Window_Command(window(), 40114);
    EXPECT_FALSE(Store().QuickView_Open);
    EXPECT_FALSE(winkit::Menu_Window_Open(window()));
    EXPECT_TRUE(Shell_Enabled(40030));
}

TEST_F(Quick_View_Window, UnreadableAndEmptyDirectories) {
    const fs::path dir = scratch.path() / "mixed";
    // Creates both the directory and its empty subdirectory, used further down as the choice
    // without any PRF file.
    fs::create_directories(dir / "none");
    Write_File(dir / "a.prf", prf_text(1));
    Write_File(dir / "b.prf", "not a calculated pattern\n");
    Write_File(dir / "notes.txt", "x\n");
    ihand_winroot(40030);
    directory = dir.string();
    winkit::Trigger_Menu_Window_Command(window(), 40127);
    ASSERT_EQ(boxes.size(), 1u);
    // notes.txt is not reported: files without the .prf extension are passed over, not counted as
    // unreadable.
    EXPECT_EQ(boxes[0], "Unknown format files:\r\rb.prf");  // each name after a line break
    EXPECT_EQ(Quick_View().Files, std::vector<std::string>{"a.prf"});
    EXPECT_EQ(winkit::Menu_Window_Status(window(), 2), "( 1 / 1 )");
    EXPECT_FALSE(enabled(40103) || enabled(40131));
    boxes.clear();
    directory = (dir / "none").string();
    winkit::Trigger_Menu_Window_Command(window(), 40127);
    EXPECT_EQ(boxes, std::vector<std::string>{"No PRF file in the selected directory"});
    EXPECT_TRUE(enabled(40126));  // an earlier choice succeeded
    Write_File(dir / "none" / "c.prf", "junk\n");
    boxes.clear();
    winkit::Trigger_Menu_Window_Command(window(), 40127);
    // A directory whose PRF files all fail gives two messages, and the second differs from the one
    // for a directory holding none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "No valid PRF file in the selected directory");
    // The close box.
    winkit::Request_Menu_Window_Close(window());
    EXPECT_FALSE(Store().QuickView_Open);
}

TEST_F(Quick_View_Window, CopyIntoTheMainWindow) {
    const fs::path dir = scratch.path() / "two";
    fs::create_directories(dir);
    Write_File(dir / "a.prf", prf_text(1));
    Write_File(dir / "b.prf", prf_text(2));
    ihand_winroot(40030);
    directory = dir.string();
    winkit::Trigger_Menu_Window_Command(window(), 40127);
    // Sets a mode that refuses the copy; Set_Mode_None below lifts it so that the same command can
    // succeed.
    Graph().Graph_Mode = "graph3d";
    winkit::Trigger_Menu_Window_Command(window(), 40126);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror fitting");
    EXPECT_EQ(Store().nperfiles, 0);
    Set_Mode_None();
    winkit::Trigger_Menu_Window_Command(window(), 40126);
    ASSERT_EQ(Store().nperfiles, 1);
    EXPECT_TRUE(Store().PRF_Loaded);
    EXPECT_EQ(Store().Extras[1].filename, "a.prf");
    EXPECT_EQ(Store().ProfilePRFactive, 1);
    // With a PRF profile shown, the question decides.
    winkit::Trigger_Menu_Window_Command(window(), 40131);
    // Messages accumulate across commands, so the earlier refusal is dropped before counting the
    // question.
    boxes.clear();
    box_answer = winkit::Result_No;
    winkit::Trigger_Menu_Window_Command(window(), 40126);
    ASSERT_EQ(boxes.size(), 1u);
    // The question names the profile already loaded, a.prf, although the window now shows b.prf.
    EXPECT_EQ(boxes[0], "The main window contain a PRF profile:\r\ra.prf\r\rDo you want overwrite this profile?");
    EXPECT_EQ(Store().Extras[1].filename, "a.prf");
    box_answer = winkit::Result_Yes_Or_OK;
    winkit::Trigger_Menu_Window_Command(window(), 40126);
    // Overwriting replaces profile 1 and does not append, so the count stays at 1.
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, "b.prf");
    // The data must change along with the name: b.prf was written with k = 2, so its first
    // intensity is 10 + 2 = 12, where a.prf had 11.
    EXPECT_EQ(Store().Profiles[1].y(1), 12.0f);
}

}  // namespace
