// The codeword cells, the Refinement dialog and the profile-parameter page worked through the
// kit, and codewords ticked on a page reaching the engine through the saved control file.

#include <cmath>
#include <filesystem>
#include <set>

#include "engine/setup/param_names.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Phase_Pattern_Params;
using engine::Run_Controls;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;
namespace fs = std::filesystem;

constexpr int Refinement = 104, Profile = 200;

class Refinement_Pages : public Editor_Test {
  protected:
    // The Refinement dialog with its Profile button pressed for phase 1, the page worked by
    // `page` (which must close it).
    void Work_Profile_Page(std::function<void()> page, bool ok = true) {
        scripts[Profile] = std::move(page);
        scripts[Refinement] = [ok] {
            winkit::Dlg_Press_Button(1271);
            winkit::Dlg_Press_Button(ok ? 1 : 2);
        };
        Editor_Button(1030);
    }
};

// Make_Codeword, Split_Codeword and the states, the job's other codewords all fixed.
TEST_F(Refinement_Pages, CodewordReadingsAndStates) {
    Start({});
    Reset_To_One_Phase_Job();
    Phase_Flags.Nat(1) = 2;
    auto& xl_code = engine::Atom_Arrays.xl_Code;
    xl_code(1, 1) = 21.0f;
    xl_code(2, 1) = 20.5f;
    Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 31.0f;
    struct Split_Case {
        float c;
        int n;
        float m;
    };
    for (const Split_Case& s : {Split_Case{-31.0f, 3, -1.0f}, Split_Case{21.0f, 2, 1.0f},
                                Split_Case{-21.0f, 2, -1.0f}, Split_Case{20.5f, 2, 0.5f},
                                Split_Case{29.6f, 3, 9.6f}, Split_Case{1.0f, 0, 1.0f}}) {
        int n = -9;
        float m = -9.0f;
        Split_Codeword(s.c, n, m);
        EXPECT_EQ(n, s.n) << s.c;
        EXPECT_NEAR(m, s.m, 1e-5) << s.c;
    }
    EXPECT_FLOAT_EQ(Make_Codeword(3, -1.0f), -31.0f);
    EXPECT_FLOAT_EQ(Make_Codeword(3, 0.0f), 30.0f);
    EXPECT_FLOAT_EQ(Make_Codeword(2, 0.5f), 20.5f);
    struct State_Case {
        float c;
        const char* state;
        int users;
    };
    for (const State_Case& s :
         {State_Case{0.0f, "fixed", -1}, State_Case{0.0009f, "fixed", -1},
          State_Case{0.0011f, "refin", -1}, State_Case{1.0005f, "refin", -1},
          State_Case{21.0f, "refco", 1}, State_Case{20.5f, "refco", 1},
          State_Case{-21.0f, "refco", 1}, State_Case{31.0f, "refin", 0},
          State_Case{41.0f, "refin", -1}}) {
        EXPECT_EQ(Get_Codeword_State(s.c), s.state) << s.c;
        EXPECT_EQ(Count_Codeword_Users(s.c), s.users) << s.c;
    }
    EXPECT_EQ(State_Colour("refco"), 255);
    EXPECT_EQ(State_Colour("refin"), 16711680);
    EXPECT_EQ(State_Colour("fixed"), 0);
}

