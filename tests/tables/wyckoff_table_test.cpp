/*
 * Tests the table of special Wyckoff positions at three levels: the text parser, the load, free
 * and lookup of the global table, and the content of its rows. The table is shared state, so the
 * content tests use a fixture that loads it first. Some rows are compared with known texts, then
 * every row with symmetry groups generated from a separate data file. For that, each position is
 * carried into its group's standard setting, where its orbit, free dimensions and match with the
 * standard row are checked.
 */
#include "tables/wyckoff_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "affine_check.h"

// Declared at global scope, because inside the unnamed namespace it would name a different object
// with internal linkage. The array bound is unknown here, so the length needs its own symbol.
extern const char quarnel_data_wyckoff_positions_txt[];
extern const std::size_t quarnel_data_wyckoff_positions_txt_size;

namespace {

using namespace quarnel;
using affine_check::Affine;
using affine_check::Q;
using affine_check::QVec;

// Lookup gives 0 for an unknown key, which is no valid index since rows start at 1, so a static
// default entry stands in. Otherwise the reference points into the table and must not outlive its
// release.
const Wyckoff_Table_Entry& Row(std::string_view key) {
    static const Wyckoff_Table_Entry none;
    const int k = Find_Wyckoff_Row(key);
    return k == 0 ? none : Wyckoff_Table(k);
}

std::vector<std::string> Texts(const Wyckoff_Table_Entry& row) {
    std::vector<std::string> t;
    // Representatives is 1-based and the result 0-based, so letter a is element 0 and element 6 is
    // letter g.
    for (int i = 1; i <= row.Num_Orbits; ++i) t.push_back(row.Representatives(i));
    return t;
}

class WyckoffTable : public ::testing::Test {
  protected:
    // Runs before each fixture test, so none of them depends on test order or on the lifecycle
    // test, which frees the table.
    void SetUp() override { Load_Wyckoff_Table(); }
};

TEST(WyckoffTableLifecycle, FilledReloadedReleasedAndRebuilt) {
    Free_Wyckoff_Table();
    EXPECT_FALSE(Wyckoff_Table.allocated());
    EXPECT_EQ(Find_Wyckoff_Row("P M M M"), 0);

    Load_Wyckoff_Table();
    ASSERT_TRUE(Wyckoff_Table.allocated());
    EXPECT_EQ(Wyckoff_Table.lbound(), 1);
    EXPECT_EQ(Wyckoff_Table.ubound(), 273);
    const Array<Wyckoff_Table_Entry, 1> first = Wyckoff_Table;
    const Wyckoff_Table_Entry* storage = Wyckoff_Table.data();

    // A second load keeps the storage and writes every row again.
    Wyckoff_Table(5).HM_Symbol = "X";
    // One damaged key and one damaged count, the latter in the last row, show whether the reload
    // restores both fields up to the upper bound.
    Wyckoff_Table(273).Num_Orbits = 0;
    Load_Wyckoff_Table();
    EXPECT_EQ(Wyckoff_Table.data(), storage);
    for (int k = 1; k <= 273; ++k) EXPECT_EQ(Wyckoff_Table(k), first(k)) << k;

    Free_Wyckoff_Table();
    Free_Wyckoff_Table();
    EXPECT_FALSE(Wyckoff_Table.allocated());
    Load_Wyckoff_Table();
    ASSERT_EQ(Wyckoff_Table.size(), 273);
    for (int k = 1; k <= 273; ++k) EXPECT_EQ(Wyckoff_Table(k), first(k)) << k;
}

TEST(WyckoffTableText, BuiltInTextIsWellFormed) {
    std::string problem;
    const auto rows = detail::Parse_Wyckoff_Text(
        {quarnel_data_wyckoff_positions_txt, quarnel_data_wyckoff_positions_txt_size}, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(rows.size(), 273u);
}

TEST(WyckoffTableText, MalformedLinesAreSkippedAndReported) {
    const std::string text =
        "# comment\n"
        "P 1 | 0 |\n"
        "P 2 | 2 | 0,y,0\n"              // count differs
        "P 3 | 27 |\n"                   // count above 26
        "P 4 | 1 | 0,0,0 | extra\n"      // four fields
        "A VERY LONG KEY | 1 | 0,0,0\n"  // key above 12 characters
        "P 5 | 1 | 0,0,0123456789012\n"  // text above 15 characters
        "P M | 2 | x,0,z x,1/2,z\r\n";
    std::string problem;
    const auto rows = detail::Parse_Wyckoff_Text(text, &problem);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].HM_Symbol, "P 1");
    EXPECT_EQ(rows[1].HM_Symbol, "P M");
    EXPECT_EQ(rows[1].Num_Orbits, 2);
    EXPECT_EQ(rows[1].Representatives(2), "x,1/2,z");
    EXPECT_EQ(problem, "Wyckoff table line 3: count differs from the number of positions");
    // 27 texts on one line never reach beyond the 26 slots.
    std::string many = "P M M M | 26 |";
    for (int i = 0; i < 27; ++i) many += " 0,0,0";
    EXPECT_TRUE(detail::Parse_Wyckoff_Text(many).empty());
}

