// Every numeric field of every input stochar reads, in one table: the structure of the job
// (cell, atoms), the cost-term directives, the refinement directives and restraints (in the job
// and in a restraint file), the driver's keys, the annealing block and the observation files.
// Each damaged form of a number is refused with the file and the line, status 1, every output of
// the run before left as it was; each valid form is read as its plain value. What the format
// designs for a field is checked beside the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "refcodes/refcodes_core.h"
#include "stochar.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

inv::Outcome Run_Stochar() {
    return inv::Console_Run([] { return stochar::Main_Anneal_Structure({"job"}); });
}

// A monoclinic job of five atoms with a term of every family that reads numbers: agreement
// with the observed moduli, the three restraints, the anti-bump and coordination terms.
const std::string Structure =
    "Title stochar inventory\n"
    "Cell 9.3717 6.8859 9.3717 90 104.3 90\n"
    "Spgr P 1 21/c 1\n"
    "Atom Ca1 Ca+2 0.1738 0.5583 0.2427 0.48 1.0\n"
    "Atom P1 P+5 0.4184 0.3547 0.297 0.31 1.0\n"
    "Atom F1 F-1 0.0 0.25 0.0 1.09 1.0\n"
    "Atom O1 O-2 0.3101 0.5088 0.124 0.39 1.0\n"
    "Atom O2 O-2 0.5 0.2 0.4 0.52 1.0\n";

const std::string Directives =
    "coordination 6 4 1 2 2\n"
    "opti fobs-fcal 1 dis-restr 0.5 ang-restr 0.2 tor-restr 0.1 anti_bump 0.3 coordination 0.2\n"
    "dmax 3.2\n"
    "tol 20\n"
    "wave 1.5406\n"
    "damin O O 2.2 6\n"
    "HKL-OBS obs.hkl\n"
    "MIN-DSPACING 0.5\n"
    "vary xyz P1 0 1 0.01\n"
    "vary biso O1 0.1 2 0.1\n"
    "DFIX 1.53 0.02 P1 O1\n"
    "AFIX 109 2 O1 P1 O2\n"
    "TFIX 170 5 F1 O1 P1 O2\n"
    "SIM_ANN\n"
    "TEMPARM 2.0 0.9 1\n"
    "ALGOR_T 0 1 2 0 0.01\n"
    "SEEDVAL 7\n"
    "THRESHOLD 3.0\n";

const std::string Observed = "1 0 0 10.0 0.1\n0 1 1 20.0 0.2\n1 1 1 5.0 0.1\n2 0 0 8.0 0.3\n";

inv::Program Job(std::string structure = Structure, std::string directives = Directives) {
    inv::Program p;
    p.job = {{"job.qkf", structure + directives}, {"obs.hkl", Observed}};
    p.run = Run_Stochar;
    return p;
}

double Cell(int i) {
    return i <= 3 ? stochar::Job.cell.Lengths(i) : stochar::Job.cell.Angles(i - 3);
}

const quarnel::Atom_Record& Atom(int n) {
    return stochar::Job.atoms.Atoms(n);
}

// Bound k (lower, upper, step) of refined parameter i: X, Y, Z of P1, then Biso of O1.
double Bound(int k, int i) {
    return quarnel::Num_Refinable >= i ? quarnel::Param_Bounds(k, i) : -1.0;
}

