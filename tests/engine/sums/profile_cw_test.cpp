// The constant-wavelength profile of a cycle: every derivative of the calculated pattern against
// central differences of the pattern recomputed through the same point loop, for every profile
// code; the peak parameters' edge cases; the point loop's handling of excluded points.

#include <gtest/gtest.h>

#include "engine/storage/instrument_resolution.h"
#include "engine/sums/profile_common.h"
#include "profile_cw_fixture.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
using profile_test::Param;
using profile_test::Profile_CW;

const Param Scale{"Scale", false, 1, 0.001f};
// The metric's A (1/a^2 = 0.057): a step of 1e-5 moves the peaks by 0.004 degrees, a fiftieth of
// their width, which leaves the central difference an error of about 2e-3; half of it a quarter.
const Param Cell_A{"Cell_A", false, 6, 5.0e-6f};
const Param U{"U", false, 3, 1.0e-4f}, V{"V", false, 4, 1.0e-4f}, W{"W", false, 5, 1.0e-4f};
const Param GauSiz{"GauSiz", false, 34, 1.0e-4f};
const Param Asy1{"Asy1", false, 14, 0.002f}, Asy2{"Asy2", false, 35, 0.002f};
const Param Asy3{"Asy3", false, 36, 0.002f}, Asy4{"Asy4", false, 37, 0.002f};
const Param Zero{"Zero", true, 1, 0.001f}, SyCos{"SyCos", true, 2, 0.001f};
const Param SySin{"SySin", true, 3, 0.001f};
const Param PhZero{"phZero", false, 95, 0.001f}, PhSyCos{"phSyCos", false, 96, 0.001f};
const Param PhSySin{"phSySin", false, 97, 0.001f};
const Param Bck0{"Bck_0", true, 14, 1.0f}, Bck1{"Bck_1", true, 15, 1.0f};
const Param Bck2{"Bck_2", true, 16, 1.0f};
const Param Shape1{"Shape1", false, 17, 0.002f}, X{"X", false, 15, 0.0002f};
const Param Y{"Y", false, 16, 0.002f}, LorStr{"LorStr", false, 33, 0.002f};
const Param S_L{"S_L", false, 41, 5.0e-5f};
const Param U_R{"U-Rght", false, 46, 0.001f}, V_R{"V-Rght", false, 47, 0.001f};
const Param W_R{"W-Rght", false, 48, 0.001f}, Eta_R{"EtaRght0", false, 49, 0.002f};
const Param X_R{"X-Rght", false, 50, 0.0002f};
const Param X_PVII{"X", false, 15, 0.01f};
// Code 4: the low-angle side peak's weight D_L tan theta.
const Param D_L_Weight{"D_L", false, 42, 0.002f};
// The axial-divergence profile is kinked in S/L and D/L where a quadrature angle crosses the
// peak: its own derivatives agree with differences to 6e-3 of the profile's scale.
const Param S_L_Axial{"S_L", false, 41, 5.0e-5f, 1.0e-2},
    D_L_Axial{"D_L", false, 42, 5.0e-5f, 1.0e-2};

// Slots whose multipliers are not 1: a width halved by a reset, another tied with -2, a global
// slot halved. The derivative by the parameter is the multiplier times that by the value.
const Param X_Halved{"X", false, 15, 0.0002f, 0.0, 0, 0, 0.5f};
const Param Y_Doubled{"Y", false, 16, 0.002f, 0.0, 0, 0, -2.0f};
const Param Zero_Halved{"Zero", true, 1, 0.001f, 0.0, 0, 0, 0.5f};

std::vector<Param> common() {
    return {Scale, Cell_A, U,     V,      W,       GauSiz,  Asy1, Asy2, Asy3, Asy4,
            Zero,  SyCos,  SySin, PhZero, PhSyCos, PhSySin, Bck0, Bck1, Bck2};
}
std::vector<Param> with(std::vector<Param> v, std::initializer_list<Param> more) {
    v.insert(v.end(), more);
    return v;
}

