// The Geometrical Calculations Menu: a triclinic cell against numpy with the metric tensors in
// both Cartesian frames, the cubic examples, zone axes, new bases and the refusals without a
// cell.
#include <gtest/gtest.h>

#include <string>

#include "calcora_test_support.h"

namespace {

using namespace calcora_test;

// Answers that enter the reference cell: 1 opens the cell sub-menu, 1 asks for a new cell, then
// come the frame letter and the six values on one line. The caller types "5" before it to reach
// the geometry menu and "0" after it to leave the sub-menu.
std::string Cell_Input(char frame) {
    const auto& c = Load_Reference().geometry_cell;
    std::string s = "1\n1\n";
    s += frame;
    s += "\n";
    // std::to_string writes six decimals, so the program sees the reference cell rounded to that.
    for (double x : c) s += std::to_string(x) + " ";
    return s + "\n\n";  // and the pause
}

// Compares element by element and adds the index to the message. A wrong count ends only this
// helper, not the calling test, so the checks after it still run.
void Expect_Near(const std::vector<double>& got, const std::vector<double>& want, double tol,
                 const std::string& what) {
    // The sizes are compared first because the loop indexes want with the length of got.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << i;
}

// The numbers of the lines of a listing between the brackets and field texts.
std::vector<double> Numbers_After(const std::string& text, const std::string& marker) {
    // Line_With picks the line by its marker; a caller whose marker occurs in several options must
    // cut the text first.
    std::string line = Line_With(text, marker);
    line = line.substr(line.find(marker) + marker.size());
    // Brackets and stars touch the numbers, as in "0.0000]*", and would spoil their reading. Words
    // such as "180-Angle" add no value, which is why an angle line yields just two numbers.
    for (char& ch : line)
        if (ch == '[' || ch == ']' || ch == '*' || ch == ':') ch = ' ';
    return Numbers_In(line);
}

// The fields of a listing line after its 11-character label: groups of three fields of the
// given widths, two blanks after each of the first two groups (fields may touch each other).
std::vector<double> Listing_Fields(const std::string& text, const std::string& label,
                                   std::array<int, 3> widths) {
    // Read by column, because touching fields cannot be split at blanks. With widths 8, 8 and 9
    // the groups start 0, 26 and 52 characters after the label: 3 x 8 + 2 = 26 for each of the
    // first two. A blank field makes std::stod throw, and a line that is too short makes substr
    // throw.
    const std::string line = Line_With(text, label);
    std::vector<double> v;
    std::size_t pos = line.find(label) + label.size();
    for (int group = 0; group < 3; ++group) {
        for (int k = 0; k < 3; ++k, pos += widths[group])
            v.push_back(std::stod(line.substr(pos, widths[group])));
        pos += 2;
    }
    return v;
}

// One session goes through options [3] to [7] for each frame. The same two directions, [1 2 -1]
// and (1 -1 2), come back in several options, so one set of reference values serves more than one
// listing.
TEST(Calcora_Geometry, TriclinicCellEqualsNumpyInBothFrames) {
    const auto& g = Load_Reference().geometry;
    // The letter selects the reference entries and is typed in lower case.
    for (char frame : {'C', 'A'}) {
        SCOPED_TRACE(frame);
        const std::string f(1, frame);
        const std::string out =
            Run_Calcora("5\n" + Cell_Input(frame == 'A' ? 'a' : 'c') + "0\n" +
                        "3\n1 2 -1\n0,1,3\n\n\n4\n1 -1 2\n2 1 0\n\n\n5\n1 -1 2\n1 2 -1\n\n\n"
                        "6\n1 2 -1\n\n\n7\n1 -1 2\n\n\n0\n0\n\n");
        // Entry 0 is the angle, 1 to 3 the Cartesian and 4 to 6 the reciprocal components of the
        // first direction. The second direction of option [3] is typed with commas, so that
        // separator is covered as well.
        const auto direct = g.at(f + " DIRECT");
        const auto first = Listing_Fields(out, "     First:", {8, 8, 9});
        // [3]: t1, its Cartesian and reciprocal components; the angle and its supplement.
        Expect_Near(first,
                    {1, 2, -1, direct[1], direct[2], direct[3], direct[4], direct[5], direct[6]},
                    2e-3, "direct");
        const auto angle = Numbers_After(out, "     Angle:");
        Expect_Near(angle, {direct[0], 180 - direct[0]}, 2e-4, "angle");
        // [4]
        const std::string rec = out.substr(out.find("Reciprocal space[A*]"));
        // rec starts at the heading of [4] because [3] has already printed lines with the labels
        // "First:" and "Angle:", which would be found instead.
        const auto rf = g.at(f + " RECIPROCAL");
        Expect_Near(Listing_Fields(rec, "     First:", {8, 8, 8}),
                    {1, -1, 2, rf[1], rf[2], rf[3], rf[4], rf[5], rf[6]}, 2e-4, "reciprocal");
        Expect_Near(Numbers_After(rec, "     Angle:"), {rf[0], 180 - rf[0]}, 2e-4, "angle*");
        // [5]
        const std::string mixed = out.substr(out.find("  h- First:"));
        // Only the angle itself is compared here, not its supplement, hence the list of one
        // element.
        Expect_Near({Numbers_After(mixed, "     Angle:")[0]}, {g.at(f + " MIXED")[0]}, 2e-4,
                    "mixed");
        // In this line the order is turned round: reciprocal components, Cartesian components, and
        // the typed indices last. The direction is the first one of [3], so the values in direct
        // are used again in the swapped order.
        const auto second = Listing_Fields(mixed, "  u-Second:", {8, 8, 8});
        Expect_Near({second[6], second[7], second[8]}, {1, 2, -1}, 1e-6, "typed last");
        Expect_Near({second[0], second[1], second[2], second[3], second[4], second[5]},
                    {direct[4], direct[5], direct[6], direct[1], direct[2], direct[3]}, 2e-3,
                    "GD t first");
        // The plane is the first one of [4], and here the typed indices lead as they did there.
        const auto h_first = Listing_Fields(mixed, "  h- First:", {8, 8, 8});
        Expect_Near(h_first, {1, -1, 2, rf[1], rf[2], rf[3], rf[4], rf[5], rf[6]}, 2e-4, "h");
        // [6] and [7]
        const auto ud = g.at(f + " UNIT_OF_DIRECT");
        // The leading blanks of the marker matter: without them it would also fit the "Direct Unit
        // vector[uvw] : [" line of [7]. The line holds the typed indices and then the unit vector,
        // six numbers in all.
        auto unit = Numbers_After(out, "                        [uvw] : [");
        Expect_Near(unit, {1, 2, -1, ud[0], ud[1], ud[2]}, 1e-4, "unit");
        Expect_Near(Numbers_After(out, "   Cartesian Unit vector[uvw]c: ["), {ud[3], ud[4], ud[5]},
                    1e-4, "cartesian unit");
        Expect_Near(Numbers_After(out, "  Reciprocal Unit vector[hkl]*: ["), {ud[6], ud[7], ud[8]},
                    1e-3, "reciprocal unit");
        // Laid out like the entry for [6] with the two spaces exchanged: reciprocal components
        // first, then Cartesian, then direct.
        const auto ur = g.at(f + " UNIT_OF_RECIPROCAL");
        Expect_Near(Numbers_After(out, "                        [hkl]*: ["),
                    {1, -1, 2, ur[0], ur[1], ur[2]}, 1e-3, "unit*");
        Expect_Near(Numbers_After(out, "   Cartesian Unit vector[hkl]c: ["), {ur[3], ur[4], ur[5]},
                    1e-4, "cartesian unit*");
        Expect_Near(Numbers_After(out, "      Direct Unit vector[uvw] : ["), {ur[6], ur[7], ur[8]},
                    1e-4, "direct unit*");
    }
}

TEST(Calcora_Geometry, NewBasisGivesTheNumpyCell) {
    // The basis is typed in capitals and echoed in small letters. Its determinant is 2, so the new
    // cell has twice the volume.
    const std::string out = Run_Calcora("5\n" + Cell_Input('c') + "0\n8\n2A+B,C,-B\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => Matrix corresponding to trasformation: 2a+b,c,-b\n"),
              std::string::npos);
    // Each row is one new axis in terms of the old ones: 2a+b gives 2 1 0, c gives 0 0 1 and -b
    // gives 0 -1 0.
    EXPECT_NE(
        out.find("\n           2.00000  1.00000  0.00000\n           0.00000  0.00000  1.00000\n"
                 "           0.00000 -1.00000  0.00000\n"),
        std::string::npos);
    // Cut at the heading so that numbers of the old cell, printed earlier, cannot satisfy the
    // search.
    const std::string fresh = out.substr(out.find(" => New metric information <="));
    // The key has no frame letter, since lengths and angles do not depend on the Cartesian frame.
    const auto want = Load_Reference().geometry.at("NEWCELL");
    // The cell report lists a, b, c and the angles; find the first six numbers that match in turn.
    for (std::size_t i = 0; i < 6; ++i) {
        // Leaves the value cut, not rounded, to two decimals: 7.123456 becomes "7.1234" and then
        // "7.12". The report may print more decimals and still match.
        const std::string fmt = std::to_string(want[i]).substr(0, 6);
        EXPECT_NE(fresh.find(fmt.substr(0, fmt.find('.') + 3)), std::string::npos) << want[i];
    }
    // A singular basis is refused with its message.
    const std::string singular = Run_Calcora("5\n" + Cell_Input('c') + "0\n8\na,a,c\n\n\n0\n0\n\n");
    // The basis a,a,c has two equal rows and so a zero determinant; no new metric may follow the
    // message.
    EXPECT_NE(singular.find(" Singular transformation matrix"), std::string::npos);
    EXPECT_EQ(singular.find(" => New metric information <="), std::string::npos);
}

