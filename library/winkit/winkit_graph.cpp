/*
 * Paints plots into an off-screen QImage as the drawing calls arrive, and keeps the same drawing a
 * second time as shapes in fractions of the picture. Curves, segments, texts and tick values also
 * go into a record in the caller's own units. Calls in drawing units map straight onto the
 * picture. Calls in data units pass through the plotting frame and are clipped to it, so
 * Set_Plot_Area and Set_Data_Units have to come before them. Clear empties the pixels, the shapes
 * and the record together.
 */
#include "winkit_graph.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "winkit.h"
#include "winkit_graphics.h"

namespace winkit {

namespace {

// Red sits in the lowest byte, the reverse of Qt's own packed colours: 65280 is 256 * 255 and
// gives pure green.
QColor colour_of(int c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

Qt::PenStyle pen_style(int style) {
    switch (style) {
        case 1: return Qt::DotLine;
        case 2: return Qt::DashLine;
        case 3: return Qt::DashDotLine;
        case 4: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

// Builds the font for the raster side of Text. The face number is clamped to 1..4, so a number out
// of range takes the nearest face, and the styles combine: 7 sets bold, italic and underline
// together.
QFont font_of(const Text_Look& look, double pixel_height) {
    static const char* families[] = {"Courier", "Helvetica", "Times", "Symbol"};
    QFont f(families[std::clamp(look.font, 1, 4) - 1]);
    // Qt rejects a pixel size below 1, so a tiny text is still set one pixel high.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel_height))));
    const int s = look.style;
    f.setBold(s == 2 || s == 6 || s == 7 || s == 9);
    f.setItalic(s == 3 || s == 6 || s == 7 || s == 8);
    f.setUnderline(s == 4 || s == 7 || s == 8 || s == 9);
    if (look.font == 1) f.setStyleHint(QFont::TypeWriter);
    return f;
}

// Ticks of a scale: about five steps of 1, 2 or 5 times a power of ten.
std::vector<double> ticks_of(double a, double b) {
    std::vector<double> t;
    const double lo = std::min(a, b), hi = std::max(a, b);
    // An empty, infinite or NaN range gives no ticks. The negated comparison also catches NaN, and
    // without this test the logarithm below would get zero.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return t;
    const double raw = (hi - lo) / 5.0;
    // The power of ten at or below the raw step leaves f between 1 and 10. For 0..37 the raw step
    // is 7.4, p is 1 and f is 7.4, so the step becomes 5.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / p;
    const double step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
    // Starts at the first multiple of the step inside the range: 12..47 with step 5 starts at 15
    // and ends at 45. The small slack keeps a last tick that rounding pushed just past the end,
    // and a value that should be zero is stored as exactly 0, so that its label does not read like
    // 1e-17.
    for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9 * step; v += step)
        t.push_back(std::abs(v) < 1e-12 * step ? 0.0 : v);
    return t;
}

}  // namespace

// The whole state of a picture, held by value so that Copy_From can copy it with one assignment.
// The image and the shapes describe the same drawing, so a new drawing call has to feed both.
struct Graph_Picture::Impl {
    QImage image;
    // Extent of the whole picture in drawing units; the constructor replaces these values.
    double ux = 1200, uy = 800;
    // Plotting frame as fractions of the picture, measured from the bottom left. The corners may
    // come in either order, which is why frame_clip and frame sort them.
    double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;
    // Data values at the frame's edges. The conversions divide by the differences, so the two ends
    // of an axis must differ; Set_Data_Units sees to that.
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    Drawn_Picture record;
    // What was drawn as shapes in fractions of the picture, for the vector files.
    std::vector<Drawn_Shape> shapes;
    int background = Colour_White;

    std::array<double, 2> units_fraction(double x, double y) const { return {x / ux, y / uy}; }
    // Data value to fraction of the picture. With a frame from 0.1 to 0.9 and x running 0..10, x =
    // 5 gives 0.1 + 0.5 * 0.8 = 0.5. Values outside the range fall outside the frame and are left
    // to the clip.
    std::array<double, 2> data_fraction(double x, double y) const {
        return {ax1 + (x - xmin) / (xmax - xmin) * (ax2 - ax1),
                ay1 + (y - ymin) / (ymax - ymin) * (ay2 - ay1)};
    }
    std::array<double, 4> frame_clip() const {
        return {std::min(ax1, ax2), std::min(ay1, ay2), std::max(ax1, ax2), std::max(ay1, ay2)};
    }
    // The reference points into the vector, so it is good until the next add. Callers fill the
    // shape in a short block and then let the reference go.
    Drawn_Shape& add(Shape_Kind kind, int colour) {
        Drawn_Shape d;
        d.kind = kind;
        d.colour = colour;
        shapes.push_back(std::move(d));
        return shapes.back();
    }
    // Takes end points already turned into fractions, so that Units_Line and Segment can share it;
    // they differ in the conversion and in the clip.
    void segment(const std::array<double, 2>& a, const std::array<double, 2>& b, int colour,
                 int width, bool clipped) {
        Drawn_Shape& d = add(Shape_Kind::Line, colour);
        d.fx1 = a[0], d.fy1 = a[1], d.fx2 = b[0], d.fy2 = b[1];
        d.line_width = std::max(width, 1);
        if (clipped) d.clip = frame_clip();
    }

    QPointF units(double x, double y) const {
        // Image rows count from the top while drawing units count from the bottom, hence the flip:
        // y = 200 of 800 in a picture 400 pixels high lands at row 300.
        return {x / ux * image.width(), (1.0 - y / uy) * image.height()};
    }
    QPointF data(double x, double y) const {
        const double fx = ax1 + (x - xmin) / (xmax - xmin) * (ax2 - ax1);
        const double fy = ay1 + (y - ymin) / (ymax - ymin) * (ay2 - ay1);
        return {fx * image.width(), (1.0 - fy) * image.height()};
    }
    QRectF frame() const {
        // Multiplies the fractions by the units because units() divides by them again; the result
        // is the frame in pixels.
        return QRectF(units(ax1 * ux, ay2 * uy), units(ax2 * ux, ay1 * uy)).normalized();
    }
};

Graph_Picture::Graph_Picture(int width, int height, double units_x, double units_y)
    : impl_(new Impl) {
    // At least one pixel each way, as a QImage of no size cannot be painted on. The 32-bit format
    // matters too: Marker_Series writes pixels as QRgb through a raw pointer.
    impl_->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    impl_->ux = units_x;
    impl_->uy = units_y;
    impl_->image.fill(Qt::white);
}

Graph_Picture::~Graph_Picture() { delete impl_; }

// Starts the drawing over, but leaves the plotting frame and the data units as they were set.
void Graph_Picture::Clear(int colour) {
    impl_->image.fill(colour_of(colour));
    impl_->record = {};
    impl_->shapes.clear();
    impl_->background = colour;
}

void Graph_Picture::Fill_Rectangle(double x1, double y1, double x2, double y2, int colour) {
    {
        const auto a = impl_->units_fraction(x1, y1), b = impl_->units_fraction(x2, y2);
        Drawn_Shape& d = impl_->add(Shape_Kind::Fill, colour);
        d.filled = true;
        // Sorted so that the first corner is the lower left, whichever opposite corners the caller
        // gave.
        d.fx1 = std::min(a[0], b[0]), d.fx2 = std::max(a[0], b[0]);
        d.fy1 = std::min(a[1], b[1]), d.fy2 = std::max(a[1], b[1]);
    }
    QPainter p(&impl_->image);
    p.fillRect(QRectF(impl_->units(x1, y1), impl_->units(x2, y2)).normalized(), colour_of(colour));
}

void Graph_Picture::Outline_Rectangle(double x1, double y1, double x2, double y2, int colour,
                                      int width) {
    {
        const auto a = impl_->units_fraction(x1, y1), b = impl_->units_fraction(x2, y2);
        Drawn_Shape& d = impl_->add(Shape_Kind::Polygon, colour);
        // The four corners in order round the rectangle; the painter of the shapes closes the
        // outline.
        d.fpoints = {{a[0], a[1]}, {b[0], a[1]}, {b[0], b[1]}, {a[0], b[1]}};
        d.line_width = std::max(width, 1);
    }
    QPainter p(&impl_->image);
    p.setPen(QPen(colour_of(colour), width));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(impl_->units(x1, y1), impl_->units(x2, y2)).normalized());
}

void Graph_Picture::Units_Line(double x1, double y1, double x2, double y2, int colour, int width) {
    impl_->segment(impl_->units_fraction(x1, y1), impl_->units_fraction(x2, y2), colour, width,
                   false);
    QPainter p(&impl_->image);
    p.setPen(QPen(colour_of(colour), width));
    p.drawLine(impl_->units(x1, y1), impl_->units(x2, y2));
}

void Graph_Picture::Text(std::string_view text, double x, double y, const Text_Look& look) {
    // Recorded in drawing units as given, before any conversion. X_Scale and Y_Scale count on
    // exactly one entry being added here.
    impl_->record.texts.push_back({std::string(text), x, y, look.colour});
    {
        const auto a = impl_->units_fraction(x, y);
        Drawn_Shape& d = impl_->add(Shape_Kind::Text, look.colour);
        d.fx1 = a[0], d.fy1 = a[1];
        d.text = std::string(text);
        // Faces 1..4 are stored as 101..104, the codes that the shape painter's font_of turns back
        // into the same four families.
        d.font_family = 100 + std::clamp(look.font, 1, 4);
        const int st = look.style;
        const bool bold = st == 2 || st == 6 || st == 7 || st == 9;
        const bool italic = st == 3 || st == 6 || st == 7 || st == 8;
        // Bold counts 1 and italic 2, so bold italic is 3; underline travels in a field of its
        // own.
        d.font_style = (bold ? 1 : 0) + (italic ? 2 : 0);
        d.underline = st == 4 || st == 7 || st == 8 || st == 9;
        // Size is in thousandths of the picture, with a height of twice the width: size 12 gives a
        // height of 0.024 and a width of 0.012.
        d.char_height = 2.0 * look.size / 1000.0;
        d.char_width = look.size / 1000.0;
        d.alignment = look.justify == 'L'   ? Align_Left
                      : look.justify == 'R' ? Align_Right
                                            : Align_Centre;
        d.angle = look.angle;
        // The text stands centred on its point: the baseline half a height below it.
        d.baseline = 0.5;
    }
    QPainter p(&impl_->image);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The same height in pixels: size 12 in a picture 800 pixels high gives 19.2, which font_of
    // rounds to 19.
    const double h = 2.0 * look.size / 1000.0 * impl_->image.height();
    p.setFont(font_of(look, h));
    p.setPen(colour_of(look.colour));
    const QString s = QString::fromStdString(std::string(text));
    const double w = p.fontMetrics().horizontalAdvance(s);
    const QPointF at = impl_->units(x, y);
    // Moving the origin to the text's point before turning makes the text rotate about that point.
    // The angle is negated because Qt turns clockwise for positive angles on an image.
    p.translate(at);
    p.rotate(-look.angle);
    // Shifts along the turned baseline, so the justification holds at any angle.
    const double dx = look.justify == 'L' ? 0.0 : look.justify == 'R' ? -w : -w / 2.0;
    p.drawText(QPointF(dx, h / 2.0), s);
}

void Graph_Picture::Set_Plot_Area(double x1, double y1, double x2, double y2) {
    impl_->ax1 = x1;
    impl_->ay1 = y1;
    impl_->ax2 = x2;
    impl_->ay2 = y2;
}

void Graph_Picture::Set_Data_Units(double xmin, double xmax, double ymin, double ymax) {
    impl_->xmin = xmin;
    // Equal ends are pulled one unit apart to keep the conversions from dividing by zero. A
    // reversed range is kept and draws the axis backwards.
    impl_->xmax = xmax != xmin ? xmax : xmin + 1.0;
    impl_->ymin = ymin;
    impl_->ymax = ymax != ymin ? ymax : ymin + 1.0;
}

void Graph_Picture::Line_Series(const float* x, const float* y, int n, int colour, int style,
                                int width) {
    // Recorded before the tests below, so a series of one point or with a negative style still
    // shows in the record though nothing is drawn. A negative count is recorded as an empty curve.
    impl_->record.curves.push_back(
        {false, colour, style, width, std::vector<float>(x, x + std::max(n, 0)),
         std::vector<float>(y, y + std::max(n, 0))});
    if (n < 2 || style < 0) return;
    {
        Drawn_Shape& d = impl_->add(Shape_Kind::Polyline, colour);
        d.fpoints.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) d.fpoints.push_back(impl_->data_fraction(x[i], y[i]));
        d.line_width = std::max(width, 1);
        // Shape line types count from one where the styles here count from zero: style 0 is stored
        // as 1 and style 4 as 5.
        d.line_type = std::clamp(style, 0, 4) + 1;
        d.clip = impl_->frame_clip();
    }
    QPolygonF line;
    line.reserve(n);
    for (int i = 0; i < n; ++i) line << impl_->data(x[i], y[i]);
    QPainter p(&impl_->image);
    p.setClipRect(impl_->frame());
    p.setPen(QPen(colour_of(colour), std::max(width, 1), pen_style(style)));
    p.drawPolyline(line);
}

void Graph_Picture::Marker_Series(const float* x, const float* y, int n, int colour, int type,
                                  int size) {
    impl_->record.curves.push_back(
        {true, colour, type, size, std::vector<float>(x, x + std::max(n, 0)),
         std::vector<float>(y, y + std::max(n, 0))});
    if (n < 1) return;
    {
        Drawn_Shape& d = impl_->add(Shape_Kind::Points, colour);
        d.fpoints.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) d.fpoints.push_back(impl_->data_fraction(x[i], y[i]));
        d.marker = std::clamp(type, 1, 8);
        // Half the marker's size as a fraction of the width, but at least one pixel. Size 10 gives
        // 0.005, which is 5 pixels in a picture 1000 wide and agrees with r below.
        d.fsize = std::max(1.0 / impl_->image.width(), size / 2000.0);
        d.clip = impl_->frame_clip();
    }
    QPainter p(&impl_->image);
    p.setClipRect(impl_->frame());
    p.setPen(QPen(colour_of(colour), 1));
    const double r = std::max(1.0, size / 1000.0 * impl_->image.width() / 2.0);
    if (type <= 1) {
        // One-pixel dots straight into the picture: far faster than the painter's points.
        p.end();
        // Raw writes have no clipping of their own, so the frame is cut to the image; a frame
        // reaching past the picture would otherwise lead outside its memory.
        const QRect frame = impl_->frame().toAlignedRect().intersected(impl_->image.rect());
        const QRgb rgb = colour_of(colour).rgb();
        // bits() gives this picture its own pixels if a copy still shares them, so the writes
        // below do not reach the copy.
        uchar* bits = impl_->image.bits();
        const qsizetype stride = impl_->image.bytesPerLine();
        for (int i = 0; i < n; ++i) {
            const QPointF c = impl_->data(x[i], y[i]);
            // floor rather than a plain cast, which would round -0.3 up to column 0 and pull a
            // point from outside onto the edge.
            const int px = static_cast<int>(std::floor(c.x())), py = static_cast<int>(std::floor(c.y()));
            if (frame.contains(px, py)) reinterpret_cast<QRgb*>(bits + py * stride)[px] = rgb;
        }
        return;
    }
    // The marker is drawn once into a small picture; its pixels are then stamped at every
    // point, far faster than stroking one shape a point.
    p.end();
    // One pixel more than the radius, leaving room for the stroke: r = 5 gives half = 6 and a
    // sprite of 13 by 13 with the centre at (6, 6).
    const int half = static_cast<int>(std::ceil(r)) + 1;
    QImage sprite(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32);
    sprite.fill(Qt::transparent);
    {
        QPainter sp(&sprite);
        sp.setPen(QPen(Qt::black, 1));
        const QPointF c(half, half);
        QPainterPath path;
        switch (type) {
            case 2: path.addEllipse(c, r, r); break;
            case 3: path.addRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)); break;
            case 4:
                path.moveTo(c.x(), c.y() - r);
                path.lineTo(c.x() + r, c.y() + r);
                path.lineTo(c.x() - r, c.y() + r);
                path.closeSubpath();
                break;
            case 5:
                path.moveTo(c.x(), c.y() - r);
                path.lineTo(c.x() + r, c.y());
                path.lineTo(c.x(), c.y() + r);
                path.lineTo(c.x() - r, c.y());
                path.closeSubpath();
                break;
            default:
                // The star is the cross and the plus drawn together, so type 8 passes both tests.
                if (type == 6 || type == 8) {
                    path.moveTo(c.x() - r, c.y() - r);
                    path.lineTo(c.x() + r, c.y() + r);
                    path.moveTo(c.x() - r, c.y() + r);
                    path.lineTo(c.x() + r, c.y() - r);
                }
                if (type == 7 || type == 8) {
                    path.moveTo(c.x() - r, c.y());
                    path.lineTo(c.x() + r, c.y());
                    path.moveTo(c.x(), c.y() - r);
                    path.lineTo(c.x(), c.y() + r);
                }
        }
        sp.drawPath(path);
    }
    std::vector<QPoint> offsets;
    for (int j = 0; j < sprite.height(); ++j)
        for (int i = 0; i < sprite.width(); ++i)
            if (qAlpha(sprite.pixel(i, j)) > 127) offsets.emplace_back(i - half, j - half);
    const QRect frame = impl_->frame().toAlignedRect().intersected(impl_->image.rect());
    const QRgb rgb = colour_of(colour).rgb();
    // The picture's rows are reached through one pointer taken once: asking the picture for a
    // row detaches it on every call.
    uchar* bits = impl_->image.bits();
    const qsizetype stride = impl_->image.bytesPerLine();
    const int left = frame.left(), right = frame.right(), top = frame.top(),
              bottom = frame.bottom();
    for (int k = 0; k < n; ++k) {
        const QPointF c = impl_->data(x[k], y[k]);
        const int px = static_cast<int>(std::lround(c.x())), py = static_cast<int>(std::lround(c.y()));
        // Skips a marker whose whole square lies outside the frame.
        if (px < left - half || px > right + half || py < top - half || py > bottom + half)
            continue;
        // A marker wholly inside needs no test per pixel; one that crosses the frame's edge is cut
        // pixel by pixel.
        const bool inside =
            px - half >= left && px + half <= right && py - half >= top && py + half <= bottom;
        for (const QPoint& o : offsets) {
            const int qx = px + o.x(), qy = py + o.y();
            if (inside || (qx >= left && qx <= right && qy >= top && qy <= bottom))
                reinterpret_cast<QRgb*>(bits + qy * stride)[qx] = rgb;
        }
    }
}

