// A user's file written again over its own lines: the changes between the writer's two texts put
// into the file, every other byte kept.
#include "numerics/kept_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text_edits.h"

namespace quarnel {
namespace {

Kept_Text_Rules Keyword_Rules() {
    Kept_Text_Rules rules;
    rules.key = [](std::string_view line) { return Named_Keyword_Key(line, 4, {"ATOM"}); };
    rules.follows = [](std::string_view line) { return Keyword_Key(line, 4) == "BETA"; };
    return rules;
}

// A hand-written file: its keywords in capitals, comments, blank lines, an inline note, values
// with more digits than the writer writes, a line the writer does not know, and an atom with an
// anisotropic line after it.
const std::string User_File =
    "! my own job\r\n"
    "TITLE  A user's title\r\n"
    "\r\n"
    "CELL 5.1234567  5.1234567 7.0  90 90 120   ! hexagonal\r\n"
    "SPGR  P 63/m m c\r\n"
    "WAVE 1.540598\r\n"
    "MYKEY 1 2 3\r\n"
    "ATOM Fe1 Fe  0.123456 0.25 0.0  0.5 1.0\r\n"
    "BETA  0.001 0.001 0.002 0 0 0\r\n"
    "ATOM O1  O   0.333333 0.666667 0.25 0.7 1.0\r\n"
    "! end\r\n";

// The writer's text of the job as read: its own layout, fewer digits, lines the file lacks.
const std::string Written_At_Read =
    "Title A user's title\n"
    "! Cell\n"
    "Cell    5.123457    5.123457    7.000000     90.0000     90.0000    120.0000\n"
    "Spgr P 63/m m c\n"
    "Wave 1.54060\n"
    "Scale 1.000\n"
    "Atom Fe1 Fe 0.12346 0.25000 0.00000 0.50000 1.00000\n"
    "Atom O1 O 0.33333 0.66667 0.25000 0.70000 1.00000\n";

using test_support::Edited;

struct Merge_Case {
    const char* what;
    std::string now;     // the writer's text of the job now
    std::string merged;  // the file written
};

TEST(Kept_Lines, Only_What_Changed_Changes_In_The_Users_File) {
    const Merge_Case cases[] = {
        {"nothing changed", Written_At_Read, User_File},
        {"the title",
         Edited(Written_At_Read, "Title A user's title", "Title A new title here"),
         Edited(User_File, "TITLE  A user's title", "TITLE  A new title here")},
        {"one cell length: the others keep their digits, the note stays",
         Edited(Written_At_Read, "7.000000", "7.100000"),
         Edited(User_File, "7.0  90", "7.100000  90")},
        {"an item the file lacks, changed: added after the item before it",
         Edited(Written_At_Read, "Scale 1.000", "Scale 2.500"),
         Edited(User_File, "WAVE 1.540598\r\n", "WAVE 1.540598\r\nScale 2.500\r\n")},
        {"an atom taken away goes with its anisotropic line",
         Edited(Written_At_Read, "Atom Fe1 Fe 0.12346 0.25000 0.00000 0.50000 1.00000\n", ""),
         Edited(User_File,
                  "ATOM Fe1 Fe  0.123456 0.25 0.0  0.5 1.0\r\n"
                  "BETA  0.001 0.001 0.002 0 0 0\r\n",
                  "")},
        {"an atom added after the last one",
         Written_At_Read + "Atom O2 O 0.10000 0.20000 0.30000 0.40000 1.00000\n",
         Edited(User_File, "! end\r\n",
                  "Atom O2 O 0.10000 0.20000 0.30000 0.40000 1.00000\r\n! end\r\n")},
        {"an atom added after the first one, before its neighbour",
         Edited(Written_At_Read, "Atom O1", "Atom N1 N 0.1 0.2 0.3 0.4 1.0\nAtom O1"),
         Edited(User_File, "ATOM O1", "Atom N1 N 0.1 0.2 0.3 0.4 1.0\r\nATOM O1")},
        {"an atom renamed is the same atom",
         Edited(Written_At_Read, "Atom Fe1 Fe 0.12346 0.25000 0.00000 0.50000 1.00000",
                  "Atom Fe2 Fe 0.12346 0.25000 0.00000 0.50000 1.00000"),
         Edited(User_File, "ATOM Fe1 Fe ", "ATOM Fe2 Fe ")},
        {"a wider value takes the blanks before it",
         Edited(Written_At_Read, "0.00000 0.50000", "0.00000 12.5000001"),
         Edited(User_File, "0.0  0.5 1.0", "0.0 12.5000001 1.0")},
    };
    const Kept_Text_Rules rules = Keyword_Rules();
    for (const Merge_Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Merge_Kept_Text(User_File, Written_At_Read, c.now, rules), c.merged);
    }
}

// A keyword file holds its items in any order: each is found wherever it stands.
TEST(Kept_Lines, Items_Are_Found_In_Any_Order) {
    const std::string file = "DISTANCE\nTOL 25\nTITLE x\n";
    const std::string before = "Title x\nDistance\nTol 25.000\n";
    EXPECT_EQ(Merge_Kept_Text(file, before, "Title y\nDistance\nTol 25.000\n", Keyword_Rules()),
              "DISTANCE\nTOL 25\nTITLE y\n");
    EXPECT_EQ(Merge_Kept_Text(file, before, "Title x\nTol 25.000\n", Keyword_Rules()),
              "TOL 25\nTITLE x\n");
}

TEST(Kept_Lines, A_File_Without_A_Line_End_At_Its_End_Keeps_It_So) {
    const std::string file = "TITLE x\nCELL 1 2 3 90 90 90";
    const std::string before = "Title x\nCell 1 2 3 90 90 90\n";
    const std::string now = "Title y\nCell 1 2 3 90 90 90\n";
    EXPECT_EQ(Merge_Kept_Text(file, before, now, Keyword_Rules()), "TITLE y\nCELL 1 2 3 90 90 90");
}

// A file saved with a UTF-8 byte-order mark: the mark is no text of its first line, whose item
// is found as without it, and the file written keeps it.
TEST(Kept_Lines, A_Byte_Order_Mark_Is_No_Text_Of_The_First_Line_And_Is_Kept) {
    const std::string mark = "\xEF\xBB\xBF";
    const Text_Lines t = Split_Text_Lines(mark + "TITLE x\r\nCELL 1 2 3 90 90 90\r\n");
    EXPECT_TRUE(t.byte_order_mark);
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines[0], "TITLE x");
    EXPECT_EQ(Join_Text_Lines(t.lines, t), mark + "TITLE x\r\nCELL 1 2 3 90 90 90\r\n");
    EXPECT_FALSE(Split_Text_Lines("TITLE \xEF\xBB\xBF\n").byte_order_mark);
    const std::string before = "Title x\nCell 1 2 3 90 90 90\n";
    EXPECT_EQ(Merge_Kept_Text(mark + "TITLE x\nCELL 1 2 3 90 90 90\n", before,
                              "Title y\nCell 1 2 3 90 90 90\n", Keyword_Rules()),
              mark + "TITLE y\nCELL 1 2 3 90 90 90\n");
}

