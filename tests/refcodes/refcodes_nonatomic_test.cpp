/*
 * Checks the directives for parameters that belong to no atom, such as scale factors, cell,
 * background and profile terms, which are found by name in one list. GVARY and GFIX set and clear
 * the codes in that list and keep the global vector in step; afterwards the values and deviations
 * go back from the vector to the list. The crystal system and a number can be passed along with
 * the lines: the system ties or fixes cell parameters, and the number completes a name.
 */
#include "refcodes/refcodes_nonatomic.h"

#include <gtest/gtest.h>

#include "refcodes/parser_state.h"
#include "support/console_files.h"

namespace quarnel {
namespace {

using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// The tests rely on these positions: scale factors at 1 and 2, the cell at 3 to 8, background at 9
// and 10, extinction at 11 and 12, and Up, Vp, Wp at 13 to 15. The arrays count from 0, the list
// from 1.
NonAtomic_Parameter_List Job_Parameters() {
    const char* names[] = {"Scalef_01", "Scalef_02", "Cell-a",  "Cell-b", "Cell-c",
                           "C-alpha",   "C-beta",    "C-gamma", "bkg_1",  "bkg_2",
                           "Ext11",     "BCExt1",    "Up",      "Vp",     "Wp"};
    const float values[] = {1.5f, 2.5f, 5.1f, 5.2f, 7.3f,  91,     98,   119,
                            10,   20,   0.1f, 0.2f, 0.01f, -0.02f, 0.03f};
    NonAtomic_Parameter_List list;
    list.N_Param = 15;
    list.Param.resize(15);
    for (int i = 1; i <= 15; ++i) {
        list.Param(i).Name = names[i - 1];
        list.Param(i).Value = values[i - 1];
    }
    return list;
}

// Leaving out the system or the number hands the reader an empty optional, which is not the same
// as an unknown system name.
void Read(std::initializer_list<std::string> texts, NonAtomic_Parameter_List& list,
          std::optional<std::string_view> system = std::nullopt,
          std::optional<int> number = std::nullopt) {
    const File_Lines lines = Lines(texts);
    Read_NonAtomic_Directives(lines, 1, lines.Number_Of_Lines, list, system, number);
}

// The result counts from 0, so element 2 is the code of parameter 3, Cell-a.
std::vector<int> Codes(const NonAtomic_Parameter_List& list) {
    std::vector<int> c;
    for (int i = 1; i <= list.N_Param; ++i) c.push_back(list.Param(i).Code);
    return c;
}

// Equal codes in a row mean that the lengths share one parameter; code 0 means not refined.
// Monoclinic without an axis behaves as if no system were given: three free lengths and unchanged
// angles. The name is matched with its case, so cubic refines nothing and raises no error.
TEST(NonAtomicDirectives, TheCellFollowsTheCrystalSystem) {
    struct Case {
        const char* system;
        std::vector<int> cell_codes;  // a, b, c, alpha, beta, gamma
        float alpha, beta, gamma;
        bool b_is_a, c_is_a;
    } cases[] = {
        {nullptr, {1, 2, 3, 0, 0, 0}, 91, 98, 119, false, false},
        {"Triclinic", {1, 2, 3, 4, 5, 6}, 91, 98, 119, false, false},
        {"Monoclinic b", {1, 2, 3, 0, 4, 0}, 90, 98, 90, false, false},
        {"Monoclinic c", {1, 2, 3, 0, 0, 4}, 90, 90, 119, false, false},
        {"Monoclinic a", {1, 2, 3, 4, 0, 0}, 91, 90, 90, false, false},
        {"Monoclinic", {1, 2, 3, 0, 0, 0}, 91, 98, 119, false, false},
        {"Orthorhombic", {1, 2, 3, 0, 0, 0}, 90, 90, 90, false, false},
        {"Tetragonal", {1, 1, 2, 0, 0, 0}, 90, 90, 90, true, false},
        {"Hexagonal", {1, 1, 2, 0, 0, 0}, 90, 90, 120, true, false},
        {"Trigonal", {1, 1, 2, 0, 0, 0}, 90, 90, 120, true, false},
        {"Cubic", {1, 1, 1, 0, 0, 0}, 90, 90, 90, true, true},
        {"cubic", {0, 0, 0, 0, 0, 0}, 91, 98, 119, false, false},
    };
    for (const Case& c : cases) {
        const char* label = c.system ? c.system : "none";
        Reset_Parser(20);
        NonAtomic_Parameter_List list = Job_Parameters();
        // The system is also imposed on the values: angles it fixes are set to 90 or 120, and a
        // tied length takes the value of Cell-a, as 5.2 becomes 5.1 for Tetragonal.
        Read({"gvary cell"}, list,
             c.system ? std::optional<std::string_view>(c.system) : std::nullopt);
        ASSERT_FALSE(Code_Parser_Error) << label << " " << Code_Parser_Error_Text;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(list.Param(3 + k).Code, c.cell_codes[k]) << label;
        EXPECT_FLOAT_EQ(list.Param(6).Value, c.alpha) << label;
        EXPECT_FLOAT_EQ(list.Param(7).Value, c.beta) << label;
        EXPECT_FLOAT_EQ(list.Param(8).Value, c.gamma) << label;
        EXPECT_FLOAT_EQ(list.Param(4).Value, c.b_is_a ? 5.1f : 5.2f) << label;
        EXPECT_FLOAT_EQ(list.Param(5).Value, c.c_is_a ? 5.1f : 7.3f) << label;
        // Codes run from 1 without gaps, so the highest one is the number of entries.
        int highest = 0;
        for (int code : c.cell_codes) highest = std::max(highest, code);
        EXPECT_EQ(Num_Refinable, highest) << label;
        if (highest > 0) {
            EXPECT_EQ(Param_Name(1), "Cell-a") << label;
            // For these parameters the atom number holds the position in the list, 3 for Cell-a.
            EXPECT_EQ(Param_Atom(1), 3) << label;
            EXPECT_FLOAT_EQ(Param_Value(1), 5.1f) << label;
        }
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(list.Param(3 + k).Mult, c.cell_codes[k] ? 1.0f : 0.0f) << label;
    }
}

TEST(NonAtomicDirectives, AVariedCellGivesUpItsEarlierEntries) {
    Reset_Parser(20);
    NonAtomic_Parameter_List list = Job_Parameters();
    Read({"gvary cell", "gvary Up"}, list);
    ASSERT_EQ(Num_Refinable, 4);
    // The three old cell entries are released first, which moves Up from 4 to 1, and the common
    // length is then appended as 2.
    Read({"gvary cell"}, list, "Cubic");
    EXPECT_EQ(Num_Refinable, 2);
    EXPECT_EQ(list.Param(13).Code, 1);
    EXPECT_EQ(Codes(list)[2], 2);
    EXPECT_EQ(Codes(list)[3], 2);
    EXPECT_EQ(Codes(list)[4], 2);
}

TEST(NonAtomicDirectives, NamesOptionsAndNumbers) {
    Reset_Parser(20);
    NonAtomic_Parameter_List list = Job_Parameters();
    // The two lines with numbers refine only Cell-a, and the limits of the first one stay. The
    // option extinct takes Ext11 and leaves BCExt1 alone.
    Read({"gvary Cell 1 9 0.5 2", "gvary cell 0 10", "gvary bkg", "gvary extinct", "gvary uvw"},
         list);
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(Codes(list), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 2, 3, 4, 0, 5, 6, 7}));
    EXPECT_FLOAT_EQ(Param_Bounds(1, 1), 1);
    EXPECT_FLOAT_EQ(Param_Bounds(2, 1), 9);
    EXPECT_FLOAT_EQ(Param_Bounds(3, 1), 0.5f);
    EXPECT_EQ(Param_Boundary(1), 2);
    // BCExt1 becomes entry 8. Fixing extinct then releases both extinction parameters, although
    // varying it had taken only one, and 6 entries remain.
    Read({"gvary BCExt1", "gfix extinct"}, list);
    EXPECT_EQ(list.Param(11).Code, 0);
    EXPECT_EQ(list.Param(12).Code, 0);
    EXPECT_EQ(Num_Refinable, 6);
    Read({"gfix bkg"}, list);
    // Two releases below them bring Up, Vp and Wp from 4, 5, 6 to 2, 3, 4.
    EXPECT_EQ(Codes(list), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 4}));
    // The number 2 passed with the line turns the bare Scalef into Scalef_02.
    Read({"gvary Scalef 0 2"}, list, std::nullopt, 2);
    EXPECT_EQ(list.Param(2).Code, 5);
    EXPECT_EQ(Param_Name(5), "Scalef_02");
    EXPECT_FLOAT_EQ(Param_Bounds(2, 5), 2);
    Read({"gfix Scalef_02", "gvary scalefs"}, list);
    EXPECT_EQ(list.Param(1).Code, 5);
    EXPECT_EQ(list.Param(2).Code, 6);
}

