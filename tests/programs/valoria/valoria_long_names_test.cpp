// The job's code reaches valoria on the command line or at its prompt, and names every file of
// the run: a code longer than the 256 characters it was once cut at reads and writes the files
// it names, and a refusal names the whole file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/long_names.h"
#include "valoria_test_support.h"

namespace {

using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;
using valoria_test::Contains;
using valoria_test::Run_Program;
using valoria_test::Rutile_Qkf;
using valoria_test::Write_File;

TEST(Valoria_Long_Names, TheCodeIsTakenWhole) {
    const struct {
        const char* what;
        bool typed;
        std::string instructions;
        int status;
        std::vector<std::string> outputs, console;
    } cases[] = {
        {"argument", false, "DISTANCE\n", 0, {".bvs"}, {}},
        {"prompt", true, "DISTANCE\n", 0, {".bvs"}, {}},
        {"refusal names the file", false, "DMAX 0 0\n", 1, {}, {"line 6 of "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder;
        const std::string code = folder.file("rutile.v2.job");
        ASSERT_GT(code.size(), 300u);
        Write_File(code + ".qkf", Rutile_Qkf(c.instructions));
        const auto before = Files_Below(folder.top());
        const auto r = c.typed ? Run_Program({}, code + "\n") : Run_Program({code});
        EXPECT_EQ(r.status, c.status);
        const auto made = Made(before, Files_Below(folder.top()));
        for (const std::string& extension : c.outputs) EXPECT_TRUE(made.contains(code + extension));
        // Every file the run made is one of the job's, under its whole name.
        for (const std::string& f : made) EXPECT_EQ(f.rfind(code, 0), 0u) << f;
        if (c.status != 0) {
            EXPECT_TRUE(made.empty());
        }
        for (const std::string& m : c.console) EXPECT_TRUE(Contains(r.console, m + code + ".qkf"));
    }
}

}  // namespace
