// The value(uncertainty) texts of the suite's files and CIFs, such as 12.18402(3), read back as
// the numbers they stand for: the value, its uncertainty in units of the last digit, and that
// unit. A text without brackets has uncertainty 0.
#pragma once

#include <cmath>
#include <string>

namespace test_support {

struct Value_Su {
    double value = 0, su = 0, unit = 0;
};

inline Value_Su Parse_Value(const std::string& text) {
    Value_Su v;
    const std::size_t open = text.find('(');
    const std::string number = text.substr(0, open);
    v.value = std::stod(number);
    const std::size_t dot = number.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
    v.unit = std::pow(10.0, -decimals);
    if (open != std::string::npos) v.su = std::stod(text.substr(open + 1)) * v.unit;
    return v;
}

}  // namespace test_support
