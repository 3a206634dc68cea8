#pragma once
// What the tests of the area-detector window share: the detector set for an instrument, the
// numors of a directory read as the window reads them, and, inside the window's loop, the
// panel's instrument chosen and its numors read as a user does.

#include <filesystem>
#include <string>

#include "raw/tvsk_detector2d.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk_test {

// The detector of an instrument of nx by ny pixels, its image set up for them.
inline void Set_Detector(const std::string& instrument, int nx, int ny) {
    tervisk::Detector2D_State& d = tervisk::Detector2D();
    d.Detector_Instrument = instrument;
    d.Detector_Nx = nx;
    d.Detector_Ny = ny;
    tervisk::Setup_Detector_Image();
}

// The directory listed and its numors first..last read into the window's list.
inline bool Read_Directory_Numors(const std::filesystem::path& dir, int first, int last) {
    tervisk::Detector2D().Detector_Data_Directory = dir.string();
    int lo = 0, hi = 0;
    tervisk::Scan_Numor_Directory(dir.string(), lo, hi);
    return tervisk::Read_Detector_Numors(first, last);
}

// The instrument at `choice` of the panel's list (2 P6V, 3 W7) chosen and its numor directory
// asked for with "...".
inline void Choose_Detector_Instrument(int choice) {
    winkit::Dlg_Put_Combo(1577, choice);
    winkit::Dlg_User_Change(1577);
    winkit::Dlg_Press_Button(1578);
}

// The same, then the numors of the directory read with "Read".
inline void Read_Instrument_Numors(int choice) {
    Choose_Detector_Instrument(choice);
    winkit::Dlg_Press_Button(1584);
}

}  // namespace tervisk_test
