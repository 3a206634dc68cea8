// The Constraints dialog: the relations it lists against the job's codewords grouped by
// parameter number, and New, Modify, Add and Delete reaching the codewords and the saved file.

#include "ondrel_constraints.h"

#include <cmath>
#include <map>
#include <set>

#include "engine/setup/param_names.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "ondrel_codewords.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Phase_Flags;
using engine::Run_Controls;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;
namespace fs = std::filesystem;

constexpr int Constraints = 129, Choice = 246, Tabs = 1443;
constexpr int Trees[4] = {1446, 1448, 1447, 1445};

// The number after "Factor:" in a label.
std::string factor_text(const std::string& label) {
    const auto at = label.find("Factor:");
    if (at == std::string::npos) return {};
    std::string s = label.substr(at + 7);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The text before its "Factor:", without the blanks before that.
std::string before_factor(const std::string& s) {
    return std::string(quarnel::Trimmed(std::string_view(s).substr(0, s.find("Factor:"))));
}

struct Job_Item {
    std::string name;
    int kind = 0;  // 0 glb, 1 xl, 2 par, 3 nvk
    float code = 0.0f;
};

// Every item of the job with its codeword, read straight from the engine's arrays.
std::vector<Job_Item> job_items() {
    std::vector<Job_Item> items;
    std::string name;
    const int patterns = engine::Dimensions.Number_of_Patterns;
    for (int k = 1; k <= patterns; ++k)
        for (int s = 1; s <= engine::NGL; ++s) {
            engine::Get_Pattern_Param_Name(s, k, name);
            items.push_back({name, 0, engine::Global_Params.Global_Param_Codes(s, k)});
        }
    int first = 0;
    for (int p = 1; p <= Phase_Flags.Nph; ++p) {
        for (int a = first + 1; a <= first + Phase_Flags.Nat(p); ++a)
            for (int s = 1; s <= engine::NAT_P; ++s) {
                engine::Get_Atom_Param_Name(a, s, p, name);
                items.push_back({name, 1, engine::Atom_Arrays.xl_Code(a, s)});
            }
        first += Phase_Flags.Nat(p);
        for (int g = 1; g <= Phase_Flags.Nvk(p); ++g)
            for (int c = 1; c <= 3; ++c) {
                engine::Get_PVK_Param_Name(p, g, c, name);
                items.push_back({name, 3, Phase_Flags.Kvec_Codes(p, c, g)});
            }
    }
    for (int k = 1; k <= patterns; ++k)
        for (int p = 1; p <= Phase_Flags.Nph; ++p)
            for (int s = 1; s <= engine::MPAR; ++s) {
                engine::Get_Phase_Param_Name(p, s, k, name);
                items.push_back({name, 2, engine::Phase_Pattern_Params.Phase_Param_Codes(p, s, k)});
            }
    for (auto& item : items) item.name.erase(item.name.find_last_not_of(' ') + 1);
    return items;
}

using Groups = std::set<std::set<std::string>>;

// The names of the items that share a parameter number, for the groups that hold an item of
// the kind.
Groups shared_groups(int kind) {
    std::map<int, std::set<std::string>> by_number;
    std::map<int, bool> of_kind;
    for (const Job_Item& item : job_items()) {
        const int n = int(std::fabs(item.code) / 10.0f);
        if (n == 0) continue;
        by_number[n].insert(item.name);
        if (item.kind == kind) of_kind[n] = true;
    }
    Groups groups;
    for (const auto& [n, names] : by_number)
        if (names.size() >= 2 && of_kind[n]) groups.insert(names);
    return groups;
}

// The groups a tree shows: each relation with its members.
Groups tree_groups(int tree) {
    std::map<int, std::set<std::string>> by_relation;
    for (const winkit::Tree_Entry& e : winkit::Dlg_Tree_Items(tree))
        by_relation[e.parent == 0 ? e.item : e.parent].insert(before_factor(e.text));
    Groups groups;
    for (const auto& [r, names] : by_relation) groups.insert(names);
    return groups;
}

class Constraints_Dialog : public Editor_Test {
  protected:
    void Work(std::function<void()> dialog) {
        scripts[Constraints] = std::move(dialog);
        Editor_Button(1457);
    }
    // The trees of the four pages as the dialog shows them, against the job's own grouping.
    void Expect_Trees_Match_The_Codewords(const std::string& picture, int picture_tab = 2) {
        std::array<Groups, 4> shown, expected;
        Work([&] {
            for (int k = 0; k < 4; ++k) shown[std::size_t(k)] = tree_groups(Trees[k]);
            if (!picture.empty()) {
                winkit::Dlg_Put_Tab(Tabs, picture_tab);
                const int tree = Trees[picture_tab - 1];
                for (const auto& e : winkit::Dlg_Tree_Items(tree))
                    if (e.parent == 0) winkit::Dlg_Tree_Set_Expanded(tree, e.item, true);
                EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path(picture)));
                ondrel_test::Expect_Sound_Layout();
            }
            winkit::Dlg_Press_Button(2);
        });
        for (int k = 0; k < 4; ++k) expected[std::size_t(k)] = shared_groups(k);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(shown[std::size_t(k)], expected[std::size_t(k)]) << k;
    }
    // Opposite vectors included for the magnetic phase of LaMnO3 with kz refined.
    static void Give_Lamno_A_Vector() {
        Phase_Flags.Nvk(2) = 2;
        Phase_Flags.Nvk_Sign(2) = "Y";
        for (int c = 1; c <= 3; ++c) {
            Phase_Flags.Kvec_Values(2, c, 1) = c == 3 ? 0.5f : 0.0f;
            Phase_Flags.Kvec_Values(2, c, 2) = c == 3 ? -0.5f : 0.0f;
            Phase_Flags.Kvec_Codes(2, c, 1) = Phase_Flags.Kvec_Codes(2, c, 2) = 0.0f;
        }
        Phase_Flags.Kvec_Codes(2, 3, 1) = 1.0f;
        Run_Controls.Aut_Flag = true;
    }
};

