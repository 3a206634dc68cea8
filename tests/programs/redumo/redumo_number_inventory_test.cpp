// Every numeric field of every input redumo reads, in one table per job: the keywords of the
// control file and its twin block, and the reflection file in each way it is read (the free
// format, the SHELX-like and the diffractometers' fixed columns, the integrated-intensity file
// with its own format line, the SXD file). Each damaged form of a number is refused with the
// file and the line, status 1, the three outputs of the run before left byte for byte; each
// valid form is read as its plain value. The free format is a list: a comma separates two
// values there, and the values after a reflection's fifth on its line are further columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "redumo_test_support.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using redumo::State;

inv::Outcome Run() {
    const redumo_test::Run_Result r = redumo_test::Run_Redumo({"x"}, "");
    return {r.status, r.console};
}

const std::string Keywords =
    "CELL 5 6 7 90 90 90\nWAVE 1.5406\nSPGR P 2 2 2\nSCALE 1.0\nEPSIL 0.01\nWARN 0.25\n"
    "KVEC 0 0 0\nTRANSF 1 0 0 0 1 0 0 0 1\n";

inv::Program Job(const std::string& keywords, const std::string& format, const std::string& data) {
    inv::Program p;
    p.job = {{"x.red", redumo_test::Control("x.hkl", "x", keywords + "HKL_T " + format + "\n")},
             {"x.hkl", data}};
    p.run = Run;
    // redumo names a line as "file x.red, line 5" (a line too long as "x.red, line 5").
    p.names = [](const std::string& said, const std::string& file, int line) {
        return inv::Holds(said, file + ", line " + std::to_string(line));
    };
    return p;
}

const std::string Free_Data = "1 0 0 100 10\n-1 0 0 140 10\n0 1 0 50 5\n0 0 1 30 3\n1 1 0 20 2\n";

double Cell(int i) {
    return i <= 3 ? State.Settings.Cell.Lengths(i) : State.Settings.Cell.Angles(i - 3);
}

// A tab between the words of a line reads as the blank it stands for (OUTFIL<tab>redumo named
// the outputs <tab>redumo.int), in every line of the control file and its twin block and of the
// free-format reflection file.
// The job with every kind of keyword line, its twin block and a free-format reflection file.
inv::Program Every_Keyword_Job() {
    const std::string keywords =
        "CELL 5 6 7 90 90 90\nWAVE 1.5406\nSPGR P 2 2 2\nSCALE 1.0\nEPSIL 0.01\nWARN 0.25\n"
        "TRANSF 1 0 0 0 1 0 0 0 1\nSTATI\nTWIN\nTWIN_nam two domains\nTWIN_typ 1\n"
        "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat -1 0 0 0 -1 0 0 0 1\nTWIN_spg P 2 2 2\nTWIN_end\n";
    return Job(keywords, "1", Free_Data);
}

TEST(Redumo_Number_Inventory, ATabReadsAsTheBlankItStandsFor) {
    tab_words::Check_Tabs(Every_Keyword_Job(), {"x.red", "x.hkl"});
}

// So do a no-break space, a form feed and a vertical tab, and a NUL or a carriage return within
// a line is refused with it.
TEST(Redumo_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Every_Keyword_Job(), {"x.red", "x.hkl"});
}

TEST(Redumo_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Every_Keyword_Job(), {"x.red", "x.hkl"});
}

// A misspelt keyword of the control file or of its twin block is named on the console and in
// the listing with its line. The title and the two lines of the files' names (read from their
// seventh column) hold none.
TEST(Redumo_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    tab_words::Check_Misspelt_Keywords(
        Every_Keyword_Job(), {"x.red"},
        {.listing = "x.out",
         .keyword_line = [](const std::string&, int n, const std::string&) { return n > 3; }});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Redumo_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(
        Every_Keyword_Job(), {"x.red"},
        {.keyword_line = [](const std::string&, int n, const std::string&) { return n > 3; }});
}

