#include <string>

#include "engine/control/phase_records.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {
bool Is_Index_Digit(char c) {
    return c >= '1' && c <= '9';
}
}  // namespace

bool Is_Zero_Code_Text(std::string_view text) {
    return text.find_first_of("123456789") == std::string_view::npos;
}

bool Is_Index_One(std::string_view text) {
    const std::string_view t = quarnel::Trimmed(text);
    std::size_t start = 0;
    if (t.size() >= 2 && Is_Index_Digit(t[1])) {
        start = 1;
    } else if (t.size() >= 3 && Is_Index_Digit(t[2])) {
        start = 2;
    } else {
        return false;
    }
    int index = 0;
    if (quarnel::runtime::Read_List(t.substr(start), index) != 0) return false;
    return index == 1;
}

}  // namespace engine
