// The names that reach ganterix (its job file on the command line, the settings file's irf_file
// and the file named in a reading error) are longer here than the 256 characters they were once
// cut at: the job read and the outputs written are the ones named, under their whole names.
#include "support/long_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "ganterix_test_support.h"

namespace {

using ganterix_test::Read_File;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;
namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The program's console output, with `typed` as its standard input.
std::string Run_Job(const std::vector<std::string>& arguments, const std::string& typed = "") {
    std::istringstream in(typed);
    std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
    std::cin.clear();
    ::testing::internal::CaptureStdout();
    ganterix::Main_Dichotomy_Indexing(arguments);
    std::string console = ::testing::internal::GetCapturedStdout();
    std::cin.rdbuf(saved);
    std::cin.clear();
    return console;
}

TEST(Ganterix_Long_Names, EveryNameIsTakenWhole) {
    const std::string silicon = Read_File(std::string(TEST_DATA_DIR) + "/golden/silicon.gnx");
    const struct {
        const char* what;
        std::function<void(const Long_Folder&)> check;
    } cases[] = {
        {"job file",
         [&](const Long_Folder& folder) {
             const std::string stem = folder.file("si.v2.job");
             Write(stem + ".gnx", silicon);
             const auto before = Files_Below(folder.top());
             Run_Job({stem + ".gnx"});
             auto made = Made(before, Files_Below(folder.top()));
             for (const char* extension : {".ind", ".ucp", ".ord"})
                 EXPECT_TRUE(made.contains(stem + extension)) << extension;
             // The settings are rewritten in the current folder; every other file is the job's,
             // in its folder (the solutions' files are named by the stem's first part, si.v2).
             made.erase(folder.file("ganterix04.ini"));
             for (const std::string& f : made) EXPECT_EQ(f.rfind(folder.file("si.v2"), 0), 0u) << f;
             EXPECT_TRUE(made.contains(folder.file("si.v2_1.cry")));
         }},
        {"job file typed at the prompt",
         [&](const Long_Folder& folder) {
             const std::string stem = folder.file("si.v3.typed");
             Write(stem + ".gnx", silicon);
             Run_Job({}, stem + ".gnx\n");
             for (const char* extension : {".ind", ".ucp", ".ord"})
                 EXPECT_TRUE(fs::exists(stem + extension)) << extension;
         }},
        {"the folder of TERVISK",
         [&](const Long_Folder& folder) {
             Write(folder.file("tervisk.set"),
                   "MY RESOLUTION PARAMETERS (U,V,W)\n  0.0034 -0.0045 0.0023\n");
             Write("mono.gnx",
                   "! DATA FILE: mono.dat\n! INSTRM: 0\n" +
                       Read_File(std::string(TEST_DATA_DIR) + "/synthetic/monoclinic_002.gnx"));
             ::setenv("TERVISK", folder.path().c_str(), 1);
             const std::string console = Run_Job({"mono.gnx"}, "y\n3\n");
             ::unsetenv("TERVISK");
             EXPECT_NE(Read_File(folder.file("mono_1.zid"))
                           .find("\n  0.0034 -0.0045  0.0023  0.0000  0.0000"),
                       std::string::npos)
                 << console.substr(0, 3000);
         }},
        {"irf_file of the settings",
         [&](const Long_Folder& folder) {
             const std::string irf = folder.file("Instrument.V2.irf");
             Write(irf, "! resolution\n");
             Write("ganterix04.ini", "[MARLINDE]\nirf_file=" + irf + "\n");
             ganterix::Reset_Run_State();
             ganterix::Read_Indexing_Settings();
             EXPECT_EQ(ganterix::settings.irf_file, irf);
             Write("ganterix04.ini", "[MARLINDE]\nirf_file=\"" + irf + "\"\n");
             ganterix::Reset_Run_State();
             ganterix::Read_Indexing_Settings();
             EXPECT_EQ(ganterix::settings.irf_file, irf);
         }},
        {"the file of a reading error",
         [&](const Long_Folder& folder) {
             const std::string missing = folder.file("none.v2.gnx");
             const std::string console = Run_Job({missing});
             EXPECT_NE(console.find(missing), std::string::npos) << console.substr(0, 3000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unsetenv("MARLINDE");
        Long_Folder folder;
        ASSERT_GT(folder.path().string().size(), 300u);
        c.check(folder);
        // The next test starts from no settings, as a run without a settings file does.
        ganterix::Reset_Run_State();
        ganterix::settings = ganterix::Indexing_Settings{};
    }
}

}  // namespace
