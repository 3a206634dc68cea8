// A windowed program started where there is no display ends with status 1 and one line that
// says so and names the offscreen platform, instead of the abort of the toolkit underneath.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;

TEST(No_Display, EveryWindowedProgramSaysSoAndEnds) {
    const fs::path dir = fs::path(TEST_OUTPUT_DIR) / "no_display.try";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string errors = (dir / "errors.txt").string();
    // sh runs the program without the variables that name a display or a platform.
    const std::string script = (dir / "without_display.sh").string();
    std::ofstream(script) << "#!/bin/sh\nunset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM\n"
                             "HOME=\"$2\" exec \"$1\" 2> \"$3\" < /dev/null > /dev/null\n";
    fs::permissions(script, fs::perms::owner_all);
    std::istringstream list(WINDOWED_PROGRAMS);
    int programs = 0;
    for (std::string program; std::getline(list, program, '|');) {
        ++programs;
        const winkit::Process_Result r =
            winkit::Run_Process(script, {program, dir.string(), errors});
        const std::string name = fs::path(program).filename().string();
        std::ifstream in(errors);
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(r.end, winkit::Process_End::Failed) << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(said, name +
                            ": no display to open a window on (DISPLAY and WAYLAND_DISPLAY are "
                            "not set); set QT_QPA_PLATFORM=offscreen to run without a screen\n");
    }
    EXPECT_GT(programs, 0);
}

}  // namespace
