// Geometry primitives of the library: the geometry module's error state, bond and dihedral
// angles, reduction of angles and fractional coordinates, distances from fractional, Cartesian
// or spherical coordinates, rotation matrices about the Cartesian axes or from three angles,
// and the point-list record.
//
// Reals are single precision unless a form says double. The rotation builders take a mode text
// whose first character "D" or "d" means degrees; anything else, or none, means radians.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the geometry module.
inline Error_State Geometry_Error_State;
inline bool& Geometry_Error = Geometry_Error_State.Flag;
inline std::string& Geometry_Error_Text = Geometry_Error_State.Text;  // up to 150 characters

void Clear_Geometry_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_Geometry_Error(std::string_view text);

constexpr std::size_t Point_Label_Length = 12;

// Labelled points in fractional coordinates. The capacity is the size of the arrays at
// allocation.
struct Point_List_Record {
    int Point_Count = 0;
    Array<std::string, 1> Point_Label;  // texts of 12 characters
    Array<int, 1> Point_Tag;            // the orbit number where Assign_Point_Orbits fills it
    Array<Vec3, 1> Point_Position;
};

// Status 1 for n <= 0 (the list untouched); otherwise 0, each array not yet allocated gets n
// entries (one already allocated keeps its size), and labels, tags, positions and the count
// are cleared.
void Allocate_Point_List(int n, Point_List_Record& list, int& status);
// Releases the arrays; the count is kept.
void Free_Point_List(Point_List_Record& list);

// Torsion angle p1-p2-p3-p4 in degrees, -180..180: negative when b1 . (b2 x b3) >= 0, 0 when
// either plane is undefined (normal shorter than 1.0e-5).
float Calc_Dihedral_Angle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);
// The same from the three bond vectors p1->p2, p2->p3, p3->p4.
float Calc_Dihedral_Angle(const Vec3& u, const Vec3& v, const Vec3& w);

// Angle in degrees, 0..180, between u and v, with the metric g when given; 0 when either
// length is below 1.0e-5.
float Calc_Vector_Angle(const Array<float, 1>& u, const Array<float, 1>& v,
                        const Array<float, 2>* g = nullptr);
float Calc_Vector_Angle(const Array<int, 1>& u, const Array<int, 1>& v,
                        const Array<float, 2>* g = nullptr);
float Calc_Vector_Angle(const Vec3& u, const Vec3& v, const Mat3* g = nullptr);
float Calc_Vector_Angle(const IVec3& u, const IVec3& v, const Mat3* g = nullptr);

// Radians into (-pi, pi] for every input not below -6 pi.
float Reduce_Angle(float x);
Array<float, 1> Reduce_Angle(const Array<float, 1>& x);

// (x + 10) - trunc(x + 10): [0, 1) for every input not below -10.
float Reduce_Frac_To_Cell(float x);
Array<float, 1> Reduce_Frac_To_Cell(const Array<float, 1>& x);
Vec3 Reduce_Frac_To_Cell(const Vec3& x);

// Distance in angstrom between two fractional points (Cr_Orth_cel of the cell).
float Calc_Frac_Distance(const Vec3& x1, const Vec3& x2, const Cell_Type& cell);
double Calc_Frac_Distance(const DVec3& x1, const DVec3& x2, const Cell_Type& cell);

// Distance between Cartesian points (no mode, "C" or "c") or spherical ones (r, theta, phi in
// degrees; "S" or "s"); 0 for any other mode letter.
float Calc_Cart_Distance(const Vec3& p1, const Vec3& p2,
                         std::optional<std::string_view> mode = std::nullopt);

Mat3 Calc_Rotation_X(float angle, std::optional<std::string_view> mode = std::nullopt);
Mat3 Calc_Rotation_Y(float angle, std::optional<std::string_view> mode = std::nullopt);
Mat3 Calc_Rotation_Z(float angle, std::optional<std::string_view> mode = std::nullopt);
// Rz(phi) Ry(theta) Rz(chi).
Mat3 Calc_Angles_Rotation_Matrix(float phi, float theta, float chi,
                                 std::optional<std::string_view> mode = std::nullopt);
// Rx(a1) Ry(a2) Rz(a3) of the three angles, always degrees: about Z first, X last.
void Calc_Rotation_XYZ(const Vec3& angles, Mat3& matrix);

}  // namespace quarnel
