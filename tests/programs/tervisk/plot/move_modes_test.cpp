// Moving and rescaling profiles: the typed offset, scalings and staircase shift through their
// dialogs answered by scripts, and the five mouse modes with synthetic events (drag of the
// plot, excluded-region band, offset/align line, the two-stage scalings and their guards).

#include <cmath>
#include <cstdlib>

#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_move_modes.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "tvsk_main.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using E = winkit::Pane_Event;
using tervisk_test::Graphics_X;
using tervisk_test::Graphics_Y;

class Move_Test : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Start_Afresh();
        Reset_Shift_Step();
    }
    void TearDown() override {
        Graph().MoveMode = 0;
        winkit::Close_Main_Window();
        Workbench_Test::TearDown();
    }
    // Profile k: n points over x0..x1, intensities y0 + i.
    void Put(int k, int n, float x0, float x1, float y0, const std::string& kind = "DATA") {
        tervisk_test::Put_Profile(
            k, n, x0, x1, [&](int i) { return y0 + static_cast<float>(i); }, kind,
            "m" + std::to_string(k) + ".dat");
    }
    // Events of the pane in plot units, through the main graph's dispatcher.
    static void Event(E e, float x, float y) {
        Main_Pane_Mouse(e, Graphics_X(x) / 1200.0, Graphics_Y(y) / 800.0);
    }
};

// A responder that unticks the manual box, ticks the rows and types the values.
winkit::Dialog_Responder Typing(int grid, int manual, std::vector<int> rows,
                                std::vector<std::pair<int, float>> values) {
    return [=](int) {
        winkit::Dlg_Put_Check(manual, false);
        winkit::Dlg_User_Change(manual);
        for (int r : rows) winkit::Dlg_Grid_User_Check(grid, r, 3, true);
        for (const auto& [id, v] : values) {
            EXPECT_TRUE(winkit::Dlg_Enabled(id));
            winkit::Dlg_Put_Real(id, v, "(f10.4)");
        }
        winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_dialog_" +
                                    std::to_string(grid) + ".png");
        winkit::Dlg_Press_Button(1);
    };
}

