// The files written per solution at the end of a run: the control-file dialogue on standard
// input, the control, EXPO and Crysfire files, the resolution-file reader, and the exit status.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ganterix_test_support.h"

namespace {

using ganterix_test::Job_Directory;
using ganterix_test::Split_Lines;
using ganterix_test::fs::exists;

// Runs the whole program inside the test process, with standard input taken from a string and
// standard output kept in console. Tests put the input files in place with Write, run, and then
// look at the exit status, the console text and the files left behind.
class Solution_Files : public Job_Directory {
  protected:
    // Runs the program with the text as its standard input; returns the exit status.
    int Run_With_Input(const std::vector<std::string>& arguments, const std::string& input) {
        std::istringstream in(input);
        // The stream buffer belongs to the local stream, so the saved one must be back in std::cin
        // before this function returns; otherwise std::cin would point to a destroyed buffer.
        std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
        std::cin.clear();
        ::testing::internal::CaptureStdout();
        const int status = ganterix::Main_Dichotomy_Indexing(arguments);
        console = ::testing::internal::GetCapturedStdout();
        std::cin.rdbuf(saved);
        // A run that reads past the end of its text leaves the end and fail bits set. Without
        // clearing them, later reads from std::cin would fail at once.
        std::cin.clear();
        return status;
    }
    // A monoclinic case of the synthetic set, with the workbench's instrument line.
    void Write_Monoclinic_Job(const std::string& name) {
        const std::string job =
            ganterix_test::Read_File(std::string(TEST_DATA_DIR) + "/synthetic/monoclinic_002.gnx");
        Write(name, "! DATA FILE: mono.dat\n! INSTRM: 0\n" + job);
    }
    std::string console;
};

// The first line that begins with the given text, or an empty string when there is none. Searching
// backwards from position 0 can match only at the start of the line, so the text further along a
// line does not count.
std::string Line_Of(const std::string& text, const std::string& start) {
    for (const std::string& line : Split_Lines(text))
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

TEST_F(Solution_Files, ScriptedDialogueWritesOneControlFilePerSolution) {
    Write_Monoclinic_Job("my.sample.gnx");
    // Yes, my X-ray diffractometer, and U V W typed as one answer of more than 16 characters:
    // W is read too.
    EXPECT_EQ(Run_With_Input({"my.sample.gnx"}, "y\n3\n0.0034 -0.0045 0.0023\n"), 0);
    ASSERT_TRUE(exists("my_1.zid")) << console;
    EXPECT_FALSE(exists("my_2.zid"));
    EXPECT_NE(console.find(" ==> my_1.zid file has been created (Marlinde input file)"),
              std::string::npos);
    const std::string zid = Read("my_1.zid");
    const auto lines = Split_Lines(zid);
    // The checks below index single lines up to lines[8], so the run of this test stops here when
    // the file is too short.
    ASSERT_GE(lines.size(), 40u);
    EXPECT_EQ(lines[0], "COMM WGANTERIX04 solution (Automatic generated ZID file)");
    // X-rays, profile 5, one phase, the 20 observation lines as background points.
    EXPECT_EQ(lines[2].substr(0, 20), "   0   5   1  20   2");
    // Equal wavelengths (no WAVE line): Cthm 0.79.
    EXPECT_EQ(lines[8],
              " 1.540598 1.540598  1.0000 40.0000  7.0000  0.7900  0.0000 30.0000  0.0000");
    EXPECT_EQ(Line_Of(zid, "  10 0.30"), "  10 0.30 1.00 1.00 1.00 1.00");
    EXPECT_EQ(Line_Of(zid, "  0.0034"),
              "  0.0034 -0.0045  0.0023  0.0000  0.0000   0.00000   0.00000   0");
    EXPECT_EQ(Line_Of(zid, " 0.10000E-03"),
              " 0.10000E-03  0.25   0.0000   0.0000   0.0000   0.0000       0");
    EXPECT_EQ(Line_Of(zid, "P 2/m"), "P 2/m" + std::string(37, ' ') + "<--Space group symbol");
    // The note reads in every editor: plain ASCII, no Latin-1 byte in a UTF-8 text.
    EXPECT_NE(zid.find("corresponds to the Laue group     <<<"), std::string::npos);
    EXPECT_EQ(zid.find('\xEB'), std::string::npos);
    // The settings file keeps the answer, so the next run does not ask.
    EXPECT_NE(Read("ganterix04.ini").find("create_ZID_input_file=y"), std::string::npos);
    EXPECT_TRUE(exists("my_1.cry"));
    // The input name has two dots. The files per solution are named from the part before the first
    // dot, "my", while the summary drops only the extension and keeps "my.sample".
    EXPECT_TRUE(exists("my.sample_ganterix_cell.sum"));
    const auto cry = Split_Lines(Read("my_1.cry"));
    ASSERT_EQ(cry.size(), 4u);
    EXPECT_EQ(cry[0], "Ganterix04 solution: 1 (Automatic generated CRY file)");
    EXPECT_EQ(cry[1], "MONO");
    // The same Laue symbol is written without its blank here; the control file above has "P 2/m".
    EXPECT_EQ(cry[2], "P2/m");
    EXPECT_EQ(cry[3].size(), 60u);
    const auto summary = Split_Lines(Read("my.sample_ganterix_cell.sum"));
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].substr(0, 2), "20");
    EXPECT_EQ(summary[0].substr(27, 14), " P    GNTRX04C");
    EXPECT_EQ(summary[0].size(), 117u);
    // Indices count from 0: the slash stands in column 45 and the colon in column 54 of a record
    // of 117 characters.
    EXPECT_EQ(summary[0][44], '/');
    EXPECT_EQ(summary[0][53], ':');
}

