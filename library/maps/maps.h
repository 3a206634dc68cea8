// Density-map utilities: marching-cubes isosurfaces with their cube table, map statistics and
// the symmetry-aware peak search, contour segments of a two-dimensional grid, and resampling,
// sections and interpolation of periodic grids.
//
// A density grid is a real array Rho(i, j, k), i = 1..nx fastest, whose point (i, j, k) lies
// at fractional ((i-1)/nx, (j-1)/ny, (k-1)/nz); it is periodic with the periods nx, ny, nz.
// Reals are single precision. Every routine that can fail clears the module's error state on
// entry and raises it at the first failure; output arrays are never written beyond their
// extents: a full output raises the error and the rest is dropped.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "numerics/error_state.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Error state of the density-map module.
inline Error_State Maps_Error_State;
inline bool& Maps_Error = Maps_Error_State.Flag;
inline std::string& Maps_Error_Text = Maps_Error_State.Text;  // up to 150 characters

void Clear_Maps_Error();

// ---------------------------------------------------------------------------------------------
// Isosurfaces.

constexpr int Max_Mesh_Vertices = 150000;

// One configuration of the eight cube corners: Count groups of the type Group_Type, whose
// edge numbers follow one another in Edges; unused entries are 0.
struct Cube_Polygon_Record {
    int Count = 0;
    int Group_Type = 0;
    Vec<int, 12> Edges{};
};

// Records 0..127 (corner 8 outside) give polygons of types 1 to 6, records 128..254 (corner 8
// inside) triangles only; records 0 and 255 are empty.
inline std::array<Cube_Polygon_Record, 256> Cube_Polygon_Table{};

// Vertices in one group of each type 0..6.
constexpr std::array<int, 7> Group_Size_Of_Type{0, 3, 4, 7, 10, 4, 7};

void Set_Cube_Tables();

// The weighted sum of the corner flags, folded into the upper (>= 128) or the lower half.
int Get_Cube_Index(const Vec<int, 8>& Flags, bool Upper);
void Get_Cube_Corners(Vec<int, 8>& Flags, int Index);
// Cube-local midpoint of edge 1..12; (0, 0, 0) for any other number.
void Get_Edge_Midpoint(Vec3& Pos, int Edge);
// Cube-local point where the values along the edge cross the level (linear interpolation).
void Get_Edge_Crossing(Vec3& Pos, int Edge, float Level, float V1, float V2, float V3, float V4,
                       float V5, float V6, float V7, float V8);

// Vertices at the midpoints of the crossed cube edges, level after level, with their group
// type in row 4 of Mesh (4 rows, up to Max_Mesh_Vertices columns). Limits is the fractional
// box (x pair, y pair, z pair, each pair in either order, within -1..2); Step the cube size.
void Build_Isosurface_Mesh(const Array<float, 3>& Rho, const IVec3& Ngrid, int NLev,
                           const Array<float, 1>& Levels, std::string_view Mode,
                           Array<int, 1>& NPts, Array<float, 2>& Mesh,
                           std::optional<Vec<float, 6>> Limits = std::nullopt,
                           std::optional<IVec3> Step = std::nullopt);

// ---------------------------------------------------------------------------------------------
// Statistics and peaks.

// Largest, smallest and mean value and the population deviation (0 when the variance is not
// above 1e-4) of the whole grid, summed in single precision.
void Get_Map_Statistics(const Array<float, 3>& Rho, float& Max, float& Min, float& Mean,
                        float& Sigma);

// Sub-grid position of the maximum at grid point (i, j, k) of IMap from the least-squares
// quadratic through the logarithms of the point and its 18 face and edge neighbours.
void Refine_Peak_Position(Vec3& Pos, const Array<int, 3>& IMap, int i, int j, int k);

// Moves Pt(1..3) into the asymmetric unit and stores it with its density Pt(4) as peak N + 1
// unless a symmetry image of a stored peak, or a lattice translate of one, lies within 0.25 of
// it.
void Add_Unique_Peak(const Vec<float, 4>& Pt, const SpaceGroup_Record& SpG, const Cell_Type& Cell,
                     int& N, Array<float, 2>& Peaks);

// The NPks highest symmetry-independent maxima of Rho (of |Rho| with Abs), highest first in
// steps of 1% of the largest magnitude; NPks returns the number found.
void Find_Density_Peaks(const Array<float, 3>& Rho, const SpaceGroup_Record& SpG,
                        const Cell_Type& Cell, int& NPks, Array<float, 2>& Peaks,
                        std::optional<bool> Abs = std::nullopt);

// ---------------------------------------------------------------------------------------------
// Contours.

constexpr int Max_Contour_Columns = 150000;

// Crossing of zero on the line through the points p and q (0 the cell centre, 1..4 its
// corners) of the values H and coordinates XH; point m is held at index m + 1.
float Interpolate_Zero_Crossing(int p, int q, const Vec<float, 5>& H, const Vec<float, 5>& XH);

// Appends after the first NP columns of Seg (3 rows, up to Max_Contour_Columns columns) the
// contour segments of D(ilb..iub, jlb..jub) at the ascending levels Z(1..NC), two columns
// (x, y, level number) per segment.
void Build_Contour_Segments(const Array<float, 2>& D, int ilb, int iub, int jlb, int jub,
                            const Array<float, 1>& X, const Array<float, 1>& Y,
                            const Array<float, 1>& Z, int NC, int& NP, Array<float, 2>& Seg);

// ---------------------------------------------------------------------------------------------
// Resampling, sections and interpolation.

inline float Interpolate_Linear(float t, float a, float b) {
    return (1.0f - t) * a + t * b;
}
float Interpolate_Bilinear(float t, float u, float g00, float g01, float g10, float g11);
float Interpolate_Trilinear(float t, float u, float w, float g000, float g001, float g010,
                            float g011, float g100, float g101, float g110, float g111);

// Out(1..nx+1, 1..ny+1, 1..nz+1): the grid over the box (x1, x2, y1, y2, z1, z2), each limit
// within -1..2, the last plane along each axis at the box's upper side.
void Resample_Map_Box(const Array<float, 3>& Rho, const IVec3& Ngrid, const Vec<float, 6>& Limits,
                      Array<float, 3>& Out);

// Out(1..nu, 1..nv): the section at grid plane Plane across axis z (code 1), x (2) or y (3),
// sampled over the window (ua, va, ub, vb) of the section plane.
void Get_Map_Section(const Array<float, 3>& Rho, const IVec3& Ngrid, int Axis, int Plane,
                     const Vec<float, 4>& Window, const Vec<int, 2>& NPt, Array<float, 2>& Out);

}  // namespace quarnel
