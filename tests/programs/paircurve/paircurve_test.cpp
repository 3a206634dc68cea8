// paircurve against a pair sum written here, its physics on fcc nickel, the independence of the
// super-cell, the job reader, the formula parser, the pair codes, the output layouts and the
// module's text routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "pdf_model.h"
#include "pdf_strings.h"
#include "scattering/scattering_tables_elements.h"
#include "support/console_files.h"
#include "support/cut_fields.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace paircurve;

// The scratch-file helpers shared by the tests of console programs.
using console_test::Read_File;
using console_test::Write_File;

// A run on job.qkf in the scratch directory: the exit status, the console, and the curve read
// back from job.xys (r, G).
struct Run_Result {
    int status = 0;
    std::string console;
    std::vector<std::array<double, 2>> curve;
};

// Writes the keyword file, runs the program on the code "job" in the current directory and cuts
// the curve file by columns. The caller must hold a Scratch_Directory, and a second run in the
// same one writes over the first run's files. The status and the console text are returned for a
// stopped run too, which the tests of the messages rely on.
Run_Result Run_Job(const std::string& qkf) {
    Write_File("job.qkf", qkf);
    // The captured input is one empty line. The capture has to stand before the call, and its text
    // is read while it is still open.
    console_test::Console_Capture console("\n");
    Run_Result r;
    r.status = Main_PDF_Calculator({"job"});
    r.console = console.text();
    std::istringstream in(Read_File("job.xys"));
    std::string line;
    // Drops the six heading lines of the curve file; the reading is done in the loop's condition,
    // so the body is empty. The layout test below finds the same six lines before its two rows.
    for (int k = 0; k < 6 && std::getline(in, line); ++k) {
    }
    // The r field keeps three decimals; the points lie on the grid Rmin + (k - 1) step.
    while (std::getline(in, line))
        r.curve.push_back({std::stod(line.substr(2, 10)), std::stod(line.substr(12))});
    return r;
}

// ---------------------------------------------------------------------------------------------
// The independent sum: every atom of the cell against every atom of the cell and its lattice
// translations; one unit-area Gaussian per pair, weight w_i w_j / <w>^2, width from the two
// atoms' U along the pair.

struct Cell_Atom {
    // Fractional coordinates; Expand brings them into one cell, so the differences between two
    // atoms stay within one cell length on each axis.
    std::array<double, 3> x;
    std::array<std::array<double, 3>, 3> U;  // Cartesian
    // Scattering weight: the neutron length from the library's table, or the number of electrons
    // for X-rays (28 for Ni, 11 for Na, 17 for Cl). The reference has no occupancy, so each site
    // counts as full.
    double w;
};

// Filled by position in the tables below, so the order of the fields matters: cell in angstrom and
// degrees, atoms, then rmin, step, rmax, qdamp, qbroad, delta1, delta2, qmax. The atoms are left
// empty there and come from Expand. A zero in the last five switches that effect off.
struct Reference_Job {
    double a, b, c, alpha, beta, gamma;
    std::vector<Cell_Atom> atoms;
    double rmin, step, rmax, qdamp = 0, qbroad = 0, delta1 = 0, delta2 = 0, qmax = 0;
};

using Mat = std::array<std::array<double, 3>, 3>;

// Gives the matrix that turns fractional coordinates into Cartesian ones; its columns are the
// three cell vectors. It is upper triangular, which Reference_Curve uses to take the volume from
// the diagonal.
Mat Orthogonalisation(double a, double b, double c, double al, double be, double ga) {
    const double d = M_PI / 180.0;
    const double ca = std::cos(al * d), cb = std::cos(be * d), cg = std::cos(ga * d),
                 sg = std::sin(ga * d);
    // Volume of a cell with these angles and edges of length 1; it is 1 when all three angles are
    // 90. Divided by sin(gamma) it gives the height of c above the a, b plane.
    const double v = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    // Any orthonormal frame will do for lengths: a along x, b in the xy plane.
    return {{{a, b * cg, c * cb}, {0, b * sg, c * (ca - cb * cg) / sg}, {0, 0, c * v / sg}}};
}

// Computes G(r) on the points r by brute force in double precision: Gaussians of all pairs are
// summed, divided by the number of atoms and by r, the average-density line is taken off, and
// damping and then the Qmax cut are applied. The cut comes last because it acts on the finished
// curve. The points must be evenly spaced by job.step for the cut, and r must not be 0.
std::vector<double> Reference_Curve(const Reference_Job& job, const std::vector<double>& r) {
    const Mat A = Orthogonalisation(job.a, job.b, job.c, job.alpha, job.beta, job.gamma);
    // Mean weight over the atoms of the whole cell, not of the asymmetric unit. For NaCl with
    // X-rays it is (4 x 11 + 4 x 17) / 8 = 14, so an Na-Cl pair weighs 11 x 17 / 196 = 0.954, and
    // the weights average to 1 over all pairs of atoms.
    double wmean = 0;
    for (const Cell_Atom& at : job.atoms) wmean += at.w;
    wmean /= static_cast<double>(job.atoms.size());
    // The determinant of a triangular matrix is the product of its diagonal. For nickel it is
    // 3.524^3 = 43.76, and 4 atoms give a density of 0.0914 per cubic angstrom.
    const double volume = A[0][0] * A[1][1] * A[2][2];
    const double rho0 = static_cast<double>(job.atoms.size()) / volume;
    const double rcut = (job.qbroad > 0 || job.delta1 > 0 || job.delta2 > 0) ? job.rmax : 0.0;
    (void)rcut;  // Sratio 1: the cut changes nothing
    std::vector<double> s(r.size(), 0.0);
    // Translations run from -8 to 8. The next one, 9, would put two atoms more than 8 cells apart,
    // 28 angstrom for nickel's 3.524, well beyond the rmax + 1 = 10 needed there. A case with a
    // much smaller cell or a larger rmax would need a larger n.
    const int n = 8;
    for (const Cell_Atom& ai : job.atoms)
        for (const Cell_Atom& aj : job.atoms)
            for (int l1 = -n; l1 <= n; ++l1)
                for (int l2 = -n; l2 <= n; ++l2)
                    for (int l3 = -n; l3 <= n; ++l3) {
                        const double f[3] = {aj.x[0] + l1 - ai.x[0], aj.x[1] + l2 - ai.x[1],
                                             aj.x[2] + l3 - ai.x[2]};
                        double cart[3] = {0, 0, 0};
                        for (int p = 0; p < 3; ++p)
                            for (int q = 0; q < 3; ++q) cart[p] += A[p][q] * f[q];
                        const double d =
                            std::sqrt(cart[0] * cart[0] + cart[1] * cart[1] + cart[2] * cart[2]);
                        // The lower limit drops an atom paired with itself at translation 0, where
                        // d would be divided by. The upper one leaves 1 angstrom beyond rmax, so
                        // that pairs just outside still give their tails: with B = 0.4 on both
                        // atoms the standard deviation is 0.10, and the tail is gone over that
                        // distance.
                        if (d < 0.1 || d > job.rmax + 1.0) continue;
                        // Mean square displacement along the pair: the sum of both atoms' U
                        // projected on the unit vector between them, hence the division by d
                        // squared. The two atoms are taken to move independently. For two atoms of
                        // B = 0.4 it is 2 x 0.005066 = 0.0101.
                        double sigma2 = 0;
                        for (int p = 0; p < 3; ++p)
                            for (int q = 0; q < 3; ++q)
                                sigma2 += cart[p] * (ai.U[p][q] + aj.U[p][q]) * cart[q] / (d * d);
                        // Factor on the squared width: qbroad widens distant pairs, the deltas
                        // narrow close ones. For the nearest Na-Cl pair of the neutron case, d =
                        // 2.82: 1 + 0.0032 - 0.1064 - 0.0126 = 0.884. It must stay positive, as
                        // its root is taken next.
                        const double F = 1 + d * d * job.qbroad * job.qbroad - job.delta1 / d -
                                         job.delta2 / (d * d);
                        // 2.35482 is 2 sqrt(2 ln 2), the full width at half maximum of a Gaussian
                        // in standard deviations.
                        const double fwhm = 2.35482 * std::sqrt(sigma2 * F);
                        const double weight = ai.w * aj.w / (wmean * wmean);
                        for (std::size_t k = 0; k < r.size(); ++k) {
                            // The factor in front makes the area 1 whatever the width, so a
                            // shell's area counts its neighbours. Pairs are summed in both
                            // directions, i to j and j to i, and the division by the number of
                            // atoms below then gives the average surroundings of one atom.
                            const double g = 2.0 * std::sqrt(std::log(2.0) / M_PI) / fwhm *
                                             std::exp(-4 * std::log(2.0) * (r[k] - d) * (r[k] - d) /
                                                      (fwhm * fwhm));
                            s[k] += weight * g;
                        }
                    }
    std::vector<double> G(r.size());
    for (std::size_t k = 0; k < r.size(); ++k) {
        const double damp = job.qdamp > 0 ? std::exp(-0.5 * std::pow(r[k] * job.qdamp, 2)) : 1.0;
        // The damping multiplies the peaks and the average-density line together, so it must come
        // after the subtraction.
        G[k] =
            (s[k] / static_cast<double>(job.atoms.size()) / r[k] - 4 * M_PI * rho0 * r[k]) * damp;
    }
    if (job.qmax > 0) {
        // The curve's frequencies from nq - 1 up, over 2n - 1 points, cleared by a direct
        // discrete transform.
        const int n_pts = static_cast<int>(G.size()), m2 = 2 * n_pts - 1;
        // First frequency index at or above Qmax. For the NaCl X-ray case there are 426 points, m2
        // = 851, and 25 x 0.02 x 851 / (2 pi) = 67.7 gives nq = 68.
        const int nq = static_cast<int>(std::ceil(job.qmax * job.step * m2 / (2 * M_PI)));
        std::vector<std::complex<double>> C(static_cast<std::size_t>(m2));
        // The inner sum stops at n_pts, which amounts to filling the curve with zeros up to m2 =
        // 2n - 1 points. That length keeps the two ends of the curve from wrapping into each other
        // when the frequencies are cut.
        for (int f = 0; f < m2; ++f)
            for (int k = 0; k < n_pts; ++k)
                C[static_cast<std::size_t>(f)] +=
                    G[static_cast<std::size_t>(k)] * std::polar(1.0, -2 * M_PI * f * k / m2);
        // Clears a range that is symmetric about the middle: with nq = 68 and m2 = 851 it is 67 to
        // 784, and 784 = 851 - 67. Index f and index m2 - f are conjugates for a real curve, so
        // clearing only one of them would leave an imaginary part.
        for (int f = nq - 1; f <= m2 - nq + 1; ++f) C[static_cast<std::size_t>(f)] = 0;
        for (int k = 0; k < n_pts; ++k) {
            std::complex<double> v = 0;
            for (int f = 0; f < m2; ++f)
                v += C[static_cast<std::size_t>(f)] * std::polar(1.0, 2 * M_PI * f * k / m2);
            // Dividing by m2 completes the inverse transform. G may be overwritten here because
            // the frequencies C were all computed before.
            G[static_cast<std::size_t>(k)] = v.real() / m2;
        }
    }
    return G;
}

