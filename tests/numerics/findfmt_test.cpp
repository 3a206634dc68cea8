#include "numerics/findfmt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

using namespace quarnel;

namespace {

struct Case {
    const char* types;
    const char* line;
    const char* format;  // expected format, or nullptr on error
    int error;
    int caret_column;  // column of the caret in the failing line, 0 for none
};

std::string scan(const char* types, std::string line) {
    std::string format;
    FindFMT(0, line, types, format);
    return format;
}

}  // namespace

TEST(FindFMT, FormatsAndErrorsOfScannedLines) {
    const Case cases[] = {
        {"II", "  12  345", "(i4,i5)", 0, 0},
        {"III", "5 7", "(i1,i2,i1)", 0, 0},
        {"I5", "12 ABCDEFG", "(i2,tr1,a5)", 0, 0},
        {"A", "  name", "(tr2,a4)", 0, 0},
        {"1I", "A5", "(a1,i1)", 0, 0},
        {"2I", "AB5", nullptr, 10, 3},
        {"IFI", "3 1.5", "(i1,f4.0,i1)", 0, 0},
        {"F", "1.5E-3", "(f6.0)", 0, 0},
        {"F", "1.5E", "(f4.0)", 0, 0},
        {"I", "1.5", nullptr, 3, 2},
        {"I", "12E3", nullptr, 5, 3},
        {"I", "- 5", nullptr, 12, 2},
        {"I", "12,5", nullptr, 7, 3},
        {"F", "1..5", nullptr, 4, 3},
        {"F", "1.5EE3", nullptr, 4, 5},
        {"F", "1.5e+-3", nullptr, 4, 6},
        {"F", "1.5E- 3", nullptr, 12, 6},
        {"F", "E5", nullptr, 11, 1},
        {"II", "5-3", "(i1,i2)", 0, 0},
        {"iiiifff", "1 2 3 4 1.0 2.0 3.0", "(i1,i2,i2,i2,f4.0,f4.0,f4.0)", 0, 0},
        {"IX", "1 2", nullptr, 6, 1},
        {"I0", "1 2", nullptr, 6, 1},
        {"FF", "1.0", "(f3.0,f1.0)", 0, 0},
        {"I3E", "7", "(i1,tr1,a3,tr1,a14)", 0, 0},
        {"I", " ", nullptr, 8, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.types) + " / '" + k.line + "'");
        Reset_FindFMT();
        std::string format = scan(k.types, k.line);
        EXPECT_EQ(FindFMT_Error_Code, k.error);
        if (k.format) {
            EXPECT_EQ(format, k.format);
            continue;
        }
        // Error text, quoted line, caret line (when a column is known) and line number.
        ASSERT_EQ(FindFMT_Messages.nlines, k.caret_column >= 1 ? 4 : 3);
        EXPECT_EQ(FindFMT_Messages.lines(1), " " + std::string(FindFMT_Error_Text(k.error)));
        EXPECT_EQ(FindFMT_Messages.lines(2), " '" + std::string(k.line) + "'");
        if (k.caret_column >= 1) {
            // The caret stands under the column as quoted in line 2 (column k at k + 2).
            const std::string& caret = FindFMT_Messages.lines(3);
            EXPECT_EQ(caret.find('^'), static_cast<std::size_t>(k.caret_column + 1));
        }
        EXPECT_EQ(FindFMT_Messages.lines(FindFMT_Messages.nlines),
                  " => Please check your input file at line:      1 !");
        // The format is left open: "()" when no descriptor was placed, else ending in a comma.
        EXPECT_TRUE(format == "()" || format.back() == ',') << format;
    }
}

TEST(FindFMT, MessageLinesForEmptyTypesAndLongLines) {
    Reset_FindFMT();
    std::string line = "whatever", format = "x";
    FindFMT(0, line, "   ", format);
    EXPECT_EQ(FindFMT_Error_Code, 1);
    EXPECT_EQ(format, "()");
    ASSERT_EQ(FindFMT_Messages.nlines, 3);
    EXPECT_EQ(FindFMT_Messages.lines(1), " FindFMT: empty format descriptor (0 field) !");
    EXPECT_EQ(FindFMT_Messages.lines(2), " 'whatever'");
    EXPECT_EQ(FindFMT_Messages.lines(3), " => Please check your input file at line:      1 !");

    // A line of 129 characters is quoted, one of 130 is not.
    std::string l129(128, '1');
    l129 += 'x';
    Reset_FindFMT();
    FindFMT(0, l129, "I", format);
    EXPECT_EQ(FindFMT_Error_Code, 7);
    EXPECT_EQ(FindFMT_Messages.lines(2), " '" + l129 + "'");
    EXPECT_EQ(FindFMT_Messages.lines(3), " " + std::string(129, '-') + "^");
    std::string l130(129, '1');
    l130 += 'x';
    FindFMT(0, l130, "I", format);
    EXPECT_EQ(FindFMT_Messages.lines(2), " " + l130);
    EXPECT_EQ(FindFMT_Messages.lines(3).find('^'), 130u);

    // Caret in column 1.
    Reset_FindFMT();
    line = "x";
    FindFMT(0, line, "I", format);
    EXPECT_EQ(FindFMT_Messages.lines(3), "  ^----");
}

