// The fixture of the windowed engine's tests: a scratch directory as the working and home
// directory, boxes and file dialogs answered by the test, and the front end's state reset.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "live_plot.h"
#include "main_program.h"
#include "numerics/runtime_units.h"
#include "run_state.h"
#include "stand_in_run_job.h"
#include "winkit/winkit.h"

namespace wmarl_test {

namespace fs = std::filesystem;

// The engine and the front end keep their state in globals, so SetUp puts the values these tests
// depend on back to a known start. A test queues its answers beforehand, acts, and then looks at
// the boxes and dialogs recorded.
class Window_Test : public ::testing::Test {
  protected:
    fs::path dir, previous;
    std::vector<winkit::Message_Box> boxes;
    std::deque<int> answers;  // buttons for the boxes, in order; OK or Yes when empty
    std::deque<std::optional<std::string>> choices;  // files for the dialogs; cancel when empty
    std::vector<winkit::File_Dialog> dialogs;

    void SetUp() override {
        previous = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep tests out of each other's files. The folder is emptied
        // at the start and not at the end, so the files of a failed test can still be looked at.
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("MARLINDE");
        // The box is recorded before it is answered, so a test can check boxes it queued no answer
        // for.
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& box) {
            boxes.push_back(box);
            if (answers.empty()) return 1;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        // An empty optional in the queue cancels one dialog and leaves the later choices for the
        // next ones.
        winkit::Set_File_Dialog_Responder(
            [this](const winkit::File_Dialog& d) -> std::optional<std::string> {
                dialogs.push_back(d);
                if (choices.empty()) return std::nullopt;
                auto c = choices.front();
                choices.pop_front();
                return c;
            });
        stand_in::Reset();
        engine::Sequential_Mode = 0;
        engine::Multi_Pattern_Sequence = false;
        engine::Sequential_File_Number = 0;
        engine::Save_Calc_File = false;
        engine::Temperature_File_Switch = false;
        engine::Temperature_File_Name.clear();
        engine::File_Suffix_Mode = false;
        engine::Message_Unit = 6;
        engine::Engine_Error = false;
        // Both ends count: index 0 holds the control file's name and the patterns start at 1.
        for (int i = 0; i <= engine::Max_File_Patterns; ++i) engine::Run_File_Names(i).clear();
        engine::Run_Controls.Plot_Pattern = 1;
        engine::Run_Controls.Cry = 0;
        wmarl::Work_Directory.clear();
        wmarl::Plot_Initialised = false;
        wmarl::Plot_Redraw_Pending = false;
    }

    // The window closes while the responders are still set, so a box raised by closing gets an
    // answer. They are removed next because they capture this fixture, which is about to be
    // destroyed.
    void TearDown() override {
        winkit::Close_Main_Window();
        winkit::Set_Message_Box_Responder(nullptr);
        winkit::Set_File_Dialog_Responder(nullptr);
        quarnel::runtime::Close_All_Units();
        engine::Deallocate_Refinement_Arrays();
        fs::current_path(previous);
    }

    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the next step reads it.
    void write(const fs::path& name, const std::string& content) {
        std::ofstream(dir / name) << content;
    }
    // A relative name is taken from the current directory, not from dir. A file that cannot be
    // opened gives an empty string.
    static std::string read(const fs::path& name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text none.
    static std::vector<std::string> lines_of(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::vector<std::string> pane_lines() { return lines_of(winkit::Pane_Text()); }
    static bool has_line(const std::vector<std::string>& lines, const std::string& line) {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    // Counts boxes, not occurrences: a box holding the text twice adds one.
    int boxes_with(const std::string& part) const {
        int n = 0;
        for (const auto& b : boxes) n += b.text.find(part) != std::string::npos;
        return n;
    }
    // A stand-in job: its control file (a title, the first pattern's Job record and the
    // stand-in's keys) and its data file.
    void job(const std::string& code, const std::string& keys = "cycles 3\n",
             const std::string& data_ext = ".dat") {
        write(code + ".zid", "stand-in job " + code + "\n  0  5  0\n" + keys);
        // An empty extension leaves the data file out, for a job whose data is missing.
        if (!data_ext.empty()) write(code + data_ext, "chi2 1.5\n");
    }
    // The window as at a start without arguments.
    void open_window() { wmarl::Start_Up({}); }
};

}  // namespace wmarl_test
