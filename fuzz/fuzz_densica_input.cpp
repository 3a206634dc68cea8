// densica's reader of its directives (Read_Fourier_Commands) on whole .inp files. A line
// "%%FOU%%" splits the input: what follows it is the reflection file job.fou, read as the run
// reads it once the directives are read.
#include <cstddef>
#include <cstdint>

#include "densica.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    fuzz::Write_Split_Files(fuzz::Text(data, size), "%%FOU%%", "job.inp", "job.fou");
    densica::Reset_State();
    densica::Derive_File_Names("job.inp", "");
    quarnel::runtime::Open_Unit(
        densica::Input_Unit, "job.inp",
        {quarnel::runtime::File_Status::Old, quarnel::runtime::File_Action::Read});
    densica::Read_Fourier_Commands();
    if (!densica::State.Stop) densica::Read_Fourier_Reflections();
    quarnel::runtime::Close_All_Units();
    return 0;
}
