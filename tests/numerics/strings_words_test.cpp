#include "numerics/strings_words.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "support/number_forms.h"

using namespace quarnel;

namespace {

constexpr char Bad_Character[] = "The variable cannot be computed as a number in GETNUM ";
constexpr char Digit_Limits[] = "Limits of digit variable exceeded in GETNUM";

std::vector<std::string> Words(const Array<std::string, 1>& dire, int count) {
    std::vector<std::string> w;
    for (int i = 1; i <= count; ++i) w.push_back(dire(i));
    return w;
}

}  // namespace

// A keyword written whole keeps its letters (SPGR in Spgroup), and so does one ended by a mark
// (Cell:); a value written against it that begins as a number is the first word of the rest.
TEST(StringsWords, AValueAgainstAKeywordIsTheFirstWordOfTheRest) {
    struct Case {
        const char* line;
        std::size_t matched;
        const char* keyword;
        const char* rest;
    };
    const Case cases[] = {
        {"DFIX1.53 0.01 P1 O1", 4, "DFIX", "1.53 0.01 P1 O1"},
        {"  Spgroup P 1 21/c 1", 4, "Spgroup", "P 1 21/c 1"},
        {"Title:My job", 4, "Title:My", "job"},
        {"TITL:My job", 4, "TITL:My", "job"},
        {"Cell: 5.64 5.64", 4, "Cell:", "5.64 5.64"},
        {"SYMM-x,y,-z", 4, "SYMM", "-x,y,-z"},
        {"CELL+5", 4, "CELL", "+5"},
        {"f000-2.5 3", 4, "f000", "-2.5 3"},
        {"K_COMMENSURATE", 4, "K_COMMENSURATE", ""},
        {"Atom_x 1", 4, "Atom_x", "1"},
        {"tol20", 3, "tol", "20"},
        {"tol 20", 3, "tol", "20"},
        {"cell", 4, "cell", ""},
        {"dfix.5e1", 4, "dfix", ".5e1"},
        {"", 4, "", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.line, keyword = "old";
        Cut_Keyword(text, c.matched, &keyword);
        EXPECT_EQ(keyword, c.keyword) << c.line;
        EXPECT_EQ(text, c.rest) << c.line;
    }
    for (const char* word : {"TOL", "tol20", "Tol-1", "tol", "tol 20", "tol20 x"})
        EXPECT_TRUE(Is_Keyword_Word(word, "TOL")) << word;
    for (const char* word : {"TOLX", "to", "tox", "tol_a", "tol:", "tolx 20", ""})
        EXPECT_FALSE(Is_Keyword_Word(word, "tol")) << word;
    for (const char* word : {"DFIX", "dfix1.53", "DFIXES", "Dfixx"})
        EXPECT_TRUE(Is_Keyword_Word(word, "DFIX")) << word;
    EXPECT_FALSE(Is_Keyword_Word("DFI", "DFIX"));
    EXPECT_TRUE(Is_Keyword_Word("Spgroup", "SPGR"));
}

// A reader that looks its first word up among its keywords: the line parted after the longest
// keyword a value is written against; a keyword of the table, a longer spelling and a word of
// none left as written.
TEST(StringsWords, AValueAgainstAKeywordOfATableIsPartedFromIt) {
    const std::vector<std::string_view> keywords = {"PDF_RANGE", "DNS", "K_DIV", "K_", "fix "};
    const std::pair<const char*, const char*> cases[] = {
        {"PDF_RANGE0.5 0.01 6.0", "PDF_RANGE 0.5 0.01 6.0"},
        {"  dns8.9", "  dns 8.9"},
        {"K_DIV4 4 4", "K_DIV 4 4 4"},
        {"K_-1", "K_ -1"},
        {"fix.5", "fix .5"},
        {"DNS 8.9", "DNS 8.9"},
        {"DNSX 8.9", "DNSX 8.9"},
        {"K_DIVX4", "K_DIVX4"},
        {"DNS:8.9", "DNS:8.9"},
        {"QMAX25", "QMAX25"},
        {"", ""},
    };
    for (const auto& [line, parted] : cases) {
        std::string text = line;
        EXPECT_EQ(Part_Glued_Keyword(text, keywords), std::string(line) != parted) << line;
        EXPECT_EQ(text, parted) << line;
    }
    // The values of a column reader: past the keyword's blank, or at once against it.
    EXPECT_EQ(After_Keyword("SYMM x,y,z", 4), 5u);
    EXPECT_EQ(After_Keyword("SYMM-x,y,z", 4), 4u);
    EXPECT_EQ(After_Keyword("SYMM", 4), 4u);
    EXPECT_EQ(After_Keyword("msym:u,v,w,1", 4), 5u);
    EXPECT_EQ(After_Keyword("MAGDOM.5", 6), 6u);
}

TEST(StringsWords, CutFirstWord) {
    std::string text = "   abc  def   ";
    std::string word = "old";
    int rest = -1, length = -1;
    Cut_First_Word(text, &rest, &word, &length);
    EXPECT_EQ(word, "abc");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(text, "def");
    EXPECT_EQ(rest, 3);

    text = "    ";
    Cut_First_Word(text, &rest, &word, &length);
    EXPECT_EQ(word, "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(text, "");

    text = "x";
    Cut_First_Word(text, &rest, &word, &length);
    EXPECT_EQ(word, "x");
    EXPECT_EQ(length, 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(rest, 0);

    // Only the blank separates words; the optional outputs may be left out.
    text = "a\tb c";
    Cut_First_Word(text, nullptr, &word);
    EXPECT_EQ(word, "a\tb");
    Cut_First_Word(text);
    EXPECT_EQ(text, "");
}

TEST(StringsWords, SplitIntoWordsWithQuotes) {
    Array<std::string, 1> dire(6);
    int n = -1;
    Split_Into_Words("one \"two three\" four", dire, n);
    EXPECT_FALSE(Strings_Error);
    EXPECT_EQ(Words(dire, n), (std::vector<std::string>{"one", "two three", "four"}));

    // Leading blanks inside quotes stay; a character after the closing quote starts a word;
    // a quote inside a word is ordinary.
    Split_Into_Words("\" lead\"next x\"y", dire, n);
    EXPECT_EQ(Words(dire, n), (std::vector<std::string>{" lead", "next", "x\"y"}));

    // An empty quoted group ends the scan as the end of the line would.
    Split_Into_Words("a \"\" b", dire, n);
    EXPECT_FALSE(Strings_Error);
    EXPECT_EQ(Words(dire, n), (std::vector<std::string>{"a"}));

    Split_Into_Words("a b \"c d", dire, n);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, "Non balanced quotes!");
    EXPECT_EQ(Words(dire, n), (std::vector<std::string>{"a", "b"}));

    Split_Into_Words("", dire, n);
    EXPECT_FALSE(Strings_Error);
    EXPECT_EQ(n, 0);
}

TEST(StringsWords, SplitIntoWordsStopsWhenDireIsFull) {
    Array<std::string, 1> dire(2);
    int n = -1;
    Split_Into_Words("a b c", dire, n);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, "Dimension of DIRE exceeded");
    EXPECT_EQ(Words(dire, n), (std::vector<std::string>{"a", "b"}));
}

TEST(StringsWords, GetnumReadsRealAndIntegerImages) {
    struct Case {
        const char* line;
        std::vector<float> reals;
        std::vector<int> integers;
    };
    const std::vector<Case> cases = {
        {"1.5e2 -3 .5", {150.0f, -3.0f, 0.5f}, {1, -3, 0}},
        {"12.7 -.5", {12.7f, -0.5f}, {12, 0}},
        {"2.5E-3 1E+2", {0.0025f, 100.0f}, {2, 1}},
        {"0E400 -0", {0.0f, 0.0f}, {0, 0}},
        {"  ", {}, {}},
        // The integer image is held at its largest magnitude; the real keeps the value.
        {"12345678901", {1.2345678901e10f}, {INT_MAX}},
    };
    Array<float, 1> reals(4);
    Array<int, 1> ints(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reals.fill(9.0f);
        ints.fill(9);
        int n = -1;
        GETNUM(c.line, reals, ints, n);
        EXPECT_FALSE(Strings_Error);
        ASSERT_EQ(n, static_cast<int>(c.reals.size()));
        for (int k = 1; k <= 4; ++k) {
            float r = k <= n ? c.reals[k - 1] : 0.0f;
            int i = k <= n ? c.integers[k - 1] : 0;
            EXPECT_NEAR(reals(k), r, 1e-6f * std::max(1.0f, std::abs(r)));
            EXPECT_EQ(ints(k), i);
        }
    }
}

TEST(StringsWords, GetnumErrorsKeepEarlierNumbers) {
    struct Case {
        const char* line;
        const char* message;
        int count;
    };
    const std::vector<Case> cases = {
        {"12 abc 5", Bad_Character, 1},
        {"+1", Bad_Character, 0},
        {"1.0D0", Bad_Character, 0},
        {"1E2+", Bad_Character, 0},
        {"1/2", Bad_Character, 0},
        {"1\t2", Bad_Character, 0},
        {"7 1-2", Digit_Limits, 1},
        {"--5", Digit_Limits, 0},
        {"1E2E3", Digit_Limits, 0},
        {"1E2.5", Digit_Limits, 0},
        {"1E+-2", Digit_Limits, 0},
        // A second point makes no number: skipped, it would read 0.15, 1.5 and 90.5.
        {"0.25 0.1.5", Digit_Limits, 1},
        {"1..5", Digit_Limits, 0},
        {"90 90..5 90", Digit_Limits, 1},
        {"-.5.", Digit_Limits, 0},
        // An exponent letter without digits, or a sign or a point alone, is no number: read,
        // it gave the mantissa (1E as 1) or 0.
        {"5.6402e 1", Digit_Limits, 0},
        {"2 1E", Digit_Limits, 1},
        {"1E-", Digit_Limits, 0},
        {"-", Digit_Limits, 0},
        {"3 .", Digit_Limits, 1},
        {"E5", Digit_Limits, 0},
        {"-E", Digit_Limits, 0},
    };
    Array<float, 1> reals(4);
    Array<int, 1> ints(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int n = -1;
        GETNUM(c.line, reals, ints, n);
        EXPECT_TRUE(Strings_Error);
        EXPECT_TRUE(Same_Text(Strings_Error_Text, c.message)) << Strings_Error_Text;
        EXPECT_EQ(n, c.count);
    }
    int n = -1;
    GETNUM("12 abc", reals, ints, n);
    EXPECT_EQ(reals(1), 12.0f);
    EXPECT_EQ(ints(1), 12);

    // A later call clears the state.
    GETNUM("3", reals, ints, n);
    EXPECT_FALSE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, "");
}

