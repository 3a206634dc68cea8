// The library's message routines: how the library and the programs built on it report
// information and errors and wait for the user. Console programs link the console variant
// (quarnel_messages_console: plain lines on numbered units and the console); windowed programs
// link a windowed variant of Report_Info, Append_Info_Text and Report_Error with the same
// arguments. Pause_For_Enter and Print_Plain_Line exist in the console variant only.
#pragma once

#include <optional>
#include <string_view>

namespace quarnel {

// " => " and the text as passed, trailing blanks included, as one line on the unit (6, the
// console, when none is given).
void Report_Info(std::string_view text, std::optional<int> unit = std::nullopt);
// One line on the console: two blanks for a blank text, a text whose first or second
// character is "=" trimmed as it stands, any other text trimmed after " =>".
void Append_Info_Text(std::string_view text);
// A line holding one blank, the prompt (when given) without a line end, then waits for one
// input line, which is discarded. Returns at once when the input has ended.
void Pause_For_Enter(std::optional<std::string_view> prompt = std::nullopt);
// The trimmed text as one line on the console.
void Print_Plain_Line(std::string_view text);
// " => Error in Subroutine: " and the routine (when given), then " => Message Error: " and the
// trimmed message, on the unit (6 when none is given). With the fatal flag true it writes
// " => Fatal error: the program stops here." there, asks for Enter on the console (when the
// console input is a terminal and MARLINDE_NO_PAUSE is not set) and ends the program with a
// failure status.
void Report_Error(std::string_view message, std::optional<int> unit = std::nullopt,
                  std::optional<std::string_view> routine = std::nullopt,
                  std::optional<bool> fatal = std::nullopt);

}  // namespace quarnel
