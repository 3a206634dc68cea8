// Test helper: the console units run on files (what the user types, what the program shows)
// and a scratch directory to work in, for the tests of console programs and their layers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/runtime_units.h"

namespace console_test {

// Runs the console units on files: `input` is what the user types, the output is kept.
class Console_Capture {
  public:
    explicit Console_Capture(std::string_view input = "") {
        in_ = std::tmpfile();
        out_ = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), in_);
        std::rewind(in_);
        quarnel::runtime::Set_Console_Streams(in_, out_);
    }
    ~Console_Capture() {
        quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
        std::fclose(in_);
        std::fclose(out_);
    }
    Console_Capture(const Console_Capture&) = delete;
    Console_Capture& operator=(const Console_Capture&) = delete;

    std::string text() {
        std::fflush(out_);
        std::string s;
        std::rewind(out_);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, out_)) > 0) s.append(buf, n);
        std::fseek(out_, 0, SEEK_END);
        return s;
    }
    std::vector<std::string> lines() { return split_lines(text()); }

    static std::vector<std::string> split_lines(const std::string& s) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < s.size()) {
            std::size_t end = s.find('\n', start);
            if (end == std::string::npos) {
                out.push_back(s.substr(start));
                break;
            }
            out.push_back(s.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

  private:
    std::FILE* in_;
    std::FILE* out_;
};

// A fresh directory that the test works in; the previous working directory comes back after.
class Scratch_Directory {
  public:
    // `inside` is a folder made inside it to work in instead, such as "try.v2/job.d" for a job
    // in a path that holds dots.
    explicit Scratch_Directory(std::string_view inside = "") {
        namespace fs = std::filesystem;
        old_ = fs::current_path();
        std::string templ = (fs::temp_directory_path() / "marlinde_io_XXXXXX").string();
        dir_ = mkdtemp(templ.data());
        fs::create_directories(dir_ / inside);
        fs::current_path(dir_ / inside);
    }
    ~Scratch_Directory() {
        std::error_code ec;
        quarnel::runtime::Close_All_Units();
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    Scratch_Directory(const Scratch_Directory&) = delete;
    Scratch_Directory& operator=(const Scratch_Directory&) = delete;

    // The scratch directory itself (not the folder inside it).
    const std::filesystem::path& path() const { return dir_; }

  private:
    std::filesystem::path old_;
    std::filesystem::path dir_;
};

inline void Write_File(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string Read_File(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::vector<std::string> File_Lines(const std::filesystem::path& path) {
    return Console_Capture::split_lines(Read_File(path));
}

// Every file of the folder (hidden ones too) by name, with its bytes: what a failed run must
// leave as it found it. With `others`, every other entry too (a directory), as "(not a file)".
inline std::map<std::string, std::string> Folder_Files(const std::filesystem::path& folder = ".",
                                                       bool others = false) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().filename().string()] = Read_File(e.path());
        else if (others)
            files[e.path().filename().string()] = "(not a file)";
    return files;
}

}  // namespace console_test
