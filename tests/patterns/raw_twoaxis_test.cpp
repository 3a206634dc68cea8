// A raw two-axis scan read whole: every step is its angle, the counts of each cell and at most
// one value more, each a number of the grammar, or the file is refused with the line; the
// wavelength of line 2 likewise. Where a step could not be read, the counts of the step before
// would stand in for it as if measured there, so nothing of such a file is taken.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patterns/diffraction_patterns.h"
#include "support/scratch_files.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// The twelve heading lines of a scan of two cells (efficiencies 1 and 2, no shifts), then the
// steps.
std::string Scan(const std::string& wavelength, const std::vector<std::string>& steps,
                 const std::string& efficiencies = "1 2", const std::string& shifts = "0 0") {
    std::string text =
        "title\nwavelength: " + wavelength + "\nl3\n" + efficiencies + "\n" + shifts + "\n";
    for (int k = 6; k <= 12; ++k) text += "l" + std::to_string(k) + "\n";
    for (const std::string& s : steps) text += s + "\n";
    return text;
}

struct Read_Scan {
    std::vector<Diffraction_Pattern> cells;
    std::string error;  // empty when read
};

Read_Scan Read(const std::string& text) {
    const fs::path path = test_support::Scratch_Path("raw twoaxis") / "scan.5k9";
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    Read_Scan r;
    Read_Raw_TwoAxis_Scan(path.string(), 2, true, r.cells);
    if (DiffPattern_Error) r.error = DiffPattern_Error_Text;
    fs::remove(path);
    return r;
}

// The file is named by its name alone: the message keeps its room for the line's text.
std::string Place() {
    return "scan.5k9";
}

TEST(Raw_TwoAxis_Scan, EveryStepIsReadWholeOrTheFileIsRefusedWithItsLine) {
    struct Case {
        std::string step;     // the second step, on line 14
        std::string refused;  // the word at fault, or "count", or nothing
    };
    const std::vector<Case> cases = {
        {"0x10 300 200", "0x10"},
        {"7e 8 9", "7e"},
        {"junk 1 2", "junk"},
        {"11 nan 200", "nan"},
        {"11 1e400 200", "1e400"},
        {"11 300 200 junk", "junk"},
        {"11 300 ,, 200", ","},
        // A decimal comma where blanks separate the values: as a separator it would make up the
        // count with other numbers.
        {"12,5 400", "12,5"},
        {"11 300", "count"},
        {"11 300 200 5 6", "count"},
        // Read whole: blanks, tabs and commas between the values, one value more, a repeat.
        {"11 300 200", ""},
        {"11\t300\t200\r", ""},
        {"11,300,200", ""},
        {"11, 300, 200", ""},
        {"11 300 200 7", ""},
        {"11 2*250", ""},
        {"1.1E1 3.E2 +200", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const Read_Scan r = Read(Scan("1.5406", {"10 100 50", c.step, "", "12 120 60"}));
        std::string line = c.step;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (c.refused.empty()) {
            ASSERT_EQ(r.error, "");
            ASSERT_EQ(r.cells.size(), 2u);
            // The blank line is no step; cell 2's counts are divided by its efficiency 2.
            ASSERT_EQ(r.cells[0].npts, 3);
            EXPECT_FLOAT_EQ(r.cells[0].x(2), 11.0f);
            const float second = c.step == "11 2*250" ? 250.0f : 200.0f;
            const float first = c.step == "11 2*250" ? 250.0f : 300.0f;
            EXPECT_FLOAT_EQ(r.cells[0].y(2), first);
            EXPECT_FLOAT_EQ(r.cells[1].y(2), second / 2);
            EXPECT_FLOAT_EQ(r.cells[1].y(3), 30.0f);
        } else if (c.refused == "count") {
            const int n = c.step == "11 300" ? 2 : 5;
            EXPECT_EQ(r.error, "Line 14 of " + Place() + " holds " + std::to_string(n) +
                                   " numbers; a step holds the angle, 2 counts and at most one "
                                   "more: " +
                                   line);
            EXPECT_TRUE(r.cells.empty());
        } else {
            const bool finite = c.refused == "nan" || c.refused == "1e400";
            EXPECT_EQ(r.error, std::string(finite ? "The number " : "The word ") + c.refused +
                                   " in line 14 of " + Place() +
                                   (finite ? " is not finite: " : " is not a number: ") + line);
            EXPECT_TRUE(r.cells.empty());
        }
    }
}

TEST(Raw_TwoAxis_Scan, TheWavelengthIsANumberOfTheGrammar) {
    for (const std::string wavelength : {"0x10", "1,5", "nan", "abc", "1.5e"}) {
        SCOPED_TRACE(wavelength);
        const Read_Scan r = Read(Scan(wavelength, {"10 100 50"}));
        EXPECT_EQ(r.error, "ERROR: Reading line #2: wavelength");
        EXPECT_TRUE(r.cells.empty());
    }
    // What follows the wavelength after a blank is no part of it.
    const Read_Scan r = Read(Scan("2.52 A", {"10 100 50"}));
    ASSERT_EQ(r.error, "");
    EXPECT_FLOAT_EQ(r.cells[0].wavelengths(1), 2.52f);
}

// The cells' efficiencies (line 4) and shifts (line 5): a line of text holds none, and the scan
// goes without them (efficiencies 1, shifts 0); a line whose numbers are damaged is refused with
// the word and the line, where the other cells' values would have been dropped unseen and the
// counts left uncorrected.
TEST(Raw_TwoAxis_Scan, DamagedEfficienciesOrShiftsAreRefusedWithTheirLine) {
    struct Case {
        std::string efficiencies, shifts;
        std::string refused;  // the word at fault and its line, or nothing
        float y1, x1;         // the first cell's first count and angle where read
    };
    const std::vector<Case> cases = {
        {"1 2", "0 0", "", 100.0f, 10.0f},
        {"2 4", "0.5 0", "", 50.0f, 9.5f},
        {"no efficiencies", "no shifts", "", 100.0f, 10.0f},
        {"1.0 0x10", "0 0", "The word 0x10 in line 4", 0, 0},
        {"1.0 1e", "0 0", "The word 1e in line 4", 0, 0},
        {"nan 2", "0 0", "line 4", 0, 0},
        {"1 2", "0.5 junk", "The word junk in line 5", 0, 0},
        {"1 2", "1+5 0", "The word 1+5 in line 5", 0, 0},
        // A tiny efficiency gives a count no number holds: the step's line is named with the
        // heading's.
        {"1e-38 2", "0 0",
         "Line 13 of scan.5k9: cell 1 of the step, less its shift of line 5 and divided by its "
         "efficiency of line 4, is no finite number: 10 100 50",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.efficiencies + " / " + c.shifts);
        const Read_Scan r = Read(Scan("2.52", {"10 100 50"}, c.efficiencies, c.shifts));
        if (!c.refused.empty()) {
            EXPECT_NE(r.error.find(c.refused), std::string::npos) << r.error;
            EXPECT_NE(r.error.find(Place()), std::string::npos) << r.error;
            EXPECT_TRUE(r.cells.empty());
            continue;
        }
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.cells.size(), 2u);
        EXPECT_FLOAT_EQ(r.cells[0].y(1), c.y1);
        EXPECT_FLOAT_EQ(r.cells[0].x(1), c.x1);
    }
}

}  // namespace
}  // namespace quarnel
