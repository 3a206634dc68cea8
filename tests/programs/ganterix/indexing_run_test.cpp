#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ganterix_test_support.h"

namespace {

using ganterix_test::Job_Directory;
using ganterix_test::Solution;
using ganterix_test::Solutions;
using ganterix_test::Split_Lines;

constexpr double pi = 3.14159265358979323846;
constexpr double rad = pi / 180;

struct Cell {
    double a, b, c;  // orthogonal axes
};

// The distinct 2-theta values of the lowest-angle lines of a primitive orthogonal cell, made
// here from the cell alone.
std::vector<double> Lines_Of(const Cell& cell, double wave, int count) {
    std::set<long> seen;
    std::vector<double> q;
    for (int h = 0; h <= 12; ++h)
        for (int k = 0; k <= 12; ++k)
            for (int l = 0; l <= 12; ++l) {
                if (h + k + l == 0) continue;
                const double v = h * h / (cell.a * cell.a) + k * k / (cell.b * cell.b) +
                                 l * l / (cell.c * cell.c);
                if (seen.insert(std::lround(v * 1e7)).second) q.push_back(v);
            }
    std::sort(q.begin(), q.end());
    std::vector<double> tt;
    for (double v : q) {
        const double s = std::sqrt(v) * wave / 2;
        if (s < 1 && static_cast<int>(tt.size()) < count) tt.push_back(2 * std::asin(s) / rad);
    }
    return tt;
}

std::string Job_Text(const std::string& title, const std::string& systems,
                     const std::string& tolerances, const std::vector<double>& tt,
                     double wave = 1.540598, int n = 0) {
    std::string text = title + "\n" + std::to_string(n > 0 ? n : static_cast<int>(tt.size())) +
                       " 2 " + systems + "\n0 0 0 0 2500 0 0\n";
    char line[64];
    std::snprintf(line, sizeof line, "%.6f 0 0 0\n", wave);
    text += line + tolerances + "\n";
    for (double t : tt) {
        std::snprintf(line, sizeof line, "%.4f\n", t);
        text += line;
    }
    return text;
}

// Small fixed errors of the lines, at most 0.012 degrees, signs mixed.
double Error_Of(int i) {
    return 0.012 * std::sin(2.3 * i + 0.7);
}

// One listed line of a solution block: its reflections and observed 2-theta.
struct Listed_Line {
    std::vector<std::array<int, 3>> hkl;
    double tt_obs = 0;
};

std::vector<Listed_Line> First_Block_Lines(const std::string& listing) {
    std::vector<Listed_Line> lines;
    bool in_table = false;
    for (std::string row : Split_Lines(listing)) {
        if (row.find("DOBS-DCAL") != std::string::npos) {
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        if (row.find("* NUMBER OF LINES") != std::string::npos) break;
        std::replace(row.begin(), row.end(), '*', ' ');
        if (row.find_first_not_of(' ') == std::string::npos) continue;
        if (row.find('(') != std::string::npos) {
            lines.push_back({});
            continue;
        }
        double v[9];
        const int got = std::sscanf(row.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0],
                                    &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        const std::array<int, 3> hkl{static_cast<int>(v[0]), static_cast<int>(v[1]),
                                     static_cast<int>(v[2])};
        if (got == 9) {
            lines.push_back({{hkl}, v[6]});
        } else if (got == 7 && !lines.empty()) {
            lines.back().hkl.push_back(hkl);
        }
    }
    return lines;
}

using Indexing_Run = Job_Directory;

// M(N) and F(N) of a tetragonal solution against the de Wolff and Smith-Snyder formulas worked
// out here from the printed cell, zero and indexing.
TEST_F(Indexing_Run, FiguresOfMeritAreTheDeWolffAndSmithSnyderFormulas) {
    const double wave = 1.540598;
    std::vector<double> tt = Lines_Of({7.31, 7.31, 9.87}, wave, 20);
    for (std::size_t i = 0; i < tt.size(); ++i) tt[i] += Error_Of(static_cast<int>(i));
    Write("tet.dat", Job_Text("tetragonal", "0 1 0 0 0 0", "0.03 5.0 0 0.0 1", tt, wave));
    Run({"tet.dat"});
    const auto found = Solutions(Read("tet.ucp"));
    ASSERT_FALSE(found.empty());
    const Solution& s = found[0];
    EXPECT_NEAR(s.a, 7.31, 0.003);
    EXPECT_NEAR(s.c, 9.87, 0.003);
    const auto lines = First_Block_Lines(Read("tet.ind"));
    ASSERT_EQ(lines.size(), 20u);
    const double hw = wave / 2;
    auto q_of = [&](int h, int k, int l) {
        return (h * h + k * k) / (s.a * s.a) + l * l / (s.c * s.c);
    };
    double sum_dq = 0, sum_dtt = 0, q_last = 0, tt_last = 0;
    int n = 0;
    for (const Listed_Line& line : lines) {
        if (line.hkl.empty()) continue;
        const double so = std::sin(line.tt_obs * rad / 2) / hw;
        double best_dq = 1e9, best_dtt = 0;
        for (const auto& r : line.hkl) {
            const double ttc = 2 * std::asin(std::sqrt(q_of(r[0], r[1], r[2])) * hw) / rad - s.zero;
            const double dc = hw / std::sin(ttc * rad / 2);
            const double dq = std::fabs(so * so - 1 / (dc * dc));
            if (dq < best_dq) {
                best_dq = dq;
                best_dtt = line.tt_obs - ttc;
            }
        }
        sum_dq += best_dq;
        sum_dtt += std::fabs(best_dtt);
        q_last = so * so;
        tt_last = line.tt_obs;
        ++n;
    }
    ASSERT_EQ(n, s.n);
    // The calculated lines up to the last line's Q plus its window (EPS 0.03 degrees 2-theta).
    const double theta = tt_last * rad / 2;
    const double d = hw / std::sin(theta);
    const double q_err = 2 * (d * (0.03 / 2 * rad) / std::tan(theta)) / (d * d * d);
    int n_calc = 0;
    for (int h = 0; h <= 20; ++h)
        for (int k = 0; k <= h; ++k)
            for (int l = 0; l <= 20; ++l)
                if (h + k + l > 0 && q_of(h, k, l) <= q_last + q_err) ++n_calc;
    const double m = q_last / (2 * n_calc * (sum_dq / n));
    const double f = n / (n_calc * (sum_dtt / n));
    EXPECT_NEAR(s.m, m, 0.01 * m + 0.05);
    EXPECT_NEAR(s.f, f, 0.01 * f + 0.05);
}

// Lines of a cubic cell measured 0.10 degrees too high: the zero search finds the correction.
TEST_F(Indexing_Run, ZeroShiftOfTheLinesIsFound) {
    std::vector<double> tt = Lines_Of({9.43, 9.43, 9.43}, 1.540598, 20);
    for (std::size_t i = 0; i < tt.size(); ++i) tt[i] += 0.10 + 0.5 * Error_Of(static_cast<int>(i));
    Write("shift.dat", Job_Text("cubic shifted", "1 0 0 0 0 0", "0.03 5.0 0 1.0 0", tt));
    Run({"shift.dat"});
    const std::string listing = Read("shift.ind");
    const std::size_t at = listing.find("ZERO ERROR ON INPUT DATA =");
    ASSERT_NE(at, std::string::npos);
    const double shift = std::stod(listing.substr(at + 26, 6));
    EXPECT_NEAR(shift, -0.10, 0.01);
    const auto found = Solutions(Read("shift.ucp"));
    ASSERT_FALSE(found.empty());
    EXPECT_NEAR(found[0].a, 9.43, 0.002);
}

// A monoclinic pattern (P 21/c, 0.8 A) measured without zero error, in which two chance pairs
// of lines agree on a zero shift of -0.108 degrees: with the tolerance of 0.003 degrees nothing
// indexes with that shift, and the search runs again with zero 0, which finds the cell.
TEST_F(Indexing_Run, AZeroEstimatedFromChancePairsFallsBackToZero) {
    const double a = 5.2818, b = 5.9236, c = 8.6179, beta = 108.439 * rad, wave = 0.8;
    std::vector<double> all;
    for (int h = -12; h <= 12; ++h)
        for (int k = 0; k <= 12; ++k)
            for (int l = -12; l <= 12; ++l) {
                if ((h == 0 && k == 0 && l == 0) || (k == 0 && l % 2 != 0) ||
                    (h == 0 && l == 0 && k % 2 != 0))
                    continue;
                const double q =
                    (h * h / (a * a) + l * l / (c * c) - 2 * h * l * std::cos(beta) / (a * c)) /
                        (std::sin(beta) * std::sin(beta)) +
                    k * k / (b * b);
                const double s = std::sqrt(q) * wave / 2;
                if (s < 1) all.push_back(2 * std::asin(s) / rad);
            }
    std::sort(all.begin(), all.end());
    std::vector<double> tt;
    for (double t : all)
        if ((tt.empty() || t - tt.back() >= 0.002) && tt.size() < 20) tt.push_back(t);
    std::string job =
        "monoclinic, zero 0\n20 2 0 0 0 0 1 0\n12 12 12 150 600 90 125\n0.8 0 0 0\n"
        "0.003 10.0 0 1.0 0\n";
    for (double t : tt) {
        char line[32];
        std::snprintf(line, sizeof line, "%.4f\n", t);
        job += line;
    }
    Write("trap.dat", job);
    Run({"trap.dat"});
    const std::string listing = Read("trap.ind");
    // The trap: the first search applies the estimated shift.
    EXPECT_NE(listing.find("ZERO ERROR ON INPUT DATA =-0.108"), std::string::npos);
    EXPECT_NE(listing.find("FOUND BY SEARCH No. 2, WITH A ZERO ERROR OF 0"), std::string::npos);
    const auto found = Solutions(Read("trap.ucp"));
    ASSERT_FALSE(found.empty());
    const double volume = a * b * c * std::sin(beta);
    EXPECT_NEAR(found[0].volume, volume, 0.02);
    EXPECT_NEAR(found[0].b, b, 1e-3);
    EXPECT_GT(found[0].m, 100);
}

// Exactly computed lines: the least-squares cell and zero give back the generating cell.
TEST_F(Indexing_Run, ExactLinesGiveBackTheCell) {
    const Cell cell{8.123456, 6.54321, 5.0987};
    const double wave = 1.540598;
    const std::vector<double> tt = Lines_Of(cell, wave, 20);
    std::string job =
        "exact orthorhombic\n20 3 0 0 0 1 0 0\n0 0 0 0 2500 0 0\n1.540598 0 0 0\n0.03 5.0 0 0.0 "
        "1\n";
    for (double t : tt) {
        char line[64];
        std::snprintf(line, sizeof line, "%.7f\n", wave / 2 / std::sin(t * rad / 2));
        job += line;
    }
    Write("exact.dat", job);
    Run({"exact.dat"});
    const std::string listing = Read("exact.ind");
    const std::size_t at = listing.find("DIRECT PARAMETERS :");
    ASSERT_NE(at, std::string::npos);
    double a = 0, b = 0, c = 0;
    ASSERT_EQ(
        std::sscanf(listing.c_str() + at, "DIRECT PARAMETERS : A= %lf B= %lf C= %lf", &a, &b, &c),
        3);
    std::array<double, 3> got{a, b, c}, want{cell.a, cell.b, cell.c};
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5 * want[i]);
    const auto found = Solutions(Read("exact.ucp"));
    ASSERT_FALSE(found.empty());
    EXPECT_NEAR(found[0].zero, 0.0, 2e-4);
}

// The five committed synthetic cases of every system: the true cell is the best solution.
TEST_F(Indexing_Run, SyntheticCasesFindTheirCells) {
    const std::string set = std::string(TEST_DATA_DIR) + "/synthetic/";
    for (const std::string& row : Split_Lines(ganterix_test::Read_File(set + "truth.txt"))) {
        char name[64], system[32], kind[16];
        double a, b, c, al, be, ga;
        ASSERT_EQ(std::sscanf(row.c_str(), "%63s %31s %lf %lf %lf %lf %lf %lf %15s", name, system,
                              &a, &b, &c, &al, &be, &ga, kind),
                  9);
        Write(name, ganterix_test::Read_File(set + name));
        Run({name});
        std::string stem(name);
        stem.resize(stem.size() - 4);
        const auto found = Solutions(Read(stem + ".ucp"));
        ASSERT_FALSE(found.empty()) << name;
        const Solution best =
            *std::max_element(found.begin(), found.end(),
                              [](const Solution& x, const Solution& y) { return x.m < y.m; });
        std::array<double, 3> got{best.a, best.b, best.c}, want{a, b, c};
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2e-3 * want[i]) << name;
        EXPECT_NEAR(best.gamma, ga, 0.01) << name;
    }
}

