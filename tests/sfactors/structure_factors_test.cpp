// Structure factors of the library module against an independent direct summation: every
// operator of the full group (centring translations and centre of symmetry included), in double
// precision, with the form factors evaluated here from the table coefficients.
#include "sfactors/structure_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "crystal/reflection_generation.h"
#include "numerics/runtime_units.h"
#include "scattering/scattering_tables_dispersion.h"
#include "scattering/scattering_tables_elements.h"
#include "scattering/scattering_tables_xray.h"
#include "sfactors/structure_factors_detail.h"
#include "support/number_forms.h"
#include "support/scratch_files.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {
namespace {

using cd = std::complex<double>;
// Direct_F and the species test keep phases in cycles, and this turns them into radians just
// before std::polar.
constexpr double two_pi = 6.283185307179586;

// One row of a test structure. Rows that stop after biso leave beta empty and describe an
// isotropic atom. The numbers are held in double but reach the module as float through Make_Atoms.
struct Atom_Spec {
    std::string scatt;  // scattering symbol
    std::string chem;   // chemical symbol
    double x, y, z, occ, biso;
    std::vector<double> beta = {};  // six values: an anisotropic atom
};

// Builds the atom list handed both to the module and to the direct sum. Both read the same rounded
// float parameters, so a coordinate such as 0.13 causes no difference between them.
Atom_List_Record Make_Atoms(const std::vector<Atom_Spec>& specs) {
    Atom_List_Record list;
    list.Atom_Count = static_cast<int>(specs.size());
    list.Atoms.resize(list.Atom_Count);
    // Atoms counts from 1 while the vector counts from 0, hence the i - 1 on the next line.
    for (int i = 1; i <= list.Atom_Count; ++i) {
        const Atom_Spec& s = specs[static_cast<std::size_t>(i - 1)];
        Atom_Record& a = list.Atoms(i);
        a.Label = s.chem + std::to_string(i);
        a.Scatt_Symbol = s.scatt;
        a.Chem_Symbol = s.chem;
        a.Position = Vec3{{float(s.x), float(s.y), float(s.z)}};
        a.Occ = float(s.occ);
        a.Biso = float(s.biso);
        // Thermal_Type is set only for rows with beta, and Direct_F tests for this exact text. The
        // loop reads six values without checking the size, so a non-empty beta must hold all six.
        if (!s.beta.empty()) {
            a.Thermal_Type = "aniso";
            for (int k = 1; k <= 6; ++k) a.Aniso(k) = float(s.beta[std::size_t(k - 1)]);
        }
    }
    return list;
}

// Selects the radiation of a case. A lambda of 0 skips the dispersion terms in Scattering_Factor
// and makes the tests pass an empty optional to the module.
struct Radiation_Case {
    char kind;          // 'X', 'N' or 'E'
    double lambda = 0;  // 0: no dispersion
};

// The complex scattering factor of an atom at s, as the module is meant to use it.
cd Scattering_Factor(const Atom_Record& a, double s, const Radiation_Case& rad) {
    // A neutron scattering length does not depend on s. It is looked up by chemical symbol, so the
    // ionic Na+1 of the salt case still uses the entry for Na.
    if (rad.kind == 'N') {
        float b = 0.0f;
        Lookup_Scattering_Length(a.Chem_Symbol, b);
        return {b, 0.0};
    }
    // The module releases the tables after use; load them again only then.
    if (!Xray_Factor_Table.allocated()) Load_Xray_Factor_Table();
    std::string key = a.Scatt_Symbol;
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    const Xray_Factor_Entry& row = Xray_Factor_Table(Find_Xray_Factor_Row(key));
    // f0 is the constant C plus four Gaussians in s = sin(theta)/lambda. At s = 0 each exponential
    // is 1, so f0 becomes C plus the sum of the A values.
    double f0 = row.C;
    for (int m = 1; m <= 4; ++m) f0 += row.A(m) * std::exp(-double(row.B(m)) * s * s);
    // The Mott-Bethe relation gives the electron factor from the X-ray one. It divides by s * s,
    // so s must not be zero. Returning here also means that dispersion is never added for
    // electrons.
    if (rad.kind == 'E') return {0.023934 * (row.Z - f0) / (s * s), 0.0};
    double fp = 0, fpp = 0;
    if (rad.lambda > 0) {
        if (!Dispersion_Table.allocated()) Load_Dispersion_Table();
        int column = 0;
        // Finds the anode line nearest to lambda. The strict comparison keeps the lower column on
        // a tie, and column stays 0 unless some line is closer than 1000. The wavelengths used
        // with this helper, 1.5406 and 0.71, are well inside that bound.
        double best = 1000;
        for (int k = 1; k <= 5; ++k) {
            const double d = std::fabs(rad.lambda - Anode_Wavelengths[std::size_t(k - 1)].K_Alpha1);
            if (d < best) best = d, column = k;
        }
        const int r = Find_Dispersion_Row(a.Chem_Symbol);
        // A row number of 0 or less leaves both corrections at zero, so such an element scatters
        // with f0 alone.
        if (r > 0) fp = Dispersion_Table(r).Dfp(column), fpp = Dispersion_Table(r).Dfpp(column);
    }
    // The real correction shifts f0 while the other one is the imaginary part. That imaginary part
    // is what makes F(h) and F(-h) differ in modulus in a group without a centre.
    return {f0 + fp, fpp};
}

// F(h) over all operators of the group.
cd Direct_F(const IVec3& h, double s, const Atom_List_Record& atoms, const SpaceGroup_Record& g,
            const Radiation_Case& rad) {
    cd F = 0;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        cd sum = 0;
        for (int j = 1; j <= g.Multiplicity; ++j) {
            const Sym_Operator_Record& op = g.Operators(j);
            double H[3], phase = 0;
            for (int k = 1; k <= 3; ++k) {
                // H is the row vector h times the rotation matrix, hence the index order (m, k).
                // With h = (1, 2, 3) and a rotation of diagonal (-1, 1, -1), H becomes (-1, 2,
                // -3). Swapping the indices would give the transposed matrix and wrong phases for
                // non-symmetric rotations.
                H[k - 1] = 0;
                for (int m = 1; m <= 3; ++m) H[k - 1] += h(m) * op.Rotation(m, k);
                // The phase of h.(Rx + t) is split into H.x + h.t. The translation goes with the
                // original h, not with the rotated H.
                phase += H[k - 1] * a.Position(k) + h(k) * double(op.Translation(k));
            }
            // The anisotropic factor depends on the rotated indices, so it is evaluated per
            // operator inside the sum. Aniso is ordered 11, 22, 33, 12, 13, 23, and the mixed
            // terms are doubled because the tensor is symmetric.
            double t = 1;
            if (a.Thermal_Type == "aniso") {
                const Vec6& b = a.Aniso;
                t = std::exp(-(b(1) * H[0] * H[0] + b(2) * H[1] * H[1] + b(3) * H[2] * H[2] +
                               2 * b(4) * H[0] * H[1] + 2 * b(5) * H[0] * H[2] +
                               2 * b(6) * H[1] * H[2]));
            }
            sum += t * std::polar(1.0, two_pi * phase);
        }
        // Occupancy, Biso and the scattering factor are the same for all images of an atom and
        // multiply the finished sum once. Biso is applied to anisotropic atoms as well, on top of
        // beta.
        F += sum * double(a.Occ) * std::exp(-double(a.Biso) * s * s) * Scattering_Factor(a, s, rad);
    }
    return F;
}

SpaceGroup_Record Group(std::string_view symbol) {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g);
    return g;
}

