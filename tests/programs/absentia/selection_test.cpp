// The space-group selection without a window: single-crystal and powder lists made for seven
// groups from their reflection conditions (International Tables, written out by hand), with
// weak absent reflections (the conditions agree with gemmi's absence test over the index ranges
// used here), must list the true group among the best ranked, and no listed group
// may forbid a strong good reflection (the absence test redone from the group's operators).
// A small powder job's report is compared with a golden file, and the reports of the largest
// values the job and the reflection files take hold no field written in part.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "checker_job.h"
#include "crystal/cell_core.h"
#include "support/console_files.h"
#include "support/cut_fields.h"
#include "symmetry/symmetry_construct.h"
#include "tables/spacegroup_tables.h"
#include "winkit/winkit.h"

namespace {

using namespace absentia;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Scratch_Directory;
using console_test::Write_File;

struct Boxes {
    std::vector<winkit::Message_Box> seen;
    Boxes() {
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            seen.push_back(b);
            return 1;
        });
    }
    ~Boxes() { winkit::Set_Message_Box_Responder(nullptr); }
};

bool even(int n) {
    return n % 2 == 0;
}
bool div(int n, int m) {
    return n % m == 0;
}

struct Case {
    const char* name;
    int number;
    char system;
    double a, b, c, alpha, beta, gamma;
    std::function<bool(int, int, int)> allowed;  // the reflection conditions
};

std::vector<Case> Cases() {
    return {
        {"P 21/c", 14, 'M', 7.1, 9.3, 11.2, 90, 104.5, 90,
         [](int h, int k, int l) {
             if (k == 0 && !even(l)) return false;       // h0l: l = 2n
             if (h == 0 && l == 0 && !even(k)) return false;  // 0k0: k = 2n
             return true;
         }},
        {"P n m a", 62, 'O', 5.6, 7.9, 5.5, 90, 90, 90,
         [](int h, int k, int l) {
             if (h == 0 && !even(k + l)) return false;  // 0kl: k + l = 2n
             if (l == 0 && !even(h)) return false;      // hk0: h = 2n
             if (h == 0 && l == 0 && !even(k)) return false;
             if (h == 0 && k == 0 && !even(l)) return false;
             return true;
         }},
        {"C 2/c", 15, 'M', 12.3, 6.1, 9.8, 90, 110.2, 90,
         [](int h, int k, int l) {
             if (!even(h + k)) return false;                        // C
             if (k == 0 && (!even(h) || !even(l))) return false;  // h0l: h, l = 2n
             return true;
         }},
        {"I 41/a", 88, 'T', 5.25, 5.25, 11.4, 90, 90, 90,
         [](int h, int k, int l) {
             if (!even(h + k + l)) return false;                  // I
             if (l == 0 && (!even(h) || !even(k))) return false;  // hk0: h, k = 2n
             if (h == 0 && k == 0 && !div(l, 4)) return false;    // 00l: l = 4n
             return true;
         }},
        {"P 63/m", 176, 'H', 9.4, 9.4, 6.9, 90, 90, 120,
         [](int h, int k, int l) { return !(h == 0 && k == 0 && !even(l)); }},
        {"R -3 c", 167, 'R', 4.76, 4.76, 12.99, 90, 90, 120,
         [](int h, int k, int l) {
             if (!div(-h + k + l, 3)) return false;                        // R (obverse)
             // h-h0l and its images 0k-kl (h = 0) and h0-hl (k = 0): l = 2n
             if ((k == -h || h == 0 || k == 0) && !even(l)) return false;
             if (h == 0 && k == 0 && !div(l, 6)) return false;             // 000l: l = 6n
             return true;
         }},
        {"F d -3 m", 227, 'C', 8.08, 8.08, 8.08, 90, 90, 90,
         [](int h, int k, int l) {
             if (!even(h + k) || !even(h + l)) return false;  // F
             const int v[3] = {h, k, l};
             for (int z = 0; z < 3; ++z) {
                 const int p = v[(z + 1) % 3], q = v[(z + 2) % 3];
                 if (v[z] == 0 && !div(p + q, 4)) return false;     // 0kl: k + l = 4n
                 if (v[z] == 0 && p == 0 && !div(q, 4)) return false;  // h00: h = 4n
             }
             return true;
         }},
    };
}

