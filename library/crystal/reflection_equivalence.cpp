#include "crystal/reflection_equivalence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

namespace quarnel {

namespace {

// The arithmetic of the images: 64 bits for integer indices, so that no index of an int, not
// even the smallest, overflows when it is turned or negated; single precision for real ones.
template <class T>
using Wide = std::conditional_t<std::is_integral_v<T>, long long, T>;

// h R (accumulated in single precision for real indices) and index equality, as
// Rotate_Reflection and Is_Same_Reflection of the records module give them, written here so
// that the multiplicity loop of the generators compiles without calls.
template <class T>
Vec<Wide<T>, 3> Row_Times(const Vec<T, 3>& h, const IMat3& r) {
    using W = Wide<T>;
    Vec<W, 3> k;
    for (int j = 1; j <= 3; ++j)
        k(j) = (static_cast<W>(h(1)) * static_cast<W>(r(1, j)) +
                static_cast<W>(h(2)) * static_cast<W>(r(2, j))) +
               static_cast<W>(h(3)) * static_cast<W>(r(3, j));
    return k;
}

template <class T>
Vec<Wide<T>, 3> Widened(const Vec<T, 3>& h) {
    using W = Wide<T>;
    return Vec<W, 3>{{static_cast<W>(h(1)), static_cast<W>(h(2)), static_cast<W>(h(3))}};
}

template <class W>
Vec<W, 3> Negated(const Vec<W, 3>& h) {
    return Vec<W, 3>{{-h(1), -h(2), -h(3)}};
}

// An image taken back to the type of the indices. Images of integer indices beyond the range
// of an int (only indices beyond a third of that range can have
// them) end at its limits.
template <class T>
Vec<T, 3> Narrowed(const Vec<Wide<T>, 3>& k) {
    if constexpr (std::is_integral_v<T>) {
        constexpr long long lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
        return Vec<T, 3>{{static_cast<T>(std::clamp(k(1), lo, hi)),
                          static_cast<T>(std::clamp(k(2), lo, hi)),
                          static_cast<T>(std::clamp(k(3), lo, hi))}};
    } else {
        return k;
    }
}

bool Same_Indices(const Vec<long long, 3>& a, const Vec<long long, 3>& b) {
    return a(1) == b(1) && a(2) == b(2) && a(3) == b(3);
}

bool Same_Indices(const Vec3& a, const Vec3& b) {
    for (int j = 1; j <= 3; ++j)
        if (std::abs(a(j) - b(j)) > Reflection_Index_Tolerance) return false;
    return true;
}

template <class T>
float Phase_Of(const Vec<T, 3>& h, const Vec3& t) {
    return (static_cast<float>(h(1)) * t(1) + static_cast<float>(h(2)) * t(2)) +
           static_cast<float>(h(3)) * t(3);
}

// Whether the phase, in turns, is an integer within the tolerance.
bool Is_Integral_Phase(float p) {
    return std::abs(p - std::round(p)) <= Reflection_Index_Tolerance;
}

int Reduced_Count(const SpaceGroup_Record& spg) {
    return std::clamp(spg.Num_Reduced_Ops, 0, spg.Operators.size());
}

// Fills list with the distinct images of h under the reduced operators, h first; with
// merge_negatives an image whose negative is already listed is left out.
template <class T>
void Distinct_Images(const Vec<T, 3>& h, const SpaceGroup_Record& spg, bool merge_negatives,
                     std::vector<Vec<T, 3>>& list) {
    list.assign(1, h);
    const int n = Reduced_Count(spg);
    for (int i = 2; i <= n; ++i) {
        const Vec<Wide<T>, 3> k = Row_Times(h, spg.Operators(i).Rotation);
        const Vec<Wide<T>, 3> minus = Negated(k);
        const bool listed = std::any_of(list.begin(), list.end(), [&](const Vec<T, 3>& m) {
            return Same_Indices(Widened(m), k) ||
                   (merge_negatives && Same_Indices(Widened(m), minus));
        });
        if (!listed) list.push_back(Narrowed<T>(k));
    }
}

// A centric group holds the inversion whatever the origin: the products of the reduced operators
// with it, which follow them in the list, count as well.
template <class T>
bool Equivalent(const Vec<T, 3>& h1, const Vec<T, 3>& h2, const SpaceGroup_Record& spg,
                std::optional<bool> friedel) {
    const int c = spg.Centring == 1 ? 1 : 2;
    const int n = std::min(c * Reduced_Count(spg), spg.Operators.size());
    const bool with_friedel = friedel.value_or(false);
    const Vec<Wide<T>, 3> plus = Widened(h2);
    const Vec<Wide<T>, 3> minus = Negated(plus);
    for (int i = 1; i <= n; ++i) {
        const Vec<Wide<T>, 3> k = Row_Times(h1, spg.Operators(i).Rotation);
        if (Same_Indices(k, plus) || (with_friedel && Same_Indices(k, minus))) return true;
    }
    return false;
}

// Whether the reflections come in pairs h, -h: by Friedel's law, or because the group holds the
// inversion, wherever its centre lies (translations play no part in the images h R).
bool Doubles(const SpaceGroup_Record& spg, bool friedel) {
    return friedel || spg.Centring != 1;
}

// The number of distinct images h R under the rotations of the group, and with Friedel's law
// the number of reflections equivalent under the Laue group: the images of the reduced
// operators merged with their negatives and doubled, or, for an acentric group without
// Friedel's law, the images themselves.
template <class T>
int Multiplicity(const Vec<T, 3>& h, const SpaceGroup_Record& spg, bool friedel) {
    // The generators call this for every reflection: reuse one scratch list per thread.
    thread_local std::vector<Vec<T, 3>> list;
    const bool doubled = Doubles(spg, friedel);
    Distinct_Images(h, spg, doubled, list);
    const int n = static_cast<int>(list.size());
    return doubled ? 2 * n : n;
}

template <class T>
void Equivalents(const Vec<T, 3>& h, const SpaceGroup_Record& spg, bool friedel, int& n,
                 Array<T, 2>& out) {
    const int columns = 2 * std::max(Reduced_Count(spg), 1);
    if (out.rows() != 3 || out.cols() < columns) out.resize(3, columns);
    for (int j = 1; j <= columns; ++j)
        for (int i = 1; i <= 3; ++i) out(i, j) = T(0);
    const bool doubled = Doubles(spg, friedel);
    std::vector<Vec<T, 3>> list;
    Distinct_Images(h, spg, doubled, list);
    n = static_cast<int>(list.size());
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= 3; ++i) {
            out(i, j) = list[j - 1](i);
            if (doubled) out(i, n + j) = Narrowed<T>(Negated(Widened(list[j - 1])))(i);
        }
    if (doubled) n *= 2;
}

template <class T>
void Transform_Phase(const Vec<T, 3>& h, float phase, const Sym_Operator_Record& op, Vec<T, 3>& k,
                     float& new_phase) {
    k = Narrowed<T>(Row_Times(h, op.Rotation));
    double shift = 0.0;
    for (int i = 1; i <= 3; ++i)
        shift += static_cast<double>(h(i)) * static_cast<double>(op.Translation(i));
    new_phase = static_cast<float>(std::fmod(phase - 360.0 * shift + 3600.0, 360.0));
}

}  // namespace

