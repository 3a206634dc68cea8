// The Phase symmetry dialog worked as a user would: the operators of a magnetic phase turned
// into basis functions of two representations, their lines in the saved file and shown again;
// and the time reversal of the inversion of a magnetic space group, from its box to the file.

#include <string>
#include <vector>

#include "ondrel_test_support.h"

namespace {

using namespace ondrel_test;
using engine::Phase_Flags;

class Symmetry_Dialog : public Editor_Test {};

// The lines of a file from the first that begins with `from`, `count` of them; with `records`
// only the lines after it that are no comments (the file keeps its own comments where they
// stood, the writer's new ones beside them).
std::vector<std::string> Lines_From(const std::string& text, const std::string& from, int count,
                                    bool records = false) {
    std::vector<std::string> out;
    const std::size_t at = text.find("\n" + from);
    if (at == std::string::npos) return out;
    std::size_t p = at + 1;
    bool first = true;
    while (static_cast<int>(out.size()) < count && p < text.size()) {
        const std::size_t end = text.find('\n', p);
        const std::string line = text.substr(p, end - p);
        if (!records || (!first && line.rfind("!", 0) != 0)) out.push_back(line);
        first = false;
        p = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// The basis vectors of operator k, representation r: two vectors told apart by both numbers.
std::string Basis_Text(int k, int r) {
    return std::to_string(k) + " 0 " + std::to_string(r) + "  0 1 0";
}

TEST_F(Symmetry_Dialog, BasisFunctionsOfTwoRepresentationsAreSavedAndShownAgain) {
    Open("lamno3");
    const int p = 2, nsym = Phase_Flags.Nsym(p);
    ASSERT_EQ(Phase_Flags.Isy(p), -1);
    ASSERT_EQ(nsym, 8);
    std::vector<std::string> operators;
    for (int i = 1; i <= Phase_Flags.Symmetry_Line_Count(p); ++i)
        if (Phase_Flags.Phase_Symmetry_Lines(p, i).rfind("SYMM ", 0) == 0)
            operators.push_back(Phase_Flags.Phase_Symmetry_Lines(p, i));
    ASSERT_EQ(operators.size(), 8u);
    int rows = -1;
    scripts[148] = [&] {
        // Operators of its own: the matrices' page in use, the basis functions' not.
        EXPECT_TRUE(winkit::Dlg_Tab_Enabled(1216, 2));
        EXPECT_TRUE(winkit::Dlg_Enabled(1240));
        EXPECT_TRUE(winkit::Dlg_Enabled(1241));
        EXPECT_FALSE(winkit::Dlg_Tab_Enabled(1216, 3));
        winkit::Dlg_User_Combo(1236, 3);
        // The basis-function page of a phase of kind 1; the matrices' page is not in use.
        EXPECT_TRUE(winkit::Dlg_Tab_Enabled(1216, 3));
        EXPECT_FALSE(winkit::Dlg_Tab_Enabled(1216, 2));
        for (int id : {1250, 1251, 1252}) EXPECT_TRUE(winkit::Dlg_Enabled(id)) << id;
        EXPECT_FALSE(winkit::Dlg_Enabled(1240));
        winkit::Dlg_User_Integer(1250, 2);
        EXPECT_TRUE(winkit::Dlg_Enabled(1243));
        rows = winkit::Dlg_Grid_Row_Count(1243);
        // Real functions: the odd rows, the k-th operator's two representations in turn.
        for (int k = 1; k <= nsym; ++k)
            for (int r = 1; r <= 2; ++r)
                winkit::Dlg_Grid_Put_Text(1243, 2 * (2 * (k - 1) + r) - 1, 2, Basis_Text(k, r));
        winkit::Dlg_User_Integer(1251, 2);
        winkit::Dlg_Grid_Put_Combo(1244, 2, 2, 2);  // C2 imaginary
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Edit_Phase_Symmetry(p, 1);
    EXPECT_EQ(rows, 2 * nsym * 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Phase_Flags.Isy(p), -2);
    EXPECT_EQ(Phase_Flags.MagMat(p), 2);
    EXPECT_EQ(Phase_Flags.N_Bas(p), 2);
    EXPECT_EQ(Phase_Flags.Basis_Coeff_Kind(p, 1), 0);
    EXPECT_EQ(Phase_Flags.Basis_Coeff_Kind(p, 2), 1);
    // Each operator followed by its two functions: nsym (1 + 2) lines.
    std::vector<std::string> lines;
    for (int k = 1; k <= nsym; ++k) {
        lines.push_back(operators[k - 1]);
        for (int r = 1; r <= 2; ++r) lines.push_back("BASR " + Basis_Text(k, r));
    }
    ASSERT_EQ(Phase_Flags.Symmetry_Line_Count(p), 3 * nsym);
    for (int i = 1; i <= 3 * nsym; ++i)
        EXPECT_EQ(Phase_Flags.Phase_Symmetry_Lines(p, i), lines[i - 1]) << i;

    const std::string saved = Save_As("basis.zid");
    EXPECT_EQ(Lines_From(saved, "! Nsym   Cen  Laue Ireps N_Bas", 4),
              (std::vector<std::string>{"! Nsym   Cen  Laue Ireps N_Bas",
                                        "     8     1     3     2     2",
                                        "! Real(0)-Imaginary(1) indicator for Ci", "  0  1"}));
    std::vector<std::string> want = {"     8     1     3     2     2", "  0  1"};
    want.insert(want.end(), lines.begin(), lines.end());
    EXPECT_EQ(Lines_From(saved, "! Nsym   Cen  Laue Ireps N_Bas", 2 + 3 * nsym, true), want);

    // Read again, the dialog shows each function in its row; OK without a change keeps them.
    Start({"basis.zid"});
    ASSERT_EQ(Phase_Flags.Isy(p), -2);
    std::vector<std::string> shown;
    scripts[148] = [&] {
        for (int row = 1; row <= winkit::Dlg_Grid_Row_Count(1243); row += 2)
            shown.push_back(winkit::Dlg_Grid_Get_Text(1243, row, 2));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Combo(1244, 2, 2), 2);
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Edit_Phase_Symmetry(p, 1);
    std::vector<std::string> functions;
    for (int k = 1; k <= nsym; ++k)
        for (int r = 1; r <= 2; ++r) functions.push_back(Basis_Text(k, r));
    EXPECT_EQ(shown, functions);
    ASSERT_EQ(Phase_Flags.Symmetry_Line_Count(p), 3 * nsym);
    for (int i = 1; i <= 3 * nsym; ++i)
        EXPECT_EQ(Phase_Flags.Phase_Symmetry_Lines(p, i), lines[i - 1]) << i;
}

// A magnetic space group given by the symbol of its crystal group: the boxes of the operators
// and of the inversion set the time reversals that the file keeps after the symbol.
TEST_F(Symmetry_Dialog, TheTimeReversalOfTheInversionGoesToTheSavedFile) {
    Open("lamno3");
    const int p = 2;
    // The phase as the reader leaves a kind-10 phase whose symbol line says "Magnetic".
    Phase_Flags.Jbt(p) = 10;
    Phase_Flags.Mag_Symbol_Flag(p) = 1;
    bool enabled = false;
    scripts[148] = [&] {
        winkit::Dlg_Put_Text(1233, "P n m a");
        winkit::Dlg_User_Combo(1236, 1);
        enabled = winkit::Dlg_Enabled(1248);
        EXPECT_EQ(winkit::Dlg_Get_Integer(1234), 8);  // the general multiplicity
        winkit::Dlg_Grid_User_Check(1237, 1, 6, true);  // operator 2
        winkit::Dlg_Grid_User_Check(1237, 2, 6, true);  // operator 4
        winkit::Dlg_User_Check(1248, true);
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Edit_Phase_Symmetry(p, 10);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(Phase_Flags.Isy(p), 0);
    ASSERT_EQ(Phase_Flags.Nsym(p), 4);
    ASSERT_EQ(Phase_Flags.Cen(p), 2);
    const int want[5] = {1, -1, 1, -1, -1};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Phase_Flags.Phase_Op_Time_Reversal(p, k), want[k - 1]);
    const std::string saved = Save_As("tr.zid");
    EXPECT_EQ(Lines_From(saved, "! Time Reversal Operations on Crystal Space Group", 2),
              (std::vector<std::string>{"! Time Reversal Operations on Crystal Space Group",
                                        "  1 -1  1 -1 -1"}));
    EXPECT_NE(saved.find("P n m a              Magnetic symmetry below"), std::string::npos);

    // Unchecked, the inversion keeps its time: +1 in the file.
    scripts[148] = [&] {
        winkit::Dlg_User_Check(1248, false);
        winkit::Dlg_Press_Button(1);
    };
    ondrel::Edit_Phase_Symmetry(p, 10);
    EXPECT_EQ(Lines_From(Save_As("tr2.zid"), "! Time Reversal Operations on Crystal Space Group", 2)
                  .back(),
              "  1 -1  1 -1  1");
}

}  // namespace
