// The job's code, on irrevo's command line or typed at its prompt, is longer here than the 40
// characters it was once cut at: the job read is the one named and the report and block files
// are written under the whole code, with no file of a cut name beside them.
#include <gtest/gtest.h>

#include <string>

#include "irrevo_test_support.h"
#include "support/long_names.h"

namespace {

using irrevo_test::Console_Capture;
using irrevo_test::Write_File;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

const std::string Job =
    "TITLE LaMnO3\nSPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0.5\n";

TEST(Irrevo_Long_Names, TheCodeIsTakenWhole) {
    const struct {
        const char* what;
        bool typed;
    } cases[] = {{"argument", false}, {"prompt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder;
        const std::string code = folder.file("lamno3.v2.job");
        ASSERT_GT(code.size(), 300u);
        Write_File(code + ".smb", Job);
        const auto before = Files_Below(folder.top());
        int status = 0;
        {
            Console_Capture capture(c.typed ? code + "\n" : "");
            status = c.typed ? irrevo::Run_Irrevo({}) : irrevo::Run_Irrevo({code});
        }
        EXPECT_EQ(status, 0);
        const auto made = Made(before, Files_Below(folder.top()));
        EXPECT_TRUE(made.contains(code + ".zbk"));
        EXPECT_TRUE(made.contains(code + ".mld"));
        for (const std::string& f : made) EXPECT_EQ(f.rfind(code + ".", 0), 0u) << f;
    }
}

}  // namespace
