// The agreement factors of an integrated-intensity phase against values worked out by hand: one
// iron atom at the origin of P 1 without displacement gives every reflection the same F^2
// (b^2 = 0.9450^2), and a scale of 100 / b^2 makes every calculated intensity 100.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/storage/data_model.h"
#include "integrated_job.h"
#include "numerics/runtime_format.h"

namespace {

using namespace engine;
using namespace integrated_test;

constexpr float B2 = 0.9450f * 0.9450f;

// Five reflections: an observation, one left out by its code, one below the threshold
// (Rmub 1), and a two-member group closed by the last.
const std::vector<std::string> Five = {
    "   1   0   0     110.0000       5.0000  1", "   0   1   0      90.0000      10.0000  0",
    "   0   0   1       3.0000       4.0000  1", "   1   1   0      -1.0000       1.0000  1",
    "   1   0   1     190.0000      10.0000  1"};

Job_Spec Five_Job(int iwg) {
    Job_Spec j;
    j.iwg = iwg;
    j.phases[0].scale = 100.0f / B2;
    j.phases[0].rmub = 1.0f;
    return j;
}

std::string Five_File(int ipow) {
    return Int_Text("(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   " + std::to_string(ipow), Five);
}

class Agreement : public Integrated_Job {};

TEST_F(Agreement, FiveReflectionsOfPowderOrTwinnedF2GiveTheHandValues) {
    ASSERT_EQ(Run(Five_Job(0), {Five_File(1)}), "");
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    EXPECT_EQ(d.Nref_Int, 5);
    EXPECT_EQ(d.Nobs_Int, 2);
    EXPECT_NEAR(d.SumF2, 300.0f, 1e-3f);
    EXPECT_NEAR(d.SumF, std::sqrt(110.0f) + std::sqrt(190.0f), 1e-4f);
    // Observation 1: 110 against 100 (sigma 5); the group: 190 against 100 + 100 (sigma 10).
    const double A2 = 10 + 10;
    const double A1 = (std::sqrt(110.0) - 10.0) + (std::sqrt(200.0) - std::sqrt(190.0));
    const double W = 100.0 / 25 + 100.0 / 100, Fw = 110.0 * 110 / 25 + 190.0 * 190 / 100;
    EXPECT_NEAR(d.RF2, 100 * A2 / 300, 1e-3);
    EXPECT_NEAR(d.RF, 100 * A1 / (std::sqrt(110.0) + std::sqrt(190.0)), 1e-3);
    EXPECT_NEAR(d.RF2w, 100 * std::sqrt(W / Fw), 1e-3);
    EXPECT_NEAR(d.Sxtal_Chi2, W / 2, 1e-4);
    EXPECT_NEAR(d.Max_Dif_Sig, 2.0f, 1e-4f);
    EXPECT_NE(Listing().find(" =>    RF2 -factor :   6.67"), std::string::npos);
}

TEST_F(Agreement, TheModifiedWeightRatesWithTheVarianceTheFitMinimises) {
    // Iwg 2: V = sigma^2 + 0.01 P^2, P = (Fo + 2 Ic) / 3, in the rating as in the fit.
    ASSERT_EQ(Run(Five_Job(2), {Five_File(1)}), "");
    const double P1 = (110.0 + 200) / 3, P5 = (190.0 + 400) / 3;
    const double W = 100 / (25 + 0.01 * P1 * P1) + 100 / (100 + 0.01 * P5 * P5);
    EXPECT_NEAR(Int_Data(1, 1).Sxtal_Chi2, W / 2, 1e-4);
}

// Iwg 3 with every coefficient of its record (a, b, c, d, e, f) non-zero: the variance
// V = sigma^2 + d + e s + (a P)^2 + b P with P = f Fo + (1 - f) Ic and s = sin(theta)/lambda, and
// the factor q = 1 - exp(c s^2) for c below -0.0001, exp(c s^2) above 0.0001. The observation
// (1 0 0) has s = 1/8; the group is fitted at its last member (1 0 1), s^2 = (1/16 + 1/36) / 4.
// The rating's chi-square is sum q (Fo - Ic)^2 / V over the two observations, halved; the scale
// refined in one cycle from 100 / b^2, where the weights are those of Ic = 100 and 200 (Ic is
// linear in the scale), is sum w Fo c / sum w c^2 with c = b^2 and 2 b^2.
TEST_F(Agreement, WeightingSchemeThreeTakesEveryCoefficient) {
    for (const double c : {-2.0, 1.5}) {
        SCOPED_TRACE("c = " + std::to_string(c));
        const double a = 0.05, b = 0.2, d = 4.0, e = 10.0, f = 0.3;
        Job_Spec j = Five_Job(3);
        char record[96];
        std::snprintf(record, sizeof record, "WGHT %9.4f%9.4f%9.4f%9.4f%9.4f%9.4f  fixed", a, b, c,
                      d, e, f);
        j.wght = record;
        const double s1 = 0.125, s5 = std::sqrt(1.0 / 16 + 1.0 / 36) / 2;
        const auto weight = [&](double sigma, double s, double Fo, double Ic) {
            const double P = f * Fo + (1 - f) * Ic;
            const double V = sigma * sigma + d + e * s + (a * P) * (a * P) + b * P;
            const double q = c < 0 ? 1 - std::exp(c * s * s) : std::exp(c * s * s);
            return q / V;
        };
        const double w1 = weight(5, s1, 110, 100), w5 = weight(10, s5, 190, 200);
        ASSERT_EQ(Run(j, {Five_File(1)}), "");
        EXPECT_NEAR(Int_Data(1, 1).Sxtal_Chi2, (w1 * 10 * 10 + w5 * 10 * 10) / 2, 1e-5);
        j.npar = 1;
        j.phases[0].scale_code = 11.0f;
        ASSERT_EQ(Run(j, {Five_File(1)}), "");
        const double scale =
            (w1 * 110 * B2 + w5 * 190 * 2 * B2) / (w1 * B2 * B2 + w5 * (2 * B2) * (2 * B2));
        EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), scale, 1e-5 * scale);
    }
}

