// The set files of a Laue pattern, the assignment of their observations to unique reflections
// with the wavelength histogram, and the correction factor of one observation, on small
// fixtures counted and worked out by hand.

#include "engine/intensities/laue_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/storage/data_model.h"
#include "laue_job.h"
#include "numerics/runtime_format.h"
#include "support/unit_multipliers.h"

namespace {

using namespace engine;
using laue_test::Obs;
using laue_test::Replace_All;

// Three hand-made sets (wavelength window 0.8 to 3.2): set 1 with comments, a forbidden
// reflection with sigma 0, the two ends of the window and one beyond it; set 2 with ten reals
// a line (the tenth not read without "multiphase") and a Friedel mate; set 3 with a reflection
// far beyond the generated range, then the terminator and a line after it.
std::vector<std::string> Hand_Sets() {
    return {"set 1\n! a comment\n" + Obs(1, 0, 1, 100, 5, 30, 1.2) + "# another\n" +
                Obs(0, 0, 1, 50, 0, 0, 1.0) + Obs(2, 0, 0, 80, 4, 0, 0.8) +
                Obs(0, 2, 0, 60, 3, 0, 3.2) + Obs(1, 1, 0, 40, 2, 0, 3.5),
            "set 2\n" + Obs(-1, 0, -1, 120, 6, 0, 1.5, "  7.0") + Obs(1, 0, 1, 90, 3, 0, 2.0),
            "set 3\n" + Obs(1, 1, 1, 30, 1, 0, 1.7) + Obs(9, 9, 9, 10, 1, 0, 2.5) +
                "   0   0   0\n" + Obs(2, 2, 2, 10, 1, 0, 2.0)};
}

class Laue_Sets : public laue_test::Laue_Job {
  protected:
    std::string Hand_Run(const std::string& zid = True_Zid()) { return Run(zid, Hand_Sets()); }
    // The observation slots from the first read down.
    static int Slot(int m) { return Dimensions.MaxREFLX - m + 1; }
};

TEST_F(Laue_Sets, ReaderStoresEveryLineWithItsSetCodeAndWindow) {
    ASSERT_EQ(Hand_Run(), "") << console.text();
    const auto& ra = Reflection_Arrays;
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 9);
    const struct {
        int h, k, l, code;
        float F, sigma, lambda;
    } expected[] = {
        {1, 0, 1, 1, 100, 5, 1.2f}, {0, 0, 1, 0, 50, 2, 1.0f}, {2, 0, 0, 1, 80, 4, 0.8f},
        {0, 2, 0, 1, 60, 3, 3.2f},  {1, 1, 0, 0, 40, 2, 3.5f}, {-1, 0, -1, 2, 120, 6, 1.5f},
        {1, 0, 1, 2, 90, 3, 2.0f},  {1, 1, 1, 3, 30, 1, 1.7f}, {9, 9, 9, 3, 10, 1, 2.5f},
    };
    for (int m = 1; m <= 9; ++m) {
        const auto& e = expected[m - 1];
        const int i = Slot(m);
        int h = 0, k = 0, l = 0;
        Unpack_Integrated_Code(ra.IREFS(i, 1), h, k, l);
        EXPECT_EQ(std::vector<int>({h, k, l}), std::vector<int>({e.h, e.k, e.l})) << m;
        EXPECT_EQ(ra.ICOD(i, 1), e.code) << m;
        EXPECT_EQ(ra.FOBS(i, 1), e.F) << m;
        EXPECT_EQ(ra.SIGM(i, 1), e.sigma) << m;
        EXPECT_FLOAT_EQ(ra.REFS(i, refs_column::set::Wavelength, 1), e.lambda) << m;
        const double d = laue_test::D_Spacing(e.h, e.k, e.l);
        EXPECT_NEAR(ra.REFS(i, refs_column::set::Sin_Theta_Lambda, 1), 0.5 / d, 1e-5) << m;
        EXPECT_NEAR(ra.REFS(i, refs_column::set::Inv_Sin2_Theta, 1),
                    4 * (d / e.lambda) * (d / e.lambda), 1e-3)
            << m;
    }
    EXPECT_EQ(ra.BETI(Slot(1), 1), 30.0f);
    // Observed: every line with a code and I >= 0 x sigma.
    EXPECT_EQ(Int_Data(1, 1).Nobs_Int, 7);
    EXPECT_NEAR(Int_Data(1, 1).SumF2, 100 + 80 + 60 + 120 + 90 + 30 + 10, 1e-3);
    const std::string listing = console_test::Read_File("laue.out");
    // The listing shows the sigma as read.
    EXPECT_NE(listing.find(" -> Reflection: (   0   0   1) with intensity:       50.00(        "
                           "0.00)  of set  1 is forbidden (excluded)"),
              std::string::npos);
    EXPECT_NE(listing.find(" -> Reflection: (   1   1   0) with intensity:       40.00(        "
                           "2.00)  of set  1 is excluded\n    because it is outside then "
                           "considered wavelength range. Observed Lambda = 3.50000"),
              std::string::npos);
}

