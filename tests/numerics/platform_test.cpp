/*
 * Checks directory probing against real paths and the time stamp against fixed text. One given
 * time goes through both outlets, a string cut to a width and a numbered unit that is written,
 * rewound and read back; calls without a time follow.
 */
#include "numerics/platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "numerics/runtime_units.h"
#include "support/scratch_files.h"

using namespace quarnel;

TEST(Platform, FolderExistsWithAndWithoutFinalSeparator) {
    // The temporary path may end in a slash; stripping it leaves exactly one after the append
    // below.
    std::string dir = std::filesystem::temp_directory_path().string();
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    EXPECT_TRUE(Folder_Exists(dir));
    EXPECT_TRUE(Folder_Exists(dir + "/"));
    EXPECT_TRUE(Folder_Exists(dir + "   "));
    EXPECT_FALSE(Folder_Exists("   "));
    EXPECT_FALSE(Folder_Exists(dir + "/marlinde_no_such_directory"));
    std::string file = dir + "/marlinde_platform_test.txt";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    EXPECT_FALSE(Folder_Exists(file));
    std::filesystem::remove(file);
}

TEST(Platform, TimestampLayouts) {
    runtime::Date_Time t{2026, 3, 5, 0, 1, 0, 7};
    std::string stamp;
    Write_Timestamp(t, std::nullopt, &stamp, 132);
    EXPECT_EQ(stamp, "#   Date: 05/03/2026  Time: 00:01:00.007");
    EXPECT_EQ(stamp.size(), 40u);
    // Width 20 cuts the 40 characters right after the date: 10 of prefix and 10 of date.
    Write_Timestamp(t, std::nullopt, &stamp, 20);
    EXPECT_EQ(stamp, "#   Date: 05/03/2026");

    std::string path = test_support::Scratch_Path("stamp.txt").string();
    ASSERT_EQ(runtime::Open_Unit(40, path, {.status = runtime::File_Status::Replace}), 0);
    Write_Timestamp(t, 40, nullptr, 0);
    runtime::Rewind_Unit(40);
    std::string l1, l2;
    runtime::Read_Line(40, l1);
    runtime::Read_Line(40, l2);
    EXPECT_EQ(l1, "");
    EXPECT_EQ(l2, " => Date: 05/03/2026  Time: 00:01:00.007");
    runtime::Close_Unit(40, true);

    std::string untouched = "keep";
    Write_Timestamp();
    Write_Timestamp(std::nullopt, nullptr);
    EXPECT_EQ(untouched, "keep");
    Write_Timestamp(std::nullopt, &untouched);
    // No time was passed, so only the fixed ten-character prefix is compared.
    EXPECT_EQ(untouched.substr(0, 10), "#   Date: ");
}
