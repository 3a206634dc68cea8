#pragma once
// The reciprocal-space view of the area-detector window without the window: every pixel of
// every frame of the current numor mapped to its (h, k, l) and averaged into a regular grid,
// and the cuts and projections of that grid along H, K or L that the window draws in place of
// a detector frame.
//
// The grid spans every pixel of the scan; its cell i along an axis gathers the pixels within
// half a step of min + (i - 1) step, and its axis value is that centre, so that no pixel is
// lost at the edges and a cut, its title and the cursor read-out name where the pixels of a
// cell came from.

#include <array>
#include <string>

#include "numerics/array.h"

namespace tervisk {

using quarnel::Array;

struct Reciprocal_State {
    bool Reciprocal_View = false;  // the panel's view list at "Reciprocal Space"
    bool Volume_Built = false;
    // The viewing axis: exactly one is meant to be set; L wins over K, and H is taken when
    // neither is set.
    bool View_Along_H = false, View_Along_K = false, View_Along_L = true;
    std::array<int, 3> Grid_Size{};  // nH, nK, nL
    Array<float, 1> Grid_QH, Grid_QK, Grid_QL;
    Array<float, 3> Reciprocal_Volume;  // (H, K, L): the mean count of each cell
};
Reciprocal_State& Reciprocal();

// The grid of the current numor of the window under the orientation and detector geometry
// made current for it (Set_Numor_Geometry); replaces the grid, its axes and sizes, and writes
// the six-line listing of the grid on the standard output. Without a current numor or with a
// detector of no pixels the grid is emptied.
void Build_Reciprocal_Volume();
// Cells inside the grid whose mean is below 0.001 (no pixel, or only zero counts) take the
// mean of their six neighbours; the faces of the grid are never filled.
void Fill_Empty_Cells(Array<float, 3>& volume);

// The number of grid values along the viewing axis.
int Reciprocal_Axis_Count();

// The image of the reciprocal-space view: the cut at the grid index Current_Frame along the
// viewing axis, or with Projection_View the sum over that axis; its axes, extent and number of
// points, on the window's intensity scale. The title is set with it.
void Build_Reciprocal_Map_Image();
std::string Reciprocal_Plot_Title();

// The panel's view list: item 1 "Detector Space" brings the detector image back; item 2
// "Reciprocal Space" builds the grid of the current numor (when numors are read) and makes its
// cuts the frames that the frame buttons step through. Any other item leaves the reciprocal
// view.
void Choose_Detector_View(int item);

// The part of the image between the limits (pixels, or r.l.u. in the reciprocal view) as its
// first and last column and row, and the edges of those cells in the limits' units, clipped
// to the limits: {x low, y low, x high, y high}.
struct Image_Window {
    int c0 = 1, c1 = 1, r0 = 1, r1 = 1;
    std::array<double, 4> edges{};
};
Image_Window Image_Index_Window(float x_first, float x_last, float y_first, float y_last);

// The axis labels of the image: pixels, or the two axes of the reciprocal view.
std::string Image_X_Label();
std::string Image_Y_Label();

// The status-bar texts (parts 1 to 4) for the cursor at (px, py) in r.l.u. on a reciprocal
// cut: (h, k, l) with the cut's grid value along the viewing axis, the intensity of the
// nearest cell, the cursor's two coordinates.
std::array<std::string, 4> Reciprocal_Readout(float px, float py);

}  // namespace tervisk
