#include "engine/data/reflections_peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "crystal/cell_core.h"
#include "data_test_support.h"
#include "engine/data/reflections_generate.h"
#include "engine/storage/instrument_resolution.h"
#include "symmetry/symmetry_construct.h"

namespace engine {
namespace {

// A tetragonal phase (a = 4, c = 6) on a constant-wavelength pattern of lambda 1.5.
class PeakSetup : public data_test::Job_Test {
  protected:
    void SetUp() override {
        Job_Test::SetUp();
        auto& pb = Pattern_Block;
        pb.Uni(1) = 0;
        pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5f;
        pb.Lambda_Weights(1, 1) = 1.0f;
        Phase_Flags.Nph = 10;
        for (int p = 1; p <= 10; ++p) {
            quarnel::Setup_Cell_Metrics({{4.0f, 4.0f, 6.0f}}, {{90.0f, 90.0f, 90.0f}},
                                        Phase_Flags.Phase_Cell(p));
            pb.Phase_Npr(p, 1) = 7;
            // Gaussian width W alone (phase 1 of pattern 1 has other defaults).
            auto& v = Phase_Pattern_Params.Phase_Param_Values;
            v(p, 3, 1) = v(p, 4, 1) = v(p, 15, 1) = 0.0f;
            v(p, 5, 1) = 0.01f;
        }
    }
    // Entry `entry` for the reflection hkl of `phase`, wavelength j; false when it has no place.
    bool Set(int phase, int h, int k, int l, int entry = 1, int j = 1, int ivk = 0) {
        const Peak_Setup ps = Gather_Peak_Setup(1, phase, 0.0f, false);
        Listed_Reflection r;
        r.r = {{float(h), float(k), float(l)}};
        r.h = h, r.k = k, r.l = l, r.ivk = ivk, r.m = 4;
        r.s = 0.5f * std::sqrt(h * h / 16.0f + k * k / 16.0f + l * l / 36.0f);
        Peak_Position pos;
        if (!Reflection_Peak_Position(ps, r, j, entry, pos)) return false;
        Setup_Reflection_Peak(ps, r, j, pos, entry);
        return true;
    }
};

TEST_F(PeakSetup, PackedCodesLayersAndSpecialReflections) {
    auto& r = Reflection_Arrays;
    // Codes: indices + 128 in the low bytes, wavelength from bit 24, phase from bit 27; phases 9
    // to 16 negated with phase - 8.
    ASSERT_TRUE(Set(1, 1, -2, 3));
    EXPECT_EQ(r.IREFS(1, 1),
              (3 + 128) + 256 * (-2 + 128) + 65536 * (1 + 128) + (1 << 24) + (1 << 27));
    ASSERT_TRUE(Set(1, 1, -2, 3, 2, 2));
    EXPECT_EQ(r.IREFS(2, 1) - r.IREFS(1, 1), 1 << 24);
    ASSERT_TRUE(Set(9, 1, -2, 3, 3));
    EXPECT_EQ(r.IREFS(3, 1),
              -((3 + 128) + 256 * (-2 + 128) + 65536 * (1 + 128) + (1 << 24) + (1 << 27)));
    EXPECT_EQ(r.MLT(1, 1), 4);

    // A stack along c of order 3: (0 0 6) takes the factor 3, (0 0 4) none, and reflections on
    // the stacking axis are not broadened by it.
    Phase_Flags.Layer_Kind(2) = 3;
    Phase_Flags.Layer_Order(2) = 3;
    ASSERT_TRUE(Set(1, 0, 0, 6, 4));
    ASSERT_TRUE(Set(2, 0, 0, 6, 5));
    ASSERT_TRUE(Set(2, 0, 0, 4, 6));
    ASSERT_TRUE(Set(1, 0, 0, 4, 7));
    EXPECT_FLOAT_EQ(r.REFS(5, refs_column::profile::Intensity_Factor, 1),
                    3.0f * r.REFS(4, refs_column::profile::Intensity_Factor, 1));
    EXPECT_FLOAT_EQ(r.REFS(6, refs_column::profile::Intensity_Factor, 1),
                    r.REFS(7, refs_column::profile::Intensity_Factor, 1));
    EXPECT_FLOAT_EQ(r.HALFG(5, 1), r.HALFG(4, 1));
    ASSERT_TRUE(Set(2, 1, 0, 1, 8));
    ASSERT_TRUE(Set(1, 1, 0, 1, 9));
    EXPECT_GT(r.HALFG(8, 1), r.HALFG(9, 1));  // off the axis: layer broadening

    // The second special reflection of phase 3, after 2 special reflections of phases 1 and 2.
    auto& pb = Pattern_Block;
    pb.Nsp_Ref(1, 1) = 1;
    pb.Nsp_Ref(2, 1) = 1;
    pb.Nsp_Ref(3, 1) = 2;
    Phase_Flags.Special_Ref_Slot_Base(3) = 400;
    const int rows[2][4] = {{1, 1, 0, 0}, {2, 0, 1, 0}};
    for (int i = 1; i <= 2; ++i) {
        for (int c = 1; c <= 4; ++c) pb.Special_Reflection_Table(c, i, 3, 1) = rows[i - 1][c - 1];
    }
    ASSERT_TRUE(Set(3, 2, 0, 1, 10));
    EXPECT_TRUE(r.SPEC_REF(10, 1));
    EXPECT_EQ(r.ICOD(10, 1), 5 * 1 + 5 * 2 + 400 + 1);
    ASSERT_TRUE(Set(3, 2, 0, 2, 11));
    EXPECT_FALSE(r.SPEC_REF(11, 1));
    EXPECT_EQ(r.ICOD(11, 1), 0);
}

TEST_F(PeakSetup, WidthsPositionsAndFixedLorentzianWidth) {
    auto& r = Reflection_Arrays;
    // Without a resolution file the instrumental terms stay 0; Gaussian width W only.
    ASSERT_TRUE(Set(1, 1, 1, 0));
    EXPECT_EQ(r.GGI(1, 1), 0.0f);
    EXPECT_EQ(r.CCI(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(r.HALFG(1, 1), 0.1f);
    const float s = 0.5f * std::sqrt(2.0f / 16.0f);
    const float tt = 2.0f * std::asin(1.5f * s) * 180.0f / 3.14159265f;
    EXPECT_NEAR(r.REFS(1, refs_column::profile::Position, 1), tt, 1.0e-4f);
    // Until the first cycle a constant-wavelength entry holds sin^2 theta in the d column.
    EXPECT_NEAR(r.REFS(1, refs_column::profile::D_Spacing, 1), 1.5f * 1.5f * s * s, 1.0e-7f);
    // A Lorentzian width that comes out negative is fixed to 1.0e-10, and the listing says so.
    Phase_Pattern_Params.Phase_Param_Values(1, 16, 1) = -0.05f;
    ASSERT_TRUE(Set(1, 1, 1, 0, 2));
    EXPECT_FLOAT_EQ(r.HALFL(2, 1), 1.0e-10f);
    EXPECT_TRUE(std::isfinite(r.REFS(2, refs_column::profile::FWHM, 1)));
    EXPECT_NEAR(r.REFS(2, refs_column::profile::FWHM, 1), 0.1f, 1.0e-6f);
    const std::vector<std::string> lines = listing.lines();
    ASSERT_EQ(lines.size(), 1u);
    // (a,f8.3,a,i4,a)
    char angle[16];
    std::snprintf(angle, sizeof angle, "%8.3f", r.REFS(2, refs_column::profile::Position, 1));
    EXPECT_EQ(lines[0], std::string(" => Lorentzian FWHM <0 at 2theta: ") + angle +
                            " for phase no.    1  Fixing to HL=1.0e-10");
    // A wavelength that cannot reach the reflection gives no place.
    EXPECT_FALSE(Set(1, 8, 0, 0, 3));
}

TEST_F(PeakSetup, TimeOfFlightWithThermalNeutrons) {
    auto& pb = Pattern_Block;
    pb.Uni(1) = 1;
    pb.Npr(1) = 10;
    pb.Phase_Npr(1, 1) = 10;
    pb.Dtt1_Total(1) = 5000.0f;
    pb.Dtt1t_Total(1) = 5100.0f;
    pb.Dtt2t_Total(1) = 40.0f;
    Global_Params.Global_Param_Values(1, 1) = 7.0f;  // Zero
    Global_Params.Global_Param_Values(4, 1) = 3.0f;  // Ztherm
    // A crossover near 1/d, so that both regimes weigh in.
    Global_Params.Global_Param_Values(7, 1) = 0.4f;  // Xcross
    Global_Params.Global_Param_Values(8, 1) = 6.0f;  // Wcross
    const Peak_Setup ps = Gather_Peak_Setup(1, 1, 0.0f, false);
    Listed_Reflection refl;
    refl.r = {{1.0f, 1.0f, 0.0f}};
    refl.h = refl.k = 1;
    refl.s = 0.5f * std::sqrt(2.0f / 16.0f);
    Peak_Position pos;
    ASSERT_TRUE(Reflection_Peak_Position(ps, refl, 1, 1, pos));
    const double d = 1.0 / (2.0 * refl.s);
    const double ne = 0.5 * std::erfc((0.4 - 1.0 / d) * 6.0);
    // The zero lies inside t, weighted by the epithermal fraction; z is 0.
    EXPECT_NEAR(pos.thermal_weight, ne, 1.0e-6);
    EXPECT_NEAR(pos.t, ne * (5000.0 * d + 7.0) + (1.0 - ne) * (5100.0 * d + 3.0 - 40.0 / d), 0.02);
    EXPECT_NEAR(pos.P, pos.t, 1.0e-3f);
}

// A magnetic phase with one propagation vector and Irf -1: k itself, then hkl + k and -hkl + k
// for each generated hkl, no fundamental reflections, each vector once.
TEST_F(PeakSetup, MagneticSatellitesOfOneVector) {
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    Allocate(2001, 2000);
    PeakSetup::SetUp();
    Allocate(2001, 2000);
    pf.Nph = 1;
    quarnel::Setup_Cell_Metrics({{4.0f, 4.0f, 6.0f}}, {{90.0f, 90.0f, 90.0f}}, pf.Phase_Cell(1));
    quarnel::Set_SpaceGroup("P 4/m m m", pf.Phase_SpaceGroup(1));
    pf.Jbt(1) = 1;
    pf.Nvk(1) = 1;
    pf.Nvk_Sign(1) = "N";
    pf.Kvec_Values(1, 3, 1) = 0.5f;  // k = (0, 0, 1/2)
    pb.Irf(1, 1) = -1;
    pb.Uni(1) = 0;
    pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5f;
    pb.Thmin(1) = 5.0f;
    pb.Thmax(1) = 45.0f;
    pb.NPTS(1) = 2001;
    for (int i = 1; i <= 2001; ++i) Point_Arrays.TXV(i, 1) = 5.0f + 0.02f * (i - 1);
    pb.Phase_Npr(1, 1) = 7;
    Phase_Pattern_Params.Phase_Param_Values(1, 5, 1) = 0.01f;
    Phase_Pattern_Params.Phase_Param_Values(1, 15, 1) = 0.0f;
    Generate_Reflections(1, Dimensions.MaxREFLX, 1);
    const int count = pb.Phase_Refl_Count(1, 1);
    ASSERT_GT(count, 5);
    const auto& r = Reflection_Arrays;
    std::set<std::tuple<int, int, int>> vectors;  // 2 x the scattering vector
    bool origin = false;
    for (int i = 1; i <= count; ++i) {
        const int c = r.IREFS(i, 1);
        const int h = ((c >> 16) & 255) - 128, k = ((c >> 8) & 255) - 128, l = (c & 255) - 128;
        EXPECT_EQ(r.IHKL(i, 1), 1);  // every entry is a satellite
        if (h == 0 && k == 0 && l == 0) {
            origin = true;
            EXPECT_EQ(r.MLT(i, 1), 2);
        }
        // h + k and its opposite are the same reflection: each is kept once.
        const auto v = std::make_tuple(2 * h, 2 * k, 2 * l + 1);
        const auto minus = std::make_tuple(-2 * h, -2 * k, -2 * l - 1);
        EXPECT_TRUE(vectors.insert(v).second) << h << k << l;
        EXPECT_EQ(vectors.count(minus), 0u) << h << k << l;
    }
    EXPECT_TRUE(origin);
}

}  // namespace
}  // namespace engine
