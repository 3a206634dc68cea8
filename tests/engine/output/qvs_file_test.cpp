// Structure-viewer files: small phases set up in the data model, their records against the
// layouts written out by hand, and the moment vectors against the atom's parameters carried to
// Cartesian axes and back with the cell.

#include "engine/output/qvs_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/control/zid_test_support.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "symmetry/symmetry_construct.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace engine;
using output_test::Words;
using quarnel::Vec3;

// Keeps the lines whose first characters are head, in file order. Since rfind may match only at
// position 0, "ATOM" leaves out MATOM records, and an indented record is not found under its bare
// keyword.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& head) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(head, 0) == 0) out.push_back(l);
    return out;
}

// Compares whole lines, trailing blanks included, so an expected ATOM record without appended text
// must still end with its blanks.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

// Real and imaginary vectors of an SKP record.
struct Skp {
    int k = 0, sym = 0;
    Vec3 R{}, I{};
    double phase = 0;
};
// The words of a record are the keyword, k, sym, three real components, three imaginary components
// and the phase. With i = 1 to 3 the vectors therefore come from w[3] to w[5] and w[6] to w[8],
// and the phase from w[9].
Skp Parse_Skp(const std::string& line) {
    const auto w = Words(line);
    Skp s;
    // A short record gives an Skp of zeros instead of reading past the words. Its k of 0 then
    // fails the tests that expect a vector number of 1 or more.
    if (w.size() < 10) return s;
    s.k = std::stoi(w[1]);
    s.sym = std::stoi(w[2]);
    for (int i = 1; i <= 3; ++i) {
        s.R(i) = std::stof(w[2 + i]);
        s.I(i) = std::stof(w[5 + i]);
    }
    s.phase = std::stod(w[9]);
    return s;
}

// Fixture that fills the global phase and atom tables directly, has the writer produce a file and
// hands its lines back. Tests start from one atomless P 1 phase and override what they need,
// calling Set_Phase and Set_Atom first because both reset values.
class Viewer : public ::testing::Test {
  protected:
    // The order matters: the fresh job comes before any table is filled, and the cell of phase 1
    // is set before a test adds phases, because Set_Phase copies that cell to them. The beta of
    // 100 degrees keeps crystal and Cartesian axes apart, so a missing conversion shows up in the
    // moment tests.
    void SetUp() override {
        zid_test::Fresh_Job();
        Phase_Flags.Nph = 1;
        Set_Phase(1, "Fe2O3", "P 1", 0, 0);
        Set_Cell(1, 5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f);
    }
    // Runs even when an ASSERT has left the test early, so a unit still open then does not carry
    // over into the next test.
    void TearDown() override { rt::Close_All_Units(); }

    // Puts phase n into a plain state: no propagation vectors, helix, symmetry lines or domain
    // set. Isy, Cen, Nsym, Nvk and Hel are overwritten, so a test's own values must follow the
    // call. Propagation vector components and basis functions are not touched.
    static void Set_Phase(int n, const std::string& name, const std::string& symbol, int jbt,
                          int nat) {
        auto& pf = Phase_Flags;
        pf.Phase_Name(n) = name;
        pf.Space_Group_Symbol(n) = symbol;
        quarnel::Set_SpaceGroup(symbol, pf.Phase_SpaceGroup(n));
        pf.Jbt(n) = jbt;
        pf.Nat(n) = nat;
        pf.Isy(n) = 0;
        pf.Cen(n) = 1;
        pf.Nsym(n) = pf.Phase_SpaceGroup(n).Num_Reduced_Ops;
        pf.Nvk(n) = 0;
        pf.Nvk_Sign(n) = "N";
        pf.Hel(n) = 0;
        pf.Symmetry_Line_Count(n) = 0;
        pf.Cell_Info_Text(n) = "";
        pf.Mag_Domain_Set(n) = 0;
        // Every phase shares the cell of phase 1 as it is at the time of the call; for n = 1 this
        // assigns the cell to itself.
        pf.Phase_Cell(n) = Phase_Flags.Phase_Cell(1);
    }
    static void Set_Cell(int n, float a, float b, float c, float al, float be, float ga) {
        quarnel::Setup_Cell_Metrics(Vec3{{a, b, c}}, Vec3{{al, be, ga}}, Phase_Flags.Phase_Cell(n));
    }
    // The index a counts atoms through all phases, not within one: the first atom of a phase is
    // its offset plus 1. A positive nt marks the magnetic atoms in these tests.
    static void Set_Atom(int a, const std::string& label, const std::string& type, Vec3 x,
                         int nt = 0, const std::string& comment = "") {
        auto& aa = Atom_Arrays;
        aa.Atom_Label(a) = label;
        aa.Atom_Type(a) = type;
        aa.Atom_Comment(a) = comment;
        aa.N_t(a) = nt;
        aa.Mag(a) = 1;
        aa.Vek(a) = 1;
        // All parameters are cleared before the position is stored, so moments, phases and
        // coefficients must be set after this call or they are lost.
        for (int s = 1; s <= NAT_P; ++s) aa.xl(a, s) = 0.0f;
        aa.xl(a, atom_slot::X) = x(1);
        aa.xl(a, atom_slot::Y) = x(2);
        aa.xl(a, atom_slot::Z) = x(3);
    }
    // The records of phase n written in the given mode to a file of their own.
    static std::vector<std::string> Records(int n, int offset, int mode) {
        rt::Open_Options how;
        // Replace lets one test call Records several times under the same name, each call starting
        // from an empty file.
        how.status = rt::File_Status::Replace;
        rt::Open_Unit(40, "written.qvs", how);
        Write_QVS_File(n, offset, 40, mode);
        rt::Close_Unit(40);
        return output_test::Lines(output_test::File_Text("written.qvs"));
    }
    // Crystal components of a moment taken to Cartesian axes (the cell lengths removed first).
    static Vec3 Cartesian(int n, const Vec3& crystal, bool lengths_in) {
        const auto& cell = Phase_Flags.Phase_Cell(n);
        Vec3 f{};
        // With lengths_in each component is first divided by its cell length, as the spherical and
        // helix checks need. The cone check passes false and compares with axes that keep the
        // lengths as factors.
        for (int i = 1; i <= 3; ++i) f(i) = lengths_in ? crystal(i) / cell.Lengths(i) : crystal(i);
        Vec3 r{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) r(i) += cell.Cr_Orth_cel(i, j) * f(j);
        return r;
    }
    zid_test::Control_File file_{""};
};

