/*
 * Computes the complex scattering of one atom described by a sum of angular harmonics, each
 * weighted by the spherical Bessel function of its order. The species supplies the ordinary form
 * factor, the SASH record the harmonics and local axes, and the atom's slots the radius,
 * population and coefficients. One sum, S, gives the value and a second, dS, its slope in the
 * Bessel argument, so the derivatives reuse what the value already needed.
 */
#include "engine/structure/sash_form_factor.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "crystal/reflection_records.h"
#include "engine/storage/data_model.h"
#include "engine/structure/structure_common.h"
#include "numerics/fixed_text.h"
#include "numerics/harmonics.h"

namespace engine {

namespace {

constexpr int Max_Bessel_Order = 19;
constexpr double Four_Pi = 12.566370614359172;
constexpr double Two_Sqrt_Pi = 3.544907701811032;

// i^l
std::complex<double> I_Power(int l) {
    // The second modulo brings a negative remainder into 0 .. 3: l = -1 gives -1, then 3, hence
    // -i.
    switch (((l % 4) + 4) % 4) {
        case 0:
            return {1.0, 0.0};
        case 1:
            return {0.0, 1.0};
        case 2:
            return {-1.0, 0.0};
        default:
            return {0.0, -1.0};
    }
}

}  // namespace

void Calc_SASH_Form_Factor(int ipat, int iph, int sp, int iat, float s2, const quarnel::Vec3& hp,
                           float& Gr, float& Gi, Slot_Derivs* dGr, Slot_Derivs* dGi) {
    // These values stand on the early returns below: an atom without a usable record, species or
    // term list scatters as 1 + 0i with zero derivatives.
    Gr = 1.0f;
    Gi = 0.0f;
    if (dGr) dGr->fill(0.0f);
    if (dGi) dGi->fill(0.0f);
    const int rec = Atom_Arrays.Spc(iat);
    const int species = std::abs(sp);
    if (rec < 1 || rec > Max_SASH_Records || !sf::Species_In_Table(species)) return;
    const int count = std::clamp(Atom_Arrays.SASH_Count(rec), 0, Max_SASH_Terms);
    if (count < 1) return;

    float f =
        sf::Gaussian_Form_Factor(species, ipat, s2) + Pattern_Block.Scatt_Value1(species, ipat);
    const float fpp = Pattern_Block.Scatt_Value2(species, ipat);
    // For electrons the X-ray factor, f' included, is converted here; value 11 of the species is
    // its Z.
    if (std::abs(Pattern_Block.Jtyp(iph, ipat)) == 4) {
        f = sf::Mott_Bethe(sf::Species_Value(11, species, ipat), f, s2);
    }
    // With s2 = 0.01, s is 0.1 and Q is about 1.257; a radius of 2 then gives x of about 2.513.
    const double Q = Four_Pi * std::sqrt(static_cast<double>(s2));
    const double x = Atom_Arrays.xl(iat, sash_slot::Radius) * Q;
    const double p20 = Atom_Arrays.xl(iat, sash_slot::P20);
    const std::complex<double> F(Two_Sqrt_Pi * f, Two_Sqrt_Pi * fpp);  // per unit P20

    const quarnel::Vec3 u = quarnel::Calc_Unit_Scattering_Vector(hp, Phase_Flags.Phase_Cell(iph));
    quarnel::Vec3 up;
    for (int i = 1; i <= 3; ++i) {
        // Turns the unit scattering vector into the local axes of the record, in which its
        // harmonics are defined.
        up(i) = Atom_Arrays.SASH_Matrix(i, 1, rec) * u(1) +
                Atom_Arrays.SASH_Matrix(i, 2, rec) * u(2) +
                Atom_Arrays.SASH_Matrix(i, 3, rec) * u(3);
    }
    const bool ylmp = quarnel::Same_Text(Atom_Arrays.SASH_Type(rec), "ylmp");
    double Y[Max_SASH_Terms];
    int l_of[Max_SASH_Terms];
    int lmax = 0;
    for (int i = 0; i < count; ++i) {
        // The order indexes the Bessel arrays below, whose bounds end at 19, so it is forced into
        // their range.
        const int l = std::clamp(Atom_Arrays.SASH_Terms(1, i + 1, rec), 0, Max_Bessel_Order);
        const int m = Atom_Arrays.SASH_Terms(2, i + 1, rec);
        l_of[i] = l;
        lmax = std::max(lmax, l);
        Y[i] = ylmp ? quarnel::Calc_Real_Harmonic(l, m, Atom_Arrays.SASH_Terms(3, i + 1, rec), up)
                    : quarnel::Calc_Cubic_Harmonic(l, m, up);
    }
    static quarnel::Array<double, 1> jl{
        std::array<quarnel::Bounds, 1>{quarnel::Bounds{0, Max_Bessel_Order}}};
    static quarnel::Array<double, 1> djl{
        std::array<quarnel::Bounds, 1>{quarnel::Bounds{0, Max_Bessel_Order}}};
    int last = 0;
    quarnel::Spherical_Bessel_J(lmax, x, last, jl, djl);
    // The Bessel routine reports in last the highest order it delivered; higher orders count as
    // zero instead of reading values left by an earlier call.
    const auto bessel = [&](const quarnel::Array<double, 1>& a, int l) {
        return l <= last ? a(l) : 0.0;
    };

    std::complex<double> S = 0.0, dS = 0.0;
    for (int i = 0; i < count; ++i) {
        const double c = Atom_Arrays.xl(iat, sash_slot::Coefficient_Slot(i + 1));
        S += c * Y[i] * bessel(jl, l_of[i]) * I_Power(l_of[i]);
        dS += c * Y[i] * bessel(djl, l_of[i]) * I_Power(l_of[i]);
    }
    const std::complex<double> G = p20 * F * S;
    Gr = static_cast<float>(G.real());
    Gi = static_cast<float>(G.imag());
    if (!dGr || !dGi || !sf::Derivatives_Wanted(iph)) return;
    const auto put = [&](int slot, std::complex<double> v) {
        // A slot with no parameter number is not refined, so its derivative stays at the zero set
        // on entry.
        if (Atom_Arrays.xl_Number(iat, slot) == 0) return;
        (*dGr)[slot] = static_cast<float>(v.real());
        (*dGi)[slot] = static_cast<float>(v.imag());
    };
    // The chain rule gives the factor Q, since x = R Q and dS is the slope in x.
    put(sash_slot::Radius, Q * p20 * F * dS);
    put(sash_slot::P20, F * S);
    for (int i = 0; i < count; ++i) {
        put(sash_slot::Coefficient_Slot(i + 1),
            p20 * F * Y[i] * bessel(jl, l_of[i]) * I_Power(l_of[i]));
    }
}

}  // namespace engine
