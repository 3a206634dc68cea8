/*
 * Derives one description of a lattice from another: a cell under a matrix, a primitive cell, a
 * crystal family or a Niggli reduced cell. Most of the work runs on the metric, the dot products
 * of the basis vectors, from which lengths and angles are taken and handed to Setup_Cell_Metrics.
 * The Niggli entry points differ in their input; they build a Niggli_Matrix and pass it to
 * Niggli_Cell_NiggliMat, which reduces it and finds the integer matrix between both cells by
 * trial. Failures go to the shared error state, which is cleared at the start of a Niggli
 * reduction but not by the other functions themselves.
 */
#include "crystal/cell_reduction.h"

#include <algorithm>
#include <cmath>

#include "numerics/algebra3d.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"

namespace quarnel {

using cell_detail::Bad_Cell_Text;
using cell_detail::Column;
using cell_detail::Dot;
using cell_detail::Mat_Mul;
using cell_detail::Mat_Vec;
using cell_detail::Norm;
using cell_detail::Transpose;

namespace {

// Transform_Cell refuses a matrix below this absolute determinant. The determinant is the ratio of
// the new volume to the old one, so the limit does not depend on the size of the cell.
constexpr float Singular_Determinant = 1.0e-5f;
constexpr float Niggli_Matrix_Tolerance = 0.3f;
constexpr int Niggli_Pass_Limit = 100;

// Lengths and angles of the cell whose basis vectors are the columns of t, as the cell set-up
// stores them; false when a new length is zero.
bool Transformed_Parameters(const Mat3& gd, const Mat3& t, Vec3& len, Vec3& ang) {
    // With the new vectors as the columns of t, this product holds their dot products. For an edge
    // a of 4 and a new vector 2a, g(1,1) = 2 * 16 * 2 = 64, so the new length is 8.
    const Mat3 g = Mat_Mul(Transpose(t), Mat_Mul(gd, t));
    for (int i = 1; i <= 3; ++i) {
        // Written as a negated comparison so that a NaN is refused too. On false, len may be
        // partly filled and ang is not set, so callers must use neither.
        if (!(g(i, i) > 0.0f)) return false;
        len(i) = std::sqrt(g(i, i));
    }
    ang(1) = Arccos_Deg(g(2, 3) / (len(2) * len(3)));
    ang(2) = Arccos_Deg(g(1, 3) / (len(1) * len(3)));
    ang(3) = Arccos_Deg(g(1, 2) / (len(1) * len(2)));
    for (float& x : ang)
        if (x < 1.0e-5f) x = 90.0f;
    return true;
}

// Adds lengths and degrees without weights: an edge off by 0.1 and an angle off by 0.1 degrees
// give 0.2. A tolerance compared with this sum therefore bounds all six differences together.
float Parameter_Distance(const Vec3& len, const Vec3& ang, const Vec3& len0, const Vec3& ang0) {
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i) s += std::abs(len(i) - len0(i)) + std::abs(ang(i) - ang0(i));
    return s;
}

// The primitive bases of the centrings, rows a', b', c' in terms of a, b, c.
Mat3 Centring_Matrix(char letter, bool& known) {
    known = true;
    // The determinant is one over the number of lattice points in the centred cell: 1/2 for A, B,
    // C and I, 1/3 for R (obverse setting) and 1/4 for F. They are all positive, so the primitive
    // basis keeps the handedness of the centred one; a changed row must keep both properties.
    switch (letter) {
        case 'A':
            return Mat3::from_rows({{1, 0, 0}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}});
        case 'B':
            return Mat3::from_rows({{0.5f, 0, 0.5f}, {0, 1, 0}, {-0.5f, 0, 0.5f}});
        case 'C':
            return Mat3::from_rows({{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}});
        case 'I':
            return Mat3::from_rows({{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}});
        case 'R':
            return Mat3::from_rows({{0.6666667f, 0.33333334f, 0.33333334f},
                                    {-0.33333334f, 0.33333334f, 0.33333334f},
                                    {-0.33333334f, -0.6666667f, 0.33333334f}});
        case 'F':
            return Mat3::from_rows({{0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}});
        default:
            known = false;
            return Mat3::identity();
    }
}

