// Structure files as other programs write them: rhombohedral cells named by a symbol without
// its axes, sites all equally partial, long uncertainties, and loop rows beyond column 132.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crystal/atom_records.h"
#include "formats/formats_cif_write.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf_write.h"
#include "formats_test_support.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_orbits.h"

using namespace quarnel;
using formats_test::Data_File;
using formats_test::Scratch_File;
using formats_test::Structure;
using formats_test::Text_Of;

namespace {

Structure Load(const std::string& file, const char* mode) {
    Structure s;
    Load_Crystal_Structure(file, s.cell, s.group, s.atoms, mode);
    return s;
}

// The shortest distance from atom a to any image of atom b, over every operator of the group
// and the lattice translations of two cells around, in the cell's own Cartesian frame.
double Shortest_Distance(const Structure& s, int a, int b) {
    const Vec3& p = s.atoms.Atoms(a).Position;
    const Vec3& q = s.atoms.Atoms(b).Position;
    double best = 1.0e9;
    for (int k = 1; k <= s.group.Multiplicity; ++k) {
        const auto& op = s.group.Operators(k);
        double image[3];
        for (int i = 1; i <= 3; ++i) {
            image[i - 1] = op.Translation(i);
            for (int j = 1; j <= 3; ++j) image[i - 1] += op.Rotation(i, j) * q(j);
        }
        for (int l = -2; l <= 2; ++l)
            for (int m = -2; m <= 2; ++m)
                for (int n = -2; n <= 2; ++n) {
                    const double f[3] = {image[0] + l - p(1), image[1] + m - p(2),
                                         image[2] + n - p(3)};
                    double d2 = 0.0;
                    for (int i = 1; i <= 3; ++i) {
                        double x = 0.0;
                        for (int j = 1; j <= 3; ++j) x += s.cell.Cr_Orth_cel(i, j) * f[j - 1];
                        d2 += x * x;
                    }
                    best = std::min(best, std::sqrt(d2));
                }
    }
    return best;
}

// Corundum, hexagonal a = 4.7589, c = 12.991, Al at 0 0 0.35216, O at 0.30624 0 0.25: the
// shortest Al-O distance worked by hand from those coordinates is 1.8547 A. On rhombohedral
// axes (a_r = 5.12843, alpha = 55.2874) the group has 12 operators, on hexagonal ones 36;
// either way Al2O3 keeps 12 Al and 18 O per hexagonal cell, 4 and 6 per rhombohedral one.
TEST(Field_Files, An_R_Symbol_Without_Axes_Takes_The_Axes_Of_The_Cell) {
    const std::string hexagonal = Text_Of({
        "data_corundum_h",
        "_cell_length_a 4.7589",
        "_cell_length_b 4.7589",
        "_cell_length_c 12.991",
        "_cell_angle_alpha 90",
        "_cell_angle_beta 90",
        "_cell_angle_gamma 120",
        "_symmetry_space_group_name_H-M 'R -3 c'",
        "loop_",
        "_atom_site_label",
        "_atom_site_type_symbol",
        "_atom_site_fract_x",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "Al1 Al3+ 0 0 0.35216",
        "O1 O2- 0.30624 0 0.25",
    });
    Scratch_File hex_file("corundum_hexagonal.cif", hexagonal);
    Scratch_File qkf_file(
        "corundum_rhombohedral.qkf",
        Text_Of({"cell 5.12843 5.12843 5.12843 55.2874 55.2874 55.2874", "spgr R -3 c",
                 "atom Al1 Al3+ 0.35216 0.35216 0.35216", "atom O1 O2- 0.55624 -0.05624 0.25"}));
    struct Case {
        std::string file;
        const char* mode;
        int operators;
        int al_mult;
        int o_mult;
    };
    const Case cases[] = {
        {Data_File("corundum_rhombohedral.cif"), "CIF", 12, 4, 6},
        {qkf_file.Name(), "QKF", 12, 4, 6},
        {hex_file.Name(), "CIF", 36, 12, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Structure s = Load(c.file, c.mode);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_FALSE(Format_Warning) << Format_Warning_Text;
        EXPECT_EQ(s.group.Multiplicity, c.operators);
        EXPECT_EQ(s.group.Number, 167);
        ASSERT_EQ(s.atoms.Atom_Count, 2);
        EXPECT_EQ(s.atoms.Atoms(1).Mult, c.al_mult);
        EXPECT_EQ(s.atoms.Atoms(2).Mult, c.o_mult);
        // Full sites: the stored occupancy is m / M.
        EXPECT_FLOAT_EQ(s.atoms.Atoms(1).Occ, float(c.al_mult) / float(c.operators));
        EXPECT_NEAR(Shortest_Distance(s, 1, 2), 1.8547, 0.001);
    }
}

// The rhombohedral file with its operators given as a loop reads as before, and its symbol,
// now taken on the cell's axes, names the same operators: no warning.
TEST(Field_Files, An_R_Symbol_Beside_Its_Operators_Is_Checked_On_The_Cells_Axes) {
    const Structure alone = Load(Data_File("corundum_rhombohedral.cif"), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    std::ifstream in(Data_File("corundum_rhombohedral.cif"));
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string loop = "loop_\n_symmetry_equiv_pos_as_xyz\n";
    for (int k = 1; k <= alone.group.Multiplicity; ++k)
        loop += "'" + std::string(Trimmed(alone.group.Operator_Texts(k))) + "'\n";
    text.insert(text.find("loop_"), loop);
    Scratch_File with_ops("corundum_rhombohedral_ops.cif", text);
    const Structure s = Load(with_ops.Name(), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_FALSE(Format_Warning) << Format_Warning_Text;
    EXPECT_EQ(s.group.Multiplicity, 12);
    EXPECT_NEAR(Shortest_Distance(s, 1, 2), 1.8547, 0.001);
}

// A cell on neither axes cannot say which group an R symbol without its suffix names: the file
// is refused with the reason, whatever reader.
TEST(Field_Files, An_R_Symbol_On_A_Cell_Of_Neither_Axes_Is_Refused) {
    const std::string said =
        "\"R -3 c\" needs rhombohedral axes (a=b=c, alpha=beta=gamma) or hexagonal ones (a=b, "
        "gamma=120); the cell is neither";
    Scratch_File cif("corundum_cubic_cell.cif",
                     Text_Of({"data_x", "_cell_length_a 5.1", "_cell_length_b 5.1",
                              "_cell_length_c 5.1", "_symmetry_space_group_name_H-M 'R -3 c'",
                              "loop_", "_atom_site_label", "_atom_site_fract_x",
                              "_atom_site_fract_y", "_atom_site_fract_z", "Al1 0.35 0.35 0.35"}));
    Scratch_File qkf(
        "corundum_orthorhombic_cell.qkf",
        Text_Of({"cell 4.7589 4.7589 12.991 90 90 90", "spgr R -3 c", "atom Al1 Al 0 0 0.35216"}));
    const std::pair<std::string, const char*> files[] = {{cif.Name(), "CIF"}, {qkf.Name(), "QKF"}};
    for (const auto& [file, mode] : files) {
        SCOPED_TRACE(file);
        const Structure s = Load(file, mode);
        EXPECT_TRUE(Format_Error);
        EXPECT_NE(Format_Error_Text.find(said), std::string::npos) << Format_Error_Text;
        EXPECT_EQ(s.group.Multiplicity, 0);
    }
}

// CIF occupancies are chemical: sites all half occupied stay half occupied, in what the reader
// stores (0.5 m / M) and in what the writer writes, instead of being taken for a list written
// at another scale.
TEST(Field_Files, Equal_Partial_Occupancies_Keep_Their_Value) {
    const Structure s = Load(Data_File("calcium_fluoride_half.cif"), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(s.atoms.Atom_Count, 2);
    EXPECT_FALSE(s.atoms.Scaled_Occupancies);
    EXPECT_EQ(s.group.Multiplicity, 192);
    EXPECT_EQ(s.atoms.Atoms(1).Mult, 4);
    EXPECT_EQ(s.atoms.Atoms(2).Mult, 8);
    EXPECT_FLOAT_EQ(s.atoms.Atoms(1).Occ, 0.5f * 4.0f / 192.0f);
    EXPECT_FLOAT_EQ(s.atoms.Atoms(2).Occ, 0.5f * 8.0f / 192.0f);

    const std::string written = test_support::Scratch_Path("caf2_half_written.cif").string();
    Write_CIF_Submission_Form(written, 2, "half", s.cell, s.group, s.atoms);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    const Structure back = Load(written, "CIF");
    std::remove(written.c_str());
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(back.atoms.Atom_Count, 2);
    for (int i = 1; i <= 2; ++i)
        EXPECT_FLOAT_EQ(back.atoms.Atoms(i).Occ, s.atoms.Atoms(i).Occ) << i;
}

// Values with long and four-digit uncertainties go through a written QKF file with what the
// CIF gave: the same cell and sites (to the rounding of reading a number), never asterisks.
TEST(Field_Files, Long_Uncertainties_Read_Back_From_The_Written_QKF) {
    const Structure s = Load(Data_File("long_uncertainties.cif"), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_NEAR(s.cell.Lengths(3), 14.26920510, 2.0e-6);
    EXPECT_NEAR(s.cell.Lengths_Std(3), 0.00000015, 1.0e-12);
    EXPECT_NEAR(s.cell.Lengths_Std(1), 0.0250, 1.0e-7);
    EXPECT_NEAR(s.atoms.Atoms(1).Position_Std(3), 0.0027, 1.0e-8);

    const std::string qkf = test_support::Scratch_Path("long_su_written.qkf").string();
    ASSERT_EQ(runtime::Open_Unit(33, qkf, {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Write_QKF(33, s.cell, s.group, s.atoms, "long uncertainties");
    runtime::Close_Unit(33);
    std::ifstream in(qkf);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    EXPECT_NE(text.find("10.233(25)"), std::string::npos) << text;
    EXPECT_NE(text.find("0.6163(27)"), std::string::npos) << text;
    const Structure back = Load(qkf, "QKF");
    std::remove(qkf.c_str());
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    auto same = [](float got, float want) {
        EXPECT_NEAR(got, want, 1.0e-6f * std::max(1.0f, std::fabs(want)));
    };
    for (int i = 1; i <= 3; ++i) {
        same(back.cell.Lengths(i), s.cell.Lengths(i));
        EXPECT_NEAR(back.cell.Lengths_Std(i), s.cell.Lengths_Std(i),
                    1.0e-5f * s.cell.Lengths_Std(i));
    }
    ASSERT_EQ(back.atoms.Atom_Count, s.atoms.Atom_Count);
    for (int a = 1; a <= s.atoms.Atom_Count; ++a)
        for (int i = 1; i <= 3; ++i) {
            same(back.atoms.Atoms(a).Position(i), s.atoms.Atoms(a).Position(i));
            EXPECT_NEAR(back.atoms.Atoms(a).Position_Std(i), s.atoms.Atoms(a).Position_Std(i),
                        1.0e-5f * s.atoms.Atoms(a).Position_Std(i));
        }
}

// Two rows of the atom loop on one line of 243 characters, the second beyond column 132: both
// atoms are read.
TEST(Field_Files, A_Loop_Line_Beyond_Column_132_Gives_Every_Row) {
    const Structure s = Load(Data_File("rutile_long_line.cif"), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(s.atoms.Atom_Count, 2);
    EXPECT_EQ(s.atoms.Atoms(2).Label, "O1");
    EXPECT_FLOAT_EQ(s.atoms.Atoms(2).Position(1), 0.3045f);
    EXPECT_EQ(s.atoms.Atoms(2).Mult, 4);
    EXPECT_EQ(s.atoms.Atoms(1).Mult, 2);
}

// The QKF written from a CIF with anisotropic atoms: values the CIF gave with their digits keep
// them (7.1234(3), 0.12345(6)); values computed from them, the betas from the U's, B from Uiso and
// the occupancies m/M, are written with an uncertainty of one or two digits, as CIF writers write
// them, and the file reads back. Fe101's beta11 is 2 pi^2 U11 a*^2 with U11 = 0.0110(2) and
// a* = 1 / (a sin beta): 0.0045680 +- 0.0000831, written 0.00457(8).
TEST(Field_Files, Computed_Values_Are_Written_With_Short_Uncertainties) {
    const Structure s = Load(Data_File("two_blocks.cif"), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(s.atoms.Atom_Count, 4);
    const double pi = std::acos(-1.0);
    const double a_star = 1.0 / (7.1234 * std::sin(104.567 * pi / 180.0));
    EXPECT_NEAR(s.atoms.Atoms(2).Aniso(1), 2 * pi * pi * 0.0110 * a_star * a_star, 1e-8);

    const std::string qkf = test_support::Scratch_Path("computed_su_written.qkf").string();
    ASSERT_EQ(runtime::Open_Unit(35, qkf, {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Write_QKF(35, s.cell, s.group, s.atoms, "computed uncertainties");
    runtime::Close_Unit(35);
    std::ifstream in(qkf);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    for (const char* read : {"7.1234(3)", "104.567(8)", "0.12345(6)", "0.31234(6)", "0.07456(7)"})
        EXPECT_NE(text.find(read), std::string::npos) << read << "\n" << text;
    EXPECT_NE(text.find("Beta    0.00457(8) "), std::string::npos) << text;
    // No uncertainty of more than two digits anywhere: every one of the file is computed but
    // those the CIF gave, which have at most two.
    for (std::size_t open = text.find('('); open != std::string::npos;
         open = text.find('(', open + 1)) {
        const std::size_t close = text.find(')', open);
        ASSERT_NE(close, std::string::npos);
        const std::string inside = text.substr(open + 1, close - open - 1);
        if (inside.find_first_not_of("0123456789") != std::string::npos) continue;  // a comment
        EXPECT_LE(inside.size(), 2u) << inside;
    }

    const Structure back = Load(qkf, "QKF");
    std::remove(qkf.c_str());
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(back.atoms.Atom_Count, 4);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(back.cell.Lengths(i), s.cell.Lengths(i));
    // A value written to its uncertainty u (u x 10^d between 2 and 20 for d decimals) is off by
    // at most half a unit of its last decimal, u / 4.
    for (int a = 1; a <= 4; ++a) {
        const Atom_Record &want = s.atoms.Atoms(a), &got = back.atoms.Atoms(a);
        SCOPED_TRACE(want.Label);
        for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(got.Position(i), want.Position(i));
        EXPECT_NEAR(got.Occ, want.Occ, 0.5e-5);
        EXPECT_EQ(got.Thermal_Type, want.Thermal_Type);
        if (want.Thermal_Type != "aniso") {
            EXPECT_NEAR(got.Biso, want.Biso, 0.25 * want.Biso_Std + 1e-6);
            continue;
        }
        for (int k = 1; k <= 6; ++k)
            EXPECT_NEAR(got.Aniso(k), want.Aniso(k), 0.25 * want.Aniso_Std(k) + 1e-9) << k;
    }
}

}  // namespace