TEST_F(Constraints_Dialog, GarnetRelationsAreTheSharedCodewords) {
    Open("garnet");
    // Two global parameters bound, the second with the opposite factor.
    std::vector<int> refined;
    for (int s = 1; s <= engine::NGL; ++s)
        if (std::fabs(engine::Global_Params.Global_Param_Codes(s, 1)) >= 10.0f)
            refined.push_back(s);
    ASSERT_GE(refined.size(), 2u);
    engine::Global_Params.Global_Param_Codes(refined[1], 1) =
        -engine::Global_Params.Global_Param_Codes(refined[0], 1);
    Expect_Trees_Match_The_Codewords("constraints_garnet");
    EXPECT_FALSE(shared_groups(0).empty());
    EXPECT_FALSE(shared_groups(1).empty());
}

TEST_F(Constraints_Dialog, LamnoRelationsAcrossPhases) {
    Open("lamno3");
    Expect_Trees_Match_The_Codewords("");
    EXPECT_FALSE(shared_groups(2).empty());
}

// A vector with its opposite included: its refined component forms a relation with the same
// component of the opposite vector, listed with the opposite factor.
TEST_F(Constraints_Dialog, OppositeVectorsFormRelations) {
    Open("lamno3");
    Give_Lamno_A_Vector();
    Expect_Trees_Match_The_Codewords("constraints_vectors", 4);
    Work([] {
        EXPECT_TRUE(winkit::Dlg_Tab_Enabled(Tabs, 4));
        const auto items = winkit::Dlg_Tree_Items(Trees[3]);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1].parent, items[0].item);
        EXPECT_EQ(items[1].item, 1001);
        EXPECT_EQ(factor_text(items[1].text), "-1.0000") << items[1].text;
        EXPECT_EQ(factor_text(items[0].text), "1.0000") << items[0].text;
        EXPECT_EQ(items[1].text.find("Factor:"), 27u);
        EXPECT_EQ(items[0].text.find("Factor:"), 29u);
        winkit::Dlg_Press_Button(2);
    });
}

TEST_F(Constraints_Dialog, NoVectorsDisableTheirPage) {
    Open("garnet");
    Work([] {
        EXPECT_FALSE(winkit::Dlg_Tab_Enabled(Tabs, 4));
        EXPECT_TRUE(winkit::Dlg_Tree_Items(Trees[3]).empty());
        winkit::Dlg_Press_Button(2);
    });
}

