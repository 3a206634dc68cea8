// The diffraction-pattern module: readers on files we write from the layouts and on the real
// GSAS files of the examples, the writers read back, and the tools against closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_reading.h"
#include "support/scratch_files.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// A scratch file holding the text, removed at the end of the test.
class Scratch_File {
  public:
    // The file keeps its own name (readers choose by its extension) in a folder of the process.
    Scratch_File(std::string_view name, const std::string& text)
        : path_(test_support::Scratch_Path("patterns") / std::string(name)) {
        // The name may carry folders of its own, such as sub/dir.x/name.dat, so the whole parent
        // path is created before the file. Opening a stream in a folder that is not there would
        // fail without a word and leave the reader nothing to open.
        fs::create_directories(path_.parent_path());
        // Binary mode keeps the bytes as given, which matters for the text with \r\n line ends
        // further down. The stream is a temporary, so it is flushed and closed at the end of this
        // statement, before a reader opens the path.
        std::ofstream(path_, std::ios::binary) << text;
    }
    // Just the file goes; the folders made for it stay behind.
    ~Scratch_File() { fs::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    fs::path path_;
};

// Goes through a real file because the readers take a path and quote its name in their messages.
// The default name pattern.dat is therefore part of several expected error texts below. The
// scratch file is gone when the record returns. A failure does not show in the result: callers
// look at DiffPattern_Error and DiffPattern_Error_Text straight after the call, before another
// read replaces them.
Diffraction_Pattern Read(const std::string& text, std::string_view mode,
                         std::string_view name = "pattern.dat") {
    Scratch_File file(name, text);
    Diffraction_Pattern p;
    Read_Pattern_File(file.path(), p, mode);
    return p;
}

// The arrays count from 1 to npts. Summing in double keeps whole counts exact, so the total can be
// compared with the integer sum known for the file.
double Total(const Diffraction_Pattern& p) {
    double s = 0;
    for (int i = 1; i <= p.npts; ++i) s += p.y(i);
    return s;
}

// Follows one record through a refused allocation, a good one and the partial releases. The steps
// build on each other: "graph" must leave the arrays that "data" then takes away, and x, y and nd
// must outlive both.
TEST(Pattern_Record, AllocationAndReleaseByMode) {
    Diffraction_Pattern p;
    Allocate_Pattern_Arrays(p, 0);
    EXPECT_TRUE(DiffPattern_Error);
    EXPECT_EQ(DiffPattern_Error_Text, " Attempt to allocate Diffraction_Pattern with 0-dimension");
    EXPECT_FALSE(p.y.allocated());
    // The refused call leaves the flag set. Clearing it by hand makes the ASSERT after the next
    // allocation speak for that allocation alone.
    Clear_DiffPattern_Error();
    Allocate_Pattern_Arrays(p, 4);
    ASSERT_FALSE(DiffPattern_Error);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.istat(i), 1);
    EXPECT_EQ(p.nd.size(), 4);
    Release_Pattern_Arrays(p, "dat");  // matches nothing
    EXPECT_TRUE(p.sigma.allocated());
    // The trailing blanks are deliberate: a mode padded with blanks must match like the bare word,
    // while "dat" above, a mere beginning of "data", must not.
    Release_Pattern_Arrays(p, "graph   ");
    EXPECT_FALSE(p.ycalc_given || p.ycalc_allocated || p.bgr_given || p.bgr_allocated);
    EXPECT_TRUE(p.sigma.allocated() && p.istat.allocated());
    Release_Pattern_Arrays(p, "data");
    EXPECT_FALSE(p.sigma.allocated() || p.istat.allocated() || p.istat_allocated);
    EXPECT_TRUE(p.x.allocated() && p.y.allocated() && p.nd.allocated());
}

// The real GSAS files of the examples, as a user names them, against the summaries made from
// the files themselves.
// A count above zero is one above the readers' zero, 1e-5; a value that is no number counts,
// for the check of finite values to name it.
TEST(Pattern_Counts, SomeCountAboveZero) {
    // Ordinary comparisons with a NaN are false, so a plain "count > 1e-5" would pass over it. The
    // last case pins down that such a value is counted all the same.
    const float nan = std::nanf("");
    const struct {
        std::vector<float> counts;
        bool some;
    } cases[] = {
        {{}, false},         {{0.0f, 0.0f}, false},   {{-7.0f, -0.5f}, false},
        {{1.0e-5f}, false},  {{0.0f, 1.1e-5f}, true}, {{-3.0f, 2.0f, -1.0f}, true},
        {{0.0f, nan}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Some_Count_Above_Zero(c.counts), c.some) << ::testing::PrintToString(c.counts);
}

TEST(Pattern_Files, RealGsasFilesReadCompletely) {
    struct Case {
        std::string file, mode;
        int npts;
        float first, last;
        // For the garnet file 3747416 / 623436 is about 6 counters per count, while FAP.XRA has
        // equal sums, as one counter a point gives. The ESD file has no counter numbers; its 0 is
        // a filler that the test does not read.
        double total, counter_total;  // sums of I and of I times its counter number
        bool esd;
    } cases[] = {
        {"garnet/garnet.raw", "GSAS", 2679, 24.0f, 157.9f, 623436, 3747416, false},
        {"fap/FAP.XRA", "gsas", 5753, 15.0f, 130.04f, 1827364, 1827364, false},
        {"lamno3/LaMnO3_50k.gsas", "GSAS", 3296, 3.0f, 167.75f, 1410261, 0, true},
    };
    for (const Case& c : cases) {
        Diffraction_Pattern p;
        // The lower-case "gsas" of one case shows that the mode is matched without regard to case.
        // EXAMPLES_DIR is a macro that the build has to supply as a string literal.
        Read_Pattern_File(std::string(EXAMPLES_DIR) + "/" + c.file, p, c.mode);
        ASSERT_FALSE(DiffPattern_Error) << c.file << ": " << DiffPattern_Error_Text;
        EXPECT_EQ(p.npts, c.npts) << c.file;
        EXPECT_NEAR(p.x(1), c.first, 1e-4) << c.file;
        EXPECT_NEAR(p.x(p.npts), c.last, 2e-3) << c.file;
        EXPECT_NEAR(p.xmax, c.last, 2e-3) << c.file;
        EXPECT_DOUBLE_EQ(Total(p), c.total) << c.file;
        EXPECT_EQ(p.data_kind, "constant_wavelength");
        // The text opens with a format number, two blanks and a dash, seven characters in all, and
        // then repeats the mode. Comparing the opening alone leaves the spelling of the mode out
        // of the check.
        EXPECT_EQ(p.instrument.substr(0, 7), " 12  - ");
        EXPECT_EQ(p.file_path.back(), '/');
        // Variances: I over its counter number for STD files, so that I^2 / variance sums to
        // the counts times counters; the squares of the given deviations (11 to 101) for ESD.
        if (c.esd) {
            for (int i = 1; i <= p.npts; ++i) {
                EXPECT_GE(p.sigma(i), 11.0f * 11.0f - 1.0f);
                EXPECT_LE(p.sigma(i), 101.0f * 101.0f + 1.0f);
            }
        } else {
            double weighted = 0;
            // Points without counts are left out: they would add nothing to the sum, and a
            // variance of zero there would turn the term into 0 / 0 and spoil the whole total.
            for (int i = 1; i <= p.npts; ++i)
                if (p.y(i) > 0) weighted += double(p.y(i)) * p.y(i) / p.sigma(i);
            EXPECT_NEAR(weighted, c.counter_total, 1e-6 * c.counter_total) << c.file;
        }
    }
}

// One two-bank text serves several modes, so the same numbers show what the mode alone decides:
// which bank is read, and whether its coefficients are times or angles. Smaller texts then cover
// counters, ALT bins and refusals.
TEST(Pattern_Files, GsasBanksLayoutsAndFailures) {
    // Two banks of time-of-flight STD data; the second is read for GSASTOF2.
    std::string tof = "Two banks\n";
    // The bank line gives the bank number, 20 points, 2 lines of data, and the start 1000 with the
    // step 5. Ten values of 8 columns fill each 80-column line, so two lines hold the 20 points.
    tof += "BANK 1 20 2 CONST 1000 5 0 0 STD\n";
    for (int l = 0; l < 2; ++l)
        tof += std::string(80, ' ').replace(0, 80,
                                            "     100     100     100     100     100     100     "
                                            "100     100     100     100") +
               "\n";
    tof += "BANK 2 20 2 CONST 2000 10 0 0 STD\n";
    for (int l = 0; l < 2; ++l)
        tof += "     200     200     200     200     200     200     200     200     200     200\n";
    // The digit at the end of the mode picks the bank by its number: 2 gives the start 2000 and
    // the step 10. Without a digit, as in the next read, the first bank is taken.
    Diffraction_Pattern p = Read(tof, "GSASTOF2");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.xmin, 2000.0f);
    EXPECT_EQ(p.step, 10.0f);
    EXPECT_EQ(p.y(20), 200.0f);
    EXPECT_EQ(p.data_kind, "neutrons_tof");
    EXPECT_EQ(p.scat_var, "TOF");
    EXPECT_EQ(p.instrument, " 12  - GSASTOF2");
    p = Read(tof, "GSASTOF");
    EXPECT_EQ(p.xmin, 1000.0f);
    // The same coefficients at constant wavelength are centidegrees.
    p = Read(tof, "GSAS");
    EXPECT_FLOAT_EQ(p.xmin, 10.0f);
    EXPECT_FLOAT_EQ(p.step, 0.05f);
    // A counter field of 0 counts as one counter; 2 halves the variance; short data keep zeros.
    p = Read("t\nBANK 1 12 2 CONST 1000 5 0 0\n 0   100 2   100\n", "GSAS");
    ASSERT_FALSE(DiffPattern_Error);
    EXPECT_EQ(p.sigma(1), 100.0f);
    EXPECT_EQ(p.sigma(2), 50.0f);
    EXPECT_EQ(p.y(3), 0.0f);
    // ALT data of RALF bins: four points give three, scaled by 1000 over the bin width / 32.
    std::string alt = "t\nBANK 1 4 1 RALF 3200 320 0 0 ALT\n";
    // Each triple takes 8 + 7 + 5 = 20 columns, so four fill one line. The gaps of 320, 320 and
    // 640 divided by 32 are widths of 10, 10 and 20. A count of 100 thus becomes 10000 in the
    // first bin and 5000 in the third, and the deviation of 10 there becomes 500, a variance of
    // 250000. The fourth position just closes the third bin.
    for (int pos : {3200, 3520, 3840, 4480}) {
        char triple[32];
        std::snprintf(triple, sizeof triple, "%8d%7.1f%5.1f", pos, 100.0, 10.0);
        alt += triple;
    }
    p = Read(alt + "\n", "GSASTOF");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 3);
    EXPECT_FLOAT_EQ(p.y(1), 100.0f * 1000.0f / 10.0f);
    EXPECT_FLOAT_EQ(p.y(3), 100.0f * 1000.0f / 20.0f);
    EXPECT_FLOAT_EQ(p.sigma(3), (10.0f * 1000.0f / 20.0f) * (10.0f * 1000.0f / 20.0f));
    struct Bad {
        std::string text, mode, message;
    } bad[] = {
        {"t\nno bank here\n", "GSAS", " => Error in the input GSAS-file: BANK not found!"},
        {tof, "GSASTOF3", " Error in Intensity file, BANK number:  3 not found!"},
        {"t\nBANK 1 0 0 CONST 1 1 0 0\n", "GSAS",
         " Error in Intensity file, check your instr parameter!"},
        {"t\nBANK 1 5 1 RALF 1 1 0 0 ESD\n1\n", "GSAS",
         " => Only BINTYP=CONST is allowed for ESD data"},
        {"t\nBANK 1 5 1 CONST 1 1 0 0 FXYE\n1\n", "GSAS",
         " => GSAS data of type FXYE cannot be read (STD, ESD or ALT)"},
    };
    // The record is dropped, since these cases are about the message. Comparing the full text also
    // keeps its leading blanks and wording fixed for code that shows or matches it.
    for (const Bad& b : bad) {
        Read(b.text, b.mode);
        EXPECT_TRUE(DiffPattern_Error) << b.message;
        EXPECT_EQ(DiffPattern_Error_Text, b.message);
    }
}