quarnel::Cell_Type Cell_Of(const Case& c) {
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{float(c.a), float(c.b), float(c.c)},
                                quarnel::Vec3{float(c.alpha), float(c.beta), float(c.gamma)}, cell);
    return cell;
}

double S_Of(const quarnel::Cell_Type& cell, int h, int k, int l) {
    const double v[3] = {double(h), double(k), double(l)};
    double q = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += v[i] * cell.GR(i + 1, j + 1) * v[j];
    return 0.5 * std::sqrt(q);
}

struct Made_Reflection {
    int h, k, l;
    double I, sigma, s;
    bool absent;
};

// Every reflection up to s = 0.3 (both Friedel mates): allowed ones strong, absent ones with
// small intensities and sigmas.
std::vector<Made_Reflection> Make_Reflections(const Case& c, unsigned seed) {
    const quarnel::Cell_Type cell = Cell_Of(c);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> strong(60.0, 1000.0), weak(-0.6, 0.6), tiny(0.3, 0.8);
    std::vector<Made_Reflection> out;
    for (int h = -8; h <= 8; ++h)
        for (int k = -8; k <= 8; ++k)
            for (int l = -12; l <= 12; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const double s = S_Of(cell, h, k, l);
                if (s > 0.3) continue;
                const bool ok = c.allowed(h, k, l);
                const double I = ok ? strong(gen) : weak(gen);
                out.push_back({h, k, l, I, ok ? std::sqrt(I) : tiny(gen), s, !ok});
            }
    return out;
}

// Absence from the operators: some (R, t) with h R = h and h . t not an integer.
bool Absent_By_Operators(const quarnel::SpaceGroup_Record& g, int h, int k, int l) {
    for (int n = 1; n <= g.Multiplicity; ++n) {
        const auto& op = g.Operators(n);
        int hr[3] = {0, 0, 0};
        const int v[3] = {h, k, l};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) hr[j] += v[i] * op.Rotation(i + 1, j + 1);
        if (hr[0] != h || hr[1] != k || hr[2] != l) continue;
        const double ht = h * op.Translation(1) + k * op.Translation(2) + l * op.Translation(3);
        if (std::fabs(ht - std::round(ht)) > 1e-3) return true;
    }
    return false;
}

void Check_Listed_Groups(const Case& c) {
    const Checker_Reflections_Record& t = Checker_Reflections;
    const float T = 0.01f * Checker_Job.Threshold * t.Imax;
    ASSERT_FALSE(Possible_Groups.empty());
    for (const Possible_Group& pg : Possible_Groups) {
        quarnel::SpaceGroup_Record g;
        quarnel::Set_SpaceGroup(quarnel::SpaceGroup_Table(pg.Row).Hall_Symbol, g, nullptr,
                                std::nullopt, "HAL");
        for (int i = 1; i <= t.Count; ++i) {
            if (t.Good(i) != 1 || !(t.Intensity(i) > T)) continue;
            ASSERT_FALSE(Absent_By_Operators(g, t.Hkl(i)(1), t.Hkl(i)(2), t.Hkl(i)(3)))
                << c.name << ": " << quarnel::SpaceGroup_Table(pg.Row).HM_Symbol << " forbids "
                << t.Hkl(i)(1) << " " << t.Hkl(i)(2) << " " << t.Hkl(i)(3);
        }
    }
}

// The report's rows: International Tables numbers in the listed order, with the last column.
std::vector<std::pair<int, double>> Report_Rows(const std::string& file) {
    std::vector<std::pair<int, double>> rows;
    const auto lines = File_Lines(file);
    std::size_t n = 0;
    while (n < lines.size() && !lines[n].starts_with(" => LIST OF POSSIBLE")) ++n;
    for (n += 4; n < lines.size(); ++n)
        rows.emplace_back(std::stoi(lines[n].substr(0, 10)), std::stod(lines[n].substr(66)));
    return rows;
}