// More than a hundred solutions stop the search: the run ends with status 1, its listing ends
// with the warning, and it leaves no condensed results, ordered listing or settings file.
TEST_F(Indexing_Run, StopsAfterTheHundredthSolution) {
    Write("many.dat",
          "many solutions\n6 2 1 1 1 1 0 0\n0 0 0 0 2000 0 0\n1.5406 0 0 0\n0.10 0.01 0 0.0 0 1 0\n"
          "21.3\n25.1\n28.7\n33.9\n35.2\n37.1\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ganterix::Main_Dichotomy_Indexing({"many.dat"}), 1);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("THE CALCULATION HAS BEEN STOPPED."), std::string::npos);
    const auto lines = Split_Lines(Read("many.ind"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "                             PLEASE, CHECK YOUR INPUT DATA!");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("1.- M(") != l.npos; }),
              100);
    for (const char* name : {"many.ucp", "many.ord", "ganterix04.ini"})
        EXPECT_FALSE(ganterix_test::fs::exists(name)) << name;
}

// The ordered listing: the listing's opening part, each solution's block under its number by
// decreasing merit (equal merits never exchanged directly: merits 1, 1, 2 give the third, the
// second, the first), and the closing part without the empty line that opens it.
TEST_F(Indexing_Run, OrderedListingTakesTheBlocksByDecreasingMerit) {
    ganterix::Reset_Run_State();
    ganterix::job.input_name = "order.gnx";
    ASSERT_TRUE(ganterix::listing.Open("order.ind"));
    auto& store = ganterix::store;
    ganterix::listing.Line("head");
    store.listing_start = ganterix::listing.bytes;
    const char* const blocks[] = {"first", "second", "third"};
    const float merits[] = {1, 1, 2};
    for (int s = 1; s <= 3; ++s) {
        store.block_start[s] = ganterix::listing.bytes;
        ganterix::listing.Line(blocks[s - 1]);
        store.block_end[s] = ganterix::listing.bytes;
        store.merit[s] = merits[s - 1];
    }
    store.count = 3;
    store.trailer_start = ganterix::listing.bytes;
    ganterix::listing.Line("");
    ganterix::listing.Line("references");
    store.trailer_end = ganterix::listing.bytes;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(ganterix::End_Of_Task());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Each block's bytes begin with the line end before it.
    auto entry = [](int i, const char* block) {
        return "        SOLUTION NUMBER   " + std::to_string(i) + " /  3\n\n" + block + "\n" +
               std::string(36, ' ') + "---------\n\n\n\n ";
    };
    EXPECT_EQ(Read("order.ord"), "head\n" + entry(1, "third") + entry(2, "second") +
                                     entry(3, "first") + "references\n");
}

}  // namespace
