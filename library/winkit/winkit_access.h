#pragma once
// Inside the kit only: the main window of winkit.cpp for the kit's other files.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QImage;
class QMainWindow;
class QPainter;
class QWidget;

#include "winkit/winkit_graphics.h"

namespace winkit {

// A surface's picture painted at one size, for as long as its record stays as it was.
struct Graphics_Surface::Painted {
    std::uint64_t version = 0;
    QImage image;
};

}  // namespace winkit

namespace winkit::detail {

QMainWindow* Main_Window_Widget();
// A line below a text window's text whose entries (Return) are shown in the text and handed to
// `send`; End_Text_Window_Input greys it once nothing takes them any more.
void Add_Text_Window_Input(int handle, std::function<void(const std::string&)> send);
void End_Text_Window_Input(int handle);
// The main window whose client area is a resource dialog, when one is open.
QMainWindow* Dialog_Window_Widget();
// The action of a command (its menu item's); a command without one gets a new action with the
// text, which runs the command and answers Set_Menu_Enabled and Set_Menu_Check.
QAction* Command_Action(int id, const QString& text);
// Closes the picture windows that are still open (at shut-down, before the application goes).
void Close_Picture_Windows();
// The same for the windows with a menu (winkit_menu_window.h).
void Close_Menu_Windows();
// The same for the model window (winkit_model_window.h).
void Close_Model_Windows();
// The layout faults of a window as it stands (winkit_layout_check.cpp); its controls named by
// their numbers.
std::vector<std::string> Layout_Faults(QWidget* root, const std::map<QWidget*, int>& ids);
// Paints a drawing record on a target of w by h device pixels (winkit_graphics.cpp): line widths
// and fixed marker sizes times `scale`; markers are stamped into `raster` when the target is
// that picture, else drawn as paths (a page).
// The picture the main window's drawing pane shows, and a picture's pixels as the kit hands
// them out.
void Put_Drawing_Pane_Image(const QImage& image);
Pixel_Buffer Pixels_Of(const QImage& image);
void Paint_Shapes(QPainter& painter, const std::vector<Drawn_Shape>& record, int background,
                  double w, double h, double scale, QImage* raster);

}  // namespace winkit::detail