TEST_F(Agreement, ANegativeSingleCrystalF2IsAnObservationInTheFitAsInTheRating) {
    // iPow 0: the -1 is below its threshold, not the member of a group, so the last
    // reflection stands alone (190 against 100) in the rating ...
    ASSERT_EQ(Run(Five_Job(0), {Five_File(0)}), "");
    EXPECT_NEAR(Int_Data(1, 1).RF2, 100.0 * (10 + 90) / 300, 1e-3);
    EXPECT_NEAR(Int_Data(1, 1).Sxtal_Chi2, (4.0 + 8100.0 / 100) / 2, 1e-3);
    // ... and in the fit: a scale refined in one cycle becomes sum(w Fo Fc) / sum(w Fc^2) over
    // the two observations alone.
    Job_Spec j = Five_Job(0);
    j.npar = 1;
    j.phases[0].scale_code = 11.0f;
    ASSERT_EQ(Run(j, {Five_File(0)}), "");
    const double s = (110.0 / 25 + 190.0 / 100) / ((1.0 / 25 + 1.0 / 100) * B2);
    EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), s, 1e-4 * s);
}

TEST_F(Agreement, TheChiSquareScalesTheVariancesOnlyOnceItIsAboveOneTenth) {
    // Rmuc 1 in the first cycle, before any chi-square: the variances stay as they are, and a
    // refined scale takes the same step as without the option.
    Job_Spec j = Five_Job(0);
    j.npar = 1;
    j.phases[0].scale_code = 11.0f;
    ASSERT_EQ(Run(j, {Five_File(0)}), "");
    const float plain = Phase_Pattern_Params.Phase_Param_Values(1, 1, 1);
    j.phases[0].rmuc = 1.0f;
    ASSERT_EQ(Run(j, {Five_File(0)}), "");
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), plain);
}

TEST_F(Agreement, FactorsWithoutObservationsAreZeroNotNaN) {
    const std::string file = Int_Text(
        "(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
        {"   1   0   0     110.0000       5.0000  0", "   0   1   0      90.0000      10.0000  0"});
    ASSERT_EQ(Run(Five_Job(0), {file}), "");
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    EXPECT_EQ(d.Nobs_Int, 0);
    EXPECT_EQ(d.RF2, 0.0f);
    EXPECT_EQ(d.RF2w, 0.0f);
    EXPECT_EQ(d.RF, 0.0f);
    EXPECT_EQ(d.Sxtal_Chi2, 0.0f);
    const std::string out = Listing();
    EXPECT_EQ(out.find("NaN"), std::string::npos);
    EXPECT_EQ(out.find("nan"), std::string::npos);
}

}  // namespace