// Rows whose contents are known from International Tables, letter by letter.
TEST_F(WyckoffTable, PositionsOfTellingRows) {
    const auto& pmmm = Row("P M M M");
    ASSERT_EQ(pmmm.Num_Orbits, 26);
    EXPECT_EQ(pmmm.Representatives(1), "0,0,0");
    EXPECT_EQ(pmmm.Representatives(26), "x,y,1/2");
    for (int k = 1; k <= 273; ++k) {
        const Wyckoff_Table_Entry& row = Wyckoff_Table(k);
        // P M M M uses all 26 slots, one for each letter a to z. The general position is not
        // listed, which is why P 1 has count 0.
        EXPECT_TRUE(row.Num_Orbits < 26 || row.HM_Symbol == "P M M M") << row.HM_Symbol;
    }

    using V = std::vector<std::string>;
    EXPECT_EQ(Texts(Row("R 3")), V{"0,0,z"});
    EXPECT_EQ(Texts(Row("R 3:R")), V{"x,x,x"});
    EXPECT_EQ(Texts(Row("R -3")), (V{"0,0,0", "0,0,1/2", "0,0,z", "1/2,0,1/2", "1/2,0,0"}));
    EXPECT_EQ(Texts(Row("R -3:R")), (V{"0,0,0", "1/2,1/2,1/2", "x,x,x", "1/2,0,0", "0,1/2,1/2"}));

    const auto o1 = Texts(Row("P N N N:1"));
    const auto o2 = Texts(Row("P N N N"));
    ASSERT_EQ(o1.size(), 12u);
    ASSERT_EQ(o2.size(), 12u);
    EXPECT_EQ(o1[6], "x,0,0");
    EXPECT_EQ(o2[6], "x,1/4,1/4");
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NE(o1[i], o2[i]) << i;
    EXPECT_EQ(Row("P 4/N N C:1").Representatives(3), "1/2,0,0");
    EXPECT_EQ(Row("P 4/N N C").Representatives(3), "1/4,3/4,3/4");

    // Position e of C 2/M carried to cell choices 2 and 3; C 2 2 2 lists c before d.
    EXPECT_EQ(Row("C 2/M").Representatives(5), "1/4,1/4,0");
    EXPECT_EQ(Row("A 2/M").Representatives(5), "0,1/4,1/4");
    EXPECT_EQ(Row("I 2/M").Representatives(5), "3/4,1/4,3/4");
    EXPECT_EQ(Row("C 2 2 2").Representatives(3), "1/2,0,1/2");
    EXPECT_EQ(Row("C 2 2 2").Representatives(4), "0,0,1/2");

    EXPECT_EQ(Find_Wyckoff_Row("I A -3 D"), 273);
    EXPECT_EQ(Row("I A -3 D").Num_Orbits, 7);
}

TEST_F(WyckoffTable, RowsWithoutSpecialPositions) {
    const std::set<std::string> expected = {"P 1",      "P 21",     "P C",  "C C",  "P 21 21 21",
                                            "P C A 21", "P N A 21", "P 41", "P 43", "P 31",
                                            "P 32",     "P 61",     "P 65"};
    std::set<std::string> found;
    for (int k = 1; k <= 273; ++k)
        if (Wyckoff_Table(k).Num_Orbits == 0) found.insert(Wyckoff_Table(k).HM_Symbol);
    EXPECT_EQ(found, expected);
}

