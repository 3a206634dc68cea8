#include "winkit_graphics.h"

#include "winkit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace winkit {

namespace {

QColor colour_of(int c) {
    return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255);
}

int rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

}  // namespace

Graphics_Surface::Graphics_Surface(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {}

void Graphics_Surface::Resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void Graphics_Surface::Fill_Surface(int colour) {
    record_.clear();
    Drawn_Shape s;
    s.kind = Shape_Kind::Fill;
    s.colour = colour;
    s.filled = true;
    s.fx1 = 0, s.fy1 = 0, s.fx2 = 1, s.fy2 = 1;
    record_.push_back(s);
}

void Graphics_Surface::Set_Area(double x1, double y1, double x2, double y2) {
    area_ = {x1, y1, x2, y2};
}

void Graphics_Surface::Set_Units(double left, double bottom, double right, double top) {
    units_ = {left, bottom, right, top};
}

void Graphics_Surface::Clear_Area() {
    const bool whole = area_[0] <= 0 && area_[1] <= 0 && area_[2] >= 1 && area_[3] >= 1;
    if (whole) record_.clear();
    Drawn_Shape s;
    s.kind = Shape_Kind::Fill;
    s.colour = background_;
    s.filled = true;
    s.fx1 = area_[0], s.fy1 = area_[1], s.fx2 = area_[2], s.fy2 = area_[3];
    record_.push_back(s);
}

void Graphics_Surface::Set_Colour_Name(std::string_view name) {
    std::string n(name);
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Named {
        const char* name;
        int colour;
    };
    static const Named names[] = {
        {"white", rgb(255, 255, 255)}, {"black", 0},           {"red", rgb(255, 0, 0)},
        {"green", rgb(0, 255, 0)},     {"blue", rgb(0, 0, 255)}, {"yellow", rgb(255, 255, 0)},
        {"cyan", rgb(0, 255, 255)},    {"magenta", rgb(255, 0, 255)}};
    for (const Named& c : names)
        if (n == c.name) colour_ = c.colour;
}

void Graphics_Surface::to_fraction(double x, double y, double& fx, double& fy) const {
    const double du = units_[2] - units_[0], dv = units_[3] - units_[1];
    const double ux = du != 0 ? (x - units_[0]) / du : 0.0;
    const double uy = dv != 0 ? (y - units_[1]) / dv : 0.0;
    fx = area_[0] + ux * (area_[2] - area_[0]);
    fy = area_[1] + uy * (area_[3] - area_[1]);
}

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
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    to_fraction(x1, y1, s.fx1, s.fy1);
    to_fraction(x2, y2, s.fx2, s.fy2);
    record_.push_back(s);
}