// Writes value + 1 to value + n, with a line break after each per_line numbers and one more at the
// end. When n is a multiple of per_line the text therefore ends in an empty line: Counts(10, 5)
// gives two lines of data and a third, empty one. Expected line numbers in the failure cases
// depend on this.
std::string Counts(int n, int per_line, float value = 10.0f) {
    std::ostringstream s;
    for (int i = 1; i <= n; ++i) s << value + static_cast<float>(i) << (i % per_line ? " " : "\n");
    s << "\n";
    return s.str();
}

TEST(Pattern_Files, FreeFormat) {
    // Start, step and end give the count: (20 - 10) / 0.05 + 1 = 201. The words after the third
    // number become the title. No deviations are given, so each variance is the size of its
    // intensity.
    Diffraction_Pattern p = Read("10.0 0.05 20.0 Sample A\n" + Counts(201, 7), "");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 201);
    EXPECT_EQ(p.title, "Sample A");
    EXPECT_EQ(p.xmax, 20.0f);
    EXPECT_EQ(p.sigma(7), p.y(7));
    EXPECT_EQ(p.instrument, "  0  - Free format");
    EXPECT_EQ(p.scat_var, "2theta");
    EXPECT_EQ(p.legend_x, "2theta(degrees)");
    // Comment keys, seven text lines, TOF by the range, a negative intensity's variance.
    std::string text = "! TITLE Run 5\n! TSAMP 4.5\n";
    // Seven lines of free text before the numbers is the most that is accepted. The same text with
    // one more line, "x", serves below as the case that goes over the limit.
    for (int k = 0; k < 7; ++k) text += "some text line\n";
    // The range holds (2000 - 1000) / 100 + 1 = 11 points. Counts starts from -20, so the first
    // intensity is -19 and its variance is 19. The title keeps the blank that follows the key
    // word.
    p = Read(text + "1000 100 2000\n" + Counts(11, 11, -20.0f), "");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.title, " Run 5");
    EXPECT_EQ(p.tsample, 4.5f);
    EXPECT_EQ(p.scat_var, "TOF");
    EXPECT_EQ(p.legend_x, "TOF(micro-seconds)");
    EXPECT_EQ(p.y(1), -19.0f);
    EXPECT_EQ(p.sigma(1), 19.0f);
    struct Bad {
        std::string text, message;
    } bad[] = {
        {"10 0 20\n1 2 3\n", " Error in Intensity file, Step value was zero!"},
        {"10 1e-7 20\n1 2 3\n", " Error in Intensity file, Step value was zero!"},
        {"10 0.1 10.9\n" + Counts(10, 10),
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
        {text + "x\n10 0.1 11\n" + Counts(11, 5),
         " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !"},
        {"10 0.1 11\n" + Counts(10, 5),
         " Error in Intensity file, Number of intensities values is wrong!! (line 4 of "
         "pattern.dat)"},
        {"10 0.1 11\n1 2 3 4 5 six 7 8 9 10 11\n",
         " The word six in line 2 of pattern.dat is not a number: 1 2 3 4 5 six 7 8 9 10 11"},
        {"! only comments\n", " End of file *.dat"},
    };
    for (const Bad& b : bad) {
        Read(b.text, "");
        EXPECT_EQ(DiffPattern_Error_Text, b.message) << b.text.substr(0, 20);
    }
    // Eleven points are accepted.
    p = Read("10 0.1 11\n" + Counts(11, 5), "");
    // The table above ended with a failure, so this also shows that a good read leaves the flag
    // down without any call to Clear_DiffPattern_Error.
    EXPECT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    // A name with directories in either separator style.
    Scratch_File file("sub/dir.x/name.dat", "10 0.1 11\n" + Counts(11, 5));
    // The mode is left to its default here. The folder name holds a dot as well, so splitting the
    // path must go by the last separator, and file_path must keep a slash at its end.
    Read_Pattern_File(file.path(), p);
    EXPECT_EQ(p.file_name, fs::path(file.path()).filename().string());
    EXPECT_EQ(p.file_path, fs::path(file.path()).parent_path().string() + "/");
}

