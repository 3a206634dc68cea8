// The Playing control on its timer (steps, wrap with auto repeat, the stop at the end without
// it, reverse, the speed), the admin tree of the excluded regions (texts, deletions with their
// questions, insert), and the spectral-line switches of the Tools menu.

#include <cstdlib>

#include "base/tvsk_preferences.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_playing.h"
#include "profiles/tvsk_excluded.h"
#include "tervisk_test_support.h"
#include "tvsk_excluded_admin.h"
#include "tvsk_main.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_timer.h"

namespace {

using namespace tervisk;

// Plays the user of the Playing control, the excluded-regions admin and the spectral-line menu
// over three small profiles built in memory. ihand_winroot issues a menu command, and the dialog
// responder runs while that dialog is open, so the code in each lambda sees intermediate states
// and the checks after the call see the final ones. Timer ticks are delivered by hand, which makes
// the play independent of real time. The store, preferences, mouse state and timer are global, so
// setup fills them and teardown puts them back.
class Playing_Test : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Start_Afresh();
        for (int k = 1; k <= 3; ++k) {
            Profile_Store& s = Store();
            Diffraction_Pattern& p = s.Profiles[k];
            quarnel::Allocate_Pattern_Arrays(p, 3);
            for (int i = 1; i <= 3; ++i) {
                p.x(i) = static_cast<float>(i);
                // Intensities are k * i, so profile 2 holds 2, 4, 6 and the y range set below must
                // be k to 3 * k.
                p.y(i) = static_cast<float>(k * i);
            }
            p.xmin = 1;
            p.xmax = 3;
            p.ymin = static_cast<float>(k);
            p.ymax = static_cast<float>(3 * k);
            p.title = "title " + std::to_string(k);
            p.scat_var = "2theta";
            s.Extras[k].filename = "p" + std::to_string(k) + ".dat";
            s.Extras[k].kind = "DATA";
            s.Profile_Selected[static_cast<std::size_t>(k)] = true;
            s.nperfiles = k;
        }
        XSpace().xspace = "2theta";
        // The store was filled directly and not through an opener, so the plot has to be rebuilt
        // from it.
        Plot_ReMake();
    }
    void TearDown() override {
        // The timer is stopped before the window closes, and the preferences and mouse state are
        // reset so that nothing set here reaches a later test.
        winkit::Stop_Timer();
        winkit::Close_Main_Window();
        Pref() = Plot_Preferences{};
        Set_Default_Preferences();
        Mouse() = Mouse_State{};
        Workbench_Test::TearDown();
    }
    // Gives the number of the one selected profile. Any other selection gives minus the number
    // selected: -3 when all three are selected, 0 when none is, so neither can pass for a profile.
    static int Shown() {
        int k = 0, count = 0;
        for (int i = 1; i <= Store().nperfiles; ++i)
            if (Store().Profile_Selected[static_cast<std::size_t>(i)]) {
                k = i;
                ++count;
            }
        return count == 1 ? k : -count;
    }
};

