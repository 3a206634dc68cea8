/*
 * Reads and writes the job code and the first pattern's data-file name in the engine's own
 * records, so window and engine share one copy. Setters fit the text to the record's length, and
 * getters drop the trailing blanks. Two helpers split paths and close directories with a
 * separator.
 */
#include "run_state.h"

#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"

namespace wmarl {

std::string Job_Code() {
    return std::string(quarnel::Trimmed(engine::Run_File_Names(0)));
}

void Set_Job_Code(const std::string& code) {
    quarnel::Set_Text(engine::Run_File_Names(0), code, engine::Run_File_Name_Length);
}

std::string Data_File_Name() {
    return std::string(quarnel::Trimmed(engine::Run_File_Names(1)));
}

void Set_Data_File_Name(const std::string& name) {
    quarnel::Set_Text(engine::Run_File_Names(1), name, engine::Run_File_Name_Length);
}

std::string Data_File_Ext() {
    return std::string(quarnel::Trimmed(engine::Data_File_Extensions(1)));
}

void Set_Data_File_Ext(const std::string& ext) {
    quarnel::Set_Text(engine::Data_File_Extensions(1), ext, engine::Data_File_Extension_Length);
}

void Split_Path(const std::string& path, std::string& name, std::string& directory) {
    const auto separator = path.rfind(Path_Separator);
    if (separator == std::string::npos) {
        directory.clear();
        name = path;
        return;
    }
    // With "/" as separator, "/d/a.zid" gives "/d/" and "a.zid", so directory + name rebuilds the
    // path.
    directory = path.substr(0, separator + 1);
    name = path.substr(separator + 1);
}

std::string With_Separator(std::string text) {
    text = std::string(quarnel::Trimmed(text));
    if (!text.empty() && text.back() != Path_Separator) text.push_back(Path_Separator);
    return text;
}

}  // namespace wmarl
