#include "rawdata/numor_blocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "rawdata/numor_readers.h"
#include "rawdata/numor_records.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;

Numor_Lines lines_of(const std::vector<std::string>& v) {
    Numor_Lines lines(static_cast<int>(v.size()));
    for (int i = 1; i <= lines.size(); ++i) {
        lines(i) = v[i - 1];
        lines(i).resize(80, ' ');
    }
    return lines;
}

std::string numor_test_int(int v) {
    std::string s = std::to_string(v);
    return std::string(10 - s.size(), ' ') + s;
}

TEST(NumorRecords, InitialiserAndListsSizeTheirMatrices) {
    Powder_Numor_Record r;
    r.title = "old";
    Init_Powder_Numor(r, 3, 25, 10);
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.n_angles, 3);
    EXPECT_EQ(r.n_counts, 25);
    EXPECT_EQ(r.n_frames, 10);
    ASSERT_EQ(r.frame_values.rows(), 3);
    EXPECT_EQ(r.frame_values.cols(), 10);
    ASSERT_EQ(r.counts.rows(), 25);
    EXPECT_EQ(r.counts.cols(), 10);
    EXPECT_EQ(r.counts(25, 10), 0.0f);
    // Without frames nothing is allocated, the sizes are kept.
    Init_Powder_Numor(r, 3, 25);
    EXPECT_FALSE(r.counts.allocated());
    EXPECT_FALSE(r.frame_values.allocated());
    EXPECT_EQ(r.n_counts, 25);
    Init_Powder_Numor(r, 3, 25, 0);
    EXPECT_FALSE(r.counts.allocated());

    Powder_Numor_List list;
    Create_Powder_Numor_List(2, 25, 3, 10, list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list(2).counts.rows(), 25);  // counts size comes first in the list routine
    EXPECT_EQ(list(2).frame_values.rows(), 3);
    Create_Powder_Numor_List(-1, 25, 3, 10, list);
    EXPECT_EQ(list.size(), 0);
    Sxtal_Numor_List sx;
    Create_Sxtal_Numor_List(4, 0, 0, 0, sx);
    ASSERT_EQ(sx.size(), 4);
    EXPECT_FALSE(sx(4).counts.allocated());

    Instrm_Data_Error_State.Set("x");
    Clear_Instrm_Data_Error();
    EXPECT_FALSE(Instrm_Data_Error);
    EXPECT_EQ(Instrm_Data_Error_Text, "");
}

TEST(NumorBlocks, CountsAndPositions) {
    // An R mark followed by other text counts; the same letters from column 2 do not.
    Numor_Lines lines = lines_of({"RRRRRRRRRRxyz", "       1       0", " RRRRRRRRRR", "AAAAAAAAAA",
                                  "       0       0", "VVVVVVVVVV", "free"});
    Count_Numor_Blocks(lines, lines.size());
    EXPECT_EQ(Block_Counts, (std::array<int, 7>{1, 1, 0, 0, 0, 0, 1}));
    Locate_Numor_Blocks(lines, lines.size());
    EXPECT_EQ(Block_Position(1, 1, 1), 1);
    EXPECT_EQ(Block_Position(1, 1, 2), 3);
    EXPECT_EQ(Block_Position(2, 1, 1), 4);
    EXPECT_EQ(Block_Position(2, 1, 2), 5);
    EXPECT_EQ(Block_Position(7, 1, 1), 6);
    EXPECT_EQ(Block_Position(7, 1, 2), 7);
    EXPECT_EQ(Block_Position(2, 2, 1), 0);  // beyond the table
    EXPECT_EQ(Block_Position(4, 1, 1), 0);

    Numor_Lines none = lines_of({"text", "more"});
    Count_Numor_Blocks(none, none.size());
    EXPECT_EQ(Block_Counts, (std::array<int, 7>{}));
    Locate_Numor_Blocks(none, none.size());
    EXPECT_FALSE(Block_Positions.allocated());
}