TEST(Playing_Steps, NextProfileAndPeriod) {
    struct Case {
        int k, n;
        bool repeat, reverse;
        // Without repeat, the end of the list returns k itself, which the play takes as the sign
        // to stop. With repeat, 3 goes on to 1, or 1 back to 3 in reverse.
        int next;
    } cases[] = {{1, 3, true, false, 2}, {3, 3, true, false, 1}, {3, 3, false, false, 3},
                 {2, 3, false, true, 1}, {1, 3, true, true, 3},  {1, 3, false, true, 1},
                 {1, 1, true, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Play_Next_Profile(c.k, c.n, c.repeat, c.reverse), c.next)
            << c.k << " " << c.repeat << c.reverse;
    // The period in milliseconds is 10000 divided by the speed, with the fraction dropped: speed 3
    // gives 3333.
    EXPECT_EQ(Play_Period(2), 5000);
    EXPECT_EQ(Play_Period(10), 1000);
    EXPECT_EQ(Play_Period(40), 250);
    EXPECT_EQ(Play_Period(3), 3333);
}

TEST_F(Playing_Test, PlayingWithAndWithoutRepeatAndReverse) {
    // The two curves get different colours so that the one read during the play shows whether
    // curve 2 has taken the style of curve 1.
    Pref().Curve[1].Line_Colour = 7;
    Pref().Curve[2].Line_Colour = 9;
    Store().Profile_Selected[2] = false;  // put back when the play ends
    std::vector<int> seen;
    std::vector<std::string> labels;
    // Stays at -1 if the responder never runs, which the check after the command would catch.
    int colour_while = -1;
    winkit::Set_Dialog_Responder([&](int number) {
        ASSERT_EQ(number, 147);
        // Notes the profile shown and its label, and requires the progress field to hold the same
        // number.
        auto record = [&] {
            seen.push_back(Shown());
            labels.push_back(winkit::Dlg_Get_Text(1315));
            int progress = 0;
            winkit::Dlg_Get_Integer(1221, progress);
            EXPECT_EQ(progress, seen.back());
        };
        colour_while = Pref().Curve[2].Line_Colour;
        record();  // profile 1 at the start
        EXPECT_EQ(winkit::Dlg_Get_Text(1352), "title 1");
        EXPECT_TRUE(winkit::Dlg_Get_Check(1353));
        EXPECT_FALSE(winkit::Dlg_Get_Check(1355));
        winkit::Dlg_Press_Button(1354);  // step
        record();
        winkit::Dlg_Press_Button(1348);  // play
        EXPECT_TRUE(winkit::Timer_Running());
        // The speed starts at 10, hence 10000 / 10 = 1000 ms.
        EXPECT_EQ(winkit::Timer_Period(), 1000);
        // Play and step are both disabled while the timer runs, and play becomes available again
        // when it stops.
        EXPECT_FALSE(winkit::Dlg_Enabled(1348));
        EXPECT_FALSE(winkit::Dlg_Enabled(1354));
        winkit::Deliver_Timer_Tick();  // 3
        record();
        winkit::Deliver_Timer_Tick();  // wraps to 1
        record();
        winkit::Dlg_Put_Integer(1347, 40);
        // Putting a value into a field does not count as a user's edit; this call does, and the
        // new speed applies at once to the running timer: 10000 / 40 = 250.
        winkit::Dlg_User_Change(1347);
        EXPECT_EQ(winkit::Timer_Period(), 250);
        // Reverse without repeat: 1 stays, and the play stops.
        winkit::Dlg_Put_Check(1355, true);
        winkit::Dlg_User_Change(1355);
        winkit::Dlg_Put_Check(1353, false);
        winkit::Dlg_User_Change(1353);
        // Profile 1 has no predecessor without repeat, so this tick shows it again and ends the
        // play.
        winkit::Deliver_Timer_Tick();
        record();
        EXPECT_FALSE(winkit::Timer_Running());
        EXPECT_TRUE(winkit::Dlg_Enabled(1348));
        // Forward to the end without repeat: the last profile is shown again and play stops.
        winkit::Dlg_Put_Check(1355, false);
        winkit::Dlg_User_Change(1355);
        winkit::Dlg_Press_Button(1348);
        winkit::Deliver_Timer_Tick();
        winkit::Deliver_Timer_Tick();
        record();
        // Reaching profile 3 does not stop the play. Only the next tick, which finds nowhere to
        // go, does.
        EXPECT_TRUE(winkit::Timer_Running());
        winkit::Deliver_Timer_Tick();
        record();
        EXPECT_FALSE(winkit::Timer_Running());
        winkit::Dlg_Press_Button(1350);  // back to the first
        record();
        EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                                "/tervisk_playing_dialog.png"));
        winkit::Dlg_Press_Button(1351);
    });
    ihand_winroot(40158);
    // In order: start, step, tick to 3, wrap to 1, reverse stopped at 1, forward to 3, stopped at
    // 3, back to the first.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 1, 3, 3, 1}));
    EXPECT_EQ(labels.front(), "p1.dat");
    EXPECT_EQ(labels[2], "p3.dat");
    EXPECT_EQ(colour_while, 7);  // every curve drawn like the first
    // The common style and the single selection last only for the play: colour 9 returns, and
    // profile 2 is again the one left out.
    EXPECT_EQ(Pref().Curve[2].Line_Colour, 9);
    EXPECT_TRUE(Store().Profile_Selected[1]);
    EXPECT_FALSE(Store().Profile_Selected[2]);
    EXPECT_TRUE(Store().Profile_Selected[3]);
    EXPECT_FALSE(winkit::Timer_Running());
}

