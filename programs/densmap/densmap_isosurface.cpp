// The isosurface view: the library's marching cubes over the density of the whole cell or of a
// box, turned into Cartesian coordinates about the view centre and drawn as the outlines of its
// polygons, shaded by depth.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "densmap.h"
#include "maps/maps.h"
#include "messages/messages.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_resource_dialog.h"

namespace densmap {

namespace rt = quarnel::runtime;

namespace {

// The shades of the depth ramp, entries 83 (far) to 95 (near).
int Depth_Shade(int entry) {
    // The clamp bounds the index at 0 to 12, so the level runs from 70 to 250 and no byte
    // overflows into the next. Entry 89 gives i = 6 and level 160, packed as 53 in the low byte,
    // 106 in the middle one and 160 in the high one.
    const int i = std::clamp(entry, 83, 95) - 83;
    const int level = 70 + 15 * i;
    return level / 3 + 256 * (level * 2 / 3) + 65536 * level;
}

// A flat or empty surface still gets a window of some size.
void Keep_Window_Open(std::array<float, 4>& box) {
    // Draw_Isosurface_View divides by both spans of the window, so neither may be zero. A box
    // whose x limits are both 2 becomes 1 to 3.
    if (!(box[1] - box[0] > 0)) box[0] -= 1, box[1] += 1;
    if (!(box[3] - box[2] > 0)) box[2] -= 1, box[3] += 1;
}

// The twelve edges of the unit cell, placed and turned as the surface's vertices are: about the
// view centre, then by the turns of the view so far.
void Draw_Cell_Outline(winkit::Graphics_Surface& g) {
    // Takes a cell corner in fractional coordinates through the same steps as a vertex: Cartesian,
    // shifted by the view centre, then turned. The shift has to come before the turn, because the
    // view turns about that centre.
    auto corner = [](int i, int j, int k) {
        const auto& r = Plot.View_Rotation;  // by columns
        const auto c = Cartesian_Of({float(i), float(j), float(k)});
        std::array<double, 3> v{}, out{};
        for (int a = 0; a < 3; ++a) v[a] = c[a] - Plot.View_Centre[a];
        // The matrix is stored by columns, so the element for a row and a column is r[3 * col +
        // row]. Swapping the two indices would apply the transpose, which for a rotation is the
        // opposite turn.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) out[row] += r[3 * col + row] * v[col];
        return out;
    };
    // Each axis has four edges parallel to it, picked by u and w on the other two axes, which
    // makes 3 x 2 x 2 = 12. With axis 0, u = 1 and w = 0 the edge runs from (0,1,0) to (1,1,0).
    for (int axis = 0; axis < 3; ++axis)
        for (int u = 0; u < 2; ++u)
            for (int w = 0; w < 2; ++w) {
                int a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
                a[(axis + 1) % 3] = b[(axis + 1) % 3] = u;
                a[(axis + 2) % 3] = b[(axis + 2) % 3] = w;
                b[axis] = 1;
                const auto p = corner(a[0], a[1], a[2]), q = corner(b[0], b[1], b[2]);
                // The third coordinate is dropped, so the outline is a parallel projection along
                // z, as the surface and the bonds are.
                g.Line(p[0], p[1], q[0], q[1]);
            }
}

}  // namespace

// Maps a depth linearly onto entries 95 at zmin down to 83 at zmax and rounds to the nearest. A
// depth one quarter of the way from zmin to zmax gives 95 - 3 = 92. The final clamp covers a z
// outside the given range.
int Level_Colour_Index(float z, float zmin, float zmax) {
    // A surface of one depth has no ramp: the middle shade.
    if (!(zmax - zmin > 0.0f)) return 89;
    const int c = static_cast<int>(std::lround(95.0f - 12.0f * (z - zmin) / (zmax - zmin)));
    return std::clamp(c, 83, 95);
}

// Builds the surface into Display_List, turns its vertices from fractional to Cartesian
// coordinates about the view centre and sets the window. The vertices come out unturned:
// Enter_Isosurface_View resets the rotation to match, while Define_Iso_Level applies the turns
// again afterwards.
void Rebuild_Isosurface(bool in_box) {
    Plot_State& s = Plot;
    const auto& g = Input.Grid_Points;
    // Zeroed before the first return, so that a missing map or a failed mesh leaves no vertices of
    // the previous surface to be drawn.
    s.Display_Count = 0;
    if (!Map.rho.allocated() || g[0] < 1 || g[1] < 1 || g[2] < 1) return;
    quarnel::Array<float, 1> levels(1);
    // The level is given in sigmas above the mean density. A mean of 0.1, a sigma of 0.2 and a
    // level of 3 put the surface at 0.7.
    levels(1) = Map.rho_average + s.Iso_Level * Map.rho_sigma;
    quarnel::Array<int, 1> counts(1);
    // Allocated at its largest size once and used again by later rebuilds; Display_Count tells how
    // many columns are in use. Rows 1 to 3 hold the position and row 4 the polygon code.
    if (!s.Display_List.allocated()) s.Display_List.resize(4, quarnel::Max_Mesh_Vertices);
    std::optional<quarnel::Vec<float, 6>> box;
    // Without in_box the optional stays empty and the mesh covers the whole cell. The vector
    // counts from 1 while Iso_Box counts from 0, hence the shift of the index.
    if (in_box) {
        quarnel::Vec<float, 6> b{};
        for (int i = 0; i < 6; ++i) b(i + 1) = s.Iso_Box[i];
        box = b;
    }
    quarnel::Build_Isosurface_Mesh(Map.rho, quarnel::IVec3{{g[0], g[1], g[2]}}, 1, levels, "TT",
                                   counts, s.Display_List, box);
    if (quarnel::Maps_Error) return quarnel::Report_Error(quarnel::Maps_Error_Text);
    // Bounded by the number of columns, since the loops here and in the drawing index the list up
    // to this count.
    s.Display_Count = std::clamp(counts(1), 0, s.Display_List.extent(2));
    auto& d = s.Display_List;
    const Enlarged_List& l = Enlarged;
    std::array<double, 3> sum{};
    // The conversion is done in place. Cartesian_Of is given the three old values before any of
    // them is overwritten, and row 4 is left alone because it holds the code the drawing reads.
    for (int i = 1; i <= s.Display_Count; ++i) {
        const auto c = Cartesian_Of({d(1, i), d(2, i), d(3, i)});
        for (int r = 0; r < 3; ++r) d(r + 1, i) = c[r], sum[r] += c[r];
    }
    // With a list the atoms (or the box dialog) place the centre; a surface without vertices
    // keeps the centre and the window it had.
    if (s.Display_Count < 1) return Keep_Window_Open(s.View_Box);
    // Without a list the centre is the mean of the vertices. The return just above keeps the
    // divisor from being zero.
    if (!l.enl_loaded)
        for (int r = 0; r < 3; ++r) s.View_Centre[r] = static_cast<float>(sum[r] / s.Display_Count);
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int i = 1; i <= s.Display_Count; ++i) {
        for (int r = 0; r < 3; ++r) d(r + 1, i) -= s.View_Centre[r];
        // The first vertex seeds the limits. Starting from the zeros above would force the origin
        // into the window even when the surface lies to one side of it.
        if (i == 1) xmin = xmax = d(1, i), ymin = ymax = d(2, i);
        xmin = std::min(xmin, d(1, i)), xmax = std::max(xmax, d(1, i));
        ymin = std::min(ymin, d(2, i)), ymax = std::max(ymax, d(2, i));
    }
    // With a list but no box the window is not recomputed here, so the View_Box already in place
    // is kept.
    if (l.enl_loaded) {
        if (in_box) {
            for (int i = 1; i <= l.enl_count; ++i) {
                const float x = l.enl_cartesian(1, i), y = l.enl_cartesian(2, i);
                // The first atom seeds the limits afresh, which discards the extent of the
                // surface: the window then follows the atoms alone. An empty list would leave the
                // surface's extent in place.
                if (i == 1) xmin = xmax = x, ymin = ymax = y;
                xmin = std::min(xmin, x), xmax = std::max(xmax, x);
                ymin = std::min(ymin, y), ymax = std::max(ymax, y);
            }
            s.View_Box = {xmin, xmax, ymin, ymax};
        }
    } else if (in_box) {
        s.View_Box = {xmin, xmax, ymin, ymax};
    } else {
        // A margin of one fifth of the extent goes on each side, so x limits of 0 and 10 become -2
        // and 12.
        const float mx = 0.2f * std::abs(xmax - xmin), my = 0.2f * std::abs(ymax - ymin);
        s.View_Box = {xmin - mx, xmax + mx, ymin - my, ymax + my};
        // The whole cell's surface is seen with the cell's outline: the window holds it too.
        float cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
        // The three low bits of the counter are the fractional coordinates of a corner: 5 is
        // binary 101 and gives (1, 0, 1).
        for (int corner = 0; corner < 8; ++corner) {
            const auto c = Cartesian_Of(
                {float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1)});
            const float x = c[0] - s.View_Centre[0], y = c[1] - s.View_Centre[1];
            if (corner == 0) cx0 = cx1 = x, cy0 = cy1 = y;
            cx0 = std::min(cx0, x), cx1 = std::max(cx1, x);
            cy0 = std::min(cy0, y), cy1 = std::max(cy1, y);
        }
        // The cell gets its own margin of one twentieth, and the window becomes the union of both
        // extents, so it can grow here but not shrink.
        const float ex = 0.05f * (cx1 - cx0), ey = 0.05f * (cy1 - cy0);
        s.View_Box = {std::min(s.View_Box[0], cx0 - ex), std::max(s.View_Box[1], cx1 + ex),
                      std::min(s.View_Box[2], cy0 - ey), std::max(s.View_Box[3], cy1 + ey)};
    }
    Keep_Window_Open(s.View_Box);
}

