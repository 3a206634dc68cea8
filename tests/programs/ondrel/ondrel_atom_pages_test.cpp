// The nuclear and magnetic atom pages of the Refinement dialog, worked through the kit: the
// thermal models and their grids, SASH blocks, the species column, the buttons, the atom count
// of a phase that is not the last, and the edits reaching the engine.

#include <cmath>
#include <filesystem>
#include <regex>
#include <set>

#include "engine/setup/param_names.h"
#include "engine/storage/phase_table.h"
#include "ondrel_codewords.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Atom_Arrays;
using engine::Phase_Flags;
using engine::Run_Controls;
using ondrel_test::Editor_Test;
using ondrel_test::Picture_Path;
namespace fs = std::filesystem;

constexpr int Refinement = 104, Nuclear = 174, Magnetic = 178;
constexpr int Count = 1356, Atoms = 1353, Thermal = 1354, Sash = 1355;
constexpr int Magnetic_Atoms = 1357, Moments = 1358, Others = 1272;

class Atom_Pages : public Editor_Test {
  protected:
    // The Refinement dialog with the Atoms button of `phase` pressed, the page worked by
    // `page` (number `number`), then OK.
    void Work(int phase, int number, std::function<void()> page) {
        scripts[number] = std::move(page);
        scripts[Refinement] = [phase] {
            winkit::Dlg_Put_Tab(1093, phase);
            winkit::Dlg_User_Change(1093);
            winkit::Dlg_Press_Button(1034);
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1030);
    }
    static void Choose(int row, int option) {
        winkit::Dlg_Grid_Put_Combo(Atoms, row, 13, option);
        winkit::Dlg_User_Change(Atoms);
    }
    static int Count_Shown() {
        int n = -1;
        winkit::Dlg_Get_Integer(Count, n);
        return n;
    }
    static void Set_Count(int n) {
        winkit::Dlg_Put_Integer(Count, n);
        winkit::Dlg_User_Change(Count);
    }
};

// Every page opened and closed with OK unchanged: the saved control file is the one before.
class Unchanged_Page : public Atom_Pages {
  protected:
    void Expect_Unchanged(const std::string& example, int phase, int page) {
        Open(example);
        const std::string before = Save_As("before.zid");
        Work(phase, page, [] { winkit::Dlg_Press_Button(1); });
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Save_As("after.zid"), before);
    }
};

TEST_F(Unchanged_Page, GarnetNuclear) {
    Expect_Unchanged("garnet", 1, Nuclear);
}
TEST_F(Unchanged_Page, LamnoNuclear) {
    Expect_Unchanged("lamno3", 1, Nuclear);
}
TEST_F(Unchanged_Page, LamnoMagnetic) {
    Expect_Unchanged("lamno3", 2, Magnetic);
}

// The same with the thermal models the page has grids for: betas, form-factor coefficients and
// a SASH block (values with more digits than the page shows, which must survive).
TEST_F(Atom_Pages, UnchangedThermalGridsLeaveTheFileIdentical) {
    Open("garnet");
    auto& aa = Atom_Arrays;
    aa.N_t(1) = 2;
    aa.xl(1, 4) = 0.0f;
    aa.xl_Code(1, 4) = 0.0f;
    for (int s = 13; s <= 18; ++s) aa.xl(1, s) = 0.0012345f * float(s), aa.xl_Code(1, s) = 0.0f;
    aa.xl_Code(1, 13) = 301.0f;
    aa.Atom_Type(2) = "SASH";
    aa.N_t(2) = 4;
    for (int k = 19; k <= 32; ++k) aa.xl(2, k) = 0.123456f * float(k - 18);
    aa.SASH_Records = 1;
    aa.Spc(2) = 1;
    aa.SASH_Type(1) = "ylmp";
    aa.SASH_Count(1) = 2;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) aa.SASH_Matrix(i, j, 1) = i == j ? 1.0f : 0.0f;
    for (int i = 1; i <= 3; ++i) aa.SASH_Terms(i, 1, 1) = i, aa.SASH_Terms(i, 2, 1) = 2 * i;
    const std::string before = Save_As("before.zid");
    Work(1, Nuclear, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(Thermal), 28);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Thermal), 2);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Sash), 3);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_nuclear_thermal")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(Save_As("after.zid"), before);
}

