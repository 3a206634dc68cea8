#pragma once
// The powder-profile CIF of a pattern: an instrument and specimen template for the user to fill,
// the profile agreement factors, one loop row per observed point (observed with its deviation,
// calculated and background) and one per reflection (indices, multiplicity, phase, squared
// structure factors, phase angle, d-spacing).

#include <string_view>

#include "engine/output/text_lines.h"

namespace engine {

// Writes the block of pattern p into `file_name` and closes it; a file of that name open on a
// unit gets the block after what it holds. Returns false, with a message naming the file, when
// it cannot be written.
bool Write_Powder_CIF(std::string_view file_name, int p);

// The profile agreement factors of pattern p (not corrected and corrected for background, the
// two chi-squares), after the separator line `gap`: shared by the powder CIF and the report.
void Write_Profile_Agreement(Text_Lines& out, int p, std::string_view gap);

}  // namespace engine
