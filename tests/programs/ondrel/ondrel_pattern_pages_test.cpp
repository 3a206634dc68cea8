// The pattern pages of the Refinement dialog (background points and coefficients, instrumental
// parameters, micro-absorption) and the propagation-vector dialog, worked through the kit.

#include <cmath>
#include <filesystem>
#include <set>

#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_pages.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Global_Params;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;
namespace fs = std::filesystem;

// Key of the script for the dialog that Editor_Button(1030) opens; the pages under test are
// reached through its buttons.
constexpr int Refinement = 104;

// A parameter's value and its codeword share one slot number in two global arrays, with the
// pattern as second index. A codeword of 0 holds the parameter, and a newly ticked box stores the
// marker 1. Background point r lies in slot 13 + r.
class Pattern_Pages : public Editor_Test {
  protected:
    // The Refinement dialog with `button` pressed (on pattern or phase 1), the page `number`
    // worked by `page`.
    void Work(int button, int number, std::function<void()> page) {
        // Both scripts must be in place before Editor_Button, since pressing the button in the
        // outer one opens the page and runs the inner one. The page's script closes its own page
        // with 1 or 2. The Refinement dialog is then closed with OK in either case, so a test that
        // cancels its page still passes through the outer OK.
        scripts[number] = std::move(page);
        scripts[Refinement] = [button] {
            winkit::Dlg_Press_Button(button);
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1030);
    }
    // Returned by reference, so tests use the same call to prepare a codeword before the page
    // opens and to read it afterwards.
    static float& code(int slot) { return Global_Params.Global_Param_Codes(slot, 1); }
    static float& value(int slot) { return Global_Params.Global_Param_Values(slot, 1); }
    // Ticks every enabled box of a one-row coded grid.
    static void tick_all(int grid) {
        if (!winkit::Dlg_Enabled(grid)) return;
        // Values stand in the odd columns and their boxes in the even ones, so the walk starts at
        // 2 and steps by 2.
        for (int c = 2; c <= winkit::Dlg_Grid_Column_Count(grid); c += 2)
            winkit::Dlg_Grid_User_Check(grid, 1, c, true);
    }
};

// One background layout: the count nba that selects it, the slots that must get markers and the
// grids that must be enabled. Grids not listed are expected to be disabled.
struct Coefficient_Case {
    const char* name;
    int nba;
    std::set<int> slots;  // the slots the page offers
    std::vector<int> enabled_grids;
};

class Coefficients : public Pattern_Pages,
                     public ::testing::WithParamInterface<Coefficient_Case> {};

