#include "run_stop.h"

#include <chrono>
#include <cstdlib>

#include "engine/storage/data_model.h"
#include "main_program.h"
#include "numerics/fixed_text.h"
#include "winkit/winkit.h"

namespace wmarl {

namespace {

bool running = false;
bool stop_asked = false;
bool exit_asked = false;
bool served = false;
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

void disarm() {
    if (!armed) return;
    engine::Pattern_Block.Ls2(1) = kept_ls2;
    armed = false;
}

// A job that only calculates runs one pass and no cycle report: nothing to stop there.
bool refines() {
    if (engine::Dimensions.Number_of_Patterns < 1) return false;
    const int job = engine::Pattern_Block.Job(1);
    return !(std::abs(job) >= 2 && job != 4);
}

}  // namespace

void Begin_Run() {
    running = true;
    stop_asked = false;
    served = false;
    armed = false;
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
    winkit::Set_Menu_Enabled(Menu_Stop, false);
    winkit::Append_Pane_Text(" => Stop asked for: the run ends with the cycle in progress\n");
}

void Request_Exit() {
    exit_asked = true;
    Request_Stop();
}

bool Stop_Served() {
    return served;
}

void Serve_Window_Events() {
    if (!running) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_served < std::chrono::milliseconds(40)) return;
    last_served = now;
    winkit::Process_Events();
}

void Note_Engine_Message(std::string_view text) {
    // The cycle report follows this message, and the request check follows the report.
    const auto first = text.find_first_not_of(' ');
    if (!stop_asked || armed || first == std::string_view::npos ||
        quarnel::Trimmed(text.substr(first)) != "Writing results for cycle")
        return;
    if (!refines()) return;
    kept_ls2 = engine::Pattern_Block.Ls2(1);
    engine::Pattern_Block.Ls2(1) = -4;
    armed = true;
}

bool Serve_Stop(int& cycle) {
    if (!armed) return false;
    disarm();
    stop_asked = false;
    served = true;
    cycle = engine::Run_Controls.NCY + 1;
    return true;
}

bool Plot_Held_For_Stop() {
    return armed && kept_ls2 != 4 && kept_ls2 != -4;
}

}  // namespace wmarl