// Lengths and angles (alpha between v2 and v3, beta between v1 and v3, gamma between v1 and
// v2) of three Cartesian vectors.
void Vector_Parameters(const Vec3& v1, const Vec3& v2, const Vec3& v3, Vec3& len, Vec3& ang) {
    // None of the vectors may have zero length, because each cosine divides by two of these norms.
    len = {{Norm(v1), Norm(v2), Norm(v3)}};
    ang(1) = Arccos_Deg(Dot(v2, v3) / (len(2) * len(3)));
    ang(2) = Arccos_Deg(Dot(v1, v3) / (len(1) * len(3)));
    ang(3) = Arccos_Deg(Dot(v1, v2) / (len(1) * len(2)));
}

// One absolute limit serves both lengths and degrees: 90.00005 counts as 90, while 90.001 does
// not.
bool Same_Value(float x, float y) {
    return std::abs(x - y) <= 1.0e-4f;
}

// Working values of the reduction: the metric of the lattice.
struct Niggli_State {
    // A, B and C are the squared edges; xi, eta and zeta are twice b.c, a.c and a.b. With that
    // factor the shortening tests need no halves: the square of c - b is B + C - xi, which is
    // below C exactly when xi > B.
    float A, B, C, xi, eta, zeta;
};

// The matrix holds plain dot products in its second row, so they are doubled here and halved again
// in Store_State. The two functions must change together.
Niggli_State State_Of(const Niggli_Matrix& n) {
    return {n(1, 1), n(1, 2), n(1, 3), 2.0f * n(2, 1), 2.0f * n(2, 2), 2.0f * n(2, 3)};
}

void Store_State(const Niggli_State& s, Niggli_Matrix& n) {
    n = Niggli_Matrix::from_rows({{s.A, s.B, s.C}, {s.xi / 2, s.eta / 2, s.zeta / 2}});
}

// Whether the metric is positive definite: a lattice that spans a volume.
bool Is_Lattice_Metric(const Niggli_State& s) {
    // Double precision, because for a nearly flat cell the determinant is a small difference of
    // large products. The test asks for positive diagonal terms, a positive 2x2 minor and a
    // positive determinant; a NaN fails the comparisons and is refused.
    const double a = s.A, b = s.B, c = s.C;
    const double x = s.xi / 2.0, e = s.eta / 2.0, z = s.zeta / 2.0;
    if (!(a > 0.0 && b > 0.0 && c > 0.0)) return false;
    const double minor = a * b - z * z;
    const double det = a * (b * c - x * x) - z * (z * c - x * e) + e * (z * x - b * e);
    return minor > 0.0 && det > 0.0;
}

// Lengths and angles of the lattice in the state.
void State_Parameters(const Niggli_State& s, Vec3& len, Vec3& ang) {
    // Needs positive A, B and C; the caller has checked the input with Is_Lattice_Metric before
    // the first use.
    len = {{std::sqrt(s.A), std::sqrt(s.B), std::sqrt(s.C)}};
    ang(1) = Arccos_Deg(s.xi / (2.0f * len(2) * len(3)));
    ang(2) = Arccos_Deg(s.eta / (2.0f * len(1) * len(3)));
    ang(3) = Arccos_Deg(s.zeta / (2.0f * len(1) * len(2)));
}

