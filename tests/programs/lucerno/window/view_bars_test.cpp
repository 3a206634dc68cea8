// The second tool bar follows the view: the buttons of the plane view or of the view in space.
// (Apart from view3d_test.cpp, as the tool-bar header and the resource dialogs' header of the
// kit each declare their own tool button.)
#include "lucerno_test_support.h"
#include "winkit/winkit_toolbar.h"

namespace {

using namespace lucerno_test;

TEST_F(Lucerno_Test, The_Second_Tool_Bar_Follows_The_View) {
    console_test::Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf", "TITLE cubic\nCELL 5 5 5 90 90 90\nSPGR P m -3 m\nHKLFIL obs.hkl\n");
    ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
    winkit::Trigger_Menu_Command(lucerno::Cmd_View_3D);
    auto bar = winkit::Tool_Bar_Commands(2);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), lucerno::Cmd_Observed);
    EXPECT_EQ(bar.back(), lucerno::Cmd_Zoom);
    winkit::Trigger_Menu_Command(lucerno::Cmd_View_2D);
    bar = winkit::Tool_Bar_Commands(2);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), lucerno::Cmd_View_A);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Close);
    EXPECT_TRUE(winkit::Tool_Bar_Commands(2).empty());
}

}  // namespace