TEST(StringsWords, NumbersThatSinglePrecisionCannotHold) {
    struct Case {
        const char* word;
        bool not_finite;
    };
    // FLT_MAX is 3.4028235e38; 1e-400 underflows to zero, as the run time reads it.
    const Case cases[] = {
        {"NaN", true},    {"nan", true},     {"-NaN", true},     {"Inf", true},
        {"-Inf", true},   {"+inf", true},    {"Infinity", true}, {"1e400", true},
        {"-1E400", true}, {"1E39", true},    {"3.5e38", true},   {"1d400", true},
        {"1E+99", true},  {"3.4e38", false}, {"1e-400", false},  {"12", false},
        {"abc", false},   {"1.0D0", false},  {"+1", false},      {"Info", false},
        {"N", false},     {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Not_Finite_Number(c.word), c.not_finite) << c.word;
}

TEST(StringsWords, GetnumStopsAtANumberThatIsNotFiniteAndNamesIt) {
    Array<float, 1> reals(6);
    Array<int, 1> ints(6);
    for (const char* bad : {"NaN", "Inf", "-Inf", "1e400", "-1E39", "Infinity"}) {
        SCOPED_TRACE(bad);
        int n = -1;
        GETNUM(std::string("1.5 2 ") + bad + " 4", reals, ints, n);
        EXPECT_EQ(n, 2);
        EXPECT_FLOAT_EQ(reals(2), 2.0f);
        EXPECT_TRUE(Strings_Error);
        EXPECT_EQ(Strings_Non_Finite_Word, bad);
        EXPECT_EQ(Strings_Error_Text,
                  std::string("Not a finite number in single precision: ") + bad);
    }
    // A word that is no number stops the reading first: what follows it is not looked at.
    int n = -1;
    GETNUM("1 x NaN", reals, ints, n);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(Same_Text(Strings_Error_Text, Bad_Character));
    EXPECT_EQ(Strings_Non_Finite_Word, "");
    GETNUM("NaN", reals, ints, n);
    GETNUM("7", reals, ints, n);
    EXPECT_FALSE(Strings_Error);
    EXPECT_EQ(Strings_Non_Finite_Word, "");
}

// Every damaged form of a number stops both readers at its word, the numbers before it kept,
// with the message of a word that is no number or, for one single precision cannot hold, its
// own; a keyword search on them leaves its start line where it was. Every valid form is read as
// its plain value by the reader of uncertainties, and by GETNUM where it has none.
TEST(StringsWords, EveryFormOfANumberInBothReaders) {
    Array<float, 1> reals(4), sigmas(4);
    Array<int, 1> ints(4);
    for (const std::string& form : number_forms::Damaged) {
        SCOPED_TRACE(form);
        const bool not_finite = form == "nan" || form == "inf" || form == "1e400";
        int n = -1;
        GETNUM("2.5 " + form + " 3", reals, ints, n);
        EXPECT_TRUE(Strings_Error);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(reals(1), 2.5f);
        EXPECT_EQ(Strings_Non_Finite_Word, not_finite ? form : "");
        Get_Numbers_With_Sigma("2.5(1) " + form + " 3", reals, sigmas, n);
        EXPECT_TRUE(Strings_Error);
        EXPECT_EQ(n, form == "1.5(3)x" ? 2 : 1);
        EXPECT_EQ(Strings_Non_Finite_Word, not_finite ? form : "");
        if (!not_finite) {
            EXPECT_TRUE(Same_Text(Strings_Error_Text, "Bad format"));
        }
        Array<std::string, 1> lines(2);
        lines(1) = "title";
        lines(2) = "cell 5 " + form + " 7";
        for (const bool sigma : {false, true}) {
            int start = 1;
            if (sigma)
                Find_Keyword_Values_Sigma(lines, start, 2, "cell", reals, sigmas, n);
            else
                Find_Keyword_Values(lines, start, 2, "cell", reals, ints, n);
            EXPECT_EQ(start, 1);
            EXPECT_TRUE(Strings_Error);
        }
    }
    for (const number_forms::Valid& v : number_forms::Valid_Forms) {
        SCOPED_TRACE(v.text);
        int n = -1;
        Get_Numbers_With_Sigma(v.text, reals, sigmas, n);
        ASSERT_FALSE(Strings_Error) << Strings_Error_Text;
        ASSERT_EQ(n, 1);
        EXPECT_NEAR(reals(1), v.value, 1e-6);
        GETNUM("1 " + v.text, reals, ints, n);
        EXPECT_EQ(Strings_Error, v.has_uncertainty);
        if (v.has_uncertainty) continue;
        ASSERT_EQ(n, 2);
        EXPECT_NEAR(reals(2), v.value, 1e-6);
    }
    // The uncertainties of the valid forms, in units of the value's last decimal.
    int n = -1;
    Get_Numbers_With_Sigma("1.234(5) .5(12)", reals, sigmas, n);
    EXPECT_NEAR(sigmas(1), 0.005f, 1e-9f);
    EXPECT_NEAR(sigmas(2), 1.2f, 1e-7f);
}

TEST(StringsWords, IntegerImagesBeyondThirtyTwoBits) {
    Array<float, 1> reals(5);
    Array<int, 1> ints(5);
    int n = -1;
    GETNUM("2147483648 -2147483649 99999999999.5 2147483646 -2147483646", reals, ints, n);
    ASSERT_EQ(n, 5);
    const bool beyond[] = {true, true, true, false, false};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Integer_Image_Overflows(ints(k)), beyond[k - 1]) << k;
    EXPECT_EQ(ints(4), 2147483646);
    EXPECT_EQ(ints(5), -2147483646);
}

