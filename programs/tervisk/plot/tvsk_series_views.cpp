/*
 * Draws the loaded patterns as a series in three ways: stacked curves in perspective, a shaded
 * surface, and a contour map. The curves are read straight from the profile store, while surface
 * and map need the common grid that Build_Pattern_Grid fills after checking that the patterns
 * share their abscissae. Series_View_Command builds the grid if needed, switches the mode and
 * plots; Redraw_Series_View repeats a plot from the remembered angles, limits and grid. Each plot
 * replaces the graph picture, fills the shared Series_View_Record with what it drew, and ends by
 * showing the picture.
 */
#include "plot/tvsk_series_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>

#include "base/tvsk_preferences.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit.h"

namespace tervisk {

// One grid serves both the surface and the contour map, so building it for one view replaces what
// the other would redraw from.
Pattern_Grid& Grid() {
    static Pattern_Grid g;
    return g;
}

Series_View_State& Series_Views() {
    static Series_View_State s;
    return s;
}

namespace {

Series_View_Record& record() {
    static Series_View_Record r;
    return r;
}

// Brings the text to exactly n characters: shorter text gets blanks, longer text is cut.
std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace

const Series_View_Record& Last_Series_View() { return record(); }

// Fills Grid() with patterns first to last inside the open interval xlow to xhigh. The checks come
// before the first write to the grid, so a refused request leaves the previous grid intact and
// gives its reason in message.
void Build_Pattern_Grid(float xlow, float xhigh, int first, int last, bool& failed,
                        std::string& message) {
    // Set at the start and cleared in the last statement, so each early return reports failure.
    failed = true;
    const Profile_Store& s = Store();
    const std::string space(quarnel::Trimmed(XSpace().xspace));
    if (space != "2theta" && space != "TOF" && space != "mono") {
        message = "Graphic type not permitted in present xspace";
        return;
    }
    const int n_loaded = s.nperfiles;
    // Comparing neighbours is enough to show that the sizes agree throughout. The test covers the
    // loaded patterns as a whole, not just first to last.
    for (int k = 1; k < n_loaded; ++k)
        if (s.Profiles[k].x.extent() != s.Profiles[k + 1].x.extent()) {
            message = "X Size mismatch data";
            return;
        }
    if (n_loaded >= 2 && s.Profiles[1].x.extent() > 0) {
        const int d = s.Profiles[1].x.extent();
        for (int k = 1; k < n_loaded; ++k) {
            const auto& a = s.Profiles[k].x;
            const auto& b = s.Profiles[k + 1].x;
            for (int e = 1; e <= d; ++e)
                if (!(a(e) == b(e))) {  // a NaN is unequal to everything
                    message = "X-values of different patterns are not equal ";
                    return;
                }
        }
    }
    const auto& p1 = s.Profiles[1];
    const int n = std::min(p1.npts, p1.x.extent());
    int i1 = 0, i2 = 0;
    if (n >= 1) {
        // Both limits are exclusive. For x = 10, 11, ... 40 with xlow 15 and xhigh 30, i1 is 7 (x
        // = 16), i2 is 20 (x = 29) and nx is 14. If no point passes a limit, the index falls back
        // to the far end and the width test below refuses the request.
        i1 = n;
        for (int i = 1; i <= n; ++i)
            if (p1.x(i) > xlow) {
                i1 = i;
                break;
            }
        i2 = 1;
        for (int i = n; i >= 1; --i)
            if (p1.x(i) < xhigh) {
                i2 = i;
                break;
            }
    }
    const int ny = last - first + 1;
    if (ny < 4) {
        message = "Data points along Y < 4";
        return;
    }
    const int nx = i2 - i1 + 1;
    if (nx < 10) {
        message = "Data points along X < 10";
        return;
    }
    for (int j = first; j <= last; ++j)
        if (s.Profiles[j].y.extent() < i2) {
            // Equal abscissae without as many intensities: no grid can be read from them.
            message = "X Size mismatch data";
            return;
        }
    Pattern_Grid& g = Grid();
    g.Grid_X = quarnel::Array<float, 1>(nx);
    g.Grid_Y = quarnel::Array<float, 1>(ny);
    g.Grid_Z = quarnel::Array<float, 2>(nx, ny);
    // The abscissae come from pattern 1 alone, which is valid because the comparison above found
    // them equal in the others.
    for (int c = 1; c <= nx; ++c) g.Grid_X(c) = p1.x(i1 + c - 1);
    // Sample temperatures serve as the Y axis if they run strictly one way, the direction being
    // taken from the first two patterns. For 300, 310, 320, 315 the last step breaks the rise, and
    // the pattern numbers are used instead.
    bool monotonic = true;
    if (n_loaded >= 3) {
        const bool increasing = s.Profiles[2].tsample > s.Profiles[1].tsample;
        for (int k = 2; k < n_loaded && monotonic; ++k) {
            const float a = s.Profiles[k].tsample, b = s.Profiles[k + 1].tsample;
            monotonic = increasing ? a < b : a > b;
        }
    }
    for (int j = 1; j <= ny; ++j)
        g.Grid_Y(j) = monotonic ? s.Profiles[first + j - 1].tsample
                                : static_cast<float>(first + j - 1);
    // Plot_Graph2DContour searches this text for "Patt" to choose its axis title, so a change of
    // wording here has to be matched there.
    g.Grid_Y_Title = padded(monotonic ? "Temperature" : "Pattern", 30);
    for (int j = 1; j <= ny; ++j) {
        const auto& y = s.Profiles[first + j - 1].y;
        // The first index runs along the abscissa and the second over the patterns. The contour
        // code steps through a row by pointer and relies on this order.
        for (int c = 1; c <= nx; ++c) g.Grid_Z(c, j) = y(i1 + c - 1);
    }
    failed = false;
}

// Maps the angle into 0 up to 360: -30 becomes 330, while anything a full turn or more away, such
// as 400, becomes 0, as does a NaN.
float Effective_Rotation(float rotation) {
    if (rotation >= 0.0f && rotation < 360.0f) return rotation;
    if (rotation > -360.0f && rotation < 0.0f) return rotation + 360.0f;
    return 0.0f;
}

float Effective_Elevation(float elevation) {
    // Written as a negated test so that a NaN gives 0 as well as a negative angle does. Above, the
    // tilt stops at 45.
    if (!(elevation >= 0.0f)) return 0.0f;
    return std::min(elevation, 45.0f);
}

// Clamped to 4..20, then rounded down to a multiple of 4 by the integer division: 3 gives 4, 10
// gives 8 and 25 gives 20.
int Contour_Level_Count(int levels) { return std::clamp(levels, 4, 20) / 4 * 4; }

int Contour_Granularity_Of(int granularity) { return std::clamp(granularity, 3, 50); }

// For n = 4 the labels are "1 Min", "2", "3" and "4 Max". With n = 1 the single label is "1 Min",
// because the first branch skips the test for the last one.
std::vector<std::string> Contour_Key_Labels(int n) {
    std::vector<std::string> labels;
    for (int k = 1; k <= n; ++k) {
        if (k == 1) {
            labels.emplace_back("1 Min");
            continue;
        }
        std::string t = std::to_string(k);  // an I3 field, left-adjusted and trimmed
        if (k == n) t += " Max";
        labels.push_back(t);
    }
    return labels;
}

namespace {

constexpr int Black = 0;
// Colours hold red in the lowest byte, then green, then blue, as the RGB macro packs them; mix and
// shade take them apart in the same order.
constexpr int Blue = 255 << 16;

// The pixel size of the picture of the present view.
int frame_width = 1200, frame_height = 800;

// The frame of every series view: a new picture at the pane's size, cleared in the view's
// background.
winkit::Graphics_Surface& new_frame(int background) {
    Graph_State& g = Graph();
    const winkit::Pane_Size size = Graph_Picture_Size();
    frame_width = size.width;
    frame_height = size.height;
    g.Graph_Bitmap = std::make_unique<winkit::Graphics_Surface>(size.width, size.height,
                                                                g.Units_XMax, g.Units_YMax);
    g.Graph_Bitmap->Clear(background);
    return *g.Graph_Bitmap;
}

int mix(int c1, int c2, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto part = [&](int shift) {
        const int a = (c1 >> shift) & 255, b = (c2 >> shift) & 255;
        return static_cast<int>(std::lround(a + (b - a) * t)) << shift;
    };
    return part(0) | part(8) | part(16);
}

int shade(int c, double f) {
    f = std::clamp(f, 0.0, 1.0);
    auto part = [&](int shift) {
        return static_cast<int>(std::lround(((c >> shift) & 255) * f)) << shift;
    };
    return part(0) | part(8) | part(16);
}

std::string number_text(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

// A projection of the unit box (u across, v in depth, w up, each -0.5..0.5 or 0..1) onto the
// plot area: turned by the rotation about the vertical and tilted by the elevation.
struct Projection {
    double cr = 1, sr = 0, ce = 1, se = 0;
    double cx = 600, cy = 400, scale = 400;
    // Angles come in degrees. The box is centred across the plot area, but its floor centre sits
    // 30 percent up, which leaves room for the height above it. One scale, taken from the width,
    // serves both directions.
    Projection(double rotation, double elevation) {
        const double r = rotation * M_PI / 180.0, e = elevation * M_PI / 180.0;
        cr = std::cos(r);
        sr = std::sin(r);
        ce = std::cos(e);
        se = std::sin(e);
        const Graph_State& g = Graph();
        const auto& a = g.Plot_Area;
        cx = 0.5 * (a[0] + a[2]) * g.Units_XMax;
        cy = (a[1] + 0.3 * (a[3] - a[1])) * g.Units_YMax;
        scale = 0.62 * (a[2] - a[0]) * g.Units_XMax;
    }
    // Screen x, y in drawing units and the depth (larger is nearer the viewer).
    void operator()(double u, double v, double w, double& x, double& y, double& depth) const {
        // The floor is turned first, and what then points away from the viewer is lifted by the
        // sine of the tilt. At rotation 0 and elevation 22, the back edge (v = 0.5) rises 0.094 of
        // the scale and full height (w = 1) 0.649. At elevation 0 the floor collapses into a line.
        const double across = u * cr - v * sr;
        const double away = u * sr + v * cr;
        x = cx + scale * across;
        y = cy + scale * (0.7 * w * ce + 0.5 * away * se);
        // Points farther away get a smaller depth, so an ascending sort gives back-to-front
        // drawing order.
        depth = -away;
    }
};

winkit::Text_Look look(int colour, int font, double width_fraction, char justify = 'C',
                       double angle = 0) {
    winkit::Text_Look l;
    l.colour = colour;
    l.font = std::clamp(font, 1, 4);
    l.style = 1;
    // The size is in thousandths: 0.012 becomes 12 and 0.02 becomes 20, with 1 as the least.
    l.size = std::max(1, static_cast<int>(std::lround(width_fraction * 1000.0)));
    l.justify = justify;
    l.angle = angle;
    return l;
}

// The box of a 3-D view: its floor and its back edges, with the names of the three axes and
// the end values of each.
void draw_box(winkit::Graphics_Surface& pic, const Projection& pr, const std::string& t1,
              const std::string& t2, const std::string& t3, float a1, float b1, float a2, float b2,
              float z1, float z2, int colour) {
    // The fifth element repeats the first corner, so the loop of four lines closes the floor.
    double x[5], y[5], d;
    const double cu[4] = {-0.5, 0.5, 0.5, -0.5}, cv[4] = {-0.5, -0.5, 0.5, 0.5};
    for (int k = 0; k < 4; ++k) pr(cu[k], cv[k], 0, x[k], y[k], d);
    x[4] = x[0];
    y[4] = y[0];
    for (int k = 0; k < 4; ++k) pic.Units_Line(x[k], y[k], x[k + 1], y[k + 1], colour, 1);
    double tx, ty, bx, by;
    // The height axis stands on the corner u = -0.5, v = 0.5, which at rotation 0 is the left end
    // of the back edge; the height labels are hung on it.
    pr(-0.5, 0.5, 0, bx, by, d);
    pr(-0.5, 0.5, 1, tx, ty, d);
    pic.Units_Line(bx, by, tx, ty, colour, 1);
    const winkit::Text_Look small = look(colour, 1, 0.012);
    double px, py;
    pr(0, -0.5, 0, px, py, d);
    pic.Text(t1, px, py - 40, small);
    pr(-0.5, -0.5, 0, px, py, d);
    pic.Text(number_text(a1), px, py - 18, small);
    pr(0.5, -0.5, 0, px, py, d);
    pic.Text(number_text(b1), px, py - 18, small);
    pr(0.5, 0, 0, px, py, d);
    pic.Text(t2, px + 60, py, small);
    pr(0.5, -0.5, 0, px, py, d);
    pr(0.5, 0.5, 0, px, py, d);
    pic.Text(number_text(b2), px + 40, py, small);
    pr(0.5, -0.5, 0, px, py, d);
    pic.Text(number_text(a2), px + 40, py - 14, small);
    pic.Text(t3, tx, ty + 24, small);
    pic.Text(number_text(z1), bx - 40, by, small);
    pic.Text(number_text(z2), tx - 40, ty, small);
}

void draw_main_title(winkit::Graphics_Surface& pic, const std::string& title, int colour,
                     int font) {
    const Graph_State& g = Graph();
    pic.Text(title, 0.5 * g.Units_XMax, 0.93 * g.Units_YMax, look(colour, font, 0.02));
}

// Keeps later divisions defined when both limits are equal. A reversed range keeps its sign.
double range_or_one(double a, double b) { return b != a ? b - a : 1.0; }

}  // namespace

void Plot_Graph3D(int nsets, float xmin, float xmax, float zmin, float zmax, float rotation,
                  float elevation) {
    const Plot_Preferences& pr = Pref();
    const Profile_Store& s = Store();
    Series_View_Record& r = record();
    // The record is cleared first so that no value of a previously drawn view survives in a field
    // this view does not set.
    r = {};
    r.view = "graph3d";
    r.rotation = Effective_Rotation(rotation);
    r.elevation = Effective_Elevation(elevation);
    winkit::Graphics_Surface& pic = new_frame(pr.G3D_Background);
    const Graph_State& g = Graph();
    pic.Set_Plot_Area(0, 0, 1, 1);
    // Data units are made equal to drawing units over the whole picture, because Line_Series gets
    // points that the projection has already placed.
    pic.Set_Data_Units(0, g.Units_XMax, 0, g.Units_YMax);
    int m = std::numeric_limits<int>::max();
    // The curves are cut to the length of the shortest one, so that the shared buffers of m points
    // fit each of them.
    for (int i = 1; i <= nsets; ++i) m = std::min(m, s.Profiles[i].npts);
    // Without sets the loop leaves m at the largest int; 0 leads to the early exit, which shows
    // the title on an empty frame.
    if (nsets < 1) m = 0;
    r.data_sets = nsets;
    r.points_per_curve = m;
    r.axis1_min = 0;
    r.axis1_max = static_cast<float>(std::max(nsets - 1, 0));
    r.axis2_min = xmin;
    r.axis2_max = xmax;
    r.zmin = zmin;
    r.zmax = zmax;
    r.main_title = std::string(quarnel::Trimmed(pr.G3D_Title));
    r.x_title = std::string(quarnel::Trimmed(XSpace().XAxis_Title));
    r.y_title = "Patterns";
    const Projection proj(r.rotation, r.elevation);
    draw_main_title(pic, r.main_title, Black, 2);
    if (nsets < 1 || m < 1) {
        Show_Graph_Bitmap();
        return;
    }
    // One profile: the pattern axis has no extent, and its one curve stands in the middle.
    const double depth_span = nsets > 1 ? static_cast<double>(nsets - 1) : 1.0;
    const double xr = range_or_one(xmin, xmax), zr = range_or_one(zmin, zmax);
    std::vector<int> order(static_cast<std::size_t>(nsets));
    std::iota(order.begin(), order.end(), 1);
    std::vector<double> depth_of(static_cast<std::size_t>(nsets) + 1);
    for (int i = 1; i <= nsets; ++i) {
        double x, y, d;
        // The patterns are spread evenly over the depth: five of them stand at -0.5, -0.25, 0,
        // 0.25 and 0.5.
        const double v = nsets > 1 ? (i - 1) / depth_span - 0.5 : 0.0;
        // The curves are parallel, so their depth at the middle (u = 0) is enough to order them.
        // Past a quarter turn the cosine changes sign and the order reverses.
        proj(0, v, 0, x, y, d);
        depth_of[static_cast<std::size_t>(i)] = d;
    }
    // The farthest curve first, so that nearer ones lie over it.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return depth_of[static_cast<std::size_t>(a)] < depth_of[static_cast<std::size_t>(b)];
    });
    r.curve_colours.assign(static_cast<std::size_t>(nsets), 0);
    std::vector<float> px(static_cast<std::size_t>(m)), py(px.size());
    for (int i : order) {
        const auto& p = s.Profiles[i];
        // Twelve line styles, numbered from 1, are used in turn: pattern 13 takes the colour of
        // pattern 1. It follows the pattern number, not the drawing order.
        const int colour = pr.Curve[static_cast<std::size_t>((i - 1) % 12 + 1)].Line_Colour;
        r.curve_colours[static_cast<std::size_t>(i - 1)] = colour;
        const double v = nsets > 1 ? (i - 1) / depth_span - 0.5 : 0.0;
        for (int k = 1; k <= m; ++k) {
            double x, y, d;
            const double u = (p.x(k) - xmin) / xr - 0.5;
            // Intensities outside zmin..zmax may leave the box by a fifth of its height before
            // they are cut off.
            const double w = std::clamp((p.y(k) - zmin) / zr, -0.2, 1.2);
            // Points outside xmin..xmax are moved to the edge of the box rather than left out, so
            // the line keeps its m points.
            proj(std::clamp(u, -0.5, 0.5), v, w, x, y, d);
            px[static_cast<std::size_t>(k - 1)] = static_cast<float>(x);
            py[static_cast<std::size_t>(k - 1)] = static_cast<float>(y);
        }
        pic.Line_Series(px.data(), py.data(), m, colour, 0, 1);
    }
    draw_box(pic, proj, r.y_title, r.x_title, "Intensity (arb. units)", 0, r.axis1_max, xmin,
             xmax, zmin, zmax, Black);
    Show_Graph_Bitmap();
}

namespace {

int surface_code(int type) {
    switch (type) {
        case 1: return 2065;
        case 2: return 513;
        case 3: return 33;
        case 4: return 17;
        case 5: return 5;
        default: return 2065;  // an edited preferences file: the first shading of the menu
    }
}

// Starts from reversed extremes, so an empty grid would return them unchanged; both callers first
// make sure of at least 2 by 2 nodes. A NaN intensity fails the comparison and is passed over.
void grid_ranges(float& x1, float& x2, float& y1, float& y2, float& z1, float& z2) {
    const Pattern_Grid& gr = Grid();
    const int nx = gr.Grid_X.extent(), ny = gr.Grid_Y.extent();
    x1 = y1 = z1 = std::numeric_limits<float>::max();
    x2 = y2 = z2 = -std::numeric_limits<float>::max();
    for (int i = 1; i <= nx; ++i) {
        x1 = std::min(x1, gr.Grid_X(i));
        x2 = std::max(x2, gr.Grid_X(i));
    }
    for (int j = 1; j <= ny; ++j) {
        y1 = std::min(y1, gr.Grid_Y(j));
        y2 = std::max(y2, gr.Grid_Y(j));
    }
    const float* z = gr.Grid_Z.data();
    for (std::size_t k = 0, n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
         k < n; ++k) {
        z1 = std::min(z1, z[k]);
        z2 = std::max(z2, z[k]);
    }
}

// Placement code of the "Label Y" text: its letter pair and the turn of the text.
double label_angle(int position) {
    static const char* codes[] = {"--", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
    // The second letter decides the turn: position 3 (TR) gives -90, position 4 (T9) gives 90 and
    // position 2 (TV) gives 0. Positions outside 1..10 are moved to the nearer end.
    const std::string c = codes[std::clamp(position, 1, 10) - 1];
    return c[1] == 'R' ? -90.0 : c[1] == '9' ? 90.0 : 0.0;
}

}  // namespace

// Paints the grid as four-cornered cells from back to front, so that nearer cells hide farther
// ones without a depth test per pixel. It reads the grid as last built and does not build it.
void Plot_Graph3DSurf(float rotation, float elevation) {
    const Plot_Preferences& pr = Pref();
    Series_View_Record& r = record();
    r = {};
    r.view = "graph3dsurf";
    r.rotation = Effective_Rotation(rotation);
    r.elevation = Effective_Elevation(elevation);
    r.surface_code = surface_code(pr.Surf_Type);
    r.data_sets = 1;
    winkit::Graphics_Surface& pic = new_frame(pr.Surf_Colours[0]);
    const Graph_State& g = Graph();
    pic.Set_Plot_Area(0, 0, 1, 1);
    pic.Set_Data_Units(0, g.Units_XMax, 0, g.Units_YMax);
    const Pattern_Grid& gr = Grid();
    const int nx = gr.Grid_X.extent(), ny = gr.Grid_Y.extent();
    r.main_title = std::string(quarnel::Trimmed(pr.Surf_Title));
    r.x_title = std::string(quarnel::Trimmed(XSpace().XAxis_Title));
    r.y_title = std::string(quarnel::Trimmed(gr.Grid_Y_Title));
    draw_main_title(pic, r.main_title, Blue, 3);
    // A cell needs two nodes each way; a smaller grid gives a frame with just the title.
    if (nx < 2 || ny < 2) {
        Show_Graph_Bitmap();
        return;
    }
    grid_ranges(r.axis1_min, r.axis1_max, r.axis2_min, r.axis2_max, r.zmin, r.zmax);
    const Projection proj(r.rotation, r.elevation);
    // The surface is drawn on at most 120 by 120 cells: a finer mesh paints no more pixels.
    const int cx = std::min(nx - 1, 120), cy = std::min(ny - 1, 120);
    const double xr = range_or_one(r.axis1_min, r.axis1_max);
    const double yr = range_or_one(r.axis2_min, r.axis2_max);
    const double zr = range_or_one(r.zmin, r.zmax);
    struct Corner {
        double x, y, d, w;
    };
    // Picks the grid node nearest to a cell corner, with the first and last nodes kept. With nx =
    // 241 and 120 cells the nodes are 1, 3, 5 up to 241; the nodes in between do not appear on the
    // surface.
    auto corner = [&](int ci, int cj) {
        const int i = 1 + static_cast<int>(std::lround(static_cast<double>(ci) * (nx - 1) / cx));
        const int j = 1 + static_cast<int>(std::lround(static_cast<double>(cj) * (ny - 1) / cy));
        Corner c{};
        c.w = (gr.Grid_Z(i, j) - r.zmin) / zr;
        proj((gr.Grid_X(i) - r.axis1_min) / xr - 0.5, (gr.Grid_Y(j) - r.axis2_min) / yr - 0.5,
             c.w, c.x, c.y, c.d);
        return c;
    };
    // The corners are projected once and shared by the neighbouring cells. A row holds cx + 1 of
    // them, one more than there are cells.
    std::vector<Corner> corners(static_cast<std::size_t>((cx + 1) * (cy + 1)));
    for (int cj = 0; cj <= cy; ++cj)
        for (int ci = 0; ci <= cx; ++ci)
            corners[static_cast<std::size_t>(cj * (cx + 1) + ci)] = corner(ci, cj);
    struct Cell {
        double depth;
        int ci, cj;
    };
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(cx * cy));
    for (int cj = 0; cj < cy; ++cj)
        for (int ci = 0; ci < cx; ++ci) {
            double d = 0;
            // k / 2 and k % 2 step through the four corners of the cell. Their depths are summed,
            // not averaged, as only the order counts.
            for (int k = 0; k < 4; ++k)
                d += corners[static_cast<std::size_t>((cj + k / 2) * (cx + 1) + ci + k % 2)].d;
            cells.push_back({d, ci, cj});
        }
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.depth < b.depth; });
    const int low = pr.Surf_Colours[2], high = pr.Surf_Colours[3], lattice = pr.Surf_Colours[1];
    const int greys[3] = {RGB(128, 128, 128), RGB(160, 160, 160), RGB(192, 192, 192)};
    // The lattice is drawn on meshes of at most 60 by 60 cells; on larger ones -1 is passed
    // instead of its colour.
    const bool edges = cx <= 60 && cy <= 60;
    for (const Cell& c : cells) {
        // Corners are taken around the cell, not row by row as in the depth sum; otherwise the
        // polygon would cross itself.
        const Corner* q[4] = {&corners[static_cast<std::size_t>(c.cj * (cx + 1) + c.ci)],
                              &corners[static_cast<std::size_t>(c.cj * (cx + 1) + c.ci + 1)],
                              &corners[static_cast<std::size_t>((c.cj + 1) * (cx + 1) + c.ci + 1)],
                              &corners[static_cast<std::size_t>((c.cj + 1) * (cx + 1) + c.ci)]};
        const double xs[4] = {q[0]->x, q[1]->x, q[2]->x, q[3]->x};
        const double ys[4] = {q[0]->y, q[1]->y, q[2]->y, q[3]->y};
        const double w = 0.25 * (q[0]->w + q[1]->w + q[2]->w + q[3]->w);
        // The slope across the cell lights it: steep cells are darker.
        const double slope = std::abs(q[1]->w - q[0]->w) + std::abs(q[3]->w - q[0]->w);
        int fill = low;
        // The shading code decides what the colour follows. Code 5 rounds the height down to
        // tenths, so 0.37 is coloured as 0.3. The default blends by height and then darkens by
        // slope: a slope of 0.1 leaves 0.6 of the brightness, and from 0.125 on it stays at half.
        switch (r.surface_code) {
            case 513: fill = low; break;
            case 33: fill = mix(low, high, w); break;
            case 17: fill = greys[std::clamp(static_cast<int>(slope * 30.0), 0, 2)]; break;
            case 5: fill = mix(low, high, std::floor(w * 10.0) / 10.0); break;
            default: fill = shade(mix(low, high, w), 1.0 - std::min(0.5, slope * 4.0)); break;
        }
        pic.Fill_Polygon(xs, ys, 4, fill, edges ? lattice : -1);
    }
    draw_box(pic, proj, r.x_title, r.y_title, "Intensity (arb. units)", r.axis1_min,
             r.axis1_max, r.axis2_min, r.axis2_max, r.zmin, r.zmax, Black);
    Show_Graph_Bitmap();
}

