// The run clock's report of seconds and minutes, checked against clock readings taken around it
// (the engine's console layer and wmarl's message layer write the same two lines).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// The seconds of a report line "              CPU Time:" + f10.3 + " seconds"; -1 when the
// line has another layout.
inline double Reported_Seconds(const std::string& line) {
    const std::string head = "              CPU Time:";
    if (line.size() != head.size() + 18 || line.compare(0, head.size(), head) != 0 ||
        line.compare(head.size() + 10, 8, " seconds") != 0 || line[head.size() + 6] != '.')
        return -1.0;
    return std::stod(line.substr(head.size(), 10));
}

// The minutes of a report line of 23 blanks, f10.3 and " minutes"; -1 for another layout.
inline double Reported_Minutes(const std::string& line) {
    if (line.size() != 41 || line.find_first_not_of(' ') < 23 || line[29] != '.' ||
        line.compare(33, 8, " minutes") != 0)
        return -1.0;
    return std::stod(line.substr(23, 10));
}

// A report of `base` seconds and the time it took, which lies between the clock readings
// `before` and `after` taken around it: the seconds and minutes of a time from base to
// base + (after - before), in single precision rounded to thousandths (a thousandth of room).
inline void Expect_Report_Between(const std::string& seconds_line, const std::string& minutes_line,
                                  double base, double before, double after) {
    const double late = base + (after - before);
    const double t = Reported_Seconds(seconds_line);
    EXPECT_GE(t, base) << seconds_line;
    EXPECT_LE(t, late + 0.001) << seconds_line;
    const double m = Reported_Minutes(minutes_line);
    EXPECT_GE(m, base / 60.0 - 0.001) << minutes_line;
    EXPECT_LE(m, late / 60.0 + 0.001) << minutes_line;
}

}  // namespace test_support