TEST_F(Solution_Files, EndOfInputDuringTheDialogueIsARefusal) {
    // The text stops before the first answer, after the yes, or after a later answer, and the last
    // case gives a letter where the others give a number. The expected result is the same for all:
    // a normal end without a control file.
    struct Case {
        const char* input;
    } cases[] = {{""}, {"y\n"}, {"y\n3\n"}, {"y\n10\n"}, {"y\nx\n"}};
    for (const Case& c : cases) {
        Write_Monoclinic_Job("mono.gnx");
        // The settings file remembers the answer to the first question. Left over from the case
        // before, it would change which question the text answers, and the check for a newly
        // written settings file would prove nothing.
        ganterix_test::fs::remove("ganterix04.ini");
        EXPECT_EQ(Run_With_Input({"mono.gnx"}, c.input), 0) << c.input;
        EXPECT_FALSE(exists("mono_1.zid")) << c.input;
        // The run goes on: Crysfire files and the settings file.
        EXPECT_TRUE(exists("mono_1.cry")) << c.input;
        EXPECT_TRUE(exists("ganterix04.ini")) << c.input;
    }
}

TEST_F(Solution_Files, BackgroundFileOfMoreThanFiveHundredPointsIsRefused) {
    Write_Monoclinic_Job("mono.gnx");
    std::string points = "! 2theta intensity\n\n";
    // Positions run from 10 to 21 and intensities from 100 down to 89, so the last point, i = 11,
    // is the pair 21 and 89 looked for below.
    for (int i = 0; i < 12; ++i)
        points += std::to_string(10 + i) + ".0 " + std::to_string(100 - i) + "\n";
    points += "\n# end\n";
    Write("mono_background.xy", points);
    EXPECT_EQ(Run_With_Input({"mono.gnx"}, "y\n1\n"), 0);
    // Blank and comment lines are skipped: twelve points.
    const auto lines = Split_Lines(Read("mono_1.zid"));
    // The fourth field of four characters is the number of background points. It was 20 in the
    // dialogue test, where the observation lines served as points; here the twelve points of the
    // file take their place.
    EXPECT_EQ(lines[2].substr(12, 4), "  12");
    EXPECT_EQ(Line_Of(Read("mono_1.zid"), "       21.000"), "       21.000       89.000");

    // More points than the control file takes: the run ends before it writes anything, naming
    // the line of the first point too many.
    std::string many;
    for (int i = 0; i < 501; ++i) many += std::to_string(5 + 0.1 * i) + " 50\n";
    Write("mono_background.xy", many);
    // The first run has left its results in the directory. Their contents are kept here and
    // compared after the refused run, which shows that it neither rewrote nor emptied one of them.
    std::map<std::string, std::string> before;
    for (const char* name : {"mono.ind", "mono.ucp", "mono.ord", "mono_1.zid", "ganterix04.ini"})
        before[name] = Read(name);
    EXPECT_EQ(Run_With_Input({"mono.gnx"}, "y\n1\n"), 1);
    EXPECT_NE(console.find(" ! More than 500 background points: line 501 of the "
                           "mono_background.xy file\n"),
              std::string::npos)
        << console;
    for (const auto& [name, text] : before) EXPECT_EQ(Read(name), text) << name;
}

