// Two-axis formats with counter columns and fixed cells (codes 1, 2, 3 and 6), read by the
// pattern module's readers under the engine's rules.

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

void Read_Counter_Pairs_Data(int n) {
    Read_By_Library(n, quarnel::Read_Pattern_K7R_Old);
}

void Read_Dated_Cells_Data(int n) {
    Read_By_Library(n, quarnel::Read_Dated_Cells_Pattern);
}

void Read_Numor_Data(int n) {
    Read_By_Library(n, quarnel::Read_M3T_Pattern);
}

void Read_Summed_Detector_Data(int n) {
    Read_By_Library(n, quarnel::Read_Pattern_K7R);
}

}  // namespace engine::pattern_io