Reflection_List_Record Reflections(const Vec3& lengths, const Vec3& angles,
                                   const SpaceGroup_Record& g, float smax) {
    Cell_Type cell;
    Setup_Cell_Metrics(lengths, angles, cell);
    Reflection_List_Record list;
    int n = 0;
    // The lower limit of 0.01 keeps the origin out of the list, where the electron branch of
    // Scattering_Factor would divide by zero. The count returned in n is dropped because callers
    // read list.Count.
    Gen_Reflection_List_Limits(cell, g, 0.01f, smax, n, list);
    return list;
}

// Gives the three-letter text that Init_SF_Tables, Init_SF_Single_HKL and Calc_SF_Reflection_List
// receive, so one Radiation_Case drives both the module and the direct sum.
std::string Mode_Of(const Radiation_Case& r) {
    return r.kind == 'N' ? "NUC" : r.kind == 'E' ? "ELE" : "XRA";
}

// A monoclinic structure of 20 atoms, one anisotropic, with anomalous scatterers.
std::vector<Atom_Spec> Twenty_Atoms() {
    std::vector<Atom_Spec> atoms;
    const char* species[4][2] = {{"Fe", "Fe"}, {"O", "O"}, {"Si", "Si"}, {"Cl", "Cl"}};
    for (int i = 0; i < 20; ++i) {
        const auto& sp = species[i % 4];
        // The remainders scatter the atoms without random numbers, so each run sees the same
        // structure. For i = 3, y is 0.11 + 0.083 * 10 = 0.94 and z is 0.02 + 0.061 * 9 = 0.569.
        // As x grows with i, no two listed atoms coincide.
        atoms.push_back({sp[0], sp[1], 0.05 + 0.047 * i, 0.11 + 0.083 * ((i * 7) % 11),
                         0.02 + 0.061 * ((i * 3) % 13), 1.0 - 0.02 * (i % 3), 0.3 + 0.05 * i});
    }
    // Index 3 is the fourth atom, a Cl. The update test addresses it as Atoms(4) and relies on it
    // being the anisotropic one, so moving this line means changing that test too.
    atoms[3].beta = {0.004, 0.006, 0.003, 0.001, -0.0007, 0.0005};
    return atoms;
}

// One crystal and radiation for the reflection-list test. The name becomes part of the generated
// test name.
struct List_Case {
    std::string name;
    std::string group;
    Vec3 lengths, angles;
    std::vector<Atom_Spec> atoms;
    Radiation_Case rad;
};

std::vector<List_Case> List_Cases() {
    const Vec3 right{{90, 90, 90}};
    // The ionic symbols select the X-ray coefficients, while the plain chemical symbols select
    // neutron lengths and dispersion terms. The two symbols differ here, so mixing them up would
    // be noticed.
    const std::vector<Atom_Spec> nacl = {{"Na+1", "Na", 0, 0, 0, 1, 0.8},
                                         {"Cl-1", "Cl", 0.5, 0.5, 0.5, 1, 1.1}};
    const std::vector<Atom_Spec> si = {{"Si", "Si", 0.125, 0.125, 0.125, 1, 0.45}};
    const std::vector<Atom_Spec> acentric = {
        {"Fe", "Fe", 0.13, 0.27, 0.41, 1, 0.5, {0.003, 0.004, 0.005, 0.0008, -0.0006, 0.0004}},
        {"O", "O", 0.33, 0.07, 0.81, 0.9, 1.2},
        {"C", "C", 0.71, 0.52, 0.16, 1, 0.9}};
    // The entries ending in {'N'} or {'E'} leave lambda at 0, so those runs pass no wavelength to
    // the module.
    return {
        {"NaClXrayCu", "F m -3 m", Vec3{{5.6402f, 5.6402f, 5.6402f}}, right, nacl, {'X', 1.5406}},
        {"NaClNeutrons", "F m -3 m", Vec3{{5.6402f, 5.6402f, 5.6402f}}, right, nacl, {'N'}},
        {"SiliconCentreOffOrigin",
         "F d -3 m",
         Vec3{{5.431f, 5.431f, 5.431f}},
         right,
         si,
         {'X', 1.5406}},
        {"P21cTwentyAtomsMo",
         "P 1 21/c 1",
         Vec3{{7.1f, 9.3f, 8.2f}},
         Vec3{{90, 103.5f, 90}},
         Twenty_Atoms(),
         {'X', 0.71}},
        {"P21cNeutrons",
         "P 1 21/c 1",
         Vec3{{7.1f, 9.3f, 8.2f}},
         Vec3{{90, 103.5f, 90}},
         Twenty_Atoms(),
         {'N'}},
        {"P212121Acentric", "P 21 21 21", Vec3{{5.2f, 6.3f, 7.4f}}, right, acentric, {'X', 1.5406}},
        {"Electrons",
         "P 1 21/c 1",
         Vec3{{7.1f, 9.3f, 8.2f}},
         Vec3{{90, 103.5f, 90}},
         Twenty_Atoms(),
         {'E'}},
    };
}

class Reflection_List : public testing::TestWithParam<List_Case> {};

// Compares the module's amplitudes, moduli and phases with Direct_F, reflection by reflection, for
// each entry of List_Cases.
TEST_P(Reflection_List, AgreesWithTheFullGroupSum) {
    const List_Case& c = GetParam();
    const SpaceGroup_Record g = Group(c.group);
    Reflection_List_Record refl = Reflections(c.lengths, c.angles, g, 0.8f);
    // Without a reasonable number of reflections the loops below could pass while checking almost
    // nothing.
    ASSERT_GT(refl.Count, 20);
    const Atom_List_Record atoms = Make_Atoms(c.atoms);
    const std::string mode = Mode_Of(c.rad);
    std::optional<float> lambda;
    if (c.rad.lambda > 0) lambda = float(c.rad.lambda);
    // The tables must be built before the calculation, from the same atoms, reflections and mode,
    // because Calc_SF_Reflection_List works from them.
    Init_SF_Tables(refl, atoms, g, mode, lambda);
    ASSERT_FALSE(StructureFactor_Error) << StructureFactor_Error_Text;
    Calc_SF_Reflection_List(atoms, g, refl, mode);
    double largest = 0;
    std::vector<cd> expected;
    // The direct sums need a pass of their own: the weak-reflection cut and the tolerance below
    // both depend on the largest amplitude of the whole list.
    for (int r = 1; r <= refl.Count; ++r) {
        const Reflection_Record& ref = refl.Reflections(r);
        expected.push_back(Direct_F(ref.Hkl, ref.Sinthl, atoms, g, c.rad));
        largest = std::max(largest, std::abs(expected.back()));
    }
    int checked = 0;
    for (int r = 1; r <= refl.Count; ++r) {
        const Reflection_Record& ref = refl.Reflections(r);
        const cd F = expected[std::size_t(r - 1)];
        // Reflections below one percent of the strongest are left out. Their amplitude is a small
        // remainder of large cancelling terms, so rounding dominates it and the phase is poorly
        // determined.
        if (std::abs(F) < 0.01 * largest) continue;
        ++checked;
        // Mostly a relative tolerance, with a small floor tied to the strongest reflection. For
        // |F| = 50 and a largest value of 100 it is 0.005 + 0.0001 = 0.0051.
        const double tol = 1e-4 * std::abs(F) + 1e-6 * largest;
        EXPECT_NEAR(ref.F_Real, F.real(), tol) << ref.Hkl(1) << ref.Hkl(2) << ref.Hkl(3);
        EXPECT_NEAR(ref.F_Imag, F.imag(), tol) << ref.Hkl(1) << ref.Hkl(2) << ref.Hkl(3);
        EXPECT_NEAR(ref.Fc, std::abs(F), tol);
        double phase = std::arg(F) * 180 / M_PI;
        // std::arg returns values from -180 to 180 degrees after scaling, while the module reports
        // 0 to 360. For example, -90 becomes 270.
        if (phase < 0) phase += 360;
        // The remainder compares angles across the wrap. A phase of 359.99 against 0.01 gives
        // -0.02 instead of 359.98.
        const double dphase = std::remainder(ref.Phase - phase, 360.0);
        EXPECT_NEAR(dphase, 0.0, 0.02) << ref.Hkl(1) << ref.Hkl(2) << ref.Hkl(3);
        EXPECT_GE(ref.Phase, 0.0f);
        EXPECT_LT(ref.Phase, 360.0f);
    }
    // Guards against the weak-reflection cut having skipped nearly everything.
    EXPECT_GT(checked, 10);
}

