// redumo's reader of its control file (keywords and the twin block) on whole control files. A
// line "%%HKL%%" splits the input: what follows it is the free-format reflection file x.hkl,
// read as the run reads its observations once the control file is read.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "redumo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    fuzz::Write_Split_Files(fuzz::Text(data, size), "%%HKL%%", "x.red", "x.hkl");
    redumo::State = redumo::Run_State{};
    redumo::State.Settings.Control_File_Mode = true;
    redumo::State.Settings.Control_File_Name = "x.red";
    const quarnel::runtime::Open_Options read{quarnel::runtime::File_Status::Old,
                                              quarnel::runtime::File_Action::Read};
    try {
        quarnel::runtime::Open_Unit(redumo::Control_Unit, "x.red", read);
        redumo::Read_Control_File();
        quarnel::runtime::Open_Unit(redumo::Reflection_Unit, "x.hkl", read);
        redumo::Read_Observations();
    } catch (const redumo::Run_Stop&) {
    }
    quarnel::runtime::Close_All_Units();
    return 0;
}
