#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "maps/maps.h"
#include "maps_test_support.h"

using namespace quarnel;
using maps_test::Make_Grid;
using maps_test::Random_Grid;

namespace {

struct Mesh_Run {
    Array<int, 1> npts;
    Array<float, 2> mesh;
    int total = 0;
};

Mesh_Run Mesh_Of(const Array<float, 3>& rho, std::vector<float> levels, std::string_view mode,
                 std::optional<Vec<float, 6>> limits = std::nullopt,
                 std::optional<IVec3> step = std::nullopt, int columns = Max_Mesh_Vertices) {
    const IVec3 n{rho.extent(1), rho.extent(2), rho.extent(3)};
    Mesh_Run r{Array<int, 1>(static_cast<int>(levels.size())), Array<float, 2>(4, columns)};
    Array<float, 1> lev(static_cast<int>(levels.size()));
    for (std::size_t l = 0; l < levels.size(); ++l) lev(static_cast<int>(l) + 1) = levels[l];
    Build_Isosurface_Mesh(rho, n, static_cast<int>(levels.size()), lev, mode, r.npts, r.mesh,
                          limits, step);
    for (int l = 1; l <= r.npts.size(); ++l) r.total += r.npts(l);
    return r;
}

// The groups of a mesh: first column and type of each, read by the type codes.
std::vector<std::pair<int, int>> Groups(const Mesh_Run& r) {
    std::vector<std::pair<int, int>> groups;
    for (int n = 1; n <= r.total;) {
        const int type = static_cast<int>(r.mesh(4, n));
        EXPECT_TRUE(type >= 1 && type <= 6);
        if (type < 1 || type > 6) break;
        groups.push_back({n, type});
        n += Group_Size_Of_Type[type];
    }
    return groups;
}

}  // namespace

// The vertex set is the set of midpoints of crossed cube edges that numpy finds on its own,
// for the whole cell and for a box given with its limits swapped, in both modes.
TEST(Isosurface, VerticesAreTheCrossedEdgeMidpointsNumpyFinds) {
    if (!maps_test::Have_Module("numpy")) GTEST_SKIP() << "numpy is not installed";
    const Array<float, 3> rho = Random_Grid(7, 6, 5, 11);
    const std::vector<Vec<float, 6>> boxes = {{0, 1, 0, 1, 0, 1},
                                              {0.7f, 0.2f, 0.1f, 0.9f, 0.6f, 0.3f}};
    for (const auto& box : boxes)
        for (std::string_view mode : {"POLY", "TRiangles"}) {
            SCOPED_TRACE(std::string(mode) + " box x " + std::to_string(box(1)));
            const Mesh_Run r = Mesh_Of(rho, {0.9f}, mode, box);
            ASSERT_FALSE(Maps_Error) << Maps_Error_Text;
            ASSERT_GT(r.total, 0);
            const auto grid = maps_test::Scratch("iso-grid.txt");
            const auto verts = maps_test::Scratch("iso-verts.txt");
            {
                std::ofstream g(grid);
                g.precision(9);
                g << "7 6 5 0.9";
                for (int m = 1; m <= 6; ++m) g << ' ' << box(m);
                for (int n = 0; n < rho.size(); ++n) g << ' ' << rho.data()[n];
                std::ofstream v(verts);
                v.precision(9);
                for (int n = 1; n <= r.total; ++n)
                    v << r.mesh(1, n) << ' ' << r.mesh(2, n) << ' ' << r.mesh(3, n) << '\n';
            }
            EXPECT_EQ(maps_test::Run_Checker("iso", grid, verts), 0);
        }
}

// Every group lies on the edges of one cube: in grid steps, each vertex has exactly one
// half-integral coordinate and the group spans at most one step per axis. The triangle mode
// writes type 1 only and, where the polygon mode writes larger groups, more vertices.
TEST(Isosurface, GroupsLieOnOneCubeAndTriangleModeWritesTrianglesOnly) {
    const Array<float, 3> rho = Random_Grid(6, 7, 8, 5);
    const Mesh_Run poly = Mesh_Of(rho, {0.5f, 1.7f}, "polygons");
    const Mesh_Run tri = Mesh_Of(rho, {0.5f, 1.7f}, "tr");
    const IVec3 n{6, 7, 8};
    bool larger_groups = false;
    for (const Mesh_Run* r : {&poly, &tri})
        for (auto [first, type] : Groups(*r)) {
            larger_groups = larger_groups || type > 1;
            if (r == &tri) {
                EXPECT_EQ(type, 1);
            }
            for (int d = 1; d <= 3; ++d) {
                float lo = 1e9f, hi = -1e9f;
                for (int m = 0; m < Group_Size_Of_Type[type]; ++m) {
                    const float s = r->mesh(d, first + m) * static_cast<float>(n(d));
                    lo = std::min(lo, s), hi = std::max(hi, s);
                }
                EXPECT_LE(hi - lo, 1.0f + 1e-4f);
            }
            for (int m = 0; m < Group_Size_Of_Type[type]; ++m) {
                int halves = 0;
                for (int d = 1; d <= 3; ++d) {
                    const float s = r->mesh(d, first + m) * static_cast<float>(n(d));
                    halves += std::abs(s - std::round(s)) > 0.25f;
                }
                EXPECT_EQ(halves, 1);
            }
        }
    EXPECT_TRUE(larger_groups);
    EXPECT_GT(tri.total, poly.total);
}

