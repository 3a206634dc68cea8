#pragma once
// The windowed engine's run state: what its front end sets and the engine reads. Most of it is
// the engine's own layer state (engine/io/run_io.h), shared with the console front end:
//   Job_Code            engine::Run_File_Names(0)
//   Data_File_Name(i)   engine::Run_File_Names(i)
//   Data_File_Ext(i)    engine::Data_File_Extensions(i)
//   Sequential_Flag     engine::Sequential_Mode
//   Multi_Pattern_Flag  engine::Multi_Pattern_Sequence
//   Message_Unit        engine::Message_Unit (6: the message pane)
//   Save_Calc_Flag      engine::Save_Calc_File
//   Temperature_File    engine::Temperature_File_Name, engine::Temperature_File_Switch
//   OS_Short_Tag        engine::Operating_System_Tag
// Below is what only the window needs.

#include <cstddef>
#include <string>

#include "numerics/runtime_system.h"

namespace wmarl {

// "WIND" on Windows, "UNIX" elsewhere.
inline std::string OS_Tag = quarnel::runtime::Operating_System == "WIND" ? "WIND" : "UNIX";
inline constexpr char Path_Separator = quarnel::runtime::Path_Separator;
// The installation directory (MARLINDE on Windows, HOME elsewhere), with a trailing separator
// when not blank; the dimension file and the last-directory file are looked for there.
inline std::string Install_Directory;
// The working directory, with a trailing separator when not blank.
inline std::string Work_Directory;
// The text handed to sequential mode: blank unless the command line gave one.
inline std::string Sequential_Command;

// The job code as a text without trailing blanks.
std::string Job_Code();
void Set_Job_Code(const std::string& code);
std::string Data_File_Name();
void Set_Data_File_Name(const std::string& name);
std::string Data_File_Ext();
void Set_Data_File_Ext(const std::string& ext);

// The directory (up to and including the last separator) and the name after it; with no
// separator the directory is blank.
void Split_Path(const std::string& path, std::string& name, std::string& directory);
// The text with a separator appended when it is not blank and does not end in one.
std::string With_Separator(std::string text);

}  // namespace wmarl
