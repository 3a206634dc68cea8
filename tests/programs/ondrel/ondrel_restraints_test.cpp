// The Restraints dialog: range limits and linear restraints chosen by parameter name, the soft
// distance, angle and moment tabs with their rotation and translation texts, the guards on the
// counts, and the records the engine's reader reads back from the saved file.

#include "ondrel_restraints.h"

#include <array>
#include <cmath>
#include <sstream>

#include "engine/storage/soft_constraints.h"
#include "ondrel_constraints.h"
#include "ondrel_test_support.h"
#include "symmetry/symmetry_reference.h"

namespace {

using namespace ondrel;
using engine::Phase_Flags;
using engine::Run_Controls;
using engine::Soft_Constraints;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;

constexpr int Restraints = 139, Tabs = 1508;
constexpr int Limits_Count = 1214, Limits_Grid = 1215, Linear_Count = 1371, Linear_Grid = 1427;
constexpr int Distance_Count = 1256, Angle_Count = 1257, Moment_Count = 1258;
constexpr int Distance_Grid = 1320, Angle_Grid = 1319, Moment_Grid = 1261;

// A rotation text such as "(-x+y,-x  , z)" read as the matrix whose row i gives the i-th
// coordinate of the image.
std::array<std::array<int, 3>, 3> parse_rotation(const std::string& text) {
    std::array<std::array<int, 3>, 3> m{};
    std::string body = text.substr(text.find('(') + 1);
    body = body.substr(0, body.find(')'));
    std::stringstream rows(body);
    std::string row;
    for (int i = 0; i < 3 && std::getline(rows, row, ','); ++i) {
        int sign = 1;
        for (char c : row) {
            if (c == '-') sign = -1;
            if (c == '+') sign = 1;
            if (c >= 'x' && c <= 'z') {
                m[std::size_t(i)][std::size_t(c - 'x')] += sign;
                sign = 1;
            }
        }
    }
    return m;
}

class Restraints_Dialog : public Editor_Test {
  protected:
    void Open(const std::string& example) {
        Copy_Example(example);
        Start({example + ".zid"});
    }
    std::string Save_As(const std::string& name) {
        save_names = {(ondrel_test::fs::path(scratch_.path()) / name).string()};
        winkit::Trigger_Dialog_Command(40009);
        return console_test::Read_File(scratch_.path() / name);
    }
    void Work(std::function<void()> dialog) {
        scripts[Restraints] = std::move(dialog);
        Editor_Button(1006);
    }
    static void Set(int field, int n) {
        winkit::Dlg_Put_Integer(field, n);
        winkit::Dlg_User_Change(field);
    }
    static int Entry_Named(const std::string& prefix) {
        for (int k = 0, e = 1; k < 4; ++k)
            for (int i = 1; i <= Refined_Name_Lists.count[std::size_t(k)]; ++i) {
                ++e;
                if (Refined_Name_Lists.names[std::size_t(k)][std::size_t(i)].rfind(prefix, 0) == 0)
                    return e;
            }
        return 0;
    }
    static void Distance_Row(int r, const char* a1, const char* a2, int entry, bool c,
                             const char* translation) {
        winkit::Dlg_Grid_Put_Text(Distance_Grid, r, 1, a1);
        winkit::Dlg_Grid_Put_Text(Distance_Grid, r, 2, a2);
        winkit::Dlg_Grid_Put_Combo(Distance_Grid, r, 3, entry);
        winkit::Dlg_Grid_Put_Check(Distance_Grid, r, 4, c);
        winkit::Dlg_Grid_Put_Text(Distance_Grid, r, 5, translation);
        winkit::Dlg_Grid_Put_Text(Distance_Grid, r, 6, "1.95");
        winkit::Dlg_Grid_Put_Text(Distance_Grid, r, 7, "0.01");
    }
};

// The text offered for each rotation number describes the reference rotation the engine
// applies for it.
TEST(Rotation_Entries, TextsDescribeTheReferenceRotations) {
    ASSERT_EQ(Rotation_Entries().size(), 39u);
    for (int s = 1; s <= 36; ++s) {
        const int e = Rotation_Entry_Of(s);
        ASSERT_GE(e, 1);
        EXPECT_EQ(Rotation_Of_Entry(e), s);
        EXPECT_EQ(Rotation_Entry_Of(-s), e);
        const auto m = parse_rotation(Rotation_Entries()[std::size_t(e - 1)]);
        const quarnel::IMat3& ref = quarnel::Ref_Rotation_Matrices(s);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_EQ(m[std::size_t(i - 1)][std::size_t(j - 1)], ref(i, j))
                    << "s = " << s << " " << Rotation_Entries()[std::size_t(e - 1)];
    }
    for (int e : {1, 2, 27, 0, 40}) EXPECT_EQ(Rotation_Of_Entry(e), 0) << e;
    EXPECT_EQ(Rotation_Entry_Of(0), 0);
    EXPECT_EQ(Rotation_Entry_Of(37), 0);
}

// s = -14 opens as "(-y,-x,-z)" with C ticked and is stored back as -14; the translations as
// texts of the two widths; the records saved read back in the engine's reader as the same.
TEST_F(Restraints_Dialog, DistanceAndAngleRecordsRoundTrip) {
    Open("garnet");
    auto& sc = Soft_Constraints;
    Phase_Flags.Dis(1) = 1;
    sc.Dist_Atom_Names(1, 1, 1) = "Fe2";
    sc.Dist_Atom_Names(1, 1, 2) = "O6";
    sc.Dist_ITnum(1, 1) = -14;
    sc.Dist_Translation(1, 1, 1) = 0.5f;
    sc.Dist_Translation(1, 1, 2) = sc.Dist_Translation(1, 1, 3) = 0.0f;
    sc.Dist_Value(1, 1) = 2.0f;
    sc.Dist_Sigma(1, 1) = 0.02f;
    Phase_Flags.Ang(1) = 1;
    for (int a = 1; a <= 3; ++a) sc.Angle_Atom_Names(1, 1, a) = a == 2 ? "Fe2" : "O6";
    sc.Angle_ITnum(1, 1, 1) = 1;
    sc.Angle_ITnum(1, 1, 2) = 30;
    for (int k = 1; k <= 3; ++k)
        sc.Angle_Translation(1, 1, k, 1) = 0.0f,
                                      sc.Angle_Translation(1, 1, k, 2) = k == 1 ? 0.5f : 0.0f;
    sc.Angle_Value(1, 1) = 90.0f;
    sc.Angle_Sigma(1, 1) = 1.0f;
    Work([] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Combo(Distance_Grid, 1, 3), 16);
        EXPECT_EQ(Rotation_Entries()[15], "(-y,-x,-z)");
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(Distance_Grid, 1, 4));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Distance_Grid, 1, 5), "   0.5000   0.0000   0.0000");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Angle_Grid, 1, 9), "    0.50000    0.00000    0.00000");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Combo(Angle_Grid, 1, 6), 33);
        EXPECT_FALSE(winkit::Dlg_Tab_Enabled(Tabs, 5));
        winkit::Dlg_Put_Tab(Tabs, 3);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("restraints_distances")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Put_Tab(Tabs, 4);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("restraints_angles")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Grid_Put_Text(Distance_Grid, 1, 5, "0.25, 0.5 -0.25");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(sc.Dist_ITnum(1, 1), -14);
    EXPECT_FLOAT_EQ(sc.Dist_Translation(1, 1, 3), -0.25f);
    EXPECT_EQ(sc.Angle_ITnum(1, 1, 2), 30);
    Save_As("soft.zid");
    engine::Deallocate_Refinement_Arrays();
    Start({"soft.zid"});
    ASSERT_EQ(Phase_Flags.Dis(1), 1);
    ASSERT_EQ(Phase_Flags.Ang(1), 1);
    EXPECT_EQ(sc.Dist_Atom_Names(1, 1, 2), "O6");
    EXPECT_EQ(sc.Dist_ITnum(1, 1), -14);
    EXPECT_FLOAT_EQ(sc.Dist_Translation(1, 1, 1), 0.25f);
    EXPECT_FLOAT_EQ(sc.Dist_Translation(1, 1, 2), 0.5f);
    EXPECT_FLOAT_EQ(sc.Dist_Value(1, 1), 2.0f);
    EXPECT_EQ(sc.Angle_ITnum(1, 1, 1), 1);
    EXPECT_EQ(sc.Angle_ITnum(1, 1, 2), 30);
    EXPECT_FLOAT_EQ(sc.Angle_Translation(1, 1, 1, 2), 0.5f);
    EXPECT_FLOAT_EQ(sc.Angle_Value(1, 1), 90.0f);
}

