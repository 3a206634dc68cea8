/*
 * Turns the grid of patterns into a 3-D surface and runs the window that shows it. Model3D_Main
 * builds the grid, opens the window and resets the view; menu, mouse and timer events then change
 * the one shared Model3D_State and redraw through Draw_Model3D. Build_Model3D_Mesh derives the
 * vertices and the kit's model from the grid, so it must run again after a change of grid, scale
 * or colour. Drawing thins that mesh into cells, while the OBJ file takes the whole model.
 * Observer and light are kept as angles and a distance, and their positions must be recomputed
 * after each change.
 */
#include "model3d/tvsk_model3d.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_series_views.h"
#include "profiles/tvsk_profile_tools.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_menu_items.h"
#include "winkit/winkit_model_window.h"
#include "winkit/winkit_postscript.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"
#include "winkit/winkit_view3d.h"

namespace tervisk {

namespace rt = quarnel::runtime;

// The one state that the window's handlers, dialogs and drawing share, made at first use.
Model3D_State& Model3D() {
    static Model3D_State s;
    return s;
}

namespace {

// One decimal without padding: 12.34 becomes "12.3".
std::string label_of(float v) {
    return std::string(quarnel::Trimmed_Both(rt::Format_Text("(f20.1)", v)));
}

// Drops the fraction towards zero: 22.5 gives 22 and -22.5 gives -22.
int trunc_int(float v) {
    return static_cast<int>(v);
}

// Whole-number copies for the track bars, in their own order: observer rotation, elevation and
// distance, then light elevation and rotation. The opening view gives -45, 22, 20, 45, 0.
// position_dialog reads them by index, so the order must match there.
void update_track_copies() {
    Model3D_State& m = Model3D();
    m.Track_Copies = {trunc_int(m.Observer[1]), trunc_int(m.Observer[0]), trunc_int(m.Observer[2]),
                      trunc_int(m.Light[0]), trunc_int(m.Light[1])};
}

// Multiplying by it turns degrees into radians; dividing turns radians into degrees.
constexpr double Deg = M_PI / 180.0;

}  // namespace

// With y up, zero angles lie on the +z axis and a positive rotation turns towards +x. The opening
// observer (22.5, -45, 20) stands at about (-13.07, 7.65, 13.07).
std::array<float, 3> Position_From_Angles(float elevation, float rotation, float distance) {
    const double e = elevation * Deg, r = rotation * Deg;
    return {static_cast<float>(distance * std::cos(e) * std::sin(r)),
            static_cast<float>(distance * std::sin(e)),
            static_cast<float>(distance * std::cos(e) * std::cos(r))};
}

// Must follow each change of Observer: the drawing uses the position and the track bars use the
// copies, and neither reads the angles themselves.
void Set_Observer_Position() {
    Model3D_State& m = Model3D();
    m.Observer_Position = Position_From_Angles(m.Observer[0], m.Observer[1], m.Observer[2]);
    update_track_copies();
}

// The same duty for the light. Its dialog offers the two angles alone, so the distance stays as it
// was set.
void Set_Light_Position() {
    Model3D_State& m = Model3D();
    m.Light_Position = Position_From_Angles(m.Light[0], m.Light[1], m.Light[2]);
    update_track_copies();
}

// Smooths in place, so repeated calls add up. Build_Model3D_Mesh has to follow before the change
// can be seen.
void Smooth_Model3D_Grid() {
    Pattern_Grid& g = Grid();
    const int npts = g.Grid_Z.extent(1), npat = g.Grid_Z.extent(2);
    if (npts < 1 || npat < 1) return;
    float* z = g.Grid_Z.data();
    // The points of one pattern lie next to each other, so pattern j starts at j * npts and is
    // walked in steps of 1.
    for (int j = 0; j < npat; ++j)
        Smooth_SavGol5(z + static_cast<std::ptrdiff_t>(j) * npts, npts, 1);
    // The same point in successive patterns lies npts values apart, hence the start at i and the
    // step of npts.
    for (int i = 0; i < npts; ++i) Smooth_SavGol5(z + i, npat, npts);
}

// Gives twelve texts in fixed places: 0 to 4 the point values, 5 their title, 6 to 10 the pattern
// values, 11 their title. The mesh and the label drawing index them by these places. An empty grid
// gives an empty list.
std::vector<std::string> Model3D_Labels() {
    const Pattern_Grid& g = Grid();
    const int npts = g.Grid_X.extent(), npat = g.Grid_Y.extent();
    std::vector<std::string> out;
    if (npts < 1 || npat < 1) return out;
    // Five evenly spaced values from the first to the last point: a range of 10 to 90 gives 10,
    // 30, 50, 70 and 90.
    for (int k = 0; k <= 4; ++k)
        out.push_back(
            label_of(g.Grid_X(1) + static_cast<float>(k) / 4.0f * (g.Grid_X(npts) - g.Grid_X(1))));
    out.push_back(std::string(quarnel::Trimmed(XSpace().XAxis_Title)));
    // With four patterns or fewer only the two end values are shown, as the quarter places would
    // fall on or next to them.
    const bool inner = Store().nperfiles > 4;
    // Back to front: the first pattern, the quarter, the half, three quarters, the last.
    const int at[5] = {1, npat / 4, npat / 2, 3 * npat / 4, npat};
    for (int k = 0; k < 5; ++k) {
        // A value left out still adds an empty text, so the later ones keep their places. For 10
        // patterns the five taken are 1, 2, 5, 7 and 10; for 3 the quarter would be 0, which the
        // test on at[k] keeps out of the grid.
        const bool shown = k == 0 || k == 4 || inner;
        out.push_back(shown && at[k] >= 1 ? label_of(g.Grid_Y(at[k])) : "");
    }
    out.push_back(std::string(quarnel::Trimmed(g.Grid_Y_Title)));
    return out;
}

// Rebuilds the vertex arrays and the whole kit model: surface, two rods, texts and materials. The
// point runs along x, the pattern along z and the intensity up y.
void Build_Model3D_Mesh() {
    Model3D_State& m = Model3D();
    const Pattern_Grid& g = Grid();
    const int npts = g.Grid_Z.extent(1), npat = g.Grid_Z.extent(2);
    const std::size_t n = static_cast<std::size_t>(npts) * static_cast<std::size_t>(npat);
    m.X.assign(n, 0.0f);
    m.Y.assign(n, 0.0f);
    m.Z.assign(n, 0.0f);
    m.Surface_Facets = 0;
    // The spacing below divides by npts - 1 and npat - 1, and a cell needs two nodes each way.
    if (npts < 2 || npat < 2) return;
    // The box measures 3 by 2.5 by 2 at scale 1. Draw_Model3D repeats these products to place its
    // rods, so the two must agree.
    const double lx = 3.0 * m.Model3D_Scale[0], ly = 2.5 * m.Model3D_Scale[1],
                 lz = 2.0 * m.Model3D_Scale[2];
    const double y0 = -ly / 3.0;
    const float* z = g.Grid_Z.data();
    const auto [lo, hi] = std::minmax_element(z, z + n);
    const double vmin = *lo, vmax = *hi;
    const double span = vmax > vmin ? vmax - vmin : 1.0;  // a flat grid lies on the floor
    for (int j = 1; j <= npat; ++j)
        for (int i = 1; i <= npts; ++i) {
            // The storage order of the grid: points run fastest, and i and j count from 1.
            const std::size_t k = static_cast<std::size_t>((j - 1) * npts + i - 1);
            // Centred on the origin: with lx = 3 and 4 points the values are -1.5, -0.5, 0.5 and
            // 1.5.
            m.X[k] = static_cast<float>(-lx / 2.0 + (i - 1) * lx / (npts - 1));
            // The first pattern lies at the back, -lz / 2, and the last at the front.
            m.Z[k] = static_cast<float>(-lz / 2.0 + (j - 1) * lz / (npat - 1));
            // The lowest value sits on the floor and the highest two thirds of ly above the
            // origin: with ly = 2.5 the surface runs from -0.83 to 1.67.
            m.Y[k] = static_cast<float>((g.Grid_Z(i, j) - vmin) * ly / span - ly / 3.0);
        }
    winkit::Model3D& w = m.Model;
    const int nn = static_cast<int>(n);
    // The surface takes nn vertices and fewer than nn facets; the larger sizes leave room for the
    // rods and the texts added later.
    w.Begin(3 * nn, 9 * nn, 30);
    w.Set_Vertices(m.X.data(), m.Y.data(), m.Z.data(), nn);
    w.Set_Colour(m.Model3D_Edge_Colour);
    // Holds for the geometry added from here on, until the next Use_Material. The colours of the
    // materials are defined at the end.
    w.Use_Material(1);
    for (int j = 1; j < npat; ++j)
        for (int i = 1; i < npts; ++i) {
            // Vertices are numbered from 1, and the outline repeats its first corner. With 4
            // points per pattern the first cell is 1, 2, 6, 5, 1.
            const int v = (j - 1) * npts + i;
            const int f[5] = {v, v + 1, v + 1 + npts, v + npts, v};
            w.Facet(f, 5);
            // Ends at (npts - 1) * (npat - 1); the rods and texts are not counted.
            ++m.Surface_Facets;
        }
    // The outline of a rod as pairs of radius and place along its length, to be turned about its
    // axis. The shaft has radius 0.005, and the discs of radius 0.025 at both ends, the quarters
    // and the middle mark the places of the five labels.
    auto rod = [](double l) {
        const double h = l / 2, q = l / 4;
        return std::vector<std::array<double, 2>>{
            {0, -h},          {0.025, -h},      {0.025, -h + 0.005}, {0.005, -h + 0.005},
            {0.005, -q},      {0.025, -q},      {0.025, -q + 0.005}, {0.005, -q + 0.005},
            {0.005, -0.0025}, {0.025, -0.0025}, {0.025, 0.0025},     {0.005, 0.0025},
            {0.005, q},       {0.025, q},       {0.025, q - 0.005},  {0.005, q - 0.005},
            {0.005, h},       {0.025, h},       {0.025, h - 0.005},  {0, h - 0.005}};
    };
    w.Use_Material(6);
    // Transformations add up, so each piece starts from a clean one; otherwise the second rod
    // would inherit the turn of the first.
    w.Reset_Transform();
    // The turn lays the rod along x. It carries the shift (ly / 3, 0) to (0, -ly / 3), which is
    // the floor, in front of the surface at 0.55 * lz.
    w.Rotate(-90.0, 3);
    w.Translate(ly / 3.0, 0.0, 0.55 * lz);
    w.Revolve(rod(lx), 8);
    w.Reset_Transform();
    // This turn lays the rod along z, and the shift of ly / 3 again ends on the floor, left of the
    // surface.
    w.Rotate(90.0, 1);
    w.Translate(-0.55 * lx, 0.0, ly / 3.0);
    w.Revolve(rod(lz), 8);
    // Texts lie on the floor: rotated -90 about x so that their thickness points up.
    const std::vector<std::string> labels = Model3D_Labels();
    // Places one text with its anchor at (x, y, zz) in the model's own axes. Justification 1
    // centres it and 2 ends it at the anchor.
    auto text = [&](const std::string& t, double x, double y, double zz, bool pattern_title,
                    const std::array<double, 3>& size, int justification) {
        w.Set_Text_Font(102, justification);
        w.Reset_Transform();
        w.Rotate(-90.0, 1);
        if (pattern_title) w.Rotate(-90.0, 3);
        w.Scale(size[0], size[1], size[2]);
        // The translation acts before the rotations and the scaling: undo them for the point,
        // the turn about x first.
        double ux = x, uy = -zz, uz = y;
        // The pattern title has a second turn to undo. For the anchor (-2.1, -0.83, 0) the first
        // step gives (-2.1, 0, -0.83) and this one (0, -2.1, -0.83).
        if (pattern_title) {
            const double rx = -uy, ry = ux;
            ux = rx;
            uy = ry;
        }
        // The scaling multiplies the shift as well, so each part is divided by it first; without
        // this the texts would gather near the origin.
        w.Translate(ux / size[0], uy / size[1], uz / size[2]);
        w.Text(t);
    };
    const std::array<double, 3> small{0.05, 0.12, 0.08}, big{0.08, 0.15, 0.1};
    // At the discs of the front rod, a little further out than the rod itself. The title then goes
    // beyond them at 0.7 * lz.
    for (int k = 0; k <= 4; ++k)
        text(labels[static_cast<std::size_t>(k)], -lx / 2 + k * lx / 4, y0, 0.625 * lz, false,
             small, 1);
    text(labels[5], 0.0, y0, 0.7 * lz, false, big, 1);
    // From back to front, matching the order of texts 6 to 10.
    const double pz[5] = {-lz / 2, -lz / 4, 0.0, lz / 4, lz / 2};
    // Empty texts are passed on too: Draw_Model3D_Labels finds a text by its place in the model's
    // list.
    for (int k = 0; k < 5; ++k)
        text(labels[static_cast<std::size_t>(6 + k)], -0.56 * lx, y0, pz[k], false, small, 2);
    text(labels[11], -0.7 * lx, y0, 0.0, true, big, 1);
    // Material 1 is the surface and 6 the rods; 6 is still the current one when the texts are
    // added. A new surface colour therefore reaches the model only through another build.
    w.Define_Material(1, m.Model3D_Colour);
    w.Define_Material(2, 30 + 256 * 212 + 65536 * 192);
    w.Define_Material(3, 192);
    w.Define_Material(4, 256 * 192);
    w.Define_Material(5, 65536 * 192);
    w.Define_Material(6, 0);
}

// Brings the view, light and scale back to their opening values, then smooths the grid once and
// builds the mesh from it. The grid must have been built before, and the scale set before the
// build, which uses it.
void Model3D_Open_State() {
    Model3D_State& m = Model3D();
    m.Model3D_Render_Method = Render_Lit_Gouraud;
    m.Light = {45.0f, 0.0f, 12.0f};
    m.Observer = {22.5f, -45.0f, 20.0f};
    m.Model3D_Scale = {1.0f, 1.0f, 1.0f};
    m.Dragging = false;
    Set_Light_Position();
    Set_Observer_Position();
    Smooth_Model3D_Grid();
    Build_Model3D_Mesh();
}

// Button 1 starts a drag at (x, y). Codes 4 and 5 move the observer out and in by 1, held between
// 2 and 30, the same limits as the Distance bar.
void Model3D_Button(int code, float x, float y) {
    Model3D_State& m = Model3D();
    if (code == 1) {
        m.Dragging = true;
        m.Last_X = x;
        m.Last_Y = y;
        return;
    }
    if (code == 4) m.Observer[2] = std::min(30.0f, m.Observer[2] + 1.0f);
    if (code == 5) m.Observer[2] = std::max(2.0f, m.Observer[2] - 1.0f);
    Set_Observer_Position();
}

void Model3D_Release() {
    Model3D().Dragging = false;
}

// Turns the observer by the movement since the last call. A drag across the full unit range is
// half a turn: with a range of 100, moving 10 to the right changes the rotation by -18 degrees.
void Model3D_Drag(float x, float y) {
    Model3D_State& m = Model3D();
    if (!m.Dragging) return;
    const Graph_State& g = Graph();
    float r = m.Observer[1] + (m.Last_X - x) * 180.0f / (g.Units_XMax - g.Units_XMin);
    while (r > 180.0f) r -= 360.0f;
    while (r < -180.0f) r += 360.0f;
    // Moves with y in the same proportion, half a turn over the full height, before the limits
    // below are applied.
    float e = m.Observer[0] + (m.Last_Y - y) * 180.0f / (g.Units_YMax - g.Units_YMin);
    // At exactly 90 degrees the line of sight would be parallel to the view's up direction (0, 1,
    // 0) and leave the picture's orientation undefined.
    if (e >= 90.0f) e = 89.9f;
    if (e <= -90.0f) e = -89.9f;
    m.Observer[1] = r;
    m.Observer[0] = e;
    // The start point follows the mouse, so each call adds just its own increment.
    m.Last_X = x;
    m.Last_Y = y;
    Set_Observer_Position();
}

// Advances the rotation by one signed step. Past the end it restarts from the opposite end plus a
// step: 178 with step 5 goes to -175, and -178 with step -5 goes to 175.
void Model3D_Timer_Tick() {
    Model3D_State& m = Model3D();
    float r = m.Observer[1] + m.Model3D_Step;
    if (r > 180.0f)
        r = -180.0f + m.Model3D_Step;
    else if (r < -180.0f)
        r = 180.0f + m.Model3D_Step;
    m.Observer[1] = r;
    Set_Observer_Position();
}

// Handles the commands that change state without a dialog, and returns false for an id it does not
// know. It sets Timer_Running but does not touch the timer; Model3D_Window_Command starts and
// stops that.
bool Model3D_Command(int command) {
    Model3D_State& m = Model3D();
    // The six ids follow the numbers of the render methods, so 40050 is method 0 and 40054 method
    // 4. check_render_method depends on the same offset.
    if (command >= 40050 && command <= 40055) {
        m.Model3D_Render_Method = command - 40050;
        return true;
    }
    switch (command) {
        case 40040:
            m.Model3D_Step = 5.0f;
            m.Timer_Running = true;
            return true;
        case 40060:
            m.Model3D_Step = 2.0f;
            m.Timer_Running = true;
            return true;
        case 40071:
            m.Model3D_Step = 1.0f;
            m.Timer_Running = true;
            return true;
        case 40073:
            // Changes the sign and keeps the speed: a step of -2 becomes 2.
            m.Model3D_Step = std::abs(m.Model3D_Step);
            return true;
        case 40074:
            m.Model3D_Step = -std::abs(m.Model3D_Step);
            return true;
        case 40059:
            m.Timer_Running = false;
            return true;
        case 40061:
            // Works on the grid as already smoothed, so choosing it again smooths further. The
            // mesh must then be rebuilt.
            Smooth_Model3D_Grid();
            Build_Model3D_Mesh();
            return true;
        default:
            return false;
    }
}

// Checks the three factors before storing them, so a refusal leaves scale and mesh as they were.
// The test is written so that a value that is not a number fails too.
bool Set_Model3D_Scale(const std::array<float, 3>& scale, std::string& message) {
    for (float v : scale)
        if (!(v >= 0.2f && v <= 5.0f)) {
            message = "Invalid value. Try again.";
            return false;
        }
    Model3D().Model3D_Scale = scale;
    Build_Model3D_Mesh();
    return true;
}

// Used both to choose the name in the dialog and to write the file, so a question about an
// existing file concerns the one that will be written.
std::string Model3D_Save_Name(const std::string& chosen) {
    return quarnel::frontend::With_Extension(std::string(quarnel::Trimmed(chosen)), ".obj");
}

// A blank name is refused here, before the extension could turn it into a file name. The whole
// mesh is saved, not the thinned cells of the picture.
bool Save_Model3D(const std::string& chosen, std::string& message) {
    if (quarnel::Trimmed(chosen).empty()) {
        message = "Incorrect Filename ";
        return false;
    }
    return Model3D().Model.Save_OBJ(Model3D_Save_Name(chosen), message);
}

// Gives the name for the printed file, or an empty string with the reason in `message`. The tags
// LINU and MACO require a typed name, WIND falls back to filename.ps, and another tag is an error.
std::string Model3D_Print_Name(const std::string& os_tag, const std::string& typed,
                               std::string& message) {
    const std::string tag(quarnel::Trimmed(os_tag));
    if (tag == "LINU" || tag == "MACO") {
        if (quarnel::Trimmed(typed).empty()) {
            message = "Incorrect Filename ";
            return "";
        }
        return std::string(quarnel::Trimmed(typed));
    }
    if (tag == "WIND")
        return quarnel::Trimmed(typed).empty() ? "filename.ps"
                                               : std::string(quarnel::Trimmed(typed));
    message = "Error detecting the Operating System";
    return "";
}

namespace {

// The observer's view as the kit's painter takes it: from the observer's place towards the
// origin, y up, with the field of view (tan of its half 1 / 4.4) that holds the box at the
// distance of opening; a point to the window's fractions, false behind or at the eye.
struct View {
    winkit::Viewpoint3D viewpoint;
    double aspect = 4.0 / 3.0;
    bool project(double x, double y, double z, double& u, double& v) const {
        const winkit::Projected_Point q = winkit::Project_Point3D(viewpoint, aspect, {x, y, z});
        // u and v are left unset in this case, so callers must test the result before using them.
        if (q.depth <= viewpoint.near_distance) return false;
        u = q.fx;
        v = q.fy;
        return true;
    }
    // The distance used to sort cells from far to near.
    double depth(double x, double y, double z) const {
        return winkit::Project_Point3D(viewpoint, aspect, {x, y, z}).depth;
    }
};

// Reads Observer_Position, which Set_Observer_Position must have brought up to date.
View view_of(const Model3D_State& m, const winkit::Graphics_Surface& s) {
    View w;
    w.viewpoint.eye = {m.Observer_Position[0], m.Observer_Position[1], m.Observer_Position[2]};
    w.viewpoint.target = {0, 0, 0};
    w.viewpoint.up = {0, 1, 0};
    // The angle is wanted in degrees: 2 * atan(1 / 4.4) is about 25.6.
    w.viewpoint.field_of_view = 2.0 * std::atan(1.0 / 4.4) / Deg;
    w.viewpoint.near_distance = 0.1;
    // A surface without height keeps the ratio 4 / 3 instead of dividing by zero.
    if (s.Height() > 0) w.aspect = static_cast<double>(s.Width()) / s.Height();
    return w;
}

// Draws a new picture at the pane's present size and hands it to the window. It does nothing while
// the window is closed, so callers need not check. The minimum of 10 keeps a collapsed pane from
// asking for an empty surface.
void redraw_window() {
    if (!winkit::Model_Window_Open()) return;
    const winkit::Pane_Size sz = winkit::Model_Picture_Size();
    winkit::Graphics_Surface s(std::max(sz.width, 10), std::max(sz.height, 10));
    Draw_Model3D(s);
    winkit::Show_In_Model_Window(s);
}

// The ids are the link to the code: each one offered must be handled in Model3D_Window_Command or
// Model3D_Command. Only the render methods can carry a check mark.
std::vector<winkit::Menu_Item> model_menu() {
    using winkit::Menu_Item;
    auto item = [](int id, const char* text, bool check = false) {
        Menu_Item m;
        m.id = id;
        m.text = text;
        m.checkable = check;
        return m;
    };
    const auto popup = winkit::Menu_Popup;
    return {
        popup("File", {item(40032, "Save as..."), item(40223, "Save as OBJ file"),
                       item(40039, "Print...(low quality)"), item(40041, "Exit 3D OpenGL Model")}),
        popup(
            "Render Method",
            {item(40050, "Wireframe", true), item(40051, "Wireframe / Hidden lines", true),
             item(40052, "Solid / unlit", true), item(40053, "Lit / Flat shading", true),
             item(40054, "Lit / Gouraud shading", true), item(40055, "Lit / Phong shading", true)}),
        popup("Controls", {item(40046, "Light position"), item(40047, "View position"),
                           item(40062, "Scale factor")}),
        popup("Processing", {item(40061, "LowPass Filter"), item(40063, "Color of model material"),
                             item(40048, "Color of edge lines")}),
        popup("Animate",
              {popup("Play", {item(40040, "High"), item(40060, "Medium"), item(40071, "Low")}),
               popup("Direction", {item(40073, "Clockwise"), item(40074, "Anti Clockwise")}),
               item(40059, "Stop")}),
        popup("Help", {item(40078, "Info model"), item(40066, "About...")})};
}

// Puts the observer's angles in parts 3 and 4 of the status bar, which Model3D_Main lays out when
// it opens the window.
void show_angles() {
    const Model3D_State& m = Model3D();
    winkit::Set_Model_Status_Text(
        3,
        " Rotation : " + std::string(quarnel::Trimmed(rt::Format_Text("(f8.2)", m.Observer[1]))));
    winkit::Set_Model_Status_Text(
        4,
        " Elevation : " + std::string(quarnel::Trimmed(rt::Format_Text("(f8.2)", m.Observer[0]))));
}

// The animation's commands as it stands: Stop and the directions only while it runs, the one
// it already runs at greyed (each play command starts clockwise at its speed).
void offer_animation_commands() {
    const Model3D_State& m = Model3D();
    const bool running = m.Timer_Running;
    winkit::Set_Model_Menu_Enabled(40059, running);
    winkit::Set_Model_Menu_Enabled(40073, running && m.Model3D_Step < 0.0f);
    winkit::Set_Model_Menu_Enabled(40074, running && m.Model3D_Step > 0.0f);
    // These speeds must equal the steps set in Model3D_Command, as the comparison is exact.
    // Running anticlockwise gives a negative step that matches none, so all three stay on offer.
    const std::pair<int, float> plays[3] = {{40040, 5.0f}, {40060, 2.0f}, {40071, 1.0f}};
    for (const auto& [id, step] : plays)
        winkit::Set_Model_Menu_Enabled(id, !(running && m.Model3D_Step == step));
}

void check_render_method() {
    // Goes through all six items, so choosing one method also removes the mark of the one before.
    for (int c = 40050; c <= 40055; ++c)
        winkit::Set_Model_Menu_Check(c, c - 40050 == Model3D().Model3D_Render_Method);
}

// The timer is stopped first, so that no tick is asked for while the window goes away. Afterwards
// the main window's menu and graph are brought up to date.
void close_model_window() {
    winkit::Stop_Model_Timer();
    Model3D().Timer_Running = false;
    winkit::Close_Model_Window();
    Refresh_Recent_Menu();
    Redraw_Graph();
}

void scale_dialog() {
    Model3D_State& m = Model3D();
    using K = winkit::Dialog_Control_Kind;
    winkit::Dialog_Resource d{131, "Scaling model 3D", {}};
    d.controls.push_back(
        winkit::Make_Control(0, K::Group, "Scaling factor to model 3D", 0, 0, 4, 3));
    const int ids[3] = {1308, 1309, 1310};
    const char* names[3] = {"X Axis (Right/Left)", "Y Axis (Up/Down)", "Z Axis (Front/Back)"};
    for (int k = 0; k < 3; ++k) {
        d.controls.push_back(winkit::Make_Control(0, K::Label, names[k], k + 1, 0));
        d.controls.push_back(winkit::Make_Control(ids[k], K::Real, "", k + 1, 1));
        d.controls.push_back(winkit::Make_Control(0, K::Label, "0.2-5.0", k + 1, 2));
    }
    d.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 4, 1));
    d.controls.push_back(winkit::Make_Control(2, K::Button, "Cancel", 4, 2));
    // The fields are read into this copy; Cancel therefore leaves the model's scale alone.
    std::array<float, 3> v = m.Model3D_Scale;
    bool unreadable = false;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        for (int k = 0; k < 3; ++k)
            winkit::Dlg_Put_Real(ids[k], m.Model3D_Scale[static_cast<std::size_t>(k)], "(f8.3)");
    };
    // Reads the three fields when OK is pressed and remembers whether one of them could not be
    // read. Returning true ends the dialog.
    h.button = [&](int b) {
        if (b == 1)
            for (int k = 0; k < 3; ++k) {
                winkit::Dlg_Get_Real(ids[k], v[static_cast<std::size_t>(k)]);
                unreadable |= winkit::Dlg_Last_Error() != 0;
            }
        return b == 1 || b == 2;
    };
    if (winkit::Run_Dialog(d, h) != 1) return;
    std::string message;
    // Zero lies outside the permitted range, so Set_Model3D_Scale refuses the whole set with its
    // usual message.
    if (unreadable) v[0] = 0.0f;  // an empty field is no value in range
    if (!Set_Model3D_Scale(v, message)) Show_Error(message);
    redraw_window();
}