// The space group's symbol with a long run of blanks between its words gives the group of its
// plain form, where it was cut at 20 characters, in the SPGR line and the twin block's.
TEST(Redumo_Number_Inventory, ASymbolWithRunsOfBlanksIsReadWhole) {
    const std::string twin =
        "TWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_spg P 2 2 2\n"
        "TWIN_end\n";
    const inv::Program p = Job(Keywords + twin, "1", Free_Data);
    std::vector<std::string> variants;
    for (const std::string& gap :
         {std::string(7, ' '), std::string(20, ' '), std::string("\t"), std::string(" \t ")})
        for (const std::string key : {"SPGR ", "TWIN_spg "}) {
            std::string text = p.job.at("x.red");
            const std::size_t at = text.find(key + "P 2 2 2") + key.size();
            text.replace(at, 7, "P 2 2" + gap + "2");
            variants.push_back(text);
        }
    tab_words::Check_Same_As_Good(p, "x.red", variants);
}

// A line of the control file of 2048 characters is read whole and a longer one refused with
// its line, where a reader that cut it silently would take the numbers before the cut (or, for
// the names of the files, another name).
TEST(Redumo_Number_Inventory, ALineBeyondTheLimitIsRefusedWithItsLine) {
    inv::Check_Line_Limit(
        Job(Keywords, "1", Free_Data),
        {{"x.red", "CELL 5 6 7 90 90 {}", "90", inv::Plain, [] { return Cell(6); }},
         {"x.red", "TRANSF 1 0 0 0 1 0 0 0 {}", "1", inv::Plain,
          [] { return State.Settings.T(3, 3); }},
         {"x.red", "WAVE {}", "1.5406", inv::Plain, [] { return State.Settings.Wavelength; }}},
        2048, "longer than 2048 characters");
}

TEST(Redumo_Number_Inventory, TheControlFileIsReadWholeOrRefused) {
    const auto above_zero = [](double v) { return v > 0; };
    const auto from_zero = [](double v) { return v >= 0; };
    const std::vector<number_forms::Valid> edges = {
        {"5.", 5.0, false}, {"5.5E0", 5.5, false}, {"-.5", -0.5, false}, {"5.25", 5.25, false}};
    const std::vector<number_forms::Valid> angles = {
        {"90.", 90.0, false}, {"9.E1", 90.0, false}, {"-.5", -0.5, false}, {"90.5", 90.5, false}};
    const std::vector<Field> fields = {
        {"x.red", "CELL {} 6 7 90 90 90", "5", inv::Plain, [] { return Cell(1); }, above_zero,
         edges},
        {"x.red", "CELL 5 6 7 90 90 {}", "90", inv::Plain, [] { return Cell(6); },
         [](double v) { return v >= 0 && v < 180; }, angles},
        {"x.red", "WAVE {}", "1.5406", inv::Plain, [] { return State.Settings.Wavelength; },
         above_zero},
        {"x.red", "SCALE {}", "1.0", inv::Plain, [] { return State.Settings.Scale; }, above_zero},
        {"x.red", "EPSIL {}", "0.01", inv::Plain, [] { return State.Settings.Epsilon; }, from_zero},
        {"x.red", "WARN {}", "0.25", inv::Plain, [] { return State.Settings.Dubious_Threshold; },
         from_zero},
        {"x.red", "KVEC 0 {} 0", "0", inv::Plain, [] { return State.Settings.K(2); }},
        {"x.red",
         "TRANSF 1 0 0 0 1 0 0 0 {}",
         "1",
         inv::Plain,
         [] { return State.Settings.T(3, 3); },
         nullptr,
         {{"1.", 1.0, false}, {"1.E0", 1.0, false}, {"-1.", -1.0, false}, {"+1", 1.0, false}}},
        {"x.red", "HKL_T {}", "1", inv::Integer},
    };
    inv::Check_Inventory(Job(Keywords, "1", Free_Data), fields);
}

