#pragma once
// The refinement engine's dimension file as dockline edits it: the four sizes on lines 1 to 4
// (by position) and the window fraction `shorten` on a later line, rewritten in place; every
// other line is kept in its place and order.

#include <string>
#include <vector>

namespace dockline {

struct Dimension_Values {
    int max_point = 50000, max_reflx = 20000, max_param = 300, max_overl = 2000;
    double shorten = 0.7;
};

struct Dimension_File {
    std::vector<std::string> lines;
    Dimension_Values values;
};

// The file's lines and values; a missing file or one of fewer than four lines gives the five
// default lines. False with a message when the file exists but cannot be read, or holds no
// text. A value that is no number takes its default, each such line named in `notes`.
bool Read_Dimension_File(const std::string& path, Dimension_File& file, std::string& message,
                         std::vector<std::string>* notes = nullptr);
// The lines with the values put in.
std::vector<std::string> Dimension_Lines(const Dimension_File& file, const Dimension_Values& v);
// Rewrites the file (through a file beside it, so a failed write keeps the old one whole).
bool Write_Dimension_File(const std::string& path, const Dimension_File& file,
                          const Dimension_Values& values, std::string& message);

}  // namespace dockline
