// The dimension file: where it is found, how its four lines are read, and what unreadable,
// missing or out-of-range values give.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/engine_dimensions.h"
#include "storage_test_support.h"

namespace {

using engine::Dimensions;
using storage_test::Message_Capture;
using storage_test::Scratch_Directory;

void Write_File(const std::filesystem::path& path, const std::string& text) {
    // Binary mode writes line ends as they are given, so a case with CRLF reaches the reader with
    // its carriage returns on any platform.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct Dims {
    int point, reflx, param, overl;
    bool operator==(const Dims&) const = default;
};
// Number_of_Patterns is left out because the file does not supply it; the tests that care check it
// separately.
Dims Read_Back() {
    return {Dimensions.MaxPOINT, Dimensions.MaxREFLX, Dimensions.MaxPARAM, Dimensions.MaxOVERL};
}

// The launcher's layout: key in columns 1-10, "=" in 11, value in 13-17, "!" in 23.
const std::string Standard_File =
    "MaxPOINT  = 80000     ! Max.num. of points\n"
    "MaxREFLX  = 25000     ! Max.num. of reflections\n"
    "MaxPARAM  =  1200     ! Max.num. of refinable parameters\n"
    "MaxOVERL  =  3000     ! Max.num. of overlapping reflections\n"
    "shorten   =  0.7      ! window size factor\n";

// These texts are compared character by character, so the spacing matters: this one has a single
// blank after the key, the other three have two.
const std::vector<std::string> Warn_Point = {
    "=>       WARNING: error reading MaxPOINT in file marlinde.dim",
    " =>                   Standard value MaxPOINT = 70000 adopted"};
const std::vector<std::string> Warn_Reflx = {
    "=>       WARNING: error reading MaxREFLX  in file marlinde.dim",
    " =>                   Standard value MaxREFLX = 20000 adopted"};
const std::vector<std::string> Warn_Param = {
    "=>       WARNING: error reading MaxPARAM  in file marlinde.dim",
    " =>                   Standard value MaxPARAM = 500 adopted"};
const std::vector<std::string> Warn_Overl = {
    "=>       WARNING: error reading MaxOVERL  in file marlinde.dim",
    " =>                   Standard value MaxOVERL = 2024 adopted"};

// The order of the parts matters: the result is compared with the whole message list, which
// follows the order of the lines in the file.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The environment variable and the system tag belong to the whole process. Clearing the variable
// before each test keeps a setting of the user's shell from supplying a file, and the tag is put
// back so that a changed one does not reach later tests.
class Dimension_File : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("MARLINDE");
        saved_tag_ = engine::Operating_System_Tag;
        Dimensions = {};
    }
    void TearDown() override {
        unsetenv("MARLINDE");
        engine::Operating_System_Tag = saved_tag_;
    }
    Scratch_Directory dir_;
    std::string saved_tag_;
};

// A missing file is a normal case and gives no warning, unlike a file that exists but cannot be
// opened.
TEST_F(Dimension_File, NoFileGivesTheStandardValuesSilently) {
    Message_Capture messages;
    engine::Read_Dimension_File();
    EXPECT_EQ(Read_Back(), (Dims{70000, 20000, 500, 2024}));
    EXPECT_TRUE(messages.lines().empty());
    EXPECT_EQ(Dimensions.Number_of_Patterns, 0);
}

struct Value_Case {
    const char* what;
    std::string file;
    Dims expected;
    std::vector<std::string> messages;
};

