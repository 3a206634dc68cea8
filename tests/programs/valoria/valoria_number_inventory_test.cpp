// Every numeric field of valoria's input in one table: the structure (cell, atoms) and the
// keywords of the file (DMAX, TOL, the map line, the user's bond-valence parameters). Each
// damaged form of a number is refused with the file and the line, status 1, every output of the
// run before left as it was; each valid form is read as its plain value. What the format
// designs is held beside the table: a DMAX, TOL or map line that cannot be read takes the
// defaults, and DMAX reads a list of two distances that a comma may separate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/number_inventory.h"
#include "support/tab_words.h"
#include "valoria_test_support.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using valoria::Settings;

inv::Outcome Run_Valoria() {
    return inv::Console_Run([] { return valoria::Run_Valoria({"job"}); });
}

inv::Program Job(const std::string& keywords) {
    inv::Program p;
    p.job = {{"job.qkf", valoria_test::Rutile_Qkf(keywords)}};
    p.run = Run_Valoria;
    return p;
}

// The words that no number is: the keyword keeps its defaults.
const std::vector<std::string> Words = {"1e",  "1e-",   "-",    ".",       "0x10",
                                        "+-1", "0.1.5", "1..5", "1.5(3)x", "abc"};

TEST(Valoria_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    const std::vector<number_forms::Valid> edges = {{"4.5937(5)", 4.5937, true},
                                                    {"4.", 4.0, false},
                                                    {"4.5937E0", 4.5937, false},
                                                    {"-.5", -0.5, false}};
    const std::vector<Field> structure = {
        {"job.qkf", "Cell {} 4.5937 2.9587 90 90 90", "4.5937", inv::Uncertainty, nullptr,
         [](double v) { return v > 0; }, edges},
        {"job.qkf",
         "Atom O1 O-2 {} 0.3048 0 0.5 0.25",
         "0.3048",
         inv::Uncertainty,
         nullptr,
         nullptr,
         {{"0.3048(2)", 0.3048, true},
          {".3048", 0.3048, false},
          {"3.048E-1", 0.3048, false},
          {".30(12)", 0.3, true}}},
        {"job.qkf", "Atom O1 O-2 0.3048 0.3048 0 {} 0.25", "0.5", inv::Uncertainty},
    };
    inv::Check_Inventory(Job("DISTANCE\n"), structure);
    const auto distance = [](double v) { return v > 0; };
    const std::vector<Field> keywords = {
        {"job.qkf",
         "DMAX {} 0.5",
         "3.2",
         inv::List,
         [] { return Settings.dmax; },
         distance,
         {{"3.", 3.0, false}, {"2.5E0", 2.5, false}, {"-.5", -0.5, false}},
         Words},
        {"job.qkf",
         "DMAX 3.2 {}",
         "0.5",
         inv::List,
         [] { return Settings.dangl; },
         [](double v) { return v >= 0; },
         {{"0.", 0.0, false}, {"2.5E-1", 0.25, false}, {"-.5", -0.5, false}},
         Words},
        {"job.qkf",
         "TOL {}",
         "20",
         inv::Plain,
         [] { return Settings.tolerance; },
         nullptr,
         {{"20.", 20.0, false}, {"2.5E1", 25.0, false}, {"+15", 15.0, false}},
         Words},
        {"job.qkf",
         "BVPAR TI+4 O-2 {} 0.37",
         "1.815",
         inv::Plain,
         nullptr,
         nullptr,
         {{"1.8", 1.8, false}, {"1.815E0", 1.815, false}, {"+1.8", 1.8, false}}},
        {"job.qkf",
         "BVPAR TI+4 O-2 1.815 {}",
         "0.37",
         inv::Plain,
         nullptr,
         nullptr,
         {{".37", 0.37, false}, {"3.7E-1", 0.37, false}, {"0.4", 0.4, false}}},
    };
    inv::Check_Inventory(Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPAR TI+4 O-2 1.815 0.37\n"),
                         keywords);
    const std::vector<Field> map = {
        {"job.qkf",
         "MAP 8 8 {} LI+1 4.0 0.2",
         "8",
         inv::Integer | inv::List,
         nullptr,
         nullptr,
         {},
         Words},
        {"job.qkf",
         "MAP 8 8 8 LI+1 {} 0.2",
         "4.0",
         inv::List,
         [] { return Settings.drmax; },
         [](double v) { return v > 0; },
         {{"4.", 4.0, false}, {"3.5E0", 3.5, false}, {"-.5", -0.5, false}},
         Words},
        // The delta may be left out, and a word after the cutoff leaves it out.
        {"job.qkf",
         "MAP 8 8 8 LI+1 4.0 {}",
         "0.2",
         inv::List,
         [] { return Settings.delta; },
         [](double v) { return v >= 0; },
         {{"0.", 0.0, false}, {"2.5E-1", 0.25, false}, {"-.5", -0.5, false}},
         {"abc"}},
    };
    inv::Check_Inventory(Job("MAP 8 8 8 LI+1 4.0 0.2\n"), map);
}

