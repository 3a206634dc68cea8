// The reduction against numpy (p21c.col and p21c_expected.txt, made by make_p21c_fixture.py
// from a P 21/c structure of cctbx) and against hand calculations: averages, the three sigmas,
// dubious groups, agreement factors, absences, Friedel pairs and the 2theta window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "redumo_test_support.h"

namespace {

using namespace redumo_test;
using console_test::File_Lines;
using console_test::Write_File;

// The representative of a reflection under the Laue group 2/m (unique axis b).
std::array<int, 3> Canonical_2m(std::array<int, 3> h) {
    // The images are the identity, the two-fold axis along b, the inversion and the mirror, so
    // Friedel mates also fall together. Arrays compare element by element, which makes the largest
    // image a unique label for the orbit: -1 2 3 has the images -1 2 3, 1 2 -3, 1 -2 -3 and -1 -2
    // 3, and gives 1 2 -3.
    const std::array<std::array<int, 3>, 4> images = {
        {{h[0], h[1], h[2]}, {-h[0], h[1], -h[2]}, {-h[0], -h[1], -h[2]}, {h[0], -h[1], h[2]}}};
    return *std::max_element(images.begin(), images.end());
}

// Both sigmas of a merged reflection are kept side by side, because one expected file serves the
// runs with and without STATI.
struct Expected_Group {
    int neqv = 0;
    double average = 0, sigma = 0, sigma_stat = 0;
    int dubious = 0;
};

// The totals are checked against the console summary and against the line counts of the output
// files; the groups are checked one by one against the lines of p.int.
struct Expected_Set {
    int n = 0, absences = 0, merged = 0, n_eqv = 0;
    double r_int = 0, r_w = 0, avg_i = 0, avg_sigma = 0;
    // Key: canonical indices and 2theta in hundredths.
    std::map<std::tuple<int, int, int, long>, Expected_Group> groups;
};

// Lines one and three of the file are skipped, line two holds the eight totals, and each line
// after that is one merged group. If the file cannot be opened, the totals stay zero and the map
// stays empty.
Expected_Set Read_Expected() {
    Expected_Set e;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/p21c_expected.txt");
    std::string line;
    std::getline(f, line);
    std::getline(f, line);
    std::istringstream(line) >> e.n >> e.absences >> e.merged >> e.n_eqv >> e.r_int >> e.r_w >>
        e.avg_i >> e.avg_sigma;
    std::getline(f, line);
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::array<int, 3> h{};
        double tth = 0;
        Expected_Group g;
        s >> h[0] >> h[1] >> h[2] >> tth >> g.neqv >> g.average >> g.sigma >> g.sigma_stat >>
            g.dubious;
        const auto c = Canonical_2m(h);
        // The angle is part of the key because equivalents too far apart in 2theta form separate
        // groups with the same indices. Rounding to a whole number of hundredths, 12.34 to 1234,
        // makes keys from two different text files comparable without a tolerance.
        e.groups[{c[0], c[1], c[2], std::lround(tth * 100)}] = g;
    }
    return e;
}

// The parameter says whether STATI is added to the control file, and so which of the two expected
// sigmas applies.
class P21c_Reduction : public ::testing::TestWithParam<bool> {};

