// lucerno's input and reciprocal-space calculations, free of any window: the input record read
// from the keyword file and the files it names, the lattice points of a plane and of the
// resolution sphere, the spots of measured electron-diffraction planes, the scattering vectors
// of diffractometer angles, and the search of a unit cell from spot vectors.
//
// Everything is module-level data that lives for the whole run, as the window reads and resets
// it. Lengths are in angstroms, reciprocal lengths in reciprocal angstroms, angles in degrees;
// rounding to an integer is to the nearest, halves away from zero. Listings go to the console
// (unit 6) and, when a program sets one, to `Listing_Hook` as well.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "crystal/reflection_records.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace lucerno {

using quarnel::Array;
using quarnel::IVec3;
using quarnel::Mat3;
using quarnel::Vec3;

constexpr int Max_Cells = 3;
constexpr int Max_ED_Planes = 40;
// The candidate spots a plane may span within d_min (a square of 500 by 500): one of shorter
// lengths would fill the memory and the view with points no one can tell apart.
constexpr double Max_Plane_Spots = 250'000.0;
constexpr int ED_Unit = 26;

// Three reciprocal coordinates (not necessarily integers), three reserved reals that stay zero,
// and the intensity.
struct Intensity_Point {
    std::array<float, 7> Values{};
};

// 1 detector angle in the horizontal plane (2 theta or gamma), 2 elevation nu, 3 omega, 4 chi,
// 5 phi, 6 and 7 pixel position on an area detector, 8 to 10 the scattering vector.
struct Angle_Point {
    std::array<float, 10> Values{};
};

struct Detector_Description {
    std::string Name;  // 12
    float Offset_1 = 0.0f, Offset_2 = 0.0f, Distance = 0.0f, Offset_3 = 0.0f;
    float Pixel_H = 0.0f, Pixel_V = 0.0f;  // mm
    int Pixels_H = 0, Pixels_V = 0, Type = 0;
};

// One measured electron-diffraction plane.
struct ED_Plane {
    float U1_Length = 0.0f, U2_Length = 0.0f;  // after the camera-constant scaling
    float Angle = 0.0f;                        // between u1 and u2
    float Reference_Angle = 0.0f;              // turn about x when the spots are placed
    IVec3 Basis_Indices_1{}, Basis_Indices_2{};
    std::string Centring_Letter = "P";
    bool Selected = true;
    int U1_Spot = 0, U2_Spot = 0;  // numbers of the (1,0) and (0,1) spots in the point set
    std::string Name;              // 80
};

// Settings of the plane file; they keep their values from one file to the next.
struct ED_Settings {
    int Max_Unindexed = 0;
    float Camera_Constant = 1.0f;
    float Angular_Tolerance = 0.5f;
    float Reciprocal_Length_Tolerance = 0.002f;
};

struct Visualiser_Input {
    std::string Input_File;  // 150
    bool Error = false;
    std::string Title;  // 80
    std::array<quarnel::Cell_Type, Max_Cells> Cells{};
    int Cell_Count = 0;
    quarnel::SpaceGroup_Record Space_Group;
    quarnel::Atom_List_Record Atoms;
    quarnel::Reflection_List_Record Reflections;
    std::string Laue_Class;  // 5
    std::string Radiation;   // 10, lower case
    std::string SF_Mode = "XRA";
    float D_Min = 1.0f, D_Max = 50.0f;
    std::array<float, 6> Limits{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};  // min x y z, max x y z
    float Wavelength = 1.54056f;
    float Detector_Distance = 0.0f;
    int Geometry = -1;  // -1 none, 0..4 DIFGEOM, 5 electron diffraction
    bool ED_Loaded = false;
    bool Angles_Loaded = false;
    Array<Intensity_Point, 1> Points;
    int Point_Count = 0;
    Array<Angle_Point, 1> Angles;
    Detector_Description Detector;
    Array<ED_Plane, 1> Planes{Array<ED_Plane, 1>(Max_ED_Planes)};
    int Plane_Count = 0;
    Array<IVec3, 1> Zone_Axes{Array<IVec3, 1>(Max_ED_Planes)};
};

// The lattice points of the last plane or sphere listed; of each record only the indices and
// the s field are set (the d-spacing for a plane, 1/d for the sphere).
struct Plane_Point_List {
    quarnel::Reflection_List_Record List;
    Array<float, 2> XYZ;  // (n, 3) Cartesian coordinates
};

// The points the 3-D and electron-diffraction views draw.
struct Point_Set {
    int Capacity = 0;
    Array<float, 2> Coordinates;  // (capacity, 5): x, y, z, tag, d value
    Array<char, 1> In_Limits;     // 1 inside the limits (or untested)
    Array<int, 2> Indices;        // (3, capacity)
    int Count = 0;
};

// Origin and ends of a*, b*, c* of one cell, in the plane frame of its a* and b*.
struct Cell_Axes_Record {
    std::array<Vec3, 4> Points{};
};

struct Index_Ranges {
    std::array<std::array<int, 2>, 4> Limits{};  // (min, max) of h, k, l; the fourth pair zero
    std::array<int, 4> Start{};
};

inline Visualiser_Input Input;
inline ED_Settings ED_Setting;
inline Plane_Point_List Plane_Points;
inline Point_Set Points_3D;
inline std::array<Cell_Axes_Record, Max_Cells> Cell_Axes{};
inline Mat3 Cell1_Basis_Inverse = Mat3::identity();
inline Index_Ranges Ranges;
// 0.7 times the length of the first vector given to the last Get_Recip_To_Cart.
inline float Drawing_Scale = 0.0f;
// What the reflection point set tags: 0 |Fobs|, 1 |Fc|, 2 the difference the window keeps in
// Spare_1 of each reflection.
inline int Intensity_Display_Mode = 0;
// Called with every listing line besides the console.
inline std::function<void(std::string_view)> Listing_Hook;

void Write_Listing(std::string_view line);
int Nint(double x);

// Reads the input file named in Input.Input_File and every file it names; the result is the
// error flag. Failures are reported once (Report_Error).
bool Read_Input_File();
// Reads the electron-diffraction plane file open on the unit.
void Read_Input_ED(int unit);

// Plane frame of two lattice vectors u, v (reciprocal-lattice coordinates): M carries u along
// x and v into the xy plane. Sets Drawing_Scale.
void Get_Recip_To_Cart(const Vec3& u, const Vec3& v, float d_min, const quarnel::Cell_Type& cell,
                       Mat3& m);
void List_Reflec_Plane(const Vec3& u, const Vec3& v, float d_min);
void List_Reflec_3D(const Mat3* matrix = nullptr);
void Reflec_Obs_Limits();
void Recip_Cell_3D();

// The candidate spots of the plane within d_min, (2 r2 + 1)(2 r1 + 1) with r = nint(1 / (d_min u))
// + 1: the lattice points its generation visits.
double ED_Plane_Spots(const ED_Plane& plane, float d_min);
// The spots of the selected planes of positive lengths within d_min, each plane that spans more
// than Max_Plane_Spots left out and named in the listing.
void Gen_Cartesian_ED(Array<ED_Plane, 1>& planes, int count, float d_min,
                      const Mat3* matrix = nullptr);
void Reflec_Ang_3D(const Mat3* matrix = nullptr);

// The cell search: true when a cell was found, replacing cell 1 and indexing the points and
// planes.
bool Search_Shortest_Vectors();

// Empties the input record and the lists built from it (Close, and the start of the run).
void Reset_Input();

}  // namespace lucerno
