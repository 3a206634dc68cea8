#pragma once
// Until the console input/output layer defines Open_Run_File, the engine tests and benchmarks
// that read data files link this stand-in of its two options they need: 5 (the data file of a
// pattern on unit 4, trying the extensions in the layer's order and recording the one that
// opened) and 13 (the resolution file of a pattern on unit 13). Include it in exactly one
// source of an executable; it compiles to nothing once the layer's own definition exists.

#if !__has_include("engine/io/console/open_run_file.cpp")

#include <initializer_list>
#include <string>

#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine {

void Open_Run_File(int nopf, int pattern, int) {
    namespace rt = quarnel::runtime;
    const rt::Open_Spec old_read{rt::File_Status::Old, rt::File_Action::Read,
                                 rt::File_Position::Rewind};
    const bool valid = pattern >= 1 && pattern <= Max_File_Patterns;
    auto fail = [](const std::string& message) {
        quarnel::Set_Text(Engine_Error_Text, message, Engine_Error_Text_Length);
        Engine_Error = true;
    };
    if (nopf == 5) {
        const std::string data =
            valid ? std::string(quarnel::Trimmed(Run_File_Names(pattern))) : "";
        const std::string ext =
            valid ? std::string(quarnel::Trimmed(Data_File_Extensions(pattern))) : "";
        for (const std::string& e : {ext.empty() ? std::string(".dat") : ext, std::string(".uxd"),
                                     std::string(".acq"), std::string(".csv"), std::string(".udf"),
                                     std::string(".jcp"), std::string(".xrdml")}) {
            if (valid) Data_File_Extensions(pattern) = e;
            Current_File_Name = data + e;
            Current_File_Unit = 4;
            if (rt::Open_Unit(4, data + e, old_read) == rt::IO_OK) return;
        }
        fail(" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" + data +
             " Unit: 4");
    } else if (nopf == 13) {
        const std::string name =
            valid ? std::string(quarnel::Trimmed(Resolution_File_Names(pattern))) : "";
        Current_File_Name = name;
        Current_File_Unit = 13;
        if (rt::Open_Unit(13, name, old_read) != rt::IO_OK)
            fail("Error opening Instrumental Resolution File: " + name);
    } else {
        fail(" => Open_Run_File stand-in: option " + std::to_string(nopf) + " not available");
    }
}

}  // namespace engine

#endif
