// The monoclinic and triclinic searches: the committed synthetic cases, and the box tests and
// trial-cell hand-off of the triclinic descent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "crystal/cell_reduction.h"
#include "ganterix_test_support.h"
#include "triclinic_search.h"

namespace {

using ganterix_test::Job_Directory;
using ganterix_test::Split_Lines;
namespace tri = ganterix::triclinic;

constexpr double rad = 3.14159265358979323846 / 180;

// The reciprocal metric of a cell (angles in degrees): the direct metric inverted by cofactors.
std::array<std::array<double, 3>, 3> Reciprocal_Metric(const std::array<double, 6>& cell) {
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad),
                 cg = std::cos(cell[5] * rad);
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb},
                            {a * b * cg, b * b, b * c * ca},
                            {a * c * cb, b * c * ca, c * c}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    std::array<std::array<double, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
        }
    return r;
}

// The 24 smallest distinct Q = 1/d^2 of the lattice of a cell: they do not depend on the
// setting in which the cell is given.
std::vector<double> Lattice_Q(const std::array<double, 6>& cell) {
    const auto r = Reciprocal_Metric(cell);
    std::vector<double> q;
    for (int h = -6; h <= 6; ++h)
        for (int k = -6; k <= 6; ++k)
            for (int l = -6; l <= 6; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const int v[3] = {h, k, l};
                double s = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) s += v[i] * r[i][j] * v[j];
                q.push_back(s);
            }
    std::sort(q.begin(), q.end());
    std::vector<double> distinct;
    for (double x : q)
        if (distinct.empty() || x - distinct.back() > 1e-6 * x) distinct.push_back(x);
    distinct.resize(24);
    return distinct;
}

class Low_Symmetry : public Job_Directory {};

// The committed monoclinic and triclinic cases (made with cctbx by make_synthetic.py): the
// best solution is the true lattice.
TEST_F(Low_Symmetry, SyntheticCasesFindTheirLattices) {
    const std::string set = std::string(TEST_DATA_DIR) + "/synthetic/";
    for (const std::string& line : Split_Lines(ganterix_test::Read_File(set + "truth_low.txt"))) {
        char name[64], system[32], kind[16];
        std::array<double, 6> cell;
        ASSERT_EQ(std::sscanf(line.c_str(), "%63s %31s %lf %lf %lf %lf %lf %lf %15s", name, system,
                              &cell[0], &cell[1], &cell[2], &cell[3], &cell[4], &cell[5], kind),
                  9);
        Write(name, ganterix_test::Read_File(set + name));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ganterix::Main_Dichotomy_Indexing({name}), 0) << name;
        ::testing::internal::GetCapturedStdout();
        std::string stem(name);
        stem.resize(stem.size() - 4);
        const auto rows = ganterix_test::Solutions(Read(stem + ".ucp"));
        ASSERT_FALSE(rows.empty()) << name;
        const auto best = *std::max_element(rows.begin(), rows.end(),
                                            [](const auto& x, const auto& y) { return x.m < y.m; });
        // Each of the first twelve lines of either lattice is a line of the other, within the
        // 2e-3 on the edges that the other systems allow.
        const auto want = Lattice_Q(cell),
                   got = Lattice_Q({best.a, best.b, best.c, best.alpha, best.beta, best.gamma});
        auto matched = [](double q, const std::vector<double>& other) {
            for (double x : other)
                if (std::fabs(x - q) <= 4e-3 * q) return true;
            return false;
        };
        for (std::size_t i = 0; i < 12; ++i) {
            EXPECT_TRUE(matched(want[i], got)) << name << " true line " << i;
            EXPECT_TRUE(matched(got[i], want)) << name << " found line " << i;
        }
        const std::string word = std::string(system) == "monoclinic" ? "Monocl." : "Tricl.";
        EXPECT_NE(Read(stem + ".ucp").find(word), std::string::npos) << name;
        if (word != "Tricl.") continue;
        // Triclinic cells are printed as Niggli cells: the library's reduction leaves them.
        for (const auto& row : rows) {
            quarnel::Vec<float, 6> niggli{{static_cast<float>(row.a), static_cast<float>(row.b),
                                           static_cast<float>(row.c), static_cast<float>(row.alpha),
                                           static_cast<float>(row.beta),
                                           static_cast<float>(row.gamma)}};
            quarnel::Clear_Metrics_Error();
            quarnel::Niggli_Reduce_Cell(niggli);
            ASSERT_FALSE(quarnel::Metrics_Error) << name;
            const double printed[6] = {row.a, row.b, row.c, row.alpha, row.beta, row.gamma};
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(niggli(i + 1), printed[i], i < 3 ? 2e-3 : 0.02) << name << " " << i;
        }
    }
}