void Graph_Picture::Error_Bars(const float* x, const float* low, const float* high, int n,
                               int colour) {
    // Each bar is an ordinary segment, so the bars turn up among the recorded segments and are
    // clipped to the frame.
    for (int i = 0; i < n; ++i) Segment(x[i], low[i], x[i], high[i], colour, 1);
}

void Graph_Picture::Segment(double x1, double y1, double x2, double y2, int colour, int width) {
    impl_->record.segments.push_back({x1, y1, x2, y2, colour});
    impl_->segment(impl_->data_fraction(x1, y1), impl_->data_fraction(x2, y2), colour, width, true);
    QPainter p(&impl_->image);
    p.setClipRect(impl_->frame());
    p.setPen(QPen(colour_of(colour), std::max(width, 1)));
    p.drawLine(impl_->data(x1, y1), impl_->data(x2, y2));
}

void Graph_Picture::X_Scale(const Text_Look& look) {
    const Impl& m = *impl_;
    const std::vector<double> t = ticks_of(m.xmin, m.xmax);
    impl_->record.x_ticks = t;
    // Tick length as a share of the height: 9.6 units in a picture of 800.
    const double tick = 0.012 * m.uy;
    for (double v : t) {
        const double ux = (m.ax1 + (v - m.xmin) / (m.xmax - m.xmin) * (m.ax2 - m.ax1)) * m.ux;
        // Ticks point into the frame, up from its bottom edge and down from its top edge.
        Units_Line(ux, m.ay1 * m.uy, ux, m.ay1 * m.uy + tick, look.colour, 1);
        Units_Line(ux, m.ay2 * m.uy, ux, m.ay2 * m.uy - tick, look.colour, 1);
        QString s = QString::number(v, 'g', 6);
        Text_Look l = look;
        l.justify = 'C';
        const std::string text = s.toStdString();
        // Centred under the tick, below the frame by 2.5 times the character width taken as a
        // share of the height: size 12 in 800 units gives 24.
        Text(text, ux, m.ay1 * m.uy - 2.5 * look.size / 1000.0 * m.uy, l);
        // Text has just recorded the number; taking it out again leaves the texts to those the
        // program wrote itself, while the ticks are reported as values.
        impl_->record.texts.pop_back();
    }
}

