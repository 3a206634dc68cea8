#pragma once
// Files for other programs from the workbench's tables: the background points (.bgr), and the
// selected peaks as a free list, as the input of the propagation-vector search (.sat), of the
// indexing program by dichotomy (.gnx) and of the outside indexing programs ITO and TREOR.

#include <string>

namespace tervisk {

// `message`: the file written, or why not ("Cancelled" when the user cancelled).
void Write_Background_File(bool& failed, std::string& message);

// format: "FreeFormat", "moduselFormat", "GanterixFormat", "ItoFormat" or "TreorFormat".
void Write_Peaks_File(const std::string& format, bool& error, std::string& message,
                      std::string* file_name = nullptr);

// The leading integer of an instrument text ("  3  - M3T" gives 3); -99 when it has none.
int Instrument_Code(const std::string& instrument);

// The main window's handler for the save commands; false for any other command.
bool Peak_File_Command(int command);

}  // namespace tervisk
