// The neighbour searches (complete fill, partial refill, the listing with standard deviations
// and the plain listing) against a brute-force enumeration in double precision.
#include "geometry/geometry_coordination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "geometry/geometry_core.h"
#include "geometry/geometry_listing.h"
#include "geometry/geometry_restraints.h"
#include "geometry_test_support.h"
#include "numerics/runtime_units.h"

namespace {

using namespace quarnel;
using namespace geometry_test;

// One crystal for the tests to search. The raw cell goes both to Make_Cell, for the routines under
// test, and to Brute_Neighbours, so the reference does not depend on the cell record. The sites
// are fractional coordinates and dmax is a length in the unit of the cell edges. The position of a
// site in the list, counted from 1, is the atom number that the results refer to.
struct Structure {
    const char* name;
    Params cell;
    const char* group;
    std::vector<Site> sites;
    float dmax;
};

// NaCl and rutile (atoms on special positions), a triclinic cell with atoms near the cell
// faces, whose inverted images lie up to two cells away from the centre, a monoclinic cell
// and an orthorhombic group whose centre of symmetry is away from the origin.
const std::vector<Structure>& Structures() {
    // Built once, on the first call, so the references the tests take into it stay valid. Later
    // tests pick entries by index (0 is NaCl, 1 rutile, 3 the monoclinic cell), so a new structure
    // belongs at the end.
    static const std::vector<Structure> list = {
        {"NaCl",
         {5.6402, 5.6402, 5.6402, 90, 90, 90},
         "F m -3 m",
         {{"Na", 0, 0, 0}, {"Cl", 0.5, 0.5, 0.5}},
         4.0f},
        {"rutile",
         {4.5937, 4.5937, 2.9587, 90, 90, 90},
         "P 42/m n m",
         {{"Ti", 0, 0, 0}, {"O", 0.3048, 0.3048, 0}},
         3.0f},
        {"triclinic",
         {5.1, 6.3, 7.2, 78, 95, 104},
         "P -1",
         {{"A", 0.93, 0.12, 0.87}, {"B", 0.85, 0.95, 0.10}, {"C", 0.30, 0.45, 0.55}},
         3.6f},
        {"monoclinic",
         {7.3, 5.2, 9.1, 90, 107.5, 90},
         "P 21/c",
         {{"M1", 0.12, 0.23, 0.34}, {"X1", 0.31, 0.05, 0.41}, {"X2", 0.97, 0.66, 0.08}},
         3.5f},
        // The centre of symmetry away from the origin.
        {"Pnnn origin 1",
         {6.1, 6.6, 7.4, 90, 90, 90},
         "P n n n:1",
         {{"Q1", 0.08, 0.17, 0.29}, {"Q2", 0.41, 0.02, 0.13}},
         3.6f},
    };
    return list;
}

// The fill and both listings leave their neighbours in the one shared Coordination_Arrays record,
// so each check must run directly after its routine, before the next one writes the record again.
TEST(CoordinationFill, EveryFillFindsTheBruteForceNeighbours) {
    for (const Structure& s : Structures()) {
        const Cell_Type cell = Make_Cell(s.cell);
        const SpaceGroup_Record g = Make_Group(s.group);
        const Atom_List_Record atoms = Make_Atoms(s.sites);
        auto check = [&](const std::string& how, bool operators_of_full_list) {
            for (int i = 1; i <= atoms.Atom_Count; ++i) {
                const auto ref = Brute_Neighbours(s.cell, g, atoms, i, s.dmax);
                // Each atom needs at least one neighbour within dmax. Without this guard a routine
                // that finds nothing would agree with an empty reference.
                EXPECT_FALSE(ref.empty());
                const auto got = Stored_Neighbours(g, atoms, i);
                Expect_Same_Neighbours(
                    got, ref, std::string(s.name) + " " + how + " atom " + std::to_string(i));
                if (operators_of_full_list) continue;
            }
        };
        Clear_Geometry_Error();
        int slots = 0;
        // Allocation comes first: it sizes the shared arrays and returns in slots the number of
        // places per atom, which the fill needs as its limit.
        Allocate_Coordination_Arrays(atoms, g.Multiplicity, s.dmax, slots);
        Fill_Coordination_Arrays(slots, s.dmax, cell, g, atoms);
        EXPECT_FALSE(Geometry_Error) << Geometry_Error_Text;
        check("fill", true);
        Print_Distances_Restraints(s.dmax, 0.0f, cell, g, atoms);
        EXPECT_FALSE(Geometry_Error) << Geometry_Error_Text;
        check("restraints", true);
        Print_Distances_Angles(s.dmax, 0.0f, cell, g, atoms);
        EXPECT_FALSE(Geometry_Error) << Geometry_Error_Text;
        check("listing", false);
    }
    // One release is enough, because the loop calls the allocation again for each structure
    // without freeing in between.
    Free_Coordination_Arrays();
}

// The same structures expanded to the cell (one point per position modulo the lattice with its
// centring), searched by P1_dist, and listed with their operators by Print_Distances_Operators.
TEST(CoordinationFill, P1DistancesAndTheOperatorListingFindTheBruteForceNeighbours) {
    for (const Structure& s : Structures()) {
        const Cell_Type cell = Make_Cell(s.cell);
        const SpaceGroup_Record g = Make_Group(s.group);
        const Atom_List_Record atoms = Make_Atoms(s.sites);
        std::vector<Vec3> points;
        std::vector<int> source, first;
        for (int j = 1; j <= atoms.Atom_Count; ++j) {
            // Taken before the operators run, this is the 1-based number that the atom's next new
            // point will get. It is the atom's own position only if the first operator is the
            // identity and no earlier atom occupies the site.
            first.push_back(static_cast<int>(points.size()) + 1);
            for (int op = 1; op <= g.Multiplicity; ++op) {
                Vec3 y = Apply_Operator(g.Operators(op), atoms.Atoms(j).Position);
                // Brings the coordinate into the cell by removing its whole part: -0.12 has floor
                // -1 and becomes 0.88.
                for (float& e : y) e -= std::floor(e);
                bool seen = false;
                for (const Vec3& p : points)
                    for (int c = 1; c <= g.Num_Lattice_Points && !seen; ++c) {
                        // Sums, over the three axes, how far the difference of the two points,
                        // less the centring vector, lies from a whole number. In NaCl an image of
                        // Na at (0.5, 0.5, 0) against (0, 0, 0) gives 0 for the centring vector
                        // (0.5, 0.5, 0), so it is no new point. Rounding to the nearest integer
                        // also makes 0.99999 and 0 agree.
                        float d = 0;
                        for (int k = 1; k <= 3; ++k) {
                            const float v = y(k) - p(k) - g.Centring_Vectors(c)(k);
                            d += std::abs(v - std::round(v));
                        }
                        // The inner loop tests seen before every pass, so a match is not
                        // overwritten by the points that follow.
                        seen = d < 1e-4f;
                    }
                if (seen) continue;
                points.push_back(y);
                // Grows in step with points, so that a point's number leads back to the atom it
                // came from.
                source.push_back(j);
            }
        }
        P1_Atom_Set_Record set;
        const int n = static_cast<int>(points.size());
        Allocate_P1_Atom_Set(n, 1, s.dmax, set);
        // The set counts its points from 1 and the vectors count from 0, hence the shift by one
        // here and in the look-ups below.
        for (int k = 1; k <= n; ++k) {
            set.P1_Position(k) = points[static_cast<std::size_t>(k - 1)];
            set.P1_Label(k) = atoms.Atoms(source[static_cast<std::size_t>(k - 1)]).Label;
        }
        Clear_Geometry_Error();
        P1_dist(s.dmax, cell, g, set);
        // Stops the test here, since the neighbour counts read next mean nothing after a failed
        // search.
        ASSERT_FALSE(Geometry_Error) << s.name << ": " << Geometry_Error_Text;
        for (int i = 1; i <= atoms.Atom_Count; ++i) {
            const int p = first[static_cast<std::size_t>(i - 1)];
            std::vector<Found> got;
            for (int l = 1; l <= set.P1_Neighbour_Count(p); ++l) {
                const int k = set.P1_Neighbour_Atom(l, p);
                // The reference names atoms, not points, so the partner point is turned back into
                // its source atom. Its image position is the point plus the stored translation,
                // which can hold a centring vector as well as whole cells.
                Found f{
                    source[static_cast<std::size_t>(k - 1)], {}, set.P1_Neighbour_Distance(l, p)};
                for (int r = 0; r < 3; ++r)
                    f.pos[r] =
                        set.P1_Position(k)(r + 1) + set.P1_Neighbour_Translation(r + 1, l, p);
                got.push_back(f);
            }
            // The brute force starts from the atom's own position, which is its first point.
            Expect_Same_Neighbours(got, Brute_Neighbours(s.cell, g, atoms, i, s.dmax),
                                   std::string(s.name) + " P1 atom " + std::to_string(i));
        }

        // The operator listing, read back: atom numbers, distances and image positions.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("geometry_operators_" + std::to_string(::getpid()) + ".txt"))
                                     .string();
        ASSERT_EQ(Open_For_Writing(51, path), 0);
        Print_Distances_Operators(51, s.dmax, cell, g, atoms);
        // The unit must be closed before the file is read back, or buffered lines could be absent.
        runtime::Close_Unit(51);
        // One element more than there are atoms, so that the 1-based atom numbers index it
        // directly; element 0 stays empty.
        std::vector<std::vector<Found>> listed(static_cast<std::size_t>(atoms.Atom_Count) + 1);
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            // Picks the neighbour lines out of titles and headings. A full line has 89 characters:
            // the last of three 8-wide coordinates starts at 65 + 16 = 81. The length is tested
            // first because substr throws when it starts beyond the end of a short line.
            if (line.size() < 89 || line.substr(30, 2) != "):") continue;
            const int i = std::stoi(line.substr(1, 4));
            // Fixed columns: the two atom numbers at 1 and 5, the distance in 10 characters at 32,
            // the image coordinates from 65. A change of the listing's layout has to be followed
            // here.
            Found f{std::stoi(line.substr(5, 4)), {}, std::stod(line.substr(32, 10))};
            for (int r = 0; r < 3; ++r) f.pos[r] = std::stod(line.substr(65 + 8 * r, 8));
            listed[static_cast<std::size_t>(i)].push_back(f);
        }
        std::filesystem::remove(path);
        for (int i = 1; i <= atoms.Atom_Count; ++i) {
            const auto ref = Brute_Neighbours(s.cell, g, atoms, i, s.dmax);
            const auto& got = listed[static_cast<std::size_t>(i)];
            ASSERT_EQ(got.size(), ref.size()) << s.name << " listed atom " << i;
            for (const Found& f : got) {
                bool matched = false;
                // The listing prints four decimals, so each number can be off by 0.00005 from
                // rounding alone. The limits, 1.5e-4 for the distance and 3e-4 for the sum over
                // three coordinates, leave room for that and for single precision.
                for (const Found& r : ref)
                    matched =
                        matched || (r.atom == f.atom && std::abs(r.d - f.d) < 1.5e-4 &&
                                    std::abs(r.pos[0] - f.pos[0]) + std::abs(r.pos[1] - f.pos[1]) +
                                            std::abs(r.pos[2] - f.pos[2]) <
                                        3e-4);
                EXPECT_TRUE(matched)
                    << s.name << " listed atom " << i << " partner " << f.atom << " d " << f.d;
            }
        }
    }
}

