// The basis functions of an irrep of dimension d, as the files give them, come as d sets of
// partners: for every operator g of the little group, g applied to the n-th function of set
// lambda equals the sum over kappa of D(g)(kappa, lambda) times the n-th function of set kappa,
// D(g) being the matrix the report prints for g. Everything is taken from the written files:
// the operators and matrices from the report, the atoms of each site from its list of atoms,
// the functions from the block file; the action of g on a field of moments or displacements is
// worked out here from the atom positions and the operators alone.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "irrevo_test_support.h"
#include "symmetry/symmetry_texts.h"

namespace {

using namespace irrevo_test;
using Complex = std::complex<double>;

struct Written_Operator {
    quarnel::IMat3 R;
    std::array<double, 3> t{};
    std::map<int, std::vector<Complex>> D;  // per irrep, row by row
};

// A matrix element as the report writes it: 1, -1, i, -i, 1+i, -2i, 0.5000, 0.7071-0.7071i.
Complex Element(const std::string& text) {
    if (text.back() != 'i') return std::stod(text);
    const std::string body = text.substr(0, text.size() - 1);
    std::size_t split = std::string::npos;
    for (std::size_t p = body.size(); p-- > 1;)
        if (body[p] == '+' || body[p] == '-') {
            split = p;
            break;
        }
    const std::string re = split == std::string::npos ? "" : body.substr(0, split);
    const std::string im = split == std::string::npos ? body : body.substr(split);
    auto value = [](const std::string& s) {
        if (s.empty() || s == "+") return 1.0;
        if (s == "-") return -1.0;
        return std::stod(s);
    };
    return {re.empty() ? 0.0 : std::stod(re), value(im)};
}

// The operators of the little group and the matrices of every irrep, from the report.
std::vector<Written_Operator> Report_Operators(const std::vector<std::string>& report) {
    std::vector<Written_Operator> ops;
    int irrep = 0;
    for (const std::string& line : report) {
        if (line.rfind(" -> SYMM_K(", 0) == 0) {
            Written_Operator op;
            const std::string text = line.substr(16, line.find(':', 16) - 16);
            quarnel::Vec3 t;
            quarnel::Parse_Operator_Text(std::string(quarnel::Trimmed(text)), 1, op.R, &t);
            for (int i = 0; i < 3; ++i) op.t[static_cast<std::size_t>(i)] = t(i + 1);
            ops.push_back(op);
            irrep = 0;
        } else if (line.rfind("    Matrix of IRrep(", 0) == 0) {
            irrep = std::stoi(line.substr(20, 2));
        } else if (irrep > 0 && line.rfind(std::string(20, ' '), 0) == 0) {
            std::istringstream in(line);
            for (std::string e; in >> e;) ops.back().D[irrep].push_back(Element(e));
        } else {
            irrep = 0;
        }
        if (line.find("Writing of Irreps matrices in symbolic form") != std::string::npos) break;
    }
    return ops;
}

// The positions of the atoms of every site, from the list of atoms of the report.
std::map<int, std::vector<std::array<double, 3>>> Report_Sites(
    const std::vector<std::string>& report) {
    std::map<int, std::vector<std::array<double, 3>>> sites;
    int site = 0;
    bool in_list = false;
    for (const std::string& line : report) {
        if (line.rfind(" => List of atoms within a primitive unit cell", 0) == 0) in_list = true;
        if (!in_list) continue;
        if (line.find("for site:") != std::string::npos) {
            site = std::stoi(line.substr(line.find("for site:") + 9));
        } else if (line.rfind(" -> ", 0) == 0 && site > 0) {
            std::istringstream in(line.substr(line.find(':') + 1));
            std::array<double, 3> x{};
            in >> x[0] >> x[1] >> x[2];
            sites[site].push_back(x);
        } else if (site > 0 && line.find("CALCULATIONS FOR SITE") != std::string::npos) {
            break;
        }
    }
    return sites;
}

// Whether v is a vector of the lattice with the given centring letter.
bool Lattice_Vector(const std::array<double, 3>& v, char centring) {
    std::vector<std::array<double, 3>> centres = {{0, 0, 0}};
    if (centring == 'I') centres.push_back({0.5, 0.5, 0.5});
    if (centring == 'F')
        centres.insert(centres.end(), {{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}});
    for (const auto& c : centres) {
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            const double x = v[static_cast<std::size_t>(i)] - c[static_cast<std::size_t>(i)];
            whole = whole && std::abs(x - std::round(x)) < 2e-3;
        }
        if (whole) return true;
    }
    return false;
}