TEST(Isosurface, SinglePointGivesEightTrianglesAndConstantGridNone) {
    const Array<float, 3> spike = Make_Grid(
        8, 8, 8, [](int i, int j, int k) { return i == 4 && j == 5 && k == 4 ? 2.0f : 0.0f; });
    for (std::string_view mode : {"POLY", "TR", "Tr"}) {
        const Mesh_Run r = Mesh_Of(spike, {1.0f}, mode);
        ASSERT_EQ(r.total, 24) << mode;
        for (int n = 1; n <= 24; ++n) {
            EXPECT_EQ(r.mesh(4, n), 1.0f);
            // Each vertex is half a step from the point (3/8, 4/8, 3/8) along one axis.
            const float dx = r.mesh(1, n) - 3.0f / 8, dy = r.mesh(2, n) - 4.0f / 8,
                        dz = r.mesh(3, n) - 3.0f / 8;
            EXPECT_NEAR(std::abs(dx) + std::abs(dy) + std::abs(dz), 0.5f / 8, 1e-6f);
        }
    }
    // A level equal to the point's value still counts it inside.
    EXPECT_EQ(Mesh_Of(spike, {2.0f}, "POLY").total, 24);
    const Array<float, 3> flat = Make_Grid(5, 5, 5, [](int, int, int) { return 1.5f; });
    const Mesh_Run r = Mesh_Of(flat, {2.0f, 1.5f, 1.0f}, "POLY");
    EXPECT_EQ(r.npts(1) + r.npts(2) + r.npts(3), 0);
}

TEST(Isosurface, StepTwoPutsVerticesOnGridPlanes) {
    const Array<float, 3> rho = Random_Grid(8, 8, 8, 2);
    const Mesh_Run r = Mesh_Of(rho, {1.0f}, "POLY", std::nullopt, IVec3{2, 2, 2});
    ASSERT_GT(r.total, 0);
    for (int n = 1; n <= r.total; ++n)
        for (int d = 1; d <= 3; ++d) {
            const float s = r.mesh(d, n) * 8.0f;
            EXPECT_NEAR(s, std::round(s), 1e-4f);
        }
}

// With a short vertex array the scan keeps going: a group that does not fit is dropped with
// the rest of its cube and a later smaller group still fills the free places. Cubes are told
// apart by the centres of their groups, and the full run gives the sequence the capped run
// must follow.
TEST(Isosurface, FullVertexArrayNeverSplitsAGroup) {
    const Array<float, 3> rho = Random_Grid(6, 6, 6, 9);
    const Mesh_Run full = Mesh_Of(rho, {1.0f}, "POLY");
    ASSERT_FALSE(Maps_Error);
    struct G {
        int first, type;
        std::tuple<int, int, int> cube;
    };
    std::vector<G> groups;
    for (auto [first, type] : Groups(full)) {
        float c[3] = {0, 0, 0};
        for (int m = 0; m < Group_Size_Of_Type[type]; ++m)
            for (int d = 0; d < 3; ++d) c[d] += full.mesh(d + 1, first + m);
        const float size = static_cast<float>(Group_Size_Of_Type[type]);
        groups.push_back({first,
                          type,
                          {static_cast<int>(std::floor(c[0] / size * 6 + 10)),
                           static_cast<int>(std::floor(c[1] / size * 6 + 10)),
                           static_cast<int>(std::floor(c[2] / size * 6 + 10))}});
    }
    // A type-3 group after which, outside its cube, the first group of at most four vertices
    // is a quadrilateral: with four free places before the type-3 group, that one fills them.
    int cap = -1;
    for (std::size_t g = 0; g < groups.size() && cap < 0; ++g) {
        if (groups[g].type != 3) continue;
        for (std::size_t h = g + 1; h < groups.size(); ++h) {
            if (groups[h].cube == groups[g].cube || Group_Size_Of_Type[groups[h].type] > 4)
                continue;
            if (groups[h].type == 2) cap = groups[g].first - 1 + 4;
            break;
        }
    }
    std::vector<int> expected;  // first columns, in the full run, of the groups kept
    int count = 0;
    for (std::size_t g = 0; g < groups.size();) {
        std::size_t h = g;
        bool room = true;
        for (; h < groups.size() && groups[h].cube == groups[g].cube; ++h) {
            const int size = Group_Size_Of_Type[groups[h].type];
            room = room && count + size <= cap;
            if (room) {
                expected.push_back(groups[h].first);
                count += size;
            }
        }
        g = h;
    }
    const Mesh_Run capped = Mesh_Of(rho, {1.0f}, "POLY", std::nullopt, std::nullopt, cap);
    EXPECT_TRUE(Maps_Error);
    EXPECT_EQ(capped.total, count);
    EXPECT_EQ(count, cap);
    int n = 1;
    for (int first : expected) {
        const int size = Group_Size_Of_Type[static_cast<int>(full.mesh(4, first))];
        for (int m = 0; m < size; ++m, ++n)
            for (int d = 1; d <= 4; ++d) ASSERT_EQ(capped.mesh(d, n), full.mesh(d, first + m));
    }
}