// Draws the state as it stands: Display_List and the atoms must already be centred and turned,
// while the cell outline is turned here from View_Rotation. The order of painting is bonds,
// surface, outline, and later items cover earlier ones.
void Draw_Isosurface_View() {
    Plot_State& s = Plot;
    winkit::Graphics_Surface& g = Plot_Bitmap();
    const auto pane = winkit::Drawing_Pane_Size();
    // The lower limits keep the width and the height above zero for the divisions that follow,
    // even with a collapsed pane.
    g.Resize(std::max(pane.width, 320), std::max(pane.height, 240));
    g.Set_Background(Palette_Colour(0));
    g.Fill_Surface(Palette_Colour(0));
    // The window keeps the surface's proportions in the picture.
    const double w = s.View_Box[1] - s.View_Box[0], h = s.View_Box[3] - s.View_Box[2];
    const double W = g.Width(), H = g.Height();
    // One scale serves both axes, the smaller of the two that fit nine tenths of the picture. A
    // window of 10 by 5 in a picture of 1000 by 600 gives min(90, 108) = 90, hence dx = 0.45 and
    // dy = 0.375.
    const double scale = std::min(0.9 * W / w, 0.9 * H / h);
    const double dx = 0.5 * w * scale / W, dy = 0.5 * h * scale / H;
    s.Plot_Area = {0.5 - dx, 0.5 - dy, 0.5 + dx, 0.5 + dy};
    // View_Box holds its limits as x, x, y, y, but the units go in as the lower corner followed by
    // the upper one. The stored area and units must equal those passed to the surface below.
    s.Plot_Units = {s.View_Box[0], s.View_Box[2], s.View_Box[1], s.View_Box[3]};
    g.Set_Area(0.5 - dx, 0.5 - dy, 0.5 + dx, 0.5 + dy);
    g.Set_Units(s.View_Box[0], s.View_Box[2], s.View_Box[1], s.View_Box[3]);
    const auto& d = s.Display_List;
    const int n = s.Display_Count;
    float zmin = 0, zmax = 0;
    // The depth range comes from the surface's vertices; the atoms have no part in it. With no
    // vertices the loops over the list are skipped and the list is not read.
    for (int i = 1; i <= n; ++i) {
        if (i == 1) zmin = zmax = d(3, i);
        zmin = std::min(zmin, d(3, i)), zmax = std::max(zmax, d(3, i));
    }
    // Bonds first, from the farthest entry up, so that the surface hides what lies behind it.
    const Enlarged_List& l = Enlarged;
    if (l.enl_loaded) {
        // Indices are sorted instead of the entries, so the numbers in the neighbour lists stay
        // valid. They start at 1, as the arrays do, and atoms of equal depth keep their list
        // order.
        std::vector<int> order(l.enl_count);
        for (int i = 0; i < l.enl_count; ++i) order[i] = i + 1;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return l.enl_cartesian(3, a) < l.enl_cartesian(3, b);
        });
        g.Set_Colour(Palette_Colour(120));
        for (int i : order) {
            const auto& e = l.enl_entries(i);
            for (int k = 0; k < e.neighbour_count; ++k) {
                const int j = e.neighbours[k];
                // A bond listed at both of its atoms is drawn from the end with the lower z, which
                // avoids drawing it a second time from the other end. At equal depth both ends
                // pass the test.
                if (l.enl_cartesian(3, i) <= l.enl_cartesian(3, j))
                    g.Line(l.enl_cartesian(1, i), l.enl_cartesian(2, i), l.enl_cartesian(1, j),
                           l.enl_cartesian(2, j));
            }
        }
    }
    g.Set_Fill(true);
    std::vector<std::array<double, 2>> corners;
    // Draws count consecutive vertices from column k on, by x and y alone. The buffer is shared
    // between calls to save allocations, so it is cleared first.
    auto polygon = [&](int k, int count) {
        corners.clear();
        for (int v = 0; v < count; ++v) corners.push_back({d(1, k + v), d(2, k + v)});
        g.Polygon(corners);
    };
    for (int i = 1; i <= n;) {
        // The code is read from the first vertex of a group and applies to the whole group. It is
        // stored as a float, hence the rounding.
        const int code = static_cast<int>(std::lround(d(4, i)));
        const int size = code >= 1 && code <= 6 ? quarnel::Group_Size_Of_Type[code] : 1;
        // An unknown code, or a group that would run past the last vertex, moves the scan on by
        // one column. With n = 10, a group of 4 at i = 8 would end at 11 and is passed over.
        if (code < 1 || code > 6 || i + size - 1 > n) {
            ++i;
            continue;
        }
        // The whole group takes the shade of its first vertex, so a polygon is of one colour.
        g.Set_Colour(Depth_Shade(Level_Colour_Index(d(3, i), zmin, zmax)));
        // Codes 1 to 6 read 3, 4, 7, 10, 4 and 7 vertices. The sizes in Group_Size_Of_Type must
        // not be smaller than these, or the test of the end of the list would not cover the reads.
        switch (code) {
            case 1:
                polygon(i, 3);
                break;
            case 2:
                polygon(i, 4);
                break;
            case 3:
                polygon(i, 3), polygon(i + 3, 4);
                break;
            case 4:
                polygon(i, 3), polygon(i + 3, 3), polygon(i + 6, 4);
                break;
            case 5:
                polygon(i, 3);
                // The fourth vertex makes no polygon of its own; it is joined by a line to the
                // last corner of the triangle.
                g.Line(d(1, i + 2), d(2, i + 2), d(1, i + 3), d(2, i + 3));
                break;
            case 6:
                polygon(i, 3), polygon(i + 3, 3);
                g.Line(d(1, i + 5), d(2, i + 5), d(1, i + 6), d(2, i + 6));
                break;
        }
        i += size;
    }
    g.Set_Fill(false);
    g.Set_Colour(Palette_Colour(120));
    Draw_Cell_Outline(g);
    g.Show_In_Drawing_Pane();
}

