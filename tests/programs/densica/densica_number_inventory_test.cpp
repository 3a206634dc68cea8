// Every numeric field of densica's inputs in one table: the directives of the .inp file (cell,
// F000 and scale, atoms, the transformation, the reflection limits, the grid, the peak count,
// the distance list), the reflection file and the atom file. Each damaged form of a number is
// refused with the file and the line, status 1, every output of the run before left as it was;
// each valid form is read as its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "densica.h"
#include "support/failed_runs.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using densica::State;
using inv::Field;

inv::Outcome Run_Densica() {
    return inv::Console_Run([] { return densica::Run_Densica({"job.inp"}); });
}

const std::string Fou = "1 0 0 4 4 0\n0 1 0 3 3 90\n0 0 1 2 2 45\n1 1 0 1 1 0\n";

inv::Program Job() {
    inv::Program p;
    p.job = {{"job.inp",
              "titl inventory map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\n"
              "f000 12 1\ntran matr 1 0 0 0 1 0 0 0 1\nrefl smax 0.6\ngrid 16 16 16\nscan 3\n"
              "list dist 3.0 1.5\natom O1 0.1 0.2 0.3\nfile bin\n"},
             {"job.fou", Fou}};
    p.run = Run_Densica;
    return p;
}

// The job with every directive, the reflection file and an atom file.
inv::Program Every_Directive_Job() {
    inv::Program p = Job();
    p.job["job.inp"] =
        "titl inventory map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\n"
        "four fobs sflist\nf000 12 0.5\ntran matr 1 0 0 0 1 0 0 0 1\nrefl sran 0.1 0.6\n"
        "refl sigm 0\nform h k l fo fc ph\ngrid 16 16 16\nscan 3\nlist dist 3.0 1.5 2.0\n"
        "list atom\nfile atom job.atm\nfile bin job.bin\nend\n";
    p.job["job.atm"] = "O1 0.1 0.2 0.3\nO2 0.5 0.5 0.5 1.0\n";
    return p;
}

// A tab between the words of a line reads as the blank it stands for (f000<tab>12<tab>0.5 was
// an unknown command), in every line of the directives, the reflection and the atom files.
TEST(Densica_Number_Inventory, ATabReadsAsTheBlankItStandsFor) {
    tab_words::Check_Tabs(Every_Directive_Job(), {"job.inp", "job.fou", "job.atm"});
}

// So do a no-break space, a form feed and a vertical tab: f000 and a no-break space before its
// 12 read F000 = 0.5 and the scale 1, spgr and one before P 1 another setting.
TEST(Densica_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Every_Directive_Job(), {"job.inp", "job.fou", "job.atm"});
}

TEST(Densica_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Every_Directive_Job(), {"job.inp", "job.fou", "job.atm"});
}

// A misspelt directive is refused with its line (the reflection and atom files hold no
// keywords: their lines begin with numbers and labels).
TEST(Densica_Number_Inventory, AMisspeltDirectiveIsRefusedWithItsLine) {
    tab_words::Check_Misspelt_Keywords(Every_Directive_Job(), {"job.inp"});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Densica_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(Every_Directive_Job(), {"job.inp"});
}

// The space group's symbol with a long run of blanks between its words gives the group of its
// plain form: its first 12 characters count with its runs of blanks as one, where F m -3 with
// seven blanks before its m was cut to F m -3.
TEST(Densica_Number_Inventory, ASymbolWithRunsOfBlanksIsReadWhole) {
    inv::Program p = Job();
    const std::string plain = p.job["job.inp"];
    p.job["job.inp"].replace(plain.find("spgr P 1"), 8, "spgr F m -3 m");
    std::vector<std::string> variants;
    for (const std::string written :
         {"spgr F m -3       m", "spgr  F  m  -3  m", "spgr\tF\tm\t-3\tm"}) {
        std::string text = p.job["job.inp"];
        text.replace(text.find("spgr F m -3 m"), 13, written);
        variants.push_back(text);
    }
    tab_words::Check_Same_As_Good(p, "job.inp", variants);
}

