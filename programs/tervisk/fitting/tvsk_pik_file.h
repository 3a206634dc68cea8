#pragma once
// The peak-fitting parameter file (.pik, .new, and the _new.pik each fit writes): a title, the
// fitting range with the counts and conditions of the run, the wavelengths or the d-to-TOF
// coefficient, the global profile parameters, the background points and the peaks, each
// value with its refinement code. Constant-wavelength files are told from time-of-flight ones
// by the comment line after the title.

#include <cstdio>
#include <string>

namespace tervisk {

// Reads the file into the fitting tables; sets `error` (after showing why) on every failure,
// leaving what was read before it in the tables.
void Read_PIK_File(const std::string& file_name, bool& error);

// The next line whose first character, after left adjustment, is not "!", left-adjusted and
// whole (no number cut at a column); false at the end of the file.
bool Read_PIK_Line(std::FILE* file, std::string& line);

// The new file, the base name of the data file followed by "_new.pik", from the fitting
// tables and the refined parameter vector.
void Write_CW_PIK_File(float chi2, const std::string& data_file, const std::string& title);
void Write_TOF_PIK_File(float chi2, const std::string& data_file, const std::string& title);

}  // namespace tervisk
