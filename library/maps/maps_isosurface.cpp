// Marching-cubes isosurfaces and the cube table they are built from.
//
// The table is derived from the geometry of the cube rather than typed in: for each
// configuration the crossed edges are linked face by face into closed cut polygons, and the
// polygons are written in the group forms of the table. The orders below (where a cycle
// starts, where a pentagon is split, which diagonal a hexagon is halved along) are fixed so
// that the records come out exactly as the published ones that callers and stored meshes were
// made with.
#include <algorithm>
#include <cmath>
#include <vector>

#include "maps/maps.h"
#include "maps/maps_checks.h"

namespace quarnel {

void Clear_Maps_Error() {
    Maps_Error_State.Clear();
}

namespace {

// Corners of each edge, 1-based, and the four corners of each face in cyclic order.
constexpr int Edge_Corners[13][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                     {7, 8}, {8, 5}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};
constexpr int Face_Corners[6][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5},
                                    {4, 3, 7, 8}, {1, 4, 8, 5}, {2, 3, 7, 6}};
constexpr float Edge_Midpoints[13][3] = {{0, 0, 0},    {0.5f, 0, 0}, {1, 0.5f, 0}, {0.5f, 1, 0},
                                         {0, 0.5f, 0}, {0.5f, 0, 1}, {1, 0.5f, 1}, {0.5f, 1, 1},
                                         {0, 0.5f, 1}, {0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f},
                                         {1, 1, 0.5f}};

using Cycle = std::vector<int>;

bool Is_Inside(int config, int corner) {
    return (config >> (corner - 1)) & 1;
}

int Inside_Count(int config) {
    int n = 0;
    for (int c = 1; c <= 8; ++c) n += Is_Inside(config, c);
    return n;
}

// Cube edges joining two inside corners.
int Inside_Edge_Count(int config) {
    int n = 0;
    for (int e = 1; e <= 12; ++e)
        n += Is_Inside(config, Edge_Corners[e][0]) && Is_Inside(config, Edge_Corners[e][1]);
    return n;
}

// On a face with two diagonal corners inside and two outside, the smaller set of corners is
// cut off from the other; with four each, the inside corners are, unless no two of them share
// an edge (then the outside ones are).
bool Cut_Off_Inside(int config) {
    const int n = Inside_Count(config);
    if (n != 4) return n < 4;
    return Inside_Edge_Count(config) > 0;
}

bool Edge_On_Face(int edge, const int* face) {
    int hits = 0;
    for (int m = 0; m < 4; ++m)
        hits += face[m] == Edge_Corners[edge][0] || face[m] == Edge_Corners[edge][1];
    return hits == 2;
}

// The cut polygons of a configuration, each as the cycle of its crossed edges starting at its
// smallest edge number and going on towards the smaller of its two neighbours; the polygons in
// the order of their smallest edges.
std::vector<Cycle> Cut_Polygons(int config) {
    const bool cut_inside = Cut_Off_Inside(config);
    std::vector<int> links[13];
    auto link = [&](int a, int b) {
        links[a].push_back(b);
        links[b].push_back(a);
    };
    auto crossed = [&](int e) {
        return Is_Inside(config, Edge_Corners[e][0]) != Is_Inside(config, Edge_Corners[e][1]);
    };
    for (const auto& face : Face_Corners) {
        std::vector<int> on_face;
        for (int e = 1; e <= 12; ++e)
            if (crossed(e) && Edge_On_Face(e, face)) on_face.push_back(e);
        if (on_face.size() == 2) {
            link(on_face[0], on_face[1]);
        } else if (on_face.size() == 4) {
            for (int corner : face) {
                if (Is_Inside(config, corner) != cut_inside) continue;
                int pair[2], np = 0;
                for (int e : on_face)
                    if (Edge_Corners[e][0] == corner || Edge_Corners[e][1] == corner)
                        pair[np++] = e;
                link(pair[0], pair[1]);
            }
        }
    }
    std::vector<Cycle> cycles;
    bool seen[13] = {};
    for (int e = 1; e <= 12; ++e) {
        if (!crossed(e) || seen[e]) continue;
        Cycle cycle{e, std::min(links[e][0], links[e][1])};
        seen[e] = seen[cycle[1]] = true;
        for (;;) {
            const int prev = cycle[cycle.size() - 2], here = cycle.back();
            const int next = links[here][0] == prev ? links[here][1] : links[here][0];
            if (next == e) break;
            cycle.push_back(next);
            seen[next] = true;
        }
        cycles.push_back(cycle);
    }
    return cycles;
}

// Four inside corners of which one shares an edge with each of the other three.
bool Corner_With_Neighbours(int config) {
    if (Inside_Count(config) != 4) return false;
    for (int c = 1; c <= 8; ++c) {
        if (!Is_Inside(config, c)) continue;
        int n = 0;
        for (int e = 1; e <= 12; ++e)
            if ((Edge_Corners[e][0] == c || Edge_Corners[e][1] == c) &&
                Is_Inside(config, Edge_Corners[e][0]) && Is_Inside(config, Edge_Corners[e][1]))
                ++n;
        if (n == 3) return true;
    }
    return false;
}

// The single pentagons that the table gives as two triangles and one further vertex.
bool Pentagon_Of_Type_6(int config) {
    return config == 31 || config == 55 || config == 59;
}

using Group = std::vector<int>;

Group Sorted(Group g) {
    std::sort(g.begin(), g.end());
    return g;
}

// A pentagon c1..c5 as the triangle cut off at c4 (ascending) followed by the remaining
// quadrilateral c1 c2 c3 c5, which starts at c1 and passes the shared diagonal in the order
// the triangle lists it.
Group Pentagon_Triangle_Quad(const Cycle& c) {
    Group g = Sorted({c[2], c[3], c[4]});
    const bool same_order =
        std::find(g.begin(), g.end(), c[2]) < std::find(g.begin(), g.end(), c[4]);
    if (same_order)
        g.insert(g.end(), {c[0], c[1], c[2], c[4]});
    else
        g.insert(g.end(), {c[0], c[4], c[2], c[1]});
    return g;
}

// Triangles of one polygon, fanned from its last vertex for five or more vertices and from its
// first for four.
std::vector<Group> Fan_Triangles(const Cycle& c) {
    std::vector<Group> t;
    const std::size_t m = c.size();
    for (std::size_t k = 0; k + 2 < m; ++k) {
        if (m > 4)
            t.push_back(Sorted({c[k], c[k + 1], c[m - 1]}));
        else
            t.push_back(Sorted({c[0], c[k + 1], c[k + 2]}));
    }
    return t;
}

Cube_Polygon_Record Make_Record(int type, const std::vector<Group>& groups) {
    Cube_Polygon_Record r;
    r.Count = static_cast<int>(groups.size());
    r.Group_Type = type;
    int n = 0;
    for (const auto& g : groups)
        for (int e : g) r.Edges(++n) = e;
    return r;
}

Cube_Polygon_Record Triangle_Record(int config) {
    std::vector<Group> tris;
    for (const auto& c : Cut_Polygons(255 - config)) {
        auto t = Fan_Triangles(c);
        tris.insert(tris.end(), t.begin(), t.end());
    }
    std::sort(tris.begin(), tris.end());
    return Make_Record(1, tris);
}

Cube_Polygon_Record Polygon_Record(int config) {
    auto cycles = Cut_Polygons(config);
    std::stable_sort(cycles.begin(), cycles.end(),
                     [](const Cycle& a, const Cycle& b) { return a.size() < b.size(); });
    std::vector<std::size_t> sizes;
    for (const auto& c : cycles) sizes.push_back(c.size());
    const bool all_triangles =
        std::all_of(sizes.begin(), sizes.end(), [](auto s) { return s == 3; });
    const bool all_quads = std::all_of(sizes.begin(), sizes.end(), [](auto s) { return s == 4; });
    std::vector<Group> groups;
    int type = 1;
    if (all_triangles) {
        for (const auto& c : cycles) groups.push_back(Sorted(c));
    } else if (all_quads) {
        type = 2;
        groups.assign(cycles.begin(), cycles.end());
    } else if (sizes == std::vector<std::size_t>{6} && Corner_With_Neighbours(config)) {
        // Halves on the diagonal c2-c5, each as a triangle and the vertex that completes it.
        const Cycle& c = cycles[0];
        type = 5;
        groups = {{c[0], c[4], c[5], c[1]}, {c[3], c[2], c[1], c[4]}};
    } else if (sizes == std::vector<std::size_t>{6}) {
        // Across a twisted chain: the corner triangles at c1, c3, c5 and the centre triangle.
        const Cycle& c = cycles[0];
        groups = {Sorted({c[5], c[0], c[1]}), Sorted({c[1], c[2], c[3]}),
                  Sorted({c[3], c[4], c[5]}), Sorted({c[1], c[3], c[5]})};
    } else if (sizes == std::vector<std::size_t>{5} && Pentagon_Of_Type_6(config)) {
        const Cycle& c = cycles[0];
        type = 6;
        groups = {{c[0], c[4], c[1], c[2], c[3], c[4], c[1]}};
    } else if (sizes == std::vector<std::size_t>{5}) {
        type = 3;
        groups = {Pentagon_Triangle_Quad(cycles[0])};
    } else if (sizes == std::vector<std::size_t>{3, 4}) {
        type = 3;
        Group g = Sorted(cycles[0]);
        g.insert(g.end(), cycles[1].begin(), cycles[1].end());
        groups = {g};
    } else {  // a triangle and a pentagon
        type = 4;
        Group g = Sorted(cycles[0]);
        const Group p = Pentagon_Triangle_Quad(cycles[1]);
        g.insert(g.end(), p.begin(), p.end());
        groups = {g};
    }
    if (type == 1) std::sort(groups.begin(), groups.end());
    return Make_Record(type, groups);
}

}  // namespace

