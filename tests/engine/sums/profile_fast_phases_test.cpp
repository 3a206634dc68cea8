// The pseudo-Voigt calculation modes with phases whose intensities come from their atoms: a
// magnetic phase, the satellites of a propagation vector, a phase of nuclear and magnetic atoms
// (kind 10) and a commensurately modulated phase (kind 15). The fast mode's pattern and
// derivatives against the general path on the same job and against central differences of its
// own pattern; the structure factors its reflections take against closed forms; and the
// calculation mode, and so the routines, that each kind of job gets.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/cycle/run_cycles.h"
#include "engine/setup/setup_steps.h"
#include "engine/structure/magnetic_sf.h"
#include "engine/structure/modulated_sf.h"
#include "engine/sums/profile_common.h"
#include "profile_cw_fixture.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_reference.h"

namespace {

using namespace engine;
using profile_test::Param;
using quarnel::Vec3;

// <j0> of Mn3+ (A, a, B, b, C, c, D).
const float Mn3_j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};
constexpr double Magnetic_Length = 0.26954200863838196;  // 1e-12 cm per Bohr magneton
constexpr float A_Cell = 4.2f;

double J0(double s2) {
    const float* c = Mn3_j0;
    return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
           c[6];
}

Vec3 V(float x, float y, float z) {
    return Vec3{{x, y, z}};
}

// An atom of phase 1 for the closed forms: position, Biso, occupancy, Fermi length (0: none) and
// moment along the cubic axes (0: not magnetic).
struct Atom {
    Vec3 r;
    float biso, occ, b;
    Vec3 m;
    bool magnetic() const { return m(1) != 0.0f || m(2) != 0.0f || m(3) != 0.0f; }
};

class PV_Phases : public profile_test::Profile_CW {
  protected:
    // The moments are prepared once a cycle, at the first magnetic reflection of the phase.
    void Begin_Cycle() override {
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        Calc_Cycle_Background(1);
    }

    // The fixture's pattern with profile function 7, phase 1 of kind `jbt` in P 1 (one
    // operator, acentric, lattice factor 1, the identity as its magnetic operator), neutron
    // scattering, and the magnetic form factor of Mn3+ as species 1.
    void Make_Phase(int jbt) {
        Make_Fast_Pattern(7);
        auto& pf = Phase_Flags;
        pf.Jbt(1) = jbt;
        quarnel::SpaceGroup_Record& g = pf.Phase_SpaceGroup(1);
        quarnel::Clear_Symmetry_Error();
        quarnel::Set_SpaceGroup("P 1", g);
        ASSERT_FALSE(quarnel::Symmetry_Error) << quarnel::Symmetry_Error_Text;
        pf.Nsym(1) = 1, pf.Cen(1) = 1;
        pf.SF_Operator_Count(1) = 1, pf.Centric_Code(1) = 1;
        pf.Lattice_Factor(1) = 1.0f, pf.Lattice_Factor_Sq(1) = 1;
        int identity = 0;
        quarnel::Find_Ref_Rotation(g.Operators(1).Rotation, 1, 36, identity);
        pf.MagMat(1) = 1;
        pf.Mag_Op_Rotation(1, 1, 1) = identity;
        pf.Nat(1) = 0;
        auto& pb = Pattern_Block;
        pb.Jtyp(1, 1) = 1;
        // Peaks of a few hundred counts above the background of 50.
        Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = 300.0f;
        for (int k = 1; k <= 3; ++k) {
            pb.Phase_Pattern_Cell(1, k, 1) = A_Cell;
            pb.Phase_Pattern_Cell(1, k + 3, 1) = 90.0f;
        }
        for (int sp = 1; sp <= 8; ++sp) {
            for (int k = 1; k <= N_FORM; ++k) pb.Scatt_Table_Y(k, sp, 1) = 0.0f;
            pb.Scatt_Value1(sp, 1) = pb.Scatt_Value2(sp, 1) = 0.0f;
        }
        pb.Scatt_Name(1, 1) = "MMN3";
        for (int k = 0; k < 7; ++k) pb.Scatt_Table_Y(k + 1, 1, 1) = Mn3_j0[k];
        atoms_.clear();
    }