// The fields with the ranges their readers keep: the largest and smallest values each takes,
// with every output of the run whole, and values just beyond them, refused. Elsewhere the
// extremes of single precision are written. Where a reader replaces a value by design (an
// occupancy below 1e-5 by the fraction of its site, an angle below 1e-5 by 90 degrees, a
// restraint's sigma below the smallest of its kind by that), the range starts there.
std::vector<Field> With_Ranges(std::vector<Field> fields) {
    const inv::Extremes edge{{"1e-3", "1e6"}, {"0", "1.00001e6"}};
    const inv::Extremes coordinate{{"-1000", "1000", "1e-30"}, {"-1000.01", "1000.01"}};
    const inv::Extremes limit{{"-1e6", "1e6"}, {"-1.00001e6", "1.00001e6"}};
    const inv::Extremes step{{"-3.4e38", "3.4e38", "1e-30"}, {"3.5e38"}};
    const inv::Extremes observed{{"-1e15", "1e15"}, {"-1.00001e15", "1.00001e15"}};
    // A restraint's target is refused where its cost, the square of its deviation over its
    // sigma, is beyond single precision.
    const inv::Extremes target{{"-1e15", "1e15", "1e-30"}, {"-1e30", "1e30", "3.5e38"}};
    // The smallest sigma of each kind stands for any below it.
    const auto sigma = [](const char* smallest) { return inv::Extremes{{smallest, "1e15"}, {}}; };
    const std::map<std::string, inv::Extremes> ranges = {
        {"Cell {} 6.8859 9.3717 90 104.3 90", edge},
        {"Cell 9.3717 6.8859 {} 90 104.3 90", edge},
        {"Cell 9.3717 6.8859 9.3717 90 {} 90", {{"1", "179"}, {"0", "180"}}},
        {"Atom Ca1 Ca+2 {} 0.5583 0.2427 0.48 1.0", coordinate},
        {"Atom Ca1 Ca+2 0.1738 0.5583 {} 0.48 1.0", coordinate},
        {"Atom Ca1 Ca+2 0.1738 0.5583 0.2427 0.48 {}", {{"1e-5", "1e6"}, {"1.00001e6"}}},
        {"Atom O2 O-2 0.5 0.2 0.4 {} 1.0", {{"-100", "1e6"}, {"-100.01", "1.00001e6"}}},
        {"dmax {}", {{"1e-30", "10"}, {"0", "10.001"}}},
        {"damin O O {} 6", {{"1e-30", "100"}, {"0", "100.01"}}},
        {"damin O O 2.2 {}", {{"1", "100"}, {"0", "101"}}},
        {"vary xyz P1 {} 1 0.01", limit},
        {"vary xyz P1 0 {} 0.01", limit},
        {"vary xyz P1 0 1 {}", step},
        {"vary biso O1 0.1 2 {}", step},
        {"DFIX {} 0.02 P1 O1", target},
        {"DFIX 1.53 {} P1 O1", sigma("0.0001")},
        {"AFIX {} 2 O1 P1 O2", target},
        {"AFIX 109 {} O1 P1 O2", sigma("0.001")},
        {"TFIX {} 5 F1 O1 P1 O2", target},
        {"TFIX 170 {} F1 O1 P1 O2", sigma("0.02")},
        {"0 1 1 {} 0.2", observed},
        {"0 1 1 20.0 {}", {{"0", "1e15"}, {"-1e-30", "1.00001e15"}}},
        {"0 1 1 {} 0.5 0", observed},
        {"0 1 1 30.0 {} 0", {{"0", "1e15"}, {"-1e-30", "1.00001e15"}}},
        {"0 1 1 {} 0.1 0 0 0 16.2", observed},
        {"2 2 1 3 {} 4 0 0 15", observed},
        {"0 1 1 20 {} 0 0 0 16.2", {{"0", "1e15"}, {"-1e-30", "1.00001e15"}}},
    };
    for (Field& f : fields)
        if (const auto r = ranges.find(f.line); r != ranges.end()) f.extremes = r->second;
    return fields;
}

