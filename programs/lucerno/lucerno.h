// lucerno: the windowed reciprocal-space visualiser. It reads its keyword input file through
// the window-free core (lucerno_proc.h) and shows one reciprocal plane of cell 1 as a 2-D plot:
// reflections, absences, observed-intensity circles, resolution circles, the cell grid, the
// axes indicator and the layer label. Inputs with diffractometer angles or electron-diffraction
// planes open a view of their points in space.
//
// The program is single-threaded; its state is the view state, the file names and the core's
// input record, all module-level data alive for the whole run. Listings go to the console and to
// the text pane beside the drawing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lucerno_proc.h"
#include "winkit/winkit_graphics.h"

namespace lucerno {

inline constexpr const char* Program_Version = "02.00";
inline constexpr const char* Program_Date = "June - 2013";
inline constexpr const char* Program_Title = "lucerno: Reciprocal-Space Visualiser";

// Command identifiers of the main window.
enum Command : int {
    Cmd_About = 40005,
    Cmd_Help = 40006,
    Cmd_Open = 40007,
    Cmd_Export_PostScript = 40008,
    Cmd_Export_Metafile = 40009,
    Cmd_Close = 40010,
    Cmd_Resolution_Circles = 40012,
    Cmd_I_Obs = 40013,
    Cmd_I_Calc = 40014,
    Cmd_I_Diff = 40017,
    Cmd_Edit_Any_File = 40018,
    Cmd_Change_Cells = 40019,
    Cmd_Change_Group = 40020,
    Cmd_Change_Dmin = 40021,
    Cmd_List_Reflections = 40022,
    Cmd_ED_Angles = 40023,
    Cmd_Dynamic_Cell = 40024,
    Cmd_XYZ_Limits = 40025,
    Cmd_Determine_Cell = 40027,
    Cmd_View_B = 40101,
    Cmd_View_C = 40102,
    Cmd_View_User = 40103,
    Cmd_Up = 40104,
    Cmd_Observed = 40105,
    Cmd_Absences = 40106,
    Cmd_Print = 40107,
    Cmd_Help_Button = 40108,
    Cmd_Recip_Cell = 40109,
    Cmd_Down = 40110,
    Cmd_Resolution_Switch = 40111,
    Cmd_View_3D = 40112,
    Cmd_Exit = 40113,
    Cmd_View_A = 40114,
    Cmd_Edit_Input = 40115,
    Cmd_Rotate_Z = 40116,
    Cmd_View_2D = 40117,
    Cmd_Rotate_XY = 40118,
    Cmd_Zoom = 40119,
    Cmd_Translate = 40120,
    Cmd_New_Centre = 40122,
    Tool_Bar_Main = 30101,
    Tool_Bar_2D = 30102,
    Tool_Bar_3D = 30103,
};

constexpr int RGB(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

struct Zone_Axis {
    IVec3 uvw{{0, 0, 1}};
    IVec3 plane_1{{1, 0, 0}}, plane_2{{0, 1, 0}};
};

struct Resolution_Circle {
    int colour = 0;
    float d = -1.0f;
};

struct Visualiser_View_State {
    bool Mode_2D = false, Mode_3D = false;
    int View_Direction = 0;  // 1 a*, 2 b*, 3 c* fixed; 4 user zone axis
    // The user zone-axis item is checked (it stays so when the axis was refused).
    bool User_View_Checked = false;
    Vec3 Plane_U1{}, Plane_U2{};  // not reset
    Zone_Axis User_Zone_Axis;     // not reset
    std::array<int, 4> Layer{};
    std::array<std::array<int, 2>, 4> Layer_Limits{};
    int Intensity_Kind = 0;
    std::array<std::array<float, 2>, 3> XYZ_Limits{};
    float Spot_Scale = 0.0f;

    bool Show_Observed = false, Show_Absences = false, Show_Resolution_Circles = false,
         Show_Recip_Cell = false;
    std::array<bool, 3> Cell_Plotted{}, Cell_Moves{true, true, true};
    std::array<std::array<std::array<int, 2>, 3>, 3> Cell_Ranges{  // not reset
        {{{{-3, 3}, {-3, 3}, {-3, 3}}}, {{{-3, 3}, {-3, 3}, {-3, 3}}}, {{{-3, 3}, {-3, 3}, {-3, 3}}}}};

    std::array<std::array<Vec3, 4>, 3> Cell_Axes_Crystal{}, Cell_Axes_Plot{};
    Mat3 Rotation_Matrix = Mat3::identity(), Cell1_Basis_Inverse = Mat3::identity(),
         Plot_Rotation = Mat3::identity();
    float Zoom_3D = 1.0f, Pan_X = 0.0f, Pan_Y = 0.0f, Plot_Scale = 1.0f;

    bool Mouse_Rotate_XY = false, Mouse_Rotate_Z = false, Mouse_Translate = false,
         Mouse_Zoom = false, Dragging = false;
    // Where the last mouse message of a drag was, in pixels (y downwards) and in plot units.
    double Last_Pixel_X = 0, Last_Pixel_Y = 0, Last_Plot_X = 0, Last_Plot_Y = 0;
    float Contour_Elevation = 22.5f, Contour_Azimuth = 0.0f;
    bool Contour_Dragging = false;

    int View_Bitmap = 0;
    int Contour_Handle = -1;  // not reset
    bool Recip_Cells_Dialog_Open = false;
    bool Exit_Requested = false;
    std::string Export_Base_Name;  // not reset by the defaults

    int Grid_Colour = RGB(255, 0, 0), Point_Colour = RGB(255, 255, 255),
        Absence_Colour = RGB(255, 0, 255);
    std::array<int, 20> Intensity_Colours{};
    std::array<std::array<int, 3>, 3> Cell_Colours{};
    int Resolution_Circle_Count = 0;
    std::array<Resolution_Circle, 10> Resolution_Circles{};
};

struct Visualiser_Files {
    std::string OS_Tag = "UNIX";
    char Path_Separator = '/';
    std::string Install_Dir, Last_Dir, Startup_Dir, Input_File, Editor_File;
};

inline Visualiser_View_State View;
inline Visualiser_Files Files;
// The drawing surface of the main window's drawing pane, and the extent of the last scale.
inline winkit::Graphics_Surface Surface;
inline std::array<float, 2> Plot_X_Limits{}, Plot_Y_Limits{};
inline std::string Plane_Label;
// The reflection picked by the last left press in the plane view, and the one whose indices the
// status bar shows; both stay (0,0,0) until a reflection is found, and are never reset.
inline IVec3 Picked_Hkl{}, Cursor_Hkl{};

// Key state of a mouse move: the left button alone, with Ctrl, with Shift.
enum Mouse_Key_State : int { Key_Left = 4, Key_Left_Ctrl = 5, Key_Left_Shift = 6 };

// ---------------------------------------------------------------------------------------------
// Start-up, defaults, settings, status bar (lucerno_state.cpp)

void Init_Global_Parameters();
void Load_Settings_Lucr();
void Save_Settings_Lucr();
// The settings file for reading or writing.
std::string Settings_Path(bool for_writing);
void Select_File();
void Create_Statusbar();
void Write_Cell_Statusbar(const quarnel::Cell_Type& cell);
void Write_Spgr_Statusbar(const quarnel::SpaceGroup_Record& group);
void Write_HKL_Statusbar(const IVec3& hkl);
void About();

// ---------------------------------------------------------------------------------------------
// Drawing (lucerno_plot.cpp)

// Shows the surface's picture in the drawing pane.
void Show_Surface();
void Init_Display();
void Write_Logo_Lucerno();
void Set_Scale_Limits();
void Draw_Plot();
void Plot_Reccell_Grid(const Vec3& u1, const Vec3& u2, float d_min);
void Plot_Rechkl_Plane();
void Plot_Rechklabs_Plane();
void Plot_Resolution_Circles();
void Plot_Intensity_Circles(int kind);
void Plot_System();
void Write_Info_Inplot(const std::string& text);
// The picture in space (lucerno_view3d.cpp): the spots far to near, the reciprocal axes of cell
// 1 and the lattices of the plotted cells, seen along z.
void Draw_Plot_3D();
void Plot_System_3D(int cell);
void Plot_Reccell_3D(int cell);
// The key of the spot colours: the 20 intensity colours from imin (bottom) to imax (top).
void Plot_Intensity_Key(float imin, float imax);
void Get_Rotmat();
void Get_Rotcell();
// The off-screen picture of the 3-D view made anew at the drawing pane's size.
void Create_View_Bitmap();
void Destroy_View_Bitmap();

// The mouse (lucerno_view3d.cpp). Positions in plot units and in pixels (y downwards); the
// button is 1 left, 3 right; the key state one of Mouse_Key_State.
void Evento_Mousebutdown(int button, double plot_x, double plot_y, double pixel_x, double pixel_y);
void Evento_Mousebutup();
void Evento_Mousemove(int key_state, double plot_x, double plot_y, double pixel_x, double pixel_y);
// The reflection of the listed plane under a plot position, with the layer index put in.
bool Reflection_Under_Pointer(double plot_x, double plot_y, IVec3& hkl);

// The view, layer, display and mouse-mode commands (lucerno_view_commands.cpp); false when the
// command is none of them.
bool Evento_View_Command(int command);
// The intensity of the chosen kind (I_Obs, I_Calc, their difference) for the reflections in space.
void Use_Intensity_Kind();
// The second tool bar emptied, then given the buttons of the plane view or of the view in space.
void Show_Tool_Bar_2D();
void Show_Tool_Bar_3D();

// The resolution circles of the plane view, and the dynamic change of cell 1 with the reaction
// to its fields and the read-back that rebuilds cell 1 (lucerno_dialogs.cpp). Its scales run
// from -50 to +50: a parameter is its base times (1 + position / divisor), the divisor 100, or
// when "Fine" 1000 for lengths and 200 for angles.
struct Dynamic_Cell_State {
    std::array<float, 6> Values{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    std::array<float, 6> Bases{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    std::array<float, 6> Divisors{100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f};
    std::string Crystal_System;
};
inline Dynamic_Cell_State Dynamic_Cell;
void Dialog_Resolution_Circles();
void Dialog_Dynamic_Cell();
void Dynamic_Cell_Changed(int field);
void Dynamiccell_Getdialogvalues();
// The planes of electron diffraction: which are shown and their turns about x, and the cell
// search that indexes them; and the reciprocal cells: which are drawn, which follow the mouse and
// their ranges. The field-changed reactions take the current dialog.
void Dialog_ED_Angles();
void Read_Dialog_ED_Angles();
void ED_Angles_Changed(int field);
void ED_Calculate_Cell();
void Dialog_Recip_Cells();
void Read_Dialog_Recip_Cells();
void Recip_Cells_Changed(int field);

// The intensity map around a reflection (lucerno_contour.cpp): at most the first 1000 measured
// points within 0.5 of the reflection along the two free indices of the view and 0.05 along the
// fixed one, their free indices as x and y and their intensity as z, gridded on 50 by 50.
constexpr int Contour_Max_Points = 1000;
constexpr int Contour_Grid = 50;
// The value of a grid node with no point near it.
constexpr float Contour_Missing = -100000.0f;
struct Contour_Map {
    int Count = 0;
    std::array<float, Contour_Max_Points> X{}, Y{}, Z{};
    float X_Min = 0, X_Max = 0, Y_Min = 0, Y_Max = 0, Z_Min = 0, Z_Max = 0, X_Step = 0, Y_Step = 0;
    std::array<std::array<float, Contour_Grid>, Contour_Grid> Grid{};  // (x node, y node)
};
inline Contour_Map Contour;
// The picture of the contour window, 400 by 400 pixels.
inline winkit::Graphics_Surface Contour_Surface{400, 400};
int Collect_Contour_Points(const IVec3& hkl, int view, Contour_Map& map);
void Grid_Contour_Points(Contour_Map& map);
// Kind 0 the contour map, 1 the surface seen from Contour_Elevation and Contour_Azimuth; the
// window opens at the first call and is reused.
void Plot_Contour(const IVec3& hkl, int kind = 0);
// The mouse of the contour window, in its pixels from the bottom left corner: a drag turns the
// surface by 2 degrees per move in azimuth and elevation (held to 0..45).
void Contour_Mouse_Down(double plot_x, double plot_y);
void Contour_Mouse_Up();
void Contour_Mouse_Move(double plot_x, double plot_y);

// The settings dialogs (lucerno_view_commands.cpp). The zone axis answers 0 when a plane was
// found for the axis (View_Direction is then 4), -1 when cancelled or given fewer than three
// numbers, 1 when no plane was found; the others answer true when cancelled.
int View_Zone_Axis();
bool Dialog_Cell();
bool Dialog_Dmin();
bool Dialog_Limits_XYZ();
bool Dialog_Spacegroup();

// ---------------------------------------------------------------------------------------------
// Commands and the main window (lucerno_commands.cpp, lucerno_main.cpp)

void Evento_Menu(int command);
void Open_Command();
void Close_Command();
// The commands that act on the input file (the editor of the input, the exports), greyed while
// no file is open; greying them greys the planes' angles too.
void Set_File_Commands_Enabled(bool on);
void Export_Plot(bool postscript);
void Print_Plot();
void Redo_Plot_2D();
void Redo_Plot_3D();
void Evento_Resize();

void Line_Arguments(int argc, char** argv);
void Main_Window();
// The run up to the event loop (settings, command line, window, defaults, start picture), and
// what follows it; Main_Visualiser runs both around the loop.
void Start_Visualiser(int argc, char** argv);
void Finish_Visualiser();
int Main_Visualiser(int argc, char** argv);

}  // namespace lucerno
