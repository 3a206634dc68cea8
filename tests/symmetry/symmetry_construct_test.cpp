#include "symmetry/symmetry_construct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hall_group_check.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/strings_core.h"
#include "support/shifted_origin.h"
#include "symmetry/symmetry_hallderive.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"
#include "tables/wyckoff_table.h"

namespace quarnel {
namespace {

using hall_test::Group;
using tables_test::Op;

// Every operator of the record, translations modulo whole cells; nullopt when one is no
// multiple of 1/24.
std::optional<std::vector<Op>> Operators_Of(const SpaceGroup_Record& g) {
    std::vector<Op> ops;
    for (int k = 1; k <= g.Multiplicity; ++k) {
        std::optional<Op> op =
            hall_test::From_Matrix(g.Operators(k).Rotation, g.Operators(k).Translation);
        if (!op) return std::nullopt;
        ops.push_back(*op);
    }
    return ops;
}

Group Group_Of(const SpaceGroup_Record& g) {
    const std::optional<std::vector<Op>> ops = Operators_Of(g);
    return ops ? Group(ops->begin(), ops->end()) : Group();
}

// Closure, identity and inverses of a finite set of operators modulo whole cells.
bool Satisfies_Group_Axioms(const Group& g) {
    if (!g.contains(hall_test::Identity())) return false;
    for (const Op& a : g) {
        bool has_inverse = false;
        for (const Op& b : g) {
            if (!g.contains(tables_test::Product(a, b))) return false;
            has_inverse = has_inverse || tables_test::Product(a, b) == hall_test::Identity();
        }
        if (!has_inverse) return false;
    }
    return true;
}

// Whether a Hall symbol names a centrosymmetric group: a leading minus sign, or a matrix
// symbol -1 with or without translations.
bool Hall_Is_Centric(std::string_view hall) {
    if (!hall.empty() && hall[0] == '-') return true;
    std::istringstream words{std::string(hall.substr(0, hall.find('(')))};
    std::string w;
    while (words >> w)
        if (w.rfind("-1", 0) == 0) return true;
    return false;
}

// The symbol without its blanks (C m c e:1 as Cmce:1), as many programs write it.
std::string Compact_Symbol(std::string_view symbol) {
    std::string compact;
    for (char c : symbol)
        if (c != ' ') compact += c;
    return compact;
}

SpaceGroup_Record Build(std::string_view text, std::optional<std::string_view> mode = {}) {
    SpaceGroup_Record g;
    Set_SpaceGroup(text, g, nullptr, std::nullopt, mode);
    return g;
}

// The first table row with the row's Hall symbol, where the table holds the same group again.
int First_Row_Of_Hall(int row) {
    for (int r = 1; r <= row; ++r)
        if (SpaceGroup_Table(r).Hall_Symbol == SpaceGroup_Table(row).Hall_Symbol) return r;
    return row;
}

// The first table row of a group number: its default setting.
int Find_Number_Row(int number) {
    for (int r = 1; r <= SpaceGroup_Table_Rows; ++r)
        if (SpaceGroup_Table(r).Group_Number == number) return r;
    return 0;
}

bool Has_Origin_Shift(std::string_view hall) {
    return hall.find('(') != std::string_view::npos;
}

// The group of every table row, built from its Hall symbol.
const std::vector<Group>& Table_Groups() {
    static const std::vector<Group> groups = [] {
        std::vector<Group> list;
        for (int row = 1; row <= SpaceGroup_Table_Rows; ++row)
            list.push_back(Group_Of(Build(SpaceGroup_Table(row).Hall_Symbol, "HAL")));
        return list;
    }();
    return groups;
}

// The first table row whose Hall-symbol group is the given group; 0 for none.
int First_Row_Of_Group(const Group& g) {
    const std::vector<Group>& groups = Table_Groups();
    for (std::size_t r = 0; r < groups.size(); ++r)
        if (groups[r] == g) return static_cast<int>(r) + 1;
    return 0;
}

// Rows whose group the Hall-symbol derivation cannot find by its text: settings on rhombohedral
// axes (their diagonal two-folds need more than four matrix symbols or the prime axis twice),
// tabulated symbols with an origin shift, which the derivation never writes, and two
// origin-choice-1 settings whose tabulated inversion translation is a centring vector.
bool Derivation_Misses(int row) {
    const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
    return Has_Origin_Shift(e.Hall_Symbol) || e.Hall_Symbol.rfind("P 3* ", 0) == 0 ||
           e.Hall_Symbol.rfind("-P 3* ", 0) == 0 || e.Hall_Symbol == "B 2ab 2c -1ac" ||
           e.Hall_Symbol == "C 2bc 2n -1ab";
}

// The general positions and centring translations of the standard settings, read from the
// published lists beside the tests: every operator of each number, in the published order of
// the general position repeated for each centring translation.
std::map<int, std::vector<Op>> Read_Standard_Lists() {
    std::map<int, std::vector<Op>> lists;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/general_positions.txt");
    std::string line, item;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string number, centring, positions;
        std::getline(fields, number, '|');
        std::getline(fields, centring, '|');
        std::getline(fields, positions, '|');
        std::vector<Op> translations, ops;
        for (std::istringstream c(centring); std::getline(c, item, ';');)
            translations.push_back(*tables_test::Parse_Triplet(
                "x+" + item.substr(0, item.find(',')) + ",y+" +
                item.substr(item.find(',') + 1, item.rfind(',') - item.find(',') - 1) + ",z+" +
                item.substr(item.rfind(',') + 1)));
        for (std::istringstream c(positions); std::getline(c, item, ';');)
            ops.push_back(*tables_test::Parse_Triplet(item));
        std::vector<Op>& list = lists[std::stoi(number)];
        for (const Op& t : translations)
            for (const Op& op : ops) list.push_back(tables_test::Product(t, op));
    }
    return lists;
}

// The same as the whole group of each number.
std::map<int, Group> Read_Standard_Groups() {
    std::map<int, Group> groups;
    for (const auto& [number, list] : Read_Standard_Lists())
        groups[number] = Group(list.begin(), list.end());
    return groups;
}

// The group read back from its operator texts: the texts must carry the operators exactly.
Group Group_Of_Texts(const SpaceGroup_Record& g) {
    Group ops;
    for (int k = 1; k <= g.Multiplicity; ++k) {
        std::optional<Op> op = tables_test::Parse_Triplet(g.Operator_Texts(k));
        if (op) ops.insert(*op);
    }
    return ops;
}

Array<std::string, 1> Texts(std::initializer_list<const char*> list) {
    Array<std::string, 1> texts(static_cast<int>(list.size()));
    int k = 0;
    for (const char* t : list) texts(++k) = t;
    return texts;
}

SpaceGroup_Record Build_From(std::string_view mode, const Array<std::string, 1>& texts,
                             std::string_view symbol = "") {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g, &texts, texts.size(), mode);
    return g;
}

class Table_Rows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Load_SpaceGroup_Table(); }
};

