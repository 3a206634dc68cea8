// The names of rigidor's input and output files, on its command line or typed at its prompts,
// are longer here than the 150 characters the answers were once cut at: the molecules read are
// the file named and the fragment file is written under its whole name, with no file of a cut
// name beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rigidor.h"
#include "support/console_files.h"
#include "support/long_names.h"

namespace {

using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

TEST(Rigidor_Long_Names, TheInputAndOutputNamesAreTakenWhole) {
    const struct {
        const char* what;
        bool typed;
    } cases[] = {{"arguments", false}, {"prompts", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder;
        const std::string input = folder.file("molecules.v2.qkf");
        const std::string output = folder.file("fragments.v3.tpcr");
        ASSERT_GT(input.size(), 300u);
        std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/molecules.qkf", input);
        const auto before = Files_Below(folder.top());
        int status = 0;
        {
            console_test::Console_Capture console(c.typed ? input + "\n" + output + "\n" : "");
            status = c.typed ? rigidor::Main_Mol_To_Rigid_Body({})
                             : rigidor::Main_Mol_To_Rigid_Body({input, output});
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Made(before, Files_Below(folder.top())), std::set<std::string>{output});
    }
}

}  // namespace
