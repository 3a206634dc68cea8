#include "numerics/runtime_units.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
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

// A UTF-8 byte-order mark at the start of a file is no text of its first line, however the line
// is reached (first, after a rewind, stepping back to it); the same bytes anywhere else are text.
TEST_F(Units, AByteOrderMarkAtTheStartOfAFileIsNoText) {
    const std::string mark(rt::Utf8_Byte_Order_Mark);
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } files[] = {
        {mark + "TITLE one\r\ntwo\n", {"TITLE one", "two"}},
        {mark + "\nsecond\n", {"", "second"}},
        {mark, {""}},
        {"first\n" + mark + "second\n", {"first", mark + "second"}},
        {" " + mark + "x\n", {" " + mark + "x"}},
        {mark + mark + "x\n", {mark + "x"}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.bytes);
        const std::string p = path("m.txt");
        std::FILE* out = std::fopen(p.c_str(), "wb");
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
        ASSERT_EQ(
            rt::Open_Unit(3, p, {.status = rt::File_Status::Old, .action = rt::File_Action::Read}),
            rt::IO_OK);
        std::string l;
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string& want : f.lines) {
                ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
                EXPECT_EQ(l, want);
            }
            EXPECT_EQ(rt::Read_Line(3, l), rt::IO_End);
            ASSERT_EQ(rt::Rewind_Unit(3), rt::IO_OK);
        }
        ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
        ASSERT_EQ(rt::Backspace_Unit(3), rt::IO_OK);
        ASSERT_EQ(rt::Read_Line(3, l), rt::IO_OK);
        EXPECT_EQ(l, f.lines.front());
        rt::Close_Unit(3);
    }
    std::string first = mark + "a";
    rt::Drop_Byte_Order_Mark(first);
    EXPECT_EQ(first, "a");
    std::string inner = "a" + mark;
    rt::Drop_Byte_Order_Mark(inner);
    EXPECT_EQ(inner, "a" + mark);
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

