#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "marl_test_support.h"

namespace {

namespace fs = std::filesystem;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Write_File;
using Sequential_Mode = marl_test::Front_End;
using Files = std::vector<std::string>;

// The single-pattern progress line: the data file from column 6, ": Chi2 = " from column 60.
std::string progress(const std::string& data_file, const std::string& chi2) {
    std::string line = std::string(5, ' ') + " ## Marlinde processing " + data_file;
    // Pads a short name and cuts a long one, so that the chi-square text starts at the same column
    // either way.
    line.resize(59, ' ');
    return line + ": Chi2 = " + chi2;
}

const std::string Rule = "    " + std::string(76, '-');

// The range 1 to 4 has no file for 3, which is skipped without ending the series. The number 1 is
// typed bare, yet finds obs0001.dat: the padding comes from the files. In the flag word the first
// letter saves the .prf files, the second the .hkl files, the fifth sets Save_Calc_File and the
// sixth Wait_At_End.
TEST_F(Sequential_Mode, ZeroPaddedSeriesRunsEachFileAndKeepsItsResults) {
    Write_File("job.zid", "phases 2\n");
    Write_File("obs0001.dat", "chi2 1.5\n");
    Write_File("obs0002.dat", "chi2 12345\n");
    Write_File("obs0004.dat", "chi2 0.05\n");
    Write_File("obs0001.prf", "the user's own\n");
    EXPECT_EQ(run({"seq", "job", "obs", "1", "4", "yynnyn"}), 0);

    EXPECT_EQ(stand_in::Data_Files, (Files{"obs0001.dat", "obs0002.dat", "obs0004.dat"}));
    // The three chi-squares cover the forms of the figure: 1.5 is written with two decimals, while
    // 12345 and 0.05 go to exponent form.
    const Files expected_screen = {" ",
                                   "",
                                   "",
                                   Rule,
                                   "    -- Running Marlinde (Version 5.60 - Jan2014-ZRN QMT) in "
                                   "sequential mode ... ",
                                   Rule,
                                   "",
                                   progress("obs0001.dat", "    1.50"),
                                   progress("obs0002.dat", "   0.123E+05"),
                                   progress("obs0004.dat", "   0.500E-01"),
                                   "",
                                   "",
                                   "    ",
                                   " => Number of processed files:     3",
                                   " => Normal end...Details in job.log file"};
    EXPECT_EQ(screen, expected_screen);

    const std::string stars = "        " + std::string(58, '*');
    const Files head = {"",
                        "",
                        stars,
                        "        ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **",
                        stars,
                        "                       M U L T I -- P A T T E R N                ",
                        "            Rietveld, Profile Matching & Integrated Intensity",
                        "                 Refinement of X-ray and/or Neutron Data",
                        "                 (LinuxConsole-version - Sequential mode)",
                        "",
                        "                       L O G   F I L E",
                        "",
                        "",
                        " => Analysis of data files of code: obs",
                        "    between  numbers    1 and    4",
                        " => The code of the starting *.zid file is:job",
                        " => The starting control file is kept as: job_init_save.zid",
                        " => Reading control file *.ZID ..."};
    const Files log = File_Lines("job.log");
    // Must be fatal: the next line steps head.size() lines into the log, past its end if the log
    // were shorter.
    ASSERT_GT(log.size(), head.size());
    EXPECT_EQ(Files(log.begin(), log.begin() + head.size()), head);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(80, '-')), 3);
    EXPECT_EQ(log.back(), " =>  END");

    EXPECT_FALSE(fs::exists("job.out"));
    EXPECT_FALSE(fs::exists("job.sum"));
    EXPECT_EQ(Read_File("obs0001.prf"), "prf of obs0001.dat\n");
    // The user's file was there before the series, so it is moved aside under .bak before the
    // result takes its name.
    EXPECT_EQ(Read_File("obs0001.prf.bak"), "the user's own\n");
    EXPECT_EQ(Read_File("obs0002.prf"), "prf of obs0002.dat\n");
    // The control file has two phases, and each phase has a reflection file of its own; the suffix
    // _2 is the phase number.
    EXPECT_EQ(Read_File("obs0004_2.hkl"), "hkl 2 of obs0004.dat\n");
    EXPECT_FALSE(fs::exists("obs0003.prf"));
    EXPECT_FALSE(fs::exists("obs0001_1.mic"));
    // The kept copy is the control file as it stood before the first run. The working one gains a
    // "refined" line in each run, and holding all three shows that each run started from the
    // control file the one before it left.
    EXPECT_EQ(Read_File("job_init_save.zid"), "phases 2\n");
    EXPECT_EQ(Read_File("job.zid"),
              "phases 2\nrefined obs0001\nrefined obs0002\nrefined obs0004\n");
    // Counts the files processed, not the numbers of the range: 3, although the series goes up to
    // 4.
    EXPECT_EQ(engine::Sequential_File_Number, 3);
    EXPECT_TRUE(engine::Save_Calc_File);
    EXPECT_FALSE(marl::Wait_At_End);
}

