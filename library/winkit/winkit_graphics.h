#pragma once
// The one picture of the windowing kit: a drawing surface that keeps a record of every shape
// drawn on it (what, where, in which colour), from which it paints a picture of any size, and
// from which the vector writers (winkit_postscript.h) and the printer (winkit_print.h) work.
// Tests read the record back.
//
// Two ways of drawing on it, which may be mixed:
// - in the manner of the classic graphics libraries: a graphics area on the surface with user
//   units, a current colour and fill style, lines, circles, markers, arrows and texts;
// - plotting: drawing units that span the whole surface (for instance 0..1200 by 0..800, from
//   the bottom left) and a frame within it in data units, with line and marker series clipped
//   to the frame, scales, texts of a given look, polygons and rasters of cells; these calls
//   also keep a plot record (curves in data units, segments, texts, scale ticks).
//
// Codes of the plotting calls:
// - line style 0 solid, 1 dotted, 2 dashed, 3 dot-dash, 4 dot-dot-dash; negative: no line;
// - marker type 1 a one-pixel dot, 2 circle, 3 square, 4 triangle, 5 diamond, 6 cross (x),
//   7 plus, 8 star (x and plus);
// - font 1 Courier, 2 Helvetica/Arial, 3 Times Roman, 4 Symbol; style 1 normal, 2 bold,
//   3 italic, 4 underline, 5 opaque (normal on a filled box), 6 bold italic, 7 bold italic
//   underlined, 8 italic underlined, 9 bold underlined;
// - text and marker sizes in thousandths of the picture: width n/1000, height 2n/1000.
// Colours are red + 256 green + 65536 blue.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `IGrArea`: `Graphics_Surface::Set_Area`; `IGrUnits`: `Graphics_Surface::Set_Units`
// - `IGrColourN`: `Graphics_Surface::Set_Colour`; `IGrColour`: `Graphics_Surface::Set_Colour_Name`
// - `IGrCircle`: `Graphics_Surface::Circle`; `IGrFillPattern`: `Graphics_Surface::Set_Fill`
// - `WGrTextFont`: `Graphics_Surface::Set_Font`; `IGrCharJustify`:
// `Graphics_Surface::Set_Alignment`
// - the current-units query (items 11 to 14): `Graphics_Surface::Units`
// - `Plot_Bitmap` (the live plot), the graph picture, `WBitmapCreate`: `Graphics_Surface`

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit.h"

