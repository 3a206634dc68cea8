// The simulation of single-crystal data (Cry 4): the generation of the reflections of each
// phase between the pattern's angular limits, and their F^2 from the atom-by-reflection table,
// against cctbx, the refinement's own structure factor and the closed forms of rock salt.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflection_absences.h"
#include "crystal/reflection_equivalence.h"
#include "crystal/reflection_records.h"
#include "engine/data/integrated_file.h"
#include "engine/data/sxtal_generation.h"
#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/storage/data_model.h"
#include "engine/structure/crystal_sf.h"
#include "search_job.h"

namespace {

using namespace search_test;
using namespace engine;

class Simulation : public Search_Job {};

// The unique reflections of the phase's Laue class with s in (smin, smax], counted by brute
// force: every hkl of the box not absent, one per class of equivalents (Friedel mates equal).
int Brute_Force_Count(const quarnel::SpaceGroup_Record& g, const quarnel::Cell_Type& cell,
                      float smin, float smax) {
    std::vector<quarnel::IVec3> kept;
    const int m = 20;
    for (int h = -m; h <= m; ++h)
        for (int k = -m; k <= m; ++k)
            for (int l = -m; l <= m; ++l) {
                const quarnel::IVec3 H{{h, k, l}};
                const float s = quarnel::Calc_Sinthl_Real(
                    quarnel::Vec3{{float(h), float(k), float(l)}}, cell);
                if (s < smin || s > smax || (h == 0 && k == 0 && l == 0)) continue;
                if (quarnel::Is_Reflection_Absent(H, g)) continue;
                bool seen = false;
                for (const auto& K : kept)
                    if (quarnel::Are_Equivalent_Reflections(H, K, g, true)) {
                        seen = true;
                        break;
                    }
                if (!seen) kept.push_back(H);
            }
    return static_cast<int>(kept.size());
}

TEST_F(Simulation, TheReflectionCountIsTheBruteForceCountOfTheLaueClass) {
    const struct {
        const char* group;
        const char* cell;
        float thmax;
    } cases[] = {
        {"F m -3 m", "  5.640000  5.640000  5.640000  90.000000  90.000000  90.000000", 110.0f},
        {"P 21/c", "  5.100000  6.200000  7.300000  90.000000 103.500000  90.000000", 60.0f},
    };
    for (const auto& c : cases) {
        Search_Spec s;
        s.group = c.group;
        s.cell = c.cell;
        s.thmax = c.thmax;
        ASSERT_EQ(Run("sim", s), "") << c.group;
        const int n = Int_Data(1, 1).Nref_Int;
        const float smax = std::sin(0.5f * c.thmax * 3.14159265f / 180.0f);
        EXPECT_EQ(n, Brute_Force_Count(Phase_Flags.Phase_SpaceGroup(1), Phase_Flags.Phase_Cell(1),
                                       0.001f, smax))
            << c.group;
        EXPECT_GT(n, 10) << c.group;
        // Sorted by sin(theta)/lambda from the top of the arrays down, each with code 1.
        const auto& ra = Reflection_Arrays;
        const int top = Dimensions.MaxREFLX;
        for (int i = top; i > top - n; --i) {
            EXPECT_EQ(ra.ICOD(i, 1), 1);
            EXPECT_EQ(ra.IHKL(i, 1), 0);
            EXPECT_FLOAT_EQ(ra.SIGM(i, 1), 0.1f);
            if (i < top) {
                EXPECT_GE(ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, 1),
                          ra.REFS(i + 1, refs_column::integrated::Sin_Theta_Lambda, 1));
            }
        }
    }
}

