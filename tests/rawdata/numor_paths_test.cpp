#include "rawdata/numor_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "numerics/runtime_system.h"
#include "rawdata/numor_records.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A data tree and a temporary folder of the test's own, the clock at 2026.
struct Tree : testing::Test {
    fs::path root = quarnel::test_support::Scratch_Path("rawdata tree;x");
    fs::path temp = quarnel::test_support::Scratch_Path("rawdata temp;x");
    void SetUp() override {
        fs::remove_all(root);
        fs::remove_all(temp);
        fs::create_directories(root);
        fs::create_directories(temp);
        Numor_Search_Year = 2026;
        Set_Data_Root_Dir(root.string());
        setenv("TEMP", temp.string().c_str(), 1);
        Set_Temp_Dir();
        Set_Uncompress_Command("cat");
        Uncompress_Time_Limit = 10.0;
    }
    void TearDown() override {
        fs::remove_all(root);
        fs::remove_all(temp);
        Numor_Search_Year = 0;
        Uncompress_Command.clear();
        Uncompress_Time_Limit = 60.0;
        Data_Root_Exists = false;
        unsetenv("TEMP");
    }
};

TEST(NumorPaths, CycleFolders) {
    EXPECT_EQ(Cycle_Folder_Name(2008, 2), "082");
    EXPECT_EQ(Cycle_Folder_Name(8, 2), "082");
    EXPECT_EQ(Cycle_Folder_Name(26, 7), "267");
    Numor_Search_Year = 2026;
    std::string folder;
    Next_Cycle_Folder(folder, true);
    EXPECT_EQ(folder, "267");
    for (const char* expected : {"266", "265", "264", "263", "262", "261", "257"}) {
        Next_Cycle_Folder(folder);
        EXPECT_EQ(folder, expected);
    }
    Next_Cycle_Folder(folder, false);
    EXPECT_EQ(folder, "257");
    // 54 years of 7 cycles from 267 to 731; one step further the sequence ends.
    Next_Cycle_Folder(folder, true);
    int steps = 0;
    std::string last;
    for (; !folder.empty() && steps < 1000; ++steps) {
        last = folder;
        Next_Cycle_Folder(folder);
    }
    EXPECT_EQ(steps, 54 * 7);
    EXPECT_EQ(last, "731");
    Numor_Search_Year = 0;
}

TEST(NumorPaths, RootAndTemporaryFolderFromTheEnvironment) {
    setenv("ZRNDATA", "/no/such/raw", 1);
    Set_Data_Root_From_Env();
    EXPECT_EQ(Data_Root_Dir, "/no/such/raw/");
    EXPECT_FALSE(Data_Root_Exists);
    unsetenv("ZRNDATA");
    Set_Data_Root_From_Env();
    EXPECT_EQ(Data_Root_Dir, "");  // no built-in share
    EXPECT_FALSE(Data_Root_Exists);
    unsetenv("TEMP");
    setenv("TMP", "/no/such/tmp", 1);
    Set_Temp_Dir();
    EXPECT_EQ(Temp_Dir, "/no/such/tmp/");
    EXPECT_FALSE(Temp_Dir_Exists);
    unsetenv("TMP");
    Set_Temp_Dir();
    EXPECT_EQ(Temp_Dir, (fs::temp_directory_path().string() + "/").substr(0, Temp_Dir.size()));
    EXPECT_TRUE(Temp_Dir_Exists);
    Set_Data_Root_Dir("/no/such/raw");
    EXPECT_EQ(Instrm_Data_Error_Text, "The ZRN directory: '/no/such/raw/' doesn't exist");
    Set_Instrument_Work_Dir(std::nullopt, std::nullopt);
    EXPECT_EQ(Instrm_Data_Error_Text,
              "A working directory or an instrument name must be at least provided.");
    Set_Instrument_Work_Dir(std::string("  "));
    EXPECT_EQ(Instrm_Data_Error_Text, "Provided working directory string is empty");
    Set_Instrument_Geometry_Dir(std::string("/no/such/geom"));
    EXPECT_EQ(Instrm_Geom_Dir, "");
    EXPECT_FALSE(Geom_Dir_Exists);
    Set_Instrument_Geometry_Dir();
    EXPECT_TRUE(Geom_Dir_Exists);
    Data_Root_Exists = false;
}

TEST_F(Tree, WorkFolderOfACycle) {
    fs::create_directories(root / "113" / "x52");
    Set_Instrument_Work_Dir(std::nullopt, std::string("x52"), 2011, 3);
    EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(Instrm_Work_Dir, root.string() + "/113/x52/");
    Set_Instrument_Work_Dir(std::nullopt, std::string("x52"));
    EXPECT_TRUE(Instrm_Data_Error);
    EXPECT_EQ(Instrm_Work_Dir, "");
}

