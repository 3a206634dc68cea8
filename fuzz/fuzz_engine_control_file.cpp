// The control-file reader on whole control files. A line "%%IRF%%" splits the input: what
// follows it is the resolution file res.irf, which a control file may name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/control/zid_reader.h"
#include "fuzz_engine_support.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    static const bool files = [] {
        // Small arrays, and the data files the seed jobs name (the reader asks only that they
        // exist).
        fuzz::Write_File("marlinde.dim",
                         "MaxPOINT  =  2000     ! points\nMaxREFLX  =  1000     ! reflections\n"
                         "MaxPARAM  =   300     ! parameters\nMaxOVERL  =   100     ! overlaps\n");
        for (const char* name : {"garnet.raw", "FAP.XRA", "LaMnO3_50k.gsas", "job.dat", "cw.dat",
                                 "tof.dat", "data.dat", "pattern.dat"})
            fuzz::Write_File(name, "");
        return true;
    }();
    (void)files;
    fuzz::Write_Split_Files(fuzz::Text(data, size), "%%IRF%%", "job.zid", "res.irf");
    fuzz::Guarded([] {
        engine::Run_File_Names(0) = "job";
        engine::Engine_Error = false;
        quarnel::runtime::Open_Unit(
            1, "job.zid",
            {quarnel::runtime::File_Status::Old, quarnel::runtime::File_Action::Read});
        engine::Read_ZID_File(std::nullopt);
    });
    return 0;
}
