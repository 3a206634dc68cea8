/*
 * Checks the global, 1-based Ion_Properties_Table: its load and free cycle, its key order and
 * sample rows, the agreement of numeric fields with the key text, the rows that lack values, and
 * the lookup. The fixture loads the table before a test and frees it afterwards, while the
 * life-cycle test calls both itself. Several tests address rows by literal number, such as 12, 51
 * and 183, so the row order is part of what is tested. Others work out the expected value from the
 * key string, which covers rows that have no literals here.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bondvalence/bv_tables_ions.h"

using namespace quarnel;

namespace {

// Entry k, counted from 0, is the key of table row k + 1. The list has to stay as long as the
// table, because it is indexed by row number without a bounds check. A row inserted into the table
// also shifts the literal row numbers used in the tests below.
const std::vector<std::string> Ion_Keys = {
    "H+1",  "HX+1", "D+1",  "LI+1", "BE+2", "B+3",  "C+4",  "C+2",  "N+5",  "N+3",  "N-3",  "O-2",
    "OX-2", "O+6",  "F-1",  "NA+1", "MG+2", "AL+3", "SI+4", "P+5",  "P+3",  "S-2",  "S+6",  "S+4",
    "CL+7", "CL+5", "CL+3", "CL-1", "AR-0", "K+1",  "CA+2", "SC+3", "TI+4", "TI+3", "TI+2", "V+5",
    "V+4",  "V+3",  "V+2",  "CR+6", "CR+4", "CR+3", "CR+2", "CR+5", "MN+7", "MN+6", "MN+5", "MN+4",
    "MN+3", "MN+2", "FE+3", "FE+2", "FE+4", "CO+3", "CO+4", "CO+2", "CO+1", "NI+2", "NI+4", "NI+3",
    "CU+2", "CU+3", "CU+1", "ZN+2", "GA+3", "GA+1", "GE+4", "GE+2", "AS+5", "AS+3", "SE+6", "SE+4",
    "SE-2", "BR+7", "BR+5", "BR-1", "KR-0", "RB+1", "SR+2", "Y+3",  "ZR+4", "ZR+3", "ZR+2", "NB+5",
    "NB+4", "NB+3", "NB+2", "MO+6", "MO+5", "MO+4", "MO+3", "MO+2", "TC+7", "TC+4", "RU+6", "RU+5",
    "RU+4", "RU+3", "RH+4", "RH+3", "PD+2", "PD+4", "AG+1", "AG+3", "AG+2", "CD+2", "IN+3", "IN+1",
    "SN+4", "SN+2", "SB+5", "SB+3", "TE+6", "TE+4", "TE+2", "TE-2", "I+7",  "I+5",  "I-1",  "XE+6",
    "XE+4", "XE+2", "CS+1", "BA+2", "LA+3", "CE+4", "CE+3", "PR+3", "ND+3", "SM+3", "EU+3", "EU+2",
    "GD+3", "TB+3", "TB+4", "DY+3", "HO+3", "ER+3", "TM+3", "YB+3", "YB+2", "LU+3", "HF+4", "TA+5",
    "TA+4", "TA+3", "TA+2", "W+6",  "W+5",  "W+4",  "W+3",  "W+2",  "RE+7", "RE+6", "RE+5", "RE+4",
    "RE+3", "OS+8", "OS+7", "OS+6", "OS+5", "OS+4", "IR+5", "IR+4", "IR+3", "PT+2", "PT+5", "PT+4",
    "PT+3", "AU+3", "AU+1", "HG+2", "HG+1", "TL+3", "TL+1", "PB+4", "PB+2", "BI+5", "BI+3", "TH+4",
    "U+6",  "NH+1", "DU-1",
};
class IonTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_Ion_Properties_Table(); }
    void TearDown() override { Free_Ion_Properties_Table(); }
};

// The element of a key: the letters before the sign, with the variant rows on their base ion.
std::string Element_Of(const std::string& key) {
    // Cuts the key at its sign, so FE+3 gives FE. HX+1 and D+1 count as H and OX-2 as O, which
    // makes the consistency test compare them with the base ion. NH+1 and DU-1 are not mapped and
    // form groups of their own.
    const std::string symbol = key.substr(0, key.find_first_of("+-"));
    if (symbol == "HX" || symbol == "D") return "H";
    if (symbol == "OX") return "O";
    return symbol;
}

}  // namespace

TEST(IonTableLife, LoadCreatesRewritesAndFreeReleases) {
    Free_Ion_Properties_Table();
    Free_Ion_Properties_Table();  // freeing an absent table does nothing
    EXPECT_FALSE(Ion_Properties_Table.allocated());
    // An absent table has to look like an unknown key, even for a key that the loaded table holds.
    EXPECT_EQ(Find_Ion_Property_Row("FE+3"), 0);

    Load_Ion_Properties_Table();
    ASSERT_TRUE(Ion_Properties_Table.allocated());
    ASSERT_EQ(Ion_Properties_Table.lbound(), 1);
    // Asserted because rows 51 and 183 are indexed below.
    ASSERT_EQ(Ion_Properties_Table.ubound(), Ion_Properties_Rows);
    const Ion_Property_Entry* storage = &Ion_Properties_Table(1);
    // A number and a string are both spoiled, so the second load must restore fields of either
    // type and cannot simply return because the table already exists.
    Ion_Properties_Table(51).Eff_Radius = -7.0f;
    Ion_Properties_Table(51).Ion_Key = "XX+1";
    Load_Ion_Properties_Table();
    EXPECT_EQ(&Ion_Properties_Table(1), storage);  // storage kept, rows rewritten
    EXPECT_EQ(Ion_Properties_Table.ubound(), Ion_Properties_Rows);
    EXPECT_EQ(Ion_Properties_Table(51).Ion_Key, "FE+3");
    EXPECT_EQ(Ion_Properties_Table(51).Eff_Radius, 1.26f);

    Free_Ion_Properties_Table();
    EXPECT_FALSE(Ion_Properties_Table.allocated());
    Load_Ion_Properties_Table();
    EXPECT_EQ(Ion_Properties_Table.ubound(), Ion_Properties_Rows);
    EXPECT_EQ(Ion_Properties_Table(183).Ion_Key, "DU-1");
    Free_Ion_Properties_Table();
}

TEST_F(IonTable, KeysInTableOrderAndKnownRows) {
    for (int n = 1; n <= Ion_Properties_Rows; ++n)
        EXPECT_EQ(Ion_Properties_Table(n).Ion_Key, Ion_Keys[static_cast<std::size_t>(n - 1)]) << n;

    // The sample covers block codes 0 to 3, positive, negative and zero charges, and the two rows
    // whose atomic number is -1. N-3 shows that the two oxidation states are separate: its own is
    // -3, while the common one is 5.
    const struct {
        int row, z;
        const char* key;
        int state, common;
        float mass;
        int pqn, group, block;
        float radius, softness;
    } rows[] = {
        {1, 1, "H+1", 1, 1, 1.0079f, 1, 1, 0, 0.37f, 0},
        {4, 3, "LI+1", 1, 1, 6.941f, 1, 1, 1, 1.31f, 0.02847f},
        {11, 7, "N-3", -3, 5, 14.0067f, 2, 5, 1, 1.32f, 0.197f},
        {12, 8, "O-2", -2, -2, 15.9994f, 2, 6, 1, 1.33f, 0.14752f},
        {29, 18, "AR-0", 0, 0, 39.948f, 3, 8, 1, 0, 0.99999f},
        {51, 26, "FE+3", 3, 3, 55.845f, 4, 8, 2, 1.26f, 0.08271f},
        {125, 57, "LA+3", 3, 3, 138.906f, 6, 0, 3, 1.81f, 0.065f},
        {180, 90, "TH+4", 4, 4, 232.04f, 7, 0, 3, 1.66f, 0.069f},
        {182, -1, "NH+1", 1, 1, 18.04f, 4, 1, 0, 2.1f, 0.06993f},
        {183, -1, "DU-1", -1, -1, 1.0079f, 1, 1, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const Ion_Property_Entry& e = Ion_Properties_Table(r.row);
        EXPECT_EQ(e.Atomic_Number, r.z) << r.row;
        EXPECT_EQ(e.Ion_Key, r.key) << r.row;
        EXPECT_EQ(e.Oxidation_State, r.state) << r.row;
        EXPECT_EQ(e.Common_Oxidation_State, r.common) << r.row;
        EXPECT_EQ(e.Atomic_Mass, r.mass) << r.row;
        EXPECT_EQ(e.Principal_Quantum_Number, r.pqn) << r.row;
        EXPECT_EQ(e.Periodic_Group, r.group) << r.row;
        EXPECT_EQ(e.Block_Code, r.block) << r.row;
        EXPECT_EQ(e.Eff_Radius, r.radius) << r.row;
        EXPECT_EQ(e.Softness, r.softness) << r.row;
    }
}

TEST_F(IonTable, ChargesAndElementWideFieldsAreConsistent) {
    std::set<std::string> keys;
    // The pointers refer to rows of the table, so the table must not be freed or reloaded while
    // the map is in use.
    std::map<std::string, const Ion_Property_Entry*> first_of_element;
    for (int n = 1; n <= Ion_Properties_Rows; ++n) {
        const Ion_Property_Entry& e = Ion_Properties_Table(n);
        // The insertion reports false for a key already seen, which makes this the check for
        // duplicates.
        EXPECT_TRUE(keys.insert(e.Ion_Key).second) << e.Ion_Key;
        const std::size_t sign = e.Ion_Key.find_first_of("+-");
        // Exactly one character may follow the sign: in FE+3 the sign is at index 2 and the size
        // is 4. It is asserted because the next line reads that character.
        ASSERT_EQ(sign + 2, e.Ion_Key.size()) << e.Ion_Key;
        const int digit = e.Ion_Key[sign + 1] - '0';
        // The charge is rebuilt from the text: O-2 gives -2, and AR-0 gives 0 since negating zero
        // changes nothing.
        EXPECT_EQ(e.Oxidation_State, e.Ion_Key[sign] == '+' ? digit : -digit) << e.Ion_Key;
        const std::string element = Element_Of(e.Ion_Key);
        // The emplace stores a row only if its element is new, and that row becomes the reference.
        // Later rows of the element are compared with it: N+3 and N-3 with N+5, D+1 with H+1. Mass
        // is left out because the variants differ in it, 1.0079 for H+1 against 2.0141 for D+1.
        const auto [it, first] = first_of_element.emplace(element, &e);
        if (first) continue;
        EXPECT_EQ(e.Common_Oxidation_State, it->second->Common_Oxidation_State) << e.Ion_Key;
        EXPECT_EQ(e.Principal_Quantum_Number, it->second->Principal_Quantum_Number) << e.Ion_Key;
        EXPECT_EQ(e.Periodic_Group, it->second->Periodic_Group) << e.Ion_Key;
        EXPECT_EQ(e.Block_Code, it->second->Block_Code) << e.Ion_Key;
    }
    // The loop above shows only that rows of an element agree with each other; these literals fix
    // the value they agree on. The lookup result is used directly as an index, so each key must
    // exist, as there is no row 0.
    for (const char* key : {"N+5", "N+3", "N-3"})
        EXPECT_EQ(Ion_Properties_Table(Find_Ion_Property_Row(key)).Common_Oxidation_State, 5);
    for (const char* key : {"O-2", "OX-2", "O+6"})
        EXPECT_EQ(Ion_Properties_Table(Find_Ion_Property_Row(key)).Common_Oxidation_State, -2);
    for (const char* key : {"SE+6", "SE+4", "SE-2"})
        EXPECT_EQ(Ion_Properties_Table(Find_Ion_Property_Row(key)).Common_Oxidation_State, 6);
    // The common state belongs to the element, not to the row's own charge: CL+7 has oxidation
    // state 7 but carries -1 here, just as CL-1 does.
    const struct {
        const char* key;
        int common;
    } common_states[] = {{"CL+7", -1}, {"CL-1", -1}, {"BR+7", -1}, {"BR-1", -1},
                         {"AR-0", 0},  {"KR-0", 0},  {"XE+2", 0}};
    for (const auto& c : common_states)
        EXPECT_EQ(Ion_Properties_Table(Find_Ion_Property_Row(c.key)).Common_Oxidation_State,
                  c.common)
            << c.key;
    // Li and B sit in period 2 but carry quantum number 1; Be, the period-2 ion between them,
    // carries 2.
    for (const char* key : {"LI+1", "B+3"})
        EXPECT_EQ(Ion_Properties_Table(Find_Ion_Property_Row(key)).Principal_Quantum_Number, 1);
    EXPECT_EQ(Ion_Properties_Table(Find_Ion_Property_Row("BE+2")).Principal_Quantum_Number, 2);
}

TEST_F(IonTable, RowsWithoutValuesAndVariantRows) {
    for (int n = 1; n <= Ion_Properties_Rows; ++n) {
        const Ion_Property_Entry& e = Ion_Properties_Table(n);
        const bool no_radius = e.Ion_Key == "AR-0" || e.Ion_Key == "KR-0" || e.Ion_Key == "DU-1";
        // Comparing two truth values tests both directions: the three named ions must have radius
        // 0, and no other row may.
        EXPECT_EQ(e.Eff_Radius == 0.0f, no_radius) << e.Ion_Key;
        const bool no_softness = e.Ion_Key == "AR-0" || e.Ion_Key == "KR-0" || e.Ion_Key == "TB+4";
        // The value 0.99999 marks a row without a softness. TB+4 is such a row although it does
        // have a radius, so the two exceptions lists differ.
        EXPECT_EQ(e.Softness == 0.99999f, no_softness) << e.Ion_Key;
        // Softness 0 goes with block code 0, as for H+1. NH+1 is the exception, with block code 0
        // and softness 0.06993.
        const bool zero_softness = e.Block_Code == 0 && e.Ion_Key != "NH+1";
        EXPECT_EQ(e.Softness == 0.0f, zero_softness) << e.Ion_Key;
    }
    const Ion_Property_Entry& o = Ion_Properties_Table(12);
    const Ion_Property_Entry& ox = Ion_Properties_Table(13);
    // Checking the key first makes a shifted row show up as a wrong key and not only as wrong
    // numbers.
    EXPECT_EQ(ox.Ion_Key, "OX-2");
    EXPECT_EQ(ox.Atomic_Number, o.Atomic_Number);
    EXPECT_EQ(ox.Atomic_Mass, o.Atomic_Mass);
    EXPECT_EQ(ox.Eff_Radius, o.Eff_Radius);
    EXPECT_EQ(ox.Softness, o.Softness);
    const Ion_Property_Entry& h = Ion_Properties_Table(1);
    const Ion_Property_Entry& hx = Ion_Properties_Table(2);
    EXPECT_EQ(hx.Ion_Key, "HX+1");
    // The mass differs slightly from the 1.0079 of H+1, so it is compared with a literal and not
    // with row 1.
    EXPECT_EQ(hx.Atomic_Mass, 1.008f);
    EXPECT_EQ(hx.Eff_Radius, h.Eff_Radius);
    EXPECT_EQ(hx.Softness, h.Softness);
    EXPECT_EQ(Ion_Properties_Table(3).Atomic_Mass, 2.0141f);  // deuterium
}

// A trailing blank is ignored, so "O-2 " finds row 12, but any other fourth character counts and
// "O-2X" finds nothing. The spelling NH4+1 also misses, because this table stores ammonium as
// NH+1.
TEST_F(IonTable, LookupComparesFourCharactersCaseSensitively) {
    const struct {
        const char* key;
        int row;
    } cases[] = {{"H+1", 1},   {"H+1 ", 1},   {"LI+1", 4},   {"O-2 ", 12}, {"CR+5", 44},
                 {"FE+3", 51}, {"NH+1", 182}, {"DU-1", 183}, {"fe+3", 0},  {"Fe+3", 0},
                 {"FE3+", 0},  {"3+FE", 0},   {" O-2", 0},   {"NH4+1", 0}, {"FE+9", 0},
                 {"O-2X", 0},  {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(Find_Ion_Property_Row(c.key), c.row) << c.key;
}
