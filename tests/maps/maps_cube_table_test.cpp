#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "maps/maps.h"

using namespace quarnel;

namespace {

// Corners of edges 1..12 and of the six faces, from the cube's corner and edge numbering.
const int Corners_Of_Edge[13][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                    {7, 8}, {8, 5}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};
const std::vector<std::vector<int>> Faces = {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5},
                                             {4, 3, 7, 8}, {1, 4, 8, 5}, {2, 3, 7, 6}};

bool Inside(int config, int corner) {
    return (config >> (corner - 1)) & 1;
}
bool Crossed(int config, int e) {
    return Inside(config, Corners_Of_Edge[e][0]) != Inside(config, Corners_Of_Edge[e][1]);
}
bool On_Face(int e, const std::vector<int>& f) {
    return std::count(f.begin(), f.end(), Corners_Of_Edge[e][0]) +
               std::count(f.begin(), f.end(), Corners_Of_Edge[e][1]) ==
           2;
}
// The face shared by two edges, or -1.
int Common_Face(int a, int b) {
    for (int f = 0; f < 6; ++f)
        if (On_Face(a, Faces[f]) && On_Face(b, Faces[f])) return f;
    return -1;
}

// The corners on the smaller side of a straight cut across a face from edge a to edge b.
std::vector<int> Cut_Corners(int a, int b, const std::vector<int>& f) {
    // Positions of the face's sides: side s joins f[s] and f[s+1].
    auto side = [&](int e) {
        for (int s = 0; s < 4; ++s) {
            const int p = f[s], q = f[(s + 1) % 4];
            if ((Corners_Of_Edge[e][0] == p && Corners_Of_Edge[e][1] == q) ||
                (Corners_Of_Edge[e][0] == q && Corners_Of_Edge[e][1] == p))
                return s;
        }
        return -1;
    };
    std::vector<int> one, other;
    for (int s = side(a); s != side(b); s = (s + 1) % 4) one.push_back(f[(s + 1) % 4]);
    for (int s = side(b); s != side(a); s = (s + 1) % 4) other.push_back(f[(s + 1) % 4]);
    return one.size() <= other.size() ? one : other;
}

using Polygon = std::vector<int>;

// Polygons of one group, each as its vertex cycle. A quadrilateral given as a triangle and a
// further vertex gets its cycle from the cube faces that three of its sides lie on (the fourth
// is the inner diagonal it shares with the rest of its polygon).
std::vector<Polygon> Group_Polygons(int type, const std::vector<int>& g) {
    auto quad_from_faces = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        do {
            int on_faces = 0;
            for (int s = 0; s < 4; ++s) on_faces += Common_Face(v[s], v[(s + 1) % 4]) >= 0;
            if (on_faces >= 3) return v;
        } while (std::next_permutation(v.begin(), v.end()));
        return std::vector<int>{};
    };
    switch (type) {
        case 1:
            return {g};
        case 2:
            return {g};
        case 3:
            return {{g[0], g[1], g[2]}, {g[3], g[4], g[5], g[6]}};
        case 4:
            return {{g[0], g[1], g[2]}, {g[3], g[4], g[5]}, {g[6], g[7], g[8], g[9]}};
        case 5:
            return {quad_from_faces(g)};
        case 6:
            return {{g[0], g[1], g[2]}, quad_from_faces({g[3], g[4], g[5], g[6]})};
    }
    return {};
}

std::vector<std::vector<int>> Groups(const Cube_Polygon_Record& r) {
    const int size = Group_Size_Of_Type[r.Group_Type];
    std::vector<std::vector<int>> out;
    for (int g = 0; g < r.Count; ++g) {
        std::vector<int> v;
        for (int m = 1; m <= size; ++m) v.push_back(r.Edges(g * size + m));
        out.push_back(v);
    }
    return out;
}

}  // namespace

TEST(CubeTable, PublishedRecordsComeOutLiterally) {
    Set_Cube_Tables();
    const std::map<int, std::vector<int>> published = {
        {1, {1, 1, 1, 4, 9}},
        {3, {1, 2, 2, 4, 9, 10}},
        {5, {2, 1, 1, 4, 9, 2, 3, 12}},
        {10, {2, 1, 1, 2, 10, 3, 4, 11}},
        {7, {1, 3, 9, 10, 12, 3, 4, 9, 12}},
        {15, {1, 2, 9, 10, 12, 11}},
        {22, {1, 3, 5, 8, 9, 1, 3, 12, 10}},
        {27, {2, 5, 2, 5, 10, 3, 8, 11, 3, 5}},
        {30, {1, 4, 5, 8, 9, 10, 11, 12, 1, 10, 11, 4}},
        {31, {1, 6, 5, 10, 8, 11, 12, 10, 8}},
        {60, {2, 2, 2, 4, 11, 12, 6, 8, 9, 10}},
        {90, {4, 1, 1, 4, 9, 2, 3, 12, 5, 6, 10, 7, 8, 11}},
        {127, {1, 1, 7, 8, 11}},
        {128, {1, 1, 7, 8, 11}},
        {165, {4, 1, 1, 4, 9, 2, 3, 12, 5, 6, 10, 7, 8, 11}},
        {248, {3, 1, 3, 4, 12, 4, 9, 12, 9, 10, 12}},
        {252, {2, 1, 2, 4, 9, 2, 9, 10}},
        {254, {1, 1, 1, 4, 9}},
    };
    for (const auto& [config, want] : published) {
        const Cube_Polygon_Record& r = Cube_Polygon_Table[config];
        std::vector<int> got{r.Count, r.Group_Type};
        for (int m = 1; m <= 12; ++m)
            if (r.Edges(m) != 0) got.push_back(r.Edges(m));
        EXPECT_EQ(got, want) << "record " << config;
    }
}

