#include "symmetry/symmetry_conventions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "numerics/algebra3d.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"
#include "tables/setting_equivalence.h"

namespace quarnel {
namespace {

// An operator with its translation in twenty-fourths, 0 to 23, for exact comparisons.
struct Op24 {
    std::array<int, 9> r{};  // column-major, as IMat3
    std::array<int, 3> t{};
    friend auto operator<=>(const Op24&, const Op24&) = default;
};

Op24 To_Op24(const Sym_Operator_Record& op) {
    Op24 o;
    for (int k = 0; k < 9; ++k) o.r[k] = op.Rotation.m[k];
    for (int i = 0; i < 3; ++i) {
        const long n = std::lround(24.0 * op.Translation.v[i]);
        o.t[i] = static_cast<int>(((n % 24) + 24) % 24);
    }
    return o;
}

// a.b: b first, translations modulo whole cells.
Op24 Product(const Op24& a, const Op24& b) {
    Op24 p;
    auto A = [&](int i, int j) { return a.r[3 * j + i]; };
    auto B = [&](int i, int j) { return b.r[3 * j + i]; };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            p.r[3 * j + i] = A(i, 0) * B(0, j) + A(i, 1) * B(1, j) + A(i, 2) * B(2, j);
        const int t = A(i, 0) * b.t[0] + A(i, 1) * b.t[1] + A(i, 2) * b.t[2] + a.t[i];
        p.t[i] = ((t % 24) + 24) % 24;
    }
    return p;
}

bool Is_Closed(const std::set<Op24>& ops) {
    for (const Op24& a : ops)
        for (const Op24& b : ops)
            if (!ops.count(Product(a, b))) return false;
    return true;
}

std::vector<Op24> Operators_Of(const SpaceGroup_Record& g) {
    std::vector<Op24> ops;
    for (int i = 1; i <= g.Multiplicity; ++i) ops.push_back(To_Op24(g.Operators(i)));
    return ops;
}

SpaceGroup_Record Tabulated_Group(int number) {
    SpaceGroup_Record g = test_groups::Tabulated_Group(number);
    g.Number = number;
    return g;
}

constexpr const char* Codes[] = {"ML", "KO", "BC", "ZA"};

std::set<Op24> Operator_Set(const SpaceGroup_Record& g) {
    const std::vector<Op24> ops = Operators_Of(g);
    return std::set<Op24>(ops.begin(), ops.end());
}

std::vector<std::string> Texts(const SpaceGroup_Record& g) {
    std::vector<std::string> t;
    for (int i = 1; i <= g.Multiplicity; ++i) t.push_back(g.Operator_Texts(i));
    return t;
}

IMat3 Table_Rotation(int number, const char* code) {
    IMat3 r;
    Parse_Operator_Text(*Setting_Equiv_Transform(number, code), 1, r);
    return r;
}

// Converting back restores the operators up to whole cells of the setting passed through:
// operator by operator, the rotation is the same and T (t - t0) is integral, T being the
// table transformation. When T keeps the cell volume, the operators are exactly those of the
// start.
void Expect_Restored(const SpaceGroup_Record& g, const std::vector<Op24>& start,
                     const IMat3& t_rotation, const std::string& where) {
    const std::vector<Op24> back = Operators_Of(g);
    ASSERT_EQ(back.size(), start.size()) << where;
    if (std::abs(Determinant_3x3(t_rotation)) == 1) {
        EXPECT_TRUE(back == start) << where;
        return;
    }
    for (std::size_t k = 0; k < back.size(); ++k) {
        EXPECT_EQ(back[k].r, start[k].r) << where;
        for (int i = 1; i <= 3; ++i) {
            int d = 0;
            for (int j = 1; j <= 3; ++j)
                d += t_rotation(i, j) * (back[k].t[j - 1] - start[k].t[j - 1]);
            EXPECT_EQ(d % 24, 0) << where;
        }
    }
}

// In every group and every tabulation, the converted operators form a group again: of the same
// order when the transformation keeps the cell volume, and of a divisor of it otherwise.
TEST(ConvertOperatorConvention, GroupsStayGroupsAndConvertBack) {
    Load_Setting_Equiv_Table();
    for (int n = 1; n <= 230; ++n) {
        const SpaceGroup_Record base = Tabulated_Group(n);
        const std::vector<Op24> start = Operators_Of(base);
        for (const char* code : Codes) {
            const std::string where = std::to_string(n) + " " + code;
            SpaceGroup_Record g = base;
            std::string applied, inverse;
            Convert_Operator_Convention("IT", code, g, applied, inverse);
            ASSERT_FALSE(Symmetry_Error) << where << Symmetry_Error_Text;
            EXPECT_EQ(applied, *Setting_Equiv_Transform(n, code)) << where;
            const std::set<Op24> converted = Operator_Set(g);
            EXPECT_TRUE(Is_Closed(converted)) << where;
            const bool same_volume = std::abs(Determinant_3x3(Table_Rotation(n, code))) == 1;
            if (same_volume) {
                EXPECT_EQ(static_cast<int>(converted.size()), g.Multiplicity) << where;
            } else {
                EXPECT_EQ(g.Multiplicity % static_cast<int>(converted.size()), 0) << where;
            }
            for (int i = 1; i <= g.Multiplicity; ++i) {
                std::string text;
                Format_Operator_Text(g.Operators(i).Rotation, g.Operators(i).Translation, text);
                ASSERT_EQ(g.Operator_Texts(i), text) << where;
            }

            SpaceGroup_Record other = g;
            const char* next = code == std::string("ZA") ? "ML" : "ZA";
            Convert_Operator_Convention(code, next, other, applied, inverse);
            ASSERT_FALSE(Symmetry_Error) << where << next;
            EXPECT_EQ(applied, *Setting_Equiv_Transform(n, next));
            Convert_Operator_Convention(next, "it", other, applied, inverse);
            ASSERT_FALSE(Symmetry_Error) << where << next;
            const std::vector<Op24> back = Operators_Of(other);
            if (same_volume && std::abs(Determinant_3x3(Table_Rotation(n, next))) == 1) {
                EXPECT_TRUE(back == start) << where << next;
            }

            Convert_Operator_Convention(code, "IT", g, applied, inverse);
            ASSERT_FALSE(Symmetry_Error) << where;
            Expect_Restored(g, start, Table_Rotation(n, code), where);
            EXPECT_EQ(g.Setting_Type, std::string("Changed from ") + code + " to IT");
        }
    }
}

// W becomes T W T^-1, worked out by hand: in P 2 with T = z,x,y the twofold axis along b is
// along c; in P 2/c with T = -z+1/4,x,-y the centre at the origin moves to T(0) = (1/4,0,0),
// the axis along b becomes one along c and the glide c one along a.
TEST(ConvertOperatorConvention, ConjugatesByTheTableTransformation) {
    SpaceGroup_Record g = Tabulated_Group(3);
    std::string applied, inverse;
    Convert_Operator_Convention("it", "ml", g, applied, inverse);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(applied, "z,x,y");
    EXPECT_EQ(inverse, "y,z,x");
    EXPECT_EQ(g.Setting_Type, "Changed from IT to ML");
    EXPECT_EQ(Texts(g), (std::vector<std::string>{"x,y,z", "-x,-y,z"}));

    g = Tabulated_Group(13);
    Convert_Operator_Convention("IT", "KO", g, applied, inverse);
    EXPECT_EQ(applied, Setting_Equiv_Transform(13, "KO")->c_str());
    EXPECT_EQ(inverse, "y,-z,-x+1/4");
    const std::vector<std::string> texts = Texts(g);
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()),
              (std::set<std::string>{"x,y,z", "-x+1/2,-y,-z", "x+1/2,y,-z", "-x,-y,z"}));
}

