// Time-of-flight single-peak fitting: the peak shape against a numerical convolution, the
// model's derivatives against central differences, and peaks simulated from the closed form
// with Poisson noise (fits/make_tof_fixtures.py) recovered by the fit.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/profiles/tof_shapes.h"
#include "fit_test_support.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_tof_fit.h"
#include "messages/messages_window.h"
#include "numerics/runtime_format.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"

namespace {

using namespace tervisk;
using tervisk_test::Fit_Test;

struct TOF_Peak {
    float position, intensity;
};

// The fitting tables of a job; globals alpha, beta, Sig-2, Sig-1, Sig-0, eta with codes.
void Set_TOF_Job(const std::vector<std::pair<float, float>>& nodes, const std::vector<TOF_Peak>& peaks,
                 std::array<float, 6> globals, std::array<int, 6> codes, float dtt = 5000.0f) {
    tervisk_test::Start_Fit_Job(nodes, static_cast<int>(peaks.size()));
    Fitting_Tables& t = Fitting();
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        Fit_Peak_Record& p = t.Fit_Peaks[k + 1];
        p.Position = peaks[k].position;
        p.Intensity = peaks[k].intensity;
        p.Active = 1;
        p.Flags = {0, 1, 1, 0, 0, 0, 0};
    }
    for (std::size_t i = 1; i <= 6; ++i) {
        t.Fit_Global_Params[i] = globals[i - 1];
        t.Fit_Global_Flags[i] = codes[i - 1];
    }
    t.Fit_Dtt1 = dtt;
    t.Fit_Cycles = 80;
    Load_TOF_Vector();
}

TEST(TOF_Shape, equals_a_numerical_convolution) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/fits/tof_convolution.txt");
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);
    int rows = 0;
    double delta = 0, a = 0, b = 0, h = 0, want = 0;
    while (in >> delta >> a >> b >> h >> want) {
        const float got = engine::Calc_B2B_Exp_Gauss(static_cast<float>(delta),
                                                     static_cast<float>(a), static_cast<float>(b),
                                                     static_cast<float>(h), 0.0f, nullptr, false);
        // The peak's height sets the scale: 1e-5 of it, or 1e-5 of the value where larger.
        const double height = a * b / (a + b) * 0.5;
        EXPECT_NEAR(got, want, 1e-5 * std::max(height * 0.1, std::fabs(want)) + 1e-12)
            << delta << " " << a << " " << b << " " << h;
        ++rows;
    }
    EXPECT_EQ(rows, 30);
}

using TOF_Fit = Fit_Test;