void save_model() {
    winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Information, 1,
                        "This option saves the model to the disk as a Wavefront OBJ file with its "
                        "materials (a .mtl file beside it), which common 3-D viewers read.",
                        "Information");
    winkit::File_Dialog f;
    f.title = "Save 3D model file";
    f.filter = "3D model files|*.obj|";
    // The materials are written beside the model, and asked about as it is.
    const auto name = winkit::Choose_Export_Name(f, Model3D_Save_Name, {".mtl"});
    if (!name) return;
    std::string message;
    if (!Save_Model3D(*name, message)) Show_Error(message);
}

void print_model() {
    std::string message;
    // A name is passed in place of a typed one, so the result is empty only for an unknown system.
    const std::string name = Model3D_Print_Name(Setup().OS_Tag, "filename.ps", message);
    if (name.empty()) {
        Show_Error(message);
        return;
    }
    // The file is named for the user, not by them: one already there that this window did not
    // write is theirs, and replaced only on their word (No offers another name).
    static std::vector<std::string> written;
    winkit::File_Dialog f;
    f.title = "Print 3D model into a file";
    f.filter = "PostScript files|*.ps|";
    f.initial = name;
    const auto target = winkit::Export_Target(name, written, f, [](const std::string& typed) {
        return quarnel::frontend::With_Extension(std::string(quarnel::Trimmed(typed)), ".ps");
    });
    if (!target) return;
    // The print has its own size, independent of the window, and goes through the same drawing
    // routine.
    winkit::Graphics_Surface s(1200, 800);
    Draw_Model3D(s);
    if (!winkit::Write_PostScript(s, *target, message)) {
        Show_Error(message);
        return;
    }
    std::error_code ec;
    // Remembered only after a successful write, so that printing to it again need not ask. The
    // absolute path still names the same file if the working directory changes.
    written.push_back(std::filesystem::absolute(*target, ec).string());
}