// Every numeric field of the job of Job(), in the order of its lines.
std::vector<Field> Job_Fields() {
    const auto edge = [](double v) { return v > 0; };
    const auto angle = [](double v) { return v > 0 && v < 180; };
    const auto weight = [](double v) { return v >= 0; };
    const auto above_zero = [](double v) { return v > 0; };
    // The cell's valid forms are edges and angles a run can use.
    const std::vector<number_forms::Valid> edges = {{"9.234(5)", 9.234, true},
                                                    {"9.", 9.0, false},
                                                    {"9.5E0", 9.5, false},
                                                    {"-.5", -0.5, false},
                                                    {"9.5(12)", 9.5, true}};
    const std::vector<number_forms::Valid> angles = {{"104.234(5)", 104.234, true},
                                                     {"104.", 104.0, false},
                                                     {"1.043E2", 104.3, false},
                                                     {"-.5", -0.5, false}};
    // A restraint's sigma below the smallest its kind takes is raised to it (0.0001 angstrom,
    // 0.001 and 0.02 degrees).
    const std::vector<number_forms::Valid> sigmas = {
        {"0.5", 0.5, false}, {"2.", 2.0, false}, {"3.E-1", 0.3, false}, {".25", 0.25, false}};
    const std::vector<Field> fields = {
        // The structure: the cell and every number of an atom, with their uncertainties.
        {"job.qkf", "Cell {} 6.8859 9.3717 90 104.3 90", "9.3717", inv::Uncertainty,
         [] { return Cell(1); }, edge, edges},
        {"job.qkf", "Cell 9.3717 6.8859 {} 90 104.3 90", "9.3717", inv::Uncertainty,
         [] { return Cell(3); }, edge, edges},
        {"job.qkf", "Cell 9.3717 6.8859 9.3717 90 {} 90", "104.3", inv::Uncertainty,
         [] { return Cell(5); }, angle, angles},
        {"job.qkf", "Atom Ca1 Ca+2 {} 0.5583 0.2427 0.48 1.0", "0.1738", inv::Uncertainty,
         [] { return Atom(1).Position(1); }},
        {"job.qkf", "Atom Ca1 Ca+2 0.1738 0.5583 {} 0.48 1.0", "0.2427", inv::Uncertainty,
         [] { return Atom(1).Position(3); }},
        {"job.qkf",
         "Atom Ca1 Ca+2 0.1738 0.5583 0.2427 0.48 {}",
         "1.0",
         inv::Uncertainty,
         [] { return Atom(1).Occ; },
         nullptr,
         {{"1.0(1)", 1.0, true}, {"1.", 1.0, false}, {"1.E0", 1.0, false}, {".5(1)", 0.5, true}}},
        {"job.qkf", "Atom O2 O-2 0.5 0.2 0.4 {} 1.0", "0.52", inv::Uncertainty,
         [] { return Atom(5).Biso; }},
        // The cost terms, their parameters and the driver's keys.
        {"job.qkf",
         "opti fobs-fcal {} dis-restr 0.5 ang-restr 0.2 tor-restr 0.1 anti_bump 0.3 "
         "coordination 0.2",
         "1",
         inv::Plain,
         nullptr,
         weight,
         {},
         {"abc"}},
        {"job.qkf",
         "opti fobs-fcal 1 dis-restr 0.5 ang-restr 0.2 tor-restr 0.1 anti_bump 0.3 "
         "coordination {}",
         "0.2",
         inv::Plain,
         nullptr,
         weight,
         {},
         {"abc"}},
        {"job.qkf", "coordination {} 4 1 2 2", "6", inv::Plain,
         [] { return Atom(1).Free_Values(stochar::Coord_Expected_Slot); }, weight},
        {"job.qkf", "coordination 6 4 1 2 {}", "2", inv::Plain,
         [] { return Atom(5).Free_Values(stochar::Coord_Expected_Slot); }, weight},
        {"job.qkf",
         "dmax {}",
         "3.2",
         inv::Plain,
         [] { return stochar::Cost.coord_dmax; },
         above_zero,
         {{"3.", 3.0, false}, {"-.5", -0.5, false}, {"3.2E0", 3.2, false}}},
        {"job.qkf", "tol {}", "20", inv::Plain, nullptr, above_zero},
        {"job.qkf",
         "wave {}",
         "1.5406",
         inv::Plain,
         [] { return stochar::Cost.wavelength; },
         above_zero,
         {{"1.", 1.0, false},
          {"-.5", -0.5, false},
          {"1.5406E0", 1.5406, false},
          {".7093", 0.7093, false}}},
        {"job.qkf", "damin O O {} 6", "2.2", inv::Plain,
         [] { return stochar::Cost.bumps.at(0).dmin; }, above_zero},
        {"job.qkf", "damin O O 2.2 {}", "6", inv::Integer},
        {"job.qkf", "MIN-DSPACING {}", "0.5", inv::Plain, nullptr, weight},
        // The refinement directives and the restraints.
        {"job.qkf", "vary xyz P1 {} 1 0.01", "0", inv::Plain, [] { return Bound(1, 1); }},
        {"job.qkf",
         "vary xyz P1 0 {} 0.01",
         "1",
         inv::Plain,
         [] { return Bound(2, 3); },
         nullptr,
         {{"1.", 1.0, false}, {"1.E0", 1.0, false}, {".9", 0.9, false}}},
        {"job.qkf", "vary xyz P1 0 1 {}", "0.01", inv::Plain, [] { return Bound(3, 1); }},
        {"job.qkf", "vary biso O1 0.1 2 {}", "0.1", inv::Plain, [] { return Bound(3, 4); }},
        {"job.qkf", "DFIX {} 0.02 P1 O1", "1.53", inv::Plain,
         [] { return quarnel::Dist_Restraints(1).Obs; }},
        {"job.qkf", "DFIX 1.53 {} P1 O1", "0.02", inv::Plain,
         [] { return quarnel::Dist_Restraints(1).Sigma; }, nullptr, sigmas},
        {"job.qkf", "AFIX {} 2 O1 P1 O2", "109", inv::Plain,
         [] { return quarnel::Angle_Restraints(1).Obs; }},
        {"job.qkf", "AFIX 109 {} O1 P1 O2", "2", inv::Plain,
         [] { return quarnel::Angle_Restraints(1).Sigma; }, nullptr, sigmas},
        {"job.qkf", "TFIX {} 5 F1 O1 P1 O2", "170", inv::Plain,
         [] { return quarnel::Torsion_Restraints(1).Obs; }},
        {"job.qkf", "TFIX 170 {} F1 O1 P1 O2", "5", inv::Plain,
         [] { return quarnel::Torsion_Restraints(1).Sigma; }, nullptr, sigmas},
        // The annealing block.
        {"job.qkf", "TEMPARM {} 0.9 1", "2.0", inv::Plain},
        {"job.qkf", "TEMPARM 2.0 {} 1", "0.9", inv::Plain},
        {"job.qkf", "TEMPARM 2.0 0.9 {}", "1", inv::Integer},
        {"job.qkf", "ALGOR_T {} 1 2 0 0.01", "0", inv::Integer},
        {"job.qkf", "ALGOR_T 0 {} 2 0 0.01", "1", inv::Integer},
        {"job.qkf", "ALGOR_T 0 1 {} 0 0.01", "2", inv::Integer},
        {"job.qkf", "ALGOR_T 0 1 2 {} 0.01", "0", inv::Integer},
        {"job.qkf", "ALGOR_T 0 1 2 0 {}", "0.01", inv::Plain},
        {"job.qkf", "SEEDVAL {}", "7", inv::Integer},
        {"job.qkf", "THRESHOLD {}", "3.0", inv::Plain},
        // The observed moduli, free-format records: the values after a record's last are
        // further columns of the file.
        {"obs.hkl", "0 {} 1 20.0 0.2", "1", inv::Integer | inv::List},
        {"obs.hkl", "0 1 1 {} 0.2", "20.0", inv::List},
        {"obs.hkl", "0 1 1 20.0 {}", "0.2", inv::List, nullptr, weight},
    };
    return With_Ranges(fields);
}

