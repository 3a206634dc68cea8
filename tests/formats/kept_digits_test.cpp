// Values read with their digits are written with them by every structure writer, and an
// anisotropic CIF atom keeps B = 8 pi^2 U_iso_or_equiv beside its tensor, as gemmi reads the file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/formats_cif_write.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf_write.h"
#include "formats/formats_shelx_write.h"
#include "formats_test_support.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

using namespace quarnel;
using formats_test::Data_File;
using formats_test::Structure;

namespace {

constexpr double Eight_Pi2 = 78.95683520871486;

Structure Load(const std::string& file, const char* mode) {
    Structure s;
    Load_Crystal_Structure(file, s.cell, s.group, s.atoms, mode);
    return s;
}

std::string Read_All(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const Atom_Record& Atom_Of(const Structure& s, const std::string& label) {
    for (int i = 1; i <= s.atoms.Atom_Count; ++i)
        if (s.atoms.Atoms(i).Label == label) return s.atoms.Atoms(i);
    ADD_FAILURE() << "no atom " << label;
    return s.atoms.Atoms(1);
}

// gemmi's reading of the file: each site's U_iso_or_equiv, or where the file gives none the
// equivalent of its tensor, (1/3) sum U^ij a*_i a*_j a_i.a_j.
const char* const Gemmi_Script = R"(
import math, sys, gemmi
s = gemmi.read_small_structure(sys.argv[1])
c = s.cell
r = c.reciprocal()
ca, cb, cg = (math.cos(math.radians(x)) for x in (c.alpha, c.beta, c.gamma))
g = [[c.a * c.a, c.a * c.b * cg, c.a * c.c * cb],
     [c.a * c.b * cg, c.b * c.b, c.b * c.c * ca],
     [c.a * c.c * cb, c.b * c.c * ca, c.c * c.c]]
star = (r.a, r.b, r.c)
with open(sys.argv[2], "w") as out:
    for site in s.sites:
        u = site.u_iso
        if not u > 0 and site.aniso.nonzero():
            t = site.aniso
            m = [[t.u11, t.u12, t.u13], [t.u12, t.u22, t.u23], [t.u13, t.u23, t.u33]]
            u = sum(m[i][j] * star[i] * star[j] * g[i][j] for i in range(3) for j in range(3)) / 3
        out.write("%s %.9f %d\n" % (site.label, u, 1 if site.aniso.nonzero() else 0))
)";

TEST(Kept_Digits, An_Anisotropic_Atom_Keeps_Its_Equivalent_B_As_Gemmi_Reads_It) {
    const std::string cif = Data_File("uani_digits.cif");
    const formats_test::Scratch_File out("uani_gemmi.txt", "");
    if (runtime::Start_Process({"/usr/bin/python3", "-c", "import gemmi"},
                               runtime::Start_Mode::Hidden_Wait) != 0)
        GTEST_SKIP() << "gemmi is not available";
    ASSERT_EQ(runtime::Start_Process({"/usr/bin/python3", "-c", Gemmi_Script, cif, out.Name()},
                                     runtime::Start_Mode::Hidden_Wait),
              0);
    const Structure s = Load(cif, "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    std::istringstream reference(Read_All(out.Name()));
    std::string label;
    double u = 0;
    int aniso = 0, sites = 0;
    while (reference >> label >> u >> aniso) {
        SCOPED_TRACE(label);
        ++sites;
        const Atom_Record& atom = Atom_Of(s, label);
        EXPECT_EQ(atom.Thermal_Type, aniso ? "aniso" : "isotr");
        EXPECT_NEAR(atom.Biso, Eight_Pi2 * u, 2e-5 * Eight_Pi2 * u);
        EXPECT_GT(atom.Biso, 1.0f);
    }
    EXPECT_EQ(sites, 3);
}

// Every writer of structure files, on the structure read from the CIF: the digits the file gave
// are in the file written (none of the nearest reals' longer texts, 0.48775002 or 0.24866001),
// and it reads back to the same numbers.
TEST(Kept_Digits, Every_Structure_Writer_Writes_A_Value_With_The_Digits_It_Was_Read_With) {
    const Structure s = Load(Data_File("uani_digits.cif"), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    struct Writer {
        const char* kind;
        const char* mode;
        std::vector<std::string> digits;
    } writers[] = {
        {"qkf", "QKF",
         {" 0.48775(25) ", " 0.24866 ", " 0.12061 ", " 0.123456 ", " 0.654321 ", " 0.333333 ",
          "5.12346(15) ", "7.12345(15) ", "9.87(1) ", "101.25(3) "}},
        {"cif", "CIF",
         {" 0.48775(25) ", " 0.24866 ", " 0.12061 ", " 0.123456 ", " 0.654321 ", " 0.333333 ",
          " 5.12346(15)\n", " 9.87(1)\n", " 101.25(3)\n"}},
        {"ins", "SHX",
         {" 0.48775 ", " 0.24866 ", " 0.12061 ", " 0.123456 ", " 0.654321 ", " 0.333333 ",
          " 5.12346 ", " 7.12345 ", " 0.00015 "}},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.kind);
        const formats_test::Scratch_File file(std::string("kept_digits.") + w.kind, "");
        if (std::string(w.kind) == "qkf") {
            ASSERT_EQ(runtime::Open_Unit(36, file.Name(), {.status = runtime::File_Status::Replace}),
                      runtime::IO_OK);
            Write_QKF(36, s.cell, s.group, s.atoms, "kept digits");
            runtime::Close_Unit(36);
        } else if (std::string(w.kind) == "cif") {
            Write_CIF_Submission_Form(file.Name(), 2, "kept digits", s.cell, s.group, s.atoms);
        } else {
            Write_SHELX_Instructions(file.Name(), 2, "kept digits", 0.71073f, 4, s.cell, s.group,
                                     s.atoms);
        }
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        const std::string text = Read_All(file.Name());
        for (const std::string& d : w.digits) EXPECT_NE(text.find(d), std::string::npos) << d;
        for (const char* longer : {"0.48775002", "0.24866001", "0.120610006", "(25000)"})
            EXPECT_EQ(text.find(longer), std::string::npos) << longer << "\n" << text;

        const Structure back = Load(file.Name(), w.mode);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        ASSERT_EQ(back.atoms.Atom_Count, s.atoms.Atom_Count);
        for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(back.cell.Lengths(k), s.cell.Lengths(k));
        for (int i = 1; i <= s.atoms.Atom_Count; ++i)
            for (int k = 1; k <= 3; ++k)
                EXPECT_FLOAT_EQ(back.atoms.Atoms(i).Position(k), s.atoms.Atoms(i).Position(k));
    }
}

// Beside a tensor a QKF's B is what the structure factors add to it: the QKF written from the
// CIF gives the anisotropic atoms B 0 and their tensors, and the isotropic one its B.
TEST(Kept_Digits, The_QKF_Of_A_CIF_Counts_An_Anisotropic_Atoms_Displacement_Once) {
    const Structure s = Load(Data_File("uani_digits.cif"), "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    const formats_test::Scratch_File file("kept_digits_once.qkf", "");
    ASSERT_EQ(runtime::Open_Unit(36, file.Name(), {.status = runtime::File_Status::Replace}),
              runtime::IO_OK);
    Write_QKF(36, s.cell, s.group, s.atoms);
    runtime::Close_Unit(36);
    const Structure back = Load(file.Name(), "QKF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    for (const char* label : {"Na1", "Na2"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(Atom_Of(back, label).Thermal_Type, "aniso");
        EXPECT_EQ(Atom_Of(back, label).Biso, 0.0f);
        // Betas are computed from the U's and written to their uncertainty's digits.
        for (int k = 1; k <= 6; ++k)
            EXPECT_NEAR(Atom_Of(back, label).Aniso(k), Atom_Of(s, label).Aniso(k), 5e-5);
    }
    EXPECT_NEAR(Atom_Of(back, "Cl1").Biso, Eight_Pi2 * 0.0187, 2e-3);
}

}  // namespace