TEST_F(Solution_Files, TheHundredthSolutionGetsFilesOfItsOwn) {
    // No indexing is run: the observations, the settings and the condensed results are filled in
    // by hand, since the control files are made from these results.
    ganterix::Reset_Run_State();
    ganterix::job.raw_count = 2;
    ganterix::job.raw_position[1] = 10;
    ganterix::job.raw_position[2] = 50;
    // With the choice already given, the dialogue does not start with the yes-or-no question.
    ganterix::settings.zid_choice_given = true;
    ganterix::settings.create_ZID_input_file = true;
    std::string ucp =
        " GANTERIX CONDENSED RESULTS: \n   . input  file: many.dat\n   . output file: many.ind\n"
        "   . INSTRM:  0\n    a(A)    b(A) header\n" +
        std::string(125, '-') + "\n";
    // Only the first edge differs between solutions, as 5 + 0.01 n, so it tells which solution a
    // file holds: 5.99 for number 99 and 6.00 for number 100.
    for (int n = 1; n <= 100; ++n)
        ucp +=
            "  " + std::to_string(5.0 + 0.01 * n) +
            "  6.0000  7.0000  90.000  90.000  90.000    Orthorh.  210.0  0.0  20.0  30.0  20  0\n";
    Write("many.ucp", ucp);
    std::istringstream in("\n");
    std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
    ::testing::internal::CaptureStdout();
    ganterix::Ask_ZID_Creation("many");
    ::testing::internal::GetCapturedStdout();
    std::cin.rdbuf(saved);
    std::cin.clear();
    ASSERT_TRUE(exists("many_99.zid"));
    ASSERT_TRUE(exists("many_100.zid"));
    EXPECT_NE(Read("many_99.zid").find("   5.990000"), std::string::npos);
    // Solution 100 has a = b = 6, so both values must stand side by side. A number cut to two
    // digits would not give this solution a file of its own.
    EXPECT_NE(Read("many_100.zid").find("   6.000000   6.000000"), std::string::npos);
    EXPECT_NE(Read("many_100.zid").find("P m m m"), std::string::npos);
}