// The triclinic search of the lines of kyanite (published cell 7.1262, 7.8520, 5.5724 A,
// 89.99, 101.11, 106.03 degrees; triclinic_lines.py, 25 lines on a scan's 0.02 degree grid, one
// unindexed line tolerated) finds that lattice, and its listings, ordered listing and
// condensed results are those the search wrote before its candidate lists were kept box by
// box: the same boxes at every level, the same cells in the same order with the same figures
// of merit.
TEST_F(Low_Symmetry, TriclinicSearchOfKyaniteKeepsItsListings) {
    const std::string set = std::string(TEST_DATA_DIR) + "/triclinic/";
    Write("kyanite.gnx", ganterix_test::Read_File(set + "kyanite.gnx"));
    Write("ganterix04.ini", "create_CRY_input_file=n\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ganterix::Main_Dichotomy_Indexing({"kyanite.gnx"}), 0);
    ::testing::internal::GetCapturedStdout();
    for (const char* extension : {"ind", "ord", "ucp"})
        EXPECT_EQ(ganterix_test::Without_Times(Read(std::string("kyanite.") + extension)),
                  ganterix_test::Read_File(set + "kyanite." + extension + ".golden"))
            << extension;
    const auto rows = ganterix_test::Solutions(Read("kyanite.ucp"));
    ASSERT_FALSE(rows.empty());
    const auto want = Lattice_Q({7.1262, 7.8520, 5.5724, 89.99, 101.11, 106.03});
    for (const auto& row : rows) {
        const auto got = Lattice_Q({row.a, row.b, row.c, row.alpha, row.beta, row.gamma});
        for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(got[i], want[i], 2e-3 * want[i]) << i;
    }
}

// ---- Triclinic box tests ------------------------------------------------------------------

tri::Tri_Box Box(const std::array<float, 6>& lo, const std::array<float, 6>& hi) {
    tri::Tri_Box b;
    b.lo = lo;
    b.hi = hi;
    for (int p = 0; p < 6; ++p) tri::Set_Scaled(b, p);
    return b;
}

TEST(Triclinic_Box_Tests, TheTwoHundredFirstCandidateReplacesTheLast) {
    std::vector<ganterix::Hkl> list;
    for (int i = 0; i < 200; ++i) tri::Add_Candidate(list, {i, 0, 1});
    tri::Add_Candidate(list, {7, 7, 7});
    ASSERT_EQ(list.size(), 200u);
    EXPECT_EQ(list[198], (ganterix::Hkl{198, 0, 1}));
    EXPECT_EQ(list[199], (ganterix::Hkl{7, 7, 7}));
}

TEST(Triclinic_Box_Tests, NeighbourLinesWithOneSameTripleCountAsOneMoreUnindexedLine) {
    ganterix::Reset_Run_State();
    ganterix::job.n_search = ganterix::job.n_lines = 4;
    auto& level = ganterix::candidates.list[3];
    level[1] = {{1, 0, 0}};
    level[2] = {{1, 1, 0}};
    level[3] = {{1, 1, 0}};
    level[4] = {{1, 1, 1}, {2, 0, 0}};
    ganterix::candidates.unindexed[3] = 0;
    ganterix::job.unindexed_limit = 1;
    EXPECT_FALSE(tri::Neighbour_Test(3));
    ganterix::job.unindexed_limit = 2;
    EXPECT_TRUE(tri::Neighbour_Test(3));
    level[3] = {{1, -1, 0}};
    ganterix::job.unindexed_limit = 1;
    EXPECT_TRUE(tri::Neighbour_Test(3));
}

// With five lines bounding the search the lines 6..N of the second pass are none: a triple
// goes into a line's level-1 list at most once, and never into a line beyond the search's.
TEST(Triclinic_Box_Tests, LevelOneListsOfFiveLinesHoldEachTripleOnce) {
    ganterix::Reset_Run_State();
    auto& job = ganterix::job;
    job.n_search = job.n_lines = job.n_read = 5;
    job.unindexed_limit = 1;
    ganterix::limits = ganterix::Search_Limits{8, 8, 8, 8, 8, 8, 8, 8, 8};
    // The five smallest Q of a cell, and a level-1 box around its parameters.
    const auto r = Reciprocal_Metric({5.3, 6.1, 7.4, 78, 103, 96});
    const std::array<double, 6> q{r[0][0], r[1][1], r[2][2], 2 * r[0][1], 2 * r[1][2], 2 * r[0][2]};
    std::array<float, 6> lo, hi;
    for (int p = 0; p < 6; ++p) {
        lo[p] = static_cast<float>(q[p] - 0.001);
        hi[p] = lo[p] + 0.0027f;
    }
    const auto lines = Lattice_Q({5.3, 6.1, 7.4, 78, 103, 96});
    for (int i = 1; i <= 5; ++i) {
        job.iq_obs[i] = static_cast<std::int32_t>(lines[static_cast<std::size_t>(i - 1)] * 1e8);
        job.iq_err[i] = 20000;
    }
    tri::search.cache_valid = false;
    EXPECT_TRUE(tri::Build_Level1_Candidates(Box(lo, hi)));
    for (int i = 1; i <= 6; ++i) {
        auto list = ganterix::candidates.list[1][i];
        if (i == 6) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        EXPECT_FALSE(list.empty()) << i;
        auto less = [](const ganterix::Hkl& a, const ganterix::Hkl& b) {
            return std::tie(a.h, a.k, a.l) < std::tie(b.h, b.k, b.l);
        };
        std::sort(list.begin(), list.end(), less);
        EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end()) << "line " << i;
    }
}

