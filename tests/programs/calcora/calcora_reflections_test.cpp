// The Reflections Menu against cctbx: absences, multiplicities, equivalents with their phase
// shifts, and the unique list between two limits of sin(theta)/lambda, for the groups of the
// reference file; the menu's listing layouts and its exits.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "calcora_test_support.h"

namespace {

using namespace calcora_test;
using Hkl = std::array<int, 3>;

std::string Hkl_Text(const Hkl& h) {
    return std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]);
}

// The largest of the Laue images +-h R under the reference operators: one key per set of
// equivalents.
Hkl Laue_Key(const Hkl& h, const std::vector<quarnel::IMat3>& rotations) {
    Hkl best{-999, -999, -999};
    for (const quarnel::IMat3& r : rotations)
        for (int sign : {1, -1}) {
            Hkl k{};
            for (int j = 1; j <= 3; ++j)
                for (int i = 1; i <= 3; ++i) k[j - 1] += sign * h[i - 1] * r(i, j);
            best = std::max(best, k);
        }
    return best;
}

double Phase_Difference(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(Calcora_Reflections, AbsencesMultiplicitiesAndEquivalentsEqualCctbx) {
    for (const Group_Reference& g : Load_Reference().groups) {
        SCOPED_TRACE(g.answer);
        std::string absent = "2\n3\n" + g.answer + "\n", mult = "6\n" + g.answer + "\n",
                    equiv = "4\n" + g.answer + "\n";
        for (const Reflection_Reference& r : g.reflections) {
            absent += Hkl_Text(r.hkl) + "\n\n";
            mult += Hkl_Text(r.hkl) + "\n\n";
            equiv += Hkl_Text(r.hkl) + " 37.5\n";
            const std::size_t lines = (r.equivalents.size() + 1) / 2;
            equiv += std::string(lines / 12 + 1, '\n');
        }
        const std::string out =
            Run_Calcora(absent + "0 0 0\n" + mult + "0 0 0\n" + equiv + "0 0 0 0\n0\n0\n\n");
        const std::size_t n = g.reflections.size();
        const auto absences = Split_At(out, "  Reflection hkl (0 0 0 for exit): ");
        ASSERT_EQ(absences.size(), 2 * n + 3);
        const auto equivalents = Split_At(out, "  Reflection hkl and phase (0 0 0 0 for exit): ");
        ASSERT_EQ(equivalents.size(), n + 2);
        for (std::size_t i = 0; i < n; ++i) {
            const Reflection_Reference& r = g.reflections[i];
            SCOPED_TRACE(Hkl_Text(r.hkl));
            EXPECT_NE(absences[i + 1].find(r.absent ? " This reflection IS a Systematic Absence\n"
                                                    : " This reflection IS NOT a Systematic"),
                      std::string::npos);
            const std::string m = Line_With(absences[n + 2 + i], "Multiplicity of reflection: ");
            ASSERT_EQ(m.substr(0, 34), "      Multiplicity of reflection: ");
            EXPECT_EQ(Numbers_In(m.substr(m.find(" : ") + 3)), std::vector<double>{double(r.mult)});
            // Listed entries: the typed reflection first, with its phase as typed, then the
            // distinct images h R with phase - 360 h.t.
            std::map<Hkl, double> listed;
            std::istringstream lines(equivalents[i + 1]);
            std::string line;
            bool first = true;
            while (std::getline(lines, line)) {
                if (line.size() < 25 || line.substr(0, 5) != "     ") continue;
                for (std::size_t at = 5; at + 20 <= line.size(); at += 30) {
                    const std::vector<double> v = Numbers_In(line.substr(at, 20));
                    if (v.size() != 4) continue;
                    const Hkl k{int(v[0]), int(v[1]), int(v[2])};
                    if (first) {
                        EXPECT_EQ(k, r.hkl);
                        EXPECT_EQ(v[3], 37.5);
                        first = false;
                    }
                    EXPECT_FALSE(listed.count(k));
                    listed[k] = v[3];
                }
            }
            ASSERT_EQ(listed.size(), r.equivalents.size());
            for (const auto& [k, phase] : r.equivalents) {
                ASSERT_TRUE(listed.count(k)) << Hkl_Text(k);
                // Phases of an absent reflection depend on the operator that reached it first.
                if (!r.absent) {
                    EXPECT_LT(Phase_Difference(listed[k], phase), 0.051) << Hkl_Text(k);
                }
            }
        }
    }
}

TEST(Calcora_Reflections, UniqueListHasTheMembersOfCctbxUniqueSet) {
    for (const Group_Reference& g : Load_Reference().groups) {
        SCOPED_TRACE(g.answer);
        console_test::Scratch_Directory dir;
        std::string cell;
        for (double x : g.cell) cell += std::to_string(x) + " ";
        // Limits typed in decreasing order give the same list; the second list asks for no
        // group and cell again.
        Run_Calcora("2\n5\n" + g.answer + "\n" + cell +
                    "\n0.12 0.45\nup.txt\n0.45,0.12\ndown.txt\n"
                    "0 0\n0\n0\n\n");
        std::vector<quarnel::IMat3> rotations;
        for (const std::string& op : g.ops) {
            quarnel::IMat3 r{};
            quarnel::Vec3 t{};
            quarnel::Parse_Operator_Text(op, 1, r, &t);
            rotations.push_back(r);
        }
        const std::vector<std::string> up = console_test::File_Lines("up.txt");
        const std::vector<std::string> down = console_test::File_Lines("down.txt");
        ASSERT_GT(up.size(), 10u);
        EXPECT_EQ(up[0], "    LIST OF UNIQUE REFLECTIONS");
        EXPECT_NE(std::find(up.begin(), up.end(),
                            " => List of reflections within:   0.1200  0.4500 1/Ang"),
                  up.end());
        EXPECT_NE(std::find(down.begin(), down.end(),
                            " => List of reflections within:   0.4500  0.1200 1/Ang"),
                  down.end());
        auto body = [](const std::vector<std::string>& file) {
            const auto at =
                std::find(file.begin(), file.end(), "   ================================");
            return std::vector<std::string>(at + 1, file.end());
        };
        const std::vector<std::string> rows = body(up);
        EXPECT_EQ(rows, body(down));
        std::vector<Hkl> keys;
        double last_s = 0;
        int number = 0;
        for (const std::string& row : rows) {
            const std::vector<double> v = Numbers_In(row);
            ASSERT_EQ(v.size(), 6u) << row;
            const Hkl h{int(v[0]), int(v[1]), int(v[2])};
            keys.push_back(Laue_Key(h, rotations));
            std::set<Hkl> images;
            for (const quarnel::IMat3& r : rotations)
                for (int sign : {1, -1}) {
                    Hkl k{};
                    for (int j = 1; j <= 3; ++j)
                        for (int i = 1; i <= 3; ++i) k[j - 1] += sign * h[i - 1] * r(i, j);
                    images.insert(k);
                }
            EXPECT_EQ(v[3], double(images.size())) << row;
            EXPECT_GE(v[4], last_s - 1e-5);
            last_s = v[4];
            EXPECT_EQ(v[5], ++number);
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, g.unique);
    }
}

TEST(Calcora_Reflections, AsymmetricUnitLoopAndItsExits) {
    // Two integers ask again; an empty line asks for a new group; the result holds both triplets.
    const std::string out = Run_Calcora("2\n1\nP 4/m m m\n\n1 2\n-2 1 3\n\n\n0\n0\n\n");
    const auto prompts = Split_At(out, " Enter a reflection [3 integers] <cr> -> stops: ");
    ASSERT_EQ(prompts.size(), 4u);
    EXPECT_EQ(prompts[1], "");
    EXPECT_EQ(Line_With(prompts[2], "Input"),
              " Input reflection:   -2   1   3   Equivalent reflection in A.U.:    2   1   3");
    EXPECT_NE(out.find(" => Reciprocal Asymmetric Unit "), std::string::npos);
    EXPECT_EQ(Split_At(out, " => Space Group (HM/Hall/Num): ").size(), 3u);
}

TEST(Calcora_Reflections, PhasesAsTypedAndEntriesInTheAsymmetricUnit) {
    // Option [4]: the typed reflection keeps its phase of 400; P -1 lists h and -h.
    std::string out = Run_Calcora("2\n4\nP -1\n1 2 3 400\n\n0 0 0 0\n0\n0\n\n");
    EXPECT_NE(out.find("\n        1   2   3   400.0            -1  -2  -3    40.0\n"),
              std::string::npos)
        << out;
    // Option [2] writes only the entries inside the unit, the typed one with its typed phase.
    out = Run_Calcora("2\n2\nP 21/c\n1 1 1 10\n\n-1 -1 -1 10\n\n0 0 0 0\n0\n0\n\n");
    const auto passes = Split_At(out, "  Reflection hkl and phase (0 0 0 0 for exit): ");
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_NE(passes[1].find(" Reflection in asymmetric unit:    1   1   1    10.0\n"),
              std::string::npos)
        << passes[1];
    // (-1 -1 -1) lies outside; its image by the inversion, (1 1 1) with phase 10, inside.
    EXPECT_NE(passes[2].find(" Reflection in asymmetric unit:    1   1   1    10.0\n"),
              std::string::npos);
    EXPECT_EQ(passes[2].find("  -1  -1  -1"), std::string::npos);
    EXPECT_NE(passes[1].find("  Space Group: P 21/c"), std::string::npos);
}

TEST(Calcora_Reflections, TwelveLinesPauseTwice) {
    // F m -3 m, (1 2 3): 96 distinct images would be 48 lines; P m -3 m (1 2 3) has 48 images,
    // 24 lines: pauses after lines 12 and 24 and at the end.
    const std::string out = Run_Calcora("2\n4\nP m -3 m\n1 2 3 0\n\n\n\n0 0 0 0\n0\n0\n\n");
    const auto pauses = Split_At(out, " => Press <enter> to continue ...");
    EXPECT_EQ(pauses.size(), 4u);
}

TEST(Calcora_Reflections, BadNumbersAskAgainAndLimitsEndTheList) {
    const std::string out = Run_Calcora(
        "2\n3\nP 21/c\n1 x 0\n\n0 1 0\n\n0 0 0\n5\nP 1\n4 5 6 90 90 90\n-1 -1\n0\n0\n\n");
    EXPECT_NE(out.find(" -> Error in the indices ... retry!"), std::string::npos);
    EXPECT_NE(out.find(" This reflection IS a Systematic Absence"), std::string::npos);
    EXPECT_EQ(out.find(" Name of the output file: "), std::string::npos);
}

}  // namespace
