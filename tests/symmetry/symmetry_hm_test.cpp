/*
 * Checks the space-group symbol reader against point-group orders, tabulated generators and
 * hand-worked operators. Op12 holds an operator in whole twelfths, so products and set comparisons
 * are exact; Read runs the reader and converts its 1-based float lists into that form.
 * Full_Coset_List then adds the inversion images and Modulo_Lattice picks one representative per
 * coset, so that whole groups can be compared as sets. The reader also reports through the globals
 * Symmetry_Error, Symmetry_Error_Text, Lattice_Letter and Lattice_Point_Count, which a test must
 * look at before its next Read. The later tests cover refused and random texts, the
 * character-table check, the folding of translations and the group names.
 */
#include "symmetry/symmetry_hm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "numerics/fixed_text.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_record.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {
namespace {

// ---------------------------------------------------------------------------------------------
// An operator with its translation in twelfths of the cell edges, for exact comparisons.

struct Op12 {
    std::array<int, 9> R{};  // row by row
    std::array<int, 3> t{};  // twelfths, 0 to 11
    // Compares R first and then t, both lexicographically. std::set needs this order, and std::min
    // in Modulo_Lattice uses it to choose the least translation.
    auto operator<=>(const Op12&) const = default;
};

// The remainder of a negative int is zero or negative in C++, hence the second step: -3 gives -3,
// then 9, while 12 gives 0.
int Mod12(int x) {
    return ((x % 12) + 12) % 12;
}

// The operator that applies B first and then A: the rotation is RA*RB and the translation tA +
// RA*tB. A two-fold screw along z with t = (0,0,6), multiplied by itself, gives 6 + 6 = 12, which
// wraps to 0, so whole cell translations drop out.
Op12 Product(const Op12& A, const Op12& B) {
    Op12 P;
    for (int i = 0; i < 3; ++i) {
        int s = A.t[i];
        for (int j = 0; j < 3; ++j) {
            int r = 0;
            for (int m = 0; m < 3; ++m) r += A.R[3 * i + m] * B.R[3 * m + j];
            P.R[3 * i + j] = r;
            s += A.R[3 * i + j] * B.t[j];
        }
        P.t[i] = Mod12(s);
    }
    return P;
}

// The operator followed by the inversion at the origin, which turns Rx + t into -Rx - t. For
// example -x,y+1/2,-z+1/2 becomes x,-y+1/2,z+1/2, because -6 wraps back to 6.
Op12 Negative(Op12 a) {
    for (int& x : a.R) x = -x;
    for (int& x : a.t) x = Mod12(-x);
    return a;
}

// Centring translations of a lattice letter in twelfths, origin first, from the textbook.
std::vector<std::array<int, 3>> Centring_Of(char letter) {
    switch (letter) {
        case 'A':
            return {{0, 0, 0}, {0, 6, 6}};
        case 'B':
            return {{0, 0, 0}, {6, 0, 6}};
        case 'C':
            return {{0, 0, 0}, {6, 6, 0}};
        case 'I':
            return {{0, 0, 0}, {6, 6, 6}};
        // The obverse setting on hexagonal axes: (2/3,1/3,1/3) and (1/3,2/3,2/3). The reverse
        // setting would give other cosets.
        case 'R':
            return {{0, 0, 0}, {8, 4, 4}, {4, 8, 8}};
        case 'F':
            return {{0, 0, 0}, {6, 6, 0}, {6, 0, 6}, {0, 6, 6}};
        // P, and any letter not listed above, has the origin as its single lattice point.
        default:
            return {{0, 0, 0}};
    }
}

// The representative of the coset of `a` modulo the lattice: the least translation reached by
// adding a centring translation.
Op12 Modulo_Lattice(Op12 a, char letter) {
    // The candidates share one rotation, so the comparison is decided by the translation alone.
    // With letter C, (6,6,0) plus (6,6,0) wraps to (0,0,0), which is the least; two operators that
    // differ by a centring vector therefore end up identical.
    Op12 best = a;
    for (const auto& c : Centring_Of(letter)) {
        Op12 b = a;
        for (int i = 0; i < 3; ++i) b.t[i] = Mod12(a.t[i] + c[i]);
        best = std::min(best, b);
    }
    return best;
}

// Closure of a set of operators modulo the lattice; stops at 400 elements, beyond any space
// group modulo its centring.
std::set<Op12> Closure(std::vector<Op12> generators, char letter) {
    // The identity is inserted first, so an empty generator list gives the group of order 1.
    Op12 identity;
    identity.R = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::set<Op12> group{identity};
    std::vector<Op12> queue{identity};
    for (Op12& g : generators) g = Modulo_Lattice(g, letter);
    // The limit also ends the loop for generators that build no finite group. A set that reaches
    // it may not be closed, and it then differs in size from any real group, which has at most 48
    // elements modulo its lattice.
    while (!queue.empty() && group.size() < 400) {
        const Op12 a = queue.back();
        queue.pop_back();
        // Multiplying by the generators from the left is enough, with no inverses needed: in a
        // finite group the inverse of an element is one of its powers.
        for (const Op12& g : generators) {
            const Op12 p = Modulo_Lattice(Product(g, a), letter);
            // An element is queued just once, when it is first inserted, so the loop ends as soon
            // as products stop giving new cosets.
            if (group.insert(p).second) queue.push_back(p);
        }
    }
    return group;
}

// "x+1/2,-y,z" and the like: each component a sum of signed terms, a term a coordinate letter
// or a fraction.
std::optional<Op12> Parse_Triplet(std::string_view text) {
    // R and t start at zero and the terms are added in, so a coordinate that does not appear keeps
    // the coefficient 0.
    Op12 op;
    int row = 0;
    std::string s;
    // Dropping blanks and case here lets the scan below test for plain x, y, z, digits, signs and
    // commas.
    for (char c : text)
        if (c != ' ') s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t i = 0;
    while (row < 3) {
        int sign = 1;
        // Records that the component held a coordinate letter. A component made of a fraction
        // alone, as in "1/2,y,z", is refused because its matrix row would be zero.
        bool any = false;
        while (i < s.size() && s[i] != ',') {
            if (s[i] == '+' || s[i] == '-') {
                // The sign is kept until the next term uses it and then returns to plus, so the
                // first term of a component needs no sign.
                sign = s[i] == '-' ? -1 : 1;
                ++i;
            } else if (s[i] >= 'x' && s[i] <= 'z') {
                op.R[3 * row + (s[i] - 'x')] += sign;
                sign = 1;
                ++i;
                any = true;
            } else if (std::isdigit(static_cast<unsigned char>(s[i]))) {
                int num = 0, den = 1;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                    num = 10 * num + (s[i++] - '0');
                if (i < s.size() && s[i] == '/') {
                    ++i;
                    // Cleared so that a slash without digits after it leaves 0, which the test
                    // below refuses before it can divide.
                    den = 0;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                        den = 10 * den + (s[i++] - '0');
                }
                // Refuses fractions that are not whole twelfths: 1/8 gives 12 % 8 = 4 and is
                // refused, 5/6 gives 60 % 6 = 0 and becomes 10.
                if (den == 0 || (12 * num) % den != 0) return std::nullopt;
                // The division is exact after the test above, so negative fractions are not
                // truncated: -1/4 gives -3, stored as 9.
                op.t[row] = Mod12(op.t[row] + sign * 12 * num / den);
                sign = 1;
            } else {
                return std::nullopt;
            }
        }
        if (!any) return std::nullopt;
        ++row;
        if (row < 3) {
            // The component loop stops at a comma or at the end of the text; the end before the
            // third component means that one is missing.
            if (i >= s.size()) return std::nullopt;
            ++i;
        }
    }
    // Text left after the third component, even a single trailing comma, makes the whole triplet
    // invalid.
    if (i != s.size()) return std::nullopt;
    return op;
}

// A text that cannot be parsed records a failure but does not stop the test. The zero matrix
// returned has no place in a group, so later comparisons can fail as well.
Op12 Triplet(std::string_view text) {
    const std::optional<Op12> op = Parse_Triplet(text);
    EXPECT_TRUE(op.has_value()) << text;
    return op.value_or(Op12{});
}

// Writes one fixed spelling per operator: letters in the order x, y, z, then the fraction in
// lowest terms. Two operators can thus be compared as text, and a failure shows readable triplets.
std::string Text_Of(const Op12& op) {
    std::string out;
    for (int i = 0; i < 3; ++i) {
        std::string c;
        for (int j = 0; j < 3; ++j) {
            const int r = op.R[3 * i + j];
            if (r == 0) continue;
            // The plus sign is left out in front of the first term of a component, while a minus
            // is written there too.
            if (r < 0 || !c.empty()) c += r < 0 ? "-" : "+";
            if (std::abs(r) > 1) c += std::to_string(std::abs(r));
            c += static_cast<char>('x' + j);
        }
        if (op.t[i] != 0) {
            // For a translation of 8 twelfths the common divisor is 4 and the text is "+2/3".
            // Since t lies in 0 to 11, no minus sign is needed here.
            const int g = std::gcd(op.t[i], 12);
            c += "+" + std::to_string(op.t[i] / g) + "/" + std::to_string(12 / g);
        }
        out += (i ? "," : "") + c;
    }
    return out;
}

// GoogleTest finds this overload by argument-dependent lookup and uses it to print an Op12 in
// failure messages, in place of the raw bytes.
void PrintTo(const Op12& op, std::ostream* os) {
    *os << Text_Of(op);
}

// ---------------------------------------------------------------------------------------------
// The reader's outputs.

struct HM_Result {
    int System_Number = -7;
    int Centric_Code = -7;
    int IBRAVL = -7;
    int N_Ops = -7;
    Rotation_List Rotations;
    Translation_List Translations;
    std::string Bravais_Symbol = "??";
    std::vector<Op12> ops;  // entries 1 to N_Ops in twelfths
    bool twelfths = true;   // every translation a whole number of twelfths in [0, 1)
};

HM_Result Read(std::string_view symbol) {
    HM_Result r;
    Read_HM_Symbol(r.System_Number, r.Centric_Code, r.IBRAVL, r.N_Ops, r.Rotations, r.Translations,
                   r.Bravais_Symbol, symbol);
    // The count is clamped to the list because a faulty reader could leave -7 or a number above
    // the extent; the tests should then fail on N_Ops rather than index outside the list.
    for (int k = 1; k <= std::clamp(r.N_Ops, 0, r.Rotations.extent()); ++k) {
        Op12 op;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) op.R[3 * (i - 1) + (j - 1)] = r.Rotations(k)(i, j);
            const float x = r.Translations(k)(i);
            // Thirds and sixths are not exact in float, so 12*x is rounded to the nearest whole
            // number and accepted within 1e-3 of it.
            const long n = std::lround(12.0f * x);
            // A translation outside the cell or off the grid is still stored, rounded and wrapped,
            // so the flag is the sole trace of it. Tests that care have to check twelfths
            // themselves.
            if (x < 0.0f || x >= 1.0f || std::abs(12.0f * x - n) > 1e-3f) r.twelfths = false;
            op.t[i - 1] = Mod12(static_cast<int>(n));
        }
        r.ops.push_back(op);
    }
    return r;
}

