// Geometry options [11] and [12]: the planes around a zone axis within an angular interval, and
// a Cartesian frame from Euler angles with the angles of two directions to it.
#include <array>
#include <cmath>
#include <limits>

#include "calcora.h"
#include "crystal/cell_conversions.h"
#include "numerics/algebra3d.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace calcora {

namespace rt = quarnel::runtime;
using quarnel::IVec3;
using quarnel::Vec3;

namespace {

// The components are counted from 1. Squares that overflow a float make the result infinite and a
// component that is not a number carries through, so callers test the length itself: the zone list
// through its denominator, the Euler option against its largest length.
float Norm_Of(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

// NINT(x/dmin + 1); a value that is not finite or does not fit an integer gives -1 (no range).
int Index_Bound(float length, float dmin) {
    // The division is done in double, so a dmin of 0 gives infinity or no number instead of a
    // trap, and the next line turns both into -1. A length of 10 with dmin 3 gives 4.33 and so 4.
    const double x = static_cast<double>(length) / dmin + 1.0;
    // The limit is tested before the rounding, since a value beyond the range of an int would have
    // no defined conversion.
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<int>::max() - 1.0) return -1;
    return static_cast<int>(std::lround(x));
}

}  // namespace

// Each turn asks for one plane, zone axis, angular range and dmin, lists the matching planes and
// waits. An empty answer, a missing cell or the end of the input leaves the option; an unreadable
// answer starts the questions again from the plane.
void List_Planes_At_Zone_Axis() {
    while (!Input_Ended) {
        Clear_Screen();
        for (std::string_view line :
             {" ", "                  calcora ", " ",
              "    List of planes intersecting a given one at a particular Zone Axis",
              "   Forming an angle with the given plane within the interval [ang1,ang2]",
              "    =================================================================", " ", " "})
            Write_Line(line);
        if (Refuse_Without_Cell()) return;
        // Declared inside the loop, so a new query starts from zeros and not from the values of
        // the one before.
        std::array<int, 3> p{}, z{};
        std::array<float, 2> range{};
        std::array<float, 1> dmin{};
        Answer a = Ask_Line(" => Enter the (hkl) indices of the     Plane (<cr> for exit): ", p,
                            " -> Error in the indices ... retry!");
        // A question is put only when the one before it was read, so an exit or an error at any of
        // them falls through to the two tests below.
        if (a == Answer::Read)
            a = Ask_Line(" => Enter the [uvw] indices of the Zone Axis (<cr> for exit): ", z,
                         " -> Error in the indices ... retry!");
        if (a == Answer::Read)
            a = Ask_Line(" => Enter the angular range to consider (<cr> for exit): ", range,
                         " -> Error in ang1-ang2 ... retry!");
        if (a == Answer::Read)
            a = Ask_Line(" => Enter the minimum d-spacing of planes (<cr> for exit): ", dmin,
                         " -> Error in dmin ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;
        const quarnel::Cell_Type& cell = Current_Cell;
        // A plane with spacing d has |h| no larger than a/d, so these bounds take in every plane
        // down to dmin. With a = 5 and dmin = 1.5 the largest h needed is 3, and the bound is 3.33
        // + 1 rounded, 4.
        const int na = Index_Bound(cell.Lengths(1), dmin[0]);
        const int nb = Index_Bound(cell.Lengths(2), dmin[0]);
        const int nc = Index_Bound(cell.Lengths(3), dmin[0]);
        // The planes to try grow with the cube of 1/dmin: a search that would not end is refused.
        if (na >= 0 && nb >= 0 && nc >= 0 &&
            (na + 1.0) * (2.0 * nb + 1.0) * (2.0 * nc + 1.0) > Max_Zone_Planes) {
            Write_Line(" -> The search would try more than " +
                       Listing_Text("(es8.1)", Max_Zone_Planes) +
                       " planes: give a larger minimum d-spacing ... retry!");
            Pause();
            continue;
        }
        // The indices are kept as integers for the zone and co-prime tests, which are exact; the
        // float copies below serve the angles.
        const IVec3 plane{p[0], p[1], p[2]}, axis{z[0], z[1], z[2]};
        // "R" reads the three numbers as components in reciprocal space, so the vector is the
        // plane's normal. It does not change during the search and is found once, before the
        // loops.
        const Vec3 pc =
            quarnel::Calc_Cartesian_Vector("R", Vec3{float(p[0]), float(p[1]), float(p[2])}, cell);
        const float pn = Norm_Of(pc);
        Write_Line("");
        Write_Line(Listing_Text("(a,3i3,a,3i3,a)", " => List of planes intersecting (", plane,
                                ") at the zone axis: [", axis, "]"));
        int count = 0;
        // h starts at 0 while k and l take both signs: bounds of 4, 4, 4 give 5 x 9 x 9 = 405
        // triples, with 0 0 0 passed over. A bound of -1 leaves its loop without a single pass, so
        // the heading stands alone.
        for (int h = 0; h <= na; ++h)
            for (int k = nb; k >= -nb; --k)
                for (int l = nc; l >= -nc; --l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    // The line common to two planes is along the vector product of their indices.
                    // For the plane (1 0 0), q = (0 1 0) gives [0 0 1] and q = (1 2 0) gives [0 0
                    // 2]; both belong to the axis [0 0 1], which is why the test is for
                    // collinearity and not equality.
                    const IVec3 q{h, k, l};
                    // The zone test first: it is a few products, where the co-prime test runs
                    // over the primes up to the largest index.
                    if (!quarnel::Are_Collinear(quarnel::Vector_Product_3D(plane, q), axis, 3))
                        continue;
                    // Multiples such as (2 2 0) have the same normal as (1 1 0) and would repeat
                    // its angle.
                    if (!quarnel::Are_Coprime(q)) continue;
                    const Vec3 qc = quarnel::Calc_Cartesian_Vector(
                        "R", Vec3{float(h), float(k), float(l)}, cell);
                    const float denominator = pn * Norm_Of(qc);
                    // A zero given plane has no normal: nothing is at an angle to it.
                    if (denominator < 1.0e-20f) continue;
                    // Rounding can carry the quotient slightly past 1 for parallel normals, where
                    // the arc cosine has no value; the clamp holds it in range.
                    const float cosine = std::fmax(
                        -1.0f, std::fmin(1.0f, (pc(1) * qc(1) + pc(2) * qc(2) + pc(3) * qc(3)) /
                                                   denominator));
                    // The angle listed is the supplement of the one between the normals: normals
                    // 60 degrees apart are listed as 120, and the given plane against itself would
                    // be 180. The interval is compared with this value.
                    const float angle = 180.0f - quarnel::Arccos_Deg(cosine);
                    // Both ends belong to the interval. They are used in the order typed, so ang1
                    // has to be the smaller.
                    if (angle < range[0] || angle > range[1]) continue;
                    Write_Line(Listing_Text("(a,i5,a,3i4,a,f9.3,a)", "    #", ++count,
                                            "  (hkl):", q, "  Angle:", angle, " degrees"));
                }
        Write_Line(" ");
        Pause();
    }
}

void Calc_Frame_From_Euler() {
    while (!Input_Ended) {
        Clear_Screen();
        for (std::string_view line :
             {" ", "                  calcora ", " ",
              "           Enter Euler angles to get new Cartesian system u,v,w",
              "    Calculate the angles of u,v,w with a direct and a reciprocal directions",
              "    =======================================================================", " ",
              " "})
            Write_Line(line);
        // The frame needs no cell; the angles of directions with it do.
        std::array<float, 3> e{};
        const Answer a = Ask_Line(" => Enter the Angles Chi, Phi, Theta (<cr> for exit): ", e,
                                  " -> Error in the angles ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;
        using quarnel::Cos_Deg;
        using quarnel::Sin_Deg;
        const float chi = e[0], phi = e[1], theta = e[2];
        // The rows are u, v and w, the images of the standard axes after a turn by chi about z,
        // then theta about y, then phi about z. They stay of unit length and at right angles. With
        // three zero angles they are x, y and z; with chi = 90 alone, u = (0 1 0), v = (-1 0 0)
        // and w = (0 0 1).
        const std::array<Vec3, 3> frame{
            Vec3{Cos_Deg(phi) * Cos_Deg(theta) * Cos_Deg(chi) - Sin_Deg(phi) * Sin_Deg(chi),
                 Sin_Deg(phi) * Cos_Deg(theta) * Cos_Deg(chi) + Cos_Deg(phi) * Sin_Deg(chi),
                 -Sin_Deg(theta) * Cos_Deg(chi)},
            Vec3{-Cos_Deg(phi) * Cos_Deg(theta) * Sin_Deg(chi) - Sin_Deg(phi) * Cos_Deg(chi),
                 -Sin_Deg(phi) * Cos_Deg(theta) * Sin_Deg(chi) + Cos_Deg(phi) * Cos_Deg(chi),
                 Sin_Deg(theta) * Sin_Deg(chi)},
            Vec3{Cos_Deg(phi) * Sin_Deg(theta), Sin_Deg(phi) * Sin_Deg(theta), Cos_Deg(theta)}};
        Write_Line(" => The unit vectors of the reference system <u,v,w>,");
        Write_Line("    given in the Standard Cartesian system, are:");
        const char* names[] = {" => u =(", " => v =(", " => w =("};
        for (int i = 0; i < 3; ++i)
            Write_Line(Listing_Text("(a,3f10.5,a)", names[i], frame[i], ")"));
        if (!Cell_Given) {
            Write_Line(
                " -> The angles with directions need the unit cell: give it with option [1]");
            Write_Line(" ");
            Pause();
            continue;
        }
        // A break inside the question loop leaves that loop alone; the flag carries the exit past
        // the loop over the two spaces.
        bool leave = false;
        for (const bool direct : {true, false}) {
            std::array<float, 3> t{};
            Vec3 c{};
            while (true) {
                const Answer v = Ask_Line(direct ? " => Enter the components of a direct space "
                                                   "vector (<cr> for exit): "
                                                 : " => Enter the components of a reciprocal space "
                                                   "vector (<cr> for exit): ",
                                          t, " -> Error in the components ... retry!");
                // This loop has no condition of its own, so the end of the input must be tested
                // here or the question could repeat without end.
                if (v == Answer::Exit || Input_Ended) {
                    leave = true;
                    break;
                }
                // A retry repeats the question for the same space and keeps the frame already
                // found.
                if (v == Answer::Retry) continue;
                c = quarnel::Calc_Cartesian_Vector(direct ? "D" : "R", Vec3{t[0], t[1], t[2]},
                                                   Current_Cell);
                // The comparison is written in the negative so that a length that is not a number
                // is refused too: it would fail any plain test for being too long.
                if (!(Norm_Of(c) <= Max_Vector_Length)) {
                    Write_Line(" -> Error in the components ... retry!");
                    Write_Line(Vector_Too_Long);
                    Pause();
                    continue;
                }
                if (Norm_Of(c) >= 1.0e-5f) break;
                // A zero vector has no direction.
                Write_Line(" -> The directions is [0 0 0] ... retry!");
                Pause();
            }
            if (leave) return;
            const float n = Norm_Of(c);
            Write_Line(Listing_Text(
                "(a,3f10.5,a)", " => The angles of the direction [", Vec3{t[0], t[1], t[2]},
                direct ? "] with vectors u,v & w are:" : "]* with vectors u,v & w are:"));
            const char* labels[] = {"    Angle(u,h) =", "    Angle(v,h) =", "    Angle(w,h) ="};
            for (int i = 0; i < 3; ++i) {
                const Vec3& x = frame[i];
                // The frame's vectors have length 1, so dividing by the length of c is enough.
                // That length is at least 1.0e-5 here, after the zero-vector test. For three zero
                // Euler angles and c along z, the angles are 90, 90 and 0, and the second column
                // gives 90, 90 and 180.
                const float cosine = std::fmax(
                    -1.0f, std::fmin(1.0f, (x(1) * c(1) + x(2) * c(2) + x(3) * c(3)) / n));
                const float angle = quarnel::Arccos_Deg(cosine);
                Write_Line(Listing_Text("(2(a,f10.5))", labels[i], angle,
                                        " Complementary:", 180.0f - angle));
            }
        }
        Write_Line(" ");
        Pause();
    }
}

}  // namespace calcora
