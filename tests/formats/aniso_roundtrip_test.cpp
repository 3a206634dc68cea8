// A triclinic structure with anisotropic atoms and standard uncertainties read from a CIF and
// written again as QKF, CIF and SHELX files: each file read back gives the U of the first file
// with their uncertainties, to the digits the first file prints.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell_conversions.h"
#include "formats/formats_cif_write.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf_write.h"
#include "formats/formats_shelx_write.h"
#include "formats_test_support.h"
#include "numerics/runtime_units.h"
#include "support/value_texts.h"

using namespace quarnel;

namespace {

const std::vector<std::string> Aniso_Rows = {
    "Ni1 0.0101(3) 0.0095(3) 0.0112(4) 0.0021(2) -0.0013(2) 0.0017(3)",
    "O2 0.0162(11) 0.0143(10) 0.0178(12) 0.0041(9) -0.0025(8) 0.0033(9)",
};

std::string Triclinic_Cif() {
    std::string text = formats_test::Text_Of(
        {"data_triclinic", "_cell_length_a 5.1234(3)", "_cell_length_b 6.3021(4)",
         "_cell_length_c 7.7456(5)", "_cell_angle_alpha 77.123(4)", "_cell_angle_beta 103.456(5)",
         "_cell_angle_gamma 112.789(6)", "_symmetry_space_group_name_H-M 'P -1'", "loop_",
         "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
         "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy",
         // Ni1 sits on the centre of symmetry: half the general position.
         "Ni1 Ni 0 0 0 0.0098(2) 0.96(2)", "O2 O 0.2345(3) 0.3456(4) 0.1234(5) 0.0151(6) 1",
         "Si3 Si 0.6789(2) 0.1122(3) 0.3344(3) 0.0087(3) 1", "loop_", "_atom_site_aniso_label",
         "_atom_site_aniso_U_11", "_atom_site_aniso_U_22", "_atom_site_aniso_U_33",
         "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"});
    for (const std::string& row : Aniso_Rows) text += row + "\n";
    return text;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

struct Read {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
};

Read Load(const std::string& file, const char* mode) {
    Read r;
    Load_Crystal_Structure(file, r.cell, r.group, r.atoms, mode);
    EXPECT_FALSE(Format_Error) << file << ": " << Format_Error_Text;
    return r;
}

const Atom_Record* Atom(const Read& r, const std::string& label) {
    for (int i = 1; i <= r.atoms.Atom_Count; ++i)
        if (r.atoms.Atoms(i).Label == label) return &r.atoms.Atoms(i);
    return nullptr;
}

// The six texts of an atom in a written file: its row of the aniso loop of a CIF (after the
// loop's last header), the Beta line after its atom line of a QKF file.
std::vector<std::string> Written_Texts(const std::string& file, const std::string& label,
                                       bool qkf) {
    std::ifstream in(file);
    bool aniso_loop = false;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Words(line);
        if (qkf && w.size() >= 2 && w[0] == "Atom" && w[1] == label) {
            std::getline(in, line);
            w = Words(line);
            if (w.size() == 7 && w[0] == "Beta") return {w.begin() + 1, w.end()};
        }
        if (!w.empty() && w[0] == "_atom_site_aniso_type_symbol") aniso_loop = true;
        if (aniso_loop && w.size() == 8 && w[0] == label) return {w.begin() + 1, w.end() - 1};
    }
    return {};
}

// Half a unit of the last digit of each value a written file holds, in U: the margin by which
// its rounding may move what it gives back.
using Margins = std::map<std::string, Vec6>;
Margins Margins_Of(const std::string& file, bool qkf, const Cell_Type& cell) {
    Margins m;
    for (const std::string& row : Aniso_Rows) {
        const std::string label = Words(row)[0];
        const std::vector<std::string> texts = Written_Texts(file, label, qkf);
        EXPECT_EQ(texts.size(), 6u) << file << " " << label;
        Vec6 half{}, none{};
        for (int k = 1; k <= static_cast<int>(texts.size()); ++k)
            half(k) = static_cast<float>(
                0.5 * ::test_support::Parse_Value(texts[static_cast<std::size_t>(k - 1)]).unit);
        if (qkf) Convert_Aniso("beta", "u_ij", half, none, cell);
        m[label] = half;
    }
    return m;
}

Margins Fixed_Margins(float half) {
    Margins m;
    for (const std::string& row : Aniso_Rows)
        m[Words(row)[0]] = Vec6{{half, half, half, half, half, half}};
    return m;
}

// The U and uncertainties of every anisotropic row, as the reader's betas give them back: those
// of the first file within the margins of the files written on the way (a file without
// uncertainties, SHELX, gives the values alone).
void Expect_First_File_U(const Read& r, const Margins& margins, bool with_sigmas) {
    for (const std::string& row : Aniso_Rows) {
        const std::vector<std::string> w = Words(row);
        SCOPED_TRACE(w[0]);
        const Atom_Record* atom = Atom(r, w[0]);
        ASSERT_NE(atom, nullptr);
        ASSERT_EQ(atom->Thermal_Type, "aniso");
        Vec6 u = atom->Aniso, s = atom->Aniso_Std;
        ASSERT_TRUE(Convert_Aniso(atom->Aniso_Type, "u_ij", u, s, r.cell));
        for (int k = 1; k <= 6; ++k) {
            const ::test_support::Value_Su first =
                ::test_support::Parse_Value(w[static_cast<std::size_t>(k)]);
            const double margin = margins.at(w[0])(k) + 1e-7;
            EXPECT_NEAR(u(k), first.value, margin) << k;
            if (with_sigmas) {
                EXPECT_NEAR(s(k), first.su, margin) << k;
            }
        }
    }
}

}  // namespace

