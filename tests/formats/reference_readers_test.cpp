// The readers against two independent ones: data/reference_values.txt holds what gemmi made of
// the CIF blocks and cctbx of the SHELX files (data/make_reference.py wrote it).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "formats/formats_loader.h"
#include "formats_test_support.h"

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

std::vector<Reference_Structure> Read_Reference() {
    std::ifstream in(Data_File("reference_values.txt"));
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
            EXPECT_NEAR(atom.Biso, r.biso, 1e-4 * std::max(1.0, r.biso));
            const bool aniso = std::any_of(std::begin(r.beta), std::end(r.beta),
                                           [](double b) { return b != 0.0; });
            EXPECT_EQ(atom.Thermal_Type, aniso ? "aniso" : "isotr");
            if (aniso) {
                EXPECT_EQ(atom.Aniso_Type, "beta");
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(atom.Aniso(k + 1), r.beta[k], 1e-6);
            }
        }
    }
}

}  // namespace
