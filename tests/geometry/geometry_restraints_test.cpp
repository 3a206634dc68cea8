// Distances and angles with standard deviations: the deviations against finite differences,
// and the listing, the restraints file and the CIF block of a small centric structure against
// lines written out by hand.
#include "geometry/geometry_restraints.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "crystal/cell_reduction.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_listing.h"
#include "geometry_test_support.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

namespace {

using namespace quarnel;
using namespace geometry_test;
namespace fs = std::filesystem;

constexpr double Rad = std::numbers::pi / 180.0;

// Cartesian components, in double precision, of a fractional vector in the frame with a along
// x and b in the x-y plane (any frame gives the same lengths and angles).
void Cartesian(const double p[6], const double f[3], double out[3]) {
    // The components of c follow from its dot products with a and b: cx = c cos(beta), and b.c = b
    // c cos(alpha) gives cy. The rest of its length goes into cz. Gamma must not be 0 or 180, or
    // the division by sg fails; with three right angles the components reduce to a x, b y and c z.
    const double ca = std::cos(p[3] * Rad), cb = std::cos(p[4] * Rad), cg = std::cos(p[5] * Rad),
                 sg = std::sin(p[5] * Rad);
    const double cx = p[2] * cb, cy = p[2] * (ca - cb * cg) / sg;
    const double cz = std::sqrt(p[2] * p[2] - cx * cx - cy * cy);
    out[0] = p[0] * f[0] + p[1] * cg * f[1] + cx * f[2];
    out[1] = p[1] * sg * f[1] + cy * f[2];
    out[2] = cz * f[2];
}

// The 6 cell parameters and 3 coordinates of each point as one vector of variables.
using Function = double (*)(const std::vector<double>&);

double Distance_Of(const std::vector<double>& v) {
    // Variables 6 to 8 are the first point and 9 to 11 the second, both fractional. The cell takes
    // the first six places, so v.data() can be passed on as the cell parameters.
    const double f[3] = {v[9] - v[6], v[10] - v[7], v[11] - v[8]};
    double c[3];
    Cartesian(v.data(), f, c);
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// The angle at the first point (variables 6-8) between the other two (9-11, 12-14).
double Angle_Of(const std::vector<double>& v) {
    double u[3], w[3];
    const double f1[3] = {v[9] - v[6], v[10] - v[7], v[11] - v[8]};
    const double f2[3] = {v[12] - v[6], v[13] - v[7], v[14] - v[8]};
    Cartesian(v.data(), f1, u);
    Cartesian(v.data(), f2, w);
    const double dot = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // The result is in degrees, which lets it be compared directly with Calc_Angle_Sigma. Both
    // edges must have a length other than zero, because the dot product is divided by each.
    return std::acos(dot / lu / lw) / Rad;
}

// First-order propagation with central differences; the cell angles and their deviations are
// in degrees, so are the angles of Angle_Of.
double Propagated(Function f, std::vector<double> v, const std::vector<double>& sigma) {
    // The contributions are added as squares without cross terms, so the variables are taken as
    // independent. A variable with zero deviation adds nothing and is skipped, which saves two
    // evaluations.
    double sum = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (sigma[k] == 0) continue;
        // The step suits the unit of the variable: 1e-5 A for cell lengths, 1e-4 degrees for cell
        // angles and 1e-6 for fractional coordinates.
        const double h = k < 3 ? 1e-5 : k < 6 ? 1e-4 : 1e-6;
        const double keep = v[k];
        v[k] = keep + h;
        const double up = f(v);
        v[k] = keep - h;
        const double down = f(v);
        // The variable is put back before the next one is stepped, so each derivative is taken at
        // the same starting point.
        v[k] = keep;
        const double g = (up - down) / (2 * h);
        sum += g * g * sigma[k] * sigma[k];
    }
    return std::sqrt(sum);
}

// No angle is 90 degrees and no two lengths agree, so every cell parameter affects a general
// distance and an exchange of two of them would show in the result.
const double Oblique[6] = {5.432, 6.781, 7.913, 81.3, 97.6, 108.2};
const Vec3 Oblique_Len_Std{{0.0021f, 0.0034f, 0.0017f}}, Oblique_Ang_Std{{0.031f, 0.047f, 0.022f}};

std::vector<double> Cell_Variables() {
    return {Oblique[0], Oblique[1], Oblique[2], Oblique[3], Oblique[4], Oblique[5]};
}

// The order has to match Cell_Variables entry by entry, since Propagated pairs the two vectors by
// index. The angle deviations stay in degrees, like the angles themselves.
std::vector<double> Cell_Sigmas() {
    return {Oblique_Len_Std(1), Oblique_Len_Std(2), Oblique_Len_Std(3),
            Oblique_Ang_Std(1), Oblique_Ang_Std(2), Oblique_Ang_Std(3)};
}

// A deviation cannot depend on how the Cartesian axes are laid in the cell. Both frames are
// therefore held against the same reference, which uses a fixed frame of its own.
TEST(DistanceSigma, NeighbourSigmasEqualFiniteDifferencesInBothFrames) {
    for (const char* frame : {"C", "A"}) {
        const Cell_Type cell =
            Make_Cell({Oblique[0], Oblique[1], Oblique[2], Oblique[3], Oblique[4], Oblique[5]},
                      frame, Oblique_Len_Std, Oblique_Ang_Std);
        const SpaceGroup_Record g = Make_Group("P -1");
        const Atom_List_Record atoms =
            Make_Atoms({{"A", 0.11, 0.23, 0.37, 0.0011, 0.0023, 0.0005},
                        {"B", 0.42, 0.18, 0.61, 0.0007, 0.0004, 0.0019},
                        {"C", 0.83, 0.71, 0.09, 0.0031, 0.0002, 0.0012}});
        // The results are left in the shared Coordination_Arrays, from which both
        // Stored_Neighbours and the slot search below read. Each pass through the frames fills it
        // anew.
        Print_Distances_Restraints(4.0f, 0.0f, cell, g, atoms);
        ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text;
        const Coordination_Record& c = Coordination_Arrays;
        int checked = 0;
        for (int i = 1; i <= atoms.Atom_Count; ++i)
            for (const Found& f : Stored_Neighbours(g, atoms, i)) {
                ++checked;
                std::vector<double> v = Cell_Variables(), s = Cell_Sigmas();
                const Vec3 &x0 = atoms.Atoms(i).Position, &s0 = atoms.Atoms(i).Position_Std,
                           &s1 = atoms.Atoms(f.atom).Position_Std;
                for (int l = 1; l <= 3; ++l) v.push_back(x0(l)), s.push_back(s0(l));
                // The neighbour may be an image, so its position comes from f.pos while its
                // deviations come from the listed atom. This holds in P -1 because its operators
                // only change signs and add whole translations, neither of which alters a
                // deviation. f.pos counts from 0 and s1 from 1.
                for (int l = 0; l < 3; ++l) v.push_back(f.pos[l]), s.push_back(s1(l + 1));
                const double expected = Propagated(Distance_Of, v, s);
                // The slot is found by atom number and distance, without assuming that
                // Stored_Neighbours keeps the order of the record. If nothing matches, -1 remains
                // and the comparison with a positive expected value fails.
                double found = -1;
                for (int slot2 = 1; slot2 <= c.Neighbour_Count(i); ++slot2)
                    if (std::abs(c.Neighbour_Distance(slot2, i) - f.d) < 1e-6 &&
                        c.Neighbour_Atom(slot2, i) == f.atom)
                        found = c.Neighbour_Distance_Sigma(slot2, i);
                EXPECT_NEAR(found, expected, 1e-3 * expected) << frame << " " << i << "-" << f.atom;
                // This checks the reference itself: the distance computed here from the same
                // variables has to agree with the stored one, otherwise the derivatives would
                // belong to another pair.
                EXPECT_NEAR(f.d, Distance_Of(v), 1e-4);
            }
        // Without a lower bound the test would pass even if no neighbour were found.
        EXPECT_GE(checked, 10);
    }
    Free_Coordination_Arrays();
}

TEST(DistanceSigma, AngleSigmasEqualFiniteDifferences) {
    const Cell_Type cell =
        Make_Cell({Oblique[0], Oblique[1], Oblique[2], Oblique[3], Oblique[4], Oblique[5]}, "C",
                  Oblique_Len_Std, Oblique_Ang_Std);
    Array<float, 3> de;
    // The derivatives belong to one cell and one Cartesian setting. They are computed once for all
    // triangles here and have to be computed again further down when the cell changes.
    Calc_Orth_Matrix_Derivatives(cell, de, cell.Cartesian_Letter);
    struct Triangle {
        Vec3 apex, e1, e2, s_apex, s1, s2;
    };
    const Triangle cases[] = {
        {{{0.1f, 0.2f, 0.3f}},
         {{0.35f, 0.22f, 0.31f}},
         {{0.12f, 0.45f, 0.18f}},
         {{0.001f, 0.002f, 0.0015f}},
         {{0.0007f, 0.0004f, 0.0011f}},
         {{0.0023f, 0.0009f, 0.0003f}}},
        // An obtuse angle close to 160 degrees and one close to 20.
        {{{0.5f, 0.5f, 0.5f}},
         {{0.78f, 0.55f, 0.47f}},
         {{0.24f, 0.41f, 0.56f}},
         {{0.0004f, 0.0f, 0.0012f}},
         {{0.0f, 0.0006f, 0.0f}},
         {{0.0013f, 0.0013f, 0.0013f}}},
        {{{0.5f, 0.5f, 0.5f}},
         {{0.78f, 0.55f, 0.47f}},
         {{0.71f, 0.62f, 0.52f}},
         {{0.0004f, 0.0009f, 0.0012f}},
         {{0.0f, 0.0006f, 0.0f}},
         {{0.0013f, 0.0f, 0.0021f}}},
    };
    for (const Triangle& t : cases) {
        std::vector<double> v = Cell_Variables(), s = Cell_Sigmas();
        // The apex goes first, then the two ends, which is the layout Angle_Of expects; the
        // deviations follow in the same order.
        for (const auto* p : {&t.apex, &t.e1, &t.e2})
            for (int l = 1; l <= 3; ++l) v.push_back((*p)(l));
        for (const auto* p : {&t.s_apex, &t.s1, &t.s2})
            for (int l = 1; l <= 3; ++l) s.push_back((*p)(l));
        const double expected = Propagated(Angle_Of, v, s);
        const float got = Calc_Angle_Sigma(cell, de, t.apex, t.e1, t.e2, t.s_apex, t.s1, t.s2);
        EXPECT_NEAR(got, expected, 1e-3 * expected) << Angle_Of(v);
    }
    // Collinear points have no first-order deviation; without deviations there is none.
    EXPECT_EQ(Calc_Angle_Sigma(cell, de, {{0.5f, 0.5f, 0.5f}}, {{0.6f, 0.5f, 0.5f}},
                               {{0.3f, 0.5f, 0.5f}}, {}, {{0.001f, 0.001f, 0.001f}}, {}),
              0.0f);
    // This cell is made without deviations and the coordinates get none either, so every term is
    // zero and the result has to be exactly 0, not merely small.
    const Cell_Type exact = Make_Cell({5.4, 6.7, 7.9, 81, 97, 108});
    Calc_Orth_Matrix_Derivatives(exact, de, exact.Cartesian_Letter);
    EXPECT_EQ(Calc_Angle_Sigma(exact, de, cases[0].apex, cases[0].e1, cases[0].e2, {}, {}, {}),
              0.0f);
}

// ---------------------------------------------------------------------------------------------
// A small centric structure, P -1 with a = 4, b = 6, c = 10 (standard deviations 0.004, 0.006,
// 0 and 0.05 degrees on gamma): Ti1 at (1/4, 1/4, 1/4) with O1 1.5 A along b and O2 1.5 A
// along a. By hand: Ti1-O1 = 1.5, sigma^2 = (0.25 x 0.006)^2 + (6 x 0.0005)^2, 0.00335;
// Ti1-O2 = 1.5, sigma^2 = (0.375 x 0.004)^2 + (4 x 0.0006)^2, 0.00283; O1-O2 = 2.12132 with
// sigma 0.00324 (gamma adds 1.0607 x 0.05 degrees); the angle at Ti1 is gamma, 90(0.05); the
// angles at O1 and O2 are 45 degrees with sigma^2 = (sigma_A^2 + sigma_B^2) / 9 +
// (0.5 sigma_gamma)^2, 0.0875 degrees. Every other image is more than 2 A away.

class Small_Structure : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // files.
        dir_ = fs::temp_directory_path() / ("geometry_restraints_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        cell_ =
            Make_Cell({4, 6, 10, 90, 90, 90}, "C", {{0.004f, 0.006f, 0.0f}}, {{0.0f, 0.0f, 0.05f}});
        group_ = Make_Group("P -1");
    }
    // Units a test left open are closed before their directory is removed. The coordination record
    // is shared by the whole program, so it is freed to keep one test's neighbours out of the
    // next.
    void TearDown() override {
        runtime::Close_All_Units();
        fs::remove_all(dir_);
        Free_Coordination_Arrays();
    }

