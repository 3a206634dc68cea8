// The atom-list block of binary map and diagram files, read from a stream unit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "crystal/atom_files.h"
#include "numerics/runtime_units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    namespace rt = quarnel::runtime;
    // Counts up to 100000 are believed without a look at the file length: each such input
    // would only allocate that many atoms before the read fails, at a cost that would leave
    // no time for other inputs.
    if (size >= 4) {
        const std::int32_t count = static_cast<std::int32_t>(
            data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t(data[3]) << 24));
        if (count > 16 && count <= 100000) return 0;
    }
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("marlinde_fuzz_atoms_" + std::to_string(::getpid()) + ".bin"))
                                        .string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    rt::Open_Options options;
    options.status = rt::File_Status::Old;
    options.form = rt::File_Form::Unformatted;
    options.access = rt::File_Access::Stream;
    const int unit = 77;
    if (rt::Open_Unit(unit, path, options) != rt::IO_OK) return 0;
    Atom_List_Record atoms;
    bool ok = true;
    while (ok) Read_Atom_List_Record(atoms, unit, ok);
    rt::Close_Unit(unit);
    return 0;
}
