// The bond-valence-sum map and the energy landscape of lithium oxide: values at sites against
// the sums and closed forms, invariance under the operators of the group, volumes and the
// energy minimum, the text map against lines written out by hand, the grid file read back by
// numpy, an oblique cell against a brute-force sum, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bondvalence/bond_valence_maps.h"
#include "bondvalence/bond_valence_sums.h"
#include "bv_test_support.h"
#include "formats/formats_export.h"
#include "numerics/runtime_system.h"

namespace {

using namespace quarnel;
using namespace bv_test;

constexpr double A_Li2O = 4.6114;

// Lithium oxide in the cubic cell with its pair parameters set, ready for either map. Occupancies
// are site multiplicity over the 192 operators of the group, 4/192 = 0.02083 for O and 8/192 =
// 0.04167 for Li, the figures that reappear in the text map.
struct Li2O {
    Bv_Config_List_Record config;
    Cell_Type cell = Make_Cell({A_Li2O, A_Li2O, A_Li2O, 90, 90, 90});
    SpaceGroup_Record group = Make_Group("F m -3 m");
    Li2O() {
        config = Make_Config({{"O1", "O", -2, 0, 0, 0, 4, 4.0f / 192},
                              {"Li1", "Li", 1, 0.25, 0.25, 0.25, 8, 8.0f / 192}},
                             192);
        Set_User_Pairs(config, {"LI+1 O-2 1.466 0.37"});
        Clear_BondValence_Error();
        // Runs after the user pairs, and the order shows in the output: the user's d0 and B0 stay
        // in force for the sums, while the reference printed with them is the one left by this
        // call.
        Set_Bvel_Pair_Params(config);
        EXPECT_FALSE(BondValence_Error) << BondValence_Error_Text;
    }
};

// The values of a grid file, a fastest, with its dimensions.
struct Grid_File {
    int n[3] = {0, 0, 0};
    std::vector<float> v;
    // Indices count from 0 and are not checked. In a 16 x 16 x 16 grid, at(4, 4, 4) reads element
    // 4 + 16 * (4 + 16 * 4) = 1092.
    float at(int i, int j, int k) const {
        return v[static_cast<std::size_t>(i + n[0] * (j + n[1] * k))];
    }
};

// Reads the values that follow a 152-byte header as 4-byte floats in the byte order of the
// machine. A file shorter than the header fails the expectation and gives back a grid with zero
// dimensions and no values, so the copies below never read beyond the buffer.
Grid_File Read_Grid(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Grid_File g;
    EXPECT_GE(raw.size(), 152u) << path;
    if (raw.size() < 152) return g;
    std::int32_t ints[8];
    // Of the eight integers taken from byte 96 on, the last four are used: the three dimensions
    // and the number of values. They are copied out because the char buffer promises no alignment
    // for a direct integer read.
    std::memcpy(ints, raw.data() + 96, sizeof ints);
    for (int a = 0; a < 3; ++a) g.n[a] = ints[4 + a];
    g.v.resize((raw.size() - 152) / 4);
    std::memcpy(g.v.data(), raw.data() + 152, g.v.size() * 4);
    // The count in the header must agree with the count that follows from the file size; 16 x 16 x
    // 16 points make 4096 values and a file of 152 + 16384 bytes.
    EXPECT_EQ(static_cast<long long>(g.v.size()), static_cast<long long>(ints[7]));
    return g;
}

std::string Python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// The grid file against the text map, read by numpy; skipped where numpy is missing.
void Check_With_Numpy(const std::string& grid, const std::string& map) {
    // A trial import decides whether the check can run. A nonzero status is logged and ends the
    // helper without failing the test, so a pass alone does not prove that the script ran.
    if (runtime::Start_Process({Python(), "-c", "import numpy"},
                               runtime::Start_Mode::Hidden_Wait) != 0) {
        GTEST_LOG_(INFO) << "numpy not available: the grid file is not read back";
        return;
    }
    // The script reports through its exit status: 0 means that the grid file and the text map
    // agree.
    EXPECT_EQ(
        runtime::Start_Process({Python(), std::string(TEST_DATA_DIR) + "/check_grid.py", grid, map},
                               runtime::Start_Mode::Shown_Wait),
        0);
}

// Every operator maps the grid onto itself; the map takes the same value at both points.
void Expect_Invariant(const Grid_File& g, const SpaceGroup_Record& group) {
    // The worst point is remembered and tested once after the loops, which gives one message with
    // the operator number instead of thousands. It works only for divisions that suit the group: a
    // shift of 1/2 needs an even number of them.
    int worst = 0;
    double worst_diff = 0;
    for (int op = 1; op <= group.Multiplicity; ++op) {
        const Sym_Operator_Record& o = group.Operators(op);
        for (int k = 0; k < g.n[2]; ++k)
            for (int j = 0; j < g.n[1]; ++j)
                for (int i = 0; i < g.n[0]; ++i) {
                    const double p[3] = {double(i) / g.n[0], double(j) / g.n[1],
                                         double(k) / g.n[2]};
                    int q[3];
                    for (int r = 1; r <= 3; ++r) {
                        double x = o.Translation(r);
                        for (int c = 1; c <= 3; ++c) x += o.Rotation(r, c) * p[c - 1];
                        // The image falls on a grid point up to rounding, so the nearest integer
                        // is taken; truncation could turn 11.9999999 into 11.
                        const long m = std::lround(x * g.n[r - 1]);
                        // The remainder keeps the sign of m in C++, hence the added period: m = -3
                        // with 16 divisions gives -3, then 13, which is the right point in the
                        // cell.
                        q[r - 1] = static_cast<int>(((m % g.n[r - 1]) + g.n[r - 1]) % g.n[r - 1]);
                    }
                    const double a = g.at(i, j, k), b = g.at(q[0], q[1], q[2]);
                    // Relative for values above 1 and absolute below. Sums close to an oxygen
                    // reach about 50, where a float cannot hold a fixed small error, and near zero
                    // a relative error would mean little.
                    const double diff = std::fabs(a - b) / std::max(1.0, std::fabs(a));
                    if (diff > worst_diff) worst_diff = diff, worst = op;
                }
    }
    EXPECT_LE(worst_diff, 1e-4) << "operator " << worst;
}

TEST(BvsMap, Li2OSitesInvarianceAndVolume) {
    Li2O s;
    const std::string stem = Scratch("li2o_bvs");
    Clear_BondValence_Error();
    // The species is written Li+1 here and LI+1 in the later calls; both spellings must find it.
    Build_Bvs_Map(s.config, s.group, s.cell, stem, 16, 16, 16, "Li+1", 3.0f);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    const Grid_File g = Read_Grid(stem + "_bvs.pgrid");
    // Has to stop the test on failure, because at() below does not check its indices.
    ASSERT_EQ(g.v.size(), 16u * 16 * 16);
    // At the Li site the four oxide neighbours at a sqrt(3)/4 alone lie within 3 angstrom:
    // the sum of Calc_BVS for that Li.
    const double hand = 4 * std::exp((1.466 - A_Li2O * std::sqrt(3.0) / 4) / 0.37);
    // Point (4, 4, 4) of 16 divisions is (1/4, 1/4, 1/4), the Li site. The distance is 1.9968,
    // each oxide ion gives exp((1.466 - 1.9968) / 0.37) = 0.2382, and four of them 0.953.
    EXPECT_NEAR(g.at(4, 4, 4), hand, 1e-5);
    EXPECT_NEAR(hand, 0.953, 5e-4);
    // Uses the same 3 angstrom cut-off as the map, so that Calc_BVS sums over the same four
    // neighbours and the two results can be compared.
    Fill_Coordination(s.config, s.cell, s.group, 3.0f);
    Listing listing("li2o_sums");
    Calc_BVS(s.config, listing.unit, {}, {}, Scratch("li2o"));
    std::filesystem::remove(Scratch("li2o") + "_sum.bvs");
    bool found = false;
    // Sums: and 0.953 have to stand on the same line; the number alone could come from another
    // part of the listing.
    for (const std::string& l : listing.Close_Lines())
        if (l.find("Sums:") != std::string::npos && l.find("0.953") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
    Expect_Invariant(g, s.group);
    Check_With_Numpy(stem + "_bvs.pgrid", stem + ".map");

    // Only points within delta of the valence keep their sum; the volume is their count times
    // the volume of a grid cell.
    float volume = -1;
    Build_Bvs_Map(s.config, s.group, s.cell, stem, 16, 16, 16, "LI+1", 3.0f, 0.1f, &volume);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    const Grid_File d = Read_Grid(stem + "_bvs.pgrid");
    long count = 0;
    for (float v : d.v) {
        if (v != 0.0f) {
            ++count;
            // The small extra allowance absorbs float rounding for a sum lying right at the limit.
            EXPECT_LE(std::fabs(v - 1.0f), 0.1f + 1e-6f);
        }
    }
    EXPECT_GT(count, 0);
    // The cell is cubic, so one grid cell is (4.6114 / 16)^3, about 0.02394 cubic angstroms.
    EXPECT_NEAR(volume, count * std::pow(A_Li2O / 16, 3), 1e-4 * volume);
    Expect_Invariant(d, s.group);
    const std::vector<std::string> text = File_Lines(stem + ".map");
    char line[200];
    // The printed line is rebuilt with its format and searched for as a whole, so text, field
    // width and decimals are all checked, not just the number.
    std::snprintf(line, sizeof line,
                  "Available volume for ion mobility in the unit cell:%10.4f angstroms^3",
                  count * std::pow(A_Li2O / 16, 3));
    EXPECT_NE(std::find(text.begin(), text.end(), std::string(line)), text.end());
    for (const std::string& l : {stem + ".map", stem + "_bvs.pgrid"}) std::filesystem::remove(l);
}

TEST(BvsMap, TextMapOfATwoByTwoByTwoGrid) {
    Li2O s;
    const std::string stem = Scratch("li2o_222");
    // Unit 63 is taken: the map goes on another unit and leaves that file alone.
    const std::string other = Scratch("unit63");
    ASSERT_EQ(geometry_test::Open_For_Writing(63, other), 0);
    runtime::Write_Line(63, "kept");
    Clear_BondValence_Error();
    // With two divisions a point is either an oxygen site or an octahedral hole: oxygen where i +
    // j + k is even. With a running fastest this gives the order O, hole, hole, O, hole, O, O,
    // hole, seen in the eight values of the last expected line.
    Build_Bvs_Map(s.config, s.group, s.cell, stem, 2, 2, 2, "LI+1", 3.0f);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    // The unit is closed before its file is read back, so that the buffered line has reached the
    // disk. Had the map taken over unit 63, its lines would be in this file.
    runtime::Close_Unit(63);
    EXPECT_EQ(File_Lines(other), std::vector<std::string>{"kept"});
    // O sites (0,0,0), (1/2,1/2,0), ...: the image on the point at 0.0001 angstrom alone,
    // exp((1.466 - 0.0001)/0.37) = 52.557; octahedral holes: six oxide ions at a/2, 0.62021.
    const std::vector<std::string> expected = {
        "BVS Map Calculations using valoria Program", "BVS Map for species LI+1",
        "CELL       4.6114      4.6114      4.6114     90.000  90.000  90.000", "SPGR  F m -3 m",
        " => Global distance cutoff:    3.0000 angstroms", "",
        " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
        "   (data read from internal table or provided by the user)", "",
        // The energy pair parameters, set last, left the reference of their table, whose text
        // the reference list leaves blank.
        "   Type  1: LI+1 with type  2: O-2  d0= 1.466    B0= 0.370   => Reference: ",
        "   Cation (Eff. radius): LI+1( 0.760)      Anion  (Eff. radius): O-2 ( 1.400)", "",
        "! List ot atoms  ",
        "Atom O1  O              0.00000     0.00000     0.00000     0.00000     0.02083",
        "Atom Li1  Li            0.25000     0.25000     0.25000     0.00000     0.04167",
        "! List ot favourable positions for inserting the species LI+1",
        "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ",
        "GRID      2     2     2     0     1     0     1     0     1", "DENSITY_MAP",
        "   0.52557E+02   0.62021E+00   0.62021E+00   0.52557E+02   0.62021E+00   0.52557E+02"
        "   0.52557E+02   0.62021E+00"};
    // The whole file is compared line by line, so blanks at line ends and the spelling of the
    // headings count as part of the format.
    EXPECT_EQ(File_Lines(stem + ".map"), expected);
    for (const std::string& l : {stem + ".map", stem + "_bvs.pgrid", other})
        std::filesystem::remove(l);
}

TEST(BvsMap, TwentyValuesOnTwoLinesAndFavourablePositions) {
    Li2O s;
    const std::string stem = Scratch("li2o_541");
    // 5 x 4 x 1 = 20 values fill exactly two lines of ten, each value 14 characters wide, hence
    // the 140 characters expected below. No shorter or blank line may follow.
    Build_Bvs_Map(s.config, s.group, s.cell, stem, 5, 4, 1, "LI+1", 3.0f);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    const std::vector<std::string> text = File_Lines(stem + ".map");
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text[text.size() - 3], "DENSITY_MAP");
    EXPECT_EQ(text[text.size() - 2].size(), 140u);
    EXPECT_EQ(text[text.size() - 1].size(), 140u);
    // Each axis is listed with its divisions first, then with its index range from 0 to divisions
    // - 1, so the single layer along c reads 0 0.
    EXPECT_EQ(text[text.size() - 4], "GRID      5     4     1     0     4     0     3     0     0");

    // On a grid through the Li sites, ndimx favourable positions are kept, the first found
    // (points of the first planes fill the list before the Li sites at z = 1/4 are reached),
    // sorted by their deviation from the valence, each below 0.15.
    Build_Bvs_Map(s.config, s.group, s.cell, stem, 8, 8, 8, "LI+1", 3.0f);
    std::vector<double> deviations;
    for (const std::string& l : File_Lines(stem + ".map"))
        if (l.rfind("#", 0) == 0) {
            // The sum stands in the last 8 columns of a line starting with #, so the fixed width
            // is checked before it is cut out. Subtracting 1, the valence of Li, gives the
            // deviation.
            EXPECT_EQ(l.size(), 68u) << l;
            deviations.push_back(std::fabs(std::stod(l.substr(l.size() - 8)) - 1.0));
        }
    ASSERT_EQ(deviations.size(), 8u);
    for (std::size_t m = 0; m < deviations.size(); ++m) {
        EXPECT_LT(deviations[m], 0.15);
        if (m > 0) {
            // The list was sorted before printing. Rounding to the printed decimals can swap two
            // nearly equal deviations, which the 1e-3 allows for.
            EXPECT_LE(deviations[m - 1], deviations[m] + 1e-3);
        }
    }
    for (const std::string& l : {stem + ".map", stem + "_bvs.pgrid"}) std::filesystem::remove(l);
}

TEST(BvelMap, Li2OMinimumVolumeAndInvariance) {
    Li2O s;
    const std::string stem = Scratch("li2o_bvel");
    float volume = -1, emin = 0;
    int count = -1;
    Clear_BondValence_Error();
    // The 0.5 is an energy window above the minimum of the map, not a deviation from the valence
    // as in the sum map. Volume, minimum and point count come back through the pointers.
    Build_Bvel_Map(s.config, s.group, s.cell, stem, 16, 16, 16, "LI+1", 5.5f, 0.5f, &volume, &emin,
                   &count, true);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    const Grid_File g = Read_Grid(stem + "_bvel.pgrid");
    ASSERT_EQ(g.v.size(), 16u * 16 * 16);
    float lowest = g.v[0];
    int within = 0;
    for (float e : g.v) lowest = std::min(lowest, e);
    // Counts again from the file, with the upper limit included. The limit is formed from emin in
    // float arithmetic so that points right on it fall on the same side.
    for (float e : g.v) within += e <= emin + 0.5f ? 1 : 0;
    // Exact equality is meant: the reported minimum is one of the values written to the file.
    EXPECT_EQ(emin, lowest);
    EXPECT_EQ(count, within);
    // The point of the minimum itself lies within the window, so the count cannot be 0.
    EXPECT_GE(count, 1);
    EXPECT_NEAR(volume, count * std::pow(A_Li2O / 16, 3), 1e-4 * volume);
    Expect_Invariant(g, s.group);
    Check_With_Numpy(stem + "_bvel.pgrid", stem + ".map");

    // At the Li site: the Morse terms of the oxide ions within 5.5 angstrom, by hand (every
    // term D0 w [(exp(alpha (Rmin - d)) - 1)^2 - 1], w = 1).
    double hand = 0;
    // Cells from -3 to 3 are ample, since the cut-off of 5.5 angstrom is about 1.2 cell edges. The
    // four positions are the oxygens of the face-centred cell.
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y)
            for (int z = -3; z <= 3; ++z)
                for (const auto& o :
                     {std::array<double, 3>{0, 0, 0}, std::array<double, 3>{0, 0.5, 0.5},
                      std::array<double, 3>{0.5, 0, 0.5}, std::array<double, 3>{0.5, 0.5, 0}}) {
                    const double d = A_Li2O * std::sqrt(std::pow(o[0] + x - 0.25, 2) +
                                                        std::pow(o[1] + y - 0.25, 2) +
                                                        std::pow(o[2] + z - 0.25, 2));
                    if (d > 5.5) continue;
                    const double e = std::exp(1.937984 * (1.94001 - d)) - 1;
                    // For one of the four nearest oxide ions, d = 1.9968 gives e = exp(-0.1100) -
                    // 1 = -0.1042 and a term of 0.98816 * (0.0109 - 1) = -0.977.
                    hand += 0.98816 * (e * e - 1);
                }
    EXPECT_NEAR(g.at(4, 4, 4), hand, 1e-4 * std::fabs(hand));
    for (const std::string& l : {stem + ".map", stem + "_bvel.pgrid"}) std::filesystem::remove(l);
}

