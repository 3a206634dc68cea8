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

// Each character a writer meant as a blank is one blank, as many columns as it shows in; the
// other bytes of UTF-8 text stay; a NUL or a carriage return within the line is the fault the
// caller refuses, whatever stands around it.
TEST(StringsCore, LineSeparatorsAreBlanksAndNulOrInnerCarriageReturnIsTheFault) {
    struct Case {
        std::string line, blanked;
        Line_Fault fault;
    };
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"CELL\t5 5", "CELL 5 5", Line_Fault::None},
        {"CELL\f5\v5", "CELL 5 5", Line_Fault::None},
        {"LAMBDA\xC2\xA0"
         "1.5406",
         "LAMBDA 1.5406", Line_Fault::None},
        {"a\xC2\xA0\xC2\xA0"
         "b",
         "a  b", Line_Fault::None},
        {"a\xA0"
         "b",
         "a b", Line_Fault::None},  // Latin-1
        // Characters whose bytes hold A0 but are no blank: a-grave, a dagger, a emoji.
        {"\xC3\xA0 \xE2\x80\xA0 \xF0\x9F\x98\xA0", "\xC3\xA0 \xE2\x80\xA0 \xF0\x9F\x98\xA0",
         Line_Fault::None},
        // A lead byte whose character is cut: its A0 reads as Latin-1.
        {"x\xC3", "x\xC3", Line_Fault::None},
        {"\xE2\xA0", "\xE2 ", Line_Fault::None},
        {"TITLE A\xC5"
         "ngstr\xC3\xB6m",
         "TITLE A\xC5ngstr\xC3\xB6m", Line_Fault::None},
        {"CELL 5 5\r", "CELL 5 5\r", Line_Fault::None},
        {"CELL" + nul + "5", "CELL" + nul + "5", Line_Fault::Nul},
        {nul, nul, Line_Fault::Nul},
        {"CELL\r5", "CELL\r5", Line_Fault::Carriage_Return},
        {"A 1\rB 2\rC 3", "A 1\rB 2\rC 3", Line_Fault::Carriage_Return},
        {"A\r\r", "A\r\r", Line_Fault::Carriage_Return},
        {"A\t\r" + nul, "A \r" + nul, Line_Fault::Carriage_Return},
        {"", "", Line_Fault::None},
        // The other Unicode spaces, each one blank: ideographic, em, en quad, hair, thin,
        // narrow no-break, mathematical, Ogham.
        {"Spgr\xE3\x80\x80P 1 21/c 1", "Spgr P 1 21/c 1", Line_Fault::None},
        {"DFIX\xE2\x80\x83"
         "1.53",
         "DFIX 1.53", Line_Fault::None},
        {"a\xE2\x80\x80\xE2\x80\x8A\xE2\x80\x89"
         "b",
         "a   b", Line_Fault::None},
        {"a\xE2\x80\xAF\xE2\x81\x9F\xE1\x9A\x80"
         "b",
         "a   b", Line_Fault::None},
        // Their neighbours are no blanks: the zero-width space U+200B, the hyphen U+2010, the
        // line separator U+2028, U+3001 (ideographic comma), U+1681 (an Ogham letter).
        {"a\xE2\x80\x8B\xE2\x80\x90\xE2\x80\xA8\xE3\x80\x81\xE1\x9A\x81",
         "a\xE2\x80\x8B\xE2\x80\x90\xE2\x80\xA8\xE3\x80\x81\xE1\x9A\x81", Line_Fault::None},
        // A Unicode space cut short stays as its bytes.
        {"a\xE3\x80", "a\xE3\x80", Line_Fault::None},
        // A control character no line of text holds: an escape, a DEL, a code 1 against a
        // keyword; a tab beside it is still a blank.
        {"CELL\x01"
         "5",
         "CELL\x01"
         "5",
         Line_Fault::Control},
        {"A \x1B[0m B\t", "A \x1B[0m B ", Line_Fault::Control},
        {"A\x7F", "A\x7F", Line_Fault::Control},
        // A NUL or a carriage return within the line says more, wherever it stands.
        {"A\x1F\r" + nul, "A\x1F\r" + nul, Line_Fault::Carriage_Return},
        {"\x7F|" + nul, "\x7F|" + nul, Line_Fault::Nul},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(Blank_Line_Separators(line), c.fault) << c.line;
        EXPECT_EQ(line, c.blanked) << c.line;
    }
}

TEST(StringsCore, LineFaultNamesTheFileAndTheLine) {
    const std::string nul = Line_Fault_Text("job.v2/x.qkf", 7, Line_Fault::Nul);
    EXPECT_EQ(nul.find(" => job.v2/x.qkf, line 7: "), 0u) << nul;
    EXPECT_NE(nul.find("NUL"), std::string::npos) << nul;
    const std::string cr = Line_Fault_Text("x.sat", 1, Line_Fault::Carriage_Return);
    EXPECT_EQ(cr.find(" => x.sat, line 1: "), 0u) << cr;
    EXPECT_NE(cr.find("carriage return"), std::string::npos) << cr;
    const std::string control = Line_Fault_Text("x.sat", 3, Line_Fault::Control);
    EXPECT_EQ(control.find(" => x.sat, line 3: "), 0u) << control;
    EXPECT_NE(control.find("control character"), std::string::npos) << control;
}
