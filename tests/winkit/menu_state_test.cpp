// Commands and popups enabled by identifier, and the status bar in parts.
#include <gtest/gtest.h>

#include <vector>

#include "winkit/winkit.h"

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

}  // namespace