// Three series share one folder and one control file: scan counts down without padding, yy is
// padded to four digits, and zz starts with two digits and grows to three.
TEST_F(Sequential_Mode, NumberingNaturalBackwardAndPadded) {
    Write_File("job.zid", "phases 1\n");
    for (const char* f : {"scan9.dat", "scan10.dat", "scan11.dat", "yy0009.dat", "yy0010.dat",
                          "zz09.dat", "zz100.dat"})
        Write_File(f, "chi2 1\n");
    EXPECT_EQ(run({"seq", "job", "scan", "11", "9", "nnnnnn"}), 0);
    EXPECT_EQ(stand_in::Data_Files, (Files{"scan11.dat", "scan10.dat", "scan9.dat"}));
    // Entry 14 is the line of the range, counted from 0 as in the log head of the first test. The
    // numbers keep the order they were given in, each in a field of five columns.
    EXPECT_EQ(File_Lines("job.log")[14], "    between  numbers   11 and    9");

    // Without this the scan files would still head the list, as run() does not clear it.
    stand_in::Reset();
    EXPECT_EQ(run({"seq", "job", "yy", "9", "10", "nnnnnn"}), 0);
    EXPECT_EQ(stand_in::Data_Files, (Files{"yy0009.dat", "yy0010.dat"}));

    // A series that outgrows its padded width keeps the numbers' own digits.
    stand_in::Reset();
    // Padded to two digits, 9 becomes 09 while 100 stays as it is. The numbers 10 to 99 have no
    // files and are passed over.
    EXPECT_EQ(run({"seq", "job", "zz", "9", "100", "nnnnnn"}), 0);
    EXPECT_EQ(stand_in::Data_Files, (Files{"zz09.dat", "zz100.dat"}));
}

// The data code comes with its extension, and the number goes in between: code.xy with 1 reads
// code1.xy.
TEST_F(Sequential_Mode, LongNamesMeetTheChi2Column) {
    Write_File("job.zid", "phases 1\n");
    const std::string base = "a_very_long_code_of_the_data_";
    Write_File(base + "1.xy", "chi2 3.25\n");
    EXPECT_EQ(run({"seq", "job", base + ".xy", "1", "1", "nnnnnn"}), 0);
    EXPECT_EQ(stand_in::Data_Files, Files{base + "1.xy"});
    // Entry 7 is the first progress line, after the seven lines of blanks, rules and title.
    const std::string line = screen.at(7);
    EXPECT_EQ(line.find(": Chi2 = "), 59u);
    // The lead-in takes 29 characters and the file name 33, 62 in all, so the cut at 59 drops the
    // last three, the ".xy". Only the display is shortened; the run had the whole name.
    EXPECT_EQ(line, ("      ## Marlinde processing " + base + "1.xy").substr(0, 59) +
                        ": Chi2 = " + "    3.25");
}

TEST_F(Sequential_Mode, MultiPatternSeriesFollowsTheControlFile) {
    Write_File("job.zid", "patterns 2\nphases 1\ndata1 a_1 .dat\ndata2 b_1 .dat\n");
    Write_File("a_1.dat", "chi2 2\n");
    Write_File("b_1.dat", "chi2 9\n");
    Write_File("a_2.dat", "chi2 4\n");
    Write_File("b_2.dat", "chi2 9\n");
    EXPECT_EQ(run({"seq", "job", "multi_pattern", "1", "2", "ynnnnn"}), 0);
    EXPECT_TRUE(engine::Multi_Pattern_Sequence);
    EXPECT_EQ(stand_in::Data_Files, (Files{"a_1.dat", "a_2.dat"}));
    const std::string head = "      ## Marlinde processing sequential multi_pattern file number: ";
    // The chi-square shown is that of pattern 1, 2 and then 4; the 9 of the b files would show a
    // mix-up of patterns. The number has three columns and a blank after it, which puts the
    // chi-square text at 71 instead of 59.
    EXPECT_EQ(screen.at(7), head + "  1 : Chi2 = " + "    2.00");
    EXPECT_EQ(screen.at(8), head + "  2 : Chi2 = " + "    4.00");
    EXPECT_EQ(screen.at(7).find(": Chi2 = "), 71u);
    EXPECT_EQ(Read_File("a_1.prf"), "prf of a_1.dat\n");
    EXPECT_EQ(Read_File("b_1.prf"), "prf of b_1.dat\n");
    EXPECT_EQ(Read_File("b_2.prf"), "prf of b_2.dat\n");
}

TEST_F(Sequential_Mode, BadArgumentTextsStopWithTheirMessage) {
    Write_File("job.zid", "phases 1\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Words in place of numbers, a missing last number, a number with a fraction, and no data code
    // at all. The message repeats the part of the command line left after the codes, which is
    // empty in the last case.
    const Case cases[] = {
        {{"seq", "job", "obs", "a", "b"}, "  ==> Error in command line! cmd_line=a b"},
        {{"seq", "job", "obs", "7"}, "  ==> Error in command line! cmd_line=7"},
        {{"seq", "job", "obs", "1.5", "3"}, "  ==> Error in command line! cmd_line=1.5 3"},
        {{"seq", "job"}, "  ==> Error in command line! cmd_line="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments), 1);
        EXPECT_EQ(screen, Files{c.message});
    }
    // Checked after the loop, so it covers every case: the arguments are judged before a log is
    // opened or a run is started.
    EXPECT_FALSE(fs::exists("job.log"));
    EXPECT_EQ(stand_in::Runs, 0);
}

// A series in a deep folder takes its names whole (the command line was cut at 256
// characters, the data code at 256 and its extension at 6); names the run cannot hold are
// refused before any run or log.
TEST_F(Sequential_Mode, NamesAreTakenWholeOrRefused) {
    // The folder names hold dots of their own, so a split at the first dot of the whole path would
    // give a wrong extension. The extension .xrdml is exactly the 6 characters allowed.
    const std::string folder = marl_test::Deep_Folder("series.v1");
    fs::create_directories(folder);
    Write_File(folder + "/job.zid", "phases 1\n");
    Write_File(folder + "/obs_v2_1.xrdml", "chi2 1.5\n");
    Write_File(folder + "/obs_v2_2.xrdml", "chi2 2.5\n");
    EXPECT_EQ(run({"seq", folder + "/job", folder + "/obs_v2_.xrdml", "1", "2", "nnnnnn"}), 0);
    EXPECT_EQ(stand_in::Data_Files,
              (Files{folder + "/obs_v2_1.xrdml", folder + "/obs_v2_2.xrdml"}));
    EXPECT_TRUE(fs::exists(folder + "/job.log"));

    Write_File("job.zid", "phases 1\n");
    // One character more than the 501 a series holds, so the limit itself is tested.
    const std::string base(502, 'o');
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"seq", "job", base + ".dat", "1", "2"},
         " => The code of the data files " + base +
             " is longer than the 501 characters the names of a series hold: give it a shorter "
             "path"},
        {{"seq", "job", "obs.xrdml12", "1", "2"},
         " => The extension of the data file obs, .xrdml12 is longer than the 6 characters a "
         "run holds: rename the file"},
    };
    for (const Case& c : cases) {
        // The series above left two runs on record, and the check below needs a count from zero.
        stand_in::Reset();
        EXPECT_EQ(run(c.arguments), 1) << c.message;
        EXPECT_EQ(screen, Files{c.message});
        EXPECT_EQ(stand_in::Runs, 0);
        EXPECT_FALSE(fs::exists("job.log"));
    }
}

// Both files exist, so the stop comes from the number 0 itself. The log is already open by then
// and is still closed with its END line, and the exit status is 0.
TEST_F(Sequential_Mode, FirstNumberZeroEndsBeforeAnyRun) {
    Write_File("job.zid", "phases 1\n");
    Write_File("obs0.dat", "chi2 1\n");
    Write_File("obs1.dat", "chi2 1\n");
    EXPECT_EQ(run({"seq", "job", "obs", "0", "1"}), 0);  // the Enter prompt meets a closed input
    EXPECT_EQ(stand_in::Runs, 0);
    EXPECT_EQ(Files(screen.end() - 2, screen.end()),
              (Files{" => Abnormal end... Illegal format of names of data files! ",
                     " => Press <Enter> to close this session ...."}));
    EXPECT_EQ(File_Lines("job.log").back(), " =>  END");
}

TEST_F(Sequential_Mode, ConsoleForm) {
    Write_File("job.zid", "phases 1\n");
    Write_File("obs1.dat", "chi2 1\n");
    Write_File("obs2.dat", "chi2 1\n");
    // The x is refused and the same question is asked again, so 1 and 2 become the range. Of the
    // answers that follow, y turns the .prf files on, while the empty ones and n leave the others
    // off.
    EXPECT_EQ(run({"seq"}, "job\nobs\nx\n1\n2\ny\n\nn\n\n\n"), 0);
    EXPECT_EQ(stand_in::Data_Files, (Files{"obs1.dat", "obs2.dat"}));
    EXPECT_TRUE(marl::Save_PRF_Files);
    EXPECT_FALSE(marl::Save_HKL_Files || marl::Save_Microstructure_Files || marl::Save_DIS_Files);
    EXPECT_TRUE(fs::exists("obs2.prf"));
    const std::string text = console->text();
    // Typed input is not echoed into the captured text, so one prompt follows straight on another.
    EXPECT_NE(text.find("  ==> Code of the starting *.zid file (xx for xx.zid): "
                        "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  \n"
                        "                               (<cr> =job              ): "
                        "  ==> Number of the starting *.dat file:  => Not a whole number: x\n"
                        "  ==> Number of the starting *.dat file:   ==> Number of the     last "
                        "*.dat file: "),
              std::string::npos);
    EXPECT_EQ(screen.back(), " => Press <Enter> to close this session ....");

    // The data code defaults to the job code; the input ends before the last number.
    Write_File("job1.dat", "chi2 1\n");
    EXPECT_EQ(run({"seq"}, "job\n\n1\n"), 1);
    EXPECT_EQ(marl::Data_Code_Base, "job");
    // Still the two runs of the first series: nothing was reset, and the broken-off input started
    // none.
    EXPECT_EQ(stand_in::Runs, 2);
}

