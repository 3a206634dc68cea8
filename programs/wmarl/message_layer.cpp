// The windowed variant of the engine's input/output layer: messages go to the message pane of
// the main window (Message_Unit 6) or to the log of a sequential series; stop and warning
// messages appear in a box; questions are never put, so every caller takes its default.
// A line of the pane ends with the text view's line end.

#include "message_layer.h"

#include <algorithm>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "run_stop.h"
#include "winkit/winkit.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Pane_Unit = 6;
bool starts_with_equals(std::string_view text) {
    return (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
}

void pane_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    winkit::Append_Pane_Text(text);
}

}  // namespace

void Write_Message(std::string_view text) {
    wmarl::Engine_Message(text);
    const std::string_view trimmed = quarnel::Trimmed(text);
    const std::string line =
        starts_with_equals(trimmed) ? std::string(trimmed) : " =>" + std::string(trimmed);
    if (Message_Unit == Pane_Unit) {
        pane_line(trimmed.empty() ? std::string() : line);
        return;
    }
    rt::Write_Line(Message_Unit, trimmed.empty() ? std::string("  ") : line);
}

void Write_Message_Num(std::string_view text, int ival, float rval, int mode) {
    wmarl::Engine_Message(text);
    const std::string_view trimmed = quarnel::Trimmed(text);
    std::string line = starts_with_equals(trimmed) ? "   " : " =>";
    line += trimmed;
    switch (mode) {
        case 1:
            line += rt::Format_Text("(i8)", ival);
            break;
        case 2:
            line += engine::Listing_Text("(g12.4)", rval);
            break;
        case 3:
            line += engine::Listing_Text("(i8,'and ',g12.4)", ival, rval);
            break;
        default:
            break;
    }
    line = quarnel::Fixed_Text(line, 132);
    if (Message_Unit == Pane_Unit)
        pane_line(line);
    else
        rt::Write_Line(Message_Unit, line);
}

void Show_Stop_Warning(std::string_view text, int stop) {
    // A stop of the control file's reader says in the box, as in the pane, what it could not
    // read and where: the file, the line and its text (the caret under it is left to the pane,
    // whose font keeps the columns).
    std::string shown(quarnel::Trimmed(text));
    const auto& reader = quarnel::FindFMT_Messages;
    if (stop != 0 && quarnel::FindFMT_Error_Code != 0)
        for (int i = 1; i <= std::clamp(reader.nlines, 0, 5); ++i) {
            const std::string line(quarnel::Trimmed_Both(reader.lines(i)));
            if (!line.empty() && line.find_first_not_of("-^ ") != std::string::npos)
                shown += "\n" + line;
        }
    winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Stop, 1, shown, "Stop/Warning Box");
    if (stop == 0) return;
    Write_Stop_Reason(text);
    // The run ends, not the program: its files are closed and the window stays usable.
    wmarl::Close_Run_Units();
    throw Run_Stop(std::string(quarnel::Trimmed(text)));
}

void Read_Answer(std::string& answer, std::size_t) {
    answer.clear();
}

void Write_Cpu_Time(int mode) {
    if (mode == 1) {
        Run_Clock_Start = rt::Elapsed_Seconds();
        return;
    }
    if (mode != 2) return;
    const float seconds = static_cast<float>(rt::Elapsed_Seconds() - Run_Clock_Start);

    const std::string seconds_line =
        "              CPU Time:" + rt::Format_Text("(f10.3)", seconds) + " seconds";
    Write_Message(" ");
    Write_Message(" ");
    Write_Message(seconds_line);
    for (int unit : {7, 8}) {
        if (!rt::Unit_Is_Open(unit)) continue;
        rt::Write_Line(unit, "");
        rt::Write_Line(unit, " ");
        rt::Write_Line(unit, seconds_line);
    }
    const std::string minutes_line =
        std::string(23, ' ') + rt::Format_Text("(f10.3)", seconds / 60.0f) + " minutes";
    Write_Message(minutes_line);
    for (int unit : {7, 8})
        if (rt::Unit_Is_Open(unit)) rt::Write_Line(unit, minutes_line);
}

}  // namespace engine

namespace wmarl {

namespace {
constexpr std::size_t Title_Length = 80;
}

void Show_Error_Box(std::string_view text, std::optional<std::string_view> title) {
    const std::string_view shown =
        title ? quarnel::Trimmed(title->substr(0, std::min(title->size(), Title_Length)))
              : std::string_view("Error Message");
    winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1, quarnel::Trimmed(text),
                        shown);
}

void Close_Run_Units() {
    namespace rt = quarnel::runtime;
    for (int unit = 1; unit <= rt::Max_Free_Unit; ++unit)
        if (unit != engine::Message_Unit && unit != engine::Log_File_Unit &&
            unit != rt::Console_Input_Unit && unit != rt::Console_Output_Unit &&
            rt::Unit_Is_Open(unit))
            rt::Close_Unit(unit);
    if (rt::Unit_Is_Open(engine::Log_File_Unit)) rt::Flush_Unit(engine::Log_File_Unit);
}

void Append_Main_Text(std::string_view text) {
    std::string line(quarnel::Trimmed(text));
    line += '\n';
    winkit::Append_Pane_Text(line);
}

}  // namespace wmarl
