/*
 * Keeps a surface as a list of shapes in fractions of its size and turns them into pixels when a
 * picture is asked for. Plotting calls reach the list through drawing units or through data units
 * within a frame; the others map a window of user units onto an area and take the current colour,
 * line and font. Changes to the list take a new version number, by which Painted_At knows that its
 * stored picture is stale. Paint_Shapes walks the list in order, so later shapes cover earlier
 * ones, on an image or on a page of another resolution.
 */
#include "winkit_graphics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "winkit.h"
#include "winkit_access.h"

namespace winkit {

namespace {

QColor colour_of(int c) {
    return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255);
}

// Packs a colour the way colour_of unpacks it. Each part must lie in 0..255, or it would spill
// into the next one.
int rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

}  // namespace

// Brightness of a point: the ambient part plus the diffuse part times the cosine between the
// normal and the direction to the light. With normal (0, 0, 1), the place at the origin and the
// light at (0, 3, 4), the cosine is 4 / 5; ambient 0.3 and diffuse 0.7 then give 0.86.
double Light_Factor(const std::array<double, 3>& n, const std::array<double, 3>& place,
                    const Lighting& lighting) {
    const std::array<double, 3> l{lighting.light[0] - place[0], lighting.light[1] - place[1],
                                  lighting.light[2] - place[2]};
    const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    // A normal of no length, or a light right at the place, has no direction and leaves the
    // ambient part. The negated tests catch NaN as well.
    if (!(nn > 0) || !(ll > 0)) return lighting.ambient;
    // Dividing by both lengths means that the normal need not be of unit length, which the
    // interpolated normals of shaded_colour rely on.
    const double cosine = (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / (nn * ll);
    // The absolute value lights both sides of a face alike, so the order of its corners does not
    // matter.
    return lighting.ambient + lighting.diffuse * std::abs(cosine);
}

// Scales red, green and blue apart and packs them again. The clamp keeps a bright channel from
// running into its neighbour: 200 at factor 1.5 is 300 and becomes 255.
int Lit_Colour(int colour, double factor) {
    auto part = [&](int shift) {
        const int v = (colour >> shift) & 255;
        return std::clamp(static_cast<int>(std::lround(v * factor)), 0, 255) << shift;
    };
    return part(0) | part(8) | part(16);
}

namespace {

// Changes of every surface are numbered from one count, so that a copy that goes on to change
// never shares a number with its original.
std::uint64_t next_version() {
    // Atomic, so surfaces changed from different threads still get different numbers.
    static std::atomic<std::uint64_t> count{0};
    return ++count;
}

// Ticks of a scale: about five steps of 1, 2 or 5 times a power of ten.
std::vector<double> ticks_of(double a, double b) {
    std::vector<double> t;
    const double lo = std::min(a, b), hi = std::max(a, b);
    // No ticks for an empty, infinite or NaN range; a scale then draws nothing.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return t;
    const double raw = (hi - lo) / 5.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / p;
    // Rounds the raw step to 1, 2, 5 or 10 times p. For 0..1 the raw step is 0.2, p is 0.1 and f
    // is 2, so ticks stand at 0, 0.2 and so on up to 1.
    const double step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
    // The slack of a billionth of a step keeps the tick at the upper end when the repeated
    // additions overshoot it slightly.
    for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9 * step; v += step)
        t.push_back(std::abs(v) < 1e-12 * step ? 0.0 : v);
    return t;
}

}  // namespace

// A surface is at least one pixel each way: an image of no size cannot be painted, and widths are
// divided by elsewhere.
Graphics_Surface::Graphics_Surface(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {}

// For plotting: the units are the extent of the whole picture, and units_fraction divides by them,
// so neither may be zero.
Graphics_Surface::Graphics_Surface(int width, int height, double units_x, double units_y)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), drawing_units_{units_x, units_y} {
    background_ = Colour_White;
}

// Has to follow a change to what is painted, or Painted_At goes on handing out the old picture.
void Graphics_Surface::changed() {
    version_ = next_version();
}

// The recorded shapes stay as they are, since they are held in fractions and simply paint at the
// new size.
void Graphics_Surface::Resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    changed();
}

// ---------------------------------------------------------------------------------------------
// Plotting

std::array<double, 2> Graphics_Surface::units_fraction(double x, double y) const {
    return {x / drawing_units_[0], y / drawing_units_[1]};
}

// The two arrays are ordered differently: the frame holds x1, y1, x2, y2, while the data units
// hold xmin, xmax, ymin, ymax. With a frame from 0.1 to 0.9 and x running 0..10, x = 5 gives 0.5.
std::array<double, 2> Graphics_Surface::data_fraction(double x, double y) const {
    const auto& f = frame_;
    const auto& d = data_units_;
    return {f[0] + (x - d[0]) / (d[1] - d[0]) * (f[2] - f[0]),
            f[1] + (y - d[2]) / (d[3] - d[2]) * (f[3] - f[1])};
}

// The frame may have been set with its corners swapped; a clip is stored as left, bottom, right,
// top.
std::array<double, 4> Graphics_Surface::frame_clip() const {
    return {std::min(frame_[0], frame_[2]), std::min(frame_[1], frame_[3]),
            std::max(frame_[0], frame_[2]), std::max(frame_[1], frame_[3])};
}

// The plotting calls append here and then fill in the shape through the reference, which holds
// until the record next grows. Numbering the change before the shape is complete does no harm,
// because nothing is painted until a picture is asked for.
Drawn_Shape& Graphics_Surface::add(Shape_Kind kind, int colour) {
    Drawn_Shape d;
    d.kind = kind;
    d.colour = colour;
    // A sharp shape is painted without antialiasing, so that plot lines fall on whole pixels.
    d.sharp = true;
    record_.push_back(std::move(d));
    changed();
    return record_.back();
}

// Takes end points already in fractions; the caller has chosen between drawing units and data
// units, and clips just the latter.
void Graphics_Surface::plot_line(const std::array<double, 2>& a, const std::array<double, 2>& b,
                                 int colour, int width, bool clipped) {
    Drawn_Shape& d = add(Shape_Kind::Line, colour);
    d.fx1 = a[0], d.fy1 = a[1], d.fx2 = b[0], d.fy2 = b[1];
    d.line_width = std::max(width, 1);
    if (clipped) d.clip = frame_clip();
}

// No covering rectangle is recorded, because Paint_Shapes first fills the whole picture with the
// background colour. Frame and units stay as set.
void Graphics_Surface::Clear(int colour) {
    record_.clear();
    plot_record_ = {};
    background_ = colour;
    changed();
}

void Graphics_Surface::Fill_Rectangle(double x1, double y1, double x2, double y2, int colour) {
    const auto a = units_fraction(x1, y1), b = units_fraction(x2, y2);
    Drawn_Shape& d = add(Shape_Kind::Fill, colour);
    d.filled = true;
    d.fx1 = std::min(a[0], b[0]), d.fx2 = std::max(a[0], b[0]);
    d.fy1 = std::min(a[1], b[1]), d.fy2 = std::max(a[1], b[1]);
}

