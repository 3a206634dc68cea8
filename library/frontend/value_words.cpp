/*
 * Reads the numbers that begin a value text and judges whether those after a wavelength fit; the
 * list filled by the first function has the form the second expects.
 */
#include "frontend/value_words.h"

#include <cctype>
#include <cmath>
#include <string>

#include "numerics/strings_numbers.h"

namespace quarnel::frontend {

bool Leading_Numbers(std::string_view text, std::vector<float>& values) {
    values.clear();
    constexpr std::string_view separators = " \t,\r\n\v\f";
    for (std::size_t b = text.find_first_not_of(separators); b != std::string_view::npos;) {
        const std::size_t e = text.find_first_of(separators, b);
        const std::string_view w = text.substr(b, e == std::string_view::npos ? e : e - b);
        b = e == std::string_view::npos ? e : text.find_first_not_of(separators, e);
        const unsigned char first = static_cast<unsigned char>(w[0]);
        if (!std::isdigit(first) && first != '+' && first != '-' && first != '.') break;
        float x = 0.0f;
        // On failure the numbers read before this word stay in the list.
        if (!Read_Number(w, x)) return false;
        values.push_back(x);
    }
    return true;
}

bool Wavelength_Extras_Fit(const std::vector<float>& v) {
    if (v.empty()) return false;
    const auto ratio = [](float r) { return r >= 0.0f && r <= 1.0f; };
    // For 1.5406 the tolerance is 0.15406, so 1.5444 fits, while the 5406 of "1,5406" fails both
    // this and the ratio test.
    const auto second = [&](float l) { return std::fabs(l - v[0]) <= 0.1f * v[0]; };
    if (v.size() == 1) return true;
    if (v.size() == 2) return second(v[1]) || ratio(v[1]);
    return v.size() == 3 && second(v[1]) && ratio(v[2]);
}

}  // namespace quarnel::frontend
