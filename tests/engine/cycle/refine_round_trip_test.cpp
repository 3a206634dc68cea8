// The least-squares cycles on a pattern of three Gaussian peaks over a flat background: the
// cycle loop, the solution, the cycle report's updates and the reliability factors, with a
// profile model of the test's own chosen through the cycle loop's hook. Simulated from known
// parameters, perturbed and refined back; parameters without derivatives, derivatives that are
// not numbers, a step that raises the chi-square; the resets and the values the later outputs
// see.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/cycle/cycle_step.h"
#include "engine/cycle/run_cycles.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/reports/cycle_report.h"
#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"
#include "model_profile_job.h"
#include "numerics/runtime_format.h"
#include "support/console_files.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

// The model: y(x) = scale sum_k I_k G(x - P_k - zero; H) + background, G the unit-area Gaussian
// of FWHM H = sqrt(W). Scale is phase slot 1, W phase slot 5, the zero global slot 1 and the
// background global slot 14.
constexpr float Positions[3] = {15.0f, 22.0f, 30.0f};
constexpr float Intensities[3] = {10.0f, 6.0f, 3.0f};
constexpr float Gauss_Norm = 0.93943727f, Four_Ln2 = 2.7725887f;

struct Model_Values {
    float scale, W, zero, bck;
};

Model_Values Current() {
    const auto& pp = Phase_Pattern_Params;
    const auto& gp = Global_Params;
    return {pp.Phase_Param_Values(1, 1, 1), pp.Phase_Param_Values(1, 5, 1),
            gp.Global_Param_Values(1, 1), gp.Global_Param_Values(14, 1)};
}

// The model at x with its derivatives by (scale, W, zero, bck).
float Model_At(const Model_Values& m, float x, float d[4]) {
    const float H = std::sqrt(m.W);
    float y = 0.0f;
    d[0] = d[1] = d[2] = 0.0f;
    d[3] = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float delta = x - Positions[k] - m.zero;
        const float g = Gauss_Norm * std::exp(-Four_Ln2 * delta * delta / m.W) / H;
        const float t = m.scale * Intensities[k] * g;
        y += t;
        d[0] += Intensities[k] * g;
        // d/dW of exp(-c d^2/W)/sqrt(W)
        d[1] += t * (Four_Ln2 * delta * delta / (m.W * m.W) - 0.5f / m.W);
        d[2] += t * 2.0f * Four_Ln2 * delta / m.W;
    }
    return y + m.bck;
}

}  // namespace

namespace {

// Every point the cycles calculated, in their order.
std::vector<Model_Values> Path;

// The test's own profile routines, chosen through the cycle loop's hook; the point recorded once
// per calculation.
void Model_Peaks(int refl, int n, int&, int&) {
    // The flat background under every point.
    if (refl != 1) return;
    for (int i = 1; i <= Pattern_Block.NPTS(n); ++i)
        Point_Arrays.BK(i, n) = Global_Params.Global_Param_Values(14, n);
    cycle_test::Record_Once_Per_Calculation(Path, Current());
}

void Model_Profile(int& point, int n, float x) {
    float d[4];
    const Model_Values m = Current();
    const float y = Model_At(m, x, d);
    auto& pa = Point_Arrays;
    pa.YC(point, n) = y - m.bck;
    const int numbers[4] = {Phase_Pattern_Params.Phase_Param_Numbers(1, 1, n),
                            Phase_Pattern_Params.Phase_Param_Numbers(1, 5, n),
                            Global_Params.Global_Param_Numbers(1, n),
                            Global_Params.Global_Param_Numbers(14, n)};
    const float w = Pattern_Block.W_PAT(n) / pa.VAR(point, n);
    const float e = pa.Y(point, n) - y;
    auto& par = Parameter_Arrays;
    for (int a = 0; a < 4; ++a) {
        if (numbers[a] == 0) continue;
        par.VX(numbers[a]) += w * e * d[a];
        for (int b = 0; b < 4; ++b)
            if (numbers[b] >= numbers[a]) par.RJAC(numbers[a], numbers[b]) += w * d[a] * d[b];
    }
}

Profile_Routines Model_Routines(int) {
    return {Model_Peaks, Model_Profile};
}

}  // namespace

