// The lines of the control file read, kept with the job for the control-file writer.

#include <fstream>
#include <string>

#include "engine/control/zid_lines.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"

namespace engine::zid {

void Keep_Control_File_Lines() {
    auto& lines = Run_Controls.Control_File_Lines;
    lines.clear();
    const std::string name = quarnel::runtime::Unit_File_Name(Control_Unit);
    if (name.empty()) return;
    std::ifstream in(name, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
}

}  // namespace engine::zid
