#pragma once
// Text pieces shared by the parameter-name builders.

#include <string>
#include <string_view>

namespace engine::param_names {

// Writes the text into a name of the given length. A text that does not fit leaves what fits
// before the marker " ..?", so that the name ends with it.
void Write_Name(std::string& name, int length, std::string_view text);

// The number in a field of the given width, as a fixed-format write gives it ("*" filled when it
// does not fit), without its leading blanks.
std::string Number_Text(int n, int width);

// A phase, vector, domain or coefficient number of an atom-side name: one digit up to 9, two
// digits above.
std::string Short_Number(int n);

// The number in as many digits as it has.
std::string Plain_Number(int n);

}  // namespace engine::param_names
