/*
 * Finds the two-fold axes of a lattice and builds its conventional cell from them.
 * Search_Twofold_Axes looks for small-index lattice rows that are parallel to a reciprocal row
 * within a tolerance and stores them, sorted by length, in a record together with the lattice
 * vectors. Find_Conventional_Cell takes that record, chooses a branch by the number of axes and
 * lets it fill the three rows of a Conventional_Basis, which writes through to the caller's
 * matrix. The determinant of that matrix then tells the centring, and the cell is set up from the
 * rows.
 */
#include "crystal/cell_twofold.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/math_sort.h"

namespace quarnel {

using cell_detail::Column;
using cell_detail::Dot;
using cell_detail::Mat_Vec;
using cell_detail::Norm;

namespace {

Vec3 To_Real(const IVec3& v) {
    return {{static_cast<float>(v(1)), static_cast<float>(v(2)), static_cast<float>(v(3))}};
}

IVec3 Sum(const IVec3& a, const IVec3& b) {
    return {{a(1) + b(1), a(2) + b(2), a(3) + b(3)}};
}

IVec3 Negated(const IVec3& a) {
    return {{-a(1), -a(2), -a(3)}};
}

Vec3 Negated(const Vec3& a) {
    return {{-a(1), -a(2), -a(3)}};
}

// Cosine of the angle between two vectors, from their unit vectors.
float Cosine(const Vec3& u, const Vec3& v) {
    // Neither vector may be zero, as both are divided by their norms.
    const float nu = Norm(u), nv = Norm(v);
    Vec3 a = u, b = v;
    for (float& x : a) x /= nu;
    for (float& x : b) x /= nv;
    return Dot(a, b);
}

float Angle(const Vec3& u, const Vec3& v) {
    return Arccos_Deg(Cosine(u, v));
}

// The all-components-divisible-by-2-or-3 test of the centring translations.
bool Has_Common_Factor(const IVec3& v) {
    return !Are_Coprime(v, 3);
}

// One axis found by the search, before the sort.
struct Axis {
    // The axis as a Cartesian vector and as direct indices, the reciprocal indices found parallel
    // to it, the absolute product of both index sets (1 or 2), the angle between the two
    // directions in degrees, and the length of the vector.
    Vec3 cartesian;
    IVec3 direct;
    IVec3 reciprocal;
    int product;
    float angle;
    float length;
};

// The conventional basis under construction: rows of the matrix with their Cartesian vectors
// and lengths, and the tolerances of the tests.
class Conventional_Basis {
  public:
    // Keeps references to the record and to the caller's matrix, so both must outlive the object.
    // The sine of the tolerance is computed once for the perpendicularity test.
    Conventional_Basis(const Twofold_Axes_Record& tw, IMat3& trans, float length_tolerance)
        : tw_(tw),
          trans_(trans),
          tol_(tw.Tolerance),
          tol_len_(length_tolerance),
          s90_(Sin_Deg(tw.Tolerance)) {}

    // Row k (1 to 3) from axis i of the record.
    void Set_From_Axis(int k, int i) {
        Set(k, {{tw_.Direct_Indices(1, i), tw_.Direct_Indices(2, i), tw_.Direct_Indices(3, i)}},
            {{tw_.Cartesian_Axes(1, i), tw_.Cartesian_Axes(2, i), tw_.Cartesian_Axes(3, i)}},
            tw_.Lengths(i));
    }
    // The row, its Cartesian vector, its length and the row of the output matrix describe the same
    // vector and are changed only here, which keeps them in step. A branch that fails later leaves
    // the rows already set in the caller's matrix.
    void Set(int k, const IVec3& row, const Vec3& cart, float len) {
        row_[k - 1] = row;
        cart_[k - 1] = cart;
        len_[k - 1] = len;
        for (int j = 1; j <= 3; ++j) trans_(k, j) = row(j);
    }
    void Negate(int k) { Set(k, Negated(row_[k - 1]), Negated(cart_[k - 1]), len_[k - 1]); }