TEST(BvelMap, CoulombTermsAndThePointList) {
    // A cubic P1 cell with Li (the test ion), Mg+2 and O-2: the Mg image adds a screened
    // Coulomb term that vanishes at the cut-off.
    const Params p{5.0, 5.0, 5.0, 90, 90, 90};
    Bv_Config_List_Record config = Make_Config({{"Li1", "Li", 1, 0.25, 0.25, 0.25},
                                                {"Mg1", "Mg", 2, 0.5, 0.5, 0.5},
                                                {"O1", "O", -2, 0, 0, 0}});
    Build_Species_List(config, {}, {}, true, true);
    Clear_BondValence_Error();
    Set_Bvel_Pair_Params(config);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    const Cell_Type cell = Make_Cell(p);
    const SpaceGroup_Record group = Make_Group("P 1");
    const std::string stem = Scratch("bvel_points");
    // The empty window and null pointers leave out the volume, minimum and count. The final false
    // asks for one line per grid point in place of the DENSITY_MAP block.
    Build_Bvel_Map(config, group, cell, stem, 4, 2, 2, "LI+1", 4.0f, {}, nullptr, nullptr, nullptr,
                   false);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    // Species 1 LI+1, 2 MG+2, 3 O-2; radii of the ion-properties table, principal quantum
    // numbers 1 (Li, as the table has it) and 3 (Mg).
    const double r_li = config.Radius(1), r_mg = config.Radius(2);
    // The screening length scales with the sum of the two radii. The factor is the product of the
    // charges over the root of the product of the quantum numbers, 2 / sqrt(3) = 1.1547.
    const double rho = 0.74 * (r_li + r_mg), f = 1 * 2 / std::sqrt(1.0 * 3.0);
    // The screened term at the cut-off itself. Subtracting it from each Mg term makes the energy
    // go to zero at 4 angstrom instead of jumping there.
    const double shift = std::erfc(4.0 / rho) / 4.0;
    const double d0 = Bvel_Pair_D0(1, 3), rmin = Bvel_Pair_Rmin(1, 3),
                 alpha = Bvel_Pair_Alpha(1, 3);
    std::vector<std::string> text = File_Lines(stem + ".map");
    const auto head = std::find(text.begin(), text.end(),
                                "    X         Y         Z        Energy(eV)   #Contr.Terms");
    ASSERT_NE(head, text.end());
    EXPECT_EQ(std::find(text.begin(), text.end(), "DENSITY_MAP"), text.end());
    // One line for each of the 4 x 2 x 2 points has to follow the heading, up to the end of the
    // file; the loop below relies on this to turn line numbers into points.
    ASSERT_EQ(text.end() - head - 1, 16);
    int n = 0;
    for (auto it = head + 1; it != text.end(); ++it, ++n) {
        ASSERT_EQ(it->size(), 56u) << *it;
        // Undoes the writing order, a fastest and c slowest. Line n = 13 gives i = 1, j = 1, k =
        // 1, the point (0.25, 0.5, 0.5).
        const int i = n % 4, j = (n / 4) % 2, k = n / 8;
        const double x[3] = {i / 4.0, j / 2.0, k / 2.0};
        EXPECT_DOUBLE_EQ(std::stod(it->substr(0, 10)), x[0]);
        EXPECT_DOUBLE_EQ(std::stod(it->substr(10, 10)), x[1]);
        EXPECT_DOUBLE_EQ(std::stod(it->substr(20, 10)), x[2]);
        double e = 0;
        int terms = 0;
        for (int a = -2; a <= 2; ++a)
            for (int b = -2; b <= 2; ++b)
                for (int c = -2; c <= 2; ++c)
                    for (int atom : {2, 3}) {
                        const double at[3] = {atom == 2 ? 0.5 : 0.0, atom == 2 ? 0.5 : 0.0,
                                              atom == 2 ? 0.5 : 0.0};
                        double d = 5.0 * std::sqrt(std::pow(at[0] + a - x[0], 2) +
                                                   std::pow(at[1] + b - x[1], 2) +
                                                   std::pow(at[2] + c - x[2], 2));
                        // Grid points coincide with the O site at n = 0 and the Mg site at n = 14.
                        // Without the floor the Coulomb term would divide by zero there; the map
                        // uses the same smallest distance.
                        d = std::max(d, 0.0001);
                        if (d > 4.0) continue;
                        ++terms;
                        if (atom == 2) {
                            e += 14.399645 * f * (std::erfc(d / rho) / d - shift);
                        } else {
                            const double m = std::exp(alpha * (rmin - d)) - 1;
                            // Mg repels through the Coulomb term, while O acts through the Morse
                            // term alone, with no charge term added.
                            e += d0 * (m * m - 1);
                        }
                    }
        // The energy is printed with limited digits, so the tolerance grows with its size; on the
        // Mg site the repulsion is very large.
        EXPECT_NEAR(std::stod(it->substr(30, 14)), e, 2e-5 * std::max(1.0, std::fabs(e))) << *it;
        // The last field counts the images within the cut-off, both kinds together.
        EXPECT_EQ(std::stoi(it->substr(44)), terms) << *it;
    }
    for (const std::string& l : {stem + ".map", stem + "_bvel.pgrid"}) std::filesystem::remove(l);
}

