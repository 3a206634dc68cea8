// The head of a phase: name line, COMMANDS block, flag and per-pattern records with the values
// derived from them, bond-valence records and the space-group line.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_reference.h"
#include "zid_test_support.h"

namespace {

using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using zid_test::Control_File;
using zid_test::Reader_Messages;

// Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More, with the given Jbt and Irf.
std::string Single_Flags(int nat, int jbt, int irf, const std::string& rest = "0 0 0 0.0 0 0 0") {
    // The record has 15 values, so `rest` must bring the last seven, Isy to More. The default
    // writes 0 for each, and its final 0 (More) means that no further record follows.
    // Single_Flags(6, 0, 0) gives "6 0 0 0.0 0.0 0.0 0 0 0 0 0 0.0 0 0 0". The newline at the end
    // lets a test append the space-group line directly.
    return std::to_string(nat) + " 0 0 0.0 0.0 0.0 " + std::to_string(jbt) + " " +
           std::to_string(irf) + " " + rest + "\n";
}

// Reads the head of phase n from the current control file and returns its number of atoms. Every
// other result is left in the engine's global blocks and in FindFMT_Error_Code. A test therefore
// makes its Control_File first, then calls Fresh_Job, then changes the settings it needs, and
// calls this last. The -1 tells a count that was not set from a count of 0.
int Read_Head(int n) {
    int nat = -1;
    engine::Read_Phase_Head(n, nat);
    return nat;
}

// The reader has to look at the line after the name to learn whether a COMMANDS block opens there.
// Here it finds flags instead, so the same line must serve again as the flag record; if it were
// lost, the space-group line would be taken for flags.
TEST(Phase_Head, WithoutCommandsTheLineIsReadAgainAsTheFlagRecord) {
    const std::string text = "garnet phase\n! Nat Dis ...\n" + Single_Flags(6, 0, 0) + "I a -3 d\n";
    Control_File file(text);
    zid_test::Fresh_Job();
    EXPECT_EQ(Read_Head(1), 6);
    // Reader_Messages()[0] is evaluated only when the assertion fails, so a reading without
    // messages does not index an empty list.
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(text));
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "garnet phase");
    EXPECT_EQ(Phase_Flags.Phase_Command_Count(1), 0);
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "I a -3 d");
    // Values the reader derives for pattern 1.
    EXPECT_EQ(Pattern_Block.Pref_Directions(1, 3, 1, 1), 1.0f);
    // The record gives Npr as 0, which stands for the pattern's own value, 7 here. The direction
    // checked above is derived too: the record's 0 0 0 is no direction and becomes 0, 0, 1.
    EXPECT_EQ(Pattern_Block.Phase_Npr(1, 1), 7);
    EXPECT_EQ(Pattern_Block.Jtyp(1, 1), 2);
    EXPECT_EQ(Pattern_Block.Brind(1, 1), 1.0f);
    EXPECT_EQ(Pattern_Block.Phase_Contribution(1, 1), 1);
    EXPECT_EQ(Phase_Flags.Nvk_Sign(1), "N");
    // 96 operators: the I centring halves them, the centre at the origin halves them again.
    EXPECT_EQ(Phase_Flags.Nsym(1), 24);
    EXPECT_EQ(Phase_Flags.Cen(1), 2);
    EXPECT_EQ(Phase_Flags.Lattice_Factor(1), 4.0f);
    EXPECT_EQ(Phase_Flags.Lattice_Factor_Sq(1), 16);
}

// The block opens with an indented lower-case word, closes with a lower-case one, and has one
// keyword in lower case behind blanks. None of this may change how the lines are understood.
TEST(Phase_Head, CommandsBlockInAnyCaseWithItsKeywords) {
    const std::string text =
        "Hematite\n"
        "   commands\n"
        "CONTENT Fe 4 O 6\n"
        "  nn_grid 32 32 48\n"
        "LAYER_B 3\n"
        "MAG_MERGE  EFF_MOMENT\n"
        "end\n" +
        Single_Flags(2, 0, 0) + "R -3 c\n";
    Control_File file(text);
    zid_test::Fresh_Job();
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(text));
    // The count covers the four lines between the opening and closing words, not those two. Each
    // is stored as it was written: the second keeps its leading blanks and its lower case.
    ASSERT_EQ(Phase_Flags.Phase_Command_Count(1), 4);
    EXPECT_EQ(Phase_Flags.Phase_Command_Lines(1, 2), "  nn_grid 32 32 48");
    const auto& content = Run_Controls.Cell_Content;
    ASSERT_EQ(content.N_Entries, 2);
    EXPECT_EQ(content.Symbol(1), "Fe");
    EXPECT_EQ(content.Count(1), 4);
    // The file gives a symbol and a count; the atomic number is found from the symbol, 26 for Fe
    // and 8 for O.
    EXPECT_EQ(content.Z(1), 26);
    EXPECT_EQ(content.Symbol(2), "O");
    EXPECT_EQ(content.Count(2), 6);
    EXPECT_EQ(content.Z(2), 8);
    EXPECT_TRUE(Phase_Flags.Content_Given(1));
    EXPECT_EQ(Phase_Flags.NN_Grid(1, 1), 32);
    EXPECT_EQ(Phase_Flags.NN_Grid(1, 3), 48);
    // The letter of the keyword gives the kind, 2 for LAYER_B, and the number after it gives the
    // order.
    EXPECT_EQ(Phase_Flags.Layer_Kind(1), 2);
    EXPECT_EQ(Phase_Flags.Layer_Order(1), 3);
    // Only the first keyword of the third group on a line acts.
    EXPECT_TRUE(Phase_Flags.Mag_Merge(1));
    EXPECT_FALSE(Phase_Flags.Eff_Moment(1));
}