TEST_F(WyckoffTable, LookupIsExactOnTheFirstTwelveCharacters) {
    EXPECT_EQ(Find_Wyckoff_Row(""), 0);
    EXPECT_EQ(Find_Wyckoff_Row("                    "), 0);
    // Full symbols, lower case, a leading blank, dropped blanks and other spellings must all miss:
    // lookup forgives nothing but trailing blanks and characters past the twelfth.
    EXPECT_EQ(Find_Wyckoff_Row("P 1 21/C 1"), 0);
    EXPECT_EQ(Find_Wyckoff_Row("p m m m"), 0);
    EXPECT_EQ(Find_Wyckoff_Row("P m m m"), 0);
    EXPECT_EQ(Find_Wyckoff_Row(" P M M M"), 0);
    EXPECT_EQ(Find_Wyckoff_Row("PMMM"), 0);
    EXPECT_EQ(Find_Wyckoff_Row("P B M 2"), 0);
    EXPECT_EQ(Find_Wyckoff_Row("F M 3 M"), 0);
    EXPECT_EQ(Find_Wyckoff_Row("P 1"), 1);
    EXPECT_EQ(Find_Wyckoff_Row("P 1     "), 1);
    // Characters 13 to 20 of a 20-character symbol take no part.
    EXPECT_EQ(Find_Wyckoff_Row("P 42/N B C:1 xyzxyzx"), Find_Wyckoff_Row("P 42/N B C:1"));
    // The equality above would also hold if both lookups failed with 0. This key has exactly
    // twelve characters, so its suffix just survives the cut.
    EXPECT_NE(Find_Wyckoff_Row("P 42/N B C:1"), 0);
    EXPECT_NE(Find_Wyckoff_Row("P 42/N B C:1"), Find_Wyckoff_Row("P 42/N B C"));
    // This also proves the keys unique: of two equal keys, one would return the other's row
    // number.
    for (int k = 1; k <= 273; ++k) EXPECT_EQ(Find_Wyckoff_Row(Wyckoff_Table(k).HM_Symbol), k);
}

// Keys: upper case, one blank between the parts, suffixes ":1" and ":R" on the alternative
// settings, each standing next to the row of its other setting.
TEST_F(WyckoffTable, KeyForms) {
    int origin1 = 0, rhombohedral = 0;
    for (int k = 1; k <= 273; ++k) {
        const std::string& key = Wyckoff_Table(k).HM_Symbol;
        SCOPED_TRACE(key);
        EXPECT_NE(std::string("PABCFIR").find(key[0]), std::string::npos);
        EXPECT_EQ(key[1], ' ');
        EXPECT_EQ(key.find("  "), std::string::npos);
        EXPECT_EQ(key.find_first_not_of("PABCFIRMND 0123456789-/:"), std::string::npos);
        const auto colon = key.find(':');
        if (colon == std::string::npos) continue;
        const std::string base = key.substr(0, colon);
        EXPECT_EQ(colon + 2, key.size());
        // An origin-1 row stands directly before its plain key, a rhombohedral row directly after.
        // Standard_Row relies on this order.
        if (key[colon + 1] == '1') {
            ++origin1;
            EXPECT_EQ(Wyckoff_Table(k + 1).HM_Symbol, base);
        } else {
            EXPECT_EQ(key[colon + 1], 'R');
            ++rhombohedral;
            EXPECT_EQ(Wyckoff_Table(k - 1).HM_Symbol, base);
        }
    }
    EXPECT_EQ(origin1, 24);
    EXPECT_EQ(rhombohedral, 7);
}

// A position text: three components, each a constant ("0" or a fraction with denominator 2,
// 3, 4, 6 or 8) or a variable term "x", "y", "z", "-x", "-y", "2x" with an optional
// "+fraction"; at most 12 characters.
bool Well_Formed_Text(const std::string& t) {
    static const std::set<std::string> constants = {"0",   "1/2", "1/4", "3/4", "1/3", "2/3",
                                                    "1/6", "5/6", "1/8", "3/8", "5/8", "7/8"};
    static const std::set<std::string> variables = {"x", "y", "z", "-x", "-y", "2x"};
    if (t.empty() || t.size() > 12) return false;
    std::stringstream in(t);
    std::string c;
    int n = 0;
    while (std::getline(in, c, ',')) {
        ++n;
        if (constants.count(c)) continue;
        const auto plus = c.find('+');
        // Without a plus sign substr takes the whole component, so plain and shifted terms share
        // this check. A form such as x-1/4 is refused.
        if (!variables.count(c.substr(0, plus))) return false;
        if (plus != std::string::npos && !constants.count(c.substr(plus + 1))) return false;
    }
    // getline yields no empty component after a final comma, so "x,y,z," would count as three
    // without the test of the last character.
    return n == 3 && t.back() != ',';
}