TEST_F(Profile_CW, DerivativesOfEveryProfileCodeAgreeWithCentralDifferences) {
    struct Case {
        int code;
        std::vector<Param> params;
    };
    const std::vector<Case> cases = {
        {0, common()},
        {1, common()},
        {2, common()},
        {3, common()},
        {4, with(common(), {Shape1, X, Y, S_L, D_L_Weight})},
        {5, with(common(), {Shape1, X, LorStr})},
        {6, with(common(), {Shape1, X_PVII, Y})},
        {7, with(common(), {X, Y, S_L_Axial, D_L_Axial})},
        {11, with(common(), {Shape1, X, LorStr, U_R, V_R, W_R, Eta_R, X_R, S_L})},
        {12, with(common(), {Shape1, X, LorStr, S_L_Axial, D_L_Axial})},
        {7, {Scale, Cell_A, U, W, X_Halved, Y_Doubled, Zero_Halved, S_L_Axial}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile code " + std::to_string(c.code));
        Prepare(1, 700, 40, 60, 64);
        Check(c.code, c.params, 2.0e-3);
    }
}

// The numerical profile, two tabulated shapes on u = Delta/H from -2.5 to 2.5 by 0.25: a
// Gaussian of unit FWHM at 2theta = 15 and (1 - (u/2.5)^2)^4, twice as wide, at 50 degrees; the
// shape between them follows the peak position, and the position's derivatives carry that. The
// value is linear between the abscissae, so the points whose u of some reflection lies within
// 0.03 of an abscissa are left out of the comparison.
TEST_F(Profile_CW, DerivativesOfTheNumericalProfileAgreeWithCentralDifferences) {
    constexpr int nodes = 21;
    const auto node = [](int i) { return -2.5 + 0.25 * (i - 1); };
    const auto tables = [&] {
        auto& rc = Run_Controls;
        rc.Shape_Points = nodes;
        rc.Shape_Count = 2;
        rc.Shape_Values(1) = 15.0f, rc.Shape_Values(2) = 50.0f;
        for (int i = 1; i <= nodes; ++i) {
            const double u = node(i), x = u * u;
            rc.Shape_Abscissa(i) = static_cast<float>(u);
            rc.Shape_Table_1(i, 1) = static_cast<float>(0.93943727 * std::exp(-2.7725887 * x));
            rc.Shape_Table_1(i, 2) =
                static_cast<float>(std::pow(1.0 - x / 6.25, 4) / (2.5 * 256.0 / 315.0));
        }
        // Wide peaks (H about 0.5 degrees), so that the column term is not lost beside the
        // shape's own slope.
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        v(1, 3, 1) = 0.0f, v(1, 4, 1) = 0.0f, v(1, 5, 1) = 0.25f;
    };
    const std::vector<Param> params = {Scale, Cell_A, W, Zero, PhZero, SyCos, Asy1, Bck0};
    Make(8);
    tables();
    Refine(params);
    Prepare_Cycle();
    const auto analytic = Derivatives(static_cast<int>(params.size()));
    std::vector<bool> near_node(profile_test::Points + 1, false);
    int inside = 0;
    for (int i = 1; i <= profile_test::Points; ++i)
        for (int r = 1; r <= 5; ++r) {
            const auto& st = profile::CW_Slot(profile::Overlap_Slot(r));
            const double u = (Point_Arrays.TXV(i, 1) - st.T) / st.H;
            if (std::fabs(u) < 2.5) ++inside;
            for (int k = 1; k <= nodes; ++k)
                if (std::fabs(u - node(k)) < 0.03) near_node[i] = true;
        }
    ASSERT_GT(inside, 50);
    for (std::size_t k = 0; k < params.size(); ++k) {
        const Param& p = params[k];
        const auto fd = Central_Difference(p);
        double worst = 0.0, largest = 0.0;
        for (int i = 1; i <= profile_test::Points; ++i) {
            largest = std::max(largest, std::fabs(fd[i]));
            if (!near_node[i]) worst = std::max(worst, std::fabs(fd[i] - analytic[k + 1][i]));
        }
        EXPECT_GT(largest, 0.0) << p.name;
        EXPECT_LE(worst, 2.0e-3 * largest + 1e-6)
            << p.name << ": worst " << worst << " of " << largest;
    }
}

// Twelve pseudo-Voigt reflections reach every point (more than one block of eight): with the
// asymmetry on all of them they share one layout of classes, which the point sums parameter by
// parameter; with the asymmetry limit between them they do not, and the point takes them one by
// one. Both against central differences.
TEST_F(Profile_CW, DerivativesOfManyOverlappingReflectionsAgreeWithCentralDifferences) {
    const int hkl[12][3] = {{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}, {3, 0, 0}, {3, 1, 0},
                            {3, 1, 1}, {2, 2, 2}, {3, 2, 0}, {3, 2, 1}, {4, 0, 0}, {4, 1, 0}};
    // The peaks are narrower than the table's: steps that keep the differences' curvature small.
    std::vector<Param> narrow = with(common(), {Shape1, X, LorStr});
    for (Param& p : narrow)
        if (p.slot == 6 && !p.global)
            p.step = 1.0e-6f;
        else if ((p.slot == 3 && p.global) || (p.slot == 97 && !p.global))
            p.step = 3.0e-3f;
    for (const float limit : {90.0f, 33.0f}) {
        SCOPED_TRACE("asymmetry limit " + std::to_string(limit));
        Prepare(1, 700, 40, 60, 64);
        reflections_ = 12;
        const auto many = [&] {
            cycle_test::Set_Phase_Cell(1, 1, 9.0f, 9.0f, 9.0f, 90.0f, 90.0f, 90.0f);
            for (int j = 1; j <= 12; ++j) {
                const int* m = hkl[j - 1];
                Reflection_Arrays.IREFS(j, 1) = Pack_Reflection_Code(m[0], m[1], m[2], 1, 1);
                Reflection_Arrays.REFS(j, refs_column::profile::Intensity_Factor, 1) =
                    1.0f + 0.05f * j;
                Reflection_Arrays.FF(j, 1) = 150.0f + 40.0f * j;
            }
            Pattern_Block.Phase_Refl_Count(1, 1) = 12;
            Pattern_Block.AsyLim(1) = limit;
        };
        Check(5, narrow, 2.0e-3, many);
        reflections_ = 5;
    }
}

// The anisotropic models reach the profile through their coefficients: a quartic strain of
// the cubic Laue class, a quadratic size term and a polynomial shift.
TEST_F(Profile_CW, DerivativesOfTheAnisotropicModelsAgreeWithCentralDifferences) {
    // Steps that move the peaks by far more than the rounding of a position near 40 degrees; what
    // remains of that rounding, and the square root of the strain term in code 7, need 5e-3.
    const Param Strain1{"Strain_18", false, 18, 2.0e-3f}, Strain2{"Strain_19", false, 19, 2.0e-3f};
    const Param Size1{"Size_51", false, 51, 5.0e-4f}, Size4{"Size_54", false, 54, 5.0e-4f};
    const Param Shift1{"Shift_64", false, 64, 5.0e-3f}, Shift2{"Shift_65", false, 65, 5.0e-3f};
    const auto models = [] {
        auto& pf = Phase_Flags;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        pf.Str(1) = 1;
        pf.Strain_Model(1) = 14;
        pf.Laue(1) = 14;
        v(1, 18, 1) = 0.01f, v(1, 19, 1) = 0.004f;
        pf.Size_Model(1) = 30;
        v(1, 51, 1) = 0.002f, v(1, 52, 1) = 0.002f, v(1, 53, 1) = 0.002f, v(1, 54, 1) = 0.001f;
        pf.ModS(1) = 101;
        v(1, 64, 1) = 0.01f, v(1, 65, 1) = -0.005f;
    };
    for (int code : {5, 7, 11}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        std::vector<Param> params = {Strain1, Strain2, Shift1, Shift2, Cell_A, X};
        if (code == 7) params.insert(params.end(), {Size1, Size4, LorStr});
        Check(code, params, 5.0e-3, models);
    }
}

// The wavelength acts through the pattern's first wavelength.
class Reformed_CW : public Profile_CW {
  protected:
    float& Value(const Param& p) override {
        if (p.global && p.slot == 9) return Pattern_Block.Lambda(1, 1);
        return Profile_CW::Value(p);
    }
};

// The factors of a reflection that follow its Bragg angle are formed again in every cycle: the
// intensity factor of X-rays with a monochromator, (1 + Cthm cos^2 2theta) / (2 sin^2 theta
// cos theta) times the reflection's weight, and the instrumental widths of a resolution file, in
// U, V, W, X, Y, Z (Res 1) or tabulated with S/L and D/L by 2theta (Res 8). The derivatives by
// the cell and the wavelength carry their change on the general path and on both fast ones.
TEST_F(Reformed_CW, DerivativesThroughTheReformedFactorsAgreeWithCentralDifferences) {
    // A step that moves the peaks by far more than the rounding of their positions.
    const Param Lambda{"Lambda", true, 9, 2.0e-4f};
    const std::vector<Param> params = {Scale, Cell_A, Lambda, W, Zero};
    struct Case {
        int mode, code, res;
    };
    const Case cases[] = {{0, 5, 1}, {0, 7, 1}, {0, 7, 8},  {0, 12, 8},
                          {5, 5, 1}, {5, 7, 8}, {11, 7, 1}, {11, 7, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " code " + std::to_string(c.code) +
                     " Res " + std::to_string(c.res));
        Prepare(1, 700, 40, 60, 64);
        const auto factors = [&] {
            auto& pb = Pattern_Block;
            auto& ir = Instrument_Resolution;
            // What the fast paths have not: the phase's own zero and displacement terms.
            for (int slot : {95, 96, 97})
                Phase_Pattern_Params.Phase_Param_Values(1, slot, 1) = 0.0f;
            pb.Ph_Shift(1, 1) = 0;
            if (c.code == 5) Phase_Pattern_Params.Phase_Param_Values(1, 33, 1) = 0.0f;
            pb.Calculation_Mode(1) = c.mode;
            pb.Job(1) = 0;
            pb.Cthm(1) = 0.8f;
            for (int j = 1; j <= 5; ++j)
                Reflection_Arrays.Intensity_Weight(j, 1) = 1.0f + 0.1f * static_cast<float>(j);
            pb.Res(1) = c.res;
            if (c.res == 1) {
                ir.U_inst(1, 1) = 0.03f, ir.V_inst(1, 1) = -0.01f, ir.W_inst(1, 1) = 0.01f;
                ir.X_inst(1, 1) = 0.02f, ir.Y_inst(1, 1) = 0.01f, ir.Z_inst(1, 1) = 0.005f;
                return;
            }
            const float x[] = {10.0f, 30.0f, 50.0f}, hg[] = {0.10f, 0.15f, 0.25f};
            const float hl[] = {0.05f, 0.08f, 0.12f}, sl[] = {0.03f, 0.02f, 0.015f};
            const float dl[] = {0.02f, 0.015f, 0.01f};
            ir.Table_Points(1) = 3;
            for (int i = 1; i <= 3; ++i) {
                ir.Tab_X(i, 1) = x[i - 1], ir.Tab_HG(i, 1) = hg[i - 1], ir.Tab_HL(i, 1) = hl[i - 1];
                ir.Tab_SL(i, 1) = sl[i - 1], ir.Tab_DL(i, 1) = dl[i - 1];
            }
        };
        // The fast paths' widths take the Bragg angle's change partly (the nuclear path's
        // pseudo-Voigt peaks not at all): 5e-3, where a missing intensity factor would leave 2e-2.
        Check(c.code, params, c.mode == 0 ? 2.0e-3 : 5.0e-3, factors);
    }
}

}  // namespace

