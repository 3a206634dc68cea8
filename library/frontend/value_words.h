// The values of the keyword lines of the programs' own input files: the numbers that begin a
// line's text, and whether the numbers after a wavelength are what instrument files give there.
#pragma once

#include <string_view>
#include <vector>

namespace quarnel::frontend {

// The numbers that begin a value text, separated by blanks, tabs or commas as a free-format line
// gives them, up to the first word that begins with anything else (a word, a "!" comment). False
// when a word that begins as a number does (a digit, a sign, a point) is no number of the grammar
// of strings_numbers.h read whole (1e, -, 0x10, 1.53d0, 1e400), nor finite in single precision.
bool Leading_Numbers(std::string_view text, std::vector<float>& values);

// Whether the values after the wavelength v[0] are what instrument files give there: a second
// wavelength (within a tenth of the first, as the two lines of a tube are) and the ratio of their
// intensities (0 to 1), or the ratio alone. Anything else tells of a decimal comma (1,5406 is 1
// and 5406) or of numbers run together, and the first value is then no wavelength either.
bool Wavelength_Extras_Fit(const std::vector<float>& v);

}  // namespace quarnel::frontend
