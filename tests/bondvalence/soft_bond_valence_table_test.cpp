/*
 * Checks the global, 1-based Soft_Bond_Valence_Table, whose rows are cations and whose fields are
 * arrays indexed by anion. The tests cover the load and free cycle, key order, selected rows in
 * full, rules that hold over all cation and anion pairs, and the key lookup. Bv_Anion_Index turns
 * an anion name into the array index, and a Ref of 0 marks a pair without parameters. The fixture
 * loads and frees this table around a test; the comparison with the bond-valence table loads that
 * second table itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bondvalence/bv_tables_params.h"

using namespace quarnel;

namespace {

// Entry k, counted from 0, is the key of table row k + 1, so the list must match the table in
// length and order. The order is by character code, where the plus sign comes before the letters:
// B+3 stands before BA+2, and I+5 before IN+1.
const std::vector<std::string> Soft_Keys = {
    "AG+1", "AG+2", "AG+3", "AL+3", "AS+3", "AS+5", "AU+1", "AU+3", "B+3",  "BA+2", "BE+2", "BI+3",
    "BI+5", "BR+7", "C+2",  "C+4",  "CA+2", "CD+2", "CE+3", "CE+4", "CL+3", "CL+5", "CL+7", "CO+1",
    "CO+2", "CO+3", "CO+4", "CR+2", "CR+3", "CR+4", "CR+5", "CR+6", "CS+1", "CU+1", "CU+2", "CU+3",
    "D+1",  "DY+3", "ER+3", "EU+2", "EU+3", "FE+2", "FE+3", "FE+4", "GA+1", "GA+3", "GD+3", "GE+2",
    "GE+4", "H+1",  "HF+4", "HG+1", "HG+2", "HO+3", "HX+1", "I+5",  "I+7",  "IN+1", "IN+3", "IR+3",
    "IR+4", "IR+5", "K+1",  "LA+3", "LI+1", "LU+3", "MG+2", "MN+2", "MN+3", "MN+4", "MN+5", "MN+6",
    "MN+7", "MO+2", "MO+3", "MO+4", "MO+5", "MO+6", "N+3",  "N+5",  "NA+1", "NB+2", "NB+3", "NB+4",
    "NB+5", "ND+3", "NH+1", "NI+2", "NI+3", "NI+4", "OS+4", "OS+5", "OS+6", "OS+7", "OS+8", "P+3",
    "P+5",  "PB+2", "PB+4", "PD+2", "PD+4", "PR+3", "PT+2", "PT+3", "PT+4", "PT+5", "RB+1", "RE+3",
    "RE+4", "RE+5", "RE+6", "RE+7", "RH+3", "RH+4", "RU+3", "RU+4", "RU+5", "RU+6", "S+4",  "S+6",
    "SB+3", "SB+5", "SC+3", "SE+4", "SE+6", "SI+4", "SM+3", "SN+2", "SN+4", "SR+2", "TA+2", "TA+3",
    "TA+4", "TA+5", "TB+3", "TB+4", "TC+4", "TC+7", "TE+2", "TE+4", "TE+6", "TH+4", "TI+2", "TI+3",
    "TI+4", "TL+1", "TL+3", "TM+3", "U+6",  "V+2",  "V+3",  "V+4",  "V+5",  "W+2",  "W+3",  "W+4",
    "W+5",  "W+6",  "XE+2", "XE+4", "XE+6", "Y+3",  "YB+2", "YB+3", "ZN+2", "ZR+2", "ZR+3", "ZR+4",
};
class SoftBondValenceTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_Soft_Bond_Valence_Table(); }
    void TearDown() override { Free_Soft_Bond_Valence_Table(); }
};

// Expected parameters of one cation and anion pair. The anion is given by name, so the slots of a
// row may be listed in any order.
struct Slot {
    const char* anion;
    float r0, b, nc, cutoff;
    int ref;
};

// Expected content of one table row. An anion missing from slots is a statement too: its pair must
// be empty.
struct Row {
    int row;
    const char* key;
    std::vector<Slot> slots;
};

}  // namespace

TEST(SoftBondValenceTableLife, LoadCreatesRewritesAndFreeReleases) {
    Free_Soft_Bond_Valence_Table();
    Free_Soft_Bond_Valence_Table();
    EXPECT_FALSE(Soft_Bond_Valence_Table.allocated());
    // AG+1 is the key of row 1, so the 0 here is due to the absent table and not to an unknown
    // key.
    EXPECT_EQ(Find_Soft_Bond_Valence_Row("AG+1"), 0);

    Load_Soft_Bond_Valence_Table();
    ASSERT_TRUE(Soft_Bond_Valence_Table.allocated());
    ASSERT_EQ(Soft_Bond_Valence_Table.lbound(), 1);
    ASSERT_EQ(Soft_Bond_Valence_Table.ubound(), Soft_Bond_Valence_Rows);
    const Soft_Bond_Valence_Entry* storage = &Soft_Bond_Valence_Table(1);
    // Row 50 is H+1, and index 1 is its oxide pair. The value is spoiled so that the second load
    // has to bring back 0.87045 in the same storage.
    Soft_Bond_Valence_Table(50).R0(1) = 0.0f;
    Load_Soft_Bond_Valence_Table();
    EXPECT_EQ(&Soft_Bond_Valence_Table(1), storage);
    EXPECT_EQ(Soft_Bond_Valence_Table(50).R0(1), 0.87045f);
    Free_Soft_Bond_Valence_Table();
    EXPECT_FALSE(Soft_Bond_Valence_Table.allocated());
    Load_Soft_Bond_Valence_Table();
    // Row 168 is the last one, so a load after a free must again fill the table to its end.
    EXPECT_EQ(Soft_Bond_Valence_Table(168).Key, "ZR+4");
    Free_Soft_Bond_Valence_Table();
}

TEST_F(SoftBondValenceTable, KeysInTableOrderAndKnownRows) {
    for (int n = 1; n <= Soft_Bond_Valence_Rows; ++n)
        EXPECT_EQ(Soft_Bond_Valence_Table(n).Key, Soft_Keys[static_cast<std::size_t>(n - 1)]) << n;

    // The sample mixes well-filled and sparse rows: H+1 has nine pairs, with N-3 among them, AG+1
    // has eight and GE+2 only three. Reference numbers 33, 34 and 35 all occur.
    const std::vector<Row> rows = {
        {1,
         "AG+1",
         {{"O-2", 1.78239f, 0.394f, 4.438f, 5.0f, 33},
          {"F-1", 1.58298f, 0.498f, 9.0f, 5.0f, 34},
          {"CL-1", 1.98819f, 0.429f, 5.667f, 5.0f, 34},
          {"BR-1", 2.03699f, 0.47f, 5.0f, 5.5f, 34},
          {"I-1", 2.08036f, 0.53f, 4.692f, 6.0f, 34},
          {"S-2", 2.11006f, 0.365f, 3.308f, 5.0f, 34},
          {"SE-2", 2.17409f, 0.385f, 0.0f, 5.0f, 34},
          {"TE-2", 2.34487f, 0.42f, 0.0f, 5.0f, 34}}},
        {37,
         "D+1",
         {{"O-2", 0.87141f, 0.457f, 1.923f, 4.0f, 34},
          {"F-1", 0.70779f, 0.558f, 0.0f, 4.5f, 34},
          {"CL-1", 1.0104f, 0.685f, 0.0f, 5.5f, 34},
          {"BR-1", 1.2f, 0.725f, 0.0f, 6.0f, 34},
          {"I-1", 1.29f, 0.786f, 0.0f, 6.5f, 34},
          {"S-2", 1.19164f, 0.591f, 0.0f, 5.5f, 34},
          {"SE-2", 1.2975f, 0.625f, 0.0f, 6.0f, 34},
          {"TE-2", 1.4039f, 0.678f, 0.0f, 6.5f, 34}}},
        {48,
         "GE+2",
         {{"CL-1", 2.07494f, 0.49f, 0.0f, 5.5f, 34},
          {"I-1", 2.29129f, 0.591f, 0.0f, 7.0f, 34},
          {"TE-2", 2.26937f, 0.585f, 0.0f, 7.0f, 34}}},
        {50,
         "H+1",
         {{"O-2", 0.87045f, 0.457f, 1.923f, 4.0f, 33},
          {"F-1", 0.70779f, 0.558f, 2.0f, 4.5f, 35},
          {"CL-1", 1.0104f, 0.685f, 6.333f, 5.5f, 34},
          {"BR-1", 1.2f, 0.725f, 0.0f, 6.0f, 34},
          {"I-1", 1.29f, 0.786f, 0.0f, 6.5f, 34},
          {"S-2", 1.19164f, 0.591f, 1.0f, 5.5f, 35},
          {"SE-2", 1.2975f, 0.625f, 0.0f, 6.0f, 34},
          {"TE-2", 1.4039f, 0.678f, 0.0f, 6.5f, 34},
          {"N-3", 0.91281f, 0.54f, 0.0f, 5.0f, 34}}},
        {55,
         "HX+1",
         {{"O-2", 0.7815f, 0.457f, 1.923f, 4.0f, 34},
          {"F-1", 0.66653f, 0.558f, 0.0f, 4.5f, 34},
          {"CL-1", 0.96f, 0.685f, 0.0f, 5.5f, 34},
          {"BR-1", 1.15f, 0.725f, 0.0f, 6.0f, 34},
          {"I-1", 1.24f, 0.786f, 0.0f, 6.5f, 34},
          {"S-2", 1.09778f, 0.591f, 0.0f, 5.5f, 34},
          {"SE-2", 1.2128f, 0.625f, 0.0f, 6.0f, 34},
          {"TE-2", 1.3171f, 0.678f, 0.0f, 6.5f, 34}}},
        {75,
         "MO+3",
         {{"O-2", 1.78933f, 0.418f, 5.7f, 5.5f, 33},
          {"F-1", 1.73819f, 0.427f, 6.0f, 5.5f, 35},
          {"CL-1", 2.08941f, 0.501f, 6.286f, 6.0f, 35},
          {"BR-1", 2.19147f, 0.541f, 6.0f, 6.0f, 35},
          {"S-2", 2.06172f, 0.519f, 6.0f, 6.0f, 35}}},
    };
    for (const Row& r : rows) {
        const Soft_Bond_Valence_Entry& e = Soft_Bond_Valence_Table(r.row);
        EXPECT_EQ(e.Key, r.key);
        // A fresh entry must hold zeros throughout, as it stands for the empty pairs. For GE+2
        // three indices are overwritten, and the rest stay 0.
        Soft_Bond_Valence_Entry expected;
        for (const Slot& s : r.slots) {
            const int j = Bv_Anion_Index(s.anion);
            expected.R0(j) = s.r0;
            expected.B(j) = s.b;
            expected.Nc(j) = s.nc;
            expected.R_Cutoff(j) = s.cutoff;
            expected.Ref(j) = s.ref;
        }
        // Whole arrays are compared, so a stray value under an anion that is not listed fails just
        // as a wrong parameter does.
        EXPECT_EQ(e.R0, expected.R0) << r.key;
        EXPECT_EQ(e.B, expected.B) << r.key;
        EXPECT_EQ(e.Nc, expected.Nc) << r.key;
        EXPECT_EQ(e.R_Cutoff, expected.R_Cutoff) << r.key;
        EXPECT_EQ(e.Ref, expected.Ref) << r.key;
    }
}

TEST_F(SoftBondValenceTable, StoredDataKeepTheirInvariants) {
    for (int n = 1; n <= Soft_Bond_Valence_Rows; ++n) {
        const Soft_Bond_Valence_Entry& e = Soft_Bond_Valence_Table(n);
        for (int j = 1; j <= Bv_Num_Anions; ++j) {
            // Ref serves as the flag for a filled pair. R0, B and R_Cutoff must be non-zero
            // exactly when it is, which rules out half-filled pairs.
            const bool filled = e.Ref(j) != 0;
            EXPECT_EQ(e.R0(j) != 0.0f, filled) << e.Key << " " << j;
            EXPECT_EQ(e.B(j) != 0.0f, filled) << e.Key << " " << j;
            EXPECT_EQ(e.R_Cutoff(j) != 0.0f, filled) << e.Key << " " << j;
            if (!filled) {
                // Nc is forced to 0 on empty pairs only. On a filled pair 0 is allowed, as for
                // AG+1 with SE-2, where R0 is 2.17409 but no coordination number is given.
                EXPECT_EQ(e.Nc(j), 0.0f) << e.Key << " " << j;
                continue;
            }
            EXPECT_LE(j, 9) << e.Key;  // P-3, AS-3, H-1, O-1 and SE-1 have no soft parameters
            EXPECT_TRUE(e.Ref(j) >= 33 && e.Ref(j) <= 35) << e.Key << " " << j;
            // The lower bound is the value of HX+1 with F-1, which is also among the literal rows
            // above.
            EXPECT_GE(e.R0(j), 0.66653f) << e.Key;
            EXPECT_LE(e.R0(j), 2.82304f) << e.Key;
            EXPECT_TRUE(e.Nc(j) == 0.0f || (e.Nc(j) >= 1.0f && e.Nc(j) <= 12.75f)) << e.Key;
            // Counts half units above 4. A cutoff of 5.5 gives 3 and passes; 5.25 would give 2.5,
            // which differs from its integer part 2 and fails. At most 8 steps are allowed, so the
            // largest cutoff is 8. These halves are exact in a float, so the equality needs no
            // tolerance.
            const float steps = (e.R_Cutoff(j) - 4.0f) / 0.5f;
            EXPECT_TRUE(steps >= 0.0f && steps <= 8.0f && steps == static_cast<int>(steps))
                << e.Key << " " << e.R_Cutoff(j);
        }
        EXPECT_EQ(e.Key.find("+9"), std::string::npos);
        if (n > 1) {
            // Strictly increasing keys prove the order and the absence of duplicates at once. Row
            // 1 has no predecessor and is skipped.
            EXPECT_LT(Soft_Bond_Valence_Table(n - 1).Key, e.Key) << n;
        }
    }
    // These cations have no coordination number for any anion, even where the pair is filled: GE+2
    // with CL-1 has R0 2.07494 and Nc 0.
    for (const char* key : {"GE+2", "NB+2", "TA+2"})
        for (float nc : Soft_Bond_Valence_Table(Find_Soft_Bond_Valence_Row(key)).Nc)
            EXPECT_EQ(nc, 0.0f) << key;
}

TEST_F(SoftBondValenceTable, CationsOfTheirOwnAndPairsAgainstTheBondValenceTable) {
    // The fixture provides only the soft table, so this one is loaded here and freed after its
    // last use.
    Load_Bond_Valence_Table();
    std::vector<std::string> soft_only;
    // Keys are collected in row order, so the expected list below is sorted the same way. A cation
    // gained or lost in either table changes the result.
    for (int n = 1; n <= Soft_Bond_Valence_Rows; ++n)
        if (Find_Bond_Valence_Row(Soft_Bond_Valence_Table(n).Key) == 0)
            soft_only.push_back(Soft_Bond_Valence_Table(n).Key);
    EXPECT_EQ(soft_only, (std::vector<std::string>{"D+1", "GE+2", "HX+1", "IR+3", "MN+5", "MO+2",
                                                   "NB+2", "OS+7", "PT+5", "TA+2", "TA+3", "TB+4",
                                                   "TE+2", "W+2", "W+3", "W+4", "YB+2", "ZR+3"}));

    // AL+3 has a soft row, so its arsenide pair is empty there although the bond-valence table
    // has one; AC+3 has no soft row and keeps its bond-valence parameters.
    const int as = Bv_Anion_Index("AS-3");
    const Soft_Bond_Valence_Entry& al = Soft_Bond_Valence_Table(Find_Soft_Bond_Valence_Row("AL+3"));
    EXPECT_EQ(al.R0(as), 0.0f);
    EXPECT_EQ(al.B(as), 0.0f);
    EXPECT_EQ(al.Ref(as), 0);
    EXPECT_EQ(Bond_Valence_Table(Find_Bond_Valence_Row("AL+3")).D0(as), 2.30f);
    EXPECT_EQ(Find_Soft_Bond_Valence_Row("AC+3"), 0);
    EXPECT_EQ(Bond_Valence_Table(Find_Bond_Valence_Row("AC+3")).D0(1), 2.24f);
    // The row references used before and after this point belong to the soft table, so they stay
    // valid.
    Free_Bond_Valence_Table();

    const int cl = Bv_Anion_Index("CL-1");
    // GE+2 is one of the cations found above to be missing from the bond-valence table, so its
    // parameters exist only here.
    const Soft_Bond_Valence_Entry& ge = Soft_Bond_Valence_Table(Find_Soft_Bond_Valence_Row("GE+2"));
    EXPECT_EQ(ge.R0(cl), 2.07494f);
    EXPECT_EQ(ge.B(cl), 0.49f);
    EXPECT_EQ(ge.Nc(cl), 0.0f);
    const Soft_Bond_Valence_Entry& h = Soft_Bond_Valence_Table(Find_Soft_Bond_Valence_Row("H+1"));
    // The reference belongs to the pair and not to the cation: H+1 has 35 with fluoride but 33
    // with oxide.
    EXPECT_EQ(h.Ref(Bv_Anion_Index("F-1")), 35);
    EXPECT_EQ(h.Ref(Bv_Anion_Index("O-2")), 33);

    // A trailing blank is ignored, while lower case and a sign after the digit miss. AC+3 is a
    // real key of the bond-valence table and still gives 0, because each lookup searches its own
    // table.
    const struct {
        const char* key;
        int row;
    } cases[] = {{"AG+1", 1}, {"B+3", 9},  {"B+3 ", 9}, {"D+1", 37}, {"NH+1", 87}, {"ZR+4", 168},
                 {"ag+1", 0}, {"AG1+", 0}, {"AG+9", 0}, {"AC+3", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(Find_Soft_Bond_Valence_Row(c.key), c.row) << c.key;
}
