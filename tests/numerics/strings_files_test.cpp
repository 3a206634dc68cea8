#include "numerics/strings_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"

using namespace quarnel;

namespace {

const std::string Phases = std::string(TEST_DATA_DIR) + "/strings_files_phases.txt";

Array<std::string, 1> Lines(const std::vector<std::string>& v) {
    Array<std::string, 1> a(static_cast<int>(v.size()));
    for (int i = 1; i <= a.size(); ++i) a(i) = v[i - 1];
    return a;
}

Array<std::string, 1> Read_Phases() {
    int n = 0;
    Count_File_Lines(Phases, n);
    Array<std::string, 1> lines(n);
    Read_File_Lines(Phases, n, lines);
    EXPECT_FALSE(Strings_Error) << Strings_Error_Text;
    return lines;
}

std::string Temp_File(const std::string& name, const std::string& contents) {
    std::string path = ::testing::TempDir() + "strings_files_" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

}  // namespace

TEST(StringsFiles, CountFileLines) {
    const int free_unit = runtime::First_Free_Unit();
    int n = -1;
    Count_File_Lines(Phases, n);
    EXPECT_EQ(n, 12);
    // The sixth line begins, after blanks and in capitals, with the stop text.
    Count_File_Lines(Phases, n, "data_");
    EXPECT_EQ(n, 5);
    Count_File_Lines(Phases, n, "no such line");
    EXPECT_EQ(n, 12);
    // A blank stop text stops nowhere.
    Count_File_Lines(Phases, n, "  ");
    EXPECT_EQ(n, 12);

    // A missing file gives 0 and leaves the error state alone.
    Clear_Strings_Error();
    Count_File_Lines("/nonexistent/strings_files_none.txt", n);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(Strings_Error);
    // The unit used is released again.
    EXPECT_EQ(runtime::First_Free_Unit(), free_unit);
}

TEST(StringsFiles, ReadFileLines) {
    const int free_unit = runtime::First_Free_Unit();
    Array<std::string, 1> lines = Read_Phases();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines(1), "# two phases written by hand for the line-array tests");
    EXPECT_EQ(lines(6), "  DATA_phase2");
    EXPECT_EQ(lines(12), "end");
    EXPECT_EQ(runtime::First_Free_Unit(), free_unit);

    // Lines with carriage returns and a last line without its end are read as lines.
    std::string dos = Temp_File("dos.txt", "one\r\ntwo  \r\nthree");
    int n = 0;
    Count_File_Lines(dos, n);
    ASSERT_EQ(n, 3);
    Array<std::string, 1> three(3);
    Read_File_Lines(dos, n, three);
    EXPECT_FALSE(Strings_Error);
    EXPECT_EQ(three(2), "two");
    EXPECT_EQ(three(3), "three");
    std::filesystem::remove(dos);
}

TEST(StringsFiles, ReadFileLinesFailures) {
    const int free_unit = runtime::First_Free_Unit();
    Array<std::string, 1> lines(2);
    lines(1) = "kept";
    Read_File_Lines("/nonexistent/none.txt", 2, lines);
    EXPECT_TRUE(Strings_Error);
    EXPECT_TRUE(Same_Text(Strings_Error_Text, "The file /nonexistent/none.txt does not exist "));
    EXPECT_EQ(lines(1), "kept");

    // Fewer lines in the file than asked for: those there are read, and the shortfall reported.
    std::string two = Temp_File("two.txt", "first\nsecond\n");
    Array<std::string, 1> four(4);
    Read_File_Lines(two, 4, four);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, "The file " + two + " holds only 2 of the 4 lines to read");
    EXPECT_EQ(four(2), "second");

    // More lines asked for than the array holds: it is filled and the rest reported.
    Array<std::string, 1> one(1);
    Read_File_Lines(two, 2, one);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, "The line array holds only 1 of the 2 lines of the file " + two);
    EXPECT_EQ(one(1), "first");

    Read_File_Lines(two, 0, one);
    EXPECT_FALSE(Strings_Error);
    std::filesystem::remove(two);
    EXPECT_EQ(runtime::First_Free_Unit(), free_unit);
}

