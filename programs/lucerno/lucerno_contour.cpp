// lucerno's intensity map around a reflection: the measured points within half a lattice unit
// of it in the plotted layer, gridded on 50 by 50 and drawn in a child window of their own as
// contour lines in ten levels, or as a surface in seven colour bands seen from the elevation and
// azimuth that a drag in that window sets.
#include <algorithm>
#include <cmath>

#include "lucerno.h"
#include "numerics/runtime_format.h"
#include "winkit/winkit_picture_window.h"

namespace lucerno {

namespace rt = quarnel::runtime;

namespace {

// The number is formatted right-aligned in five columns and its leading blanks are cut, so 12
// gives "12" and -3 gives "-3". The npos test covers a text of blanks alone, where substr would
// throw.
std::string Index_Text(int i) {
    const std::string t = rt::Format_Text("(i5)", i);
    const auto a = t.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a);
}

// Receives the window's mouse events with the position as fractions of its size, turns them into
// pixels and hands them to the Contour_Mouse functions. Other kinds of event are ignored.
void Contour_Window_Event(winkit::Pane_Event kind, double fx, double fy) {
    // Plot units of the window: its pixels from the bottom left corner.
    const auto size = winkit::Picture_Window_Size(View.Contour_Handle);
    const double x = fx * size.width, y = fy * size.height;
    switch (kind) {
        case winkit::Pane_Event::Left_Press:
            Contour_Mouse_Down(x, y);
            break;
        case winkit::Pane_Event::Left_Release:
            Contour_Mouse_Up();
            break;
        case winkit::Pane_Event::Mouse_Move:
            Contour_Mouse_Move(x, y);
            break;
        default:
            break;
    }
}

// Marching squares on one cell of the grid for one level: the segments where the level
// crosses the cell's edges.
void Cell_Segments(double x0, double y0, double dx, double dy, const std::array<float, 4>& z,
                   float level) {
    // Corners counter-clockwise from the bottom left; edges between them.
    const double cx[4] = {x0, x0 + dx, x0 + dx, x0}, cy[4] = {y0, y0, y0 + dy, y0 + dy};
    std::array<double, 8> p{};
    int n = 0;
    for (int e = 0; e < 4 && n < 8; ++e) {
        const int a = e, b = (e + 1) % 4;
        // An edge counts as crossed when just one of its ends lies below the level; a corner equal
        // to the level counts as above. The two ends then differ, so the division that follows
        // cannot be by zero.
        if ((z[a] < level) == (z[b] < level)) continue;
        // Linear interpolation along the edge: corners of 2 and 6 with level 3 give t = 0.25, a
        // quarter of the way from a to b.
        const double t = (level - z[a]) / (z[b] - z[a]);
        p[n++] = cx[a] + t * (cx[b] - cx[a]);
        p[n++] = cy[a] + t * (cy[b] - cy[a]);
    }
    // Going round the four corners gives 0, 2 or 4 crossings, so n is 0, 4 or 8. With four, the
    // saddle case, the crossings are joined in edge order: bottom with right, then top with left.
    if (n >= 4) Contour_Surface.Line(p[0], p[1], p[2], p[3]);
    if (n == 8) Contour_Surface.Line(p[4], p[5], p[6], p[7]);
}

void Draw_Contours(const Contour_Map& m) {
    Contour_Surface.Set_Area(0.05, 0.05, 0.95, 0.95);
    Contour_Surface.Set_Units(m.X_Min, m.Y_Min, m.X_Max, m.Y_Max);
    // 50 nodes span 49 intervals, hence the division by Contour_Grid - 1.
    const double dx = (m.X_Max - m.X_Min) / (Contour_Grid - 1),
                 dy = (m.Y_Max - m.Y_Min) / (Contour_Grid - 1);
    for (int k = 1; k <= 10; ++k) {
        // The levels cut the height range into 11 equal parts, so neither the minimum nor the
        // maximum is itself a level: heights from 0 to 110 give 10, 20 and so on up to 100.
        const float level = m.Z_Min + k * (m.Z_Max - m.Z_Min) / 11.0f;
        Contour_Surface.Set_Colour(k <= 5 ? RGB(0, 0, 255) : RGB(0, 255, 0));
        for (int i = 0; i + 1 < Contour_Grid; ++i)
            for (int j = 0; j + 1 < Contour_Grid; ++j) {
                const std::array<float, 4> z{m.Grid[i][j], m.Grid[i + 1][j], m.Grid[i + 1][j + 1],
                                             m.Grid[i][j + 1]};
                // A missing corner holds a large negative number, which would produce false
                // crossings at every level, so the whole cell is left out.
                if (std::any_of(z.begin(), z.end(), [](float v) { return v <= Contour_Missing; }))
                    continue;
                Cell_Segments(m.X_Min + i * dx, m.Y_Min + j * dy, dx, dy, z, level);
            }
    }
}

// The surface as a mesh of lines in seven colour bands of height, far lines first.
void Draw_Surface(const Contour_Map& m) {
    Contour_Surface.Set_Area(0.05, 0.05, 0.95, 0.95);
    Contour_Surface.Set_Units(-1.5, -1.5, 1.5, 1.5);
    const int bands[7] = {RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),   RGB(0, 0, 255),
                          RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 255)};
    const double az = View.Contour_Azimuth * M_PI / 180, el = View.Contour_Elevation * M_PI / 180;
    // A flat map would give a zero range; with 1 instead, all heights become 0 and every line
    // falls in the first band.
    const double zr = m.Z_Max > m.Z_Min ? m.Z_Max - m.Z_Min : 1.0;
    struct P {
        double x, y, depth;
        float z;
        bool ok;
    };
    std::vector<P> p(Contour_Grid * Contour_Grid);
    for (int i = 0; i < Contour_Grid; ++i)
        for (int j = 0; j < Contour_Grid; ++j) {
            const float v = m.Grid[i][j];
            const double u = 2.0 * i / (Contour_Grid - 1) - 1, w = 2.0 * j / (Contour_Grid - 1) - 1;
            // Heights are scaled to 0..1. A missing node gets height 0 merely to keep its
            // coordinates finite for the sort; its ok flag keeps its lines from being drawn.
            const double h = v <= Contour_Missing ? 0.0 : (v - m.Z_Min) / zr;
            // The node is first turned about the vertical axis by the azimuth, then tilted by the
            // elevation. At elevation 0 the surface is seen edge-on: the plotted y is the height
            // alone and b is the depth.
            const double a = u * std::cos(az) - w * std::sin(az), b = u * std::sin(az) + w * std::cos(az);
            p[i * Contour_Grid + j] = {a, b * std::sin(el) + h * std::cos(el), b * std::cos(el) - h * std::sin(el),
                                       v, v > Contour_Missing};
        }
    struct Segment {
        int a, b;
        double depth;
    };
    std::vector<Segment> s;
    for (int i = 0; i < Contour_Grid; ++i)
        for (int j = 0; j < Contour_Grid; ++j) {
            const int a = i * Contour_Grid + j;
            // Linking a node just to its next neighbour in each direction makes every mesh line
            // once: 2 x 50 x 49 = 4900 segments.
            if (i + 1 < Contour_Grid) s.push_back({a, a + Contour_Grid, 0});
            if (j + 1 < Contour_Grid) s.push_back({a, a + 1, 0});
        }
    for (auto& e : s) e.depth = p[e.a].depth + p[e.b].depth;
    // The summed depth of both ends orders the lines as their mean would. Larger is farther, so
    // nearer lines are painted later and cover those behind.
    std::sort(s.begin(), s.end(), [](const Segment& x, const Segment& y) { return x.depth > y.depth; });
    for (const auto& e : s) {
        if (!p[e.a].ok || !p[e.b].ok) continue;
        const double f = ((p[e.a].z + p[e.b].z) / 2 - m.Z_Min) / zr;
        // The mean height of the two ends picks the band: 0.5 gives int(3.5) = 3, and the top
        // value 1 gives 7, which the clamp brings back to 6.
        Contour_Surface.Set_Colour(bands[std::clamp(int(f * 7), 0, 6)]);
        Contour_Surface.Line(p[e.a].x, p[e.a].y, p[e.b].x, p[e.b].y);
    }
}

}  // namespace