namespace {

using namespace engine;

class Peak_CW : public profile_test::Profile_CW {
  protected:
    int Point_Near(float x) {
        return static_cast<int>(std::lround((x - Pattern_Block.Thmin(1)) / Pattern_Block.Step(1))) +
               1;
    }
    void Point_Range(int i) {
        const int kr = Point_Arrays.KR(i, 1), maxr = Dimensions.MaxREFLX;
        Pattern_Block.First_Refl_At_Point(1) = kr % maxr;
        Pattern_Block.Last_Refl_At_Point(1) = (kr / maxr) % maxr;
    }
};

TEST_F(Peak_CW, NegativeSquaredGaussianWidthIsFixedWithItsMessage) {
    Make_Pattern(5);
    Phase_Pattern_Params.Phase_Param_Values(1, 5, 1) = -5.0f;
    int fg = 0, fl = 0;
    Calc_CW_Peak_Params(1, 1, fg, fl);
    EXPECT_EQ(fg, -1);
    EXPECT_EQ(fl, 0);
    EXPECT_EQ(Reflection_Arrays.HALFG(1, 1), 1.0e-10f);
    EXPECT_EQ(Reflection_Arrays.REFS(1, refs_column::profile::FWHM, 1), 1.0e-10f);
    const auto lines = Listing();
    ASSERT_FALSE(lines.empty());
    const std::string& l = lines.back();
    EXPECT_EQ(l.rfind(" => Square of FWHM(G) < 0 at 2theta: ", 0), 0u) << l;
    EXPECT_NE(l.find(" for phase no. "), std::string::npos);
    EXPECT_NE(l.find(" -> Fixing to HG=1.0e-10"), std::string::npos);
}

TEST_F(Peak_CW, ReflectionBeyondTheWavelengthLeavesItsValuesAndContributesNothing) {
    Make_Pattern(5);
    Prepare_Cycle();
    int fg = 0, fl = 0;
    const int i = Point_Near(Reflection_Arrays.REFS(4, refs_column::profile::Position, 1));
    Point_Range(i);
    Calc_CW_Profile(i, 1, Point_Arrays.TXV(i, 1));
    const float with = Point_Arrays.YC(i, 1);
    // 9 9 9 lies beyond 2 / lambda: its values stay, and its slot no longer offers the
    // reflection's old terms to the profile sum.
    auto& ra = Reflection_Arrays;
    ra.IREFS(4, 1) = Pack_Reflection_Code(9, 9, 9, 1, 1);
    ra.REFS(4, refs_column::profile::FWHM, 1) = 77.0f;
    ra.FF(4, 1) = 88.0f;
    Calc_CW_Peak_Params(4, 1, fg, fl);
    EXPECT_EQ(ra.REFS(4, refs_column::profile::FWHM, 1), 77.0f);
    EXPECT_EQ(ra.FF(4, 1), 88.0f);
    Calc_CW_Profile(i, 1, Point_Arrays.TXV(i, 1));
    EXPECT_GT(with, 100.0f);
    EXPECT_LT(Point_Arrays.YC(i, 1), 0.02f * with);
}

TEST_F(Peak_CW, TimeOfFlightShapesInAConstantWavelengthPatternStopTheRun) {
    for (int code : {9, 10, 13}) {
        Make_Pattern(5);
        Prepare_Cycle();
        Pattern_Block.Phase_Npr(1, 1) = code;
        int fg = 0, fl = 0;
        try {
            Run_CW_Pattern_Step(1, fg, fl);
            ADD_FAILURE() << "code " << code << " did not stop the run";
        } catch (const Run_Stop& stop) {
            EXPECT_STREQ(stop.what(), " Illegal profile function request");
        }
    }
}

// A phase of rigid groups takes its structure factors from the rigid-group routine: one free
// atom (a label without digits) of unit scattering at the origin of P 1 gives F^2 = 1 for every
// reflection.
TEST_F(Peak_CW, APhaseOfRigidGroupsTakesItsStructureFactorsFromTheGroups) {
    Make_Pattern(5);
    Prepare_Cycle();
    auto& pf = Phase_Flags;
    pf.Jbt(1) = 4;
    quarnel::Set_SpaceGroup("P 1", pf.Phase_SpaceGroup(1));
    pf.SF_Operator_Count(1) = 1;
    pf.Centric_Code(1) = 1;
    pf.Lattice_Factor(1) = 1.0f;
    pf.Lattice_Factor_Sq(1) = 1;
    pf.Nat(1) = 1;
    Atom_Arrays.Atom_Label(1) = "Fe";
    Atom_Arrays.Atom_Species(1, 1) = 0;
    Atom_Arrays.xl(1, atom_slot::Occ) = 1.0f;
    int fg = 0, fl = 0;
    ASSERT_NO_THROW(Run_CW_Pattern_Step(1, fg, fl));
    for (int j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(Reflection_Arrays.FF(j, 1), 1.0f) << j;
}

TEST_F(Peak_CW, LayerBroadeningOnlyOffTheLayerAxis) {
    Make_Pattern(5);
    auto& ra = Reflection_Arrays;
    int fg = 0, fl = 0;
    const auto hg2 = [&](int h, int k, int l) {
        ra.IREFS(1, 1) = Pack_Reflection_Code(h, k, l, 1, 1);
        Calc_CW_Peak_Params(1, 1, fg, fl);
        return double(ra.HALFG(1, 1)) * ra.HALFG(1, 1);
    };
    const double plain_010 = hg2(0, 1, 0), plain_110 = hg2(1, 1, 0);
    Phase_Flags.Layer_Kind(1) = 2;  // LAYER_B
    EXPECT_NEAR(hg2(0, 1, 0), plain_010, 1e-9);
    const double layered = hg2(1, 1, 0);
    // L = 360/pi lambda k b*^2 d / cos(theta) for 1 1 0 of the cubic cell a = 4.2.
    const double a = 4.2, lambda = 1.5406, d = a / std::sqrt(2.0);
    const double cos_t = std::cos(std::asin(lambda / (2.0 * d)));
    const double L = 114.59155 * lambda * (1.0 / (a * a)) * d / cos_t;
    EXPECT_NEAR(layered - plain_110, L * L, 1e-4 * L * L);
}

TEST_F(Peak_CW, SecondWavelengthTakesLambda2AndItsOwnWidths) {
    Make_Pattern(5);
    auto& ra = Reflection_Arrays;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    Pattern_Block.Ratio_Negative(1) = 1;
    v(1, 43, 1) = 0.0f, v(1, 44, 1) = 0.0f, v(1, 45, 1) = 0.09f;
    v(1, 34, 1) = 0.0f;
    ra.IREFS(2, 1) = Pack_Reflection_Code(1, 1, 0, 2, 1);
    int fg = 0, fl = 0;
    Calc_CW_Peak_Params(2, 1, fg, fl);
    const double d = 4.2 / std::sqrt(2.0);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::Position, 1),
                2.0 * std::asin(1.5444 / (2.0 * d)) * 57.29578, 2e-4);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::D_Spacing, 1), d, 1e-5);
    EXPECT_NEAR(ra.HALFG(2, 1), 0.3, 1e-6);
}