// The content table belongs to the run and not to a phase, so the three phases share one, while
// Content_Given is kept for each phase. Phase 2 must replace the entries of phase 1, and phase 3,
// whose count 1.5 is no integer, must leave those of phase 2 as they are.
TEST(Phase_Head, LaterContentReplacesTheTableAndUnreadableContentChangesNothing) {
    const std::string text = "one\nCOMMANDS\nCONTENT Fe 4 O 6\nEND\n" + Single_Flags(1, 0, 0) +
                             "P 1\n"
                             "two\nCOMMANDS\nCONTENT Mn 2\nEND COMMANDS\n" +
                             Single_Flags(1, 0, 0) +
                             "P 1\n"
                             "three\nCOMMANDS\nCONTENT Ca 1.5\nEND\n" +
                             Single_Flags(1, 0, 0) + "P 1\n";
    Control_File file(text);
    zid_test::Fresh_Job();
    Phase_Flags.Nph = 3;
    for (int n = 1; n <= 3; ++n) Read_Head(n);
    // A CONTENT line that cannot be read is passed over without an error. This differs from a bad
    // NN_GRID, LAYER_C or MAGDOM line, which ends the reading with code 100.
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(text));
    // One entry shows that the table was replaced: had Mn been added to Fe and O there would be
    // three.
    EXPECT_EQ(Run_Controls.Cell_Content.N_Entries, 1);
    EXPECT_EQ(Run_Controls.Cell_Content.Symbol(1), "Mn");
    EXPECT_EQ(Run_Controls.Cell_Content.Z(1), 25);
    EXPECT_TRUE(Phase_Flags.Content_Given(2));
    EXPECT_FALSE(Phase_Flags.Content_Given(3));
}