void Graphics_Surface::Data_Rectangle(double x1, double y1, double x2, double y2, int colour) {
    // Unlike Fill_Rectangle this goes through the data units, so the rectangle can reach past the
    // frame and needs the clip set below.
    const auto a = data_fraction(x1, y1), b = data_fraction(x2, y2);
    Drawn_Shape& d = add(Shape_Kind::Fill, colour);
    d.filled = true;
    d.fx1 = std::min(a[0], b[0]), d.fx2 = std::max(a[0], b[0]);
    d.fy1 = std::min(a[1], b[1]), d.fy2 = std::max(a[1], b[1]);
    d.clip = frame_clip();
}

void Graphics_Surface::Outline_Rectangle(double x1, double y1, double x2, double y2, int colour,
                                         int width) {
    const auto a = units_fraction(x1, y1), b = units_fraction(x2, y2);
    Drawn_Shape& d = add(Shape_Kind::Polygon, colour);
    // Corners in order round the rectangle; the painter closes the outline. The shape is left
    // unfilled.
    d.fpoints = {{a[0], a[1]}, {b[0], a[1]}, {b[0], b[1]}, {a[0], b[1]}};
    d.line_width = std::max(width, 1);
}

void Graphics_Surface::Units_Line(double x1, double y1, double x2, double y2, int colour,
                                  int width) {
    plot_line(units_fraction(x1, y1), units_fraction(x2, y2), colour, width, false);
}

void Graphics_Surface::Text(std::string_view text, double x, double y, const Text_Look& look) {
    plot_record_.texts.push_back({std::string(text), x, y, look.colour});
    const auto a = units_fraction(x, y);
    Drawn_Shape& d = add(Shape_Kind::Text, look.colour);
    // Letters are drawn smooth, unlike the lines and fills that come through add.
    d.sharp = false;
    d.fx1 = a[0], d.fy1 = a[1];
    d.text = std::string(text);
    // Faces 1..4 become 101..104, the codes font_of looks up.
    d.font_family = 100 + std::clamp(look.font, 1, 4);
    const int st = look.style;
    const bool bold = st == 2 || st == 6 || st == 7 || st == 9;
    const bool italic = st == 3 || st == 6 || st == 7 || st == 8;
    // Bold adds 1 and italic 2, so style 6 is stored as 3.
    d.font_style = (bold ? 1 : 0) + (italic ? 2 : 0);
    d.underline = st == 4 || st == 7 || st == 8 || st == 9;
    // A character size given outright wins; otherwise it follows from the size in thousandths, 12
    // giving a height of 0.024 and a width of 0.012.
    d.char_height = look.char_height > 0 ? look.char_height : 2.0 * look.size / 1000.0;
    d.char_width = look.char_width > 0 ? look.char_width : look.size / 1000.0;
    d.alignment = look.justify == 'L'   ? Align_Left
                  : look.justify == 'R' ? Align_Right
                                        : Align_Centre;
    d.angle = look.angle;
    // The text stands centred on its point: the baseline half a height below it.
    d.baseline = 0.5;
}

void Graphics_Surface::Set_Plot_Area(double x1, double y1, double x2, double y2) {
    // Applies to the data calls that follow. Shapes already recorded hold their own fractions, so
    // they do not move and no new version is needed.
    frame_ = {x1, y1, x2, y2};
}

void Graphics_Surface::Set_Data_Units(double xmin, double xmax, double ymin, double ymax) {
    // An axis whose ends are equal is made one unit long, which keeps data_fraction from dividing
    // by zero. A reversed axis is kept.
    data_units_ = {xmin, xmax != xmin ? xmax : xmin + 1.0, ymin, ymax != ymin ? ymax : ymin + 1.0};
}

void Graphics_Surface::Line_Series(const float* x, const float* y, int n, int colour, int style,
                                   int width) {
    // Goes into the record even when the test below stops the drawing, so a plot with a negative
    // style can still be read back. A negative count gives empty curves.
    plot_record_.curves.push_back({false, colour, style, width,
                                   std::vector<float>(x, x + std::max(n, 0)),
                                   std::vector<float>(y, y + std::max(n, 0))});
    if (n < 2 || style < 0) return;
    Drawn_Shape& d = add(Shape_Kind::Polyline, colour);
    d.fpoints.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) d.fpoints.push_back(data_fraction(x[i], y[i]));
    d.line_width = std::max(width, 1);
    // Styles count from 0 and the stored line types from 1; a style above 4 is held at the last
    // type.
    d.line_type = std::clamp(style, 0, 4) + 1;
    d.clip = frame_clip();
}

void Graphics_Surface::Marker_Series(const float* x, const float* y, int n, int colour, int type,
                                     int size) {
    plot_record_.curves.push_back({true, colour, type, size,
                                   std::vector<float>(x, x + std::max(n, 0)),
                                   std::vector<float>(y, y + std::max(n, 0))});
    if (n < 1) return;
    Drawn_Shape& d = add(Shape_Kind::Points, colour);
    d.fpoints.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) d.fpoints.push_back(data_fraction(x[i], y[i]));
    d.marker = std::clamp(type, 1, 8);
    // Half the size as a fraction of the width, with a floor of one pixel at the surface's present
    // width: size 10 gives 0.005.
    d.fsize = std::max(1.0 / width_, size / 2000.0);
    d.clip = frame_clip();
}

void Graphics_Surface::Error_Bars(const float* x, const float* low, const float* high, int n,
                                  int colour) {
    // One segment per bar, so error bars are recorded and clipped like any other segment; a count
    // of zero or less draws nothing.
    for (int i = 0; i < n; ++i) Segment(x[i], low[i], x[i], high[i], colour, 1);
}

void Graphics_Surface::Segment(double x1, double y1, double x2, double y2, int colour, int width) {
    plot_record_.segments.push_back({x1, y1, x2, y2, colour});
    plot_line(data_fraction(x1, y1), data_fraction(x2, y2), colour, width, true);
}

void Graphics_Surface::X_Scale(const Text_Look& look) {
    const std::vector<double> t = ticks_of(data_units_[0], data_units_[1]);
    plot_record_.x_ticks = t;
    const double uy = drawing_units_[1];
    const double tick = 0.012 * uy;
    for (double v : t) {
        double x = 0, y = 0;
        // Just x is wanted here; the lower y bound goes in as a valid filler.
        Data_To_Units(v, data_units_[2], x, y);
        // The ticks point inwards from the bottom and top edges of the frame.
        Units_Line(x, frame_[1] * uy, x, frame_[1] * uy + tick, look.colour, 1);
        Units_Line(x, frame_[3] * uy, x, frame_[3] * uy - tick, look.colour, 1);
        Text_Look l = look;
        l.justify = 'C';
        char number[32];
        // Six significant digits hide the rounding of the step additions: 0.30000000000000004 is
        // written as 0.3.
        std::snprintf(number, sizeof number, "%.6g", v);
        Text(number, x, frame_[1] * uy - 2.5 * look.size / 1000.0 * uy, l);
        // Text recorded the number as a text of the program; it is taken out again, as the ticks
        // are already in x_ticks.
        plot_record_.texts.pop_back();
    }
}

void Graphics_Surface::Y_Scale(const Text_Look& look) {
    const std::vector<double> t = ticks_of(data_units_[2], data_units_[3]);
    plot_record_.y_ticks = t;
    const double ux = drawing_units_[0];
    const double tick = 0.008 * ux;
    for (double v : t) {
        const double y = Units_Y_Of(v);
        // Inwards again, from the left and the right edge. At 0.008 of the width a tick is 9.6
        // units long in a picture of 1200.
        Units_Line(frame_[0] * ux, y, frame_[0] * ux + tick, y, look.colour, 1);
        Units_Line(frame_[2] * ux, y, frame_[2] * ux - tick, y, look.colour, 1);
        Text_Look l = look;
        l.justify = 'R';
        char number[32];
        std::snprintf(number, sizeof number, "%.6g", v);
        // Right-justified, ending a hundredth of the width left of the frame.
        Text(number, frame_[0] * ux - 0.01 * ux, y, l);
        plot_record_.texts.pop_back();
    }
}

double Graphics_Surface::Units_Y_Of(double y) const {
    // The x passed in has no effect on the height; the lower bound merely fills the place.
    return data_fraction(data_units_[0], y)[1] * drawing_units_[1];
}

void Graphics_Surface::Fill_Polygon(const double* x, const double* y, int n, int fill, int edge) {
    if (n < 3) return;
    Drawn_Shape& d = add(Shape_Kind::Polygon, fill);
    for (int i = 0; i < n; ++i) d.fpoints.push_back(units_fraction(x[i], y[i]));
    d.filled = true;
    // Other negative edges are folded into -1, since Paint_Shapes takes -2 to mean a polygon in
    // its own pen and brush.
    d.edge = edge < 0 ? -1 : edge;
}

// Records a polygon whose colour runs smoothly between its corners; the blending itself waits for
// shaded_colour. There must be one colour for each of the n corners.
void Graphics_Surface::Gouraud_Polygon(const double* x, const double* y, int n,
                                       const int* colours) {
    if (n < 3) return;
    Drawn_Shape& d = add(Shape_Kind::Shaded, 0);
    d.filled = true;
    d.edge = -1;
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        d.fpoints.push_back(units_fraction(x[i], y[i]));
        d.corner_colours.push_back(colours[i]);
        for (int c = 0; c < 3; ++c) sum[c] += (colours[i] >> (8 * c)) & 255;
    }
    // The mean of the corner colours, channel by channel, as a single colour for the whole shape:
    // reds of 0, 0 and 255 give 85.
    d.colour =
        rgb(static_cast<int>(std::lround(sum[0] / n)), static_cast<int>(std::lround(sum[1] / n)),
            static_cast<int>(std::lround(sum[2] / n)));
}

// Records normals and places at the corners, so that the light is worked out anew at each pixel
// instead of being blended from corner colours. Both arrays need n entries.
void Graphics_Surface::Phong_Polygon(const double* x, const double* y, int n,
                                     const std::array<double, 3>* normals,
                                     const std::array<double, 3>* places, int colour,
                                     const Lighting& lighting) {
    if (n < 3) return;
    Drawn_Shape& d = add(Shape_Kind::Shaded, 0);
    d.filled = true;
    d.edge = -1;
    std::array<double, 3> normal{}, place{};
    for (int i = 0; i < n; ++i) {
        d.fpoints.push_back(units_fraction(x[i], y[i]));
        d.normals.push_back(normals[i]);
        d.places.push_back(places[i]);
        for (std::size_t c = 0; c < 3; ++c) {
            // Dividing each term by n adds up to the mean normal and the mean place.
            normal[c] += normals[i][c] / n;
            place[c] += places[i][c] / n;
        }
    }
    // The unlit colour is kept apart from d.colour, because shaded_colour applies the light to it
    // pixel by pixel.
    d.material = colour;
    d.light = lighting.light;
    d.ambient = lighting.ambient;
    d.diffuse = lighting.diffuse;
    // One flat colour for the whole shape, lit at its mean place.
    d.colour = Lit_Colour(colour, Light_Factor(normal, place, lighting));
}