    // Adds an atom to phase 1, its number: a magnetic one of set 1 with the form factor of
    // Mn3+, and its Fermi length as species 1 + its number.
    int Add_Atom(const Atom& a) {
        const int iat = ++Phase_Flags.Nat(1);
        auto& at = Atom_Arrays;
        at.Atom_Label(iat) = "A" + std::to_string(iat);
        at.Atom_Type(iat) = a.magnetic() ? "MMN3" : "N" + std::to_string(iat);
        for (int k = 1; k <= 3; ++k) at.xl(iat, k) = a.r(k);
        at.xl(iat, 4) = a.biso;
        at.xl(iat, 5) = a.occ;
        const int sp = 1 + iat;
        Pattern_Block.Scatt_Name(sp, 1) = "N" + std::to_string(iat);
        Pattern_Block.Scatt_Value1(sp, 1) = a.b;
        at.Atom_Species(iat, 1) = sp;
        at.N_t(iat) = a.magnetic() ? 1 : 0;
        at.Mag(iat) = a.magnetic() ? 1 : 0;
        at.Atom_Mag_Species(iat, 1) = a.magnetic() ? 1 : 0;
        for (int k = 1; k <= 3; ++k) at.xl(iat, 5 + k) = a.m(k);
        atoms_.push_back(a);
        return iat;
    }

    // The reflections in the order of their positions: each with its integral indices and the
    // propagation vector (0: none) added to them.
    struct Refl {
        int h, k, l, ivk;
    };
    void Set_Reflections(const std::vector<Refl>& list) {
        auto& ra = Reflection_Arrays;
        int j = 0;
        for (const Refl& r : list) {
            ++j;
            ra.IREFS(j, 1) = Pack_Reflection_Code(r.h, r.k, r.l, 1, 1);
            ra.IHKL(j, 1) = r.ivk;
            ra.REFS(j, refs_column::profile::Intensity_Factor, 1) = 1.0f + 0.1f * j;
            ra.FF(j, 1) = 0.0f;
        }
        Pattern_Block.Phase_Refl_Count(1, 1) = reflections_ = j;
    }
    void Set_Vector(int v, const Vec3& k) {
        Phase_Flags.Nvk(1) = std::max(Phase_Flags.Nvk(1), v);
        for (int m = 1; m <= 3; ++m) Phase_Flags.Kvec_Values(1, m, v) = k(m);
    }

    // The real indices of reflection j.
    Vec3 Indices(int j) const {
        const auto c = profile::Decode_Reflection(Reflection_Arrays.IREFS(j, 1));
        Vec3 x = V(float(c.h), float(c.k), float(c.l));
        const int v = Reflection_Arrays.IHKL(j, 1);
        if (v > 0)
            for (int m = 1; m <= 3; ++m) x(m) += Phase_Flags.Kvec_Values(1, m, v);
        return x;
    }

    // |F|^2 of the nuclear atoms and |F_perp|^2 of the magnetic ones at real indices x, summed in
    // double over the atoms of the P 1 cell.
    double Nuclear_Closed_Form(const Vec3& x) const {
        const double s2 = S2(x);
        std::complex<double> F = 0.0;
        for (const Atom& a : atoms_)
            F += a.b * a.occ * std::exp(-a.biso * s2) * std::polar(1.0, Phase_Angle(x, a.r));
        return std::norm(F);
    }
    double Magnetic_Closed_Form(const Vec3& x) const {
        const double s2 = S2(x);
        std::complex<double> F[3] = {};
        for (const Atom& a : atoms_) {
            if (!a.magnetic()) continue;
            const std::complex<double> e = Magnetic_Length * a.occ * std::exp(-a.biso * s2) *
                                           J0(s2) * std::polar(1.0, Phase_Angle(x, a.r));
            for (int c = 0; c < 3; ++c) F[c] += e * double(a.m(c + 1));
        }
        // The part of F along the scattering vector does not scatter.
        const double q2 = x(1) * x(1) + x(2) * x(2) + x(3) * x(3);
        const std::complex<double> along =
            (double(x(1)) * F[0] + double(x(2)) * F[1] + double(x(3)) * F[2]) / q2;
        double perp = 0.0;
        for (int c = 0; c < 3; ++c) perp += std::norm(F[c] - along * double(x(c + 1)));
        return perp;
    }
    static double S2(const Vec3& x) {
        return (x(1) * x(1) + x(2) * x(2) + x(3) * x(3)) / (4.0 * A_Cell * A_Cell);
    }
    static double Phase_Angle(const Vec3& x, const Vec3& r) {
        return 2.0 * M_PI * (x(1) * r(1) + x(2) * r(2) + x(3) * r(3));
    }