// Shows the counts of the kit's model, rods and texts included, beside the room it has for
// vertices and facets.
void info_dialog() {
    const winkit::Model3D& w = Model3D().Model;
    using K = winkit::Dialog_Control_Kind;
    winkit::Dialog_Resource d{132, "Info model", {}};
    const int ids[4] = {1246, 1261, 1312, 1313};
    const char* names[4] = {"Vertices :", "Facets :", "Max. Vertices :", "Max. Facets :"};
    for (int k = 0; k < 4; ++k) {
        d.controls.push_back(winkit::Make_Control(0, K::Label, names[k], k, 0));
        d.controls.push_back(winkit::Make_Control(ids[k], K::Integer, "", k, 1));
    }
    d.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 4, 1));
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        const int v[4] = {w.Vertex_Count(), w.Facet_Count(), w.Max_Vertices(), w.Max_Facets()};
        for (int k = 0; k < 4; ++k) winkit::Dlg_Put_Integer(ids[k], v[k]);
    };
    winkit::Run_Dialog(d, h);
}

}  // namespace

// Draws two panels of 150 by 100 units: the view from above on the left and from the side on the
// right. The distance is not shown; the disc stays on a circle of radius 40 and tells the angles
// alone.
void Draw_Position_Picture(winkit::Graphics_Surface& s, bool light) {
    const Model3D_State& m = Model3D();
    const float e = light ? m.Light[0] : m.Observer[0], r = light ? m.Light[1] : m.Observer[1];
    s.Fill_Surface(light ? 100 + 256 * 162 + 65536 * 80 : 194 + 256 * 162 + 65536 * 156);
    s.Set_Area(0, 0, 1, 1);
    // Sets the coordinates for all the numbers below, whatever the pixel size of the surface.
    s.Set_Units(0, 0, 300, 100);
    s.Set_Colour(0);
    auto box = [&](double x1, double y1, double x2, double y2) {
        s.Line(x1, y1, x2, y1);
        s.Line(x2, y1, x2, y2);
        s.Line(x2, y2, x1, y2);
        s.Line(x1, y2, x1, y1);
    };
    box(0, 0, 150, 100);
    box(150, 0, 300, 100);
    // From above: the x and z axes and the circle the light or the observer moves on.
    s.Line(75, 5, 75, 95);
    s.Line(20, 50, 130, 50);
    s.Set_Fill(false);
    s.Circle(75, 50, 40);
    s.Set_Font(101, 0, 0.04, 0.16);
    s.Text(135, 60, "+X");
    s.Text(100, 10, "+Z");
    // From the side: the right half of the circle.
    for (int k = 0; k < 18; ++k) {
        // Eighteen chords of 10 degrees from 270 to 450. The half circle is enough because
        // elevation runs from -90 to 90.
        const double a1 = (270.0 + 10.0 * k) * Deg, a2 = (280.0 + 10.0 * k) * Deg;
        s.Line(225 + 40 * std::cos(a1), 50 + 40 * std::sin(a1), 225 + 40 * std::cos(a2),
               50 + 40 * std::sin(a2));
    }
    s.Text(205, 90, "+Y");
    s.Text(205, 10, "-Y");
    // The model as a small box in its own colour at the centre of each panel.
    for (double cx : {75.0, 225.0}) {
        s.Set_Colour(m.Model3D_Colour);
        s.Rectangle(cx - 6, 46, cx + 6, 54);
        s.Set_Colour(255 << 16);
        box(cx - 6, 46, cx + 6, 54);
    }
    const int disc = light ? 220 + 256 * 220 + 65536 * 220 : 255 + 256 * 50 + 65536 * 50;
    // From above, rotation 0 lies at (75, 10) beside the +Z mark and rotation 90 at (115, 50) on
    // the +X side. From the side, elevation 30 lies at about (259.6, 70).
    const double px[2] = {75 + 40 * std::sin(r * Deg), 225 + 40 * std::cos(e * Deg)};
    const double py[2] = {50 - 40 * std::cos(r * Deg), 50 + 40 * std::sin(e * Deg)};
    for (int k = 0; k < 2; ++k) {
        // The fill setting decides how Circle draws, so the disc is painted first and its outline
        // drawn over it.
        s.Set_Fill(true);
        s.Set_Colour(disc);
        s.Circle(px[k], py[k], 5);
        s.Set_Fill(false);
        s.Set_Colour(255 << 16);
        s.Circle(px[k], py[k], 5);
    }
}

