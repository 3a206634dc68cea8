// Every numeric field of the indexing input file, in one table: the instrument and wavelength
// lines of the workbench's head, the value lines L2 to L5 and the observation lines. Each
// damaged form of a number is refused with the file and the line, status 1, every output of
// the run before left as it was; each valid form is read as its plain value. The file is free
// format: a comma separates values (so "1,5" is two), and a line that holds more values than
// its statement takes is refused, where the decimal comma shows.
#include "support/number_inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ganterix.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

inv::Outcome Run_Ganterix() {
    ::testing::internal::CaptureStdout();
    inv::Outcome o;
    o.status = ganterix::Main_Dichotomy_Indexing({"job.gnx"});
    o.said = ::testing::internal::GetCapturedStdout();
    return o;
}

// A silicon-like job of the workbench's form: ten lines of a cubic cell of 5.43 A, searched in
// the cubic system alone.
const std::string Job_Text =
    "# silicon-like lines\n! DATA FILE: job.dat\n! INSTRM: 0\n"
    "! WAVE: 1.540560 1.544390 0.5\nDiamond-type cubic cell\n"
    "8 2 1 0 0 0 0 0\n0 0 0 0 1000 0 0\n1.540598 0 0 0\n0.03 5.0 0 0.0 1\n"
    "28.448\n47.299\n56.128\n69.139\n76.378\n88.041\n94.954\n106.716\n114.095\n127.558\n";

inv::Program Job() {
    inv::Program p;
    p.job = {{"job.gnx", Job_Text}, {"ganterix04.ini", "create_ZID_input_file=n\n"}};
    p.run = Run_Ganterix;
    // The program's two words for a line: the file error's and its rules'. The "#" lines at
    // the top of the file are not counted (the instrument line is line 2).
    p.names = [](const std::string& said, const std::string&, int line) {
        const std::string n = std::to_string(line - 1);
        return said.find("job.gnx FILE AT LINE " + std::string(line - 1 < 10 ? " " : "") + n) !=
                   std::string::npos ||
               said.find("line " + n + " of the job.gnx file") != std::string::npos;
    };
    return p;
}

TEST(Ganterix_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    using ganterix::job;
    // A wavelength or a tolerance of at most 1e-5 takes its default (1.540598 A, 0.03 degrees at
    // that wavelength): a negative one too.
    const std::vector<number_forms::Valid> wave = {
        {"1.", 1.0, false}, {"1.5406E0", 1.5406, false}, {".7093", 0.7093, false}};
    const std::vector<number_forms::Valid> angle = {{"6.9139E1", 69.139, false},
                                                    {"+69.139", 69.139, false},
                                                    {"-.5", -0.5, false},
                                                    {".69139E2", 69.139, false}};
    const auto from_zero = [](double v) { return v >= 0; };
    const std::vector<Field> fields = {
        {"job.gnx", "! INSTRM: {}", "0", inv::Integer},
        {"job.gnx", "! WAVE: {} 1.544390 0.5", "1.540560", inv::Plain, [] { return job.lambda1; },
         from_zero, wave},
        {"job.gnx", "! WAVE: 1.540560 1.544390 {}", "0.5", inv::Plain, [] { return job.ratio; },
         from_zero},
        {"job.gnx", "8 2 1 0 0 0 0 {}", "0", inv::Integer},
        {"job.gnx", "{} 2 1 0 0 0 0 0", "8", inv::Integer},
        {"job.gnx",
         "0 0 0 0 {} 0 0",
         "1000",
         inv::Plain,
         nullptr,
         nullptr,
         {{"1000.", 1000.0, false}, {"1.E3", 1000.0, false}, {"900.5", 900.5, false}}},
        {"job.gnx", "0 0 0 0 1000 0 {}", "0", inv::Plain, nullptr,
         [](double v) { return v <= 1e-5; }},
        {"job.gnx", "{} 0 0 0", "1.540598", inv::Plain, [] { return job.wavelength; }, from_zero,
         wave},
        {"job.gnx", "1.540598 0 {} 0", "0", inv::Plain, [] { return job.density; }, from_zero},
        {"job.gnx",
         "{} 5.0 0 0.0 1",
         "0.03",
         inv::Plain,
         nullptr,
         from_zero,
         {{".03", 0.03, false}, {"3.E-2", 0.03, false}, {"0.05", 0.05, false}}},
        {"job.gnx",
         "0.03 5.0 0 {} 1",
         "0.0",
         inv::Plain,
         [] { return job.zero_search; },
         nullptr,
         {{"-.5", -0.5, false}, {"1.E-3", 1e-3, false}, {".25", 0.25, false}}},
        {"job.gnx", "0.03 5.0 0 0.0 {}", "1", inv::Integer},
        {"job.gnx", "{}", "69.139", inv::Plain, [] { return job.raw_position[4]; },
         [](double v) { return v > 0; }, angle},
    };
    inv::Check_Inventory(Job(), fields);
}

