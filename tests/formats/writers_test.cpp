// Writers of structure files: what they write reads back through the suite's own readers, and
// the fixed lines and columns are those of the formats.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystal/cell_conversions.h"
#include "formats/formats_cif_write.h"
#include "formats/formats_export.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf_write.h"
#include "formats/formats_shelx_write.h"
#include "formats_test_support.h"
#include "molecules/molecule_records.h"
#include "numerics/runtime_units.h"
#include "support/shifted_origin.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"

using namespace quarnel;

namespace {

namespace fs = std::filesystem;
constexpr double Pi = 3.14159265358979323846;

// Binary mode keeps each byte as it stands on disk, which the size checks and the raw float reads
// further down depend on. A file that cannot be opened gives an empty string, so a missing output
// shows as a failed comparison and not as an exception.
std::string Read_All(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Built on Read_All, so a carriage return would stay at the end of its line. The newline that ends
// the last line adds no empty entry, which the exact line counts in the tests count on.
std::vector<std::string> Lines_Of_File(const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(Read_All(name));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Holds a scratch path for one test and clears it at the end of the scope, also when an ASSERT
// leaves the test early. The exporters append their own extension to the name they are given, so
// the destructor tries the bare name and each of those extensions.
struct Scratch_Name {
    explicit Scratch_Name(std::string_view name) : path(test_support::Scratch_Path(name)) {}
    ~Scratch_Name() {
        // The error_code form of remove does not throw when a file is absent, as most of the five
        // names are. A directory goes only when it is empty, so tests that use the name for a
        // folder must empty it themselves.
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
    // The trigonometric functions take radians and the cell keeps degrees.
    const double d = Pi / 180.0;
    const double ca = std::cos(angles(1) * d), cb = std::cos(angles(2) * d),
                 cg = std::cos(angles(3) * d);
    const double sa = std::sin(angles(1) * d), sb = std::sin(angles(2) * d),
                 sg = std::sin(angles(3) * d);
    // Volume of a general triclinic cell, so the helper does not rely on the right angles of the
    // test cell.
    const double v =
        a(1) * a(2) * a(3) * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    // The reciprocal lengths a* = b c sin(alpha) / V and so on. For the test cell a* = 1 / (7.1234
    // sin 104.567) = 0.14505, so U11 = 0.012 becomes beta11 = 2 pi^2 0.14505^2 0.012 = 0.00498.
    const double r[3] = {a(2) * a(3) * sa / v, a(1) * a(3) * sb / v, a(1) * a(2) * sg / v};
    // Index pairs in the order in which the tensors are stored here: 11, 22, 33, 12, 13, 23. The
    // off-diagonal terms carry no factor of two; a tensor in another order would pair U values
    // with the wrong axes.
    const int p[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    Vec6 beta;
    for (int k = 0; k < 6; ++k)
        beta(k + 1) = static_cast<float>(2 * Pi * Pi * r[p[k][0]] * r[p[k][1]] * u(k + 1));
    return beta;
}

// The shared input of the writer tests. Several of them compare whole text lines made from these
// numbers, and the last but one compares files stored on disk, so a change of any value here means
// new expected texts and new fixtures.
Structure Make_Structure() {
    Structure s;
    Setup_Cell_Metrics(Vec3{{7.1234f, 9.8765f, 5.4321f}}, Vec3{{90.0f, 104.567f, 90.0f}}, s.cell,
                       "A", Vec3{{0.0003f, 0.0004f, 0.0002f}}, Vec3{{0.0f, 0.005f, 0.0f}});
    Set_SpaceGroup("P 1 21/c 1", s.group);
    // The one tensor from which the three anisotropic atoms are derived in three notations.
    // Expect_Same_Structure computes its betas from this field, so it must stay in step with the
    // tensors set below.
    s.u = Vec6{{0.012f, 0.015f, 0.020f, 0.002f, 0.004f, -0.001f}};
    // The list counts its atoms from 1, while the label and symbol arrays count from 0.
    Allocate_Atom_List(4, s.atoms);
    const char* labels[] = {"Fe1", "O2", "Mn3", "Co4"};
    const char* symbols[] = {"Fe", "O", "Mn", "Co"};
    for (int i = 1; i <= 4; ++i) {
        Atom_Record& a = s.atoms.Atoms(i);
        a.Label = labels[i - 1];
        a.Chem_Symbol = a.Scatt_Symbol = symbols[i - 1];
        // Three different steps give each atom its own general position. Atom 1 comes to 0.2234,
        // 0.1845, 0.4156, the numbers found again in the expected rows of the SHELX and CIF tests.
        a.Position = Vec3{{0.1234f + 0.1f * i, 0.2345f - 0.05f * i, 0.3456f + 0.07f * i}};
        // The zero deviation of z exercises the text without parentheses: the CIF row has
        // 0.2234(3) for x but plain 0.41560 for z.
        a.Position_Std = Vec3{{0.0003f, 0.0002f, 0.0f}};
        // Co4 alone is half occupied and alone has an occupancy deviation, so a writer that mixed
        // up the atoms or dropped the deviation would show it.
        a.Occ = i == 4 ? 0.5f : 1.0f;
        a.Occ_Std = i == 4 ? 0.02f : 0.0f;
        // Four is the multiplicity of the general position in this group, so an occupancy of 1
        // means a full site.
        a.Mult = 4;
        a.Biso = 0.75f;
        a.Biso_Std = 0.02f;
    }
    Atom_Record& o = s.atoms.Atoms(2);
    o.Thermal_Type = "aniso";
    o.Aniso_Type = "beta";
    // O2 holds betas, which depend on the cell, so the cell must be set up before this line.
    o.Aniso = Beta_Of_U(s.u, s.cell.Lengths, s.cell.Angles);
    Atom_Record& mn = s.atoms.Atoms(3);
    mn.Thermal_Type = "aniso";
    mn.Aniso_Type = "u_ij";
    mn.Aniso = s.u;
    // Mn3 is the one atom with tensor deviations; they give the QKF test its 0.012(1).
    mn.Aniso_Std = Vec6{{0.001f, 0.001f, 0.002f, 0.0005f, 0.0005f, 0.0005f}};
    Atom_Record& co = s.atoms.Atoms(4);
    co.Thermal_Type = "aniso";
    co.Aniso_Type = "b_ij";
    // B = 8 pi^2 U, so U11 = 0.012 becomes 0.94748, which the QKF test looks for at the start of
    // the B_ij line.
    for (int k = 1; k <= 6; ++k) co.Aniso(k) = static_cast<float>(8 * Pi * Pi) * s.u(k);
    return s;
}

// The structure the suite's loader reads from the file in the mode given.
Structure Read_Back(const std::string& file, const char* mode) {
    // A refusal by the loader is left in Format_Error, which the callers check before or along
    // with the fields returned here.
    Structure back;
    Load_Crystal_Structure(file, back.cell, back.group, back.atoms, mode);
    return back;
}

// Compares what a reader returned with the structure that was written. Passing false for
// with_sigmas leaves out the deviations of the positions, which SHELX atom lines do not hold;
// those of the cell are compared in either case, since ZERR carries them. An ASSERT in here ends
// this helper and not the test that called it.
void Expect_Same_Structure(const Structure& s, const Structure& back, bool with_sigmas) {
    const Cell_Type& cell = back.cell;
    const SpaceGroup_Record& group = back.group;
    const Atom_List_Record& atoms = back.atoms;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(cell.Lengths(i), s.cell.Lengths(i), 1e-4);
        EXPECT_NEAR(cell.Angles(i), s.cell.Angles(i), 1e-3);
        EXPECT_NEAR(cell.Lengths_Std(i), s.cell.Lengths_Std(i), 1e-6);
        EXPECT_NEAR(cell.Angles_Std(i), s.cell.Angles_Std(i), 1e-6);
    }
    // The number and order of P 1 21/c 1 are fixed here, so the helper fits structures in that
    // group alone.
    EXPECT_EQ(group.Number, 14);
    EXPECT_EQ(group.Multiplicity, 4);
    // The loop below indexes four atoms, so a shorter list must stop here.
    ASSERT_EQ(atoms.Atom_Count, 4);
    // One expected tensor serves the three anisotropic atoms, because their betas, U_ij and B_ij
    // describe the same U.
    const Vec6 beta = Beta_Of_U(s.u, s.cell.Lengths, s.cell.Angles);
    for (int i = 1; i <= 4; ++i) {
        const Atom_Record& want = s.atoms.Atoms(i);
        const Atom_Record& got = atoms.Atoms(i);
        SCOPED_TRACE(want.Label);
        EXPECT_EQ(got.Label, want.Label);
        EXPECT_EQ(got.Chem_Symbol, want.Chem_Symbol);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_NEAR(got.Position(k), want.Position(k), 1e-5);
            if (with_sigmas) {
                EXPECT_NEAR(got.Position_Std(k), want.Position_Std(k), 1e-6);
            }
        }
        EXPECT_NEAR(got.Occ, want.Occ, 1e-5);
        EXPECT_EQ(got.Thermal_Type, want.Thermal_Type);
        // The formats that store U round it: B = 0.75 gives U = 0.009499, which the CIF row shows
        // as 0.0095 and which reads back as B = 0.7501. The tolerance leaves room for that.
        if (want.Thermal_Type == "isotr") {
            EXPECT_NEAR(got.Biso, want.Biso, 2e-4);
            continue;
        }
        // The tensor comes back as betas whatever notation the file used, so the type is compared
        // with "beta" and not with the type of the atom written.
        EXPECT_EQ(got.Aniso_Type, "beta");
        // Betas without deviations are written with five decimals.
        for (int k = 1; k <= 6; ++k) EXPECT_NEAR(got.Aniso(k), beta(k), 5.1e-6) << k;
    }
}

// Writes the same structure twice and compares the bytes, then reads it back, then checks the
// fixed text. The second pass would differ if the writer kept state between calls or altered what
// it was given.
TEST(QKF_Writer, A_Written_Structure_Reads_Back_Whole_And_Twice_The_Same) {
    const Structure s = Make_Structure();
    Scratch_Name file("write_qkf.qkf");
    std::string first;
    for (int pass = 0; pass < 2; ++pass) {
        // Replace makes each pass start from an empty file; without it the second pass could meet
        // the lines of the first.
        ASSERT_EQ(runtime::Open_Unit(31, file.Name(), {.status = runtime::File_Status::Replace}),
                  runtime::IO_OK);
        Write_QKF(31, s.cell, s.group, s.atoms, "Monoclinic test");
        // The unit is closed before the file is read, so that no line is still waiting in a
        // buffer.
        runtime::Close_Unit(31);
        if (pass == 0) first = Read_All(file.Name());
    }
    EXPECT_EQ(Read_All(file.Name()), first);

    const Structure back = Read_Back(file.Name(), "QKF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    const Atom_List_Record& atoms = back.atoms;
    Expect_Same_Structure(s, back, true);
    // The shared comparison does not look at the deviations of occupancy and B, so they are
    // checked here on the atoms that have them.
    EXPECT_NEAR(atoms.Atoms(4).Occ_Std, 0.02f, 1e-6);
    EXPECT_NEAR(atoms.Atoms(1).Biso_Std, 0.02f, 1e-6);

    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "TITLE Monoclinic test");
    EXPECT_EQ(lines[1], "!  Automatically generated QKF file (Write_QKF)");
    EXPECT_EQ(lines[2].size(), 92u);
    // A value with a deviation is written with the digits the deviation reaches, 0.0003 giving
    // 7.1234(3), and one without gets five decimals, as 90.00000 does.
    EXPECT_EQ(lines[3],
              "Cell  7.1234(3)       9.8765(4)       5.4321(2)       90.00000        "
              "104.567(5)      90.00000       ");
    EXPECT_EQ(lines[4], "!     Space Group #  14");
    // The symbol has ten characters and is filled with ten blanks, a field of twenty.
    EXPECT_EQ(lines[5], "Spgr  " + std::string("P 1 21/c 1") + std::string(10, ' '));
    EXPECT_EQ(lines[6].substr(0, 13), "!      Atom  ");
    // Atom lines start at index 7. An isotropic atom takes one line; an anisotropic one is
    // followed by its tensor and, for betas and U_ij, by a comment line with the converted values.
    // So O2 has indices 8 to 10, Mn3 11 to 13, and the tensor of Co4 stands at 15.
    EXPECT_EQ(lines[7].substr(0, 19), "Atom     Fe1  Fe   ");
    // Betas on "Beta" from column 8, the converted U on a comment line; U_ij from column 7.
    EXPECT_EQ(lines[9].substr(0, 8), "Beta    ");
    EXPECT_EQ(lines[10].substr(0, 14), "!U_ij   0.0120");
    EXPECT_EQ(lines[12].substr(0, 16), "U_ij   0.012(1) ");
    EXPECT_EQ(lines[13].substr(0, 7), "!Beta  ");
    EXPECT_EQ(lines[15].substr(0, 13), "B_ij   0.9474");  // 8 pi^2 0.012
}

// Pushes the column widths: values whose texts fill or exceed their fields must still be separated
// from their neighbours, or the reader would join two numbers into one word.
TEST(QKF_Writer, Edge_Texts_And_Groups_Without_A_Symbol_Read_Back) {
    Structure s = Make_Structure();
    // A group known only by its operators.
    s.group.HM_Symbol.clear();
    // A 14-character negative text followed by a negative one, and a text that overflows.
    s.atoms.Atoms(1).Biso = 123.456789f;
    s.atoms.Atoms(1).Biso_Std = 0.0000021f;
    s.atoms.Atoms(1).Position(2) = -0.2f;
    s.atoms.Atoms(1).Position(1) = -0.123456f;
    // Two digits of this deviation need seven decimals, so the text is -0.1234560(12), the
    // fourteen characters meant above. The negative y comes straight after it.
    s.atoms.Atoms(1).Position_Std(1) = 0.0000012f;
    Scratch_Name file("write_qkf_edge.qkf");
    ASSERT_EQ(runtime::Open_Unit(32, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    // A blank title is trimmed away and leaves the keyword with its one blank.
    Write_QKF(32, s.cell, s.group, s.atoms, " ");
    runtime::Close_Unit(32);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    EXPECT_EQ(lines[0], "TITLE ");
    const Structure back = Read_Back(file.Name(), "QKF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    const Atom_List_Record& atoms = back.atoms;
    // With the symbol cleared, order 4 can come only from operators written in its place; a lost
    // symbol line would not give it.
    EXPECT_EQ(back.group.Multiplicity, 4);
    ASSERT_EQ(atoms.Atom_Count, 4);
    // Keeps the first atom line just to print it when one of the checks below fails.
    std::string fe_line;
    for (const std::string& line : lines)
        if (line.starts_with("Atom ") && fe_line.empty()) fe_line = line;
    EXPECT_NEAR(atoms.Atoms(1).Biso, 123.456789f, 1e-5) << fe_line;
    // The uncertainty keeps its two digits (21), which a rounding to one would lose.
    EXPECT_NEAR(atoms.Atoms(1).Biso_Std, 0.0000021f, 1e-9) << fe_line;
    EXPECT_NEAR(atoms.Atoms(1).Position(1), -0.123456f, 1e-7);
    EXPECT_NEAR(atoms.Atoms(1).Position_Std(1), 0.0000012f, 1e-8);
    EXPECT_NEAR(atoms.Atoms(1).Position(2), -0.2f, 1e-6);

    // The atom block alone: an empty list, and no comment line without a cell.
    Atom_List_Record none;
    ASSERT_EQ(runtime::Open_Unit(32, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    // Both calls write to the same open unit, so the single comment of the empty list comes first
    // and the block of the four atoms follows it.
    Put_QKF_Atoms(none, 32);
    Put_QKF_Atoms(s.atoms, 32);
    runtime::Close_Unit(32);
    const std::vector<std::string> block = Lines_Of_File(file.Name());
    // The count is 1 + 1 + 4 + 3. Write_QKF adds a converted tensor as a comment under betas and
    // U_ij, but that conversion needs a cell, which Put_QKF_Atoms is not given, so no such lines
    // may appear.
    ASSERT_EQ(block.size(), 9u);  // no atoms, header, 4 atoms, 3 anisotropic lines
    EXPECT_EQ(block[0], "!  No atoms ...");
    for (const std::string& line : block)
        EXPECT_NE(line[0] == '!' ? line.substr(1, 4) : "", "U_ij");
}

TEST(QKF_Writer, Long_Labels_Widen_The_Label_Column) {
    Atom_List_Record atoms;
    Allocate_Atom_List(2, atoms);
    // Twenty characters, longer than the labels of the other tests, to make the column grow.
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
    // The column takes the width of the longest label and the labels are set to its right edge:
    // both the long one and the single B end at column 28, with two blanks after them.
    EXPECT_EQ(lines[1].substr(0, 30), "Atom    A2345678901234567890  ");
    EXPECT_EQ(lines[2].substr(0, 30), "Atom                       B  ");
}

// The flag is shared by the module and is set on failure, so it is cleared first; otherwise an
// error left by an earlier test would pass this one. The message must name the unit, since there
// is no file name to give.
TEST(QKF_Writer, A_Failing_Write_Is_Reported) {
    Format_Error = false;
    Put_QKF_Atoms(Make_Structure().atoms, 47);  // no file is open on unit 47
    EXPECT_TRUE(Format_Error);
    EXPECT_NE(Format_Error_Text.find("unit 47"), std::string::npos);
}

// The same double write as for QKF, here with a writer that takes a file name and opens the file
// itself, followed by the fixed lines and the reading back.
TEST(SHELX_Writer, Mode_2_Reads_Back_With_Every_Atom) {
    const Structure s = Make_Structure();
    Scratch_Name file("write_shelx.ins");
    Write_SHELX_Instructions(file.Name(), 2, "Test  ", 0.71073f, 4, s.cell, s.group, s.atoms);
    const std::string first = Read_All(file.Name());
    Write_SHELX_Instructions(file.Name(), 2, "Test  ", 0.71073f, 4, s.cell, s.group, s.atoms);
    EXPECT_EQ(Read_All(file.Name()), first);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "TITL Test");
    EXPECT_EQ(lines[1], "CELL  0.71073   7.1234   9.8765   5.4321 90.000 104.567 90.000");
    EXPECT_EQ(lines[2], "ZERR   4       0.0003  0.0004  0.0002  0.000  0.005  0.000");
    // A positive code means a centre at the origin and 1 a primitive lattice. The centre accounts
    // for half of the four operators and the identity is implied, so a single SYMM line remains.
    EXPECT_EQ(lines[3], "LATT  1");
    EXPECT_EQ(lines[4].substr(0, 5), "SYMM ");
    EXPECT_EQ(lines[4].size(), 55u);
    EXPECT_EQ(lines[5], "SFAC Fe O Mn Co");
    // The number after the label is the place of the element in the SFAC line. The last number is
    // the occupancy 1 plus 10, the SHELX way of holding a parameter fixed.
    EXPECT_EQ(lines[11].substr(0, 51), "Fe1   1    0.22340    0.18450    0.41560   11.00000");
    const Structure back = Read_Back(file.Name(), "SHX");
    // Without this check a refused file would show up as a long list of differing fields instead
    // of the reader's own message.
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    Structure rounded = s;  // U are written with five decimals
    Expect_Same_Structure(rounded, back, false);
}

// Builds a group from its symbol for the tests that need others than that of Make_Structure. A
// suffix such as ":1" selects the first origin choice.
SpaceGroup_Record Group(const char* symbol) {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g);
    return g;
}

TEST(SHELX_Writer, Lattice_Codes_Blocks_And_A_Centre_Off_The_Origin) {
    const Structure s = Make_Structure();
    Scratch_Name file("write_shelx_latt.ins");
    // The sign of the code says whether the group has a centre at the origin and the number gives
    // the lattice: 1 for P, 3 for R, 4 for F, 5 for A and 7 for C. The five groups mix both signs.
    const struct {
        const char* symbol;
        const char* latt;
    } groups[] = {{"P -1", "LATT  1"},
                  {"C 1 c 1", "LATT -7"},
                  {"F 2 2 2", "LATT -4"},
                  {"A m m m", "LATT  5"},
                  {"R -3 m", "LATT  3"}};
    for (const auto& c : groups) {
        const SpaceGroup_Record g = Group(c.symbol);
        // The monoclinic cell and the atoms stay the same for each group, whether they suit it or
        // not, because just the instruction lines are looked at and nothing is read back in this
        // loop.
        Write_SHELX_Instructions(file.Name(), 5, "t", 1.5406f, 2, s.cell, g, s.atoms);
        const std::vector<std::string> lines = Lines_Of_File(file.Name());
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[3], c.latt) << c.symbol;
        // Mode 5: no block between UNIT and HKLF; one SYMM line per reduced operator but the first.
        const std::size_t n = lines.size();
        EXPECT_EQ(lines[n - 3], "UNIT ") << c.symbol;
        // Four lines up to LATT, the SYMM lines, then SFAC, UNIT and the two lines after it. F 2 2
        // 2 with four reduced operators gives 4 + 3 + 4 = 11 lines, and P -1 with one gives 8.
        EXPECT_EQ(n, 4u + static_cast<std::size_t>(g.Num_Reduced_Ops - 1) + 4u) << c.symbol;
    }
    // P -1 has no SYMM line, so UNIT stands at index 5 and the block that mode 0 adds begins at
    // index 6.
    Write_SHELX_Instructions(file.Name(), 0, "t", 1.5406f, 2, s.cell, Group("P -1"), s.atoms);
    EXPECT_EQ(Lines_Of_File(file.Name())[6], "PATT ");
    // A centre away from the origin has no LATT code: the acentric code and the inversion
    // images as SYMM lines, which read back to the group.
    const SpaceGroup_Record off = Group("P n n n:1");
    // Centring 0 marks a centre that is not at the origin. The rest of the test makes sense for
    // such a group alone, so it stops if the symbol builds something else.
    ASSERT_EQ(off.Centring, 0);
    Write_SHELX_Instructions(file.Name(), 5, "t", 1.5406f, 2, s.cell, off, s.atoms);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "LATT -1");
    // Each reduced operator appears with its inversion image, less the identity. P n n n has order
    // 8 and four reduced operators, so 2 * 4 - 1 = 7 lines.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("SYMM "); }),
              2 * off.Num_Reduced_Ops - 1);
    const Structure back = Read_Back(file.Name(), "SHX");
    EXPECT_TRUE(Same_Operator_Set(back.group, off));
}

// Each writer names a group by its symbol only where that symbol builds the group's own
// operators; otherwise it carries the operators, so that the next reader gets the same group:
// P 21/c in its own origin and moved (t' = t + (I - R) s, derived here), diamond in origin
// choice 1, a centre away from the origin.
TEST(Writers, Carry_The_Operators_Where_No_Symbol_Builds_Them) {
    using origin_test::Exact_Op;
    // The four operators of P 21/c written out by hand, so that the expected set does not come
    // from the symbol tables under test.
    const std::vector<Exact_Op> p21c =
        origin_test::Read_Ops({"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"});
    struct Case {
        std::vector<Exact_Op> ops;
        const char* spgr;  // the QKF symbol line, empty where generators stand instead
        const char* what;
    };
    // Ops_Of returns an optional, so both results are asserted before the table below dereferences
    // them.
    const std::optional<std::set<Exact_Op>> fd3m = origin_test::Ops_Of(Group("F d -3 m:1"));
    const std::optional<std::set<Exact_Op>> nnn = origin_test::Ops_Of(Group("P n n n:1"));
    ASSERT_TRUE(fd3m && nnn);
    // The shifts count in steps of 1/240 of an edge: 20 is 1/12, 15 is 1/16 and 24 is 1/10. A move
    // by s takes the inversion -x to -x + 2s, so 1/12 gives -x + 1/6, a translation the standard
    // symbol does not build.
    const Case cases[] = {
        {p21c, "Spgr  P 1 21/c 1", "P 21/c"},
        {origin_test::Shifted(p21c, {20, 20, 20}), "", "P 21/c moved by 1/12"},
        {origin_test::Shifted(p21c, {15, 15, 15}), "", "P 21/c moved by 1/16"},
        {origin_test::Shifted(p21c, {24, 0, 24}), "", "P 21/c moved by 1/10"},
        {std::vector<Exact_Op>(fd3m->begin(), fd3m->end()), "Spgr  F d -3 m:1", "F d -3 m:1"},
        {std::vector<Exact_Op>(nnn->begin(), nnn->end()), "Spgr  P n n n:1", "P n n n:1"},
    };
    Structure s = Make_Structure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array<std::string, 1> texts(static_cast<int>(c.ops.size()));
        for (int k = 1; k <= texts.size(); ++k) texts(k) = origin_test::Text_Of(c.ops[k - 1]);
        // The blank symbol with "GEN" builds the group from the operator texts alone, as for a
        // structure whose file gave no symbol.
        Set_SpaceGroup(" ", s.group, &texts, texts.size(), "GEN");
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        // Makes sure the group holds the intended operators before anything is written; a later
        // mismatch then belongs to a writer or a reader.
        ASSERT_TRUE(origin_test::Same_Set(c.ops, s.group));

        Scratch_Name qkf("write_any_origin.qkf");
        ASSERT_EQ(runtime::Open_Unit(32, qkf.Name(), {.status = runtime::File_Status::Replace}),
                  runtime::IO_OK);
        Write_QKF(32, s.cell, s.group, s.atoms);
        runtime::Close_Unit(32);
        const std::vector<std::string> lines = Lines_Of_File(qkf.Name());
        const auto spgr = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.starts_with("Spgr"); });
        // A file without a symbol line gives an empty text, which is what the moved groups expect.
        // This tells apart a group carried by its operators from one named by a symbol that
        // happens to read back.
        EXPECT_EQ(spgr == lines.end() ? "" : std::string(Trimmed(*spgr)), c.spgr);
        Structure back = Read_Back(qkf.Name(), "QKF");
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        // Sets of operators are compared and not symbols or orders, because the moved groups have
        // the same order and type as the unmoved one and differ in their translations alone.
        EXPECT_TRUE(origin_test::Same_Set(c.ops, back.group)) << "QKF";

        Scratch_Name ins("write_any_origin.ins");
        Write_SHELX_Instructions(ins.Name(), 2, "t", 0.71073f, 4, s.cell, s.group, s.atoms);
        back = Read_Back(ins.Name(), "SHX");
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_TRUE(origin_test::Same_Set(c.ops, back.group)) << "SHELX";

        Scratch_Name cif("write_any_origin.cif");
        Write_CIF_Submission_Form(cif.Name(), 2, "t", s.cell, s.group, s.atoms);
        back = Read_Back(cif.Name(), "CIF");
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        // For CIF a warning counts as a failure too, so the symbol and the operators in the file
        // may not leave the reader in doubt.
        EXPECT_FALSE(Format_Warning) << Format_Warning_Text;
        EXPECT_TRUE(origin_test::Same_Set(c.ops, back.group)) << "CIF";
    }
}

