// The section drawing of the plot window: the values of a section of the plot grid (one layer
// or a sum of layers), its contour levels, and the picture as contour lines, filled bands or a
// relief seen from the view angles, with axes, legend and the status-bar label.
#include <algorithm>
#include <cmath>
#include <limits>

#include "crystal/atom_cell.h"
#include "densmap.h"
#include "maps/maps.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace densmap {

namespace rt = quarnel::runtime;

// Multiplies the column of cell fractions by Cr_Orth_cel, whose indices start at 1 while the
// arrays here start at 0. Fractional_Of goes back with the companion matrix, so both must belong
// to the same cell in Map.
std::array<float, 3> Cartesian_Of(const std::array<float, 3>& f) {
    const auto& m = Map.cell.Cr_Orth_cel;
    std::array<float, 3> c{};
    for (int r = 0; r < 3; ++r) {
        c[r] = m(r + 1, 1) * f[0] + m(r + 1, 2) * f[1] + m(r + 1, 3) * f[2];
        // Rounding residue is snapped to zero, so a component of -0.00005 comes out as 0 and is
        // not taken for a point just below an axis.
        if (std::abs(c[r]) <= 1e-4f) c[r] = 0.0f;
    }
    return c;
}

// The counterpart of Cartesian_Of. The same cut of 1e-4 here means a ten-thousandth of a cell
// edge, because the result is in fractions.
std::array<float, 3> Fractional_Of(const std::array<float, 3>& c) {
    const auto& m = Map.cell.Orth_Cr_cel;
    std::array<float, 3> f{};
    for (int r = 0; r < 3; ++r) {
        f[r] = m(r + 1, 1) * c[0] + m(r + 1, 2) * c[1] + m(r + 1, 3) * c[2];
        if (std::abs(f[r]) <= 1e-4f) f[r] = 0.0f;
    }
    return f;
}