// The steps of Krivy and Gruber; false when the pass limit is reached.
bool Reduce_Lattice(Niggli_State& s) {
    float& A = s.A;
    float& B = s.B;
    float& C = s.C;
    float& xi = s.xi;
    float& eta = s.eta;
    float& zeta = s.zeta;
    // The sixth root of the product of three squared edges is their geometric mean length, so the
    // tolerance follows the scale of the cell: edges of 10 give 1.0e-4 * 10 = 0.001. It is fixed
    // before the passes and does not drift as the state changes.
    const float eps = 1.0e-4f * static_cast<float>(std::pow(A * B * C, 1.0f / 6.0f));
    // The two helpers treat values near zero differently: sign_of must give a usable direction and
    // returns 1 there, while indicator returns 0 so that a right angle counts as neither acute nor
    // obtuse.
    auto sign_of = [eps](float x) { return x < -eps ? -1.0f : 1.0f; };
    auto indicator = [eps](float x) { return std::abs(x) < eps ? 0 : x < -eps ? -1 : 1; };

    // A step that changes a vector restarts the pass, since the earlier conditions may no longer
    // hold. For edges 5, 4, 3 at right angles, (25, 16, 9) becomes (16, 25, 9) and then (16, 9,
    // 25) in the first pass; the second gives (9, 16, 25), finds nothing more to do and returns.
    for (int pass = 1;; ++pass) {
        if (pass > Niggli_Pass_Limit) return false;
        if (A > B + eps || (!(B > A + eps) && std::abs(xi) > std::abs(eta) + eps)) {
            Exchange_Values(A, B);
            Exchange_Values(xi, eta);
        }
        if (B > C + eps || (!(C > B + eps) && std::abs(eta) > std::abs(zeta) + eps)) {
            Exchange_Values(B, C);
            Exchange_Values(eta, zeta);
            // The new B may be smaller than A, so the first exchange has to be tested again before
            // the later steps, which rely on A <= B <= C.
            continue;
        }
        // Reversing basis vectors changes the signs of the products in pairs, so three acute or
        // three non-acute angles can be reached. Signs (-, -, +) multiply to a positive value and
        // all become positive; (+, +, -) or a value near zero leads to the non-positive form.
        if (indicator(xi) * indicator(eta) * indicator(zeta) > 0) {
            xi = std::abs(xi), eta = std::abs(eta), zeta = std::abs(zeta);
        } else {
            xi = -std::abs(xi), eta = -std::abs(eta), zeta = -std::abs(zeta);
        }
        // Replaces c by c - b or c + b when that shortens it. With B = 4, C = 9 and xi = 6, C
        // becomes 4 + 9 - 6 = 7 and xi becomes 6 - 8 = -2. The two equality cases choose one cell
        // among several with equally short edges.
        if (std::abs(xi) > B + eps || (std::abs(xi - B) <= eps && 2 * eta < zeta - eps) ||
            (std::abs(xi + B) <= eps && zeta < -eps)) {
            const float sg = sign_of(xi);
            C = B + C - xi * sg;
            eta = eta - zeta * sg;
            xi = xi - 2 * B * sg;
            continue;
        }
        // The same step with a in place of b: c becomes c - a or c + a. C, xi and eta contain c
        // and must be updated together, with xi computed from the old zeta.
        if (std::abs(eta) > A + eps || (std::abs(eta - A) <= eps && 2 * xi < zeta - eps) ||
            (std::abs(eta + A) <= eps && zeta < -eps)) {
            const float sg = sign_of(eta);
            C = A + C - eta * sg;
            xi = xi - zeta * sg;
            eta = eta - 2 * A * sg;
            continue;
        }
        // Here b becomes b - a or b + a, so B, xi and zeta change while eta, which has no b in it,
        // stays.
        if (std::abs(zeta) > A + eps || (std::abs(zeta - A) <= eps && 2 * xi < eta - eps) ||
            (std::abs(zeta + A) <= eps && eta < -eps)) {
            const float sg = sign_of(zeta);
            B = A + B - zeta * sg;
            xi = xi - eta * sg;
            zeta = zeta - 2 * A * sg;
            continue;
        }
        // This sum is the change in C when c is replaced by a + b + c, so a negative value means a
        // shorter vector. The step matters for obtuse cells, where no single addition of a or b
        // shortens c.
        const float sum = xi + eta + zeta + A + B;
        if (sum < -eps || (std::abs(sum) < eps && 2 * (A + eta) + zeta > eps)) {
            C = A + B + C + xi + eta + zeta;
            xi = 2 * B + xi + zeta;
            eta = 2 * A + eta + zeta;
            continue;
        }
        return true;
    }
}

