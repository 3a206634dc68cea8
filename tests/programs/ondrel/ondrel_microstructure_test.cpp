// The Laue-class tables against the engine's parameter names, and the micro-structure page.

#include <algorithm>
#include <regex>

#include "engine/reports/microstructure_report.h"
#include "engine/reports/profile_report.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_laue_tables.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Phase_Pattern_Params;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;

// Drives the micro-structure page of the fap job through scripted dialogs and checks it against
// the engine's own tables and flags. Two tests need no dialog: they compare the Laue-class tables
// with the names the engine writes to a listing, and with fixed coefficient counts and entry
// numbers. The others set engine globals, let a script act on the page, and read the globals or
// the saved job back. The order matters: flags are set before the page opens and are checked once
// both dialogs have been closed.
constexpr int Refinement = 104, Micro = 198;

class Microstructure : public Editor_Test {
  protected:
    void SetUp() override {
        Editor_Test::SetUp();
        Open("fap");
    }
    // Scripts are keyed by dialog number and must be in place before button 1030 is pressed, as
    // the dialogs run inside that call. The refinement script opens the page with 1346 and then
    // presses its own OK, so the caller can check the stored values as soon as this returns.
    void Work(std::function<void()> page) {
        scripts[Micro] = std::move(page);
        scripts[Refinement] = [] {
            winkit::Dlg_Press_Button(1346);
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1030);
    }
    // References into the engine's arrays with both outer indices fixed at 1, so a test reads what
    // OK stored and not a copy of the page.
    static float& value(int slot) { return Phase_Pattern_Params.Phase_Param_Values(1, slot, 1); }
    static float& code(int slot) { return Phase_Pattern_Params.Phase_Param_Codes(1, slot, 1); }
};

// The coefficient names the engine's listing heads the lines of a class with, in order.
std::vector<std::string> Listed_Names(const std::string& path, bool strain, int code) {
    namespace rt = quarnel::runtime;
    // Replace empties the file on each open, so one path serves every class without names left
    // from the class before.
    rt::Open_Unit(7, path, {rt::File_Status::Replace, rt::File_Action::Write});
    engine::Profile_Slot_Results results;
    engine::Profile_Context context;
    context.listing = true;
    context.results = &results;
    if (strain)
        engine::Write_Laue_Strain_Lines(context, code);
    else
        engine::Write_Laue_Shift_Lines(context, code);
    // Closed before reading, so that the whole listing is in the file.
    rt::Close_Unit(7);
    const std::string text = console_test::Read_File(path);
    std::vector<std::string> names;
    const std::regex name(strain ? R"(S_\d{3})" : R"(D[24]_\d{3})");
    // The iterator points into the text, which must therefore be a named string that outlives the
    // loop. Names keep their listing order and repeats are not dropped, so a doubled name would
    // fail the comparison.
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
        names.push_back(it->str());
    return names;
}

// For every class of the quartic-strain and general-shift tables, the page heads its columns
// with the names the engine's listing gives that model's coefficients, in the same order.
TEST_F(Microstructure, LaueClassNamesAreTheEnginesListingNames) {
    const std::string path = (scratch_.path() / "laue.out").string();
    for (const Laue_Class_Entry& e : Strain_Laue_Classes())
        EXPECT_EQ(Listed_Names(path, true, e.code), e.names) << "strain " << e.text;
    for (const Laue_Class_Entry& e : Shift_Laue_Classes())
        EXPECT_EQ(Listed_Names(path, false, e.code), e.names) << "shift " << e.text;
}

// The page's slots of a class are the engine's: the number of coefficients of each class, and
// a class of the harmonic table named by the first entry that has its code.
TEST_F(Microstructure, LaueTablesCountsAndSharedCodes) {
    struct Count {
        const std::vector<Laue_Class_Entry>* table;
        int code, n;
    };
    for (const Count& c : {Count{&Strain_Laue_Classes(), 1, 15}, Count{&Strain_Laue_Classes(), -2, 9},
                           Count{&Strain_Laue_Classes(), 14, 2}, Count{&Size_Harmonic_Classes(), 22, 6},
                           Count{&Size_Harmonic_Classes(), 15, 9}, Count{&Size_Harmonic_Classes(), 16, 7},
                           Count{&Size_Harmonic_Classes(), 21, 8}, Count{&Shift_Laue_Classes(), 101, 21},
                           Count{&Shift_Laue_Classes(), 113, 3}}) {
        // Entries count from 1 and 0 means that no entry has the code, hence the check before the
        // index is lowered by one.
        const int entry = Laue_Entry_Of(*c.table, c.code);
        ASSERT_GT(entry, 0) << c.code;
        EXPECT_EQ(int((*c.table)[std::size_t(entry - 1)].names.size()), c.n) << c.code;
    }
    EXPECT_EQ(Laue_Entry_Of(Size_Harmonic_Classes(), 17), 4);
    EXPECT_EQ(Laue_Entry_Of(Size_Harmonic_Classes(), 19), 7);
    EXPECT_EQ(Laue_Entry_Of(Size_Harmonic_Classes(), 21), 10);
    EXPECT_EQ(Laue_Entry_Of(Size_Harmonic_Classes(), 23), 0);
}

