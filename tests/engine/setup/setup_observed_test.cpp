// The observed data of a pattern: the intensity-correction file with its counts and limits, the
// correction function, the weights, the range reports, the points of a calculated pattern, the
// sample temperature of a sequential run and the variance-correction file.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/setup/setup_steps.h"
#include "setup_job.h"

namespace {

using namespace engine;
using namespace setup_test;

// The six comment lines that open an X, Y, sigma file.
const std::string Header = "x y sigma\n!\n!\n!\n!\n!\n";

class Observed : public Setup_Job {
  protected:
    // The file takes its name from Run_File_Names(0), which Prepare sets to "job". Only the switch
    // and the file are set here; the test calls the reader itself.
    static void Corrections(int cor, const std::string& text) {
        Pattern_Block.Cor(1) = cor;
        console_test::Write_File("job.cor", text);
    }
    // Rows of an abscissa and a factor, one unit and 0.01 apart. Row 150 of a long table is i =
    // 149, which gives 159 and 2.49.
    static std::string Lines(int n, int first = 0) {
        std::string text;
        for (int i = first; i < first + n; ++i)
            text += std::to_string(10 + i) + " " + std::to_string(1.0 + 0.01 * i) + "\n";
        return text;
    }
    // A pattern of n points at 10, 11, ... with intensity 100 + i and variance 100 + i.
    static void Points(int n) {
        // Indices start at one, so the first point lies at 10 with intensity and variance 101.
        Pattern_Block.NPTS(1) = n;
        for (int i = 1; i <= n; ++i) {
            Point_Arrays.TXV(i, 1) = 9.0f + static_cast<float>(i);
            Point_Arrays.Y(i, 1) = 100.0f + static_cast<float>(i);
            Point_Arrays.VAR(i, 1) = 100.0f + static_cast<float>(i);
        }
    }
};

TEST_F(Observed, CorrectionTablesCountTheirLinesUpTo150) {
    // Three rows are all kept, 200 are cut at 150, and a title alone is a valid empty table rather
    // than an error.
    const struct {
        std::string text;
        int count;
    } cases[] = {{"title\n" + Lines(3), 3}, {"title\n" + Lines(200), 150}, {"title only\n", 0}};
    for (const auto& c : cases) {
        Corrections(1, c.text);
        Read_Intensity_Corrections(1);
        EXPECT_EQ(Pattern_Block.Cor_Count(1), c.count);
    }
    // These entries come from the second case. The last one, with a title only, sets the count to
    // zero but leaves the table as it was, so the order of the cases matters here.
    EXPECT_FLOAT_EQ(Pattern_Block.Cor_Table_X(150, 1), 159.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Cor_Table_Y(150, 1), 2.49f);
    EXPECT_FALSE(rt::Unit_Is_Open(25));
}

TEST_F(Observed, CorrectionFunctionCoefficientsAndDeviationsInPairsOverTheLines) {
    // The second line holds kind, model and count. The pairs then run on across line ends: -0.25
    // closes one line and its deviation 0.02 opens the next.
    Corrections(2, "function\n2 1 3\n1.5 0.1 -0.25\n0.02\n0.003 0.0004\n");
    Read_Intensity_Corrections(1);
    EXPECT_EQ(Pattern_Block.Cor_Kind(1), 2);
    EXPECT_EQ(Pattern_Block.Cor_Model(1), 1);
    EXPECT_EQ(Pattern_Block.Cor_Count(1), 3);
    // Coefficients go to the Y table and deviations to the X table, so the X table holds no
    // abscissas for a function.
    const float c[] = {1.5f, -0.25f, 0.003f}, s[] = {0.1f, 0.02f, 0.0004f};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(Pattern_Block.Cor_Table_Y(k, 1), c[k - 1]);
        EXPECT_FLOAT_EQ(Pattern_Block.Cor_Table_X(k, 1), s[k - 1]);
    }
}