// Form 2 holds the structure alone. It is written twice for the same bytes, checked line by line,
// and read back with deviations.
TEST(CIF_Writer, The_Structural_Form_Reads_Back_With_Its_Rows_As_Written) {
    const Structure s = Make_Structure();
    Scratch_Name file("write_form.cif");
    Write_CIF_Submission_Form(file.Name(), 2, "My title", s.cell, s.group, s.atoms);
    const std::string first = Read_All(file.Name());
    Write_CIF_Submission_Form(file.Name(), 2, "My title", s.cell, s.group, s.atoms);
    EXPECT_EQ(Read_All(file.Name()), first);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], std::string(66, '#'));
    // A blank would end the name of a data block, so the one in the title is written as an
    // underscore.
    EXPECT_EQ(lines[4], "data_My_title");
    EXPECT_EQ(lines[9], "# 6. CRYSTAL DATA");
    EXPECT_EQ(lines[12], "_symmetry_space_group_name_H-M       'P 1 21/c 1'");
    // Returns the first line with the given start, or an empty text. An anisotropic atom has a row
    // in two loops; the first is that of positions and occupancies, which is the one the checks
    // below want.
    auto find = [&](std::string_view start) {
        for (const std::string& line : lines)
            if (line.starts_with(start)) return line;
        return std::string();
    };
    EXPECT_EQ(find("_cell_length_c"), Padded("_cell_length_c", 37) + "5.4321(2)");
    EXPECT_EQ(find("_cell_length_a"), Padded("_cell_length_a", 37) + "7.1234(3)");
    EXPECT_EQ(find("_cell_angle_beta"), Padded("_cell_angle_beta", 37) + "104.567(5)");
    // Isotropic row: U = B / 8 pi^2 = 0.75(2) / 78.957 = 0.00950(25).
    EXPECT_EQ(find(" Fe1 "), " Fe1  0.2234(3)  0.18450(20)  0.41560  0.0095(3)  1.00000 Uiso Fe  ");
    // Anisotropic row: the equivalent U of the monoclinic cell, (U11 + U22 + U33 + 2 U13 cos
    // beta) / 3 in its reciprocal-length form, not the mean of the diagonal.
    const double b = 104.567 * Pi / 180.0;
    const double ueq = (0.012 + 0.015 + 0.020 / 1.0 + 0.0) / 3.0;  // placeholder, set below
    (void)ueq;
    // With these factors the sum below is 0.01281 + 0.01500 + 0.02135 - 0.00215 = 0.04701, a third
    // of which is 0.01567. The last term is negative because beta is obtuse.
    const double sb = std::sin(b), cb = std::cos(b);
    // a* a = c* c = 1 / sin(beta) and b* b = 1 for this cell.
    const double ueq_mono =
        (0.012 / (sb * sb) + 0.015 + 0.020 / (sb * sb) + 2 * 0.004 * cb / (sb * sb)) / 3.0;
    const std::string mn = find(" Mn3 ");
    std::istringstream words(mn);
    std::string label, x, y, z, u, occ, type, symbol;
    words >> label >> x >> y >> z >> u >> occ >> type >> symbol;
    // The text is cut at the parenthesis to drop a deviation; when there is none, find returns
    // npos and the whole word is taken.
    EXPECT_NEAR(std::stod(u.substr(0, u.find('('))), ueq_mono, 1e-4) << mn;
    EXPECT_EQ(type, "Uani");
    EXPECT_EQ(symbol, "Mn");
    EXPECT_TRUE(find(" Co4 ").ends_with(" 0.50(2) Uani Co  ")) << find(" Co4 ");

    const Structure back = Read_Back(file.Name(), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    Expect_Same_Structure(s, back, true);
}

