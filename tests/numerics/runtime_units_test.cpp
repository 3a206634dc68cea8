#include "numerics/runtime_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_files.h"

namespace rt = quarnel::runtime;
namespace fs = std::filesystem;

namespace {

class Units : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = quarnel::test_support::Scratch_Path(
            std::string("units_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        rt::Close_All_Units();
        fs::remove_all(dir);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

}  // namespace

TEST_F(Units, FirstFreeUnitSkipsOpenAndConsoleUnits) {
    EXPECT_EQ(rt::First_Free_Unit(), 1);
    for (int u = 1; u <= 3; ++u)
        ASSERT_EQ(rt::Open_Unit(u, path(("f" + std::to_string(u)).c_str())), rt::IO_OK);
    EXPECT_EQ(rt::First_Free_Unit(), 4);
    ASSERT_EQ(rt::Open_Unit(4, path("f4")), rt::IO_OK);
    // 5 and 6 are the console.
    EXPECT_EQ(rt::First_Free_Unit(), 7);
    rt::Close_Unit(2);
    EXPECT_EQ(rt::First_Free_Unit(), 2);
}

TEST_F(Units, NoFreeUnitGivesMinusOne) {
    for (int u = 1; u <= rt::Max_Free_Unit; ++u) {
        if (u == 5 || u == 6) continue;
        ASSERT_EQ(rt::Open_Unit(u, "", {.status = rt::File_Status::Scratch}), rt::IO_OK) << u;
    }
    EXPECT_EQ(rt::First_Free_Unit(), -1);
}

TEST_F(Units, StatusRules) {
    std::string p = path("a.txt");
    EXPECT_EQ(rt::Open_Unit(10, p, {.status = rt::File_Status::Old}), rt::IO_Error_Open);
    EXPECT_NE(rt::IO_Message.find("a.txt"), std::string::npos);
    ASSERT_EQ(rt::Open_Unit(10, p, {.status = rt::File_Status::New}), rt::IO_OK);
    ASSERT_EQ(rt::Write_Line(10, "first"), rt::IO_OK);
    rt::Close_Unit(10);
    EXPECT_EQ(rt::Open_Unit(10, p, {.status = rt::File_Status::New}), rt::IO_Error_Open);
    // The same file cannot be open on two units.
    ASSERT_EQ(rt::Open_Unit(10, p, {.status = rt::File_Status::Old}), rt::IO_OK);
    EXPECT_EQ(rt::Open_Unit(11, p), rt::IO_Error_Open);
    rt::Close_Unit(10);
    // Append keeps what was there, replace drops it.
    ASSERT_EQ(rt::Open_Unit(10, p, {.position = rt::File_Position::Append}), rt::IO_OK);
    rt::Write_Line(10, "second");
    rt::Close_Unit(10);
    ASSERT_EQ(rt::Open_Unit(10, p, {.status = rt::File_Status::Old}), rt::IO_OK);
    std::string line;
    ASSERT_EQ(rt::Read_Line(10, line), rt::IO_OK);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(rt::Read_Line(10, line), rt::IO_OK);
    EXPECT_EQ(line, "second");
    EXPECT_EQ(rt::Read_Line(10, line), rt::IO_End);
    rt::Close_Unit(10);
    ASSERT_EQ(rt::Open_Unit(10, p, {.status = rt::File_Status::Replace}), rt::IO_OK);
    EXPECT_EQ(rt::Read_Line(10, line), rt::IO_End);
    rt::Close_Unit(10, true);
    EXPECT_FALSE(rt::File_Exists(p));
}

TEST_F(Units, LinesBackspaceAndRewind) {
    std::string p = path("b.txt");
    {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs("one\r\ntwo\n\nlast without end", f);
        std::fclose(f);
    }
    ASSERT_EQ(
        rt::Open_Unit(3, p, {.status = rt::File_Status::Old, .action = rt::File_Action::Read}),
        rt::IO_OK);
    std::string l;
    ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
    EXPECT_EQ(l, "one");
    ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
    EXPECT_EQ(l, "two");
    ASSERT_EQ(rt::Backspace_Unit(3), rt::IO_OK);
    ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
    EXPECT_EQ(l, "two");
    ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
    EXPECT_EQ(l, "");
    ASSERT_EQ(rt::Backspace_Unit(3), rt::IO_OK);
    ASSERT_EQ(rt::Backspace_Unit(3), rt::IO_OK);
    ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
    EXPECT_EQ(l, "two");
    rt::Read_Line(3, l);
    ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
    EXPECT_EQ(l, "last without end");
    EXPECT_EQ(rt::Read_Line(3, l), rt::IO_End);
    EXPECT_EQ(rt::Write_Line(3, "x"), rt::IO_Error_Write);  // opened for reading only
    ASSERT_EQ(rt::Rewind_Unit(3), rt::IO_OK);
    ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
    EXPECT_EQ(l, "one");
}

TEST_F(Units, WritingAfterReadingEndsTheFile) {
    std::string p = path("c.txt");
    ASSERT_EQ(rt::Open_Unit(8, p), rt::IO_OK);
    for (const char* s : {"a", "b", "c"}) rt::Write_Line(8, s);
    rt::Rewind_Unit(8);
    std::string l;
    rt::Read_Line(8, l);
    rt::Write_Line(8, "B");
    rt::Rewind_Unit(8);
    std::vector<std::string> got;
    while (rt::Read_Line(8, l) == rt::IO_OK) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "B"}));
    // After an end of file, backspace lets a write append.
    rt::Backspace_Unit(8);
    rt::Write_Line(8, "C");
    rt::Rewind_Unit(8);
    got.clear();
    while (rt::Read_Line(8, l) == rt::IO_OK) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "B", "C"}));
}