void Set_Cube_Tables() {
    Cube_Polygon_Table[0] = Cube_Polygon_Record{};
    Cube_Polygon_Table[255] = Cube_Polygon_Record{};
    for (int config = 1; config <= 127; ++config)
        Cube_Polygon_Table[config] = Polygon_Record(config);
    for (int config = 128; config <= 254; ++config)
        Cube_Polygon_Table[config] = Triangle_Record(config);
}

int Get_Cube_Index(const Vec<int, 8>& Flags, bool Upper) {
    int index = 0;
    for (int c = 1; c <= 8; ++c) index += Flags(c) << (c - 1);
    if (Upper && index < 128) index = 255 - index;
    if (!Upper && index > 127) index = 255 - index;
    return index;
}

void Get_Cube_Corners(Vec<int, 8>& Flags, int Index) {
    for (int c = 1; c <= 8; ++c) Flags(c) = 0;
    Flags(8) = Index / 128;
    int rest = Index - 128 * Flags(8);
    for (int c = 7; c >= 1; --c) {
        const int w = 1 << (c - 1);
        Flags(c) = rest / w;
        rest -= w * Flags(c);
    }
}

void Get_Edge_Midpoint(Vec3& Pos, int Edge) {
    if (Edge < 1 || Edge > 12) Edge = 0;
    for (int d = 1; d <= 3; ++d) Pos(d) = Edge_Midpoints[Edge][d - 1];
}