TEST(Redumo_Number_Inventory, TheTwinBlockIsReadWholeOrRefused) {
    const std::string twin = Keywords +
                             "TWIN\nTWIN_typ 1\nTWIN_trf 1 0 0 0 1 0 0 0 1\n"
                             "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_end\n";
    const std::vector<number_forms::Valid> unit = {
        {"1.", 1.0, false}, {"1.E0", 1.0, false}, {"-1.", -1.0, false}, {"+1", 1.0, false}};
    const std::vector<Field> fields = {
        {"x.red", "TWIN_typ {}", "1", inv::Integer},
        {"x.red", "TWIN_trf 1 0 0 0 1 0 0 0 {}", "1", inv::Plain, nullptr, nullptr, unit},
        {"x.red", "TWIN_mat 1 0 0 0 {} 0 0 0 1", "1", inv::Plain, nullptr, nullptr, unit},
        {"x.red", "TWIN_ubm 1 0 0 0 1 0 0 0 {}", "1", inv::Plain, nullptr, nullptr, unit},
    };
    inv::Check_Inventory(Job(twin, "1", Free_Data), fields);
    const std::string rotation = Keywords + "TWIN\nTWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_end\n";
    inv::Check_Inventory(Job(rotation, "1", Free_Data),
                         {{"x.red", "TWIN_rot 0 0 1 {}", "90", inv::Plain}});
}

TEST(Redumo_Number_Inventory, EveryLayoutOfTheReflectionFileIsReadWholeOrRefused) {
    // The free format: h k l (reals), intensity, sigma.
    inv::Check_Inventory(Job(Keywords, "1", Free_Data), {{"x.hkl", "0 {} 0 50 5", "1", inv::List},
                                                         {"x.hkl", "0 1 0 {} 5", "50", inv::List},
                                                         {"x.hkl", "0 1 0 50 {}", "5", inv::List}});
    // SHELX-like columns (3i4,2f8.2).
    const std::string shelx =
        "   1   0   0  100.00   10.00\n  -1   0   0  140.00   10.00\n"
        "   0   1   0   50.00    5.00\n   0   0   1   30.00    3.00\n"
        "   1   1   0   20.00    2.00\n";
    inv::Check_Inventory(
        Job(Keywords, "0", shelx),
        {{"x.hkl", "   0{}   0   50.00    5.00", "   1", inv::Integer | inv::Fixed},
         {"x.hkl", "   0   1   0{}    5.00", "   50.00", inv::Fixed},
         {"x.hkl", "   0   1   0   50.00{}", "    5.00", inv::Fixed}});
    // A diffractometer's columns (i6,3i4,2f10.2,4f8.2).
    const std::string col =
        "     1   1   0   0    100.00     10.00   17.73    8.86    0.00    0.00\n"
        "     2  -1   0   0    140.00     10.00   17.73    8.86    0.00    0.00\n"
        "     3   0   1   0     50.00      5.00   14.75    7.37    0.00    0.00\n"
        "     4   0   0   1     30.00      3.00   12.63    6.31    0.00    0.00\n"
        "     5   1   1   0     20.00      2.00   23.15   11.57    0.00    0.00\n";
    inv::Check_Inventory(
        Job(Keywords, "4", col),
        {{"x.hkl", "{}   0   1   0     50.00      5.00   14.75    7.37    0.00    0.00", "     3",
          inv::Integer | inv::Fixed},
         {"x.hkl", "     3   0   1   0{}      5.00   14.75    7.37    0.00    0.00", "     50.00",
          inv::Fixed},
         {"x.hkl", "     3   0   1   0     50.00      5.00{}    7.37    0.00    0.00", "   14.75",
          inv::Fixed}});
    // The integrated-intensity file: its format line, the wavelength first on line 3.
    const std::string int_file =
        "title\n(3i4,2f14.4,i5,4f8.2)\n1.5406 0 0\n"
        "   1   0   0      100.0000       10.0000    1   17.73    0.00"
        "    0.00    0.00\n"
        "  -1   0   0      140.0000       10.0000    1   17.73    0.00"
        "    0.00    0.00\n"
        "   0   1   0       50.0000        5.0000    1   14.75    0.00"
        "    0.00    0.00\n"
        "   0   0   1       30.0000        3.0000    1   12.63    0.00"
        "    0.00    0.00\n"
        "   1   1   0       20.0000        2.0000    1   23.15    0.00"
        "    0.00    0.00\n";
    inv::Check_Inventory(
        Job(Keywords, "3", int_file),
        {{"x.hkl", "{} 0 0", "1.5406", inv::List, [] { return State.Settings.Wavelength; },
          [](double v) { return v > 0; }},
         {"x.hkl", "   0   1   0{}        5.0000    1   14.75    0.00    0.00    0.00",
          "       50.0000", inv::Fixed},
         {"x.hkl", "   0   1   0       50.0000        5.0000{}   14.75    0.00    0.00    0.00",
          "    1", inv::Integer | inv::Fixed}});
}