TEST_P(P21c_Reduction, MergedIntensitiesSigmasFlagsAndAgreementEqualNumpy) {
    const bool stati = GetParam();
    console_test::Scratch_Directory dir;
    std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/p21c.col", "p21c.col");
    Write_File("p.red", Control("p21c.col", "p",
                                std::string("SPGR P 21/c\nHKL_T 9\n") + (stati ? "STATI\n" : "")));
    const Run_Result r = Run_Redumo({"p"});
    ASSERT_EQ(r.status, 0) << r.console;
    const Expected_Set e = Read_Expected();

    const auto lines = File_Lines("p.int");
    // Three header lines come before the reflections, which is why the loop below starts at index
    // 3.
    ASSERT_EQ(static_cast<int>(lines.size()), 3 + e.merged);
    EXPECT_EQ(lines[0], "TITLE test of redumo");
    EXPECT_EQ(lines[1], "(3i4,2F14.4,i5,4f8.2)");
    std::map<std::tuple<int, int, int, long>, int> seen;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const Int_Line l = Parse_Int_Line(lines[i]);
        const auto c = Canonical_2m(l.h);
        // The program may pick another member of the orbit as representative than the expected
        // file does, so both sides go through Canonical_2m before they are compared.
        const auto key = std::make_tuple(c[0], c[1], c[2], std::lround(l.angles[0] * 100));
        // This has to stop the test before the lookup below, since at() throws on a key that is
        // not in the map.
        ASSERT_TRUE(e.groups.count(key)) << lines[i];
        ++seen[key];
        const Expected_Group& g = e.groups.at(key);
        EXPECT_NEAR(l.value, g.average, 2e-4 * g.average) << lines[i];
        // The relative part of the tolerance follows the default sigma in both modes; the added
        // 1e-4 covers the rounding of the four printed decimals when sigma is small.
        EXPECT_NEAR(l.sigma, stati ? g.sigma_stat : g.sigma, 2e-4 * g.sigma + 1e-4) << lines[i];
        EXPECT_EQ(l.tail, g.dubious ? " <- Dubious reflection" : "") << lines[i];
        EXPECT_EQ(l.code, 1);
        // In this data the second angle is half of 2theta. Both are printed with two decimals, so
        // a 2theta of 20.01 has the half 10.005, which can only appear as 10.00 or 10.01; the
        // tolerance lies just above that 0.005.
        EXPECT_NEAR(l.angles[1], l.angles[0] / 2, 0.0051);
        EXPECT_DOUBLE_EQ(l.angles[2], 10.0);
        EXPECT_DOUBLE_EQ(l.angles[3], 20.0);
    }
    // The number of lines already equals the number of groups, so as many distinct keys as groups
    // means that no group is missing and none is written twice.
    EXPECT_EQ(static_cast<int>(seen.size()), e.merged);

    // The seven absences h0l with l odd and 0k0 with k odd, and nothing else.
    const auto rej = File_Lines("p.rej");
    ASSERT_EQ(static_cast<int>(rej.size()), e.absences);
    for (const std::string& s : rej) {
        const int h = std::stoi(s.substr(0, 4)), k = std::stoi(s.substr(4, 4)),
                  l = std::stoi(s.substr(8, 4));
        // The remainder is compared with 0 and not with 1, because in C++ a negative odd index
        // leaves -1: -3 % 2 is -1.
        EXPECT_TRUE((k == 0 && l % 2 != 0) || (h == 0 && l == 0 && k % 2 != 0)) << s;
    }

    EXPECT_EQ(Summary_Value(r.console, " => Number of reflections read               :"), e.n);
    EXPECT_EQ(Summary_Value(r.console, " => Number of valid independent   reflections:"), e.merged);
    EXPECT_EQ(Summary_Value(r.console, " => Number of obs. with equival.  reflections:"), e.n_eqv);
    EXPECT_EQ(Summary_Value(r.console, " => Number of rejected (absences) reflections:"),
              e.absences);
    EXPECT_NEAR(Summary_Value(r.console, " => R-internal for equivalent reflections (%):"), e.r_int,
                0.0051);
    // The expected file has one value for each of these two figures, and the average sigma depends
    // on which sigma the run writes, so they are compared in the default mode only.
    if (!stati) {
        EXPECT_NEAR(Summary_Value(r.console, " => R-weighted for equivalent reflections (%):"),
                    e.r_w, 0.0051);
        EXPECT_NEAR(Summary_Value(r.console, " => Average sigma for equivalent reflections :"),
                    e.avg_sigma, 0.0051);
    }
    EXPECT_NEAR(Summary_Value(r.console, " => Average Intensity of reflections         :"), e.avg_i,
                0.0051);
}