TEST_F(Move_Test, TypedOffsetAndScalingsOnTheSelectedProfiles) {
    Put(1, 11, 10, 20, 100);
    Put(2, 11, 10, 20, 200);
    Put(3, 11, 10, 20, 300, "PRF");
    Store().Extras[2].nexcl = 1;
    Store().Extras[2].excl_min[1] = 12;
    Store().Extras[2].excl_max[1] = 14;
    bool manual = true, failed = false;
    std::string message;
    std::vector<bool> sel;

    // Nothing ticked: the table's message, nothing changed; a PRF row cannot be ticked.
    winkit::Set_Dialog_Responder([](int number) {
        EXPECT_EQ(number, 105);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1343));
        EXPECT_FALSE(winkit::Dlg_Enabled(1341));
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1340, 3, 3), winkit::Cell_Disabled);
        winkit::Dlg_Press_Button(1332);
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(1340, 3, 3));
        winkit::Dlg_Press_Button(1333);
        winkit::Dlg_Press_Button(1);
    });
    Offset_Align_Profiles(manual, sel, failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "No files have been selected for offset/align. Operation cancelled");

    // Manual: only the selection comes back, and the command sets the mode.
    winkit::Set_Dialog_Responder([](int) {
        winkit::Dlg_Grid_User_Check(1340, 2, 3, true);
        winkit::Dlg_Press_Button(1);
    });
    ihand_winroot(40149);
    EXPECT_EQ(Graph().MoveMode, 3);
    EXPECT_EQ(Move_Selection(), (std::vector<bool>{false, false, true, false}));
    Graph().MoveMode = 0;

    // Typed offset of profile 2 by (1.5, 10): points, limits and regions move.
    winkit::Set_Dialog_Responder(Typing(1340, 1343, {2}, {{1341, 1.5f}, {1342, 10.0f}}));
    Offset_Align_Profiles(manual, sel, failed, message);
    ASSERT_FALSE(failed) << message;
    EXPECT_FALSE(manual);
    const Diffraction_Pattern& p2 = Store().Profiles[2];
    EXPECT_FLOAT_EQ(p2.x(1), 11.5f);
    EXPECT_FLOAT_EQ(p2.y(1), 211.0f);
    EXPECT_FLOAT_EQ(p2.xmax, 21.5f);
    EXPECT_FLOAT_EQ(Store().Extras[2].excl_min[1], 13.5f);
    EXPECT_FLOAT_EQ(Store().Profiles[1].x(1), 10.0f);

    // Scale X with reference 10, present 20, new 30: x' = 2x - 10, the reference stays.
    winkit::Set_Dialog_Responder(Typing(1416, 1417, {1}, {{1418, 10}, {1419, 20}, {1420, 30}}));
    Scale_X_Profiles(manual, sel, failed, message);
    ASSERT_FALSE(failed) << message;
    const Diffraction_Pattern& p1 = Store().Profiles[1];
    for (int i = 1; i <= 11; ++i) EXPECT_FLOAT_EQ(p1.x(i), 2.0f * (10.0f + (i - 1)) - 10.0f);
    EXPECT_FLOAT_EQ(p1.xmin, 10.0f);
    EXPECT_FLOAT_EQ(p1.xmax, 30.0f);

    // Present equal to reference gives no line: refused, nothing changed.
    winkit::Set_Dialog_Responder(Typing(1412, 1411, {1}, {{1413, 5}, {1414, 5}, {1415, 8}}));
    Scale_Y_Profiles(manual, sel, failed, message);
    EXPECT_TRUE(failed);
    EXPECT_FLOAT_EQ(p1.y(1), 101.0f);
    // Scale Y with reference 100, present 101, new 103: y' = 3y - 200.
    winkit::Set_Dialog_Responder(Typing(1412, 1411, {1}, {{1413, 100}, {1414, 101}, {1415, 103}}));
    Scale_Y_Profiles(manual, sel, failed, message);
    ASSERT_FALSE(failed) << message;
    EXPECT_FLOAT_EQ(p1.y(1), 103.0f);
    EXPECT_FLOAT_EQ(p1.y(11), 3.0f * 111.0f - 200.0f);
    EXPECT_FLOAT_EQ(p1.ymax, 3.0f * 111.0f - 200.0f);

    // Cancel leaves everything.
    winkit::Set_Dialog_Responder([](int) { winkit::Dlg_Press_Button(2); });
    Scale_X_Profiles(manual, sel, failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Cancelled");
}

TEST_F(Move_Test, StaircaseShift) {
    for (int k = 1; k <= 3; ++k) Put(k, 5, 10, 14, 0);
    auto shift = [&](float sx, float sy) {
        winkit::Set_Dialog_Responder([=](int number) {
            EXPECT_EQ(number, 143);
            EXPECT_TRUE(winkit::Dlg_Read_Only(1336));
            winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_shift_dialog.png");
            winkit::Dlg_Put_Real(1334, sx, "(f10.4)");
            winkit::Dlg_Put_Real(1335, sy, "(f10.4)");
            winkit::Dlg_Press_Button(1);
        });
        bool failed = true;
        std::string message;
        Shift_Profiles(failed, message);
        EXPECT_FALSE(failed) << message;
    };
    shift(2, 100);
    shift(2, 100);  // the same step again leaves them where they were
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(Store().Profiles[k].x(1), 10.0f + 2.0f * (k - 1)) << k;
        EXPECT_FLOAT_EQ(Store().Profiles[k].y(1), 1.0f + 100.0f * (k - 1)) << k;
        EXPECT_FLOAT_EQ(Store().Profiles[k].xmax, 14.0f + 2.0f * (k - 1)) << k;
    }
    EXPECT_FLOAT_EQ(Last_Shift_X(), 2.0f);
    shift(0, 0);  // back to where they started
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(Store().Profiles[k].x(1), 10.0f);

    Store().PRF_Loaded = true;
    bool failed = false;
    std::string message;
    Shift_Profiles(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Profile PRF in memory. Operation not permitted");
    Store().PRF_Loaded = false;
}

