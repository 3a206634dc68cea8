// The run-request file: STOP holds the run in a box after every cycle, FINISH ends it after
// the current cycle and is then removed, anything else is reported once per run.

#include "run_request.h"

#include "window_test_support.h"

namespace wmarl_test {

class Run_Request : public Window_Test {
  protected:
    void SetUp() override {
        Window_Test::SetUp();
        setenv("MARLINDE", dir.c_str(), 1);
        open_window();
    }
    void TearDown() override {
        unsetenv("MARLINDE");
        Window_Test::TearDown();
    }
    void run(const std::string& code) {
        choices.push_back((dir / (code + ".zid")).string());
        wmarl::Handle_Command(wmarl::Menu_Load);
    }
};

TEST_F(Run_Request, TheFileLiesInTheInstallationDirectoryOrHere) {
    EXPECT_EQ(wmarl::Run_Request_File_Name(), (dir / "marlinde.tmp").string());
    unsetenv("MARLINDE");
    EXPECT_EQ(wmarl::Run_Request_File_Name(), "marlinde.tmp");
}

TEST_F(Run_Request, FinishEndsTheRunAfterTheCurrentCycleAndIsRemoved) {
    job("fin", "cycles 10\nls2 -4\n");
    write("marlinde.tmp", "   MARLINDE FINISH REQUIRED   \n");
    run("fin");
    EXPECT_EQ(stand_in::Cycles_Run, 1);
    const auto pane = pane_lines();
    EXPECT_TRUE(has_line(pane, " => Termination forced by user at cycle       1"));
    EXPECT_TRUE(has_line(pane, " => The program proceeds with final calculations"));
    EXPECT_FALSE(fs::exists(dir / "marlinde.tmp"));
    // The request was served: the next run goes through all its cycles.
    run("fin");
    EXPECT_EQ(stand_in::Cycles_Run, 10);
}

TEST_F(Run_Request, StopHoldsTheRunAfterEveryCycle) {
    job("hold", "cycles 3\nls2 -4\n");
    write("marlinde.tmp", "MARLINDE STOP REQUIRED\n");
    run("hold");
    EXPECT_EQ(stand_in::Cycles_Run, 3);
    EXPECT_EQ(boxes_with("MARLINDE INTERRUPTED"), 3);
    EXPECT_EQ(boxes.back().title, "Stop/Warning Box");
    EXPECT_TRUE(fs::exists(dir / "marlinde.tmp"));
}

TEST_F(Run_Request, OtherTextsAreReportedOncePerRunAndIgnored) {
    job("odd", "cycles 3\nls2 -4\n");
    for (const char* text : {"marlinde finish required\n", "MARLINDE FINISH\n"}) {
        boxes.clear();
        write("marlinde.tmp", text);
        run("odd");
        EXPECT_EQ(stand_in::Cycles_Run, 3) << text;
        EXPECT_EQ(boxes_with("unknown request"), 1) << text;
    }
    // Only the first line counts.
    boxes.clear();
    write("marlinde.tmp", "\nMARLINDE STOP REQUIRED\n");
    run("odd");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Run_Request, WithoutRequestChecksTheFileIsNeverRead) {
    job("plain", "cycles 2\nls2 4\n");
    write("marlinde.tmp", "MARLINDE FINISH REQUIRED\n");
    run("plain");
    EXPECT_EQ(stand_in::Cycles_Run, 2);
    EXPECT_TRUE(fs::exists(dir / "marlinde.tmp"));
}

}  // namespace wmarl_test
