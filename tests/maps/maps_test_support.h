// Shared pieces of the density-map tests: grids, and the run of the independent checker.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "numerics/array.h"
#include "numerics/runtime_system.h"

namespace maps_test {

// The array is indexed from 1, so f sees 1..nx, 1..ny and 1..nz. It is called with i running
// fastest and k slowest; an f that keeps state, such as a random generator, depends on that order.
inline quarnel::Array<float, 3> Make_Grid(int nx, int ny, int nz,
                                          const std::function<float(int, int, int)>& f) {
    quarnel::Array<float, 3> rho(nx, ny, nz);
    for (int k = 1; k <= nz; ++k)
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) rho(i, j, k) = f(i, j, k);
    return rho;
}

// The position passed to the callback is ignored, and the fixed fill order makes one seed give one
// grid. The values lie between -1 and 3, so both signs occur.
inline quarnel::Array<float, 3> Random_Grid(int nx, int ny, int nz, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 3.0f);
    return Make_Grid(nx, ny, nz, [&](int, int, int) { return u(gen); });
}

inline std::filesystem::path Scratch(const std::string& name) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("marlinde-maps-" + std::to_string(::getpid()));
    // Only the directory is made here; the file itself is left to the caller.
    std::filesystem::create_directories(dir);
    return dir / name;
}

inline std::string Python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// True when the interpreter can import the module.
inline bool Have_Module(const std::string& module) {
    // A failed import ends the interpreter with a nonzero status, which reads as false.
    return quarnel::runtime::Start_Process({Python(), "-c", "import " + module},
                                           quarnel::runtime::Start_Mode::Hidden_Wait) == 0;
}

// Exit status of the independent checker on the two files.
inline int Run_Checker(const std::string& what, const std::filesystem::path& a,
                       const std::filesystem::path& b) {
    return quarnel::runtime::Start_Process(
        {Python(), std::string(TEST_DATA_DIR) + "/check_maps.py", what, a.string(), b.string()},
        quarnel::runtime::Start_Mode::Shown_Wait);
}

}  // namespace maps_test
