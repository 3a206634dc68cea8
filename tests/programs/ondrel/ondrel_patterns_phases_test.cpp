// The Patterns and Phases dialogs worked through the kit, and edits made in them reaching the
// engine through the saved control file.

#include <filesystem>

#include "engine/storage/instrument_resolution.h"
#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

// Every test follows one pattern: it stores a lambda in scripts under a dialog's number, then
// presses the editor button that opens the dialog. The script works the controls while the dialog
// is up and ends with button 1 (OK) or 2 (cancel). Scripts for the dialogs opened from a page go
// into the same map, so all of them must be set before the outer button is pressed. What OK stored
// is checked in the engine's own arrays once Editor_Button has returned.
class Dialogs : public Editor_Test {
  protected:
    // A new single-pattern job "calc" whose data file is a .csv: the patterns page goes on to
    // the data file's page (dialog 300), which the test's own script answers.
    void New_Job_At_Its_Data_File_Page() {
        // Started with no job; command 40006 is New. The job code and the empty calc.csv must both
        // be in place before the patterns page goes on to the data file's page, which looks the
        // file up by the job's code.
        Start({});
        winkit::Trigger_Dialog_Command(40006);
        Job_Code() = "calc";
        console_test::Write_File("calc.csv", "");
        // Add comes first, then 1022 opens dialog 300. A test that uses this helper must set
        // scripts[300] before it presses Editor_Button(1004).
        scripts[Patterns_Dialog] = [] {
            winkit::Dlg_Press_Button(1138);
            winkit::Dlg_Press_Button(1022);
            winkit::Dlg_Press_Button(1);
        };
    }
    // The resolution reader writes its notes on the listing and the summary.
    void rt_units_open() {
        namespace rt = quarnel::runtime;
        // Both units are opened in the scratch directory with Replace, so a test does not append
        // to older notes. This has to happen before the dialog that reads the resolution file is
        // opened.
        rt::Open_Unit(7, (scratch_.path() / "job.out").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
        rt::Open_Unit(8, (scratch_.path() / "job.sum").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
    }
};

TEST_F(Dialogs, PatternsAddAndDeleteAndTheWeightOfTheCurrentPattern) {
    // The example has to be copied into place before Start, which opens it by name.
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Patterns_Dialog] = [] {
        // With a single pattern there is nowhere to move, so the buttons to the first (1136) and
        // the next pattern (1140) are both off.
        EXPECT_EQ(winkit::Dlg_Get_Text(1035), "Pattern: 1/1");
        EXPECT_FALSE(winkit::Dlg_Enabled(1136));
        EXPECT_FALSE(winkit::Dlg_Enabled(1140));
        // Moving off a page stores it: Add writes 0.8 to pattern 1 before it shows the new pattern
        // 2, which starts from a weight of 1.0000.
        winkit::Dlg_Put_Text(1132, "0.8");
        winkit::Dlg_Press_Button(1138);  // Add: the weight goes to pattern 1
        EXPECT_EQ(winkit::Dlg_Get_Text(1035), "Pattern: 2/2");
        EXPECT_EQ(winkit::Dlg_Get_Text(1132), "1.0000");
        // A second Add shows pattern 3 of 3 and 1137 steps back to 2. Deleting there moves the old
        // third pattern into place 2, so the page still reads 2, now of 2.
        winkit::Dlg_Press_Button(1138);
        winkit::Dlg_Press_Button(1137);  // to pattern 2
        winkit::Dlg_Press_Button(1139);  // Delete the middle one of three
        EXPECT_EQ(winkit::Dlg_Get_Text(1035), "Pattern: 2/2");
        EXPECT_FALSE(winkit::Dlg_Enabled(1140));
        // Deleting the last pattern leaves no successor to show, so the page falls back to the one
        // before it.
        winkit::Dlg_Press_Button(1139);  // and the last one
        EXPECT_EQ(winkit::Dlg_Get_Text(1035), "Pattern: 1/1");
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("patterns_garnet")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    // After two additions and two deletions only the first pattern is left, still with the weight
    // typed before the first Add.
    EXPECT_EQ(engine::Dimensions.Number_of_Patterns, 1);
    EXPECT_FLOAT_EQ(Pattern_Block.W_PAT(1), 0.8f);
    EXPECT_EQ(winkit::Dialog_Status_Text(2), "Profiles:  1");
}

TEST_F(Dialogs, AnEighthPatternIsNotAdded) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Patterns_Dialog] = [] {
        // The job starts with one pattern, so six presses reach the limit of seven and the last
        // two must change nothing.
        for (int k = 0; k < 8; ++k) winkit::Dlg_Press_Button(1138);
        EXPECT_EQ(winkit::Dlg_Get_Text(1035), "Pattern: 7/7");
        winkit::Dlg_Press_Button(2);
    };
    Editor_Button(1004);
    // The dialog was left by cancel, yet the count is 7: Add changes the engine's count at once
    // and cancel does not take it back.
    EXPECT_EQ(engine::Dimensions.Number_of_Patterns, 7);
}