    Atom_List_Record Atoms(const char* ti, const char* o1, const char* o2) const {
        // Ti1 has no deviations of its own, and each O has one only along its bond. Every sigma
        // can then be worked out by hand from one cell length and one coordinate.
        return Make_Atoms({{ti, 0.25, 0.25, 0.25},
                           {o1, 0.25, 0.5, 0.25, 0, 0.0005, 0},
                           {o2, 0.625, 0.25, 0.25, 0.0006, 0, 0}});
    }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // Trimmed leaves leading blanks in place, as the expected lines show, so indentation is
    // compared while blanks at the end of a line are not. A file that cannot be opened gives an
    // empty list, which the size checks of the callers then catch.
    static std::vector<std::string> Lines(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.emplace_back(Trimmed(line));
        return out;
    }

    // The listing and CIF units are opened here because the routine writes to units already open.
    // Unit 32 is only passed as a number together with a path: the routine opens and closes that
    // file itself. A failed ASSERT leaves Run but not the calling test, which then goes on to fail
    // on its line count.
    void Run(const Atom_List_Record& atoms, bool cif_header = false) {
        ASSERT_EQ(Open_For_Writing(31, Path("listing.txt")), 0);
        ASSERT_EQ(Open_For_Writing(33, Path("geometry.cif")), 0);
        // The geometry block has neither a data block name nor atom sites. A CIF reader needs the
        // first, and the labels in the bond and angle loops can only be checked against the
        // second.
        if (cif_header) {
            for (const char* line :
                 {"data_small", "loop_", "_atom_site_label", "_atom_site_fract_x",
                  "_atom_site_fract_y", "_atom_site_fract_z"})
                runtime::Write_Line(33, line);
            for (int i = 1; i <= atoms.Atom_Count; ++i) {
                const Vec3& x = atoms.Atoms(i).Position;
                runtime::Write_Line(33, atoms.Atoms(i).Label + " " + std::to_string(x(1)) + " " +
                                            std::to_string(x(2)) + " " + std::to_string(x(3)));
            }
        }
        Print_Distances_Restraints(2.0f, 2.0f, cell_, group_, atoms, 31, 32, 33,
                                   Path("small.tpcr"));
        EXPECT_FALSE(Geometry_Error) << Geometry_Error_Text;
        // The units are closed before the tests read the files back, so that all the text written
        // has reached them.
        runtime::Close_Unit(31);
        runtime::Close_Unit(33);
    }