// Checks that the writer and the reader agree on units: the record holds variances, the file holds
// deviations. The second half feeds the reader a hand-written header whose INTER line asks for a
// new step.
TEST(Pattern_Files, XYSigmaRoundTripAndResampling) {
    Diffraction_Pattern p;
    // 51 points from 10.0 by 0.02 end at 11.0. Allocation fixes the size alone, so the title, the
    // step and the limits that the writer uses are filled in by hand.
    Allocate_Pattern_Arrays(p, 51);
    p.title = "round trip";
    p.scat_var = "2theta";
    p.constant_step = true;
    p.step = 0.02f;
    p.xmin = 10.0f;
    for (int i = 1; i <= 51; ++i) {
        p.x(i) = 10.0f + 0.02f * static_cast<float>(i - 1);
        p.y(i) = 100.0f + static_cast<float>(i * i);
        p.sigma(i) = p.y(i);
    }
    p.xmax = p.x(51);
    const auto path = test_support::Scratch_Path("xys_written.xy");
    Write_XYSigma_Pattern(path.string(), p);
    ASSERT_FALSE(DiffPattern_Error);
    Diffraction_Pattern q;
    Read_Pattern_File(path.string(), q, "xysigma");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(q.instrument, " 10  - xysigma");
    EXPECT_EQ(q.npts, 51);
    EXPECT_TRUE(q.constant_step);
    EXPECT_NEAR(q.step, 0.02f, 1e-6f);
    for (int i = 1; i <= 51; i += 10) {
        EXPECT_NEAR(q.x(i), p.x(i), 1e-5f);
        EXPECT_NEAR(q.y(i), p.y(i), 1e-5f * p.y(i));
        EXPECT_NEAR(q.sigma(i), p.sigma(i), 1e-4f * p.sigma(i));  // sigma^2 from 5 decimals
    }
    std::ifstream in(path);
    std::string line;
    // INTER is the sixth line of the header, after XYDATA, TITLE, COND, FILE and TEMP, so the
    // sixth getline leaves it in line. Its code 2 with the step 0.02 is what the writer puts there
    // for a constant step.
    for (int k = 0; k < 6; ++k) std::getline(in, line);
    EXPECT_EQ(line,
              "INTER   1.0000  1.0000  2 0.02000 <- internal multipliers for X, Y-Sigma, Interpol, "
              "StepIn");
    fs::remove(path);
    // Code 1 resamples a straight line exactly; zero sigmas give |y|.
    std::string text = "XYDATA\nTITLE lines\nCOND: x\nFILE: x\nTEMP 12.5\nINTER 1.0 1.0 1 0.04\n";
    // 41 points from 10.00 to 10.80 rise by 2 a step. On the new step of 0.04 that makes 21 points
    // rising by 4, which is what the loop over q expects. Interpolation cannot bend a straight
    // line, so any difference is rounding alone.
    for (int i = 0; i < 41; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "%8.3f %10.3f 0.0\n", 10.0 + 0.02 * i, 50.0 + 2.0 * i);
        text += row;
    }
    q = Read(text, "XYSIGMA");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(q.npts, 21);
    EXPECT_FLOAT_EQ(q.step, 0.04f);
    EXPECT_EQ(q.tsample, 12.5f);
    for (int i = 1; i <= q.npts; ++i) {
        EXPECT_NEAR(q.y(i), 50.0f + 4.0f * static_cast<float>(i - 1), 1e-3f);
        EXPECT_NEAR(q.sigma(i), q.y(i), 1e-3f);
    }
}

// Plain X,Y files keep their first point, need two numbers a line and positions that run one
// way; a wholly decreasing scan is turned round.
TEST(Pattern_Files, XYSigmaPlainPointsAndDamagedLines) {
    // With no header the first line is data already. Losing it as a title would leave two points
    // and a start of 20.02.
    Diffraction_Pattern p = Read("20.0 49\n20.02 51\n20.04 60\n", "XYSIGMA");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    ASSERT_EQ(p.npts, 3);
    EXPECT_EQ(p.x(1), 20.0f);
    EXPECT_EQ(p.y(1), 49.0f);
    // Turning the scan round must move the columns together. The first line, 10.4 9 3, ends up as
    // point 3 with the variance 3 * 3 = 9, and the last line becomes point 1.
    p = Read("10.4 9 3\n10.3 8 2\n10.2 7 2\n", "XYSIGMA");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.x(1), 10.2f);
    EXPECT_EQ(p.y(1), 7.0f);
    EXPECT_EQ(p.sigma(3), 9.0f);
    // A cut last line is dropped.
    p = Read("10.0 5\n10.1 6\n10.2\n", "XYSIGMA");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 2);
    // The short line that is dropped at the end of a file is an error here, because good points
    // follow it and leaving it out would hide a gap.
    Read("10.0 5\n10.1 6\n10.2\n10.3 8\n", "XYSIGMA");
    EXPECT_EQ(DiffPattern_Error_Text,
              " Error in Intensity file: a line holds fewer than two numbers, line 3");
    // A decimal comma must not be read as 20 followed by 00, which would give a believable but
    // wrong pattern. The whole word is refused and quoted together with its line.
    Read("20,00 39\n20,02 41\n20,04 45\n", "XYSIGMA");
    EXPECT_EQ(DiffPattern_Error_Text,
              " The word 20,00 in line 1 of pattern.dat is not a number: 20,00 39");
    Read("title\n10.0 5\n10.1 6\n10.05 7\n", "XYSIGMA");
    EXPECT_EQ(DiffPattern_Error_Text,
              " Error in Intensity file: the positions do not increase, line 4");
}

// XRDML elements are found by name: namespace prefixes, attributes in any order, text over
// several lines, <counts> as the data element, the first of several scans.
TEST(Pattern_Files, XrdmlElementsByName) {
    const std::string xrdml =
        "<x:xrdMeasurements xmlns:x=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
        "<x:kAlpha1 unit=\"Angstrom\">1.5405980</x:kAlpha1><x:kAlpha2 unit=\"Angstrom\">1.5444260"
        "</x:kAlpha2>\n<x:kBeta unit=\"Angstrom\">1.3922500</x:kBeta>\n"
        "<x:ratioKAlpha2KAlpha1>0.5000</x:ratioKAlpha2KAlpha1>\n<x:scan appendNumber=\"0\">\n"
        "<x:positions unit=\"deg\"\n axis=\"2Theta\"><x:startPosition>\n10.0\n</x:startPosition>\n"
        "<x:endPosition>10.3</x:endPosition></x:positions>\n<x:counts unit=\"counts\">1 2\n3 4"
        "</x:counts>\n</x:scan>\n<x:scan appendNumber=\"1\"><x:positions axis=\"2Theta\">"
        "<x:startPosition>20</x:startPosition><x:endPosition>21</x:endPosition></x:positions>"
        "<x:counts>7 8</x:counts></x:scan>\n</x:xrdMeasurements>\n";
    // The four counts of the first scan give the step (10.3 - 10.0) / 3 = 0.1, so point 4 lies at
    // 10.3. Running on into the second scan would give six points instead.
    Diffraction_Pattern p = Read(xrdml, "PANALYTICAL", "scan.xrdml");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    ASSERT_EQ(p.npts, 4);
    EXPECT_EQ(p.xmin, 10.0f);
    EXPECT_FLOAT_EQ(p.x(4), 10.3f);
    EXPECT_EQ(p.y(4), 4.0f);
    EXPECT_FLOAT_EQ(p.wavelengths(2), 1.544426f);
    std::string comma = xrdml;
    comma.replace(comma.find("\n10.0\n"), 6, "10,0");
    Read(comma, "PANALYTICAL", "scan.xrdml");
    EXPECT_EQ(DiffPattern_Error_Text,
              " The word 10,0 in line 7 of scan.xrdml is not a number: "
              "axis=\"2Theta\"><x:startPosition>10,0</x:startPosition>");
}