// A field's words left as the form showed them give back the values shown whole.
TEST(Kept_Lines, Words_Left_As_Shown_Keep_Their_Values) {
    std::vector<double> values = {5.123457, 5.2, 7.0};
    Keep_Shown_Values("5.123457  5.2 7.000000", "5.123457 5.123457 7.000000",
                      {5.1234567, 5.1234567, 7.0}, values);
    EXPECT_EQ(values, (std::vector<double>{5.1234567, 5.2, 7.0}));
    // Another count of words: nothing is matched.
    values = {5.123457, 5.2};
    Keep_Shown_Values("5.123457 5.2", "5.123457 5.123457 7.000000", {5.1234567, 5.1234567, 7.0},
                      values);
    EXPECT_EQ(values, (std::vector<double>{5.123457, 5.2}));
}

TEST(Kept_Lines, Record_Words_End_At_A_Note) {
    const std::vector<Line_Word> words = Record_Words("  a  bb ! c d", {"!"});
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1].start, 5u);
    EXPECT_EQ(words[1].end, 7u);
    EXPECT_EQ(Merge_Record_Words("A  1  2 ! note", "a 1 2", "a 1 3", {"!"}), "A  1  3 ! note");
    EXPECT_EQ(Keyword_Key("  hkl_t 0", 5), "HKL_T");
    // Fewer words now: the file's line keeps the leading words and its note.
    EXPECT_EQ(Merge_Record_Words("SPGR  P 42/m n m ! tetragonal", "Spgr P 42/m n m", "Spgr P 42/m",
                                 {"!"}),
              "SPGR  P 42/m ! tetragonal");
}

}  // namespace
}  // namespace quarnel