namespace {

// The Fourier records of one reflection in each of the six layouts, and its .prf line: 1 0 0
// observed 110(5) against 100 (F^2 = b^2, scale 100 / b^2, a = 4 so sin(theta)/lambda = 0.125).
TEST_F(Agreement, TheFourierLayoutsAndTheProfileLineOfOneReflection) {
    const float b = 0.9450f, s = 100.0f / B2;
    const float r = std::sqrt(110.0f / 100.0f);
    const float Fc = b, Fo = r * Fc;
    const float sF = std::max(0.001f * Fo, (5.0f / 220.0f) * r / s);
    const float x = 0.125f;
    namespace rt = quarnel::runtime;
    const std::string expected[] = {
        rt::Format_Text("(3i5,4f10.4)", 1, 0, 0, Fc, 0.0f, Fo, sF),
        rt::Format_Text("(3i4,2f8.2)", 1, 0, 0, Fo, sF),
        rt::Format_Text("(3i4,3f10.4,f8.5)", 1, 0, 0, b, 0.0f, Fo, x),
        rt::Format_Text("(3i4,3f12.4,a)", 1, 0, 0, Fo, Fc, 0.0f, "         "),
        // Layout 5 is merged at the end of the run: the unique list, of the values as the file
        // held them (six decimals).
        rt::Format_Text("(3i4,2f14.8,f12.4)", 1, 0, 0, std::round(Fo * 1.0e6f) / 1.0e6f,
                        std::round(Fc * 1.0e6f) / 1.0e6f, 0.0f),
        rt::Format_Text("(3i4,3f14.6,a)", 1, 0, 0, Fo, 0.0f, sF, "         "),
    };
    for (int fou = 1; fou <= 6; ++fou) {
        Job_Spec j = Five_Job(0);
        j.fou = fou;
        j.prf = 1;
        ASSERT_EQ(Run(j, {Int_Text("(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
                                   {"   1   0   0     110.0000       5.0000  1"})}),
                  "");
        const auto lines = console_test::File_Lines("job.fou");
        ASSERT_FALSE(lines.empty()) << fou;
        // The SHELX HKLF 3 file of layout 2 holds the records alone.
        if (fou == 1) {
            EXPECT_EQ(lines.front(), " Phase no.:   1 Test phase") << fou;
        } else if (fou == 2) {
            EXPECT_EQ(lines.size(), 1u) << lines.front();
        }
        EXPECT_EQ(lines.back(), expected[fou - 1]) << fou;
    }
    const auto prf = console_test::File_Lines("job.prf");
    ASSERT_EQ(prf.size(), 3u);
    EXPECT_EQ(prf[2],
              rt::Format_Text("(f12.5,4f12.2,3i4,i5)", x, 110.0f, 100.0f, 5.0f, 2.0f, 1, 0, 0, 0));
}

// A reflection observed 1.7e8 times its calculated intensity: its observed F (1.2e4) fills the
// ten columns of layouts 1 and 3 and its variance part the fourteen of layout 6. The map
// calculator reads these files by their words: each value stands apart, as it was computed.
TEST_F(Agreement, TheFourierLayoutsOfAStrongReflectionHoldEachValueApart) {
    const float b = 0.9450f, s = 100.0f / B2;
    const float observed = 1.7067e10f, sigma = 5.0e7f;
    const float r = std::sqrt(observed / 100.0f);
    const float Fc = b, Fo = r * Fc;
    const float sF = std::max(0.001f * Fo, (sigma / (2.0f * observed)) * r / s);
    const struct {
        int fou;
        std::vector<double> values;  // after h, k, l
    } layouts[] = {
        {1, {Fc, 0.0, Fo, sF}},
        {3, {b, 0.0, Fo, 0.125}},
        {4, {Fo, Fc, 0.0}},
        {6, {Fo, 0.0, sF}},
    };
    for (const auto& l : layouts) {
        Job_Spec j = Five_Job(0);
        j.fou = l.fou;
        ASSERT_EQ(Run(j, {Int_Text("(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
                                   {"   1   0   0    1.7067E10      5.0E+07  1"})}),
                  "");
        const auto lines = console_test::File_Lines("job.fou");
        ASSERT_FALSE(lines.empty()) << l.fou;
        std::vector<double> words;
        for (std::size_t at = lines.back().find_first_not_of(' '); at != std::string::npos;) {
            const std::size_t end = std::min(lines.back().find(' ', at), lines.back().size());
            words.push_back(std::stod(lines.back().substr(at, end - at)));
            at = lines.back().find_first_not_of(' ', end);
        }
        ASSERT_EQ(words.size(), 3 + l.values.size()) << l.fou << ": " << lines.back();
        EXPECT_EQ(words[0], 1.0);
        for (std::size_t k = 0; k < l.values.size(); ++k)
            EXPECT_NEAR(words[3 + k], l.values[k], 1e-4 + 2e-6 * std::fabs(l.values[k]))
                << l.fou << ": " << lines.back();
    }
}

}  // namespace