void Expect_Near(const Vec3& a, const Vec3& b, double tol, const std::string& what) {
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i), b(i), tol) << what << " component " << i;
}

// Each case is a phase name with display keywords in it. An upper-case BKG ends the VIEW text,
// while a lower-case bkg after VIEW stays part of it and gives no BKG record. A known colour
// becomes four numbers; the lower-case white after an upper-case BKG is copied as a word.
TEST_F(Viewer, DisplayKeywordsOfTheName) {
    Set_Atom(1, "Fe1", "FE", Vec3{{0.1f, 0.2f, 0.3f}});
    Phase_Flags.Nat(1) = 1;
    struct Case {
        const char* name;
        const char* view;  // "" for no VIEW record
        const char* bkg;   // "" for no BKG record
    };
    const Case cases[] = {
        {"Fe2O3 VIEW 1 0 0 BKG WHITE", "VIEW 1 0 0", "BKG  1.00 1.00 1.00 1.00"},
        {"Fe2O3 bkg white", "", "BKG  1.00 1.00 1.00 1.00"},
        {"Fe2O3 VIEW 1 0 0 bkg white", "VIEW 1 0 0 bkg white", ""},
        {"Fe2O3 VIEW 1 0 0 BKG white", "VIEW 1 0 0", "BKG  white"},
        {"Fe2O3 ROTAX 1 0 0 30", "ROTAX 1 0 0 30", ""},
        {"Fe2O3 rotxyz 10 20 30", "rotxyz 10 20 30", ""},
        // SVIEW also holds VIEW; the later search wins with the text from SVIEW on.
        {"Fe2O3 SVIEW 0 0 1", "SVIEW 0 0 1", ""},
        {"Fe2O3 BKG DEEPPINK", "", "BKG  1.00 0.08 0.57 1.00"},
    };
    for (const auto& c : cases) {
        Phase_Flags.Phase_Name(1) = c.name;
        const auto lines = Records(1, 0, 0);
        // A first character of zero means the case expects no record, so the search then runs over
        // all view keywords to show that none slipped in.
        if (*c.view) {
            EXPECT_TRUE(Has(lines, c.view)) << c.name;
        } else {
            for (const char* k : {"VIEW", "ROTAX", "SVIEW", "ROTXYZ", "rotxyz"})
                EXPECT_TRUE(Starting(lines, k).empty()) << c.name;
        }
        const auto bkg = Starting(lines, "BKG");
        if (*c.bkg) {
            ASSERT_EQ(bkg.size(), 1u) << c.name;
            EXPECT_EQ(bkg[0], c.bkg) << c.name;
        } else {
            EXPECT_TRUE(bkg.empty()) << c.name;
        }
        // A nuclear file has no braces.
        EXPECT_FALSE(Has(lines, "{"));
        EXPECT_FALSE(Has(lines, "}"));
    }
}

// Checks a nuclear file record by record, in order: two header lines, SPACEG, CELL, BOX, the
// atoms, then the bond records. The cell comment supplies both the text after the CELL numbers and
// the BOX record.
TEST_F(Viewer, NuclearFileCellBoxAtomsAndBonds) {
    Phase_Flags.Nat(1) = 2;
    Phase_Flags.Cell_Info_Text(1) = "#Cell Info BOX -0.5 1.5 -0.5 1.5 0 1";
    Set_Atom(1, "Fe1", "FE", Vec3{{0.1f, 0.2f, 0.3f}}, 0, "# COLOR DEEPPINK");
    // A colour name counts only with the blanks that fill it to nine characters; SEAGREEN wins
    // over the GREEN inside it.
    Set_Atom(2, "O1", "O", Vec3{{0.5f, 0.25f, 0.0f}}, 0,
             "# COLOR SEAGREEN    wide BOND Fe O 0 2.2 CONN O O 0 1.5");
    const auto lines = Records(1, 0, 0);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "!   FILE for Vistrel: generated automatically by Marlinde ");
    EXPECT_EQ(lines[1], "!Title: " + quarnel::Padded("Fe2O3", 164));
    // In mode 0 the title and the space group symbol are padded to fixed widths, 164 and 20. The
    // magnetic modes write them without the padding, which later tests use to tell the two forms
    // apart.
    EXPECT_EQ(lines[2], "SPACEG " + quarnel::Padded("P 1", 20));
    // CELL (a,3f12.6,3f9.4,2x,a): the comment between "#" and BOX.
    EXPECT_EQ(lines[3],
              "CELL     5.000000    6.000000    7.000000  90.0000 100.0000  90.0000  Cell Info ");
    EXPECT_EQ(quarnel::Trimmed(lines[4]), "BOX -0.5 1.5 -0.5 1.5 0 1");
    EXPECT_EQ(lines[5],
              "ATOM Fe1     FE      0.10000  0.20000  0.30000   COLOR  1.00 0.08 0.57 1.00");
    // Whatever follows the colour name is lost; the text stops before BOND.
    EXPECT_EQ(lines[6],
              "ATOM O1      O       0.50000  0.25000  0.00000   COLOR  0.18 0.54 0.34 1.00");
    // BOND and CONN records, the first still carrying the CONN part.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(quarnel::Trimmed(lines[7]), "BOND Fe O 0 2.2 CONN O O 0 1.5");
    EXPECT_EQ(quarnel::Trimmed(lines[8]), "CONN O O 0 1.5");

    // A blank comment: DISPLAY MULTIPLE and the default box; "#" alone: the text after it.
    Phase_Flags.Cell_Info_Text(1) = "";
    auto again = Records(1, 0, 0);
    EXPECT_TRUE(again[3].ends_with("90.0000   DISPLAY MULTIPLE")) << again[3];
    EXPECT_EQ(again[4], "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
    Phase_Flags.Cell_Info_Text(1) = "# my cell";
    again = Records(1, 0, 0);
    EXPECT_TRUE(std::string(quarnel::Trimmed(again[3])).ends_with("90.0000   my cell")) << again[3];
}

