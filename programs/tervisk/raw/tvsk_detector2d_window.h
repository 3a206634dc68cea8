#pragma once
// The window "Graphics in 2D" of the area-detector numors: the numor panel (dialog 165) beside
// a drawing pane with a tool bar and a four-part status bar, run in a loop of its own.

#include <memory>

#include "winkit/winkit_graphics.h"

namespace tervisk {

// Command 40169: opens the window and returns when it closes, the main window then without
// profiles in graph mode "none". Asks first when profiles are loaded.
void Detector2D_Main();
// The frame image of the window's data between the limits (pixels), in the window's picture.
void Draw_Detector_Frame(float x_first, float x_last, float y_first, float y_last);
// The picture last drawn (nullptr before the first drawing), for the tests.
const winkit::Graphics_Surface* Detector2D_Picture();
// The handle of the open window, 0 when it is closed.
int Detector2D_Window();
// Dialog 181: a UB matrix typed or pasted by the user.
void Edit_User_UB();
// The drawing pane again: the title screen, the current frame or the omega scan.
void Redraw_Detector_Image();
// The handler of the numor panel's buttons.
void Detector2D_Button_Pressed(int button);

}  // namespace tervisk
