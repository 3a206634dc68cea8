// Constant-wavelength single-peak fitting: the model's derivatives against central
// differences, a window of a measured laboratory pattern fitted here and by an independent
// scipy fit (fits/make_cw_fit_reference.py), a simulated asymmetric doublet recovered, the
// resolution lines against Brent roots of the width relations, the new parameter file read
// back, and the plot of the result.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/profiles/profile_axial_asym.h"
#include "fit_test_support.h"
#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_fit_common.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_pik_file.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"

namespace {

using namespace tervisk;
using tervisk_test::Fit_Test;

const std::string Fap = "/work/shared/data/powder/fap-lab-xray/FAP.XRA";

struct Start_Peak {
    float position, intensity, width_shift, eta_shift;
};

// The fitting tables of a job: background nodes (abscissa, height), peaks, globals
// U V W Z Eta0 X (fixed), asymmetry S_L D_L with their codes, ratio 0.5 fixed, copper
// wavelengths.
void Set_Job(const std::vector<std::pair<float, float>>& nodes,
             const std::vector<Start_Peak>& peaks, std::array<float, 6> globals,
             float sl = 0.0f, float dl = 0.0f, int sl_code = 0, int dl_code = 0) {
    tervisk_test::Start_Fit_Job(nodes, static_cast<int>(peaks.size()));
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        Fit_Peak_Record& p = t.Fit_Peaks[k + 1];
        p.Position = peaks[k].position;
        p.Intensity = peaks[k].intensity;
        p.Width_Shift = peaks[k].width_shift;
        p.Eta_Shift = peaks[k].eta_shift;
        p.Active = 1;
        p.Flags = {0, 1, 1, 1, 1, 0, 0};
    }
    for (int i = 1; i <= 6; ++i) {
        t.Fit_Global_Params[static_cast<std::size_t>(i)] = globals[static_cast<std::size_t>(i - 1)];
        t.Fit_Global_Flags[static_cast<std::size_t>(i)] = 0;
    }
    t.Fit_Asym_Params = {0.0f, sl, dl};
    t.Fit_Asym_Flags = {0, sl_code, dl_code};
    t.Fit_Ka_Ratio = 0.5f;
    t.Fit_Ka_Ratio_Flag = 0;
    t.Fit_Lambda = {0.0f, 1.5405f, 1.5443f};
    t.Fit_Cycles = 60;
    d.Intensities_Integrated = true;
    d.Fit_Jobt = 1;
    if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    Load_CW_Vector();
}

// Profile 1 from the measured pattern, or from the given points (variance = counts).
void Put_Profile(const std::vector<float>& x, const std::vector<float>& y) {
    Diffraction_Pattern& p =
        tervisk_test::Put_Fit_Profile(x, y, "2theta", "a constant-wavelength pattern");
    p.xmin = p.x(1), p.xmax = p.x(p.npts);
    p.ymin = *std::min_element(y.begin(), y.end());
    p.ymax = *std::max_element(y.begin(), y.end());
}

// One evaluation of the model over the points, point 1 first.
std::vector<float> Evaluate(const std::vector<float>& x, quarnel::LM_State_Vector& v) {
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        Calc_CW_Profile(static_cast<int>(i + 1), x[i], y[i], v, false);
    return y;
}

class CW_Fit : public Fit_Test {
  protected:
    void TearDown() override {
        Peak_Fit().Make_IRF = false;
        Fit_Test::TearDown();
    }
};

