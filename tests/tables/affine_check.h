// Exact rational affine arithmetic for the table tests: coordinate triplets read into maps
// x' = A x + c, space groups closed from their generators modulo lattice translations, orbits
// and site stabilisers of points. Independent of the library's own symmetry code.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace affine_check {

struct Q {
    std::int64_t n = 0;
    std::int64_t d = 1;

    Q() = default;
    Q(std::int64_t num, std::int64_t den = 1) : n(num), d(den) {
        if (d < 0) n = -n, d = -d;
        const std::int64_t g = std::gcd(n, d);
        if (g > 1) n /= g, d /= g;
    }
    friend Q operator+(Q a, Q b) { return Q(a.n * b.d + b.n * a.d, a.d * b.d); }
    friend Q operator-(Q a, Q b) { return Q(a.n * b.d - b.n * a.d, a.d * b.d); }
    friend Q operator*(Q a, Q b) { return Q(a.n * b.n, a.d * b.d); }
    friend Q operator/(Q a, Q b) { return Q(a.n * b.d, a.d * b.n); }
    friend bool operator==(Q a, Q b) { return a.n == b.n && a.d == b.d; }
    bool zero() const { return n == 0; }
};

// The value brought into [0, 1).
inline Q Mod1(Q a) {
    std::int64_t r = a.n % a.d;
    if (r < 0) r += a.d;
    return Q(r, a.d);
}

using QVec = std::array<Q, 3>;
using QMat = std::array<QVec, 3>;  // rows

struct Affine {
    QMat A{};
    QVec c{};
};

inline QVec Apply(const QMat& A, const QVec& x) {
    QVec y{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) y[i] = y[i] + A[i][j] * x[j];
    return y;
}
inline QVec Apply(const Affine& f, const QVec& x) {
    QVec y = Apply(f.A, x);
    for (int i = 0; i < 3; ++i) y[i] = y[i] + f.c[i];
    return y;
}
// f after g.
inline Affine Compose(const Affine& f, const Affine& g) {
    Affine h;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) h.A[i][j] = h.A[i][j] + f.A[i][k] * g.A[k][j];
    h.c = Apply(f, g.c);
    return h;
}
inline QVec Mod1(const QVec& x) {
    return {Mod1(x[0]), Mod1(x[1]), Mod1(x[2])};
}
inline Affine Reduced(Affine f) {
    f.c = Mod1(f.c);
    return f;
}
inline bool operator==(const Affine& f, const Affine& g) {
    return f.A == g.A && f.c == g.c;
}

inline Q Det(const QMat& a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

inline Affine Inverse(const Affine& f) {
    const QMat& a = f.A;
    const Q det = Det(a);
    Affine g;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // cofactor of a[j][i]
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            g.A[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    const QVec t = Apply(g.A, f.c);
    for (int i = 0; i < 3; ++i) g.c[i] = Q(0) - t[i];
    return g;
}

// Rank of a list of rows of three rationals.
inline int Rank(std::vector<QVec> rows) {
    int rank = 0;
    for (int col = 0; col < 3 && rank < static_cast<int>(rows.size()); ++col) {
        std::size_t piv = static_cast<std::size_t>(rank);
        while (piv < rows.size() && rows[piv][col].zero()) ++piv;
        if (piv == rows.size()) continue;
        std::swap(rows[piv], rows[static_cast<std::size_t>(rank)]);
        const QVec p = rows[static_cast<std::size_t>(rank)];
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r == static_cast<std::size_t>(rank) || rows[r][col].zero()) continue;
            const Q f = rows[r][col] / p[col];
            for (int k = 0; k < 3; ++k) rows[r][k] = rows[r][k] - f * p[k];
        }
        ++rank;
    }
    return rank;
}