TEST_F(Solution_Files, ResolutionFileReaderTakesTheKeywordLinesItKnows) {
    struct Case {
        const char* name;
        const char* text;
        bool read;
        int job_type, geometry, profile;
        // The values x and y are compared with resolution[3] and resolution[4], the fourth and
        // fifth numbers of the closing line. In the case "profile 5" the second shape value, 0.7,
        // takes the place of x although the PROF line comes first, and y stays 5. In the case
        // "capital" the word Neutrons is not recognised, as the comparison minds upper and lower
        // case, and the job type stays 0.
        float geometry_value, x, y;
    } cases[] = {
        {"neutrons", "title\nJOBT    neutrons\nGEOM psd 12.5\n0.1 0.2 0.3 0.4 0.5 0.6\n", true, 1,
         1, 0, 12.5f, 0.4f, 0.5f},
        {"capital", "title\nJOBT Neutrons\nGEOM trmf 0.5\n0.1 0.2 0.3 0.4 0.5 0.6\n", true, 0, 4, 0,
         0.5f, 0.4f, 0.5f},
        {"xrays", "title\n! comment\nJOBT xrays\nGEOM sync 0.3\n1 2 3 4 5 6\n", true, 0, 3, 0, 0, 4,
         5},
        // Profile 7 takes no shape values, so its line may end after the number.
        {"profile 7 alone", "title\nPROF 6 0.1 0.2 0.3\nPROF 7\n1 2 3 4 5 6\n", true, 0, 0, 7, 0,
         4, 5},
        {"profile 5", "title\nWAVE 1.5 1.5 0.5\nPROF 5 0.1 0.7 0.3\n1 2 3 4 5 6\n", true, 0, 0, 5,
         0, 0.7f, 5},
        {"blank lines", "title\n\nJOBT neutrons\n   \n1 2 3 4 5 6\n", true, 1, 0, 0, 0, 4, 5},
        {"keywords only", "title\nJOBT neutrons\nTHRG 5 0.05 150\n", false, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The resolution data are global; without the reset a case could pass on values left by
        // the one before.
        ganterix::Reset_Run_State();
        Write("inst.irf", c.text);
        ganterix::settings.irf_file = "inst.irf";
        ganterix::Read_IRF_Parameters();
        EXPECT_EQ(ganterix::irf_read, c.read) << c.name;
        EXPECT_EQ(ganterix::irf.job_type, c.job_type) << c.name;
        EXPECT_EQ(ganterix::irf.geometry, c.geometry) << c.name;
        EXPECT_EQ(ganterix::irf.profile, c.profile) << c.name;
        EXPECT_FLOAT_EQ(ganterix::irf.geometry_value, c.geometry_value) << c.name;
        EXPECT_FLOAT_EQ(ganterix::irf.resolution[3], c.x) << c.name;
        EXPECT_FLOAT_EQ(ganterix::irf.resolution[4], c.y) << c.name;
    }
    // This looks at the last case of the loop: the THRG line is kept even though the file has no
    // resolution line and irf_read is false.
    EXPECT_FLOAT_EQ(ganterix::irf.thmax, 150.0f);
}

// A line of the resolution file whose values do not read stops the run with the file and the
// line: the instrument's defaults in its place would index with another instrument.
TEST_F(Solution_Files, ResolutionFileLineThatDoesNotReadIsRefusedWithItsLine) {
    // The lines have too few values, characters that do not belong to a number, a decimal comma,
    // or a keyword in lower case.
    const std::vector<std::string> bad = {
        "THRG 5 0.05",         "THRG 5 x 150",      "CTHM",
        "CTHM 0.8x",           "ASYM 0.1 0.2",      "WAVE 1.5406 1.5444",
        "WAVE 1,5406 1.5444 0.5", "PROF 5 0.1 0.2",  "PROF x 0.1 0.2 0.3",
        "PROF 7 0.1",          "GEOM psd 12.5e",    "GEOM trmf abc",
        "wave 1.5 1.5 0.5",    "1 2 3 4 5",         "1 2 3 4 5 6e",
        "1.000000000000000021e-02 2 3 4 5 x"};
    for (const std::string& line : bad) {
        ganterix::Reset_Run_State();
        Write("inst.irf", "title\nJOBT xrays\n! the damaged line\n" + line + "\n1 2 3 4 5 6\n");
        ganterix::settings.irf_file = "inst.irf";
        ::testing::internal::CaptureStdout();
        // Zero stands for a reader that returns normally, so a line that is accepted by mistake
        // fails the status check below.
        int status = 0;
        try {
            ganterix::Read_IRF_Parameters();
        } catch (const ganterix::Program_Stop& stop) {
            status = stop.status;
        }
        // Taken after the try block, so that the capture ends whether or not the reader threw; a
        // capture left open would disturb the next case.
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1) << line;
        EXPECT_NE(said.find("inst.irf FILE AT LINE  4"), std::string::npos) << line << "\n" << said;
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    }
}

