// The observed-data readers: the first byte chooses the instrument code and the file's
// extension, the rest is the data file.
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_engine_patterns.h"

namespace {

// Every code the reader knows, with the extensions that choose among the scan formats.
constexpr std::array<fuzz::Pattern_Format, 22> Formats = {
    {{0, ".dat"},  {1, ".dat"},   {2, ".dat"},   {3, ".dat"},    {4, ".dat"},  {-4, ".dat"},
     {5, ".dat"},  {6, ".dat"},   {7, ".dat"},   {8, ".dat"},    {9, ".uxd"},  {10, ".xy"},
     {11, ".dat"}, {-11, ".dat"}, {12, ".gsa"},  {13, ".xrdml"}, {13, ".csv"}, {13, ".udf"},
     {13, ".jcp"}, {14, ".dat"},  {-14, ".dat"}, {13, ".acq"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Read_Pattern_Input(Formats, data, size);
    return 0;
}