TEST_F(Laue_Sets, AssignmentCountsAndHistogramEqualHandCounts) {
    ASSERT_EQ(Hand_Run(), "") << console.text();
    // The unique reflections of P 21 21 21 up to sin(theta)/lambda 0.46, counted here: h, k,
    // l >= 0 without 0 0 0 and the absences h00, 0k0, 00l with an odd index.
    int unique = 0;
    for (int h = 0; h <= 10; ++h)
        for (int k = 0; k <= 10; ++k)
            for (int l = 0; l <= 10; ++l) {
                if (h + k + l == 0 || 0.5 / laue_test::D_Spacing(h, k, l) > 0.46) continue;
                if ((k == 0 && l == 0 && h % 2) || (h == 0 && l == 0 && k % 2) ||
                    (h == 0 && k == 0 && l % 2))
                    continue;
                ++unique;
            }
    EXPECT_EQ(Set_Unique(1).Count, unique);
    // Assigned: all but 0 0 1 (absent, no row) and 9 9 9 (beyond the rows); 1 0 1 in sets 1
    // and 2 and its Friedel mate share one row: five rows measured.
    EXPECT_NE(console.text().find(" => Unasigned    reflections:     2"), std::string::npos);
    EXPECT_NE(console.text().find(" => Asigned      reflections:     7"), std::string::npos);
    EXPECT_NE(console.text().find(" => Non measured reflections: " +
                                  quarnel::runtime::Format_Text("(i5)", unique - 5)),
              std::string::npos);
    EXPECT_EQ(Set_Assigned_Row(Slot(1), 1), Set_Assigned_Row(Slot(6), 1));
    EXPECT_EQ(Set_Assigned_Row(Slot(1), 1), Set_Assigned_Row(Slot(7), 1));
    EXPECT_NE(Set_Assigned_Row(Slot(1), 1), 0);
    EXPECT_EQ(Set_Assigned_Row(Slot(2), 1), 0);
    EXPECT_EQ(Set_Assigned_Row(Slot(9), 1), 0);
    EXPECT_EQ(Point_Arrays.KR(Slot(1), 1), Set_Assigned_Row(Slot(1), 1));
    // Bins by (lambda - 0.8) x 99 / 2.4: 1.2 -> 17, 1.0 -> 9, 0.8 -> 1, 3.2 and 3.5 -> 100,
    // 1.5 -> 29, 2.0 -> 50, 1.7 -> 38, 2.5 -> 71.
    std::istringstream file(console_test::Read_File("exp_wavelength_histogram.dat"));
    std::string head;
    std::getline(file, head);
    EXPECT_EQ(head, "     0.80000     0.02424     3.20000  !  Histogram of observed wavelengths");
    std::vector<int> bins;
    for (int c; file >> c;) bins.push_back(c);
    ASSERT_EQ(bins.size(), 100u);
    std::vector<int> expected(100, 0);
    for (int b : {1, 9, 17, 29, 38, 50, 71}) expected[b - 1] = 1;
    expected[99] = 2;
    EXPECT_EQ(bins, expected);
}

// A line of text ends its set; one that begins as a reflection and holds a word where a number
// stands stops the run.
TEST_F(Laue_Sets, UnreadableLinesEndTheirSetNamingFileAndLine) {
    std::vector<std::string> sets = Hand_Sets();
    sets[0] =
        "set 1\n" + Obs(1, 0, 1, 100, 5, 30, 1.2) + "end of set 1\n" + Obs(2, 0, 0, 80, 4, 0, 0.8);
    ASSERT_EQ(Run(True_Zid(), sets), "") << console.text();
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 1 + 2 + 2);
    EXPECT_NE(console.text().find("Reading of set1.dat ends at the unreadable line 3"),
              std::string::npos);
    sets[0] = "set 1\n" + Obs(1, 0, 1, 100, 5, 30, 1.2) + "   1   0   x  bad\n";
    EXPECT_EQ(Run(True_Zid(), sets),
              " The word x in line 3 of set1.dat is not a number: 1   0   x  bad");
    EXPECT_NE(console.text().find(" => File: set1.dat, line 3"), std::string::npos);
}

TEST_F(Laue_Sets, MoreObservationsThanTheArraysHoldStopNamingFileAndLine) {
    console_test::Write_File("marlinde.dim",
                             "MaxPOINT = 20000 !\nMaxREFLX = 6 !\nMaxPARAM = 50 !\n");
    const std::string stop = Hand_Run();
    EXPECT_EQ(stop, " Too many reflections");
    EXPECT_NE(console.text().find(" => File: set2.dat, line 3"), std::string::npos);
}

TEST_F(Laue_Sets, AMissingSetFileIsNamed) {
    console_test::Write_File("laue.zid", True_Zid());
    console_test::Write_File("set1.dat", Hand_Sets()[0]);
    console_test::Write_File("set2.dat", Hand_Sets()[1]);
    Run_File_Names(0) = Run_File_Names(1) = "laue";
    Engine_Error = false;
    try {
        Run_Job(0);
    } catch (const Run_Stop&) {
    }
    EXPECT_NE(console.text().find("set3.dat does not exist"), std::string::npos) << console.text();
}