TEST_F(TOF_Fit, derivatives_equal_central_differences) {
    struct Case {
        const char* what;
        float eta;
        int eta_code;
    } cases[] = {{"Gaussian convolution", 0.0f, 0}, {"pseudo-Voigt convolution", 0.3f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set_TOF_Job({{9000.0f, 80.0f}, {10000.0f, 70.0f}, {11000.0f, 60.0f}},
                    {{9600.0f, 50000.0f}, {10300.0f, 30000.0f}},
                    {0.3f, 0.05f, 1.0f, 40.0f, 10.0f, c.eta}, {1, 1, 1, 1, 1, c.eta_code});
        auto& v = Peak_Fit().Fit_State;
        // Shifts away from zero, so that every parameter acts.
        v.value(10 + 2) = 15.0f, v.value(10 + 3) = 0.02f, v.value(10 + 4) = -0.01f, v.value(10 + 5) = 0.05f;
        for (float x : {9550.0f, 9600.0f, 9610.0f, 9700.0f, 10000.0f, 10290.0f, 10350.0f, 8000.0f}) {
            float y = 0.0f;
            quarnel::LM_State_Vector w = v;
            Calc_TOF_Profile(1, x, y, w, true);
            for (int q = 1; q <= v.npar; ++q) {
                if (q == 6 && c.eta_code == 0) continue;
                const float p0 = v.value(q);
                const bool position = v.name(q).rfind("TOF___Pos_", 0) == 0;
                const float h = position ? 0.05f : std::max(std::fabs(p0) * 2e-3f, 1e-3f);
                quarnel::LM_State_Vector up = v, down = v;
                up.value(q) = p0 + h;
                down.value(q) = p0 - h;
                float yu = 0, yd = 0;
                Calc_TOF_Profile(1, x, yu, up, false);
                Calc_TOF_Profile(1, x, yd, down, false);
                double numeric = (static_cast<double>(yu) - yd) / (2.0 * h);
                // The width's dependence on the position (through d) is not differentiated:
                // the next test checks the position at constant width.
                if (position) continue;
                EXPECT_NEAR(w.derivative(q), numeric, 0.02 * std::fabs(numeric) + 1e-3 * (std::fabs(y) + 1))
                    << v.name(q) << " at " << x;
            }
        }
    }
}

// The position derivative leaves out the width's dependence on the position; with the
// width laws at constant sigma (Sig-2 = Sig-1 = 0) there is none, and it equals the difference.
TEST_F(TOF_Fit, position_derivative_at_constant_width) {
    Set_TOF_Job({{9000.0f, 80.0f}, {11000.0f, 60.0f}}, {{9600.0f, 50000.0f}},
                {0.3f, 0.05f, 0.0f, 0.0f, 170.0f, 0.0f}, {1, 1, 0, 0, 1, 0});
    auto& v = Peak_Fit().Fit_State;
    for (float x : {9550.0f, 9600.0f, 9620.0f, 9700.0f}) {
        float y = 0;
        quarnel::LM_State_Vector w = v;
        Calc_TOF_Profile(1, x, y, w, true);
        const int q = 9;
        quarnel::LM_State_Vector up = v, down = v;
        up.value(q) += 0.05f;
        down.value(q) -= 0.05f;
        float yu = 0, yd = 0;
        Calc_TOF_Profile(1, x, yu, up, false);
        Calc_TOF_Profile(1, x, yd, down, false);
        EXPECT_NEAR(w.derivative(q), (yu - yd) / 0.1, 0.02 * std::fabs((yu - yd) / 0.1) + 0.05) << x;
    }
}

TEST_F(TOF_Fit, simulated_peaks_are_recovered) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/fits/tof_simulated.txt");
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::vector<float> x, y;
    float a = 0, b = 0;
    while (in >> a >> b) x.push_back(a), y.push_back(b);
    ASSERT_EQ(x.size(), 501u);
    Diffraction_Pattern& p = tervisk_test::Put_Fit_Profile(x, y, "TOF", "simulated time of flight");
    Set_TOF_Job({{8997.5f, 70.0f}, {10250.0f, 70.0f}, {11502.5f, 70.0f}},
                {{9503.0f, 50000.0f}, {10196.0f, 45000.0f}, {10805.0f, 80000.0f}},
                {0.08f, 0.035f, 0.0f, 8.0f, 10.0f, 0.0f}, {1, 1, 0, 1, 0, 0});
    int failure = 0;
    // Progress lines are written only below the lowest chi-square of the run so far.
    Peak_Fit().Lowest_Chi2 = 1.0e30f;
    Fit_TOF_Peaks(Path("sim_tof.dat"), p, failure);
    ASSERT_EQ(failure, 0);
    const auto& v = Peak_Fit().Fit_State;
    const float scale = std::sqrt(std::max(Peak_Fit().Fit_Chi2, 1.0f));
    struct Want {
        int parameter;
        double value;
    } want[] = {{1, 0.1},     {2, 0.03},     {4, 10.0},       {7, 80.0 + 0.002 * 2.5},
                {8, 80.0 - 0.002 * 1250.0}, {9, 80.0 - 0.002 * 2502.5},
                {10, 9500.0}, {11, 60000.0}, {16, 10200.0},   {17, 40000.0},
                {22, 10800.0}, {23, 90000.0}};
    for (const Want& w : want)
        EXPECT_NEAR(v.value(w.parameter), w.value, 2.0 * v.sigma(w.parameter) * scale) << v.name(w.parameter);
    EXPECT_LT(Peak_Fit().Fit_Chi2, 1.4f);
    // The fitted values went back into the tables and the new parameter file.
    EXPECT_NEAR(Fitting().Fit_Peaks[3].Position, v.value(22), 1e-3);
    EXPECT_TRUE(std::filesystem::exists(Path("sim_tof_new.pik")));
    EXPECT_NE(console_test::Read_File(Path("sim_tof_pf.out")).find("--- PROGRAM: PULSORA ---"), std::string::npos);
    // The info window: progress lines while the chi-square fell, then the final listing with
    // the intensities scaled to a largest one of 10000.
    const std::string info = winkit::Text_Window_Text(quarnel::Info_Window_Handle);
    EXPECT_NE(info.find(" => Iteration number:"), std::string::npos);
    const float imax = std::max({v.value(11), v.value(17), v.value(23)});
    EXPECT_NE(info.find(quarnel::runtime::Format_Text("(a,f12.7)", "  Scale factor applied to all integrated intensities:",
                                                      10000.0f / imax)),
              std::string::npos)
        << info;
}

