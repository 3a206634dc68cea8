/*
 * Checks the global table of X-ray form factor coefficients: its keys and atomic numbers, selected
 * rows, the search by key and the evaluation at a given s. Each entry holds four amplitudes, four
 * exponents and a constant, and the evaluator sums the Gaussians they describe. Beyond fixed
 * values, the tests use physics as a check on the numbers, since a neutral atom must scatter as
 * many electrons forward as its atomic number. The fixture loads and frees the table around a
 * test; the lifecycle test does so by hand, because the search never loads it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scattering/scattering_tables_elements.h"
#include "scattering/scattering_tables_xray.h"

using namespace quarnel;

namespace {

// Expected keys in row order, row n at index n - 1. The last three, rows 212 to 214, follow the
// end of the sequence by atomic number.
const std::vector<std::string> Xray_Keys = {
    "h",    "h-1",  "he",   "li",   "li+1", "be",   "be+2", "b",    "c",    "cv",   "n",    "o",
    "o-1",  "f",    "f-1",  "ne",   "na",   "na+1", "mg",   "mg+2", "al",   "al+3", "si",   "siv",
    "si+4", "p",    "s",    "cl",   "cl-1", "ar",   "k",    "k+1",  "ca",   "ca+2", "sc",   "sc+3",
    "ti",   "ti+2", "ti+3", "ti+4", "v",    "v+2",  "v+3",  "v+5",  "cr",   "cr+2", "cr+3", "mn",
    "mn+2", "mn+3", "mn+4", "fe",   "fe+2", "fe+3", "co",   "co+2", "co+3", "ni",   "ni+2", "ni+3",
    "cu",   "cu+1", "cu+2", "zn",   "zn+2", "ga",   "ga+3", "ge",   "ge+4", "as",   "se",   "br",
    "br-1", "kr",   "rb",   "rb+1", "sr",   "sr+2", "y",    "y+3",  "zr",   "zr+4", "nb",   "nb+3",
    "nb+5", "mo",   "mo+3", "mo+5", "mo+6", "tc",   "ru",   "ru+3", "ru+4", "rh",   "rh+3", "rh+4",
    "pd",   "pd+2", "pd+4", "ag",   "ag+1", "ag+2", "cd",   "cd+2", "in",   "in+3", "sn",   "sn+2",
    "sn+4", "sb",   "sb+3", "sb+5", "te",   "i",    "i-1",  "xe",   "cs",   "cs+1", "ba",   "ba+2",
    "la",   "la+3", "ce",   "ce+3", "ce+4", "pr",   "pr+3", "pr+4", "nd",   "nd+3", "pm",   "pm+3",
    "sm",   "sm+3", "eu",   "eu+2", "eu+3", "gd",   "gd+3", "tb",   "tb+3", "dy",   "dy+3", "ho",
    "ho+3", "er",   "er+3", "tm",   "tm+3", "yb",   "yb+2", "yb+3", "lu",   "lu+3", "hf",   "hf+4",
    "ta",   "ta+5", "w",    "w+6",  "re",   "os",   "os+4", "ir",   "ir+3", "ir+4", "pt",   "pt+2",
    "pt+4", "au",   "au+1", "au+3", "hg",   "hg+1", "hg+2", "tl",   "tl+1", "tl+3", "pb",   "pb+2",
    "pb+4", "bi",   "bi+3", "bi+5", "po",   "at",   "rn",   "fr",   "ra",   "ra+2", "ac",   "ac+3",
    "th",   "th+4", "pa",   "u",    "u+3",  "u+4",  "u+6",  "np",   "np+3", "np+4", "np+6", "pu",
    "pu+3", "pu+4", "pu+6", "am",   "cm",   "bk",   "cf",   "o-2",  "ze",   "d"};

// Recognises an ion by the charge sign in its key, as in "fe+3" or "o-1". The valence forms "cv"
// and "siv" have no sign and count as neutral.
bool Is_Ion(const std::string& key) {
    return key.find_first_of("+-") != std::string::npos;
}

class XrayTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_Xray_Factor_Table(); }
    void TearDown() override { Free_Xray_Factor_Table(); }
};

// Forward scattering: at s = 0 each exponential is 1, so this is the sum of the four amplitudes
// and the constant.
float F0(const Xray_Factor_Entry& e) {
    return Eval_Xray_Form_Factor(e, 0.0f);
}

}  // namespace

TEST_F(XrayTable, KeysInRowOrder) {
    ASSERT_EQ(Xray_Factor_Table.lbound(), 1);
    ASSERT_EQ(Xray_Factor_Table.ubound(), 214);
    for (int n = 1; n <= 214; ++n) EXPECT_EQ(Xray_Factor_Table(n).Symbol, Xray_Keys[n - 1]) << n;
}

// The atomic number of each row is that of the element its key names, as the element table
// knows it; the valence forms take their element's, "ze" and "d" take 1.
TEST_F(XrayTable, AtomicNumbersAgreeWithTheElementTable) {
    for (int n = 1; n <= 211; ++n) {
        const Xray_Factor_Entry& e = Xray_Factor_Table(n);
        // Cuts the key at its charge, so "fe+3" becomes "fe". For a key without a sign the search
        // returns npos, and substr then keeps the whole key.
        std::string element = e.Symbol.substr(0, e.Symbol.find_first_of("+-"));
        // Compares whole keys rather than testing for a final "v", because vanadium's own key is
        // "v" and must stay as it is.
        if (element == "cv" || element == "siv") element.pop_back();
        std::string symbol;
        // An unrecognised element would leave z at -1, which no row holds, so it fails the
        // comparison. Asking for z also loads the element table, which this fixture does not do.
        int z = -1;
        Extract_Chem_Symbol(element, symbol, &z);
        EXPECT_EQ(e.Z, z) << e.Symbol;
    }
    EXPECT_EQ(Xray_Factor_Table(212).Z, 8);
    EXPECT_EQ(Xray_Factor_Table(213).Z, 1);
    EXPECT_EQ(Xray_Factor_Table(214).Z, 1);
}

TEST_F(XrayTable, ReferenceRowsKeepPublishedSignsAndSpecialRows) {
    const Xray_Factor_Entry& o1 = Xray_Factor_Table(13);
    // Large terms of opposite sign nearly cancel in this row: 7.35802 - 20.307 + 21.9412 =
    // 8.99222, the expected nine electrons. Flipping the sign of the negative amplitude would ruin
    // the sum.
    EXPECT_EQ(o1.A, (Vec<float, 4>{{4.1916f, 1.63969f, 1.52673f, -20.307f}}));
    EXPECT_EQ(o1.B, (Vec<float, 4>{{12.8573f, 4.17236f, 47.0179f, -0.01404f}}));
    EXPECT_EQ(o1.C, 21.9412f);
    const Xray_Factor_Entry& sc3 = Xray_Factor_Table(36);
    // A negative exponent is part of the data, so the loader must not reject it or take its
    // absolute value.
    EXPECT_EQ(sc3.B(3), -0.28604f);
    EXPECT_EQ(sc3.C, -6.6667f);
    const Xray_Factor_Entry& u = Xray_Factor_Table(196);
    EXPECT_EQ(u.A, (Vec<float, 4>{{36.0228f, 23.4128f, 14.9491f, 4.188f}}));
    EXPECT_EQ(u.B(4), 100.613f);

    const Xray_Factor_Entry& o2 = Xray_Factor_Table(212);
    // This row has only two Gaussians; the other amplitudes and exponents are 0 and add nothing.
    EXPECT_EQ(o2.A, (Vec<float, 4>{{4.758f, 3.637f, 0.0f, 0.0f}}));
    EXPECT_EQ(o2.B, (Vec<float, 4>{{7.831f, 30.05f, 0.0f, 0.0f}}));
    EXPECT_EQ(o2.C, 1.594f);
    const Xray_Factor_Entry& ze = Xray_Factor_Table(213);
    EXPECT_EQ(ze.A, (Vec<float, 4>{}));
    EXPECT_EQ(ze.B, (Vec<float, 4>{}));
    EXPECT_EQ(ze.C, 0.0f);
    const Xray_Factor_Entry& h = Xray_Factor_Table(1);
    const Xray_Factor_Entry& d = Xray_Factor_Table(214);
    // Deuterium repeats hydrogen's coefficients, which is why the two can be compared for exact
    // equality at every s tested later.
    EXPECT_EQ(d.A, h.A);
    EXPECT_EQ(d.B, h.B);
    EXPECT_EQ(d.C, h.C);
}

TEST_F(XrayTable, ForwardScatteringIsTheSumOfAmplitudes) {
    const struct {
        const char* key;
        float f0;
    } cases[] = {{"h", 0.999953f},   {"c", 5.9992f},     {"o-1", 8.99222f},
                 {"sc+3", 18.0002f}, {"fe+3", 23.0006f}, {"o-2", 9.989f}};
    for (const auto& c : cases) {
        const int n = Find_Xray_Factor_Row(c.key);
        // A miss gives 0, which is below the first row, so the test must stop before using it as
        // an index.
        ASSERT_GT(n, 0) << c.key;
        EXPECT_NEAR(F0(Xray_Factor_Table(n)), c.f0, 1.0e-4f) << c.key;
    }
}

// A neutral atom scatters its Z electrons forward, and less at every larger s within the
// range of the fits (s up to 2 per angstrom).
TEST_F(XrayTable, NeutralAtomsScatterZElectronsForwardAndFallWithS) {
    int neutral = 0;
    for (int n = 1; n <= 214; ++n) {
        const Xray_Factor_Entry& e = Xray_Factor_Table(n);
        // Ions are left out because their forward value is the atomic number less the charge:
        // 23.0006 for "fe+3", not 26. The "ze" row has Z = 1 but scatters nothing, so it would
        // fail as well.
        if (Is_Ion(e.Symbol) || e.Symbol == "ze") continue;
        ++neutral;
        EXPECT_NEAR(F0(e), static_cast<float>(e.Z), 0.1f) << e.Symbol;
        float previous = F0(e);
        // Walks from 0.01 to 2 in steps of 0.01 and compares each value with the one before, so a
        // local rise fails at the s where it begins.
        for (int i = 1; i <= 200; ++i) {
            const float f = Eval_Xray_Form_Factor(e, 0.01f * i);
            ASSERT_LT(f, previous) << e.Symbol << " at s = " << 0.01f * i;
            previous = f;
        }
    }
    EXPECT_EQ(neutral, 98 + 2 + 1);  // H to Cf, the two valence forms, deuterium
}

TEST_F(XrayTable, EvaluationDependsOnSSquaredOnly) {
    const Xray_Factor_Entry& h = Xray_Factor_Table(1);
    const Xray_Factor_Entry& d = Xray_Factor_Table(214);
    const Xray_Factor_Entry& ze = Xray_Factor_Table(213);
    const Xray_Factor_Entry& fe = Xray_Factor_Table(52);
    for (float s : {0.0f, 0.1f, 0.37f, 1.0f, 2.0f, 6.0f}) {
        EXPECT_EQ(Eval_Xray_Form_Factor(h, s), Eval_Xray_Form_Factor(d, s));
        EXPECT_EQ(Eval_Xray_Form_Factor(fe, -s), Eval_Xray_Form_Factor(fe, s));
        EXPECT_EQ(Eval_Xray_Form_Factor(ze, s), 0.0f);
    }
    // Hand value: 11.7695 e^-4.7611/4 + 7.3573 e^-0.3072/4 + 3.5222 e^-15.3535/4
    //           + 2.3045 e^-76.8805/4 + 1.0369 at s = 0.5
    EXPECT_NEAR(Eval_Xray_Form_Factor(fe, 0.5f), 3.57955 + 6.81341 + 0.07583 + 0.00000 + 1.0369,
                1.0e-4);
    // Far outside the fits the Gaussians vanish: only c is left, "ze" stays 0.
    EXPECT_NEAR(Eval_Xray_Form_Factor(fe, 1.0e30f), 1.0369f, 1.0e-6f);
    // An infinite square of s times the zero exponents of "ze" would be a NaN, which fails an
    // equality test. The result has to remain 0 for either sign of s.
    EXPECT_EQ(Eval_Xray_Form_Factor(ze, 1.0e30f), 0.0f);
    EXPECT_EQ(Eval_Xray_Form_Factor(ze, -1.0e30f), 0.0f);
}

TEST_F(XrayTable, SearchMatchesTheWholeKeyExactly) {
    // Keys are case sensitive here, so "Fe+3" misses, and the charge must be written sign first,
    // so "fe3+" misses too. Trailing blanks are ignored, but leading or inner ones are not. A key
    // is never cut back to its element: "cf+3" misses although "cf" has a row.
    const struct {
        const char* key;
        int row;
    } cases[] = {{"fe+3", 54}, {"fe+3 ", 54}, {"fe", 52}, {"d", 214},  {"ze", 213},  {"o-2", 212},
                 {"FE+3", 0},  {"Fe+3", 0},   {"fe3", 0}, {"fe3+", 0}, {"fe+3x", 0}, {"fe+", 0},
                 {" fe", 0},   {"", 0},       {"f e", 0}, {"cf+3", 0}, {"xx", 0}};
    for (const auto& c : cases) EXPECT_EQ(Find_Xray_Factor_Row(c.key), c.row) << c.key;
    EXPECT_EQ(Xray_Factor_Table(54).Z, 26);
}

TEST(XrayTableLifecycle, LoadRefillsInPlaceAndFreeIsIdempotent) {
    Free_Xray_Factor_Table();
    EXPECT_FALSE(Xray_Factor_Table.allocated());
    EXPECT_EQ(Find_Xray_Factor_Row("fe+3"), 0);  // nothing loads the table implicitly
    EXPECT_FALSE(Xray_Factor_Table.allocated());

    Load_Xray_Factor_Table();
    const Xray_Factor_Entry* storage = Xray_Factor_Table.data();
    // Taken before row 54 is damaged, as the reference for the reload.
    const Array<Xray_Factor_Entry, 1> first = Xray_Factor_Table;
    Xray_Factor_Table(54).C = 99.0f;
    // Spoiling the key as well as a coefficient shows that the reload rewrites both.
    Xray_Factor_Table(54).Symbol = "zz";
    Load_Xray_Factor_Table();
    EXPECT_EQ(Xray_Factor_Table.data(), storage);
    for (int n = 1; n <= 214; ++n) {
        EXPECT_EQ(Xray_Factor_Table(n).Symbol, first(n).Symbol);
        EXPECT_EQ(Xray_Factor_Table(n).Z, first(n).Z);
        EXPECT_EQ(Xray_Factor_Table(n).A, first(n).A);
        EXPECT_EQ(Xray_Factor_Table(n).B, first(n).B);
        EXPECT_EQ(Xray_Factor_Table(n).C, first(n).C);
    }
    Free_Xray_Factor_Table();
    EXPECT_FALSE(Xray_Factor_Table.allocated());
    // Freeing a table that is already free must leave it free and do no harm.
    Free_Xray_Factor_Table();
    EXPECT_FALSE(Xray_Factor_Table.allocated());
    // Loading after a free has to build a complete table again, not just refill an existing one.
    Load_Xray_Factor_Table();
    EXPECT_EQ(Find_Xray_Factor_Row("fe+3"), 54);
    Free_Xray_Factor_Table();
}