void Graphics_Surface::Polygon(const std::vector<std::array<double, 2>>& corners) {
    if (corners.empty()) return;
    Drawn_Shape s = start(Shape_Kind::Polygon);
    s.points = corners;
    s.fpoints.resize(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
        to_fraction(corners[i][0], corners[i][1], s.fpoints[i][0], s.fpoints[i][1]);
    s.x1 = corners[0][0], s.y1 = corners[0][1], s.fx1 = s.fpoints[0][0], s.fy1 = s.fpoints[0][1];
    record_.push_back(s);
}

void Graphics_Surface::Rectangle(double x1, double y1, double x2, double y2) {
    Drawn_Shape s = start(Shape_Kind::Fill);
    s.filled = true;
    s.x1 = std::min(x1, x2), s.y1 = std::min(y1, y2);
    s.x2 = std::max(x1, x2), s.y2 = std::max(y1, y2);
    double fa = 0, fb = 0, fc = 0, fd = 0;
    to_fraction(x1, y1, fa, fb);
    to_fraction(x2, y2, fc, fd);
    s.fx1 = std::min(fa, fc), s.fx2 = std::max(fa, fc);
    s.fy1 = std::min(fb, fd), s.fy2 = std::max(fb, fd);
    record_.push_back(s);
}

void Graphics_Surface::Circle(double x, double y, double radius) {
    Drawn_Shape s = start(Shape_Kind::Circle);
    s.x1 = x, s.y1 = y, s.radius = radius;
    to_fraction(x, y, s.fx1, s.fy1);
    const double du = units_[2] - units_[0];
    s.fradius = du != 0 ? std::abs(radius / du) * (area_[2] - area_[0]) : 0.0;
    record_.push_back(s);
}

void Graphics_Surface::Marker(double x, double y) {
    Drawn_Shape s = start(Shape_Kind::Marker);
    s.x1 = x, s.y1 = y;
    to_fraction(x, y, s.fx1, s.fy1);
    record_.push_back(s);
}

void Graphics_Surface::Arrow(double x1, double y1, double x2, double y2, double head) {
    Drawn_Shape s = start(Shape_Kind::Arrow);
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    to_fraction(x1, y1, s.fx1, s.fy1);
    to_fraction(x2, y2, s.fx2, s.fy2);
    const double du = units_[2] - units_[0];
    s.head = du != 0 ? std::abs(head / du) * (area_[2] - area_[0]) : 0.0;
    record_.push_back(s);
}

void Graphics_Surface::Set_Font(int family, int style, double width, double height) {
    font_family_ = family;
    font_style_ = style;
    if (width > 0) char_width_ = width;
    if (height > 0) char_height_ = height;
}

void Graphics_Surface::Text(double x, double y, std::string_view text) {
    Drawn_Shape s = start(Shape_Kind::Text);
    s.x1 = x, s.y1 = y;
    to_fraction(x, y, s.fx1, s.fy1);
    s.text = std::string(text);
    s.alignment = alignment_;
    s.font_family = font_family_;
    s.font_style = font_style_;
    s.char_width = char_width_ * (area_[2] - area_[0]);
    s.char_height = char_height_ * (area_[3] - area_[1]);
    record_.push_back(s);
}

QImage Graphics_Surface::Picture() const {
    return Picture(width_, height_);
}

QImage Graphics_Surface::Picture(int width, int height) const {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    Paint_Record(record_, background_, image);
    return image;
}

void Graphics_Surface::Show_In_Drawing_Pane() const {
    Put_Drawing_Pane_Image(Picture());
}

bool Graphics_Surface::Save_Picture(const std::string& path) const {
    return Picture().save(QString::fromStdString(path));
}

void Paint_Record(const std::vector<Drawn_Shape>& record, int background, QImage& image) {
    image.fill(colour_of(background));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = image.width(), h = image.height();
    auto at = [&](double fx, double fy) { return QPointF(fx * w, (1.0 - fy) * h); };
    // Pen and brush change only with the colour or the fill, which long runs of shapes share.
    int last_colour = -1, last_filled = -1, last_width = 1, last_type = Line_Solid;
    QColor c;
    std::map<std::pair<int, int>, QImage> dots;
    for (const Drawn_Shape& s : record) {
        if (s.colour != last_colour || int(s.filled) != last_filled ||
            s.line_width != last_width || s.line_type != last_type) {
            c = colour_of(s.colour);
            QPen pen(c, s.line_width);
            static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::SolidLine, Qt::DotLine,
                                                  Qt::DashLine, Qt::DashDotLine};
            pen.setStyle(styles[std::clamp(s.line_type, 1, 4)]);
            p.setPen(pen);
            p.setBrush(s.filled ? QBrush(c) : Qt::NoBrush);
            last_colour = s.colour, last_filled = int(s.filled);
            last_width = s.line_width, last_type = s.line_type;
        }
        switch (s.kind) {
            case Shape_Kind::Fill:
                p.fillRect(QRectF(at(s.fx1, s.fy2), at(s.fx2, s.fy1)), c);
                break;
            case Shape_Kind::Line:
                p.drawLine(at(s.fx1, s.fy1), at(s.fx2, s.fy2));
                break;
            case Shape_Kind::Circle: {
                const double r = std::max(s.fradius * w, 1.5);
                if (s.filled && r <= 4.0) {
                    // A dot is painted once per colour and size and then copied, which costs a
                    // fraction of painting it where thousands are drawn (a picture in space).
                    const auto key = std::make_pair(s.colour, static_cast<int>(std::lround(r * 4)));
                    auto dot = dots.find(key);
                    if (dot == dots.end()) {
                        const int size = static_cast<int>(std::ceil(2 * r + 2)) | 1;
                        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
                        image.fill(Qt::transparent);
                        QPainter d(&image);
                        d.setRenderHint(QPainter::Antialiasing, true);
                        d.setPen(QPen(c, 1.0));
                        d.setBrush(QBrush(c));
                        d.drawEllipse(QPointF(size / 2.0, size / 2.0), r, r);
                        dot = dots.emplace(key, image).first;
                    }
                    const QPointF o = at(s.fx1, s.fy1);
                    const double half = dot->second.width() / 2.0;
                    p.drawImage(QPoint(static_cast<int>(std::lround(o.x() - half)),
                                       static_cast<int>(std::lround(o.y() - half))),
                                dot->second);
                    break;
                }
                p.drawEllipse(at(s.fx1, s.fy1), r, r);
                break;
            }
            case Shape_Kind::Polygon: {
                QPolygonF corners;
                for (const auto& f : s.fpoints) corners << at(f[0], f[1]);
                p.drawPolygon(corners);
                break;
            }
            case Shape_Kind::Marker: {
                const QPointF o = at(s.fx1, s.fy1);
                p.drawLine(o - QPointF(4, 0), o + QPointF(4, 0));
                p.drawLine(o - QPointF(0, 4), o + QPointF(0, 4));
                break;
            }
            case Shape_Kind::Arrow: {
                const QPointF a = at(s.fx1, s.fy1), b = at(s.fx2, s.fy2);
                p.drawLine(a, b);
                const QPointF d = b - a;
                const double len = std::hypot(d.x(), d.y());
                if (len <= 0) break;
                const QPointF u = d / len, n(-u.y(), u.x());
                const double size = std::max(s.head * w, 3.0);
                QPolygonF head;
                head << b << b - u * size + n * size * 0.4 << b - u * size - n * size * 0.4;
                p.setBrush(QBrush(c));
                p.drawPolygon(head);
                last_filled = -1;
                break;
            }
            case Shape_Kind::Text: {
                QFont font(s.font_family == 101   ? "Monospace"
                           : s.font_family == 103 ? "Serif"
                                                  : "Sans");
                font.setStyleHint(s.font_family == 101   ? QFont::TypeWriter
                                  : s.font_family == 103 ? QFont::Serif
                                                         : QFont::SansSerif);
                font.setPixelSize(std::max(1, static_cast<int>(std::lround(s.char_height * h))));
                font.setBold(s.font_style == 1 || s.font_style == 3);
                font.setItalic(s.font_style == 2 || s.font_style == 3);
                const QString text = QString::fromStdString(s.text);
                // A text wider than the picture is set smaller, so that it stays whole.
                double tw = QFontMetricsF(font).horizontalAdvance(text);
                if (tw > 0.98 * w && font.pixelSize() > 1) {
                    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * 0.98 * w / tw)));
                    tw = QFontMetricsF(font).horizontalAdvance(text);
                }
                p.setFont(font);
                QPointF o = at(s.fx1, s.fy1);
                if (s.alignment == Align_Centre) o.rx() -= tw / 2;
                if (s.alignment == Align_Right) o.rx() -= tw;
                p.drawText(o, text);
                break;
            }
        }
    }
}

}  // namespace winkit
