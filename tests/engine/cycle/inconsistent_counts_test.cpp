// Counts in the control file or the data that contradict each other stop the run before its
// first cycle, with the file, the line and the numbers, instead of refining a model the user
// did not write and reporting its convergence.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// Reads in binary so that the line ends arrive untranslated. A file that cannot be opened gives an
// empty string here, not an error.
std::string Example(const std::string& name) {
    std::ifstream in(fs::path(EXAMPLES_DIR) / "garnet" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines_Of(const std::string& text) {
    return console_test::Console_Capture::split_lines(text);
}

// Every line gets a newline, the last one too, so the text does not depend on how the example file
// ended.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// 1-based number of the first line that begins with `start`, 0 when none does.
int Line_Of(const std::vector<std::string>& lines, const std::string& start) {
    // rfind with position 0 compares only at the beginning of the line, so a marker further along
    // a line does not count.
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind(start, 0) == 0) return static_cast<int>(k) + 1;
    return 0;
}

// One contradiction: `edit` puts it into copies of the example's lines, `expected` lists what the
// run must then print. Edits of the control file replace text within lines and never add or remove
// one, so line numbers taken from the unedited file hold for the edited one.
struct Case {
    // Appended to the failure messages, since all cases share one test body.
    const char* what;
    // Edits the control file's and the data file's lines.
    std::function<void(std::vector<std::string>& zid, std::vector<std::string>& raw)> edit;
    // Texts the console must show, built from the unedited files' line numbers.
    std::function<std::vector<std::string>(const std::vector<std::string>& zid,
                                           const std::vector<std::string>& raw)>
        expected;
};

// The refined-parameter count stands alone on the line of its comment.
void Set_Count(std::vector<std::string>& zid, const char* count) {
    // A failed ASSERT returns from this helper only; the test itself goes on. The counts passed in
    // are 8 characters wide, like the text they replace, so the comment keeps its column.
    const int at = Line_Of(zid, "      23    !Number of refined parameters");
    ASSERT_GT(at, 0);
    zid[at - 1] = std::string(count) + "    !Number of refined parameters";
}

// Finds the line by its original count of 23, so it needs the unedited lines: after Set_Count the
// search would return 0.
int Count_Line(const std::vector<std::string>& zid) {
    return Line_Of(zid, "      23    !Number of refined parameters");
}

std::string Line_Field(int line) {
    std::string n = std::to_string(line);
    return " => Please check your input file at line:" + std::string(7 - n.size(), ' ') + n + " !";
}

TEST(Inconsistent_Counts, StopBeforeAnyCycleWithFileLineAndNumbers) {
    // Line_Of counts from 1 and the vectors from 0, so in the edits `zid[at]` is the line after
    // the marker and `zid[at - 1]` the marker's own line. In the expected texts the line after the
    // marker is therefore Line_Of + 1.
    const std::vector<Case> cases = {
        {"negative count", [](auto& zid, auto&) { Set_Count(zid, "      -3"); },
         [](const auto& zid, const auto&) {
             return std::vector<std::string>{"Number of refined parameters:      -3",
                                             Line_Field(Count_Line(zid))};
         }},
        {"count below the codes", [](auto& zid, auto&) { Set_Count(zid, "       5"); },
         [](const auto& zid, const auto&) {
             return std::vector<std::string>{
                 "Refinement codes number parameters up to 23, but the number of refined "
                 "parameters is 5",
                 "in the control file g.zid, line " + std::to_string(Count_Line(zid))};
         }},
        {"count beyond MaxPARAM", [](auto& zid, auto&) { Set_Count(zid, "  100000"); },
         [](const auto& zid, const auto&) {
             return std::vector<std::string>{
                 "Number of refined parameters:  100000  Maximum number of refinable "
                 "parameters (MaxPARAM):   500",
                 Line_Field(Count_Line(zid))};
         }},
        {"count above the codes", [](auto& zid, auto&) { Set_Count(zid, "      30"); },
         [](const auto& zid, const auto&) {
             // The codes number the parameters up to 23, so a count of 30 leaves 24 to 30 without
             // a code: 7 numbers, the first 24.
             return std::vector<std::string>{
                 "7 of the parameter numbers 1 to 30 carry no code (the first: 24)",
                 "in the control file g.zid, line " + std::to_string(Count_Line(zid))};
         }},
        {"negative cycles",
         [](auto& zid, auto&) {
             const int at = Line_Of(zid, "!NCY");
             // Only the first four characters change; the other values on the line stay as they
             // were.
             zid[at] = "  -5" + zid[at].substr(4);
         },
         [](const auto& zid, const auto&) {
             return std::vector<std::string>{"Number of cycles (NCY):      -5",
                                             Line_Field(Line_Of(zid, "!NCY") + 1)};
         }},
        {"code beyond MaxPARAM",
         [](auto& zid, auto&) {
             const int at = Line_Of(zid, "!  Zero");
             // Old and new text are both 8 characters, so the fields behind them do not shift. If
             // the old text were missing, replace would throw out_of_range instead of running an
             // unedited file.
             zid[at].replace(zid[at].find("   11.00"), 8, " 6011.00");
         },
         // Refused where it is read, on the codes' own line.
         [](const auto& zid, const auto&) {
             return std::vector<std::string>{
                 "Error in a code: 6011", "The maximum number of parameters is: 500",
                 "g.zid, line " + std::to_string(Line_Of(zid, "!  Zero") + 1) + ", while reading"};
         }},
        {"atom code beyond MaxPARAM",
         [](auto& zid, auto&) {
             // The codes line of Fe2: its occupancy's code 161.00 becomes 8161.00.
             const int at = Line_Of(zid, "Fe2    FE");
             zid[at].replace(zid[at].find("  161.00"), 8, " 8161.00");
         },
         [](const auto& zid, const auto&) {
             return std::vector<std::string>{
                 "Error in a code: 8161",
                 "g.zid, line " + std::to_string(Line_Of(zid, "Fe2    FE") + 1) + ", while reading"};
         }},
        {"two atoms with one label",
         [](auto& zid, auto&) { zid[Line_Of(zid, "Al3    AL") - 1].replace(0, 6, "Fe2   "); },
         [](const auto& zid, const auto&) {
             // The clash shows only once the second of the two atoms is read, so the line named is
             // that of the former Al3, looked up under its old label.
             return std::vector<std::string>{
                 "Atoms   2 and   3 of phase  1 have the same label: Fe2",
                 "g.zid, line " + std::to_string(Line_Of(zid, "Al3    AL")) +
                     ", while reading phase 1"};
         }},
        {"no variance",
         [](auto&, auto& raw) {
             // The same points with their standard deviations, all zero.
             const int at = Line_Of(raw, "BANK");
             // Keeps the lines up to and including the BANK line, as `at` counts from 1, and drops
             // the original data records.
             raw.resize(at);
             raw[at - 1] = "BANK 1 2679 536 CONST 2400 5 0 0 ESD";
             // Five points to a record: 535 full records hold 2675 points and the last one the
             // remaining 4, which is why the inner loop also stops at 2679. Each point is a count
             // and its deviation, 8 columns apiece.
             for (int record = 0; record < 536; ++record) {
                 std::string line;
                 for (int g = 0; g < 5 && 5 * record + g < 2679; ++g) line += "     150       0";
                 raw.push_back(line);
             }
         },
         [](const auto&, const auto&) {
             return std::vector<std::string>{
                 "All 2679 points of pattern 1 (data file garnet.raw) have zero counts or zero "
                 "variance"};
         }},
    };
    const auto zid_lines = Lines_Of(Example("garnet.zid"));
    const auto raw_lines = Lines_Of(Example("garnet.raw"));
    for (const Case& c : cases) {
        // Built anew in each pass, so neither console text nor files of one case carry over into
        // the next.
        console_test::Console_Capture console;
        console_test::Scratch_Directory scratch;
        // Copies, because `edit` changes its arguments and the unedited lines are needed again for
        // `expected` and for the next case.
        auto zid = zid_lines;
        auto raw = raw_lines;
        c.edit(zid, raw);
        console_test::Write_File("g.zid", Joined(zid));
        console_test::Write_File("garnet.raw", Joined(raw));
        // Index 0 names the control file and index 1 the data file of pattern 1. The names differ,
        // so a message shows which of the two files it means.
        Run_File_Names(0) = "g";
        Run_File_Names(1) = "garnet";
        Data_File_Extensions(1) = ".raw";
        // This flag is global and outlives a run, so it is reset before each one.
        Engine_Error = false;
        // Another exception type, or a normal return, fails the case. EXPECT lets the checks below
        // still run and show the console text.
        EXPECT_THROW(Run_Job(0), Run_Stop) << c.what;
        const std::string text = console.text();
        for (const auto& e : c.expected(zid_lines, raw_lines))
            EXPECT_NE(text.find(e), std::string::npos) << c.what << ": " << e << "\n" << text;
        // The stop has to come before the first cycle; a refusal after some refinement would leave
        // this heading in the output.
        EXPECT_EQ(text.find("CYCLE:"), std::string::npos) << c.what;
        // Compared with the edited lines: a stopped run must leave the user's control file as it
        // was, contradiction included.
        EXPECT_EQ(console_test::Read_File("g.zid"), Joined(zid)) << c.what;
    }
}

}  // namespace
