#pragma once
// Windows of their own with a menu bar, a tool bar, a status bar of several parts and a
// picture (a Graphics_Surface) drawn by the program, reporting the menu and
// tool-bar commands, the mouse in the picture, resizes and the close request. A program may run
// a nested loop that returns when the window closes (a window "with its own loop").
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `WindowOpenChild` with a menu and a tool bar: `winkit::Open_Menu_Window`
// - `WindowCloseChild`: `winkit::Close_Menu_Window`

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace winkit {

struct Menu_Window_Handlers {
    std::function<void(int)> command;                      // a menu or tool-bar command
    std::function<void(Pane_Event, double, double)> pane;  // mouse (fractions from bottom left), resize
    std::function<void()> close_request;                   // the close box; the program closes
    // The mouse wheel over the picture: +1 for a step away from the user, -1 towards.
    std::function<void(int)> wheel;
};

// The tool bar's buttons are menu items (their text the tip); an identifier 0 is a gap. A
// button whose command is also in the menu shares its enabled state. Returns a positive handle.
int Open_Menu_Window(std::string_view title, int width, int height, const std::vector<Menu_Item>& menu,
                     const std::vector<Menu_Item>& tool_bar, int status_parts,
                     Menu_Window_Handlers handlers);
bool Menu_Window_Open(int handle);
void Close_Menu_Window(int handle);
std::string Menu_Window_Title(int handle);
// The size of the picture area in pixels (0 by 0 when the window is not open).
Pane_Size Menu_Window_Size(int handle);
void Show_In_Menu_Window(int handle, const Graphics_Surface& surface);
// Saves what the window shows (the picture area) as an image file.
bool Save_Menu_Window_Picture(int handle, const std::string& path);

void Set_Menu_Window_Enabled(int handle, int id, bool enabled);
bool Menu_Window_Enabled(int handle, int id);
// The check mark of a menu item or tool-bar button (made checkable when it was not).
void Set_Menu_Window_Checked(int handle, int id, bool checked);
bool Menu_Window_Checked(int handle, int id);
// Pointer moves are reported without a button pressed too while tracking is on.
void Track_Menu_Window_Mouse(int handle, bool on);
void Set_Menu_Window_Status(int handle, int part, std::string_view text);  // parts from 1
std::string Menu_Window_Status(int handle, int part);

// Runs the command as if the user had chosen it (a disabled command does nothing).
void Trigger_Menu_Window_Command(int handle, int id);
// Queues the command for the window's loop; it runs once the loop takes messages.
void Post_Menu_Window_Command(int handle, int id);
// As the mouse or the close box would: sends the event to the window's handlers.
void Send_Menu_Window_Pane_Event(int handle, Pane_Event event, double x, double y);
void Request_Menu_Window_Close(int handle);
// As the wheel would: one step (+1 away from the user, -1 towards) to the wheel handler.
void Send_Menu_Window_Wheel(int handle, int step);
// Takes messages until the window is closed.
void Run_Menu_Window_Loop(int handle);
// Where a program runs unattended (the tests), a responder takes the user's place in the loop:
// it works the window through the calls above; a window it leaves open gets a close request
// (and is closed when that leaves it open).
using Menu_Window_Loop_Responder = std::function<void(int handle)>;
void Set_Menu_Window_Loop_Responder(Menu_Window_Loop_Responder responder);

}  // namespace winkit
