// The walk of the windowed engine's forms, before a job is loaded and with one: the options of
// a sequential series are its one form (File > Load in the sequential mode), whose numbers (the
// first and the last of the series) are spin boxes, and whose other fields (the starting control
// file, the data files' code and their extension) hold texts.
#include "support/form_walk.h"

#include "window_test_support.h"

namespace {

using wmarl_test::Window_Test;

const std::vector<form_walk::Form> Wmarl_Forms = {
    {.title = "Marlinde Sequential Options",
     .numbers = {{.id = 1014, .integer = true}, {.id = 1015, .integer = true}},
     .texts = {{1007}, {1009}, {1011}}},
};

TEST_F(Window_Test, Every_Form_Is_Known_And_Its_Numbers_Whole) {
    open_window();
    winkit::Trigger_Menu_Command(wmarl::Menu_Sequential);
    auto walk = form_walk::Walk_Forms(
        Wmarl_Forms, {.leave_out = {"Exit", "Quit"}, .stand_ins = dir / "walk bin"});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached.size(), 1u) << window_test::Joined(walk.reached);
    winkit::Close_Main_Window();
    job("walk");
    wmarl::Start_Up({"walk.zid"});
    ASSERT_TRUE(wmarl::Loaded);
    winkit::Trigger_Menu_Command(wmarl::Menu_Sequential);
    walk = form_walk::Walk_Forms(Wmarl_Forms,
                                 {.leave_out = {"Exit", "Quit"}, .stand_ins = dir / "walk bin"});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached.size(), 1u) << window_test::Joined(walk.reached);
}

}  // namespace
