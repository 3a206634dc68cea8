#pragma once
// Hard copies of a picture in a file: PostScript, SVG, a bitmap image (PNG or BMP by the
// name's extension, PNG otherwise), DXF and CGM. PostScript and SVG carry what was drawn as
// vector elements (lines, markers, texts; a raster of cells as an image); DXF and CGM carry what
// the picture's record holds (curves, segments and texts) as lines and texts. The signature line is
// written as text in every vector format and painted into the bitmap. Files are written beside
// their final name and renamed when complete, so that a failed hard copy leaves nothing
// half-written.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `IGrHardCopySelect` + `IGrHardCopy('S')` ... `IGrHardCopy('E')`: `winkit::Write_Hard_Copy`

#include <string>

#include "winkit/winkit_graphics.h"

namespace winkit {

enum class Hard_Copy_Format { PostScript, SVG, Image, DXF, CGM };

struct Hard_Copy_Text {
    std::string text;
    double x = 0, y = 0;  // drawing units; the text ends there (right-aligned)
    int colour = 0;
    double height = 0.015;  // fraction of the picture's height
};

// False with the reason in `error` when the file cannot be written.
bool Write_Hard_Copy(const Graphics_Surface& picture, const Hard_Copy_Text& signature,
                     Hard_Copy_Format format, const std::string& path, std::string& error);

}  // namespace winkit