// The atoms of the cell by the group's operators, U turned with them (Cartesian), from
// positions, Cartesian U and weights of the asymmetric unit.
std::vector<Cell_Atom> Expand(const std::string& symbol, const Mat& A,
                              const std::vector<Cell_Atom>& unique) {
    // The group comes from the library's own symbol reader, so the reference shares the operators
    // with it; the images, the removal of duplicates and the turning of U are done here.
    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup(symbol, g);
    // A^-1 by cofactors.
    Mat inv{};
    const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                       A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                       A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The indices go round cyclically, which gives the cofactors their signs without a
            // separate factor. i and j change places between the two sides, because the inverse is
            // the transposed matrix of cofactors over the determinant.
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv[i][j] = (A[i1][j1] * A[i2][j2] - A[i1][j2] * A[i2][j1]) / det;
        }
    std::vector<Cell_Atom> out;
    for (const Cell_Atom& u : unique)
        for (int o = 1; o <= g.Multiplicity; ++o) {
            const auto& op = g.Operators(o);
            Cell_Atom image = u;
            for (int p = 0; p < 3; ++p) {
                image.x[p] = op.Translation(p + 1);
                for (int q = 0; q < 3; ++q) image.x[p] += op.Rotation(p + 1, q + 1) * u.x[q];
                // Brings the coordinate into the cell. The small addition lets a coordinate of
                // -1e-9, which is 0 with rounding, stay where it is, and takes 0.99999999 down to
                // about 0, so both forms of the same plane end together.
                image.x[p] -= std::floor(image.x[p] + 1e-7);
            }
            // An atom on a symmetry element is reached by several operators but must count once:
            // nickel at the origin of F m -3 m gives 4 atoms from all the operators of the group.
            // The search covers the atoms of every site, so two different atoms on one position
            // would be merged.
            bool seen = false;
            for (const Cell_Atom& b : out) {
                double dist = 0;
                for (int p = 0; p < 3; ++p) {
                    const double dd = b.x[p] - image.x[p];
                    // Taking off the nearest whole number compares the positions across cell
                    // edges: 0.0 and 1.0 differ by 0.
                    dist += std::fabs(dd - std::round(dd));
                }
                seen = seen || dist < 1e-5;
            }
            // The first operator to reach a site decides its U. The U given must therefore be
            // unchanged by the symmetry of the site, or the result would depend on the order of
            // the operators.
            if (seen) continue;
            // R in Cartesian: A R A^-1.
            Mat rc{};
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    for (int s = 0; s < 3; ++s)
                        for (int t = 0; t < 3; ++t)
                            rc[p][q] += A[p][s] * op.Rotation(s + 1, t + 1) * inv[t][q];
            // U is turned on both sides, rc U rc^T, as a tensor is. The matrix rc is a Cartesian
            // rotation or reflection, so an isotropic U comes out as it went in.
            Mat U{};
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    for (int s = 0; s < 3; ++s)
                        for (int t = 0; t < 3; ++t) U[p][q] += rc[p][s] * u.U[s][t] * rc[q][t];
            image.U = U;
            out.push_back(image);
        }
    return out;
}

// The same mean square displacement in every direction, as a matrix so that isotropic and
// anisotropic atoms go through one formula.
Mat Iso(double u) {
    return {{{u, 0, 0}, {0, u, 0}, {0, 0, u}}};
}