// Independent data for the check below: generators of the standard settings, origin shifts,
// and the key, group number, setting kind and multiplicities of each row.
struct Check_Data {
    std::map<int, std::vector<Affine>> groups;
    std::map<int, Affine> origin_shift;  // origin-2 coordinates to origin-1 coordinates
    struct Setting {
        std::string key;
        int number = 0;
        // The code acts on standard, cell2, cell3, rhombohedral and origin1. Another value is
        // mapped like standard but skips the pairwise distinctness check.
        std::string kind;
        std::vector<int> multiplicities;
    };
    std::vector<Setting> settings;
};

// Reads up to the next bar and trims blanks. A missing or blank field gives an empty string, on
// which std::stoi in the caller throws.
std::string Field(std::stringstream& in) {
    std::string f;
    std::getline(in, f, '|');
    const auto a = f.find_first_not_of(' ');
    const auto b = f.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
}

Check_Data Read_Check_Data() {
    Check_Data d;
    // A file that cannot be opened gives empty data, which the size assertions in the group test
    // turn into a failure.
    std::ifstream in(std::string(TEST_DATA_DIR) + "/wyckoff_check_data.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[0] == '#') continue;
        std::stringstream s(line.substr(2));
        if (line[0] == 'G' || line[0] == 'O') {
            int n = 0;
            std::string list, op;
            s >> n >> list;
            std::stringstream ops(list);
            while (std::getline(ops, op, ';')) {
                const auto f = affine_check::Parse_Triplet(op);
                EXPECT_TRUE(f.has_value()) << op;
                if (!f) continue;
                if (line[0] == 'G')
                    d.groups[n].push_back(*f);
                else
                    d.origin_shift[n] = *f;
            }
        } else if (line[0] == 'R') {
            Check_Data::Setting st;
            st.key = Field(s);
            st.number = std::stoi(Field(s));
            st.kind = Field(s);
            std::stringstream m(Field(s));
            for (int v; m >> v;) st.multiplicities.push_back(v);
            d.settings.push_back(st);
        }
    }
    return d;
}

Affine Linear(std::initializer_list<std::initializer_list<int>> num, int den = 1) {
    Affine f;
    int i = 0;
    for (const auto& row : num) {
        int j = 0;
        for (int v : row) f.A[i][j++] = Q(v, den);
        ++i;
    }
    return f;
}

