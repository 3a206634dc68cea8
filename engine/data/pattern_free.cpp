// Free-format pattern files: code 0 (a range or BANK line and free-format intensities) and
// code 10 (X, Y, sigma lines with an optional XYDATA heading, multipliers and re-sampling),
// read by the pattern module's readers under the engine's rules.

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

void Read_Free_Range_Data(int n) {
    Read_By_Library(n, [](quarnel::Pattern_Reading& r) { return quarnel::Read_Free_Pattern(r); });
}

void Read_XY_Sigma_Data(int n) {
    Read_By_Library(n,
                    [](quarnel::Pattern_Reading& r) { return quarnel::Read_XYSigma_Pattern(r); });
}

}  // namespace engine::pattern_io