// One background case: nba is the code held before the dialog opens, radio the button chosen in
// dialog 118, and stored the code expected after OK. The name becomes part of the test's name.
struct Background_Case {
    const char* name;
    int nba;
    int radio;
    int stored;
};

// The same fixture run once per Background_Case, each case starting from a freshly opened job.
class Backgrounds : public Dialogs, public ::testing::WithParamInterface<Background_Case> {};

TEST_P(Backgrounds, RadioShownAndValueStored) {
    const Background_Case& b = GetParam();
    Copy_Example("garnet");
    Start({"garnet.zid"});
    // Set after Start, since loading the job would overwrite it.
    Pattern_Block.Nba(1) = b.nba;
    scripts[Patterns_Dialog] = [] {
        winkit::Dlg_Press_Button(1133);
        winkit::Dlg_Press_Button(1);
    };
    // Only the code 5 case checks which radio is shown on opening. The parameter is captured by
    // reference, which holds because the script runs inside Editor_Button, before the test body
    // ends.
    scripts[118] = [&b] {
        if (b.nba == 5) {
            EXPECT_TRUE(winkit::Dlg_Get_Check(1173));
        }
        // Putting the check sets the control only; the separate change call tells the dialog about
        // it as a user's click would. Tests that need the dialog to react make both calls.
        winkit::Dlg_Put_Check(b.radio, true);
        winkit::Dlg_User_Change(b.radio);
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    EXPECT_EQ(Pattern_Block.Nba(1), b.stored);
}

// The stored code depends on the old code as well as on the radio. Radio 1173 keeps 5 when the
// pattern already had 5 but stores 10 when it had 0; radio 1175 turns -4 into -10, and 1181 turns
// 0 into -4. The last argument names the tests, and GoogleTest needs those names unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, Backgrounds,
                         ::testing::Values(Background_Case{"LinearKept", 5, 1173, 5},
                                           Background_Case{"LinearFromPolynomial", 0, 1173, 10},
                                           Background_Case{"SplinesFromCosine", -4, 1175, -10},
                                           Background_Case{"Cosine", 0, 1181, -4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialogs, ExcludedRegionsWithUndefinedCellsKeepTheDialogOpen) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Patterns_Dialog] = [] {
        winkit::Dlg_Press_Button(1134);
        winkit::Dlg_Press_Button(1);
    };
    scripts[119] = [this] {
        // Raising the count to 2 gives the grid two rows whose cells are still empty. OK must then
        // refuse, show a message and leave the dialog up so that the rows can be filled in.
        winkit::Dlg_Put_Integer(1181, 2);
        winkit::Dlg_User_Change(1181);
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(119));
        EXPECT_EQ(boxes.back(), "Cells are undefined. Please check it!");
        // Column 1 is the low limit and column 2 the high one: row 1 is 0 to 25.5 and row 2 is 150
        // to 180.
        winkit::Dlg_Grid_Put_Text(1182, 1, 1, "0");
        winkit::Dlg_Grid_Put_Text(1182, 1, 2, "25.5");
        winkit::Dlg_Grid_Put_Text(1182, 2, 1, "150");
        winkit::Dlg_Grid_Put_Text(1182, 2, 2, "180");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    // The arrays are indexed by region, then pattern, so the low limit of row 2 lands in
    // Excl_Low(2, 1).
    EXPECT_EQ(Pattern_Block.Nex(1), 2);
    EXPECT_FLOAT_EQ(Pattern_Block.Excl_High(1, 1), 25.5f);
    EXPECT_FLOAT_EQ(Pattern_Block.Excl_Low(2, 1), 150.0f);
}