// The thermal option of an atom: its B cell, its thermal row and what OK stores.
TEST_F(Atom_Pages, ThermalOptionsOfAnAtom) {
    Open("garnet");
    auto& aa = Atom_Arrays;
    for (int s = 13; s <= 18; ++s) aa.xl(1, s) = 0.001f * float(s), aa.xl_Code(1, s) = 0.0f;
    aa.xl_Code(1, 14) = 311.0f;
    Work(1, Nuclear, [] {
        EXPECT_EQ(Count_Shown(), 6);
        EXPECT_FALSE(winkit::Dlg_Enabled(Thermal));
        EXPECT_FALSE(winkit::Dlg_Enabled(Sash));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Atoms, 1), "Atom #  1");
        Choose(1, 2);  // Anisotropic
        EXPECT_NE(winkit::Dlg_Grid_Get_Text(Atoms, 1, 9).find("0.00000"), std::string::npos);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Atoms, 1, 9), winkit::Cell_Read_Only);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Atoms, 1, 10), winkit::Cell_Read_Only);
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(Atoms, 1, 10));
        ASSERT_TRUE(winkit::Dlg_Enabled(Thermal));
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(Thermal), 14);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Thermal, 1), "B11");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Thermal, 11), "B23");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Thermal, 1), "Atom #  1");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Thermal, 1, 13), winkit::Cell_Read_Only);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(Thermal, 1, 4));  // B22 refined in the job
        float b11 = 0.0f;
        winkit::Dlg_Grid_Get_Real(Thermal, 1, 1, b11);
        EXPECT_NEAR(b11, 0.013f, 1e-5);
        winkit::Dlg_Grid_User_Check(Thermal, 1, 2, true);
        Choose(4, 4);  // BIso -> BAniso: no thermal row
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Thermal), 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Atoms, 4, 9), winkit::Cell_Enabled);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(aa.N_t(1), 2);
    EXPECT_EQ(aa.xl(1, 4), 0.0f);
    EXPECT_EQ(aa.xl_Code(1, 4), 0.0f);
    EXPECT_EQ(aa.xl_Code(1, 13), 1.0f);
    EXPECT_EQ(aa.xl_Code(1, 14), 311.0f);
    EXPECT_NEAR(aa.xl(1, 18), 0.018f, 1e-6);
    EXPECT_EQ(aa.N_t(4), -2);
    EXPECT_FLOAT_EQ(aa.xl(4, 4), 0.7896f);

    // Back to isotropic: the B cell is free again and the betas stay in the job.
    aa.xl(1, 4) = 0.5f;
    Work(1, Nuclear, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Atoms, 1, 9), winkit::Cell_Read_Only);
        Choose(1, 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Atoms, 1, 9), winkit::Cell_Enabled);
        EXPECT_FALSE(winkit::Dlg_Enabled(Thermal));
        winkit::Dlg_Grid_Put_Text(Atoms, 1, 9, "0.6");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(aa.N_t(1), 0);
    EXPECT_FLOAT_EQ(aa.xl(1, 4), 0.6f);
    EXPECT_NEAR(aa.xl(1, 18), 0.018f, 1e-6);
    EXPECT_EQ(aa.xl_Code(1, 13), 1.0f);
}

// Anisotropic and form-factor atoms together: 28 columns with the mixed labels, the
// anisotropic row locked beyond its six betas; OK reads each atom's own row.
TEST_F(Atom_Pages, MixedThermalGrid) {
    Open("garnet");
    auto& aa = Atom_Arrays;
    aa.N_t(2) = 4;
    for (int k = 19; k <= 32; ++k) aa.xl(2, k) = float(k - 18), aa.xl_Code(2, k) = 0.0f;
    struct Label_Case {
        int column;
        const char* title;
    };
    Work(1, Nuclear, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(Thermal), 28);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Thermal, 1), "F1 ");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Thermal, 13), "F7");
        Choose(5, 2);  // an anisotropic atom after the form-factor one
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(Thermal), 2);
        for (const Label_Case& c : {Label_Case{1, "B11/F1"}, Label_Case{11, "B23/F6"},
                                    Label_Case{13, "F 7"}, Label_Case{27, "F14"}})
            EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Thermal, c.column), c.title);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Thermal, 1), "Atom #  2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Thermal, 2), "Atom #  5");
        for (int col = 15; col <= 28; ++col)
            EXPECT_EQ(winkit::Dlg_Grid_Get_State(Thermal, 2, col), winkit::Cell_Read_Only) << col;
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Thermal, 1, 27), winkit::Cell_Enabled);
        winkit::Dlg_Grid_Put_Text(Thermal, 1, 27, "-3.5");
        winkit::Dlg_Grid_Put_Text(Thermal, 2, 3, "0.0042");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(aa.N_t(2), 4);
    EXPECT_FLOAT_EQ(aa.xl(2, 32), -3.5f);
    EXPECT_FLOAT_EQ(aa.xl(2, 19), 1.0f);
    EXPECT_EQ(aa.N_t(5), 2);
    EXPECT_FLOAT_EQ(aa.xl(5, 14), 0.0042f);
}

// Fix All clears every box, Refine Positions ticks x, y, z: a new tick is the marker, a kept
// one its codeword.
TEST_F(Atom_Pages, FixAllAndRefinePositions) {
    Open("garnet");
    Work(1, Nuclear, [] {
        winkit::Dlg_Press_Button(1343);
        for (int r = 1; r <= 6; ++r)
            for (int c = 4; c <= 12; c += 2) EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(Atoms, r, c));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(Atoms, 6, 3), Colour_Fixed);
        winkit::Dlg_Press_Button(1269);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(Atoms, 1, 3), Colour_Refined);
        winkit::Dlg_Press_Button(1);
    });
    auto& aa = Atom_Arrays;
    for (int a = 1; a <= 6; ++a) {
        EXPECT_EQ(aa.xl_Code(a, 4), 0.0f) << a;
        EXPECT_EQ(aa.xl_Code(a, 5), 0.0f) << a;
    }
    EXPECT_EQ(aa.xl_Code(1, 1), 1.0f);
    EXPECT_EQ(aa.xl_Code(6, 1), 201.0f);
    EXPECT_EQ(aa.xl_Code(6, 3), 221.0f);
}