Niggli_Matrix Matrix_Of_Metric(const Mat3& g) {
    return Niggli_Matrix::from_rows({{g(1, 1), g(2, 2), g(3, 3)}, {g(2, 3), g(1, 3), g(1, 2)}});
}

}  // namespace

void Transform_Cell(const Cell_Type& cell, const Mat3& m, Cell_Type& new_cell,
                    std::optional<std::string_view> mode) {
    const bool it =
        mode && mode->size() >= 2 && (mode->substr(0, 2) == "IT" || mode->substr(0, 2) == "it");
    // Transformed_Parameters wants the new vectors as columns, so the default row convention is
    // transposed and the IT one is used as given. Mixed case such as "It" counts as the row
    // convention.
    const Mat3 t = it ? m : Transpose(m);
    Vec3 len, ang;
    if (std::abs(Determinant_3x3(m)) < Singular_Determinant) {
        Set_Metrics_Error(" Singular transformation matrix");
        return;
    }
    if (!Transformed_Parameters(cell.GD, t, len, ang)) {
        Set_Metrics_Error(Bad_Cell_Text);
        return;
    }
    // The cell has been fully read by now, so new_cell may be the same object. It is left
    // unchanged when one of the checks above fails.
    Setup_Cell_Metrics(len, ang, new_cell);
}

void Find_Cell_Transformation(const Cell_Type& cell, const Vec3& lengths, const Vec3& angles,
                              Mat3& trans, bool& found, std::optional<float> tol) {
    const float limit = tol.value_or(0.3f);
    found = false;
    // The first two columns run as an odometer over their storage order (M11 slowest); the
    // third column, innermost, only needs the cofactors of the first two for the determinant.
    int m[6] = {-2, -2, -2, -2, -2, -2};
    for (;;) {
        // c1, c2 and c3 form the cross product of the first two columns, so the determinant is
        // their dot product with the third column. The exact integer test below discards most of
        // the 5^9 = 1953125 combinations before any floating-point work.
        const int c1 = m[1] * m[5] - m[2] * m[4];
        const int c2 = m[2] * m[3] - m[0] * m[5];
        const int c3 = m[0] * m[4] - m[1] * m[3];
        for (int m13 = -2; m13 <= 2; ++m13)
            for (int m23 = -2; m23 <= 2; ++m23)
                for (int m33 = -2; m33 <= 2; ++m33) {
                    if (m13 * c1 + m23 * c2 + m33 * c3 != 1) continue;
                    const int entries[9] = {m[0], m[1], m[2], m[3], m[4], m[5], m13, m23, m33};
                    for (int k = 0; k < 9; ++k) trans.m[k] = static_cast<float>(entries[k]);
                    Vec3 len, ang;
                    // The search stops at the first matrix within the limit, not at the closest
                    // one, so a looser tolerance can change which matrix is returned.
                    if (Transformed_Parameters(cell.GD, Transpose(trans), len, ang) &&
                        Parameter_Distance(len, ang, lengths, angles) < limit) {
                        found = true;
                        return;
                    }
                }
        // Advances the six outer entries like a counter: trailing entries at 2 fall back to -2 and
        // the next one to the left goes up, so (..., 1, 2, 2) is followed by (..., 2, -2, -2). k
        // drops below 0 once all six stood at 2.
        int k = 5;
        while (k >= 0 && m[k] == 2) m[k--] = -2;
        if (k < 0) return;
        ++m[k];
    }
}

