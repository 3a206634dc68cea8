// A run that stops leaves every file it found as it was: after a good run of a job in a folder
// whose path holds dots, each kind of bad input, and each number that is not finite or out of
// range in any keyword or column, ends with status 1 and leaves the three outputs byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "redumo_test_support.h"

namespace {

using namespace redumo_test;
using console_test::Folder_Files;
using console_test::Write_File;

const std::string Good_Keywords =
    "CELL 5 6 7 90 90 90\nWAVE 1.5406\nSPGR P 2 2 2\nHKL_T 1\nSCALE 1.0\nEPSIL 0.01\nWARN 0.25\n";
const std::string Good_Data = "1 0 0 100 10\n-1 0 0 140 10\n0 1 0 50 5\n0 0 1 30 3\n1 1 0 20 2\n";

struct Bad_Job {
    const char* name;
    std::string keywords;  // after the three fixed lines
    std::string data;
    const char* message;  // part of the console's reason
};

void Expect_Untouched(const Bad_Job& c) {
    Write_File("x.red", Control("x.hkl", "x", c.keywords));
    Write_File("x.hkl", c.data);
    const auto before = Folder_Files();
    const Run_Result r = Run_Redumo({"x"}, "");
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.console;
    EXPECT_TRUE(Has(r.console, c.message)) << c.name << "\n" << r.console;
    EXPECT_EQ(Folder_Files(), before) << c.name;
}

TEST(Redumo_Failed_Runs, BadInputAfterAGoodRunLeavesTheOutputsAsTheyWere) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    Write_File("x.red", Control("x.hkl", "x", Good_Keywords));
    Write_File("x.hkl", Good_Data);
    ASSERT_EQ(Run_Redumo({"x"}, "").status, 0);
    for (const char* output : {"x.out", "x.int", "x.rej"})
        ASSERT_TRUE(std::filesystem::exists(output)) << output;
    ASSERT_GT(std::filesystem::file_size("x.int"), 0u);

    const Bad_Job cases[] = {
        {"space group that cannot be built", "CELL 5 6 7 90 90 90\nWAVE 1.5406\nSPGR P m m\n",
         Good_Data, "cannot be built"},
        {"unreadable cell", "CELL 5 6\nWAVE 1\nSPGR P 1\n", Good_Data,
         "Error reading the value of CELL"},
        {"wavelength NaN", "CELL 5 6 7 90 90 90\nWAVE NaN\nSPGR P 1\n", Good_Data,
         "Not a finite number in WAVE, file x.red, line 5: WAVE NaN"},
        {"too few reflections", Good_Keywords, "1 0 0 100 10\n", "TOO LOW"},
        {"no cell", "WAVE 1\nSPGR P 1\n", Good_Data, "UNIT CELL not GIVEN"},
        {"index beyond an int", Good_Keywords, "2147483648 0 0 100 10\n" + Good_Data,
         "file x.hkl, line 1 are beyond +/-16777216"},
        {"intensity not finite", Good_Keywords, Good_Data + "1 1 1 Inf 1\n",
         "Not a finite number in the reflection of file x.hkl, line 6: 1 1 1 Inf 1"},
        {"twin block cut short", Good_Keywords + "TWIN\nTWIN_typ 1\nTWIN_mat 1 0 0\nTWIN_end\n",
         Good_Data, "The twin law cannot be used: TWIN_mat, file x.red, line 13"},
        {"more than 24 twin domains",
         Good_Keywords + "TWIN\nTWIN_typ 1\n" +
             [] {
                 std::string m;
                 for (int i = 0; i < 25; ++i) m += "TWIN_mat 1 0 0 0 1 0 0 0 1\n";
                 return m;
             }() +
             "TWIN_end\n",
         Good_Data, "Too many twin domains"},
    };
    for (const Bad_Job& c : cases) Expect_Untouched(c);