// The SASH atom of the second phase edits the second record; a "klj " block has two index rows
// and its third row locked.
TEST_F(Atom_Pages, SashBlockOfTheSecondPhase) {
    Open("garnet");
    engine::Copy_Phase(1);
    Phase_Flags.Nph = 2;
    engine::Pattern_Block.Phase_Contribution(2, 1) = 1;
    auto& aa = Atom_Arrays;
    for (int a : {1, 7}) aa.Atom_Type(a) = "SASH", aa.N_t(a) = 4;
    aa.SASH_Records = 2;
    aa.SASH_Type(1) = "ylmp";
    aa.SASH_Count(1) = 1;
    aa.SASH_Type(2) = "klj";
    aa.SASH_Count(2) = 2;
    for (int r = 1; r <= 2; ++r)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) aa.SASH_Matrix(i, j, r) = float(10 * r + 3 * (i - 1) + j);
    aa.SASH_Terms(1, 1, 2) = 4, aa.SASH_Terms(2, 1, 2) = 1;
    aa.SASH_Terms(1, 2, 2) = 6, aa.SASH_Terms(2, 2, 2) = 2;
    Work(2, Nuclear, [] {
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(Sash), 3);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Sash, 1), "Atom #  1");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Combo(Sash, 1, 1), 2);
        float m12 = 0.0f;
        winkit::Dlg_Grid_Get_Real(Sash, 1, 4, m12);
        EXPECT_FLOAT_EQ(m12, 22.0f);  // M(1,2) of record 2
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Sash, 1, 7), "l");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Sash, 2, 7), "j");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Sash, 2, 9), "2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Sash, 3, 8), winkit::Cell_Read_Only);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Sash, 1, 10), winkit::Cell_Read_Only);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Sash, 2, 6), winkit::Cell_Read_Only);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_nuclear_sash")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Grid_Put_Text(Sash, 3, 5, "0.5");
        winkit::Dlg_Grid_Put_Text(Sash, 1, 9, "8");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_FLOAT_EQ(aa.SASH_Matrix(3, 3, 2), 0.5f);
    EXPECT_EQ(aa.SASH_Terms(1, 2, 2), 8);
    EXPECT_EQ(aa.SASH_Terms(2, 1, 2), 1);
    EXPECT_FLOAT_EQ(aa.SASH_Matrix(3, 3, 1), 19.0f);
    const std::string saved = Save_As("sash.zid");
    EXPECT_NE(saved.find("klj   2"), std::string::npos) << saved;
}

// With Jdi 3 and "BVS" the species column is editable, before and after a change of the count;
// with another keyword it stays read-only and Spc is kept.
TEST_F(Atom_Pages, SpeciesColumnOfBondValencePhases) {
    Open("garnet");
    Phase_Flags.Jdi(1) = 3;
    for (const char* keyword : {"BVS", "XYZ"}) {
        SCOPED_TRACE(keyword);
        Phase_Flags.Bvs_Keyword(1) = keyword;
        Atom_Arrays.Spc(2) = 1;
        const bool bvs = std::string(keyword) == "BVS";
        Work(1, Nuclear, [bvs] {
            const auto state = bvs ? winkit::Cell_Enabled : winkit::Cell_Read_Only;
            EXPECT_EQ(winkit::Dlg_Grid_Get_State(Atoms, 2, 14), state);
            Set_Count(5);
            Set_Count(6);
            EXPECT_EQ(winkit::Dlg_Grid_Get_State(Atoms, 2, 14), state);
            winkit::Dlg_Grid_Put_Text(Atoms, 2, 14, "3");
            // The row dropped and taken again is blank: refill it.
            winkit::Dlg_Grid_Put_Text(Atoms, 6, 1, "O6");
            winkit::Dlg_Grid_Put_Text(Atoms, 6, 2, "O");
            for (int c = 3; c <= 11; c += 2) winkit::Dlg_Grid_Put_Text(Atoms, 6, c, "0.1");
            winkit::Dlg_Press_Button(1);
        });
        EXPECT_EQ(Atom_Arrays.Spc(2), bvs ? 3 : 1);
    }
}

// A count raised on a phase that is not the last keeps the later phase's atoms; a count that
// would pass the job's atoms is refused before anything is stored.
TEST_F(Atom_Pages, AtomCountOfAPhaseBeforeTheLast) {
    Open("lamno3");
    auto& aa = Atom_Arrays;
    ASSERT_EQ(aa.Atom_Label(5), "Mn");
    const float rx = aa.xl(5, 6), code = aa.xl_Code(5, 6);
    const int mag = aa.Mag(5);
    Work(1, Nuclear, [] {
        Set_Count(5);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Atoms, 5), "Atom #  5");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Atoms, 5, 1), "");
        winkit::Dlg_Grid_Put_Text(Atoms, 5, 1, "O5");
        winkit::Dlg_Grid_Put_Text(Atoms, 5, 2, "O");
        for (int c = 3; c <= 11; c += 2) winkit::Dlg_Grid_Put_Text(Atoms, 5, c, "0.25");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Phase_Flags.Nat(1), 5);
    EXPECT_EQ(aa.Atom_Label(5), "O5");
    EXPECT_FLOAT_EQ(aa.xl(5, 1), 0.25f);
    EXPECT_EQ(aa.Atom_Label(6), "Mn");
    EXPECT_EQ(aa.Atom_Type(6), "MMN3");
    EXPECT_EQ(aa.xl(6, 6), rx);
    EXPECT_EQ(aa.xl_Code(6, 6), code);
    EXPECT_EQ(aa.Mag(6), mag);
    const std::string saved = Save_As("more.zid");
    EXPECT_NE(saved.find("O5     O"), std::string::npos);

    // 5 + 400 atoms in the phases, a nuclear count of 431 would make 831.
    ASSERT_TRUE(engine::Resize_Phase_Atoms(2, 400));
    Work(1, Nuclear, [] {
        Set_Count(431);
        winkit::Dlg_Press_Button(1);
        winkit::Dlg_Press_Button(2);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("at most 830 atoms"), std::string::npos) << boxes[0];
    EXPECT_EQ(Phase_Flags.Nat(1), 5);
    EXPECT_EQ(aa.Atom_Label(6), "Mn");
}

