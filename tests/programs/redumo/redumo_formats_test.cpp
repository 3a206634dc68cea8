// The ten reflection-file layouts, each from a fixture written by hand from its column layout:
// count, indices, intensities and angle 1 (Bragg's law with the cell and wavelength, or the
// file's own angle), the index treatment and the intensity limits.
#include <gtest/gtest.h>

#include "redumo_test_support.h"

namespace {

using namespace redumo_test;
using console_test::File_Lines;
using console_test::Write_File;

// These numbers repeat the text of Cell below: redumo reads the text, while the expected angles
// are computed from the numbers, so the two must change together. The other two cell angles are
// 90, as the monoclinic formula takes them.
constexpr double A = 5.1, B = 7.3, C = 8.9, Beta = 103.2, Wave = 1.5406;
const std::string Cell = "CELL 5.1 7.3 8.9 90 103.2 90\nWAVE 1.5406\n";

// One expected reflection: indices, intensity and sigma, then the values compared with Angle[1] to
// Angle[3]. These three are zero where the layout has no columns for them. Angle 1 has no field,
// because the test computes it.
struct Obs {
    double h, k, l, i, s;
    double a2, a3, a4;
};

// The observations must stand in the order of the file's lines, because the expected angle without
// a cell is worked out from the position in this list.
struct Format_Case {
    int code;
    const char* file;
    std::vector<Obs> obs;
    bool bragg;  // angle 1 from Bragg's law; otherwise the file's 11.1 n
};

// Shared by codes 2, 3, 4, 5, 6 and 9, so a change of a value here must be made in each of their
// fixtures too.
const std::vector<Obs> Three = {
    {1, 2, 3, 100, 10, 6, 11, 61}, {-2, 0, 1, 50, 5, 7, 12, 62}, {0, 1, -1, 30, 3, 8, 13, 63}};

std::vector<Format_Case> Cases() {
    std::vector<Format_Case> c;
    // Code 0: an intensity of -5 becomes 0.0001 and its sigma of 0 then 0.01; 0 0 0 ends.
    c.push_back({0,
                 "   1   2   3  100.00   10.00\n  -2   0   1   50.00    5.00\n   0   1  -1   -5.00 "
                 "   0.00\n   0   0   0\n   3   3   3   9.00   1.00\n",
                 {{1, 2, 3, 100, 10, 0, 0, 0},
                  {-2, 0, 1, 50, 5, 0, 0, 0},
                  {0, 1, -1, 0.0001, 0.01, 0, 0, 0}},
                 true});
    // Code 1: free format running over lines, commas, 1.0001 taken as 1; 1.3 is removed.
    c.push_back(
        {1,
         "1.0001 2 3 100 10\n-2, 0,\n 1 50 5\n1.3 0 0 20 2\n0 1 -1 30 3\n",
         {{1, 2, 3, 100, 10, 0, 0, 0}, {-2, 0, 1, 50, 5, 0, 0, 0}, {0, 1, -1, 30, 3, 0, 0, 0}},
         true});
    // Code 2: two lines to a reflection, the second skipped. The three angles after sigma are
    // angles 2 to 4; there is no column for angle 1, which is why this layout is run only with a
    // cell.
    c.push_back(
        {2,
         "     1  1.000  2.000  3.000    100.00     10.00    6.00   11.00   61.00\n  second "
         "line ignored\n     2 -2.000  0.000  1.000     50.00      5.00    7.00   12.00   "
         "62.00\n  second line ignored\n     3  0.000  1.000 -1.000     30.00      3.00    "
         "8.00   13.00   63.00\n",
         Three, true});
    // Code 3: the file's own format, with implied decimals in the intensity fields.
    c.push_back(
        {3,
         "Title line of an integrated-intensity file\n(3i4,2f8.2,i5,4f8.2)\n  1.54060   0   "
         "0\n   1   2   3   10000    1000    1   11.10    6.00   11.00   61.00\n  -2   0   "
         "1    5000     500    1   22.20    7.00   12.00   62.00\n   0   1  -1    3000     "
         "300    1   33.30    8.00   13.00   63.00\n",
         Three, true});
    // Code 4: integer indices after a running number. A running number of 0 ends the list, so the
    // 3 3 3 line must not be counted; if it were, the table would hold four observations instead
    // of three.
    c.push_back(
        {4,
         "     1   1   2   3    100.00     10.00   11.10    6.00   11.00   61.00\n     2  -2  "
         " 0   1     50.00      5.00   22.20    7.00   12.00   62.00\n     3   0   1  -1     "
         "30.00      3.00   33.30    8.00   13.00   63.00\n     0   3   3   3      9.00      "
         "1.00\n",
         Three, true});
    // Code 5: real indices in columns eight wide with three decimals.
    c.push_back(
        {5,
         "     1   1.000   2.000   3.000    100.00     10.00   11.10    6.00   11.00   61.00\n"
         "     2  -2.000   0.000   1.000     50.00      5.00   22.20    7.00   12.00   62.00\n"
         "     3   0.000   1.000  -1.000     30.00      3.00   33.30    8.00   13.00   "
         "63.00\n",
         Three, true});
    // Code 6: the running number takes four columns and each index six, with two decimals.
    c.push_back(
        {6,
         "   1  1.00  2.00  3.00    100.00     10.00   11.10    6.00   11.00   61.00\n   2 "
         "-2.00  0.00  1.00     50.00      5.00   22.20    7.00   12.00   62.00\n   3  0.00 "
         " 1.00 -1.00     30.00      3.00   33.30    8.00   13.00   63.00\n",
         Three, true});
    // Code 8: omega, gamma, nu are angles 2, 4 and 3; the intensity is the flipping ratio.
    c.push_back(
        {8,
         "       1   1.000   2.000   3.000  11.000  21.000  31.000      1.20      0.01\n      "
         " 2  -2.000   0.000   1.000  12.000  22.000  32.000      0.90      0.02\n       3   "
         "0.000   1.000  -1.000  13.000  23.000  33.000      1.10      0.03\n",
         {{1, 2, 3, 1.2, 0.01, 11, 31, 21},
          {-2, 0, 1, 0.9, 0.02, 12, 32, 22},
          {0, 1, -1, 1.1, 0.03, 13, 33, 23}},
         true});
    // Code 9: as code 5, but each index is ten wide with four decimals.
    c.push_back(
        {9,
         "     1    1.0000    2.0000    3.0000    100.00     10.00   11.10    6.00   11.00   "
         "61.00\n     2   -2.0000    0.0000    1.0000     50.00      5.00   22.20    7.00   "
         "12.00   62.00\n     3    0.0000    1.0000   -1.0000     30.00      3.00   33.30    "
         "8.00   13.00   63.00\n",
         Three, true});
    return c;
}

TEST(Redumo_Formats, EachLayoutGivesTheCountIndicesIntensitiesAndBraggAngles) {
    for (const Format_Case& fc : Cases()) {
        // The same file is run with and without a cell. With one, the computed angle must replace
        // the file's own; without one, the file's angle must be kept. For the second line of code
        // 4 the latter is 22.20.
        for (const bool with_cell : {true, false}) {
            // Codes 0, 1, 2 and 8 need the cell and the wavelength.
            if (!with_cell && (fc.code <= 2 || fc.code == 8)) continue;
            console_test::Scratch_Directory dir;
            Write_File("d.dat", fc.file);
            Write_File("d.red", Control("d.dat", "d",
                                        (with_cell ? Cell : std::string()) + "SPGR P 1\nHKL_T " +
                                            std::to_string(fc.code) + "\n"));
            const Run_Result r = Run_Redumo({"d"});
            ASSERT_EQ(r.status, 0) << fc.code << r.console;
            // The run leaves its table in the global State, so it has to be checked before the
            // next pass runs redumo again.
            const redumo::Observation_Table& t = redumo::State.Obs;
            ASSERT_EQ(t.N, static_cast<int>(fc.obs.size())) << fc.code;
            EXPECT_TRUE(Has(r.console, " => Total number of reflections read:      3")) << fc.code;
            // The table is in 2theta order: find each observation by its indices.
            for (std::size_t n = 0; n < fc.obs.size(); ++n) {
                const Obs& o = fc.obs[n];
                const redumo::Observation* found = nullptr;
                // Exact comparison works because the expected indices are whole numbers, which
                // floating point holds exactly. It also shows that 1.0001 in the code 1 fixture
                // really became 1, as it would not be found otherwise.
                for (const redumo::Observation& x : t.Rows)
                    if (x.H(1) == o.h && x.H(2) == o.k && x.H(3) == o.l) found = &x;
                ASSERT_NE(found, nullptr) << fc.code << " " << n;
                // The tolerance is relative because of code 0's intensity of 0.0001: an absolute
                // 1e-5 would let it be wrong by a tenth.
                EXPECT_NEAR(found->Intensity, o.i, 1e-5 * o.i) << fc.code;
                EXPECT_NEAR(found->Sigma, o.s, 1e-5) << fc.code;
                // n counts from 0, so the second observation (n = 1) expects 11.1 * 2 = 22.2.
                const double tth = with_cell && fc.bragg
                                       ? Two_Theta_Monoclinic(o.h, o.k, o.l, A, B, C, Beta, Wave)
                                       : 11.1 * static_cast<double>(n + 1);
                EXPECT_NEAR(found->Angle[0], tth, 2e-3) << fc.code << " " << n;
                EXPECT_NEAR(found->Angle[1], o.a2, 1e-5) << fc.code;
                EXPECT_NEAR(found->Angle[2], o.a3, 1e-5) << fc.code;
                EXPECT_NEAR(found->Angle[3], o.a4, 1e-5) << fc.code;
            }
            // t(i) counts from 1, unlike Angle, so the first pair compared is t(1) and t(2). Equal
            // angles are allowed.
            for (int i = 2; i <= t.N; ++i) EXPECT_LE(t(i - 1).Angle[0], t(i).Angle[0]);
        }
    }
}

TEST(Redumo_Formats, SxdLayoutKeepsItsHeaderAndUsesSinThetaOverLambda) {
    console_test::Scratch_Directory dir;
    // The numbers have no decimal point, so the format line supplies it: 12345 under f8.2 is
    // 123.45, and 15000 and 450000 under f8.4 are a wavelength of 1.5 and a 2theta of 45. The
    // comment stands between two reflections to show that it does not end the list, as 0 0 0 does.
    Write_File(
        "s.dat",
        "SXD header line one\n! a second header line\n(3i4,2f8.2,i4,4f8.4)\n  copied after "
        "the format\n   1   2   3   12345     100   1   15000  450000    1000    2000\n# a "
        "comment\n  -2   0   1    5000     500   2   12000  300000    2000    3000\n   0   1 "
        " -1    3000       0   1   16000  200000    3000    4000\n   0   0   0\n");
    Write_File("s.red", Control("s.dat", "s", "CELL 5.1 7.3 8.9 90 103.2 90\nSPGR P 1\nHKL_T 7\n"));
    const Run_Result r = Run_Redumo({"s"});
    ASSERT_EQ(r.status, 0) << r.console;
    const redumo::Observation_Table& t = redumo::State.Obs;
    ASSERT_EQ(t.N, 3);
    struct Expect {
        double h, k, l, i, s, lambda, tth;
        int cod;
    } expected[] = {{1, 2, 3, 123.45, 1.0, 1.5, 45.0, 1},
                    {-2, 0, 1, 50.0, 5.0, 1.2, 30.0, 2},
                    // A sigma of 0 becomes the square root of the intensity.
                    {0, 1, -1, 30.0, std::sqrt(30.0), 1.6, 20.0, 1}};
    for (const Expect& e : expected) {
        const redumo::Observation* o = nullptr;
        for (const redumo::Observation& x : t.Rows)
            if (x.H(1) == e.h && x.H(2) == e.k && x.H(3) == e.l) o = &x;
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(o->Intensity, e.i, 1e-4);
        EXPECT_NEAR(o->Sigma, e.s, 1e-4);
        EXPECT_NEAR(o->Lambda, e.lambda, 1e-6);
        EXPECT_NEAR(o->Twotheta, e.tth, 1e-4);
        EXPECT_EQ(o->Cod, e.cod);
        // With a wavelength of 1, Bragg's law gives 2 sin(theta) = 1/d. The factor pi/360 halves
        // 2theta and turns it into radians. Half of 1/d is sin(theta)/lambda, which does not
        // depend on the wavelength each reflection was measured with.
        const double d_inv =
            std::sin(Two_Theta_Monoclinic(e.h, e.k, e.l, A, B, C, Beta, 1.0) * M_PI / 360.0) * 2.0;
        EXPECT_NEAR(o->Angle[0], d_inv / 2.0, 1e-5);
    }
    // The header lines head the integrated-intensity file, and its lines use the file's format
    // with the dubious text.
    const auto lines = File_Lines("s.int");
    // Stops the test before the fixed indices below could run past the end of a short file.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "SXD header line one");
    EXPECT_EQ(lines[1], "! a second header line");
    EXPECT_EQ(lines[2], "(3i4,2f8.2,i4,4f8.4)");
    EXPECT_EQ(lines[3], "  copied after the format");
    EXPECT_EQ(lines[4], "# a comment");
    // Four header lines and the comment, moved up from among the reflections, leave three lines
    // for the three observations.
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_TRUE(
        Has(File_Lines("s.out")[13], " Format of the reflections file => (3i4,2f8.2,i4,4f8.4)"))
        << File_Lines("s.out")[13];
}

TEST(Redumo_Formats, Code5DerivesItsLayoutFromTheFirstLine) {
    console_test::Scratch_Directory dir;
    Write_File(
        "c.dat",
        "     1   1.000   2.000   3.000    100.00     10.00   11.10    6.00   11.00   61.00\n");
    Write_File("c.red", Control("c.dat", "c", "SPGR P 1\nHKL_T 5\n"));
    const Run_Result r = Run_Redumo({"c"});
    // The format is 23 characters long, so the 27 blanks check that it is printed padded to 50.
    EXPECT_TRUE(Has(r.console, "=> Will use format (i6,3f8.3,2f10.2,4f8.2)" + std::string(27, ' ')))
        << r.console;
    // Only one observation: too few.
    EXPECT_EQ(r.status, 1);
}

// The matrix halves h alone, so 1 2 3 must become 0.5 2 3. The integer columns of code 0 cannot
// hold 0.5, so finding it shows that the matrix was applied and its result not rounded.
TEST(Redumo_Formats, TransformationActsOnIntegerIndicesWithoutRounding) {
    console_test::Scratch_Directory dir;
    Write_File("t.dat",
               "   1   2   3  100.00   10.00\n  -2   0   1   50.00    5.00\n   2   2   2   30.00   "
               " 3.00\n");
    Write_File("t.red",
               Control("t.dat", "t", Cell + "SPGR P 1\nHKL_T 0\nTRANSF 0.5 0 0 0 1 0 0 0 1\n"));
    const Run_Result r = Run_Redumo({"t"});
    ASSERT_EQ(r.status, 0) << r.console;
    bool half = false;
    // 0.5 is exact in binary, so equality is a fair test here; a factor such as 0.1 would need a
    // tolerance.
    for (const redumo::Observation& o : redumo::State.Obs.Rows)
        if (o.H(1) == 0.5f && o.H(2) == 2.0f && o.H(3) == 3.0f) half = true;
    EXPECT_TRUE(half);
}

}  // namespace
