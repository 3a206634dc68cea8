// The variants of the integrated-intensity file (powder amplitudes, satellites of the arms of
// k, domain averages, twinned crystal, flipping ratios), the twin laws and the stops of the
// run on bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "redumo_test_support.h"

namespace {

using namespace redumo_test;
using console_test::File_Lines;
using console_test::Write_File;

const std::string Ortho = "CELL 5 6 7 90 90 90\nWAVE 1.5406\n";

TEST(Redumo_Int, PowderListHoldsAmplitudesAndMultiplicities) {
    console_test::Scratch_Directory dir;
    Write_File("p.hkl", "1 0 0 400 20\n1 1 0 100 8\n1 1 1 64 4\n");
    Write_File("p.red", Control("p.hkl", "p", Ortho + "SPGR P m m m\nPOWDER\n"));
    const Run_Result r = Run_Redumo({"p"});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto lines = File_Lines("p.int");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "TITLE test of redumo");
    EXPECT_EQ(lines[1], "Intensities to be read from Marlinde JBT=-3, IRF=2");
    // F = sqrt(<I>), sigma(F) = sigma / (2 F); multiplicities 2, 4 and 8 in m m m.
    EXPECT_EQ(lines[2], "   1   0   0     2       20.0000        0.5000");
    EXPECT_EQ(lines[3], "   1   1   0     4       10.0000        0.4000");
    EXPECT_EQ(lines[4], "   1   1   1     8        8.0000        0.2500");
}

