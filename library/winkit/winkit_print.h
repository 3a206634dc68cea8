#pragma once
// Printing a picture or a text file without a print command. The print dialog of the kit, a
// form (winkit_resource_dialog.h) titled "Print", offers the printers the system knows and a
// PDF file (Qt's PDF writer): "Print to" lists the printers, the system's default first, and
// then "PDF file"; "PDF file" holds the file's name. Without a printer the PDF file is the one
// choice, and it is taken. A form responder answers it where a program runs unattended.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `WHardcopyOptions` with the printer, `IGrHardCopy('S')` ... `IGrHardCopy('E')` of a picture:
//   `winkit::Print_Graphics`

#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit_graphics.h"

namespace winkit {

// The print dialog's number and its controls, for a responder.
constexpr int Print_Dialog_Number = 9001;
constexpr int Print_Destination_Field = 1;  // the choice: a printer, or "PDF file" (the last)
constexpr int Print_PDF_File_Field = 2;

// Whether the system knows a printer; and their names, the default one first.
bool Printer_Available();
std::vector<std::string> Printer_Names();

// The call programs use: the picture printed where the user chooses in the print dialog, as
// large as the page allows with its proportions kept, its lines and texts as vectors. A failure
// is said in a box titled "Print" that names the printer or the file; false when nothing was
// printed (the dialog cancelled too). `title` names the print job, and the PDF file at first.
bool Print_Graphics(const Graphics_Surface& picture, std::string_view title);

// The same without the box: false with the reason in `message` ("Cancelled" when the user
// cancelled the dialog).
bool Print_Picture(const Graphics_Surface& picture, std::string_view title, std::string& message);

// A text file in a fixed-pitch font, the same way (`Print_Text_File` of
// winkit_resource_dialog.h says a failure in a box).
bool Print_Text(const std::string& path, std::string& message);

// Where a picture of w by h stands on a page of page_width by page_height (device units): as
// large as the page holds with its shape kept, centred; `scale` takes the picture's units to the
// page's.
struct Page_Place {
    double left = 0, top = 0, width = 0, height = 0, scale = 0;
};
Page_Place Place_On_Page(double w, double h, double page_width, double page_height);

}  // namespace winkit
