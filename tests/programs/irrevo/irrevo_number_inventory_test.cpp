// Every numeric field of irrevo's input in one table: the propagation vector, the atom lines, the
// SUBL blocks (their count and positions) and a LITTLE_GROUP block (its head, its operators'
// translations and the matrices of its irreps). Each damaged form of a number is refused with
// the file and the line, status 1, the report and block file of the run before left as they
// were; each valid form is read as its plain value; a number written across a "/" is refused in
// each, and a tab parts the words of every line as a blank.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "irrevo.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

inv::Outcome Run_Irrevo() {
    return inv::Console_Run([] { return irrevo::Run_Irrevo({"job"}); });
}

inv::Program Job(const std::string& smb) {
    inv::Program p;
    p.job = {{"job.smb", smb}};
    p.run = Run_Irrevo;
    return p;
}

// A job of a site from an ATOM line and one from a SUBL block, and its numeric fields.
inv::Program Site_Job() {
    return Job(
        "SPGR P -1\nKVEC 0.5 0 0 X\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n"
        "SUBL Co 1\nAt 0.5 0.5 0.5\n");
}

std::vector<Field> Site_Fields() {
    const std::vector<number_forms::Valid> fraction = {
        {".5", 0.5, false}, {"5.E-1", 0.5, false}, {"-.5", -0.5, false}, {"0.25", 0.25, false}};
    return {{"job.smb", "KVEC {} 0 0 X", "0.5", inv::Plain, nullptr, nullptr, fraction},
            {"job.smb", "KVEC 0.5 {} 0 X", "0", inv::Plain, nullptr, nullptr, fraction},
            {"job.smb", "ATOM Fe Fe {} 0.2 0.3", "0.1", inv::Plain},
            {"job.smb", "KVEC 0.5 0 {} X", "0", inv::Plain, nullptr, nullptr, fraction},
            {"job.smb", "ATOM Fe Fe 0.1 {} 0.3", "0.2", inv::Plain},
            {"job.smb", "ATOM Fe Fe 0.1 0.2 {}", "0.3", inv::Plain},
            {"job.smb", "SUBL Co {}", "1", inv::Integer},
            // The positions of a site are images of one another.
            {"job.smb",
             "At {} 0.5 0.5",
             "0.5",
             inv::Plain,
             nullptr,
             nullptr,
             {{".5", 0.5, false}, {"5.E-1", 0.5, false}, {"0.50", 0.5, false}}},
            {"job.smb",
             "At 0.5 0.5 {}",
             "0.5",
             inv::Plain,
             nullptr,
             nullptr,
             {{".5", 0.5, false}, {"5.E-1", 0.5, false}, {"0.50", 0.5, false}}}};
}

// A little group given by the user: one operator, one irrep of dimension 1.
inv::Program Block_Job() {
    return Job(
        "SPGR P -1\nLITTLE_GROUP 1 1 1\nSG_SYMM: x,y,z\nIRREPR#1  1\nKVEC 0 0 0 GM\n"
        "ATOM Fe Fe 0.1 0.2 0.3\n");
}

std::vector<Field> Block_Fields() {
    return {{"job.smb", "LITTLE_GROUP {} 1 1", "1", inv::Integer},
            {"job.smb", "LITTLE_GROUP 1 {} 1", "1", inv::Integer},
            {"job.smb", "LITTLE_GROUP 1 1 {}", "1", inv::Integer},
            {"job.smb",
             "IRREPR#1  {}",
             "1",
             inv::Plain,
             nullptr,
             nullptr,
             {{"1.", 1.0, false}, {"1.E0", 1.0, false}, {"+1", 1.0, false}}}};
}

// A block whose irrep has a phase line: its amplitude 1 and its phase 0 (turns) for the one
// operator.
inv::Program Phase_Job() {
    return Job(
        "SPGR P -1\nLITTLE_GROUP 1 1 -1\nSG_SYMM: x,y,z\nIRREPR#1  1\nIRREPR#1  0\n"
        "KVEC 0 0 0 GM\nATOM Fe Fe 0.1 0.2 0.3\n");
}

