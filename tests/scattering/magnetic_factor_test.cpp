/*
 * Checks the four global tables of magnetic form factor coefficients, <j0>, <j2>, <j4> and <j6>,
 * and the functions that search and evaluate them. A key is searched in the <j0> table only; the
 * row number found there is then mapped to the partner rows of the other tables, so the row order
 * of the four must stay in step. The evaluators take one entry and a value s. Fixture tests run on
 * loaded tables, while the lifecycle test loads and frees them itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scattering/scattering_tables_magnetic.h"

using namespace quarnel;

namespace {

// Expected keys in row order, row n at index n - 1. "JHO2" stands twice on purpose, in rows 111
// and 112, so keys are not unique and must not be put into a set or map.
const std::vector<std::string> J0_Keys = {
    "MSC0", "MSC1", "MSC2", "MTI0", "MTI1", "MTI2", "MTI3", "MV0",  "MV1",  "MV2",  "MV3",  "MV4",
    "MCR0", "MCR1", "MCR2", "MCR3", "MCR4", "MMN0", "MMN1", "MMN2", "MMN3", "MMN4", "MMN5", "MFE0",
    "MFE1", "MFE2", "MFE3", "MFE4", "MCO0", "MCO1", "MCO2", "MCO3", "MCO4", "MNI0", "MNI1", "MNI2",
    "MNI3", "MNI4", "MCU0", "MCU1", "MCU2", "MCU3", "MCU4", "MY0",  "MZR0", "MZR1", "MNB0", "MNB1",
    "MMO0", "MMO1", "MTC0", "MTC1", "MRU0", "MRU1", "MRH0", "MRH1", "MPD0", "MPD1", "MCE2", "MND2",
    "MND3", "MSM2", "MSM3", "MEU2", "MEU3", "MGD2", "MGD3", "MTB2", "MTB3", "MDY2", "MDY3", "MHO2",
    "MHO3", "MER2", "MER3", "MTM2", "MTM3", "MYB2", "MYB3", "MU3",  "MU4",  "MU5",  "MNP3", "MNP4",
    "MNP5", "MNP6", "MPU3", "MPU4", "MPU5", "MPU6", "MAM2", "MAM3", "MAM4", "MAM5", "MAM6", "MAM7",
    "MPR3", "MO1",  "MXX1", "MXX2", "JCE2", "JCE3", "JPR3", "JND2", "JND3", "JGD3", "JTB2", "JTB3",
    "JDY2", "JDY3", "JHO2", "JHO2", "JHO3", "JER2", "JER3", "JTM2", "JTM3", "JYB3", "JO1"};

class MagneticTables : public ::testing::Test {
  protected:
    void SetUp() override { Load_Magnetic_Factor_Tables(); }
    void TearDown() override { Free_Magnetic_Factor_Tables(); }
};

using Coefficients = Vec<float, 7>;

}  // namespace

TEST_F(MagneticTables, KeysInRowOrderWithPartnerRowsOfTheSameIon) {
    ASSERT_EQ(Magnetic_J0_Table.ubound(), 119);
    ASSERT_EQ(Magnetic_J2_Table.ubound(), 97);
    ASSERT_EQ(Magnetic_J4_Table.ubound(), 97);
    ASSERT_EQ(Magnetic_J6_Table.ubound(), 39);
    for (int n = 1; n <= 119; ++n) EXPECT_EQ(Magnetic_J0_Table(n).Key, J0_Keys[n - 1]) << n;
    // <j2> and <j4> rows carry the ion code of the "M" key of the same <j0> row; the <j6> table
    // holds rows 59 to 97 of them.
    for (int n = 1; n <= 97; ++n) {
        // The other tables leave out the leading letter: "FE3" in row 27 of <j2> answers to "MFE3"
        // in row 27 of <j0>.
        EXPECT_EQ("M" + Magnetic_J2_Table(n).Key, Magnetic_J0_Table(n).Key) << n;
        EXPECT_EQ(Magnetic_J4_Table(n).Key, Magnetic_J2_Table(n).Key) << n;
    }
    // The offset of 58 puts <j6> row 1 beside row 59, "CE2", and its last row, 39, beside row 97,
    // "PR3".
    for (int n = 1; n <= 39; ++n)
        EXPECT_EQ(Magnetic_J6_Table(n).Key, Magnetic_J2_Table(n + 58).Key);
}

TEST_F(MagneticTables, SearchFindsTheFirstRowAndItsPartners) {
    // Up to row 97 the <j2> and <j4> partner has the same number as the <j0> row. The <j6> partner
    // is the row less 58 for rows 59 to 97, so "MHO3" in row 73 gives 15. Outside those ranges the
    // partner is 0, meaning none. "JHO2" yields 111, the first of its two rows.
    const struct {
        const char* key;
        int j0, j2_j4, j6;
    } cases[] = {{"MFE3", 27, 27, 0}, {"MHO3", 73, 73, 15}, {"MPR3", 97, 97, 39},
                 {"MCE2", 59, 59, 1}, {"MSC0", 1, 1, 0},    {"MO1", 98, 0, 0},
                 {"MO1 ", 98, 0, 0},  {"MV3", 11, 11, 0},   {"MV3 ", 11, 11, 0},
                 {"JHO2", 111, 0, 0}, {"JO1", 119, 0, 0},   {"MXX1", 99, 0, 0}};
    for (const auto& c : cases) {
        const int row = Find_Magnetic_J0_Row(c.key);
        EXPECT_EQ(row, c.j0) << c.key;
        EXPECT_EQ(Magnetic_J2_J4_Partner(row), c.j2_j4) << c.key;
        EXPECT_EQ(Magnetic_J6_Partner(row), c.j6) << c.key;
    }
    EXPECT_EQ(Magnetic_J2_Table(27).Key, "FE3");
    EXPECT_EQ(Magnetic_J6_Table(15).Key, "HO3");
    EXPECT_EQ(Magnetic_J6_Table(39).Key, "PR3");
    // Keys are matched exactly and in upper case. A trailing blank was accepted above, but blanks
    // in front or inside, a shortened key or an extra character all miss.
    for (const char* key :
         {"mfe3", "Mfe3", "FE3", "V3", "MV 3", " MV3", "MFE", "MFE33", "", "MPOL"})
        EXPECT_EQ(Find_Magnetic_J0_Row(key), 0) << key;
    // Row 0 is what a failed search returns, so its result can go straight to the partner
    // functions without a check. Numbers past the last row give 0 too.
    for (int row : {0, -1, 120, 1000}) {
        EXPECT_EQ(Magnetic_J2_J4_Partner(row), 0);
        EXPECT_EQ(Magnetic_J6_Partner(row), 0);
    }
}

TEST_F(MagneticTables, ReferenceAndGivenRows) {
    EXPECT_EQ(Magnetic_J0_Table(27).Coeff,
              (Coefficients{{0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}}));
    EXPECT_EQ(Magnetic_J2_Table(27).Coeff,
              (Coefficients{{1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f}}));
    EXPECT_EQ(Magnetic_J4_Table(27).Coeff,
              (Coefficients{{-0.5507f, 11.493f, 0.2153f, 4.906f, 0.3468f, 1.523f, 0.0095f}}));
    EXPECT_EQ(Magnetic_J6_Table(19).Coeff,
              (Coefficients{{-0.0727f, 4.073f, 0.0243f, 0.689f, 3.9459f, 0.002f, -3.9076f}}));
    EXPECT_EQ(Magnetic_J2_Table(37).Coeff,
              (Coefficients{{1.1612f, 7.700f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}}));
    // Rows 37 and 38, "NI3" and "NI4", share one set of <j2> coefficients.
    EXPECT_EQ(Magnetic_J2_Table(38).Coeff, Magnetic_J2_Table(37).Coeff);
    EXPECT_EQ(
        Magnetic_J0_Table(23).Coeff,
        (Coefficients{{0.7405f, 5.07409f, 0.29237f, 11.66547f, -1.78834f, 0.00593f, 1.75568f}}));
    EXPECT_EQ(Magnetic_J4_Table(97).Coeff,
              (Coefficients{{-0.3970f, 10.9919f, 0.0818f, 5.9897f, 0.3656f, 1.5021f, 0.0110f}}));
    EXPECT_EQ(Magnetic_J0_Table(98).Coeff, (Coefficients{{0.115285f, 85.1973f, 0.556229f, 25.2522f,
                                                          0.332476f, 6.36207f, -0.00460676f}}));
    EXPECT_EQ(Magnetic_J0_Table(119).Coeff, Magnetic_J0_Table(98).Coeff);
    // Both "JHO2" rows hold the same coefficients, so a search that stops at the first loses
    // nothing.
    EXPECT_EQ(Magnetic_J0_Table(112).Coeff, Magnetic_J0_Table(111).Coeff);
    EXPECT_EQ(Magnetic_J0_Table(118).Coeff,
              (Coefficients{
                  {0.09238f, 2.046342f, 0.258408f, 7.471918f, 0.609716f, 1.913869f, 0.038824f}}));
}

// A magnetic ion's <j0> is 1 at s = 0, and <j2>, <j4>, <j6> vanish there; the two null rows
// give nothing at any s.
TEST_F(MagneticTables, FormFactorsAtZeroAndTheNullRows) {
    int normalised = 0;
    for (int n = 1; n <= 119; ++n) {
        const Magnetic_Factor_Entry& e = Magnetic_J0_Table(n);
        // Keeps the rows that start with "M", except the two null rows. Searching backwards from
        // position 0 can match only there, which makes rfind a prefix test.
        if (e.Key[0] != 'M' || e.Key.rfind("MXX", 0) == 0) continue;
        ++normalised;
        EXPECT_NEAR(Eval_Magnetic_J0(e, 0.0f), 1.0f, 0.01f) << e.Key;
    }
    // Of 119 rows, 19 start with "J" and 2 are null, which leaves 98. The count shows that the
    // filter did not silently skip rows.
    EXPECT_EQ(normalised, 98);
    // At s = 0 each exponential is 1, so the value is a plain sum: 0.3972 + 0.6295 - 0.0314 +
    // 0.0044 = 0.9997.
    EXPECT_NEAR(Eval_Magnetic_J0(Magnetic_J0_Table(27), 0.0f), 0.9997f, 1.0e-6f);
    EXPECT_NEAR(Eval_Magnetic_J0(Magnetic_J0_Table(73), 0.0f), 1.0000f, 1.0e-6f);
    // Exact equality is right here, because these functions carry a factor of s squared, which is
    // 0 whatever the coefficients are.
    for (const auto* table : {&Magnetic_J2_Table, &Magnetic_J4_Table, &Magnetic_J6_Table})
        for (int n = 1; n <= table->ubound(); ++n)
            EXPECT_EQ(Eval_Magnetic_Jn((*table)(n), 0.0f), 0.0f) << (*table)(n).Key;
    // The square of 1e30 lies beyond the float range. A NaN arising from it would compare unequal
    // to 0 and fail.
    for (int n : {99, 100})
        for (float s : {0.0f, 0.05f, 0.3f, 1.0f, 4.0f, -0.3f, 1.0e30f})
            EXPECT_EQ(Eval_Magnetic_J0(Magnetic_J0_Table(n), s), 0.0f) << n << " " << s;
}

TEST_F(MagneticTables, EvaluationByHand) {
    // <j0> of Fe3+ at s = 0.5 (x = 0.25):
    // 0.3972 e^-3.31105 + 0.6295 e^-1.22585 - 0.0314 e^-0.0874 + 0.0044
    const Magnetic_Factor_Entry& fe = Magnetic_J0_Table(27);
    EXPECT_NEAR(Eval_Magnetic_J0(fe, 0.5f), 0.014489 + 0.184763 - 0.028772 + 0.0044, 1.0e-5);
    // Only the square of s enters, so the sign must make no difference, not even in the last bit.
    EXPECT_EQ(Eval_Magnetic_J0(fe, -0.5f), Eval_Magnetic_J0(fe, 0.5f));
    // <j2> of Fe3+ at s = 0.5: 0.25 (1.3602 e^-2.9995 + 1.5188 e^-1.25075 + 0.4705 e^-0.49775
    // + 0.0038)
    const Magnetic_Factor_Entry& fe2 = Magnetic_J2_Table(27);
    // The bracket sums to 0.792386 and the factor s squared = 0.25 brings it to about 0.1981.
    EXPECT_NEAR(Eval_Magnetic_Jn(fe2, 0.5f), 0.25 * (0.067754 + 0.434817 + 0.286015 + 0.0038),
                1.0e-5);
}

TEST(MagneticTablesLifecycle, LoadRefillsInPlaceAndFreeIsIdempotent) {
    Free_Magnetic_Factor_Tables();
    Free_Magnetic_Factor_Tables();
    EXPECT_FALSE(Magnetic_J0_Table.allocated());
    EXPECT_FALSE(Magnetic_J6_Table.allocated());
    // The search does not load the tables on demand; it reports a miss.
    EXPECT_EQ(Find_Magnetic_J0_Row("MFE3"), 0);

    Load_Magnetic_Factor_Tables();
    const auto* j0 = Magnetic_J0_Table.data();
    const auto* j6 = Magnetic_J6_Table.data();
    // Taken before any entry is spoiled, so it holds the values that the reload has to restore.
    const auto first = std::vector<Array<Magnetic_Factor_Entry, 1>>{
        Magnetic_J0_Table, Magnetic_J2_Table, Magnetic_J4_Table, Magnetic_J6_Table};
    Magnetic_J0_Table(27).Key = "XXXX";
    // One key in the first table and one coefficient in the last are damaged, so a reload that
    // refilled only some tables or only some fields would show up.
    Magnetic_J6_Table(39).Coeff(1) = 5.0f;
    Load_Magnetic_Factor_Tables();
    EXPECT_EQ(Magnetic_J0_Table.data(), j0);
    EXPECT_EQ(Magnetic_J6_Table.data(), j6);
    const auto again = std::vector<Array<Magnetic_Factor_Entry, 1>>{
        Magnetic_J0_Table, Magnetic_J2_Table, Magnetic_J4_Table, Magnetic_J6_Table};
    int rows = 0;
    for (std::size_t t = 0; t < first.size(); ++t)
        for (int n = 1; n <= first[t].ubound(); ++n, ++rows) {
            EXPECT_EQ(again[t](n).Key, first[t](n).Key);
            EXPECT_EQ(again[t](n).Coeff, first[t](n).Coeff);
        }
    // 119 + 97 + 97 + 39 rows. Without this count the loops would pass unnoticed if the copied
    // tables were empty.
    EXPECT_EQ(rows, 352);
    Free_Magnetic_Factor_Tables();
    EXPECT_FALSE(Magnetic_J0_Table.allocated());
    EXPECT_FALSE(Magnetic_J2_Table.allocated());
    EXPECT_FALSE(Magnetic_J4_Table.allocated());
    EXPECT_FALSE(Magnetic_J6_Table.allocated());
}
