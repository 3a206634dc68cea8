// Every numeric field of valoria's input in one table: the structure (cell, atoms) and the
// keywords of the file (DMAX, TOL, the map line, the user's bond-valence parameters). Each
// damaged form of a number is refused with the file and the line, status 1, every output of the
// run before left as it was; each valid form is read as its plain value. What the format
// designs is held beside the table: a DMAX, TOL or map line that cannot be read takes the
// defaults, and DMAX reads a list of two distances that a comma may separate.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/cut_fields.h"
#include "support/failed_runs.h"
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

// So do a no-break space, a form feed and a vertical tab (Atom and a no-break space shifted the
// atom's words), and a NUL or a carriage return within a line is refused with it.
TEST(Valoria_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(
        Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPAR TI+4 O-2 1.815 0.37\nSOFTBVS\nRESTRAINTS\n"),
        {"job.qkf"});
}

TEST(Valoria_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPAR TI+4 O-2 1.815 0.37\n"),
                                 {"job.qkf"});
}

// A misspelt keyword, of valoria's or of the structure's, is named on the console and in the
// listing with its line.
TEST(Valoria_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    tab_words::Check_Misspelt_Keywords(
        Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPAR TI+4 O-2 1.815 0.37\nSOFTBVS\nRESTRAINTS\n"),
        {"job.qkf"}, {.listing = "job.bvs"});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Valoria_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(
        Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPAR TI+4 O-2 1.815 0.37\nSOFTBVS\nRESTRAINTS\n"),
        {"job.qkf"});
}

