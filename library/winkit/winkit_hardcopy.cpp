/*
 * Writes a surface's picture, with a signature text added, as a bitmap, PostScript, SVG, DXF or
 * CGM file. The bitmap starts from the painted picture and PostScript and SVG from the shape
 * record, while DXF and CGM take the plot record, turned into lines and texts in drawing units.
 * The signature's point is in drawing units from the bottom left and its height is a fraction of
 * the picture's height. Output goes to a temporary file that takes the final name only once
 * writing has succeeded.
 */
#include "winkit_hardcopy.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "winkit_access.h"
#include "winkit_postscript.h"

namespace winkit {

namespace {

std::string lower_extension(const std::string& path) {
    // "plots/A.BMP" gives ".bmp" and a name without an extension gives an empty string. The cast
    // to unsigned char matters because tolower is undefined for negative values.
    std::string e = std::filesystem::path(path).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The picture with the signature painted in: the bitmap output.
QImage signed_image(const Graphics_Surface& picture, const Hard_Copy_Text& s) {
    // Painted_At returns a reference to a picture the surface keeps, so the signature must go on a
    // deep copy or it would show up in later uses of that picture.
    QImage image = picture.Painted_At(picture.Width(), picture.Height()).image.copy();
    QPainter p(&image);
    QFont f("Courier");
    f.setStyleHint(QFont::TypeWriter);
    // A height of 0.015 on an image of 800 rows gives 12 pixels; Qt needs a pixel size above zero,
    // hence the minimum of 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(s.height * image.height()))));
    p.setFont(f);
    p.setPen(QColor(s.colour & 255, (s.colour >> 8) & 255, (s.colour >> 16) & 255));
    const QString t = QString::fromStdString(s.text);
    const double w = QFontMetricsF(f).horizontalAdvance(t);
    // drawText takes the left end of the baseline, so the text's width is subtracted to make it
    // end at the signature's point. Image rows count from the top and drawing units from the
    // bottom, so y is flipped.
    const double x = s.x / picture.Units_Width() * image.width() - w;
    const double y = (1.0 - s.y / picture.Units_Height()) * image.height();
    p.drawText(QPointF(x, y), t);
    return image;
}

// The picture's shapes with the signature, right-aligned at its point, for the vector files.
std::vector<Drawn_Shape> signed_shapes(const Graphics_Surface& picture, const Hard_Copy_Text& s) {
    // Works on a copy, so the surface's own record stays unsigned. No flip of y is needed here
    // because shape fractions also start at the bottom left.
    std::vector<Drawn_Shape> shapes = picture.Record();
    Drawn_Shape t;
    t.kind = Shape_Kind::Text;
    t.colour = s.colour;
    t.text = s.text;
    t.fx1 = s.x / picture.Units_Width();
    t.fy1 = s.y / picture.Units_Height();
    t.alignment = Align_Right;
    t.font_family = 101;
    t.char_height = s.height;
    shapes.push_back(std::move(t));
    return shapes;
}

bool write_postscript(const Graphics_Surface& picture, const Hard_Copy_Text& s, std::ostream& o) {
    o << PostScript_Text(signed_shapes(picture, s), picture.Background(), picture.Width(),
                         picture.Height());
    // False once any write has failed; data still in the buffer is checked by the flush in
    // Write_Hard_Copy.
    return static_cast<bool>(o);
}

bool write_svg(const Graphics_Surface& picture, const Hard_Copy_Text& s, std::ostream& o) {
    o << SVG_Text(signed_shapes(picture, s), picture.Background(), picture.Width(),
                  picture.Height());
    return static_cast<bool>(o);
}

// Lines and texts of the record in drawing units, for the two vector formats.
struct Vector_Record {
    std::vector<std::vector<std::array<double, 2>>> lines;
    // Entry k is the colour of lines[k], so the two vectors must grow together.
    std::vector<int> line_colours;
    std::vector<Hard_Copy_Text> texts;
};

Vector_Record vectors_of(const Graphics_Surface& picture, const Hard_Copy_Text& s) {
    Vector_Record v;
    // Only the plot record is read here, and its data values are converted with the data units in
    // force at the time of the call.
    const Drawn_Picture& r = picture.Plot_Record();
    for (const Drawn_Curve& c : r.curves) {
        std::vector<std::array<double, 2>> pts;
        for (std::size_t k = 0; k < c.x.size() && k < c.y.size(); ++k) {
            double ux, uy;
            picture.Data_To_Units(c.x[k], c.y[k], ux, uy);
            pts.push_back({ux, uy});
        }
        // A line needs two points; a shorter curve is dropped together with its colour, which
        // keeps the indices in step.
        if (pts.size() >= 2) {
            v.lines.push_back(std::move(pts));
            v.line_colours.push_back(c.colour);
        }
    }
    for (const Drawn_Segment& g : r.segments) {
        double x1, y1, x2, y2;
        picture.Data_To_Units(g.x1, g.y1, x1, y1);
        picture.Data_To_Units(g.x2, g.y2, x2, y2);
        v.lines.push_back({{x1, y1}, {x2, y2}});
        v.line_colours.push_back(g.colour);
    }
    // Recorded texts carry no size, so each gets 0.015 of the picture's height; the signature
    // keeps its own.
    for (const Drawn_Text& t : r.texts) v.texts.push_back({t.text, t.x, t.y, t.colour, 0.015});
    v.texts.push_back(s);
    return v;
}

// The nearest of the classic drawing program's colour numbers 1 to 7.
int dxf_colour(int c) {
    // Row k holds colour number k + 1. The smallest squared distance wins and a tie keeps the
    // lower number: white is 65025 away from yellow, cyan and magenta alike and becomes 2.
    const int table[7][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
                             {0, 0, 255}, {255, 0, 255}, {0, 0, 0}};
    int best = 7;
    long d0 = -1;
    for (int k = 0; k < 7; ++k) {
        const long dr = (c & 255) - table[k][0], dg = ((c >> 8) & 255) - table[k][1],
                   db = ((c >> 16) & 255) - table[k][2];
        const long d = dr * dr + dg * dg + db * db;
        if (d0 < 0 || d < d0) {
            d0 = d;
            best = k + 1;
        }
    }
    return best;
}

bool write_dxf(const Graphics_Surface& picture, const Hard_Copy_Text& s, std::ostream& o) {
    const Vector_Record v = vectors_of(picture, s);
    // DXF is pairs of lines, a group code and then its value, so every string below must keep that
    // alternation.
    o << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    char line[160];
    for (std::size_t k = 0; k < v.lines.size(); ++k) {
        const int c = dxf_colour(v.line_colours[k]);
        const auto& pts = v.lines[k];
        if (pts.size() == 2) {
            std::snprintf(line, sizeof line,
                          "0\nLINE\n8\n0\n62\n%d\n10\n%.4f\n20\n%.4f\n30\n0.0\n11\n%.4f\n21\n%.4f\n31\n0.0\n",
                          c, pts[0][0], pts[0][1], pts[1][0], pts[1][1]);
            o << line;
            continue;
        }
        // The pair 66, 1 announces that vertices follow; they run until the SEQEND written after
        // the loop.
        std::snprintf(line, sizeof line, "0\nPOLYLINE\n8\n0\n62\n%d\n66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n", c);
        o << line;
        for (const auto& p : pts) {
            std::snprintf(line, sizeof line, "0\nVERTEX\n8\n0\n10\n%.4f\n20\n%.4f\n30\n0.0\n", p[0], p[1]);
            o << line;
        }
        o << "0\nSEQEND\n8\n0\n";
    }
    for (const Hard_Copy_Text& t : v.texts) {
        std::string text = t.text;
        // A line break inside the text would end its value early and make the rest read as a group
        // code.
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::snprintf(line, sizeof line, "0\nTEXT\n8\n0\n62\n%d\n10\n%.4f\n20\n%.4f\n30\n0.0\n40\n%.4f\n1\n",
                      dxf_colour(t.colour), t.x, t.y, t.height * picture.Units_Height());
        // The text is streamed separately, so its length is not bounded by the buffer.
        o << line << text << '\n';
    }
    o << "0\nENDSEC\n0\nEOF\n";
    return static_cast<bool>(o);
}

// Binary CGM: each element a 16-bit header (class, element, parameter length; 31 and a
// 16-bit length for long ones), its parameters padded to an even length.
class Cgm {
  public:
    explicit Cgm(std::ostream& o) : o_(o) {}
    void element(int cls, int id, const std::string& p) {
        // Class sits in the top 4 bits, element in the next 7 and length in the low 5: a polyline
        // (4, 1) of two points has 8 bytes and the header 0x4028. The length leaves out the
        // padding byte.
        const std::size_t n = p.size();
        if (n < 31) {
            word(static_cast<unsigned>((cls << 12) | (id << 5) | static_cast<int>(n)));
        } else {
            word(static_cast<unsigned>((cls << 12) | (id << 5) | 31));
            // The top bit of this word is a continuation flag in CGM, so parameters must stay
            // within 32767 bytes.
            word(static_cast<unsigned>(n));
        }
        o_.write(p.data(), static_cast<std::streamsize>(n));
        if (n % 2) o_.put('\0');
    }
    static std::string int16(int v) {
        // High byte first, whatever the machine's own order: 1200 becomes the bytes 4 and 176.
        // Values out of range are held at the limits instead of wrapping round.
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
        return {static_cast<char>(u >> 8), static_cast<char>(u & 255)};
    }
    static std::string text(const std::string& t) {
        // The length goes in a single byte, and 255 there would announce a long string, so the
        // text is cut at 254 bytes.
        const std::string s = t.substr(0, 254);
        return std::string(1, static_cast<char>(s.size())) + s;
    }

  private:
    void word(unsigned w) {
        o_.put(static_cast<char>((w >> 8) & 255));
        o_.put(static_cast<char>(w & 255));
    }
    // Not owned; the stream must outlive this object.
    std::ostream& o_;
};

bool write_cgm(const Graphics_Surface& picture, const Hard_Copy_Text& s, std::ostream& o) {
    const Vector_Record v = vectors_of(picture, s);
    Cgm c(o);
    // Coordinates are whole drawing units, so 0.4 becomes 0; the extent below is rounded the same
    // way.
    auto at = [](double u) { return static_cast<int>(std::lround(u)); };
    c.element(0, 1, Cgm::text("graph"));              // BEGIN METAFILE
    c.element(1, 1, Cgm::int16(1));                   // METAFILE VERSION
    c.element(0, 3, Cgm::text("page 1"));             // BEGIN PICTURE
    c.element(2, 6, Cgm::int16(0) + Cgm::int16(0) +   // VDC EXTENT
                        Cgm::int16(at(picture.Units_Width())) + Cgm::int16(at(picture.Units_Height())));
    c.element(0, 4, "");  // BEGIN PICTURE BODY
    for (std::size_t k = 0; k < v.lines.size(); ++k) {
        const int col = v.line_colours[k];
        c.element(5, 4, std::string{static_cast<char>(col & 255), static_cast<char>((col >> 8) & 255),
                                    static_cast<char>((col >> 16) & 255)});  // LINE COLOUR
        const auto& pts = v.lines[k];
        // At most 8000 points an element, the next starting where the last ended.
        for (std::size_t first = 0; first + 1 < pts.size(); first += 7999) {
            // 8000 points take 32000 bytes, within the limit of a long element. Steps of 7999
            // share one point: 8001 points give 0 to 7999 and then 7999 to 8000, leaving no gap in
            // the line.
            std::string p;
            for (std::size_t j = first; j < pts.size() && j < first + 8000; ++j)
                p += Cgm::int16(at(pts[j][0])) + Cgm::int16(at(pts[j][1]));
            c.element(4, 1, p);  // POLYLINE
        }
    }
    for (const Hard_Copy_Text& t : v.texts)
        c.element(4, 4, Cgm::int16(at(t.x)) + Cgm::int16(at(t.y)) + Cgm::int16(1) + Cgm::text(t.text));
    c.element(0, 5, "");  // END PICTURE
    c.element(0, 2, "");  // END METAFILE
    return static_cast<bool>(o);
}

}  // namespace

bool Write_Hard_Copy(const Graphics_Surface& picture, const Hard_Copy_Text& signature,
                     Hard_Copy_Format format, const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    // Placed beside the target, so the rename needs no move between folders, and a failed write
    // leaves an existing file at the path as it was.
    const std::string part = path + ".part";
    bool ok = false;
    if (format == Hard_Copy_Format::Image) {
        const bool bmp = lower_extension(path) == ".bmp";
        // The format is named outright because the ".part" ending cannot tell Qt which to use; an
        // extension other than .bmp gives PNG.
        ok = signed_image(picture, signature).save(QString::fromStdString(part), bmp ? "BMP" : "PNG");
    } else {
        // Binary mode keeps the CGM bytes from being altered by line-end translation.
        std::ofstream o(part, std::ios::binary);
        if (o) {
            switch (format) {
                case Hard_Copy_Format::PostScript: ok = write_postscript(picture, signature, o); break;
                case Hard_Copy_Format::SVG: ok = write_svg(picture, signature, o); break;
                case Hard_Copy_Format::DXF: ok = write_dxf(picture, signature, o); break;
                case Hard_Copy_Format::CGM: ok = write_cgm(picture, signature, o); break;
                default: break;
            }
            // Pushes out the buffered data so that a late failure, such as a full disk, is noticed
            // before the rename.
            ok = ok && static_cast<bool>(o.flush());
        }
    }
    std::error_code ec;
    if (ok) {
        // The stream has been closed by the end of its block, which Windows needs before a file
        // can be renamed. A file already at the path is replaced.
        fs::rename(part, path, ec);
        ok = !ec;
    }
    if (!ok) {
        // The error code overload keeps a failed removal from throwing; its outcome is ignored.
        // `error` is set only on failure and otherwise left as the caller passed it.
        fs::remove(part, ec);
        error = "Cannot write the file " + path;
    }
    return ok;
}

}  // namespace winkit
