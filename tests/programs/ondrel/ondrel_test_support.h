// The editor in a scratch directory for one test: HOME (and so ondrel.set) there, the example
// jobs copied in on demand, and the user's part played by responders: message boxes and file
// dialogs answered from queues, resource dialogs worked by functions kept by dialog number.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "ondrel.h"
#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace ondrel_test {

namespace fs = std::filesystem;

class Editor_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        winkit::Initialise(0, nullptr);
        // The editor's job as the program holds it at its start, whatever a test before left.
        Forget_Job();
        old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", scratch_.path().c_str(), 1);
        unsetenv("MARLINDE");
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& box) {
            boxes.push_back(box.text);
            if (box.buttons == winkit::Buttons_OK) return 1;
            if (answers.empty()) return 2;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        auto from = [](std::deque<std::optional<std::string>>& queue) {
            return [&queue](const winkit::File_Dialog&) -> std::optional<std::string> {
                if (queue.empty()) return std::nullopt;
                auto chosen = queue.front();
                queue.pop_front();
                return chosen;
            };
        };
        winkit::Set_File_Dialog_Responder(from(open_names));
        winkit::Set_Save_Dialog_Responder(from(save_names));
        winkit::Set_Text_View_Responder([this](std::string_view, const std::string& path) {
            viewed.push_back(path);
            viewed_text.push_back(console_test::Read_File(path));
        });
        winkit::Set_Dialog_Responder([this](int number) {
            const auto it = scripts.find(number);
            if (it != scripts.end()) it->second();
        });
    }

    void TearDown() override {
        winkit::Set_Message_Box_Responder(nullptr);
        winkit::Set_File_Dialog_Responder(nullptr);
        winkit::Set_Save_Dialog_Responder(nullptr);
        winkit::Set_Text_View_Responder(nullptr);
        winkit::Set_Dialog_Responder(nullptr);
        winkit::Close_Dialog_Window();
        Forget_Job();
        setenv("HOME", old_home_.c_str(), 1);
    }

    // The editor as it starts, without a job: no window of one, no file, the engine's whole
    // data model at its start values (those the job reset keeps as well, such as the title and
    // the restraint counts, and the names of the job's files, which would pass from one test's
    // job to the next).
    void Forget_Job() {
        winkit::Close_Dialog_Window();
        ondrel::Job_Code().clear();
        ondrel::Job_Saved = ondrel::Job_Is_New = ondrel::Job_Modified = false;
        ondrel::Job_File_Stamp = {};
        ondrel::Remove_Scratch_Directory();
        quarnel::runtime::Close_All_Units();
        engine::Deallocate_Refinement_Arrays();
        engine::Reset_Whole_Job();
        ondrel::Forget_Pattern_Files();
        engine::Run_File_Names(0).clear();
    }

    // Copies the example job's files into the scratch directory.
    void Copy_Example(const std::string& dir) {
        for (const auto& entry : fs::directory_iterator(fs::path(EXAMPLES_DIR) / dir))
            fs::copy_file(entry.path(), entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    }

    // Start-up with the command line's arguments.
    void Start(const std::vector<std::string>& arguments) { ondrel::Start_Editor(arguments); }

    // Start-up on the example job `example`, copied in.
    void Open(const std::string& example) {
        Copy_Example(example);
        Start({example + ".zid"});
    }

    // Saves the job under `name` in the scratch directory and returns the file's text.
    std::string Save_As(const std::string& name) {
        save_names = {(scratch_.path() / name).string()};
        winkit::Trigger_Dialog_Command(40009);
        return console_test::Read_File(scratch_.path() / name);
    }

    // Boxes that are not questions, the texts of every box shown.
    std::vector<std::string> boxes;
    std::deque<int> answers;  // 1 Yes, 2 No, for each question in turn
    std::deque<std::optional<std::string>> open_names, save_names;
    std::vector<std::string> viewed, viewed_text;
    std::map<int, std::function<void()>> scripts;
    console_test::Scratch_Directory scratch_;

  private:
    std::string old_home_;
};

// The names of the parameters the engine's listing says it refines.
inline std::set<std::string> Refined_Names(const std::string& listing) {
    std::set<std::string> names;
    const std::regex line(R"(Parameter number +\d+ +-> Symbolic Name: +(\S+))");
    for (std::sregex_iterator it(listing.begin(), listing.end(), line), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

// The current dialog's layout as it opens: every fault the kit measures fails the test.
inline void Expect_Sound_Layout() {
    for (const std::string& fault : winkit::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
}

// The pictures the tests take, kept beside the test executable.
inline std::string Picture_Path(const std::string& name) {
    const fs::path dir = fs::path(TEST_OUTPUT_DIR) / "pictures";
    fs::create_directories(dir);
    return (dir / (name + ".png")).string();
}

}  // namespace ondrel_test