// Largest magnitude, 0 for an empty list. It sets the scale of the tolerance, because G passes
// through 0 and a tolerance relative to each value would be meaningless there.
double Largest(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Runs each structure through the program and through Reference_Curve and compares the curves
// point by point. The structure is written twice in each case, as keyword lines and as numbers for
// the reference, and the two must be changed together.
TEST(Paircurve_Curve, EqualsAPairSumOverTheCell) {
    struct Case {
        std::string name, qkf_structure, symbol;
        Reference_Job job;
        std::vector<Cell_Atom> unique;
        std::string radiation;
    };
    // Looked up in the library's table, not typed in, so that a difference between the curves
    // cannot come from another set of scattering lengths.
    const double b_na = [] {
        float b = 0;
        quarnel::Lookup_Scattering_Length("Na", b);
        return b;
    }();
    const double b_cl = [] {
        float b = 0;
        quarnel::Lookup_Scattering_Length("Cl", b);
        return b;
    }();
    // Biso 0.4: U = 0.4 / (8 pi^2).
    const double u04 = 0.4 / (8 * M_PI * M_PI), u06 = 0.6 / (8 * M_PI * M_PI);
    // Each case turns on something else: nickel has no corrections, NaCl with neutrons has damping
    // 0.03, broadening 0.02 and both deltas, NaCl with X-rays has only the Qmax cut at 25. A
    // failure in one case alone therefore points to its part of the calculation.
    std::vector<Case> cases = {
        {"Ni",
         "CELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni1 Ni 0 0 0 0.4 1.0\n",
         "F m -3 m",
         {3.524, 3.524, 3.524, 90, 90, 90, {}, 1.0, 0.01, 9.0},
         {{{0, 0, 0}, Iso(u04), 28}},
         "X-rays"},
        {"NaCl neutrons",
         "CELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\nATOM Na1 Na 0 0 0 0.4 1.0\nATOM Cl1 Cl 0.5 "
         "0.5 0.5 0.6 1.0\n",
         "F m -3 m",
         {5.64, 5.64, 5.64, 90, 90, 90, {}, 1.5, 0.01, 10.0, 0.03, 0.02, 0.3, 0.1, 0.0},
         {{{0, 0, 0}, Iso(u04), b_na}, {{0.5, 0.5, 0.5}, Iso(u06), b_cl}},
         "neutrons"},
        {"NaCl X-rays",
         "CELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\nATOM Na1 Na 0 0 0 0.4 1.0\nATOM Cl1 Cl 0.5 "
         "0.5 0.5 0.6 1.0\n",
         "F m -3 m",
         {5.64, 5.64, 5.64, 90, 90, 90, {}, 1.5, 0.02, 10.0, 0.0, 0.0, 0.0, 0.0, 25.0},
         {{{0, 0, 0}, Iso(u04), 11}, {{0.5, 0.5, 0.5}, Iso(u06), 17}},
         "X-rays"},
    };
    // LaMnO3 (P n m a) with anisotropic U of our own: the mirror atoms keep U12 = U23 = 0.
    {
        Case c;
        c.name = "LaMnO3";
        c.symbol = "P n m a";
        c.radiation = "neutrons";
        // From rmin on: 1.0, step 0.01, rmax 8.0 and qdamp 0.02; the remaining corrections are
        // off, so this case is about the anisotropic widths.
        c.job = {5.7327, 7.67381, 5.53544, 90,  90,  90,  {}, 1.0,
                 0.01,   8.0,     0.02,    0.0, 0.0, 0.0, 0.0};
        c.qkf_structure =
            "CELL 5.7327 7.67381 5.53544 90 90 90\nSPGR P n m a\n"
            "ATOM La1 La 0.0482 0.25 -0.00784 0.17 0.5\nU_IJ 0.0030 0.0020 0.0025 0.0 0.0004 0.0\n"
            "ATOM Mn2 Mn 0.0 0.0 0.5 0.18 0.5\nU_IJ 0.0025 0.0022 0.0020 0.0003 -0.0002 0.0001\n"
            "ATOM O3 O 0.48775 0.25 0.07436 0.26 0.5\nU_IJ 0.0040 0.0030 0.0035 0.0 -0.0005 0.0\n"
            "ATOM O4 O 0.3053 0.03865 0.72484 0.30 1.0\nU_IJ 0.0045 0.0038 0.0030 0.0006 0.0004 "
            "-0.0003\n";
        // Takes the six values in the order of the U_IJ line (11, 22, 33, 12, 13, 23) and lays
        // them out as a symmetric matrix. They may serve as Cartesian values only because all
        // angles of this cell are 90 degrees.
        auto aniso = [](double u11, double u22, double u33, double u12, double u13, double u23) {
            return Mat{{{u11, u12, u13}, {u12, u22, u23}, {u13, u23, u33}}};
        };
        auto b = [](const char* s) {
            float v = 0;
            quarnel::Lookup_Scattering_Length(s, v);
            return static_cast<double>(v);
        };
        c.unique = {
            {{0.0482, 0.25, -0.00784}, aniso(0.0030, 0.0020, 0.0025, 0, 0.0004, 0), b("La")},
            {{0.0, 0.0, 0.5}, aniso(0.0025, 0.0022, 0.0020, 0.0003, -0.0002, 0.0001), b("Mn")},
            {{0.48775, 0.25, 0.07436}, aniso(0.0040, 0.0030, 0.0035, 0, -0.0005, 0), b("O")},
            {{0.3053, 0.03865, 0.72484},
             aniso(0.0045, 0.0038, 0.0030, 0.0006, 0.0004, -0.0003),
             b("O")}};
        cases.push_back(c);
    }
    for (Case& c : cases) {
        console_test::Scratch_Directory dir;
        Reference_Job& j = c.job;
        const Mat A = Orthogonalisation(j.a, j.b, j.c, j.alpha, j.beta, j.gamma);
        // Fills the list the case left empty. The matrix must come from the same cell constants as
        // the one Reference_Curve builds, since U is turned in that frame.
        j.atoms = Expand(c.symbol, A, c.unique);
        char pattern[400];
        // QMAX is written only when the case has a cut; otherwise an empty text takes its place.
        // The temporary string behind c_str() lives until the end of the whole call, so the
        // pointer is good while it is used.
        std::snprintf(pattern, sizeof pattern,
                      "PATTERN_1 1.0\nJOBTYPE %s\nPDF_RANGE %g %g %g\nDAMP %g\nBROAD %g\n%s",
                      c.radiation.c_str(), j.rmin, j.step, j.rmax, j.qdamp, j.qbroad,
                      j.qmax > 0 ? ("QMAX " + std::to_string(j.qmax) + "\n").c_str() : "");
        char deltas[80];
        std::snprintf(deltas, sizeof deltas, "DELTAS %g %g\n", j.delta1, j.delta2);
        const Run_Result r = Run_Job(std::string(pattern) + "PHASE_1 1.0\nTITLE t\n" +
                                     c.qkf_structure + deltas + "SUPCEL 1 1 1 N\n");
        // A run that failed has no curve to compare, so the test ends here; the case's name and
        // the console say why.
        ASSERT_EQ(r.status, 0) << c.name << r.console;
        std::vector<double> grid;
        // Only the number of points is kept from this: the r values of the file are cut at three
        // decimals and are replaced by exact ones below.
        for (const auto& p : r.curve) grid.push_back(p[0]);
        // The grid itself: Rmin + (k - 1) step.
        const int npts = static_cast<int>(std::lround((j.rmax - j.rmin) / j.step)) + 1;
        // For nickel (9 - 1) / 0.01 + 1 = 801 points. The equality is asserted because the loops
        // below index both lists by the same k.
        ASSERT_EQ(static_cast<int>(r.curve.size()), npts) << c.name;
        for (int k = 0; k < npts; ++k) grid[static_cast<std::size_t>(k)] = j.rmin + k * j.step;
        const std::vector<double> want = Reference_Curve(j, grid);
        // One part in 10000 of the largest value, plus a small constant that allows for the seven
        // decimals of the file.
        const double tolerance = 1e-4 * Largest(want) + 1e-6;
        for (std::size_t k = 0; k < want.size(); ++k)
            ASSERT_NEAR(r.curve[k][1], want[k], tolerance) << c.name << " at r = " << grid[k];
    }
}

// Checks the curve against known facts of an fcc metal instead of a second calculation: the shell
// distances, the 12 nearest neighbours and the empty space before the first shell. The job has no
// damping or Qmax cut, as either would spoil the count and the straight line.
TEST(Paircurve_Curve, NickelShellsAndTheAverageDensityLine) {
    console_test::Scratch_Directory dir;
    const Run_Result r = Run_Job(
        "PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.005 6.0\nPHASE_1\nCELL 3.524 3.524 3.524 90 90 "
        "90\n"
        "SPGR F m -3 m\nATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 1 1 1 N\n");
    ASSERT_EQ(r.status, 0) << r.console;
    const double a = 3.524, rho0 = 4.0 / (a * a * a);
    // Position of the highest point within 0.2 of the distance asked for. The first three shells
    // lie at 2.492, 3.524 and 4.316, so each window holds one of them. The search starts from the
    // first point, where G is negative, so a real peak replaces it.
    auto peak_near = [&](double where) {
        std::size_t best = 0;
        for (std::size_t k = 0; k < r.curve.size(); ++k)
            if (std::fabs(r.curve[k][0] - where) < 0.2 && r.curve[k][1] > r.curve[best][1])
                best = k;
        return r.curve[best][0];
    };
    // The tolerance is one step of r. The division by r pulls a maximum inwards by about the
    // squared width over r: 0.0076 / 2.49 = 0.003 for the first shell, which still fits.
    for (const double d : {a / std::sqrt(2.0), a, a * std::sqrt(1.5)})
        EXPECT_NEAR(peak_near(d), d, 0.005) << d;
    // r G + 4 pi rho0 r^2 over the first shell counts its 12 neighbours.
    double count = 0;
    // The window from 2 to 3 holds the whole first shell at 2.492 and nothing of the next: with a
    // standard deviation of 0.087, the shell at 3.524 is 6 deviations away from its end. The 0.005
    // is the step of the job and must follow PDF_RANGE.
    for (const auto& p : r.curve)
        if (p[0] > 2.0 && p[0] < 3.0)
            count += (p[0] * p[1] + 4 * M_PI * rho0 * p[0] * p[0]) * 0.005;
    EXPECT_NEAR(count, 12.0, 0.12);
    // Between the shells at 0.9 angstrom the curve is the average-density line.
    for (const auto& p : r.curve) {
        // The nearest shell is about 15 standard deviations above 1.2, so no peak adds to the line
        // here.
        if (p[0] > 0.8 && p[0] < 1.2) {
            EXPECT_NEAR(p[1], -4 * M_PI * rho0 * p[0], 1e-4);
        }
    }
}

// The curve of a structure does not depend on the super-cell it is computed in.
TEST(Paircurve_Curve, SuperCellsGiveTheCurveOfTheCell) {
    // The three jobs share everything up to the SUPCEL line, so only the super-cell can make their
    // curves differ. The uneven 1 2 3 catches axes that are mixed up, which 2 2 2 would not show.
    const std::string head =
        "PATTERN_1\nJOBTYPE neutrons\nPDF_RANGE 1.0 0.01 8.0\nPHASE_1\nCELL 5.64 5.64 5.64 90 90 "
        "90\n"
        "SPGR F m -3 m\nATOM Na1 Na 0 0 0 0.4 1.0\nATOM Cl1 Cl 0.5 0.5 0.5 0.6 1.0\n";
    std::vector<std::vector<std::array<double, 2>>> curves;
    for (const char* supcel : {"SUPCEL 1 1 1 N\n", "SUPCEL 2 2 2 N\n", "SUPCEL 1 2 3 N\n"}) {
        console_test::Scratch_Directory dir;
        const Run_Result r = Run_Job(head + supcel);
        ASSERT_EQ(r.status, 0) << r.console;
        curves.push_back(r.curve);
    }
    double largest = 0;
    for (const auto& p : curves[0]) largest = std::max(largest, std::fabs(p[1]));
    for (std::size_t c = 1; c < curves.size(); ++c) {
        // Asserted first, as the loop below indexes both curves with one k.
        ASSERT_EQ(curves[c].size(), curves[0].size());
        for (std::size_t k = 0; k < curves[0].size(); ++k)
            ASSERT_NEAR(curves[c][k][1], curves[0][k][1], 1e-4 * largest) << c << " " << k;
    }
}

// Pairs up to Rmax are found whatever coordinates the atoms are written with: the cell's own
// curve, the curve of a super-cell and the curve of the same atoms written one cell lower, or a
// hundred cells away, agree.
TEST(Paircurve_Curve, PairsUpToRmaxWhateverTheCoordinates) {
    // Each case holds one structure written twice, with coordinates that differ by whole cells:
    // 0.9 and -0.1, or 0.9, 100.9 and -99.1. The atoms are the same, so the curves must be too.
    struct Case {
        std::string name, pattern, structure, same_atoms_shifted;
    } cases[] = {
        {"two atoms in P 1", "PDF_RANGE 1.0 0.01 12.0\n",
         "CELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C 0.9 0.9 0.9 1.0 1.0\n"
         "ATOM O1 O 0.5 0.5 0.5 1.0 1.0\n",
         "CELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C -0.1 -0.1 -0.1 1.0 1.0\n"
         "ATOM O1 O 0.5 0.5 0.5 1.0 1.0\n"},
        {"BaTiO3", "PDF_RANGE 1.0 0.01 15.0\n",
         "CELL 3.994 3.994 4.034 90 90 90\nSPGR P 4 m m\nATOM Ba1 Ba 0 0 0 0.5 1.0\n"
         "ATOM Ti1 Ti 0.5 0.5 0.515 0.4 1.0\nATOM O1 O 0.5 0.5 0.975 0.6 1.0\n"
         "ATOM O2 O 0.5 0 0.485 0.6 1.0\n",
         "CELL 3.994 3.994 4.034 90 90 90\nSPGR P 4 m m\nATOM Ba1 Ba 0 0 0 0.5 1.0\n"
         "ATOM Ti1 Ti -0.5 -0.5 -0.485 0.4 1.0\nATOM O1 O -0.5 -0.5 -0.025 0.6 1.0\n"
         "ATOM O2 O -0.5 0 0.485 0.6 1.0\n"},
        // A hundred cells away: its pairs needed translations across every cell between (more
        // than a run goes through, or seconds of them).
        {"two atoms a hundred cells away", "PDF_RANGE 1.0 0.01 12.0\n",
         "CELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C 0.9 0.9 0.9 1.0 1.0\n"
         "ATOM O1 O 0.5 0.5 0.5 1.0 1.0\n",
         "CELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C 100.9 -99.1 0.9 1.0 1.0\n"
         "ATOM O1 O 0.5 -200.5 300.5 1.0 1.0\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::array<double, 2>>> curves;
        // The 2 2 2 super-cell comes first and is the curve the other two are compared with. Its
        // atoms are already spread over several cells, so missing translations would show as a
        // difference.
        for (const std::string& phase :
             {c.structure + "SUPCEL 2 2 2 N\n", c.structure + "SUPCEL 1 1 1 N\n",
              c.same_atoms_shifted + "SUPCEL 1 1 1 N\n"}) {
            console_test::Scratch_Directory dir;
            const Run_Result r =
                Run_Job("PATTERN_1\nJOBTYPE X-rays\n" + c.pattern + "PHASE_1\n" + phase);
            ASSERT_EQ(r.status, 0) << c.name << r.console;
            curves.push_back(r.curve);
        }
        double largest = 0;
        for (const auto& p : curves[0]) largest = std::max(largest, std::fabs(p[1]));
        for (std::size_t v = 1; v < curves.size(); ++v) {
            ASSERT_EQ(curves[v].size(), curves[0].size()) << c.name;
            for (std::size_t k = 0; k < curves[0].size(); ++k)
                ASSERT_NEAR(curves[v][k][1], curves[0][k][1], 1e-5 * largest)
                    << c.name << " variant " << v << " at r = " << curves[0][k][0];
        }
    }
}

// A curve too large for its columns (a scale of 1e6) is written whole, never as asterisks: each
// value is the scale times the value of the curve at scale 1 (G is linear in the scale), in the
// curve file and the comparison file alike; a row whose values fit keeps its columns, and one
// whose values do not is cut where they begin and holds them after a blank.
TEST(Paircurve_Curve, ACurveBeyondItsColumnsIsWrittenWhole) {
    // The braces mark where the scale goes; they are replaced before the job is written.
    const std::string job =
        "PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.01 6.0\nSCALE_FACTOR {}\nPHASE_1\n"
        "CELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni1 Ni 0 0 0 0.3 1.0\n"
        "SUPCEL 1 1 1 N\n";
    // Works on a copy, so the template serves for both scales.
    const auto with = [&](const std::string& scale) {
        std::string text = job;
        return text.replace(text.find("{}"), 2, scale);
    };
    // The data rows of a file, after its Legend_Y line.
    const auto rows = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line) && line.rfind("Legend_Y", 0) != 0) {
        }
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    };
    // Gcalc of a row of the comparison file: columns 36-47 of a row in its columns, else the
    // last of the numbers written whole after column 11.
    const auto prf_gcalc = [](const std::string& row) {
        if (row.size() == 47) return std::stod(row.substr(35));
        return std::stod(row.substr(row.find_last_of(' ') + 1));
    };
    console_test::Scratch_Directory dir("whole.v1/job.d");
    const Run_Result one = Run_Job(with("1.0"));
    ASSERT_EQ(one.status, 0) << one.console;
    // Has to be read before the second run, which writes its own job.prf over this one.
    const std::vector<std::string> prf_one = rows(Read_File("job.prf"));
    const Run_Result big = Run_Job(with("1e6"));
    ASSERT_EQ(big.status, 0) << big.console;
    const std::string xys = Read_File("job.xys"), prf = Read_File("job.prf");
    EXPECT_EQ(cut_fields::Lines_Unsound(xys), std::vector<std::string>{});
    EXPECT_EQ(cut_fields::Lines_Unsound(prf), std::vector<std::string>{});
    const std::vector<std::string> xys_big = rows(xys), prf_big = rows(prf);
    ASSERT_EQ(big.curve.size(), one.curve.size());
    ASSERT_EQ(xys_big.size(), one.curve.size());
    // The rows are compared by index in the loop, so each list must have one row per point.
    ASSERT_EQ(prf_big.size(), prf_one.size());
    int wide = 0, fitting = 0;
    for (std::size_t k = 0; k < one.curve.size(); ++k) {
        // The expected value comes from the file of the first run, which has seven decimals. Its
        // rounding of up to 0.00000005 grows to 0.05 at a scale of 1e6, which the constant 1.0 in
        // the tolerance covers for the curve file.
        const double want = 1e6 * one.curve[k][1], want_prf = 1e6 * prf_gcalc(prf_one[k]);
        EXPECT_NEAR(big.curve[k][1], want, 1e-5 * std::fabs(want) + 1.0) << xys_big[k];
        EXPECT_NEAR(prf_gcalc(prf_big[k]), want_prf, 1e-5 * std::fabs(want_prf) + 1.0)
            << prf_big[k];
        // f13.7 holds up to 99999.9999999 and down to -9999.9999999.
        if (want >= 99999.9 || want <= -9999.9) {
            ++wide;
            // Column 13, where the value's field begins, is the blank that separates r from a
            // value written whole.
            EXPECT_EQ(xys_big[k].substr(12, 1), " ") << xys_big[k];
            EXPECT_EQ(big.curve[k][0], one.curve[k][0]) << xys_big[k];
        } else if (std::fabs(want) < 9999.0) {
            // Values between the two conditions are left out of both counts: close to the limits,
            // rounding could decide which layout a row gets.
            ++fitting;
            EXPECT_EQ(xys_big[k].size(), 25u) << xys_big[k];
        }
    }
    // Without these two counts the test would pass even if no row had reached one of the two
    // layouts.
    EXPECT_GT(wide, 0);
    EXPECT_GT(fitting, 0);
}

