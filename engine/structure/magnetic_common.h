#pragma once
// What the magnetic structure factors share: the optional arguments of the single-crystal
// callers, the propagation-vector factors, the operators and moment rotations of a call, the
// cell in the pattern, the intensity |F_perp|^2 and its derivatives by the components of F.

#include <array>
#include <complex>
#include <optional>

#include "engine/storage/data_model.h"
#include "numerics/array.h"

namespace engine {

// Arguments 11 to 15 of the magnetic structure-factor routines (the single-crystal, twin and
// domain callers): the sign of the imaginary moments reversed; an integer matrix N (by columns)
// with its translation t; the kind of N ('T': a twin law on the indices; any other value or
// none: N acts on the moments, and with t on the positions); the propagation-vector number of
// the reflection (IHKL of the reflection when absent).
struct Magnetic_SF_Options {
    bool reverse_imaginary = false;
    std::optional<quarnel::IMat3> domain;
    std::optional<quarnel::Vec3> translation;
    std::optional<char> domain_kind;
    std::optional<int> kvector;
};

// The magnetic scattering constant per Bohr magneton, and its half for the centric phases of
// kinds 10 and 15.
constexpr double Magnetic_Scattering_Constant = 0.26954200863838196;
constexpr double Magnetic_Scattering_Constant_Centric = 0.13477100431919098;

}  // namespace engine

namespace engine::mag {

using Complex = std::complex<float>;
using CVec3 = std::array<Complex, 3>;
using RVec3 = std::array<float, 3>;
using RMat3 = std::array<std::array<float, 3>, 3>;  // (row, column)

// The cell of the phase in the pattern: lengths and the cosines of the angles. Falls back on the
// phase's own cell when the pattern's copy is not filled.
struct Cell_In_Pattern {
    RVec3 abc{};
    float cos_alpha = 0.0f, cos_beta = 0.0f, cos_gamma = 0.0f;
};
Cell_In_Pattern Pattern_Cell(int iph, int ipat);

// The factors of the reflection's propagation vector kv: H, the sign s_k.
struct K_Factors {
    int kv = 0;
    float H = 1.0f;
    float sk = -1.0f;
};
K_Factors Propagation_Factors(int iph, int kv);

// The propagation-vector number of a call.
int Call_Kvector(int iref, int ipat, const Magnetic_SF_Options& opt);

// The reflection vector of a call: h, or N^T h for a twin law on the indices.
quarnel::Vec3 Call_Indices(const quarnel::Vec3& h, const Magnetic_SF_Options& opt);
// Whether N acts on the moments (the moment rotations become Q N).
bool Domain_On_Moments(const Magnetic_SF_Options& opt);

// The Cen of a call: a phase of kind 10 or 15 whose centre of symmetry carries time reversal -1
// is acentric.
int Call_Cen(int iph, int Nsym, int Cen);

// The operators of a call: h_g = R_g^T h' and tau_g = t_g . h' (operator 1 the identity).
struct Call_Operators {
    int count = 0;
    float h[3][N_EQ];
    float tau[N_EQ];
};
void Fill_Call_Operators(int iph, int Nsym, const quarnel::Vec3& hp, Call_Operators& ops);

// The moment rotation of operator g in magnetic set s: sign(c) x reference rotation |c|,
// c = Mag_Op_Rotation(iph, s, g) (the zero matrix for a code outside the reference list), times
// N when N acts on the moments.
RMat3 Moment_Rotation(int iph, int s, int g, const Magnetic_SF_Options& opt);

// Whether the atom belongs to the reflection's propagation vector kv.
bool Atom_Takes_Part(int iph, int iat, int kv);

// The reference rotation of a signed code as reals (zero matrix outside 1..36).
RMat3 Reference_Rotation(int code);

// The anisotropic factor of the betas (slots 13-18) at rotated indices h.
float Aniso_Factor(const float beta[6], float h1, float h2, float h3);

// The scale of an atom: constant x exp(-Biso s2) x Occ x f, in double and rounded; the constant
// is halved for the centric phases of kinds 10 and 15.
float Atom_Scale(int iph, int Cen, float biso, float s2, float occ, float f);

// |F|^2 - 0.25 (q.F)^2 / s2 for the real (and, when acentric, imaginary) parts of F, and the
// derivatives by the real (dX) and imaginary (dY) components.
float Perp_Intensity(const CVec3& F, const quarnel::Vec3& hp, float s2, const Cell_In_Pattern& cell,
                     bool acentric, RVec3* dX = nullptr, RVec3* dY = nullptr);

// Stores n x F into Mhv of the reflection when Mhv is allocated.
void Store_Mhv(int iph, int iref, const CVec3& F);

// Sum over c of dX_c Re(dF_c) + dY_c Im(dF_c).
inline float Contract(const RVec3& dX, const RVec3& dY, const CVec3& dF, bool acentric) {
    float d = 0.0f;
    for (int c = 0; c < 3; ++c) {
        d += dX[c] * dF[c].real();
        if (acentric) d += dY[c] * dF[c].imag();
    }
    return d;
}

inline RVec3 Mat_Vec(const RMat3& m, const RVec3& v) {
    RVec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

// Cell-axis components of a Cartesian moment: diag(a, b, c) Orth_Cr_cel v.
RVec3 Cell_Axis_Components(int iph, const Cell_In_Pattern& cell, const RVec3& v);

// Removes the integer part of the refined magnetic phases (slot `slot`) of the phase's atoms.
void Reduce_Magnetic_Phases(int Nat, int offset, int slot);

}  // namespace engine::mag
