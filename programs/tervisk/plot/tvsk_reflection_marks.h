#pragma once
// What is drawn over the x-y plot on the window only, never into the graph's picture: the
// marks of the generated reflections, the highlighted reflection marks under the cursor and
// the box of their labels; and the intensity focus on the visible abscissa range.

#include <array>
#include <string>
#include <vector>

#include "winkit/winkit_graphics.h"

namespace tervisk {

// The picture the window shows: a copy of the graph's picture with the overlays on it. Tests
// read its record; it is empty until the first refresh.
const winkit::Graphics_Surface* Window_Picture();

// Copies the graph's picture to the window and draws the calculation-mode overlays of HKL Gen.
void Refresh_Graph();
// Highlights, thick, of the listed reflections (1-based indices) of the PRF profile (red) and
// of the generated ones (magenta).
void Draw_PRF_Refl_Marks(int n, const std::vector<int>& refl);
void Draw_HKLGen_Refl_Marks(int n, const std::vector<int>& refl);
// The labels of n reflections in a raised grey box whose corner is the data point (x, y); w
// is the label width in characters (6 drawing units each, 20 per line).
void Draw_Refl_Labels(float x, float y, int n, int w, const std::vector<std::string>& labels);
// Vertical lines across the plotted window at the abscissae, each in its colour (the spectral
// lines that follow the cursor), over a fresh copy of the graph.
void Draw_Vertical_Lines(const std::vector<float>& x, const std::vector<int>& colours);
// Segments (x1, y1, x2, y2 in plot units) in one colour over a fresh copy of the graph: the
// rubber bands of the mouse modes.
void Draw_Overlay_Segments(const std::vector<std::array<float, 4>>& segments, int colour);
// The intensity range of the plot window from the points inside the visible abscissa range.
void Calc_Focus_YRange();

}  // namespace tervisk