TEST(Phase_Head, MagneticDomainsFillTheSetOfThePhase) {
    const std::string text =
        "domains\nCOMMANDS\n"
        "MAGDOM -u,-v,w,0.0 : 0.5 1.0\n"
        "MAGDOM u,-v,-w,0.25 : 0.3 0.7 21.0 0.0 TWIN\n"
        "END\n" +
        Single_Flags(1, 1, 0) + "P 1\n";
    Control_File file(text);
    zid_test::Fresh_Job();
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    // This is the number of the set that the phase took, used below to index Mag_Domain_Sets; a
    // phase without a set has 0.
    EXPECT_EQ(Phase_Flags.Mag_Domain_Set(1), 1);
    const auto& set = Phase_Flags.Mag_Domain_Sets(1);
    EXPECT_EQ(set.Domain_Count, 2);
    // Each component of the operator becomes a row of the matrix: -u,-v,w gives the diagonal -1,
    // -1, 1.
    EXPECT_EQ(set.Operators(1), quarnel::IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
    EXPECT_EQ(set.Populations(1, 1), 0.5f);
    EXPECT_EQ(set.Population_Codes(1, 1), 1.0f);
    // The phase 0.25 of the second line turns chirality on: two populations and two codes.
    EXPECT_TRUE(set.Chirality);
    // TWIN stands on the second line alone but marks the set as a whole. Translation stays off
    // because the keyword here is MAGDOM; MAGDOMT is the one that turns it on.
    EXPECT_TRUE(set.Twin);
    EXPECT_FALSE(set.Translation);
    EXPECT_EQ(set.Operators(2), quarnel::IMat3::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
    EXPECT_EQ(set.Populations(1, 2), 0.3f);
    EXPECT_EQ(set.Populations(2, 2), 0.7f);
    EXPECT_EQ(set.Population_Codes(1, 2), 21.0f);
    EXPECT_EQ(set.Population_Codes(2, 2), 0.0f);
}

// There are three sets for all phases together, handed out in the order the phases are read. The
// fourth phase gets 0, and its reading still ends without an error, so code that uses the set
// number has to test for 0 first.
TEST(Phase_Head, AFourthPhaseWithDomainsFindsNoSetLeft) {
    std::string text;
    for (int n = 1; n <= 4; ++n)
        text += "phase" + std::to_string(n) + "\nCOMMANDS\nMAGDOMT x,y,z+1/2 : 0.5 1.0\nEND\n" +
                Single_Flags(1, 0, 0) + "P 1\n";
    Control_File file(text);
    zid_test::Fresh_Job();
    Phase_Flags.Nph = 4;
    for (int n = 1; n <= 4; ++n) Read_Head(n);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Phase_Flags.Mag_Domain_Set(3), 3);
    EXPECT_EQ(Phase_Flags.Mag_Domain_Set(4), 0);
    const auto& set = Phase_Flags.Mag_Domain_Sets(2);
    EXPECT_TRUE(set.Translation);
    // With MAGDOMT the constant in each component is a translation: x,y,z+1/2 gives 0, 0, 0.5.
    EXPECT_EQ(set.Translations(1), (quarnel::Vec3{{0.0f, 0.0f, 0.5f}}));
}

TEST(Phase_Head, TwentyCommandLinesAreTheLimit) {
    auto file_with = [](int lines) {
        std::string text = "many\nCOMMANDS\n";
        for (int k = 1; k <= lines; ++k) text += "line " + std::to_string(k) + "\n";
        return text + "END\n" + Single_Flags(1, 0, 0) + "P 1\n";
    };
    {
        Control_File file(file_with(20));
        zid_test::Fresh_Job();
        Read_Head(1);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
        EXPECT_EQ(Phase_Flags.Phase_Command_Count(1), 20);
        EXPECT_EQ(Phase_Flags.Phase_Command_Lines(1, 20), "line 20");
    }
    Control_File file(file_with(21));
    zid_test::Fresh_Job();
    Read_Head(1);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    // The whole list is compared, so this message must come alone.
    EXPECT_EQ(Reader_Messages(),
              std::vector<std::string>{" Too many command lines for Phase:   1 # limited to:  20"});
}

// A command line holds 132 characters: one with text beyond them, a value across column 132 or
// wholly past it, is refused with its line, where it was cut; blanks there are no text.
TEST(Phase_Head, ACommandLineLongerThanItsColumnsIsRefused) {
    // "GAMMA 0.5" takes 9 columns and the blanks 121, so 1.25 stands in columns 131 to 134. A cut
    // at column 132 would leave "1.", a valid number with the wrong value, which is why the line
    // is refused and not shortened.
    const std::string across = "GAMMA 0.5" + std::string(121, ' ') + "1.25";
    // Here the value starts at column 150, after 9 + 140 characters. A cut would remove it without
    // a trace, and the line would look like a complete one with a single value.
    const std::string beyond = "GAMMA 0.5" + std::string(140, ' ') + "1.25";
    for (const std::string& line : {across, beyond}) {
        Control_File file("long\nCOMMANDS\n" + line + "\nEND\n" + Single_Flags(1, 0, 0) + "P 1\n");
        zid_test::Fresh_Job();
        Read_Head(1);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
        const std::vector<std::string> said = Reader_Messages();
        ASSERT_EQ(said.size(), 3u);
        EXPECT_EQ(said[0], " A command line of phase  1 is longer than 132 characters");
        EXPECT_EQ(said[2], " => Please check your input file at line:      3 !");
    }
    // This line is 214 columns long, but everything past column 14 is blank, so nothing would be
    // lost. It is accepted and stored without the trailing blanks.
    Control_File file("long\nCOMMANDS\nfile hkl x.hkl" + std::string(200, ' ') + "\nEND\n" +
                      Single_Flags(1, 0, 0) + "P 1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Phase_Flags.Phase_Command_Lines(1, 1), "file hkl x.hkl");
}

// Jbt is the fourth value of the flag record in the multi-pattern form, 3 here. For such a phase
// the reader opens the named reflection files while it reads the head, because the space group may
// be written in them.
TEST(Phase_Head, FileHklNamesTheReflectionFileOfAProfileMatchingPhase) {
    // Multi-pattern form, two patterns; the phase contributes to both.
    const std::string records =
        "0 0 0 3 0 0 0 0.0 0 0\n1 1\n0 0 0 0 0\n0.0 0.0 1.0 0 0 0 0\n"
        "0 0 0 0 0\n0.0 0.0 1.0 0 0 0 0\n";
    // The third FILE_HKL line names pattern 3 of a job that has two. It must neither give an error
    // nor disturb the names of the other patterns.
    Control_File file(
        "pm\nCOMMANDS\nFILE_HKL 2 my.hkl\n  file_hkl other.hkl\nFILE_HKL 3 x.hkl\nEND\n" + records +
        "P 63/mmc\n");
    file.Add("my.hkl", "title line\n Space group :  P 63/m m c   ; from the file\n");
    file.Add("other.hkl", "title line\nno group here\n");
    // The arguments are the number of patterns and whether the file has the single-pattern form.
    // The form has to agree with the records in the text, since the two forms have flag records of
    // different lengths.
    zid_test::Fresh_Job(2, false);
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Pattern_Block.Phase_Hkl_File(1, 2), "my.hkl");
    // A line whose pattern number cannot be read names the file of pattern 1.
    EXPECT_EQ(Pattern_Block.Phase_Hkl_File(1, 1), "other.hkl");
    // The reflection file of pattern 2 names the group differently: its text wins.
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "P 63/m m c");
    EXPECT_EQ(Run_Controls.Ias, 0);
}