// ---------------------------------------------------------------------------------------------
// Correction factor: observation 1 (1 0 1, lambda 1.2, beta 30) of the hand job.

class Laue_Correction : public Laue_Sets {
  protected:
    void SetUp() override {
        ASSERT_EQ(Hand_Run(), "") << console.text();
        engine_test::Set_Unit_Multipliers();
        auto& pb = Pattern_Block;
        // A pattern of Laue photographs (an absorption model that adds no factor) unless a
        // test says otherwise.
        pb.Inc_Spect(1) = pb.Det_Eff(1) = 0;
        pb.Abs_Model(1) = 1;
        for (auto& e : Set_Corrections().Entries) e = Set_Correction_Entry{};
        Phase_Flags.Ext_Model(1) = 0;
        for (int s = 1; s <= NGL; ++s) {
            Global_Params.Global_Param_Values(s, 1) = 0.0f;
            Global_Params.Global_Param_Numbers(s, 1) = 0;
        }
        for (int s = 1; s <= MPAR; ++s) Phase_Pattern_Params.Phase_Param_Numbers(1, s, 1) = 0;
        Extinction_Warning = false;
    }
    static int i() { return Slot(1); }
    static constexpr float F2 = 40.0f;
    // CORR of observation 1 at wavelength lambda.
    float Corr(float lambda = 1.2f, float F = F2) {
        const quarnel::Vec3 H{{1.0f, 0.0f, 1.0f}};
        const float s = Reflection_Arrays.REFS(i(), refs_column::set::Sin_Theta_Lambda, 1);
        for (int k = 1; k <= 40; ++k) Parameter_Arrays.DERIV(k) = 0.0f;
        last_slope = Calc_Laue_Extinction(1, i(), 1, H, s, lambda, F, 1);
        return Reflection_Arrays.CORR(i(), 1);
    }
    float last_slope = 0.0f;
};

TEST_F(Laue_Correction, MonochromaticSetsGiveTheExtinctionAlone) {
    Pattern_Block.Abs_Model(1) = 0;
    Phase_Flags.Ext_Model(1) = 1;
    Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Ext1, 1) = 0.1f;
    const double s = 0.5 / laue_test::D_Spacing(1, 0, 1), st = s * 1.2;
    const double E = 0.001 * F2 * 1.2 * 1.2 * 1.2 / std::sin(2 * std::asin(st));
    EXPECT_NEAR(Corr(), 1 / std::sqrt(1 + 0.1 * E), 1e-6);
    const Set_Correction_Entry& e = Set_Corrections().Entries[0];
    EXPECT_NEAR(e.Extinction, 1 / std::sqrt(1 + 0.1 * E), 1e-6);
    EXPECT_EQ(e.Flux, 1.0f);
    EXPECT_EQ(e.Efficiency, 1.0f);
    EXPECT_EQ(std::vector<int>({e.h, e.k, e.l}), std::vector<int>({0, 0, 0}));
    // A negative coefficient is computed with 1e-5 and left so.
    Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Ext1, 1) = -0.2f;
    EXPECT_NEAR(Corr(), 1 / std::sqrt(1 + 1e-5 * E), 1e-6);
    EXPECT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Ext1, 1), 1.0e-5f);
}

TEST_F(Laue_Correction, ObliquityAtSixtyDegreesDoublesTheCorrection) {
    const float base = Reflection_Arrays.REFS(i(), refs_column::set::Inv_Sin2_Theta, 1);
    Reflection_Arrays.BETI(i(), 1) = 0.0f;
    EXPECT_NEAR(Corr(), base, 1e-5f * base);
    Reflection_Arrays.BETI(i(), 1) = 60.0f;
    EXPECT_NEAR(Corr(), 2 * base, 2e-5f * base);
    EXPECT_NEAR(Set_Corrections().Entries[0].Efficiency, 2.0f, 1e-5f);
    EXPECT_EQ(Set_Corrections().Entries[0].h, 1);
}

TEST_F(Laue_Correction, ChebyshevSpectrumIsOneAtTheNormalWavelength) {
    auto& pb = Pattern_Block;
    pb.Inc_Spect(1) = 1;
    pb.Det_Eff(1) = 2;  // no efficiency
    pb.Lambda_min(1) = 0.8f;
    pb.Lambda_max(1) = 3.2f;
    pb.Lambda_norm(1) = 1.5f;
    for (int j = 1; j <= 3; ++j) Global_Params.Global_Param_Values(Laue_Flux_Slot(j), 1) = 0.3f * j;
    const float base = Reflection_Arrays.REFS(i(), refs_column::set::Inv_Sin2_Theta, 1);
    EXPECT_NEAR(Corr(1.5f), base, 1e-5f * base);
    // T_2(x) = 2 x^2 - 1, less its value at the normal wavelength.
    for (float lambda : {0.8f, 1.1f, 2.0f, 3.2f}) {
        const double x = 2 * (lambda - 2.0) / 2.4, x0 = 2 * (1.5 - 2.0) / 2.4;
        EXPECT_NEAR(Laue_Chebyshev_Term(1, 2, lambda), (2 * x * x - 1) - (2 * x0 * x0 - 1), 1e-6);
        EXPECT_NEAR(Laue_Chebyshev_Term(1, 1, lambda), x - x0, 1e-6);
    }
    // Only the leading coefficients count: with c1 = 0 no term is used.
    Global_Params.Global_Param_Values(Laue_Flux_Slot(1), 1) = 0.0f;
    EXPECT_NEAR(Corr(2.5f), base, 1e-5f * base);
    EXPECT_FALSE(Extinction_Warning);
}

TEST_F(Laue_Correction, TabulatedSpectrumEndPointsAndBeyond) {
    auto& pb = Pattern_Block;
    pb.Inc_Spect(1) = 5;
    pb.Det_Eff(1) = 2;
    const float x[5] = {0.8f, 1.2f, 1.6f, 2.0f, 2.4f}, y[5] = {0.5f, 0.9f, 1.3f, 1.1f, 0.7f};
    for (int k = 1; k <= 5; ++k) {
        pb.Bkg_Pos(k, 1) = x[k - 1];
        Global_Params.Global_Param_Values(Laue_Flux_Slot(k), 1) = y[k - 1];
    }
    const float base = Reflection_Arrays.REFS(i(), refs_column::set::Inv_Sin2_Theta, 1);
    EXPECT_NEAR(Corr(0.8f) / base, 0.5f, 1e-5f);
    EXPECT_NEAR(Corr(2.4f) / base, 0.7f, 1e-5f);
    EXPECT_NEAR(Corr(1.4f) / base, 1.1f, 1e-5f);
    EXPECT_FALSE(Extinction_Warning);
    EXPECT_NEAR(Corr(2.41f) / base, 1.0f, 1e-5f);
    EXPECT_TRUE(Extinction_Warning);
}

TEST_F(Laue_Correction, OutsideTheChebyshevRangeAndAtNinetyDegreesDefinedWithAWarning) {
    auto& pb = Pattern_Block;
    pb.Inc_Spect(1) = 1;
    pb.Det_Eff(1) = 1;
    pb.Lambda_min(1) = 0.8f;
    pb.Lambda_max(1) = 3.2f;
    pb.Lambda_norm(1) = 1.5f;
    Global_Params.Global_Param_Values(Laue_Flux_Slot(1), 1) = 0.4f;
    Global_Params.Global_Param_Values(Laue_DEff_Slot(1), 1) = 0.2f;
    const float at_end = Corr(3.2f);
    const float beyond = Corr(3.6f);
    EXPECT_TRUE(std::isfinite(beyond));
    // Taken at the end of the range (the base factor is the observation's own).
    EXPECT_NEAR(beyond / at_end, 1.0, 1e-5);
    EXPECT_TRUE(Extinction_Warning);
    Extinction_Warning = false;
    Reflection_Arrays.BETI(i(), 1) = 90.0f;
    pb.Inc_Spect(1) = 0;
    const float c = Corr(1.2f);
    EXPECT_TRUE(std::isfinite(c));
    EXPECT_NEAR(c, Reflection_Arrays.REFS(i(), refs_column::set::Inv_Sin2_Theta, 1), 1e-5f * c);
    EXPECT_TRUE(Extinction_Warning);
    Write_Message(Extinction_Warning_Text);
    EXPECT_NE(console.text().find("Detector angle of 90 degrees"), std::string::npos);
}