// Coordinates of the standard setting (cell choice 1, origin choice 2, hexagonal axes) from
// those of the row's own setting.
Affine To_Standard(const Check_Data& d, const Check_Data::Setting& st) {
    // Each matrix row gives one standard coordinate. Position e of A 2/M, 0,1/4,1/4, becomes
    // -0+1/4, 1/4, -0, which is 1/4,1/4,0 as in C 2/M.
    if (st.kind == "cell2") return Linear({{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}});
    // Position e of I 2/M, 3/4,1/4,3/4, becomes -3/4,1/4,0, equal to 1/4,1/4,0 up to a lattice
    // translation.
    if (st.kind == "cell3") return Linear({{0, 0, -1}, {0, 1, 0}, {1, 0, -1}});
    // The axis x,x,x becomes (2x-x-x)/3, (x+x-2x)/3, (x+x+x)/3, which is 0,0,x.
    if (st.kind == "rhombohedral") return Linear({{2, -1, -1}, {1, 1, -2}, {1, 1, 1}}, 3);
    // The stored shift leads from origin 2 to origin 1, hence the inverse. A group number without
    // a shift makes at() throw.
    if (st.kind == "origin1") return affine_check::Inverse(d.origin_shift.at(st.number));
    return Linear({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
}

// The row of the standard setting that the row's positions are the same as, letter by letter.
int Standard_Row(const Check_Data::Setting& st, int k) {
    // The offsets encode the row order: R 3:R at row k is compared with R 3 at k - 1, while an
    // origin-1 row looks one row ahead. Moving rows in the table means changing these.
    if (st.kind == "cell2" || st.kind == "rhombohedral") return k - 1;
    if (st.kind == "cell3") return k - 2;
    if (st.kind == "origin1") return k + 1;
    return k;
}

// Every position of every row is checked against the group of its setting, generated from
// published generators: its multiplicity (the orbit of a point in general position on it)
// is the published one and a proper divisor of the group order, the subspace its site
// symmetry fixes has exactly the text's free coordinates, the positions of a standard row
// are distinct, and an alternative setting holds the standard setting's position under each
// letter.
TEST_F(WyckoffTable, PositionsAgreeWithTheGroups) {
    const Check_Data d = Read_Check_Data();
    ASSERT_EQ(d.groups.size(), 230u);
    ASSERT_EQ(d.origin_shift.size(), 24u);
    ASSERT_EQ(d.settings.size(), 273u);
    std::map<int, std::vector<Affine>> groups;
    for (const auto& [n, gens] : d.groups) groups[n] = affine_check::Close_Group(gens);

    int previous_number = 0;
    for (int k = 1; k <= 273; ++k) {
        const Wyckoff_Table_Entry& row = Wyckoff_Table(k);
        const Check_Data::Setting& st = d.settings[static_cast<std::size_t>(k - 1)];
        SCOPED_TRACE(st.key);
        ASSERT_EQ(row.HM_Symbol, st.key);
        EXPECT_GE(st.number, previous_number);
        // A number may repeat for a further setting or grow by one. Starting at 0 and ending at
        // 230, the sequence cannot skip a group.
        EXPECT_LE(st.number, previous_number + 1);
        previous_number = st.number;
        ASSERT_EQ(row.Num_Orbits, static_cast<int>(st.multiplicities.size()));
        for (int i = row.Num_Orbits + 1; i <= 26; ++i) EXPECT_EQ(row.Representatives(i), "");

        const std::vector<Affine>& group = groups.at(st.number);
        const int order = static_cast<int>(group.size());
        // The hexagonal cell has three times the volume of the rhombohedral one, so a position of
        // multiplicity 1 in R -3:R has 3 points here.
        const int scale = st.kind == "rhombohedral" ? 3 : 1;
        const Affine to_standard = To_Standard(d, st);
        const Wyckoff_Table_Entry& standard = Wyckoff_Table(Standard_Row(st, k));
        ASSERT_EQ(standard.Num_Orbits, row.Num_Orbits);
        std::vector<QVec> points;
        std::vector<int> dims;
        int last_multiplicity = 0;
        for (int i = 1; i <= row.Num_Orbits; ++i) {
            const std::string& text = row.Representatives(i);
            SCOPED_TRACE(text);
            ASSERT_TRUE(Well_Formed_Text(text));
            const Affine own = *affine_check::Parse_Triplet(text);
            const Affine here = affine_check::Compose(to_standard, own);
            const QVec p = affine_check::Generic_Point(here);
            const int m = static_cast<int>(affine_check::Orbit(group, p).size());
            // The rank counts independent free coordinates, not variable letters: x,x,x has rank 1
            // and 0,0,0 has rank 0.
            const int dim = affine_check::Rank({here.A[0], here.A[1], here.A[2]});
            EXPECT_EQ(m, scale * st.multiplicities[static_cast<std::size_t>(i - 1)]);
            // An orbit as large as the group would be the general position, which the table leaves
            // out.
            EXPECT_LT(m, order);
            EXPECT_EQ(order % m, 0);
            EXPECT_GE(m, last_multiplicity);
            // Catches a text that is too special: if 0,0,0 stood where the site symmetry fixes the
            // whole axis 0,0,z, the fixed dimension would be 1 but the rank 0.
            EXPECT_EQ(affine_check::Fixed_Dimension(group, p), dim);
            last_multiplicity = m;
            // Not mapped, because the standard row is already in the group's coordinates. For a
            // row that is its own standard, the text is compared with itself.
            const Affine other = *affine_check::Parse_Triplet(standard.Representatives(i));
            EXPECT_TRUE(affine_check::Same_Position(group, p, other));
            points.push_back(p);
            dims.push_back(dim);
        }
        // Alternative settings were just matched letter by letter with a standard row, so
        // distinctness carries over from there.
        if (st.kind != "standard") continue;
        for (int i = 0; i < row.Num_Orbits; ++i) {
            for (int j = 0; j < row.Num_Orbits; ++j) {
                // A special point can lie on a larger position without being the same one, as
                // 0,0,0 lies on x,0,0. Point i is therefore tested against positions of equal or
                // lower dimension.
                if (i == j || dims[j] > dims[i]) continue;
                const Affine other = *affine_check::Parse_Triplet(row.Representatives(j + 1));
                EXPECT_FALSE(affine_check::Same_Position(group, points[i], other))
                    << "letters " << char('a' + i) << " and " << char('a' + j);
            }
        }
    }
    EXPECT_EQ(previous_number, 230);
}

}  // namespace
