// A fresh job for the phase-record tests: the job defaults, one pattern, no parameter tables (as
// a program starts, whatever sizes an earlier test gave them), the line count at 0; a
// control-file fragment on unit 1 and the engine's messages on a unit of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/run_arrays.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"

namespace phase_test {

namespace rt = quarnel::runtime;

constexpr int Message_Test_Unit = 61;

class Phase_Fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "phase_" + std::string(info->test_suite_name()) + "_" + info->name() +
                           "_" + std::to_string(::getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(dir_);
        engine::Reset_Job_Defaults();
        engine::Deallocate_Refinement_Arrays();
        engine::Dimensions = engine::Engine_Dimensions{};
        engine::Dimensions.Number_of_Patterns = 1;
        engine::Dimensions.MaxREFLX = 20000;
        quarnel::Reset_FindFMT();
        quarnel::FindFMT_Error_Code = 0;
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(Message_Test_Unit, (dir_ / "messages.txt").string(), how), 0);
        engine::Message_Unit = Message_Test_Unit;
    }

    void TearDown() override {
        rt::Close_Unit(1);
        rt::Close_Unit(Message_Test_Unit);
        engine::Message_Unit = rt::Console_Output_Unit;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A file of the test's scratch directory with the given text.
    std::string Write_File(std::string_view name, std::string_view text) {
        const std::filesystem::path path = dir_ / name;
        std::ofstream(path) << text;
        return path.string();
    }

    // The fragment becomes the control file on unit 1, read from its first line.
    void Feed(std::string_view text) {
        const std::string path = Write_File("fragment.zid", text);
        rt::Close_Unit(1);
        rt::Open_Options how;
        how.status = rt::File_Status::Old;
        how.action = rt::File_Action::Read;
        ASSERT_EQ(rt::Open_Unit(1, path, how), 0);
    }

    // The next line of the control file after the readers are done (blank at its end).
    std::string Next_Control_Line() {
        std::string line;
        if (rt::Read_Line(1, line) != rt::IO_OK) return {};
        return line;
    }

    // The lines the engine has written to its message unit.
    std::vector<std::string> Messages() {
        rt::Flush_Unit(Message_Test_Unit);
        std::ifstream in(dir_ / "messages.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The message lines of the reader's error channel.
    static std::vector<std::string> Error_Lines() {
        std::vector<std::string> lines;
        for (int k = 1; k <= quarnel::FindFMT_Messages.nlines; ++k)
            lines.push_back(quarnel::FindFMT_Messages.lines(k));
        return lines;
    }

    std::filesystem::path dir_;
};

}  // namespace phase_test