// Reads a triplet of sums of terms: "x", "-2x+y", "z-15/8", "1/2", "-y+z+1/4". Blanks are
// not allowed. Returns nothing for anything else.
inline std::optional<Affine> Parse_Triplet(std::string_view text) {
    Affine f;
    int comp = 0;
    std::size_t i = 0;
    while (comp < 3) {
        bool any = false;
        while (i < text.size() && text[i] != ',') {
            int sign = 1;
            if (text[i] == '+' || text[i] == '-') {
                sign = text[i] == '-' ? -1 : 1;
                ++i;
            } else if (any) {
                return std::nullopt;
            }
            std::int64_t num = 0, den = 1;
            bool digits = false, slash = false;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                num = 10 * num + (text[i++] - '0');
                digits = true;
            }
            if (digits && i < text.size() && text[i] == '/') {
                slash = true;
                den = 0;
                ++i;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                    den = 10 * den + (text[i++] - '0');
                if (den == 0) return std::nullopt;
            }
            if (i < text.size() && (text[i] == 'x' || text[i] == 'y' || text[i] == 'z')) {
                if (slash) return std::nullopt;
                const int v = text[i++] - 'x';
                f.A[comp][v] = f.A[comp][v] + Q(sign * (digits ? num : 1));
            } else if (digits) {
                f.c[comp] = f.c[comp] + Q(sign * num, den);
            } else {
                return std::nullopt;
            }
            any = true;
        }
        if (!any) return std::nullopt;
        ++comp;
        if (comp < 3) {
            if (i >= text.size()) return std::nullopt;
            ++i;  // the comma
        }
    }
    if (i != text.size()) return std::nullopt;
    return f;
}

// The group generated by the given operators, each element reduced modulo the lattice.
inline std::vector<Affine> Close_Group(const std::vector<Affine>& generators) {
    Affine identity;
    for (int i = 0; i < 3; ++i) identity.A[i][i] = Q(1);
    std::vector<Affine> group{identity};
    for (std::size_t k = 0; k < group.size(); ++k) {
        for (const Affine& g : generators) {
            const Affine h = Reduced(Compose(group[k], g));
            bool known = false;
            for (const Affine& e : group) known = known || e == h;
            if (!known) group.push_back(h);
            if (group.size() > 1000) return {};
        }
    }
    return group;
}

inline std::vector<QVec> Orbit(const std::vector<Affine>& group, const QVec& p) {
    std::vector<QVec> orbit;
    for (const Affine& g : group) {
        const QVec q = Mod1(Apply(g, p));
        bool known = false;
        for (const QVec& e : orbit) known = known || e == q;
        if (!known) orbit.push_back(q);
    }
    return orbit;
}

// Dimension of the subspace that the stabiliser of p leaves pointwise fixed.
inline int Fixed_Dimension(const std::vector<Affine>& group, const QVec& p) {
    std::vector<QVec> rows;
    const QVec p0 = Mod1(p);
    for (const Affine& g : group) {
        if (!(Mod1(Apply(g, p)) == p0)) continue;
        for (int i = 0; i < 3; ++i) {
            QVec r = g.A[i];
            r[i] = r[i] - Q(1);
            rows.push_back(r);
        }
    }
    return 3 - Rank(rows);
}

// A point in general position on the set that a representative text describes: its free
// coordinates take values that no small rational relation ties to one another.
inline QVec Generic_Point(const Affine& text) {
    return Apply(text, QVec{Q(101, 1009), Q(307, 1009), Q(613, 1009)});
}

// Whether the point q lies, modulo lattice translations, on the set of a representative text
// of the simple form (each component a constant or one variable with coefficient 1, -1 or 2
// plus a constant).
inline bool On_Set(const Affine& text, const QVec& q) {
    std::array<std::vector<Q>, 3> candidates;
    for (int v = 0; v < 3; ++v) {
        for (int i = 0; i < 3 && candidates[v].empty(); ++i) {
            const Q a = text.A[i][v];
            if (a == Q(1) || a == Q(-1)) candidates[v] = {Mod1((q[i] - text.c[i]) * a)};
        }
        for (int i = 0; i < 3 && candidates[v].empty(); ++i) {
            if (text.A[i][v] == Q(2)) {
                const Q half = Mod1(q[i] - text.c[i]) / Q(2);
                candidates[v] = {half, half + Q(1, 2)};
            }
        }
        if (candidates[v].empty()) candidates[v] = {Q(0)};
    }
    for (const Q& u : candidates[0])
        for (const Q& w : candidates[1])
            for (const Q& s : candidates[2])
                if (Mod1(Apply(text, QVec{u, w, s})) == Mod1(q)) return true;
    return false;
}

// Whether some image of p under the group lies on the set of the text.
inline bool Same_Position(const std::vector<Affine>& group, const QVec& p, const Affine& text) {
    for (const Affine& g : group)
        if (On_Set(text, Apply(g, p))) return true;
    return false;
}

}  // namespace affine_check