    fs::path dir_;
    Cell_Type cell_;
    SpaceGroup_Record group_;
};

TEST_F(Small_Structure, ListingMatchesTheLinesWrittenByHand) {
    Run(Atoms("Ti1", "O1", "O2"));
    const std::string rule = "    " + std::string(67, '-');
    const std::string rule55 = "   " + std::string(55, '-');
    const std::string head =
        " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. "
        "op.";
    // The translation is followed by the operator in a column 15 wide. "(0,0,0)" takes 7
    // characters, which leaves 8 blanks.
    const std::string pad = std::string(15 - 7, ' ');
    // Only Ti1 has two neighbours within 2 A, since O1 and O2 are 2.121 A apart. Its block
    // therefore holds the one set of angle lines, and the blocks of O1 and O2 end after the angle
    // heading. The deviations 0.00335 and 0.00283 both print as (3), and 0.0875 degrees prints as
    // (9).
    const std::vector<std::string> expected = {
        "",
        "",
        rule,
        "    Distances less than  2.0000  to atom:  Ti1   0.2500  0.2500  0.2500",
        rule,
        "",
        "",
        "",
        "",
        head,
        "",
        "",
        "    1   2   1  ( Ti1 )-( O1  ): 1.500(3)     0.2500  0.5000  0.2500  (0,0,0)" + pad +
            "x,y,z",
        "    1   3   1  ( Ti1 )-( O2  ): 1.500(3)     0.6250  0.2500  0.2500  (0,0,0)" + pad +
            "x,y,z",
        "",
        "",
        rule55,
        "   -  Angles around atom:  Ti1   0.2500  0.2500  0.2500",
        rule55,
        "",
        "",
        "     Atm-1   Atm-2   Atm-3            d12 = 1.500(3)        d23 = 1.500(3)"
        "        d13 = 2.121(3)",
        "    ( O1  )-( Ti1 )-( O2  ): 90.00(5)",
        "    ( Ti1 )-( O2  )-( O1  ): 45.00(9)",
        "    ( Ti1 )-( O1  )-( O2  ): 45.00(9)",
        "         ( O1  ) :  0.25000  0.50000  0.25000  ( O2  ) :  0.62500  0.25000  0.25000",
        "",
        "",
        rule,
        "    Distances less than  2.0000  to atom:  O1    0.2500  0.5000  0.2500",
        rule,
        "",
        "",
        "",
        "",
        head,
        "",
        "",
        "    2   1   1  ( O1  )-( Ti1 ): 1.500(3)     0.2500  0.2500  0.2500  (0,0,0)" + pad +
            "x,y,z",
        "",
        "",
        rule55,
        "   -  Angles around atom:  O1    0.2500  0.5000  0.2500",
        rule55,
        "",
        "",
        "",
        rule,
        "    Distances less than  2.0000  to atom:  O2    0.6250  0.2500  0.2500",
        rule,
        "",
        "",
        "",
        "",
        head,
        "",
        "",
        "    3   1   1  ( O2  )-( Ti1 ): 1.500(3)     0.2500  0.2500  0.2500  (0,0,0)" + pad +
            "x,y,z",
        "",
        "",
        rule55,
        "   -  Angles around atom:  O2    0.6250  0.2500  0.2500",
        rule55,
        ""};
    const std::vector<std::string> got = Lines(Path("listing.txt"));
    // The sizes must agree before the loop starts, because it runs over got and uses the same
    // index in expected.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "line " << k + 1;
    // The record holds operators, translations and standard deviations.
    const Coordination_Record& c = Coordination_Arrays;
    EXPECT_EQ(c.Neighbour_Count(1), 2);
    EXPECT_EQ(c.Neighbour_Operator(1, 1), 1);
    // The first index is the neighbour slot and the second the atom. Slot 1 is O1, with (0.25 x
    // 0.006)^2 = 2.25e-6 from the cell and (6 x 0.0005)^2 = 9e-6 from the coordinate; slot 2 is
    // O2, where the coordinate gives (4 x 0.0006)^2 = 5.76e-6.
    EXPECT_NEAR(c.Neighbour_Distance_Sigma(1, 1), std::sqrt(2.25e-6 + 9e-6), 1e-6);
    EXPECT_NEAR(c.Neighbour_Distance_Sigma(2, 1), std::sqrt(2.25e-6 + 5.76e-6), 1e-6);
}