// The group modulo its lattice: the reduced operators with, for a centrosymmetric group, their
// images under the inversion at the origin.
std::vector<Op12> Full_Coset_List(const HM_Result& r, char letter) {
    // Duplicates are kept on purpose: a caller compares the size of this list with that of a set
    // to find two operators in one coset. P 2/m has 2 reduced operators and gives 4 entries.
    std::vector<Op12> out;
    for (const Op12& op : r.ops) {
        out.push_back(Modulo_Lattice(op, letter));
        if (r.Centric_Code == 2) out.push_back(Modulo_Lattice(Negative(op), letter));
    }
    return out;
}

// Order of each point group, and whether it holds the inversion, by its name.
struct Point_Group_Facts {
    int order;
    bool centric;
};
const std::map<std::string, Point_Group_Facts>& Point_Group_Table() {
    static const std::map<std::string, Point_Group_Facts> table = {
        {"1", {1, false}},     {"-1", {2, true}},     {"2", {2, false}},    {"m", {2, false}},
        {"2/m", {4, true}},    {"222", {4, false}},   {"mm2", {4, false}},  {"m2m", {4, false}},
        {"2mm", {4, false}},   {"mmm", {8, true}},    {"4", {4, false}},    {"-4", {4, false}},
        {"4/m", {8, true}},    {"422", {8, false}},   {"4mm", {8, false}},  {"-42m", {8, false}},
        {"-4m2", {8, false}},  {"4/mmm", {16, true}}, {"3", {3, false}},    {"-3", {6, true}},
        {"32", {6, false}},    {"3m", {6, false}},    {"-3m", {12, true}},  {"312", {6, false}},
        {"31m", {6, false}},   {"-31m", {12, true}},  {"6", {6, false}},    {"-6", {6, false}},
        {"6/m", {12, true}},   {"622", {12, false}},  {"6mm", {12, false}}, {"-62m", {12, false}},
        {"-6m2", {12, false}}, {"6/mmm", {24, true}}, {"23", {12, false}},  {"m-3", {24, true}},
        {"432", {24, false}},  {"-43m", {24, false}}, {"m-3m", {48, true}},
    };
    return table;
}