// The text magph3 in the name of phase 1 sends the magnetic phase 3 to the file of phase 1. The
// test follows this from the mode returned by QVS_Mode to the single file on disk.
TEST_F(Viewer, MagneticPhaseGoesIntoTheFileTheMagphRuleNames) {
    auto& pf = Phase_Flags;
    pf.Nph = 3;
    Set_Phase(1, "Nuclear part magph3", "P 1", 0, 1);
    Set_Phase(2, "Other", "P 1", 0, 0);
    Set_Phase(3, "Magnetic part", "P 1", 1, 1);
    Set_Atom(1, "Fe1", "FE", Vec3{{0.1f, 0.2f, 0.3f}});
    Set_Atom(2, "Fe1", "MFE3", Vec3{{0.1f, 0.2f, 0.3f}}, 1);
    EXPECT_EQ(QVS_Mode(1), 0);
    EXPECT_EQ(QVS_Mode(3), 1);
    // The offset grows by the atom count of the phase just written, so it must be updated before n
    // moves on. With counts 1, 0 and 1 the offsets are 0, 1 and 1, which makes atom 2 the one atom
    // of phase 3.
    for (int n = 1, offset = 0; n <= pf.Nph; offset += pf.Nat(n), ++n) Write_Phase_QVS(n, offset);
    Close_Phase_QVS_Units();
    EXPECT_FALSE(fs::exists("job3.qvs"));
    const auto lines = output_test::Lines(output_test::File_Text("job1.qvs"));
    // The nuclear records of phase 1, then the braced block of phase 3 without a header.
    ASSERT_EQ(Starting(lines, "!   FILE").size(), 1u);
    ASSERT_EQ(Starting(lines, "ATOM").size(), 1u);
    ASSERT_EQ(Starting(lines, "MATOM").size(), 1u);
    EXPECT_TRUE(Has(lines, "{"));
    EXPECT_EQ(lines.back(), "}");

    // magph31 names phase 31, not 3: phase 3 gets a file of its own.
    pf.Phase_Name(1) = "Nuclear part magph31";
    EXPECT_EQ(QVS_Mode(3), -1);
    // The phase number ends at the blank, so display keywords may follow it in the same name
    // without changing the target file.
    pf.Phase_Name(1) = "Nuclear part magph3 VIEW 0 0 1";
    EXPECT_EQ(QVS_Mode(3), 1);
    // Numbers from 10 on keep all their digits.
    Run_File_Names(0) = "job";
    EXPECT_EQ(QVS_File_Name(12), "job12.qvs");
}

TEST_F(Viewer, CycleFilesOfEveryPhase) {
    auto& pf = Phase_Flags;
    pf.Nph = 2;
    Set_Phase(1, "Profile matching", "P 1", 2, 0);
    Set_Phase(2, "Nuclear", "P 1", 0, 1);
    // Phase 1 has no atoms, so atom 1 of the shared arrays belongs to phase 2. Its single ATOM
    // record in job2.qvs shows that the writer keeps the offset right across an empty phase.
    Set_Atom(1, "Fe1", "FE", Vec3{{0.1f, 0.2f, 0.3f}});
    Write_Cycle_QVS_Files();
    // Profile-matching phases included; every unit closed afterwards.
    EXPECT_TRUE(fs::exists("job1.qvs"));
    EXPECT_EQ(Starting(output_test::Lines(output_test::File_Text("job2.qvs")), "ATOM").size(), 1u);
    EXPECT_FALSE(rt::Unit_Is_Open(QVS_Unit_Base + 1));
    EXPECT_FALSE(rt::Unit_Is_Open(QVS_Unit_Base + 2));
}