void Get_Primitive_Cell(std::string_view centring, const Cell_Type& cell, Cell_Type& prim,
                        Mat3& trans) {
    const std::size_t first = centring.find_first_not_of(' ');
    char letter = first == std::string_view::npos ? ' ' : centring[first];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    bool known = false;
    trans = Centring_Matrix(letter, known);
    if (!known) {
        prim = cell;
        return;
    }
    Vec3 v[3];
    for (int i = 1; i <= 3; ++i)
        v[i - 1] = Mat_Vec(cell.Cr_Orth_cel, {{trans(i, 1), trans(i, 2), trans(i, 3)}});
    Vec3 len, ang;
    Vector_Parameters(v[0], v[1], v[2], len, ang);
    Setup_Cell_Metrics(len, ang, prim);
}

void Get_Crystal_Family(const Vec3& lengths, const Vec3& angles, std::string& family,
                        std::string& symbol, std::string& system) {
    family.clear();
    symbol.clear();
    system.clear();
    const float a = lengths(1), b = lengths(2), c = lengths(3);
    const float al = angles(1), be = angles(2), ga = angles(3);
    // Each count runs from 0 to 2 and tells how many of the other two values equal the first, so 2
    // means that all three agree. Edges 5, 5, 8 at 90 degrees give n_angles = 2 and n_lengths = 1,
    // which leads to the tetragonal case.
    const int n_angles = Same_Value(be, al) + Same_Value(ga, al);
    const int n_lengths = Same_Value(b, a) + Same_Value(c, a);
    auto set = [&](const char* f, const char* l, const char* s) {
        family = f;
        symbol = l;
        system = s;
    };
    if (n_angles == 0 && n_lengths == 0) {
        set("Triclinic", "a", "Triclinic");
    } else if (n_angles == 1) {
        if (Same_Value(ga, al) && Same_Value(al, 90.0f)) {
            set("Monoclinic", "m", "Monoclinic");
        } else if (Same_Value(be, al) && Same_Value(ga, 120.0f) && Same_Value(b, a)) {
            set("Hexagonal", "h", "Hexagonal");
        } else if (Same_Value(be, al) && Same_Value(al, 90.0f) && !Same_Value(ga, 120.0f)) {
            set("Monoclinic", "m", "Monoclinic");
        }
    } else if (n_angles == 2) {
        // Three equal angles other than 90 degrees describe a rhombohedral cell. It needs three
        // equal edges and belongs to the hexagonal family but the trigonal system, so here the two
        // texts differ.
        if (!Same_Value(al, 90.0f)) {
            if (n_lengths == 2) set("Hexagonal", "h", "Trigonal");
        } else if (n_lengths == 0) {
            set("Orthorhombic", "o", "Orthorhombic");
        } else if (Same_Value(b, a) && !Same_Value(c, a)) {
            set("Tetragonal", "t", "Tetragonal");
        } else if (n_lengths == 2) {
            set("Cubic", "c", "Cubic");
        }
    }
    // The texts were cleared on entry, so an empty family means that no case above matched.
    if (family.empty()) Set_Metrics_Error(" Error obtaining Crystal Familiy");
}

