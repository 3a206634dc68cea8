#pragma once
// The 3-D model of a series: the pattern grid as a surface in a box whose sides the user
// stretches, with an axis rod and labels along the points and along the patterns; its low-pass
// filter; and the model window's state: observer and light, render method, animation, scale
// factors, colours, and the names it saves and prints under.

#include <array>
#include <string>
#include <vector>

#include "winkit/winkit_model3d.h"

namespace winkit {
class Graphics_Surface;
}

namespace tervisk {

// The render methods of the window: the surface's lines; its cells painted far to near as
// outlines on the window's colour or filled in the model's colour; or lit by the light through
// the kit's painter, one shade a cell, blended from the corners' lights (Gouraud) or lit at
// every pixel (Phong).
enum Model3D_Render {
    Render_Wireframe = 0,
    Render_Hidden_Lines = 1,
    Render_Solid = 2,
    Render_Lit_Flat = 3,
    Render_Lit_Gouraud = 4,
    Render_Lit_Phong = 5
};
// The window's colour behind the model.
constexpr int Model3D_Background = 192 + 256 * 192 + 65536 * 192;

struct Model3D_State {
    int Model3D_Render_Method = Render_Lit_Gouraud;
    // Elevation, rotation (degrees), distance; and the position computed from them.
    std::array<float, 3> Observer{22.5f, -45.0f, 20.0f}, Observer_Position{};
    std::array<float, 3> Light{45.0f, 0.0f, 12.0f}, Light_Position{};
    std::array<float, 3> Model3D_Scale{1.0f, 1.0f, 1.0f};
    float Model3D_Step = 4.0f;
    int Model3D_Colour = 160 + 256 * 50 + 65536 * 192;
    int Model3D_Edge_Colour = 0;
    std::array<int, 5> Track_Copies{};  // observer rotation, elevation, distance; light e, r
    bool Dragging = false;
    float Last_X = 0, Last_Y = 0;
    bool Timer_Running = false;
    bool Window_Open = false;
    // The vertex arrays of the last build (N = npts * npat each).
    std::vector<float> X, Y, Z;
    int Surface_Facets = 0;  // facets of material 1
    winkit::Model3D Model;
};
Model3D_State& Model3D();

// x = d cos e sin r, y = d sin e, z = d cos e cos r.
std::array<float, 3> Position_From_Angles(float elevation, float rotation, float distance);
void Set_Observer_Position();
void Set_Light_Position();

// The five-point filter along every pattern, then along every point, of the grid in place.
void Smooth_Model3D_Grid();
void Build_Model3D_Mesh();
// The labels of the model, in the order drawn: five along x, the x title, five along the
// patterns (back to front: blank texts for the three inner ones with four profiles or fewer)
// and the pattern title.
std::vector<std::string> Model3D_Labels();

// The window's state on opening: Gouraud shading, light (45, 0, 12), observer (22.5, -45, 20),
// scale 1, 1, 1; then the grid smoothed once and the model built.
void Model3D_Open_State();
// Its messages, without the window: wheel steps of the observer distance (button codes 4 and
// 5), a drag from the last position to (x, y) in graphics units, a timer tick.
void Model3D_Button(int code, float x, float y);
void Model3D_Release();
void Model3D_Drag(float x, float y);
void Model3D_Timer_Tick();
// Menu commands of the window that need no dialog: the render methods (40050..40055), the
// animation (40040, 40060, 40071 play; 40073, 40074 direction; 40059 stop) and
// the low-pass filter (40061). False for any other command.
bool Model3D_Command(int command);
// The scale dialog's values: accepted when each lies in 0.2..5.0, else "Invalid value. Try
// again." and the old factors stay.
bool Set_Model3D_Scale(const std::array<float, 3>& scale, std::string& message);
// The name the model is saved under: up to and including the last "." (or the trimmed name
// and a "."), then "obj".
std::string Model3D_Save_Name(const std::string& chosen);
// Writes the model as OBJ with its materials.
bool Save_Model3D(const std::string& chosen, std::string& message);
// The print file of the operating-system tag: "filename.ps" as the user leaves it; an empty
// result with the message for a blank name or an unknown tag.
std::string Model3D_Print_Name(const std::string& os_tag, const std::string& typed,
                               std::string& message);

// The model seen from the observer, in perspective, on a drawing surface in the render method:
// one surface of at most about 120 by 120 nodes, each as high as the highest grid point it
// stands for, drawn as its rows and columns or as its cells; the rods; and the labels, moved
// apart where they would cover each other.
void Draw_Model3D(winkit::Graphics_Surface& surface);
// The command "OpenGL 3D model": the grid of the plot window's profiles, then the model in a
// window of its own (menu 30002) that the mouse turns and tilts, drawn in perspective by the
// program and the kit's painter (no OpenGL context is needed). The window stays beside the
// main window rather than holding a loop of its own.
void Model3D_Main();
// 1 while the model window is open, else 0.
int Model3D_Window_Handle();
// The picture of the light's or the observer's place: seen from above and from the side.
void Draw_Position_Picture(winkit::Graphics_Surface& surface, bool light);
// One command of the window's menu.
void Model3D_Window_Command(int command);

}  // namespace tervisk
