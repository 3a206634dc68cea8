/*
 * Passes the UXD reader to Read_By_Library as a lambda on the reading record, and forwards the
 * counting of a line's items to the pattern module.
 */
#include "engine/data/pattern_uxd.h"

#include "engine/data/pattern_common.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"

namespace engine {

void Read_UXD_Data(int n) {
    pattern_io::Read_By_Library(
        n, [](quarnel::Pattern_Reading& r) { return quarnel::Read_UXD_Pattern(r); });
}

int Count_Line_Items(std::string_view line) {
    return quarnel::pattern_numbers::Count_Line_Items(line);
}

}  // namespace engine