TEST_F(Dialogs, PatternDataTubeChoiceAndUnreadableWavelength) {
    Copy_Example("fap");
    Start({"fap.zid"});
    scripts[Patterns_Dialog] = [] {
        // Button 1022 opens the pattern's data page, dialog 300; the OK after it closes the
        // patterns page once dialog 300 is done.
        winkit::Dlg_Press_Button(1022);
        winkit::Dlg_Press_Button(1);
    };
    scripts[300] = [this] {
        EXPECT_EQ(winkit::Dlg_Get_Combo(1207), 4);  // Cu
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("pattern_data_fap")));
        ondrel_test::Expect_Sound_Layout();
        // Choosing a tube fills in the wavelength field itself. The change call is what triggers
        // it, so the text of 1159 is checked right after.
        winkit::Dlg_Put_Combo(1207, 5);  // Mo
        winkit::Dlg_User_Change(1207);
        EXPECT_EQ(winkit::Dlg_Get_Text(1159), "0.709320");
        // The trailing letter makes the whole field invalid; it is not read as 0.71. The refusal
        // names the field and stores nothing, so the same page can be corrected and accepted with
        // a second OK.
        winkit::Dlg_Put_Text(1160, "0.71x");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(300));
        EXPECT_EQ(boxes.back(),
                  "Wrong or empty numerical value in the field Lambda2: nothing was stored, "
                  "correct the value");
        winkit::Dlg_Put_Text(1160, "0.7136");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    // The first index of Lambda is the wavelength and the second the pattern. The first value came
    // from the tube choice, the second from the corrected field.
    EXPECT_FLOAT_EQ(Pattern_Block.Lambda(1, 1), 0.70932f);
    EXPECT_FLOAT_EQ(Pattern_Block.Lambda(2, 1), 0.7136f);
    EXPECT_FLOAT_EQ(Pattern_Block.Lambda_Weights(2, 1), 0.5f);
}

// The title's COMM prefix of the single-pattern layout, the annealing options stored by their
// own OK even when the General dialog is then cancelled.
TEST_F(Dialogs, GeneralTitleAndAnnealingOptions) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    // Both are set after Start so that they replace what the job file gave.
    Run_Controls.Single_Pattern_Form = true;
    Run_Controls.Job_Title = "COMM My title";
    scripts[General_Dialog] = [] {
        // The page shows what follows the four letters of the prefix, blank included: "COMM My
        // title" becomes " My title".
        EXPECT_EQ(winkit::Dlg_Get_Text(1023), " My title");
        EXPECT_FALSE(winkit::Dlg_Enabled(1040));
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1002);
    // OK with nothing entered stores nothing.
    EXPECT_EQ(Run_Controls.Job_Title, "COMM My title");
    EXPECT_FALSE(Job_Modified);
    scripts[General_Dialog] = [] {
        // The typed title has no leading blank, yet it is stored as "COMM New title": both the
        // prefix and the blank after it are put back on OK.
        winkit::Dlg_Put_Text(1023, "New title");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1002);
    EXPECT_EQ(Run_Controls.Job_Title, "COMM New title");
    EXPECT_TRUE(Job_Modified);
    // Button 1040 was off in the job as read; with these values it is on, and the annealing page
    // has options to show that differ from the ones chosen below.
    Run_Controls.Cry = 3;
    Run_Controls.NAlgor = 1;
    Run_Controls.Annealing_Seeds(1) = -5;
    scripts[General_Dialog] = [] {
        EXPECT_TRUE(winkit::Dlg_Enabled(1040));
        // Ticking 1001 turns the annealing button off. 1003 is ticked before 1040 is pressed,
        // since a press needs the button on.
        winkit::Dlg_Put_Check(1001, true);
        winkit::Dlg_User_Change(1001);
        EXPECT_FALSE(winkit::Dlg_Enabled(1040));
        winkit::Dlg_Put_Check(1003, true);
        winkit::Dlg_User_Change(1003);
        winkit::Dlg_Press_Button(1040);
        winkit::Dlg_Press_Button(2);
    };
    scripts[Annealing_Dialog] = [] {
        // The page opens at entry 3 for NAlgor 1 and a seed of -5. Choosing entry 1 also swaps the
        // label of field 1009, because the same field then holds a different kind of limit.
        EXPECT_EQ(winkit::Dlg_Get_Combo(1220), 3);
        EXPECT_EQ(winkit::Dlg_Get_Text(1009), "Lowest admissible average step for convergence:");
        winkit::Dlg_Put_Combo(1220, 1);
        winkit::Dlg_User_Change(1220);
        EXPECT_EQ(winkit::Dlg_Get_Text(1009),
                  "Percentage of accepted configurations for convergence:");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1002);
    // The General dialog ended with cancel, yet NAlgor has gone from 1 to 2 and the seed from -5
    // to 0, because the annealing page had stored them at its own OK.
    EXPECT_EQ(Run_Controls.NAlgor, 2);
    EXPECT_EQ(Run_Controls.Annealing_Seeds(1), 0);
    EXPECT_EQ(Run_Controls.Cry, 3);
}