// The tick and clear rules at OK, the cell colours, and a click on a value cell or on the box
// of an empty cell.
TEST_F(Refinement_Pages, BoxesTickAndClearAndColourTheirCells) {
    Open("fap");
    // fap: X (31) refined, U fixed; V given the number 41, held by no other item.
    auto& codes = Phase_Pattern_Params.Phase_Param_Codes;
    codes(1, 4, 1) = 411.0f;
    Work_Profile_Page([] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1381, 1, 1), 0);         // U fixed
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(1381, 1, 2));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1381, 1, 3), 16711680);  // V refined
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1378, 1, 1), 255);       // a = b: constrained
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1378, 1, 2));
        winkit::Dlg_Grid_User_Check(1381, 1, 2, true);  // U ticked: blue
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1381, 1, 1), 16711680);
        winkit::Dlg_Grid_User_Check(1381, 1, 4, false);  // V cleared: black
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1381, 1, 3), 0);
        winkit::Dlg_Grid_User_Check(1381, 1, 4, true);   // and ticked again: kept at OK
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1381, 1, 3), 16711680);
        winkit::Dlg_Grid_User_Check(1381, 1, 6, false);  // W stays cleared
        winkit::Dlg_Grid_Set_Current_Cell(1381, 1, 7);   // a value cell: nothing
        winkit::Dlg_User_Change(1381);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1381, 1, 7), 0);
        winkit::Dlg_Grid_Put_Text(1068, 1, 1, "");  // an empty cell: the box ticks, no colour
        winkit::Dlg_Grid_User_Check(1068, 1, 2, true);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1068, 1, 2));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1068, 1, 1), 0);
        winkit::Dlg_Grid_Put_Text(1068, 1, 1, "0.0");
        winkit::Dlg_Grid_User_Check(1381, 1, 10, false);  // X (refined) cleared
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_FLOAT_EQ(codes(1, 3, 1), 1.0f);    // newly ticked: the marker
    EXPECT_FLOAT_EQ(codes(1, 4, 1), 411.0f);  // ticked: kept
    EXPECT_FLOAT_EQ(codes(1, 5, 1), 0.0f);
    EXPECT_FLOAT_EQ(codes(1, 12, 1), 1.0f);
    EXPECT_TRUE(Job_Modified);
}

// OK on an unchanged page leaves the saved file as it was; Cancel stores nothing of the page.
TEST_F(Refinement_Pages, UnchangedOkAndCancelLeaveTheSavedFileAsItWas) {
    for (const char* example : {"fap", "garnet", "lamno3"}) {
        SCOPED_TRACE(example);
        Open(example);
        const std::string before = Save_As("before.zid");
        Work_Profile_Page([] { winkit::Dlg_Press_Button(1); });
        EXPECT_EQ(Save_As("after_ok.zid"), before);
        Work_Profile_Page(
            [] {
                for (int c : {2, 4, 6}) winkit::Dlg_Grid_User_Check(1381, 1, c, true);
                winkit::Dlg_Grid_Put_Text(1266, 1, 1, "7.5");
                winkit::Dlg_Press_Button(2);
            },
            false);
        EXPECT_EQ(Save_As("after_cancel.zid"), before);
    }
    // Cancel of the Refinement dialog keeps what a page stored (lamno3 refines U).
    ASSERT_GT(Phase_Pattern_Params.Phase_Param_Codes(1, 3, 1), 10.0f);
    Work_Profile_Page(
        [] {
            winkit::Dlg_Grid_User_Check(1381, 1, 2, false);
            winkit::Dlg_Press_Button(1);
        },
        false);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Codes(1, 3, 1), 0.0f);
}

// A cell without a number stops OK with the group's message; nothing of the page is stored,
// not even the groups read before it, and Cancel leaves the job as it was.
TEST_F(Refinement_Pages, UndefinedCellKeepsThePageOpen) {
    Open("fap");
    const float scale = Phase_Pattern_Params.Phase_Param_Values(1, 1, 1);
    ASSERT_NE(scale, 2.5f);
    Work_Profile_Page([this] {
        winkit::Dlg_Grid_Put_Text(1266, 1, 1, "2.5");
        winkit::Dlg_Grid_Put_Text(1378, 1, 5, "");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(Profile));
        EXPECT_EQ(boxes.back(), "Undefined Cell parameters");
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), scale);
    EXPECT_NEAR(Pattern_Block.Saved_Cell(1, 3, 1), 6.885867f, 1e-5);
}

