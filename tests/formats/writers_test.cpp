// Writers of structure files: what they write reads back through the suite's own readers, and
// the fixed lines and columns are those of the formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "crystal/cell_conversions.h"
#include "formats/formats_cif_write.h"
#include "formats/formats_export.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf_write.h"
#include "formats/formats_shelx_write.h"
#include "formats_test_support.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"

using namespace quarnel;

namespace {

namespace fs = std::filesystem;
constexpr double Pi = 3.14159265358979323846;

std::string Read_All(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines_Of_File(const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(Read_All(name));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Scratch_Name {
    explicit Scratch_Name(std::string_view name) : path(test_support::Scratch_Path(name)) {}
    ~Scratch_Name() {
        std::error_code ec;
        for (const char* ext : {"", ".vts", ".pdb", ".pgrid", ".ggrid"})
            fs::remove(path.string() + ext, ec);
    }
    std::string Name() const { return path.string(); }
    fs::path path;
};

// Monoclinic cell (beta far from 90) with deviations, P 1 21/c 1, and one atom of every
// displacement kind: isotropic, betas, U_ij and B_ij.
struct Structure {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Vec6 u;  // the anisotropic U shared by the three anisotropic atoms
};

// beta_ij = 2 pi^2 a*_i a*_j U_ij, from reciprocal lengths computed here.
Vec6 Beta_Of_U(const Vec6& u, const Vec3& a, const Vec3& angles) {
    const double d = Pi / 180.0;
    const double ca = std::cos(angles(1) * d), cb = std::cos(angles(2) * d),
                 cg = std::cos(angles(3) * d);
    const double sa = std::sin(angles(1) * d), sb = std::sin(angles(2) * d),
                 sg = std::sin(angles(3) * d);
    const double v = a(1) * a(2) * a(3) * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    const double r[3] = {a(2) * a(3) * sa / v, a(1) * a(3) * sb / v, a(1) * a(2) * sg / v};
    const int p[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    Vec6 beta;
    for (int k = 0; k < 6; ++k)
        beta(k + 1) = static_cast<float>(2 * Pi * Pi * r[p[k][0]] * r[p[k][1]] * u(k + 1));
    return beta;
}

Structure Make_Structure() {
    Structure s;
    Setup_Cell_Metrics(Vec3{{7.1234f, 9.8765f, 5.4321f}}, Vec3{{90.0f, 104.567f, 90.0f}}, s.cell,
                       "A", Vec3{{0.0003f, 0.0004f, 0.0002f}}, Vec3{{0.0f, 0.005f, 0.0f}});
    Set_SpaceGroup("P 1 21/c 1", s.group);
    s.u = Vec6{{0.012f, 0.015f, 0.020f, 0.002f, 0.004f, -0.001f}};
    Allocate_Atom_List(4, s.atoms);
    const char* labels[] = {"Fe1", "O2", "Mn3", "Co4"};
    const char* symbols[] = {"Fe", "O", "Mn", "Co"};
    for (int i = 1; i <= 4; ++i) {
        Atom_Record& a = s.atoms.Atoms(i);
        a.Label = labels[i - 1];
        a.Chem_Symbol = a.Scatt_Symbol = symbols[i - 1];
        a.Position = Vec3{{0.1234f + 0.1f * i, 0.2345f - 0.05f * i, 0.3456f + 0.07f * i}};
        a.Position_Std = Vec3{{0.0003f, 0.0002f, 0.0f}};
        a.Occ = i == 4 ? 0.5f : 1.0f;
        a.Occ_Std = i == 4 ? 0.02f : 0.0f;
        a.Mult = 4;
        a.Biso = 0.75f;
        a.Biso_Std = 0.02f;
    }
    Atom_Record& o = s.atoms.Atoms(2);
    o.Thermal_Type = "aniso";
    o.Aniso_Type = "beta";
    o.Aniso = Beta_Of_U(s.u, s.cell.Lengths, s.cell.Angles);
    Atom_Record& mn = s.atoms.Atoms(3);
    mn.Thermal_Type = "aniso";
    mn.Aniso_Type = "u_ij";
    mn.Aniso = s.u;
    mn.Aniso_Std = Vec6{{0.001f, 0.001f, 0.002f, 0.0005f, 0.0005f, 0.0005f}};
    Atom_Record& co = s.atoms.Atoms(4);
    co.Thermal_Type = "aniso";
    co.Aniso_Type = "b_ij";
    for (int k = 1; k <= 6; ++k) co.Aniso(k) = static_cast<float>(8 * Pi * Pi) * s.u(k);
    return s;
}

void Expect_Same_Structure(const Structure& s, const Cell_Type& cell,
                           const SpaceGroup_Record& group, const Atom_List_Record& atoms,
                           bool with_sigmas) {
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(cell.Lengths(i), s.cell.Lengths(i), 1e-4);
        EXPECT_NEAR(cell.Angles(i), s.cell.Angles(i), 1e-3);
        EXPECT_NEAR(cell.Lengths_Std(i), s.cell.Lengths_Std(i), 1e-6);
        EXPECT_NEAR(cell.Angles_Std(i), s.cell.Angles_Std(i), 1e-6);
    }
    EXPECT_EQ(group.Number, 14);
    EXPECT_EQ(group.Multiplicity, 4);
    ASSERT_EQ(atoms.Atom_Count, 4);
    const Vec6 beta = Beta_Of_U(s.u, s.cell.Lengths, s.cell.Angles);
    for (int i = 1; i <= 4; ++i) {
        const Atom_Record& want = s.atoms.Atoms(i);
        const Atom_Record& got = atoms.Atoms(i);
        SCOPED_TRACE(want.Label);
        EXPECT_EQ(got.Label, want.Label);
        EXPECT_EQ(got.Chem_Symbol, want.Chem_Symbol);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_NEAR(got.Position(k), want.Position(k), 1e-5);
            if (with_sigmas) EXPECT_NEAR(got.Position_Std(k), want.Position_Std(k), 1e-6);
        }
        EXPECT_NEAR(got.Occ, want.Occ, 1e-5);
        EXPECT_EQ(got.Thermal_Type, want.Thermal_Type);
        if (want.Thermal_Type == "isotr") {
            EXPECT_NEAR(got.Biso, want.Biso, 2e-4);
            continue;
        }
        EXPECT_EQ(got.Aniso_Type, "beta");
        // Betas without deviations are written with five decimals.
        for (int k = 1; k <= 6; ++k) EXPECT_NEAR(got.Aniso(k), beta(k), 5.1e-6) << k;
    }
}

TEST(QKF_Writer, A_Written_Structure_Reads_Back_Whole_And_Twice_The_Same) {
    const Structure s = Make_Structure();
    Scratch_Name file("write_qkf.qkf");
    std::string first;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(runtime::Open_Unit(31, file.Name(), {.status = runtime::File_Status::Replace}),
                  runtime::IO_OK);
        Write_QKF(31, s.cell, s.group, s.atoms, "Monoclinic test");
        runtime::Close_Unit(31);
        if (pass == 0) first = Read_All(file.Name());
    }
    EXPECT_EQ(Read_All(file.Name()), first);

    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Load_Crystal_Structure(file.Name(), cell, group, atoms, "QKF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    Expect_Same_Structure(s, cell, group, atoms, true);
    EXPECT_NEAR(atoms.Atoms(4).Occ_Std, 0.02f, 1e-6);
    EXPECT_NEAR(atoms.Atoms(1).Biso_Std, 0.02f, 1e-6);

    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "TITLE Monoclinic test");
    EXPECT_EQ(lines[1], "!  Automatically generated QKF file (Write_QKF)");
    EXPECT_EQ(lines[2].size(), 92u);
    EXPECT_EQ(lines[3], "Cell  7.1234(3)       9.8765(4)       5.43210(20)     90.00000        "
                        "104.567(5)      90.00000       ");
    EXPECT_EQ(lines[4], "!     Space Group #  14");
    EXPECT_EQ(lines[5], "Spgr  " + std::string("P 1 21/c 1") + std::string(10, ' '));
    EXPECT_EQ(lines[6].substr(0, 13), "!      Atom  ");
    EXPECT_EQ(lines[7].substr(0, 19), "Atom     Fe1  Fe   ");
    // Betas on "Beta" from column 8, the converted U on a comment line; U_ij from column 7.
    EXPECT_EQ(lines[9].substr(0, 8), "Beta    ");
    EXPECT_EQ(lines[10].substr(0, 14), "!U_ij   0.0120");
    EXPECT_EQ(lines[12].substr(0, 13), "U_ij   0.0120");
    EXPECT_EQ(lines[13].substr(0, 7), "!Beta  ");
    EXPECT_EQ(lines[15].substr(0, 13), "B_ij   0.9474");  // 8 pi^2 0.012
}

TEST(QKF_Writer, Edge_Texts_And_Groups_Without_A_Symbol_Read_Back) {
    Structure s = Make_Structure();
    // A group known only by its operators.
    s.group.HM_Symbol.clear();
    // A 14-character negative text followed by a negative one, and a text that overflows.
    s.atoms.Atoms(1).Biso = 123.456789f;
    s.atoms.Atoms(1).Biso_Std = 0.0000021f;
    s.atoms.Atoms(1).Position(2) = -0.2f;
    s.atoms.Atoms(1).Position(1) = -0.123456f;
    s.atoms.Atoms(1).Position_Std(1) = 0.0000012f;
    Scratch_Name file("write_qkf_edge.qkf");
    ASSERT_EQ(runtime::Open_Unit(32, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Write_QKF(32, s.cell, s.group, s.atoms, " ");
    runtime::Close_Unit(32);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    EXPECT_EQ(lines[0], "TITLE ");
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Load_Crystal_Structure(file.Name(), cell, group, atoms, "QKF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_EQ(group.Multiplicity, 4);
    ASSERT_EQ(atoms.Atom_Count, 4);
    std::string fe_line;
    for (const std::string& line : lines)
        if (line.starts_with("Atom ") && fe_line.empty()) fe_line = line;
    EXPECT_NEAR(atoms.Atoms(1).Biso, 123.456789f, 1e-5) << fe_line;
    EXPECT_NEAR(atoms.Atoms(1).Biso_Std, 0.000002f, 1e-8) << fe_line;
    EXPECT_NEAR(atoms.Atoms(1).Position(1), -0.123456f, 1e-7);
    EXPECT_NEAR(atoms.Atoms(1).Position_Std(1), 0.0000012f, 1e-8);
    EXPECT_NEAR(atoms.Atoms(1).Position(2), -0.2f, 1e-6);

    // The atom block alone: an empty list, and no comment line without a cell.
    Atom_List_Record none;
    ASSERT_EQ(runtime::Open_Unit(32, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Put_QKF_Atoms(none, 32);
    Put_QKF_Atoms(s.atoms, 32);
    runtime::Close_Unit(32);
    const std::vector<std::string> block = Lines_Of_File(file.Name());
    ASSERT_EQ(block.size(), 9u);  // no atoms, header, 4 atoms, 3 anisotropic lines
    EXPECT_EQ(block[0], "!  No atoms ...");
    for (const std::string& line : block) EXPECT_NE(line[0] == '!' ? line.substr(1, 4) : "", "U_ij");
}

TEST(QKF_Writer, Long_Labels_Widen_The_Label_Column) {
    Atom_List_Record atoms;
    Allocate_Atom_List(2, atoms);
    atoms.Atoms(1).Label = "A2345678901234567890";
    atoms.Atoms(2).Label = "B";
    Scratch_Name file("write_qkf_labels.qkf");
    ASSERT_EQ(runtime::Open_Unit(33, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Put_QKF_Atoms(atoms, 33);
    runtime::Close_Unit(33);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "!" + std::string(22, ' ') +
                            "Atom  Type     x/a           y/b           z/c           Biso       "
                            "   Occ           Spin    Charge    Info");
    EXPECT_EQ(lines[1].substr(0, 30), "Atom    A2345678901234567890  ");
    EXPECT_EQ(lines[2].substr(0, 30), "Atom                       B  ");
}

TEST(QKF_Writer, A_Failing_Write_Is_Reported) {
    Format_Error = false;
    Put_QKF_Atoms(Make_Structure().atoms, 47);  // no file is open on unit 47
    EXPECT_TRUE(Format_Error);
    EXPECT_NE(Format_Error_Text.find("unit 47"), std::string::npos);
}

}  // namespace
