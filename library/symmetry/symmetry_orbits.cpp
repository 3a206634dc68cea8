/*
 * Applies the operators of a space group to a position and collects the distinct images, the
 * operators that leave it in place, or the split of the images under a subgroup. Orbits come from
 * one routine that compares each reduced image with the points kept so far, modulo a lattice; the
 * multiplicity count runs the same search on its own list. The stabiliser search works on
 * unreduced images instead, because it reports the exact translation. The math tolerance is shared
 * state that the multiplicity count changes and then resets, so a caller's own setting does not
 * survive that call.
 */
#include "symmetry/symmetry_orbits.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_lattice.h"

namespace quarnel {

namespace {

constexpr float Multiplicity_Tolerance = 0.001f;
constexpr float Stabilizer_Tolerance = 0.0004f;

// The operators that can be read: a record whose list is shorter than its Multiplicity is not
// read past its end.
int Operator_Count(const SpaceGroup_Record& Spg) {
    return std::max(0, std::min<int>(Spg.Multiplicity, Spg.Operators.extent()));
}

Vec3 Reduced_Image(const SpaceGroup_Record& Spg, int k, const Vec3& X) {
    return Reduce_To_Unit_Cell(Apply_Operator(Spg.Operators(k), X));
}

Vec3 Difference(const Vec3& a, const Vec3& b) {
    Vec3 d;
    for (int i = 1; i <= 3; ++i) d(i) = a(i) - b(i);
    return d;
}

// The first of the points 1 to n that is the same position as p for every letter given, or 0.
int Find_Same_Position(const Array<Vec3, 1>& points, int n, const Vec3& p, std::string_view first,
                       std::string_view second) {
    for (int j = 1; j <= n; ++j) {
        const Vec3 d = Difference(points(j), p);
        if (Test_Lattice_Vector(d, first) && Test_Lattice_Vector(d, second)) return j;
    }
    return 0;
}

template <class T>
void Ensure_Capacity(Array<T, 1>& a, int n) {
    if (a.extent() < n) a.resize(n);
}

// The orbit of X under all operators, repeats judged by both letters.
void Build_Orbit(const Vec3& X, const SpaceGroup_Record& Spg, std::string_view first,
                 std::string_view second, int& Mult, Array<Vec3, 1>& Orbit,
                 Array<int, 1>* Op_Index) {
    const int n = Operator_Count(Spg);
    Ensure_Capacity(Orbit, std::max(n, 1));
    if (Op_Index) Ensure_Capacity(*Op_Index, std::max(n, 1));
    Mult = 1;
    Orbit(1) = X;
    if (Op_Index) (*Op_Index)(1) = 1;
    // Operator 1 is taken to be the identity, already entered as X itself. Each further operator
    // adds one point at most, so Mult stays within the capacity reserved above.
    for (int k = 2; k <= n; ++k) {
        const Vec3 image = Reduced_Image(Spg, k, X);
        if (Find_Same_Position(Orbit, Mult, image, first, second) > 0) continue;
        ++Mult;
        Orbit(Mult) = image;
        if (Op_Index) (*Op_Index)(Mult) = k;
    }
}

}  // namespace

int Calc_Site_Multiplicity(const Vec3& X, const SpaceGroup_Record& Spg) {
    Set_Math_Tolerance(Multiplicity_Tolerance);
    const int n = Operator_Count(Spg);
    Array<Vec3, 1> positions(std::max(n, 1));
    int count = 1;
    positions(1) = X;
    for (int k = 2; k <= n; ++k) {
        const Vec3 image = Reduced_Image(Spg, k, X);
        if (Find_Same_Position(positions, count, image, Spg.Lattice_Type, Spg.Lattice_Type) == 0)
            positions(++count) = image;
    }
    Reset_Math_Tolerance();
    return count * Spg.Num_Lattice_Points;
}

float Calc_Site_Occupancy_Factor(const Vec3& X, const SpaceGroup_Record& Spg) {
    const int m = Calc_Site_Multiplicity(X, Spg);
    if (Spg.Multiplicity <= 0) return 0.0f;
    return static_cast<float>(m) / static_cast<float>(Spg.Multiplicity);
}

void Generate_Orbit(const Vec3& X, const SpaceGroup_Record& Spg, int& Mult, Array<Vec3, 1>& Orbit,
                    Array<int, 1>* Op_Index, std::optional<bool> Drop_Centring,
                    std::optional<bool> Shift_Origin) {
    const std::string_view letter =
        Drop_Centring.has_value() ? std::string_view(Spg.Lattice_Type) : std::string_view("P");
    Build_Orbit(X, Spg, Spg.Lattice_Type, letter, Mult, Orbit, Op_Index);
    if (!Shift_Origin.has_value()) return;
    // Reduced images move from [0, 1) to [-0.5, 0.5), so 0.75 becomes -0.25. The first point was
    // never reduced, so a component of 1.75 only comes down to 0.75.
    for (int k = 1; k <= Mult; ++k)
        for (int i = 1; i <= 3; ++i)
            if (Orbit(k)(i) >= 0.5f) Orbit(k)(i) -= 1.0f;
}

void Find_Site_Stabilizer(const Vec3& X, const SpaceGroup_Record& Spg, int& Order,
                          Array<int, 1>& Stab_Ops, Array<Vec3, 1>& Stab_Latt) {
    const int n = Operator_Count(Spg);
    Ensure_Capacity(Stab_Ops, std::max(n, 1));
    Ensure_Capacity(Stab_Latt, std::max(n, 1));
    // Zeros left after the last entry let this list be passed to Split_Orbit_Subgroup, which stops
    // at the first 0.
    Stab_Ops.fill(0);
    Stab_Latt.fill(Vec3{});
    Order = 1;
    Stab_Ops(1) = 1;
    for (int l1 = -1; l1 <= 1; ++l1)
        for (int l2 = -1; l2 <= 1; ++l2)
            for (int l3 = -1; l3 <= 1; ++l3) {
                const Vec3 L{
                    {static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)}};
                for (int m = 2; m <= n; ++m) {
                    // The image is not reduced, so L is the translation that carries it back onto
                    // X: for X = (0.5, 0, 0) and the operator -x,-y,-z the image is (-0.5, 0, 0),
                    // and L = (1, 0, 0) matches.
                    const Vec3 image = Apply_Operator(Spg.Operators(m), X);
                    float distance = 0.0f;
                    for (int i = 1; i <= 3; ++i) distance += std::abs(image(i) + L(i) - X(i));
                    if (distance > Stabilizer_Tolerance) continue;
                    // Each operator fixes X for one translation at most, so only a record that
                    // lists an operator twice could fill the list; it then stops there.
                    if (Order >= Stab_Ops.extent()) return;
                    ++Order;
                    Stab_Ops(Order) = m;
                    Stab_Latt(Order) = L;
                }
            }
}