// A value cell left empty: the message, the page closes, the rows before it are stored.
TEST_F(Atom_Pages, EmptyCellStopsTheAtomPass) {
    Open("garnet");
    Work(1, Nuclear, [] {
        winkit::Dlg_Grid_Put_Text(Atoms, 2, 1, "Fe2x");
        winkit::Dlg_Grid_Put_Text(Atoms, 3, 5, "");
        winkit::Dlg_Grid_Put_Text(Atoms, 4, 1, "Al4x");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Some cells are undefined (II)"}));
    EXPECT_EQ(Atom_Arrays.Atom_Label(2), "Fe2x");
    EXPECT_EQ(Atom_Arrays.Atom_Label(4), "Al4");
}

// The moment grid's titles by Jbt and Isy, and what OK stores from each grid.
TEST_F(Atom_Pages, MagneticGridsByKindAndBasisFunctions) {
    Open("lamno3");
    auto& aa = Atom_Arrays;
    Phase_Flags.Jbt(2) = -1;
    Work(2, Magnetic, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Moments, 1), "Re[M]");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Moments, 11), "Im[The]");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Moments, 13), "MPhase");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Others, 5), "B33");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Others, 1, 8), winkit::Cell_Read_Only);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Magnetic_Atoms, 1, 3), "1");
        winkit::Dlg_Grid_Put_Text(Moments, 1, 3, "45.0");
        winkit::Dlg_Grid_Put_Text(Others, 1, 5, "0.003");
        winkit::Dlg_Press_Button(1343);
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(Moments, 1, 2));
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_FLOAT_EQ(aa.xl(5, 7), 45.0f);
    EXPECT_FLOAT_EQ(aa.xl(5, 15), 0.003f);
    EXPECT_EQ(aa.xl_Code(5, 6), 0.0f);
    EXPECT_EQ(aa.xl_Code(5, 4), 0.0f);

    Phase_Flags.Jbt(2) = 1;
    Phase_Flags.Isy(2) = -2;
    Work(2, Magnetic, [] {
        EXPECT_FALSE(winkit::Dlg_Enabled(Moments));
        EXPECT_EQ(winkit::Dlg_Get_Text(1397), "Basis Functions Coefficients");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Others, 19), "MPhase");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Others, 1), "Atom #  1");
        for (int k = 1; k <= 10; ++k)
            winkit::Dlg_Grid_Put_Text(Others, 1, 2 * k - 1, std::to_string(k));
        winkit::Dlg_Grid_User_Check(Others, 1, 20, true);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_magnetic_basis")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(aa.xl(5, 5 + k), float(k)) << k;
    for (int k = 7; k <= 9; ++k) EXPECT_FLOAT_EQ(aa.xl(5, 6 + k), float(k)) << k;
    EXPECT_FLOAT_EQ(aa.xl(5, 12), 10.0f);
    EXPECT_EQ(aa.xl_Code(5, 12), 1.0f);
}

// A raised count adds empty rows; OK with an empty cell there stores the rows before it.
TEST_F(Atom_Pages, MagneticCountRaisedWithEmptyRow) {
    Open("lamno3");
    Work(2, Magnetic, [] {
        Set_Count(2);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Moments), 2);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Others, 2), "Atom #  2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(Others, 2, 8), winkit::Cell_Read_Only);
        winkit::Dlg_Grid_Put_Text(Magnetic_Atoms, 1, 5, "0.01");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Phase_Flags.Nat(2), 2);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(5, 1), 0.01f);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "Some Cells are undefined");
}

TEST_F(Atom_Pages, PictureOfTheNuclearPage) {
    Open("garnet");
    Work(1, Nuclear, [] {
        EXPECT_EQ(Count_Shown(), 6);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_nuclear_garnet")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(2);
    });
}

TEST_F(Atom_Pages, PictureOfTheMagneticPage) {
    Open("lamno3");
    Work(2, Magnetic, [] {
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_magnetic_lamno3")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(2);
    });
}

#ifdef MARL_PROGRAM
using ondrel_test::Refined_Names;

// The starting value the engine lists for a refined parameter.
double Starting_Value(const std::string& listing, const std::string& name) {
    const std::regex line("Symbolic Name: +" + name + R"( +(\S+))");
    std::smatch m;
    if (!std::regex_search(listing, m, line)) return NAN;
    return std::stod(m[1]);
}