TEST_F(Laue_Correction, RelativeDerivativesEqualCentralDifferences) {
    auto& pb = Pattern_Block;
    pb.Lambda_min(1) = 0.8f;
    pb.Lambda_max(1) = 3.2f;
    pb.Lambda_norm(1) = 1.5f;
    auto& G = Global_Params;
    auto& P = Phase_Pattern_Params;
    struct Case {
        const char* name;
        std::function<void()> set_up;
        std::function<float&()> value;
        int number;
    };
    const auto flux = [&](int j) -> float& { return G.Global_Param_Values(Laue_Flux_Slot(j), 1); };
    const auto eff = [&](int j) -> float& { return G.Global_Param_Values(Laue_DEff_Slot(j), 1); };
    const auto ext = [&](int e) -> float& {
        return P.Phase_Param_Values(1, phase_slot::Ext1 + e, 1);
    };
    const auto chebyshev = [&] {
        pb.Inc_Spect(1) = 1;
        pb.Det_Eff(1) = 1;
        Phase_Flags.Ext_Model(1) = 1;
        flux(1) = 0.4f, flux(2) = -0.2f, flux(3) = 0.1f;
        eff(1) = 0.1f, eff(2) = 0.05f;
        ext(0) = 0.08f;
        G.Global_Param_Numbers(Laue_Flux_Slot(1), 1) = 1;
        G.Global_Param_Numbers(Laue_Flux_Slot(3), 1) = 2;
        G.Global_Param_Numbers(Laue_DEff_Slot(2), 1) = 3;
        P.Phase_Param_Numbers(1, phase_slot::Ext1, 1) = 4;
    };
    const auto histogram = [&] {
        pb.Inc_Spect(1) = 4;
        pb.Det_Eff(1) = 0;
        Phase_Flags.Ext_Model(1) = 4;
        const float x[4] = {0.8f, 1.0f, 1.4f, 2.0f}, y[4] = {0.5f, 0.9f, 1.3f, 1.1f};
        for (int k = 1; k <= 4; ++k) {
            pb.Bkg_Pos(k, 1) = x[k - 1];
            flux(k) = y[k - 1];
            G.Global_Param_Numbers(Laue_Flux_Slot(k), 1) = k;
        }
        for (int e = 0; e < 6; ++e) {
            ext(e) = 0.02f * (e + 1);
            P.Phase_Param_Numbers(1, phase_slot::Ext1 + e, 1) = 5 + e;
        }
    };
    std::vector<Case> cases = {
        {"flux_1", chebyshev, [&]() -> float& { return flux(1); }, 1},
        {"flux_3", chebyshev, [&]() -> float& { return flux(3); }, 2},
        {"eff_2", chebyshev, [&]() -> float& { return eff(2); }, 3},
        {"Ext1", chebyshev, [&]() -> float& { return ext(0); }, 4},
    };
    for (int k = 2; k <= 3; ++k)
        cases.push_back({"point", histogram, [&, k]() -> float& { return flux(k); }, k});
    for (int e = 0; e < 6; ++e)
        cases.push_back({"Ext aniso", histogram, [&, e]() -> float& { return ext(e); }, 5 + e});
    for (const Case& c : cases) {
        c.set_up();
        Corr();
        const double d = Parameter_Arrays.DERIV(c.number);
        float& v = c.value();
        const float v0 = v, h = 1.0e-2f * std::max(std::abs(v0), 0.1f);
        v = v0 + h;
        const double up = std::log(Corr());
        v = v0 - h;
        const double down = std::log(Corr());
        v = v0;
        EXPECT_NEAR(d, (up - down) / (2 * h), 1.0e-3 * std::max(std::abs(d), 1e-2)) << c.name;
    }
    // The dependence on the intensity, which the structural derivatives carry.
    chebyshev();
    Corr(1.2f, F2);
    const float slope = last_slope;
    const double up = std::log(Corr(1.2f, F2 * 1.05f)), down = std::log(Corr(1.2f, F2 / 1.05f));
    EXPECT_NEAR(slope, (up - down) / (2 * std::log(1.05)), 1e-3 * std::abs(slope));
}

// ---------------------------------------------------------------------------------------------
// The sets' own derivative store, and a set pattern whose phase is not phase 1.

TEST_F(Laue_Sets, TheSetsLeaveTheProfileDerivativeStoreAlone) {
    ASSERT_EQ(Run(Zid(), Sets()), "") << console.text();
    auto& store = Overlap_Arrays.DERSTO;
    ASSERT_TRUE(store.is_allocated());
    const int rows = store.extent(1), columns = store.extent(2);
    for (int c = 1; c <= columns; ++c)
        for (int r = 1; r <= rows; ++r) store(r, c) = 7.0f;
    Calc_Integrated_Sets(1, Run_Controls.Num_Refined_Params);
    EXPECT_EQ(store.extent(1), rows);
    EXPECT_EQ(store.extent(2), columns);
    for (int c = 1; c <= columns; ++c)
        for (int r = 1; r <= rows; ++r) ASSERT_EQ(store(r, c), 7.0f) << r << " " << c;
    EXPECT_GT(Set_Structure_Factor_Count, 0);
}

}  // namespace

namespace {

// Two phases of the same structure; every observation carries the phase code 2 ("multiphase"):
// all of them are read by phase 1, assigned to phase 2's unique reflections and fitted there.
TEST_F(Laue_Sets, MultiphaseObservationsOfTheSecondPhaseAreFitted) {
    std::string zid = True_Zid();
    const std::size_t phase_at = zid.find(
        "!-------------------------------------------------------------------------------\n!  Data "
        "for PHASE");
    ASSERT_NE(phase_at, std::string::npos);
    const std::string phase = zid.substr(phase_at);
    zid += Replace_All(phase, "Test phase", "Second phase");
    zid = Replace_All(zid, "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1  10",
                      "   1   0   2   0   0   0   0   0   0   0   0   0   0   0   1  10");
    zid = Replace_All(zid, "set3.dat\n", "set3.dat\nVARY multiphase\n");
    std::vector<std::string> sets;
    for (const std::string& s : Hand_Sets()) {
        std::istringstream in(s);
        std::string out, line;
        while (std::getline(in, line)) {
            const bool data = line.size() > 60 && line[0] != '!' && line[0] != '#';
            out += (data ? line.substr(0, 86) + " 2.0" : line) + "\n";
        }
        sets.push_back(out);
    }
    ASSERT_EQ(Run(zid, sets), "") << console.text();
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 9);
    EXPECT_EQ(Int_Data(2, 1).Nref_Int, 0);
    EXPECT_EQ(Int_Data(1, 1).Nobs_Int, 0);
    EXPECT_EQ(Int_Data(2, 1).Nobs_Int, 7);
    // The mean variance of the seven, 25 + 16 + 9 + 36 + 9 + 1 + 1 over 7, made when phase 1
    // read the sets and kept through phase 2's call.
    EXPECT_NEAR(Int_Data(2, 1).Mean_Variance, 97.0 / 7.0, 1e-4);
    const auto& u = Set_Unique(2);
    EXPECT_EQ(std::count_if(u.Rows.begin(), u.Rows.end(), [](const auto& r) { return r.measured; }),
              5);
    for (int m : {1, 3, 4, 6, 7, 8}) {
        EXPECT_EQ(Set_Observation_Phase(Slot(m), 1), 2) << m;
        EXPECT_GT(Reflection_Arrays.FF(Slot(m), 1), 0.0f) << m;
    }
    EXPECT_GT(Int_Data(2, 1).RF2, 0.0f);
}

}  // namespace