void Graph_Picture::Y_Scale(const Text_Look& look) {
    const Impl& m = *impl_;
    const std::vector<double> t = ticks_of(m.ymin, m.ymax);
    impl_->record.y_ticks = t;
    const double tick = 0.008 * m.ux;
    for (double v : t) {
        const double uy = Units_Y_Of(v);
        Units_Line(m.ax1 * m.ux, uy, m.ax1 * m.ux + tick, uy, look.colour, 1);
        Units_Line(m.ax2 * m.ux, uy, m.ax2 * m.ux - tick, uy, look.colour, 1);
        Text_Look l = look;
        l.justify = 'R';
        // Right-justified and ending one hundredth of the width left of the frame, so numbers of
        // different length line up at their last digit.
        Text(QString::number(v, 'g', 6).toStdString(), m.ax1 * m.ux - 0.01 * m.ux, uy, l);
        impl_->record.texts.pop_back();
    }
}

double Graph_Picture::Units_Y_Of(double y) const {
    const Impl& m = *impl_;
    return (m.ay1 + (y - m.ymin) / (m.ymax - m.ymin) * (m.ay2 - m.ay1)) * m.uy;
}

void Graph_Picture::Fill_Polygon(const double* x, const double* y, int n, int fill, int edge) {
    if (n < 3) return;
    {
        Drawn_Shape& d = impl_->add(Shape_Kind::Polygon, fill);
        for (int i = 0; i < n; ++i) d.fpoints.push_back(impl_->units_fraction(x[i], y[i]));
        d.filled = true;
        // Negative edges are all stored as -1, because the shape painter reads -2 as a polygon
        // drawn with its own pen.
        d.edge = edge < 0 ? -1 : edge;
    }
    QPolygonF poly;
    for (int i = 0; i < n; ++i) poly << impl_->units(x[i], y[i]);
    QPainter p(&impl_->image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(colour_of(fill));
    p.setPen(edge < 0 ? QPen(Qt::NoPen) : QPen(colour_of(edge), 1));
    p.drawPolygon(poly);
}

void Graph_Picture::Put_Cells(double x1, double y1, double x2, double y2, int nx, int ny,
                              const int* colours) {
    if (nx < 1 || ny < 1) return;
    {
        const auto a = impl_->units_fraction(x1, y1), b = impl_->units_fraction(x2, y2);
        Drawn_Shape& d = impl_->add(Shape_Kind::Cells, 0);
        d.fx1 = std::min(a[0], b[0]), d.fx2 = std::max(a[0], b[0]);
        d.fy1 = std::min(a[1], b[1]), d.fy2 = std::max(a[1], b[1]);
        d.nx = nx, d.ny = ny;
        // Copies the cells, so the caller's array has to hold nx * ny colours during this call and
        // may go afterwards.
        d.cells.assign(colours,
                       colours + static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
    }
    QImage cells(nx, ny, QImage::Format_RGB32);
    for (int j = 0; j < ny; ++j) {
        auto* row = reinterpret_cast<QRgb*>(cells.scanLine(ny - 1 - j));
        for (int i = 0; i < nx; ++i) {
            const int c = colours[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) +
                                  static_cast<std::size_t>(i)];
            row[i] = qRgb(c & 255, (c >> 8) & 255, (c >> 16) & 255);
        }
    }
    QPainter p(&impl_->image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Stretches the small image of one pixel per cell over the rectangle. Smoothing is off so that
    // neighbouring cells keep a hard border.
    p.drawImage(QRectF(impl_->units(x1, y2), impl_->units(x2, y1)).normalized(), cells);
}

void Graph_Picture::Data_To_Units(double x, double y, double& ux, double& uy) const {
    const Impl& m = *impl_;
    ux = (m.ax1 + (x - m.xmin) / (m.xmax - m.xmin) * (m.ax2 - m.ax1)) * m.ux;
    uy = (m.ay1 + (y - m.ymin) / (m.ymax - m.ymin) * (m.ay2 - m.ay1)) * m.uy;
}

double Graph_Picture::Units_Width() const { return impl_->ux; }
double Graph_Picture::Units_Height() const { return impl_->uy; }

void Graph_Picture::Copy_From(const Graph_Picture& other) {
    // Copies the whole state, frame and data units included. The image's pixels are shared until
    // one of the two pictures draws again, when Qt separates them.
    if (this != &other) *impl_ = *other.impl_;
}

const QImage& Graph_Picture::Image() const { return impl_->image; }

const Drawn_Picture& Graph_Picture::Record() const { return impl_->record; }

const std::vector<Drawn_Shape>& Graph_Picture::Shapes() const {
    return impl_->shapes;
}

int Graph_Picture::Background() const {
    return impl_->background;
}

void Show_Graph_Picture(const Graph_Picture& picture) {
    Put_Drawing_Pane_Image(picture.Image());
}

}  // namespace winkit
