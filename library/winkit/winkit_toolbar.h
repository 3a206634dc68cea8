#pragma once
// Tool bars and accelerator keys of the main window (winkit.h): two slots under the menu bar, each holding at most
// one bar of buttons. A button runs the command of its identifier, as the menu item of the same
// identifier does, and shares that item's enabled and checked states (Set_Menu_Enabled,
// Set_Menu_Check); a command that has no menu item gets its own.

#include <string>
#include <vector>

namespace winkit {

struct Tool_Bar_Button {
    int id = 0;  // 0 for the gap between two groups
    std::string text;  // the button's short text
    std::string tip;   // its tool tip
    bool checkable = false;
};

// Shows the buttons in slot 1 or 2 in place of what the slot held; no buttons empty it.
void Set_Tool_Bar(int slot, const std::vector<Tool_Bar_Button>& buttons);
// The commands of the buttons the slot shows, in order (gaps left out).
std::vector<int> Tool_Bar_Commands(int slot);

// A key that runs the command, such as "Ctrl+O" or "F1" (an accelerator of the main window).
void Set_Command_Shortcut(int id, const std::string& keys);

}  // namespace winkit
