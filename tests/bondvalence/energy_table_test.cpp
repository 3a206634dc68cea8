/*
 * Checks the global, 1-based Bvel_Table: its load and free cycle, its values against literals and
 * against a data file, the extremes and counts over its rows, and the key lookup. The fixture
 * loads the table before a test and frees it afterwards, so an edit made in one test does not
 * reach the next. The first test drives load and free itself and therefore stands outside the
 * fixture. Stored floats are mostly compared exactly, since both sides come from the same decimal
 * text; only the extremes use a tolerance. The lookup test also needs the ion properties table and
 * manages that one itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bondvalence/bv_tables_energy.h"
#include "bondvalence/bv_tables_ions.h"

using namespace quarnel;

namespace {

// The cations of the published parameter set, in its order.
const std::vector<std::string> Bvel_Published_Keys = {
    "H+1",  "LI+1", "BE+2", "B+3",  "C+4",  "C+2",  "N+5",  "N+3",  "NH4+1", "NA+1", "MG+2", "AL+3",
    "SI+4", "P+5",  "P+3",  "S+6",  "S+4",  "CL+7", "CL+5", "CL+3", "K+1",   "CA+2", "SC+3", "TI+4",
    "TI+3", "V+5",  "V+4",  "V+3",  "CR+6", "CR+5", "CR+4", "CR+3", "MN+7",  "MN+6", "MN+5", "MN+4",
    "MN+3", "MN+2", "FE+4", "FE+3", "FE+2", "NI+3", "NI+2", "CO+3", "CO+2",  "CU+3", "CU+2", "CU+1",
    "ZN+2", "GA+3", "GE+4", "AS+5", "AS+3", "SE+6", "SE+4", "BR+7", "RB+1",  "SR+2", "Y+3",  "ZR+4",
    "NB+5", "NB+4", "NB+3", "MO+6", "W+5",  "W+4",  "RE+7", "RE+6", "RE+5",  "RE+3", "OS+8", "OS+7",
    "OS+6", "OS+4", "IR+5", "IR+4", "PT+4", "PT+2", "AU+3", "AU+1", "HG+2",  "HG+1", "TL+3", "TL+1",
    "PB+4", "PB+2", "BI+5", "BI+3", "MO+5", "MO+4", "MO+3", "RU+6", "RU+5",  "RU+4", "RH+4", "RH+3",
    "PD+4", "PD+2", "AG+1", "CD+2", "TA+4", "IN+3", "SN+4", "SN+2", "SB+5",  "SB+3", "I+7",  "I+5",
    "TE+6", "TE+4", "CS+1", "BA+2", "LA+3", "CE+4", "CE+3", "PR+3", "ND+3",  "SM+3", "EU+3", "EU+2",
    "GD+3", "TB+4", "TB+3", "DY+3", "HO+3", "ER+3", "TM+3", "YB+3", "LU+3",  "HF+4", "TA+5", "W+6",
};
class BvelTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_Bvel_Table(); }
    void TearDown() override { Free_Bvel_Table(); }
};

}  // namespace

TEST(BvelTableLife, LoadCreatesRewritesAndFreeReleases) {
    // The first call gives an absent table whatever ran before; the second shows that freeing an
    // absent table does no harm.
    Free_Bvel_Table();
    Free_Bvel_Table();
    EXPECT_FALSE(Bvel_Table.allocated());
    // Without a table the lookup has to answer 0, the same result as for an unknown key.
    EXPECT_EQ(Find_Bvel_Row("LI+1"), 0);

    Load_Bvel_Table();
    ASSERT_TRUE(Bvel_Table.allocated());
    // The bounds are asserted, not just expected, because the lines below index rows 1 and 2
    // directly.
    ASSERT_EQ(Bvel_Table.lbound(), 1);
    ASSERT_EQ(Bvel_Table.ubound(), Bvel_Table_Rows);
    // The address of row 1 tells a rewrite in place from a new allocation. Row 2 is then spoiled,
    // so the second load passes only if it writes the rows again instead of returning early on an
    // allocated table.
    const Bvel_Param_Entry* storage = &Bvel_Table(1);
    Bvel_Table(2).D0(1) = 0.0f;
    Load_Bvel_Table();
    EXPECT_EQ(&Bvel_Table(1), storage);
    EXPECT_EQ(Bvel_Table(2).D0(1), 0.98816f);
    Free_Bvel_Table();
    EXPECT_FALSE(Bvel_Table.allocated());
    Load_Bvel_Table();
    EXPECT_EQ(Bvel_Table.ubound(), Bvel_Table_Rows);
    Free_Bvel_Table();
}

TEST_F(BvelTable, PrintedRowsKeepTheirValues) {
    const struct {
        int row;
        const char* key;
        float nc, r0, cutoff, d0, rmin, alpha;
        int ref;
    } rows[] = {
        {1, "H+1", 1.923f, 0.87045f, 4, 1.8858f, 1.12768f, 2.188184f, 33},
        {2, "LI+1", 5.021f, 1.17096f, 5.5f, 0.98816f, 1.94001f, 1.937984f, 33},
        {6, "C+2", 1, 1.41368f, 5, 2.40553f, 1.03098f, 2.409639f, 33},
        {9, "NH4+1", 3.467f, 2.0338f, 6, 0.40537f, 2.45364f, 2.262443f, 33},
        {40, "FE+3", 5.733f, 1.7084f, 5, 1.66681f, 1.86647f, 2.380952f, 33},
        {111, "CS+1", 11.79f, 2.25899f, 6.5f, 0.23307f, 3.13121f, 2.386635f, 33},
        {132, "W+6", 5.688f, 1.90641f, 5, 1.84267f, 1.77713f, 2.493766f, 33},
    };
    // Pins the count before the loop indexes row 132, the last one listed.
    ASSERT_EQ(Bvel_Table_Rows, 132);
    for (const auto& r : rows) {
        const Bvel_Param_Entry& e = Bvel_Table(r.row);
        EXPECT_EQ(e.Cation_Key, r.key) << r.row;
        EXPECT_EQ(e.Av_Coord(1), r.nc) << r.row;
        EXPECT_EQ(e.R0(1), r.r0) << r.row;
        EXPECT_EQ(e.R_Cutoff(1), r.cutoff) << r.row;
        EXPECT_EQ(e.D0(1), r.d0) << r.row;
        EXPECT_EQ(e.Rmin(1), r.rmin) << r.row;
        EXPECT_EQ(e.Alpha(1), r.alpha) << r.row;
        EXPECT_EQ(e.Reference_Index(1), r.ref) << r.row;
    }
}

// Every row against the published file (a copy beside this test), in the order of the set.
TEST_F(BvelTable, EveryRowEqualsThePublishedFile) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/bvel_oxide.tsv");
    // A file that cannot be opened stops the test here, so it is not mistaken for a table with
    // wrong rows.
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);  // column names
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int row = 0, ref = 0;
        std::string key;
        float nc, r0, cutoff, d0, rmin, alpha;
        fields >> row >> key >> nc >> r0 >> cutoff >> d0 >> rmin >> alpha >> ref;
        // A short or malformed line sets the fail state, and the fields after the bad one stay
        // unset. Stopping here keeps those uninitialised floats out of the comparisons; a blank
        // line fails as well.
        ASSERT_TRUE(fields) << line;
        // The increment comes before the comparison, so the row numbers in the file must run 1, 2,
        // 3 without a gap. The next assert bounds n before it indexes the table and the key list.
        ASSERT_EQ(row, ++n);
        ASSERT_LE(n, Bvel_Table_Rows);
        const Bvel_Param_Entry& e = Bvel_Table(n);
        EXPECT_EQ(Bvel_Published_Keys[static_cast<std::size_t>(n - 1)], key);
        EXPECT_EQ(e.Cation_Key, key);
        EXPECT_EQ(e.Av_Coord(1), nc) << key;
        EXPECT_EQ(e.R0(1), r0) << key;
        EXPECT_EQ(e.R_Cutoff(1), cutoff) << key;
        EXPECT_EQ(e.D0(1), d0) << key;
        EXPECT_EQ(e.Rmin(1), rmin) << key;
        EXPECT_EQ(e.Alpha(1), alpha) << key;
        EXPECT_EQ(e.Reference_Index(1), ref) << key;
    }
    // A file that ends early passes every check in the loop; only this count reveals the missing
    // rows.
    EXPECT_EQ(n, Bvel_Table_Rows);
}

// The ranges of the set over the rows that have values: RE+3 has none, and the average
// coordination number is given for seven cations only (0 = no value).
TEST_F(BvelTable, StatedRangesHoldOverTheTable) {
    // Returns the key and value of the lowest or highest non-zero entry of a field. While at is 0
    // the first non-zero row is taken without a comparison, and the strict comparison keeps the
    // earliest row on a tie. For the lowest Av_Coord, at starts on row 1 (1.923), passes over row
    // 2 (5.021) and settles on row 6 (1.0). The field needs a value in at least one row, since row
    // 0 does not exist.
    auto extreme = [](auto field, bool lowest) {
        int at = 0;
        for (int n = 1; n <= Bvel_Table_Rows; ++n) {
            const float v = field(Bvel_Table(n));
            if (v == 0.0f) continue;
            if (at == 0 || (lowest ? v < field(Bvel_Table(at)) : v > field(Bvel_Table(at)))) at = n;
        }
        return std::pair{Bvel_Table(at).Cation_Key, field(Bvel_Table(at))};
    };
    const struct {
        // Lambdas without captures convert to this plain function pointer, which lets one array
        // hold a different field per entry.
        float (*field)(const Bvel_Param_Entry&);
        const char *low_key, *high_key;
        float low, high;
    } ranges[] = {
        {[](const Bvel_Param_Entry& e) { return e.Av_Coord(1); }, "C+2", "CS+1", 1.0f, 11.79f},
        {[](const Bvel_Param_Entry& e) { return e.R0(1); }, "H+1", "CS+1", 0.87045f, 2.25899f},
        {[](const Bvel_Param_Entry& e) { return e.D0(1); }, "CS+1", "N+5", 0.23307f, 6.27677f},
        {[](const Bvel_Param_Entry& e) { return e.Rmin(1); }, "C+2", "CS+1", 1.03098f, 3.13121f},
        {[](const Bvel_Param_Entry& e) { return e.Alpha(1); }, "PT+2", "TL+3", 1.74216f, 2.95858f},
    };
    for (const auto& r : ranges) {
        const auto [low_key, low] = extreme(r.field, true);
        const auto [high_key, high] = extreme(r.field, false);
        EXPECT_EQ(low_key, r.low_key);
        EXPECT_EQ(high_key, r.high_key);
        EXPECT_NEAR(low, r.low, 1e-5);
        EXPECT_NEAR(high, r.high, 1e-5);
    }
    int given = 0, empty = 0;
    for (int n = 1; n <= Bvel_Table_Rows; ++n) {
        const Bvel_Param_Entry& e = Bvel_Table(n);
        const float c = e.R_Cutoff(1);
        // Multiples of one half are exact in a float, so equality is reliable here. A cutoff of 0
        // is accepted for RE+3 alone.
        EXPECT_TRUE(c == 4 || c == 4.5f || c == 5 || c == 5.5f || c == 6 || c == 6.5f ||
                    (c == 0 && e.Cation_Key == "RE+3"))
            << e.Cation_Key;
        EXPECT_EQ(e.Reference_Index(1), 33);
        // Each comparison adds 0 or 1. A row counts as empty only when all four parameters are 0,
        // so a partly filled row would not be counted.
        given += e.Av_Coord(1) != 0;
        empty += e.D0(1) == 0 && e.Rmin(1) == 0 && e.Alpha(1) == 0 && e.R0(1) == 0;
    }
    // PrintedRowsKeepTheirValues checks seven rows with a non-zero coordination number; together
    // with this count, every other row must hold 0.
    EXPECT_EQ(given, 7);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(Bvel_Table(70).Cation_Key, "RE+3");
    EXPECT_EQ(Bvel_Table(70).D0(1), 0.0f);
}

TEST_F(BvelTable, KeysAreIonKeysAndLookupIgnoresTrailingBlanksOnly) {
    Load_Ion_Properties_Table();
    for (int n = 1; n <= Bvel_Table_Rows; ++n) {
        const std::string& key = Bvel_Table(n).Cation_Key;
        // Ammonium is spelled NH4+1 in this table but NH+1 in the ion table, so it is translated
        // before the cross-check.
        EXPECT_NE(Find_Ion_Property_Row(key == "NH4+1" ? "NH+1" : key), 0) << key;
        // Getting n back for every row also rules out duplicate keys, because one key cannot
        // return two row numbers.
        EXPECT_EQ(Find_Bvel_Row(key), n);
    }
    Free_Ion_Properties_Table();

    // Misses must give 0: a shortened key (NH4+), lower case, the sign after the digit, a leading
    // blank, and the ion table's spelling NH+1.
    const struct {
        const char* key;
        int row;
    } cases[] = {{"LI+1", 2},  {"LI+1 ", 2}, {"H+1", 1},   {"H+1  ", 1}, {"NH4+1", 9},
                 {"W+6", 132}, {"MG+2", 11}, {"RE+3", 70}, {"NH+1", 0},  {"NH4+", 0},
                 {"NH4", 0},   {"li+1", 0},  {"LI1+", 0},  {" LI+1", 0}, {"FE+5", 0},
                 {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(Find_Bvel_Row(c.key), c.row) << c.key;
}