TEST(BvsMap, ObliqueCellLosesNoImage) {
    // A monoclinic cell of beta 118 degrees: images whose fractional offset along a exceeds
    // cutoff / a still lie within the cut-off.
    const Params p{4.1, 5.3, 4.4, 90, 118, 90};
    const Bv_Config_List_Record config = Make_Config({{"Li1", "Li", 1, 0.1, 0.2, 0.3},
                                                      {"O1", "O", -2, 0.62, 0.15, 0.81},
                                                      {"O2", "O", -2, 0.33, 0.71, 0.07}});
    Set_User_Pairs(config, {"LI+1 O-2 1.466 0.37"});
    const Cell_Type cell = Make_Cell(p);
    const SpaceGroup_Record group = Make_Group("P 1 2/m 1");
    const std::string stem = Scratch("oblique");
    // The spacing of the planes across a is 4.1 * sin(118 degrees) = 3.62 angstrom, so images up
    // to 4.5 / 3.62 = 1.24 cells away can count, more than the 4.5 / 4.1 = 1.10 that the edge
    // length suggests.
    Build_Bvs_Map(config, group, cell, stem, 6, 5, 7, "LI+1", 4.5f);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    const Grid_File g = Read_Grid(stem + "_bvs.pgrid");
    // The oxide images of the cell by brute force, every operator and translations -3..3.
    std::vector<std::array<double, 3>> oxide;
    for (int atom = 2; atom <= 3; ++atom)
        for (int op = 1; op <= group.Multiplicity; ++op) {
            const Sym_Operator_Record& o = group.Operators(op);
            std::array<double, 3> y{};
            for (int r = 1; r <= 3; ++r) {
                y[r - 1] = o.Translation(r);
                for (int c = 1; c <= 3; ++c)
                    y[r - 1] += o.Rotation(r, c) * config.Atom(atom).Position(c);
                // Brings the coordinate into the range from 0 up to 1, negative ones included:
                // -0.62 becomes 0.38. Otherwise equivalent images in different cells would not be
                // recognised as the same.
                y[r - 1] -= std::floor(y[r - 1]);
            }
            bool seen = false;
            for (const auto& e : oxide)
                seen =
                    seen ||
                    std::fabs(e[0] - y[0]) + std::fabs(e[1] - y[1]) + std::fabs(e[2] - y[2]) < 1e-5;
            // An atom on a special position is produced by several operators; keeping each
            // position once prevents its contribution from being added repeatedly.
            if (!seen) oxide.push_back(y);
        }
    double worst = 0;
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 6; ++i) {
                double sum = 0;
                // Positions and grid points both lie in one cell, so their offset adds less than 1
                // to the 1.24 cells needed, and translations from -3 to 3 miss nothing.
                for (const auto& y : oxide)
                    for (int a = -3; a <= 3; ++a)
                        for (int b = -3; b <= 3; ++b)
                            for (int c = -3; c <= 3; ++c) {
                                const double dx[3] = {y[0] + a - i / 6.0, y[1] + b - j / 5.0,
                                                      y[2] + c - k / 7.0};
                                const double d = std::max(geometry_test::Distance(p, dx), 0.0001);
                                if (d <= 4.5) sum += std::exp((1.466 - d) / 0.37);
                            }
                // The error is taken relative to the sum where that exceeds 1, since a point near
                // an oxygen has a large sum.
                worst = std::max(worst, std::fabs(g.at(i, j, k) - sum) / std::max(1.0, sum));
            }
    EXPECT_LE(worst, 1e-5);
    for (const std::string& l : {stem + ".map", stem + "_bvs.pgrid"}) std::filesystem::remove(l);
}