TEST_F(Dimension_File, ValuesAreReadByLinePositionBetweenEqualsAndBang) {
    // Line n supplies value n, whatever its key. In the first comma case the standard value 70000
    // equals what 70,000 would mean, so only the expected warning shows that the text was refused.
    // In the case of column 80, the first bang stands in column 86 and is lost, while the second
    // stands in column 76 and counts. The largest 32-bit integer, 2147483647, is still accepted.
    const std::vector<Value_Case> cases = {
        {"launcher layout", Standard_File, {80000, 25000, 1200, 3000}, {}},
        {"keys are not matched: lines exchanged",
         "MaxREFLX = 30000 !\nMaxPOINT = 90000 !\nx = 7 !\ny = 8 !\n",
         {30000, 90000, 7, 8},
         {}},
        {"any key, or none, before the equals sign",
         "   anything= 11 !\n=12!\nno key at all = 1200 ! c\n13 ! no equals sign\n",
         {11, 12, 1200, 13},
         {}},
        // A comma between digits (a thousands or a decimal comma) would give the number before
        // it without a word: the value is refused; a comma after a blank ends the item.
        {"a comma between digits is refused, a comma after the item ends it",
         "a = 70,000 !\nb = 5 6 !\nc = +9 !\nd = 9 , 1 !\n",
         {70000, 5, 9, 9},
         Warn_Point},
        {"a decimal comma is refused",
         "a = 1 !\nb = 1,5 !\nc = 3, !\nd = 4 !\n",
         {1, 20000, 3, 4},
         Warn_Reflx},
        {"CRLF line ends and tabs",
         "a =\t123\t! c\r\nb = 456 !\r\nc = 7 !\r\nd = 8 !\r\n",
         {123, 456, 7, 8},
         {}},
        {"no bang on the first line",
         "MaxPOINT = 80000\nb = 2 !\nc = 3 !\nd = 4 !\n",
         {70000, 2, 3, 4},
         Warn_Point},
        {"reals, exponents and words are refused",
         "a = 7.5 !\nb = 2e4 !\nc = many !\nd = 0x10 !\n",
         {70000, 20000, 500, 2024},
         Join({Warn_Point, Warn_Reflx, Warn_Param, Warn_Overl})},
        {"blank value, bang before or right after the equals sign",
         "a =    !\nb ! = 5\nc =! 5\nd = 4 !\n",
         {70000, 20000, 500, 4},
         Join({Warn_Point, Warn_Reflx, Warn_Param})},
        {"values below 1 take the standard value",
         "a = 0 !\nb = -5 !\nc = 3 !\nd = -1 !\n",
         {70000, 20000, 3, 2024},
         Join({Warn_Point, Warn_Reflx, Warn_Overl})},
        {"values beyond 32 bits",
         "a = 99999999999 !\nb = 2147483647 !\nc = -99999999999 !\nd = 1 !\n",
         {70000, 2147483647, 500, 1},
         Join({Warn_Point, Warn_Param})},
        {"a bang after column 80 is cut off",
         "a = 5" + std::string(80, ' ') + "!\n" + "b = 6" + std::string(70, ' ') + "!\nc = 7 !\n" +
             "d = 8 ! " + std::string(100000, 'x') + "\n",
         {70000, 6, 7, 8},
         Warn_Point},
        {"a file shorter than the four keys",
         "a = 5 !\nb = 6 !\n",
         {5, 6, 500, 2024},
         Join({Warn_Param, Warn_Overl})},
        {"an empty file",
         "",
         {70000, 20000, 500, 2024},
         Join({Warn_Point, Warn_Reflx, Warn_Param, Warn_Overl})},
        {"comment and blank lines take the place of values",
         "! dimensions\n\nc = 3 !\nd = 4 !\n",
         {70000, 20000, 3, 4},
         Join({Warn_Point, Warn_Reflx})},
    };
    for (const Value_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File("marlinde.dim", c.file);
        // Each case starts from reset dimensions and its own message capture, so neither a value
        // nor a warning of the case before can make this one pass.
        Dimensions = {};
        Message_Capture messages;
        engine::Read_Dimension_File();
        EXPECT_EQ(Read_Back(), c.expected);
        EXPECT_EQ(messages.lines(), c.messages);
    }
}

TEST_F(Dimension_File, WorkingDirectoryWinsOverTheInstallationDirectory) {
    const auto install = dir_.path() / "install";
    std::filesystem::create_directory(install);
    Write_File(install / "marlinde.dim", "a = 1 !\nb = 2 !\nc = 3 !\nd = 4 !\n");
    // At first only the installation directory holds a file, so its values 1 to 4 show that the
    // variable is used. It stays set for the second read, where the values 5 to 8 can come only
    // from the working directory.
    setenv("MARLINDE", install.c_str(), 1);
    engine::Read_Dimension_File();
    EXPECT_EQ(Read_Back(), (Dims{1, 2, 3, 4}));

    Write_File("marlinde.dim", "a = 5 !\nb = 6 !\nc = 7 !\nd = 8 !\n");
    engine::Read_Dimension_File();
    EXPECT_EQ(Read_Back(), (Dims{5, 6, 7, 8}));
}

