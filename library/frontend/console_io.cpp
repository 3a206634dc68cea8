/*
 * Wraps the runtime's console units and its holding of outputs: a run begins with
 * Hold_Run_Outputs, talks through the line and prompt calls, and takes its exit status from
 * End_Program, which settles what was held.
 */
#include "frontend/console_io.h"

#include <cstdio>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel::frontend {

namespace rt = runtime;

void Console_Line(std::string_view line) {
    rt::Write_Line(rt::Console_Output_Unit, line);
}

void Console_Prompt(std::string_view prompt) {
    rt::Write_Text(rt::Console_Output_Unit, prompt);
    // A prompt ends without a line break, so it is flushed to be seen before the wait for an
    // answer.
    rt::Flush_Unit(rt::Console_Output_Unit);
}

std::optional<std::string> Console_Answer() {
    std::string line;
    if (rt::Read_Line(rt::Console_Input_Unit, line) != rt::IO_OK) return std::nullopt;
    return line;
}

void Write_Banner(int unit, std::initializer_list<std::string_view> lines, int empty_before,
                  int empty_after) {
    for (int i = 0; i < empty_before; ++i) rt::Write_Line(unit, "");
    for (std::string_view line : lines) rt::Write_Line(unit, line);
    for (int i = 0; i < empty_after; ++i) rt::Write_Line(unit, "");
}

void Pause_At_End(std::string_view prompt) {
    if (!rt::Console_Pause_Wanted()) return;
    Console_Prompt(prompt);
    Console_Answer();
}

void Hold_Run_Outputs(std::string_view job) {
    rt::Remove_Left_Temporaries(job);
    rt::Hold_Outputs();
}

int End_Program(bool run_complete) {
    rt::Close_All_Units();
    int status = run_complete ? 0 : 1;
    if (!run_complete)
        rt::Discard_Outputs();
    else if (rt::Commit_Outputs() != rt::IO_OK)
        status = 1;
    // Console text goes out before the error lines below, which keeps their order where both
    // streams share a terminal.
    std::fflush(stdout);
    for (const std::string& name : rt::Failed_Output_Files()) {
        std::fprintf(stderr, " => Error writing file: %s\n", name.c_str());
        status = 1;
    }
    // A console that could not be written also gives status 1, even when the commit went well.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
    return status;
}

}  // namespace quarnel::frontend