TEST_F(Simulation, SimulatedF2AgreesWithCctbx) {
    const std::string t = Simulated();
    std::map<std::string, double> reference;
    std::ifstream ref(std::string(TEST_DATA_DIR) + "/fixtures/sim_reference.txt");
    ASSERT_TRUE(ref.good());
    int h, k, l;
    double f2;
    while (ref >> h >> k >> l >> f2)
        reference[std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l)] = f2;
    ASSERT_EQ(Int_Data(1, 1).Nref_Int, static_cast<int>(reference.size()));
    std::istringstream in(t);
    std::string line;
    int compared = 0;
    for (int skip = 0; skip < 5 && std::getline(in, line); ++skip) {
    }
    while (std::getline(in, line)) {
        std::istringstream w(line);
        double F2;
        if (!(w >> h >> k >> l >> F2)) continue;
        // The file holds one member of each class of equivalents; cctbx another.
        double expected = -1;
        for (const auto& [key, v] : reference) {
            std::istringstream kk(key);
            int a, b, c;
            kk >> a >> b >> c;
            if (quarnel::Are_Equivalent_Reflections(quarnel::IVec3{{h, k, l}},
                                                    quarnel::IVec3{{a, b, c}},
                                                    Phase_Flags.Phase_SpaceGroup(1), true))
                expected = v;
        }
        ASSERT_GE(expected, 0.0) << line;
        EXPECT_NEAR(F2, expected, 1.0e-4 + 2.0e-5 * expected) << line;
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(reference.size()));
}

// The X-ray model of the integrated-intensity tests: anomalous and anisotropic iron.
const char* Anisotropic_Atoms =
    "Fe1    FE      0.12000  0.23000  0.34000  0.0000   1.00000   0   0   2    0\n"
    "                  0.00     0.00     0.00     0.00     0.00\n"
    "  0.00600  0.00400  0.00300  0.00100 -0.00050  0.00080\n"
    "     0.00     0.00     0.00     0.00     0.00     0.00\n"
    "O1     O       0.41000  0.05000  0.77000  0.8000   1.00000   0   0   0    0\n"
    "                  0.00     0.00     0.00     0.00     0.00\n";

TEST_F(Simulation, TheTableStructureFactorIsTheRefinementStructureFactor) {
    Search_Spec s;
    s.job = 0;
    s.atoms_override = Anisotropic_Atoms;
    ASSERT_EQ(Run("sim", s), "");
    int high = 0, low = 0;
    ASSERT_TRUE(Integrated_Phase_Slots(1, 1, high, low));
    const Reciprocal_Metric m = Phase_Reciprocal_Metric(1, 1);
    Build_Atom_Reflection_Tables(1, 1, 0, high, low, m);
    double worst = 0, largest = 0;
    for (int j = high; j >= low; --j) {
        float H[3];
        Slot_Indices(1, 1, j, H);
        const float s2 = Metric_S2(m, H[0], H[1], H[2]);
        float table = 0, direct = 0;
        SA_Structure_Factor(1, high, j, 1, Phase_Flags.Nsym(1), 2, 0, Phase_Flags.Cen(1), H, s2,
                            table);
        Calc_Crystal_SF(1, j, 1, Phase_Flags.Nsym(1), 2, 0, Phase_Flags.Cen(1),
                        quarnel::Vec3{{H[0], H[1], H[2]}}, s2, direct);
        worst = std::max(worst, std::abs(double(table) - direct));
        largest = std::max(largest, double(direct));
        // The simulation left the same value.
        EXPECT_NEAR(Reflection_Arrays.FF(j, 1), table, 1.0e-5 * std::max(1.0f, table));
    }
    // Within 1e-5 of the strongest reflection (the refinement sums in single precision).
    EXPECT_LT(worst, 1.0e-5 * largest);
}