namespace {

const Model_Values Truth{1000.0f, 0.09f, 0.01f, 100.0f};

// Gauss-Jordan elimination of the 4 by 4 matrix on the left of an augmented matrix [N | B]:
// afterwards B holds N^-1 B.
template <int Columns>
void Gauss_Jordan(double (&A)[4][Columns]) {
    for (int c = 0; c < 4; ++c) {
        const double pivot = A[c][c];
        for (int k = 0; k < Columns; ++k) A[c][k] /= pivot;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = A[r][c];
            for (int k = 0; k < Columns; ++k) A[r][k] -= f * A[c][k];
        }
    }
}

class Refine : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        Profile_Routine_Choice = Model_Routines;
        cycle_test::Set_Model_Profile_Job(30, 10.0f, 0.05f, 601, 3, "Peaks");
        auto& pb = Pattern_Block;
        Run_File_Names(0) = "peaks";
        Run_File_Names(1) = "peaks";
        auto& r = Reflection_Arrays;
        for (int k = 1; k <= 3; ++k) {
            r.IREFS(k, 1) = 134217728 + (128 + k) * 65536 + 128 * 256 + 128;
            r.REFS(k, refs_column::profile::FWHM, 1) = std::sqrt(Truth.W);
            r.REFS(k, refs_column::profile::Position, 1) = Positions[k - 1];
            r.REFS(k, refs_column::profile::Intensity_Factor, 1) = 1.0f;
            r.FF(k, 1) = Intensities[k - 1];
            r.CORR(k, 1) = 1.0f;
        }
        Number(1, 1, true, "Scale");
        Number(5, 2, true, "W-Peaks");
        Number(1, 3, false, "Zero");
        Number(14, 4, false, "Bck_0");
        Run_Controls.Num_Refined_Params = 4;
        Set(Truth);
        float d[4];
        for (int i = 1; i <= pb.NPTS(1); ++i) {
            const float x = pb.Thmin(1) + (i - 1) * pb.Step(1);
            Point_Arrays.TXV(i, 1) = x;
            Point_Arrays.Y(i, 1) = Model_At(Truth, x, d);
            Point_Arrays.VAR(i, 1) = Point_Arrays.Y(i, 1);
        }
        Run_Controls.YMAX(1) = 2.0e4f;
    }

    // Gives slot s of the phase (or of the pattern's global parameters) the refined number n.
    static void Number(int s, int n, bool phase_slot, const char* name) {
        if (phase_slot) {
            Phase_Pattern_Params.Phase_Param_Numbers(1, s, 1) = n;
            Phase_Pattern_Params.Phase_Param_Codes(1, s, 1) = 1.0f;
        } else {
            Global_Params.Global_Param_Numbers(s, 1) = n;
            Global_Params.Global_Param_Codes(s, 1) = 1.0f;
        }
        Parameter_Arrays.NAMPAR(n) = name;
    }
    static void Set(const Model_Values& m) {
        Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = m.scale;
        Phase_Pattern_Params.Phase_Param_Values(1, 5, 1) = m.W;
        Global_Params.Global_Param_Values(1, 1) = m.zero;
        Global_Params.Global_Param_Values(14, 1) = m.bck;
    }
    static void Perturb() { Set({1200.0f, 0.12f, 0.04f, 90.0f}); }
    // The reduced chi-square of the current parameters and the diagonal of the inverse of the
    // normal matrix, both summed here in double precision from the model's own derivatives.
    static double Hand_Chi2(std::array<double, 4>& inverse_diagonal) {
        const Model_Values m = Current();
        double N[4][8] = {}, chi2 = 0.0;
        const int points = Pattern_Block.NPTS(1);
        for (int i = 1; i <= points; ++i) {
            float d[4];
            const double y = Model_At(m, Point_Arrays.TXV(i, 1), d);
            const double w = 1.0 / Point_Arrays.VAR(i, 1), r = Point_Arrays.Y(i, 1) - y;
            chi2 += w * r * r;
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) N[a][b] += w * d[a] * d[b];
        }
        for (int a = 0; a < 4; ++a) N[a][4 + a] = 1.0;
        Gauss_Jordan(N);
        for (int a = 0; a < 4; ++a) inverse_diagonal[a] = N[a][4 + a];
        return chi2 / (points - 4);
    }
    void TearDown() override {
        Profile_Routine_Choice = nullptr;
        Cycle_Job::TearDown();
    }
};