TEST(StringsWords, GetnumNeverWritesPastItsArrays) {
    Array<float, 1> reals(2);
    Array<int, 1> ints(3);
    int n = -1;
    GETNUM("1 2 3", reals, ints, n);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, "Dimension of the output arrays exceeded in GETNUM");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(reals(2), 2.0f);
}

TEST(StringsWords, NumbersWithSigma) {
    Array<float, 1> v(4), s(4);
    int n = -1;
    Get_Numbers_With_Sigma("1.234(5) 12(3)  7", v, s, n);
    EXPECT_FALSE(Strings_Error);
    ASSERT_EQ(n, 3);
    EXPECT_NEAR(v(1), 1.234f, 1e-6f);
    EXPECT_NEAR(s(1), 0.005f, 1e-8f);
    EXPECT_EQ(v(2), 12.0f);
    EXPECT_EQ(s(2), 3.0f);
    EXPECT_EQ(v(3), 7.0f);
    EXPECT_EQ(s(3), 0.0f);
    EXPECT_EQ(v(4), 0.0f);

    // The uncertainty counts in units of the last decimal.
    Get_Numbers_With_Sigma("-1.23(4) 12.(3) 5.4321(2)", v, s, n);
    EXPECT_FALSE(Strings_Error);
    ASSERT_EQ(n, 3);
    EXPECT_NEAR(v(1), -1.23f, 1e-6f);
    EXPECT_NEAR(s(1), 0.04f, 1e-7f);
    EXPECT_EQ(v(2), 12.0f);
    EXPECT_EQ(s(2), 3.0f);
    EXPECT_NEAR(v(3), 5.4321f, 1e-6f);
    EXPECT_NEAR(s(3), 0.0002f, 1e-9f);

    // After an exponent, the last decimal of the mantissa is scaled by it: 1.5E2(3) is 150(30).
    Get_Numbers_With_Sigma("1.5E2(3) 2.5e-3(4)", v, s, n);
    EXPECT_FALSE(Strings_Error);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(v(1), 150.0f);
    EXPECT_EQ(s(1), 30.0f);
    EXPECT_NEAR(v(2), 0.0025f, 1e-9f);
    EXPECT_NEAR(s(2), 0.0004f, 1e-10f);
}