TEST_F(Peak_CW, PointAddsItsWeightedShareToTheNormalEquations) {
    Make_Pattern(7);
    Refine({Scale, U, Zero});
    Prepare_Cycle();
    const int i = Point_Near(Reflection_Arrays.REFS(2, refs_column::profile::Position, 1) + 0.05f);
    auto& pa = Point_Arrays;
    auto& P = Parameter_Arrays;
    for (int iwg : {0, 1, 2}) {
        Pattern_Block.Iwg(1) = iwg;
        Pattern_Block.VAR_RATIO(1) = 2.0f;
        pa.IWW(i, 1) = 4;
        pa.VAR(i, 1) = 30.0f;
        for (int a = 1; a <= 3; ++a) {
            P.VX(a) = 0.0f;
            for (int b = 1; b <= 3; ++b) P.RJAC(a, b) = 0.0f;
        }
        Calc_Cycle_Background(1);
        Point_Range(i);
        Calc_CW_Profile(i, 1, pa.TXV(i, 1));
        const double calc = pa.YC(i, 1) + Get_Point_Background(i, 1);
        double var = 30.0;
        if (iwg == 1) var = calc / 4.0 * 2.0;
        if (iwg == 2) var = 30.0 + std::pow(0.2 * (pa.Y(i, 1) + 2.0 * calc) / 3.0, 2);
        if (iwg == 1) {
            EXPECT_NEAR(pa.VAR(i, 1), var, 1e-4 * var);
        }
        const double r = pa.Y(i, 1) - calc;
        for (int a = 1; a <= 3; ++a) {
            EXPECT_NEAR(P.VX(a), r * P.DERIV(a) / var, 1e-4 * std::fabs(r * P.DERIV(a) / var));
            for (int b = a; b <= 3; ++b) {
                const double e = P.DERIV(a) * P.DERIV(b) / var;
                EXPECT_NEAR(P.RJAC(a, b), e, 1e-4 * std::fabs(e) + 1e-12) << iwg << a << b;
            }
            EXPECT_EQ(P.RJAC(3, 1), 0.0f);  // the upper triangle only
        }
    }
    // A point without variance has no weight and puts nothing into the equations.
    Pattern_Block.Iwg(1) = 0;
    pa.VAR(i, 1) = 0.0f;
    P.VX(1) = 0.0f;
    P.RJAC(1, 1) = 0.0f;
    Calc_CW_Profile(i, 1, pa.TXV(i, 1));
    EXPECT_EQ(P.VX(1), 0.0f);
    EXPECT_EQ(P.RJAC(1, 1), 0.0f);
}

}  // namespace