TEST_F(Small_Structure, RestraintsFileMatchesTheLinesWrittenByHand) {
    Run(Atoms("Ti1", "O1", "O2"));
    // Each bond is met from Ti1 and again from its O atom, four entries in all, but is expected
    // once, which gives the total of 2. In the angle lines the apex is the middle label, so the
    // two rows are the 45 degree angles at O1 and O2. Their sigma of about 0.0875 prints as 0.09
    // with two decimals and as 0.087 with three.
    const std::vector<std::string> expected = {
        " FILE with lines for soft distance and angle constraints (restraints).",
        " It is intended to help editing ZID files with restraints by pasting,",
        " after correcting the values as wished, to the appropriate lines.",
        " Lines with repeated identical distances have been excluded because symmetry",
        " already force a hard constraint.",
        " Accidental coincidences have also been excluded, check that in list of distances!",
        "",
        " Warning!",
        " Symmetry constrained angles have not been eliminated,",
        " this has to be performed by hand!",
        "",
        "=> Help for possible angle restraints around atom Ti1",
        "Ti1   O1   O2    1   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  45.00   0.09",
        "Ti1   O2   O1    1   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  45.00   0.09",
        "=> Help for possible angle restraints around atom O1",
        "=> Help for possible angle restraints around atom O2",
        "",
        "=> Total number of independent distances:     2",
        "   List of possible restraints:",
        "",
        " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA",
        "  Ti1   O1      1   0.00000   0.00000   0.00000      1.5000 0.0034",
        "  Ti1   O2      1   0.00000   0.00000   0.00000      1.5000 0.0028",
        "",
        "   =========================================",
        "   List of possible restraints in QKF format",
        "   =========================================",
        "",
        "",
        "=> Total number of independent distance restraints:     2",
        "DFIX   1.50000  0.00335  Ti1  O1",
        "DFIX   1.50000  0.00283  Ti1  O2",
        "",
        "=> Total number of possible angle restraints:     2",
        "AFIX    45.000    0.087  Ti1  O1  O2",
        "AFIX    45.000    0.087  Ti1  O2  O1"};
    const std::vector<std::string> got = Lines(Path("small.tpcr"));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "line " << k + 1;
    // The routine opened this unit itself and has to give it back closed, or a later call using
    // the same number would find it taken.
    EXPECT_FALSE(runtime::Unit_Is_Open(32));
}