TEST_F(Observed, CorrectionFilesOfTheWrongLengthStopNamingTheLine) {
    const struct {
        int cor;
        std::string text, message;
    } cases[] = {
        {1, "title\n10 1.0\nten 1.1\n",
         " => A line that is not an abscissa and a factor in the intensity-correction file "
         "job.cor, line 3"},
        {2, "title\n1 1 151\n",
         " => A count of coefficients outside 0 to 150 in the intensity-correction file job.cor, "
         "line 2"},
        {2, "title\n2 1 3\n1 0.1 2 0.2\n",
         " => Fewer coefficients than the count in the intensity-correction file job.cor, line 3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Corrections(c.cor, c.text);
        EXPECT_EQ(Stop_Message([] { Read_Intensity_Corrections(1); }),
                  " Error reading the intensity-correction file");
        const auto messages = Messages();
        // The specific message is the last but one, since one more line follows it on the message
        // unit.
        EXPECT_EQ(messages[messages.size() - 2], c.message);
    }
}

TEST_F(Observed, CorrectionFunctionOfThePolynomialDividesIntensitiesAndVariances) {
    Points(3);
    auto& pb = Pattern_Block;
    pb.Cor(1) = 2;
    pb.Cor_Kind(1) = 2;
    pb.Cor_Model(1) = 1;
    pb.Cor_Count(1) = 2;
    // The correction is entered directly, without a file: the polynomial is 0.5 + 0.1 x, with
    // deviations 0.01 and 0.002.
    pb.Cor_Table_Y(1, 1) = 0.5f;
    pb.Cor_Table_Y(2, 1) = 0.1f;
    pb.Cor_Table_X(1, 1) = 0.01f;
    pb.Cor_Table_X(2, 1) = 0.002f;
    pb.Job(1) = 0;
    Run_File_Names(1) = "obs";
    Data_File_Extensions(1) = ".dat";
    pb.Ins(1) = 10;
    console_test::Write_File("obs.dat", Header + "10 101 10\n11 102 20\n12 103 30\n");
    Read_Observed_Pattern(1);
    for (int i = 1; i <= 3; ++i) {
        // The file gives sigmas 10, 20 and 30, hence variances 100 i². At x = 10 the divisor is
        // 1.5, so the intensity 101 becomes 67.33 and the variance 100 becomes about 44.44, since
        // it is divided by the square.
        const double x = 9.0 + i, y = 100.0 + i, var = 100.0 * i * i;
        const double e = 0.5 + 0.1 * x, f = 0.01 * 0.01 + 0.002 * 0.002 * x * x;
        EXPECT_NEAR(Point_Arrays.Y(i, 1), y / e, 1.0e-3) << i;
        EXPECT_NEAR(Point_Arrays.VAR(i, 1), var / (e * e) + f / y, 1.0e-2) << i;
    }
    // The points were read: the calculated-profile file takes its other form.
    EXPECT_EQ(pb.Prf(1), -3);
}

TEST_F(Observed, UnitWeightsAndTheRangeReportOfEachScatteringVariable) {
    auto& pb = Pattern_Block;
    Run_File_Names(1) = "obs";
    Data_File_Extensions(1) = ".dat";
    pb.Ins(1) = 10;
    pb.Iwg(1) = 2;
    pb.Ste(1) = 1;
    pb.Job(1) = 0;
    console_test::Write_File("obs.dat", Header + "1000 101 10\n1500 102 20\n2000 103 30\n");
    // The variable chosen by Uni changes the wording and the layout: only the angular report gives
    // a step, (2000 - 1000) / 2 = 500, and it puts everything on one line, so its block has two
    // lines and the others three.
    const struct {
        int uni;
        std::vector<std::string> lines;
    } cases[] = {
        {1,
         {" ==> T.O.F. range, and number of points:",
          "    TOFmin:    1000.000000  TOFmax:    2000.000000", "    No. of points:      3"}},
        {2,
         {" ==> Energy range, and number of points:",
          "   Emin:    1000.000000  Emax:    2000.000000", "    No. of points:      3"}},
        {0,
         {" ==> Angular range, step and number of points:",
          "     2Thmin:    1000.000000  2Thmax:    2000.000000  Step:     500.000000  No. of "
          "points:"
          "      3"}}};
    for (const auto& c : cases) {
        // Starts each case with an empty listing and summary, which the exact comparison of the
        // summary needs. It also clears the file names and resets the settings, so they are given
        // again below; obs.dat stays in the scratch directory.
        Prepare(1);
        pb.Ins(1) = 10;
        pb.Iwg(1) = 2;
        pb.Job(1) = 0;
        pb.Uni(1) = c.uni;
        Run_File_Names(1) = "obs";
        Data_File_Extensions(1) = ".dat";
        Read_Observed_Pattern(1);
        const auto listing = Listing();
        EXPECT_GE(Find_Block(listing, c.lines), 0) << c.uni;
        // A reduction factor of one is no reduction and must not be reported.
        EXPECT_EQ(Find_Line(listing,
                            " => The number of data points has been reduced by a factor"
                            " of  1"),
                  -1);
        EXPECT_EQ(Summary(), c.lines);
        // The unit weights replace the variances 100, 400 and 900 that the sigmas would give.
        for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(Point_Arrays.VAR(i, 1), 1.0f);
    }
}

TEST_F(Observed, CalculatedPatternsTakeThePointsOfTheirRange) {
    auto& pb = Pattern_Block;
    pb.Job(1) = 3;
    pb.Thmin(1) = 5.0f;
    pb.Step(1) = 0.25f;
    pb.Thmax(1) = 10.1f;
    Read_Observed_Pattern(1);
    // The upper limit is off the grid: 5.1 / 0.25 + 1.5 = 21.9, cut to 21 points. The last one is
    // 5 + 20 * 0.25 = 10, below the limit of 10.1.
    EXPECT_EQ(pb.NPTS(1), static_cast<int>((10.1 - 5.0) / 0.25 + 1.5));
    EXPECT_EQ(pb.Generated_Points_Flag(1), 1);
    EXPECT_FLOAT_EQ(Point_Arrays.TXV(21, 1), 10.0f);
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

TEST_F(Observed, SampleTemperatureFromTheFirstLineNamingTheFileAndTsamp) {
    Run_File_Names(1) = "sample01";
    Data_File_Extensions(1) = ".dat";
    Temperature_File_Switch = true;
    Temperature_File_Name = "temps.txt";
    Pattern_Block.Job(1) = 2;
    Pattern_Block.Step(1) = 1.0f;
    // The first line names the file but lacks the keyword, and the third would also match with
    // 295.4. The second wins although the file name comes after the number, so the value is taken
    // after TSAMP and not by its place in the line.
    console_test::Write_File("temps.txt",
                             "sample01.dat without the keyword 12\nTSAMP  300.5 for sample01.dat\n"
                             "sample01.dat TSAMP 295.4\n");
    Read_Observed_Pattern(1);
    EXPECT_FLOAT_EQ(Pattern_Block.Sample_Temperature(1), 300.5f);
    auto messages = Messages();
    EXPECT_EQ(messages[messages.size() - 2],
              " => Trying to read temperature in the external file: temps.txt");
    EXPECT_EQ(messages.back(), " => The temperature of pattern   1 is   300.50");

    // No line names this file. The failure is only a message, and the temperature read before
    // stays in place.
    Run_File_Names(1) = "sample02";
    Read_Sample_Temperature(1);
    EXPECT_EQ(Messages().back(), " => Unable to read the temperature of pattern   1:  temps.txt");
    EXPECT_FLOAT_EQ(Pattern_Block.Sample_Temperature(1), 300.5f);

    // The line is read whole: a temperature across column 132, or beyond it, is read as it is.
    Run_File_Names(1) = "sample03";
    // The text before the blanks is 18 characters long. With 112 blanks the number fills columns
    // 131 to 136 and so straddles column 132; with 200 it starts at column 219.
    for (const std::size_t blanks : {112, 200}) {
        console_test::Write_File("temps.txt",
                                 "sample03.dat TSAMP" + std::string(blanks, ' ') + "295.75\n");
        Read_Sample_Temperature(1);
        EXPECT_FLOAT_EQ(Pattern_Block.Sample_Temperature(1), 295.75f) << blanks;
    }
}

// Adds to the fixture ten points at 10 to 19 and a table whose rows lie two units apart, so that
// points fall on entries, halfway between them and past the end.
class Variance_Correction : public Observed {
  protected:
    void SetUp() override {
        // The base set-up runs first because it clears the file names and allocates the arrays
        // that Points fills.
        Observed::SetUp();
        Run_File_Names(1) = "obs";
        Pattern_Block.Lambda(1, 1) = 1.5f;
        Points(10);
    }
    // The second line gives the scattering variable, 0 for 2Theta, and the factor 2. Row k holds
    // 10 + 2k and 1 + k, and the reader squares the second value, so the corrections are 1, 4, 9,
    // 16 and so on.
    static std::string Table(int lines) {
        std::string text = "header of the table\n0 2.0\n";
        for (int k = 0; k < lines; ++k)
            text += std::to_string(10 + 2 * k) + " " + std::to_string(1 + k) + "\n";
        return text;
    }
};

TEST_F(Variance_Correction, OwnFileBeforeTheCommonOneAndTheInterpolatedSquares) {
    // Both files exist and differ in header and factor, so the listing shows which one was used.
    console_test::Write_File("corr_var.wgt", "common\n0 1.0\n");
    console_test::Write_File("obs.wgt", Table(6));
    Correct_Variances(1, 10);
    const std::vector<std::string> head = {
        "",
        " => File for modifying variances => obs.wgt",
        " => Variances are modified according to Var= Var(statistics) - fact * corr ",
        "    Where corr is interpolated between the SQUARES of the given values ",
        " => Header: header of the table",
        "    Multiplier factor:     2.0000",
        "    Scattering variable: 2Theta "};
    EXPECT_EQ(Listing(), head);
    // Five entries are used (the line that ends the file is the sixth): x 10..18, c 1..25.
    // At 11: c = 1 + (4 - 1)/2 = 2.5, the variance 102 - 2 * 2.5; at 17 c = 16 + 9/2; at 18
    // c = 25. Beyond 18 nothing changes.
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(2, 1), 102.0f - 5.0f);
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(8, 1), 108.0f - 2.0f * 20.5f);
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(9, 1), 109.0f - 2.0f * 25.0f);
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(10, 1), 110.0f);
    const auto test_var = console_test::File_Lines("test_var.xy");
    ASSERT_EQ(test_var.size(), 10u);
    // Columns are the abscissa, the old variance, the interpolated correction before the factor,
    // and the new variance.
    EXPECT_EQ(test_var[1], rt::Format_Text("(4f20.5)", 11.0f, 102.0f, 2.5f, 97.0f));
    const auto test_var2 = console_test::File_Lines("test_var2.xy");
    // Nine lines for ten points: the point at 19 has no correction, and the last column, old
    // variance over the amount taken off (102 / 5 at x = 11), would have no value there.
    ASSERT_EQ(test_var2.size(), 9u);
    EXPECT_EQ(test_var2[1], rt::Format_Text("(3f20.5)", 97.0f, 11.0f, 102.0f / 5.0f));
}

