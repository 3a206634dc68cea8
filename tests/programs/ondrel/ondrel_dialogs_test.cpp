// The dialogs opened from the editor's pages and from the main dialog, closed with OK: with
// nothing entered the job stays as it was (not "(modified)", nothing new to save, no value
// taken back from a field that shows it rounded); one change entered marks it modified.

#include "ondrel_dialogs.h"

#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "engine/storage/data_model.h"
#include "engine/storage/phase_table.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using ondrel_test::Editor_Test;

constexpr int Refinement = 104, Constraints = 129, Constraint_Choice = 246;
constexpr int Refine_All = 1342, Fix_All = 1343, Refine_Positions = 1269;

// One change on a page of refine boxes: Fix All, or Refine All where nothing was refined.
void Refine_Or_Fix(int refine_button = Refine_All) {
    const std::vector<std::string> shown = winkit::Dlg_Entered_Values();
    winkit::Dlg_Press_Button(Fix_All);
    if (winkit::Dlg_Entered_Values() == shown) winkit::Dlg_Press_Button(refine_button);
    EXPECT_NE(winkit::Dlg_Entered_Values(), shown) << "the edit changed nothing on the page";
}

void Atom_Edit() {
    Refine_Or_Fix(Refine_Positions);
}

void Put_Text(int id, const char* text) {
    winkit::Dlg_Put_Text(id, text);
}

// How the table reaches a dialog: a button of the main dialog, and in the dialog `parent`
// (none when 0) the steps `open` that open it; the parent is then cancelled, so whatever is
// marked comes of the dialog's own OK.
struct Sub_Dialog {
    const char* name;
    const char* example;
    std::function<void()> prepare;
    int main_button = 0, parent = 0;
    std::function<void()> open;
    int dialog = 0;
    std::function<void()> edit;
    // A value of the job that the dialog shows with fewer digits (null when none is set).
    std::function<float&()> fine;
    float fine_value = 0.0f;
};

// From the Refinement dialog: the tab of `phase` shown (0: the first tab as it opens), then
// `button`.
std::function<void()> From_Refinement(int button, int phase = 0) {
    return [button, phase] {
        if (phase > 0) {
            winkit::Dlg_Put_Tab(1093, phase);
            winkit::Dlg_User_Change(1093);
        }
        winkit::Dlg_Press_Button(button);
    };
}

std::function<void()> Press(int button) {
    return [button] { winkit::Dlg_Press_Button(button); };
}

void Nothing() {}

// Garnet's phase as a rigid-body phase the page shows as it is: a free atom O, then a block C of
// two atoms, both holding the block's centre (slots 12 to 14) and angles (7, 8, 15).
void Rigid_Phase() {
    Phase_Flags.Jbt(1) = 4;
    ASSERT_TRUE(engine::Resize_Phase_Atoms(1, 3));
    auto& aa = engine::Atom_Arrays;
    const char* labels[] = {"O", "C1", "C2"};
    for (int a = 1; a <= 3; ++a) {
        aa.Atom_Label(a) = labels[a - 1];
        aa.Atom_Type(a) = a == 1 ? "O" : "C";
        for (int s = 1; s <= engine::NAT_P; ++s) aa.xl(a, s) = aa.xl_Code(a, s) = 0.0f;
        aa.xl(a, 1) = 0.125f * float(a);
        aa.xl(a, 4) = 0.5f;
        aa.xl(a, 5) = 1.0f;
        aa.xl(a, 9) = 1.5f;
        aa.xl(a, 10) = 90.0f;
        aa.xl(a, 11) = 180.0f * float(a - 1);
        const int slots[6] = {12, 13, 14, 7, 8, 15};
        const float block[6] = {0.25f, 0.5f, 0.75f, 10.0f, 20.0f, 30.0f};
        for (int k = 0; k < 6; ++k) aa.xl(a, slots[k]) = a == 1 ? 0.0f : block[k];
    }
}