int Collect_Contour_Points(const IVec3& hkl, int view, Contour_Map& m) {
    m.X.fill(0.0f), m.Y.fill(0.0f), m.Z.fill(0.0f);
    m.Count = 0;
    // A user zone axis (view 4) has no single fixed index, so it yields no points; the count is
    // already cleared by then.
    if (view < 1 || view > 3) return 0;
    // The two free indices and the fixed one of the view.
    const int fixed = view - 1, u = view == 1 ? 1 : 0, v = view == 3 ? 1 : 2;
    // The count is held to the table's size. Points and hkl are indexed from 1, while Values is
    // indexed from 0, hence the + 1 in the tests below.
    const int n = std::min(Input.Point_Count, Input.Points.size());
    for (int i = 1; i <= n; ++i) {
        const auto& p = Input.Points(i).Values;
        if (std::abs(p[u] - hkl(u + 1)) > 0.5f || std::abs(p[v] - hkl(v + 1)) > 0.5f ||
            std::abs(p[fixed] - hkl(fixed + 1)) > 0.05f)
            continue;
        if (m.Count == Contour_Max_Points) break;
        m.X[m.Count] = p[u], m.Y[m.Count] = p[v], m.Z[m.Count] = p[6];
        ++m.Count;
    }
    return m.Count;
}

