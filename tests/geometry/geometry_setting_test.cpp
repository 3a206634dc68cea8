// Point lists in a new cell and setting changes of atom lists.
#include "geometry/geometry_setting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/geometry_core.h"
#include "geometry_test_support.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_orbits.h"

namespace {

using namespace quarnel;
using namespace geometry_test;
namespace fs = std::filesystem;

// Room must be at least the number of points, since the list is allocated once and filled by
// 1-based index. The count is raised before each write, so it is already the index of the new
// point.
Point_List_Record Points(const std::vector<std::pair<const char*, Vec3>>& points, int room) {
    Point_List_Record list;
    int status = 0;
    Allocate_Point_List(room, list, status);
    for (const auto& [label, x] : points) {
        ++list.Point_Count;
        list.Point_Label(list.Point_Count) = label;
        list.Point_Position(list.Point_Count) = x;
    }
    return list;
}

void Expect_Point(const Point_List_Record& list, int i, const char* label, const Vec3& x) {
    EXPECT_EQ(list.Point_Label(i), label);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(list.Point_Position(i)(k), x(k), 1e-6) << label;
}

TEST(PointsInNewCell, ExamplesOfTransformations) {
    Point_List_Record out;
    int status = -1;
    {
        // O at 1.5 must come back as 0.5, reduced into the cell. The number after the underscore
        // runs over the whole new list, not per label, so the only O is O_2 and not O_1.
        const Point_List_Record in =
            Points({{"Fe", {{0.25f, 0.25f, 0.25f}}}, {"O", {{1.5f, 0, 0}}}}, 2);
        Allocate_Point_List(4, out, status);
        Get_Points_In_New_Cell(Mat3::identity(), {}, in, out, status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(out.Point_Count, 2);
        Expect_Point(out, 1, "Fe_1", {{0.25f, 0.25f, 0.25f}});
        Expect_Point(out, 2, "O_2", {{0.5f, 0, 0}});
    }
    const Point_List_Record a = Points({{"A", {{0.2f, 0.3f, 0.4f}}}}, 1);
    Free_Point_List(out);
    Allocate_Point_List(4, out, status);
    // The new a axis spans two old cells, so x = 0.2 is halved to 0.1 and a second copy appears
    // half a new cell further on, at 0.6.
    Get_Points_In_New_Cell(Mat3::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {}, a, out, status);
    ASSERT_EQ(out.Point_Count, 2);
    Expect_Point(out, 1, "A_1", {{0.1f, 0.3f, 0.4f}});
    Expect_Point(out, 2, "A_2", {{0.6f, 0.3f, 0.4f}});
    // The list is reused without a new allocation. Its count has to fall from 2 to 1, so each call
    // starts the list afresh rather than appending.
    Get_Points_In_New_Cell(Mat3::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), {}, a, out, status);
    ASSERT_EQ(out.Point_Count, 1);
    Expect_Point(out, 1, "A_1", {{0.3f, 0.2f, 0.4f}});
    const Point_List_Record q = Points({{"Q", {{0.25f, 0, 0}}}}, 1);
    // The origin shift acts modulo the lattice: 0.25 and a shift of 0.5 differ or add up to 0.75
    // once reduced into the cell.
    Get_Points_In_New_Cell(Mat3::identity(), {{0.5f, 0, 0}}, q, out, status);
    Expect_Point(out, 1, "Q_1", {{0.75f, 0, 0}});
    // A singular matrix leaves the new list as it was; an empty old list gives none.
    Get_Points_In_New_Cell(Mat3::from_rows({{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}), {}, a, out, status);
    // The Q_1 checked next is the point left by the shifted call above, so these calls must stay
    // in this order.
    EXPECT_EQ(status, 1);
    Expect_Point(out, 1, "Q_1", {{0.75f, 0, 0}});
    // The list has room for one point but holds none. Status must go from 1 back to 0 and the
    // count from 1 to 0, which shows that both are rewritten on success.
    Get_Points_In_New_Cell(Mat3::identity(), {}, Points({}, 1), out, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.Point_Count, 0);
}

TEST(PointsInNewCell, RunningNumbersAndRoom) {
    // 120 points along a line: the numbers 9, 10, 100 of the labels, and a list too short.
    std::vector<std::pair<const char*, Vec3>> points;
    // The x values run from 0 to 119/120, so no two points are equal modulo the lattice and all
    // 120 are expected in the new list.
    for (int k = 0; k < 120; ++k) points.push_back({"Mn", {{k / 120.0f, 0.5f, 0.5f}}});
    const Point_List_Record in = Points(points, 120);
    Point_List_Record out;
    int status = 0;
    Allocate_Point_List(120, out, status);
    Get_Points_In_New_Cell(Mat3::identity(), {}, in, out, status);
    ASSERT_EQ(out.Point_Count, 120);
    EXPECT_EQ(out.Point_Label(9), "Mn_9");
    EXPECT_EQ(out.Point_Label(10), "Mn_10");
    EXPECT_EQ(out.Point_Label(100), "Mn_100");
    // The label has 13 characters. Its first ten, VeryLongNa, are kept and the number is added
    // after them, so a long name shortens the stem and never the number.
    const Point_List_Record named = Points({{"VeryLongName1", {{0.1f, 0.1f, 0.1f}}}}, 1);
    Get_Points_In_New_Cell(Mat3::identity(), {}, named, out, status);
    EXPECT_EQ(out.Point_Label(1), "VeryLongNa_1");
    Point_List_Record small;
    Allocate_Point_List(50, small, status);
    // The error flag is shared by the geometry calls, so it is cleared first; otherwise an earlier
    // error could satisfy the check below.
    Clear_Geometry_Error();
    // With 120 points for 50 places the call reports status 2 and sets the flag, yet the list
    // stays filled to its room instead of being emptied.
    Get_Points_In_New_Cell(Mat3::identity(), {}, in, small, status);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(Geometry_Error);
    EXPECT_EQ(small.Point_Count, 50);
}

TEST(PointOrbits, OrbitNumbersUnderTheGroup) {
    const SpaceGroup_Record c2m = Make_Group("C 1 2/m 1");
    // Five points are put in a list with room for six. Point d opens a second orbit because its x
    // of 0.3 is none of 0.1, 0.6, 0.9 and 0.4, the values the group makes from a.
    Point_List_Record list = Points({{"a", {{0.1f, 0.2f, 0.3f}}},
                                     {"b", {{0.6f, 0.7f, 0.3f}}},  // centring of a
                                     {"c", {{0.9f, 0.2f, 0.7f}}},  // 2-fold image of a
                                     {"d", {{0.3f, 0.3f, 0.3f}}},
                                     {"e", {{0.8f, 0.8f, 0.3f}}}},  // centring of d
                                    6);
    // Place 6 lies beyond the five points. The 9 put there must become 0, so the tags of unused
    // places are reset too.
    list.Point_Tag(6) = 9;
    Assign_Point_Orbits(c2m, list);
    const int expected[] = {1, 1, 1, 2, 2, 0};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(list.Point_Tag(i), expected[i - 1]) << i;
}

// Builds one atom with its positions labelled stem_1, stem_2 and so on. The stem itself must hold
// no underscore, because Expect_Back_On_Old_Positions cuts the label at the first one.
Atom_Equiv_Record Equiv(const char* stem, const std::vector<Vec3>& positions) {
    Atom_Equiv_Record r;
    r.Num_Pos = static_cast<int>(positions.size());
    r.Pos.resize(r.Num_Pos);
    r.Pos_Labels.resize(r.Num_Pos);
    for (int k = 1; k <= r.Num_Pos; ++k) {
        r.Pos(k) = positions[static_cast<std::size_t>(k - 1)];
        r.Pos_Labels(k) = std::string(stem) + "_" + std::to_string(k);
    }
    return r;
}

Atom_Equiv_List Equiv_List(const std::vector<Atom_Equiv_Record>& atoms) {
    Atom_Equiv_List list;
    list.Atom_Count = static_cast<int>(atoms.size());
    list.Atoms.resize(list.Atom_Count);
    for (int k = 1; k <= list.Atom_Count; ++k)
        list.Atoms(k) = atoms[static_cast<std::size_t>(k - 1)];
    return list;
}

// P 21/c: Fe1 in the general position, O1 on the centre of symmetry at the origin.
Atom_Equiv_List P21c_Structure() {
    // Four positions of Fe1 and two of O1 make six in all. The doubled-cell total and the number
    // of debugging lines below both rest on this six.
    return Equiv_List({Equiv("Fe1", {{{0.1f, 0.2f, 0.3f}},
                                     {{0.9f, 0.7f, 0.2f}},
                                     {{0.9f, 0.8f, 0.7f}},
                                     {{0.1f, 0.3f, 0.8f}}}),
                       Equiv("O1", {{{0, 0, 0}}, {{0, 0.5f, 0.5f}}})});
}

// Every orbit position of every new atom, taken back to the old cell, is an old position of
// the atom of its stem (modulo the old lattice).
void Expect_Back_On_Old_Positions(const Atom_List_Record& atoms, const SpaceGroup_Record& g,
                                  const Mat3& p, const Atom_Equiv_List& old) {
    // The array is sized for a general position. An atom on a special position fills fewer places,
    // so only the first mult entries are read.
    Array<Vec3, 1> orbit(g.Multiplicity);
    for (int r = 1; r <= atoms.Atom_Count; ++r) {
        int mult = 0;
        Generate_Orbit(atoms.Atoms(r).Position, g, mult, orbit);
        for (int k = 1; k <= mult; ++k) {
            Vec3 x;
            // The columns of p are the new basis vectors in old coordinates, so old x = p times
            // new x. With a doubled a axis, 0.45 goes back to 0.9. No origin shift is added, so
            // this suits changes made with a zero shift.
            for (int i = 1; i <= 3; ++i)
                x(i) = p(i, 1) * orbit(k)(1) + p(i, 2) * orbit(k)(2) + p(i, 3) * orbit(k)(3);
            bool found = false;
            for (int a = 1; a <= old.Atom_Count; ++a) {
                const std::string& first = old.Atoms(a).Pos_Labels(1);
                // A prefix match lets Fe1a, a split-off atom, be compared with the old Fe1. Stems
                // that begin one another, such as Fe1 and Fe11, would both be tried.
                if (atoms.Atoms(r).Label.rfind(first.substr(0, first.find('_')), 0) != 0) continue;
                for (int j = 1; j <= old.Atoms(a).Num_Pos; ++j) {
                    float s = 0;
                    for (int i = 1; i <= 3; ++i) {
                        const float d = x(i) - old.Atoms(a).Pos(j)(i);
                        // Taking off the nearest integer removes whole lattice steps: a difference
                        // of 1.0 counts as 0, and 0.95 as 0.05.
                        s += std::abs(d - std::round(d));
                    }
                    found = found || s < 1e-4f;
                }
            }
            EXPECT_TRUE(found) << atoms.Atoms(r).Label << " point " << k;
        }
    }
}

TEST(SettingChange, IdentityGivesTheAsymmetricUnitBack) {
    const SpaceGroup_Record g = Make_Group("P 1 21/c 1");
    Atom_List_Record out;
    Clear_Geometry_Error();
    Change_Setting_SG(g, P21c_Structure(), Mat3::identity(), {}, out);
    EXPECT_FALSE(Geometry_Error);
    ASSERT_EQ(out.Atom_Count, 2);
    EXPECT_EQ(out.Atoms(1).Label, "Fe1");
    // The product 0.1f * k need not round to the same float as the literal 0.3f, hence a tolerance
    // here, while the occupancies 1 and 0.5 are exact in binary.
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(out.Atoms(1).Position(k), 0.1f * k, 1e-6);
    EXPECT_EQ(out.Atoms(1).Mult, 4);
    EXPECT_EQ(out.Atoms(1).Occ, 1.0f);
    EXPECT_EQ(out.Atoms(2).Label, "O1");
    EXPECT_EQ(out.Atoms(2).Mult, 2);
    EXPECT_EQ(out.Atoms(2).Occ, 0.5f);
}

TEST(SettingChange, DoubledCellDoublesTheMultiplicities) {
    const SpaceGroup_Record g = Make_Group("P 1 21/c 1");
    const Mat3 rows = Mat3::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    Atom_List_Record out;
    Change_Setting_SG(g, P21c_Structure(), rows, {}, out);
    // The eight Fe positions of the doubled cell form two orbits of four, with x = 0.05 or 0.95
    // and x = 0.45 or 0.55. The four O positions form two orbits of two, at x = 0 and x = 0.5. The
    // second atom of each stem gets the letter a.
    ASSERT_EQ(out.Atom_Count, 4);
    const char* labels[] = {"Fe1", "Fe1a", "O1", "O1a"};
    int total = 0;
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(out.Atoms(r).Label, labels[r - 1]);
        total += out.Atoms(r).Mult;
    }
    EXPECT_EQ(total, 2 * 6);
    EXPECT_NEAR(out.Atoms(2).Position(1), 0.45f, 1e-6);
    EXPECT_NEAR(out.Atoms(4).Position(1), 0.5f, 1e-6);
    // This matrix is diagonal and equals its transpose, so it serves both as rows and as P. The
    // next test has to transpose.
    Expect_Back_On_Old_Positions(out, g, Mat3::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                                 P21c_Structure());
}

TEST(SettingChange, UnimodularChangeKeepsTheCounts) {
    const SpaceGroup_Record g = Make_Group("P -1");
    const Atom_Equiv_List old =
        Equiv_List({Equiv("A", {{{0.1f, 0.2f, 0.3f}}, {{0.9f, 0.8f, 0.7f}}}),
                    Equiv("B", {{{0.4f, 0.1f, 0.6f}}, {{0.6f, 0.9f, 0.4f}}})});
    const Mat3 rows = Mat3::from_rows({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}});
    Atom_List_Record out, out_it, out_odd;
    Change_Setting_SG(g, old, rows, {}, out);
    ASSERT_EQ(out.Atom_Count, 2);
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(out.Atoms(r).Mult, 2);
    // The default kind takes the rows as the new basis vectors: P has them as columns.
    Expect_Back_On_Old_Positions(out, g, Mat3::from_rows({{1, 0, 0}, {1, 1, 0}, {0, 0, 1}}), old);
    // With "IT" the matrix is P itself. The old (0.1, 0.2, 0.3) then becomes (0.9, 0.2, 0.3),
    // whereas the default kind gives (0.1, 0.1, 0.3).
    Change_Setting_SG(g, old, rows, {}, out_it, "IT");
    Expect_Back_On_Old_Positions(out_it, g, rows, old);
    EXPECT_NE(out_it.Atoms(1).Position, out.Atoms(1).Position);
    // The kind is case-sensitive: "It" is not taken as "IT" and gives exactly the default result.
    Change_Setting_SG(g, old, rows, {}, out_odd, "It");
    EXPECT_EQ(out_odd.Atoms(1).Position, out.Atoms(1).Position);
}