TEST(Densica_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program p = Job();
    const std::vector<number_forms::Valid> edges = {
        {"6.", 6.0, false}, {"6.5E0", 6.5, false}, {"-.5", -0.5, false}, {"6.0", 6.0, false}};
    const std::vector<Field> fields = {
        {"job.inp", "cell {} 6 6 90 90 90", "6", inv::Plain, [] { return State.Cell.Lengths(1); },
         [](double v) { return v > 0; }, edges},
        {"job.inp",
         "cell 6 6 6 90 90 {}",
         "90",
         inv::Plain,
         [] { return State.Cell.Angles(3); },
         nullptr,
         {{"90.", 90.0, false}, {"1.2E2", 120.0, false}, {"95.5", 95.5, false}}},
        {"job.inp", "f000 {} 1", "12", inv::Plain, [] { return State.F000; }},
        {"job.inp", "f000 12 {}", "1", inv::Plain, [] { return State.Scale; }},
        {"job.inp", "tran matr 1 0 0 0 1 0 0 0 {}", "1", inv::Plain, [] { return State.U[2][2]; }},
        {"job.inp",
         "refl smax {}",
         "0.6",
         inv::Plain,
         nullptr,
         nullptr,
         {{".6", 0.6, false}, {"5.E-1", 0.5, false}, {"0.55", 0.55, false}}},
        {"job.inp", "grid 16 16 {}", "16", inv::Integer},
        {"job.inp", "scan {}", "3", inv::Integer},
        {"job.inp",
         "list dist 3.0 {}",
         "1.5",
         inv::Plain,
         [] { return State.Dmin; },
         nullptr,
         {{"1.", 1.0, false}, {"1.5E0", 1.5, false}, {".5", 0.5, false}}},
        {"job.inp", "atom O1 0.1 0.2 {}", "0.3", inv::Plain,
         [] { return State.Atoms.Atoms(1).Position(3); }},
        // The reflections, in the default columns h k l fo fc phase.
        {"job.fou", "0 {} 0 3 3 90", "1", inv::Integer},
        {"job.fou", "0 1 0 {} 3 90", "3", inv::Plain},
        {"job.fou", "0 1 0 3 3 {}", "90", inv::Plain},
    };
    inv::Check_Inventory(p, fields);
    // The atom file, which the directive names in place of atom directives.
    inv::Program a = p;
    a.job["job.inp"] =
        "titl inventory map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\n"
        "f000 12 1\nscan 3\nfile atom job.atm\nfile bin\n";
    a.job["job.atm"] = "O1 0.1 0.2 0.3\nO2 0.5 0.5 0.5 1.0\n";
    inv::Check_Inventory(a, {{"job.atm", "O1 0.1 0.2 {}", "0.3", inv::Plain,
                              [] { return State.Atoms.Atoms(1).Position(3); }},
                             {"job.atm", "O2 0.5 0.5 0.5 {}", "1.0", inv::Plain}});
}

// A line of the directives or of the reflection file of 2048 characters is read whole and a
// longer one refused with its line, where a reader that cut it would take the numbers before
// the cut.
TEST(Densica_Number_Inventory, ALineBeyondTheLimitIsRefusedWithItsLine) {
    inv::Check_Line_Limit(
        Job(),
        {{"job.inp", "cell 6 6 6 90 90 {}", "90", inv::Plain, [] { return State.Cell.Angles(3); }},
         {"job.inp", "f000 12 {}", "1", inv::Plain, [] { return State.Scale; }},
         {"job.fou", "0 1 0 3 3 {}", "90", inv::Plain}},
        2048, "longer than 2048 characters");
}

// Every number of the directives and of the reflection and atom files at the largest and
// smallest values its reader takes and just beyond: a run that ends well writes every field
// whole and finite (an F of 1e15 wrote "Sigma Den: Infinity"), and a value no map can be
// made with is refused with its line.
TEST(Densica_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    inv::Program p = Job();
    std::vector<Field> fields = inv::Every_Number(p, "job.inp");
    for (const Field& f : inv::Every_Number(p, "job.fou")) fields.push_back(f);
    inv::Check_Extremes(p, fields);
    inv::Program a = p;
    a.job["job.inp"] =
        "titl inventory map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour diff\n"
        "form h k l fo fc ph\nrefl sran 0.1 0.6\nrefl sigm 0.5\nf000 12 1\nscan 3\n"
        "file atom job.atm\nlist dist 3.0 1.5 2.0\nfile bin\n";
    a.job["job.atm"] = "O1 0.1 0.2 0.3\nO2 0.5 0.5 0.5 1.0\n";
    fields = inv::Every_Number(a, "job.inp");
    for (const Field& f : inv::Every_Number(a, "job.atm")) fields.push_back(f);
    inv::Check_Extremes(a, fields);
    // A Patterson map of the squared amplitudes, whose sums an F of 1e12 took beyond single
    // precision: its Sigma Den was written as Infinity.
    inv::Program patterson = p;
    patterson.job["job.inp"] =
        "titl inventory map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\n"
        "four patt fosq\nscan 3\nfile bin\n";
    inv::Check_Extremes(patterson, inv::Every_Number(patterson, "job.fou"));
}

