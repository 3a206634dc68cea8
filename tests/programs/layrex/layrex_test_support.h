// Test helper: stacking models of close-packed copper layers and the core's set-up sequence.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/runtime_units.h"
#include "stacking_calculation.h"
#include "stacking_core.h"
#include "stacking_intensity.h"
#include "stacking_probabilities.h"
#include "stacking_setup.h"
#include "stacking_spectrum.h"
#include "stacking_symmetry.h"
#include "support/console_files.h"

namespace layrex_test {

using namespace layrex;

constexpr double Cu_A = 3.615;
constexpr double Cu_Lambda = 1.5406;
constexpr double Deg = std::numbers::pi / 180.0;

inline bool Has_Line(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The installation directory holds data.sfc, as the program finds it.
inline std::string Sfc_Path() {
    setenv("MARLINDE", LAYREX_SFC_DIR, 1);
    return std::string(std::getenv("MARLINDE")) + "/data.sfc";
}

inline bool Load_Scattering_Data() {
    Stacking_Core_Data.Scattering_Factor_File_Name = Sfc_Path();
    quarnel::runtime::Open_Options options;
    options.status = quarnel::runtime::File_Status::Old;
    options.action = quarnel::runtime::File_Action::Read;
    if (quarnel::runtime::Open_Unit(Scattering_Factor_Unit,
                                    Stacking_Core_Data.Scattering_Factor_File_Name,
                                    options) != quarnel::runtime::IO_OK)
        return false;
    return Read_Scattering_Factor_File();
}

// One close-packed Cu layer (one atom at the origin) used by `types` layer types, every pair
// stacked by `shift` with probability 1/types; callers change what their model needs.
inline void Close_Packed_Model(int types, int radiation, int symmetry_code) {
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    M.cell_a = M.cell_b = Cu_A / std::sqrt(2.0);
    M.cell_c = Cu_A / std::sqrt(3.0);
    M.cell_gamma = 2.0 * std::numbers::pi / 3.0;
    M.Layer_Type_Count = types;
    M.Unique_Layer_Count = 1;
    for (int i = 1; i <= types; ++i) M.Unique_Layer_Of(i) = 1;
    M.Layer_Atom_Count(1) = 1;
    M.Atom_Name(1, 1) = "Cu";
    M.Atom_Number(1, 1) = 1;
    M.Atom_Occupancy(1, 1) = 1.0;
    M.Radiation_Type = radiation;
    M.lambda1 = Cu_Lambda;
    M.Symmetry_Code = symmetry_code;
    M.Point_Group_Symbol = Point_Group_Name(symmetry_code);
    M.Point_Group_Symbol.resize(12, ' ');
    M.Symmetry_Tolerance = 0.01;
    for (int i = 1; i <= types; ++i)
        for (int j = 1; j <= types; ++j) {
            M.Transition_Probability(j, i) = 1.0 / types;
            M.Stacking_Vector(1, j, i) = 2.0 / 3.0;
            M.Stacking_Vector(2, j, i) = 1.0 / 3.0;
            M.Stacking_Vector(3, j, i) = 1.0;
        }
}

// Two types that differ only in the direction of the next shift: +(1/3, 2/3) after type 1,
// -(1/3, 2/3) after type 2; a direction repeats with probability `repeat`.
inline void Shift_Direction_Model(double repeat, int radiation, int symmetry_code) {
    Close_Packed_Model(2, radiation, symmetry_code);
    auto& M = Stacking_Core_Data;
    for (int j = 1; j <= 2; ++j) {
        M.Stacking_Vector(1, j, 1) = 1.0 / 3.0;
        M.Stacking_Vector(2, j, 1) = 2.0 / 3.0;
        M.Stacking_Vector(1, j, 2) = -1.0 / 3.0;
        M.Stacking_Vector(2, j, 2) = -2.0 / 3.0;
    }
    M.Transition_Probability(1, 1) = repeat;
    M.Transition_Probability(2, 1) = 1.0 - repeat;
    M.Transition_Probability(2, 2) = repeat;
    M.Transition_Probability(1, 2) = 1.0 - repeat;
}

// The set-up the program runs before intensities, with the positions already in radians.
inline bool Prepare_Model() {
    if (!Load_Scattering_Data() || !GET_G()) return false;
    Set_Reciprocal_Metric();
    Init_Pair_Factors();
    Scale_Atom_Positions();
    bool ok = true;
    OPTIMZ("test", ok);
    return ok;
}

inline void Set_Powder_Range(double two_theta_min, double two_theta_max, double step) {
    auto& M = Stacking_Core_Data;
    M.th2_min = two_theta_min * Deg;
    M.th2_max = two_theta_max * Deg;
    M.d_theta = 0.5 * step * Deg;
    M.Pattern_Point_Count = Nearest_Int((two_theta_max - two_theta_min) / step + 1.0);
}

// Blocks "name count" followed by rows of numbers, from reference_values.txt.
// `lines` rows follow the head line (the count of the head when 0).
inline std::vector<std::vector<double>> Reference_Block(const std::string& name, int lines = 0) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/reference_values.txt");
    std::string line;
    std::vector<std::vector<double>> out;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        std::string key;
        int count = 0;
        head >> key >> count;
        if (key != name) continue;
        for (int r = 0; r < (lines > 0 ? lines : count) && std::getline(in, line); ++r) {
            std::istringstream values(line);
            std::vector<double> row;
            double v;
            while (values >> v) row.push_back(v);
            out.push_back(row);
        }
        break;
    }
    return out;
}