namespace winkit {

// Polyline: a line through points; Points: a marker at each point; Cells: a raster of colours;
// Shaded: a polygon whose colour changes smoothly across it (Gouraud_Polygon, Phong_Polygon).
enum class Shape_Kind {
    Fill,
    Line,
    Circle,
    Marker,
    Arrow,
    Text,
    Polygon,
    Polyline,
    Points,
    Cells,
    Shaded
};

// Line patterns.
enum Line_Pattern {
    Line_Solid = 1,
    Line_Dots = 2,
    Line_Dashes = 3,
    Line_Dot_Dash = 4,
    Line_Dot_Dot_Dash = 5
};

// Marker symbols of Points (and of Marker, whose 0 is its plus sign of a fixed size).
enum Marker_Symbol {
    Marker_Dot = 1,
    Marker_Circle = 2,
    Marker_Square = 3,
    Marker_Triangle = 4,
    Marker_Diamond = 5,
    Marker_Cross = 6,
    Marker_Plus = 7,
    Marker_Star = 8
};

// Text alignment at the given point.
enum Text_Alignment { Align_Left = 0, Align_Centre = 1, Align_Right = 2 };
// Font families: 101 fixed pitch, 103 serif; any other code a sans-serif face.
// Styles: 0 regular, 1 bold, 2 italic, 3 bold italic.

struct Drawn_Shape {
    Shape_Kind kind = Shape_Kind::Line;
    int colour = 0;  // red + 256 green + 65536 blue
    bool filled = false;
    // In the user units in force when the shape was drawn: the point (x1, y1), the second point
    // of a line or arrow (x2, y2), the radius of a circle in units of x.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, radius = 0;
    // The same as fractions of the surface, from its bottom left corner; the radius as a
    // fraction of the surface width.
    double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0, fradius = 0;
    // Arrows: head size as a fraction of the surface width.
    double head = 0;
    std::string text;
    int alignment = Align_Left;
    int font_family = 0, font_style = 0;
    double char_width = 0, char_height = 0;  // fractions of the surface
    // Lines, arrows and outlines: the width in pixels and the pattern (Line_Solid ...).
    int line_width = 1, line_type = 1;
    // Polygons, polylines and points: the corners in user units and as fractions of the
    // surface (x, y pairs).
    std::vector<std::array<double, 2>> points, fpoints;
    // Points (and markers): the symbol and its half size as a fraction of the surface width.
    int marker = 0;
    double fsize = 0;
    // Texts: turned by `angle` degrees counter-clockwise about their point, the baseline
    // `baseline` character heights below it, underlined when asked.
    double angle = 0, baseline = 0;
    bool underline = false;
    // Polygons: the outline's colour when it differs from the fill (-1: no outline).
    int edge = -2;
    // Drawn without smoothing the edges (what the plotting calls draw).
    bool sharp = false;
    // What is drawn stays within this part of the surface (fractions: x1, y1, x2, y2).
    std::array<double, 4> clip{0, 0, 1, 1};
    // Cells: nx by ny colours, the first row at the bottom and x running fastest, stretched
    // over (fx1, fy1) to (fx2, fy2).
    int nx = 0, ny = 0;
    std::vector<int> cells;
    // Shaded polygons (their corners in `fpoints`): a colour at each corner (Gouraud), or a
    // normal and a place in space at each corner, the material's colour and the lighting
    // (Phong). `colour` holds one colour for the whole polygon where a picture cannot shade it
    // (the vector files): the mean of the corners' colours, or the light at the mean place and
    // normal.
    std::vector<int> corner_colours;
    std::vector<std::array<double, 3>> normals, places;
    int material = 0;
    std::array<double, 3> light{};
    double ambient = 0, diffuse = 0;
};

// The light of the lit renderings: a point light in space and how much of a colour it gives.
struct Lighting {
    std::array<double, 3> light{0, 0, 1};  // where the light is
    double ambient = 0.25;                 // the share every face gets
    double diffuse = 0.75;                 // the share by the cosine to the light
};

// How strongly a face is lit at a place: ambient + diffuse |n.l|, with n the unit normal and l
// the unit vector from the place towards the light; both sides of a face are lit alike (a
// surface is seen from above and below). The ambient share alone where the normal is zero or
// the light stands at the place.
double Light_Factor(const std::array<double, 3>& normal, const std::array<double, 3>& place,
                    const Lighting& lighting);
// The colour with each of red, green and blue times the factor, rounded, within 0..255.
int Lit_Colour(int colour, double factor);

// What the plotting calls drew, in their own terms.
struct Drawn_Curve {
    bool markers = false;  // a marker series; otherwise a line series
    int colour = 0;
    int style = 0;            // line style or marker type
    int width = 1;            // line width or marker size
    std::vector<float> x, y;  // data units
};

struct Drawn_Segment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // data units
    int colour = 0;
};

struct Drawn_Text {
    std::string text;
    double x = 0, y = 0;  // drawing units
    int colour = 0;
};

struct Drawn_Picture {
    std::vector<Drawn_Curve> curves;
    std::vector<Drawn_Segment> segments;
    std::vector<Drawn_Text> texts;
    std::vector<double> x_ticks, y_ticks;  // data values of the numbered ticks
};

struct Text_Look {
    int colour = 0;
    int font = 1;
    int style = 1;
    int size = 12;
    char justify = 'C';  // 'L', 'C', 'R'
    double angle = 0;    // degrees, counter-clockwise
    // Character width and height as fractions of the surface, for a text laid out by them; 0
    // takes them from `size`.
    double char_width = 0, char_height = 0;
};