// A translation typed or pasted with a tab, a no-break space, a form feed or a vertical tab
// between its numbers reads as with blanks, where a no-break space made the row refused (a
// field holds its text as Unicode: the no-break space is U+00A0).
TEST_F(Restraints_Dialog, TranslationsPartedByWhatStandsForABlank) {
    Open("garnet");
    auto& sc = Soft_Constraints;
    for (const char* separator : {"\t", "\xC2\xA0", "\f", "\v", " \xC2\xA0 "}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(separator)));
        boxes.clear();
        const std::string typed =
            std::string("0.25") + separator + "0.5" + separator + "-0.25" + separator;
        Work([&typed] {
            Set(Distance_Count, 1);
            Distance_Row(1, "Fe2", "O6", 3, false, typed.c_str());
            winkit::Dlg_Press_Button(1);
        });
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_FLOAT_EQ(sc.Dist_Translation(1, 1, 1), 0.25f);
        EXPECT_FLOAT_EQ(sc.Dist_Translation(1, 1, 2), 0.5f);
        EXPECT_FLOAT_EQ(sc.Dist_Translation(1, 1, 3), -0.25f);
    }
}

// What the distance pass refuses, and what a blank translation stores.
TEST_F(Restraints_Dialog, DistanceRowsRefused) {
    struct Case {
        const char* name;
        int entry;
        const char* translation;
        const char* message;
    };
    const Case cases[] = {
        {"NoRotation", 0, "", "Option no valid"},
        {"HexagonalHeading", 27, "", "Option no valid"},
        {"BlankEntry", 1, "", "Option no valid"},
        {"OneReal", 3, "0.5", "Three reals are expected"},
        {"NotANumber", 3, "a b c", "Three reals are expected"},
        // A decimal comma makes four numbers of three: none is dropped to make it fit.
        {"DecimalComma", 3, "0,5 0 0", "Three reals are expected"},
        {"FourReals", 3, "0.5 0 0 0", "Three reals are expected"},
        {"Hexadecimal", 3, "0x10 0 0", "Three reals are expected"},
        {"NotFinite", 3, "0 nan 0", "Three reals are expected"},
        {"Infinite", 3, "0 0 inf", "Three reals are expected"},
        {"BeyondSingle", 3, "1e400 0 0", "Three reals are expected"},
        {"TrailingText", 3, "0.5 0 0x", "Three reals are expected"},
        {"TwoPoints", 3, "0.5 0 0.1.5", "Three reals are expected"},
        // A number the cell would hold as 0.
        {"BelowSingle", 3, "0.5 1e-320 0", "Three reals are expected"},
    };
    Open("garnet");
    const int distances = Phase_Flags.Dis(1);
    const int first_rotation = Soft_Constraints.Dist_ITnum(1, 1);
    const float first_translation = Soft_Constraints.Dist_Translation(1, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Work([&c] {
            Set(Distance_Count, 2);
            Distance_Row(1, "Fe2", "O6", 3, false, "");
            Distance_Row(2, "Al4", "O6", c.entry, false, c.translation);
            winkit::Dlg_Press_Button(1);
            winkit::Dlg_Press_Button(2);
        });
        // A translation refused is first named, with the word or the count at fault.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), c.message);
        if (*c.translation != '\0') {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[0].rfind("The ", 0), 0u) << boxes[0];
            EXPECT_NE(boxes[0].find("he field row 2, column Translation #2 of Number of "
                                    "Distance Restraints "),
                      std::string::npos)
                << boxes[0];
        } else {
            EXPECT_EQ(boxes.size(), 1u);
        }
        // Nothing stored, not even the count and the first row read before the refusal.
        EXPECT_EQ(Phase_Flags.Dis(1), distances);
        EXPECT_EQ(Soft_Constraints.Dist_ITnum(1, 1), first_rotation);
        EXPECT_EQ(Soft_Constraints.Dist_Translation(1, 1, 1), first_translation);
    }
}