TEST(Calcora_Geometry, CubicExamples) {
    std::string out = Run_Calcora(
        "5\n1\n1\nc\n4 4 4 90 90 90\n\n0\n3\n1 0 0\n1 1 0\n\n\n"
        "5\n1 1 1\n1 1 1\n\n1 1 0\n1 -1 5\n\n\n0\n0\n\n");
    EXPECT_NE(out.find("     Angle:  45.00000 degrees  or  180-Angle: 135.00000\n"),
              std::string::npos);
    // The reciprocal components of [1 0 0] are the metric times the vector: 4 x 4 = 16 along a and
    // zero elsewhere.
    EXPECT_NE(out.find("   16.000    0.000    0.000\n"), std::string::npos);
    // In a cubic cell the normal of (1 1 1) is parallel to [1 1 1], so the angle is 0. For (1 1 0)
    // and [1 -1 5] the product is 1 - 1 + 0 = 0, which gives the 90 degrees checked next.
    EXPECT_NE(out.find("     Angle:   0.00000 degrees  or 180-Angle: 180.00000\n"),
              std::string::npos);
    EXPECT_NE(out.find("     Angle:  90.00000 degrees  or 180-Angle:  90.00000\n"),
              std::string::npos);
    // Two lenient answers at once: zero angles count as 90, and the frame letter x, which is
    // neither a nor c, gives the frame with z along c. The unit vector along a is 1/5 = 0.2, and
    // its reciprocal component 25 x 0.2 = 5.
    out = Run_Calcora("5\n1\n1\nx\n5 5 5 0 0 0\n\n0\n6\n1 0 0\n\n\n0\n0\n\n");
    EXPECT_NE(out.find("  -> Unit vector: [   0.2000   0.0000   0.0000]"), std::string::npos);
    EXPECT_NE(out.find("   Cartesian Unit vector[uvw]c: [   1.0000   0.0000   0.0000]"),
              std::string::npos);
    EXPECT_NE(out.find("  Reciprocal Unit vector[hkl]*: [   5.0000   0.0000   0.0000]*"),
              std::string::npos);
    EXPECT_NE(out.find("z // c; y is in the bc-plane"), std::string::npos);
}