TEST(Redumo_Int, SatellitesOfEachArmAreMergedApartFromTheFundamentals) {
    console_test::Scratch_Directory dir;
    // P 2 2 21 with k = (0.3, 0, 0): arms k and -k. 0 0 1 is an absent fundamental.
    Write_File("s.hkl",
               "1 0 0 100 10\n-1 0 0 140 10\n1.3 0 0 20 2\n1.3 0 0 24 2\n0.7 0 0 30 3\n"
               "1.3 1 0 40 4\n1.3 -1 0 44 4\n0 0 1 9 1\n");
    Write_File("s.red", Control("s.hkl", "s", Ortho + "SPGR P 2 2 21\nKVEC 0.3 0 0\n"));
    const Run_Result r = Run_Redumo({"s"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(Has(r.console, " => hkl indices will be treated as real numbers "));
    const auto lines = File_Lines("s.int");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[1], "(3i4,i5,2F14.4,i5,4f8.2)");
    EXPECT_EQ(lines[2], "  1.54060   0   0");
    EXPECT_EQ(lines[3], "     2  ! Number of Propagation vectors (star_k)");
    EXPECT_EQ(lines[4], "   1    0.3000    0.0000    0.0000");
    EXPECT_EQ(lines[5], "   2   -0.3000    0.0000    0.0000");
    auto tth = [](double h, double k) {
        return 2 * std::asin(1.5406 / 2 * std::sqrt(h * h / 25 + k * k / 36)) * 180 / M_PI;
    };
    // In 2theta order: 0.7 0 0 (arm 2 of 1 0 0), the fundamental pair, 1.3 0 0 twice, and
    // 1.3 +-1 0 joined by the two-fold axis along a, which keeps k.
    const struct {
        int h, k, l, arm;
        double avg, sig, tth;
    } expected[] = {{1, 0, 0, 2, 30, 3, tth(0.7, 0)},
                    {1, 0, 0, 0, 120, 20, tth(1, 0)},
                    {1, 0, 0, 1, 22, 2, tth(1.3, 0)},
                    {1, 1, 0, 1, 42, 4, tth(1.3, 1)}};
    for (int i = 0; i < 4; ++i) {
        const std::string& s = lines[static_cast<std::size_t>(6 + i)];
        const auto& e = expected[i];
        EXPECT_EQ(std::stoi(s.substr(0, 4)), e.h) << s;
        EXPECT_EQ(std::stoi(s.substr(4, 4)), e.k) << s;
        EXPECT_EQ(std::stoi(s.substr(8, 4)), e.l) << s;
        EXPECT_EQ(std::stoi(s.substr(12, 5)), e.arm) << s;
        EXPECT_NEAR(std::stod(s.substr(17, 14)), e.avg, 1e-4) << s;
        EXPECT_NEAR(std::stod(s.substr(31, 14)), e.sig, 1e-4) << s;
        EXPECT_EQ(std::stoi(s.substr(45, 5)), 1) << s;
        EXPECT_NEAR(std::stod(s.substr(50, 8)), e.tth, 0.0051) << s;
    }
    // The absent fundamental is rejected in propagation-vector mode too.
    const auto rej = File_Lines("s.rej");
    ASSERT_EQ(rej.size(), 1u);
    EXPECT_EQ(rej[0].substr(0, 24), "  0.0000  0.0000  1.0000");
}

TEST(Redumo_Int, DomainAverageJoinsTheArmsWithinFourTenthsOfADegree) {
    console_test::Scratch_Directory dir;
    // P 4 2 2 with k = (1/2, 0, 0): arms (1/2, 0, 0) and (0, -1/2, 0), k equivalent to -k.
    Write_File(
        "d.col",
        "     1    1.5000    0.0000    0.0000    100.00     10.00   20.00   10.00    0.00    0.00\n"
        "     2    1.0000   -0.5000    0.0000     80.00      8.00   20.30   10.00    0.00    0.00\n"
        "     3    1.5000    0.0000    0.0000     50.00      5.00   20.90   10.00    0.00    0.00\n"
        "     4    1.0000    0.0000    0.0000    500.00     20.00   10.00    5.00    0.00    "
        "0.00\n");
    Write_File("d.red", Control("d.col", "d", "SPGR P 4 2 2\nHKL_T 9\nKVEC 0.5 0 0\nDOMAIN\n"));
    const Run_Result r = Run_Redumo({"d"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(Has(r.console, " => Number of domain-averaged reflections    :      3"));
    const auto lines = File_Lines("d.int");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3],
              "     1  ! Number of Propagation vectors (Domain averaged for all k in the star)");
    EXPECT_EQ(lines[4], "   1    0.5000    0.0000    0.0000");
    // Two arms: I_d = 2 S_I / c, s_d = 2 S_s / c, R_d = 100 (2 S_d / c) / I_d.
    EXPECT_EQ(lines[5],
              "   1   0   0    0     1000.0000       40.0000    1   10.00    5.00    "
              "0.00    0.00         0.00    1");
    EXPECT_EQ(lines[6],
              "   1   0   0    1      180.0000       18.0000    1   20.00   10.00    "
              "0.00    0.00        11.11    2");
    // 0.9 degrees from the first member: apart.
    EXPECT_EQ(lines[7],
              "   1   0   0    1      100.0000       10.0000    1   20.90   10.00    "
              "0.00    0.00         0.00    1");
}

TEST(Redumo_Int, FlippingRatiosCarryTheScatteringVectorTerm) {
    console_test::Scratch_Directory dir;
    // gamma = 0: z = (0, cos nu - 1, sin nu) / lambda turned about z by omega, so the term
    // 1 - z3^2 / |z|^2 is 1 - sin^2 nu / (2 - 2 cos nu): 0.25 for nu = 60, 1 for nu = 0.
    Write_File("k.dat",
               "       1   1.000   0.000   0.000  11.000  30.000   0.000      1.20      0.01\n"
               "       2   0.000   1.000   0.000  12.000   0.000  60.000      0.90      0.02\n"
               "       3   0.000   0.000   1.000  13.000  40.000   0.000      1.10      0.03\n");
    Write_File("k.red", Control("k.dat", "k", Ortho + "SPGR P 1\nHKL_T 8\n"));
    const Run_Result r = Run_Redumo({"k"});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto lines = File_Lines("k.int");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "(3i4,2f10.6,i5,f8.5,3f8.2,a)");
    EXPECT_EQ(lines[2], "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf");
    EXPECT_EQ(lines[3], "  1.54060    2       0      0.9400    0.9400    0      0       0");
    // 2theta order: d = 7 (0 0 1), 6 (0 1 0), 5 (1 0 0).
    EXPECT_EQ(lines[4], "   0   0   1  1.100000  0.030000    1 1.00000    0.00    0.00    0.00");
    EXPECT_EQ(lines[5], "   0   1   0  0.900000  0.020000    1 0.25000    0.00    0.00    0.00");
    EXPECT_EQ(lines[6], "   1   0   0  1.200000  0.010000    1 1.00000    0.00    0.00    0.00");
}

// A merohedral twin of a trigonal cell, type 1: domain 1 the identity, domain 2 the two-fold
// axis along [110] (h, k, l) -> (k, h, -l), domain 3 a matrix with thirds.
const char* Twin_Block =
    "TWIN\nTWIN_nam merohedral test\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
    "TWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_mat 0.6666667 0.3333333 0 -0.3333333 0.3333333 0 0 0 1\n"
    "TWIN_spg P 31\nTWIN_end\n";

