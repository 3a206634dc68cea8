// Every name that reaches redumo (the control file's, the reflection file's on INPFIL, the code of
// the outputs on OUTFIL, and the answers of the dialogue to both) is longer here than the 256
// characters it was once cut at: the run reads the files named and writes the outputs under the
// whole code, and no file of a name cut short appears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "redumo_test_support.h"
#include "support/long_names.h"

namespace {

using namespace redumo_test;
using console_test::Write_File;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

const std::string Keywords =
    "CELL 5 6 7 90 90 90\nWAVE 1.5406\nSPGR P 2 2 2\nHKL_T 1\nSCALE 1.0\nEPSIL 0.01\nWARN 0.25\n";
const std::string Data = "1 0 0 100 10\n-1 0 0 140 10\n0 1 0 50 5\n0 0 1 30 3\n1 1 0 20 2\n";

TEST(Redumo_Long_Names, EveryNameIsTakenWhole) {
    Long_Folder folder;
    const std::string data = folder.file("p.v2.hkl"), code = folder.file("out.v2");
    ASSERT_GT(code.size(), 300u);
    Write_File(data, Data);
    Write_File(folder.file("job.v2.red"), Control(data, code, Keywords));
    const auto before = Files_Below(folder.top());
    const Run_Result r = Run_Redumo({folder.file("job.v2")}, "");
    EXPECT_EQ(r.status, 0) << r.console;
    {
        const auto made = Made(before, Files_Below(folder.top()));
        for (const char* extension : {".out", ".int", ".rej"})
            EXPECT_TRUE(made.contains(code + extension)) << extension << "\n" << r.console;
        EXPECT_EQ(made.size(), 3u);
        for (const std::string& f : made) EXPECT_EQ(f.rfind(code + ".", 0), 0u) << f;
        EXPECT_TRUE(Has(r.console, data)) << r.console;
    }
    // The dialogue's answer names the reflection file whole: the run looks for the file named.
    const std::string missing = folder.file("none.v2.hkl");
    const Run_Result asked = Run_Redumo({}, missing + "\n" + code + "\nn\nn\n1\n");
    EXPECT_EQ(asked.status, 1);
    EXPECT_TRUE(Has(asked.console, " => File: " + missing + " not found!")) << asked.console;
}

}  // namespace
