// The file names typed at calcora's prompts are longer here than the 80 and 256 characters they
// were once cut at, in folders whose names hold dots: the list of unique reflections is written
// under the whole name, and the structure read is the one named, its kind told by its own name
// (a folder data.cif.v2/ holding a .qkf file made it read as a CIF).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "calcora_test_support.h"
#include "support/long_names.h"

namespace {

using calcora_test::Run_Calcora;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

TEST(Calcora_Long_Names, TheTypedFileNamesAreTakenWhole) {
    const struct {
        const char* what;
        std::function<void(const Long_Folder&)> check;
    } cases[] = {
        {"the list of unique reflections",
         [](const Long_Folder& folder) {
             const std::string list = folder.file("unique.v2.lst");
             const auto before = Files_Below(folder.top());
             const std::string out =
                 Run_Calcora("2\n5\nP 1\n4 5 6 90 90 90\n0 0.3\n" + list + "\n0 0\n0\n0\n\n");
             EXPECT_EQ(Made(before, Files_Below(folder.top())), std::set<std::string>{list}) << out;
             EXPECT_NE(console_test::Read_File(list).find("LIST OF UNIQUE REFLECTIONS"),
                       std::string::npos);
         }},
        {"a structure file in a folder named as a CIF",
         [](const Long_Folder& folder) {
             std::filesystem::create_directories("data.cif.v2");
             const std::string qkf = folder.file("data.cif.v2/nacl.v3.qkf");
             std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/nacl.qkf", qkf);
             const std::string out = Run_Calcora("3\n2\n" + qkf + "\n\n4\n\n0\n0\n\n");
             EXPECT_NE(out.find(" => Ionic Dipolar Moment (electron.Angstrom):       0.0000\n"),
                       std::string::npos)
                 << out;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder;
        ASSERT_GT(folder.path().string().size(), 300u);
        c.check(folder);
    }
}

}  // namespace