// Every box of the page ticked: exactly the layout's slots become markers.
TEST_P(Coefficients, TheLayoutsSlotsAndNoOthers) {
    const Coefficient_Case& c = GetParam();
    Open("garnet");
    Pattern_Block.Nba(1) = c.nba;
    // Clearing the codewords first means that a 1 found later can only come from a ticked box. The
    // span runs past 37, the highest slot of the cases, so stray writes up to 40 show as well.
    for (int s = 14; s <= 40; ++s) code(s) = 0.0f;
    Work(1125, 128, [&c] {
        for (int grid : {1106, 1197, 1042})
            EXPECT_EQ(winkit::Dlg_Enabled(grid),
                      std::find(c.enabled_grids.begin(), c.enabled_grids.end(), grid) !=
                          c.enabled_grids.end())
                << grid;
        for (int grid : {1106, 1197, 1042}) tick_all(grid);
        EXPECT_TRUE(
            winkit::Save_Dialog_Picture(Picture_Path(std::string("coefficients_") + c.name)));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    // Checks both directions: a slot of the layout must hold the marker, and a slot outside it
    // must still be 0.
    for (int s = 14; s <= 40; ++s) EXPECT_FLOAT_EQ(code(s), c.slots.count(s) ? 1.0f : 0.0f) << s;
}

// Both ends are included: range(14, 17) gives 14, 15, 16 and 17. With a above b the set is empty.
std::set<int> range(int a, int b) {
    std::set<int> s;
    for (int k = a; k <= b; ++k) s.insert(k);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Coefficients,
    ::testing::Values(Coefficient_Case{"Polynomial", 0, range(14, 19), {1042}},
                      Coefficient_Case{"FromFile", 1, range(14, 17), {1042}},
                      Coefficient_Case{"Debye",
                                       -1,
                                       [] {
                                           // Built in a lambda because merge changes the set in
                                           // place and returns nothing. The result has a gap:
                                           // slots 20 to 25 must stay 0 here, although grids 1106
                                           // and 1197 alone cover 14 to 25 under -3 and -4. Which
                                           // slots a grid writes therefore depends on nba.
                                           auto s = range(14, 19);
                                           s.merge(range(26, 37));
                                           return s;
                                       }(),
                                       {1106, 1197, 1042}},
                      Coefficient_Case{"Polynomial12", -3, range(14, 25), {1106, 1197}},
                      Coefficient_Case{"Cosine", -4, range(14, 25), {1106, 1197}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pattern_Pages, RefineAllShowsTheStoredCoefficientsAgain) {
    Open("garnet");
    Pattern_Block.Nba(1) = 0;
    // Slot 16 is the third coefficient from 14, so it is shown in column 5 with its box in column
    // 6.
    value(16) = 3.0f;
    Work(1125, 128, [] {
        winkit::Dlg_Grid_Put_Text(1042, 1, 5, "5.0");
        // The typed 5.0 has not been stored when the button is pressed, so the page fills the cell
        // from the slot again and shows 3.0, now with its box ticked.
        winkit::Dlg_Press_Button(1342);
        float shown = 0.0f;
        winkit::Dlg_Grid_Get_Real(1042, 1, 5, shown);
        EXPECT_FLOAT_EQ(shown, 3.0f);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(1042, 1, 5), Colour_Refined);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1042, 1, 6));
        winkit::Dlg_Press_Button(2);
    });
}

// uni and npr together choose the parameter set: with uni 1, npr 9 and npr 10 give different
// titles. thermal tells whether grid 1416 has columns at all.
struct Instrument_Case {
    const char* name;
    int uni, npr;
    std::vector<std::string> titles;
    bool thermal;
    std::set<int> ticked;  // slots given markers when every box is ticked
};

class Instruments : public Pattern_Pages, public ::testing::WithParamInterface<Instrument_Case> {};

TEST_P(Instruments, SlotsByDataKind) {
    const Instrument_Case& c = GetParam();
    Open("garnet");
    Pattern_Block.Uni(1) = c.uni;
    Pattern_Block.Npr(1) = c.npr;
    // Set for each case, including the one that shows a wavelength in place of the angle, because
    // the last check wants it unchanged by OK in all of them.
    Pattern_Block.TwoTheta_Bank(1) = 145.0f;
    for (int s = 1; s <= 12; ++s) code(s) = 0.0f;
    Work(1127, 131, [&c] {
        // Title k belongs to value column 2k + 1, so the fourth title, k = 3, stands over column
        // 7.
        for (std::size_t k = 0; k < c.titles.size(); ++k)
            EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1415, int(2 * k + 1)), c.titles[k]);
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1416) > 0, c.thermal);
        if (c.uni != 0) {
            // The bank angle is shown beside the refinable parameters but its box cannot be
            // ticked, which is why the expected slots hold none for it.
            EXPECT_EQ(winkit::Dlg_Grid_Get_State(1415, 1, 8), winkit::Cell_Read_Only);
            EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1415, 1, 7), "145.0000");
        }
        tick_all(1415);
        // Where the case has no thermal part the grid has no columns, so this call ticks nothing.
        tick_all(1416);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path(std::string("instrument_") + c.name)));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    for (int s = 1; s <= 12; ++s) EXPECT_FLOAT_EQ(code(s), c.ticked.count(s) ? 1.0f : 0.0f) << s;
    EXPECT_FLOAT_EQ(Pattern_Block.TwoTheta_Bank(1), 145.0f);
}

const std::string Bank_Title = std::string("2Theta(") + "\xC2\xBA" + ")";