TEST(Triclinic_Box_Tests, VolumeTestKeepsTheShellAndTwoPercentAboveTheLargestVolume) {
    ganterix::Reset_Run_State();
    // A small box around an orthogonal cell 4 x 5 x 6 A (V = 120 A^3, V^2 = 1/(ABC)).
    const float a = 1 / 16.0f, b = 1 / 25.0f, c = 1 / 36.0f, w = 1e-6f;
    const tri::Tri_Box box = Box({a, b, c, 0, 0, 0}, {a + w, b + w, c + w, w, w, w});
    auto passes = [&](float v_lo, float v_hi, float v_max) {
        tri::search.vol2_lo = v_lo * v_lo;
        tri::search.vol2_hi = v_hi * v_hi;
        tri::search.vol2_cap = v_max * v_max;
        return tri::Triclinic_Volume_Test(box);
    };
    EXPECT_TRUE(passes(100, 200, 1000));
    EXPECT_FALSE(passes(130, 200, 1000));  // below the shell
    EXPECT_FALSE(passes(50, 110, 1000));   // above the shell
    EXPECT_TRUE(passes(100, 200, 119));    // 120 < 1.02 x 119
    EXPECT_FALSE(passes(100, 200, 116));   // 120 > 1.02 x 116 = 118.3
}

