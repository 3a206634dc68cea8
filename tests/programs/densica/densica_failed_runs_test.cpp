// A run that fails leaves every file it found as it was: after a good run of a job in a folder
// whose path holds dots, each kind of bad input, and each number that is not finite or out of
// range in any directive or reflection column, ends with status 1 and leaves every output byte
// for byte; a failure after the reading writes its listing, which ends with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "densica.h"
#include "support/console_files.h"

namespace {

using console_test::Folder_Files;
using console_test::Read_File;
using console_test::Write_File;

const std::string Good_Inp =
    "titl good map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\nf000 12 1\n"
    "scan 3\nfile bin\n";
const std::string Good_Fou = "1 0 0 4 4 0\n0 1 0 3 3 90\n0 0 1 2 2 45\n1 1 0 1 1 0\n";

// The names of the files that differ between the two states of the folder (binary maps are
// too long to show).
std::string Changed(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    std::string names;
    for (const auto& [name, bytes] : after)
        if (!before.count(name) || before.at(name) != bytes) names += name + " ";
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) names += name + " (gone) ";
    return names;
}

int Run_Map(const std::string& inp, const std::string& fou, std::string* console = nullptr) {
    Write_File("job.inp", inp);
    Write_File("job.fou", fou);
    console_test::Console_Capture capture;
    const int status = densica::Run_Densica({"job.inp"});
    if (console) *console = capture.text();
    return status;
}

TEST(Densica_Failed_Runs, BadInputAfterAGoodRunLeavesTheOutputsAsTheyWere) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    ASSERT_EQ(Run_Map(Good_Inp, Good_Fou), 0);
    for (const char* output : {"job.fout", "job.pks", "job.bin", "job.vts", "job.pgrid"})
        ASSERT_TRUE(std::filesystem::exists(output)) << output;
    const struct {
        std::string inp, fou, message;
    } cases[] = {
        {Good_Inp, "", "No reflection read from the Reflections File job.fou"},
        {Good_Inp, "! only a comment\n", "No reflection read from the Reflections File job.fou"},
        {Good_Inp + "f000 12 1e400\n", Good_Fou, "Not a finite number: 1e400"},
        // A word stopped the numbers, and F000 became 0 without a word.
        {Good_Inp + "f000 abc\n", Good_Fou,
         "F000 Parameters in Input File (file job.inp, line 9: f000 abc)"},
        {Good_Inp + "f000 12 0.5x\n", Good_Fou,
         "F000 Parameters in Input File (file job.inp, line 9: f000 12 0.5x)"},
        {Good_Inp + "scan 2147483648\n", Good_Fou,
         "The number of peaks to find is larger than the largest the program can hold: 100000"},
        // A cell edge of a million angstrom is more than the structure file writes; one that
        // it writes can still ask for a grid beyond the largest the program holds.
        {"cell 1e6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\n", Good_Fou,
         "Cell Parameters in Input File: a cell whose metric has no finite value, or beyond what "
         "the structure file (.pdb) writes"},
        {"cell 2000 2000 2000 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\n", Good_Fou,
         "The grid of 8192 x 8192 x 8192 points is larger than the largest the program can "
         "hold: 134217728 points (the cell"},
        {Good_Inp, Good_Fou + "1 1 1 Inf 1 0\n", "Not a finite number in the Reflections File"},
        {Good_Inp, "2147483648 0 0 4 4 0\n" + Good_Fou, "An index beyond +/-999"},
        {Good_Inp, "1000 0 0 4 4 0\n" + Good_Fou, "An index beyond +/-999"},
        {"spgr P 1\nfile fou job.fou\nfour fobs\n", Good_Fou, "You must provide cell parameters"},
    };
    for (const auto& c : cases) {
        const auto before = Folder_Files();
        std::string console;
        EXPECT_EQ(Run_Map(c.inp, c.fou, &console), 1) << c.inp << c.fou;
        EXPECT_NE(console.find(" => Message Error: " + c.message), std::string::npos)
            << c.inp << c.fou << console;
        auto after = Folder_Files();
        // The run wrote its own input files; everything else is as it was.
        after["job.inp"] = before.at("job.inp");
        after["job.fou"] = before.at("job.fou");
        EXPECT_EQ(Changed(before, after), "") << c.inp << c.fou;
    }
    // A failure after the reading writes the listing of the failed run, ending with the reason,
    // and leaves the other outputs as they were.
    const auto before = Folder_Files();
    std::string console;
    EXPECT_EQ(Run_Map(Good_Inp + "file bin no/dir/map\n", Good_Fou, &console), 1);
    const std::string reason = " => Message Error: Opening the Binary File: no/dir/map.bin\n";
    const std::string listing = Read_File("job.fout");
    ASSERT_GE(listing.size(), reason.size());
    EXPECT_EQ(listing.substr(listing.size() - reason.size()), reason);
    EXPECT_NE(console.find(reason), std::string::npos) << console;
    for (const char* output : {"job.pks", "job.bin", "job.vts", "job.pgrid"})
        EXPECT_EQ(Read_File(output), before.at(output)) << output;
}

