#pragma once
// Export of one loaded profile (the first selected one) as a pattern file the engine reads:
// the free format on an equidistant grid (".dat", "Instrm=0") and the XYDATA file (".xys")
// with an abscissa window and a linear background removed.

#include <string>
#include <vector>

#include "profiles/tvsk_store.h"

namespace tervisk {

// The profile's intensities on the grid of its own end points and number of points with a
// constant step, through the cubic spline whose end slopes are those of the end chords.
// False (with the reason) when the abscissae do not ascend or there are fewer than 2 points.
bool Equidistant_Grid(const Diffraction_Pattern& p, std::vector<float>& grid, float& step,
                      std::string& message);
// The decimals of the .dat fields for the largest grid intensity.
int DAT_Decimals(float largest);

// The files themselves; false with a message when the file is refused or cannot be written.
bool Write_DAT_Pattern(const Diffraction_Pattern& p, const std::string& name, std::string& message);
bool Write_XYS_Pattern(const Diffraction_Pattern& p, const std::string& name, float xmin,
                       float xmax, float a, float b, std::string& message);

// The abscissa window of an .xys export and the linear background A x + B taken off.
struct XYS_Window {
    float xmin = 0.0f, xmax = 0.0f, a = 0.0f, b = 0.0f;
};
// Dialog 183 for the profile, its limits put into Xmin and Xmax: the four fields read whole
// (an empty or damaged one said, naming it, and the form shown again with what was typed), a
// limit left as put giving the profile's own. False when cancelled.
bool Ask_XYS_Window(const Diffraction_Pattern& p, XYS_Window& window);
// The window the last form of an export took.
const XYS_Window& Last_XYS_Window();

// The menu commands with their dialogs.
void Write_DAT_File();
void Write_XYS_File();
// Commands 40208 and 40209; false for any other.
bool Export_Command(int command);

}  // namespace tervisk
