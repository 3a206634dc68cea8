// Shared helpers of irrevo's tests: a job run in a scratch directory, the basis functions read
// back from the .mld block, and the action of an operator of G_k on a vector field of a site,
// written here from the site's returning vectors and phases.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "irrevo.h"
#include "numerics/runtime_format.h"
#include "support/console_files.h"

namespace irrevo_test {

using console_test::Console_Capture;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Scratch_Directory;
using console_test::Write_File;
using Field = std::vector<std::complex<double>>;  // 3 components per atom

// Writes code.smb, runs irrevo on it and returns its exit status; the records of the run stay
// in place for the checks.
inline int Run_Job(const std::string& smb, const std::string& code = "job",
                   std::string* console = nullptr) {
    Write_File(code + ".smb", smb);
    Console_Capture capture;
    const int status = irrevo::Run_Irrevo({code});
    if (console) *console = capture.text();
    return status;
}

// The functions of one block of the .mld file, per irrep in the order of the file.
struct Block_Functions {
    int irrep = 0;
    int site = 0;
    std::vector<Field> functions;
};

// Reads every BASR/BASI pair of the blocks: values in 3I3 groups (10 columns) or 3F8.4 groups
// (25 columns) from column 6.
inline std::vector<Block_Functions> Read_Blocks(const std::string& mld) {
    std::vector<Block_Functions> out;
    const auto lines = File_Lines(mld);
    auto groups = [](const std::string& line, int count) {
        std::vector<double> v;
        std::size_t col = 5;
        for (int n = 0; n < count && col < line.size(); ++n) {
            const bool real = line.substr(col, 9).find('.') != std::string::npos;
            const std::size_t width = real ? 8 : 3;
            for (int e = 0; e < 3; ++e) v.push_back(std::stod(line.substr(col + e * width, width)));
            col += real ? 25 : 10;
        }
        return v;
    };
    int nbas = 0, atom = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("    Representation number    :", 0) == 0) {
            out.push_back({std::stoi(l.substr(31, 2)), std::stoi(l.substr(45, 2)), {}});
            atom = 0;
        } else if (l.rfind("! Nsym", 0) == 0) {
            nbas = std::stoi(lines[i + 1].substr(24, 6));
            out.back().functions.assign(static_cast<std::size_t>(nbas), Field());
        } else if (l.rfind("BASR", 0) == 0) {
            const auto re = groups(l, nbas);
            const auto im = groups(lines[i + 1], nbas);
            for (int n = 0; n < nbas; ++n)
                for (int e = 0; e < 3; ++e) {
                    const std::size_t at = static_cast<std::size_t>(3 * n + e);
                    out.back().functions[static_cast<std::size_t>(n)].push_back(
                        {re.at(at), im.at(at)});
                }
            ++atom;
        }
    }
    return out;
}

// The image of the field under operator g of G_k: atom a goes to atom b = image_atom(g, a) with
// the moment M(g) v and the factor exp(-2 pi i k.L) of its returning vector L.
inline Field Apply_Operator(int g, const Field& f) {
    const auto& S = irrevo::Site_Representation;
    const auto& J = irrevo::Irreps_Job;
    const int na = static_cast<int>(f.size()) / 3;
    Field out(f.size(), 0.0);
    for (int a = 1; a <= na; ++a) {
        const int b = S.image_atom(g, a);
        const auto& L = S.returning_vector(g, a);
        double kl = 0.0;
        for (int i = 1; i <= 3; ++i) kl += static_cast<double>(J.k_vector(i)) * L(i);
        const std::complex<double> phase = std::polar(1.0, -2.0 * std::numbers::pi * kl);
        for (int i = 1; i <= 3; ++i) {
            std::complex<double> s = 0.0;
            for (int j = 1; j <= 3; ++j)
                s += static_cast<double>(S.vector_matrix(g)(i, j)) *
                     f[static_cast<std::size_t>(3 * (a - 1) + j - 1)];
            out[static_cast<std::size_t>(3 * (b - 1) + i - 1)] += phase * s;
        }
    }
    return out;
}