TEST_F(Microstructure, HarmonicClassesSharingACodeShowTheFirst) {
    Phase_Flags.Size_Model(1) = 18;
    Work([] {
        EXPECT_EQ(winkit::Dlg_Get_Combo(1255), 4);
        // Entries 5, 8 and 11 have the codes of entries 4, 7 and 10 (17, 19 and 21). Only the code
        // is kept, so the page shows the first entry that has it.
        for (auto [entry, shown] : {std::pair{5, 4}, std::pair{8, 7}, std::pair{11, 10}}) {
            winkit::Dlg_Put_Combo(1393, entry);
            winkit::Dlg_User_Change(1393);
            EXPECT_EQ(winkit::Dlg_Get_Combo(1393), shown) << entry;
        }
        winkit::Dlg_Put_Combo(1393, 5);  // m3m
        winkit::Dlg_User_Change(1393);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1391, 1), "K00");
        // Each coefficient takes two columns, its value and its refinement code: 10 columns are
        // five coefficients, and the values stand in the odd ones.
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1391), 10);
        winkit::Dlg_Put_Tab(1208, 2);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("microstructure_harmonic")));
        ondrel_test::Expect_Sound_Layout();
        // The class's coefficients are given, as OK takes the page whole or stores nothing.
        for (int c = 1; c <= winkit::Dlg_Grid_Column_Count(1391); c += 2)
            if (winkit::Dlg_Grid_Get_Text(1391, 1, c).find_first_not_of(' ') == std::string::npos)
                winkit::Dlg_Grid_Put_Text(1391, 1, c, "0");
        winkit::Dlg_Press_Button(1);
        EXPECT_FALSE(winkit::Dlg_Open(198));
    });
    EXPECT_EQ(Phase_Flags.Size_Model(1), 17);
}

TEST_F(Microstructure, QuarticCubicAfterTriclinicKeepsEightColumns) {
    Phase_Flags.Str(1) = 1;
    Phase_Flags.Strain_Model(1) = 1;
    Work([] {
        // Fifteen triclinic coefficients at two columns each.
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1402), 30);
        winkit::Dlg_Put_Combo(1392, 15);  // m3m
        winkit::Dlg_User_Change(1392);
        // Two coefficients need only four columns, but the grid keeps eight; columns 5 to 8 are
        // padding with blank titles, and column 6 is checked to be read-only.
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1402), 8);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1402, 1), "S_400");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1402, 3), "S_220");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1402, 5), " ");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1402, 1, 6), winkit::Cell_Read_Only);
        winkit::Dlg_Grid_Put_Text(1402, 1, 1, "0.5");
        winkit::Dlg_Grid_Put_Text(1402, 1, 3, "0.25");
        winkit::Dlg_Grid_User_Check(1402, 1, 4, true);
        winkit::Dlg_Press_Button(1);
    });
    // The class's code is stored, not its place in the list: entry 15 has code 14. The two
    // coefficients go to slots 18 and 19, and the box ticked in column 4 becomes the code 1 of
    // slot 19.
    EXPECT_EQ(Phase_Flags.Strain_Model(1), 14);
    EXPECT_FLOAT_EQ(value(18), 0.5f);
    EXPECT_FLOAT_EQ(value(19), 0.25f);
    EXPECT_FLOAT_EQ(code(19), 1.0f);
}

TEST_F(Microstructure, FormulationsAndModelsStoredAtOk) {
    struct Case {
        const char* name;
        int str, strain, size;
        std::function<void()> edit;
        int stored_str, stored_strain, stored_size;
    };
    const Case cases[] = {
        {"AdditionalStrain", 0, 12, 0, [] {}, 0, 9, 0},
        {"PlateletToOne", 0, 0, -1, [] {}, 0, 0, 1},
        {"GeneralStrainOfStr3", 3, 0, 0,
         [] {
             EXPECT_FALSE(winkit::Dlg_Tab_Enabled(1410, 2));
             EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1398, 23), "Str12");
         },
         3, 0, 0},
        {"OneRuleIsRefused", 0, 0, -3,
         // Refused, and cancelled: the page stores nothing.
         [] {
             // Row 2 is emptied while row 3 stays filled, and OK must leave the page open.
             for (int c = 1; c <= 6; ++c) winkit::Dlg_Grid_Put_Text(1387, 2, c, "");
             winkit::Dlg_Press_Button(1);
             EXPECT_TRUE(winkit::Dlg_Open(198));
         },
         0, 0, -3},
        {"TwoRules", 0, 0, -3, [] { winkit::Dlg_Grid_Put_Text(1387, 3, 6, ""); }, 0, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one open job, so each sets all three flags and the rule values again;
        // otherwise it would start from what the case before stored.
        Phase_Flags.Str(1) = c.str;
        Phase_Flags.Strain_Model(1) = c.strain;
        Phase_Flags.Size_Model(1) = c.size;
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 5; ++k) Phase_Flags.Size_Condition_Values(1, k, r) = float(k);
        Work([&c] {
            c.edit();
            winkit::Dlg_Press_Button(1);
            // A refused page is still open here and must be cancelled before the refinement script
            // can go on to its own OK.
            if (winkit::Dlg_Open(198)) winkit::Dlg_Press_Button(2);
        });
        EXPECT_EQ(Phase_Flags.Str(1), c.stored_str);
        EXPECT_EQ(Phase_Flags.Strain_Model(1), c.stored_strain);
        EXPECT_EQ(Phase_Flags.Size_Model(1), c.stored_size);
    }
}

TEST_F(Microstructure, UnchangedOkLeavesTheSavedFileAsItWas) {
    // The saved texts are compared whole, so a number that changes on its way through the page's
    // cells and back shows up even where no flag differs.
    const std::string before = Save_As("before.zid");
    Work([] { winkit::Dlg_Press_Button(1); });
    EXPECT_EQ(Save_As("after.zid"), before);
}

}  // namespace