// A wavelength line one value short takes its last value from the tolerance line after it, as
// the free format reads it, and ends inside that line: the run stops naming both lines. A
// tolerance line of fewer than two values (the observations start one line early) stops with
// the line.
TEST(Ganterix_Number_Inventory, AShortValueLineIsNamedWithTheLineItRunsInto) {
    failed_runs::Dotted_Folder folder;
    const struct {
        std::string from, to, said;
    } cases[] = {
        {"1.540598 0 0 0\n", "1.540598 0 0\n",
         " ! Line 7 holds fewer values than its statement needs: they run on into this line and "
         "end inside it: line 8 of the job.gnx file"},
        {"0.03 5.0 0 0.0 1\n", "0.03\n",
         "  ERROR IN READING !\n ! The line needs 2 to 7 values (EPS FOM ...): line 8 of the "
         "job.gnx file: 0.03"},
    };
    for (const auto& c : cases) {
        std::string text = Job_Text;
        text.replace(text.find(c.from), c.from.size(), c.to);
        inv::Program p = Job();
        p.job["job.gnx"] = text;
        inv::Write_Job(p);
        const inv::Outcome o = Run_Ganterix();
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.said.find(c.said), std::string::npos) << o.said;
    }
}

// Every number of the job file at the largest and smallest values its reader takes and just
// beyond: a run that ends well writes every field of its listing, its ordered listing and its
// condensed results whole and finite, and a value no search can be made with is refused with
// its line.
TEST(Ganterix_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    const inv::Program p = Job();
    inv::Check_Extremes(p, inv::Every_Number(p, "job.gnx"));
    // The other units of the positions and layouts of the observation lines: d with an error
    // of its own and two columns more (the 7 values of L5), theta with one column more (3
    // values), Q with one column more (6 values).
    const std::string head =
        "# silicon-like lines\n! DATA FILE: job.dat\n! INSTRM: 0\n"
        "! WAVE: 1.540560 1.544390 0.5\nDiamond-type cubic cell\n";
    const std::string tail = "0 0 0 0 1000 0 0\n1.540598 0 0 0\n";
    const struct {
        std::string lines, options, observations;
    } layouts[] = {
        {"8 3 1 0 0 0 0 0\n", "1.0 5.0 0 0.0 1 0 2\n",
         "3.13542 0.002 100 10\n1.92004 0.0011 80 11\n1.63742 0.0009 60 12\n"
         "1.35767 0.0007 50 13\n1.24589 0.0006 40 14\n1.10854 0.0005 30 15\n"
         "1.04514 0.0004 20 16\n0.96002 0.0003 10 17\n"},
        {"8 1 1 0 0 0 0 0\n", "0.03 5.0 1\n",
         "14.2218 100\n23.6525 80\n28.0626 60\n34.5668 50\n38.1901 40\n44.0176 30\n"
         "47.4791 20\n53.3577 10\n"},
        {"8 4 1 0 0 0 0 0\n", "0.03 5.0 0 0.0 1 1\n",
         "0.101721 100\n0.271255 80\n0.372976 60\n0.542511 50\n0.644232 40\n"
         "0.813766 30\n0.915487 20\n1.085022 10\n"},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.lines + l.options);
        inv::Program v = Job();
        // A first line whose window takes in the orders of the lines after it (a Q of 1e-6, a
        // d of 1000 A, with the common error of 0.03 degrees) leaves no line to search with:
        // the run ends with the listing's message, as its pass is designed to end.
        v.run = [] {
            inv::Outcome o = Run_Ganterix();
            if (o.said.find(" EXPERIMENTAL ERROR TOO LARGE !") != std::string::npos) o.status = 0;
            return o;
        };
        v.job["job.gnx"] = head + l.lines + tail + l.options + l.observations;
        std::vector<Field> fields;
        for (const Field& f : inv::Every_Number(v, "job.gnx"))
            if (!f.line.starts_with("! ")) fields.push_back(f);
        inv::Check_Extremes(v, fields);
    }
}

// The job without its "#" line at the top, whose lines the program numbers as the file does.
inv::Program Counted_Job() {
    inv::Program p = Job();
    p.job["job.gnx"] = Job_Text.substr(Job_Text.find('\n') + 1);
    p.names = [](const std::string& said, const std::string& file, int line) {
        const std::string n = std::to_string(line);
        return said.find(file + " FILE AT LINE " + std::string(line < 10 ? " " : "") + n) !=
                   std::string::npos ||
               said.find("line " + n + " of the " + file + " file") != std::string::npos;
    };
    return p;
}

// A no-break space, a form feed or a vertical tab between the values of a line reads as the
// blank it stands for, and a NUL or a carriage return within a line is refused with it, in the
// input file and in the settings file.
TEST(Ganterix_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Counted_Job(), {"job.gnx"});
}

TEST(Ganterix_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Counted_Job(), {"job.gnx"});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Ganterix_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(Counted_Job(), {"job.gnx"});
}

}  // namespace