// The dialog's own fields: shown from the job, stored at OK, not at Cancel.
TEST_F(Refinement_Pages, RefinementFieldsAndTabs) {
    Open("garnet");
    Run_Controls.Dum = 3;
    Pattern_Block.Iwg(1) = 3;  // weights from a WGHT record: no radio button
    Pattern_Block.Iwg(2) = 0;
    engine::Dimensions.Number_of_Patterns = 3;
    Phase_Flags.Nph = 2;
    scripts[Refinement] = [] {
        for (int p = 1; p <= 7; ++p) EXPECT_EQ(winkit::Dlg_Tab_Enabled(1051, p), p <= 3) << p;
        for (int f = 1; f <= 8; ++f) EXPECT_EQ(winkit::Dlg_Tab_Enabled(1093, f), f <= 2) << f;
        EXPECT_TRUE(winkit::Dlg_Get_Check(1059));
        EXPECT_FALSE(winkit::Dlg_Enabled(1041));
        winkit::Dlg_Put_Check(1059, false);
        winkit::Dlg_User_Change(1059);
        EXPECT_TRUE(winkit::Dlg_Enabled(1041));
        winkit::Dlg_Put_Combo(1041, 3);
        winkit::Dlg_Put_Integer(1045, 7);
        winkit::Dlg_Put_Text(1053, "0.50");
        winkit::Dlg_Put_Check(1213, true);
        winkit::Dlg_Put_Tab(1051, 2);
        winkit::Dlg_User_Change(1051);
        winkit::Dlg_Put_Check(1211, true);
        winkit::Dlg_User_Change(1211);
        winkit::Dlg_Put_Integer(1094, 4);
        winkit::Dlg_Put_Tab(1051, 1);
        winkit::Dlg_User_Change(1051);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("refinement_garnet")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1030);
    EXPECT_EQ(Run_Controls.Dum, 2);
    EXPECT_EQ(Run_Controls.NCY, 7);
    EXPECT_FLOAT_EQ(Run_Controls.R_pr, 0.5f);
    EXPECT_EQ(Run_Controls.Ias, 1);
    EXPECT_EQ(Pattern_Block.Iwg(1), 3);
    EXPECT_EQ(Pattern_Block.Iwg(2), 2);
    EXPECT_EQ(Pattern_Block.Ste(2), 4);
    scripts[Refinement] = [] {
        winkit::Dlg_Put_Integer(1045, 99);
        winkit::Dlg_Press_Button(2);
    };
    Editor_Button(1030);
    EXPECT_EQ(Run_Controls.NCY, 7);
}

// OK changes the job only where the user changed a field: unchanged, the status line stays
// without "(modified)" and a value with more digits than its field shows keeps them.
TEST_F(Refinement_Pages, OkWithNothingChangedLeavesTheJobUnmodified) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        bool modified;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a tab visited",
         [] {
             winkit::Dlg_Put_Tab(1093, 1);
             winkit::Dlg_User_Change(1093);
         },
         false},
        {"cycles", [] { winkit::Dlg_Put_Integer(1045, 17); }, true},
        {"relaxation", [] { winkit::Dlg_Put_Text(1052, "0.33"); }, true},
        {"ordering", [] { winkit::Dlg_Put_Check(Run_Controls.Ias == 0 ? 1213 : 1212, true); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("garnet");
        ASSERT_FALSE(Job_Modified);
        Run_Controls.Eps = 0.125f;  // shown as 0.13
        Run_Controls.R_gl = 0.8765f;
        const int cycles = Run_Controls.NCY;
        scripts[Refinement] = [&c] {
            c.edit();
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1030);
        EXPECT_EQ(Job_Modified, c.modified);
        EXPECT_EQ(winkit::Dialog_Status_Text(1), c.modified ? "garnet (modified)" : "garnet");
        EXPECT_EQ(Run_Controls.Eps, 0.125f);
        EXPECT_EQ(Run_Controls.R_gl, 0.8765f);
        if (std::string(c.name) != "cycles") {
            EXPECT_EQ(Run_Controls.NCY, cycles);
        }
        winkit::Close_Dialog_Window();
    }
}

