// Annealing of one configuration (Metropolis moves of one parameter at a time, a geometric
// temperature schedule, Corana's variable steps or constant steps) and the random-direction
// local optimiser that may polish the best configuration.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "annealing/annealing_core.h"

namespace quarnel {

// Anneals the state with the cost function; the listing goes to `unit`. With a log name the
// file <log name>.anl receives one line per temperature; with a viewer, every improvement of
// the best configuration is passed to it. The last cost evaluation is made with BestConf.
void Simanneal_Gen(const Annealing_Cost_Function& cost, Annealing_Conditions& c,
                   Annealing_State& state, int unit,
                   std::optional<std::string_view> log_name = std::nullopt,
                   const Annealing_Viewer* viewer = nullptr);

// Random-direction search with step expansion and contraction from x (at least n elements);
// on return x[0..n-1] is the best point found and f its cost.
void Local_Optimize(const Annealing_Cost_Function& cost, int n, std::span<float> x, float& f,
                    std::span<const float> low, std::span<const float> high,
                    std::span<const int> bcond);

}  // namespace quarnel
