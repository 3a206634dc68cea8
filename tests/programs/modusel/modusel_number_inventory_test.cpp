// Every numeric field of modusel's satellite file in one table: the cell, the wavelength and
// tolerance (or dtt1 and tolerance), the number of solutions, the harmonic, the range and
// divisions of the k grid, and the list of positions with its count. Each damaged form of a
// number is refused with the file and the line, status 1, the result file of the run before
// left as it was; each valid form is read as its plain value. A tolerance that cannot be read
// takes its default, as the format designs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modusel.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using modusel::Input;

inv::Outcome Run_Modusel() {
    return inv::Console_Run([] { return modusel::Main_Propagation_Vector_Search({"job"}); });
}

inv::Program Job() {
    inv::Program p;
    p.job = {{"job.sat",
              "TITLE half along a\nCELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nNSOL 5\nHARMONIC 1\n"
              "K_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 4 4 4\nK_COMMENSURATE\n"
              "D*_LIST 3\n0.1\n0.2236\n0.3\n"}};
    p.run = Run_Modusel;
    return p;
}

std::vector<Field> Fields() {
    const std::vector<std::string> tolerance_words = {"1e",      "1e-", "-",        ".",
                                                      "0x10",    "+-1", "0.1.5",    "1..5",
                                                      "1.5(3)x", "abc", "1.234(5)", ".5(12)"};
    const std::vector<Field> fields = {
        {"job.sat",
         "CELL {} 5 5 90 90 90",
         "5",
         inv::Plain,
         [] { return Input.Cell[0]; },
         [](double v) { return v > 0; },
         {{"5.", 5.0, false}, {"5.5E0", 5.5, false}, {"-.5", -0.5, false}, {"+5", 5.0, false}}},
        {"job.sat",
         "CELL 5 5 5 90 90 {}",
         "90",
         inv::Plain,
         [] { return Input.Cell[5]; },
         nullptr,
         {{"90.", 90.0, false}, {"9.E1", 90.0, false}, {"+90", 90.0, false}}},
        {"job.sat", "CWTOL {} 0.2", "1.5406", inv::Plain, [] { return Input.Lambda; },
         [](double v) { return v > 0; }},
        // A tolerance that is no number takes the default of 0.3 degrees.
        {"job.sat",
         "CWTOL 1.5406 {}",
         "0.2",
         inv::Plain,
         [] { return Input.Tolerance; },
         [](double v) { return v > 0; },
         {},
         tolerance_words},
        {"job.sat", "NSOL {}", "5", inv::Integer},
        {"job.sat", "HARMONIC {}", "1", inv::Integer},
        {"job.sat", "K_RANGE 0 0.5 0 0.5 0 {}", "0.5", inv::Plain, [] { return Input.K_Range[5]; }},
        {"job.sat", "K_DIV 4 4 {}", "4", inv::Integer},
        {"job.sat", "D*_LIST {}", "3", inv::Integer},
        {"job.sat",
         "{}",
         "0.2236",
         inv::Plain,
         [] { return Input.Value[1]; },
         [](double v) { return v > 0; },
         {{".2236", 0.2236, false}, {"2.236E-1", 0.2236, false}, {"0.22360", 0.2236, false}}},
    };
    return fields;
}

TEST(Modusel_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Check_Inventory(Job(), Fields());
}

// A job of the grid search in one mode with one list, every number of its file a field.
inv::Program Search_Job(const std::string& mode, const std::string& list) {
    inv::Program p = Job();
    p.job["job.sat"] = "TITLE extremes\nCELL 5 6 7 90 95 90\n" + mode +
                       "\nNSOL 5\nHARMONIC 1\nK_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 4 4 4\n" + list;
    return p;
}

std::vector<Field> Search_Fields(const std::string& mode, const std::string& list) {
    std::vector<Field> fields;
    const auto every = [&](const std::string& line, bool integer) {
        // Each number of the line in turn.
        std::vector<std::string> words;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        for (std::size_t k = 1; k < words.size(); ++k) {
            std::string text = words[0];
            for (std::size_t j = 1; j < words.size(); ++j) text += " " + (j == k ? "{}" : words[j]);
            fields.push_back({"job.sat", text, words[k], integer ? inv::Integer : inv::Plain});
        }
    };
    every("CELL 5 6 7 90 95 90", false);
    every(mode, false);
    fields.push_back({"job.sat",
                      "NSOL {}",
                      "5",
                      inv::Integer,
                      [] { return Input.NSOL; },
                      nullptr,
                      {},
                      {},
                      {{"1", "6000"}, {"0", "6001"}}});
    fields.push_back({"job.sat",
                      "HARMONIC {}",
                      "1",
                      inv::Integer,
                      [] { return Input.Harmonic; }});
    every("K_RANGE 0 0.5 0 0.5 0 0.5", false);
    every("K_DIV 4 4 4", true);
    const std::size_t newline = list.find('\n');
    const std::string head = list.substr(0, newline);
    fields.push_back({"job.sat",
                      head.substr(0, head.find(' ')) + " {}",
                      head.substr(head.find(' ') + 1),
                      inv::Integer,
                      [] { return Input.N; },
                      nullptr,
                      {},
                      {},
                      {{"3"}, {"0", "81"}}});
    for (std::size_t at = newline + 1; at < list.size();) {
        const std::size_t end = list.find('\n', at);
        fields.push_back({"job.sat", "{}", list.substr(at, end - at), inv::Plain});
        at = end + 1;
    }
    return fields;
}

