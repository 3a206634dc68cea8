// Every dialog opened on the LaMnO3 job (a nuclear and a magnetic phase), its picture kept,
// and the symmetry dialog's two modes: operators from the symbol and the phase's own.

#include "numerics/fixed_text.h"
#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Phase_Flags;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;

// Each test starts from the opened example and steers the dialogs through scripts, as the other
// editor tests do. One test visits the dialogs and cancels them all, so the job must stay
// unmodified; the other two take the symmetry page to OK and check the operators stored for the
// nuclear and the magnetic phase.
class Lamno3 : public Editor_Test {
  protected:
    void SetUp() override {
        Editor_Test::SetUp();
        Copy_Example("lamno3");
        Start({"lamno3.zid"});
    }
    // A script that keeps the dialog's picture and cancels it.
    std::function<void()> picture(const std::string& name) {
        // The name is captured by copy, because the script runs long after this call has returned
        // and its argument may be gone. Ending with cancel keeps the job unchanged.
        return [name] {
            EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path(name)));
            ondrel_test::Expect_Sound_Layout();
            winkit::Dlg_Press_Button(2);
        };
    }
};

TEST_F(Lamno3, PicturesOfEveryDialog) {
    EXPECT_TRUE(winkit::Save_Dialog_Window_Picture(Picture_Path("lamno3_main")));
    scripts[General_Dialog] = [] {
        // Switched on by hand, so that the annealing page can be reached whether or not the job's
        // settings allow it.
        winkit::Dlg_Enable(1040, true);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("lamno3_general")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1040);
        winkit::Dlg_Press_Button(2);
    };
    scripts[Annealing_Dialog] = picture("lamno3_annealing");
    Editor_Button(1002);
    scripts[Patterns_Dialog] = [] {
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("lamno3_patterns")));
        ondrel_test::Expect_Sound_Layout();
        // Each button opens one further page, answered by the scripts for 300, 118 and 119 set
        // below. They are in the map in time because the dialog opens only at Editor_Button.
        for (int b : {1022, 1133, 1134}) winkit::Dlg_Press_Button(b);
        winkit::Dlg_Press_Button(2);
    };
    scripts[300] = picture("lamno3_pattern_data");
    scripts[118] = picture("lamno3_background");
    scripts[119] = picture("lamno3_excluded_regions");
    Editor_Button(1004);
    scripts[Phases_Dialog] = [] {
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("lamno3_phases")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1283);
        winkit::Dlg_Press_Button(1232);
        winkit::Dlg_Press_Button(2);
    };
    scripts[168] = picture("lamno3_contribution");
    scripts[148] = picture("lamno3_symmetry");
    Editor_Button(1005);
    scripts[Output_Dialog] = picture("lamno3_output");
    Editor_Button(1008);
    EXPECT_FALSE(Job_Modified);
    // A dialog that never opens runs no script and so fails no check of its own; a missing picture
    // file reveals it.
    for (const char* name :
         {"lamno3_main", "lamno3_general", "lamno3_annealing", "lamno3_patterns",
          "lamno3_pattern_data", "lamno3_background", "lamno3_excluded_regions", "lamno3_phases",
          "lamno3_contribution", "lamno3_symmetry", "lamno3_output"})
        EXPECT_TRUE(std::filesystem::exists(Picture_Path(name))) << name;
}