TEST(Pattern_Files, SocabimUxd) {
    const std::string head = "_START=10.0\n_STEPSIZE=0.02\n_STEPTIME=2.0\n";
    // Six steps are declared and three pairs follow. The record takes the three that are there;
    // more intensities than declared, the last case of the table below, is an error instead.
    Diffraction_Pattern p = Read(
        head + "_STEPCOUNT=6\n_2THETACOUNTS\n  10.00  50\n  10.02  60\n  10.04  70\n", "SOCABIM");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 3);
    EXPECT_FLOAT_EQ(p.x(3), 10.04f);
    EXPECT_EQ(p.sigma(1), 50.0f);
    Read("_START=10.0\n_STEPSIZE=0\n_COUNTS\n5 7 9\n", "SOCABIM");
    EXPECT_EQ(DiffPattern_Error_Text,
              " Error on Socabim UXD Intensity file: line 2, _STEPSIZE must be positive");
    p = Read(head + "_CPS\n50 60 70 80 90\n100 110 120 130 140\n", "SOCABIM");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 10);
    EXPECT_EQ(p.sigma(1), 25.0f);  // a rate of 50 over 2 s
    // Without _STEPCOUNT the arrays are sized by the grid: (160 - 10) / 0.02 + 1 = 7501. npts is
    // the number of values that were read, so here y.size() and npts differ and loops must run to
    // npts.
    EXPECT_EQ(p.y.size(), 7501);  // sized for a grid reaching 160 degrees
    {
        // A file whose lines can hold the grid gets it whole: 1000 lines of 16 characters hold
        // up to 8000 numbers.
        std::string many = head + "_COUNTS\n";
        for (int i = 0; i < 1000; ++i) many += "10              \n";
        p = Read(many, "SOCABIM");
        ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
        EXPECT_EQ(p.npts, 1000);
        EXPECT_EQ(p.y.size(), 7501);
    }
    // TAB separates: "2;3" is a number written wrong, and text ends the data.
    Read(head + "_COUNTS\n1\t2;3\n4\t5;6\n", "SOCABIM");
    EXPECT_EQ(DiffPattern_Error_Text,
              " The word 2;3 in line 5 of pattern.dat is not a number: 1\t2;3");
    // The word "end" closes the data, but the 3 in front of it on the same line is kept, which
    // makes three points.
    p = Read(head + "_COUNTS\n1\t2\n3\tend\n", "SOCABIM");
    EXPECT_EQ(p.npts, 3);
    p = Read(head + "_COUNTS\n1;2\n3;4\n", "SOCABIM");
    EXPECT_EQ(p.npts, 4);
    EXPECT_EQ(p.y(4), 4.0f);
    // Keys are matched in upper case, so "_start" and "_counts" are not found at all. A file with
    // _START but neither a step size nor a step count has no grid and therefore no points.
    struct Bad {
        std::string text, message;
    } bad[] = {
        {"_start=10\n_counts\n1\n",
         " Error on Socabim UXD Intensity file, check your mode parameter!"},
        {"_START=10\n_STEPCOUNT=5\n_COUNTS\n",
         " Error on Socabim UXD Intensity file, check your instr parameter!"},
        {"_START=10\n_COUNTS\n1\n", " Error in Intensity file, Number of points negative or zero!"},
        {"_START=10\n_STEPSIZE=0,015592\n_COUNTS\n1\n",
         " The word 0,015592 in line 2 of pattern.dat is not a number: _STEPSIZE=0,015592"},
        {"_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=2\n_COUNTS\n1 2 3\n",
         " Error on Socabim UXD Intensity file: more intensities than the 2 points declared, line "
         "5"},
    };
    for (const Bad& b : bad) {
        Read(b.text, "SOCABIM");
        EXPECT_EQ(DiffPattern_Error_Text, b.message);
    }
}

TEST(Pattern_Files, PanalyticalExports) {
    std::string csv =
        "Title 1,my scan\nK-Alpha1 wavelength,1.5406\nData angle range,10.0,10.1\n"
        "Scan step size,0.05\nNo. of points,5\n[Scan points]\nAngle,Intensity\n"
        "10.00,100\n10.05,-50\n10.10 70\n";
    // Five points are declared and three rows follow, and the third row uses a blank where the
    // others have a comma. The positions are taken from the rows, and the pattern is not marked as
    // having a constant step. The variance of -50 is 50.
    Diffraction_Pattern p = Read(csv, "PANALYTICAL", "scan.csv");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 3);
    EXPECT_FALSE(p.constant_step);
    EXPECT_FLOAT_EQ(p.wavelengths(1), 1.5406f);
    EXPECT_EQ(p.sigma(2), 50.0f);
    EXPECT_FLOAT_EQ(p.x(3), 10.1f);
    EXPECT_EQ(p.instrument, " 13  - PANALYTICAL");
    // UDF: trunc((xmax - xmin) / step + 1.2) points, eight a line in F8.0 fields.
    std::string udf =
        "title line\nDataAngleRange,    5.0000,    5.2000,/\nScanStepSize,    0.0200,/\nRawScan\n";
    udf += "     100,     101,     102,     103,     104,     105,     106,     107,\n";
    udf += "     108,     109,     110\n";
    // (5.2 - 5.0) / 0.02 + 1.2 is 11.2, cut to 11 points: eight on the first line and three on the
    // second. The last number has no comma behind it and must still be read.
    p = Read(udf, "PANALYTICAL", "scan.udf");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 11);
    EXPECT_EQ(p.y(11), 110.0f);
    EXPECT_FLOAT_EQ(p.x(11), 5.2f);
    // JCAMP: three implied decimals in a field without a point.
    std::string jcp =
        "title\n## FIRSTX= 10.0\n## LASTX= 10.18\n## DELTAX= 0.02\n## NPOINTS= 7\n"
        "## XYDATA= X++<Y..Y>\n"
        "   10.000      12345    12345.0        1.0        2.0        3.0\n"
        "   10.100        4.0        5.0        6.0        7.0        8.0\n## END=\n";
    // "12345" without a point is taken as 12.345, while "12345.0" stays as written. The two lines
    // hold ten values, but NPOINTS stops the reading at seven. Point 7 then lies at 10 + 6 * 0.02
    // = 10.12, while xmax keeps the declared LASTX of 10.18.
    p = Read(jcp, "PANALYTICAL", "scan.jcp");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 7);
    EXPECT_FLOAT_EQ(p.y(1), 12.345f);
    EXPECT_FLOAT_EQ(p.y(2), 12345.0f);
    EXPECT_FLOAT_EQ(p.x(7), 10.12f);
    EXPECT_FLOAT_EQ(p.xmax, 10.18f);
    // With no XYDATA section there is nothing to read, and the declared number of points must not
    // pass for a pattern of zeros.
    Read("title\n## NPOINTS= 7\n## END=\n", "PANALYTICAL", "scan.jcp");
    EXPECT_TRUE(DiffPattern_Error);
    std::string xrdml =
        "<xrdMeasurements>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
        "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n<kBeta "
        "unit=\"Angstrom\">1.3922500</kBeta>\n"
        "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
        "<positions axis=\"Omega\" "
        "unit=\"deg\">\n<startPosition>1.0</startPosition>\n</positions>\n"
        "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n"
        "<endPosition>10.08</endPosition>\n</positions>\n"
        "<intensities unit=\"counts\">5 6 7 8 9</intensities>\n";
    // The Omega block comes first and starts at 1.0; the reader has to pass over it and take the
    // 2Theta block. Slots 1 and 2 of wavelengths hold the two alpha lines, and the beta line goes
    // to slot 4, not 3.
    p = Read(xrdml, "PANALYTICAL", "scan.xrdml");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 5);
    EXPECT_FLOAT_EQ(p.xmin, 10.0f);
    EXPECT_NEAR(p.step, 0.02f, 1e-6f);  // (10.08 - 10.0) / 4 in single precision
    EXPECT_FLOAT_EQ(p.wavelengths(4), 1.39225f);
    EXPECT_EQ(p.y(5), 9.0f);
    Read(xrdml, "PANALYTICAL", "scan.xy");
    EXPECT_TRUE(DiffPattern_Error);  // no reader for the extension: said, not a silent empty read
}