TEST(Redumo_Twin, EachReflectionGetsItsDomainsAndTheirIndices) {
    console_test::Scratch_Directory dir;
    Write_File("t.hkl", "1 0 0 100 10\n1 1 0 200 10\n2 -1 1 300 10\n0 0 1 50 5\n");
    Write_File("t.red",
               Control("t.hkl", "t",
                       "CELL 5 5 7 90 90 120\nWAVE 1.5406\nSPGR P 3\n" + std::string(Twin_Block)));
    const Run_Result r = Run_Redumo({"t"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(Has(r.console, " => Indices have been transformed according to TWIN commands "));
    EXPECT_TRUE(Has(r.console, " => Number of domain rejected reflections    :          1"));
    EXPECT_TRUE(Has(r.console, " => Average intensity of domain rejected ref.:      50.00"));
    const auto lines = File_Lines("t.int");
    EXPECT_EQ(lines[2], "  1.54060   0   1");
    // D(n) h: 1 0 0 -> (0 1 0), (2/3 -1/3 0) not integral; 1 1 0 -> (1 1 0), (1 0 0);
    // 2 -1 1 -> (-1 2 -1), (1 -1 1). Later domains first, then the main line of domain 1.
    const std::vector<std::string> expected = {"   0   1   0       -1.0000        0.0000    2",
                                               "   1   0   0      100.0000       10.0000    1",
                                               "   1   0   0       -1.0000        0.0000    3",
                                               "   1   1   0       -1.0000        0.0000    2",
                                               "   1   1   0      200.0000       10.0000    1",
                                               "   1  -1   1       -1.0000        0.0000    3",
                                               "  -1   2  -1       -1.0000        0.0000    2",
                                               "   2  -1   1      300.0000       10.0000    1"};
    ASSERT_EQ(lines.size(), 3 + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[3 + i].substr(0, 45), expected[i]) << i;
    // 0 0 1 is forbidden in P 31 for every domain.
    const auto rej = File_Lines("t.rej");
    ASSERT_EQ(rej.size(), 8u);
    EXPECT_EQ(rej[1], " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:");
    EXPECT_EQ(rej[4],
              " => Reflection:  0.00  0.00  1.00     50.00      5.00 has been rejected "
              "for the present TWIN LAW");
    EXPECT_EQ(rej[5], "                Domain:  1    ->   0.00  0.00  1.00 Forbidden in P 31");
    EXPECT_EQ(rej[6], "                Domain:  2    ->   0.00  0.00 -1.00 Forbidden in P 31");
}

TEST(Redumo_Twin, RotationDomainsGetMatricesFromTheirRotation) {
    console_test::Scratch_Directory dir;
    // Type 4: a rotation of 60 degrees about the Cartesian z (the c axis) maps the hexagonal
    // lattice onto itself, so every reflection has integral indices in domain 2.
    Write_File("r.hkl", "1 0 0 100 10\n1 1 0 200 10\n2 -1 1 300 10\n");
    Write_File("r.red", Control("r.hkl", "r",
                                "CELL 5 5 7 90 90 120\nWAVE 1.5406\nSPGR P 3\nTWIN\n"
                                "TWIN_typ 4\nTWIN_rot 0 0 1 60\nTWIN_end\n"));
    const Run_Result r = Run_Redumo({"r"});
    ASSERT_EQ(r.status, 0) << r.console;
    const redumo::Twin_Law_State& tw = redumo::State.Twin;
    ASSERT_EQ(tw.N_Domains, 2);
    ASSERT_TRUE(tw.Matrices_Built);
    // B D(2) h = R B h for the Busing-Levy B of the cell and R the rotation about z.
    const quarnel::Mat3& b = redumo::State.Settings.Cell.BL_M;
    const double c = 0.5, s = std::sqrt(3.0) / 2;
    for (const auto& h : {std::array<float, 3>{1, 0, 0}, {0, 1, 0}, {2, -1, 3}}) {
        quarnel::Vec3 hv{{h[0], h[1], h[2]}};
        const quarnel::Vec3 bh = redumo::Mat_Vec(b, hv);
        const double rbh[3] = {c * bh(1) - s * bh(2), s * bh(1) + c * bh(2), bh(3)};
        const quarnel::Vec3 dh = redumo::Mat_Vec(tw.Domain_Matrix[1], hv);
        const quarnel::Vec3 bdh = redumo::Mat_Vec(b, dh);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(bdh(i), rbh[i - 1], 1e-5);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(dh(i), std::round(dh(i)), 1e-4);
    }
    // Both domains contribute to every reflection.
    const auto lines = File_Lines("r.int");
    EXPECT_EQ(lines.size(), 3u + 6u);
}

TEST(Redumo_Twin, IllegalTypeIsReportedAndTheBlockIsNotRead) {
    console_test::Scratch_Directory dir;
    Write_File("i.hkl", "1 0 0 100 10\n1 1 0 200 10\n2 -1 1 300 10\n");
    Write_File("i.red", Control("i.hkl", "i", Ortho + "SPGR P 1\nTWIN\nTWIN_typ 7\nTWIN_end\n"));
    const Run_Result r = Run_Redumo({"i"});
    EXPECT_TRUE(Has(r.console, "Illegal TWIN_typ: It should be 1,2 or 3!")) << r.console;
    EXPECT_FALSE(redumo::State.Twin.Twin_Read);
    // The control file by its full name is the same job.
    EXPECT_EQ(Run_Redumo({"i.red"}).console, r.console);
}

TEST(Redumo_Stops, BadInputEndsWithItsMessage) {
    struct Case {
        const char* name;
        const char* control;  // null: no control file
        const char* data;
        std::string message;
    } cases[] = {
        {"no control file", nullptr, "1 0 0 1 1\n", " => File: x.red not found!"},
        {"no reflection file", "TITLE\nINPFIL missing.hkl\nOUTFIL x\nSPGR P 1\n", nullptr,
         " => File: missing.hkl not found!"},
        {"unreadable KVEC", "TITLE\nINPFIL x.hkl\nOUTFIL x\nKVEC 0.5 a 0\n", "1 0 0 1 1\n",
         " => Error reading the propagation vector"},
        {"unreadable CELL", "TITLE\nINPFIL x.hkl\nOUTFIL x\nCELL 5 5\n", "1 0 0 1 1\n",
         " => Error reading the value of CELL in file x.red, line 4: CELL 5 5"},
        {"no cell for code 1", "TITLE\nINPFIL x.hkl\nOUTFIL x\nSPGR P 1\n", "1 0 0 1 1\n",
         " => UNIT CELL not GIVEN! Modify your input file."},
        {"no wavelength", "TITLE\nINPFIL x.hkl\nOUTFIL x\nCELL 5 5 5 90 90 90\n", "1 0 0 1 1\n",
         " => WAVELENGTH not GIVEN! Modify your input file."},
        {"two observations",
         "TITLE\nINPFIL x.hkl\nOUTFIL x\nCELL 5 5 5 90 90 90\nWAVE 1\nSPGR P 1\n",
         "1 0 0 1 1\n0 1 0 2 1\n",
         " => The number of reflections is TOO LOW! ... there is a problem!\n => Last read "
         "line: 0 1 0 2 1"},
        {"bad space group",
         "TITLE\nINPFIL x.hkl\nOUTFIL x\nCELL 5 5 5 90 90 90\nWAVE 1\nSPGR Q 7 7\n",
         "1 0 0 1 1\n0 1 0 2 1\n0 0 1 3 1\n",
         " => The space group 'Q 7 7' (file x.red, line 6) cannot be built"},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        if (c.control) Write_File("x.red", c.control);
        if (c.data) Write_File("x.hkl", c.data);
        const Run_Result r = Run_Redumo({"x"}, "");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(Has(r.console, c.message)) << c.name << "\n" << r.console;
        EXPECT_FALSE(Has(r.console, "Press <cr>")) << c.name;
        // A run that stops leaves no output behind, even one that has read its reflections.
        for (const char* output : {"x.out", "x.int", "x.rej"})
            EXPECT_FALSE(std::filesystem::exists(output)) << c.name << " " << output;
    }
}

TEST(Redumo_Dialogue, AnswersDriveTheRunAndTheEndWaitsForEnter) {
    console_test::Scratch_Directory dir;
    Write_File("q.hkl",
               "   1   0   0  100.00   10.00\n  -1   0   0  140.00   10.00\n   0   1   0   "
               "50.00    5.00\n");
    // Code 4 with integer indices needs no cell: file, code, no vector, no matrix, code 0 is
    // refused without a cell, so code 4 here; the symbol; the input then ends.
    Write_File("q.col",
               "     1   1   0   0    100.00     10.00   11.10    6.00   11.00   61.00\n"
               "     2  -1   0   0    140.00     10.00   11.10    7.00   12.00   62.00\n"
               "     3   0   1   0     50.00      5.00   12.20    8.00   13.00   63.00\n");
    {
        const Run_Result r = Run_Redumo({}, "q.col\nqq\nn\nn\n4\nP 2 2 2\nn\n");
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_TRUE(Has(r.console, " => Give the name of the input file: \n"));
        EXPECT_TRUE(
            Has(r.console, " => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): "));
        // Without Friedel's law 1 0 0 and -1 0 0 are still equivalent under the two-fold axes.
        EXPECT_TRUE(Has(r.console, " => Number of valid independent   reflections:          2"));
        // The console input is no terminal: the end does not wait.
        EXPECT_FALSE(Has(r.console, "  => Press <cr> to finish ...."));
        EXPECT_EQ(File_Lines("qq.out")[5], " Control file: interactive");
    }
    {
        const Run_Result r = Run_Redumo({}, "q.hkl\nqq\nn\nn\n0\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.console, " => UNIT CELL not GIVEN! Modify your input file."));
    }
    {
        const Run_Result r = Run_Redumo({}, "q.hkl\nqq\n");
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace

namespace {

using namespace redumo_test;
using console_test::Write_File;

TEST(Redumo_Capacity, GroupOfMoreThan256MembersAndMoreThan400000ObservationsStop) {
    {
        console_test::Scratch_Directory dir;
        std::string lines;
        for (int i = 0; i < 257; ++i) lines += "   1   0   0  100.00   10.00\n";
        Write_File("g.hkl", lines);
        Write_File("g.red", Control("g.hkl", "g", Ortho + "SPGR P 1\nHKL_T 0\n"));
        const Run_Result r = Run_Redumo({"g"}, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.console, " => More than 256 equivalent observations of reflection"))
            << r.console.substr(r.console.size() > 400 ? r.console.size() - 400 : 0);
    }
    {
        console_test::Scratch_Directory dir;
        std::string lines;
        lines.reserve(400001 * 29);
        for (int i = 0; i < 400001; ++i) lines += "   1   2   3  100.00   10.00\n";
        Write_File("c.hkl", lines);
        Write_File("c.red", Control("c.hkl", "c", Ortho + "SPGR P 1\nHKL_T 0\n"));
        const Run_Result r = Run_Redumo({"c"}, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.console, " => Too many reflections in file c.hkl: the limit is 400000"));
    }
}

}  // namespace

namespace {

using namespace redumo_test;
using console_test::File_Lines;
using console_test::Write_File;

TEST(Redumo_Listing, TransformationAlsoTurnsThePropagationVector) {
    console_test::Scratch_Directory dir;
    // T swaps h and k; fundamental indices are transformed while reading, satellites are not,
    // and k becomes T k before its group is built.
    Write_File("x.hkl", "1 0 0 100 10\n0 1.5 0 20 2\n0 0 1 30 3\n");
    Write_File("x.red", Control("x.hkl", "x",
                                Ortho + "SPGR P 2 2 2\nKVEC 0.5 0 0\nTRANSF 0 1 0 1 0 0 0 0 1\n"));
    const Run_Result r = Run_Redumo({"x"});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto out = File_Lines("x.out");
    auto has_line = [&](const std::string& l) {
        return std::find(out.begin(), out.end(), l) != out.end();
    };
    EXPECT_TRUE(has_line(" => Input propagation vector:   0.5000  0.0000  0.0000"));
    EXPECT_TRUE(has_line("         (Hnew)     (   0.00   1.00   0.00 )   (Hold)"));
    EXPECT_TRUE(has_line(" => Transformed propagation vector:   0.0000  0.5000  0.0000"));
    EXPECT_TRUE(
        has_line("    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN "
                 "ABOVE"));
    const auto lines = File_Lines("x.int");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "   1    0.0000    0.5000    0.0000");
    bool transformed = false, satellite = false;
    for (const redumo::Observation& o : redumo::State.Obs.Rows) {
        if (o.H(1) == 0.0f && o.H(2) == 1.0f && o.H(3) == 0.0f) transformed = true;
        if (o.H(1) == 0.0f && o.H(2) == 1.5f && o.H(3) == 0.0f) satellite = true;
    }
    EXPECT_TRUE(transformed);
    EXPECT_TRUE(satellite);
}

}  // namespace
