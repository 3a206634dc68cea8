#pragma once
// An off-screen picture drawn in drawing units (the whole picture spans the units given, for
// instance 0..1200 by 0..800, from the bottom left) with a plotting frame in data units, and a
// record of what was drawn (curves in data units, segments, texts, scale ticks), so that a
// program's tests read a plot back without looking at pixels.
//
// Codes of the drawing calls (one Qt mapping):
// - line style 0 solid, 1 dotted, 2 dashed, 3 dot-dash, 4 dot-dot-dash; negative: no line;
// - marker type 1 a one-pixel dot, 2 circle, 3 square, 4 triangle, 5 diamond, 6 cross (x),
//   7 plus, 8 star (x and plus);
// - font 1 Courier, 2 Helvetica/Arial, 3 Times Roman, 4 Symbol; style 1 normal, 2 bold,
//   3 italic, 4 underline, 5 opaque (normal on a filled box), 6 bold italic, 7 bold italic
//   underlined, 8 italic underlined, 9 bold underlined;
// - text and marker sizes in thousandths of the picture: width n/1000, height 2n/1000.
// Colours are red + 256 green + 65536 blue.

#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit_graphics.h"

class QImage;

namespace winkit {

struct Drawn_Curve {
    bool markers = false;  // a marker series; otherwise a line series
    int colour = 0;
    int style = 0;  // line style or marker type
    int width = 1;  // line width or marker size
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
};

class Graph_Picture {
  public:
    Graph_Picture(int width, int height, double units_x, double units_y);
    ~Graph_Picture();
    Graph_Picture(const Graph_Picture&) = delete;
    Graph_Picture& operator=(const Graph_Picture&) = delete;

    void Clear(int colour);
    // In drawing units.
    void Fill_Rectangle(double x1, double y1, double x2, double y2, int colour);
    void Outline_Rectangle(double x1, double y1, double x2, double y2, int colour, int width);
    void Units_Line(double x1, double y1, double x2, double y2, int colour, int width);
    void Text(std::string_view text, double x, double y, const Text_Look& look);
    // The plotting frame as fractions of the picture and its data units.
    void Set_Plot_Area(double x1, double y1, double x2, double y2);
    void Set_Data_Units(double xmin, double xmax, double ymin, double ymax);
    // In data units, clipped to the frame.
    void Line_Series(const float* x, const float* y, int n, int colour, int style, int width);
    void Marker_Series(const float* x, const float* y, int n, int colour, int type, int size);
    void Error_Bars(const float* x, const float* low, const float* high, int n, int colour);
    void Segment(double x1, double y1, double x2, double y2, int colour, int width);
    // Ticks and numbers along the bottom (x) or the left (y) of the frame.
    void X_Scale(const Text_Look& look);
    void Y_Scale(const Text_Look& look);
    // Height in drawing units of a data value y.
    double Units_Y_Of(double y) const;
    // A polygon in drawing units, filled in one colour and outlined in another (a negative
    // edge colour draws no outline).
    void Fill_Polygon(const double* x, const double* y, int n, int fill, int edge);
    // A raster of nx by ny colours (the first row at the bottom, x running fastest) stretched
    // over the rectangle between two corners in drawing units, each cell a block of one colour.
    void Put_Cells(double x1, double y1, double x2, double y2, int nx, int ny,
                   const int* colours);

    // Drawing units of a point in the present data units.
    void Data_To_Units(double x, double y, double& ux, double& uy) const;
    double Units_Width() const;
    double Units_Height() const;
    // Becomes a copy of another picture (its pixels, frame, units and record): the base on
    // which highlights are drawn without touching the original.
    void Copy_From(const Graph_Picture& other);

    const QImage& Image() const;
    const Drawn_Picture& Record() const;
    // Everything drawn as shapes in fractions of the picture (the vector files' source), and
    // the colour the picture was cleared to.
    const std::vector<Drawn_Shape>& Shapes() const;
    int Background() const;

  private:
    struct Impl;
    Impl* impl_;
};

// The picture shown in the main window's drawing pane.
void Show_Graph_Picture(const Graph_Picture& picture);

}  // namespace winkit
