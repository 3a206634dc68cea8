#pragma once
// What the parts of the symmetry constraints share: the cell-code ties by Laue class, the
// allotting of new parameter numbers and the lines of the debug listing.

#include <optional>
#include <string>
#include <string_view>

#include "engine/control/codes_items.h"
#include "numerics/array.h"
#include "numerics/runtime_units.h"

namespace engine::constraints_detail {

// A code has a number when int(|c| / 10) is not 0; it is unset when |c| < 0.001.
inline bool Has_No_Number(float c) {
    return codes_detail::Code_Number(c) == 0;
}
inline bool Is_Unset(float c) {
    return std::fabs(c) < 0.001f;
}

// A new parameter above the highest one, with multiplier 1.
inline float Allot_Number(int& highest) {
    ++highest;
    return 10.0f * static_cast<float>(highest) + 1.0f;
}

// The unique axis of a monoclinic setting symbol ("b1", "-c1", ...): its first character, or
// its second when the first is "-"; a blank for an empty symbol.
inline char Unique_Axis(std::string_view setting) {
    std::size_t i = (!setting.empty() && setting[0] == '-') ? 1 : 0;
    return i < setting.size() ? setting[i] : ' ';
}

// The six cell codes a, b, c, alpha, beta, gamma of a phase in a pattern, tied by the phase's
// Laue class: equal axes share a's code, right angles are fixed, rhombohedral angles share
// alpha's and the hexagonal gamma follows a (2G*12 equals G*11 there).
inline void Tie_Cell_Codes(int laue, char unique_axis, float* const codes[6]) {
    float& a = *codes[0];
    float& b = *codes[1];
    float& c = *codes[2];
    float& alpha = *codes[3];
    float& beta = *codes[4];
    float& gamma = *codes[5];
    switch (laue) {
        case 2:
            if (unique_axis == 'b') alpha = gamma = 0.0f;
            if (unique_axis == 'c') alpha = beta = 0.0f;
            if (unique_axis == 'a') beta = gamma = 0.0f;
            break;
        case 3:
            alpha = beta = gamma = 0.0f;
            break;
        case 4:
        case 5:
            b = a;
            alpha = beta = gamma = 0.0f;
            break;
        case 6:
        case 7:
            b = c = a;
            beta = gamma = alpha;
            break;
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            b = a;
            alpha = beta = 0.0f;
            gamma = a;
            break;
        case 13:
        case 14:
            b = c = a;
            alpha = beta = gamma = 0.0f;
            break;
        default:
            break;
    }
}

// How a coordinate moves on its site: with a free one (itself when free) times Ratio, or not at
// all (Source 0). Coordinates count from 1.
struct Site_Relation {
    int Source = 0;
    float Ratio = 0.0f;
};

// The relations of x, y, z that every rotation R of a site allows (R d = d for every shift d),
// the earlier coordinates taken as the free ones. False when some coordinate would depend on
// two free ones, which no single code can say.
bool Shift_Relations_Of_Rotations(const quarnel::IMat3* rotations, int count,
                                  Site_Relation relations[3]);

// Whether the relations give every shift that the rotations allow and no other: each free
// coordinate's direction is left unchanged by every rotation, and there are as many free
// coordinates as the rotations leave.
bool Shift_Relations_Hold(const quarnel::IMat3* rotations, int count,
                          const Site_Relation relations[3]);

// One line on the debug listing, when there is one.
inline void Listing_Line(std::optional<int> listing, std::string_view line) {
    if (listing) quarnel::runtime::Write_Line(*listing, line);
}

}  // namespace engine::constraints_detail
