#pragma once
// The global parameters of a single-crystal or Laue pattern in the cycle report: the incident
// spectrum, the absorption correction and the detector efficiency of the Laue model, in the
// listing (unit 7) and, for the spectrum, the summary (unit 8).

#include <span>

namespace engine {

// Pattern p, after its global slots were updated: `shift` and `sigma` by slot (index 0 unused),
// `wavelengths` the pattern's histogram wavelengths (point k at index k - 1). `out` and `final`
// are the cycle report's OUT and FINAL.
void Write_Single_Crystal_Globals(int p, bool out, bool final, std::span<const float> shift,
                                  std::span<const float> sigma,
                                  std::span<const float> wavelengths = {});

}  // namespace engine