TEST_F(Playing_Test, AdminTreeDeletesAndInserts) {
    std::string message;
    // The flags are indexed by profile number with entry 0 unused, so the three regions go into
    // profile 1 only.
    EXPECT_EQ(Add_Excluded_Region(12.3456f, 15.0f, {false, true, false, false}, message), 0);
    EXPECT_EQ(Add_Excluded_Region(20.0f, 21.0f, {false, true, false, false}, message), 0);
    EXPECT_EQ(Add_Excluded_Region(30.0f, 31.5f, {false, true, false, false}, message), 0);
    std::vector<winkit::Tree_Entry> first, after;
    winkit::Set_Dialog_Responder([&](int number) {
        // The insert dialog opens from inside the admin dialog, so the same responder is entered a
        // second time and has to tell the two apart by number.
        if (number == 121) {  // the insert dialog opened from the admin: 40 to 41 into profile 3
            winkit::Dlg_Put_Real(1225, 40.0, "(f12.4)");
            winkit::Dlg_Put_Real(1224, 41.0, "(f12.4)");
            winkit::Dlg_Grid_User_Check(1228, 3, 3, true);
            winkit::Dlg_Press_Button(1);
            return;
        }
        ASSERT_EQ(number, 110);
        // The tree is copied before any deletion, for comparison with the one taken after the
        // changes.
        first = winkit::Dlg_Tree_Items(1319);
        // Nothing selected: nothing asked.
        winkit::Dlg_Press_Button(1322);
        EXPECT_TRUE(boxes.empty());
        // Region 2 of profile 1, declined and then confirmed.
        winkit::Dlg_Tree_Select(1319, Excluded_Leaf_Id(1, 2));
        box_answer = winkit::Result_No;
        winkit::Dlg_Press_Button(1322);
        EXPECT_EQ(Store().Extras[1].nexcl, 3);
        box_answer = winkit::Result_Yes_Or_OK;
        // The leaf is selected again before the second press, so the test does not depend on the
        // selection outlasting the declined question.
        winkit::Dlg_Tree_Select(1319, Excluded_Leaf_Id(1, 2));
        winkit::Dlg_Press_Button(1322);
        // A profile without regions: nothing asked.
        winkit::Dlg_Tree_Select(1319, Excluded_Node_Id(2));
        winkit::Dlg_Press_Button(1322);
        // Opens the insert dialog; the branch for 121 runs and returns before the next line, so
        // the tree read there already holds the new region.
        winkit::Dlg_Press_Button(1324);
        after = winkit::Dlg_Tree_Items(1319);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                                "/tervisk_excluded_admin_dialog.png"));
        winkit::Dlg_Press_Button(1);
    });
    ihand_winroot(40034);
    // Three profile nodes, the three regions of profile 1 and one "No excluded regions" line for
    // each of the other two: 3 + 3 + 2 = 8.
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], (winkit::Tree_Entry{Excluded_Node_Id(1), 0, "p1.dat"}));
    EXPECT_EQ(first[1], (winkit::Tree_Entry{Excluded_Leaf_Id(1, 1), Excluded_Node_Id(1),
                                            "( 1)      12.3456 /     15.0000"}));
    EXPECT_EQ(first[4], (winkit::Tree_Entry{Excluded_Node_Id(2), 0, "p2.dat"}));
    EXPECT_EQ(first[5], (winkit::Tree_Entry{Excluded_Leaf_Id(2, 1), Excluded_Node_Id(2),
                                            "No excluded regions"}));
    // Both questions concern region 2, declined and then confirmed. The presses with no selection
    // and with a profile without regions added none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Do you want to delete the excluded region\rNo   2 of profile: p1.dat ?");
    ASSERT_EQ(Store().Extras[1].nexcl, 2);
    // Deleting region 2 closes the gap: 30.0 to 31.5 moves from slot 3 to slot 2.
    EXPECT_EQ(Store().Extras[1].excl_min[2], 30.0f);
    EXPECT_EQ(Store().Extras[1].excl_max[2], 31.5f);
    ASSERT_EQ(Store().Extras[3].nexcl, 1);
    EXPECT_EQ(Store().Extras[3].excl_min[1], 40.0f);
    // Three nodes, two regions left in profile 1, one placeholder for profile 2 and the new region
    // of profile 3, which takes the place of its placeholder: 3 + 2 + 1 + 1 = 7.
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[6].text, "( 1)      40.0000 /     41.0000");

    // The profile's node deletes all of its regions; "Delete all" those of every profile.
    winkit::Set_Dialog_Responder([&](int) {
        winkit::Dlg_Tree_Select(1319, Excluded_Node_Id(1));
        winkit::Dlg_Press_Button(1322);
        EXPECT_EQ(boxes.back(), "Do you want to delete ALL excluded regions\rof profile: p1.dat ?");
        EXPECT_EQ(Store().Extras[1].nexcl, 0);
        // Deleting by node is limited to its own profile, so the region inserted into profile 3
        // remains for "Delete all".
        EXPECT_EQ(Store().Extras[3].nexcl, 1);
        winkit::Dlg_Press_Button(1323);
        EXPECT_EQ(boxes.back(), "Do you want to delete ALL excluded regions\rof ALL profiles?");
        winkit::Dlg_Press_Button(1);
    });
    ihand_winroot(40034);
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(Store().Extras[p].nexcl, 0);
}

