// redumo's reader of its control file (keywords and the twin block) on whole control files. A
// line "%%HKL%%" splits the input: what follows it is the free-format reflection file x.hkl,
// read as the run reads its observations once the control file is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "redumo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    const std::string_view text = fuzz::Text(data, size);
    const std::string_view marker = "\n%%HKL%%\n";
    const std::size_t split = text.find(marker);
    fuzz::Write_File("x.red", text.substr(0, split));
    fuzz::Write_File("x.hkl",
                     split == std::string_view::npos ? "" : text.substr(split + marker.size()));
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