TEST(Triclinic_Box_Tests, ArcCosinesWithinATenThousandthOfOneAreExact) {
    ganterix::Reset_Run_State();
    EXPECT_EQ(tri::Acos_Limited(-0.99995f), ganterix::job.pi);
    EXPECT_EQ(tri::Acos_Limited(0.99995f), 0.0f);
    EXPECT_NEAR(tri::Acos_Limited(0.9998f), std::acos(static_cast<double>(0.9998f)), 1e-6);
    EXPECT_NEAR(tri::Acos_Limited(0.5f), 3.14159265358979 / 3, 1e-6);
}

TEST(Triclinic_Box_Tests, FoundListRejectsBoxesWithinTheToleranceOnBothSides) {
    ganterix::Reset_Run_State();
    tri::Reset_Found_List();
    const std::array<float, 6> kept{0.04f, 0.03f, 0.02f, 0.01f, 0.005f, 0.002f};
    // The sentinel never matches.
    EXPECT_TRUE(tri::Found_List_Test(Box(kept, kept)));
    tri::search.found[1].q = kept;
    auto shifted = [&](float dx) {
        std::array<float, 6> lo = kept;
        for (float& x : lo) x += dx;
        return Box(lo, lo);
    };
    EXPECT_FALSE(tri::Found_List_Test(shifted(0.0049f)));
    EXPECT_FALSE(tri::Found_List_Test(shifted(-0.0049f)));
    EXPECT_TRUE(tri::Found_List_Test(shifted(0.0051f)));
}

// Q = 1/d^2 from the reciprocal metric (the inverse of the direct one) of a triclinic cell: the
// box window of the triclinic search, in integers of 1e-8, and the trial cell's Q from the
// reciprocal lengths and angles both give it, for indices of every sign.
TEST(Triclinic_Q, BothFormsEqualOneOverDSquaredFromTheMetric) {
    ganterix::Reset_Run_State();
    const auto r = Reciprocal_Metric({5.3, 6.1, 7.4, 78, 103, 96});
    // The search's parameters: A, B, C the diagonal, D, E, F twice the hk, kl and hl terms.
    const std::array<double, 6> q{r[0][0], r[1][1], r[2][2], 2 * r[0][1], 2 * r[1][2], 2 * r[0][2]};
    // The trial cell's: a*, b*, c*, alpha*, beta*, gamma* in slots 1 to 6.
    ganterix::Cell_Vector p{};
    p[1] = static_cast<float>(std::sqrt(r[0][0]));
    p[2] = static_cast<float>(std::sqrt(r[1][1]));
    p[3] = static_cast<float>(std::sqrt(r[2][2]));
    p[4] = static_cast<float>(std::acos(r[1][2] / (p[2] * p[3])) / rad);
    p[5] = static_cast<float>(std::acos(r[0][2] / (p[1] * p[3])) / rad);
    p[6] = static_cast<float>(std::acos(r[0][1] / (p[1] * p[2])) / rad);
    auto box_of = [&](double width) {
        tri::Tri_Box box;
        for (int i = 0; i < 6; ++i) {
            box.lo[i] = static_cast<float>(q[i] - width);
            box.hi[i] = static_cast<float>(q[i] + width);
            tri::Set_Scaled(box, i);
        }
        return box;
    };
    const tri::Tri_Box point = box_of(0), wide = box_of(2e-4);
    const int triples[][3] = {{1, 0, 0},  {0, 1, 0},   {0, 0, 1}, {1, 1, 0},  {1, -1, 0},
                              {0, 1, -1}, {0, 1, 1},   {1, 0, 1}, {1, 0, -1}, {2, -1, 3},
                              {3, 2, -1}, {1, -2, -2}, {4, 1, 2}, {2, 3, -4}, {-1, 2, 3}};
    for (const auto& t : triples) {
        const int v[3] = {t[0], t[1], t[2]};
        double want = 0, terms = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                want += v[i] * r[i][j] * v[j];
                terms += std::abs(v[i] * v[j]);
            }
        EXPECT_NEAR(ganterix::Q_Of(6, p, t[0], t[1], t[2]), want, 2e-6 * want)
            << t[0] << " " << t[1] << " " << t[2];
        // The integers truncate each parameter by at most one unit.
        ganterix::Q_Int lo = 0, hi = 0;
        tri::Box_Q_Range(point, {t[0], t[1], t[2]}, lo, hi);
        EXPECT_NEAR(static_cast<double>(lo), want * 1e8, terms + 1e-6 * want * 1e8);
        EXPECT_EQ(lo, hi);
        // On a box the window runs from the lowest to the highest Q of its 64 corners.
        tri::Box_Q_Range(wide, {t[0], t[1], t[2]}, lo, hi);
        const long long coefficients[6] = {t[0] * t[0], t[1] * t[1], t[2] * t[2],
                                           t[0] * t[1], t[1] * t[2], t[0] * t[2]};
        long long q_lo = 0, q_hi = 0;
        for (int corner = 0; corner < 64; ++corner) {
            long long sum = 0;
            for (int i = 0; i < 6; ++i)
                sum += coefficients[i] * ((corner >> i) & 1 ? wide.ihi[i] : wide.ilo[i]);
            q_lo = corner == 0 ? sum : std::min(q_lo, sum);
            q_hi = corner == 0 ? sum : std::max(q_hi, sum);
        }
        EXPECT_EQ(lo, q_lo) << t[0] << " " << t[1] << " " << t[2];
        EXPECT_EQ(hi, q_hi) << t[0] << " " << t[1] << " " << t[2];
    }
}