    // Control files whose fixed lines or values cannot be read whole: without a code the
    // outputs would be the hidden files .out, .int and .rej of a run that says it ended well,
    // and a "/" ends a free-format record, leaving the values after it as they were.
    const struct {
        const char* name;
        std::string control, message;
    } controls[] = {
        {"OUTFIL alone", "TITLE t\nINPFIL x.hkl\nOUTFIL\n" + Good_Keywords,
         " => No code of the output files is given, file x.red, line 3: OUTFIL"},
        {"OUTFIL and blanks", "TITLE t\nINPFIL x.hkl\nOUTFIL      \n" + Good_Keywords,
         " => No code of the output files is given, file x.red, line 3: OUTFIL"},
        {"no third line", "TITLE t\nINPFIL x.hkl\n",
         " => No code of the output files is given, file x.red: it ends before line 3"},
        // The second and third lines are read by their keywords: another keyword or numbers
        // there would name the outputs by whatever stands from column 7 (1.5 2.5 3.5 made the
        // outputs "5 3.5.out"), a title line left out would take the input file for the code.
        {"numbers for the code", "TITLE t\nINPFIL x.hkl\n1.5 2.5 3.5\n" + Good_Keywords,
         " => Line 3 of file x.red must begin with OUTFIL and a blank: 1.5 2.5 3.5"},
        {"a keyword for the code", "TITLE t\nINPFIL x.hkl\nCELL 5 6 7 90 90 90\n" + Good_Keywords,
         " => Line 3 of file x.red must begin with OUTFIL and a blank: CELL 5 6 7 90 90 90"},
        {"no title line", "INPFIL x.hkl\nOUTFIL x\n" + Good_Keywords,
         " => Line 2 of file x.red must begin with INPFIL and a blank: OUTFIL x"},
        {"the lines swapped", "TITLE t\nOUTFIL x\nINPFIL x.hkl\n" + Good_Keywords,
         " => Line 2 of file x.red must begin with INPFIL and a blank: OUTFIL x"},
        {"a code glued to its keyword", "TITLE t\nINPFIL x.hkl\nOUTFILx\n" + Good_Keywords,
         " => Line 3 of file x.red must begin with OUTFIL and a blank: OUTFILx"},
        {"a name glued to its keyword", "TITLE t\nINPFILx.hkl\nOUTFIL x\n" + Good_Keywords,
         " => Line 2 of file x.red must begin with INPFIL and a blank: INPFILx.hkl"},
        {"a slash among the cell's values",
         Control("x.hkl", "x", "CELL 5 6 7 / 90 90\nWAVE 1.5406\nSPGR P 2 2 2\n"),
         " => Error reading the value of CELL in file x.red, line 4: CELL 5 6 7 / 90 90"},
        {"a fraction for a wavelength", Control("x.hkl", "x", "CELL 5 6 7 90 90 90\nWAVE 3/2\n"),
         " => Error reading the value of WAVE in file x.red, line 5: WAVE 3/2"},
    };
    for (const auto& c : controls) {
        Write_File("x.red", c.control);
        Write_File("x.hkl", Good_Data);
        const auto before = Folder_Files();
        const Run_Result r = Run_Redumo({"x"}, "");
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.console;
        EXPECT_TRUE(Has(r.console, c.message)) << c.name << "\n" << r.console;
        EXPECT_FALSE(Has(r.console, "Program finished O.K.!")) << c.name;
        EXPECT_TRUE(Folder_Files() == before) << c.name << ": the folder changed";
    }
}

// The fixed lines' keywords in any case and a tab for the blank after them name the files; a
// code written after a character that stands for a blank (an ideographic space) names the
// outputs by the code alone, or the line is refused: never a file whose name holds that
// character.
TEST(Redumo_Failed_Runs, TheFixedLinesNameTheirFilesByTheirKeywords) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    Write_File("x.hkl", Good_Data);
    for (const std::string& lines : {std::string("inpfil x.hkl\noutfil y\n"),
                                     std::string("INPFIL\tx.hkl\nOUTFIL\ty\n")}) {
        std::filesystem::remove("y.int");
        Write_File("x.red", "TITLE t\n" + lines + Good_Keywords);
        const Run_Result r = Run_Redumo({"x"}, "");
        EXPECT_EQ(r.status, 0) << lines << r.console;
        EXPECT_TRUE(std::filesystem::exists("y.int")) << lines;
    }
    Write_File("x.red", "TITLE t\nINPFIL x.hkl\nOUTFIL\xE3\x80\x80z\n" + Good_Keywords);
    const Run_Result r = Run_Redumo({"x"}, "");
    if (r.status == 0) {
        EXPECT_TRUE(std::filesystem::exists("z.int")) << r.console;
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.console, " => Line 3 of file x.red must begin with OUTFIL and a blank"))
            << r.console;
    }
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find('\xE3'), std::string::npos)
            << entry.path();
}