TEST(CIF_Writer, Blank_Titles_Symbols_And_Shared_First_Sites) {
    Structure s = Make_Structure();
    // An atom without a scattering symbol must still fill its column, or the row would be one word
    // short for the loop; a question mark, the CIF sign for unknown, is written.
    s.atoms.Atoms(3).Scatt_Symbol.clear();
    // Fe1 and O2 now share one site, each at one half. Their occupancies must be written as they
    // are and not scaled up to a full site.
    s.atoms.Atoms(2).Position = s.atoms.Atoms(1).Position;
    s.atoms.Atoms(1).Occ = s.atoms.Atoms(2).Occ = 0.5f;
    Scratch_Name file("write_form_edges.cif");
    Write_CIF_Submission_Form(file.Name(), 3, "   ", s.cell, s.group, s.atoms);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    EXPECT_EQ(lines[4], "data_?");
    EXPECT_EQ(lines[9], " ");  // form 3 has no section title
    // Records that the row was met, since the check in the loop would pass without a word if no
    // line began with Mn3.
    bool mn_seen = false;
    for (const std::string& line : lines) {
        if (line.find(" U") == std::string::npos) continue;  // rows of the aniso loop
        if (line.starts_with(" Fe1 ") || line.starts_with(" O2 ")) {
            EXPECT_NE(line.find(" 0.50000 "), std::string::npos) << line;
        }
        if (line.starts_with(" Mn3 ")) {
            mn_seen = true;
            EXPECT_TRUE(line.ends_with(" Uani ?   ")) << line;
        }
    }
    EXPECT_TRUE(mn_seen);
    // First two atoms 0.001 apart: two sites, each half occupied as stored.
    s.atoms.Atoms(2).Position(1) += 0.001f;
    Write_CIF_Submission_Form(file.Name(), 2, "t", s.cell, s.group, s.atoms);
    for (const std::string& line : Lines_Of_File(file.Name()))
        if (line.starts_with(" O2 ") && line.find(" U") != std::string::npos) {
            EXPECT_NE(line.find(" 0.50000 "), std::string::npos) << line;
        }
}

