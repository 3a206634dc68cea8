#pragma once
// The window's Stop: a run takes its commands away, except Stop and Exit, and lets the
// window's events through between the engine's messages. Stop ends the run at the end of the
// cycle in progress through the engine's own request check (Check_Run_Request), which follows
// each cycle's report: the engine then writes " Termination forced by user at cycle", keeps the
// parameters that cycle accepted and writes every output of the run as after its last cycle;
// the listing and the summary record the stop. A Stop that comes once the cycle's check is past
// ends the run with the next cycle, and the note in the message pane names the cycle the run
// ends with. Exit (or the close box) during a run stops it the same way and ends the program
// once the run has ended.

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
// The user asked Stop during the last run (a series then starts no further job).
bool Stop_Asked();

// The window's events, user input included, at most every few hundredths of a second.
void Serve_Window_Events();

// Every message the engine writes, as it writes it: the window's events are let through, and
// the messages that mark a cycle's start, its report and the end of its check tell where the
// run stands, so that a Stop is served in the cycle its note names.
void Engine_Message(std::string_view text);
// In the request check: true (and the cycle moved past the last) when the Stop is served.
bool Serve_Stop(int& cycle);
// A Stop being served in a job that asked for no live plot draws none.
bool Plot_Held_For_Stop();

}  // namespace wmarl
