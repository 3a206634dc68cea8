#pragma once
// Helpers of the report tests: a job with its arrays allocated for a small set of dimensions,
// the listing (unit 7), the summary (unit 8), the parameter file (unit 2) and the messages
// caught on scratch units, and the inverted normal matrix filled by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"

namespace reports_test {

namespace rt = quarnel::runtime;

// The lines written to a unit opened as a scratch file for the life of the object.
class Unit_Capture {
  public:
    explicit Unit_Capture(int unit) : unit_(unit) { open(); }
    ~Unit_Capture() { rt::Close_Unit(unit_); }
    Unit_Capture(const Unit_Capture&) = delete;
    Unit_Capture& operator=(const Unit_Capture&) = delete;

    // The lines written so far; the unit starts empty again.
    std::vector<std::string> lines() {
        rt::Flush_Unit(unit_);
        rt::Rewind_Unit(unit_);
        std::vector<std::string> out;
        std::string line;
        while (rt::Read_Line(unit_, line) == rt::IO_OK) out.push_back(line);
        open();
        return out;
    }

  private:
    void open() {
        rt::Close_Unit(unit_);
        rt::Open_Options how;
        how.status = rt::File_Status::Scratch;
        rt::Open_Unit(unit_, "", how);
    }
    int unit_;
};

// A job of one pattern with every array allocated and reset, `params` refined parameters, and
// every report unit caught.
class Report_Test : public ::testing::Test {
  protected:
    static constexpr int Message_Scratch_Unit = 91;

    void SetUp() override {
        saved_unit_ = engine::Message_Unit;
        engine::Message_Unit = Message_Scratch_Unit;
        engine::Deallocate_Refinement_Arrays();
        engine::Dimensions = {1, 200, 200, 40, 64};
        engine::Allocate_Refinement_Arrays();
        engine::Reset_Job_Defaults();
        engine::Run_Controls.Num_Refined_Params = 40;
        stored.assign(41, 0);
        // The reset keeps these members of the phase table; each test starts without them.
        for (int k = 1; k <= engine::NPHT; ++k) {
            engine::Phase_Flags.Mag_Domain_Set(k) = 0;
            engine::Phase_Flags.Phase_Out_Of_Refinement(k) = false;
            engine::Phase_Flags.Ang(k) = 0;
        }
    }
    void TearDown() override {
        engine::Deallocate_Refinement_Arrays();
        engine::Message_Unit = saved_unit_;
    }

    // Parameter n gets the raw shift vx and the variance var on the diagonal of the inverse.
    static void Param(int n, float vx, float var) {
        engine::Parameter_Arrays.VX(n) = vx;
        engine::Parameter_Arrays.RJAC(n, n) = var;
    }
    static void Covariance(int n, int m, float c) {
        engine::Parameter_Arrays.RJAC(n, m) = c;
        engine::Parameter_Arrays.RJAC(m, n) = c;
    }

    std::vector<char> stored;
    int out_of_limits = 0;
    Unit_Capture listing{7};
    Unit_Capture summary{8};
    Unit_Capture rpa{2};
    Unit_Capture messages{Message_Scratch_Unit};

  private:
    int saved_unit_ = 6;
};

}  // namespace reports_test