TEST(FindFMT, FormatLengthExceeded) {
    Reset_FindFMT();
    std::string line = "1 2 3", format;
    FindFMT(0, line, "III", format, std::nullopt, 512, 8);
    EXPECT_EQ(FindFMT_Error_Code, 9);
    // Characters are placed while they fit: the third descriptor is cut after its letter.
    EXPECT_EQ(format, "(i1,i2,i");
}

TEST(FindFMT, TabsSeparateNumericFields) {
    Reset_FindFMT();
    std::string line = "12\t7", format;
    FindFMT(0, line, "II", format);
    EXPECT_EQ(FindFMT_Error_Code, 0);
    EXPECT_EQ(format, "(i2,i2)");
    EXPECT_EQ(line, "12 7");  // the separating TAB became a blank
}

class FindFMTFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // One file per test and process: ctest runs the tests of this fixture side by side.
        path = (std::filesystem::temp_directory_path() /
                ("marlinde_findfmt_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()) + ".dat"))
                   .string();
    }
    void write(const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ASSERT_EQ(runtime::Open_Unit(31, path, {.status = runtime::File_Status::Old}), 0);
    }
    void TearDown() override {
        runtime::Close_Unit(31);
        std::filesystem::remove(path);
    }
    std::string path;
};

TEST_F(FindFMTFile, CommentAndBlankLinesAreSkippedAndCounted) {
    write("! comment\n# another\n\n 1.5 x\n 3 4\n");
    Reset_FindFMT();
    std::string line, format;
    FindFMT(31, line, "I", format);
    EXPECT_EQ(FindFMT_Error_Code, 3);
    EXPECT_EQ(FindFMT_Messages.lines(4), " => Please check your input file at line:      4 !");
    FindFMT(31, line, "II", format);
    EXPECT_EQ(FindFMT_Error_Code, 0);
    EXPECT_EQ(FindFMT_Line_Number, 5);
    EXPECT_EQ(format, "(i2,i2)");
    EXPECT_EQ(line, " 3 4");
    // End of file appends its line to those in use.
    int before = FindFMT_Messages.nlines;
    FindFMT(31, line, "II", format);
    EXPECT_EQ(FindFMT_Error_Code, -1);
    EXPECT_EQ(format, "()");
    EXPECT_EQ(FindFMT_Messages.nlines, before + 1);
    EXPECT_EQ(FindFMT_Messages.lines(before + 1),
              " => Non FATAL End of file !,  logical unit:   31");
}

// Tabs read as blanks, where the caller asks: a blank and a tab, or two tabs, part two fields
// as one blank does (as they are, the empty field between them reads as 0 and shifts every later
// value), and a line of blanks and tabs is a blank line, skipped and counted.
TEST_F(FindFMTFile, TabsAsBlanksWhereTheCallerAsksForThem) {
    write("50 \t0.10\t\t1.00\n \t\t\n\t7\n");
    Reset_FindFMT();
    std::string line, format;
    FindFMT(31, line, "IFF", format, std::nullopt, 512, 512, true);
    ASSERT_EQ(FindFMT_Error_Code, 0);
    EXPECT_EQ(line, "50  0.10  1.00");
    int ncy = 0;
    float eps = 0, r = 0;
    ASSERT_EQ(runtime::Read_Formatted(line, format, ncy, eps, r), 0);
    EXPECT_EQ(ncy, 50);
    EXPECT_FLOAT_EQ(eps, 0.10f);
    EXPECT_FLOAT_EQ(r, 1.00f);
    FindFMT(31, line, "I", format, std::nullopt, 512, 512, true);
    ASSERT_EQ(FindFMT_Error_Code, 0);
    EXPECT_EQ(FindFMT_Line_Number, 3);
    EXPECT_EQ(line, " 7");
    // Without it, the same first line leaves an empty field after 50.
    runtime::Rewind_Unit(31);
    Reset_FindFMT();
    FindFMT(31, line, "IFF", format);
    ASSERT_EQ(FindFMT_Error_Code, 0);
    ASSERT_EQ(runtime::Read_Formatted(line, format, ncy, eps, r), 0);
    EXPECT_EQ(eps, 0.0f);
}

