// The editor's variant of the engine's input/output layer. The editor only reads and writes
// control files with the engine's routines: their progress messages are not shown, and a stop
// of the reader ends the read (Run_Stop, caught where the editor called the reader), never the
// editor, so that the job and the user's other work survive a file the reader refuses.

#include <string>

#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

void Write_Message(std::string_view) {}

void Write_Message_Num(std::string_view, int, float, int) {}

void Show_Stop_Warning(std::string_view text, int stop) {
    if (stop == 0) return;
    for (int unit = 1; unit <= rt::Max_Free_Unit; ++unit)
        if (unit != rt::Console_Input_Unit && unit != rt::Console_Output_Unit &&
            rt::Unit_Is_Open(unit))
            rt::Close_Unit(unit);
    throw Run_Stop(std::string(quarnel::Trimmed(text)));
}

void Read_Answer(std::string& answer, std::size_t) {
    answer.clear();
}

void Write_Cpu_Time(int mode) {
    if (mode == 1) Run_Clock_Start = quarnel::runtime::Elapsed_Seconds();
}

void Refresh_Live_Plot(int) {}

void Check_Run_Request(int&) {}

}  // namespace engine
