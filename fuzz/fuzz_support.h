// Helpers shared by the fuzz targets: the input as text, split into lines, numbers taken from
// its bytes, and a scratch directory the process works in, with the console on the null device
// and files written there.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/runtime_units.h"

namespace fuzz {

namespace rt = quarnel::runtime;

inline void Write_File(const std::string& name, std::string_view text) {
    std::ofstream(name, std::ios::binary) << text;
}

// Writes the input as two files of the working directory: the text before the line `marker`
// into `first`, what follows that line into `second` (empty when the input has no such line).
inline void Write_Split_Files(std::string_view text, std::string_view marker,
                              const std::string& first, const std::string& second) {
    const std::string line = "\n" + std::string(marker) + "\n";
    const std::size_t split = text.find(line);
    Write_File(first, text.substr(0, split));
    Write_File(second, split == std::string_view::npos ? "" : text.substr(split + line.size()));
}

// The readers take their files from the working directory: each input is read in a scratch
// directory of the process's own, and the directory libFuzzer was started in (where it keeps
// its corpus) comes back afterwards. The console goes to the null device.
class Scratch_Directory {
  public:
    Scratch_Directory() : previous_(std::filesystem::current_path()) {
        static const std::filesystem::path scratch = [] {
            std::string templ =
                (std::filesystem::temp_directory_path() / "marlinde_fuzz_XXXXXX").string();
            if (::mkdtemp(templ.data()) == nullptr) std::abort();
            static std::FILE* null = std::fopen("/dev/null", "w");
            rt::Set_Console_Streams(nullptr, null);
            return std::filesystem::path(templ);
        }();
        std::filesystem::current_path(scratch);
    }
    ~Scratch_Directory() { std::filesystem::current_path(previous_); }
    Scratch_Directory(const Scratch_Directory&) = delete;
    Scratch_Directory& operator=(const Scratch_Directory&) = delete;

  private:
    std::filesystem::path previous_;
};

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The lines of the text, without their line ends.
inline std::vector<std::string> Lines(std::string_view text, std::size_t most = 400) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size() && lines.size() < most) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Takes bytes off the front of the input as values, zero once the input is used up.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <class T>
    T Take() {
        T value{};
        const std::size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }
    std::string_view Rest() const { return Text(data_, size_); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzz
