// Sequential mode in the window: the command text and the dialog, zero-padded names, both
// directions, the log, the kept results, and runs that stop.

#include "sequential_window.h"

#include "engine/output/final_listings.h"

#include "window_test_support.h"
#include "winkit/winkit_resource_dialog.h"

namespace wmarl_test {

// Starts each test with the window open and sequential mode on, so that Load runs a series instead
// of a single job.
class Sequential_Window : public Window_Test {
  protected:
    void SetUp() override {
        Window_Test::SetUp();
        open_window();
        engine::Sequential_Mode = 1;
    }
    // Writes one data file for each number between the two, whichever is larger, padded with zeros
    // to width; a width of 0 leaves the numbers as they are. The chi-square in a file is its
    // number, so a result tells which file it came from: 5 with width 4 gives scan0005.dat holding
    // "chi2 5".
    void series(const std::string& code, int from, int to, int width) {
        for (int n = std::min(from, to); n <= std::max(from, to); ++n) {
            std::string number = std::to_string(n);
            // size() is unsigned, so without this test width - number.size() would wrap to a huge
            // count for a number longer than width.
            if (static_cast<int>(number.size()) < width)
                number.insert(0, width - number.size(), '0');
            write(code + number + ".dat", "chi2 " + std::to_string(n) + "\n");
        }
    }
};

// The command gives the control file's code, the data files' code, the first and last number and
// then the flags. The numbers are typed without zeros; the series finds the padded names by
// itself.
TEST_F(Sequential_Window, ZeroPaddedNamesAreFoundAndTheResultsKept) {
    job("x", "cycles 1\nls2 0\n", "");
    series("scan", 5, 8, 4);
    wmarl::Run_Sequential_Mode("x scan 5 8 y n n n n");
    EXPECT_EQ(stand_in::Data_Files, (std::vector<std::string>{"scan0005.dat", "scan0006.dat",
                                                              "scan0007.dat", "scan0008.dat"}));
    EXPECT_EQ(engine::Sequential_File_Number, 4);
    // The profile of each run under the data file's name; listing and summary deleted.
    EXPECT_EQ(read(dir / "scan0006.prf"), "profile of scan0006.dat\n");
    EXPECT_FALSE(fs::exists(dir / "x.out"));
    EXPECT_FALSE(fs::exists(dir / "x.sum"));
    EXPECT_TRUE(fs::exists(dir / "x_init_save.zid"));
    const auto log = lines_of(read(dir / "x.log"));
    // Guards the fixed indexes below, which would read past the end of a shorter log.
    ASSERT_GT(log.size(), 16u);
    EXPECT_EQ(log[0], "");
    EXPECT_EQ(log[2], "        " + std::string(58, '*'));
    EXPECT_EQ(log[3], "        ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **");
    EXPECT_EQ(log[7], "             (Multi_Pattern: Windows-version - Sequential mode)");
    EXPECT_EQ(log[9], "                     L O G   F I L E");
    EXPECT_EQ(log[12], " => Analysis of data files of code: scan");
    EXPECT_EQ(log[13], "    between  numbers    5 and    8");
    EXPECT_EQ(log[14], " => The code of the starting *.zid file is:x");
    EXPECT_EQ(log.back(), std::string(80, '-'));
    const auto pane = pane_lines();
    EXPECT_TRUE(has_line(pane, " => Number of processed files:       4"));
    EXPECT_TRUE(has_line(pane, " => Normal end...Details in x.log file"));
    // From column 6 of the line (behind the pane's prefix), the chi-square from column 60.
    std::string line = " =>" + std::string(5, ' ') + " ## Marlinde processing scan0005.dat";
    // Pads to 62 characters: the three of the prefix and 59 columns of the line, so that what
    // follows starts in its column 60. The value 0.500E+01 is the 5 that series wrote into the
    // first file.
    line.resize(3 + 59, ' ');
    EXPECT_TRUE(has_line(pane, line + ": Chi2 =    0.500E+01")) << winkit::Pane_Text();
}

// A first number above the last makes the series count down. Ten files without padding mix one and
// two digits, so s10.dat is followed by s9.dat, not s09.dat.
TEST_F(Sequential_Window, ASeriesCountsDownAndUsesNaturalNumbers) {
    job("x", "cycles 1\nls2 0\n", "");
    series("s", 1, 10, 0);
    wmarl::Run_Sequential_Mode("x s 10 1");
    ASSERT_EQ(stand_in::Data_Files.size(), 10u);
    EXPECT_EQ(stand_in::Data_Files.front(), "s10.dat");
    EXPECT_EQ(stand_in::Data_Files.back(), "s1.dat");
    EXPECT_EQ(lines_of(read(dir / "x.log"))[13], "    between  numbers   10 and    1");
}

// The extension given with the data code applies to the files, the number going in front of it:
// scan.xy and 1 give scan1.xy. Flags may be written together or apart, and the fifth turns on
// Save_Calc_File.
TEST_F(Sequential_Window, FlagsCounterAndTemperatureFileOfTheCommandText) {
    job("x", "cycles 1\nls2 0\n", "");
    write("scan1.xy", "chi2 1\n");
    wmarl::Run_Sequential_Mode("x scan.xy 1 1 yny");
    EXPECT_EQ(stand_in::Data_Files, std::vector<std::string>{"scan1.xy"});
    EXPECT_TRUE(fs::exists(dir / "scan1.prf"));
    EXPECT_FALSE(engine::Save_Calc_File);

    series("scan", 1, 3, 0);
    wmarl::Run_Sequential_Mode("x scan 1 3 y n n n y -temp t.dat");
    EXPECT_TRUE(engine::Temperature_File_Switch);
    EXPECT_EQ(engine::Temperature_File_Name, "t.dat");
    EXPECT_TRUE(engine::Save_Calc_File);

    // Cleared by hand, so that a true value below could come only from the command; without the
    // flags before it, -temp is not acted on.
    engine::Temperature_File_Switch = false;
    wmarl::Run_Sequential_Mode("x scan 1 3 -temp t.dat");
    EXPECT_FALSE(engine::Temperature_File_Switch);

    // The number after the five flags is where the count starts: 7 and three files processed give
    // 10.
    wmarl::Run_Sequential_Mode("x scan 1 3 n n n n n 7");
    EXPECT_EQ(engine::Sequential_File_Number, 10);
}

// A run that stops, and one whose refined control file could not take its place, are failures
// of the series, named in the log (the latter also in its stop box); the series goes on with the
// next file.
TEST_F(Sequential_Window, ARunThatStopsIsRecordedAsAFailure) {
    struct Case {
        std::string data;    // f2.dat
        std::string logged;  // the log's line of the run on f2.dat
        std::string boxed;   // a stop box's text, when one names it
    };
    const Case cases[] = {
        {"fail  ! Error reading f2.dat at line 1 !\n",
         " => The run on f2.dat stopped:   ! Error reading f2.dat at line 1 !", ""},
        {"chi2 2\nunplaced\n",
         " => The run on f2.dat stopped:  The refined control file was not written: x.zid\n",
         "The refined control file was not written: x.zid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // Both cases run in one test, so the run count starts from zero again and the old log
        // goes, lest a line of the first case satisfy the second.
        stand_in::Reset();
        fs::remove(dir / "x.log");
        job("x", "cycles 1\nls2 0\n", "");
        series("f", 1, 3, 0);
        // Has to come after series, which writes a good f2.dat that this one replaces.
        write("f2.dat", c.data);
        wmarl::Run_Sequential_Mode("x f 1 3 y");
        EXPECT_EQ(stand_in::Runs, 3);
        // Counts only the runs that succeeded: three were started and one failed.
        EXPECT_EQ(engine::Sequential_File_Number, 2);
        EXPECT_EQ(wmarl::Sequential_Failures, 1);
        EXPECT_FALSE(fs::exists(dir / "f2.prf"));
        const std::string log = read(dir / "x.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (!c.boxed.empty()) {
            EXPECT_EQ(boxes_with(c.boxed), 1);
        }
        // Emptied once the failure is recorded, so that the run on f3.dat is not counted as failed
        // too.
        EXPECT_TRUE(engine::Control_File_Not_Written.empty());
        const auto pane = pane_lines();
        EXPECT_TRUE(has_line(pane, " => Number of files whose run stopped:       1"));
        EXPECT_TRUE(winkit::Main_Window_Open());
    }
}

// Neither command gets as far as a run. In the first, the numbers are not numbers, and the message
// quotes what follows the two codes. In the second, no file matches the first number, and the name
// tried, none1.dat, is shown.
TEST_F(Sequential_Window, MalformedCommandsAndMissingFilesEndTheSeries) {
    job("x", "cycles 1\nls2 0\n", "");
    wmarl::Run_Sequential_Mode("x scan one two");
    // Its first two characters are blanks: the pane's prefix comes in front.
    EXPECT_TRUE(has_line(pane_lines(), " =>  ==> Error in command line! cmd_line=one two"))
        << winkit::Pane_Text();
    EXPECT_EQ(boxes_with("Marlinde stopped!"), 1);
    EXPECT_EQ(stand_in::Runs, 0);

    wmarl::Run_Sequential_Mode("x none 1 3");
    EXPECT_EQ(boxes_with("Abnormal end... Illegal format of data files' names!: none1"), 1);
    EXPECT_TRUE(has_line(pane_lines(), " =>  Initial file name: none1.dat"));
    EXPECT_EQ(stand_in::Runs, 0);
    EXPECT_TRUE(winkit::Main_Window_Open());
}

// With no command text, Load opens the dialog. The responder stands for the user: it fills the
// controls by their ids and returns true to accept or false to cancel. A cancelled dialog leaves a
// note in the pane.
TEST_F(Sequential_Window, TheDialogGivesTheSettingsWhenTheTextIsBlank) {
    job("x", "cycles 1\nls2 0\n", "");
    series("d", 2, 3, 3);
    winkit::Set_Form_Responder([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(d.title, "Marlinde Sequential Options");
        winkit::Find_Control(d, 1007)->value = "x";
        winkit::Find_Control(d, 1009)->value = "d";
        winkit::Find_Control(d, 1011)->value = "";
        winkit::Find_Control(d, 1014)->number = 2;
        winkit::Find_Control(d, 1015)->number = 3;
        winkit::Find_Control(d, 1017)->checked = true;
        return true;
    });
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(stand_in::Data_Files, (std::vector<std::string>{"d002.dat", "d003.dat"}));
    EXPECT_TRUE(fs::exists(dir / "d003.prf"));
    EXPECT_TRUE(wmarl::Loaded);

    winkit::Set_Form_Responder([](winkit::Dialog_Resource&) { return false; });
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_TRUE(has_line(pane_lines(), " =>  Sequential run of Marlinde cancelled!"));
    // The responder stays set until replaced, so it is removed before another test opens a dialog.
    winkit::Set_Form_Responder(nullptr);
}

TEST_F(Sequential_Window, TheCommandLineStartsASeries) {
    // The fixture has already opened a window, and Start_Up is to open its own.
    winkit::Close_Main_Window();
    job("x", "cycles 1\nls2 0\n", "");
    series("c", 1, 2, 0);
    // The keyword is taken in capitals as well as in small letters, and the words after it become
    // the command text.
    wmarl::Start_Up({"SEQ", "x", "c", "1", "2"});
    EXPECT_EQ(wmarl::Sequential_Command, "x c 1 2");
    EXPECT_EQ(stand_in::Runs, 2);
    EXPECT_TRUE(winkit::Menu_Checked(wmarl::Menu_Sequential));
    EXPECT_TRUE(wmarl::Loaded);
}

}  // namespace wmarl_test