// The last argument names each instance after its case. Names must be unique and consist of
// letters, digits and underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(Groups, Reflection_List, testing::ValuesIn(List_Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Structure_Factor_Tables, CentringAndCentreAreFoldedIntoTheScatteringFactors) {
    // I m m m: two lattice points and the centre at the origin, K = 4.
    const SpaceGroup_Record g = Group("I m m m");
    // These two assertions establish the factor used below: two lattice points times two for the
    // centre at the origin gives 4.
    ASSERT_EQ(g.Centring, 2);
    ASSERT_EQ(g.Num_Lattice_Points, 2);
    const Reflection_List_Record refl = Reflections(Vec3{{4, 5, 6}}, Vec3{{90, 90, 90}}, g, 0.5f);
    const Atom_List_Record atoms = Make_Atoms({{"Fe", "Fe", 0.1, 0.2, 0.3, 1, 0.5}});
    Init_SF_Tables(refl, atoms, g, "XRA", 1.5406f);
    const Radiation_Case cu{'X', 1.5406};
    for (int r = 1; r <= refl.Count; r += 7) {
        const cd f = Scattering_Factor(atoms.Atoms(1), refl.Reflections(r).Sinthl, cu);
        // AF0 is indexed by atom, then reflection. The comparison is with the real part from
        // Scattering_Factor, which includes the real dispersion term, so for X-rays AF0 must
        // already contain it.
        EXPECT_NEAR(AF0(1, r), 4 * f.real(), 1e-4 * std::abs(f));
    }
    // The imaginary term does not vary with s, so the 0.3 passed here is arbitrary.
    EXPECT_NEAR(AFPP(1), 4 * Scattering_Factor(atoms.Atoms(1), 0.3, cu).imag(), 1e-5);
    // The leading blank, lower case and extra letters show that the mode text is accepted in a
    // loose form by the table builder. For neutrons the folded lengths are then read from AFP.
    Init_SF_Tables(refl, atoms, g, " neutrons");
    float b = 0;
    Lookup_Scattering_Length("FE", b);
    EXPECT_FLOAT_EQ(AFP(1), 4 * b);
    Init_SF_Tables(refl, atoms, g, "electrons");
    // The X-ray tables built earlier in this test put non-zero values into AFPP. Building for
    // electrons must not leave them behind.
    for (float v : AFPP) EXPECT_EQ(v, 0.0f);
}

// Checks that the table entry for s = 0 is the analytic limit and not a division of zero by zero.
TEST(Structure_Factor_Tables, ElectronsAtTheOriginOfReciprocalSpaceStayFinite) {
    const SpaceGroup_Record g = Group("P 1");
    Reflection_List_Record refl;
    Allocate_Reflection_List(refl, 1);
    const Atom_List_Record atoms = Make_Atoms({{"O", "O", 0.1, 0.2, 0.3, 1, 0.5}});
    Init_SF_Tables(refl, atoms, g, "ELE");
    ASSERT_FALSE(StructureFactor_Error);
    // The module releases the coefficient table after use, so it has to be loaded again before a
    // row can be read.
    Load_Xray_Factor_Table();
    const Xray_Factor_Entry& o = Xray_Factor_Table(Find_Xray_Factor_Row("o"));
    // The s -> 0 limit of 0.023934 (Z - f0(s)) / s^2 for a neutral atom: 0.023934 sum(a b).
    double limit = 0;
    // For a neutral atom Z is close to C plus the sum of A, so Z - f0(s) is the sum of A * (1 -
    // exp(-B s^2)). For small s each term tends to A * B * s^2, and the s^2 cancels.
    for (int m = 1; m <= 4; ++m) limit += o.A(m) * o.B(m);
    EXPECT_NEAR(AF0(1, 1), 0.023934 * limit, 1e-3 * 0.023934 * limit);
    // The Gaussian part of the quotient just off the origin tends to the same value.
    const double s = 1e-2;
    double gauss = 0;
    // Only the Gaussian differences are summed, without Z - C - sum(A). The fitted coefficients
    // need not add up to Z exactly, and dividing by s^2 = 0.0001 would magnify a mismatch of 0.001
    // to 10.
    for (int m = 1; m <= 4; ++m) gauss += o.A(m) * (1 - std::exp(-o.B(m) * s * s));
    EXPECT_NEAR(AF0(1, 1), 0.023934 * gauss / (s * s), 2e-3 * AF0(1, 1));
}