TEST(NonAtomicDirectives, RefusedLines) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"gvary", "No name for a parameter to be refined"},
        {"gfix", "No name for a parameter to be refined"},
        {"gvary Cell-z 0 1", " NonAtomic label not found for Cell-z 0 1"},
        {"gvary 1 2 3 4 5", "Maximum of 4 numbers in 1 2 3 4 5"},
    };
    for (const Case& c : cases) {
        Reset_Parser(20);
        NonAtomic_Parameter_List list = Job_Parameters();
        // The second line would refine parameters if it were reached, so a count of 0 shows that
        // the first one ended the reading.
        Read({c.line, "gvary all"}, list);
        EXPECT_TRUE(Code_Parser_Error) << c.line;
        EXPECT_EQ(Code_Parser_Error_Text, c.message);
        EXPECT_EQ(Num_Refinable, 0) << c.line;
    }
}

TEST(NonAtomicDirectives, ApplyAndReport) {
    Reset_Parser(20);
    NonAtomic_Parameter_List list = Job_Parameters();
    Read({"gvary Up 0 1", "gvary Wp"}, list);
    ASSERT_EQ(Num_Refinable, 2);
    Param_Value(1) = 0.5f;
    Param_Std(2) = 0.25f;
    // The multiplier scales the vector's value and its deviation alike, sign included: 0.03
    // becomes -0.06 and 0.25 becomes -0.5.
    list.Param(15).Mult = -2.0f;
    Apply_State_To_Atoms(list, "v");
    EXPECT_FLOAT_EQ(list.Param(13).Value, 0.5f);
    EXPECT_FLOAT_EQ(list.Param(15).Value, -2.0f * 0.03f);
    EXPECT_FLOAT_EQ(list.Param(15).Value_Std, -0.5f);
    console_test::Console_Capture out;
    Write_Refinable_Parameters(list);
    const std::vector<std::string> lines = out.lines();
    ASSERT_EQ(lines.size(), 7u);
    // The heading gives the length of the list, 15, not the two parameters refined.
    EXPECT_EQ(lines[1], " => Non-atomic refinable Parameters:    15");
    EXPECT_EQ(lines[3].size(), 130u);
    EXPECT_EQ(lines[4], " " + std::string(125, '='));
    EXPECT_EQ(lines[5].substr(0, 28), "    Up           1        Up");
    // The row ends with the multiplier and the position of Wp in the list.
    EXPECT_EQ(lines[6].substr(104), "  -2.000       15");
    // Code 3 points beyond the two entries in use, which applying the state reports as an error.
    list.Param(14).Code = 3;
    Apply_State_To_Atoms(list, "v");
    EXPECT_TRUE(Code_Parser_Error);
}

}  // namespace
}  // namespace quarnel