namespace {

// The light (130) and view (123) dialogs: track bars that move the light or the observer,
// the position shown in X, Y and Z, and the model redrawn at every move.
void position_dialog(bool light) {
    // Changes go straight into the shared state, so closing the dialog keeps them; there is no
    // Cancel that restores the old position.
    Model3D_State& m = Model3D();
    using K = winkit::Dialog_Control_Kind;
    winkit::Dialog_Resource d{light ? 130 : 123,
                              light ? "LinTervisk 3D Light Control" : "LinTervisk 3D Obs. Control",
                              {}};
    struct Bar {
        int id;
        const char* text;
        int lo, hi;
    };
    const std::vector<Bar> bars = light ? std::vector<Bar>{{1258, "Ang. Elevation", -90, 90},
                                                           {1259, "Ang. Rotation", -180, 180}}
                                        : std::vector<Bar>{{1265, "Ang. Rotation", -180, 180},
                                                           {1262, "Distance", 2, 30},
                                                           {1263, "Ang. Elevation", -90, 90}};
    // Counts the bars, since light and view have different numbers of them; the position fields,
    // the picture and the button are placed below by this row.
    int row = 0;
    for (const Bar& b : bars) {
        d.controls.push_back(winkit::Make_Control(0, K::Label, b.text, row, 0));
        auto t = winkit::Make_Control(b.id, K::Track_Bar, "", row, 1, 1, 3);
        t.minimum = b.lo;
        t.maximum = b.hi;
        d.controls.push_back(t);
        ++row;
    }
    const int xyz[3] = {light ? 1271 : 1268, light ? 1272 : 1269, light ? 1293 : 1270};
    const char* names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        d.controls.push_back(winkit::Make_Control(0, K::Label, names[k], row, k));
        d.controls.push_back(winkit::Make_Control(xyz[k], K::Label, "", row + 1, k));
    }
    const int picture_id = light ? 1045 : 1311;
    d.controls.push_back(winkit::Make_Control(picture_id, K::Picture, "", row + 2, 0, 1, 3));
    d.controls.push_back(winkit::Make_Control(
        1257, K::Button, light ? "Close Light Control" : "Close Obs. Control", row + 3, 2));
    // Recomputes the position before showing it, because the angles may just have changed. The
    // three fields and the small picture then describe the same state.
    auto show = [&, light] {
        if (light)
            Set_Light_Position();
        else
            Set_Observer_Position();
        const auto& p = light ? m.Light_Position : m.Observer_Position;
        for (int k = 0; k < 3; ++k)
            winkit::Dlg_Put_Text(xyz[k], rt::Format_Text("(f8.2)", p[static_cast<std::size_t>(k)]));
        if (!light) show_angles();
        winkit::Graphics_Surface pic(300, 100);
        Draw_Position_Picture(pic, light);
        winkit::Dlg_Put_Surface(picture_id, pic);
    };
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        // The bars take whole numbers. An elevation of 22.5 is therefore shown as 22, while the
        // model keeps 22.5 until that bar is moved.
        const auto& c = m.Track_Copies;
        if (light) {
            winkit::Dlg_Put_Integer(1258, c[3]);
            winkit::Dlg_Put_Integer(1259, c[4]);
        } else {
            winkit::Dlg_Put_Integer(1265, c[0]);
            winkit::Dlg_Put_Integer(1262, c[2]);
            winkit::Dlg_Put_Integer(1263, c[1]);
        }
        show();
    };
    h.changed = [&](int id) {
        int v = 0;
        winkit::Dlg_Get_Integer(id, v);
        const auto f = static_cast<float>(v);
        switch (id) {
            case 1258:
                m.Light[0] = f;
                break;
            case 1259:
                m.Light[1] = f;
                break;
            case 1263:
                // The bar reaches 90, but the observer stops at 89.9, as in a mouse drag, to stay
                // off the up direction.
                m.Observer[0] = std::clamp(f, -89.9f, 89.9f);
                break;
            case 1265:
                m.Observer[1] = f;
                break;
            case 1262:
                m.Observer[2] = f;
                break;
            default:
                // A change in a control that is not a bar needs no recomputing or drawing.
                return;
        }
        show();
        redraw_window();
    };
    h.button = [](int b) { return b == 2 || b == 1257; };
    winkit::Run_Dialog(d, h);
}

