#pragma once
// The blanks of the workbench's text: lines of its files and fields of its dialogs come padded
// with blanks, in front where they are typed and behind where they are read in fixed columns.

#include <string>
#include <string_view>

#include "frontend/console_io.h"
#include "numerics/fixed_text.h"

namespace tervisk {

}  // namespace tervisk
