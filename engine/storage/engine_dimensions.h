#pragma once
// The job's number of patterns and the four sizes of the run-time arrays, read from the
// dimension file `marlinde.dim` each time a control file is read.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `NPATT` as the job's number of patterns: `Dimensions.Number_of_Patterns` (`NPATT` is the
//   limit)

#include <cstdint>

namespace engine {

struct Engine_Dimensions {
    std::int32_t Number_of_Patterns = 0;  // set by the control-file reader, never by the file
    std::int32_t MaxPOINT = 0;            // points of a pattern (integrated intensities included)
    std::int32_t MaxREFLX = 0;            // reflections of a pattern
    std::int32_t MaxPARAM = 0;            // refinable parameters of the job
    std::int32_t MaxOVERL = 0;            // reflections contributing to one point
};

inline Engine_Dimensions Dimensions;

// Standard values, used when the file is missing or a value cannot be read.
constexpr std::int32_t Standard_MaxPOINT = 70000;
constexpr std::int32_t Standard_MaxREFLX = 20000;
constexpr std::int32_t Standard_MaxPARAM = 500;
constexpr std::int32_t Standard_MaxOVERL = 2024;

// Finds the dimension file (working directory first, then the directory named by MARLINDE) and
// sets MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL from it; warnings go through Write_Message.
void Read_Dimension_File();

}  // namespace engine
