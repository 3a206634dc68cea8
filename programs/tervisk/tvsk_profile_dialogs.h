#pragma once
// The dialogs of the Calculations menu's point-by-point tools: "Smoothing / filtering", the
// sum-and-average grid, the two difference lists, "Multiply Y / Shift X" and the choice of an
// efficiency file. The work itself is in tvsk_profile_tools.

#include <string>

namespace tervisk {

// Numbers of the resource dialogs, by which the tests' responders know them.
enum Tool_Dialog : int {
    Smoothing_Dialog = 171,
    Sum_Dialog = 172,
    Difference_Dialog = 173,
    Multiply_Shift_Dialog = 174,
};

// The menu commands; the last four report through failed and message, which the menu
// handling shows unless it is "Cancelled".
void Smooth_Fourier();
void Smooth_Polynomial();
void Sum_Profiles(int mode, bool& failed, std::string& message);
void Subtract_Profiles(bool& failed, std::string& message);
void Multiply_Shift_Profiles(bool& failed, std::string& message);
void Apply_Efficiency_Correction(bool& failed, std::string& message);

}  // namespace tervisk
