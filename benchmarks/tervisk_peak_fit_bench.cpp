// The workbench's peak work: a constant-wavelength fit of 10 asymmetric doublets over 1500
// points (target: under 0.3 s on one core), a time-of-flight fit of 10 peaks over 2000 points
// (under 0.2 s) and the automatic search over 10^5 points (under 20 ms). The fits run the
// least-squares driver on the models from shifted starting values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "bench_scratch.h"
#include "engine/profiles/profile_axial_asym.h"
#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_peak_search.h"
#include "fitting/tvsk_tof_fit.h"
#include "lsq/lsq_drivers.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"

namespace {

using namespace tervisk;

// The fit's points from a model evaluation with Poisson noise.
void Simulate(const std::vector<float>& x, const std::vector<float>& y) {
    Peak_Fit_Data& d = Peak_Fit();
    const int m = static_cast<int>(x.size());
    // The arrays are replaced by new ones of m points, indexed from 1, while the incoming vectors
    // count from 0.
    d.Fit_Npts = m;
    d.Fit_X = quarnel::Array<float, 1>(m);
    d.Fit_Yobs = quarnel::Array<float, 1>(m);
    d.Fit_Sigma = quarnel::Array<float, 1>(m);
    d.Fit_Ycalc = quarnel::Array<float, 1>(m);
    // The fixed seed gives the same noise at each call, so the fit has the same data whenever the
    // benchmark is entered again.
    std::mt19937 gen(1);
    for (int i = 1; i <= m; ++i) {
        d.Fit_X(i) = x[static_cast<std::size_t>(i - 1)];
        // The distribution needs a mean above zero; the background of 260 to 300 under the peaks
        // provides it.
        d.Fit_Yobs(i) = static_cast<float>(std::poisson_distribution<int>(y[static_cast<std::size_t>(i - 1)])(gen));
        // Counting error: 400 counts give 20. The floor of 1 keeps a point with no counts from
        // getting a sigma of zero.
        d.Fit_Sigma(i) = std::sqrt(std::max(d.Fit_Yobs(i), 1.0f));
    }
    // No progress lines: the info window is not there.
    d.Lowest_Chi2 = -1.0f;
}

// Sets three background points on a falling straight line and the fit range between the outer two;
// for 20 to 50 they are (20, 300), (35, 280) and (50, 260). With the codes at 1, the three heights
// are the 3 in nfree of both fits.
void Background(float x0, float x1) {
    Fitting_Tables& t = Fitting();
    Peak_Fit().N_Fit_Background = 3;
    t.Background_Points[1] = {x0, 300.0f};
    t.Background_Points[2] = {0.5f * (x0 + x1), 280.0f};
    t.Background_Points[3] = {x1, 260.0f};
    Peak_Fit().Background_Codes.fill(1);
    t.Fit_Range_Low_X = x0;
    t.Fit_Range_High_X = x1;
}

void BM_CW_Fit_10_Doublets_1500_Points(benchmark::State& state) {
    // The tables are kept between calls, so they are built here only if nothing has done so yet.
    if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    Clear_Fitting_Data();
    Fitting_Tables& t = Fitting();
    Background(20.0f, 50.0f);
    t.N_Fit_Peaks = 10;
    for (int k = 1; k <= 10; ++k) {
        Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
        // The peaks stand 2.8 apart from 21.5 to 46.7, inside the range of 20 to 50.
        p.Position = 21.5f + 2.8f * static_cast<float>(k - 1);
        p.Intensity = 3000.0f + 400.0f * static_cast<float>(k);
        p.Width_Shift = 0.0f;
        p.Active = 1;
        // Slot 0 is a filler, as the tables count from 1. Four flags are set, which makes 4 * 10 =
        // 40 free peak parameters.
        p.Flags = {0, 1, 1, 1, 1, 0, 0};
    }
    t.Fit_Global_Params = {0.0f, 0.01f, -0.005f, 0.004f, 0.0f, 0.4f, 0.0f};
    t.Fit_Asym_Params = {0.0f, 0.03f, 0.02f};
    t.Fit_Ka_Ratio = 0.5f;
    t.Fit_Lambda = {0.0f, 1.5406f, 1.5444f};
    Peak_Fit().Intensities_Integrated = true;
    Peak_Fit().Fit_Jobt = 1;
    // Fit_State is used as the model's parameters from here on, so the peaks, globals and
    // wavelengths above must be in the tables before this call.
    Load_CW_Vector();
    CW_Switches() = {true, false};
    auto& v = Peak_Fit().Fit_State;
    std::vector<float> x, y(1500);
    for (int i = 0; i < 1500; ++i) x.push_back(20.01f + 0.02f * static_cast<float>(i));
    // The curve is computed from the unshifted parameters and becomes the data in Simulate, so the
    // fit has a known solution to return to.
    for (int i = 0; i < 1500; ++i) Calc_CW_Profile(i + 1, x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)], v, false);
    Simulate(x, y);
    // The fit changes v in place. Without this copy, the second iteration would start from the
    // fitted values and have almost nothing left to do.
    const quarnel::LM_State_Vector truth = v;
    for (auto _ : state) {
        state.PauseTiming();
        v = truth;
        // Moves the first of the four entries of each peak, which follow 12 leading ones: entries
        // 13, 17 and so on to 49. The shift is half a point step. The numbers must follow the
        // layout that Load_CW_Vector makes.
        for (int k = 1; k <= 10; ++k) v.value(12 + 4 * (k - 1) + 1) += 0.01f;
        auto& c = Peak_Fit().Fit_Conditions;
        c = quarnel::LM_Conditions{};
        c.ncyc = 30;
        c.tol = 1.0e-5f;
        // Four free parameters for each of the 10 peaks plus the three background heights; this
        // has to change with the flags above.
        c.nfree = 40 + 3;
        state.ResumeTiming();
        float chi2 = 0.0f;
        std::string message;
        quarnel::LM_Der(CW_Fit_Residuals, 1500, c, v, chi2, true, message);
        benchmark::DoNotOptimize(chi2);
    }
}
BENCHMARK(BM_CW_Fit_10_Doublets_1500_Points)->Unit(benchmark::kMillisecond);

