// The tests' detector of fields written in part and of words of no number in an output
// (support/cut_fields.h), on the shapes the suite's layouts write: every width of a cut field
// seen, by the columns of the other lines of its file or by the line's own shape, and the
// layouts' own asterisks (rules, banners, labels, marks, the symbol of a peak) passed over.
#include "support/cut_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct File_Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> cut;  // the lines the detector must name
};

TEST(Cut_Fields, FieldsOfEveryWidthAreToldFromTheLayoutsOwnAsterisks) {
    const std::vector<File_Case> cases = {
        {"an f8.4 cut, alone in its file",
         {"   1.2340 ********   5.6000"},
         {"   1.2340 ********   5.6000"}},
        {"a field of one column in a table of one-column fields",
         {"   1   2   3", "   1   *   3", "   4   5   6"},
         {"   1   *   3"}},
        {"a field of two columns in a table",
         {"  10  20  30", "  10  **  30", "  11  21  31"},
         {"  10  **  30"}},
        {"a field of one column last in its record",
         {" h k l = 1 0 2", " h k l = 1 0 *"},
         {" h k l = 1 0 *"}},
        {"a pair as a label's value, alone in its file",
         {" => Lattice =  1 => Harmonic index = **"},
         {" => Lattice =  1 => Harmonic index = **"}},
        {"one column as a label's value", {" Cycles: *"}, {" Cycles: *"}},
        {"a pair against a sign", {" Harmonic index =**"}, {" Harmonic index =**"}},
        {"a pair before a comma", {" of order **, kn = (1 0 0)"}, {" of order **, kn = (1 0 0)"}},
        {"rules and a boxed title",
         {"   *********************************************",
          "   *            PROGRAM MODUSEL               *",
          "   *********************************************", "   1   0.5000", "   2   0.2500"},
         {}},
        {"banners framed by pairs",
         {"       **********************************************",
          "       **                                          **",
          "        ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **",
          "**  WARNING    : ARE YOUR DATA IRREPROACHABLE ?           **",
          " !****  Fourier Maps Calculations Program ****!", "**** WARNING: the map is flat",
          " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"},
         {}},
        {"labels, powers and products",
         {" Volume (A**3):   123.45", "         a*=    0.1234", " => Sum{w(yobs-ycal)**2}:",
          " (L,j) = Sk(j) exp{-2pi.i.k.R(L)} +  Sk*(j) exp{2pi.i.k.R(L)}", "   1.00000*   0.50000+",
          " K non-equivalent to -K (1/2 * Fourier_C)", " -> Nobserv (I>n*sigma):    12",
          " => Enter the [hkl]* indices"},
         {}},
        {"the marks of unindexed lines, where the other lines have blanks",
         {"    1  0  0   4.51230   4.51000", " *  1  1  0   3.19000   3.18800 *",
          "    1  1  1   2.60400   2.60300"},
         {}},
        {"the symbol of a peak no atom is near, among peak numbers",
         {"   In the following list <Chem> corresponds to the number of the peak that ",
          "   is close to a given atom, or to ** when no atom is close to the found peak",
          "  Fe_1    3  0.1000  0.2000  0.3000", "  Pk_2   **  0.5000  0.5000  0.5000",
          "  Fe_3    1  0.4000  0.4000  0.4000"},
         {}},
        {"a lone star between words", {" => Scattering length NOT FOUND for * ", "  12  3"}, {}},
    };
    for (const File_Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cut_fields::Lines_Cut(c.lines), c.cut);
    }
}

TEST(Cut_Fields, WordsOfNoNumberAreSeenAndOtherWordsAreNot) {
    struct Line_Case {
        const char* line;
        bool non_finite;
    };
    const std::vector<Line_Case> cases = {
        {" Sigma Den: Infinity", true},
        {"   1.2340       nan   5.6", true},
        {"   -nan  0.5", true},
        {"   NaN", true},
        {"  inf", true},
        {" -Inf ", true},
        {" +INF,", true},
        {" value=nan(0x7fc00000)", true},
        {"    Infinity281283011805184.0000 181168129441792.0000", true},
        {"  0.5000-Infinity", true},
        {"  12.5NaN", true},
        {" information about the run", false},
        {" the file job.inf was read", false},
        {" infinite_loop nanometres", false},
        {" Infinitely small", false},
        {" banana", false},
    };
    for (const Line_Case& c : cases)
        EXPECT_EQ(cut_fields::Holds_Non_Finite(c.line), c.non_finite) << c.line;
    EXPECT_EQ(cut_fields::Lines_Unsound("  1  2  3\n  1  *  3\n Rho: -nan\n ok\n"),
              (std::vector<std::string>{"  1  *  3", " Rho: -nan"}));
}

// Numbers written one against the other, where a field that a number filled left no blank
// before the next, are seen; a number alone, two parted by a sign (a negative number filling
// its field), a date, a time, a release's number and a file name are not.
TEST(Cut_Fields, NumbersRunTogetherAreSeen) {
    struct Line_Case {
        const char* line;
        bool run_together;
    };
    const std::vector<Line_Case> cases = {
        {"  U11 0.00688921807.375000 0.1", true},
        {"  171.00000161.00000", true},
        {" (1.25000.5)", true},
        {"  1.0E+05.25", true},
        {"   -1.500-2.250  0.78713-0.00247", false},
        {"  1.0E+05-2.5E-03", false},
        {"  0.5000 -1.2500  3.0E+05", false},
        {"  -12.5e-3, 4.", false},
        {" => Date: 01/02/2024  Time: 12:30:45.123", false},
        {" (Version 5.60 - Jan2015)", false},
        {"#VESTA_FORMAT_VERSION 3.5.4", false},
        {"   155.9   CPD RRRR   PbSO4 1.909A neutron data   8.8.89 12.03.2024", false},
        {"    _atom_site_adp_type              # Not in version 2.0.1", false},
        {" file job.v1.2.out, map x.1.5", false},
        {" 1.5(3) 2.25(10)", false},
    };
    for (const Line_Case& c : cases)
        EXPECT_EQ(cut_fields::Holds_Run_Together(c.line), c.run_together) << c.line;
    EXPECT_EQ(cut_fields::Lines_Unsound("  1.0  2.0\n  12.50012.5\n ok 1.5\n"),
              (std::vector<std::string>{"  12.50012.5"}));
}

TEST(Cut_Fields, BinaryBytesAreNoText) {
    EXPECT_TRUE(cut_fields::Is_Text("a map\n  1.0  2.0\r\n"));
    EXPECT_FALSE(cut_fields::Is_Text(std::string("ab\0cd", 5)));
}

}  // namespace
