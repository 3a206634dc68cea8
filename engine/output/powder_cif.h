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

// The points of pattern p that the powder CIF lists (every point outside the excluded
// regions): the first and last of them, their count, and whether they lie on one grid, as a
// reader rebuilds them from the range items written with six decimals (consecutive points
// Step apart).
struct Listed_Points {
    int first = 0, last = 0, count = 0;
    bool one_grid = false;
};
Listed_Points Listed_Point_Range(int p);

// Whether the powder CIF lists reflection r of pattern p: with excluded regions only those
// whose position lies outside them and inside the range; otherwise every one.
bool Reflection_Listed(int p, int r);

// The profile agreement factors of pattern p (not corrected and corrected for background, the
// two chi-squares), after the separator line `gap`: shared by the powder CIF and the report.
void Write_Profile_Agreement(Text_Lines& out, int p, std::string_view gap);

}  // namespace engine
