#include "run_stop.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/storage/data_model.h"
#include "main_program.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "winkit/winkit.h"

namespace wmarl {

namespace rt = quarnel::runtime;

namespace {

// Where the run stands, as its messages tell: a cycle computing its sums, writing its report
// (the request check follows the report), past its check, or at the end of the refinement.
enum class Stage { Before_Cycles, Computing, Reporting, Past_Check, Ending };

bool running = false;
bool stop_asked = false;
bool asked_in_run = false;
bool exit_asked = false;
Stage stage = Stage::Before_Cycles;
int stage_cycle = 0;
// The Stop is armed: the first pattern's Ls2 is -4 until the request check restores it.
bool armed = false;
int kept_ls2 = 0;
std::chrono::steady_clock::time_point last_served;

void commands(bool on) {
    for (int id : {static_cast<int>(Menu_Load), static_cast<int>(Menu_Edit_ZID),
                   static_cast<int>(Menu_Sequential), static_cast<int>(Menu_Normal),
                   static_cast<int>(Menu_Run)})
        winkit::Set_Menu_Enabled(id, on);
    winkit::Set_Menu_Enabled(Menu_Stop, !on);
}

// A job that only calculates runs one pass and no cycle report: nothing to stop there.
bool refines() {
    if (engine::Dimensions.Number_of_Patterns < 1) return false;
    const int job = engine::Pattern_Block.Job(1);
    return !(std::abs(job) >= 2 && job != 4);
}

// The request check reads the first pattern's Ls2 once the cycle's report is written: armed
// from then on, the check follows this cycle. The sums of a cycle see the job's own Ls2.
void arm() {
    if (armed || !refines()) return;
    kept_ls2 = engine::Pattern_Block.Ls2(1);
    engine::Pattern_Block.Ls2(1) = -4;
    armed = true;
}

void disarm() {
    if (!armed) return;
    engine::Pattern_Block.Ls2(1) = kept_ls2;
    armed = false;
}

// The cycle the run ends with when a Stop is asked for now.
int ending_cycle() {
    const int last = engine::Run_Controls.NCY;
    if (stage == Stage::Past_Check && stage_cycle < last) return stage_cycle + 1;
    return std::max(stage_cycle, 1);
}

void note(const std::string& text) {
    winkit::Append_Pane_Text(" => Stop asked for: " + text + "\n");
}

bool starts_with(std::string_view text, std::string_view head) {
    const auto first = text.find_first_not_of(' ');
    return first != std::string_view::npos && text.substr(first).rfind(head, 0) == 0;
}

}  // namespace

void Begin_Run() {
    running = true;
    stop_asked = false;
    asked_in_run = false;
    armed = false;
    stage = Stage::Before_Cycles;
    stage_cycle = 0;
    commands(false);
}

void End_Run() {
    disarm();
    running = false;
    stop_asked = false;
    commands(true);
    if (exit_asked) {
        exit_asked = false;
        Exit_Program();
    }
}

bool Run_In_Progress() {
    return running;
}

void Request_Stop() {
    if (!running || stop_asked) return;
    stop_asked = true;
    asked_in_run = true;
    winkit::Set_Menu_Enabled(Menu_Stop, false);
    // Before the job is read, what it does is not known yet.
    if (stage == Stage::Before_Cycles) {
        note("the run ends with its first cycle");
        return;
    }
    if (!refines()) {
        note("the job only calculates; it ends after its calculation");
        return;
    }
    if (stage == Stage::Reporting) arm();
    if (stage == Stage::Ending)
        note("the refinement has ended; its results are being written");
    else
        note("the run ends with cycle " + std::to_string(ending_cycle()));
}

void Request_Exit() {
    exit_asked = true;
    Request_Stop();
}

bool Stop_Asked() {
    return asked_in_run;
}

void Serve_Window_Events() {
    if (!running) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_served < std::chrono::milliseconds(40)) return;
    last_served = now;
    winkit::Process_Events();
}

void Engine_Message(std::string_view text) {
    if (!running) return;
    const int cycle = engine::Run_Controls.Current_Cycle;
    // A blank line while the report is written comes after the cycle's check (the line before
    // the next cycle's head, or before a convergence report): a Stop from here on is served
    // with the next cycle.
    if (quarnel::Trimmed(text).empty()) {
        if (stage == Stage::Reporting) stage = Stage::Past_Check;
        Serve_Window_Events();
        return;
    }
    Serve_Window_Events();
    if (starts_with(text, "===================>>> CYCLE:")) {
        // A Stop armed in a report whose check had been made already is served with this cycle.
        if (armed) {
            disarm();
            note("the run ends with cycle " + std::to_string(cycle));
        }
        stage = Stage::Computing;
        stage_cycle = cycle;
    } else if (starts_with(text, "Writing results for cycle")) {
        stage = Stage::Reporting;
        stage_cycle = cycle;
        if (stop_asked) arm();
    } else if (starts_with(text, "Convergence reached")) {
        stage = Stage::Ending;
    }
}

bool Serve_Stop(int& cycle) {
    if (!armed) return false;
    disarm();
    stop_asked = false;
    const int ended = cycle;
    cycle = engine::Run_Controls.NCY + 1;
    // The listing and the summary say that the run was stopped, after the cycle's report.
    for (int unit : {7, 8})
        if (rt::Unit_Is_Open(unit))
            rt::Write_Formatted(unit, "(/,a,i8,/,a)",
                                " => Termination forced by user (Stop) at cycle", ended,
                                " => The program proceeds with final calculations");
    stage = Stage::Ending;
    return true;
}

bool Plot_Held_For_Stop() {
    return armed && kept_ls2 != 4 && kept_ls2 != -4;
}

}  // namespace wmarl