// A tab between the words of a line reads as the blank it stands for, in every line of the
// file: the structure's and the keywords'.
TEST(Valoria_Number_Inventory, ATabReadsAsTheBlankItStandsFor) {
    tab_words::Check_Tabs(Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPAR TI+4 O-2 1.815 0.37\n"),
                          {"job.qkf"});
}

// The space group's symbol with a long run of blanks between its words, or tabs, gives the
// group of its plain form: F m -3 with seven blanks before its m wrote group 202 (F m -3) into
// the listing and the CIF in place of 225.
TEST(Valoria_Number_Inventory, ASymbolWithRunsOfBlanksIsReadWhole) {
    inv::Program p;
    p.job = {{"job.qkf", valoria_test::NaCl_Qkf("DISTANCE\n")}};
    p.run = Run_Valoria;
    std::vector<std::string> variants;
    for (const std::string written :
         {"Spgr F m -3       m", "Spgr F  m  -3  m", "Spgr\tF\tm\t-3\tm", "Spgr F m -3 \t m",
          "Spgr  F m                        -3 m"}) {
        std::string text = p.job["job.qkf"];
        text.replace(text.find("Spgr F m -3 m"), 13, written);
        variants.push_back(text);
    }
    tab_words::Check_Same_As_Good(p, "job.qkf", variants);
}

// Every number of the structure and the keywords at the largest and smallest values its reader
// takes and just beyond: a run that ends well writes every field of its listings, maps and CIF
// whole and finite (the total charge and the cell's metric were asterisks and Infinity), and a
// value they cannot be written with is refused with its line.
TEST(Valoria_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    const inv::Program p = Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPAR TI+4 O-2 1.815 0.37\n");
    inv::Check_Extremes(p, inv::Every_Number(p, "job.qkf"));
    const inv::Program map = Job("MAP 8 8 8 LI+1 4.0 0.2\n");
    std::vector<Field> fields;
    for (const Field& f : inv::Every_Number(map, "job.qkf"))
        if (f.line.rfind("MAP", 0) == 0) fields.push_back(f);
    inv::Check_Extremes(map, fields);
}

// What the format designs: a DMAX, TOL or map line that holds a word where its numbers stand
// keeps the defaults (3.2 and 0 angstrom, 30 percent, a grid of 32 and a cutoff of 4), and a
// comma separates the two distances of DMAX.
TEST(Valoria_Number_Inventory, DesignedReadingsHold) {
    console_test::Scratch_Directory dir;
    for (const std::string& word : Words) {
        SCOPED_TRACE(word);
        std::string error;
        Settings = valoria::Valoria_Settings{};
        Settings.code = "job";
        const std::string text =
            "DMAX " + word + " 0.5\nTOL " + word + "\nMAP 8 " + word + " 8 LI+1 5.0 0.2\n";
        quarnel::File_Lines lines;
        console_test::Write_File("job.qkf", text);
        quarnel::Load_File_Lines("job.qkf", lines);
        ASSERT_TRUE(valoria::Read_Valoria_Keywords(lines, error)) << error;
        EXPECT_EQ(Settings.dmax, 3.2f);
        EXPECT_EQ(Settings.dangl, 0.0f);
        EXPECT_EQ(Settings.tolerance, 30.0f);
        EXPECT_EQ(Settings.na, 32);
        EXPECT_EQ(Settings.drmax, 4.0f);
    }
    std::string error;
    quarnel::File_Lines lines;
    console_test::Write_File("job.qkf", "DMAX 2,5\n");
    quarnel::Load_File_Lines("job.qkf", lines);
    ASSERT_TRUE(valoria::Read_Valoria_Keywords(lines, error)) << error;
    EXPECT_EQ(Settings.dmax, 2.0f);
    EXPECT_EQ(Settings.dangl, 5.0f);
}

}  // namespace