    // The fast mode (10, as the run set-up gives these jobs) against the general path on the same
    // job, pattern and every derivative, then the fast mode's derivatives against central
    // differences of its own pattern (but those of the parameters marked Position_Only).
    void Compare(const std::vector<Param>& params) {
        Refine(params);
        Prepare_Cycle();
        const auto general = Pattern_In(0);
        const auto fast = Pattern_In(10);
        EXPECT_LT(Relative(fast, general), 1.0e-4);
        const int n = static_cast<int>(params.size());
        const auto d_general = Derivatives_In(0, n);
        const auto d_fast = Derivatives_In(10, n);
        for (int k = 1; k <= n; ++k) {
            const Param& p = params[k - 1];
            EXPECT_LE(Relative(d_fast[k], d_general[k]), 2.0e-4) << p.name;
            if (p.tol < 0.0) continue;
            const auto fd = Central_Difference(p);
            EXPECT_GT(Largest(fd), 0.0) << p.name << " acts on nothing";
            EXPECT_LE(Relative(d_fast[k], fd), p.tol > 0.0 ? p.tol : 5.0e-3) << p.name;
        }
    }

    std::vector<Atom> atoms_;
};

const Param Scale{"Scale", false, 1, 0.3f};
const Param Cell_A{"Cell_A", false, 6, 1.0e-5f};
const Param U{"U", false, 3, 1.0e-4f}, W{"W", false, 5, 1.0e-4f};
const Param X{"X", false, 15, 0.0002f}, Y{"Y", false, 16, 0.002f};
const Param Zero{"Zero", true, 1, 0.001f};
const Param Asy1{"Asy1", false, 14, 0.002f};
const Param S_L{"S_L", false, 41, 5.0e-5f, 1.0e-2};
Param Atom_Slot(const char* name, int atom, int slot, float step) {
    return {name, false, slot, step, 0.0, atom};
}
Param K_Component(const char* name, int v, int m, float step) {
    return {name, false, m, step, 0.0, 0, v};
}
// The cell and the propagation vector move the reflections, and their derivatives are those of
// the positions alone: the change of the structure factor with 1/d^2 and with the real indices
// is left out. Where the structure factor comes from atoms they are checked against the general
// path only; against central differences where the intensities are fixed.
Param Position_Only(Param p) {
    p.tol = -1.0;
    return p;
}

const std::vector<Param> Profile_Params = {Scale, Position_Only(Cell_A), U, W, X, Y, Zero, Asy1,
                                           S_L};
std::vector<Param> with(std::vector<Param> v, std::initializer_list<Param> more) {
    v.insert(v.end(), more);
    return v;
}

// Two moments off the axes of the cubic cell, the second atom off the first's lattice, so that
// every reflection has its own intensity and the positions act on it.
const Atom Mn1{V(0.0f, 0.0f, 0.0f), 0.3f, 1.0f, 0.0f, V(0.4f, 0.7f, 2.5f)};
const Atom Mn2{V(0.48f, 0.53f, 0.46f), 0.4f, 0.9f, 0.0f, V(-1.2f, 0.5f, -1.8f)};

// A magnetic phase: every reflection takes the magnetic value of its moments; the overall
// temperature factor corrects the intensity, and with it the atoms' derivatives.
TEST_F(PV_Phases, MagneticPhaseTakesItsMagneticStructureFactor) {
    Make_Phase(1);
    Add_Atom(Mn1);
    Add_Atom(Mn2);
    Phase_Pattern_Params.Phase_Param_Values(1, 2, 1) = 0.6f;
    Compare(with(Profile_Params, {Atom_Slot("Rx_1", 1, 6, 0.01f), Atom_Slot("Rz_1", 1, 8, 0.01f),
                                  Atom_Slot("Ry_2", 2, 7, 0.01f), Atom_Slot("x_2", 2, 1, 0.002f),
                                  Atom_Slot("Biso_1", 1, 4, 0.01f), Atom_Slot("Occ_2", 2, 5, 0.01f),
                                  Param{"Bover", false, 2, 0.01f}}));
    Pattern_In(10);
    for (int j = 1; j <= reflections_; ++j) {
        const double expected = Magnetic_Closed_Form(Indices(j));
        EXPECT_NEAR(Reflection_Arrays.FF(j, 1), expected, 1.0e-4 * expected) << j;
    }
}