// `colour` refers to a field of the shared state. The mesh is rebuilt because the kit's model
// takes its colours while it is being built. If no colour is chosen, nothing changes.
void colour_command(int& colour) {
    if (const auto c = winkit::Select_Colour(colour)) {
        colour = *c;
        Build_Model3D_Mesh();
        redraw_window();
    }
}

// The surface as every render method draws it: at most about 120 nodes along the points and
// along the patterns, enough for the eye and few enough to turn smoothly. A node that stands
// for several grid points takes the highest of them (each point goes to its nearest node), so
// that a peak narrower than a cell keeps its height, and the lines of the wireframe and the
// cells of the other methods show one surface.
struct Cell_Grid {
    int ni = 0, nj = 0;                             // nodes along the points and along the patterns
    std::vector<float> x, y, z;                     // node (i, j), from 0, at (j * ni + i)
    std::vector<std::array<std::size_t, 4>> cells;  // the nodes of each cell's corners
};

// The grid points 1..n taken as nodes, about every n / 120: the first and the last always.
std::vector<int> node_points(int n) {
    // Whole-number division: up to 240 points the step is 1 and each point is a node. For 1001
    // points it is 8, giving 1, 9, ... 993.
    const int step = std::max(1, (n - 1) / 120);
    std::vector<int> nodes;
    for (int i = 1; i < n; i += step) nodes.push_back(i);
    // Adds the last point when the steps miss it, so the surface reaches its far edge; 1001 points
    // end up with 126 nodes. A single point gives one node.
    if (nodes.empty() || nodes.back() != n) nodes.push_back(n);
    return nodes;
}

// Thins the mesh arrays into nodes and cells. The result has no cells when the arrays do not match
// the grid's size, as after a new grid without a new mesh, and nothing is drawn from it then.
Cell_Grid cell_grid() {
    const Model3D_State& m = Model3D();
    Cell_Grid g;
    const int npts = Grid().Grid_Z.extent(1), npat = Grid().Grid_Z.extent(2);
    if (npts < 2 || npat < 2 || m.Y.size() != static_cast<std::size_t>(npts) * npat) return g;
    const std::vector<int> ni = node_points(npts), nj = node_points(npat);
    g.ni = static_cast<int>(ni.size()), g.nj = static_cast<int>(nj.size());
    auto at = [npts](int i, int j) { return static_cast<std::size_t>((j - 1) * npts + i - 1); };
    // The grid points a node stands for: from halfway to the node before to halfway to the next.
    auto reach = [](const std::vector<int>& nodes, std::size_t k, int& first, int& last) {
        // Divides the points among the nodes without gap or overlap: for nodes 1, 9 and 17 the
        // first takes 1 to 5, the second 6 to 13 and the third starts at 14.
        first = k == 0 ? nodes[k] : (nodes[k - 1] + nodes[k]) / 2 + 1;
        last = k + 1 == nodes.size() ? nodes[k] : (nodes[k] + nodes[k + 1]) / 2;
    };
    for (std::size_t b = 0; b < nj.size(); ++b)
        for (std::size_t a = 0; a < ni.size(); ++a) {
            int i1 = 0, i2 = 0, j1 = 0, j2 = 0;
            reach(ni, a, i1, i2);
            reach(nj, b, j1, j2);
            // Starts from the node's own height and takes the highest point within its reach in
            // both directions. Only the height is replaced; x and z remain the node's own, which
            // keeps the cells regular.
            float top = m.Y[at(ni[a], nj[b])];
            for (int j = j1; j <= j2; ++j)
                for (int i = i1; i <= i2; ++i) top = std::max(top, m.Y[at(i, j)]);
            g.x.push_back(m.X[at(ni[a], nj[b])]);
            g.y.push_back(top);
            g.z.push_back(m.Z[at(ni[a], nj[b])]);
        }
    // Nodes run fastest along the points, in the order of the loops above that store them.
    auto node = [&g](int a, int b) { return static_cast<std::size_t>(b * g.ni + a); };
    for (int b = 0; b + 1 < g.nj; ++b)
        for (int a = 0; a + 1 < g.ni; ++a)
            g.cells.push_back({node(a, b), node(a + 1, b), node(a + 1, b + 1), node(a, b + 1)});
    return g;
}

// The lit renderings by the kit's painter: the cells far to near in the model's colour lit
// from the light, one shade a cell (flat), blended from the corners' lights (Gouraud) or lit
// at every pixel (Phong); either side of the surface is lit.
void Paint_Lit_Cells(winkit::Graphics_Surface& s, const View& w, const Cell_Grid& g) {
    // Builds a separate model of the cells for each picture, without rods or texts, so the full
    // mesh stays as it is for saving.
    const Model3D_State& m = Model3D();
    const int nodes = static_cast<int>(g.x.size());
    winkit::Model3D cells;
    cells.Begin(nodes, static_cast<int>(g.cells.size()), 1);
    cells.Set_Vertices(g.x.data(), g.y.data(), g.z.data(), nodes);
    cells.Define_Material(1, m.Model3D_Colour);
    cells.Use_Material(1);
    // The model numbers its vertices from 1.
    for (const auto& c : g.cells) {
        const int corners[4] = {static_cast<int>(c[0]) + 1, static_cast<int>(c[1]) + 1,
                                static_cast<int>(c[2]) + 1, static_cast<int>(c[3]) + 1};
        cells.Facet(corners, 4);
    }
    // A method other than Gouraud or Phong gets flat shading.
    const winkit::Model3D_Shading shading =
        m.Model3D_Render_Method == Render_Lit_Gouraud ? winkit::Model3D_Shading::Gouraud
        : m.Model3D_Render_Method == Render_Lit_Phong ? winkit::Model3D_Shading::Phong
                                                      : winkit::Model3D_Shading::Flat;
    const winkit::Lighting light{
        {m.Light_Position[0], m.Light_Position[1], m.Light_Position[2]}, 0.25, 0.75};
    winkit::Paint_Model3D(cells, w.viewpoint, Model3D_Background, s, shading, light);
}

// The unlit renderings: the cells painted far to near, so that nearer cells cover what lies
// behind them, outlined on the window's colour (hidden lines) or filled in the model's colour.
void Draw_Model3D_Cells(winkit::Graphics_Surface& s, const View& w, const Cell_Grid& g) {
    // Covering is settled by drawing order alone, so the cells must be sorted before the first is
    // painted.
    const Model3D_State& m = Model3D();
    struct Cell {
        double depth;
        std::array<double, 4> u, v;
    };
    std::vector<Cell> cells;
    for (const auto& q : g.cells) {
        Cell c{};
        // A cell with a corner behind or too near the eye is left out whole. The loop stops there,
        // so the centre is complete only for cells that are kept.
        bool seen = true;
        double cx = 0, cy = 0, cz = 0;
        for (int k = 0; k < 4 && seen; ++k) {
            const std::size_t p = q[static_cast<std::size_t>(k)];
            seen = w.project(g.x[p], g.y[p], g.z[p], c.u[static_cast<std::size_t>(k)],
                             c.v[static_cast<std::size_t>(k)]);
            cx += g.x[p] / 4, cy += g.y[p] / 4, cz += g.z[p] / 4;
        }
        if (!seen) continue;
        // The centre of the four corners stands for the whole cell in the sort.
        c.depth = w.depth(cx, cy, cz);
        cells.push_back(c);
    }
    std::sort(cells.begin(), cells.end(),
              [](const Cell& a, const Cell& b) { return a.depth > b.depth; });
    // Projected places are fractions of the window and are turned into the surface's units here.
    const double ux = s.Units_Width(), uy = s.Units_Height();
    for (const Cell& c : cells) {
        double xs[4], ys[4];
        for (std::size_t k = 0; k < 4; ++k) xs[k] = c.u[k] * ux, ys[k] = c.v[k] * uy;
        // Filled with its outline, as the lit cells are, so that a cell thinner than a pixel
        // still shows.
        if (m.Model3D_Render_Method == Render_Hidden_Lines)
            s.Fill_Polygon(xs, ys, 4, Model3D_Background, m.Model3D_Colour);
        else
            s.Fill_Polygon(xs, ys, 4, m.Model3D_Colour, m.Model3D_Colour);
    }
}

// The labels and titles of the model, upright on the screen at the places where the model
// lays them on the floor. Seen at a slant those places lie closer on the screen than the texts
// are long or high, so a text that would cover one drawn before it (the numbers first, then
// the titles) moves away from the box along its own axis (+z for the points' labels and
// title, -x for the patterns') until it stands apart.
void Draw_Model3D_Labels(winkit::Graphics_Surface& s, const View& w) {
    // Uses the texts and anchors stored in the model, so it depends on the order in which
    // Build_Model3D_Mesh added them.
    const Model3D_State& m = Model3D();
    const std::vector<winkit::Model3D_Text>& texts = m.Model.Texts();
    struct Box {
        double left, right, bottom, top;
    };
    std::vector<Box> taken;
    // Must equal the character height that Draw_Model3D sets, or the boxes would not fit the texts
    // they stand for.
    const double height = 0.03, gap = 0.25 * height;
    // The box must follow the alignment used for drawing: justification 2 ends at u, and others
    // are centred on it.
    auto box_of = [&](double u, double v, double width, int justification) {
        const double left = justification == 2 ? u - width : u - width / 2;
        return Box{left, left + width, v - height / 2, v + height / 2};
    };
    auto apart = [&](const Box& b) {
        // Two boxes clash only if they overlap, gap included, in both directions; being clear in
        // one is enough.
        for (const Box& t : taken)
            if (b.left < t.right + gap && t.left < b.right + gap && b.bottom < t.top + gap &&
                t.bottom < b.top + gap)
                return false;
        return true;
    };
    // The numbers (the five of the points, the five of the patterns), then the two titles.
    const std::size_t order[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 5, 11};
    for (std::size_t k : order) {
        // Passes over the values left blank for a small number of patterns, and places the model
        // does not have.
        if (k >= texts.size() || texts[k].text.empty()) continue;
        const winkit::Model3D_Text& t = texts[k];
        double u, v;
        if (!w.project(t.at[0], t.at[1], t.at[2], u, v)) continue;
        // The screen's way out of the box along the text's axis, one step a fifth of a line.
        const std::array<double, 3> out =
            k <= 5 ? std::array<double, 3>{0, 0, 0.1} : std::array<double, 3>{-0.1, 0, 0};
        double u2, v2;
        // Used when the neighbouring point cannot be projected or falls on the same spot, where no
        // direction could be worked out.
        double du = 0, dv = -1;
        if (w.project(t.at[0] + out[0], t.at[1] + out[1], t.at[2] + out[2], u2, v2) &&
            std::hypot(u2 - u, v2 - v) > 1e-9) {
            du = (u2 - u) / std::hypot(u2 - u, v2 - v);
            dv = (v2 - v) / std::hypot(u2 - u, v2 - v);
        }
        const double width = s.Text_Width(t.text);
        Box b = box_of(u, v, width, t.justification);
        // Each step is 0.2 * 0.03 = 0.006 of the window, so a text moves by at most 0.36. After 60
        // steps it is drawn where it stands, even if it still touches another.
        for (int step = 0; step < 60 && !apart(b); ++step) {
            u += du * 0.2 * height, v += dv * 0.2 * height;
            b = box_of(u, v, width, t.justification);
        }
        // Entered at its final place, so the texts that follow keep clear of where it was really
        // drawn.
        taken.push_back(b);
        s.Set_Alignment(t.justification == 2 ? winkit::Align_Right : winkit::Align_Centre);
        s.Text(u, v, t.text);
    }
}

}  // namespace

