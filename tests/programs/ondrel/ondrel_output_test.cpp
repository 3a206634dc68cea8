// The Output options dialog worked through the kit on the example jobs.

#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using ondrel_test::Editor_Test;

// Each script runs while the dialog opened by Editor_Button(1008) is up, so it is registered
// before that call and the stored job is examined after it. In a script, button 1 is OK and button
// 2 is Cancel.
class Output : public Editor_Test {};

TEST_F(Output, OpensWithTheJobsSwitchesAndStoresTheChoicesOnOk) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Output_Dialog] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Combo(1016), 1);
        EXPECT_FALSE(winkit::Dlg_Get_Check(1299));  // the file has the NPATT layout
        // Four-pattern columns beyond the job's one are titled "-" and locked.
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1519, 1), "1");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1519, 2), "-");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1519, 1, 2), winkit::Cell_Disabled);
        // garnet: Ls2 4 (plot on screen), Prf -3 (shown as the first choice), Ana 1.
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1526, 1, 1));
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1526), 4);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1526, 4, 1), winkit::Cell_Disabled);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1520, 1, 1));
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1516, 1, 1));
        // No phase with Jbt 2: the overlapped-peaks page is disabled.
        EXPECT_FALSE(winkit::Dlg_Enabled(1513));
        // Both tabs are turned first, so the picture and the layout check are taken with these
        // pages in front.
        winkit::Dlg_Put_Tab(1550, 2);
        winkit::Dlg_Put_Tab(1552, 3);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("output_garnet")));
        ondrel_test::Expect_Sound_Layout();
        // The user picks the second reflection-file layout: the first is unchecked.
        winkit::Dlg_Grid_User_Check(1519, 3, 1, true);
        winkit::Dlg_Grid_User_Check(1519, 2, 1, true);
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(1519, 3, 1));
        // Row 6 of the listing grid brings row 5 with it.
        winkit::Dlg_Grid_User_Check(1514, 6, 1, true);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1514, 5, 1));
        winkit::Dlg_Put_Check(1018, true);
        winkit::Dlg_Put_Check(1020, true);
        // The new state is put first and the change reported after it, so the dialog reacts to the
        // ticked box when it disables 1525.
        winkit::Dlg_User_Change(1020);
        EXPECT_FALSE(winkit::Dlg_Enabled(1525));
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Editor_Button(1008);
    EXPECT_EQ(Pattern_Block.Hkl(1), 2);
    EXPECT_EQ(Pattern_Block.Ioc(1), 2);
    // Nothing in the script touches this value, so OK must write back the 4 the job was loaded
    // with.
    EXPECT_EQ(Pattern_Block.Ls2(1), 4);
    EXPECT_EQ(Run_Controls.Sym, 1);
    EXPECT_EQ(Run_Controls.Rpa, -1);
    EXPECT_TRUE(Job_Modified);
}

// Repeats two of the edits of the test above, where they end in Sym 1 and a nonzero Hkl. The zeros
// here show that edits stay in the dialog until OK.
TEST_F(Output, CancelStoresNothing) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Output_Dialog] = [] {
        winkit::Dlg_Put_Check(1018, true);
        winkit::Dlg_Grid_User_Check(1519, 2, 1, true);
        winkit::Dlg_Press_Button(2);
    };
    ondrel::Editor_Button(1008);
    EXPECT_EQ(Run_Controls.Sym, 0);
    EXPECT_EQ(Pattern_Block.Hkl(1), 0);
    EXPECT_FALSE(Job_Modified);
}

TEST_F(Output, SingleLayoutSwitchAddsAndRemovesTheCommPrefix) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Output_Dialog] = [] {
        winkit::Dlg_Put_Check(1299, true);
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Editor_Button(1008);
    EXPECT_TRUE(Run_Controls.Single_Pattern_Form);
    // The prefix with its blank takes 5 characters and the formula with its blank 14, hence 19
    // here and 14 once the prefix is gone.
    EXPECT_EQ(Run_Controls.Job_Title.substr(0, 19), "COMM Y3(Fe,Al)5O12 ");
    // The job is not loaded again between the two visits, so the ticked box comes from what the
    // first OK stored.
    scripts[Output_Dialog] = [] {
        EXPECT_TRUE(winkit::Dlg_Get_Check(1299));
        winkit::Dlg_Put_Check(1299, false);
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Editor_Button(1008);
    EXPECT_EQ(Run_Controls.Job_Title.substr(0, 14), "Y3(Fe,Al)5O12 ");
}

TEST_F(Output, GeometricCalculationsGridFollowsTheCounts) {
    Copy_Example("lamno3");
    Start({"lamno3.zid"});
    scripts[Output_Dialog] = [] {
        winkit::Dlg_Put_Tab(1550, 3);
        winkit::Dlg_Put_Tab(1553, 3);
        winkit::Dlg_Grid_User_Check(1524, 1, 4, true);  // BVS
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1524, 1, 5), winkit::Cell_Enabled);
        winkit::Dlg_Grid_Put_Text(1524, 1, 2, "3.2");
        winkit::Dlg_Grid_Put_Text(1524, 1, 5, "2");
        winkit::Dlg_Grid_Put_Text(1524, 1, 6, "1");
        // The edited count is made the current cell before the change is reported, as after typing
        // there. The grid is then rebuilt for both counts.
        winkit::Dlg_Grid_Set_Current_Cell(1524, 1, 5);
        winkit::Dlg_User_Change(1524);
        // After the first seven columns comes one name column per ion: 7 + 2 cations + 1 anion =
        // 10. A failed assertion leaves the script, because the writes below need these columns.
        ASSERT_EQ(winkit::Dlg_Grid_Column_Count(1524), 10);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1524, 1, 2), "3.2");  // kept through the rebuild
        winkit::Dlg_Grid_Put_Text(1524, 1, 7, "5.0");
        winkit::Dlg_Grid_Put_Text(1524, 1, 8, "LA+3");
        winkit::Dlg_Grid_Put_Text(1524, 1, 9, "MN+3");
        winkit::Dlg_Grid_Put_Text(1524, 1, 10, "O-2");
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("output_lamno3_dis")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Editor_Button(1008);
    EXPECT_EQ(Phase_Flags.Jdi(1), 4);
    EXPECT_EQ(Phase_Flags.Bvs_Keyword(1), "BVS");
    EXPECT_FLOAT_EQ(Phase_Flags.Max_dst(1), 3.2f);
    EXPECT_EQ(Phase_Flags.N_cations(1), 2);
    EXPECT_EQ(Phase_Flags.N_anions(1), 1);
    // Cation names fill the columns before the anion names, so cation 2 comes from column 9 and
    // anion 1 from column 10.
    EXPECT_EQ(Phase_Flags.Cation_Names(1, 2), "MN+3");
    EXPECT_EQ(Phase_Flags.Anion_Names(1, 1), "O-2");
    EXPECT_EQ(Phase_Flags.More(1), 1);
}

}  // namespace