// Checks the fill against shells worked out by hand, independent of the brute-force search.
TEST(CoordinationFill, KnownShellsOfNaClAndRutile) {
    const Structure& nacl = Structures()[0];
    Atom_List_Record atoms = Make_Atoms(nacl.sites);
    const SpaceGroup_Record fm3m = Make_Group(nacl.group);
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, fm3m.Multiplicity, nacl.dmax, slots);
    Fill_Coordination_Arrays(slots, nacl.dmax, Make_Cell(nacl.cell), fm3m, atoms);
    const double a = 5.6402;
    // Around Na: 6 Cl at a/2, 12 Na at a/sqrt(2).
    int cl = 0, na = 0;
    // With a = 5.6402 the shells lie at 2.8201 and 3.9882, both inside dmax = 4. The next one, Cl
    // at a x sqrt(3)/2 = 4.885, is outside.
    for (const Found& f : Stored_Neighbours(fm3m, atoms, 1)) {
        if (f.atom == 2 && std::abs(f.d - a / 2) < 1e-4) ++cl;
        if (f.atom == 1 && std::abs(f.d - a / std::sqrt(2.0)) < 1e-4) ++na;
    }
    EXPECT_EQ(cl, 6);
    EXPECT_EQ(na, 12);
    // The total of 6 + 12 shows that no neighbour lies outside the two shells counted above.
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 18);

    const Structure& rutile = Structures()[1];
    atoms = Make_Atoms(rutile.sites);
    const SpaceGroup_Record p42 = Make_Group(rutile.group);
    // Uses 2.0 instead of the structure's own 3.0, so that only the six O of the octahedron around
    // Ti are within reach.
    Allocate_Coordination_Arrays(atoms, p42.Multiplicity, 2.0f, slots);
    Fill_Coordination_Arrays(slots, 2.0f, Make_Cell(rutile.cell), p42, atoms);
    const double ar = 4.5937, c = 2.9587, x = 0.3048;
    const double apical = x * ar * std::sqrt(2.0);
    const double equatorial = std::sqrt(2 * std::pow((0.5 - x) * ar, 2) + std::pow(0.5 * c, 2));
    int n_apical = 0, n_equatorial = 0;
    for (const Found& f : Stored_Neighbours(p42, atoms, 1)) {
        EXPECT_EQ(f.atom, 2);
        // The comparison adds 1 or 0. The two bond lengths differ by about 0.03, far more than the
        // 1e-4 window, so no neighbour is counted in both sums.
        n_apical += std::abs(f.d - apical) < 1e-4;
        n_equatorial += std::abs(f.d - equatorial) < 1e-4;
    }
    // Checks the formulas themselves, so that a slip in them is not mistaken for a failure of the
    // search.
    EXPECT_NEAR(apical, 1.9801, 1e-4);
    EXPECT_NEAR(equatorial, 1.9485, 1e-4);
    EXPECT_EQ(n_apical, 2);
    EXPECT_EQ(n_equatorial, 4);
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 6);
    Free_Coordination_Arrays();
}

