#include "engine/data/pattern_gsas.h"

#include "engine/data/pattern_common.h"
#include "patterns/pattern_reading.h"

namespace engine {

void Read_GSAS_Data(int n) {
    // The bank of a pattern is the next one of its file.
    pattern_io::Read_By_Library(
        n, [](quarnel::Pattern_Reading& r) { return quarnel::Read_GSAS_Pattern(r, 0); });
}

}  // namespace engine
