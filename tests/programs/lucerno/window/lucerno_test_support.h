// The visualiser's window started offscreen in a scratch directory, with its dialogs answered
// by the test: file choices from a queue, message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "lucerno.h"
#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace lucerno_test {

class Lucerno_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        old_home_ = home ? home : "";
        setenv("HOME", dir_.path().c_str(), 1);
        winkit::Set_File_Dialog_Responder([this](const winkit::File_Dialog& d) {
            dialogs.push_back(d);
            std::optional<std::string> answer;
            if (!choices.empty()) {
                if (!choices.front().empty()) answer = choices.front();
                choices.pop_front();
            }
            return answer;
        });
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            boxes.push_back(b);
            if (answers.empty()) return 1;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        // No real save dialog is ever shown: one the test does not answer is cancelled.
        winkit::Set_Save_Dialog_Responder([this](const winkit::File_Dialog& d) {
            save_dialogs.push_back(d);
            std::optional<std::string> answer;
            if (!save_choices.empty()) {
                answer = save_choices.front();
                save_choices.pop_front();
            }
            return answer;
        });
        winkit::Set_Form_Responder([this](winkit::Dialog_Resource& d) {
            forms.push_back(d.title);
            return form_answer;
        });
        lucerno::Start_Visualiser(0, nullptr);
    }
    void TearDown() override {
        lucerno::Finish_Visualiser();
        winkit::Set_File_Dialog_Responder(nullptr);
        winkit::Set_Message_Box_Responder(nullptr);
        winkit::Set_Save_Dialog_Responder(nullptr);
        winkit::Set_Form_Responder(nullptr);
        setenv("HOME", old_home_.c_str(), 1);
    }
    // Writes the file and opens it with the Open command.
    void Open(const std::string& name, const std::string& text) {
        console_test::Write_File(name, text);
        choices.push_back((dir_.path() / name).string());
        winkit::Trigger_Menu_Command(lucerno::Cmd_Open);
    }
    std::string Box_Texts() const {
        std::string all;
        for (const auto& b : boxes) all += b.text + "\n";
        return all;
    }
    void Save_Picture(const std::string& name) {
        winkit::Process_Paint_Events();
        EXPECT_TRUE(winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/" + name));
    }

    console_test::Scratch_Directory dir_;
    std::string old_home_;
    std::deque<std::string> choices;
    std::vector<winkit::File_Dialog> dialogs;
    std::vector<winkit::Message_Box> boxes;
    std::deque<int> answers;  // to the message boxes in turn, 1 (Yes, OK) when none waits
    std::deque<std::optional<std::string>> save_choices;
    std::vector<winkit::File_Dialog> save_dialogs;
    std::vector<std::string> forms;
    bool form_answer = false;
};

}  // namespace lucerno_test
