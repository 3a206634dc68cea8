/*
 * Measures convex polyhedra and solves small linear systems whose integer coefficients let
 * singular cases be recognised by exact comparison with zero. The geometry routines read vertices
 * out of the column array, and both centre computations reduce to a 3 x 3 solve by Cramer's rule.
 * The larger system solvers treat the non-singular case themselves and pass a degenerate one down
 * to a solver with fewer equations or variables, whose x0, m and ind become the answer, renumbered
 * where a variable was left out. Failures go to the module error state, which the volume, centre
 * and system routines clear on entry, so it must be read before the next call.
 */
#include "numerics/algebra3d_polyhedra.h"

#include <cmath>
#include <vector>

#include "numerics/math_predicates.h"

namespace quarnel {

namespace {

float Dot(const Vec3& a, const Vec3& b) {
    return a(1) * b(1) + a(2) * b(2) + a(3) * b(3);
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
    return {{a(1) - b(1), a(2) - b(2), a(3) - b(3)}};
}

Vec3 Column(const Vertex_List& vertices, int j) {
    return {{vertices(1, j), vertices(2, j), vertices(3, j)}};
}

// Guards the reads of the first n vertices.
bool Holds_Vertices(const Vertex_List& vertices, int n) {
    // Columns beyond n are allowed and ignored. A default-constructed list has extents 0 and is
    // refused here, before Column reads from it.
    if (vertices.rows() >= 3 && vertices.cols() >= n) return true;
    detail::Set_Algebra3D_Error("The vertex list holds fewer vertices than the number given");
    return false;
}

// x of M x = r by Cramer's rule, M being non-singular with determinant det.
Vec3 Cramer_3x3(const Mat3& m, const Vec3& r, float det) {
    Vec3 x;
    for (int k = 1; k <= 3; ++k) {
        // Each pass needs a fresh copy, because only column k may hold r while the other two keep
        // their coefficients.
        Mat3 mk = m;
        for (int i = 1; i <= 3; ++i) mk(i, k) = r(i);
        x(k) = Determinant_3x3(mk) / det;
    }
    return x;
}

// Circumcentre of the triangle: the intersection of its plane and the perpendicular bisector
// planes of two of its sides.
bool Circle_Centre(const Vec3& p1, const Vec3& p2, const Vec3& p3, Vec3& centre) {
    // The length of this cross product is twice the triangle's area, so the test below refuses
    // collinear and coincident points together with triangles of area up to 5.0e-5.
    const Vec3 normal = Vector_Product_3D(Minus(p2, p1), Minus(p3, p1));
    if (Calc_Euclidean_Length(3, normal) <= 1.0e-4f) {
        detail::Set_Algebra3D_Error("Impossible to define a Plane with the three given points ");
        return false;
    }
    Mat3 m;
    Vec3 r;
    // Row 1 keeps the centre in the triangle's plane: normal . x must equal normal . p2, as p2
    // lies in that plane.
    for (int j = 1; j <= 3; ++j) m(1, j) = normal(j);
    r(1) = Dot(normal, p2);
    const Vec3* others[2] = {&p2, &p3};
    // Rows 2 and 3 are the bisector planes of the sides from p1 to p2 and from p1 to p3: the unit
    // side vector times x equals its product with the midpoint. For p1 = (0,0,0) and p2 = (2,0,0)
    // row 2 is (1,0,0) with right side 1, that is x = 1.
    for (int row = 2; row <= 3; ++row) {
        const Vec3& q = *others[row - 2];
        const Vec3 side = Minus(q, p1);
        const float length = Calc_Euclidean_Length(3, side);
        if (length <= 1.0e-4f) {
            detail::Set_Algebra3D_Error("Check your points! Seems that two of them are equal");
            return false;
        }
        Vec3 mid;
        for (int j = 1; j <= 3; ++j) {
            m(row, j) = side(j) / length;
            mid(j) = (p1(j) + q(j)) / 2.0f;
        }
        r(row) = m(row, 1) * mid(1) + m(row, 2) * mid(2) + m(row, 3) * mid(3);
    }
    const float det = Determinant_3x3(m);
    if (std::abs(det) <= 1.0e-4f) {
        detail::Set_Algebra3D_Error("Determinant is singular to calculate Centroid point");
        return false;
    }
    // The output is written only after every test has passed, so on failure the caller's value
    // stays as it was.
    centre = Cramer_3x3(m, r, det);
    return true;
}

// Centre of the least-squares sphere through the vertices, from the covariance of the
// coordinates and of the coordinates with the squared radii; the mean of the vertices too.
bool Sphere_Centre(int n, const Vertex_List& vertices, Vec3& centre, Vec3& mean) {
    Vec3 s, s_r2;
    Mat3 s_pq;
    for (int k = 1; k <= n; ++k) {
        const Vec3 p = Column(vertices, k);
        const float r2 = Dot(p, p);
        for (int i = 1; i <= 3; ++i) {
            s(i) += p(i);
            s_r2(i) += p(i) * r2;
            for (int j = 1; j <= 3; ++j) s_pq(i, j) += p(i) * p(j);
        }
    }
    const float count = static_cast<float>(n);
    // The trace of s_pq is the sum of the squared radii, so no separate accumulator is needed.
    const float sum_r2 = s_pq(1, 1) + s_pq(2, 2) + s_pq(3, 3);
    Mat3 m;
    Vec3 r;
    for (int i = 1; i <= 3; ++i) {
        // Subtracting the products of the sums moves the origin to the mean and removes the
        // unknown radius from the equations. In one coordinate, points 0 and 2 give s = 2, s_pq =
        // 4 and s_r2 = 8, so m = 4 - 2*2/2 = 2, r = (8 - 2*4/2)/2 = 2 and the centre is 2/2 = 1.
        for (int j = 1; j <= 3; ++j) m(i, j) = s_pq(i, j) - s(i) * s(j) / count;
        r(i) = (s_r2(i) - s(i) * sum_r2 / count) / 2.0f;
    }
    const float det = Determinant_3x3(m);
    // Vertices that all lie in one plane, such as the four corners of a square, make m singular
    // and end here, since no single sphere is determined by them.
    if (std::abs(det) <= 1.0e-4f) {
        detail::Set_Algebra3D_Error("Determinant is singular to calculate Centroid point");
        return false;
    }
    centre = Cramer_3x3(m, r, det);
    for (int i = 1; i <= 3; ++i) mean(i) = s(i) / count;
    return true;
}

// Outputs of a solver at entry: x0 = 0, m = 1, ind = 0, and the module error cleared.
template <int K>
void Start_Solution(Vec<float, K>& x0, Vec<float, K>& m, Vec<int, K>& ind) {
    // A solver that reports an error without setting any variable leaves exactly these values,
    // which look like a solution fixed at 0 except that m is 1; only the error state tells them
    // apart.
    x0 = {};
    m.v.fill(1.0f);
    ind = {};
    Clear_Algebra3D_Error();
}

template <int K>
void Set_Free(int i, Vec<float, K>& x0, Vec<float, K>& m, Vec<int, K>& ind) {
    x0(i) = 0.0f;
    m(i) = 1.0f;
    ind(i) = i;
}

template <int K>
void Set_Fixed(int i, float value, Vec<float, K>& x0, Vec<float, K>& m, Vec<int, K>& ind) {
    x0(i) = value;
    // Start_Solution has put 1 here, so it must be cleared for a variable that depends on no
    // parameter.
    m(i) = 0.0f;
    ind(i) = 0;
}

// The line where two independent planes s.x = bs and f.x = bf meet, along d = s x f. The
// lowest-numbered variable that varies is the parameter; the point on the line where it is 0
// gives the constant parts.
void Solve_Line(const IVec3& s, float bs, const IVec3& f, float bf, Vec3& x0, Vec3& m, IVec3& ind) {
    // The planes must be independent, or d is zero and det below vanishes. Example: s = (0,0,1),
    // bs = 2 and f = (1,1,0), bf = 3 give d = (-1,1,0), so x1 is the parameter, x2 = 3 - x1 and x3
    // = 2 is fixed.
    const IVec3 d = Vector_Product_3D(s, f);
    int k = 1;
    while (k < 3 && d(k) == 0) ++k;
    // p < q are the two variables other than k. Their 2 x 2 determinant equals d(k) apart from
    // sign, so choosing k with d(k) non-zero also keeps the divisions by det valid.
    const int p = k == 1 ? 2 : 1;
    const int q = k == 3 ? 2 : 3;
    const float det = static_cast<float>(s(p) * f(q) - s(q) * f(p));
    Vec3 point;
    point(p) = (static_cast<float>(f(q)) * bs - static_cast<float>(s(q)) * bf) / det;
    point(q) = (static_cast<float>(s(p)) * bf - static_cast<float>(f(p)) * bs) / det;
    Set_Free(k, x0, m, ind);
    for (int i : {p, q}) {
        if (d(i) == 0) {
            Set_Fixed(i, point(i), x0, m, ind);
        } else {
            x0(i) = point(i);
            // Moving the parameter by 1 moves variable i by the ratio of the direction components,
            // which is why d(k) must not be zero.
            m(i) = static_cast<float>(d(i)) / static_cast<float>(d(k));
            ind(i) = k;
        }
    }
}

IVec3 Row_Of(const Mat<int, 2, 3>& a, int i) {
    return {{a(i, 1), a(i, 2), a(i, 3)}};
}
IVec3 Row_Of(const IMat3& a, int i) {
    return {{a(i, 1), a(i, 2), a(i, 3)}};
}

int Zero_Count(const IVec3& v) {
    return (v(1) == 0) + (v(2) == 0) + (v(3) == 0);
}

// Row r of the 3 x 3 copy is q times row s, q being a(r, c) / a(s, c) truncated.
bool Is_Multiple(const IMat3& a, int r, int s, int c) {
    // The caller must ensure a(s, c) is not zero. Truncation is harmless, because the loop starts
    // again at column 1 and compares column c too: 3 / 2 gives q = 1, and 3 != 1 * 2 rejects the
    // pair.
    const int q = a(r, c) / a(s, c);
    if (q == 0) return false;
    for (int j = 1; j <= 3; ++j)
        if (a(r, j) != q * a(s, j)) return false;
    return true;
}

void Copy_Row(IMat3& a, Vec3& b, int from, int to) {
    for (int j = 1; j <= 3; ++j) a(to, j) = a(from, j);
    // The right side has to move with its row, or the copied equation would be paired with another
    // equation's value.
    b(to) = b(from);
}

// Replaces one row of each pair that are integer multiples of each other by the other row.
void Merge_Proportional_Rows(IMat3& a, Vec3& b) {
    constexpr int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
    for (const auto& [r, s] : pairs) {
        for (int c = 1; c <= 3; ++c) {
            // The row with the larger coefficient is tested as the multiple and overwritten by the
            // smaller one, so the quotient is never 0. Rows (2,4,6) = 8 and (1,2,3) = 4 both
            // become (1,2,3) = 4. With equal magnitudes the second branch applies, so a row and
            // its negative also become equal.
            if (std::abs(a(r, c)) > std::abs(a(s, c)) && a(s, c) != 0) {
                if (Is_Multiple(a, r, s, c)) {
                    Copy_Row(a, b, s, r);
                    // Once the rows are equal, the remaining columns of this pair have nothing
                    // more to decide.
                    break;
                }
            } else if (std::abs(a(r, c)) <= std::abs(a(s, c)) && a(r, c) != 0) {
                if (Is_Multiple(a, s, r, c)) {
                    Copy_Row(a, b, r, s);
                    break;
                }
            }
        }
    }
}

Mat<int, 2, 3> Two_Rows(const IMat3& a, int r1, int r2) {
    Mat<int, 2, 3> t;
    for (int j = 1; j <= 3; ++j) {
        t(1, j) = a(r1, j);
        t(2, j) = a(r2, j);
    }
    return t;
}

bool Rows_Equal(const IMat3& a, int r, int s) {
    return a(r, 1) == a(s, 1) && a(r, 2) == a(s, 2) && a(r, 3) == a(s, 3);
}

}  // namespace

float Volume_Of_Polyhedron(int n, const Vertex_List& vertices, const Vec3& centre) {
    Clear_Algebra3D_Error();
    if (n < 4) {
        detail::Set_Algebra3D_Error("The number of vertices for polyhedron volume is less than 4");
        return 0.0f;
    }
    if (!Holds_Vertices(vertices, n)) return 0.0f;
    // One extra element lets w be indexed from 1 like the vertices; w[0] is unused. Shifting by
    // the centre makes it the origin, so plane distances below are measured from it.
    std::vector<Vec3> w(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) w[i] = Minus(Column(vertices, i), centre);
    float volume = 0.0f;
    // Every vertex triple is tried as a face and checked against the other vertices, so the work
    // grows with the fourth power of n.
    for (int i = 1; i <= n - 2; ++i)
        for (int j = i + 1; j <= n - 1; ++j)
            for (int k = j + 1; k <= n; ++k) {
                const Vec3 normal = Vector_Product_3D(Minus(w[j], w[i]), Minus(w[k], w[i]));
                const float length = std::sqrt(Dot(normal, normal));
                // Three collinear vertices span no plane.
                if (length == 0.0f) continue;
                // Signed distance from the centre to the plane of the triple. When it is almost 0
                // the pyramid has no height and adds nothing, and the side test below, which uses
                // the sign of h, would mean nothing.
                const float h = Dot(w[i], normal) / length;
                if (std::abs(h) < 1.0e-5f) continue;
                float divisor = 3.0f;
                bool face = true;
                for (int l = 1; l <= n && face; ++l) {
                    if (l == i || l == j || l == k) continue;
                    // The first factor is the distance by which the plane lies beyond vertex l
                    // along the normal. Multiplied by h it is positive when l is on the centre's
                    // side, negative when l is beyond the plane, so that this is no hull face, and
                    // near 0 when l lies in the plane.
                    const double e = static_cast<double>(Dot(Minus(w[i], w[l]), normal) / length) *
                                     static_cast<double>(h);
                    if (e < -0.001)
                        face = false;
                    else if (std::abs(e) < 0.001)
                        divisor = 6.0f;
                }
                // length / 2 is the triangle's area, and area times height over 3 is the pyramid.
                // In a unit cube seen from its middle each face yields four triangles of 0.5 * 0.5
                // / 6 = 1/24, together 1/6, and the six faces sum to 1.
                if (face) volume += length / 2.0f * std::abs(h) / divisor;
            }
    return volume;
}

void Calc_Polyhedron_Centroid(int n, const Vertex_List& vertices, Vec3& centre, Vec3& barycentre) {
    Clear_Algebra3D_Error();
    // Zeroed before any test, so that each early return leaves both outputs at 0.
    centre = {};
    barycentre = {};
    if (n < 3) {
        detail::Set_Algebra3D_Error("Centroid calculation needs 3 vertives as minimum");
        return;
    }
    if (!Holds_Vertices(vertices, n)) return;
    // Three points always lie in one plane, where the sphere fit would be singular, so they take
    // the circle route instead.
    if (n == 3) {
        const Vec3 p1 = Column(vertices, 1), p2 = Column(vertices, 2), p3 = Column(vertices, 3);
        if (!Circle_Centre(p1, p2, p3, centre)) return;
        for (int i = 1; i <= 3; ++i) barycentre(i) = (p1(i) + p2(i) + p3(i)) / 3.0f;
        return;
    }
    Vec3 c, mean;
    if (!Sphere_Centre(n, vertices, c, mean)) return;
    centre = c;
    barycentre = mean;
}

void Plane_From_Three_Points(const Vec3& p1, const Vec3& p2, const Vec3& p3, float& a, float& b,
                             float& c, float& d) {
    // The length of (a, b, c) depends on the triangle's size, so a caller wanting distances must
    // divide by it. Points (0,0,1), (1,0,1) and (0,1,1) give (0,0,1) and d = -1, the plane z = 1.
    const Vec3 normal = Vector_Product_3D(Minus(p2, p1), Minus(p3, p1));
    a = normal(1);
    b = normal(2);
    c = normal(3);
    d = -(a * p2(1) + b * p2(2) + c * p2(3));
}

void Solve_System_1x2(const Vec<int, 2>& a, float t, Vec<float, 2>& x0, Vec<float, 2>& m,
                      Vec<int, 2>& ind) {
    Start_Solution(x0, m, ind);
    if (a(1) != 0 && a(2) != 0) {
        Set_Free(1, x0, m, ind);
        // x2 follows x1: 2 x1 + 4 x2 = 8 gives m(2) = -0.5 and x0(2) = 2, that is x2 = 2 - 0.5
        // t(1).
        ind(2) = 1;
        m(2) = -static_cast<float>(a(1)) / static_cast<float>(a(2));
        x0(2) = t / static_cast<float>(a(2));
    } else if (a(1) != 0) {
        Set_Fixed(1, t / static_cast<float>(a(1)), x0, m, ind);
        Set_Free(2, x0, m, ind);
    } else if (a(2) != 0) {
        Set_Free(1, x0, m, ind);
        Set_Fixed(2, t / static_cast<float>(a(2)), x0, m, ind);
    } else if (std::abs(t) < Algebra3D_Tolerance) {
        // 0 = 0 restricts nothing, so both variables are free; a t that is not near 0 has no
        // solution.
        Set_Free(1, x0, m, ind);
        Set_Free(2, x0, m, ind);
    } else {
        detail::Set_Algebra3D_Error("Inconsistent solution (1x2)");
    }
}

void Solve_System_1x3(const IVec3& a, float t, Vec3& x0, Vec3& m, IVec3& ind) {
    Start_Solution(x0, m, ind);
    switch (Zero_Count(a)) {
        case 3:
            if (std::abs(t) < Algebra3D_Tolerance) {
                for (int i = 1; i <= 3; ++i) Set_Free(i, x0, m, ind);
            } else {
                detail::Set_Algebra3D_Error("Inconsistent solution (1 x 3)");
            }
            break;
        case 2:
            for (int i = 1; i <= 3; ++i) {
                if (a(i) != 0)
                    Set_Fixed(i, t / static_cast<float>(a(i)), x0, m, ind);
                else
                    Set_Free(i, x0, m, ind);
            }
            break;
        case 1: {
            // The variable with coefficient 0 is free on its own, and j < l are the two that the
            // equation ties. For (2,0,4) and t = 8: zero = 2, j = 1, l = 3, giving x3 = 2 - 0.5
            // x1.
            const int zero = a(1) == 0 ? 1 : a(2) == 0 ? 2 : 3;
            const int j = zero == 1 ? 2 : 1;
            const int l = zero == 3 ? 2 : 3;
            Set_Free(zero, x0, m, ind);
            Set_Free(j, x0, m, ind);
            ind(l) = j;
            m(l) = -static_cast<float>(a(j)) / static_cast<float>(a(l));
            x0(l) = t / static_cast<float>(a(l));
            break;
        }
        default:
            detail::Set_Algebra3D_Error("Inconsistent case ax+by+cz=t (1x3)");
    }
}

void Solve_System_2x2(const Mat<int, 2>& a, const Vec<float, 2>& b, Vec<float, 2>& x0,
                      Vec<float, 2>& m, Vec<int, 2>& ind) {
    Start_Solution(x0, m, ind);
    // Integer arithmetic makes the zero test exact, provided that the products fit in an int.
    const int det = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    if (det != 0) {
        const float fdet = static_cast<float>(det);
        x0(1) = (static_cast<float>(a(2, 2)) * b(1) - static_cast<float>(a(1, 2)) * b(2)) / fdet;
        x0(2) = (static_cast<float>(a(1, 1)) * b(2) - static_cast<float>(a(2, 1)) * b(1)) / fdet;
        // A unique solution has no parameters; ind is already 0 from Start_Solution, but m still
        // holds ones.
        m = {};
        return;
    }
    const bool row1_zero = a(1, 1) == 0 && a(1, 2) == 0;
    const bool row2_zero = a(2, 1) == 0 && a(2, 2) == 0;
    if (row1_zero && row2_zero) {
        if (std::abs(b(1)) <= Algebra3D_Tolerance && std::abs(b(2)) <= Algebra3D_Tolerance) {
            Set_Free(1, x0, m, ind);
            Set_Free(2, x0, m, ind);
        } else {
            detail::Set_Algebra3D_Error("Inconsistent solution (2x2)");
        }
        return;
    }
    if (row1_zero || row2_zero) {
        const int r = row1_zero ? 2 : 1;
        Solve_System_1x2({{a(r, 1), a(r, 2)}}, b(r), x0, m, ind);
        return;
    }
    const bool col1_zero = a(1, 1) == 0 && a(2, 1) == 0;
    const bool col2_zero = a(1, 2) == 0 && a(2, 2) == 0;
    if (col1_zero || col2_zero) {
        const int j = col1_zero ? 2 : 1;
        const float value =
            a(1, j) != 0 ? b(1) / static_cast<float>(a(1, j)) : b(2) / static_cast<float>(a(2, j));
        Set_Fixed(j, value, x0, m, ind);
        Set_Free(3 - j, x0, m, ind);
        return;
    }
    // With det = 0 and no zero row or column, none of the four coefficients can be 0 and the left
    // sides are proportional. Row 1 therefore describes the line, and the call below takes its
    // branch with x1 as the parameter.
    Solve_System_1x2({{a(1, 1), a(1, 2)}}, b(1), x0, m, ind);
}

void Solve_System_2x3(const Mat<int, 2, 3>& a, const Vec<float, 2>& b, Vec3& x0, Vec3& m,
                      IVec3& ind) {
    Start_Solution(x0, m, ind);
    // Holds 1 for a variable that appears in neither equation and 0 otherwise, so that the flags
    // can be summed.
    IVec3 column_zero;
    for (int j = 1; j <= 3; ++j) column_zero(j) = a(1, j) == 0 && a(2, j) == 0;
    const int zero_columns = column_zero(1) + column_zero(2) + column_zero(3);
    if (zero_columns == 3) {
        if (std::abs(b(1)) <= Algebra3D_Tolerance && std::abs(b(2)) <= Algebra3D_Tolerance) {
            for (int i = 1; i <= 3; ++i) Set_Free(i, x0, m, ind);
        } else {
            detail::Set_Algebra3D_Error("Inconsistent solution in (2x3)");
        }
        return;
    }
    if (zero_columns == 2) {
        for (int i = 1; i <= 3; ++i) {
            if (column_zero(i)) {
                Set_Free(i, x0, m, ind);
            } else {
                // The column is not zero throughout, so at least one of the two rows offers a
                // valid divisor.
                const float value = a(1, i) != 0 ? b(1) / static_cast<float>(a(1, i))
                                                 : b(2) / static_cast<float>(a(2, i));
                Set_Fixed(i, value, x0, m, ind);
            }
        }
        return;
    }
    if (zero_columns == 1) {
        const int zero = column_zero(1) ? 1 : column_zero(2) ? 2 : 3;
        // Maps the numbers 1 and 2 of the reduced system back to the original variables; slot 0
        // only pads the index. With column 2 zero, var is {0, 1, 3}, so yind(2) = 1 becomes ind(3)
        // = 1.
        const int var[3] = {0, zero == 1 ? 2 : 1, zero == 3 ? 2 : 3};
        const Mat<int, 2> sub =
            Mat<int, 2>::from_rows({{a(1, var[1]), a(1, var[2])}, {a(2, var[1]), a(2, var[2])}});
        Vec<float, 2> y0, ym;
        Vec<int, 2> yind;
        Solve_System_2x2(sub, b, y0, ym, yind);
        for (int s = 1; s <= 2; ++s) {
            x0(var[s]) = y0(s);
            m(var[s]) = ym(s);
            ind(var[s]) = yind(s) == 0 ? 0 : var[yind(s)];
        }
        Set_Free(zero, x0, m, ind);
        return;
    }
    const IVec3 row1 = Row_Of(a, 1), row2 = Row_Of(a, 2);
    const int zeros1 = Zero_Count(row1), zeros2 = Zero_Count(row2);
    if (zeros1 == 3 || zeros2 == 3) {
        const int r = zeros1 == 3 ? 2 : 1;
        Solve_System_1x3(Row_Of(a, r), b(r), x0, m, ind);
        return;
    }
    const int s = zeros1 >= zeros2 ? 1 : 2;
    const int f = 3 - s;
    if (Zero_Count(Row_Of(a, s)) == 0) {
        Solve_System_1x3(Row_Of(a, s), b(s), x0, m, ind);
        return;
    }
    // Here row s has a zero but is not all zero, and no column is zero in both rows. Row f is
    // therefore non-zero where s is zero, so the two cannot be proportional, as Solve_Line
    // requires.
    Solve_Line(Row_Of(a, s), b(s), Row_Of(a, f), b(f), x0, m, ind);
}

void Solve_System_3x3(const IMat3& a, const Vec3& b, Vec3& x0, Vec3& m, IVec3& ind) {
    Start_Solution(x0, m, ind);
    // Exact for integers as long as the intermediate products fit in an int, so no tolerance is
    // needed to tell a singular matrix.
    const int det = Determinant_3x3(a);
    if (det != 0) {
        Mat3 real;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) real(i, j) = static_cast<float>(a(i, j));
        x0 = Cramer_3x3(real, b, static_cast<float>(det));
        m = {};
        return;
    }
    int zero_rows = 0, nonzero[3] = {0, 0, 0}, count = 0;
    for (int i = 1; i <= 3; ++i) {
        if (Zero_Count(Row_Of(a, i)) == 3)
            ++zero_rows;
        else
            nonzero[count++] = i;
    }
    if (zero_rows == 3) {
        if (std::abs(b(1)) < Algebra3D_Tolerance && std::abs(b(2)) < Algebra3D_Tolerance &&
            std::abs(b(3)) < Algebra3D_Tolerance) {
            for (int i = 1; i <= 3; ++i) Set_Free(i, x0, m, ind);
        } else {
            detail::Set_Algebra3D_Error("Inconsistent system (3 x 3)");
        }
        return;
    }
    if (zero_rows == 2) {
        Solve_System_1x3(Row_Of(a, nonzero[0]), b(nonzero[0]), x0, m, ind);
        return;
    }
    if (zero_rows == 1) {
        Solve_System_2x3(Two_Rows(a, nonzero[0], nonzero[1]), {{b(nonzero[0]), b(nonzero[1])}}, x0,
                         m, ind);
        return;
    }
    // Merging overwrites rows, so it works on copies of the constant inputs.
    IMat3 c = a;
    Vec3 rhs = b;
    Merge_Proportional_Rows(c, rhs);
    // Equal rows now count once. Rows (2,2,0) = 6, (1,1,0) = 3 and (0,0,1) = 2 merge to two copies
    // of (1,1,0) = 3, so rows 2 and 3 go to the 2 x 3 solver, which returns x1 free, x2 = 3 - x1
    // and x3 = 2.
    if (Rows_Equal(c, 1, 2) && Rows_Equal(c, 1, 3)) {
        Solve_System_1x3(Row_Of(c, 1), rhs(1), x0, m, ind);
    } else if (Rows_Equal(c, 1, 2)) {
        Solve_System_2x3(Two_Rows(c, 2, 3), {{rhs(2), rhs(3)}}, x0, m, ind);
    } else {
        Solve_System_2x3(Two_Rows(c, 1, 2), {{rhs(1), rhs(2)}}, x0, m, ind);
    }
}

}  // namespace quarnel