// The returned text becomes the last part of the test name, so a failure shows at once which of
// the two modes it belongs to.
INSTANTIATE_TEST_SUITE_P(Statistics, P21c_Reduction, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Stati" : "Default"; });

// Free-format lines of an orthorhombic cell a = 5, b = 6, c = 7 (lambda 1.5406).
const char* Cell_Lines = "CELL 5 6 7 90 90 90\nWAVE 1.5406\n";

// One pair of equivalents and one single reflection are reduced three times with only the keywords
// changed, so that any difference in the results comes from the keyword.
TEST(Redumo_Averaging, TheHundredAndHundredFortyExampleInAllModes) {
    // The default sigma of 20 equals the distance of 100 and 140 from their mean 120. STATI gives
    // the error of the mean from the input sigmas, sqrt(10^2 + 10^2) / 2 = 7.0711. WARN 0.1 adds
    // the dubious mark and leaves sigma at 20.
    struct Case {
        const char* keywords;
        double sigma;
        bool dubious;
    } cases[] = {
        {"", 20.0, false},
        {"STATI\n", 7.0711, false},
        {"WARN 0.1\n", 20.0, true},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        // 1 0 0 and -1 0 0 are equivalent in P m m m; 0 1 0 is measured once.
        Write_File("a.hkl", "1 0 0 100 10\n-1 0 0 140 10\n0 1 0 50 5\n");
        Write_File("a.red",
                   Control("a.hkl", "a", std::string(Cell_Lines) + "SPGR P m m m\n" + c.keywords));
        const Run_Result r = Run_Redumo({"a"});
        ASSERT_EQ(r.status, 0) << r.console;
        const auto lines = File_Lines("a.int");
        ASSERT_EQ(lines.size(), 5u);
        // 0 1 0 (d = 6) comes first in 2theta, then 1 0 0 (d = 5).
        const Int_Line single = Parse_Int_Line(lines[3]);
        EXPECT_EQ(single.h, (std::array<int, 3>{0, 1, 0}));
        // A reflection measured once keeps its own intensity and sigma in all three modes; there
        // is no spread to take into account.
        EXPECT_NEAR(single.value, 50.0, 1e-4);
        EXPECT_NEAR(single.sigma, 5.0, 1e-4);
        const Int_Line pair = Parse_Int_Line(lines[4]);
        EXPECT_EQ(pair.h, (std::array<int, 3>{1, 0, 0}));
        EXPECT_NEAR(pair.value, 120.0, 1e-4);
        EXPECT_NEAR(pair.sigma, c.sigma, 1e-4) << c.keywords;
        EXPECT_EQ(pair.tail, c.dubious ? " <- Dubious reflection" : "") << c.keywords;
        // Bragg's law with d = a = 5: sin(theta) = 1.5406 / (2 * 5) = 0.15406, so 2theta is about
        // 17.72 degrees.
        EXPECT_NEAR(pair.angles[0], 2 * std::asin(1.5406 / 10.0) * 180 / M_PI, 0.0051);
        // R-internal: |120-100| + |120-140| over 240; R-weighted: v = 50, sum v d^2/s^2 = 400
        // over sum v (I/s)^2 = 50 (100 + 196) = 14800.
        EXPECT_NEAR(Summary_Value(r.console, " => R-internal for equivalent reflections (%):"),
                    100.0 * 40 / 240, 0.0051);
        EXPECT_NEAR(Summary_Value(r.console, " => R-weighted for equivalent reflections (%):"),
                    100.0 * std::sqrt(400.0 / 14800.0), 0.0051);
        // Only observations that have equivalents enter this average. With the single 0 1 0 it
        // would be 290 / 3 = 96.67 instead of 120.
        EXPECT_NEAR(Summary_Value(r.console, " => Average Intensity of reflections         :"),
                    240.0 / 2, 0.0051);
        // Unlike the average intensity, this one runs over the merged reflections and includes the
        // single one: (5 + 20) / 2 = 12.5 by default and (5 + 7.0711) / 2 = 6.04 with STATI.
        EXPECT_NEAR(Summary_Value(r.console, " => Average sigma for equivalent reflections :"),
                    (5.0 + c.sigma) / 2, 0.0051);
        EXPECT_EQ(Summary_Value(r.console, " => Number of obs. with equival.  reflections:"), 2);
    }
}

// The reflection 2 0 0 always adds one to the count. In P 21 the other three observations merge
// into one group, or into two with NFRDL, where -1 -1 -1 stands alone. P 21/c contains the
// inversion, so NFRDL changes nothing there and the count stays at 2.
TEST(Redumo_Averaging, FriedelFlagSeparatesPairsOnlyInNonCentricGroups) {
    struct Case {
        const char* group;
        bool nfrdl;
        int merged;
    } cases[] = {{"P 21", false, 2}, {"P 21", true, 3}, {"P 21/c", true, 2}, {"P 21/c", false, 2}};
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        // 1 1 1 and -1 -1 -1 are Friedel mates; -1 1 -1 is 1 1 1 under the 2-fold axis.
        Write_File("f.hkl", "1 1 1 100 10\n-1 -1 -1 110 10\n-1 1 -1 105 10\n2 0 0 30 3\n");
        Write_File("f.red", Control("f.hkl", "f",
                                    std::string(Cell_Lines) + "SPGR " + c.group + "\n" +
                                        (c.nfrdl ? "NFRDL\n" : "")));
        const Run_Result r = Run_Redumo({"f"});
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_EQ(Summary_Value(r.console, " => Number of valid independent   reflections:"),
                  c.merged)
            << c.group << " " << c.nfrdl;
    }
}

