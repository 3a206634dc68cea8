#pragma once
// The commands of the open windows as the user sees them: the items of every menu and the
// buttons of every tool bar, each with the window and the menus it sits in, run as the user's
// choice would run them. This is how a test reaches every command of a program without knowing
// its numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winkit {

struct Window_Command {
    std::string window;  // the title of the window that holds it
    // The menus down to the item and the item's text, without the keyboard marks:
    // "File > Save as...". A tool-bar button that no menu holds: "Tool bar > " and its text.
    std::string path;
    bool enabled = false;  // the item and every menu above it enabled
    bool checkable = false;
    bool checked = false;
};

// The commands of the windows shown now, window by window, each window's menus in the order
// shown, then its tool-bar buttons that no menu holds. Separators, hidden items and the popups
// themselves are left out. With `push_buttons`, the push buttons of the windows' forms follow
// ("Button > " and the button's text), for windows whose commands are buttons.
std::vector<Window_Command> List_Window_Commands(bool push_buttons = false);
// Runs the command at `index` of the last listing as if the user had chosen it; false (and
// nothing runs) when it is disabled now or its window or item has gone since.
bool Trigger_Listed_Command(std::size_t index);
// A digest of what the windows shown look like now (their titles and pictures): two digests
// differ when anything shown has changed.
std::uint64_t Shown_Windows_Digest();

}  // namespace winkit
