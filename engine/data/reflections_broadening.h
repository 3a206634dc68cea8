#pragma once
// The sample broadening and shift terms of a reflection that the peak set-up asks the
// refinement cycle for: the Gaussian strain term, the Lorentzian size term and the
// hkl-dependent peak shift, by the phase's models (engine/cycle/broadening_models.h).

#include "engine/profiles/broadening_models.h"
