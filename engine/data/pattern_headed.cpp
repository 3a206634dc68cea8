// Headed formats with monitors or standard deviations (codes 5, 7 and 8), read by the pattern
// module's readers under the engine's rules.

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

void Read_Monitor_Data(int n) {
    Read_By_Library(n, quarnel::Read_B73_Pattern);
}

void Read_Triplet_Data(int n) {
    Read_By_Library(n, quarnel::Read_Triplet_Pattern);
}

void Read_Sigma_Block_Data(int n) {
    Read_By_Library(n, quarnel::Read_DMC_Pattern);
}

}  // namespace engine::pattern_io