// Expects Count and the points from Collect_Contour_Points, then fills in the limits, steps and
// nodes. Without points the map is reset, so no limits of an earlier reflection survive.
void Grid_Contour_Points(Contour_Map& m) {
    const int n = m.Count;
    if (n == 0) {
        m = Contour_Map{};
        return;
    }
    // The extremes are taken over the first n entries alone, as the zeros filling the rest would
    // distort them.
    m.X_Min = *std::min_element(m.X.begin(), m.X.begin() + n);
    m.X_Max = *std::max_element(m.X.begin(), m.X.begin() + n);
    m.Y_Min = *std::min_element(m.Y.begin(), m.Y.begin() + n);
    m.Y_Max = *std::max_element(m.Y.begin(), m.Y.begin() + n);
    m.Z_Min = *std::min_element(m.Z.begin(), m.Z.begin() + n);
    m.Z_Max = *std::max_element(m.Z.begin(), m.Z.begin() + n);
    // Collected points span at most 1 in each index, a twentieth of which is 0.05, so for them the
    // lower bound of 0.2 is the step in force.
    m.X_Step = std::max(0.2f, (m.X_Max - m.X_Min) / 20.0f);
    m.Y_Step = std::max(0.2f, (m.Y_Max - m.Y_Min) / 20.0f);
    // Each node takes the inverse-distance mean (fourth power, so that the nearest points
    // lead) of the points within one step of it; a node with none is missing.
    for (int i = 0; i < Contour_Grid; ++i)
        for (int j = 0; j < Contour_Grid; ++j) {
            const double x = m.X_Min + (m.X_Max - m.X_Min) * i / (Contour_Grid - 1),
                         y = m.Y_Min + (m.Y_Max - m.Y_Min) * j / (Contour_Grid - 1);
            double sw = 0, sz = 0;
            bool exact = false;
            for (int k = 0; k < n && !exact; ++k) {
                const double ex = (m.X[k] - x) / m.X_Step, ey = (m.Y[k] - y) / m.Y_Step;
                if (std::abs(ex) > 1 || std::abs(ey) > 1) continue;
                const double d2 = ex * ex + ey * ey;
                // A point practically on the node gives the node its own value and ends the
                // search, which also avoids dividing by zero in the weight.
                if (d2 < 1e-12) {
                    sz = m.Z[k], sw = 1, exact = true;
                    continue;
                }
                // Distances are in steps: points at 0.5 and 1 step weigh 16 and 1, so intensities
                // of 100 and 15 average to 1615 / 17 = 95.
                const double wgt = 1.0 / (d2 * d2);
                sw += wgt, sz += wgt * m.Z[k];
            }
            m.Grid[i][j] = sw > 0 ? static_cast<float>(sz / sw) : Contour_Missing;
        }
}

void Plot_Contour(const IVec3& hkl, int kind) {
    if (View.Contour_Handle < 0 || !winkit::Picture_Window_Open(View.Contour_Handle))
        View.Contour_Handle = winkit::Open_Picture_Window("", 400, 400, Contour_Window_Event);
    if (View.Contour_Handle <= 0) return;
    Contour_Surface.Resize(400, 400);
    Contour_Surface.Fill_Surface(RGB(0, 0, 0));
    winkit::Set_Picture_Window_Title(View.Contour_Handle, "HKL " + Index_Text(hkl(1)) + "  " +
                                                              Index_Text(hkl(2)) + "  " +
                                                              Index_Text(hkl(3)));
    // The shared map is collected afresh at each call, and gridding must follow, since it sets the
    // limits tested below.
    Collect_Contour_Points(hkl, View.View_Direction, Contour);
    Grid_Contour_Points(Contour);
    // No points, or points along one line only: the window stays empty.
    if (Contour.Count > 0 && Contour.X_Max > Contour.X_Min && Contour.Y_Max > Contour.Y_Min) {
        // A surface may be flat, but contours need a height range, as otherwise all ten levels
        // would coincide.
        if (kind == 1)
            Draw_Surface(Contour);
        else if (Contour.Z_Max > Contour.Z_Min)
            Draw_Contours(Contour);
    }
    // Shown even when nothing was drawn, so that the black picture replaces the previous one.
    winkit::Show_In_Picture_Window(View.Contour_Handle, Contour_Surface);
}

void Contour_Mouse_Down(double plot_x, double plot_y) {
    View.Contour_Dragging = true;
    View.Last_Plot_X = plot_x, View.Last_Plot_Y = plot_y;
}

void Contour_Mouse_Up() {
    View.Contour_Dragging = false;
}

void Contour_Mouse_Move(double plot_x, double plot_y) {
    if (!View.Contour_Dragging) return;
    View.Contour_Azimuth += plot_x - View.Last_Plot_X > 0 ? 2.0f : -2.0f;
    // fmod keeps the sign, so the azimuth stays between -360 and 360, exclusive, however long the
    // drag.
    View.Contour_Azimuth = std::fmod(View.Contour_Azimuth, 360.0f);
    View.Contour_Elevation += plot_y - View.Last_Plot_Y > 0 ? 2.0f : -2.0f;
    View.Contour_Elevation = std::clamp(View.Contour_Elevation, 0.0f, 45.0f);
    View.Last_Plot_X = plot_x, View.Last_Plot_Y = plot_y;
    // Each move collects, grids and draws again as a surface, so dragging on a contour map turns
    // it into the surface view. The reflection used is the one shown in the status bar.
    Plot_Contour(Cursor_Hkl, 1);
}

}  // namespace lucerno