void Split_Orbit_Subgroup(const Vec3& X, const SpaceGroup_Record& Spg, const Array<int, 1>& Sub_Ops,
                          int& Mult, Array<Vec3, 1>& Orbit, Array<int, 1>& Sub_Orbit,
                          std::optional<bool> Keep_Centring) {
    const std::string_view letter =
        Keep_Centring.has_value() ? std::string_view("P") : std::string_view(Spg.Lattice_Type);
    Build_Orbit(X, Spg, letter, letter, Mult, Orbit, nullptr);
    const int n = Operator_Count(Spg);
    Ensure_Capacity(Sub_Orbit, std::max(n, 1));
    // A 0 marks a point not yet assigned to a sub-orbit; both the outer and the inner loop rely on
    // it.
    Sub_Orbit.fill(0);
    const int listed = std::min(n, Sub_Ops.extent());
    int current = 1;
    for (int p = 1; p <= Mult; ++p) {
        if (Sub_Orbit(p) != 0) continue;
        // Applying the listed operators to the first unassigned point gathers its sub-orbit, and
        // the identity among them guarantees that p itself is labelled. With four points and a
        // subgroup that pairs 1 with 3 and 2 with 4, the result is 1, 2, 1, 2.
        for (int e = 1; e <= listed; ++e) {
            const int u = Sub_Ops(Sub_Ops.lbound() + e - 1);
            if (u == 0) break;
            if (u < 1 || u > n) continue;
            const Vec3 image = Reduced_Image(Spg, u, Orbit(p));
            for (int j = 1; j <= Mult; ++j) {
                if (Sub_Orbit(j) != 0) continue;
                const Vec3 d = Difference(Orbit(j), image);
                if (Test_Lattice_Vector(d, letter)) {
                    Sub_Orbit(j) = current;
                    break;
                }
            }
        }
        ++current;
    }
}

}  // namespace quarnel