// The array holds the last group number of each crystal system, triclinic to cubic. Number 75 is
// above 2, 15 and 74 but not above 142, so it gives 4, tetragonal. The number must not exceed 230,
// because nothing else ends the scan.
int System_Of_Number(int number) {
    constexpr int last[] = {2, 15, 74, 142, 167, 194, 230};
    int s = 1;
    while (number > last[s - 1]) ++s;
    return s;
}

class HM_Table_Rows : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so the rows are loaded when the loops below
    // read them.
    static void SetUpTestSuite() { Load_SpaceGroup_Table(); }
};

// Every suffix-free symbol of the table closes, with its lattice and the inversion, into a group
// of the order and centrosymmetry of its point group, of the crystal system of its number.
TEST_F(HM_Table_Rows, EverySymbolGivesAClosedGroupOfItsPointGroupOrder) {
    int checked = 0;
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
        // Symbols with a colon carry an origin or axes suffix, which the reader refuses; the next
        // test covers them.
        if (e.HM_Symbol.find(':') != std::string::npos) continue;
        SCOPED_TRACE("row " + std::to_string(row) + " " + e.HM_Symbol);
        const HM_Result r = Read(e.HM_Symbol);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        ++checked;
        const char letter = e.HM_Symbol[0];
        // The at call throws for a name absent from the map, so an unlisted point group fails the
        // test instead of being compared with an empty entry.
        const Point_Group_Facts pg =
            Point_Group_Table().at(std::string(Point_Group_Names(e.Point_Group_Number)));

        // Read has already rounded the translations, so without this check a value off the grid
        // could pass the comparisons below.
        EXPECT_TRUE(r.twelfths);
        EXPECT_EQ(r.Centric_Code, pg.centric ? 2 : 1);
        EXPECT_EQ(r.System_Number, System_Of_Number(e.Group_Number));
        // One family letter per crystal system, indexed by system number minus 1. Trigonal and
        // hexagonal, 5 and 6, share h, so R -3 gives "hR" and P 6/m gives "hP".
        const std::string family = "amothhc";
        const char lattice_in_symbol = r.System_Number == 6 ? 'P' : letter;
        EXPECT_EQ(r.Bravais_Symbol, std::string({family[r.System_Number - 1], lattice_in_symbol}));
        EXPECT_EQ(r.IBRAVL, static_cast<int>(std::string("PABCIRF").find(letter)) + 1);
        EXPECT_EQ(Lattice_Letter, std::string(1, letter));
        EXPECT_EQ(Lattice_Point_Count, static_cast<int>(Centring_Of(letter).size()));

        const std::vector<Op12> cosets = Full_Coset_List(r, letter);
        const std::set<Op12> distinct(cosets.begin(), cosets.end());
        EXPECT_EQ(distinct.size(), cosets.size()) << "two operators in one coset";
        // For F d -3 m the 24 reduced operators and their inversion images make 48, the order of
        // m-3m; with the 4 lattice points of F the next check compares 192 with 192.
        EXPECT_EQ(static_cast<int>(cosets.size()), pg.order);
        EXPECT_EQ(static_cast<int>(cosets.size() * Centring_Of(letter).size()),
                  pg.order * Lattice_Point_Count);
        // A finite set of invertible operators that is closed under products is a group, so no
        // separate test of inverses is needed. One representative per coset is enough, as products
        // are reduced modulo the lattice again.
        for (const Op12& a : distinct)
            for (const Op12& b : distinct)
                ASSERT_TRUE(distinct.count(Modulo_Lattice(Product(a, b), letter)))
                    << Text_Of(a) << " times " << Text_Of(b);
    }
    // Guards against the loop passing because it skipped too much: exactly 46 rows may carry a
    // suffix.
    EXPECT_EQ(checked, SpaceGroup_Table_Rows - 46);
}