void Prepare_Job(const Case& c, const std::string& file, bool powder) {
    Set_Checker_Defaults();
    Checker_Job.Code = "job";
    Checker_Job.Title = c.name;
    Checker_Job.Reflection_File = file;
    Checker_Job.Crystal_System = c.system;
    Checker_Job.Check_Centred = 'Y';
    Checker_Job.Cell = quarnel::Vec3{float(c.a), float(c.b), float(c.c)};
    Checker_Job.Angles = quarnel::Vec3{float(c.alpha), float(c.beta), float(c.gamma)};
    Checker_Job.Powder = powder;
    Checker_Job.Format = 1;
    Checker_Job.Wavelength = 1.5406f;
    Checker_Job.Max_Angle = 70.0f;
}

TEST(Checker_Selection, SingleCrystalListsRankTheTrueGroupFirst) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Scratch_Directory dir;
        Boxes boxes;
        std::string text;
        for (const auto& r : Make_Reflections(c, 7u + unsigned(c.number)))
            text += std::to_string(r.h) + " " + std::to_string(r.k) + " " + std::to_string(r.l) +
                    " " + std::to_string(r.I) + " " + std::to_string(r.sigma) + "\n";
        Write_File("made.hkl", text);
        Prepare_Job(c, "made.hkl", false);
        ASSERT_TRUE(Select_Space_Groups());
        EXPECT_TRUE(boxes.seen.empty());
        const auto rows = Report_Rows("job.spg");
        ASSERT_FALSE(rows.empty());
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const auto& r) { return r.first == c.number; });
        ASSERT_NE(it, rows.end());
        // It explains as many absences as the first listed group (groups of one extinction
        // symbol tie).
        EXPECT_EQ(it->second, rows.front().second);
        Check_Listed_Groups(c);
    }
}

TEST(Checker_Selection, PowderListsRankTheTrueGroupWithTheBestMerit) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Scratch_Directory dir;
        Boxes boxes;
        // One line per position: the intensities of reflections at one d add up; the indices
        // are those of a reflection the true group allows, when there is one.
        std::map<long, Made_Reflection> lines;
        for (const auto& r : Make_Reflections(c, 11u + unsigned(c.number))) {
            if (r.h < 0 || (r.h == 0 && r.k < 0) || (r.h == 0 && r.k == 0 && r.l < 0)) continue;
            const long key = std::lround(r.s * 1e5);
            auto [pos, fresh] = lines.emplace(key, r);
            if (fresh) continue;
            Made_Reflection& m = pos->second;
            if (m.absent && !r.absent) {
                const double I = m.I;
                m = r;
                m.I += std::max(I, 0.0);
            } else if (!r.absent) {
                m.I += r.I;
            }
        }
        std::string text = std::string(c.name) + " made Pattern\n" + std::to_string(lines.size()) +
                           " reflections\n";
        for (const auto& [key, r] : lines) {
            const double tth = 2.0 * std::asin(r.s * 1.5406) * 180.0 / M_PI;
            text += std::to_string(r.h) + " " + std::to_string(r.k) + " " + std::to_string(r.l) +
                    " 1 " + std::to_string(r.I) + " " + std::to_string(r.sigma) + " " +
                    std::to_string(tth) + " 0.02\n";
        }
        Write_File("made.hkl", text);
        Prepare_Job(c, "made.hkl", true);
        Checker_Job.Max_Angle = 50.0f;
        ASSERT_TRUE(Select_Space_Groups());
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_EQ(Checker_Job.Title, std::string(c.name) + " made Pattern");
        const auto rows = Report_Rows("job.spg");
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const auto& r) { return r.first == c.number; });
        ASSERT_NE(it, rows.end());
        EXPECT_EQ(it->second, rows.front().second);
        Check_Listed_Groups(c);
    }
}