// What the points cannot hold leaves the tables as they were: a peak outside the range is
// refused before the fit; a negative variance, an eta beyond 1 or a peak that no point sees
// (both decay constants negative) make the fit not kept, with a parameter file that reads back.
TEST_F(TOF_Fit, peaks_the_points_cannot_hold_leave_the_tables_as_they_were) {
    struct Case {
        const char* what;
        float position_2;
        float sigma_shift, alpha_shift, beta_shift, eta_shift;
        bool refused_before;
        std::vector<std::string> texts;
    } cases[] = {
        {"a peak started outside the range",
         12500.0f,
         0,
         0,
         0,
         0,
         true,
         {"outside the fitting range 9000 to 11000", "Peak #   2 at", "12500"}},
        {"a negative variance",
         10300.0f,
         -400.0f,
         0,
         0,
         0,
         false,
         {"Peak #   2: the variance of its Gaussian part became -20"}},
        {"an eta beyond 1", 10300.0f, 0, 0, 0, 1.5f, false, {"Peak #   2: eta became 1.5"}},
        {"a peak no point sees",
         10300.0f,
         0,
         -0.5f,
         -0.1f,
         0,
         false,
         {"Not determined by the fitted points (no standard deviation): TOF___Pos_2, "
          "Intensity_2"}},
    };
    const std::array<float, 6> globals{0.3f, 0.05f, 1.0f, 40.0f, 10.0f, 0.0f};
    std::vector<float> x;
    for (int i = 0; i <= 500; ++i) x.push_back(9000.0f + 4.0f * static_cast<float>(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set_TOF_Job({{9000.0f, 80.0f}, {11000.0f, 60.0f}}, {{9600.0f, 50000.0f}}, globals, {});
        std::vector<float> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            Calc_TOF_Profile(static_cast<int>(i + 1), x[i], y[i], Peak_Fit().Fit_State, false);
        Diffraction_Pattern& p = tervisk_test::Put_Fit_Profile(x, y, "TOF", "time of flight");
        Set_TOF_Job({{9000.0f, 80.0f}, {11000.0f, 60.0f}},
                    {{9600.0f, 50000.0f}, {c.position_2, 30000.0f}}, globals, {});
        Fit_Peak_Record& p2 = Fitting().Fit_Peaks[2];
        p2.Width_Shift = c.sigma_shift, p2.Alpha_Shift = c.alpha_shift;
        p2.Beta_Shift = c.beta_shift, p2.Eta_Shift = c.eta_shift;
        Load_TOF_Vector();
        const Fitting_Tables before = Fitting();
        std::filesystem::remove(Path("tof_new.pik"));
        boxes.clear();
        Store().Profiles[1].ycalc_given = false;
        int failure = 0;
        Fit_TOF_Peaks(Path("tof.dat"), p, failure);
        EXPECT_EQ(failure, 1);
        tervisk_test::Expect_Fit_Not_Kept(boxes, c.texts, before, c.refused_before,
                                          Path("tof_new.pik"), {9600.0f, c.position_2});
    }
}

}  // namespace
