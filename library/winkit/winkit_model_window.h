#pragma once
// A child window of its own with a menu, a status bar in parts and a picture that the program
// draws (a Graphics_Surface), reporting the mouse (press, move, release; the wheel as buttons 4
// and 5) and the ticks of a repeating timer: the frame of a 3-D model window. The program draws
// the model into the picture, with the kit's painter (winkit_view3d.h: flat, Gouraud or Phong
// shaded) or by itself; no OpenGL is needed.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `WindowOpenChild` with a menu: `winkit::Open_Model_Window`; `WindowCloseChild`:
//   `winkit::Close_Model_Window`; `WMenuSetState`: `winkit::Set_Model_Menu_Check` and
//   `winkit::Set_Model_Menu_Enabled`; the repeating timer (`WMessageTimer`):
//   `winkit::Start_Model_Timer`, `winkit::Stop_Model_Timer`

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace winkit {

struct Model_Window_Handlers {
    std::function<void(int)> command;
    // Buttons 1 (left), 3 (right), 4 and 5 (the wheel away and towards the user); positions
    // as fractions of the picture from its bottom left corner.
    std::function<void(int button, double x, double y)> press;
    std::function<void(double x, double y)> move;  // while a button is held
    std::function<void()> release;
    std::function<void()> resized;
    std::function<void()> close_request;
    std::function<void()> tick;
};

// One model window at a time; opening another replaces it.
void Open_Model_Window(std::string_view title, int width, int height,
                       const std::vector<Menu_Item>& menu, Model_Window_Handlers handlers);
bool Model_Window_Open();
void Close_Model_Window();
void Set_Model_Status_Parts(const std::vector<int>& widths);
void Set_Model_Status_Text(int part, std::string_view text);
std::string Model_Status_Text(int part);
void Set_Model_Menu_Check(int id, bool checked);
bool Model_Menu_Checked(int id);
void Set_Model_Menu_Enabled(int id, bool enabled);
bool Model_Menu_Enabled(int id);
// Runs an enabled command as if the user had chosen it.
void Trigger_Model_Command(int id);
Pane_Size Model_Picture_Size();
void Show_In_Model_Window(const Graphics_Surface& surface);
// A timer that ticks every `milliseconds` until stopped (or the window closes).
void Start_Model_Timer(int milliseconds);
void Stop_Model_Timer();
bool Model_Timer_Running();

}  // namespace winkit