TEST(NumorBlocks, ValueBlocksByTheirLineLayout) {
    // F: 12 values in 3 lines (the last gives 2), one of them written without a decimal point
    // (8 implied decimals) and one with an exponent.
    std::vector<std::string> f = {"FFFFFFFFFF", "      12       1", "names"};
    f.push_back("             1.5            -2.0       123456789          3.25E2             0.5");
    f.push_back("               6               7               8               9              10");
    f.push_back("              11            12.5");
    Numor_Lines lines = lines_of(f);
    Read_Numor_Block_F(lines, 1, lines.size());
    EXPECT_FALSE(Instrm_Data_Error);
    ASSERT_EQ(N_Block_Real_Values, 12);
    EXPECT_FLOAT_EQ(Block_Real_Values(1), 1.5f);
    EXPECT_FLOAT_EQ(Block_Real_Values(2), -2.0f);
    EXPECT_FLOAT_EQ(Block_Real_Values(3), 1.23456789f);
    EXPECT_FLOAT_EQ(Block_Real_Values(4), 325.0f);
    EXPECT_FLOAT_EQ(Block_Real_Values(6), 6.0e-8f);
    EXPECT_FLOAT_EQ(Block_Real_Values(12), 12.5f);
    ASSERT_EQ(N_Block_Text_Lines, 1);
    EXPECT_EQ(Block_Text_Lines(1).substr(0, 5), "names");

    // J: 17 values in three lines of 8, 8 and 1; I: 10 values in one line.
    std::vector<std::string> j = {"JJJJJJJJJJ", "      17       0"};
    std::string l1, l2;
    for (int k = 1; k <= 8; ++k) l1 += numor_test_int(k);
    for (int k = 9; k <= 16; ++k) l2 += numor_test_int(k);
    j.push_back(l1);
    j.push_back(l2);
    j.push_back(numor_test_int(-17));
    lines = lines_of(j);
    Read_Numor_Block_J(lines, 1, lines.size());
    ASSERT_EQ(N_Block_Int_Values, 17);
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(Block_Int_Values(k), k);
    EXPECT_EQ(Block_Int_Values(17), -17);

    lines = lines_of(
        {"IIIIIIIIII", "      10       0",
         "       1       2       3       4       5       6       7       8       9      10"});
    Read_Numor_Block_I(lines, 1, lines.size());
    ASSERT_EQ(N_Block_Int_Values, 10);
    EXPECT_EQ(Block_Int_Values(10), 10);

    // Short block, a field that is no number, a wrong mark: errors, never zeros read as data.
    lines = lines_of({"FFFFFFFFFF", "      12       0", "               1"});
    Read_Numor_Block_F(lines, 1, lines.size());
    EXPECT_TRUE(Instrm_Data_Error);
    lines = lines_of({"IIIIIIIIII", "       2       0", "       1     abc"});
    Read_Numor_Block_I(lines, 1, lines.size());
    EXPECT_TRUE(Instrm_Data_Error);
    EXPECT_NE(Instrm_Data_Error_Text.find("line 3"), std::string::npos);
    Read_Numor_Block_J(lines, 1, lines.size());
    EXPECT_EQ(Instrm_Data_Error_Text, " A bad Block J-Type has been found");
    EXPECT_EQ(N_Block_Int_Values, 0);
    Read_Numor_Block_F(lines, 0, 0);
    EXPECT_EQ(Instrm_Data_Error_Text, " A bad Block F-Type has been found");
    // A mark on the last line: the count line is missing.
    lines = lines_of({"text", "IIIIIIIIII"});
    Read_Numor_Block_I(lines, 2, 2);
    EXPECT_TRUE(Instrm_Data_Error);
}