TEST(Isosurface, TheVertexCapHoldsAt150000) {
    const Array<float, 3> rho = Random_Grid(40, 40, 40, 3);
    const Mesh_Run r = Mesh_Of(rho, {1.0f, 0.0f}, "TR");
    EXPECT_TRUE(Maps_Error);
    EXPECT_LE(r.total, Max_Mesh_Vertices);
    EXPECT_GT(r.total, Max_Mesh_Vertices - 3);
    EXPECT_EQ(r.total % 3, 0);
}

TEST(Isosurface, EdgeCrossingInterpolatesAlongTheEdge) {
    Vec3 pos;
    // Edge 4 runs from corner 4 (y = 1) to corner 1 (y = 0): the lower end is corner 1.
    Get_Edge_Crossing(pos, 4, 2.0f, 10, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pos, (Vec3{0.0f, 0.8f, 0.0f}));
    // Edge 7 from corner 7 (x = 1) to corner 8 (x = 0); 6 at x = 0, 1 at x = 1, level 2.
    Get_Edge_Crossing(pos, 7, 2.0f, 0, 0, 0, 0, 0, 0, 1, 6);
    EXPECT_NEAR(pos(1), 0.8f, 1e-6f);
    EXPECT_EQ(pos(2), 1.0f);
    EXPECT_EQ(pos(3), 1.0f);
    Get_Edge_Crossing(pos, 12, 5.0f, 0, 0, 3, 0, 0, 0, 3, 0);
    EXPECT_EQ(pos, (Vec3{1.0f, 1.0f, 0.5f}));
    Get_Edge_Crossing(pos, 13, 5.0f, 0, 0, 3, 0, 0, 0, 3, 0);
    EXPECT_EQ(pos, (Vec3{0.0f, 0.0f, 0.0f}));
    Get_Edge_Midpoint(pos, 11);
    EXPECT_EQ(pos, (Vec3{0.0f, 1.0f, 0.5f}));
}

TEST(Isosurface, BadInputRaisesTheError) {
    const Array<float, 3> rho = Random_Grid(4, 4, 4, 1);
    Array<float, 3> nan_rho = rho;
    nan_rho(2, 3, 1) = std::numeric_limits<float>::quiet_NaN();
    Array<float, 1> lev{1.0f};
    Array<int, 1> npts{-7};
    Array<float, 2> mesh(4, 10);
    struct Case {
        const Array<float, 3>* grid;
        IVec3 n;
        std::optional<Vec<float, 6>> box;
    };
    const Case cases[] = {
        {&rho, {4, 0, 4}, std::nullopt},
        {&rho, {4, -2, 4}, std::nullopt},
        {&rho, {5, 4, 4}, std::nullopt},
        {&rho, {4, 4, 4}, Vec<float, 6>{0, 1, 0, 2.5f, 0, 1}},
        {&rho, {4, 4, 4}, Vec<float, 6>{-1.5f, 1, 0, 1, 0, 1}},
        {&nan_rho, {4, 4, 4}, std::nullopt},
    };
    for (const auto& c : cases) {
        Build_Isosurface_Mesh(*c.grid, c.n, 1, lev, "POLY", npts, mesh, c.box);
        EXPECT_TRUE(Maps_Error);
        EXPECT_FALSE(Maps_Error_Text.empty());
        EXPECT_EQ(npts(1), -7);
    }
    // No levels: nothing touched, no error.
    Build_Isosurface_Mesh(rho, IVec3{4, 4, 4}, 0, lev, "POLY", npts, mesh);
    EXPECT_FALSE(Maps_Error);
    EXPECT_EQ(npts(1), -7);
}