TEST_F(Refine, NoiselessPatternIsRefinedBackToItsParameters) {
    // Shifts below a hundredth of their standard deviations end it.
    Run_Controls.Eps = 0.01f;
    Perturb();
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 4);
    EXPECT_EQ(abnormal, 0);
    const Model_Values m = Current();
    EXPECT_NEAR(m.scale, Truth.scale, 1.0e-4f * Truth.scale);
    EXPECT_NEAR(m.W, Truth.W, 1.0e-4f * Truth.W);
    EXPECT_NEAR(m.zero, Truth.zero, 1.0e-4f);
    EXPECT_NEAR(m.bck, Truth.bck, 1.0e-4f * Truth.bck);
    // The last report is the final one; the values the outputs read are the parameters.
    EXPECT_NEAR(Parameter_Arrays.VALX(1), m.scale, 1.0e-3f);
    EXPECT_NEAR(Parameter_Arrays.VALX(4), m.bck, 1.0e-4f);
    EXPECT_LT(Run_Controls.Current_Cycle, 31);
    const auto listing = Listing();
    EXPECT_NE(
        std::find(listing.begin(), listing.end(), " =>  Convergence reached at this CYCLE !!!!"),
        listing.end());
    // A perfect fit shares every observed count as calculated.
    EXPECT_LT(Pattern_Block.Phase_R_Bragg(1, 1), 0.01f);
    EXPECT_LT(Pattern_Reliability[1].All.Rwp, 0.01f);  // per cent: the rounding of the data
}

TEST_F(Refine, PoissonNoiseIsFittedWithinItsStandardDeviations) {
    std::mt19937 gen(20261219);
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
        std::poisson_distribution<int> counts(Point_Arrays.Y(i, 1));
        Point_Arrays.Y(i, 1) = static_cast<float>(counts(gen));
        Point_Arrays.VAR(i, 1) = std::max(Point_Arrays.Y(i, 1), 1.0f);
    }
    Perturb();
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 4);
    ASSERT_EQ(abnormal, 0);
    const Model_Values m = Current();
    const auto& pa = Parameter_Arrays;
    EXPECT_NEAR(m.scale, Truth.scale, 3.0f * pa.SVALX(1));
    EXPECT_NEAR(m.W, Truth.W, 3.0f * pa.SVALX(2));
    EXPECT_NEAR(m.zero, Truth.zero, 3.0f * pa.SVALX(3));
    EXPECT_NEAR(m.bck, Truth.bck, 3.0f * pa.SVALX(4));
    // 601 points, 4 parameters: the reduced chi-square of a right model lies near 1 (its
    // standard deviation is sqrt(2/597), about 0.06).
    EXPECT_NEAR(Run_Controls.Global_Chi2, 1.0f, 0.2f);
    EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), 1.0f, 0.2f);
}

