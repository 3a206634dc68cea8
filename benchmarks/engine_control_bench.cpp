// Reading a control file of 16 phases in P 21/c with many atoms each, written to a scratch
// directory once: the whole Read_ZID_File, with its job reset and array allocation, per
// iteration. The atom table holds 830 atoms for all phases, so 16 phases get 51 atoms each.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/control/zid_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"

namespace {

namespace rt = quarnel::runtime;

// Generates a control file as text, puts it in a temporary directory and times reading it back.
// Control_Text writes the job header and appends one Phase_Block per phase, and Scratch_Job stores
// the result and makes its directory the current one, so that the loop can open the file by its
// bare name. The reader fills global state and reports failure through a global error code, which
// the loop checks after each read.
std::string Phase_Block(int phase, int atoms) {
    char line[160];
    std::string t = "Phase " + std::to_string(phase) + "\n";
    std::snprintf(line, sizeof line,
                  "%4d   0   0 0.0 0.0 1.0   0   0   0   0   0   0.0   0   7   0\n", atoms);
    t += line;
    t += "P 21/c\n";
    for (int a = 1; a <= atoms; ++a) {
        // The factors step through the remainders of the primes 97, 89 and 83, so no coordinate
        // value repeats along an axis within 51 atoms. Atom 3 gets x = 0.01 * (111 % 97) = 0.14.
        const double x = 0.01 * ((a * 37) % 97), y = 0.01 * ((a * 53) % 89),
                     z = 0.01 * ((a * 71) % 83);
        std::snprintf(line, sizeof line,
                      "O%-5d O      %8.5f %8.5f %8.5f  0.5000   1.00000   0   0   0    0\n", a, x,
                      y, z);
        t += line;
        t += "                  0.00     0.00     0.00     0.00     0.00\n";
    }
    t += "  1.0 0.0 0.0 0.0 0.0 0.0 0\n  0 0 0 0 0 0\n"
         "  0.01 -0.01 0.01 0.0 0.01 0.0 0.0 0\n  0 0 0 0 0 0 0\n"
         "  5.1 6.2 7.3 90.0 101.0 90.0\n  0 0 0 0 0 0\n"
         "  0 0 0 0 0 0 0 0\n  0 0 0 0 0 0 0 0\n";
    return t;
}

// The phase count goes into the header and also drives the loop at the end, so the number
// announced and the number of blocks written agree.
std::string Control_Text(int phases, int atoms) {
    std::string t =
        "Benchmark job\n"
        "   0   7  " +
        std::to_string(phases) +
        "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
        "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
        " 1.540560 1.544390  0.50000   60.000  8.0000  0.8000  0.0000   45.00    0.0000  0.0000\n"
        "  10  0.10  1.00  1.00  1.00  1.00     10.0000     0.0200   120.0000   0.000   0.000\n"
        "   0\n"
        "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n"
        "  100 0 0 0 0 0\n  0 0 0 0 0 0\n";
    for (int p = 1; p <= phases; ++p) t += Phase_Block(p, atoms);
    return t;
}

// Ties the scratch directory, the current directory and the global run file names to one object,
// which has to live as long as the job is being read.
class Scratch_Job {
  public:
    Scratch_Job(int phases, int atoms) {
        std::string templ = (std::filesystem::temp_directory_path() / "zid_bench_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer.
        dir_ = mkdtemp(templ.data());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before anything reads it.
        std::ofstream(dir_ / "job.zid") << Control_Text(phases, atoms);
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        engine::Run_File_Names(0) = "job";
        engine::Run_File_Names(1) = "data";
        engine::Data_File_Extensions(1) = ".dat";
    }
    ~Scratch_Job() {
        // The old directory is restored before the scratch one is deleted, so the process is not
        // left in a removed directory. The error_code overload keeps a failed removal from
        // throwing out of the destructor.
        std::filesystem::current_path(saved_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::filesystem::path dir_, saved_;
};

void Read_Control_File(benchmark::State& state) {
    const int phases = static_cast<int>(state.range(0));
    const int atoms = static_cast<int>(state.range(1));
    Scratch_Job job(phases, atoms);
    rt::Open_Spec spec;
    spec.status = rt::File_Status::Old;
    spec.action = rt::File_Action::Read;
    for (auto _ : state) {
        rt::Open_Unit(1, "job.zid", spec);
        engine::Read_ZID_File();
        if (quarnel::FindFMT_Error_Code != 0) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError(quarnel::FindFMT_Messages.lines(1).c_str());
            break;
        }
        rt::Close_Unit(1);
    }
    state.counters["atoms"] = phases * atoms;
}

}  // namespace

// The arguments are phases and atoms per phase. 16 * 51 = 816 fits the table of 830 atoms, while
// 52 per phase would need 832.
BENCHMARK(Read_Control_File)->Args({16, 51})->Args({1, 51})->Unit(benchmark::kMillisecond);