// A mixed phase in mode -10 lists generators instead of a SPACEG record. For C 2/m these are the
// identity, the twofold axis, the inversion and the C centring. One site holds a nuclear and a
// magnetic atom.
TEST_F(Viewer, NuclearAndMagneticPhaseByGeneratorsOfACentredGroup) {
    auto& pf = Phase_Flags;
    Set_Phase(1, "Mixed", "C 2/m", -10, 2);
    // Isy and Cen must follow Set_Phase, which has just put them to 0 and 1. A Cen of 2 brings in
    // the inversion, and with it the second, negated set of symmetry lines.
    pf.Isy(1) = 2;
    pf.Cen(1) = 2;
    pf.Symmetry_Line_Count(1) = 3;
    pf.Phase_Symmetry_Lines(1, 1) = "SYMM x,y,z";
    pf.Phase_Symmetry_Lines(1, 2) = "MSYM u,v,w, 0.0";
    // Indented, in lower case and with text after the operator, this line must come out unchanged.
    // Starting does not find it under SYMM, so the count of 2 below covers just x,y,z and its
    // negated image.
    pf.Phase_Symmetry_Lines(1, 3) = "  symm -x,y,-z  extra";
    Set_Atom(1, "Fe1", "FE", Vec3{{0.1f, 0.0f, 0.3f}});
    Set_Atom(2, "Fe1m", "MFE3", Vec3{{0.1f, 0.0f, 0.3f}}, 1);
    const auto lines = Records(1, 0, -10);
    EXPECT_EQ(lines[1], "!Title: Mixed");
    EXPECT_TRUE(Starting(lines, "SPACEG").empty());
    const std::vector<std::string> genr = Starting(lines, "GENR");
    const std::vector<std::string> expected = {"GENR x,y,z", "GENR -x,y,-z", "GENR -x,-y,-z",
                                               "GENR x+1/2,y+1/2,z"};
    EXPECT_EQ(genr, expected);
    // The magnetic atom is written with its element, and on the nuclear atom's site it gets no
    // MATOM record of its own.
    EXPECT_TRUE(Has(lines, "ATOM Fe1m    FE      0.10000  0.00000  0.30000  "));
    EXPECT_TRUE(Starting(lines, "MATOM").empty());
    EXPECT_EQ(Starting(lines, "SKP").size(), 1u);
    // The stored lines, then again with the SYMM rotations negated.
    const std::vector<std::string> symm = Starting(lines, "SYMM");
    ASSERT_EQ(symm.size(), 2u);
    EXPECT_EQ(symm[0], "SYMM x,y,z");
    EXPECT_EQ(symm[1], "SYMM -x,-y,-z");
    EXPECT_TRUE(Has(lines, "  symm -x,y,-z  extra"));
}

// Five magnetic atoms cover the cases: atoms 1 and 2 share a site with different vectors, atom 3
// has a colour and vector 0, atom 4 has no comment and atom 5 brings a new ENVELOP.
TEST_F(Viewer, MomentRecordsPerAtom) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    Set_Phase(1, "Magnetic", "P 1", 1, 5);
    pf.Nvk(1) = 2;
    // The indices are phase, component and vector: this is x of vector 1, and the next line is z
    // of vector 2.
    pf.Kvec_Values(1, 1, 1) = 0.5f;
    pf.Kvec_Values(1, 3, 2) = 0.25f;
    Set_Atom(1, "Fe1", "MFE3", Vec3{{0.1f, 0.2f, 0.3f}}, 1, "# ENVELOP 1 2");
    Set_Atom(2, "Fe1", "MFE3", Vec3{{0.1f, 0.2f, 0.3f}}, 1);
    aa.Vek(2) = 2;
    Set_Atom(3, "V1", "MV3", Vec3{{0.5f, 0.5f, 0.5f}}, 1, "# COLOR GOLD");
    aa.Vek(3) = 0;
    Set_Atom(4, "Mn1", "MMN2", Vec3{{0.7f, 0.2f, 0.1f}}, 1);
    Set_Atom(5, "Mn2", "MMN2", Vec3{{0.2f, 0.7f, 0.1f}}, 1, "# ENVELOP 3 4");
    // Every component gets its own value, 0.5 times the atom number plus 0.1 times the slot
    // number, so swapped atoms or components cannot go unnoticed. The slots from Rx to Iz are
    // taken as consecutive.
    for (int a = 1; a <= 5; ++a)
        for (int s = moment_slot::Rx; s <= moment_slot::Iz; ++s)
            aa.xl(a, s) = 0.5f * a + 0.1f * static_cast<float>(s);
    aa.xl(1, moment_slot::MagPh) = 0.125f;
    const auto lines = Records(1, 0, -1);
    EXPECT_EQ(lines[2], "SPACEG P 1");
    const std::vector<std::string> k = Starting(lines, "K ");
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0], "K     0.50000   0.00000   0.00000");
    const auto matom = Starting(lines, "MATOM");
    const auto skp = Starting(lines, "SKP");
    // The two-k site: one MATOM, two SKP with the vector indices 1 and 2.
    ASSERT_EQ(matom.size(), 4u);
    // Because atoms 1 and 2 share one MATOM, the indices no longer match the atom numbers: atom 3
    // has matom[1] and skp[2], atom 4 has matom[2] and skp[3], and atom 5 has matom[3].
    ASSERT_EQ(skp.size(), 5u);
    // The element is the magnetic type without its leading M and its final digit: MFE3 gives FE,
    // MV3 gives V and MMN2 gives MN.
    EXPECT_EQ(matom[0],
              "MATOM Fe1     FE      0.10000  0.20000  0.30000  SCALE 1.0 GROUP ENVELOP 1 2");
    EXPECT_EQ(Parse_Skp(skp[0]).k, 1);
    EXPECT_EQ(Parse_Skp(skp[1]).k, 2);
    EXPECT_NEAR(Parse_Skp(skp[0]).phase, 0.125, 1e-6);
    // The ENVELOP of the first atom carries over until the fifth gives its own.
    EXPECT_EQ(matom[1],
              "MATOM V1      V       0.50000  0.50000  0.50000  SCALE 1.0 GROUP ENVELOP 1 2");
    EXPECT_EQ(matom[2].substr(0, 26), "MATOM Mn1     MN      0.70");
    // SCALE starts at position 49: 22 characters up to the first coordinate, then 7, 9 and 9 for
    // the three coordinates and 2 blanks.
    EXPECT_EQ(quarnel::Trimmed(matom[3]).substr(49), "SCALE 1.0 GROUP ENVELOP 3 4");
    // Vek 0 is written as vector 1; the colour of V1 follows its SKP values.
    EXPECT_EQ(Parse_Skp(skp[2]).k, 1);
    EXPECT_NE(skp[2].find("  COLOR  1.00 0.84 0.00 1.00"), std::string::npos);
    // ENVELOP leaves no appended text.
    EXPECT_EQ(skp[0].size(), std::string("SKP         ").size() + 6 + 27 + 2 + 27 + 2 + 9 + 2);
    // Components as given.
    const Skp s3 = Parse_Skp(skp[3]);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(s3.R(i), 0.5 * 4 + 0.1 * (moment_slot::Rx + i - 1), 1e-5);
        EXPECT_NEAR(s3.I(i), 0.5 * 4 + 0.1 * (moment_slot::Ix + i - 1), 1e-5);
    }
    // Vectors given with a negative count: half of them written.
    pf.Nvk_Sign(1) = "Y";
    EXPECT_EQ(Starting(Records(1, 0, -1), "K ").size(), 1u);
}