TEST(Calcora_Geometry, ZeroDirectionsAndBadIndicesAreRefused) {
    const std::string out = Run_Calcora(
        "5\n1\n1\nc\n4 5 6 90 90 90\n\n0\n3\n0 0 0\n1 0 0\n\n0.000001 0 0\n1 0 0\n\n1 0 0\n1 0\n\n"
        "\n6\n0 0 0\n\n\n0\n0\n\n");
    // Two refusals: for the exact zero and for 0.000001, which is treated as zero too.
    EXPECT_EQ(Split_At(out, " -> One of the directions is [0 0 0] ... retry!").size(), 3u);
    EXPECT_NE(out.find(" -> Error in the indices ... retry!"), std::string::npos);
    EXPECT_NE(out.find(" -> The directions is [0 0 0] ... retry!"), std::string::npos);
    // After the two-number line, the next pass asks for the first direction again.
    const auto passes = Split_At(out, " => Enter the [uvw] indices of the  first direction");
    // Four prompts: two zero directions, the pass that fails at its second direction, and the
    // empty answer that leaves the option.
    EXPECT_EQ(passes.size(), 5u);
}

TEST(Calcora_Geometry, ZoneAxes) {
    // No cell is entered, since the zone axis is the plain cross product of the two index triples.
    const std::string out = Run_Calcora(
        "5\n2\n1 0 0\n0 1 0\n\n2 0 0\n0 2 0\n\n1 1 0\n2 2 0\n\n0 1 0\n1 0 0\n\n1 0\n\n\n0\n0\n\n");
    const auto rows = Split_At(out, "     ==============    ==============     ============ \n");
    ASSERT_EQ(rows.size(), 5u);
    // Searching for a blank finds the first line after the table head, which is then compared as a
    // whole.
    EXPECT_EQ(Line_With(rows[1], " "), "         1   0   0         0   1   0         0   0   1");
    // 2 x 2 - 0 x 0 = 4: the axis is not divided by its common factor.
    EXPECT_EQ(Line_With(rows[2], " "), "         2   0   0         0   2   0         0   0   4");
    // Parallel planes have no zone axis; the zero vector is listed and the pass is not refused.
    EXPECT_EQ(Line_With(rows[3], " "), "         1   1   0         2   2   0         0   0   0");
    // Exchanging the two planes turns the sign of the axis.
    EXPECT_EQ(Line_With(rows[4], " "), "         0   1   0         1   0   0         0   0  -1");
    EXPECT_NE(out.find(" -> Error in the indices ... retry!"), std::string::npos);
}

