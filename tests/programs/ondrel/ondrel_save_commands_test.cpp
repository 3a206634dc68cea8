// Every command of the editor that writes a control file, held to the cases of a user's file:
// Save and Close of a file the editor read (one change: only its line differs, the user's notes,
// tabs, CRLF ends and missing final line end kept); Save, Close and Save as over another job's
// file (an imported structure's name, a name typed without its extension): asked, No offers
// another name, a cancelled choice leaves the file byte for byte, Yes replaces it; Save as under
// a new name typed without an extension: written there, as a control file.

#include <filesystem>
#include <functional>

#include "ondrel_test_support.h"
#include "support/save_table.h"
#include "support/window_scratch.h"
#include "winkit/winkit_save_target.h"

namespace {

using namespace ondrel;
using console_test::Read_File;
using console_test::Write_File;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

constexpr int Save_Command = 40008, Save_As_Command = 40009, Close = 40041, Cif_Import = 40015,
              Ins_Import = 40017, Marlinde = 40013;

class Save_Commands : public Editor_Test {
  protected:
    fs::path folder() const { return scratch_.path() / "u.v1" / "job.d"; }
    void SetUp() override {
        Editor_Test::SetUp();
        fs::create_directories(folder());
        // The engine a stand-in that writes down the job it was given.
        fs::create_directories(scratch_.path() / "bin");
        window_test::Write_Argument_Recorder(scratch_.path() / "bin" / "engine", engine_record());
    }
    fs::path engine_record() const { return scratch_.path() / "engine_args.txt"; }
    // The arguments the engine was started with; none when it was not.
    std::vector<std::string> Engine_Run() {
        if (!fs::exists(engine_record())) return {};
        std::vector<std::string> lines = save_table::Lines_Of(Read_File(engine_record()));
        fs::remove(engine_record());
        return lines;
    }
    // The command; Close first answers Yes to saving the edits.
    void Run(int command, std::deque<int> then) {
        if (command == Close) then.push_front(1);
        // The start read the settings, which name the real engine.
        Editor_Settings.engine_program = (scratch_.path() / "bin" / "engine").string();
        answers = then;
        winkit::Trigger_Dialog_Command(command);
    }
    void Change_Cycles() {
        scripts = {{104, [] {
                        winkit::Dlg_Put_Integer(1045, 7);
                        winkit::Dlg_Press_Button(1);
                    }}};
        Editor_Button(1030);
        ASSERT_TRUE(Job_Modified);
    }
};

// (a) The file the editor read, one change, saved by Save, by Close or before the engine's run.
TEST_F(Save_Commands, A_File_It_Read_Changes_Only_The_Changed_Line) {
    // The file as the user keeps it, and saved with a UTF-8 byte-order mark, which it keeps.
    for (const bool marked : {false, true})
        for (const int command : {Save_Command, Close, Marlinde}) {
            SCOPED_TRACE(std::to_string(command) + (marked ? ", a byte-order mark" : ""));
            boxes.clear();
            for (const auto& entry : fs::directory_iterator(fs::path(EXAMPLES_DIR) / "fap"))
                fs::copy_file(entry.path(), folder() / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            const std::vector<std::string> plain =
                save_table::Lines_Of(Read_File(folder() / "fap.zid"));
            std::size_t cycles = 0;
            while (cycles < plain.size() && !plain[cycles].starts_with("!NCY")) ++cycles;
            ASSERT_LT(cycles + 2, plain.size());
            const std::string user = (marked ? "\xEF\xBB\xBF" : "") +
                                     save_table::Dressed(Read_File(folder() / "fap.zid"),
                                                         cycles + 1, "   ! my cycles", cycles + 3);
            Write_File(folder() / "fap.zid", user);
            Start({(folder() / "fap.zid").string()});
            ASSERT_EQ(boxes, std::vector<std::string>{});
            Change_Cycles();
            Run(command, {});
            const std::string saved = Read_File(folder() / "fap.zid");
            EXPECT_EQ(save_table::Changed_Lines(user, saved), std::vector<std::size_t>{cycles + 1});
            EXPECT_TRUE(save_table::Same_Line_Ends(user, saved));
            EXPECT_NE(saved.find("   ! my cycles"), std::string::npos);
            EXPECT_NE(saved.find('\t'), std::string::npos);
            const std::vector<std::string> run = command == Marlinde
                                                     ? std::vector<std::string>{"1", "fap"}
                                                     : std::vector<std::string>{};
            EXPECT_EQ(Engine_Run(), run);
            Job_Modified = false;
            winkit::Close_Dialog_Window();
        }
}

// (b) Another job's file at the name the command writes.
TEST_F(Save_Commands, Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word) {
    const std::string own = "My own job, another structure\r\n! keep me\r\n   1   0   0   0";
    const char* const ins =
        "TITL test structure\nCELL 0.71073 5.4300 5.4300 5.4300 90 90 90\n"
        "ZERR 4 0.001 0.001 0.001 0 0 0\nLATT 1\nSFAC NA CL\n"
        "NA1 1 0.0 0.0 0.0 10.5 0.02\nCL1 2 0.5 0.5 0.5 10.5 0.02\nEND\n";
    struct Way {
        const char* what;
        int import;   // how the job came: an import beside NAC.zid, or the garnet example
        int command;  // what writes it
    } const ways[] = {
        {"CIF import, Save", Cif_Import, Save_Command},
        {"CIF import, Close", Cif_Import, Close},
        {"INS import, Save", Ins_Import, Save_Command},
        {"INS import, Close", Ins_Import, Close},
        {"CIF import, Marlinde", Cif_Import, Marlinde},
        {"read job, Save as NAC", 0, Save_As_Command},
    };
    for (const Way& way : ways)
        for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            for (const auto& entry : fs::directory_iterator(folder())) fs::remove(entry.path());
            boxes.clear();
            fs::copy_file(fs::path(TEST_DATA_DIR) / "LaMnO3.cif", folder() / "NAC.cif");
            Write_File(folder() / "NAC.ins", ins);
            Write_File(folder() / "NAC.zid", own);
            std::deque<std::optional<std::string>> names;
            if (way.import) {
                Start({});
                open_names = {
                    (folder() / (way.import == Cif_Import ? "NAC.cif" : "NAC.ins")).string()};
                winkit::Trigger_Dialog_Command(way.import);
            } else {
                for (const auto& entry : fs::directory_iterator(fs::path(EXAMPLES_DIR) / "garnet"))
                    fs::copy_file(entry.path(), folder() / entry.path().filename());
                Start({(folder() / "garnet.zid").string()});
                names.push_back((folder() / "NAC").string());
            }
            ASSERT_EQ(boxes, std::vector<std::string>{});
            names.push_back(c.other ? std::optional((folder() / *c.other).string()) : std::nullopt);
            save_names = names;
            Run(way.command, {c.answer});
            const std::string target = (folder() / "NAC").string() + ".zid";
            const std::string source = way.import == Cif_Import   ? "NAC.cif"
                                       : way.import == Ins_Import ? "NAC.ins"
                                                                  : "";
            EXPECT_NE(
                std::find(boxes.begin(), boxes.end(), winkit::Replace_Question(target, source)),
                boxes.end());
            const bool replaced = c.answer == 1;
            EXPECT_EQ(Read_File(folder() / "NAC.zid") == own, !replaced);
            if (!replaced) {
                EXPECT_FALSE(fs::exists(folder() / "NAC.bak"));
            }
            EXPECT_EQ(fs::exists(folder() / "another.zid"), c.other.has_value());
            EXPECT_FALSE(fs::exists(folder() / "another"));
            // The engine runs the file written, and nothing where nothing was written.
            std::vector<std::string> run;
            if (way.command == Marlinde && (replaced || c.other))
                run = {"1", replaced ? "NAC" : "another"};
            EXPECT_EQ(Engine_Run(), run);
            Job_Modified = false;
            winkit::Close_Dialog_Window();
        }
}

// New, then Save under the name of another job's file (typed without its extension): asked, and
// No with a cancelled choice leaves that file byte for byte.
TEST_F(Save_Commands, A_New_Job_Saved_Over_Another_Jobs_File_Asks_First) {
    const std::string own = "My own job\r\n! keep me\r\n   1   0   0   0";
    Write_File(folder() / "NAC.zid", own);
    Start({});
    winkit::Trigger_Dialog_Command(40006);
    ASSERT_EQ(boxes, std::vector<std::string>{});
    save_names = {(folder() / "NAC").string(), std::nullopt};
    answers = {2};
    winkit::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         winkit::Replace_Question((folder() / "NAC").string() + ".zid", "")});
    EXPECT_EQ(Read_File(folder() / "NAC.zid"), own);
    EXPECT_FALSE(Job_Saved);
    // A new name then: written there, as a control file, and nothing asked.
    boxes.clear();
    save_names = {(folder() / "fresh").string()};
    winkit::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(folder() / "fresh.zid"));
    EXPECT_FALSE(fs::exists(folder() / "fresh"));
    EXPECT_EQ(Read_File(folder() / "NAC.zid"), own);
    EXPECT_TRUE(Job_Saved);
}