TEST(CoordinationFill, DistanceWindowIsInclusiveAtBothEnds) {
    // A cubic cell of 0.5 A: fractional 0.002 along a is 0.001 A, fractional 0.0018 is
    // 0.0009 A; the lattice neighbours at a = 0.5 A are beyond dmax.
    const Cell_Type cell = Make_Cell({0.5, 0.5, 0.5, 90, 90, 90}, "A");
    const SpaceGroup_Record p1 = Make_Group("P 1");
    // The first offset sits on the lower limit and is taken, the second just below it and is
    // dropped. With dmax = 0.4 only B itself can count for A.
    for (const auto& [offset, expected] : {std::pair{0.002, 1}, std::pair{0.0018, 0}}) {
        const Atom_List_Record atoms = Make_Atoms({{"A", 0, 0, 0}, {"B", offset, 0, 0}});
        int slots = 0;
        Allocate_Coordination_Arrays(atoms, 1, 0.4f, slots);
        Fill_Coordination_Arrays(slots, 0.4f, cell, p1, atoms);
        EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), expected) << offset;
    }
    // dmax equal to the cell edge of a cubic P 1 cell: the six lattice images are taken.
    const Cell_Type cubic = Make_Cell({4, 4, 4, 90, 90, 90}, "A");
    const Atom_List_Record one = Make_Atoms({{"A", 0, 0, 0}});
    // The edge is computed from the cell record, not written as 4, because the test needs the very
    // float the search compares with dmax.
    const float edge = Calc_Frac_Distance(Vec3{}, Vec3{{1, 0, 0}}, cubic);
    int slots = 0;
    Allocate_Coordination_Arrays(one, 1, edge, slots);
    Fill_Coordination_Arrays(slots, edge, cubic, p1, one);
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 6);
    // The next float below the edge must lose all six images, which shows that the limit is
    // applied without a tolerance.
    Allocate_Coordination_Arrays(one, 1, std::nextafter(edge, 0.0f), slots);
    Fill_Coordination_Arrays(slots, std::nextafter(edge, 0.0f), cubic, p1, one);
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 0);
    Free_Coordination_Arrays();
}

