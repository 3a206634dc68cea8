#pragma once
// The engine's input/output layer: the only way the engine reaches its user. Declared once
// here and defined twice with the same names: by the console front end
// (marlinde_run_io_console, engine/io/console/) and by the windowed front end (programs/wmarl/).
// A program links exactly one of them.

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// The one exception of the code base: a run that cannot go on. Show_Stop_Warning with a
// non-zero stop flag closes the run's units and throws it; the front end catches it where it
// called Run_Job (or the reader, for tools that only read) and ends the run there.
class Run_Stop : public std::runtime_error {
public:
    enum class Kind { Error, Stop };
    Run_Stop(const std::string& message, Kind kind = Kind::Error)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Message unit of the engine: 6 (the screen, at start) or 34 (the log file).
inline int Message_Unit = 6;
// "WIN", "LIN", "MAC" or "SOL".
inline std::string Operating_System_Tag = "LIN";

void Write_Message(std::string_view text);
void Write_Message_Num(std::string_view text, int ival, float rval, int mode);
void Show_Stop_Warning(std::string_view text, int stop);
void Read_Answer(std::string& answer, std::size_t length);
void Write_Cpu_Time(int mode);
void Refresh_Live_Plot(int mode);
void Check_Run_Request(int& request);

}  // namespace engine