// Counts the grids cannot hold are refused before anything is stored.
TEST_F(Restraints_Dialog, CountsAboveTheGridsAreRefused) {
    struct Case {
        int field, count;
        const char* words;
    };
    Open("garnet");
    for (const Case& c :
         {Case{Distance_Count, 51, "50 distance"}, Case{Angle_Count, 60, "50 angle"},
          Case{Limits_Count, 51, "range-limit"}, Case{Linear_Count, 31, "30 linear"}}) {
        SCOPED_TRACE(c.words);
        boxes.clear();
        Work([&c] {
            Set(Distance_Count, 1);
            Distance_Row(1, "Fe2", "O6", 3, false, "");
            Set(c.field, c.count);
            winkit::Dlg_Press_Button(1);
            winkit::Dlg_Press_Button(2);
        });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.words), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("nothing was stored"), std::string::npos);
        EXPECT_EQ(Phase_Flags.Dis(1), 0);
        EXPECT_EQ(Run_Controls.NLI, 0);
        EXPECT_EQ(Run_Controls.Nre, 0);
    }
    boxes.clear();
    Work([] {
        Set(Linear_Count, 1);
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 2, "11");
        winkit::Dlg_Press_Button(1);
        winkit::Dlg_Press_Button(2);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("at most 10 coefficients"), std::string::npos) << boxes[0];
    EXPECT_EQ(Run_Controls.NLI, 0);
}

