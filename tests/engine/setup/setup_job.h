// A job for the tests of the run set-up: the data model reset and its arrays allocated for a few
// patterns, the listing and the summary on scratch files in a scratch working directory, the
// message unit captured, and a silicon job filled in as the control-file reader leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "stand_ins.h"
#include "support/console_files.h"

namespace setup_test {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

inline const fs::path Files = fs::path(SETUP_TEST_FILES);

class Setup_Job : public ::testing::Test {
  protected:
    void SetUp() override {
        console_ = std::make_unique<console_test::Console_Capture>();
        scratch_ = std::make_unique<console_test::Scratch_Directory>();
        Reset_Stand_Ins();
        quarnel::FindFMT_Error_Code = 0;
        Prepare(1);
    }
    void TearDown() override {
        rt::Close_All_Units();
        engine::Deallocate_Refinement_Arrays();
        engine::Reset_Pattern_Reader();
        engine::Sequential_Mode = 0;
        engine::Temperature_File_Switch = false;
        scratch_.reset();
        console_.reset();
    }

    // A job of `patterns` patterns with the data model at its defaults.
    void Prepare(int patterns, int max_point = 4000) {
        using namespace engine;
        rt::Close_All_Units();
        Deallocate_Refinement_Arrays();
        // Members that a job reset keeps would carry over from the test before.
        for (Fixed_Block* block : Fixed_Blocks())
            for (Fixed_Member* member : block->members())
                if (member->step() == Reset_Step::Kept) member->reset();
        static_cast<Run_Controls_Kept&>(Run_Controls) = {};
        Reset_Job_Defaults();
        Dimensions = {patterns, max_point, 400, 60, 100};
        Allocate_Refinement_Arrays();
        for (int i = 0; i <= Max_File_Patterns; ++i) Run_File_Names(i).clear();
        for (int i = 1; i <= Max_File_Patterns; ++i) Data_File_Extensions(i).clear();
        Run_File_Names(0) = "job";
        Reset_Pattern_Reader();
        rt::Open_Unit(7, "job.out", {rt::File_Status::Replace, rt::File_Action::Write});
        rt::Open_Unit(8, "job.sum", {rt::File_Status::Replace, rt::File_Action::Write});
    }

    // The lines written so far on a unit's file.
    static std::vector<std::string> Lines_Of(int unit, const fs::path& file) {
        if (rt::Unit_Is_Open(unit)) rt::Flush_Unit(unit);
        return console_test::File_Lines(file);
    }
    std::vector<std::string> Listing() { return Lines_Of(7, "job.out"); }
    std::vector<std::string> Summary() { return Lines_Of(8, "job.sum"); }
    std::vector<std::string> Messages() { return console_->lines(); }

    // The message of the run stop that `run` ends in; empty when it does not stop.
    template <class F>
    static std::string Stop_Message(F&& run) {
        try {
            run();
        } catch (const engine::Run_Stop& stop) {
            return stop.what();
        }
        return {};
    }

    fs::path Scratch() const { return scratch_->path(); }

  private:
    std::unique_ptr<console_test::Console_Capture> console_;
    std::unique_ptr<console_test::Scratch_Directory> scratch_;
};

// Whether `lines` holds `expected` as consecutive lines from some position; the position, or
// -1.
inline int Find_Block(const std::vector<std::string>& lines,
                      const std::vector<std::string>& expected, int from = 0) {
    for (int i = from; i + static_cast<int>(expected.size()) <= static_cast<int>(lines.size());
         ++i) {
        bool all = true;
        for (std::size_t k = 0; k < expected.size() && all; ++k) all = lines[i + k] == expected[k];
        if (all) return i;
    }
    return -1;
}

inline int Find_Line(const std::vector<std::string>& lines, std::string_view line, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i] == line) return i;
    return -1;
}

// Fills the job with silicon (F d -3 m, a = 5.4309) on one constant-wavelength X-ray pattern
// read from files/si.dat (free format), as the control-file reader leaves it.
void Silicon_Job();

// Fills the job with the garnet Y3(Fe,Al)5O12 (I a -3 d, a = 12.19) on the constant-wavelength
// neutron pattern of the examples (GSAS file), as the control-file reader leaves it.
void Garnet_Job();

}  // namespace setup_test