TEST(StringsFiles, FindKeywordTextSkipsComments) {
    Array<std::string, 1> lines = Read_Phases();
    int start = 1;
    std::string text = "old";
    Find_Keyword_Text(lines, start, 12, "_cell_length_a", text, '#');
    EXPECT_EQ(text, "5.4321(2)");
    EXPECT_EQ(start, 3);

    // Without the comment character the hash line is searched like any other.
    start = 1;
    Find_Keyword_Text(lines, start, 12, "_CELL_LENGTH_A", text);
    EXPECT_EQ(text, "9.9999(9)");
    EXPECT_EQ(start, 2);

    // The "!" line is never searched; the keyword inside a longer word matches, and the whole
    // word is removed.
    start = 4;
    Find_Keyword_Text(lines, start, 12, "cell", text);
    EXPECT_EQ(text, "1 2 3");
    EXPECT_EQ(start, 5);

    // The text keeps the letter case of the line.
    start = 1;
    Find_Keyword_Text(lines, start, 99, "title", text);
    EXPECT_EQ(text, "Mixed Case Text");
    EXPECT_EQ(start, 10);
}

TEST(StringsFiles, FindKeywordTextWhenNothingMatches) {
    Array<std::string, 1> lines = Read_Phases();
    struct Case {
        const char* keyword;
        int start, end;
    };
    // A missing keyword, a start after the end, and a range that excludes the line.
    for (const Case& c : {Case{"_symmetry", 1, 12}, Case{"title", 11, 5}, Case{"title", 1, 9}}) {
        SCOPED_TRACE(c.keyword);
        int start = c.start;
        std::string text = "old";
        Find_Keyword_Text(lines, start, c.end, c.keyword, text);
        EXPECT_EQ(text, "");
        EXPECT_EQ(start, c.start);
    }
}

TEST(StringsFiles, KeywordIsMatchedAtItsFullLength) {
    Array<std::string, 1> lines = Lines({"cellx 9", "abc cell", "  cell 1 2"});
    int start = 1;
    std::string text;
    // The keyword's trailing blank excludes cellx but matches the end of line 2.
    Find_Keyword_Text(lines, start, 3, "cell ", text);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(text, "");
    // Leading blanks move to the keyword's end.
    start = 1;
    Find_Keyword_Text(lines, start, 3, " cell", text);
    EXPECT_EQ(start, 2);
    start = 1;
    Find_Keyword_Text(lines, start, 3, "cell", text);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(text, "9");
}

TEST(StringsFiles, WalkThroughRepeatedKeywords) {
    Array<std::string, 1> lines =
        Lines({"atom O1 0.1", "title x", "Atom O2 0.2", "! atom O9 9", "ATOM O3 0.3"});
    std::vector<std::string> atoms;
    std::string text;
    for (int start = 1;; ++start) {
        int found = start;
        Find_Keyword_Text(lines, found, lines.size(), "atom", text);
        if (text.empty()) break;
        atoms.push_back(text);
        start = found;
    }
    EXPECT_EQ(atoms, (std::vector<std::string>{"O1 0.1", "O2 0.2", "O3 0.3"}));
}