TEST(CubeTable, RecordFormsFollowTheClasses) {
    Set_Cube_Tables();
    // (count, type) of every polygon-half record by class.
    const std::vector<std::pair<std::pair<int, int>, std::vector<int>>> classes = {
        {{1, 1}, {1, 2, 4, 8, 16, 32, 64, 127}},
        {{1, 2}, {3, 6, 9, 12, 15, 17, 34, 48, 51, 63, 68, 96, 102, 111, 119}},
        {{2, 2}, {60, 85, 105}},
        {{2, 1}, {5, 10, 18, 20, 24, 33, 36, 40, 65, 66, 72, 80, 95, 123, 125, 126}},
        {{3, 1}, {26, 37, 74, 82, 88, 91, 94, 122}},
        {{4, 1}, {90, 23, 29, 43, 46, 54, 57, 71, 77, 99, 108, 113, 116}},
        {{2, 5}, {27, 39, 78, 114}},
        {{1, 3}, {7,  11, 13, 14,  19,  21,  22,  25,  28,  35,  38,  41,  42,  44,  47,
                  49, 50, 52, 56,  61,  62,  67,  69,  70,  73,  76,  79,  81,  84,  87,
                  93, 97, 98, 100, 103, 104, 107, 109, 110, 112, 115, 117, 118, 121, 124}},
        {{1, 4}, {30, 45, 53, 58, 75, 83, 86, 89, 92, 101, 106, 120}},
        {{1, 6}, {31, 55, 59}},
    };
    std::set<int> listed;
    for (const auto& [form, records] : classes)
        for (int config : records) {
            listed.insert(config);
            EXPECT_EQ(Cube_Polygon_Table[config].Count, form.first) << "record " << config;
            EXPECT_EQ(Cube_Polygon_Table[config].Group_Type, form.second) << "record " << config;
        }
    EXPECT_EQ(listed.size(), 127u);
    for (int config : {0, 255}) {
        EXPECT_EQ(Cube_Polygon_Table[config].Count, 0);
        EXPECT_EQ(Cube_Polygon_Table[config].Group_Type, 0);
    }
    for (int config = 128; config <= 254; ++config)
        EXPECT_EQ(Cube_Polygon_Table[config].Group_Type, 1) << "record " << config;
}

// Over all 256 records: the edges used are the crossed edges; the polygons of the groups tile
// the cut polygons: every polygon side either runs across one cube face between two crossed
// edges and cuts off corners of one flag (the cycle of such sides meets each crossed edge
// twice), or is an inner diagonal shared by exactly two polygons.
TEST(CubeTable, EveryRecordCoversItsCutPolygonsOnce) {
    Set_Cube_Tables();
    for (int config = 0; config <= 255; ++config) {
        SCOPED_TRACE("record " + std::to_string(config));
        const Cube_Polygon_Record& r = Cube_Polygon_Table[config];
        const int used = r.Count * Group_Size_Of_Type[r.Group_Type];
        std::set<int> edges;
        for (int m = 1; m <= 12; ++m) {
            if (m > used) {
                EXPECT_EQ(r.Edges(m), 0);
                continue;
            }
            ASSERT_TRUE(r.Edges(m) >= 1 && r.Edges(m) <= 12);
            edges.insert(r.Edges(m));
        }
        std::set<int> crossed;
        for (int e = 1; e <= 12; ++e)
            if (Crossed(config, e)) crossed.insert(e);
        EXPECT_EQ(edges, crossed);

        std::map<int, int> boundary_degree;
        std::map<std::pair<int, int>, int> sides;
        std::map<int, std::set<int>> face_cuts;  // face -> flag of the corners cut off
        for (const auto& g : Groups(r))
            for (const Polygon& p : Group_Polygons(r.Group_Type, g)) {
                ASSERT_GE(p.size(), 3u);
                for (std::size_t s = 0; s < p.size(); ++s) {
                    const int a = p[s], b = p[(s + 1) % p.size()];
                    ASSERT_NE(a, b);
                    ++sides[{std::min(a, b), std::max(a, b)}];
                }
            }
        for (const auto& [side, n] : sides) {
            const int f = Common_Face(side.first, side.second);
            if (f >= 0) {
                EXPECT_EQ(n, 1) << "side " << side.first << "-" << side.second;
                ++boundary_degree[side.first];
                ++boundary_degree[side.second];
                std::set<int> flags;
                for (int c : Cut_Corners(side.first, side.second, Faces[f]))
                    flags.insert(Inside(config, c));
                EXPECT_EQ(flags.size(), 1u) << "side " << side.first << "-" << side.second;
            } else {
                EXPECT_EQ(n, 2) << "inner side " << side.first << "-" << side.second;
            }
        }
        for (int e : crossed) EXPECT_EQ(boundary_degree[e], 2) << "edge " << e;
    }
}

TEST(CubeTable, IndexAndCornersAreInverse) {
    for (int index = 0; index <= 255; ++index) {
        Vec<int, 8> flags;
        Get_Cube_Corners(flags, index);
        int sum = 0;
        for (int c = 1; c <= 8; ++c) sum += flags(c) * (1 << (c - 1));
        EXPECT_EQ(sum, index);
        EXPECT_EQ(Get_Cube_Index(flags, true), index >= 128 ? index : 255 - index);
        EXPECT_EQ(Get_Cube_Index(flags, false), index <= 127 ? index : 255 - index);
    }
}