TEST(Stochar_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Check_Inventory(Job(), Job_Fields());
}

// A job with a restraint file and the observed groups of an integrated-intensity file.
inv::Program Restraint_Job() {
    inv::Program p = Job(Structure,
                         "opti fofc-powder 1 dis-restr 0.5 ang-restr 0.2\nRESTR_FILE restr.txt\n"
                         "HKL-OBS obs.int\nvary xyz P1 0 1 0.01\nSIM_ANN\nTEMPARM 2.0 0.9 1\n"
                         "ALGOR_T 0 1 2 0 0.01\nSEEDVAL 7\n");
    p.job.erase("obs.hkl");
    p.job["restr.txt"] = "DFIX 1.53 0.02 P1 O1\nAFIX 109 2 O1 P1 O2\n";
    p.job["obs.int"] =
        "groups\n(3i4,2f10.2)\n1.5406 0 0\n1 0 0 0 0 0\n0 1 1 30.0 0.5 0\n2 0 0 8.0 0.3 0\n";
    return p;
}

// The numeric fields of the restraint file and of the integrated-intensity file.
std::vector<Field> Restraint_Fields() {
    return With_Ranges({
        {"restr.txt", "DFIX {} 0.02 P1 O1", "1.53", inv::Plain,
         [] { return quarnel::Dist_Restraints(1).Obs; }},
        {"restr.txt",
         "AFIX 109 {} O1 P1 O2",
         "2",
         inv::Plain,
         [] { return quarnel::Angle_Restraints(1).Sigma; },
         nullptr,
         {{"0.5", 0.5, false}, {"2.", 2.0, false}, {"3.E-1", 0.3, false}, {".25", 0.25, false}}},
        {"obs.int", "{} 0 0", "1.5406", inv::List, [] { return stochar::Obs.wavelength; },
         [](double v) { return v > 0; }},
        {"obs.int", "1 {} 0 0 0 0", "0", inv::Integer | inv::List},
        {"obs.int", "0 1 1 {} 0.5 0", "30.0", inv::List},
        {"obs.int", "0 1 1 30.0 {} 0", "0.5", inv::List, nullptr, [](double v) { return v >= 0; }},
        {"obs.int", "2 0 0 8.0 0.3 {}", "0", inv::List},
    });
}

