// The reduced cell of a monoclinic solution (the three shortest independent lattice vectors,
// brought into a fixed setting) and the Niggli cell of a triclinic one.
#include <algorithm>
#include <cmath>

#include "ganterix.h"

namespace ganterix {

namespace {

// In degrees. Line_up tests use strict "less than", so an angle off by exactly this much counts as
// oblique, both in Near90 and in the ">=" tests of Reduce_Cell.
constexpr float angle_tol = 0.15f;
constexpr float edge_tol = 0.03f;

bool Near90(float x) {
    return std::fabs(x - 90) < angle_tol;
}
bool Near(float x, float y) {
    return std::fabs(x - y) < edge_tol;
}

// Rounding can push a cosine slightly past 1 or -1, where acos gives NaN. Values within 1e-4 of
// either end are snapped, so angles under about 0.8 degrees come back as exactly 0.
float Acs(float x) {
    if (std::fabs(-1 - x) < 1e-4f) return 3.1415927f;
    if (std::fabs(1 - x) < 1e-4f) return 0;
    return std::acos(x);
}

struct Metric {
    float A, B, C, ca, cb, cg;
    // (u, v, w): u counts C, v counts A, w counts B.
    float Dot(int u, int v, int w, int u2, int v2, int w2) const {
        // The dot product of v*a + w*b + u*c with its primed counterpart, in squared length units;
        // passing the same triple twice gives a squared length.
        const float fu = static_cast<float>(u), fv = static_cast<float>(v),
                    fw = static_cast<float>(w);
        const float gu = static_cast<float>(u2), gv = static_cast<float>(v2),
                    gw = static_cast<float>(w2);
        return B * B * fw * gw + A * B * cg * (fv * gw + fw * gv) +
               B * C * ca * (fu * gw + fw * gu) + A * A * fv * gv +
               A * C * cb * (fu * gv + fv * gu) + C * C * fu * gu;
    }
};

struct Vec {
    int u = 0, v = 0, w = 0;
};

}  // namespace

void Reduce_Cell(float A, float B, float C, float alpha, float beta, float gamma,
                 std::array<float, 7>& reduced) {
    // Relabels the axes so that a single oblique angle becomes gamma, which leaves c perpendicular
    // to the a-b plane. Exchanging two edges means exchanging the angles opposite them: A=5, C=7,
    // alpha=100 becomes A=7, C=5, gamma=100.
    if (!Near90(alpha) && Near90(beta) && Near90(gamma)) {
        std::swap(A, C);
        std::swap(alpha, gamma);
    } else if (Near90(alpha) && Near90(gamma) && !Near90(beta)) {
        std::swap(B, C);
        std::swap(beta, gamma);
    }
    // Radius of the search sphere. The three input edges are no longer than L, so the sphere holds
    // three independent vectors.
    const float L = std::max(A, std::max(B, C));
    const float rad = 0.017453292f;
    const float ca = std::cos(alpha * rad), cb = std::cos(beta * rad), cg = std::cos(gamma * rad);
    const float sg = std::sin(gamma * rad);
    // With c upright its height above the a-b plane is C itself; otherwise the height is the cell
    // volume divided by the base area.
    float c_perp = C, s_v = 0, s_w = 0;
    if (std::fabs(alpha - 90) >= angle_tol || std::fabs(beta - 90) >= angle_tol) {
        const float w = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
        c_perp = C * std::sqrt(w) * A * B / (A * B * sg);
        const float c_par = std::sqrt(std::max(0.0f, C * C - c_perp * c_perp));
        // Guards the divisions by c_par. phi and psi are the angles from the projection of c to a
        // and to b; the projection gets a negative phi when it falls outside the a-b wedge on the
        // side of a.
        if (c_par > 0) {
            float phi = Acs(C * cb / c_par), psi = Acs(C * ca / c_par);
            if (phi + psi > gamma * rad && psi > phi) phi = -phi;
            s_w = c_par * std::sin(phi);
            s_v = c_par * std::sin(beta * rad - phi);
        }
    }
    const Metric g{A, B, C, ca, cb, cg};
    // Counts the layers of height c_perp that the sphere reaches. With L=10 and c_perp=4 the first
    // guess 3 gives 100 - 144 < 0 and drops to 2. The extra layer stays when it misses the sphere
    // by rounding alone, and then just (u, 0, 0) is tried in it.
    int u_max = static_cast<int>(L / c_perp) + 1;
    bool single_top = true;
    if (L * L - static_cast<float>(u_max * u_max) * c_perp * c_perp < -0.001f) {
        u_max = static_cast<int>(L / c_perp);
        single_top = false;
    }
    auto visit_all = [&](auto&& take) {
        // Negative u is not needed, since a vector and its opposite have the same length.
        for (int u = 0; u <= u_max; ++u) {
            if (u == u_max && single_top) {
                take(u, 0, 0);
                continue;
            }
            const float fu = static_cast<float>(u);
            // Radius of the circle in which the sphere cuts layer u; the clamp covers a layer that
            // just touches the sphere.
            const float R = std::sqrt(std::max(0.0f, L * L - fu * fu * c_perp * c_perp));
            const int v_lo = -(static_cast<int>((R - fu * s_v) / (A * sg)) + 1);
            const int v_hi = static_cast<int>((R + fu * s_v) / (A * sg)) + 1;
            const int w_lo = -(static_cast<int>((R - fu * s_w) / (B * sg)) + 1);
            const int w_hi = static_cast<int>((R + fu * s_w) / (B * sg)) + 1;
            if (w_lo > w_hi) continue;
            // The null vector is left out, as its zero length would win the search for the
            // shortest.
            for (int v = v_lo; v <= v_hi; ++v)
                for (int w = w_lo; w <= w_hi; ++w)
                    if (u != 0 || v != 0 || w != 0) take(u, v, w);
        }
    };
    auto length = [&](int u, int v, int w) {
        return std::sqrt(std::max(0.0f, g.Dot(u, v, w, u, v, w)));
    };
    auto shortest = [&](auto&& allowed, float& best_length) {
        Vec best;
        // Starts above L so that a vector as long as the longest input edge can still be accepted.
        // The strict comparison below keeps the first of several equal vectors.
        best_length = L + 1.0f;
        visit_all([&](int u, int v, int w) {
            if (!allowed(u, v, w)) return;
            const float len = length(u, v, w);
            if (len < best_length) {
                best_length = len;
                best = {u, v, w};
            }
        });
        return best;
    };
    float L1 = 0, L2 = 0, L3 = 0;
    const Vec p1 = shortest([](int, int, int) { return true; }, L1);
    const Vec p2 = shortest(
        [&](int u, int v, int w) { return p1.w * v - p1.v * w != 0 || p1.u * w - p1.w * u != 0; },
        L2);
    const Vec p3 = shortest(
        [&](int u, int v, int w) {
            // The integer determinant of p1, p2 and the candidate, so the test against zero is
            // exact. With p1=(0,1,0) and p2=(0,0,1) it reduces to u, and a candidate needs u != 0.
            return (p1.u * p2.v - p1.v * p2.u) * w + (p1.w * p2.u - p1.u * p2.w) * v +
                       (p1.v * p2.w - p1.w * p2.v) * u !=
                   0;
        },
        L3);
    auto angle = [&](const Vec& p, const Vec& q, float lp, float lq) {
        return Acs(g.Dot(p.u, p.v, p.w, q.u, q.v, q.w) / (lp * lq)) * 57.295776f;
    };
    float gam = angle(p1, p2, L1, L2), alp = angle(p2, p3, L2, L3), bet = angle(p1, p3, L1, L3);

    std::array<float, 6> r{L1, L2, L3, alp, bet, gam};
    auto result = [&](float a, float b, float c, float x, float y, float z) {
        r = {a, b, c, x, y, z};
    };
    const bool right = Near90(alp) && Near90(bet) && Near90(gam);
    // Moves a lone oblique angle to beta and makes it obtuse by reversing a vector: gam=80 with
    // the others at 90 exchanges the second and third edges and gives beta=100. The lambdas read
    // the edges and angles by reference, so swaps made before the call count.
    auto rule9 = [&]() {
        if (Near90(alp) && Near90(bet) && std::fabs(gam - 90) > angle_tol)
            result(L1, L3, L2, alp, gam >= 90 ? gam : 180 - gam, bet);
        else if (Near90(bet) && Near90(gam) && std::fabs(alp - 90) > angle_tol)
            result(L2, L1, L3, bet, alp >= 90 ? alp : 180 - alp, gam);
        else
            result(L1, L2, L3, alp, bet, gam);
    };
    // Handles a cell whose oblique angle is already beta, which needs no exchange of edges, and
    // passes the others to rule9.
    auto rule8 = [&]() {
        if (Near90(gam) && std::fabs(bet - 90) > angle_tol)
            result(L1, L2, L3, alp, bet >= 90 ? bet : 180 - bet, gam);
        else
            rule9();
    };
    if (Near(L1, L2) && right) {
        result(L1, L2, L3, alp, bet, gam);
    } else if (Near(L1, L3) && right) {
        std::swap(L2, L3);
        rule8();
    } else if (Near(L2, L3) && right) {
        // Puts the equal pair first: 4, 6, 6 becomes 6, 6, 4. The angles need no exchange because
        // all three are right.
        std::swap(L1, L3);
        rule8();
    } else if (Near(L1, L2) && Near90(alp) && Near90(bet) && std::fabs(gam - 120) < angle_tol) {
        // Stored directly, because rule9 would move the 120-degree angle from gamma to beta.
        result(L1, L2, L3, alp, bet, gam);
    } else if (Near(L1, L3) && Near90(alp) && Near90(gam) && std::fabs(bet - 120) < angle_tol) {
        std::swap(L2, L3);
        std::swap(bet, gam);
        rule8();
    } else if (Near(L2, L3) && Near90(bet) && Near90(gam) && std::fabs(alp - 120) < angle_tol) {
        std::swap(L1, L3);
        std::swap(alp, gam);
        rule8();
    } else {
        // Reversing one vector turns the two angles it takes part in into their supplements. That
        // brings mixed angles to the same side of 90: 80, 85, 100 becomes 100, 95, 100 by
        // reversing the third vector. An angle of exactly 90 matches no case.
        if ((alp < 90 && bet < 90 && gam > 90) || (alp > 90 && bet > 90 && gam < 90)) {
            alp = 180 - alp;
            bet = 180 - bet;
        } else if ((alp < 90 && bet > 90 && gam < 90) || (alp > 90 && bet < 90 && gam > 90)) {
            alp = 180 - alp;
            gam = 180 - gam;
        } else if ((alp < 90 && bet > 90 && gam > 90) || (alp > 90 && bet < 90 && gam < 90)) {
            bet = 180 - bet;
            gam = 180 - gam;
        }
        if (Near90(alp))
            rule8();
        else
            rule9();
    }
    const float xa = std::cos(r[3] * rad), xb = std::cos(r[4] * rad), xc = std::cos(r[5] * rad);
    const float v = r[0] * r[1] * r[2] *
                    std::sqrt(std::max(0.0f, 1 - xa * xa - xb * xb - xc * xc + 2 * xa * xb * xc));
    // Edges, then alpha, beta, gamma in degrees, then the volume; Niggli_Cell fills the same
    // layout.
    reduced = {r[0], r[1], r[2], r[3], r[4], r[5], v};
}

bool Niggli_Cell(float a, float b, float c, float alpha, float beta, float gamma,
                 std::array<float, 7>& reduced) {
    const float rad = 0.017453292f;
    // The metric: A, B, C the squared edges, xi, eta, zeta twice the products b.c, a.c, a.b.
    float A = a * a, B = b * b, C = c * c;
    float xi = 2 * b * c * std::cos(alpha * rad), eta = 2 * a * c * std::cos(beta * rad),
          zeta = 2 * a * b * std::cos(gamma * rad);
    // Scales the tolerance with the geometric mean of the edges: for a 10 x 10 x 10 cell it is
    // 1e-3, against squared edges of 100.
    const float eps = 1.0e-4f * std::pow(A * B * C, 1.0f / 6.0f);
    auto sign = [&](float x) { return x < -eps ? -1 : (std::fabs(x) < eps ? 0 : 1); };
    bool done = false;
    // The steps of Krivy and Gruber; a lattice that has not settled after 100 passes is left.
    for (int pass = 1; pass <= 100 && !done; ++pass) {
        // Orders A and B, and settles a tie by the sizes of xi and eta. There is no restart, since
        // the B and C test follows at once.
        if (A > B + eps || (!(B > A + eps) && std::fabs(xi) > std::fabs(eta) + eps)) {
            std::swap(A, B);
            std::swap(xi, eta);
        }
        if (B > C + eps || (!(C > B + eps) && std::fabs(eta) > std::fabs(zeta) + eps)) {
            std::swap(B, C);
            std::swap(eta, zeta);
            // The new B may now be smaller than A, so the pass starts over.
            continue;
        }
        // Gives the three products a common sign, as reversing edges allows: -2, -3, 5 becomes 2,
        // 3, 5. If one counts as zero, all take the non-positive form.
        if (sign(xi) * sign(eta) * sign(zeta) > 0) {
            xi = std::fabs(xi), eta = std::fabs(eta), zeta = std::fabs(zeta);
        } else {
            xi = -std::fabs(xi), eta = -std::fabs(eta), zeta = -std::fabs(zeta);
        }
        const auto s_of = [&](float x) { return x < -eps ? -1.0f : 1.0f; };
        if (std::fabs(xi) > B + eps || (std::fabs(xi - B) <= eps && 2 * eta < zeta - eps) ||
            (std::fabs(xi + B) <= eps && zeta < -eps)) {
            // Replaces c by c - s*b. With B=4, C=9, xi=5 this gives C=8 and xi=-3. C must be
            // computed before xi is changed.
            const float s = s_of(xi);
            C = B + C - xi * s;
            eta = eta - zeta * s;
            xi = xi - 2 * B * s;
            continue;
        }
        if (std::fabs(eta) > A + eps || (std::fabs(eta - A) <= eps && 2 * xi < zeta - eps) ||
            (std::fabs(eta + A) <= eps && zeta < -eps)) {
            // The same shortening with c - s*a; C needs the old eta.
            const float s = s_of(eta);
            C = A + C - eta * s;
            xi = xi - zeta * s;
            eta = eta - 2 * A * s;
            continue;
        }
        if (std::fabs(zeta) > A + eps || (std::fabs(zeta - A) <= eps && 2 * xi < eta - eps) ||
            (std::fabs(zeta + A) <= eps && eta < -eps)) {
            // Here b becomes b - s*a, so B changes and may have to be ordered against A again in
            // the next pass.
            const float s = s_of(zeta);
            B = A + B - zeta * s;
            xi = xi - eta * s;
            zeta = zeta - 2 * A * s;
            continue;
        }
        // S is the change in C when c is replaced by a + b + c. With A=B=C=4 and all products -3,
        // S=-1 and C becomes 3.
        const float S = xi + eta + zeta + A + B;
        if (S < -eps || (std::fabs(S) < eps && 2 * (A + eta) + zeta > eps)) {
            C = A + B + C + xi + eta + zeta;
            xi = 2 * B + xi + zeta;
            eta = 2 * A + eta + zeta;
            continue;
        }
        done = true;
    }
    // On failure the caller's array is left untouched.
    if (!done) return false;
    const float ra = std::sqrt(A), rb = std::sqrt(B), rc = std::sqrt(C);
    const auto angle = [](float x) { return std::acos(std::clamp(x, -1.0f, 1.0f)) * 57.295776f; };
    const float al = angle(xi / (2 * rb * rc)), be = angle(eta / (2 * ra * rc)),
                ga = angle(zeta / (2 * ra * rb));
    const float xa = std::cos(al * rad), xb = std::cos(be * rad), xc = std::cos(ga * rad);
    const float v = ra * rb * rc *
                    std::sqrt(std::max(0.0f, 1 - xa * xa - xb * xb - xc * xc + 2 * xa * xb * xc));
    reduced = {ra, rb, rc, al, be, ga, v};
    return true;
}

}  // namespace ganterix