TEST_F(Lamno3, SymmetryFromTheSymbol) {
    scripts[Phases_Dialog] = [] {
        winkit::Dlg_Press_Button(1232);
        winkit::Dlg_Press_Button(1);
    };
    scripts[148] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Text(1233), "P n m a");
        EXPECT_EQ(winkit::Dlg_Get_Combo(1236), 1);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1235), 3);  // mmm
        int n = 0;
        // The symbol "P n m a" gives 8 operators with a centre of symmetry. The grid lists only
        // the 4 that remain without the centre, two to a row, hence 2 rows.
        winkit::Dlg_Get_Integer(1234, n);
        EXPECT_EQ(n, 8);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1238));
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1237), 2);  // four reduced operators
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1237, 1, 2), "x,y,z");
        // A group without a centre is chosen on purpose, so that both the operator count (8 to 4)
        // and the centre flag have to be worked out again from the new symbol.
        winkit::Dlg_Put_Text(1233, "P 21 21 21");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1005);
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "P 21 21 21");
    EXPECT_EQ(Phase_Flags.Nsym(1), 4);
    EXPECT_EQ(Phase_Flags.Cen(1), 1);
    EXPECT_TRUE(Job_Modified);
}

TEST_F(Lamno3, SymmetryOfThePhasesOwnOperators) {
    scripts[Phases_Dialog] = [] {
        winkit::Dlg_Press_Button(1140);  // the magnetic phase
        winkit::Dlg_Press_Button(1232);
        winkit::Dlg_Press_Button(1);
    };
    scripts[148] = [this] {
        EXPECT_EQ(winkit::Dlg_Get_Combo(1236), 2);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1237), 4);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1237, 1, 5), "-x,y+1/2,-z");
        // The second grid holds one row for each magnetic matrix: its number, the matrix and its
        // phase.
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1241), 8);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1241, 2, 2), "-u,v,-w");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1241, 2, 3), "0.0");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1241, 2, 1), "2");
        // An empty matrix cell keeps the dialog open; the phase is then stored as edited.
        const std::string kept = winkit::Dlg_Grid_Get_Text(1241, 2, 2);
        winkit::Dlg_Grid_Put_Text(1241, 2, 2, "");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(148));
        EXPECT_EQ(boxes.back(), "Symmetry Operators undefined");
        winkit::Dlg_Grid_Put_Text(1241, 2, 2, "u,-v,w");
        winkit::Dlg_Grid_Put_Text(1241, 2, 3, "0.5");
        winkit::Dlg_Press_Button(1);
        EXPECT_FALSE(winkit::Dlg_Open(148));
        EXPECT_EQ(kept, "-u,v,-w");
    };
    scripts[Phases_Dialog] = [] {
        winkit::Dlg_Press_Button(1140);
        winkit::Dlg_Press_Button(1232);
        winkit::Dlg_Press_Button(1);
    };
    // Copied before the dialog opens, since OK rewrites these lines in the engine's arrays.
    const std::vector<std::string> before = [] {
        std::vector<std::string> l;
        for (int i = 1; i <= Phase_Flags.Symmetry_Line_Count(2); ++i)
            l.push_back(Phase_Flags.Phase_Symmetry_Lines(2, i));
        return l;
    }();
    Editor_Button(1005);
    EXPECT_EQ(Phase_Flags.Isy(2), -1);
    EXPECT_EQ(Phase_Flags.Nsym(2), 8);
    ASSERT_EQ(Phase_Flags.Symmetry_Line_Count(2), 16);
    EXPECT_EQ(Phase_Flags.Phase_Symmetry_Lines(2, 4), "MSYM u,-v,w, 0.500");
    // The operators come back as they were; each matrix line is written in the record's form.
    for (int i = 1; i <= 16; i += 2)
        EXPECT_EQ(quarnel::Trimmed(Phase_Flags.Phase_Symmetry_Lines(2, i)),
                  quarnel::Trimmed(before[std::size_t(i - 1)]))
            << i;
    // The first matrix was not edited, yet it is rewritten too, with its phase given to three
    // decimals.
    EXPECT_EQ(quarnel::Trimmed(Phase_Flags.Phase_Symmetry_Lines(2, 2)), "MSYM u,v,w, 0.000");
    // Saved and read again by the engine's reader, the edited matrix is there.
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(Load_Job()) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(quarnel::Trimmed(Phase_Flags.Phase_Symmetry_Lines(2, 4)), "MSYM u,-v,w, 0.500");
}

}  // namespace
