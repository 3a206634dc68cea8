// The readers against two independent ones: data/reference_values.txt holds what gemmi made of
// the CIF blocks and cctbx of the SHELX files, data/hand_made_reference.txt the same of the
// hand-made files of the field tests (data/make_reference.py wrote both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats_loader.h"
#include "formats/formats_qkf_write.h"
#include "formats_test_support.h"
#include "numerics/runtime_units.h"

using namespace quarnel;
using formats_test::Data_File;

namespace {

struct Reference_Op {
    int rot[9];
    double tran[3];
};

struct Reference_Atom {
    std::string label;
    double x[3], occ, biso, beta[6];
};

struct Reference_Structure {
    std::string file;
    int block = 1;
    double cell[6];
    std::vector<Reference_Op> ops;
    std::vector<Reference_Atom> atoms;
};

std::vector<Reference_Structure> Read_Reference(const char* name = "reference_values.txt") {
    std::ifstream in(Data_File(name));
    std::vector<Reference_Structure> all;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "file") {
            all.emplace_back();
            s >> all.back().file >> all.back().block;
        } else if (key == "cell") {
            for (double& v : all.back().cell) s >> v;
        } else if (key == "op") {
            Reference_Op op;
            for (int& v : op.rot) s >> v;
            for (double& v : op.tran) s >> v;
            all.back().ops.push_back(op);
        } else if (key == "atom") {
            Reference_Atom a;
            s >> a.label;
            for (double& v : a.x) s >> v;
            s >> a.occ >> a.biso;
            for (double& v : a.beta) s >> v;
            all.back().atoms.push_back(a);
        }
    }
    return all;
}

double Fraction_Part(double t) {
    t -= std::floor(t);
    return t > 1.0 - 1e-4 ? 0.0 : t;
}

bool Same_Op(const Sym_Operator_Record& op, const Reference_Op& ref) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (op.Rotation(i, j) != ref.rot[3 * (i - 1) + j - 1]) return false;
    for (int i = 1; i <= 3; ++i)
        if (std::fabs(Fraction_Part(op.Translation(i)) - Fraction_Part(ref.tran[i - 1])) > 1e-4)
            return false;
    return true;
}

// Whether the structure is the reference's: cell, operators and atoms. A keyword file keeps the
// B it gives an anisotropic atom, which the reference has not.
void Expect_Same(const Cell_Type& cell, const SpaceGroup_Record& group,
                 const Atom_List_Record& atoms, const Reference_Structure& ref,
                 bool aniso_biso = true, double biso_tolerance = 1e-4) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(cell.Lengths(k + 1), ref.cell[k], 1e-4);
        EXPECT_NEAR(cell.Angles(k + 1), ref.cell[k + 3], 1e-4);
    }
    ASSERT_EQ(group.Multiplicity, static_cast<int>(ref.ops.size()));
    for (const Reference_Op& r : ref.ops) {
        bool found = false;
        for (int k = 1; k <= group.Multiplicity && !found; ++k)
            found = Same_Op(group.Operators(k), r);
        EXPECT_TRUE(found) << "an operator of the reference is missing";
    }
    ASSERT_EQ(atoms.Atom_Count, static_cast<int>(ref.atoms.size()));
    for (int a = 1; a <= atoms.Atom_Count; ++a) {
        const Atom_Record& atom = atoms.Atoms(a);
        const Reference_Atom& r = ref.atoms[a - 1];
        SCOPED_TRACE(r.label);
        EXPECT_EQ(atom.Label, r.label);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(atom.Position(k + 1), r.x[k], 1e-4);
        EXPECT_NEAR(atom.Occ, r.occ, 1e-4);
        const bool aniso =
            std::any_of(std::begin(r.beta), std::end(r.beta), [](double b) { return b != 0.0; });
        if (!aniso || aniso_biso) {
            EXPECT_NEAR(atom.Biso, r.biso, biso_tolerance * std::max(1.0, r.biso));
        }
        EXPECT_EQ(atom.Thermal_Type, aniso ? "aniso" : "isotr");
        if (aniso) {
            EXPECT_EQ(atom.Aniso_Type, "beta");
            for (int k = 0; k < 6; ++k) EXPECT_NEAR(atom.Aniso(k + 1), r.beta[k], 1e-6);
        }
    }
}