TEST(CoordinationFill, SlotCountsFollowTheCubeOfDmax) {
    const Atom_List_Record one = Make_Atoms({{"A", 0, 0, 0}});
    const Atom_List_Record two = Make_Atoms({{"A", 0, 0, 0}, {"B", 0.5, 0.5, 0.5}});
    struct Case {
        const Atom_List_Record* atoms;
        int mult;
        float dmax;
        int slots;
    };
    // The expected counts are the larger of atoms times multiplicity and the whole part of (2.5
    // dmax)^3. For dmax = 3 that is 7.5^3 = 421.875, so 421; for 4 it is 1000, which 2 x 600 =
    // 1200 exceeds. A negative dmax gives a negative cube and leaves 2 x 4 = 8.
    for (const Case& c :
         {Case{&one, 1, 0.4f, 1}, Case{&one, 1, 3.0f, 421}, Case{&two, 4, 4.0f, 1000},
          Case{&two, 600, 4.0f, 1200}, Case{&two, 4, -1.0f, 8}}) {
        int slots = 0;
        Allocate_Coordination_Arrays(*c.atoms, c.mult, c.dmax, slots);
        EXPECT_EQ(slots, c.slots) << c.dmax;
        EXPECT_EQ(Coordination_Arrays.Max_Coordination, c.slots);
        EXPECT_EQ(Coordination_Arrays.Atom_Count, c.atoms->Atom_Count);
    }
    Free_Coordination_Arrays();
    EXPECT_EQ(Coordination_Arrays.Atom_Count, 0);
    EXPECT_EQ(Coordination_Arrays.Max_Coordination, 0);
}

