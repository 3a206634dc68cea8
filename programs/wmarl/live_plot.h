#pragma once
// The live plot of the windowed engine: one pattern of the job (observed points, calculated
// profile with background, difference, reflection marks of every phase, excluded regions)
// drawn off screen and copied into the main window's drawing pane. The engine asks for it
// after each cycle through Refresh_Live_Plot (engine/io/run_io.h); the window redraws it after
// a zoom, a resize or a right click.

#include <optional>
#include <string>

namespace wmarl {

struct Plot_Limits_Record {
    float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    float y_offset = 0;  // 0.08 (y_max - y_min): the unit of the space under the curves
};
inline Plot_Limits_Record Plot_Limits;
inline bool Plot_Initialised = false;
// Set after every run, so that the next run starts with fresh limits.
inline bool Plot_Redraw_Pending = false;
inline std::string Plot_Caption;
constexpr std::size_t Plot_Caption_Length = 120;
// Pictures drawn since the program started.
inline int Plot_Drawings = 0;

// The pattern shown: the control file's "Pattern to plot", within the job's patterns.
int Plotted_Pattern();
void Set_Plot_Limits();
void Init_Plot_Area();
// The window's redraws pass a value: the calculated curve is then drawn without adding the
// background (the engine has put the whole calculated pattern into it).
void Draw_Live_Plot(std::optional<int> redraw = std::nullopt);
// Drawing units of the pane (0 to 1 from the bottom left) to data units of the plot.
void Pane_To_Plot(double ux, double uy, double& x, double& y);

}  // namespace wmarl
