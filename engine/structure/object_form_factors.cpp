/*
 * Computes the real and imaginary scattering amplitude of an atom that stands for a whole
 * particle, with its derivatives by the atom's form-factor slots. Set_Object_Form_Factors branches
 * on the key of the atom type: the spherical and anomalous kinds are evaluated in place from the
 * live parameters, while the oriented kinds turn the rotated indices into the object's frame
 * first. The direction found there becomes the angles theta and phi, from which
 * Calc_Shape_Form_Factor evaluates a closed formula and applies the chain rule for the orientation
 * angles. Rotations and parameters of oriented objects sit in one shared table indexed by atom
 * number, which List_Object_Setup must fill before an entry is read. A change of cycle or model
 * calculation marks all entries stale.
 */
#include "engine/structure/object_form_factors.h"

#include <climits>
#include <cmath>
#include <string>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/scattering_species.h"
#include "engine/structure/structure_common.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

using quarnel::Mat3;
using quarnel::Vec3;
using quarnel::runtime::Format_Text;
using quarnel::runtime::Write_Line;

namespace {

constexpr int Listing_Unit = 7;
constexpr double Four_Pi = 12.566370614359172;
constexpr float Four_Pi_Over_3 = 4.1887903f;
constexpr float Pi = 3.14159265f;

// An oriented object of this cycle: its rotation, the rotation's derivatives by the three
// angles, and the parameters it was set up with.
struct Oriented_Object {
    bool set_up = false;
    Mat3 R{};
    std::array<Mat3, 3> dR{};
    // A copy of FF1 .. FF13 taken together with R and dR, so the three stay consistent. A slot
    // changed later in the same calculation has no effect here until the next set-up.
    Shape_Parameters ff{};
};

// Indexed directly by atom number from 1, hence the extra element; entry 0 stays unused.
std::array<Oriented_Object, Max_Oriented_Objects + 1> objects;
// The cycle and calculation the table was filled for. The start values match no ordinary counter,
// so the first oriented object begins with cleared flags.
int cached_cycle = INT_MIN, cached_calculation = INT_MIN;

// Reads the parameter as it stands now, unlike the copy in Oriented_Object::ff.
float FF(int iat, int n) {
    return Atom_Arrays.xl(iat, Form_Factor_Slot(n));
}

// 3 (sin x - x cos x) / x^3 and its derivative, in double precision with the series near 0.
void Sphere_Amplitude(double x, double& phi, double& dphi) {
    // sin x and x cos x agree in their leading term, so their difference loses digits before it is
    // divided by x^3. At x = 0.2 the first series term left out, x^8 / 1330560, is only about
    // 2e-12.
    if (std::abs(x) < 0.2) {
        const double x2 = x * x;
        phi = 1.0 - x2 / 10.0 + x2 * x2 / 280.0 - x2 * x2 * x2 / 15120.0;
        dphi = x * (-1.0 / 5.0 + x2 / 70.0 - x2 * x2 / 2520.0);
        return;
    }
    const double s = std::sin(x), c = std::cos(x);
    phi = 3.0 * (s - x * c) / (x * x * x);
    // The quotient rule with d(sin x - x cos x)/dx = x sin x, after cancelling a common factor
    // x^2.
    dphi = 3.0 * (x * x * s - 3.0 * (s - x * c)) / (x * x * x * x);
}

// 60 (2x + x cos x - 3 sin x) / x^5 and its derivative.
void Sphere_Amplitude_2(double x, double& phi, double& dphi) {
    // The numerator starts only at x^5 / 60, so the cancellation is stronger than in
    // Sphere_Amplitude and the series is used up to a larger x. At x = 0.5 terms of order 1 leave
    // about 0.0005.
    if (std::abs(x) < 0.5) {
        const double x2 = x * x;
        phi = 1.0 - x2 / 21.0 + x2 * x2 / 1008.0 - x2 * x2 * x2 / 83160.0;
        dphi = x * (-2.0 / 21.0 + 4.0 * x2 / 1008.0 - 6.0 * x2 * x2 / 83160.0);
        return;
    }
    const double s = std::sin(x), c = std::cos(x);
    const double n = 2.0 * x + x * c - 3.0 * s;
    const double dn = 2.0 - 2.0 * c - x * s;
    phi = 60.0 * n / std::pow(x, 5);
    dphi = 60.0 * (dn * x - 5.0 * n) / std::pow(x, 6);
}

// sin x / x and the derivative of x -> sin x / x divided by x... kept as (cos x - sin x / x) / x.
void Sinc(double x, double& sinc, double& dsinc_over_x) {
    if (std::abs(x) < 1.0e-3) {
        sinc = 1.0 - x * x / 6.0;
        // The slope of sinc divided by x stays finite at 0, where it is -1/3. The caller
        // multiplies by x to get the slope back.
        dsinc_over_x = -1.0 / 3.0 + x * x / 30.0;
        return;
    }
    sinc = std::sin(x) / x;
    dsinc_over_x = (std::cos(x) - sinc) / (x * x);
}

// A z-y-z rotation with angles in radians. The third row is the object's axis seen from the
// unrotated frame: p2 is its polar angle, p1 its azimuth, and p3 turns the object about it. With
// p1 = 0 and p2 = pi/2 that row is (1, 0, 0), so the axis lies along x.
Mat3 Euler_Rotation(float p1, float p2, float p3) {
    const float c1 = std::cos(p1), s1 = std::sin(p1);
    const float c2 = std::cos(p2), s2 = std::sin(p2);
    const float c3 = std::cos(p3), s3 = std::sin(p3);
    return Mat3::from_rows({{c1 * c2 * c3 - s1 * s3, s1 * c2 * c3 + c1 * s3, -s2 * c3},
                            {-c1 * c2 * s3 - s1 * c3, c1 * c3 - s1 * c2 * s3, s2 * s3},
                            {c1 * s2, s1 * s2, c2}});
}

// Euler_Rotation differentiated entry by entry, so a change of convention there has to be repeated
// here. The last matrix has a zero third row because p3 does not move the axis.
std::array<Mat3, 3> Euler_Rotation_Derivs(float p1, float p2, float p3) {
    const float c1 = std::cos(p1), s1 = std::sin(p1);
    const float c2 = std::cos(p2), s2 = std::sin(p2);
    const float c3 = std::cos(p3), s3 = std::sin(p3);
    return {Mat3::from_rows({{-s1 * c2 * c3 - c1 * s3, c1 * c2 * c3 - s1 * s3, 0.0f},
                             {s1 * c2 * s3 - c1 * c3, -s1 * c3 - c1 * c2 * s3, 0.0f},
                             {-s1 * s2, c1 * s2, 0.0f}}),
            Mat3::from_rows({{-c1 * s2 * c3, -s1 * s2 * c3, -c2 * c3},
                             {c1 * s2 * s3, s1 * s2 * s3, c2 * s3},
                             {c1 * c2, s1 * c2, -s2}}),
            Mat3::from_rows({{-c1 * c2 * s3 - s1 * c3, -s1 * c2 * s3 + c1 * c3, s2 * s3},
                             {-c1 * c2 * c3 + s1 * s3, -c1 * s3 - s1 * c2 * c3, s2 * c3},
                             {0.0f, 0.0f, 0.0f}})};
}

Vec3 Mat_Vec(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

void List_Header() {
    Write_Line(Listing_Unit, "");
    Write_Line(Listing_Unit, std::string(33, ' ') + "Form factor option");
    Write_Line(Listing_Unit, "");
    Write_Line(Listing_Unit, std::string(15, ' ') +
                                 "Scattering objects: shells, spheres, ellipsoids, cylinders, "
                                 "parallelepipeds");
    Write_Line(Listing_Unit, std::string(15, ' ') + std::string(52, '='));
    Write_Line(Listing_Unit, "");
}

void List_Object(int iat, std::string_view typ, const Shape_Parameters& ff) {
    const bool elli = quarnel::Same_Text(typ, "ELLI");
    const bool cyli = quarnel::Same_Text(typ, "CYLI");
    const bool para = quarnel::Same_Text(typ, "PARA");
    if (!elli && !cyli && !para) return;
    const auto line = [](const std::string& s) { Write_Line(Listing_Unit, s); };
    line("");
    line(Format_Text("(A,A,4X,3F8.5)", " ==> " + quarnel::Padded(Atom_Arrays.Atom_Label(iat), 6),
                     Atom_Arrays.xl(iat, atom_slot::X), Atom_Arrays.xl(iat, atom_slot::Y),
                     Atom_Arrays.xl(iat, atom_slot::Z)));
    if (elli) {
        line(Format_Text("(A,F6.3,A,F6.3,A,F6.3,A,F7.3)", "       R1=", ff[1], "   R2=", ff[2],
                         "   R3=", ff[3], "   Exc.=", ff[4]));
        // FF8 is the azimuth p1 and FF9 the polar angle p2 of Euler_Rotation, which is why the
        // labels take them in the order 9, 8, 10.
        line(Format_Text("(A,F6.3,A,F6.3,A,F6.3)", "       Th.=", ff[9], "   Phi=", ff[8],
                         "   Chi=", ff[10]));
        line(Format_Text("(A,F8.3,A,F8.3,A,F8.3)", "       D.sh1.=", ff[11], "   D.sh2=", ff[12],
                         "   D.sh3=", ff[13]));
    } else if (cyli) {
        line(Format_Text("(A,F7.3,A,F7.3,A,F7.3)", "         Rint.=", ff[1], "   Rext.=", ff[2],
                         "   Height=", ff[3]));
        line(Format_Text("(A,F6.3,A,F6.3,A,F6.3)", "         Th.=", ff[9], "   Phi=", ff[8],
                         "   Chi=", ff[10]));
        line(Format_Text("(A,F8.3,A,F8.3)", "         D.Sh1=", ff[11], "   D.sh2=", ff[12]));
    } else {
        line(Format_Text("(A,F6.3,A,F6.3,A,F6.3)", "         XL1=", ff[1], "   YL1=", ff[2],
                         "   ZL1=", ff[3]));
        line(Format_Text("(A,F6.3,A,F6.3,A,F6.3)", "         XL2=", ff[4], "   YL2=", ff[5],
                         "   ZL2=", ff[6]));
        line(Format_Text("(A,F6.3,A,F6.3,A,F6.3)", "         Th.=", ff[9], "   Phi=", ff[8],
                         "   Chi=", ff[10]));
        line(Format_Text("(A,F8.3,A,F8.3)", "         D.Sh1=", ff[11], "   D.sh2=", ff[12]));
    }
}

// The shape amplitude of CYLI, with the core of radius R1 and contrast K1 inside the shell of
// outer radius R2 and contrast K2: 2 [K2 R2 J1(Q R2 sin theta) + (K1 - K2) R1 J1(Q R1 sin
// theta)] times 4 pi / Q^2 times sin(Q H cos theta) / sin 2 theta.
void Cylinder_Form_Factor(const Shape_Parameters& ff, float Q, float theta, bool derivs, float& Gr,
                          std::array<float, 13>& d, float& dGr_dtheta) {
    // H acts as half the height: in a general direction the small-Q limit for a single radius R is
    // 2 pi R^2 H times the contrast.
    const float R1 = ff[1], R2 = ff[2], H = ff[3], K1 = ff[11], K2 = ff[12];
    const float A = Q > 1.0e-8f ? 12.566371f / (Q * Q) : 0.0f;
    const float st = std::sin(theta), ct = std::cos(theta);
    const float s2t = std::sin(2.0f * theta);
    const float arg_h = Q * H * ct;
    const bool z_on = std::abs(s2t) > 1.0e-8f;
    const float Z = z_on ? std::sin(arg_h) / s2t : 0.0f;
    const float u1 = Q * R1 * st, u2 = Q * R2 * st;
    const float j1_1 = quarnel::Bessel_J1(u1), j1_2 = quarnel::Bessel_J1(u2);
    const float radial = 2.0f * (K2 * R2 * j1_2 + (K1 - K2) * R1 * j1_1);
    Gr = A * Z * radial;
    dGr_dtheta = 0.0f;
    if (!derivs) return;
    const float j0_1 = quarnel::Bessel_J0(u1), j0_2 = quarnel::Bessel_J0(u2);
    // From d(u J1(u))/du = u J0(u), the derivative of R J1(Q R sin theta) by R is u J0(u), which
    // needs no division by R or sin theta.
    d[4] = A * Z * 2.0f * (K1 - K2) * u1 * j0_1;
    d[5] = A * Z * 2.0f * K2 * u2 * j0_2;
    d[6] = z_on ? A * radial * Q * ct * std::cos(arg_h) / s2t : 0.0f;
    d[10] = A * Z * 2.0f * R1 * j1_1;
    // K2 weights the outer radius and, with a minus sign, the core, so its derivative is the
    // amplitude of the shell alone.
    d[11] = A * Z * 2.0f * (R2 * j1_2 - R1 * j1_1);
    const auto dj1 = [](float u, float j0, float j1) {
        // J1'(u) = J0(u) - J1(u) / u. At u = 0 the quotient would be 0 / 0, and its limit 1/2
        // leaves 1 - 0.5 = 0.5.
        return std::abs(u) < 1.0e-6f ? 0.5f : j0 - j1 / u;
    };
    const float dradial = 2.0f * (K2 * R2 * dj1(u2, j0_2, j1_2) * Q * R2 * ct +
                                  (K1 - K2) * R1 * dj1(u1, j0_1, j1_1) * Q * R1 * ct);
    const float dZ = z_on ? (-Q * H * st * std::cos(arg_h) * s2t -
                             std::sin(arg_h) * 2.0f * std::cos(2.0f * theta)) /
                                (s2t * s2t)
                          : 0.0f;
    dGr_dtheta = A * (dZ * radial + Z * dradial);
}

}  // namespace

// Treats an ellipsoid of semi-axes R, R and E R as a sphere of effective radius R r for the
// direction theta. With E = 2, r is 2 along the axis and 1 across it; with E = 1 it is 1
// everywhere and the theta derivative vanishes. Phi is 1 at Q = 0, so the caller has to supply the
// volume factor.
void Calc_Ellipsoid_Factor(float R, float Q, float E, float theta, int derivative_flag, float& Phi,
                           float& dPhi_dR, float& dPhi_dE, float& dPhi_dtheta) {
    const float st = std::sin(theta), ct = std::cos(theta);
    const float r = std::sqrt(st * st + E * E * ct * ct);
    const float x = R * Q * r;
    double phi = 1.0, dphi = 0.0;
    if (std::abs(x) > 1.0e-8f) Sphere_Amplitude(x, phi, dphi);
    Phi = static_cast<float>(phi);
    dPhi_dR = dPhi_dE = dPhi_dtheta = 0.0f;
    if (derivative_flag == 0) return;
    const float dp = static_cast<float>(dphi);
    dPhi_dR = Q * r * dp;
    // r can be 0 only for E = 0 seen along the axis; the derivatives by E and theta then keep
    // their value 0 instead of dividing by it.
    if (r > 0.0f) {
        dPhi_dE = Q * R * E * ct * ct * dp / r;
        dPhi_dtheta = Q * R * (1.0f - E * E) * st * ct * dp / r;
    }
}

void Calc_Box_Form_Factor(float a, float b, float c, float Q, float theta, float phi, float& F,
                          std::array<float, 5>& dF) {
    dF.fill(0.0f);
    const float st = std::sin(theta), ct = std::cos(theta);
    const float sp = std::sin(phi), cp = std::cos(phi);
    const float s2p = std::sin(2.0f * phi);
    // With sin phi cos phi = sin(2 phi) / 2, the product of the three Cartesian components of Q is
    // half of den. This turns the factor 8 of a box given by half-edges into the 16 used below,
    // and the quotient tends to 8 a b c for small Q.
    const float den = Q * Q * Q * st * st * ct * s2p;
    if (std::abs(a) < 1.0e-8f || std::abs(b) < 1.0e-8f || std::abs(c) < 1.0e-8f ||
        std::abs(den) < 1.0e-8f) {
        F = 1.0f;
        return;
    }
    const float ua = Q * a * st * cp, ub = Q * b * st * sp, uc = Q * c * ct;
    const float S1 = std::sin(ua), S2 = std::sin(ub), S3 = std::sin(uc);
    const float C1 = std::cos(ua), C2 = std::cos(ub), C3 = std::cos(uc);
    const float N = S1 * S2 * S3;
    F = 16.0f * N / den;
    dF[0] = 16.0f * Q * st * cp * C1 * S2 * S3 / den;
    dF[1] = 16.0f * Q * st * sp * S1 * C2 * S3 / den;
    dF[2] = 16.0f * Q * ct * S1 * S2 * C3 / den;
    const float dN_dt =
        C1 * Q * a * ct * cp * S2 * S3 + S1 * C2 * Q * b * ct * sp * S3 - S1 * S2 * C3 * Q * c * st;
    // Uses d(sin^2 theta cos theta)/dtheta = sin theta (2 cos^2 theta - sin^2 theta).
    const float dden_dt = Q * Q * Q * s2p * st * (2.0f * ct * ct - st * st);
    dF[3] = 16.0f * (dN_dt * den - N * dden_dt) / (den * den);
    // The c edge lies along the object's axis and does not depend on phi, so only two terms
    // appear.
    const float dN_dp = -C1 * Q * a * st * sp * S2 * S3 + S1 * C2 * Q * b * st * cp * S3;
    const float dden_dp = Q * Q * Q * st * st * ct * 2.0f * std::cos(2.0f * phi);
    dF[4] = 16.0f * (dN_dp * den - N * dden_dp) / (den * den);
}

// d is cleared first, so a parameter the shape does not use has derivative 0, and an unknown key
// gives Gr = 1 with no derivatives. Each branch leaves its slopes by theta and phi, and the
// orientation entries are formed from them only at the end.
void Calc_Shape_Form_Factor(std::string_view typ, const Shape_Parameters& ff, float Q, float theta,
                            float phi, const std::array<float, 3>& dtheta,
                            const std::array<float, 3>& dphi, int derivative_flag, float& Gr,
                            std::array<float, 13>& d) {
    d.fill(0.0f);
    const bool derivs = derivative_flag != 0;
    float dGr_dtheta = 0.0f, dGr_dphi = 0.0f;
    if (quarnel::Same_Text(typ, "ELLI")) {
        const float E = ff[4];
        float sum = 0.0f, sum_dE = 0.0f, sum_dt = 0.0f;
        for (int k = 1; k <= 3; ++k) {
            // Each K weights a full ellipsoid, not a layer, so it is the step of contrast at that
            // surface. With R1 < R2 and K = (1, 2, 0), the inside of R1 has contrast 1 + 2 = 3 and
            // the layer out to R2 has 2.
            const float R = ff[k], K = ff[10 + k];
            float Phi, dR, dE, dt;
            Calc_Ellipsoid_Factor(R, Q, E, theta, derivative_flag, Phi, dR, dE, dt);
            const float R3 = R * R * R;
            sum += K * R3 * Phi;
            if (derivs) {
                d[3 + k] = Four_Pi_Over_3 * E * K * (3.0f * R * R * Phi + R3 * dR);
                d[9 + k] = Four_Pi_Over_3 * E * R3 * Phi;
                sum_dE += K * R3 * dE;
                sum_dt += K * R3 * dt;
            }
        }
        Gr = Four_Pi_Over_3 * E * sum;
        if (derivs) {
            // E enters twice, in the volume factor in front of the sum and inside each Phi.
            d[7] = Four_Pi_Over_3 * (sum + E * sum_dE);
            dGr_dtheta = Four_Pi_Over_3 * E * sum_dt;
        }
    } else if (quarnel::Same_Text(typ, "CYLI")) {
        Cylinder_Form_Factor(ff, Q, theta, derivs, Gr, d, dGr_dtheta);
    } else if (quarnel::Same_Text(typ, "PARA")) {
        float B1, B2;
        std::array<float, 5> d1, d2;
        Calc_Box_Form_Factor(ff[1], ff[2], ff[3], Q, theta, phi, B1, d1);
        Calc_Box_Form_Factor(ff[4], ff[5], ff[6], Q, theta, phi, B2, d2);
        const float K1 = ff[11], K2 = ff[12];
        // The second box is filled with K2, and the first one adds the difference that raises its
        // own volume to K1. With K1 = K2 the first box drops out.
        Gr = (K1 - K2) * B1 + K2 * B2;
        if (derivs) {
            for (int i = 0; i < 3; ++i) {
                d[4 + i] = (K1 - K2) * d1[i];
                d[7 + i] = K2 * d2[i];
            }
            d[10] = B1;
            d[11] = B2 - B1;
            dGr_dtheta = (K1 - K2) * d1[3] + K2 * d2[3];
            dGr_dphi = (K1 - K2) * d1[4] + K2 * d2[4];
        }
    } else {
        Gr = 1.0f;
        return;
    }
    if (derivs) {
        // These entries belong to FF8, FF9 and FF10. The ellipsoid and the cylinder are symmetric
        // about their axis and leave the phi slope at 0.
        for (int k = 0; k < 3; ++k) d[1 + k] = dGr_dtheta * dtheta[k] + dGr_dphi * dphi[k];
    }
}

void List_Object_Setup(int iat) {
    if (!Object_Header_Written) {
        List_Header();
        Object_Header_Written = true;
    }
    if (iat > Max_Oriented_Objects || iat < 1) {
        Write_Message(Format_Text(
            "(A,I3)", " => Number of objects greater than the maximum:", Max_Oriented_Objects));
        Show_Stop_Warning(" Too many form factors ", 1);
        return;
    }
    Oriented_Object& o = objects[iat];
    o.set_up = true;
    for (int n = 1; n <= 13; ++n) o.ff[n] = FF(iat, n);
    // FF8, FF9 and FF10 go in as p1, p2 and p3. The same order carries through dR, dtheta and dphi
    // to the first three derivatives of the shape.
    o.R = Euler_Rotation(o.ff[8], o.ff[9], o.ff[10]);
    o.dR = Euler_Rotation_Derivs(o.ff[8], o.ff[9], o.ff[10]);
    List_Object(iat, Atom_Arrays.Atom_Type(iat), o.ff);
}

void Set_Object_Form_Factors(int ipat, int iph, int species, int iat, float s2,
                             const quarnel::Vec3& hp, float& Gr, float& Gi, Slot_Derivs* dGr,
                             Slot_Derivs* dGi) {
    // Cleared before any branch, so that an early return leaves zeros and not the values of an
    // earlier atom.
    if (dGr) dGr->fill(0.0f);
    if (dGi) dGi->fill(0.0f);
    const std::string& typ = Atom_Arrays.Atom_Type(iat);
    // s2 is (sin theta / lambda)^2 with the Bragg angle, so s2 = 0.01 gives Q = 4 pi * 0.1 =
    // 1.257.
    const float Q = static_cast<float>(Four_Pi * std::sqrt(s2));
    // The species table is addressed by the negated number. Without an entry, the species
    // contributes 0 to the sums below.
    const int j = -species;
    const bool have_species = sf::Species_In_Table(j);
    // Writing through set takes both arrays and, besides, a non-zero refinement number of the
    // slot.
    const bool wanted = dGr && dGi && sf::Derivatives_Wanted(iph);
    const auto refined = [&](int slot) { return Atom_Arrays.xl_Number(iat, slot) != 0; };
    const auto set = [&](Slot_Derivs* d, int slot, float v) {
        if (wanted && refined(slot)) (*d)[slot] = v;
    };
    const float gauss = have_species ? sf::Gaussian_Form_Factor(j, ipat, s2) : 0.0f;
    const int key = Special_Key_Index(typ);
    // Only SPHS and ANOM replace this value; the other kinds have no imaginary part.
    Gi = 0.0f;
    if (key == 1) {  // SPHS
        float fx = gauss + (have_species ? Pattern_Block.Scatt_Value1(j, ipat) : 0.0f);
        if (std::abs(Pattern_Block.Jtyp(iph, ipat)) == 4 && have_species) {
            // The Mott-Bethe relation converts an X-ray factor into one for electrons, so it has
            // to act on the complete fx, before the weight FF2 is applied.
            fx = sf::Mott_Bethe(sf::Species_Value(11, j, ipat), fx, s2);
        }
        const double x = static_cast<double>(Q) * FF(iat, 1);
        const float A = fx * FF(iat, 2);
        double sinc, dsinc;
        Sinc(x, sinc, dsinc);
        // The scattering is spread evenly over a spherical surface of radius FF1. For FF1 = 2 and
        // Q = 1.5, x = 3 and the damping is sin 3 / 3 = 0.047.
        Gr = A * static_cast<float>(sinc);
        Gi = have_species ? Pattern_Block.Scatt_Value2(j, ipat) : 0.0f;
        set(dGr, Form_Factor_Slot(1), static_cast<float>(A * Q * x * dsinc));
        set(dGr, Form_Factor_Slot(2), static_cast<float>(fx * sinc));
        return;
    }
    if (key == 8) {  // ANOM
        Gr = FF(iat, 1) + gauss;
        Gi = FF(iat, 2);
        set(dGr, Form_Factor_Slot(1), 1.0f);
        set(dGi, Form_Factor_Slot(2), 1.0f);
        return;
    }
    if (key >= 9) {  // the refinable magnetic form factors carry no nuclear form factor
        Gr = 1.0f;
        return;
    }
    if (key == 7) {  // SPHE
        const double x = static_cast<double>(Q) * FF(iat, 1);
        // FF3 is cut to an integer, so 1.9 still selects kind 1. Values that give neither 1 nor 2
        // end with Gr = 1.
        const int kind = static_cast<int>(FF(iat, 3));
        double phi = 1.0, dphi = 0.0;
        if (kind == 1) {
            Sphere_Amplitude(x, phi, dphi);
        } else if (kind == 2) {
            Sphere_Amplitude_2(x, phi, dphi);
        } else {
            Gr = 1.0f;
            return;
        }
        Gr = FF(iat, 2) * static_cast<float>(phi);
        if (dGr) {
            (*dGr)[Form_Factor_Slot(2)] = static_cast<float>(phi);
            (*dGr)[Form_Factor_Slot(1)] = static_cast<float>(FF(iat, 2) * Q * dphi);
        }
        return;
    }
    // Oriented shapes, set up once for each calculation of the model.
    if (Run_Controls.Current_Cycle != cached_cycle ||
        Run_Controls.Model_Calculation != cached_calculation) {
        // Every entry is dropped, since the parameters of any object may have changed; each is
        // rebuilt when its atom next comes up.
        for (Oriented_Object& o : objects) o.set_up = false;
        cached_cycle = Run_Controls.Current_Cycle;
        cached_calculation = Run_Controls.Model_Calculation;
    }
    if (iat < 1 || iat > Max_Oriented_Objects || !objects[iat].set_up) List_Object_Setup(iat);
    const Oriented_Object& o = objects[iat];
    // BL_M takes the indices to Cartesian axes and o.R takes those into the object's frame. Only
    // the direction of w matters below, because the length of the scattering vector comes from s2.
    const Vec3 v = Mat_Vec(Phase_Flags.Phase_Cell(iph).BL_M, hp);
    const Vec3 w = Mat_Vec(o.R, v);
    const float wn = std::sqrt(w(1) * w(1) + w(2) * w(2) + w(3) * w(3));
    const float theta =
        Q > 1.0e-8f && wn > 0.0f ? quarnel::Arccos_Deg(w(3) / wn) * (Pi / 180.0f) : 0.0f;
    float phi;
    if (std::abs(w(1)) > 1.0e-8f) {
        // atan covers only half a turn, so pi is added for negative w(1). For w = (-1, -1, 0),
        // atan(1) = 45 degrees becomes 225, the right quadrant.
        phi = std::atan(w(2) / w(1));
        if (w(1) < 0.0f) phi += Pi;
    } else {
        phi = w(2) > 0.0f ? 0.5f * Pi : -0.5f * Pi;
    }
    std::array<float, 3> dtheta{}, dphi{};
    const float st = std::sin(theta);
    const float rho2 = w(1) * w(1) + w(2) * w(2);
    for (int k = 0; k < 3; ++k) {
        const Vec3 dw = Mat_Vec(o.dR[k], v);
        // A rotation keeps wn, so cos theta = w(3) / wn gives this quotient. On the object's axis
        // the angles have no usable derivative and the entries stay 0.
        if (wn > 0.0f && std::abs(st) > 1.0e-6f) dtheta[k] = -dw(3) / (wn * st);
        if (rho2 > 1.0e-16f) dphi[k] = (w(1) * dw(2) - w(2) * dw(1)) / rho2;
    }
    // A zero flag makes the kernel skip its derivatives and leave d at 0, while Gr is computed
    // either way.
    const int flag = std::abs(Run_Controls.Cry) >= 2 ? 0 : Run_Controls.Num_Refined_Params;
    std::array<float, 13> d{};
    Calc_Shape_Form_Factor(typ, o.ff, Q, theta, phi, dtheta, dphi, flag, Gr, d);
    if (!wanted) return;
    // The form-factor parameter of each derivative of the shape.
    constexpr auto ff = Form_Factor_Slot;
    static constexpr std::array<int, 13> slot_of = {
        0, ff(8), ff(9), ff(10), ff(1), ff(2), ff(3), ff(4), ff(5), ff(6), ff(11), ff(12), ff(13)};
    // Entry 10, for instance, is the derivative by FF11 and goes to slot 18 + 11 = 29, provided
    // that slot is refined.
    for (int i = 1; i <= 12; ++i) set(dGr, slot_of[i], d[i]);
}

}  // namespace engine
