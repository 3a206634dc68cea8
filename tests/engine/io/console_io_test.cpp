/*
 * Checks the text layer between a run and its user: message lines, stops, console answers, the
 * time report, and helpers for formats, dates, open errors and printable text. Message_Unit
 * decides where messages go: 6 is the console, collected by Console_Capture, and Log_File_Unit
 * sends the same lines to the log. Units 7 and 8 are the listing and the summary, opened in a
 * scratch folder where needed and closed before they are read back. The clock start, the error
 * flag and Message_Unit are shared globals, so the tests set them to known values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "support/run_clock_report.h"

namespace {

using namespace std::chrono_literals;
using console_test::Console_Capture;
using console_test::Scratch_Directory;
namespace rt = quarnel::runtime;

class Console_Layer : public ::testing::Test {
  protected:
    void SetUp() override { engine::Message_Unit = 6; }
    void TearDown() override { engine::Message_Unit = 6; }
};

TEST_F(Console_Layer, WriteMessageLineRule) {
    struct Case {
        const char* text;
        const char* line;
    };
    // Trailing blanks go, and a blank text gives two blanks. The mark " => " is put in front
    // unless one of the first two characters is an equals sign: "a=" passes as it is, "ab=" gets
    // the mark. A leading blank stays, hence two blanks before END.
    const Case cases[] = {
        {"", "  "},
        {"     ", "  "},
        {"=> kept as it stands   ", "=> kept as it stands"},
        {" => Reading control file *.ZID ...", " => Reading control file *.ZID ..."},
        {"a= second character", "a= second character"},
        {"ab= third character", " => ab= third character"},
        {" END ", " =>  END"},
        {" Error during treating the content of the ZID file:",
         " =>  Error during treating the content of the ZID file:"},
    };
    Console_Capture console;
    for (const auto& c : cases) engine::Write_Message(c.text);
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line) << i;
}

TEST_F(Console_Layer, WriteMessageNumColumnsByMode) {
    Console_Capture console;
    // The last argument picks the figures: 1 the integer in eight columns, 2 the real in sixteen
    // with four decimals, 3 both, 0 none. The mark is " =>" with no blank after it; a text that
    // starts with its own arrow gets three blanks instead.
    engine::Write_Message_Num(" Number of processed files:", 12, 1.5f, 1);
    engine::Write_Message_Num(" Number of processed files:", 12, 1.5f, 3);
    engine::Write_Message_Num(" Scale:", 0, -2.25f, 2);
    engine::Write_Message_Num("=> Cycle:", 7, 0.0f, 1);
    engine::Write_Message_Num(" Text only  ", 7, 1.0f, 0);
    // Figures too wide for their fields are written whole; 2^43 is exact in single precision.
    engine::Write_Message_Num(" Too wide:", 123456789, 8796093022208.0f, 3);
    const std::vector<std::string> expected = {
        " => Number of processed files:      12",
        " => Number of processed files:      12and           1.5000",
        " => Scale:         -2.2500",
        "   => Cycle:       7",
        " => Text only",
        " => Too wide:123456789and 8796093022208.0000",
    };
    EXPECT_EQ(console.lines(), expected);
}

TEST_F(Console_Layer, ShowStopWarningReturnsOnZeroAndStopsOtherwise) {
    Scratch_Directory scratch;
    Console_Capture console;
    // Code 0 writes its line and returns. Message_Unit is still 6 here, so this is the one line
    // the console holds at the end; the stop below goes to the log.
    engine::Show_Stop_Warning(" Singular Matrix!! ", 0);

    ASSERT_EQ(rt::Open_Unit(7, "job.out", {rt::File_Status::Replace, rt::File_Action::Write}), 0);
    ASSERT_EQ(rt::Open_Unit(engine::Log_File_Unit, "job.log",
                            {rt::File_Status::Replace, rt::File_Action::Write}),
              0);
    engine::Message_Unit = engine::Log_File_Unit;
    // Shows that the nonzero code threw and did not return, which the checks inside the handler
    // cannot tell.
    bool after_stop = false;
    try {
        engine::Show_Stop_Warning(" => Error opening file: job.zid Unit: 1   ", 1);
        after_stop = true;
    } catch (const engine::Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " => Error opening file: job.zid Unit: 1");
        EXPECT_EQ(stop.kind(), engine::Run_Stop::Kind::Error);
    }
    EXPECT_FALSE(after_stop);
    // The stop itself has closed the listing; the test does not, and reads the file right after
    // this.
    EXPECT_FALSE(rt::Unit_Is_Open(7));
    // The listing ends with the reason as the console gives it.
    EXPECT_EQ(console_test::File_Lines("job.out"),
              (std::vector<std::string>{"", " => Error opening file: job.zid Unit: 1"}));
    // The log keeps the reason and stays open for the front end.
    ASSERT_TRUE(rt::Unit_Is_Open(engine::Log_File_Unit));
    rt::Close_Unit(engine::Log_File_Unit);
    EXPECT_EQ(console_test::File_Lines("job.log"),
              std::vector<std::string>{" => Error opening file: job.zid Unit: 1"});
    EXPECT_EQ(console.lines(), std::vector<std::string>{" =>  Singular Matrix!!"});
}

TEST_F(Console_Layer, ReadAnswerCutsPadsAndNeverWaitsAtEndOfInput) {
    Console_Capture console("data_file_name.xrdml\r\n\nab\n");
    std::string answer = "previous";
    // The line is longer than the 9 characters asked for. Its rest is dropped and not kept for the
    // next call, which gets the empty line.
    engine::Read_Answer(answer, 9);
    EXPECT_EQ(answer, "data_file");
    engine::Read_Answer(answer, 9);
    EXPECT_EQ(answer, "");
    engine::Read_Answer(answer, 512);
    EXPECT_EQ(answer, "ab");
    // Refilled so that the check fails if the end of the input leaves the old text in place.
    answer = "previous";
    engine::Read_Answer(answer, 512);  // the input has ended
    EXPECT_EQ(answer, "");
}

using test_support::Expect_Report_Between;

TEST_F(Console_Layer, CpuTimeReportOnScreenListingAndSummary) {
    Scratch_Directory scratch;
    Console_Capture console;
    for (int unit : {7, 8})
        ASSERT_EQ(rt::Open_Unit(unit, unit == 7 ? "job.out" : "job.sum",
                                {rt::File_Status::Replace, rt::File_Action::Write}),
                  0);
    const double before = rt::Elapsed_Seconds();
    // Moving the start back gives a known run time without waiting. The report reads the clock
    // somewhere between before and after, so its figure is at least 75 s and exceeds it by little
    // more than that span.
    engine::Run_Clock_Start = before - 75.0;
    engine::Write_Cpu_Time(2);
    const double after = rt::Elapsed_Seconds();
    // Mode 3 writes to units 7 and 8 and adds nothing to the four console lines of mode 2. The
    // files must repeat the very figures of the screen, without the mark.
    engine::Write_Cpu_Time(3);
    rt::Close_Unit(7);
    rt::Close_Unit(8);

    // 75 seconds and the moments the report itself took.
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "  ");
    EXPECT_EQ(lines[1], "  ");
    ASSERT_EQ(lines[2].substr(0, 4), " => ");
    ASSERT_EQ(lines[3].substr(0, 4), " => ");
    const std::string seconds = lines[2].substr(4), minutes = lines[3].substr(4);
    Expect_Report_Between(seconds, minutes, 75.0, before, after);
    const std::vector<std::string> listing = {"", " ", seconds, minutes};
    EXPECT_EQ(console_test::File_Lines("job.out"), listing);
    EXPECT_EQ(console_test::File_Lines("job.sum"), listing);
}

TEST_F(Console_Layer, CpuTimeAcrossAMonthEndStaysPositive) {
    Console_Capture console;
    const double before = rt::Elapsed_Seconds();
    engine::Write_Cpu_Time(1);
    // A run time worked out from the day of the month would be negative here; the report has to
    // rest on Run_Clock_Start, moved back 10 s.
    engine::Date_Time_Values[2] = 31;  // the run started on the 31st, it ends on the 1st
    engine::Run_Clock_Start -= 10.0;
    engine::Write_Cpu_Time(2);
    const double after = rt::Elapsed_Seconds();
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(lines[2].substr(0, 4), " => ");
    ASSERT_EQ(lines[3].substr(0, 4), " => ");
    Expect_Report_Between(lines[2].substr(4), lines[3].substr(4), 10.0, before, after);
    EXPECT_GE(engine::Date_Time_Values[2], 1);  // the report read the clock again
}

TEST_F(Console_Layer, LogFileTakesEveryLineOfTheLayer) {
    Scratch_Directory scratch;
    Console_Capture console;
    ASSERT_EQ(rt::Open_Unit(engine::Log_File_Unit, "run1.log",
                            {rt::File_Status::Replace, rt::File_Action::Write}),
              0);
    engine::Message_Unit = engine::Log_File_Unit;
    engine::Write_Message("first");
    engine::Write_Message_Num(" second:", 2, 0.0f, 1);
    engine::Show_Stop_Warning(" third", 0);
    engine::Write_Cpu_Time(1);
    engine::Write_Cpu_Time(2);
    rt::Close_Unit(engine::Log_File_Unit);
    EXPECT_EQ(console.text(), "");
    const auto log = console_test::File_Lines("run1.log");
    // Three messages and the four lines of mode 2, as mode 1 writes none. The seconds follow the
    // two blank lines of the report, at index 5.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], " => first");
    EXPECT_EQ(log[1], " => second:       2");
    EXPECT_EQ(log[2], " =>  third");
    EXPECT_GE(test_support::Reported_Seconds(log[5].substr(4)), 0.0);
}

TEST_F(Console_Layer, LivePlotAndRunRequestDoNothing) {
    Console_Capture console;
    int cycle = 4;
    engine::Refresh_Live_Plot(cycle);
    engine::Check_Run_Request(cycle);
    EXPECT_EQ(cycle, 4);
    EXPECT_EQ(console.text(), "");
}

TEST(Shared_Io, IntFormatByDigits) {
    struct Case {
        int n;
        const char* format;
        int digits;
    };
    // The width is the number of digits: 99999999 gives i8, 100000000 gives i9. Zero and negative
    // numbers take the widest field, i9.
    const Case cases[] = {{7, "(a,i1)", 1},        {10, "(a,i2)", 2},        {100, "(a,i3)", 3},
                          {99999999, "(a,i8)", 8}, {100000000, "(a,i9)", 9}, {0, "(a,i9)", 9},
                          {-5, "(a,i9)", 9}};
    for (const auto& c : cases) {
        std::string format;
        int digits = 0;
        engine::Get_Int_Format(c.n, format, &digits);
        EXPECT_EQ(format, c.format) << c.n;
        EXPECT_EQ(digits, c.digits) << c.n;
        engine::Get_Int_Format(c.n, format);
        EXPECT_EQ(format, c.format) << c.n;
    }
}

TEST(Shared_Io, DateTimeTextsAgreeWithTheValues) {
    std::string date, time;
    engine::Get_Date_Time(date, time);
    const auto& v = engine::Date_Time_Values;
    // The lengths are asserted first because the cuts below count on them: 4 + 2 + 2 digits of
    // year, month and day, then hours, minutes, seconds, a point and three digits of milliseconds.
    ASSERT_EQ(date.size(), 8u);
    ASSERT_EQ(time.size(), 10u);
    EXPECT_EQ(std::stoi(date.substr(0, 4)), v[0]);
    EXPECT_EQ(std::stoi(date.substr(4, 2)), v[1]);
    EXPECT_EQ(std::stoi(date.substr(6, 2)), v[2]);
    EXPECT_EQ(std::stoi(time.substr(0, 2)), v[4]);
    EXPECT_EQ(std::stoi(time.substr(2, 2)), v[5]);
    EXPECT_EQ(std::stoi(time.substr(4, 2)), v[6]);
    EXPECT_EQ(time[6], '.');
    EXPECT_EQ(std::stoi(time.substr(7, 3)), v[7]);
    EXPECT_TRUE(v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31);
    EXPECT_TRUE(v[3] >= -14 * 60 && v[3] <= 14 * 60);
    EXPECT_EQ(engine::Date_Time_Text, "    Date: " + date.substr(6, 2) + "/" + date.substr(4, 2) +
                                          "/" + date.substr(0, 4) + "  Time: " + time.substr(0, 2) +
                                          ":" + time.substr(2, 2) + ":" + time.substr(4, 6));
}

TEST(Shared_Io, OpenErrorReport) {
    engine::Engine_Error = false;
    engine::Current_File_Name = "mno.sym";
    // The report sets the shared flag and text and returns without throwing. The unit takes two
    // columns: 3 is written with a blank before it, 17 without.
    engine::Report_Open_Error(3);
    EXPECT_TRUE(engine::Engine_Error);
    EXPECT_EQ(engine::Engine_Error_Text, " => Error opening file: mno.sym Unit: 3");
    engine::Current_File_Name = "mno.prf";
    engine::Report_Open_Error(17);
    EXPECT_EQ(engine::Engine_Error_Text, " => Error opening file: mno.prf Unit:17");
    engine::Engine_Error = false;
}

}  // namespace

TEST(Printable_Text, ControlAndBrokenBytesBecomeQuestionMarks) {
    using engine::Printable_Text;
    EXPECT_EQ(Printable_Text("plain title\twith a tab\nand a line"),
              "plain title\twith a tab\nand a line");
    // The length 10 is given because the text holds a zero byte, at which a plain C string would
    // end. The literal is split after \x01, or the c would be read as part of the hex escape.
    EXPECT_EQ(Printable_Text(std::string("a\0b\x01"
                                         "c\x1b[0m\x7f",
                                         10)),
              "a?b?c?[0m?");
    // Two-, three- and four-byte UTF-8 stay: a degree sign, an Angstrom sign, a G clef.
    EXPECT_EQ(Printable_Text("90\xc2\xb0 \xe2\x84\xab \xf0\x9d\x84\x9e"),
              "90\xc2\xb0 \xe2\x84\xab \xf0\x9d\x84\x9e");
    // A lone continuation byte, a cut sequence, an overlong form and a UTF-16 surrogate.
    EXPECT_EQ(Printable_Text("\x82X\xc3"), "?X?");
    // Each rejected byte gives its own question mark: two for the overlong form, three for the
    // surrogate.
    EXPECT_EQ(Printable_Text("\xc0\xaf|\xed\xa0\x80"), "??|???");
}
