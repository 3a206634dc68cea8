/*
 * Checks the text that the message routines write, character by character, on a captured console
 * and on a numbered output unit. The tests for calls that return read the capture in the same
 * process. The fatal path ends the process, so the Fatal_Error fixture runs it in a child and the
 * parent compares the files the child leaves behind. Reading those files has to come after
 * run_fatal, which returns once the child has ended.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"

namespace {

namespace rt = quarnel::runtime;
using console_test::Console_Capture;
using console_test::Read_File;
using console_test::Scratch_Directory;

TEST(Console_Messages, InfoLines) {
    Console_Capture console;
    quarnel::Report_Info("word      ");
    quarnel::Report_Info("=already an arrow");
    // Empty and all-blank texts both come out as a line of two blanks, without an arrow.
    quarnel::Append_Info_Text("");
    quarnel::Append_Info_Text("    ");
    // An equals sign among the first two characters keeps the text as it is, less its trailing
    // blanks. In "ab= prefixed" it stands third, so that text gets the arrow.
    quarnel::Append_Info_Text("=kept   ");
    quarnel::Append_Info_Text(" = kept too");
    quarnel::Append_Info_Text("ab= prefixed");
    quarnel::Append_Info_Text(" with a blank");
    quarnel::Print_Plain_Line("  plain line   ");
    quarnel::Print_Plain_Line("     ");
    const std::vector<std::string> expected = {
        " => word      ",  " => =already an arrow", "  ",           "  ", "=kept", " = kept too",
        " =>ab= prefixed", " => with a blank",      "  plain line", ""};
    EXPECT_EQ(console.lines(), expected);
}

TEST(Console_Messages, InfoOnAUnit) {
    Scratch_Directory scratch;
    Console_Capture console;
    // The unit is opened under a bare name and read back the same way, so both go to the current
    // directory.
    ASSERT_EQ(rt::Open_Unit(9, "out.lst", {rt::File_Status::Replace, rt::File_Action::Write}), 0);
    quarnel::Report_Info("to the listing", 9);
    quarnel::Report_Error("Zero norm of an orbital, nothing is calculated", 9);
    // The unit is closed before its file is read, so that the complete text is there to compare.
    rt::Close_Unit(9);
    EXPECT_EQ(Read_File("out.lst"),
              " => to the listing\n => Message Error: Zero norm of an orbital, nothing is "
              "calculated\n");
    EXPECT_EQ(console.text(), "");
}

TEST(Console_Messages, NonFatalErrorsReturn) {
    Console_Capture console;
    // Leading blanks of the message are kept and trailing ones dropped. The all-blank message
    // below still produces its line, with nothing after the colon.
    quarnel::Report_Error("  Warning!!, Integer identifying scale factor larger than 6.   ");
    quarnel::Report_Error("    ");
    quarnel::Report_Error("Bad cell", std::nullopt, "Set_Cell   ", false);
    const std::vector<std::string> expected = {
        " => Message Error:   Warning!!, Integer identifying scale factor larger than 6.",
        " => Message Error: ", " => Error in Subroutine: Set_Cell", " => Message Error: Bad cell"};
    EXPECT_EQ(console.lines(), expected);
}

TEST(Console_Messages, PauseWaitsForOneLineAndNotAtTheEndOfInput) {
    // Two input lines serve the first two pauses and the third finds the input used up. Each call
    // puts out a blank, a line end and then its prompt, with no line end after it.
    Console_Capture console("typed\nnext\n");
    quarnel::Pause_For_Enter(" => Press <enter> to continue ...");
    quarnel::Pause_For_Enter();
    quarnel::Pause_For_Enter(" => Press <enter> to close the program ...");  // input has ended
    EXPECT_EQ(
        console.text(),
        " \n => Press <enter> to continue ... \n \n => Press <enter> to close the program ...");
}

// The fatal path ends the program, so it runs in a child process whose console output is on a
// file. Its input is a terminal on which the user has pressed Enter, or a closed file.
class Fatal_Error : public ::testing::Test {
  protected:
    void run_fatal(std::optional<int> unit, bool terminal = true) {
        const std::string in = (scratch.path() / "in.txt").string();
        const std::string out = (scratch.path() / "out.txt").string();
        console_test::Write_File(in, "");
        // The newline is written to the terminal before the report, so the wait for Enter is
        // answered at once. If Report_Error came back, the child would leave with status 0 and the
        // check for EXIT_FAILURE would fail. The empty pattern accepts whatever is on standard
        // error.
        EXPECT_EXIT(
            {
                std::FILE* fin = std::fopen(in.c_str(), "r");
                ::unsetenv("MARLINDE_NO_PAUSE");
                int master = -1;
                int slave = -1;
                if (terminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0 &&
                    ::write(master, "\n", 1) == 1)
                    fin = ::fdopen(slave, "r");
                std::FILE* fout = std::fopen(out.c_str(), "w");
                rt::Set_Console_Streams(fin, fout);
                if (unit)
                    rt::Open_Unit(*unit, "unit.lst",
                                  {rt::File_Status::Replace, rt::File_Action::Write});
                quarnel::Report_Error("Wrong twin law", unit, "Read_Twins", true);
                std::fputs("after the stop\n", fout);
                std::fflush(fout);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(EXIT_FAILURE), "");
    }
    // A member and not a local of run_fatal, because the tests read its files after that method
    // has returned.
    Scratch_Directory scratch;
};

TEST_F(Fatal_Error, WritesItsLinesAsksForEnterAndEnds) {
    run_fatal(std::nullopt);
    EXPECT_EQ(Read_File(scratch.path() / "out.txt"),
              " => Error in Subroutine: Read_Twins\n => Message Error: Wrong twin law\n"
              " => Fatal error: the program stops here.\n\n => Press <enter> to finish ");
}

TEST_F(Fatal_Error, FatalLineOnTheUnitPromptOnTheConsole) {
    // The three message lines move to the unit, and the console keeps only the blank line and the
    // prompt. The child does not close the unit itself, so this also shows that its text reaches
    // the file when the program stops.
    run_fatal(9);
    EXPECT_EQ(Read_File(scratch.path() / "unit.lst"),
              " => Error in Subroutine: Read_Twins\n => Message Error: Wrong twin law\n"
              " => Fatal error: the program stops here.\n");
    EXPECT_EQ(Read_File(scratch.path() / "out.txt"), "\n => Press <enter> to finish ");
}

// Nobody can answer an input that is not a terminal: the program ends without the prompt.
TEST_F(Fatal_Error, NoPromptWithoutATerminal) {
    // The input is now the empty plain file in.txt. The output must end with the fatal line,
    // without the blank line that comes before a prompt.
    run_fatal(std::nullopt, false);
    EXPECT_EQ(Read_File(scratch.path() / "out.txt"),
              " => Error in Subroutine: Read_Twins\n => Message Error: Wrong twin law\n"
              " => Fatal error: the program stops here.\n");
}

}  // namespace
