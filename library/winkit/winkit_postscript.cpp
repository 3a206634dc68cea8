/*
 * Turns a surface's record of drawn shapes into PostScript or SVG text and writes that text to a
 * file. Coordinates in the record are fractions of the picture from its bottom left corner; each
 * writer scales them with its own X and Y, and SVG's Y is flipped because SVG counts downwards.
 * Both writers go through the record in order, since later shapes cover earlier ones, and wrap a
 * shape in a clip when its clip is smaller than the picture. The text is complete in memory before
 * the file is replaced.
 */
#include "winkit_postscript.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "numerics/runtime_units.h"

namespace winkit {

namespace {

struct Rgb {
    double r, g, b;
};

// The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128/255 = 0.502 and
// blue 1.
Rgb rgb_of(int c) {
    return {(c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0};
}

std::string hex_of(int c) {
    // Exactly enough for "#", six digits and the terminator; the masks keep each part to two
    // digits. 0xFF8000 becomes "#0080ff".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 255, (c >> 8) & 255, (c >> 16) & 255);
    return text;
}

// The clip holds left, bottom, right and top. One that covers the unit square cuts nothing off, so
// the writers leave it out.
bool whole(const std::array<double, 4>& clip) {
    return clip[0] <= 0 && clip[1] <= 0 && clip[2] >= 1 && clip[3] >= 1;
}

std::string ps_font(const Drawn_Shape& s) {
    // Style 1 is bold, 2 italic and 3 both. Family 101 with style 3 gives "/Courier-BoldOblique".
    const bool bold = s.font_style == 1 || s.font_style == 3;
    const bool italic = s.font_style == 2 || s.font_style == 3;
    // Returned before the styles are looked at, so bold and italic have no effect on this family.
    if (s.font_family == 104) return "/Symbol";
    std::string base = s.font_family == 101 ? "Courier" : s.font_family == 103 ? "Times" : "Helvetica";
    // Times needs names of its own: its plain face is called Roman and its slanted ones Italic,
    // where the other two families say Oblique.
    if (base == "Times") {
        if (bold && italic) return "/Times-BoldItalic";
        if (bold) return "/Times-Bold";
        if (italic) return "/Times-Italic";
        return "/Times-Roman";
    }
    if (bold && italic) return "/" + base + "-BoldOblique";
    if (bold) return "/" + base + "-Bold";
    if (italic) return "/" + base + "-Oblique";
    return "/" + base;
}

// Through the run time's writer: a file that cannot be written completely is left as it was.
bool write_whole(const std::string& path, const std::string& content, std::string& message) {
    if (quarnel::runtime::Replace_File(path, content) == quarnel::runtime::IO_OK) return true;
    // The message is set only on failure and not cleared on success, so callers must go by the
    // return value.
    message = "The file " + path + " could not be written";
    return false;
}

// Dash patterns of the line types, in points (PostScript) and pixels (SVG).
std::string ps_dash(int type) {
    // The numbers are lengths drawn and skipped in turn: [4 2 1 2] draws 4, skips 2, draws 1,
    // skips 2 and starts again. The empty array is a solid line, which unknown types get as well.
    switch (type) {
        case Line_Dots: return "[1 2]";
        case Line_Dashes: return "[4 2]";
        case Line_Dot_Dash: return "[4 2 1 2]";
        case Line_Dot_Dot_Dash:
            return "[4 2 1 2 1 2]";
        default: return "[]";
    }
}

std::string svg_dash(int type) {
    switch (type) {
        case Line_Dots: return "1 3";
        case Line_Dashes: return "6 3";
        case Line_Dot_Dash: return "6 3 1 3";
        case Line_Dot_Dot_Dash:
            return "6 3 1 3 1 3";
        default: return "none";
    }
}

// The cells of a raster as a PNG (the one thing of a picture that is not a vector).
QByteArray cells_png(const Drawn_Shape& s) {
    // Needs positive nx and ny and enough cells; SVG_Text checks this with has_cells before
    // calling.
    QImage cells(s.nx, s.ny, QImage::Format_RGB32);
    for (int j = 0; j < s.ny; ++j)
        for (int i = 0; i < s.nx; ++i) {
            const int k = s.cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(s.nx) +
                                  static_cast<std::size_t>(i)];
            // Row 0 of the cells is the bottom one but row 0 of a QImage is the top, so the rows
            // are turned over: with ny = 3, j = 0 goes to y = 2.
            cells.setPixel(i, s.ny - 1 - j, qRgb(k & 255, (k >> 8) & 255, (k >> 16) & 255));
        }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cells.save(&buffer, "PNG");
    return png;
}

// Both writers ask this before they index the cells. The product is formed in size_t so that a
// large raster does not overflow int; surplus cells are ignored.
bool has_cells(const Drawn_Shape& s) {
    return s.nx > 0 && s.ny > 0 &&
           s.cells.size() >= static_cast<std::size_t>(s.nx) * static_cast<std::size_t>(s.ny);
}

// Marker procedures of the PostScript prolog: each takes x y; R is the half size.
const char* const Marker_Procedures =
    "/M1 { 0.4 sub exch 0.4 sub exch 0.8 0.8 rectfill } bind def\n"
    "/M2 { newpath R 0 360 arc stroke } bind def\n"
    "/M3 { R sub exch R sub exch R 2 mul dup rectstroke } bind def\n"
    "/M4 { newpath moveto 0 R rmoveto R R -2 mul rlineto R -2 mul 0 rlineto closepath stroke }"
    " bind def\n"
    "/M5 { newpath moveto 0 R rmoveto R R neg rlineto R neg R neg rlineto R neg R rlineto"
    " closepath stroke } bind def\n"
    "/M6 { newpath 2 copy moveto R neg R neg rmoveto R 2 mul dup rlineto moveto R neg R rmoveto"
    " R 2 mul R -2 mul rlineto stroke } bind def\n"
    "/M7 { newpath 2 copy moveto R neg 0 rmoveto R 2 mul 0 rlineto moveto 0 R neg rmoveto"
    " 0 R 2 mul rlineto stroke } bind def\n"
    "/M8 { 2 copy M6 M7 } bind def\n"
    // A font with the ISO Latin-1 encoding, so that the signs of the texts print as they read.
    "/L1 { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall"
    " /Encoding ISOLatin1Encoding def currentdict end /Latin1Font exch definefont } bind def\n";

// The SVG path of a marker symbol of half size r at (x, y).
void svg_marker(std::ostringstream& d, int symbol, double x, double y, double r) {
    // Capital path letters take absolute positions and small ones offsets. y grows downwards here,
    // so y - r is the upper edge.
    switch (symbol) {
        case Marker_Circle:
            // Two half circles, because an SVG arc that ends where it starts draws nothing. With r
            // = 2 at x = 10 the path runs from 8 to 12 and back to 8.
            d << 'M' << x - r << ' ' << y << 'a' << r << ' ' << r << " 0 1 0 " << 2 * r << " 0a"
              << r << ' ' << r << " 0 1 0 " << -2 * r << " 0";
            break;
        case Marker_Square:
            d << 'M' << x - r << ' ' << y - r << 'h' << 2 * r << 'v' << 2 * r << 'h' << -2 * r
              << 'z';
            break;
        case Marker_Triangle:
            d << 'M' << x << ' ' << y - r << 'L' << x + r << ' ' << y + r << 'L' << x - r << ' '
              << y + r << 'z';
            break;
        case Marker_Diamond:
            d << 'M' << x << ' ' << y - r << 'L' << x + r << ' ' << y << 'L' << x << ' ' << y + r
              << 'L' << x - r << ' ' << y << 'z';
            break;
        case Marker_Cross:
        case Marker_Star:
            d << 'M' << x - r << ' ' << y - r << 'L' << x + r << ' ' << y + r << 'M' << x - r << ' '
              << y + r << 'L' << x + r << ' ' << y - r;
            // A star is the cross plus the upright plus sign, so only the cross stops here and the
            // star falls through.
            if (symbol == Marker_Cross) break;
            [[fallthrough]];
        case Marker_Plus:
            d << 'M' << x - r << ' ' << y << 'h' << 2 * r << 'M' << x << ' ' << y - r << 'v'
              << 2 * r;
            break;
        default:
            // Other symbols, unknown ones included, become a dash one unit long centred on the
            // point.
            d << 'M' << x - 0.5 << ' ' << y << 'h' << 1;
    }
}

}  // namespace

std::string PostScript_String(const std::string& text) {
    // UTF-8 in, ISO Latin-1 out (the encoding the texts' fonts get); a sign beyond it prints
    // as "?".
    std::string out = "(";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned code = static_cast<unsigned char>(text[i]);
        if (code >= 0x80) {
            // The lead byte of a UTF-8 sequence tells how many bytes follow. A stray continuation
            // byte gets 0 here, ends up below 0xA0 and prints as "?".
            int more = (code & 0xE0) == 0xC0   ? 1
                       : (code & 0xF0) == 0xE0 ? 2
                       : (code & 0xF8) == 0xF0 ? 3
                                               : 0;
            code = more == 1 ? code & 0x1F : more == 2 ? code & 0x0F : code & 0x07;
            // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            // Advancing i here makes one sign of output from the whole sequence, and the bound
            // stops a cut-off sequence at the end of the text.
            for (; more > 0 && i + 1 < text.size(); --more)
                code = (code << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
            // The codes 0x80 to 0x9F are control codes in Latin-1, so they are replaced too. The
            // euro sign, 0x20AC, is beyond the range and becomes "?".
            if (code > 0xFF || code < 0xA0) code = '?';
        }
        // Parentheses delimit the literal and the backslash starts an escape, so an unescaped one
        // could end the string early or change what follows.
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code >= 0x80) {
            char octal[6];
            // Always three digits, so that a digit following in the text is not read as part of
            // the code: 0xE9 becomes \351.
            std::snprintf(octal, sizeof octal, "\\%03o", code);
            out += octal;
        } else {
            out += static_cast<char>(code);
        }
    }
    return out + ")";
}