void Calc_Orth_Matrix_Derivatives(const Cell_Type& cell, Array<float, 3>& de,
                                  std::optional<std::string_view> cartype) {
    // Only the entries that depend on the parameter in question are assigned below; the others
    // keep what the resize leaves in them.
    de.resize(3, 3, 6);
    if (!cell_detail::Is_Possible_Cell(cell.Lengths, cell.Angles)) {
        Set_Metrics_Error(Bad_Cell_Text);
        return;
    }
    const float a = cell.Lengths(1), b = cell.Lengths(2), c = cell.Lengths(3);
    const float ca = Cos_Deg(cell.Angles(1)), sa = Sin_Deg(cell.Angles(1));
    const float cb = Cos_Deg(cell.Angles(2)), sb = Sin_Deg(cell.Angles(2));
    const float cg = Cos_Deg(cell.Angles(3)), sg = Sin_Deg(cell.Angles(3));
    const bool a_frame =
        cartype && !cartype->empty() && (cartype->front() == 'A' || cartype->front() == 'a');
    if (a_frame) {
        // In this frame a lies along x and b in the xy plane; the third column is c * (cos beta,
        // g, t). The derivatives follow from g and t by the chain rule, with gp as the derivative
        // of g for the angle at hand, so it must be reassigned before each block.
        const float g = (ca - cb * cg) / sg;
        const float t = std::sqrt(sb * sb - g * g);
        de(1, 1, 1) = 1.0f;
        de(1, 2, 2) = cg;
        de(2, 2, 2) = sg;
        de(1, 3, 3) = cb;
        de(2, 3, 3) = g;
        de(3, 3, 3) = t;
        float gp = -sa / sg;
        de(2, 3, 4) = c * gp;
        de(3, 3, 4) = -c * g * gp / t;
        gp = sb * cg / sg;
        de(1, 3, 5) = -c * sb;
        de(2, 3, 5) = c * gp;
        de(3, 3, 5) = c * (sb * cb - g * gp) / t;
        gp = (cb - ca * cg) / (sg * sg);
        de(1, 2, 6) = -b * sg;
        de(2, 2, 6) = b * cg;
        de(2, 3, 6) = c * gp;
        de(3, 3, 6) = -c * g * gp / t;
    } else {
        // In this frame c lies along z and b in the yz plane; the first column is a * (t, h, cos
        // beta), with hp as the derivative of h. With right angles h = 0 and t = 1, and for gamma
        // hp = -1, so de(2, 1, 6) = -a per radian.
        const float h = (cg - ca * cb) / sa;
        const float t = std::sqrt(sb * sb - h * h);
        de(1, 1, 1) = t;
        de(2, 1, 1) = h;
        de(3, 1, 1) = cb;
        de(2, 2, 2) = sa;
        de(3, 2, 2) = ca;
        de(3, 3, 3) = 1.0f;
        float hp = (cb - ca * cg) / (sa * sa);
        de(1, 1, 4) = -a * h * hp / t;
        de(2, 1, 4) = a * hp;
        de(2, 2, 4) = b * ca;
        de(3, 2, 4) = -b * sa;
        hp = ca * sb / sa;
        de(1, 1, 5) = a * (sb * cb - h * hp) / t;
        de(2, 1, 5) = a * hp;
        de(3, 1, 5) = -a * sb;
        hp = -sg / sa;
        de(1, 1, 6) = -a * h * hp / t;
        de(2, 1, 6) = a * hp;
    }
}

