// Helpers of the fuzz targets that run the engine's readers: a job reset to its defaults with
// small arrays, and the run stop caught (the scratch directory is fuzz_support.h's).
#pragma once

#include "engine/data/pattern_reader.h"
#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "fuzz_support.h"
#include "numerics/runtime_units.h"
#include "tests/engine/support/reader_reset.h"

namespace fuzz {

namespace rt = quarnel::runtime;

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