// A job of the weighted profile term: the reflections of an integrated-intensity file and the
// observed profile of the engine's profile file with their contributions.
inv::Program Profile_Job() {
    inv::Program p = Job(Structure,
                         "opti powder_wprofile 1\nHKL-OBS obs.int\nWEIGHT 1\nPROFILE-OBS obs\n"
                         "vary xyz P1 0 1 0.01\nSIM_ANN\nTEMPARM 2.0 0.9 1\nALGOR_T 0 1 2 0 0.01\n"
                         "SEEDVAL 7\n");
    p.job.erase("obs.hkl");
    p.job["obs.int"] =
        "reflections\n(3i4,2f12.4,3f8.2,f10.4)\n1.5406 0 0\n1 0 0 10 0.1 0 0 0 9.8\n"
        "0 1 1 20 0.1 0 0 0 16.2\n1 1 1 30 0.1 0 0 0 30.5\n";
    std::string spr = "! Npoi  Neff x-unit\n     4     3     0\n! header\n! contributions\n";
    const char* counts[4] = {"90", "80", "90", "60"};
    for (int i = 0; i < 4; ++i)
        spr += std::to_string(i + 1) + " " + std::to_string(i + 1) + " 1 3 " + counts[i] +
               " 4 0 0 " + std::to_string(10 + 5 * i) + "\n" + std::string(24, ' ') +
               "      0.5000      1.0000      0.2500\n";
    p.job["obs.spr"] = spr;
    return p;
}

std::vector<Field> Profile_Fields() {
    return With_Ranges({
        {"job.qkf", "WEIGHT {}", "1", inv::Integer},
        {"obs.int", "0 1 1 {} 0.1 0 0 0 16.2", "20", inv::List},
        {"obs.int", "0 1 1 20 {} 0 0 0 16.2", "0.1", inv::List, nullptr,
         [](double v) { return v >= 0; }},
        {"obs.int", "0 1 1 20 0.1 0 0 0 {}", "16.2", inv::List, nullptr,
         [](double v) { return v > 0 && v < 180; }},
        {"obs.spr", "2 2 1 3 {} 4 0 0 15", "80", inv::List},
    });
}