namespace {

// Indices and weights that place each of n equally spaced values of a..b between two
// neighbours of the grid coordinates c(1..m), which run either way.
struct Bracket {
    int k;       // 1..m-1
    float t;     // 0..1 from c(k) to c(k+1)
};
// Needs at least two coordinates, because it reads c(k + 1). The position k is carried from one
// value to the next, so an ordered grid is walked through rather than searched anew each time.
std::vector<Bracket> brackets(const quarnel::Array<float, 1>& c, double a, double b, int n) {
    const int m = c.extent();
    std::vector<Bracket> out(static_cast<std::size_t>(n));
    const bool rising = c(m) >= c(1);
    int k = 1;
    for (int i = 0; i < n; ++i) {
        // The values lie at the centres of n equal cells: 0 to 10 in five cells gives 1, 3, 5, 7
        // and 9.
        const double v = a + (b - a) * (i + 0.5) / n;
        // The walk moves on as v passes the next coordinate, and back when the values of v
        // do not follow the grid's own order.
        auto beyond = [&](int kk) { return rising ? v > c(kk + 1) : v < c(kk + 1); };
        auto before = [&](int kk) { return rising ? v < c(kk) : v > c(kk); };
        while (k < m - 1 && beyond(k)) ++k;
        while (k > 1 && before(k)) --k;
        const double d = static_cast<double>(c(k + 1)) - c(k);
        // For coordinates 10, 20, 40 the value 25 gives k = 2 and t = 0.25; for 40, 20, 10 it
        // gives k = 1 and t = 0.75. Equal neighbours give t = 0, and the clamp below prevents
        // extrapolation.
        const double t = d != 0.0 ? (v - c(k)) / d : 0.0;
        out[static_cast<std::size_t>(i)] = {k, static_cast<float>(std::clamp(t, 0.0, 1.0))};
    }
    return out;
}

}  // namespace

