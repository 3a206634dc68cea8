#pragma once
// The switches of the Calculations menu's three click modes (profile fitting, peak detection,
// background): their Enable and Disabled commands, the insert and delete switches, and the
// click of each mode handed to the mouse handler.

namespace tervisk {

struct Calculation_Switches {
    bool Peak_Insert = false, Peak_Delete = false;
    bool Background_Insert = false, Background_Delete = false;
    bool Fitting_Enabled_Before = false;
};
Calculation_Switches& Calc_Switches();

// The commands above; false for any other command.
bool Calculation_Mode_Command(int command);

// A click of calculation sub-mode 1 (fitting range and peaks), 2 (peaks) or 3 (background).
void Calculation_Mode_Click(int sub_mode, float x, float y);

}  // namespace tervisk