// One phase is set up in turn as spherical, helical and conical. Written components refer to the
// crystal axes of a monoclinic cell, so they are carried to Cartesian axes and compared with
// vectors built there from the angles.
TEST_F(Viewer, SphericalHelixAndConeMoments) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    // Spherical: modulus 3, phi 30, theta 60 and modulus 1.5, phi -45, theta 100, in a
    // monoclinic cell.
    Set_Phase(1, "Spherical", "P 1", -1, 1);
    Set_Atom(1, "Co1", "MCO2", Vec3{{0.0f, 0.0f, 0.0f}}, 1);
    // Modulus, phi and theta of the real part, then of the imaginary part, in the order of six
    // consecutive slots from Rm. The real part should give about (2.25, 1.30, 1.50) on Cartesian
    // axes.
    const float sp[6] = {3.0f, 30.0f, 60.0f, 1.5f, -45.0f, 100.0f};
    for (int i = 0; i < 6; ++i) aa.xl(1, spherical_slot::Rm + i) = sp[i];
    auto skp = Parse_Skp(Starting(Records(1, 0, -1), "SKP")[0]);
    const auto sph = [](float m, float phi, float theta) {
        const double d = M_PI / 180.0;
        return Vec3{{float(m * std::sin(theta * d) * std::cos(phi * d)),
                     float(m * std::sin(theta * d) * std::sin(phi * d)),
                     float(m * std::cos(theta * d))}};
    };
    Expect_Near(Cartesian(1, skp.R, true), sph(3.0f, 30.0f, 60.0f), 2e-4, "spherical real");
    Expect_Near(Cartesian(1, skp.I, true), sph(1.5f, -45.0f, 100.0f), 2e-4, "spherical imaginary");

    // Helix: p1 = 2, p2 = 1.5, alpha 20, beta 35, gamma 50; u1 and u2 are the x and y axes
    // rotated about z by alpha, then about y by gamma, then about z by beta.
    pf.Hel(1) = 2;
    // The slots hold beta before gamma, but the rotation by gamma is applied before the one by
    // beta. The real vector comes to about (0.60, 1.25, -1.44), that is 2 times the x axis after
    // turns of 20, 50 and 35 degrees.
    const float hx[5] = {2.0f, 1.5f, 20.0f, 35.0f, 50.0f};
    for (int i = 0; i < 5; ++i) aa.xl(1, helix_slot::Mr + i) = hx[i];
    skp = Parse_Skp(Starting(Records(1, 0, -1), "SKP")[0]);
    const auto rz = [](double t) {
        t *= M_PI / 180.0;
        return std::array<std::array<double, 3>, 3>{
            {{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
    };
    const auto ry = [](double t) {
        t *= M_PI / 180.0;
        return std::array<std::array<double, 3>, 3>{
            {{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}};
    };
    const auto apply = [](const auto& m, std::array<double, 3> v) {
        std::array<double, 3> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i] += m[i][j] * v[j];
        return r;
    };
    const auto rotated = [&](std::array<double, 3> v, double scale) {
        const auto r = apply(rz(35), apply(ry(50), apply(rz(20), v)));
        return Vec3{{float(scale * r[0]), float(scale * r[1]), float(scale * r[2])}};
    };
    Expect_Near(Cartesian(1, skp.R, true), rotated({1, 0, 0}, 2.0), 2e-4, "helix real");
    Expect_Near(Cartesian(1, skp.I, true), rotated({0, 1, 0}, 1.5), 2e-4, "helix imaginary");

    // Cone with Irf 0: two K records, two SKP records per atom; the cone frame is the first
    // atom's axis for both atoms.
    Set_Phase(1, "Cone", "P 1", 5, 2);
    pf.Nvk(1) = 1;
    pf.Kvec_Values(1, 1, 1) = 0.2f;
    pf.Kvec_Values(1, 2, 1) = 0.1f;
    Pattern_Block.Irf(1, 1) = 0;
    Set_Atom(1, "Mn1", "MMN3", Vec3{{0.1f, 0.2f, 0.3f}}, 1, "# COLOR RED");
    Set_Atom(2, "Mn2", "MMN3", Vec3{{0.6f, 0.7f, 0.8f}}, 1, "# COLOR BLUE");
    for (int a = 1; a <= 2; ++a) {
        aa.xl(a, cone_slot::Mom) = 4.0f;
        aa.xl(a, cone_slot::Phic) = 30.0f * a;
        // Two separate phase slots, both of which must enter the written phase: the cone's 0.05
        // here and the general 0.01 on the next line.
        aa.xl(a, cone_slot::MagPh) = 0.05f;
        aa.xl(a, moment_slot::MagPh) = 0.01f;
    }
    aa.xl(1, cone_slot::PhCon) = 40.0f;
    aa.xl(1, cone_slot::ThCon) = 70.0f;
    aa.xl(2, cone_slot::PhCon) = 0.0f;  // not used: the first atom frames the cone
    auto lines = Records(1, 0, -1);
    const std::vector<std::string> k = Starting(lines, "K ");
    ASSERT_EQ(k.size(), 2u);
    // The zero vector comes before the given one and moves the numbering on: K 1 is the constant
    // part along the axis and K 2 the turning part.
    EXPECT_EQ(k[0], "K     0.00000   0.00000   0.00000");
    EXPECT_EQ(k[1], "K     0.20000   0.10000   0.00000");
    auto skps = Starting(lines, "SKP");
    ASSERT_EQ(skps.size(), 4u);
    const auto& cell = pf.Phase_Cell(1);
    const double d = M_PI / 180.0, ph = 40 * d, th = 70 * d;
    const double A = cell.Lengths(1), B = cell.Lengths(2), C = cell.Lengths(3);
    // e3 is the cone axis at azimuth 40 and polar angle 70 degrees; e1 and e2 are two directions
    // at right angles to it. Each component carries its cell length as a factor, so the written
    // vectors are compared without dividing the lengths out.
    const Vec3 e1{{float(A * std::cos(ph) * std::cos(th)), float(B * std::sin(ph) * std::cos(th)),
                   float(-C * std::sin(th))}};
    const Vec3 e2{{float(-A * std::sin(ph)), float(B * std::cos(ph)), 0.0f}};
    const Vec3 e3{{float(A * std::cos(ph) * std::sin(th)), float(B * std::sin(ph) * std::sin(th)),
                   float(C * std::cos(th))}};
    const auto scaled = [](const Vec3& v, double s) {
        return Vec3{{float(s * v(1)), float(s * v(2)), float(s * v(3))}};
    };
    for (int a = 1; a <= 2; ++a) {
        // Records come in pairs per atom, axial first: atom 1 has skps[0] and skps[1], atom 2 has
        // skps[2] and skps[3].
        const Skp axial = Parse_Skp(skps[2 * a - 2]), turning = Parse_Skp(skps[2 * a - 1]);
        // The half-angle psi is 30 degrees for atom 1 and 60 for atom 2. A moment of 4 thus splits
        // into 3.46 along the axis and 2 turning for atom 1, and the reverse for atom 2.
        const double psi = 30.0 * a * d;
        EXPECT_EQ(axial.k, 1);
        EXPECT_EQ(turning.k, 2);
        Expect_Near(Cartesian(1, axial.R, false), scaled(e3, 4 * std::cos(psi)), 2e-4, "axial");
        Expect_Near(axial.I, Vec3{}, 1e-6, "axial imaginary");
        Expect_Near(Cartesian(1, turning.R, false), scaled(e1, 4 * std::sin(psi)), 2e-4, "cone R");
        Expect_Near(Cartesian(1, turning.I, false), scaled(e2, 4 * std::sin(psi)), 2e-4, "cone I");
        const Vec3 x = a == 1 ? Vec3{{0.1f, 0.2f, 0.3f}} : Vec3{{0.6f, 0.7f, 0.8f}};
        // The phase is k times the position plus both phase slots: 0.02 + 0.02 + 0.06 = 0.10 for
        // atom 1, and 0.12 + 0.07 + 0.06 = 0.25 for atom 2.
        EXPECT_NEAR(turning.phase, 0.2 * x(1) + 0.1 * x(2) + 0.05 + 0.01, 2e-5);
    }
    // In its own file the second record carries no appended text; added to another phase's
    // file it does.
    EXPECT_EQ(skps[1].find("COLOR"), std::string::npos);
    EXPECT_NE(skps[0].find("COLOR  1.00 0.00 0.00 1.00"), std::string::npos);
    skps = Starting(Records(1, 0, 2), "SKP");
    EXPECT_NE(skps[1].find("COLOR"), std::string::npos);
    // Irf 1: one K record, one SKP record per atom.
    Pattern_Block.Irf(1, 1) = 1;
    lines = Records(1, 0, -1);
    EXPECT_EQ(Starting(lines, "K ").size(), 1u);
    EXPECT_EQ(Starting(lines, "SKP").size(), 2u);
}

// Each magnetic atom is written once per symmetry operator, with the moment of every image summed
// from basis functions. Two atoms and four operators give eight MATOM and eight SKP records,
// ordered by atom and then by operator.
TEST_F(Viewer, AtomImagesFromBasisFunctions) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    Set_Phase(1, "Basis", "P 2/m", 1, 2);
    pf.Isy(1) = -2;
    pf.Nsym(1) = 4;
    pf.N_Bas(1) = 2;
    pf.MagMat(1) = 1;
    pf.Basis_Coeff_Kind(1, 1) = 0;
    pf.Basis_Coeff_Kind(1, 2) = 1;
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 3; ++i) {
            // The term in j gives each image a different vector, so a function taken from the
            // wrong operator would be found.
            pf.Basis_Real(i, 1, 1, j) = 0.1f * i + j;
            pf.Basis_Imag(i, 1, 1, j) = 0.2f * i;
            pf.Basis_Real(i, 2, 1, j) = -0.3f * i;
            pf.Basis_Imag(i, 2, 1, j) = 0.05f * j + i;
        }
    Set_Atom(1, "Fe1", "MFE3", Vec3{{0.1f, 0.2f, 0.3f}}, 1);
    Set_Atom(2, "Fe2", "MFE3", Vec3{{0.4f, 0.1f, 0.2f}}, 1);
    for (int a = 1; a <= 2; ++a) {
        aa.xl(a, basis_slot::Coefficient_Slot(1)) = 1.5f * a;
        aa.xl(a, basis_slot::Coefficient_Slot(2)) = 0.5f;
    }
    const auto lines = Records(1, 0, -1);
    const auto matom = Starting(lines, "MATOM");
    const auto skp = Starting(lines, "SKP");
    ASSERT_EQ(matom.size(), 8u);
    ASSERT_EQ(skp.size(), 8u);
    const auto& spg = pf.Phase_SpaceGroup(1);
    for (int a = 1; a <= 2; ++a)
        for (int j = 1; j <= 4; ++j) {
            const auto& line = matom[4 * (a - 1) + j - 1];
            EXPECT_EQ(Words(line)[1], "Fe" + std::to_string(a) + "_" + std::to_string(j));
            const auto w = Words(line);
            const Vec3 x = a == 1 ? Vec3{{0.1f, 0.2f, 0.3f}} : Vec3{{0.4f, 0.1f, 0.2f}};
            for (int i = 1; i <= 3; ++i) {
                // The image is the rotated position plus the translation and is not brought back
                // into the cell, so a negative coordinate is expected as it is.
                double xi = spg.Operators(j).Translation(i);
                for (int m = 1; m <= 3; ++m) xi += spg.Operators(j).Rotation(i, m) * x(m);
                EXPECT_NEAR(std::stod(w[2 + i]), xi, 1e-5);
            }
            // c1 real, c2 imaginary: R = c1 BR1 - c2 BI2, I = c1 BI1 + c2 BR2.
            const Skp s = Parse_Skp(skp[4 * (a - 1) + j - 1]);
            // The image number appears in the label, as in Fe2_3 for record 6, while the matrix
            // number stays 1 because the vector is already that of the image.
            EXPECT_EQ(s.sym, 1);
            for (int i = 1; i <= 3; ++i) {
                const double c1 = 1.5 * a, c2 = 0.5;
                // For atom 1, operator 1 and component 1 this gives 1.5 * 1.1 - 0.5 * 1.05 =
                // 1.125, and the imaginary part below 1.5 * 0.2 - 0.5 * 0.3 = 0.15.
                EXPECT_NEAR(s.R(i), c1 * (0.1 * i + j) - c2 * (0.05 * j + i), 2e-5);
                EXPECT_NEAR(s.I(i), c1 * (0.2 * i) + c2 * (-0.3 * i), 2e-5);
            }
        }
}

