// Helpers shared by the fuzz targets: the input as text, split into lines, and numbers taken
// from its bytes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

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

// A fresh folder "<name>_XXXXXX" in the temporary directory, for targets that read or write
// files: its path, empty when it cannot be made.
inline std::string Scratch_Folder(std::string_view name) {
    std::string templ =
        (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
    return ::mkdtemp(templ.data()) ? templ : std::string();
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