class Graphics_Surface {
  public:
    Graphics_Surface(int width = 800, int height = 600);
    // A surface whose drawing units for the plotting calls run from 0 to units_x and from 0 to
    // units_y, from its bottom left corner.
    Graphics_Surface(int width, int height, double units_x, double units_y);

    // A new size in pixels; the record keeps its shapes (they are held as fractions).
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Fills the whole surface with the colour and forgets everything drawn before.
    void Fill_Surface(int colour);
    // The colour of the background that Clear_Area paints (colour number 0).
    void Set_Background(int colour) { background_ = colour; }
    // The graphics area as fractions of the surface, from the bottom left corner.
    void Set_Area(double x1, double y1, double x2, double y2);
    // User units at the left, bottom, right and top edges of the graphics area.
    void Set_Units(double left, double bottom, double right, double top);
    std::array<double, 4> Units() const { return units_; }
    // Paints the graphics area with the background; on the whole surface the record restarts.
    void Clear_Area();

    void Set_Colour(int colour) { colour_ = colour; }
    // "white", "yellow", "red", "green", "blue", "black", "cyan", "magenta" (any case).
    void Set_Colour_Name(std::string_view name);
    int Colour() const { return colour_; }
    void Set_Fill(bool filled) { filled_ = filled; }
    void Set_Line_Width(int width) { line_width_ = width; }
    // A Line_Pattern; other values draw solid lines.
    void Set_Line_Type(int type) { line_type_ = type; }

    void Line(double x1, double y1, double x2, double y2);
    // A circle of the radius in units of x, filled or outlined by the fill style.
    void Circle(double x, double y, double radius);
    // A rectangle between two corners in user units, filled with the current colour.
    void Rectangle(double x1, double y1, double x2, double y2);
    // A closed polygon through the corners (user units), filled or outlined by the fill style.
    void Polygon(const std::vector<std::array<double, 2>>& corners);
    // A plus sign of a fixed size.
    void Marker(double x, double y);
    // An arrow with a filled head of the size given in units of x.
    void Arrow(double x1, double y1, double x2, double y2, double head);

    void Set_Alignment(int alignment) { alignment_ = alignment; }
    // Character width and height as fractions of the graphics area; a zero keeps the size.
    void Set_Font(int family, int style, double width = 0, double height = 0);
    void Text(double x, double y, std::string_view text);
    // The width a text takes in the current font, as a fraction of the surface's width, as it
    // is painted at the surface's size (texts wider than the picture are set smaller).
    double Text_Width(std::string_view text) const;

    // ---- Plotting, in drawing units and data units

