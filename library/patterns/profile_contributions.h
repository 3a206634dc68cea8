#pragma once
// The profile contribution file (.spr): per point of a powder profile its observed and
// calculated intensity, background, variance and abscissa, and the contribution coefficient of
// each reflection (a consecutive range of the reflection list) to the point. The refinement
// engine writes it; the engine and the annealing program read it back with this reader, each
// reporting failures in its own way.
#include <cstdint>
#include <string>
#include <vector>

#include "numerics/strings_core.h"

namespace quarnel {

struct Spr_File_Point {
    float Yobs = 0.0f;
    float Ycal = 0.0f;
    float Background = 0.0f;
    float Sigma2 = 0.0f;
    float Abscissa = 0.0f;
    std::int32_t NRef1 = 0;  // first and last contributing reflections
    std::int32_t NRef2 = 0;
    std::vector<float> Contrib;  // the contributions of reflections NRef1 to NRef2
    int Line = 0;                // the point's line in the file, from 1
};

struct Spr_File_Record {
    std::int32_t Npoi = 0;            // points kept
    std::int32_t Npoi_Announced = 0;  // points the header announces
    std::int32_t Neff = 0;            // reflections the header announces
    std::string X_Unit;               // 6 characters
    std::vector<Spr_File_Point> Points;
    float Sum_Yobs = 0.0f;
    float Mean_Sigma2 = 0.0f;                 // over the points the header announces
    std::vector<int> Unreadable_Point_Lines;  // point numbers whose line could not be read
    // The lines of the file (from 1) that could not be read: a point line holding a word that is
    // no number, or a value that is not finite, and a line of contributions that its fields do
    // not hold; for a reader that refuses the file with its line.
    std::vector<int> Unreadable_File_Lines;
    // The line of the point whose reflections reach beyond the limit, where the points end
    // (0 when they end otherwise).
    int End_Line = 0;
    // The line (from 1) that holds a NUL or a carriage return within it, and which of them:
    // such a file is refused there (Spr_Read_Result::Bad_Line).
    int Fault_Line = 0;
    Line_Fault Fault = Line_Fault::None;
};

enum class Spr_Read_Result { Read, Not_Opened, Bad_Header, Bad_Line };

// Reads the file at `path`. A point whose last contributing reflection lies beyond
// `reflection_limit` ends the points; a limit of 0 takes the header's reflection count (and is
// set to it). An unreadable point line keeps the point with zero values and the reflection
// range of the point before it; the end of the file ends the points. Each line's tabs, form
// feeds, vertical tabs and no-break spaces are blanks (one column each, as an editor shows
// them); a line that holds a NUL or a carriage return within it ends the reading with
// Bad_Line, its number and its fault in the record.
Spr_Read_Result Read_Spr_Contents(const std::string& path, int& reflection_limit,
                                  Spr_File_Record& spr);

}  // namespace quarnel
