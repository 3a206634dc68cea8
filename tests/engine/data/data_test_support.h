#pragma once
// Helpers of the reflection-list tests: a job with its arrays allocated for one small set of
// dimensions, and the listing (unit 7) and messages caught on scratch units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"

namespace data_test {

namespace rt = quarnel::runtime;

// The lines written to a unit opened as a scratch file for the life of the object.
class Unit_Capture {
  public:
    explicit Unit_Capture(int unit) : unit_(unit) {
        rt::Close_Unit(unit_);
        rt::Open_Options how;
        how.status = rt::File_Status::Scratch;
        rt::Open_Unit(unit_, "", how);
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
        rt::Open_Options how;
        how.status = rt::File_Status::Scratch;
        rt::Open_Unit(unit_, "", how);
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
    // Taken when the test is made: a test may set up its job again, and the unit must still
    // go back to the one before the test.
    int saved_unit_ = engine::Message_Unit;
};

// Cubic phases of a = 4 A (P m -3 m) on a constant-wavelength pattern from 10 to 100 degrees
// (200 points, wavelengths of 1.5 A), their reflections read from files (Irf 1).
inline void Cubic_Phases_On_Pattern(int phases) {
    using namespace engine;
    auto& pb = Pattern_Block;
    pb.Uni(1) = 0;
    pb.Thmin(1) = 10.0f;
    pb.Thmax(1) = 100.0f;
    pb.NPTS(1) = 200;
    for (int i = 1; i <= 200; ++i) Point_Arrays.TXV(i, 1) = 10.0f + 90.0f * (i - 1) / 199.0f;
    pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5f;
    pb.Lambda_Weights(1, 1) = 1.0f;
    pb.Lambda_Weights(2, 1) = 0.5f;
    Phase_Flags.Nph = phases;
    for (int p = 1; p <= phases; ++p) {
        quarnel::Setup_Cell_Metrics({{4.0f, 4.0f, 4.0f}}, {{90.0f, 90.0f, 90.0f}},
                                    Phase_Flags.Phase_Cell(p));
        quarnel::Set_SpaceGroup("P m -3 m", Phase_Flags.Phase_SpaceGroup(p));
        pb.Phase_Npr(p, 1) = 7;
        pb.Irf(p, 1) = 1;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        v(p, 1, 1) = 2.0f;
        v(p, 3, 1) = v(p, 4, 1) = v(p, 15, 1) = 0.0f;
        v(p, 5, 1) = 0.01f;
    }
}

}  // namespace data_test
