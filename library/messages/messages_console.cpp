// Console variant of the library's message routines.

#include <cstdlib>
#include <string>

#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace rt = runtime;

namespace {

constexpr int Console = rt::Console_Output_Unit;

// Waits for one line of the console input; an ended input does not wait.
void wait_for_enter() {
    rt::Flush_Unit(Console);
    std::string line;
    rt::Read_Line(rt::Console_Input_Unit, line);
}

}  // namespace

void Report_Info(std::string_view text, std::optional<int> unit) {
    rt::Write_Line(unit.value_or(Console), " => " + std::string(text));
}

void Append_Info_Text(std::string_view text) {
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty()) {
        rt::Write_Line(Console, "  ");
        return;
    }
    const bool kept = trimmed[0] == '=' || (trimmed.size() > 1 && trimmed[1] == '=');
    rt::Write_Line(Console, kept ? std::string(trimmed) : " =>" + std::string(trimmed));
}

void Pause_For_Enter(std::optional<std::string_view> prompt) {
    rt::Write_Line(Console, " ");
    if (prompt) rt::Write_Text(Console, *prompt);
    wait_for_enter();
}

void Print_Plain_Line(std::string_view text) {
    rt::Write_Line(Console, Trimmed(text));
}

void Report_Error(std::string_view message, std::optional<int> unit,
                  std::optional<std::string_view> routine, std::optional<bool> fatal) {
    const int out = unit.value_or(Console);
    if (routine) rt::Write_Line(out, " => Error in Subroutine: " + std::string(Trimmed(*routine)));
    rt::Write_Line(out, " => Message Error: " + std::string(Trimmed(message)));
    if (!fatal.value_or(false)) return;
    rt::Write_Line(out, " => Fatal error: the program stops here.");
    // Only a user at a terminal can answer; a program started by a window or a script ends.
    if (rt::Console_Pause_Wanted()) {
        rt::Write_Line(Console, "");
        rt::Write_Text(Console, " => Press <enter> to finish ");
        wait_for_enter();
    }
    rt::Close_All_Units();
    std::exit(EXIT_FAILURE);
}

}  // namespace quarnel
