#pragma once
// A repeating timer for the program's own loops (a dialog that plays something while it is
// open). One timer at a time: starting it again replaces the period and the action.
//
// Where a program runs unattended (the tests), nothing ticks by itself: a responder delivers
// the ticks it wants with `Deliver_Timer_Tick`.
//
// Names elsewhere: `WMessageTimer` (start with a period, stop with 0): `winkit::Start_Timer`,
// `winkit::Stop_Timer`.

#include <functional>

namespace winkit {

// Calls `tick` every `milliseconds` (at least 1) until stopped.
void Start_Timer(int milliseconds, std::function<void()> tick);
void Stop_Timer();
bool Timer_Running();
// The period of the running timer; 0 when it is stopped.
int Timer_Period();
// One tick of the running timer now, as if its period had passed; nothing when it is stopped.
void Deliver_Timer_Tick();

}  // namespace winkit
