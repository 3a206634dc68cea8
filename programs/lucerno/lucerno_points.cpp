// Point sets of lucerno: the plane frame of two lattice vectors, the lattice points of a plane
// and of the resolution sphere, the reflections as 3-D points, the index ranges of the
// reflections, the reciprocal axes of the cells, the spots of electron-diffraction planes and
// the scattering vectors of diffractometer angles.
#include <algorithm>
#include <cmath>

#include "geometry/geometry_core.h"
#include "lucerno_proc.h"
#include "messages/messages.h"
#include "numerics/algebra3d.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace lucerno {

namespace rt = quarnel::runtime;

namespace {

Vec3 Times(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

// A true length for Cartesian vectors only; the length of a vector given in indices comes from
// Metric_Norm and the cell's metric.
float Length(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

// Sets the error flag and reports, but does not leave the caller, which has to return by itself.
// The two list methods clear the flag when they start.
void Fail(std::string_view message) {
    Input.Error = true;
    Write_Listing(std::string(" => ") + std::string(message));
    quarnel::Report_Error(message);
}

// Replaces the shared point set with an empty one. Columns 1 to 3 of Coordinates are the position,
// 4 the display value and 5 the d-spacing. The caller fills the rows and sets Count afterwards.
void New_Point_Set(int capacity) {
    Point_Set& p = Points_3D;
    p = Point_Set{};
    p.Capacity = capacity;
    p.Coordinates = Array<float, 2>(std::max(capacity, 0), 5);
    p.In_Limits = Array<char, 1>(std::max(capacity, 0));
    p.Indices = Array<int, 2>(3, std::max(capacity, 0));
}

bool Inside_Limits(const Vec3& x) {
    // Limits holds the three lower bounds first and then the three upper ones; a point on a bound
    // counts as inside.
    for (int i = 0; i < 3; ++i)
        if (x(i + 1) < Input.Limits[i] || x(i + 1) > Input.Limits[i + 3]) return false;
    return true;
}

// Turns the positions in place and leaves columns 4 and 5, since a rotation does not change a
// d-spacing. It runs up to Count, which must therefore be set before the call; a null matrix means
// no turn.
void Turn_Points(const Mat3* matrix) {
    if (!matrix) return;
    Point_Set& p = Points_3D;
    for (int i = 1; i <= p.Count; ++i) {
        const Vec3 x = Times(*matrix, Vec3{{p.Coordinates(i, 1), p.Coordinates(i, 2),
                                            p.Coordinates(i, 3)}});
        for (int c = 1; c <= 3; ++c) p.Coordinates(i, c) = x(c);
    }
}

// Plane and sphere lists are sized once from the estimate.
bool Allocate_Plane_List(long long n) {
    // An empty estimate is an error and allocates nothing, so the earlier list stays.
    if (n < 1) {
        Fail("Number of estimated reflections was zero!");
        return false;
    }
    quarnel::Allocate_Reflection_List(Plane_Points.List, static_cast<int>(n));
    // Add_Plane_Point raises Count for each point it appends, so it has to start at 0.
    Plane_Points.List.Count = 0;
    Plane_Points.XYZ = Array<float, 2>(static_cast<int>(n), 3);
    return true;
}

// Appends without testing the capacity, so the estimate given to Allocate_Plane_List must cover
// every call. s_field lands in Sinthl: List_Reflec_Plane passes the d-spacing, List_Reflec_3D its
// reciprocal.
void Add_Plane_Point(const Vec3& h, float s_field, const Mat3& m) {
    auto& list = Plane_Points.List;
    const int r = ++list.Count;
    auto& rec = list.Reflections(r);
    rec.Hkl = IVec3{{Nint(h(1)), Nint(h(2)), Nint(h(3))}};
    rec.Sinthl = s_field;
    const Vec3 x = Times(m, h);
    for (int c = 1; c <= 3; ++c) Plane_Points.XYZ(r, c) = x(c);
}

}  // namespace

void Get_Recip_To_Cart(const Vec3& u, const Vec3& v, float /*d_min*/,
                       const quarnel::Cell_Type& cell, Mat3& m) {
    using quarnel::Metric_Dot;
    using quarnel::Metric_Norm;
    // Builds the matrix m that takes indices to Cartesian coordinates with u along x and v in the
    // xy plane. It finds a third vector w, places all three in the Cartesian frame and solves for
    // m. Here u and v must not be zero or parallel, because their lengths and the sine of their
    // angle are divisors.
    const Mat3& gr = cell.GR;
    const float nu = Metric_Norm(u, gr), nv = Metric_Norm(v, gr);
    float cg = Metric_Dot(u, v, gr) / (nu * nv);
    const float cg2 = std::min(cg * cg, 1.0f);
    const float sg = std::sqrt(1.0f - cg2);
    const Vec3 u1{{nu, 0.0f, 0.0f}};
    const Vec3 v1{{nv * cg, nv * sg, 0.0f}};
    // A side effect of every call: the shared drawing scale follows the u given last.
    Drawing_Scale = 0.7f * nu;
    static const int directions[16][3] = {
        {1, 0, 0},  {0, 1, 0},  {0, 0, 1},   {1, 1, 0},   {1, 0, 1},   {0, 1, 1},
        {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1},  {1, 1, 1},   {-1, 1, 1},  {1, -1, 1},
        {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
    Vec3 w;
    // Takes the first direction outside the plane of u and v. For (1,0,0) and (0,1,0) the first
    // two candidates give a triple product of 0, and (0,0,1) gives 1.
    for (int k = 0; k < 16; ++k) {
        w = Vec3{{float(directions[k][0]), float(directions[k][1]), float(directions[k][2])}};
        const float t = quarnel::Triple_Product(u, v, w);
        if (std::abs(t) > 0.1f) {
            // A negative product means a left-handed set; turning w round makes it right-handed,
            // so that its z component below can be taken as positive.
            if (t < -0.1f)
                for (float& x : w.v) x = -x;
            break;
        }
    }
    const float nw = Metric_Norm(w, gr);
    const float t = std::abs(quarnel::Triple_Product(u, v, w));
    // The root of the metric's determinant is the volume of the reciprocal cell, which turns the
    // triple product of indices into a real volume.
    const float vstar = std::sqrt(quarnel::Determinant_3x3(gr));
    // That volume divided by the area spanned by u and v is the height of w above the plane, and
    // tau is this height as a fraction of w's length. A cubic cell with reciprocal lengths of 0.1
    // gives 0.001 / 0.001 = 1, so w stands upright.
    const float tau = t * vstar / (nu * nv * nw * sg);
    const float cb = Metric_Dot(u, w, gr) / (nu * nw);
    // The y component is what remains of w's length; rounding can make the remainder slightly
    // negative, hence the lower bound of 0.
    const Vec3 w1{{nw * cb, nw * std::sqrt(std::max(0.0f, 1.0f - cb * cb - tau * tau)), nw * tau}};
    Mat3 h, c;
    for (int i = 1; i <= 3; ++i) {
        // The columns of h are the index vectors and those of c the same vectors in the Cartesian
        // frame.
        h(i, 1) = u(i), h(i, 2) = v(i), h(i, 3) = w(i);
        c(i, 1) = u1(i), c(i, 2) = v1(i), c(i, 3) = w1(i);
    }
    // From m times h equal to c follows m = c times the inverse of h; h can be inverted because w
    // lies outside the plane.
    const Mat3 hinv = quarnel::Cofactor_Inverse_3x3(h);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            m(i, j) = c(i, 1) * hinv(1, j) + c(i, 2) * hinv(2, j) + c(i, 3) * hinv(3, j);
}

// Lists the lattice points i*u + j*v with a d-spacing of at least d_min, with their coordinates in
// the frame of u and v. On bad vectors it sets Input.Error and returns before the old list is
// touched.
void List_Reflec_Plane(const Vec3& u, const Vec3& v, float d_min) {
    Input.Error = false;
    const quarnel::Cell_Type& cell = Input.Cells[0];
    const float nu = quarnel::Metric_Norm(u, cell.GR), nv = quarnel::Metric_Norm(v, cell.GR);
    // Vectors of no length, or parallel ones, span no plane: the frame would divide by zero.
    if (!(nu > 1.0e-6f) || !(nv > 1.0e-6f) || !(d_min > 0.0f)) {
        Fail("A plane vector of zero length (or d_min not positive) spans no reciprocal plane");
        return;
    }
    const Vec3 normal = quarnel::Vector_Product_3D(u, v);
    // The cross product is compared with the product of the lengths, so the test depends on the
    // angle and not on the size of the vectors.
    if (Length(normal) < 1.0e-6f * Length(u) * Length(v)) {
        Fail("Parallel plane vectors span no reciprocal plane");
        return;
    }
    Mat3 m;
    Get_Recip_To_Cart(u, v, d_min, cell, m);
    const float s = 1.0f / d_min;
    // The range along each vector reaches 1/d_min, plus one. With d_min 1 and lengths of 0.1 and
    // 0.2, r1 is 11 and r2 is 6, so the list has room for 13 * 23 = 299 points.
    const int r1 = Nint(s / nu) + 1, r2 = Nint(s / nv) + 1;
    // The cast comes before the multiplication, so the product is formed in the wider type.
    if (!Allocate_Plane_List(static_cast<long long>(2 * r2 + 1) * (2 * r1 + 1))) return;
    for (int i = -r1; i <= r1; ++i)
        for (int j = -r2; j <= r2; ++j) {
            // The origin has length 0, and its d-spacing would divide by zero.
            if (i == 0 && j == 0) continue;
            Vec3 h;
            for (int c = 1; c <= 3; ++c) h(c) = float(i) * u(c) + float(j) * v(c);
            const float d = 1.0f / quarnel::Metric_Norm(h, cell.GR);
            if (d >= d_min) Add_Plane_Point(h, d, m);
        }
}

// Fills the plane list with the whole sphere of lattice points down to D_Min, then makes Points_3D
// from the observed reflections, both with the same matrix m. D_Min must be positive, as it is a
// divisor.
void List_Reflec_3D(const Mat3* matrix) {
    Input.Error = false;
    const quarnel::Cell_Type& cell = Input.Cells[0];
    Mat3 m;
    Get_Recip_To_Cart(Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}, Input.D_Min, cell, m);
    const float s = 1.0f / Input.D_Min;
    const int r1 = Nint(s / cell.Rec_Lengths(1)) + 1, r2 = Nint(s / cell.Rec_Lengths(2)) + 1,
              r3 = Nint(s / cell.Rec_Lengths(3)) + 1;
    if (!Allocate_Plane_List(static_cast<long long>(2 * r2 + 1) * (2 * r1 + 1) * (2 * r3 + 1)))
        return;
    for (int i = -r1; i <= r1; ++i)
        for (int j = -r2; j <= r2; ++j)
            for (int k = -r3; k <= r3; ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                const Vec3 h{{float(i), float(j), float(k)}};
                // q is the reciprocal of the d-spacing, and it is q that goes into the record
                // here.
                const float q = quarnel::Metric_Norm(h, cell.GR);
                if (1.0f / q >= Input.D_Min) Add_Plane_Point(h, q, m);
            }
    const int n = Input.Reflections.Count;
    // Without reflections Points_3D is not replaced; the sphere list has been filled by then.
    if (n == 0) return;
    New_Point_Set(n);
    Point_Set& p = Points_3D;
    for (int r = 1; r <= n; ++r) {
        const auto& rec = Input.Reflections.Reflections(r);
        const Vec3 h{{float(rec.Hkl(1)), float(rec.Hkl(2)), float(rec.Hkl(3))}};
        const Vec3 x = Times(m, h);
        for (int c = 1; c <= 3; ++c) p.Coordinates(r, c) = x(c);
        // The value is copied when the set is built, so a change of Intensity_Display_Mode shows
        // after the set has been built again.
        p.Coordinates(r, 4) = Intensity_Display_Mode == 0   ? rec.Fobs
                              : Intensity_Display_Mode == 1 ? rec.Fc
                              : Intensity_Display_Mode == 2 ? rec.Spare_1
                                                            : 0.0f;
        // The d-spacing, as for the spots of planes, so that D_Min holds observed reflections too.
        p.Coordinates(r, 5) = rec.Sinthl > 0.0f ? 0.5f / rec.Sinthl : 0.0f;
        // Observed reflections are not tested against the XYZ limits; each one is marked as
        // inside.
        p.In_Limits(r) = 1;
        for (int c = 1; c <= 3; ++c) p.Indices(c, r) = rec.Hkl(c);
    }
    p.Count = n;
    Turn_Points(matrix);
}

// Finds the lowest and highest value of each index among the observed reflections. The ranges are
// reset first, so an empty list leaves the defaults and not those of an earlier file.
void Reflec_Obs_Limits() {
    Ranges = Index_Ranges{};
    const auto& list = Input.Reflections;
    const int n = std::min(list.Count, list.Reflections.size());
    if (n <= 0) return;
    for (int c = 0; c < 3; ++c) {
        int lo = list.Reflections(1).Hkl(c + 1), hi = lo;
        for (int r = 2; r <= n; ++r) {
            lo = std::min(lo, list.Reflections(r).Hkl(c + 1));
            hi = std::max(hi, list.Reflections(r).Hkl(c + 1));
        }
        Ranges.Limits[c] = {lo, hi};
        // The start is the lowest index that is not negative: a range of -5 to 8 starts at 0, one
        // of 2 to 8 at 2.
        Ranges.Start[c] = std::max(lo, 0);
    }
}

// Each cell gets a frame of its own, with its first reciprocal axis along x and the second in the
// xy plane, so the cells are drawn over each other from a common origin.
void Recip_Cell_3D() {
    for (int i = 0; i < Input.Cell_Count && i < Max_Cells; ++i) {
        Mat3 m;
        Get_Recip_To_Cart(Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}, Input.D_Min, Input.Cells[i], m);
        Cell_Axes[i].Points[0] = Vec3{};
        // Column k of the matrix is the image of the unit index vector k, which is the tip of that
        // reciprocal axis.
        for (int k = 1; k <= 3; ++k) Cell_Axes[i].Points[k] = Vec3{{m(1, k), m(2, k), m(3, k)}};
        // The inverse leads from Cartesian coordinates back to the indices of the first cell.
        if (i == 0) Cell1_Basis_Inverse = quarnel::Cofactor_Inverse_3x3(m);
    }
}

double ED_Plane_Spots(const ED_Plane& p, float d_min) {
    const double s = 1.0 / double(d_min);
    const double r1 = std::round(s / double(p.U1_Length)) + 1.0,
                 r2 = std::round(s / double(p.U2_Length)) + 1.0;
    return (2.0 * r2 + 1.0) * (2.0 * r1 + 1.0);
}

// Makes one point set from the selected planes in two passes, the first for the capacity and the
// second for the spots. Both passes use the same test, spans, so no plane writes rows that were
// not counted.
void Gen_Cartesian_ED(Array<ED_Plane, 1>& planes, int count, float d_min, const Mat3* matrix) {
    const float s = 1.0f / d_min;
    // A plane of no length spans no spots (and its loop range would have no bound); one of
    // lengths so short within d_min that it spans more spots than the view may hold (a d_min
    // changed since the file was read) is left out, named, before its loops overflow.
    auto spans = [d_min](const ED_Plane& p) {
        // The lengths are tested first, because ED_Plane_Spots divides by them.
        return p.Selected && p.U1_Length > 0.0f && p.U2_Length > 0.0f &&
               ED_Plane_Spots(p, d_min) <= Max_Plane_Spots;
    };
    long long capacity = 0;
    for (int k = 1; k <= count; ++k) {
        const ED_Plane& p = planes(k);
        // Just a plane refused for its number of spots is named; unselected planes and those
        // without length are passed over silently.
        if (p.Selected && p.U1_Length > 0.0f && p.U2_Length > 0.0f && !spans(p))
            Write_Listing(" => The plane " + std::string(quarnel::Trimmed_Both(p.Name)) +
                          " spans more than " + std::to_string(int(Max_Plane_Spots)) +
                          " spots within d_min: it is left out");
        if (!spans(p)) continue;
        capacity += static_cast<long long>(ED_Plane_Spots(p, d_min));
    }
    New_Point_Set(static_cast<int>(capacity));
    Point_Set& set = Points_3D;
    int n = 0;
    for (int k = 1; k <= count; ++k) {
        ED_Plane& p = planes(k);
        if (!spans(p)) continue;
        const int r1 = Nint(s / p.U1_Length) + 1, r2 = Nint(s / p.U2_Length) + 1;
        const Vec3 u1{{p.U1_Length, 0.0f, 0.0f}};
        // Each plane is laid out flat, with its first vector along x and the second at its angle
        // in degrees.
        const Vec3 u2{{p.U2_Length * quarnel::Cos_Deg(p.Angle), p.U2_Length * quarnel::Sin_Deg(p.Angle),
                       0.0f}};
        // The rotation about x tilts the plane by its reference angle, so the planes share their
        // first vector's direction as a common axis.
        const Mat3 r = quarnel::Calc_Rotation_X(p.Reference_Angle, "D");
        for (int i = -r1; i <= r1; ++i)
            for (int j = -r2; j <= r2; ++j) {
                if (i == 0 && j == 0) continue;
                Vec3 v;
                for (int c = 1; c <= 3; ++c) v(c) = float(i) * u1(c) + float(j) * u2(c);
                const float v2 = v(1) * v(1) + v(2) * v(2) + v(3) * v(3);
                // The index box reaches beyond the sphere of radius 1/d_min; its corners are
                // dropped here by comparing squares.
                if (v2 > s * s) continue;
                ++n;
                // The row of the first spot along each vector is kept in the plane, so both can be
                // found again in Points_3D.
                if (i == 0 && j == 1) p.U2_Spot = n;
                if (i == 1 && j == 0) p.U1_Spot = n;
                const Vec3 x = Times(r, v);
                for (int c = 1; c <= 3; ++c) set.Coordinates(n, c) = x(c);
                // Tested after the tilt but before Turn_Points, so the limits refer to the frame
                // that is not yet turned by the view.
                set.In_Limits(n) = Inside_Limits(x) ? 1 : 0;
                // The value tells the planes apart: spots of the third plane carry 30.
                set.Coordinates(n, 4) = 10.0f * float(k);
                set.Coordinates(n, 5) = 1.0f / std::sqrt(v2);
            }
    }
    set.Count = n;
    Turn_Points(matrix);
    Input.Point_Count = n;
    Write_Listing(rt::Format_Text_Whole("(a,f8.3,a,i6)", " => D_min=", d_min, "   N_refobs=", n));
}

// For each setting the direction of the scattered beam minus that of the incoming beam, divided by
// the wavelength, is turned back by the sample rotation. The vector is stored in Values 7 to 9 of
// the setting, and a second loop copies it into Points_3D.
void Reflec_Ang_3D(const Mat3* matrix) {
    using quarnel::Calc_Rotation_X;
    using quarnel::Calc_Rotation_Y;
    using quarnel::Calc_Rotation_Z;
    const int n = Input.Angles_Loaded ? Input.Angles.size() : 0;
    // The wavelength is a divisor below and must not be 0.
    const float lambda = Input.Wavelength;
    // The incoming beam is a unit vector along y; with all angles 0 the scattered beam equals it
    // and the scattering vector is 0.
    const Vec3 e{{0.0f, 1.0f, 0.0f}};
    auto product = [](const Mat3& a, const Mat3& b) {
        Mat3 c;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
        return c;
    };
    // The direction of the pixel (x, y) of an area detector at the sample distance, in the
    // frame of the detector arm (beam along y); the centre of the detector lies on the arm.
    auto pixel_direction = [](float px, float py) {
        const Detector_Description& d = Input.Detector;
        // The distance of the data set comes first, then that of the detector description, which
        // is raised to at least 1, so the vector always has a length to divide by.
        const float distance = Input.Detector_Distance > 0.0f ? Input.Detector_Distance
                                                              : std::max(d.Distance, 1.0f);
        // Offsets count from the middle of the detector: with 1000 pixels of size 0.1, pixel 600
        // lies 10 from the centre.
        const float x = (px - 0.5f * float(d.Pixels_H)) * d.Pixel_H;
        const float z = (py - 0.5f * float(d.Pixels_V)) * d.Pixel_V;
        Vec3 k{{x, distance, z}};
        const float len = Length(k);
        // Scaled to length 1 like the incoming beam, so that the difference of the two depends on
        // the angle alone.
        for (float& c : k.v) c /= len;
        return k;
    };
    for (int i = 1; i <= n; ++i) {
        auto& a = Input.Angles(i).Values;
        if (Input.Geometry < 0 || Input.Geometry > 4) break;
        Mat3 d, s;
        Vec3 out = e;
        switch (Input.Geometry) {
            case 0:
                // This geometry uses one angle for both rotations, and the detector arm turns by
                // twice the sample's angle: 15 gives 30 degrees.
                d = Calc_Rotation_Z(2.0f * a[2], "D");
                s = product(product(Calc_Rotation_Z(a[2], "D"), Calc_Rotation_Y(a[3], "D")),
                            Calc_Rotation_Z(a[4], "D"));
                break;
            case 1:
            // Both cases turn arm and sample in the same way; case 2 also takes the beam's
            // direction from the pixel in Values 5 and 6 instead of the arm's axis.
            case 2:
                d = Calc_Rotation_Z(a[0], "D");
                s = product(product(Calc_Rotation_Z(a[2], "D"), Calc_Rotation_Y(a[3], "D")),
                            Calc_Rotation_Z(a[4], "D"));
                if (Input.Geometry == 2) out = pixel_direction(a[5], a[6]);
                break;
            // Just 3 and 4 arrive here, because the range was tested at the top of the loop.
            default:
                d = product(Calc_Rotation_Z(a[0], "D"), Calc_Rotation_X(a[1], "D"));
                s = Calc_Rotation_Z(a[2], "D");
                if (Input.Geometry == 4) out = pixel_direction(a[5], a[6]);
                break;
        }
        const Vec3 kf = Times(d, out);
        Vec3 diff;
        for (int c = 1; c <= 3; ++c) diff(c) = (kf(c) - e(c)) / lambda;
        Mat3 st;
        // The transpose of a rotation is its inverse, so st takes the vector back into the frame
        // of the unturned sample.
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) st(r, c) = s(c, r);
        const Vec3 q = Times(st, diff);
        for (int c = 0; c < 3; ++c) a[7 + c] = q(c + 1);
    }
    New_Point_Set(n);
    Point_Set& set = Points_3D;
    for (int i = 1; i <= n; ++i) {
        const auto& a = Input.Angles(i).Values;
        const Vec3 q{{a[7], a[8], a[9]}};
        for (int c = 1; c <= 3; ++c) set.Coordinates(i, c) = q(c);
        set.Coordinates(i, 4) = 100.0f;
        // Tested before Turn_Points, as for the electron-diffraction spots.
        set.In_Limits(i) = Inside_Limits(q) ? 1 : 0;
        const float len = Length(q);
        // A vector of length 0 gets an infinite d-spacing, so it counts as coarser than any D_Min
        // and nothing is divided by zero.
        set.Coordinates(i, 5) = len > 0.0f ? 1.0f / len : std::numeric_limits<float>::infinity();
    }
    set.Count = n;
    Turn_Points(matrix);
    Input.Point_Count = n;
}

}  // namespace lucerno
