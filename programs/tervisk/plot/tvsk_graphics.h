#pragma once
// The main graph: its mode, drawing frame and plot window, the rebuild of the plot after the
// loaded profiles change, the x-y plot and the start screen.

#include <array>
#include <memory>
#include <string>

#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace tervisk {

struct Graph_State {
    std::string Graph_Mode = "none";
    int CalcMode = 0;
    int MoveMode = 0;
    float Units_XMin = 0, Units_YMin = 0, Units_XMax = 1200, Units_YMax = 800;
    std::array<float, 4> Plot_Area{0.15f, 0.15f, 0.85f, 0.85f};
    float Xmin_All = 0, Xmax_All = 0, Ymin_All = 0, Ymax_All = 0;
    float Plot_Xmin = 0, Plot_Xmax = 0, Plot_Ymin = 0, Plot_Ymax = 0;
    int First_Pattern = 1, Last_Pattern = 0;
    float Refl_Band_Height = 0, Refl_Band_Base = 0, Ymin_PRF = 0;
    int PRF_Nphases = 0;
    float Tick_Step = 0;
    std::array<float, 17> Tick_Top{}, Tick_Bottom{};  // 1..16
    float Last_Xmin = 0, Last_Xmax = 0, Last_Ymin = 0, Last_Ymax = 0;
    std::unique_ptr<winkit::Graphics_Surface> Graph_Bitmap;
};
Graph_State& Graph();

// The pixel size of a new graph picture: the drawing pane's, or 1200 by 800 without a window or
// while the pane is too small to draw in.
winkit::Pane_Size Graph_Picture_Size();
// The graph picture in the drawing pane, while the main window is open.
void Show_Graph_Bitmap();

struct Text_Setting;
struct Scale_Setting;
// The look of a title, and of the numbers of a scale, as the preferences set them.
winkit::Text_Look Text_Look_Of(const Text_Setting& t, char justify);
winkit::Text_Look Scale_Look_Of(const Scale_Setting& s);
// The justification of a title's position: 2 left, 4 right, the others centred.
char Justify_Of(int position);

void Plot_ReMake();
void Calc_Profiles_Limits();
// Returns false (invalid) when the trimmed limits leave no range.
bool Calc_Excl_Limits(float& xmin, float& xmax);
void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax);
void Draw_Title_Screen();
// Redraws the graph of the present mode.
void Redraw_Graph();

// The colour of the reflection ticks of a phase: `first` (the preference) for phase 1, and for
// each further phase a different one.
int Phase_Tick_Colour(int phase, int first);

// Mode switches.
void Set_Mode_None();
// Without keep_fitting the fitting job is cleared as Clear_Fitting_Data does.
void Set_Mode_Single(bool keep_fitting = false);
void Set_Mode_Multi();
void Set_Calculation_Mode(int mode);
void Set_Mode_Graph2DContour();
void Set_Mode_Graph3D();
void Set_Mode_Graph3DSurf();

inline float Size_PerMille(int n) { return static_cast<float>(n) / 1000.0f; }
inline float Size_PerMille2(int n) { return 2.0f * static_cast<float>(n) / 1000.0f; }

}  // namespace tervisk
