// The file a save writes: which existing files count as another job's, the question before one
// is replaced, and the name chosen in the save dialog given the job file's extension.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
using console_test::Write_File;

class Save_Target : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = scratch.path() / "u.v1" / "job.d";
        fs::create_directories(folder);
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            asked.push_back(b.text);
            EXPECT_EQ(b.buttons, winkit::Buttons_Yes_No);
            if (answers.empty()) return 2;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        winkit::Set_Save_Dialog_Responder([this](const winkit::File_Dialog&) {
            ++dialogs;
            if (names.empty()) return std::optional<std::string>();
            auto n = names.front();
            names.pop_front();
            return n;
        });
    }
    void TearDown() override {
        winkit::Set_Message_Box_Responder(nullptr);
        winkit::Set_Save_Dialog_Responder(nullptr);
    }
    std::string in(const std::string& name) const { return (folder / name).string(); }
    console_test::Scratch_Directory scratch;
    fs::path folder;
    std::vector<std::string> asked;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> names;
    int dialogs = 0;
};

TEST_F(Save_Target, Another_File_Is_One_That_Exists_And_Is_Not_The_Jobs_Own) {
    Write_File(in("job.qkf"), "mine\n");
    Write_File(in("other.qkf"), "theirs\n");
    EXPECT_FALSE(winkit::Replaces_Other_File(in("new.qkf"), ""));
    EXPECT_TRUE(winkit::Replaces_Other_File(in("other.qkf"), ""));
    EXPECT_TRUE(winkit::Replaces_Other_File(in("other.qkf"), in("job.qkf")));
    EXPECT_FALSE(winkit::Replaces_Other_File(in("job.qkf"), in("job.qkf")));
    // The same file by another path.
    EXPECT_FALSE(
        winkit::Replaces_Other_File((folder / ".." / "job.d" / "job.qkf").string(), in("job.qkf")));
    // A job whose own file is gone from the disk: told by its name.
    EXPECT_TRUE(winkit::Replaces_Other_File(in("other.qkf"), in("gone.qkf")));
}

TEST_F(Save_Target, A_Name_Without_Extension_Gets_The_Job_Files_And_Is_Asked_About) {
    names = {in("mine")};
    EXPECT_EQ(winkit::Choose_Save_Name({}, ".qkf", ""), in("mine.qkf"));
    EXPECT_TRUE(asked.empty());
    // A name with an extension stays as it is; a folder with dots gives none.
    names = {in("mine.v2")};
    EXPECT_EQ(winkit::Choose_Save_Name({}, ".qkf", ""), in("mine.v2"));
    names = {(scratch.path() / "u.v1" / "plain").string()};
    EXPECT_EQ(winkit::Choose_Save_Name({}, ".qkf", ""),
              (scratch.path() / "u.v1" / "plain.qkf").string());
    // Another job's file: No shows the dialog again, Cancel there gives nothing.
    Write_File(in("other.qkf"), "theirs\n");
    names = {in("other"), std::nullopt};
    answers = {2};
    dialogs = 0;
    EXPECT_EQ(winkit::Choose_Save_Name({}, ".qkf", ""), std::nullopt);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(asked, std::vector<std::string>{winkit::Replace_Question(in("other.qkf"), "")});
    // Yes takes it; the job's own file is taken without a question.
    asked.clear();
    names = {in("other.qkf")};
    answers = {1};
    EXPECT_EQ(winkit::Choose_Save_Name({}, ".qkf", ""), in("other.qkf"));
    EXPECT_EQ(asked.size(), 1u);
    asked.clear();
    names = {in("other")};
    EXPECT_EQ(winkit::Choose_Save_Name({}, ".qkf", in("other.qkf")), in("other.qkf"));
    EXPECT_TRUE(asked.empty());
}

TEST_F(Save_Target, The_Target_Of_A_Save_Is_Asked_About_Where_It_Is_Another_Jobs) {
    Write_File(in("other.qkf"), "theirs\n");
    EXPECT_EQ(winkit::Save_Target(in("new.qkf"), "", {}, ".qkf"), in("new.qkf"));
    EXPECT_TRUE(asked.empty());
    answers = {1};
    EXPECT_EQ(winkit::Save_Target(in("other.qkf"), "", {}, ".qkf", "other.cif"), in("other.qkf"));
    EXPECT_EQ(asked,
              std::vector<std::string>{winkit::Replace_Question(in("other.qkf"), "other.cif")});
    EXPECT_NE(asked[0].find("(read from other.cif)"), std::string::npos);
    answers = {2};
    names = {in("elsewhere")};
    EXPECT_EQ(winkit::Save_Target(in("other.qkf"), "", {}, ".qkf"), in("elsewhere.qkf"));
    answers = {2};
    names = {std::nullopt};
    EXPECT_EQ(winkit::Save_Target(in("other.qkf"), "", {}, ".qkf"), std::nullopt);
}

}  // namespace

