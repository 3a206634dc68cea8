#pragma once
// Helpers of the reflection-list tests: a job with its arrays allocated for one small set of
// dimensions, and the listing (unit 7) and messages caught on scratch units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"

namespace data_test {

namespace rt = quarnel::runtime;

// The lines written to a unit opened as a scratch file for the life of the object.
class Unit_Capture {
  public:
    explicit Unit_Capture(int unit) : unit_(unit) {
        rt::Close_Unit(unit_);
        rt::Open_Spec spec;
        spec.status = rt::File_Status::Scratch;
        rt::Open_Unit(unit_, "", spec);
    }
    ~Unit_Capture() { rt::Close_Unit(unit_); }
    Unit_Capture(const Unit_Capture&) = delete;
    Unit_Capture& operator=(const Unit_Capture&) = delete;

    std::vector<std::string> lines() {
        rt::Flush_Unit(unit_);
        rt::Rewind_Unit(unit_);
        std::vector<std::string> out;
        std::string line;
        while (rt::Read_Line(unit_, line) == rt::IO_OK) out.push_back(line);
        rt::Close_Unit(unit_);
        rt::Open_Spec spec;
        spec.status = rt::File_Status::Scratch;
        rt::Open_Unit(unit_, "", spec);
        return out;
    }

  private:
    int unit_;
};

// A job of `patterns` patterns with every array allocated and reset; the listing goes to a
// scratch unit 7 and the messages to a scratch unit.
class Job_Test : public ::testing::Test {
  protected:
    static constexpr int Message_Scratch_Unit = 91;

    void Allocate(int points, int reflections, int params = 20, int overlaps = 64,
                  int patterns = 1) {
        engine::Deallocate_Refinement_Arrays();
        engine::Dimensions = {patterns, points, reflections, params, overlaps};
        engine::Allocate_Refinement_Arrays();
        engine::Reset_Job_Defaults();
    }
    void SetUp() override {
        saved_unit_ = engine::Message_Unit;
        engine::Message_Unit = Message_Scratch_Unit;
        Allocate(200, 1000);
    }
    void TearDown() override {
        engine::Deallocate_Refinement_Arrays();
        engine::Message_Unit = saved_unit_;
    }

    Unit_Capture listing{7};
    Unit_Capture messages{Message_Scratch_Unit};

  private:
    int saved_unit_ = 6;
};

}  // namespace data_test