// ---------------------------------------------------------------------------------------------
// Observed data: the sine transform of scattering data and the reader of G(r) files.

TEST(Paircurve_Transform, EqualsTheRectangleRuleWithAndWithoutModification) {
    // F(Q) from 0.05 to 25 per 0.05, still large at its last point; r from 0 to 10 per 0.05.
    const int n = 500, m = 201;
    // Column 1 holds Q and column 2 F(Q); rows and columns count from 1.
    quarnel::Array<float, 2> data(n, 2);
    for (int i = 1; i <= n; ++i) {
        const double q = 0.05 * i;
        data(i, 1) = static_cast<float>(q);
        data(i, 2) = static_cast<float>(std::sin(2.5 * q + 0.4) * std::exp(-0.0005 * q * q));
    }
    struct Case {
        bool modif;
        std::array<float, 3> a_w_r0;
    } cases[] = {
        {false, {0.95f, 10.0f, 0.0f}}, {true, {0.95f, 10.0f, 0.0f}}, {true, {0.5f, 4.0f, 2.0f}}};
    for (const Case& c : cases)
        for (const bool matrix : {false, true}) {
            // The transforms take r and the modification from this shared pattern and leave the
            // result in its Gobs. Starting from a fresh one keeps the values of the last case from
            // passing for a result.
            Current_PDF_Pattern = PDF_Pattern{};
            Allocate_PDF_Pattern(Current_PDF_Pattern, m);
            for (int j = 0; j < m; ++j)
                Current_PDF_Pattern.R[static_cast<std::size_t>(j)] = 0.05f * static_cast<float>(j);
            Current_PDF_Pattern.Modif_Given = c.modif;
            // In order a, w and r0 of the formula below: depth, squared width and centre of the
            // dip in Delta(r).
            Current_PDF_Pattern.Modif = c.a_w_r0;
            {
                console_test::Console_Capture console;
                if (matrix) {
                    Fourier_Transform_Data_Matrix(data);
                } else {
                    Fourier_Transform_Data(data);
                }
            }
            // (2/pi) sum Q F(Q) M(Q, r) sin(Qr) dQ over every data point, in double precision;
            // M is the transform of a sphere of diameter Delta(r) = (2 pi / Qlast) (1 - a
            // exp(-4 ln 2 (r - r0)^2 / w)).
            std::vector<double> want(static_cast<std::size_t>(m));
            double largest = 0;
            for (int j = 0; j < m; ++j) {
                const double r = 0.05 * j;
                const double a = c.a_w_r0[0], w = c.a_w_r0[1], r0 = c.a_w_r0[2];
                // Far from r0 it is 2 pi / 25 = 0.251; at r0 with a = 0.95 it falls to 0.0126, so
                // the smoothing nearly vanishes there. With a below 1 it stays positive, and x is
                // not 0 in the division below.
                const double delta =
                    2 * M_PI / 25.0 *
                    (1 - a * std::exp(-4 * std::log(2.0) * (r - r0) * (r - r0) / w));
                double g = 0;
                for (int i = 1; i <= n; ++i) {
                    const double q = 0.05 * i, x = q * delta;
                    const double mod =
                        c.modif ? 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x) : 1;
                    // Each data point counts with the full width 0.05, the first and the last too;
                    // a trapezium rule would halve the ends and differ, as F is still large at Q =
                    // 25.
                    g += q * data(i, 2) * mod * std::sin(q * r) * 0.05;
                }
                want[static_cast<std::size_t>(j)] = 2 / M_PI * g;
                largest = std::max(largest, std::fabs(want[static_cast<std::size_t>(j)]));
            }
            for (int j = 0; j < m; ++j)
                ASSERT_NEAR(Current_PDF_Pattern.Gobs[static_cast<std::size_t>(j)],
                            want[static_cast<std::size_t>(j)], 1e-4 * largest)
                    << "modification " << c.modif << " " << c.a_w_r0[0] << " matrix " << matrix
                    << " at r = " << 0.05 * j;
        }
}