// A reflection line that cannot be read whole, after a good run: short of its numbers (the
// observation would run into the next line and leave numbers of it unread), a word among its
// numbers, a last line cut short, garbage after the last, in the free format and in a fixed
// one. Each stops the run with status 1, naming the file and the line, and leaves the three
// outputs byte for byte. An observation that runs over lines and ends with a line is read.
TEST(Redumo_Failed_Runs, ReflectionLinesNotReadWholeAreRefusedWithTheirLine) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    Write_File("x.red", Control("x.hkl", "x", Good_Keywords));
    Write_File("x.hkl", Good_Data);
    ASSERT_EQ(Run_Redumo({"x"}, "").status, 0);
    const std::string shelx = Good_Keywords + "HKL_T 0\n";
    const std::string fixed =
        "   1   0   0  100.00   10.00\n  -1   0   0  140.00   10.00\n"
        "   0   1   0   50.00    5.00\n   0   0   1   30.00    3.00\n";
    const Bad_Job cases[] = {
        {"without sigma", Good_Keywords,
         "1 0 0 100 10\n-1 0 0 140 10\n0 1 0 50\n0 0 1 30 3\n1 1 0 20 2\n",
         "The reflection that begins in file x.hkl, line 3 ends inside line 4, whose other "
         "numbers would be lost: 0 0 1 30 3"},
        {"two numbers", Good_Keywords, "1 0 0 100 10\n-1 0 0 140 10\n0 1\n0 0 1 30 3\n1 1 0 20 2\n",
         "The reflection that begins in file x.hkl, line 3 ends inside line 4"},
        // A "/" ended the record and left the intensity and sigma unread (Fo 0.0001).
        {"a slash after a number", Good_Keywords, "1 0 0 100 10\n0 0 1/ 20.00 2.00\n" + Good_Data,
         "The line cannot be read as a reflection in file x.hkl, line 2: 0 0 1/ 20.00 2.00"},
        {"a slash ending a line", Good_Keywords, Good_Data + "1 1 1 20 2 /\n",
         "The line cannot be read as a reflection in file x.hkl, line 6: 1 1 1 20 2 /"},
        {"a word in a number", Good_Keywords, Good_Data + "1 1 1 2x 1\n",
         "The line cannot be read as a reflection in file x.hkl, line 6: 1 1 1 2x 1"},
        {"a last line cut", Good_Keywords, Good_Data + "1 1 1 2",
         "The reflection that begins in file x.hkl, line 6 is cut short by the end of the file: "
         "1 1 1 2"},
        {"garbage after the last", Good_Keywords, Good_Data + "12 x y %% ::\n",
         "The line cannot be read as a reflection in file x.hkl, line 6: 12 x y %% ::"},
        {"garbage after the last, fixed columns", shelx, fixed + "  12   x   y\n",
         "The line cannot be read as a reflection in file x.hkl, line 5:   12   x   y"},
        {"a word in a number, fixed columns", shelx,
         fixed.substr(0, 29) + "   0   1   0   5x.00    5.00\n" + fixed.substr(29),
         "The line cannot be read as a reflection in file x.hkl, line 2:    0   1   0   5x.00"},
    };
    for (const Bad_Job& c : cases) Expect_Untouched(c);
    Write_File("x.red", Control("x.hkl", "x", Good_Keywords));
    Write_File("x.hkl", "1 0 0\n100 10\n-1 0 0 140\n10\n" + Good_Data.substr(27));
    const Run_Result r = Run_Redumo({"x"}, "");
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(Has(r.console, "Total number of reflections read:      5")) << r.console;
}

// A free-format reflection one number short runs on into the next line. It is read where that
// line ends it (the line holds its one missing number) and refused with both lines wherever it
// ends inside the next line, however few numbers of that line would be lost: one left over is
// a reflection gone as surely as five.
TEST(Redumo_Failed_Runs, AReflectionRunningIntoTheNextLineEndsWithItOrIsRefused) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    Write_File("x.red", Control("x.hkl", "x", Good_Keywords));
    Write_File("x.hkl", Good_Data);
    ASSERT_EQ(Run_Redumo({"x"}, "").status, 0);
    const std::string numbers[] = {"5", "0", "0", "1", "30", "3"};
    std::string next;
    for (const std::string& n : numbers) {
        next += (next.empty() ? "" : " ") + n;
        SCOPED_TRACE("0 1 0 50 / " + next);
        const std::string data =
            "1 0 0 100 10\n-1 0 0 140 10\n0 1 0 50\n" + next + "\n" + "0 0 1 30 3\n1 1 0 20 2\n";
        if (next == "5") {
            Write_File("x.hkl", data);
            const Run_Result r = Run_Redumo({"x"}, "");
            EXPECT_EQ(r.status, 0) << r.console;
            EXPECT_TRUE(Has(r.console, "Total number of reflections read:      5")) << r.console;
            continue;
        }
        Expect_Untouched({"one number short", Good_Keywords, data,
                          "The reflection that begins in file x.hkl, line 3 ends inside line 4, "
                          "whose other numbers would be lost"});
    }
}