// The reader never accepts an origin-choice or axes suffix.
TEST_F(HM_Table_Rows, SymbolsWithASuffixAreRefused) {
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const std::string& symbol = SpaceGroup_Table(row).HM_Symbol;
        if (symbol.find(':') == std::string::npos) continue;
        const HM_Result r = Read(symbol);
        EXPECT_TRUE(Symmetry_Error) << symbol;
        // A refused symbol still returns one operator, the identity, so the caller does not get an
        // empty list.
        EXPECT_EQ(r.N_Ops, 1) << symbol;
    }
}

// The group of each International Tables symbol is the group its tabulated generators
// generate: same operators modulo the lattice, origin included.
TEST(HM_Generators, EachSymbolEqualsTheGroupOfItsGenerators) {
    for (int number = 1; number <= IT_Generator_Table_Rows; ++number) {
        std::string generators;
        Lookup_IT_Generators(std::to_string(number), generators);
        ASSERT_FALSE(Tables_Error) << number;
        // The first ten characters of a row hold the symbol; the blanks that pad it are trimmed
        // off.
        const std::string symbol(Trimmed(IT_Generator_Table(number).substr(0, 10)));
        SCOPED_TRACE(std::to_string(number) + " " + symbol);
        const char letter = symbol[0];

        std::vector<Op12> gens;
        std::size_t start = 0;
        while (start <= generators.size()) {
            // When no semicolon is left, find returns npos and min turns it into the text length.
            // The last piece is then taken whole, and start moves past the end and stops the loop.
            const std::size_t end = std::min(generators.find(';', start), generators.size());
            const std::string text(Trimmed(generators.substr(start, end - start)));
            // Skips blank pieces, such as the one after a closing semicolon, which Triplet would
            // report as a failure.
            if (text.find_first_not_of(' ') != std::string::npos) gens.push_back(Triplet(text));
            start = end + 1;
        }
        const std::set<Op12> expected = Closure(gens, letter);

        const HM_Result r = Read(symbol);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        const std::vector<Op12> cosets = Full_Coset_List(r, letter);
        // Comparing sets ignores the order in which the reader lists its operators. A duplicate
        // would also go unnoticed here; the order test on the table rows catches those.
        const std::set<Op12> got(cosets.begin(), cosets.end());
        EXPECT_EQ(got, expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Single symbols.

// Operators worked out by hand for one group of each construction rule.
TEST(ReadHMSymbol, OperatorsMatchHandWorkedExamples) {
    struct Case {
        const char* symbol;
        // The place in the reader's list, counted from 1, so these cases fix the order of the
        // operators as well as their content.
        int entry;
        const char* op;
    };
    // The entries of one group can be checked against each other. In P 21 21 21, entry 3 followed
    // by entry 2 gives x: -x+1/2, y: -(y+1/2)+1/2 = -y, z: -(-z+1/2) = z-1/2, the same as z+1/2,
    // which is entry 4.
    const Case cases[] = {
        {"P 1 21/c 1", 2, "-x,y+1/2,-z+1/2"},
        {"P 1 1 n", 2, "x+1/2,y+1/2,-z"},
        {"P 21 21 21", 2, "x+1/2,-y+1/2,-z"},
        {"P 21 21 21", 3, "-x,y+1/2,-z+1/2"},
        {"P 21 21 21", 4, "-x+1/2,-y,z+1/2"},
        {"P c a 21", 2, "-x+1/2,y,z+1/2"},
        {"P c a 21", 3, "x+1/2,-y,z"},
        {"P c a 21", 4, "-x,-y,z+1/2"},
        {"P n m a", 2, "x+1/2,-y+1/2,-z+1/2"},
        {"P n m a", 3, "-x,y+1/2,-z"},
        {"P n m a", 4, "-x+1/2,-y,z+1/2"},
        {"C m c a", 2, "x+1/2,-y+1/2,-z"},
        {"C m c a", 3, "-x+1/2,y,-z+1/2"},
        {"C m c a", 4, "-x,-y+1/2,z+1/2"},
        {"I m m a", 2, "x+1/2,-y+1/2,-z+1/2"},
        {"I m m a", 3, "-x+1/2,y,-z+1/2"},
        {"I m m a", 4, "-x,-y+1/2,z"},
        {"P 41 21 2", 2, "-y+1/2,x+1/2,z+1/4"},
        {"I 41/a m d", 2, "-y+1/4,x+3/4,z+1/4"},
        {"P 42/n b c", 5, "-x,y+1/2,z"},
        {"P 61 2 2", 7, "y,x,-z+1/3"},
        {"P 31 1 2", 4, "-y,-x,-z+2/3"},
        {"R -3 c", 4, "-y,-x,z+1/2"},
        {"R -3 c", 5, "-x+y,y,z+1/2"},
        {"R -3 c", 6, "x,x-y,z+1/2"},
        {"P 43 3 2", 13, "y+1/4,x+3/4,-z+3/4"},
        {"F d -3 c", 13, "y,x,z+1/2"},
        {"F d -3 m", 2, "x,-y+1/4,-z+1/4"},
        {"P 65", 2, "x-y,x,z+5/6"},
    };
    for (const Case& c : cases) {
        const HM_Result r = Read(c.symbol);
        ASSERT_FALSE(Symmetry_Error) << c.symbol << ": " << Symmetry_Error_Text;
        // Fatal, because the next line indexes the list with this entry.
        ASSERT_GE(r.N_Ops, c.entry) << c.symbol;
        EXPECT_EQ(Text_Of(r.ops[c.entry - 1]), Text_Of(Triplet(c.op)))
            << c.symbol << " entry " << c.entry;
        EXPECT_EQ(Text_Of(r.ops[0]), "x,y,z") << c.symbol;
    }
}

TEST(ReadHMSymbol, CountsCentrosymmetryAndFamilies) {
    struct Case {
        const char* symbol;
        int n_ops;
        int centric;
        int system;
        const char* bravais;
    };
    // n_ops counts the reduced list, which leaves out the inversion images: P m -3 m has 24 here
    // for a point group of order 48, while P 4 3 2 has 24 for order 24.
    const Case cases[] = {
        {"P -1", 1, 2, 1, "aP"},
        {"P 1", 1, 1, 1, "aP"},
        {"P 2/m", 2, 2, 2, "mP"},
        {"C 2/c", 2, 2, 2, "mC"},
        {"P m m m", 4, 2, 3, "oP"},
        {"P 2 2 2", 4, 1, 3, "oP"},
        {"F d d d", 4, 2, 3, "oF"},
        {"P 4/m", 4, 2, 4, "tP"},
        {"P -4", 4, 1, 4, "tP"},
        {"P 4/m m m", 8, 2, 4, "tP"},
        {"I 4 m m", 8, 1, 4, "tI"},
        {"P -3", 3, 2, 5, "hP"},
        {"R -3", 3, 2, 5, "hR"},
        {"R 3 m", 6, 1, 5, "hR"},
        {"P 6/m", 6, 2, 6, "hP"},
        {"P 6/m m m", 12, 2, 6, "hP"},
        {"P -6 m 2", 12, 1, 6, "hP"},
        {"P m -3", 12, 2, 7, "cP"},
        {"P m -3 m", 24, 2, 7, "cP"},
        {"P 4 3 2", 24, 1, 7, "cP"},
        {"F d -3 m", 24, 2, 7, "cF"},
        {"I a -3 d", 24, 2, 7, "cI"},
        {"F m 3 m", 24, 2, 7, "cF"},
        // A 3 anywhere in the second part makes the symbol cubic.
        {"P 6 3 c", 24, 0, 7, "cP"},
    };
    for (const Case& c : cases) {
        const HM_Result r = Read(c.symbol);
        ASSERT_FALSE(Symmetry_Error) << c.symbol << ": " << Symmetry_Error_Text;
        EXPECT_EQ(r.N_Ops, c.n_ops) << c.symbol;
        // A centric value of 0 in the table means that the code is not checked for that symbol.
        if (c.centric != 0) {
            EXPECT_EQ(r.Centric_Code, c.centric) << c.symbol;
        }
        EXPECT_EQ(r.System_Number, c.system) << c.symbol;
        EXPECT_EQ(r.Bravais_Symbol, c.bravais) << c.symbol;
        EXPECT_TRUE(r.twelfths) << c.symbol;
    }
}

// Blanks after the lattice letter, letter case, leading blanks and text after the 20th character
// change nothing.
TEST(ReadHMSymbol, SpellingsOfOneSymbolAgree) {
    // "P 21/c" has 6 characters and the 14 blanks fill it up to 20, so the second symbol starts at
    // character 21. If it were read, the system would come out cubic instead of monoclinic.
    const std::string tail = std::string(14, ' ') + "F d -3 m";
    const char* spellings[] = {"P21/c", "P 21/c", "p 21/c", "   P 21/C  ", "P 21/c", "P1 21/c 1"};
    std::vector<std::string> all(std::begin(spellings), std::end(spellings));
    all.push_back("P 21/c" + tail);
    for (const std::string& s : all) {
        const HM_Result r = Read(s);
        ASSERT_FALSE(Symmetry_Error) << "'" << s << "': " << Symmetry_Error_Text;
        EXPECT_EQ(r.System_Number, 2) << s;
        EXPECT_EQ(r.Bravais_Symbol, "mP") << s;
        EXPECT_EQ(r.Centric_Code, 2) << s;
        ASSERT_EQ(r.N_Ops, 2) << s;
        EXPECT_EQ(Text_Of(r.ops[1]), Text_Of(Triplet("-x,y+1/2,-z+1/2"))) << s;
    }
    // Lower-case glide letters are read as upper case, never as other characters.
    EXPECT_EQ(Text_Of(Read("i 41/a m d").ops[1]), Text_Of(Read("I 41/A M D").ops[1]));
}

TEST(ReadHMSymbol, RefusedSymbolsReportTheirFault) {
    const std::string cr = "\r";
    struct Case {
        std::string symbol;
        std::string message;
        int system;  // -7: left as the caller had it
        const char* bravais;
        int ibravl;
    };
    const Case cases[] = {
        {"X 2", " Wrong space-group symbol: X 2", -7, "??", 0},
        {"", " Wrong space-group symbol:", -7, "??", 0},
        {"     ", " Wrong space-group symbol:", -7, "??", 0},
        {"P", " Wrong space-group symbol: P", -7, "??", 0},
        {"2 P 1", " Wrong space-group symbol: 2 P 1", -7, "??", 0},
        {"P 1 1 1", " Wrong space-group symbol: P 1 1 1", 2, "mP", 1},
        {"P 5", " The fivefold axis is not allowed", 2, "mP", 1},
        {"P 34", " Screw axis: 3 4 not allowed", 5, "hP", 1},
        {"P 2m",
         " A rotation axis cannot be immediately followed by a plane" + cr +
             " within the same symmetry direction",
         2, "mP", 1},
        {"P m2",
         " A mirror plane cannot be immediately followed by a rotation axis" + cr +
             " within the same symmetry direction",
         2, "mP", 1},
        {"Pnma", " There is more than one plane within the same symmetry direction", 2, "mP", 1},
        {"I 41/a:1", " The symbol: 1 has been repeated within the same symmetry direction", 4, "tI",
         5},
        {"P n n n:1", " The symbol: : is not allowed", 3, "oP", 1},
        {"R 3:R", " The symbol: : is not allowed", 5, "hR", 6},
        {"P 42/n:1", " The symbol: : is not allowed", 4, "tP", 1},
        {"P 4/n:1",
         " A mirror plane cannot be immediately followed by a rotation axis" + cr +
             " within the same symmetry direction",
         4, "tP", 1},
        {"P 2 2 q", " The symbol: Q is not allowed", 3, "oP", 1},
        {"P 21/c*", " The symbol: * is not allowed", 2, "mP", 1},
    };
    for (const Case& c : cases) {
        const HM_Result r = Read(c.symbol);
        EXPECT_TRUE(Symmetry_Error) << "'" << c.symbol << "'";
        EXPECT_EQ(Symmetry_Error_Text, c.message) << "'" << c.symbol << "'";
        EXPECT_EQ(r.N_Ops, 1) << c.symbol;
        EXPECT_EQ(r.System_Number, c.system) << c.symbol;
        EXPECT_EQ(r.Bravais_Symbol, c.bravais) << c.symbol;
        EXPECT_EQ(r.IBRAVL, c.ibravl) << c.symbol;
        // The centre is not decided for any of these symbols, so the marker from HM_Result is
        // still in place.
        EXPECT_EQ(r.Centric_Code, -7) << c.symbol;
        EXPECT_EQ(Text_Of(r.ops.at(0)), "x,y,z") << c.symbol;
    }
}

// A refused symbol leaves the current lattice alone; an accepted one sets it.
TEST(ReadHMSymbol, OnlyAcceptedSymbolsSetTheLattice) {
    // The lattice starts as F so that a change made by the refused "I 5" would show up as I.
    Make_Centring_Vectors("F");
    Read("I 5");
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Lattice_Letter, "F");
    Read("C m c a");
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(Lattice_Letter, "C");
    EXPECT_EQ(Lattice_Point_Count, 2);
}

// Short output arrays are given room; entries beyond the reduced list are cleared.
TEST(ReadHMSymbol, ClearsTheFirst24Entries) {
    int s, c, b, n;
    std::string bravais;
    // Both lists start with room for 2 entries, fewer than the 24 operators of P 4 3 2, so the
    // reader has to enlarge them.
    Rotation_List R(2);
    Translation_List t(2);
    Read_HM_Symbol(s, c, b, n, R, t, bravais, "P 4 3 2");
    ASSERT_EQ(R.extent(), 24);
    ASSERT_EQ(t.extent(), 24);
    // The same lists are used again while they hold the 24 cubic operators. Without clearing,
    // entries 3 to 24 would still hold them after the 2 operators of P 2/m.
    Read_HM_Symbol(s, c, b, n, R, t, bravais, "P 2/m");
    EXPECT_EQ(n, 2);
    for (int k = 3; k <= 24; ++k) {
        EXPECT_EQ(R(k), IMat3{}) << k;
        EXPECT_EQ(t(k), Vec3{}) << k;
    }
}

// An R lattice with an orthorhombic symbol is no group: the rules give their four operators
// without moving the origin, which only face- and body-centred lattices need.
TEST(ReadHMSymbol, RhombohedralLatticeWithAnOrthorhombicSymbol) {
    for (const char* symbol : {"R m m", "R m m m", "R c c a", "R 2 2 2"}) {
        const HM_Result r = Read(symbol);
        ASSERT_FALSE(Symmetry_Error) << symbol << Symmetry_Error_Text;
        EXPECT_EQ(r.System_Number, 3) << symbol;
        EXPECT_EQ(r.IBRAVL, 6) << symbol;
        EXPECT_EQ(r.N_Ops, 4) << symbol;
        EXPECT_TRUE(r.twelfths) << symbol;
    }
}

// Arbitrary texts end in an error or in a list of the allowed sizes, never in a crash.
TEST(ReadHMSymbol, ArbitraryTextsNeverBreakTheReader) {
    const std::string alphabet = "PABCFIR123456abcdmn/-: 7xQ";
    // The fixed seed repeats the same texts on each run with a given standard library. Another
    // library may map the generator's numbers to other texts, so a failure prints the text itself.
    std::mt19937 rng(20240611);
    // Lengths run from the empty text to 24 characters, past the 20th, after which the reader
    // ignores the text.
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // The sizes a reduced list can have. 16 and 48 are absent because groups of those orders hold
    // the inversion and list half their operators, 8 and 24.
    const std::set<int> sizes = {1, 2, 3, 4, 6, 8, 12, 24};
    for (int trial = 0; trial < 5000; ++trial) {
        std::string s;
        for (int i = length(rng); i > 0; --i) s += alphabet[pick(rng)];
        const HM_Result r = Read(s);
        // The flag is global and is not cleared in this loop, so the branch depends on each Read
        // setting it afresh, also after a refused text.
        if (Symmetry_Error) {
            EXPECT_EQ(r.N_Ops, 1) << s;
            EXPECT_FALSE(Symmetry_Error_Text.empty()) << s;
        } else {
            EXPECT_TRUE(sizes.count(r.N_Ops)) << s;
            EXPECT_TRUE(r.twelfths) << s;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The split-symbol check, the fold and the names.

TEST(CheckHMSymbol, ChecksATableOfCharacters) {
    HM_Direction_Table d = Blank_HM_Direction_Table();
    Check_HM_Symbol(d);
    EXPECT_FALSE(Symmetry_Error);
    // The first index is the symmetry direction and the second the place of the character within
    // it, both counted from 1.
    d(1, 1) = '6';
    d(1, 2) = '5';  // a 5 after the axis digit is a screw
    Check_HM_Symbol(d);
    EXPECT_FALSE(Symmetry_Error);
    // The same digit in first place is an axis, not a screw component, and is refused.
    d(3, 1) = '5';
    Check_HM_Symbol(d);
    EXPECT_EQ(Symmetry_Error_Text, " The fivefold axis is not allowed");
    d(3, 1) = 'M';
    d(3, 4) = 'M';
    Check_HM_Symbol(d);
    EXPECT_EQ(Symmetry_Error_Text,
              " The symbol: M has been repeated within the same symmetry direction");
    // Replaces the repeated M by a different plane letter, which moves the fault from a repeated
    // symbol to two planes in one direction.
    d(3, 4) = 'A';
    Check_HM_Symbol(d);
    EXPECT_EQ(Symmetry_Error_Text,
              " There is more than one plane within the same symmetry direction");
    // A zero character does not count as a blank, so the table is still refused. Just the flag is
    // tested here, not the text.
    d(3, 4) = '\0';
    Check_HM_Symbol(d);
    EXPECT_TRUE(Symmetry_Error);
}

TEST(FoldTranslations, FoldsIntoTheCellAndSetsTheCode) {
    Translation_List t(3);
    t(1) = Vec3{{-0.25f, 1.5f, 0.0f}};
    t(2) = Vec3{{2.75f, -1.0f, 0.5f}};
    t(3) = Vec3{{-0.5f, 0.0f, 0.0f}};
    int code = -7;
    // Folds the first 2 entries: -0.25 becomes 0.75, 1.5 becomes 0.5, 2.75 becomes 0.75 and -1.0
    // becomes 0. Multiples of 1/4 are exact in float, so the results can be compared without a
    // tolerance. A second argument of 0 gives code 2, and 1 gives code 1.
    Fold_Translations(2, 0, t, &code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(t(1), (Vec3{{0.75f, 0.5f, 0.0f}}));
    EXPECT_EQ(t(2), (Vec3{{0.75f, 0.0f, 0.5f}}));
    EXPECT_EQ(t(3)(1), -0.5f);  // beyond N
    // A count of 0 folds nothing but still sets the code.
    Fold_Translations(0, 1, t, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(t(3)(1), -0.5f);
    // The count is limited to the 3 entries of the list, so the third is folded at last, from -0.5
    // to 0.5. The code pointer may be left out.
    Fold_Translations(99, 1, t);  // more than the list holds
    EXPECT_EQ(t(3)(1), 0.5f);
}

TEST(GroupNames, LookedUpByNumber) {
    std::string name = "keep";
    Get_Laue_Class_Name(16, name);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(name, "m3m");
    Get_Laue_Class_Name(1, name);
    EXPECT_EQ(name, "-1");
    Get_Point_Group_Name(41, name);
    EXPECT_EQ(name, "m3m");
    Get_Point_Group_Name(23, name);
    EXPECT_EQ(name, "-3m");
    // 0 and 17 lie just outside the valid range of 1 to 16. A refused number must leave the
    // caller's name as it was.
    for (int bad : {0, 17, -3}) {
        name = "keep";
        Get_Laue_Class_Name(bad, name);
        EXPECT_TRUE(Symmetry_Error);
        EXPECT_EQ(Symmetry_Error_Text, " Laue Number Incorrect");
        EXPECT_EQ(name, "keep");
    }
    // The name still holds "keep" from the loop above, which the last check here relies on; 42 is
    // one past the last point group, 41.
    for (int bad : {0, 42}) {
        Get_Point_Group_Name(bad, name);
        EXPECT_TRUE(Symmetry_Error);
        EXPECT_EQ(Symmetry_Error_Text, " Point Group Number Incorrect");
        EXPECT_EQ(name, "keep");
    }
}

}  // namespace
}  // namespace quarnel