// Writes a file of 2000 rows with a start marker, with two or four columns, and reads it twice:
// once with a range wider than the data and once with a narrow one. The second marker has a blank
// before it.
TEST(Paircurve_Observed, GrFilesReadEveryRow) {
    struct Case {
        const char* marker;
        bool four;
    } cases[] = {{"#### start data", false}, {" #### start data", true}};
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        std::string text = "# made by hand\n# nickel, 300 K\n" + std::string(c.marker) +
                           "\n#S 1\n#L r G" + (c.four ? " dr dG" : "") + "\n";
        for (int k = 1; k <= 2000; ++k) {
            char line[80];
            const double r = 0.01 * k;
            if (c.four) {
                // The third column is 0 in every row and the fourth grows with k, so a reader that
                // took the deviations from the wrong column would give 0 instead of 2.0 at the
                // last row.
                std::snprintf(line, sizeof line, "%.2f %.6f 0.0 %.4f\n", r, std::sin(3 * r),
                              0.001 * k);
            } else {
                std::snprintf(line, sizeof line, "%.2f %.6f\n", r, std::sin(3 * r));
            }
            text += line;
        }
        Write_File("ni.gr", text);
        PDF_Pattern p;
        p.Observed_File = "ni.gr";
        // Set to the opposite of what the call should leave, so the check cannot pass on the
        // starting value.
        bool done = false;
        console_test::Console_Capture console;
        Read_Observed_PDF(p, 0.0f, 100.0f, done);
        ASSERT_TRUE(done) << c.marker;
        ASSERT_EQ(p.Num_Points, 2000) << c.marker;
        EXPECT_FLOAT_EQ(p.Rmin, 0.01f);
        EXPECT_FLOAT_EQ(p.Rmax, 20.0f);
        EXPECT_NEAR(p.Rstep, 0.01f, 1e-6);
        EXPECT_NEAR(p.Gobs[1999], std::sin(60.0), 1e-6);
        // The standard deviations: the file's own, or 5 % of G above a base 1 % of the range
        // below the smallest G (here -1.02 for G from -1 to 1).
        const double want = c.four ? 2.0 : 0.05 * (std::sin(60.0) + 1.02);
        EXPECT_NEAR(p.Sigma[1999], want, 1e-4) << c.marker;
        // A range keeps the points within it, both ends included.
        Read_Observed_PDF(p, 19.5f, 19.99f, done);
        // The rows 19.50 to 19.99 in steps of 0.01 are 50; losing either end to rounding would
        // give 49.
        EXPECT_EQ(p.Num_Points, 50) << c.marker;
        EXPECT_FLOAT_EQ(p.Rmax, 19.99f);
    }
}

