// difrago run from its folder of the build with nothing of the suite on PATH: Pattern
// Calculation starts the build's plotting workbench, whose program the build names tervisk-2006
// in the workbench's own folder (programs/tervisk/), on the data file it wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "difrago_window.h"
#include "powder_job.h"
#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;

// The programs running the workbench's file whose working folder is `folder`: the ones this
// test started, since the folder is its own.
std::vector<pid_t> Workbenches_In(const fs::path& folder) {
    std::vector<pid_t> found;
    std::error_code ec;
    const fs::path program = fs::canonical(WORKBENCH_FILE, ec);
    // Processes come and go as the folder is read: each entry is taken as it is found.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code e1, e2;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", e1);
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", e2);
        if (!e1 && !e2 && exe == program && cwd == folder) found.push_back(std::stoi(name));
    }
    return found;
}

// The arguments a program was started with. The kernel names the new program a moment before
// it lays out the arguments, so an empty list is read again for a while.
std::vector<std::string> Arguments_Of(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> words;
    while (words.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
        if (words.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return words;
}

// Puts back what the test changed, and ends the workbenches it started, however it ends: a
// workbench left running keeps the test's process from ending.
struct Restore_After_Test {
    fs::path folder, before;
    std::string path, home;
    ~Restore_After_Test() {
        for (pid_t pid : Workbenches_In(folder)) kill(pid, SIGTERM);
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        setenv("PATH", path.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        std::error_code ec;
        fs::current_path(before, ec);
    }
};

TEST(Difrago_Build_Folder, PatternCalculationStartsTheBuildsWorkbench) {
    const fs::path dir =
        fs::canonical(TEST_OUTPUT_DIR) / "scratch" / ("build folder." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    // Before the restoring, which may still close a window that asks something.
    std::vector<wk::Message_Box> boxes;
    const Restore_After_Test restore{dir, before, std::getenv("PATH") ? std::getenv("PATH") : "",
                                     std::getenv("HOME") ? std::getenv("HOME") : ""};
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("HOME", dir.c_str(), 1);
    wk::Set_Message_Box_Responder([&](const wk::Message_Box& box) {
        boxes.push_back(box);
        return 1;
    });
    wk::Set_Save_Dialog_Responder([&](const wk::File_Dialog&) {
        return std::optional<std::string>((dir / "SrTiO3_Template.qkf").string());
    });
    difrago::Powder_Job = difrago::Powder_Job_Record{};
    difrago::Open_Powder_Window();
    wk::Trigger_Dialog_Command(difrago::Template_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    wk::Trigger_Dialog_Command(difrago::Calculate_Command);
    for (const auto& b : boxes) ADD_FAILURE() << b.title << ": " << b.text;
    EXPECT_TRUE(fs::exists("SrTiO3_Template_powcalc.dat"));
    // The workbench has started (the kit returns once it runs) on the data file: the test ends
    // it, by its process number, so that no window stays behind.
    const std::vector<pid_t> started = Workbenches_In(dir);
    ASSERT_EQ(started.size(), 1u) << "no workbench runs in " << dir;
    const std::vector<std::string> args = Arguments_Of(started[0]);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(fs::path(args[0]).filename(), difrago::Workbench_Program);
    EXPECT_EQ(args[1], "SrTiO3_Template_powcalc.dat");
}

}  // namespace
