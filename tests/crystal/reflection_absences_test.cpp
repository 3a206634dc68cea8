#include "crystal/reflection_absences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "crystal/reflection_records.h"
#include "numerics/runtime_units.h"
#include "reflection_test_support.h"

namespace quarnel {
namespace {

using reflection_test::Standard_Group;

IVec3 V(int h = 0, int k = 0, int l = 0) {
    return IVec3{{h, k, l}};
}

TEST(ReflectionAbsent, HandCasesAndTolerance) {
    const SpaceGroup_Record p21c = Standard_Group(14);
    EXPECT_FALSE(Is_Reflection_Absent(V(), p21c));
    EXPECT_TRUE(Is_Reflection_Absent(V(0, 0, 1), p21c));
    EXPECT_TRUE(Is_Reflection_Absent(V(0, 1, 0), p21c));
    EXPECT_FALSE(Is_Reflection_Absent(V(0, 2, 0), p21c));
    EXPECT_TRUE(Is_Reflection_Absent(V(1, 0, 1), p21c));
    EXPECT_FALSE(Is_Reflection_Absent(V(1, 1, 1), p21c));
    EXPECT_FALSE(Is_Reflection_Absent(V(0, 1, 0), SpaceGroup_Record{}));

    // A phase within 0.0002 of an integer counts as an integer.
    SpaceGroup_Record g = reflection_test::Group_From_Generators(1, {"x,y,z"});
    g.Operators(1).Translation = Vec3{{0, 0, 0.00015f}};
    EXPECT_FALSE(Is_Reflection_Absent(V(0, 0, 1), g));
    g.Operators(1).Translation = Vec3{{0, 0, 0.0003f}};
    EXPECT_TRUE(Is_Reflection_Absent(V(0, 0, 1), g));
    g.Multiplicity = 0;
    EXPECT_FALSE(Is_Reflection_Absent(V(0, 0, 1), g));
    g.Multiplicity = 5;  // more than the list holds: only the list is read
    EXPECT_TRUE(Is_Reflection_Absent(V(0, 0, 1), g));
}

// Indices anywhere in an int's range are tested without overflow: -(-2^31) is no int, so no
// operator of P-1 or P2_1/c but the identity keeps (-2^31, 0, 0) or (-2^31, -2^31, -2^31).
TEST(ReflectionAbsent, IndicesAtTheLimitsOfAnInt) {
    const SpaceGroup_Record p_1 = Standard_Group(2), p21c = Standard_Group(14);
    EXPECT_FALSE(Is_Reflection_Absent(V(INT_MIN, 0, 0), p_1));
    EXPECT_FALSE(Is_Reflection_Absent(V(INT_MIN, INT_MIN, INT_MIN), p21c));
}

// A reflection is absent exactly when the structure factor vanishes by symmetry for any
// content: the phases h.t of the operators that keep h sum to zero.
TEST(ReflectionAbsent, AgreesWithThePhaseSumForEveryGroup) {
    for (int number = 1; number <= 230; ++number) {
        const SpaceGroup_Record g = Standard_Group(number);
        for (int h = -4; h <= 4; ++h)
            for (int k = -4; k <= 4; ++k)
                for (int l = -4; l <= 4; ++l)
                    ASSERT_EQ(Is_Reflection_Absent(V(h, k, l), g),
                              reflection_test::Absent_By_Phase_Sum({h, k, l}, g))
                        << "group " << number << ": " << h << " " << k << " " << l;
    }
}

struct Report {
    std::vector<std::string> lines;
    std::vector<int> held;  // condition numbers in report order
};

Report Report_Of(const SpaceGroup_Record& g) {
    const reflection_test::Own_Directory here("report");
    Report r;
    Array<std::string, 1> texts(100);
    int n = 0;
    List_Extinction_Conditions(g, n, texts);
    for (int i = 1; i <= n; ++i) {
        r.lines.push_back(texts(i));
        if (texts(i).size() > 6 && texts(i).compare(0, 6, "     #") == 0)
            r.held.push_back(std::stoi(texts(i).substr(6, 2)));
    }
    return r;
}

TEST(ExtinctionConditions, ConditionsOfKnownGroups) {
    const std::map<int, std::vector<int>> want = {
        {2, {}},                                   // P -1
        {14, {12, 44, 48}},                        // P 1 21/c 1
        {62, {9, 15, 40, 44, 48}},                 // P n m a
        {15, {1, 7, 11, 12, 13, 17, 40, 44, 48}},  // C 1 2/c 1
        {77, {49}},                                // P 42
        // I 41/a m d: h+k+l, 0kl k+l, hk0 h and k, hhl 2h+l = 4n, 00l l = 4n.
        {141, {4, 9, 13, 15, 16, 17, 25, 26, 27, 28, 29, 30, 31, 40, 44, 49, 50, 51}},
        {144, {53, 54}},                      // P 31
        {167, {6, 19, 20, 21, 52, 53, 54}},   // R -3 c
        {169, {52, 53, 54, 55, 56, 57, 58}},  // P 61
        {194, {22, 23, 24, 25, 52}},          // P 63/m m c
        {225, {1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 40, 41, 44, 45, 48, 49}},
    };
    for (const auto& [number, conditions] : want)
        EXPECT_EQ(Report_Of(Standard_Group(number)).held, conditions) << "group " << number;

    // Centred lattices report their integral conditions together.
    const std::vector<int> f = Report_Of(Standard_Group(227)).held;  // F d -3 m
    EXPECT_EQ(std::vector<int>(f.begin(), f.begin() + 4), (std::vector<int>{1, 2, 3, 5}));
    for (int c : {40, 41, 42, 43}) EXPECT_NE(std::find(f.begin(), f.end(), c), f.end()) << c;
    const std::vector<int> i = Report_Of(Standard_Group(139)).held;  // I 4/m m m
    for (int c : {4, 25, 26, 27}) EXPECT_NE(std::find(i.begin(), i.end(), c), i.end()) << c;

    // Trigonal and hexagonal groups are tested for zonal 19-27 and serial 52-58 only.
    for (int number = 143; number <= 194; ++number)
        for (int c : Report_Of(Standard_Group(number)).held)
            EXPECT_TRUE(c <= 6 || (c >= 19 && c <= 27) || c >= 52) << number << ": " << c;
}

TEST(ExtinctionConditions, ReportLayout) {
    const Report p_1 = Report_Of(Standard_Group(2));
    const std::vector<std::string> want = {
        "",
        "  >>> Integral reflections conditions for centred lattices:",
        " " + std::string(58, '-'),
        "",
        "      =====>>> no general reflection condition",
        "",
        "  >>> Zonal reflections conditions for glide planes:",
        " " + std::string(51, '-'),
        "",
        "      =====>>> no zonal reflection condition",
        "",
        "  >>> Serial reflections conditions for screw axes:",
        " " + std::string(51, '-'),
        "",
        "      =====>>> no serial reflection condition",
    };
    EXPECT_EQ(p_1.lines, want);
    {
        const reflection_test::Own_Directory here("scratch");
        Array<std::string, 1> texts(100);
        int n = 0;
        List_Extinction_Conditions(Standard_Group(2), n, texts);
        EXPECT_EQ(n, 15);
        EXPECT_TRUE(std::filesystem::is_empty(here.path()));  // the scratch file is gone
    }

    // On a unit, condition lines keep their 90 columns.
    const std::vector<std::string> lines = reflection_test::Unit_Lines(
        "extinctions", [](int unit) { Write_Extinction_Conditions(Standard_Group(62), unit); });
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[6], "  >>> Zonal reflections conditions for glide planes:");
    const std::string nine =
        "     # 9: (  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)";
    EXPECT_EQ(lines[9], nine + std::string(90 - nine.size(), ' '));
    EXPECT_EQ(lines[15].substr(0, 10), "     #40: ");
    EXPECT_EQ(lines[15].size(), 90u);
    EXPECT_EQ(lines[17].substr(0, 76),
              "     #48: (0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)");

