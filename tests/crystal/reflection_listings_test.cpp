/*
 * Compares two printed listings, character by character, with the text expected: the reciprocal
 * asymmetric unit of a space group and the table of reflections with structure factors. Each
 * printing call sits in a lambda that takes a unit number, and Unit_Lines hands back the lines
 * written to it. The asymmetric-unit tests also watch the global Reflections_Error, which stays
 * set until it is cleared, so each of their cases starts with Clear_Reflections_Error.
 */
#include "crystal/reflection_listings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reflection_test_support.h"

namespace quarnel {
namespace {

using reflection_test::Unit_Lines;

SpaceGroup_Record Named_Group(int number, std::string laue, std::string setting = "") {
    SpaceGroup_Record g;
    g.Number = number;
    g.Laue_Class = laue;
    g.Setting_Choice = setting;
    return g;
}

std::vector<std::string> Asu_Lines(const SpaceGroup_Record& g) {
    return Unit_Lines("asu", [&g](int unit) { Print_Reciprocal_Asu(g, unit); });
}

// The second line: three blanks, " [", the Laue class in 5 columns, "]", two blanks, the text,
// all padded to 123 columns.
std::string Asu_Line(std::string_view laue, std::string_view text) {
    // The Laue class must have at most 5 characters, since 5 - size() is unsigned and would wrap
    // to a huge count. "-31m" gets one blank, "-1" three.
    std::string line =
        "    [" + std::string(laue) + std::string(5 - laue.size(), ' ') + "]  " + std::string(text);
    // Resizing cuts as well as pads: the prefix takes 13 columns, so a text longer than 110 would
    // lose its end.
    line.resize(123, ' ');
    return line;
}

TEST(ReciprocalAsuListing, TextsByNumberAxisAndLaueClass) {
    struct Case {
        SpaceGroup_Record group;
        std::string text;
    };
    // The numbers 0 and 231 lie outside the 230 space groups, so those rows are settled by the
    // Laue class alone: the setting "c" then yields the hk0 text, not the h0l text it gives for
    // group 14. An upper-case "C" also yields the hk0 text.
    const Case cases[] = {
        {Named_Group(225, "m-3m"), "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"},
        {Named_Group(14, "2/m", "b1"), "hkl: k >=0, l >=0   hk0: h >=0"},
        {Named_Group(14, "2/m", "c1"), "hkl: k >=0, l >=0   h0l: h >=0"},
        {Named_Group(14, "2/m", " -c2"), "hkl: k >=0, l >=0   h0l: h >=0"},
        {Named_Group(14, "2/m", "a1"), "hkl: h >=0, l >=0   0kl: l >=0"},
        {Named_Group(14, "2/m", "C"), "hkl: k >=0, l >=0   hk0: h >=0"},
        {Named_Group(149, "-31m"), "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"},
        {Named_Group(150, "-3m"), "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0"},
        {Named_Group(2, "-1"), "hkl: l >=0    hk0: h >=0    0k0: k >=0"},
        {Named_Group(0, "mmm"), "hkl: h >=0, k >=0, l >=0"},
        {Named_Group(0, "2/m", "c"), "hkl: k >=0, l >=0   hk0: h >=0"},
        {Named_Group(231, "6/m"), "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0"},
    };
    for (const Case& c : cases) {
        Clear_Reflections_Error();
        const std::vector<std::string> lines = Asu_Lines(c.group);
        ASSERT_EQ(lines.size(), 2u) << c.group.Number;
        EXPECT_EQ(lines[0], " => Reciprocal Asymmetric Unit ");
        EXPECT_EQ(lines[1], Asu_Line(c.group.Laue_Class, c.text)) << c.group.Number;
        EXPECT_FALSE(Reflections_Error);
    }
}

TEST(ReciprocalAsuListing, UnknownLaueClassWritesNothing) {
    // With number 0 only the Laue class can select a text, and "m3m" without its minus sign is
    // refused.
    for (const char* laue : {"-3m1", "m3m", ""}) {
        Clear_Reflections_Error();
        EXPECT_TRUE(Asu_Lines(Named_Group(0, laue)).empty()) << laue;
        EXPECT_TRUE(Reflections_Error);
        EXPECT_EQ(Reflections_Error_Text, " SpaceGroup Laue Wrong");
    }
    // The error state is not cleared by a later good listing.
    Asu_Lines(Named_Group(225, "m-3m"));
    EXPECT_TRUE(Reflections_Error);
}

Reflection_List_Record Three_Reflections() {
    Reflection_List_Record list;
    Allocate_Reflection_List(list, 3);
    // The extremes are spread over the rows, so that a range taken from one reflection would show:
    // h runs from -2 to 1, k from -1 to 3, l from 0 to 4.
    const int hkl[3][3] = {{1, 0, 0}, {-2, 3, 1}, {0, -1, 4}};
    for (int i = 1; i <= 3; ++i) {
        Reflection_Record& r = list.Reflections(i);
        r.Hkl = IVec3{{hkl[i - 1][0], hkl[i - 1][1], hkl[i - 1][2]}};
        r.Mult = 2 * i;
        r.Sinthl = 0.125f * i;
        r.Fobs = 10.0f;
        r.SFobs = 0.25f;
        r.Fc = 9.5f;
    }
    return list;
}

TEST(StructureFactorListing, TableCountAndRanges) {
    const std::vector<std::string> lines = Unit_Lines(
        "sf", [](int unit) { Write_Reflection_SF_List(Three_Reflections(), unit, "nuc"); });
    const std::vector<std::string> want = {
        "",
        "",
        "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)",
        "    " + std::string(51, '='),
        "",
        "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta",
        "",
        "   1   0   0    2     0.12500    10.00000     0.25000     9.50000     0.50000",
        "  -2   3   1    4     0.25000    10.00000     0.25000     9.50000     0.50000",
        "   0  -1   4    6     0.37500    10.00000     0.25000     9.50000     0.50000",
        " ",
        " ",
        " => Number of Reflections:      3",
        " => H_max:    1    K_max:    3    L_max:    4",
        " => H_min:   -2    K_min:   -1    L_min:    0",
        " ",
    };
    EXPECT_EQ(lines, want);
}

TEST(StructureFactorListing, TitlesByModeAndEmptyList) {
    const Reflection_List_Record three = Three_Reflections();
    // Given a mode, the listing starts with two blank lines and the title is at index 2; without
    // one the title is at index 0.
    const auto head = [&three](std::optional<std::string_view> mode) {
        std::vector<std::string> lines =
            Unit_Lines("sf_mode", [&](int unit) { Write_Reflection_SF_List(three, unit, mode); });
        lines.resize(4);
        return lines;
    };
    const std::string neutron = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)";
    const std::string xray = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)";
    // The upper-case "NUCLEAR" selects neutrons as "nuc" does above, while the mixed-case "Nuc"
    // falls to the X-ray title, as "xray" does.
    EXPECT_EQ(head("NUCLEAR")[2], neutron);
    EXPECT_EQ(head("Nuc")[2], xray);
    EXPECT_EQ(head("xray")[2], xray);
    EXPECT_EQ(head("xray")[3], "    " + std::string(49, '='));
    EXPECT_EQ(head(std::nullopt)[0], xray);
    EXPECT_EQ(head(std::nullopt)[1], "    " + std::string(49, '='));

