#pragma once
// The numerical resolution table of the time-of-flight patterns refined without a resolution
// file (Res 0): TOF_irf_file.irf in the working directory, one bank per such pattern, with the
// widths, decay coefficients and shift that the refinement fitted reflection by reflection, for
// a later run to read as a lookup table (profile function 9, Res 5). The user moves the count
// that ends each table to its head, as the file's own note asks.
//
// The driver opens the file before its main pass when a pattern asks for a bank, starts and
// ends each bank around the pattern's phases and closes the file after the pass; the phase
// block adds the reflections' lines.

namespace engine {

// A time-of-flight pattern in use without a resolution file.
bool TOF_Table_Wanted(int p);

// The file and its two head lines, when at least one pattern wants a bank. A file that cannot
// be opened is named in a message; the run goes on without it.
void Open_TOF_Resolution_File();
void Begin_TOF_Bank(int p);
// The line of reflection X of phase n in pattern p, when the phase and its profile function
// (7, 9, 10, 13) give one and its d-spacing exceeds the last line's by more than 0.001.
void Add_TOF_Table_Line(int p, int n, int X);
void End_TOF_Bank(int p);
void Close_TOF_Resolution_File();

}  // namespace engine
