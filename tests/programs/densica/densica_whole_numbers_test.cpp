// Numbers of the cell line and of the reflection file, which densica reads with the library's
// number reader, are read whole or refused: a second point (6..5, 0.1.5) or a letter in a number
// ends the run with status 1 naming the file and line, and the outputs of an earlier good run
// stay as they were. Before, 6..5 was read as 6.5 and 2.0.5 as 2.05 without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "densica.h"
#include "support/console_files.h"

namespace {

using console_test::Folder_Files;
using console_test::Write_File;

const std::string Inp_Head = "titl good map\n";
const std::string Inp_Tail = "spgr P 1\nfile fou job.fou\nfour fobs\nf000 12 1\nscan 3\nfile bin\n";
const std::string Good_Fou = "1 0 0 4 4 0\n0 1 0 3 3 90\n0 0 1 2 2 45\n1 1 0 1 1 0\n";

int Run_Map(const std::string& inp, const std::string& fou, std::string& console) {
    Write_File("job.inp", inp);
    Write_File("job.fou", fou);
    console_test::Console_Capture capture;
    const int status = densica::Run_Densica({"job.inp"});
    console = capture.text();
    return status;
}

TEST(Densica_Whole_Numbers, CellAndReflectionNumbersReadInPartAreRefused) {
    console_test::Scratch_Directory dir("whole.v1/job.d");
    const std::string good_cell = "cell 6 6 6 90 90 90\n";
    std::string console;
    ASSERT_EQ(Run_Map(Inp_Head + good_cell + Inp_Tail, Good_Fou, console), 0) << console;
    const auto before = Folder_Files(".");
    const struct {
        std::string cell, fou, said;
    } cases[] = {
        {"cell 6 6 6..5 90 90 90\n", Good_Fou,
         "Cell Parameters in Input File (file job.inp, line 2: cell 6 6 6..5 90 90 90)"},
        {"cell 6 6 6 90 90..5 90\n", Good_Fou,
         "Cell Parameters in Input File (file job.inp, line 2: cell 6 6 6 90 90..5 90)"},
        {good_cell, "1 0 0 4 4 0\n0 1 0 3 3 90\n0 0 1 2.0.5 2 45\n",
         "A word that is not a number in the Reflections File job.fou, line 3: 0 0 1 2.0.5 2 45"},
        {good_cell, "1 0 0 4 4 0\n0 1 0 3 0.1.5 90\n",
         "A word that is not a number in the Reflections File job.fou, line 2: 0 1 0 3 0.1.5 90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell + c.fou);
        EXPECT_EQ(Run_Map(Inp_Head + c.cell + Inp_Tail, c.fou, console), 1);
        EXPECT_NE(console.find(c.said), std::string::npos) << console;
        auto after = Folder_Files(".");
        after.erase("job.inp");
        after.erase("job.fou");
        auto kept = before;
        kept.erase("job.inp");
        kept.erase("job.fou");
        EXPECT_EQ(after, kept);
    }
}

}  // namespace
