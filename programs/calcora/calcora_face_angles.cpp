// Geometry options [9] and [10]: the planes of a zone with the angles between them (and the pairs
// matching given inter-face angles), and the indexing of the four edges of a quadrilateral face
// from the angles between them. Both work on the primitive lattice vectors of one plane, listed
// with their components in a Cartesian frame attached to that plane.
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calcora.h"
#include "crystal/cell_conversions.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace calcora {

namespace rt = quarnel::runtime;
using quarnel::IVec3;
using quarnel::Mat3;
using quarnel::Vec3;

namespace {

// The result refers into the given cell, so the cell must outlive it. GD measures direct lattice
// vectors and GR reciprocal ones.
const quarnel::Mat3& Metric_Of(const quarnel::Cell_Type& cell, bool direct) {
    return direct ? cell.GD : cell.GR;
}

Vec3 To_Real(const IVec3& v) {
    return Vec3{float(v(1)), float(v(2)), float(v(3))};
}

// Treats v as a column: component i of the result is row i of m times v.
Vec3 Times(const Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

// One real read in free format (an empty line is passed over, as a list-directed read does).
Answer Ask_Free_Real(std::string_view prompt, float& value, std::string_view error) {
    Write_Prompt(prompt);
    std::array<float, 1> v{};
    // Blank lines are skipped inside Read_Reals, so Exit arises here only from the end of input.
    // The value is written only when Read is returned. Retry pauses first because the callers
    // restart their dialogue, and that clears the screen.
    if (Read_Reals(v)) {
        value = v[0];
        return Answer::Read;
    }
    if (Input_Ended) return Answer::Exit;
    Write_Line(error);
    Pause();
    return Answer::Retry;
}

// The tolerance prompt: blank leaves, an unreadable answer counts as one degree, and no
// tolerance is finer than one degree.
Answer Ask_Tolerance(float& tolerance) {
    Write_Prompt(" => Angular tolerance in degrees (<cr> for exit): ");
    std::string line;
    if (!Read_Answer(line, 80) || Is_Blank(line)) return Answer::Exit;
    std::array<float, 1> v{1.0f};
    if (!Parse_Reals(std::string(quarnel::Trimmed_Left(line, quarnel::Blanks_And_Tabs)), v))
        v[0] = 1.0f;
    // An answer of 0.25 becomes 1.0, while 2.5 stays 2.5.
    tolerance = std::fmax(1.0f, v[0]);
    return Answer::Read;
}

}  // namespace

// Gives the angle in degrees from the scalar product. The norms must be those of u and v and not
// zero; callers pass stored lengths, so loops over pairs need not compute them again.
float Calc_Cartesian_Angle(const Vec3& u, const Vec3& v, float norm_u, float norm_v) {
    float s = (u(1) * v(1) + u(2) * v(2) + u(3) * v(3)) / norm_u / norm_v;
    // Rounding can push the cosine of parallel vectors slightly beyond 1 or -1, where the
    // arccosine has no value, so it is clamped first.
    s = std::fmax(-1.0f, std::fmin(1.0f, s));
    return quarnel::Arccos_Deg(s);
}

// Builds the matrix that takes lattice components to a Cartesian frame with x along a1, y in the
// plane on the side of a2, and z along the normal. It fixes where three basis vectors must land
// and solves for the matrix that sends them there. The presence of mode, not its text, selects the
// direct metric. The vectors a1 and a2 must not be parallel, as the code divides by the sine of
// their angle.
Mat3 Calc_Plane_Frame(const Vec3& a1, const Vec3& a2, const quarnel::Cell_Type& cell,
                      std::optional<std::string_view> mode) {
    const Mat3& g = Metric_Of(cell, mode.has_value());
    const float n1 = quarnel::Metric_Norm(a1, g);
    const float n2 = quarnel::Metric_Norm(a2, g);
    const float cos_gamma = quarnel::Metric_Dot(a1, a2, g) / (n1 * n2);
    // The square is limited to 1 so that rounding cannot put a negative number under the root. The
    // positive root fits an angle between 0 and 180 degrees: for 120 degrees the cosine is -0.5
    // and the sine 0.866.
    const float sin_gamma = std::sqrt(1.0f - std::fmin(1.0f, cos_gamma * cos_gamma));

    // Any lattice vector off the plane completes the basis: only vectors of the plane are ever
    // transformed, and their images do not depend on which one was taken.
    static constexpr int candidates[16][3] = {{1, 0, 0},  {0, 1, 0},   {0, 0, 1},   {1, 1, 0},
                                              {1, 0, 1},  {0, 1, 1},   {-1, 1, 0},  {-1, 0, 1},
                                              {0, -1, 1}, {1, 1, 1},   {-1, 1, 1},  {1, -1, 1},
                                              {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
    Vec3 a3{};
    float p = 0.0f;
    for (const auto& c : candidates) {
        a3 = Vec3{float(c[0]), float(c[1]), float(c[2])};
        // With integer components the triple product is a whole number, so the 0.1 thresholds
        // separate zero from non-zero without regard to rounding. For a1 = (1,0,0) and a2 =
        // (0,1,0) the first two candidates give 0, and (0,0,1) gives 1 and is taken.
        p = quarnel::Triple_Product(a1, a2, a3);
        if (p > 0.1f || p < -0.1f) break;
    }
    // Reversing a3 changes the sign of the triple product, which makes the basis right-handed, in
    // keeping with the positive z given to its image below.
    if (p < -0.1f) {
        for (int i = 1; i <= 3; ++i) a3(i) = -a3(i);
        p = -p;
    }
    const float n3 = quarnel::Metric_Norm(a3, g);
    const float cos_beta = quarnel::Metric_Dot(a1, a3, g) / (n1 * n3);
    // The volume spanned by the three vectors is |p| times the root of the metric's determinant.
    // Divided by the base area n1*n2*sin_gamma it gives the height of a3 above the plane, and
    // divided by n3 the cosine of its angle to the normal. For a cubic cell of edge 4 and the
    // three unit vectors this is 64 / (1*4*4*4) = 1.
    const float cos_nu =
        std::fabs(p) * std::sqrt(quarnel::Determinant_3x3(g)) / (sin_gamma * n1 * n2 * n3);

    // These are the Cartesian positions of the three vectors, each with its metric length kept.
    // The fmax guards the root for img3 against a slightly negative remainder when a3 lies almost
    // in the plane of x and z.
    Mat3 images{}, lattice{};
    const Vec3 img1{n1, 0.0f, 0.0f};
    const Vec3 img2{n2 * cos_gamma, n2 * sin_gamma, 0.0f};
    const Vec3 img3{n3 * cos_beta,
                    n3 * std::sqrt(std::fmax(0.0f, 1.0f - cos_beta * cos_beta - cos_nu * cos_nu)),
                    n3 * cos_nu};
    // Vectors are stored as columns, in the same order in both matrices; the product below pairs
    // column with column and would mix up the vectors if the orders differed.
    const Vec3* img[3] = {&img1, &img2, &img3};
    const Vec3* lat[3] = {&a1, &a2, &a3};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) {
            images(i, j) = (*img[j - 1])(i);
            lattice(i, j) = (*lat[j - 1])(i);
        }
    // The result is images times the inverse of lattice. For t = i1*a1 + i2*a2 the inverse yields
    // (i1, i2, 0), so the image is i1*img1 + i2*img2 and the third column drops out. The inverse
    // exists as long as a candidate with a non-zero triple product was found.
    const Mat3 inverse = quarnel::Cofactor_Inverse_3x3(lattice);
    Mat3 m{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            m(i, j) = images(i, 1) * inverse(1, j) + images(i, 2) * inverse(2, j) +
                      images(i, 3) * inverse(3, j);
    return m;
}

// Lists the vectors i1*a1 + i2*a2 within a length limit, each with its position in the plane's
// frame. With a mode the vectors are direct and d is the greatest length; without one they are
// reciprocal and d is the smallest spacing. False means that the request was refused, and the list
// is then empty because it is cleared at the start.
bool List_Plane_Lattice_Vectors(const IVec3& a1, const IVec3& a2, float d,
                                const quarnel::Cell_Type& cell, Plane_Vector_List& list,
                                std::optional<std::string_view> mode) {
    list = Plane_Vector_List{};
    const bool direct = mode.has_value();
    const Mat3& g = Metric_Of(cell, direct);
    const Mat3 m = Calc_Plane_Frame(To_Real(a1), To_Real(a2), cell, mode);
    const float n1 = quarnel::Metric_Norm(a1, g);
    const float n2 = quarnel::Metric_Norm(a2, g);
    // A plane of spacing d has a reciprocal vector of length 1/d, so a minimum spacing turns into
    // a maximum length: d = 2 allows reciprocal lengths up to 0.5.
    const float limit = direct ? d : 1.0f / d;
    // The range of each coefficient is the rounded ratio plus one: a limit of 10 with a basis
    // length of 4 gives 3 + 1 = 4, so the coefficient runs from -4 to 4.
    const double r1 = std::round(double(limit) / n1) + 1.0,
                 r2 = std::round(double(limit) / n2) + 1.0;
    // The test is made while the ranges are still doubles, since converting a value too large for
    // an int would be undefined. The form !(d > 0) also refuses a NaN, and the finite tests catch
    // a basis vector of zero length. The product is the number of coefficient pairs the loops
    // would visit; ranges of 4 and 4 give 9 * 9 = 81.
    if (!(d > 0.0f) || !std::isfinite(r1) || !std::isfinite(r2) ||
        (2.0 * r1 + 1.0) * (2.0 * r2 + 1.0) > Max_Plane_Candidates)
        return false;
    const int N1 = int(r1);
    const int N2 = int(r2);
    for (int i1 = -N1; i1 <= N1; ++i1)
        for (int i2 = -N2; i2 <= N2; ++i2) {
            // The zero vector has no direction and no angle with another vector.
            if (i1 == 0 && i2 == 0) continue;
            const IVec3 t{i1 * a1(1) + i2 * a2(1), i1 * a1(2) + i2 * a2(2),
                          i1 * a1(3) + i2 * a2(3)};
            // Coprime indices keep the shortest vector along each direction: (2,0,0) is dropped in
            // favour of (1,0,0). Opposite vectors such as (1,0,0) and (-1,0,0) are separate
            // entries.
            if (!quarnel::Are_Coprime(t) || quarnel::Metric_Norm(t, g) > limit) continue;
            Plane_Vector_Entry e;
            e.Indices = t;
            e.Cartesian = Times(m, To_Real(t));
            // The length is taken from the Cartesian components rather than from the metric, so
            // that it agrees with the vector it later normalises in Calc_Cartesian_Angle.
            e.Length = std::sqrt(e.Cartesian(1) * e.Cartesian(1) + e.Cartesian(2) * e.Cartesian(2) +
                                 e.Cartesian(3) * e.Cartesian(3));
            list.Entries.push_back(e);
        }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Option [10].

namespace {

const std::string Too_Many_Vectors =
    " -> The plane would hold more than " + std::to_string(Max_Plane_Candidates) +
    " lattice vectors to try: give a shorter distance (a larger d-spacing) ... retry!";

const std::string Too_Many_Combinations =
    " -> The search would try more than " + std::to_string(Max_Edge_Combinations) +
    " combinations of edge pairs: give a shorter distance or a smaller tolerance ... retry!";

// One pair of listed vectors whose angle lies within the tolerance of an observed one. The indices
// count from 1, so the vector itself is at Entries[p - 1].
struct Edge_Pair {
    int p = 0, q = 0;  // list indices, from 1
    float Angle = 0.0f;
    int Number = 0;  // the observed angle matched, 1 to 4
};

// Element k of Pairs and of Gamma belongs to observed angle k + 1. Ordinal is the running number
// among all complete assignments, not among those printed, so the numbers on the screen may jump.
struct Trapezoid_Solution {
    int Ordinal = 0;
    float R = 0.0f;
    int Equivalents = 0;
    std::array<std::array<IVec3, 2>, 4> Pairs{};
    std::array<float, 4> Gamma{};
};

std::vector<Edge_Pair> Build_Edge_Pair_Table(const Plane_Vector_List& list,
                                             const std::array<float, 4>& theta, float tau) {
    std::vector<Edge_Pair> table;
    const int n = int(list.Entries.size());
    for (int p = 1; p <= n - 2; ++p)
        for (int q = p + 1; q <= n; ++q) {
            const auto& ep = list.Entries[p - 1];
            const auto& eq = list.Entries[q - 1];
            const float alpha =
                Calc_Cartesian_Angle(ep.Cartesian, eq.Cartesian, ep.Length, eq.Length);
            // The entries are distinct vectors, so a pair is stored at most once: under the
            // lowest angle number it matches.
            for (int m = 1; m <= 4; ++m)
                if (tau > std::fabs(alpha - theta[m - 1])) {
                    table.push_back({p, q, alpha, m});
                    break;
                }
        }
    return table;
}

// The rows point into the table, so the table must neither grow nor go away while they are in use.
std::vector<const Edge_Pair*> Rows_Of_Angle(const std::vector<Edge_Pair>& table, int m) {
    std::vector<const Edge_Pair*> rows;
    for (const Edge_Pair& e : table)
        if (e.Number == m) rows.push_back(&e);
    return rows;
}

void Write_Solution_Block(const Trapezoid_Solution& s) {
    Write_Line("");
    Write_Line(Listing_Text("(a,i5,4x,3i3,a,3i3,f10.3,a,f7.3)", "   Sol# ", s.Ordinal,
                            s.Pairs[0][0], " --- ", s.Pairs[0][1], s.Gamma[0],
                            "   R-factor(%)=", s.R));
    // The first pair is already written on the line with the number and the R-factor, so the loop
    // starts at the second.
    for (int k = 1; k < 4; ++k)
        Write_Line(Listing_Text("(a,9x,3i3,a,3i3,f10.3)", "        ", s.Pairs[k][0], " --- ",
                                s.Pairs[k][1], s.Gamma[k]));
}

// Every assignment of a theta-1 pair and a theta-3 pair whose cross angles close the
// quadrilateral; the best one (by the angular R-factor) is printed each time it improves. The
// rows of theta1 and of theta3 are given apart, each in table order: the search goes over their
// combinations alone, however many rows the other angles hold.
bool Search_Trapezoid_Solutions(const Plane_Vector_List& list,
                                const std::vector<const Edge_Pair*>& first,
                                const std::vector<const Edge_Pair*>& third,
                                const std::array<float, 4>& theta, float tau,
                                Trapezoid_Solution& best) {
    // Both helpers take list indices from 1, as stored in Edge_Pair.
    const auto angle = [&](int a, int b) {
        const auto& ea = list.Entries[a - 1];
        const auto& eb = list.Entries[b - 1];
        return Calc_Cartesian_Angle(ea.Cartesian, eb.Cartesian, ea.Length, eb.Length);
    };
    const auto idx = [&](int a) { return list.Entries[a - 1].Indices; };
    // The high starting value lets the first complete assignment take its place.
    float r_best = 999999.0f;
    int count = 0;
    for (const Edge_Pair* s_row : first) {
        const Edge_Pair& s = *s_row;
        for (const Edge_Pair* v_row : third) {
            const Edge_Pair& v = *v_row;
            // The first vector of the theta-3 pair is tried against both vectors of the theta-1
            // pair. The flags tell which vector it joins and which angle that makes: A and B join
            // s.p as theta2 or theta4, C and D join s.q in the same way. With none set, the
            // combination is passed over before further angles are computed.
            const float x = angle(s.p, v.p), y = angle(s.q, v.p);
            const bool A = std::fabs(x - theta[1]) < tau, B = std::fabs(x - theta[3]) < tau;
            const bool C = std::fabs(y - theta[1]) < tau, D = std::fabs(y - theta[3]) < tau;
            if (!(A || B || C || D)) continue;
            const float g1 = angle(s.p, s.q), g3 = angle(v.p, v.q);
            float g2 = 0, g4 = 0;
            std::array<int, 2> pair2{}, pair4{};
            bool complete = false;
            // Once one cross pair is chosen, the two vectors left over must form the opposite
            // angle. In case A, s.p and v.p make theta2, so s.q and v.q have to make theta4 within
            // the tolerance. The other branches do the same with the angles exchanged or with s.p
            // and s.q exchanged.
            if (A) {
                g2 = x, g4 = angle(v.q, s.q), pair2 = {s.p, v.p}, pair4 = {s.q, v.q};
                complete = std::fabs(g4 - theta[3]) < tau;
            } else if (B) {
                g4 = x, g2 = angle(v.q, s.q), pair2 = {s.q, v.q}, pair4 = {s.p, v.p};
                complete = std::fabs(g2 - theta[1]) < tau;
            } else if (C) {
                g2 = y, g4 = angle(v.q, s.p), pair2 = {s.q, v.p}, pair4 = {s.p, v.q};
                complete = std::fabs(g4 - theta[3]) < tau;
            } else {
                g4 = y, g2 = angle(v.q, s.p), pair2 = {s.p, v.q}, pair4 = {s.q, v.p};
                complete = std::fabs(g2 - theta[1]) < tau;
            }
            if (!complete) continue;
            ++count;
            // The R-factor is the sum of the four absolute deviations as a percentage of the full
            // 360 degrees: deviations of 0.5, 0.3, 0.6 and 0.4 add up to 1.8 and give 0.5.
            const float r = (std::fabs(g1 - theta[0]) + std::fabs(g3 - theta[2]) +
                             std::fabs(g2 - theta[1]) + std::fabs(g4 - theta[3])) *
                            100.0f / 360.0f;
            // A new best must be lower by more than 0.001, so rounding noise between
            // symmetry-related assignments does not count as progress. Those within 0.001 of the
            // best are counted as equivalents, and the count restarts with each new best because
            // it refers to that R-factor.
            if (r < r_best - 0.001f) {
                r_best = r;
                best.Ordinal = count;
                best.R = r;
                best.Equivalents = 0;
                best.Pairs = {{{idx(s.p), idx(s.q)},
                               {idx(pair2[0]), idx(pair2[1])},
                               {idx(v.p), idx(v.q)},
                               {idx(pair4[0]), idx(pair4[1])}}};
                best.Gamma = {g1, g2, g3, g4};
                Write_Solution_Block(best);
            } else if (std::fabs(r - r_best) < 0.001f) {
                ++best.Equivalents;
            }
        }
    }
    // On false nothing has been written to best, so it must not be printed.
    return count > 0;
}

void Write_Trapezoid_Summary(const Trapezoid_Solution& s, const std::array<float, 4>& theta) {
    Write_Line("");
    Write_Line(Listing_Text("(a,i3,a,f7.3)", " -> The best solution is that of number: ", s.Ordinal,
                            " of R-Factor(%)=", s.R));
    Write_Line(
        Listing_Text("(a,i2,a)", "    and ", s.Equivalents, " additional equivalent solutions"));
    Write_Line("");
    Write_Line("           u  v  w  ---  u  v  w   Angle(Obs)  Angle(Cal)    Obs-Cal");
    Write_Line("");
    // The rows follow the order in which the angles were entered, with the derived fourth one
    // last. The last column is observed minus calculated.
    for (int k = 0; k < 4; ++k)
        Write_Line(Listing_Text("(a,6x,3i3,a,3i3,3f12.3)", "   ", s.Pairs[k][0], " --- ",
                                s.Pairs[k][1], theta[k], s.Gamma[k], theta[k] - s.Gamma[k]));
}

}  // namespace

// Runs one search for each pass. Exit from a question leaves the option, while Retry starts again
// from the plane indices and discards the answers given so far. A search refused as too large, or
// one without a solution, also returns to the first question after a pause.
void Index_Trapezoid_Edges() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("          Indexing edges of trapezoids", " " + std::string(47, '='),
                         "        calcora ");
        if (Refuse_Without_Cell()) return;
        std::array<int, 3> hkl{};
        Answer a = Ask_Line(" => Enter the (hkl) indices of plane (<cr> for exit): ", hkl,
                            " -> Error in the indices ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;
        std::array<float, 4> theta{};
        static constexpr int edges[3][2] = {{1, 2}, {2, 3}, {3, 4}};
        // The loop ends at the first answer that is not read, and its outcome stays in a for the
        // two tests that follow.
        for (int i = 0; i < 3 && a == Answer::Read; ++i)
            a = Ask_Free_Real(Listing_Text("(a,i2,a,i2,a)", " => Enter the angle between edge: ",
                                           edges[i][0], " and edge ", edges[i][1], ": "),
                              theta[i], " -> Error in the angle ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;
        // The angles of a quadrilateral add up to 360 degrees, so the fourth is not asked for:
        // 100, 80 and 95 leave 85.
        theta[3] = 360.0f - theta[0] - theta[1] - theta[2];
        std::array<float, 1> lmax{};
        a = Ask_Line(" => Enter the maximum distance in angstrom for n_uvw (<cr> for exit): ", lmax,
                     " -> Error in n_max ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;
        float tau = 1.0f;
        if (Ask_Tolerance(tau) == Answer::Exit) return;

        const IVec3 plane{hkl[0], hkl[1], hkl[2]};
        quarnel::Zone_Axis_Record basis;
        bool found = false;
        // The plane is given by reciprocal indices, but its edges are direct lattice vectors. The
        // listing below is therefore called with a mode, so that lengths use the direct metric and
        // lmax acts as a greatest length.
        quarnel::Calc_Zone_Axis_Basis(lmax[0], plane, Current_Cell, basis, found, "R");
        if (!found) {
            Write_Line(Listing_Text(
                "(a,3i3,a)",
                " => Problem in getting the basis in the direct plane perpendicular to [", plane,
                "]*"));
            Pause();
            continue;
        }
        Write_Line("");
        Write_Line(Listing_Text("(a,3i4,a)", "    Basis vector-a1: [", basis.First_Vector, " ]"));
        Write_Line(Listing_Text("(a,3i4,a)", "    Basis vector-a2: [", basis.Second_Vector, " ]"));
        Plane_Vector_List list;
        if (!List_Plane_Lattice_Vectors(basis.First_Vector, basis.Second_Vector, lmax[0],
                                        Current_Cell, list, "D")) {
            Write_Line(Too_Many_Vectors);
            Pause();
            continue;
        }
        const std::vector<Edge_Pair> table = Build_Edge_Pair_Table(list, theta, tau);
        // Both sets of rows point into table, which is const and lives to the end of this pass.
        const std::vector<const Edge_Pair*> first = Rows_Of_Angle(table, 1);
        const std::vector<const Edge_Pair*> third = Rows_Of_Angle(table, 3);
        // The product is formed in long long because it can pass the 32-bit range: 100000 rows for
        // each angle already make 10^10 combinations. The test comes before the search because the
        // nested loops visit each of them.
        if (static_cast<long long>(first.size()) * static_cast<long long>(third.size()) >
            Max_Edge_Combinations) {
            Write_Line(Too_Many_Combinations);
            Pause();
            continue;
        }
        Trapezoid_Solution best;
        if (table.empty() || !Search_Trapezoid_Solutions(list, first, third, theta, tau, best)) {
            Write_Line(" => NO solution! ... increase tolerance?");
            Pause();
            continue;
        }
        Write_Trapezoid_Summary(best, theta);
        Write_Line("");
        Pause();
    }
}

// ---------------------------------------------------------------------------------------------
// Option [9].

namespace {

// A listed pair whose face angle matches an entered one. The fields p, q and Special all count
// from 1, and Angle holds the calculated face angle, not the angle between the normals.
struct Face_Angle_Match {
    float Angle = 0.0f;
    int p = 0, q = 0;
    int Special = 0;
};

}  // namespace

// The planes of a zone contain its axis, so their normals are the reciprocal vectors perpendicular
// to [uvw]. The listing is therefore called without a mode, which selects the reciprocal metric
// and reads dmin as a smallest spacing. Exit and Retry act as in Index_Trapezoid_Edges.
void List_Zone_Planes_Angles() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("      Zone axis: list of zone planes and angles, special angles",
                         " " + std::string(68, '='), "                   calcora ");
        if (Refuse_Without_Cell()) return;
        std::array<int, 3> uvw{};
        Answer a = Ask_Line(" => Enter the [uvw] indices of direction (<cr> for exit): ", uvw,
                            " -> Error in the indices ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;
        std::array<int, 1> ns{};
        a = Ask_Line(" => Enter the number of special inter-face angles to match (<cr> for exit): ",
                     ns, " -> Error in n_angles ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;
        std::vector<float> special;
        float tau = 1.0f;
        // With a count of zero or less no angles and no tolerance are asked for, special stays
        // empty, and the comparison table is left out.
        if (ns[0] > 0) {
            special.resize(ns[0]);
            for (int l = 1; l <= ns[0] && a == Answer::Read; ++l)
                a = Ask_Free_Real(
                    Listing_Text("(a,i2,a)", " => Enter the special angle : ", l, ": "),
                    special[l - 1], " -> Error in the special angle ... retry!");
            if (a == Answer::Exit) return;
            if (a == Answer::Retry) continue;
            if (Ask_Tolerance(tau) == Answer::Exit) return;
        }
        std::array<float, 1> dmin{};
        a = Ask_Line(" => Enter the minimum d-spacing of planes (<cr> for exit): ", dmin,
                     " -> Error in dmin ... retry!");
        if (a == Answer::Exit) return;
        if (a == Answer::Retry) continue;

        const IVec3 axis{uvw[0], uvw[1], uvw[2]};
        quarnel::Zone_Axis_Record basis;
        bool found = false;
        quarnel::Calc_Zone_Axis_Basis(dmin[0], axis, Current_Cell, basis, found);
        if (!found) {
            Write_Line(Listing_Text(
                "(a,3i3,a)",
                " => Problem in getting the basis in the reciprocal plane perpendicular to [", axis,
                "]"));
            Pause();
            continue;
        }
        Plane_Vector_List list;
        if (!List_Plane_Lattice_Vectors(basis.First_Vector, basis.Second_Vector, dmin[0],
                                        Current_Cell, list)) {
            Write_Line(Too_Many_Vectors);
            Pause();
            continue;
        }
        Write_Line("    Face indices    Face indices     Normal Angle     Face Angle");
        Write_Line("    ============    ============     ============     ==========");
        // Matches are collected while the full table is being written, so that they can be printed
        // together after it.
        std::vector<Face_Angle_Match> matches;
        const int np = int(list.Entries.size());
        for (int p = 1; p <= np - 2; ++p)
            for (int q = p + 1; q <= np; ++q) {
                const auto& ep = list.Entries[p - 1];
                const auto& eq = list.Entries[q - 1];
                const float nu =
                    Calc_Cartesian_Angle(ep.Cartesian, eq.Cartesian, ep.Length, eq.Length);
                // The faces meet at the supplement of the angle between their normals. In a cubic
                // cell the normals of (100) and (110) are 45 degrees apart, so the face angle is
                // 135, and it is this value that the entered angles are compared with.
                const float phi = 180.0f - nu;
                Write_Line(Listing_Text("(4x,3i4,4x,3i4,6x,f10.4,6x,f10.4)", ep.Indices, eq.Indices,
                                        nu, phi));
                // There is no break here, so a pair is recorded once for each special angle it
                // matches: with a tolerance of 1, a face angle of 90 matches both 89.5 and 90.5.
                for (int l = 1; l <= int(special.size()); ++l)
                    if (tau > std::fabs(phi - special[l - 1])) matches.push_back({phi, p, q, l});
            }
        // The headings depend on angles having been entered, not on matches, so an empty table
        // shows that none was found.
        if (!special.empty()) {
            Write_Line("");
            Write_Line("    Special angles to compare with calculations");
            Write_Line("    ============    ============     ==============     ================");
            Write_Line("    Face indices    Face indices     Observed Angle     Calculated Angle");
            Write_Line("    ============    ============     ==============     ================");
            for (const Face_Angle_Match& m : matches)
                Write_Line(
                    Listing_Text("(4x,3i4,4x,3i4,7x,f10.4,7x,f10.4)", list.Entries[m.p - 1].Indices,
                                 list.Entries[m.q - 1].Indices, special[m.Special - 1], m.Angle));
        }
        Write_Line("");
        Pause();
    }
}

}  // namespace calcora
