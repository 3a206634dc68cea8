#pragma once
// Moving and rescaling the loaded profiles: by typed values in the dialogs of offset/align
// (105), scaling X (154), scaling Y (152) and the staircase shift (143), or by the mouse on the
// x-y plot in the modes the dialogs and tool bars set (Graph().MoveMode): 1 drag the plot,
// 2 select an excluded region, 3 offset/align, 4 scale Y, 5 scale X. Positions of the mouse
// are in graphics units (0..1200 across, 0..800 up).

#include <array>
#include <string>
#include <vector>

#include "winkit/winkit.h"

namespace tervisk {

// The selection of the dialogs: selected[i] for profile i, 1-based.
std::vector<bool>& Move_Selection();

// The typed operations on the selected profiles. Offsets and scalings move the excluded regions
// with the abscissas.
void Offset_Profiles(const std::vector<bool>& selected, float dx, float dy);
void Scale_Profiles_X(const std::vector<bool>& selected, float m, float b);
void Scale_Profiles_Y(const std::vector<bool>& selected, float m, float b);
// The factor and offset that keep the reference r fixed and take the present value p to n;
// false (nothing computed) when p equals r.
bool Scaling_Line(float r, float p, float n, float& m, float& b);
// Profile k moves to (k - 1) times (sx, sy) from where it was before any shift.
void Shift_Staircase(float sx, float sy);
// The last step of the staircase shift, reset with the profile list.
void Reset_Shift_Step();
float Last_Shift_X();
float Last_Shift_Y();

// The dialogs; `manual` says the user chose to work on the graph with the mouse.
// The values the last of the three selection dialogs (offset, scaling X, scaling Y) took at its
// OK, each read whole, in the order of its fields.
const std::array<float, 3>& Last_Selection_Values();
void Offset_Align_Profiles(bool& manual, std::vector<bool>& selected, bool& failed,
                           std::string& message);
void Scale_X_Profiles(bool& manual, std::vector<bool>& selected, bool& failed,
                      std::string& message);
void Scale_Y_Profiles(bool& manual, std::vector<bool>& selected, bool& failed,
                      std::string& message);
void Shift_Profiles(bool& failed, std::string& message);

// The mouse routines of the five modes.
void MouseMovement_DragPlot(winkit::Pane_Event event, float gx, float gy);
void MouseMovement_SelExclReg(winkit::Pane_Event event, float gx, float gy);
void MouseMovement_OffsetAlign(winkit::Pane_Event event, float gx, float gy);
void MouseMovement_ScaleX(winkit::Pane_Event event, float gx, float gy);
void MouseMovement_ScaleY(winkit::Pane_Event event, float gx, float gy);
// The routine of the present mode; false when no move mode is on.
bool Move_Mode_Mouse(winkit::Pane_Event event, float gx, float gy);

// The commands of the Profiles menu and tool bars that set the modes or run the dialogs
// (Shift, Offset/Align, Scaling X and Y, the plot's drag and its end, the excluded-region
// selection); false for any other command.
bool Move_Mode_Command(int command);

}  // namespace tervisk
