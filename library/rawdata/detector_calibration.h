// Detector calibration files of the multi-detector powder instruments K7R, P6V, S9 and X52:
// the angular offset of each counter, the efficiency of each cell and the cells that take part
// in a sum. The summing rules apply a calibration when a caller passes one.
//
// The K7R, P6V and S9 lines are read by GETNUM up to their first word that is no number; the
// numbers a line's format holds (25 on a K7R line, up to six of P6V angles and efficiencies, four
// zone cells, two and three on S9 lines) are each read whole, cell and counter numbers as
// integers, so that a damaged one (1e, 1,5, NaN, a word) is refused with the line and the file
// after the section's message, never taken for the end of a shorter line. The X52 count and its
// free-format lists are read the same way (1,5 is two values of a list, refused where its second
// part would be left beyond the last value read), and a count beyond what the file can hold is
// refused before the cells are allocated.
#pragma once

#include <string>

#include "numerics/array.h"

namespace quarnel {

struct Detector_Calibration_Record {
    std::string Instrm_Name;
    int Num_Detectors = 0;
    int Cells_Per_Detector = 0;
    Array<float, 1> Detector_Position;  // (counter)
    Array<float, 2> Cell_Efficiency;    // (cell, counter)
    Array<bool, 2> Cell_Active;         // (cell, counter)
};

// True only after a read that filled a record completely.
inline bool Calibration_Loaded = false;
// Cell numbers of the last X52 calibration in ascending order of position.
inline Array<int, 1> X52_Cell_Order;

void Load_Detector_Calibration(const std::string& file_name, const std::string& instrument,
                               Detector_Calibration_Record& calibration);
void Load_Calibration_K7R(const std::string& file_name, Detector_Calibration_Record& calibration);
void Load_Calibration_P6V(const std::string& file_name, Detector_Calibration_Record& calibration);
void Load_Calibration_S9(const std::string& file_name, Detector_Calibration_Record& calibration);
void Load_Calibration_X52(const std::string& file_name, Detector_Calibration_Record& calibration);

}  // namespace quarnel