// Every number of the file at the largest and smallest values its reader takes and just
// beyond, in each mode with each kind of list: a run that ends well writes every field whole,
// where d* 1e-30 wrote the expected R-factor as asterisks and HARMONIC 2147483647 its order and
// harmonic vector.
TEST(Modusel_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    inv::Check_Extremes(Job(), Fields());
    const std::vector<std::pair<std::string, std::string>> jobs = {
        {"CWTOL 1.5406 0.2", "D*_LIST 3\n0.1\n0.2236\n0.3\n"},
        {"CWTOL 1.5406 0.2", "2THETA_LIST 3\n10.5\n21.3\n30.2\n"},
        {"CWTOL 1.5406 0.2", "Q_LIST 3\n0.63\n1.4\n1.9\n"},
        {"CWTOL 1.5406 0.2", "D_LIST 3\n10\n4.5\n3.3\n"},
        {"TOFTOL 6000 20", "TOF_LIST 3\n60000\n30000\n20000\n"},
        {"TOFTOL 6000 20", "D*_LIST 3\n0.1\n0.2236\n0.3\n"},
    };
    for (const auto& [mode, list] : jobs) {
        SCOPED_TRACE(mode + " with " + list.substr(0, list.find('\n')));
        inv::Check_Extremes(Search_Job(mode, list), Search_Fields(mode, list));
    }
}

// A line of 2048 characters is read whole and a longer one refused with its line, where a
// reader that cut it would take the numbers before the cut.
TEST(Modusel_Number_Inventory, ALineBeyondTheLimitIsRefusedWithItsLine) {
    const std::vector<Field> fields = Fields();
    inv::Check_Line_Limit(Job(), {fields[1], fields[3], fields.back()}, 2048,
                          "longer than 2048 characters");
}

// A tab between the words of a line reads as the blank it stands for (CWTOL<tab>1.5406<tab>0.2
// took the default wavelength and tolerance), in every line of the file.
TEST(Modusel_Number_Inventory, ATabReadsAsTheBlankItStandsFor) {
    inv::Program p = Job();
    p.job["job.sat"] =
        "TITLE half along a\nSPGR P\nCELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nNSOL 5\n"
        "HARMONIC 1\nK_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 4 4 4\nSHORT-OUTPUT\n"
        "D*_LIST 3\n0.1\n0.2236\n0.3\n";
    tab_words::Check_Tabs(p, {"job.sat"});
}

// The job of the tab test, whose every keyword stands in a line of its own.
inv::Program Every_Keyword_Job() {
    inv::Program p = Job();
    p.job["job.sat"] =
        "TITLE half along a\nSPGR P\nCELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nNSOL 5\n"
        "HARMONIC 1\nK_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 4 4 4\nSHORT-OUTPUT\nK_COMMENSURATE\n"
        "D*_LIST 3\n0.1\n0.2236\n0.3\n";
    return p;
}

// A no-break space, a form feed or a vertical tab between the words of a line reads as the
// blank it stands for (K_COMMENSURATE followed by a no-break space was no keyword, and the
// incommensurate search ran), in every line of the file.
TEST(Modusel_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Every_Keyword_Job(), {"job.sat"});
}

TEST(Modusel_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Every_Keyword_Job(), {"job.sat"});
}

// A misspelt keyword, a line the format passes by, is named on the console and in the result
// file with its line and word: K_COMENSURATE left the incommensurate search in force without a
// word.
TEST(Modusel_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    tab_words::Check_Misspelt_Keywords(Every_Keyword_Job(), {"job.sat"}, {.listing = "job.kup"});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Modusel_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(Every_Keyword_Job(), {"job.sat"});
}

// What the format designs: a CWTOL tolerance that cannot be read takes 0.3 degrees.
TEST(Modusel_Number_Inventory, AnUnreadableToleranceTakesItsDefault) {
    failed_runs::Dotted_Folder folder;
    console_test::Write_File("job.sat",
                             "CELL 5 5 5 90 90 90\nCWTOL 1.5406 abc\nK_COMMENSURATE\n"
                             "D*_LIST 3\n0.1\n0.2236\n0.3\n");
    ASSERT_EQ(Run_Modusel().status, 0);
    EXPECT_EQ(Input.Tolerance, 0.3f);
}

}  // namespace