// A reflection line that cannot be read whole (a word among its numbers, fewer numbers than
// its columns, a last line cut short, garbage after the last) stops the run at the reading
// with status 1, naming the file and the line, and leaves every output of the good run before
// byte for byte; headings, comments and the 0 0 0 line that ends the list are still read as
// such.
TEST(Densica_Failed_Runs, ReflectionLinesNotReadWholeAreRefusedWithTheirLine) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    ASSERT_EQ(Run_Map(Good_Inp, Good_Fou), 0);
    const struct {
        const char* what;
        std::string fou;
        const char* message;  // null: the run is complete
    } cases[] = {
        {"a word in a number", "1 0 0 7 x 7 0\n" + Good_Fou,
         "A word that is not a number in the Reflections File job.fou, line 1: 1 0 0 7 x 7 0"},
        {"four numbers", "1 0 0 4 4 0\n0 1 0 10\n0 0 1 2 2 45\n",
         "Fewer numbers than the columns of the reflection in the Reflections File job.fou, "
         "line 2: 0 1 0 10"},
        {"three numbers", Good_Fou.substr(0, 25) + "1 0 0\n" + Good_Fou.substr(25),
         "Fewer numbers than the columns of the reflection in the Reflections File job.fou, "
         "line 3: 1 0 0"},
        {"five numbers for six columns", Good_Fou + "1 1 1 2 2\n",
         "Fewer numbers than the columns of the reflection in the Reflections File job.fou, "
         "line 5: 1 1 1 2 2"},
        {"a last line cut", Good_Fou + "1 1 1 2",
         "Fewer numbers than the columns of the reflection in the Reflections File job.fou, "
         "line 5: 1 1 1 2"},
        {"garbage after the last", "! comment\n" + Good_Fou + "12 x y %% ::\n",
         "A word that is not a number in the Reflections File job.fou, line 6: 12 x y %% ::"},
        {"headings and an end line", "h k l fo fc ph\n" + Good_Fou + "0 0 0\nnot read\n", nullptr},
        // A line whose first number is garbled reads as the reflection without it: no heading,
        // before the first reflection or after it.
        {"a word for the first number", "abc 0 1 3 2 0\n" + Good_Fou,
         "A reflection whose first number cannot be read in the Reflections File job.fou, line "
         "1: abc 0 1 3 2 0"},
        {"signs for the first number", Good_Fou + "-- 1 0 5 4 0\n",
         "A reflection whose first number cannot be read in the Reflections File job.fou, line "
         "5: -- 1 0 5 4 0"},
        // A first word that begins as a number does is a damaged reflection, whatever follows
        // it: taken for a heading, the file's first reflection was lost without a word.
        {"a letter glued to the first number", "1O 0 4 4 0\n" + Good_Fou.substr(12),
         "A reflection whose first number cannot be read in the Reflections File job.fou, line "
         "1: 1O 0 4 4 0"},
        {"a byte of another encoding glued to the first number",
         "1\xE9 0 4 4 0\n" + Good_Fou.substr(12),
         "A reflection whose first number cannot be read in the Reflections File job.fou, line "
         "1: 1\xE9 0 4 4 0"},
        {"a damaged signed number", "h k l fo fc ph\n-1x 0 4 4\n" + Good_Fou,
         "A reflection whose first number cannot be read in the Reflections File job.fou, line "
         "2: -1x 0 4 4"},
        {"a damaged decimal", ".5q 0 0\n" + Good_Fou,
         "A reflection whose first number cannot be read in the Reflections File job.fou, line "
         "1: .5q 0 0"},
        {"headings of marks and words", "-----\n Phase no.:   1 name\n+ h k l\n" + Good_Fou,
         nullptr},
        // Headings stand before the first reflection; among the reflections a line of words
        // is no heading, but the head of the next phase block ends the first block.
        {"words among the reflections", "1 0 0 4 4 0\nsome words\n0 1 0 3 3 90\n",
         "A line of words among the reflections (headings stand before the first reflection) in "
         "the Reflections File job.fou, line 2: some words"},
        {"the next phase block", "1 0 0 4 4 0\n0 1 0 3 3 90\n Phase no.:   2 other\n1 1 x\n",
         nullptr},
        // A reflection one number short does not end in the next line, even where the next
        // line holds one number more than its columns.
        {"a reflection ending in the next line", "1 0 0 4 4 0\n0 1 0 3 3\n90 0 0 1 2 2 45\n",
         "Fewer numbers than the columns of the reflection in the Reflections File job.fou, "
         "line 2: 0 1 0 3 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Folder_Files();
        std::string console;
        EXPECT_EQ(Run_Map(Good_Inp, c.fou, &console), c.message ? 1 : 0) << console;
        if (!c.message) continue;
        EXPECT_NE(console.find(std::string(" => Message Error: ") + c.message), std::string::npos)
            << console;
        auto after = Folder_Files();
        after["job.fou"] = before.at("job.fou");
        EXPECT_EQ(Changed(before, after), "");
    }
}