TEST_F(Units, UnformattedRecordsKeepTheirFraming) {
    std::string p = path("d.bin");
    ASSERT_EQ(rt::Open_Unit(9, p, {.form = rt::File_Form::Unformatted}), rt::IO_OK);
    float f[3] = {1.f, 2.f, 3.f};
    int n = 7;
    rt::Write_Record(9, f, sizeof f);
    rt::Write_Record(9, &n, sizeof n);
    EXPECT_EQ(rt::Write_Line(9, "text"), rt::IO_Error_Unit);
    rt::Close_Unit(9);
    // Layout: 4-byte length, data, 4-byte length.
    EXPECT_EQ(fs::file_size(p), (4 + 12 + 4) + (4 + 4 + 4));
    ASSERT_EQ(
        rt::Open_Unit(9, p, {.status = rt::File_Status::Old, .form = rt::File_Form::Unformatted}),
        rt::IO_OK);
    std::vector<unsigned char> rec;
    ASSERT_EQ(rt::Read_Record(9, rec), rt::IO_OK);
    ASSERT_EQ(rec.size(), 12u);
    float g[3];
    std::memcpy(g, rec.data(), 12);
    EXPECT_EQ(g[2], 3.f);
    ASSERT_EQ(rt::Read_Record(9, rec), rt::IO_OK);
    rt::Backspace_Unit(9);
    ASSERT_EQ(rt::Read_Record(9, rec), rt::IO_OK);
    EXPECT_EQ(rec.size(), 4u);
    EXPECT_EQ(rt::Read_Record(9, rec), rt::IO_End);
}

TEST_F(Units, DirectAccessRecords) {
    std::string p = path("e.dat");
    ASSERT_EQ(rt::Open_Unit(12, p, {.access = rt::File_Access::Direct, .record_length = 8}),
              rt::IO_OK);
    ASSERT_EQ(rt::Write_Direct_Text(12, 3, "third"), rt::IO_OK);
    ASSERT_EQ(rt::Write_Direct_Text(12, 1, "first"), rt::IO_OK);
    EXPECT_EQ(rt::Write_Direct_Text(12, 2, "too long a record"), rt::IO_Error_Record);
    EXPECT_EQ(rt::Write_Direct_Text(12, 0, "x"), rt::IO_Error_Record);
    std::string t;
    ASSERT_EQ(rt::Read_Direct_Text(12, 3, t), rt::IO_OK);
    EXPECT_EQ(t, "third   ");
    ASSERT_EQ(rt::Read_Direct_Text(12, 1, t), rt::IO_OK);
    EXPECT_EQ(t, "first   ");
    EXPECT_EQ(rt::Read_Direct_Text(12, 9, t), rt::IO_End);
    EXPECT_EQ(fs::file_size(p), 24u);
}

TEST_F(Units, ConsoleUnitsCanBeRedirected) {
    std::string in = path("in.txt"), out = path("out.txt");
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        std::fputs("answer\n", f);
        std::fclose(f);
    }
    std::FILE* fi = std::fopen(in.c_str(), "rb");
    std::FILE* fo = std::fopen(out.c_str(), "wb");
    rt::Set_Console_Streams(fi, fo);
    std::string l;
    EXPECT_EQ(rt::Read_Line(rt::Console_Input_Unit, l), rt::IO_OK);
    EXPECT_EQ(l, "answer");
    EXPECT_EQ(rt::Write_Line(rt::Console_Output_Unit, " => done"), rt::IO_OK);
    rt::Set_Console_Streams(nullptr, nullptr);
    std::fclose(fi);
    std::fclose(fo);
    std::FILE* f = std::fopen(out.c_str(), "rb");
    char buf[32] = {};
    std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_STREQ(buf, " => done\n");
    EXPECT_EQ(rt::Open_Unit(6, out), rt::IO_Error_Open);
}

