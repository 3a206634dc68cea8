/*
 * Checks the bond valence parameter table: its loading and release, its rows against values
 * written out here, rules that hold across the stored data, and the lookup of a row by key. The
 * table is global state shared by the tests, so the fixture loads it before a test body and frees
 * it afterwards, while the life-cycle test makes those calls itself. Row numbers and anion columns
 * count from 1, and a lookup result of 0 means no row. Expected numbers are float literals
 * compared exactly, so a changed digit in the table shows up as a failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bondvalence/bv_tables_params.h"

using namespace quarnel;

namespace {

// Entry n - 1 is the key of table row n, so the order is part of the expectation. CF+3 stands here
// twice, for rows 38 and 43; dropping the second as a duplicate would shift the keys after it by
// one.
const std::vector<std::string> Bond_Valence_Keys = {
    "AC+3", "AG+1", "AG+2", "AG+3", "AG+9", "AL+3", "AM+3", "AM+4", "AM+5", "AM+6", "AS+2", "AS+3",
    "AS+5", "AU+1", "AU+3", "AU+5", "AU+9", "B+3",  "BA+2", "BE+2", "BI+2", "BI+3", "BI+5", "BI+9",
    "BK+3", "BK+4", "BR+3", "BR+5", "BR+7", "C+2",  "C+4",  "C+9",  "CA+2", "CD+2", "CE+3", "CE+4",
    "CE+9", "CF+3", "CF+4", "CL+3", "CL+5", "CL+7", "CF+3", "CM+3", "CM+4", "CO+1", "CO+2", "CO+3",
    "CO+4", "CO+9", "CR+2", "CR+3", "CR+4", "CR+5", "CR+6", "CR+9", "CS+1", "CU+1", "CU+2", "CU+3",
    "DY+2", "DY+3", "DY+9", "ER+2", "ER+3", "ER+9", "ES+3", "EU+2", "EU+3", "EU+9", "FE+2", "FE+3",
    "FE+4", "FE+6", "FE+9", "GA+1", "GA+3", "GA+9", "GD+2", "GD+3", "GD+9", "GE+4", "GE+9", "H+1",
    "HF+3", "HF+4", "HF+9", "HG+1", "HG+2", "HG+9", "HO+3", "HO+9", "I+1",  "I+3",  "I+5",  "I+7",
    "IN+1", "IN+3", "IN+9", "IR+4", "IR+5", "IR+9", "K+1",  "KR+2", "LA+3", "LI+1", "LU+3", "MG+2",
    "MN+2", "MN+3", "MN+4", "MN+6", "MN+7", "MN+9", "MO+3", "MO+4", "MO+5", "MO+6", "MO+9", "N+3",
    "N+5",  "NA+1", "NB+3", "NB+4", "NB+5", "NB+9", "ND+2", "ND+3", "NH+1", "NI+2", "NI+3", "NI+4",
    "NI+9", "NP+3", "NP+4", "NP+5", "NP+6", "NP+7", "O+2",  "OS+4", "OS+5", "OS+6", "OS+8", "P+3",
    "P+4",  "P+5",  "P+9",  "PA+4", "PA+5", "PB+2", "PB+4", "PB+9", "PD+2", "PD+4", "PD+9", "PM+3",
    "PO+4", "PR+3", "PT+2", "PT+3", "PT+4", "PT+9", "PU+3", "PU+4", "PU+5", "PU+6", "PU+7", "RB+1",
    "RE+1", "RE+3", "RE+4", "RE+5", "RE+6", "RE+7", "RE+9", "RH+3", "RH+4", "RH+5", "RH+9", "RU+2",
    "RU+3", "RU+4", "RU+5", "RU+6", "RU+7", "RU+9", "S+2",  "S+4",  "S+6",  "S+9",  "SB+3", "SB+5",
    "SB+9", "SC+3", "SE+2", "SE+4", "SE+6", "SE+9", "SI+4", "SM+3", "SN+2", "SN+3", "SN+4", "SN+9",
    "SR+2", "TA+4", "TA+5", "TA+9", "TB+3", "TC+4", "TC+7", "TE+4", "TE+6", "TE+9", "TH+4", "TI+2",
    "TI+3", "TI+4", "TI+9", "TL+1", "TL+3", "TL+9", "TM+3", "U+2",  "U+3",  "U+4",  "U+5",  "U+6",
    "U+9",  "V+1",  "V+2",  "V+3",  "V+4",  "V+5",  "V+9",  "W+5",  "W+6",  "W+9",  "XE+2", "XE+4",
    "XE+6", "XE+8", "Y+3",  "YB+3", "ZN+2", "ZR+2", "ZR+4",
};
class BondValenceTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_Bond_Valence_Table(); }
    void TearDown() override { Free_Bond_Valence_Table(); }
};

// Expected content of one anion column. Columns that a Row does not list are expected to be empty,
// not ignored.
struct Slot {
    const char* anion;
    float d0, b0;
    int ref;
};

struct Row {
    int row;
    const char* key;
    std::vector<Slot> slots;
};

}  // namespace

TEST(BondValenceTableLife, LoadCreatesRewritesAndFreeReleases) {
    // Two releases in a row show that freeing an unallocated table is harmless, whatever state the
    // process was in before.
    Free_Bond_Valence_Table();
    Free_Bond_Valence_Table();
    EXPECT_FALSE(Bond_Valence_Table.allocated());
    // The lookup must also answer without a table: 0, the same result as for an unknown key.
    EXPECT_EQ(Find_Bond_Valence_Row("AC+3"), 0);

    Load_Bond_Valence_Table();
    ASSERT_TRUE(Bond_Valence_Table.allocated());
    ASSERT_EQ(Bond_Valence_Table.lbound(), 1);
    ASSERT_EQ(Bond_Valence_Table.ubound(), Bond_Valence_Rows);
    // A copy, not a reference: the reload writes into the same storage, and a reference would
    // compare the row with itself.
    const Bond_Valence_Entry before = Bond_Valence_Table(84);
    const Bond_Valence_Entry* storage = &Bond_Valence_Table(1);
    // Both a number and the key are spoiled, so a reload that returned early on finding the table
    // allocated would be noticed.
    Bond_Valence_Table(84).D0(1) = 9.0f;
    Bond_Valence_Table(84).Key = "ZZ+1";
    Load_Bond_Valence_Table();
    // An unchanged address of row 1 shows that the second load refilled the existing storage
    // instead of allocating again.
    EXPECT_EQ(&Bond_Valence_Table(1), storage);
    EXPECT_EQ(Bond_Valence_Table.ubound(), Bond_Valence_Rows);
    EXPECT_EQ(Bond_Valence_Table(84).Key, before.Key);
    EXPECT_EQ(Bond_Valence_Table(84).D0, before.D0);
    EXPECT_EQ(Bond_Valence_Table(84).B0, before.B0);
    EXPECT_EQ(Bond_Valence_Table(84).Ref, before.Ref);
    Free_Bond_Valence_Table();
    EXPECT_FALSE(Bond_Valence_Table.allocated());
    Load_Bond_Valence_Table();
    EXPECT_EQ(Bond_Valence_Table(247).Key, "ZR+4");
    Free_Bond_Valence_Table();
}

TEST_F(BondValenceTable, KeysInTableOrderAndKnownRows) {
    for (int n = 1; n <= Bond_Valence_Rows; ++n)
        EXPECT_EQ(Bond_Valence_Table(n).Key, Bond_Valence_Keys[static_cast<std::size_t>(n - 1)])
            << n;

    // Apart from ordinary rows this takes in both CF+3 rows, which differ in content, H+1 with its
    // unusual B0 values, and MN+9 and U+2, which fill the rarely used SE-1 and O-1 columns.
    const std::vector<Row> rows = {
        {1,
         "AC+3",
         {{"O-2", 2.24f, 0.37f, 2},
          {"F-1", 2.13f, 0.37f, 2},
          {"CL-1", 2.63f, 0.37f, 2},
          {"BR-1", 2.75f, 0.40f, 16}}},
        {5,
         "AG+9",
         {{"BR-1", 2.22f, 0.37f, 2},
          {"I-1", 2.38f, 0.37f, 2},
          {"SE-2", 2.26f, 0.37f, 2},
          {"TE-2", 2.51f, 0.37f, 2},
          {"N-3", 1.85f, 0.37f, 2},
          {"P-3", 2.22f, 0.37f, 2},
          {"AS-3", 2.30f, 0.37f, 2},
          {"H-1", 1.50f, 0.37f, 2}}},
        {6,
         "AL+3",
         {{"O-2", 1.62f, 0.37f, 5},
          {"F-1", 1.545f, 0.37f, 1},
          {"CL-1", 2.032f, 0.37f, 1},
          {"BR-1", 2.20f, 0.37f, 2},
          {"I-1", 2.41f, 0.37f, 2},
          {"S-2", 2.21f, 0.37f, 5},
          {"SE-2", 2.27f, 0.37f, 2},
          {"TE-2", 2.48f, 0.37f, 2},
          {"N-3", 1.79f, 0.37f, 2},
          {"P-3", 2.24f, 0.37f, 2},
          {"AS-3", 2.30f, 0.37f, 2},
          {"H-1", 1.45f, 0.37f, 2}}},
        {38,
         "CF+3",
         {{"O-2", 2.07f, 0.37f, 2},
          {"F-1", 1.95f, 0.37f, 2},
          {"CL-1", 2.45f, 0.37f, 2},
          {"BR-1", 2.55f, 0.40f, 16}}},
        {43, "CF+3", {{"CL-1", 2.45f, 0.37f, 2}}},
        {84, "H+1", {{"O-2", 0.569f, 0.94f, 5}, {"F-1", 0.70779f, 0.558f, 34}}},
        {114,
         "MN+9",
         {{"O-2", 1.754f, 0.37f, 7},
          {"BR-1", 2.26f, 0.37f, 2},
          {"I-1", 2.49f, 0.37f, 2},
          {"S-2", 2.20f, 0.37f, 2},
          {"TE-2", 2.55f, 0.37f, 2},
          {"N-3", 1.87f, 0.37f, 2},
          {"P-3", 2.24f, 0.37f, 2},
          {"AS-3", 2.36f, 0.37f, 2},
          {"H-1", 1.55f, 0.37f, 2},
          {"SE-1", 2.32f, 0.37f, 2}}},
        {224, "U+2", {{"O-1", 2.08f, 0.37f, 5}}},
    };
    for (const Row& r : rows) {
        const Bond_Valence_Entry& e = Bond_Valence_Table(r.row);
        EXPECT_EQ(e.Key, r.key);
        // The full expected row is built from the defaults of an empty column, D0 0, B0 0.37 and
        // Ref 0, and then overlaid with the listed slots. Comparing whole vectors also catches a
        // stray value in a column that should be empty.
        Vec<float, Bv_Num_Anions> d0{}, b0{};
        Vec<int, Bv_Num_Anions> ref{};
        for (float& b : b0) b = 0.37f;
        for (const Slot& s : r.slots) {
            const int j = Bv_Anion_Index(s.anion);
            d0(j) = s.d0;
            b0(j) = s.b0;
            ref(j) = s.ref;
        }
        EXPECT_EQ(e.D0, d0) << r.key;
        EXPECT_EQ(e.B0, b0) << r.key;
        EXPECT_EQ(e.Ref, ref) << r.key;
    }
}

TEST_F(BondValenceTable, StoredDataKeepTheirInvariants) {
    // Membership in this set rests on exact float equality, which works because the entries are
    // float literals like those of the table. A new B0 value or reference number in the table has
    // to be added to these sets.
    const std::set<float> b0_values = {0.30f, 0.34f, 0.35f,  0.37f,  0.38f, 0.40f,
                                       0.42f, 0.49f, 0.519f, 0.558f, 0.94f};
    const std::set<int> references = {1,  2,  4,  5,  7,  9,  10, 11, 12, 13, 15,
                                      16, 17, 18, 19, 20, 23, 26, 27, 32, 34};
    std::vector<std::string> o1_rows, se1_rows;
    for (int n = 1; n <= Bond_Valence_Rows; ++n) {
        const Bond_Valence_Entry& e = Bond_Valence_Table(n);
        for (int j = 1; j <= Bv_Num_Anions; ++j) {
            // D0 and Ref are zero together or not at all, so either one tells whether a column is
            // filled.
            EXPECT_EQ(e.D0(j) == 0.0f, e.Ref(j) == 0) << e.Key << " " << j;
            EXPECT_TRUE(b0_values.count(e.B0(j))) << e.Key << " " << j;
            if (e.D0(j) == 0.0f) {
                // An empty column still carries B0 0.37, so a nonzero B0 is no sign that
                // parameters exist.
                EXPECT_EQ(e.B0(j), 0.37f) << e.Key << " " << j;
                continue;
            }
            EXPECT_GE(e.D0(j), 0.569f) << e.Key;
            EXPECT_LE(e.D0(j), 3.18f) << e.Key;
            EXPECT_TRUE(references.count(e.Ref(j))) << e.Key << " " << e.Ref(j);
        }
        // Columns 13 and 14 are O-1 and SE-1, filled in few rows; collecting the keys pins down
        // exactly which.
        if (e.D0(13) != 0.0f) o1_rows.push_back(e.Key);
        if (e.D0(14) != 0.0f) se1_rows.push_back(e.Key);
        // Alphabetical order, but for the second "CF+3" row between "CL+7" and "CM+3".
        if (n > 1 && n != 43) {
            EXPECT_LT(Bond_Valence_Table(n - 1).Key, e.Key) << n;
        }
    }
    EXPECT_EQ(o1_rows, std::vector<std::string>{"U+2"});
    EXPECT_EQ(se1_rows, (std::vector<std::string>{"GA+1", "MN+9", "PR+3", "RH+9"}));
    // Row 43 is out of order, so the loop skips its comparison with row 42 and compares row 44
    // with row 43 alone. This closes the gap by comparing the neighbours on both sides, CL+7 and
    // CM+3.
    EXPECT_LT(Bond_Valence_Table(42).Key, Bond_Valence_Table(44).Key);
}

TEST_F(BondValenceTable, PairLookupTakesTheFirstExactRowAndCopiesEmptySlots) {
    const int cf = Find_Bond_Valence_Row("CF+3");
    EXPECT_EQ(cf, 38);
    EXPECT_EQ(Bond_Valence_Table(43).Key, "CF+3");
    // Tells the two CF+3 rows apart by content: row 38 has O-2 at 2.07, while row 43 has nothing
    // but CL-1 and would give 0 here.
    EXPECT_EQ(Bond_Valence_Table(cf).D0(Bv_Anion_Index("O-2")), 2.07f);

    // No fallback from a charge to the row of any charge.
    const int ag = Find_Bond_Valence_Row("AG+1");
    const int br = Bv_Anion_Index("BR-1");
    EXPECT_EQ(Bond_Valence_Table(ag).D0(br), 0.0f);
    EXPECT_EQ(Bond_Valence_Table(ag).B0(br), 0.37f);
    EXPECT_EQ(Bond_Valence_Table(ag).Ref(br), 0);
    // Ref 0 of an empty column is still a valid index: the reference list counts from 0 and its
    // first entry reads Unknown.
    EXPECT_EQ(Bv_Reference_List[static_cast<std::size_t>(Bond_Valence_Table(ag).Ref(br))],
              "Unknown");
    EXPECT_EQ(Bond_Valence_Table(Find_Bond_Valence_Row("AG+9")).D0(br), 2.22f);

    // A trailing blank in the key does not prevent the match, whereas a leading blank does, as the
    // list of refused keys below shows.
    const Bond_Valence_Entry& h = Bond_Valence_Table(Find_Bond_Valence_Row("H+1 "));
    EXPECT_EQ(h.D0(1), 0.569f);
    EXPECT_EQ(h.B0(1), 0.94f);
    EXPECT_EQ(h.D0(2), 0.70779f);
    EXPECT_EQ(h.B0(2), 0.558f);
    EXPECT_EQ(h.Ref(2), 34);

    // The match is exact in case, order and charge. AG+ and AG+10 guard against comparing just a
    // common prefix with AG+1.
    for (const char* key : {"ag+1", "Ag+1", "AG1+", "1+AG", " AG+1", "AG+", "AG+10", "O-2", ""})
        EXPECT_EQ(Find_Bond_Valence_Row(key), 0) << key;
    // Short keys must not be caught by longer ones that begin with the same letter, such as BA+2
    // for B+3 or OS+4 for O+2.
    EXPECT_EQ(Find_Bond_Valence_Row("B+3"), 18);
    EXPECT_EQ(Find_Bond_Valence_Row("NH+1"), 129);
    EXPECT_EQ(Find_Bond_Valence_Row("O+2 "), 139);
}
