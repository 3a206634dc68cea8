// The library's message routines in the window: boxes with their titles, framed lines on a
// unit, and the "Info Window".

#include "messages/messages_window.h"

#include "window_test_support.h"

namespace wmarl_test {

namespace rt = quarnel::runtime;
using Messages_Window = Window_Test;

// Each report opens a box, and with a unit it also writes there. A warning is three framed lines;
// an error adds a line of two blanks and, when a name is given, the subroutine line; an
// information text stands between two lines of two blanks. The fourth report has no unit, so it
// shows up only as a box and adds nothing to the file.
TEST_F(Messages_Window, WarningsAndErrorsAreBoxedAndFramedOnTheUnit) {
    ASSERT_EQ(rt::Open_Unit(20, "m.txt", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    quarnel::Report_Warning("Cell not found", 20);
    quarnel::Report_Error("Zero norm of an orbital, nothing is calculated", 20, "ABC");
    quarnel::Report_Info("Done  ", 20);
    quarnel::Report_Error("  Warning!!, Integer identifying scale factor larger than 6.");
    rt::Close_Unit(20);
    EXPECT_EQ(read("m.txt"),
              " ****\n **** WARNING: Cell not found\n ****\n"
              " ****\n **** ERROR: Zero norm of an orbital, nothing is calculated\n ****\n  \n"
              " **** Subroutine: ABC\n"
              "  \n  Done\n  \n");
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].title, "Warning Message");
    EXPECT_EQ(boxes[0].icon, winkit::Icon_Exclamation);
    EXPECT_EQ(boxes[1].title, "Error Message");
    EXPECT_EQ(boxes[2].title, "Information Message");
    EXPECT_EQ(boxes[2].icon, winkit::Icon_Information);
    EXPECT_EQ(boxes[3].text, "  Warning!!, Integer identifying scale factor larger than 6.");
}

TEST_F(Messages_Window, QuestionAndWarningBoxesAskYesOrNo) {
    // One answer for two boxes: No is used up by the first, so the last result checked below is
    // the Yes that the second box gets with no answer left.
    answers = {winkit::Result_No};
    quarnel::Show_Info_Box("Go on?");
    quarnel::Show_Warning_Box("Really?", std::string(100, 'w'));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_EQ(boxes[0].buttons, winkit::Buttons_Yes_No);
    EXPECT_EQ(boxes[0].icon, winkit::Icon_Question);
    EXPECT_EQ(boxes[1].title, std::string(80, 'w'));
    EXPECT_EQ(boxes[1].icon, winkit::Icon_Stop);
    EXPECT_EQ(winkit::Last_Box_Result(), winkit::Result_Yes_Or_OK);
}

// Closing with no window open is harmless and leaves the handle at -1. The first text appended
// opens the window, later ones add a line each with trailing blanks cut, and a text appended after
// closing starts a new, empty window.
TEST_F(Messages_Window, TheInfoWindowCollectsLinesUntilItIsClosed) {
    quarnel::Close_Info_Window();
    EXPECT_EQ(quarnel::Info_Window_Handle, -1);
    quarnel::Append_Info_Text("first   ");
    // Kept from the first text, so that the check below also shows the later texts went to the
    // same window.
    const int handle = quarnel::Info_Window_Handle;
    EXPECT_TRUE(quarnel::Info_Window_Open);
    quarnel::Append_Info_Text("second");
    quarnel::Append_Info_Text("third", 1);
    EXPECT_EQ(winkit::Text_Window_Text(handle), "first\nsecond\nthird\n");
    quarnel::Close_Info_Window();
    EXPECT_FALSE(quarnel::Info_Window_Open);
    EXPECT_EQ(quarnel::Info_Window_Handle, -1);
    quarnel::Append_Info_Text("again");
    EXPECT_EQ(winkit::Text_Window_Text(quarnel::Info_Window_Handle), "again\n");
    // The handle and the open flag are globals; closing here keeps them from reaching the next
    // test.
    quarnel::Close_Info_Window();
}

TEST_F(Messages_Window, UnitSixIsTheMessagePane) {
    open_window();
    quarnel::Report_Error("Zero norm of an orbital, nothing is calculated", 6);
    EXPECT_EQ(pane_lines(),
              (std::vector<std::string>{
                  " ****", " **** ERROR: Zero norm of an orbital, nothing is calculated", " ****",
                  "  "}));
}

TEST_F(Messages_Window, AStopAfterTheLinesEndsTheProgram) {
    // The threadsafe style starts the test program anew for the child instead of only forking a
    // process that may have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = (dir / "stop.txt").string();
    EXPECT_EXIT(
        {
            rt::Open_Unit(20, file, {rt::File_Status::Replace, rt::File_Action::Write});
            quarnel::Report_Error("bad", 20, std::nullopt, true);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
    // The child wrote this file before it exited; the stop adds an empty line and the notice after
    // the usual error frame.
    EXPECT_EQ(read(file),
              " ****\n **** ERROR: bad\n ****\n  \n\n **** The Program Will Stop Here.\n");
    // Without a unit the stop flag is not acted on.
    quarnel::Report_Error("bad", std::nullopt, std::nullopt, true);
    // The child's box stayed in the child's memory, so the one box counted here is that of the
    // call just above.
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace wmarl_test