TEST(Aniso_Round_Trip, Cif_To_Qkf_Cif_And_Shelx) {
    formats_test::Scratch_File cif("roundtrip_first.cif", Triclinic_Cif());
    const Read first = Load(cif.Name(), "CIF");
    ASSERT_EQ(first.atoms.Atom_Count, 3);
    Expect_First_File_U(first, Fixed_Margins(0.0f), true);
    // The occupancy of the site on the centre is m/M of the chemical one, and so is its
    // uncertainty.
    ASSERT_NE(Atom(first, "Ni1"), nullptr);
    EXPECT_NEAR(Atom(first, "Ni1")->Occ, 0.48f, 1e-6);
    EXPECT_NEAR(Atom(first, "Ni1")->Occ_Std, 0.01f, 1e-7);

    {
        SCOPED_TRACE("QKF");
        formats_test::Scratch_File qkf("roundtrip.qkf", "");
        ASSERT_EQ(runtime::Open_Unit(41, qkf.Name(), {.status = runtime::File_Status::Replace}),
                  runtime::IO_OK);
        Write_QKF(41, first.cell, first.group, first.atoms, "Triclinic test");
        runtime::Close_Unit(41);
        const Read from_qkf = Load(qkf.Name(), "QKF");
        const Margins qkf_margins = Margins_Of(qkf.Name(), true, first.cell);
        Expect_First_File_U(from_qkf, qkf_margins, true);

        // Its structure written as CIF: the margins of both files.
        SCOPED_TRACE("QKF and CIF");
        formats_test::Scratch_File via_qkf("roundtrip_via_qkf.cif", "");
        Write_CIF_Submission_Form(via_qkf.Name(), 2, "Triclinic test", from_qkf.cell,
                                  from_qkf.group, from_qkf.atoms);
        Margins both = Margins_Of(via_qkf.Name(), false, first.cell);
        for (auto& [label, m] : both)
            for (int k = 1; k <= 6; ++k) m(k) += qkf_margins.at(label)(k);
        Expect_First_File_U(Load(via_qkf.Name(), "CIF"), both, true);
    }
    {
        SCOPED_TRACE("CIF");
        formats_test::Scratch_File again("roundtrip_again.cif", "");
        Write_CIF_Submission_Form(again.Name(), 2, "Triclinic test", first.cell, first.group,
                                  first.atoms);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        const Read from_cif = Load(again.Name(), "CIF");
        Expect_First_File_U(from_cif, Margins_Of(again.Name(), false, first.cell), true);
        ASSERT_NE(Atom(from_cif, "Ni1"), nullptr);
        EXPECT_NEAR(Atom(from_cif, "Ni1")->Occ_Std, 0.01f, 1e-7);
    }
    {
        SCOPED_TRACE("SHELX");
        formats_test::Scratch_File ins("roundtrip.ins", "");
        Write_SHELX_Instructions(ins.Name(), 2, "Triclinic test", 0.71073f, 2, first.cell,
                                 first.group, first.atoms);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        // U with five decimals.
        Expect_First_File_U(Load(ins.Name(), "SHX"), Fixed_Margins(0.5e-5f), false);
    }
}