void Niggli_Cell_NiggliMat(Niggli_Matrix& n, Niggli_Point* point, Cell_Type* cell, Mat3* trans) {
    Clear_Metrics_Error();
    Niggli_State s = State_Of(n);
    // A metric that is not positive definite has no reduced form; the passes would not end.
    if (!Is_Lattice_Metric(s)) {
        Set_Metrics_Error(Bad_Cell_Text);
        return;
    }
    Cell_Type input;
    // The input cell must be kept before the reduction overwrites the state, as the matrix search
    // at the end starts from it.
    if (trans) {
        Vec3 len, ang;
        State_Parameters(s, len, ang);
        Setup_Cell_Metrics(len, ang, input);
        if (Metrics_Error) return;
    }
    const bool reduced = Reduce_Lattice(s);
    // Stored before the failure test, so the caller sees the last state even when the pass limit
    // was hit.
    Store_State(s, n);
    if (!reduced) {
        Set_Metrics_Error(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
        return;
    }
    if (point) *point = {{s.A / s.C, s.B / s.C, s.xi / s.C, s.eta / s.C, s.zeta / s.C}};
    // Without a cell the function ends here and trans is left unwritten, even when one was passed.
    if (!cell) return;
    Vec3 len, ang;
    State_Parameters(s, len, ang);
    Setup_Cell_Metrics(len, ang, *cell);
    if (Metrics_Error || !trans) return;
    bool found = false;
    Find_Cell_Transformation(input, len, ang, *trans, found, Niggli_Matrix_Tolerance);
    // A failed search leaves its last trial matrix in trans, which has no meaning for the caller.
    if (!found) *trans = Mat3::identity();
}

void Niggli_Reduce_Cell(Vec<float, 6>& params, Niggli_Point* point, Cell_Type* cell, Mat3* trans) {
    const float a = params(1), b = params(2), c = params(3);
    Niggli_Matrix n = Niggli_Matrix::from_rows(
        {{a * a, b * b, c * c},
         {b * c * Cos_Deg(params(4)), c * a * Cos_Deg(params(5)), a * b * Cos_Deg(params(6))}});
    Cell_Type reduced;
    // A local cell is always passed so that trans is filled even when the caller wants no cell. On
    // failure the return below leaves params and cell as they were.
    Niggli_Cell_NiggliMat(n, point, &reduced, trans);
    if (Metrics_Error) return;
    if (cell) *cell = reduced;
    const float ra = std::sqrt(n(1, 1)), rb = std::sqrt(n(1, 2)), rc = std::sqrt(n(1, 3));
    params = {{ra, rb, rc, Arccos_Deg(n(2, 1) / (rb * rc)), Arccos_Deg(n(2, 2) / (ra * rc)),
               Arccos_Deg(n(2, 3) / (ra * rb))}};
}

void Niggli_Cell_From_Parameters(float& a, float& b, float& c, float& alpha, float& beta,
                                 float& gamma, Niggli_Point* point, Cell_Type* cell, Mat3* trans) {
    Clear_Metrics_Error();
    // Three angles meet in a corner only if each is smaller than the sum of the other two; one
    // degree of margin keeps nearly flat cells out. Angles 120, 60, 60 are refused, since 121 >
    // 120.
    if (alpha + 1.0f > beta + gamma || beta + 1.0f > alpha + gamma || gamma + 1.0f > alpha + beta) {
        Set_Metrics_Error(" The provided angles cannot set a unit cell!");
        return;
    }
    Cell_Type internal;
    Setup_Cell_Metrics({{a, b, c}}, {{alpha, beta, gamma}}, internal);
    if (Metrics_Error) return;
    Niggli_Matrix n = Matrix_Of_Metric(internal.GD);
    Niggli_Cell_NiggliMat(n, point, &internal, trans);
    if (Metrics_Error) return;
    // The result goes to one place: with a cell given, the six parameters keep their input values.
    if (cell) {
        *cell = internal;
        return;
    }
    a = internal.Lengths(1), b = internal.Lengths(2), c = internal.Lengths(3);
    alpha = internal.Angles(1), beta = internal.Angles(2), gamma = internal.Angles(3);
}

void Niggli_Cell_From_Cell(Cell_Type& cell, Niggli_Point* point, Cell_Type* reduced, Mat3* trans) {
    Clear_Metrics_Error();
    // Working on a copy leaves the caller's cell untouched when the reduction fails.
    Cell_Type copy = cell;
    Niggli_Matrix n = Matrix_Of_Metric(copy.GD);
    Niggli_Cell_NiggliMat(n, point, &copy, trans);
    if (Metrics_Error) return;
    if (reduced)
        *reduced = copy;
    else
        cell = copy;
}

void Niggli_Cell_From_Vectors(const Vec3& u, const Vec3& v, const Vec3& w, Niggli_Point* point,
                              Cell_Type* cell, Mat3* trans) {
    Clear_Metrics_Error();
    // The triple product is the volume spanned by the vectors. Its absolute value is tested, so a
    // left-handed set is accepted; the dot products taken below carry no handedness.
    if (std::abs(Triple_Product(u, v, w)) < 1.0e-4f) {
        Set_Metrics_Error(" The three input vectors are nor linearly independent!");
        return;
    }
    Niggli_Matrix n = Niggli_Matrix::from_rows(
        {{Dot(u, u), Dot(v, v), Dot(w, w)}, {Dot(v, w), Dot(u, w), Dot(u, v)}});
    Cell_Type internal;
    Niggli_Cell_NiggliMat(n, point, &internal, trans);
    if (Metrics_Error) return;
    if (cell) *cell = internal;
}

}  // namespace quarnel
