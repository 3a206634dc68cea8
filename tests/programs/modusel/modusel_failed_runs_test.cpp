// A run that fails leaves every file it found as it was: after a good run of a job in a folder
// whose path holds dots, each kind of bad input, and each number that is not finite or out of
// range in any keyword or list, ends with status 1 and leaves the result file byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modusel.h"
#include "support/console_files.h"

namespace {

using console_test::Folder_Files;
using console_test::Write_File;

int Run_Modusel(const std::string& code, std::string* console = nullptr) {
    console_test::Console_Capture capture("");
    const int status = modusel::Main_Propagation_Vector_Search({code});
    if (console) *console = capture.text();
    return status;
}

// Three satellites of k = (1/2, 0, 0) in a cube of 5 angstrom, the special vectors only.
const std::string Good = "TITLE good\nCELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nK_COMMENSURATE\n";
const std::string Good_List = "D*_LIST 3\n0.1\n0.2236\n0.3\n";

TEST(Modusel_Failed_Runs, BadInputAfterAGoodRunLeavesTheResultFileAsItWas) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    Write_File("x.sat", Good + Good_List);
    ASSERT_EQ(Run_Modusel("x"), 0);
    ASSERT_GT(std::filesystem::file_size("x.kup"), 0u);
    const struct {
        std::string sat;
        const char* message;
    } cases[] = {
        {"CELL 5 5 5 90 90 90\nCWTOL inf 0.2\n" + Good_List, "CWTOL must be finite numbers"},
        {"CELL inf 5 5 90 90 90\nCWTOL 1.5406 0.2\n" + Good_List, "CELL must be finite numbers"},
        {"CELL 5 5 5 90 90 90\nCWTOL NaN 0.2\n" + Good_List, "CWTOL must be finite numbers"},
        {"CELL 5 5 5 90 90 90\nTOF_LIST 2\n9000\n6000\n", "Value 1 of TOF_LIST gives no position"},
        {"CELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nD*_LIST 2\n0.5\n1.4\n",
         "Value 2 of D*_LIST gives no position"},
        // Cell edges of 99999 and of a million angstrom: more parents than the search can hold.
        {"CELL 99999 5 5 90 90 90\nCWTOL 1.5406 0.2\nK_COMMENSURATE\n" + Good_List,
         "Too many parent reflections"},
        {"CELL 1e6 5 5 90 90 90\nCWTOL 1.5406 0.2\nK_COMMENSURATE\n" + Good_List,
         "Too many parent reflections"},
        {"CELL 5 5 5 90 90 90\nK_DIV 2000 2000 2000\n" + Good_List, "has more than 2147483647"},
    };
    for (const auto& c : cases) {
        Write_File("x.sat", c.sat);
        const auto before = Folder_Files();
        std::string console;
        EXPECT_EQ(Run_Modusel("x", &console), 1) << c.sat;
        EXPECT_NE(console.find(c.message), std::string::npos) << c.sat << "\n" << console;
        EXPECT_EQ(Folder_Files(), before) << c.sat;
    }
}

// A line of a list holds one value, or the three of a peak as the workbench writes its list
// (the position, the intensity and the background, which the search passes over); any other
// count of numbers (a decimal comma reads as two) is refused with its line.
TEST(Modusel_Failed_Runs, AListLineHoldsAValueOrAPeak) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    const struct {
        std::string list;
        const char* refusal;  // none: read
    } cases[] = {
        {"D*_LIST 3\n0.1\n0.2236\n0.3\n", nullptr},
        {"D*_LIST 3\n0.1 1000.5 20.25\n0.2236 987654321.12345 2500\n0.3 1e13 99999.5\n", nullptr},
        {"D*_LIST 3\n0.1\n0,2236\n0.3\n", "Value 2 of D*_LIST is followed by a number"},
        {"D*_LIST 3\n0.1\n0.2236 1000.5 20.25 7\n0.3\n",
         "Value 2 of D*_LIST is followed by a number"},
    };
    for (const auto& c : cases) {
        Write_File("x.sat", Good + c.list);
        std::string console;
        const int status = Run_Modusel("x", &console);
        if (c.refusal == nullptr) {
            EXPECT_EQ(status, 0) << c.list << "\n" << console;
            continue;
        }
        EXPECT_EQ(status, 1) << c.list;
        EXPECT_NE(console.find(c.refusal), std::string::npos) << c.list << "\n" << console;
        EXPECT_NE(console.find("x.sat, line 7"), std::string::npos) << console;
    }
}

