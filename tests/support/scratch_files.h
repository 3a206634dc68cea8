// Scratch files of the tests: each test program runs once per test and once more with all its
// tests, side by side, and other programs may run at the same time, so every scratch name holds
// the process number.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quarnel::test_support {

// A path in the temporary directory, "marlinde_<name>_<process>".
inline std::filesystem::path Scratch_Path(std::string_view name) {
    return std::filesystem::temp_directory_path() /
           ("marlinde_" + std::string(name) + "_" + std::to_string(::getpid()));
}

}  // namespace quarnel::test_support
