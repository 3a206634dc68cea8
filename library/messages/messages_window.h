// The windowed variant of the library's message routines (quarnel_messages_window): besides
// the routines of messages.h, the question and warning boxes, warnings with framed lines, and
// the scrolling "Info Window" to which the library appends lines.
#pragma once

#include <optional>
#include <string_view>

#include "messages/messages.h"

namespace quarnel {

// A box with Yes and No; the kit keeps the button pressed (winkit::Last_Box_Result).
void Show_Info_Box(std::string_view text, std::optional<std::string_view> title = std::nullopt);
void Show_Warning_Box(std::string_view text, std::optional<std::string_view> title = std::nullopt);
void Report_Warning(std::string_view text, std::optional<int> unit = std::nullopt);
// Mode 0 or 1: the "Info Window" is a text view (mode 0 read-only); any other mode opens the
// window without one.
void Append_Info_Text(std::string_view text, int mode);
void Close_Info_Window();

// The "Info Window" as the routines keep it.
inline int Info_Window_Handle = -1;
inline bool Info_Window_Open = false;

}  // namespace quarnel