TEST(Pattern_Writers, FreeAndMonitorLayouts) {
    Diffraction_Pattern p;
    Allocate_Pattern_Arrays(p, 25);
    // The limits agree with the size: 10 + 24 * 0.5 = 22. The writers take these fields from the
    // record, so they have to be set along with y and sigma.
    p.title = "written";
    p.xmin = 10.0f, p.step = 0.5f, p.xmax = 22.0f;
    for (int i = 1; i <= 25; ++i) p.y(i) = static_cast<float>(i), p.sigma(i) = 4.0f;
    p.y(1) = 12.5f, p.y(2) = -12.5f;
    p.ymax = 25.0f;
    const auto path = test_support::Scratch_Path("free_written.dat");
    Write_Free_Pattern(path.string(), p);
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    // One header line and 25 intensities at ten a line make four lines. The first two values check
    // the rounding to whole numbers: 12.5 becomes 13 and -12.5 becomes -13, away from zero, where
    // rounding to even would give 12.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "      10.000000       0.500000      22.000000  written");
    EXPECT_EQ(lines[1].substr(0, 16), "      13     -13");
    EXPECT_EQ(lines[3], "      21      22      23      24      25");
    // The field is raised by hand while the intensities stay at 25 or below, so the warning
    // expected below follows from ymax and not from the points.
    p.ymax = 1.5e9f;
    Write_Monitor_Pattern(path.string(), p, true);
    EXPECT_TRUE(DiffPattern_Error);
    lines.clear();
    {
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    fs::remove(path);
    // Although the error flag is set, the file is complete: six head lines, four lines of
    // intensities and four of deviations. The deviations thus start at index 6 + 4 = 10.
    ASSERT_EQ(lines.size(), 6u + 4u + 4u);
    EXPECT_EQ(lines[3].substr(0, 10), "!  Warning");
    EXPECT_EQ(lines[4], "    25      0.000     0.000    1               0.0               0.0");
    EXPECT_EQ(lines[10].substr(0, 14), "          2.00");  // sqrt of a variance of 4
}

// Each tool is run on a made-up curve whose answer can be worked out by hand. The record f is used
// twice, first for the stripping and then, with new intensities, for the search for noisy points.
TEST(Pattern_Tools, BackgroundsPeakWidthStrippingAndNoisyPoints) {
    Diffraction_Pattern p;
    Allocate_Pattern_Arrays(p, 31);
    p.constant_step = true, p.xmin = 0.0f, p.step = 1.0f, p.xmax = 30.0f;
    // Point i lies at x = i - 1. The -1 in bgr marks points that the fill has not touched, which
    // is how the check at point 31 can tell.
    for (int i = 1; i <= 31; ++i) p.x(i) = static_cast<float>(i - 1), p.bgr(i) = -1.0f;
    Array<float, 1> v(3), pos(3);
    // Outside the two positions the nearest value is held: 100 at x = 0 and 200 at x = 29. Between
    // them the line is followed, so point 16 at x = 15 gets 150.
    pos(1) = 10, v(1) = 100, pos(2) = 20, v(2) = 200;
    Fill_Background_Linear(p, v, pos, 2);
    EXPECT_EQ(p.bgr(1), 100.0f);
    EXPECT_EQ(p.bgr(11), 100.0f);
    EXPECT_FLOAT_EQ(p.bgr(16), 150.0f);
    EXPECT_EQ(p.bgr(30), 200.0f);
    EXPECT_EQ(p.bgr(31), -1.0f);  // the point at xmax has no position above it
    Array<float, 1> c(2);
    c(1) = 50, c(2) = 10;
    // Point 21 lies at x = 20, the origin given to the polynomial, where the linear term vanishes
    // and the first coefficient, 50, remains.
    Fill_Background_Polynomial(p, 20.0f, c, 2);
    EXPECT_FLOAT_EQ(p.bgr(21), 50.0f);
    // A sampled Gaussian: the width within one step of 2 sqrt(2 ln 2) sigma; a triangle exactly.
    Diffraction_Pattern g;
    Allocate_Pattern_Arrays(g, 201);
    const float s = 0.3f;
    for (int i = 1; i <= 201; ++i) {
        g.x(i) = 9.0f + 0.01f * static_cast<float>(i - 1);
        g.y(i) = 10.0f + 100.0f * std::exp(-0.5f * std::pow((g.x(i) - 10.0f) / s, 2.0f));
    }
    // The height 110 is the top including the background of 10, so the width is taken at 60. The
    // expected value is 2.3548 * 0.3 = 0.706, and the tolerance is the step of 0.01.
    EXPECT_NEAR(Get_Peak_FWHM(g, 10.0f, 110.0f, 10.0f, 1.0f), 2.3548f * s, 0.01f);
    for (int i = 1; i <= 201; ++i)
        g.y(i) = std::max(0.0f, 100.0f - 250.0f * std::fabs(g.x(i) - 10.0f));
    // The triangle falls by 250 per unit, so it reaches half of 100 at 50 / 250 = 0.2 on either
    // side, a width of 0.4. Its sides are straight, so interpolating between points adds no error
    // of its own and the tolerance can be tight.
    EXPECT_NEAR(Get_Peak_FWHM(g, 10.0f, 100.0f, 0.0f), 0.4f, 1e-4f);
    Diffraction_Pattern empty;
    EXPECT_EQ(Get_Peak_FWHM(empty, 1.0f, 1.0f, 0.0f), -1.0f);
    EXPECT_TRUE(DiffPattern_Error);
    // Stripping keeps a flat pattern and never exceeds the data.
    Diffraction_Pattern f;
    Allocate_Pattern_Arrays(f, 100);
    for (int i = 1; i <= 100; ++i)
        f.x(i) = static_cast<float>(i), f.y(i) = 50.0f + (i == 50 ? 400.0f : 0.0f);
    f.xmin = 1, f.xmax = 100;
    Estimate_Background_Stripping(f, 20, 3);
    // The empty pattern above left the error flag set, so this also shows that the flag has been
    // reset since then.
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    for (int i = 1; i <= 100; ++i) EXPECT_LE(f.bgr(i), f.y(i));
    EXPECT_FLOAT_EQ(f.bgr(10), 50.0f);
    // The data stand at 450 in point 50. A background still close to 50 there shows that the spike
    // was cut away and not followed.
    EXPECT_LT(f.bgr(50), 60.0f);
    // One spike on a noisy flat background is one noisy point, replaced by its neighbours' mean.
    for (int i = 1; i <= 100; ++i) f.y(i) = 100.0f + static_cast<float>((i * 7) % 5);
    f.y(40) = 400.0f;
    int count = 0;
    Find_Noisy_Points(f, count, true);
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(f.y(40), 0.5f * (f.y(39) + f.y(41)));
    // The search leaves its report in the working directory, not in the scratch folder, so it is
    // read from there and removed by hand.
    std::ifstream report("NoisyPoints.inf");
    std::string line, last;
    while (std::getline(report, line)) last = line;
    EXPECT_EQ(last, " => Only one noisy point was found for this Pattern!");
    fs::remove("NoisyPoints.inf");
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Writes pairs of an integer and a value in fixed columns for readers that cut lines by position.
// A number wider than its field is printed in full and would push the columns after it out of
// place, so the widths have to suit the values.
std::string Fixed(std::initializer_list<std::pair<int, float>> pairs, int count_width,
                  int value_width, int decimals = 0) {
    std::string line;
    char buf[32];
    for (const auto& [c, v] : pairs) {
        std::snprintf(buf, sizeof buf, "%*d%*.*f", count_width, c, value_width, decimals,
                      double(v));
        line += buf;
    }
    return line + "\n";
}

// Writes ten values rising by 1 from first. Points within a line differ, so a reader that is off
// by one column or one point gives a wrong number, not the same one by chance.
std::string Ten_Values(float first, int width = 8, int decimals = 1) {
    std::string line;
    char buf[32];
    for (int k = 0; k < 10; ++k) {
        std::snprintf(buf, sizeof buf, "%*.*f", width, decimals,
                      double(first + static_cast<float>(k)));
        line += buf;
    }
    return line + "\n";
}

// Takes the fixed-column formats in turn, each with a valid text and most with a broken variant of
// it. Modes that share a layout, such as M3T with X52 and DMC with HRPT, are given the same text.
TEST(Pattern_Files, InstrumentLayouts) {
    // M3T: counters 0 and 4 give |y| and y / 4; a file ending right after its data fails.
    char header[160];
    std::snprintf(header, sizeof header, "%13.0f%10s%8.3f%45s%9.3f%9.3f%9.3f%9.3f\n", 5000.0, "",
                  20.0, "", 0.1, 300.0, 0.0, 295.5);
    std::string m3t = "x\ntitle one\ntitle two\n" + std::string(header) + "  12\n" +
                      Fixed({{0, -50},
                             {4, 400},
                             {1, 10},
                             {1, 10},
                             {1, 10},
                             {1, 10},
                             {1, 10},
                             {1, 10},
                             {1, 10},
                             {1, 10}},
                            2, 8) +
                      Fixed({{1, 5}, {1, 6}}, 2, 8);
    Diffraction_Pattern p = Read(m3t + "end\n", "M3T");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.title, "title one title two");
    EXPECT_EQ(p.sigma(1), 50.0f);
    EXPECT_EQ(p.sigma(2), 100.0f);
    EXPECT_FLOAT_EQ(p.xmax, 21.1f);
    EXPECT_FLOAT_EQ(p.tsample, 295.5f);
    EXPECT_EQ(p.monitor, 5000.0f);
    EXPECT_EQ(p.instrument, "  3  - M3T");
    Read(m3t, "X52");
    EXPECT_EQ(DiffPattern_Error_Text,
              " Error in Intensity file, check your instr parameter! (line 7 of pattern.dat)");
    // B73: the variance is the intensity times the monitor ratio when both monitors exceed 1.
    std::string b73 =
        "B73 title\nl2\nl3\n  ! comment\n3 10.0 12.0 0 2000 1000\n10 0.5 11\n100 200 300\n";
    // The monitors 2000 and 1000 have the ratio 2, so the intensity 200 gets the variance 400.
    // Three points by 0.5 end at 11.0.
    p = Read(b73, "B73");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.sigma(2), 400.0f);
    EXPECT_EQ(p.xmax, 11.0f);
    // Here a line of deviations follows, and a monitor of 1 switches the scaling off. The
    // deviation 0.002 is squared to 4e-6, but 0.0005 is too small to keep and its variance becomes
    // 1.
    p = Read("t\nl2\nl3\n3 0 0 1 1 1000\n10 0.5 11\n100 200 300\n0.0005 0.002 3\n", "B73");
    EXPECT_EQ(p.sigma(1), 1.0f);
    EXPECT_FLOAT_EQ(p.sigma(2), 4e-6f);
    // DMC: 20 points accepted, 19 refused; without sigmas the variance is |y|.
    std::string dmc = "DMC title\nline 2\n10 0.5 19.5\n" + Ten_Values(-5.0f) + Ten_Values(100.0f);
    p = Read(dmc, "DMC");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 20);
    EXPECT_FLOAT_EQ(p.sigma(1), 5.0f);
    p = Read(dmc + Ten_Values(1.0f) + Ten_Values(2.0f), "HRPT");
    EXPECT_FLOAT_EQ(p.sigma(11), 4.0f);
    Read(dmc + Ten_Values(1.0f), "DMC");
    EXPECT_EQ(DiffPattern_Error_Text,
              " Error in Intensity file (sigmas), check your instr parameter! (line 6 of "
              "pattern.dat)");
    Read("t\nl\n10 0.5 19.0\n" + Ten_Values(1.0f), "DMC");
    EXPECT_EQ(DiffPattern_Error_Text, " Number of points too low! check your instr parameter!");
    // NLS: 5, 0.01, 6.00 gives 101 points from 11 blocks; a sigma of 0 stays at point 1 only.
    std::string nls = "! comment\n5 0.01 6.00\n";
    // Ten_Values rises by 1, so the deviations of the first block are 0, 1, 2 and on to 9, and the
    // first three variances are 0, 1 and 4. The later blocks start at 2.
    for (int b = 0; b < 11; ++b) nls += Ten_Values(100.0f) + Ten_Values(b == 0 ? 0.0f : 2.0f);
    p = Read(nls, "NLS");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 101);
    EXPECT_EQ(p.title, "! comment");
    EXPECT_EQ(p.sigma(1), 0.0f);  // a deviation of 0 at point 1 stays
    EXPECT_EQ(p.sigma(2), 1.0f);  // at point 2 it is below 1e-5 and becomes 1
    EXPECT_EQ(p.sigma(3), 4.0f);
    // K7R: the end marker on data line 5 leaves 30 points; a marker on line 2 leaves none.
    std::string k7r =
        "K7R title\n" + std::string(16, ' ') + "   0.100\n  10.000\n    1000     500\n";
    for (int l = 0; l < 4; ++l)
        k7r += Fixed(
            {{2, 100}, {1, 50}, {0, 20}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, 2,
            6);
    p = Read(k7r + Fixed({{1, -1000}}, 2, 6), "K7R");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    // Four lines hold 40 points, but the line just before the end mark is dropped too, which
    // leaves 30. The last one lies at 10 + 29 * 0.1 = 12.9.
    EXPECT_EQ(p.npts, 30);
    EXPECT_FLOAT_EQ(p.xmax, 12.9f);
    EXPECT_FLOAT_EQ(p.sigma(1), 100.0f);  // 100 x (1000 / 500) / 2 counters
    EXPECT_FLOAT_EQ(p.sigma(3), 40.0f);   // 0 counters count as 1
    std::string early = "K7R title\n" + std::string(16, ' ') +
                        "   0.100\n  10.000\n    1000     500\n" + Fixed({{1, 5}}, 2, 6) +
                        Fixed({{1, -1000}}, 2, 6);
    Read(early, "K7R");
    EXPECT_TRUE(DiffPattern_Error);
    // The old layout has no title, so the reader supplies one. Point 11 has 33 counts from 3
    // counters, which gives the variance 11.
    p = Read(
        "10 0.1 11.0\n" +
            Fixed({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}},
                  2, 6) +
            Fixed({{3, 33}}, 2, 6),
        "K7ROLD");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 11);
    EXPECT_EQ(p.title, " No title: data format -> old K7R");
    EXPECT_FLOAT_EQ(p.sigma(11), 11.0f);
    // Variable counting times: 1 s and 3 s with 100 and 300 counts both become 200 at 2 s.
    p = Read("title\n2\n3\n4\n10.0 0.05 10.05\n    1.       100    3.       300\n", "TIMEVARIABLE");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(p.npts, 2);
    EXPECT_FLOAT_EQ(p.y(1), 200.0f);
    EXPECT_FLOAT_EQ(p.y(2), 200.0f);
    EXPECT_FLOAT_EQ(p.sigma(2), 200.0f);
    Read("title\n2\n3\n4\n10.0 0.05 10.05\n    0.       100    3.       300\n", "TIMEVARIABLE");
    EXPECT_EQ(DiffPattern_Error_Text,
              " Zero time in *.DAT");  // texts are kept without trailing blanks
}

