/*
 * Repeats one action on a single shared QTimer, made at the first start and reused from then on.
 * The stored period doubles as the running flag, with 0 for stopped.
 */
#include "winkit/winkit_timer.h"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace winkit {

namespace {

struct Timer_State {
    std::unique_ptr<QTimer> timer;
    std::function<void()> tick;
    int period = 0;
};

Timer_State& state() {
    static Timer_State s;
    return s;
}

void run_tick() {
    // The action may stop or restart the timer: it runs on its own copy.
    const std::function<void()> tick = state().tick;
    if (tick) tick();
}

}  // namespace

void Start_Timer(int milliseconds, std::function<void()> tick) {
    Timer_State& s = state();
    // Connected only once, so starting again does not double the ticks.
    if (!s.timer) {
        s.timer = std::make_unique<QTimer>();
        QObject::connect(s.timer.get(), &QTimer::timeout, [] { run_tick(); });
    }
    s.tick = std::move(tick);
    // At least 1, since 0 would read as stopped: both 0 and -5 become 1.
    s.period = std::max(1, milliseconds);
    s.timer->start(s.period);
}

void Stop_Timer() {
    Timer_State& s = state();
    if (s.timer) s.timer->stop();
    s.period = 0;
    s.tick = nullptr;
}

bool Timer_Running() { return state().period > 0; }

int Timer_Period() { return state().period; }

void Deliver_Timer_Tick() {
    if (Timer_Running()) run_tick();
}

}  // namespace winkit
