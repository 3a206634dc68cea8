#pragma once
// Helpers of the control-file reader's tests: a scratch directory holding the control file open
// on unit 1, the engine's messages caught on a scratch unit, the reader's message lines, and a
// job reset to its defaults for the tests that call one section reader directly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"

namespace zid_test {

namespace rt = quarnel::runtime;

inline void Write_File(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh working directory with a small dimension file and the control file `job.zid` open on
// unit 1 at its first line; everything is closed and removed at the end.
class Control_File {
  public:
    explicit Control_File(std::string_view text) : saved_(std::filesystem::current_path()) {
        std::string templ = (std::filesystem::temp_directory_path() / "zid_XXXXXX").string();
        path_ = mkdtemp(templ.data());
        std::filesystem::current_path(path_);
        Write_File("marlinde.dim",
                   "MaxPOINT  =  2000     ! points\n"
                   "MaxREFLX  =  1000     ! reflections\n"
                   "MaxPARAM  =   300     ! parameters\n"
                   "MaxOVERL  =   100     ! overlaps\n");
        Write_File("job.zid", text);
        engine::Run_File_Names(0) = "job";
        rt::Open_Options how;
        how.status = rt::File_Status::Old;
        how.action = rt::File_Action::Read;
        rt::Open_Unit(1, "job.zid", how);
    }
    ~Control_File() {
        rt::Close_All_Units();
        std::filesystem::current_path(saved_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Control_File(const Control_File&) = delete;
    Control_File& operator=(const Control_File&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Another file in the scratch directory (a data or reflection file the control file names).
    void Add(const std::string& name, std::string_view text) const {
        Write_File(path_ / name, text);
    }

  private:
    std::filesystem::path saved_;
    std::filesystem::path path_;
};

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
        if (rt::Unit_Is_Open(unit_)) rt::Close_Unit(unit_);
    }
    Message_Capture(const Message_Capture&) = delete;
    Message_Capture& operator=(const Message_Capture&) = delete;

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

// Lines 1..count of the reader's message record.
inline std::vector<std::string> Reader_Messages() {
    std::vector<std::string> out;
    for (int k = 1; k <= quarnel::FindFMT_Messages.nlines; ++k)
        out.push_back(quarnel::FindFMT_Messages.lines(k));
    return out;
}

// The reader's message lines without the last one that names the file and place, which the
// tests of that line check on their own.
inline std::vector<std::string> Reader_Messages_Before_Place() {
    auto lines = Reader_Messages();
    if (!lines.empty() && lines.back().rfind(" => job.zid", 0) == 0) lines.pop_back();
    return lines;
}

// The state a section reader finds when the reader frame calls it: the run-time arrays of the
// scratch directory's dimension file, the job's defaults, the number of patterns and the file's
// form, and a fresh line count.
inline void Fresh_Job(int patterns = 1, bool single_form = true) {
    engine::Deallocate_Refinement_Arrays();
    engine::Read_Dimension_File();
    engine::Dimensions.Number_of_Patterns = patterns;
    engine::Allocate_Refinement_Arrays();
    engine::Reset_Job_Defaults();
    engine::Run_Controls.Single_Pattern_Form = single_form;
    engine::Run_Controls.Debug_Listing = false;
    engine::Run_Controls.Debug_Unit = 0;
    // The reader clears these after the reset, as the frame does.
    engine::Pattern_Block.Vary_Flag.fill(false);
    engine::Pattern_Block.Fix_Flag.fill(false);
    quarnel::FindFMT_Error_Code = 0;
    quarnel::Reset_FindFMT(0);
}

// The number of lines of a text (a last line without its line end counts).
inline int Line_Count(std::string_view text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    if (!text.empty() && text.back() != '\n') ++n;
    return n;
}

}  // namespace zid_test