TEST_F(Move_Test, DragOfThePlotAndTheExcludedRegionBand) {
    Put(1, 101, 10, 60, 0);
    Plot_ReMake();
    ihand_winroot(40105);
    EXPECT_EQ(Graph().MoveMode, 1);
    EXPECT_TRUE(winkit::Menu_Enabled(40113));
    const float x0 = Graph().Plot_Xmin, x1 = Graph().Plot_Xmax, y0 = Graph().Plot_Ymin;
    Event(E::Left_Press, 30, 50);
    Event(E::Mouse_Move, 34, 60);  // 4 right and 10 up moves the window 2 left and 5 down
    EXPECT_NEAR(Graph().Plot_Xmin, x0 - 2.0f, 1e-3);
    EXPECT_NEAR(Graph().Plot_Xmax, x1 - 2.0f, 1e-3);
    EXPECT_NEAR(Graph().Plot_Ymin, y0 - 5.0f, 1e-2);
    Event(E::Left_Release, 34, 60);
    Event(E::Right_Press, 34, 60);
    EXPECT_EQ(Graph().MoveMode, 0);
    EXPECT_TRUE(winkit::Menu_Enabled(40105));

    // The band from 20 to 30 of the only profile becomes its region.
    Plot_ReMake();
    ihand_winroot(40110);
    EXPECT_EQ(Graph().MoveMode, 2);
    EXPECT_FALSE(winkit::Menu_Enabled(40110));
    Event(E::Left_Press, 30, 50);
    Event(E::Mouse_Move, 20, 50);
    EXPECT_FALSE(winkit::Status_Text(3).empty());
    Event(E::Left_Release, 20, 50);
    EXPECT_EQ(Graph().MoveMode, 0);
    EXPECT_TRUE(winkit::Menu_Enabled(40110));
    ASSERT_EQ(Store().Extras[1].nexcl, 1);
    EXPECT_NEAR(Store().Extras[1].excl_min[1], 20.0f, 1e-3);
    EXPECT_NEAR(Store().Extras[1].excl_max[1], 30.0f, 1e-3);
    // A band started left of the plotted range begins at the plot's left edge.
    Plot_ReMake();
    ihand_winroot(40110);
    const float left = Graph().Last_Xmin;
    Event(E::Left_Press, left - 5, 50);
    Event(E::Mouse_Move, 25, 50);
    Event(E::Left_Release, 25, 50);
    ASSERT_EQ(Store().Extras[1].nexcl, 2);
    EXPECT_NEAR(Store().Extras[1].excl_min[2], left, 1e-3);
    EXPECT_NEAR(Store().Extras[1].excl_max[2], 25.0f, 1e-3);
}

TEST_F(Move_Test, OffsetAlignByADraggedLine) {
    Put(1, 101, 10, 60, 0);
    Put(2, 101, 10, 60, 50);
    Plot_ReMake();
    Move_Selection() = {false, false, true};
    Graph().MoveMode = 3;
    Event(E::Mouse_Move, 20, 60);
    Event(E::Left_Press, 20, 60);
    Event(E::Mouse_Move, 25, 80);
    box_answer = winkit::Result_No;  // a confirmation is asked; Cancel changes nothing
    Event(E::Left_Release, 25, 80);
    EXPECT_EQ(Graph().MoveMode, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("The following profiles will be shift to\rthe relative position: ", 0), 0u);
    EXPECT_NE(boxes[0].find("m2.dat\r"), std::string::npos);
    EXPECT_EQ(boxes[0].find("m1.dat"), std::string::npos);
    EXPECT_FLOAT_EQ(Store().Profiles[2].x(1), 10.0f);

    box_answer = winkit::Result_Yes_Or_OK;
    Graph().MoveMode = 3;
    Event(E::Mouse_Move, 20, 60);
    Event(E::Left_Press, 20, 60);
    Event(E::Mouse_Move, 25, 80);
    Event(E::Left_Release, 25, 80);
    EXPECT_NEAR(Store().Profiles[2].x(1), 15.0f, 1e-3);
    EXPECT_NEAR(Store().Profiles[2].y(1), 71.0f, 1e-2);
    EXPECT_NEAR(Store().Profiles[1].x(1), 10.0f, 1e-6);
}