namespace {

// A phase with a propagation vector: its satellite observations (nvk 1) are neither
// histogrammed nor assigned, and their row is 0 whatever the point array held.
TEST_F(Laue_Sets, SatelliteObservationsAreNotAssigned) {
    std::string zid = True_Zid();
    zid = Replace_All(zid, "0.000   0   0   0\n!\nP 21 21 21", "0.000   1   0   0\n!\nP 21 21 21");
    zid += "  0.50000  0.00000  0.00000\n  0.00  0.00  0.00\n";
    const auto with_vector = [](const std::string& line, int nvk) {
        return line.substr(0, 12) + "   " + std::to_string(nvk) + line.substr(12);
    };
    const std::vector<std::string> sets = {"set 1\n" +
                                               with_vector(Obs(1, 0, 1, 100, 5, 30, 1.2), 0) +
                                               with_vector(Obs(1, 0, 1, 10, 1, 0, 1.3), 1),
                                           "set 2\n" + with_vector(Obs(2, 0, 0, 80, 4, 0, 1.5), 0),
                                           "set 3\n" + with_vector(Obs(1, 1, 1, 30, 1, 0, 1.7), 1)};
    ASSERT_EQ(Run(zid, sets), "") << console.text();
    ASSERT_EQ(Int_Data(1, 1).Nref_Int, 4);
    EXPECT_EQ(Reflection_Arrays.IHKL(Slot(2), 1), 1);
    Point_Arrays.KR(Slot(2), 1) = 99;
    Point_Arrays.KR(Slot(4), 1) = 99;
    Assign_Set_Observations(1);
    EXPECT_NE(Set_Assigned_Row(Slot(1), 1), 0);
    EXPECT_NE(Set_Assigned_Row(Slot(3), 1), 0);
    for (int m : {2, 4}) {
        EXPECT_EQ(Set_Assigned_Row(Slot(m), 1), 0) << m;
        EXPECT_EQ(Point_Arrays.KR(Slot(m), 1), 0) << m;
    }
    EXPECT_NE(console.text().find(" => Asigned      reflections:     2"), std::string::npos);
    EXPECT_NE(console.text().find(" => Unasigned    reflections:     0"), std::string::npos);
}

}  // namespace

