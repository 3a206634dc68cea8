// The main program of the windowed tests: the kit's application on Qt's offscreen platform,
// so that no display is needed, then the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "winkit/winkit.h"

// Allocations that Qt's own libraries keep until the process ends (font database, platform
// plugin, caches) are no leaks of ours. Only Qt's libraries are named, with fontconfig, which
// Qt's font database calls and we never do (its frames hide the Qt frames above them from the
// fast unwinder): our leaks still count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Widgets.so\n"
           "leak:libqoffscreen.so\n"
           "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    // The offscreen platform with a screen of a common desktop's size, so that windows and
    // dialogs open as large as they would for a user (the platform's own screen is 800 x 600).
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string_view(platform) == "offscreen")
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" OFFSCREEN_SCREEN_FILE, 1);
    ::testing::InitGoogleTest(&argc, argv);
    winkit::Initialise(argc, argv);
    const int status = RUN_ALL_TESTS();
    winkit::Shut_Down();
    return status;
}