TEST_F(Simulation, RockSaltGivesTheClosedForms) {
    // Na at 0 0 0 and Cl at 1/2 1/2 1/2 of F m -3 m, occupancies 1/48 of the general position:
    // F = 4 (b_Na + b_Cl) for h, k, l all even and 4 (b_Na - b_Cl) for all odd.
    Search_Spec s;
    s.group = "F m -3 m";
    s.cell = "  5.640000  5.640000  5.640000  90.000000  90.000000  90.000000";
    s.thmax = 100.0f;
    s.atoms_override =
        "Na1    NA      0.00000  0.00000  0.00000  0.0000   0.02083   0   0   0    0\n"
        "                  0.00     0.00     0.00     0.00     0.00\n"
        "Cl1    CL      0.50000  0.50000  0.50000  0.0000   0.02083   0   0   0    0\n"
        "                  0.00     0.00     0.00     0.00     0.00\n";
    ASSERT_EQ(Run("sim", s), "");
    const double bNa = 0.3630, bCl = 0.9577, occ = 0.02083 * 48;
    const auto& ra = Reflection_Arrays;
    int seen = 0;
    for (int i = Dimensions.MaxREFLX; i > Dimensions.MaxREFLX - Int_Data(1, 1).Nref_Int; --i) {
        int h, k, l;
        Unpack_Integrated_Code(ra.IREFS(i, 1), h, k, l);
        const bool even = h % 2 == 0;
        const double F = 4 * occ * (even ? bNa + bCl : bNa - bCl);
        EXPECT_NEAR(ra.FF(i, 1), F * F, 1.0e-4 * F * F + 1.0e-5) << h << " " << k << " " << l;
        ++seen;
    }
    EXPECT_GT(seen, 5);
}

TEST_F(Simulation, EachPhaseKeepsItsOwnBlockOfTheArrays) {
    // A simulation job has one phase; a second one set up like the first (with the cubic group
    // of nickel) generates below the first's block, which keeps its reflections.
    Search_Spec one;
    ASSERT_EQ(Run("sim", one), "");
    const int n1 = Int_Data(1, 1).Nref_Int;
    const int top = Dimensions.MaxREFLX;
    std::vector<int> codes;
    for (int i = top; i > top - n1; --i) codes.push_back(Reflection_Arrays.IREFS(i, 1));
    Search_Spec cubic;
    cubic.group = "P m -3 m";
    cubic.cell = "  3.520000  3.520000  3.520000  90.000000  90.000000  90.000000";
    ASSERT_EQ(Run("cub", cubic), "");
    const auto group = Phase_Flags.Phase_SpaceGroup(1);
    const auto cell = Phase_Flags.Phase_Cell(1);
    ASSERT_EQ(Run("sim", one), "");
    Phase_Flags.Nph = 2;
    Phase_Flags.Phase_SpaceGroup(2) = group;
    Phase_Flags.Phase_Cell(2) = cell;
    Phase_Flags.Nvk(2) = 0;
    Pattern_Block.Irf(2, 1) = 4;
    Pattern_Block.Dlim(2, 1) = 0.0f;
    Generate_Sxtal_Reflections(1, 2, nullptr);
    const int n2 = Int_Data(2, 1).Nref_Int;
    ASSERT_GT(n2, 3);
    const auto& ra = Reflection_Arrays;
    for (int j = 0; j < n1; ++j) EXPECT_EQ(ra.IREFS(top - j, 1), codes[j]) << j;
    for (int j = 0; j < n2; ++j) {
        int h, k, l;
        Unpack_Integrated_Code(ra.IREFS(top - n1 - j, 1), h, k, l);
        EXPECT_EQ(ra.IREFS(top - n1 - j, 1), Pack_Integrated_Code(h, k, l, 2));
    }
    int first = 0, last = 0;
    ASSERT_TRUE(Integrated_Phase_Slots(1, 2, first, last));
    EXPECT_EQ(first, top - n1);
    EXPECT_EQ(last, top - n1 - n2 + 1);
}

TEST_F(Simulation, PhasesAboveEightArePackedWithTheSignRuleOfTheFiles) {
    for (int phase : {1, 8, 9, 16}) {
        const std::int32_t c = Pack_Integrated_Code(-3, 2, 5, phase);
        int h, k, l;
        Unpack_Integrated_Code(c, h, k, l);
        EXPECT_EQ(h * 10000 + k * 100 + l, -3 * 10000 + 2 * 100 + 5);
        EXPECT_EQ(c < 0, phase > 8) << phase;
    }
}

}  // namespace
