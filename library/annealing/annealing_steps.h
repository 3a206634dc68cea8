// The move, acceptance and step rules shared by the single- and multi-configuration annealing.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "annealing/annealing_core.h"

namespace quarnel::annealing_detail {

// Metropolis test of a cost change d at temperature t (draws a number only for d > 0).
bool Metropolis_Accepts(float d, float t);
// A trial value of one parameter: a bounded one leaving its limits is drawn anew within them,
// a periodic one is shifted by its range once in each direction.
float Trial_Value(float current, float step, float low, float high, int bcond);
// Corana's step control; true when every step is within accept/100 of its parameter's average.
bool Corana_Step_Control(int n, int counted, float accept, Anneal_Vec& step,
                         const Anneal_Vec& average, const Anneal_Ivec& accepted,
                         const Anneal_Vec& factor, const Anneal_Vec& low, const Anneal_Vec& high);
// The final report of an annealing: the heading, the cost line `solution` and the best
// configuration with its sigmas, on the console and the listing unit.
void Write_Final_Report(int unit, std::string_view solution, int n,
                        const std::array<std::string, Anneal_Max_Params>& names,
                        const Anneal_Vec& best, const Anneal_Vec& sigma);
void Write_Log_Header(std::string_view log_name, const Annealing_Conditions& c, int n,
                      const std::array<std::string, Anneal_Max_Params>& names);
void Append_Log_Line(std::string_view log_name, std::string_view line);

}  // namespace quarnel::annealing_detail
