// Pieces shared by the sources of the structure-factor module.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel::sf_detail {

// Below this (sin theta / lambda)^2 the Mott-Bethe quotient takes its limit.
constexpr float Smallest_S2 = 1.0e-12f;

// A table set-up's reading of a radiation or mode text: leading blanks off, the first three
// characters in capitals; "XRA" when there is none.
std::string Table_Mode(std::optional<std::string_view> mode);
std::string Padded(std::string_view text, std::size_t length);

int Num_Ops(const SpaceGroup_Record& group);
// 2 for a centre of symmetry at the origin, times the lattice points when there are several.
float Centring_Factor(const SpaceGroup_Record& group);

// Each atom's row of the X-ray table (0 when its scattering symbol is in none) and its species,
// the place of that row among the distinct rows (1 up, 0 without a row); the distinct rows in
// order of first occurrence with their first atoms; the lower-cased symbol of the last atom
// without a row.
struct Species_Search {
    std::vector<int> Row;      // by atom number; entry 0 unused
    std::vector<int> Species;  // by atom number; entry 0 unused
    std::vector<int> Distinct;
    std::vector<int> First_Atom;
    std::string Missing;
};
// Reads the X-ray table, which the caller has loaded.
Species_Search Search_Xray_Species(const Atom_List_Record& atoms);

// f' and f'' of each atom's element at the tube line nearest to lambda.
void Set_Dispersion(const Atom_List_Record& atoms, float lambda, Array<float, 1>& fp,
                    Array<float, 1>& fpp);

// 0.023934 ((Z - c) - fp - sum a exp(-b s2)) / s2, the electron form factor; a and b point to
// four values each.
float Mott_Bethe(float z, const float* a, const float* b, float c, float fp, float s2);

// The phase of a + ib in degrees, 0 to 360. The library's arc tangent costs a third of a
// one-atom update; this one is branch-free and in line: the octant reduction to t = min/max in
// [0, 1], t above tan(pi/8) moved by pi/4, and an odd polynomial on [-tan(pi/8), tan(pi/8)]
// (relative error below 2e-7, as a float's rounding).
inline float Phase_Degrees(float b, float a) {
    constexpr float Pi = 3.14159265f;
    const float ax = std::fabs(a), ay = std::fabs(b);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    const float t = hi > 0.0f ? lo / hi : 0.0f;
    const bool shifted = t > 0.41421356f;
    const float x = shifted ? (t - 1.0f) / (t + 1.0f) : t;
    const float z = x * x;
    float r = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z -
               3.33329491539e-1f) *
                  z * x +
              x;
    if (shifted) r += 0.25f * Pi;
    if (ay > ax) r = 0.5f * Pi - r;
    if (a < 0.0f) r = Pi - r;
    float phase = r * 57.2957795f;
    if (b < 0.0f && phase > 0.0f) phase = 360.0f - phase;
    return phase;
}

// A table routine called on its own finds its tables at the sizes of this list: tables of another
// list are replaced by zeros of the right sizes.
void Fit_Table(Array<float, 1>& table, int n);
template <class T>
void Fit_Table(Array<T, 2>& table, int rows, int cols) {
    if (table.rows() != rows || table.cols() != cols || !table.allocated())
        table.resize(std::max(rows, 0), std::max(cols, 0));
}

bool Is_Aniso(const Atom_Record& atom);

// The anisotropic factor exp(-h' beta h) of an atom at the rotated indices h (integer or real).
template <class V>
float Aniso_Factor(const Atom_Record& atom, const V& h) {
    const float h1 = static_cast<float>(h(1)), h2 = static_cast<float>(h(2)),
                h3 = static_cast<float>(h(3));
    const Vec<float, 6>& b = atom.Aniso;
    return std::exp(-(b(1) * h1 * h1 + b(2) * h2 * h2 + b(3) * h3 * h3 + 2.0f * b(4) * h1 * h2 +
                      2.0f * b(5) * h1 * h3 + 2.0f * b(6) * h2 * h3));
}

// The phase h . x + shift in cycles, whose sine and cosine lanes::sin_cos_cycles gives.
template <class V>
float Phase_Cycles(const V& h, const Vec3& x, float shift) {
    return static_cast<float>(h(1)) * x(1) + static_cast<float>(h(2)) * x(2) +
           static_cast<float>(h(3)) * x(3) + shift;
}

void Write_Xray_Heading(int unit);
void Write_Missed_Lambda(int unit);
void Write_Species_Count(int unit, int n);
void Write_Xray_Coefficients(int unit, const Atom_List_Record& atoms, const Species_Search& found,
                             const Array<float, 1>& fp, const Array<float, 1>& fpp);
void Write_Electron_Listing(int unit, const Atom_List_Record& atoms, const Species_Search& found);

}  // namespace quarnel::sf_detail
