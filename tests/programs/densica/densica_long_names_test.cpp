// The names that reach densica (its input on the command line or at its prompts, the output
// named at the second prompt, the reflection file of FILE FOU) are longer here than the 150
// characters the prompts once cut them at: the run reads the files named and writes every output
// under its whole name. The binary map's header holds each name in 150 characters, which the
// map viewers read back: a job that asks for it with a longer name is refused, making nothing.
#include <gtest/gtest.h>

#include <string>

#include "densica.h"
#include "support/console_files.h"
#include "support/long_names.h"

namespace {

using console_test::Write_File;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

const std::string Map =
    "titl good map\ncell 6 6 6 90 90 90\nspgr P 1\nfour fobs\nf000 12 1\nscan 3\n";
const std::string Fou = "1 0 0 4 4 0\n0 1 0 3 3 90\n0 0 1 2 2 45\n1 1 0 1 1 0\n";

TEST(Densica_Long_Names, EveryNameIsTakenWholeOrRefusedWhereTheBinaryHeaderCannotHoldIt) {
    const struct {
        const char* what;
        bool typed, binary;
        int status;
    } cases[] = {
        {"argument", false, false, 0},
        {"prompts", true, false, 0},
        {"binary map of a long name", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder;
        const std::string stem = folder.file("map.v2.job");
        const std::string output = c.typed ? folder.file("out.v3.fout") : stem + ".fout";
        ASSERT_GT(stem.size(), 300u);
        Write_File(stem + ".fou", Fou);
        Write_File(stem + ".inp",
                   Map + "file fou " + stem + ".fou\n" + (c.binary ? "file bin\n" : ""));
        const auto before = Files_Below(folder.top());
        int status = 0;
        std::string console;
        {
            console_test::Console_Capture capture(c.typed ? stem + ".inp\n" + output + "\n" : "");
            status = c.typed ? densica::Run_Densica({}) : densica::Run_Densica({stem + ".inp"});
            console = capture.text();
        }
        EXPECT_EQ(status, c.status) << console;
        const auto made = Made(before, Files_Below(folder.top()));
        if (c.status == 0) {
            EXPECT_TRUE(made.contains(output));
            EXPECT_TRUE(made.contains(stem + ".pks"));
            for (const std::string& f : made)
                EXPECT_TRUE(f == output || f.rfind(stem + ".", 0) == 0) << f;
        } else {
            EXPECT_EQ(made, std::set<std::string>{});
            EXPECT_NE(console.find("The name of the input file, " + stem +
                                   ".inp, is longer than the 150 characters the binary file's "
                                   "header holds (file " +
                                   stem +
                                   ".inp, line 8): give it a "
                                   "shorter path"),
                      std::string::npos)
                << console;
        }
    }
}

}  // namespace