std::vector<Field> Phase_Fields() {
    return {{"job.smb", "IRREPR#1  {}", "0", inv::Plain}};
}

TEST(Irrevo_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Check_Inventory(Site_Job(), Site_Fields());
    inv::Check_Inventory(Block_Job(), Block_Fields());
    inv::Check_Inventory(Phase_Job(), Phase_Fields());
}

// Every number of every line of the three jobs, the fields of the tables above and the others
// with the extremes of single precision: a run of status 0 leaves every output whole, a value
// beyond is refused with its line.
TEST(Irrevo_Number_Inventory, EveryNumberOfEveryLineAtItsExtremesEndsWellOrIsRefused) {
    const std::vector<std::pair<inv::Program, std::vector<Field>>> jobs = {
        {Site_Job(), Site_Fields()}, {Block_Job(), Block_Fields()}, {Phase_Job(), Phase_Fields()}};
    for (const auto& [p, fields] : jobs)
        inv::Check_Extremes(p, inv::Every_Number(p, "job.smb", inv::Plain, fields));
}

// A number written across a "/": the run time's reader takes what stands before it and ends the
// values there (KVEC 1/2 0 0 read as k = (1, 0, 0), SUBL Co 1/2 as one position). In every
// numeric field it is refused with the file and the line, status 1, no output changed.
TEST(Irrevo_Number_Inventory, ANumberAcrossASlashIsRefusedInEveryField) {
    const std::pair<inv::Program, std::vector<Field>> jobs[] = {{Site_Job(), Site_Fields()},
                                                                {Block_Job(), Block_Fields()}};
    for (const auto& [p, fields] : jobs) {
        failed_runs::Dotted_Folder folder;
        inv::Write_Job(p);
        ASSERT_EQ(p.run().status, 0);
        for (const Field& f : fields)
            for (const char* form : {"1/2x", "1/2", "0.5/3"}) inv::Expect_Refused(p, f, form);
    }
}

// A tab where a blank parts the words, on every line of both jobs: the run gives what the line
// gives with blanks.
TEST(Irrevo_Number_Inventory, ATabPartsTheWordsOfEveryLineAsABlankDoes) {
    tab_words::Check_Tabs(Site_Job(), {"job.smb"});
    tab_words::Check_Tabs(Block_Job(), {"job.smb"});
}

// So do a no-break space, a form feed and a vertical tab (ATOM and a no-break space lost the
// site), and a NUL or a carriage return within a line is refused with the line.
TEST(Irrevo_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Site_Job(), {"job.smb"});
    tab_words::Check_Separators(Block_Job(), {"job.smb"});
}

TEST(Irrevo_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Site_Job(), {"job.smb"});
    tab_words::Check_Line_Faults(Block_Job(), {"job.smb"});
}

// A misspelt keyword is named on the console and in the report with its line; the lines of a
// block (an operator, a matrix, a position), which the block reads from their columns after the
// first word, hold none.
TEST(Irrevo_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    const tab_words::Line_Options options{
        .listing = "job.zbk", .keyword_line = [](const std::string&, int, const std::string& l) {
            return !l.starts_with("At ") && !l.starts_with("SG_SYMM") && !l.starts_with("IRREPR");
        }};
    tab_words::Check_Misspelt_Keywords(Site_Job(), {"job.smb"}, options);
    tab_words::Check_Misspelt_Keywords(Block_Job(), {"job.smb"}, options);
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Irrevo_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    const tab_words::Line_Options options{
        .keyword_line = [](const std::string&, int, const std::string& l) {
            return !l.starts_with("At ") && !l.starts_with("SG_SYMM") && !l.starts_with("IRREPR");
        }};
    tab_words::Check_Keyword_Ends(Site_Job(), {"job.smb"}, options);
    tab_words::Check_Keyword_Ends(Block_Job(), {"job.smb"}, options);
}

}  // namespace