// Garnet's phase given by three symmetry modes of two polarisation vectors.
std::string Mode_Job(const std::string& garnet) {
    std::string text = garnet;
    const std::string flags = "   6   0   0   0   0   0   0      0.0000   0   0";
    const std::string last = "                201.00   211.00   221.00   231.00     0.00\n";
    if (text.find(flags) == std::string::npos || text.find(last) == std::string::npos) return {};
    text.replace(text.find(flags), flags.size(),
                 "   6   0   0   6   0   0   3      0.0000   0   0");
    text.insert(text.find(last) + last.size(),
                "V_MODES 2\n"
                "  1 Y      GM1+   0.3 0.1 0.0 1.0\n"
                "  2 O      GM1+   0.0 0.2 0.4 1.0\n"
                "A_MODES 3 1 0 1\n"
                "A1_GM1+  0.25 0.0\n"
                "A2_GM1+  0.15 0.0\n"
                "A3_GM1+  0.05 0.0\n");
    return text;
}

std::vector<Sub_Dialog> Sub_Dialogs() {
    return {
        {"simulated annealing", "garnet", Nothing, 1002, General_Dialog,
         [] {
             winkit::Dlg_Put_Check(1003, true);
             winkit::Dlg_User_Change(1003);
             winkit::Dlg_Press_Button(1040);
         },
         Annealing_Dialog, [] { winkit::Dlg_Put_Check(1219, !winkit::Dlg_Get_Check(1219)); },
         []() -> float& { return Run_Controls.T_ini; }, 1.23456f},
        {"pattern data", "garnet", Nothing, 1004, Patterns_Dialog, Press(1022), 300,
         [] { Put_Text(1165, "25.5"); }, []() -> float& { return Pattern_Block.Thmin(1); },
         24.012345f},
        {"background", "garnet", Nothing, 1004, Patterns_Dialog, Press(1133), 118,
         [] { Put_Text(1180, "75.25"); }, []() -> float& { return Pattern_Block.Bkpos(1); },
         90.12345f},
        {"excluded regions", "lamno3", Nothing, 1004, Patterns_Dialog, Press(1134), 119,
         [] { winkit::Dlg_Grid_Put_Text(1182, 1, 2, "7.5"); },
         []() -> float& { return Pattern_Block.Excl_High(2, 1); }, 180.004567f},
        {"geometry", "garnet", Nothing, 1004, Patterns_Dialog, Press(1039), 302,
         [] { Put_Text(1037, "40.0"); }, []() -> float& { return Pattern_Block.AsyLim(1); },
         30.123456f},
        {"scattering sets", "garnet", Nothing, 1004, Patterns_Dialog, Press(1129), 122,
         [] {
             winkit::Dlg_Put_Check(1189, true);
             winkit::Dlg_Put_Integer(1186, 1);
             winkit::Dlg_User_Change(1189);
             winkit::Dlg_Grid_Put_Text(1193, 1, 1, "FE");
             winkit::Dlg_Grid_Put_Text(1193, 1, 2, "0.954");
         },
         nullptr, 0.0f},
        {"contributions", "lamno3", [] { Phase_Flags.More(1) = 1; }, 1005, Phases_Dialog,
         Press(1283), 168, [] { Put_Text(1309, "0.75"); },
         []() -> float& { return Pattern_Block.Brind(1, 1); }, 1.0004567f},
        {"symmetry", "garnet", Nothing, 1005, Phases_Dialog, Press(1232), 148,
         [] { Put_Text(1233, "P 21 21 21"); }, nullptr, 0.0f},
        {"constraints", "garnet", Nothing, 1457, 0, Nothing, Constraints,
         [] {
             winkit::Dlg_Put_Tab(1443, 2);
             for (const auto& e : winkit::Dlg_Tree_Items(1448))
                 if (e.text.rfind("Occ_Al3", 0) == 0) winkit::Dlg_Tree_Select(1448, e.item);
             winkit::Dlg_Press_Button(1453);
         },
         nullptr, 0.0f},
        {"background coefficients", "garnet", Nothing, 1030, Refinement, From_Refinement(1125), 128,
         [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"background points", "fap", Nothing, 1030, Refinement, From_Refinement(1125), 127,
         [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"instrumental", "fap", Nothing, 1030, Refinement, From_Refinement(1127), 131,
         [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"micro-absorption", "fap", Nothing, 1030, Refinement, From_Refinement(1126), 132,
         [] {
             winkit::Dlg_Put_Check(1344, !winkit::Dlg_Get_Check(1344));
             winkit::Dlg_User_Change(1344);
         },
         nullptr, 0.0f},
        {"propagation vectors", "lamno3",
         [] {
             Phase_Flags.Nvk(2) = 2;
             Phase_Flags.Nvk_Sign(2) = "Y";
         },
         1030, Refinement, From_Refinement(1273, 2), 170, [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"profile", "garnet", Nothing, 1030, Refinement, From_Refinement(1271), Profile_Page,
         [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"integrated intensities", "fap", [] { Pattern_Block.Irf(1, 1) = 4; }, 1030, Refinement,
         From_Refinement(1271), 194, [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"microstructure", "garnet", Nothing, 1030, Refinement, From_Refinement(1346), 198,
         [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"hkl shifts", "fap",
         [] {
             // Shifts are written on the phase's second line of flags.
             Phase_Flags.More(1) = 1;
             Phase_Flags.Sol(1) = 1;
             Phase_Flags.ModS(1) = 102;
         },
         1030, Refinement, From_Refinement(1383), 199, [] { Refine_Or_Fix(); }, nullptr, 0.0f},
        {"further parameters", "fap",
         [] {
             Phase_Flags.Furth(1) = 2;
             for (int n = 1; n <= 2; ++n) {
                 Phase_Flags.Phase_Param_Names(1, 97 + n) = "T" + std::to_string(n);
                 engine::Phase_Pattern_Params.Phase_Param_Values(1, 97 + n, 1) = float(n);
             }
         },
         1030, Refinement, From_Refinement(1396), 172, [] { Refine_Or_Fix(); },
         []() -> float& { return engine::Phase_Pattern_Params.Phase_Param_Values(1, 98, 1); },
         1.000012345f},
        {"nuclear atoms", "garnet", Nothing, 1030, Refinement, From_Refinement(1034, 1), 174,
         Atom_Edit, nullptr, 0.0f},
        {"magnetic atoms", "lamno3", Nothing, 1030, Refinement, From_Refinement(1034, 2), 178,
         Atom_Edit, nullptr, 0.0f},
        {"rigid bodies", "garnet", Rigid_Phase, 1030, Refinement, From_Refinement(1034, 1), 167,
         Atom_Edit, []() -> float& { return engine::Atom_Arrays.xl(1, 1); }, 0.1234567f},
        {"conical atoms", "lamno3", [] { Phase_Flags.Jbt(2) = 5; }, 1030, Refinement,
         From_Refinement(1034, 2), 183, Atom_Edit, nullptr, 0.0f},
        {"symmetry modes", "modes", Nothing, 1030, Refinement, From_Refinement(1034, 1), 115,
         Atom_Edit, nullptr, 0.0f},
        {"nuclear and magnetic atoms", "lamno3", [] { Phase_Flags.Jbt(2) = 10; }, 1030, Refinement,
         From_Refinement(1034, 2), 185, Atom_Edit, nullptr, 0.0f},
        {"modulated atoms", "lamno3", [] { Phase_Flags.Jbt(2) = 15; }, 1030, Refinement,
         From_Refinement(1034, 2), 189, Atom_Edit, nullptr, 0.0f},
    };
}

class Sub_Dialogs_OK : public Editor_Test {
  protected:
    void Open_Job(const std::string& example) {
        if (example != "modes") {
            Open(example);
            return;
        }
        Copy_Example("garnet");
        const std::string text = Mode_Job(console_test::Read_File("garnet.zid"));
        ASSERT_FALSE(text.empty());
        console_test::Write_File("modes.zid", text);
        Start({"modes.zid"});
        ASSERT_EQ(Phase_Flags.N_Amplitudes(1), 3) << (boxes.empty() ? "" : boxes.back());
    }

    // The dialog closed with OK, after the edit when `edited`; false when it was not shown.
    bool Work(const Sub_Dialog& s, bool edited) {
        bool shown = false;
        scripts.clear();
        scripts[s.dialog] = [&] {
            shown = true;
            if (edited) s.edit();
            winkit::Dlg_Press_Button(1);
        };
        if (s.dialog == Constraints)
            scripts[Constraint_Choice] = [] {
                winkit::Dlg_Put_Text(1444, "-0.5");
                winkit::Dlg_Press_Button(1);
            };
        if (s.parent != 0)
            scripts[s.parent] = [&s] {
                s.open();
                winkit::Dlg_Press_Button(2);
            };
        Editor_Button(s.main_button);
        return shown;
    }

    // The first line where the two texts differ, empty when they are the same.
    static std::string First_Difference(const std::string& a, const std::string& b) {
        std::istringstream in_a(a), in_b(b);
        std::string line_a, line_b;
        for (int n = 1;; ++n) {
            const bool more_a = bool(std::getline(in_a, line_a));
            const bool more_b = bool(std::getline(in_b, line_b));
            if (!more_a && !more_b) return {};
            if (more_a != more_b || line_a != line_b)
                return "line " + std::to_string(n) + ": \"" + line_a + "\" for \"" + line_b + "\"";
        }
    }

    static bool Marked() {
        return winkit::Dialog_Status_Text(1).find("(modified)") != std::string::npos;
    }
};

TEST_F(Sub_Dialogs_OK, UnchangedLeavesTheJobUnmodifiedAndOneChangeMarksIt) {
    for (const Sub_Dialog& s : Sub_Dialogs()) {
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (edited ? ", one change" : ", unchanged"));
            Open_Job(s.example);
            s.prepare();
            const std::string before = Save_As("before.zid");
            ASSERT_FALSE(Job_Modified);
            float kept = 0.0f;
            if (s.fine && !edited) {
                kept = s.fine();
                s.fine() = s.fine_value;
            }
            ASSERT_TRUE(Work(s, edited));
            EXPECT_EQ(Job_Modified, edited);
            EXPECT_EQ(Marked(), edited) << winkit::Dialog_Status_Text(1);
            if (!edited) {
                if (s.fine) {
                    EXPECT_EQ(s.fine(), s.fine_value);
                    s.fine() = kept;
                }
                EXPECT_EQ(First_Difference(Save_As("after.zid"), before), "");
            }
            winkit::Close_Dialog_Window();
        }
    }
}

// A page that stores what it shows, OK'd after one change elsewhere on it, takes back only what
// was changed: a grid cell left alone keeps every digit of its value, which it shows rounded.
TEST_F(Sub_Dialogs_OK, ACellLeftAloneKeepsItsDigitsWhenAnotherChanges) {
    const std::set<std::string> apart = {"excluded regions", "further parameters", "rigid bodies"};
    int worked = 0;
    for (const Sub_Dialog& s : Sub_Dialogs()) {
        if (!apart.count(s.name)) continue;
        SCOPED_TRACE(s.name);
        ++worked;
        Open_Job(s.example);
        s.prepare();
        s.fine() = s.fine_value;
        ASSERT_TRUE(Work(s, true));
        EXPECT_TRUE(Job_Modified);
        EXPECT_EQ(s.fine(), s.fine_value);
        winkit::Close_Dialog_Window();
    }
    EXPECT_EQ(worked, 3);
}

}  // namespace

namespace {

using ondrel_test::Editor_Test;

class Stored_On_The_Way : public Editor_Test {
  protected:
    // Garnet with a second pattern its phase contributes to, the special controls of the phase
    // shown, and a Brindley coefficient with more digits than its field shows.
    void Open_Two_Patterns() {
        Open("garnet");
        engine::Dimensions.Number_of_Patterns = 2;
        engine::Pattern_Block.Phase_Contribution(1, 2) = 1;
        engine::Phase_Flags.More(1) = 1;
        engine::Pattern_Block.Brind(1, 1) = 1.0004567f;  // shown as 1.000
    }
    // The contribution dialog worked by `page`, the Phases dialog then cancelled.
    void Work_Contributions(std::function<void()> page) {
        scripts[168] = std::move(page);
        scripts[Phases_Dialog] = [] {
            winkit::Dlg_Press_Button(1283);
            winkit::Dlg_Press_Button(2);
        };
        Editor_Button(1005);
    }
    static void Show_Page(int j) {
        winkit::Dlg_Put_Tab(1170, j);
        winkit::Dlg_User_Change(1170);
    }
};

// A change of page stores the page left, which Cancel keeps: the job is modified only when that
// page changed, and a value the user left alone keeps its digits.
TEST_F(Stored_On_The_Way, ContributionPageLeftThenCancelled) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "page 1 edited" : "page 1 as shown");
        Open_Two_Patterns();
        Work_Contributions([edited] {
            if (edited) winkit::Dlg_Put_Text(1309, "0.5");
            Show_Page(2);
            winkit::Dlg_Press_Button(2);
        });
        EXPECT_EQ(Job_Modified, edited);
        EXPECT_EQ(engine::Pattern_Block.Brind(1, 1), edited ? 0.5f : 1.0004567f);
        winkit::Close_Dialog_Window();
    }
}

// Back on a page stored on the way, the value typed over the stored one is what OK stores.
TEST_F(Stored_On_The_Way, ContributionPageEditedAgainAfterItWasStored) {
    Open_Two_Patterns();
    Work_Contributions([] {
        winkit::Dlg_Put_Text(1309, "0.5");
        Show_Page(2);
        Show_Page(1);
        EXPECT_EQ(winkit::Dlg_Get_Text(1309), "0.500");
        winkit::Dlg_Put_Text(1309, "1.000");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(Job_Modified);
    EXPECT_EQ(engine::Pattern_Block.Brind(1, 1), 1.0f);
}

// The weight field of the Patterns dialog: left alone it keeps every digit of the weight and the
// job unmodified; a new weight marks the job modified.
TEST_F(Stored_On_The_Way, PatternWeight) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "weight entered" : "weight as shown");
        Open("garnet");
        engine::Run_Controls.Single_Pattern_Form = false;
        engine::Pattern_Block.W_PAT(1) = 0.1234567f;  // shown as 0.1235
        scripts[Patterns_Dialog] = [edited] {
            ASSERT_TRUE(winkit::Dlg_Enabled(1132));
            if (edited) winkit::Dlg_Put_Text(1132, "0.5");
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1004);
        EXPECT_EQ(Job_Modified, edited);
        EXPECT_EQ(engine::Pattern_Block.W_PAT(1), edited ? 0.5f : 0.1234567f);
        winkit::Close_Dialog_Window();
    }
}

// A weight that is no number in 0 to 1, a slip just above 1 too, is refused at OK and at every
// move to another pattern with a message that names the range and the field by its label:
// nothing is stored,
// the dialog stays at its pattern, and the job stays unmodified.
TEST_F(Stored_On_The_Way, APatternWeightOutsideItsRangeIsRefused) {
    const struct {
        const char* typed;
        std::string message;
    } cases[] = {
        {"2.5",
         "The weight of a pattern lies from 0 to 1: 2.5 in the field Weight of the pattern was "
         "not stored, correct the value"},
        {"1.00009",
         "The weight of a pattern lies from 0 to 1: 1.00009 in the field Weight of the pattern "
         "was not stored, correct the value"},
        {"-0.1",
         "The weight of a pattern lies from 0 to 1: -0.1 in the field Weight of the pattern was "
         "not stored, correct the value"},
        {"heavy",
         "Wrong or empty numerical value in the field Weight of the pattern: nothing was "
         "stored, correct the value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Open_Two_Patterns();
        engine::Run_Controls.Single_Pattern_Form = false;
        engine::Pattern_Block.W_PAT(1) = 0.75f;
        boxes.clear();
        bool stayed = true;
        scripts[Patterns_Dialog] = [&] {
            winkit::Dlg_Put_Text(1132, c.typed);
            for (int button : {1140, 1141, 1138, 1139, 1}) {
                winkit::Dlg_Press_Button(button);
                stayed = stayed && winkit::Dlg_Get_Text(1035) == "Pattern: 1/2";
            }
            winkit::Dlg_Press_Button(2);
        };
        Editor_Button(1004);
        EXPECT_TRUE(stayed);
        // A word that is no number is refused by the field first, which names it.
        std::vector<std::string> page_boxes;
        for (const std::string& b : boxes)
            if (b.rfind("The word heavy in the field ", 0) != 0) page_boxes.push_back(b);
        EXPECT_EQ(boxes.size(), page_boxes.size() * (c.typed == std::string("heavy") ? 2 : 1));
        ASSERT_EQ(page_boxes.size(), 5u);
        for (const std::string& b : page_boxes) EXPECT_EQ(b, c.message);
        EXPECT_FALSE(Job_Modified);
        EXPECT_EQ(engine::Pattern_Block.W_PAT(1), 0.75f);
        EXPECT_EQ(engine::Dimensions.Number_of_Patterns, 2);
        winkit::Close_Dialog_Window();
    }
}

// What the geometry dialog and the background-points page store at once stays through a Cancel
// and marks the job modified when it changed the job: the geometry chosen, the points a
// background file brings.
TEST_F(Stored_On_The_Way, GeometryChosenThenCancelled) {
    for (const bool other : {false, true}) {
        SCOPED_TRACE(other ? "another geometry" : "the same geometry");
        Open("garnet");
        ASSERT_EQ(engine::Pattern_Block.Ilo(1), 0);
        scripts[302] = [other] {
            winkit::Dlg_Put_Combo(1114, other ? 4 : 1);  // transmission (2) or as it was
            winkit::Dlg_User_Change(1114);
            winkit::Dlg_Press_Button(2);
        };
        scripts[Patterns_Dialog] = [] {
            winkit::Dlg_Press_Button(1039);
            winkit::Dlg_Press_Button(2);
        };
        Editor_Button(1004);
        EXPECT_EQ(Job_Modified, other);
        EXPECT_EQ(engine::Pattern_Block.Ilo(1), other ? 2 : 0);
        winkit::Close_Dialog_Window();
    }
}

TEST_F(Stored_On_The_Way, BackgroundFileReadThenCancelled) {
    Open("fap");
    console_test::Write_File(scratch_.path() / "points.bgr", "20.0 100.0\n40.0 50.0\n");
    open_names = {(scratch_.path() / "points.bgr").string()};
    scripts[127] = [] {
        winkit::Dlg_Press_Button(1506);
        winkit::Dlg_Press_Button(2);
    };
    scripts[Refinement] = [] {
        winkit::Dlg_Press_Button(1125);
        winkit::Dlg_Press_Button(2);
    };
    Editor_Button(1030);
    EXPECT_TRUE(Job_Modified);
    EXPECT_EQ(engine::Pattern_Block.Bkg_Pos(2, 1), 40.0f);
}

}  // namespace
