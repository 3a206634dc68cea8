/*
 * Checks the lookup from anion key to table column, and the reference list against the indices
 * that the parameter tables cite. The tables are loaded, their reference indices gathered into one
 * set, and the tables freed before the set is compared with the list.
 */
#include "bondvalence/bv_tables_core.h"

#include <gtest/gtest.h>

#include <set>

#include "bondvalence/bv_tables_energy.h"
#include "bondvalence/bv_tables_params.h"

using namespace quarnel;

TEST(BvAnions, ColumnsFollowTheAnionListWithExactKeys) {
    // Trailing blanks are ignored, but leading blanks, lower case and extra characters are not:
    // "CL-12" must not match "CL-1". Column 0 means no such anion.
    const struct {
        const char* key;
        int column;
    } cases[] = {{"O-2", 1},  {"O-2 ", 1}, {"F-1", 2},   {"CL-1", 3}, {"BR-1", 4},  {"I-1 ", 5},
                 {"S-2", 6},  {"SE-2", 7}, {"TE-2", 8},  {"N-3", 9},  {"P-3", 10},  {"AS-3", 11},
                 {"H-1", 12}, {"O-1", 13}, {"SE-1", 14}, {"o-2", 0},  {"Cl-1", 0},  {"O2-", 0},
                 {" O-2", 0}, {"O-3", 0},  {"O+2", 0},   {"", 0},     {"CL-12", 0}, {"FE+3", 0}};
    for (const auto& c : cases) EXPECT_EQ(Bv_Anion_Index(c.key), c.column) << c.key;
}

TEST(BvReferences, EntryZeroIsUnknownAndEveryCitedEntryHasItsText) {
    EXPECT_EQ(Bv_Reference_List[0], "Unknown");
    for (std::string_view text : Bv_Reference_List) {
        EXPECT_LE(text.size(), Bv_Reference_Length);
        // Empty entries are allowed here; the loop at the end decides which of them may be cited.
        EXPECT_TRUE(text.empty() || text.back() != ' ') << text;
    }
    EXPECT_EQ(Bv_Reference_List[2].substr(0, 18), "Brese and O'Keeffe");
    EXPECT_NE(Bv_Reference_List[5].find("Private communication"), std::string_view::npos);
    EXPECT_NE(Bv_Reference_List[32].find("Private communication"), std::string_view::npos);

    // Every reference a table row cites is in range and, but for the soft bond-valence
    // references 33 to 35 whose citation texts are not known, can be printed.
    Load_Bond_Valence_Table();
    Load_Soft_Bond_Valence_Table();
    Load_Bvel_Table();
    // The set keeps its own copies of the indices, each once, so it outlives the freed tables.
    std::set<int> cited;
    for (int n = 1; n <= Bond_Valence_Rows; ++n)
        for (int ref : Bond_Valence_Table(n).Ref) cited.insert(ref);
    for (int n = 1; n <= Soft_Bond_Valence_Rows; ++n)
        for (int ref : Soft_Bond_Valence_Table(n).Ref) cited.insert(ref);
    for (int n = 1; n <= Bvel_Table_Rows; ++n) cited.insert(Bvel_Table(n).Reference_Index(1));
    Free_Bond_Valence_Table();
    Free_Soft_Bond_Valence_Table();
    Free_Bvel_Table();
    for (int ref : cited) {
        // The range checks are fatal because the index is used on the list right after.
        ASSERT_GE(ref, 0);
        ASSERT_LT(ref, Bv_Num_References);
        if (ref < 33) {
            EXPECT_FALSE(Bv_Reference_List[static_cast<std::size_t>(ref)].empty()) << ref;
        }
    }
}