// The same file name is written three times with phase 1 as nuclear, magnetic and profile
// matching. The padded SPACEG record marks the nuclear form, the unpadded one the magnetic form.
TEST_F(Viewer, AnnealingFileHoldsTheLatestConfiguration) {
    Set_Atom(1, "Fe1", "FE", Vec3{{0.1f, 0.2f, 0.3f}});
    Phase_Flags.Nat(1) = 1;
    Write_Annealing_QVS_File();
    auto lines = output_test::Lines(output_test::File_Text("simann.qvs"));
    EXPECT_EQ(lines[2], "SPACEG " + quarnel::Padded("P 1", 20));
    EXPECT_TRUE(Has(lines, "ATOM Fe1     FE      0.10000  0.20000  0.30000  "));
    EXPECT_FALSE(rt::Unit_Is_Open(Annealing_QVS_Unit));
    // The next configuration replaces the file; a magnetic phase 1 gets its own block.
    Atom_Arrays.xl(1, atom_slot::X) = 0.4f;
    Phase_Flags.Jbt(1) = 1;
    Set_Atom(1, "Fe1", "MFE3", Vec3{{0.4f, 0.2f, 0.3f}}, 1);
    Write_Annealing_QVS_File();
    lines = output_test::Lines(output_test::File_Text("simann.qvs"));
    EXPECT_EQ(lines[2], "SPACEG P 1");
    EXPECT_EQ(Starting(lines, "MATOM").size(), 1u);
    EXPECT_TRUE(Starting(lines, "ATOM").empty());
    // Kinds the search does not draw leave the file as it was.
    Phase_Flags.Jbt(1) = 2;
    // Removing the file first makes a write by the next call visible, since an old file would
    // satisfy no such check.
    fs::remove("simann.qvs");
    Write_Annealing_QVS_File();
    EXPECT_FALSE(fs::exists("simann.qvs"));
}

