#pragma once
// Browsing the numors read into the area-detector window: the numor and frame steps of the
// numor panel with the states of their buttons, the numor's information fields, the search of a
// numor in the raw-data tree, the "Reading Numors..." progress, the tool-bar modes, and the
// mouse on the image (zoom, the cross-section window, the read-out on the status bar).

#include <array>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "rawdata/numor_records.h"
#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

struct Detector2D_View_State {
    int Detector_View_Mode = 0;   // 0 the frame image, 1 the omega scan
    int Companion_Plot_Kind = 0;  // what a selection gives: 0 a zoom, 1 a cross section, 2 a zone
    int Selection_Shape = 0;      // 0 rectangle, 1 line
    bool Instrument_Geometry_Known = false;
    bool Load_Instrument_Settings = false;
    std::array<float, 4> Image_Limits{};  // of the last drawing: x first, x last, y first, y last
    std::array<float, 4> Zoom_Limits{};   // the zone last chosen
    int Drag_Active = 0;
    std::array<double, 4> Drag_Points{};   // start and end of a drag, pane fractions
    quarnel::Array<float, 2> Line_Points;  // (1 x, 2 y; point) of the last cross section
    std::vector<float> Line_Profile;
    int CrossSection_Window = -1;
};
Detector2D_View_State& Detector2D_View();

// The reflection of the numor as the panel shows it: " ===> hkl: (" and the nearest integers
// of the hkl minimum, or for a q-scan " => Q-scan: (" from the hkl minimum to the maximum.
std::string Reflection_Line(const quarnel::Sxtal_Numor_Record& numor);
// 2-theta, omega, chi, phi of the frame: the numor's setting angles, with those the scan moves
// taken from the frame's values.
std::array<float, 4> Frame_Angles(const quarnel::Sxtal_Numor_Record& numor, int frame);
// The four angles as 4F12.4.
std::string Angles_Text(const std::array<float, 4>& angles);
// "----" and the years from 1973 to the given one.
std::vector<std::string> Year_Items(int current_year);

// The fields of the numor's information and the orientation and geometry for its pixels.
void Show_Numor_Info();
// The frame buttons and the "Display Frames" and "Angles:" fields for the current frame.
void Update_Frame_Controls();
// The image (or the omega scan) and the open cross section drawn again.
void Redraw_Detector_Views();
// Enables or disables the panel's eighteen fields of the numor shown.
void Set_Numor_Controls_State(bool enabled);
// What a successful read leaves: the indicator green, the fields enabled, the tool bar's check
// marks and the numor's information.
void After_Numors_Read();
// Reads first..last with the progress dialog shown; false when nothing is shown.
bool Read_Numors_With_Progress(int first, int last);
// Lists the data directory into the panel: its smallest and largest numor and, unless the
// range is kept, a range to read from the smallest.
void Scan_Numor_Directory_Fields(bool keep);
// The numor panel's buttons handled here; false for the others.
bool Detector2D_Browse_Button(int button);
// The panel's controls that these add, their first contents, and their changes.
void Add_Numor_Panel_Controls(std::vector<winkit::Dialog_Control>& controls);
void Numor_Panel_Opened();
void Detector2D_Browse_Field_Changed(int id);

// The tool bar of the window and its commands.
std::vector<winkit::Menu_Item> Detector2D_Tool_Bar();
void Detector2D_Toolbar_Command(int id);
void Set_Tool_Bar_Checks();

// The mouse in the drawing pane (not its resize).
void Detector2D_Pane_Event(winkit::Pane_Event event, double x, double y);
// The limits of what the drawing pane shows, noted by every drawing there.
void Note_Image_Limits(float x_first, float x_last, float y_first, float y_last);
void Close_Companion_Windows();
// The cross-section plot last drawn (nullptr before the first), for the tests.
const winkit::Graphics_Surface* Cross_Section_Picture();

}  // namespace tervisk