namespace {

using namespace engine;

TEST_F(Peak_CW, NegativeLorentzianWidthIsFixedWithItsMessage) {
    Make_Pattern(7);
    Phase_Pattern_Params.Phase_Param_Values(1, 16, 1) = -5.0f;  // Y
    int fg = 0, fl = 0;
    Calc_CW_Peak_Params(2, 1, fg, fl);
    EXPECT_EQ(fg, 0);
    EXPECT_EQ(fl, -1);
    EXPECT_EQ(Reflection_Arrays.HALFL(2, 1), 1.0e-10f);
    // The total width is then the Gaussian one.
    EXPECT_NEAR(Reflection_Arrays.REFS(2, refs_column::profile::FWHM, 1),
                Reflection_Arrays.HALFG(2, 1), 1e-6);
    const std::string l = Listing().back();
    EXPECT_EQ(l.rfind(" => Lorentzian FWHM < 0 at 2theta: ", 0), 0u) << l;
    EXPECT_NE(l.find(" -> Fixing to HL=1.0e-10"), std::string::npos);
}

// The fast nuclear path of calculation modes 1 and 5 computes the same pseudo-Voigt pattern.
TEST_F(Peak_CW, FastNuclearModeGivesTheSamePattern) {
    Make_Fast_Pattern(5);
    Prepare_Cycle();
    const auto ours = Pattern_In(0);
    const auto fast = Pattern_In(1);
    EXPECT_LT(Relative(fast, ours), 1e-4);
}

}  // namespace
