// Commands and popups enabled by identifier, and the status bar in parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_commands.h"

namespace {

TEST(Main_Window, CommandsAndPopupsAreEnabledByIdentifier) {
    std::vector<int> ran;
    winkit::Main_Window_Handlers h;
    h.command = [&](int id) { ran.push_back(id); };
    using M = winkit::Menu_Item;
    winkit::Open_Main_Window(
        400, 300, "menus",
        {M{10, "&Edit", "", false, {M{11, "One", "", false, {}}}}, M{20, "&Plot", "", false, {}}},
        std::move(h));
    EXPECT_TRUE(winkit::Menu_Enabled(10));
    EXPECT_TRUE(winkit::Menu_Enabled(11));
    winkit::Set_Menu_Enabled(20, false);
    EXPECT_FALSE(winkit::Menu_Enabled(20));
    winkit::Trigger_Menu_Command(20);  // a disabled command does not run
    winkit::Trigger_Menu_Command(11);
    EXPECT_EQ(ran, std::vector<int>{11});
    winkit::Set_Menu_Enabled(10, false);
    EXPECT_FALSE(winkit::Menu_Enabled(10));
    EXPECT_FALSE(winkit::Menu_Enabled(99));  // no such command

    winkit::Set_Status_Parts({5000, 3000, -1});
    winkit::Set_Status_Text(2, "File: a.inp");
    winkit::Set_Status_Text(4, "ignored");
    EXPECT_EQ(winkit::Status_Text(2), "File: a.inp");
    EXPECT_EQ(winkit::Status_Text(1), "");
    EXPECT_EQ(winkit::Status_Text(4), "");
    winkit::Close_Main_Window();
    EXPECT_FALSE(winkit::Menu_Enabled(11));
}

TEST(Text_Windows, TheWholeTextCanBeReplaced) {
    const int w = winkit::Open_Text_Window("viewer", 300, 200, true, true);
    winkit::Append_Text_Window(w, "first\n");
    winkit::Set_Text_Window_Text(w, "second");
    EXPECT_EQ(winkit::Text_Window_Text(w), "second");
    winkit::Close_Text_Window(w);
}

// The commands of the windows shown, as the menu walk of the programs sees them: each with the
// menus above it and without the keyboard marks, blank items as separators (left out), a
// command under a disabled popup disabled and not run, the buttons of a tool bar that no menu
// holds after the menus, and each run as the user would.
TEST(Window_Commands, ListedWithTheirMenusAndRunAsChosen) {
    std::vector<int> ran;
    winkit::Main_Window_Handlers h;
    h.command = [&](int id) { ran.push_back(id); };
    using M = winkit::Menu_Item;
    winkit::Open_Main_Window(
        400, 300, "listed",
        {M{0,
           "&File",
           "",
           false,
           {M{11, "&Open...", "", false, {}}, M{}, M{12, "Fit && Plot", "", true, {}}}},
         M{30, "&Tools", "", false, {M{0, "Sub", "", false, {M{31, "Deep", "", false, {}}}}}},
         M{40, "Top", "", false, {}}},
        std::move(h));
    winkit::Add_Main_Tool_Bar(
        "bar", {M{11, "Open", "", false, {}}, M{}, M{50, "Only here", "", false, {}}});
    winkit::Set_Menu_Enabled(30, false);
    const auto listed = winkit::List_Window_Commands();
    std::vector<std::string> paths;
    for (const auto& c : listed)
        if (c.window == "listed") paths.push_back(c.path);
    EXPECT_EQ(paths,
              (std::vector<std::string>{"File > Open...", "File > Fit & Plot", "Tools > Sub > Deep",
                                        "Top", "Tool bar > Only here"}));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].window != "listed") continue;
        EXPECT_EQ(listed[i].enabled, listed[i].path != "Tools > Sub > Deep") << listed[i].path;
        EXPECT_EQ(listed[i].checkable, listed[i].path == "File > Fit & Plot") << listed[i].path;
        EXPECT_EQ(winkit::Trigger_Listed_Command(i), listed[i].enabled) << listed[i].path;
    }
    EXPECT_EQ(ran, (std::vector<int>{11, 12, 40, 50}));
    // A listing outlives no window: once it is closed, nothing of it runs.
    winkit::Close_Main_Window();
    EXPECT_FALSE(winkit::Trigger_Listed_Command(0));
    EXPECT_EQ(ran.size(), 4u);
}

}  // namespace