// The other characters that stand where a blank was meant part the fields as a tab does, each
// one column as it shows; a NUL or a carriage return within the line is refused (code 2) with
// the line's number, where it would have ended or joined a field without a word.
TEST_F(FindFMTFile, SeparatorsAsBlanksAndALineOfNoTextRefused) {
    struct Case {
        std::string line;
        int code;
        std::string read;  // the line as the fields are read from it
    };
    const Case cases[] = {
        {"50\xC2\xA0"
         "0.10\f1.00",
         0, "50 0.10 1.00"},
        {"50\v\v0.10\xA0"
         "1.00",
         0, "50  0.10 1.00"},
        {std::string("50 0.10") + '\0' + " 1.00", 2, ""},
        {"50 0.10\r1.00", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write("! a comment\n" + c.line + "\n");
        Reset_FindFMT();
        std::string line, format;
        FindFMT(31, line, "IFF", format, std::nullopt, 512, 512, true);
        EXPECT_EQ(FindFMT_Error_Code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(line, c.read);
            int ncy = 0;
            float eps = 0, r = 0;
            ASSERT_EQ(runtime::Read_Formatted(line, format, ncy, eps, r), 0);
            EXPECT_EQ(ncy, 50);
            EXPECT_FLOAT_EQ(eps, 0.10f);
            EXPECT_FLOAT_EQ(r, 1.00f);
        } else {
            ASSERT_GE(FindFMT_Messages.nlines, 2);
            std::string said;
            for (int k = 1; k <= FindFMT_Messages.nlines; ++k) said += FindFMT_Messages.lines(k);
            EXPECT_NE(said.find(c.line.find('\r') != std::string::npos ? "carriage return" : "NUL"),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("at line:      2 !"), std::string::npos) << said;
        }
        runtime::Close_Unit(31);
    }
}

TEST_F(FindFMTFile, EndOfFileAfterReset) {
    write("");
    Reset_FindFMT(10);
    std::string line, format;
    FindFMT(31, line, "I", format);
    EXPECT_EQ(FindFMT_Error_Code, -1);
    EXPECT_EQ(format, "()");
    EXPECT_EQ(FindFMT_Messages.nlines, 1);
    EXPECT_EQ(FindFMT_Line_Number, 11);
    Add_FindFMT_Lines(3);
    EXPECT_EQ(FindFMT_Line_Number, 14);
}

TEST_F(FindFMTFile, EchoUnitGetsEveryLineRead) {
    write("# c\n 7\n");
    std::string echo = path + ".echo";
    ASSERT_EQ(runtime::Open_Unit(32, echo, {.status = runtime::File_Status::Replace}), 0);
    Reset_FindFMT();
    std::string line, format;
    FindFMT(31, line, "I", format, 32);
    runtime::Rewind_Unit(32);
    std::string l1, l2;
    runtime::Read_Line(32, l1);
    runtime::Read_Line(32, l2);
    EXPECT_EQ(l1, "# c");
    EXPECT_EQ(l2, " 7");
    runtime::Close_Unit(32, true);
}

TEST(FindFMT, LineReadsBackWithItsFormat) {
    Reset_FindFMT();
    std::string line = "  Fe1   0.125 -0.25  12  3.5E-2 ", format;
    FindFMT(0, line, "5FFIF", format);
    ASSERT_EQ(FindFMT_Error_Code, 0);
    EXPECT_EQ(format, "(tr2,a3,f8.0,f6.0,i4,f8.0)");
    std::string label;
    float x = 0, y = 0, b = 0;
    int n = 0;
    ASSERT_EQ(runtime::Read_Formatted(line, format, label, x, y, n, b), 0);
    EXPECT_EQ(label, "Fe1");
    EXPECT_FLOAT_EQ(x, 0.125f);
    EXPECT_FLOAT_EQ(y, -0.25f);
    EXPECT_EQ(n, 12);
    EXPECT_FLOAT_EQ(b, 0.035f);

    // Fields missing at the end of the line read as zero and blanks.
    line = "7";
    FindFMT(0, line, "IFA", format);
    ASSERT_EQ(FindFMT_Error_Code, 0);
    EXPECT_EQ(format, "(i1,f1.0,tr1,a10)");
    float r = -1;
    n = 0;
    label = "old";
    ASSERT_EQ(runtime::Read_Formatted(line, format, n, r, label), 0);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(label, "");
}
