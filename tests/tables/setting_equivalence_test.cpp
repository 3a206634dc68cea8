/*
 * Examines a table that gives each of the 230 space groups a Schoenflies symbol and four
 * coordinate transformations, chosen by a two-letter code. The stored texts are compared
 * literally, including their column positions, and are also parsed into exact affine maps whose
 * determinants and effect on symmetry operators are checked. The line parser is run separately on
 * the built-in text and on malformed input. The table is global state: the fixture loads it before
 * each of its tests, and the lifecycle test, which releases it, leaves it loaded again.
 */
#include "tables/setting_equivalence.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "affine_check.h"
#include "numerics/fixed_text.h"

// Declared at global scope, outside the unnamed namespace, so that they refer to the external
// definitions. The size is a symbol of its own because an array declared without a bound has no
// sizeof.
extern const char quarnel_data_setting_equivalence_txt[];
extern const std::size_t quarnel_data_setting_equivalence_txt_size;

namespace {

using namespace quarnel;
using affine_check::Affine;
using affine_check::Q;

const char* const Codes[] = {"ML", "KO", "BC", "ZA"};
// Groups whose maps for the codes other than ML have determinant 3; their ML map has determinant 1
// like most others.
const std::set<int> Rhombohedral = {146, 148, 155, 160, 161, 166, 167};

// A load gives every row its values again, so a change made to the table by one test does not
// reach the next.
class SettingEquiv : public ::testing::Test {
  protected:
    void SetUp() override { Load_Setting_Equiv_Table(); }
};

// Padding each field to its length keeps the field boundaries at fixed columns, so a text that
// slips into the neighbouring field changes the record.
std::string Record(const Setting_Equiv_Entry& e) {
    return Padded(e.Schoenflies_Symbol, Schoenflies_Symbol_Length) +
           Padded(e.ML_Transform, ML_Transform_Length) +
           Padded(e.KO_Transform, KO_Transform_Length) +
           Padded(e.BC_Transform, BC_Transform_Length) +
           Padded(e.ZA_Transform, ZA_Transform_Length);
}

// The map of a stored text; the leading blank of a field is not part of the text.
Affine Map(int number, const char* code) {
    const std::string* t = Setting_Equiv_Transform(number, code);
    EXPECT_NE(t, nullptr);
    // With no text found, the failure is already recorded and the identity stands in, so that the
    // rest of the test can go on.
    const std::string text = t ? *t : std::string("x,y,z");
    const auto f = affine_check::Parse_Triplet(text.substr(text.find_first_not_of(' ')));
    EXPECT_TRUE(f.has_value()) << number << " " << code << " " << text;
    return f.value_or(Affine());
}

// Meant for literals that are known to parse: the result is dereferenced without a check.
Affine Op(const char* text) {
    return *affine_check::Parse_Triplet(text);
}

// T g T^-1 with the translation brought into [0, 1).
Affine Conjugated(const Affine& t, const Affine& g) {
    // The rightmost map acts first: T^-1 leads back from the new setting, g acts there, and T
    // returns. Without the reduction, equal operators could differ by whole cells and fail the
    // comparison.
    return affine_check::Reduced(
        affine_check::Compose(affine_check::Compose(t, g), affine_check::Inverse(t)));
}

TEST(SettingEquivLifecycle, FilledReloadedReleasedAndRebuilt) {
    Free_Setting_Equiv_Table();
    EXPECT_FALSE(Setting_Equiv_Table.allocated());
    // Group 1 and "ML" are valid arguments, so the null pointer here comes from the released table
    // alone.
    EXPECT_EQ(Setting_Equiv_Transform(1, "ML"), nullptr);

    Load_Setting_Equiv_Table();
    ASSERT_TRUE(Setting_Equiv_Table.allocated());
    EXPECT_EQ(Setting_Equiv_Table.lbound(), 1);
    EXPECT_EQ(Setting_Equiv_Table.ubound(), 230);
    // These entries are read again after the table has been released, so they must not depend on
    // its storage.
    const Array<Setting_Equiv_Entry, 1> first = Setting_Equiv_Table;
    const Setting_Equiv_Entry* storage = Setting_Equiv_Table.data();

    // Spoils one field to show that a second load refills the rows. The unchanged data pointer
    // shows that it does so in place, which keeps pointers into the table usable across a reload.
    Setting_Equiv_Table(70).BC_Transform = "x,y,z";
    Load_Setting_Equiv_Table();
    EXPECT_EQ(Setting_Equiv_Table.data(), storage);
    for (int n = 1; n <= 230; ++n) EXPECT_EQ(Record(Setting_Equiv_Table(n)), Record(first(n)));

    Free_Setting_Equiv_Table();
    // A second release in a row has to be harmless.
    Free_Setting_Equiv_Table();
    EXPECT_FALSE(Setting_Equiv_Table.allocated());
    Load_Setting_Equiv_Table();
    ASSERT_EQ(Setting_Equiv_Table.size(), 230);
    for (int n = 1; n <= 230; ++n) EXPECT_EQ(Setting_Equiv_Table(n), first(n)) << n;
}

TEST(SettingEquivText, BuiltInTextIsWellFormed) {
    std::string problem;
    detail::Parse_Setting_Equiv_Text(
        {quarnel_data_setting_equivalence_txt, quarnel_data_setting_equivalence_txt_size},
        &problem);
    EXPECT_EQ(problem, "");
}

TEST(SettingEquivText, MalformedLinesAreSkippedAndReported) {
    // Only the second and the last line are good. The second ends in a carriage return, which must
    // not become part of the KO text, and it stops before the later columns, whose fields then
    // stay empty.
    std::string text =
        "# comment\n"
        "  1 C1_1  x,y,z             x,y,z\r\n"
        "  1 C1_i  x,y,z\n"                        // repeated number
        "  x C1_i  x,y,z\n";                       // no number
    text += "  4 " + std::string(92, 'x') + "\n";  // record above 91 characters
    text += "  3 C1_2  z,x,y            -z,x,-y\n";
    std::string problem;
    const auto rows = detail::Parse_Setting_Equiv_Text(text, &problem);
    // The result has 230 rows whatever the input; groups without an accepted line keep an empty
    // entry.
    ASSERT_EQ(rows.size(), 230u);
    EXPECT_EQ(rows[0].Schoenflies_Symbol, "C1_1");
    EXPECT_EQ(rows[0].KO_Transform, " x,y,z");
    EXPECT_EQ(rows[0].ZA_Transform, "");
    EXPECT_EQ(rows[1], Setting_Equiv_Entry());
    // The first column of this field is where a sign goes: a minus stands in the place that is
    // blank in " x,y,z" of row 1.
    EXPECT_EQ(rows[2].KO_Transform, "-z,x,-y");
    EXPECT_EQ(rows[3], Setting_Equiv_Entry());
    EXPECT_EQ(problem, "Setting-equivalence table line 3: bad group number");
}

TEST_F(SettingEquiv, FirstAndLastRowsAndStoredForms) {
    EXPECT_EQ(Record(Setting_Equiv_Table(1)),
              "C1_1  x,y,z             x,y,z             x,y,z                           x,y,z" +
                  std::string(12, ' '));
    const Setting_Equiv_Entry& last = Setting_Equiv_Table(230);
    EXPECT_EQ(last.Schoenflies_Symbol, "O10_h");
    EXPECT_EQ(last.ML_Transform, "x,y,z");
    EXPECT_EQ(last.KO_Transform, " x,y,z");
    EXPECT_EQ(last.BC_Transform, " y+z,x+z,x+y");
    EXPECT_EQ(last.ZA_Transform, " x,y,z");

    EXPECT_EQ(Padded(Setting_Equiv_Table(3).KO_Transform, 18), "-z,x,-y" + std::string(11, ' '));
    EXPECT_EQ(Padded(Setting_Equiv_Table(3).ZA_Transform, 18), " z,x,y" + std::string(12, ' '));
    EXPECT_EQ(Padded(Setting_Equiv_Table(38).KO_Transform, 18), " -z,y,x" + std::string(11, ' '));
    EXPECT_EQ(Setting_Equiv_Table(70).BC_Transform, " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
    EXPECT_EQ(Setting_Equiv_Table(48).ML_Transform, "x-1/4,y-1/4,z-1/4");
    EXPECT_EQ(Setting_Equiv_Table(142).KO_Transform, " x,y-1/4,z-9/8");
    for (int n = 1; n <= 230; ++n) EXPECT_EQ(Record(Setting_Equiv_Table(n)).size(), 91u);
}

TEST_F(SettingEquiv, TransformFieldByOptionCode) {
    // Addresses are compared, not texts: the function hands out a pointer into the table itself,
    // which is valid only as long as the table's storage.
    EXPECT_EQ(Setting_Equiv_Transform(11, "ML"), &Setting_Equiv_Table(11).ML_Transform);
    EXPECT_EQ(Setting_Equiv_Transform(11, "KO"), &Setting_Equiv_Table(11).KO_Transform);
    EXPECT_EQ(Setting_Equiv_Transform(11, "BC"), &Setting_Equiv_Table(11).BC_Transform);
    EXPECT_EQ(Setting_Equiv_Transform(11, "ZA  "), &Setting_Equiv_Table(11).ZA_Transform);
    EXPECT_EQ(*Setting_Equiv_Transform(11, "KO"), "-z,x,-y+1/4");
    // Blanks after a code are ignored, as "ZA  " shows above, but case matters and neither a
    // shortened nor a lengthened code matches.
    for (const char* code : {"IT", "", "  ", "ko", "K", "KOX"})
        EXPECT_EQ(Setting_Equiv_Transform(11, code), nullptr) << code;
    for (int n : {0, -1, 231, 1000}) EXPECT_EQ(Setting_Equiv_Transform(n, "ML"), nullptr) << n;
}

// The Schoenflies symbol is letter, serial number within the point group, "_" and subscript
// (none for T and O); serials start at 1 in each of the 32 point groups and count up.
TEST_F(SettingEquiv, SchoenfliesSymbols) {
    const std::regex form("([CDSTO])([0-9]{1,2})(?:_([a-z0-9]+))?");
    std::string group;
    int serial = 0, point_groups = 0;
    for (int n = 1; n <= 230; ++n) {
        const std::string& s = Setting_Equiv_Table(n).Schoenflies_Symbol;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(s, m, form)) << n << " " << s;
        EXPECT_LE(s.size(), 6u);
        EXPECT_TRUE(m[3].matched || m[1] == "T" || m[1] == "O") << s;
        // The key leaves out the serial number: "C10_2v" gives "C_2v", and "T1" gives "T_".
        const std::string this_group = m[1].str() + "_" + m[3].str();
        // Runs of equal keys are counted, not distinct keys, so a point group split into two runs
        // would raise the count above 32 and also break the serial check.
        if (this_group != group) ++point_groups, serial = 0;
        group = this_group;
        EXPECT_EQ(std::stoi(m[2].str()), ++serial) << n << " " << s;
    }
    EXPECT_EQ(point_groups, 32);
    const std::pair<int, const char*> examples[] = {
        {1, "C1_1"},  {2, "C1_i"},    {10, "C1_2h"}, {34, "C10_2v"}, {74, "D28_2h"},
        {81, "S1_4"}, {147, "C1_3i"}, {195, "T1"},   {200, "T1_h"},  {230, "O10_h"}};
    for (const auto& [n, s] : examples) EXPECT_EQ(Setting_Equiv_Table(n).Schoenflies_Symbol, s);
}

// Every text: terms with one-digit multipliers 2 or 3, at most one fraction at the end of a
// component with a one-digit denominator, a whole number of twenty-fourths from -15/8 to 3/4;
// stored at its field's place; and a map whose determinant is the one stated for its code.
TEST_F(SettingEquiv, TextsFollowTheirFormsAndDeterminants) {
    // A component has no leading plus, and its fraction can stand only at the end: "x+y+z-15/8"
    // matches, "1/4+x" does not.
    const std::regex component("-?[23]?[xyz]([+-][23]?[xyz])*([+-][0-9]{1,2}/[23468])?");
    const std::set<int> ko_mirrored = {26, 30, 62, 63, 64};
    // Groups whose KO text keeps the blank although a minus follows, such as " -z,y,x" of group
    // 38.
    const std::set<int> ko_blank_before_minus = {38, 39, 40, 41, 57};
    int identity_rows = 0, bc_det2 = 0, bc_det4 = 0;
    for (int n = 1; n <= 230; ++n) {
        SCOPED_TRACE(n);
        bool all_identity = true;
        for (const char* code : Codes) {
            SCOPED_TRACE(code);
            const std::string& stored = *Setting_Equiv_Transform(n, code);
            const bool ml = std::string(code) == "ML";
            const bool starts_blank = stored[0] == ' ';
            const std::string text = stored.substr(starts_blank ? 1 : 0);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.find(' '), std::string::npos);
            // ML texts start in the first column of their field. The other three fields reserve
            // that column for a sign, so a text has a blank in front exactly when it does not
            // start with a minus, apart from the KO exceptions listed above.
            if (ml)
                EXPECT_FALSE(starts_blank);
            else if (std::string(code) == "KO" && ko_blank_before_minus.count(n))
                EXPECT_TRUE(starts_blank && text[0] == '-');
            else
                EXPECT_EQ(starts_blank, text[0] != '-');
            std::size_t start = 0;
            for (int c = 0; c < 3; ++c) {
                const std::size_t end = text.find(',', start);
                const std::string comp = text.substr(start, end - start);
                EXPECT_TRUE(std::regex_match(comp, component)) << comp;
                // After the last component end is npos, and npos + 1 would wrap round to 0.
                start = end == std::string::npos ? text.size() : end + 1;
            }
            const Affine t = Map(n, code);
            for (const Q& p : t.c) {
                EXPECT_EQ(24 % p.d, 0);
                // The bounds -15/8 and 3/4 multiplied out to integers, so the comparison is exact
                // and both ends are allowed.
                EXPECT_TRUE(p.n * 8 >= -15 * p.d && p.n * 4 <= 3 * p.d);
            }
            const Q det = affine_check::Det(t.A);
            all_identity = all_identity && text == "x,y,z";
            // The order of the branches matters: the rhombohedral groups come first because their
            // KO and BC maps would otherwise be held to the determinants of the branches below.
            if (Rhombohedral.count(n) && !ml) {
                EXPECT_EQ(det, Q(3));
            } else if (std::string(code) == "KO" && ko_mirrored.count(n)) {
                EXPECT_EQ(det, Q(-1));
            } else if (std::string(code) == "BC") {
                EXPECT_TRUE(det == Q(1) || det == Q(2) || det == Q(4)) << det.n;
                bc_det2 += det == Q(2);
                bc_det4 += det == Q(4);
            } else {
                EXPECT_EQ(det, Q(1));
            }
        }
        identity_rows += all_identity;
    }
    // Totals over all rows. They catch a text replaced by another that is well formed and has an
    // allowed determinant, which the checks per row would let pass.
    EXPECT_EQ(identity_rows, 68);
    EXPECT_EQ(bc_det2, 58);
    EXPECT_EQ(bc_det4, 16);
}

