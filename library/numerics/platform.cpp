/*
 * Asks the run time whether a directory exists, and builds one date-time text for an output unit,
 * a string or both; the overload without a clock reading takes the local time and passes it to the
 * one that formats.
 */
#include "numerics/platform.h"

#include <algorithm>
#include <cstdio>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {
constexpr std::size_t Folder_Path_Length = 512;
}

bool Folder_Exists(std::string_view path) {
    std::string work(Trimmed(path.substr(0, std::min(path.size(), Folder_Path_Length))));
    if (Trimmed(work).empty()) return false;
    // A path that already fills all 512 characters gets no separator, so the tested text never
    // exceeds that length.
    if (work.back() != runtime::Path_Separator && work.size() < Folder_Path_Length)
        work.push_back(runtime::Path_Separator);
    return runtime::Directory_Exists(work);
}

void Write_Timestamp(const runtime::Date_Time& when, std::optional<int> unit, std::string* stamp,
                     int stamp_length) {
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", when.day, when.month, when.year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", when.hour, when.minute, when.second,
                  when.millisecond);
    const std::string tail = std::string(date) + "  Time: " + time;
    if (unit) {
        runtime::Write_Line(*unit, "");
        runtime::Write_Line(*unit, " => Date: " + tail);
    }
    if (stamp) Set_Text(*stamp, "#   Date: " + tail, static_cast<std::size_t>(stamp_length));
}

void Write_Timestamp(std::optional<int> unit, std::string* stamp, int stamp_length) {
    // With neither target given, the clock is not read.
    if (!unit && !stamp) return;
    Write_Timestamp(runtime::Local_Date_Time(), unit, stamp, stamp_length);
}

}  // namespace quarnel
