// Summing powder numors into one diffraction pattern.
//
// The instrument of the first active numor picks the rule: M3T and X52 numors (one frame of
// many cells) are added cell by cell; K7R and S9 numors (several detector spectra on angles of
// their own) are merged on a regular 2-theta grid through a chord-sloped cubic spline per
// spectrum, each grid point the mean of the curves that cover it. The pattern's `sigma` holds
// variances. A calibration, when passed, places, weights and selects the cells.
#pragma once

#include <optional>

#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"
#include "rawdata/detector_calibration.h"
#include "rawdata/numor_records.h"

namespace quarnel {

// `active(i)` marks numor i (1..n) as taking part; entries beyond the flag list count as false.
// The markers act by their presence (true): `position_marker` places M3T and X52 cells at the
// calibrated positions, `order_marker` takes their counts in the calibration's cell order.
void Sum_Active_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                       Diffraction_Pattern& pattern, std::optional<float> monitor = {},
                       std::optional<int> bank = {},
                       const Detector_Calibration_Record* calibration = nullptr,
                       bool position_marker = false, bool order_marker = false);

// Frame 1 of the active numors added cell by cell into `sum`, with the summed monitor and time.
void Add_Powder_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                       Powder_Numor_Record& sum,
                       const Detector_Calibration_Record* calibration = nullptr);
// One point per cell of frame 1. A monitor m >= 0 normalises to that monitor, m < 0 to |m|
// seconds of counting time.
void Powder_Numor_To_Pattern(const Powder_Numor_Record& numor, Diffraction_Pattern& pattern,
                             std::optional<float> monitor = {},
                             const Detector_Calibration_Record* calibration = nullptr,
                             bool position_marker = false, bool order_marker = false);

void Sum_K7R_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                    Diffraction_Pattern& pattern, std::optional<float> monitor = {},
                    const Detector_Calibration_Record* calibration = nullptr);
void Sum_S9_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                   Diffraction_Pattern& pattern, std::optional<float> monitor = {},
                   std::optional<int> bank = {},
                   const Detector_Calibration_Record* calibration = nullptr);

}  // namespace quarnel