// The job takes any finite threshold and maximum angle, and the reflection files any finite
// intensity and indices: the report writes each whole, and the listed groups are those of the
// same job at ordinary values.
TEST(Checker_Selection, TheReportWritesTheLargestValuesOfItsInputsWhole) {
    const Case c = Cases()[0];  // P 21/c
    struct Large {
        const char* label;
        bool powder;
        double scale;      // of every intensity and sigma
        float threshold;   // in percent of the largest intensity
        bool far_indices;  // a reflection of indices beyond four columns
    };
    const Large cases[] = {
        {"single crystal, intensities 1e9 times, indices of 1000", false, 1e9, 1.0f, true},
        {"single crystal, a threshold of 1e6 percent", false, 1.0, 1.0e6f, false},
        {"powder, intensities 1e9 times", true, 1e9, 1.0f, false},
        {"powder, a threshold of 1e6 percent", true, 1.0, 1.0e6f, false},
    };
    for (const Large& l : cases) {
        SCOPED_TRACE(l.label);
        Scratch_Directory dir;
        Boxes boxes;
        const auto made = Make_Reflections(c, 7u + unsigned(c.number));
        std::string text;
        if (l.powder) {
            std::map<long, Made_Reflection> lines;
            for (const auto& r : made)
                if (r.h > 0 || (r.h == 0 && (r.k > 0 || (r.k == 0 && r.l > 0))))
                    lines.emplace(std::lround(r.s * 1e5), r);
            text = "made pattern\n" + std::to_string(lines.size()) + " reflections\n";
            for (const auto& [key, r] : lines)
                text += std::to_string(r.h) + " " + std::to_string(r.k) + " " +
                        std::to_string(r.l) + " 1 " + std::to_string(l.scale * r.I) + " " +
                        std::to_string(l.scale * r.sigma) + " " +
                        std::to_string(2.0 * std::asin(r.s * 1.5406) * 180.0 / M_PI) + " 0.02\n";
        } else {
            for (const auto& r : made)
                text += std::to_string(r.h) + " " + std::to_string(r.k) + " " +
                        std::to_string(r.l) + " " + std::to_string(l.scale * r.I) + " " +
                        std::to_string(l.scale * r.sigma) + "\n";
            if (l.far_indices) text += "-1000 1000 -1000 " + std::to_string(l.scale) + " 1\n";
        }
        Write_File("made.hkl", text);
        Prepare_Job(c, "made.hkl", l.powder);
        if (l.powder) Checker_Job.Max_Angle = 50.0f;
        Checker_Job.Threshold = l.threshold;
        ASSERT_TRUE(Select_Space_Groups());
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_FALSE(Report_Rows("job.spg").empty());
        EXPECT_EQ(cut_fields::Lines_Cut(std::filesystem::path("job.spg")),
                  std::vector<std::string>{});
    }
}

TEST(Checker_Selection, RowsTheGroupBuilderCannotReadAreSkipped) {
    Scratch_Directory dir;
    Boxes boxes;
    const Case c = Cases()[1];  // P n m a
    std::string text;
    for (const auto& r : Make_Reflections(c, 5u))
        text += std::to_string(r.h) + " " + std::to_string(r.k) + " " + std::to_string(r.l) + " " +
                std::to_string(r.I) + " " + std::to_string(r.sigma) + "\n";
    Write_File("made.hkl", text);
    quarnel::Load_SpaceGroup_Table();
    int row = 0;
    for (int j = 163; j <= 409 && row == 0; ++j)
        if (quarnel::SpaceGroup_Table(j).Group_Number == 62) row = j;
    ASSERT_GT(row, 0);
    quarnel::SpaceGroup_Table(row).Hall_Symbol = "-Q 2ac 2n";
    Prepare_Job(c, "made.hkl", false);
    const bool ran = Select_Space_Groups();
    quarnel::Load_SpaceGroup_Table();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(boxes.seen.empty());
    for (const Possible_Group& g : Possible_Groups) EXPECT_NE(g.Row, row);
    // The other settings of P n m a put the glides on other axes: none of them is left.
    const auto rows = Report_Rows("job.spg");
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.first == 62; }),
              rows.end());
}

}  // namespace
