#pragma once
// Helpers of the storage tests: the engine's messages caught on a scratch unit, and a scratch
// working directory.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"

namespace storage_test {

namespace rt = quarnel::runtime;

// Points the engine's message unit at a scratch file for the life of the object.
class Message_Capture {
  public:
    Message_Capture() : saved_(engine::Message_Unit) {
        unit_ = rt::First_Free_Unit();
        rt::Open_Options how;
        how.status = rt::File_Status::Scratch;
        rt::Open_Unit(unit_, "", how);
        engine::Message_Unit = unit_;
    }
    ~Message_Capture() {
        engine::Message_Unit = saved_;
        rt::Close_Unit(unit_);
    }
    Message_Capture(const Message_Capture&) = delete;
    Message_Capture& operator=(const Message_Capture&) = delete;

    // The lines written so far; call once, at the end.
    std::vector<std::string> lines() {
        rt::Flush_Unit(unit_);
        rt::Rewind_Unit(unit_);
        std::vector<std::string> out;
        std::string line;
        while (rt::Read_Line(unit_, line) == rt::IO_OK) out.push_back(line);
        return out;
    }

  private:
    int saved_;
    int unit_ = -1;
};

// A fresh directory made the working directory for the life of the object.
class Scratch_Directory {
  public:
    Scratch_Directory() : saved_(std::filesystem::current_path()) {
        std::string templ = (std::filesystem::temp_directory_path() / "storage_XXXXXX").string();
        path_ = mkdtemp(templ.data());
        std::filesystem::current_path(path_);
    }
    ~Scratch_Directory() {
        std::filesystem::current_path(saved_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch_Directory(const Scratch_Directory&) = delete;
    Scratch_Directory& operator=(const Scratch_Directory&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path saved_;
    std::filesystem::path path_;
};

}  // namespace storage_test