TEST(CoordinationFill, PartialRefillAfterRandomMovesEqualsAFreshFill) {
    const Structure& s = Structures()[3];
    const Cell_Type cell = Make_Cell(s.cell);
    const SpaceGroup_Record g = Make_Group(s.group);
    // The fixed seed repeats the same moves in each run, so a failure can be reproduced.
    std::mt19937 rng(20261228);
    std::uniform_real_distribution<float> u(0.0f, 1.0f), step(-0.15f, 0.15f);
    std::vector<Site> sites;
    static std::vector<std::string> labels;
    labels.clear();
    // All labels are built before a c_str() is taken, because growth of the vector moves the
    // strings and would leave earlier pointers dangling. The clear above matters when the test is
    // repeated in one process, as the vector is static.
    for (int k = 0; k < 24; ++k) labels.push_back("X" + std::to_string(k + 1));
    for (int k = 0; k < 24; ++k) sites.push_back({labels[k].c_str(), u(rng), u(rng), u(rng)});
    Atom_List_Record atoms = Make_Atoms(sites);
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, g.Multiplicity, s.dmax, slots);
    Clear_Geometry_Error();
    // The partial refill updates an existing record, so a complete fill has to precede the first
    // move.
    Fill_Coordination_Arrays(slots, s.dmax, cell, g, atoms);
    std::uniform_int_distribution<int> pick(1, atoms.Atom_Count);
    for (int move = 0; move < 40; ++move) {
        const int m = pick(rng);
        // A reference into the list, so the move below changes the atom that the refill then sees.
        // Reduction keeps it in the cell: 0.95 + 0.10 becomes 0.05.
        Vec3& x = atoms.Atoms(m).Position;
        // Some moves keep the atom in place, which must change nothing.
        if (move % 8 != 0)
            for (float& e : x) e = Reduce_Frac_To_Cell(e + step(rng));
        Fill_Coordination_Partial(m, slots, s.dmax, cell, g, atoms);
        // Must be a copy: the complete fill on the next line overwrites the shared record, to
        // which fresh is only a reference.
        const Coordination_Record refilled = Coordination_Arrays;
        Fill_Coordination_Arrays(slots, s.dmax, cell, g, atoms);
        ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text;
        const Coordination_Record& fresh = Coordination_Arrays;
        for (int i = 1; i <= atoms.Atom_Count; ++i) {
            // Counts are asserted first because the loop below runs to the fresh count. The
            // entries are then compared one by one and exactly, so a partial refill must reproduce
            // the order of a complete fill as well as its values.
            ASSERT_EQ(refilled.Neighbour_Count(i), fresh.Neighbour_Count(i)) << move << " " << i;
            for (int k = 1; k <= fresh.Neighbour_Count(i); ++k) {
                EXPECT_EQ(refilled.Neighbour_Atom(k, i), fresh.Neighbour_Atom(k, i));
                EXPECT_EQ(refilled.Neighbour_Operator(k, i), fresh.Neighbour_Operator(k, i));
                EXPECT_EQ(refilled.Neighbour_Distance(k, i), fresh.Neighbour_Distance(k, i));
                for (int l = 1; l <= 3; ++l)
                    EXPECT_EQ(refilled.Neighbour_Translation(l, k, i),
                              fresh.Neighbour_Translation(l, k, i));
            }
        }
        // Equality alone would not reveal an error common to both fills, so the moved atom is also
        // compared with the brute force.
        const auto ref = Brute_Neighbours(s.cell, g, atoms, m, s.dmax);
        Expect_Same_Neighbours(Stored_Neighbours(g, atoms, m), ref, "moved atom");
    }
    Free_Coordination_Arrays();
}

