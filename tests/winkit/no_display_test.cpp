// A windowed program started where there is no display, or where the display it is given cannot
// be opened (a server that is not there), ends with status 1 and one line that says so and names
// the offscreen platform, instead of the abort of the toolkit underneath.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;

struct Display_Case {
    std::string name;
    std::string display;  // the DISPLAY the program gets; empty: none
    std::string why;      // what the line says in its parenthesis
};

// A display no X server serves here, from :93 on (other X servers may run on the machine).
std::string Display_Not_There() {
    for (int n = 93;; ++n) {
        const std::string number = std::to_string(n);
        if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
}

TEST(No_Display, EveryWindowedProgramSaysSoAndEnds) {
    const fs::path dir = fs::path(TEST_OUTPUT_DIR) / "no_display.try";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string errors = (dir / "errors.txt").string();
    // sh runs the program without the variables that name a platform, and with the display of
    // the case, if any.
    const std::string script = (dir / "without_display.sh").string();
    std::ofstream(script) << "#!/bin/sh\nunset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM\n"
                             "[ -n \"$4\" ] && export DISPLAY=\"$4\"\n"
                             "HOME=\"$2\" exec \"$1\" 2> \"$3\" < /dev/null > /dev/null\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::string dead = Display_Not_There();
    const Display_Case cases[] = {
        {"no display", "", "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"a display that is not there", dead, "the display " + dead + " cannot be opened"},
    };
    for (const Display_Case& c : cases) {
        std::istringstream list(WINDOWED_PROGRAMS);
        int programs = 0;
        for (std::string program; std::getline(list, program, '|');) {
            ++programs;
            const winkit::Process_Result r =
                winkit::Run_Process(script, {program, dir.string(), errors, c.display});
            const std::string name = fs::path(program).filename().string();
            std::ifstream in(errors);
            const std::string said((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(r.end, winkit::Process_End::Failed) << c.name << ": " << name;
            EXPECT_EQ(r.status, 1) << c.name << ": " << name;
            EXPECT_EQ(said, name + ": no display to open a window on (" + c.why +
                                "); set QT_QPA_PLATFORM=offscreen to run without a screen\n")
                << c.name;
        }
        EXPECT_GT(programs, 0);
    }
}

}  // namespace