namespace {

// Rows are looked up by level through Level_Set_Colour, which clamps to 1 to 20, so a table needs
// all 20 rows. Palette_Colour packs the three components with the first in the lowest byte.
constexpr std::array<std::array<int, 3>, 20> Set_1{{{128, 255, 255}, {55, 255, 255},
                                                    {0, 255, 255},   {181, 218, 255},
                                                    {77, 166, 255},  {6, 131, 255},
                                                    {153, 153, 255}, {94, 94, 255},
                                                    {0, 0, 249},     {0, 0, 170},
                                                    {231, 81, 16},   {241, 107, 50},
                                                    {255, 128, 0},   {255, 152, 49},
                                                    {230, 169, 9},   {247, 189, 36},
                                                    {249, 205, 89},  {206, 191, 2},
                                                    {251, 232, 2},   {254, 240, 73}}};
constexpr std::array<std::array<int, 3>, 20> Set_2{{{68, 120, 57},  {73, 150, 57},
                                                    {76, 186, 54},  {44, 252, 3},
                                                    {166, 163, 72}, {199, 194, 55},
                                                    {224, 218, 33}, {250, 242, 0},
                                                    {120, 48, 6},   {158, 67, 14},
                                                    {214, 91, 19},  {250, 144, 82},
                                                    {238, 167, 242}, {223, 99, 230},
                                                    {226, 50, 235}, {242, 3, 255},
                                                    {31, 95, 115},  {37, 132, 161},
                                                    {18, 161, 204}, {3, 204, 255}}};

// Halves round away from zero: 2.5 gives 3 and -0.5 gives -1.
int Nint(float x) {
    return static_cast<int>(std::lround(x));
}

// The axes of a section: h, v, d as 0-based axis numbers of a, b, c.
std::array<int, 3> Section_Axes(int axis) {
    // The three cases are cyclic shifts of a, b, c: axis 1 shows a across and b up at a fixed c,
    // axis 2 shows b and c at a fixed a, axis 3 shows c and a at a fixed b. Other values fall back
    // to axis 1. Grid_Value and the title tables follow the same order and must change with it.
    switch (axis) {
        case 2:
            return {1, 2, 0};
        case 3:
            return {2, 0, 1};
        default:
            return {0, 1, 2};
    }
}

// The pair comes back as stored and may run downwards; Build_Section_Values and Draw_Section_Atoms
// sort it with min and max before using it as a window.
const std::array<float, 2>& Range_Of(int a) {
    return a == 0 ? Map.x_range : (a == 1 ? Map.y_range : Map.z_range);
}

// Takes 1-based indices along the section's h, v and depth and puts them back into the a, b, c
// order of plot_rho. For axis 2, h is b, v is c and the depth is a, hence plot_rho(k, i, j).
float Grid_Value(int axis, int i, int j, int k) {
    switch (axis) {
        case 2:
            return Map.plot_rho(k, i, j);
        case 3:
            return Map.plot_rho(j, k, i);
        default:
            return Map.plot_rho(i, j, k);
    }
}


// Plane mode takes precedence over the Cartesian setting, which is kept separately for each of the
// three axes. When this holds, plot units are Cartesian lengths; for an ordinary section they are
// cell fractions.
bool Oblique() {
    return !Plot.Plane_Mode && Plot.Cartesian_Section[std::clamp(Plot.Section_Axis, 1, 3) - 1];
}

// Whether a Cartesian point of an oblique section lies inside the section's parallelogram.
bool Inside_Section(double h, double v) {
    const Plot_State& s = Plot;
    const auto ax = Section_Axes(s.Section_Axis);
    std::array<float, 3> c{};
    c[ax[0]] = static_cast<float>(h), c[ax[1]] = static_cast<float>(v);
    const auto f = Fractional_Of(c);
    constexpr float slack = 1e-3f;
    return f[ax[0]] >= s.Section_Start[0] - slack && f[ax[0]] <= s.Section_End[0] + slack &&
           f[ax[1]] >= s.Section_Start[1] - slack && f[ax[1]] <= s.Section_End[1] + slack;
}

// Zero counts as positive. With Sum_All off and only Sum_Positive on, -0.3 is dropped and 0 is
// kept; with all three flags off nothing is added and the section stays at zero. The test applies
// to a single layer as well as to a sum.
bool Counted(float v) {
    const Plot_State& s = Plot;
    return s.Sum_All || (s.Sum_Positive && v >= 0.0f) || (s.Sum_Negative && v < 0.0f);
}


// Builds a Fortran-style edit descriptor at run time, for example "(f7.3)" for w = 7 and d = 3, so
// results are padded on the left to the width w.
std::string Fixed(float v, int w, int d) {
    return rt::Format_Text("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}

std::string Trimmed_Number(float v) {
    return std::string(quarnel::Trimmed_Both(Fixed(v, 10, 2)));
}

}  // namespace

// Levels outside 1 to 20 take the nearest end of the table, and a set number other than 2 or 3
// falls back to Set_1. Set 3 is read from Plot at each call, so edited user colours show at the
// next drawing.
std::array<int, 3> Level_Set_Colour(int set, int level) {
    const int i = std::clamp(level, 1, 20) - 1;
    if (set == 2) return Set_2[i];
    if (set == 3) return Plot.User_Colours[i];
    return Set_1[i];
}

// Turns a palette entry into a packed colour: first component + 256 * second + 65536 * third.
// Entries not listed here come out in the foreground colour, so an unset level style still draws
// something visible.
int Palette_Colour(int entry) {
    if (entry == 0) return Plot.Background_Colour;
    if (entry == 120) return Plot.Foreground_Colour;
    // The density scale of the relief, apart from every level colour.
    if (entry == 60) return 255 + 65536 * 128;
    // Atoms on, above and below the section.
    if (entry == 16) return 256 * 200;
    if (entry == 192) return 255;
    if (entry == 128) return 65536 * 255 + 256 * 128;
    // Entries 197 to 216 stand for levels 1 to 20 of the chosen set, so changing Colour_Set
    // recolours them without touching the level styles.
    if (entry >= 197 && entry <= 216) {
        const auto c = Level_Set_Colour(Plot.Colour_Set, entry - 196);
        return c[0] + 256 * c[1] + 65536 * c[2];
    }
    return Plot.Foreground_Colour;
}

// Spaces the levels evenly strictly between the limits: lo = 0, hi = 10 and four levels give 2, 4,
// 6 and 8. If hi is below lo the levels fall, which Draw_Section_View allows for by sorting. The
// clamped count is stored back in Plot, so later code can rely on at least one level.
void Compute_Levels(float lo, float hi) {
    Plot_State& s = Plot;
    s.Level_Count = std::clamp(s.Level_Count, 1, 20);
    for (int i = 1; i <= s.Level_Count; ++i)
        s.Level_Value[i - 1] = lo + (hi - lo) * static_cast<float>(i) / (s.Level_Count + 1);
}

// Fills Section_Values in one of three ways (rotated plane, oblique layer, plain layer), then sets
// the levels. It also leaves the section's limits, steps and value grid in Plot, where
// Section_Value_At, the mouse readout and the atom markers read them, so it must run before those.
// It expects every grid count to be at least 1, which Draw_Section_View checks first.
void Build_Section_Values() {
    Plot_State& s = Plot;
    const auto& g = Input.Grid_Points;
    const auto ax = Section_Axes(s.Section_Axis);
    const int nh = g[ax[0]], nv = g[ax[1]], nd = g[ax[2]];
    const auto &rh = Range_Of(ax[0]), &rv = Range_Of(ax[1]), &rd = Range_Of(ax[2]);
    // Sorting the limits makes a range typed upside down behave like an upright one.
    s.Section_Start = {std::min(rh[0], rh[1]), std::min(rv[0], rv[1])};
    s.Section_End = {std::max(rh[0], rh[1]), std::max(rv[0], rv[1])};
    s.Section_Depth_Start = std::min(rd[0], rd[1]);
    s.Section_Depth_End = std::max(rd[0], rd[1]);
    // The range is split into as many intervals as there are grid points, so the values have one
    // more point than that along each axis.
    s.Section_Step = {std::abs(rh[1] - rh[0]) / std::max(nh, 1),
                      std::abs(rv[1] - rv[0]) / std::max(nv, 1),
                      std::abs(rd[1] - rd[0]) / std::max(nd, 1)};
    // Values_Origin and Values_Step describe the grid on which Section_Values lies, in plot units.
    // For a plain section they equal the section's own start and step; the other two modes replace
    // them.
    s.Values_Origin = s.Section_Start;
    s.Values_Step = {s.Section_Step[0], s.Section_Step[1]};
    if (s.Plane_Mode) {
        s.Section_Values.resize(50, 50);
        std::fill(s.Section_Values.data(), s.Section_Values.data() + s.Section_Values.size(), 0.0f);
        Build_Rotated_Section();
        // Taken again after the call, so that limits and steps set while building the plane reach
        // Section_Value_At.
        s.Values_Origin = s.Section_Start;
        s.Values_Step = {s.Section_Step[0], s.Section_Step[1]};
    } else if (Oblique()) {
        // The corners of the layer in Cartesian coordinates along the section's two axes.
        const float t = s.Section_Depth_Start + (s.Layer_Index[ax[2]] - 1) * s.Section_Step[2];
        // The corners run round the outline, so neighbours share an edge: 0 to 1 is the left edge
        // along v and 0 to 3 the lower edge along h. The axis drawing in Draw_Section_View relies
        // on this order.
        const float hv[4][2] = {{s.Section_Start[0], s.Section_Start[1]},
                                {s.Section_Start[0], s.Section_End[1]},
                                {s.Section_End[0], s.Section_End[1]},
                                {s.Section_End[0], s.Section_Start[1]}};
        for (int c = 0; c < 4; ++c) {
            std::array<float, 3> f{};
            f[ax[0]] = hv[c][0], f[ax[1]] = hv[c][1], f[ax[2]] = t;
            const auto x = Cartesian_Of(f);
            s.Section_Corners[c] = {x[ax[0]], x[ax[1]]};
        }
        // The values are sampled on an upright rectangle around the parallelogram, since the
        // contour routine is given one coordinate list per axis.
        float hmin = 1e30f, hmax = -1e30f, vmin = 1e30f, vmax = -1e30f;
        for (const auto& c : s.Section_Corners)
            hmin = std::min(hmin, c[0]), hmax = std::max(hmax, c[0]), vmin = std::min(vmin, c[1]),
            vmax = std::max(vmax, c[1]);
        s.Section_Box = {hmin, hmax, vmin, vmax};
        s.Values_Origin = {hmin, vmin};
        // Two sampling intervals per grid interval: nh = 50 gives 101 points across the box.
        s.Values_Step = {(hmax - hmin) / (2 * std::max(nh, 1)), (vmax - vmin) / (2 * std::max(nv, 1))};
        s.Section_Values.resize(2 * nh + 1, 2 * nv + 1);
        std::fill(s.Section_Values.data(), s.Section_Values.data() + s.Section_Values.size(), 0.0f);
        // Without a sum there is one pass over the current layer; the stored count is reset to
        // match.
        if (!s.Layer_Sum_On) s.Layer_Sum_Count = 1;
        for (int r = 1; r <= s.Layer_Sum_Count; ++r) {
            int first = s.Layer_Index[ax[2]], last = first;
            if (s.Layer_Sum_On) {
                const float step = s.Section_Step[2] > 0 ? s.Section_Step[2] : 1.0f;
                // The clamp keeps the layer numbers inside the grid, and the guarded step avoids a
                // division by zero for a range of no thickness. A range whose end lies below its
                // start gives first > last and adds nothing.
                first = std::clamp(Nint(s.Layer_Sum_Range[r - 1][0] / step), 1, nd);
                last = std::clamp(Nint(s.Layer_Sum_Range[r - 1][1] / step), 1, nd);
            }
            for (int k = first; k <= last; ++k) {
                // The layer's depth on the cell grid; the in-plane point read bilinearly.
                int kk = k % (nd + 1);
                // Layer nd + 1 is read as layer 1: with nd = 50, k = 51 leaves remainder 0 and
                // becomes 1. The depth below still uses k itself.
                if (kk == 0) kk = 1;
                const float depth = s.Section_Depth_Start + (k - 1) * s.Section_Step[2];
                std::array<float, 3> f0{};
                f0[ax[0]] = s.Section_Start[0], f0[ax[1]] = s.Section_Start[1], f0[ax[2]] = depth;
                // Only the component of c0 along the depth axis survives, because the loops
                // overwrite the other two. It fixes where the layer lies in Cartesian space before
                // each point is turned back into fractions.
                const auto c0 = Cartesian_Of(f0);
                for (int i = 1; i <= 2 * nh + 1; ++i)
                    for (int j = 1; j <= 2 * nv + 1; ++j) {
                        std::array<float, 3> c = c0;
                        c[ax[0]] = hmin + (i - 1) * s.Values_Step[0];
                        c[ax[1]] = vmin + (j - 1) * s.Values_Step[1];
                        const auto f = Fractional_Of(c);
                        // The in-plane position on the plot grid of the box, bilinear between
                        // its points; outside the box (masked when drawn) the edge is taken.
                        auto at = [&](int a, int e, int n_a) {
                            const float step = s.Section_Step[e] > 0 ? s.Section_Step[e] : 1.0f;
                            const float g =
                                std::clamp((f[a] - s.Section_Start[e]) / step, 0.0f, float(n_a));
                            // The cell stops at n_a - 1, so that the neighbour read at lo + 2
                            // still exists. With n_a = 50, g = 12.3 gives index 13 and weight 0.3,
                            // while g = 50 gives index 50 and weight 1, which is exactly grid
                            // point 51.
                            const int lo = std::min(static_cast<int>(g), n_a - 1);
                            return std::pair<int, float>{lo + 1, g - lo};
                        };
                        const auto [i0, ti] = at(ax[0], 0, nh);
                        const auto [j0, tj] = at(ax[1], 1, nv);
                        const float v = quarnel::Interpolate_Bilinear(
                            ti, tj, Grid_Value(s.Section_Axis, i0, j0, kk),
                            Grid_Value(s.Section_Axis, i0, j0 + 1, kk),
                            Grid_Value(s.Section_Axis, i0 + 1, j0, kk),
                            Grid_Value(s.Section_Axis, i0 + 1, j0 + 1, kk));
                        // The sign test is made on the interpolated value, not on the four grid
                        // values behind it.
                        if (Counted(v)) s.Section_Values(i, j) += v;
                    }
            }
        }
    } else {
        s.Section_Values.resize(nh + 1, nv + 1);
        std::fill(s.Section_Values.data(), s.Section_Values.data() + s.Section_Values.size(), 0.0f);
        if (!s.Layer_Sum_On) s.Layer_Sum_Count = 1;
        // Ranges are added one after another without a check for overlap, so a layer that lies in
        // two ranges counts twice.
        for (int r = 1; r <= s.Layer_Sum_Count; ++r) {
            int first = s.Layer_Index[ax[2]], last = first;
            if (s.Layer_Sum_On) {
                const float step = s.Section_Step[2] > 0 ? s.Section_Step[2] : 1.0f;
                first = std::clamp(Nint(s.Layer_Sum_Range[r - 1][0] / step), 1, nd);
                last = std::clamp(Nint(s.Layer_Sum_Range[r - 1][1] / step), 1, nd);
            }
            // A single layer may be nd + 1, the far end of the range, which the limits used for a
            // sum exclude. An index outside the grid is pulled to the nearest layer.
            first = std::clamp(first, 1, nd + 1), last = std::clamp(last, 1, nd + 1);
            for (int k = first; k <= last; ++k)
                for (int j = 1; j <= nv + 1; ++j)
                    for (int i = 1; i <= nh + 1; ++i) {
                        const float v = Grid_Value(s.Section_Axis, i, j, k);
                        if (Counted(v)) s.Section_Values(i, j) += v;
                    }
        }
    }
    float lo = 0, hi = 0;
    // The level limits come from the fixed range if there is one, otherwise from the extremes of
    // the whole map. Using the map and not the layer keeps levels and colours comparable while
    // stepping through layers.
    if (s.Levels_Fixed) {
        const auto& r = s.Levels_Scaled ? s.Level_Range_Scaled : s.Level_Range;
        lo = r[0], hi = r[1];
    } else if (Map.rho.allocated() && Map.rho.size() > 0) {
        const auto [mn, mx] = std::minmax_element(Map.rho.data(), Map.rho.data() + Map.rho.size());
        lo = *mn, hi = *mx;
    }
    // Summed values can run far beyond those of one layer, so for a sum the section's own extremes
    // replace the limits found above, a fixed range included.
    if (s.Layer_Sum_On && s.Section_Values.size() > 0) {
        const auto* d = s.Section_Values.data();
        const auto [mn, mx] = std::minmax_element(d, d + s.Section_Values.size());
        lo = *mn, hi = *mx;
    }
    Compute_Levels(lo, hi);
}

// Reads the built section at a point in plot units by bilinear interpolation. With origin 0 and
// step 0.02, h = 0.05 lies at 2.5 steps, halfway between elements 3 and 4. Points outside take the
// edge value, and before the first build the result is 0.
float Section_Value_At(float h, float v) {
    const Plot_State& s = Plot;
    const auto& a = s.Section_Values;
    if (!a.allocated() || a.size() == 0) return 0.0f;
    const int nh = a.extent(1), nv = a.extent(2);
    const float th = s.Values_Step[0] > 0 ? (h - s.Values_Origin[0]) / s.Values_Step[0] : 0.0f;
    const float tv = s.Values_Step[1] > 0 ? (v - s.Values_Origin[1]) / s.Values_Step[1] : 0.0f;
    const float ch = std::clamp(th, 0.0f, static_cast<float>(nh - 1));
    const float cv = std::clamp(tv, 0.0f, static_cast<float>(nv - 1));
    // At the far edge the last full cell is kept and the weight becomes 1. The second bound, and
    // the min for i1 and j1, cover a section only one point wide, where both neighbours are the
    // same element.
    const int i = std::min(static_cast<int>(ch), std::max(nh - 2, 0));
    const int j = std::min(static_cast<int>(cv), std::max(nv - 2, 0));
    const int i1 = std::min(i + 1, nh - 1), j1 = std::min(j + 1, nv - 1);
    const float t = ch - i, u = cv - j;
    return quarnel::Interpolate_Bilinear(t, u, a(i + 1, j + 1), a(i + 1, j1 + 1), a(i1 + 1, j + 1),
                                         a(i1 + 1, j1 + 1));
}

// Composes the status text for the current mode and keeps it in Section_Label even when the window
// is closed. Handle_Plot_Mouse_Move calls it again to bring the label back when the pointer leaves
// the section.
void Write_Section_Label() {
    const Plot_State& s = Plot;
    // Named after the depth axis of each section: axis 1 steps through layers along Z, axis 2
    // along X and axis 3 along Y.
    static const char* const names[] = {"Z", "X", "Y"};
    const int a = std::clamp(s.Section_Axis, 1, 3);
    std::string label;
    auto after = [&](const std::string& piece) {
        // Trailing blanks go before each piece is joined. For a label of blanks only, the search
        // finds nothing, and adding 1 to that result wraps to 0, so the whole label is cleared.
        label.erase(label.find_last_not_of(' ') + 1);
        label += piece;
    };
    auto signed_term = [&](float value, int width, const char* name) {
        after(" ");
        // A negative number brings its own sign; others get a written plus, so the terms read as a
        // sum.
        label += value < 0 ? Fixed(value, width, 3) : "+ " + Fixed(value, width, 3);
        after(name);
    };
    // A summed plane has no text here, so the status field is filled with blanks.
    if (s.Plane_Mode && s.Layer_Sum_On) {
    } else if (s.Plane_Mode) {
        const auto& n = s.Plane_Normal;
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The constant D in n·x + D = 0 for a plane lying Plane_Offset along its normal. For n =
        // (0, 0, 2) and an offset of 1.5, D is -3, and 2z - 3 = 0 gives z = 1.5.
        Plot.Plane_Constant = -length * s.Plane_Offset;
        label = "Plane " + Fixed(n[0], 10, 3);
        after("X");
        signed_term(n[1], 10, "Y");
        signed_term(n[2], 10, "Z");
        signed_term(Plot.Plane_Constant, 12, "");
        after(" = 0");
    } else if (s.Layer_Sum_On) {
        label = std::string(" Add Layers ") + names[a - 1] + " " + std::string(10, ' ') +
                Fixed(s.Layer_Sum_Window[0], 7, 4) + " <->" + Fixed(s.Layer_Sum_Window[1], 7, 4);
    } else {
        const int d = Section_Axes(a)[2];
        const int k = s.Layer_Index[d];
        // Layer 1 lies at the start of the range. Both ends are layers, which is why the total
        // shown is the number of grid points plus one.
        const float z = (k - 1) * Map.grid_step[d] + Range_Of(d)[0];
        label = std::string(" Layer ") + names[a - 1] + ": " + rt::Format_Text("(i3)", k) + "/" +
                rt::Format_Text("(i3)", Input.Grid_Points[d] + 1) + std::string(10, ' ') + " " +
                names[a - 1] + ": " + Fixed(z, 7, 4);
    }
    // A fixed length of 100 characters pads short labels with blanks and cuts longer ones.
    label.resize(100, ' ');
    Section_Label = label;
    if (winkit::Main_Window_Open()) winkit::Set_Status_Text(1, label);
}

// Redraws the whole picture from Plot and Map: values and levels first, then the drawing area,
// contour segments, the chosen view, atoms, legend and label. The order matters, because the
// layout needs the section limits from Build_Section_Values, and the atoms need the plot units
// that the legend later replaces.
void Draw_Section_View() {
    Plot_State& s = Plot;
    winkit::Graphics_Surface& g = Plot_Bitmap();
    const auto pane = winkit::Drawing_Pane_Size();
    g.Resize(std::max(pane.width, 320), std::max(pane.height, 240));
    g.Set_Background(Palette_Colour(0));
    g.Fill_Surface(Palette_Colour(0));
    // Without a map the pane shows plain background; the stored area, units and label stay as they
    // were.
    if (!Map.plot_rho.allocated() || Input.Grid_Points[0] < 1 || Input.Grid_Points[1] < 1 ||
        Input.Grid_Points[2] < 1)
        return g.Show_In_Drawing_Pane();
    Build_Section_Values();
    const auto ax = Section_Axes(s.Section_Axis);
    // Sizes come from the values and not from Grid_Points, because oblique sections have twice as
    // many intervals and a plane has its own grid.
    const int nh = s.Section_Values.extent(1) - 1, nv = s.Section_Values.extent(2) - 1;
    const bool oblique = Oblique();
    const float h0 = oblique ? s.Section_Box[0] : s.Section_Start[0];
    const float h1 = oblique ? s.Section_Box[1] : s.Section_End[0];
    const float v0 = oblique ? s.Section_Box[2] : s.Section_Start[1];
    const float v1 = oblique ? s.Section_Box[3] : s.Section_End[1];

    // The section drawn undistorted, as large as the available box allows.
    const double W = g.Width(), H = g.Height();
    const double wa = (s.Legends_On ? 0.68 : 0.75) * W, ha = 0.68 * H;
    // With legends the section is shifted left: it then reaches at most 0.45 + 0.34 = 0.79 of the
    // width, clear of the colour boxes that start at 0.85.
    const double cx = s.Legends_On ? 0.45 : 0.5;
    // A plane is drawn in ångström already; a section in cell fractions.
    const double fh = s.Plane_Mode || oblique ? 1.0 : Map.cell.Lengths(ax[0] + 1);
    const double fv = s.Plane_Mode || oblique ? 1.0 : Map.cell.Lengths(ax[1] + 1);
    const double lh = std::max(1e-6, (h1 - h0) * fh), lv = std::max(1e-6, (v1 - v0) * fv);
    // Pixels per ångström, the smaller of what width and height permit. A section of 10 by 5 Å
    // without legends on a surface of 1000 by 800 allows 750 / 10 = 75 and 544 / 5 = 108.8, so 75
    // is used for both directions. The half sizes become dx = 0.375 and dy = 0.234.
    const double scale = std::min(wa / lh, ha / lv);
    const double dx = 0.5 * lh * scale / W, dy = 0.5 * lv * scale / H;
    // Area and units are kept in Plot so that To_Plot_Units can turn mouse positions back into
    // section coordinates.
    Plot.Plot_Area = {cx - dx, 0.5 - dy, cx + dx, 0.5 + dy};
    Plot.Plot_Units = {h0, v0, h1, v1};
    g.Set_Area(Plot.Plot_Area[0], Plot.Plot_Area[1], Plot.Plot_Area[2], Plot.Plot_Area[3]);
    g.Set_Units(h0, v0, h1, v1);

    const int nc = s.Level_Count;
    // The contour routine wants ascending levels; a range typed upside down gives them falling.
    std::vector<int> order(nc);
    // order leads from a position in the ascending list to the level's own index. Falling levels
    // 6, 4, 2 give order 2, 1, 0 and Z = 2, 4, 6; each value then keeps the colour and line style
    // chosen for its level.
    for (int i = 0; i < nc; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return s.Level_Value[a] < s.Level_Value[b]; });
    auto level_colour = [&](int level) {  // level 1..nc
        return Palette_Colour(s.Level_Style[level - 1].colour);
    };

    quarnel::Array<float, 1> X(nh + 1), Y(nv + 1), Z(nc);
    // These coordinates must match Section_Values point by point, so they use Values_Step and
    // start at the same corner as Values_Origin.
    for (int i = 1; i <= nh + 1; ++i) X(i) = h0 + (i - 1) * s.Values_Step[0];
    for (int j = 1; j <= nv + 1; ++j) Y(j) = v0 + (j - 1) * s.Values_Step[1];
    for (int i = 1; i <= nc; ++i) Z(i) = s.Level_Value[order[i - 1]];
    // Each column holds one end of a line: h, v and the level's position in Z. Columns 1 and 2
    // form the first line, 3 and 4 the next, and np counts the columns filled.
    quarnel::Array<float, 2> seg(3, quarnel::Max_Contour_Columns);
    int np = 0;
    quarnel::Build_Contour_Segments(s.Section_Values, 1, nh + 1, 1, nv + 1, X, Y, Z, nc, np, seg);

    if (s.View_Kind == 2) {
        // Filled bands: each grid point's cell in the colour of the highest level below it, and
        // the values below the lowest level in the lowest level's colour, so that no cell shows
        // the background. One raster of half-step blocks, whose block b takes the grid point
        // nearest its centre, paints the cells edge to edge without seams, clipped to the
        // section as the cells are; outside an oblique section's parallelogram lies the
        // background.
        const int bx = 2 * nh, by = 2 * nv;
        if (bx > 0 && by > 0) {
            std::vector<int> cells(static_cast<std::size_t>(bx) * static_cast<std::size_t>(by));
            for (int j = 1; j <= by; ++j)
                for (int i = 1; i <= bx; ++i) {
                    // Each inner grid point owns two blocks and each end point one. With nh = 2
                    // the four blocks take points 1, 2, 2 and 3.
                    const int pi = 1 + i / 2, pj = 1 + j / 2;
                    const float v = s.Section_Values(pi, pj);
                    // Counts the levels not above v. With levels 2, 4 and 6, v = 4.5 gives band 2,
                    // while v = 1 gives band 0, which the max below turns into the first level.
                    int band = 0;
                    while (band < nc && Z(band + 1) <= v) ++band;
                    int colour = level_colour(order[std::max(band, 1) - 1] + 1);
                    if (nc < 1 || (oblique && !Inside_Section(X(pi), Y(pj))))
                        colour = Palette_Colour(0);
                    // Stored row by row with i running fastest, starting from the row at v0.
                    cells[static_cast<std::size_t>(j - 1) * bx + (i - 1)] = colour;
                }
            const auto& a = Plot.Plot_Area;  // the raster is placed in drawing units
            g.Put_Cells(a[0] * g.Units_Width(), a[1] * g.Units_Height(), a[2] * g.Units_Width(),
                        a[3] * g.Units_Height(), bx, by, cells.data());
        }
    }
    if (s.View_Kind == 3) {
        // The relief: each contour line lifted to its level and seen from the view angles.
        const float lo = std::min(Z(1), Z(nc)), hi = std::max(Z(1), Z(nc));
        const double az = s.Azimuth * M_PI / 180.0, el = s.Elevation * M_PI / 180.0;
        // Scales h and v to -0.5 to 0.5, turns them by the azimuth, then tilts by the elevation.
        // At elevation 0 the relief is seen from the side and only height moves a point up. At
        // azimuth 0 and elevation 30 the top of corner (h1, v1) lands at x = 0.5 and y = 0.25 +
        // 0.52 = 0.77.
        auto project = [&](double h, double v, double z, double& px, double& py) {
            const double u = (v - v0) / std::max(1e-6f, v1 - v0) - 0.5;
            const double w = (h - h0) / std::max(1e-6f, h1 - h0) - 0.5;
            // With a single level, or equal ones, there is no height range, so the relief lies
            // flat and the division by zero is avoided.
            const double zz = hi > lo ? (z - lo) / (hi - lo) : 0.0;
            px = std::cos(az) * u - std::sin(az) * w;
            py = (std::sin(az) * u + std::cos(az) * w) * std::sin(el) + 0.6 * zz * std::cos(el);
        };
        // This fixed window holds the box at every azimuth for elevations of 0 to 45 degrees: a
        // base corner lies at most 0.707 from the centre, and the highest point reaches about
        // 0.92.
        g.Set_Units(-0.8, -0.5, 0.8, 1.0);
        g.Set_Colour(Palette_Colour(120));
        // The first corner is repeated so that four lines close the base.
        const double corners[5][2] = {{h0, v0}, {h1, v0}, {h1, v1}, {h0, v1}, {h0, v0}};
        for (int c = 0; c < 4; ++c) {
            double ax1, ay1, ax2, ay2;
            project(corners[c][0], corners[c][1], lo, ax1, ay1);
            project(corners[c + 1][0], corners[c + 1][1], lo, ax2, ay2);
            g.Line(ax1, ay1, ax2, ay2);
        }
        // Scales: eleven values along each section axis, from its maximum down in tenths of its
        // range, the relief's x along the section's vertical axis and its y along the
        // horizontal one, and the density up the corner; outside a plane the axis titles.
        auto line = [&](double ha, double va, double za, double hb, double vb, double zb) {
            double x1, y1, x2, y2;
            project(ha, va, za, x1, y1);
            project(hb, vb, zb, x2, y2);
            g.Line(x1, y1, x2, y2);
        };
        auto text = [&](double h, double v, double z, const std::string& t) {
            double x, y;
            project(h, v, z, x, y);
            g.Text(x, y, t);
        };
        const double dh = h1 - h0, dv = v1 - v0;
        g.Set_Font(101, 0, 0.012, 0.03);
        g.Set_Alignment(winkit::Align_Centre);
        for (int k = 0; k <= 10; ++k) {
            const double v = v1 - k * dv / 10, h = h1 - k * dh / 10;
            line(h0, v, lo, h0 - 0.03 * dh, v, lo);
            text(h0 - 0.1 * dh, v, lo, Trimmed_Number(static_cast<float>(v)));
            line(h, v0, lo, h, v0 - 0.03 * dv, lo);
            text(h, v0 - 0.1 * dv, lo, Trimmed_Number(static_cast<float>(h)));
        }
        g.Set_Colour(Palette_Colour(60));
        line(h0, v0, lo, h0, v0, hi);
        g.Set_Alignment(winkit::Align_Right);
        for (int k = 0; k <= 5; ++k) {
            const double z = lo + k * (hi - lo) / 5;
            line(h0, v0, z, h0 - 0.02 * dh, v0 - 0.02 * dv, z);
            text(h0 - 0.04 * dh, v0 - 0.04 * dv, z, Trimmed_Number(static_cast<float>(z)));
        }
        g.Set_Colour(Palette_Colour(120));
        if (!s.Plane_Mode) {
            // The pairs are reversed against the flat view's titles: the first belongs to the edge
            // that runs along v, the second to the edge along h.
            static const char* const titles3[3][2] = {{"y/b", "x/a"}, {"z/c", "y/b"}, {"x/a", "z/c"}};
            const int a = std::clamp(s.Section_Axis, 1, 3) - 1;
            g.Set_Alignment(winkit::Align_Centre);
            text(h0 - 0.22 * dh, v0 + 0.3 * dv, lo, titles3[a][0]);
            text(h0 + 0.3 * dh, v0 - 0.22 * dv, lo, titles3[a][1]);
            g.Set_Alignment(winkit::Align_Right);
            text(h0 - 0.06 * dh, v0 - 0.06 * dv, lo + 0.7 * (hi - lo), "Density");
        }
        g.Set_Alignment(winkit::Align_Left);
        for (int c = 0; c + 1 < np; c += 2) {
            // seg holds a position in the ascending Z, so the height is read with it directly,
            // while the colour must go through order.
            const int level = static_cast<int>(seg(3, c + 1));
            const double z = Z(level);
            double ax1, ay1, ax2, ay2;
            project(seg(1, c + 1), seg(2, c + 1), z, ax1, ay1);
            project(seg(1, c + 2), seg(2, c + 2), z, ax2, ay2);
            g.Set_Colour(level_colour(order[level - 1] + 1));
            g.Line(ax1, ay1, ax2, ay2);
        }
        g.Set_Colour(Palette_Colour(120));
        // The section's units come back because Draw_Section_Atoms places and sizes its markers in
        // them.
        g.Set_Units(h0, v0, h1, v1);
    } else {
        // Filled bands were painted above, so contour lines belong to kind 1 alone; the frame and
        // axes that follow serve both kinds.
        if (s.View_Kind == 1)
            for (int c = 0; c + 1 < np; c += 2) {
                // An oblique section shows only what lies inside its parallelogram.
                if (oblique && !(Inside_Section(seg(1, c + 1), seg(2, c + 1)) &&
                                 Inside_Section(seg(1, c + 2), seg(2, c + 2))))
                    continue;
                const int level = static_cast<int>(seg(3, c + 1));
                const auto& style = s.Level_Style[order[level - 1]];
                g.Set_Colour(level_colour(order[level - 1] + 1));
                // A level whose type was never chosen is drawn solid.
                g.Set_Line_Type(style.line_type >= 1 ? style.line_type : winkit::Line_Solid);
                g.Set_Line_Width(std::clamp(style.line_width, 1, 5));
                g.Line(seg(1, c + 1), seg(2, c + 1), seg(1, c + 2), seg(2, c + 2));
            }
        // The last contour's dash pattern and width would otherwise carry over to the frame and
        // ticks.
        g.Set_Line_Type(winkit::Line_Solid);
        g.Set_Line_Width(1);
        // Axes: the frame, eleven ticks with their values, and the titles.
        static const char* const titles[3][2] = {{"x/a", "y/b"}, {"y/b", "z/c"}, {"z/c", "x/a"}};
        const int a = std::clamp(s.Section_Axis, 1, 3) - 1;
        g.Set_Colour(Palette_Colour(120));
        // Tick lengths are 1.5 % of the opposite range, because th is measured along v and tv
        // along h, and the two units may differ widely.
        const float th = 0.015f * (v1 - v0), tv = 0.015f * (h1 - h0);
        g.Set_Font(101, 0, 0.012, 0.03);
        g.Set_Alignment(winkit::Align_Centre);
        if (oblique) {
            // The parallelogram c1 c2 c3 c4 with eleven ticks on its lower and left edges and
            // the section's fractional limits at its corners.
            const auto& c = s.Section_Corners;
            for (int e = 0; e < 4; ++e)
                g.Line(c[e][0], c[e][1], c[(e + 1) % 4][0], c[(e + 1) % 4][1]);
            for (int t = 0; t <= 10; ++t) {
                const float bx = c[0][0] + t / 10.0f * (c[3][0] - c[0][0]);
                const float by = c[0][1] + t / 10.0f * (c[3][1] - c[0][1]);
                g.Line(bx, by, bx, by - th);
                const float lx = c[0][0] + t / 10.0f * (c[1][0] - c[0][0]);
                const float ly = c[0][1] + t / 10.0f * (c[1][1] - c[0][1]);
                g.Line(lx, ly, lx - tv, ly);
            }
            // Plot units are Cartesian here, so the corners are labelled with the fractional
            // limits instead of their plotted coordinates.
            g.Text(c[0][0], c[0][1] - 5 * th, Fixed(s.Section_Start[0], 4, 1));
            g.Text(c[3][0], c[3][1] - 5 * th, Fixed(s.Section_End[0], 4, 1));
            g.Set_Alignment(winkit::Align_Right);
            g.Text(c[0][0] - 2 * tv, c[0][1], Fixed(s.Section_Start[1], 4, 1));
            g.Text(c[1][0] - 2 * tv, c[1][1], Fixed(s.Section_End[1], 4, 1));
            g.Set_Alignment(winkit::Align_Centre);
        } else {
            g.Line(h0, v0, h1, v0), g.Line(h1, v0, h1, v1);
            g.Line(h1, v1, h0, v1), g.Line(h0, v1, h0, v0);
        }
        for (int t = 0; t <= 10 && !oblique; ++t) {
            const float h = h0 + (h1 - h0) * t / 10.0f, v = v0 + (v1 - v0) * t / 10.0f;
            g.Line(h, v0, h, v0 - th);
            g.Line(h0, v, h0 - tv, v);
            // Every second tick gets a number, six on each axis. Alignment switches to the right
            // for the vertical scale and back to the centre for the next horizontal number.
            if (t % 2 == 0) {
                g.Text(h, v0 - 5 * th, Trimmed_Number(h));
                g.Set_Alignment(winkit::Align_Right);
                g.Text(h0 - 2 * tv, v, Trimmed_Number(v));
                g.Set_Alignment(winkit::Align_Centre);
            }
        }
        // A free plane does not follow the cell axes, so there are no axis names to write.
        if (!s.Plane_Mode) {
            g.Text(h0 + 0.65f * (h1 - h0), v0 - 10 * th, titles[a][0]);
            g.Set_Alignment(winkit::Align_Right);
            g.Text(h0 - 9 * tv, v0 + 0.45f * (v1 - v0), titles[a][1]);
        }
    }
    // Drawn after the picture so that the markers lie on top, and before the legend, which changes
    // both area and units.
    if (s.Atoms_On) Draw_Section_Atoms();
    if (s.Legends_On) {
        // The legend is placed in fractions of the whole surface, independent of the section's
        // size.
        g.Set_Area(0, 0, 1, 1);
        g.Set_Units(0, 0, 1, 1);
        g.Set_Colour(Palette_Colour(120));
        g.Set_Alignment(winkit::Align_Left);
        g.Set_Font(101, 1, 0.012, 0.03);
        g.Text(0.05, 0.94, std::string(quarnel::Trimmed_Both(Input.Input_Title)));
        g.Set_Font(101, 0, 0.009, 0.022);
        // The levels share 0.8 of the height. With four of them step is 0.2 and the boxes are
        // centred at 0.2, 0.4, 0.6 and 0.8, in the levels' own order, not the sorted one.
        const double step = 0.8 / std::max(nc, 1);
        for (int i = 1; i <= nc; ++i) {
            std::string text = rt::Format_Text("(F10.3)", s.Level_Value[i - 1]);
            text.resize(15, ' ');
            s.Legend_Text[i - 1] = text;
            const double y = 0.1 + (i - 0.5) * step;
            g.Set_Colour(level_colour(i));
            g.Rectangle(0.85, y - 0.3 * step, 0.88, y + 0.3 * step);
            g.Set_Colour(Palette_Colour(120));
            g.Set_Alignment(winkit::Align_Right);
            g.Text(0.98, y - 0.01, std::string(quarnel::Trimmed_Both(text)));
        }
    }
    // Undoes the legend's mapping, so that the surface agrees again with the stored Plot_Area and
    // Plot_Units.
    g.Set_Area(Plot.Plot_Area[0], Plot.Plot_Area[1], Plot.Plot_Area[2], Plot.Plot_Area[3]);
    g.Set_Units(h0, v0, h1, v1);
    g.Show_In_Drawing_Pane();
    Write_Section_Label();
}

namespace {

// Drawing units to the plot units of the last drawing.
std::array<double, 2> To_Plot_Units(double ux, double uy) {
    // A linear map from Plot_Area to Plot_Units without clamping, so a point outside the area
    // gives coordinates beyond the section and the callers must test for that. The lower bounds
    // avoid a division by zero before anything has been drawn.
    const auto& a = Plot.Plot_Area;
    const auto& u = Plot.Plot_Units;
    const double fx = (ux - a[0]) / std::max(1e-9, a[2] - a[0]);
    const double fy = (uy - a[1]) / std::max(1e-9, a[3] - a[1]);
    return {u[0] + fx * (u[2] - u[0]), u[1] + fy * (u[3] - u[1])};
}

// Turns the surface's vertices and the accumulated rotation about a Cartesian axis.
void Turn_View(int axis, double degrees) {
    Plot_State& s = Plot;
    const double r = degrees * M_PI / 180.0, c = std::cos(r), sn = std::sin(r);
    // p and q are the two axes that change, in cyclic order, so a positive angle turns p towards
    // q. For axis 2 and 90 degrees, (1, 0, 0) becomes (0, 1, 0).
    const int p = axis == 0 ? 1 : (axis == 1 ? 2 : 0), q = axis == 0 ? 2 : (axis == 1 ? 0 : 1);
    auto turn = [&](float& a, float& b) {
        // Both old values are copied first, because the second line still needs the old a.
        const double x = a, y = b;
        a = static_cast<float>(c * x - sn * y);
        b = static_cast<float>(sn * x + c * y);
    };
    auto& d = s.Display_List;
    // Vertices are turned in place, so successive turns add up and each works on the result of the
    // last.
    for (int i = 1; i <= s.Display_Count; ++i) turn(d(p + 1, i), d(q + 1, i));
    if (Enlarged.enl_loaded)
        for (int i = 1; i <= Enlarged.enl_count; ++i)
            turn(Enlarged.enl_cartesian(p + 1, i), Enlarged.enl_cartesian(q + 1, i));
    // The rotation is stored column by column, and each column is turned like a vertex. It thereby
    // stays equal to the product of all turns, which later geometry needs to match the turned
    // vertices.
    for (int col = 0; col < 3; ++col) turn(s.View_Rotation[3 * col + p], s.View_Rotation[3 * col + q]);
}

}  // namespace

void Handle_Plot_Mouse_Press(int button, double ux, double uy) {
    Plot.Mouse_Button = button;
    // The press position is the starting point from which the first move measures its distance.
    Plot.Mouse_Position = To_Plot_Units(ux, uy);
}

void Handle_Plot_Mouse_Release() {
    Plot.Mouse_Button = 0;
}

// Serves three views: the relief changes its angles, kinds above 3 turn or scale the surface's
// stored vertices, and flat sections show the coordinates and density under the pointer.
void Handle_Plot_Mouse_Move(double ux, double uy) {
    Plot_State& s = Plot;
    const auto [h, v] = To_Plot_Units(ux, uy);
    if (s.View_Kind >= 3) {
        const double dx = h - s.Mouse_Position[0], dy = v - s.Mouse_Position[1];
        // Updated before the button is looked at, so that each move measures from the previous one
        // and a later drag does not start with a jump.
        s.Mouse_Position = {h, v};
        if (s.View_Kind == 3) {
            if (s.Mouse_Button != 1) return;
            // The size of the movement does not matter here: each event turns by 1 degree and
            // tilts by 0.75, within 0 to 45. The remainder keeps the azimuth bounded, so 359.5 + 1
            // becomes 0.5.
            s.Azimuth = std::fmod(s.Azimuth + (dx > 0 ? 1.0f : -1.0f), 360.0f);
            s.Elevation = dy > 0 ? std::min(s.Elevation + 0.75f, 45.0f)
                                 : std::max(s.Elevation - 0.75f, 0.0f);
            return Draw_Section_View();
        }
        // A drag across the full width or height of the view box turns the surface by 45 degrees.
        const double a = 45.0 * dx / std::max(1e-9f, s.View_Box[1] - s.View_Box[0]);
        const double b = 45.0 * dy / std::max(1e-9f, s.View_Box[3] - s.View_Box[2]);
        if (s.Mouse_Button == 1) {
            if (dx != 0) Turn_View(1, a);
            if (dy != 0) Turn_View(0, -b);
        } else if (s.Mouse_Button == 3) {
            if (dx != 0) Turn_View(2, -a);
            if (dy != 0) {
                // Scaling changes the stored coordinates by 5 % per event and leaves View_Rotation
                // alone. Steps multiply: one up and one down give 1.05 * 0.95 = 0.9975 of the
                // size. The enlarged set must follow, or it would drift away from the main
                // surface.
                const float f = dy > 0 ? 1.05f : 0.95f;
                auto& d = s.Display_List;
                for (int i = 1; i <= s.Display_Count; ++i)
                    for (int c = 1; c <= 3; ++c) d(c, i) *= f;
                if (Enlarged.enl_loaded)
                    for (int i = 1; i <= Enlarged.enl_count; ++i)
                        for (int c = 1; c <= 3; ++c) Enlarged.enl_cartesian(c, i) *= f;
            }
        } else {
            return;
        }
        return Draw_Isosurface_View();
    }
    if (!s.Pointer_On) return;
    const float p = static_cast<float>(h), q = static_cast<float>(v);
    // For an oblique section this tests only the surrounding box; the parallelogram itself is
    // tested further down.
    const bool inside =
        Oblique() ? (p >= s.Section_Box[0] && p <= s.Section_Box[1] && q >= s.Section_Box[2] &&
                     q <= s.Section_Box[3])
                  : (p >= s.Section_Start[0] && p <= s.Section_End[0] &&
                     q >= s.Section_Start[1] && q <= s.Section_End[1]);
    if (!inside) return Write_Section_Label();
    const int axis = std::clamp(s.Section_Axis, 1, 3);
    const int d = Section_Axes(axis)[2];
    const float depth = (s.Layer_Index[d] - 1) * Map.grid_step[d] + Range_Of(d)[0];
    std::array<float, 3> x{};
    if (s.Plane_Mode) {
        // p and q are coordinates in the plane's own frame, so they pass through Cartesian space
        // before they can be shown as fractions.
        x = Fractional_Of(Plane_To_Cartesian(p, q, s.Plane_Offset));
    } else if (Oblique()) {
        // The Cartesian point of the layer back to fractional; outside the cell's section the
        // label comes back.
        if (!Inside_Section(p, q)) return Write_Section_Label();
        std::array<float, 3> f0{};
        f0[d] = depth;
        // As in Build_Section_Values, this point supplies the layer's height along the depth axis,
        // and the pointer replaces the other two components.
        std::array<float, 3> c = Cartesian_Of(f0);
        c[Section_Axes(axis)[0]] = p, c[Section_Axes(axis)[1]] = q;
        x = Fractional_Of(c);
        // The exact layer depth replaces the one that went through two matrix products, so the
        // readout does not flicker with rounding.
        x[d] = depth;
    } else {
        x[Section_Axes(axis)[0]] = p, x[Section_Axes(axis)[1]] = q, x[d] = depth;
    }
    const std::string text = "X:" + Fixed(x[0], 7, 3) + "   Y:" + Fixed(x[1], 7, 3) + "   Z:" +
                             Fixed(x[2], 7, 3) + "   Density:" +
                             Fixed(Section_Value_At(p, q), 9, 3);
    if (winkit::Main_Window_Open()) winkit::Set_Status_Text(1, text);
}

}  // namespace densmap

