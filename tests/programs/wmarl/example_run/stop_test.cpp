// The window's Stop on a real refinement (the single-crystal neutron job of the engine's tests):
// asked for while the first cycle runs, it ends the run at the end of that cycle through the
// engine's request check, and the run writes its outputs as after a last cycle: the control
// file it rewrites holds what a job of one cycle gives, and the job's flags as they were, and its
// summary the results of that point.

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "main_program.h"
#include "run_stop.h"
#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test job with its cycles, the control file rewritten at the end (Zid 1) and Ls2.
std::string job_text(int cycles, int ls2) {
    const fs::path fixture =
        fs::path(EXAMPLES_DIR) / ".." / "tests" / "engine" / "intensities" / "sxtal_neutron";
    std::istringstream in(read_text(fixture / "sxtal.zid"));
    std::ostringstream out;
    bool flags = false, cycles_line = false;
    for (std::string line; std::getline(in, line);) {
        if (flags) {
            std::istringstream fields(line);
            std::vector<int> v;
            for (int x; fields >> x;) v.push_back(x);
            v[4] = 1;
            v[6] = ls2;
            for (int x : v) out << ' ' << x;
            out << '\n';
        } else if (cycles_line) {
            out << ' ' << cycles << line.substr(line.find_first_not_of(' ') + 2) << '\n';
        } else {
            out << line << '\n';
        }
        flags = line.rfind("!Ipr Ppl Ioc", 0) == 0;
        cycles_line = line.rfind("!NCY", 0) == 0;
    }
    return out.str();
}

// The control file the run of `job` leaves in `dir`, its cycles record put to one cycle.
std::string run_job(const fs::path& dir, const std::string& job, bool stop, std::string& pane) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fixture =
        fs::path(EXAMPLES_DIR) / ".." / "tests" / "engine" / "intensities" / "sxtal_neutron";
    fs::copy_file(fixture / "sxtal.int", dir / "sxtal.int");
    std::ofstream(dir / "sxtal.zid") << job;
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    // The user's Stop, as soon as the run lets the window's events through.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&user] {
        if (!wmarl::Run_In_Progress()) return;
        winkit::Trigger_Menu_Command(wmarl::Menu_Stop);
        user.stop();
    });
    if (stop) user.start(1);
    wmarl::Start_Up({"sxtal.zid"});
    pane = winkit::Pane_Text();
    EXPECT_TRUE(winkit::Menu_Enabled(wmarl::Menu_Run));
    EXPECT_FALSE(winkit::Menu_Enabled(wmarl::Menu_Stop));
    winkit::Close_Main_Window();
    fs::current_path(previous);
    std::istringstream in(read_text(dir / "sxtal.zid"));
    std::string out, line;
    bool cycles_line = false;
    while (std::getline(in, line)) {
        // The figures of the calculation the file's chi-square and R-Bragg notes give: the run
        // stopped calculates the point it writes; the run of one cycle gives those of the point
        // its shifts left.
        if (line.rfind("! Current global Chi2", 0) == 0 ||
            line.rfind("!  Data for PHASE number:", 0) == 0)
            line = line.substr(0, line.find_first_of("=:") + 1);
        out += cycles_line ? "NCY" + line.substr(line.find_first_not_of(' ') + 1) : line;
        out += '\n';
        cycles_line = line.rfind("!NCY", 0) == 0;
    }
    return out;
}

TEST(Stop_Command, EndsTheRunWithTheCycleInProgressAndWritesItsOutputs) {
    std::vector<std::string> boxes;
    winkit::Set_Message_Box_Responder([&boxes](const winkit::Message_Box& box) {
        boxes.push_back(box.text);
        return 1;
    });
    const fs::path scratch = fs::path(TEST_OUTPUT_DIR) / "scratch_stop.try";
    // With the live plot (4), and with a plot-structure file of each cycle instead (5).
    for (int ls2 : {4, 5}) {
        SCOPED_TRACE(ls2);
        std::string stopped_pane, single_pane;
        const std::string stopped = run_job(scratch / ("stopped.v" + std::to_string(ls2)),
                                            job_text(5, ls2), true, stopped_pane);
        const int stopped_ls2 = engine::Pattern_Block.Ls2(1);
        const std::string single = run_job(scratch / ("single.v" + std::to_string(ls2)),
                                           job_text(1, ls2), false, single_pane);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_NE(stopped_pane.find(" => Termination forced by user at cycle       1\n"),
                  std::string::npos);
        EXPECT_NE(stopped_pane.find(" => The program proceeds with final calculations"),
                  std::string::npos);
        EXPECT_EQ(stopped_pane.find("CYCLE:       2"), std::string::npos);
        // The note said so when the user asked, and the listing records the stop.
        EXPECT_NE(stopped_pane.find(" => Stop asked for: the run ends with "), std::string::npos);
        const fs::path listing = scratch / ("stopped.v" + std::to_string(ls2)) / "sxtal.out";
        EXPECT_NE(read_text(listing).find(" => Termination forced by user (Stop) at cycle       1\n"
                                          " => The program proceeds with final calculations\n"),
                  std::string::npos);
        EXPECT_EQ(single_pane.find("Termination forced"), std::string::npos);
        // The summary holds the results of the point the run ends at, as a last cycle's does.
        const std::string summary =
            read_text(scratch / ("stopped.v" + std::to_string(ls2)) / "sxtal.sum");
        EXPECT_NE(summary.find(" ==> RESULTS OF REFINEMENT:"), std::string::npos);
        // The parameters of the first cycle, and the job's flags as a run of one cycle leaves
        // them.
        EXPECT_EQ(stopped_ls2, engine::Pattern_Block.Ls2(1));
        EXPECT_EQ(stopped, single);
    }
    winkit::Set_Message_Box_Responder(nullptr);
}

}  // namespace
