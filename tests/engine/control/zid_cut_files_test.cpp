// Control files cut short at every line of the example jobs, and a bad number inside one: the
// reader's last message line names the file, where it stopped and the records it was reading.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/io/run_io.h"
#include "numerics/findfmt.h"
#include "zid_test_support.h"

namespace {

using zid_test::Reader_Messages;

std::vector<std::string> Example_Lines(const std::string& job) {
    std::ifstream in(std::string(EXAMPLES_DIR) + "/" + job + "/" + job + ".zid", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += lines[k];
    return text;
}

std::vector<std::string> Read_Job(const std::string& text) {
    zid_test::Control_File file(text);
    // The reader asks only that the data files exist.
    for (const char* data : {"garnet.raw", "FAP.XRA", "LaMnO3_50k.gsas"}) file.Add(data, "");
    zid_test::Message_Capture messages;
    engine::Read_ZID_File(std::nullopt);
    return quarnel::FindFMT_Error_Code == 0 ? std::vector<std::string>{} : Reader_Messages();
}

TEST(Read_ZID_File_Cut_Files, EveryCutNamesTheFileItsEndAndTheRecords) {
    for (const std::string job : {"garnet", "fap", "lamno3"}) {
        const auto lines = Example_Lines(job);
        ASSERT_GT(lines.size(), 50u) << job;
        // The records end at the plot record's comment line; what follows is optional.
        std::size_t last_required = 0;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].find("Pattern to plot") != std::string::npos) last_required = k;
        ASSERT_GT(last_required, 0u) << job;
        for (std::size_t cut = 1; cut < last_required; ++cut) {
            const auto messages = Read_Job(Joined(lines, cut));
            ASSERT_FALSE(messages.empty()) << job << " cut after line " << cut;
            const std::string expected =
                " => job.zid ends after line " + std::to_string(cut) + ", while reading ";
            const std::string& place = messages.back();
            EXPECT_EQ(place.substr(0, expected.size()), expected)
                << job << " " << cut << "\n"
                << ::testing::PrintToString(messages);
            EXPECT_GT(place.size(), expected.size() + 5) << job << " " << cut;
            for (const auto& m : messages)
                EXPECT_EQ(m.find("Non FATAL"), std::string::npos) << job << " " << cut << m;
        }
        EXPECT_TRUE(Read_Job(Joined(lines, lines.size())).empty()) << job;
    }
}

TEST(Read_ZID_File_Cut_Files, ABadNumberNamesItsLineAndSection) {
    auto lines = Example_Lines("garnet");
    // The cycle record (NCY Eps ...) follows its comment line.
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("!NCY", 0) != 0) ++at;
    ASSERT_LT(at + 1, lines.size());
    lines[at + 1] = " 5x  0.10  1.00  1.00  1.00  1.00\n";
    const auto messages = Read_Job(Joined(lines, lines.size()));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), " => job.zid, line " + std::to_string(at + 2) +
                                   ", while reading the cycle record (NCY Eps R_at ...)");

    // In a phase the phase is named, with its name once read.
    lines = Example_Lines("garnet");
    at = 0;
    while (at < lines.size() && lines[at].rfind("!Atom", 0) != 0) ++at;
    ASSERT_LT(at + 1, lines.size());
    lines[at + 1].replace(lines[at + 1].find('.'), 1, "#");
    const auto in_phase = Read_Job(Joined(lines, lines.size()));
    ASSERT_FALSE(in_phase.empty());
    EXPECT_NE(in_phase.back().find(", line " + std::to_string(at + 2) +
                                   ", while reading phase 1 (Y3(Fe,Al)5O12 garnet): the atom "
                                   "records"),
              std::string::npos)
        << in_phase.back();
}

}  // namespace

namespace {

TEST(Read_ZID_File_Data_Names, BlankNameAndANameThatDiffersFromTheCommandLine) {
    auto lines = Example_Lines("garnet");
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "garnet.raw\n") ++at;
    ASSERT_LT(at, lines.size());

    // A name left blank is refused where it stands: the next data line (the global output
    // flags, after their header) is not taken for it.
    auto blank = lines;
    blank[at] = "   \n";
    ASSERT_EQ(blank[at + 2], "   0   1   0   0   0   0\n");
    const auto messages = Read_Job(Joined(blank, blank.size()));
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], " The data file name of pattern#  1 is blank");
    EXPECT_EQ(messages.back(), " => job.zid, line " + std::to_string(at + 1) +
                                   ", while reading the data-file names");

    // The front end set another data file: the control file's is used, and the run says so.
    engine::Run_File_Names(1) = "other";
    engine::Data_File_Extensions(1) = ".dat";
    zid_test::Control_File file(Joined(lines, lines.size()));
    file.Add("garnet.raw", "");
    zid_test::Message_Capture captured;
    engine::Read_ZID_File(std::nullopt);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
    const auto shown = captured.lines();
    EXPECT_NE(std::find(shown.begin(), shown.end(),
                        " => The command line names the data file other.dat, the control file "
                        "garnet.raw: garnet.raw is used"),
              shown.end());
    EXPECT_EQ(engine::Run_File_Names(1), "garnet");
}

}  // namespace