// Every numeric keyword of the control file and every column of a reflection, with each value
// that no run can use: not finite, beyond the range of its field, and zero or negative where
// those mean nothing. Each run stops at once and writes nothing.
TEST(Redumo_Failed_Runs, NumbersThatCannotBeUsedAreRefusedAtReading) {
    struct Field {
        const char* keyword;  // the line, with @ where the value goes
        bool integer;         // held in an int
        bool positive;        // zero and negatives mean nothing
    };
    const Field keywords[] = {
        {"KVEC @ 0 0", false, false},
        {"TRANSF 1 0 0 0 @ 0 0 0 1", false, false},
        {"SCALE @", false, true},
        {"EPSIL @", false, false},
        {"CELL @ 6 7 90 90 90", false, true},
        {"CELL 5 6 7 90 @ 90", false, false},
        {"WAVE @", false, true},
        {"HKL_T @", true, false},
        {"WARN @", false, false},
        {"TWIN\nTWIN_typ @", true, false},
        {"TWIN\nTWIN_typ 1\nTWIN_trf 1 0 0 0 1 0 0 0 @", false, false},
        {"TWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 @ 0 0 0 1", false, false},
        {"TWIN\nTWIN_typ 4\nTWIN_rot 0 0 1 @", false, false},
        {"TWIN\nTWIN_typ 1\nTWIN_ubm 1 0 0 0 @ 0 0 0 1", false, false},
    };
    const Field columns[] = {{"@ 0 0 100 10", true, false},
                             {"1 @ 0 100 10", true, false},
                             {"1 0 @ 100 10", true, false},
                             {"1 0 0 @ 10", false, false},
                             {"1 0 0 100 @", false, false}};
    std::vector<std::string> values = {"NaN", "Inf", "-Inf", "1e400"};
    const std::vector<std::string> beyond_int = {"2147483648", "-2147483649"};

    console_test::Scratch_Directory dir("try.v2/job.d");
    // The line named is the one that holds the value: the last of the control file, or the
    // reflection after the five good ones.
    auto line_count = [](const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    };
    auto expect_refused = [&](const std::string& keywords, const std::string& data,
                              const std::string& label) {
        const std::string control = Control("x.hkl", "x", keywords);
        Write_File("x.red", control);
        Write_File("x.hkl", data);
        const std::string place = keywords == Good_Keywords
                                      ? "file x.hkl, line " + std::to_string(line_count(data))
                                      : "file x.red, line " + std::to_string(line_count(control));
        const Run_Result r = Run_Redumo({"x"}, "");
        EXPECT_EQ(r.status, 1) << label << "\n" << r.console;
        EXPECT_TRUE(Has(r.console, place)) << label << ": " << place << "\n" << r.console;
        for (const char* output : {"x.out", "x.int", "x.rej"})
            EXPECT_FALSE(std::filesystem::exists(output)) << label << " " << output;
    };
    auto with = [](std::string text, const std::string& value) {
        text.replace(text.find('@'), 1, value);
        return text;
    };
    auto bad_values = [&](const Field& f) {
        std::vector<std::string> bad = values;
        if (f.integer) bad.insert(bad.end(), beyond_int.begin(), beyond_int.end());
        if (f.positive) bad.insert(bad.end(), {"0", "-1"});
        return bad;
    };
    for (const Field& f : keywords)
        for (const std::string& v : bad_values(f)) {
            // The keyword under test comes last, so that it overrides a good value before it.
            const std::string line = with(f.keyword, v);
            expect_refused(Good_Keywords + line + "\n", Good_Data, line);
        }
    // The indices of a free-format reflection are reals, but only indices that the
    // integrated-intensity file can write are taken.
    for (const Field& f : columns)
        for (const std::string& v : bad_values(f)) {
            const std::string line = with(f.keyword, v);
            expect_refused(Good_Keywords, Good_Data + line + "\n", line);
        }
}

}  // namespace
