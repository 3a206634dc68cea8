#pragma once
// A dialog of tab pages holding controls addressed by number (text and number fields, check
// boxes, choice lists, colours with their chooser, labels) and a row of push buttons. It stays
// open until the button with the dialog's exit number (or the close box) is pressed; the other
// buttons go to the program's handler, which may change the controls. A responder takes the
// user's place in tests.

#include <functional>
#include <string>
#include <vector>

namespace winkit {

enum class Tab_Control_Kind { Label, Edit, Integer, Check, Choice, Colour };

struct Tab_Control {
    int id = 0;
    Tab_Control_Kind kind = Tab_Control_Kind::Edit;
    std::string label;
    std::string text;                  // Edit, Label
    int value = 0;                     // Integer, Choice (1-based entry), Colour (r + 256 g + 65536 b)
    int minimum = 0, maximum = 99999;  // Integer
    bool checked = false;              // Check
    std::vector<std::string> entries;  // Choice
    bool enabled = true;
};

struct Tab_Page {
    int id = 0;
    std::string title;
    std::vector<Tab_Control> controls;
    bool enabled = true;
};

struct Tabbed_Dialog {
    int id = 0;
    std::string title;
    std::vector<Tab_Page> pages;
    int current_page = 0;  // index of the page shown (first when opened)
    std::vector<std::pair<int, std::string>> buttons;
    int exit_button = 2;
    // A push button other than the exit: the controls as the user left them.
    std::function<void(Tabbed_Dialog&, int)> pressed;
    // The user changed a choice list or a check box (the control's number).
    std::function<void(Tabbed_Dialog&, int)> changed;
};

Tab_Control* Find_Control(Tabbed_Dialog& dialog, int id);
// Shows the dialog until it is left.
void Show_Tabbed_Dialog(Tabbed_Dialog& dialog);
// The responder edits the controls and may call `pressed`; returning leaves the dialog.
using Tabbed_Dialog_Responder = std::function<void(Tabbed_Dialog&)>;
void Set_Tabbed_Dialog_Responder(Tabbed_Dialog_Responder responder);
// A picture of the dialog as it stands, on the page it shows (for tests run with a responder).
bool Save_Tabbed_Dialog_Picture(Tabbed_Dialog& dialog, const std::string& path);

}  // namespace winkit
