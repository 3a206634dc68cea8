// lucerno's drawing: the empty area and the start picture, the scale that fits the data into
// the drawing pane, the reciprocal-plane plot with its layers and the axes indicator, and the
// view of points in space.
#include <algorithm>
#include <cmath>

#include "crystal/reflection_absences.h"
#include "lucerno.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "winkit/winkit.h"

namespace lucerno {

namespace rt = quarnel::runtime;

namespace {

// The plane reflections that exist, as the list holds them.
int Plane_Count() {
    // The smaller of the record count and the coordinate rows is taken, so an index up to it fits
    // both arrays. An unallocated array gives 0, and loops from 1 then do nothing.
    return std::min(Plane_Points.List.Count, Plane_Points.XYZ.allocated() ? Plane_Points.XYZ.ubound(1) : 0);
}

int Observed_Count() {
    // The count is capped by the array's size for the same reason as in Plane_Count.
    return std::min(Input.Reflections.Count, Input.Reflections.Reflections.size());
}

// The indices of plane reflection r on the plotted layer.
IVec3 Layer_Indices(int r) {
    IVec3 h = Plane_Points.List.Reflections(r).Hkl;
    const int v = View.View_Direction;
    // The index along the view direction is replaced by the layer number, since absences depend on
    // the real layer: with direction 3 and layer 2, the point (1, 3, 0) is tested as (1, 3, 2).
    // Other directions, such as the user zone 4, keep their indices. Hkl counts from 1 and Layer
    // from 0.
    if (v >= 1 && v <= 3) h(v) = View.Layer[v - 1];
    return h;
}

}  // namespace

void Show_Surface() {
    Surface.Show_In_Drawing_Pane();
}

// Leaves a black surface with units of 0 to 1 on both axes, which stay in force until
// Set_Scale_Limits replaces them.
void Init_Display() {
    const auto size = winkit::Drawing_Pane_Size();
    Surface.Resize(std::max(size.width, 1), std::max(size.height, 1));
    Surface.Fill_Surface(RGB(0, 0, 0));
    Surface.Set_Background(RGB(0, 0, 0));
    Surface.Set_Area(0, 0, 1, 1);
    Surface.Set_Units(0, 0, 1, 1);
    Surface.Clear_Area();
    Show_Surface();
}

// The positions are fractions of the surface, and no units are set here, so the units of 0 to 1
// must already be in force.
void Write_Logo_Lucerno() {
    Surface.Fill_Surface(RGB(0, 0, 0));
    Surface.Set_Colour_Name("Yellow");
    Surface.Set_Alignment(winkit::Align_Centre);
    Surface.Set_Font(103, 1, 0.04, 0.06);
    Surface.Text(0.5, 0.65, "lucerno: Reciprocal-Space Visualiser");
    Surface.Set_Font(101, 1, 0.015, 0.03);
    Surface.Text(0.5, 0.35, std::string(quarnel::Trimmed(Program_Version)) + "  " +
                                std::string(quarnel::Trimmed(Program_Date)));
    Surface.Set_Font(101, 0);
    Show_Surface();
}

// Finds the extent of the shown data, then sets View.Plot_Scale and the surface units so that a
// coordinate times the scale is a position on the surface. It must run after a change of data,
// mode or pane size and before the drawing; Draw_Plot relies on both results.
void Set_Scale_Limits() {
    View.Plot_Scale = 1.0f;
    const auto size = winkit::Drawing_Pane_Size();
    Surface.Resize(std::max(size.width, 1), std::max(size.height, 1));
    const double w = Surface.Width(), h = Surface.Height();
    float xmin = Plot_X_Limits[0], xmax = Plot_X_Limits[1], ymin = Plot_Y_Limits[0],
          ymax = Plot_Y_Limits[1];
    bool have = false;
    if (View.Mode_2D && Plane_Count() > 0) {
        const int n = Plane_Count();
        // The extent starts from the first point instead of the old limits, so a smaller data set
        // can shrink the picture.
        xmin = xmax = Plane_Points.XYZ(1, 1);
        ymin = ymax = Plane_Points.XYZ(1, 2);
        for (int r = 2; r <= n; ++r) {
            xmin = std::min(xmin, Plane_Points.XYZ(r, 1));
            xmax = std::max(xmax, Plane_Points.XYZ(r, 1));
            ymin = std::min(ymin, Plane_Points.XYZ(r, 2));
            ymax = std::max(ymax, Plane_Points.XYZ(r, 2));
        }
        have = true;
    } else if (View.Mode_3D) {
        if (Input.ED_Loaded) {
            // Spots of electron-diffraction planes lie within 1/D_Min of the origin, so this
            // square holds them however the points are turned. A D_Min of 0.5 gives limits of -2
            // and 2.
            xmin = ymin = -1.0f / Input.D_Min;
            xmax = ymax = 1.0f / Input.D_Min;
            have = true;
        } else if (Points_3D.Count > 0) {
            xmin = xmax = Points_3D.Coordinates(1, 1);
            ymin = ymax = Points_3D.Coordinates(1, 2);
            for (int i = 2; i <= Points_3D.Count; ++i) {
                xmin = std::min(xmin, Points_3D.Coordinates(i, 1));
                xmax = std::max(xmax, Points_3D.Coordinates(i, 1));
                ymin = std::min(ymin, Points_3D.Coordinates(i, 2));
                ymax = std::max(ymax, Points_3D.Coordinates(i, 2));
            }
            // The limits are widened to be symmetric, which keeps the origin in the middle of the
            // view: -2 and 3 become -3 and 3.
            if (std::abs(xmin) >= std::abs(xmax)) xmax = -xmin; else xmin = -xmax;
            if (std::abs(ymin) >= std::abs(ymax)) ymax = -ymin; else ymin = -ymax;
            have = true;
        }
    }
    // An extent without width or height keeps the limits of the last picture.
    if (have && xmax > xmin && ymax > ymin) {
        Plot_X_Limits = {xmin, xmax};
        Plot_Y_Limits = {ymin, ymax};
    }
    xmin = Plot_X_Limits[0], xmax = Plot_X_Limits[1];
    ymin = Plot_Y_Limits[0], ymax = Plot_Y_Limits[1];
    // Written as negated comparisons so that NaN limits return here as well. The scale is then 1
    // and the units are unchanged.
    if (!(xmax > xmin) || !(ymax > ymin)) return;
    // The data may fill nine tenths of the pane, and the smaller scale fits both directions
    // without distortion. An extent of 2 by 2 in a pane of 1000 by 800 gives 450 and 360, so 360
    // is used.
    const double sx = 0.9 * w / (xmax - xmin), sy = 0.9 * h / (ymax - ymin);
    View.Plot_Scale = static_cast<float>(std::min(sx, sy));
    const double s = View.Plot_Scale;
    // The space left over is shared between opposite sides. With 2 by 2 at scale 360 the margins
    // are 140 and 40, and limits of -1 and 1 give units of -500 to 500 and -400 to 400: one unit
    // is one pixel.
    const double gx = (w - (xmax - xmin) * s) / 2, gy = (h - (ymax - ymin) * s) / 2;
    Surface.Set_Units(xmin * s - gx, ymin * s - gy, xmax * s + gx, ymax * s + gy);
}

void Write_Info_Inplot(const std::string& text) {
    // The plot's units are kept and put back at the end, because later drawing and the conversion
    // of mouse positions in Pane read them.
    const auto units = Surface.Units();
    Surface.Set_Units(0, 0, 1, 1);
    Surface.Set_Alignment(winkit::Align_Right);
    Surface.Set_Font(101, 1, 0.01, 0.03);
    Surface.Set_Colour_Name("Yellow");
    Surface.Text(0.95, 0.95, quarnel::Trimmed(text));
    Surface.Set_Font(101, 0, 0.013333, 0.033333);
    Surface.Set_Units(units[0], units[1], units[2], units[3]);
}

// Draws the lattice of u1 and u2 with u1 along x and u2 at their reciprocal angle, the same frame
// that Get_Recip_To_Cart gives the plane points, so grid nodes and points coincide when both use
// the same vectors.
void Plot_Reccell_Grid(const Vec3& u1, const Vec3& u2, float d_min) {
    const Mat3& gr = Input.Cells[0].GR;
    const float n1 = quarnel::Metric_Norm(u1, gr), n2 = quarnel::Metric_Norm(u2, gr);
    // Both lengths and d_min are divisors below; a zero or NaN draws no grid.
    if (!(n1 > 0.0f) || !(n2 > 0.0f) || !(d_min > 0.0f)) return;
    // Enough cells to reach 1/d_min along each vector, and one more: a length of 0.1 with d_min
    // 0.5 gives 20 + 1 = 21 on either side of the origin.
    const int m1 = Nint(1.0 / (d_min * n1)) + 1, m2 = Nint(1.0 / (d_min * n2)) + 1;
    float c = quarnel::Metric_Dot(u1, u2, gr) / (n1 * n2);
    // Rounding can lift the squared cosine slightly above 1, and the root below would then be NaN.
    const float c2 = std::min(c * c, 1.0f);
    const float s = std::sqrt(1.0f - c2);
    const double e1x = n1, e1y = 0, e2x = n2 * c, e2y = n2 * s;
    const double k = View.Plot_Scale;
    Surface.Set_Line_Width(1);
    for (int i = -m1; i <= m1; ++i)
        for (int j = -m2; j <= m2; ++j) {
            const double px = i * e1x + j * e2x, py = i * e1y + j * e2y;
            // The two edges that start at the origin are blue and so mark the unit cell; the
            // others take the grid colour.
            Surface.Set_Colour(i == 0 && j == 0 ? RGB(0, 0, 255) : View.Grid_Colour);
            // Each node draws its edges towards higher i and j, so every edge is drawn once and
            // the last row and column draw none beyond the grid.
            if (i < m1) Surface.Line(px * k, py * k, (px + e1x) * k, (py + e1y) * k);
            if (j < m2) Surface.Line(px * k, py * k, (px + e2x) * k, (py + e2y) * k);
        }
}

void Plot_Rechkl_Plane() {
    Surface.Set_Colour(View.Point_Colour);
    Surface.Set_Fill(true);
    const double k = View.Plot_Scale;
    for (int r = 1; r <= Plane_Count(); ++r) {
        // Absent reflections get no dot here; Plot_Rechklabs_Plane draws them when they are asked
        // for.
        if (quarnel::Is_Reflection_Absent(Layer_Indices(r), Input.Space_Group)) continue;
        // The radius is not multiplied by the scale, so the dots keep their size whatever the
        // extent of the data.
        Surface.Circle(Plane_Points.XYZ(r, 1) * k, Plane_Points.XYZ(r, 2) * k, 0.1);
    }
    Surface.Set_Fill(false);
    Surface.Set_Colour(RGB(0, 0, 255));
    Surface.Marker(0, 0);
}

void Plot_Rechklabs_Plane() {
    Surface.Set_Colour(View.Absence_Colour);
    const double k = View.Plot_Scale;
    for (int r = 1; r <= Plane_Count(); ++r) {
        // List_Reflec_Plane stores the d-spacing in Sinthl, despite the field's name, so it
        // compares directly with D_Min.
        if (Plane_Points.List.Reflections(r).Sinthl < Input.D_Min) continue;
        if (!quarnel::Is_Reflection_Absent(Layer_Indices(r), Input.Space_Group)) continue;
        Surface.Circle(Plane_Points.XYZ(r, 1) * k, Plane_Points.XYZ(r, 2) * k,
                       0.5 * View.Spot_Scale * 0.3 * k);
    }
}

// The radius of a circle comes from a listed reflection with the wanted d-spacing, or from the
// nearest one, so a circle passes through a lattice point and not exactly through 1/d.
void Plot_Resolution_Circles() {
    const int n = Plane_Count();
    for (int c = 0; c < View.Resolution_Circle_Count && c < 10; ++c) {
        const Resolution_Circle& circle = View.Resolution_Circles[c];
        // Circles finer than D_Min would lie outside the listed points.
        if (circle.d < Input.D_Min) continue;
        Surface.Set_Colour(circle.colour);
        double best_difference = 10000.0;
        int best = 0;
        for (int r = 1; r <= n; ++r) {
            const double diff = std::abs(Plane_Points.List.Reflections(r).Sinthl - circle.d);
            // The first reflection within 0.001 is good enough and ends the search; otherwise the
            // loop leaves the closest in best.
            if (diff <= 0.001) {
                best = r;
                break;
            }
            if (diff < best_difference) {
                best_difference = diff;
                best = r;
            }
        }
        // A plane without reflections has no circle to draw.
        if (best == 0) continue;
        const double x = Plane_Points.XYZ(best, 1), y = Plane_Points.XYZ(best, 2),
                     z = Plane_Points.XYZ(best, 3);
        Surface.Set_Fill(false);
        Surface.Circle(0, 0, std::sqrt(x * x + y * y + z * z) * View.Plot_Scale);
    }
}

// Draws each observed reflection of the layer as a filled circle whose size and colour follow its
// value in 18 classes between the lowest and the highest. The range is taken over all observed
// reflections, so sizes stay comparable from layer to layer.
void Plot_Intensity_Circles(int kind) {
    const int no = Observed_Count();
    if (no <= 0) return;
    auto& obs = Input.Reflections.Reflections;
    auto value = [&](int o) {
        const auto& r = obs(o);
        return kind == 0 ? r.Fobs : kind == 1 ? r.Fc : r.Spare_1;
    };
    // The differences are written into the shared reflection list, where List_Reflec_3D can read
    // them too. This has to come before the range is taken, since value() reads Spare_1 for this
    // kind.
    if (kind == 2)
        for (int o = 1; o <= no; ++o) obs(o).Spare_1 = obs(o).Fobs - obs(o).Fc;
    float vmin = value(1), vmax = value(1);
    for (int o = 2; o <= no; ++o) {
        vmin = std::min(vmin, value(o));
        vmax = std::max(vmax, value(o));
    }
    // Values from 0 to 90 give a step of 5; a value of 45 then falls in class 9, with a radius of
    // a quarter of Spot_Scale before scaling.
    const double step = std::abs(vmax - vmin) / 18.0;
    std::array<double, 19> radius{};
    for (int c = 1; c <= 18; ++c) radius[c] = 0.5 * View.Spot_Scale * c / 18.0;
    Surface.Set_Fill(true);
    const int v = View.View_Direction;
    const double k = View.Plot_Scale;
    for (int o = 1; o <= no; ++o) {
        const IVec3& ho = obs(o).Hkl;
        if (v >= 1 && v <= 3 && ho(v) != View.Layer[v - 1]) continue;
        for (int r = 1; r <= Plane_Count(); ++r) {
            const IVec3& hr = Plane_Points.List.Reflections(r).Hkl;
            // The index along the view direction is left out, as the layer was tested above: for
            // direction 3 and layer 2, the observed (1, 3, 2) is drawn at the plane point (1, 3,
            // 0). Other directions compare all three indices.
            const bool match = v == 1   ? ho(2) == hr(2) && ho(3) == hr(3)
                               : v == 2 ? ho(1) == hr(1) && ho(3) == hr(3)
                               : v == 3 ? ho(1) == hr(1) && ho(2) == hr(2)
                                        : quarnel::Vectors_Equal(ho, hr, 3);
            if (!match) continue;
            // When all values are equal the step is 0, and class 1 is taken instead of dividing by
            // it.
            int c = step > 0 ? Nint((value(o) - vmin) / step) : 1;
            // The lowest value rounds to class 0 and is lifted to 1, which keeps the colour index
            // c - 1 inside the table.
            c = std::clamp(c, 1, 18);
            Surface.Set_Colour(View.Intensity_Colours[c - 1]);
            Surface.Circle(Plane_Points.XYZ(r, 1) * k, Plane_Points.XYZ(r, 2) * k, radius[c] * k);
        }
    }
    Surface.Set_Fill(false);
}

// Draws the two axes of the plane in the lower left corner, the first horizontal and the second at
// their true reciprocal angle. It works in units of 0 to 1, so its size does not depend on the
// data.
void Plot_System() {
    const auto units = Surface.Units();
    Surface.Set_Units(0, 0, 1, 1);
    Surface.Set_Colour_Name("white");
    Surface.Set_Alignment(winkit::Align_Left);
    Surface.Set_Font(101, 3, 0.008, 0.02);
    const int v = View.View_Direction;
    if (v >= 1 && v <= 4) {
        Vec3 w1, w2;
        std::string l1, l2;
        if (v == 1) w1 = Vec3{{0, 1, 0}}, w2 = Vec3{{0, 0, 1}}, l1 = "b*", l2 = "c*";
        if (v == 2) w1 = Vec3{{0, 0, 1}}, w2 = Vec3{{1, 0, 0}}, l1 = "c*", l2 = "a*";
        if (v == 3) w1 = Vec3{{1, 0, 0}}, w2 = Vec3{{0, 1, 0}}, l1 = "a*", l2 = "b*";
        if (v == 4) {
            const IVec3& p1 = View.User_Zone_Axis.plane_1;
            const IVec3& p2 = View.User_Zone_Axis.plane_2;
            // A user zone has no named axes, so its two plane vectors serve as axes and their
            // indices as labels.
            for (int i = 1; i <= 3; ++i) w1(i) = float(p1(i)), w2(i) = float(p2(i));
            l1 = std::string(quarnel::Trimmed(rt::Format_Text("(3i4)", p1(1), p1(2), p1(3))));
            l2 = std::string(quarnel::Trimmed(rt::Format_Text("(3i4)", p2(1), p2(2), p2(3))));
        }
        const Mat3& gr = Input.Cells[0].GR;
        const float n1 = quarnel::Metric_Norm(w1, gr), n2 = quarnel::Metric_Norm(w2, gr);
        // An axis of zero length gives a cosine of 0, so the arrows stand at right angles instead
        // of dividing by zero.
        const float c = n1 > 0 && n2 > 0 ? quarnel::Metric_Dot(w1, w2, gr) / (n1 * n2) : 0.0f;
        const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const double ox = 0.02, oy = 0.02;
        Surface.Arrow(ox, oy, 0.08, 0.02, 0.015);
        Surface.Text(0.09, 0.02, l1);
        // For axes at 60 degrees the cosine is 0.5 and the sine 0.866, which puts the tip near
        // (0.06, 0.089).
        const double ex = 0.02 + 0.08 * c, ey = 0.02 + 0.08 * s;
        Surface.Arrow(ox, oy, ex, ey, 0.015);
        Surface.Text(v == 4 ? ex : ex + 0.01, ey, l2);
    }
    Surface.Set_Font(101, 0, 0.013333, 0.033333);
    Surface.Set_Units(units[0], units[1], units[2], units[3]);
}

// Draws the layers from back to front: the grid lies under the points, and the intensity circles
// may cover the dots. Set_Scale_Limits must have run for the present data, and the surface is
// shown once, at the end.
void Draw_Plot() {
    Surface.Clear_Area();
    if (View.Show_Recip_Cell) Plot_Reccell_Grid(View.Plane_U1, View.Plane_U2, Input.D_Min);
    Plot_Rechkl_Plane();
    if (View.Show_Observed) Plot_Intensity_Circles(View.Intensity_Kind);
    if (View.Show_Absences) Plot_Rechklabs_Plane();
    if (View.Show_Resolution_Circles) Plot_Resolution_Circles();
    Plot_System();
    const int v = View.View_Direction;
    if (v >= 1 && v <= 3) {
        // The label is made from the layer number of the view direction, so direction 3 with layer
        // 2 reads "L= 2". Directions outside 1 to 4 leave the label as it was.
        const std::string layer =
            std::string(quarnel::Trimmed_Both(rt::Format_Text("(i4)", View.Layer[v - 1])));
        Plane_Label = std::string(v == 1 ? "H= " : v == 2 ? "K= " : "L= ") + layer;
    } else if (v == 4) {
        const IVec3& z = View.User_Zone_Axis.uvw;
        Plane_Label =
            "View [uvw]= " +
            std::string(quarnel::Trimmed_Both(rt::Format_Text("(3i4)", z(1), z(2), z(3))));
    }
    Write_Info_Inplot(Plane_Label);
    Show_Surface();
}

}  // namespace lucerno