std::string Atom_Name(int atom, int slot, int phase) {
    std::string name;
    engine::Get_Atom_Param_Name(atom, slot, phase, name);
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

// On garnet the O atom's x (held first) ticked and its Biso changed on the page, saved with
// automatic numbering: the engine refines x of O as one more parameter, from the new Biso.
TEST_F(Atom_Pages, GarnetAtomEditsReachTheEngine) {
    Open("garnet");
    Run_Controls.NCY = 1;
    Run_Controls.Aut_Flag = true;
    Atom_Arrays.xl_Code(6, 1) = 0.0f;
    Save_As("before.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"before"}, winkit::Process_Mode::Hidden_Wait),
              0);
    const std::set<std::string> before = Refined_Names(console_test::Read_File("before.out"));
    ASSERT_FALSE(before.empty());
    Work(1, Nuclear, [] {
        winkit::Dlg_Grid_Put_Text(Atoms, 6, 9, "1.1");
        winkit::Dlg_Grid_User_Check(Atoms, 6, 4, true);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(Atoms, 6, 3), Colour_Refined);
        winkit::Dlg_Press_Button(1);
    });
    const std::string saved = Save_As("ticked.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"ticked"}, winkit::Process_Mode::Hidden_Wait), 0)
        << saved;
    const std::string listing = console_test::Read_File("ticked.out");
    std::set<std::string> expected = before;
    expected.insert(Atom_Name(6, 1, 1));
    EXPECT_EQ(expected.size(), before.size() + 1);
    EXPECT_EQ(Refined_Names(listing), expected);
    EXPECT_NEAR(Starting_Value(listing, Atom_Name(6, 4, 1)), 1.1, 1e-6);
    EXPECT_NEAR(Starting_Value(listing, Atom_Name(6, 1, 1)), -0.03, 1e-6);
}

// On lamno3 the magnetic atom's moment edited on its page, and its My ticked: the engine starts
// from the new moment and refines My as well.
TEST_F(Atom_Pages, LamnoMomentEditsReachTheEngine) {
    Open("lamno3");
    Run_Controls.NCY = 1;
    Run_Controls.Aut_Flag = true;
    Save_As("before.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"before"}, winkit::Process_Mode::Hidden_Wait),
              0);
    const std::set<std::string> before = Refined_Names(console_test::Read_File("before.out"));
    Work(2, Magnetic, [] {
        winkit::Dlg_Grid_Put_Text(Moments, 1, 1, "2.5");
        winkit::Dlg_Grid_Put_Text(Moments, 1, 3, "0.5");
        winkit::Dlg_Grid_User_Check(Moments, 1, 4, true);
        winkit::Dlg_Press_Button(1);
    });
    const std::string saved = Save_As("moment.zid");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"moment"}, winkit::Process_Mode::Hidden_Wait), 0)
        << saved;
    const std::string listing = console_test::Read_File("moment.out");
    std::set<std::string> expected = before;
    expected.insert(Atom_Name(5, 7, 2));
    EXPECT_EQ(expected.size(), before.size() + 1);
    EXPECT_EQ(Refined_Names(listing), expected);
    EXPECT_NEAR(Starting_Value(listing, Atom_Name(5, 6, 2)), 2.5, 1e-6);
    EXPECT_NEAR(Starting_Value(listing, Atom_Name(5, 7, 2)), 0.5, 1e-6);
}
#endif

}  // namespace

namespace {

constexpr int Rigid = 167, Free_Grid = 1361, Block_Grid = 1407, Internal_Grid = 1408;

// Garnet's phase turned into a rigid-body phase with the given atom labels: atom k at x = k/10,
// its block centre (X0, Y0, Z0) = (k, 2k, 3k) and angles (10k, 20k, 30k), internal
// coordinates (k + 0.5, 90, 180), Biso k / 4; slot 6 holds 100 + k to follow the atom.
class Rigid_Page : public Atom_Pages {
  protected:
    void Make_Rigid(const std::vector<std::string>& labels) {
        Open("garnet");
        Phase_Flags.Jbt(1) = 4;
        ASSERT_TRUE(engine::Resize_Phase_Atoms(1, int(labels.size())));
        auto& aa = Atom_Arrays;
        for (int k = 1; k <= int(labels.size()); ++k) {
            aa.Atom_Label(k) = labels[std::size_t(k - 1)];
            aa.Atom_Type(k) = labels[std::size_t(k - 1)][0] == 'O' ? "O" : "C";
            for (int s = 1; s <= engine::NAT_P; ++s) aa.xl(k, s) = aa.xl_Code(k, s) = 0.0f;
            aa.xl(k, 1) = 0.1f * float(k);
            aa.xl(k, 4) = 0.25f * float(k);
            aa.xl(k, 5) = 1.0f;
            aa.xl(k, 6) = 100.0f + float(k);
            const float block[6] = {float(k),         2.0f * float(k),  3.0f * float(k),
                                    10.0f * float(k), 20.0f * float(k), 30.0f * float(k)};
            const int slots[6] = {12, 13, 14, 7, 8, 15};
            for (int j = 0; j < 6; ++j) aa.xl(k, slots[j]) = block[j];
            aa.xl(k, 9) = float(k) + 0.5f;
            aa.xl(k, 10) = 90.0f;
            aa.xl(k, 11) = 180.0f;
        }
    }
    static std::vector<std::string> Labels() {
        std::vector<std::string> v;
        for (int a = 1; a <= Phase_Flags.Nat(1); ++a) v.push_back(Atom_Arrays.Atom_Label(a));
        return v;
    }
};

TEST_F(Rigid_Page, FreeAtomAndOneBlock) {
    Make_Rigid({"O", "C1", "C2", "C3"});
    Work(1, Rigid, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Free_Grid), 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Free_Grid, 1), "Atom #  1");
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(Block_Grid), 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Block_Grid, 1, 1), "C");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Block_Grid, 1, 2), "3");
        float x0 = 0.0f, chi = 0.0f;
        winkit::Dlg_Grid_Get_Real(Block_Grid, 1, 3, x0);
        winkit::Dlg_Grid_Get_Real(Block_Grid, 1, 13, chi);
        EXPECT_FLOAT_EQ(x0, 2.0f);  // C1 is the second atom
        EXPECT_FLOAT_EQ(chi, 60.0f);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Internal_Grid), 3);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Internal_Grid, 3), "#1");
        float r3 = 0.0f;
        winkit::Dlg_Grid_Get_Real(Internal_Grid, 3, 2, r3);
        EXPECT_FLOAT_EQ(r3, 4.5f);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_rigid_body")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"O", "C1", "C2", "C3"}));
    for (int a = 2; a <= 4; ++a) {
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 12), 2.0f) << a;
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 15), 60.0f) << a;
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 9), float(a) + 0.5f) << a;
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 6), 100.0f + float(a)) << a;
    }
}