    // Fills the whole surface with the colour and forgets everything drawn before (the plot
    // record too).
    void Clear(int colour);
    // In drawing units.
    void Fill_Rectangle(double x1, double y1, double x2, double y2, int colour);
    void Outline_Rectangle(double x1, double y1, double x2, double y2, int colour, int width);
    void Units_Line(double x1, double y1, double x2, double y2, int colour, int width);
    void Text(std::string_view text, double x, double y, const Text_Look& look);
    // The plotting frame as fractions of the surface and its data units.
    void Set_Plot_Area(double x1, double y1, double x2, double y2);
    void Set_Data_Units(double xmin, double xmax, double ymin, double ymax);
    // In data units, clipped to the frame.
    void Line_Series(const float* x, const float* y, int n, int colour, int style, int width);
    void Marker_Series(const float* x, const float* y, int n, int colour, int type, int size);
    void Error_Bars(const float* x, const float* low, const float* high, int n, int colour);
    void Segment(double x1, double y1, double x2, double y2, int colour, int width);
    // A rectangle between two corners in data units, filled, clipped to the frame.
    void Data_Rectangle(double x1, double y1, double x2, double y2, int colour);
    // Ticks and numbers along the bottom (x) or the left (y) of the frame.
    void X_Scale(const Text_Look& look);
    void Y_Scale(const Text_Look& look);
    // Height in drawing units of a data value y.
    double Units_Y_Of(double y) const;
    // A polygon in drawing units, filled in one colour and outlined in another (a negative
    // edge colour draws no outline).
    void Fill_Polygon(const double* x, const double* y, int n, int fill, int edge);
    // A polygon in drawing units shaded smoothly (Gouraud): the colour at each corner given,
    // and at every pixel the blend of the corners' colours by the pixel centre's barycentric
    // coordinates in its triangle of a fan from the first corner (a triangle is shaded as one);
    // each pixel its edges cross takes the blend of the edge's two corners there, so that a
    // polygon thinner than a pixel still shows.
    void Gouraud_Polygon(const double* x, const double* y, int n, const int* colours);
    // A polygon in drawing units lit at every pixel (Phong): at each corner the normal and the
    // place in space, both interpolated to the pixel centre as the colours of Gouraud_Polygon
    // are; the pixel gets the colour lit by Light_Factor at the interpolated normal and place.
    void Phong_Polygon(const double* x, const double* y, int n,
                       const std::array<double, 3>* normals, const std::array<double, 3>* places,
                       int colour, const Lighting& lighting);
    // A raster of nx by ny colours (the first row at the bottom, x running fastest) stretched
    // over the rectangle between two corners in drawing units, each cell a block of one colour.
    void Put_Cells(double x1, double y1, double x2, double y2, int nx, int ny, const int* colours);
    // Drawing units of a point in the present data units, and back.
    void Data_To_Units(double x, double y, double& ux, double& uy) const;
    void Units_To_Data(double ux, double uy, double& x, double& y) const;
    double Units_Width() const { return drawing_units_[0]; }
    double Units_Height() const { return drawing_units_[1]; }
    // Becomes a copy of another surface (its record, frame and units): the base on which
    // highlights are drawn without touching the original.
    void Copy_From(const Graphics_Surface& other) { *this = other; }
    const Drawn_Picture& Plot_Record() const { return plot_record_; }

    // ---- The record and the picture

    const std::vector<Drawn_Shape>& Record() const { return record_; }
    int Background() const { return background_; }
    // The picture of the record at the surface's size, and at another size.
    Pixel_Buffer Pixels() const;
    Pixel_Buffer Pixels(int width, int height) const;
    // The picture shown in the main window's drawing pane, and saved as an image file (the
    // format by the extension).
    void Show_In_Drawing_Pane() const;
    bool Save_Picture(const std::string& path) const;

    // The picture painted at a size, kept until the record changes (inside the kit).
    struct Painted;
    const Painted& Painted_At(int width, int height) const;

  private:
    void to_fraction(double x, double y, double& fx, double& fy) const;
    Drawn_Shape start(Shape_Kind kind) const;
    Drawn_Shape& add(Shape_Kind kind, int colour);
    std::array<double, 2> units_fraction(double x, double y) const;
    std::array<double, 2> data_fraction(double x, double y) const;
    std::array<double, 4> frame_clip() const;
    void plot_line(const std::array<double, 2>& a, const std::array<double, 2>& b, int colour,
                   int width, bool clipped);
    void changed();

    int width_, height_;
    int background_ = 0, colour_ = 16777215;
    bool filled_ = false;
    int line_width_ = 1, line_type_ = Line_Solid;
    std::array<double, 4> area_{0, 0, 1, 1};
    std::array<double, 4> units_{0, 0, 1, 1};
    int alignment_ = Align_Left;
    int font_family_ = 101, font_style_ = 0;
    double char_width_ = 0.013333, char_height_ = 0.033333;
    std::vector<Drawn_Shape> record_;
    // Plotting: the drawing units of the whole surface, the frame (fractions) and its data
    // units (x min, x max, y min, y max), and what the plotting calls drew.
    std::array<double, 2> drawing_units_{1, 1};
    std::array<double, 4> frame_{0, 0, 1, 1};
    std::array<double, 4> data_units_{0, 1, 0, 1};
    Drawn_Picture plot_record_;
    // Every change takes a number of its own, which the painted picture remembers.
    std::uint64_t version_ = 0;
    mutable std::shared_ptr<Painted> painted_;
};

}  // namespace winkit
