// A small job for the tests of the data-file readers: point arrays allocated for a few
// patterns, the per-pattern tables at their defaults, the listing on a scratch file, the
// console captured, and CR LF copies of fixtures on demand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/pattern_reader.h"
#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/support/reader_reset.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace reader_test {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t end = s.find('\n', start);
        if (end == std::string::npos) {
            out.push_back(s.substr(start));
            break;
        }
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

class Reader_Job : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() /
                   ("marlinde_readers_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
        console_out_ = std::tmpfile();
        rt::Set_Console_Streams(nullptr, console_out_);
        Prepare(1);
    }
    void TearDown() override {
        rt::Close_All_Units();
        rt::Set_Console_Streams(nullptr, nullptr);
        std::fclose(console_out_);
        engine::Deallocate_Refinement_Arrays();
        engine::Irf_Unit_Open = false;
        engine::Reset_Pattern_Reader();
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }

    // A job of `patterns` patterns whose columns hold `max_point` points.
    void Prepare(int patterns, int max_point = 10000) {
        Reset_Reader_State(patterns, max_point);
        rt::Open_Unit(7, (scratch_ / "job.out").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
        rt::Open_Unit(8, (scratch_ / "job.sum").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
    }

    // Names pattern n's data file: the path without its extension, and the extension.
    void Name_Data_File(int n, const fs::path& file, int ins, int job = 0) {
        engine::Run_File_Names(n) = (file.parent_path() / file.stem()).string();
        engine::Data_File_Extensions(n) = file.extension().string();
        engine::Pattern_Block.Ins(n) = ins;
        engine::Pattern_Block.Job(n) = job;
    }

    // A copy of the file in the scratch directory with every line ended by CR LF.
    fs::path CRLF_Copy(const fs::path& file) {
        const std::string text = read_file(file);
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
            out += text[i];
        }
        const fs::path copy = scratch_ / ("crlf_" + file.filename().string());
        std::ofstream(copy, std::ios::binary) << out;
        return copy;
    }

    fs::path Write_Scratch(const std::string& name, const std::string& text) {
        const fs::path p = scratch_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // The listing written so far (the unit is flushed, not closed).
    std::vector<std::string> Listing() {
        rt::Flush_Unit(7);
        return split_lines(read_file(scratch_ / "job.out"));
    }
    std::vector<std::string> Summary_Lines() {
        rt::Flush_Unit(8);
        return split_lines(read_file(scratch_ / "job.sum"));
    }
    std::string Console() {
        std::fflush(console_out_);
        std::rewind(console_out_);
        std::string s;
        char buf[4096];
        std::size_t k;
        while ((k = std::fread(buf, 1, sizeof buf, console_out_)) > 0) s.append(buf, k);
        std::fseek(console_out_, 0, SEEK_END);
        return s;
    }

    // Forgets what the console showed so far.
    void Clear_Console() {
        std::fflush(console_out_);
        if (::ftruncate(::fileno(console_out_), 0) == 0) std::rewind(console_out_);
    }

    // A message as the stop shows it: without trailing blanks.
    static std::string Shown(std::string_view text) { return std::string(quarnel::Trimmed(text)); }

    // The message of the run stop that `read` ends in; empty when it does not stop.
    template <class F>
    std::string Stop_Message(F&& read) {
        try {
            read();
        } catch (const engine::Run_Stop& stop) {
            return stop.what();
        }
        return {};
    }

    fs::path scratch_;

  private:
    std::FILE* console_out_ = nullptr;
};

}  // namespace reader_test