TEST_F(Rigid_Page, FreeAtomAfterTheBlockIsWrittenFirst) {
    Make_Rigid({"C1", "C2", "O"});
    Atom_Arrays.xl(3, 2) = 0.777f;
    Work(1, Rigid, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Free_Grid, 1, 1), "O");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Labels(), (std::vector<std::string>{"O", "C1", "C2"}));
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 1), 0.3f);
    EXPECT_NEAR(Atom_Arrays.xl(1, 2), 0.777f, 1e-5);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 6), 103.0f);  // the unshown slot follows its atom
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, 6), 101.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(3, 12), 1.0f);  // C2 takes the centre stored on C1
}

// A first atom numbered 2: the message, and the atom kept among the free atoms.
TEST_F(Rigid_Page, BadFormatKeepsTheAtom) {
    Make_Rigid({"C2", "O"});
    Work(1, Rigid, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Free_Grid), 2);
        EXPECT_FALSE(winkit::Dlg_Enabled(1409));
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Bad Format for Rigid Body"}));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"C2", "O"}));
}

// Z-matrix titles, Refine B_iso on its two columns only, and a block renamed Ph.
TEST_F(Rigid_Page, LayoutButtonsAndRenamedBlock) {
    Make_Rigid({"O", "C1", "C2"});
    Work(1, Rigid, [] {
        winkit::Dlg_Press_Button(1343);
        winkit::Dlg_Press_Button(1509);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(Free_Grid, 1, 10));
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(Free_Grid, 1, 4));
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(Internal_Grid, 1, 9));
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(Internal_Grid, 2, 9));
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(Internal_Grid, 1, 3));
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(Block_Grid, 1, 4));
        winkit::Dlg_Put_Check(1311, true);
        winkit::Dlg_User_Change(1311);
        const char* titles[] = {"Distance", "Angle", "Torsion", "N1", "N2", "N3"};
        const int columns[] = {2, 4, 6, 8, 9, 10};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Internal_Grid, columns[k]), titles[k]);
        winkit::Dlg_Put_Check(1311, false);
        winkit::Dlg_User_Change(1311);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(Internal_Grid, 8), "B");
        winkit::Dlg_Grid_Put_Text(Block_Grid, 1, 1, "Ph");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(Labels(), (std::vector<std::string>{"O", "Ph1", "Ph2"}));
    EXPECT_EQ(Atom_Arrays.xl_Code(2, 4), 1.0f);
    EXPECT_EQ(Atom_Arrays.xl_Code(2, 9), 0.0f);
}

// A block given one more atom on the page: the phase grows, the new atom takes the block's
// centre, and the rows follow the count.
TEST_F(Rigid_Page, BlockGrowsByOneAtom) {
    Make_Rigid({"O", "C1", "C2"});
    Work(1, Rigid, [] {
        winkit::Dlg_Grid_Put_Text(Block_Grid, 1, 2, "3");
        winkit::Dlg_Grid_Set_Current_Cell(Block_Grid, 1, 2);
        winkit::Dlg_User_Change(Block_Grid);
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(Internal_Grid), 3);
        winkit::Dlg_Grid_Put_Text(Internal_Grid, 3, 1, "N");
        for (int c = 2; c <= 10; c += 2) winkit::Dlg_Grid_Put_Text(Internal_Grid, 3, c, "1.5");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"O", "C1", "C2", "C3"}));
    EXPECT_EQ(Atom_Arrays.Atom_Type(4), "N");
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(4, 12), 2.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(4, 9), 1.5f);
}

TEST_F(Rigid_Page, UnchangedPageLeavesTheFileIdentical) {
    Make_Rigid({"O", "C1", "C2", "C3"});
    for (int a = 3; a <= 4; ++a)
        for (int s : {7, 8, 12, 13, 14, 15}) Atom_Arrays.xl(a, s) = Atom_Arrays.xl(2, s);
    const std::string before = Save_As("rigid.zid");
    Work(1, Rigid, [] { winkit::Dlg_Press_Button(1); });
    EXPECT_EQ(Save_As("rigid_after.zid"), before);
}

}  // namespace

namespace {

constexpr int Conical = 183, Conical_Atoms = 1360, Cones = 1440;

// The magnetic phase of LaMnO3 given the conical kind: the moment grid's rows follow the
// atoms; an unreadable moment keeps the page open until it is corrected.
TEST_F(Atom_Pages, ConicalRows) {
    Open("lamno3");
    Phase_Flags.Jbt(2) = 5;
    auto& aa = Atom_Arrays;
    for (int k = 6; k <= 10; ++k) aa.xl(5, k) = float(k), aa.xl_Code(5, k) = 0.0f;
    aa.xl_Code(5, 9) = 351.0f;
    Work(2, Conical, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Cones), 1);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(Cones, 1, 8));
        float phase = 0.0f;
        winkit::Dlg_Grid_Get_Real(Cones, 1, 5, phase);
        EXPECT_FLOAT_EQ(phase, 8.0f);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Cones, 1), "Atom #  1");
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_conical")));
        ondrel_test::Expect_Sound_Layout();
        Set_Count(3);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Conical_Atoms), 3);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Cones), 3);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Cones, 3), "Atom #  3");
        Set_Count(1);
        winkit::Dlg_Grid_Put_Text(Cones, 1, 1, "");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(Conical));
        winkit::Dlg_Grid_Put_Text(Cones, 1, 1, "3.9");
        winkit::Dlg_Press_Button(1343);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Some Cells are undefined"}));
    EXPECT_FLOAT_EQ(aa.xl(5, 6), 3.9f);
    EXPECT_EQ(aa.xl_Code(5, 9), 0.0f);
    EXPECT_EQ(aa.xl_Code(5, 4), 0.0f);
    EXPECT_EQ(Phase_Flags.Nat(2), 1);
}