// Every number of the control file, its twin block and the free-format reflection file at the
// largest and smallest values its reader takes and just beyond: a run that ends well writes
// every field of its listing and its integrated-intensity file whole, and a value they cannot
// be written with is refused with its line.
TEST(Redumo_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    const inv::Program p = Job(Keywords, "1", Free_Data);
    std::vector<Field> fields = inv::Every_Number(p, "x.red");
    for (const Field& f : inv::Every_Number(p, "x.hkl")) fields.push_back(f);
    inv::Check_Extremes(p, fields);
    const std::string twin = Keywords +
                             "TWIN\nTWIN_typ 1\nTWIN_trf 1 0 0 0 1 0 0 0 1\n"
                             "TWIN_mat -1 0 0 0 1 0 0 0 -1\nTWIN_ubm 0.1 0 0 0 0.1 0 0 0 0.1\n"
                             "TWIN_end\n";
    // The fixed columns of a SHELX-like list, a diffractometer's and the integrated-intensity
    // file (its format line and wavelength aside, which its own table holds).
    const std::vector<std::pair<std::string, std::string>> layouts = {
        {"0",
         "   1   0   0  100.00   10.00\n  -1   0   0  140.00   10.00\n"
         "   0   1   0   50.00    5.00\n   0   0   1   30.00    3.00\n"
         "   1   1   0   20.00    2.00\n"},
        {"4",
         "     1   1   0   0    100.00     10.00   17.73    8.86    0.00    0.00\n"
         "     2  -1   0   0    140.00     10.00   17.73    8.86    0.00    0.00\n"
         "     3   0   1   0     50.00      5.00   14.75    7.37    0.00    0.00\n"
         "     4   0   0   1     30.00      3.00   12.63    6.31    0.00    0.00\n"
         "     5   1   1   0     20.00      2.00   23.15   11.57    1.00    2.00\n"},
        {"9",
         "     1    1.0000    0.0000    0.0000    100.00     10.00   17.73    8.86    0.00    "
         "0.00\n"
         "     2   -1.0000    0.0000    0.0000    140.00     10.00   17.73    8.86    0.00    "
         "0.00\n"
         "     3    0.0000    1.0000    0.0000     50.00      5.00   14.75    7.37    0.00    "
         "0.00\n"
         "     4    0.0000    0.0000    1.0000     30.00      3.00   12.63    6.31    0.00    "
         "0.00\n"
         "     5    1.0000    1.0000    0.0000     20.00      2.00   23.15   11.57    1.00    "
         "2.00\n"},
    };
    for (const auto& [code, data] : layouts) {
        SCOPED_TRACE("HKL_T " + code);
        const inv::Program f = Job(Keywords, code, data);
        inv::Check_Extremes(f, inv::Every_Number(f, "x.hkl", inv::Fixed));
    }
    const inv::Program t = Job(twin, "1", Free_Data);
    std::vector<Field> block;
    for (const Field& f : inv::Every_Number(t, "x.red"))
        if (f.line.rfind("TWIN", 0) == 0) block.push_back(f);
    inv::Check_Extremes(t, block);
}

// The fixed columns of the other layouts at their extremes: TARVO5's two lines per reflection
// (2), its real indices in the default and in a derived layout (5) and those of the 7K4 (6), the
// K9 flipping ratios (8), and the files read in their own layout: the integrated-intensity file
// (3, its wavelength read free from line 3) and the SXD file (7, with and without the file's
// propagation vectors, read free). A run that ends well writes every field of its listing and
// its integrated-intensity file whole; a value they cannot hold is refused with its line. In
// parts (every Layout_Parts-th field of each file), so that each ends well within a test's time
// on a machine busy with other work.
constexpr std::size_t Layout_Parts = 3;