// A phase of two patterns that contributes only to the second, with integrated intensities
// there: the Profile button reads "Intensities" and Micro-Structure is disabled; a
// profile-matching phase has no atoms.
TEST_F(Refinement_Pages, PhaseTabFollowsContributionsAndKinds) {
    Open("garnet");
    engine::Dimensions.Number_of_Patterns = 2;
    Pattern_Block.Phase_Contribution(1, 1) = 0;
    Pattern_Block.Phase_Contribution(1, 2) = 1;
    Pattern_Block.Irf(1, 2) = -4;
    Phase_Flags.Jbt(1) = -2;
    scripts[Refinement] = [] {
        EXPECT_FALSE(winkit::Dlg_Enabled(1190));
        EXPECT_TRUE(winkit::Dlg_Get_Check(1191));
        EXPECT_EQ(winkit::Dlg_Get_Text(1271), "Intensities");
        EXPECT_FALSE(winkit::Dlg_Enabled(1346));
        EXPECT_FALSE(winkit::Dlg_Enabled(1034));
        winkit::Dlg_Press_Button(2);
    };
    Editor_Button(1030);
}

struct Profile_Case {
    const char* name;
    int uni, npr;
    std::vector<std::string> fwhm_titles;  // the value columns of grid 1381
    std::vector<std::string> shape_titles;
    int first_disabled_shape_column;  // 9: none
};

class Profile_Layouts : public Refinement_Pages,
                        public ::testing::WithParamInterface<Profile_Case> {};

