#pragma once
// The blanks of the workbench's text: lines of its files and fields of its dialogs come padded
// with blanks, in front where they are typed and behind where they are read in fixed columns.

#include <string>
#include <string_view>

#include "frontend/console_io.h"
#include "numerics/fixed_text.h"

namespace tervisk {

// Where a reader of a file stopped, for the end of its message: " (file <name>, line <n>)" for
// the line it could not take, or, when the file ended before what the reader needed,
// " (the file <name> ends after line <n>)" (" (the file <name> is empty)"); " (file <name>)"
// when no line is known.
inline std::string Reader_Place(std::string_view file, int line, bool at_end) {
    const std::string name(file);
    if (at_end)
        return line > 0 ? " (the file " + name + " ends after line " + std::to_string(line) + ")"
                        : " (the file " + name + " is empty)";
    return " (file " + name + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ")";
}

}  // namespace tervisk