// A value or uncertainty that is a number single precision cannot hold is named; a word that is
// no number is not, nor is a number that follows it.
TEST(StringsWords, NumbersWithSigmaErrors) {
    struct Case {
        const char* line;
        const char* message;
        int count;
        const char* not_finite = "";
    };
    const std::string not_finite = "Not a finite number in single precision: ";
    const std::vector<Case> cases = {
        {"0.5(2) NaN 3", "", 1, "NaN"},
        {"0.5(2) 1e400(3)", "", 1, "1e400"},
        {"1.5(Inf)", "", 1, "Inf"},
        {"-inf", "", 0, "-inf"},
        {"abc NaN", "Bad format", 0},
        {"   ", "Blank line", 0},
        {"1 2)3(", "Wrong format using Standard values", 1},
        {"1.2(", "Wrong format using Standard values", 0},
        {"1.2)", "Wrong format using Standard values", 0},
        {"1.2(ab)", "Bad format", 1},
        {"abc", "Bad format", 0},
        {"(5)", "Bad format", 0},
        {"1(2) 3 4 5 6", "Dimension of the output arrays exceeded", 4},
        // A number read in part is none: text after the bracket, a second point.
        {"5.4321(2)x", "Bad format", 1},
        {"1(2)3", "Bad format", 1},
        {"0.7x2484(18)", "Bad format", 0},
        {"0.1.5(2)", "Bad format", 0},
        {"1.5(1..2)", "Bad format", 1},
        // An exponent without digits, a sign or a point alone; an uncertainty that is no digits.
        {"5.6402e(3)", "Bad format", 0},
        {"-(2)", "Bad format", 0},
        {".(2)", "Bad format", 0},
        {"1.5(-3)", "Bad format", 1},
        {"1.5()", "Bad format", 1},
        {"1.5(0.3)", "Bad format", 1},
    };
    Array<float, 1> v(4), s(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int n = -1;
        Get_Numbers_With_Sigma(c.line, v, s, n);
        EXPECT_TRUE(Strings_Error);
        EXPECT_EQ(Strings_Error_Text, *c.not_finite ? not_finite + c.not_finite : c.message);
        EXPECT_EQ(Strings_Non_Finite_Word, c.not_finite);
        EXPECT_EQ(n, c.count);
    }
    int n = -1;
    Get_Numbers_With_Sigma("1.2(ab)", v, s, n);
    EXPECT_NEAR(v(1), 1.2f, 1e-6f);
    EXPECT_EQ(s(1), 0.0f);
}