TEST_F(Dimension_File, InstallationDirectoryGetsOneSeparator) {
    const auto install = dir_.path() / "install";
    std::filesystem::create_directory(install);
    Write_File(install / "marlinde.dim", "a = 1 !\nb = 2 !\nc = 3 !\nd = 4 !\n");
    // On Windows the separator is "\": a directory text ending in one keeps it single. The name
    // built is then a file of the scratch directory whose name holds the backslash.
    Write_File(dir_.path() / "install\\marlinde.dim", "a = 9 !\nb = 9 !\nc = 9 !\nd = 9 !\n");
    struct Case {
        const char* tag;
        std::string directory;
        Dims expected;
    };
    // Each file holds its own numbers, so the result tells which name was built. LIN, MAC and SOL
    // join with a slash, and blanks after the directory are dropped. WIN joins with a backslash,
    // and a doubled one would name a file that does not exist. XYZ adds no separator: with the
    // slash given the file is found, without it the name runs together and the standard values
    // result. A blank or empty variable counts as no directory.
    const std::vector<Case> cases = {
        {"LIN", install.string(), {1, 2, 3, 4}},
        {"LIN", install.string() + "/", {1, 2, 3, 4}},
        {"LIN", install.string() + "/   ", {1, 2, 3, 4}},
        {"MAC", install.string(), {1, 2, 3, 4}},
        {"SOL", install.string(), {1, 2, 3, 4}},
        {"WIN", install.string() + "\\", {9, 9, 9, 9}},
        {"WIN", install.string(), {9, 9, 9, 9}},
        {"XYZ", install.string() + "/", {1, 2, 3, 4}},
        {"XYZ", install.string(), {70000, 20000, 500, 2024}},
        {"LIN", "   ", {70000, 20000, 500, 2024}},
        {"LIN", "", {70000, 20000, 500, 2024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.directory);
        engine::Operating_System_Tag = c.tag;
        // The last argument 1 makes setenv replace the value of the case before; with 0 the first
        // directory would stay for all cases.
        setenv("MARLINDE", c.directory.c_str(), 1);
        Dimensions = {};
        engine::Read_Dimension_File();
        EXPECT_EQ(Read_Back(), c.expected);
    }
}

TEST_F(Dimension_File, FileThatCannotBeOpenedGivesTheStandardDimensions) {
    Write_File("marlinde.dim", Standard_File);
    // A file open on another unit cannot be opened again.
    ASSERT_EQ(storage_test::rt::Open_Unit(98, "marlinde.dim"), storage_test::rt::IO_OK);
    Message_Capture messages;
    engine::Read_Dimension_File();
    // The unit is closed before the checks, so it does not stay open for later tests whatever they
    // find.
    storage_test::rt::Close_Unit(98);
    EXPECT_EQ(Read_Back(), (Dims{70000, 20000, 500, 2024}));
    EXPECT_EQ(messages.lines(),
              (std::vector<std::string>{"=>       WARNING: error opening file marlinde.dim",
                                        " =>                   Standard dimensions are adopted"}));
    // The reader must not leave its unit 99 open after a failed open either; the next test checks
    // the same after a successful read.
    EXPECT_FALSE(storage_test::rt::Unit_Is_Open(99));
}

TEST_F(Dimension_File, NumberOfPatternsIsNeverSet) {
    // The 3 is neither a value in the file nor the 0 of a fresh start, so finding it afterwards
    // shows that the read left this member alone.
    Dimensions.Number_of_Patterns = 3;
    Write_File("marlinde.dim", Standard_File);
    engine::Read_Dimension_File();
    EXPECT_EQ(Dimensions.Number_of_Patterns, 3);
    EXPECT_FALSE(storage_test::rt::Unit_Is_Open(99));
}

}  // namespace