TEST_F(Playing_Test, SpectralLineSwitches) {
    // Wavelengths below 0.1 open the settings at once.
    std::vector<int> opened;
    // Only records which dialogs open; it presses nothing and leaves the settings unchanged.
    winkit::Set_Dialog_Responder([&](int number) { opened.push_back(number); });
    ihand_winroot(40220);
    EXPECT_TRUE(Mouse().spectral_enabled);
    EXPECT_EQ(opened, std::vector<int>{191});
    // Once the lines are on, the command that enables them is greyed and the entries for the
    // single lines become available.
    EXPECT_FALSE(winkit::Menu_Enabled(40220));
    EXPECT_TRUE(winkit::Menu_Enabled(40217));
    EXPECT_TRUE(winkit::Menu_Checked(40215));
    EXPECT_TRUE(winkit::Menu_Checked(40217));
    // Each of these entries toggles one flag: 40217 belongs to spectral_lines[1] and 40218 to
    // spectral_lines[2].
    ihand_winroot(40217);
    EXPECT_FALSE(winkit::Menu_Checked(40217));
    EXPECT_FALSE(Mouse().spectral_lines[1]);
    EXPECT_TRUE(Mouse().spectral_lines[0]);
    ihand_winroot(40217);
    EXPECT_TRUE(Mouse().spectral_lines[1]);
    ihand_winroot(40218);
    EXPECT_FALSE(Mouse().spectral_lines[2]);
    ihand_winroot(40221);
    EXPECT_FALSE(Mouse().spectral_enabled);
    // Switching off greys the single-line entries as well and clears the check on 40215.
    EXPECT_FALSE(winkit::Menu_Enabled(40217));
    EXPECT_FALSE(winkit::Menu_Checked(40215));
    // With wavelengths set, enabling asks nothing.
    Store().Profiles[1].wavelengths(1) = 0.70932f;
    Store().Profiles[1].wavelengths(2) = 0.71361f;
    Store().Profiles[1].wavelengths(4) = 0.63230f;
    opened.clear();
    ihand_winroot(40220);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(winkit::Menu_Checked(40216));
    // The line switched off earlier is still off, so the choice of lines survives disabling and
    // enabling.
    EXPECT_FALSE(winkit::Menu_Checked(40218));
}

}  // namespace
