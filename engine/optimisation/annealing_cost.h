#pragma once
// The cost of the configuration that stands in the model, for one phase of one pattern (an
// R-factor on F^2 or a reduced chi-square against integrated intensities, or against the points
// of the pattern's profile contribution file), the fast squared structure factor from the
// atom-by-reflection table, a trial move of one searched parameter at every place that carries
// it, and the small rules of the search: the Metropolis test, the boundary of a trial value and
// Corana's step control.

#include "engine/optimisation/annealing_tables.h"

namespace engine {

// |F|^2 of reflection slot i (real indices H, s2) of phase ph from the table built for the
// range whose highest slot is `last`, times the phase's lattice factor; writes ASFA and BSFA
// of the slot (or adds the given parts when Irf is 3 or -4).
void SA_Structure_Factor(int pat, int last, int i, int ph, int Nsym, int Nat, int offset, int Cen,
                         const float (&H)[3], float s2, float& result);

// Holds the atom images of phase ph (R x + t of every atom and operator) for the structure
// factors of many reflections of an unchanged model, until released; a cost evaluation holds
// them for itself.
void SA_Hold_Atom_Images(int pat, int ph, int offset);
void SA_Release_Atom_Images();

// Whether the search can cost a phase of kind Jbt; the text of the refusal otherwise.
bool Search_Can_Cost_Phase(int ph, const char*& why);

// The cost over the slots high down to low; sumFo the sum of the observations the R-factor
// divides by. With `plot` the pattern's plot arrays receive the observations compared.
float SA_Cost_Function(int pat, int ph, int offset, int high, int low, float sumFo,
                       bool plot = false);

// Adds shift times its multiplier to every place of searched parameter m. A domain population
// whose balancing population would leave [0, 1] has its shift halved until it fits (reduced
// then true). cursor: t plus the overflow entries read so far.
void SA_Apply_Move(int pat, int ph, int m, int& cursor, const Parameter_Location_Tables& loc,
                   float& shift, bool& reduced);

// The Metropolis test of a cost change dE at temperature T with the deviate u: a fall is
// always taken, a rise with probability exp(-dE/T) (never when dE/T exceeds 88.7228, where the
// exponential of a single-precision real underflows).
float Metropolis_Probability(float dE, float T);
bool Metropolis_Accepts(float dE, float T, float u);

// A trial value x brought within [low, high]: a periodic parameter (bcond != 0) is moved by the
// range once in each direction, a bounded one clamped to the nearer limit.
float Bounded_Trial(float x, float low, float high, int bcond);

// Corana's step control of one parameter whose moves were accepted at the rate r: a rate above
// 0.6 widens the step, below 0.4 narrows it, by the variation factor c; never wider than the
// range.
float Corana_Step(float step, float r, float c, float range);

}  // namespace engine
