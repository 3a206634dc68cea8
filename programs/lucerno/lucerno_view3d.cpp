// lucerno's view in space: the spots painted far to near in the colours of their intensity, the
// reciprocal axes of cell 1 and the lattices of the plotted cells, all projected along z; the
// orientation read back from the turned cell axes; and the mouse, which turns, moves and zooms
// the stored points and axes themselves, and picks reflections in the plane view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <vector>

#include "lucerno.h"
#include "numerics/algebra3d.h"
#include "winkit/winkit.h"

namespace lucerno {

namespace {

// The smallest of the stored count and the two array sizes, so a loop up to it can index both the
// coordinates and In_Limits. Unallocated coordinates give 0, and the loops that use it then do
// nothing.
int Point_Count() {
    return std::min({Points_3D.Count, Points_3D.In_Limits.size(),
                     Points_3D.Coordinates.allocated() ? Points_3D.Coordinates.ubound(1) : 0});
}

// Drops z and adds the pan before scaling, so the pan is held in the units of the coordinates and
// not of the drawing. With a pan of 0.1, x = 0.2 and a scale of 1000 the line starts at 300.
void Line_3D(const Vec3& a, const Vec3& b) {
    const double s = View.Plot_Scale;
    Surface.Line((View.Pan_X + a(1)) * s, (View.Pan_Y + a(2)) * s, (View.Pan_X + b(1)) * s,
                 (View.Pan_Y + b(2)) * s);
}

// Reads the axes from slots 1 to 3 of the array; slot 0 plays no part in the sum.
Vec3 Lattice_Point(const std::array<Vec3, 4>& axes, int h, int k, int l) {
    Vec3 p;
    for (int c = 1; c <= 3; ++c) p(c) = h * axes[1](c) + k * axes[2](c) + l * axes[3](c);
    return p;
}

// The matrix of the three axes as columns, times the inverse of cell 1's unturned axes.
Mat3 Orientation(const std::array<Vec3, 4>& axes) {
    // Turned axes are the rotation times the unturned ones, so multiplying by the inverse of the
    // unturned ones leaves the rotation. Axes that have not been turned since they were loaded
    // give the identity, up to rounding.
    Mat3 r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float sum = 0.0f;
            for (int k = 1; k <= 3; ++k) sum += axes[k](i) * View.Cell1_Basis_Inverse(k, j);
            r(i, j) = sum;
        }
    return r;
}

enum class Axis { X, Y, Z };

Vec3 Turned(const Vec3& v, Axis axis, float angle) {
    switch (axis) {
        case Axis::X:
            return quarnel::Rotate_About_X(v, angle);
        case Axis::Y:
            return quarnel::Rotate_About_Y(v, angle);
        default:
            return quarnel::Rotate_About_Z(v, angle);
    }
}

// One turn of what the key state selects: the points with the axes of the reflections' frame
// (left button, Shift), the drawn cells (left button, Ctrl).
void Turn(int key_state, Axis axis, float angle) {
    // The plain left button selects both sets, so points and drawn cells turn together. Shift or
    // Ctrl turns one set against the other, which lets a cell be laid over the spots by hand. A
    // key state outside these three turns nothing.
    const bool points = key_state == Key_Left || key_state == Key_Left_Shift;
    const bool drawn = key_state == Key_Left || key_state == Key_Left_Ctrl;
    if (points) {
        const int n = Point_Count();
        // The turned position overwrites the stored one, so turns accumulate and the angle passed
        // in must be the increment since the last call, not the total of the drag.
        for (int i = 1; i <= n; ++i) {
            const Vec3 x = Turned(Vec3{{Points_3D.Coordinates(i, 1), Points_3D.Coordinates(i, 2),
                                        Points_3D.Coordinates(i, 3)}},
                                  axis, angle);
            for (int c = 1; c <= 3; ++c) Points_3D.Coordinates(i, c) = x(c);
        }
    }
    for (int c = 0; c < std::min(Input.Cell_Count, Max_Cells); ++c) {
        // A cell whose flag is off keeps both its sets of axes while the points turn.
        if (!View.Cell_Moves[c]) continue;
        for (int v = 0; v < 4; ++v) {
            if (points) View.Cell_Axes_Crystal[c][v] = Turned(View.Cell_Axes_Crystal[c][v], axis, angle);
            if (drawn) View.Cell_Axes_Plot[c][v] = Turned(View.Cell_Axes_Plot[c][v], axis, angle);
        }
    }
}

constexpr double Min_Spot_Radius = 3.0;  // pixels

// Scales the points and the drawn axes by the same factor so that they stay in register;
// Cell_Axes_Crystal is left alone. The product of the factors is kept in Zoom_3D, which sizes the
// spots and lets Unzoom_Cells divide the zoom out of the drawn axes again.
void Zoom(float f) {
    const int n = Point_Count();
    for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= 4; ++c) Points_3D.Coordinates(i, c) *= f;
    for (auto& cell : View.Cell_Axes_Plot)
        for (auto& v : cell)
            for (int c = 1; c <= 3; ++c) v(c) *= f;
    View.Zoom_3D *= f;
}

}  // namespace