TEST(Calcora_Geometry, CellSubMenuAndRefusalsWithoutACell) {
    // Without a cell every option that needs one refuses at its first pass.
    std::string out = Run_Calcora("5\n3\n\n4\n\n5\n\n6\n\n7\n\n8\n\n1\n2\n\n0\n0\n\n");
    // Six refusals, one for each of the options [3] to [8]. Showing the cell in the sub-menu has a
    // message of its own, checked next.
    EXPECT_EQ(Split_At(out, " -> The unit cell must be given first !").size(), 7u);
    EXPECT_NE(out.find(" -> You have to provide first the cell parameters!"), std::string::npos);
    EXPECT_EQ(out.find(" => Enter the [uvw]"), std::string::npos);
    // Five values give the error and keep the previous cell; an empty line leaves the sub-menu;
    // "12" is taken as "1"; "a" puts x along a.
    out =
        Run_Calcora("5\n1\n12\na\n5 5 5 0 0 0\n\n1\nc\n5 5 5 90 90\n\n2\n\n1\nc\n\n2\n\n0\n0\n\n");
    EXPECT_NE(out.find(" -> Error in the unit cell parameters ... retry!"), std::string::npos);
    // The failed entry had already answered c for the frame, yet the cell shown afterwards still
    // has x along a: a refused entry must leave the frame as well as the cell unchanged.
    const auto shows = Split_At(out, "x // a; y is in the ab-plane");
    EXPECT_EQ(shows.size(), 3u);  // entered, then shown again by the answer 2
    // Three menus: on entry, after the empty line that leaves the sub-menu, and after the 2 that
    // follows. At that point 2 opens the zone axes, not the cell display.
    EXPECT_EQ(Split_At(out, "       Geometrical Calculations Menu ").size(), 4u);
    // A cell that spans no volume is refused instead of leaving a metric without inverse.
    out = Run_Calcora("5\n1\n1\nc\n5 5 5 30 30 90\n\n2\n\n0\n0\n\n");
    // With alpha and beta of 30 degrees, gamma can be at most 60; 90 cannot be built. The check
    // after this one shows that no cell was stored.
    EXPECT_NE(out.find(" Bad cell parameters"), std::string::npos);
    EXPECT_NE(out.find(" -> You have to provide first the cell parameters!"), std::string::npos);
}