TEST(Triclinic_Box_Tests, DirectCellOfTheReciprocalParametersAndARepeatedCandidate) {
    ganterix::Reset_Run_State();
    // Q of a cell 5 x 6 x 7 A with alpha = 80, beta = 100, gamma = 95 degrees, by the
    // reciprocal metric that Lattice_Q inverts.
    const std::array<double, 6> cell{5, 6, 7, 80, 100, 95};
    const double ca = std::cos(80 * rad), cb = std::cos(100 * rad), cg = std::cos(95 * rad);
    const double g[3][3] = {{25, 30 * cg, 35 * cb}, {30 * cg, 36, 42 * ca}, {35 * cb, 42 * ca, 49}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    const float A = static_cast<float>((g[1][1] * g[2][2] - g[1][2] * g[1][2]) / det);
    const float B = static_cast<float>((g[0][0] * g[2][2] - g[0][2] * g[0][2]) / det);
    const float C = static_cast<float>((g[0][0] * g[1][1] - g[0][1] * g[0][1]) / det);
    const float D = static_cast<float>(2 * (g[0][2] * g[1][2] - g[0][1] * g[2][2]) / det);
    const float E = static_cast<float>(2 * (g[0][1] * g[0][2] - g[0][0] * g[1][2]) / det);
    const float F = static_cast<float>(2 * (g[0][1] * g[1][2] - g[0][2] * g[1][1]) / det);
    std::array<float, 6> got;
    tri::Direct_Cell({A, B, C, D, E, F}, got);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], cell[i], 2e-4 * cell[i]) << i;
    // A candidate whose cell repeats a kept one within 0.1 A and 0.5 degrees (an angle also as
    // 180 - x) is not evaluated and leaves the found list as it was.
    tri::Reset_Found_List();
    tri::search.found_count = 1;
    tri::search.found_entries = 1;
    tri::search.found[1].cell = {got[0] + 0.05f,      got[1], got[2],
                                 180 - got[3] + 0.3f, got[4], got[5]};
    const int evaluated = ganterix::store.n_found;
    tri::Hand_Off({A, B, C, D, E, F});
    EXPECT_EQ(ganterix::store.n_found, evaluated);
    EXPECT_EQ(tri::search.found_count, 1);
    EXPECT_EQ(tri::search.found_entries, 1);
}

}  // namespace
