// ganterix's triclinic search on two jobs of real size (benchmarks/ganterix/, written by
// triclinic_lines.py from the published cells of anorthite and axinite): 25 lines on a scan's
// 0.02 deg. grid, 20 of them bounding the search, one unindexed line tolerated. Each run is the
// whole program as a user starts it, in a folder of its own; the cells it finds, in their order
// and with their figures of merit, must be the solution lines kept beside the job.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ganterix.h"

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The solution lines of a condensed-results file: those after its rule of dashes.
std::string Solution_Lines(const std::string& ucp) {
    const std::size_t rule = ucp.find("\n-----");
    if (rule == std::string::npos) return {};
    const std::size_t first = ucp.find('\n', rule + 1);
    return first == std::string::npos ? std::string() : ucp.substr(first + 1);
}

// Runs the job with the console sent to /dev/null; returns the program's status.
int Run_Silently(const std::string& input) {
    std::fflush(stdout);
    const int console = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    const int status = ganterix::Main_Dichotomy_Indexing({input});
    std::fflush(stdout);
    ::dup2(console, STDOUT_FILENO);
    ::close(console);
    return status;
}

void BM_Triclinic_Job(benchmark::State& state, const std::string& name) {
    const fs::path cases = GANTERIX_BENCH_CASES;
    const fs::path folder =
        fs::temp_directory_path() / ("ganterix_bench." + std::to_string(::getpid())) / "job.d";
    const fs::path previous = fs::current_path();
    const std::string expected = Read_File(cases / (name + ".solutions"));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(cases / (name + ".gnx"), folder / (name + ".gnx"));
        fs::current_path(folder);
        // No settings file: the run writes no files per solution beyond the Crysfire ones.
        std::ofstream(folder / "ganterix04.ini") << "create_CRY_input_file=n\n";
        state.ResumeTiming();
        const int status = Run_Silently(name + ".gnx");
        state.PauseTiming();
        const std::string found = Solution_Lines(Read_File(folder / (name + ".ucp")));
        fs::current_path(previous);
        fs::remove_all(folder.parent_path());
        if (status != 0 || found != expected) {
            state.SkipWithError(("the cells found differ from " + name + ".solutions").c_str());
            break;
        }
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_Triclinic_Job, anorthite, std::string("anorthite"))
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Triclinic_Job, axinite, std::string("axinite"))
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
