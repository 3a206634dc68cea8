// Annealing of several configurations side by side under one temperature schedule; the variant
// hands configurations that stop changing or fall below the threshold to the local optimiser.
#pragma once

#include <optional>
#include <string_view>

#include "annealing/annealing_core.h"

namespace quarnel {

void SimAnneal_MultiConf(const Annealing_Cost_Function& cost, Annealing_Conditions& c,
                         Annealing_Multi_State& state, int unit,
                         std::optional<std::string_view> log_name = std::nullopt,
                         const Annealing_Viewer* viewer = nullptr);

void SimAnneal_MultiConf_LocalOpt(const Annealing_Cost_Function& cost, Annealing_Conditions& c,
                                  Annealing_Multi_State& state, int unit,
                                  std::optional<std::string_view> log_name = std::nullopt,
                                  const Annealing_Viewer* viewer = nullptr);

}  // namespace quarnel
