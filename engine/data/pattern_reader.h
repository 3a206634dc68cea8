#pragma once
// The observed-pattern reader: reads the data file of one pattern in the format its instrument
// code (Pattern_Block.Ins) selects and leaves the points in the engine's point arrays (TXV, Y,
// VAR, IWW), with the pattern's range, point count and the values later stages use.
//
// The run set-up calls Read_Pattern_Data once per pattern, in pattern order. Consecutive
// patterns that name the same data file read consecutive parts of it (banks): the file then
// stays open on unit 4 from one pattern to the next.

#include <string>

namespace engine {

// Reads pattern n. An unusable file stops the run (Show_Stop_Warning, engine::Run_Stop).
void Read_Pattern_Data(int n);

// The common tail that follows every reader: keeps or closes the data file, thins to every
// Ste-th point, sets YMAX, clears YC and puts one abscissa after the last point.
void Finish_Pattern_Data(int n);

// State kept by the reader from one call to the next (one set for the whole job).

// The data file stays open after this pattern because the next pattern names the same file;
// the next call reads on from where this one stopped.
inline bool Data_Unit_Kept = false;
// Bank or set number of the data last read; written in the DATT record.
inline int DATA_BANK = 0;
// Multipliers of abscissae and of intensities and standard deviations (codes 10 and 14).
inline float fac_x = 1.0f;
inline float fac_y = 1.0f;
// The multi-bank file being read has RALF binning (code 14).
inline bool Ralf_Binning = false;
// Title and instrument name of the current file (132 characters each), echoed to the listing.
inline std::string Data_File_Title;
inline std::string Data_Instrument_Name;
// Re-sampling of code-10 data: 0 none, 1 interpolate to Interp_Step, 2 already on that step.
inline int Interp_Mode = 0;
inline float Interp_Step = 0.0f;

// Starts a job: the data unit is not kept open and the reader's state is back at its start.
void Reset_Pattern_Reader();

}  // namespace engine
