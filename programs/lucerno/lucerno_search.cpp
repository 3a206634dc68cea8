// The search of unit cells whose reciprocal lattice indexes the points of the point set (the
// spots of electron-diffraction planes placed in space): spot and inter-spot vectors, merged
// into directions, triplets of short directions as reciprocal bases, their Niggli and
// conventional cells ranked by how well they index every direction.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "crystal/cell_reduction.h"
#include "crystal/cell_twofold.h"
#include "lucerno_proc.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "rawdata/sxtal_geometry_ub.h"

namespace lucerno {

namespace rt = quarnel::runtime;

namespace {

// In reciprocal angstroms. Dropping anything shorter also keeps zero-length vectors, such as the
// origin or the difference of coincident spots, out of the later division by length.
constexpr float Shortest_Vector = 0.008f;
constexpr float Parallel_Angle = 5.0f;
constexpr float Antiparallel_Angle = 175.0f;
constexpr float Equal_Length = 0.008f;
constexpr float Volume_Min = 40.0f, Volume_Max = 8000.0f;
// Percent of the volume already kept, not of the new one.
constexpr float Same_Volume_Percent = 5.0f;
// Compared with a sum over three indices, so 0.2 allows a mean miss of about 0.07 per index.
constexpr float Largest_Residual = 0.2f;
constexpr int Most_Cells = 50;
constexpr float Twofold_Tolerance = 5.0f;
constexpr float Conventional_Tolerance = 0.4f;

struct Spot_Vector {
    Vec3 v;
    float length = 0.0f;
};

// Mean of the near-equal shortest vectors along one line, all turned to the leader's sense;
// members counts only the vectors averaged, not the whole parallel group.
struct Spot_Direction {
    Vec3 mean;
    float length = 0.0f;
    int members = 0;
};

// Filled in two passes: the triplet search sets volume, cell and directions (numbers counted from
// 1); the ranking pass sets the conventional cell, type, residual and m, the matrix from Cartesian
// coordinates to indices.
struct Candidate_Cell {
    float volume = 0.0f;
    std::array<float, 6> cell{};
    std::array<int, 3> directions{};
    std::array<float, 6> conventional{};
    float residual = 0.0f;
    Mat3 m;
    std::string type;
};

float Norm(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

Vec3 Times(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

template <class A, class B>
Mat3 Product(const A& a, const B& b) {
    Mat3 c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            c(i, j) = float(a(i, 1)) * float(b(1, j)) + float(a(i, 2)) * float(b(2, j)) +
                      float(a(i, 3)) * float(b(3, j));
    return c;
}

// The three mean vectors become the columns, so the inverse of the result turns a Cartesian vector
// into its indices on this triplet. The numbers i, j, k count from 1.
Mat3 Basis(const std::vector<Spot_Direction>& d, int i, int j, int k) {
    Mat3 t;
    for (int r = 1; r <= 3; ++r) {
        t(r, 1) = d[i - 1].mean(r);
        t(r, 2) = d[j - 1].mean(r);
        t(r, 3) = d[k - 1].mean(r);
    }
    return t;
}

// Distance of the transformed directions from whole-number indices, summed over h, k, l and
// averaged per direction, so it runs from 0 to 1.5. A single direction at (1.02, 0.00, -0.97)
// gives 0.02 + 0 + 0.03 = 0.05.
float Residual(const Mat3& m, const std::vector<Spot_Direction>& d) {
    double sum = 0.0;
    for (const Spot_Direction& g : d) {
        const Vec3 x = Times(m, g.mean);
        for (int c = 1; c <= 3; ++c) sum += std::abs(x(c) - float(Nint(x(c))));
    }
    return d.empty() ? 0.0f : static_cast<float>(sum / double(d.size()));
}

// With electron-diffraction planes the limit is the u2 length of plane 10, or of the last plane
// when there are fewer; otherwise it is the radius of the resolution sphere, so a D_Min of 2 gives
// 0.5.
float Longest_Vector() {
    if (Input.ED_Loaded && Input.Plane_Count > 0)
        return Input.Planes(std::min(Input.Plane_Count, 10)).U2_Length;
    return 1.0f / Input.D_Min;
}

}  // namespace

// Works on Points_3D as last filled. The input cell, the point indices and the planes are written
// only after the best cell has passed its metric setup, so a false return leaves the earlier ones
// in place.
bool Search_Shortest_Vectors() {
    const Point_Set& set = Points_3D;
    // The limits compared with a relative margin, so that a vector of exactly the longest
    // length computed in single precision is not lost to rounding.
    const float longest = Longest_Vector() * (1.0f + 1.0e-5f);
    // Numbers, counted from 1, of the points inside the limits; only these shape the search,
    // though all points are indexed at the end.
    std::vector<int> in;
    for (int i = 1; i <= set.Count; ++i)
        if (set.In_Limits(i)) in.push_back(i);
    auto position = [&](int p) {
        return Vec3{{set.Coordinates(p, 1), set.Coordinates(p, 2), set.Coordinates(p, 3)}};
    };
    std::vector<Spot_Vector> vectors;
    auto take = [&](const Vec3& v) {
        const float len = Norm(v);
        if (len >= Shortest_Vector && len <= longest) vectors.push_back({v, len});
    };
    // A spot counts as a vector from the origin.
    for (int p : in) take(position(p));
    // Each pair is taken once, since the opposite difference would only join the same direction as
    // an antiparallel member. The count grows with the square of the spots: 100 spots give up to
    // 100 + 4950 vectors.
    for (std::size_t a = 0; a < in.size(); ++a) {
        const Vec3 pa = position(in[a]);
        for (std::size_t b = a + 1; b < in.size(); ++b) {
            const Vec3 pb = position(in[b]);
            take(Vec3{{pa(1) - pb(1), pa(2) - pb(2), pa(3) - pb(3)}});
        }
    }
    // The grouping relies on this order: the first vector of a direction is then its shortest and
    // leads it, and the directions themselves come out with the shortest leaders first.
    std::sort(vectors.begin(), vectors.end(),
              [](const Spot_Vector& x, const Spot_Vector& y) { return x.length < y.length; });
    const int nv = static_cast<int>(vectors.size());
    Write_Listing(rt::Format_Text("(a,i6)", " => Number of spot + inter-spot vectors: ", nv));

    // Directions of parallel vectors, each led by its shortest member.
    std::vector<int> group(nv + 1, 0);
    std::vector<int> leaders;
    const float cos_parallel = quarnel::Cos_Deg(Parallel_Angle);
    const float cos_antiparallel = quarnel::Cos_Deg(Antiparallel_Angle);
    // group holds the number of the leading vector, negative for an antiparallel member and 0
    // while unassigned. A vector still at 0 when its turn comes starts a direction of its own.
    for (int i = 1; i <= nv - 1; ++i) {
        if (group[i] == 0) group[i] = i;
        if (std::abs(group[i]) < i) continue;
        leaders.push_back(i);
        const Spot_Vector& vi = vectors[i - 1];
        for (int j = i + 1; j <= nv; ++j) {
            // The first leader to claim a vector keeps it, even if a later one lies closer in
            // angle.
            if (group[j] != 0) continue;
            const Spot_Vector& vj = vectors[j - 1];
            float c = (vi.v(1) * vj.v(1) + vi.v(2) * vj.v(2) + vi.v(3) * vj.v(3)) /
                      (vi.length * vj.length);
            c = std::clamp(c, -1.0f, 1.0f);
            // The cosine falls as the angle grows, so above cos 5 (about 0.996) means less than 5
            // degrees apart, and below cos 175 means less than 5 degrees from opposite.
            if (c > cos_parallel)
                group[j] = i;
            else if (c < cos_antiparallel)
                group[j] = -i;
        }
    }
    std::vector<Spot_Direction> directions;
    for (int lead : leaders) {
        Spot_Direction d;
        double sum[3] = {0, 0, 0}, length = 0.0;
        for (int j = 1; j <= nv; ++j) {
            if (std::abs(group[j]) != lead) continue;
            // Leaves out multiples and other longer vectors along the same line: with a leader of
            // 0.100, one of 0.104 is averaged and one of 0.200 is not. The leader differs from
            // itself by 0, so members is at least 1 at the division.
            if (std::abs(vectors[j - 1].length - vectors[lead - 1].length) >= Equal_Length) continue;
            // Antiparallel members are reversed before summing; otherwise they would cancel the
            // others.
            const float sign = group[j] > 0 ? 1.0f : -1.0f;
            for (int c = 0; c < 3; ++c) sum[c] += sign * vectors[j - 1].v(c + 1);
            length += vectors[j - 1].length;
            ++d.members;
        }
        for (int c = 0; c < 3; ++c) d.mean(c + 1) = static_cast<float>(sum[c] / d.members);
        d.length = static_cast<float>(length / d.members);
        directions.push_back(d);
    }
    const int m = static_cast<int>(directions.size());
    Write_Listing(rt::Format_Text("(a,i6,a)", " => There are ", m, " non-parallel vectors"));
    for (int g = 0; g < m; ++g) {
        const Spot_Direction& d = directions[g];
        Write_Listing(rt::Format_Text("(2i6,f10.4,a,3f10.4,a)", g + 1, d.members, d.length, ": [",
                                      d.mean(1), d.mean(2), d.mean(3), "]"));
    }

    // Reciprocal bases from triplets of short directions.
    std::vector<Candidate_Cell> kept;
    // The first vector comes from the four shortest directions, the second from the five after it,
    // the third from all that follow. With 20 directions and i = 1, j runs from 2 to 6. All three
    // loops stop once Most_Cells are kept.
    for (int i = 1; i <= std::min(4, m) && int(kept.size()) < Most_Cells; ++i)
        for (int j = i + 1; j <= std::min(i + 5, m) && int(kept.size()) < Most_Cells; ++j)
            for (int k = j + 1; k <= m && int(kept.size()) < Most_Cells; ++k) {
                const Mat3 t = Basis(directions, i, j, k);
                const float det = quarnel::Determinant_3x3(t);
                if (det == 0.0f) continue;
                // The determinant of a reciprocal basis is the reciprocal cell volume, its sign
                // only the handedness. Perpendicular vectors of 0.1, 0.1 and 0.2 give 0.002, hence
                // 500 cubic angstroms. Nearly coplanar triplets give huge volumes and fall to the
                // upper limit.
                const float volume = 1.0f / std::abs(det);
                if (volume < Volume_Min || volume > Volume_Max) continue;
                // Volume alone decides what counts as the same cell, and the earlier triplet wins.
                // Against a kept 500, a volume of 520 (4 percent) is skipped and 530 (6 percent)
                // goes on. A triplet refused for its residual is not kept and so does not block
                // its volume.
                const bool seen = std::any_of(kept.begin(), kept.end(), [&](const auto& c) {
                    return 100.0f * std::abs(volume - c.volume) / c.volume < Same_Volume_Percent;
                });
                if (seen) continue;
                std::array<float, 6> cell{};
                quarnel::Write_UB_Cell_Info(t, std::nullopt, &cell);
                const float r = Residual(quarnel::Cofactor_Inverse_3x3(t), directions);
                if (r > Largest_Residual) continue;
                Candidate_Cell c;
                c.volume = volume;
                c.cell = cell;
                c.directions = {i, j, k};
                kept.push_back(c);
            }
    Write_Listing(rt::Format_Text("(a,i4,a)", " => A total of ", int(kept.size()),
                                  " different cells has been found"));
    if (kept.empty()) return false;

    std::vector<Candidate_Cell> ranked;
    for (Candidate_Cell& c : kept) {
        const Mat3 t = Basis(directions, c.directions[0], c.directions[1], c.directions[2]);
        quarnel::Vec<float, 6> params;
        for (int p = 0; p < 6; ++p) params(p + 1) = c.cell[p];
        quarnel::Cell_Type niggli;
        Mat3 to_niggli = Mat3::identity();
        quarnel::Niggli_Reduce_Cell(params, nullptr, &niggli, &to_niggli);
        Write_Listing(rt::Format_Text("(a,6f10.4)", "Niggli Cell: ", params(1), params(2), params(3),
                                      params(4), params(5), params(6)));
        quarnel::Twofold_Axes_Record tw;
        quarnel::Search_Twofold_Axes(niggli, Twofold_Tolerance, tw);
        // Stays the identity when no twofold axis is found, so the indices then refer to the
        // Niggli cell.
        Mat3 to_conventional = Mat3::identity();
        if (tw.Count == 0) {
            c.type = "Triclinic cell (Niggli Cell)";
            for (int p = 0; p < 6; ++p) c.conventional[p] = params(p + 1);
        } else {
            quarnel::Cell_Type conventional;
            quarnel::IMat3 trans;
            std::string message;
            bool ok = false;
            quarnel::Find_Conventional_Cell(tw, conventional, trans, message, ok,
                                            Conventional_Tolerance);
            // A candidate without a conventional cell drops out of the ranking altogether.
            if (!ok) continue;
            c.type = quarnel::Fixed_Text(message, 80);
            for (int p = 0; p < 3; ++p) {
                c.conventional[p] = conventional.Lengths(p + 1);
                c.conventional[p + 3] = conventional.Angles(p + 1);
            }
            for (int r = 1; r <= 3; ++r)
                for (int s = 1; s <= 3; ++s) to_conventional(r, s) = float(trans(r, s));
        }
        // Indices follow the direct basis: h' = P h with the rows of P the new basis vectors.
        c.m = Product(Product(to_conventional, to_niggli), quarnel::Cofactor_Inverse_3x3(t));
        // Measured again because the change of basis combines the misfits: if h' = h + k, misses
        // of 0.03 and 0.04 can become 0.07, and a candidate that passed before may now fail.
        c.residual = Residual(c.m, directions);
        if (c.residual <= Largest_Residual) ranked.push_back(c);
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const Candidate_Cell& a, const Candidate_Cell& b) { return a.residual < b.residual; });
    Write_Listing(" => Printing the list of distinct cells");
    for (std::size_t r = 0; r < ranked.size(); ++r) {
        const Candidate_Cell& c = ranked[r];
        Write_Listing(rt::Format_Text("(a,i4,a,3f8.3,3f8.2,a,f8.4,a)", " -> Cell #", int(r + 1), ": ",
                                      c.conventional[0], c.conventional[1], c.conventional[2],
                                      c.conventional[3], c.conventional[4], c.conventional[5],
                                      "  RFactor: ", c.residual, "  Cell-Type: ") +
                      std::string(quarnel::Trimmed(c.type)));
    }
    if (ranked.empty()) return false;

    const Candidate_Cell& best = ranked.front();
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(Vec3{{best.conventional[0], best.conventional[1], best.conventional[2]}},
                                Vec3{{best.conventional[3], best.conventional[4], best.conventional[5]}},
                                cell);
    // Tested before the assignment, so a cell whose metrics fail never replaces cell 1.
    if (quarnel::Metrics_Error) return false;
    Input.Cells[0] = cell;
    Point_Set& points = Points_3D;
    // Points outside the limits are indexed too, by rounding: 1.97 becomes 2.
    for (int p = 1; p <= points.Count; ++p) {
        const Vec3 x = Times(best.m, position(p));
        for (int c = 1; c <= 3; ++c) points.Indices(c, p) = Nint(x(c));
    }
    if (Input.ED_Loaded) {
        for (int k = 1; k <= Input.Plane_Count; ++k) {
            ED_Plane& plane = Input.Planes(k);
            // The range tests must precede the In_Limits lookup, which uses the spot number as its
            // subscript. A plane whose spots were never placed has number 0 and keeps its former
            // indices and zone axis.
            if (plane.U2_Spot < 1 || plane.U2_Spot > points.Count || plane.U1_Spot < 1 ||
                plane.U1_Spot > points.Count || !points.In_Limits(plane.U2_Spot))
                continue;
            for (int c = 1; c <= 3; ++c) {
                plane.Basis_Indices_1(c) = points.Indices(c, plane.U1_Spot);
                plane.Basis_Indices_2(c) = points.Indices(c, plane.U2_Spot);
            }
            // The zone axis is perpendicular to both basis vectors, reduced to lowest terms: (2 0
            // 0) and (0 1 0) give (0 0 2), hence [0 0 1]. It needs the point indices set just
            // above.
            const IVec3 zone = quarnel::Divide_By_Common_Factor(
                quarnel::Vector_Product_3D(plane.Basis_Indices_1, plane.Basis_Indices_2));
            Input.Zone_Axes(k) = zone;
            const IVec3& a = plane.Basis_Indices_1;
            const IVec3& b = plane.Basis_Indices_2;
            Write_Listing(rt::Format_Text("(a,i3,3(a,3i5),a)", "  Reciprocal plane #", k,
                                          "  basis indices: (", a(1), a(2), a(3), ")  (", b(1), b(2),
                                          b(3), ")    uvw =[", zone(1), zone(2), zone(3), "]"));
        }
    }
    return true;
}

}  // namespace lucerno