// The reflection file is not added to the test's files. The reading ends without an error, which
// shows that for Jbt 2 the reader does not try to open it; for Jbt 3 a missing file stops the run,
// as in the next test.
TEST(Phase_Head, FileHklOfAnotherKindOfPhaseIsOnlyStored) {
    Control_File file("pm\nCOMMANDS\nFILE_HKL 1 my.hkl\nEND\n" + Single_Flags(0, 2, 1) + "P 1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Pattern_Block.Phase_Hkl_File(1, 1), "");
    EXPECT_EQ(Phase_Flags.Phase_Command_Lines(1, 1), "FILE_HKL 1 my.hkl");
    // A profile-matching phase of kind 2 makes Ias 1 and a Dum of 0 becomes 1.
    EXPECT_EQ(Run_Controls.Ias, 1);
    EXPECT_EQ(Run_Controls.Dum, 1);
}

TEST(Phase_Head, MissingReflectionFileStopsTheRun) {
    Control_File file("pm\nCOMMANDS\nFILE_HKL 1 gone.hkl\nEND\n" + Single_Flags(0, 3, 0) + "P 1\n");
    zid_test::Fresh_Job();
    zid_test::Message_Capture messages;
    // A file that cannot be opened is reported by an exception and not through FindFMT_Error_Code,
    // so a caller that looks at the code alone would not see it.
    try {
        Read_Head(1);
        FAIL() << "no stop";
    } catch (const engine::Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " => Error opening the file gone.hkl when checking space group");
    }
}

// ---------------------------------------------------------------------------------------------
// Flag and per-pattern records

TEST(Phase_Flags_Records, MultiPatternContributionsAndJtyp) {
    // Three patterns, contributions 1 0 1; the file's Jtyp 7 gives way to Job of the pattern.
    auto text = [](int more) {
        // More is the last value of the flag record. When it is 1, one further record of seven
        // values must follow before the contributions, or every later line would be read as the
        // wrong record.
        std::string t = "ph\n0 0 0 0 0 0 0 0.0 0 " + std::to_string(more) + "\n";
        if (more) t += "0 0 0 0 0 0 0\n";
        // After the contributions 1 0 1 come two records for each contributing pattern, so there
        // are four and not six: flags and direction of pattern 1, then of pattern 3. In the first
        // of each pair the order begins Irf, Npr, Jtyp, so pattern 3 gives Npr 5.
        return t + "1 0 1\n1 0 7 0 0\n0.1 0.2 0.3 0 0 0 0\n1 5 0 0 0\n0 0 0 0 0 0 0\nP 1\n";
    };
    for (int more : {0, 1}) {
        Control_File file(text(more));
        zid_test::Fresh_Job(3, false);
        // The jobs are set before the head is read, because the reader derives Jtyp from them.
        // They differ from one another, so a value taken from the wrong pattern shows.
        Pattern_Block.Job(1) = 0;
        Pattern_Block.Job(2) = 1;
        Pattern_Block.Job(3) = 3;
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
        EXPECT_EQ(Pattern_Block.Jtyp(1, 1), 0);
        EXPECT_EQ(Pattern_Block.Jtyp(1, 3), 3);
        // Pattern 2 does not contribute and has no records of its own. Without the More record its
        // Jtyp is still taken from its job, 1; with that record it is 0.
        EXPECT_EQ(Pattern_Block.Jtyp(1, 2), more ? 0 : 1) << more;
        // The indices are phase, component, direction and pattern, so this is the second of 0.1
        // 0.2 0.3.
        EXPECT_EQ(Pattern_Block.Pref_Directions(1, 2, 1, 1), 0.2f);
        // Pattern 3 gave no direction: it becomes 0, 0, 1.
        EXPECT_EQ(Pattern_Block.Pref_Directions(1, 3, 1, 3), 1.0f);
        EXPECT_EQ(Pattern_Block.Phase_Npr(1, 3), 5);
        EXPECT_EQ(Pattern_Block.Phase_Npr(1, 2), 7);  // the pattern's own
    }
}

