#include "winkit_postscript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "numerics/runtime_units.h"

namespace winkit {

namespace {

struct Rgb {
    double r, g, b;
};

Rgb rgb_of(int c) {
    return {(c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0};
}

std::string hex_of(int c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 255, (c >> 8) & 255, (c >> 16) & 255);
    return text;
}

std::string ps_font(const Drawn_Shape& s) {
    const bool bold = s.font_style == 1 || s.font_style == 3;
    const bool italic = s.font_style == 2 || s.font_style == 3;
    std::string base = s.font_family == 101 ? "Courier" : s.font_family == 103 ? "Times" : "Helvetica";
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
    message = "The file " + path + " could not be written";
    return false;
}

// Dash patterns of the line types, in points (PostScript) and pixels (SVG).
std::string ps_dash(int type) {
    switch (type) {
        case Line_Dots: return "[1 2]";
        case Line_Dashes: return "[4 2]";
        case Line_Dot_Dash: return "[4 2 1 2]";
        default: return "[]";
    }
}

std::string svg_dash(int type) {
    switch (type) {
        case Line_Dots: return "1 3";
        case Line_Dashes: return "6 3";
        case Line_Dot_Dash: return "6 3 1 3";
        default: return "none";
    }
}

}  // namespace

std::string PostScript_String(const std::string& text) {
    std::string out = "(";
    for (char ch : text) {
        if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + ")";
}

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

bool Write_PostScript(const Graphics_Surface& surface, const std::string& path,
                      std::string& message) {
    const double w = surface.Width(), h = surface.Height();
    // A4 less margins of half an inch, turned to landscape for wide pictures.
    const double page_w = w >= h ? 806.0 : 559.0, page_h = w >= h ? 559.0 : 806.0;
    const double scale = std::min(page_w / w, page_h / h);
    const double pw = w * scale, ph = h * scale;
    std::ostringstream ps;
    ps.setf(std::ios::fixed);
    ps.precision(3);
    ps << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " << static_cast<int>(std::ceil(pw)) << ' '
       << static_cast<int>(std::ceil(ph)) << "\n%%Creator: marlinde winkit\n%%Pages: 1\n"
       << "%%EndComments\n1 setlinejoin 1 setlinecap\n";
    auto X = [&](double f) { return f * pw; };
    auto Y = [&](double f) { return f * ph; };
    auto colour = [&](int c) {
        const Rgb k = rgb_of(c);
        ps << k.r << ' ' << k.g << ' ' << k.b << " setrgbcolor\n";
    };
    colour(surface.Background());
    ps << "0 0 " << pw << ' ' << ph << " rectfill\n0.75 setlinewidth\n";
    for (const Drawn_Shape& s : surface.Record()) {
        colour(s.colour);
        switch (s.kind) {
            case Shape_Kind::Fill:
                ps << X(s.fx1) << ' ' << Y(s.fy1) << ' ' << X(s.fx2 - s.fx1) << ' '
                   << Y(s.fy2 - s.fy1) << " rectfill\n";
                break;
            case Shape_Kind::Line: {
                const bool styled = s.line_width != 1 || s.line_type != Line_Solid;
                if (styled) ps << "gsave " << 0.75 * s.line_width << " setlinewidth " << ps_dash(s.line_type) << " 0 setdash\n";
                ps << "newpath " << X(s.fx1) << ' ' << Y(s.fy1) << " moveto " << X(s.fx2) << ' '
                   << Y(s.fy2) << " lineto stroke\n";
                if (styled) ps << "grestore\n";
                break;
            }
            case Shape_Kind::Circle:
                ps << "newpath " << X(s.fx1) << ' ' << Y(s.fy1) << ' '
                   << std::max(X(s.fradius), 0.3) << " 0 360 arc closepath "
                   << (s.filled ? "fill" : "stroke") << "\n";
                break;
            case Shape_Kind::Polygon:
                ps << "newpath";
                for (std::size_t i = 0; i < s.fpoints.size(); ++i)
                    ps << ' ' << X(s.fpoints[i][0]) << ' ' << Y(s.fpoints[i][1])
                       << (i == 0 ? " moveto" : " lineto");
                ps << " closepath " << (s.filled ? "fill" : "stroke") << "\n";
                break;
            case Shape_Kind::Marker:
                ps << "newpath " << X(s.fx1) - 3 << ' ' << Y(s.fy1) << " moveto 6 0 rlineto "
                   << X(s.fx1) << ' ' << Y(s.fy1) - 3 << " moveto 0 6 rlineto stroke\n";
                break;
            case Shape_Kind::Arrow: {
                const double ax = X(s.fx1), ay = Y(s.fy1), bx = X(s.fx2), by = Y(s.fy2);
                ps << "newpath " << ax << ' ' << ay << " moveto " << bx << ' ' << by
                   << " lineto stroke\n";
                const double len = std::hypot(bx - ax, by - ay);
                if (len <= 0) break;
                const double ux = (bx - ax) / len, uy = (by - ay) / len;
                const double size = std::max(X(s.head), 2.0);
                ps << "newpath " << bx << ' ' << by << " moveto "
                   << bx - ux * size - uy * size * 0.4 << ' ' << by - uy * size + ux * size * 0.4
                   << " lineto " << bx - ux * size + uy * size * 0.4 << ' '
                   << by - uy * size - ux * size * 0.4 << " lineto closepath fill\n";
                break;
            }
            case Shape_Kind::Text: {
                const double size = std::max(Y(s.char_height), 1.0);
                ps << ps_font(s) << " findfont " << size << " scalefont setfont " << X(s.fx1)
                   << ' ' << Y(s.fy1) << " moveto " << PostScript_String(s.text);
                if (s.alignment == Align_Centre) ps << " dup stringwidth pop -2 div 0 rmoveto";
                if (s.alignment == Align_Right) ps << " dup stringwidth pop neg 0 rmoveto";
                ps << " show\n";
                break;
            }
        }
    }
    ps << "showpage\n%%EOF\n";
    return write_whole(path, ps.str(), message);
}

bool Write_SVG(const Graphics_Surface& surface, const std::string& path, std::string& message) {
    const double w = surface.Width(), h = surface.Height();
    std::ostringstream svg;
    svg.setf(std::ios::fixed);
    svg.precision(2);
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        << "width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << ' ' << h
        << "\">\n<rect width=\"100%\" height=\"100%\" fill=\"" << hex_of(surface.Background())
        << "\"/>\n";
    auto X = [&](double f) { return f * w; };
    auto Y = [&](double f) { return (1.0 - f) * h; };
    for (const Drawn_Shape& s : surface.Record()) {
        const std::string c = hex_of(s.colour);
        switch (s.kind) {
            case Shape_Kind::Fill:
                svg << "<rect x=\"" << X(s.fx1) << "\" y=\"" << Y(s.fy2) << "\" width=\""
                    << X(s.fx2) - X(s.fx1) << "\" height=\"" << Y(s.fy1) - Y(s.fy2)
                    << "\" fill=\"" << c << "\"/>\n";
                break;
            case Shape_Kind::Line:
                svg << "<line x1=\"" << X(s.fx1) << "\" y1=\"" << Y(s.fy1) << "\" x2=\"" << X(s.fx2)
                    << "\" y2=\"" << Y(s.fy2) << "\" stroke=\"" << c << "\"";
                if (s.line_width != 1) svg << " stroke-width=\"" << s.line_width << "\"";
                if (s.line_type != Line_Solid) svg << " stroke-dasharray=\"" << svg_dash(s.line_type) << "\"";
                svg << "/>\n";
                break;
            case Shape_Kind::Circle:
                svg << "<circle cx=\"" << X(s.fx1) << "\" cy=\"" << Y(s.fy1) << "\" r=\""
                    << std::max(X(s.fradius), 0.5) << "\" "
                    << (s.filled ? "fill=\"" + c + "\"" : "fill=\"none\" stroke=\"" + c + "\"")
                    << "/>\n";
                break;
            case Shape_Kind::Polygon:
                svg << "<polygon points=\"";
                for (std::size_t i = 0; i < s.fpoints.size(); ++i)
                    svg << (i ? " " : "") << X(s.fpoints[i][0]) << ',' << Y(s.fpoints[i][1]);
                svg << "\" " << (s.filled ? "fill=\"" + c + "\"" : "fill=\"none\" stroke=\"" + c + "\"")
                    << "/>\n";
                break;
            case Shape_Kind::Marker:
                svg << "<path d=\"M" << X(s.fx1) - 4 << ' ' << Y(s.fy1) << "h8M" << X(s.fx1) << ' '
                    << Y(s.fy1) - 4 << "v8\" stroke=\"" << c << "\"/>\n";
                break;
            case Shape_Kind::Arrow: {
                const double ax = X(s.fx1), ay = Y(s.fy1), bx = X(s.fx2), by = Y(s.fy2);
                svg << "<line x1=\"" << ax << "\" y1=\"" << ay << "\" x2=\"" << bx << "\" y2=\""
                    << by << "\" stroke=\"" << c << "\"/>\n";
                const double len = std::hypot(bx - ax, by - ay);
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
                                                            : "sans-serif";
                svg << "<text x=\"" << X(s.fx1) << "\" y=\"" << Y(s.fy1) << "\" fill=\"" << c
                    << "\" font-family=\"" << family << "\" font-size=\""
                    << std::max(s.char_height * h, 1.0) << "\" text-anchor=\"" << anchor << '"'
                    << (s.font_style == 1 || s.font_style == 3 ? " font-weight=\"bold\"" : "")
                    << (s.font_style == 2 || s.font_style == 3 ? " font-style=\"italic\"" : "")
                    << ">" << XML_Text(s.text) << "</text>\n";
                break;
            }
        }
    }
    svg << "</svg>\n";
    return write_whole(path, svg.str(), message);
}

}  // namespace winkit
