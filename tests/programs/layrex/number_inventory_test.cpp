// Every numeric field of layrex's input file in one table, section by section: the
// wavelength and the profile's parameters with their codes, the cell, the layer count, an atom,
// a transition's probability and stacking vector (fractions too), and the calculation's range.
// Each damaged form of a number is refused with the section and the line, status 1, every
// output of the run before left as it was; each valid form is read as its plain value. The
// file's lines are free-format lists: a comma separates two values there.
#include "support/number_inventory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "layrex.h"
#include "lrx_job.h"
#include "numerics/random_core.h"
#include "support/tab_words.h"

namespace layrex_test {
namespace {

namespace inv = number_inventory;
using inv::Field;

inv::Outcome Run_Job() {
    Sfc_Path();
    return inv::Console_Run([] { return Run_Layrex({"job.lrx"}); });
}

// layrex names a line as " => Section INSTRUMENTAL, line 4 of job.lrx".
bool Names_Line(const std::string& said, const std::string& file, int line) {
    return inv::Holds(said, ", line " + std::to_string(line) + " of " + file);
}

// The job, each run from one seed of the generator of the simulated counts, so that two runs
// of one job in the process make one pattern.
inv::Program Program_Of(const std::string& text) {
    inv::Program p;
    p.job = {{"job.lrx", text}};
    p.run = [] {
        quarnel::runtime::Put_Uniform_Seed({1234567, 7654321});
        return Run_Job();
    };
    p.names = Names_Line;
    return p;
}

// The default job of Lrx_Job (a fraction in its stacking vector) and its numeric fields.
inv::Program Default_Job() {
    Lrx_Job job;
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 30 120 0.02\nREPLACE_FILES\n";
    return Program_Of(job.Text());
}

const auto positive = [](double v) { return v > 0; };
// A size of 0 stands for no size broadening.
const auto size_range = [](double v) { return v >= 0; };

std::vector<Field> Default_Fields() {
    return {
        {"job.lrx",
         "WAVELENGTH {}",
         "1.5406",
         inv::List,
         nullptr,
         positive,
         {{"1.5", 1.5, false}, {"1.5406E0", 1.5406, false}, {"-.5", -0.5, false}}},
        {"job.lrx",
         "PSEUDO-VOIGT 0.01 -0.005 0.005 0.0 {} 5000",
         "5000",
         inv::List,
         nullptr,
         size_range,
         {{"5000.", 5000.0, false}, {"4.E3", 4000.0, false}, {"+4500", 4500.0, false}}},
        {"job.lrx",
         "  0 0 0 0 0 {}",
         "0",
         inv::List,
         nullptr,
         nullptr,
         {{"0.", 0.0, false}, {"0.E0", 0.0, false}, {"+0", 0.0, false}}},
        {"job.lrx",
         "CELL 2.556191 2.556191 {} 120",
         "2.087121",
         inv::List,
         nullptr,
         positive,
         {{"2.", 2.0, false}, {"2.087121E0", 2.087121, false}, {"-.5", -0.5, false}}},
        {"job.lrx", "NLAYERS {}", "1", inv::Integer | inv::List},
        {"job.lrx", "ATOM CU 1 0 0 0 {} 1.0", "0.5", inv::List},
        // The components of the stacking vector written as fractions.
        {"job.lrx", "LT 1 {} 1/3 1", "2/3", inv::List},
        {"job.lrx", "LT 1 2/3 {} 1", "1/3", inv::List},
        {"job.lrx",
         "LT 1 2/3 1/3 {}",
         "1",
         inv::List,
         nullptr,
         nullptr,
         {{"1.", 1.0, false}, {"1.E0", 1.0, false}, {".5", 0.5, false}}},
        {"job.lrx",
         "POWDER 30 {} 0.02",
         "120",
         inv::List,
         nullptr,
         nullptr,
         {{"120.", 120.0, false}, {"1.1E2", 110.0, false}, {"+100", 100.0, false}}},
    };
}

// A powder simulation whose lines hold every number of its sections: the aberrations and the
// whole profile with their codes, the cell, an atom (its number, coordinates, Biso and
// occupancy), a transition in decimals and the range with its scale and background.
inv::Program Powder_Job() {
    return Program_Of(
        "TITLE\n Every number of a powder simulation\n"
        "INSTRUMENTAL  AND  SIZE  BROADENING\nRADIATION X-RAY\nWAVELENGTH 1.5406\n"
        "ABERRATIONS 0.01 0.002 0.003\n 0 0 0\n"
        "PSEUDO-VOIGT 0.01 -0.005 0.005 0.1 5000 4000\n  0 0 0 0 0 0\n"
        "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n   0 0 0 0\nSYMM -3M\nNLAYERS 1\n"
        "LWIDTH INFINITE\n"
        "LAYER 1\nLSYM NONE\nATOM CU 1 0.01 0.02 0.05 0.5 1.0\n    0 0 0 0 0\n"
        "STACKING\nRECURSIVE\nINFINITE\n"
        "TRANSITIONS\nLT 1 0.6666667 0.3333333 1\n     0 0 0 0\n"
        "CALCULATION\nSIMULATION\nPOWDER 40 46 0.02 SCALEF 2.0 BCKG_LEVEL 20\nREPLACE_FILES\n");
}

// Valid forms of a value of the profile or the cell that the run can use: those of the shared
// list (a point first, an exponent, numpy's 25 characters) of a value near the good one, where
// -.5 gives a profile that is complex somewhere or a cell edge the run refuses.
std::vector<number_forms::Valid> Near(double v) {
    char numpy[40];
    std::snprintf(numpy, sizeof numpy, "%.18e", v);
    char exponent[40];
    std::snprintf(exponent, sizeof exponent, "%.6E", v);
    std::string point = std::to_string(v);
    // The point first: 0.01 as .01, -0.005 as -.005.
    if (point.rfind("0.", 0) == 0) point.erase(0, 1);
    if (point.rfind("-0.", 0) == 0) point.erase(1, 1);
    return {{point, v, false}, {exponent, v, false}, {numpy, v, false}};
}

double Degrees(float radians) {
    return radians * 180.0 / 3.14159265358979;
}

std::vector<Field> Powder_Fields() {
    const auto& S = layrex::Stacking_Model;
    const auto& T = layrex::Refinement_Tables;
    const auto& C = layrex::Calculation;
    const std::vector<number_forms::Valid> probability = {{"1.", 1.0, false},
                                                          {"1.E0", 1.0, false},
                                                          {"+1", 1.0, false},
                                                          {"1.000000000000000000e+00", 1.0, false}};
    return {
        {"job.lrx", "ABERRATIONS {} 0.002 0.003", "0.01", inv::List, [&] { return S.zero_shift; }},
        {"job.lrx", "ABERRATIONS 0.01 {} 0.003", "0.002", inv::List, [&] { return S.sycos; }},
        {"job.lrx", "ABERRATIONS 0.01 0.002 {}", "0.003", inv::List, [&] { return S.sysin; }},
        {"job.lrx", " 0 0 {}", "0", inv::List},
        {"job.lrx", "PSEUDO-VOIGT {} -0.005 0.005 0.1 5000 4000", "0.01", inv::List,
         [&] { return S.U; }, nullptr, Near(0.01)},
        {"job.lrx", "PSEUDO-VOIGT 0.01 {} 0.005 0.1 5000 4000", "-0.005", inv::List,
         [&] { return S.V; }, nullptr, Near(-0.005)},
        {"job.lrx", "PSEUDO-VOIGT 0.01 -0.005 {} 0.1 5000 4000", "0.005", inv::List,
         [&] { return S.W; }, nullptr, Near(0.005)},
        {"job.lrx", "PSEUDO-VOIGT 0.01 -0.005 0.005 {} 5000 4000", "0.1", inv::List,
         [&] { return S.x; }, nullptr, Near(0.1)},
        {"job.lrx", "PSEUDO-VOIGT 0.01 -0.005 0.005 0.1 5000 {}", "4000", inv::List,
         [&] { return S.Dl; }, size_range},
        {"job.lrx", "CELL {} 2.556191 2.087121 120", "2.556191", inv::List,
         [&] { return S.cell_a; }, positive, Near(2.556191)},
        {"job.lrx", "CELL 2.556191 {} 2.087121 120", "2.556191", inv::List,
         [&] { return S.cell_b; }, positive, Near(2.556191)},
        {"job.lrx", "CELL 2.556191 2.556191 2.087121 {}", "120", inv::List,
         [&] { return Degrees(S.cell_gamma); }, [](double v) { return v > 0 && v < 180; }},
        {"job.lrx", "   0 0 0 {}", "0", inv::List},
        {"job.lrx", "ATOM CU {} 0.01 0.02 0.05 0.5 1.0", "1", inv::Integer | inv::List,
         [&] { return S.Atom_Number(1, 1); }},
        {"job.lrx", "ATOM CU 1 {} 0.02 0.05 0.5 1.0", "0.01", inv::List,
         [&] { return T.Atom_Value(1, 1, 1); }},
        {"job.lrx", "ATOM CU 1 0.01 {} 0.05 0.5 1.0", "0.02", inv::List,
         [&] { return T.Atom_Value(2, 1, 1); }},
        {"job.lrx", "ATOM CU 1 0.01 0.02 {} 0.5 1.0", "0.05", inv::List,
         [&] { return T.Atom_Value(3, 1, 1); }},
        {"job.lrx", "ATOM CU 1 0.01 0.02 0.05 {} 1.0", "0.5", inv::List,
         [&] { return T.Atom_Value(4, 1, 1); }},
        {"job.lrx",
         "ATOM CU 1 0.01 0.02 0.05 0.5 {}",
         "1.0",
         inv::List,
         [&] { return T.Atom_Value(5, 1, 1); },
         [](double v) { return v >= 0 && v <= 1; },
         {{"1.", 1.0, false},
          {".5", 0.5, false},
          {"5.E-1", 0.5, false},
          {"5.000000000000000000e-01", 0.5, false}}},
        {"job.lrx", "    0 0 0 0 {}", "0", inv::List},
        // One layer type follows itself with probability 1.
        {"job.lrx", "LT {} 0.6666667 0.3333333 1", "1", inv::List,
         [&] { return S.Trans_Alpha(1, 1); }, nullptr, probability},
        {"job.lrx", "LT 1 {} 0.3333333 1", "0.6666667", inv::List,
         [&] { return S.Trans_Vector(1, 1, 1); }},
        {"job.lrx", "LT 1 0.6666667 {} 1", "0.3333333", inv::List,
         [&] { return S.Trans_Vector(2, 1, 1); }},
        // A code line of LT that cannot be read keeps its codes, by design.
        {"job.lrx", "     0 0 0 {}", "0", inv::List, nullptr, nullptr, {}, {"abc"}},
        {"job.lrx",
         "POWDER {} 46 0.02 SCALEF 2.0 BCKG_LEVEL 20",
         "40",
         inv::List,
         [&] { return C.th2_min_deg; },
         [](double v) { return v >= 0 && v < 46; },
         {{"40.", 40.0, false}, {"4.1E1", 41.0, false}, {"+42", 42.0, false}}},
        {"job.lrx",
         "POWDER 40 46 {} SCALEF 2.0 BCKG_LEVEL 20",
         "0.02",
         inv::List,
         [&] { return C.step_deg; },
         positive,
         {{".02", 0.02, false}, {"5.E-2", 0.05, false}, {"2.000000000000000000e-02", 0.02, false}}},
        {"job.lrx",
         "POWDER 40 46 0.02 SCALEF {} BCKG_LEVEL 20",
         "2.0",
         inv::List,
         [&] { return S.Scale_Factor; },
         nullptr,
         {},
         {"abc"}},
        {"job.lrx",
         "POWDER 40 46 0.02 SCALEF 2.0 BCKG_LEVEL {}",
         "20",
         inv::List,
         [&] { return S.Bckg_Level; },
         nullptr,
         {},
         {"abc"}},
    };
}

TEST(Layrex_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Check_Inventory(Default_Job(), Default_Fields());
}

TEST(Layrex_Number_Inventory, EveryNumberOfAPowderSimulationIsReadWholeOrRefused) {
    inv::Check_Inventory(Powder_Job(), Powder_Fields());
}

// The ranges of the fields whose extremes the reader takes but the stacking core refuses after
// the listing of the run is begun, as a failed run's listing ends with its reason: a wavelength
// long for the cell's edges (no reciprocal point within the symmetry tests' sampling cone), a
// cell edge short for the wavelength or an a, b or gamma that the point group does not take, a
// Biso, a scale
// or a background that give counts beyond 2e9. Each is stated by the values the run takes with
// every output whole and those the reader refuses where it reads them.
std::vector<Field> With_Ranges(std::vector<Field> fields) {
    // The point group -3M of both jobs holds a and b equal: an edge other than the other one
    // fails the symmetry tests or gives streaks beyond what a run calculates (below).
    const inv::Extremes edge{{}, {"0", "-1e-30"}};
    const std::map<std::string, inv::Extremes> ranges = {
        {"WAVELENGTH {}", {{"0.1", "1.6"}, {"0", "-1e-30"}}},
        {"CELL {} 2.556191 2.087121 120", edge},
        {"CELL 2.556191 {} 2.087121 120", edge},
        {"CELL 2.556191 2.556191 {} 120", {{"1.6", "100"}, {"0", "-1e-30"}}},
        {"CELL 2.556191 2.556191 2.087121 {}", {{"120"}, {"0", "180", "-1"}}},
        {"ATOM CU 1 0 0 0 {} 1.0", {{"-0.5", "1e6"}, {}}},
        {"ATOM CU 1 0.01 0.02 0.05 {} 1.0", {{"-0.5", "1e6"}, {}}},
        {"POWDER 40 46 0.02 SCALEF {} BCKG_LEVEL 20", {{"0", "1000"}, {}}},
        {"POWDER 40 46 0.02 SCALEF 2.0 BCKG_LEVEL {}", {{"0", "1e6"}, {}}},
    };
    for (Field& f : fields)
        if (const auto r = ranges.find(f.line); r != ranges.end()) f.extremes = r->second;
    return fields;
}

// Both jobs and their fields.
std::vector<std::pair<inv::Program, std::vector<Field>>> Jobs() {
    return {{Default_Job(), Default_Fields()}, {Powder_Job(), Powder_Fields()}};
}

// The good number of a field written with 24 more digits: zeros before its digits (before
// each part of a fraction).
std::string Long_Form(const std::string& good) {
    const std::string zeros(24, '0');
    std::string text;
    bool start = true;
    for (char c : good) {
        if (start && c != '-' && c != '+') {
            text += zeros;
            start = false;
        }
        text += c;
        if (c == '/') start = true;
    }
    return text;
}

// Whether the field stands where a fraction n/m is read: the x, y, z and occupancy of an ATOM
// line, the four values of an LT line.
bool Fraction_Field(const Field& f) {
    std::size_t word = 0;
    for (std::size_t at = 0; at < f.line.size() && f.line.compare(at, 2, "{}") != 0; ++at)
        if (f.line[at] != ' ' && (at == 0 || f.line[at - 1] == ' ')) ++word;
    ++word;
    return (f.line.rfind("ATOM ", 0) == 0 && ((word >= 4 && word <= 6) || word == 8)) ||
           (f.line.rfind("LT ", 0) == 0 && word >= 2 && word <= 5);
}

// The outputs a run left, the job's own files aside, without the lines of CPU time.
std::map<std::string, std::string> Outputs_Without_Times(const inv::Program& p) {
    std::map<std::string, std::string> outputs;
    for (const auto& [name, text] : inv::Outputs(p)) {
        std::string kept;
        for (const std::string& line : console_test::Console_Capture::split_lines(text))
            if (line.find("CPU") == std::string::npos) kept += line + "\n";
        outputs[name] = kept;
    }
    return outputs;
}

// Every numeric field's good number written with 25 digits or more (0...01 for an atom number):
// the run makes the outputs of the good job, where a word cut at 20 characters read it as 0,
// another stacking and another pattern.
TEST(Layrex_Number_Inventory, ANumberOfManyDigitsIsReadWholeInEveryField) {
    for (const auto& [p, fields] : Jobs()) {
        failed_runs::Dotted_Folder folder;
        inv::Write_Job(p);
        ASSERT_EQ(p.run().status, 0);
        const auto good = Outputs_Without_Times(p);
        for (const Field& f : fields) {
            const std::string number = Long_Form(f.good);
            const inv::Outcome o = inv::Run_With(p, f, number);
            const std::string what = number_fields::Written(f.line, number);
            EXPECT_EQ(o.status, 0) << what << "\n" << inv::Ending(o.said);
            const auto now = Outputs_Without_Times(p);
            for (const auto& [name, text] : good) {
                const auto n = now.find(name);
                EXPECT_TRUE(n != now.end() && n->second == text) << what << ": " << name;
            }
            EXPECT_EQ(now.size(), good.size()) << what;
        }
    }
}

// A number written across a "/" where no fraction is read (the run time's reader ended the
// values there: WAVELENGTH 1.5406/2 read as 1.5406, a Biso 1/2 as 1), and a fraction with a
// damaged part where one is: refused with the section and the line in every field.
TEST(Layrex_Number_Inventory, ANumberAcrossASlashIsRefusedWhereNoFractionIsRead) {
    for (const auto& [p, fields] : Jobs()) {
        failed_runs::Dotted_Folder folder;
        inv::Write_Job(p);
        ASSERT_EQ(p.run().status, 0);
        for (const Field& f : fields) {
            if (!Fraction_Field(f)) inv::Expect_Refused(p, f, "1/2");
            for (const char* form : {"1/2x", "1/2/3", "0x1/2"}) inv::Expect_Refused(p, f, form);
        }
    }
}

// A tab where a blank parts the words, on every line of both jobs: the run gives what the line
// gives with blanks.
TEST(Layrex_Number_Inventory, ATabPartsTheWordsOfEveryLineAsABlankDoes) {
    for (const auto& [p, fields] : Jobs()) tab_words::Check_Tabs(p, {"job.lrx"});
}

// So do a no-break space, a form feed and a vertical tab (BCKG_LEVEL and a no-break space took
// the default background), and a NUL or a carriage return within a line is refused with it.
// Each job in parts of its lines, so that each part ends well within a test's time on a machine
// busy with other work.
constexpr std::size_t Separator_Parts = 3;

struct Separator_Part {
    std::size_t job, part;
};

class Layrex_Separators : public ::testing::TestWithParam<Separator_Part> {};

TEST_P(Layrex_Separators, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u) << "each job of Jobs() has its parts below";
    tab_words::Check_Separators(jobs[GetParam().job].first, {"job.lrx"},
                                {GetParam().part, Separator_Parts});
}

std::vector<Separator_Part> Separator_Parts_Of_Jobs() {
    std::vector<Separator_Part> parts;
    for (std::size_t job = 0; job < 2; ++job)
        for (std::size_t part = 0; part < Separator_Parts; ++part) parts.push_back({job, part});
    return parts;
}

INSTANTIATE_TEST_SUITE_P(Parts, Layrex_Separators, ::testing::ValuesIn(Separator_Parts_Of_Jobs()),
                         [](const ::testing::TestParamInfo<Separator_Part>& info) {
                             return std::string(info.param.job == 0 ? "DefaultJob" : "PowderJob") +
                                    std::to_string(info.param.part + 1) + "of" +
                                    std::to_string(Separator_Parts);
                         });

TEST(Layrex_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    for (const auto& [p, fields] : Jobs()) tab_words::Check_Line_Faults(p, {"job.lrx"});
}

// A misspelt keyword is named on the console and in the listing with its line. The title, a
// free text, holds no keyword; a misspelt section keyword leaves its section missing, which is
// refused naming the keyword that no line begins with.
TEST(Layrex_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    const tab_words::Line_Options options{
        .listing = "job.out", .keyword_line = [](const std::string&, int n, const std::string& l) {
            static const std::regex section(
                "^(TITLE|INSTRUMENTAL|STRUCTURAL|LAYER|STACKING|TRANSITIONS|CALCULATION|"
                "EXPERIMENTAL)\\b");
            return n != 2 && !std::regex_search(l, section);
        }};
    for (const auto& [p, fields] : Jobs())
        tab_words::Check_Misspelt_Keywords(p, {"job.lrx"}, options);
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line. The title, a free text, holds no keyword.
TEST(Layrex_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    const tab_words::Line_Options options{
        .keyword_line = [](const std::string&, int n, const std::string&) { return n != 2; }};
    for (const auto& [p, fields] : Jobs()) tab_words::Check_Keyword_Ends(p, {"job.lrx"}, options);
}

// The words a POWDER line takes after its range are SCALEF and BCKG_LEVEL with their values:
// another word there, a misspelt one, is named with its line, where its value was passed by.
TEST(Layrex_Number_Inventory, AMisspeltWordOfThePowderLineIsNamed) {
    failed_runs::Dotted_Folder folder;
    inv::Program p = Powder_Job();
    std::string& text = p.job["job.lrx"];
    text.replace(text.find("BCKG_LEVEL 20"), 13, "BCKG_LEVL 20");
    inv::Write_Job(p);
    const inv::Outcome o = p.run();
    ASSERT_EQ(o.status, 0) << o.said;
    EXPECT_TRUE(inv::Holds(o.said, "Unknown keyword: BCKG_LEVL") &&
                Names_Line(o.said, "job.lrx", 28))
        << inv::Ending(o.said, 8);
}

// A cell edge far from the other, which the point group does not take, is said on the console
// whole (it was asterisks in the message's field of seven) and the group found again from the
// intensities.
TEST(Layrex_Number_Inventory, AnEdgeThePointGroupDoesNotTakeIsSaidWhole) {
    failed_runs::Dotted_Folder folder;
    inv::Program p = Powder_Job();
    const Field a{"job.lrx", "CELL {} 2.556191 2.087121 120", "2.556191", inv::List};
    // 1234.5 wants eight of the field's seven columns (and simulates in a second, where the
    // 1e4 of an edge as far out takes some twenty).
    const inv::Outcome o = inv::Run_With(p, a, "1234.5");
    EXPECT_EQ(o.status, 0) << inv::Ending(o.said);
    EXPECT_NE(o.said.find("The cell a and b dimensions, 1234.500 Angstroms"), std::string::npos)
        << o.said;
    EXPECT_EQ(o.said.find("*******"), std::string::npos) << o.said;
}

// Every number of every line of both jobs, the fields of the tables above with their ranges and
// the others with the extremes of single precision; in eight parts that run side by side, each
// job's simulations being many.
class Layrex_Extremes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Layrex_Extremes, EveryNumberOfEveryLineAtItsExtremesEndsWellOrIsRefused) {
    for (const auto& [p, fields] : Jobs())
        inv::Check_Extremes(p, With_Ranges(inv::Every_Number(p, "job.lrx", inv::List, fields)),
                            {GetParam(), 8});
}

INSTANTIATE_TEST_SUITE_P(Parts, Layrex_Extremes, ::testing::Range<std::size_t>(0, 8));

}  // namespace
}  // namespace layrex_test