namespace {

// One iron atom at the origin of P 1 without displacement gives every reflection the F^2 b^2
// (b = 0.9450); monochromatic sets (no spectrum, absorption or efficiency model, no
// extinction) with every set scale 100 / b^2 make every calculated intensity 100.
std::string Hand_Agreement_Zid() {
    std::string z = laue_test::Laue_Job::True_Zid_Text();
    z = Replace_All(z, "   3   1   0   0   0.0000   0.4600   0.0020",
                    "   3   0   0   0   0.0000   0.4600   0.0020");
    const std::size_t from = z.find("!   Lambda_min"), to = z.find("!NCY");
    z.erase(from, to - from);
    z = Replace_All(z,
                    "   3   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0\n!\n"
                    "P 21 21 21",
                    "   1   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   1\n"
                    "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift "
                    "N_Dom\n   0   0   0   0   0   0 1.0000 1.0000 1.0000 0.0000      0       0  "
                    "     0     0\nP 1");
    const std::size_t a = z.find("Fe1    FE"), b = z.find("!-------> Profile");
    z.replace(a, b - a,
              "Fe1    FE      0.00000  0.00000  0.00000  0.0000   1.00000   0   0   0    0\n"
              "                  0.00     0.00     0.00     0.00     0.00\n");
    z = Replace_All(z, "  1.0000  2.0000  0.5000", " 111.9789 111.9789 111.9789");
    z = Replace_All(z, "  0.0500  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   1",
                    "  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   0");
    z = Replace_All(z, "5.100000  6.200000  7.300000", "4.000000  5.000000  6.000000");
    return z;
}

double P1_D(int h, int k, int l) {
    return 1.0 / std::sqrt(h * h / 16.0 + k * k / 25.0 + l * l / 36.0);
}
std::string P1_Obs(int h, int k, int l, double I, double sigma) {
    char b[160];
    std::snprintf(b, sizeof b,
                  "%4d%4d%4d %12.4f %10.4f  0.0 %10.6f  0.0    0.000   1.00000  0.0  0.0\n", h, k,
                  l, I, sigma, P1_D(h, k, l));
    return b;
}

TEST_F(Laue_Sets, AgreementFactorsOfAHandFixtureEqualHandValues) {
    // Set 1: 110 (sigma 5) and one below the threshold (3 < 1 x 4); set 2: 90 (sigma 10);
    // set 3: a member (-1) and the observation that closes its group, 190 (sigma 10).
    const std::vector<std::string> sets = {
        "set 1\n" + P1_Obs(1, 0, 0, 110, 5) + P1_Obs(0, 0, 1, 3, 4),
        "set 2\n" + P1_Obs(0, 1, 0, 90, 10),
        "set 3\n" + P1_Obs(1, 1, 0, -1, 1) + P1_Obs(1, 0, 1, 190, 10)};
    ASSERT_EQ(Run(Hand_Agreement_Zid(), sets), "") << console.text();
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    ASSERT_EQ(d.Nref_Int, 5);
    EXPECT_EQ(d.Nobs_Int, 3);
    const int set_of[6] = {0, 1, 1, 2, 3, 3};
    for (int m = 1; m <= 5; ++m) EXPECT_EQ(Reflection_Arrays.ICOD(Slot(m), 1), set_of[m]);
    // Residuals 10, -10 and 190 - (100 + 100) = -10; weights 1 / sigma^2.
    const double A2 = 30, SumF2 = 390;
    const double A1 =
        (std::sqrt(110.0) - 10) + (10 - std::sqrt(90.0)) + (std::sqrt(200.0) - std::sqrt(190.0));
    const double SumF = std::sqrt(110.0) + std::sqrt(90.0) + std::sqrt(190.0);
    const double W = 100.0 / 25 + 100.0 / 100 + 100.0 / 100;
    const double Fw = 110.0 * 110 / 25 + 90.0 * 90 / 100 + 190.0 * 190 / 100;
    EXPECT_NEAR(d.RF2, 100 * A2 / SumF2, 1e-3);
    EXPECT_NEAR(d.RF, 100 * A1 / SumF, 1e-3);
    EXPECT_NEAR(d.RF2w, 100 * std::sqrt(W / Fw), 1e-3);
    EXPECT_NEAR(d.Sxtal_Chi2, W / 3, 1e-4);
    // Observed over calculated: (110 + 90 + 190) / (100 + 100 + 200).
    std::vector<float> ratios;
    Calc_Sets_Obs_Calc_Ratio(1, ratios);
    ASSERT_EQ(ratios.size(), 2u);
    EXPECT_NEAR(ratios[1], 390.0 / 400.0, 1e-5);
    // The listing lines, written from their layouts: the closing line of 110, the member line
    // of the group and its closing line (Ical its own 100, Dif/sig the group's -1).
    const std::string listing = console_test::Read_File("laue.out");
    const auto line = [](int h, int k, int l, int cod, double Fo, double Ical, double dif,
                         const char* marker, double s) {
        char b[200];
        std::snprintf(b, sizeof b, "%4d%4d%4d%4d%6d%13.4f%13.4f%14.4f%14.4f%12.5f%s%14.5f%14.5f\n",
                      h, k, l, 0, cod, Fo, Ical, 0.0, dif, 1.0, marker, s, 1.0);
        return std::string(b);
    };
    EXPECT_NE(listing.find(line(1, 0, 0, 1, 110, 100, 2, "     ", 0.5 / P1_D(1, 0, 0))),
              std::string::npos);
    EXPECT_NE(listing.find(line(0, 0, 1, 1, 3, 100, 0, " Excl", 0.5 / P1_D(0, 0, 1))),
              std::string::npos);
    char member[200];
    std::snprintf(member, sizeof member, "%4d%4d%4d%4d%6d%13s%13.4f%14.4f%14s%12.5f%s%14.5f%14.5f",
                  1, 1, 0, 0, 3, "", 100.0, 0.0, "", 1.0, "     ", 0.5 / P1_D(1, 1, 0), 1.0);
    EXPECT_NE(listing.find(std::string(member) + "  \n" +
                           line(1, 0, 1, 3, 190, 100, -1, "     ", 0.5 / P1_D(1, 0, 1))),
              std::string::npos)
        << listing.substr(listing.find(" => Ical= scale"), 1500);
}

}  // namespace