TEST_F(Unchanged_Page, LamnoConical) {
    Open("lamno3");
    Phase_Flags.Jbt(2) = 5;
    const std::string before = Save_As("before.zid");
    Work(2, Conical, [] { winkit::Dlg_Press_Button(1); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Save_As("after.zid"), before);
}

}  // namespace

namespace {

constexpr int Modes = 115, Mode_Atoms = 1028, Vectors = 1065, Amplitudes = 1066;

// Garnet's phase described by three symmetry modes of two polarisation vectors.
class Mode_Page : public Atom_Pages {
  protected:
    void Open_Mode_Job() {
        Copy_Example("garnet");
        std::string text = console_test::Read_File("garnet.zid");
        const std::string flags = "   6   0   0   0   0   0   0      0.0000   0   0";
        ASSERT_NE(text.find(flags), std::string::npos);
        text.replace(text.find(flags), flags.size(),
                     "   6   0   0   6   0   0   3      0.0000   0   0");
        const std::string last = "                201.00   211.00   221.00   231.00     0.00\n";
        ASSERT_NE(text.find(last), std::string::npos);
        text.insert(text.find(last) + last.size(),
                    "V_MODES 2\n"
                    "  1 O6     GM4-   0.1 0.2 0.3 0.5\n"
                    "  2 Fe2    GM4-   0.2 0.2 0.3 0.5\n"
                    "A_MODES 3 1 0 1\n"
                    "A1_GM4-  0.1 11.0\n"
                    "A2_GM4-  0.2 21.0\n"
                    "A3_GM4-  0.3 31.0\n");
        console_test::Write_File("modes.zid", text);
        Start({"modes.zid"});
        ASSERT_EQ(Phase_Flags.N_Amplitudes(1), 3) << boxes.size();
    }
};

TEST_F(Mode_Page, AmplitudesVectorsAndSlots) {
    Open_Mode_Job();
    const std::string before = Save_As("before.zid");
    Work(1, Modes, [] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(Mode_Atoms), 6);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Vectors, 2, 2), "Fe2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(Amplitudes, 3, 1), "A3_GM4-");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(Amplitudes, 1), "Mode #  1");
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_symmetry_modes")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Save_As("after.zid"), before);
    Phase_Flags.Last_Phase_Slot(2) = 97;
    Work(1, Modes, [] {
        winkit::Dlg_Put_Integer(1061, 2);
        winkit::Dlg_User_Change(1061);
        winkit::Dlg_Grid_Put_Text(Amplitudes, 2, 2, "0.75");
        winkit::Dlg_Grid_User_Check(Amplitudes, 1, 3, false);
        winkit::Dlg_Grid_Set_Current_Cell(Amplitudes, 2, 2);
        winkit::Dlg_User_Change(Amplitudes);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text_Colour(Amplitudes, 1, 2), Colour_Fixed);
        winkit::Dlg_Put_Integer(1062, 3);
        winkit::Dlg_User_Change(1062);
        ASSERT_GE(winkit::Dlg_Grid_Row_Count(Vectors), 3);
        const char* cells[] = {"3", "Y1", "GM1+", "0.5", "0", "0", "1.0"};
        for (int c = 1; c <= 7; ++c) winkit::Dlg_Grid_Put_Text(Vectors, 3, c, cells[c - 1]);
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Phase_Flags.N_Amplitudes(1), 2);
    EXPECT_EQ(Phase_Flags.Furth(1), 2);
    EXPECT_EQ(Phase_Flags.Last_Phase_Slot(1), 99);
    EXPECT_EQ(Phase_Flags.Last_Phase_Slot(2), 97);  // another phase keeps its own
    const auto& pp = engine::Phase_Pattern_Params;
    EXPECT_FLOAT_EQ(pp.Phase_Param_Values(1, 99, 1), 0.75f);
    EXPECT_EQ(pp.Phase_Param_Codes(1, 98, 1), 0.0f);
    EXPECT_EQ(pp.Phase_Param_Codes(1, 99, 1), 21.0f);
    ASSERT_EQ(Phase_Flags.N_Vector_Modes(1), 3);
    EXPECT_EQ(engine::Mode_Arrays.Mode_Atm(3, 1), "Y1");
    EXPECT_FLOAT_EQ(engine::Mode_Arrays.Mode_Coeff(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(engine::Mode_Arrays.Mode_V(2, 1, 1), 0.2f);  // kept through the new room
}

}  // namespace

namespace {

constexpr int Nuclear_Magnetic = 185, Modulated = 189;

// LaMnO3's magnetic phase as a nuclear-and-magnetic (10) or modulated (15) phase of two atoms:
// Mn with its moment (N_type 1) and a copy O1 of kind `second`.
class Fourier_Pages : public Atom_Pages {
  protected:
    void Make(int jbt, int second) {
        Open("lamno3");
        Phase_Flags.Jbt(2) = jbt;
        ASSERT_TRUE(engine::Resize_Phase_Atoms(2, 2));
        auto& aa = Atom_Arrays;
        aa.N_t(5) = 1;
        aa.Atom_Label(6) = "O1";
        aa.Atom_Type(6) = "O";
        aa.N_t(6) = second;
        for (int s = 1; s <= engine::NAT_P; ++s) aa.xl(6, s) = 0.01f * float(s);
        aa.xl(6, 5) = 0.5f;
    }
    static std::string Title(int grid, int column) {
        return winkit::Dlg_Grid_Get_Column_Title(grid, column);
    }
};

TEST_F(Fourier_Pages, MomentTitlesByKind) {
    struct Case {
        int jbt, isy;
        const char* first;
        const char* sixth;
    };
    for (const Case& c : {Case{10, 0, "Re[x]", "Im[z]"}, Case{-10, 0, "Re[m]", "Im[Thet]"},
                          Case{-10, -2, "C1", "C6"}}) {
        SCOPED_TRACE(c.jbt * 10 + c.isy);
        Make(10, 0);
        Phase_Flags.Jbt(2) = c.jbt;
        Phase_Flags.Isy(2) = c.isy;
        Work(2, Nuclear_Magnetic, [&c] {
            EXPECT_EQ(Title(1363, 1), c.first);
            EXPECT_EQ(Title(1363, 11), c.sixth);
            EXPECT_EQ(Title(1363, 13), "MPhase");
            winkit::Dlg_Press_Button(2);
        });
        engine::Deallocate_Refinement_Arrays();
    }
}

// Moment and thermal rows by N_type; a second atom made magnetic gets a row of its own with its
// stored moment while the first keeps what was typed into its row.
TEST_F(Fourier_Pages, RowsFollowTheirAtoms) {
    Make(10, 3);
    Work(2, Nuclear_Magnetic, [] {
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(1363), 2);
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(1364), 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1364, 1), "Atom #  2");
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1364), 14);
        EXPECT_EQ(Title(1364, 1), "B11");
        winkit::Dlg_Grid_Put_Text(1363, 1, 1, "2.75");  // Mn's Rx typed
        winkit::Dlg_Grid_Put_Combo(1362, 2, 15, 1);     // O1 isotropic: no rows
        winkit::Dlg_User_Change(1362);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1363), 1);
        EXPECT_FALSE(winkit::Dlg_Enabled(1364));
        winkit::Dlg_Grid_Put_Combo(1362, 2, 15, 2);  // O1 magnetic again
        winkit::Dlg_User_Change(1362);
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(1363), 2);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1363, 2), "Atom #  2");
        float rx = 0.0f, o1 = 0.0f;
        winkit::Dlg_Grid_Get_Real(1363, 1, 1, rx);
        winkit::Dlg_Grid_Get_Real(1363, 2, 3, o1);
        EXPECT_FLOAT_EQ(rx, 2.75f);
        EXPECT_FLOAT_EQ(o1, 0.07f);  // O1's slot 7
        winkit::Dlg_Grid_Put_Text(1362, 1, 3, "2");
        winkit::Dlg_Grid_Put_Text(1362, 1, 4, "-1");
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_nuclear_magnetic")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(boxes.empty());
    auto& aa = Atom_Arrays;
    EXPECT_FLOAT_EQ(aa.xl(5, 6), 2.75f);
    EXPECT_EQ(aa.Mag(5), 2);
    EXPECT_EQ(aa.Vek(5), -1);
    EXPECT_EQ(aa.N_t(6), 1);
    EXPECT_FLOAT_EQ(aa.xl(6, 13), 0.13f);  // the betas it no longer shows are kept
}

