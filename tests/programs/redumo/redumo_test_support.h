// Helpers of the redumo tests: a run in a scratch directory on files written by the test, and
// the reading of the integrated-intensity file and of the summary.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "redumo.h"
#include "support/console_files.h"

namespace redumo_test {

struct Run_Result {
    int status = 0;
    std::string console;
};

// Runs redumo with the command-line arguments in the current directory; `typed` is what the
// user types.
inline Run_Result Run_Redumo(const std::vector<std::string>& args,
                             const std::string& typed = "\n") {
    console_test::Console_Capture console(typed);
    Run_Result r;
    r.status = redumo::Main_Data_Reduction(args);
    r.console = console.text();
    return r;
}

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A reflection line of the single-crystal .int layout (3i4,2F14.4,i5,4f8.2,a).
struct Int_Line {
    std::array<int, 3> h{};
    double value = 0, sigma = 0;
    int code = 0;
    std::array<double, 4> angles{};
    std::string tail;
};

inline Int_Line Parse_Int_Line(const std::string& s) {
    Int_Line r;
    for (int i = 0; i < 3; ++i) r.h[static_cast<std::size_t>(i)] = std::stoi(s.substr(4 * i, 4));
    r.value = std::stod(s.substr(12, 14));
    r.sigma = std::stod(s.substr(26, 14));
    r.code = std::stoi(s.substr(40, 5));
    for (int i = 0; i < 4; ++i)
        r.angles[static_cast<std::size_t>(i)] = std::stod(s.substr(45 + 8 * i, 8));
    r.tail = s.size() > 77 ? s.substr(77) : "";
    return r;
}

// The value after the colon of a summary line that begins with `label`.
inline double Summary_Value(const std::string& console, const std::string& label) {
    const std::size_t p = console.find(label);
    if (p == std::string::npos) return std::nan("");
    const std::size_t colon = console.find(':', p + label.size() - 1);
    return std::stod(console.substr(colon + 1, 12));
}

inline std::string Control(const std::string& input, const std::string& out,
                           const std::string& keywords) {
    return "TITLE test of redumo\nINPFIL " + input + "\nOUTFIL " + out + "\n" + keywords;
}

// Bragg's law for a monoclinic cell (unique axis b).
inline double Two_Theta_Monoclinic(double h, double k, double l, double a, double b, double c,
                                   double beta_deg, double wave) {
    const double beta = beta_deg * M_PI / 180.0, sb = std::sin(beta);
    const double inv_d2 = (h * h / (a * a) + k * k * sb * sb / (b * b) + l * l / (c * c) -
                           2.0 * h * l * std::cos(beta) / (a * c)) /
                          (sb * sb);
    return 2.0 * std::asin(wave * std::sqrt(inv_d2) / 2.0) * 180.0 / M_PI;
}

}  // namespace redumo_test
