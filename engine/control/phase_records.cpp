#include "engine/control/phase_records.h"

#include "numerics/findfmt.h"

namespace engine {

namespace {
// Until the profile readers are written, every call fails with a message naming the reader.
void Not_Yet_Built(std::string_view reader) {
    quarnel::FindFMT_Error_Code = 100;
    quarnel::FindFMT_Messages.nlines = 1;
    quarnel::FindFMT_Messages.lines(1) = " " + std::string(reader) + ": reader not yet built";
}
}  // namespace

void Read_Profile_Records(int) { Not_Yet_Built("Read_Profile_Records"); }
void Read_Special_Reflections(int, int) { Not_Yet_Built("Read_Special_Reflections"); }

}  // namespace engine