TEST(BvMaps, RefusalsWriteNoFile) {
    Li2O s;
    struct Case {
        const char* name;
        int n[3];
        const char* ion;
        float cutoff;
        std::string message;
    };
    // The messages are compared in full, and the blank at the start of two of them belongs to the
    // text. Both builders must give the same message for the same bad argument.
    const std::vector<Case> cases = {
        {"zero grid",
         {16, 0, 16},
         "LI+1",
         3.0f,
         " The grid divisions of the map must be at least 1: 16 0 16"},
        {"unknown ion", {4, 4, 4}, "NA+1", 3.0f, "The point atom NA+1 is not in the Species Table"},
        {"no cutoff", {4, 4, 4}, "LI+1", 0.0f, " The distance cutoff of the map must be above 0"},
    };
    for (const Case& c : cases)
        for (bool energy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (energy ? " bvel" : " bvs"));
            const std::string stem = Scratch(std::string("refused_") + c.name);
            // The error state is global and would otherwise carry over from the case before,
            // letting a builder that refuses nothing pass.
            Clear_BondValence_Error();
            if (energy)
                Build_Bvel_Map(s.config, s.group, s.cell, stem, c.n[0], c.n[1], c.n[2], c.ion,
                               c.cutoff, {}, nullptr, nullptr, nullptr, true);
            else
                Build_Bvs_Map(s.config, s.group, s.cell, stem, c.n[0], c.n[1], c.n[2], c.ion,
                              c.cutoff);
            EXPECT_TRUE(BondValence_Error);
            EXPECT_EQ(BondValence_Error_Text, c.message);
            // The files of both builders are looked for, so the arguments must be checked before
            // the text map is opened.
            for (const char* ext : {".map", "_bvs.pgrid", "_bvel.pgrid"})
                EXPECT_FALSE(std::filesystem::exists(stem + ext)) << ext;
        }

    // A grid file that cannot be written is reported; the text map is complete.
    const std::string stem = Scratch("blocked");
    // A directory under the name of the grid file makes opening it fail on any account, even one
    // that may write everywhere.
    std::filesystem::create_directories(stem + "_bvs.pgrid");
    Clear_BondValence_Error();
    Build_Bvs_Map(s.config, s.group, s.cell, stem, 4, 4, 4, "LI+1", 3.0f);
    EXPECT_TRUE(BondValence_Error);
    EXPECT_EQ(BondValence_Error_Text, "Error opening the file: " + stem + "_bvs.pgrid");
    // The export error is passed on through the bond-valence error and must not stay set, where it
    // could be taken for a failure of a later export.
    EXPECT_FALSE(Export_Error);
    const std::vector<std::string> text = File_Lines(stem + ".map");
    const auto grid = std::find(text.begin(), text.end(), "DENSITY_MAP");
    ASSERT_NE(grid, text.end());
    // 64 values at ten to a line make six full lines and one of four, which shows that the text
    // map was finished in spite of the grid failure.
    EXPECT_EQ(text.end() - grid - 1, 7);
    std::filesystem::remove_all(stem + "_bvs.pgrid");
    std::filesystem::remove(stem + ".map");

    // A text map that cannot be created stops the map before anything is written.
    const std::string lost = Scratch("no_such_dir") + "/map";
    Clear_BondValence_Error();
    Build_Bvel_Map(s.config, s.group, s.cell, lost, 4, 4, 4, "LI+1", 3.0f, {}, nullptr, nullptr,
                   nullptr, true);
    EXPECT_EQ(BondValence_Error_Text, "Error opening the file: " + lost + ".map");
    EXPECT_FALSE(std::filesystem::exists(lost + "_bvel.pgrid"));
}

}  // namespace
