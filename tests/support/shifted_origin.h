// Test helper: space-group operators with exact translations in 1/240 of the cell edges (so
// that twelfths, sixteenths and tenths are all whole numbers), moved to another origin by
// t' = t + (I - W) s and written back as coordinate triplets, and compared as sets modulo whole
// cells with the operators of a built record. The arithmetic is the test's own, independent of
// the library's.
#pragma once

#include <array>
#include <cctype>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_record.h"

namespace origin_test {

constexpr int Unit = 240;

struct Exact_Op {
    std::array<int, 9> w{};  // row-major
    std::array<int, 3> t{};  // in 1/Unit, reduced to 0..Unit-1
    friend auto operator<=>(const Exact_Op&, const Exact_Op&) = default;
};

inline int Into_Cell(long long t) {
    const long long r = t % Unit;
    return static_cast<int>(r < 0 ? r + Unit : r);
}

// A triplet such as "-x+y,z+1/16,-y+0.25": coordinate terms with one-digit multipliers and at
// most one constant per component, a fraction whose denominator divides Unit or a decimal.
inline std::optional<Exact_Op> Read_Op(std::string_view text) {
    Exact_Op op;
    int row = 0;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    while (row < 3) {
        skip();
        bool any = false;
        while (i < text.size() && text[i] != ',') {
            int sign = 1;
            if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
            skip();
            if (i >= text.size()) return std::nullopt;
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            if (c >= 'x' && c <= 'z') {
                op.w[static_cast<std::size_t>(3 * row + (c - 'x'))] += sign;
                ++i;
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
                std::size_t end = i;
                while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                             text[end] == '.' || text[end] == '/'))
                    ++end;
                const std::string number(text.substr(i, end - i));
                i = end;
                if (i < text.size() &&
                    std::string_view("xyzXYZ").find(text[i]) != std::string_view::npos) {
                    op.w[static_cast<std::size_t>(3 * row + (std::tolower(text[i]) - 'x'))] +=
                        sign * std::stoi(number);
                    ++i;
                } else if (const auto slash = number.find('/'); slash != std::string::npos) {
                    const int p = std::stoi(number.substr(0, slash));
                    const int q = std::stoi(number.substr(slash + 1));
                    if (q == 0 || Unit % q != 0) return std::nullopt;
                    op.t[static_cast<std::size_t>(row)] += sign * p * (Unit / q);
                } else {
                    const double x = std::stod(number) * Unit;
                    if (std::abs(x - std::round(x)) > 1e-6) return std::nullopt;
                    op.t[static_cast<std::size_t>(row)] += sign * static_cast<int>(std::lround(x));
                }
            } else {
                return std::nullopt;
            }
            any = true;
            skip();
        }
        if (!any) return std::nullopt;
        op.t[static_cast<std::size_t>(row)] = Into_Cell(op.t[static_cast<std::size_t>(row)]);
        ++row;
        if (row < 3) {
            if (i >= text.size()) return std::nullopt;
            ++i;
        }
    }
    return op;
}

inline std::vector<Exact_Op> Read_Ops(const std::vector<std::string>& texts) {
    std::vector<Exact_Op> ops;
    for (const std::string& t : texts)
        if (std::optional<Exact_Op> op = Read_Op(t)) ops.push_back(*op);
    return ops;
}

// The operator moved to the origin shift s (in 1/Unit): t' = t + (I - W) s.
inline Exact_Op Shifted(const Exact_Op& op, const std::array<int, 3>& s) {
    Exact_Op moved = op;
    for (int i = 0; i < 3; ++i) {
        long long ws = 0;
        for (int j = 0; j < 3; ++j) ws += op.w[static_cast<std::size_t>(3 * i + j)] * s[j];
        moved.t[static_cast<std::size_t>(i)] = Into_Cell(op.t[i] + s[i] - ws);
    }
    return moved;
}

inline std::vector<Exact_Op> Shifted(const std::vector<Exact_Op>& ops,
                                     const std::array<int, 3>& s) {
    std::vector<Exact_Op> moved;
    for (const Exact_Op& op : ops) moved.push_back(Shifted(op, s));
    return moved;
}

// The triplet, fractions in lowest terms: "-x+1/8,y+1/2,-z+5/8".
inline std::string Text_Of(const Exact_Op& op) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        std::string c;
        for (int j = 0; j < 3; ++j) {
            const int w = op.w[static_cast<std::size_t>(3 * i + j)];
            if (w == 0) continue;
            c += w > 0 ? (c.empty() ? "" : "+") : "-";
            if (std::abs(w) != 1) c += std::to_string(std::abs(w));
            c += static_cast<char>('x' + j);
        }
        if (const int t = op.t[static_cast<std::size_t>(i)]; t != 0) {
            const int g = std::gcd(t, Unit);
            c += (c.empty() ? "" : "+") + std::to_string(t / g) + "/" + std::to_string(Unit / g);
        }
        text += (i ? "," : "") + c;
    }
    return text;
}

// Every operator of the record, translations in 1/Unit modulo whole cells; nullopt when one is
// off that grid.
inline std::optional<std::set<Exact_Op>> Ops_Of(const quarnel::SpaceGroup_Record& g) {
    std::set<Exact_Op> ops;
    for (int k = 1; k <= g.Multiplicity; ++k) {
        Exact_Op op;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j)
                op.w[static_cast<std::size_t>(3 * (i - 1) + j - 1)] = g.Operators(k).Rotation(i, j);
            const double x = static_cast<double>(g.Operators(k).Translation(i)) * Unit;
            if (std::abs(x - std::round(x)) > 0.01) return std::nullopt;
            op.t[static_cast<std::size_t>(i - 1)] = Into_Cell(std::llround(x));
        }
        ops.insert(op);
    }
    return ops;
}

// Whether the record holds exactly these operators, each once.
inline bool Same_Set(const std::vector<Exact_Op>& ops, const quarnel::SpaceGroup_Record& g) {
    const std::optional<std::set<Exact_Op>> built = Ops_Of(g);
    const std::set<Exact_Op> want(ops.begin(), ops.end());
    return built && static_cast<int>(built->size()) == g.Multiplicity && *built == want;
}

}  // namespace origin_test