// The fourth box of constant-wavelength data goes to slot 9, not 4, hence {1, 2, 3, 9}. In the
// other cases that column is the bank angle and gives no slot. Epithermal data uses grid 1416 too,
// and the two grids together fill slots 1 to 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Instruments,
    ::testing::Values(
        Instrument_Case{"ConstantWavelength",
                        0,
                        5,
                        {"Zero", "Displacement", "Transparency", "Wavelength"},
                        false,
                        {1, 2, 3, 9}},
        Instrument_Case{
            "TimeOfFlight", 1, 9, {"Zero", "Dtt1", "Dtt2", Bank_Title}, false, {1, 2, 3}},
        Instrument_Case{"Epithermal",
                        1,
                        10,
                        {"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", Bank_Title},
                        true,
                        range(1, 8)},
        Instrument_Case{"Energy",
                        2,
                        9,
                        {"Zero", "Energy Pos.1", "Energy Pos.2", Bank_Title},
                        false,
                        {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ticked points keep their numbers (a new tick gets the marker), cleared ones are held.
TEST_F(Pattern_Pages, LinearPointsFollowTheirBoxes) {
    Open("fap");
    Pattern_Block.Nba(1) = 6;
    // Gives the codes 110, 120, 0, 140, 150 and 160, so point 3 alone starts out held.
    for (int r = 1; r <= 6; ++r) code(13 + r) = r == 3 ? 0.0f : 10.0f * r + 100.0f;
    Work(1125, 127, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1201), 6);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1198));
        for (int r = 1; r <= 6; ++r) winkit::Dlg_Grid_Put_Check(1201, r, 3, r == 1 || r == 3);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("background_points")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    // Point 1 was ticked before and keeps 110, point 3 is newly ticked and gets 1, and the cleared
    // points 2, 4, 5 and 6 drop to 0.
    const float expected[] = {110, 0, 1, 0, 0, 0};
    for (int r = 1; r <= 6; ++r) EXPECT_FLOAT_EQ(code(13 + r), expected[r - 1]) << r;
    EXPECT_EQ(Pattern_Block.Nba(1), 6);
}

TEST_F(Pattern_Pages, SplinePointsKeepTheirCodewords) {
    Open("fap");
    // A negative count marks spline points, here eight of them; the sign is also kept in a field
    // of its own, so both are set.
    Pattern_Block.Nba(1) = -8;
    Pattern_Block.Nba_Sign(1) = -1;
    for (int r = 1; r <= 8; ++r) {
        Pattern_Block.Bkg_Pos(r, 1) = 10.0f * r;
        code(13 + r) = 41.0f;
    }
    Work(1125, 127, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1201), 8);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1199));
        // The boxes are locked for spline points, so OK has to carry the codeword 41 through as it
        // is instead of replacing it by 0 or the marker.
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1201, 1, 3), winkit::Cell_Read_Only);
        EXPECT_FALSE(winkit::Dlg_Enabled(1342));
        EXPECT_FALSE(winkit::Dlg_Enabled(1343));
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Pattern_Block.Nba(1), -8);
    for (int r = 1; r <= 8; ++r) EXPECT_FLOAT_EQ(code(13 + r), 41.0f);
}

struct Import_Case {
    const char* name;
    std::string text;
    // The sign carries the mode and the size the number of points: -3 means three spline points, 3
    // three linear ones. The page's row count is therefore compared with the absolute value.
    int count;    // the import's result
    bool linear;  // the page's mode after it
    // Expected codeword of the last point, 0 where its line has two numbers only.
    float last_code;
    float first = 20.0f;  // the first point's position
};

class Imports : public Pattern_Pages, public ::testing::WithParamInterface<Import_Case> {};