// Works byte by byte, which suits UTF-8: the bytes of longer sequences are all 0x80 or above and
// never match a case. They pass unchanged, in keeping with the encoding that SVG_Text declares.
std::string XML_Text(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::string PostScript_Text(const std::vector<Drawn_Shape>& record, int background, double w,
                            double h) {
    // A4 less margins of half an inch, turned to landscape for wide pictures.
    const double page_w = w >= h ? 806.0 : 559.0, page_h = w >= h ? 559.0 : 806.0;
    // The smaller ratio fits both sides and keeps the proportions: 800 by 600 gives min(1.0075,
    // 0.9317), a picture of about 745.3 by 559 points. Both w and h are divisors and must be above
    // zero.
    const double scale = std::min(page_w / w, page_h / h);
    const double pw = w * scale, ph = h * scale;
    std::ostringstream ps;
    ps.setf(std::ios::fixed);
    ps.precision(3);
    // The box is rounded up so that it encloses the whole picture: a width of 745.333 is given as
    // 746. R is a default that markers redefine before use.
    ps << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " << static_cast<int>(std::ceil(pw)) << ' '
       << static_cast<int>(std::ceil(ph)) << "\n%%Creator: marlinde winkit\n%%Pages: 1\n"
       << "%%EndComments\n/R 3 def\n"
       << Marker_Procedures << "1 setlinejoin 1 setlinecap\n";
    auto X = [&](double f) { return f * pw; };
    auto Y = [&](double f) { return f * ph; };
    // Changes the current colour of the PostScript graphics state, so it lasts until the next
    // change or until a grestore brings the earlier one back.
    auto colour = [&](int c) {
        const Rgb k = rgb_of(c);
        ps << k.r << ' ' << k.g << ' ' << k.b << " setrgbcolor\n";
    };
    colour(background);
    ps << "0 0 " << pw << ' ' << ph << " rectfill\n0.75 setlinewidth\n";
    for (const Drawn_Shape& s : record) {
        // A PostScript clip can only be narrowed, so it is set inside gsave and lifted by the
        // grestore after the switch. The breaks below leave only the switch, which keeps the pair
        // matched even for a shape that draws nothing.
        const bool clipped = !whole(s.clip);
        if (clipped)
            ps << "gsave " << X(s.clip[0]) << ' ' << Y(s.clip[1]) << ' ' << X(s.clip[2] - s.clip[0])
               << ' ' << Y(s.clip[3] - s.clip[1]) << " rectclip\n";
        colour(s.colour);
        // Only lines and polylines use this; their width and dashes stay inside gsave and grestore
        // so that later shapes get the defaults again.
        const bool styled = s.line_width != 1 || s.line_type != Line_Solid;
        switch (s.kind) {
            case Shape_Kind::Fill:
                ps << X(s.fx1) << ' ' << Y(s.fy1) << ' ' << X(s.fx2 - s.fx1) << ' '
                   << Y(s.fy2 - s.fy1) << " rectfill\n";
                break;
            case Shape_Kind::Line:
                if (styled) ps << "gsave " << 0.75 * s.line_width << " setlinewidth " << ps_dash(s.line_type) << " 0 setdash\n";
                ps << "newpath " << X(s.fx1) << ' ' << Y(s.fy1) << " moveto " << X(s.fx2) << ' '
                   << Y(s.fy2) << " lineto stroke\n";
                if (styled) ps << "grestore\n";
                break;
            case Shape_Kind::Polyline: {
                // Leaves before any gsave is written, so no grestore is owed.
                if (s.fpoints.size() < 2) break;
                if (styled)
                    ps << "gsave " << 0.75 * s.line_width << " setlinewidth "
                       << ps_dash(s.line_type) << " 0 setdash\n";
                // Paths of at most a thousand segments, each from where the last one ended.
                for (std::size_t first = 0; first + 1 < s.fpoints.size(); first += 1000) {
                    ps << "newpath " << X(s.fpoints[first][0]) << ' ' << Y(s.fpoints[first][1])
                       << " moveto\n";
                    for (std::size_t k = first + 1; k < s.fpoints.size() && k <= first + 1000; ++k)
                        ps << X(s.fpoints[k][0]) << ' ' << Y(s.fpoints[k][1]) << " lineto\n";
                    ps << "stroke\n";
                }
                if (styled) ps << "grestore\n";
                break;
            }
            case Shape_Kind::Points: {
                // The prolog defines M1 to M8 only, so a number outside that range is moved to the
                // nearest one instead of calling an undefined name.
                const int symbol = std::clamp(s.marker, 1, 8);
                // The marker procedures look R up when they run, so this definition must precede
                // the points. The size is a fraction of the picture's width, and at least half a
                // point.
                ps << "/R " << std::max(X(s.fsize), 0.5) << " def\n";
                for (const auto& f : s.fpoints)
                    ps << X(f[0]) << ' ' << Y(f[1]) << " M" << symbol << '\n';
                break;
            }
            case Shape_Kind::Cells: {
                if (!has_cells(s)) break;
                // The unit square is stretched over the box, and the matrix places the first row
                // at its bottom. The rows therefore go out in stored order, without the turn that
                // cells_png needs.
                ps << "gsave " << X(s.fx1) << ' ' << Y(s.fy1) << " translate " << X(s.fx2 - s.fx1)
                   << ' ' << Y(s.fy2 - s.fy1) << " scale\n"
                   << s.nx << ' ' << s.ny << " 8 [" << s.nx << " 0 0 " << s.ny
                   << " 0 0] currentfile /ASCIIHexDecode filter false 3 colorimage\n";
                static const char hex[] = "0123456789abcdef";
                std::string row;
                for (int j = 0; j < s.ny; ++j) {
                    row.clear();
                    for (int i = 0; i < s.nx; ++i) {
                        const int k =
                            s.cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(s.nx) +
                                    static_cast<std::size_t>(i)];
                        // Red, green and blue follow each other as two hex digits each: 200 gives
                        // 12 and 8, written "c8".
                        for (int v : {k & 255, (k >> 8) & 255, (k >> 16) & 255}) {
                            row += hex[v >> 4];
                            row += hex[v & 15];
                        }
                    }
                    ps << row << '\n';
                }
                // The ">" ends the hex data, which the image operator reads straight from the
                // program text; normal commands resume after it.
                ps << ">\ngrestore\n";
                break;
            }
            case Shape_Kind::Circle:
                // The radius is scaled by the width alone, so the circle stays round, and it is
                // kept to 0.3 points or more.
                ps << "newpath " << X(s.fx1) << ' ' << Y(s.fy1) << ' '
                   << std::max(X(s.fradius), 0.3) << " 0 360 arc closepath "
                   << (s.filled ? "fill" : "stroke") << "\n";
                break;
            case Shape_Kind::Polygon:
            case Shape_Kind::Shaded:
                // Shaded shapes take the same way as polygons and get the single colour of the
                // shape.
                ps << "newpath";
                for (std::size_t i = 0; i < s.fpoints.size(); ++i)
                    ps << ' ' << X(s.fpoints[i][0]) << ' ' << Y(s.fpoints[i][1])
                       << (i == 0 ? " moveto" : " lineto");
                if (s.edge >= 0) {
                    // fill uses up the path, so it runs between gsave and grestore and the outline
                    // can still stroke it. The edge colour has to come after the grestore, which
                    // would undo it; the next shape sets its own colour anyway.
                    ps << " closepath gsave fill grestore ";
                    colour(s.edge);
                    ps << "stroke\n";
                } else {
                    // An edge of -1 means filled without an outline, whatever `filled` says; other
                    // negative values leave the choice to `filled`.
                    ps << " closepath " << (s.filled || s.edge == -1 ? "fill" : "stroke") << "\n";
                }
                break;
            case Shape_Kind::Marker:
                if (s.marker > 0) {
                    ps << "/R " << std::max(X(s.fsize), 0.5) << " def " << X(s.fx1) << ' '
                       << Y(s.fy1) << " M" << std::clamp(s.marker, 1, 8) << '\n';
                    break;
                }
                // Without a symbol number the marker is a plus sign of 6 points, 3 to each side.
                ps << "newpath " << X(s.fx1) - 3 << ' ' << Y(s.fy1) << " moveto 6 0 rlineto "
                   << X(s.fx1) << ' ' << Y(s.fy1) - 3 << " moveto 0 6 rlineto stroke\n";
                break;
            case Shape_Kind::Arrow: {
                const double ax = X(s.fx1), ay = Y(s.fy1), bx = X(s.fx2), by = Y(s.fy2);
                ps << "newpath " << ax << ' ' << ay << " moveto " << bx << ' ' << by
                   << " lineto stroke\n";
                const double len = std::hypot(bx - ax, by - ay);
                // With both ends in one place there is no direction for a head, and the division
                // below would be by zero.
                if (len <= 0) break;
                const double ux = (bx - ax) / len, uy = (by - ay) / len;
                const double size = std::max(X(s.head), 2.0);
                // The head is a triangle with its tip at the end point, `size` long and 0.4 times
                // that to each side. For an arrow pointing right with size 10, the back corners
                // lie 10 to the left of the tip and 4 above and below.
                ps << "newpath " << bx << ' ' << by << " moveto "
                   << bx - ux * size - uy * size * 0.4 << ' ' << by - uy * size + ux * size * 0.4
                   << " lineto " << bx - ux * size + uy * size * 0.4 << ' '
                   << by - uy * size - ux * size * 0.4 << " lineto closepath fill\n";
                break;
            }
            case Shape_Kind::Text: {
                const double size = std::max(Y(s.char_height), 1.0);
                // Turned, shifted or underlined text gets a coordinate system of its own at its
                // start point, dropped again by the grestore at the end. The shift by `baseline`,
                // in multiples of the size, thus follows the rotation.
                const bool turned = s.angle != 0 || s.baseline != 0 || s.underline;
                // L1 from the prolog gives the font the Latin-1 encoding on which the octal codes
                // of PostScript_String rely.
                ps << ps_font(s) << " L1 " << size << " scalefont setfont ";
                if (turned)
                    ps << "gsave " << X(s.fx1) << ' ' << Y(s.fy1) << " translate " << s.angle
                       << " rotate 0 " << -s.baseline * size << " moveto ";
                else
                    ps << X(s.fx1) << ' ' << Y(s.fy1) << " moveto ";
                ps << PostScript_String(s.text);
                // The string stays on the stack while a copy is measured. A width of 40 moves the
                // start back by 20 for centred text and by 40 for right-aligned text.
                if (s.alignment == Align_Centre) ps << " dup stringwidth pop -2 div 0 rmoveto";
                if (s.alignment == Align_Right) ps << " dup stringwidth pop neg 0 rmoveto";
                // The stack work puts the width and the start point below the string. After show,
                // moveto returns to the start, and the width left over gives the length of the
                // rule, 0.12 of the size below the baseline.
                if (s.underline)
                    ps << " currentpoint 3 -1 roll dup stringwidth pop 4 1 roll show moveto 0 "
                       << -0.12 * size << " rmoveto 0 rlineto stroke";
                else
                    ps << " show";
                ps << (turned ? " grestore\n" : "\n");
                break;
            }
        }
        if (clipped) ps << "grestore\n";
    }
    ps << "showpage\n%%EOF\n";
    return ps.str();
}