// A moment is an axial vector, so its matrix is the rotation times its determinant times the time
// reversal sign t. The inversion thus leaves it unchanged for t = 1, and the mirror with
// determinant -1 turns (-u,v,w) into u,-v,-w.
TEST_F(Viewer, MomentOperatorTexts) {
    struct Case {
        quarnel::IMat3 R;
        int t;
        const char* text;
    };
    const quarnel::IMat3 inversion =
        quarnel::IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    const quarnel::IMat3 mirror_x = quarnel::IMat3::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const quarnel::IMat3 two_z = quarnel::IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
    const Case cases[] = {{inversion, 1, "u,v,w"},
                          {inversion, -1, "-u,-v,-w"},
                          {mirror_x, 1, "u,-v,-w"},
                          {two_z, 1, "-u,-v,w"},
                          {two_z, -1, "u,v,-w"}};
    for (const auto& c : cases) {
        quarnel::Sym_Operator_Record op;
        op.Rotation = c.R;
        // The translation is not zero on purpose: it must leave no trace in the moment text.
        op.Translation = Vec3{{0.5f, 0.0f, 0.25f}};
        std::string text;
        int length = 0;
        Format_Moment_Operator(op, c.t, text, length);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
    }
}

// With Nsym 2 and Cen 2 the signs are stored for the two operators and, at index Nsym + 1 = 3, for
// the inversion. Operators combined with the inversion take the product of both signs, which gives
// four SYMM and four MSYM records.
TEST_F(Viewer, TimeReversalOperatorsOfACentricGroup) {
    auto& pf = Phase_Flags;
    Set_Phase(1, "Mixed", "P 2/m", -10, 1);
    pf.Cen(1) = 2;
    pf.Nsym(1) = 2;
    pf.Phase_Op_Time_Reversal(1, 1) = 1;
    pf.Phase_Op_Time_Reversal(1, 2) = -1;
    pf.Phase_Op_Time_Reversal(1, 3) = -1;  // the inversion
    Set_Atom(1, "Fe1", "MFE3", Vec3{{0.1f, 0.2f, 0.3f}}, 1);
    const auto lines = Records(1, 0, -10);
    const auto msym = Starting(lines, "MSYM");
    ASSERT_EQ(msym.size(), 4u);
    // 1, 2 with -1, then -1 with -1 and m with (-1)(-1): the axial-vector parts.
    EXPECT_EQ(msym[0], "MSYM u,v,w,0.0");
    // The twofold axis along y has determinant 1 and gives -u,v,-w; its sign of -1 turns this into
    // u,-v,w.
    EXPECT_EQ(msym[1], "MSYM u,-v,w,0.0");
    EXPECT_EQ(msym[2], "MSYM -u,-v,-w,0.0");
    EXPECT_EQ(msym[3], "MSYM -u,v,-w,0.0");
    EXPECT_EQ(Starting(lines, "SYMM").size(), 4u);
}