TEST(ConvertOperatorConvention, CellChangeWritesAFractionalInverse) {
    SpaceGroup_Record g = Tabulated_Group(5);  // C 2 to a primitive cell of half the volume
    std::string applied, inverse;
    Convert_Operator_Convention("IT", "BC", g, applied, inverse);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(applied, " z,-x+y,-x-y");
    EXPECT_EQ(inverse, "-y/2-z/2,y/2-z/2,x");
    EXPECT_EQ(Operator_Set(g).size(), 2u);
}

TEST(ConvertOperatorConvention, OptionsAndFailures) {
    const SpaceGroup_Record base = Tabulated_Group(4);
    std::string applied = "old", inverse = "old";

    SpaceGroup_Record g = base;
    Convert_Operator_Convention("IT", "IT", g, applied, inverse);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(g.Setting_Type, "Changed from IT to IT");
    EXPECT_EQ(applied, "");
    EXPECT_EQ(inverse, "");
    EXPECT_EQ(Operators_Of(g), Operators_Of(base));

    for (auto [from, to] : {std::pair{"  ", "ML"}, std::pair{"IT", ""}}) {
        g = base;
        Convert_Operator_Convention(from, to, g, applied, inverse);
        EXPECT_TRUE(Symmetry_Error);
        EXPECT_EQ(Symmetry_Error_Text, " Blank Option");
        EXPECT_EQ(g.Setting_Type, "");
    }

    g = base;
    g.Number = 0;
    Convert_Operator_Convention("IT", "ML", g, applied, inverse);
    EXPECT_EQ(Symmetry_Error_Text, " Space Group Not Defined...");
    g.Number = 231;
    Convert_Operator_Convention("IT", "ML", g, applied, inverse);
    EXPECT_EQ(Symmetry_Error_Text, " Space Group Not Defined...");

    // "IT" to an unknown code has no transformation to invert.
    g = base;
    Convert_Operator_Convention("IT", "XY", g, applied, inverse);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Inversion Matrix Failed");
    EXPECT_EQ(g.Setting_Type, "Changed from IT to XY");
    EXPECT_EQ(Operators_Of(g), Operators_Of(base));

    // Any other unknown code applies the identity and rewrites the texts.
    for (auto [from, to] : {std::pair{"KO", "XY"}, std::pair{"QQ", "ML"}}) {
        g = base;
        g.Operator_Texts(2) = "stale";
        Convert_Operator_Convention(from, to, g, applied, inverse);
        EXPECT_FALSE(Symmetry_Error) << from << to;
        EXPECT_EQ(g.Setting_Type, std::string("Changed from ") + from + " to " + to);
        EXPECT_EQ(applied, "");
        EXPECT_EQ(inverse, "x,y,z");
        EXPECT_EQ(Operators_Of(g), Operators_Of(base));
        EXPECT_EQ(Texts(g), Texts(base));
    }

    // A record whose operator list is shorter than its multiplicity is refused untouched.
    g = base;
    g.Multiplicity = 3;
    Convert_Operator_Convention("IT", "ML", g, applied, inverse);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " The group holds fewer operators than its multiplicity");
    g.Multiplicity = 2;
    EXPECT_EQ(Operators_Of(g), Operators_Of(base));

    // A threefold axis along [111] is no operator of C 2: on the primitive cell of the BC
    // tabulation its rotation has halves.
    IMat3 threefold;
    Parse_Operator_Text("z,x,y", 1, threefold);
    SpaceGroup_Record wrong = Tabulated_Group(5);
    wrong.Operators(2).Rotation = threefold;
    const std::vector<Op24> before = Operators_Of(wrong);
    Convert_Operator_Convention("IT", "BC", wrong, applied, inverse);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " Operators with non-integral rotations in the setting BC");
    EXPECT_EQ(Operators_Of(wrong), before);
}

}  // namespace
}  // namespace quarnel
