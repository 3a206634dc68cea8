#include "frontend/value_words.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

#include "numerics/strings_numbers.h"

namespace quarnel::frontend {

bool Leading_Numbers(std::string_view text, std::vector<float>& values) {
    values.clear();
    std::string s(text);
    std::replace_if(
        s.begin(), s.end(), [](char ch) { return ch == ',' || ch == '\t'; }, ' ');
    std::istringstream words(s);
    for (std::string w; words >> w;) {
        const unsigned char first = static_cast<unsigned char>(w[0]);
        if (!std::isdigit(first) && first != '+' && first != '-' && first != '.') break;
        float x = 0.0f;
        if (!Read_Number(w, x)) return false;
        values.push_back(x);
    }
    return true;
}

bool Wavelength_Extras_Fit(const std::vector<float>& v) {
    if (v.empty()) return false;
    const auto ratio = [](float r) { return r >= 0.0f && r <= 1.0f; };
    const auto second = [&](float l) { return std::fabs(l - v[0]) <= 0.1f * v[0]; };
    if (v.size() == 1) return true;
    if (v.size() == 2) return second(v[1]) || ratio(v[1]);
    return v.size() == 3 && second(v[1]) && ratio(v[2]);
}

}  // namespace quarnel::frontend
