#pragma once
// Child windows that show a picture drawn by the program (a Graphics_Surface) and report the
// mouse: a press, the moves while a button is down, the release, with the pointer as fractions
// of the window from its bottom left corner.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `WindowOpenChild`: `winkit::Open_Picture_Window`; `WindowTitle`: `winkit::Set_Picture_Window_Title`

#include <functional>
#include <string>
#include <string_view>

#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace winkit {

using Picture_Window_Handler = std::function<void(Pane_Event, double, double)>;

// A window of its own of the given size in pixels; its handle is positive.
int Open_Picture_Window(std::string_view title, int width, int height, Picture_Window_Handler handler);
bool Picture_Window_Open(int handle);
void Close_Picture_Window(int handle);
void Set_Picture_Window_Title(int handle, std::string_view title);
std::string Picture_Window_Title(int handle);
// The window's size in pixels (0 by 0 when it is not open).
Pane_Size Picture_Window_Size(int handle);
// Shows the surface's picture at the window's size.
void Show_In_Picture_Window(int handle, const Graphics_Surface& surface);

}  // namespace winkit