namespace {

std::string File_Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names_In(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Files of the process can grow to `bytes` at most for the life of the object: a write beyond
// fails with EFBIG, as on a full disk, for a plain file in a plain folder.
class File_Size_Limit {
  public:
    explicit File_Size_Limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved_;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~File_Size_Limit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace

// A file replaced whole is written beside itself and takes the place of the old one only when
// it was written completely: a failed write or close (by the unit or by a whole-file write)
// leaves the old file byte for byte, the folder holds what it held, and the file is named among
// the lost outputs; a new file that cannot be completed is taken away again. A complete write
// replaces the old file and keeps its permissions.
TEST_F(Units, AFailedReplacementLeavesTheOldFile) {
    const std::string p = path("job.out");
    const std::string old = "the listing of the previous run\n";
    std::ofstream(p, std::ios::binary) << old;
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::ofstream(path("other.dat")) << "data\n";
    const auto before = Names_In(dir);
    const std::string big(4096, 'x');
    for (int by_unit = 0; by_unit < 2; ++by_unit) {
        rt::Clear_Failed_Output_Files();
        {
            File_Size_Limit limit(1024);
            if (by_unit) {
                ASSERT_EQ(rt::Open_Unit(7, p, {rt::File_Status::Replace, rt::File_Action::Write}),
                          rt::IO_OK);
                rt::Write_Line(7, big);
                EXPECT_EQ(rt::Close_Unit(7), rt::IO_Error_Write);
            } else {
                EXPECT_EQ(rt::Replace_File(p, big), rt::IO_Error_Write);
            }
        }
        EXPECT_NE(rt::IO_Message.find(p), std::string::npos) << rt::IO_Message;
        EXPECT_EQ(File_Text(p), old);
        EXPECT_EQ(Names_In(dir), before);
        EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{p});
    }
    // A new file that cannot be completed is not left behind half written.
    for (int by_unit = 0; by_unit < 2; ++by_unit) {
        {
            File_Size_Limit limit(1024);
            if (by_unit) {
                ASSERT_EQ(rt::Open_Unit(7, path("new.out"), {rt::File_Status::Replace}), rt::IO_OK);
                EXPECT_TRUE(fs::exists(path("new.out")));
                rt::Write_Line(7, big);
                EXPECT_EQ(rt::Close_Unit(7), rt::IO_Error_Write);
            } else {
                EXPECT_EQ(rt::Replace_File(path("new.out"), big), rt::IO_Error_Write);
            }
        }
        EXPECT_EQ(Names_In(dir), before);
    }
    rt::Clear_Failed_Output_Files();
    ASSERT_EQ(rt::Replace_File(p, "new\n"), rt::IO_OK);
    EXPECT_EQ(File_Text(p), "new\n");
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names_In(dir), before);
}

// While a unit writes, the old file stays whole and readable; a unit dropped on purpose leaves
// it so. A flush brings what was written into place (a listing can be followed, or read by its
// name while its unit is open), and the unit writes in place from then on, the old file kept
// beside it under a hidden name until the unit is closed.
TEST_F(Units, TheOldFileStaysUntilTheNewOneIsFlushedOrClosed) {
    const std::string p = path("job.sum");
    std::ofstream(p) << "old\n";
    ASSERT_EQ(rt::Open_Unit(8, p, {rt::File_Status::Replace, rt::File_Action::Write}), rt::IO_OK);
    rt::Write_Line(8, "unfinished");
    EXPECT_EQ(File_Text(p), "old\n");
    EXPECT_EQ(rt::Unit_Of_File(p), 8);
    EXPECT_EQ(rt::Abandon_Unit(8), rt::IO_OK);
    EXPECT_EQ(File_Text(p), "old\n");
    EXPECT_EQ(Names_In(dir), std::set<std::string>{"job.sum"});

    ASSERT_EQ(rt::Open_Unit(8, p, {rt::File_Status::Replace, rt::File_Action::Write}), rt::IO_OK);
    rt::Write_Line(8, "new");
    ASSERT_EQ(rt::Flush_Unit(8), rt::IO_OK);
    EXPECT_EQ(File_Text(p), "new\n");
    const auto names = Names_In(dir);
    ASSERT_EQ(names.size(), 2u);
    const std::string kept = *names.begin();
    EXPECT_EQ(kept.rfind(".job.sum." + std::to_string(::getpid()) + ".", 0), 0u) << kept;
    EXPECT_EQ(File_Text((dir / kept).string()), "old\n");
    rt::Write_Line(8, "more");
    EXPECT_EQ(rt::Close_Unit(8), rt::IO_OK);
    EXPECT_EQ(File_Text(p), "new\nmore\n");
    EXPECT_EQ(Names_In(dir), std::set<std::string>{"job.sum"});

    ASSERT_EQ(rt::Open_Unit(8, p, {rt::File_Status::Replace, rt::File_Action::Write}), rt::IO_OK);
    rt::Write_Line(8, "closed");
    EXPECT_EQ(rt::Close_Unit(8), rt::IO_OK);
    EXPECT_EQ(File_Text(p), "closed\n");
}

// A symbolic link as the file keeps its place: the file it points to gets the new content (a
// link to a link and a dangling link too). A link to a device, or a pipe, is written directly;
// neither is ever removed or replaced, whether the writing fails, succeeds or the unit is
// closed with deletion; a pipe that nobody reads is refused at once instead of waiting.
TEST_F(Units, LinksDevicesAndPipesStayWhatTheyAre) {
    fs::create_directory(dir / "real");
    const std::string file = path("real/data.txt");
    std::ofstream(file) << "old\n";
    fs::create_symlink("real/data.txt", dir / "first");
    fs::create_symlink("first", dir / "second");
    fs::create_symlink("real/missing.txt", dir / "dangling");
    ASSERT_EQ(rt::Replace_File(path("second"), "through two links\n"), rt::IO_OK);
    ASSERT_EQ(rt::Open_Unit(9, path("dangling"), {rt::File_Status::Replace}), rt::IO_OK);
    rt::Write_Line(9, "made where the link points");
    ASSERT_EQ(rt::Close_Unit(9), rt::IO_OK);
    EXPECT_TRUE(fs::is_symlink(dir / "first") && fs::is_symlink(dir / "second") &&
                fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(File_Text(file), "through two links\n");
    EXPECT_EQ(File_Text(path("real/missing.txt")), "made where the link points\n");
    EXPECT_EQ(Names_In(dir / "real"), (std::set<std::string>{"data.txt", "missing.txt"}));

    const std::string pipe = path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(rt::Open_Unit(10, pipe, {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_Error_Open);
    EXPECT_NE(rt::IO_Message.find(pipe), std::string::npos);
    EXPECT_EQ(rt::Replace_File(pipe, "x"), rt::IO_Error_Open);
    EXPECT_TRUE(fs::is_fifo(pipe));

    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string full = path("full.out");
    fs::create_symlink("/dev/full", full);
    rt::Clear_Failed_Output_Files();
    EXPECT_EQ(rt::Replace_File(full, "lost\n"), rt::IO_Error_Write);
    ASSERT_EQ(rt::Open_Unit(11, full, {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(11, "lost");
    rt::Close_Unit(11, true);
    EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{full});
    rt::Clear_Failed_Output_Files();
    EXPECT_TRUE(fs::is_symlink(full));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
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

namespace {

std::string Read_All(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write_All(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in the folder, hidden ones too.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A process number that no process has: a child that has ended and been reaped.
pid_t Ended_Process() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

class Held_Outputs : public Units {
  protected:
    void TearDown() override {
        rt::Discard_Outputs();
        Units::TearDown();
    }
};

}  // namespace

// Each way of writing an output, held: nothing is seen until the commit, which brings the new
// content; a discard leaves the old file, or no file where there was none, and no temporary.
TEST_F(Held_Outputs, CommitBringsEachOutputDiscardLeavesTheFolderAsItWas) {
    enum class Way { Replace, New, Append, Whole };
    const struct {
        const char* what;
        Way way;
        const char* old_content;  // null: no file before
        const char* written;
        const char* committed;  // what the file holds after the commit
    } cases[] = {
        {"replaced", Way::Replace, "old listing\n", "new\n", "new\n"},
        {"replaced where none was", Way::Replace, nullptr, "new\n", "new\n"},
        {"new", Way::New, nullptr, "made\n", "made\n"},
        {"appended to", Way::Append, "run 1\n", "run 2\n", "run 1\nrun 2\n"},
        {"appended where none was", Way::Append, nullptr, "run 1\n", "run 1\n"},
        {"written whole", Way::Whole, "old\n", "whole\n", "whole\n"},
    };
    for (const bool commit : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (commit ? ", committed" : ", discarded"));
            fs::remove_all(dir);
            fs::create_directories(dir);
            const std::string out = path("job.out");
            if (c.old_content) Write_All(out, c.old_content);
            const auto before = Names(dir);
            rt::Hold_Outputs();
            ASSERT_TRUE(rt::Outputs_Held());
            std::string text = c.written;
            text.pop_back();
            if (c.way == Way::Whole) {
                ASSERT_EQ(rt::Replace_File(out, c.written), rt::IO_OK);
            } else {
                rt::Open_Options how{rt::File_Status::Replace, rt::File_Action::Write};
                if (c.way == Way::New) how.status = rt::File_Status::New;
                if (c.way == Way::Append) {
                    how.status = rt::File_Status::Unknown;
                    how.position = rt::File_Position::Append;
                }
                ASSERT_EQ(rt::Open_Unit(7, out, how), rt::IO_OK) << rt::IO_Message;
                ASSERT_EQ(rt::Write_Line(7, text), rt::IO_OK);
                // A flush does not bring a held output into place.
                ASSERT_EQ(rt::Flush_Unit(7), rt::IO_OK);
                EXPECT_EQ(Read_All(out), c.old_content ? c.old_content : "");
                ASSERT_EQ(rt::Close_Unit(7), rt::IO_OK);
            }
            EXPECT_EQ(fs::exists(out), c.old_content != nullptr);
            if (c.old_content) {
                EXPECT_EQ(Read_All(out), c.old_content);
            }
            if (commit) {
                ASSERT_EQ(rt::Commit_Outputs(), rt::IO_OK);
                EXPECT_EQ(Read_All(out), c.committed);
                auto expected = before;
                expected.insert("job.out");
                EXPECT_EQ(Names(dir), expected);
            } else {
                rt::Discard_Outputs();
                EXPECT_EQ(Names(dir), before);
                if (c.old_content) {
                    EXPECT_EQ(Read_All(out), c.old_content);
                }
            }
            EXPECT_FALSE(rt::Outputs_Held());
            EXPECT_TRUE(rt::Failed_Output_Files().empty());
        }
    }
}

// An output still open at the commit takes its place there and is written in place from then
// on, so it can be followed by its name; one committed alone leaves the others held.
TEST_F(Held_Outputs, OpenOutputsAndOneOutputAlone) {
    Write_All(path("job.out"), "old listing\n");
    Write_All(path("job.sum"), "old summary\n");
    rt::Hold_Outputs();
    ASSERT_EQ(rt::Open_Unit(7, path("job.out"), {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    ASSERT_EQ(rt::Open_Unit(8, path("job.sum"), {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(7, "listing up to the stop");
    rt::Write_Line(8, "summary");
    ASSERT_EQ(rt::Commit_Output(path("job.out")), rt::IO_OK);
    EXPECT_EQ(Read_All(path("job.out")), "listing up to the stop\n");
    EXPECT_EQ(Read_All(path("job.sum")), "old summary\n");
    rt::Write_Line(7, " => the reason");
    rt::Flush_Unit(7);
    EXPECT_EQ(Read_All(path("job.out")), "listing up to the stop\n => the reason\n");
    rt::Discard_Outputs();
    EXPECT_FALSE(rt::Unit_Is_Open(8));
    rt::Close_Unit(7);
    EXPECT_EQ(Read_All(path("job.out")), "listing up to the stop\n => the reason\n");
    EXPECT_EQ(Read_All(path("job.sum")), "old summary\n");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"job.out", "job.sum"}));
}

// While held, the program reads back and adds to what it wrote; written anew, the file's
// earlier held content is gone, and no temporary stays behind.
TEST_F(Held_Outputs, AHeldOutputReadsBackAsWritten) {
    rt::Hold_Outputs();
    const std::string name = path("job.fou");
    ASSERT_EQ(rt::Open_Unit(9, name, {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    rt::Write_Line(9, "first");
    rt::Close_Unit(9);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(rt::File_Exists(name));
    ASSERT_EQ(
        rt::Open_Unit(9, name,
                      {rt::File_Status::Old, rt::File_Action::Write, rt::File_Position::Append}),
        rt::IO_OK);
    rt::Write_Line(9, "second");
    rt::Close_Unit(9);
    ASSERT_EQ(rt::Open_Unit(9, name, {rt::File_Status::Old, rt::File_Action::Read}), rt::IO_OK);
    std::string line;
    ASSERT_EQ(rt::Read_Line(9, line), rt::IO_OK);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(rt::Read_Line(9, line), rt::IO_OK);
    EXPECT_EQ(line, "second");
    rt::Close_Unit(9);
    ASSERT_EQ(rt::Replace_File(name, "anew\n"), rt::IO_OK);
    ASSERT_EQ(rt::Commit_Outputs(), rt::IO_OK);
    EXPECT_EQ(Read_All(name), "anew\n");
    EXPECT_EQ(Names(dir), std::set<std::string>{"job.fou"});
}

// A run of a process that returned with outputs still held (neither committed nor dropped)
// cannot spoil the next run's commit: holding anew drops them, leaving the old file and no
// temporary, and the next run's outputs take their places.
TEST_F(Held_Outputs, HoldingAnewDropsWhatAnEarlierRunLeftHeld) {
    Write_All(path("first.out"), "old\n");
    rt::Hold_Outputs();
    ASSERT_EQ(rt::Replace_File(path("first.out"), "never committed\n"), rt::IO_OK);
    ASSERT_EQ(
        rt::Open_Unit(7, path("first.sum"), {rt::File_Status::Replace, rt::File_Action::Write}),
        rt::IO_OK);
    rt::Write_Line(7, "never committed");
    rt::Hold_Outputs();
    EXPECT_FALSE(rt::Unit_Is_Open(7));
    EXPECT_EQ(Names(dir), std::set<std::string>{"first.out"});
    ASSERT_EQ(rt::Replace_File(path("second.out"), "second run\n"), rt::IO_OK);
    ASSERT_EQ(rt::Commit_Outputs(), rt::IO_OK);
    EXPECT_EQ(Read_All(path("first.out")), "old\n");
    EXPECT_EQ(Read_All(path("second.out")), "second run\n");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"first.out", "second.out"}));
}

// A held output that cannot be written completely is not committed: the old file stays and the
// file is named among the lost outputs.
TEST_F(Held_Outputs, ALostHeldOutputLeavesTheOldFile) {
    Write_All(path("job.out"), "old\n");
    rt::Clear_Failed_Output_Files();
    rt::Hold_Outputs();
    ASSERT_EQ(rt::Open_Unit(7, path("job.out"), {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    // The temporary is taken away under the unit, so bringing it into place must fail.
    for (const std::string& n : Names(dir))
        if (n != "job.out") fs::remove(dir / n);
    rt::Write_Line(7, "new");
    EXPECT_NE(rt::Commit_Outputs(), rt::IO_OK);
    rt::Close_Unit(7);
    EXPECT_EQ(Read_All(path("job.out")), "old\n");
    EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{path("job.out")});
    rt::Clear_Failed_Output_Files();
}

// The temporaries of a process that is gone go; those of a live process, of this one, of
// another job and files that only look alike stay.
TEST_F(Held_Outputs, LeftTemporariesOfEndedProcessesGo) {
    const std::string dead = std::to_string(Ended_Process());
    const std::string live = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".garnet.out." + dead + ".a1B2c3", true},
        {".garnet_1.prf." + dead + ".Zz09xy", true},
        {".garnet1.atm." + dead + ".qwerty", true},
        {".garnet.sum." + live + ".a1B2c3", false},
        {".garnet.sum." + own + ".a1B2c3", false},
        {".other.out." + dead + ".a1B2c3", false},
        {".garnet.out.XXXXXX", false},
        {".garnet.out." + dead + ".abc", false},
        {"garnet.out." + dead + ".a1B2c3", false},
        {".garnet.out.12x4.a1B2c3", false},
        {"garnet.out", false},
        {"garnet.lock", false},
    };
    for (const auto& c : cases) Write_All(path(c.name.c_str()), "x");
    fs::create_directory(dir / (".garnet.dir." + dead + ".a1B2c3"));
    const std::string job = (dir / "garnet").string();
    int expected = 0;
    for (const auto& c : cases) expected += c.removed ? 1 : 0;
    EXPECT_EQ(rt::Remove_Left_Temporaries(job), expected);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / (".garnet.dir." + dead + ".a1B2c3")));
    EXPECT_EQ(rt::Remove_Left_Temporaries(job), 0);
}

// A held output that cannot take its place at the commit, whether its unit is still open,
// closed, or it was written whole, and whether all outputs or that one alone are committed:
// the commit reports the failure, the old file stays byte for byte, the file is named among
// the lost outputs and no temporary is left; the other output still takes its place.
TEST_F(Held_Outputs, ACommitThatCannotPlaceAFileSaysSo) {
    enum class Way { Open, Closed, Whole };
    const struct {
        const char* what;
        Way way;
        bool all;
    } cases[] = {
        {"open, all committed", Way::Open, true},    {"open, alone", Way::Open, false},
        {"closed, all committed", Way::Closed, true}, {"closed, alone", Way::Closed, false},
        {"whole, all committed", Way::Whole, true},   {"whole, alone", Way::Whole, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write_All(path("job.out"), "old listing\n");
        Write_All(path("job.sum"), "old summary\n");
        rt::Clear_Failed_Output_Files();
        rt::Hold_Outputs();
        ASSERT_EQ(rt::Replace_File(path("job.sum"), "summary\n"), rt::IO_OK);
        const std::set<std::string> with_summary = Names(dir);
        if (c.way == Way::Whole) {
            ASSERT_EQ(rt::Replace_File(path("job.out"), "listing\n"), rt::IO_OK);
        } else {
            ASSERT_EQ(
                rt::Open_Unit(7, path("job.out"), {rt::File_Status::Replace, rt::File_Action::Write}),
                rt::IO_OK);
            rt::Write_Line(7, "listing");
            if (c.way == Way::Closed) {
                ASSERT_EQ(rt::Close_Unit(7), rt::IO_OK);
            }
        }
        // The listing's temporary is taken away, so it cannot be brought into place.
        for (const std::string& n : Names(dir))
            if (with_summary.count(n) == 0) fs::remove(dir / n);
        if (c.all) {
            EXPECT_NE(rt::Commit_Outputs(), rt::IO_OK);
            EXPECT_EQ(Read_All(path("job.sum")), "summary\n");
        } else {
            EXPECT_NE(rt::Commit_Output(path("job.out")), rt::IO_OK);
            rt::Discard_Outputs();
            EXPECT_EQ(Read_All(path("job.sum")), "old summary\n");
        }
        rt::Close_All_Units();
        EXPECT_EQ(Read_All(path("job.out")), "old listing\n");
        EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{path("job.out")});
        EXPECT_EQ(Names(dir), (std::set<std::string>{"job.out", "job.sum"}));
        rt::Clear_Failed_Output_Files();
    }
}

// A file written anew loses the temporaries that killed runs left of it, whatever the job:
// those of this file alone, and only those whose process is gone.
TEST_F(Held_Outputs, ReplacingAFileTakesItsLeftTemporariesAway) {
    const std::string dead = std::to_string(Ended_Process());
    const std::string live = std::to_string(::getppid());
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        // Each file is swept once per process: the held case writes another one.
        const std::string file = held ? "held.dat" : "result.dat";
        const struct {
            std::string name;
            bool removed;
        } cases[] = {
            {"." + file + "." + dead + ".a1B2c3", true},
            {"." + file + "." + live + ".a1B2c3", false},
            {"." + file + ".bak." + dead + ".a1B2c3", false},
            {"." + file.substr(0, file.size() - 1) + "." + dead + ".a1B2c3", false},
            {".other.dat." + dead + ".a1B2c3", false},
        };
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write_All(path(file.c_str()), "old\n");
        for (const auto& c : cases) Write_All(path(c.name.c_str()), "x");
        if (held) rt::Hold_Outputs();
        ASSERT_EQ(
            rt::Open_Unit(7, path(file.c_str()), {rt::File_Status::Replace, rt::File_Action::Write}),
            rt::IO_OK);
        rt::Write_Line(7, "new");
        ASSERT_EQ(rt::Close_Unit(7), rt::IO_OK);
        if (held) {
            ASSERT_EQ(rt::Commit_Outputs(), rt::IO_OK);
        }
        EXPECT_EQ(Read_All(path(file.c_str())), "new\n");
        for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    }
}

// A process whose file-size limit a write passes is not ended by the signal: the write fails,
// the file is named among the lost outputs and the old one stays; a held output that took its
// place where no file stood, and fails after the commit, is taken away again.
TEST_F(Units, AWritePastTheFileSizeLimitFailsAsAWrite) {
    const std::string p = path("job.out"), made = path("job.sum");
    Write_All(p, "old\n");
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit low{};
        ::getrlimit(RLIMIT_FSIZE, &low);
        low.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &low);
        rt::Clear_Failed_Output_Files();
        if (rt::Open_Unit(7, p, {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK)
            ::_exit(2);
        for (int i = 0; i < 100; ++i) rt::Write_Line(7, std::string(100, 'x'));
        const bool failed = rt::Close_Unit(7) != rt::IO_OK &&
                            rt::Failed_Output_Files() == std::vector<std::string>{p};
        rt::Hold_Outputs();
        if (rt::Open_Unit(8, made, {rt::File_Status::Replace, rt::File_Action::Write}) !=
                rt::IO_OK ||
            rt::Commit_Outputs() != rt::IO_OK)
            ::_exit(4);
        for (int i = 0; i < 100; ++i) rt::Write_Line(8, std::string(100, 'x'));
        const bool taken_away = rt::Close_Unit(8) != rt::IO_OK &&
                                rt::Failed_Output_Files() == std::vector<std::string>{p, made};
        ::_exit(!failed ? 3 : !taken_away ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read_All(p), "old\n");
    EXPECT_EQ(Names(dir), std::set<std::string>{"job.out"});
}

// The run time's own temporaries carry its process number, so the sweep can tell them.
TEST_F(Held_Outputs, TemporariesCarryTheProcessNumber) {
    rt::Hold_Outputs();
    ASSERT_EQ(
        rt::Open_Unit(7, path("garnet.out"), {rt::File_Status::Replace, rt::File_Action::Write}),
        rt::IO_OK);
    const auto names = Names(dir);
    ASSERT_EQ(names.size(), 1u);
    const std::string name = *names.begin();
    const std::string head = ".garnet.out." + std::to_string(::getpid()) + ".";
    EXPECT_EQ(name.substr(0, head.size()), head);
    EXPECT_EQ(name.size(), head.size() + 6);
    EXPECT_EQ(rt::Remove_Left_Temporaries((dir / "garnet").string()), 0);
    rt::Discard_Outputs();
    EXPECT_TRUE(Names(dir).empty());
}

// An output that stands in its place while its unit still writes it (brought there by a flush,
// or by the commit of held outputs) and then cannot be completed, because the file-size limit
// cuts it short or because the program abandons it, gives the earlier file back byte for byte;
// where none stood, the file is taken away; a file appended to in place gets its earlier length
// back. The folder then holds what it held, and a failed closing names the file.
TEST_F(Held_Outputs, AnOutputCutShortAfterTakingItsPlaceGivesTheEarlierFileBack) {
    enum class Way { Flushed, Committed, Appended };
    const struct {
        const char* what;
        Way way;
        bool abandoned, earlier;
    } cases[] = {
        {"flushed, closed", Way::Flushed, false, true},
        {"flushed, abandoned", Way::Flushed, true, true},
        {"committed, closed", Way::Committed, false, true},
        {"committed, abandoned", Way::Committed, true, true},
        {"committed where none stood, closed", Way::Committed, false, false},
        {"made where none stood, closed", Way::Flushed, false, false},
        {"appended in place, closed", Way::Appended, false, true},
        {"appended in place, abandoned", Way::Appended, true, true},
    };
    const std::string p = path("job.sum");
    const std::string earlier = "the summary of the run before\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write_All(path("job.dat"), "data\n");
        if (c.earlier) Write_All(p, earlier);
        const auto before = Names(dir);
        rt::Clear_Failed_Output_Files();
        if (c.way == Way::Committed) rt::Hold_Outputs();
        const rt::Open_Options how =
            c.way == Way::Appended
                ? rt::Open_Options{rt::File_Status::Old, rt::File_Action::Write,
                                   rt::File_Position::Append}
                : rt::Open_Options{rt::File_Status::Replace, rt::File_Action::Write};
        ASSERT_EQ(rt::Open_Unit(8, p, how), rt::IO_OK);
        rt::Write_Line(8, "the new run begins");
        if (c.way == Way::Committed) {
            ASSERT_EQ(rt::Commit_Outputs(), rt::IO_OK);
        } else {
            ASSERT_EQ(rt::Flush_Unit(8), rt::IO_OK);
        }
        EXPECT_EQ(Read_All(p), (c.way == Way::Appended ? earlier : "") + "the new run begins\n");
        int status = rt::IO_OK;
        {
            File_Size_Limit limit(1024);
            rt::Write_Line(8, std::string(4096, 'x'));
            status = c.abandoned ? rt::Abandon_Unit(8) : rt::Close_Unit(8);
        }
        EXPECT_EQ(status, c.abandoned ? rt::IO_OK : rt::IO_Error_Write);
        EXPECT_EQ(fs::exists(p), c.earlier);
        if (c.earlier) {
            EXPECT_EQ(Read_All(p), earlier);
        }
        EXPECT_EQ(Names(dir), before);
        if (!c.abandoned) {
            EXPECT_EQ(rt::Failed_Output_Files(), std::vector<std::string>{p});
        }
    }
    rt::Clear_Failed_Output_Files();
}

namespace {

volatile std::sig_atomic_t size_signals = 0;

void count_size_signal(int) {
    size_signals = size_signals + 1;
}

}  // namespace

// A handler of SIGXFSZ that the program set is its own: the run time, which would otherwise
// take the limit as a write error, leaves it in place, and it sees the write past the limit.
TEST_F(Units, AHandlerOfSIGXFSZThatTheProgramSetStays) {
    const std::string p = path("job.out");
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction own {};
        own.sa_handler = count_size_signal;
        sigemptyset(&own.sa_mask);
        ::sigaction(SIGXFSZ, &own, nullptr);
        rlimit low{};
        ::getrlimit(RLIMIT_FSIZE, &low);
        low.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &low);
        rt::Take_File_Size_Limit_As_Write_Error();
        if (rt::Open_Unit(7, p, {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK)
            ::_exit(2);
        for (int i = 0; i < 100; ++i) rt::Write_Line(7, std::string(100, 'x'));
        if (rt::Close_Unit(7) == rt::IO_OK) ::_exit(3);
        struct sigaction now {};
        ::sigaction(SIGXFSZ, nullptr, &now);
        ::_exit(now.sa_handler != count_size_signal ? 4 : size_signals == 0 ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not opened, 3: no failure, 4: handler replaced, "
                                         "5: handler not called";
    EXPECT_FALSE(fs::exists(p));
}

// A process that the sweep may not signal is alive (the kill test fails with EPERM, not with
// ESRCH): its temporaries stay, through the sweep of a job and that of a file written anew,
// while those of an ended process go. Run as another user than the owner, which for root means
// a child that becomes nobody.
TEST_F(Held_Outputs, TemporariesOfALiveProcessOfAnotherUserStay) {
    const bool root = ::geteuid() == 0;
    const pid_t other = root ? ::getpid() : 1;
    if (!root && (::kill(other, 0) == 0 || errno != EPERM))
        GTEST_SKIP() << "no process here that this user may not signal";
    const std::string dead = std::to_string(Ended_Process());
    const std::string live = std::to_string(other);
    const std::vector<std::string> kept = {".job.out." + live + ".LiVe01",
                                           ".job.sum." + live + ".LiVe02"};
    const std::vector<std::string> gone = {".job.out." + dead + ".DeAd01",
                                           ".job.sum." + dead + ".DeAd02"};
    for (const auto& n : kept) Write_All(path(n.c_str()), "x");
    for (const auto& n : gone) Write_All(path(n.c_str()), "x");
    Write_All(path("job.out"), "the listing before\n");
    fs::permissions(dir, fs::perms::all);
    for (const auto& e : fs::directory_iterator(dir)) fs::permissions(e.path(), fs::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // The file written anew sweeps its own temporaries, the job's sweep the others.
        if (rt::Replace_File(path("job.out"), "listing\n") != rt::IO_OK) ::_exit(3);
        ::_exit(rt::Remove_Left_Temporaries((dir / "job").string()) == 1 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no other user, 3: not written, 4: sweep count";
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
    for (const auto& n : gone) EXPECT_FALSE(fs::exists(dir / n)) << n;
}
