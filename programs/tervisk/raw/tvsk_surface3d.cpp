/*
 * Builds a mesh from a zone of the detector image or of a reciprocal-space cut and shows it in a
 * small window steered by the mouse and wheel. Open_Surface3D_Window has to come first;
 * Plot_Zone_Surface3D then resets the view state, fills the model, fits the field of view and
 * stays in the window's loop. Pointer and wheel events change only the view state, and redraw
 * paints the stored model again from the new eye, so turning never rebuilds the mesh. Window
 * handle, model, picture and view state exist once, so there is one surface at a time.
 */
#include "raw/tvsk_surface3d.h"

#include <algorithm>
#include <cmath>

#include "messages/messages.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_reciprocal_volume.h"
#include "winkit/winkit_menu_window.h"

namespace tervisk {

namespace {

constexpr int Window_Width = 280, Window_Height = 220;
constexpr int Surface_Colour = 255 * 65536;  // pure blue: red 0, green 0, blue 255
constexpr int Background_Colour = 0;         // black, as an OpenGL window clears
constexpr double Nearest_Eye = 10.0, Farthest_Eye = 500.0, Eye_Step = 5.0;

int window = -1;
winkit::Model3D model;
winkit::Graphics_Surface picture(Window_Width, Window_Height);

// Falls back to the opening size when the window reports no extent, so that the picture and the
// aspect ratio never get a zero side.
winkit::Pane_Size window_size() {
    winkit::Pane_Size s = winkit::Menu_Window_Size(window);
    if (s.width <= 0 || s.height <= 0) s = {Window_Width, Window_Height};
    return s;
}

// Mouse positions arrive as fractions from the bottom left; the turns count window pixels.
void to_pixels(double fx, double fy, int& px, int& py) {
    // In a 280 by 220 window the fractions (0.5, 0.25) become pixel (140, 165): y is flipped
    // because pixels count downwards.
    const winkit::Pane_Size s = window_size();
    px = static_cast<int>(std::lround(fx * s.width));
    py = static_cast<int>(std::lround((1.0 - fy) * s.height));
}

void redraw() {
    if (window <= 0) return;
    const winkit::Pane_Size s = window_size();
    picture.Resize(s.width, s.height);
    winkit::Paint_Model3D(model, Surface3D_Viewpoint(), Background_Colour, picture);
    winkit::Show_In_Menu_Window(window, picture);
}

}  // namespace

Zone_Surface Zone_Surface_Mesh(const quarnel::Array<float, 2>& image, const std::array<float, 4>& zone) {
    Zone_Surface m;
    const int ncol = image.allocated() ? image.rows() : 0;
    const int nrow = image.allocated() ? image.cols() : 0;
    // std::lround takes halves away from zero.
    auto nearest = [](float v) { return static_cast<int>(std::lround(v)); };
    // Image indices start at 1. On a wide enough image a zone from 10.5 to 20.4 gives i1 = 11 and
    // i2 = 20, so W = 9 steps between 10 columns.
    m.i1 = std::max(1, nearest(zone[0]));
    m.i2 = std::min(ncol, nearest(zone[1]));
    m.j1 = std::max(1, nearest(zone[2]));
    m.j2 = std::min(nrow, nearest(zone[3]));
    m.W = m.i2 - m.i1;
    m.H = m.j2 - m.j1;
    m.too_small = m.W < 3 || m.H < 3;
    // Must come before the reserve: a negative extent cast to std::size_t would ask for a huge
    // allocation. too_small is already true here, so callers need no separate test for a zone
    // outside the image.
    if (m.W < 0 || m.H < 0) return m;  // clipped to nothing
    const std::size_t n = static_cast<std::size_t>(m.W + 1) * static_cast<std::size_t>(m.H + 1);
    m.x.reserve(n);
    m.y.reserve(n);
    m.z.reserve(n);
    for (int j = m.j1; j <= m.j2; ++j)
        for (int i = m.i1; i <= m.i2; ++i) {
            m.x.push_back(static_cast<float>(i));
            m.y.push_back(static_cast<float>(j));
            m.z.push_back(image(i, j));
        }
    if (m.too_small) return m;
    m.facets.reserve(static_cast<std::size_t>(m.W) * static_cast<std::size_t>(m.H));
    const int row = m.W + 1;
    for (int r = 1; r <= m.H; ++r)
        for (int c = 1; c <= m.W; ++c)
            m.facets.push_back({(r - 1) * row + c, (r - 1) * row + c + 1, r * row + c + 1, r * row + c});
    return m;
}

Surface3D_View_State& Surface3D_View() {
    static Surface3D_View_State s;
    return s;
}

// The distance comes from the whole image, not the zone, so a weak zone of a bright image starts
// equally far away: a largest count of 100 gives 300.
void Start_Surface3D_View(const quarnel::Array<float, 2>& image, const std::array<float, 4>& zone,
                          int window_pixels) {
    Surface3D_View_State& v = Surface3D_View();
    float largest = 0.0f;
    if (image.allocated() && image.size() > 0) {
        largest = image(1, 1);
        for (int j = 1; j <= image.cols(); ++j)
            for (int i = 1; i <= image.rows(); ++i) largest = std::max(largest, image(i, j));
    }
    v.Eye_Distance = 3.0 * largest;
    // The negated test also catches a NaN, which a plain "<= 0" would let through.
    if (!(v.Eye_Distance > 0.0)) v.Eye_Distance = Nearest_Eye;
    // The model itself is never turned: the turns move the eye about the origin.
    v.Rotation = winkit::Identity_Matrix3D();
    v.Target = {zone[0] + (zone[1] - zone[0]) / 2.0, zone[2] + (zone[3] - zone[2]) / 2.0, 0.0};
    // A drag across the full window width turns the eye by 180 degrees; at 280 pixels that is
    // about 0.64 degrees per pixel.
    v.Rotation_Rate = 180.0 / std::max(1, window_pixels);
    v.Field_Of_View = 45.0;
    v.Rotating = false;
    v.Report_Releases = false;
}

std::array<double, 3> Surface3D_Eye() {
    const Surface3D_View_State& v = Surface3D_View();
    // Elements 8 to 10 are the third column of a matrix stored column by column. With the identity
    // the eye is at (0, 0, d), straight above the origin rather than above the target.
    return {v.Eye_Distance * v.Rotation[8], v.Eye_Distance * v.Rotation[9],
            v.Eye_Distance * v.Rotation[10]};
}

winkit::Viewpoint3D Surface3D_Viewpoint() {
    winkit::Viewpoint3D view;
    view.eye = Surface3D_Eye();
    view.target = Surface3D_View().Target;
    view.up = {0, 1, 0};
    view.field_of_view = Surface3D_View().Field_Of_View;
    return view;
}

// The result tells the caller whether to repaint. A press only records where the drag starts, so
// it returns false.
bool Surface3D_Button(int code, int px, int py) {
    Surface3D_View_State& v = Surface3D_View();
    switch (code) {
        case 1:
            v.Report_Releases = true;
            v.Last_X = px;
            v.Last_Y = py;
            v.Rotating = true;
            return false;
        case 4: v.Eye_Distance = std::max(v.Eye_Distance - Eye_Step, Nearest_Eye); return true;
        case 5: v.Eye_Distance = std::min(v.Eye_Distance + Eye_Step, Farthest_Eye); return true;
        default: return false;
    }
}

void Surface3D_Release(int code) {
    Surface3D_View_State& v = Surface3D_View();
    if (code != 1) return;
    v.Report_Releases = false;
    v.Rotating = false;
}

bool Surface3D_Move(int px, int py) {
    Surface3D_View_State& v = Surface3D_View();
    if (!v.Rotating) return false;
    winkit::Matrix3D m = winkit::Rotate_Matrix3D(v.Rotation, (v.Last_X - px) * v.Rotation_Rate, 2);
    m = winkit::Rotate_Matrix3D(m, (py - v.Last_Y) * v.Rotation_Rate, 1);
    v.Rotation = m;
    // Moving the reference point makes each event add only its own increment to the accumulated
    // rotation; otherwise earlier parts of the drag would be counted again.
    v.Last_X = px;
    v.Last_Y = py;
    return true;
}

int Surface3D_Window() { return window; }

void Open_Surface3D_Window() {
    if (window > 0 && winkit::Menu_Window_Open(window)) return;
    winkit::Menu_Window_Handlers h;
    h.pane = [](winkit::Pane_Event e, double x, double y) {
        int px = 0, py = 0;
        to_pixels(x, y, px, py);
        switch (e) {
            case winkit::Pane_Event::Left_Press: Surface3D_Button(1, px, py); return;
            // A right click closes a companion window of the area-detector window.
            case winkit::Pane_Event::Right_Press: Close_Surface3D_Window(); return;
            case winkit::Pane_Event::Left_Release:
                // Only a release that follows a press in this window counts, since the press sets
                // the flag.
                if (Surface3D_View().Report_Releases) Surface3D_Release(1);
                return;
            case winkit::Pane_Event::Mouse_Move:
                if (Surface3D_Move(px, py)) redraw();
                return;
            case winkit::Pane_Event::Resized: redraw(); return;
            default: return;
        }
    };
    // The wheel stands in for the two buttons that move the eye: away from the user nearer.
    h.wheel = [](int step) {
        // The position is passed as zeros because codes 4 and 5 do not read it.
        if (Surface3D_Button(step > 0 ? 4 : 5, 0, 0)) redraw();
    };
    h.close_request = [] { Close_Surface3D_Window(); };
    // Until the new handle is stored, redraw sees a closed window and returns.
    window = -1;
    window = winkit::Open_Menu_Window("", Window_Width, Window_Height, {}, {}, 0, std::move(h));
}

void Close_Surface3D_Window() {
    if (window > 0) winkit::Close_Menu_Window(window);
    window = -1;
}

void Plot_Zone_Surface3D(const std::array<float, 4>& zoom_limits) {
    if (window <= 0 || !winkit::Menu_Window_Open(window)) {
        window = -1;
        return;
    }
    const Detector2D_State& d = Detector2D();
    std::array<float, 4> zone = zoom_limits;
    // The mesh works in image indices. Taken as they stand, 0 to 2 r.l.u. would round and clip to
    // columns 1 to 2 and be refused as too small.
    if (Reciprocal().Reciprocal_View && Reciprocal().Volume_Built) {
        // Reciprocal-lattice coordinates: the grid cells nearest to them, as the image shows.
        const Image_Window w = Image_Index_Window(zone[0], zone[1], zone[2], zone[3]);
        zone = {static_cast<float>(w.c0), static_cast<float>(w.c1), static_cast<float>(w.r0),
                static_cast<float>(w.r1)};
    }
    const winkit::Pane_Size s = window_size();
    // Has to precede the field-of-view fit below, which reads the eye and target set here.
    Start_Surface3D_View(d.Image_Data, zone, s.width);
    const Zone_Surface m = Zone_Surface_Mesh(d.Image_Data, zone);
    model.Begin(std::max(1, static_cast<int>(m.x.size())), std::max(1, static_cast<int>(m.facets.size())), 1);
    // A zone clipped to nothing has no vertices, and data() of an empty vector may be null.
    if (!m.x.empty()) model.Set_Vertices(m.x.data(), m.y.data(), m.z.data(), static_cast<int>(m.x.size()));
    if (m.too_small) {
        quarnel::Report_Info("You need to increase the zone to PLOT");
        picture.Resize(s.width, s.height);
        picture.Fill_Surface(Background_Colour);
        winkit::Show_In_Menu_Window(window, picture);
        return;
    }
    model.Define_Material(1, Surface_Colour);
    model.Use_Material(1);
    for (const auto& f : m.facets) model.Facet(f.data(), 4);
    // Fitted once the facets are in the model, using width over height, 280 / 220 or about 1.27 at
    // the opening size.
    Surface3D_View().Field_Of_View = winkit::Fitting_Field_Of_View(
        model, Surface3D_Viewpoint(), static_cast<double>(s.width) / std::max(1, s.height));
    redraw();
    winkit::Run_Menu_Window_Loop(window);
    window = -1;
}

// Refers to the live model, so its contents change with the next plot.
const winkit::Model3D& Surface3D_Model() { return model; }

const winkit::Graphics_Surface& Surface3D_Picture() { return picture; }

}  // namespace tervisk
