// The hkl-shift and further-parameters pages of the Refinement dialog.

#include <set>

#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Phase_Flags;
using engine::Phase_Pattern_Params;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;

// The Refinement dialog's number, under which Work stores the script that leads to the page being
// tested.
constexpr int Refinement = 104;

// Tests set the engine's values for phase 1 directly, send one page through Work, and then compare
// the parameter values and codewords slot by slot.
class Phase_Pages : public Editor_Test {
  protected:
    void SetUp() override {
        Editor_Test::SetUp();
        Copy_Example("fap");
        Start({"fap.zid"});
    }
    // Opens the Refinement dialog with editor button 1030, presses the given button to reach the
    // page, and then OK. The page's script must close its own dialog, as Work presses OK only on
    // the Refinement dialog. Each call replaces the scripts of the one before, so it can be used
    // in a loop.
    void Work(int button, int number, std::function<void()> page) {
        scripts[number] = std::move(page);
        scripts[Refinement] = [button] {
            winkit::Dlg_Press_Button(button);
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1030);
    }
    // Value and codeword of one slot for phase 1 in pattern 1. Both return references, so the
    // tests use them to set up as well as to check.
    static float& value(int slot) { return Phase_Pattern_Params.Phase_Param_Values(1, slot, 1); }
    static float& code(int slot) { return Phase_Pattern_Params.Phase_Param_Codes(1, slot, 1); }
};

// "1 2/m 1": the second-order coefficients in slots 64 to 67, the fourth-order in 70 to 78;
// 68 and 69 are not touched.
TEST_F(Phase_Pages, GeneralShiftSlotsOfTheMonoclinicClass) {
    Phase_Flags.Sol(1) = 1;
    Phase_Flags.ModS(1) = 102;
    // All slots around the range are cleared, so that any codeword found later was written by the
    // page. The 7 in slot 68 marks a slot the page must skip.
    for (int s = 60; s <= 90; ++s) value(s) = 0.0f, code(s) = 0.0f;
    value(68) = 7.0f;
    Work(1383, 199, [] {
        EXPECT_EQ(winkit::Dlg_Get_Tab(1204), 3);
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1412), 26);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1412, 7), "D2_101");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1412, 9), "D4_400");
        // Columns come in pairs, a value and its tick, so the 26 columns make 13 coefficients.
        // Each value is its own column number: column 7 is the fourth value and must land in slot
        // 67, while column 9 is the fifth and must jump to slot 70.
        for (int c = 1; c <= 26; c += 2) {
            winkit::Dlg_Grid_Put_Text(1412, 1, c, std::to_string(c));
            winkit::Dlg_Grid_User_Check(1412, 1, c + 1, true);
        }
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("hkl_shifts_monoclinic")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    std::set<int> ticked;
    // Collecting every ticked slot from 60 to 90 catches a codeword written to a wrong slot as
    // well as a missing one.
    for (int s = 60; s <= 90; ++s)
        if (code(s) == 1.0f) ticked.insert(s);
    EXPECT_EQ(ticked, (std::set<int>{64, 65, 66, 67, 70, 71, 72, 73, 74, 75, 76, 77, 78}));
    EXPECT_FLOAT_EQ(value(67), 7.0f);   // D2_101, the fourth value column
    EXPECT_FLOAT_EQ(value(70), 9.0f);   // D4_400
    EXPECT_FLOAT_EQ(value(68), 7.0f);
    EXPECT_EQ(Phase_Flags.ModS(1), 102);
}

TEST_F(Phase_Pages, ShiftModelsByTheSubTabInFront) {
    // One starting ModS, the edit made on the page, and the Sol and ModS expected afterwards.
    struct Case {
        const char* name;
        int mods;
        std::function<void()> edit;
        int stored_sol, stored_mods;
    };
    // A ModS of -3 means three rules in the grid. Emptying a cell of row 3 leaves two and stores
    // -2. Emptying one in row 2 leaves a single rule, which is refused, so -3 stays. Switching the
    // shifts off clears Sol only and keeps ModS, and an axis entered as 1 is stored as -1.
    const Case cases[] = {
        {"AxisKeptAsMinusOne", 1, [] {}, 1, -1},
        {"TwoRules", -3, [] { winkit::Dlg_Grid_Put_Text(1277, 3, 6, ""); }, 1, -2},
        {"OneRuleRefused", -3,
         [] {
             winkit::Dlg_Grid_Put_Text(1277, 2, 1, "");
             winkit::Dlg_Press_Button(1);
             EXPECT_TRUE(winkit::Dlg_Open(199));
         },
         1, -3},
        {"NotInUse", -3,
         [] {
             winkit::Dlg_Put_Check(1386, false);
             winkit::Dlg_User_Change(1386);
             EXPECT_FALSE(winkit::Dlg_Enabled(1259));
         },
         0, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since the previous one may have changed both.
        Phase_Flags.Sol(1) = 1;
        Phase_Flags.ModS(1) = c.mods;
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 5; ++k) Phase_Flags.Shift_Conditions(1, k, r) = k;
        Work(1383, 199, [&c] {
            c.edit();
            // A refused OK leaves the page open; it is then cancelled, so that the Refinement
            // dialog can go on to its own OK.
            winkit::Dlg_Press_Button(1);
            if (winkit::Dlg_Open(199)) winkit::Dlg_Press_Button(2);
        });
        EXPECT_EQ(Phase_Flags.Sol(1), c.stored_sol);
        EXPECT_EQ(Phase_Flags.ModS(1), c.stored_mods);
    }
}