// In a single-pattern job the data file is the job's own (a .csv when there is no .dat); a
// name with two dots keeps its first one in the name.
TEST_F(Dialogs, PatternDataFileNames) {
    New_Job_At_Its_Data_File_Page();
    scripts[300] = [] {
        // The name offered is built from the job code "calc" and the extension of the file that
        // exists.
        EXPECT_EQ(winkit::Dlg_Get_Text(1099), "calc.csv");
        winkit::Dlg_Put_Text(1099, "run.2.xy");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    // The name is split at its last dot: "run.2.xy" gives "run.2" and ".xy".
    EXPECT_EQ(engine::Run_File_Names(1), "run.2");
    EXPECT_EQ(engine::Data_File_Extensions(1), ".xy");
}

// A data file name the run cannot hold is refused naming the field, and nothing is stored;
// the extension was cut to six characters, so that the job named another file.
TEST_F(Dialogs, PatternDataFileNamesTheRunCannotHoldAreRefused) {
    New_Job_At_Its_Data_File_Page();
    // The name is 8 + 510 = 518 characters, over the limit of 512. The dot in its folder part must
    // not be taken for the start of the extension: the message is expected to quote the folder and
    // name in full.
    const std::string long_name = "runs.v2/" + std::string(510, 'r');
    std::vector<std::string> shown;
    scripts[300] = [&] {
        // Both bad names are tried on the same open page, which works because a refused OK leaves
        // it up. The boxes are cleared before each press so that a message kept in shown belongs
        // to that name; an empty string records that no message came.
        for (const std::string& name : {std::string("obs.xrdml12"), long_name + ".xy"}) {
            boxes.clear();
            winkit::Dlg_Put_Text(1099, name);
            winkit::Dlg_Press_Button(1);
            shown.push_back(boxes.empty() ? std::string() : boxes.back());
        }
        // A valid name comes last, so that the page closes and the test can tell what was finally
        // stored.
        winkit::Dlg_Put_Text(1099, "obs.xy");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    // A fatal check, because the lines below index shown[0] and shown[1]. It also fails if the
    // script never ran.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("The extension of the data file obs, .xrdml12 is longer than the 6 "
                            "characters a run holds: rename the file"),
              std::string::npos)
        << shown[0];
    EXPECT_NE(shown[1].find("The name of the data file " + long_name +
                            " is longer than the 512 characters a run holds"),
              std::string::npos)
        << shown[1];
    EXPECT_EQ(engine::Run_File_Names(1), "obs");
    EXPECT_EQ(engine::Data_File_Extensions(1), ".xy");
}