// Every numeric directive and reflection column, with each value that no run can use: each run
// stops at the reading with status 1 and writes nothing.
TEST(Densica_Failed_Runs, NumbersThatCannotBeUsedAreRefusedAtReading) {
    const std::vector<std::string> not_finite = {"NaN", "Inf", "-Inf", "1e400"};
    const std::vector<std::string> beyond_int = {"2147483648", "-2147483649"};
    const std::vector<std::string> not_positive = {"0", "-1"};
    const std::string head = "spgr P 1\nfile fou job.fou\nfour fobs\n";
    struct Field {
        std::string inp, fou;  // @ where the value goes
        std::vector<std::vector<std::string>> bad;
    };
    const Field fields[] = {
        {"cell @ 6 6 90 90 90\n" + head, Good_Fou, {not_finite, not_positive}},
        {"cell 6 6 6 90 @ 90\n" + head, Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "f000 @ 1\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "f000 12 @\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "atom O1 0.1 @ 0.3\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "tran matr 1 0 0 0 @ 0 0 0 1\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "refl sran 0 @\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "refl smax @\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "refl sigm @\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head + "grid 32 @ 32\n", Good_Fou, {not_finite, beyond_int}},
        {"cell 6 6 6 90 90 90\n" + head + "scan @\n",
         Good_Fou,
         {not_finite, beyond_int, not_positive}},
        {"cell 6 6 6 90 90 90\n" + head + "list dist 1 @ 0\n", Good_Fou, {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head, "@ 0 0 4 4 0\n", {not_finite, beyond_int}},
        {"cell 6 6 6 90 90 90\n" + head, "1 0 @ 4 4 0\n", {not_finite, beyond_int}},
        {"cell 6 6 6 90 90 90\n" + head, "1 0 0 @ 4 0\n", {not_finite}},
        {"cell 6 6 6 90 90 90\n" + head, "1 0 0 4 4 @\n", {not_finite}},
    };
    console_test::Scratch_Directory dir("try.v2/job.d");
    for (const Field& f : fields)
        for (const auto& values : f.bad)
            for (const std::string& v : values) {
                std::string inp = f.inp, fou = f.fou;
                std::string& where = inp.find('@') != std::string::npos ? inp : fou;
                where.replace(where.find('@'), 1, v);
                std::string console;
                EXPECT_EQ(Run_Map(inp, fou, &console), 1) << inp << fou << console;
                EXPECT_NE(console.find("job."), std::string::npos) << inp << fou << console;
                for (const auto& [name, bytes] : Folder_Files())
                    EXPECT_TRUE(name == "job.inp" || name == "job.fou") << inp << fou << name;
            }
}

}  // namespace