class Redumo_Other_Layouts : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Redumo_Other_Layouts, EveryOtherLayoutAtItsExtremesEndsWellOrIsRefused) {
    const inv::Field_Part share{GetParam(), Layout_Parts};
    const std::string tarvo_two =
        "     1  1.000  0.000  0.000    100.00     10.00    6.00   11.00   61.00\n"
        "  second line ignored\n"
        "     2 -1.000  0.000  0.000    140.00     10.00    7.00   12.00   62.00\n"
        "  second line ignored\n"
        "     3  0.000  1.000  0.000     50.00      5.00    8.00   13.00   63.00\n"
        "  second line ignored\n"
        "     4  0.000  0.000  1.000     30.00      3.00    9.00   14.00   64.00\n"
        "  second line ignored\n"
        "     5  1.000  1.000  0.000     20.00      2.00   10.00   15.00   65.00\n"
        "  second line ignored\n";
    const std::string tarvo_default =
        "     1  1.00  0.00  0.00     100  10   11.10    6.00   11.00   61.00\n"
        "     2 -1.00  0.00  0.00     140  10   22.20    7.00   12.00   62.00\n"
        "     3  0.00  1.00  0.00      50   5   33.30    8.00   13.00   63.00\n"
        "     4  0.00  0.00  1.00      30   3   44.40    9.00   14.00   64.00\n"
        "     5  1.00  1.00  0.00      20   2   55.50   10.00   15.00   65.00\n";
    const std::string tarvo_derived =
        "     1   1.000   0.000   0.000    100.00     10.00   11.10    6.00   11.00   61.00\n"
        "     2  -1.000   0.000   0.000    140.00     10.00   22.20    7.00   12.00   62.00\n"
        "     3   0.000   1.000   0.000     50.00      5.00   33.30    8.00   13.00   63.00\n"
        "     4   0.000   0.000   1.000     30.00      3.00   44.40    9.00   14.00   64.00\n"
        "     5   1.000   1.000   0.000     20.00      2.00   55.50   10.00   15.00   65.00\n";
    const std::string vpd =
        "   1  1.00  0.00  0.00    100.00     10.00   11.10    6.00   11.00   61.00\n"
        "   2 -1.00  0.00  0.00    140.00     10.00   22.20    7.00   12.00   62.00\n"
        "   3  0.00  1.00  0.00     50.00      5.00   33.30    8.00   13.00   63.00\n"
        "   4  0.00  0.00  1.00     30.00      3.00   44.40    9.00   14.00   64.00\n"
        "   5  1.00  1.00  0.00     20.00      2.00   55.50   10.00   15.00   65.00\n";
    const std::string k9 =
        "       1   1.000   0.000   0.000  11.000  21.000  31.000      1.05      0.01\n"
        "       2  -1.000   0.000   0.000  12.000  22.000  32.000      1.10      0.02\n"
        "       3   0.000   1.000   0.000  13.000  23.000  33.000      1.15      0.03\n"
        "       4   0.000   0.000   1.000  14.000  24.000  34.000      1.20      0.04\n"
        "       5   1.000   1.000   0.000  15.000  25.000  35.000      1.25      0.05\n";
    const std::vector<std::pair<std::string, std::string>> layouts = {
        {"2", tarvo_two}, {"5", tarvo_default}, {"5", tarvo_derived}, {"6", vpd}, {"8", k9}};
    for (const auto& [code, data] : layouts) {
        SCOPED_TRACE("HKL_T " + code + "\n" + data.substr(0, data.find('\n')));
        const inv::Program f = Job(Keywords, code, data);
        std::vector<Field> fields = inv::Every_Number(f, "x.hkl", inv::Fixed);
        // The layout of code 5 is read from the decimal points of the first line: its first
        // index is written with a point, as the instrument writes it.
        if (code == "5" && &data == &layouts[2].second)
            fields[1].extremes = {{"-99.999", "999.999", "0.001"}, {}};
        inv::Check_Extremes(f, fields, share);
    }
    // The files of their own layout: the lines in that layout as fixed columns, the lines read
    // free as free-format values.
    const auto own_layout = [](const inv::Program& f, const std::vector<std::string>& free) {
        std::vector<Field> fields;
        const auto is_free = [&](const Field& x) {
            const std::string line = number_fields::Written(x.line, x.good);
            return std::find(free.begin(), free.end(), line) != free.end();
        };
        for (const Field& x : inv::Every_Number(f, "x.hkl"))
            if (is_free(x)) fields.push_back(x);
        for (const Field& x : inv::Every_Number(f, "x.hkl", inv::Fixed))
            if (!is_free(x)) fields.push_back(x);
        return fields;
    };
    {
        SCOPED_TRACE("HKL_T 3");
        const inv::Program f =
            Job(Keywords, "3",
                "title\n(3i4,2f14.4,i5,4f8.2)\n1.5406\n"
                "   1   0   0      100.0000       10.0000    1   11.10    6.00   11.00   61.00\n"
                "  -1   0   0      140.0000       10.0000    1   22.20    7.00   12.00   62.00\n"
                "   0   1   0       50.0000        5.0000    1   33.30    8.00   13.00   63.00\n"
                "   0   0   1       30.0000        3.0000    1   44.40    9.00   14.00   64.00\n"
                "   1   1   0       20.0000        2.0000    1   55.50   10.00   15.00   65.00\n");
        inv::Check_Extremes(f, own_layout(f, {"1.5406"}), share);
    }
    const std::string sxd_data =
        "   1   0   0  100.00   10.00   1  1.1000 45.0000  0.1000  0.2000\n"
        "  -1   0   0  140.00   10.00   1  1.2000 50.0000  0.2000  0.4000\n"
        "# a comment\n"
        "   0   1   0   50.00    5.00   1  1.3000 55.0000  0.3000  0.6000\n"
        "   0   0   1   30.00    3.00   1  1.4000 60.0000  0.4000  0.8000\n"
        "   1   1   0   20.00    2.00   1  1.5000 65.0000  0.5000  1.0000\n";
    const std::string no_k =
        "CELL 5 6 7 90 90 90\nWAVE 1.5406\nSPGR P 2 2 2\nSCALE 1.0\nEPSIL 0.01\nWARN 0.25\n"
        "TRANSF 1 0 0 0 1 0 0 0 1\n";
    {
        SCOPED_TRACE("HKL_T 7");
        const inv::Program f = Job(no_k, "7",
                                   "SXD header line\n! a second header line\n(3i4,2f8.2,i4,4f8.4)\n"
                                   "  copied after the format\n" +
                                       sxd_data);
        inv::Check_Extremes(f, own_layout(f, {}), share);
    }
    {
        SCOPED_TRACE("HKL_T 7 with propagation vectors");
        const inv::Program f =
            Job(Keywords, "7",
                "SXD header line\n(3i4,i4,2f8.2,i4,4f8.4)\n  copied after the format\n2\n"
                "1 0 0 0\n2 0.5 0 0.25\n"
                "   1   0   0   1  100.00   10.00   1  1.1000 45.0000  0.1000  0.2000\n"
                "  -1   0   0   1  140.00   10.00   1  1.2000 50.0000  0.2000  0.4000\n"
                "   0   1   0   2   50.00    5.00   1  1.3000 55.0000  0.3000  0.6000\n"
                "   0   0   1   1   30.00    3.00   1  1.4000 60.0000  0.4000  0.8000\n"
                "   1   1   0   1   20.00    2.00   1  1.5000 65.0000  0.5000  1.0000\n");
        std::vector<Field> fields = own_layout(f, {"2", "1 0 0 0", "2 0.5 0 0.25"});
        // The count of the vectors: another count reads a vector's line as a reflection, or a
        // reflection's as a vector, and the run is refused there.
        for (Field& x : fields)
            if (x.line == "{}") x.extremes = {{"2"}, {"-1", "-2147483648", "2147483648"}};
        inv::Check_Extremes(f, fields, share);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, Redumo_Other_Layouts, ::testing::Range<std::size_t>(0, Layout_Parts),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::to_string(info.param + 1) + "of" +
                                    std::to_string(Layout_Parts);
                         });

}  // namespace