TEST_F(Dialogs, PhasesAddDeleteAndTheContributionPage) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Phases_Dialog] = [] {
        // The page opens on phase 1 with its ATZ of 0 shown as the ticked box 1205; field 1268 is
        // off in that state.
        EXPECT_EQ(winkit::Dlg_Get_Text(1239), "Y3(Fe,Al)5O12 garnet");
        EXPECT_TRUE(winkit::Dlg_Get_Check(1205));  // ATZ 0: calculated
        EXPECT_FALSE(winkit::Dlg_Enabled(1268));
        EXPECT_FALSE(winkit::Dlg_Enabled(1140));
        // The added phase is shown at once, so the way back to the first phase comes on. Deleting
        // it returns the page to the only phase, whose name is then changed.
        winkit::Dlg_Press_Button(1138);
        EXPECT_TRUE(winkit::Dlg_Enabled(1136));
        winkit::Dlg_Press_Button(1139);  // delete the added, last phase
        EXPECT_FALSE(winkit::Dlg_Enabled(1140));
        winkit::Dlg_Put_Text(1239, "garnet, renamed");
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("phases_garnet")));
        ondrel_test::Expect_Sound_Layout();
        // Button 1283 opens the contribution page, dialog 168, answered by its own script before
        // the OK below closes the phases page.
        winkit::Dlg_Press_Button(1283);
        winkit::Dlg_Press_Button(1);
    };
    scripts[168] = [] {
        EXPECT_TRUE(winkit::Dlg_Get_Check(1300));
        EXPECT_FALSE(winkit::Dlg_Enabled(2300));    // no second pattern
        EXPECT_TRUE(winkit::Dlg_Get_Check(1302));   // neutrons, constant wavelength
        EXPECT_EQ(winkit::Dlg_Get_Combo(1307), 7);  // pseudo-Voigt
        // The entry chosen here is stored as the profile number itself: entry 1 gives Phase_Npr(1,
        // 1) = 1.
        winkit::Dlg_Put_Combo(1307, 1);             // Lorentzian
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1005);
    EXPECT_EQ(Phase_Flags.Nph, 1);
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "garnet, renamed");
    EXPECT_EQ(Pattern_Block.Phase_Npr(1, 1), 1);
}

// The dialog's caption names the phase its page shows, as the page moves from phase to phase,
// is added or deleted; with no phase shown it is the dialog's own.
TEST_F(Dialogs, ThePhasesCaptionNamesThePhaseShown) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    // The count and names are set directly in the engine's arrays, which gives three phases that
    // can be told apart by name without a job file that has them.
    Phase_Flags.Nph = 3;
    Phase_Flags.Phase_Name(2) = "second";
    Phase_Flags.Phase_Name(3) = "third";
    // The steps form one sequence: each starts from the page the previous one left, so they cannot
    // be reordered or dropped singly. Button 1140 goes to the next phase, 1141 to the last, 1137
    // to the previous and 1136 to the first.
    const struct {
        int button;  // 0: as the dialog opens
        const char* caption;
        const char* name;
    } steps[] = {
        {0, "Phase Information: Phase 1", "Y3(Fe,Al)5O12 garnet"},
        {1140, "Phase Information: Phase 2", "second"},
        {1141, "Phase Information: Phase 3", "third"},
        {1137, "Phase Information: Phase 2", "second"},
        {1136, "Phase Information: Phase 1", "Y3(Fe,Al)5O12 garnet"},
        {1138, "Phase Information: Phase 4", ""},
        {1139, "Phase Information: Phase 3", "third"},  // the added last phase deleted
        {1137, "Phase Information: Phase 2", "second"},
        {1139, "Phase Information: Phase 2", "third"},  // the middle phase deleted
        {1139, "Phase Information: Phase 1", "Y3(Fe,Al)5O12 garnet"},
        {1139, "Phases Information", ""},  // none left
        {1138, "Phase Information: Phase 1", "Y3(Fe,Al)5O12 garnet"},
    };
    // Number and name are checked together because a deletion can keep one and change the other.
    // Deleting phase 2 of 3 leaves the caption at "Phase 2" while the name goes from "second" to
    // "third". Add appends at the end wherever the page stands, so from phase 1 of 3 it shows
    // phase 4.
    scripts[Phases_Dialog] = [&] {
        for (const auto& step : steps) {
            SCOPED_TRACE(step.caption);
            if (step.button != 0) winkit::Dlg_Press_Button(step.button);
            EXPECT_EQ(winkit::Dlg_Get_Title(), step.caption);
            EXPECT_EQ(winkit::Dlg_Get_Text(1239), step.name);
        }
        winkit::Dlg_Press_Button(2);
    };
    Editor_Button(1005);
    // Phase 12 of twelve, written in full.
    Phase_Flags.Nph = 12;
    scripts[Phases_Dialog] = [] {
        winkit::Dlg_Press_Button(1141);
        EXPECT_EQ(winkit::Dlg_Get_Title(), "Phase Information: Phase 12");
        winkit::Dlg_Press_Button(2);
    };
    Editor_Button(1005);
}