TEST_F(Small_Structure, CifBlockMatchesTheLinesWrittenByHand) {
    Run(Atoms("Ti1", "O1", "O2"));
    const std::string rule =
        "#=============================================================================#";
    // Unlike the restraints file, the bond loop keeps both directions, so two bonds give four
    // rows. The angle loop has one row because only Ti1 has two neighbours. In 1_555 the 1 is the
    // operator number and each 5 stands for no cell translation along that axis.
    const std::vector<std::string> expected = {
        "",
        rule,
        "#                      UNIT CELL INFORMATION                                  #",
        rule,
        "_symmetry_cell_setting                Triclinic",
        "_symmetry_space_group_name_H-M       'P -1'",
        "_symmetry_space_group_name_Hall      '-P 1'",
        "",
        "loop_",
        "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'",
        "'x,y,z'",
        "'-x,-y,-z'",
        "",
        rule,
        "#                       MOLECULAR GEOMETRY                                    #",
        rule,
        "loop_",
        "   _geom_bond_atom_site_label_1",
        "   _geom_bond_atom_site_label_2",
        "   _geom_bond_distance",
        "   _geom_bond_site_symmetry_2",
        "   _geom_bond_publ_flag",
        "Ti1   O1    1.500(3)      1_555 ?",
        "Ti1   O2    1.500(3)      1_555 ?",
        "O1    Ti1   1.500(3)      1_555 ?",
        "O2    Ti1   1.500(3)      1_555 ?",
        "",
        "loop_",
        "   _geom_angle_atom_site_label_1",
        "   _geom_angle_atom_site_label_2",
        "   _geom_angle_atom_site_label_3",
        "   _geom_angle",
        "   _geom_angle_site_symmetry_1",
        "   _geom_angle_site_symmetry_3",
        "   _geom_angle_publ_flag",
        " O1   Ti1  O2   90.00(5)       1_555    1_555 ?"};
    const std::vector<std::string> got = Lines(Path("geometry.cif"));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "line " << k + 1;
}

