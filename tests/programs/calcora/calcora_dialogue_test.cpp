// The principal menu and the dialogue conventions: menu answers, the close message, and end of
// input at any prompt ending the program instead of looping.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