// Noise twice as large as the variances say (Poisson deviations from the true pattern doubled,
// the variances those of the true counts): chi-square near 4, and every standard deviation the
// square root of chi-square times that of the inverse normal matrix.
TEST_F(Refine, StandardDeviationsGrowWithTheSquareRootOfChiSquare) {
    std::mt19937 gen(20261219);
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
        const float y = Point_Arrays.Y(i, 1);
        std::poisson_distribution<int> counts(y);
        Point_Arrays.Y(i, 1) = y + 2.0f * (static_cast<float>(counts(gen)) - y);
        Point_Arrays.VAR(i, 1) = y;
    }
    Perturb();
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 4);
    ASSERT_EQ(abnormal, 0);
    std::array<double, 4> inverse{};
    const double chi2 = Hand_Chi2(inverse);
    EXPECT_NEAR(chi2, 4.0, 0.8);
    EXPECT_NEAR(Run_Controls.Global_Chi2, chi2, 1.0e-3 * chi2);
    const auto& pa = Parameter_Arrays;
    for (int k = 0; k < 4; ++k) {
        const double sigma = std::sqrt(chi2 * inverse[k]);
        EXPECT_NEAR(pa.SVALX(k + 1), sigma, 0.01 * sigma) << "parameter " << k + 1;
    }
    const Model_Values m = Current();
    EXPECT_NEAR(m.scale, Truth.scale, 3.0f * pa.SVALX(1));
    EXPECT_NEAR(m.W, Truth.W, 3.0f * pa.SVALX(2));
    EXPECT_NEAR(m.zero, Truth.zero, 3.0f * pa.SVALX(3));
    EXPECT_NEAR(m.bck, Truth.bck, 3.0f * pa.SVALX(4));
}

// A parameter that nothing reaches (the overall B of this model) is held in every cycle with a
// line naming it; the others are refined as without it, and its standard deviation is 0.
TEST_F(Refine, ParameterWithoutDerivativeIsHeldNamingIt) {
    Run_Controls.Eps = 0.01f;
    Number(2, 5, true, "Bover");
    Phase_Pattern_Params.Phase_Param_Values(1, 2, 1) = 0.7f;
    Run_Controls.Num_Refined_Params = 5;
    Perturb();
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 5);
    EXPECT_EQ(abnormal, 0);
    const auto listing = Listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        " => No derivative of parameter no.:    5 ->Bover: held in this cycle"),
              listing.end());
    EXPECT_NE(Console().find(" WARNING: no derivative of Bover, held in this cycle"),
              std::string::npos);
    const Model_Values m = Current();
    EXPECT_NEAR(m.scale, Truth.scale, 1.0e-4f * Truth.scale);
    EXPECT_NEAR(m.W, Truth.W, 1.0e-4f * Truth.W);
    EXPECT_NEAR(m.zero, Truth.zero, 1.0e-4f);
    EXPECT_NEAR(m.bck, Truth.bck, 1.0e-4f * Truth.bck);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 2, 1), 0.7f);
    EXPECT_EQ(Parameter_Arrays.SVALX(5), 0.0f);
    EXPECT_GT(Parameter_Arrays.SVALX(2), 0.0f);
}

// Derivatives that are not numbers (a negative squared width makes this model's width one) end
// the cycles as a singular matrix naming the first such parameter, before anything is applied.
TEST_F(Refine, DerivativeThatIsNotANumberEndsTheCyclesNamingIt) {
    Phase_Pattern_Params.Phase_Param_Values(1, 5, 1) = -0.01f;
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 4);
    EXPECT_EQ(abnormal, 1);
    const auto listing = Listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        " ==> Singular matrix!!, problem with parameter no.:    1 ->Scale"),
              listing.end());
    EXPECT_NE(Console().find(" ==> Singular matrix!!, problem with Scale no.:"), std::string::npos);
    EXPECT_FLOAT_EQ(Current().scale, Truth.scale);
}

TEST_F(Refine, NoCyclesLeaveTheParametersAlone) {
    Run_Controls.NCY = 0;
    Perturb();
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 4);
    EXPECT_EQ(abnormal, 0);
    EXPECT_FLOAT_EQ(Current().scale, 1200.0f);
    EXPECT_NE(Console().find(" Normal end, final calculations and writing..."), std::string::npos);
}