// A cell line written after another word is the structure's, as its reader takes it, and is
// not named; the cell's own line after such a line is named as read from it.
TEST(Valoria_Number_Inventory, TheStructuresLinesAreNamedAsItsReaderTakesThem) {
    tab_words::Check_Structure_Lines(Job("DISTANCE\nDMAX 3.2 0.5\nTOL 20\n"), "job.qkf",
                                     {.listing = "job.bvs"});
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

// A bond-valence energy landscape of rutile for the test ion Li+1 with the user's parameters of
// the Li-O pair on a BVELPAR line.
inv::Program Bvel_Job() {
    return Job("BVEL 8 8 8 LI+1 4.0 0.2\nOUTMAP\nBVELPAR LI+1 O-2 5.0 1.17 5.5 0.99 1.94 1.94\n");
}

// Rock salt as a CIF: valoria reads the structure from it when no keyword file is there, and
// lists the distances.
inv::Program Cif_Job() {
    inv::Program p;
    p.job = {{"job.cif",
              "data_nacl\n_cell_length_a 5.6402(3)\n_cell_length_b 5.6402\n"
              "_cell_length_c 5.6403\n_cell_angle_alpha 90\n_cell_angle_beta 90.0\n"
              "_cell_angle_gamma 90.00\n_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n"
              "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
              "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
              "_atom_site_U_iso_or_equiv\nNa1 Na1+ 0 0 0 1 0.0126\n"
              "Cl1 Cl1- 0.5 0.5 0.5(1) 1.0 0.0114\n"}};
    p.run = Run_Valoria;
    return p;
}

// The numbers of a BVELPAR line (the coordination number, R0, the cutoff, D0, Rmin and alpha)
// are each read whole or refused with the line.
TEST(Valoria_Number_Inventory, EveryNumberOfABvelparLineIsReadWholeOrRefused) {
    const inv::Program p = Bvel_Job();
    std::vector<Field> fields;
    for (const Field& f : inv::Every_Number(p, "job.qkf"))
        if (f.line.rfind("BVELPAR", 0) == 0) fields.push_back(f);
    ASSERT_EQ(fields.size(), 6u);
    inv::Check_Inventory(p, fields);
}

// Rock salt as a CIF whose sodium has an anisotropic displacement, a loop of its own.
inv::Program Anisotropic_Cif_Job() {
    inv::Program p = Cif_Job();
    std::string& cif = p.job["job.cif"];
    cif.replace(cif.find("_atom_site_U_iso_or_equiv\n"), 26,
                "_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n");
    cif.replace(cif.find("0.0126\n"), 7, "0.0126 Uani\n");
    cif.replace(cif.find("0.0114\n"), 7, "0.0114 Uiso\n");
    cif +=
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
        "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
        "_atom_site_aniso_U_23\nNa1 0.0126 0.0127 0.0128(3) 0.001 -0.002 0.0005\n";
    return p;
}

// Every number of the anisotropic displacement of a CIF's atom at its extremes: a U of 1e5
// angstrom squared ran its Beta, written in f12.6, into the next (0.00781862049.859375), and
// one of 1e6 wrote asterisks; the run ends with every term whole, or is refused with the line.
TEST(Valoria_Number_Inventory, AnAnisotropicDisplacementAtItsExtremesEndsWellOrIsRefused) {
    const inv::Program cif = Anisotropic_Cif_Job();
    std::vector<Field> fields;
    for (const Field& f : inv::Every_Number(cif, "job.cif"))
        if (number_fields::Written(f.line, f.good) ==
            "Na1 0.0126 0.0127 0.0128(3) 0.001 -0.002 0.0005")
            fields.push_back(f);
    ASSERT_EQ(fields.size(), 6u);
    inv::Check_Extremes(cif, fields);
}

// Every number of a BVELPAR line and of a CIF input at the largest and smallest values its
// reader takes and just beyond: a run that ends well writes every field of its listing, its map
// and its files whole and finite, and a value they cannot be made with is refused with its line.
TEST(Valoria_Number_Inventory, TheEnergyParametersAndACifAtTheirExtremesEndWellOrAreRefused) {
    const inv::Program p = Bvel_Job();
    std::vector<Field> fields;
    for (const Field& f : inv::Every_Number(p, "job.qkf"))
        if (f.line.rfind("BVELPAR", 0) == 0) fields.push_back(f);
    inv::Check_Extremes(p, fields);
    // The -3 of the group's symbol is none of the CIF's numbers.
    const inv::Program cif = Cif_Job();
    fields.clear();
    for (const Field& f : inv::Every_Number(cif, "job.cif"))
        if (f.line.rfind("_symmetry", 0) != 0) fields.push_back(f);
    inv::Check_Extremes(cif, fields);
}

// Energies the Morse parameters allow but the text map's fields do not hold (alpha 20 and D0
// 999 give some of 1e28 eV, written as asterisks in the point list's f14.6 and the minimum's
// f10.4) are written whole: each point line keeps its five numbers, none of them asterisks.
TEST(Valoria_Number_Inventory, EnergiesTooWideForTheTextMapAreWrittenWhole) {
    failed_runs::Dotted_Folder folder;
    const inv::Program p =
        Job("BVEL 8 8 8 LI+1 4.0 0.2\nOUTMAP\nBVELPAR LI+1 O-2 5.0 1.17 5.5 999 1.94 20\n");
    inv::Write_Job(p);
    const inv::Outcome o = p.run();
    ASSERT_EQ(o.status, 0) << o.said;
    const std::string map = console_test::Read_File("job.map");
    EXPECT_EQ(cut_fields::Lines_Unsound(map), std::vector<std::string>{});
    EXPECT_EQ(cut_fields::Lines_Unsound(console_test::Read_File("job.bvs")),
              std::vector<std::string>{});
    int points = 0;
    double largest = 0.0;
    bool after_head = false;
    for (const std::string& line : console_test::Console_Capture::split_lines(map)) {
        if (line.find("Energy(eV)") != std::string::npos) {
            after_head = true;
            continue;
        }
        if (!after_head) continue;
        std::istringstream words(line);
        std::vector<double> v;
        for (double x = 0; words >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 5u) << line;
        largest = std::max(largest, v[3]);
        ++points;
    }
    EXPECT_EQ(points, 8 * 8 * 8);
    EXPECT_GT(largest, 1e7);
}

}  // namespace