TEST_P(Imports, PointsAndModeFromTheFile) {
    const Import_Case& c = GetParam();
    Open("fap");
    console_test::Write_File(scratch_.path() / "bg.bgr", c.text);
    // Queues the path that the import button's file choice will return, so it has to be set before
    // the page is worked.
    open_names = {(scratch_.path() / "bg.bgr").string()};
    Work(1125, 127, [&c] {
        winkit::Dlg_Press_Button(1506);
        EXPECT_EQ(winkit::Dlg_Get_Check(1198), c.linear);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1201), std::abs(c.count));
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_EQ(boxes, std::vector<std::string>{});
    // The import writes positions and codewords straight into the pattern's arrays, so they are
    // found here although the page was cancelled. For a count of -3 the last codeword is in slot
    // 16.
    if (c.count != 0) {
        EXPECT_FLOAT_EQ(code(13 + std::abs(c.count)), c.last_code);
        EXPECT_FLOAT_EQ(Pattern_Block.Bkg_Pos(1, 1), c.first);
    }
    // Called directly as well, since the page shows only the number of rows and not the signed
    // result.
    EXPECT_EQ(Import_Background_File((scratch_.path() / "bg.bgr").string(), 1), c.count);
    EXPECT_EQ(Pattern_Block.Nba(1), 9);  // Cancel: the count is not stored
}

// A single codeword turns the whole file into spline points: in the first case only the third
// point has one, yet the result is -3. Comment lines and blank lines do not count as points.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imports,
    ::testing::Values(
        Import_Case{"CommentsBlanksAndACode",
                    "! background of run 7\n 10.0 100.0\n\n20.0 200.0\n30.0 300.0 51.0\n", -3,
                    false, 51.0f, 10.0f},
        Import_Case{"TwoNumbers", "20.0 200.0\r\n30.0 300.0\r\n40.0 250.0\r\n", 3, true, 0.0f},
        // As the workbench writes its background points: each in fixed columns, blanks first.
        Import_Case{"AsTheWorkbenchWritesThem",
                    "! Data file : /data/run 7.dat\n! Format    : XYSIGMA\n"
                    "! Position      Background_value\n       20.00000      150.25000\n"
                    "       35.50000       98.00000\n",
                    2, true, 0.0f},
        Import_Case{"TabsAsBlanks", "20.0\t200.0\n\t30.0\t300.0\t41.0\n", -2, false, 41.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is no text, a word of a point that is no number, a line of another count of numbers
// than a point has: refused naming the file and the line, nothing imported, the page as it was.
TEST_F(Pattern_Pages, ABackgroundFileThatCannotBeReadWholeIsRefused) {
    const struct {
        const char* what;
        // The program bytes are given with their length of 8, since a string built from the
        // literal alone would end at the first zero byte. The literal is split after the first
        // byte because the E that follows would be read as another hex digit.
        std::string text;
        // The refusal ends with the offending line. For the overlong one it is cut to 60
        // characters, the 5 of "20.0 " and 55 ones, and then three dots.
        std::string refusal;  // with "bg.bgr" for the file's path
    } cases[] = {
        {"one number", "20.0\n20.0 210.0\n",
         "The line 1 of bg.bgr holds 1 number where a point takes 2, its position and "
         "background, or 3 with its codeword: 20.0"},
        {"four numbers", "20.0 210.0\n1 2 3 4\n",
         "The line 2 of bg.bgr holds 4 numbers where a point takes 2, its position and "
         "background, or 3 with its codeword: 1 2 3 4"},
        {"a word", "abc\n", "The word abc in line 1 of bg.bgr is not a number: abc"},
        {"a decimal comma", "20.0 210.0\n30,5 100\n",
         "The word 30,5 in line 2 of bg.bgr is not a number: 30,5 100"},
        {"a damaged exponent", "20.0 2.1e\n",
         "The word 2.1e in line 1 of bg.bgr is not a number: "
         "20.0 2.1e"},
        {"bytes of a program",
         std::string("\x7f"
                     "ELF\x02\x01\0\0",
                     8) +
             "20 30\n",
         "The file bg.bgr is not a text file, as a background file is: line 1 holds bytes that no "
         "text holds"},
        {"a line beyond 150 characters", "20.0 " + std::string(200, '1') + "\n",
         "The line 1 of bg.bgr runs beyond the 150 characters of a line of a background file: "
         "20.0 " +
             std::string(55, '1') + "..."},
    };
    // The job is opened once for all the cases, so each refusal must also leave the page fit for
    // the next one. The messages are cleared in each round for the exact comparison below.
    Open("fap");
    const float first = Pattern_Block.Bkg_Pos(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console_test::Write_File(scratch_.path() / "bg.bgr", c.text);
        open_names = {(scratch_.path() / "bg.bgr").string()};
        boxes.clear();
        Work(1125, 127, [] {
            winkit::Dlg_Press_Button(1506);
            EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1201), 9);  // the page as it was
            winkit::Dlg_Press_Button(2);
        });
        std::string expected = c.refusal;
        const std::string path = (scratch_.path() / "bg.bgr").string();
        // Replaces the first mention only, so a refusal may name the file once. One without the
        // name would make replace throw, as find returns npos.
        expected.replace(expected.find("bg.bgr"), 6, path);
        EXPECT_EQ(boxes, std::vector<std::string>{expected});
        EXPECT_FLOAT_EQ(Pattern_Block.Bkg_Pos(1, 1), first);
        EXPECT_FALSE(Job_Modified);
    }
}

