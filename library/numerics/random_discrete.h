// Random deviates, discrete half: Poisson, binomial and negative binomial counts, random
// permutations, the logarithm of the gamma function and the binomial probability they use, and
// the console dialogue that seeds the run time's uniform generator. Error state and set-up
// convention are those of random_core.h.
#pragma once

#include <optional>

#include "numerics/array.h"
#include "numerics/random_core.h"

namespace quarnel {

// Poisson count of the given mean: product of uniforms below 30, normal approximations above;
// a negative mean gives the mean truncated towards zero without drawing. In the three Poisson
// routines a mean that is not a number or is infinite sets the error state and leaves n.
void Poisson_Deviate(float mean, int& n);
// Poisson count by multiplying uniforms, for any mean up to 2^31 - 1 (the draws grow with the
// mean).
void Poisson_Deviate_By_Product(float mean, int& n);
// Poisson count from a normal deviate of the given method; kind <= 0: mean + z sqrt(mean),
// kind 1: (sqrt(mean) + z/2)^2 - 0.33, other kinds 0.
void Poisson_Deviate_Normal_Approx(float mean, int method, int kind, int& n);

double Log_Gamma(double x);
// C(n, r) p^r (1 - p)^(n - r) through Log_Gamma.
float Binomial_Probability(int n, float p, int r);

// Binomial counts; the set-up follows `first`. Both refuse n < 0 and p outside [0, 1] through
// the error state and then return 0.
int Binomial_Deviate_From_Mode(int n, float p, bool first);  // Kemp's search from the mode
int Binomial_Deviate(int n, float p, bool first);            // inversion, or BTPE for n p > 30

// Negative binomial count, P(x) = C(sk + x - 1, x) (1 - p)^sk p^x.
void Negative_Binomial_Deviate(float sk, float p, int& n);

// A random permutation of 1 to n in order(1..n) (reallocated when shorter than n); n <= 0
// leaves order untouched.
void Random_Order(Array<int, 1>& order, int n);

// Asks on the console for the seed integers of the uniform generator, reads them in free
// format from the input unit (default 5), echoes them to the output unit (default 6) and seeds
// the generator. Input that does not give the integers sets the error state and seeds nothing.
void Seed_Random_Numbers(std::optional<int> input_unit = std::nullopt,
                         std::optional<int> output_unit = std::nullopt);

}  // namespace quarnel
