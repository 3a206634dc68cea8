// The windowed message layer: lines on the message pane and on the sequential log, stop
// boxes that end the run (not the program), the run clock, the answer that is never asked.

#include "message_layer.h"

#include <string>

#include "support/run_clock_report.h"
#include "window_test_support.h"

namespace wmarl_test {

namespace rt = quarnel::runtime;

using Message_Layer = Window_Test;

// Pins how a text becomes a pane line: a blank text gives an empty line, a text that already
// begins with " =>" is left as it is, and the rest get " =>" in front, their own leading blank
// making the gap. The last argument of Write_Message_Num picks what follows the text: 1 the
// integer in eight columns, 2 the real, 3 both joined by "and". Reals keep four significant
// digits, so 1234.5678 shows as "1235." and 0.000123 goes over to exponent form.
TEST_F(Message_Layer, PaneLinesTakeThePrefixUnlessTheTextBringsOne) {
    open_window();
    engine::Write_Message(" ");
    engine::Write_Message(" => Reading control file *.ZID ...");
    engine::Write_Message(" Error during treating the content of the ZID file:");
    engine::Write_Message_Num(" Number of processed files: ", 12, 0.0f, 1);
    engine::Write_Message_Num(" Value: ", 0, 1234.5678f, 2);
    engine::Write_Message_Num(" Value: ", 0, 0.000123f, 2);
    engine::Write_Message_Num(" Both: ", 3, 2.5f, 3);
    EXPECT_EQ(pane_lines(), (std::vector<std::string>{
                                "",
                                " => Reading control file *.ZID ...",
                                " => Error during treating the content of the ZID file:",
                                " => Number of processed files:      12",
                                " => Value:   1235.",
                                " => Value:  0.1230E-03",
                                " => Both:       3and    2.500",
                            }));
}

// On the log a blank text becomes a line of two blanks, where the pane shows an empty one, and a
// text that begins with "==" takes no prefix.
TEST_F(Message_Layer, LogLinesKeepTwoBlanksForABlankText) {
    ASSERT_EQ(rt::Open_Unit(engine::Log_File_Unit, "x.log",
                            {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    engine::Message_Unit = engine::Log_File_Unit;
    engine::Write_Message("");
    engine::Write_Message("== kept");
    engine::Write_Message(" Reading");
    engine::Write_Message_Num(" n:", 7, 0.0f, 1);
    rt::Close_Unit(engine::Log_File_Unit);
    // Message_Unit is a global that outlives this test; left on the log unit, later messages would
    // go to a unit already closed.
    engine::Message_Unit = 6;
    EXPECT_EQ(read("x.log"), "  \n== kept\n => Reading\n => n:       7\n");
}

// The second argument decides what the box does. With 0 it only warns: the call returns and unit 7
// stays open. With 1 it throws Run_Stop carrying the text, after the reason is written to the
// listing and the unit is closed. The box text loses its trailing blank but keeps the leading one.
TEST_F(Message_Layer, AStopBoxEndsTheRunAndClosesItsFiles) {
    open_window();
    ASSERT_EQ(rt::Open_Unit(7, "x.out", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    engine::Show_Stop_Warning(" Singular Matrix!! ", 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, " Singular Matrix!!");
    EXPECT_EQ(boxes[0].title, "Stop/Warning Box");
    EXPECT_EQ(boxes[0].buttons, winkit::Buttons_OK);
    EXPECT_EQ(boxes[0].icon, winkit::Icon_Stop);
    EXPECT_TRUE(rt::Unit_Is_Open(7));
    try {
        engine::Show_Stop_Warning(" => Error opening file: x.sym Unit: 3", 1);
        // Reached only if the call returns instead of throwing; FAIL also leaves the test, so the
        // checks below do not run on a run that never ended.
        FAIL() << "a stop flag must end the run";
    } catch (const engine::Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " => Error opening file: x.sym Unit: 3");
    }
    EXPECT_FALSE(rt::Unit_Is_Open(7));
    // The listing ends with the reason, as the console shows it; the warning is not a stop.
    EXPECT_EQ(read("x.out"), "\n => Error opening file: x.sym Unit: 3\n");
    EXPECT_TRUE(winkit::Main_Window_Open());
}

// Sets the start of the run clock back by 125.5 seconds between the two calls, so the report
// covers a run of about 2.09 minutes without the test waiting for it.
TEST_F(Message_Layer, TheRunClockReportsSecondsAndMinutesInItsColumns) {
    open_window();
    ASSERT_EQ(rt::Open_Unit(7, "x.out", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    ASSERT_EQ(rt::Open_Unit(8, "x.sum", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    // Read before the first call, as the second reading is taken after the last one, so that the
    // time the calls take themselves falls within the tolerance.
    const double before = rt::Elapsed_Seconds();
    engine::Write_Cpu_Time(1);
    engine::Run_Clock_Start -= 125.5;
    engine::Write_Cpu_Time(2);
    const double after = rt::Elapsed_Seconds();
    rt::Close_Unit(7);
    rt::Close_Unit(8);
    // 125.5 seconds and the moments the report itself took, which lie between the clock
    // readings around it.
    const auto expect_report = [&](const std::string& s, const std::string& m) {
        test_support::Expect_Report_Between(s, m, 125.5, before, after);
    };
    for (const char* file : {"x.out", "x.sum"}) {
        const auto lines = lines_of(read(file));
        ASSERT_EQ(lines.size(), 4u) << file;
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], " ");
        expect_report(lines[2], lines[3]);
    }
    const auto pane = pane_lines();
    ASSERT_EQ(pane.size(), 4u);
    EXPECT_EQ(pane[0], "");
    EXPECT_EQ(pane[1], "");
    EXPECT_EQ(pane[2].substr(0, 3), " =>");
    EXPECT_EQ(pane[3].substr(0, 3), " =>");
    // The three characters of the pane's prefix are cut off, so that the same column check serves
    // the pane and the files.
    expect_report(pane[2].substr(3), pane[3].substr(3));
}

// The old value shows that the answer is overwritten, not left alone; the result is an empty
// string, not one padded to the 512 characters passed.
TEST_F(Message_Layer, TheAnswerIsAlwaysBlank) {
    std::string answer = "old";
    engine::Read_Answer(answer, 512);
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(boxes.empty());
}

// Trailing blanks of the text are cut, a box without a title gets "Error Message", and a title of
// 100 characters is cut to 80.
TEST_F(Message_Layer, ErrorBoxTitles) {
    wmarl::Show_Error_Box("! error !   ");
    wmarl::Show_Error_Box("text", std::string(100, 't'));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "! error !");
    EXPECT_EQ(boxes[0].title, "Error Message");
    EXPECT_EQ(boxes[0].icon, winkit::Icon_Exclamation);
    EXPECT_EQ(boxes[1].title, std::string(80, 't'));
}

}  // namespace wmarl_test