// Values of every length are read whole: numpy's 18-digit form and a line beyond 256
// characters (the old cut) with a value across column 256.
TEST_F(Solution_Files, ResolutionFileValuesAreReadWhole) {
    ganterix::Reset_Run_State();
    // The keyword and the blanks fill 252 columns, so 1.5406 stands in columns 253 to 258. A cut
    // after column 256 would leave 1.54.
    const std::string wide = "WAVE" + std::string(248, ' ') + "1.5406 1.5444 0.5";
    Write("inst.irf", "title\n" + wide + "\nCTHM 7.900000000000000355e-01\n1 2 3 4 5 6\n");
    ganterix::settings.irf_file = "inst.irf";
    ganterix::Read_IRF_Parameters();
    EXPECT_TRUE(ganterix::irf_read);
    EXPECT_FLOAT_EQ(ganterix::irf.wave[0], 1.5406f);
    EXPECT_FLOAT_EQ(ganterix::irf.wave[2], 0.5f);
    EXPECT_FLOAT_EQ(ganterix::irf.cthm, 0.79f);
}

TEST_F(Solution_Files, ExpoInputWithDefaultAnswersAndScaleForms) {
    ganterix::Reset_Run_State();
    ganterix::job.lambda1 = 1.5406f;
    ganterix::solution.cell = {5, 6, 7, 90, 101.5f, 90};
    ganterix::solution.laue_symbol = "P 2/m";
    // Empty answers take the defaults: the cell contents and the name of the reflection file in
    // the expected text are set nowhere in this test. The wavelength, cell and symbol come from
    // the global job and solution.
    std::istringstream in("\n\n\n");
    std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
    ::testing::internal::CaptureStdout();
    ganterix::Write_EXPO_Input("x_1_expo.in", {1, false});
    ::testing::internal::GetCapturedStdout();
    std::cin.rdbuf(saved);
    std::cin.clear();
    EXPECT_EQ(Read("x_1_expo.in"),
              "%struct  expo structure\n%job     expo structure\n%init\n%data\n"
              "   cont  C4 O6 H9 N1\n   wave   1.540600\n"
              "   cell     5.000000   6.000000   7.000000  90.000000 101.500000  90.000000\n"
              "   space P 2/m\n   ref2  expo.hkl\n%continue\n");
    // Both forms fill 12 characters with five significant digits, as Fortran's G12.5 does. A value
    // in the fixed range keeps four blanks where the exponent would stand; 0.0001 is below 0.1 and
    // gets the exponent.
    EXPECT_EQ(ganterix::Fmt_G12_5(1.0f), "  1.0000    ");
    EXPECT_EQ(ganterix::Fmt_G12_5(0.0001f), " 0.10000E-03");
}

TEST_F(Solution_Files, ExitStatusIsZeroOnlyForANormalEnd) {
    EXPECT_NE(Run_With_Input({"missing.gnx"}, ""), 0);
    EXPECT_NE(console.find(" ! ERROR OPENING THE missing.gnx FILE !"), std::string::npos);
    // This file can be opened, unlike the one before, so the status must come from what it
    // contains.
    Write("bad.gnx", "title\n10 2 1 0 0 0 0 0\n0 0 0 0 500 0 0\n1.5406 0 0 0\n0.03\n20.0\n");
    EXPECT_NE(Run_With_Input({"bad.gnx"}, ""), 0);
    // Runs in the same process after two failed ones, so it also shows that a failure leaves
    // nothing behind that spoils the next run. The empty input counts as a refusal of the
    // dialogue, which is a normal end.
    Write_Monoclinic_Job("mono.gnx");
    EXPECT_EQ(Run_With_Input({"mono.gnx"}, ""), 0);
}

}  // namespace