// Labels longer than four characters that agree in their first four: the lines name the
// atoms whole, keep both restraints, and the CIF reads with an independent reader.
TEST_F(Small_Structure, LongLabelsStayWholeAndTheCifReadsWithGemmi) {
    Run(Atoms("Ti1", "O1long", "O1longer"), true);
    const std::vector<std::string> tpcr = Lines(Path("small.tpcr"));
    // The comparison is with a whole line, not a part of it, so a label cut short or a shifted
    // column is not accepted.
    auto has = [&](const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l == text) return true;
        return false;
    };
    // A label wider than its field pushes the rest of the line to the right instead of being cut,
    // which is why the columns after O1longer no longer line up with those after O1long.
    EXPECT_TRUE(has(tpcr, "  Ti1   O1long    1   0.00000   0.00000   0.00000      1.5000 0.0034"));
    EXPECT_TRUE(
        has(tpcr, "  Ti1   O1longer    1   0.00000   0.00000   0.00000      1.5000 0.0028"));
    EXPECT_TRUE(has(tpcr, "DFIX   1.50000  0.00283  Ti1  O1longer"));
    EXPECT_TRUE(has(tpcr, "AFIX    45.000    0.087  Ti1 O1long O1longer"));
    EXPECT_TRUE(has(tpcr,
                    "Ti1  O1long O1longer   1   1   0.0000  0.0000  0.0000   0.0000  "
                    "0.0000  0.0000  45.00   0.09"));
    const std::vector<std::string> cif = Lines(Path("geometry.cif"));
    EXPECT_TRUE(has(cif, "Ti1   O1longer  1.500(3)      1_555 ?"));
    EXPECT_TRUE(has(cif, "O1long  Ti1   1.500(3)      1_555 ?"));
    EXPECT_TRUE(has(cif, "O1long  Ti1 O1longer 90.00(5)       1_555    1_555 ?"));

    // Debian's interpreter, which python3-gemmi installs into, before any other on the path.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // Importing the module on its own first tells a missing reader from a rejected file. A result
    // other than 0 skips the rest, but by then the line checks above have already run.
    if (runtime::Start_Process({python, "-c", "import gemmi"}, runtime::Start_Mode::Hidden_Wait) !=
        0)
        GTEST_SKIP() << "python3-gemmi is not installed (scripts/test installs it): the CIF block "
                        "was checked by its lines alone";
    const std::string script = std::string(TEST_DATA_DIR) + "/check_geometry_cif.py";
    // The script reports through its exit code, and 0 is the only result accepted.
    EXPECT_EQ(runtime::Start_Process({python, script, Path("geometry.cif"), "4", "1"},
                                     runtime::Start_Mode::Hidden_Wait),
              0)
        << "gemmi refused the CIF block or found a label that is no atom site";
}

TEST_F(Small_Structure, RepeatedAndCoincidentBondsAreKeptOnce) {
    // Two O atoms at the same distance from Ti1 with equal deviations under one label pair
    // give one restraint; a missing file name takes the default name.
    const fs::path here = fs::current_path();
    // The default file name has no directory, so the working directory decides where the file
    // lands. It is set back right after the call, before any assertion can leave the test and
    // strand later tests in a directory that TearDown removes.
    fs::current_path(dir_);
    // The two O1 atoms lie at y = 0.5 and y = 0, a quarter of the 6 A edge on either side of Ti1.
    // Both bonds are then 1.5 A, with a deviation that comes from b alone and is the same for
    // both.
    const Atom_List_Record atoms =
        Make_Atoms({{"Ti1", 0.25, 0.25, 0.25}, {"O1", 0.25, 0.5, 0.25}, {"O1", 0.25, 0.0, 0.25}});
    Print_Distances_Restraints(2.0f, 0.0f, cell_, group_, atoms, std::nullopt, 32);
    fs::current_path(here);
    const std::vector<std::string> got = Lines(Path("QRNL_Restraints.tpcr"));
    ASSERT_FALSE(got.empty());
    int dfix = 0;
    // rfind with start position 0 can only match at the start of the line, so this counts lines
    // that begin with DFIX; each true adds 1.
    for (const std::string& l : got) dfix += l.rfind("DFIX", 0) == 0;
    EXPECT_EQ(dfix, 1);
    EXPECT_NE(
        std::find(got.begin(), got.end(), "=> Total number of possible angle restraints:     0"),
        got.end());
}

TEST_F(Small_Structure, UnwritableRestraintsFileIsReported) {
    // The parent directories do not exist, so the file cannot be opened.
    Print_Distances_Restraints(2.0f, 2.0f, cell_, group_, Atoms("Ti1", "O1", "O2"), std::nullopt,
                               32, std::nullopt, Path("missing/dir/file.tpcr"));
    EXPECT_TRUE(Geometry_Error);
    EXPECT_NE(Geometry_Error_Text.find("missing/dir/file.tpcr"), std::string::npos);
    // The failure concerns the file alone: the neighbours of Ti1 still have to be in the record
    // when the routine returns.
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 2);
}

}  // namespace