TEST(SettingChange, SmallerCellThanTheCentredOneHasRoomForEveryPosition) {
    // One F-centred site (four positions) into the primitive cell of a quarter of the volume.
    const SpaceGroup_Record p1 = Make_Group("P 1");
    const Atom_Equiv_List old = Equiv_List(
        {Equiv("Na", {{{0, 0, 0}}, {{0, 0.5f, 0.5f}}, {{0.5f, 0, 0.5f}}, {{0.5f, 0.5f, 0}}})});
    Atom_List_Record out;
    Clear_Geometry_Error();
    // The determinant is 0.25. All four old positions are lattice points of the new cell, for
    // example (0, 0.5, 0.5) is its first basis vector, so they fall together into one atom at
    // multiplicity 1.
    Change_Setting_SG(p1, old, Mat3::from_rows({{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}),
                      {}, out);
    EXPECT_FALSE(Geometry_Error);
    ASSERT_EQ(out.Atom_Count, 1);
    EXPECT_EQ(out.Atoms(1).Label, "Na");
    EXPECT_EQ(out.Atoms(1).Mult, 1);
}

TEST(SettingChange, FailuresLeaveTheListEmpty) {
    const SpaceGroup_Record g = Make_Group("P -1");
    Atom_List_Record out;
    // The list starts with three atoms, so a count of 0 after the failure shows that the call
    // emptied it.
    Allocate_Atom_List(3, out);
    Clear_Geometry_Error();
    Change_Setting_SG(g, P21c_Structure(), Mat3::from_rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}), {},
                      out);
    EXPECT_EQ(Geometry_Error_Text, "Inversion Matrix Failed on: Change_Setting_SG");
    EXPECT_EQ(out.Atom_Count, 0);
    Clear_Geometry_Error();
    // An empty old list is an error here, unlike in Get_Points_In_New_Cell, where it gives status
    // 0. The identity matrix rules out the inversion as the cause, and the cleared error rules out
    // the earlier text.
    Change_Setting_SG(g, Atom_Equiv_List{}, Mat3::identity(), {}, out);
    EXPECT_EQ(Geometry_Error_Text, " Error allocating PL for        0 values");
    EXPECT_EQ(out.Atom_Count, 0);
}

TEST(SettingChange, DebuggingListingTakesAFreeUnit) {
    // The process number in the name keeps test runs that go on at the same time out of each
    // other's directory.
    const fs::path dir =
        fs::temp_directory_path() / ("geometry_setting_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path here = fs::current_path();
    // The listing is written under a relative name, so the working directory decides where it
    // lands. That directory belongs to the whole process and is put back before the files are
    // read.
    fs::current_path(dir);
    // Unit 93 stays open across the call. Finding both "before" and "after" in its file, and
    // nothing else, shows that the listing neither closed the unit nor wrote to it.
    ASSERT_EQ(Open_For_Writing(93, "mine.txt"), 0);
    runtime::Write_Line(93, "before");
    Atom_List_Record out;
    Change_Setting_SG(Make_Group("P 1 21/c 1"), P21c_Structure(), Mat3::identity(), {}, out,
                      std::nullopt, false);
    runtime::Write_Line(93, "after");
    runtime::Close_Unit(93);
    fs::current_path(here);
    // A file that cannot be opened gives an empty vector, so a missing listing fails the size
    // check before any line is indexed. Leading blanks survive the trimming, as the expected texts
    // show.
    auto lines = [&](const char* name) {
        std::ifstream in(dir / name);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.emplace_back(Trimmed(l));
        return v;
    };
    EXPECT_EQ(lines("mine.txt"), (std::vector<std::string>{"before", "after"}));
    const std::vector<std::string> debug = lines("similar_debug.lis");
    // Three heading lines come first, then one line for each of the six old positions.
    ASSERT_EQ(debug.size(), 3u + 6u);
    EXPECT_EQ(debug[0], "  Debugging SIMILAR calculations");
    EXPECT_EQ(debug[1], "  ==============================");
    EXPECT_EQ(debug[3],
              "   1  Atom: Fe1          at (  0.1000  0.2000  0.3000) trasform to (  0.1000  "
              "0.2000  0.3000)");
    fs::remove_all(dir);
}

}  // namespace
