#pragma once
// The windowed engine's message layer beyond the engine's own calls (engine/io/run_io.h):
// the error box of the front end and the plain append to the message pane.

#include <optional>
#include <string_view>

namespace wmarl {

// A modal box with the text, OK only and the exclamation icon; the title "Error Message" when
// none is given, else the title cut to 80 characters.
void Show_Error_Box(std::string_view text, std::optional<std::string_view> title = std::nullopt);
// Closes the files of a run that ends early: every unit but the console, the message unit and
// the log of a sequential series, which serves the runs that follow.
void Close_Run_Units();
// The trimmed text and a line end on the message pane, without prefix.
void Append_Main_Text(std::string_view text);

}  // namespace wmarl
