// ganterix's reader of the indexing input file, with the conversion of the lines it reads into
// d, Q and the scaled integers of the searches: an input the reader takes must give values the
// searches hold. A run it refuses ends as the program does, by the run's stop.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "ganterix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The program's console is not the fuzzer's.
    static std::FILE* const console = std::freopen("/dev/null", "w", stdout);
    (void)console;
    ganterix::Reset_Run_State();
    ganterix::job.input_name = "fuzz.gnx";
    const std::string_view text = fuzz::Text(data, size);
    std::FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (input == nullptr) return 0;
    try {
        ganterix::Read_Indexing_Input(input);
        auto& job = ganterix::job;
        job.half_wavelength = job.wavelength / 2;
        job.n_lines = job.n_search;
        ganterix::Convert_Observations();
        ganterix::Plan_Zero_Passes();
        if (ganterix::Check_First_Lines()) {
            ganterix::Build_Integer_Lists();
            ganterix::Set_Q_Margins();
        }
    } catch (const ganterix::Program_Stop&) {
    }
    std::fclose(input);
    return 0;
}
