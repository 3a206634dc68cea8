#pragma once
// The Calculations menu's commands of peak search and single-peak fitting: the detection of
// peaks, satellites and background points with their condition dialogs, the seeding of the
// fitting peaks, the two fitting dialogs and the commands that start a fit.

#include <string>

namespace tervisk {

// The three condition commands: `failed` with the message to show (or "Cancelled").
void Detect_Peaks(bool& failed, std::string& message);
void Detect_Satellites(bool& failed, std::string& message);
void Detect_Background(bool& failed, std::string& message);
// The detected peaks as starting peaks of the fit, with their estimated widths.
void Detect_Fit_Peaks();

// Dialog 170 and dialog 178: false when cancelled or refused.
bool Edit_CW_Fit();
bool Edit_TOF_Fit();

// "Start/Repeat Refinement" and "Load PIK/NEW file".
void Start_Repeat_Refinement();
void Load_PIK_Command();

// The main window's handler for the commands above and the tables' "Clear all"; false for a
// command that is not one of them.
bool Peak_Fit_Command(int command);

}  // namespace tervisk
