// The folder a windowed test writes its scratch folders and pictures into. The tests of one
// executable run as processes of their own and once more in a few shuffled processes, side by
// side: each of those is given a folder of its own (MARLINDE_TEST_OUTPUT_DIR), so that no run
// clears a scratch folder another is working in.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline const char* Marlinde_Test_Output_Dir() {
    static const std::string dir = [] {
        const char* chosen = std::getenv("MARLINDE_TEST_OUTPUT_DIR");
        std::string d = chosen && *chosen ? chosen : MARLINDE_TEST_BINARY_DIR;
        std::error_code error;
        std::filesystem::create_directories(d, error);
        return d;
    }();
    return dir.c_str();
}