    const std::vector<std::string> empty = Unit_Lines(
        "sf_empty", [](int unit) { Write_Reflection_SF_List(Reflection_List_Record{}, unit); });
    // Five heading lines without a mode, no rows, then six closing lines: 5 + 6 = 11, with the
    // count at index 7.
    ASSERT_EQ(empty.size(), 11u);
    EXPECT_EQ(empty[7], " => Number of Reflections:      0");
    EXPECT_EQ(empty[8], " => H_max: ****    K_max: ****    L_max: ****");
    EXPECT_EQ(empty[9], " => H_min: ****    K_min: ****    L_min: ****");

    // The extremes cover the whole array, the rows only the reflections in use.
    Reflection_List_Record part = three;
    part.Count = 1;
    const std::vector<std::string> lines =
        Unit_Lines("sf_part", [&part](int unit) { Write_Reflection_SF_List(part, unit); });
    // One row more than the empty list: 11 + 1 = 12. K_max 3 and L_max 4 below come from
    // reflections that have no row.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[5].substr(0, 17), "   1   0   0    2");
    EXPECT_EQ(lines[8], " => Number of Reflections:      1");
    EXPECT_EQ(lines[9], " => H_max:    1    K_max:    3    L_max:    4");
}

}  // namespace
}  // namespace quarnel