// A tolerance so wide that every trial is accepted above the R-factors the solution list
// keeps (up to the largest its field writes): the run completes, saying that no solution was
// found, where it used to crash.
TEST(Modusel_Failed_Runs, AToleranceBeyondEveryPeakCompletesTheRun) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    std::string sat = console_test::Read_File(std::string(TEST_DATA_DIR) + "/kp.sat");
    const std::size_t at = sat.find("CWTOL 1.5406 0.2");
    ASSERT_NE(at, std::string::npos);
    for (const char* tolerance : {"100", "999.9999"}) {
        SCOPED_TRACE(tolerance);
        Write_File("x.sat", sat.substr(0, at) + "CWTOL 1.5406 " + tolerance +
                                sat.substr(at + std::string("CWTOL 1.5406 0.2").size()));
        std::string console;
        EXPECT_EQ(Run_Modusel("x", &console), 0) << console;
        EXPECT_NE(console.find(" => No solution found within the given tolerance"),
                  std::string::npos)
            << console;
    }
}

// Every numeric keyword and the lists, with each value that no run can use. Each run ends at
// the reading with status 1, names the file and line, and makes no result file.
TEST(Modusel_Failed_Runs, NumbersThatCannotBeUsedAreRefusedAtReading) {
    const std::vector<std::string> not_finite = {"NaN", "Inf", "-Inf", "1e400"};
    const std::vector<std::string> beyond_int = {"2147483648", "-2147483649"};
    const std::vector<std::string> not_positive = {"0", "-1"};
    struct Field {
        std::string line;  // with @ where the value goes
        std::vector<std::vector<std::string>> bad;
    };
    const Field fields[] = {
        {"CELL @ 5 5 90 90 90", {not_finite, not_positive}},
        {"CELL 5 5 5 90 @ 90", {not_finite}},
        {"CWTOL @ 0.2", {not_finite, not_positive}},
        {"CWTOL 1.5406 @", {not_finite, not_positive}},
        {"TOFTOL @ 20", {not_finite, not_positive}},
        {"TOFTOL 6000 @", {not_finite, not_positive}},
        {"NSOL @", {not_finite, beyond_int, not_positive, {"1e39", "ten", "2.5"}}},
        {"HARMONIC @", {not_finite, beyond_int}},
        {"K_RANGE 0 1 0 @ 0 1", {not_finite}},
        {"K_DIV 10 @ 10", {not_finite, beyond_int, not_positive}},
        {"D*_LIST @\n0.1\n0.2236\n0.3", {not_finite, beyond_int, not_positive}},
        {"D*_LIST 3\n0.1\n@\n0.3", {not_finite, not_positive}},
        {"D_LIST 2\n@\n5", {not_finite, not_positive}},
        {"TOFTOL 6000 20\nTOF_LIST 2\n@\n30000", {not_finite, not_positive}},
    };
    console_test::Scratch_Directory dir("try.v2/job.d");
    for (const Field& f : fields)
        for (const auto& values : f.bad)
            for (const std::string& v : values) {
                std::string line = f.line;
                line.replace(line.find('@'), 1, v);
                const bool list = line.find("_LIST") != std::string::npos;
                Write_File("x.sat", Good + line + "\n" + (list ? "" : Good_List));
                std::string console;
                EXPECT_EQ(Run_Modusel("x", &console), 1) << line << "\n" << console;
                EXPECT_NE(console.find(" => Some errors have been found in x.sat, line "),
                          std::string::npos)
                    << line << "\n"
                    << console;
                EXPECT_FALSE(std::filesystem::exists("x.kup")) << line;
            }
}

}  // namespace