TEST(NumorBlocks, TextBlocks) {
    std::string d1(80, 'a'), d2(80, ' ');
    d1[79] = 'z';
    d2.replace(0, 20, std::string(20, 'b'));
    Numor_Lines lines = lines_of({"AAAAAAAAAA", "     100       0", d1, d2});
    int n = 0;
    std::string text;
    Read_Numor_Block_A(lines, 1, lines.size(), n, text, 200);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(text, d1 + "\n" + d2 + "\n");
    Read_Numor_Block_A(lines, 1, lines.size(), n, text, 80);
    EXPECT_EQ(text, d1);  // the first line has no trailing blank: nothing of line 2 fits
    std::string d3 = std::string(70, 'c') + std::string(10, ' ');
    lines = lines_of({"AAAAAAAAAA", "     100       0", d3, d2});
    Read_Numor_Block_A(lines, 1, lines.size(), n, text, 80);
    EXPECT_EQ(text, std::string(70, 'c') + std::string(10, 'b'));
    // 80 characters, no text lines: the text is the data line.
    lines = lines_of({"AAAAAAAAAA", "      80       0", d3});
    Read_Numor_Block_A(lines, 1, lines.size(), n, text, 80);
    EXPECT_EQ(text, d3);
    // A text-line count that runs past the block.
    lines = lines_of({"RRRRRRRRRR", "       7       3       9", "one", "SSSSSSSSSS"});
    int numor = 0, third = 0;
    Read_Numor_Block_R(lines, 1, 3, numor, third);
    EXPECT_EQ(numor, 7);
    EXPECT_EQ(third, 9);
    EXPECT_EQ(Instrm_Data_Error_Text, "  Impossible to read a line for this block!");
    EXPECT_EQ(N_Block_Text_Lines, 3);

    // V block from line 10 to 14: lines 11 to 13.
    std::vector<std::string> v(9, "x");
    v.push_back("VVVVVVVVVV");
    for (const char* s : {"l11", "l12", "l13", "l14"}) v.push_back(s);
    lines = lines_of(v);
    Read_Numor_Block_V(lines, 10, 14);
    ASSERT_EQ(N_Block_Text_Lines, 3);
    EXPECT_EQ(Block_Text_Lines(1).substr(0, 3), "l11");
    EXPECT_EQ(Block_Text_Lines(3).substr(0, 3), "l13");
}

TEST(NumorBlocks, FilesAsTheirLines) {
    // The bytes of a file and the lines the readers hold of it (none: the file is refused).
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::vector<std::string>> lines;
    };
    const std::string b80(80, ' ');
    const std::string x80 = std::string(79, 'x') + "y";
    const std::vector<Case> cases = {
        {"line feeds", "ab\ncd\n", std::vector<std::string>{"ab", "cd"}},
        {"no line feed at the end", "ab\ncd", std::vector<std::string>{"ab", "cd"}},
        {"an empty line kept", "ab\n\ncd\n", std::vector<std::string>{"ab", "", "cd"}},
        {"carriage returns", "ab\r\ncd\r\n", std::vector<std::string>{"ab", "cd"}},
        {"a carriage return alone at the end", "ab\r", std::vector<std::string>{"ab"}},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "ab\n",
         std::vector<std::string>{"ab"}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", std::vector<std::string>{""}},
        {"one line feed", "\n", std::vector<std::string>{""}},
        {"80 columns", x80 + "\n", std::vector<std::string>{x80}},
        {"blanks beyond them", x80 + "   \t  \r\n", std::vector<std::string>{x80}},
        {"text beyond them", x80 + "  12 \r\n", std::vector<std::string>{x80 + "  12"}},
        {"empty", "", std::nullopt},
        {"a zero byte", std::string("ab\ncd\0e\n", 8), std::nullopt},
    };
    const std::filesystem::path dir = test_support::Scratch_Path("numor.lines") / "v1.2";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "numor.001";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary) << c.bytes;
        Numor_Lines lines;
        const bool read = Load_Numor_Lines(file.string(), lines);
        ASSERT_EQ(read, c.lines.has_value());
        if (!read) continue;
        ASSERT_EQ(lines.size(), static_cast<int>(c.lines->size()));
        for (int i = 1; i <= lines.size(); ++i) {
            std::string want = (*c.lines)[static_cast<std::size_t>(i - 1)];
            want.resize(std::max<std::size_t>(want.size(), 80), ' ');
            EXPECT_EQ(lines(i), want) << "line " << i;
        }
    }
    Numor_Lines none;
    EXPECT_FALSE(Load_Numor_Lines((dir / "absent").string(), none));
    EXPECT_FALSE(Load_Numor_Lines(dir.string(), none));
}

TEST(NumorBlocks, SixDigitNumors) {
    EXPECT_EQ(Numor_Six_Digits(54321), "054321");
    EXPECT_EQ(Numor_Six_Digits(999999), "999999");
    EXPECT_EQ(Numor_Six_Digits(1000000), "******");
}

}  // namespace
