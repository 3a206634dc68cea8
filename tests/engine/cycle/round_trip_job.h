// Helpers of the tests that take a job through the whole run and back: a pattern simulated or
// calculated by one run is written as the data file that a second run refines against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace cycle_test {

// x in a C format: a fixed-width field of a control or data file.
inline std::string F(double x, const char* format = "%10.6f") {
    char b[40];
    std::snprintf(b, sizeof b, format, x);
    return b;
}

using job_test::Run_Code;

// The head of the one phase of a job of one pattern, from the separator line to the
// preferred-orientation record: its name, `atoms` atoms, a nuclear phase that contributes to the
// pattern with reflections generated from its group, peak shape 7 (Thompson-Cox-Hastings).
inline std::string One_Phase_Head(const std::string& name, int atoms) {
    std::string s =
        "!-------------------------------------------------------------------------------\n";
    s += name + "\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    s += F(atoms, "%4.0f") + "   0   0   0   0   0   0      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the  1 patterns\n 1\n";
    s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   7   0   0   0\n";
    s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
    s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    return s;
}

// The observed points of pattern 1 as the run left them, (x, counts): after a simulation job,
// the simulated pattern.
inline std::vector<std::pair<double, double>> Pattern_Points() {
    using namespace engine;
    std::vector<std::pair<double, double>> p;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i)
        p.emplace_back(Point_Arrays.TXV(i, 1), Point_Arrays.Y(i, 1));
    return p;
}

// The largest count of the points.
inline double Largest_Count(const std::vector<std::pair<double, double>>& points) {
    double largest = 0.0;
    for (const auto& p : points) largest = std::max(largest, p.second);
    return largest;
}

// The points with Poisson noise on their counts, from a generator of the given seed.
inline std::vector<std::pair<double, double>> With_Poisson_Noise(
    const std::vector<std::pair<double, double>>& points, std::uint32_t seed) {
    std::mt19937 g(seed);
    std::vector<std::pair<double, double>> noisy = points;
    for (auto& p : noisy) p.second = std::poisson_distribution<int>(p.second)(g);
    return noisy;
}

// The points as an X, Y, sigma file under a heading, the abscissae to the last digit of the
// simulation's own; sigma is the square root of the expected counts (`expected`, the noiseless
// pattern; at least 1), so that the weights carry no bias of the noise.
inline void Write_XY_Data(const std::string& file, const std::string& heading,
                          const std::vector<std::pair<double, double>>& points,
                          const std::vector<std::pair<double, double>>& expected) {
    std::string data = "XYDATA\n! " + heading + "\n!\n!\n!\n!\n";
    for (std::size_t i = 0; i < points.size(); ++i)
        data += F(points[i].first, "%14.8f") + F(points[i].second, "%16.6f") +
                F(std::sqrt(std::max(expected[i].second, 1.0)), "%14.6f") + "\n";
    console_test::Write_File(file, data);
}

// A time-of-flight X, Y, sigma file from 3.5 ms in steps of 8 microseconds: six heading lines,
// which the reader takes as comments, and sigma the square root of the counts (at least 1).
inline void Write_TOF_Data(const std::string& file, const std::string& heading,
                           const std::vector<double>& y) {
    std::string text = heading + "\n";
    for (int k = 2; k <= 6; ++k) text += "!\n";
    for (std::size_t i = 0; i < y.size(); ++i)
        text += quarnel::runtime::Format_Text("(f12.3,2f16.4)", 3500.0 + 8.0 * double(i), y[i],
                                              std::sqrt(std::max(y[i], 1.0))) +
                "\n";
    console_test::Write_File(file, text);
}

// The calculated pattern of pattern 1 that the end of a run leaves in YC (background included),
// and its highest point above the background.
struct Calculated_Pattern {
    std::vector<double> y;
    double top = 0.0;
};
inline Calculated_Pattern Calculated_Points() {
    using namespace engine;
    const int n = Pattern_Block.NPTS(1);
    Calculated_Pattern c{std::vector<double>(static_cast<std::size_t>(n)), 0.0};
    for (int i = 1; i <= n; ++i) {
        c.y[static_cast<std::size_t>(i - 1)] = Point_Arrays.YC(i, 1);
        c.top = std::max(c.top, double(Point_Arrays.YC(i, 1) - Point_Arrays.BK(i, 1)));
    }
    return c;
}

}  // namespace cycle_test