    // Without a unit the sections write nothing and do not fail.
    Write_Extinction_Conditions(Standard_Group(62));
    Write_Zonal_Conditions(Standard_Group(62), std::nullopt);
}

TEST(ExtinctionConditions, ConditionTable) {
    Set_Extinction_Condition_Texts();
    EXPECT_EQ(Extinction_Condition_Texts(1), "(h k l)    h+k=2n : xy0 centred face (C)");
    EXPECT_EQ(Extinction_Condition_Texts(58),
              "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)");
    EXPECT_EQ(Extinction_Condition_Texts(25), Extinction_Condition_Texts(28));
    for (int i : {29, 31, 33, 35, 37, 39}) EXPECT_EQ(Extinction_Condition_Texts(i).size(), 80u);
}

TEST(ExtinctionConditions, ListArrays) {
    const reflection_test::Own_Directory here("arrays");
    // A short array is enlarged to hold the report; other elements are cleared.
    Array<std::string, 1> texts(3);
    int n = 0;
    List_Extinction_Conditions(Standard_Group(2), n, texts);
    EXPECT_EQ(n, 15);
    EXPECT_EQ(texts.size(), 15);
    Array<std::string, 1> many(100);
    many.fill("old");
    List_Extinction_Conditions(SpaceGroup_Record{}, n, many);
    EXPECT_EQ(n, 15);  // no operators: every reflection present
    EXPECT_EQ(many(16), "");
    EXPECT_EQ(many(100), "");
}

TEST(ExtinctionConditions, NoUnitForTheScratchFileIsReported) {
    const reflection_test::Own_Directory here("unusable");
    std::vector<int> taken;
    for (int u = runtime::First_Free_Unit(); u > 0; u = runtime::First_Free_Unit()) {
        ASSERT_EQ(runtime::Open_Unit(u, "", {.status = runtime::File_Status::Scratch}), 0);
        taken.push_back(u);
    }
    Clear_Reflections_Error();
    Array<std::string, 1> texts(100);
    int n = -1;
    List_Extinction_Conditions(Standard_Group(2), n, texts);
    for (int u : taken) runtime::Close_Unit(u);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Reflections_Error);
    EXPECT_NE(Reflections_Error_Text.find("no free unit"), std::string::npos);
    EXPECT_EQ(texts(1), "");
    // The listing itself leaves nothing behind in the working directory.
    List_Extinction_Conditions(Standard_Group(2), n, texts);
    EXPECT_GT(n, 0);
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

}  // namespace
}  // namespace quarnel