// Per-vector lines of a modulated phase: an atom with two lines has two rows, both labelled with
// it; a form-factor atom has no thermal row and keeps its values; more than six lines are refused.
TEST_F(Fourier_Pages, ModulatedLines) {
    Make(15, 4);
    auto& aa = Atom_Arrays;
    aa.Nki(6) = 2;
    aa.Dep(6, 2) = 3;
    Work(2, Modulated, [] {
        EXPECT_FALSE(winkit::Dlg_Enabled(1367));
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(1368), 2);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1368, 1), "Atom #  2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1368, 2), "Atom #  2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1368, 2, 15), "3");
        float d = 0.0f;
        winkit::Dlg_Grid_Get_Real(1368, 2, 1, d);
        EXPECT_FLOAT_EQ(d, 0.26f);  // slot 26: first value of line 2
        winkit::Dlg_Grid_Put_Text(1368, 2, 13, "0.5");
        winkit::Dlg_Grid_User_Check(1368, 2, 14, true);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(Picture_Path("atoms_modulated")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Grid_Put_Text(1365, 2, 16, "7");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(Modulated));
        winkit::Dlg_Grid_Put_Text(1365, 2, 16, "2");
        winkit::Dlg_Press_Button(1);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("at most 6 lines"), std::string::npos);
    EXPECT_FLOAT_EQ(aa.xl(6, 32), 0.5f);
    EXPECT_EQ(aa.xl_Code(6, 32), 1.0f);
    EXPECT_FLOAT_EQ(aa.xl(6, 19), 0.19f);
    EXPECT_EQ(aa.Nki(6), 2);
}

TEST_F(Fourier_Pages, UnchangedPagesLeaveTheFileIdentical) {
    for (int jbt : {10, 15}) {
        SCOPED_TRACE(jbt);
        Make(jbt, 3);
        Atom_Arrays.Nki(6) = jbt == 15 ? 1 : 0;
        // The files of the round before are another job's, which a save would ask to replace.
        for (const char* name : {"before.zid", "after.zid"}) fs::remove(name);
        const std::string before = Save_As("before.zid");
        Work(2, jbt == 10 ? Nuclear_Magnetic : Modulated, [] { winkit::Dlg_Press_Button(1); });
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Save_As("after.zid"), before);
        engine::Deallocate_Refinement_Arrays();
    }
}

}  // namespace
