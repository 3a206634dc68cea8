// The console variant of the engine's input/output layer: messages go to Message_Unit (the
// screen or the log file), answers come from the console.

#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The arrow may stand first or second, so "=> x" and " => x" both count; the size tests keep short
// texts from being read past their end.
bool starts_with_equals(std::string_view text) {
    return (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
}

}  // namespace

void Write_Message(std::string_view text) {
    rt::Write_Line(Message_Unit, Message_Line(text));
}

// Mode 1 adds ival, 2 adds rval, 3 adds both, and any other mode leaves the text alone: "Cycles:"
// with mode 1 and 12 gives " =>Cycles:      12".
void Write_Message_Num(std::string_view text, int ival, float rval, int mode) {
    const std::string_view trimmed = quarnel::Trimmed(text);
    std::string line = starts_with_equals(trimmed) ? "   " : " =>";
    line += trimmed;
    switch (mode) {
        case 1:
            line += Listing_Text("(i8)", ival);
            break;
        case 2:
            line += Listing_Text("(f16.4)", rval);
            break;
        case 3:
            line += Listing_Text("(i8,'and ',f16.4)", ival, rval);
            break;
        default:
            break;
    }
    rt::Write_Line(Message_Unit, line);
}

// With stop 0 this returns after the message; otherwise it ends in a throw. The reason is written
// before the loop, which may close the units it goes to.
void Show_Stop_Warning(std::string_view text, int stop) {
    Write_Message(text);
    if (stop == 0) return;
    Write_Stop_Reason(text);
    // The message unit stays open: a log keeps the record of why the run stopped.
    for (int unit = 1; unit <= rt::Max_Free_Unit; ++unit)
        if (unit != Message_Unit && unit != rt::Console_Input_Unit &&
            unit != rt::Console_Output_Unit && rt::Unit_Is_Open(unit))
            rt::Close_Unit(unit);
    rt::Flush_Unit(Message_Unit);
    throw Run_Stop(std::string(quarnel::Trimmed(text)));
}

// The flushes bring pending prompts out before the wait. A failed read leaves the answer empty,
// and a noted interrupt ends the run inside Read_Console_Line.
void Read_Answer(std::string& answer, std::size_t length) {
    answer.clear();
    rt::Flush_Unit(rt::Console_Output_Unit);
    if (Message_Unit != rt::Console_Output_Unit) rt::Flush_Unit(Message_Unit);
    std::string line;
    if (Read_Console_Line(line) == rt::IO_OK) quarnel::Set_Text(answer, line, length);
}

// Mode 1 sets the start that mode 2 measures from, so it has to come first; other values do
// nothing.
void Write_Cpu_Time(int mode) {
    if (mode == 1) {
        Run_Clock_Start = rt::Elapsed_Seconds();
        return;
    }
    if (mode != 2) return;
    Read_Date_Time_Values();
    const float seconds = static_cast<float>(rt::Elapsed_Seconds() - Run_Clock_Start);

    const std::string seconds_line =
        "              CPU Time:" + rt::Format_Text("(f10.3)", seconds) + " seconds";
    Write_Message(" ");
    Write_Message(" ");
    Write_Message(seconds_line);
    for (int unit : {7, 8}) {
        rt::Write_Line(unit, "");
        rt::Write_Line(unit, " ");
        rt::Write_Line(unit, seconds_line);
    }
    // The 23 blanks match the width of the "CPU Time:" label with its indent, so the figures
    // align: 90.000 seconds stands above 1.500 minutes.
    const std::string minutes_line =
        std::string(23, ' ') + rt::Format_Text("(f10.3)", seconds / 60.0f) + " minutes";
    Write_Message(minutes_line);
    rt::Write_Line(7, minutes_line);
    rt::Write_Line(8, minutes_line);
}

void Refresh_Live_Plot(int) {}

void Check_Run_Request(int&) {}

}  // namespace engine
