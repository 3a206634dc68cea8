/*
 * Writes a number as an integer, a fraction or, failing both, a decimal, trying numerators in
 * ascending order so that fractions come out in lowest terms.
 */
#include "symmetry/symmetry_fraction.h"

#include <cmath>
#include <cstdio>

#include "numerics/math_core.h"

namespace quarnel::symmetry_detail {

std::string Format_Fraction_2Digit(float Value, std::size_t Length) {
    char buffer[48];
    const float nearest = std::round(Value);
    if (std::abs(Value - nearest) <= Math_Tolerance) {
        // Adding 0.0f turns a negative zero into plain zero, so that a tiny negative value does
        // not print as -0.
        std::snprintf(buffer, sizeof buffer, nearest > 0 ? "+%.0f" : "%.0f", nearest + 0.0f);
    } else {
        const float magnitude = std::abs(Value);
        const char sign = Value < 0 ? '-' : '+';
        std::snprintf(buffer, sizeof buffer, "%c%.4f", sign, magnitude);
        for (int p = 1; p <= 24; ++p) {
            bool found = false;
            for (int q = 2; q <= 24 && !found; ++q)
                if (std::abs(static_cast<float>(p) / q - magnitude) <= Math_Tolerance) {
                    std::snprintf(buffer, sizeof buffer, "%c%d/%d", sign, p, q);
                    found = true;
                }
            if (found) break;
        }
    }
    std::string text(buffer);
    if (text.size() > Length) text.resize(Length);
    return text;
}

}  // namespace quarnel::symmetry_detail