namespace densmap {

// Marks the atoms lying in or near the drawn section. The expansion over the cell is done once and
// reused while Cell_Atoms_Ready is set, so a change of atoms or space group must clear that flag.
// The surface must carry the section's units on entry.
void Draw_Section_Atoms() {
    Plot_State& s = Plot;
    if (!s.Cell_Atoms_Ready) {
        quarnel::Expand_Atoms_To_Cell(Map.space_group, Input.Input_Atoms, s.Cell_Atoms, true);
        s.Cell_Atoms_Ready = true;
    }
    winkit::Graphics_Surface& g = Plot_Bitmap();
    const auto units = g.Units();
    // 15 pixels of the picture, in plot units of x.
    const double area_width = (Plot.Plot_Area[2] - Plot.Plot_Area[0]) * g.Width();
    // With a section 600 pixels wide that spans 0 to 1, the radius is 15 / 600 = 0.025. An area of
    // no width gives 0 instead of a division by zero.
    const double radius = area_width > 0 ? 15.0 * (units[2] - units[0]) / area_width : 0.0;
    // The count is also held to the array's extent, so the loops stay inside the list.
    const int n = std::min(s.Cell_Atoms.Atom_Count, s.Cell_Atoms.Atoms.extent(1));
    auto skipped = [&](const quarnel::Atom_Record& atom) {
        // Labels starting with PK in either case, such as "pk1", are left out unless Peaks_On is
        // set. The cast to unsigned char is needed because toupper is undefined for negative
        // values.
        std::string head = std::string(quarnel::Trimmed_Both(atom.Label)).substr(0, 2);
        for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return !s.Peaks_On && head == "PK";
    };
    auto mark = [&](double h, double v, float offset, const std::string& label) {
        // The sign of the offset from the section picks the colour, with 0.0001 allowed for
        // rounding before an atom counts as off it.
        const int entry = std::abs(offset) <= 0.0001f ? 16 : (offset > 0 ? 192 : 128);
        g.Set_Colour(Palette_Colour(entry));
        g.Set_Fill(true);
        g.Circle(h, v, radius);
        g.Set_Fill(false);
        g.Set_Colour(Palette_Colour(120));
        g.Set_Alignment(winkit::Align_Left);
        g.Text(h, v, std::string(quarnel::Trimmed_Both(label)));
    };
    if (s.Plane_Mode) {
        // Atoms within 0.1 Å of the plane, in the plane's frame.
        const auto& e = s.Plane_Extent;
        for (int i = 1; i <= n; ++i) {
            const auto& atom = s.Cell_Atoms.Atoms(i);
            if (skipped(atom)) continue;
            for (int ta = -1; ta <= 1; ++ta)
                for (int tb = -1; tb <= 1; ++tb)
                    for (int tc = -1; tc <= 1; ++tc) {
                        // A plane can cut through neighbouring cells, so each atom is tried in its
                        // own cell and the 26 around it.
                        const std::array<float, 3> p{atom.Position(1) + ta, atom.Position(2) + tb,
                                                     atom.Position(3) + tc};
                        const auto q = Turn_About_View_Axes(Cartesian_Of(p));
                        // After the turn, q[2] is measured along the plane's normal and compares
                        // directly with Plane_Offset, while q[0] and q[1] are tested against the
                        // drawn extent.
                        if (q[0] < e[0] || q[0] > e[1] + 0.0001f || q[1] < e[2] ||
                            q[1] > e[3] + 0.0001f || q[2] < s.Plane_Offset - 0.1f ||
                            q[2] > s.Plane_Offset + 0.1f + 0.0001f)
                            continue;
                        mark(q[0], q[1], q[2] - s.Plane_Offset, atom.Label);
                    }
        }
        return;
    }
    const auto ax = Section_Axes(s.Section_Axis);
    const float step = s.Section_Step[2];
    const float t = s.Section_Depth_Start + (s.Layer_Index[ax[2]] - 1) * step;
    std::array<std::array<float, 2>, 3> window{};
    window[ax[0]] = {s.Section_Start[0], s.Section_End[0] + 0.0001f};
    window[ax[1]] = {s.Section_Start[1], s.Section_End[1] + 0.0001f};
    // A single layer takes atoms up to one layer step on either side: t = 0.25 with a step of 0.02
    // accepts 0.23 to 0.27. A sum uses its whole window. The small addition keeps atoms on the
    // upper limit.
    window[ax[2]] = s.Layer_Sum_On
                        ? std::array<float, 2>{s.Layer_Sum_Window[0], s.Layer_Sum_Window[1] + 0.0001f}
                        : std::array<float, 2>{t - step, t + step + 0.0001f};
    std::array<std::array<int, 2>, 3> shifts{};
    for (int a = 0; a < 3; ++a) {
        const auto& r = Range_Of(a);
        // Whole-cell shifts that cover the plotted range: 0 to 1 gives -1 to 1, and 0 to 2 gives
        // -1 to 2. Copies that land outside are removed by the window test.
        shifts[a] = {Nint(std::min(r[0], r[1])) - 1, Nint(std::max(r[0], r[1]))};
    }
    for (int i = 1; i <= n; ++i) {
        const auto& atom = s.Cell_Atoms.Atoms(i);
        if (skipped(atom)) continue;
        for (int ta = shifts[0][0]; ta <= shifts[0][1]; ++ta)
            for (int tb = shifts[1][0]; tb <= shifts[1][1]; ++tb)
                for (int tc = shifts[2][0]; tc <= shifts[2][1]; ++tc) {
                    const std::array<float, 3> p{atom.Position(1) + ta, atom.Position(2) + tb,
                                                 atom.Position(3) + tc};
                    bool inside = true;
                    for (int a = 0; a < 3; ++a)
                        inside = inside && p[a] >= window[a][0] && p[a] <= window[a][1];
                    if (!inside) continue;
                    // Measured from the current layer even when a sum is shown, so above and below
                    // refer to that layer.
                    const float offset = p[ax[2]] - t;
                    std::array<float, 3> q = p;
                    // The window test needs fractions, so the change to the oblique section's
                    // Cartesian units comes after it.
                    if (Oblique()) q = Cartesian_Of(p);
                    mark(q[ax[0]], q[ax[1]], offset, atom.Label);
                }
    }
}

}  // namespace densmap