TEST_P(Profile_Layouts, ColumnsByDataKindAndProfileFunction) {
    const Profile_Case& c = GetParam();
    Open("fap");
    Pattern_Block.Uni(1) = c.uni;
    Pattern_Block.Phase_Npr(1, 1) = c.npr;
    Work_Profile_Page([&c] {
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1381), int(2 * c.fwhm_titles.size()));
        for (std::size_t k = 0; k < c.fwhm_titles.size(); ++k)
            EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1381, int(2 * k + 1)), c.fwhm_titles[k]);
        for (std::size_t k = 0; k < c.shape_titles.size(); ++k)
            EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1380, int(2 * k + 1)), c.shape_titles[k]);
        for (int col = 1; col <= 8; ++col)
            EXPECT_EQ(winkit::Dlg_Grid_Get_State(1380, 1, col) == winkit::Cell_Disabled,
                      col >= c.first_disabled_shape_column)
                << col;
        EXPECT_EQ(winkit::Dlg_Enabled(1104), c.uni != 1);
        EXPECT_EQ(winkit::Dlg_Enabled(1383), c.npr == 7 || c.npr == 12);
        winkit::Dlg_Put_Tab(1441, 1);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path(std::string("profile_") + c.name)));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Profile_Layouts,
    ::testing::Values(
        Profile_Case{"TimeOfFlight", 1, 9,
                     {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz"},
                     {"Extinc", "Abs1", "Abs2", " "}, 7},
        Profile_Case{"PseudoVoigt", 0, 7, {"U", "V", "W", "IG"}, {"X", "Y", "SZ", " "}, 7},
        Profile_Case{"Split", 0, 11,
                     {"Ul", "Vl", "Wl", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"},
                     {"Eta_0l", "X_l", "Eta_0r", "X_r "}, 9},
        Profile_Case{"Gaussian", 0, 0, {"U", "V", "W", "IG"}, {" ", " ", " ", " "}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef MARL_PROGRAM
using ondrel_test::Refined_Names;

// U, V and W ticked on the page of fap and the job saved with automatic numbering: the markers
// get fresh parameter numbers and the engine refines exactly those three more, under the names
// of their slots.
TEST_F(Refinement_Pages, TickedWidthsAreRefinedByTheEngine) {
    Open("fap");
    scripts[Refinement] = [] {
        winkit::Dlg_Put_Integer(1045, 1);
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1030);
    Save_As("before.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"before"}, winkit::Process_Mode::Hidden_Wait),
              0);
    const std::set<std::string> before = Refined_Names(console_test::Read_File("before.out"));
    ASSERT_FALSE(before.empty());

    Run_Controls.Aut_Flag = true;
    Work_Profile_Page([] {
        for (int c : {2, 4, 6}) winkit::Dlg_Grid_User_Check(1381, 1, c, true);
        winkit::Dlg_Press_Button(1);
    });
    const std::string saved = Save_As("ticked.zid");
    for (int slot : {3, 4, 5}) {
        const float c = Phase_Pattern_Params.Phase_Param_Codes(1, slot, 1);
        EXPECT_GE(std::fabs(c), 10.0f) << slot;  // numbered, not the marker
    }
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"ticked"}, winkit::Process_Mode::Hidden_Wait),
              0)
        << saved;
    std::set<std::string> expected = before;
    for (int slot : {3, 4, 5}) {
        std::string name;
        engine::Get_Phase_Param_Name(1, slot, 1, name);
        expected.insert(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(expected.size(), before.size() + 3);  // three names the job did not refine
    EXPECT_EQ(Refined_Names(console_test::Read_File("ticked.out")), expected);
}

// The wavelength of garnet on the instrumental page and a held background coefficient on the
// coefficient page, saved with automatic numbering: the engine refines those two more.
TEST_F(Refinement_Pages, TickedWavelengthAndBackgroundAreRefinedByTheEngine) {
    Open("garnet");
    Run_Controls.NCY = 1;
    // Every background coefficient of garnet is refined: the last one is held first.
    engine::Global_Params.Global_Param_Codes(19, 1) = 0.0f;
    Run_Controls.Aut_Flag = true;
    Save_As("before.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"before"}, winkit::Process_Mode::Hidden_Wait),
              0)
        << console_test::Read_File("before.out");
    const std::set<std::string> before = Refined_Names(console_test::Read_File("before.out"));
    ASSERT_FALSE(before.empty());
    scripts[131] = [] {
        winkit::Dlg_Grid_User_Check(1415, 1, 8, true);
        winkit::Dlg_Press_Button(1);
    };
    scripts[128] = [] {
        winkit::Dlg_Grid_User_Check(1042, 1, 12, true);
        winkit::Dlg_Press_Button(1);
    };
    scripts[Refinement] = [] {
        winkit::Dlg_Press_Button(1127);
        winkit::Dlg_Press_Button(1125);
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1030);
    const std::string saved = Save_As("ticked.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"ticked"}, winkit::Process_Mode::Hidden_Wait),
              0)
        << saved;
    std::set<std::string> expected = before;
    for (int slot : {9, 19}) {
        std::string name;
        engine::Get_Pattern_Param_Name(slot, 1, name);
        expected.insert(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(expected.size(), before.size() + 2);
    EXPECT_EQ(Refined_Names(console_test::Read_File("ticked.out")), expected)
        << console_test::Read_File("ticked.zid");
}

// A propagation vector given to the magnetic phase of LaMnO3 with its z component ticked: the
// engine refines that one component more, under its name.
TEST_F(Refinement_Pages, TickedPropagationVectorComponentIsRefinedByTheEngine) {
    Open("lamno3");
    Run_Controls.NCY = 1;
    Run_Controls.Aut_Flag = true;
    Save_As("before.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"before"}, winkit::Process_Mode::Hidden_Wait),
              0);
    const std::set<std::string> before = Refined_Names(console_test::Read_File("before.out"));
    ASSERT_FALSE(before.empty());
    scripts[170] = [] {
        winkit::Dlg_Put_Integer(1347, 1);
        winkit::Dlg_User_Change(1347);
        for (int c : {1, 3, 5}) winkit::Dlg_Grid_Put_Text(1349, 1, c, "0.0");
        winkit::Dlg_Grid_User_Check(1349, 1, 6, true);
        winkit::Dlg_Press_Button(1);
    };
    scripts[Refinement] = [] {
        winkit::Dlg_Put_Tab(1093, 2);
        winkit::Dlg_User_Change(1093);
        winkit::Dlg_Press_Button(1273);
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1030);
    ASSERT_EQ(Phase_Flags.Nvk(2), 1);
    const std::string saved = Save_As("ticked.zid");
    EXPECT_GE(std::fabs(Phase_Flags.Kvec_Codes(2, 3, 1)), 10.0f);  // numbered, not the marker
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"ticked"}, winkit::Process_Mode::Hidden_Wait),
              0)
        << saved;
    std::string name;
    engine::Get_PVK_Param_Name(2, 1, 3, name);
    std::set<std::string> expected = before;
    expected.insert(name.substr(0, name.find_last_not_of(' ') + 1));
    EXPECT_EQ(expected.size(), before.size() + 1);
    EXPECT_EQ(Refined_Names(console_test::Read_File("ticked.out")), expected) << saved;
}
#endif

}  // namespace

namespace {

// Every page the Refinement dialog opens on the example jobs, closed with OK unchanged, leaves
// the saved control file as it was.
TEST_F(Refinement_Pages, EveryPageClosedWithOkUnchangedLeavesTheFileAsItWas) {
    struct Page {
        int button, dialog;
    };
    const Page pages[] = {{1125, 127}, {1125, 128}, {1127, 131}, {1126, 132}, {1273, 170},
                          {1271, 200}, {1271, 194}, {1346, 198}, {1383, 199}, {1396, 172}};
    for (const char* example : {"fap", "garnet", "lamno3"}) {
        Open(example);
        const std::string before = Save_As("before.zid");
        for (int phase = 1; phase <= Phase_Flags.Nph; ++phase)
            for (const Page& page : pages) {
                SCOPED_TRACE(std::string(example) + " phase " + std::to_string(phase) +
                             " dialog " + std::to_string(page.dialog));
                bool opened = false;
                scripts[page.dialog] = [&opened] {
                    opened = true;
                    winkit::Dlg_Press_Button(1);
                };
                scripts[Refinement] = [&page, phase] {
                    winkit::Dlg_Put_Tab(1093, phase);
                    winkit::Dlg_User_Change(1093);
                    if (winkit::Dlg_Enabled(page.button)) winkit::Dlg_Press_Button(page.button);
                    winkit::Dlg_Press_Button(1);
                };
                Editor_Button(1030);
                scripts.erase(page.dialog);
                if (opened) {
                    EXPECT_EQ(Save_As("after.zid"), before);
                }
            }
    }
}

}  // namespace

namespace {

// Values typed on a page, then one refused in a later field: the box, Cancel on the page and on
// the Refinement dialog, then Save: the file is the one saved before, byte for byte (the page
// stored none of the values it read before the refused one).
class Refused_Then_Cancelled : public ondrel_test::Editor_Test {};

TEST_F(Refused_Then_Cancelled, TheSavedFileIsAsItWas) {
    const struct {
        const char* name;
        int button, page;
        std::function<void()> type;
    } cases[] = {
        // Scale 1.0 typed as 2.0, cell a 9.371724 as 9.4, U refused.
        {"profile page", 1271, Profile,
         [] {
             winkit::Dlg_Grid_Put_Text(1266, 1, 1, "2.0");
             winkit::Dlg_Grid_Put_Text(1378, 1, 1, "9.4");
             winkit::Dlg_Grid_Put_Text(1381, 1, 1, "1+5");
         }},
        // Point 1 moved from 15 to 16, the counts of point 2 refused.
        {"background points", 1125, 127,
         [] {
             winkit::Dlg_Grid_Put_Text(1201, 1, 1, "16");
             winkit::Dlg_Grid_Put_Text(1201, 2, 2, "2*0.4");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open("fap");
        const std::string before = Save_As("before.zid");
        boxes.clear();
        bool stayed = false;
        scripts[c.page] = [&] {
            c.type();
            winkit::Dlg_Press_Button(1);
            stayed = winkit::Dlg_Open(c.page);
            winkit::Dlg_Press_Button(2);
        };
        scripts[Refinement] = [&c] {
            winkit::Dlg_Press_Button(c.button);
            winkit::Dlg_Press_Button(2);
        };
        Editor_Button(1030);
        EXPECT_TRUE(stayed);
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.front().find("is not a number"), std::string::npos) << boxes.front();
        EXPECT_FALSE(Job_Modified);
        EXPECT_EQ(Save_As("after.zid"), before);
        scripts.clear();
        winkit::Close_Dialog_Window();
    }
}

}  // namespace
