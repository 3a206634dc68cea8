// Simulated annealing of a vector of up to 80 real parameters against any cost function: the run
// conditions, the state vectors of one configuration and of several side by side, their set-up
// from a keyword file and from vectors of refined parameters, the checks made before a run, the
// random generator, the boundary rule and the listings.
//
// Every real of the module is single precision. Vectors are 0-based here: element i-1 holds
// parameter i. The module's error state is shared by all its routines; only the checks clear it.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats_core.h"
#include "numerics/error_state.h"

namespace quarnel {

constexpr int Anneal_Max_Params = 80;
constexpr int Anneal_Max_Configs = 30;

inline Error_State Annealing_Error_State;
inline bool& Annealing_Error = Annealing_Error_State.Flag;
inline std::string& Annealing_Error_Text = Annealing_Error_State.Text;  // 150 characters

// The cost of a parameter vector. The annealing routines pass whole 80-element vectors (the
// local optimiser also vectors of exactly n elements); the function reads the first n only and
// must return a finite cost; it may keep state between calls.
using Annealing_Cost_Function = std::function<void(std::span<const float> v, float& cost)>;

// Called at every improvement of the best configuration with all 80 values and the cost.
using Annealing_Viewer = std::function<void(std::span<const float> best, float cost)>;

struct Annealing_Conditions {
    float T_ini = 5.0f;
    float anneal = 0.9f;
    float accept = 0.01f;  // percent
    float threshold = 0.0f;
    int initconf = 0;
    int nalgor = 0;
    int nm_cycl = 0;
    int num_temps = 1;
    int num_therm = 0;
    int num_conf = 1;
    std::string cost_function_name = " Unnamed Cost Function";  // 60 characters
    int seed = 0;
};

using Anneal_Vec = std::array<float, Anneal_Max_Params>;
using Anneal_Ivec = std::array<int, Anneal_Max_Params>;

struct Annealing_State {
    int npar = 0;
    Anneal_Ivec Code{};
    Anneal_Ivec BCond{};
    Anneal_Vec Value{};
    Anneal_Vec Step{};
    Anneal_Vec Low_lim{};
    Anneal_Vec High_Lim{};
    Anneal_Vec BestConf{};
    float Cost = 0.0f;
    std::array<std::string, Anneal_Max_Params> Name{};  // 15 characters, right-justified
};

struct Annealing_Multi_State {
    int npar = 0;
    int num_conf = 0;
    Anneal_Ivec Code{};
    Anneal_Ivec BCond{};
    std::array<Anneal_Vec, Anneal_Max_Configs> Value{};  // Value[j][i]: parameter i+1, conf j+1
    std::array<Anneal_Vec, Anneal_Max_Configs> Step{};
    std::array<float, Anneal_Max_Configs> Cost{};
    Anneal_Vec Low_lim{};
    Anneal_Vec High_Lim{};
    Anneal_Vec BestConf{};
    Anneal_Vec BestSigma{};
    std::array<std::string, Anneal_Max_Params> Name{};
};

// Lower limit, upper limit and step of one parameter.
struct Anneal_Limits {
    float low = 0.0f, high = 0.0f, step = 0.0f;
};

void Set_Annealing_Error(std::string_view text);

void Set_Annealing_Conditions(const File_Lines& lines, Annealing_Conditions& c);
// Whether Set_Annealing_Conditions takes the line: the head of the SIM_ANN block or one of its
// keys (COSTNAM, THRESHOLD, TEMPARM, ALGOR_T, SEEDVAL, INITCONF by their first seven
// characters), so that a program reading the same lines names a line no reader takes.
bool Annealing_Condition_Line(std::string_view line);

void Set_Annealing_State(int n, std::span<const int> bcond, std::span<const Anneal_Limits> limits,
                         std::span<const std::string> names, std::span<const float> values,
                         Annealing_State& state, std::span<const int> codes = {});
void Set_Annealing_Multi_State(int n, int m, std::span<const int> bcond,
                               std::span<const Anneal_Limits> limits,
                               std::span<const std::string> names, std::span<const float> values,
                               Annealing_Multi_State& state, std::span<const int> codes = {});

void Check_Annealing_State(Annealing_Conditions& c, Annealing_State& state);
void Check_Annealing_Multi_State(Annealing_Conditions& c, Annealing_Multi_State& state);

// seeds[0] == 0 seeds from the clock; otherwise the run repeats for the same seeds.
void Set_Annealing_Seed(std::span<const int> seeds);
// A uniform deviate strictly between 0 and 1 from the module's generator.
float Annealing_Random();

void Apply_Boundary_Conditions(int n, std::span<float> x, std::span<const float> low,
                               std::span<const float> high, std::span<const int> bcond);

void Write_Annealing_Conditions(int unit, const Annealing_Conditions& c);
void Write_Annealing_State(int unit, const Annealing_State& state, std::string_view title);
void Write_Annealing_Multi_State(int unit, const Annealing_Multi_State& state,
                                 std::string_view title, bool with_costs = false);

namespace annealing_detail {
std::string Fit(std::string_view s, std::size_t n);
// The text without its trailing blanks as one console line. The module writes the console
// through the run time itself, so that it links into windowed programs and the engine too.
void Print_Plain_Line(std::string_view text);
// Prints on the console and, with its trailing blanks removed, writes the line on the unit.
void Print_And_List(int unit, std::string_view line);
}  // namespace annealing_detail

}  // namespace quarnel