TEST_F(Table_Rows, SymbolHallSymbolAndNumberGiveTheSameGroup) {
    std::vector<std::string> problems;
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
        const SpaceGroup_Record by_hm = Build(e.HM_Symbol);
        const bool hm_failed = Symmetry_Error;
        const SpaceGroup_Record by_hall = Build(e.Hall_Symbol, "HAL");
        const bool hall_failed = Symmetry_Error;
        if (hm_failed || hall_failed) {
            problems.push_back(e.HM_Symbol + ": " + Symmetry_Error_Text);
            continue;
        }
        const Group g = Group_Of(by_hall);
        if (g.empty() || Group_Of(by_hm) != g)
            problems.push_back(e.HM_Symbol + ": symbol and Hall symbol differ");
        if (row == Find_Number_Row(e.Group_Number) &&
            Group_Of(Build(std::to_string(e.Group_Number))) != g)
            problems.push_back(e.HM_Symbol + ": number differs");
        for (const SpaceGroup_Record* r : {&by_hm, &by_hall}) {
            if (static_cast<int>(Group_Of(*r).size()) != r->Multiplicity)
                problems.push_back(e.HM_Symbol + ": repeated operators");
            if (Group_Of_Texts(*r) != g) problems.push_back(e.HM_Symbol + ": operator texts");
            if (r->Number != e.Group_Number || r->Num_Reduced_Ops < 1)
                problems.push_back(e.HM_Symbol + ": number or reduced operators");
        }
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The table's symbol with every blank left out, and with the screw part of every axis written
// as a subscript (P 42/N M C -> P4_2/NMC); the second is empty for a symbol without screw axes.
std::pair<std::string, std::string> Compact_Spellings(std::string_view spaced) {
    std::string plain, subscript;
    bool screws = false;
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        const char c = spaced[i];
        if (c == ' ') continue;
        plain += c;
        subscript += c;
        const bool part_start = i > 0 && spaced[i - 1] == ' ';
        if (part_start && std::isdigit(static_cast<unsigned char>(c)) && i + 1 < spaced.size() &&
            std::isdigit(static_cast<unsigned char>(spaced[i + 1]))) {
            subscript += '_';
            screws = true;
        }
    }
    return {plain, screws ? subscript : std::string()};
}

