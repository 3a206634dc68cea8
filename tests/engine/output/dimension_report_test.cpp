// The dimension report at the end of the listing: the run's dynamic sizes, the memory total and
// the fixed limits, line for line as the listing lays them out.

#include "engine/output/dimension_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/storage/engine_dimensions.h"
#include "engine/storage/run_arrays.h"
#include "numerics/runtime_units.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// Writes the report through unit 17 with the given memory total and returns the whole file as
// text. The process id in the file name keeps two test processes running at once from overwriting
// each other's file. The global memory total is swapped for the call and put back afterwards, so
// other tests see it unchanged.
std::string Report(std::int64_t memory) {
    const fs::path file =
        fs::temp_directory_path() / ("dimension_report_" + std::to_string(::getpid()) + ".out");
    const std::int64_t kept = engine::Array_Memory_Total;
    engine::Array_Memory_Total = memory;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    EXPECT_EQ(rt::Open_Unit(17, file.string(), o), rt::IO_OK);
    engine::Write_Dimension_Report(17);
    // The unit must be closed before the file is read back, because output still held in its
    // buffer would be missing from the text.
    rt::Close_Unit(17);
    engine::Array_Memory_Total = kept;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(file);
    return text.str();
}

TEST(Dimension_Report, ListsTheRunSizesTheMemoryAndTheFixedLimits) {
    // The run sizes are global, so a full copy is kept and restored at the end. The checks in
    // between are EXPECT rather than ASSERT, so a failed one does not leave the function before
    // the restore.
    const engine::Engine_Dimensions kept = engine::Dimensions;
    engine::Dimensions.MaxPOINT = engine::Standard_MaxPOINT;
    engine::Dimensions.MaxREFLX = engine::Standard_MaxREFLX;
    engine::Dimensions.MaxPARAM = engine::Standard_MaxPARAM;
    engine::Dimensions.MaxOVERL = engine::Standard_MaxOVERL;
    const std::string text = Report(123456789);
    const std::string dash66 = " " + std::string(66, '-'), dash58 = " " + std::string(58, '-');
    // The size set through MaxREFLX is listed under the label MaxREFLT.
    const std::string head =
        "\n" + dash66 + "\n => Number of bytes for floating point variables: 4\n" +
        " => Dimensions of dynamic allocated arrays in this run of Marlinde:\n" + dash66 +
        "\n\n => Total approximate array memory (dynamic + static): 123456789 bytes\n\n" +
        "    MaxPOINT=    70000 Max.num. of points(+int. Inten.)/diffraction pattern       \n" +
        "    MaxREFLT=    20000 Max.num. of reflections/diffraction pattern               \n" +
        "    MaxPARAM=      500 Max.num. of refinable parameters                          \n" +
        "    MaxOVERL=     2024 Max.num. of overlapping reflections                       \n\n" +
        dash58 + "\n => Number of bytes for floating point arrays: 4\n" +
        " => Dimensions of fixed arrays in this release of Marlinde:\n" + dash58 + "\n\n" +
        "    NPATT   =       80 Max.num. of powder diffraction patterns                    \n" +
        "    NATS    =      830 Max.num. of atoms (all kind) in asymmetric unit            \n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("    N_EQ    =      384 Max.num. of user-supplied symmetry "
                        "operators/propagation vectors\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with(
        "    NSOL    =       10 Max.num. of solutions to be stored in Montecarlo searchs   \n"));
    // Twenty fixed limits after the second rule.
    const std::string fixed = text.substr(text.rfind(dash58) + dash58.size() + 2);
    // The rule of 66 dashes also contains the 58-dash pattern, so the search runs from the end to
    // reach the last rule. The 2 skips that rule's line end and the blank line, which leaves one
    // line end per limit.
    EXPECT_EQ(std::count(fixed.begin(), fixed.end(), '\n'), 20);
    // A total beyond nine digits fills its field with asterisks.
    EXPECT_NE(Report(5'000'000'000).find("(dynamic + static): ********* bytes"), std::string::npos);
    engine::Dimensions = kept;
}

}  // namespace