TEST(Reference_Readers, Cell_Group_And_Atoms_Agree_With_Gemmi_And_Cctbx) {
    const auto all = Read_Reference();
    ASSERT_EQ(all.size(), 5u);
    for (const Reference_Structure& ref : all) {
        SCOPED_TRACE(ref.file + " block " + std::to_string(ref.block));
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        const bool cif = ref.file.ends_with(".cif");
        Load_Crystal_Structure(Data_File(ref.file), cell, group, atoms, cif ? "CIF" : "SHX",
                               ref.block);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        Expect_Same(cell, group, atoms, ref);
    }
}

const Reference_Structure& Reference_Of(const std::vector<Reference_Structure>& all,
                                        const std::string& file, int block = 1) {
    for (const Reference_Structure& ref : all)
        if (ref.file == file && ref.block == block) return ref;
    ADD_FAILURE() << "no reference of " << file << " block " << block;
    return all.front();
}

// The shortest distance between images of the reference's first two atoms, over its operators
// and the translations of a cell around, in the reference's own cell.
double Shortest_Distance(const Reference_Structure& ref) {
    const double deg = std::acos(-1.0) / 180.0;
    const double a = ref.cell[0], b = ref.cell[1], c = ref.cell[2];
    const double ca = std::cos(ref.cell[3] * deg), cb = std::cos(ref.cell[4] * deg),
                 cg = std::cos(ref.cell[5] * deg);
    auto length = [&](const double f[3]) {
        return std::sqrt(a * a * f[0] * f[0] + b * b * f[1] * f[1] + c * c * f[2] * f[2] +
                         2 * a * b * cg * f[0] * f[1] + 2 * a * c * cb * f[0] * f[2] +
                         2 * b * c * ca * f[1] * f[2]);
    };
    const Reference_Atom &p = ref.atoms[0], &q = ref.atoms[1];
    double best = 1e9;
    for (const Reference_Op& op : ref.ops) {
        double image[3];
        for (int i = 0; i < 3; ++i) {
            image[i] = op.tran[i];
            for (int j = 0; j < 3; ++j) image[i] += op.rot[3 * i + j] * q.x[j];
        }
        for (int l = -2; l <= 2; ++l)
            for (int m = -2; m <= 2; ++m)
                for (int n = -2; n <= 2; ++n) {
                    const double f[3] = {image[0] + l - p.x[0], image[1] + m - p.x[1],
                                         image[2] + n - p.x[2]};
                    best = std::min(best, length(f));
                }
    }
    return best;
}