// In a job made with New the resolution file chosen in the geometry dialog is read and the
// instrumental widths of every phase start from zero; in a job read from disk only its name is
// kept.
TEST_F(Dialogs, GeometryReadsTheResolutionFileOfANewJob) {
    // A small resolution file: the first wavelength on its WAVE line and the first number of the
    // line below it are the values looked for at the end.
    console_test::Write_File("inst.irf",
                             "test ireso 1\nWAVE 1.5406 1.5444 0.5\n"
                             "  0.01 -0.02 0.03 0.001 0.002 0.0\n");
    Start({});
    winkit::Trigger_Dialog_Command(40006);
    // Two phases are declared and a non-zero value is put in slot 3 of phase 2, so that the reset
    // can be seen to reach phases beyond the first.
    engine::Phase_Flags.Nph = 2;
    engine::Phase_Pattern_Params.Phase_Param_Values(2, 3, 1) = 0.5f;
    scripts[Patterns_Dialog] = [] {
        winkit::Dlg_Press_Button(1138);
        // Button 1039 opens the geometry page, dialog 302.
        winkit::Dlg_Press_Button(1039);
        winkit::Dlg_Press_Button(1);
    };
    scripts[302] = [this] {
        // The file name field stays off until box 1295 is ticked. With the box ticked and no name
        // given, OK is refused and the page stays open.
        EXPECT_FALSE(winkit::Dlg_Enabled(1185));
        winkit::Dlg_Put_Check(1295, true);
        winkit::Dlg_User_Change(1295);
        EXPECT_TRUE(winkit::Dlg_Enabled(1185));
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(302));
        EXPECT_EQ(boxes.back(), "Filename for IRF is necessary");
        winkit::Dlg_Put_Text(1185, (scratch_.path() / "inst.irf").string());
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("geometry_new_job")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    };
    // The reading happens at the geometry page's OK, inside Editor_Button, so the units must be
    // open by now.
    rt_units_open();
    Editor_Button(1004);
    EXPECT_EQ(Pattern_Block.Res(1), 1);
    EXPECT_FLOAT_EQ(engine::Instrument_Resolution.U_inst(1, 1), 0.01f);
    // The wavelength comes from the file too, not only the widths. The 0.5 set in phase 2 has gone
    // back to zero.
    EXPECT_FLOAT_EQ(Pattern_Block.Lambda(1, 1), 1.5406f);
    EXPECT_FLOAT_EQ(engine::Phase_Pattern_Params.Phase_Param_Values(2, 3, 1), 0.0f);
}

// Scattering lengths of a neutron job, and a tabulated form factor of an X-ray job, saved and
// read back by the engine's reader.
TEST_F(Dialogs, ScatteringSetsReachTheControlFile) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Patterns_Dialog] = [] {
        // Button 1129 opens the scattering page, dialog 122.
        winkit::Dlg_Press_Button(1129);
        winkit::Dlg_Press_Button(1);
    };
    scripts[122] = [] {
        EXPECT_FALSE(winkit::Dlg_Enabled(1193));
        // The tick and the count are both set before the single change call, so the grid comes on
        // with its two rows ready to fill.
        winkit::Dlg_Put_Check(1189, true);
        winkit::Dlg_Put_Integer(1186, 2);
        winkit::Dlg_User_Change(1189);
        EXPECT_TRUE(winkit::Dlg_Enabled(1193));
        winkit::Dlg_Grid_Put_Text(1193, 1, 1, "FE");
        winkit::Dlg_Grid_Put_Text(1193, 1, 2, "0.954");
        winkit::Dlg_Grid_Put_Text(1193, 2, 1, "AL");
        winkit::Dlg_Grid_Put_Text(1193, 2, 2, "0.3449");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    EXPECT_EQ(Pattern_Block.Nsc(1), 2);
    // Command 40008 saves the job and Load_Job reads it back, so the checks that follow test the
    // control file's contents and not values left in memory.
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(Load_Job()) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(Pattern_Block.Nsc(1), 2);
    EXPECT_EQ(Pattern_Block.Scatt_Name(1, 1), "FE");
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Value1(2, 1), 0.3449f);
    // Only this script is replaced; the one for the patterns page is still in the map and opens
    // dialog 122 again.
    scripts[122] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Text(1188), "2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1193, 2, 1), "AL");
        // Only two columns were filled for this row. The third must come back empty, not as a
        // zero.
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1193, 2, 3), "");
        winkit::Dlg_Press_Button(2);
    };
    Editor_Button(1004);
}