bool Is_Reflection_Absent_Real(const Vec3& h, const SpaceGroup_Record& Spg) {
    const int n = std::min(Spg.Multiplicity, Spg.Operators.size());
    for (int i = 1; i <= n; ++i) {
        const Sym_Operator_Record& op = Spg.Operators(i);
        if (!Same_Indices(Row_Times(h, op.Rotation), h)) continue;
        if (!Is_Integral_Phase(Phase_Of(h, op.Translation))) return true;
    }
    return false;
}

bool Is_Lattice_Absent(const IVec3& h, const Lattice_Centring_Record& Lattice) {
    if (!Lattice.Is_Set || Lattice.Count <= 0 || Lattice.Vectors.rows() < 3) return false;
    const bool with_signs = Lattice.Vectors.rows() >= 4;
    const int n = std::min(Lattice.Count, Lattice.Vectors.cols());
    for (int j = 1; j <= n; ++j) {
        const Vec3 t{{Lattice.Vectors(1, j), Lattice.Vectors(2, j), Lattice.Vectors(3, j)}};
        const float p = Phase_Of(h, t);
        const bool time_reversed = with_signs && Lattice.Vectors(4, j) <= 0.0f;
        const bool absent =
            time_reversed ? Is_Integral_Phase(p) : std::fmod(std::round(2.0f * p), 2.0f) != 0.0f;
        if (absent) return true;
    }
    return false;
}

bool Are_Equivalent_Reflections(const IVec3& h1, const IVec3& h2, const SpaceGroup_Record& Spg,
                                std::optional<bool> Friedel) {
    return Equivalent(h1, h2, Spg, Friedel);
}

bool Are_Equivalent_Reflections_Real(const Vec3& h1, const Vec3& h2, const SpaceGroup_Record& Spg,
                                     std::optional<bool> Friedel) {
    return Equivalent(h1, h2, Spg, Friedel);
}

int Calc_Reflection_Multiplicity(const IVec3& h, const SpaceGroup_Record& Spg, bool Friedel) {
    return Multiplicity(h, Spg, Friedel);
}

int Calc_Reflection_Multiplicity_Real(const Vec3& h, const SpaceGroup_Record& Spg, bool Friedel) {
    return Multiplicity(h, Spg, Friedel);
}

void Get_Equivalent_Reflections(const IVec3& h, const SpaceGroup_Record& Spg, bool Friedel, int& N,
                                Array<int, 2>& List) {
    Equivalents(h, Spg, Friedel, N, List);
}

void Get_Equivalent_Reflections_Real(const Vec3& h, const SpaceGroup_Record& Spg, bool Friedel,
                                     int& N, Array<float, 2>& List) {
    Equivalents(h, Spg, Friedel, N, List);
}

void Transform_Reflection_Phase(const IVec3& h, float Phase, const Sym_Operator_Record& Op,
                                IVec3& K, float& New_Phase) {
    Transform_Phase(h, Phase, Op, K, New_Phase);
}

void Transform_Reflection_Phase_Real(const Vec3& h, float Phase, const Sym_Operator_Record& Op,
                                     Vec3& K, float& New_Phase) {
    Transform_Phase(h, Phase, Op, K, New_Phase);
}

}  // namespace quarnel