// Each site's occupancy whatever the order of the atoms: Co4, half occupied (0.50 +- 0.02),
// written first or last, and the others full; occupancies of a control file stored at twice m/M
// (every value v = occ M / m = 2) are halved.
TEST(CIF_Writer, Occupancies_Do_Not_Depend_On_The_Order_Of_The_Atoms) {
    struct Case {
        bool co_first;
        float scale;
    };
    for (const Case c : {Case{false, 1.0f}, Case{true, 1.0f}, Case{false, 2.0f}}) {
        Structure s = Make_Structure();
        // Tells the writer that the occupancies are on a common scale which it has to find itself.
        // In the third case they are stored as 2 for the full atoms and 1 +- 0.04 for Co4, and
        // must come out as 1.00000 and 0.50(2).
        s.atoms.Scaled_Occupancies = true;
        if (c.co_first) std::swap(s.atoms.Atoms(1), s.atoms.Atoms(4));
        for (int i = 1; i <= 4; ++i) {
            s.atoms.Atoms(i).Occ *= c.scale;
            // The deviation is scaled with its value, or the 2 in 0.50(2) would become a 1.
            s.atoms.Atoms(i).Occ_Std *= c.scale;
        }
        Scratch_Name file("write_form_order.cif");
        Write_CIF_Submission_Form(file.Name(), 2, "t", s.cell, s.group, s.atoms);
        std::map<std::string, std::string> occupancy;
        for (const std::string& line : Lines_Of_File(file.Name())) {
            std::istringstream words(line);
            std::string label, x, y, z, u, occ, type;
            // Picks the rows by their seventh word, Uiso or Uani. A row of the tensor loop has
            // seven words as well, the label and six numbers, but its seventh does not start with
            // a U.
            if (words >> label >> x >> y >> z >> u >> occ >> type && type.starts_with("U"))
                occupancy[label] = occ;
        }
        const std::map<std::string, std::string> expected = {
            {"Fe1", "1.00000"}, {"O2", "1.00000"}, {"Mn3", "1.00000"}, {"Co4", "0.50(2)"}};
        // Comparing the whole map also catches a row that is missing or one too many.
        EXPECT_EQ(occupancy, expected) << c.co_first << " " << c.scale;
    }
}