namespace {

// 100 atoms at random in a P 1 cell of 10 A: more distinct restraints and angle lines than 500,
// more bonds than 1500 and more CIF angles than 6000, every one of them written.
TEST_F(Small_Structure, LongListsAreWrittenWhole) {
    // The fixed seed repeats the same atoms on each run. The ASSERT_GT lines below still check
    // that the structure is crowded enough, since the standard leaves the exact output of the
    // distribution to the library.
    std::mt19937 rng(39);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // The sites hold bare pointers into these strings. The vector is therefore filled completely
    // before the first c_str() is taken, because growing it could move the strings and leave the
    // pointers dangling. Being static it outlives the atom list, and clear() lets the test run
    // more than once in a process.
    static std::vector<std::string> labels;
    labels.clear();
    for (int k = 1; k <= 100; ++k) labels.push_back("A" + std::to_string(k));
    std::vector<Site> sites;
    for (int k = 0; k < 100; ++k)
        sites.push_back({labels[static_cast<std::size_t>(k)].c_str(), u(rng), u(rng), u(rng), 0.001,
                         0.002, 0.0015});
    const Atom_List_Record atoms = Make_Atoms(sites);
    // The fixture is built afresh for each test, so replacing its cell and group here does not
    // reach the others. P 1 has no operator but the identity, so the images differ from the listed
    // atoms by translations alone.
    cell_ = Make_Cell({10, 10, 10, 90, 90, 90}, "C", {{0.001f, 0.001f, 0.001f}});
    group_ = Make_Group("P 1");
    ASSERT_EQ(Open_For_Writing(33, Path("many.cif")), 0);
    Print_Distances_Restraints(3.4f, 3.4f, cell_, group_, atoms, std::nullopt, 32, 33,
                               Path("many.tpcr"));
    runtime::Close_Unit(33);
    ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text;
    // Bonds and angles above 45 degrees at the centre, from the coordination record.
    const Coordination_Record& c = Coordination_Arrays;
    int bonds = 0, angles = 0;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const auto found = Stored_Neighbours(group_, atoms, i);
        bonds += static_cast<int>(found.size());
        const Vec3& x = atoms.Atoms(i).Position;
        // Each pair of neighbours is visited once, with q after p, so an angle is not counted from
        // both sides. The differences are fractional, and their dot product gives the true angle
        // only because the cell is cubic: the common factor of 10 A cancels. An oblique cell would
        // need Cartesian components here.
        for (std::size_t p = 0; p < found.size(); ++p)
            for (std::size_t q = p + 1; q < found.size(); ++q) {
                double dot = 0, lp = 0, lq = 0;
                for (int k = 0; k < 3; ++k) {
                    const double a = found[p].pos[k] - x(k + 1), b = found[q].pos[k] - x(k + 1);
                    dot += a * b;
                    lp += a * a;
                    lq += b * b;
                }
                // The comparison is strict and adds 1 when true, so angles of 45 degrees or less
                // at the centre are left out of the count.
                angles += std::acos(dot / std::sqrt(lp * lq)) > 45 * Rad;
            }
        EXPECT_EQ(c.Neighbour_Count(i), static_cast<int>(found.size()));
    }
    // These are conditions for the test to mean anything: with shorter lists it would pass without
    // reaching the lengths it is there to cover.
    ASSERT_GT(bonds, 1500);
    ASSERT_GT(angles, 6000);
    const std::vector<std::string> cif = Lines(Path("many.cif"));
    // The rows of each loop follow its last item name, up to an empty line or the end.
    auto rows_after = [&](const std::string& last_name) {
        // If the item name is missing the count stays 0, which cannot equal the totals already
        // known to be above 1500 and 6000.
        auto at = std::find(cif.begin(), cif.end(), last_name);
        int n = 0;
        if (at != cif.end())
            for (++at; at != cif.end() && !at->empty(); ++at) ++n;
        return n;
    };
    const int cif_bonds = rows_after("   _geom_bond_publ_flag");
    const int cif_angles = rows_after("   _geom_angle_publ_flag");
    EXPECT_EQ(cif_bonds, bonds);
    EXPECT_EQ(cif_angles, angles);
    const std::vector<std::string> tpcr = Lines(Path("many.tpcr"));
    // The totals start at -1 so that a missing summary line is not mistaken for a total of zero.
    int distances = -1, afix_total = -1, dfix = 0, afix = 0;
    for (const std::string& l : tpcr) {
        // The heading is 41 characters long and a blank follows it, so the number field starts at
        // or after position 42; stoi skips the blanks that pad it. The angle heading below is 45
        // characters long and is read from 46 in the same way.
        if (l.rfind("=> Total number of independent distances:", 0) == 0)
            distances = std::stoi(l.substr(42));
        if (l.rfind("=> Total number of possible angle restraints:", 0) == 0)
            afix_total = std::stoi(l.substr(46));
        dfix += l.rfind("DFIX", 0) == 0;
        afix += l.rfind("AFIX", 0) == 0;
    }
    // Each bond is met from both ends, mostly with the same printed values (rounding may print
    // the deviation of a few differently from the two ends): about half of them are kept.
    EXPECT_NEAR(distances, bonds / 2, bonds / 100);
    EXPECT_GT(distances, 500);
    // The stated total and the number of lines written are compared separately from the size of
    // the list, so a list cut off below its own total would show.
    EXPECT_EQ(dfix, distances);
    EXPECT_GT(afix_total, 500);
    EXPECT_EQ(afix, afix_total);
}

}  // namespace