// A range limit and a linear restraint chosen by name, the name cut to 8 characters; saved and
// read back by the engine's reader as the same records, and shown again with the same entries.
TEST_F(Restraints_Dialog, LimitsAndLinearRestraintsByName) {
    Open("garnet");
    int x_entry = 0, y_entry = 0;
    Work([&] {
        x_entry = Entry_Named("X_O6");
        y_entry = Entry_Named("Y_O6");
        ASSERT_GT(x_entry, 1);
        ASSERT_GT(y_entry, 1);
        Set(Limits_Count, 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Limits_Grid, 1), "Relation #1");
        winkit::Dlg_Grid_Put_Combo(Limits_Grid, 1, 1, x_entry);
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 2, "-0.1");
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 3, "0.1");
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 4, "0.0");
        Set(Linear_Count, 1);
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 1, "sumofxyz12");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 2, "2");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 3, "0.02");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 4, "0.001");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 5, "1.0");
        winkit::Dlg_Grid_Put_Combo(Linear_Grid, 1, 6, x_entry);
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 7, "1.0");
        winkit::Dlg_Grid_Put_Combo(Linear_Grid, 1, 8, y_entry);
        winkit::Dlg_Press_Button(1);
    });
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    const int x = 20, y = 21;  // the codes 201 and 211 of O6's x and y
    ASSERT_EQ(Run_Controls.Nre, 1);
    EXPECT_EQ(engine::Parameter_Arrays.ILI(1), x);
    EXPECT_FLOAT_EQ(engine::Parameter_Arrays.VLIM1(x), -0.1f);
    const engine::Linear_Restraint& l = Run_Controls.Linear_Restraints(1);
    EXPECT_EQ(l.Identifier, "sumofxyz");
    EXPECT_EQ(l.N_Terms, 2);
    EXPECT_EQ(l.Param(1), x);
    EXPECT_EQ(l.Param(2), y);
    Save_As("limits.zid");
    engine::Deallocate_Refinement_Arrays();
    Start({"limits.zid"});
    ASSERT_EQ(Run_Controls.Nre, 1);
    EXPECT_EQ(engine::Parameter_Arrays.ILI(1), x);
    EXPECT_FLOAT_EQ(engine::Parameter_Arrays.VLIM2(x), 0.1f);
    ASSERT_EQ(Run_Controls.NLI, 1);
    const engine::Linear_Restraint& read = Run_Controls.Linear_Restraints(1);
    EXPECT_EQ(read.Identifier, "sumofxyz");
    EXPECT_EQ(read.N_Terms, 2);
    EXPECT_EQ(read.Param(2), y);
    EXPECT_FLOAT_EQ(read.Value, 0.02f);
    EXPECT_FLOAT_EQ(read.Sigma, 0.001f);
    Work([&] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Combo(Limits_Grid, 1, 1), x_entry);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Combo(Linear_Grid, 1, 8), y_entry);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Linear_Grid, 1, 9), winkit::Cell_Read_Only);
        winkit::Dlg_Put_Tab(Tabs, 2);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("restraints_linear")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Put_Tab(Tabs, 1);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("restraints_limits")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(2);
    });
}