TEST_F(Variance_Correction, TooFewEntriesLeaveTheVariances) {
    // One row fewer than in the test above leaves four usable entries, which is refused where five
    // were accepted.
    console_test::Write_File("obs.wgt", Table(5));
    Correct_Variances(1, 10);
    EXPECT_EQ(Listing().back(), "");
    EXPECT_GE(
        Find_Block(Listing(), {"", " => WARNING: too small number of points in file => obs.wgt",
                               " => WARNING: corrected variances are not used!", ""}),
        0);
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(2, 1), 102.0f);
    // The refusal comes before the check files are opened.
    EXPECT_FALSE(fs::exists("test_var.xy"));
}

TEST_F(Variance_Correction, MissingOrUnreadableFilesAreWarnings) {
    // With neither file present the warning names the common one, the last to be tried.
    Correct_Variances(1, 10);
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{
                  "", " => WARNING: File corr_var.wgt, for correcting variances, not found!",
                  " => WARNING: corrected variances are not used!", ""}));
    console_test::Write_File("corr_var.wgt", "header\nzero two\n");
    // Empties the listing so that it can be compared whole. The file name and the points are lost
    // with it and must be set again.
    Prepare(1);
    Run_File_Names(1) = "obs";
    Points(10);
    Correct_Variances(1, 10);
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"", " => WARNING: error reading file => corr_var.wgt",
                                        " => WARNING: corrected variances are not used!", ""}));
}

TEST_F(Variance_Correction, EnergyDispersivePatternsKeepTheirVariances) {
    Pattern_Block.Uni(1) = 2;
    // The table is long enough to be accepted, so the unchanged variances come from the energy
    // setting and not from a lack of entries.
    console_test::Write_File("obs.wgt", Table(8) + "\n");
    Correct_Variances(1, 10);
    for (int i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(Point_Arrays.VAR(i, 1), 100.0f + i);
    // The first check file still lists all ten points, while the second, which needs a correction
    // to divide by, stays empty.
    EXPECT_EQ(console_test::File_Lines("test_var.xy").size(), 10u);
    EXPECT_EQ(console_test::File_Lines("test_var2.xy").size(), 0u);
}

}  // namespace
