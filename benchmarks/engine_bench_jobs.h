#pragma once
// What the engine's benchmarks of whole jobs share: the console's messages sent to a scratch
// file, a scratch folder that the job runs in, the set-up of a job from its control file as a
// run does it, and the timing of one routine that adds to the normal equations.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_scratch.h"
#include "engine/control/zid_reader.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/setup/run_setup.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"

namespace engine_bench {

// The messages of the job go to a scratch file, not to the terminal.
struct Quiet_Console {
    std::FILE* out = std::tmpfile();
    Quiet_Console() { quarnel::runtime::Set_Console_Streams(nullptr, out); }
    ~Quiet_Console() {
        quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
        std::fclose(out);
    }
};

// A new folder of this run's own under the temporary folder, its name from the given prefix, the
// current one while it lives; at its end the job's units are closed, the previous current folder
// comes back and the folder goes.
class Scratch_Folder {
  public:
    explicit Scratch_Folder(const std::string& prefix) : dir_(prefix) {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    ~Scratch_Folder() {
        quarnel::runtime::Close_All_Units();
        std::filesystem::current_path(old_);
    }
    Scratch_Folder(const Scratch_Folder&) = delete;
    Scratch_Folder& operator=(const Scratch_Folder&) = delete;

  private:
    bench::Scratch_Dir dir_;
    std::filesystem::path old_;
};

// Opens the control and data files of the run's file names, reads the control file and sets the
// run up.
inline void Set_Up_Job() {
    engine::Open_Run_File(1, 1, 0);
    engine::Open_Run_File(2, 1, 0);
    engine::Read_ZID_File();
    engine::Set_Phase_SF_Factors();
    engine::Set_Up_Run();
}

// Each iteration clears the normal matrix and vector of the n refined parameters and calls
// add(1, n), the cycle's work of pattern 1.
inline void Time_Normal_Equations(benchmark::State& state, int n, void (*add)(int, int)) {
    auto& pa = engine::Parameter_Arrays;
    for (auto _ : state) {
        for (int j = 1; j <= n; ++j) {
            pa.VX(j) = 0.0f;
            for (int i = 1; i <= n; ++i) pa.RJAC(i, j) = 0.0f;
        }
        add(1, n);
        benchmark::DoNotOptimize(pa.VX(1));
    }
}

}  // namespace engine_bench