TEST_F(Table_Rows, SymbolsWrittenWithoutBlanksBuildTheGroupOfTheSpacedSymbol) {
    std::vector<std::string> problems;
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
        const auto [plain, subscript] = Compact_Spellings(e.HM_Symbol);
        for (const std::optional<std::string_view> mode :
             {std::optional<std::string_view>(), std::optional<std::string_view>("HMS")}) {
            const SpaceGroup_Record spaced = Build(e.HM_Symbol, mode);
            const Group g = Group_Of(spaced);
            for (const std::string& text : {plain, subscript, Lower_Case(plain)}) {
                if (text.empty()) continue;
                const SpaceGroup_Record r = Build(text, mode);
                if (Symmetry_Error)
                    problems.push_back(text + ": " + Symmetry_Error_Text);
                else if (r.Number != e.Group_Number || r.HM_Symbol != spaced.HM_Symbol ||
                         r.Multiplicity != spaced.Multiplicity || Group_Of(r) != g)
                    problems.push_back(text + ": not the group of " + e.HM_Symbol);
            }
        }
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(Table_Rows, EveryGroupSatisfiesTheGroupAxiomsAndItsCounts) {
    std::vector<std::string> problems;
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
        const SpaceGroup_Record g = Build(e.Hall_Symbol, "HAL");
        const Group ops = Group_Of(g);
        if (!Satisfies_Group_Axioms(ops)) problems.push_back(e.HM_Symbol + ": no group");
        // Point-group order from the group's class in the table, lattice points by letter.
        const int order = hall_test::Point_Group_Order(Point_Group_Names(e.Point_Group_Number));
        const int points =
            static_cast<int>(hall_test::Centring_24(e.Hall_Symbol[e.Hall_Symbol[0] == '-']).size());
        if (g.Multiplicity != order * points || g.Num_Lattice_Points != points)
            problems.push_back(e.HM_Symbol + ": order " + std::to_string(g.Multiplicity));
        const bool centric = Hall_Is_Centric(e.Hall_Symbol);
        // The centre is at the origin exactly when the group holds -x,-y,-z itself.
        const bool at_origin = ops.count(tables_test::Parse_Triplet("-x,-y,-z").value()) == 1;
        if ((g.Centring != 1) != centric || hall_test::Has_Inversion(ops) != centric ||
            (g.Centring == 2) != at_origin)
            problems.push_back(e.HM_Symbol + ": centrosymmetry");
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(Table_Rows, StandardSettingsHoldThePublishedGeneralPositions) {
    const std::map<int, Group> standard = Read_Standard_Groups();
    ASSERT_EQ(standard.size(), 230u);
    std::vector<std::string> problems;
    for (const auto& [number, group] : standard) {
        int row = Find_Number_Row(number);
        while (SpaceGroup_Table(row).HM_Symbol.find(':') != std::string::npos) ++row;
        if (Group_Of(Build(SpaceGroup_Table(row).HM_Symbol)) != group)
            problems.push_back(SpaceGroup_Table(row).HM_Symbol);
        // The International Tables generators describe the same setting.
        if (Group_Of(Build(std::to_string(number), "ITC")) != group)
            problems.push_back(std::to_string(number) + " from its generators");
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A coordinate triplet of the operator, the translation as a fraction in lowest terms.
std::string Triplet_Text(const Op& op) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        std::string c;
        for (int j = 0; j < 3; ++j) {
            if (op(i, j) == 0) continue;
            if (op(i, j) < 0 || !c.empty()) c += op(i, j) < 0 ? "-" : "+";
            if (std::abs(op(i, j)) != 1) c += std::to_string(std::abs(op(i, j)));
            c += static_cast<char>('x' + j);
        }
        const int t = op.t[static_cast<std::size_t>(i)];
        if (t != 0) {
            const int d = std::gcd(t, 24);
            c += "+" + std::to_string(t / d) + "/" + std::to_string(24 / d);
        }
        text += (i > 0 ? "," : "") + c;
    }
    return text;
}

// A structure file lists every operator of its group, centring copies included, in any order:
// the generated group is the group of its number and is identified as a table row of that
// group, whatever the order.
TEST_F(Table_Rows, CompleteOperatorListsOfEveryGroupAreGeneratedInAnyOrder) {
    const std::map<int, std::vector<Op>> standard = Read_Standard_Lists();
    ASSERT_EQ(standard.size(), 230u);
    std::mt19937 random(230);
    std::vector<std::string> problems;
    for (const auto& [number, list] : standard) {
        const Group group(list.begin(), list.end());
        const SpaceGroup_Record reference = Build(std::to_string(number), "ITC");
        ASSERT_FALSE(Symmetry_Error) << number << Symmetry_Error_Text;
        ASSERT_EQ(Group_Of(reference), group) << number;
        std::vector<std::string> texts;
        for (const Op& op : list) texts.push_back(Triplet_Text(op));
        for (int order = 0; order < 4; ++order) {
            if (order > 0) std::shuffle(texts.begin(), texts.end(), random);
            Array<std::string, 1> gen(static_cast<int>(texts.size()));
            for (int k = 1; k <= gen.size(); ++k) gen(k) = texts[static_cast<std::size_t>(k - 1)];
            const SpaceGroup_Record g = Build_From("GEN", gen);
            const std::string name = std::to_string(number) + " order " + std::to_string(order);
            if (Symmetry_Error) {
                problems.push_back(name + ":" + Symmetry_Error_Text);
                continue;
            }
            if (Group_Of(g) != group || g.Multiplicity != reference.Multiplicity ||
                (g.Centring == 1) != (reference.Centring == 1) ||
                g.Num_Lattice_Points != reference.Num_Lattice_Points)
                problems.push_back(name + ": another group");
            // Identified as a table row of this very group, whatever the order.
            const int row = First_Row_Of_Group(group);
            const std::string hall(Trimmed(g.Hall_Symbol));
            if (row == 0 || g.Number != number || Trimmed(g.HM_Symbol) == "Unknown" ||
                Table_Groups()[static_cast<std::size_t>(row - 1)] != Group_Of(Build(hall, "HAL")))
                problems.push_back(name + ": identified as " + std::to_string(g.Number) + " " +
                                   g.HM_Symbol + " " + hall);
        }
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A group given by its reduced operators, its inversion and its centring translations is
// generated again and identified by its Hall symbol as the first table row of that symbol.
TEST_F(Table_Rows, GeneratedGroupsAreIdentifiedInTheTable) {
    std::vector<std::string> problems;
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
        const SpaceGroup_Record g = Build(e.Hall_Symbol, "HAL");
        std::vector<std::string> gen;
        for (int k = 1; k <= g.Num_Reduced_Ops; ++k) gen.push_back(g.Operator_Texts(k));
        const int per_point = g.Multiplicity / g.Num_Lattice_Points;
        if (g.Centring != 1) gen.push_back(g.Operator_Texts(g.Num_Reduced_Ops + 1));
        for (int L = 2; L <= g.Num_Lattice_Points; ++L)
            gen.push_back(g.Operator_Texts(per_point * (L - 1) + 1));
        Array<std::string, 1> texts(static_cast<int>(gen.size()));
        for (int k = 1; k <= texts.size(); ++k) texts(k) = gen[k - 1];
        const SpaceGroup_Record h = Build_From("GEN", texts);
        if (Symmetry_Error || Group_Of(h) != Group_Of(g)) {
            problems.push_back(e.HM_Symbol + ": not generated again");
            continue;
        }
        const int first = First_Row_Of_Hall(row);
        if (Derivation_Misses(row)) {
            // Found by its operators instead: the first row of the same group.
            const int same = First_Row_Of_Group(Group_Of(g));
            const std::string& hall = SpaceGroup_Table(same).Hall_Symbol;
            if (same == 0 || h.Number != e.Group_Number ||
                !Same_Text(Upper_Case(h.HM_Symbol), SpaceGroup_Table(same).HM_Symbol) ||
                h.Hall_Symbol.substr(h.Hall_Symbol.find_first_not_of(' ')) != hall)
                problems.push_back(e.HM_Symbol + ": identified by its operators as " + h.HM_Symbol +
                                   " " + h.Hall_Symbol);
        } else if (h.Number != e.Group_Number ||
                   !Same_Text(Upper_Case(h.HM_Symbol), SpaceGroup_Table(first).HM_Symbol) ||
                   h.Hall_Symbol != (e.Hall_Symbol[0] == '-' ? "" : " ") + e.Hall_Symbol) {
            problems.push_back(e.HM_Symbol + ": identified as " + h.HM_Symbol + " " +
                               h.Hall_Symbol);
        }
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// ---------------------------------------------------------------------------------------------
// Routes and fields.

TEST(Set_SpaceGroup, NumberWithoutModeTakesTheFirstSettingThroughItsHallSymbol) {
    const SpaceGroup_Record g = Build("14");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 14);
    EXPECT_EQ(g.HM_Symbol, "P 1 21/c 1");
    EXPECT_EQ(g.Hall_Symbol, "-P 2ybc");
    EXPECT_EQ(g.Setting_Choice, "b1");
    EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol");
    EXPECT_EQ(g.Multiplicity, 4);
    EXPECT_EQ(g.Centring, 2);
    EXPECT_EQ(g.Centre_Text, "Centric (-1 at origin)");
    EXPECT_EQ(g.Wyckoff_Info.Num_Sites, 0);  // no Wyckoff row is spelled P 1 21/C 1
}

TEST(Set_SpaceGroup, HermannMauguinSymbolFillsTheRecord) {
    const SpaceGroup_Record g = Build("P 21/c");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 14);
    EXPECT_EQ(g.HM_Symbol, "P 21/c");
    EXPECT_EQ(g.Setting_Type, "IT (Generated from Hermann-Mauguin symbol)");
    EXPECT_EQ(g.Num_Generators, 1);
    EXPECT_EQ(g.Crystal_System, "Monoclinic");
    EXPECT_EQ(g.Laue_Class, "2/m");
    EXPECT_EQ(g.Point_Group, "2/m");
    EXPECT_EQ(g.Lattice_Type, "P");
    EXPECT_EQ(g.Lattice_Symbol, "mP");
    EXPECT_EQ(g.Bravais_Lattice, "  P: { 000 }");
    EXPECT_EQ(g.Num_Reduced_Ops, 2);
    EXPECT_FALSE(g.Hexagonal);
    // Box of the table row, in twenty-fourths: 0..24, 0..6, 0..24.
    EXPECT_FLOAT_EQ(g.Asym_Unit(2, 2), 0.25f);
    EXPECT_FLOAT_EQ(g.Asym_Unit(1, 2), 1.0f);
    // x,y,z; then the 2-fold screw, the inversion and the glide by the order of completion.
    const std::vector<std::string> texts = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z",
                                            "x,-y+1/2,z+1/2"};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(g.Operator_Texts(k), texts[k - 1]);
    // Special positions a to d: each inversion centre and its image under the screw axis.
    ASSERT_EQ(g.Wyckoff_Info.Num_Sites, 4);
    const Wyckoff_Site_Record& a = g.Wyckoff_Info.Sites(1);
    EXPECT_EQ(a.Multiplicity, 2);
    ASSERT_EQ(a.Num_Points, 2);
    EXPECT_EQ(a.Point_Texts(1), "0,0,0");
    EXPECT_EQ(a.Point_Texts(2), "0,1/2,1/2");
    EXPECT_EQ(g.Wyckoff_Info.Sites(4).Point_Texts(2), "1/2,1/2,0");
}

// A group built again, after others, is the same record byte for byte; texts written for a
// group are not taken again once the table row or the general tolerance they came from changed.
TEST(Set_SpaceGroup, RepeatedBuildsFollowTheTableAndTheTolerance) {
    const SpaceGroup_Record first = Build("F d -3 m:1");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    Build("P 21/c");
    Build("P 63/m m c");
    const SpaceGroup_Record again = Build("F d -3 m:1");
    EXPECT_EQ(Encode_SpaceGroup_Block(again), Encode_SpaceGroup_Block(first));
    for (int s = 1; s <= first.Wyckoff_Info.Num_Sites; ++s)
        EXPECT_EQ(again.Wyckoff_Info.Sites(s).Multiplicity,
                  first.Wyckoff_Info.Sites(s).Multiplicity);

    // A row of the Wyckoff table edited by a program gives the edited positions: here the
    // general position, whose points are the images of x,y,z by the operators of one lattice
    // point, each written as a position.
    const int row = Find_Wyckoff_Row(Upper_Case(first.HM_Symbol));
    ASSERT_GT(row, 0);
    struct Guard {
        ~Guard() {
            Reset_Math_Tolerance();
            Load_Wyckoff_Table();
        }
    } guard;
    Wyckoff_Table(row).Representatives(2) = "x,y,z";
    // Under a coarse tolerance 1/4 is written 1/3: the texts are those the writers give now.
    for (const float tolerance : {1.0e-5f, 0.2f}) {
        Set_Math_Tolerance(tolerance);
        const SpaceGroup_Record g = Build("F d -3 m:1");
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        int changed = 0;
        std::set<std::string> general;
        for (int i = 1; i <= g.Multiplicity; ++i) {
            const Sym_Operator_Record& op = g.Operators(i);
            std::string text;
            Format_Operator_Text(op.Rotation, op.Translation, text);
            EXPECT_EQ(g.Operator_Texts(i), text);
            changed += text != first.Operator_Texts(i);
            if (i <= g.Multiplicity / g.Num_Lattice_Points) {
                Mat3 m;
                for (int k = 0; k < 9; ++k) m.m[k] = static_cast<float>(op.Rotation.m[k]);
                Format_Position_Text(m, Reduce_To_Unit_Cell(op.Translation), text);
                general.insert(text);
            }
        }
        EXPECT_EQ(changed > 0, tolerance > 0.1f);
        const Wyckoff_Site_Record& site = g.Wyckoff_Info.Sites(2);
        EXPECT_EQ(site.Multiplicity, 192);
        ASSERT_EQ(site.Num_Points, 48);
        std::set<std::string> points;
        for (int p = 1; p <= site.Num_Points; ++p) points.insert(site.Point_Texts(p));
        EXPECT_EQ(points, general);
        EXPECT_NE(first.Wyckoff_Info.Sites(2).Point_Texts(1), "x,y,z");
    }
}

// The orbits of groups with translations in thirds and sixths are compared by the codes of
// their translations under fine tolerances and by their texts under coarser ones, where the
// fraction texts are still the same: both give the same positions.
TEST(Set_SpaceGroup, WyckoffPositionsAgreeWhetherComparedByCodesOrByTexts) {
    struct Guard {
        ~Guard() { Reset_Math_Tolerance(); }
    } guard;
    Load_SpaceGroup_Table();
    int compared = 0;
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const std::string hm = SpaceGroup_Table(row).HM_Symbol;
        Set_Math_Tolerance(1.0e-5f);
        const SpaceGroup_Record by_codes = Build(hm);
        if (!by_codes.Hexagonal && by_codes.Lattice_Type != "R") continue;
        // Above 1/1000 no code stands for a text; below 1/552 fractions of denominators up
        // to 24 are told apart as under the fine tolerance.
        Set_Math_Tolerance(1.5e-3f);
        const SpaceGroup_Record by_texts = Build(hm);
        ASSERT_EQ(by_texts.Wyckoff_Info.Num_Sites, by_codes.Wyckoff_Info.Num_Sites) << hm;
        for (int s = 1; s <= by_codes.Wyckoff_Info.Num_Sites; ++s) {
            const Wyckoff_Site_Record& a = by_codes.Wyckoff_Info.Sites(s);
            const Wyckoff_Site_Record& b = by_texts.Wyckoff_Info.Sites(s);
            ASSERT_EQ(a.Num_Points, b.Num_Points) << hm << " site " << s;
            for (int p = 1; p <= a.Num_Points; ++p)
                EXPECT_EQ(a.Point_Texts(p), b.Point_Texts(p)) << hm << " site " << s;
            ++compared;
        }
    }
    EXPECT_GT(compared, 200);
}

TEST(Set_SpaceGroup, SettingsTheSymbolReaderCannotBuildGoThroughTheHallSymbol) {
    for (const char* symbol : {"C 4 2 21", "P n m 21", "B a m b", "F -4 d 2"}) {
        const SpaceGroup_Record g = Build(symbol);
        ASSERT_FALSE(Symmetry_Error) << symbol << Symmetry_Error_Text;
        EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol") << symbol;
    }
    EXPECT_EQ(Build("C 4 2 21").Hall_Symbol, "C 4b 2");
    // Force_Hall sends any tabulated symbol the same way.
    SpaceGroup_Record g;
    Set_SpaceGroup("P 21/c", g, nullptr, std::nullopt, std::nullopt, "");
    EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol");
}

TEST(Set_SpaceGroup, OriginChoiceSuffix) {
    SpaceGroup_Record g = Build("P 4/n m m:1", "HMS");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 129);
    EXPECT_EQ(g.Setting_Choice, "1");
    EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol");
    EXPECT_EQ(g.Hall_Symbol, "P 4ab 2ab -1ab");
    EXPECT_EQ(g.Centring, 0);

    // An unknown suffix: the symbol before it is read, centre at the origin.
    g = Build("P 4/n m m:3", "HMS");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 0);
    EXPECT_EQ(g.HM_Symbol, "P 4/n m m:3");
    EXPECT_EQ(g.Setting_Type, "IT (Generated from Hermann-Mauguin symbol)");
    EXPECT_EQ(g.Num_Generators, 0);
    EXPECT_EQ(g.Centring, 2);
    EXPECT_EQ(g.Multiplicity, 16);
    EXPECT_EQ(g.Laue_Class, "4/mmm");
    EXPECT_EQ(g.Point_Group, "4/mmm");
    EXPECT_EQ(Group_Of(g), Group_Of(Build("-P 4a 2a", "HAL")));
}