namespace {

// An export asks about the files it writes, the name given its extension and the files beside
// it, not about the name typed; No shows the dialog again, and a cancelled dialog writes nothing.
TEST_F(Save_Target, An_Export_Asks_About_The_Files_It_Writes) {
    const auto as_obj = [](const std::string& n) {
        return fs::path(n).replace_extension(".obj").string();
    };
    Write_File(in("model.obj"), "mine\n");
    Write_File(in("lit.mtl"), "mine\n");
    struct Case {
        const char* what;
        std::deque<std::optional<std::string>> names;
        std::deque<int> answers;
        std::optional<std::string> written;
        std::vector<std::string> asked;
    } const cases[] = {
        {"a new name", {in("fresh")}, {}, in("fresh.obj"), {}},
        {"a name whose export exists, Yes", {in("model")}, {1}, in("model.obj"), {in("model.obj")}},
        {"the same, No then cancelled",
         {in("model.txt"), std::nullopt},
         {2},
         std::nullopt,
         {in("model.obj")}},
        {"the same, No then a new name",
         {in("model"), in("fresh")},
         {2},
         in("fresh.obj"),
         {in("model.obj")}},
        {"a file beside it exists", {in("lit"), std::nullopt}, {2}, std::nullopt, {in("lit.mtl")}},
        {"cancelled", {std::nullopt}, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        names = c.names;
        answers = c.answers;
        asked.clear();
        EXPECT_EQ(winkit::Choose_Export_Name({}, as_obj, {".mtl"}), c.written);
        std::vector<std::string> questions;
        for (const std::string& f : c.asked)
            questions.push_back("The file " + f + " exists already. Replace it?");
        EXPECT_EQ(asked, questions);
        EXPECT_TRUE(names.empty());
    }
}

// An export of a fixed name: a new file, or one the window wrote itself, is written without a
// question; another file at the name is asked about: Yes keeps the name, No asks for another in
// the save dialog (given the export's extension), a cancelled dialog writes nothing.
TEST_F(Save_Target, An_Export_Of_A_Fixed_Name_Asks_Before_A_File_The_Window_Did_Not_Write) {
    Write_File(in("plot.ps"), "theirs\n");
    Write_File(in("mine.ps"), "the window's\n");
    const auto as_ps = [](const std::string& typed) { return typed + ".ps"; };
    const std::string question =
        winkit::Replace_Existing_Question(in("plot.ps")) + " No saves it under another name.";
    struct Case {
        const char* what;
        std::string path;
        std::deque<int> answers;
        std::deque<std::optional<std::string>> names;
        std::optional<std::string> written;
        bool asks;
    } const cases[] = {
        {"a new file", in("new.ps"), {}, {}, in("new.ps"), false},
        {"the window's own", in("mine.ps"), {}, {}, in("mine.ps"), false},
        {"another, Yes", in("plot.ps"), {1}, {}, in("plot.ps"), true},
        {"another, No, a name", in("plot.ps"), {2}, {in("other")}, in("other.ps"), true},
        {"another, No, cancelled", in("plot.ps"), {2}, {std::nullopt}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers = c.answers;
        names = c.names;
        asked.clear();
        dialogs = 0;
        EXPECT_EQ(winkit::Export_Target(c.path, {in("mine.ps")}, {}, as_ps), c.written);
        EXPECT_EQ(asked, c.asks ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(dialogs, static_cast<int>(c.names.size()));
    }
}

// A responder learns whether the dialog it answers would itself ask before an existing file is
// chosen, as the real dialog does: a caller that asks of the file it writes turns that off.
TEST_F(Save_Target, A_Responder_Knows_Whether_The_Dialog_Asks_Itself) {
    std::vector<bool> confirms;
    winkit::Set_Save_Dialog_Responder([&](const winkit::File_Dialog&) {
        confirms.push_back(winkit::Save_Dialog_Confirms_Replace());
        return std::optional<std::string>();
    });
    winkit::Save_File_Dialog({});
    winkit::Save_File_Dialog({}, false);
    winkit::Choose_Save_Name({}, ".qkf", "");
    winkit::Save_File_Dialog({}, true);
    EXPECT_EQ(confirms, (std::vector<bool>{true, false, false, true}));
}

}  // namespace