// (c) An imported structure where no control file of its name stands: Save, Close and the
// engine's run write it there, with the control file's extension, and ask nothing.
TEST_F(Save_Commands, An_Import_Is_Written_Under_Its_Name_Where_No_File_Stands) {
    const char* const ins =
        "TITL test structure\nCELL 0.71073 5.4300 5.4300 5.4300 90 90 90\n"
        "ZERR 4 0.001 0.001 0.001 0 0 0\nLATT 1\nSFAC NA CL\n"
        "NA1 1 0.0 0.0 0.0 10.5 0.02\nCL1 2 0.5 0.5 0.5 10.5 0.02\nEND\n";
    for (const int import : {Cif_Import, Ins_Import})
        for (const int command : {Save_Command, Close, Marlinde}) {
            SCOPED_TRACE(std::to_string(import) + ", " + std::to_string(command));
            for (const auto& entry : fs::directory_iterator(folder())) fs::remove(entry.path());
            boxes.clear();
            fs::copy_file(fs::path(TEST_DATA_DIR) / "LaMnO3.cif", folder() / "NAC.cif");
            Write_File(folder() / "NAC.ins", ins);
            Start({});
            open_names = {(folder() / (import == Cif_Import ? "NAC.cif" : "NAC.ins")).string()};
            winkit::Trigger_Dialog_Command(import);
            ASSERT_EQ(boxes, std::vector<std::string>{});
            Run(command, {});
            for (const std::string& b : boxes)
                EXPECT_EQ(b.find("holds another job"), std::string::npos) << b;
            EXPECT_TRUE(fs::exists(folder() / "NAC.zid"));
            EXPECT_FALSE(fs::exists(folder() / "NAC"));
            EXPECT_FALSE(fs::exists(folder() / "NAC.bak"));
            const std::vector<std::string> run = command == Marlinde
                                                     ? std::vector<std::string>{"1", "NAC"}
                                                     : std::vector<std::string>{};
            EXPECT_EQ(Engine_Run(), run);
            Job_Modified = false;
            winkit::Close_Dialog_Window();
        }
}

// (c) A new name: Save as a name without an extension writes a control file of that name.
TEST_F(Save_Commands, A_New_Name_Is_Written_With_The_Control_Files_Extension) {
    for (const auto& entry : fs::directory_iterator(fs::path(EXAMPLES_DIR) / "garnet"))
        fs::copy_file(entry.path(), folder() / entry.path().filename());
    Start({(folder() / "garnet.zid").string()});
    save_names = {(folder() / "copy of garnet").string()};
    winkit::Trigger_Dialog_Command(Save_As_Command);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(Read_File(folder() / "copy of garnet.zid"), Read_File(folder() / "garnet.zid"));
    EXPECT_FALSE(fs::exists(folder() / "copy of garnet"));
    // The job is that file's now: Save writes it again without a question.
    Change_Cycles();
    winkit::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(save_table::Changed_Lines(Read_File(folder() / "garnet.zid"),
                                        Read_File(folder() / "copy of garnet.zid"))
                  .size(),
              1u);
}

}  // namespace
