// The values the run's listing writes as they were given are read whatever the width of the
// listing's field for them (the listing writes them whole): a time-of-flight background origin of
// 116800 microseconds, the middle of a real pattern's range, is a value like any other. Only what
// has no meaning is refused, with the file and the line: a direction whose squared length single
// precision cannot hold. Flags and counts that no table can take are refused on their own line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "zid_field_rows.h"

namespace {

using namespace zid_rows;

// The garnet example with the word `word` (from 0) of the line beginning `start` written as
// `value`.
std::string With_Word(const std::string& start, std::size_t word, const std::string& value) {
    std::string text = Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    const std::size_t at = text.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    const std::size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end - at - 1);
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    EXPECT_LT(word, words.size()) << line;
    std::string out = " ";
    for (std::size_t k = 0; k < words.size(); ++k)
        out += (k == word ? value : words[k]) + (k + 1 < words.size() ? "  " : "");
    return text.replace(at + 1, end - at - 1, out);
}

int Line_Beginning(const std::string& text, const std::string& start) {
    const std::vector<std::string> lines = Split_Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n].starts_with(start)) return static_cast<int>(n + 1);
    return 0;
}

TEST(Listed_Values, EachIsReadWhateverTheWidthOfItsListingsField) {
    const std::string ncy = "  50  0.10";
    const std::string pr = "  0.000  0.000  1.000";
    struct Row {
        std::string what, line;  // the line's start in the garnet example
        std::size_t word;
        std::vector<std::string> taken, refused;
        std::string refusal = {};  // the start of the refusal's first line
    };
    const std::vector<Row> rows = {
        {"Lambda1", " 1.909000", 0, {"99.99999", "100", "1e30"}, {}},
        {"Lambda2", " 1.909000", 1, {"99.99999", "100", "1e30"}, {}},
        // A negative ratio asks for the second wavelength's own widths, which garnet has not.
        {"Ratio", " 1.909000", 2, {"999.9999", "1000", "1e30"}, {}},
        {"Bkpos", " 1.909000", 3, {"9999.999", "10000", "116800", "-1000", "1e30"}, {}},
        {"Wdt", " 1.909000", 4, {"99999.99", "-1e30", "100000", "1e30"}, {}},
        {"Cthm", " 1.909000", 5, {"999.9999", "-99.9999", "1000", "-100"}, {}},
        {"muR", " 1.909000", 6, {"999.9999", "-999.9999", "1000", "-1000"}, {}},
        {"AsyLim", " 1.909000", 7, {"9999.999", "-999.999", "10000", "-1000"}, {}},
        {"Rpolarz", " 1.909000", 8, {"999.9999", "1000", "-100"}, {}},
        {"2nd-muR", " 1.909000", 9, {"999.9999", "1000", "-100"}, {}},
        {"NCY", ncy, 0, {"9999", "10000", "2147483647"}, {}},
        {"Eps (below 0.001 it is 0.01)", ncy, 1, {"9999.9", "-1e30", "10000", "1e30"}, {}},
        {"R_at", ncy, 2, {"99.99", "-9.99", "100", "-10"}, {}},
        {"R_an", ncy, 3, {"99.99", "100"}, {}},
        {"R_pr", ncy, 4, {"99.99", "-10"}, {}},
        {"R_gl", ncy, 5, {"99.99", "1e4"}, {}},
        {"preferred orientation vector",
         pr,
         0,
         {"999.9999", "-99.9999", "1000", "-100", "1e19"},
         {"2e19", "-3.4e38"},
         " The preferred orientation vector of phase  1"},
        {"preferred orientation vector",
         pr,
         2,
         {"999.9999", "1e19"},
         {"3.4e38"},
         " The preferred orientation vector of phase  1"},
    };
    const std::string garnet = Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Job_Folder folder;
        folder.Add("garnet.raw", "");
        for (const std::string& v : r.taken) {
            SCOPED_TRACE(v);
            const Job_Folder::Reading read = folder.Read(With_Word(r.line, r.word, v));
            EXPECT_EQ(read.code, 0) << Joined_Lines(read);
        }
        for (const std::string& v : r.refused) {
            SCOPED_TRACE(v);
            const std::string text = With_Word(r.line, r.word, v);
            const Job_Folder::Reading read = folder.Read(text);
            EXPECT_EQ(read.code, 100) << Joined_Lines(read);
            if (read.code != 100) continue;
            EXPECT_EQ(read.lines.front().rfind(r.refusal, 0), 0u) << Joined_Lines(read);
            const int line = Line_Beginning(garnet, r.line);
            EXPECT_EQ(read.lines.back().rfind(
                          " => job.zid, line " + std::to_string(line) + ", while reading ", 0),
                      0u)
                << Joined_Lines(read);
        }
    }
}

// A pattern's flag is 1 (refined) or 0 (excluded); a count of a job record beyond its table in
// either sign, the most negative integer too, is refused naming the job record's line.
TEST(Listed_Values, FlagsAndCountsBeyondTheirTablesAreRefusedOnTheirLine) {
    const std::string garnet = Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    const std::string job = "   1   5   0   0   0   0   0   0   0   0   0   0   0   0";
    const struct {
        std::string from, to, first;
    } cases[] = {
        {"NPATT   1     1", "NPATT   1     2",
         " The flag of pattern#  1 on the NPATT line is 2: 1 refines the pattern, 0 excludes it"},
        {"NPATT   1     1", "NPATT   1     -2147483648",
         " The flag of pattern#  1 on the NPATT line is -2147483648: 1 refines the pattern, 0 "
         "excludes it"},
        {job, "   1   5   -2147483648   0   0   0   0   0   0   0   0   0   0   0",
         "         Number of backg. points/pattern:****"},
        {job, "   1   5   -278   0   0   0   0   0   0   0   0   0   0   0",
         "         Number of backg. points/pattern:-278"},
        {job, "   1   5   0   -1   0   0   0   0   0   0   0   0   0   0",
         "          Number of excl. regions/pattern:   -1"},
        {job, "   1   5   0   -2147483648   0   0   0   0   0   0   0   0   0   0",
         "          Number of excl. regions/pattern: ****"},
        {job, "   1   5   0   0   -2147483648   0   0   0   0   0   0   0   0   0",
         "    Number of additional scattering factors:****  -> Pattern#  1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Job_Folder folder;
        folder.Add("garnet.raw", "");
        const std::string text = Edited(garnet, c.from, c.to);
        const Job_Folder::Reading r = folder.Read(text);
        ASSERT_EQ(r.code, 100) << Joined_Lines(r);
        EXPECT_EQ(r.lines.front(), c.first) << Joined_Lines(r);
        EXPECT_EQ(
            r.lines.back().rfind(" => job.zid, line " + std::to_string(Line_Beginning(text, c.to)) +
                                     ", while reading ",
                                 0),
            0u)
            << Joined_Lines(r);
    }
}

}  // namespace
