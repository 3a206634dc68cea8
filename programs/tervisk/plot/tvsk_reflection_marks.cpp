/*
 * Keeps a second picture, a copy of the graph's own, and draws temporary marks on it, so the graph
 * picture itself stays unmarked. Refresh_Graph creates the copy, overwrites it with the graph and
 * adds the overlay of the calculation mode; until then the drawing functions find no picture and
 * return. overlay() hands the copy out with the plot's frame and units set, and show() puts it in
 * the window. Reflection marks and labels are added to what the copy holds, while vertical lines
 * and segments refresh it first. Calc_Focus_YRange draws nothing and sets intensity limits and
 * tick positions in Graph().
 */
#include "plot/tvsk_reflection_marks.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/tvsk_preferences.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_hklgen.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit.h"

namespace tervisk {

namespace {

// Null until Refresh_Graph allocates it, which is why the drawing functions go through overlay()
// and test its result.
std::unique_ptr<winkit::Graphics_Surface>& window_picture() {
    static std::unique_ptr<winkit::Graphics_Surface> p;
    return p;
}

// The overlay picture on the plot's frame and data units; none without a graph picture.
winkit::Graphics_Surface* overlay() {
    auto& w = window_picture();
    if (!w) return nullptr;
    const Graph_State& g = Graph();
    // Set again on each call because the plot limits may have changed, and because
    // Draw_Vertical_Lines and Draw_Overlay_Segments leave the Last_ limits on the picture.
    w->Set_Plot_Area(g.Plot_Area[0], g.Plot_Area[1], g.Plot_Area[2], g.Plot_Area[3]);
    w->Set_Data_Units(g.Plot_Xmin, g.Plot_Xmax, g.Plot_Ymin, g.Plot_Ymax);
    return w.get();
}

void show() {
    if (winkit::Main_Window_Open() && window_picture()) window_picture()->Show_In_Drawing_Pane();
}

// A filled ellipse about (x, y) in data units: the horizontal half-axis r in abscissa units,
// the vertical one 0.75 of it on the screen.
void Filled_Ellipse(winkit::Graphics_Surface& p, double x, double y, double r, int colour) {
    double ux = 0, uy = 0, ex = 0, ey = 0;
    p.Data_To_Units(x, y, ux, uy);
    p.Data_To_Units(x + r, y, ex, ey);
    const double rx = std::fabs(ex - ux);
    // Drawing units are not square on the screen: the vertical half-axis is scaled so that
    // the pixels keep the ratio.
    const double px = p.Width() / p.Units_Width(), py = p.Height() / p.Units_Height();
    // rx * px is the horizontal half-axis in pixels; three quarters of that, divided by py, is the
    // vertical one in units. With 1.2 pixels per unit across and 0.8 up, rx = 10 is 12 pixels and
    // ry is 11.25 units, or 9 pixels.
    const double ry = 0.75 * rx * px / py;
    constexpr int n = 24;
    double cx[n], cy[n];
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / n;
        cx[i] = ux + rx * std::cos(a);
        cy[i] = uy + ry * std::sin(a);
    }
    p.Fill_Polygon(cx, cy, n, colour, -1);
}

// The larger olive ellipse has to go first: the blue one then covers its middle and leaves a thin
// rim.
void Fit_Marker(winkit::Graphics_Surface& p, double x, double y, double r) {
    Filled_Ellipse(p, x, y, 1.2 * r, RGB(128, 128, 0));
    Filled_Ellipse(p, x, y, r, RGB(0, 0, 200));
}

// The clicks of profile fitting: the range ends, the background nodes joined, and each picked
// peak dropped to the line through the range ends, with its half-width bar when estimated.
void Fitting_Overlay(winkit::Graphics_Surface& p) {
    const Graph_State& g = Graph();
    const Fitting_Tables& t = Fitting();
    const Profile_Store& s = Store();
    const double r = (g.Plot_Xmax - g.Plot_Xmin) * 0.003;
    // The range ends gate the rest: without the low end nothing is drawn, and without the high end
    // just the low marker, since the line the peaks drop to needs both.
    if (!t.Fit_Range_Low_Set) return;
    Fit_Marker(p, t.Fit_Range_Low_X, t.Fit_Range_Low_Y, r);
    if (!t.Fit_Range_High_Set) return;
    Fit_Marker(p, t.Fit_Range_High_X, t.Fit_Range_High_Y, r);
    const int nb = std::min(s.N_Background_Points, Max_Table_Entries);
    for (int i = 1; i <= nb; ++i) {
        const auto& b = t.Background_Points[static_cast<std::size_t>(i)];
        Fit_Marker(p, b.Position, b.Value, r);
    }
    for (int i = 1; i < nb; ++i) {
        const auto& a = t.Background_Points[static_cast<std::size_t>(i)];
        const auto& b = t.Background_Points[static_cast<std::size_t>(i + 1)];
        p.Segment(a.Position, a.Value, b.Position, b.Value, RGB(0, 0, 200), 1);
    }
    // Range ends at one abscissa leave a level line at the lower end's height.
    const float dx = t.Fit_Range_High_X - t.Fit_Range_Low_X;
    const float slope = dx != 0.0f ? (t.Fit_Range_High_Y - t.Fit_Range_Low_Y) / dx : 0.0f;
    // Ends at (10, 100) and (20, 200) give slope 10 and c = 0, so a peak picked at 15 is dropped
    // to height 150.
    const float c = t.Fit_Range_Low_Y - t.Fit_Range_Low_X * slope;
    for (int i = 1; i <= Max_Table_Entries; ++i) {
        const Fit_Peak_Record& k = t.Fit_Peaks[static_cast<std::size_t>(i)];
        // The first entry not pointed ends the list, so picked peaks have to fill the table from
        // entry 1 without gaps.
        if (!k.Pointed) break;
        Fit_Marker(p, k.Position, k.Intensity, r);
        p.Segment(k.Position, k.Intensity, k.Position, slope * k.Position + c, RGB(0, 0, 255), 1);
        if (!k.Width_Marked) continue;
        // Alpha_Shift and Beta_Shift serve here as abscissa and height of the marked half-width
        // point. The other end is its mirror image about the peak: a peak at 30.0 marked at 29.8
        // gives 30.2.
        const double other = 2.0 * k.Position - k.Alpha_Shift;
        Fit_Marker(p, k.Alpha_Shift, k.Beta_Shift, r);
        Fit_Marker(p, other, k.Beta_Shift, r);
        p.Segment(k.Alpha_Shift, k.Beta_Shift, other, k.Beta_Shift, RGB(0, 0, 255), 1);
    }
}

// What the clicks of the calculation sub-mode have set, over the plot.
void Calculation_Overlay(winkit::Graphics_Surface& p) {
    const Graph_State& g = Graph();
    const Profile_Store& s = Store();
    const Fitting_Tables& t = Fitting();
    switch (g.CalcMode) {
        case 1:
            // Once a fit result is available, the clicks are no longer drawn.
            if (!t.Fit_Result_Available) Fitting_Overlay(p);
            break;
        case 2:
            for (int i = 1; i <= std::min(s.N_Selected_Peaks, Max_Table_Entries); ++i) {
                const Selected_Peak& k = t.Selected_Peaks[static_cast<std::size_t>(i)];
                p.Segment(k.Peak_Position, g.Plot_Ymin, k.Peak_Position, k.Peak_Intensity,
                          RGB(0, 0, 0), 2);
            }
            break;
        case 3: {
            const int n = std::min(s.N_Background_Points, Max_Table_Entries);
            // A single node is not shown. From two on, the segments come first and the markers
            // after, so that the markers lie on top.
            if (n <= 1) break;
            const double r = (g.Plot_Xmax - g.Plot_Xmin) * 0.005;
            for (int i = 2; i <= n; ++i) {
                const auto& a = t.Background_Points[static_cast<std::size_t>(i)];
                const auto& b = t.Background_Points[static_cast<std::size_t>(i - 1)];
                p.Segment(a.Position, a.Value, b.Position, b.Value, RGB(0, 0, 255), 2);
            }
            for (int i = 1; i <= n; ++i) {
                const auto& b = t.Background_Points[static_cast<std::size_t>(i)];
                Fit_Marker(p, b.Position, b.Value, r);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

const winkit::Graphics_Surface* Window_Picture() {
    return window_picture().get();
}

void Refresh_Graph() {
    const Graph_State& g = Graph();
    if (!g.Graph_Bitmap) return;
    auto& w = window_picture();
    // The 1 by 1 size is just a start; the content comes from Copy_From below, which on each
    // refresh also replaces the overlays drawn before.
    if (!w) w = std::make_unique<winkit::Graphics_Surface>(1, 1, g.Units_XMax, g.Units_YMax);
    w->Copy_From(*g.Graph_Bitmap);
    const Profile_Store& s = Store();
    if (quarnel::Trimmed(g.Graph_Mode) == "calculation") Calculation_Overlay(*overlay());
    // Tested apart from Graph_Mode: with CalcMode 4 the generated reflections are marked in
    // whatever mode the graph is.
    if (g.CalcMode == 4 && s.HKLGen_Count > 0) {
        winkit::Graphics_Surface& p = *overlay();
        const auto& r = HKLGen().HKLGen_Refl;
        const int n = std::min<int>(s.HKLGen_Count, static_cast<int>(r.size()));
        for (int i = 0; i < n; ++i)
            p.Segment(r[static_cast<std::size_t>(i)].Position, g.Plot_Ymin,
                      r[static_cast<std::size_t>(i)].Position, r[static_cast<std::size_t>(i)].Height,
                      RGB(0, 128, 0), 1);
    }
    show();
}

// Adds to the picture as it stands, without a refresh, so earlier highlights stay until the next
// Refresh_Graph.
void Draw_PRF_Refl_Marks(int n, const std::vector<int>& refl) {
    if (n <= 0) return;
    winkit::Graphics_Surface* p = overlay();
    const Profile_Store& s = Store();
    const int k = s.ProfilePRFactive;
    if (!p || k < 1) return;
    const Profile_Extras& e = s.Extras[k];
    if (!e.refl_pos || !e.refl_phase) return;
    const Graph_State& g = Graph();
    for (int i = 0; i < n && i < static_cast<int>(refl.size()); ++i) {
        const int r = refl[static_cast<std::size_t>(i)];
        if (r < 1 || r > e.refl_pos->extent()) continue;
        // The phase selects the tick row, so it is clamped to the valid rows: a phase of 0 is
        // drawn in row 1.
        const auto f = static_cast<std::size_t>(std::clamp((*e.refl_phase)(r), 1, Max_Prf_Phases));
        const float a = (*e.refl_pos)(r);
        p->Segment(a, g.Refl_Band_Base + g.Tick_Top[f], a, g.Refl_Band_Base + g.Tick_Bottom[f],
                   RGB(255, 0, 0), 3);
    }
    show();
}

void Draw_HKLGen_Refl_Marks(int n, const std::vector<int>& refl) {
    if (n <= 0) return;
    winkit::Graphics_Surface* p = overlay();
    if (!p) return;
    const Graph_State& g = Graph();
    const auto& list = HKLGen().HKLGen_Refl;
    for (int i = 0; i < n && i < static_cast<int>(refl.size()); ++i) {
        const int r = refl[static_cast<std::size_t>(i)];
        if (r < 1 || r > static_cast<int>(list.size())) continue;
        // The indices count from 1 but this list is a vector from 0, hence r - 1.
        const HKLGen_Reflection& h = list[static_cast<std::size_t>(r - 1)];
        p->Segment(h.Position, g.Plot_Ymin, h.Position, h.Height, RGB(255, 0, 255), 3);
    }
    show();
}

void Draw_Refl_Labels(float x, float y, int n, int w, const std::vector<std::string>& labels) {
    if (n <= 0) return;
    winkit::Graphics_Surface* p = overlay();
    if (!p) return;
    const Graph_State& g = Graph();
    const auto& a = g.Plot_Area;
    const double ux = g.Units_XMax - g.Units_XMin, uy = g.Units_YMax - g.Units_YMin;
    // A range of zero width is replaced by 1 to keep the divisions below defined.
    const double dx = g.Plot_Xmax != g.Plot_Xmin ? g.Plot_Xmax - g.Plot_Xmin : 1.0;
    const double dy = g.Plot_Ymax != g.Plot_Ymin ? g.Plot_Ymax - g.Plot_Ymin : 1.0;
    // Data are turned into drawing units by hand, since box and text are placed in units. With the
    // area from 0.1 to 0.9, 1000 units and x halfway along the range, gx = (0.1 + 0.5 * 0.8) *
    // 1000 = 500.
    const double gx = (a[0] + (x - g.Plot_Xmin) / dx * (a[2] - a[0])) * ux;
    const double gy = (a[1] + (y - g.Plot_Ymin) / dy * (a[3] - a[1])) * uy;
    const double gx2 = gx + 6.0 * w, gy2 = gy + 20.0 * n;
    p->Fill_Rectangle(gx, gy, gx2, gy2, RGB(220, 220, 220));
    p->Units_Line(gx, gy, gx2, gy, RGB(0, 0, 0), 1);
    p->Units_Line(gx2, gy, gx2, gy2, RGB(0, 0, 0), 1);
    p->Units_Line(gx, gy, gx, gy2, RGB(255, 255, 255), 1);
    p->Units_Line(gx, gy2, gx2, gy2, RGB(255, 255, 255), 1);
    winkit::Text_Look l;
    l.colour = 0;
    l.font = 1;
    l.style = 1;
    l.size = 7;
    l.justify = 'L';
    // Each label sits at the middle of its 20-unit line: the first at gy + 10, the second at gy +
    // 30. The shorter of n and the list ends the loop.
    for (int i = 1; i <= n && i <= static_cast<int>(labels.size()); ++i)
        p->Text(quarnel::Trimmed(labels[static_cast<std::size_t>(i - 1)]), gx + 3.0,
                gy + 20.0 * (i - 0.5), l);
    show();
}

void Draw_Vertical_Lines(const std::vector<float>& x, const std::vector<int>& colours) {
    // The refresh wipes the lines of the previous call, so empty lists simply clear them.
    Refresh_Graph();
    winkit::Graphics_Surface* p = overlay();
    if (!p) return;
    const Graph_State& g = Graph();
    // Has to follow overlay(), which sets the Plot_ limits; the lines are placed by the Last_
    // limits instead.
    p->Set_Data_Units(g.Last_Xmin, g.Last_Xmax, g.Last_Ymin, g.Last_Ymax);
    for (std::size_t k = 0; k < x.size() && k < colours.size(); ++k)
        p->Segment(x[k], g.Last_Ymin, x[k], g.Last_Ymax, colours[k], 1);
    show();
}

void Draw_Overlay_Segments(const std::vector<std::array<float, 4>>& segments, int colour) {
    Refresh_Graph();
    winkit::Graphics_Surface* p = overlay();
    if (!p) return;
    const Graph_State& g = Graph();
    p->Set_Data_Units(g.Last_Xmin, g.Last_Xmax, g.Last_Ymin, g.Last_Ymax);
    for (const auto& s : segments) p->Segment(s[0], s[1], s[2], s[3], colour, 1);
    show();
}

void Calc_Focus_YRange() {
    Graph_State& g = Graph();
    const Profile_Store& s = Store();
    // The search starts with the limits crossed over. If no point lies strictly inside the window,
    // lo stays at or above hi and the function returns below with the old range kept; a level
    // stretch does the same.
    float lo = g.Ymax_All, hi = g.Ymin_All;
    for (int i = 1; i <= s.nperfiles; ++i) {
        const auto& p = s.Profiles[i];
        const int n = std::min({p.npts, p.x.extent(), p.y.extent()});
        for (int j = 1; j <= n; ++j)
            if (g.Plot_Xmin < p.x(j) && p.x(j) < g.Plot_Xmax) {
                lo = std::min(lo, p.y(j));
                hi = std::max(hi, p.y(j));
            }
    }
    if (lo >= hi) return;
    const float e = 0.05f * (hi - lo);
    g.Plot_Ymax = hi + e;
    const float low = lo - e;
    if (!s.PRF_Loaded) {
        g.Plot_Ymin = low;
        return;
    }
    const float r = g.Plot_Ymax - low;
    // With intensities 0 to 100 the margin e is 5, low is -5 and r is 110, so the band is 15.4
    // high, its base lies at -20.4 and Ymin_PRF at -27.
    const float b = 0.14f * r;
    g.Refl_Band_Base = low - b;
    g.Ymin_PRF = low - 0.2f * r;
    if (g.PRF_Nphases > 0) {
        g.Tick_Step = b / static_cast<float>(8 * g.PRF_Nphases + 20);
        for (int f = 1; f <= g.PRF_Nphases; ++f) {
            // Ticks are 7 steps tall with 1 step between rows, as offsets from Refl_Band_Base. For
            // one phase and b = 15.4 the step is 15.4 / 28 = 0.55, the top 9.9 and the bottom
            // 6.05.
            g.Tick_Top[static_cast<std::size_t>(f)] = b - static_cast<float>(8 * (f - 1) + 10) * g.Tick_Step;
            g.Tick_Bottom[static_cast<std::size_t>(f)] = b - static_cast<float>(8 * (f - 1) + 17) * g.Tick_Step;
        }
    }
    if (s.Show_Difference)
        g.Plot_Ymin = g.Ymin_PRF;
    else if (s.Show_Reflections)
        // Without phases there is no tick row: the band's base is the bottom.
        g.Plot_Ymin = g.PRF_Nphases > 0
                          ? g.Refl_Band_Base + g.Tick_Bottom[static_cast<std::size_t>(g.PRF_Nphases)]
                          : g.Refl_Band_Base;
    else
        g.Plot_Ymin = low;
}

}  // namespace tervisk