TEST(StringsFiles, FindKeywordValues) {
    Array<std::string, 1> lines = Read_Phases();
    Array<float, 1> reals(8);
    Array<int, 1> ints(8);
    int count = -1, start = 6;
    std::string text = "untouched";
    Find_Keyword_Values(lines, start, 12, "cell", reals, ints, count, std::nullopt, &text);
    EXPECT_FALSE(Strings_Error);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(text, "5.43 5.43 5.43 90 90 90");
    const float r[] = {5.43f, 5.43f, 5.43f, 90, 90, 90};
    const int i[] = {5, 5, 5, 90, 90, 90};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_FLOAT_EQ(reals(k), r[k - 1]);
        EXPECT_EQ(ints(k), i[k - 1]);
    }

    // A letter among the numbers: the numbers before it stay, the start line does not move.
    start = 8;
    Find_Keyword_Values(lines, start, 12, "cell", reals, ints, count, std::nullopt, &text);
    EXPECT_TRUE(Strings_Error);
    EXPECT_TRUE(
        Same_Text(Strings_Error_Text, "The variable cannot be computed as a number in GETNUM "));
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(reals(1), 5.43f);
    EXPECT_EQ(start, 8);

    // The text after the keyword comes back in lower case; not found leaves it as it was.
    lines = Lines({"wave 1.54E0 X"});
    start = 1;
    Find_Keyword_Values(lines, start, 1, "WAVE", reals, ints, count, std::nullopt, &text);
    EXPECT_EQ(text, "1.54e0 x");
    text = "kept";
    Find_Keyword_Values(lines, start, 1, "spgr", reals, ints, count, std::nullopt, &text);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(reals(1), 0.0f);
}

// A number that single precision cannot hold is named by every search that reads numbers (in
// lower case where the search reads the numbers so); a search that finds no keyword reads none
// and names none.
TEST(StringsFiles, KeywordSearchesNameANumberThatIsNotFinite) {
    const Array<std::string, 1> lines = Lines({"cell 5 5 Inf 90 90 90", "wave 1e400", "zero 1"});
    Array<float, 1> reals(8), sigmas(8);
    Array<int, 1> ints(8);
    int count = -1, start = 1;
    Find_Keyword_Values(lines, start, 3, "cell", reals, ints, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Strings_Non_Finite_Word, "inf");
    EXPECT_EQ(start, 1);
    Find_Keyword_Values(lines, start, 3, "spgr", reals, ints, count);
    EXPECT_EQ(Strings_Non_Finite_Word, "");
    Find_Keyword_Values_Sigma(lines, start, 3, "wave", reals, sigmas, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Strings_Non_Finite_Word, "1e400");
    Find_Keyword_Values_Sigma(lines, start, 3, "spgr", reals, sigmas, count);
    EXPECT_EQ(Strings_Non_Finite_Word, "");
    std::string text;
    Find_Keyword_Text_Values(lines, start, 3, "cell", text, &reals, &ints, &count);
    EXPECT_EQ(Strings_Non_Finite_Word, "Inf");
    Find_Keyword_Text_Values(lines, start, 3, "spgr", text, &reals, &ints, &count);
    EXPECT_EQ(Strings_Non_Finite_Word, "");
}

TEST(StringsFiles, FindKeywordTextValuesMovesTheStartLineAllTheSame) {
    Array<std::string, 1> lines = Lines({"title", "cell 5.43 x 5.43", "spgr P 1"});
    Array<float, 1> reals(4);
    Array<int, 1> ints(4);
    int count = -1, start = 1;
    std::string text;
    Find_Keyword_Text_Values(lines, start, 3, "cell", text, &reals, &ints, &count);
    EXPECT_EQ(text, "5.43 x 5.43");
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(start, 2);

    // Without the number outputs only the text is returned.
    start = 1;
    Find_Keyword_Text_Values(lines, start, 3, "SPGR", text);
    EXPECT_EQ(text, "P 1");
    EXPECT_EQ(start, 3);
}

TEST(StringsFiles, FindKeywordValuesSigma) {
    Array<std::string, 1> lines = Read_Phases();
    Array<float, 1> v(4), s(4);
    int count = -1, start = 1;
    Find_Keyword_Values_Sigma(lines, start, 12, "_cell_length_a", v, s, count, '#');
    EXPECT_FALSE(Strings_Error);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(v(1), 5.4321f, 1e-6f);
    EXPECT_NEAR(s(1), 0.0002f, 1e-9f);
    EXPECT_EQ(start, 3);

    start = 1;
    Find_Keyword_Values_Sigma(lines, start, 12, "_cell_length_b", v, s, count);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, "Blank line");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(start, 1);
}