TEST_F(Dialogs, TabulatedSetWithoutPointsIsRefused) {
    Copy_Example("fap");
    Start({"fap.zid"});
    scripts[Patterns_Dialog] = [] {
        winkit::Dlg_Press_Button(1129);
        winkit::Dlg_Press_Button(1);
    };
    scripts[122] = [this] {
        // One tabulated set with a name and two values but no points in columns 4 and 5, which OK
        // must refuse.
        winkit::Dlg_Put_Check(1192, true);
        winkit::Dlg_Put_Integer(1297, 1);
        winkit::Dlg_Grid_Put_Text(1194, 1, 1, "CA");
        winkit::Dlg_Grid_Put_Text(1194, 1, 2, "0.3");
        winkit::Dlg_Grid_Put_Text(1194, 1, 3, "1.2");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(122));
        EXPECT_EQ(boxes.back(), "Input values are incorrect");
        // The points of a set run down the rows: (0.0, 20.0) stands beside the set's name and
        // (0.5, 10.0) on the row below, whose other columns stay empty.
        winkit::Dlg_Grid_Put_Text(1194, 1, 4, "0.0");
        winkit::Dlg_Grid_Put_Text(1194, 1, 5, "20.0");
        winkit::Dlg_Grid_Put_Text(1194, 2, 4, "0.5");
        winkit::Dlg_Grid_Put_Text(1194, 2, 5, "10.0");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    // Tabulated sets are counted as a negative number, so one set is -1, while two plain
    // scattering lengths are stored as 2.
    EXPECT_EQ(Pattern_Block.Nsc(1), -1);
    EXPECT_EQ(Pattern_Block.Scatt_Table_Count(1, 1), 2);
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Table_Y(2, 1, 1), 10.0f);
    // The table is closed by an entry of -100 right after its last point: with two points it
    // stands in place 3.
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Table_X(3, 1, 1), -100.0f);
}

#ifdef MARL_PROGRAM
// Edits made in the dialogs are what the engine reads: a new wavelength, a second pattern added
// and deleted again, the phase's peak shape in the pattern and an output switch.
TEST_F(Dialogs, EditsReachTheEngine) {
    // This test is built only where MARL_PROGRAM is defined, as it runs that program on the saved
    // job and reads its listing.
    Copy_Example("garnet");
    Start({"garnet.zid"});
    scripts[Patterns_Dialog] = [] {
        // Adding and deleting straight away must leave the single pattern intact, with page 1022
        // then editing that pattern.
        winkit::Dlg_Press_Button(1138);
        winkit::Dlg_Press_Button(1139);
        winkit::Dlg_Press_Button(1022);
        winkit::Dlg_Press_Button(1);
    };
    scripts[300] = [] {
        winkit::Dlg_Put_Text(1159, "1.911");
        winkit::Dlg_Put_Text(1160, "1.911");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1004);
    scripts[Phases_Dialog] = [] {
        winkit::Dlg_Press_Button(1283);
        winkit::Dlg_Press_Button(1);
    };
    scripts[168] = [] {
        winkit::Dlg_Put_Combo(1307, 1);  // Lorentzian
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1005);
    scripts[Output_Dialog] = [] {
        winkit::Dlg_Grid_User_Check(1514, 5, 1, false);  // no integrated intensities
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1008);
    winkit::Trigger_Dialog_Command(40008);
    // Fatal, because without a saved job the program would run on the unedited control file.
    ASSERT_TRUE(Job_Saved);
    // The process is waited for, so the listing is complete when it is read; a non-zero exit code
    // ends the test here.
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"garnet"}, winkit::Process_Mode::Hidden_Wait),
              0);
    const std::string listing = console_test::Read_File("garnet.out");
    // The search texts are matched exactly, the padding of the numbers included. The last two
    // checks go together: the unticked output is gone, and the plot file, which was not touched,
    // is still announced.
    EXPECT_NE(listing.find("=> Wavelengths:  1.91100 1.91100"), std::string::npos);
    EXPECT_NE(listing.find(" => The    1th profile function was selected for phase no.  1"),
              std::string::npos);
    EXPECT_EQ(listing.find("=> Output Integrated Intensities"), std::string::npos);
    EXPECT_NE(listing.find("=> Generate file *.PRF for plot"), std::string::npos);
}
#endif

}  // namespace

