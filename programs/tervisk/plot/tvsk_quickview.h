#pragma once
// The Quick View PRF window: a child window in which the user browses the calculated-pattern
// files of one directory one at a time, zooms with the mouse, reads off coordinates, and
// copies the file shown into the main window's profile list. It keeps a profile of its own.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "profiles/tvsk_store.h"
#include "winkit/winkit_graphics.h"

namespace tervisk {

constexpr int Max_Quick_View_Files = 50;

struct Quick_View_State {
    int Window = 0;
    Diffraction_Pattern Profile;
    Profile_Extras Extras;
    std::string Directory;
    std::vector<std::string> Files;  // names without the directory, at most 50
    int Index = 0;                   // 1-based; 0 when none is shown
    std::string Unreadable;
    std::string Current_File;
    std::string Count_Text;
    std::array<float, 4> Full_View{}, Current_View{}, Last_View{};
    bool Band_Active = false;
    double Band_X0 = 0, Band_Y0 = 0, Band_X1 = 0, Band_Y1 = 0;  // data units
    bool Read_Out = false;
    std::unique_ptr<winkit::Graphics_Surface> Bitmap;
};
Quick_View_State& Quick_View();

// File menu "Quick View PRF" (40030): disables the item and opens the window.
void Open_Quick_View_PRF();
// A command of the window's tool bar: 40127 directory, 40103 previous, 40131 next,
// 40126 copy into the main window, 40114 close.
void ihand_winqvprf(int command);
void Draw_Quick_View_Plot(float xmin, float xmax, float ymin, float ymax);
void Draw_Quick_View_Empty();
// The close request of the window's close box.
void Close_Quick_View(bool close_request);
// Command 40030 of the main window; false for any other.
bool Quick_View_Command(int command);

}  // namespace tervisk
