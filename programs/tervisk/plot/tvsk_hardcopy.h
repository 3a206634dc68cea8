#pragma once
// Printing and export of the graph: what the graph redraw draws, with the signature line
// (program name and version) in the bottom right corner, on a printer or into a PDF file (the
// kit's print dialog) or in a graphic file of the format chosen in dialog 122.

#include <string>

namespace tervisk {

// The signature: the program name and version, blue Courier, right-aligned near the corner.
std::string Signature_Text();
// The kit's print dialog: a printer, or a PDF file named at first after the first profile's
// file; on a system tag other than those of Windows, Linux and macOS, "Error detecting the
// Operating System".
void Print_Graph();
// Dialog 122, then the file dialog; a blank name gives "Incorrect Filename".
void Export_Graph();
// The hard copy itself, by the index of dialog 122 (1 PostScript, 2 SVG, 3 image, 4 DXF,
// 5 CGM); false with the message when nothing was written.
bool Write_Graph_File(int format, const std::string& path, std::string& message);

}  // namespace tervisk