// A position or count that the job's file would hold as 0 (its points are written with four
// decimals: 1e-39 as 0.0000) is refused as the kit's fields refuse a number they would hold as
// 0 (1e-320), naming the grid and the cell; nothing of the page is stored.
TEST_F(Pattern_Pages, APointTheGridWouldHoldAsZeroIsRefused) {
    // The four inputs vanish at different stages. 1e-320 is already 0 as a float, 1e-39 is still a
    // tiny nonzero float, and 4e-5 is an ordinary float that becomes 0.0000 only when written with
    // four decimals.
    for (const char* typed : {"1e-39", "-1e-39", "4e-5", "1e-320"}) {
        for (const int column : {1, 2}) {
            SCOPED_TRACE(std::string(typed) + " in column " + std::to_string(column));
            Open("fap");
            const float position = Pattern_Block.Bkg_Pos(1, 1);
            boxes.clear();
            bool stayed = false;
            Work(1125, 127, [&] {
                winkit::Dlg_Grid_Put_Text(1201, 1, column, typed);
                winkit::Dlg_Press_Button(1);
                // Noted between OK and Cancel, because after Cancel the page is closed whether or
                // not OK was refused.
                stayed = winkit::Dlg_Open(127);
                winkit::Dlg_Press_Button(2);
            });
            EXPECT_TRUE(stayed);
            // Must stop the test when no message came, since front() on an empty vector is
            // undefined.
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.front(), std::string("The number ") + typed +
                                         " in the field row 1, column " +
                                         (column == 1 ? "2Theta" : "Counts") +
                                         " of Background Points is below what the field can "
                                         "hold: " +
                                         typed);
            EXPECT_EQ(Pattern_Block.Bkg_Pos(1, 1), position);
            EXPECT_FALSE(Job_Modified);
            winkit::Close_Dialog_Window();
        }
    }
}

TEST_F(Pattern_Pages, PointsBeyondTheGridAreRefused) {
    Open("fap");
    std::string text;
    // Makes 120 valid lines with positions 21.0 to 140.0, so the number of points is the only
    // ground for refusal.
    for (int r = 1; r <= 120; ++r) text += std::to_string(20 + r) + ".0 100.0\n";
    console_test::Write_File(scratch_.path() / "long.bgr", text);
    open_names = {(scratch_.path() / "long.bgr").string()};
    Work(1125, 127, [this] {
        winkit::Dlg_Press_Button(1506);
        EXPECT_NE(boxes.back().find("At most 100 background points"), std::string::npos);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1201), 9);
        // The limit holds for a typed count too: 101 is the first value above it, and OK must
        // leave the page open.
        winkit::Dlg_Put_Integer(1200, 101);
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(127));
        // Four spline points would be stored as -4, which selects the cosine layout in the
        // coefficient cases above, as -3 selects the twelve-term polynomial.
        winkit::Dlg_Put_Integer(1200, 4);
        winkit::Dlg_Put_Check(1199, true);
        winkit::Dlg_Press_Button(1);  // four spline points would read back as another kind
        EXPECT_EQ(boxes.back(), "You need 5 points as minimum");
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_EQ(Pattern_Block.Nba(1), 9);
}

