// Systematic absences drawn on layers 0 and 1 of the principal planes, read back from the
// drawing record: dots exactly at the allowed reflections, open circles at the absent ones, as
// gemmi's table of absences says.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "lucerno_test_support.h"

namespace {

using namespace lucerno_test;

using Hkl = std::tuple<int, int, int>;

// Takes the lines whose text before the bar is exactly the symbol, then reads h, k, l and a flag
// after it: "P 1 21/c 1|0 1 0 1" gives {0, 1, 0} -> true. A file that cannot be opened gives an
// empty map, as an unlisted symbol does; the caller checks for that.
std::map<Hkl, bool> Absences(const std::string& symbol) {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/absences.txt");
    std::map<Hkl, bool> out;
    for (std::string line; std::getline(f, line);) {
        const auto bar = line.find('|');
        if (line.substr(0, bar) != symbol) continue;
        std::istringstream in(line.substr(bar + 1));
        int h, k, l, absent;
        in >> h >> k >> l >> absent;
        out[{h, k, l}] = absent != 0;
    }
    return out;
}

// Positions are compared in whole tenths, so that rounding noise in doubles reached by two routes
// does not part them: 12.34 and 12.3401 both give 123.
std::tuple<long, long> Key(double x, double y) {
    return {std::lround(x * 10), std::lround(y * 10)};
}

TEST_F(Lucerno_Test, Absences_Of_Three_Groups_On_Layers_Zero_And_One) {
    // The first symbol goes into the SPGR line of the input, the second is looked up in the table
    // and must match its text to the letter.
    struct Group {
        const char* qkf_symbol;
        const char* gemmi_symbol;
        const char* cell;
    };
    const Group groups[] = {
        {"F m -3 m", "F m -3 m", "5.0 5.0 5.0 90 90 90"},
        {"I 41/a", "I 41/a", "5.0 5.0 7.0 90 90 90"},
        {"P 1 21/c 1", "P 1 21/c 1", "5.0 6.0 7.0 90 100 90"},
    };
    // Row view - 1 spans the plane whose index number view is zero: view 2 has a* and c*, so k is
    // the layer.
    const quarnel::Vec3 planes[3][2] = {{{{0, 1, 0}}, {{0, 0, 1}}},
                                       {{{1, 0, 0}}, {{0, 0, 1}}},
                                       {{{1, 0, 0}}, {{0, 1, 0}}}};
    for (const Group& g : groups) {
        SCOPED_TRACE(g.qkf_symbol);
        const auto absent = Absences(g.gemmi_symbol);
        ASSERT_FALSE(absent.empty());
        boxes.clear();
        Open("group.qkf", std::string("CELL ") + g.cell + "\nSPGR " + g.qkf_symbol + "\nD_MIN 1.2\n");
        ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
        lucerno::View.Show_Absences = true;
        int absent_seen = 0;
        for (int view = 1; view <= 3; ++view)
            for (int layer = 0; layer <= 1; ++layer) {
                SCOPED_TRACE(view * 10 + layer);
                lucerno::View.View_Direction = view;
                lucerno::View.Layer[view - 1] = layer;
                lucerno::View.Plane_U1 = planes[view - 1][0];
                lucerno::View.Plane_U2 = planes[view - 1][1];
                lucerno::Redo_Plot_2D();
                ASSERT_FALSE(lucerno::Input.Error);
                // Counted by position, so size() below gives distinct places, not circles drawn.
                std::map<std::tuple<long, long>, int> dots, rings;
                for (const auto& s : lucerno::Surface.Record()) {
                    if (s.kind != winkit::Shape_Kind::Circle) continue;
                    if (s.filled && s.colour == lucerno::View.Point_Colour) ++dots[Key(s.x1, s.y1)];
                    if (!s.filled && s.colour == lucerno::View.Absence_Colour) ++rings[Key(s.x1, s.y1)];
                }
                const auto& list = lucerno::Plane_Points.List;
                ASSERT_GT(list.Count, 10);
                std::size_t expected_dots = 0, expected_rings = 0;
                for (int r = 1; r <= list.Count; ++r) {
                    auto h = list.Reflections(r).Hkl;
                    ASSERT_EQ(h(view), 0);
                    // The list holds the indices within the plane; the layer goes in before the
                    // lookup: view 2, layer 1 turns 3 0 2 into 3 1 2.
                    h(view) = layer;
                    const auto it = absent.find({h(1), h(2), h(3)});
                    // The table must hold each reflection listed; a smaller D_MIN or a longer cell
                    // edge can call for more rows. The check also guards the use of it below.
                    ASSERT_NE(it, absent.end());
                    const double scale = lucerno::View.Plot_Scale;
                    const auto key = Key(lucerno::Plane_Points.XYZ(r, 1) * scale,
                                         lucerno::Plane_Points.XYZ(r, 2) * scale);
                    EXPECT_EQ(dots.count(key), it->second ? 0u : 1u) << h(1) << h(2) << h(3);
                    EXPECT_EQ(rings.count(key), it->second ? 1u : 0u) << h(1) << h(2) << h(3);
                    (it->second ? expected_rings : expected_dots) += 1;
                }
                // The loop finds missing marks; equal totals rule out extra ones at positions no
                // reflection has.
                EXPECT_EQ(dots.size(), expected_dots);
                EXPECT_EQ(rings.size(), expected_rings);
                absent_seen += static_cast<int>(expected_rings);
            }
        // Summed over the six plots of a group, since a single layer may have no absences.
        EXPECT_GT(absent_seen, 0);
    }
    Save_Picture("lucerno_absences.png");
}

}  // namespace