// The phase field shows another phase's soft restraints; what was edited for the first is
// stored when the user says so.
TEST_F(Restraints_Dialog, PhaseFieldShowsAnotherPhase) {
    Open("lamno3");
    auto& sc = Soft_Constraints;
    Phase_Flags.Dis(1) = 1;
    sc.Dist_Atom_Names(1, 1, 1) = "La1";
    sc.Dist_Atom_Names(1, 1, 2) = "O3";
    sc.Dist_ITnum(1, 1) = 1;
    sc.Dist_Value(1, 1) = 2.5f;
    Phase_Flags.Soft_Moment_Count(2) = 1;
    sc.Moment_Id(2, 1) = "Mn";
    sc.Moment_Value(2, 1) = 3.7f;
    sc.Moment_Sigma(2, 1) = 0.1f;
    answers = {1};  // store phase 1 first
    Work([] {
        EXPECT_FALSE(winkit::Dlg_Tab_Enabled(Tabs, 5));
        winkit::Dlg_Grid_Put_Text(Distance_Grid, 1, 6, "2.6");
        Set(1507, 2);
        EXPECT_TRUE(winkit::Dlg_Tab_Enabled(Tabs, 5));
        EXPECT_FALSE(winkit::Dlg_Tab_Enabled(Tabs, 4));
        EXPECT_FALSE(winkit::Dlg_Enabled(Distance_Grid));
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(Moment_Grid), 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Moment_Grid, 1, 1), "Mn");
        winkit::Dlg_Grid_Put_Text(Moment_Grid, 1, 2, "3.9");
        winkit::Dlg_Press_Button(1);
    });
    ASSERT_EQ(boxes.size(), 1u);  // the question
    EXPECT_FLOAT_EQ(sc.Dist_Value(1, 1), 2.6f);
    EXPECT_EQ(Phase_Flags.Dis(1), 1);
    EXPECT_FLOAT_EQ(sc.Moment_Value(2, 1), 3.9f);
    EXPECT_EQ(Phase_Flags.Soft_Moment_Count(2), 1);
    EXPECT_EQ(Phase_Flags.Dis(2), 0);
}

// A range limit entered before another phase is shown is stored by OK, whatever the answer to
// the question, and a Yes with nothing entered stores nothing and leaves the job unmodified.
TEST_F(Restraints_Dialog, LimitEnteredBeforeAnotherPhaseIsShown) {
    for (const int answer : {1, 2}) {
        SCOPED_TRACE(answer == 1 ? "Yes" : "No");
        Open("lamno3");
        int x_entry = 0;
        answers = {answer};
        Work([&] {
            x_entry = Entry_Named("X_La1");
            ASSERT_GT(x_entry, 1);
            Set(Limits_Count, 1);
            winkit::Dlg_Grid_Put_Combo(Limits_Grid, 1, 1, x_entry);
            winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 2, "0.01");
            winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 3, "0.09");
            winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 4, "0.0");
            Set(1507, 2);
            winkit::Dlg_Press_Button(1);
        });
        EXPECT_TRUE(Job_Modified);
        EXPECT_EQ(Run_Controls.Nre, 1);
        winkit::Close_Dialog_Window();
    }
}

