// The observed-data readers: the first byte chooses the instrument code and the file's
// extension, the rest is the data file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_engine_support.h"
#include "fuzz_support.h"

namespace {

struct Format {
    int ins;
    const char* extension;
};

// Every code the reader knows, with the extensions that choose among the scan formats.
constexpr std::array<Format, 22> Formats = {
    {{0, ".dat"},  {1, ".dat"},   {2, ".dat"},   {3, ".dat"},    {4, ".dat"},  {-4, ".dat"},
     {5, ".dat"},  {6, ".dat"},   {7, ".dat"},   {8, ".dat"},    {9, ".uxd"},  {10, ".xy"},
     {11, ".dat"}, {-11, ".dat"}, {12, ".gsa"},  {13, ".xrdml"}, {13, ".csv"}, {13, ".udf"},
     {13, ".jcp"}, {14, ".dat"},  {-14, ".dat"}, {13, ".acq"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::Scratch_Directory scratch;
    const Format& f = Formats[data[0] % Formats.size()];
    // Bit 7 of the first byte asks for a time-of-flight job (Job -1) where the code reads both.
    const int job = (data[0] & 0x80) != 0 ? -1 : 0;
    const std::string name = std::string("pattern") + f.extension;
    fuzz::Write_File(name, fuzz::Text(data + 1, size - 1));
    fuzz::Prepare_Job(1);
    engine::Run_File_Names(1) = "pattern";
    engine::Data_File_Extensions(1) = f.extension;
    engine::Pattern_Block.Ins(1) = f.ins;
    engine::Pattern_Block.Job(1) = job;
    fuzz::Guarded([] { engine::Read_Pattern_Data(1); });
    return 0;
}
