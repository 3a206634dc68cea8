#pragma once
// The last table of the listing: the four sizes of the run-time arrays this run worked with, the
// approximate memory of all arrays and the fixed limits of the engine, so that a user who hit a
// limit reads which key of the dimension file to raise, or that the limit is fixed.

namespace engine {

void Write_Dimension_Report(int unit);

}  // namespace engine