TEST(Pattern_Files, MultiBankFilesAndAverages) {
    std::string isis = "three banks\nfac_y 1.0\n";
    for (int b = 1; b <= 3; ++b) {
        isis += "BANK " + std::to_string(b) + "\n";
        for (int i = 0; i < 4; ++i)
            isis += std::to_string(1000 * b + 10 * i) + " " + std::to_string(100 + i) + " 2.0\n";
    }
    Scratch_File file("banks.dat", isis);
    std::vector<Diffraction_Pattern> list(7);
    // n works both ways: it goes in as the number of records asked for and comes back as the
    // number of banks found. Asking for 7 when there are 3 is accepted; asking for 2 below is an
    // error.
    int n = 7;
    Read_Multiple_Patterns(file.path(), list, n, "isis");
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(list[2].npts, 4);
    EXPECT_EQ(list[2].xmin, 3000.0f);
    EXPECT_EQ(list[2].step, 10.0f);
    EXPECT_EQ(list[1].title, "three banks");
    EXPECT_EQ(list[0].sigma(1), 4.0f);
    // The seventh record received no bank and still has its scat_var set, so that field alone does
    // not show whether a record was filled.
    EXPECT_EQ(list[6].scat_var, "TOF");
    n = 2;
    Read_Multiple_Patterns(file.path(), list, n, "ISIS");
    EXPECT_EQ(DiffPattern_Error_Text,
              " Error in Intensity file, wrong number of patterns ! (3 banks in banks.dat)");
    // Two identical patterns average to themselves with nd 2 and half the variance.
    Diffraction_Pattern a;
    Allocate_Pattern_Arrays(a, 11);
    for (int i = 1; i <= 11; ++i)
        a.x(i) = 10.0f + 0.1f * static_cast<float>(i - 1), a.y(i) = 50.0f + static_cast<float>(i),
        a.sigma(i) = 8.0f;
    // The limits, the step and the highest intensity are not worked out by the allocation, and the
    // averaging needs them to lay out its grid. ymax comes back as the monitor of the average.
    a.xmin = 10.0f, a.xmax = a.x(11), a.step = 0.1f, a.ymax = a.y(11);
    const std::vector<Diffraction_Pattern> two = {a, a};
    const bool both[] = {true, true};
    Diffraction_Pattern avg;
    // The flags in both choose which of the two patterns take part. Each point then has two
    // contributions, and the variance of the mean is (8 + 8) / 4 = 4.
    Average_Patterns_On_Grid(two, 2, both, avg);
    ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
    ASSERT_EQ(avg.npts, 11);
    for (int i = 1; i <= 11; ++i) {
        EXPECT_NEAR(avg.y(i), a.y(i), 1e-3f);
        EXPECT_EQ(avg.nd(i), 2);
        EXPECT_FLOAT_EQ(avg.sigma(i), 4.0f);
    }
    EXPECT_EQ(avg.monitor, a.ymax);
}