// The satellites of k = (0, 0, 1/2) of a magnetic phase: their magnetic values at the real
// indices, half the moments' amplitude scattering into the satellite of k (the other half into
// that of -k), and their derivatives, the vector's components refined.
TEST_F(PV_Phases, SatellitesOfAMagneticPhaseTakeTheMagneticValueAtTheirRealIndices) {
    Make_Phase(1);
    Set_Vector(1, V(0.0f, 0.0f, 0.5f));
    Add_Atom(Mn1);
    Add_Atom(Mn2);
    Set_Reflections({{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {2, 0, 0, 1}});
    Compare(with(Profile_Params,
                 {Position_Only(K_Component("k_z", 1, 3, 1.0e-4f)), Atom_Slot("Rx_1", 1, 6, 0.01f),
                  Atom_Slot("Ry_2", 2, 7, 0.01f), Atom_Slot("z_2", 2, 3, 0.002f)}));
    Pattern_In(10);
    for (int j = 1; j <= reflections_; ++j) {
        const double expected = 0.25 * Magnetic_Closed_Form(Indices(j));
        EXPECT_NEAR(Reflection_Arrays.FF(j, 1), expected, 1.0e-4 * expected) << j;
    }
}

// Satellites of fixed intensities (profile matching) lie at the positions of their real indices,
// and the cell and the vector's components take the derivatives of those positions.
TEST_F(PV_Phases, SatellitesLieAtTheirRealIndicesAndRefineTheirVector) {
    Make_Phase(2);
    Set_Vector(1, V(0.1f, 0.0f, 0.5f));
    Set_Reflections({{1, 0, 0, 0},
                     {1, 0, 0, 1},
                     {1, 1, 0, 0},
                     {1, 1, 0, 1},
                     {1, 0, 1, 1},
                     {1, 1, 1, 1},
                     {2, 0, 0, 0}});
    for (int j = 1; j <= reflections_; ++j) Reflection_Arrays.FF(j, 1) = 2.0f + 0.5f * j;
    Compare(with(Profile_Params,
                 {Cell_A, K_Component("k_x", 1, 1, 1.0e-4f), K_Component("k_z", 1, 3, 1.0e-4f)}));
    Pattern_In(10);
    const float lambda = Pattern_Block.Lambda(1, 1);
    for (int j = 1; j <= reflections_; ++j) {
        const Vec3 x = Indices(j);
        const double d = A_Cell / std::sqrt(x(1) * x(1) + x(2) * x(2) + x(3) * x(3));
        EXPECT_NEAR(Reflection_Arrays.REFS(j, refs_column::profile::Position, 1),
                    2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / M_PI, 2.0e-4)
            << j;
        EXPECT_NEAR(Reflection_Arrays.REFS(j, refs_column::profile::D_Spacing, 1), d, 1.0e-5 * d)
            << j;
    }
}

// Kind 10 without a propagation vector: a main reflection takes the nuclear value of every atom
// plus the magnetic value of the magnetic ones, the magnetic part also kept in BK for reports.
const Atom Mn1_b{Mn1.r, Mn1.biso, Mn1.occ, -0.37f, Mn1.m};
const Atom Mn2_b{Mn2.r, Mn2.biso, Mn2.occ, -0.37f, Mn2.m};
const Atom O{V(0.25f, 0.31f, 0.62f), 0.5f, 0.8f, 0.58f, V(0, 0, 0)};

TEST_F(PV_Phases, NuclearAndMagneticPhaseAddsBothToMainReflections) {
    Make_Phase(10);
    Add_Atom(Mn1_b);
    Add_Atom(Mn2_b);
    Add_Atom(O);
    Compare(with(Profile_Params, {Atom_Slot("Rz_1", 1, 8, 0.01f), Atom_Slot("x_3", 3, 1, 0.002f),
                                  Atom_Slot("Occ_3", 3, 5, 0.01f)}));
    Pattern_In(10);
    const int row = Dimensions.MaxPOINT - Dimensions.MaxREFLX;
    for (int j = 1; j <= reflections_; ++j) {
        const Vec3 x = Indices(j);
        const double nuclear = Nuclear_Closed_Form(x), magnetic = Magnetic_Closed_Form(x);
        EXPECT_NEAR(Reflection_Arrays.FF(j, 1), nuclear + magnetic, 1.0e-4 * (nuclear + magnetic))
            << j;
        EXPECT_NEAR(Point_Arrays.BK(row + j, 1), magnetic, 1.0e-4 * magnetic) << j;
    }
}

// Kind 10 with a propagation vector: a satellite takes the magnetic value alone.
TEST_F(PV_Phases, NuclearAndMagneticPhaseGivesItsSatellitesTheMagneticValueAlone) {
    Make_Phase(10);
    Set_Vector(1, V(0.0f, 0.0f, 0.5f));
    Add_Atom(Mn1_b);
    Add_Atom(Mn2_b);
    Add_Atom(O);
    Set_Reflections(
        {{1, 0, 0, 1}, {1, 1, 0, 0}, {1, 1, 0, 1}, {1, 1, 1, 0}, {2, 0, 0, 0}, {1, 1, 1, 1}});
    Compare(with(Profile_Params, {Position_Only(K_Component("k_z", 1, 3, 1.0e-4f)),
                                  Atom_Slot("Rz_1", 1, 8, 0.01f), Atom_Slot("x_3", 3, 1, 0.002f)}));
    Pattern_In(10);
    Run_Controls.Num_Refined_Params = 0;
    for (int j : {1, 3, 6}) {
        float magnetic = 0.0f;
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        Calc_Magnetic_SF(1, j, 1, 1, Phase_Flags.Nat(1), 0, 1, Indices(j),
                         static_cast<float>(S2(Indices(j))), magnetic);
        EXPECT_GT(magnetic, 0.0f);
        EXPECT_NEAR(Reflection_Arrays.FF(j, 1), magnetic, 1.0e-5f * magnetic) << j;
    }
}

// Kind 15: a displacement wave on vector 1 (k = (0, 0, 1/2)) and a magnetic atom on vector 2.
class PV_Modulated : public PV_Phases {
  protected:
    void Make_Modulated(bool magnetic_vector) {
        Make_Phase(15);
        auto& pf = Phase_Flags;
        Set_Vector(1, V(0.0f, 0.0f, 0.5f));
        Set_Vector(2, V(0.5f, 0.0f, 0.0f));
        pf.K_Magnetic_Flag(1, 2) = magnetic_vector ? 1 : 0;
        pf.DepMat(1) = 1;
        pf.Disp_Op_Rotation(1, 1, 1) = pf.Mag_Op_Rotation(1, 1, 1);
        const int o = Add_Atom(O);
        Atom_Arrays.Nki(o) = 1;
        Atom_Arrays.Dep(o, 1) = 1;
        Atom_Arrays.Dvek(o, 1) = 1;
        const float wave[7] = {0.05f, -0.03f, 0.08f, 0.04f, 0.01f, -0.06f, 0.15f};
        for (int k = 0; k < 7; ++k) Atom_Arrays.xl(o, 19 + k) = wave[k];
        const int mn = Add_Atom(Mn2_b);
        Atom_Arrays.Vek(mn) = 2;
        Set_Reflections({{1, 0, 0, 0},
                         {1, 0, 0, 1},
                         {1, 0, 0, 2},
                         {1, 1, 0, 0},
                         {1, 1, 0, 1},
                         {1, 1, 0, 2},
                         {1, 1, 1, 1},
                         {1, 1, 1, 2}});
    }
    // The modulated nuclear value of reflection j, from the routine of kind 15 alone.
    float Nuclear_Part(int j) {
        const Vec3 x = Indices(j);
        const int refined = Run_Controls.Num_Refined_Params;
        Run_Controls.Num_Refined_Params = 0;
        float nuclear = 0.0f;
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        Calc_SF_Jbt15(1, j, 1, 1, Phase_Flags.Nat(1), 0, 1, x, static_cast<float>(S2(x)), nuclear);
        Run_Controls.Num_Refined_Params = refined;
        return nuclear;
    }
};

// Without a magnetic vector every reflection, main or satellite, takes the modulated nuclear
// value alone.
TEST_F(PV_Modulated, SatellitesTakeTheModulatedNuclearValue) {
    Make_Modulated(false);
    Compare(with(Profile_Params,
                 {Atom_Slot("x_1", 1, 1, 0.002f), Atom_Slot("Rx_w1", 1, 19, 0.005f),
                  Atom_Slot("Rz_w1", 1, 21, 0.005f), Atom_Slot("Ph_w1", 1, 25, 0.005f)}));
    Pattern_In(10);
    for (int j = 1; j <= reflections_; ++j) {
        const float nuclear = Nuclear_Part(j);
        EXPECT_GT(nuclear, 0.0f) << j;
        EXPECT_NEAR(Reflection_Arrays.FF(j, 1), nuclear, 1.0e-5f * nuclear) << j;
    }
}

// With vector 2 flagged magnetic its satellites add the magnetic value of the atom on it, which
// BK keeps, and which follows the atom's moment. The routine of kind 15 runs first at every
// reflection and must not mark the moments prepared before the magnetic routine prepares them
// (that left the moments of no cycle of this job in the magnetic part).
TEST_F(PV_Modulated, MagneticVectorAddsTheMagneticValueOfItsAtoms) {
    Make_Modulated(true);
    Compare(with(Profile_Params, {Atom_Slot("Rx_w1", 1, 19, 0.005f), Atom_Slot("Rx_2", 2, 6, 0.01f),
                                  Atom_Slot("Ry_2", 2, 7, 0.01f)}));
    Pattern_In(10);
    const int row = Dimensions.MaxPOINT - Dimensions.MaxREFLX;
    for (int j = 1; j <= reflections_; ++j) {
        const float magnetic =
            Reflection_Arrays.IHKL(j, 1) == 2 ? Point_Arrays.BK(row + j, 1) : 0.0f;
        if (Reflection_Arrays.IHKL(j, 1) == 2) {
            // Half the amplitude of the moment on each of k and -k.
            const double expected = 0.25 * Magnetic_Closed_Form(Indices(j));
            EXPECT_NEAR(magnetic, expected, 1.0e-4 * expected) << j;
        }
        const float nuclear = Nuclear_Part(j);
        EXPECT_NEAR(Reflection_Arrays.FF(j, 1), nuclear + magnetic, 1.0e-5f * (nuclear + magnetic))
            << j;
    }
}

// The fast pseudo-Voigt path takes a pattern whose phases all have profile function 7, whatever
// their kind; a phase of another function sends the pattern to the general routines (a magnetic
// phase or one of kind 10 or 15 never takes the fast nuclear path).
TEST_F(PV_Phases, EveryKindOfPhaseWithFunctionSevenTakesThePseudoVoigtPath) {
    struct Case {
        int jbt, npr, mode;
        const char* name;
    };
    const Case cases[] = {
        {1, 7, 10, "CM_PSEUDO_VOIGT"},  {-1, 7, 10, "CM_PSEUDO_VOIGT"},
        {10, 7, 10, "CM_PSEUDO_VOIGT"}, {15, 7, 10, "CM_PSEUDO_VOIGT"},
        {1, 5, 0, "CM_GENERAL"},        {10, 5, 0, "CM_GENERAL"},
        {15, 12, 0, "CM_GENERAL"},      {0, 5, 1, "CM_NEUTRONS_N"},
    };
    Run_Controls.Opt_Flag = true;
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.jbt) + ", function " + std::to_string(c.npr));
        Make_Phase(c.jbt);
        Pattern_Block.Phase_Npr(1, 1) = c.npr;
        Select_Calculation_Modes();
        EXPECT_EQ(Pattern_Block.Calculation_Mode(1), c.mode);
        std::string line;
        for (const std::string& l : Listing())
            if (l.rfind(" => Calculation mode for patter#: ", 0) == 0) line = l;
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, std::string(" => Calculation mode for patter#:   1  ") + c.name);
        const Profile_Routines r = Profile_Routines_Of(1);
        if (c.mode >= 10) {
            EXPECT_EQ(r.peaks, &Calc_Peaks_PV_Mode);
            EXPECT_EQ(r.profile, &Calc_Profile_PV_Mode);
        } else if (c.mode == 0) {
            EXPECT_EQ(r.peaks, &Calc_CW_Peak_Params);
        }
    }
}

}  // namespace