TEST(Phase_Flags_Records, ReflectionSourceByCryAndIntegratedPatterns) {
    // The settings of one job and what the reader makes of them: irf_in is written in the record,
    // irf_out is the value stored for the pattern, and irf4 is the mark kept for the whole run.
    struct Case {
        int cry;
        bool integrated;
        int irf_in, irf_out, irf4;
    };
    // The two results do not go together. Cry 2 turns Irf 1 into 4 but leaves the run's mark at 0,
    // an integrated pattern does both, and Cry 4 sets the mark while Irf stays 1.
    const Case cases[] = {
        {0, false, 1, 1, 0},
        {2, false, 1, 4, 0},
        {0, true, 1, 4, 1},
        {4, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Control_File file("ph\n" + Single_Flags(1, 0, c.irf_in) + "P 1\n");
        zid_test::Fresh_Job();
        Run_Controls.Cry = c.cry;
        Pattern_Block.Int_Flag(1) = c.integrated;
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        EXPECT_EQ(Pattern_Block.Irf(1, 1), c.irf_out) << c.cry << c.integrated;
        EXPECT_EQ(Run_Controls.Irf4_Present, c.irf4) << c.cry << c.integrated;
    }
}

TEST(Phase_Flags_Records, SolClearsFourierUntilAnIntegratedPattern) {
    // Two patterns: Irf 1 in pattern 1, Irf 4 in pattern 2 with Rmua 0.
    Control_File file(
        "ph\n0 0 0 0 0 0 0 0.0 0 1\n0 0 0 1 0 0 0\n1 1\n"
        "1 0 0 0 0\n0 0 1 0 0 0 0\n4 0 0 0 0\n0 0 1 0 0 0 0\nP 1\n");
    zid_test::Fresh_Job(2, false);
    // Both patterns start with Fou on, so a 0 after the reading is the reader's doing. The
    // assignment must follow Fresh_Job and come before the head is read.
    Pattern_Block.Fou(1) = Pattern_Block.Fou(2) = 1;
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Pattern_Block.Fou(1), 0);
    EXPECT_EQ(Phase_Flags.Sol(1), 0);
    // The records of both patterns give Rmua as 0. It becomes 1 for pattern 2, whose Irf is 4, and
    // stays 0 for pattern 1.
    EXPECT_EQ(Pattern_Block.Rmua(1, 2), 1.0f);
    EXPECT_EQ(Pattern_Block.Rmua(1, 1), 0.0f);
}

// The third value of the record, 3, is a count whose meaning depends on Jbt: with Jbt 0 it counts
// angles, with Jbt 1 moments, and the angle count is then 0. The sign of Nvk is split off in the
// same way: -2 is stored as 2 with the mark "Y".
TEST(Phase_Flags_Records, SoftConstraintCountsAndPropagationVectorSign) {
    struct Case {
        int jbt;
        int ang, moments;
    };
    for (const Case& c : {Case{1, 0, 3}, Case{0, 3, 0}}) {
        Control_File file("ph\n1 0 3 0 0 1 " + std::to_string(c.jbt) +
                          " 0 0 0 0 0.0 -2 0 0\nP 1\n");
        zid_test::Fresh_Job();
        // With Jbt 1 the wanted count is 0, which an untouched field could also hold. Starting
        // from 9 proves that the reader writes the 0 itself.
        Phase_Flags.Ang(1) = 9;  // left from an earlier job
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        EXPECT_EQ(Phase_Flags.Ang(1), c.ang);
        EXPECT_EQ(Phase_Flags.Soft_Moment_Count(1), c.moments);
        EXPECT_TRUE(Run_Controls.Soft_Constraints_Present);
        EXPECT_EQ(Phase_Flags.Nvk(1), 2);
        EXPECT_EQ(Phase_Flags.Nvk_Sign(1), "Y");
    }
}