// The cycle report applies VX as it is left: a negative scale is reset, its multiplier halved,
// and the value the later outputs read is the reset one.
TEST_F(Refine, ResetValueIsTheOneTheOutputsSee) {
    auto& pa = Parameter_Arrays;
    for (int j = 1; j <= 4; ++j) pa.RJAC(j, j) = 1.0f;
    pa.VX(1) = -2.0f * Truth.scale;
    Run_Controls.Global_Chi2 = 1.0f;
    Write_Cycle_Report(1, 0);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 1.0e-10f);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(pa.VALX(1), 1.0e-10f);
    EXPECT_FLOAT_EQ(pa.DVX(1), -2.0f * Truth.scale);
}

// Limits on one parameter do not switch off the resets of the others.
TEST_F(Refine, ResetsStayOnForParametersWithoutLimits) {
    auto& pa = Parameter_Arrays;
    Pattern_Block.Phase_Npr(1, 1) = 7;
    Number(15, 5, true, "X-Peaks");
    Run_Controls.Num_Refined_Params = 5;
    Run_Controls.Nre = 1;
    pa.NUMPAR(4) = 1;
    pa.VLIM1(4) = 0.0f;
    pa.VLIM2(4) = 1000.0f;
    for (int j = 1; j <= 5; ++j) pa.RJAC(j, j) = 1.0f;
    pa.VX(5) = -0.5f;
    Write_Cycle_Report(1, 0);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 15, 1), 0.0001f);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Codes(1, 15, 1), 0.5f);
    EXPECT_FLOAT_EQ(pa.VALX(5), 0.0001f);
    const auto listing = Listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"),
              listing.end());
}

}  // namespace

namespace {

// The chi-square of the model with m against the fixture's points, summed independently.
double Chi2_Of(const Model_Values& m) {
    double sum = 0.0;
    float d[4];
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
        const float x = Point_Arrays.TXV(i, 1);
        const double e = Point_Arrays.Y(i, 1) - Model_At(m, x, d);
        sum += e * e / Point_Arrays.VAR(i, 1);
    }
    return sum;
}

// The normal equations of the model at m, summed in double precision from its own
// derivatives: N (4 by 4) and g = sum w (y - ycalc) dy/dp.
struct Equations {
    double N[4][4] = {}, g[4] = {};
};
Equations Equations_At(const Model_Values& m) {
    Equations e;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
        float d[4];
        const double r = Point_Arrays.Y(i, 1) - Model_At(m, Point_Arrays.TXV(i, 1), d);
        const double w = 1.0 / Point_Arrays.VAR(i, 1);
        for (int a = 0; a < 4; ++a) {
            e.g[a] += w * r * d[a];
            for (int b = 0; b < 4; ++b) e.N[a][b] += w * d[a] * d[b];
        }
    }
    return e;
}

// The solution of (N + lambda D^2) s = g, D the scales of the steps.
std::array<double, 4> Damped_Solution(const Equations& e, double lambda,
                                      const std::array<double, 4>& D) {
    double A[4][5];
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) A[a][b] = e.N[a][b] + (a == b ? lambda * D[a] * D[a] : 0.0);
        A[a][4] = e.g[a];
    }
    Gauss_Jordan(A);
    return {A[0][4], A[1][4], A[2][4], A[3][4]};
}

std::array<double, 4> As_Vector(const Model_Values& m) {
    return {m.scale, m.W, m.zero, m.bck};
}

// The first point of the path whose sum rose above that of the point before it (0 when none did).
std::size_t First_Rise() {
    for (std::size_t k = 1; k < Path.size(); ++k)
        if (Chi2_Of(Path[k]) > Chi2_Of(Path[k - 1])) return k;
    return 0;
}