    const IVec3& Row(int k) const { return row_[k - 1]; }
    const Vec3& Cart(int k) const { return cart_[k - 1]; }

    Vec3 Lattice_Vector(const IVec3& d) const { return Mat_Vec(tw_.Cell_Vectors, To_Real(d)); }
    Vec3 Axis_Vector(int i) const {
        return {{tw_.Cartesian_Axes(1, i), tw_.Cartesian_Axes(2, i), tw_.Cartesian_Axes(3, i)}};
    }

    // Near 90 degrees the cosine equals the sine of the deviation, so this accepts angles within
    // the tolerance on either side: with 3 degrees the limit is 0.0523, or 87 to 93 degrees.
    bool Perpendicular(const Vec3& u, const Vec3& v) const { return std::abs(Cosine(u, v)) < s90_; }
    // The sense of the vectors counts: two axes that make 60 degrees make 120 once one of them is
    // reversed, so callers have to consider both values where it matters.
    bool Angle_Is(const Vec3& u, const Vec3& v, float x) const {
        return std::abs(Angle(u, v) - x) < tol_;
    }
    bool Lengths_Match(int i, int j) const {
        return std::abs(tw_.Lengths(i) - tw_.Lengths(j)) < tol_len_;
    }

    // The determinant made positive by changing the sign of row k when it is negative.
    int Positive_Determinant(int k) {
        // For integer rows on a primitive lattice the absolute determinant is the number of
        // lattice points in the new cell, which is why the branches read the centring from it.
        // Reversing one row changes only the sign; a zero is returned as it is.
        int det = Determinant_3x3(trans_);
        if (det < 0) {
            Negate(k);
            det = -det;
        }
        return det;
    }

    // Offers the direct vectors [i j k] (i, j from -3 to 3, k from 0 to 3, i outermost)
    // without common factor 2 or 3, with their Cartesian components, to `accept` until it
    // returns false.
    template <class Accept>
    void Scan_Perpendicular(Accept accept) const {
        // Perpendicularity is left to the callback; the scan itself only removes multiples. k
        // starts at 0 because a vector and its opposite give the same direction, but in the plane
        // k = 0 both can still be offered.
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                for (int k = 0; k <= 3; ++k) {
                    const IVec3 d{{i, j, k}};
                    if (!Are_Coprime(d, 3)) continue;
                    if (!accept(d, Lattice_Vector(d))) return;
                }
    }

    // The conventional cell from the three rows: lengths and angles between the vectors.
    bool Set_Up(Cell_Type& cell) const {
        const Vec3 len{{len_[0], len_[1], len_[2]}};
        // The order is alpha between b and c, beta between c and a, gamma between a and b, as the
        // cell set-up expects.
        const Vec3 ang{
            {Angle(cart_[1], cart_[2]), Angle(cart_[2], cart_[0]), Angle(cart_[0], cart_[1])}};
        Setup_Cell_Metrics(len, ang, cell);
        return !Metrics_Error;
    }