// Setting suffixes as other programs write them, with or without a blank before the colon and
// in either case: each names the setting whose Hall symbol gives the same operators.
TEST(Set_SpaceGroup, SettingSuffixesOfOtherPrograms) {
    struct Case {
        const char* symbol;
        const char* hall;
        int number;
    };
    const Case cases[] = {
        {"R -3 c:H", "-R 3 2\"c", 167},
        {"R -3 c :H", "-R 3 2\"c", 167},
        {"r -3 c :h", "-R 3 2\"c", 167},
        {"R -3 c:R", "-P 3* 2n", 167},
        {"R -3 c :R", "-P 3* 2n", 167},
        {"R 3 m:R", "P 3* -2", 160},
        {"R 3 m :H", "R 3 -2\"", 160},
        {"F d -3 m:2", "-F 4vw 2vw 3", 227},
        {"F d -3 m :2", "-F 4vw 2vw 3", 227},
        {"F d -3 m:1", "F 4d 2 3 -1d", 227},
        {"F d -3 m :1", "F 4d 2 3 -1d", 227},
        {"P n n n :1", "P 2 2 -1n", 48},
        {"P n n n:2", "-P 2ab 2bc", 48},
        {"P 42/n b c :1", "P 4n 2c -1n", 133},
        {"I 41/a m d : 2", "-I 4bd 2", 141},
        // The letters of the axes in lower case, as files write them too: a comparison that
        // heeds case would take :r and :h for no setting, or for the other one.
        {"R -3 c:r", "-P 3* 2n", 167},
        {"r -3 c :r", "-P 3* 2n", 167},
        {"R 3 m :r", "P 3* -2", 160},
        {"R 3 m:h", "R 3 -2\"", 160},
        {"R-3c:r", "-P 3* 2n", 167},
        {"r-3c:h", "-R 3 2\"c", 167},
        {"R 3 2 :r", "P 3* 2", 155},
        {"r 3 2:h", "R 3 2\"", 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        for (const std::optional<std::string_view> mode :
             {std::optional<std::string_view>(), std::optional<std::string_view>("HMS")}) {
            const SpaceGroup_Record g = Build(c.symbol, mode);
            ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
            EXPECT_EQ(g.Number, c.number);
            const SpaceGroup_Record reference = Build(c.hall, "HAL");
            ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
            EXPECT_EQ(g.Multiplicity, reference.Multiplicity);
            EXPECT_EQ(Group_Of(g), Group_Of(reference));
            EXPECT_TRUE(Satisfies_Group_Axioms(Group_Of(g)));
        }
    }
    // A suffix that names no setting of the group is refused, not read as another setting.
    for (const char* symbol : {"P 21/c:H", "P 21/c :2", "R -3 c:X"}) {
        const SpaceGroup_Record g = Build(symbol);
        EXPECT_TRUE(Symmetry_Error) << symbol;
        EXPECT_EQ(g.Multiplicity, 0) << symbol;
        EXPECT_EQ(Symmetry_Error_Text, " The setting after the colon of " + Upper_Case(symbol) +
                                           " is not one of the tabulated settings of the group");
    }
}

// Symbols as other programs and files write them. The numbers and orders of the groups are
// those of International Tables (the order counts the centring translations).
TEST(Set_SpaceGroup, SymbolsWrittenWithoutBlanks) {
    struct Case {
        const char* symbol;
        int number, order;
        const char* spaced;  // the table's symbol, as the record keeps it
    };
    const Case cases[] = {
        {"Fm-3m", 225, 192, "F m -3 m"},
        {"P21/c", 14, 4, "P 21/c"},
        {"P2_1/c", 14, 4, "P 21/c"},
        {"P4_2/mnm", 136, 16, "P 42/m n m"},
        {"P42/mnm", 136, 16, "P 42/m n m"},
        {"R-3c:H", 167, 36, "R -3 c"},
        {"R-3c:R", 167, 12, "R -3 c:r"},
        {"R-3c", 167, 36, "R -3 c"},
        {"Pnma", 62, 8, "P n m a"},
        {"P6_3/mmc", 194, 24, "P 63/m m c"},
        {"Fd-3m:1", 227, 192, "F d -3 m:1"},
        {"Fd-3m:2", 227, 192, "F d -3 m"},
        {"C2/c", 15, 8, "C 2/c"},
        {"I41/amd", 141, 32, "I 41/a m d"},
        {"Ia-3d", 230, 96, "I a -3 d"},
        {"P-1", 2, 2, "P -1"},
        {"P121/c1", 14, 4, "P 1 21/c 1"},
        {"Fm -3m", 225, 192, "F m -3 m"},
        {" pnma ", 62, 8, "P n m a"},
        {"P422", 89, 8, "P 4 2 2"},
        {"P4222", 93, 8, "P 42 2 2"},
        {"P4_222", 93, 8, "P 42 2 2"},
        {"P  21/c", 14, 4, "P 21/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const SpaceGroup_Record g = Build(c.symbol);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        EXPECT_EQ(g.Number, c.number);
        EXPECT_EQ(g.Multiplicity, c.order);
        EXPECT_EQ(Trimmed(g.HM_Symbol), c.spaced);
        EXPECT_TRUE(Satisfies_Group_Axioms(Group_Of(g)));
        EXPECT_EQ(Group_Of(g), Group_Of(Build(c.spaced)));
        // The tabulated generators are those of the settings without a suffix.
        if (std::string_view(c.symbol).find(':') == std::string_view::npos) {
            EXPECT_EQ(Group_Of(Build(c.symbol, "ITC")), Group_Of(Build(c.spaced, "ITC")));
        }
    }
    // The table's Hall symbols keep their reading where they also write a symbol: P -4 2c.
    EXPECT_EQ(Build("P -4 2c").Hall_Symbol, "P -4 2c");
    // A written blank must fall between two parts, and a subscript must join two digits of one
    // axis: P4_22 writes P 42 2, which the table does not hold, and is not read as P 4 2 2.
    for (const char* symbol : {"P4_22", "P 21 /c", "P_21/c", "Pnmaa", "Fm-3m:1", "Pmm"}) {
        const SpaceGroup_Record g = Build(symbol);
        EXPECT_TRUE(Symmetry_Error) << symbol;
        EXPECT_EQ(g.Multiplicity, 0) << symbol;
    }
}

TEST(Set_SpaceGroup, CentreOffTheOriginCompletesWithTheInversionThroughIt) {
    for (const std::optional<std::string_view> mode :
         {std::optional<std::string_view>("HMS"), std::optional<std::string_view>()}) {
        const SpaceGroup_Record g = Build("F d -3 m:1", mode);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        EXPECT_EQ(g.HM_Symbol, "F d -3 m:1");
        EXPECT_EQ(g.Multiplicity, 192);
        EXPECT_EQ(g.Num_Reduced_Ops, 24);
        EXPECT_EQ(g.Num_Lattice_Points, 4);
        EXPECT_EQ(g.Centring, 0);
        for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(g.Centre_Position(i), 0.125f);
        EXPECT_EQ(g.Centre_Text, "Centric (-1 not at origin)  Gen(-1):-x+1/4,-y+1/4,-z+1/4");
        EXPECT_EQ(g.Num_Generators, 3);
        // Site a of the diamond structure: the origin and its image through the centre.
        ASSERT_GE(g.Wyckoff_Info.Num_Sites, 1);
        const Wyckoff_Site_Record& a = g.Wyckoff_Info.Sites(1);
        EXPECT_EQ(a.Multiplicity, 8);
        ASSERT_EQ(a.Num_Points, 2);
        EXPECT_EQ(a.Point_Texts(2), "1/4,1/4,1/4");
    }
}

TEST(Set_SpaceGroup, RhombohedralGroupOnHexagonalAxes) {
    const SpaceGroup_Record g = Build("R -3 m");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Num_Lattice_Points, 3);
    EXPECT_EQ(g.Bravais_Lattice, "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+");
    EXPECT_TRUE(g.Hexagonal);
    EXPECT_TRUE(Last_Group_Hexagonal);
    EXPECT_EQ(g.Multiplicity, 36);
    EXPECT_EQ(g.Crystal_System, "Trigonal");
    Build("P 21/c");
    EXPECT_FALSE(Last_Group_Hexagonal);
}

TEST(Set_SpaceGroup, HallSymbolWithoutModeInEitherCase) {
    const SpaceGroup_Record g = Build("-p 2YBC");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 14);
    EXPECT_EQ(g.Hall_Symbol, "-P 2ybc");
    EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol");
    // A symbol the table does not hold is kept as read.
    const SpaceGroup_Record h = Build("P 2yb 3", "HAL");
    EXPECT_TRUE(Symmetry_Error || h.Number == 0);
    EXPECT_EQ(Build("p 2 2 -1AB").Number, 50);
    const SpaceGroup_Record k = Build("p 2 2 -1a");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(k.Hall_Symbol, "P 2 2 -1A");
    EXPECT_EQ(k.Centring, 0);
    EXPECT_FLOAT_EQ(k.Centre_Position(1), 0.25f);
    EXPECT_EQ(k.Number, 0);
    EXPECT_EQ(k.Multiplicity, 8);
    EXPECT_EQ(k.Point_Group, "mmm");
}