TEST_F(Units, OperationsOnClosedUnitsFailCleanly) {
    std::string l;
    EXPECT_EQ(rt::Read_Line(77, l), rt::IO_Error_Unit);
    EXPECT_EQ(rt::Write_Line(77, "x"), rt::IO_Error_Unit);
    EXPECT_EQ(rt::Backspace_Unit(77), rt::IO_Error_Unit);
    EXPECT_EQ(rt::Close_Unit(77), rt::IO_OK);
    EXPECT_EQ(rt::Open_Unit(77, dir.string()), rt::IO_Error_Open);
    EXPECT_TRUE(rt::Directory_Exists(dir.string()));
    EXPECT_FALSE(rt::File_Exists(dir.string()));
}

TEST_F(Units, StreamBytesWithoutFraming) {
    std::string p = path("s.bin");
    rt::Open_Options stream{.form = rt::File_Form::Unformatted, .access = rt::File_Access::Stream};
    ASSERT_EQ(rt::Open_Unit(13, p, stream), rt::IO_OK);
    const char head[4] = {'M', 'A', 'P', '1'};
    float values[2] = {1.5f, -2.0f};
    ASSERT_EQ(rt::Write_Stream(13, head, 4), rt::IO_OK);
    ASSERT_EQ(rt::Write_Stream(13, values, sizeof values), rt::IO_OK);
    EXPECT_EQ(rt::Write_Line(13, "text"), rt::IO_Error_Unit);
    rt::Close_Unit(13);
    EXPECT_EQ(fs::file_size(p), 12u);
    ASSERT_EQ(rt::Open_Unit(13, p, stream), rt::IO_OK);
    char h[4];
    float v[2];
    ASSERT_EQ(rt::Read_Stream(13, h, 4), rt::IO_OK);
    ASSERT_EQ(rt::Read_Stream(13, v, sizeof v), rt::IO_OK);
    EXPECT_EQ(v[1], -2.0f);
    std::size_t got = 99;
    EXPECT_EQ(rt::Read_Stream(13, v, sizeof v, &got), rt::IO_End);
    EXPECT_EQ(got, 0u);
    // Rewritten in place: the file keeps its length.
    rt::Rewind_Unit(13);
    ASSERT_EQ(rt::Read_Stream(13, h, 4), rt::IO_OK);
    ASSERT_EQ(rt::Write_Stream(13, values, 4), rt::IO_OK);
    rt::Close_Unit(13);
    EXPECT_EQ(fs::file_size(p), 12u);
}

// A full device accepts the buffered writes and refuses them when the buffer goes out: the
// closing reports it, and the file is named among the lost outputs whether or not the caller
// looked at the statuses.
TEST_F(Units, OutputLostOnAFullDeviceIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string link = path("listing.out");
    fs::create_symlink("/dev/full", link);
    rt::Clear_Failed_Output_Files();
    ASSERT_EQ(rt::Open_Unit(7, link, {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(7, " a short line that stays in the buffer");
    const std::string kept = path("kept.txt");
    ASSERT_EQ(rt::Open_Unit(8, kept, {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(8, " fine");
    EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{link});
    EXPECT_EQ(rt::Close_Unit(7), rt::IO_Error_Write);
    EXPECT_EQ(rt::Close_Unit(8), rt::IO_OK);
    EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{link});
    rt::Clear_Failed_Output_Files();
    EXPECT_TRUE(rt::Failed_Output_Files().empty());

    // Closed before any flush: only the closing can tell.
    ASSERT_EQ(rt::Open_Unit(7, link, {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(7, " x");
    EXPECT_EQ(rt::Close_Unit(7), rt::IO_Error_Write);
    EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{link});
    rt::Clear_Failed_Output_Files();
}

// A redirected console is fully buffered by the C library; each line must reach the file at
// once, or an interrupted run loses its progress lines.
TEST_F(Units, ConsoleLinesReachARedirectedOutputAtOnce) {
    const std::string out = path("console.txt");
    std::FILE* fo = std::fopen(out.c_str(), "wb");
    ASSERT_NE(fo, nullptr);
    std::setvbuf(fo, nullptr, _IOFBF, 1 << 16);
    rt::Set_Console_Streams(nullptr, fo);
    EXPECT_EQ(rt::Write_Line(rt::Console_Output_Unit, " => Cycle:    1"), rt::IO_OK);
    EXPECT_EQ(fs::file_size(out), std::string(" => Cycle:    1\n").size());
    rt::Set_Console_Streams(nullptr, nullptr);
    std::fclose(fo);
}
