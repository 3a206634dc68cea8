#include "numerics/strings_core.h"

#include <gtest/gtest.h>

#include "numerics/runtime_units.h"

using namespace quarnel;

TEST(StringsCore, CaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(Upper_Case("abc\xE9z1 "), "ABC\xE9Z1 ");
    EXPECT_EQ(Lower_Case("P 21/C"), "p 21/c");
    std::string s = "Fm-3m";
    Set_Upper_Case(s);
    EXPECT_EQ(s, "FM-3M");
    Set_Lower_Case(s);
    EXPECT_EQ(s, "fm-3m");
}

TEST(StringsCore, BlanksAndSubstrings) {
    EXPECT_EQ(Remove_Blanks("  a b "), "ab");
    EXPECT_EQ(Count_Substring("abab", "ab"), 2);
    EXPECT_EQ(Count_Substring("aaaa", "aa"), 2);
    EXPECT_EQ(Count_Substring("a,b,c", ","), 2);
    EXPECT_EQ(Count_Substring("abc", "x"), 0);
    EXPECT_EQ(Count_Substring("abc", " "), 0);
    EXPECT_EQ(Text_Before_Last("a/b/c", "/"), "a/b");
    EXPECT_EQ(Text_Before_Last("abc  ", "/"), "abc");

    Array<int, 1> pos(4);
    int n = -1;
    Find_Substring_Positions("aaa", "aa", pos, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(pos(1), 1);
    EXPECT_EQ(pos(2), 2);
    Find_Substring_Positions("   ", "a", pos, n);
    EXPECT_EQ(n, 0);
    // More occurrences than room: all are counted, only the first ones stored.
    Array<int, 1> two(2);
    Find_Substring_Positions("xxxxx", "x", two, n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(two(2), 2);
}

TEST(StringsCore, FileNameParts) {
    std::string s;
    Get_File_Base_Name("/home/user/job.zid", "/", s);
    EXPECT_EQ(s, "job.zid");
    Get_File_Base_Name("job.zid", "\\", s);
    EXPECT_EQ(s, "job.zid");
    Get_File_Directory("C:\\data\\x.dat", s);
    EXPECT_EQ(s, "C:\\data");
    Get_File_Directory("x.dat", s);
    EXPECT_EQ(s, "x.dat");
    Get_File_Extension("x.dat", s);
    EXPECT_EQ(s, ".dat");
    bool no_dot = false;
    Get_File_Extension("x.dat", s, &no_dot);
    EXPECT_EQ(s, "dat");
    Get_File_Extension("x", s);
    EXPECT_EQ(s, "");
    Get_File_Extension("dir.v2/file", s);
    EXPECT_EQ(s, ".v2/file");
}

TEST(StringsCore, FreeUnitAfterOpenUnits) {
    for (int u = 1; u <= 3; ++u)
        runtime::Open_Unit(u, "", {.status = runtime::File_Status::Scratch});
    int unit = 0;
    Find_Free_Unit(unit);
    EXPECT_EQ(unit, 4);
    runtime::Close_All_Units();
}

TEST(StringsCore, SameTextSets) {
    std::vector<std::string> a{"x", "x"}, b{"x", "y"}, c{"y  ", "x"};
    EXPECT_TRUE(Same_Text_Sets(a, 2, b, 2));
    EXPECT_FALSE(Same_Text_Sets(b, 2, a, 2));
    EXPECT_TRUE(Same_Text_Sets(b, 2, c, 2));
    EXPECT_FALSE(Same_Text_Sets(b, 2, c, 1));
    EXPECT_TRUE(Same_Text_Sets(a, 0, b, 0));
    EXPECT_FALSE(Same_Text_Sets(a, 3, b, 3));  // counts beyond the lists
}