// Five atoms on one site of a cubic P 1 cell of 1 A: 5 x 122 lattice images within 3 A
// against max(5, int(7.5^3)) = 421 slots.
TEST(CoordinationFill, MoreNeighboursThanSlotsIsReportedWithoutOverrun) {
    const Cell_Type cell = Make_Cell({1, 1, 1, 90, 90, 90});
    const SpaceGroup_Record p1 = Make_Group("P 1");
    const Atom_List_Record atoms = Make_Atoms(
        {{"Fe1", 0, 0, 0}, {"Fe2", 0, 0, 0}, {"Fe3", 0, 0, 0}, {"Fe4", 0, 0, 0}, {"Fe5", 0, 0, 0}});
    const std::string text = " => Too many distances around atom: Fe1";
    int slots = 0;
    Clear_Geometry_Error();
    Allocate_Coordination_Arrays(atoms, 1, 3.0f, slots);
    ASSERT_EQ(slots, 421);
    Fill_Coordination_Arrays(slots, 3.0f, cell, p1, atoms);
    EXPECT_TRUE(Geometry_Error);
    EXPECT_EQ(Geometry_Error_Text, text);
    // After the overflow the atom is left with no neighbours, not with a truncated list.
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 0);
    // Cleared so that the same text can only come from the partial refill.
    Clear_Geometry_Error();
    Fill_Coordination_Partial(1, slots, 3.0f, cell, p1, atoms);
    EXPECT_EQ(Geometry_Error_Text, text);
    Print_Distances_Restraints(3.0f, 0.0f, cell, p1, atoms);
    // This message has two blanks before the label, the others one. The difference shows that each
    // listing wrote its own text, although the error is not cleared between them.
    EXPECT_EQ(Geometry_Error_Text, " => Too many distances around atom:  Fe1");
    Print_Distances_Angles(3.0f, 0.0f, cell, p1, atoms);
    EXPECT_EQ(Geometry_Error_Text, text);
    Free_Coordination_Arrays();
}

