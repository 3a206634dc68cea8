#pragma once
// The blanks of the workbench's text: lines of its files and fields of its dialogs come padded
// with blanks, in front where they are typed and behind where they are read in fixed columns.

#include <string>
#include <string_view>

#include "frontend/console_io.h"
#include "numerics/fixed_text.h"

namespace tervisk {

// The text without its trailing blanks, and without its leading blanks (trailing ones kept):
// the front end's.
inline std::string trimmed(std::string_view s) {
    return quarnel::frontend::Trim(s);
}
inline std::string left_adjusted(std::string_view s) {
    return quarnel::frontend::Without_Leading_Blanks(s);
}

}  // namespace tervisk