// Choosing the view while it is already shown does nothing, so its box, level and turns are kept.
void Enter_Isosurface_View() {
    Plot_State& s = Plot;
    if (s.View_Kind == 4) return;
    s.View_Kind = 4;
    for (int id : {Cmd_Contour_2D, Cmd_Fill_Contour_2D, Cmd_Contour_3D})
        winkit::Set_Menu_Check(id, false);
    winkit::Set_Menu_Check(Cmd_Isosurface, true);
    for (int id : Iso_Disabled_Commands) winkit::Set_Menu_Enabled(id, false);
    winkit::Set_Menu_Enabled(Cmd_Pointer, false);
    if (winkit::Main_Window_Open()) winkit::Set_Status_Text(1, " ");
    s.Iso_Box_On = false;
    // The list must be loaded before the rebuild, which takes the centre and the window from
    // different places depending on whether there is one.
    Load_Enlarged_List();
    // A list kept from an earlier visit comes back unturned, as the view does.
    if (Enlarged.enl_loaded) Refresh_Enlarged_Cartesian();
    Rebuild_Isosurface(false);
    // The rebuilt vertices are unturned, so the rotation goes back to the identity. This has to
    // precede the drawing, where the cell outline is turned by it.
    s.View_Rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    winkit::Enable_Pane_Tracking(true);
    Draw_Isosurface_View();
}