// Without Friedel's law each merged reflection and its mate keep indices of their own in the
// file: every line's indices are an image, under the group's own rotations (written here from
// the coordinate triplets of the International Tables), of the reflections that went into it,
// and no two lines share them.
TEST(Redumo_Int, WithoutFriedelsLawTheMatesKeepIndicesOfTheirOwn) {
    using Rotation = std::array<std::array<int, 3>, 3>;
    struct Group {
        const char* symbol;
        const char* cell;
        std::vector<Rotation> rotations;  // x' = R x; a reflection goes to h R
    };
    const Group groups[] = {
        {"P 31 2 1",
         "CELL 5 5 7 90 90 120\n",
         // x,y,z; -y,x-y,z; -x+y,-x,z; y,x,-z; x-y,-y,-z; -x,-x+y,-z
         {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
          {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}},
          {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
          {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
          {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}},
          {{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}}}},
        {"P 4",
         "CELL 5 5 7 90 90 90\n",
         // x,y,z; -x,-y,z; -y,x,z; y,-x,z
         {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
          {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
          {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
          {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}}},
    };
    using Hkl = std::array<int, 3>;
    for (const Group& g : groups) {
        // The index row is multiplied from the left, h R, not R h. In P 31 2 1 the triplet
        // -y,x-y,z takes 1 0 0 to 0 -1 0. The set drops repeated images, so a reflection on a
        // symmetry element has a smaller orbit: 1 1 0 has three images there and not six.
        auto orbit = [&](const Hkl& h) {
            std::set<Hkl> images;
            for (const Rotation& r : g.rotations) {
                Hkl k{};
                for (int j = 0; j < 3; ++j) k[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
                images.insert(k);
            }
            return images;
        };
        // Every reflection of a box off the c axis (no absences), each orbit of the group with
        // an intensity of its own, so that a line of the file tells which orbit it stands for.
        std::map<std::set<Hkl>, int> intensity_of;
        std::string hkl;
        for (int h = -2; h <= 2; ++h)
            for (int k = -2; k <= 2; ++k)
                for (int l = -2; l <= 2; ++l) {
                    // Reflections 0 0 l can be absent through the screw axis of P 31 2 1, and an
                    // absent orbit would have no line in the file. This also leaves out 0 0 0.
                    if (h == 0 && k == 0) continue;
                    const auto o = orbit({h, k, l});
                    // The key is the whole orbit, so every member leads to the same entry even
                    // when some images lie outside the box. For a known orbit emplace changes
                    // nothing and returns the existing entry; a new one gets the next number, 100,
                    // 101 and so on.
                    const auto [at, fresh] =
                        intensity_of.emplace(o, 100 + static_cast<int>(intensity_of.size()));
                    // All members of an orbit have the same intensity, so their average is again
                    // exactly the orbit's number and can be read back from the output.
                    hkl += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) +
                           " " + std::to_string(at->second) + " 1\n";
                }
        // The inverse map leads from a written intensity back to its orbit; it loses nothing
        // because no two orbits share a number.
        std::map<int, std::set<Hkl>> orbit_of;
        for (const auto& [o, i] : intensity_of) orbit_of[i] = o;
        for (const bool powder : {false, true}) {
            console_test::Scratch_Directory dir;
            Write_File("f.hkl", hkl);
            Write_File("f.red", Control("f.hkl", "f",
                                        std::string(g.cell) + "WAVE 1.5406\nSPGR " + g.symbol +
                                            "\nNFRDL\n" + (powder ? "POWDER\n" : "")));
            const Run_Result r = Run_Redumo({"f"});
            ASSERT_EQ(r.status, 0) << r.console;
            const auto lines = File_Lines("f.int");
            // The powder list has two header lines, the ordinary list three.
            const std::size_t head = powder ? 2 : 3;
            ASSERT_EQ(lines.size(), head + intensity_of.size()) << g.symbol << " " << powder;
            std::set<Hkl> written;
            for (std::size_t n = head; n < lines.size(); ++n) {
                const std::string& line = lines[n];
                Hkl h{};
                for (int i = 0; i < 3; ++i) h[i] = std::stoi(line.substr(4 * i, 4));
                // The powder list holds F, the square root of the intensity, so it is squared
                // here. Four decimals on an F between 10 and 15 leave an error of about 0.001 in
                // the square, far too small to change the rounded orbit number.
                const double value = powder ? std::pow(std::stod(line.substr(18, 14)), 2)
                                            : Parse_Int_Line(line).value;
                const auto o = orbit_of.find(static_cast<int>(std::lround(value)));
                ASSERT_NE(o, orbit_of.end()) << line;
                // This fails when a group is written with the indices of its Friedel mate. In P 4,
                // for example, -1 -1 -1 is not in the orbit of 1 1 1, because none of the
                // rotations changes the sign of l.
                EXPECT_TRUE(o->second.count(h)) << g.symbol << ": " << line;
                EXPECT_TRUE(written.insert(h).second) << g.symbol << " repeats " << line;
                // Without Friedel's law the multiplicity is the orbit under the group alone.
                if (powder) {
                    EXPECT_EQ(std::stoi(line.substr(12, 6)), static_cast<int>(o->second.size()))
                        << line;
                }
            }
        }
    }
}

// All three observations are equivalent under P m m m, so only the difference in 2theta can keep
// one of them apart.
TEST(Redumo_Averaging, EquivalentsMoreThanTwoTenthsOfADegreeApartStayApart) {
    console_test::Scratch_Directory dir;
    // Code 9 without cell and wavelength keeps the file's 2theta.
    const char* lines =
        "     1    1.0000    0.0000    0.0000    100.00     10.00   20.00   10.00    0.00    0.00\n"
        "     2   -1.0000    0.0000    0.0000    120.00     10.00   20.19   10.00    0.00    0.00\n"
        "     3    1.0000    0.0000    0.0000    140.00     10.00   20.41   10.00    0.00    "
        "0.00\n";
    Write_File("w.col", lines);
    Write_File("w.red", Control("w.col", "w", "SPGR P m m m\nHKL_T 9\n"));
    const Run_Result r = Run_Redumo({"w"});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto out = File_Lines("w.int");
    ASSERT_EQ(out.size(), 5u);
    // 20.00 and 20.19 merge; 20.41 is 0.41 from the first member and stays apart.
    EXPECT_NEAR(Parse_Int_Line(out[3]).value, 110.0, 1e-4);
    EXPECT_NEAR(Parse_Int_Line(out[4]).value, 140.0, 1e-4);
    EXPECT_NEAR(Parse_Int_Line(out[4]).angles[0], 20.41, 1e-6);
}

TEST(Redumo_Listing, DetailedTreatmentShowsMembersAndTheSummaryLine) {
    console_test::Scratch_Directory dir;
    // The index -1.0001 is slightly off an integer on purpose: it must still be taken as -1, be
    // merged with 1 0 0 and be listed as -1.
    Write_File("l.hkl", "1 0 0 100 10\n-1.0001 0 0 140 10\n1 0 0 120 10\n");
    Write_File("l.red", Control("l.hkl", "l", std::string(Cell_Lines) + "SPGR P m m m\nSCALE 2\n"));
    const Run_Result r = Run_Redumo({"l"});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto out = File_Lines("l.out");
    const auto at = std::find(out.begin(), out.end(),
                              "      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma     "
                              "  Numor    2Theta");
    ASSERT_NE(at, out.end());
    const double tth = 2 * std::asin(1.5406 / 10.0) * 180 / M_PI;
    char buf[200];
    // Intensity and sigma appear after scaling, 2 * 140 = 280 and 2 * 10 = 20. The angle is that
    // of the exact index 1; with 1.0001 it would be about 0.0018 degrees larger, which four
    // decimals would show.
    std::snprintf(
        buf, sizeof buf,
        "       2  -1   0   0                       280.000      20.000           0%10.4f", tth);
    // The members follow the header in input order, so the second observation is two lines below
    // it.
    EXPECT_EQ(*(at + 2), buf);
    // Three members (scaled by 2), then the summary line and an empty line.
    EXPECT_EQ((at + 4)->substr(0, 38), "   =>      1   0   0   3      1      3");
    // The mean is that of the scaled members: (200 + 280 + 240) / 3 = 240.
    EXPECT_NEAR(std::stod((at + 4)->substr(38, 12)), 240.0, 1e-3);
    EXPECT_EQ(*(at + 5), "");
    EXPECT_TRUE(std::find(out.begin(), out.end(),
                          " => A scale factor   2.0000 has been applied to intensities and "
                          "sigmas ") != out.end());
    // P m m m has no systematic absences, so no reflection is rejected.
    EXPECT_TRUE(File_Lines("l.rej").empty());
}

}  // namespace
