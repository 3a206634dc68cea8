// Helpers of the fuzz targets that run the engine's readers: a scratch directory the process
// works in, the console on the null device, files written there, a job reset to its defaults
// with small arrays, and the run stop caught.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/data/pattern_reader.h"
#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"
#include "tests/engine/support/reader_reset.h"

namespace fuzz {

namespace rt = quarnel::runtime;

inline void Write_File(const std::string& name, std::string_view text) {
    std::ofstream(name, std::ios::binary) << text;
}

// The readers take their files from the working directory: each input is read in a scratch
// directory of the process's own, and the directory libFuzzer was started in (where it keeps
// its corpus) comes back afterwards. The console goes to the null device.
class Scratch_Directory {
  public:
    Scratch_Directory() : previous_(std::filesystem::current_path()) {
        static const std::filesystem::path scratch = [] {
            std::string templ =
                (std::filesystem::temp_directory_path() / "marlinde_fuzz_XXXXXX").string();
            if (::mkdtemp(templ.data()) == nullptr) std::abort();
            static std::FILE* null = std::fopen("/dev/null", "w");
            rt::Set_Console_Streams(nullptr, null);
            return std::filesystem::path(templ);
        }();
        std::filesystem::current_path(scratch);
    }
    ~Scratch_Directory() { std::filesystem::current_path(previous_); }
    Scratch_Directory(const Scratch_Directory&) = delete;
    Scratch_Directory& operator=(const Scratch_Directory&) = delete;

  private:
    std::filesystem::path previous_;
};

// The tables of a job of `patterns` patterns at their defaults, with small run-time arrays, and
// the listing and summary open as a run has them.
inline void Prepare_Job(int patterns, int max_point = 10000) {
    reader_test::Reset_Reader_State(patterns, max_point);
    rt::Open_Unit(7, "job.out", {rt::File_Status::Replace, rt::File_Action::Write});
    rt::Open_Unit(8, "job.sum", {rt::File_Status::Replace, rt::File_Action::Write});
}

// Runs the reader; a run stop is one of its regular answers to bad input.
template <class Reader>
void Guarded(Reader&& read) {
    try {
        read();
    } catch (const engine::Run_Stop&) {
    }
    rt::Close_All_Units();
}

}  // namespace fuzz