TEST_F(CW_Fit, derivatives_equal_central_differences) {
    struct Case {
        const char* what;
        std::array<float, 6> globals;  // U V W Z Eta0 X
        float sl, dl, ratio;
        bool asym, no_dl;
        std::vector<float> points;
    } cases[] = {
        {"symmetric doublets", {0.01f, -0.005f, 0.003f, 0.002f, 0.3f, 0.002f}, 0, 0, 0.5f, false,
         false, {29.95f, 30.0f, 30.04f, 30.1f, 31.0f, 31.5f}},
        {"axial asymmetry", {0.01f, -0.005f, 0.003f, 0.002f, 0.3f, 0.002f}, 0.03f, 0.02f, 0.5f,
         true, false, {29.9f, 29.97f, 30.02f, 30.08f, 30.97f, 31.03f}},
        {"asymmetry with one parameter", {0.01f, -0.005f, 0.003f, 0.0f, 0.4f, 0.0f}, 0.03f, 0.0f,
         0.5f, true, true, {29.9f, 29.97f, 30.02f, 30.08f}},
        {"ratio zero", {0.0f, 0.0f, 0.004f, 0.0f, 0.3f, 0.0f}, 0, 0, 0.0f, false, false,
         {30.0f, 30.05f, 30.1f}},
        // A point on an inner node belongs to the segment on its left; points outside the nodes
        // take the line through the first two heights.
        {"background nodes and beyond", {0.0f, 0.0f, 0.004f, 0.0f, 0.3f, 0.0f}, 0, 0, 0.5f,
         false, false, {29.0f, 30.6f, 32.5f, 28.5f, 33.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set_Job({{29.0f, 300.0f}, {30.6f, 280.0f}, {32.5f, 250.0f}},
                {{30.0f, 5000.0f, 0.02f, 0.05f}, {31.0f, 3000.0f, 0.01f, -0.02f}}, c.globals, c.sl,
                c.dl);
        auto& v = Peak_Fit().Fit_State;
        v.value(1) = c.ratio;
        Peak_Fit().Lambda_Ratio = 1.5443f / 1.5405f;
        CW_Switches() = {c.asym, c.no_dl};
        for (float x : c.points) {
            float y = 0.0f;
            quarnel::LM_State_Vector w = v;
            Calc_CW_Profile(1, x, y, w, true);
            for (int q = 1; q <= v.npar; ++q) {
                if (q == 3 && c.no_dl) continue;  // held at 0 by the fit
                if (q >= 4 && q <= 7 && c.globals[static_cast<std::size_t>(q - 4)] == 0.0f &&
                    q != 6)
                    continue;  // a width law term at 0: one-sided
                const float p0 = v.value(q);
                const bool position = v.name(q).rfind("Bragg_Pos_", 0) == 0;
                const float h = position ? 2.0e-4f : std::max(std::fabs(p0) * 1.0e-3f, 1.0e-4f);
                quarnel::LM_State_Vector up = v, down = v;
                up.value(q) = p0 + h;
                down.value(q) = p0 - h;
                float yu = 0.0f, yd = 0.0f;
                Calc_CW_Profile(1, x, yu, up, false);
                Calc_CW_Profile(1, x, yd, down, false);
                const double numeric = (static_cast<double>(yu) - yd) / (2.0 * h);
                const double analytic = w.derivative(q);
                EXPECT_NEAR(analytic, numeric, 0.03 * std::fabs(numeric) + 2.0e-3 * (std::fabs(y) + 1.0))
                    << "parameter " << v.name(q) << " at " << x;
            }
        }
    }
}

// Width laws at zero: the FWHM is the shift alone and the law's derivatives vanish.
TEST_F(CW_Fit, zero_width_laws_leave_the_shift) {
    Set_Job({{29.0f, 300.0f}, {32.0f, 300.0f}}, {{30.0f, 5000.0f, 0.05f, 0.0f}},
            {0, 0, 0, 0, 0.3f, 0});
    auto& v = Peak_Fit().Fit_State;
    CW_Switches() = {false, false};
    float y = 0.0f;
    Calc_CW_Profile(1, 30.01f, y, v, true);
    EXPECT_FLOAT_EQ(CW_Peak_FWHM(1), 0.05f);
    for (int q = 4; q <= 7; ++q) EXPECT_EQ(v.derivative(q), 0.0f) << v.name(q);
}

TEST_F(CW_Fit, measured_window_agrees_with_an_independent_fit) {
    std::ifstream ref(std::string(TEST_DATA_DIR) + "/fits/cw_fit_reference.txt");
    if (!std::filesystem::exists(Fap) || !ref) GTEST_SKIP() << "no measured pattern";
    std::string header;
    std::getline(ref, header);
    int m = 0;
    double chi2 = 0;
    ref >> m >> chi2;
    std::vector<double> value(11), sd(11);
    for (int i = 0; i < 11; ++i) ref >> value[static_cast<std::size_t>(i)] >> sd[static_cast<std::size_t>(i)];

    Diffraction_Pattern read;
    quarnel::Read_Pattern_File(Fap, read, "GSAS");
    ASSERT_GT(read.npts, 5000);
    std::vector<float> x, y;
    for (int i = 1; i <= read.npts; ++i) x.push_back(read.x(i)), y.push_back(read.y(i));
    Put_Profile(x, y);
    Set_Job({{27.51f, 215.0f}, {28.56f, 205.0f}, {29.61f, 190.0f}},
            {{28.07f, 250.0f, 0.05f, 0.0f}, {29.03f, 350.0f, 0.05f, 0.0f}},
            {0.0f, 0.0f, 0.0016f, 0.0f, 0.3f, 0.0f});
    int failure = 0;
    Fit_CW_Peaks(Path("FAP.XRA"), Store().Profiles[1], failure);
    ASSERT_EQ(failure, 0);
    const Peak_Fit_Data& d = Peak_Fit();
    EXPECT_EQ(d.Fit_Npts, m);
    EXPECT_NEAR(d.Fit_Chi2, chi2, 1.0e-3 * chi2);
    const auto& v = d.Fit_State;
    // Parameters 10..12 background, 13.. the peaks, in the reference's order.
    for (int i = 0; i < 11; ++i) {
        const int q = 10 + i;
        EXPECT_NEAR(v.value(q), value[static_cast<std::size_t>(i)], sd[static_cast<std::size_t>(i)])
            << v.name(q);
        EXPECT_NEAR(v.sigma(q), sd[static_cast<std::size_t>(i)], 0.05 * sd[static_cast<std::size_t>(i)])
            << v.name(q);
    }
    // The report, the new parameter file and the calculated curve.
    EXPECT_TRUE(std::filesystem::exists(Path("FAP_pf.out")));
    EXPECT_NE(console_test::Read_File(Path("FAP_pf.out")).find("--- PROGRAM: ORVEX ---"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(Path("FAP_new.pik")));
    const Diffraction_Pattern& p = Store().Profiles[1];
    for (int i = 1; i <= p.npts; ++i)
        if (p.x(i) < 27.5f || p.x(i) > 29.62f) {
            ASSERT_EQ(p.ycalc(i), p.y(i)) << "outside the range the observed values stay";
        }
}

TEST_F(CW_Fit, simulated_asymmetric_doublets_are_recovered) {
    // Two doublets on a sloping line, drawn from the engine's asymmetric kernel with Poisson
    // noise, fitted from shifted starting values with S_L refined (S_L and D_L together are
    // nearly one parameter at a single angle: D_L stays at its value).
    const std::array<float, 6> globals{0.01f, -0.006f, 0.004f, 0.0f, 0.35f, 0.0f};
    Set_Job({{20.0f, 400.0f}, {24.0f, 360.0f}}, {{21.3f, 20000.0f, 0.01f, 0.02f}, {22.6f, 12000.0f, -0.01f, 0.0f}},
            globals, 0.04f, 0.02f);
    Peak_Fit().Lambda_Ratio = 1.5443f / 1.5405f;
    CW_Switches() = {true, false};
    std::vector<float> x;
    for (int i = 0; i <= 200; ++i) x.push_back(20.0f + 0.02f * static_cast<float>(i));
    auto truth = Peak_Fit().Fit_State;
    const std::vector<float> exact = Evaluate(x, truth);
    std::mt19937 gen(14);
    std::vector<float> y;
    for (float e : exact) y.push_back(static_cast<float>(std::poisson_distribution<int>(e)(gen)));
    Put_Profile(x, y);
    Set_Job({{20.0f, 380.0f}, {24.0f, 380.0f}}, {{21.31f, 17000.0f, 0.0f, 0.0f}, {22.59f, 14000.0f, 0.0f, 0.0f}},
            globals, 0.03f, 0.02f, 1, 0);
    int failure = 0;
    Fit_CW_Peaks(Path("sim.dat"), Store().Profiles[1], failure);
    ASSERT_EQ(failure, 0);
    const auto& v = Peak_Fit().Fit_State;
    const float scale = std::sqrt(std::max(Peak_Fit().Fit_Chi2, 1.0f));
    for (int q : {2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        EXPECT_NEAR(v.value(q), truth.value(q), 2.0f * v.sigma(q) * scale + 1e-6f) << v.name(q);
    }
    EXPECT_LT(Peak_Fit().Fit_Chi2, 1.5f);
}

TEST_F(CW_Fit, resolution_lines_are_the_width_relations_roots_and_read_back) {
    std::vector<float> x, y;
    for (int i = 0; i <= 200; ++i) {
        x.push_back(40.0f + 0.02f * static_cast<float>(i));
        y.push_back(100.0f);
    }
    const std::array<float, 6> globals{0.0f, 0.0f, 0.0025f, 0.0f, 0.4f, 0.0f};
    Set_Job({{40.0f, 100.0f}, {44.0f, 100.0f}}, {{41.0f, 8000.0f, 0.01f, 0.0f}, {43.0f, 6000.0f, 0.0f, 0.1f}}, globals);
    Peak_Fit().Lambda_Ratio = 1.5443f / 1.5405f;
    CW_Switches() = {false, false};
    auto truth = Peak_Fit().Fit_State;
    y = Evaluate(x, truth);
    Put_Profile(x, y);
    Set_Job({{40.0f, 100.0f}, {44.0f, 100.0f}}, {{41.0f, 8000.0f, 0.01f, 0.0f}, {43.0f, 6000.0f, 0.0f, 0.1f}}, globals);
    Peak_Fit().Make_IRF = true;
    int failure = 0;
    for (int run = 1; run <= 2; ++run) {
        Fit_CW_Peaks(Path("res.dat"), Store().Profiles[1], failure);
        ASSERT_EQ(failure, 0);
        Load_CW_Vector();
    }
    const auto lines = console_test::File_Lines(Path("res_pf.irf"));
    // One header, then two runs of two lines each, appended.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("! Resolution function (IRESO=8)", 0), 0u);
    // Thompson-Cox-Hastings: the Gaussian and Lorentzian widths of FWHM 0.06 (eta 0.4) and
    // 0.05 (eta 0.5), roots of the same relations by scipy.optimize.brentq.
    const double want[2][2] = {{0.0489220, 0.0196446}, {0.0376670, 0.0211079}};
    for (int k = 0; k < 2; ++k) {
        std::istringstream in(lines[static_cast<std::size_t>(2 + k)]);
        double pos = 0, hg = 0, hl = 0;
        in >> pos >> hg >> hl;
        EXPECT_NEAR(hg, want[k][0], 5e-5) << lines[static_cast<std::size_t>(2 + k)];
        EXPECT_NEAR(hl, want[k][1], 5e-5) << lines[static_cast<std::size_t>(2 + k)];
    }
}

// A peak outside the range is refused before the fit; a peak that loses its width, or whose
// eta leaves [0, 1], makes the fit not kept: the tables stay, the parameter file holds the
// starting values and reads back, and the deviations of what the points cannot determine are
// never written as numbers.
TEST_F(CW_Fit, peaks_the_points_cannot_hold_leave_the_tables_as_they_were) {
    const std::array<float, 6> globals{0.0f, 0.0f, 0.0025f, 0.0f, 0.4f, 0.0f};
    struct Case {
        const char* what;
        std::vector<Start_Peak> peaks;
        int eta_code_2;
        bool refused_before;
        std::vector<std::string> texts;
    } cases[] = {
        {"a peak started outside the range",
         {{41.0f, 8000.0f, 0.0f, 0.0f}, {132.3f, 5000.0f, 0.0f, 0.0f}},
         1,
         true,
         {"outside the fitting range 40 to 44", "Peak #   2 at", "132.3"}},
        {"a peak whose width is not positive",
         {{41.0f, 8000.0f, 0.0f, 0.0f}, {43.0f, 5000.0f, -0.08f, 0.0f}},
         1,
         false,
         {"Peak #   2: FWHM became -0.03", "Bragg_Pos_2, Intensity_2, Shf_Gamma_2, Shf_EtaPV_2"}},
        {"a peak whose eta is beyond 1",
         {{41.0f, 8000.0f, 0.0f, 0.0f}, {43.0f, 5000.0f, 0.0f, 0.8f}},
         0,
         false,
         {"Peak #   2: eta became 1.2"}},
    };
    std::vector<float> x;
    for (int i = 0; i <= 200; ++i) x.push_back(40.0f + 0.02f * static_cast<float>(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pattern: one peak at 41 on a flat background.
        Set_Job({{40.0f, 100.0f}, {44.0f, 100.0f}}, {{41.0f, 8000.0f, 0.0f, 0.0f}}, globals);
        Peak_Fit().Lambda_Ratio = 1.5443f / 1.5405f;
        CW_Switches() = {false, false};
        auto truth = Peak_Fit().Fit_State;
        Put_Profile(x, Evaluate(x, truth));
        Set_Job({{40.0f, 100.0f}, {44.0f, 100.0f}}, c.peaks, globals);
        Fitting().Fit_Peaks[2].Flags[4] = c.eta_code_2;
        Load_CW_Vector();
        const Fitting_Tables before = Fitting();
        std::filesystem::remove(Path("job_new.pik"));
        boxes.clear();
        Store().Profiles[1].ycalc_given = false;
        int failure = 0;
        Fit_CW_Peaks(Path("job.dat"), Store().Profiles[1], failure);
        EXPECT_EQ(failure, 1);
        tervisk_test::Expect_Fit_Not_Kept(boxes, c.texts, before, c.refused_before,
                                          Path("job_new.pik"), {41.0f, c.peaks[1].position});
        if (c.refused_before) continue;
        // The report names what the points do not determine and lists no deviation for it.
        const std::string report = console_test::Read_File(Path("job_pf.out"));
        EXPECT_NE(report.find(Sigma_Scaling_Note), std::string::npos);
        EXPECT_NE(report.find("The fit was not kept"), std::string::npos);
        for (const std::string& l : console_test::File_Lines(Path("job_pf.out")))
            if (c.eta_code_2 != 0 && l.find("Bragg_Pos_2") != std::string::npos) {
                EXPECT_NE(l.find("Not determined"), std::string::npos) << l;
            }
    }
    const std::string info = winkit::Text_Window_Text(quarnel::Info_Window_Handle);
    EXPECT_NE(info.find(" 43.00000(undetermined) 5000.00000(undetermined)"), std::string::npos)
        << info;
    EXPECT_EQ(info.find("0.99999"), std::string::npos) << info;
    EXPECT_NE(info.find(Sigma_Scaling_Note), std::string::npos);
}

// The deviations are those of the weights alone: with the intensity of one Gaussian peak the
// only free parameter, the model is linear in it and its deviation is 1/sqrt(sum P_i^2 / var_i)
// for the normalised profile P, whatever the chi-square.
TEST_F(CW_Fit, the_deviation_of_a_linear_parameter_is_not_scaled_by_chi2) {
    const std::array<float, 6> globals{0.0f, 0.0f, 0.0036f, 0.0f, 0.0f, 0.0f};  // FWHM 0.06
    std::vector<float> x, y;
    for (int i = 0; i <= 150; ++i) x.push_back(40.0f + 0.02f * static_cast<float>(i));
    const double T = 41.5, H = 0.06, ln2 = std::log(2.0);
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    double sum = 0.0;
    for (float xi : x) {
        const double P =
            2.0 * std::sqrt(ln2 / M_PI) / H * std::exp(-4.0 * ln2 * std::pow((xi - T) / H, 2));
        const double counts = 50.0 + 400.0 * P;
        // Three times the Poisson scatter: the chi-square is near 9.
        y.push_back(static_cast<float>(counts + 3.0 * std::sqrt(counts) * noise(gen)));
        sum += P * P / std::max(static_cast<double>(y.back()), 1.0);
    }
    Put_Profile(x, y);
    Set_Job({{40.0f, 50.0f}, {43.0f, 50.0f}}, {{41.5f, 380.0f, 0.0f, 0.0f}}, globals);
    Fitting().Fit_Ka_Ratio = 0.0f;
    Fitting().Fit_Peaks[1].Flags = {0, 0, 1, 0, 0, 0, 0};
    Peak_Fit().Background_Codes.fill(0);
    Load_CW_Vector();
    int failure = 0;
    Fit_CW_Peaks(Path("lin.dat"), Store().Profiles[1], failure);
    ASSERT_EQ(failure, 0);
    ASSERT_GT(Peak_Fit().Fit_Chi2, 4.0f);
    EXPECT_NEAR(Peak_Fit().Fit_State.sigma(13), 1.0 / std::sqrt(sum), 2e-3 / std::sqrt(sum));
}

}  // namespace
