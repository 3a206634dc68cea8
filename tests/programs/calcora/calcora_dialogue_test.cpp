// The principal menu and the dialogue conventions: menu answers, the close message, and end of
// input at any prompt ending the program instead of looping.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "calcora_test_support.h"

namespace {

using namespace calcora_test;

// The close message waits for Enter only at a terminal; the tests' console input is a file, so
// the program ends with the line of one blank that comes before it.
const std::string Close = " => Press <enter> to close the program ...";
const std::string End = " \n";
const std::string Principal = "     Principal Menu ";

TEST(Calcora_Dialogue, EmptyAnswerAndZeroBothCloseTheProgram) {
    for (const char* input : {"\n\n", "0\n\n", " 0\n\n"}) {
        const std::string out = Run_Calcora(input);
        EXPECT_EQ(Split_At(out, Principal).size(), 2u) << input;
        EXPECT_EQ(out.substr(out.size() - End.size()), End);
        EXPECT_EQ(out.find(Close), std::string::npos);
    }
}

TEST(Calcora_Dialogue, MenuAnswersAreComparedAsText) {
    // " 2" opens the Reflections Menu; "02", "2x" and "6" redraw the principal menu.
    std::string out = Run_Calcora(" 2\n0\n0\n\n");
    EXPECT_EQ(Split_At(out, "     Reflections Menu ").size(), 2u);
    out = Run_Calcora("02\n2x\n6\n0\n\n");
    EXPECT_EQ(Split_At(out, Principal).size(), 5u);
    EXPECT_EQ(out.find("Reflections Menu"), std::string::npos);
    // "123" is cut to "12": the Space Groups Menu shows itself again.
    out = Run_Calcora("1\n123\n0\n0\n\n");
    EXPECT_EQ(Split_At(out, "     Space Groups Menu ").size(), 3u);
}

TEST(Calcora_Dialogue, EndOfInputAtAnyPromptEndsTheProgram) {
    // Each input stops in the middle of a dialogue; the program must return with its close
    // message rather than loop.
    const char* inputs[] = {
        "",
        "1",
        "1\n1\n",
        "1\n1\nP 1\n",
        "1\n2\nP 1\n",
        "1\n3\n",
        "1\n3\nn\n",
        "1\n3\nn\n2\nx,y,z\n",
        "1\n5\n1\n",
        "1\n9\n-x,-y,z\n\n",
        "1\n10\nP 1\n1 0 0\n",
        "2\n1\nP 1\n\n1 2 3\n",
        "2\n4\nP 1\n",
        "2\n5\nP 1\n4 5 6 90 90 90\n",
        "2\n5\nP 1\n4 5 6 90 90 90\n0 0.3\n",
        "5\n1\n1\n",
        "5\n2\n1 0 0\n",
        "5\n1\n1\nc\n4 4 4 90 90 90\n\n0\n3\n1 0 0\n",
    };
    for (const char* input : inputs) {
        console_test::Scratch_Directory dir;
        const std::string out = Run_Calcora(input);
        EXPECT_EQ(out.find(Close), std::string::npos) << input;
        EXPECT_EQ(out.substr(out.size() - End.size()), End) << input;
    }
}

// A typed answer of several words (the values of a cell, of a reflection, of a point, a group's
// symbol, the limits of a list) with a tab, a no-break space, a form feed or a vertical tab in
// place of each run of blanks, as text pasted from a document gives them: the session goes as
// with blanks. A NUL or a carriage return within the answer is no character of it: the answer is
// refused, naming it, and the next line is taken in its place.
TEST(Calcora_Dialogue, TypedAnswersHoldTheLineRules) {
    struct Session {
        std::string before, answer, after;
    };
    const std::string back = "\n\n0\n0\n\n";
    const std::vector<Session> sessions = {
        {"5\n1\n1\nc\n", "5 6 7 90 100 90", "\n0\n3\n1 2 0\n0 1 1\n" + back},
        {"5\n1\n1\nc\n5 6 7 90 100 90\n\n0\n3\n", "1 2 0", "0 1 1\n" + back},
        {"2\n1\n", "P 4/m m m", "\n-2 1 3\n\n\n0\n0\n\n"},
        {"2\n1\nP 4/m m m\n\n", "-2 1 3", "\n\n0\n0\n\n"},
        {"2\n5\nP 1\n5 6 7 90 100 90\n", "0.1 0.3", "list.txt\n0 0\n0\n0\n\n"},
        {"3\n1\nP 21/c\n", "0.1 0.2 0.3", "\n\n\n0\n0\n\n"},
    };
    const auto run = [](const Session& s, const std::string& answer) {
        return Run_Calcora(s.before + answer + "\n" + s.after);
    };
    const auto written = [](const std::string& answer, const std::string& separator) {
        std::string out;
        for (const char c : answer) out += c == ' ' ? separator : std::string(1, c);
        return out;
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.before + "[" + s.answer + "]");
        const std::string good = run(s, s.answer);
        for (const char* separator : {"\t", "\xC2\xA0", "\xA0", "\f", "\v", " \xC2\xA0"}) {
            SCOPED_TRACE(::testing::PrintToString(std::string(separator)));
            EXPECT_EQ(run(s, written(s.answer, separator)), good);
        }
        const std::size_t gap = s.answer.find(' ');
        for (const auto& [mark, shown] : {std::pair<char, const char*>{'\0', "<NUL>"},
                                          std::pair<char, const char*>{'\r', "<CR>"}}) {
            std::string faulty = s.answer;
            faulty.replace(gap, 1, std::string(1, mark));
            SCOPED_TRACE(shown);
            std::string out = run(s, faulty + "\n" + s.answer);
            std::string refused = faulty;
            refused.replace(gap, 1, shown);
            const std::size_t at = out.find(" -> The answer \"" + refused + "\" holds ");
            ASSERT_NE(at, std::string::npos) << out;
            // With the refusal's line aside, the session goes as the good one.
            out.erase(at, out.find('\n', at) + 1 - at);
            EXPECT_EQ(out, good);
        }
    }
}

}  // namespace