void Create_View_Bitmap() {
    // A pane collapsed to nothing still gets a surface of one by one.
    const auto size = winkit::Drawing_Pane_Size();
    Surface.Resize(std::max(size.width, 1), std::max(size.height, 1));
    View.View_Bitmap = 1;
}

// Clears just the marker; the next Draw_Plot_3D finds it at 0 and sizes the surface afresh to the
// pane.
void Destroy_View_Bitmap() {
    View.View_Bitmap = 0;
}

void Draw_Plot_3D() {
    // A redraw that comes before the picture exists makes it first.
    if (View.View_Bitmap <= 0) Create_View_Bitmap();
    Surface.Clear_Area();
    Surface.Set_Colour(RGB(255, 255, 255));
    Surface.Set_Fill(true);
    if (View.Show_Observed) {
        const int n = Point_Count();
        // The starting values are the opposite extremes, so the first point replaces both. The
        // range is taken over all the counted points, including those skipped below, so hiding
        // some spots does not recolour the rest.
        float imin = std::numeric_limits<float>::max(), imax = -imin;
        for (int i = 1; i <= n; ++i) {
            imin = std::min(imin, Points_3D.Coordinates(i, 4));
            imax = std::max(imax, Points_3D.Coordinates(i, 4));
        }
        const float step = std::abs(imax - imin) / 20.0f;
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 1);
        // Row numbers are sorted instead of the rows, which keeps Coordinates and In_Limits
        // matched. Ascending z paints the largest z last and so on top; the stable sort keeps
        // spots of equal z in list order from one redraw to the next.
        std::stable_sort(order.begin(), order.end(), [](int a, int b) {
            return Points_3D.Coordinates(a, 3) < Points_3D.Coordinates(b, 3);
        });
        const double s = View.Plot_Scale;
        // The drawing units are pixels: a spot is a disc a few pixels across at the start, and
        // grows with the zoom as the distances between the spots do.
        const double radius = std::max(Min_Spot_Radius, 0.004 * s) * View.Zoom_3D;
        for (int i : order) {
            if (Points_3D.Coordinates(i, 5) < Input.D_Min) continue;
            if (!Points_3D.In_Limits(i)) continue;
            const float q = (Points_3D.Coordinates(i, 4) - imin) / step;
            // With intensities from 0 to 100 the step is 5: 52 gives 10.4 and level 10, 100 gives
            // level 20, and 0 is raised to level 1. When all intensities are equal the quotient is
            // 0/0, a NaN, which is sent to level 1. The inner clamp keeps huge values from
            // reaching the conversion to an integer.
            const int level = std::isnan(q) ? 1 : std::clamp(Nint(std::clamp(q, -1.0e6f, 1.0e6f)), 1, 20);
            Surface.Set_Colour(View.Intensity_Colours[level - 1]);
            Surface.Circle((View.Pan_X + Points_3D.Coordinates(i, 1)) * s,
                           (View.Pan_Y + Points_3D.Coordinates(i, 2)) * s, radius);
        }
        // Without points imin and imax still hold their starting extremes, which must not be
        // written on the key.
        if (n > 0) Plot_Intensity_Key(imin, imax);
    }
    Surface.Set_Fill(false);
    for (int c = 1; c <= std::min(Input.Cell_Count, Max_Cells); ++c) {
        // The axes of cell 1 are drawn even when its lattice is not; this call also brings
        // Plot_Rotation up to date.
        if (c == 1) Plot_System_3D(1);
        if (View.Cell_Plotted[c - 1]) Plot_Reccell_3D(c);
    }
    Show_Surface();
}