std::string SVG_Text(const std::vector<Drawn_Shape>& record, int background, double w, double h) {
    std::ostringstream svg;
    svg.setf(std::ios::fixed);
    svg.precision(2);
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        << "width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << ' ' << h
        << "\">\n<rect width=\"100%\" height=\"100%\" fill=\"" << hex_of(background) << "\"/>\n";
    auto X = [&](double f) { return f * w; };
    // Flipped, so a fraction of 0.25 in a height of 400 gives 300. Rectangles thus start at their
    // upper edge, fy2, and take Y(fy1) - Y(fy2) as height.
    auto Y = [&](double f) { return (1.0 - f) * h; };
    // The clips the shapes keep to, each defined once.
    std::map<std::array<double, 4>, int> clips;
    // Clips are compared as exact numbers, so shapes with the same four values share one
    // definition. This pass uses the same condition as the drawing loop, which therefore finds a
    // number for each clip it looks up.
    for (const Drawn_Shape& s : record)
        if (!whole(s.clip) && !clips.count(s.clip)) {
            const int n = static_cast<int>(clips.size()) + 1;
            clips[s.clip] = n;
            svg << "<clipPath id=\"clip" << n << "\"><rect x=\"" << X(s.clip[0]) << "\" y=\""
                << Y(s.clip[3]) << "\" width=\"" << X(s.clip[2]) - X(s.clip[0]) << "\" height=\""
                << Y(s.clip[1]) - Y(s.clip[3]) << "\"/></clipPath>\n";
        }
    // Width 1 and a solid line are what SVG assumes, so they are written only when they differ.
    auto stroke = [&](const Drawn_Shape& s) {
        std::string a = " stroke=\"" + hex_of(s.colour) + "\"";
        if (s.line_width != 1) a += " stroke-width=\"" + std::to_string(s.line_width) + "\"";
        if (s.line_type != Line_Solid) a += " stroke-dasharray=\"" + svg_dash(s.line_type) + "\"";
        return a;
    };
    for (const Drawn_Shape& s : record) {
        const std::string c = hex_of(s.colour);
        const bool clipped = !whole(s.clip);
        // The group is closed after the switch under the same flag; the breaks in between do not
        // skip it.
        if (clipped) svg << "<g clip-path=\"url(#clip" << clips[s.clip] << ")\">\n";
        switch (s.kind) {
            case Shape_Kind::Fill:
                svg << "<rect x=\"" << X(s.fx1) << "\" y=\"" << Y(s.fy2) << "\" width=\""
                    << X(s.fx2) - X(s.fx1) << "\" height=\"" << Y(s.fy1) - Y(s.fy2)
                    << "\" fill=\"" << c << "\"/>\n";
                break;
            case Shape_Kind::Line:
                svg << "<line x1=\"" << X(s.fx1) << "\" y1=\"" << Y(s.fy1) << "\" x2=\"" << X(s.fx2)
                    << "\" y2=\"" << Y(s.fy2) << "\"" << stroke(s) << "/>\n";
                break;
            case Shape_Kind::Polyline: {
                if (s.fpoints.size() < 2) break;
                svg << "<path fill=\"none\"" << stroke(s) << " d=\"";
                for (std::size_t k = 0; k < s.fpoints.size(); ++k)
                    svg << (k == 0 ? 'M' : 'L') << X(s.fpoints[k][0]) << ' ' << Y(s.fpoints[k][1]);
                svg << "\"/>\n";
                break;
            }
            case Shape_Kind::Points: {
                if (s.fpoints.empty()) break;
                // The points share one path element, collected in a separate stream. That stream
                // does not inherit the number format of `svg`, so it is set again.
                std::ostringstream d;
                d.setf(std::ios::fixed);
                d.precision(2);
                const double r = std::max(s.fsize * w, 0.5);
                for (const auto& f : s.fpoints) svg_marker(d, s.marker, X(f[0]), Y(f[1]), r);
                svg << "<path fill=\"none\" stroke=\"" << c << "\" d=\"" << d.str() << "\"/>\n";
                break;
            }
            case Shape_Kind::Cells:
                if (!has_cells(s)) break;
                // The image is embedded as base64, so the SVG needs no second file. Without
                // preserveAspectRatio="none" a viewer would keep the proportions of the raster
                // instead of filling the box.
                svg << "<image x=\"" << X(s.fx1) << "\" y=\"" << Y(s.fy2) << "\" width=\""
                    << X(s.fx2) - X(s.fx1) << "\" height=\"" << Y(s.fy1) - Y(s.fy2)
                    << "\" preserveAspectRatio=\"none\" href=\"data:image/png;base64,"
                    << cells_png(s).toBase64().toStdString() << "\"/>\n";
                break;
            case Shape_Kind::Circle:
                svg << "<circle cx=\"" << X(s.fx1) << "\" cy=\"" << Y(s.fy1) << "\" r=\""
                    << std::max(X(s.fradius), 0.5) << "\" "
                    << (s.filled ? "fill=\"" + c + "\"" : "fill=\"none\" stroke=\"" + c + "\"")
                    << "/>\n";
                break;
            case Shape_Kind::Polygon:
            case Shape_Kind::Shaded:
                svg << "<polygon points=\"";
                for (std::size_t i = 0; i < s.fpoints.size(); ++i)
                    svg << (i ? " " : "") << X(s.fpoints[i][0]) << ',' << Y(s.fpoints[i][1]);
                svg << "\" ";
                // The same rule as in PostScript: an edge colour of 0 or more adds an outline, -1
                // fills without one, and otherwise `filled` decides.
                if (s.edge >= 0)
                    svg << "fill=\"" << c << "\" stroke=\"" << hex_of(s.edge) << "\"";
                else
                    svg << (s.filled || s.edge == -1 ? "fill=\"" + c + "\""
                                                     : "fill=\"none\" stroke=\"" + c + "\"");
                svg << "/>\n";
                break;
            case Shape_Kind::Marker: {
                std::ostringstream d;
                d.setf(std::ios::fixed);
                d.precision(2);
                // Unlike in PostScript, the symbol is not clamped here: svg_marker draws a number
                // it does not know as a short dash. Without a number the marker is a plus sign 8
                // units across.
                if (s.marker > 0)
                    svg_marker(d, s.marker, X(s.fx1), Y(s.fy1), std::max(s.fsize * w, 0.5));
                else
                    d << 'M' << X(s.fx1) - 4 << ' ' << Y(s.fy1) << "h8M" << X(s.fx1) << ' '
                      << Y(s.fy1) - 4 << "v8";
                svg << "<path d=\"" << d.str() << "\" fill=\"none\" stroke=\"" << c << "\"/>\n";
                break;
            }
            case Shape_Kind::Arrow: {
                const double ax = X(s.fx1), ay = Y(s.fy1), bx = X(s.fx2), by = Y(s.fy2);
                svg << "<line x1=\"" << ax << "\" y1=\"" << ay << "\" x2=\"" << bx << "\" y2=\""
                    << by << "\" stroke=\"" << c << "\"/>\n";
                const double len = std::hypot(bx - ax, by - ay);
                // As in PostScript, an arrow without length keeps its line but gets no head, since
                // the direction would divide by zero.
                if (len <= 0) break;
                const double ux = (bx - ax) / len, uy = (by - ay) / len;
                const double size = std::max(X(s.head), 3.0);
                svg << "<polygon points=\"" << bx << ',' << by << ' '
                    << bx - ux * size - uy * size * 0.4 << ',' << by - uy * size + ux * size * 0.4
                    << ' ' << bx - ux * size + uy * size * 0.4 << ','
                    << by - uy * size - ux * size * 0.4 << "\" fill=\"" << c << "\"/>\n";
                break;
            }
            case Shape_Kind::Text: {
                const char* anchor = s.alignment == Align_Centre  ? "middle"
                                     : s.alignment == Align_Right ? "end"
                                                                  : "start";
                const char* family = s.font_family == 101   ? "monospace"
                                     : s.font_family == 103 ? "serif"
                                     : s.font_family == 104 ? "Symbol"
                                                            : "sans-serif";
                const double size = std::max(s.char_height * h, 1.0);
                svg << "<text x=\"" << X(s.fx1) << "\" y=\"" << Y(s.fy1) << "\" fill=\"" << c
                    << "\" font-family=\"" << family << "\" font-size=\"" << size
                    << "\" text-anchor=\"" << anchor << '"'
                    << (s.font_style == 1 || s.font_style == 3 ? " font-weight=\"bold\"" : "")
                    << (s.font_style == 2 || s.font_style == 3 ? " font-style=\"italic\"" : "")
                    << (s.underline ? " text-decoration=\"underline\"" : "");
                // dy counts downwards, so a positive baseline lowers the text here just as the
                // negated offset does in PostScript.
                if (s.baseline != 0) svg << " dy=\"" << s.baseline * size << '"';
                // SVG turns clockwise for positive angles and PostScript the other way, hence the
                // minus sign: 30 becomes rotate(-30) about the start point of the text.
                if (s.angle != 0)
                    svg << " transform=\"rotate(" << -s.angle << ' ' << X(s.fx1) << ' ' << Y(s.fy1)
                        << ")\"";
                svg << ">" << XML_Text(s.text) << "</text>\n";
                break;
            }
        }
        if (clipped) svg << "</g>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

// The surface's width and height matter only for the proportions here, because PostScript_Text
// scales the picture to the page.
bool Write_PostScript(const Graphics_Surface& surface, const std::string& path,
                      std::string& message) {
    return write_whole(
        path,
        PostScript_Text(surface.Record(), surface.Background(), surface.Width(), surface.Height()),
        message);
}

// Here the width and height go into the SVG unscaled, as its size and its viewBox.
bool Write_SVG(const Graphics_Surface& surface, const std::string& path, std::string& message) {
    return write_whole(
        path, SVG_Text(surface.Record(), surface.Background(), surface.Width(), surface.Height()),
        message);
}

}  // namespace winkit