  private:
    const Twofold_Axes_Record& tw_;
    IMat3& trans_;
    float tol_, tol_len_, s90_;
    IVec3 row_[3]{};
    Vec3 cart_[3]{};
    float len_[3]{};
};

// Names the first centring whose translation (sum of rows) the lattice holds; empty when none.
struct Centring_Test {
    IVec3 sum;
    const char* text;
};

// The order of the tests decides when several sums would pass. An empty result makes the callers
// leave the message as it was.
std::string First_Centring(std::initializer_list<Centring_Test> tests) {
    for (const Centring_Test& t : tests)
        if (Has_Common_Factor(t.sum)) return t.text;
    return {};
}

// Result of a branch: whether it gave a basis, and whether the cell is to be set up.
struct Branch_Result {
    // The flags are separate because a branch can refuse its result and still have the cell set
    // up, as the monoclinic one does for a determinant of 3 or more.
    bool ok;
    bool set_up;
};

// The single axis becomes b. Lattice vectors perpendicular to it are collected, one per direction,
// and the two shortest become a and c.
Branch_Result Monoclinic(Conventional_Basis& cb, std::string& message) {
    cb.Set_From_Axis(2, 1);
    const Vec3 axis = cb.Cart(2);
    struct Candidate {
        IVec3 d;
        Vec3 t;
        float len;
    };
    std::vector<Candidate> held;
    constexpr std::size_t max_held = 42;
    cb.Scan_Perpendicular([&](const IVec3& d, const Vec3& t) {
        if (!cb.Perpendicular(t, axis)) return true;
        // Multiples and opposites of a held vector are skipped; otherwise the two shortest
        // candidates could lie on one line and span no plane.
        for (const Candidate& h : held)
            if (Are_Collinear(d, h.d, 3)) return true;
        held.push_back({d, t, Norm(t)});
        return held.size() < max_held;
    });
    // A lattice plane without two independent short vectors cannot give the cell.
    if (held.size() < 2) {
        message = "Error in monoclinic cell";
        return {false, false};
    }
    std::size_t ia = 0;
    for (std::size_t i = 1; i < held.size(); ++i)
        if (held[i].len < held[ia].len) ia = i;
    // Starts on an index other than ia, so that the loop below, which skips ia, ends on a
    // different vector even when no shorter one turns up.
    std::size_t ic = ia == 0 ? 1 : 0;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (i != ia && held[i].len < held[ic].len) ic = i;
    cb.Set(1, held[ia].d, held[ia].t, held[ia].len);
    cb.Set(3, held[ic].d, held[ic].t, held[ic].len);
    const int det = cb.Positive_Determinant(2);
    // Makes beta obtuse: 80 degrees becomes 100 when c is reversed. b is reversed with it, because
    // two sign changes leave the determinant positive.
    if (Cosine(cb.Cart(1), cb.Cart(3)) > 0.0f) {
        cb.Negate(2);
        cb.Negate(3);
    }
    const IVec3 &a = cb.Row(1), &b = cb.Row(2), &c = cb.Row(3);
    // Two lattice points per cell mean one extra point, at the middle of a face or of the body.
    // The sign changes above do not disturb the tests, since a + b and a - b are even together.
    if (det == 1) {
        message = "Monoclinic, primitive cell";
    } else if (det == 2) {
        const std::string text = First_Centring({{Sum(b, c), "Monoclinic, A-centred cell"},
                                                 {Sum(Sum(a, b), c), "Monoclinic, I-centred cell"},
                                                 {Sum(a, b), "Monoclinic, C-centred cell"}});
        if (!text.empty()) message = text;
    } else if (det >= 3) {
        message = "Error in monoclinic cell";
        return {false, true};
    }
    return {true, true};
}

Branch_Result Orthorhombic(Conventional_Basis& cb, std::string& message) {
    // The rows come from Three_Axes and are already known to be perpendicular, so only the
    // handedness and the centring remain to be settled.
    const int det = cb.Positive_Determinant(3);
    const IVec3 &a = cb.Row(1), &b = cb.Row(2), &c = cb.Row(3);
    if (det == 1) {
        message = "Orthorhombic, Primitive cell";
    } else if (det == 2) {
        const std::string text =
            First_Centring({{Sum(b, c), "Orthorhombic, A-centred cell"},
                            {Sum(Sum(a, b), c), "Orthorhombic, I-centred cell"},
                            {Sum(a, b), "Orthorhombic, C-centred cell"},
                            {Sum(a, c), "Orthorhombic, B-centred cell"}});
        if (!text.empty()) message = text;
    } else if (det > 2) {
        message = "Orthorhombic, F-centred cell";
    }
    return {true, true};
}

Branch_Result Trigonal(Conventional_Basis& cb, std::string& message) {
    const char* failure = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
    // The pairs (b', c'), (c', a'), (a', b') by row number.
    constexpr int pairs[3][2] = {{2, 3}, {3, 1}, {1, 2}};
    // Two axes at 120 degrees are taken as a and b. The pairs are in cyclic order, and an exact
    // 120 is preferred to a 60 that needs a reversal.
    int chosen = -1;
    for (int p = 0; p < 3 && chosen < 0; ++p)
        if (cb.Angle_Is(cb.Cart(pairs[p][0]), cb.Cart(pairs[p][1]), 120.0f)) chosen = p;
    if (chosen < 0) {
        for (int p = 0; p < 3 && chosen < 0; ++p)
            if (cb.Angle_Is(cb.Cart(pairs[p][0]), cb.Cart(pairs[p][1]), 60.0f)) chosen = p;
        // Reversing the second axis of the pair turns the 60 degrees between them into 120.
        if (chosen >= 0) cb.Negate(pairs[chosen][1]);
    }
    if (chosen < 0) {
        message = failure;
        return {false, false};
    }
    const int first = pairs[chosen][0], second = pairs[chosen][1];
    // Copies, not references: for the pair (3, 1) the first Set below overwrites row 1, which is
    // still needed as the second vector.
    const IVec3 r1 = cb.Row(first), r2 = cb.Row(second);
    const Vec3 v1 = cb.Cart(first), v2 = cb.Cart(second);
    const float l1 = Norm(v1), l2 = Norm(v2);
    cb.Set(1, r1, v1, l1);
    cb.Set(2, r2, v2, l2);
    bool found = false;
    // The third axis of the record is not used as c; c is the first scanned lattice vector
    // perpendicular to both a and b, and it replaces row 3.
    cb.Scan_Perpendicular([&](const IVec3& d, const Vec3& t) {
        if (!cb.Perpendicular(t, v1) || !cb.Perpendicular(t, v2)) return true;
        cb.Set(3, d, t, Norm(t));
        found = true;
        return false;
    });
    if (!found) {
        message = failure;
        return {false, false};
    }
    const int det = cb.Positive_Determinant(3);
    if (det == 1) {
        message = "Primitive hexagonal cell";
    } else if (det == 3) {
        // In the obverse setting a centring point sits at (2/3, 1/3, 1/3), so 2a + b + c must be
        // three times a lattice vector. If it is not, the cell is in the reverse setting.
        const IVec3 obverse = Sum(Sum(Sum(cb.Row(1), cb.Row(1)), cb.Row(2)), cb.Row(3));
        message = Has_Common_Factor(obverse) ? "Rhombohedral, obverse setting cell"
                                             : "Rhombohedral, reverse setting cell";
    }
    return {true, true};
}

Branch_Result Three_Axes(const Twofold_Axes_Record& tw, Conventional_Basis& cb,
                         std::string& message) {
    // Picks the shortest axis as a and the longest as c. The numbers 1, 2 and 3 add up to 6, so
    // the remaining one is 6 - ia - ic: lengths 4, 6, 5 give ia = 1, ic = 2 and ib = 3.
    int ia = 1, ic = 1;
    for (int i = 2; i <= 3; ++i) {
        if (tw.Lengths(i) < tw.Lengths(ia)) ia = i;
        if (tw.Lengths(i) > tw.Lengths(ic)) ic = i;
    }
    int ib = 6 - ia - ic;
    // The two can coincide only when no length differs from the first; the order of the record is
    // then kept.
    if (ia == ic) ia = 1, ib = 2, ic = 3;
    cb.Set_From_Axis(1, ia);
    cb.Set_From_Axis(2, ib);
    cb.Set_From_Axis(3, ic);
    // Three mutually perpendicular axes make an orthorhombic lattice; any other arrangement is
    // tried as a trigonal one.
    if (cb.Perpendicular(cb.Cart(1), cb.Cart(2)) && cb.Perpendicular(cb.Cart(2), cb.Cart(3)) &&
        cb.Perpendicular(cb.Cart(1), cb.Cart(3)))
        return Orthorhombic(cb, message);
    return Trigonal(cb, message);
}

Branch_Result Tetragonal(const Twofold_Axes_Record& tw, Conventional_Basis& cb,
                         std::string& message) {
    // Four of the five axes lie in one plane at steps of 45 degrees, and the fifth, c, has no
    // partner at 45 or 135 degrees and stays unmarked.
    bool marked[Max_Twofold_Axes + 1] = {};
    int ia = 0, ib = 0;
    for (int i = 1; i <= tw.Count; ++i)
        for (int j = i + 1; j <= tw.Count; ++j) {
            const Vec3 u = cb.Axis_Vector(i), v = cb.Axis_Vector(j);
            if (!cb.Angle_Is(u, v, 45.0f) && !cb.Angle_Is(u, v, 135.0f)) continue;
            marked[i] = marked[j] = true;
            const int shorter = tw.Lengths(j) < tw.Lengths(i) ? j : i;
            // a is the shorter axis of the first pair and b that of the last one. With a and b as
            // axes 1 and 2 and the diagonals as 3 and 4, the pairs (1,3), (1,4), (2,3), (2,4) give
            // ia = 1 and ib = 2.
            if (ia == 0) ia = shorter;
            ib = shorter;
        }
    int ic = 0;
    for (int i = 1; i <= tw.Count && ic == 0; ++i)
        if (!marked[i]) ic = i;
    if (ia == 0 || ib == 0) {
        message = "Basis vectors a-b not found!";
        return {false, false};
    }
    if (ic == 0) {
        message = "Error in tetragonal cell";
        return {false, false};
    }
    cb.Set_From_Axis(1, ia);
    cb.Set_From_Axis(2, ib);
    cb.Set_From_Axis(3, ic);
    const int det = cb.Positive_Determinant(3);
    if (det == 1) {
        message = "Tetragonal, Primitive cell";
    } else if (det == 2) {
        message = "Tetragonal, I-centred cell";
    } else if (det > 2) {
        message = "Error in tetragonal cell";
        return {false, false};
    }
    return {true, true};
}

Branch_Result Hexagonal(const Twofold_Axes_Record& tw, Conventional_Basis& cb,
                        std::string& message) {
    int ia = 0, ib = 0;
    for (int i = 1; i <= tw.Count && ia == 0; ++i)
        for (int j = i + 1; j <= tw.Count && ia == 0; ++j)
            if (cb.Angle_Is(cb.Axis_Vector(i), cb.Axis_Vector(j), 120.0f) && cb.Lengths_Match(i, j))
                ia = i, ib = j;
    if (ia == 0) return {false, false};
    cb.Set_From_Axis(1, ia);
    cb.Set_From_Axis(2, ib);
    // c is the first axis at right angles to both a and b; the other axes in the plane of a and b
    // fail against at least one of them.
    int ic = 0;
    for (int i = 1; i <= tw.Count && ic == 0; ++i) {
        const Vec3 c = cb.Axis_Vector(i);
        if (cb.Angle_Is(c, cb.Cart(1), 90.0f) && cb.Angle_Is(c, cb.Cart(2), 90.0f)) ic = i;
    }
    if (ic == 0) {
        message = "The c-axis of a hexagonal cell was not found!";
        return {false, false};
    }
    cb.Set_From_Axis(3, ic);
    const int det = cb.Positive_Determinant(3);
    if (det == 1)
        message = "Hexagonal, Primitive cell";
    else if (det > 1)
        message = "Hexagonal, centred cell? possible mistake";
    return {true, true};
}

Branch_Result Cubic(const Twofold_Axes_Record& tw, Conventional_Basis& cb, std::string& message) {
    const char* failure = "Pseudo-cubic but tolerance too small ... ";
    // The length test matters as much as the angle: [1 1 0], [1 -1 0] and [0 0 1] are
    // perpendicular to each other too, but for a primitive cell with edge 4 their lengths are
    // 5.66, 5.66 and 4, which differ by more than the default tolerance of 0.2.
    auto right = [&](int i, int j) {
        return cb.Angle_Is(cb.Axis_Vector(i), cb.Axis_Vector(j), 90.0f) && cb.Lengths_Match(i, j);
    };
    int ia = 0, ib = 0, ic = 0;
    for (int i = 1; i <= tw.Count && ia == 0; ++i)
        for (int j = i + 1; j <= tw.Count && ia == 0; ++j)
            for (int k = j + 1; k <= tw.Count && ia == 0; ++k)
                if (right(i, j) && right(i, k) && right(j, k)) ia = i, ib = j, ic = k;
    if (ia == 0) {
        message = failure;
        return {false, false};
    }
    cb.Set_From_Axis(1, ia);
    cb.Set_From_Axis(2, ib);
    cb.Set_From_Axis(3, ic);
    const int det = cb.Positive_Determinant(3);
    const IVec3 &a = cb.Row(1), &b = cb.Row(2), &c = cb.Row(3);
    // Three dependent rows span no volume and cannot give a cell, so this is tested before the
    // centring is named.
    if (det == 0) {
        message = failure;
        return {false, false};
    }
    if (det == 1) {
        message = "Cubic, Primitive cell";
    } else if (det == 2) {
        const std::string text = First_Centring({{Sum(b, c), "Cubic, A-centred cell"},
                                                 {Sum(Sum(a, b), c), "Cubic, I-centred cell"},
                                                 {Sum(a, b), "Cubic, C-centred cell"},
                                                 {Sum(a, c), "Cubic, B-centred cell"}});
        if (!text.empty()) message = text;
    } else {
        message = "Cubic, F-centred cell";
    }
    return {true, true};
}

}  // namespace

void Search_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_Record& tw) {
    // The record is emptied first, so after a refused cell the caller does not find axes from an
    // earlier search.
    tw = Twofold_Axes_Record{};
    // The reciprocal vectors divide by the volume: a cell never set up has no axes.
    if (!(cell.Volume > 0.0f)) {
        Set_Metrics_Error(cell_detail::Bad_Cell_Text);
        return;
    }
    const Vec3 a = Column(cell.Cr_Orth_cel, 1), b = Column(cell.Cr_Orth_cel, 2),
               c = Column(cell.Cr_Orth_cel, 3);
    Vec3 as = Vector_Product_3D(b, c), bs = Vector_Product_3D(c, a), cs = Vector_Product_3D(a, b);
    for (Vec3* v : {&as, &bs, &cs})
        for (float& x : *v) x /= cell.Volume;

    // The first reciprocal direction parallel to [u v w] within the tolerance.
    auto parallel_reciprocal = [&](const IVec3& d, const Vec3& t, Axis& axis) {
        // h stays at 0 or above because r and -r are the same direction; the absolute value below
        // takes care of the sign of the product. The first match within the tolerance is accepted,
        // even if a later one would be closer.
        for (int h = 2; h >= 0; --h)
            for (int k = 2; k >= -2; --k)
                for (int l = 2; l >= -2; --l) {
                    const IVec3 r{{h, k, l}};
                    if (!Are_Coprime(r, 2)) continue;
                    const int product = std::abs(d(1) * h + d(2) * k + d(3) * l);
                    if (product != 1 && product != 2) continue;
                    Vec3 s;
                    for (int i = 1; i <= 3; ++i) s(i) = h * as(i) + k * bs(i) + l * cs(i);
                    // The reciprocal basis is dual to the direct one, so the dot product of t and
                    // s equals the index product up to its sign. The cross product has the norm
                    // |t||s| sin and the dot product |t||s| cos, and their quotient is the tangent
                    // of the angle.
                    const float angle = Arctan_Deg(Norm(Vector_Product_3D(t, s)) / product);
                    if (angle > tolerance) continue;
                    axis = {t, d, r, product, angle, Norm(t)};
                    return true;
                }
        return false;
    };
    // Parallel directions are those coplanar with a fixed vector outside every small-index
    // plane.
    const IVec3 probe{{17, 41, 71}};
    // For [0 1 0] and [0 -1 0] the triple product is 0 and the second one is dropped; [1 0 0] and
    // [0 1 0] give 71 and both stay. This relies on the small index range of the search, so a
    // wider range needs the probe checked again.
    auto is_listed = [&](const std::vector<Axis>& list, const IVec3& d) {
        for (const Axis& ax : list)
            if (Triple_Product(probe, d, ax.direct) == 0) return true;
        return false;
    };

    std::vector<Axis> found;
    auto search = [&] {
        for (int u = 2; u >= 0; --u)
            for (int v = 2; v >= -2; --v)
                for (int w = 2; w >= -2; --w) {
                    const IVec3 d{{u, v, w}};
                    if (!Are_Coprime(d, 2)) continue;
                    Vec3 t;
                    for (int i = 1; i <= 3; ++i) t(i) = u * a(i) + v * b(i) + w * c(i);
                    Axis axis;
                    if (!parallel_reciprocal(d, t, axis) || is_listed(found, d)) continue;
                    found.push_back(axis);
                    // Stops before the fixed-size arrays of the record and of the sort could
                    // overflow. The return leaves all three loops at once.
                    if (static_cast<int>(found.size()) == Max_Twofold_Axes) return;
                }
    };
    search();

    const int n = static_cast<int>(found.size());
    Vec<float, Max_Twofold_Axes> keys;
    Vec<int, Max_Twofold_Axes> index;
    for (int i = 1; i <= n; ++i) keys(i) = found[i - 1].length;
    // The sort delivers an index, not moved data: index(m) is the 1-based place in found of the
    // axis that comes m-th by length.
    SORT(keys, n, index);
    tw.Count = n;
    tw.Tolerance = tolerance;
    for (int m = 1; m <= n; ++m) {
        const Axis& ax = found[index(m) - 1];
        for (int i = 1; i <= 3; ++i) {
            tw.Cartesian_Axes(i, m) = ax.cartesian(i);
            tw.Direct_Indices(i, m) = ax.direct(i);
            tw.Reciprocal_Indices(i, m) = ax.reciprocal(i);
        }
        tw.Index_Products(m) = ax.product;
        tw.Angles(m) = ax.angle;
        tw.Lengths(m) = ax.length;
    }
    // Find_Conventional_Cell turns direct indices into Cartesian vectors with this copy, so they
    // match the axes even if the cell is changed in between.
    tw.Cell_Vectors = cell.Cr_Orth_cel;
}

