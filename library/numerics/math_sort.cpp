/*
 * Walks both texts in step up to the longer length and lets the first differing character decide.
 */
#include "numerics/math_sort.h"

#include <algorithm>
#include <cstddef>

namespace quarnel::detail {

int Compare_Texts(std::string_view a, std::string_view b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        // Thus "a" equals "a ", while "a" plus a tab (code 9) sorts before "a".
        const auto ca = static_cast<unsigned char>(k < a.size() ? a[k] : ' ');
        const auto cb = static_cast<unsigned char>(k < b.size() ? b[k] : ' ');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

}  // namespace quarnel::detail