// Counts of 30 points, the last of which is the largest or the smallest of them all, written in
// the layout of each format; every reader that fills a record by mode takes its extremes over
// all the points, the last included.
std::vector<float> Counts_Ending_In(float last) {
    std::vector<float> counts;
    // 37 * i modulo 200 scatters these 29 counts within 100 to 299, starting at 100. A last count
    // of 1000 or 5 is then the sole highest or lowest, and a loop that stops one point early gives
    // a wrong extreme.
    for (int i = 0; i < 29; ++i) counts.push_back(static_cast<float>(100 + (37 * i) % 200));
    counts.push_back(last);
    return counts;
}

// The format must take exactly one double. The separator goes between numbers and not after the
// last one on a line; fixed-column layouts pass an empty one and let the field width keep the
// numbers apart.
std::string Joined(const std::vector<float>& counts, int per_line, const char* format,
                   const char* separator = " ") {
    std::string text;
    char buf[64];
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::snprintf(buf, sizeof buf, format, double(counts[i]));
        text += buf;
        text += (i + 1) % static_cast<std::size_t>(per_line) == 0 || i + 1 == counts.size()
                    ? "\n"
                    : separator;
    }
    return text;
}

// Pairs of a counter of one and a count, ten a line, in fields of 2 and `width` columns.
std::string Counter_Pairs(const std::vector<float>& counts, int width) {
    std::string text;
    char buf[32];
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%2d%*.0f", 1, width, double(counts[i]));
        text += buf;
        if ((i + 1) % 10 == 0 || i + 1 == counts.size()) text += "\n";
    }
    return text;
}

std::string M3T_Text(const std::vector<float>& y) {
    char header[160];
    std::snprintf(header, sizeof header, "%13.0f%10s%8.3f%45s%9.3f%9.3f%9.3f%9.3f\n", 5000.0, "",
                  20.0, "", 0.1, 300.0, 0.0, 295.5);
    return "x\ntitle one\ntitle two\n" + std::string(header) + "  30\n" + Counter_Pairs(y, 8) +
           "end\n";
}

std::string K7R_Text(const std::vector<float>& y) {
    // The ten points of the line before the end mark are not the pattern's.
    std::vector<float> with_dropped_line = y;
    // 5000 is larger than the other counts used, so a reader that took its extremes before
    // dropping this line would show it in ymax.
    for (int k = 0; k < 10; ++k) with_dropped_line.push_back(5000.0f);
    return "title\n" + std::string(16, ' ') + "   0.100\n  10.000\n    1000     500\n" +
           Counter_Pairs(with_dropped_line, 6) + Fixed({{1, -1000}}, 2, 6);
}

std::string NLS_Text(const std::vector<float>& y) {
    // Blocks of ten intensities and ten deviations; a last block after the points (here an
    // empty one) closes the data.
    std::string text = "! title\n5 0.01 5.29\n";
    for (std::size_t from = 0; from < y.size(); from += 10) {
        const std::vector<float> block(y.begin() + long(from),
                                       y.begin() + long(std::min(from + 10, y.size())));
        // The intensities are written a second time as the deviations. The layout needs the second
        // line of each block, and its values play no part in the test of the extremes.
        text += Joined(block, 10, "%8.0f", "") + Joined(block, 10, "%8.0f", "");
    }
    return text + "\n\n";
}

std::string JCAMP_Text(const std::vector<float>& y) {
    std::string text =
        "title\n## FIRSTX= 10.0\n## LASTX= 10.58\n## DELTAX= 0.02\n## NPOINTS= 30\n"
        "## XYDATA= X++<Y..Y>\n";
    char buf[32];
    // Five intensities a line follow the position of the first of them, written in 11 columns with
    // an explicit point so that no decimals are implied. The last position is 10 + 29 * 0.02 =
    // 10.58, the LASTX given above.
    for (std::size_t from = 0; from < y.size(); from += 5) {
        std::snprintf(buf, sizeof buf, "%9.3f ", 10.0 + 0.02 * double(from));
        text += buf;
        for (std::size_t k = from; k < std::min(from + 5, y.size()); ++k) {
            std::snprintf(buf, sizeof buf, "%11.3f", double(y[k]));
            text += buf;
        }
        text += "\n";
    }
    return text + "## END=\n";
}

std::string XRDML_Text(const std::vector<float>& y) {
    return "<xrdMeasurements>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
           "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
           "<kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
           "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
           "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n"
           "<endPosition>10.58</endPosition>\n</positions>\n<intensities unit=\"counts\">" +
           Joined(y, 30, "%.0f") + "</intensities>\n";
}

// One point a line with a third number of 2.0 behind the count. The separator lets the same points
// serve the XYSIGMA and the csv layouts.
std::string Points_Text(const std::vector<float>& y, const char* separator) {
    std::string text;
    char buf[64];
    for (std::size_t i = 0; i < y.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%.2f%s%.0f%s%.1f\n", 10.0 + 0.02 * double(i), separator,
                      double(y[i]), separator, 2.0);
        text += buf;
    }
    return text;
}

// Runs the same two sets of 30 counts through each layout, so a new format is covered by adding a
// row with its mode, a file name with the right extension and a function that writes its text.
TEST(Pattern_Files, ExtremesOfTheCountsTakeTheLastPoint) {
    struct Case {
        const char* mode;
        const char* name;
        // A plain function pointer takes both the named helpers and the lambdas below. That works
        // because those lambdas capture nothing; one with a capture would not convert.
        std::string (*text)(const std::vector<float>&);
    } cases[] = {
        {"", "free.dat",
         [](const std::vector<float>& y) { return "10.0 0.1 12.9\n" + Joined(y, 7, "%.0f"); }},
        {"M3T", "m3t.dat", M3T_Text},
        {"NLS", "nls.dat", NLS_Text},
        {"B73", "b73.dat",
         [](const std::vector<float>& y) {
             // Monitors of 1 keep the scaling by their ratio out of play.
             return "title\nl2\nl3\n30 10.0 12.0 0 1 1\n10 0.1 12.9\n" + Joined(y, 9, "%.0f");
         }},
        {"K7R", "k7r.dat", K7R_Text},
        {"K7ROLD", "k7rold.dat",
         [](const std::vector<float>& y) { return "10 0.1 12.9\n" + Counter_Pairs(y, 6); }},
        {"DMC", "dmc.dat",
         [](const std::vector<float>& y) {
             return "title\nline 2\n10 0.5 24.5\n" + Joined(y, 10, "%8.0f", "");
         }},
        {"SOCABIM", "scan.uxd",
         [](const std::vector<float>& y) {
             return "_START=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=30\n_COUNTS\n" + Joined(y, 8, "%.0f");
         }},
        {"XYSIGMA", "scan.xy", [](const std::vector<float>& y) { return Points_Text(y, " "); }},
        {"GSAS", "scan.gsa",
         [](const std::vector<float>& y) {
             return "title\nBANK 1 30 3 CONST 1000 5 0 0\n" + Counter_Pairs(y, 6);
         }},
        {"PANALYTICAL", "scan.csv",
         [](const std::vector<float>& y) {
             return "No. of points,30\n[Scan points]\nAngle,Intensity\n" + Points_Text(y, ",");
         }},
        {"PANALYTICAL", "scan.udf",
         [](const std::vector<float>& y) {
             // (5.58 - 5.0) / 0.02 + 1.2 is 30.2, cut to 30 points.
             return "title\nDataAngleRange,    5.0000,    5.5800,/\nScanStepSize,    0.0200,/\n"
                    "RawScan\n" +
                    Joined(y, 8, "%8.0f", ",");
         }},
        {"PANALYTICAL", "scan.jcp", JCAMP_Text},
        {"PANALYTICAL", "scan.xrdml", XRDML_Text},
        {"TIMEVARIABLE", "time.dat",
         [](const std::vector<float>& y) {
             // Equal times of 1 s make the mean time 1 s as well, so the counts come through
             // unscaled and can be compared exactly.
             std::string text = "title\n2\n3\n4\n10.0 0.05 11.45\n";
             char buf[32];
             for (std::size_t i = 0; i < y.size(); ++i) {
                 std::snprintf(buf, sizeof buf, "%6.1f%10.0f", 1.0, double(y[i]));
                 text += buf;
                 if ((i + 1) % 5 == 0 || i + 1 == y.size()) text += "\n";
             }
             return text;
         }},
    };
    for (const Case& c : cases) {
        for (const float last : {1000.0f, 5.0f}) {
            const std::vector<float> counts = Counts_Ending_In(last);
            const Diffraction_Pattern p = Read(c.text(counts), c.mode, c.name);
            ASSERT_FALSE(DiffPattern_Error) << c.name << ": " << DiffPattern_Error_Text;
            // These two stop the test if the text was not read to its 30th point; the extremes
            // would otherwise be compared for the wrong data.
            ASSERT_EQ(p.npts, 30) << c.name;
            ASSERT_EQ(p.y(30), last) << c.name;
            EXPECT_EQ(p.ymax, *std::max_element(counts.begin(), counts.end())) << c.name;
            EXPECT_EQ(p.ymin, *std::min_element(counts.begin(), counts.end())) << c.name;
        }
    }
    // The banks of a multi-bank file, and the cells of a raw two-axis scan.
    for (const float last : {1000.0f, 5.0f}) {
        const std::vector<float> counts = Counts_Ending_In(last);
        std::string isis = "banks\nfac_y 1.0\nBANK 1\n";
        // The cast to int keeps std::to_string from writing six decimals. The third column is a
        // deviation.
        for (std::size_t i = 0; i < counts.size(); ++i)
            isis += std::to_string(1000 + 10 * i) + " " + std::to_string(int(counts[i])) + " 2\n";
        Scratch_File banks("banks.dat", isis);
        std::vector<Diffraction_Pattern> list(1);
        int n = 1;
        Read_Multiple_Patterns(banks.path(), list, n, "ISIS");
        ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
        const float highest = *std::max_element(counts.begin(), counts.end());
        const float lowest = *std::min_element(counts.begin(), counts.end());
        EXPECT_EQ(list[0].ymax, highest);
        EXPECT_EQ(list[0].ymin, lowest);
        std::string raw = "title\nwavelength: 1.5\nl3\n1 1\n0 0\n";
        for (int k = 6; k <= 12; ++k) raw += "l" + std::to_string(k) + "\n";
        for (std::size_t i = 0; i < counts.size(); ++i)
            raw += std::to_string(10 + i) + " " + std::to_string(int(counts[i])) + " 50\n";
        Scratch_File scan("scan.raw", raw);
        std::vector<Diffraction_Pattern> cells;
        Read_Raw_TwoAxis_Scan(scan.path(), 2, true, cells);
        ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
        // Two records are asked for and two come back; the counts are looked for in the first.
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0].ymax, highest);
        EXPECT_EQ(cells[0].ymin, lowest);
    }
}

}  // namespace
}  // namespace quarnel

