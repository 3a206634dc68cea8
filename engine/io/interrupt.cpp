// A console run asked to end by SIGINT or SIGTERM ends as a stop: the listing and the summary
// say so, the lock goes, the control file is left as it was. The handler only notes the
// signal; the run acts on it at its next check.

#include <string>

#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

volatile std::sig_atomic_t waiting_for_answer = 0;

void note_interrupt(int signal) {
    if (waiting_for_answer != 0) {
        // The handler is gone (reset on entry): the signal, blocked until the handler returns,
        // then ends the program.
        std::raise(signal);
        return;
    }
    Interrupt_Signal = signal;
#if !defined(_WIN32)
    // A pipe the signal also ended (marl job | tee) must not end the run before it closes.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

std::string signal_name(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signal);
}

}  // namespace

#if !defined(_WIN32)

void Catch_Interrupt_Signals() {
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = note_interrupt;
        sigemptyset(&action.sa_mask);
        // The first signal is noted; the next one of its kind ends the program as usual. Reads
        // and writes go on where the signal met them: the run acts at its next check.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

#else

void Catch_Interrupt_Signals() {
    std::signal(SIGINT, note_interrupt);
    std::signal(SIGTERM, note_interrupt);
}

#endif

Answer_Wait::Answer_Wait() {
    waiting_for_answer = 1;
}

Answer_Wait::~Answer_Wait() {
    waiting_for_answer = 0;
}

void Stop_Interrupted(std::string_view outcome) {
    const std::string text = " => The run was interrupted by " + signal_name(Interrupt_Signal) +
                             ": " + std::string(outcome);
    for (const int unit : {7, 8})
        if (rt::Unit_Is_Open(unit)) {
            rt::Write_Line(unit, "");
            rt::Write_Line(unit, text);
        }
    Show_Stop_Warning(text, 1);
    throw Run_Stop(text);
}

int Interrupted_Status(int status) {
    return Interrupt_Signal != 0 ? 128 + Interrupt_Signal : status;
}

}  // namespace engine
