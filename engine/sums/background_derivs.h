#pragma once
// The derivatives of a pattern's background at one point with respect to its background
// parameters, added to DERIV by the profile sums of the three kinds of data. Each is the
// derivative of the value that the cycle's background step (or Get_Point_Background) gives at
// that point, with the terms of background_terms.h.

namespace engine {

// Point i of pattern n at abscissa x; `refined` is the number of refined parameters. Points of a
// pattern are expected in increasing order within a cycle (the interval of an interpolated
// background is carried from point to point and restarts when the point number goes down).
void Add_Background_Derivatives(int i, int n, float x, int refined);

// The point loop of a pattern holds the background's plan while it runs: which background terms
// are refined, with their numbers, and what depends on the pattern alone, found at its first
// point (and again for another pattern or count of refined parameters), so that each point forms
// only the terms that are refined. Without a hold every call finds them afresh.
class Background_Derivatives_Hold {
  public:
    Background_Derivatives_Hold();
    ~Background_Derivatives_Hold();
    Background_Derivatives_Hold(const Background_Derivatives_Hold&) = delete;
    Background_Derivatives_Hold& operator=(const Background_Derivatives_Hold&) = delete;
};

}  // namespace engine
