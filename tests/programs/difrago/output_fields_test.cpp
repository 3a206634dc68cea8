// The fixed fields of difrago's outputs (the .powder listing: 4f10.5 UVWX, f10.5 the
// wavelength and the background, 2f10.2 the sizes, 3f10.5 the range, f8.4 the box, 3i3 the
// super-cell; the pattern file's 3f10.4 range and 8f16.4 counts; the status line's f7.4
// wavelength and 2f7.1 sizes) against the job file's keywords: a value that fills a field or
// goes beyond it is read, as what it means allows, and the pattern is calculated with every
// figure of every file whole: no asterisks, no numbers run together, no Infinity.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "powder_job.h"
#include "support/console_files.h"
#include "support/cut_fields.h"
#include "winkit/winkit.h"

namespace {

using namespace difrago;

struct Boxes {
    std::vector<std::string> seen;
    Boxes() {
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            seen.push_back(b.text);
            return 1;
        });
    }
    ~Boxes() { winkit::Set_Message_Box_Responder(nullptr); }
};

const std::string Job_Lines[] = {"TITLE fields",           "Cell 3.9 3.9 3.9 90 90 90",
                                 "Spgr P m -3 m",          "JOBTYPE xrays",
                                 "LAMBDA 1.5406",          "UVWX 0.1 -0.1 0.2 0.01",
                                 "PATTERN 5 0.025 90",     "BACKGD 55",
                                 "SIZE_LG 1000 2000",      "Atom Sr Sr 0.5 0.5 0.5 0.44 1.0",
                                 "POWFILE job_powcalc.dat"};

// The job with the line of `key` replaced by `line` (line numbers as in Job_Lines).
std::string Job_With(const std::string& line) {
    const std::string key = line.substr(0, line.find(' '));
    std::string text;
    for (const std::string& l : Job_Lines) text += (l.rfind(key + " ", 0) == 0 ? line : l) + "\n";
    return text;
}

// A line with asterisks in a row that is no frame of the layout (asterisks and blanks alone).
std::string Line_With_Cut_Field(const std::string& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.find("**") != std::string::npos &&
            line.find_first_not_of("* \r") != std::string::npos)
            return line;
    return {};
}

TEST(Difrago_Output_Fields, ValuesBeyondTheFieldsAreReadAndWrittenWhole) {
    const struct {
        std::string line;
        int number;  // its line in the job
        bool refused;
    } cases[] = {
        {"PATTERN 10 1e5 90", 7, false},
        {"PATTERN 10 0.05 1e5", 7, true},
        {"PATTERN -10000 1 90", 7, false},
        {"PATTERN 5 0.05 9999.9", 7, false},
        {"LAMBDA 100", 5, false},
        {"LAMBDA 99.9999", 5, false},
        {"UVWX 0.1 -0.1 1e5 0.01", 6, false},
        {"UVWX 9999.9 -0.1 0.2 0.01", 6, false},
        {"BACKGD 1e5", 8, false},
        {"BACKGD 9999.9", 8, false},
        {"SIZE_LG 1e6 2000", 9, false},
        {"SIZE_LG 99999.9 2000", 9, false},
        {"SIZE_LG 1e4 2000", 9, false},
    };
    console_test::Scratch_Directory dir("fields.v1/job.d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        console_test::Write_File("job.qkf", Job_With(c.line));
        Boxes boxes;
        Powder_Job = Powder_Job_Record{};
        Set_Default_Job();
        Powder_Job.Code = "job";
        Powder_Job.Input_File = "job.qkf";
        Read_Job_File();
        if (c.refused) {
            EXPECT_NE(Powder_Job.Command_State, 0);
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_NE(boxes.seen[0].find("at most 1000000 points"), std::string::npos)
                << boxes.seen[0];
            EXPECT_NE(boxes.seen[0].find("job.qkf, line " + std::to_string(c.number)),
                      std::string::npos)
                << boxes.seen[0];
            continue;
        }
        ASSERT_EQ(Powder_Job.Command_State, 0) << (boxes.seen.empty() ? "" : boxes.seen[0]);
        ASSERT_TRUE(Calculate_Powder_Pattern()) << (boxes.seen.empty() ? "" : boxes.seen[0]);
        for (const char* file : {"job.powder", "job_powcalc.dat"}) {
            EXPECT_EQ(Line_With_Cut_Field(file), "") << file;
            EXPECT_EQ(cut_fields::Lines_Unsound(console_test::Read_File(file)),
                      std::vector<std::string>{})
                << file;
        }
    }
}

// At the other end, a wavelength that asks for more reflections of the cell (59.319 A^3:
// (4 pi / 3) 59.319 8 1.05 s^3 of them, s = sin 50 degrees / lambda) than a calculation takes,
// however large its sin(theta)/lambda limit, and a Biso whose factor
// exp(-B s^2) leaves the range of a real, are refused with their line; a wavelength of 0.3 A
// (some 35000 reflections) and a Biso of -5 (exp(-B s^2) = exp(32.6) at s = 2.55) are read.
TEST(Difrago_Output_Fields, TheSmallestValuesAreReadAndBeyondThemRefused) {
    const struct {
        std::string line;
        int number;
        const char* said;  // empty: read
    } cases[] = {
        {"LAMBDA 1e-30", 5, "reflections, more than the 2000000 a calculation takes"},
        {"LAMBDA 7e-5", 5, "reflections, more than the 2000000 a calculation takes"},
        {"LAMBDA 0.0001", 5, "reflections, more than the 2000000 a calculation takes"},
        {"LAMBDA 0.07", 5, "reflections, more than the 2000000 a calculation takes"},
        {"LAMBDA 0.3", 5, ""},
        {"Atom Sr Sr 0.5 0.5 0.5 -1e30 1.0", 10, "The Biso -1e+30 of atom Sr"},
        {"Atom Sr Sr 0.5 0.5 0.5 -20 1.0", 10, "The Biso -20 of atom Sr"},
        {"Atom Sr Sr 0.5 0.5 0.5 -5 1.0", 10, ""},
    };
    console_test::Scratch_Directory dir("fields.v1/small.d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = Job_With(c.line);
        // The Biso rows at the short wavelength, where s reaches 2.55.
        if (c.line.starts_with("Atom")) text.replace(text.find("LAMBDA 1.5406"), 13, "LAMBDA 0.3");
        console_test::Write_File("job.qkf", text);
        Boxes boxes;
        Powder_Job = Powder_Job_Record{};
        Set_Default_Job();
        Powder_Job.Code = "job";
        Powder_Job.Input_File = "job.qkf";
        Read_Job_File();
        if (*c.said != '\0') {
            EXPECT_NE(Powder_Job.Command_State, 0);
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_NE(boxes.seen[0].find(c.said), std::string::npos) << boxes.seen[0];
            EXPECT_NE(boxes.seen[0].find("(the file job.qkf, line "), std::string::npos)
                << boxes.seen[0];
            EXPECT_NE(boxes.seen[0].find("line " + std::to_string(c.number) + ": " + c.line),
                      std::string::npos)
                << boxes.seen[0];
            continue;
        }
        EXPECT_EQ(Powder_Job.Command_State, 0) << (boxes.seen.empty() ? "" : boxes.seen[0]);
    }
}

}  // namespace
