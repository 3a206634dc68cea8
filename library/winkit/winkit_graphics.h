#pragma once
// A drawing surface of the windowing kit in the manner of the classic graphics libraries: a
// graphics area on the surface with user units, a current colour and fill style, lines,
// circles, markers, arrows and texts. Every operation is kept in a drawing record (what was
// drawn, where, in which colour), from which the surface paints a picture of any size, and the
// vector writers (winkit_postscript.h) write files. Tests read the record back.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `IGrArea`: `Graphics_Surface::Set_Area`; `IGrUnits`: `Graphics_Surface::Set_Units`
// - `IGrColourN`: `Graphics_Surface::Set_Colour`; `IGrColour`: `Graphics_Surface::Set_Colour_Name`
// - `IGrCircle`: `Graphics_Surface::Circle`; `IGrFillPattern`: `Graphics_Surface::Set_Fill`
// - `WGrTextFont`: `Graphics_Surface::Set_Font`; `IGrCharJustify`: `Graphics_Surface::Set_Alignment`
// - the current-units query (items 11 to 14): `Graphics_Surface::Units`

#include <array>
#include <string>
#include <string_view>
#include <vector>

class QImage;

namespace winkit {

// Polyline: a line through points; Points: a marker at each point; Cells: a raster of colours.
enum class Shape_Kind { Fill, Line, Circle, Marker, Arrow, Text, Polygon, Polyline, Points, Cells };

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
    // What is drawn stays within this part of the surface (fractions: x1, y1, x2, y2).
    std::array<double, 4> clip{0, 0, 1, 1};
    // Cells: nx by ny colours, the first row at the bottom and x running fastest, stretched
    // over (fx1, fy1) to (fx2, fy2).
    int nx = 0, ny = 0;
    std::vector<int> cells;
};

class Graphics_Surface {
  public:
    Graphics_Surface(int width = 800, int height = 600);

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

    const std::vector<Drawn_Shape>& Record() const { return record_; }
    int Background() const { return background_; }
    // The picture of the record at the surface's size.
    QImage Picture() const;
    // The picture at another size (a printed page).
    QImage Picture(int width, int height) const;
    // The picture shown in the main window's drawing pane, and saved as an image file (the
    // format by the extension).
    void Show_In_Drawing_Pane() const;
    bool Save_Picture(const std::string& path) const;

  private:
    void to_fraction(double x, double y, double& fx, double& fy) const;
    Drawn_Shape start(Shape_Kind kind) const;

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
};

// Paints the record's shapes on a picture of the given size (the vector writers' twin).
void Paint_Record(const std::vector<Drawn_Shape>& record, int background, QImage& image);

}  // namespace winkit
