#pragma once
// The blanks of the workbench's text: lines of its files and fields of its dialogs come padded
// with blanks, in front where they are typed and behind where they are read in fixed columns.

#include <string>
#include <string_view>

#include "numerics/fixed_text.h"

namespace tervisk {

// The text without its trailing blanks.
inline std::string trimmed(std::string_view s) { return std::string(quarnel::Trimmed(s)); }

// The text without its leading blanks (its trailing ones kept).
inline std::string left_adjusted(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

}  // namespace tervisk
