// Helpers of the structure-file tests: line arrays from texts, fixture and scratch files.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "../support/scratch_files.h"
#include "numerics/array.h"

namespace quarnel::formats_test {

inline Array<std::string, 1> Lines_Of(const std::vector<std::string>& texts) {
    Array<std::string, 1> lines(static_cast<int>(texts.size()));
    for (int i = 1; i <= lines.size(); ++i) lines(i) = texts[i - 1];
    return lines;
}

inline std::string Data_File(std::string_view name) {
    return std::string(TEST_DATA_DIR) + "/data/" + std::string(name);
}

// A scratch file holding the text; removed when the holder goes.
class Scratch_File {
  public:
    Scratch_File(std::string_view name, std::string_view text)
        : path_(test_support::Scratch_Path(name)) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~Scratch_File() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    Scratch_File(const Scratch_File&) = delete;
    Scratch_File& operator=(const Scratch_File&) = delete;
    std::string Name() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// Joins lines with line ends, for scratch files.
inline std::string Text_Of(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace quarnel::formats_test
