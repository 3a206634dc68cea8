/*
 * Checks the printed listing of special Wyckoff positions and the coordinate texts built for the
 * orbit of a position. Listings are written through a runtime unit to a scratch file, read back
 * and compared line by line with rows laid out here. Orbit texts are compared with known results
 * for a few groups, then with a data file of multiplicities for the standard settings. In that
 * last test each text is also evaluated at a generic point and looked up in the orbit that
 * Generate_Orbit computes numerically.
 */
#include "symmetry/symmetry_wyckoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_units.h"
#include "support/scratch_files.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_orbits.h"
#include "tables/wyckoff_table.h"

namespace quarnel {
namespace {

using test_groups::Point_Of;
using test_groups::Tabulated_Group;

// Stands in for x, y and z when texts are turned into points. Simple values such as 1/4 or x = y
// could make different texts fall on the same point.
const Vec3 Generic{{0.1123f, 0.2457f, 0.3791f}};

// The lines that Print_Special_Positions writes, read back from a file.
std::vector<std::string> Listing(const Wyckoff_Record& w, std::optional<bool> sort) {
    const std::string path = test_support::Scratch_Path("special_positions.txt").string();
    constexpr int unit = 41;
    EXPECT_EQ(runtime::Open_Unit(unit, path, {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    // The name is passed with trailing blanks, but the expected heading ends right after "m m m".
    Print_Special_Positions(w, "P 4/m m m           ", unit, sort);
    // The unit must be closed before the file is read back, so that all its lines have been
    // written out.
    runtime::Close_Unit(unit);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(path);
    return lines;
}

// Multiplicity is set to the number of texts, so the number printed for a site shows how many
// points it was given. The record counts from 1, the vectors from 0.
Wyckoff_Record Sites_With(const std::vector<std::vector<std::string>>& sites) {
    Wyckoff_Record w;
    w.Num_Sites = static_cast<int>(sites.size());
    for (int s = 1; s <= w.Num_Sites; ++s) {
        Wyckoff_Site_Record& site = w.Sites(s);
        site.Num_Points = static_cast<int>(sites[s - 1].size());
        site.Multiplicity = site.Num_Points;
        for (int k = 1; k <= site.Num_Points; ++k) site.Point_Texts(k) = sites[s - 1][k - 1];
    }
    return w;
}

// A listing row: multiplicity in columns 5-7, letter in 15, texts from 30, 50 and 70.
std::string Row(std::string mult, char letter, std::vector<std::string> texts) {
    // 109 is the end of the last text field: it starts at column 70 and is 40 wide.
    std::string line(109, ' ');
    line.replace(4, 3, quarnel::Padded(mult, 3));
    line[14] = letter;
    const int columns[3] = {30, 50, 70};
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string t = texts[k];
        // Fields are 40 wide but start 20 apart, so each text overwrites the tail of the one
        // before. "-x+y+1/2,-x+1/2,z+1/4" has 21 characters; when a text follows at column 50, its
        // final 4 is replaced.
        t.resize(40, ' ');
        line.replace(static_cast<std::size_t>(columns[k] - 1), 40, t);
    }
    // Trailing blanks are cut because the expected lines end at their last visible character.
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

const std::vector<std::string> Head = {
    "", " => Special Wyckoff Positions for P 4/m m m", " ",
    "    Multp     Site        Representative Coordinates (centring translations excluded)"};

TEST(SpecialPositions, ListingLayoutAndOrder) {
    // With no sites even the heading is left out.
    EXPECT_TRUE(Listing(Wyckoff_Record{}, std::nullopt).empty());

    // Stored with 1, 2 and 4 points, the sites are listed from last to first and keep the letters
    // a, b, c of their stored order. A fourth text moves to a second row with blank multiplicity
    // and letter, and a line of one blank closes each site.
    const Wyckoff_Record w = Sites_With(
        {{"0,0,0"}, {"0,0,z", "0,0,-z"}, {"-x+y+1/2,-x+1/2,z+1/4", "x,1/2,0", "1/2,x,0", "y,x,z"}});
    std::vector<std::string> want = Head;
    for (const std::string& line :
         {Row("  4", 'c', {"-x+y+1/2,-x+1/2,z+1/4", "x,1/2,0", "1/2,x,0"}), Row("", ' ', {"y,x,z"}),
          std::string(" "), Row("  2", 'b', {"0,0,z", "0,0,-z"}), std::string(" "),
          Row("  1", 'a', {"0,0,0"}), std::string(" ")})
        want.push_back(line);
    EXPECT_EQ(Listing(w, std::nullopt), want);
    EXPECT_EQ(Listing(w, false), want);

    // Sorted by number of points: stored 4, 1, 2 are listed 4, 2, 1 and lettered c, b, a.
    const Wyckoff_Record u = Sites_With(
        {{"x,x,0", "-x,x,0", "x,-x,0", "-x,-x,0"}, {"1/2,1/2,1/2"}, {"0,1/2,z", "1/2,0,-z"}});
    want = Head;
    for (const std::string& line :
         {Row("  4", 'c', {"x,x,0", "-x,x,0", "x,-x,0"}), Row("", ' ', {"-x,-x,0"}),
          std::string(" "), Row("  2", 'b', {"0,1/2,z", "1/2,0,-z"}), std::string(" "),
          Row("  1", 'a', {"1/2,1/2,1/2"}), std::string(" ")})
        want.push_back(line);
    EXPECT_EQ(Listing(u, true), want);

    // A site without point texts prints its closing line only; three texts fill one row.
    const Wyckoff_Record v = Sites_With({{}, {"x,0,0", "0,x,0", "0,0,x"}});
    want = Head;
    for (const std::string& line :
         {Row("  3", 'b', {"x,0,0", "0,x,0", "0,0,x"}), std::string(" "), std::string(" ")})
        want.push_back(line);
    EXPECT_EQ(Listing(v, std::nullopt), want);
}

TEST(OrbitTexts, GeneralAndSpecialPositions) {
    const SpaceGroup_Record c2m = Tabulated_Group(12);
    int n = -1;
    // Starts too small and with old content: a blank position must give a count of 0, enlarge the
    // array and clear what was there. The largest crystallographic point group has 48 operations.
    Array<std::string, 1> texts(3);
    texts(2) = "left over";
    Build_Orbit_Texts(c2m, "   ", n, texts);
    EXPECT_EQ(n, 0);
    ASSERT_GE(texts.extent(), 48);
    for (const std::string& t : texts) EXPECT_TRUE(t.empty());

    // C-centred: half the general multiplicity; the given text stays first, left-adjusted.
    Build_Orbit_Texts(c2m, "  x,y,z", n, texts);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(texts(1), "x,y,z");
    // The order of the images after the first is left open, so they are sorted before comparison.
    std::vector<std::string> got(texts.begin() + 1, texts.begin() + n);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"-x,-y,-z", "-x,y,-z", "x,-y,z"}));

    Build_Orbit_Texts(c2m, "x,0,z", n, texts);
    // The point lies on the mirror plane, so the four operations give two different points.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(texts(2), "-x,0,-z");
    Build_Orbit_Texts(c2m, "1/4,1/4,0", n, texts);
    ASSERT_EQ(n, 2);
    // Inversion takes (1/4, 1/4, 0) to (3/4, 3/4, 0), which the C centring (1/2, 1/2, 0) brings
    // back to the start, so it adds no point. The twofold axis gives -1/4, written as 3/4.
    EXPECT_EQ(texts(2), "3/4,1/4,0");
    EXPECT_FALSE(Symmetry_Error);  // the singular matrix of a fixed position is not reported

    // Hexagonal axes: P 63/m m c, position h (x,2x,1/4) has six points per cell.
    Build_Orbit_Texts(Tabulated_Group(194), "x,2x,1/4", n, texts);
    EXPECT_EQ(n, 6);
    // P 31 1 2, position c (x,-x,1/3): an image at z = 1/3 + 2/3 that rounding leaves just below
    // 1 is the image at z = 0, not a fourth point.
    Build_Orbit_Texts(Tabulated_Group(151), "x,-x,1/3", n, texts);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(texts(3), "-2x,-x,0");
}

// Every special position of the standard settings: as many texts as the position has points
// per lattice point, each naming a different point of the orbit.
TEST(OrbitTexts, WyckoffPositionsOfTheStandardSettings) {
    // Has to come before the table rows are looked up below.
    Load_Wyckoff_Table();
    std::ifstream in(std::string(TEST_DATA_DIR) + "/wyckoff_multiplicities.txt");
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, number, change, general, mults;
        std::getline(fields, key, '|');
        std::getline(fields, number, '|');
        std::getline(fields, change, '|');
        // Only rows with an empty third field are used.
        if (!change.empty()) continue;
        // Read only to step past this field to the multiplicities.
        std::getline(fields, general, '|');
        std::getline(fields, mults);
        const SpaceGroup_Record g = Tabulated_Group(std::stoi(number));
        const Wyckoff_Table_Entry& entry = Wyckoff_Table(Find_Wyckoff_Row(key));
        std::istringstream m(mults);
        for (int k = 1; k <= entry.Num_Orbits; ++k) {
            int want = 0;
            // The multiplicities are taken in the order of the representatives. If the list is too
            // short, want stays 0 and the count check fails.
            m >> want;
            int n = 0;
            Array<std::string, 1> texts;
            Build_Orbit_Texts(g, entry.Representatives(k), n, texts);
            const std::string what = key + " " + entry.Representatives(k);
            std::string all;
            for (int t = 1; t <= n; ++t) all += texts(t) + " ; ";
            // The file counts points per cell, the texts points per lattice point: 4 texts in a
            // C-centred group stand for 8 points.
            ASSERT_EQ(n * g.Num_Lattice_Points, want) << what << ": " << all;
            int mult = 0;
            Array<Vec3, 1> orbit;
            Generate_Orbit(Point_Of(entry.Representatives(k), Generic), g, mult, orbit);
            std::vector<Vec3> points;
            for (int t = 1; t <= n; ++t) {
                const Vec3 p = Reduce_To_Unit_Cell(Point_Of(texts(t), Generic));
                // The tolerance is shared state. It is widened only while points are compared with
                // each other and reset before the orbit lookup, which uses the default.
                Set_Math_Tolerance(1e-3f);
                for (const Vec3& q : points) {
                    Vec3 d;
                    for (int i = 1; i <= 3; ++i) d(i) = p(i) - q(i);
                    // A difference that is a lattice vector, centring included, would mean two
                    // texts name the same point.
                    EXPECT_FALSE(Test_Lattice_Vector(d, g.Lattice_Type)) << what << " " << texts(t);
                }
                Reset_Math_Tolerance();
                bool in_orbit = false;
                for (int j = 1; j <= mult; ++j) {
                    Vec3 d;
                    for (int i = 1; i <= 3; ++i) d(i) = p(i) - orbit(j)(i);
                    // Here only whole cell translations may separate the point from a member of
                    // the orbit.
                    in_orbit = in_orbit || Is_Integral_Vector(d);
                }
                EXPECT_TRUE(in_orbit) << what << " " << texts(t);
                // Added after the comparisons, so that a point is not compared with itself.
                points.push_back(p);
            }
            ++checked;
        }
    }
    // If the data file cannot be opened the loop does not run; this count turns that into a
    // failure.
    EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace quarnel