// The raw spectrum against the powder reflections of a reference block (fcc, hcp copper).
inline constexpr double Step = 0.02;  // degrees of 2 theta

inline double Spectrum_Two_Theta(int i) {
    const auto& M = Stacking_Core_Data;
    return (M.th2_min + 2.0 * (i - 1) * M.d_theta) / Deg;
}

// Sum of the raw spectrum within +-window degrees of 2 theta.
inline double Peak_Area(double two_theta, double window) {
    double sum = 0.0;
    for (int i = 1; i <= Stacking_Core_Data.Pattern_Point_Count; ++i)
        if (std::abs(Spectrum_Two_Theta(i) + 0.5 * Step - two_theta) <= window)
            sum += Powder_Spectrum(i);
    return sum;
}

inline double Lorentz_Polarisation(double two_theta) {
    const double t = 0.5 * two_theta * Deg;
    const double c = std::cos(2.0 * t);
    return (1.0 + c * c) / (std::sin(t) * std::sin(2.0 * t));
}

// Peak areas normalised to the strongest equal m|F|^2 LP of the reference; every peak lies in
// the bin that holds its angle.
inline void Expect_Reference_Pattern(const std::string& name) {
    const auto rows = Reference_Block(name);
    ASSERT_FALSE(rows.empty());
    std::vector<double> got, expected;
    for (const auto& r : rows) {
        // The streak peaks have long tails: take all of a peak up to half-way to its neighbours.
        double window = 1.0;
        for (const auto& o : rows)
            if (o[0] != r[0]) window = std::min(window, 0.5 * std::abs(o[0] - r[0]));
        got.push_back(Peak_Area(r[0], window));
        expected.push_back(r[1] * Lorentz_Polarisation(r[0]));
    }
    const double got_max = *std::max_element(got.begin(), got.end());
    const double expected_max = *std::max_element(expected.begin(), expected.end());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        EXPECT_NEAR(got[n] / got_max, expected[n] / expected_max, 0.01 * expected[n] / expected_max)
            << name << " " << rows[n][0];
        const int bin =
            static_cast<int>((rows[n][0] - Stacking_Core_Data.th2_min / Deg) / Step) + 1;
        double local = 0.0;
        for (int i = bin - 3; i <= bin + 3; ++i) local = std::max(local, Powder_Spectrum(i));
        EXPECT_EQ(local, std::max({Powder_Spectrum(bin - 1), Powder_Spectrum(bin),
                                   Powder_Spectrum(bin + 1)}))
            << name << " " << rows[n][0];
    }
    // Bragg positions on integer l carry the reference angles.
    for (int n = 0; n < Bragg_Position_List.Count; ++n) {
        const auto& p = Bragg_Position_List.Positions[n];
        bool ok = true;
        if (PNTINT(p.h, p.k, p.l, ok) < 1.0) continue;
        double nearest = 1e9;
        for (const auto& r : rows) nearest = std::min(nearest, std::abs(r[0] - p.Two_Theta));
        EXPECT_LT(nearest, 1e-4) << p.h << " " << p.k << " " << p.l;
    }
}

}  // namespace layrex_test