TEST_F(Move_Test, ScalingXInTwoStagesHeldAtZeroAndRefusedAtTheReference) {
    Put(1, 101, -20, 60, 0);
    Plot_ReMake();
    Move_Selection() = {false, true};
    Graph().MoveMode = 5;
    // A pivot click that moves too far vertically is refused; the mode stays.
    Event(E::Mouse_Move, 10, 50);
    Event(E::Left_Press, 10, 50);
    Event(E::Left_Release, 10, 80);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error selecting X ref. Try again!");
    EXPECT_EQ(Graph().MoveMode, 5);
    EXPECT_EQ(winkit::Status_Text(1), "Select multiply factor to scaling X.");
    // The pivot, then a drag from 20 to 30: factor 1.5.
    Event(E::Left_Press, 10, 50);
    Event(E::Left_Release, 10, 50);
    Event(E::Mouse_Move, 20, 50);
    EXPECT_EQ(winkit::Status_Text(1), "Select multiply factor to scaling X.");
    Event(E::Left_Press, 20, 50);
    Event(E::Mouse_Move, -10, 50);  // cannot cross 0: the end is held there
    EXPECT_EQ(winkit::Status_Text(1), "Warning, X final value can't be lower that X ref selected.");
    Event(E::Mouse_Move, 30, 50);
    Event(E::Left_Release, 30, 50);
    EXPECT_EQ(Graph().MoveMode, 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "The following profiles will be scaling at X according\rto following "
                        "equation: X' = 1.5000X 0.0000\rm1.dat\r");
    EXPECT_NEAR(Store().Profiles[1].x(1), -30.0f, 1e-2);
    EXPECT_NEAR(Store().Profiles[1].xmax, 90.0f, 1e-2);

    // A drag that starts at abscissa 0 has no factor: refused, nothing written.
    Plot_ReMake();
    Graph().MoveMode = 5;
    Event(E::Mouse_Move, 10, 50);
    Event(E::Left_Press, 10, 50);
    Event(E::Left_Release, 10, 50);
    const float gx0 = Graphics_X(0.0f);
    Main_Pane_Mouse(E::Left_Press, gx0 / 1200.0, Graphics_Y(50) / 800.0);
    Event(E::Mouse_Move, 30, 50);
    Event(E::Left_Release, 30, 50);
    EXPECT_EQ(Graph().MoveMode, 0);
    EXPECT_EQ(boxes.size(), 3u);  // the refusal, and no confirmation
    for (int i = 1; i <= 101; ++i) ASSERT_TRUE(std::isfinite(Store().Profiles[1].x(i)));
    EXPECT_NEAR(Store().Profiles[1].x(1), -30.0f, 1e-2);
}

TEST_F(Move_Test, ScalingYAndTheCutConfirmation) {
    // Forty profiles of long names: the question stops at 500 characters, all are scaled.
    for (int k = 1; k <= 40; ++k) {
        Put(k, 11, 10, 20, 100);
        Store().Extras[k].filename = "a_rather_long_profile_file_name_" + std::to_string(k) + ".dat";
    }
    Plot_ReMake();
    Move_Selection().assign(41, true);
    Move_Selection()[0] = false;
    Graph().MoveMode = 4;
    Event(E::Mouse_Move, 15, 105);
    Event(E::Left_Press, 15, 105);
    Event(E::Left_Release, 15, 105);  // the pivot: no horizontal move
    Event(E::Mouse_Move, 15, 105);
    Event(E::Left_Press, 15, 105);
    Event(E::Mouse_Move, 15, 110);
    Event(E::Left_Release, 15, 110);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].size(), 500u);
    EXPECT_EQ(boxes[0].rfind("The following profiles will be scaling at Y according", 0), 0u);
    const float f = 110.0f / 105.0f;
    for (int k = 1; k <= 40; ++k) EXPECT_NEAR(Store().Profiles[k].y(1), 101.0f * f, 0.05f) << k;
}

}  // namespace
