#include "symmetry/symmetry_similar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "numerics/fixed_text.h"
#include "settings_group_check.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_settings.h"

namespace quarnel {
namespace {

using settings_test::Group;
using settings_test::Group_Of;
using settings_test::Group_Of_Hall;

Mat3 Rows(std::initializer_list<std::initializer_list<float>> rows) {
    return Mat3::from_rows(rows);
}

SpaceGroup_Record Built(std::string_view symbol) {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(Symmetry_Error) << symbol << ": " << Symmetry_Error_Text;
    return g;
}

bool Is_Subset(const Group& part, const Group& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// The operators of the group in the new setting whose rotations are integral there.
Group Integral_Transformed(const SpaceGroup_Record& from, const Mat3& rows, const Vec3& origin) {
    NonConv_SpaceGroup_Record all;
    Setting_Change_NonConv(rows, origin, from, all);
    Group integral;
    for (int k = 1; k <= all.Multiplicity; ++k) {
        Sym_Operator_Record op;
        bool is_integral = true;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) {
                const float x = all.Operators(k).Rotation(i, j);
                op.Rotation(i, j) = static_cast<int>(std::lround(x));
                is_integral = is_integral && std::abs(x - op.Rotation(i, j)) < 1e-5f;
            }
        op.Translation = all.Operators(k).Translation;
        if (is_integral) integral.insert(settings_test::Op_Of(op));
    }
    return integral;
}

TEST(SimilarGroup, IdentityFindsTheTabulatedGroupAgain) {
    const SpaceGroup_Record p21c = Built("P 1 21/c 1");
    SpaceGroup_Record g;
    similar_SG(Mat3::identity(), Vec3{}, p21c, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 14);
    EXPECT_EQ(Trimmed(g.Hall_Symbol), "-P 2ybc");
    EXPECT_EQ(g.Setting_Type, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
    EXPECT_EQ(Group_Of(g), Group_Of(p21c));
}

// A setting change of the table leads to the row of the other setting, found by its Hall
// symbol, with the same operators as the group of that row.
TEST(SimilarGroup, TableSettingsAreIdentified) {
    struct Case {
        std::string_view from;
        Mat3 rows;
        Vec3 origin;
        std::string_view hall, hm;
        int number;
    };
    const Case cases[] = {
        {"P 1 21/c 1", Rows({{1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}), Vec3{}, "-P 2yn", "P 1 21/N 1",
         14},
        {"P n m a", Rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), Vec3{}, "-P 2c 2ab", "P B N M", 62},
        {"F d -3 m:1", Mat3::identity(), Vec3{{0.125f, 0.125f, 0.125f}}, "-F 4vw 2vw 3", "F D -3 M",
         227},
        // The C-centred cell of P 4/m m m is no setting of the table.
        {"P 4/m m m", Rows({{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}), Vec3{}, "-C 4 2", "Unknown", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        SpaceGroup_Record g;
        similar_SG(c.rows, c.origin, Built(c.from), g);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        EXPECT_EQ(Trimmed(g.Hall_Symbol), c.hall);
        EXPECT_EQ(g.HM_Symbol, c.hm);
        EXPECT_EQ(g.Number, c.number);
        EXPECT_EQ(Group_Of(g), Group_Of_Hall(c.hall));
    }
}

// Operators that do not look conventional in the new setting are left out: what is built is
// a subgroup of the transformed group.
TEST(SimilarGroup, UnconventionalOperatorsAreNoGenerators) {
    struct Case {
        std::string_view from;
        Mat3 rows;
        int number, multiplicity;
    };
    const Case cases[] = {
        // The screw translation b/2 becomes b'/4 in a cell of doubled b.
        {"P 1 21 1", Rows({{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}), 1, 1},
        // The fourfold rotation gets entries 2 and 1/2; the twofold axis and the mirror stay.
        {"P 4/m", Rows({{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}), 10, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const SpaceGroup_Record from = Built(c.from);
        SpaceGroup_Record g;
        similar_SG(c.rows, Vec3{}, from, g);
        EXPECT_EQ(g.Number, c.number);
        EXPECT_EQ(g.Multiplicity, c.multiplicity);
        EXPECT_TRUE(Is_Subset(Group_Of(g), Integral_Transformed(from, c.rows, Vec3{})));
        EXPECT_TRUE(hall_test::Is_Closed(Group_Of(g)));
    }
}

TEST(SimilarGroup, ImposedLatticeLetter) {
    const SpaceGroup_Record c2c = Built("C 1 2/c 1");
    // Lower case: no centring generator, but the inversion test reads it as C, so that the
    // inversion at (1/4,1/4,0) of the new setting, a C translation away, goes to the origin.
    const Vec3 shift{{0.25f, 0.25f, 0}};
    SpaceGroup_Record g;
    similar_SG(Mat3::identity(), shift, c2c, g, std::nullopt, "c");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "P");
    EXPECT_EQ(g.Centring, 2);
    EXPECT_TRUE(Is_Subset(Group_Of(g), Integral_Transformed(c2c, Mat3::identity(), shift)));
    // With P the inversion keeps its translation: the centre stays off the origin.
    similar_SG(Mat3::identity(), shift, c2c, g, std::nullopt, "P");
    EXPECT_EQ(g.Centring, 0);
    EXPECT_EQ(g.Centre_Position, (Vec3{{0.25f, 0.25f, 0}}));

    similar_SG(Mat3::identity(), Vec3{}, c2c, g, std::nullopt, "C");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Number, 15);
    EXPECT_EQ(Group_Of(g), Group_Of(c2c));
}

TEST(SimilarGroup, BadChangesOfSettingAreRefused) {
    const SpaceGroup_Record p21c = Built("P 1 21/c 1");
    SpaceGroup_Record g;
    similar_SG(Rows({{1, 0, 0}, {0, 1, 0}, {1, 0, 0}}), Vec3{}, p21c, g);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Inversion Matrix Failed on: similar_SG");
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_FALSE(g.Operators.allocated());
    EXPECT_TRUE(g.HM_Symbol.empty());

    similar_SG(Rows({{500, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3{}, p21c, g);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text,
              "New cell too large (more than 192 lattice points) on: similar_SG");
    EXPECT_EQ(g.Multiplicity, 0);

    similar_SG(Mat3::identity(), Vec3{}, SpaceGroup_Record{}, g);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Incomplete space group on: similar_SG");
}

// The grid of old lattice points is searched up to the truncated volume ratio.
TEST(SimilarGroup, CandidateGridOfTheVolumeRatio) {
    const SpaceGroup_Record p1 = Built("P 1");
    const Mat3 Q = Rows({{1.0f / 3.0f, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(settings_detail::Candidate_Lattice_Translations(p1, Q, 2).size(), 1u);
    const std::vector<Vec3> v = settings_detail::Candidate_Lattice_Translations(p1, Q, 3);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[1](1), 2.0f / 3.0f, 1e-6f);
}

}  // namespace
}  // namespace quarnel