TEST(CoordinationFill, BadInputIsRefusedOrGivesNoNeighbours) {
    const Cell_Type cell = Make_Cell({4, 5, 6, 90, 90, 90});
    const SpaceGroup_Record p1 = Make_Group("P 1");
    const Atom_List_Record atoms =
        Make_Atoms({{"A", 0.1, 0.1, 0.1}, {"B", 0.1, 0.1, 0.1}, {"C", 0.4, 0.1, 0.1}});
    // A zero, negative or NaN dmax is no error: the arrays are still sized for the three atoms,
    // and each count must read 0.
    for (float dmax : {0.0f, -2.0f, std::nanf("")}) {
        int slots = 0;
        Clear_Geometry_Error();
        Allocate_Coordination_Arrays(atoms, 1, dmax, slots);
        Fill_Coordination_Arrays(slots, dmax, cell, p1, atoms);
        EXPECT_FALSE(Geometry_Error);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(Coordination_Arrays.Neighbour_Count(i), 0);
        Print_Distances_Restraints(dmax, dmax, cell, p1, atoms);
        Print_Distances_Angles(dmax, dmax, cell, p1, atoms);
        EXPECT_FALSE(Geometry_Error);
    }
    // The coincident atoms A and B are no neighbours of each other, but both of C.
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, 1, 2.0f, slots);
    Fill_Coordination_Arrays(slots, 2.0f, cell, p1, atoms);
    // C is 0.3 x 4 = 1.2 away from both A and B, and its next image 2.8 away, beyond dmax = 2.
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 1);
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(3), 2);
    // A fill for another atom list than the record was sized for, a move outside the list.
    const Atom_List_Record empty;
    Clear_Geometry_Error();
    // The record still holds three atoms, so a list of none does not fit it and is refused.
    Fill_Coordination_Arrays(slots, 2.0f, cell, p1, empty);
    EXPECT_TRUE(Geometry_Error);
    Clear_Geometry_Error();
    // Atom numbers run from 1 to 3 here.
    Fill_Coordination_Partial(4, slots, 2.0f, cell, p1, atoms);
    EXPECT_TRUE(Geometry_Error);
    // An empty list allocates and fills nothing.
    Clear_Geometry_Error();
    Allocate_Coordination_Arrays(empty, 1, 2.0f, slots);
    Fill_Coordination_Arrays(slots, 2.0f, cell, p1, empty);
    Print_Distances_Restraints(2.0f, 2.0f, cell, p1, empty);
    EXPECT_FALSE(Geometry_Error);
    // A dmax whose cube no memory can hold.
    Allocate_Coordination_Arrays(atoms, 1, 1.0e5f, slots);
    // (2.5 x 1e5)^3 is about 1.6e16 places per atom. The request must fail with an error and set
    // slots to 0, so that no earlier count is left for a later fill.
    EXPECT_TRUE(Geometry_Error);
    EXPECT_EQ(slots, 0);
    Free_Coordination_Arrays();
}

}  // namespace
