#include "run_request.h"

#include <filesystem>
#include <string>

#include "engine/io/run_io.h"
#include "engine/storage/run_controls.h"
#include "message_layer.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "run_state.h"
#include "run_stop.h"

namespace wmarl {

namespace rt = quarnel::runtime;

namespace {

constexpr int Request_Unit = 66;
constexpr std::size_t Request_Line_Length = 256;
bool unknown_request_reported = false;

// The first line of the file; blank when it cannot be opened or read (a directory of that
// name, a file held by another program) so that the run goes on.
std::string first_line(const std::string& name) {
    std::string line;
    if (rt::Open_Unit(Request_Unit, name, {rt::File_Status::Old, rt::File_Action::Read}) !=
        rt::IO_OK)
        return line;
    if (rt::Read_Line(Request_Unit, line) != rt::IO_OK) line.clear();
    rt::Close_Unit(Request_Unit);
    return quarnel::Fixed_Text(
        quarnel::Trimmed_Left(quarnel::Fixed_Text(line, Request_Line_Length)), Request_Line_Length);
}

}  // namespace

std::string Run_Request_File_Name() {
    // The folder whole: one cut at a fixed width watched another folder's requests.
    const std::string directory(quarnel::Trimmed(rt::Get_Environment("MARLINDE")));
    if (directory.empty()) return "marlinde.tmp";
    return With_Separator(directory) + "marlinde.tmp";
}

void Reset_Run_Request_Report() {
    unknown_request_reported = false;
}

}  // namespace wmarl

namespace engine {

void Check_Run_Request(int& cycle) {
    using namespace wmarl;
    // The window's Stop comes first: it asked for this check.
    if (Serve_Stop(cycle)) return;
    const std::string name = Run_Request_File_Name();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return;
    const std::string request = first_line(name);
    if (request.empty()) return;
    if (request == Stop_Request) {
        Show_Stop_Warning("MARLINDE INTERRUPTED", 0);
    } else if (request == Finish_Request) {
        cycle = Run_Controls.NCY + 1;
        // A request left in place would end every later run after its first cycle: it has
        // been served, so it goes.
        std::filesystem::remove(name, ec);
    } else if (!unknown_request_reported) {
        unknown_request_reported = true;
        Show_Error_Box("! The request file " + name + " holds an unknown request: " + request +
                       " !");
    }
}

}  // namespace engine