void Plot_Graph2DContour(int /*nsets*/, float xmin, float xmax, int first, int last) {
    Graph_State& g = Graph();
    Plot_Preferences& pr = Pref();
    Series_View_State& sv = Series_Views();
    // The limits and the pattern range are just remembered here for Redraw_Series_View; what is
    // drawn spans the grid as it was built.
    g.Last_Xmin = xmin;
    g.Last_Xmax = xmax;
    sv.Contour_First = first;
    sv.Contour_Last = last;
    Series_View_Record& r = record();
    r = {};
    r.view = "graph2dcontour";
    r.contour_type = pr.Contour_Type;
    winkit::Graphics_Surface& pic = new_frame(pr.Contour_Colours[0]);
    const auto& a = g.Plot_Area;
    const double ux = g.Units_XMax, uy = g.Units_YMax;
    const double fx1 = a[0] * ux, fy1 = a[1] * uy, fx2 = a[2] * ux, fy2 = a[3] * uy;
    pic.Fill_Rectangle(fx1, fy1, fx2, fy2, pr.Contour_Colours[1]);
    const Pattern_Grid& gr = Grid();
    const int nx = gr.Grid_X.extent(), ny = gr.Grid_Y.extent();
    if (nx >= 2 && ny >= 2)
        grid_ranges(r.axis1_min, r.axis1_max, r.axis2_min, r.axis2_max, r.zmin, r.zmax);
    pic.Set_Plot_Area(a[0], a[1], a[2], a[3]);
    pic.Set_Data_Units(r.axis1_min, r.axis1_max, r.axis2_min, r.axis2_max);
    const int type = pr.Contour_Type;
    int n = 0;
    if (type == 1 || type == 2) n = 10;
    if (type == 3 || type == 4) n = 2;
    if (type == 5) {
        // The corrected granularity and level count are written back to the preferences, not just
        // used for this picture.
        pr.Contour_Granularity = Contour_Granularity_Of(pr.Contour_Granularity);
        pr.Contour_Levels = Contour_Level_Count(pr.Contour_Levels);
        n = pr.Contour_Levels;
        r.granularity = pr.Contour_Granularity;
        // Upper limits of the colour bands, the last one being zmax itself: intensities 0 to 100
        // in four bands give 25, 50, 75 and 100.
        for (int j = 1; j <= n; ++j)
            r.levels.push_back(r.zmin + (r.zmax - r.zmin) * static_cast<float>(j) /
                                            static_cast<float>(n));
    } else if (type == 1 || type == 2) {
        // Dividing by n + 1 keeps the ten lines off both extremes: intensities 0 to 110 give
        // levels 10, 20 up to 100.
        for (int j = 1; j <= n; ++j)
            r.levels.push_back(r.zmin + (r.zmax - r.zmin) * static_cast<float>(j) /
                                            static_cast<float>(n + 1));
    }
    r.data_sets = n;
    if (n > 0 && nx >= 2 && ny >= 2) {
        // The map is painted as a raster of the plot area: one cell per pixel for the smooth
        // fill and the lines, cells of the granularity's size for the granulated fills.
        const int pw = std::max(2, static_cast<int>(std::lround((a[2] - a[0]) * frame_width)));
        const int ph = std::max(2, static_cast<int>(std::lround((a[3] - a[1]) * frame_height)));
        int cw = pw, ch = ph;
        if (type == 3 || type == 5) {
            // Granules of 60 / granularity pixels: the finest granularity paints every pixel.
            const int gran = Contour_Granularity_Of(pr.Contour_Granularity);
            // Granularity 3 gives granules of 20 pixels, 30 gives 2 and 50 gives 1. The cell
            // counts below are rounded up, so 801 pixels in granules of 20 make 41 cells.
            const int granule = std::max(1, 60 / gran);
            cw = std::max(2, (pw + granule - 1) / granule);
            ch = std::max(2, (ph + granule - 1) / granule);
        }
        const auto bx = brackets(gr.Grid_X, r.axis1_min, r.axis1_max, cw);
        const auto by = brackets(gr.Grid_Y, r.axis2_min, r.axis2_max, ch);
        std::vector<float> value(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch));
        for (int j = 0; j < ch; ++j) {
            const Bracket b = by[static_cast<std::size_t>(j)];
            // Pointers to the first node of the two patterns around this raster row. Going on with
            // z0[k + 1] relies on a row of Grid_Z lying contiguous in memory.
            const float* z0 = &gr.Grid_Z(1, b.k);
            const float* z1 = &gr.Grid_Z(1, b.k + 1);
            float* out = &value[static_cast<std::size_t>(j) * static_cast<std::size_t>(cw)];
            for (int i = 0; i < cw; ++i) {
                const Bracket c = bx[static_cast<std::size_t>(i)];
                // Brackets count from 1, the row pointers from 0.
                const int k = c.k - 1;
                // Bilinear interpolation: along the abscissa in the lower and the upper pattern,
                // then between the two results.
                const float lo = z0[k] + (z0[k + 1] - z0[k]) * c.t;
                const float hi = z1[k] + (z1[k + 1] - z1[k]) * c.t;
                out[i] = lo + (hi - lo) * b.t;
            }
        }
        // A level grid has no range; with 1 in its place the values fall into band 0 instead of
        // dividing by zero.
        const float zr = r.zmax > r.zmin ? r.zmax - r.zmin : 1.0f;
        std::vector<int> colours(value.size());
        const int c_low = pr.Contour_Colours[2], c_high = pr.Contour_Colours[3];
        // The clamp matters at the top: in ten bands the maximum itself works out as 10 and is put
        // into band 9.
        auto band_of = [&](float v, int bands) {
            return std::clamp(static_cast<int>((v - r.zmin) / zr * static_cast<float>(bands)), 0,
                              bands - 1);
        };
        if (type == 5) {
            for (std::size_t k = 0; k < value.size(); ++k)
                colours[k] = pr.Contour_Palette[static_cast<std::size_t>(band_of(value[k], n))];
        } else if (type == 3) {
            for (std::size_t k = 0; k < value.size(); ++k)
                colours[k] = mix(c_low, c_high, band_of(value[k], 10) / 9.0);
        } else if (type == 4) {
            for (std::size_t k = 0; k < value.size(); ++k)
                colours[k] = mix(c_low, c_high, (value[k] - r.zmin) / zr);
        } else {
            // Lines: a pixel lies on a contour when a level passes between it and its right or
            // upper neighbour; the gross lines are two pixels wide.
            std::fill(colours.begin(), colours.end(), pr.Contour_Colours[1]);
            // One band more than there are lines, so that the band borders fall on the levels
            // computed above.
            const int bands = n + 1;
            std::vector<int> band(value.size());
            for (std::size_t k = 0; k < value.size(); ++k) band[k] = band_of(value[k], bands);
            const int widen = type == 2 ? 1 : 0;
            for (int j = 0; j < ch; ++j)
                for (int i = 0; i < cw; ++i) {
                    const std::size_t k = static_cast<std::size_t>(j) * static_cast<std::size_t>(cw) +
                                          static_cast<std::size_t>(i);
                    const int b0 = band[k];
                    const bool right = i + 1 < cw && band[k + 1] != b0;
                    const bool up = j + 1 < ch && band[k + static_cast<std::size_t>(cw)] != b0;
                    if (!right && !up) continue;
                    const int level = std::max(b0, right ? band[k + 1] : b0);
                    // Level 1 gets the low colour and level 10 the high one; level 4 lies 3/9 of
                    // the way between.
                    const int colour = mix(c_low, c_high, (level - 1) / std::max(1.0, n - 1.0));
                    // Widening paints pixels the loop has yet to reach. That does not disturb the
                    // search, which reads band and not colours.
                    for (int dj = 0; dj <= widen && j + dj < ch; ++dj)
                        for (int di = 0; di <= widen && i + di < cw; ++di)
                            colours[k + static_cast<std::size_t>(dj * cw + di)] = colour;
                }
        }
        pic.Put_Cells(fx1, fy1, fx2, fy2, cw, ch, colours.data());
    }
    if (type == 5) {
        r.key_labels = Contour_Key_Labels(n);
        const Scale_Setting& ks = pr.G2D_Scale[2];
        winkit::Text_Look kl = Scale_Look_Of(ks);
        kl.size = std::max(1, static_cast<int>(std::lround(0.8 * ks.Size)));
        kl.justify = 'L';
        // The key above the plot area: one box per band, its label beside it.
        const double kw = (fx2 - fx1) / n;
        for (int k = 0; k < n; ++k) {
            const double x = fx1 + kw * k;
            pic.Fill_Rectangle(x + 2, fy2 + 8, x + 0.3 * kw, fy2 + 24,
                               pr.Contour_Palette[static_cast<std::size_t>(k)]);
            pic.Outline_Rectangle(x + 2, fy2 + 8, x + 0.3 * kw, fy2 + 24, Black, 1);
            pic.Text(r.key_labels[static_cast<std::size_t>(k)], x + 0.32 * kw, fy2 + 16, kl);
        }
    }
    const Text_Setting& tt = pr.G2D_Text[1];
    // Position 1 means that the text is not drawn. The main title then stays empty in the record,
    // whereas the two axis titles below are recorded even when not drawn.
    if (tt.Position != 1) {
        r.main_title = std::string(quarnel::Trimmed(pr.Contour_Title));
        const char j = Justify_Of(tt.Position);
        const double x = j == 'L' ? fx1 : j == 'R' ? fx2 : 0.5 * (fx1 + fx2);
        // The higher place for type 5 clears the key, whose boxes reach 24 units above the plot
        // area.
        pic.Text(r.main_title, x, fy2 + (type == 5 ? 60 : 40), Text_Look_Of(tt, j));
    }
    const Text_Setting& tx = pr.G2D_Text[2];
    r.x_title = std::string(quarnel::Trimmed(XSpace().XAxis_Title));
    if (tx.Position != 1) {
        const char j = Justify_Of(tx.Position);
        const double x = j == 'L' ? fx1 : j == 'R' ? fx2 : 0.5 * (fx1 + fx2);
        pic.Text(r.x_title, x, 0.06 * uy, Text_Look_Of(tx, j));
    }
    const Text_Setting& ty = pr.G2D_Text[3];
    r.y_title = gr.Grid_Y_Title.find("Patt") != std::string::npos ? "Pattern" : "Temperature";
    if (ty.Position != 1) {
        winkit::Text_Look l = Text_Look_Of(ty, 'C');
        // The picture takes the turn with the opposite sign to label_angle, so position 3 (-90) is
        // drawn with an angle of 90.
        l.angle = -label_angle(ty.Position);
        const int pos = ty.Position;
        // Matches the first letter of the codes in label_angle: up to 4 the top of the plot area,
        // 5 to 7 its middle, from 8 its bottom.
        const double y = pos <= 4 ? fy2 : pos <= 7 ? 0.5 * (fy1 + fy2) : fy1;
        pic.Text(r.y_title, 0.06 * ux, y, l);
    }
    pic.X_Scale(Scale_Look_Of(pr.G2D_Scale[1]));
    pic.Y_Scale(Scale_Look_Of(pr.G2D_Scale[2]));
    // Drawn after the map so that the cells do not cover the frame.
    pic.Outline_Rectangle(fx1, fy1, fx2, fy2, Black, 2);
    Show_Graph_Bitmap();
}