void BM_TOF_Fit_10_Peaks_2000_Points(benchmark::State& state) {
    Clear_Fitting_Data();
    Fitting_Tables& t = Fitting();
    Background(9000.0f, 19000.0f);
    t.N_Fit_Peaks = 10;
    for (int k = 1; k <= 10; ++k) {
        Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
        p.Position = 9600.0f + 950.0f * static_cast<float>(k - 1);
        p.Intensity = 50000.0f + 5000.0f * static_cast<float>(k);
        p.Active = 1;
        p.Flags = {0, 1, 1, 0, 0, 0, 0};
    }
    t.Fit_Global_Params = {0.0f, 0.1f, 0.03f, 0.0f, 10.0f, 10.0f, 0.0f};
    // Three globals are free here, at 1, 2 and 4, and two parameters for each peak. Together with
    // the three background heights that makes the 26 of nfree below.
    t.Fit_Global_Flags = {0, 1, 1, 0, 1, 0, 0};
    t.Fit_Dtt1 = 5000.0f;
    t.Fit_Cycles = 30;
    Load_TOF_Vector();
    auto& v = Peak_Fit().Fit_State;
    std::vector<float> x, y(2000);
    // The 2000 points run from 9002.5 to 18997.5, within the range given to Background.
    for (int i = 0; i < 2000; ++i) x.push_back(9002.5f + 5.0f * static_cast<float>(i));
    for (int i = 0; i < 2000; ++i) Calc_TOF_Profile(i + 1, x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)], v, false);
    Simulate(x, y);
    const quarnel::LM_State_Vector truth = v;
    for (auto _ : state) {
        state.PauseTiming();
        v = truth;
        // Here six entries per peak follow nine leading ones, so entries 10, 16 and so on to 64
        // move, by 2 against a point step of 5.
        for (int k = 1; k <= 10; ++k) v.value(9 + 6 * (k - 1) + 1) += 2.0f;
        auto& c = Peak_Fit().Fit_Conditions;
        c = quarnel::LM_Conditions{};
        c.ncyc = 30;
        c.tol = 1.0e-5f;
        c.nfree = 2 + 1 + 3 + 20;
        state.ResumeTiming();
        float chi2 = 0.0f;
        std::string message;
        quarnel::LM_Der(TOF_Fit_Residuals, 2000, c, v, chi2, true, message);
        benchmark::DoNotOptimize(chi2);
    }
}
BENCHMARK(BM_TOF_Fit_10_Peaks_2000_Points)->Unit(benchmark::kMillisecond);

void BM_Search_100000_Points(benchmark::State& state) {
    // The search's files in a folder of the run's own, removed when the run ends.
    std::filesystem::current_path(bench::Run_Scratch().path());
    Diffraction_Pattern p;
    const int n = 100000;
    quarnel::Allocate_Pattern_Arrays(p, n);
    std::mt19937 gen(2);
    for (int i = 1; i <= n; ++i) {
        const double x = 5.0 + 0.001 * (i - 1);
        double y = 300.0;
        for (int k = 0; k < 200; ++k) {
            const double c = 6.0 + 0.5 * k, d = (x - c) / 0.02;
            // Beyond ten widths the Gaussian is below 1e-18 counts, so skipping it changes nothing
            // and spares most of the exponentials. The points end at 104.999: the peak at 105
            // shows just its rising side, and the one at 105.5 adds nothing.
            if (std::fabs(d) < 10) y += 2000.0 * std::exp(-0.5 * d * d);
        }
        p.x(i) = static_cast<float>(x);
        p.y(i) = static_cast<float>(std::poisson_distribution<int>(y)(gen));
    }
    for (auto _ : state) {
        // A new result for each pass, so no search starts with the peaks of the one before.
        Search_Result r;
        Find_Peaks_And_Background(p, 5.0f, 105.0f, " ", r);
        benchmark::DoNotOptimize(r.Count);
    }
}
BENCHMARK(BM_Search_100000_Points)->Unit(benchmark::kMillisecond);

}  // namespace