TEST(Set_SpaceGroup, ItcRouteByNumberAndBySymbol) {
    SpaceGroup_Record g = Build("62", "ITC");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 62);
    EXPECT_EQ(g.Setting_Type, "Generated from explicit IT generators");
    EXPECT_EQ(Group_Of(g), Group_Of(Build("P n m a")));
    // Origin choice 2 is the setting of the generators, and the record names it.
    g = Build("227", "itc");
    EXPECT_EQ(g.HM_Symbol, "F d -3 m");
    EXPECT_EQ(g.Centring, 2);
    g = Build("P 21/C", "ITC");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 14);
}

TEST(Set_SpaceGroup, GeneratorsAreCompletedAndIdentified) {
    const SpaceGroup_Record g = Build_From("GEN", Texts({"x+1/2,y,z+1/2", "-x,-y,-z"}));
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "B");
    EXPECT_EQ(g.Centring, 2);
    EXPECT_EQ(g.Multiplicity, 4);
    EXPECT_EQ(g.Setting_Type, "Non-Conventional (user-given operators)");
    EXPECT_EQ(g.Hall_Symbol, "-B 1");
    EXPECT_EQ(g.Number, 2);
    EXPECT_EQ(g.HM_Symbol, "B -1");
    EXPECT_EQ(g.Setting_Choice, "");
    EXPECT_EQ(g.Laue_Class, "-1");
    EXPECT_EQ(g.Gen_Hall_Symbol, "-B");

    // Generators without a tabulated Hall symbol: the group is kept and called unknown.
    const SpaceGroup_Record u = Build_From("GEN", Texts({"x+1/3,y,z"}));
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(u.Lattice_Type, "Z");
    EXPECT_EQ(u.Multiplicity, 3);
    EXPECT_EQ(u.HM_Symbol, "Unknown");
    EXPECT_EQ(u.Setting_Choice, "User-");
    EXPECT_EQ(u.Number, 0);
}