// A job that imports a density file in place of a synthesis: a block of 2 x 2 x 2 values over
// the whole cell, or (`half`) over the half x < 1/2 of a cell of P -1, which symmetry completes.
inv::Program Import_Job(bool half = false) {
    inv::Program p;
    p.job = {
        {"job.inp", std::string("titl import\ncell 6 6 6 90 90 90\nspgr ") +
                        (half ? "P -1" : "P 1") + "\nfour fobs mem job.mem\nscan 3\nfile bin\n"},
        {"job.mem", std::string("maximum-entropy density\n   2   2   2\n") +
                        (half ? " 0.000 0.500" : " 0.000 1.000") +
                        "   1.000 0.000 0.000\n 0.000 1.000   0.000 1.000 0.000\n"
                        " 0.000 1.000   0.000 0.000 1.000\nvalues\n"
                        " 1.500E+00 1.010E+00 5.200E-01 1.030E+00 1.790E+00 1.300E+00"
                        " 8.100E-01 1.320E+00\n"}};
    p.run = Run_Densica;
    return p;
}

// The fields of the density file in the columns its layout reads them from: the counts in i4,
// the limits in f6.3, the directions in f6.3 after two blank columns and the values in e10.3.
std::vector<Field> Density_Fields(const inv::Program& p) {
    std::vector<Field> fields = inv::Every_Number(p, "job.mem", inv::Fixed);
    for (Field& f : fields) {
        if (f.good.size() == 8) {
            const std::size_t at = f.line.find("{}");
            f.line.insert(at, f.good.substr(0, 2));
            f.good.erase(0, 2);
        }
        if (f.good.size() == 4) f.form |= inv::Integer;
        // An upper limit says what part of the cell the block covers: 1 over it is the number
        // of blocks along its axis.
        if (f.line.rfind(" 0.000{}", 0) == 0) f.in_range = [](double v) { return v > 0; };
    }
    return fields;
}

// Every number of the density file is read whole or refused with the file and the line (it
// named none), the run's outputs left as they were; each valid form is read as its value.
TEST(Densica_Number_Inventory, EveryNumberOfTheDensityFileIsReadWholeOrRefused) {
    inv::Program p = Import_Job();
    std::vector<Field> fields = Density_Fields(p);
    ASSERT_EQ(fields.size(), 3u + 15u + 8u);
    fields.front().value = [] { return State.Grid[0]; };
    inv::Check_Inventory(p, fields);
}

// Every number of the density file at the largest and smallest values its layout holds: a run
// that ends well writes every field of its listing, peaks and exports whole and finite, and a
// block or a grid the program cannot hold, or densities whose statistics single precision
// cannot take, are refused with the line.
TEST(Densica_Number_Inventory, EveryNumberOfTheDensityFileAtItsExtremesEndsWellOrIsRefused) {
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half ? "half a cell" : "the whole cell");
        const inv::Program p = Import_Job(half);
        inv::Check_Extremes(p, Density_Fields(p));
    }
}

// What the extremes cannot see in the text outputs: a density file whose limits place the
// exports' points nowhere (the .vts is binary, its points were infinite), whose block or grid
// is beyond what the program holds (a block of 9999 x 9999 x 9999 ended the program) or whose
// values stop short of its counts, is refused with the line, the outputs left as they were.
TEST(Densica_Number_Inventory, ADensityFileThatGivesNoMapIsRefusedWithItsLine) {
    const struct {
        std::string from, to;
        int line;
        std::string said;
    } cases[] = {
        {" 0.000 1.000   1.000", "3.4e38 1.000   1.000", 3, "The limits of an axis"},
        {" 0.000 1.000   1.000", " -1e38 1.000   1.000", 3, "The limits of an axis"},
        {" 0.000 1.000   0.000 1.000", " 1.000 0.500   0.000 1.000", 4, "The limits of an axis"},
        {"   2   2   2", "9999 999 999", 2, "more points than the largest grid"},
        {"   2   2   2", "   2   0   2", 2, "A grid count of the density file below 1"},
        {"   2   2   2", "   2   2   3", 2, "ends after line 7, 4 values short"},
        {" 0.000 1.000   1.000", " 0.000 1e-30   1.000", 3, "makes a grid larger"},
        {" 0.000 1.000   1.000", "-1.000 0.000   1.000", 3, "at 0 or below"},
    };
    failed_runs::Dotted_Folder folder;
    const inv::Program good = Import_Job();
    inv::Write_Job(good);
    ASSERT_EQ(good.run().status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        inv::Program p = Import_Job();
        std::string& text = p.job["job.mem"];
        text.replace(text.find(c.from), c.from.size(), c.to);
        inv::Write_Job(p);
        const auto before = inv::Outputs(p);
        const inv::Outcome o = p.run();
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(inv::Names_Line(o.said, "job.mem", c.line)) << o.said;
        EXPECT_NE(o.said.find(c.said), std::string::npos) << o.said;
        EXPECT_EQ(failed_runs::Differences(before, inv::Outputs(p)), std::vector<std::string>{});
    }
}

}  // namespace
