#pragma once
// The run of a test job through the run sequence, shared by the job helpers of the integrated
// intensities and of the Laue sets.

#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"

namespace intensities_test {

// Runs the job <code>.zid of the current folder, whose data files take the same code; the
// message of the run's stop, empty when it ends normally.
inline std::string Run_Code(const std::string& code) {
    engine::Run_File_Names(0) = engine::Run_File_Names(1) = code;
    engine::Engine_Error = false;
    try {
        engine::Run_Job(0);
    } catch (const engine::Run_Stop& stop) {
        return stop.what();
    }
    return {};
}

}  // namespace intensities_test
