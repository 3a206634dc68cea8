// Intensities that are not plain counts of one counting time: code 4 (intensities with their
// standard deviations), code -4 (dated synchrotron scans) and codes 11, -11 (variable time),
// read by the pattern module's readers under the engine's rules.

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

void Read_Sigma_Line_Data(int n) {
    Read_By_Library(n, quarnel::Read_NLS_Pattern);
}

void Read_Synchrotron_Scan_Data(int n) {
    Read_By_Library(n, quarnel::Read_Synchrotron_Scan_Pattern);
}

void Read_Variable_Time_Data(int n) {
    Read_By_Library(n, quarnel::Read_Time_Variable_Pattern);
}

}  // namespace engine::pattern_io
