#pragma once
// A job filled by hand for the codeword and constraint tests: the data model as the control-file
// reader would leave it, starting from a clean state in every test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/math_core.h"
#include "numerics/runtime_units.h"

namespace codes_test {

// Every member of every fixed block back to its default, the kept scalars that these tests use
// cleared, one phase and one pattern, MaxPARAM 500 and VALX allocated (0..MaxPARAM).
inline void Reset_Job(int phases = 1, int patterns = 1, int max_param = 500) {
    using namespace engine;
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* member : block->members()) member->reset();
        for (int step = 1; step <= 6; ++step) block->reset_scalars(static_cast<Reset_Step>(step));
    }
    Run_Controls.Aut_Flag = false;
    Run_Controls.Codes_Decoded = false;
    Run_Controls.Highest_Param_Number = 0;
    Phase_Flags.Nph = phases;
    Dimensions.Number_of_Patterns = patterns;
    Dimensions.MaxPARAM = max_param;
    auto& valx = Parameter_Arrays.VALX;
    valx.release();
    valx.allocate({max_param + 1});
    valx.reset();
    for (int p = 1; p <= NPHT; ++p)
        for (int k = 1; k <= NPATT; ++k) Pattern_Block.Phase_Contribution(p, k) = 1;
    quarnel::Reset_FindFMT();
    quarnel::FindFMT_Error_Code = 0;  // the reset of the reader keeps the code
    quarnel::Reset_Math_Tolerance();
}

// Decoded cells of an item: the parameter number and the multiplier in the code cell.
struct Cell {
    int number;
    float multiplier;
};

inline Cell Global_Cell(int slot, int pattern = 1) {
    using engine::Global_Params;
    return {Global_Params.Global_Param_Numbers(slot, pattern),
            Global_Params.Global_Param_Codes(slot, pattern)};
}
inline Cell Atom_Cell(int atom, int slot) {
    using engine::Atom_Arrays;
    return {Atom_Arrays.xl_Number(atom, slot), Atom_Arrays.xl_Code(atom, slot)};
}
inline Cell Phase_Cell(int phase, int slot, int pattern = 1) {
    using engine::Phase_Pattern_Params;
    return {Phase_Pattern_Params.Phase_Param_Numbers(phase, slot, pattern),
            Phase_Pattern_Params.Phase_Param_Codes(phase, slot, pattern)};
}

inline void Expect_Cell(const Cell& cell, int number, float multiplier, const std::string& what) {
    EXPECT_EQ(cell.number, number) << what;
    EXPECT_FLOAT_EQ(cell.multiplier, multiplier) << what;
}

// The engine's messages on a scratch file for the life of the object.
class Message_Capture {
  public:
    Message_Capture()
        : path_(std::filesystem::temp_directory_path() /
                ("marlinde_messages_" + std::to_string(::getpid()) + ".txt")) {
        quarnel::runtime::Open_Spec spec;
        spec.status = quarnel::runtime::File_Status::Replace;
        unit_ = quarnel::runtime::First_Free_Unit();
        quarnel::runtime::Open_Unit(unit_, path_.string(), spec);
        engine::Message_Unit = unit_;
    }
    ~Message_Capture() {
        engine::Message_Unit = 6;
        quarnel::runtime::Close_Unit(unit_);
        std::filesystem::remove(path_);
    }
    std::vector<std::string> lines() {
        quarnel::runtime::Flush_Unit(unit_);
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

  private:
    std::filesystem::path path_;
    int unit_ = 0;
};

}  // namespace codes_test