namespace {

TEST_F(Small_Structure, PlainListingMatchesTheLinesWrittenByHand) {
    ASSERT_EQ(Open_For_Writing(34, Path("plain.txt")), 0);
    // This routine writes to the open unit only. It prints plain distances and angles without
    // deviations, such as 1.5000 where the other listing has 1.500(3).
    Print_Distances_Angles(2.0f, 2.0f, cell_, group_, Atoms("Ti1", "O1", "O2"), 34);
    runtime::Close_Unit(34);
    EXPECT_FALSE(Geometry_Error);
    const std::string rule = "    " + std::string(67, '-');
    const std::string rule55 = "   " + std::string(55, '-');
    const std::string head =
        " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. "
        "op.";
    const std::string tail = "  (0,0,0)        x,y,z";
    // The label has to be passed already padded to five characters, as in "Ti1  ", and x with its
    // leading blanks, because the pieces are simply joined.
    auto atom_head = [&](const char* label, const char* x) {
        return std::vector<std::string>{
            "",   "",   rule, std::string("    Distances less than  2.0000  to atom: ") + label + x,
            rule, "",   "",   "",
            "",   head, "",   ""};
    };
    auto angle_head = [&](const char* label, const char* x) {
        return std::vector<std::string>{
            "", "", rule55, std::string("   -  Angles around atom: ") + label + x, rule55, ""};
    };
    // The operators combined with the inversion centre come once, before the first atom. In P -1
    // that is the single operator 2, which no neighbour below uses.
    std::vector<std::string> expected = {"",
                                         " => Symmetry operators combined with inversion centre:",
                                         std::string(35, ' ') + " => SYMM( 2): -x,-y,-z", ""};
    auto add = [&](const std::vector<std::string>& lines) {
        expected.insert(expected.end(), lines.begin(), lines.end());
    };
    // The blocks follow the atom list, and each has its heading, its neighbours and then its angle
    // heading. O1 and O2 have one neighbour each, so nothing follows their angle headings.
    add(atom_head("Ti1  ", "  0.2500  0.2500  0.2500"));
    add({"    1   2   1  (Ti1  )-(O1   ):   1.5000     0.2500  0.5000  0.2500" + tail,
         "    1   3   1  (Ti1  )-(O2   ):   1.5000     0.6250  0.2500  0.2500" + tail});
    add(angle_head("Ti1  ", "  0.2500  0.2500  0.2500"));
    add({"", "     Atm-1   Atm-2   Atm-3            d12 =  1.5000  d23 =  1.5000   d13 =  2.1213",
         "    (O1   )-(Ti1  )-(O2   ):  90.000", "    (Ti1  )-(O2   )-(O1   ):  45.000",
         "    (Ti1  )-(O1   )-(O2   ):  45.000",
         "         (O1   ) :  0.2500  0.5000  0.2500  (O2   ) :  0.6250  0.2500  0.2500"});
    add(atom_head("O1   ", "  0.2500  0.5000  0.2500"));
    add({"    2   1   1  (O1   )-(Ti1  ):   1.5000     0.2500  0.2500  0.2500" + tail});
    add(angle_head("O1   ", "  0.2500  0.5000  0.2500"));
    add(atom_head("O2   ", "  0.6250  0.2500  0.2500"));
    add({"    3   1   1  (O2   )-(Ti1  ):   1.5000     0.2500  0.2500  0.2500" + tail});
    add(angle_head("O2   ", "  0.6250  0.2500  0.2500"));
    const std::vector<std::string> got = Lines(Path("plain.txt"));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "line " << k + 1;
}

}  // namespace

namespace {

// No neighbour within dmax: the restraints file has its opening text and totals 0, the CIF
// block its cell and symmetry part and the banner, but no loop.
TEST_F(Small_Structure, NoNeighbourGivesEmptyListsAndNoLoops) {
    ASSERT_EQ(Open_For_Writing(33, Path("none.cif")), 0);
    // The shortest contact is 1.5 A, so a limit of 1.0 leaves every atom without neighbours. This
    // must not count as an error.
    Print_Distances_Restraints(1.0f, 1.0f, cell_, group_, Atoms("Ti1", "O1", "O2"), std::nullopt,
                               32, 33, Path("none.tpcr"));
    runtime::Close_Unit(33);
    EXPECT_FALSE(Geometry_Error);
    const std::vector<std::string> tpcr = Lines(Path("none.tpcr"));
    for (const char* total : {"=> Total number of independent distances:     0",
                              "=> Total number of independent distance restraints:     0",
                              "=> Total number of possible angle restraints:     0"})
        EXPECT_NE(std::find(tpcr.begin(), tpcr.end(), total), tpcr.end()) << total;
    for (const std::string& l : tpcr) EXPECT_NE(l.rfind("DFIX", 0), 0u);
    const std::vector<std::string> cif = Lines(Path("none.cif"));
    // The 16 lines are the same as the opening of the full CIF block, from the first empty line to
    // the rule under the molecular geometry title. The size is asserted first because back() needs
    // a list that is not empty.
    ASSERT_EQ(cif.size(), 16u);
    EXPECT_EQ(cif.back(),
              "#=============================================================================#");
    // The one loop left is that of the symmetry operators. A bond or angle loop with item names
    // but no rows would raise the count, and CIF does not allow a loop without values.
    EXPECT_EQ(std::count(cif.begin(), cif.end(), "loop_"), 1);
}

}  // namespace