void Plot_System_3D(int cell) {
    const auto& axes = View.Cell_Axes_Plot[cell - 1];
    const double s = View.Plot_Scale;
    static const char* const names[] = {"a*", "b*", "c*"};
    Surface.Set_Alignment(winkit::Align_Left);
    Surface.Set_Font(101, 0, 0.012, 0.025);
    for (int a = 1; a <= 3; ++a) {
        Surface.Set_Colour(View.Cell_Colours[cell - 1][a - 1]);
        Line_3D(Vec3{}, axes[a]);
        // The name a little beyond the end of the axis.
        Surface.Text((View.Pan_X + 1.08 * axes[a](1)) * s, (View.Pan_Y + 1.08 * axes[a](2)) * s,
                     names[a - 1]);
    }
    // Recomputed at each drawing of the axes, so the matrix follows the turns made since. It is
    // read from cell 1 whatever cell was passed.
    Get_Rotcell();
}

void Plot_Intensity_Key(float imin, float imax) {
    // A column of the 20 intensity colours at the right edge, lowest at the bottom, with the
    // intensities its ends stand for.
    const auto u = Surface.Units();
    const double width = u[2] - u[0], height = u[3] - u[1];
    const double x1 = u[2] - 0.06 * width, x2 = u[2] - 0.04 * width;
    const double y1 = u[1] + 0.2 * height, y2 = u[3] - 0.2 * height;
    const double step = (y2 - y1) / 20;
    // The boxes are solid because Draw_Plot_3D calls this before it turns filling off. For units
    // from 0 to 1000 in height, the column runs from 200 to 800 in steps of 30, level 1 filling
    // 200 to 230.
    for (int level = 1; level <= 20; ++level) {
        Surface.Set_Colour(View.Intensity_Colours[level - 1]);
        Surface.Rectangle(x1, y1 + (level - 1) * step, x2, y1 + level * step);
    }
    char low[32], high[32];
    std::snprintf(low, sizeof low, "%.4g", static_cast<double>(imin));
    std::snprintf(high, sizeof high, "%.4g", static_cast<double>(imax));
    Surface.Set_Colour(RGB(255, 255, 255));
    Surface.Set_Alignment(winkit::Align_Right);
    Surface.Set_Font(101, 0, 0.012, 0.025);
    Surface.Text(x2, y2 + 0.02 * height, high);
    Surface.Text(x2, y1 - 0.045 * height, low);
    Surface.Text(x2, y2 + 0.06 * height, "Intensity");
    Surface.Set_Alignment(winkit::Align_Left);
}

// Each of the three passes draws the lines along one axis, from the first to the last index of its
// range, for each pair of the other two indices. Ranges of 0 to 1 on all three give 4 + 4 + 4
// lines, the edges of one cell; widening h to 0 to 2 gives 4 + 6 + 6.
void Plot_Reccell_3D(int cell) {
    const auto& axes = View.Cell_Axes_Plot[cell - 1];
    const auto& r = View.Cell_Ranges[cell - 1];
    const int h1 = r[0][0], h2 = r[0][1], k1 = r[1][0], k2 = r[1][1], l1 = r[2][0], l2 = r[2][1];
    const auto& colours = View.Cell_Colours[cell - 1];
    Surface.Set_Colour(colours[0]);
    for (int l = l1; l <= l2; ++l)
        for (int k = k1; k <= k2; ++k) Line_3D(Lattice_Point(axes, h1, k, l), Lattice_Point(axes, h2, k, l));
    Surface.Set_Colour(colours[1]);
    for (int l = l1; l <= l2; ++l)
        for (int h = h1; h <= h2; ++h) Line_3D(Lattice_Point(axes, h, k1, l), Lattice_Point(axes, h, k2, l));
    Surface.Set_Colour(colours[2]);
    for (int h = h1; h <= h2; ++h)
        for (int k = k1; k <= k2; ++k) Line_3D(Lattice_Point(axes, h, k, l1), Lattice_Point(axes, h, k, l2));
}

// Uses the axes that turn with the points, so a turn with Ctrl, which moves just the drawn cells,
// does not change this matrix.
void Get_Rotmat() {
    View.Rotation_Matrix = Orientation(View.Cell_Axes_Crystal[0]);
}

void Get_Rotcell() {
    View.Plot_Rotation = Orientation(View.Cell_Axes_Plot[0]);
}

// ---------------------------------------------------------------------------------------------
// The mouse