// The scales of the steps from the accepted points of the path up to k: the largest square root
// of each diagonal of their normal equations.
std::array<double, 4> Scales_Up_To(std::size_t k) {
    std::array<double, 4> D{};
    for (std::size_t p = 0; p < k; ++p) {
        const Equations e = Equations_At(Path[p]);
        for (int a = 0; a < 4; ++a) D[a] = std::max(D[a], std::sqrt(e.N[a][a]));
    }
    return D;
}

// The scaled length of a step: sqrt(sum_j (D_j s_j)^2).
double Scaled_Length_Of(const std::array<double, 4>& D, const std::array<double, 4>& s) {
    double sum = 0.0;
    for (int a = 0; a < 4; ++a) sum += D[a] * D[a] * s[a] * s[a];
    return std::sqrt(sum);
}

// From a zero point 0.34 off (more than a width) the plain step of some cycle raises the sum of
// squares. The points the cycles calculate after it are the accepted one plus steps of its own
// normal equations with Marquardt's factor on the scales of the steps ((N + factor D^2) s = g, D
// the largest square roots of the diagonals met at the accepted points, the factor the listing
// names to the three digits it gives), each at most about half as long as the step refused before
// it, until one lowers the sum; the cycles still end on the true parameters.
TEST_F(Refine, StepThatRaisesTheSumIsSolvedAgainFromTheAcceptedPoint) {
    Set({1000.0f, 0.09f, 0.35f, 100.0f});
    Run_Controls.Eps = 0.01f;
    Path.clear();
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 4);
    EXPECT_EQ(abnormal, 0);
    const std::size_t k = First_Rise();
    ASSERT_GT(k, 0u) << "no step raised the sum";
    const Model_Values& accepted = Path[k - 1];
    const Equations e = Equations_At(accepted);
    const std::array<double, 4> D = Scales_Up_To(k);
    const auto a = As_Vector(accepted);
    const double scale[4] = {Truth.scale, Truth.W, 1.0, Truth.bck};
    // The factors of the steps solved again, in the order of the refusals.
    std::vector<double> factors;
    for (const std::string& l : Listing()) {
        const std::string named =
            "of the last accepted point: solved again from it, Marquardt factor";
        const std::size_t at = l.find(named);
        if (l.rfind(" => Sum{w(yobs-ycal)**2}:", 0) == 0 && at != std::string::npos)
            factors.push_back(std::stod(l.substr(at + named.size())));
    }
    std::array<double, 4> refused{};
    for (int i = 0; i < 4; ++i) refused[i] = As_Vector(Path[k])[i] - a[i];
    std::size_t next = k + 1;
    for (std::size_t r = 0; next < Path.size() && r < factors.size(); ++next, ++r) {
        const double factor = factors[r];
        EXPECT_GT(factor, 0.0);
        const std::array<double, 4> s = Damped_Solution(e, factor, D);
        const auto x = As_Vector(Path[next]);
        std::array<double, 4> taken{};
        for (int i = 0; i < 4; ++i) {
            taken[i] = x[i] - a[i];
            // The factor is listed to three digits: the step within what that leaves of it.
            EXPECT_NEAR(x[i], a[i] + s[i], 1.0e-4 * scale[i] + 5.0e-3 * std::fabs(s[i]))
                << "parameter " << i + 1 << ", factor " << factor;
        }
        EXPECT_LE(Scaled_Length_Of(D, taken), 0.55 * Scaled_Length_Of(D, refused))
            << "factor " << factor;
        refused = taken;
        if (Chi2_Of(Path[next]) < Chi2_Of(accepted)) break;
    }
    ASSERT_LT(next, Path.size()) << "no step from the accepted point lowered the sum";
    const Model_Values m = Current();
    EXPECT_NEAR(m.scale, Truth.scale, 1.0e-4f * Truth.scale);
    EXPECT_NEAR(m.W, Truth.W, 1.0e-4f * Truth.W);
    EXPECT_NEAR(m.zero, Truth.zero, 1.0e-4f);
    EXPECT_NEAR(m.bck, Truth.bck, 1.0e-4f * Truth.bck);
}

