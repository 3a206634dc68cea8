#pragma once
// GSAS powder data files: one bank a pattern, a BANK line with the point count, binning and
// data type, then fixed-column records (STD counts with counter numbers, ESD pairs, ALT
// triplets; CONST or RALF binning).

namespace engine {

// Reads the BANK line and the data records of one bank from the data file open on unit 4.
void Read_GSAS_Data(int n);

}  // namespace engine