bool Reflection_Under_Pointer(double plot_x, double plot_y, IVec3& hkl) {
    const int n = std::min(Plane_Points.List.Count,
                           Plane_Points.XYZ.allocated() ? Plane_Points.XYZ.ubound(1) : 0);
    const double s = View.Plot_Scale;
    for (int r = 1; r <= n; ++r) {
        // The pointer must lie within 5 drawing units of the spot in both directions. The first
        // match in list order is taken, not the nearest: with spots at 100 and 106 and the pointer
        // at 104, the one listed earlier wins.
        if (std::abs(plot_x - Plane_Points.XYZ(r, 1) * s) > 5.0 ||
            std::abs(plot_y - Plane_Points.XYZ(r, 2) * s) > 5.0)
            continue;
        hkl = Plane_Points.List.Reflections(r).Hkl;
        const int v = View.View_Direction;
        // Layer_Step changes the layer number without touching the list, so the index along the
        // view is taken from Layer. In direction 3 with layer 2, a listed 1 3 0 is returned as 1 3
        // 2. A user zone axis has direction 4 and keeps the listed indices.
        if (v >= 1 && v <= 3) hkl(v) = View.Layer[v - 1];
        return true;
    }
    return false;
}

void Evento_Mousebutdown(int button, double plot_x, double plot_y, double pixel_x, double pixel_y) {
    if (button != 1 && button != 3) return;
    if (View.Mode_3D) {
        winkit::Enable_Pane_Tracking(true);
        View.Dragging = true;
        // The drag is measured from here; without this the first move would be taken from where
        // the previous drag ended and the view would jump.
        View.Last_Plot_X = plot_x, View.Last_Plot_Y = plot_y;
        View.Last_Pixel_X = pixel_x, View.Last_Pixel_Y = pixel_y;
    }
    if (View.Mode_2D && button == 1) {
        // A click that misses the spots clears the earlier pick, and the third button then plots
        // with zero indices.
        Picked_Hkl = IVec3{};
        IVec3 hkl;
        if (Reflection_Under_Pointer(plot_x, plot_y, hkl)) Picked_Hkl = hkl;
    }
    if (View.Mode_2D && button == 3) Plot_Contour(Picked_Hkl);
}

void Evento_Mousebutup() {
    if (View.Mode_3D) {
        // The plane view follows the pointer for the indices in the status bar.
        winkit::Enable_Pane_Tracking(false);
        View.Dragging = false;
    }
}

void Evento_Mousemove(int key_state, double plot_x, double plot_y, double pixel_x, double pixel_y) {
    if (View.Mode_3D) {
        if (!View.Dragging) return;
        const double dx = pixel_x - View.Last_Pixel_X, dy = pixel_y - View.Last_Pixel_Y;
        const auto size = winkit::Drawing_Pane_Size();
        const double w = std::max(size.width, 1), h = std::max(size.height, 1);
        // A drag across the whole pane makes an angle of 180: in a pane 800 pixels wide, 40 pixels
        // give 9.
        const float horizontal = static_cast<float>(180.0 / w * dx),
                    vertical = static_cast<float>(180.0 / h * dy);
        if (View.Mouse_Rotate_XY) {
            if (dx != 0 && View.Show_Observed) Turn(key_state, Axis::Y, horizontal);
            if (dy != 0 && View.Show_Observed) Turn(key_state, Axis::X, vertical);
        }
        if (View.Mouse_Rotate_Z && dx != 0 && View.Show_Observed) Turn(key_state, Axis::Z, horizontal);
        // Line_3D and the spots multiply the pan by the scale, so the shift is divided by it here
        // and the picture keeps up with the pointer: 50 units at a scale of 500 add 0.1.
        if (View.Mouse_Translate && View.Plot_Scale != 0.0f) {
            View.Pan_X += static_cast<float>((plot_x - View.Last_Plot_X) / View.Plot_Scale);
            View.Pan_Y += static_cast<float>((plot_y - View.Last_Plot_Y) / View.Plot_Scale);
        }
        // The sign of the vertical movement picks the factor, not its length, so the number of
        // move events sets the zoom. One step each way gives 1.1 × 0.9 = 0.99, not quite the
        // starting size.
        if (View.Mouse_Zoom && View.Show_Observed) Zoom(dy < 0 ? 1.1f : dy > 0 ? 0.9f : 1.0f);
        Draw_Plot_3D();
        // The turns and shifts are already in the stored values, so the next move must start from
        // this position; otherwise the earlier part of the drag would be applied again.
        View.Last_Pixel_X = pixel_x, View.Last_Pixel_Y = pixel_y;
        View.Last_Plot_X = plot_x, View.Last_Plot_Y = plot_y;
        return;
    }
    if (View.Mode_2D) {
        IVec3 hkl;
        if (Reflection_Under_Pointer(plot_x, plot_y, hkl)) {
            // Set on a hit alone, so between spots the last indices found stay in force.
            Cursor_Hkl = hkl;
            Write_HKL_Statusbar(hkl);
        }
    }
}

}  // namespace lucerno