#include "numerics/runtime_system.h"

namespace quarnel {
namespace {

// The points xylib's converter reads from a file: the rows of its output whose two values are
// both numbers.
std::vector<std::pair<double, double>> Xyconv_Points(const std::string& type,
                                                     const std::string& input) {
    const std::string output = input + ".xy";
    // Hidden_Wait returns after the converter has ended, so its output is complete when it is
    // opened. A status other than 0 gives an empty list, which the caller treats as a failed test
    // and not as an empty pattern.
    const int status = runtime::Start_Process({"xyconv", "-t", type, input, output},
                                              runtime::Start_Mode::Hidden_Wait);
    std::vector<std::pair<double, double>> points;
    if (status != 0) return points;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        double x = 0, y = 0;
        if (row >> x >> y && std::isfinite(x) && std::isfinite(y)) points.emplace_back(x, y);
    }
    fs::remove(output);
    return points;
}

// Compares the readers with an independent program on the same file, which catches a layout
// misread in the same way by a reader and by a text written for it. Where the converter is not
// installed the test is skipped, not failed.
TEST(Pattern_Files, LaboratoryFilesReadAsXylibReadsThem) {
    if (!fs::exists("/usr/bin/xyconv"))
        GTEST_SKIP() << "xylib's xyconv (Debian libxy-bin) is not installed";
    struct Case {
        std::string name, xylib_type, mode, text;
    };
    std::string uxd =
        "; Diffrac-AT export\r\n_FILEVERSION=1\r\n_SAMPLE='test'\r\n_WL1=1.540600\r\n"
        "_DRIVE='COUPLED'\r\n_STEPTIME=1.000000\r\n_STEPSIZE=0.020000\r\n_START=10.000000\r\n"
        "_2THETA=10.000000\r\n_STEPCOUNT=9\r\n_COUNTS\r\n";
    uxd +=
        "          50          60          70          80\r\n          90         100         110"
        "         120\r\n         130\r\n";
    std::string udf =
        "SampleIdent,test ,/\nLabdaAlpha1,    1.54060,/\nDataAngleRange,    5.0000,    "
        "5.2000,/\nScanStepSize,    0.0200,/\nScanType,CONTINUOUS,/\nRawScan\n"
        "     100,     101,     102,     103,     104,     105,     106,     107,\n"
        "     108,     109,     110/\n";
    std::string csv =
        "Header,\nFile name,scan.csv\nTitle 1,test scan\nK-Alpha1 wavelength,1.54060\n"
        "K-Alpha2 wavelength,1.54443\nRatio K-Alpha2/K-Alpha1,0.50000\n"
        "Data angle range,10.0000,10.0800\nScan step size,0.0200\nNo. of points,5\n"
        "[Scan points]\nAngle,Intensity\n"
        "10.0000,100.00\n10.0200,110.00\n10.0400,120.00\n10.0600,130.00\n10.0800,140.00\n";
    // Here the Omega block follows the 2Theta block, the reverse of the order in the earlier test,
    // so taking either the first or the last block blindly fails in one of them. Five counts give
    // the step (10.09 - 10.01) / 4 = 0.02.
    const std::string xrdml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.0\" status=\"Completed\">\n"
        "\t<xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
        "\t\t<usedWavelength intended=\"K-Alpha 1\">\n"
        "\t\t\t<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
        "\t\t\t<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
        "\t\t\t<kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
        "\t\t\t<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
        "\t\t</usedWavelength>\n"
        "\t\t<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" "
        "status=\"Completed\">\n"
        "\t\t\t<dataPoints>\n"
        "\t\t\t\t<positions axis=\"2Theta\" unit=\"deg\">\n"
        "\t\t\t\t\t<startPosition>10.0100</startPosition>\n"
        "\t\t\t\t\t<endPosition>10.0900</endPosition>\n"
        "\t\t\t\t</positions>\n"
        "\t\t\t\t<positions axis=\"Omega\" unit=\"deg\">\n"
        "\t\t\t\t\t<startPosition>5.0050</startPosition>\n"
        "\t\t\t\t\t<endPosition>5.0450</endPosition>\n"
        "\t\t\t\t</positions>\n"
        "\t\t\t\t<commonCountingTime unit=\"seconds\">1.00</commonCountingTime>\n"
        "\t\t\t\t<intensities unit=\"counts\">1 2 3 4 5</intensities>\n"
        "\t\t\t</dataPoints>\n"
        "\t\t</scan>\n"
        "\t</xrdMeasurement>\n"
        "</xrdMeasurements>\n";
    const Case cases[] = {
        {"scan.uxd", "uxd", "SOCABIM", uxd},
        {"scan.udf", "philips_udf", "PANALYTICAL", udf},
        {"scan.csv", "csv", "PANALYTICAL", csv},
        {"scan.xrdml", "xrdml", "PANALYTICAL", xrdml},
    };
    for (const Case& c : cases) {
        Scratch_File file(c.name, c.text);
        const auto expected = Xyconv_Points(c.xylib_type, file.path());
        ASSERT_FALSE(expected.empty()) << c.name;
        Diffraction_Pattern p;
        Read_Pattern_File(file.path(), p, c.mode);
        ASSERT_FALSE(DiffPattern_Error) << c.name << ": " << DiffPattern_Error_Text;
        // Must stop the test on a mismatch: the loop indexes expected by the points of p, shifted
        // by one because p counts from 1, and more points than expected would run past its end.
        ASSERT_EQ(p.npts, static_cast<int>(expected.size())) << c.name;
        for (int i = 1; i <= p.npts; ++i) {
            EXPECT_NEAR(p.x(i), expected[std::size_t(i - 1)].first, 1e-4)
                << c.name << " point " << i;
            EXPECT_NEAR(p.y(i), expected[std::size_t(i - 1)].second, 1e-4)
                << c.name << " point " << i;
        }
    }
}

}  // namespace
}  // namespace quarnel