// One file per domain is written under a name made of the job, phase and domain numbers. The
// operator acts on the moments, and on the positions just when the set has its translation flag
// on.
TEST_F(Viewer, OneFilePerMagneticDomain) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    Set_Phase(1, "Domains", "P 1", 1, 2);
    pf.Nvk(1) = 1;
    Set_Atom(1, "Fe1", "MFE3", Vec3{{0.1f, 0.2f, 0.3f}}, 1);
    Set_Atom(2, "Fe2", "MFE3", Vec3{{0.6f, 0.7f, 0.8f}}, 1);
    for (int a = 1; a <= 2; ++a)
        for (int s = moment_slot::Rx; s <= moment_slot::Iz; ++s) aa.xl(a, s) = 0.3f * a + 0.1f * s;
    pf.Mag_Domain_Set(1) = 1;
    // A reference into the global table: the later changes to set reach the writer without being
    // stored again.
    auto& set = pf.Mag_Domain_Sets(1);
    set = Mag_Domain_Set_Record{};
    set.Domain_Count = 2;
    set.Operators(1) = quarnel::IMat3::identity();
    // The operator acts on the moment as a plain matrix, without the determinant factor of an
    // axial vector. This inversion therefore reverses every component in domain 2, where an axial
    // vector would stay the same.
    set.Operators(2) = quarnel::IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    Write_QVS_Domains(1);
    ASSERT_TRUE(fs::exists("job_ph1_dom1.qvs"));
    ASSERT_TRUE(fs::exists("job_ph1_dom2.qvs"));
    const auto one = output_test::Lines(output_test::File_Text("job_ph1_dom1.qvs"));
    const auto two = output_test::Lines(output_test::File_Text("job_ph1_dom2.qvs"));
    EXPECT_EQ(two[0], "!   FILE for Vistrel: Magnetic Domain # 2");
    EXPECT_EQ(Starting(one, "MATOM"), Starting(two, "MATOM"));
    const auto s1 = Starting(one, "SKP"), s2 = Starting(two, "SKP");
    ASSERT_EQ(s1.size(), 2u);
    ASSERT_EQ(s2.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Skp a = Parse_Skp(s1[i]), b = Parse_Skp(s2[i]);
        for (int c = 1; c <= 3; ++c) {
            EXPECT_NEAR(b.R(c), -a.R(c), 1e-6);
            EXPECT_NEAR(b.I(c), -a.I(c), 1e-6);
            EXPECT_NEAR(a.R(c), 0.3 * (i + 1) + 0.1 * (moment_slot::Rx + c - 1), 1e-5);
        }
    }
    // MAGDOMT: positions move by the operator and translation too.
    set.Translation = true;
    set.Translations(2) = Vec3{{0.5f, 0.0f, 0.0f}};
    Write_QVS_Domains(1);
    const auto moved =
        Words(Starting(output_test::Lines(output_test::File_Text("job_ph1_dom2.qvs")), "MATOM")[0]);
    // Word 3 is x: -0.1 + 0.5 = 0.4. Then y is -0.2 + 0 = -0.2, which is not brought back into the
    // cell.
    EXPECT_NEAR(std::stod(moved[3]), 0.4, 1e-5);
    EXPECT_NEAR(std::stod(moved[4]), -0.2, 1e-5);
    // A twin set writes nothing; nor does an empty one (with a message).
    fs::remove("job_ph1_dom1.qvs");
    set.Twin = true;
    Write_QVS_Domains(1);
    EXPECT_FALSE(fs::exists("job_ph1_dom1.qvs"));
    set.Twin = false;
    set.Domain_Count = 0;
    zid_test::Message_Capture messages;
    Write_QVS_Domains(1);
    EXPECT_FALSE(fs::exists("job_ph1_dom1.qvs"));
    const auto said = messages.lines();
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said[0].find("empty magnetic-domain set"), std::string::npos);
    // Phases and domains from 10 on keep all their digits.
    Phase_Flags.Nph = 12;
    // The loop fills every phase up to 12, each with no atoms; phase 12 is then set again as
    // magnetic. Set_Phase clears the domain set number, so that is assigned last.
    for (int n = 2; n <= 12; ++n) Set_Phase(n, "Empty", "P 1", 0, 0);
    Set_Phase(12, "Domains", "P 1", 1, 0);
    pf.Mag_Domain_Set(12) = 1;
    // Phase 12 refers to the same set, emptied just above. It needs a count and ten operators
    // again, while Twin is already off. A phase without atoms still gets its domain files.
    set.Domain_Count = 10;
    for (int d = 1; d <= 10; ++d) set.Operators(d) = quarnel::IMat3::identity();
    Write_QVS_Domains(12);
    EXPECT_TRUE(fs::exists("job_ph12_dom10.qvs"));
}

}  // namespace
