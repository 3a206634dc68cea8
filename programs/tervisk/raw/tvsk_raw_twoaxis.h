#pragma once
// Raw scans of the two-axis multidetector powder instruments (.5k9, .5k9o, .b78): a header of
// twelve lines, then one line per step with the angle and the counts of every detector cell;
// each cell becomes one profile.

#include <string>

namespace tervisk {

// Cells of the multidetector by the file name: 70 for ".b78", 20 for ".5k9o", else 50.
int Raw_Detector_Cells(const std::string& name);
// Adds ndet profiles after entry `count` (raised by ndet on success); failed with the reason
// otherwise, the list's count unchanged.
void Read_Raw_TwoAxis_File(const std::string& name, int ndet, int& count, bool& failed,
                           std::string& message);
// The File menu's opener: dialog 158 (efficiency correction), the read and the abscissa check.
void Open_Raw_Data_File(const std::string& name);
// Command 40157 with its file dialog; false for any other command.
bool Raw_Data_Command(int command);

}  // namespace tervisk
