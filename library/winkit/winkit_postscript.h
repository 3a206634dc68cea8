#pragma once
// Vector files of a drawing record (winkit_graphics.h): Encapsulated PostScript, and SVG, which
// stands in for the Windows enhanced metafile on the other systems. The picture keeps the
// surface's proportions; PostScript scales it to fit an A4 page.

#include <string>
#include <vector>

#include "winkit_graphics.h"

namespace winkit {

// Each writes the whole file or, on failure, nothing (a partial file is removed) and a message.
bool Write_PostScript(const Graphics_Surface& surface, const std::string& path,
                      std::string& message);
bool Write_SVG(const Graphics_Surface& surface, const std::string& path, std::string& message);

// The files' text for a drawing record of a picture of w by h pixels: lines, markers and
// texts as vector elements (a raster of cells as an image, a smoothly shaded polygon as a
// polygon of its one colour).
std::string PostScript_Text(const std::vector<Drawn_Shape>& record, int background, double w,
                            double h);
std::string SVG_Text(const std::vector<Drawn_Shape>& record, int background, double w, double h);

// A UTF-8 text as a PostScript string in ISO Latin-1 (the encoding its fonts get): in
// parentheses, with (, ) and \ escaped and the signs beyond ASCII as octal escapes.
std::string PostScript_String(const std::string& text);
// A text with the characters that mark XML up escaped, for SVG text elements.
std::string XML_Text(const std::string& text);

}  // namespace winkit
