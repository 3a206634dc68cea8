#pragma once
// Inside the kit only: the main window of winkit.cpp for the kit's other files.

#include <QString>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QWidget;

namespace winkit::detail {

QMainWindow* Main_Window_Widget();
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

}  // namespace winkit::detail
