#pragma once
// The run of a test job by its code through the run sequence, in the current folder, with no
// error left from a run before.

#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"

namespace job_test {

// Runs the job of control file <code>.zid; a stop of the run goes on to the caller.
inline void Run_Code(const std::string& code) {
    engine::Run_File_Names(0) = code;
    engine::Engine_Error = false;
    engine::Run_Job(0);
}

// Runs the job of control file <code>.zid; the message of the run's stop, empty when it ends
// normally.
inline std::string Run_Code_Stop(const std::string& code) {
    try {
        Run_Code(code);
    } catch (const engine::Run_Stop& stop) {
        return stop.what();
    }
    return {};
}

// Runs the job <code>.zid whose data files take the same code; the message of the run's stop,
// empty when it ends normally.
inline std::string Run_Code_With_Data(const std::string& code) {
    engine::Run_File_Names(1) = code;
    return Run_Code_Stop(code);
}

}  // namespace job_test