TEST(CIF_Writer, The_Isotropic_Oxygen_Row_Of_The_Layout) {
    Structure s = Make_Structure();
    Atom_List_Record one;
    Allocate_Atom_List(1, one);
    Atom_Record& o = one.Atoms(1);
    o.Label = "O1";
    o.Scatt_Symbol = "O";
    o.Position = Vec3{{0.1234f, -0.05f, 0.25f}};
    o.Position_Std = Vec3{{0.0003f, 0.0003f, 0.0f}};
    // Starts from the wanted U and turns it into B, so that the row must show 0.0127(4) after the
    // writer divides by 8 pi^2.
    o.Biso = static_cast<float>(0.0127 * 8 * Pi * Pi);
    o.Biso_Std = static_cast<float>(0.0004 * 8 * Pi * Pi);
    o.Occ = 0.5f;  // on a site of multiplicity 2 of the four general positions
    o.Mult = 2;
    Scratch_Name file("write_form_o1.cif");
    Write_CIF_Submission_Form(file.Name(), 2, "o", s.cell, s.group, one);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    // The stored 0.5 times 4 / 2 is a full site, hence 1.00000. The atom row is the last line of
    // the file because a list without anisotropic atoms needs no tensor loop.
    EXPECT_EQ(lines.back(), " O1  0.1234(3) -0.0500(3)  0.25000  0.0127(4)  1.00000 Uiso O   ");
}