TEST(Structure_Factor_Tables, DispersionFollowsTheNearestTubeLine) {
    // The last entry lies far from all the lines and must give column 0, meaning that no column
    // applies.
    struct Case {
        float lambda;
        int column;
    } cases[] = {{1.5406f, 3}, {0.71f, 4}, {2.5f, 1}, {0.3f, 5}, {1.0e4f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Nearest_Dispersion_Column(c.lambda), c.column) << c.lambda;
    // Half-way between the Fe and Cu lines (both distances equal in single precision): Fe.
    const float fe = Anode_Wavelengths[1].K_Alpha1, cu = Anode_Wavelengths[2].K_Alpha1;
    const float middle = 0.5f * (fe + cu);
    // The tie rule is exercised only if both distances are exactly equal after rounding, so this
    // is asserted before the result is tested.
    ASSERT_EQ(std::fabs(middle - fe), std::fabs(middle - cu));
    EXPECT_EQ(Nearest_Dispersion_Column(middle), 2);
}

// Checks that an unknown species, mode or mismatched list raises the shared error state and does
// not pass for a finished calculation.
TEST(Structure_Factor_Tables, FailuresAreReportedAndNothingLooksComputed) {
    const SpaceGroup_Record g = Group("P 1");
    Reflection_List_Record refl = Reflections(Vec3{{4, 5, 6}}, Vec3{{90, 90, 90}}, g, 0.3f);
    Atom_List_Record atoms = Make_Atoms({{"Fe", "Fe", 0.1, 0.2, 0.3, 1, 0.5},
                                         {"Qq", "Qq", 0.2, 0.2, 0.2, 1, 0.5},
                                         {"Zz+9", "Xx", 0.3, 0.2, 0.2, 1, 0.5}});
    // SF_Tables_Ready is shared between tests and may still be true from an earlier one. Clearing
    // it lets the check below show that the failed build did not set it.
    SF_Tables_Ready = false;
    Init_SF_Tables(refl, atoms, g, "XRA");
    EXPECT_TRUE(StructureFactor_Error);
    // The messages also fix which symbol is reported: the X-ray path names the scattering symbol
    // in lower case, while the neutron path below names the chemical symbol in upper case, padded
    // with blanks.
    EXPECT_EQ(StructureFactor_Error_Text, "The Species zz+9 was not found");
    EXPECT_FALSE(SF_Tables_Ready);
    Init_SF_Tables(refl, atoms, g, "NUC");
    EXPECT_EQ(StructureFactor_Error_Text, "The Fermi Length of Species QQ   was not found");
    Init_SF_Tables(refl, atoms, g, "MAG");
    EXPECT_TRUE(StructureFactor_Error);

    // An unrecognised text in a calculation computes nothing and says so.
    atoms = Make_Atoms({{"Fe", "Fe", 0.1, 0.2, 0.3, 1, 0.5}});
    Init_SF_Tables(refl, atoms, g, "NEU");
    ASSERT_FALSE(StructureFactor_Error);
    // A modulus cannot be negative, so -1 marks an entry that has not been written. Finding it
    // unchanged after the refused call proves that nothing was stored there.
    for (Reflection_Record& r : refl.Reflections) r.Fc = -1.0f;
    // The lower-case text is refused here although Init_SF_Tables accepts lower case. Callers of
    // the calculation must use the exact form, such as NUC or NEU.
    Calc_SF_Reflection_List(atoms, g, refl, "nuc");
    EXPECT_TRUE(StructureFactor_Error);
    EXPECT_EQ(refl.Reflections(1).Fc, -1.0f);
    // Clears the flag left by the refused call, so the next check reflects the call that follows.
    StructureFactor_Error = false;
    Calc_SF_Reflection_List(atoms, g, refl, "NEU");
    EXPECT_FALSE(StructureFactor_Error);
    float b = 0;
    Lookup_Scattering_Length("FE", b);
    // With one fully occupied atom in P 1 the phase factor has modulus 1, so Fc reduces to the
    // length times exp(-Biso * s^2), with Biso = 0.5.
    EXPECT_NEAR(refl.Reflections(1).Fc,
                b * std::exp(-0.5f * refl.Reflections(1).Sinthl * refl.Reflections(1).Sinthl),
                1e-5);
    // Tables of another atom list are not used.
    const Atom_List_Record two =
        Make_Atoms({{"Fe", "Fe", 0.1, 0.2, 0.3, 1, 0.5}, {"Fe", "Fe", 0.4, 0.2, 0.3, 1, 0.5}});
    // The tables still describe one atom, and the list passed next has two.
    StructureFactor_Error = false;
    Calc_SF_Reflection_List(two, g, refl, "NUC");
    EXPECT_TRUE(StructureFactor_Error);
}

// Checks that the incremental update of selected atoms gives the same sums as computing all atoms
// again.
TEST(Structure_Factor_Update, EqualsAFullRecalculation) {
    const SpaceGroup_Record g = Group("P 1 21/c 1");
    Reflection_List_Record refl =
        Reflections(Vec3{{7.1f, 9.3f, 8.2f}}, Vec3{{90, 103.5f, 90}}, g, 0.6f);
    Atom_List_Record atoms = Make_Atoms(Twenty_Atoms());
    for (const char* mode : {"XRA", "NUC"}) {
        // Tables and starting sums are rebuilt for each mode. The update works from the previous
        // state, so the atoms may be changed only after the full calculation.
        Init_SF_Tables(refl, atoms, g, mode, 0.71f);
        Calc_SF_Reflection_List(atoms, g, refl, mode);
        atoms.Atoms(4).Position(1) += 0.013f;  // the anisotropic atom
        atoms.Atoms(4).Aniso(2) *= 1.5f;
        atoms.Atoms(7).Position(3) -= 0.021f;
        // Atom 4 appears twice on purpose. Its change must enter the sums once, as it does in the
        // full recalculation.
        const int moved[] = {4, 7, 4};
        // Atom 4 had both a coordinate and an anisotropic value changed, so the update with this
        // code must account for both.
        Update_SF_For_Atom(refl, atoms, g, moved, 3, "co", mode);
        atoms.Atoms(9).Occ = 0.5f;
        atoms.Atoms(9).Biso = 2.0f;
        const int changed[] = {9};
        // This covers occupancy and Biso. On the NUC pass atom 9 already holds 0.5 and 2.0 from
        // the XRA pass, so there the update has to leave the sums as they are.
        Update_SF_For_Atom(refl, atoms, g, changed, 1, " th", mode);
        // The recalculation runs on a copy, otherwise it would overwrite the updated values it is
        // compared with.
        Reflection_List_Record full = refl;
        Calc_SF_Reflection_List(atoms, g, full, mode);
        for (int r = 1; r <= refl.Count; ++r) {
            // The floor of 1 turns the tolerance into an absolute one for weak reflections, where
            // a purely relative bound would be too strict.
            const float scale = std::max(1.0f, full.Reflections(r).Fc);
            EXPECT_NEAR(refl.Reflections(r).F_Real, full.Reflections(r).F_Real, 1e-5f * scale);
            EXPECT_NEAR(refl.Reflections(r).F_Imag, full.Reflections(r).F_Imag, 1e-5f * scale);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Single reflections.

struct Single_Case {
    std::string name;
    std::string group;
    Radiation_Case rad;
};

class Single_Reflection : public testing::TestWithParam<Single_Case> {};

// Checks the single-reflection intensity, its amplitude and its derivative by refinement code, for
// both method letters, against Direct_F and numerical differentiation.
TEST_P(Single_Reflection, ValuesAndDerivativesByCode) {
    const Single_Case& c = GetParam();
    const SpaceGroup_Record g = Group(c.group);
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{{6.1f, 7.3f, 5.2f}}, Vec3{{90, 98.0f, 90}}, cell);
    Atom_List_Record atoms = Make_Atoms(
        {{"Fe", "Fe", 0.13, 0.27, 0.41, 0.8, 0.5, {0.003, 0.004, 0.005, 0.0008, -0.0006, 0.0004}},
         {"O", "O", 0.33, 0.07, 0.81, 0.9, 1.2},
         {"Cl", "Cl", 0.71, 0.52, 0.16, 1, 0.9}});
    // Codes: atom 1 every parameter, atom 2 shares code 3 with atom 1's z and has a negative
    // multiplier; 0.5 multipliers count as +1.
    Atom_Record& a1 = atoms.Atoms(1);
    // A code is the position in the derivative array that a parameter adds to. Codes 1 to 3 are
    // the coordinates of atom 1, 4 its Biso, 5 its occupancy and 6 to 11 its anisotropic terms.
    a1.Position_Code = IVec3{{1, 2, 3}};
    a1.Position_Mult = Vec3{{1, 0.5f, 1}};
    a1.Biso_Code = 4, a1.Biso_Mult = 1;
    a1.Occ_Code = 5, a1.Occ_Mult = 1;
    for (int k = 1; k <= 6; ++k) a1.Aniso_Code(k) = 5 + k, a1.Aniso_Mult(k) = 1;
    Atom_Record& a2 = atoms.Atoms(2);
    // Two parameters now feed code 3 with opposite signs, so deriv(3) must be the derivative by z
    // of atom 1 minus that by z of atom 2.
    a2.Position_Code(3) = 3, a2.Position_Mult(3) = -1;
    const std::string mode = Mode_Of(c.rad);
    std::optional<float> lambda;
    if (c.rad.lambda > 0) lambda = float(c.rad.lambda);
    Init_SF_Single_HKL(atoms, mode, lambda);
    ASSERT_FALSE(StructureFactor_Error) << StructureFactor_Error_Text;
    const char rad[2] = {c.rad.kind, 0};
    // Here h + k = 2 is even, so C centring does not extinguish the reflection. The screw axis
    // restricts only 0k0 and the glide plane only h0l.
    const IVec3 h{{1, 1, -3}};  // allowed in every group of the table
    const float s = Calc_Sinthl(h, cell);
    const cd Fplus = Direct_F(h, s, atoms, g, c.rad);
    // The opposite reflection is needed for the powder value, because with an imaginary scattering
    // term and no centre its modulus differs from that of h.
    const cd Fminus = Direct_F(IVec3{{-1, -1, 3}}, s, atoms, g, c.rad);
    // The method letter is accepted in either case: S for the single-crystal value, p for the
    // powder value.
    for (const char* m : {"S", "p"}) {
        const bool powder = m[0] == 'p';
        float value = 0;
        std::complex<float> F;
        // Eleven entries match the highest code assigned above.
        Array<float, 1> deriv(11);
        Calc_SF_Single_HKL(m, rad, h, s * s, atoms, g, value, &deriv, &F);
        // std::norm is the squared modulus. The powder value is the mean over h and -h, so squared
        // moduli of 90 and 110 give 100. F, checked below, belongs to h itself in both methods.
        const double expected =
            powder ? 0.5 * (std::norm(Fplus) + std::norm(Fminus)) : std::norm(Fplus);
        EXPECT_NEAR(value, expected, 2e-4 * expected) << m;
        EXPECT_NEAR(F.real(), Fplus.real(), 1e-4 * std::abs(Fplus));
        EXPECT_NEAR(F.imag(), Fplus.imag(), 1e-4 * std::abs(Fplus));
        // Central differences, parameter by parameter, code by code, of the independent sum in
        // double precision (free of the module's single-precision rounding).
        auto value_at = [&](const Atom_List_Record& at) {
            const cd p = Direct_F(h, s, at, g, c.rad);
            if (!powder) return std::norm(p);
            return 0.5 * (std::norm(p) + std::norm(Direct_F(IVec3{{-1, -1, 3}}, s, at, g, c.rad)));
        };
        // Describes one numerical derivative: all parameters that share a code move together, each
        // in the direction of its multiplier's sign. The pointers refer into work, whose atom
        // array must not be reallocated while the steps are in use.
        struct Step {
            int code;
            std::vector<std::pair<float*, float>> moves;  // parameter, sign of its multiplier
            float delta;
        };
        Atom_List_Record work = atoms;
        Atom_Record& w1 = work.Atoms(1);
        Atom_Record& w2 = work.Atoms(2);
        // Parameter y of atom 1 moves with sign 1 although its multiplier is 0.5, because only the
        // sign of a multiplier counts in the derivative.
        std::vector<Step> steps = {
            {1, {{&w1.Position(1), 1}}, 1e-3f},
            {2, {{&w1.Position(2), 1}}, 1e-3f},
            {3, {{&w1.Position(3), 1}, {&w2.Position(3), -1}}, 1e-3f},
            {4, {{&w1.Biso, 1}}, 1e-2f},
            {5, {{&w1.Occ, 1}}, 1e-3f},
        };
        // Steps large enough that single-precision rounding of the value stays well below the
        // difference.
        for (int k = 1; k <= 6; ++k) steps.push_back({5 + k, {{&w1.Aniso(k), 1}}, 2e-3f});
        std::vector<std::pair<int, double>> differences;
        for (const Step& st : steps) {
            // Steps to +delta, then by -2 delta to the other side, then back to the start. Without
            // the last move the following steps would be evaluated at a shifted structure.
            auto central = [&](float delta) {
                for (auto& [p, sign] : st.moves) *p += sign * delta;
                const double up = value_at(work);
                for (auto& [p, sign] : st.moves) *p -= 2 * sign * delta;
                const double down = value_at(work);
                for (auto& [p, sign] : st.moves) *p += sign * delta;
                return (up - down) / (2 * delta);
            };
            // Richardson's step removes the delta^2 error of the central difference: the value
            // is strongly curved where a reflection is near a zero of its structure factor.
            differences.emplace_back(st.code, (4 * central(st.delta / 2) - central(st.delta)) / 3);
        }
        // A shared code sums terms of opposite sign: its rounding is that of the larger terms.
        double largest = 0;
        // The largest derivative has to be known before any comparison, since it sets the absolute
        // part of every tolerance below.
        for (const auto& [code, fd] : differences) largest = std::max(largest, std::fabs(fd));
        for (const auto& [code, fd] : differences)
            EXPECT_NEAR(deriv(code), fd, 1e-3 * std::fabs(fd) + 1e-5 * largest)
                << m << " code " << code;
    }
}

// The cases combine the two radiations that can carry dispersion or not with groups with and
// without a centre, and add a C-centred group.
INSTANTIATE_TEST_SUITE_P(
    Radiations, Single_Reflection,
    testing::Values(Single_Case{"XraysAcentricAnomalous", "P 1 21 1", {'X', 1.5406}},
                    Single_Case{"XraysCentric", "P 1 21/c 1", {'X', 0.71}},
                    Single_Case{"NeutronsCCentred", "C 1 2/c 1", {'N'}},
                    Single_Case{"Electrons", "P 1 21 1", {'E'}}),
    [](const auto& info) { return info.param.name; });

// Covers two boundary inputs: an atom whose occupancy is zero but refined, and an empty atom list.
TEST(Single_Reflection_Tables, OccupancyDerivativeAtZeroOccupancyAndNoAtoms) {
    const SpaceGroup_Record g = Group("P 1 21 1");
    Atom_List_Record atoms = Make_Atoms(
        {{"Fe", "Fe", 0.13, 0.27, 0.41, 0.0, 0.5}, {"O", "O", 0.33, 0.07, 0.81, 1.0, 1.2}});
    atoms.Atoms(1).Occ_Code = 1;
    Init_SF_Single_HKL(atoms, "XRA");
    Array<float, 1> deriv(1);
    float value = 0, up = 0;
    const float s2 = 0.04f;
    Calc_SF_Single_HKL("S", "X", IVec3{{1, 1, 1}}, s2, atoms, g, value, &deriv);
    // A forward difference from zero occupancy. The value is quadratic in the occupancy, so the
    // step of 0.001 adds only a small error, which the one percent tolerance absorbs.
    atoms.Atoms(1).Occ = 1e-3f;
    Calc_SF_Single_HKL("S", "X", IVec3{{1, 1, 1}}, s2, atoms, g, up);
    // Obtaining the derivative by dividing the atom's contribution by its occupancy would be 0 / 0
    // here and give NaN.
    EXPECT_TRUE(std::isfinite(deriv(1)));
    EXPECT_NEAR(deriv(1), (up - value) / 1e-3f, 0.01f * std::fabs(deriv(1)) + 1e-3f);

    Atom_List_Record none;
    Init_SF_Single_HKL(none, "XRA");
    // A marker value: with no atoms the call must set value and F to zero but leave the caller's
    // derivatives alone.
    deriv(1) = 7.0f;
    // Starts non-zero so that the zero found afterwards must come from the call.
    std::complex<float> F{1, 1};
    Calc_SF_Single_HKL("P", "X", IVec3{{1, 1, 1}}, s2, none, g, value, &deriv, &F);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(F, std::complex<float>(0, 0));
    EXPECT_EQ(deriv(1), 7.0f);
    // A radiation the routine does not know is refused, not left undefined.
    StructureFactor_Error = false;
    Calc_SF_Single_HKL("P", "x", IVec3{{1, 1, 1}}, s2, atoms, g, value);
    EXPECT_TRUE(StructureFactor_Error);
    EXPECT_EQ(value, 0.0f);
}

// Checks that the table-driven single value agrees with the list calculation, both working from
// one call of Init_SF_Tables_With_TH.
TEST(Single_Reflection_Tables, TableVariantEqualsTheSingleReflectionValue) {
    const SpaceGroup_Record g = Group("P 1 21 1");
    const Reflection_List_Record refl =
        Reflections(Vec3{{6.1f, 7.3f, 5.2f}}, Vec3{{90, 98.0f, 90}}, g, 0.4f);
    const Atom_List_Record atoms = Make_Atoms(
        {{"Fe", "Fe", 0.13, 0.27, 0.41, 0.8, 0.5}, {"O", "O", 0.33, 0.07, 0.81, 0.9, 1.2}});
    Init_SF_Tables_With_TH(refl, atoms, g, "XRA", 1.5406f);
    Reflection_List_Record list = refl;
    Calc_SF_Reflection_List(atoms, g, list, "XRA");
    for (int r = 1; r <= refl.Count; r += 5) {
        float value = 0;
        std::complex<float> F;
        const float s = refl.Reflections(r).Sinthl;
        // The reflection is given by its position r in the list the tables were built from, not by
        // its indices. The null pointer asks for no derivatives.
        Calc_SF_Table_HKL("S", "X", r, s * s, atoms, g, value, nullptr, &F);
        EXPECT_NEAR(F.real(), list.Reflections(r).F_Real, 1e-4f * list.Reflections(r).Fc + 1e-5f);
        // The single-crystal value is a squared modulus, so it is compared with Fc times Fc.
        EXPECT_NEAR(value, list.Reflections(r).Fc * list.Reflections(r).Fc, 1e-4f * value + 1e-5f);
    }
}

// ---------------------------------------------------------------------------------------------
// Listings and species.

std::vector<std::string> Lines_Of(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Structure_Factor_Listings, ReflectionListAndNeutronTableLayouts) {
    const auto path = test_support::Scratch_Path("sf_list");
    const int unit = runtime::First_Free_Unit();
    ASSERT_EQ(runtime::Open_Unit(unit, path.string(), {}), 0);
    Reflection_List_Record refl;
    Allocate_Reflection_List(refl, 1);
    Reflection_Record& r = refl.Reflections(1);
    // The amplitude 4 + 3i gives easily checked columns: modulus 5, phase atan(3/4) = 36.8699
    // degrees and squared modulus 25. A Sinthl of 0.25 gives a spacing of 1 / (2 * 0.25) = 2.
    r.Hkl = IVec3{{1, -2, 3}}, r.Mult = 4, r.Sinthl = 0.25f, r.Fc = 5.0f, r.Phase = 36.86990f;
    r.F_Real = 4.0f, r.F_Imag = 3.0f;
    Write_SF_List(unit, refl, "NUC");
    const SpaceGroup_Record g = Group("P 1");
    const Atom_List_Record atoms =
        Make_Atoms({{"Fe", "Fe", 0, 0, 0, 1, 0}, {"Fe", "Fe", 0.5, 0, 0, 1, 0}});
    // Writes to the same unit right after the reflection list, so its lines follow from index 8.
    // The two Fe atoms must be reported as one species.
    Fill_AFP_Neutrons(atoms, unit);
    // Closed before reading, so that buffered output is in the file.
    runtime::Close_Unit(unit);
    const auto lines = Lines_Of(path);
    std::filesystem::remove(path);
    ASSERT_GE(lines.size(), 16u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
    EXPECT_EQ(lines[4], "");
    // The rule is as wide as a data row: 3 * 4 + 5 + 6 * 14 + 14 + 8 = 123 characters.
    EXPECT_EQ(lines[5].size(), 123u);
    // 3i4, i5, six f14.5, f14.3, i8: written out by hand.
    EXPECT_EQ(lines[7],
              "   1  -2   3    4       0.25000       2.00000       5.00000      36.86990   "
              "    4.00000       3.00000        25.000       1");
    float b = 0;
    Lookup_Scattering_Length("FE", b);
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
    EXPECT_EQ(lines[12], "  FERMI LENGTHS ");
    EXPECT_EQ(lines[13], "   Number of chemically different species:   1");
    EXPECT_EQ(lines[15], "   Atom     Fermi Length [10^(-12) cm]");
    char row[64];
    std::snprintf(row, sizeof row, "     FE  %15.6f", double(b));
    EXPECT_EQ(lines[16], row);
}

TEST(Scattering_Species, AdditionalFactorLines) {
    struct Case {
        std::vector<std::string> lines;
        bool ok;
        int count;
        std::string message;
    };
    std::vector<std::string> twenty, twenty_one;
    // The first 20 lines go into both lists and the last one only into twenty_one, which puts the
    // two lists on either side of the limit.
    for (int k = 0; k < 21; ++k) {
        (k < 20 ? twenty : twenty_one).push_back("B_Fe" + std::to_string(k) + " 0.9 0.01");
        if (k < 20) twenty_one.push_back(twenty.back());
    }
    // The second case also shows that keywords are read in any letter case. In the failing cases
    // the count must be 0, so no partly read list is reported.
    const Case cases[] = {
        {{"! nothing here", "TITLE x"}, true, 0, ""},
        {{"  xcoeff_Ab 1 2 3 4 5 6 7 8 9", "DELT_Ab 0.5 1.5", "b_LONGNAME 0.3 0"}, true, 3, ""},
        {twenty, true, 20, ""},
        {twenty_one, false, 0, "The number of additional scattering factors is limited to  20 !!!"},
        {{"XCOEFF_Zn 1 2 3 4 5 6 7 8"},
         false,
         0,
         "Error reading X-ray scattering coefficients on line containing: XCOEFF_Zn 1 2 3 4 5 "
         "6 7 8"},
        {{"B_Fe 0.9 abc"},
         false,
         0,
         "Error reading scattering length on line containing: B_Fe 0.9 abc"},
        {{"DELT_Fe"},
         false,
         0,
         "Error reading anomalous scattering terms on line containing: DELT_Fe"},
    };
    for (const Case& c : cases) {
        Scattering_Species_Record rec;
        bool ok = false;
        std::string message;
        Read_Additional_Scattering_Factors(c.lines, rec, ok, message);
        EXPECT_EQ(ok, c.ok) << c.lines[0];
        EXPECT_EQ(rec.Species_Count, c.count) << c.lines[0];
        EXPECT_EQ(message, c.message);
    }
    // Every damaged form of a number in a value of the line refuses it, where the run time's
    // free-format reader took NaN and Inf; a comma separates two values of the list.
    for (const std::string& form : number_forms::Damaged) {
        // The damaged form stands in the place of the real part, with a good value after it.
        const std::vector<std::string> line = {"B_Fe " + form + " 0.02"};
        Scattering_Species_Record rec;
        // Starts as true so that a refusal has to clear it.
        bool ok = true;
        std::string message;
        Read_Additional_Scattering_Factors(line, rec, ok, message);
        // The comma form reads as 1 and 5, so 5 becomes the imaginary part and the 0.02 after it
        // is not used.
        EXPECT_EQ(ok, form == "1,5") << line[0];
        if (form == "1,5") {
            EXPECT_FLOAT_EQ(rec.B_Imag(1), 5.0f);
            continue;
        }
        EXPECT_EQ(message, "Error reading scattering length on line containing: " + line[0]);
    }
    Scattering_Species_Record rec;
    bool ok = false;
    std::string message;
    Read_Additional_Scattering_Factors(cases[1].lines, rec, ok, message);
    // Symbols are stored blank-padded to six characters. LONGNAME, checked below, keeps only its
    // first four letters.
    EXPECT_EQ(rec.Species_Symbol(1), "Ab    ");
    // The input line gives the four A values first, then the four B values, then C: the fourth
    // number is A(4), the fifth B(1) and the ninth C.
    EXPECT_EQ(rec.Xray_Coeff(1).A(4), 4.0f);
    EXPECT_EQ(rec.Xray_Coeff(1).B(1), 5.0f);
    EXPECT_EQ(rec.Xray_Coeff(1).C, 9.0f);
    // The DELT_Ab line fills entry 2 although entry 1 has the same symbol. Each accepted line
    // makes an entry of its own.
    EXPECT_EQ(rec.F_Double_Prime(2), 1.5f);
    EXPECT_EQ(rec.Species_Symbol(3), "LONG  ");
    EXPECT_FLOAT_EQ(rec.B_Real(3), 0.3f);
    // At s = 0 each exponential is 1, so the result is 1 + 2 + 3 + 4 + 9 = 19.
    EXPECT_FLOAT_EQ(Calc_Form_Factor(0.0f, rec.Xray_Coeff(1).A, rec.Xray_Coeff(1).B, 9.0f), 19.0f);
}

TEST(Scattering_Species, BuiltFromAnAtomListAndUsedForAllRadiations) {
    // The chemical symbols fe and FE differ only in case and must be merged into one species,
    // which gives two species for three atoms.
    Atom_List_Record atoms = Make_Atoms({{"Fe+3", "fe", 0.13, 0.27, 0.41, 0.8, 0.5},
                                         {"O", "O", 0.33, 0.07, 0.81, 0.9, 1.2},
                                         {"Fe", "FE", 0.61, 0.17, 0.21, 1.0, 0.7}});
    Scattering_Species_Record species, extra;
    bool ok = false;
    std::string message;
    const std::vector<std::string> lines = {"B_Fe 1.5 0.02"};
    Read_Additional_Scattering_Factors(lines, extra, ok, message);
    ASSERT_TRUE(ok);
    // No listing unit is given. The atom list is modified as well: the checks below expect
    // normalised symbols, atomic numbers and species indices in it.
    Build_Scattering_Species(atoms, species, ok, message, 1.5406f, std::nullopt, &extra);
    ASSERT_TRUE(ok) << message;
    ASSERT_EQ(species.Species_Count, 2);
    EXPECT_EQ(atoms.Atoms(1).Chem_Symbol, "Fe");
    EXPECT_EQ(atoms.Atoms(1).Atomic_Number, 26);
    // Indices(1) links an atom to its species. The direct sum below uses it to pick the
    // coefficients.
    EXPECT_EQ(atoms.Atoms(1).Indices(1), 1);
    EXPECT_EQ(atoms.Atoms(3).Indices(1), 1);
    EXPECT_EQ(atoms.Atoms(2).Indices(1), 2);
    // Coefficients from the first atom's ionic symbol, symbol and Z from the last one's.
    EXPECT_EQ(species.Xray_Coeff(1).Symbol, "fe+3");
    EXPECT_EQ(species.Species_Symbol(1), "Fe    ");
    EXPECT_FLOAT_EQ(species.B_Real(1), 1.5f);  // the additional length replaces the table's
    EXPECT_FLOAT_EQ(species.B_Imag(1), 0.02f);

    // All three radiations of one reflection against the full-group sum, in a centred group.
    const SpaceGroup_Record g = Group("C 1 2/c 1");
    const Vec3 h{{1, 1, 2}};
    const float s2 = 0.05f;
    std::complex<float> fn, fx, fe;
    Calc_SF_Species_HKL(h, s2, atoms, g, species, fn, fx, fe);
    cd n = 0, x = 0, e = 0;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        const int p = a.Indices(1);
        // The operator loop is written out again because Direct_F takes its factors from the
        // tables, while the species record carries the replaced Fe length and merged coefficients.
        // The atoms are all isotropic, so no tensor term is needed.
        cd sum = 0;
        for (int j = 1; j <= g.Multiplicity; ++j) {
            const Sym_Operator_Record& op = g.Operators(j);
            double phase = 0;
            for (int k = 1; k <= 3; ++k) {
                double H = 0;
                for (int m = 1; m <= 3; ++m) H += h(m) * op.Rotation(m, k);
                phase += H * a.Position(k) + h(k) * op.Translation(k);
            }
            sum += std::polar(1.0, two_pi * phase);
        }
        sum *= a.Occ * std::exp(-a.Biso * s2);
        const Xray_Factor_Entry& c = species.Xray_Coeff(p);
        double f0 = c.C;
        for (int m = 1; m <= 4; ++m) f0 += c.A(m) * std::exp(-c.B(m) * s2);
        // The neutron length is complex here, since the additional line supplied an imaginary part
        // of 0.02.
        n += sum * cd(species.B_Real(p), species.B_Imag(p));
        x += sum * cd(f0 + species.F_Prime(p), species.F_Double_Prime(p));
        // The species routine returns the electron sum with the plain factor Z - f0, without the
        // constant and the division by s^2 used in Scattering_Factor.
        e += sum * (c.Z - f0);
    }
    EXPECT_NEAR(fn.real(), n.real(), 1e-4 * std::abs(n) + 1e-5);
    EXPECT_NEAR(fn.imag(), n.imag(), 1e-4 * std::abs(n) + 1e-5);
    EXPECT_NEAR(fx.real(), x.real(), 1e-4 * std::abs(x) + 1e-5);
    EXPECT_NEAR(fx.imag(), x.imag(), 1e-4 * std::abs(x) + 1e-5);
    EXPECT_NEAR(fe.real(), e.real(), 1e-4 * std::abs(e) + 1e-5);

    // An element without a Fermi length.
    Atom_List_Record bad = Make_Atoms({{"Xx", "Xx", 0, 0, 0, 1, 0}});
    Build_Scattering_Species(bad, species, ok, message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "The Fermi Length of Species XX   was not found");
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Builds the expected text of a coefficient row. A and B are interleaved as a1 b1 a2 b2 and so on,
// with C last, in nine columns each. The two extra values are appended only when extra_count is 2.
std::string Row9(std::string label, const Xray_Factor_Entry& e, int extra_count, float x1,
                 float x2) {
    char buf[32];
    const float v[] = {e.A(1), e.B(1), e.A(2), e.B(2), e.A(3), e.B(3), e.A(4), e.B(4), e.C};
    for (float f : v) std::snprintf(buf, sizeof buf, "%9.5f", double(f)), label += buf;
    if (extra_count == 2) {
        std::snprintf(buf, sizeof buf, "%9.5f%9.5f", double(x1), double(x2)), label += buf;
    }
    return label;
}

TEST(Structure_Factor_Listings, XrayElectronAndSpeciesTables) {
    const auto path = test_support::Scratch_Path("sf_tables_list");
    const int unit = runtime::First_Free_Unit();
    ASSERT_EQ(runtime::Open_Unit(unit, path.string(), {}), 0);
    const SpaceGroup_Record g = Group("P 1");
    Reflection_List_Record refl = Reflections(Vec3{{4, 5, 6}}, Vec3{{90, 90, 90}}, g, 0.2f);
    // Fe+3 and fe+3 differ only in case, so the listing must count two species, not three.
    Atom_List_Record atoms = Make_Atoms({{"Fe+3", "Fe", 0, 0, 0, 1, 0},
                                         {"fe+3", "Fe", 0.5, 0, 0, 1, 0},
                                         {"O", "O", 0.5, 0.5, 0, 1, 0}});
    // The three builders append to one unit in this order, and the line offsets used below depend
    // on it.
    Init_SF_Tables(refl, atoms, g, "XRA", std::nullopt, unit);
    Init_SF_Single_HKL(atoms, "ELE", std::nullopt, unit);
    Scattering_Species_Record species;
    bool ok = false;
    std::string message;
    Build_Scattering_Species(atoms, species, ok, message, 1.5406f, unit);
    runtime::Close_Unit(unit);
    const auto lines = Lines_Of(path);
    std::filesystem::remove(path);
    Load_Xray_Factor_Table();
    // Copies of the rows are taken, so they stay valid whatever later happens to the shared table.
    const Xray_Factor_Entry fe = Xray_Factor_Table(Find_Xray_Factor_Row("fe+3"));
    const Xray_Factor_Entry o = Xray_Factor_Table(Find_Xray_Factor_Row("o"));
    const std::vector<std::string> xray = {
        "",
        "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS",
        "  ===================================================",
        "",
        "  Missed lambda, anomalous dipersion corrections not applied   ",
        "",
        "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ",
        "",
        "   Number of chemically different species:   2",
        "",
        "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c"
        "      Dfp     Dfpp",
        Row9("     Fe", fe, 2, 0, 0),
        Row9("     O ", o, 2, 0, 0),
        "",
        "",
        "",
    };
    ASSERT_GE(lines.size(), xray.size() + 44);
    for (std::size_t k = 0; k < xray.size(); ++k) EXPECT_EQ(lines[k], xray[k]) << k;
    // The electron section starts after the X-ray lines, and the species report starts 15 lines
    // later at r. Adding a line to the X-ray listing shifts both automatically through
    // xray.size().
    const std::size_t e = xray.size();
    EXPECT_EQ(lines[e + 1],
              "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)");
    EXPECT_EQ(lines[e + 5],
              "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number ");
    char z[16];
    std::snprintf(z, sizeof z, "%7d", fe.Z);
    EXPECT_EQ(lines[e + 10], Row9("     Fe", fe, 0, 0, 0) + z);
    // The species report: the wavelength line, then one Fermi-length row per element.
    const std::size_t r = e + 15;
    EXPECT_EQ(lines[r], "");
    EXPECT_EQ(lines[r + 1], "  WAVELENGTH:   1.540600 Angstroms");
    char row[96];
    // The empty 20-character field leaves those columns blank in the row, ahead of the atomic
    // number.
    std::snprintf(row, sizeof row, "     %-11s%10.6f%10.6f%20s%8d", "fe+3",
                  double(species.B_Real(1)), 0.0, "", 26);
    EXPECT_EQ(lines[r + 10], row);
    EXPECT_EQ(lines[r + 24],
              " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3 "
              "      a4       b4        c      Dfp     Dfpp");
    // Only the label columns are compared, not the numbers after them.
    EXPECT_EQ(lines[r + 25].substr(0, 28), "  fe+3          fe+3        ");
}

// Without a wavelength the X-ray listings of both table builders say that no dispersion is
// applied and name no wavelength, since none stands in for the missing one; with one they say
// neither.
TEST(Structure_Factor_Listings, NoWavelengthIsNamedWhereNoneIsApplied) {
    const SpaceGroup_Record g = Group("P 1");
    const Reflection_List_Record refl = Reflections(Vec3{{4, 5, 6}}, Vec3{{90, 90, 90}}, g, 0.2f);
    const Atom_List_Record atoms = Make_Atoms({{"Fe", "Fe", 0, 0, 0, 1, 0}});
    // Runs all four combinations of wavelength given or absent with list or single-reflection
    // builder, each into a freshly written file.
    for (const std::optional<float> lambda :
         {std::optional<float>{}, std::optional<float>{1.5406f}})
        for (const bool single : {false, true}) {
            SCOPED_TRACE(std::string(single ? "single" : "list") + (lambda ? " 1.5406" : ""));
            const auto path = test_support::Scratch_Path("sf_missed_lambda");
            const int unit = runtime::First_Free_Unit();
            ASSERT_EQ(runtime::Open_Unit(unit, path.string(), {}), 0);
            if (single)
                Init_SF_Single_HKL(atoms, "XRA", lambda, unit);
            else
                Init_SF_Tables(refl, atoms, g, "XRA", lambda, unit);
            runtime::Close_Unit(unit);
            const auto lines = Lines_Of(path);
            std::filesystem::remove(path);
            ASSERT_GE(lines.size(), 6u);
            EXPECT_EQ(lines[3], "");
            if (lambda) {
                EXPECT_EQ(lines[4], "");
            } else {
                EXPECT_EQ(lines[4],
                          "  Missed lambda, anomalous dipersion corrections not applied   ");
                EXPECT_EQ(lines[5], "");
            }
            for (const std::string& l : lines) EXPECT_EQ(l.find("wavelength"), std::string::npos);
        }
}

}  // namespace
}  // namespace quarnel

// The phase of every octant and both axes against the arc tangent in double precision: within a
// few roundings of a float near 360 degrees, 0 for a zero amplitude, 180 on the negative real axis.
TEST(Structure_Factor_Phase, EveryOctantAgreesWithTheArcTangentInDoublePrecision) {
    // The fixed seed makes each run test the same angles.
    std::mt19937 gen(97);
    // The second range is a power of ten, so the amplitudes run from 1e-6 to 1e6 and show that the
    // phase does not depend on size.
    std::uniform_real_distribution<float> angle(0.0f, 360.0f), scale(-6.0f, 6.0f);
    auto check = [](float b, float a) {
        // The reference uses the already rounded float arguments, so only the error of
        // Phase_Degrees itself is measured. The imaginary part comes first, as in atan2.
        double want = std::atan2(static_cast<double>(b), static_cast<double>(a)) * 180.0 / M_PI;
        if (want < 0.0) want += 360.0;
        const float got = quarnel::sf_detail::Phase_Degrees(b, a);
        EXPECT_GE(got, 0.0f);
        // The bound includes 360 because floats near it are about 3e-5 apart, so an angle just
        // below a full turn can round up to exactly 360.
        EXPECT_LE(got, 360.0f);
        // The difference is not wrapped, so returning 0 for an angle just under 360 fails. At 360
        // degrees the tolerance is about 2.4e-4.
        EXPECT_NEAR(got, want, 1.0e-4 + 4.0e-7 * want) << b << " " << a;
    };
    for (int i = 0; i < 20000; ++i) {
        const double phi = angle(gen) * M_PI / 180.0, r = std::pow(10.0f, scale(gen));
        check(static_cast<float>(r * std::sin(phi)), static_cast<float>(r * std::cos(phi)));
    }
    for (int k = 0; k < 16; ++k) {  // the octant boundaries and tan(pi/8) on both sides
        const double phi = k * M_PI / 8.0;
        // The offset of 1e-6 radians is larger than float spacing near 1, so the points on both
        // sides of a boundary remain distinct after the cast.
        for (const double d : {-1.0e-6, 0.0, 1.0e-6})
            check(static_cast<float>(std::sin(phi + d)), static_cast<float>(std::cos(phi + d)));
    }
    EXPECT_EQ(quarnel::sf_detail::Phase_Degrees(0.0f, 0.0f), 0.0f);
    EXPECT_NEAR(quarnel::sf_detail::Phase_Degrees(0.0f, -2.0f), 180.0f, 1.0e-4);
    EXPECT_NEAR(quarnel::sf_detail::Phase_Degrees(3.0f, 0.0f), 90.0f, 1.0e-5);
    EXPECT_NEAR(quarnel::sf_detail::Phase_Degrees(-3.0f, 0.0f), 270.0f, 1.0e-4);
}