// Least-squares coefficients c of v in the span of the basis (normal equations, Gauss-Jordan),
// and the residual norm.
inline double Expand(const std::vector<Field>& basis, const Field& v,
                     std::vector<std::complex<double>>& c) {
    const std::size_t n = basis.size();
    std::vector<std::vector<std::complex<double>>> A(n, std::vector<std::complex<double>>(n + 1));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t e = 0; e < v.size(); ++e)
                A[i][j] += std::conj(basis[i][e]) * basis[j][e];
        for (std::size_t e = 0; e < v.size(); ++e) A[i][n] += std::conj(basis[i][e]) * v[e];
    }
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t piv = col;
        for (std::size_t r = col; r < n; ++r)
            if (std::abs(A[r][col]) > std::abs(A[piv][col])) piv = r;
        std::swap(A[col], A[piv]);
        const auto p = A[col][col];
        for (auto& x : A[col]) x /= p;
        for (std::size_t r = 0; r < n; ++r)
            if (r != col) {
                const auto f = A[r][col];
                for (std::size_t j = 0; j <= n; ++j) A[r][j] -= f * A[col][j];
            }
    }
    c.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) c[i] = A[i][n];
    double res = 0.0;
    for (std::size_t e = 0; e < v.size(); ++e) {
        std::complex<double> s = v[e];
        for (std::size_t i = 0; i < n; ++i) s -= c[i] * basis[i][e];
        res += std::norm(s);
    }
    return std::sqrt(res);
}

using Mat = std::vector<std::complex<double>>;

// The matrix of irrep nu for operator g, row by row.
inline Mat Matrix(int nu, int g) {
    const int d = irrevo::Little_Group_Irreps.irrep_dims(nu);
    Mat m;
    for (int r = 1; r <= d; ++r)
        for (int c = 1; c <= d; ++c) m.push_back(irrevo::Irrep_Element(nu, g, r, c));
    return m;
}

// D(g1) D(g2) against exp(2 pi i k.L) D(g3), g1 g2 = {R3 | t3 + L}; the largest deviation.
inline double Homomorphism_Deviation() {
    const auto& L = irrevo::Little_Group_Irreps;
    const auto& k = irrevo::Irreps_Job.k_vector;
    double worst = 0.0;
    for (int g1 = 1; g1 <= L.op_count; ++g1)
        for (int g2 = 1; g2 <= L.op_count; ++g2) {
            quarnel::IMat3 R;
            quarnel::Vec3 t;
            for (int i = 1; i <= 3; ++i) {
                t(i) = L.op_translation(g1)(i);
                for (int j = 1; j <= 3; ++j) {
                    int s = 0;
                    for (int m = 1; m <= 3; ++m)
                        s += L.op_rotation(g1)(i, m) * L.op_rotation(g2)(m, j);
                    R(i, j) = s;
                    t(i) += static_cast<float>(L.op_rotation(g1)(i, j)) * L.op_translation(g2)(j);
                }
            }
            int g3 = 0;
            for (int g = 1; g <= L.op_count; ++g)
                if (L.op_rotation(g) == R) g3 = g;
            if (g3 == 0) return 1e9;
            double kl = 0.0;
            for (int i = 1; i <= 3; ++i) kl += k(i) * (t(i) - L.op_translation(g3)(i));
            const auto f = std::polar(1.0, 2.0 * std::numbers::pi * kl);
            for (int nu = 1; nu <= L.irrep_count; ++nu) {
                const int d = L.irrep_dims(nu);
                const Mat a = Matrix(nu, g1), b = Matrix(nu, g2), c = Matrix(nu, g3);
                for (int r = 0; r < d; ++r)
                    for (int col = 0; col < d; ++col) {
                        std::complex<double> s = 0.0;
                        for (int m = 0; m < d; ++m) s += a[r * d + m] * b[m * d + col];
                        worst = std::max(worst, std::abs(s - f * c[r * d + col]));
                    }
            }
        }
    return worst;
}

}  // namespace irrevo_test