TEST_F(Pattern_Pages, MicroAbsorptionSwitchesItsPartOfMore) {
    Open("fap");
    // Starts from 2 rather than 0 to show that the switch adds and removes only its own 1: 2
    // becomes 3 when it is ticked and 2 again when it is cleared.
    Pattern_Block.MORE(1) = 2;
    Work(1126, 132, [] {
        EXPECT_FALSE(winkit::Dlg_Get_Check(1344));
        EXPECT_FALSE(winkit::Dlg_Enabled(1103));
        winkit::Dlg_Put_Check(1344, true);
        // Reporting the change has to come before the typing, as grid 1103 is disabled until the
        // page reacts to the box.
        winkit::Dlg_User_Change(1344);
        winkit::Dlg_Grid_Put_Text(1103, 1, 1, "0.25");
        winkit::Dlg_Grid_User_Check(1103, 1, 2, true);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("micro_absorption")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Pattern_Block.MORE(1), 3);
    EXPECT_FLOAT_EQ(value(10), 0.25f);
    EXPECT_FLOAT_EQ(code(10), 1.0f);
    Work(1126, 132, [] {
        winkit::Dlg_Put_Check(1344, false);
        winkit::Dlg_User_Change(1344);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Pattern_Block.MORE(1), 2);
    // Switching the correction off clears its part of MORE only; the parameter stays in slot 10.
    EXPECT_FLOAT_EQ(value(10), 0.25f);
}

TEST_F(Pattern_Pages, PropagationVectorsWithAndWithoutTheirOpposites) {
    Open("lamno3");
    // With the sign "Y" the stored count includes the opposite of each vector, so 4 is shown as
    // two rows.
    Phase_Flags.Nvk(2) = 4;
    Phase_Flags.Nvk_Sign(2) = "Y";
    // The indices are phase, component and vector. Component 3 of vector 1 appears in row 1,
    // column 5, because each component takes a value column and a box column.
    Phase_Flags.Kvec_Values(2, 3, 1) = 0.5f;
    // Does for phase 2 what Work does for the first one: the tab is turned and the change reported
    // before button 1273, so that the page opens on phase 2.
    auto open_phase_2 = [this](std::function<void()> page) {
        scripts[170] = std::move(page);
        scripts[Refinement] = [] {
            winkit::Dlg_Put_Tab(1093, 2);
            winkit::Dlg_User_Change(1093);
            winkit::Dlg_Press_Button(1273);
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1030);
    };
    open_phase_2([] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1349), 2);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1348));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1349, 1, 5), "0.50000");
        winkit::Dlg_Put_Integer(1347, 3);
        winkit::Dlg_User_Change(1347);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1349), 3);
        for (int r = 1; r <= 3; ++r)
            for (int c : {1, 3, 5}) winkit::Dlg_Grid_Put_Text(1349, r, c, "0.0");
        winkit::Dlg_Grid_User_Check(1349, 3, 2, true);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("propagation_vectors")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Phase_Flags.Nvk(2), 6);
    EXPECT_EQ(Phase_Flags.Nvk_Sign(2), "Y");
    // Row 3, column 2 is the box of the first component of the third vector, hence the indices 2,
    // 1, 3.
    EXPECT_FLOAT_EQ(Phase_Flags.Kvec_Codes(2, 1, 3), 1.0f);
    open_phase_2([] {
        // Only the box is changed: the three rows stay, and without their opposites the stored
        // count falls from 6 to 3.
        winkit::Dlg_Put_Check(1348, false);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Phase_Flags.Nvk(2), 3);
    EXPECT_EQ(Phase_Flags.Nvk_Sign(2), "N");
    open_phase_2([] {
        // No vectors is a valid entry: the grid is disabled and OK stores 0.
        winkit::Dlg_Put_Integer(1347, 0);
        winkit::Dlg_User_Change(1347);
        EXPECT_FALSE(winkit::Dlg_Enabled(1349));
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Phase_Flags.Nvk(2), 0);
}

}  // namespace