void Graphics_Surface::Put_Cells(double x1, double y1, double x2, double y2, int nx, int ny,
                                 const int* colours) {
    if (nx < 1 || ny < 1) return;
    const auto a = units_fraction(x1, y1), b = units_fraction(x2, y2);
    Drawn_Shape& d = add(Shape_Kind::Cells, 0);
    d.fx1 = std::min(a[0], b[0]), d.fx2 = std::max(a[0], b[0]);
    d.fy1 = std::min(a[1], b[1]), d.fy2 = std::max(a[1], b[1]);
    d.nx = nx, d.ny = ny;
    // The cells are copied, first row at the bottom. The product is formed in size_t so that a
    // large grid does not overflow an int.
    d.cells.assign(colours, colours + static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
}

void Graphics_Surface::Data_To_Units(double x, double y, double& ux, double& uy) const {
    const auto f = data_fraction(x, y);
    ux = f[0] * drawing_units_[0];
    uy = f[1] * drawing_units_[1];
}

// The inverse of Data_To_Units, so the frame must have some width and height. In a picture 1200
// wide with a frame from 0.1 to 0.9 and data 0..10, ux = 600 is the fraction 0.5, halfway across
// the frame, and gives x = 5.
void Graphics_Surface::Units_To_Data(double ux, double uy, double& x, double& y) const {
    const auto& f = frame_;
    const auto& d = data_units_;
    x = d[0] + (ux / drawing_units_[0] - f[0]) / (f[2] - f[0]) * (d[1] - d[0]);
    y = d[2] + (uy / drawing_units_[1] - f[1]) / (f[3] - f[1]) * (d[3] - d[2]);
}

// Covers the whole surface whatever the current area is. The earlier shapes would be hidden by the
// fill, so they are dropped instead of being painted each time.
void Graphics_Surface::Fill_Surface(int colour) {
    record_.clear();
    changed();
    Drawn_Shape s;
    s.kind = Shape_Kind::Fill;
    s.colour = colour;
    s.filled = true;
    s.fx1 = 0, s.fy1 = 0, s.fx2 = 1, s.fy2 = 1;
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Set_Area(double x1, double y1, double x2, double y2) {
    // Shapes are converted as they are drawn, so a new area affects the next ones and leaves the
    // recorded ones in place.
    area_ = {x1, y1, x2, y2};
}

void Graphics_Surface::Set_Units(double left, double bottom, double right, double top) {
    units_ = {left, bottom, right, top};
}

void Graphics_Surface::Clear_Area() {
    // When the area covers the whole surface, the shapes below would be hidden completely and can
    // go; that also keeps the record from growing when a program redraws again and again. A
    // smaller area has to keep them, as they may show around it.
    const bool whole = area_[0] <= 0 && area_[1] <= 0 && area_[2] >= 1 && area_[3] >= 1;
    if (whole) record_.clear();
    Drawn_Shape s;
    s.kind = Shape_Kind::Fill;
    s.colour = background_;
    s.filled = true;
    s.fx1 = area_[0], s.fy1 = area_[1], s.fx2 = area_[2], s.fy2 = area_[3];
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Set_Colour_Name(std::string_view name) {
    std::string n(name);
    // Names match in any case, so "Red" finds "red". The cast is needed because tolower is
    // undefined for negative char values.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Named {
        const char* name;
        int colour;
    };
    static const Named names[] = {
        {"white", rgb(255, 255, 255)}, {"black", 0},           {"red", rgb(255, 0, 0)},
        {"green", rgb(0, 255, 0)},     {"blue", rgb(0, 0, 255)}, {"yellow", rgb(255, 255, 0)},
        {"cyan", rgb(0, 255, 255)},    {"magenta", rgb(255, 0, 255)}};
    // An unknown name matches nothing and leaves the current colour as it was.
    for (const Named& c : names)
        if (n == c.name) colour_ = c.colour;
}

// Maps the user window onto the area. With units 0..100 and an area from 0.5 to 1, x = 50 gives
// 0.75. A window without extent puts everything at the area's left or bottom edge instead of
// dividing by zero.
void Graphics_Surface::to_fraction(double x, double y, double& fx, double& fy) const {
    const double du = units_[2] - units_[0], dv = units_[3] - units_[1];
    const double ux = du != 0 ? (x - units_[0]) / du : 0.0;
    const double uy = dv != 0 ? (y - units_[1]) / dv : 0.0;
    fx = area_[0] + ux * (area_[2] - area_[0]);
    fy = area_[1] + uy * (area_[3] - area_[1]);
}

// Copies the current colour, fill and line into a new shape, so later changes of these settings do
// not touch what is already drawn. A line type out of range becomes solid.
Drawn_Shape Graphics_Surface::start(Shape_Kind kind) const {
    Drawn_Shape s;
    s.kind = kind;
    s.colour = colour_;
    s.filled = filled_;
    s.line_width = std::max(1, line_width_);
    s.line_type = line_type_ >= Line_Solid && line_type_ <= Line_Dot_Dash ? line_type_ : Line_Solid;
    return s;
}

void Graphics_Surface::Line(double x1, double y1, double x2, double y2) {
    Drawn_Shape s = start(Shape_Kind::Line);
    // The user's own coordinates are kept beside the fractions; Paint_Shapes works from the
    // fractions.
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    to_fraction(x1, y1, s.fx1, s.fy1);
    to_fraction(x2, y2, s.fx2, s.fy2);
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Polygon(const std::vector<std::array<double, 2>>& corners) {
    if (corners.empty()) return;
    Drawn_Shape s = start(Shape_Kind::Polygon);
    s.points = corners;
    s.fpoints.resize(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
        to_fraction(corners[i][0], corners[i][1], s.fpoints[i][0], s.fpoints[i][1]);
    // The first corner also fills the single-point fields, which is why an empty list has to be
    // turned away above.
    s.x1 = corners[0][0], s.y1 = corners[0][1], s.fx1 = s.fpoints[0][0], s.fy1 = s.fpoints[0][1];
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Rectangle(double x1, double y1, double x2, double y2) {
    Drawn_Shape s = start(Shape_Kind::Fill);
    // A rectangle is filled whatever the current fill setting says.
    s.filled = true;
    s.x1 = std::min(x1, x2), s.y1 = std::min(y1, y2);
    s.x2 = std::max(x1, x2), s.y2 = std::max(y1, y2);
    double fa = 0, fb = 0, fc = 0, fd = 0;
    to_fraction(x1, y1, fa, fb);
    to_fraction(x2, y2, fc, fd);
    // Sorted again after the conversion, because a window or an area running backwards can swap
    // the corners.
    s.fx1 = std::min(fa, fc), s.fx2 = std::max(fa, fc);
    s.fy1 = std::min(fb, fd), s.fy2 = std::max(fb, fd);
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Circle(double x, double y, double radius) {
    Drawn_Shape s = start(Shape_Kind::Circle);
    s.x1 = x, s.y1 = y, s.radius = radius;
    to_fraction(x, y, s.fx1, s.fy1);
    const double du = units_[2] - units_[0];
    // The radius is measured along x and stored as a fraction of the width, so the circle stays
    // round whatever the vertical scale. A radius of 10 in a window 100 wide on half the surface
    // gives 0.05.
    s.fradius = du != 0 ? std::abs(radius / du) * (area_[2] - area_[0]) : 0.0;
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Marker(double x, double y) {
    Drawn_Shape s = start(Shape_Kind::Marker);
    s.x1 = x, s.y1 = y;
    to_fraction(x, y, s.fx1, s.fy1);
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Arrow(double x1, double y1, double x2, double y2, double head) {
    Drawn_Shape s = start(Shape_Kind::Arrow);
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    to_fraction(x1, y1, s.fx1, s.fy1);
    to_fraction(x2, y2, s.fx2, s.fy2);
    const double du = units_[2] - units_[0];
    // The head's length is scaled along x like a circle's radius, whatever way the arrow points.
    s.head = du != 0 ? std::abs(head / du) * (area_[2] - area_[0]) : 0.0;
    record_.push_back(s);
    changed();
}

void Graphics_Surface::Set_Font(int family, int style, double width, double height) {
    font_family_ = family;
    font_style_ = style;
    // A width or height of zero or less keeps the former one, so a program can change just the
    // face. Family and style are stored as given; font_of falls back for codes it does not know.
    if (width > 0) char_width_ = width;
    if (height > 0) char_height_ = height;
}

namespace {
// Declared ahead for Text_Width; the definition stands further down in the same unnamed namespace.
QFont font_of(const Drawn_Shape& s, double pixel_height);
}  // namespace

// Width of a text as a fraction of the surface, measured with the font that Paint_Shapes would
// pick for it at this size.
double Graphics_Surface::Text_Width(std::string_view text) const {
    if (width_ <= 0 || height_ <= 0) return 0.0;
    Drawn_Shape s;
    s.font_family = font_family_;
    s.font_style = font_style_;
    const QFont font = font_of(s, char_height_ * (area_[3] - area_[1]) * height_);
    const double w = QFontMetricsF(font).horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Capped at 0.98 of the width because Paint_Shapes sets a wider level text smaller until it
    // fits there.
    return std::min(w, 0.98 * width_) / width_;
}

void Graphics_Surface::Text(double x, double y, std::string_view text) {
    Drawn_Shape s = start(Shape_Kind::Text);
    s.x1 = x, s.y1 = y;
    to_fraction(x, y, s.fx1, s.fy1);
    s.text = std::string(text);
    s.alignment = alignment_;
    s.font_family = font_family_;
    s.font_style = font_style_;
    // Character sizes are relative to the area and become fractions of the whole surface: 0.04 in
    // an area half as high is stored as 0.02.
    s.char_width = char_width_ * (area_[2] - area_[0]);
    s.char_height = char_height_ * (area_[3] - area_[1]);
    record_.push_back(s);
    changed();
}

// Keeps the last painted picture and hands it out while version and size both match. One picture
// is kept, so asking for two sizes in turn repaints each time. The reference holds until the next
// repaint.
const Graphics_Surface::Painted& Graphics_Surface::Painted_At(int width, int height) const {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (painted_ && painted_->version == version_ && painted_->image.width() == width &&
        painted_->image.height() == height)
        return *painted_;
    // A new picture: a copy of this surface may still show the old one.
    auto p = std::make_shared<Painted>();
    p->version = version_;
    p->image = QImage(width, height, QImage::Format_RGB32);
    QPainter painter(&p->image);
    // Handing over the image lets Paint_Shapes write pixels directly. It may end and restart the
    // painter on the way, but returns it active, so it is ended here.
    detail::Paint_Shapes(painter, record_, background_, width, height, 1.0, &p->image);
    painter.end();
    painted_ = std::move(p);
    return *painted_;
}

Pixel_Buffer Graphics_Surface::Pixels() const {
    return Pixels(width_, height_);
}

Pixel_Buffer Graphics_Surface::Pixels(int width, int height) const {
    // Paints the shapes afresh at the size asked for instead of stretching a finished picture, so
    // lines and letters stay crisp.
    return detail::Pixels_Of(Painted_At(width, height).image);
}

void Graphics_Surface::Show_In_Drawing_Pane() const {
    detail::Put_Drawing_Pane_Image(Painted_At(width_, height_).image);
}

bool Graphics_Surface::Save_Picture(const std::string& path) const {
    // Qt picks the file format from the path's suffix; false means that the file could not be
    // written.
    return Painted_At(width_, height_).image.save(QString::fromStdString(path));
}

namespace {

// Shared by Text_Width and Paint_Shapes, so that texts are measured and painted alike. Codes
// 101..104 pick the four families and others fall back to Helvetica; styles 1, 2 and 3 are bold,
// italic and both.
QFont font_of(const Drawn_Shape& s, double pixel_height) {
    static const char* families[] = {"Courier", "Helvetica", "Times", "Symbol"};
    const int code = s.font_family >= 101 && s.font_family <= 104 ? s.font_family - 101 : 1;
    QFont font(families[code]);
    font.setStyleHint(code == 0 ? QFont::TypeWriter : code == 2 ? QFont::Serif : QFont::SansSerif);
    // Qt refuses a pixel size below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel_height))));
    font.setBold(s.font_style == 1 || s.font_style == 3);
    font.setItalic(s.font_style == 2 || s.font_style == 3);
    font.setUnderline(s.underline);
    return font;
}

// The outline of a marker symbol of half size r about c.
QPainterPath marker_path(int symbol, QPointF c, double r) {
    QPainterPath path;
    switch (symbol) {
        case Marker_Circle:
            path.addEllipse(c, r, r);
            break;
        case Marker_Square:
            path.addRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            break;
        case Marker_Triangle:
            // Pixel rows grow downwards, so c.y() - r is the top and the triangle points up.
            path.moveTo(c.x(), c.y() - r);
            path.lineTo(c.x() + r, c.y() + r);
            path.lineTo(c.x() - r, c.y() + r);
            path.closeSubpath();
            break;
        case Marker_Diamond:
            path.moveTo(c.x(), c.y() - r);
            path.lineTo(c.x() + r, c.y());
            path.lineTo(c.x(), c.y() + r);
            path.lineTo(c.x() - r, c.y());
            path.closeSubpath();
            break;
        default:
            // A star passes this test and the next and is drawn as both. A symbol that matches
            // nothing gives an empty path.
            if (symbol == Marker_Cross || symbol == Marker_Star) {
                path.moveTo(c.x() - r, c.y() - r);
                path.lineTo(c.x() + r, c.y() + r);
                path.moveTo(c.x() - r, c.y() + r);
                path.lineTo(c.x() + r, c.y() - r);
            }
            if (symbol == Marker_Plus || symbol == Marker_Star) {
                path.moveTo(c.x() - r, c.y());
                path.lineTo(c.x() + r, c.y());
                path.moveTo(c.x(), c.y() - r);
                path.lineTo(c.x(), c.y() + r);
            }
    }
    return path;
}

// The pixels a marker symbol of half size r covers, about its centre: drawn once into a small
// picture, then stamped at every point, far faster than stroking one shape a point.
std::vector<QPoint> marker_pixels(int symbol, double r) {
    // A pixel of margin for the stroke: r = 2.5 gives half = 4 and a sprite 9 pixels wide.
    const int half = static_cast<int>(std::ceil(r)) + 1;
    QImage sprite(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32);
    sprite.fill(Qt::transparent);
    {
        QPainter sp(&sprite);
        sp.setPen(QPen(Qt::black, 1));
        sp.drawPath(marker_path(symbol, QPointF(half, half), r));
    }
    std::vector<QPoint> offsets;
    for (int j = 0; j < sprite.height(); ++j)
        for (int i = 0; i < sprite.width(); ++i)
            if (qAlpha(sprite.pixel(i, j)) > 127) offsets.emplace_back(i - half, j - half);
    return offsets;
}

// Markers straight into the picture's pixels, within the clip.
void stamp_points(const Drawn_Shape& s, QImage& image, const QRect& clip) {
    // Fractions are turned into pixels here by hand, so this must agree with the painter's own
    // mapping in Paint_Shapes. The image has to be in a 32-bit format, and no painter may be
    // active on it.
    const double w = image.width(), h = image.height();
    // Keeps the raw writes below inside the image's memory even when the clip reaches past it.
    const QRect frame = clip.intersected(image.rect());
    const QRgb rgb = colour_of(s.colour).rgb();
    // The rows are reached through one pointer taken once: asking the picture for a row
    // detaches it on every call.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    if (s.marker <= Marker_Dot) {
        for (const auto& f : s.fpoints) {
            // floor sends a point just left of the picture to column -1, where the test drops it;
            // a cast would bring it into column 0.
            const int px = static_cast<int>(std::floor(f[0] * w));
            const int py = static_cast<int>(std::floor((1.0 - f[1]) * h));
            if (frame.contains(px, py)) reinterpret_cast<QRgb*>(bits + py * stride)[px] = rgb;
        }
        return;
    }
    // The size follows the width being painted, so markers grow with a larger picture but stay at
    // least one pixel in radius.
    const double r = std::max(1.0, s.fsize * w);
    const int half = static_cast<int>(std::ceil(r)) + 1;
    const std::vector<QPoint> offsets = marker_pixels(s.marker, r);
    const int left = frame.left(), right = frame.right(), top = frame.top(),
              bottom = frame.bottom();
    for (const auto& f : s.fpoints) {
        const int px = static_cast<int>(std::lround(f[0] * w));
        const int py = static_cast<int>(std::lround((1.0 - f[1]) * h));
        // Passes over markers that lie wholly outside the frame.
        if (px < left - half || px > right + half || py < top - half || py > bottom + half)
            continue;
        // Markers wholly inside skip the test per pixel below, which matters for series of many
        // points.
        const bool inside =
            px - half >= left && px + half <= right && py - half >= top && py + half <= bottom;
        for (const QPoint& o : offsets) {
            const int qx = px + o.x(), qy = py + o.y();
            if (inside || (qx >= left && qx <= right && qy >= top && qy <= bottom))
                reinterpret_cast<QRgb*>(bits + qy * stride)[qx] = rgb;
        }
    }
}

Qt::PenStyle pen_style(int type) {
    switch (type) {
        case Line_Dots:
            return Qt::DotLine;
        case Line_Dashes:
            return Qt::DashLine;
        case Line_Dot_Dash:
            return Qt::DashDotLine;
        case Line_Dot_Dot_Dash:
            return Qt::DashDotDotLine;
        default:
            return Qt::SolidLine;
    }
}

bool whole(const std::array<double, 4>& clip) {
    // A clip that covers the whole picture counts as none.
    return clip[0] <= 0 && clip[1] <= 0 && clip[2] >= 1 && clip[3] >= 1;
}

// The colour of a shaded polygon at the barycentric coordinates l of the triangle of its
// corners a, b, c.
int shaded_colour(const Drawn_Shape& s, const std::array<std::size_t, 3>& k,
                  const std::array<double, 3>& l) {
    // Corner colours win when they are there and are blended channel by channel: reds of 0, 100
    // and 200 with weights 0.25, 0.25 and 0.5 give 125.
    if (!s.corner_colours.empty()) {
        int out = 0;
        for (int shift : {0, 8, 16}) {
            double v = 0;
            for (std::size_t i = 0; i < 3; ++i)
                v += l[i] * ((s.corner_colours[k[i]] >> shift) & 255);
            // The edge tolerance in paint_shaded can make a weight slightly negative, so the blend
            // is clamped before it is packed.
            out |= std::clamp(static_cast<int>(std::lround(v)), 0, 255) << shift;
        }
        return out;
    }
    // Without corner colours the normal and the place are blended and the light is worked out at
    // that very point. The blended normal gets shorter than the corner ones, which Light_Factor
    // allows for.
    std::array<double, 3> normal{}, place{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            normal[c] += l[i] * s.normals[k[i]][c];
            place[c] += l[i] * s.places[k[i]][c];
        }
    return Lit_Colour(s.material, Light_Factor(normal, place, {s.light, s.ambient, s.diffuse}));
}

// A shaded polygon painted pixel by pixel into `target`, whose pixel (0, 0) is the pixel
// `origin` of a picture of w by h pixels, within `clip` (pixels of that picture): each pixel
// whose centre lies in a triangle of the fan from the first corner takes the colour there, and
// each pixel its edges cross takes the colour of the edge there, so that a polygon thinner than
// a pixel still shows, as a flat one does by its outline.
void paint_shaded(const Drawn_Shape& s, QImage& target, QPoint origin, double w, double h,
                  const QRect& clip) {
    const std::size_t n = s.fpoints.size();
    // Every corner needs a colour, or else both a normal and a place; a shape with too few is not
    // painted, as shaded_colour reads them by corner index.
    const bool smooth =
        s.corner_colours.size() == n || (s.normals.size() == n && s.places.size() == n);
    if (n < 3 || !smooth) return;
    std::vector<QPointF> at;
    for (const auto& f : s.fpoints) at.emplace_back(f[0] * w, (1.0 - f[1]) * h);
    const QRect area = clip.intersected(QRect(origin, target.size()));
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    // Five corners give the triangles 0 1 2, 0 2 3 and 0 3 4. Such a fan fills the polygon exactly
    // when it is convex.
    for (std::size_t t = 1; t + 1 < n; ++t) {
        const std::array<std::size_t, 3> k{0, t, t + 1};
        const QPointF a = at[k[0]], b = at[k[1]], c = at[k[2]];
        // Twice the signed area of the triangle. The sign depends on the turning direction and
        // cancels in the weights below, so either direction works.
        const double twice = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
        // A triangle without area would mean dividing by zero; its edges are still drawn further
        // down.
        if (std::abs(twice) < 1e-12) continue;
        // The triangle's bounding box, cut to the part that may be written.
        const int left =
            std::max(area.left(), static_cast<int>(std::floor(std::min({a.x(), b.x(), c.x()}))));
        const int right =
            std::min(area.right(), static_cast<int>(std::ceil(std::max({a.x(), b.x(), c.x()}))));
        const int top =
            std::max(area.top(), static_cast<int>(std::floor(std::min({a.y(), b.y(), c.y()}))));
        const int bottom =
            std::min(area.bottom(), static_cast<int>(std::ceil(std::max({a.y(), b.y(), c.y()}))));
        // A pixel on a shared edge belongs to both triangles; the tolerance closes the seams.
        const double edge = -1e-9;
        for (int py = top; py <= bottom; ++py) {
            auto* row = reinterpret_cast<QRgb*>(bits + (py - origin.y()) * stride);
            const double y = py + 0.5;
            for (int px = left; px <= right; ++px) {
                const double x = px + 0.5;
                // Each weight is the share of the triangle's area opposite its corner. For corners
                // (0, 0), (4, 0) and (0, 4), twice is 16, and the point (1, 1) gets 0.5, 0.25 and
                // 0.25.
                const double la = ((b.x() - x) * (c.y() - y) - (c.x() - x) * (b.y() - y)) / twice;
                const double lb = ((c.x() - x) * (a.y() - y) - (a.x() - x) * (c.y() - y)) / twice;
                const double lc = 1.0 - la - lb;
                if (la < edge || lb < edge || lc < edge) continue;
                const int colour = shaded_colour(s, k, {la, lb, lc});
                // Positions are in pixels of the whole picture, so the origin is taken off when
                // writing into the target. Full alpha is needed where the target is transparent at
                // first.
                row[px - origin.x()] =
                    qRgba(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255, 255);
            }
        }
    }
    // Goes round all the edges, the last one back to the first corner.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const QPointF a = at[i], b = at[j];
        // A step of at most a pixel along the edge meets every pixel it crosses.
        const int steps =
            static_cast<int>(std::ceil(std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()))));
        // An edge 3.2 pixels across and 1 down takes 4 steps of 0.8. An edge without length still
        // sets its one pixel.
        for (int m = 0; m <= steps; ++m) {
            const double t = steps > 0 ? static_cast<double>(m) / steps : 0.0;
            const int px = static_cast<int>(std::floor(a.x() + t * (b.x() - a.x())));
            const int py = static_cast<int>(std::floor(a.y() + t * (b.y() - a.y())));
            if (!area.contains(px, py)) continue;
            // On an edge two corners matter; the third place repeats i with weight zero.
            const int colour = shaded_colour(s, {i, j, i}, {1.0 - t, t, 0.0});
            reinterpret_cast<QRgb*>(bits + (py - origin.y()) * stride)[px - origin.x()] =
                qRgba(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255, 255);
        }
    }
}

}  // namespace

// Paints a record on a painter that is already active. With a raster, that must be the image the
// painter is open on, and markers and shaded polygons are written straight into its pixels.
// Without one, the painter draws everything itself, and scale says how many of its units make one
// picture pixel.
void detail::Paint_Shapes(QPainter& painter, const std::vector<Drawn_Shape>& record, int background,
                          double w, double h, double scale, QImage* raster) {
    QPainter* p = &painter;
    p->fillRect(QRectF(0, 0, w, h), colour_of(background));
    // Fractions count from the bottom left and the painter from the top left, so y is flipped.
    auto at = [&](double fx, double fy) { return QPointF(fx * w, (1.0 - fy) * h); };
    auto clip_rect = [&](const std::array<double, 4>& c) {
        return QRectF(at(c[0], c[3]), at(c[2], c[1])).normalized();
    };
    // Pen and brush change only with the colour or the fill, which long runs of shapes share.
    int last_colour = -1, last_filled = -1, last_width = 1, last_type = Line_Solid;
    std::array<double, 4> last_clip{0, 0, 1, 1};
    int last_sharp = -1;
    QColor c;
    // A painter that begins again has lost its pen, brush, clip and hints. This sets up the known
    // start and marks the remembered pen and sharpness as unknown, so the next shape sets them
    // anew.
    auto begin = [&] {
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setClipping(false);
        last_sharp = -1;
        last_colour = -1;
        last_clip = {0, 0, 1, 1};
    };
    begin();
    // Small filled circles painted so far in this call, by colour and size.
    std::map<std::pair<int, int>, QImage> dots;
    // Shaded polygons go straight into the picture's pixels: the painter lets the picture go
    // for a run of them and takes it again at the next shape of another kind.
    bool released = false;
    auto whole_picture = [&] {
        return QRect(0, 0, static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    };
    for (const Drawn_Shape& s : record) {
        if (raster && s.kind == Shape_Kind::Shaded) {
            // No painter may be active while the pixels are written. It is ended at the first
            // polygon of a run, as opening it again for every one would be slow.
            if (!released) painter.end();
            released = true;
            paint_shaded(s, *raster, QPoint(0, 0), w, h,
                         whole(s.clip) ? whole_picture() : clip_rect(s.clip).toAlignedRect());
            continue;
        }
        // The first other shape after such a run needs the painter back before any of its settings
        // are made.
        if (released) {
            painter.begin(raster);
            begin();
            released = false;
        }
        if (int(s.sharp) != last_sharp) {
            p->setRenderHint(QPainter::Antialiasing, !s.sharp);
            last_sharp = int(s.sharp);
        }
        // Compared with the last clip set, since neighbouring shapes of a plot often share the
        // frame.
        if (s.clip != last_clip) {
            if (whole(s.clip))
                p->setClipping(false);
            else
                p->setClipRect(clip_rect(s.clip));
            last_clip = s.clip;
        }
        if (s.colour != last_colour || int(s.filled) != last_filled ||
            s.line_width != last_width || s.line_type != last_type) {
            c = colour_of(s.colour);
            // Line widths are in picture pixels and are scaled to the page.
            QPen pen(c, s.line_width * scale);
            pen.setStyle(pen_style(s.line_type));
            p->setPen(pen);
            p->setBrush(s.filled ? QBrush(c) : Qt::NoBrush);
            last_colour = s.colour, last_filled = int(s.filled);
            last_width = s.line_width, last_type = s.line_type;
        }
        switch (s.kind) {
            case Shape_Kind::Fill:
                // Fills with the colour directly, so neither pen nor outline takes part.
                p->fillRect(QRectF(at(s.fx1, s.fy2), at(s.fx2, s.fy1)), c);
                break;
            case Shape_Kind::Line:
                p->drawLine(at(s.fx1, s.fy1), at(s.fx2, s.fy2));
                break;
            case Shape_Kind::Polyline: {
                QPolygonF line;
                line.reserve(static_cast<qsizetype>(s.fpoints.size()));
                for (const auto& f : s.fpoints) line << at(f[0], f[1]);
                p->drawPolyline(line);
                break;
            }
            case Shape_Kind::Points: {
                if (!raster) {
                    // A page of its own resolution: each marker a path of the painter.
                    const double r = std::max(scale, s.fsize * w);
                    QPainterPath path;
                    for (const auto& f : s.fpoints) {
                        const QPointF o = at(f[0], f[1]);
                        if (s.marker <= Marker_Dot)
                            path.addRect(QRectF(o.x(), o.y(), scale, scale));
                        else
                            path.addPath(marker_path(s.marker, o, r));
                    }
                    // Marker outlines stay unfilled whatever the shape says, so the remembered
                    // colour is voided below and the next shape gets its own brush back.
                    p->setBrush(Qt::NoBrush);
                    p->drawPath(path);
                    last_colour = -1;
                    break;
                }
                // Straight into the pixels: the painter lets the picture go meanwhile.
                const QRect clip = clip_rect(s.clip).toAlignedRect();
                // stamp_points needs the image to itself; afterwards the painter starts afresh and
                // begin() restores its state.
                painter.end();
                stamp_points(s, *raster, clip);
                painter.begin(raster);
                begin();
                break;
            }
            case Shape_Kind::Shaded: {
                // A page (a picture took them above): the polygon's pixels at the page's
                // resolution, as an image.
                const QRect clip =
                    whole(s.clip) ? whole_picture() : clip_rect(s.clip).toAlignedRect();
                QPolygonF corners;
                for (const auto& f : s.fpoints) corners << at(f[0], f[1]);
                // Just the part of the polygon's box that will show is allocated, so a huge
                // polygon does not cost a huge image.
                const QRect box = corners.boundingRect().toAlignedRect().intersected(clip);
                if (box.isEmpty()) break;
                QImage part(box.size(), QImage::Format_ARGB32);
                // Pixels outside the polygon stay transparent and let the page show through.
                part.fill(Qt::transparent);
                paint_shaded(s, part, box.topLeft(), w, h, clip);
                p->drawImage(box.topLeft(), part);
                break;
            }
            case Shape_Kind::Cells: {
                // A shape with fewer colours than cells is skipped, so the loop below cannot read
                // past the end.
                if (s.nx < 1 || s.ny < 1 ||
                    s.cells.size() <
                        static_cast<std::size_t>(s.nx) * static_cast<std::size_t>(s.ny))
                    break;
                QImage cells(s.nx, s.ny, QImage::Format_RGB32);
                for (int j = 0; j < s.ny; ++j) {
                    // The first row of cells belongs at the bottom, which is the image's last
                    // line.
                    auto* row = reinterpret_cast<QRgb*>(cells.scanLine(s.ny - 1 - j));
                    for (int i = 0; i < s.nx; ++i) {
                        const int k =
                            s.cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(s.nx) +
                                    static_cast<std::size_t>(i)];
                        row[i] = qRgb(k & 255, (k >> 8) & 255, (k >> 16) & 255);
                    }
                }
                // Without smoothing the stretched cells keep hard borders.
                p->setRenderHint(QPainter::SmoothPixmapTransform, false);
                p->drawImage(QRectF(at(s.fx1, s.fy2), at(s.fx2, s.fy1)).normalized(), cells);
                break;
            }
            case Shape_Kind::Circle: {
                // A circle is at least 1.5 picture pixels in radius, so that a tiny one still
                // shows.
                const double r = std::max(s.fradius * w, 1.5 * scale);
                if (raster && s.filled && r <= 4.0) {
                    // A dot is painted once per colour and size and then copied, which costs a
                    // fraction of painting it where thousands are drawn (a picture in space).
                    const auto key = std::make_pair(s.colour, static_cast<int>(std::lround(r * 4)));
                    auto dot = dots.find(key);
                    if (dot == dots.end()) {
                        // Room for the outline, made odd by the lowest bit: r = 2 gives 6 and then
                        // 7.
                        const int size = static_cast<int>(std::ceil(2 * r + 2)) | 1;
                        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
                        picture.fill(Qt::transparent);
                        QPainter d(&picture);
                        d.setRenderHint(QPainter::Antialiasing, true);
                        d.setPen(QPen(c, 1.0));
                        d.setBrush(QBrush(c));
                        d.drawEllipse(QPointF(size / 2.0, size / 2.0), r, r);
                        dot = dots.emplace(key, picture).first;
                    }
                    const QPointF o = at(s.fx1, s.fy1);
                    const double half = dot->second.width() / 2.0;
                    // Placed on whole pixels, so that copying does not blur the dot; it may stand
                    // up to half a pixel off its true centre.
                    p->drawImage(QPoint(static_cast<int>(std::lround(o.x() - half)),
                                        static_cast<int>(std::lround(o.y() - half))),
                                 dot->second);
                    break;
                }
                p->drawEllipse(at(s.fx1, s.fy1), r, r);
                break;
            }
            case Shape_Kind::Polygon: {
                QPolygonF corners;
                for (const auto& f : s.fpoints) corners << at(f[0], f[1]);
                // The mark -2 means the usual pen and brush of the shape. Other negative values
                // mean a fill without outline, and the rest are an outline colour.
                if (s.edge == -2) {
                    p->drawPolygon(corners);
                    break;
                }
                // A fill of its own colour with another outline, or none.
                p->setBrush(c);
                p->setPen(s.edge < 0 ? QPen(Qt::NoPen) : QPen(colour_of(s.edge), scale));
                p->drawPolygon(corners);
                // Pen and brush no longer match the remembered ones, so the next shape has to set
                // them again.
                last_colour = -1;
                break;
            }
            case Shape_Kind::Marker: {
                const QPointF o = at(s.fx1, s.fy1);
                if (s.marker > 0) {
                    p->drawPath(marker_path(s.marker, o, std::max(scale, s.fsize * w)));
                    break;
                }
                // Without a symbol a plain plus is drawn, four picture pixels to each side.
                p->drawLine(o - QPointF(4 * scale, 0), o + QPointF(4 * scale, 0));
                p->drawLine(o - QPointF(0, 4 * scale), o + QPointF(0, 4 * scale));
                break;
            }
            case Shape_Kind::Arrow: {
                const QPointF a = at(s.fx1, s.fy1), b = at(s.fx2, s.fy2);
                p->drawLine(a, b);
                const QPointF d = b - a;
                const double len = std::hypot(d.x(), d.y());
                // An arrow without length has no direction to point its head in.
                if (len <= 0) break;
                const QPointF u = d / len, n(-u.y(), u.x());
                const double size = std::max(s.head * w, 3.0 * scale);
                QPolygonF head;
                // The tip sits on the end point, and the base lies size behind it and reaches 0.4
                // of size to each side.
                head << b << b - u * size + n * size * 0.4 << b - u * size - n * size * 0.4;
                p->setBrush(QBrush(c));
                p->drawPolygon(head);
                // The head set a filled brush; this makes the next shape choose its own again.
                last_filled = -1;
                break;
            }
            case Shape_Kind::Text: {
                QFont font = font_of(s, s.char_height * h);
                const QString text = QString::fromStdString(s.text);
                double tw = QFontMetricsF(font).horizontalAdvance(text);
                // A text wider than the picture is set smaller, so that it stays whole.
                if (s.angle == 0 && tw > 0.98 * w && font.pixelSize() > 1) {
                    // A level text 1200 wide in a picture 1000 wide at 30 pixels becomes 30 * 980
                    // / 1200, cut to 24. The width is then measured again because the alignment
                    // depends on it.
                    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * 0.98 * w / tw)));
                    tw = QFontMetricsF(font).horizontalAdvance(text);
                }
                p->setFont(font);
                p->setRenderHint(QPainter::TextAntialiasing);
                const double dx = s.alignment == Align_Centre  ? -tw / 2
                                  : s.alignment == Align_Right ? -tw
                                                               : 0.0;
                // Moves the baseline down by a share of the character height; 0.5 centres a plot's
                // text on its point.
                const double dy = s.baseline * s.char_height * h;
                if (s.angle == 0) {
                    const QPointF o = at(s.fx1, s.fy1);
                    p->drawText(QPointF(o.x() + dx, o.y() + dy), text);
                    break;
                }
                // The shift and the turn would carry over to later shapes, so they are undone by
                // the restore. Turning about the moved origin keeps the text's point fixed.
                p->save();
                p->translate(at(s.fx1, s.fy1));
                p->rotate(-s.angle);
                p->drawText(QPointF(dx, dy), text);
                p->restore();
                break;
            }
        }
    }
    // When the record ends in shaded polygons the painter is still released; the caller gets it
    // back active, as it was handed over.
    if (released) painter.begin(raster);
}

}  // namespace winkit
