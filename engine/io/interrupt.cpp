// A console run asked to end by SIGINT or SIGTERM ends as a stop: the listing and the summary
// say so, the lock goes, the control file is left as it was. The handler only notes the
// signal; the run acts on it at its next check.

#include <string>

#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// While the console waits for an answer: the descriptor it reads, and an empty input opened
// beforehand that the handler puts in its place, so that the wait ends (a read already waiting
// starts again on it and meets its end) without anything but calls a handler may make.
volatile std::sig_atomic_t waiting_for_answer = 0;
volatile std::sig_atomic_t answer_descriptor = -1;
int empty_input = -1;

void note_interrupt(int signal) {
    Interrupt_Signal = signal;
#if !defined(_WIN32)
    if (waiting_for_answer != 0 && empty_input >= 0 && answer_descriptor >= 0)
        ::dup2(empty_input, answer_descriptor);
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
    if (empty_input < 0) empty_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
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

int Read_Console_Line(std::string& line) {
    line.clear();
    answer_descriptor = rt::Console_Input_Descriptor();
    // Waiting is noted first: a signal from here on either finds it noted and ends the wait,
    // or came before and is seen just below.
    waiting_for_answer = 1;
    if (Interrupt_Signal != 0) {
        waiting_for_answer = 0;
        Stop_Interrupted(Nothing_Written);
    }
    const int status = rt::Read_Line(rt::Console_Input_Unit, line);
    waiting_for_answer = 0;
    Check_Interrupt();
    return status;
}

void Stop_Interrupted(std::string_view outcome) {
    const std::string text = " => The run was interrupted by " + signal_name(Interrupt_Signal) +
                             ": " + std::string(outcome);
    // Show_Stop_Warning puts the reason at the end of the listing and the summary.
    Show_Stop_Warning(text, 1);
    throw Run_Stop(text);
}

int Interrupted_Status(int status) {
    return Interrupt_Signal != 0 ? 128 + Interrupt_Signal : status;
}

}  // namespace engine