TEST(Stochar_Number_Inventory, TheProfileTermsFilesAreReadWholeOrRefused) {
    inv::Check_Inventory(Profile_Job(), Profile_Fields());
}

// The restraints of a restraint file and the observed groups of an integrated-intensity file:
// the same readers, with their lines named in their own files.
TEST(Stochar_Number_Inventory, RestraintAndGroupFilesAreReadWholeOrRefused) {
    inv::Check_Inventory(Restraint_Job(), Restraint_Fields());
}

// What the format designs for the fields of the table: a term named without a weight (a word
// after it) weighs 1, and the records of an observation file are free-format lists (a comma
// separates two values, the values after a record's last on its line are further columns).
TEST(Stochar_Number_Inventory, DesignedReadingsHold) {
    failed_runs::Dotted_Folder folder;
    const auto read = [](const std::string& from, const std::string& to, const char* file) {
        inv::Write_Job(Job());
        std::string text = std::string(file) == "job.qkf" ? Structure + Directives : Observed;
        text.replace(text.find(from), from.size(), to);
        console_test::Write_File(file, text);
        console_test::Console_Capture console("");
        quarnel::Annealing_Conditions c;
        EXPECT_TRUE(stochar::Read_Stochar_Job("job", c)) << console.text();
        return c;
    };
    read("fobs-fcal 1 ", "fobs-fcal abc ", "job.qkf");
    EXPECT_NEAR(stochar::Cost.weight[1], 1.0 / 2.3, 1e-6);
    read("0 1 1 20.0 0.2", "0 1 1 20.0 1,5", "obs.hkl");
    bool found = false;
    for (int i = 1; i <= stochar::Obs.reflections.Count; ++i) {
        const quarnel::Reflection_Record& r = stochar::Obs.reflections.Reflections(i);
        if (r.Hkl(1) == 0 && r.Hkl(2) == 1 && r.Hkl(3) == 1) {
            found = true;
            EXPECT_EQ(r.Fobs, 20.0f);
            EXPECT_EQ(r.SFobs, 1.0f);
        }
    }
    EXPECT_TRUE(found);
}

// A tab where a blank parts the words, on every line of every input of both jobs (the
// structure, the directives, the driver's keys, the annealing block, a restraint file, the
// observations): the run gives what the line gives with blanks.
TEST(Stochar_Words, ATabPartsTheWordsOfEveryLineAsABlankDoes) {
    tab_words::Check_Tabs(Job(), {"job.qkf", "obs.hkl"});
    tab_words::Check_Tabs(Restraint_Job(), {"job.qkf", "restr.txt", "obs.int"});
}

// So do a no-break space, a form feed and a vertical tab (DFIX and a no-break space made a
// restraint of 0.01 angstrom of the sigma), and a NUL or a carriage return within a line is
// refused with it.
TEST(Stochar_Words, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Job(), {"job.qkf", "obs.hkl"});
    tab_words::Check_Separators(Restraint_Job(), {"job.qkf", "restr.txt", "obs.int"});
}

TEST(Stochar_Words, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Job(), {"job.qkf", "obs.hkl"});
    tab_words::Check_Line_Faults(Restraint_Job(), {"job.qkf", "restr.txt", "obs.int"});
}

// The engine's profile file the profile terms read holds the same rules: its list-directed
// points parted by what stands for a blank, a NUL or a carriage return within a line refused with
// the file and the line, where it was taken as a point of zeros or its line was cut there.
TEST(Stochar_Words, TheProfileFileHoldsTheLineRules) {
    tab_words::Check_Separators(Profile_Job(), {"obs.spr"});
    tab_words::Check_Line_Faults(Profile_Job(), {"obs.spr"});
}