TEST_F(SettingEquiv, TextsReadAsMaps) {
    const Affine za = Map(146, "ZA");
    // Each row of the matrix is one component of the text: y, then -x+y, then 3z. Expanding along
    // the first row gives -1 * (-1 * 3) = 3.
    EXPECT_EQ(za.A, (affine_check::QMat{{{0, 1, 0}, {-1, 1, 0}, {0, 0, 3}}}));
    EXPECT_EQ(affine_check::Det(za.A), Q(3));
    EXPECT_EQ(za.c, (affine_check::QVec{0, 0, 0}));

    const Affine bc = Map(70, "BC");
    EXPECT_EQ(bc.A, (affine_check::QMat{{{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}}}));
    EXPECT_EQ(affine_check::Det(bc.A), Q(4));
    EXPECT_EQ(bc.c, (affine_check::QVec{Q(-15, 8), Q(5, 8), Q(5, 8)}));

    const Affine ko = Map(142, "KO");
    EXPECT_EQ(ko.A, Op("x,y,z").A);
    EXPECT_EQ(ko.c, (affine_check::QVec{0, Q(-1, 4), Q(-9, 8)}));
}

// Operators rewritten into a tabulation's setting, T g T^-1, and back, T^-1 g T.
TEST_F(SettingEquiv, OperatorsCarriedBetweenSettings) {
    const Affine ml = Map(3, "ML");
    const Affine two = Op("-x,y,-z");
    // The twofold axis along y comes out along z. Conjugating with the inverse map on the next
    // line must lead back to the start.
    EXPECT_EQ(Conjugated(ml, two), Op("-x,-y,z"));
    EXPECT_EQ(Conjugated(affine_check::Inverse(ml), Conjugated(ml, two)), two);

    const Affine ko = Map(11, "KO");
    // The map is (-z, x, -y+1/4). Its inverse takes (x, y, z) to (y, 1/4-z, -x), the screw
    // operation makes that (-y, 3/4-z, x), and the map gives (-x, -y, z-1/2), which reduces to
    // z+1/2. The two lines below carry the inversion and the glide plane the same way.
    EXPECT_EQ(Conjugated(ko, Op("-x,y+1/2,-z")), Op("-x,-y,z+1/2"));
    EXPECT_EQ(Conjugated(ko, Op("-x,-y,-z")), Op("-x,-y,-z+1/2"));
    EXPECT_EQ(Conjugated(ko, Op("x,-y+1/2,z")), Op("x,y,-z"));
}

}  // namespace