void Define_Iso_Level() {
    Plot_State& s = Plot;
    winkit::Dialog_Resource d;
    d.title = "IsoSurface Level";
    winkit::Dialog_Control f;
    f.id = 1256, f.kind = winkit::Dialog_Control_Kind::Edit, f.text = "Sigma Level:";
    f.value = rt::Format_Text("(f4.1)", s.Iso_Level);
    d.controls.push_back(f);
    if (!winkit::Run_Form(d)) return;
    float level = 0;
    if (!winkit::Form_Get_Real(d, 1256, level))
        return quarnel::Show_Info_Box("The sigma level must be a number");
    // A level that differs by less than 0.0001 counts as unchanged and spares the rebuild.
    if (std::abs(level - s.Iso_Level) < 1e-4f) return;
    s.Iso_Level = level;
    // The new surface and the atoms take the turns of the view, which keeps its orientation.
    if (Enlarged.enl_loaded) Refresh_Enlarged_Cartesian();
    // The rebuild must come before the turn, since it fills the list with unturned vertices and
    // would undo a turn made earlier.
    Rebuild_Isosurface(false);
    Rotate_Enlarged_List();
    Draw_Isosurface_View();
}

void Define_Iso_Box() {
    Plot_State& s = Plot;
    winkit::Dialog_Resource d;
    d.title = "IsoSurface Limits";
    winkit::Dialog_Control f;
    f.kind = winkit::Dialog_Control_Kind::Edit;
    const int ids[3] = {1261, 1262, 1263};
    const char* labels[3] = {"x/a", "y/b", "z/c"};
    // One control serves as a template: its kind stays and the id, label and value are replaced
    // before each copy goes into the dialog. The form starts from the origin, not from the box in
    // use.
    for (int i = 0; i < 3; ++i) {
        f.id = ids[i], f.text = labels[i], f.value = rt::Format_Text("(f8.4)", 0.0f);
        d.controls.push_back(f);
    }
    f.id = 1260, f.text = "Range (\u00c5)", f.value = rt::Format_Text("(f4.2)", 3.0f);
    d.controls.push_back(f);
    if (!winkit::Run_Form(d)) return;
    float c[3]{}, range = 0;
    for (int i = 0; i < 3; ++i)
        if (!winkit::Form_Get_Real(d, ids[i], c[i]))
            return quarnel::Show_Info_Box("The centre and the range must be numbers");
    if (!winkit::Form_Get_Real(d, 1260, range))
        return quarnel::Show_Info_Box("The centre and the range must be numbers");
    if (!(range > 0.0f)) return quarnel::Show_Info_Box("The range must be above zero");
    // A box refused leaves the one drawn as it was.
    const float half = 0.5f * range;
    auto box = s.Iso_Box;
    for (int i = 0; i < 3; ++i) {
        // The range is a full edge length, so half of it, divided by the cell length, is the
        // fractional reach on each side. A range of 3 on an axis of 10 gives 0.15, and a centre at
        // 0.5 gives 0.35 to 0.65.
        const float h = half / Map.cell.Lengths(i + 1);
        box[2 * i] = c[i] - h, box[2 * i + 1] = c[i] + h;
    }
    // Written as a negated test so that a value that is not a number is refused too, as are the
    // infinities a zero cell length would produce.
    for (float b : box)
        if (!(b >= -1.0f && b <= 2.0f))
            return quarnel::Show_Info_Box("The box must lie within -1 and 2 cells");
    s.Iso_Box = box;
    s.Iso_Box_On = true;
    Enlarged_List& l = Enlarged;
    if (l.enl_loaded) {
        // The atoms are shown about the typed centre, and their extent is the box.
        const auto centre = Cartesian_Of({c[0], c[1], c[2]});
        // Refreshed first, so that the shift starts from coordinates about the centroid. Without
        // it a second box would add its shift to that of the first. Adding centroid minus centre
        // then moves the origin to the typed centre.
        Refresh_Enlarged_Cartesian();
        for (int i = 1; i <= l.enl_count; ++i)
            for (int r = 1; r <= 3; ++r)
                l.enl_cartesian(r, i) += l.enl_centroid[r - 1] - centre[r - 1];
        s.View_Centre = centre;
        for (int r = 0; r < 3; ++r) {
            float lo = l.enl_fractional(r + 1, 1), hi = lo;
            for (int i = 2; i <= l.enl_count; ++i)
                lo = std::min(lo, l.enl_fractional(r + 1, i)),
                hi = std::max(hi, l.enl_fractional(r + 1, i));
            // The limits are the smallest and largest fractional coordinates of the atoms, kept as
            // a low and high pair for each axis, the layout Rebuild_Isosurface passes on.
            s.Iso_Box[2 * r] = lo, s.Iso_Box[2 * r + 1] = hi;
        }
    }
    Rebuild_Isosurface(true);
    Draw_Isosurface_View();
}

}  // namespace densmap