// The semicolon belongs to the file name. A shell would split a copy command there, and a file
// named a or touch_x2.prf would give that away.
TEST_F(Sequential_Mode, DataCodesAreFileNamesNeverCommands) {
    Write_File("job.zid", "phases 1\n");
    Write_File("a;touch_x1.dat", "chi2 1\n");
    Write_File("a;touch_x2.dat", "chi2 1\n");
    EXPECT_EQ(run({"seq", "job", "a;touch_x", "1", "2", "ynnnnn"}), 0);
    EXPECT_EQ(stand_in::Data_Files, (Files{"a;touch_x1.dat", "a;touch_x2.dat"}));
    EXPECT_TRUE(fs::exists("a;touch_x2.prf"));
    EXPECT_FALSE(fs::exists("a"));
    EXPECT_FALSE(fs::exists("touch_x2.prf"));

    // A data code with a blank comes quoted and leaves the numbers unreadable.
    EXPECT_EQ(run({"seq", "job", "a;touch x", "1", "2"}), 1);
    EXPECT_EQ(screen, Files{"  ==> Error in command line! cmd_line=x\" 1 2"});
    EXPECT_FALSE(fs::exists("x"));
}

// The job code equals the first data name, so the result obs1.prf is source and target at once: it
// must be left alone, with no .bak made. The earlier start save is a different file and does move
// to .bak.
TEST_F(Sequential_Mode, CopiesNeverReplaceTheirSourceOrAnEarlierSave) {
    Write_File("obs1.zid", "phases 1\n");
    Write_File("obs1.dat", "chi2 1\n");
    Write_File("obs1_init_save.zid", "an earlier start\n");
    EXPECT_EQ(run({"seq", "obs1", "obs", "1", "1", "ynnnnn"}), 0);
    EXPECT_EQ(Read_File("obs1.prf"), "prf of obs1.dat\n");  // the job's own file is the copy
    EXPECT_FALSE(fs::exists("obs1.prf.bak"));
    EXPECT_EQ(Read_File("obs1_init_save.zid"), "phases 1\n");
    EXPECT_EQ(Read_File("obs1_init_save.zid.bak"), "an earlier start\n");
}

TEST_F(Sequential_Mode, FlagsStartingCountAndTemperatureFile) {
    Write_File("job.zid", "phases 1\n");
    Write_File("obs1.dat", "chi2 1\n");
    EXPECT_EQ(run({"seq", "job", "obs", "1", "1", "nnnnny", "-temp", "t.dat"}), 0);
    EXPECT_TRUE(engine::Temperature_File_Switch);
    EXPECT_EQ(engine::Temperature_File_Name, "t.dat");
    EXPECT_TRUE(marl::Wait_At_End);
    EXPECT_EQ(screen.back(), " => Press <Enter> to close this session ....");

    // Without the flag word before it, -temp stands where the flags are expected and sets no
    // temperature file. run() cleared the switch beforehand, so the value is this run's own.
    EXPECT_EQ(run({"seq", "job", "obs", "1", "1", "-temp", "t.dat"}), 0);
    EXPECT_FALSE(engine::Temperature_File_Switch);

    // The flags may also come as separate letters. The sixth is missing here, and Wait_At_End
    // keeps its starting value of true.
    EXPECT_EQ(run({"seq", "job", "obs", "1", "1", "y", "y", "n", "n", "y"}), 0);
    EXPECT_TRUE(marl::Save_PRF_Files && marl::Save_HKL_Files && engine::Save_Calc_File);
    EXPECT_FALSE(marl::Save_Microstructure_Files || marl::Save_DIS_Files);
    EXPECT_TRUE(marl::Wait_At_End);

    // The number after the flags is the count to start from: 5 and one file give 6, both in the
    // engine's counter and in the closing message.
    EXPECT_EQ(run({"seq", "job", "obs", "1", "1", "nnnnnn", "5"}), 0);
    EXPECT_FALSE(marl::Wait_At_End);
    EXPECT_EQ(engine::Sequential_File_Number, 6);
    EXPECT_EQ(screen.back(), " => Normal end...Details in job.log file");
    EXPECT_EQ(screen.end()[-2], " => Number of processed files:     6");
}

}  // namespace