TEST(CIF_Writer, The_Submission_Forms_Around_The_Structure) {
    const Structure s = Make_Structure();
    Scratch_Name file("write_forms.cif");
    // Each call writes over the same file, so the lines are taken out before the next form is
    // made.
    auto lines_of = [&](int form) {
        Write_CIF_Submission_Form(file.Name(), form, "x", s.cell, s.group, s.atoms);
        return Lines_Of_File(file.Name());
    };
    // Looks for a whole line, blanks included, so a field shifted by one column counts as missing.
    auto has = [](const std::vector<std::string>& lines, std::string_view line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const std::vector<std::string> f0 = lines_of(0), f1 = lines_of(1), fn = lines_of(-1);
    EXPECT_EQ(f0[0], std::string(78, '#'));
    EXPECT_EQ(f0[1],
              "###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
    EXPECT_EQ(f0[4], "#" + std::string(77, '='));
    EXPECT_EQ(f0[5], "data_global");
    EXPECT_EQ(f1[1], "data_global");
    // What the three forms have in common, down to the same Fe1 row that form 2 gives.
    for (const auto* form : {&f0, &f1, &fn}) {
        const std::vector<std::string>& f = *form;
        // This separator has 79 characters, one more than the line at index 4 of form 0.
        EXPECT_TRUE(has(f, "#" + std::string(78, '=')));  // the one long separator
        EXPECT_TRUE(has(f, Padded("_journal_year", 37) + "?"));
        EXPECT_TRUE(has(f, Padded("_chemical_formula_sum", 34) + "?"));
        EXPECT_TRUE(has(f, Padded("?", 36) + "#<--'Last name, first name' "));
        EXPECT_TRUE(has(f, Padded("_publ_contact_author_address", 41) +
                               "# Address of author for correspondence"));
        EXPECT_TRUE(has(f, "data_x"));
        EXPECT_TRUE(has(f, "# 10. MOLECULAR GEOMETRY"));
        EXPECT_EQ(f.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
        EXPECT_TRUE(has(f, " Fe1  0.2234(3)  0.18450(20)  0.41560  0.0095(3)  1.00000 Uiso Fe  "));
    }
    // Each form is checked for lines of its own and for the absence of lines of the other, since a
    // form that wrote both sets would pass the first kind of check.
    EXPECT_TRUE(has(f0, "# 6. CRYSTAL DATA"));
    EXPECT_TRUE(has(f0, Padded("_exptl_crystal_F_000", 37) + "?"));
    EXPECT_FALSE(has(f0, Padded("_pd_prep_pressure", 34) + "?"));
    EXPECT_TRUE(has(f1, "# 6. POWDER SPECIMEN AND CRYSTAL DATA"));
    EXPECT_TRUE(has(f1, Padded("_pd_char_colour", 34) + "?       # use ICDD colour descriptions"));
    EXPECT_TRUE(has(f1, Padded("_pd_meas_scan_method", 37) + "?   # options are 'step', 'cont',"));
    EXPECT_FALSE(has(f1, Padded("_exptl_crystal_F_000", 37) + "?"));
    EXPECT_TRUE(has(f0, Padded("_reflns_number_gt", 37) + "?  # Not in version 2.0.1"));
    // A negative code: the global block and sections 5 to 10 without the parts of forms 0 and 1.
    EXPECT_FALSE(has(fn, "# 6. CRYSTAL DATA"));
    EXPECT_FALSE(has(fn, Padded("_exptl_crystal_F_000", 37) + "?"));
    EXPECT_FALSE(has(fn, Padded("_pd_prep_pressure", 34) + "?"));
    EXPECT_TRUE(has(fn, Padded("_refine_ls_shift/su_max", 37) + "?   # Not in version 2.0.1"));
}

TEST(CIF_Writer, The_Profile_Block_Skeleton) {
    Scratch_Name file("write_profile.cif");
    // The file first holds 5000 characters, far more than the block needs. A writer that did not
    // empty it would leave a tail and fail the count of 18 lines. The temporary stream is closed
    // at the end of this statement.
    std::ofstream(file.Name()) << std::string(5000, 'x');
    const struct {
        int number;
        // The number stands right-aligned in three columns: 0 means not given and becomes a
        // question mark, and 1000 does not fit and becomes three asterisks, as in Fortran output.
        const char* line;
    } cases[] = {{0, "_pd_block_id      ?"},
                 {1, "_pd_block_id         1"},
                 {1000, "_pd_block_id       ***"}};
    for (const auto& c : cases) {
        Write_CIF_Profile_Block(file.Name(), c.number);
        const std::vector<std::string> lines = Lines_Of_File(file.Name());
        ASSERT_EQ(lines.size(), 18u);
        EXPECT_EQ(lines[0], "data_profile");
        EXPECT_EQ(lines[2], c.line);
        EXPECT_EQ(lines[6].size(), 47u);
        EXPECT_EQ(lines[12], "?     ?     ?     ?     ?     ?     ?");
        EXPECT_EQ(lines[14].size(), 78u);
        EXPECT_EQ(lines[17], "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
    }
}

// Copies the four bytes instead of casting the pointer, because the offset need not be aligned for
// a float. The bytes are taken in the order of the machine, and the offset must lie inside the
// string, so the tests assert the size first.
float Float_At(const std::string& bytes, std::size_t offset) {
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

std::int32_t Int_At(const std::string& bytes, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

TEST(Grid_Exports, VTS_Layout_Points_And_Values) {
    const Structure s = Make_Structure();
    // Each value spells its own indices, 100 k + 10 j + i, so a wrong order of the axes shows at
    // once as a wrong number.
    Array<float, 3> map(4, 3, 2);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) map(i, j, k) = 100.0f * k + 10.0f * j + i;
    Scratch_Name file("export_grid");
    Save_Grid_VTS(map, s.cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, file.Name());
    const std::string bytes = Read_All(file.Name() + ".vts");
    const std::string head =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" "
        "type=\"StructuredGrid\">\n"
        "<StructuredGrid WholeExtent=\"0 3 0 2 0 1\">\n"
        "<Piece Extent=\"0 3 0 2 0 1\">\n<Points>\n"
        "<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" "
        "Name=\"points\" format=\"appended\"/>\n</Points>\n"
        "<PointData scalars=\"density\">\n"
        "<DataArray NumberOfComponents=\"1\" offset=\"292\" "
        "type=\"Float32\" Name=\"density\" format=\"appended\"/>\n"
        "</PointData>\n</Piece>\n</StructuredGrid>\n"
        "<AppendedData encoding=\"raw\">\n_";
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    const std::size_t p = head.size();
    // The raw part is two blocks, each led by a four-byte length. The 4 * 3 * 2 = 24 points take
    // 24 * 12 = 288 bytes and their values 24 * 4 = 96, so the second block starts at 4 + 288 =
    // 292, the offset named in the header.
    ASSERT_EQ(bytes.size(),
              p + 4 + 288 + 4 + 96 + std::string("\n</AppendedData>\n</VTKFile>\n").size());
    EXPECT_EQ(Int_At(bytes, p), 288);
    EXPECT_EQ(Int_At(bytes, p + 292), 96);
    EXPECT_EQ(bytes.substr(p + 392), "\n</AppendedData>\n</VTKFile>\n");
    // Point (i, j, k) = (3, 2, 1), counted from 0: u = 0.75, v = 2/3, w = 0.5; Cartesian in
    // the A frame of the monoclinic cell: X = a u + c cos(beta) w, Y = b v, Z = c sin(beta) w.
    const double b = 104.567 * Pi / 180.0;
    // The first index runs fastest: 3 + 4 * (2 + 3 * 1) = 23, the last of the 24 points. The step
    // is the range divided by the number of points, so this point lies at u = 3/4 and not at 1.
    const std::size_t n = 3 + 4 * (2 + 3 * 1);
    const double want[3] = {7.1234 * 0.75 + 5.4321 * std::cos(b) * 0.5, 9.8765 * 2.0 / 3.0,
                            5.4321 * std::sin(b) * 0.5};
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(Float_At(bytes, p + 4 + 12 * n + 4 * r), want[r], 2e-4) << r;
    // The values begin after the second length word, at 292 + 4 = 296. The last point holds 234
    // and the first 111.
    EXPECT_EQ(Float_At(bytes, p + 296 + 4 * n), 100.0f * 2 + 10.0f * 3 + 4);
    EXPECT_EQ(Float_At(bytes, p + 296), 111.0f);
}

TEST(Grid_Exports, Grid_Files_Header_Kind_And_Values) {
    const Structure s = Make_Structure();
    Array<float, 3> map(2, 3, 1);
    // The same numbers in double precision, to see that the file stores the type of the array:
    // four bytes a value from the float map and eight from the double one.
    Array<double, 3> dmap(2, 3, 1);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 2; ++i) dmap(i, j, 1) = map(i, j, 1) = 1.5f * i + 7.0f * j;
    Scratch_Name file("export_grid_file");
    const std::string title(34, 'T');
    // Trailing blanks of the name and of the kind are dropped, and a small p counts as P. The kind
    // "PP" in the next call is not P and gives a .ggrid file.
    Save_Grid_File(map, s.cell, title, file.Name() + "   ", "p ");
    Save_Grid_File(dmap, s.cell, std::string(150, 'Z'), file.Name(), "PP");
    const std::string p = Read_All(file.Name() + ".pgrid");
    const std::string g = Read_All(file.Name() + ".ggrid");
    // A header of 152 bytes comes before the six values in both files, whatever their type.
    ASSERT_EQ(p.size(), 152u + 6 * 4);
    ASSERT_EQ(g.size(), 152u + 6 * 8);
    // The title field is 79 characters and a newline: 34 letters are filled with 45 blanks, and
    // 150 letters are cut to 79.
    EXPECT_EQ(p.substr(16, 80), title + std::string(45, ' ') + "\n");
    EXPECT_EQ(g.substr(16, 80), std::string(79, 'Z') + "\n");
    const std::int32_t want[] = {3, 0, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Int_At(p, 4 * i), want[i]);
    // The one header number that tells the two kinds apart, 1 for .pgrid and 0 for .ggrid.
    EXPECT_EQ(Int_At(p, 96), 1);
    EXPECT_EQ(Int_At(g, 96), 0);
    // The last four of these are the grid's own numbers: 2, 3 and 1 points along the axes and 6
    // values in all.
    const std::int32_t rest[] = {0, 1, 3, 2, 3, 1, 6};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Int_At(p, 100 + 4 * i), rest[i]);
    // The cell follows as six floats, the edges from 128 and the angles from 140, so 144 is beta.
    EXPECT_FLOAT_EQ(Float_At(p, 128), 7.1234f);
    EXPECT_FLOAT_EQ(Float_At(p, 144), 104.567f);
    // The first index runs fastest here as well: point (2, 2) has the index 1 + 2 * 1 = 3 and the
    // value 17.
    EXPECT_EQ(Float_At(p, 152 + 4 * 3), 1.5f * 2 + 7.0f * 2);  // (i, j) = (2, 2)
    double d;
    // Index 5 is the last point, (2, 3), with the value 24, here eight bytes wide.
    std::memcpy(&d, g.data() + 152 + 8 * 5, 8);
    EXPECT_EQ(d, 1.5 * 2 + 7.0 * 3);
}

TEST(Structure_Exports, PDB_Records_And_Positions) {
    Structure s = Make_Structure();
    Atom_List_Record atoms;
    Allocate_Atom_List(2, atoms);
    atoms.Atoms(1) = s.atoms.Atoms(1);
    atoms.Atoms(1).Position = Vec3{{1.0f, 0.2f, 0.3f}};  // x = 1 is written at 0
    atoms.Atoms(2) = s.atoms.Atoms(2);
    atoms.Atoms(2).Position = Vec3{{0.0f, 0.0f, 0.5f}};  // on an inversion centre: 2 images
    Scratch_Name file("export_structure");
    Save_Structure_PDB(s.cell, s.group, atoms, file.Name());
    const std::vector<std::string> lines = Lines_Of_File(file.Name() + ".pdb");
    // Eight lines come first: the title, the cell, three ORIGX and three SCALE. Then one atom line
    // for each distinct image in the cell, four for Fe1 and two for O2; writing the images of O2
    // without removing duplicates would give four.
    ASSERT_EQ(lines.size(), 8u + 4 + 2);
    EXPECT_EQ(lines[0], "TITLE     pdb (protein data bank) file generated by QUARNEL");
    EXPECT_EQ(lines[1], "CRYST1    7.123    9.877    5.432  90.00 104.57  90.00 P 1 21/c 1    4");
    EXPECT_EQ(lines[4], "ORIGX3      0.000000  0.000000  1.000000        0.00000");
    // SCALE times the Cartesian position gives back the reduced fractional one.
    double scale[3][3];
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(lines[5 + n].substr(0, 10), "SCALE" + std::to_string(n + 1) + "    ");
        // The three matrix elements stand in columns of ten after the first ten characters, so
        // they are cut by position and not split at blanks.
        for (int j = 0; j < 3; ++j) scale[n][j] = std::stod(lines[5 + n].substr(10 + 10 * j, 10));
    }
    EXPECT_NEAR(scale[0][0], 1.0 / 7.1234, 1e-6);
    EXPECT_NEAR(scale[1][1], 1.0 / 9.8765, 1e-6);
    // Atoms are numbered by image: Fe has 1 to 4, and the second image of O is 6.
    EXPECT_EQ(lines[8].substr(0, 30), "ATOM      1   Fe              ");
    EXPECT_EQ(lines[13].substr(0, 11), "ATOM      6");
    EXPECT_EQ(lines[13].substr(54, 24), "  1.00  0.00          O ");
    double xyz[3];
    // Positions take eight columns each from column 31, with three decimals. The rounding of
    // 0.0005 is about 0.0001 of the shortest edge, which sets the tolerance below.
    for (int r = 0; r < 3; ++r) xyz[r] = std::stod(lines[8].substr(30 + 8 * r, 8));
    const double want[3] = {0.0, 0.2, 0.3};
    for (int n = 0; n < 3; ++n) {
        double f = 0;
        for (int j = 0; j < 3; ++j) f += scale[n][j] * xyz[j];
        EXPECT_NEAR(f, want[n], 2e-4) << n;
    }
}

TEST(Exports, An_Unwritable_Place_Sets_The_Error) {
    const Structure s = Make_Structure();
    Array<float, 3> map(1, 1, 1);
    const std::string dir = "/nonexistent_dir_for_marlinde/out";
    // The exports report through Export_Error and the CIF writer through Format_Error, so each
    // flag is cleared before its first use.
    Export_Error = false;
    Save_Grid_File(map, s.cell, "t", dir, "G");
    EXPECT_TRUE(Export_Error);
    EXPECT_EQ(Export_Error_Text, "Error opening the file: " + dir + ".ggrid");
    Save_Structure_PDB(s.cell, s.group, s.atoms, dir);
    // The flag is still set from the call before, so the new text is what shows that this export
    // failed too.
    EXPECT_EQ(Export_Error_Text, "Error opening the file: " + dir + ".pdb");
    Format_Error = false;
    Write_CIF_Submission_Form(dir + ".cif", 2, "t", s.cell, s.group, s.atoms);
    EXPECT_TRUE(Format_Error);
}

// A file that cannot be written completely (here a size limit of the process, as a full disk
// would) is left as it was, byte for byte, and nothing else in its folder goes; a link to a
// device in the file's place stays, and the device with it.
TEST(Exports, A_File_That_Cannot_Be_Written_Is_Left_As_It_Was) {
    const Structure s = Make_Structure();
    Scratch_Name dir("write_failing");
    fs::create_directories(dir.path);
    // The PDB writer adds its extension to this name, while the CIF writer takes the full one.
    const std::string base = (dir.path / "job").string();
    const std::string old = "the previous structure\n";
    std::ofstream(base + ".pdb", std::ios::binary) << old;
    std::ofstream(base + ".cif", std::ios::binary) << old;
    {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Exceeding the size limit raises SIGXFSZ, whose default action ends the process. Ignored,
        // it lets the write fail with an error the writers can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved;
        // Just the soft limit is lowered; the hard one stays, so the process can raise it again
        // without privileges.
        low.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &low);
        Export_Error = false;
        Save_Structure_PDB(s.cell, s.group, s.atoms, base);
        Format_Error = false;
        Write_CIF_Submission_Form(base + ".cif", 2, "t", s.cell, s.group, s.atoms);
        // The limit holds for the whole process, test report included, so it is restored before
        // anything is checked. There is no ASSERT between the two calls, because its early return
        // would leave the limit in place.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_TRUE(Export_Error);
    EXPECT_EQ(Export_Error_Text, "Error writing the file: " + base + ".pdb");
    EXPECT_TRUE(Format_Error);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path))
        names.push_back(e.path().filename().string());
    // The order of a directory listing is not defined. The comparison with exactly two names shows
    // that no partly written file was left beside them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"job.cif", "job.pdb"}));
    for (const char* ext : {".pdb", ".cif"}) {
        std::ifstream in(base + ext, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old) << ext;
    }
    runtime::Clear_Failed_Output_Files();
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::remove(base + ".pdb");
    // On Linux this device can be opened, but each write to it fails as on a full disk, so the
    // error appears after the opening and not in it.
    fs::create_symlink("/dev/full", base + ".pdb");
    Export_Error = false;
    Save_Structure_PDB(s.cell, s.group, s.atoms, base);
    EXPECT_TRUE(Export_Error);
    // Asks about the link itself and not its target: a writer that put a regular file in its
    // place, or removed it after the failure, would fail here.
    EXPECT_TRUE(fs::is_symlink(base + ".pdb"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    runtime::Clear_Failed_Output_Files();
    // Scratch_Name removes a folder only when empty, so the contents go here. The link is removed
    // and not followed.
    fs::remove_all(dir.path);
}

// A writer must release a unit that still holds its file: text buffered there could otherwise
// reach the file after the new contents.
TEST(Exports, A_File_Open_On_A_Unit_Is_Closed_And_Replaced) {
    Scratch_Name file("write_open.cif");
    ASSERT_EQ(runtime::Open_Unit(61, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    // Text that must not survive: the count below allows the 18 lines of the profile block and
    // nothing more.
    runtime::Write_Line(61, std::string(3000, 'y'));
    Scratch_Name other("write_other.cif");
    ASSERT_EQ(runtime::Open_Unit(62, other.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Write_CIF_Profile_Block(file.Name(), 2);
    EXPECT_FALSE(runtime::Unit_Is_Open(61));
    EXPECT_EQ(Lines_Of_File(file.Name()).size(), 18u);
    // Only the unit on the same file may be closed; this one holds another file and must stay open
    // until the test closes it.
    EXPECT_TRUE(runtime::Unit_Is_Open(62));
    runtime::Close_Unit(62);
}

// Files written for the independent readers: data/written_* are what the writers make of the
// test structure (the test fails when they no longer match, and rewrites them when
// MARLINDE_REFRESH_FIXTURES is set), data/written_reference.txt what gemmi and numpy read in
// them (made by data/make_written_reference.py).
TEST(Independent_Readers, Gemmi_And_Numpy_Read_What_Was_Written) {
    const Structure s = Make_Structure();
    Scratch_Name dir("written_fixtures");
    fs::create_directories(dir.path);
    const std::string base = (dir.path / "written_").string();
    for (int form = 0; form <= 2; ++form)
        Write_CIF_Submission_Form(base + "form" + std::to_string(form) + ".cif", form,
                                  "Monoclinic test", s.cell, s.group, s.atoms);
    Save_Structure_PDB(s.cell, s.group, s.atoms, base + "structure");
    Array<float, 3> map(4, 3, 2);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) map(i, j, k) = 0.5f * i - 2.0f * j + 7.0f * k;
    Save_Grid_VTS(map, s.cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, base + "grid");
    // It is enough that the variable exists, whatever its value.
    const bool refresh = std::getenv("MARLINDE_REFRESH_FIXTURES") != nullptr;
    for (const char* name : {"written_form0.cif", "written_form1.cif", "written_form2.cif",
                             "written_structure.pdb", "written_grid.vts"}) {
        const std::string made = Read_All((dir.path / name).string());
        // After a refresh the comparison below meets its own output. The reference file is not
        // rewritten here, so it has to be made again from the new fixtures, or the checks further
        // down use numbers from the old ones.
        if (refresh) std::ofstream(formats_test::Data_File(name), std::ios::binary) << made;
        EXPECT_EQ(made, Read_All(formats_test::Data_File(name))) << name;
        fs::remove(dir.path / name);
    }
    fs::remove(dir.path);

    std::ifstream in(formats_test::Data_File("written_reference.txt"));
    ASSERT_TRUE(in) << "written_reference.txt missing";
    const double eight_pi2 = 8 * Pi * Pi;
    int blocks_checked = 0, atoms_checked = 0, pdb_atoms = 0;
    // Each line starts with a key that says what follows. An unknown key is passed over, so the
    // counters at the end guard against a reference file that is cut short or empty.
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "blocks") {  // file, number of blocks, name of the structure block
            std::string file, name;
            int n = 0;
            w >> file >> n >> name;
            // Forms 0 and 1 have the block data_global before that of the structure; form 2 has
            // the structure alone.
            EXPECT_EQ(n, file == "written_form2.cif" ? 1 : 2) << file;
            EXPECT_EQ(name, "Monoclinic_test") << file;
            ++blocks_checked;
        } else if (key == "cell" || key == "cryst1") {
            double v[6];
            for (double& x : v) w >> x;
            for (int i = 0; i < 3; ++i) {
                // The PDB cell record has three decimals for the edges and two for the angles, so
                // it is compared less strictly than the CIF cell.
                EXPECT_NEAR(v[i], s.cell.Lengths(i + 1), key == "cell" ? 1e-4 : 1e-3);
                EXPECT_NEAR(v[i + 3], s.cell.Angles(i + 1), key == "cell" ? 1e-3 : 1e-2);
            }
        } else if (key == "symbol" || key == "pdb_symbol") {
            std::string rest;
            // The symbol contains blanks, so the rest of the line is taken instead of one word.
            std::getline(w, rest);
            EXPECT_EQ(Trimmed_Both(rest), "P 1 21/c 1");
        } else if (key == "ops") {
            int n;
            w >> n;
            EXPECT_EQ(n, 4);
        } else if (key == "site") {  // label x y z occupancy u_iso u11 u22 u33 u12 u13 u23
            std::string label;
            double v[12];
            w >> label;
            for (double& x : v) w >> x;
            int a = 1;
            while (a <= 4 && s.atoms.Atoms(a).Label != label) ++a;
            // The search stops at 5 for an unknown label, which must not be used as an index.
            ASSERT_LE(a, 4) << label;
            const Atom_Record& atom = s.atoms.Atoms(a);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], atom.Position(k + 1), 1e-4) << label;
            EXPECT_NEAR(v[3], atom.Occ, 1e-4) << label;
            if (atom.Thermal_Type == "isotr") {
                EXPECT_NEAR(v[4], atom.Biso / eight_pi2, 1e-4) << label;
            } else {
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(v[5 + k], s.u(k + 1), 1e-5) << label;
            }
            ++atoms_checked;
        } else if (key == "pdb_atom") {  // element, SCALE times the Cartesian position
            std::string element;
            double f[3];
            w >> element >> f[0] >> f[1] >> f[2];
            // Each must be an image of one of the atoms, reduced into the cell.
            bool found = false;
            for (int a = 1; a <= 4 && !found; ++a) {
                const Vec3& p = s.atoms.Atoms(a).Position;
                // The four operators of P 1 21/c 1 written out. The images may lie outside the
                // cell and are reduced when compared: x = 0.2234 gives -0.2234, and less its floor
                // of -1 that is 0.7766.
                const double images[4][3] = {{p(1), p(2), p(3)},
                                             {-p(1), p(2) + 0.5, -p(3) + 0.5},
                                             {-p(1), -p(2), -p(3)},
                                             {p(1), -p(2) + 0.5, p(3) + 0.5}};
                for (const auto& q : images) {
                    double d = 0;
                    for (int k = 0; k < 3; ++k) d += std::fabs(q[k] - std::floor(q[k]) - f[k]);
                    // The limit holds for the sum over three coordinates. The element must agree
                    // as well, so an atom written at the place of another is not accepted.
                    if (d < 3e-3 && element == std::string(Trimmed(s.atoms.Atoms(a).Chem_Symbol)))
                        found = true;
                }
            }
            EXPECT_TRUE(found) << line;
            ++pdb_atoms;
        } else if (key == "vts") {  // points bytes, value bytes, then point 17 and value 17
            long long point_bytes, value_bytes;
            double x, y, z, value;
            w >> point_bytes >> value_bytes >> x >> y >> z >> value;
            EXPECT_EQ(point_bytes, 288);
            EXPECT_EQ(value_bytes, 96);
            // Point 17 from 0 is (i, j, k) = (1, 1, 1): u = 0.25, v = 1/3, w = 0.5.
            const double b = 104.567 * Pi / 180.0;
            EXPECT_NEAR(x, 7.1234 * 0.25 + 5.4321 * std::cos(b) * 0.5, 1e-4);
            EXPECT_NEAR(y, 9.8765 / 3.0, 1e-4);
            EXPECT_NEAR(z, 5.4321 * std::sin(b) * 0.5, 1e-4);
            // The indices counted from 1 are (2, 2, 2), so the value is 1 - 4 + 14 = 11. Halves
            // and whole numbers are exact in a float, which allows an exact comparison.
            EXPECT_EQ(value, 0.5 * 2 - 2.0 * 2 + 7.0 * 2);
        }
    }
    // Three CIF forms, four sites, and four atoms with four images each in the PDB file.
    EXPECT_EQ(blocks_checked, 3);
    EXPECT_EQ(atoms_checked, 4);
    EXPECT_EQ(pdb_atoms, 16);
}

TEST(QKF_Writer, Molecular_Crystals_As_MOLEX_Blocks) {
    const Structure s = Make_Structure();
    Molecular_Crystal_Record crystal;
    // No free atoms and two molecules; the molecules are counted from 1.
    Reset_Molecular_Crystal(crystal, 0, 2);
    crystal.Cell = s.cell;
    crystal.Space_Group = s.group;
    Molecule_Record& water = crystal.Molecules(1);
    Setup_Molecule(water, 2);
    water.Molecule_Name = "water";
    water.Coordinates_Type = "Z";
    water.Angle_Type = "E";
    water.Thermal_Type = "T  ";
    water.Centre = Vec3{{0.25f, -0.125f, 0.5f}};
    water.Orientation = Vec3{{10.0f, 20.5f, -30.0f}};
    // These factors come out in the line of refinement codes: whole ones as integers, 1 and 0, and
    // 0.5 with four decimals.
    water.Centre_Mult = Vec3{{1.0f, 0.0f, 0.5f}};
    water.T_Tensor = Vec6{{0.01f, 0.02f, 0.03f, 0.0f, 0.001f, 0.0f}};
    water.Atom_Label(1) = "O1";
    water.Atom_Type(1) = "O";
    water.Atom_Label(2) = "H1";
    water.Atom_Type(2) = "H";
    // The first index is the coordinate and the second the atom, so this is the distance of H1,
    // and the line below it makes O1 the atom it is measured from.
    water.Atom_Coordinates(1, 2) = 0.96f;
    water.Atom_Conn(1, 2) = 1;
    water.Biso(1) = 0.5f;
    water.Biso(2) = 1.5f;
    water.Occ(1) = water.Occ(2) = 1.0f;
    crystal.Molecules(2).Coordinates_Type = "x";  // no atoms, a letter not in the table
    Scratch_Name file("write_molex.qkf");
    ASSERT_EQ(runtime::Open_Unit(34, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Write_QKF(34, crystal);
    runtime::Close_Unit(34);
    const std::vector<std::string> lines = Lines_Of_File(file.Name());
    // Five lines of heading, then ten for water with its two atom rows, then six for the molecule
    // without atoms.
    ASSERT_EQ(lines.size(), 5u + 10 + 6);
    EXPECT_TRUE(lines[4].starts_with("Spgr  P 1 21/c 1"));
    const std::vector<std::string> want = {
        "",
        "MOLEX    2  water  Z",
        "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles "
        "TypeThermal",
        "    0.25000   -0.12500    0.50000   10.00000   20.50000  -30.00000      E          T  ",
        "         1         0    0.5000         0         0         0   ! Refinemencodes",
        "    0.01000    0.02000    0.03000    0.00000    0.00100    0.00000",
        "         0         0         0         0         0         0",
        "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ",
        "O1                    O        0.00000     0.00000     0.00000   0   0   0     0.50000    "
        " 1.00000",
        "H1                    H        0.96000     0.00000     0.00000   1   0   0     1.50000    "
        " 1.00000",
        "",
        "MOLEX    0    x",
    };
    // The expected texts cover the block of water and the first two lines of the second block; the
    // last line is checked on its own below.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[5 + i], want[i]) << i;
    // A coordinate type that is not in the table gets the neutral column titles, where type Z has
    // distance, bond angle and torsion angle.
    EXPECT_EQ(lines.back(),
              "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ");
}

}  // namespace