TEST_F(Tree, SearchOrderThroughTheTree) {
    std::string path, source;
    // Only in an old cycle: found by the backward search; year 72 is never searched.
    put(root / "257" / "k7r" / "123456", "in 257");
    put(root / "731" / "k7r" / "000001", "in 731");
    put(root / "727" / "k7r" / "000002", "in 727");
    Locate_Numor_File(123456, "K7R", path, std::nullopt, std::nullopt, &source);
    EXPECT_EQ(path, (root / "257" / "k7r" / "123456").string());
    EXPECT_EQ(source, path);
    Locate_Numor_File(1, "k7r", path);
    EXPECT_EQ(path, (root / "731" / "k7r" / "000001").string());
    Locate_Numor_File(2, "k7r", path);
    EXPECT_EQ(path, "");
    // data-1 before the cycles, data before data-1; the given cycle before all.
    put(root / "data-1" / "k7r" / "123456", "data-1");
    Locate_Numor_File(123456, "K7R", path);
    EXPECT_EQ(slurp(path), "data-1");
    put(root / "data" / "k7r" / "123456", "data");
    Locate_Numor_File(123456, "K7R", path);
    EXPECT_EQ(slurp(path), "data");
    put(root / "082" / "k7r" / "123456", "082");
    Locate_Numor_File(123456, "K7R", path, 2008, 2);
    EXPECT_EQ(slurp(path), "082");
    // Group folders by the second digit.
    put(root / "data-1" / "x52" / "x52_0" / "000007", "x52");
    Locate_Numor_File(7, " X52", path);
    EXPECT_EQ(path, (root / "data-1" / "x52" / "x52_0" / "000007").string());
    // A compressed numor in "data" is not looked for.
    put(root / "data" / "x52" / "x52_1" / "012345.Z", "z");
    Locate_Numor_File(12345, "X52", path);
    EXPECT_EQ(path, "");
}

TEST_F(Tree, CompressedNumorsAreExtractedWithoutAShell) {
    const fs::path z = root / "095" / "w7" / "w7_1" / "012345.Z";
    put(z, "numor text");
    std::string path, source;
    Locate_Numor_File(12345, "W7", path, std::nullopt, std::nullopt, &source);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(source, z.string());
    EXPECT_EQ(fs::path(path).filename(), "012345");
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), temp);
    EXPECT_EQ(slurp(path), "numor text");

    // A real archiver, with the compressed file made here (the paths hold a blank and a ";").
    const fs::path odd = root / "096" / "w7" / "w7_1";
    fs::create_directories(odd);
    ASSERT_EQ(runtime::Run_Process_To_File({"gzip", "-c", (root / "095/w7/w7_1/012345.Z").string()},
                                           (odd / "012346.Z").string(), 10),
              0);
    fs::remove(z);
    Set_Uncompress_Command("gzip -dc");
    Locate_Numor_File(12346, "w7", path);
    EXPECT_EQ(slurp(path), "numor text");

    // Failing and hanging commands: no path, the error names the file.
    Set_Uncompress_Command("false");
    Locate_Numor_File(12346, "w7", path);
    EXPECT_EQ(path, "");
    EXPECT_NE(Instrm_Data_Error_Text.find("012346.Z"), std::string::npos);
    Set_Uncompress_Command("tail -f");
    Uncompress_Time_Limit = 0.3;
    Locate_Numor_File(12346, "w7", path);
    EXPECT_EQ(path, "");
    EXPECT_TRUE(Instrm_Data_Error);
}

TEST_F(Tree, NamesThatCannotLeaveTheTree) {
    put(root / "data" / "etc" / "000001", "x");
    std::string path;
    Locate_Numor_File(1, "../data/etc", path);
    EXPECT_EQ(path, "");
    EXPECT_NE(Instrm_Data_Error_Text.find("only letters and digits"), std::string::npos);
    Locate_Numor_File(1000000, "K7R", path);
    EXPECT_EQ(path, "");
    EXPECT_TRUE(Instrm_Data_Error);
    // Without a temporary folder nothing is searched.
    setenv("TEMP", "/no/such/tmp", 1);
    Set_Temp_Dir();
    put(root / "data" / "k7r" / "000001", "x");
    Locate_Numor_File(1, "K7R", path);
    EXPECT_EQ(path, "");
}

}  // namespace
