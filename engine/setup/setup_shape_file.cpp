// The numerical peak shapes of profile function 8, read once per run from the job's ".shp"
// file, and the parameter counts of the global searches.

#include <cstdlib>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/setup/setup_files.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

constexpr int Shape_Unit = 24;

// The file and the line of the failure, then the stop.
[[noreturn]] void stop_shape_file(std::string_view text, int line) {
    // The unit's name is the only trace of which file failed, so it is written with the line
    // number ahead of the stop.
    Write_Message(" => Numerical profile file: " + rt::Unit_File_Name(Shape_Unit) +
                  ", line: " + std::to_string(line));
    Show_Stop_Warning(text, 1);
    // Keeps the [[noreturn]] promise should Show_Stop_Warning come back, so callers need no return
    // after a failure.
    throw Run_Stop(std::string(text));
}

}  // namespace

// Expects a title line, the counts n and m, m shape values, then n rows of 2m + 1 numbers; a
// failed read or a count out of range ends the run.
void Read_Numerical_Profile() {
    auto& rc = Run_Controls;
    Open_Run_File_Or_Stop(20, 1);
    std::string title;
    if (rt::Read_Line(Shape_Unit, title) != rt::IO_OK)
        stop_shape_file(" => Error reading the numerical profile!", 1);
    Free_Format_Reader reader(Shape_Unit);
    // The title was read outside the reader, hence the 1 added to its count.
    const auto line = [&reader] { return reader.Lines() + 1; };
    float counts[2] = {0.0f, 0.0f};
    if (reader.Take(counts, 2) != rt::IO_OK)
        stop_shape_file(" => Error reading the numerical profile!", line());
    const int n = static_cast<int>(counts[0]);
    const int m = static_cast<int>(counts[1]);
    // Both counts are checked before they size the row or index the tables; a negative n is caught
    // by the second test.
    if (n > NPR) stop_shape_file(" => Too many points in numerical profile!", line());
    if (m > INPR || m < 0 || n < 0)
        stop_shape_file(" => Too many shapes in numerical profile!", line());
    // Holds one abscissa and a pair of values per shape: with m = 3 it has 7 elements, and shape 2
    // takes row[3] and row[4].
    std::vector<float> row(static_cast<std::size_t>(2 * m + 1));
    if (m > 0 && reader.Take(row.data(), m) != rt::IO_OK)
        stop_shape_file(" => Error reading the numerical profile!", line());
    for (int k = 1; k <= m; ++k) rc.Shape_Values(k) = row[k - 1];
    reader.End_Read();
    for (int t = 1; t <= n; ++t) {
        if (reader.Take(row.data(), 2 * m + 1) != rt::IO_OK)
            stop_shape_file(" => Error reading the numerical profile!", line());
        reader.End_Read();
        rc.Shape_Abscissa(t) = row[0];
        for (int k = 1; k <= m; ++k) {
            rc.Shape_Table_1(t, k) = row[2 * k - 1];
            rc.Shape_Table_2(t, k) = row[2 * k];
        }
    }
    // Reached only when all n rows were read, so the counts never announce a partly filled table.
    rc.Shape_Points = n;
    rc.Shape_Count = m;
    rt::Close_Unit(Shape_Unit);
}

// The sign of Cry is ignored, and values other than 2 and 3 in size report nothing.
void Report_Search_Count() {
    const auto& rc = Run_Controls;
    if (std::abs(rc.Cry) == 2) {
        List_And_Sum_F("(a,i3,a)", " => Montecarlo search for a number of ", rc.Nre, " parameters");
        if (rc.Nre == 0) Show_Stop_Warning("Montecarlo search for 0 parameters???", 1);
    } else if (std::abs(rc.Cry) == 3) {
        List_And_Sum_F("(a,i3,a)", " => Simulated Annealing for a number of ", rc.Nre,
                       " parameters");
        if (rc.Nre == 0) Show_Stop_Warning("Simulated Annealing for 0 parameters???", 1);
    }
}

}  // namespace engine