// For Jbt 6 the words VARY xyz in the name give way to FIX xyz. The mark starts at column 32: 6
// characters of name and 25 blanks stand before it. The result is then read as a name again,
// because a name that is written out and read back must not gain a second mark.
TEST(Phase_Flags_Records, FixedPositionsMarkInTheNameOfAModePhase) {
    Control_File file("Phase1 VARY xyz\n" + Single_Flags(1, 6, 0) + "P 1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "Phase1" + std::string(25, ' ') + "FIX xyz");
    // Read again, the name keeps its mark where it is.
    Control_File again(Phase_Flags.Phase_Name(1) + "\n" + Single_Flags(1, 6, 0) + "P 1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "Phase1" + std::string(25, ' ') + "FIX xyz");
}

// A name that reaches past column 31 leaves no room for the mark at its usual place, so it follows
// after one blank. With a name of 160 characters the limit cuts the mark itself: " FIX" is kept
// and " xyz" is lost.
TEST(Phase_Flags_Records, LongNameGetsTheMarkAfterItsEndCutAtTheLimit) {
    const std::string long_name(40, 'a');
    Control_File file(long_name + "\n" + Single_Flags(1, 6, 0) + "P 1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    EXPECT_EQ(Phase_Flags.Phase_Name(1), long_name + " FIX xyz");
    const std::string full(160, 'b');
    Control_File full_file(full + "\n" + Single_Flags(1, 6, 0) + "P 1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    EXPECT_EQ(Phase_Flags.Phase_Name(1), full + " FIX");
}

TEST(Phase_Flags_Records, BondValenceRecords) {
    // Nat 1 and More 1; Jdi 3 in the More record.
    const std::string flags = "1 0 0 0 0 1 0 0 0 0 0 0.0 0 0 1\n0 3 0 0 0 0 0 0 0 0 0 0 0 0\n";
    {
        // After the line with the distances and the keyword, BVS calls for three more lines: the
        // counts with the tolerance (2 cations, 1 anion, 5.0), the cation names and the anion
        // names. The keyword is stored in capitals whatever its case in the file.
        Control_File file("ph\n" + flags + "3.0 2.8 bvs\n2 1 5.0\nFe+3 Al+3\nO-2\nP 1\n");
        zid_test::Fresh_Job();
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
        EXPECT_EQ(Phase_Flags.Max_dst(1), 3.0f);
        EXPECT_EQ(Phase_Flags.Max_Angle_Dist(1), 2.8f);
        EXPECT_EQ(Phase_Flags.Bvs_Keyword(1), "BVS");
        EXPECT_EQ(Phase_Flags.N_cations(1), 2);
        EXPECT_EQ(Phase_Flags.Cation_Names(1, 2), "Al+3");
        EXPECT_EQ(Phase_Flags.Anion_Names(1, 1), "O-2");
        EXPECT_EQ(Phase_Flags.Bvs_Tolerance(1), 5.0f);
    }
    {
        // The count is checked against the table of 16 before any name is read, so the text can
        // end at this record.
        Control_File file("ph\n" + flags + "3.0 2.8 BVS\n17 1 5.0\n");
        zid_test::Fresh_Job();
        Read_Head(1);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
        EXPECT_EQ(
            Reader_Messages(),
            (std::vector<std::string>{"  Number of cations for bond-valence sums:  17  Phase:  1",
                                      "  Maximum number of cations:  16"}));
    }
    // Another keyword has no further records. The next line is already the space-group symbol, and
    // a reader that still expected counts would take "P 1" for them.
    Control_File file("ph\n" + flags + "3.0 2.8 dis\nP 1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Phase_Flags.Bvs_Keyword(1), "DIS");
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "P 1");
}

// ---------------------------------------------------------------------------------------------
// Space-group line

TEST(Space_Group_Line, CleanUpOfTheSymbol) {
    struct Case {
        const char* line;
        const char* symbol;
        int number;
    };
    // Runs of blanks become one, leading blanks go, and the text from "<" on is dropped. A bare
    // number is accepted as well: it stays as the symbol, and the group is found from it.
    const Case cases[] = {
        {"P   21/c", "P 21/c", 14},
        {"   P 21 21 21 < orthorhombic", "P 21 21 21", 19},
        {"15", "15", 15},
    };
    for (const Case& c : cases) {
        Control_File file("ph\n" + Single_Flags(1, 0, 0) + "! comment line\n" + c.line + "\n");
        zid_test::Fresh_Job();
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), c.symbol);
        EXPECT_EQ(Phase_Flags.Phase_SpaceGroup(1).Number, c.number);
        EXPECT_EQ(Phase_Flags.Hall_Flag(1), 0);
    }
}

// A symbol whose words a long run of blanks parts reads whole, the run as one blank, when its
// words run on past the symbol's 20 columns: what stood at those columns alone (F m -3 for
// F m -3 m, P for P -1) is another group or none. A tag or a remark after a symbol whole in its
// columns stays out of it. Nuclear phases and phases of given operators alike.
TEST(Space_Group_Line, WordsPartedByALongRunOfBlanksReadAsOneSymbol) {
    // Thirty blanks push the next word past column 20 whatever precedes it. After "F m -3", 6
    // characters, the m stands in column 37. The row with 7 blanks puts it in column 14, inside
    // the columns, and must give the same symbol.
    const std::string run(30, ' ');
    // The text in `line` may hold more than the symbol line: the last row adds the time-reversal
    // record that its magnetic tag calls for.
    struct Case {
        std::string line;
        int jbt, isy;
        std::string symbol;
        int number;  // of the group built from the symbol
    };
    const Case cases[] = {
        {"F m -3" + run + "m", 0, 0, "F m -3 m", 225},
        {"F m -3" + std::string(7, ' ') + "m", 0, 0, "F m -3 m", 225},
        {"P" + std::string(74, ' ') + "-1", 0, 0, "P -1", 2},
        {"I a -3" + run + "d" + run + "<--Space group symbol", 0, 0, "I a -3 d", 230},
        {"P 21/c" + run + "! monoclinic", 0, 0, "P 21/c", 14},
        {"HALL" + run + "-P 2ybc", 0, 0, "-P 2ybc", 14},
        {"P n m a" + run + "the nuclear phase", 0, 0, "P n m a", 62},
        {"P" + run + "m m m" + run + "<--Magnetic phase", 1, -1, "P m m m", 47},
        {"P" + run + "-1" + std::string(30, ' ') + "Magnetic symmetry below\n1 -1", 10, 0, "P -1",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // With an Isy other than 0 the phase brings its own operators, so the lines for them must
        // follow the symbol; with 0 they would be left over.
        const std::string block = c.isy == 0 ? "" : "1 1 3 1\nSYMM x,y,z\nMSYM u,v,w,0.0\n";
        Control_File file("ph\n" +
                          Single_Flags(1, c.jbt, 0, std::to_string(c.isy) + " 0 0 0.0 0 0 0") +
                          c.line + "\n" + block);
        zid_test::Fresh_Job();
        Pattern_Block.Pattern_Flags(1) = 1;
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
        EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), c.symbol);
        // The group is built here from the expected symbol, so its number can be checked in every
        // row, also where Isy is -1 and the phase's own group is not compared. A Hall symbol needs
        // "HAL" to be read as one.
        quarnel::SpaceGroup_Record group;
        quarnel::Set_SpaceGroup(
            c.line.starts_with("HALL") ? "-P 2ybc" : c.symbol, group, nullptr, std::nullopt,
            c.line.starts_with("HALL") ? std::optional<std::string_view>("HAL") : std::nullopt);
        EXPECT_EQ(group.Number, c.number);
        if (c.isy == 0) {
            EXPECT_EQ(Phase_Flags.Phase_SpaceGroup(1).Number, c.number);
        }
    }
}

// A phase of given operators generates its reflections from its symbol: a symbol that builds no
// group would leave the phase without reflections, the run going on without it. It is refused
// with its line; a phase whose reflections come from a file keeps it.
TEST(Space_Group_Line, APhaseOfGivenOperatorsWhoseSymbolBuildsNoGroupIsRefused) {
    // One symbol has a lattice letter that does not exist, the other more words than a symbol can
    // have.
    for (const std::string symbol : {"Q m m m", "P m m m m m"}) {
        // Irf 0 has the reflections generated from the symbol; with Irf 2 they come from a file,
        // and the same symbol must pass.
        for (const int irf : {0, 2}) {
            SCOPED_TRACE(symbol + ", Irf " + std::to_string(irf));
            const std::string line = symbol + "                  <--Magnetic phase";
            Control_File file("ph\n" + Single_Flags(1, 1, irf, "-1 0 0 0.0 0 0 0") + line +
                              "\n1 1 3 1\nSYMM x,y,z\nMSYM u,v,w,0.0\n");
            zid_test::Fresh_Job();
            Pattern_Block.Pattern_Flags(1) = 1;
            Read_Head(1);
            if (irf != 0) {
                EXPECT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
                continue;
            }
            EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
            // The message names the cleaned symbol, and the second line quotes the file's line
            // whole, with its remark, so that the user can find it.
            EXPECT_EQ(Reader_Messages(),
                      (std::vector<std::string>{
                          " Space Group Symbol " + symbol +
                              " is illegal: reflections cannot be generated!  Phase:  1",
                          " '" + line + "'"}));
            EXPECT_EQ(engine::zid::Refused_Line, 3);
        }
    }
}

// The keyword is taken off and the rest stored as the symbol. "-P 2ybc" is the group P 21/c,
// number 14, whose four operators are halved by the centre at the origin to the 2 expected for
// Nsym.
TEST(Space_Group_Line, HallSymbolInAnyCase) {
    for (const char* line : {"HALL -P 2ybc", "hall  -P 2ybc"}) {
        Control_File file("ph\n" + Single_Flags(1, 0, 0) + line + "\n");
        zid_test::Fresh_Job();
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        EXPECT_EQ(Phase_Flags.Hall_Flag(1), 1);
        EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "-P 2ybc");
        EXPECT_EQ(Phase_Flags.Phase_SpaceGroup(1).Number, 14);
        EXPECT_EQ(Phase_Flags.Nsym(1), 2);
    }
}