namespace {

// The Fourier records of the hand fixture (layout 1): the two members of the group share its
// ratio sqrt(190 / 200); Fc = b, phase 0 (one atom at the origin).
TEST_F(Laue_Sets, FourierRecordsOfAGroupShareItsRatio) {
    const std::vector<std::string> sets = {
        "set 1\n" + P1_Obs(1, 0, 0, 110, 5), "set 2\n" + P1_Obs(0, 1, 0, 90, 10),
        "set 3\n" + P1_Obs(1, 1, 0, -1, 1) + P1_Obs(1, 0, 1, 190, 10)};
    const std::string zid = Replace_All(Hand_Agreement_Zid(), "  10   0   0   0   0   0   0\n",
                                        "  10   0   0   0   1   0   0\n");
    ASSERT_EQ(Run(zid, sets), "") << console.text();
    const std::string fou = console_test::Read_File("laue.fou");
    const double b = 0.9450, S = 111.9789;
    const auto record = [&](int h, int k, int l, double Fo, double ratio, double sigma) {
        const double t = sigma / (2 * Fo);
        char line[120];
        std::snprintf(line, sizeof line, "%5d%5d%5d%10.4f%10.4f%10.4f%10.4f\n", h, k, l, b, 0.0,
                      ratio * b, std::max(0.001 * ratio * b, t * ratio / S));
        return std::string(line);
    };
    EXPECT_NE(fou.find(" Phase no.:   1 Test phase"), std::string::npos) << fou;
    const double r = std::sqrt(190.0 / 200.0);
    EXPECT_NE(fou.find(record(1, 1, 0, 190, r, 10) + record(1, 0, 1, 190, r, 10)),
              std::string::npos)
        << fou;
    EXPECT_NE(fou.find(record(1, 0, 0, 110, std::sqrt(110.0 / 100.0), 5)), std::string::npos)
        << fou;
}

}  // namespace

namespace {

// The hand job with a fixed spectrum read from a histogram file.
std::string Fixed_Spectrum_Zid() {
    std::string z = laue_test::Laue_Job::True_Zid_Text();
    z = Replace_All(z, "   3   1   0   0   0.0000   0.4600   0.0020",
                    "   3   2   0   0   0.0000   0.4600   0.0020");
    const std::size_t from = z.find("!   Lambda_min"), to = z.find("!NCY");
    z.replace(from, to - from, "W_HISTOGRAM flux.dat\n");
    return z;
}

TEST_F(Laue_Sets, AHistogramFileWithTooFewPointsStops) {
    console_test::Write_File("flux.dat", "! wavelength flux\n1.0 2.0\n");
    EXPECT_EQ(Run(Fixed_Spectrum_Zid(), Hand_Sets()), " Too few points in the F(L) histogram file");
    EXPECT_NE(console.text().find("flux.dat holds fewer than two"), std::string::npos);
}

// A line of the histogram file is read whole (the flux of a line past 256 characters was read
// cut), a no-break space parting its numbers as a blank does, and one that gives no wavelength
// and flux is named as the reading passes over it.
TEST_F(Laue_Sets, AHistogramLineIsReadWholeOrNamedAsItIsPassedOver) {
    console_test::Write_File("flux.dat", "! wavelength flux\n0.8 1.0\nwavelength flux\n" +
                                             std::string(250, ' ') +
                                             "2.0 2.00001\n3.2\xC2\xA0"
                                             "3.0\n");
    ASSERT_EQ(Run(Fixed_Spectrum_Zid(), Hand_Sets()), "") << console.text();
    EXPECT_EQ(Pattern_Block.Histogram_Points(1), 3);
    EXPECT_FLOAT_EQ(Point_Arrays.Histogram_Flux(2, 1), 2.00001f);
    EXPECT_NE(console.text().find(" => The F(L) histogram file flux.dat, line 3: no wavelength "
                                  "and flux; the line is passed over: wavelength flux"),
              std::string::npos)
        << console.text();
}

TEST_F(Laue_Sets, FixedSpectrumEndPointsAndBeyond) {
    // The window is that of the file, 0.8 to 3.2; the flux rises linearly from 1 to 3.
    console_test::Write_File("flux.dat", "! wavelength flux\n0.8 1.0\n2.0 2.0\n3.2 3.0\n");
    ASSERT_EQ(Run(Fixed_Spectrum_Zid(), Hand_Sets()), "") << console.text();
    auto& pb = Pattern_Block;
    EXPECT_EQ(pb.Histogram_Points(1), 3);
    pb.Det_Eff(1) = 2;
    Phase_Flags.Ext_Model(1) = 0;
    const int i = Slot(1);
    const float base = Reflection_Arrays.REFS(i, refs_column::set::Inv_Sin2_Theta, 1);
    const quarnel::Vec3 H{{1.0f, 0.0f, 1.0f}};
    const auto flux = [&](float lambda) {
        Calc_Laue_Extinction(1, i, 1, H,
                             Reflection_Arrays.REFS(i, refs_column::set::Sin_Theta_Lambda, 1),
                             lambda, 40.0f, 1);
        return Reflection_Arrays.CORR(i, 1) / base;
    };
    Extinction_Warning = false;
    EXPECT_NEAR(flux(0.8f), 1.0f, 1e-5f);
    EXPECT_NEAR(flux(1.4f), 1.5f, 1e-5f);
    EXPECT_NEAR(flux(3.2f), 3.0f, 1e-5f);
    EXPECT_FALSE(Extinction_Warning);
    // Beyond the table: the flux of its end point, with the pattern's warning.
    EXPECT_NEAR(flux(3.5f), 3.0f, 1e-5f);
    EXPECT_NEAR(flux(0.5f), 1.0f, 1e-5f);
    EXPECT_TRUE(Extinction_Warning);
}

}  // namespace