TEST(Set_SpaceGroup, FixedOperatorsKeepTheirListAndFindTheirLattice) {
    SpaceGroup_Record g = Build_From("FIX", Texts({"x,y,z", "x+1/2,y+1/2,z"}), " ");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "C");
    EXPECT_EQ(g.Multiplicity, 2);
    EXPECT_EQ(g.Num_Reduced_Ops, 2);
    EXPECT_EQ(g.Num_Generators, 1);
    EXPECT_EQ(g.HM_Symbol, "unknown");
    EXPECT_EQ(g.Hall_Symbol, "unknown");
    EXPECT_EQ(g.Setting_Choice, "Fixed");
    EXPECT_EQ(g.Lattice_Symbol, "aC");
    EXPECT_EQ(g.Centring, 1);

    g = Build_From("FIX",
                   Texts({"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "x+1/2,y+1/2,z", "-x,-y,-z",
                          "-x,-y+1/2,-z+1/2", "-x+1/2,-y,-z+1/2", "-x+1/2,-y+1/2,-z"}));
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "F");
    EXPECT_EQ(g.Num_Lattice_Points, 4);
    EXPECT_EQ(g.Centring, 2);
    EXPECT_EQ(g.Multiplicity, 8);

    g = Build_From("FIX", Texts({"x,y,z", "x+1/3,y,z", "x+2/3,y,z"}));
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "Z");
    EXPECT_EQ(g.Num_Lattice_Points, 3);

    // An inversion off the origin is named in the centre text by its own operator.
    g = Build_From("FIX", Texts({"x,y,z", "-x+1/2,-y,-z"}), "P");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Centring, 0);
    EXPECT_FLOAT_EQ(g.Centre_Position(1), 0.25f);
    EXPECT_EQ(g.Centre_Text, "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y,-z");

    // A lattice letter given in the text is taken as it is.
    g = Build_From("FIX", Texts({"x,y,z", "-x,-y,z"}), "i");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "I");
    EXPECT_EQ(g.Lattice_Symbol, "mI");
}

// ---------------------------------------------------------------------------------------------
// Bad input: the module's error state, the record without operators.

// Origin choice 1 of these groups puts the inversion at the origin plus a centring vector, so
// the centre is at the origin.
TEST(Set_SpaceGroup, CentreAtTheOriginModuloTheCentring) {
    for (const char* symbol : {"B M M B:1", "C C M B:1"}) {
        const SpaceGroup_Record g = Build(symbol);
        ASSERT_FALSE(Symmetry_Error) << symbol << Symmetry_Error_Text;
        EXPECT_EQ(g.Centring, 2) << symbol;
        EXPECT_EQ(g.Centre_Text, "Centric (-1 at origin)") << symbol;
        EXPECT_TRUE(g.Centre_Position == Vec3{}) << symbol;
        bool plain_inversion = false;
        for (int i = 1; i <= g.Multiplicity; ++i)
            plain_inversion = plain_inversion || g.Operator_Texts(i) == "-x,-y,-z";
        EXPECT_TRUE(plain_inversion) << symbol;
    }
}

// A character the reader refuses after a tabulated symbol, in columns beyond those the table
// search looks at: the reader's message stands and nothing of the group of an earlier call, its
// lattice least of all, makes its way into the record.
TEST(Set_SpaceGroup, RefusedSymbolLeavesTheRecordEmpty) {
    for (std::optional<std::string_view> mode :
         {std::optional<std::string_view>("HMS"), std::optional<std::string_view>()}) {
        const SpaceGroup_Record f = Build("F m -3 m");
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        ASSERT_EQ(f.Num_Lattice_Points, 4);
        const SpaceGroup_Record g = Build("P 21/c      @", mode);
        EXPECT_TRUE(Symmetry_Error);
        EXPECT_NE(Symmetry_Error_Text.find('@'), std::string::npos) << Symmetry_Error_Text;
        EXPECT_EQ(g.Number, 0);
        EXPECT_EQ(g.HM_Symbol, "");
        EXPECT_EQ(g.Lattice_Type, "");
        EXPECT_EQ(g.Num_Lattice_Points, 0);
        EXPECT_FALSE(g.Centring_Vectors.allocated());
        EXPECT_EQ(g.Num_Reduced_Ops, 0);
        EXPECT_EQ(g.Multiplicity, 0);
        EXPECT_FALSE(g.Operators.allocated());
        EXPECT_EQ(g.Wyckoff_Info.Num_Sites, 0);
    }
}