// A header file whose data hold a damaged row: the rows before it are read, the row is named
// with its file and line, and the reading is not done.
TEST(Paircurve_Observed, AGrFileNamesItsDamagedRow) {
    console_test::Scratch_Directory dir;
    Write_File("bad.gr", "# nickel\n##### start data\n#L r G dr dG\n1.0 0.5 0 0.01\n1.1 0.6 0 0.01\n"
                         "1.2 0.x7 0 0.01\n1.3 0.8 0 0.01\n");
    PDF_Pattern p;
    p.Observed_File = "bad.gr";
    // Starts as true so that the refusal has to set it.
    bool done = true;
    console_test::Console_Capture console;
    Read_Observed_PDF(p, 0.0f, 100.0f, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(p.Num_Points, 2);
    EXPECT_FLOAT_EQ(p.Rmax, 1.1f);
    EXPECT_NE(console.text().find(
                  " => Line     6 of the file 'bad.gr' is not a row of numbers: 1.2 0.x7 0 0.01"),
              std::string::npos)
        << console.text();
}

// Column files: three columns (r, G, sigma) or two (r, G, the standard deviations made up from
// G), comment lines first, the data ended by the end of the file or by a blank or text line.
TEST(Paircurve_Observed, ColumnFilesOfThreeAndTwoColumns) {
    // Values that change sign, with a largest and a smallest value inside the rows, so that the
    // extremes and the sum of magnitudes below are real tests.
    const auto g = [](int k) { return std::sin(0.3 * k) + 0.2; };
    // Each case describes a file by its number of comment lines and rows, its columns and what
    // follows the rows; the rest is what the reader should leave.
    struct Case {
        const char* title;
        int comments, rows;
        bool three;
        std::string tail;   // after the rows
        int read;           // Num_Points after the call
        bool status;
        std::string damage;  // the console's line naming a damaged row
    } cases[] = {
        {"three columns", 2, 40, true, "", 40, true, ""},
        {"two columns", 3, 35, false, "", 35, true, ""},
        {"a text line ends the data", 2, 40, true, "end of the data\n1 2 3\n", 40, true, ""},
        {"a blank line ends the data", 2, 40, false, "\n5.0 1.0\n", 40, true, ""},
        // 20 comment lines and 25 rows: 24 lines follow the first row, fewer than 30.
        {"too few rows", 20, 25, true, "", 45, false, ""},
        {"a damaged row", 2, 40, true, "4.1 0.5\n4.2 0.6 0.01\n", 40, false,
         " => Line    43 of the file 'cols.dat' is not a row of numbers: 4.1 0.5"},
        {"a row with a word", 2, 40, false, "4.1 many\n", 40, false,
         " => Line    43 of the file 'cols.dat' is not a row of numbers: 4.1 many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        console_test::Scratch_Directory dir;
        std::string text;
        // Both comment marks are used by turns, so each of the two is met in every file.
        for (int k = 1; k <= c.comments; ++k) text += k % 2 ? "! made by hand\n" : "# r G dG\n";
        for (int k = 1; k <= c.rows; ++k) {
            char line[80];
            if (c.three)
                std::snprintf(line, sizeof line, "%.2f %.6f %.4f\n", 0.1 * k, g(k), 0.001 * k);
            else
                std::snprintf(line, sizeof line, "%.2f, %.6f\n", 0.1 * k, g(k));
            // Rows of two columns have a comma and a blank between their numbers, those of three
            // columns blanks only.
            text += line;
        }
        text += c.tail;
        Write_File("cols.dat", text);
        // Counts the whole file, with the lines after the data: 2 comments, 40 rows and a tail of
        // 2 lines make 44.
        const int lines = c.comments + c.rows + static_cast<int>(std::count(
                                                     c.tail.begin(), c.tail.end(), '\n'));
        PDF_Pattern p;
        p.Observed_File = "cols.dat";
        // Values no file here could give, so that a reader that touched the range would be seen.
        p.Rmin = -7.0f, p.Rmax = -8.0f, p.Rstep = -9.0f;
        bool status = !c.status;
        console_test::Console_Capture console;
        Read_Observed_PDF_Columns(p, status);
        char count[96];
        std::snprintf(count, sizeof count, " => Number of lines read in the file 'cols.dat' :%6d",
                      lines);
        EXPECT_NE(console.text().find(count), std::string::npos) << console.text();
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(p.Num_Points, c.read);
        // The arrays are sized by the lines of the file, not by the rows: 42 places for 2 comments
        // and 40 rows. Num_Points tells how many of them hold data.
        ASSERT_EQ(p.R.size(), static_cast<std::size_t>(lines));
        EXPECT_FLOAT_EQ(p.Rmin, -7.0f);  // the column reader leaves the range alone
        EXPECT_FLOAT_EQ(p.Rstep, -9.0f);
        if (c.damage.empty())
            EXPECT_EQ(console.text().find("is not a row of numbers"), std::string::npos);
        else
            EXPECT_NE(console.text().find(c.damage), std::string::npos) << console.text();
        // True only for the file with too few rows, where the count is left at all 45 lines. In
        // the other cases the comment lines alone make it smaller.
        if (c.read == lines) {
            // Only the first row is read.
            EXPECT_NEAR(p.R[0], 0.1, 1e-6);
            EXPECT_NEAR(p.Gobs[0], g(1), 1e-6);
            EXPECT_EQ(p.R[1], 0.0f);
            continue;
        }
        // Works out the extremes and the sum of magnitudes from the function itself, for
        // comparison with what the reader gathered.
        double lo = 1e9, hi = -1e9, sum = 0;
        for (int k = 1; k <= c.rows; ++k) {
            lo = std::min(lo, g(k)), hi = std::max(hi, g(k));
            sum += std::fabs(g(k));
        }
        EXPECT_NEAR(p.Gobs_Min, lo, 1e-6);
        EXPECT_NEAR(p.Gobs_Max, hi, 1e-6);
        EXPECT_NEAR(p.Gobs_Sum_Abs, sum, 1e-4);
        for (int k = 1; k <= c.rows; ++k) {
            const std::size_t i = static_cast<std::size_t>(k - 1);
            EXPECT_NEAR(p.R[i], 0.1 * k, 1e-5) << k;
            EXPECT_NEAR(p.Gobs[i], g(k), 1e-6) << k;
            // The file's own deviations, or sqrt(G - base) with the base 1 % of the range of G
            // below its smallest value.
            const double sigma = c.three ? 0.001 * k : std::sqrt(g(k) - (lo - 0.01 * (hi - lo)));
            EXPECT_NEAR(p.Sigma[i], sigma, 2e-5) << k;
        }
        // Nothing of the line that ended the data stands in the row after the last.
        EXPECT_EQ(p.R[static_cast<std::size_t>(c.rows)], 0.0f);
    }
}

// The general table reader: comment and blank lines before the rows, the chosen separator,
// runs of blanks and tabs as one blank, and a row that is not all numbers refused by its line.
TEST(Paircurve_Observed, DataTablesWithTheirSeparatorsCommentsAndDamagedRows) {
    // The values are listed by rows; an empty list means the file must be refused, and the shape
    // then has 0 rows. An unset separator stands for blanks and tabs.
    struct Case {
        const char* title;
        std::string text;
        std::optional<std::string_view> separator, mark;
        std::array<int, 2> shape;
        std::vector<float> values;  // by rows
        std::string message;
    } cases[] = {
        {"commas", "# one\n# two\n\n1.0,2.0,3.0\n4,5,6\n", ",", std::nullopt, {2, 3},
         {1, 2, 3, 4, 5, 6}, " => Finished reading the file 't.txt'"},
        {"blanks and tabs after a line of words", "abc 1 2\n 1.5\t2.5   3.5\n-1 -2 -3\n",
         std::nullopt, std::nullopt, {2, 3}, {1.5f, 2.5f, 3.5f, -1, -2, -3},
         " => Finished reading the file 't.txt'"},
        {"the caller's comment mark", "% note\n_loop\n1 2\n3 4\n", std::nullopt, "%", {2, 2},
         {1, 2, 3, 4}, " => Finished reading the file 't.txt'"},
        {"comments only", "# a\n! b\n", std::nullopt, std::nullopt, {0, 1}, {},
         "Warning: didn''t read everything!!!"},
        {"a word among the values", "# head\n1 2 3\n4 x 6\n7 8 9\n", std::nullopt, std::nullopt,
         {0, 3}, {}, " => Line     3 of the file 't.txt' is not a row of numbers: 4 x 6"},
        {"a short row", "1,2,3\n4,5\n", ",", std::nullopt, {0, 3}, {},
         " => Line     2 of the file 't.txt' is not a row of numbers: 4,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        console_test::Scratch_Directory dir;
        Write_File("t.txt", c.text);
        quarnel::Array<float, 2> table;
        table.resize(1, 1);  // released on entry
        std::array<int, 2> shape{-1, -1};
        // Starts as the opposite of the expected result: true where the reading should fail, false
        // where it should succeed.
        bool done = c.values.empty();
        console_test::Console_Capture console;
        Read_Data_Table("t.txt", table, c.separator, c.mark, shape, &done);
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(done, !c.values.empty());
        EXPECT_NE(console.text().find(c.message), std::string::npos) << console.text();
        // After a refusal the table must be released, not left half filled, and there is nothing
        // further to compare.
        if (c.values.empty()) {
            EXPECT_FALSE(table.allocated());
            continue;
        }
        ASSERT_TRUE(table.allocated());
        // The table counts from 1 and the list from 0: row 2, column 1 of a table of 3 columns is
        // item (2 - 1) x 3 + 1 - 1 = 3, the fourth value.
        for (int i = 1; i <= c.shape[0]; ++i)
            for (int j = 1; j <= c.shape[1]; ++j)
                EXPECT_FLOAT_EQ(table(i, j),
                                c.values[static_cast<std::size_t>((i - 1) * c.shape[1] + j - 1)])
                    << i << " " << j;
    }
}

// Each job is faulty in one way: an unknown radiation, a SUPCEL line without its last word, a
// formula of 3 elements for 2 atoms, and 11 x 10 x 10 = 1100 atoms where 1023 is the most. That
// limit is the largest number the 10-bit atom fields of the pair code hold.
TEST(Paircurve_Run, MessagesOfTheStopsAndAStatusOfOne) {
    struct Case {
        std::string qkf, message;
    } cases[] = {
        {"PATTERN_1\nJOBTYPE electrons\nPHASE_1\nCELL 4 4 4 90 90 90\nSPGR P 1\nATOM C1 C 0 0 0 "
         "0.5 1\n",
         "Don't understand the radiation type"},
        {"PATTERN_1\nJOBTYPE X\nPHASE_1\nCELL 4 4 4 90 90 90\nSPGR P 1\nATOM C1 C 0 0 0 0.5 "
         "1\nSUPCEL 2 2 2\n",
         "has no usable SUPCEL line"},
        {"PATTERN_1\nJOBTYPE X\nPHASE_1\nCELL 4 4 4 90 90 90\nSPGR P 1\nATOM C1 C 0 0 0 0.5 1\n"
         "ATOM O1 O 0.5 0 0 0.5 1\nCHEM_FORM CO2N\nSUPCEL 1 1 1 N\n",
         "I've found  3 in chemical formula and  2 on the list in the qkf file."},
        {"PATTERN_1\nJOBTYPE X\nPHASE_1\nCELL 4 4 4 90 90 90\nSPGR P 1\nATOM C1 C 0.1 0.2 0.3 0.5 "
         "1\nSUPCEL 11 10 10 N\n",
         "at most 1023 can be paired"},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        const Run_Result r = Run_Job(c.qkf);
        EXPECT_EQ(r.status, 1) << c.qkf;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
        EXPECT_NE(r.console.find(" => paircurve aborted! "), std::string::npos);
    }
    console_test::Scratch_Directory dir;
    console_test::Console_Capture console("\n");
    // The code is given here with its extension, and the message must name the file as it was
    // typed.
    EXPECT_EQ(Main_PDF_Calculator({"sample.qkf"}), 1);
    EXPECT_NE(console.text().find(" =>  File: sample.qkf doesn't exist!"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Tables of the module's pieces.

TEST(Paircurve_Formula, GroupsMultipliersAndSymbols) {
    // Symbols come back padded to two characters. Entries are kept in the order written, repeats
    // included: FeO(FeO)2 gives four entries but two distinct elements. A group's multiplier
    // reaches its inner groups, so H in Ca(Al(OH)2)3 is 1 x 2 x 3 = 6. A number before a group is
    // passed over, a second letter counts only in lower case, and 12.34567 is cut to 12.345.
    struct Case {
        const char* formula;
        std::vector<std::pair<std::string, float>> entries;
        int distinct;
    } cases[] = {
        {"Fe2O3", {{"Fe", 2}, {"O ", 3}}, 2},
        {"Ca3(PO4)2", {{"Ca", 3}, {"P ", 2}, {"O ", 8}}, 3},
        {"Ba(Ti0.5Zr0.5)O3", {{"Ba", 1}, {"Ti", 0.5f}, {"Zr", 0.5f}, {"O ", 3}}, 4},
        {"(SiO2)3", {{"Si", 3}, {"O ", 6}}, 2},
        {"2(SiO2)", {{"Si", 1}, {"O ", 2}}, 2},
        {"Ca(Al(OH)2)3", {{"Ca", 1}, {"Al", 1}, {"O ", 6}, {"H ", 6}}, 4},
        {"FeO(FeO)2", {{"Fe", 1}, {"O ", 1}, {"Fe", 2}, {"O ", 2}}, 2},
        {"FE2O3", {{"F ", 1}, {"E ", 2}, {"O ", 3}}, 3},
        {"Fe2 O3", {{"Fe", 2}, {"  ", 1}, {"O ", 3}}, 3},
        {"Fe12.34567", {{"Fe", 12.345f}}, 1},
        {"Fe4.000O6.000", {{"Fe", 4}, {"O ", 6}}, 2},
    };
    for (const Case& c : cases) {
        Formula_Species s;
        ASSERT_TRUE(Parse_Chemical_Formula(c.formula, s)) << c.formula;
        // Asserted, since the loop indexes the result by the expected entries.
        ASSERT_EQ(s.Symbols.size(), c.entries.size()) << c.formula;
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            EXPECT_EQ(s.Symbols[k], c.entries[k].first) << c.formula << " " << k;
            EXPECT_NEAR(s.Counts[k], c.entries[k].second, 1e-5) << c.formula << " " << k;
        }
        EXPECT_EQ(s.Distinct, c.distinct) << c.formula;
    }
}

// The code packs four numbers into 54 bits: two of 10 bits, one of 20 and one of 14, from the
// lowest up. The first check builds a code by hand from shifts of 10, 20 and 40, the second fills
// every bit to show each field's largest value, and the third packs and unpacks.
TEST(Paircurve_Codes, PackedFieldsDecodeBack) {
    std::array<int, 4> f{};
    Unpack_Pair_Code((5ULL << 40) + (3ULL << 20) + (3ULL << 10) + 2, f);
    EXPECT_EQ(f, (std::array<int, 4>{2, 3, 3, 5}));
    Unpack_Pair_Code((1ULL << 54) - 1, f);
    EXPECT_EQ(f, (std::array<int, 4>{1023, 1023, 1048575, 16383}));
    Unpack_Pair_Code(Pack_Pair_Code(1000, 17, 654321, 9999), f);
    EXPECT_EQ(f, (std::array<int, 4>{1000, 17, 654321, 9999}));
}

TEST(Paircurve_Output, TimeUnitsAndLineLayouts) {
    // The change of unit follows the time rounded to whole seconds: 59.5 counts as 60 and goes to
    // minutes, 3600.4 is still 3600 and stays there, 3600.5 goes to hours. The unit's text is 8
    // characters wide in each case.
    struct Case {
        float t, factor;
        const char* unit;
    } cases[] = {{59.4f, 1.0f, " seconds"},
                 {59.5f, 0.016666668f, " minutes"},
                 {3600.4f, 0.016666668f, " minutes"},
                 {3600.5f, 0.00027777778f, " hours  "}};
    for (const Case& c : cases) {
        float factor = 0;
        std::string unit;
        Choose_Time_Unit(c.t, factor, unit);
        EXPECT_FLOAT_EQ(factor, c.factor) << c.t;
        EXPECT_EQ(unit, c.unit) << c.t;
    }
    console_test::Scratch_Directory dir;
    PDF_Pattern p;
    Allocate_PDF_Pattern(p, 2);
    // The first r has more decimals than the file shows, and the second value fills its column
    // completely; both matter for the exact lines below.
    p.R = {1.23456f, 2.0f};
    p.Gcalc = {-0.5f, -1500.0f};
    p.Gobs = {0.25f, 0.0f};
    Write_PDF_Curve_File(&p, "c.xys");
    const auto lines = console_test::Console_Capture::split_lines(Read_File("c.xys"));
    ASSERT_EQ(lines.size(), 8u);
    // r keeps three of its five decimals, the value starts in column 13.
    EXPECT_EQ(lines[6], "       1.234   -0.5000000");
    // A value of 13 characters leaves no blank after r. This is why Run_Job cuts the rows at fixed
    // columns and does not split them at blanks.
    EXPECT_EQ(lines[7], "       2.000-1500.0000000");
    // Job is shared by the whole program, and a test before this one may have filled it.
    Job = PDF_Job{};
    p.Observed_File = "obs";
    Write_PDF_Prf_File(p, "out");
    const auto prf = console_test::Console_Capture::split_lines(Read_File("out.prf"));
    EXPECT_EQ(prf[0], "Title: Observed-Calculated PDF(r) for obs");
    EXPECT_EQ(prf.back().substr(0, 12), "     2.0000 ");
    // The name "out" above was given the ending .prf, while this one, which already contains it,
    // is used as written.
    Write_PDF_Prf_File(p, "a.prfx");
    EXPECT_TRUE(std::filesystem::exists("a.prfx"));
}

TEST(Paircurve_Input, KeywordsBlocksAndDefaults) {
    console_test::Scratch_Directory dir;
    // The reader is called directly here and not through the main routine, so the test opens the
    // report unit itself.
    ASSERT_EQ(quarnel::runtime::Open_Unit(Job.Report_Unit, "r.out"), quarnel::runtime::IO_OK);
    Write_File(
        "k.qkf",
        "PATTERN_1\n   qmax 25\nTITLE Ferrite at 300K\nPDF_RANGE 1.0 0.02 10.0\n"
        "PATTERN_2 3\nRADIATION Neutron\nPDF_RANGE 1.0 0.02\nBROAD 0.01\n"
        "PHASE_A 2\nCELL 4 4 4 90 90 90\nSPGR P m -3 m\nATOM Fe1 Fe 0 0 0 0.5 1\nSUPCEL 2 2 2 N\n"
        "PHASE_B 6\nCELL 4 4 4 90 90 90\nSPGR P m -3 m\nATOM Fe1 Fe 0 0 0 0.5 1\nSUPCEL 2 2 2\n"
        "PAIRFILE\n");
    {
        console_test::Console_Capture console;
        // The extension is given in capitals although the file is named in small letters, and it
        // must still be found.
        Read_PDF_Input("k", "QKF");
    }
    ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
    ASSERT_EQ(Job.Num_Patterns, 2);
    ASSERT_EQ(Job.Num_Phases, 2);
    const PDF_Pattern& p1 = Job.Patterns[0];
    const PDF_Pattern& p2 = Job.Patterns[1];
    // The keyword is indented and in small letters in the file.
    EXPECT_TRUE(p1.Qmax_Given);
    EXPECT_EQ(p1.Title, "Ferrite at 300K");
    // (10.0 - 1.0) / 0.02 + 1 = 451, both ends included.
    EXPECT_EQ(p1.Num_Points, 451);
    EXPECT_EQ(p2.Radiation, 1);
    EXPECT_FLOAT_EQ(p2.Rmin, 0.1f);  // two numbers only: the fall-back values
    EXPECT_FLOAT_EQ(p2.Rmax, 20.0f);
    // The weights are shared out to a sum of 1: a pattern without a number counts as 1, so 1 and 3
    // become 0.25 and 0.75. The phases' 2 and 6 below go the same way.
    EXPECT_FLOAT_EQ(p1.Weight, 0.25f);
    EXPECT_FLOAT_EQ(p2.Weight, 0.75f);
    EXPECT_FLOAT_EQ(Job.Phases[0].Concentration, 0.25f);
    EXPECT_FLOAT_EQ(Job.Phases[1].Concentration, 0.75f);
    // One atom in the cell times 2 x 2 x 2 cells.
    EXPECT_EQ(Job.Phase_Super_Cell_Atoms[0].Atom_Count, 8);
    EXPECT_EQ(Job.Phase_Super_Cell_Atoms[1].Atom_Count, 0) << "three numbers only: ignored";
    // A PAIRFILE line without a name takes this default.
    EXPECT_EQ(Job.Phases[1].Pairs_File, "pdf_pairs.dat");
    EXPECT_FLOAT_EQ(Job.Phases[0].Rcut, 20.0f) << "BROAD without RCUT takes the largest Rmax";
    // The cell kept for the phase is the super-cell: 4 x 2 = 8.
    EXPECT_FLOAT_EQ(Job.Phase_Cells[0].Lengths(1), 8.0f);
    // Closes the report before the scratch directory goes out of scope.
    quarnel::runtime::Close_All_Units();
}

// Builds super-cells from one atom set up by hand and checks positions, labels and the turning of
// U. The first part uses P -1, where each atom has just one other image; the last uses a group
// that exchanges axes.
TEST(Paircurve_Super_Cell, PMinusOneImagesAndRotatedU) {
    quarnel::Atom_List_Record atoms;
    quarnel::Allocate_Atom_List(1, atoms);
    quarnel::Atom_Record& a = atoms.Atoms(1);
    a.Label = "O1";
    a.Position = quarnel::Vec3{{0.1f, 0.2f, 0.3f}};
    a.Mult = 2;
    a.Occ = 1.0f;
    a.Aniso = quarnel::Vec6{{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}};
    PDF_Phase phase;
    phase.Super_Cell = {2, 1, 1};
    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup("P -1", g);
    quarnel::Atom_List_Record sc;
    Generate_Super_Cell(atoms, g, phase, sc);
    // Two images in each of two cells. The images of one cell come first, then those of the next:
    // along x, (0.1 + 1) / 2 = 0.55 and (-0.1 + 1) / 2 = 0.45, while y and z are not divided.
    ASSERT_EQ(sc.Atom_Count, 4);
    const float want[4][3] = {
        {0.05f, 0.2f, 0.3f}, {-0.05f, -0.2f, -0.3f}, {0.55f, 0.2f, 0.3f}, {0.45f, -0.2f, -0.3f}};
    for (int i = 0; i < 4; ++i)
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(sc.Atoms(i + 1).Position(d + 1), want[i][d], 1e-6);
    // The label carries the number of the image and then two digits for the cell along each axis:
    // here the second image in the first cell, and below the first image one cell along x.
    EXPECT_EQ(sc.Atoms(2).Label, "O1_002_000000");
    EXPECT_EQ(sc.Atoms(3).Label, "O1_001_010000");
    // Written cells away (and at 1/2), the atom's images stand in [-1/2, 1/2) all the same.
    a.Position = quarnel::Vec3{{100.1f, -49.8f, 0.5f}};
    phase.Super_Cell = {1, 1, 1};
    Generate_Super_Cell(atoms, g, phase, sc);
    ASSERT_EQ(sc.Atom_Count, 2);
    // 100.1 comes back to 0.1 and -49.8 to 0.2; 1/2 becomes -1/2 for both images, as the upper end
    // is left out. The tolerance is wider than above because a float near 100 has lost some
    // decimals.
    const float near[2][3] = {{0.1f, 0.2f, -0.5f}, {-0.1f, -0.2f, -0.5f}};
    for (int i = 0; i < 2; ++i)
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(sc.Atoms(i + 1).Position(d + 1), near[i][d], 1e-4);
    // An operator exchanging x and y swaps U11 and U22, U13 and U23.
    quarnel::SpaceGroup_Record h;
    quarnel::Set_SpaceGroup("P 4/m m m", h);
    // Three different coordinates off every symmetry element, so that 16 separate images exist and
    // only one of them stands at (y, x, z).
    a.Position = quarnel::Vec3{{0.1f, 0.23f, 0.37f}};
    a.Mult = 16;
    phase.Super_Cell = {1, 1, 1};
    Generate_Super_Cell(atoms, h, phase, sc);
    bool found = false;
    for (int i = 1; i <= sc.Atom_Count; ++i) {
        const auto& s = sc.Atoms(i);
        // Picks the image made by exchanging x and y, found by its position so that the order of
        // the operators does not matter.
        if (std::fabs(s.Position(1) - 0.23f) < 1e-6 && std::fabs(s.Position(2) - 0.1f) < 1e-6 &&
            std::fabs(s.Position(3) - 0.37f) < 1e-6) {
            found = true;
            EXPECT_FLOAT_EQ(s.Aniso(1), 0.02f);
            EXPECT_FLOAT_EQ(s.Aniso(2), 0.01f);
            EXPECT_FLOAT_EQ(s.Aniso(3), 0.03f);
            EXPECT_FLOAT_EQ(s.Aniso(4), 0.004f);
            EXPECT_FLOAT_EQ(s.Aniso(5), 0.006f);
            EXPECT_FLOAT_EQ(s.Aniso(6), 0.005f);
        }
    }
    // Without this the test would pass when no image matched and no U was compared.
    EXPECT_TRUE(found);
}

// The edits work on a text of fixed length: what is pushed beyond either end is lost and the freed
// places are filled with blanks. Positions count from 1.
TEST(Paircurve_Strings, EditingAndConversions) {
    std::string t = "  x\t  y   ";
    Compact_Text(t);
    EXPECT_EQ(std::string(quarnel::Trimmed_Both(t)), "x y");
    t = "abcdef";
    Shift_Text(t, 2);
    EXPECT_EQ(t, "  abcd");
    t = "abcdef";
    Shift_Text(t, -2);
    EXPECT_EQ(t, "cdef  ");
    t = "abcdef";
    // Puts XY before the third character; the length stays 6, so "ef" falls off the end.
    Insert_Text(t, "XY", 3);
    EXPECT_EQ(t, "abXYcd");
    t = "a cell b cell";
    // Removes only the first occurrence; the call after it removes the rest.
    Delete_Substring(t, "cell");
    EXPECT_EQ(std::string(quarnel::Trimmed_Both(t)), "a  b cell");
    Delete_All_Substrings(t, "cell");
    EXPECT_EQ(std::string(quarnel::Trimmed_Both(t)), "a  b");
    EXPECT_EQ(Lower_Case_Unquoted("ABC 'DEF' G   "), "abc 'DEF' g");
    int pos = 0;
    // The search goes either way: from the opening bracket at 2 forward to 8, and from the closing
    // one at 6 back to 4, with nested pairs passed over.
    Find_Matching_Delimiter("f(a(b)c)", 2, pos);
    EXPECT_EQ(pos, 8);
    Find_Matching_Delimiter("f(a(b)c)", 6, pos);
    EXPECT_EQ(pos, 4);
    // The part before the separator is written into a text that already has its length, here 20
    // blanks.
    std::string text = "alpha, beta", before(20, ' ');
    char sep = 0;
    Split_At_First_Delimiter(text, ", ", before, &sep);
    EXPECT_EQ(std::string(quarnel::Trimmed_Both(before)), "alpha");
    EXPECT_EQ(std::string(quarnel::Trimmed_Both(text)), "beta");
    EXPECT_EQ(sep, ',');
    std::int32_t i = 0;
    // An exponent without digits has its own status, a value beyond 2147483647 another, and a
    // blank text is refused too. A number with decimals is rounded: 12.5 gives 13.
    EXPECT_EQ(Text_To_Int32("1.5e", i), Text_Status_Exponent);
    EXPECT_EQ(Text_To_Int32("12.5", i), 0);
    EXPECT_EQ(i, 13);
    EXPECT_EQ(Text_To_Int32("3e9", i), Text_Status_Range);
    EXPECT_NE(Text_To_Int32("   ", i), 0);
    // Zeros go only from the end of the decimals and one always stays after the point, so 3.000
    // becomes 3.0. An exponent is kept, and a number without a point is left alone: 100 must not
    // become 1.
    for (const auto& [in, out] :
         std::vector<std::pair<std::string, std::string>>{{"1.2500", "1.25"},
                                                          {"3.000", "3.0"},
                                                          {"2.5000E+03", "2.5E+03"},
                                                          {"1.000E+02", "1.0E+02"},
                                                          {"100", "100"}}) {
        std::string n = in;
        Trim_Zeros(n);
        EXPECT_EQ(std::string(quarnel::Trimmed_Both(n)), out) << in;
    }
}

}  // namespace
