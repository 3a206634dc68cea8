/*
 * Checks the global table of dispersion corrections, whose rows count from 1, together with the
 * search that maps a symbol to a row number. Most tests share a fixture that loads the table
 * before the body and frees it afterwards, so a row changed in one test does not reach the next.
 * The lifecycle test stands outside the fixture because it starts from a table that is not
 * allocated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/strings_core.h"
#include "scattering/scattering_tables_dispersion.h"
#include "scattering/scattering_tables_elements.h"

using namespace quarnel;

namespace {

class DispersionTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_Dispersion_Table(); }
    void TearDown() override { Free_Dispersion_Table(); }
};

using Five = Vec<float, 5>;

}  // namespace

// Row Z is the element of atomic number Z: its symbol is the element table's, in lower case.
TEST_F(DispersionTable, RowsByAtomicNumber) {
    ASSERT_EQ(Dispersion_Table.lbound(), 1);
    ASSERT_EQ(Dispersion_Table.ubound(), 98);
    // The element table is separate global state that the fixture does not load. Row 98 stays out
    // of the loop because the two tables part there: "ze" here, "CF" in the element table.
    Load_Element_Table();
    for (int z = 1; z <= 97; ++z)
        EXPECT_EQ(Dispersion_Table(z).Symbol, Lower_Case(Element_Table(z).Symbol)) << z;
    Free_Element_Table();
    EXPECT_EQ(Dispersion_Table(98).Symbol, "ze");
}

TEST_F(DispersionTable, ValuesHaveThreeDecimalsAndTheNullRowsAreZero) {
    // Scaling turns a three-decimal value into a near-integer, -1.179 into about -1179. The
    // tolerance of 0.01 absorbs float rounding, while a stray fourth decimal would be off by at
    // least 0.1.
    for (int n = 1; n <= 98; ++n)
        for (int i = 1; i <= 5; ++i)
            for (float v : {Dispersion_Table(n).Dfp(i), Dispersion_Table(n).Dfpp(i)})
                EXPECT_NEAR(v * 1000.0f, std::round(v * 1000.0f), 1.0e-2f) << n << " " << i;
    for (int n : {1, 2, 98}) {
        EXPECT_EQ(Dispersion_Table(n).Dfp, Five{}) << n;
        EXPECT_EQ(Dispersion_Table(n).Dfpp, Five{}) << n;
    }
}

TEST_F(DispersionTable, ReferenceRows) {
    const Dispersion_Entry& fe = Dispersion_Table(26);
    EXPECT_EQ(fe.Dfp(3), -1.179f);  // Cu K-alpha
    EXPECT_EQ(fe.Dfpp(3), 3.204f);
    EXPECT_EQ(fe.Dfp(4), 0.301f);  // Mo K-alpha
    EXPECT_EQ(fe.Dfpp(4), 0.845f);
    EXPECT_EQ(Dispersion_Table(23).Dfp, (Five{{-3.841f, -0.896f, 0.035f, 0.267f, 0.194f}}));
    EXPECT_EQ(Dispersion_Table(44).Dfp, (Five{{-0.270f, -0.039f, -0.105f, -1.420f, -5.524f}}));
    EXPECT_EQ(Dispersion_Table(92).Dfpp, (Five{{23.121f, 18.879f, 13.409f, 9.654f, 10.637f}}));
    EXPECT_EQ(Dispersion_Table(97).Dfp, (Five{{-14.827f, -10.539f, -6.498f, -7.990f, -7.485f}}));
    EXPECT_EQ(Dispersion_Table(97).Dfpp, (Five{{26.801f, 21.942f, 16.317f, 4.908f, 7.931f}}));
}

TEST_F(DispersionTable, SearchBySymbolInLowerCase) {
    const struct {
        const char* symbol;
        int row;
    } cases[] = {{"C", 6},   {"c", 6},    {"C   ", 6}, {"Ze", 98},  {"FE", 26},  {"fe  ", 26},
                 {"Bk", 97}, {"fe+3", 0}, {"Fe3", 0},  {" fe", 0},  {"xx", 0},   {"", 0},
                 {"cf", 0},  {"d", 0},    {"h", 1},    {"iron", 0}, {"c\xc3", 0}};
    for (const auto& c : cases) EXPECT_EQ(Find_Dispersion_Row(c.symbol), c.row) << c.symbol;
    // "ze" is a hit on a row of zeros, which a caller can tell from a miss by the row number, 98
    // against 0.
    EXPECT_EQ(Dispersion_Table(98).Dfp, Five{});
}

TEST(DispersionTableLifecycle, LoadRefillsInPlaceAndFreeIsIdempotent) {
    Free_Dispersion_Table();
    Free_Dispersion_Table();
    EXPECT_FALSE(Dispersion_Table.allocated());
    // The search does not load the table on demand; without one it reports a miss.
    EXPECT_EQ(Find_Dispersion_Row("fe"), 0);

    Load_Dispersion_Table();
    const Dispersion_Entry* storage = Dispersion_Table.data();
    const Array<Dispersion_Entry, 1> first = Dispersion_Table;
    Dispersion_Table(26).Dfp(3) = 7.0f;
    Load_Dispersion_Table();
    // A second load must reuse the storage, so row addresses taken earlier still hold.
    EXPECT_EQ(Dispersion_Table.data(), storage);
    for (int n = 1; n <= 98; ++n) {
        EXPECT_EQ(Dispersion_Table(n).Symbol, first(n).Symbol);
        EXPECT_EQ(Dispersion_Table(n).Dfp, first(n).Dfp);
        EXPECT_EQ(Dispersion_Table(n).Dfpp, first(n).Dfpp);
    }
    Free_Dispersion_Table();
    EXPECT_FALSE(Dispersion_Table.allocated());
}
