#pragma once
// The format readers that run inside Read_Pattern_Data, one per instrument code, each with
// the data file open on unit 4 (pattern_reader.cpp dispatches to them). The vendor readers
// called by name (UXD, GSAS, PANalytical) have headers of their own.

namespace engine::pattern_io {

// Code 0: range line (or BANK line) and free-format intensities.
void Read_Free_Range_Data(int n);
// Code 10: X, Y, sigma lines with the optional XYDATA heading.
void Read_XY_Sigma_Data(int n);
// Code 1: range line, then ten (counters, counts) pairs a line.
void Read_Counter_Pairs_Data(int n);
// Code 2: dated header and 400 cells at a step of 0.2.
void Read_Dated_Cells_Data(int n);
// Code 3: numor file.
void Read_Numor_Data(int n);
// Code 6: summed detectors with monitors, up to the end mark -1000.
void Read_Summed_Detector_Data(int n);
// Code 5: three heading lines, parameter line with monitors, optional standard deviations.
void Read_Monitor_Data(int n);
// Code 7: (position, intensity, standard deviation) triplets.
void Read_Triplet_Data(int n);
// Code 8: two heading lines, range, blocks of intensities and of standard deviations.
void Read_Sigma_Block_Data(int n);
// Code 4: alternating lines of ten intensities and ten standard deviations.
void Read_Sigma_Line_Data(int n);
// Code -4: dated synchrotron scans, dead-time corrected and monitor normalised.
void Read_Synchrotron_Scan_Data(int n);
// Codes 11 and -11: variable counting time.
void Read_Variable_Time_Data(int n);
// Codes 14 and -14: multi-bank time-of-flight files, one bank a pattern.
void Read_Multibank_TOF_Data(int n);

// The DATT record of the .rpa file, when Rpa > 0.
void Write_DATT_Record(int n);

}  // namespace engine::pattern_io