void Get_Edge_Crossing(Vec3& Pos, int Edge, float Level, float V1, float V2, float V3, float V4,
                       float V5, float V6, float V7, float V8) {
    Get_Edge_Midpoint(Pos, Edge);
    if (Edge < 1 || Edge > 12) return;
    const float v[9] = {0, V1, V2, V3, V4, V5, V6, V7, V8};
    const int c1 = Edge_Corners[Edge][0], c2 = Edge_Corners[Edge][1];
    // The axis along the edge is the one whose midpoint coordinate is 0.5.
    int axis = 1;
    while (Pos(axis) != 0.5f) ++axis;
    // Corner local coordinates along that axis: bit pattern of the corner table.
    auto along = [axis](int c) {
        static constexpr int local[9][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        return local[c][axis - 1];
    };
    const float a = along(c1) == 0 ? v[c1] : v[c2];
    const float b = along(c1) == 0 ? v[c2] : v[c1];
    Pos(axis) = std::abs(b - a) > 1.0e-5f ? (Level - a) / (b - a) : 0.5f;
}

void Build_Isosurface_Mesh(const Array<float, 3>& Rho, const IVec3& Ngrid, int NLev,
                           const Array<float, 1>& Levels, std::string_view Mode,
                           Array<int, 1>& NPts, Array<float, 2>& Mesh,
                           std::optional<Vec<float, 6>> Limits, std::optional<IVec3> Step) {
    Clear_Maps_Error();
    Set_Cube_Tables();
    if (NLev < 1) return;
    if (!maps_detail::Grid_Is_Valid(Rho, Ngrid, "Build_Isosurface_Mesh")) return;
    if (Levels.size() < NLev || NPts.size() < NLev) {
        maps_detail::Fail("Build_Isosurface_Mesh", "fewer levels or counts than NLev");
        return;
    }
    for (int l = 1; l <= NLev; ++l)
        if (!std::isfinite(Levels(l))) {
            maps_detail::Fail("Build_Isosurface_Mesh", "a level is not finite");
            return;
        }
    if (Mesh.extent(1) < 4) {
        maps_detail::Fail("Build_Isosurface_Mesh", "the vertex array needs 4 rows");
        return;
    }
    IVec3 step{1, 1, 1}, start, stop;
    if (Step) step = *Step;
    for (int d = 1; d <= 3; ++d) {
        float lo = 0.0f, hi = 1.0f;
        if (Limits) {
            lo = std::min((*Limits)(2 * d - 1), (*Limits)(2 * d));
            hi = std::max((*Limits)(2 * d - 1), (*Limits)(2 * d));
            if (!(lo >= -1.0f && hi <= 2.0f)) {
                maps_detail::Fail("Build_Isosurface_Mesh", "box limits must lie within -1 and 2");
                return;
            }
        }
        if (step(d) < 1) {
            maps_detail::Fail("Build_Isosurface_Mesh", "cube steps must be positive");
            return;
        }
        start(d) = maps_detail::Nint(lo * static_cast<float>(Ngrid(d))) - 1;
        stop(d) = maps_detail::Nint(hi * static_cast<float>(Ngrid(d))) + 1;
    }
    const bool triangles =
        Mode.size() >= 2 && (Mode.substr(0, 2) == "TR" || Mode.substr(0, 2) == "tr");
    const int capacity = std::min(Max_Mesh_Vertices, Mesh.extent(2));
    for (int l = 1; l <= NLev; ++l) NPts(l) = 0;
    int count = 0;
    bool dropped = false;
    const int nx = Ngrid(1), ny = Ngrid(2), nz = Ngrid(3);
    const float fx = static_cast<float>(nx), fy = static_cast<float>(ny),
                fz = static_cast<float>(nz);
    for (int l = 1; l <= NLev; ++l) {
        const float level = Levels(l);
        for (int i = start(1); i <= stop(1); i += step(1)) {
            const int i0 = maps_detail::Wrap(i, nx), i1 = maps_detail::Wrap(i + step(1), nx);
            for (int j = start(2); j <= stop(2); j += step(2)) {
                const int j0 = maps_detail::Wrap(j, ny), j1 = maps_detail::Wrap(j + step(2), ny);
                for (int k = start(3); k <= stop(3); k += step(3)) {
                    const int k0 = maps_detail::Wrap(k, nz),
                              k1 = maps_detail::Wrap(k + step(3), nz);
                    auto in = [&](int a, int b, int c, int weight) {
                        return level <= Rho(a, b, c) ? weight : 0;
                    };
                    int index = in(i0, j0, k0, 1) | in(i1, j0, k0, 2) | in(i1, j1, k0, 4) |
                                in(i0, j1, k0, 8) | in(i0, j0, k1, 16) | in(i1, j0, k1, 32) |
                                in(i1, j1, k1, 64) | in(i0, j1, k1, 128);
                    if (!triangles && index > 127) index = 255 - index;
                    if (triangles && index < 128) index = 255 - index;
                    const Cube_Polygon_Record& rec = Cube_Polygon_Table[index];
                    const int size = Group_Size_Of_Type[rec.Group_Type];
                    for (int g = 0; g < rec.Count; ++g) {
                        if (count + size > capacity) {
                            dropped = true;
                            break;
                        }
                        for (int m = 1; m <= size; ++m) {
                            const int e = rec.Edges(g * size + m);
                            ++count;
                            ++NPts(l);
                            Mesh(1, count) =
                                static_cast<float>(i - 1) / fx +
                                Edge_Midpoints[e][0] * static_cast<float>(step(1)) / fx;
                            Mesh(2, count) =
                                static_cast<float>(j - 1) / fy +
                                Edge_Midpoints[e][1] * static_cast<float>(step(2)) / fy;
                            Mesh(3, count) =
                                static_cast<float>(k - 1) / fz +
                                Edge_Midpoints[e][2] * static_cast<float>(step(3)) / fz;
                            Mesh(4, count) = static_cast<float>(rec.Group_Type);
                        }
                    }
                }
            }
        }
    }
    if (dropped)
        maps_detail::Fail("Build_Isosurface_Mesh",
                          "the vertex array is full; further polygons were dropped");
}

}  // namespace quarnel
