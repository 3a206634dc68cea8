// The job description of a QKF file: title, phases, patterns with their radiation, geometry
// and range (also as sin(theta)/lambda, Q and d-spacing) and command lines.
#pragma once

#include <string>

#include "numerics/array.h"

namespace quarnel {

// A (minimum, maximum) pair, or (wavelength 1, wavelength 2).
using Range_Pair = Vec<float, 2>;

struct Job_Description {
    std::string Title;  // 120 characters
    int Num_Phases = 0;
    int Num_Patterns = 0;
    int Num_Cmd = 0;
    Array<std::string, 1> Pat_Type;  // 16 characters
    Array<std::string, 1> Phas_Nam;  // 128 characters
    Array<std::string, 1> Cmd;       // 128 characters
    Array<Range_Pair, 1> Range_Stl;  // sin(theta)/lambda
    Array<Range_Pair, 1> Range_Q;    // 4 pi sin(theta)/lambda
    Array<Range_Pair, 1> Range_D;    // d-spacing
    Array<Range_Pair, 1> Range_2theta;
    Array<Range_Pair, 1> Range_Energy;
    Array<Range_Pair, 1> Range_Tof;
    Array<Range_Pair, 1> Lambda;
    Array<float, 1> Ratio;
    Array<float, 1> Dtt1;
    Array<float, 1> Dtt2;
};

// Empties the record: texts blank, counts 0, lists released.
void Reset_Job_Description(Job_Description& job);

// Reads the TITLE, PHASE_, PATT_ and CMDL lines of the range. A pattern line that the
// free-format reader cannot read ends the reading (FindFMT_Error_Code tells what failed).
void Get_Job_Description(const Array<std::string, 1>& lines, int first, int last,
                         Job_Description& job);

}  // namespace quarnel
