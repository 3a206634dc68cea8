// Windowed variant of the library's message routines: a modal box for each message, framed
// lines on a unit when one is given, and the "Info Window" of appended lines.

#include "messages/messages_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "winkit/winkit.h"

namespace quarnel {

namespace rt = runtime;

namespace {

constexpr std::size_t Title_Length = 80;

// An absent title becomes an empty string, so the box call gets a title argument in either case.
std::string box_title(std::optional<std::string_view> title) {
    return title ? Fixed_Text(*title, Title_Length) : std::string();
}

// Records with column 1 left blank. Unit 6 is the message pane of a program's main window
// (the console when there is none).
void unit_lines(int unit, std::initializer_list<std::string> lines) {
    // Every line gains one blank in front, so "****" goes out as " ****". Pane text carries its
    // own "\n", while Write_Line ends the line itself. The destination is chosen anew for each
    // line.
    for (const auto& line : lines) {
        if (unit == rt::Console_Output_Unit && winkit::Main_Window_Open())
            winkit::Append_Pane_Text(" " + line + "\n");
        else
            rt::Write_Line(unit, " " + line);
    }
}

}  // namespace

void Report_Info(std::string_view text, std::optional<int> unit) {
    winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Information, 1, Trimmed(text),
                        "Information Message");
    // The text "Done" gives a blank line, "Done" behind two blanks (one from here, one from
    // unit_lines) and another blank line. Without a unit the box is the only output.
    if (unit) unit_lines(*unit, {" ", " " + std::string(Trimmed(text)), " "});
}

void Show_Info_Box(std::string_view text, std::optional<std::string_view> title) {
    winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1, Trimmed(text),
                        box_title(title));
}

void Report_Warning(std::string_view text, std::optional<int> unit) {
    winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1, Trimmed(text),
                        "Warning Message");
    // The text "Low" gives "****", "**** WARNING: Low" and "****", each moved one column to the
    // right by unit_lines.
    if (unit) unit_lines(*unit, {"****", "**** WARNING: " + std::string(Trimmed(text)), "****"});
}

void Show_Warning_Box(std::string_view text, std::optional<std::string_view> title) {
    winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Stop, 1, Trimmed(text),
                        box_title(title));
}

void Report_Error(std::string_view message, std::optional<int> unit,
                  std::optional<std::string_view> routine, std::optional<bool> fatal) {
    winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1, Trimmed(message),
                        "Error Message");
    if (!unit) return;
    unit_lines(*unit, {"****", "**** ERROR: " + std::string(Trimmed(message)), "****", " "});
    // Written after the frame and its closing blank line, so the routine's name stands below the
    // message and not inside the frame.
    if (routine) unit_lines(*unit, {"**** Subroutine: " + std::string(Trimmed(*routine))});
    if (!fatal.value_or(false)) return;
    // This line is to be empty, without the blank that unit_lines puts in column 1, so the choice
    // between pane and unit is made here again.
    if (*unit == rt::Console_Output_Unit && winkit::Main_Window_Open())
        winkit::Append_Pane_Text("\n");
    else
        rt::Write_Line(*unit, "");
    unit_lines(*unit, {"**** The Program Will Stop Here."});
    // std::exit does not unwind the callers' local objects, so the units are closed explicitly
    // before it, after the last line has been written.
    rt::Close_All_Units();
    std::exit(EXIT_FAILURE);
}

void Append_Info_Text(std::string_view text) {
    Append_Info_Text(text, 0);
}

void Append_Info_Text(std::string_view text, int mode) {
    // A window the user closed by its own close box is opened again.
    if (Info_Window_Open && !winkit::Text_Window_Open(Info_Window_Handle)) Info_Window_Open = false;
    // Size and mode count only when a window is opened; while one is open, a call with another
    // mode appends to it as it is.
    if (!Info_Window_Open) {
        const winkit::Screen_Size screen = winkit::Primary_Screen_Size();
        // A screen of 1920 by 1080 gives a window of 1536 by 540. The last two arguments are true,
        // true for mode 0, true, false for mode 1 and false, false for any other mode.
        Info_Window_Handle = winkit::Open_Text_Window(
            "Info Window", static_cast<int>(std::lround(screen.width * 0.8)),
            static_cast<int>(std::lround(screen.height * 0.5)), mode == 0 || mode == 1, mode == 0);
        Info_Window_Open = true;
    }
    winkit::Append_Text_Window(Info_Window_Handle, std::string(Trimmed(text)) + "\n");
}

// The handle and the flag are reset together even when no window was open, so the next
// Append_Info_Text opens a new one.
void Close_Info_Window() {
    if (Info_Window_Open) winkit::Close_Text_Window(Info_Window_Handle);
    Info_Window_Handle = -1;
    Info_Window_Open = false;
}

}  // namespace quarnel