void Find_Conventional_Cell(const Twofold_Axes_Record& tw, Cell_Type& cell, IMat3& trans,
                            std::string& message, bool& ok, std::optional<float> length_tolerance) {
    ok = true;
    trans = IMat3::identity();
    // Holds a reference to trans, so the rows chosen by a branch replace the identity as they are
    // set.
    Conventional_Basis cb(tw, trans, length_tolerance.value_or(0.2f));
    Branch_Result result{false, false};
    // The number of two-fold axes identifies the lattice symmetry: 1 monoclinic, 3 orthorhombic or
    // trigonal, 5 tetragonal, 7 hexagonal, 9 cubic. Any other count, including 0 from a refused
    // search, is reported and gives no cell.
    switch (tw.Count) {
        case 1:
            result = Monoclinic(cb, message);
            break;
        case 3:
            result = Three_Axes(tw, cb, message);
            break;
        case 5:
            result = Tetragonal(tw, cb, message);
            break;
        case 7:
            result = Hexagonal(tw, cb, message);
            break;
        case 9:
            result = Cubic(tw, cb, message);
            break;
        default: {
            char count[16] = "***";
            // Numbers that fit in three characters are printed right-aligned, so 4 gives two
            // blanks and the digit; wider ones keep the stars.
            if (tw.Count > -100 && tw.Count < 1000)
                std::snprintf(count, sizeof count, "%3d", tw.Count);
            message = std::string("Wrong number of two-fold axes! ") + count;
        }
    }
    ok = result.ok;
    // The cell is written only here, so a branch that asks for no set-up leaves the caller's cell
    // unchanged.
    if (result.set_up && !cb.Set_Up(cell)) ok = false;
}

}  // namespace quarnel
