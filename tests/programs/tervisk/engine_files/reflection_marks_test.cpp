// The reflections under the cursor in the engine's lamno3.prf: moving the cursor over the tick
// rows highlights and labels the reflections within 2 % of the plotted range of it, and a
// click lists them in the clipboard dialog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/tvsk_preferences.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_reflection_marks.h"
#include "profiles/tvsk_store.h"
#include "support/console_files.h"
#include "support/winkit_pictures.h"
#include "tvsk_main.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace tv = tervisk;

// Runs the lamno3 job in a scratch directory so that the test can open the lamno3.prf it leaves
// there. Message boxes are answered at once, since nobody is there to close them.
class Lamno3_Marks : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HOME", fs::current_path().string().c_str(), 1);
        unsetenv("MARLINDE");
        winkit::Set_Message_Box_Responder([](const winkit::Message_Box&) {
            return winkit::Result_Yes_Or_OK;
        });
        const fs::path job = fs::path(EXAMPLES_DIR) / "lamno3";
        fs::copy_file(job / "lamno3.zid", "lamno3.zid");
        fs::copy_file(job / "LaMnO3_50k.gsas", "LaMnO3_50k.gsas");
        engine::Run_File_Names(0) = "lamno3";
        engine::Engine_Error = false;
        engine::Run_Job(0);
        // The engine's files are closed here, before the test opens the .prf, so that it is read
        // complete.
        quarnel::runtime::Close_All_Units();
    }
    void TearDown() override {
        tv::Unload_Clipboard_Dialog();
        winkit::Close_Main_Window();
        winkit::Set_Message_Box_Responder(nullptr);
    }
    console_test::Console_Capture console_;
    // Members are built before SetUp and destroyed after TearDown, so the relative file names hold
    // for the whole test.
    console_test::Scratch_Directory scratch_;
};

TEST_F(Lamno3_Marks, HighlightedAndLabelledAreThoseUnderTheCursor) {
    tv::Start_Workbench({"lamno3.prf"});
    ASSERT_EQ(tv::Store().nperfiles, 1);
    tv::Pref().PRF_Live_Reflections = true;
    // The mouse state is shared, so it is reset to keep earlier finds out of prf_found.
    tv::Mouse() = tv::Mouse_State{};
    const tv::Graph_State& g = tv::Graph();
    const tv::Profile_Extras& e = tv::Store().Extras[1];
    ASSERT_GT(e.nrefl, 100);
    ASSERT_TRUE(e.refl_label.has_value());
    // Maps a plot x to a width of 1200 units, the axes spanning 0.15 to 0.85 of it: Last_Xmin
    // gives 180 and Last_Xmax 1020. The limits are read through g at each call, so they are the
    // current ones.
    auto gx = [&](float x) {
        return static_cast<float>((0.15 + (x - g.Last_Xmin) / (g.Last_Xmax - g.Last_Xmin) * 0.7) * 1200.0);
    };
    // The same for y on a height of 800: Last_Ymin gives 120 and Last_Ymax 680.
    auto gy = [&](float y) {
        return static_cast<float>((0.15 + (y - g.Last_Ymin) / (g.Last_Ymax - g.Last_Ymin) * 0.7) * 800.0);
    };
    // The cursor on the second phase's row, at the 60th reflection.
    const float x = (*e.refl_pos)(60);
    const float y = g.Refl_Band_Base + 0.5f * (g.Tick_Top[2] + g.Tick_Bottom[2]);
    tv::Main_Pane_Mouse(winkit::Pane_Event::Mouse_Move, gx(x) / 1200.0, gy(y) / 800.0);
    // The window reaches 2 % of the range to either side: a range of 100 gives d = 2, and
    // reflections closer than 1.998 are expected. Phase is not tested, so both phases count
    // although the cursor is on the second row. The list stops at 28.
    const float d = 0.02f * (g.Plot_Xmax - g.Plot_Xmin);
    std::vector<int> expected;
    for (int j = 1; j <= e.nrefl && expected.size() < 28; ++j)
        if (std::abs((*e.refl_pos)(j) - x) < d * 0.999f) expected.push_back(j);
    ASSERT_FALSE(expected.empty());
    // The cursor position went through the graphics units and back: compare by position.
    const auto& found = tv::Mouse().prf_found;
    ASSERT_EQ(found.size(), expected.size());
    EXPECT_EQ(found, expected);
    ASSERT_NE(tv::Window_Picture(), nullptr);
    const auto& rec = tv::Window_Picture()->Plot_Record();
    std::vector<float> red;
    // Colour 255 is pure red, as the red part is the low byte; ticks in other colours are passed
    // over.
    for (const auto& s : rec.segments)
        if (s.colour == 255) red.push_back(static_cast<float>(s.x1));
    ASSERT_EQ(red.size(), expected.size());
    // The red ticks must come in the order of the reflection list; the size check above keeps the
    // index in range.
    for (std::size_t k = 0; k < red.size(); ++k) EXPECT_EQ(red[k], (*e.refl_pos)(expected[k]));
    std::vector<std::string> texts;
    for (const auto& t : rec.texts) texts.push_back(t.text);
    for (int j : expected) {
        // Labels count from 0 and reflections from 1. The label is cut to 30 characters before its
        // trailing blanks go, so blanks exposed by the cut are removed too; an all-blank label
        // becomes empty.
        const std::string label = (*e.refl_label)[static_cast<std::size_t>(j - 1)].substr(0, 30);
        const std::string want = label.substr(0, label.find_last_not_of(' ') + 1);
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    }
    EXPECT_TRUE(winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) +
                                                 "/tervisk_lamno3_marks.png"));
    // A click lists them, the last found first.
    tv::Main_Pane_Mouse(winkit::Pane_Event::Left_Press, gx(x) / 1200.0, gy(y) / 800.0);
    // Released where it was pressed, so this is a click and not a drag.
    tv::Main_Pane_Mouse(winkit::Pane_Event::Left_Release, gx(x) / 1200.0, gy(y) / 800.0);
    // The dialog must be selected before its text field can be read.
    ASSERT_TRUE(winkit::Dlg_Select(128));
    const std::string clip = winkit::Dlg_Get_Text(1264);
    const std::string last = (*e.refl_label)[static_cast<std::size_t>(expected.back() - 1)];
    EXPECT_NE(clip.find(last.substr(0, last.find_last_not_of(' ') + 1)), std::string::npos);
}

}  // namespace
