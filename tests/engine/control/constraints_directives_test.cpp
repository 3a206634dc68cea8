/*
 * Feeds directive text to Build_Phase_Directives and Apply_Dlim_Directives and checks what comes
 * back. The text sits in the globals of phase 1, as a name line and a counted list of command
 * lines, and Build_Phase_Directives turns both into one record of flags, multipliers, label lists
 * and SAME pairs. Parsing also acts outside that record: it writes Pattern_Block.Dlim, raises
 * Run_Controls.Highest_Param_Number and edits SAME lines in place, so the tests set that state
 * before the call and look at it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codes_test_support.h"
#include "engine/control/constraints.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"

namespace {

using namespace engine;
using codes_test::Message_Capture;

class Directives : public ::testing::Test {
  protected:
    void SetUp() override { codes_test::Reset_Job(1, 2); }
    // Fills the command lines from 1 up and sets the count to match, so a longer list from an
    // earlier call in the same test is cut off. The name line is left as it is and is parsed along
    // with these.
    static Phase_Directives From_Commands(std::initializer_list<const char*> lines) {
        int j = 0;
        for (const char* l : lines) Phase_Flags.Phase_Command_Lines(1, ++j) = l;
        Phase_Flags.Phase_Command_Count(1) = j;
        return Build_Phase_Directives(1);
    }
    static std::vector<std::string> Labels(const Directive_Label_List& list) {
        std::vector<std::string> out;
        for (int i = 1; i <= list.Count; ++i) out.push_back(list.Labels(i));
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Directives, DlimOfTheNameLine) {
    Message_Capture capture;
    Apply_Dlim_Directives(1, "Phase one DLIM 1 0.9 DLIM 2 1.2");
    EXPECT_FLOAT_EQ(Pattern_Block.Dlim(1, 1), 0.9f);
    EXPECT_FLOAT_EQ(Pattern_Block.Dlim(1, 2), 1.2f);
    // A value unlike 1.2 shows that a DLIM with no number after the pattern leaves the table
    // alone: the missing value reads as 0.000 and is refused.
    Pattern_Block.Dlim(1, 2) = 0.7f;
    Apply_Dlim_Directives(1, "Phase one DLIM 2");
    EXPECT_FLOAT_EQ(Pattern_Block.Dlim(1, 2), 0.7f);
    // A pattern that the table has no column for.
    Apply_Dlim_Directives(1, "DLIM 81 1.5");
    // The values are echoed before they are judged, so a refused pair appears too, followed by its
    // warning.
    EXPECT_EQ(capture.lines(), (Strings{" =>  Values of n_pat and dlim:   1   0.900",
                                        " =>  Values of n_pat and dlim:   2   1.200",
                                        " =>  Values of n_pat and dlim:   2   0.000",
                                        " => W A R N I N G: Dlim not applied!",
                                        " =>  Values of n_pat and dlim:  81   1.500",
                                        " => W A R N I N G: Dlim not applied!"}));
}

TEST_F(Directives, DlimCommandLine) {
    Message_Capture capture;
    From_Commands({"   DLIM 2 1.1"});
    EXPECT_FLOAT_EQ(Pattern_Block.Dlim(1, 2), 1.1f);
}

TEST_F(Directives, NameLineRanges) {
    // FIX ends the range of VARY, so cell is only fixed; 0.5 belongs to xyz, and b without a
    // number gets 1.
    Phase_Flags.Phase_Name(1) = "Fe3O4 VARY xyz 0.5 b FIX cell";
    Phase_Directives d = Build_Phase_Directives(1);
    EXPECT_TRUE(d.Vary_Xyz);
    EXPECT_FLOAT_EQ(d.Xyz_Multiplier, 0.5f);
    EXPECT_TRUE(d.Vary_B);
    EXPECT_FLOAT_EQ(d.B_Multiplier, 1.0f);
    EXPECT_TRUE(d.Fix_Cell);
    EXPECT_FALSE(d.Vary_Cell);
    EXPECT_FALSE(d.Fix_Xyz);

    // In this order VARY does not end the range of FIX: xyz is fixed too and nothing is varied.
    Phase_Flags.Phase_Name(1) = "Fe3O4 FIX b VARY xyz";
    d = Build_Phase_Directives(1);
    EXPECT_TRUE(d.Fix_B);
    EXPECT_TRUE(d.Fix_Xyz);
    EXPECT_FALSE(d.Vary_Xyz);
    EXPECT_FALSE(d.Vary_B);
}

TEST_F(Directives, CommandLineFlagsAndLabels) {
    // A name with a label goes into the list for that name and leaves the general flag unset.
    Phase_Directives d = From_Commands({"VARY xyz_O1 b_Fe1"});
    EXPECT_FALSE(d.Vary_Xyz);
    EXPECT_FALSE(d.Vary_B);
    EXPECT_EQ(Labels(d.Vary_Labels(Xyz_Labels)), Strings{"O1"});
    EXPECT_EQ(Labels(d.Vary_Labels(B_Labels)), Strings{"Fe1"});

    // The first letter b lies in the label Ob1 and is followed by 1.
    d = From_Commands({"VARY xyz_Ob1 b"});
    EXPECT_TRUE(d.Vary_B);
    EXPECT_FLOAT_EQ(d.B_Multiplier, 1.0f);
    EXPECT_EQ(Labels(d.Vary_Labels(Xyz_Labels)), Strings{"Ob1"});

    d = From_Commands({"VARY xyz_O1 xyz_O2 x_Fe1  z_Mn1", "VARY xyz_Abcdef xyz_Ghijklm"});
    // Lists collect over the command lines, and a label is cut to six characters: Ghijklm is kept
    // as Ghijkl.
    EXPECT_EQ(Labels(d.Vary_Labels(Xyz_Labels)), (Strings{"O1", "O2", "Abcdef", "Ghijkl"}));
    EXPECT_EQ(Labels(d.Vary_Labels(X_Labels)), Strings{"Fe1"});
    EXPECT_EQ(Labels(d.Vary_Labels(Z_Labels)), Strings{"Mn1"});
    EXPECT_TRUE(Labels(d.Vary_Labels(Y_Labels)).empty());

    d = From_Commands({"FIX xyz b_Pb_1 cell", "vary xyz"});
    EXPECT_TRUE(d.Fix_Xyz);
    EXPECT_TRUE(d.Fix_Cell);
    EXPECT_FALSE(d.Fix_B);
    EXPECT_FALSE(d.Vary_Xyz);  // lower case is not a directive
    // b_ inside the label Pb_1 starts a label of its own.
    EXPECT_EQ(Labels(d.Fix_Labels(B_Labels)), (Strings{"Pb_1", "1"}));
}

TEST_F(Directives, LabelListsHoldFortyEight) {
    // Twenty command lines of three labels each: sixty labels for a list of 48.
    for (int j = 1; j <= Max_Command_Lines; ++j) {
        std::string line = "FIX";
        for (int i = 1; i <= 3; ++i) line += " xyz_A" + std::to_string(3 * (j - 1) + i);
        Phase_Flags.Phase_Command_Lines(1, j) = line;
    }
    Phase_Flags.Phase_Command_Count(1) = Max_Command_Lines;
    const Phase_Directives d = Build_Phase_Directives(1);
    ASSERT_EQ(d.Fix_Labels(Xyz_Labels).Count, Max_Directive_Labels);
    EXPECT_EQ(d.Fix_Labels(Xyz_Labels).Labels(Max_Directive_Labels), "A48");
    // A count beyond the table is held to its 20 lines.
    Phase_Flags.Phase_Command_Count(1) = 500;
    EXPECT_EQ(Build_Phase_Directives(1).Fix_Labels(Xyz_Labels).Count, Max_Directive_Labels);
}

TEST_F(Directives, LaterMultiplierWins) {
    // The command lines act after the name line, so 0.25 replaces 0.5.
    Phase_Flags.Phase_Name(1) = "Phase VARY xyz 0.5";
    const Phase_Directives d = From_Commands({"VARY xyz 0.25 b 2"});
    EXPECT_FLOAT_EQ(d.Xyz_Multiplier, 0.25f);
    EXPECT_FLOAT_EQ(d.B_Multiplier, 2.0f);
}

TEST_F(Directives, FixTypesFromColumnEight) {
    // Columns 5 to 7 are skipped whatever they hold, and the second FIX_ line replaces the list of
    // the first: Cu is gone.
    const Phase_Directives d = From_Commands({"FIX_   Cu", "FIX_abcFe O"});
    ASSERT_EQ(d.Fix_Type_Count, 2);
    EXPECT_EQ(d.Fix_Types(1), "Fe");
    EXPECT_EQ(d.Fix_Types(2), "O");
}

TEST_F(Directives, SameLinesAllotParameters) {
    Run_Controls.Highest_Param_Number = 7;
    // O stands in column 10. Each pair of name and number takes the next parameter, 8 and 9 after
    // 7; the minus sign is blanked in the stored line while the word keeps it.
    Phase_Directives d = From_Commands({"SAME     O -0.6 Fe 0.4"});
    ASSERT_EQ(d.Same_Word_Count, 4);
    EXPECT_EQ(d.Same_Words(1), "O");
    EXPECT_EQ(d.Same_Words(2), "-0.6");
    EXPECT_EQ(d.Same_Params(1), 8);
    EXPECT_EQ(d.Same_Params(2), 9);
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 9);
    EXPECT_EQ(Phase_Flags.Phase_Command_Lines(1, 1), "SAME     O  0.6 Fe 0.4");

    // Words are taken from column 10, whatever the spacing after the keyword.
    Run_Controls.Highest_Param_Number = 7;
    // Column 10 now falls on the point of -0.6, leaving .6, Fe and 0.4: one full pair, so one
    // number is taken.
    d = From_Commands({"SAME O -0.6 Fe 0.4"});
    ASSERT_EQ(d.Same_Word_Count, 3);
    EXPECT_EQ(d.Same_Words(1), ".6");
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 8);

    // Each SAME line allots its numbers; only the last one's pairs are used.
    Run_Controls.Highest_Param_Number = 7;
    d = From_Commands({"SAME     O -0.6 Fe 0.4", "SAME     Mn 0.3"});
    ASSERT_EQ(d.Same_Word_Count, 2);
    EXPECT_EQ(d.Same_Words(1), "Mn");
    EXPECT_EQ(d.Same_Params(1), 10);
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 10);
}

}  // namespace