TEST_F(Restraints_Dialog, AnotherPhaseShownWithNothingEntered) {
    Open("lamno3");
    answers = {1};
    Work([] {
        Set(1507, 2);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(boxes.size(), 1u);  // the question
    EXPECT_FALSE(Job_Modified);
}

// A relation whose parameter is no longer refined opens with the blank entry; in a job of two
// phases only an equal name matches.
TEST_F(Restraints_Dialog, RelationOfAParameterNoLongerRefined) {
    Open("lamno3");
    auto& pa = engine::Parameter_Arrays;
    Run_Controls.Nre = 2;
    pa.ILI(1) = 19;  // x of La1 (code 191)
    pa.ILI(2) = 22;  // Biso of Mn2 (code 221)
    engine::Atom_Arrays.xl_Code(1, 1) = 0.0f;
    Work([] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Combo(Limits_Grid, 1, 1), 1);
        const int entry = winkit::Dlg_Grid_Get_Combo(Limits_Grid, 2, 1);
        ASSERT_GT(entry, 1);
        int e = 1;
        std::string name;
        for (int k = 0; k < 4 && name.empty(); ++k)
            for (int i = 1; i <= Refined_Name_Lists.count[std::size_t(k)]; ++i)
                if (++e == entry) name = Refined_Name_Lists.names[std::size_t(k)][std::size_t(i)];
        EXPECT_EQ(name.rfind("Biso_Mn2_ph1", 0), 0u) << name;
        winkit::Dlg_Press_Button(2);
    });
}

// A relation or a coefficient without a refined parameter: "There are some fields undefined".
TEST_F(Restraints_Dialog, BlankVariableIsUndefined) {
    Open("garnet");
    Work([] {
        Set(Limits_Count, 1);
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 2, "0");
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 3, "1");
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 4, "0");
        winkit::Dlg_Press_Button(1);
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"There are some fields undefined"}));
}

// The tab in use follows the kind of phase 1: moments for a magnetic phase, whose angle count
// OK stores as 0.
TEST_F(Restraints_Dialog, MomentTabOfAMagneticPhase) {
    Open("lamno3");
    engine::Pattern_Block.Phase_Contribution(1, 1) = 1;
    Phase_Flags.Jbt(1) = -1;
    Phase_Flags.Ang(1) = 2;
    Work([] {
        EXPECT_FALSE(winkit::Dlg_Tab_Enabled(Tabs, 4));
        EXPECT_TRUE(winkit::Dlg_Tab_Enabled(Tabs, 5));
        Set(Moment_Count, 1);
        winkit::Dlg_Grid_Put_Text(Moment_Grid, 1, 1, "Mnx");
        winkit::Dlg_Grid_Put_Text(Moment_Grid, 1, 2, "3.5");
        winkit::Dlg_Grid_Put_Text(Moment_Grid, 1, 3, "");
        winkit::Dlg_Press_Button(1);
        winkit::Dlg_Grid_Put_Text(Moment_Grid, 1, 3, "0.1");
        winkit::Dlg_Put_Tab(Tabs, 5);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("restraints_moments")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Fields undefined"}));
    EXPECT_EQ(Phase_Flags.Ang(1), 0);
    EXPECT_EQ(Phase_Flags.Soft_Moment_Count(1), 1);
    EXPECT_EQ(Soft_Constraints.Moment_Id(1, 1), "Mn");
    EXPECT_FLOAT_EQ(Soft_Constraints.Moment_Value(1, 1), 3.5f);
    EXPECT_FLOAT_EQ(Soft_Constraints.Moment_Sigma(1, 1), 0.1f);
}

}  // namespace