namespace {

// OK on the General, Phases, Box/Restraints and Output pages with nothing entered leaves the
// job as it was, not "(modified)", and its values as read (none taken back from a rounded
// field); one change on the page marks it modified.
TEST_F(Dialogs, OkWithNothingEnteredLeavesTheJobUnmodified) {
    // One page of the editor: the button that opens it, the dialog number its script is stored
    // under, and an edit that makes exactly one change to the job.
    struct Page {
        const char* name;
        int button, dialog;
        std::function<void()> edit;
    };
    const Page pages[] = {
        {"General", 1002, General_Dialog,
         [] { winkit::Dlg_Put_Check(1038, !winkit::Dlg_Get_Check(1038)); }},
        {"Phases", 1005, Phases_Dialog, [] { winkit::Dlg_Put_Text(1239, "renamed"); }},
        // A limit more, its row filled (one left empty is refused).
        {"Box/Restraints", 1006, 139,
         [] {
             // The new row is one past the present count. The count is raised first, so that the
             // row exists when its cells are filled.
             const int row = winkit::Dlg_Get_Integer(1214) + 1;
             winkit::Dlg_User_Integer(1214, row);
             winkit::Dlg_Grid_Put_Combo(1215, row, 1, 2);
             winkit::Dlg_Grid_Put_Text(1215, row, 2, "0");
             winkit::Dlg_Grid_Put_Text(1215, row, 3, "1");
             winkit::Dlg_Grid_Put_Text(1215, row, 4, "0.1");
         }},
        {"Output", 1008, Output_Dialog,
         [] { winkit::Dlg_Put_Check(1018, !winkit::Dlg_Get_Check(1018)); }},
    };
    // Each page is tried twice, and the job is opened afresh each time so that a change from one
    // turn cannot mark the next as modified.
    for (const Page& page : pages) {
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(std::string(page.name) + (edited ? " edited" : " as shown"));
            Open("garnet");
            ASSERT_FALSE(Job_Modified);
            // Set after opening and with more digits than the field shows. If OK read the field
            // back, the value would become 123.46 and the comparison below would fail.
            Phase_Flags.ATZ(1) = 123.4567f;  // shown as 123.46
            const std::string title = Run_Controls.Job_Title;
            // Shows that the script ran. Without it, the unedited turn would pass even if the
            // dialog never opened.
            bool shown = false;
            scripts[page.dialog] = [&] {
                shown = true;
                if (edited) page.edit();
                winkit::Dlg_Press_Button(1);
            };
            Editor_Button(page.button);
            ASSERT_TRUE(shown);
            EXPECT_EQ(Job_Modified, edited);
            EXPECT_EQ(winkit::Dialog_Status_Text(1), edited ? "garnet (modified)" : "garnet");
            if (!edited) {
                EXPECT_EQ(Phase_Flags.ATZ(1), 123.4567f);
                EXPECT_EQ(Run_Controls.Job_Title, title);
            }
            // The script refers to locals of this turn, so it must not stay in the map after they
            // are gone.
            scripts.erase(page.dialog);
        }
    }
}

}  // namespace
