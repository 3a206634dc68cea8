#pragma once
// Sequential mode in the window: one control file refined against a numbered series of data
// files, one run per existing file, with a log, one line per file in the message pane and
// copies of the results the user asked to keep. Its settings come from the command text of
// the "seq"/"cyc" command line or, when that is blank, from the options dialog.

#include <string>

#include "engine/output/sequential_files.h"

namespace wmarl {

struct Sequential_Settings {
    std::string job;        // starting control file, without ".zid"
    std::string data_code;  // the data files' name before the number
    std::string extension;  // with its dot
    int first = 0, last = 0;
    engine::Sequential_Saves saves;
    bool save_calc = false;
};

// Dialog 101, "Marlinde Sequential Options"; false when cancelled.
bool Sequential_Options_Dialog(Sequential_Settings& settings);
// The runs of the last series whose run stopped (its log says why).
inline int Sequential_Failures = 0;

// Runs a whole series; returns when it has ended. A run that stops is recorded as a failure
// and the series goes on with the next file.
void Run_Sequential_Mode(const std::string& command);

}  // namespace wmarl