// A misspelt cost term of the opti line switched its term off without a word: each is named with
// the file, the line and the word, on the console and in the listing, and the run goes on.
TEST(Stochar_Words, AMisspeltCostTermIsNamedWithItsLine) {
    failed_runs::Dotted_Folder folder;
    const inv::Program good = Job();
    const std::string opti =
        "opti fobs-fcal 1 dis-restr 0.5 ang-restr 0.2 tor-restr 0.1 anti_bump 0.3 coordination 0.2";
    const std::size_t at = good.job.at("job.qkf").find(opti);
    ASSERT_NE(at, std::string::npos);
    const int line = static_cast<int>(
        std::count(good.job.at("job.qkf").begin(), good.job.at("job.qkf").begin() + at, '\n') + 1);
    for (const char* term :
         {"fobs-fcal", "dis-restr", "ang-restr", "tor-restr", "anti_bump", "coordination"}) {
        std::string misspelt = term;
        std::swap(misspelt[0], misspelt[1]);
        inv::Program p = good;
        std::string& qkf = p.job.at("job.qkf");
        qkf.replace(qkf.find(term, at), std::string(term).size(), misspelt);
        inv::Write_Job(p);
        const inv::Outcome o = p.run();
        SCOPED_TRACE(misspelt);
        const auto names = [&](const std::string& said) {
            return inv::Names_Line(said, "job.qkf", line) &&
                   said.find(misspelt + " is no cost term") != std::string::npos;
        };
        EXPECT_EQ(o.status, 0) << inv::Ending(o.said);
        EXPECT_TRUE(names(o.said)) << inv::Ending(o.said);
        EXPECT_TRUE(names(console_test::Read_File("job.out")));
    }
    // The good line names none, a term followed by its weights or by another term.
    inv::Write_Job(good);
    EXPECT_EQ(good.run().said.find("no cost term"), std::string::npos);
}

// A misspelt keyword of the job (of the structure, a directive, a cost term's, the driver's,
// the annealing block's) or of a restraint file is named on the console and in the listing with
// its line. The observations hold none.
TEST(Stochar_Words, AMisspeltKeywordIsNamedWithItsLine) {
    tab_words::Check_Misspelt_Keywords(Job(), {"job.qkf"}, {.listing = "job.out"});
    tab_words::Check_Misspelt_Keywords(Restraint_Job(), {"job.qkf", "restr.txt"},
                                       {.listing = "job.out"});
}

// A keyword with its first value against it (DFIX1.53, Cell5.64) or a Unicode space after it
// (Spgr and an ideographic space) reads as the keyword and its value; a control character
// against it is refused with its line.
TEST(Stochar_Words, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(Job(), {"job.qkf"});
    tab_words::Check_Keyword_Ends(Restraint_Job(), {"job.qkf", "restr.txt"});
}

// A cell line written after another word is the structure's, as its reader takes it, and is
// not named; the cell's own line after such a line is named as read from it.
TEST(Stochar_Words, TheStructuresLinesAreNamedAsItsReaderTakesThem) {
    tab_words::Check_Structure_Lines(Job(), "job.qkf", {.listing = "job.out"});
}

// The columns around the width at which the splitter of the refinement directives cut the text
// after the keyword (150 characters: a vary step from column 153 on read as 0.0000), and one far
// beyond: every numeric field of both jobs, its good number written from each, is read whole.
TEST(Stochar_Words, EveryNumberIsReadWholeFromAnyColumn) {
    failed_runs::Dotted_Folder folder;
    const std::pair<inv::Program, std::vector<Field>> jobs[] = {
        {Job(), Job_Fields()}, {Restraint_Job(), Restraint_Fields()}};
    for (const auto& [p, fields] : jobs)
        for (const Field& f : fields)
            for (const std::size_t column : {148, 150, 153, 155, 156, 157, 160, 400}) {
                inv::Write_Job(p);
                console_test::Write_File(f.file, inv::Written_As(p, f, inv::Moved_To(f, column)));
                const inv::Outcome o = p.run();
                const std::string what = f.file + ": " + f.good + " from column " +
                                         std::to_string(column) + " of " + f.line;
                EXPECT_EQ(o.status, 0) << what << "\n" << inv::Ending(o.said);
                if (o.status == 0 && f.value) {
                    EXPECT_NEAR(f.value(), std::stod(f.good),
                                1e-6 * std::max(1.0, std::fabs(std::stod(f.good))))
                        << what;
                }
            }
}

