/*
 * Checks the global element table and the functions that read it: lookups that take a symbol and
 * write one property through a reference, and the extraction of a chemical symbol from an atom
 * label. Rows count from 1 and follow the atomic number up to 105; three extra rows for boron-11,
 * a zero scatterer and deuterium come after. Fixture tests read rows directly to check contents
 * and go through the lookups to check matching, misses and defaults. The two tests outside the
 * fixture load and free the table themselves, one of them to show which calls load it on demand.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scattering/scattering_tables_elements.h"

using namespace quarnel;

namespace {

// Expected symbols in row order. The vector counts from 0 and the table from 1, so row n is
// compared with index n - 1: "FE" at index 25 belongs to row 26.
const std::vector<std::string> Element_Symbols = {
    "H",  "HE", "LI", "BE", "B",  "C",  "N",  "O",  "F",  "NE", "NA", "MG", "AL", "SI", "P",  "S",
    "CL", "AR", "K",  "CA", "SC", "TI", "V",  "CR", "MN", "FE", "CO", "NI", "CU", "ZN", "GA", "GE",
    "AS", "SE", "BR", "KR", "RB", "SR", "Y",  "ZR", "NB", "MO", "TC", "RU", "RH", "PD", "AG", "CD",
    "IN", "SN", "SB", "TE", "I",  "XE", "CS", "BA", "LA", "CE", "PR", "ND", "PM", "SM", "EU", "GD",
    "TB", "DY", "HO", "ER", "TM", "YB", "LU", "HF", "TA", "W",  "RE", "OS", "IR", "PT", "AU", "HG",
    "TL", "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH", "PA", "U",  "NP", "PU", "AM", "CM",
    "BK", "CF", "ES", "FM", "MD", "NO", "LR", "KU", "HA", "BS", "ZE", "D"};
// Gives each of its tests a freshly filled table, so expectations never depend on what an earlier
// test wrote into the rows.
class ElementTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_Element_Table(); }
    void TearDown() override { Free_Element_Table(); }
};

// Finds a row by scanning for the exact upper-case symbol, so content checks do not lean on the
// lookups that other tests examine. The result refers into the table and is valid only while the
// table stays loaded. A reference cannot be empty, so an unknown symbol records a failure and
// yields row 1, which lets the test run on.
const Element_Table_Entry& Row_Of(const std::string& symbol) {
    for (int n = 1; n <= Element_Table_Rows; ++n)
        if (Element_Table(n).Symbol == symbol) return Element_Table(n);
    ADD_FAILURE() << "no row " << symbol;
    return Element_Table(1);
}

// Results of the six lookups that need nothing but a symbol. The ionic radius is not among them
// because it also takes an oxidation state.
struct Values {
    float weight, volume, covalent, length, incoherent, absorption;
};

Values Look_Up(const std::string& symbol) {
    // The -9 marks a field that no lookup has written. Expect_Miss wants definite defaults, so a
    // lookup that left its output untouched on a miss would be caught.
    Values v{-9, -9, -9, -9, -9, -9};
    Lookup_Atomic_Weight(symbol, v.weight);
    Lookup_Atomic_Volume(symbol, v.volume);
    Lookup_Covalent_Radius(symbol, v.covalent);
    Lookup_Scattering_Length(symbol, v.length);
    Lookup_Incoherent_Cross_Section(symbol, v.incoherent);
    Lookup_Absorption_Cross_Section(symbol, v.absorption);
    return v;
}

// Compares exactly, without a tolerance, because a lookup has to hand back the stored float
// unchanged.
void Expect_Row(const Values& v, const Element_Table_Entry& e, const std::string& what) {
    EXPECT_EQ(v.weight, e.Atomic_Weight) << what;
    EXPECT_EQ(v.volume, e.Atomic_Volume) << what;
    EXPECT_EQ(v.covalent, e.Covalent_Radius) << what;
    EXPECT_EQ(v.length, e.Fermi_Length) << what;
    EXPECT_EQ(v.incoherent, e.Incoherent_Cross_Section) << what;
    EXPECT_EQ(v.absorption, e.Absorption_Cross_Section) << what;
}

void Expect_Miss(const Values& v, const std::string& what) {
    EXPECT_EQ(v.weight, 0.0f) << what;
    EXPECT_EQ(v.volume, 0.0f) << what;
    // The covalent radius is the one property whose miss value is not 0: an unknown symbol gets
    // 1.4.
    EXPECT_EQ(v.covalent, 1.4f) << what;
    EXPECT_EQ(v.length, 0.0f) << what;
    EXPECT_EQ(v.incoherent, 0.0f) << what;
    EXPECT_EQ(v.absorption, 0.0f) << what;
}

}  // namespace

TEST_F(ElementTable, RowsInOrderWithUniqueSymbols) {
    ASSERT_EQ(Element_Table.lbound(), 1);
    ASSERT_EQ(Element_Table.ubound(), 108);
    std::set<std::string> seen;
    for (int n = 1; n <= 108; ++n) {
        EXPECT_EQ(Element_Table(n).Symbol, Element_Symbols[n - 1]) << n;
        // insert reports false in its second member when the symbol is already in the set, so a
        // duplicate fails at the row that repeats it.
        EXPECT_TRUE(seen.insert(Element_Table(n).Symbol).second) << n;
        // From row 106 on, the row number is no longer the atomic number. Those rows carry the Z
        // checked one by one below, for example 5 for boron-11 in row 106.
        if (n <= 105) {
            EXPECT_EQ(Element_Table(n).Z, n);
        }
    }
    EXPECT_EQ(Element_Table(26).Name, "Iron");
    EXPECT_EQ(Element_Table(13).Name, "Aluminum");
    EXPECT_EQ(Element_Table(104).Name, "");
    EXPECT_EQ(Element_Table(105).Name, "");
    EXPECT_EQ(Element_Table(106).Name, "Boron-11");
    EXPECT_EQ(Element_Table(107).Name, "Zero-scatter");
    EXPECT_EQ(Element_Table(108).Name, "Deuterium");
    EXPECT_EQ(Element_Table(106).Z, 5);
    EXPECT_EQ(Element_Table(107).Z, 1);
    EXPECT_EQ(Element_Table(108).Z, 1);
}

TEST_F(ElementTable, ReferenceRowsInFull) {
    const Element_Table_Entry& mn = Element_Table(25);
    EXPECT_EQ(mn.Atomic_Weight, 54.938f);
    EXPECT_EQ(mn.Covalent_Radius, 1.17f);
    EXPECT_EQ(mn.VdW_Radius, 2.45f);
    EXPECT_EQ(mn.Atomic_Volume, 7.4f);
    // States and radii are parallel lists, matched by position: state 3 is second here, so its
    // radius is the second one, 0.72.
    EXPECT_EQ(mn.Oxidation_States, (Vec<int, 5>{{2, 3, 4, 6, 7}}));
    EXPECT_EQ(mn.Ionic_Radii, (Vec<float, 5>{{0.80f, 0.72f, 0.53f, 0.46f, 0.46f}}));
    EXPECT_EQ(mn.Fermi_Length, -0.373f);
    EXPECT_EQ(mn.Incoherent_Cross_Section, 0.4f);
    EXPECT_EQ(mn.Absorption_Cross_Section, 13.3f);

    const Element_Table_Entry& o = Element_Table(8);
    // Oxygen has two states; the unused slots of both lists are filled with 0.
    EXPECT_EQ(o.Oxidation_States, (Vec<int, 5>{{-2, 6, 0, 0, 0}}));
    EXPECT_EQ(o.Ionic_Radii, (Vec<float, 5>{{1.40f, 0.09f, 0.0f, 0.0f, 0.0f}}));
    EXPECT_EQ(o.Covalent_Radius, 0.73f);
    EXPECT_EQ(o.Absorption_Cross_Section, 0.00019f);

    const Element_Table_Entry& gd = Element_Table(64);
    EXPECT_EQ(gd.Atomic_Weight, 157.25f);
    EXPECT_EQ(gd.Incoherent_Cross_Section, 0.0f);
    EXPECT_EQ(gd.Absorption_Cross_Section, 49700.0f);

    const Element_Table_Entry& ku = Element_Table(104);
    EXPECT_EQ(ku.Atomic_Weight, 261.0f);
    EXPECT_EQ(ku.Oxidation_States, (Vec<int, 5>{{4, 0, 0, 0, 0}}));
    // A row may list a state and still have no radius for it. Looking up state 4 of "KU" therefore
    // gives 0.
    EXPECT_EQ(ku.Ionic_Radii, (Vec<float, 5>{}));
    const Element_Table_Entry& ze = Element_Table(107);
    EXPECT_EQ(ze.Atomic_Weight, 0.0f);
    EXPECT_EQ(ze.Covalent_Radius, 0.82f);
    EXPECT_EQ(ze.Oxidation_States, (Vec<int, 5>{}));
}

// Boron-11 is boron but for its scattering length; deuterium is hydrogen in its radii, volume
// and ions.
TEST_F(ElementTable, IsotopeRowsRepeatTheirElement) {
    const Element_Table_Entry& b = Element_Table(5);
    const Element_Table_Entry& bs = Element_Table(106);
    EXPECT_EQ(bs.Z, b.Z);
    EXPECT_EQ(bs.Atomic_Weight, b.Atomic_Weight);
    EXPECT_EQ(bs.Covalent_Radius, b.Covalent_Radius);
    EXPECT_EQ(bs.VdW_Radius, b.VdW_Radius);
    EXPECT_EQ(bs.Atomic_Volume, b.Atomic_Volume);
    EXPECT_EQ(bs.Oxidation_States, b.Oxidation_States);
    EXPECT_EQ(bs.Ionic_Radii, b.Ionic_Radii);
    EXPECT_EQ(bs.Incoherent_Cross_Section, b.Incoherent_Cross_Section);
    EXPECT_EQ(bs.Absorption_Cross_Section, b.Absorption_Cross_Section);
    // The scattering length is the property in which the two boron rows must differ. If one row
    // were filled from the other without this value, the inequality below would fail.
    EXPECT_EQ(bs.Fermi_Length, 0.665f);
    EXPECT_NE(b.Fermi_Length, bs.Fermi_Length);

    const Element_Table_Entry& h = Element_Table(1);
    // Weight and neutron values are left out of this comparison because deuterium has its own,
    // such as a weight of 2.00797.
    const Element_Table_Entry& d = Element_Table(108);
    EXPECT_EQ(d.Covalent_Radius, h.Covalent_Radius);
    EXPECT_EQ(d.VdW_Radius, h.VdW_Radius);
    EXPECT_EQ(d.Atomic_Volume, h.Atomic_Volume);
    EXPECT_EQ(d.Oxidation_States, h.Oxidation_States);
    EXPECT_EQ(d.Ionic_Radii, h.Ionic_Radii);
}

TEST_F(ElementTable, CompiledValuesOfTheSourceCompilations) {
    // 1992 neutron compilation
    const std::pair<const char*, float> lengths[] = {
        {"H", -0.3739f}, {"LI", -0.19f}, {"V", -0.0382f}, {"FE", 0.945f}};
    for (const auto& [symbol, b] : lengths) EXPECT_EQ(Row_Of(symbol).Fermi_Length, b) << symbol;
    const std::pair<const char*, float> absorption[] = {
        {"B", 767.0f}, {"CD", 2520.0f}, {"GD", 49700.0f}};
    for (const auto& [symbol, a] : absorption)
        EXPECT_EQ(Row_Of(symbol).Absorption_Cross_Section, a) << symbol;
    // These rows exist but hold zeros for the three neutron properties, so a lookup's 0 does not
    // tell such an element from an unknown symbol.
    for (const char* symbol : {"PO", "AT", "RN", "FR", "AC"}) {
        EXPECT_EQ(Row_Of(symbol).Fermi_Length, 0.0f) << symbol;
        EXPECT_EQ(Row_Of(symbol).Incoherent_Cross_Section, 0.0f) << symbol;
        EXPECT_EQ(Row_Of(symbol).Absorption_Cross_Section, 0.0f) << symbol;
    }
    for (int n = 97; n <= 105; ++n) {
        EXPECT_EQ(Element_Table(n).Fermi_Length, 0.0f) << n;
        EXPECT_EQ(Element_Table(n).Incoherent_Cross_Section, 0.0f) << n;
        EXPECT_EQ(Element_Table(n).Absorption_Cross_Section, 0.0f) << n;
    }
    // Pauling crystal radii of main-group ions
    const struct {
        const char* symbol;
        int state;
        float radius;
    } radii[] = {{"NA", 1, 0.95f}, {"K", 1, 1.33f},   {"MG", 2, 0.65f}, {"O", -2, 1.40f},
                 {"F", -1, 1.36f}, {"CL", -1, 1.81f}, {"H", -1, 2.08f}};
    for (const auto& r : radii) {
        // Starting from -1, which is no expected radius, shows that the lookup really wrote the
        // result.
        float radius = -1.0f;
        Lookup_Ionic_Radius(r.symbol, r.state, radius);
        EXPECT_EQ(radius, r.radius) << r.symbol << r.state;
    }
    EXPECT_EQ(Row_Of("YB").Covalent_Radius, 0.0f);
    EXPECT_EQ(Row_Of("TC").Atomic_Volume, 0.0f);
    EXPECT_EQ(Row_Of("PM").Atomic_Volume, 0.0f);
}

// Atomic weights grow with Z but for the pairs where a lighter element follows a heavier one;
// Lr and Ku, and Cm and Bk (equal mass numbers), are pairs of that kind among the
// mass-number weights of the artificial elements.
TEST_F(ElementTable, AtomicWeightsGrowWithZExceptKnownInversions) {
    // Names the first element of each inverted pair: "AR" is listed because row 18 outweighs row
    // 19. An entry missing here, or one too many, fails in the loop below.
    const std::set<std::string> inversions = {"AR", "CO", "TE", "TH", "U", "LR"};
    // Stops at 104 because each step also reads row z + 1. Row 105 is the last that follows the
    // atomic number; row 106 is boron-11, whose weight would break the comparison.
    for (int z = 1; z < 105; ++z) {
        const Element_Table_Entry& e = Element_Table(z);
        const float next = Element_Table(z + 1).Atomic_Weight;
        // Three cases are needed: listed symbols must be heavier than their successor, "CM" must
        // equal it, and the rest must be lighter.
        if (inversions.count(e.Symbol))
            EXPECT_GT(e.Atomic_Weight, next) << e.Symbol;
        else if (e.Symbol == "CM")
            EXPECT_EQ(e.Atomic_Weight, next);
        else
            EXPECT_LT(e.Atomic_Weight, next) << e.Symbol;
    }
}

TEST_F(ElementTable, LookupsIgnoreLetterCaseAndReadTwoCharacters) {
    const Element_Table_Entry& fe = Element_Table(26);
    // Only the first two characters select the row, so "Fe3+", "FE2" and "fe_1" all read as "FE".
    for (const char* symbol : {"fe", "Fe", "FE", "fE", "Fe3+", "FE2", "fe_1"})
        Expect_Row(Look_Up(symbol), fe, symbol);
    float radius = 0.0f;
    // The charge written in the symbol plays no part; the second argument picks the state.
    Lookup_Ionic_Radius("fe3+", 3, radius);
    EXPECT_EQ(radius, 0.64f);
}

// The weight and volume lookups keep the second character as it is, so "O2" matches no row and
// gives 0. The covalent radius, scattering length and absorption lookups drop a second character
// that is not a letter, so the same "O2" reaches the oxygen row.
TEST_F(ElementTable, OnlySomeLookupsBlankANonLetterSecondCharacter) {
    const Element_Table_Entry& o = Element_Table(8);
    for (const char* symbol : {"O2", "o-", "O_", "O", "o", "O "}) {
        const Values v = Look_Up(symbol);
        // True where no second character has to be dropped. The length test is needed because the
        // second position of "O" holds the terminating null, not a space.
        const bool blank = std::string(symbol).size() < 2 || symbol[1] == ' ';
        EXPECT_EQ(v.weight, blank ? o.Atomic_Weight : 0.0f) << symbol;
        EXPECT_EQ(v.volume, blank ? o.Atomic_Volume : 0.0f) << symbol;
        EXPECT_EQ(v.covalent, 0.73f) << symbol;
        EXPECT_EQ(v.length, o.Fermi_Length) << symbol;
        EXPECT_EQ(v.absorption, o.Absorption_Cross_Section) << symbol;
    }
}

TEST_F(ElementTable, SpecialRowsAndMisses) {
    // "D" has a row of its own, so its weight and length are not those of hydrogen.
    const Values d = Look_Up("D");
    EXPECT_EQ(d.weight, 2.00797f);
    EXPECT_EQ(d.length, 0.6671f);
    Expect_Row(Look_Up("bs"), Element_Table(106), "bs");
    const Values ze = Look_Up("Ze");
    EXPECT_EQ(ze.length, 0.0f);
    EXPECT_EQ(ze.incoherent, 0.0f);
    EXPECT_EQ(ze.absorption, 0.0f);
    Expect_Row(Look_Up("KU"), Element_Table(104), "KU");
    Expect_Row(Look_Up("ha"), Element_Table(105), "ha");

    // A row holding 0 returns that 0, not the miss value.
    float covalent = -1.0f;
    Lookup_Covalent_Radius("YB", covalent);
    EXPECT_EQ(covalent, 0.0f);

    // A leading blank is not skipped, so " O" misses. "RF" and "DB" miss because rows 104 and 105
    // are filed under "KU" and "HA". The last entry is a two-byte character outside ASCII, which
    // must miss like any other unknown symbol.
    for (const char* symbol : {" O", "RF", "DB", "XX", "", " ", "1", "?e", "\xc3\xa9"})
        Expect_Miss(Look_Up(symbol), symbol);
}

TEST_F(ElementTable, IonicRadiusByOxidationState) {
    // State 4 of "FE" matches no listed state and gives 0, as an unknown symbol does. The last two
    // cases push the state to extreme values; the smallest int is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const struct {
        const char* symbol;
        int state;
        float radius;
    } cases[] = {{"FE", 3, 0.64f},  {"FE", 2, 0.76f},
                 {"FE", 4, 0.0f},   {"MN", 7, 0.46f},
                 {"Mn", 6, 0.46f},  {"MN3+", 3, 0.72f},
                 {"H", -1, 2.08f},  {"H", 1, 0.0f},
                 {"Gd", 3, 1.02f},  {"KU", 4, 0.0f},
                 {"XX", 3, 0.0f},   {" O", -2, 0.0f},
                 {"O", 1000, 0.0f}, {"O", -2147483647 - 1, 0.0f}};
    for (const auto& c : cases) {
        float radius = -1.0f;
        Lookup_Ionic_Radius(c.symbol, c.state, radius);
        EXPECT_EQ(radius, c.radius) << c.symbol << " " << c.state;
    }
    // State 0 coincides with the filler in unused slots. Whatever slot it matches, the radius has
    // to come out as 0 in every row.
    for (int n = 1; n <= 108; ++n) {
        float radius = -1.0f;
        Lookup_Ionic_Radius(Element_Table(n).Symbol, 0, radius);
        EXPECT_EQ(radius, 0.0f) << n;
    }
}

// Leading blanks are skipped, then the first letter becomes upper case and the second lower case.
// Digits, signs and the dot end the symbol, so "h.2" gives "H", but other characters are kept:
// "O(1)" gives "O(" and "C_a" gives "C_", neither of which is an element.
TEST(ElementTableLabels, ChemicalSymbolsFromAtomLabels) {
    Load_Element_Table();
    const struct {
        const char* label;
        const char* symbol;
        int z;
    } cases[] = {{"Fe3+", "Fe", 26}, {"  o1", "O", 8},   {"CL-", "Cl", 17}, {"NA12", "Na", 11},
                 {"D", "D", 1},      {"O(1)", "O(", -7}, {"", "", -7},      {"    ", "", -7},
                 {"h.2", "H", 1},    {"bs", "Bs", 5},    {"Ze", "Ze", 1},   {"Xx1", "Xx", -7},
                 {"C_a", "C_", -7},  {"cu", "Cu", 29},   {"U4+", "U", 92},  {"9Fe", "9f", -7},
                 {"Mn*", "Mn", 25}};
    for (const auto& c : cases) {
        // The presets show what is written. The symbol is overwritten even for an empty label,
        // whereas z keeps its -7 when no row matches, so a caller has to initialise z to recognise
        // a failure.
        std::string symbol = "junk";
        int z = -7;
        Extract_Chem_Symbol(c.label, symbol, &z);
        EXPECT_EQ(symbol, c.symbol) << c.label;
        EXPECT_EQ(z, c.z) << c.label;
    }
    Free_Element_Table();
}

TEST(ElementTableLifecycle, LookupsLoadTheTableAndLoadRestoresRows) {
    // The second call meets a table that is already free and must do nothing, whatever state the
    // preceding tests left.
    Free_Element_Table();
    Free_Element_Table();
    EXPECT_FALSE(Element_Table.allocated());

    // Without an atomic-number request the table is not needed, and not loaded.
    std::string symbol;
    Extract_Chem_Symbol("Fe1", symbol);
    EXPECT_EQ(symbol, "Fe");
    EXPECT_FALSE(Element_Table.allocated());

    float weight = 0.0f;
    // A lookup that finds no table loads it first, so callers need no explicit load.
    Lookup_Atomic_Weight("FE", weight);
    EXPECT_EQ(weight, 55.847f);
    ASSERT_TRUE(Element_Table.allocated());
    const Element_Table_Entry* storage = Element_Table.data();

    Element_Table(26).Atomic_Weight = 1.0f;
    // With the symbol spoiled as well, a reload that restored only the numbers would leave "FE"
    // without a row, and the lookup below would give 0 instead of 55.847.
    Element_Table(26).Symbol = "QQ";
    Load_Element_Table();
    // The reload writes into the existing storage, so pointers to rows survive it.
    EXPECT_EQ(Element_Table.data(), storage);
    Lookup_Atomic_Weight("FE", weight);
    EXPECT_EQ(weight, 55.847f);

    Free_Element_Table();
    EXPECT_FALSE(Element_Table.allocated());
    int z = 0;
    // Passing a pointer for the atomic number is what makes this call need the table, so it loads
    // it again after the free.
    Extract_Chem_Symbol("Gd", symbol, &z);
    EXPECT_EQ(z, 64);
    EXPECT_TRUE(Element_Table.allocated());
    // The implicit load has no owner that would release it, so the test does.
    Free_Element_Table();
}