TEST(Calcora_Geometry, MenuAnswersAreCutToTwoCharacters) {
    // " 8" opens option [8]; "08" redraws the menu.
    const std::string out = Run_Calcora("5\n 8\n\n08\n0\n0\n\n");
    EXPECT_EQ(Split_At(out, "     Basis change matrix => get new unit cell parameters").size(), 2u);
    // Drawn on entry, after option [8] returns, and again for the unknown answer "08".
    EXPECT_EQ(Split_At(out, "       Geometrical Calculations Menu ").size(), 4u);
}

}  // namespace

namespace {

using namespace calcora_test;

TEST(Calcora_ZonePlanes, CubicZoneOfThePlane100) {
    const std::string cell = "5\n1\n1\nc\n5 5 5 90 90 90\n\n0\n";
    std::string out = Run_Calcora(cell +
                                  "11\n1 0 0\n0 0 1\n0 180\n2\n\n1 0 0\n0 0 1\n90 90\n2\n\n"
                                  "1 0 0\n0 0 1\n0 180\n0\n\n1 0\n\n\n0\n0\n\n");
    const auto passes = Split_At(out,
                                 " => List of planes intersecting (  1  0  0) at the zone "
                                 "axis: [  0  0  1]\n");
    // Three lists come out of four passes: the last pass stops at its two-number line before any
    // heading is printed.
    ASSERT_EQ(passes.size(), 4u);
    // Bounds 4, 4, 4: the coprime (h k 0) with k != 0 in search order, angle 180 - phi.
    EXPECT_EQ(passes[1].substr(0, 55), "    #    1  (hkl):   0   1   0  Angle:   90.000 degrees");
    EXPECT_NE(passes[1].find("    #    2  (hkl):   0  -1   0  Angle:   90.000 degrees"),
              std::string::npos);
    // The angle to (1 0 0) is acos(1 / sqrt(5)) = 63.435 degrees, and the list shows 180 - 63.435
    // = 116.565.
    EXPECT_NE(passes[1].find("(hkl):   1   2   0  Angle:  116.565 degrees"), std::string::npos);
    EXPECT_NE(passes[1].find("(hkl):   1   1   0  Angle:  135.000 degrees"), std::string::npos);
    EXPECT_EQ(passes[1].find("(hkl):   2   0   0"), std::string::npos);
    EXPECT_EQ(passes[1].find("    #   25"), std::string::npos);
    // h runs from 0 up to 4 and k from 4 down to -4. The coprime pairs with k != 0 number 2, 8, 4,
    // 6 and 4 for h = 0 to 4, together 24, so (4 -3 0) closes the list.
    EXPECT_NE(passes[1].find("    #   24  (hkl):   4  -3   0  Angle:  143.130 degrees"),
              std::string::npos);
    // Both ends of the interval count; dmin 0 lists nothing.
    EXPECT_NE(passes[2].find("    #    2  (hkl):   0  -1   0"), std::string::npos);
    EXPECT_EQ(passes[2].find("    #    3"), std::string::npos);
    // The pass with dmin 0 still prints its heading, so passes[3] exists and holds no row.
    EXPECT_EQ(passes[3].find("    #"), std::string::npos);
    EXPECT_NE(out.find(" -> Error in the indices ... retry!"), std::string::npos);
}

TEST(Calcora_ZonePlanes, EulerFrames) {
    const std::string cell = "5\n1\n1\nc\n4 5 6 90 90 90\n\n0\n";
    const std::string out = Run_Calcora(cell +
                                        "12\n0 0 0\n0 0 1\n1 0 0\n\n0 0 90\n0 0 0\n\n1 0\n\n"
                                        "0 1 0\n0 0 1\n\n0 90 0\n\n\n0\n0\n\n");
    const auto passes = Split_At(out, " => The unit vectors of the reference system <u,v,w>,\n");
    // Three frames, one for each accepted line of angles. The refused directions in the second
    // pass do not print the frame again.
    ASSERT_EQ(passes.size(), 4u);
    auto vector = [](const std::string& pass, const char* name) {
        std::string line = Line_With(pass, name);
        // The line is cut after "(" before ")" is looked up, so the position found is also the
        // length to keep.
        line = line.substr(line.find('(') + 1);
        return Numbers_In(line.substr(0, line.find(')')));
    };
    // Exact comparison is fine here: the values are read back from printed text, and a printed
    // -0.0 equals 0.
    EXPECT_EQ(vector(passes[1], " => u =("), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(vector(passes[1], " => v =("), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(vector(passes[1], " => w =("), (std::vector<double>{0, 0, 1}));
    // With all angles zero the frame is that of the crystal axes, so [0 0 1] lies along w and at
    // right angles to u and v.
    EXPECT_NE(passes[1].find("    Angle(u,h) =  90.00000 Complementary:  90.00000\n    "
                             "Angle(v,h) =  90.00000 Complementary:  90.00000\n    Angle(w,h) "
                             "=   0.00000 Complementary: 180.00000\n"),
              std::string::npos);
    // The second vector typed, (1 0 0)*, is parallel to a in this orthogonal cell and hence to u.
    EXPECT_NE(passes[1].find("]* with vectors u,v & w are:\n    Angle(u,h) =   0.00000"),
              std::string::npos);
    // Theta 90: u = (0, 0, -1), w = (1, 0, 0); a zero vector and a two-number line are asked
    // again with the angles kept.
    EXPECT_EQ(vector(passes[2], " => u =("), (std::vector<double>{0, 0, -1}));
    EXPECT_EQ(vector(passes[2], " => w =("), (std::vector<double>{1, 0, 0}));
    EXPECT_NE(passes[2].find(" -> The directions is [0 0 0] ... retry!"), std::string::npos);
    EXPECT_NE(passes[2].find(" -> Error in the components ... retry!"), std::string::npos);
    // A Phi of 90 turns the frame about z: u goes to y and v to -x.
    EXPECT_EQ(vector(passes[3], " => u =("), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(vector(passes[3], " => v =("), (std::vector<double>{-1, 0, 0}));
}

TEST(Calcora_ZonePlanes, RefuseWithoutACell) {
    // Option [11] needs the cell; option [12] shows the frame, which needs none, and says that
    // the angles of directions do.
    const std::string out = Run_Calcora("5\n11\n\n12\n0 90 0\n\n\n0\n0\n\n");
    // Two pieces, so a single refusal: it comes from [11], while [12] has a milder message of its
    // own.
    EXPECT_EQ(Split_At(out, " -> The unit cell must be given first !").size(), 2u);
    EXPECT_EQ(out.find(" => Enter the (hkl) indices"), std::string::npos);
    const auto passes = Split_At(out, " => The unit vectors of the reference system <u,v,w>,\n");
    ASSERT_EQ(passes.size(), 2u);
    // Chi 0, Phi 90, Theta 0: u = (0, 1, 0), v = (-1, 0, 0), w = (0, 0, 1).
    auto vector = [&](const char* name) {
        std::string line = Line_With(passes[1], name);
        line = line.substr(line.find('(') + 1);
        return Numbers_In(line.substr(0, line.find(')')));
    };
    EXPECT_EQ(vector(" => u =("), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(vector(" => v =("), (std::vector<double>{-1, 0, 0}));
    EXPECT_EQ(vector(" => w =("), (std::vector<double>{0, 0, 1}));
    EXPECT_NE(passes[1].find(" -> The angles with directions need the unit cell: give it with "
                             "option [1]"),
              std::string::npos);
    // Without a cell the option must stop after the frame and not ask for a direction it could not
    // use.
    EXPECT_EQ(out.find(" => Enter the components of a direct space vector"), std::string::npos);
}

}  // namespace
