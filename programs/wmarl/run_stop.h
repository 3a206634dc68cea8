#pragma once
// The window's Stop: a run takes its commands away, except Stop and Exit, and lets the
// window's events through between its messages. Stop ends the run at the end of the cycle in
// progress through the engine's own request check (Check_Run_Request): the engine then writes
// " Termination forced by user at cycle", keeps the parameters that cycle accepted and writes
// every output of the run as after its last cycle. Exit (or the close box) during a run stops
// it the same way and ends the program once the run has ended.

#include <string_view>

namespace wmarl {

// Around a run (a job, or each job of a series): the window's commands off, then back.
void Begin_Run();
void End_Run();
bool Run_In_Progress();

// The Stop command: served at the end of the cycle in progress.
void Request_Stop();
// The Exit command or the close box while a run goes: stop, then end the program.
void Request_Exit();
// The user stopped the last run (a series then starts no further job).
bool Stop_Served();

// The window's events, user input included, at most every few hundredths of a second: called
// between the engine's messages while a run goes.
void Serve_Window_Events();

// Called with every message the engine writes: just before the cycle report, a Stop asked for
// makes the engine's request check, which follows the report, be made in this cycle.
void Note_Engine_Message(std::string_view text);
// In the request check: true (and the cycle moved past the last) when the Stop is served.
bool Serve_Stop(int& cycle);
// A Stop being served in a job that asked for no live plot draws none.
bool Plot_Held_For_Stop();

}  // namespace wmarl