TEST(StringsWords, FindSeparatorsSkipsQuotedStretches) {
    Array<int, 1> pos(8);
    int n = -1;
    Find_Separators("a,\"b,c\",d", ',', pos, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(pos(1), 2);
    EXPECT_EQ(pos(2), 8);

    // An unclosed quote passes over the rest; the scan stops at the last non-blank character.
    Find_Separators("a,\"b,c", ',', pos, n);
    EXPECT_EQ(n, 1);
    Find_Separators("a b   ", ' ', pos, n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(pos(1), 2);
    Find_Separators("   ", ' ', pos, n);
    EXPECT_EQ(n, 0);

    Array<int, 1> one(1);
    Find_Separators("a,b,c", ',', one, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(one(1), 2);
}

TEST(StringsWords, ReplaceSubstring) {
    struct Case {
        const char* text;
        const char* sub;
        const char* rep;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"a+b+c", "+", "++", "a++b++c"},
        {"abab", "ab", "x", "xx"},
        {"abc", "z", "y", "abc"},
        // An occurrence that a replacement forms with its neighbour is replaced too.
        {"aab", "ab", "b", "b"},
        // A replacement that holds no occurrence keeps its blanks.
        {"a_b", "_", "  ", "a  b"},
        // One that holds the substring: blanks ending each piece and the replacement are dropped.
        {"a + b", "+", " + ", "a + b"},
        {"x + y", "+", "++", "x++ y"},
        {"p  +q + ", "+", "+ ", "p+q+"},
        {"abc", "", "x", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text, message = "old";
        Replace_Substring(text, c.sub, c.rep, message);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(message, "");
    }
}

TEST(StringsWords, ReplaceSubstringThatNeverEndsIsStopped) {
    // ab -> bbaa forms a new "ab" with the following "b" at every pass.
    std::string text = "aab", message;
    Replace_Substring(text, "ab", "bbaa", message);
    EXPECT_EQ(message.rfind(" => Warning! ...", 0), 0u) << message;
}