// Furth lowered from 5 to 3: the first three stored, parameters 4 and 5 left as they were.
TEST_F(Phase_Pages, FurtherParametersLoweredFromFiveToThree) {
    // Parameter n lives in slot 97 + n, so the five fill slots 98 to 102, each with its own name
    // and value.
    Phase_Flags.Furth(1) = 5;
    for (int n = 1; n <= 5; ++n) {
        Phase_Flags.Phase_Param_Names(1, 97 + n) = "T" + std::to_string(n);
        value(97 + n) = float(n);
        code(97 + n) = 0.0f;
    }
    Work(1396, 172, [this] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1350), 5);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1350, 2, 1), "T2");
        // Lowering the count hides rows 4 and 5 but must not clear what they hold in the engine.
        winkit::Dlg_Put_Integer(1274, 3);
        winkit::Dlg_User_Change(1274);
        winkit::Dlg_Grid_Put_Text(1350, 1, 1, "L11");
        winkit::Dlg_Grid_User_Check(1350, 2, 3, true);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("further_parameters")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Put_Integer(1274, 4);  // a new empty row is refused at OK
        winkit::Dlg_User_Change(1274);
        winkit::Dlg_Grid_Put_Text(1350, 4, 2, "");
        winkit::Dlg_Press_Button(1);
        EXPECT_EQ(boxes.back(), "Some fields are undefined");
        winkit::Dlg_Put_Integer(1274, 3);
        winkit::Dlg_User_Change(1274);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Phase_Flags.Furth(1), 3);
    EXPECT_EQ(Phase_Flags.Phase_Param_Names(1, 98), "L11");
    // The tick on row 2 goes to slot 97 + 2 = 99.
    EXPECT_FLOAT_EQ(code(99), 1.0f);
    EXPECT_EQ(Phase_Flags.Phase_Param_Names(1, 102), "T5");  // row 4 was read by the refused OK
    EXPECT_FLOAT_EQ(value(102), 5.0f);
}

// The sixth scale factor is slot 12; Fix All and OK clear all thirteen codewords; a click in
// the cell grid changes no colour.
TEST_F(Phase_Pages, IntegratedIntensitiesScalesAndExtinction) {
    engine::Pattern_Block.Irf(1, 1) = 4;
    // Cleared first, so that only slots 12 and 16 are refined when the page opens.
    for (int s = 1; s <= 19; ++s) code(s) = 0.0f;
    value(12) = 0.75f;
    code(12) = 1.0f;
    code(16) = 1.0f;
    Work(1271, 194, [] {
        float shown = 0.0f;
        // Value columns are the odd ones, so the sixth scale factor is in column 2 * 6 - 1 = 11.
        winkit::Dlg_Grid_Get_Real(1359, 1, 11, shown);
        EXPECT_FLOAT_EQ(shown, 0.75f);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1359, 1, 11), Colour_Refined);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1369, 1, 7), Colour_Refined);
        winkit::Dlg_Grid_Set_Current_Cell(1267, 1, 2);
        winkit::Dlg_User_Change(1267);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1267, 1, 1), -1);
        // fap's V (-0.001109) is wider than "(g10.5)": shown in a wider form, not as asterisks.
        winkit::Dlg_Grid_Get_Real(1359, 1, 7, shown);
        EXPECT_EQ(winkit::Dlg_Last_Error(), 0);
        EXPECT_FLOAT_EQ(shown, -0.001109f);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("integrated_intensities")));
        ondrel_test::Expect_Sound_Layout();
        // Button 1343 is Fix All. It clears codewords only: the value in slot 12 is still 0.75
        // afterwards.
        winkit::Dlg_Press_Button(1343);
        winkit::Dlg_Press_Button(1);
    });
    // Slots 6 to 11 are not among the page's thirteen, so they are left out of the list.
    for (int s : {1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17, 18, 19}) EXPECT_FLOAT_EQ(code(s), 0.0f) << s;
    EXPECT_FLOAT_EQ(value(12), 0.75f);
    EXPECT_NEAR(engine::Pattern_Block.Saved_Cell(1, 1, 1), 9.371724f, 1e-5);
}

}  // namespace