// Hand-made files that were read wrong without a word, against gemmi's and cctbx's readings of
// the same files (a keyword file against gemmi's reading of the CIF of its structure): groups
// named by their e-glide symbols alone, an anisotropic SHELX atom on one line with H atoms riding
// on it, and a keyword file whose tensors follow comment and blank lines.
TEST(Reference_Readers, Hand_Made_Files_Agree_With_Gemmi_And_Cctbx) {
    const auto all = Read_Reference("hand_made_reference.txt");
    struct Case {
        const char* file;
        const char* mode;
        int block;
        const char* reference;
    };
    const Case cases[] = {
        {"double_glide.cif", "CIF", 1, "double_glide.cif"},
        {"double_glide.cif", "CIF", 2, "double_glide.cif"},
        {"double_glide.cif", "CIF", 3, "double_glide.cif"},
        {"double_glide.cif", "CIF", 4, "double_glide.cif"},
        {"corundum_axes_suffix.cif", "CIF", 1, "corundum_axes_suffix.cif"},
        {"one_line_aniso.ins", "SHX", 1, "one_line_aniso.ins"},
        {"beta_after_comment.qkf", "QKF", 1, "beta_after_comment.cif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " block " + std::to_string(c.block));
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Load_Crystal_Structure(Data_File(c.file), cell, group, atoms, c.mode, c.block);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_FALSE(Format_Warning) << Format_Warning_Text;
        Expect_Same(cell, group, atoms, Reference_Of(all, c.reference, c.block),
                    std::string_view(c.mode) != "QKF");
    }
}

// An R symbol whose axes suffix contradicts the cell (R -3 c :H on rhombohedral axes): gemmi
// takes the 36 operators of hexagonal axes on the rhombohedral cell, which puts O 0.49 A from Al;
// the readers refuse the file with the reason, as a cell of neither axes, and read the same cell
// with the suffix it has (block 1, the 12 operators gemmi gives it) as gemmi does.
TEST(Reference_Readers, An_Axes_Suffix_That_Contradicts_The_Cell_Is_Refused) {
    const auto all = Read_Reference("hand_made_reference.txt");
    const Reference_Structure& wrong = Reference_Of(all, "corundum_axes_suffix.cif", 2);
    ASSERT_EQ(wrong.ops.size(), 36u);
    EXPECT_LT(Shortest_Distance(wrong), 0.6);
    EXPECT_NEAR(Shortest_Distance(Reference_Of(all, "corundum_axes_suffix.cif", 1)), 1.8547, 1e-3);

    formats_test::Scratch_File qkf(
        "corundum_h_on_r.qkf",
        "cell 5.12843 5.12843 5.12843 55.2874 55.2874 55.2874\nspgr R -3 c :H\n"
        "atom Al1 Al3+ 0.35216 0.35216 0.35216\natom O1 O2- 0.55624 -0.05624 0.25\n");
    formats_test::Scratch_File hexagonal_r(
        "corundum_r_on_h.qkf",
        "cell 4.7589 4.7589 12.991 90 90 120\nspgr R -3 c:R\natom Al1 Al3+ 0 0 0.35216\n");
    // The same suffixes in lower case: a comparison that heeds case would pass them.
    formats_test::Scratch_File lower_h(
        "corundum_lower_h_on_r.qkf",
        "cell 5.12843 5.12843 5.12843 55.2874 55.2874 55.2874\nspgr r -3 c :h\n"
        "atom Al1 Al3+ 0.35216 0.35216 0.35216\n");
    formats_test::Scratch_File lower_r(
        "corundum_lower_r_on_h.qkf",
        "cell 4.7589 4.7589 12.991 90 90 120\nspgr R -3 c:r\natom Al1 Al3+ 0 0 0.35216\n");
    const struct {
        std::string file;
        const char* mode;
        int block;
        const char* said;
    } cases[] = {
        {Data_File("corundum_axes_suffix.cif"), "CIF", 2,
         " => line 28: \"R -3 c :H\" names hexagonal axes (a=b, alpha=beta=90, gamma=120); the "
         "cell has other axes"},
        {qkf.Name(), "QKF", 1,
         " => line 2: \"R -3 c :H\" names hexagonal axes (a=b, alpha=beta=90, gamma=120); the "
         "cell has other axes"},
        {hexagonal_r.Name(), "QKF", 1,
         " => line 2: \"R -3 c:R\" names rhombohedral axes (a=b=c, alpha=beta=gamma); the cell "
         "has other axes"},
        {lower_h.Name(), "QKF", 1,
         " => line 2: \"r -3 c :h\" names hexagonal axes (a=b, alpha=beta=90, gamma=120); the "
         "cell has other axes"},
        {lower_r.Name(), "QKF", 1,
         " => line 2: \"R -3 c:r\" names rhombohedral axes (a=b=c, alpha=beta=gamma); the cell "
         "has other axes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Load_Crystal_Structure(c.file, cell, group, atoms, c.mode, c.block);
        EXPECT_TRUE(Format_Error);
        EXPECT_EQ(Format_Error_Text, c.said);
        EXPECT_EQ(group.Multiplicity, 0);
    }
}

// A CIF label with a blank ('Na 1') is written to the keyword file as one word, its blank an
// underscore, so that the file reads back: the structure gemmi reads in the CIF, with the
// computed B and m/M written to their usual digits (B 1.19(3), occupancy 0.02083).
TEST(Reference_Readers, A_Label_With_A_Blank_Reads_Back_From_The_Written_QKF) {
    const auto all = Read_Reference("hand_made_reference.txt");
    const Reference_Structure& ref = Reference_Of(all, "label_with_blank.cif");
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Load_Crystal_Structure(Data_File("label_with_blank.cif"), cell, group, atoms, "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(atoms.Atom_Count, 2);
    EXPECT_EQ(atoms.Atoms(1).Label, "Na 1");
    const std::string qkf = test_support::Scratch_Path("label_with_blank.qkf").string();
    ASSERT_EQ(runtime::Open_Unit(34, qkf, {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Write_QKF(34, cell, group, atoms);
    runtime::Close_Unit(34);
    std::ifstream in(qkf);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find(" Na_1  Na "), std::string::npos) << text;
    EXPECT_NE(text.find(" 0.02083 "), std::string::npos) << text;
    EXPECT_EQ(text.find("0.0208333"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1.19(3) "), std::string::npos) << text;
    Cell_Type back_cell;
    SpaceGroup_Record back_group;
    Atom_List_Record back;
    Load_Crystal_Structure(qkf, back_cell, back_group, back, "QKF");
    std::remove(qkf.c_str());
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    // B is written to its uncertainty, 0.03.
    Expect_Same(back_cell, back_group, back, ref, true, 0.02);
}

}  // namespace