// Draws the present state on a surface of whatever size, for the window and for printing alike.
// The mesh and the observer's position must be current.
void Draw_Model3D(winkit::Graphics_Surface& s) {
    const Model3D_State& m = Model3D();
    s.Fill_Surface(Model3D_Background);
    s.Set_Area(0, 0, 1, 1);
    s.Set_Units(0, 0, 1, 1);
    const int npts = Grid().Grid_Z.extent(1), npat = Grid().Grid_Z.extent(2);
    // Without a surface the picture is just the background.
    if (m.X.empty() || npts < 2 || npat < 2) return;
    const View w = view_of(m, s);
    auto line = [&](double x1, double y1, double z1, double x2, double y2, double z2) {
        double u1, v1, u2, v2;
        // A segment with an end behind the eye is dropped whole, not cut.
        if (w.project(x1, y1, z1, u1, v1) && w.project(x2, y2, z2, u2, v2)) s.Line(u1, v1, u2, v2);
    };
    const Cell_Grid g = cell_grid();
    auto at = [&g](int a, int b) { return static_cast<std::size_t>(b * g.ni + a); };
    // Relies on the lit methods having the highest numbers; a new unlit method numbered after them
    // would be painted as lit.
    if (m.Model3D_Render_Method >= Render_Lit_Flat) {
        Paint_Lit_Cells(s, w, g);
    } else if (m.Model3D_Render_Method != Render_Wireframe) {
        Draw_Model3D_Cells(s, w, g);
    } else {
        // Every edge of the cells the other methods fill: the rows along the points, and the
        // columns across the patterns in the edge colour. Every column: a peak that stands in a
        // row between columns left out would show as a spike where the surface has a ridge or a
        // tent towards the next patterns, and the picture would not be the others' surface.
        s.Set_Colour(m.Model3D_Colour);
        // Each row keeps its pattern b and joins neighbouring points.
        for (int b = 0; b < g.nj; ++b)
            for (int a = 0; a + 1 < g.ni; ++a) {
                const auto p = at(a, b), q = at(a + 1, b);
                line(g.x[p], g.y[p], g.z[p], g.x[q], g.y[q], g.z[q]);
            }
        s.Set_Colour(m.Model3D_Edge_Colour);
        for (int a = 0; a < g.ni; ++a)
            for (int b = 0; b + 1 < g.nj; ++b) {
                const auto p = at(a, b), q = at(a, b + 1);
                line(g.x[p], g.y[p], g.z[p], g.x[q], g.y[q], g.z[q]);
            }
    }
    // The rods and the labels on the floor.
    const double lx = 3.0 * m.Model3D_Scale[0], ly = 2.5 * m.Model3D_Scale[1],
                 lz = 2.0 * m.Model3D_Scale[2], y0 = -ly / 3.0;
    s.Set_Colour(0);
    // The same places as the two solid rods of the mesh, which are not part of the picture's cells
    // and so are drawn here as lines.
    line(-lx / 2, y0, 0.55 * lz, lx / 2, y0, 0.55 * lz);
    line(-0.55 * lx, y0, -lz / 2, -0.55 * lx, y0, lz / 2);
    // Must come before the labels, which measure their text width with the current font.
    s.Set_Font(102, 0, 0.012, 0.03);
    Draw_Model3D_Labels(s, w);
    // Set again because the labels leave behind the alignment of the last one drawn.
    s.Set_Alignment(winkit::Align_Right);
    s.Set_Colour(255 << 16);
    s.Text(0.99, 0.02,
           std::string(quarnel::Trimmed(Setup().Program_Name)) + " " +
               std::string(quarnel::Trimmed(Setup().Program_Version)));
}

// Commands that open a dialog, write a file or close the window are finished here and return. The
// others go to Model3D_Command, and the menu and picture are then brought into line with the new
// state.
void Model3D_Window_Command(int command) {
    Model3D_State& m = Model3D();
    switch (command) {
        case 40223:
            save_model();
            return;
        case 40039:
            print_model();
            return;
        case 40041:
            close_model_window();
            return;
        case 40046:
            position_dialog(true);
            return;
        case 40047:
            position_dialog(false);
            return;
        case 40062:
            scale_dialog();
            return;
        case 40063:
            colour_command(m.Model3D_Colour);
            return;
        case 40048:
            colour_command(m.Model3D_Edge_Colour);
            return;
        case 40078:
            info_dialog();
            return;
        case 40066: {
            winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Information, 1,
                                std::string(quarnel::Trimmed(Setup().Program_Name)) +
                                    std::string(1, CR) +
                                    std::string(quarnel::Trimmed(Setup().Program_Version)) + "  " +
                                    std::string(quarnel::Trimmed(Setup().Program_Date)),
                                "About...");
            return;
        }
        default:
            break;
    }
    // An unknown id changes nothing, so neither menu nor picture is touched.
    if (!Model3D_Command(command)) return;
    if (command >= 40050 && command <= 40055) check_render_method();
    // Follows Model3D_Command, so the step is already set when the first tick comes.
    if (command == 40040 || command == 40060 || command == 40071) winkit::Start_Model_Timer(30);
    if (command == 40059) winkit::Stop_Model_Timer();
    offer_animation_commands();
    redraw_window();
}

// Not a system handle: 1 says that the window is open and 0 that it is not.
int Model3D_Window_Handle() {
    return winkit::Model_Window_Open() ? 1 : 0;
}

// Builds the grid for the plotted range and patterns before opening the window, so a failure ends
// with a message and no window.
void Model3D_Main() {
    Graph_State& g = Graph();
    bool failed = true;
    std::string message;
    Build_Pattern_Grid(g.Plot_Xmin, g.Plot_Xmax, g.First_Pattern, g.Last_Pattern, failed, message);
    if (failed) {
        Show_Error("ERROR: " + std::string(quarnel::Trimmed(message)));
        return;
    }
    const std::string title = std::string(quarnel::Trimmed(Setup().Program_Name)) + " " +
                              std::string(quarnel::Trimmed(Setup().Program_Version));
    winkit::Model_Window_Handlers h;
    // The handlers run long after this function has returned. They capture nothing and look up the
    // shared state when called.
    h.command = [](int id) { Model3D_Window_Command(id); };
    h.press = [](int button, double x, double y) {
        const Graph_State& gs = Graph();
        // x and y arrive as fractions of the window and become graph units here. Model3D_Drag
        // divides by the same range, so a drag over the full width is half a turn whatever the
        // graph's limits are.
        Model3D_Button(button, static_cast<float>(x * (gs.Units_XMax - gs.Units_XMin)),
                       static_cast<float>(y * (gs.Units_YMax - gs.Units_YMin)));
        // Button 1 only begins a drag and leaves the view unchanged, so there is nothing to
        // redraw.
        if (button != 1) redraw_window();
    };
    h.move = [](double x, double y) {
        const Graph_State& gs = Graph();
        Model3D_Drag(static_cast<float>(x * (gs.Units_XMax - gs.Units_XMin)),
                     static_cast<float>(y * (gs.Units_YMax - gs.Units_YMin)));
        show_angles();
        redraw_window();
    };
    h.release = [] { Model3D_Release(); };
    h.resized = [] { redraw_window(); };
    h.close_request = [] { close_model_window(); };
    h.tick = [] {
        Model3D_Timer_Tick();
        show_angles();
        redraw_window();
    };
    winkit::Open_Model_Window(title, 800, 600, model_menu(), std::move(h));
    winkit::Set_Model_Status_Parts({4500, 1500, 1500, 1500, -1});
    winkit::Set_Model_Status_Text(5, "Model 3D");
    // Saving goes through "Save as OBJ file": the window has no other format to offer.
    winkit::Set_Model_Menu_Enabled(40032, false);
    // Has to come before the first drawing, as it resets the view and builds the mesh from the new
    // grid. The menu marks and angles set after it read the state it leaves.
    Model3D_Open_State();
    check_render_method();
    offer_animation_commands();
    show_angles();
    redraw_window();
}

}  // namespace tervisk
