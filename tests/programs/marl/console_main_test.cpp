/*
 * Runs the marl console program with given command-line words and typed input, and checks its exit
 * status, screen lines, log and files. The tests write small job files under relative names, call
 * run, then compare the captured screen with the names and counts that engine and stand_in hold
 * afterwards. The screen starts afresh with each run, while stand_in::Data_Files grows from run to
 * run within a test until stand_in::Reset is called. A test with several runs therefore expects
 * either the accumulated list or a reset before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "marl_test_support.h"

namespace {

namespace fs = std::filesystem;
using console_test::File_Lines;
using console_test::Write_File;
using Console_Main = marl_test::Front_End;

// The start of a line under " => Data Files :"; a test appends the file name, so job.dat is listed
// as the arrow, twelve more blanks, "- " and job.dat.
const std::string Listed = " => " + std::string(12, ' ') + "- ";

// The last n lines, or all of them when there are fewer: the cap keeps the start from falling
// before begin(), so a short screen gives a failed comparison instead of an invalid range.
std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t n) {
    return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

TEST_F(Console_Main, JobCodeAloneRunsAndListsWithoutAsking) {
    Write_File("job.zid", "phases 1\n");
    Write_File("job.dat", "chi2 1.5\n");
    EXPECT_EQ(run({"job"}), 0);
    // An assertion that ends the test, since the lines below index the screen. Of the 18 lines, 0
    // to 7 are the banner, 8 is the reading message and 13 to 17 are the closing five; 9 to 12 are
    // left unchecked.
    ASSERT_EQ(screen.size(), 18u);
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 8), Banner());
    EXPECT_EQ(screen[8], " => Reading control file *.ZID ...");
    EXPECT_EQ(tail(screen, 5),
              (std::vector<std::string>{"  ", " => Data Files :", Listed + "job.dat",
                                        " => ZID  File  : job", " =>  END"}));
    // With one word given, the data file takes its name from the job code.
    EXPECT_EQ(stand_in::Data_Files, std::vector<std::string>{"job.dat"});
    EXPECT_EQ(console->text().find("Please press"), std::string::npos);
}

// The options every program answers go to the standard output (or, refused, to the error
// output); none of them is taken for a job.
TEST_F(Console_Main, OptionsGiveTheUsageOrTheVersionAndRunNothing) {
    struct Case {
        const char* word;
        int status;
        std::string first_line;
    };
    for (const Case& c :
         {Case{"--help", 0, "Usage: marl [CODE [DATA [LOG | lprompt]]]"},
          Case{"-h", 0, "Usage: marl [CODE [DATA [LOG | lprompt]]]"},
          Case{"--version", 0, "marl (Version 5.60 - Jan2015-ZRN QMT) (Marlinde Suite 2026.1)"},
          Case{"-V", 0, "marl (Version 5.60 - Jan2015-ZRN QMT) (Marlinde Suite 2026.1)"},
          Case{"--verbose", 1, " => Unknown option: --verbose (see marl --help)"}}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run({c.word}), c.status) << c.word;
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The status picks the stream: 0 puts the text on the standard output, 1 on the error
        // output, and the other stream must stay empty.
        const std::string& shown = c.status == 0 ? out : err;
        EXPECT_EQ(shown.substr(0, shown.find('\n')), c.first_line) << c.word;
        EXPECT_EQ((c.status == 0 ? err : out), "") << c.word;
        if (std::string(c.word) == "--help") {
            // The line ends at both sides of the sought text make it match a whole line of the
            // usage.
            EXPECT_NE(out.find("\n  CODE.out   the listing          CODE.sum   the summary\n"),
                      std::string::npos);
        }
        // The answer goes past the captured screen lines, so not even the banner may appear there.
        EXPECT_TRUE(screen.empty()) << c.word;
        EXPECT_TRUE(stand_in::Data_Files.empty()) << c.word;
        EXPECT_FALSE(fs::exists(std::string(c.word) + ".zid"));
    }
}

TEST_F(Console_Main, DataFileWithExtensionAndTheEnterPrompt) {
    Write_File("job.zid", "phases 1\n");
    Write_File("data.xrdml", "chi2 2\n");
    // The typed line end answers the closing prompt that lprompt asks for.
    EXPECT_EQ(run({"job.zid", "data.xrdml", "lprompt"}, "\n"), 0);
    EXPECT_EQ(engine::Run_File_Names(0), "job");
    EXPECT_EQ(engine::Run_File_Names(1), "data");
    // The extension is held apart from the name, dot included; index 0 is the job and index 1 the
    // data file.
    EXPECT_EQ(engine::Data_File_Extensions(1), ".xrdml");
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 8), Banner());
    // The prompt does not end its line and typed input is not echoed, so the closing END stands on
    // the prompt's own line.
    EXPECT_EQ(tail(screen, 3),
              (std::vector<std::string>{Listed + "data.xrdml", " => ZID  File  : job",
                                        "  ==> Please press <Enter> to finish ...   =>  END"}));
}

TEST_F(Console_Main, EnterPromptReturnsWhenTheInputIsClosed) {
    Write_File("job.zid", "phases 1\n");
    Write_File("job.dat", "chi2 2\n");
    EXPECT_EQ(run({"job", "job", "lprompt"}), 0);
    EXPECT_EQ(screen.back(), "  ==> Please press <Enter> to finish ...   =>  END");
}

TEST_F(Console_Main, ThirdWordLogsTheRun) {
    Write_File("job.zid", "phases 1\n");
    Write_File("data.dat", "chi2 2\n");
    EXPECT_EQ(run({"job", "data", "run1"}), 0);
    std::vector<std::string> expected = Banner();
    expected.push_back(" =>                        ZID file: job.zid");
    expected.push_back(" =>                        DAT file: data.dat");
    expected.push_back(" =>     Marlinde log-output in file: run1.log");
    // The whole screen is compared: once the log is named, the run's messages go to the log and
    // not to the screen.
    EXPECT_EQ(screen, expected);
    const auto log = File_Lines("run1.log");
    ASSERT_GT(log.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 8), Banner());
    EXPECT_EQ(log[8], " => Reading control file *.ZID ...");
    EXPECT_EQ(tail(log, 3),
              (std::vector<std::string>{Listed + "data.dat", " => ZID  File  : job", " =>  END"}));
}

TEST_F(Console_Main, ArgumentsWithLineEndsAndDirectoriesWithDots) {
    fs::create_directories("jobs.v1/run.2");
    Write_File("jobs.v1/run.2/job.zid", "phases 1\n");
    Write_File("jobs.v1/run.2/obs.dat", "chi2 2\n");
    Write_File("jobs.v1/run.2/job.dat", "chi2 2\n");
    // Each word carries the line end it would have if taken from a text file with carriage
    // returns; left in place, it would become part of a file name or hide the word lprompt.
    EXPECT_EQ(run({"jobs.v1/run.2/job.zid\r", "jobs.v1/run.2/obs\r\n", "lprompt\r"}, "\r\n"), 0);
    EXPECT_EQ(engine::Run_File_Names(0), "jobs.v1/run.2/job");
    EXPECT_EQ(engine::Run_File_Names(1), "jobs.v1/run.2/obs");
    EXPECT_EQ(engine::Data_File_Extensions(1), ".dat");  // found by the data-file opener
    EXPECT_TRUE(marl::End_Prompt);
    EXPECT_TRUE(fs::exists("jobs.v1/run.2/job.out"));
    EXPECT_EQ(tail(screen, 3)[0], Listed + "jobs.v1/run.2/obs.dat");

    // The code alone names the data file too, extension and directory dots left alone.
    EXPECT_EQ(run({"jobs.v1/run.2/job"}), 0);
    EXPECT_EQ(engine::Run_File_Names(1), "jobs.v1/run.2/job");
    // The list still holds obs.dat from the first run, so the second run's job.dat makes two.
    EXPECT_TRUE(stand_in::Data_Files.size() == 2u);
}

// Names as long as the run holds are taken whole, from the arguments and from the prompt (the
// command line and each argument were cut at 256 and 512 characters, so that the run read or
// wrote files of other names); longer ones are refused before any run, naming the name.
TEST_F(Console_Main, NamesAreTakenWholeOrRefused) {
    const std::string folder = marl_test::Deep_Folder("names.v1");
    fs::create_directories(folder);
    // The ".v2" belongs to the data file's name: given as observed.v2.dat, it loses just the last
    // extension.
    const std::string code = folder + "/job", data = folder + "/observed.v2";
    Write_File(code + ".zid", "phases 1\n");
    Write_File(data + ".dat", "chi2 2\n");
    // Guards the test's own premise: together the two names must be longer than the 512 characters
    // one name may have, while each still fits by itself.
    ASSERT_GT(code.size() + data.size(), 600u);
    EXPECT_EQ(run({code + ".zid", data + ".dat"}), 0);
    EXPECT_EQ(engine::Run_File_Names(0), code);
    EXPECT_EQ(engine::Run_File_Names(1), data);
    EXPECT_EQ(stand_in::Data_Files, std::vector<std::string>{data + ".dat"});
    EXPECT_TRUE(fs::exists(code + ".out"));
    // Typed at the prompt, the data file taken from the code; the next prompt ends the program.
    Write_File(code + ".dat", "chi2 3\n");
    // The first line is the code, the empty second line accepts it for the data file, and the
    // question after the run meets the end of the input.
    EXPECT_EQ(run({}, code + "\n\n"), 0);
    EXPECT_EQ(engine::Run_File_Names(0), code);
    EXPECT_EQ(stand_in::Data_Files, (std::vector<std::string>{data + ".dat", code + ".dat"}));

    // One character more than a run holds: the "x" plus a full length of "n".
    const std::string long_name = "x" + std::string(engine::Run_File_Name_Length, 'n');
    struct Case {
        std::vector<std::string> arguments;
        std::string input, message;
    };
    // The limits count the name without its extension, and the extension with its dot: ".xrdml"
    // just fits in 6, ".xrdml12" has 8.
    const Case cases[] = {
        {{long_name},
         "",
         " => The code of the job " + long_name +
             " is longer than the 512 characters a run "
             "holds: give it a shorter path"},
        {{},
         long_name + "\n",
         " => The code of the job " + long_name +
             " is longer than the 512 characters a run "
             "holds: give it a shorter path"},
        {{"job", long_name + ".dat"},
         "",
         " => The name of the data file " + long_name +
             " is longer than the 512 characters "
             "a run holds: give it a shorter path"},
        {{"job", "data.xrdml12"},
         "",
         " => The extension of the data file data, .xrdml12 is longer than the 6 characters a "
         "run holds: rename the file"},
    };
    // With the control file in place, the cases that name job can fail only on their data file.
    Write_File("job.zid", "phases 1\n");
    for (const Case& c : cases) {
        // Clears what the earlier runs recorded, so that the count of runs below belongs to this
        // case alone.
        stand_in::Reset();
        EXPECT_EQ(run(c.arguments, c.input), 1) << c.message;
        ASSERT_FALSE(screen.empty());
        // Compares the end of the line because a code typed at the prompt gets its message on the
        // same line as the prompt.
        EXPECT_TRUE(Ends_With(screen.back(), c.message)) << screen.back();
        EXPECT_EQ(stand_in::Runs, 0) << c.message;
        EXPECT_FALSE(fs::exists("job.out"));
    }
}

TEST_F(Console_Main, CodesWithBlanksComeInQuotes) {
    Write_File("my job.zid", "phases 1\n");
    Write_File("my job.dat", "chi2 2\n");
    EXPECT_EQ(run({"my job"}), 0);
    EXPECT_EQ(marl::Command_Line, "\"my job\"");
    EXPECT_EQ(engine::Run_File_Names(0), "my job");
    EXPECT_EQ(engine::Run_File_Names(1), "my job");

    // When only the data file holds a blank, the quoted text is taken as the code.
    Write_File("my data.zid", "phases 1\n");
    Write_File("my data.dat", "chi2 2\n");
    // No job.zid exists in this test, so a status of 0 is possible only if the quoted text is
    // taken as the code.
    EXPECT_EQ(run({"job", "my data.xy"}), 0);
    EXPECT_EQ(marl::Command_Line, "job \"my data.xy\"");
    EXPECT_EQ(engine::Run_File_Names(0), "my data");
    EXPECT_EQ(engine::Run_File_Names(1), "my data");
}

TEST_F(Console_Main, InteractiveRunAgainAnotherAndEnd) {
    Write_File("job.zid", "phases 1\n");
    Write_File("job.dat", "chi2 2\n");
    Write_File("two.zid", "phases 1\n");
    Write_File("obs.uxd", "chi2 3\n");
    // job (data file asked for: the code), again the same, then another job two with obs.
    EXPECT_EQ(run({}, "job\n\ns\nA\ntwo\nobs\n\n"), 0);
    // No obs.dat exists, so obs is found under another extension the program tries, .uxd.
    EXPECT_EQ(stand_in::Data_Files, (std::vector<std::string>{"job.dat", "job.dat", "obs.uxd"}));
    const std::string text = console->text();
    const std::string code_prompt = "  ==> Give the code of the files (xx for xx.zid): ";
    const std::string again =
        " => Do you want to continue (<cr>=N)? \n"
        "         (s:same, a:another problem): ";
    std::size_t count = 0;
    for (auto p = text.find(again); p != std::string::npos; p = text.find(again, p + 1)) ++count;
    // One question after each of the three runs; the code is asked for only twice, because "s"
    // keeps the files of the run before.
    EXPECT_EQ(count, 3u);
    count = 0;
    for (auto p = text.find(code_prompt); p != std::string::npos; p = text.find(code_prompt, p + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(screen.front(), Banner().front());
    EXPECT_EQ(screen.back(), "         (s:same, a:another problem):  =>  END");
}

TEST_F(Console_Main, EveryPromptReturnsAtTheEndOfInput) {
    Write_File("job.zid", "phases 1\n");
    Write_File("job.dat", "chi2 2\n");
    // The data-file question and the continue question both meet the end of the input.
    EXPECT_EQ(run({}, "job\n"), 0);
    EXPECT_EQ(stand_in::Data_Files, std::vector<std::string>{"job.dat"});
    EXPECT_EQ(screen.back(), "         (s:same, a:another problem):  =>  END");
}

TEST_F(Console_Main, CodeTypedAtThePromptKeepsItsExtension) {
    Write_File("job.zid", "phases 1\n");
    // A typed code is used as it stands, unlike the same word on the command line, so ".zid" is
    // added a second time.
    EXPECT_EQ(run({}, "job.zid\n"), 1);
    EXPECT_TRUE(Ends_With(screen.back(), " => Error opening file: job.zid.zid Unit: 1"));
}

TEST_F(Console_Main, NoCodeAtThePromptEndsTheProgram) {
    // An empty line and an input already at its end must have the same result.
    for (const char* input : {"\n", ""}) {
        EXPECT_EQ(run({}, input), 1);
        EXPECT_EQ(screen.back(),
                  "  ==> Give the code of the files (xx for xx.zid):  =>   No input file has "
                  "been provided!");
        EXPECT_EQ(stand_in::Runs, 0);
    }
}

TEST_F(Console_Main, MissingFilesStopTheRunWithTheirMessage) {
    EXPECT_EQ(run({"nothere"}), 1);
    EXPECT_EQ(screen.back(), " => Error opening file: nothere.zid Unit: 1");
    // The control file now exists, so the second run gets past it and stops at the data file.
    Write_File("job.zid", "phases 1\n");
    EXPECT_EQ(run({"job", "absent"}), 1);
    EXPECT_EQ(screen.back(),
              " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=absent "
              "Unit: 4");
    EXPECT_FALSE(console_test::Read_File("job.out").empty());  // the run's listing stays
}

TEST_F(Console_Main, UnwritableLogKeepsTheMessagesOnTheScreen) {
    Write_File("job.zid", "phases 1\n");
    Write_File("job.dat", "chi2 2\n");
    // A directory under the log's name makes opening it for writing fail whatever the user's
    // permissions.
    fs::create_directory("run1.log");
    EXPECT_EQ(run({"job", "job", "run1"}), 0);
    EXPECT_TRUE(Contains(screen,
                         " =>  Error opening the log file run1.log: the messages stay on "
                         "the screen"));
    EXPECT_EQ(screen.back(), " =>  END");
}

TEST_F(Console_Main, SequentialWordsHandOverWithoutBanner) {
    for (const char* word : {"SEQ", "cyc"}) {
        EXPECT_EQ(run({word, "job", "obs", "x", "y"}), 1);
        EXPECT_EQ(engine::Sequential_Mode, 1);
        // The series takes job and obs and reports the words left over, "x y"; comparing the whole
        // screen also shows that no banner was written.
        EXPECT_EQ(screen, std::vector<std::string>{"  ==> Error in command line! cmd_line=x y"});
    }
    // Typed at the prompt, after the banner; the series then asks for everything.
    EXPECT_EQ(run({}, "seq\n"), 1);
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 8), Banner());
    EXPECT_NE(console->text().find("  ==> Code of the starting *.zid file (xx for xx.zid): "),
              std::string::npos);
}

}  // namespace