TEST(Space_Group_Line, CentringTranslationsAndAntiTranslations) {
    // Isy 2 with the symbol X 2: two records, then the Shubnikov operator lines.
    Control_File file(
        "ph\n1 0 0 0 0 0 1 0 2 0 0 0.0 0 0 0\nX 2\n0.5 0.5 0 1\n0 0 0.5 -1\n"
        "1 0 1 1\nSHUB x,y,z,+1\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    // X 2 announces two records, but three vectors are stored: the first is the zero translation
    // with sign 1, and those of the file follow as 2 and 3. The fourth component tells a
    // translation, 1, from an anti-translation, -1.
    EXPECT_EQ(Phase_Flags.N_Centring(1), 3);
    EXPECT_EQ(Phase_Flags.Centring_Vectors(1, 4, 1), 1.0f);
    EXPECT_EQ(Phase_Flags.Centring_Vectors(1, 1, 2), 0.5f);
    EXPECT_EQ(Phase_Flags.Centring_Vectors(1, 4, 2), 1.0f);
    EXPECT_EQ(Phase_Flags.Centring_Vectors(1, 3, 3), 0.5f);
    EXPECT_EQ(Phase_Flags.Centring_Vectors(1, 4, 3), -1.0f);
}

TEST(Space_Group_Line, MagneticTagWithinTheFirstTenColumnsAfterTheSymbol) {
    // A magnetic phase of kind 10 given by its group reads its time reversals when tagged.
    struct Case {
        std::string line;
        int flag;
    };
    // The symbol has 20 columns, so the tag is looked for in columns 21 to 30. In the second row
    // 28 characters precede it, and the word Magnetic runs from column 29 to 36, out of that
    // range. That row has no time-reversal record, so none may be asked for.
    const Case cases[] = {
        {"P -1                 Magnetic symmetry below\n1 -1\n", 1},
        {"P -1" + std::string(24, ' ') + "Magnetic symmetry below\n", 0},
    };
    for (const Case& c : cases) {
        Control_File file("ph\n" + Single_Flags(1, 10, 0) + c.line);
        zid_test::Fresh_Job();
        Read_Head(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
        EXPECT_EQ(Phase_Flags.Mag_Symbol_Flag(1), c.flag);
    }
}

TEST(Space_Group_Line, DumOfTwoStaysForAPhaseWithoutAtoms) {
    Control_File file("ph\n" + Single_Flags(0, 2, 1) + "P 1\n");
    zid_test::Fresh_Job();
    // A Dum of 0 would become 1 for such a phase. A value already set by the user must not be
    // overwritten, while Ias becomes 1 either way.
    Run_Controls.Dum = 2;
    Read_Head(1);
    EXPECT_EQ(Run_Controls.Ias, 1);
    EXPECT_EQ(Run_Controls.Dum, 2);
}

// ---------------------------------------------------------------------------------------------
// Errors of the phase head, one fault each

TEST(Phase_Head_Errors, MessagesOfTheReader) {
    // `lines` is the complete list of messages, in order. `patterns` also chooses the form of the
    // file: 1 is read as the single-pattern form, 2 as the multi-pattern one.
    struct Case {
        std::string text;
        int patterns;
        int code;
        std::vector<std::string> lines;
    };
    const std::string flags = Single_Flags(1, 0, 0);
    const Case cases[] = {
        {"! only a comment\n", 1, 100, {" Error reading the phase name in ZID file. Phase:   1"}},
        {"name\n! comment\n", 1, 100, {" Error reading the command lines of Phase:   1"}},
        {"name\nCOMMANDS\nNN_GRID 32 x\nEND\n" + flags + "P 1\n",
         1,
         100,
         {" Error reading the grid for density map in phase number:   1"}},
        {"name\nCOMMANDS\nLAYER_C one\nEND\n" + flags + "P 1\n",
         1,
         100,
         {" Error reading the order of the supercell in layered structure. Phase:   1"}},
        {"name\nCOMMANDS\nMAGDOM -u,-v,w,0.0 : half\nEND\n" + flags + "P 1\n",
         1,
         100,
         {" Error reading population of magnetic domains. Phase:   1"}},
        {"name\nCOMMANDS\nCONTENT Fe 4\n",
         1,
         -1,
         {" End of file while reading the COMMANDS block of phase  1",
          " => Please check your input file at line:      4 !"}},
        {"name\n" + Single_Flags(0, 2, 0) + "P 1\n",
         1,
         100,
         {"  ERROR: You are trying to perform a calculation of intensities without atoms for "
          "phase  1",
          "  Introduce atoms or, if you have experimental data, just do a Profile Matching "
          "refinement!!!"}},
        {"name\n0 0 0 2 0 0 0 0.0 0 0\n0 1\n0 0 0 0 0\n",
         2,
         100,
         {"  ERROR: You are trying to perform a calculation of intensities without atoms for "
          "phase  1 and pattern # 2",
          "  Introduce atoms or, if you have experimental data, just do a Profile Matching "
          "refinement!!!"}},
        {"name\n" + flags + "! no symbol\n",
         1,
         100,
         {"  Error reading the space group symbol of phase  1"}},
        {"name\n1 0 0 0 0 0 0 0 2 0 0 0.0 0 0 0\nX -1\n",
         1,
         100,
         {"  Error reading the number of lattice centring (anti)translations of phase  1"}},
        {"name\n1 0 0 0 0 0 0 0 2 0 0 0.0 0 0 0\nZ\n",
         1,
         100,
         {"  Error reading the number of lattice centring (anti)translations of phase  1"}},
        {"name\n1 0 0 0 0 0 0 0 2 0 0 0.0 0 0 0\nX 48\n",
         1,
         100,
         {"  Error reading the number of lattice centring (anti)translations of phase  1"}},
        {"name\n831 0 0 0 0 0 0 0 0 0 0 0.0 0 0 0\nP 1\n",
         1,
         100,
         {"  Number of atoms of phase  1:  831, atoms of the phases before:    0",
          "  Maximum number of atoms of all phases:  830", " Too many atoms"}},
    };
    for (const Case& c : cases) {
        Control_File file(c.text);
        zid_test::Fresh_Job(c.patterns, c.patterns == 1);
        // This matters for the row with two patterns, whose contributions 0 1 leave pattern 2 as
        // the one the message must name.
        Pattern_Block.Job(2) = 2;
        Read_Head(1);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, c.code) << c.text;
        EXPECT_EQ(Reader_Messages(), c.lines) << c.text;
    }
}

TEST(Phase_Head_Errors, FindFMTReportsABadFieldWithCaretAndLine) {
    Control_File file("name\n! flags\n1 0 0 0.0 0.0 x.5 0 0 0 0 0 0.0 0 0 0\n");
    zid_test::Fresh_Job();
    Read_Head(1);
    // The code is FindFMT's own for a bad character, passed on unchanged; refusals made by the
    // reader itself carry 100.
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 7);
    EXPECT_EQ(
        Reader_Messages(),
        (std::vector<std::string>{" FindFMT: invalid character in a numeric field !",
                                  " '1 0 0 0.0 0.0 x.5 0 0 0 0 0 0.0 0 0 0'", " ---------------^",
                                  " => Please check your input file at line:      3 !"}));
}

}  // namespace