namespace {

// Shows the angles as stored, before Effective_Rotation and Effective_Elevation limit them for
// drawing.
void show_angles() {
    const Series_View_State& v = Series_Views();
    char b[80];
    std::snprintf(b, sizeof b, " Rotation : %6.1f  Elevation : %6.1f",
                  static_cast<double>(v.View_Rotation), static_cast<double>(v.View_Elevation));
    Shell_Set_Status(2, b);
}

// Builds the grid, or shows why not and keeps the view as it was.
bool build_grid(float xlow, float xhigh, int first, int last) {
    bool failed = true;
    std::string message;
    Build_Pattern_Grid(xlow, xhigh, first, last, failed, message);
    if (failed) Show_Error("ERROR: " + std::string(quarnel::Trimmed(message)));
    return !failed;
}

}  // namespace

// Returns true for a command it recognises, even if the grid was refused and nothing was drawn;
// false passes the command on.
bool Series_View_Command(int command) {
    Graph_State& g = Graph();
    Profile_Store& s = Store();
    Series_View_State& v = Series_Views();
    switch (command) {
        case Cmd_Graph_3D:
            v.View_Rotation = 0;
            v.View_Elevation = 22;
            Set_Mode_Graph3D();
            Plot_Graph3D(s.nperfiles, g.Plot_Xmin, g.Plot_Xmax, g.Ymin_All, g.Ymax_All,
                         v.View_Rotation, v.View_Elevation);
            show_angles();
            return true;
        case Cmd_Graph_3D_Surface:
            // The grid has to be built before the mode changes: on failure the present view and
            // its mode stay as they were. The surface takes all loaded patterns, the contour map
            // just First_Pattern to Last_Pattern.
            if (!build_grid(g.Plot_Xmin, g.Plot_Xmax, 1, s.nperfiles)) return true;
            v.View_Rotation = 0;
            v.View_Elevation = 22;
            Set_Mode_Graph3DSurf();
            Plot_Graph3DSurf(v.View_Rotation, v.View_Elevation);
            show_angles();
            return true;
        case Cmd_Graph_Contour:
            if (!build_grid(g.Plot_Xmin, g.Plot_Xmax, g.First_Pattern, g.Last_Pattern))
                return true;
            Set_Mode_Graph2DContour();
            Plot_Graph2DContour(s.nperfiles, g.Plot_Xmin, g.Plot_Xmax, g.First_Pattern,
                                g.Last_Pattern);
            return true;
        default: return false;
    }
}

// Repeats the view named by mode with its stored settings and resets no angles.
bool Redraw_Series_View(std::string_view mode) {
    const Graph_State& g = Graph();
    const Profile_Store& s = Store();
    const Series_View_State& v = Series_Views();
    if (mode == "graph3d") {
        Plot_Graph3D(s.nperfiles, g.Xmin_All, g.Xmax_All, g.Ymin_All, g.Ymax_All,
                     v.View_Rotation, v.View_Elevation);
        return true;
    }
    // Draws from the grid built by the last command without building it again, so changed profiles
    // show up after the next command. With no grid allocated, the result is false.
    if (mode == "graph3dsurf" && Grid().Grid_Z.allocated()) {
        Plot_Graph3DSurf(v.View_Rotation, v.View_Elevation);
        return true;
    }
    if (mode == "graph2dcontour" && Grid().Grid_Z.allocated()) {
        Plot_Graph2DContour(s.nperfiles, g.Last_Xmin, g.Last_Xmax, v.Contour_First,
                            v.Contour_Last);
        return true;
    }
    return false;
}

}  // namespace tervisk