// When the cycles run out on a refused point, the run ends at the best point it accepted: the
// last report takes the parameters back there, that point is calculated once more and its final
// report lists it; the run says that it did not converge, with the last shift test's figure. The
// way back is exact also when a limit cut the refused step short (a shift back of the same size
// would then overshoot the accepted value).
TEST_F(Refine, CyclesThatEndOnARefusedPointEndAtTheBestAcceptedOne) {
    const Model_Values start{1000.0f, 0.09f, 0.35f, 100.0f};
    Set(start);
    Run_Controls.Eps = 0.01f;
    Path.clear();
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, 4);
    const std::size_t k = First_Rise();
    ASSERT_GT(k, 0u);
    const Model_Values best = Path[k - 1], refused = Path[k];
    for (const bool limited : {false, true}) {
        SetUp();
        Set(start);
        Run_Controls.Eps = 0.01f;
        Run_Controls.NCY = static_cast<int>(k) + 1;
        if (limited) {
            // The background may not pass the middle of the refused step.
            auto& pa = Parameter_Arrays;
            Run_Controls.Nre = 1;
            pa.NUMPAR(4) = 1;
            const float middle = (best.bck + refused.bck) / 2.0f;
            pa.VLIM1(4) = refused.bck < best.bck ? middle : -1.0e6f;
            pa.VLIM2(4) = refused.bck < best.bck ? 1.0e6f : middle;
        }
        Path.clear();
        Run_Refinement_Cycles(abnormal, 4);
        // Far from the fit still, on its way there: the run ends at its best point, as a
        // failure where its phases explain little of the pattern there.
        EXPECT_TRUE(abnormal == 0 || abnormal == Abnormal_Far_From_Fit) << abnormal;
        ASSERT_EQ(Path.size(), k + 2) << "the cycles and the pass at the best point";
        const Model_Values m = Current();
        EXPECT_FLOAT_EQ(m.scale, best.scale) << limited;
        EXPECT_FLOAT_EQ(m.W, best.W) << limited;
        EXPECT_FLOAT_EQ(m.zero, best.zero) << limited;
        EXPECT_FLOAT_EQ(m.bck, best.bck) << limited;
        EXPECT_FLOAT_EQ(Path.back().zero, m.zero);
        // The reported chi-square and R-factors are those of the best point.
        EXPECT_NEAR(Run_Controls.Weighted_SumSq_Total, Chi2_Of(best), 1.0e-4 * Chi2_Of(best));
        if (limited) continue;
        const auto listing = Listing();
        const auto has = [&](const std::string& text) {
            return std::find_if(listing.begin(), listing.end(), [&](const std::string& l) {
                       return l.find(text) != std::string::npos;
                   }) != listing.end();
        };
        EXPECT_TRUE(has(" of the last accepted point: back to the best accepted point"));
        const std::string console = Console();
        const std::size_t at = console.rfind(" Conv. not yet reached -> [Max] Shift(");
        ASSERT_NE(at, std::string::npos);
        const std::size_t from = at + std::string(" Conv. not yet reached -> [Max] ").size();
        const std::string figure = console.substr(from, console.find(" abs> 1", from) - from);
        const std::string line = "No convergence in" + std::string(k + 1 < 10 ? "   " : "  ") +
                                 std::to_string(k + 1) + " cycles: last [Max] " + figure;
        EXPECT_NE(console.find(" " + line), std::string::npos) << line;
        EXPECT_TRUE(has(" => " + line));
        quarnel::runtime::Flush_Unit(8);
        EXPECT_NE(console_test::Read_File((scratch_ / "job.sum").string()).find(" => " + line),
                  std::string::npos);
        EXPECT_EQ(console.find("Convergence reached"), std::string::npos);
    }
}

}  // namespace