// The field of a site after the operator: the moment or displacement of atom a, turned by R
// (by det(R) R for a moment), goes to the atom b that g carries a onto, with the factor
// exp(-2 pi i k.L) of the lattice vector L = x_b - g(x_a), as Fourier coefficients
// S(j) exp(-2 pi i k.R_L) of moments m(R_L + x_j) transform.
Field Act(const Written_Operator& g, const std::vector<std::array<double, 3>>& atoms,
          const std::array<double, 3>& k, char centring, bool axial, const Field& f) {
    const auto& R = g.R;
    const int det = R(1, 1) * (R(2, 2) * R(3, 3) - R(2, 3) * R(3, 2)) -
                    R(1, 2) * (R(2, 1) * R(3, 3) - R(2, 3) * R(3, 1)) +
                    R(1, 3) * (R(2, 1) * R(3, 2) - R(2, 2) * R(3, 1));
    Field out(f.size(), 0.0);
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        std::array<double, 3> y{};
        for (int i = 0; i < 3; ++i) {
            y[static_cast<std::size_t>(i)] = g.t[static_cast<std::size_t>(i)];
            for (int j = 0; j < 3; ++j)
                y[static_cast<std::size_t>(i)] +=
                    g.R(i + 1, j + 1) * atoms[a][static_cast<std::size_t>(j)];
        }
        std::size_t b = atoms.size();
        std::array<double, 3> L{};
        for (std::size_t c = 0; c < atoms.size() && b == atoms.size(); ++c) {
            for (int i = 0; i < 3; ++i)
                L[static_cast<std::size_t>(i)] =
                    atoms[c][static_cast<std::size_t>(i)] - y[static_cast<std::size_t>(i)];
            if (Lattice_Vector(L, centring)) b = c;
        }
        EXPECT_LT(b, atoms.size()) << "atom " << a + 1 << " has no image in its site";
        if (b == atoms.size()) return out;
        const double kl = k[0] * L[0] + k[1] * L[1] + k[2] * L[2];
        const Complex phase = std::polar(1.0, -2.0 * std::numbers::pi * kl);
        for (int i = 0; i < 3; ++i) {
            Complex s = 0.0;
            for (int j = 0; j < 3; ++j)
                s += static_cast<double>((axial ? det : 1) * g.R(i + 1, j + 1)) *
                     f[3 * a + static_cast<std::size_t>(j)];
            out[3 * b + static_cast<std::size_t>(i)] += phase * s;
        }
    }
    return out;
}

struct Partner_Case {
    std::string smb;
    std::array<double, 3> k;
    char centring;
    bool axial;
    int dimension;  // of the irreps whose functions are checked
};

// The largest deviation from the partner relation over the blocks of irreps of the dimension,
// and how many blocks were checked.
std::pair<double, int> Partner_Deviation(const Partner_Case& c) {
    const auto report = File_Lines("job.zbk");
    const auto ops = Report_Operators(report);
    const auto sites = Report_Sites(report);
    double worst = 0.0;
    int checked = 0;
    for (const auto& block : Read_Blocks("job.mld")) {
        const auto& D1 = ops.front().D.at(block.irrep);
        const int d = static_cast<int>(std::lround(std::sqrt(static_cast<double>(D1.size()))));
        if (d != c.dimension || block.functions.empty()) continue;
        const auto& atoms = sites.at(block.site);
        const std::size_t count = block.functions.size();
        EXPECT_EQ(count % static_cast<std::size_t>(d), 0u);
        const std::size_t sets = count / static_cast<std::size_t>(d);
        ++checked;
        for (const auto& g : ops) {
            const auto& D = g.D.at(block.irrep);
            for (std::size_t n = 0; n < sets; ++n)
                for (int lambda = 0; lambda < d; ++lambda) {
                    const Field image =
                        Act(g, atoms, c.k, c.centring, c.axial,
                            block.functions[static_cast<std::size_t>(lambda) * sets + n]);
                    for (std::size_t e = 0; e < image.size(); ++e) {
                        Complex expected = 0.0;
                        for (int kappa = 0; kappa < d; ++kappa)
                            expected +=
                                D[static_cast<std::size_t>(kappa * d + lambda)] *
                                block.functions[static_cast<std::size_t>(kappa) * sets + n][e];
                        worst = std::max(worst, std::abs(image[e] - expected));
                    }
                }
        }
    }
    return {worst, checked};
}

TEST(IrrevoPartners, FunctionsTransformByThePrintedMatrices) {
    Scratch_Directory dir;
    const Partner_Case cases[] = {
        {"SPGR I 41/a m d\nKVEC 0.5 0.5 0.25 W\nBASIR AXI\nATOM Fe Fe 0 0 0\n"
         "ATOM Co Co 0.1 0.2 0.3\n",
         {0.5, 0.5, 0.25},
         'I',
         true,
         2},
        {"SPGR I a -3 d\nKVEC 0.5 0.5 0.25 W\nBASIR AXI\nATOM Fe Fe 0.125 0 0.25\n",
         {0.5, 0.5, 0.25},
         'I',
         true,
         2},
        {"SPGR F d -3 m\nKVEC 0 0.23 0 DT\nBASIR\nATOM Mg Mg 0.125 0.125 0.125\n",
         {0, 0.23, 0},
         'F',
         false,
         2},
        {"SPGR F d -3 m\nKVEC 0 0.23 0 DT\nBASIR AXI\nATOM Cr Cr 0.5 0.5 0.5\n",
         {0, 0.23, 0},
         'F',
         true,
         2},
        {"SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0.5\n", {0, 0, 0}, 'P', true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smb);
        ASSERT_EQ(Run_Job(c.smb), 0);
        const auto [worst, checked] = Partner_Deviation(c);
        EXPECT_GT(checked, 0);
        // The files give four decimals.
        EXPECT_LT(worst, 2e-3);
    }
}

}  // namespace
