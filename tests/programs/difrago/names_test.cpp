// Every way the name of the pattern file reaches difrago, a name longer than the 80 characters it
// once cut it at: the job file's POWFILE line and the form's field. The pattern is written under
// the name given, whole, and the workbench is started on that same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "difrago_window.h"
#include "powder_job.h"
#include "support/console_files.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace difrago;
using console_test::File_Lines;
using console_test::Write_File;

// Has no POWFILE line, so each case decides where the name comes from, and it ends in a newline so
// that a further keyword line can be appended.
const char* const Job =
    "TITLE Silicon\nCELL 5.4309 5.4309 5.4309 90 90 90\nSPGR F d -3 m\nRADIATION X-RAYS\n"
    "WAVE 1.5406\nATOM Si Si 0.125 0.125 0.125 0.5 1.0\n";

class Difrago_Names : public ::testing::Test {
  public:
    fs::path dir, deep;
    window_test::Scratch_Folder scratch;
    std::vector<wk::Message_Box> boxes;
    void SetUp() override {
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("difrago names.v1." + std::to_string(getpid()));
        scratch.Enter(dir);
        // Each folder name has 102 characters and the file name built on them has 130, so the
        // whole path passes 330 while no single component reaches 255.
        deep = dir / "deep.v1" / (std::string(100, 'a') + ".d") / (std::string(100, 'b') + ".d");
        fs::create_directories(deep);
        // The responder captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            return 1;
        });
        // The record appears whole, under its name last: the test waits for it.
        window_test::Write_Argument_Recorder(
            dir / "my bin" / Workbench_Program, dir / "workbench_args.tmp",
            "mv \"" + (dir / "workbench_args.tmp").string() + "\" \"" +
                (dir / "workbench_args.txt").string() + "\"\n");
        // The job record is global: it is reset before the window opens so that nothing from an
        // earlier test shows in the form.
        Powder_Job = Powder_Job_Record{};
        Open_Powder_Window();
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        scratch.Leave();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> Workbench_Arguments() {
        const fs::path record = dir / "workbench_args.txt";
        // Waits at most 2400 * 25 ms = 60 s, then reads the record whether or not it has appeared.
        for (int i = 0; i < 2400 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return File_Lines(record);
    }
};

// The lambdas capture nothing and reach the fixture through the reference they are passed, which
// is why its members are public.
struct Name_Case {
    const char* what;
    std::function<void(Difrago_Names&, const std::string& pattern)> run;
};

TEST_F(Difrago_Names, ThePatternFileIsNamedWhole) {
    const std::vector<Name_Case> cases = {
        {"the job file's POWFILE line",
         [](Difrago_Names& t, const std::string& pattern) {
             Write_File(t.dir / "si.qkf", std::string(Job) + "POWFILE " + pattern + "\n");
             Open_Command_Line_Job((t.dir / "si.qkf").string());
             // Checked before the calculation, so a name cut while reading the job is told apart
             // from one cut later.
             EXPECT_EQ(wk::Dlg_Get_Text(Output_Field), pattern);
             wk::Trigger_Dialog_Command(Calculate_Command);
         }},
        {"the form's field of the pattern file",
         [](Difrago_Names& t, const std::string& pattern) {
             Write_File(t.dir / "si.qkf", Job);
             Open_Command_Line_Job((t.dir / "si.qkf").string());
             // The job read here names no pattern file, so the long name can come from this field
             // alone.
             wk::Dlg_Put_Text(Output_Field, pattern);
             wk::Trigger_Dialog_Command(Calculate_Command);
         }},
    };
    for (const Name_Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir);
        boxes.clear();
        const std::string pattern = (deep / ("si.v2." + std::string(120, 'c') + ".dat")).string();
        // Both cases use the same paths: a pattern left by the first would satisfy the existence
        // check of the second, and an old record would end its wait at once.
        fs::remove(pattern);
        fs::remove(dir / "workbench_args.txt");
        c.run(*this, pattern);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_TRUE(fs::exists(pattern));
        EXPECT_EQ(Powder_Job.Output_File, pattern);
        // The folder name holds a blank, so a path passed on without quoting would arrive as more
        // than one argument.
        EXPECT_EQ(Workbench_Arguments(), (std::vector<std::string>{"1", pattern}));
    }
}

}  // namespace
