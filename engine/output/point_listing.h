#pragma once
// A pattern's points outside the profile file: the paged point table appended to the listing
// (four points side by side, 60 lines a page), and the calculated profile over the plot range
// in a file of its own named after the data file (".calc"), for sequential series.

namespace engine {

// The point table of pattern n (abscissa, Y, YC, VAR) on the listing, unit 7.
void Write_Point_Blocks(int n);

// The calculated profile YC of pattern n between the plot limits: a header and blocks of eight
// intensities (decimals chosen by the largest intensity `imax`) for a constant step, an
// XYDATA file of abscissa-intensity pairs otherwise. A file that cannot be opened is reported
// and the run goes on.
void Write_Calc_XYData(int n, float imax);

}  // namespace engine