// A number written across a "/": the run time's reader takes what stands before it and ends the
// values there (SEEDVAL 1/2x read as the seed 1, MIN-DSPACING 0.5/2 as 0.5). In every numeric
// field of both jobs it is refused with the file and the line, status 1, no output changed.
TEST(Stochar_Words, ANumberAcrossASlashIsRefusedInEveryField) {
    const std::pair<inv::Program, std::vector<Field>> jobs[] = {
        {Job(), Job_Fields()}, {Restraint_Job(), Restraint_Fields()}};
    for (const auto& [p, fields] : jobs) {
        failed_runs::Dotted_Folder folder;
        inv::Write_Job(p);
        ASSERT_EQ(p.run().status, 0);
        for (const Field& f : fields)
            for (const char* form : {"1/2x", "1/2", "0.5/3"}) inv::Expect_Refused(p, f, form);
    }
}

// Every number of every line of every input of the three jobs, the fields of the tables above
// with their ranges and the others with the extremes of single precision: a run of status 0
// leaves every output whole, a value beyond is refused with its line.
TEST(Stochar_Number_Inventory, EveryNumberOfEveryLineAtItsExtremesEndsWellOrIsRefused) {
    std::vector<Field> profile = Profile_Fields();
    // The unit of the abscissa in the profile file's header is a word, any word.
    profile.push_back({"obs.spr",
                       "     4     3     {}",
                       "0",
                       inv::List,
                       nullptr,
                       nullptr,
                       {},
                       {},
                       {{"-3.5e38", "3.5e38"}, {}}});
    // The last reflection that contributes to a point: one just before the first (0, or -0)
    // leaves the point none, and the line of its contributions is then read, and refused, as
    // the next point; one before that, or beyond the reflections, is refused with its own line.
    // One below the three its contributions line holds leaves values there that no point takes:
    // that line is refused (below).
    const std::size_t first_point = profile.size();
    for (int point = 1; point <= 4; ++point) {
        const std::string n = std::to_string(point);
        profile.push_back({"obs.spr",
                           n + " " + n + " 1 {} " +
                               (point == 2   ? "80"
                                : point == 4 ? "60"
                                             : "90") +
                               " 4 0 0 " + std::to_string(5 + 5 * point),
                           "3",
                           inv::List,
                           nullptr,
                           nullptr,
                           {},
                           {},
                           {{"3"}, {"-1", "-2147483648", "2147483648", "1e30", "-0.5"}}});
    }
    const std::vector<std::pair<inv::Program, std::vector<Field>>> jobs = {
        {Job(), Job_Fields()}, {Restraint_Job(), Restraint_Fields()}, {Profile_Job(), profile}};
    for (const auto& [p, fields] : jobs)
        for (const auto& [file, text] : p.job)
            inv::Check_Extremes(
                p, inv::Every_Number(
                       p, file, file == "job.qkf" || file == "restr.txt" ? inv::Plain : inv::List,
                       fields));
    for (int point = 1; point <= 4; ++point)
        for (const char* last : {"1", "2"}) {
            const Field& f = profile[first_point + static_cast<std::size_t>(point - 1)];
            SCOPED_TRACE(f.line + " with " + last);
            const inv::Outcome o = inv::Run_With(Profile_Job(), f, last);
            EXPECT_EQ(o.status, 1);
            EXPECT_TRUE(Profile_Job().names(o.said, "obs.spr", 4 + 2 * point))
                << inv::Ending(o.said);
        }
}

}  // namespace
