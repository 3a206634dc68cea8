#pragma once
// The main dialog 181: its controls and the resources of the main window.

#include <array>
#include <vector>

#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

constexpr int Main_Picture = 1287;
constexpr int Main_Notice = 1389;
// The buttons that need a job, in the order of the dialog.
constexpr std::array<int, 7> Main_Buttons = {1002, 1004, 1005, 1030, 1457, 1006, 1008};

winkit::Dialog_Resource Main_Dialog_Resource();
std::vector<winkit::Menu_Item> Main_Menu();
std::vector<winkit::Tool_Button> Main_Tool_Bar();

}  // namespace ondrel
