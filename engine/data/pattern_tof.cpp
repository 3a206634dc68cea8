// Multi-bank time-of-flight files (codes 14 and -14): a heading, then one bank a pattern, each
// a BANK line and one (time of flight, intensity, standard deviation) point a line; read by
// the pattern module's reader of one bank under the engine's rules.

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

void Read_Multibank_TOF_Data(int n) {
    Read_By_Library(n, quarnel::Read_Multibank_Pattern);
}

}  // namespace engine::pattern_io
