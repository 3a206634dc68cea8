// The names of modusel's input and result files, on the command line or typed at its two
// prompts, are longer here than the 1024 characters the answers were once cut at: the run reads
// the list named and writes the result under the whole name, and no file of a cut name appears.
#include <gtest/gtest.h>

#include <string>

#include "modusel.h"
#include "support/console_files.h"
#include "support/long_names.h"

namespace {

using console_test::Write_File;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

const std::string Job =
    "TITLE good\nCELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nK_COMMENSURATE\n"
    "D*_LIST 3\n0.1\n0.2236\n0.3\n";

TEST(Modusel_Long_Names, TheInputAndResultNamesAreTakenWhole) {
    const struct {
        const char* what;
        bool typed;
    } cases[] = {{"argument", false}, {"prompts", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder(std::filesystem::temp_directory_path(), 1100);
        const std::string input = folder.file("x.v2.sat");
        const std::string result = c.typed ? folder.file("r.v3.kup") : folder.file("x.v2.kup");
        ASSERT_GT(input.size(), 1024u);
        Write_File(input, Job);
        const auto before = Files_Below(folder.top());
        int status = 0;
        {
            console_test::Console_Capture capture(c.typed ? input + "\n" + result + "\n" : "");
            status = c.typed ? modusel::Main_Propagation_Vector_Search({})
                             : modusel::Main_Propagation_Vector_Search({folder.file("x.v2")});
        }
        EXPECT_EQ(status, 0);
        const auto made = Made(before, Files_Below(folder.top()));
        EXPECT_EQ(made, std::set<std::string>{result});
    }
}

}  // namespace
