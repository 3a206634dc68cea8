/*
 * Takes the local clock into the shared Date_Time_Values and formats the date and time texts from
 * it. Get_Date_Time refreshes the values once, so its three texts tell the same instant.
 */
#include <ctime>

#include "engine/io/run_io.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {
// Minutes east of universal time, which the run time's local clock does not give.
int utc_offset_minutes() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The offset comes in seconds, negative west of Greenwich: -12600 gives -210.
    return static_cast<int>(local.tm_gmtoff / 60);
}
}  // namespace

void Read_Date_Time_Values() {
    const auto d = quarnel::runtime::Local_Date_Time();
    Date_Time_Values = {d.year, d.month,  d.day,    utc_offset_minutes(),
                        d.hour, d.minute, d.second, d.millisecond};
}

void Get_Date_Time(std::string& date, std::string& time) {
    using quarnel::runtime::Format_Text;
    Read_Date_Time_Values();
    const auto& v = Date_Time_Values;
    date = Format_Text("(i4.4,2i2.2)", v[0], v[1], v[2]);
    // Index 3 holds the offset and is passed over; 9:07:02.045 gives "090702.045".
    time = Format_Text("(3i2.2,'.',i3.3)", v[4], v[5], v[6], v[7]);
    Date_Time_Text =
        Format_Text("('    Date: ',i2.2,'/',i2.2,'/',i4.4,'  Time: ',2(i2.2,':'),i2.2,'.',i3.3)",
                    v[2], v[1], v[0], v[4], v[5], v[6], v[7]);
}

}  // namespace engine
