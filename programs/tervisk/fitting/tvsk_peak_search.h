#pragma once
// Automatic search of the visible part of a profile for background points and peaks: the
// window's points resampled on a spline grid of half the mean step, the smoothed first
// derivative searched for flat minima (background), downward zero crossings (peaks) and
// one-sided extrema (shoulders), weak candidates and K-alpha2 companions removed.

#include <string>
#include <string_view>
#include <vector>

#include "patterns/diffraction_patterns.h"

namespace tervisk {

struct Search_Conditions {
    float peak_threshold = 0.02f;     // share of the largest derivative swing, and weak margin
    float shoulder_threshold = 2.0f;  // multiple of the derivative noise
    float bkg_threshold = 0.05f;      // share of the largest derivative change counted flat
    int iterations = 3;               // smoothing passes of both derivatives
    int peak_type = 1;                // 1 single, 2 Cu, 3 Mo, 4 Co K-alpha doublets
};
Search_Conditions& Search_Settings();

// The failure of the last search; the text keeps the last failure's words.
struct Search_Failure {
    bool Search_Error = false;
    std::string Search_Error_Text;
};
Search_Failure& Search_State();

struct Search_Result {
    int Count = 0;
    std::vector<float> Positions, Intensities, Backgrounds;  // 0-based, Count entries
};

// Mode "satellites" searches observed - calculated + background, "background" finds only the
// background points, anything else the peaks. Writes background.xy or peak.aps in the working
// directory. On failure Search_State() holds why and `result` is untouched.
void Find_Peaks_And_Background(const quarnel::Diffraction_Pattern& profile, float x_low,
                               float x_high, std::string_view mode, Search_Result& result);

// Exchange sort of the first n positions ascending, the companions moved along (not stable:
// equal positions are never exchanged with each other but may pass each other's partners).
void Sort_Positions(float* positions, float* values, int n, float* more_values = nullptr);

}  // namespace tervisk
