// The stacking-fault core's powder spectrum on one core: a two-type close-packed model with
// growth faults under 6/MMM over 10-140 degrees, and a one-type layer of 26 atoms under "-1"
// over 5-70 degrees, both at 0.02 degrees of 2 theta (X-rays, copper K-alpha 1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "numerics/runtime_units.h"
#include "stacking_broadening.h"
#include "stacking_calculation.h"
#include "stacking_core.h"
#include "stacking_probabilities.h"
#include "stacking_setup.h"
#include "stacking_spectrum.h"

namespace {

using namespace layrex;
namespace rt = quarnel::runtime;

// Times the spectrum calculation on two stacking models held in the global Stacking_Core_Data.
// Each benchmark silences the console, fills that data through a model function and then repeats
// the calculation on it in the timed loop. The model functions reset the core first, so a
// benchmark does not inherit the previous one's model, and end in Set_Up, which derives the
// quantities the calculation needs from the cell, layers and symmetry already stored.
void Quiet_Console() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    rt::Set_Console_Streams(nullptr, sink);
}

// Must run after the model's cell, atoms, stacking and symmetry are stored, since the calls below
// work from them.
void Set_Up(double two_theta_min, double two_theta_max) {
    auto& M = Stacking_Core_Data;
    M.lambda1 = 1.5406;
    M.th2_min = two_theta_min * M.Deg_To_Rad;
    M.th2_max = two_theta_max * M.Deg_To_Rad;
    // Half of the 0.02 degree step, because this one is in theta while the limits are in 2 theta.
    M.d_theta = 0.01 * M.Deg_To_Rad;
    // Both ends count: 10 to 140 degrees gives 130 / 0.02 + 1 = 6501 points. Rounding is needed
    // because 0.02 has no exact binary value and truncation could lose a point.
    M.Pattern_Point_Count = Nearest_Int((two_theta_max - two_theta_min) / 0.02 + 1.0);
    M.Scattering_Factor_File_Name = std::string(LAYREX_SFC_DIR) + "/data.sfc";
    rt::Open_Options options;
    options.status = rt::File_Status::Old;
    options.action = rt::File_Action::Read;
    rt::Open_Unit(4, M.Scattering_Factor_File_Name, options);
    // GET_G is skipped when the read fails; the failure then surfaces at the abort below.
    bool ok = Read_Scattering_Factor_File() && GET_G();
    Set_Reciprocal_Metric();
    Init_Pair_Factors();
    Scale_Atom_Positions();
    OPTIMZ("bench", ok);
    if (!ok) std::abort();
}

void Growth_Fault_Model() {
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    // Hexagonal description of a cubic cell of edge 3.615: a is the neighbour distance in a layer,
    // about 2.556, and c the spacing of one layer, about 2.087.
    M.cell_a = M.cell_b = 3.615 / std::sqrt(2.0);
    M.cell_c = 3.615 / std::sqrt(3.0);
    M.cell_gamma = 2.0 * std::numbers::pi / 3.0;
    M.Layer_Type_Count = 2;
    M.Unique_Layer_Count = 1;
    // Both types point to unique layer 1, so the single atom below serves for both and they differ
    // in their stacking vectors alone.
    M.Unique_Layer_Of(1) = M.Unique_Layer_Of(2) = 1;
    M.Layer_Atom_Count(1) = 1;
    M.Atom_Name(1, 1) = "Cu";
    M.Atom_Occupancy(1, 1) = 1.0;
    M.Atom_B(1, 1) = 0.5;
    const double beta = 0.03;
    for (int j = 1; j <= 2; ++j) {
        M.Stacking_Vector(1, j, 1) = 1.0 / 3.0, M.Stacking_Vector(2, j, 1) = 2.0 / 3.0;
        M.Stacking_Vector(1, j, 2) = -1.0 / 3.0, M.Stacking_Vector(2, j, 2) = -2.0 / 3.0;
        M.Stacking_Vector(3, j, 1) = M.Stacking_Vector(3, j, 2) = 1.0;
    }
    // A layer is followed by its own type with probability 0.03 and by the other with 0.97; each
    // row and column must sum to 1.
    M.Transition_Probability(1, 1) = M.Transition_Probability(2, 2) = beta;
    M.Transition_Probability(2, 1) = M.Transition_Probability(1, 2) = 1.0 - beta;
    M.Symmetry_Code = 10;
    M.Point_Group_Symbol = "6/MMM       ";
    Set_Up(10.0, 140.0);
}

void Large_Layer_Model() {
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    M.cell_a = 5.2, M.cell_b = 9.0, M.cell_c = 7.1;
    M.cell_gamma = 95.0 * M.Deg_To_Rad;
    M.Layer_Type_Count = 1;
    M.Unique_Layer_Count = 1;
    M.Unique_Layer_Of(1) = 1;
    M.Layer_Atom_Count(1) = 26;
    const char* names[] = {"Si", "O", "Al", "Mg", "O", "H"};
    for (int m = 1; m <= 26; ++m) {
        M.Atom_Name(m, 1) = names[m % 6];
        M.Atom_Occupancy(m, 1) = 1.0;
        M.Atom_B(m, 1) = 0.3 + 0.05 * m;
        M.Atom_Position(1, m, 1) = std::fmod(0.137 * m, 1.0);
        M.Atom_Position(2, m, 1) = std::fmod(0.291 * m, 1.0);
        // Wrapping at 0.8 keeps heights below the layer repeat of 1.0: atom 16 gives 0.848, stored
        // as 0.048.
        M.Atom_Position(3, m, 1) = std::fmod(0.053 * m, 0.8);
    }
    M.Transition_Probability(1, 1) = 1.0;
    M.Stacking_Vector(1, 1, 1) = 0.1, M.Stacking_Vector(2, 1, 1) = 0.25,
                            M.Stacking_Vector(3, 1, 1) = 1.0;
    M.Uncertainty_Factors(1, 1, 1) = M.Uncertainty_Factors(2, 1, 1) = 0.02;
    M.Uncertainty_Factors(3, 1, 1) = 0.05;
    M.Symmetry_Code = 1;
    M.Point_Group_Symbol = "-1          ";
    Set_Up(5.0, 70.0);
}

void BM_Spectrum_Two_Types_6MMM(benchmark::State& state) {
    Quiet_Console();
    Growth_Fault_Model();
    for (auto _ : state) benchmark::DoNotOptimize(GETSPC(AGLQ16));
}
BENCHMARK(BM_Spectrum_Two_Types_6MMM)->Unit(benchmark::kMillisecond);

void BM_Broadened_Two_Types_6MMM(benchmark::State& state) {
    Quiet_Console();
    Growth_Fault_Model();
    auto& M = Stacking_Core_Data;
    // Set after the model function, whose reset comes before anything it stores.
    M.Broadening_Kind = Broadening_Pseudo_Voigt;
    M.u = 0.01, M.v = -0.005, M.w = 0.005, M.x = 0.02f, M.Dg = 0.0f, M.Dl = 2000.0f;
    for (auto _ : state) {
        bool ok = true;
        GOSPEC(ok);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_Broadened_Two_Types_6MMM)->Unit(benchmark::kMillisecond);

void BM_Spectrum_26_Atom_Layer_Minus_1(benchmark::State& state) {
    Quiet_Console();
    Large_Layer_Model();
    for (auto _ : state) benchmark::DoNotOptimize(GETSPC(AGLQ16));
}
BENCHMARK(BM_Spectrum_26_Atom_Layer_Minus_1)->Unit(benchmark::kMillisecond);

}  // namespace
