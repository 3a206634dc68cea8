// Test helper: symmetry operators written as coordinate triplets ("-x+y,z+1/2,-y"), read into
// an integer rotation matrix and a translation in 1/24 of the cell edges, so that the texts of
// the tables can be checked by group arithmetic.
#pragma once

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace tables_test {

struct Op {
    std::array<int, 9> w{};  // row-major: w[3 * i + j] is the coefficient of coordinate j in row i
    std::array<int, 3> t{};  // translation in 1/24, reduced to 0..23

    int operator()(int i, int j) const { return w[3 * i + j]; }
    friend bool operator==(const Op&, const Op&) = default;
    friend auto operator<=>(const Op&, const Op&) = default;
};

// The triplet with blanks and enclosing brackets removed: "( x  , x-y,-z)" gives "x,x-y,-z".
inline std::string Compact(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '(' && c != ')') out += c;
    return out;
}

// Reads one component: signed terms, each a coordinate letter with an optional one-digit
// multiplier, or a fraction.
inline bool Read_Component(std::string_view c, int row, Op& op) {
    if (c.empty()) return false;
    std::size_t i = 0;
    while (i < c.size()) {
        int sign = 1;
        if (c[i] == '+' || c[i] == '-') sign = c[i++] == '-' ? -1 : 1;
        if (i >= c.size()) return false;
        int number = 1;
        bool has_number = false;
        if (std::isdigit(static_cast<unsigned char>(c[i]))) {
            number = 0;
            while (i < c.size() && std::isdigit(static_cast<unsigned char>(c[i])))
                number = 10 * number + (c[i++] - '0');
            has_number = true;
        }
        if (i < c.size() && c[i] >= 'x' && c[i] <= 'z') {
            op.w[3 * row + (c[i++] - 'x')] += sign * number;
        } else if (has_number) {
            int denominator = 1;
            if (i < c.size() && c[i] == '/') {
                ++i;
                if (i >= c.size() || !std::isdigit(static_cast<unsigned char>(c[i]))) return false;
                denominator = c[i++] - '0';
            }
            if (denominator == 0 || 24 % denominator != 0) return false;
            op.t[row] += sign * number * (24 / denominator);
        } else {
            return false;
        }
    }
    return true;
}

inline void Reduce(Op& op) {
    for (int& x : op.t) x = ((x % 24) + 24) % 24;
}

inline std::optional<Op> Parse_Triplet(std::string_view text) {
    std::string s = Compact(text);
    Op op;
    std::size_t start = 0;
    for (int row = 0; row < 3; ++row) {
        std::size_t end = row < 2 ? s.find(',', start) : s.size();
        if (end == std::string::npos) return std::nullopt;
        if (!Read_Component(std::string_view(s).substr(start, end - start), row, op))
            return std::nullopt;
        start = end + 1;
    }
    if (start != s.size() + 1) return std::nullopt;
    Reduce(op);
    return op;
}

// (W1, t1)(W2, t2) = (W1 W2, W1 t2 + t1), translations modulo whole cells.
inline Op Product(const Op& a, const Op& b) {
    Op p;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) p.w[3 * i + j] += a(i, k) * b(k, j);
        p.t[i] = a.t[i];
        for (int k = 0; k < 3; ++k) p.t[i] += a(i, k) * b.t[k];
    }
    Reduce(p);
    return p;
}

inline int Determinant(const Op& a) {
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
           a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

inline int Trace(const Op& a) {
    return a(0, 0) + a(1, 1) + a(2, 2);
}

// Kind of a crystallographic point operation: 1, 2, 3, 4, 6 for rotations, -1, -2 (mirror),
// -3, -4, -6 for rotoinversions, read from determinant and trace; 0 if neither.
inline int Kind(const Op& a) {
    const int det = Determinant(a), tr = Trace(a);
    if (det == 1) {
        switch (tr) {
            case 3:
                return 1;
            case -1:
                return 2;
            case 0:
                return 3;
            case 1:
                return 4;
            case 2:
                return 6;
        }
    } else if (det == -1) {
        switch (tr) {
            case -3:
                return -1;
            case 1:
                return -2;
            case 0:
                return -3;
            case -1:
                return -4;
            case -2:
                return -6;
        }
    }
    return 0;
}

}  // namespace tables_test
