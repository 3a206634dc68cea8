// Runs the console front end in-process: arguments as the run time keeps them, the console on
// files, a scratch directory, and the module state of the front end and the layer reset.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console_main.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "sequential_mode.h"
#include "stand_in_run_job.h"
#include "support/console_files.h"

namespace marl_test {

inline void Reset_Front_End() {
    engine::Message_Unit = 6;
    for (int i = 0; i <= engine::Max_File_Patterns; ++i) engine::Run_File_Names(i).clear();
    for (int i = 1; i <= engine::Max_File_Patterns; ++i) engine::Data_File_Extensions(i).clear();
    engine::File_Suffix_Mode = false;
    engine::Alternate_Reflection_File = 0;
    engine::Engine_Error = false;
    engine::Engine_Error_Text.clear();
    engine::Sequential_Mode = 0;
    engine::Multi_Pattern_Sequence = false;
    engine::Sequential_File_Number = 0;
    engine::Save_Calc_File = false;
    engine::Temperature_File_Switch = false;
    engine::Temperature_File_Name.clear();
    marl::Command_Line.clear();
    marl::End_Prompt = false;
    marl::Log_File_Name.clear();
    marl::Save_PRF_Files = marl::Save_HKL_Files = false;
    marl::Save_Microstructure_Files = marl::Save_DIS_Files = false;
    marl::Wait_At_End = true;
    marl::Data_Code_Base.clear();
}

// A folder below `top` whose path, with its dots, is some 330 characters long: six components
// of 53 characters each.
inline std::string Deep_Folder(const std::string& top) {
    std::string folder = top;
    for (int i = 0; i < 6; ++i)
        folder += "/" + std::string(50, char('a' + i)) + ".d" + char('0' + i);
    return folder;
}

class Front_End : public ::testing::Test {
  protected:
    Front_End() { stand_in::Reset(); }
    ~Front_End() override {
        quarnel::runtime::Close_All_Units();
        Reset_Front_End();
    }

    // Runs marl with the arguments and the typed input; returns the exit status.
    int run(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), "marl");
        std::vector<const char*> argv;
        for (const auto& a : arguments) argv.push_back(a.c_str());
        quarnel::runtime::Set_Command_Line(static_cast<int>(argv.size()), argv.data());
        quarnel::runtime::Close_All_Units();
        Reset_Front_End();  // each run stands for a start of the program
        console.reset();    // before the next capture takes the console
        console = std::make_unique<console_test::Console_Capture>(input);
        const int status = marl::Run_Console_Main();
        quarnel::runtime::Close_All_Units();
        screen = console->lines();
        return status;
    }

    // The banner as Write_Message shows it on the Linux build.
    static std::vector<std::string> Banner() {
        const std::string stars = " =>         " + std::string(58, '*');
        return {stars,
                " =>         ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **",
                stars,
                " =>                        M U L T I -- P A T T E R N",
                " =>             Rietveld, Profile Matching & Integrated Intensity",
                " =>                  Refinement of X-ray and/or Neutron Data",
                " =>                      (Multi_Pattern: Linux-version)",
                "  "};
    }

    static bool Ends_With(const std::string& line, const std::string& end) {
        return line.size() >= end.size() &&
               line.compare(line.size() - end.size(), end.size(), end) == 0;
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    console_test::Scratch_Directory scratch;
    std::unique_ptr<console_test::Console_Capture> console;
    std::vector<std::string> screen;
};

}  // namespace marl_test
