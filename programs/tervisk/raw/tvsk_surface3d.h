#pragma once
// The 3-D surface of a zone of the area-detector image: one vertex per image point with the
// intensity as height, four-sided facets over the grid cells, and a small window of its own in
// which the mouse turns the eye about the surface and the wheel brings it nearer or farther.
// The window holds a loop of its own until it is closed. Without an OpenGL context the kit
// paints the facets far to near, shaded by how squarely they face the eye.

#include <array>
#include <vector>

#include "numerics/array.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_model3d.h"
#include "winkit/winkit_view3d.h"

namespace tervisk {

// The mesh of a zone: image indices i1..i2 (columns, the image's first index) and j1..j2
// (rows); W = i2 - i1 and H = j2 - j1. Vertex n (from 1) is element n - 1 of x, y, z, row by
// row; each facet holds four vertex numbers, counter-clockwise seen from above.
struct Zone_Surface {
    int i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    int W = 0, H = 0;
    bool too_small = true;  // W < 3 or H < 3: no facets
    std::vector<float> x, y, z;
    std::vector<std::array<int, 4>> facets;
};
// The zone (x first, x last, y first, y last) rounded to the nearest image indices, halves
// away from zero, and clipped to the image.
Zone_Surface Zone_Surface_Mesh(const quarnel::Array<float, 2>& image, const std::array<float, 4>& zone);

// What one showing of the surface keeps: the eye distance d, the rotation rate r (degrees per
// pixel of the window), the accumulated rotation R of the eye, the point looked at, and the
// last pointer position (window pixels, y downwards) while turning.
struct Surface3D_View_State {
    double Eye_Distance = 0;
    double Rotation_Rate = 0;
    winkit::Matrix3D Rotation = winkit::Identity_Matrix3D();
    std::array<double, 3> Target{};
    // Chosen when the surface is built so that the whole of it is seen at first; kept while
    // the eye moves, so that nearer looks larger.
    double Field_Of_View = 45.0;
    int Last_X = 0, Last_Y = 0;
    bool Rotating = false;
    bool Report_Releases = false;
};
Surface3D_View_State& Surface3D_View();

// The view set-up of a new surface: d three times the largest element of the image (10 when
// that is not positive, so that the eye is not in the plane of a blank image), R the identity,
// the point looked at the zone's centre at height 0, r 180 / s for a window s pixels wide.
void Start_Surface3D_View(const quarnel::Array<float, 2>& image, const std::array<float, 4>& zone,
                          int window_pixels);
// The eye point: d times the third column of R.
std::array<double, 3> Surface3D_Eye();
winkit::Viewpoint3D Surface3D_Viewpoint();
// The mouse, in window pixels: button 1 starts turning, 4 brings the eye 5 nearer (not nearer
// than 10), 5 takes it 5 farther (not farther than 500). True when the view changed.
bool Surface3D_Button(int code, int px, int py);
void Surface3D_Release(int code);
// While turning: about y by (previous x - x) r degrees, then about x by (y - previous y) r.
bool Surface3D_Move(int px, int py);

// The window of the surface: a child of 280 by 220 pixels without a title; -1 while closed.
int Surface3D_Window();
void Open_Surface3D_Window();
void Close_Surface3D_Window();
// Builds the surface of the zone of the window's image in the open window, shows it and runs
// the window's loop until the window is closed. A zone smaller than 4 by 4 image points gives
// "You need to increase the zone to PLOT", leaves the window open and empty, and returns.
// In the reciprocal-space view the zone's coordinates are taken to the nearest grid cells.
void Plot_Zone_Surface3D(const std::array<float, 4>& zoom_limits);
// The surface last built and the picture last shown, for the tests.
const winkit::Model3D& Surface3D_Model();
const winkit::Graphics_Surface& Surface3D_Picture();

}  // namespace tervisk
