#pragma once
// Printing a picture or a text file without a print command: through the system's print dialog
// where a printer is set up, otherwise into a PDF file (Qt's PDF writer) that the user names in
// the save dialog, whose responder (winkit_services.h) names it where a program runs
// unattended.

#include <string>
#include <string_view>

#include "winkit/winkit_graphics.h"

namespace winkit {

// Whether the system knows a printer.
bool Printer_Available();

// The picture, as large as the page allows with its proportions kept, its lines and texts as
// vectors. False with the reason in `message` when nothing was printed ("Cancelled" when the
// user cancelled a dialog).
bool Print_Picture(const Graphics_Surface& picture, std::string_view title, std::string& message);

// A text file in a fixed-pitch font, the same way.
bool Print_Text(const std::string& path, std::string& message);

}  // namespace winkit