// Modify writes only the multiplier; the parameter choice is locked on the item.
TEST_F(Constraints_Dialog, ModifyChangesOnlyTheMultiplier) {
    Open("garnet");
    auto& aa = engine::Atom_Arrays;
    const float before = aa.xl_Code(3, 5);  // Occ of Al3: -161
    ASSERT_FLOAT_EQ(before, -161.0f);
    scripts[Choice] = [] {
        EXPECT_FALSE(winkit::Dlg_Enabled(1046));
        float f = 0.0f;
        winkit::Dlg_Get_Real(1444, f);
        EXPECT_FLOAT_EQ(f, -1.0f);
        winkit::Dlg_Put_Text(1444, "-0.5");
        winkit::Dlg_Press_Button(1);
    };
    Work([] {
        winkit::Dlg_Put_Tab(Tabs, 2);
        for (const auto& e : winkit::Dlg_Tree_Items(Trees[1]))
            if (e.text.rfind("Occ_Al3", 0) == 0) winkit::Dlg_Tree_Select(Trees[1], e.item);
        ASSERT_GT(winkit::Dlg_Tree_Selected(Trees[1]), 1000);
        winkit::Dlg_Press_Button(1453);
        const std::string text = winkit::Dlg_Tree_Selected_Text(Trees[1]);
        EXPECT_EQ(factor_text(text), "-0.5000") << text;
        EXPECT_EQ(text.find("Factor: "), 27u);
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_FLOAT_EQ(aa.xl_Code(3, 5), -160.5f);
    EXPECT_FLOAT_EQ(aa.xl_Code(2, 5), 161.0f);
}

// Deleting the only member removes the relation and marks only that member; Cancel keeps the
// marker, OK numbers it (automatic numbering).
class Delete_Constraint : public Constraints_Dialog {
  protected:
    void Delete_Occ_Of_Al3(bool ok) {
        Open("garnet");
        Run_Controls.Aut_Flag = true;
        auto& aa = engine::Atom_Arrays;
        int relations_before = 0, relations_after = 0;
        Work([&] {
            winkit::Dlg_Put_Tab(Tabs, 2);
            for (const auto& e : winkit::Dlg_Tree_Items(Trees[1]))
                if (e.parent == 0) ++relations_before;
            for (const auto& e : winkit::Dlg_Tree_Items(Trees[1]))
                if (e.text.rfind("Occ_Al3", 0) == 0) winkit::Dlg_Tree_Select(Trees[1], e.item);
            winkit::Dlg_Press_Button(1455);
            for (const auto& e : winkit::Dlg_Tree_Items(Trees[1])) {
                if (e.parent == 0) ++relations_after;
                EXPECT_EQ(e.text.find("Occ_Al3"), std::string::npos);
                // Identifiers follow the positions again.
                if (e.parent != 0) {
                    EXPECT_EQ(e.item / 1000, e.parent);
                }
            }
            winkit::Dlg_Press_Button(ok ? 1 : 2);
        });
        EXPECT_EQ(relations_after, relations_before - 1);
        if (ok) {
            EXPECT_GE(std::fabs(aa.xl_Code(3, 5)), 10.0f);
        } else {
            EXPECT_FLOAT_EQ(aa.xl_Code(3, 5), 1.0f);
        }
        EXPECT_FLOAT_EQ(aa.xl_Code(2, 5), 161.0f);
    }
};

// Deleting the only member removes the relation and marks only that member; Cancel keeps the
// marker, OK numbers it (automatic numbering).
TEST_F(Delete_Constraint, CancelKeepsTheMarker) {
    Delete_Occ_Of_Al3(false);
}
TEST_F(Delete_Constraint, OkNumbersTheMarker) {
    Delete_Occ_Of_Al3(true);
}

// Add binds Y1's Biso to the relation of Fe2 and Al3 with a factor of 2; after OK and saving,
// the engine's decoding of the file shares the parameters exactly as the tree showed.
TEST_F(Constraints_Dialog, AddedMemberIsSharedInTheSavedFile) {
    Open("garnet");
    scripts[Choice] = [] {
        const int entries = int(Refined_Name_Lists.count[1]);
        int entry = 0;
        for (int i = 1; i <= entries; ++i)
            if (Refined_Name_Lists.names[1][std::size_t(i)].rfind("Biso_Y1", 0) == 0) entry = i;
        ASSERT_GT(entry, 0);
        winkit::Dlg_Put_Combo(1046, entry);
        winkit::Dlg_User_Change(1046);
        winkit::Dlg_Put_Text(1444, "2.0");
        winkit::Dlg_Press_Button(1);
    };
    Groups shown;
    Work([&] {
        winkit::Dlg_Put_Tab(Tabs, 2);
        for (const auto& e : winkit::Dlg_Tree_Items(Trees[1]))
            if (e.parent == 0 && e.text.rfind("Biso_Fe2", 0) == 0)
                winkit::Dlg_Tree_Select(Trees[1], e.item);
        ASSERT_GT(winkit::Dlg_Tree_Selected(Trees[1]), 0);
        winkit::Dlg_Press_Button(1454);
        shown = tree_groups(Trees[1]);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(shown.count({"Biso_Fe2_ph1", "Biso_Al3_ph1", "Biso_Y1_ph1"}) == 1);
    Save_As("bound.zid");
    engine::Deallocate_Refinement_Arrays();
    Start({"bound.zid"});
    Number_Job_Codes();
    EXPECT_EQ(shared_groups(1), shown);
    EXPECT_FLOAT_EQ(std::fabs(engine::Atom_Arrays.xl_Code(1, 4)) -
                        10.0f * float(int(std::fabs(engine::Atom_Arrays.xl_Code(1, 4)) / 10.0f)),
                    2.0f);
}

// New puts a relation at the end of the page; Add and Delete without a selection refuse.
TEST_F(Constraints_Dialog, NewRelationAndUnselectedItems) {
    Open("garnet");
    scripts[Choice] = [] { winkit::Dlg_Press_Button(1); };
    Work([] {
        winkit::Dlg_Put_Tab(Tabs, 3);
        const std::size_t before = winkit::Dlg_Tree_Items(Trees[2]).size();
        winkit::Dlg_Press_Button(1454);
        winkit::Dlg_Press_Button(1455);
        winkit::Dlg_Press_Button(1449);
        const auto after = winkit::Dlg_Tree_Items(Trees[2]);
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back().parent, 0);
        EXPECT_EQ(after.back().text.find("Factor:"), 29u);
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Not found the Parent", "Not found the Parent"}));
}

// New Constraint Relation with the parameter the choice offers at its own factor binds nothing:
// OK and Cancel leave the job unmodified, its status unmarked and its file as it was; a member
// added, a factor changed or a relation deleted changes the job's codewords and marks it.
TEST_F(Constraints_Dialog, OnlyAChangedCodewordMarksTheJob) {
    const auto ok = [] { winkit::Dlg_Press_Button(1); };
    const auto other_parameter = [] {
        winkit::Dlg_Put_Combo(1046, 2);
        winkit::Dlg_User_Change(1046);
        winkit::Dlg_Press_Button(1);
    };
    const auto half = [] {
        winkit::Dlg_Put_Text(1444, "-0.5");
        winkit::Dlg_Press_Button(1);
    };
    const struct {
        const char* name;
        int action;  // the button worked on the atoms' page, Occ_Al3 selected
        std::function<void()> choice;
        int close;
        bool modified;
    } cases[] = {
        {"new, OK", 1449, ok, 1, false},
        {"new, Cancel", 1449, ok, 2, false},
        {"add, OK", 1454, other_parameter, 1, true},
        {"modify, Cancel", 1453, half, 2, true},
        {"delete, OK", 1455, ok, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open("garnet");
        const std::string before = Save_As("before.zid");
        ASSERT_FALSE(Job_Modified);
        scripts[Choice] = c.choice;
        Work([&c] {
            winkit::Dlg_Put_Tab(Tabs, 2);
            for (const auto& e : winkit::Dlg_Tree_Items(Trees[1]))
                if (e.text.rfind("Occ_Al3", 0) == 0) winkit::Dlg_Tree_Select(Trees[1], e.item);
            winkit::Dlg_Press_Button(c.action);
            winkit::Dlg_Press_Button(c.close);
        });
        EXPECT_EQ(Job_Modified, c.modified);
        EXPECT_EQ(winkit::Dialog_Status_Text(1).find("(modified)") != std::string::npos, c.modified)
            << winkit::Dialog_Status_Text(1);
        if (!c.modified) {
            EXPECT_EQ(Save_As("before.zid"), before);
        }
        winkit::Close_Dialog_Window();
    }
}

// A code whose parameter number the job cannot hold: the decoding's message, no dialog.
TEST_F(Constraints_Dialog, UndecodableCodeIsReported) {
    Open("garnet");
    engine::Atom_Arrays.xl_Code(1, 1) = 10.0f * float(engine::Dimensions.MaxPARAM + 5) + 1.0f;
    bool shown = false;
    Work([&shown] {
        shown = true;
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].empty());
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
}

TEST_F(Constraints_Dialog, NameListsByKind) {
    Open("garnet");
    Number_Job_Codes();
    Build_Refined_Name_List("xl");
    Build_Refined_Name_List("gl");
    Build_Refined_Name_List("zz");
    int xl = 0, glb = 0;
    for (const Job_Item& item : job_items()) {
        if (std::lround(std::fabs(item.code)) / 10 == 0) continue;
        if (item.kind == 1) ++xl;
        if (item.kind == 0) ++glb;
    }
    EXPECT_EQ(Refined_Name_Lists.count[1], xl);
    EXPECT_EQ(Refined_Name_Lists.count[0], glb);
    EXPECT_EQ(Refined_Name_Lists.names[1][1].size(), 20u);
    EXPECT_EQ(Refined_Name_Lists.names[1][1].rfind("Biso_Y1", 0), 0u);
    Free_Refined_Name_Lists();
}

}  // namespace
