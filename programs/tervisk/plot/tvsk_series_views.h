#pragma once
// Views of a whole series of patterns: the intensity grid of profiles that share their
// abscissae (by pattern number, or by temperature when the temperatures run one way), the
// stacked 3-D curves, the shaded surface and the contour map with its colour key. Each view
// draws into the main graph's picture; what it drew is kept in `Series_View_Record` for the
// tests and the mouse modes.

#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"

namespace tervisk {

struct Pattern_Grid {
    quarnel::Array<float, 1> Grid_X;     // (1..nx) abscissae of the columns
    quarnel::Array<float, 1> Grid_Y;     // (1..ny) pattern numbers or temperatures
    quarnel::Array<float, 2> Grid_Z;     // (1..nx, 1..ny)
    std::string Grid_Y_Title;            // "Pattern" or "Temperature", 30 characters
};
Pattern_Grid& Grid();

// The grid of profiles first..last over the points strictly inside xlow..xhigh. A refused build
// leaves the previous grid as it was and gives the reason in message.
void Build_Pattern_Grid(float xlow, float xhigh, int first, int last, bool& failed,
                        std::string& message);

// The view angles the kit draws with: the rotation kept in 0..360 (a value between -360 and 0
// raised by 360, any other replaced by 0) and the elevation clamped to 0..45.
float Effective_Rotation(float rotation);
float Effective_Elevation(float elevation);

// The levels of the custom filled contour: the preference clamped to 4..20 and rounded down
// to a multiple of four, and the granularity to 3..50 (both stored back by the view).
int Contour_Level_Count(int levels);
int Contour_Granularity_Of(int granularity);
// The n labels of the colour key: "1 Min", "2", ..., "n Max".
std::vector<std::string> Contour_Key_Labels(int n);

// What the last series view drew.
struct Series_View_Record {
    std::string view;  // "graph3d", "graph3dsurf", "graph2dcontour"
    float rotation = 0, elevation = 0;  // as drawn
    int data_sets = 0;                  // the kit data sets of the view
    int points_per_curve = 0;           // graph3d
    std::vector<int> curve_colours;     // graph3d, per profile
    float axis1_min = 0, axis1_max = 0, axis2_min = 0, axis2_max = 0, zmin = 0, zmax = 0;
    int surface_code = 0;               // graph3dsurf
    int contour_type = 0, granularity = 0;
    std::vector<float> levels;          // the contour levels drawn
    std::vector<std::string> key_labels;
    std::string main_title, x_title, y_title;
};
const Series_View_Record& Last_Series_View();

// The views. The stacked curves take the first m points of profiles 1..nsets (m the smallest
// point count); the surface and the contour draw the grid as last built.
void Plot_Graph3D(int nsets, float xmin, float xmax, float zmin, float zmax, float rotation,
                  float elevation);
void Plot_Graph3DSurf(float rotation, float elevation);
void Plot_Graph2DContour(int nsets, float xmin, float xmax, int first, int last);

// The view angles of the main window and the contour window of the last drawing.
struct Series_View_State {
    float View_Rotation = 0, View_Elevation = 22;
    int Contour_First = 1, Contour_Last = 0;
};
Series_View_State& Series_Views();

// The menu commands "Graph 3D", "Graph 2D Contour" and "Graph 3D Surface": true when the
// command was one of them.
bool Series_View_Command(int command);
// Draws the series view of the present mode again; false in any other mode.
bool Redraw_Series_View(std::string_view mode);

}  // namespace tervisk