TEST(Set_SpaceGroup, BadInputIsReportedThroughTheErrorState) {
    struct Case {
        const char* symbol;
        std::optional<std::string_view> mode;
        std::string_view message;  // empty: any message
    };
    const Case cases[] = {
        {"231", {}, " Number of Space Group out of limits"},
        {"0", {}, " Number of Space Group out of limits"},
        {"2147483662", {}, " Number of Space Group out of limits"},
        // A group's number is an integer: its digits before the point named group 14.
        {"14.5", {}, " The space-group number 14.5 is not an integer"},
        {"14.", {}, " The space-group number 14. is not an integer"},
        {"1.4E1", {}, " The space-group number 1.4E1 is not an integer"},
        {"P 21/c", "XYZ", " Problems in SpaceGroup"},
        {"P 99", "ITC",
         " Problems in SpaceGroup: P 99 => the HM symbol or the number is incorrect"},
        {"P 7/m", "HMS", ""},
        {"", {}, " IBRAVL is Equal Zero"},
        {"Q 2 2", "HAL", " IBRAVL is Equal Zero"},
        {"P  2", "HAL", ""},
        {"P 2 2 2 2 2", "HAL", ""},
        {"P 2 (0 0", "HAL", ""},
        {"P 3 3 3 3", "HAL", ""},
    };
    for (const Case& c : cases) {
        const SpaceGroup_Record g = Build(c.symbol, c.mode);
        EXPECT_TRUE(Symmetry_Error) << c.symbol;
        if (!c.message.empty()) {
            EXPECT_EQ(Symmetry_Error_Text, c.message) << c.symbol;
        }
        EXPECT_EQ(g.Multiplicity, 0) << c.symbol;
        EXPECT_FALSE(g.Operators.allocated()) << c.symbol;
    }
}

// ---------------------------------------------------------------------------------------------
// Groups given by their operators in any origin: the operators are kept as given, whatever the
// denominators of their translations, and a symbol is given only where it builds them.

Array<std::string, 1> Texts_Of(const std::vector<origin_test::Exact_Op>& ops) {
    Array<std::string, 1> texts(static_cast<int>(ops.size()));
    for (int k = 1; k <= texts.size(); ++k)
        texts(k) = origin_test::Text_Of(ops[static_cast<std::size_t>(k - 1)]);
    return texts;
}

