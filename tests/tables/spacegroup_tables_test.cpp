/*
 * Checks a table of 612 space-group settings and a table of generators for the 230 groups, largely
 * by deriving one column from another: the Laue class from the group number, the point group from
 * the symbol, the group order from the generators. Point_Group_Number links these checks, since it
 * indexes the names as well as the orders and the centrosymmetric set written out here. Both
 * tables are global and filled by load calls, which the fixture or the tests make before reading
 * rows. The generator lookup reports through the globals Tables_Error and Tables_Error_Text, so
 * their state carries over from one call to the next.
 */
#include "tables/spacegroup_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "support/op_triplets.h"

namespace quarnel {
namespace {

using tables_test::Op;

const SpaceGroup_Table_Entry& Row(int i) {
    return SpaceGroup_Table(i);
}

std::vector<std::string> Split_Blanks(const std::string& s) {
    std::vector<std::string> tokens;
    std::size_t p = 0;
    // Runs of blanks count as one separator. After the last token p is npos, from which the next
    // search also gives npos and ends the loop.
    while ((p = s.find_first_not_of(' ', p)) != std::string::npos) {
        std::size_t q = s.find(' ', p);
        tokens.push_back(s.substr(p, q == std::string::npos ? q : q - p));
        p = q;
    }
    return tokens;
}

bool Has_Suffix(const std::string& s, std::string_view suffix) {
    return s.ends_with(suffix);
}

// The lookups that the users of the table make, written from their description.
int Find_By_Number(int n) {
    // The lowest matching row wins. Rows count from 1, so 0 is free to mean not found, here and in
    // the two lookups below.
    for (int i = 1; i <= SpaceGroup_Table_Rows; ++i)
        if (Row(i).Group_Number == n) return i;
    return 0;
}

int Find_By_HM(std::string_view symbol) {
    const std::string wanted = Upper_Case(Trimmed(symbol));
    // The stored symbols have at most HM_Symbol_Length characters. A longer request such as "P
    // 42/N B C:12" is refused and not cut to the 12 characters of an existing symbol.
    if (wanted.size() > HM_Symbol_Length) return 0;
    // Only the wanted text is raised to upper case. The match relies on the table holding
    // upper-case symbols, which HallSymbolsMarkCentrosymmetricGroups checks.
    for (int i = 1; i <= SpaceGroup_Table_Rows; ++i)
        if (!wanted.empty() && Row(i).HM_Symbol == wanted) return i;
    return 0;
}

int Find_By_Hall(std::string_view symbol, bool exact_case) {
    for (int i = 1; i <= SpaceGroup_Table_Rows; ++i) {
        const std::string& hall = Row(i).Hall_Symbol;
        // Hall symbols are stored in mixed case, so the caseless comparison has to raise both
        // sides: "-p 2YBC" finds "-P 2ybc" only this way.
        if (exact_case ? Same_Text(hall, symbol) : Upper_Case(hall) == Upper_Case(Trimmed(symbol)))
            return i;
    }
    return 0;
}

// Index of the first row of every group.
std::vector<int> First_Rows() {
    // Slot 0 is unused, so the vector can be indexed by group number.
    std::vector<int> first(231, 0);
    // Running downwards lets lower rows overwrite higher ones, so the lowest row of each group is
    // what remains.
    for (int i = SpaceGroup_Table_Rows; i >= 1; --i) first[Row(i).Group_Number] = i;
    return first;
}

// Orders of the point groups, by their index in Point_Group_Names.
constexpr int Order_Of_Point_Group[40] = {0, 1,  2,  2,  2,  4,  4,  4,  4,  4,  8,  4, 4,  8,
                                          8, 8,  8,  8,  16, 3,  6,  6,  6,  12, 6,  6, 12, 6,
                                          6, 12, 12, 12, 12, 12, 24, 12, 24, 24, 24, 48};

bool Is_Centrosymmetric(int point_group) {
    // Indices into Point_Group_Names, not group numbers. Twelve entries stand for eleven Laue
    // classes, because -3m occurs in two orientations, 23 and 26.
    static const std::set<int> laue_groups = {2, 5, 10, 13, 18, 20, 23, 26, 29, 34, 36, 39};
    return laue_groups.count(point_group) > 0;
}

// Lattice points per cell of a centring letter (rhombohedral R on hexagonal axes).
int Centring_Multiplicity(char letter) {
    // The letter alone cannot tell the two descriptions of an R lattice apart. For a symbol ending
    // in ":R" the cell is primitive, and the caller has to use 1 instead of asking here.
    switch (letter) {
        case 'A':
        case 'B':
        case 'C':
        case 'I':
            return 2;
        case 'R':
            return 3;
        case 'F':
            return 4;
        default:
            return 1;
    }
}

// Every test of this fixture starts from freshly loaded rows. The load is repeated each time,
// which a filled table must accept.
class SpaceGroupTableTest : public ::testing::Test {
  protected:
    void SetUp() override { Load_SpaceGroup_Table(); }
};

TEST_F(SpaceGroupTableTest, HoldsEveryGroupInNumberOrder) {
    ASSERT_TRUE(SpaceGroup_Table.allocated());
    ASSERT_EQ(SpaceGroup_Table.lbound(), 1);
    ASSERT_EQ(SpaceGroup_Table.ubound(), 612);
    std::map<int, int> rows_of_group;
    for (int i = 1; i <= 612; ++i) {
        if (i > 1) {
            // Equal numbers may follow each other, as a group has one row per setting, but the
            // number must not fall. First_Rows and the neighbouring-row checks build on this
            // grouping.
            EXPECT_GE(Row(i).Group_Number, Row(i - 1).Group_Number) << "row " << i;
        }
        ++rows_of_group[Row(i).Group_Number];
        EXPECT_LE(Row(i).HM_Symbol.size(), 12u) << i;
        EXPECT_LE(Row(i).Hall_Symbol.size(), 16u) << i;
        EXPECT_LE(Row(i).Setting_Code.size(), 5u) << i;
    }
    // With 230 distinct numbers, smallest 1 and largest 230, no group is missing. This has to hold
    // before begin and rbegin are read.
    ASSERT_EQ(rows_of_group.size(), 230u);
    EXPECT_EQ(rows_of_group.begin()->first, 1);
    EXPECT_EQ(rows_of_group.rbegin()->first, 230);
    int single = 0;
    std::set<int> largest;
    for (auto [group, count] : rows_of_group) {
        if (count == 1) ++single;
        EXPECT_LE(count, 24) << group;
        if (count == 24) largest.insert(group);
    }
    EXPECT_EQ(single, 123);
    EXPECT_EQ(largest, (std::set<int>{9, 15}));
    // The longest symbols fill their fields.
    EXPECT_EQ(Row(478).HM_Symbol, "P 42/N B C:1");
    EXPECT_EQ(Row(507).Hall_Symbol, "P 32 2c (0 0 -1)");
    EXPECT_EQ(Row(540).Hall_Symbol, "P 64 2c (0 0 -1)");
}

TEST_F(SpaceGroupTableTest, RowsAddressedByPositionStandWhereExpected) {
    struct Case {
        int row, group;
        const char* hm;
        const char* hall;
    };
    const Case cases[] = {
        {211, 31, "P N M 21", "P 2bc -2bc"}, {213, 31, "P 21 N M", "P -2 2ac"},
        {215, 31, "P M 21 N", "P -2ab -2"},  {375, 66, "B A M B", "-B 2b 2b"},
        {429, 90, "C 4 2 21", "C 4b 2"},     {457, 117, "C -4 B 2", "C -4 2b"},
        {463, 122, "F -4 D 2", "F -4 -2cd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Row(c.row).Group_Number, c.group) << c.row;
        EXPECT_EQ(Row(c.row).HM_Symbol, c.hm) << c.row;
        EXPECT_EQ(Row(c.row).Hall_Symbol, c.hall) << c.row;
    }
    EXPECT_EQ(Row(463).Point_Group_Number, 16);
    // Two rows are equal on purpose: dropping one as a duplicate would shift every later row, and
    // these are addressed by position.
    EXPECT_EQ(Row(113), Row(111));
}

TEST_F(SpaceGroupTableTest, TellingAsymmetricUnitBoxes) {
    struct Case {
        int row;
        const char* hm;
        Vec<std::int32_t, 6> limits;
    };
    // Limits are in 1/24 of the cell edges, the three lower ones first and then the three upper
    // ones: P 1 takes the whole cell with 0, 0, 0 to 24, 24, 24, and P -1 half of it with x up to
    // 12. Limits may be negative or go beyond 24, as in the rows for "P N N N" and "R -3 C:R".
    const Case cases[] = {
        {1, "P 1", {{0, 0, 0, 24, 24, 24}}},         {8, "P -1", {{0, 0, 0, 12, 24, 24}}},
        {15, "P 1 2 1", {{0, 0, 0, 24, 24, 12}}},    {17, "P 1 1 2", {{0, 0, 0, 12, 24, 24}}},
        {125, "P 1 21/C 1", {{0, 0, 0, 24, 6, 24}}}, {283, "P N N N:1", {{0, 0, 0, 6, 12, 24}}},
        {284, "P N N N", {{0, -6, 0, 6, 6, 24}}},    {347, "P N M A", {{0, 0, 0, 12, 6, 24}}},
        {421, "P 4/N", {{-6, -6, 0, 6, 6, 12}}},     {495, "P 3", {{0, 0, 0, 16, 16, 24}}},
        {498, "R 3", {{0, 0, 0, 16, 16, 8}}},        {499, "R 3:R", {{0, 0, 0, 24, 24, 24}}},
        {526, "R -3 C:R", {{6, 6, 6, 30, 30, 18}}},  {557, "P 21 3", {{0, 0, -12, 12, 12, 12}}},
        {582, "I 41 3 2", {{-9, -3, -3, 3, 3, 9}}},  {599, "F M -3 M", {{0, 0, 0, 12, 6, 6}}},
        {604, "F D -3 M", {{-3, -3, -6, 9, 0, 0}}},  {611, "I A -3 D", {{-3, -3, 0, 3, 3, 6}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Row(c.row).HM_Symbol, c.hm) << c.row;
        EXPECT_EQ(Row(c.row).Asu_Limits, c.limits) << c.row;
    }
}

TEST_F(SpaceGroupTableTest, LaueClassFollowsGroupNumberAndPointGroup) {
    for (int i = 1; i <= 612; ++i) {
        const SpaceGroup_Table_Entry& e = Row(i);
        const int n = e.Group_Number, pg = e.Point_Group_Number;
        const bool rhombohedral_axes = Has_Suffix(e.HM_Symbol, ":R");
        // Up to group 142 and from 168 on, the group number alone decides. In the trigonal range
        // 143 to 167 the axes matter as well: rows ending in ":R" get 6 or 7 and hexagonal ones 8,
        // 9 or 10, where the point-group index tells the two orientations 9 and 10 apart.
        int laue;
        if (n <= 2)
            laue = 1;
        else if (n <= 15)
            laue = 2;
        else if (n <= 74)
            laue = 3;
        else if (n <= 88)
            laue = 4;
        else if (n <= 142)
            laue = 5;
        else if (n <= 148)
            laue = rhombohedral_axes ? 6 : 8;
        else if (n <= 167)
            laue = rhombohedral_axes ? 7 : (pg >= 24 && pg <= 26 ? 10 : 9);
        else if (n <= 176)
            laue = 11;
        else if (n <= 194)
            laue = 12;
        else if (n <= 206)
            laue = 13;
        else
            laue = 14;
        EXPECT_EQ(e.Laue_Number, laue) << "row " << i << " " << e.HM_Symbol;
        // A point group is centrosymmetric exactly when it is its own Laue class.
        if (Is_Centrosymmetric(pg)) {
            std::string name(Point_Group_Names(pg));
            std::string laue_name(Laue_Class_Names(e.Laue_Number));
            // Only the beginning of the Laue name is compared, so that name may have further text
            // after the point group.
            EXPECT_EQ(laue_name.substr(0, name.size()), name) << "row " << i;
        }
    }
}

// Point group of a symbol in the orientation it shows, read position by position.
std::string Point_Group_Of_Symbol(const std::string& hm, int group) {
    // The suffix after the colon gives the origin or the axes and says nothing about the point
    // group. When there is no colon, find gives npos and the whole symbol is kept.
    std::vector<std::string> tokens = Split_Blanks(hm.substr(0, hm.find(':')));
    std::vector<std::string> positions;
    // Token 0 is the lattice letter, so the reading starts at token 1.
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        const std::string& token = tokens[t];
        std::string read;
        for (std::size_t k = 0; k < token.size(); ++k) {
            const char c = token[k];
            // A digit names an axis at the start of a token or after "-" or "/". In "42/N" the 4
            // is kept, the 2 is dropped and N becomes m, which gives "4/m".
            const bool axis_digit = k == 0 || token[k - 1] == '-' || token[k - 1] == '/';
            if (c == '-' || c == '/')
                read += c;
            else if (std::string_view("ABCDNM").find(c) != std::string_view::npos)
                read += 'm';
            else if (axis_digit)
                read += c;  // the second digit of a screw axis is dropped
        }
        positions.push_back(read);
    }
    // Full monoclinic symbols fill the unused axes with 1: "P 1 21/C 1" reads as 1, 2/m, 1 and
    // leaves "2/m", the same as the short "P 21/C".
    if (group >= 3 && group <= 15 && positions.size() == 3) std::erase(positions, std::string("1"));
    if (group >= 16 && group <= 74 &&
        std::all_of(positions.begin(), positions.end(), [](auto& p) { return p == "m"; }))
        return "mmm";
    if (((group >= 75 && group <= 142) || (group >= 168 && group <= 194)) &&
        positions.size() == 3 && positions[0].find('/') != std::string::npos)
        return positions[0].substr(0, 1) + "/mmm";
    // A 1 in last place is dropped, so "P 3 2 1" gives "32". A 1 in the middle stays, because it
    // marks the other orientation: "P 3 1 2" gives "312".
    if (group >= 143 && group <= 167 && positions.size() == 3 && positions[2] == "1")
        positions.pop_back();
    if (group >= 195) {
        // The cubic symbols "P M 3" and "P M -3" are both in the table and must give the same
        // name, so the first position decides and the form of the 3 is ignored.
        if (positions.size() == 2) return positions[0] == "m" ? "m-3" : "23";
        if (positions[0] == "m") return "m-3m";
    }
    std::string name;
    for (const std::string& p : positions) name += p;
    return name;
}

TEST_F(SpaceGroupTableTest, PointGroupIsReadFromTheSymbol) {
    for (int i = 1; i <= 612; ++i) {
        const SpaceGroup_Table_Entry& e = Row(i);
        // Fatal, because the index is used on Point_Group_Names just below.
        ASSERT_GE(e.Point_Group_Number, 1) << i;
        ASSERT_LE(e.Point_Group_Number, 39) << i;
        // Read position by position, "F -4 D 2" in row 463 would give "-4m2". The row carries the
        // index of "-42m", so its name is stated here instead of being read.
        std::string expected =
            i == 463 ? "-42m" : Point_Group_Of_Symbol(e.HM_Symbol, e.Group_Number);
        EXPECT_EQ(Point_Group_Names(e.Point_Group_Number), expected)
            << "row " << i << " " << e.HM_Symbol;
    }
}

TEST_F(SpaceGroupTableTest, PointGroupBelongsToTheGroupNumberRange) {
    // Group numbers of each geometric class (the serial numbers of the Schoenflies symbols run
    // through these ranges), with the oriented point groups a row of the class may show.
    struct Range {
        // Both ends of a range belong to it. The ranges follow one another without a gap from 1 to
        // 230.
        int first, last;
        std::set<int> point_groups;
    };
    const Range ranges[] = {
        {1, 1, {1}},      {2, 2, {2}},          {3, 5, {3}},          {6, 9, {4}},
        {10, 15, {5}},    {16, 24, {6}},        {25, 46, {7, 8, 9}},  {47, 74, {10}},
        {75, 80, {11}},   {81, 82, {12}},       {83, 88, {13}},       {89, 98, {14}},
        {99, 110, {15}},  {111, 122, {16, 17}}, {123, 142, {18}},     {143, 146, {19}},
        {147, 148, {20}}, {149, 155, {21, 24}}, {156, 161, {22, 25}}, {162, 167, {23, 26}},
        {168, 173, {27}}, {174, 174, {28}},     {175, 176, {29}},     {177, 182, {30}},
        {183, 186, {31}}, {187, 190, {32, 33}}, {191, 194, {34}},     {195, 199, {35}},
        {200, 206, {36}}, {207, 214, {37}},     {215, 220, {38}},     {221, 230, {39}},
    };
    for (int i = 1; i <= 612; ++i) {
        const SpaceGroup_Table_Entry& e = Row(i);
        const Range* r = std::find_if(std::begin(ranges), std::end(ranges), [&](const Range& r) {
            return e.Group_Number >= r.first && e.Group_Number <= r.last;
        });
        // Fatal, because r is dereferenced next and the end pointer must not be.
        ASSERT_NE(r, std::end(ranges)) << i;
        EXPECT_TRUE(r->point_groups.count(e.Point_Group_Number)) << "row " << i;
    }
}

TEST_F(SpaceGroupTableTest, HallSymbolsMarkCentrosymmetricGroups) {
    for (int i = 1; i <= 612; ++i) {
        const SpaceGroup_Table_Entry& e = Row(i);
        const bool centro = Is_Centrosymmetric(e.Point_Group_Number);
        const std::vector<std::string> tokens = Split_Blanks(e.Hall_Symbol);
        // The first token holds the lattice letter, with or without a minus, and is skipped. A
        // later token such as "-1bc" is an inversion with its translation, while "-2bc" does not
        // match, since the pattern requires the digit 1.
        const bool explicit_inversion =
            std::any_of(tokens.begin() + 1, tokens.end(), [](const std::string& t) {
                static const std::regex inversion("-1[a-z]*");
                return std::regex_match(t, inversion);
            });
        // An inversion written as a generator of its own occurs exactly in the rows for the first
        // origin choice, those ending in ":1".
        EXPECT_EQ(explicit_inversion, Has_Suffix(e.HM_Symbol, ":1")) << "row " << i;
        // The leading minus is the other way to write the inversion. A centrosymmetric row has one
        // of the two forms and never both; a row without a centre has neither.
        EXPECT_EQ(e.Hall_Symbol[0] == '-', centro && !explicit_inversion) << "row " << i;
        if (explicit_inversion) {
            EXPECT_TRUE(centro) << "row " << i;
        }
        // The lattice letter is the symbol's, except on rhombohedral axes, where the cell is
        // primitive.
        const char lattice = e.Hall_Symbol[e.Hall_Symbol[0] == '-' ? 1 : 0];
        // Row 499 shows the exception: "R 3:R" has the Hall symbol "P 3*".
        EXPECT_EQ(lattice, Has_Suffix(e.HM_Symbol, ":R") ? 'P' : e.HM_Symbol[0]) << "row " << i;
        // Find_By_HM depends on this, as it changes the case of the request only.
        EXPECT_EQ(e.HM_Symbol, Upper_Case(e.HM_Symbol)) << "row " << i;
    }
}

TEST_F(SpaceGroupTableTest, SettingCodesBelongToTheirGroups) {
    const std::set<int> unique_axis = {3, 4, 6, 10, 11};
    // Groups whose code has a digit after the axis letter, as in "b1". They share no number with
    // unique_axis, so a bare "b" and a "b1" never belong to the same group.
    const std::set<int> cell_choice = {5, 7, 8, 9, 12, 13, 14, 15};
    const std::set<int> two_origins = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                       133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
    const std::set<int> rhombohedral = {146, 148, 155, 160, 161, 166, 167};
    const std::set<std::string> axis_orders = {"ba-c", "cab", "-cba", "bca", "a-cb"};
    const std::regex cell_code("-?[abc][123]");
    for (int i = 1; i <= 612; ++i) {
        const SpaceGroup_Table_Entry& e = Row(i);
        const int n = e.Group_Number;
        const std::string& code = e.Setting_Code;
        const bool origin_1 = Has_Suffix(e.HM_Symbol, ":1");
        SCOPED_TRACE("row " + std::to_string(i) + " " + e.HM_Symbol + " [" + code + "]");
        if (code.empty()) {
            // These groups need a code in each of their rows, since the axis, the cell choice or
            // the kind of axes has to be stated.
            EXPECT_FALSE(unique_axis.count(n) || cell_choice.count(n) || rhombohedral.count(n));
            if (two_origins.count(n)) ADD_FAILURE() << "origin choice without code";
            if (origin_1) {
                // The groups in which a row may have the suffix ":1" without any setting code;
                // their number is not in two_origins.
                EXPECT_TRUE(n == 62 || n == 63 || n == 64 || n == 72);
            }
        } else if (code == "a" || code == "b" || code == "c") {
            EXPECT_TRUE(unique_axis.count(n));
        } else if (std::regex_match(code, cell_code)) {
            EXPECT_TRUE(cell_choice.count(n));
            if (code[0] == '-') {
                EXPECT_TRUE(n == 9 || n == 15);
            }
        } else if (axis_orders.count(code)) {
            EXPECT_TRUE(n >= 17 && n <= 74);
        } else if (code == "1" || code == "2") {
            EXPECT_TRUE(two_origins.count(n));
            EXPECT_EQ(code == "1", origin_1);
        } else if ((code[0] == '1' || code[0] == '2') && axis_orders.count(code.substr(1))) {
            // Codes that join an origin digit and an axis order: the digit must agree with the
            // suffix of the symbol, and the rest is looked up like a plain axis order.
            EXPECT_TRUE(n == 50 || n == 59 || n == 68);
            EXPECT_EQ(code[0] == '1', origin_1);
        } else if (code == "H" || code == "R") {
            EXPECT_TRUE(rhombohedral.count(n));
            EXPECT_EQ(code == "R", Has_Suffix(e.HM_Symbol, ":R"));
        } else {
            ADD_FAILURE() << "unknown setting code";
        }
        // A monoclinic full symbol shows its unique axis by the position that is not 1; short
        // symbols are those of unique axis b.
        if (n >= 3 && n <= 15) {
            const std::vector<std::string> tokens = Split_Blanks(e.HM_Symbol);
            char axis = 'b';
            // Four tokens are a lattice letter and three positions: "P 1 1 2" has its first entry
            // other than 1 in the third place and gives c. A short symbol such as "P 21/C" has two
            // tokens and keeps b.
            if (tokens.size() == 4) axis = tokens[1] != "1" ? 'a' : tokens[2] != "1" ? 'b' : 'c';
            // A minus may precede the axis letter, so the letter is at index 1 in that case.
            EXPECT_EQ(code[code[0] == '-' ? 1 : 0], axis);
        }
    }
}

TEST_F(SpaceGroupTableTest, AsymmetricUnitBoxesHoldAShareOfTheCell) {
    for (int i = 1; i <= 612; ++i) {
        const SpaceGroup_Table_Entry& e = Row(i);
        long long volume = 1;
        for (int k = 1; k <= 3; ++k) {
            EXPECT_GE(e.Asu_Limits(k), -12) << i;
            EXPECT_LE(e.Asu_Limits(k + 3), 30) << i;
            EXPECT_LT(e.Asu_Limits(k), e.Asu_Limits(k + 3)) << i;
            // No edge of the box may be longer than the cell, even where the box starts below 0 or
            // ends above 24.
            EXPECT_LE(e.Asu_Limits(k + 3) - e.Asu_Limits(k), 24) << i;
            volume *= e.Asu_Limits(k + 3) - e.Asu_Limits(k);
        }
        // The box must hold a whole asymmetric unit: at least 1/|G| of the cell.
        const int centring =
            Has_Suffix(e.HM_Symbol, ":R") ? 1 : Centring_Multiplicity(e.HM_Symbol[0]);
        const int order = Order_Of_Point_Group[e.Point_Group_Number] * centring;
        // The inequality volume / 24^3 >= 1 / order in whole numbers. P -1 meets it exactly, with
        // 12 * 24 * 24 * 2 = 13824; R 3 has 16 * 16 * 8 * 9 = 18432 and some room, since a box
        // need not fit the unit exactly. A box that is too small would lose part of the asymmetric
        // unit.
        EXPECT_GE(volume * order, 24LL * 24 * 24) << "row " << i << " " << e.HM_Symbol;
    }
}

TEST_F(SpaceGroupTableTest, FirstRowOfEachGroupIsItsDefaultSetting) {
    // The generator table is loaded apart from the setting table, which the fixture has filled
    // already.
    Load_IT_Generator_Table();
    const std::vector<int> first = First_Rows();
    const std::set<std::string> default_codes = {"", "b", "b1", "1", "H"};
    for (int n = 1; n <= 230; ++n) {
        const SpaceGroup_Table_Entry& e = Row(first[n]);
        EXPECT_TRUE(default_codes.count(e.Setting_Code)) << n;
        // The generator table names each group by its short symbol in the standard setting:
        // the first row without an origin suffix, or the short symbol after a monoclinic one.
        std::string symbol = e.HM_Symbol.substr(0, e.HM_Symbol.find(':'));
        // For monoclinic groups the first row has the full symbol and the next row the short one:
        // row 125 is "P 1 21/C 1" and row 126 "P 21/C".
        if (n >= 3 && n <= 15) symbol = Row(first[n] + 1).HM_Symbol;
        // The symbol takes the first ten columns of a generator row, in mixed case and padded with
        // blanks, hence the trimming and the change to upper case.
        EXPECT_EQ(symbol, Upper_Case(Trimmed(IT_Generator_Table(n).substr(0, 10)))) << n;
        EXPECT_EQ(Find_By_Number(n), first[n]);
    }
}

TEST_F(SpaceGroupTableTest, LookupsFindTheStatedRows) {
    EXPECT_EQ(Find_By_Number(48), 283);
    EXPECT_EQ(Row(283).HM_Symbol, "P N N N:1");
    EXPECT_EQ(Find_By_Number(146), 498);
    EXPECT_EQ(Row(498).Setting_Code, "H");
    EXPECT_EQ(Find_By_Number(5), 23);
    EXPECT_EQ(Row(23).HM_Symbol, "C 1 2 1");

    struct Case {
        const char* symbol;
        int row;
    };
    const Case by_symbol[] = {
        {"P 21/c", 126},     {"p 21/C", 126},        {"P 21/c              ", 126},
        {"P 1 21/C 1", 125}, {"p 1 21/c 1", 125},    {"P m 3", 560},
        {"P m -3", 559},     {"r -3 c:r", 526},      {"P 42/n b c:1", 478},
        {"P21/c", 0},        {" P 21/c", 0},         {"", 0},
        {"C m c e", 0},      {"P 42/N B C:1 ", 478}, {"P 42/N B C:12", 0},
    };
    // The cases fix the tolerance of the lookup: case and trailing blanks do not matter, while a
    // leading blank or a missing inner blank gives 0.
    for (const Case& c : by_symbol) EXPECT_EQ(Find_By_HM(c.symbol), c.row) << c.symbol;
    for (int row : {125, 126}) {
        EXPECT_EQ(Row(row).Hall_Symbol, "-P 2ybc");
        EXPECT_EQ(Row(row).Setting_Code, "b1");
        EXPECT_EQ(Row(row).Laue_Number, 2);
        EXPECT_EQ(Row(row).Point_Group_Number, 5);
    }
    EXPECT_EQ(Row(559).Hall_Symbol, "-P 2 2 3");
    EXPECT_EQ(Row(560).Hall_Symbol, "-P 2 2 3");

    // Rows 382 and 384 have the same Hall symbol, and the search stops at the first.
    EXPECT_EQ(Find_By_Hall("C 2 2 -1bc", true), 382);
    EXPECT_EQ(Row(384).Hall_Symbol, "C 2 2 -1bc");
    EXPECT_EQ(Find_By_Hall("-p 2YBC", false), 125);
    EXPECT_EQ(Find_By_Hall("-p 2YBC", true), 0);
    EXPECT_EQ(Find_By_Hall("P 3*", true), 499);
    EXPECT_EQ(Find_By_Hall("P 31 2c (0 0 1)", true), 505);

    // The record takes the box in units of the cell edges.
    EXPECT_FLOAT_EQ(Row(526).Asu_Limits(1) / 24.0f, 0.25f);
    EXPECT_FLOAT_EQ(Row(526).Asu_Limits(4) / 24.0f, 1.25f);
    EXPECT_FLOAT_EQ(Row(526).Asu_Limits(6) / 24.0f, 0.75f);
}

TEST(SpaceGroupTableLifecycle, ReleasedAndRebuiltIdentically) {
    Free_SpaceGroup_Table();
    EXPECT_FALSE(SpaceGroup_Table.allocated());
    Free_SpaceGroup_Table();  // releasing a released table is harmless
    EXPECT_EQ(SpaceGroup_Table.size(), 0);

    Load_SpaceGroup_Table();
    ASSERT_EQ(SpaceGroup_Table.size(), 612);
    // These rows are compared again after the table has been released and rebuilt, so they must
    // have storage of their own.
    const Array<SpaceGroup_Table_Entry, 1> first_load = SpaceGroup_Table;

    // A later load gives every row its values again.
    SpaceGroup_Table(1).HM_Symbol = "X";
    SpaceGroup_Table(612).Asu_Limits(6) = 99;
    Load_SpaceGroup_Table();
    // std::equal takes its length from the first range only. The size of 612 asserted before is
    // what keeps it inside the second.
    EXPECT_TRUE(std::equal(first_load.begin(), first_load.end(), SpaceGroup_Table.begin()));

    // Raised by hand, so that a release that cleared the flag would be noticed. It is lowered
    // again afterwards, because the flag is global and would reach later tests.
    Tables_Error = true;
    Free_SpaceGroup_Table();
    EXPECT_TRUE(Tables_Error);  // releasing leaves the error state alone
    Tables_Error = false;
    EXPECT_FALSE(SpaceGroup_Table.allocated());
    Load_SpaceGroup_Table();
    ASSERT_EQ(SpaceGroup_Table.size(), 612);
    EXPECT_TRUE(std::equal(first_load.begin(), first_load.end(), SpaceGroup_Table.begin()));
}

// ---- Generator lookup

const std::string Failure = " Error in the symbol or number of the space group";
// The blank in front belongs to the result: the lookup returns the row from the character after
// the colon, while Generators_Of starts one character later.
const std::string Generators_14 = " -x,y+1/2,-z+1/2; -x,-y,-z";
const std::string Generators_230 =
    " x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; y+3/4,x+1/4,-z+1/4; -x,-y,-z";

TEST(GeneratorLookup, NumbersAndSymbolsGiveTheRowText) {
    struct Case {
        const char* group;
        // A reference, so the strings it is bound to must outlive the array. That is why identity
        // is a named local like the two constants above.
        const std::string& expected;
    };
    const std::string identity = " x,y,z";
    // A number may have leading blanks or a plus sign, and it ends at a blank, comma or slash, so
    // "14 15" is read as 14. Symbols match whatever their case and trailing blanks.
    const Case cases[] = {
        {"14", Generators_14},
        {"  14", Generators_14},
        {"14,", Generators_14},
        {"14/", Generators_14},
        {"+14", Generators_14},
        {"14 15", Generators_14},
        {"P 21/c", Generators_14},
        {"p 21/C", Generators_14},
        {"P 21/C", Generators_14},
        {"P 21/c              ", Generators_14},
        {"1", identity},
        {"230", Generators_230},
        {"I a -3 d", Generators_230},
        {"i A -3 D", Generators_230},
    };
    for (const Case& c : cases) {
        // A text that no row contains, so that a lookup which writes nothing cannot pass.
        std::string generators = "unchanged";
        Lookup_IT_Generators(c.group, generators);
        EXPECT_FALSE(Tables_Error) << c.group;
        EXPECT_EQ(generators, c.expected) << c.group;
    }
    std::string generators;
    Lookup_IT_Generators("C m c a", generators);
    EXPECT_EQ(generators, " x+1/2,y+1/2,z; -x,-y+1/2,z+1/2; -x,y+1/2,-z+1/2; -x,-y,-z");
}

TEST(GeneratorLookup, NumbersOutsideTheTableGiveGroupOneAndFail) {
    // The long digit string exceeds 64 bits and must still be treated as a number out of range,
    // not as a symbol. For numbers the output is replaced by the text of group 1 even though the
    // lookup fails, so a caller has to look at Tables_Error and not at the text.
    for (const char* group : {"0", "231", "-1", "-14", " 999", "99999999999999999999"}) {
        // Cleared before each call because a message stays until the next failure; otherwise one
        // left by the previous case would satisfy the check.
        Tables_Error_Text.clear();
        std::string generators = "unchanged";
        Lookup_IT_Generators(group, generators);
        EXPECT_TRUE(Tables_Error) << group;
        EXPECT_EQ(Tables_Error_Text, Failure) << group;
        EXPECT_EQ(generators, " x,y,z") << group;
    }
}

TEST(GeneratorLookup, UnknownSymbolsFailAndLeaveTheTextUnchanged) {
    const std::string long_text(1000, 'P');
    // The lookup is stricter here than for numbers: a leading blank, a full monoclinic symbol or
    // an origin suffix is not found, and "14abc" and "1.5" do not pass as numbers. The c_str call
    // gives all elements of the braced list one type, which the loop needs to deduce it.
    for (std::string group : {"P21/c", "P 1 21/c 1", " P 21/c", "", "    ", "C m c e", "14abc",
                              "1.5", "P 21 21 21 extra", "P 42/n b c:1", long_text.c_str()}) {
        Tables_Error_Text.clear();
        std::string generators = "unchanged";
        Lookup_IT_Generators(group, generators);
        EXPECT_TRUE(Tables_Error) << group;
        EXPECT_EQ(Tables_Error_Text, Failure) << group;
        // Unlike a number out of range, an unknown symbol leaves the caller's text as it was.
        EXPECT_EQ(generators, "unchanged") << group;
    }
}

TEST(GeneratorLookup, SuccessAfterFailureKeepsTheMessage) {
    std::string generators;
    Lookup_IT_Generators("231", generators);
    ASSERT_TRUE(Tables_Error);
    Lookup_IT_Generators("14", generators);
    EXPECT_FALSE(Tables_Error);
    // Success lowers the flag but does not clear the message, so the text has a meaning only while
    // Tables_Error is set.
    EXPECT_EQ(Tables_Error_Text, Failure);
    EXPECT_TRUE(IT_Generator_Table_Loaded);
}

// ---- Generator table contents

std::vector<std::string> Generators_Of(int n) {
    std::vector<std::string> out;
    // Skips the ten columns of the symbol, the colon and the blank. RowLayout checks that each row
    // has these and at least one character after them.
    std::string_view text = std::string_view(IT_Generator_Table(n)).substr(12);
    for (std::size_t p = 0;;) {
        std::size_t q = text.find(';', p);
        // The generators are trimmed because most rows have a blank after the semicolon and some
        // do not.
        out.push_back(
            std::string(Trimmed_Both(text.substr(p, q == std::string_view::npos ? q : q - p))));
        if (q == std::string_view::npos) return out;
        p = q + 1;
    }
}

TEST(GeneratorTable, RowLayout) {
    Load_IT_Generator_Table();
    ASSERT_TRUE(IT_Generator_Table_Loaded);
    std::size_t longest = 0;
    int longest_row = 0;
    for (int n = 1; n <= 230; ++n) {
        const std::string& row = IT_Generator_Table(n);
        // Fatal, because the fixed columns up to index 11 are read below.
        ASSERT_GE(row.size(), 13u) << n;
        EXPECT_LE(row.size(), 120u) << n;
        EXPECT_EQ(row[10], ':') << n;
        EXPECT_EQ(row[11], ' ') << n;
        EXPECT_NE(row[0], ' ') << n;
        if (row.size() > longest) longest = row.size(), longest_row = n;
        // Groups 227 and 228 put a blank only between their two centring translations.
        const bool compact = n == 227 || n == 228;
        // In an ordinary row !compact is true, the counter is never touched and each semicolon
        // needs a blank after it. In the two compact rows the counter runs, and a blank is
        // expected after the first semicolon only.
        int semicolons = 0;
        for (std::size_t p = row.find(';'); p != std::string::npos; p = row.find(';', p + 1))
            EXPECT_EQ(row[p + 1] == ' ', !compact || ++semicolons == 1) << n;
    }
    EXPECT_EQ(longest_row, 227);
    EXPECT_EQ(longest, 114u);
    // Symbols that take all ten columns, so that the colon follows without a blank in between.
    for (int n : {19, 142, 194}) EXPECT_NE(IT_Generator_Table(n)[9], ' ') << n;
    EXPECT_EQ(IT_Generator_Table(1), "P 1       : x,y,z");
    EXPECT_EQ(IT_Generator_Table(146), "R 3       : x+1/3,y+2/3,z+2/3; -y,x-y,z");
    EXPECT_EQ(IT_Generator_Table(227),
              "F d -3 m  : x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;"
              "z,x,y;y+3/4,x+1/4,-z+1/2;-x,-y,-z");
}

TEST(GeneratorTable, GeneratorsFollowTheContentRule) {
    Load_IT_Generator_Table();
    Load_SpaceGroup_Table();
    const std::vector<int> first = First_Rows();
    // F needs two translations only: (1/2, 1/2, 0) and (1/2, 0, 1/2) add up to (0, 1/2, 1/2)
    // modulo whole cells. A letter not listed here, such as B, fails the assertion below.
    const std::map<char, std::vector<std::string>> centring = {
        {'P', {}},
        {'A', {"x,y+1/2,z+1/2"}},
        {'C', {"x+1/2,y+1/2,z"}},
        {'I', {"x+1/2,y+1/2,z+1/2"}},
        {'F', {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"}},
        {'R', {"x+1/3,y+2/3,z+2/3"}},
    };
    // The rows use a narrow form: fractions are added and never subtracted, and x-y is the one
    // component with two letters.
    const std::regex component("(-?[xyz]|x-y)(\\+(1/2|1/4|3/4|1/3|2/3))?");
    for (int n = 1; n <= 230; ++n) {
        SCOPED_TRACE("group " + std::to_string(n));
        const std::vector<std::string> g = Generators_Of(n);
        ASSERT_GE(g.size(), 1u);
        ASSERT_LE(g.size(), 7u);
        for (const std::string& op : g) {
            std::size_t c1 = op.find(','), c2 = op.find(',', c1 + 1);
            ASSERT_NE(c2, std::string::npos) << op;
            for (std::string part :
                 {op.substr(0, c1), op.substr(c1 + 1, c2 - c1 - 1), op.substr(c2 + 1)})
                EXPECT_TRUE(std::regex_match(part, component)) << op;
        }
        // The identity is written out for group 1 alone, which has no other generator; elsewhere
        // it would be redundant.
        EXPECT_EQ(std::count(g.begin(), g.end(), "x,y,z"), n == 1 ? 1 : 0);
        auto c = centring.find(IT_Generator_Table(n)[0]);
        ASSERT_NE(c, centring.end());
        if (n > 1) {
            // The centring translations come first in the row, so only the front of g is compared.
            // For P the list is empty and the comparison holds by itself.
            EXPECT_TRUE(std::equal(c->second.begin(), c->second.end(), g.begin()));
        }
        const bool centro = Is_Centrosymmetric(Row(first[n]).Point_Group_Number);
        // A centrosymmetric group lists the inversion through the origin once, as its last
        // generator; the other groups must not contain it.
        EXPECT_EQ(std::count(g.begin(), g.end(), "-x,-y,-z"), centro ? 1 : 0);
        if (centro) {
            EXPECT_EQ(g.back(), "-x,-y,-z");
        }
    }
}

TEST(GeneratorTable, GeneratorsGenerateGroupsOfTheRightOrder) {
    Load_IT_Generator_Table();
    Load_SpaceGroup_Table();
    const std::vector<int> first = First_Rows();
    for (int n = 1; n <= 230; ++n) {
        std::vector<Op> ops;
        for (const std::string& text : Generators_Of(n)) {
            std::optional<Op> op = tables_test::Parse_Triplet(text);
            ASSERT_TRUE(op) << n << " " << text;
            ops.push_back(*op);
        }
        // Translations are kept modulo whole cells, which makes the generated group finite. The
        // largest has 48 * 4 = 192 operations, well below the 400 given here.
        const std::set<Op> group = tables_test::Closure(ops, 400);
        std::set<std::array<int, 9>> rotations;
        // Keeping the matrices alone merges operations that differ by a centring translation, so
        // what remains is the point group.
        for (const Op& op : group) rotations.insert(op.w);
        const int point_group = Row(first[n]).Point_Group_Number;
        const int centring = Centring_Multiplicity(IT_Generator_Table(n)[0]);
        EXPECT_EQ(rotations.size(), static_cast<std::size_t>(Order_Of_Point_Group[point_group]))
            << n;
        // Each matrix must occur once per lattice point of the cell: group 14 has 4 * 1 = 4
        // operations and group 230 has 48 * 2 = 96. A wrong fraction in a generator would bring in
        // extra translations and make the group larger, even with the number of matrices
        // unchanged.
        EXPECT_EQ(group.size(), rotations.size() * centring) << n;
    }
}

}  // namespace
}  // namespace quarnel
