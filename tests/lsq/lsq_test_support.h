// Helpers of the least-squares tests: state vectors, and listings captured on a scratch file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lsq/lsq_core.h"
#include "numerics/runtime_units.h"
#include "support/scratch_files.h"

namespace lsq_test {

// A state vector of the given values, all refined in plain mode, named p1, p2, ...
inline quarnel::LM_State_Vector Plain_Vector(const std::vector<float>& values) {
    quarnel::LM_State_Vector vs;
    vs.npar = static_cast<int>(values.size());
    for (int i = 1; i <= vs.npar; ++i) {
        vs.value(i) = values[static_cast<std::size_t>(i - 1)];
        vs.code(i) = static_cast<std::int16_t>(i);
        vs.multiplier(i) = 1.0f;
        vs.name(i) = "p" + std::to_string(i);
    }
    return vs;
}

// The lines that `write` puts on a unit, read back from its scratch file.
inline std::vector<std::string> Listing(const std::string& tag,
                                        const std::function<void(int)>& write) {
    namespace rt = quarnel::runtime;
    const std::filesystem::path path = quarnel::test_support::Scratch_Path("lsq_" + tag);
    const int unit = rt::First_Free_Unit();
    rt::Open_Options options;
    options.status = rt::File_Status::Replace;
    EXPECT_EQ(rt::Open_Unit(unit, path.string(), options), rt::IO_OK);
    write(unit);
    rt::Close_Unit(unit);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(path);
    return lines;
}

inline bool Contains_Line(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l == text) return true;
    return false;
}

}  // namespace lsq_test