TEST(Set_SpaceGroup, OperatorsInAnyOriginAreKeptAsGiven) {
    using origin_test::Exact_Op;
    struct Base {
        const char* name;
        std::vector<Exact_Op> ops;
        int number;
    };
    const std::optional<std::set<Exact_Op>> fd3m = origin_test::Ops_Of(Build("F d -3 m:1"));
    ASSERT_TRUE(fd3m.has_value());
    const Base bases[] = {
        {"P 21/c",
         origin_test::Read_Ops({"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}), 14},
        {"C 2/c",
         origin_test::Read_Ops({"x,y,z", "-x,y,-z+1/2", "-x,-y,-z", "x,-y,z+1/2", "x+1/2,y+1/2,z",
                                "-x+1/2,y+1/2,-z+1/2", "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z+1/2"}),
         15},
        {"F d -3 m:1", std::vector<Exact_Op>(fd3m->begin(), fd3m->end()), 227},
    };
    struct Shift {
        std::array<int, 3> s;  // in 1/240
        const char* what;
    };
    const Shift shifts[] = {{{20, 20, 20}, "1/12"},
                            {{15, 15, 15}, "1/16"},
                            {{24, 24, 24}, "1/10"},
                            {{15, 24, 20}, "1/16, 1/10, 1/12"}};
    for (const Base& b : bases) {
        ASSERT_EQ(b.ops.size(), b.name[0] == 'F' ? 192u : b.name[0] == 'C' ? 8u : 4u);
        for (const Shift& sh : shifts) {
            SCOPED_TRACE(std::string(b.name) + " moved by " + sh.what);
            const std::vector<Exact_Op> moved = origin_test::Shifted(b.ops, sh.s);
            const SpaceGroup_Record g = Build_From("GEN", Texts_Of(moved));
            ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
            EXPECT_TRUE(origin_test::Same_Set(moved, g));
            // The centre of symmetry moves with the origin: the inversion through the record's
            // centre is one of the moved operators.
            EXPECT_EQ(g.Centring, 0);
            Exact_Op inversion;
            for (int i = 0; i < 3; ++i) {
                inversion.w[static_cast<std::size_t>(4 * i)] = -1;
                inversion.t[static_cast<std::size_t>(i)] = origin_test::Into_Cell(
                    std::llround(2.0 * g.Centre_Position(i + 1) * origin_test::Unit));
            }
            EXPECT_NE(std::find(moved.begin(), moved.end(), inversion), moved.end());
            // The table's symbol builds the group of the table's origin, not this one.
            EXPECT_EQ(g.HM_Symbol, "Unknown");
            const bool twelfths = sh.s[0] % 20 == 0 && sh.s[1] % 20 == 0 && sh.s[2] % 20 == 0;
            if (!twelfths) {
                EXPECT_EQ(g.Hall_Symbol, "");
                EXPECT_EQ(g.Number, 0);
            } else if (!Trimmed(g.Hall_Symbol).empty()) {
                EXPECT_EQ(g.Number, b.number);
                const SpaceGroup_Record again = Build(g.Hall_Symbol);
                ASSERT_FALSE(Symmetry_Error) << g.Hall_Symbol << Symmetry_Error_Text;
                EXPECT_TRUE(origin_test::Same_Set(moved, again)) << g.Hall_Symbol;
            }
        }
    }
    // Hall's origin shift in twelfths: t' = t + (I - R) v with v = (1, 1, 1).
    const SpaceGroup_Record p21c = Build_From(
        "GEN", Texts({"x,y,z", "-x+1/6,y+1/2,-z+2/3", "-x+1/6,-y+1/6,-z+1/6", "x,-y+2/3,z+1/2"}));
    EXPECT_EQ(p21c.Hall_Symbol, "-P 2ybc (1 1 1)");
    EXPECT_EQ(p21c.Number, 14);
    EXPECT_EQ(p21c.Setting_Choice, "b1");
}

TEST(Set_SpaceGroup, ExactGroupsOfFinerFractions) {
    // A mirror with a translation of 1/7 along it: its square is a pure translation, and the
    // lattice of sevenths along c follows exactly, not the nearest twelfths.
    const SpaceGroup_Record g = Build_From("GEN", Texts({"-y,x-y,z", "-x,-y,z", "y,x,z+1/7"}));
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "Z");
    EXPECT_EQ(g.Num_Lattice_Points, 7);
    EXPECT_EQ(g.Multiplicity, 12 * 7);
    for (int L = 2; L <= g.Num_Lattice_Points; ++L) {
        const float z = g.Centring_Vectors(L)(3) * 7.0f;
        EXPECT_NEAR(z, std::round(z), 1e-4) << L;
    }
    // Fifths on a screw axis: the reduced operator keeps them.
    const SpaceGroup_Record f = Build_From("GEN", Texts({"-x,y+1/2,-z+1/5"}));
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    ASSERT_EQ(f.Multiplicity, 2);
    EXPECT_NEAR(f.Operators(2).Translation(3), 0.2f, 1e-6);
    EXPECT_EQ(f.Operator_Texts(2), "-x,y+1/2,-z+1/5");
}

TEST(Symbol_Builds_Group, OnlyTheSymbolOfTheSameOperators) {
    const SpaceGroup_Record standard = Build("P 21/c");
    const SpaceGroup_Record moved = Build_From(
        "GEN", Texts({"x,y,z", "-x+1/6,y+1/2,-z+2/3", "-x+1/6,-y+1/6,-z+1/6", "x,-y+2/3,z+1/2"}));
    const SpaceGroup_Record origin_1 = Build("F d -3 m:1");
    struct Case {
        const char* symbol;
        const SpaceGroup_Record* group;
        bool builds;
    };
    const Case cases[] = {
        {"P 21/c", &standard, true},         {"P 1 21/c 1", &standard, true},
        {"-P 2ybc", &standard, true},        {"14", &standard, true},
        {"P 21/c", &moved, false},           {"-P 2ybc (1 1 1)", &moved, true},
        {"F d -3 m", &origin_1, false},      {"F d -3 m:1", &origin_1, true},
        {"P 21/n", &standard, false},        {"", &standard, false},
        {"no such group", &standard, false},
    };
    Make_Centring_Vectors("I");
    Set_Symmetry_Error(" kept");
    for (const Case& c : cases) {
        EXPECT_EQ(Symbol_Builds_Group(c.symbol, *c.group), c.builds) << c.symbol;
        EXPECT_TRUE(Symmetry_Error) << c.symbol;
        EXPECT_EQ(Symmetry_Error_Text, " kept") << c.symbol;
        EXPECT_EQ(Lattice_Letter, "I") << c.symbol;
    }
    Clear_Symmetry_Error();
}

TEST(Set_SpaceGroup, BadOperatorTextsAndGeneratorsAreReported) {
    struct Case {
        const char* mode;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"GEN", {"x,y,2z"}},                              // determinant 2
        {"GEN", {"x,y"}},                                 // two components
        {"GEN", {"x,y,q"}},                               // no coordinate
        {"GEN", {"x+y,y,z"}},                             // a shear: no finite group
        {"GEN", {"-y,x-y,z", "-x,-y,z", "y,x,z+1/480"}},  // a lattice of 240 points
        {"GEN", {"-x,-y,z", "x,y,z+0.2718"}},             // no fraction of the cell
        {"GEN", {"x,y,z+1/0"}},
        {"FIX", {"x,y,z", "x,,z"}},
        {"FIX", {"x,y,z", "2x,y,z"}},
        {"FIX", {"x,y,z", "x,y,z;"}},
    };
    for (const Case& c : cases) {
        Array<std::string, 1> texts(static_cast<int>(c.texts.size()));
        for (int k = 1; k <= texts.size(); ++k) texts(k) = c.texts[k - 1];
        const SpaceGroup_Record g = Build_From(c.mode, texts);
        EXPECT_TRUE(Symmetry_Error) << c.texts.back();
        EXPECT_FALSE(Symmetry_Error_Text.empty()) << c.texts.back();
        EXPECT_EQ(g.Multiplicity, 0) << c.texts.back();
    }
    SpaceGroup_Record g;
    Set_SpaceGroup("x", g, nullptr, std::nullopt, "GEN");
    EXPECT_EQ(g.Num_Lattice_Points, 0);
    EXPECT_EQ(Symmetry_Error_Text, " Generators should be provided in GEN calling Set_SpaceGroup");
    Set_SpaceGroup("P", g, nullptr, std::nullopt, "FIX");
    EXPECT_EQ(Symmetry_Error_Text, " Generators should be provided if FIX option is Used");
    const Array<std::string, 1> two = Texts({"x,y,z", "-x,-y,-z"});
    Set_SpaceGroup("P", g, &two, 3, "FIX");
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(g.Multiplicity, 0);
}

// The groups of a double glide plane named by their e symbols (C m c e for C m c a, No. 64),
// spaced or not, in every setting: each builds the operators that gemmi gives the same symbol
// (double_glide_operators.txt, written by make_double_glide_operators.py) and names the table's
// row of that setting. Without an origin choice, No. 68 takes the origin that C c c a takes.
TEST(Set_SpaceGroup_Symbols, Double_Glide_Symbols_Build_The_Groups_Gemmi_Reads) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/double_glide_operators.txt");
    std::vector<std::pair<std::string, Group>> reference;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("symbol ", 0) == 0) {
            reference.push_back({line.substr(7), {}});
        } else if (line.rfind("op ", 0) == 0) {
            std::istringstream s(line.substr(3));
            Op op;
            for (int& w : op.w) s >> w;
            for (int& t : op.t) {
                double fraction = 0.0;
                s >> fraction;
                t = static_cast<int>(std::lround(24.0 * fraction)) % 24;
            }
            reference.back().second.insert(op);
        }
    }
    ASSERT_EQ(reference.size(), 27u);
    const std::map<std::string, std::string> table_symbol = {
        {"A e m 2", "A B M 2"},   {"C m c e", "C M C A"}, {"C c m e", "C C M B"},
        {"C m m e", "C M M A"},   {"B m e m", "B M C M"}, {"C c c e:1", "C C C A:1"},
        {"C c c e:2", "C C C A"},
    };
    for (const auto& [symbol, group] : reference) {
        SCOPED_TRACE(symbol);
        for (const std::string& written : {symbol, Compact_Symbol(symbol)}) {
            SCOPED_TRACE(written);
            const SpaceGroup_Record g = Build(written);
            ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
            EXPECT_EQ(Group_Of(g), group);
            if (const auto it = table_symbol.find(symbol); it != table_symbol.end()) {
                EXPECT_EQ(Upper_Case(Trimmed(g.HM_Symbol)), it->second);
            }
        }
    }
    EXPECT_EQ(Group_Of(Build("C c c e")), Group_Of(Build("C c c a")));
    EXPECT_EQ(Group_Of(Build("Ccce")), Group_Of(Build("C c c a:2")));
    // An e where the table has none names no group.
    Build("P m m e");
    EXPECT_TRUE(Symmetry_Error);
}

}  // namespace
}  // namespace quarnel

// Minimal generator sets of the cubic holohedries whose inversion only arises as a power of a
// -3 axis: the group must still be generated and found in the table.
TEST(SetSpaceGroupGen, InversionFormedByTheGeneratorsThemselves) {
    struct Case {
        std::vector<std::string> generators;
        int number;
        int multiplicity;
    };
    const Case cases[] = {
        {{"-z,-x,-y", "-y,x,z"}, 221, 48},
        {{"-y,x,z", "-z,-x,-y"}, 221, 48},
        {{"-z,-x,-y", "-y,x,z", "x+1/2,y+1/2,z+1/2"}, 229, 96},
        {{"-z,-x,-y", "-y,x,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, 225, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generators[0] + " / " + c.generators[1]);
        quarnel::Array<std::string, 1> gen(static_cast<int>(c.generators.size()));
        for (int k = 1; k <= gen.size(); ++k)
            gen(k) = c.generators[static_cast<std::size_t>(k - 1)];
        quarnel::SpaceGroup_Record g;
        quarnel::Set_SpaceGroup(" ", g, &gen, gen.size(), "GEN");
        ASSERT_FALSE(quarnel::Symmetry_Error) << quarnel::Symmetry_Error_Text;
        EXPECT_EQ(g.Number, c.number);
        EXPECT_EQ(g.Multiplicity, c.multiplicity);
        EXPECT_EQ(g.Centring, 2);  // the inversion sits at the origin
    }
}
