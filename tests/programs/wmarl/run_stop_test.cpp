// The window's Stop while a run goes: the note in the message pane names the cycle the run ends
// with, and the run ends with that cycle, whenever the user presses Stop (while a cycle
// computes, while it writes its report, or once its request check is past); the listing and
// the summary record the stop. The stand-in run writes the engine's messages in the engine's
// order; the user's click is an event that waits for the window's next look at its events.

#include "run_stop.h"

#include <QTimer>
#include <chrono>
#include <thread>

#include "numerics/runtime_format.h"
#include "window_test_support.h"

namespace wmarl_test {

namespace rt = quarnel::runtime;
using Run_Stop = Window_Test;

std::string cycle_number(int cycle) {
    return rt::Format_Text("(i8)", cycle);
}

TEST_F(Run_Stop, TheNoteNamesTheCycleTheRunEndsWith) {
    struct Case {
        const char* when;
        const char* message;  // the user clicks while the run computes what comes before it
        int cycle;            // in this cycle (0: before the first)
        const char* note;
        int ended;  // the cycles run
        bool stopped;
    };
    const Case cases[] = {
        {"while the job is read", " => Reading control file *.ZID ...", 0,
         "the run ends with its first cycle", 1, true},
        {"while cycle 2 computes", " Solving L.S. equations...", 2, "the run ends with cycle 2", 2,
         true},
        {"while cycle 2 writes its report", " => Global user-weigthed Chi2 (Bragg contrib.): ", 2,
         "the run ends with cycle 2", 2, true},
        {"once the check of cycle 2 is past", "   ", 3, "the run ends with cycle 3", 3, true},
        {"once the last check is past", " ", 4, "the run ends with cycle 4", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        job("stop", "cycles 4\nls2 0\n");
        bool clicked = false;
        stand_in::Before_Message = [&](std::string_view text) {
            if (clicked || text != c.message || engine::Run_Controls.Current_Cycle != c.cycle)
                return;
            clicked = true;
            QTimer::singleShot(0, [] { winkit::Trigger_Menu_Command(wmarl::Menu_Stop); });
            // The run computes for a while: the window looks at its events at the next message.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        };
        engine::Run_Controls.Current_Cycle = 0;
        stand_in::Cycles_Run = 0;
        wmarl::Start_Up({"stop.zid"});
        ASSERT_TRUE(clicked);
        const std::string pane = winkit::Pane_Text();
        EXPECT_NE(pane.find(" => Stop asked for: " + std::string(c.note) + "\n"), std::string::npos)
            << pane;
        EXPECT_EQ(stand_in::Cycles_Run, c.ended);
        const std::string forced = "Termination forced by user at cycle" + cycle_number(c.ended);
        EXPECT_EQ(pane.find(forced) != std::string::npos, c.stopped) << pane;
        // The listing and the summary say so, after the report of the cycle the run ended with.
        for (const char* file : {"stop.out", "stop.sum"}) {
            const std::string text = read(dir / file);
            const std::string line =
                " => Termination forced by user (Stop) at cycle" + cycle_number(c.ended) + "\n";
            EXPECT_EQ(text.find(line) != std::string::npos, c.stopped) << file << ":\n" << text;
        }
        // The job's own Ls2 is back, the window's commands too.
        EXPECT_EQ(engine::Pattern_Block.Ls2(1), 0);
        EXPECT_TRUE(winkit::Menu_Enabled(wmarl::Menu_Run));
        EXPECT_FALSE(winkit::Menu_Enabled(wmarl::Menu_Stop));
        stand_in::Before_Message = nullptr;
        winkit::Close_Main_Window();
    }
}

}  // namespace wmarl_test
