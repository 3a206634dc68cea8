// The structure importers: SHELX lattice codes, the published LaMnO3 CIF against what gemmi
// reads from it, small CIFs and ASCII files of our own, refused files, and an imported job
// saved and read back by the engine's reader.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "engine/storage/atom_slots.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "ondrel_test_support.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"
#include "winkit/winkit_save_target.h"

namespace {

using namespace ondrel;
using engine::Atom_Arrays;
using engine::Phase_Flags;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;
namespace slot = engine::atom_slot;
using console_test::Write_File;

constexpr double Eight_Pi2 = 78.95683520871486;

float cell_value(int k) {
    return engine::Pattern_Block.Saved_Cell(1, k, 1);
}

class Import : public Editor_Test {
  protected:
    bool Import_File(const std::string& name, const std::string& kind) {
        message.clear();
        return Import_Structure((scratch_.path() / name).string(), kind, message);
    }
    std::string message;
};

const char* const Shelx_Head =
    "TITL test structure\n"
    "CELL 0.71073 5.4300 5.4300 5.4300 90.000 90.000 90.000\n"
    "ZERR 4 0.001 0.001 0.001 0 0 0\n";

struct Latt_Case {
    const char* name;
    std::string latt_and_symm;
    std::string symbol;
    int multiplicity;  // of the group, checked through an atom's occupancy below
};

class Shelx_Lattices : public Import, public ::testing::WithParamInterface<Latt_Case> {};

TEST_P(Shelx_Lattices, GeneratorsAndTheirGroup) {
    const Latt_Case& c = GetParam();
    Write_File("job.ins", std::string(Shelx_Head) + c.latt_and_symm +
                              "SFAC SI O\nUNIT 8 16\nFVAR 1.0\n"
                              "SI1   1  0.125000  0.125000  0.125000  11.00000  0.01000\n"
                              "O1  2 0.1 0.2 0.3 10.5 0.01 0.02 =\n   0.03 0.003 0.002 0.001\n"
                              "HKLF 4\nEND\n");
    ASSERT_TRUE(Import_File("job.ins", "shelx")) << message;
    EXPECT_EQ(quarnel::Upper_Case(Phase_Flags.Space_Group_Symbol(1)),
              quarnel::Upper_Case(c.symbol));
    EXPECT_EQ(Phase_Flags.Nat(1), 2);
    EXPECT_EQ(engine::Dimensions.Number_of_Patterns, 1);
    EXPECT_EQ(Job_Code(), (scratch_.path() / "job").string());
    EXPECT_EQ(engine::Run_Controls.Job_Title, "COMM test structure");
    EXPECT_FLOAT_EQ(engine::Pattern_Block.Lambda(1, 1), 0.71073f);
    EXPECT_FLOAT_EQ(cell_value(1), 5.43f);
    EXPECT_EQ(Atom_Arrays.Atom_Type(1), "Si");
    // 11.0 is a fixed occupancy of 1; 10.5 of 0.5.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, slot::Occ), 1.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, slot::Occ), 0.5f);
    EXPECT_NEAR(Atom_Arrays.xl(1, slot::Biso), Eight_Pi2 * 0.01, 1e-4);
    // The anisotropic atom: beta11 = 2 pi^2 U11 a*^2 in a cubic cell.
    EXPECT_EQ(Atom_Arrays.N_t(2), 2);
    EXPECT_NEAR(Atom_Arrays.xl(2, slot::B11), 19.739208 * 0.01 / (5.43 * 5.43), 1e-6);
    EXPECT_NEAR(Atom_Arrays.xl(2, slot::B12), 19.739208 * 0.001 / (5.43 * 5.43), 1e-7);
    // The engine adds B to the betas: the tensor alone holds the displacement, as a CIF's does.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, slot::Biso), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shelx_Lattices,
    ::testing::Values(
        // F centring without inversion, with the generators of F -4 3 m.
        Latt_Case{"FaceCentredAcentric",
                  "LATT -4\nSYMM -X,-Y,Z\nSYMM -X,Y,-Z\nSYMM Z,X,Y\nSYMM Y,X,Z\n", "F -4 3 m", 96},
        Latt_Case{"PrimitiveCentric", "LATT 1\nSYMM -X,1/2+Y,1/2-Z\n", "P 1 21/c 1", 4},
        Latt_Case{"NoLattLine", "SYMM -X,1/2+Y,1/2-Z\n", "P 1 21/c 1", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Import, PublishedCifAgainstGemmi) {
    fs::copy_file(fs::path(TEST_DATA_DIR) / "LaMnO3.cif", "LaMnO3.cif");
    // gemmi's reading of the file, where the Debian Python has it: label, element, x, y, z,
    // occupancy times site multiplicity over the general one, Biso = 8 pi^2 Uiso.
    const std::string script =
        "import sys, gemmi\n"
        "s = gemmi.read_small_structure(sys.argv[1])\n"
        "g = s.find_spacegroup()\n"
        "ops = g.operations()\n"
        "n = len(list(ops))\n"
        "out = open(sys.argv[2], 'w')\n"
        "print(*[round(v, 5) for v in (s.cell.a, s.cell.b, s.cell.c, s.cell.alpha, s.cell.beta, "
        "s.cell.gamma)], g.hm, file=out)\n"
        "for site in s.sites:\n"
        "    images = set()\n"
        "    for op in ops:\n"
        "        p = op.apply_to_xyz([site.fract.x, site.fract.y, site.fract.z])\n"
        "        images.add(tuple(round(v % 1.0, 4) % 1.0 for v in p))\n"
        "    print(site.label, site.element.name, site.fract.x, site.fract.y, site.fract.z,\n"
        "          site.occ * len(images) / n, 8 * 3.141592653589793 ** 2 * site.u_iso, "
        "file=out)\n";
    const int status =
        winkit::Start_Process("/usr/bin/python3", {"-c", script, "LaMnO3.cif", "gemmi.txt"},
                              winkit::Process_Mode::Hidden_Wait);
    if (status != 0 || !fs::exists("gemmi.txt")) GTEST_SKIP() << "gemmi is not available";
    ASSERT_TRUE(Import_File("LaMnO3.cif", "cif")) << message;
    std::istringstream reference(console_test::Read_File("gemmi.txt"));
    for (int k = 1; k <= 6; ++k) {
        double v = 0;
        reference >> v;
        EXPECT_NEAR(cell_value(k), v, 1e-4) << k;
    }
    std::string hm;
    std::getline(reference, hm);
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), std::string(quarnel::Trimmed(hm.substr(1))));
    int i = 0;
    std::string label, element;
    double x, y, z, occ, biso;
    while (reference >> label >> element >> x >> y >> z >> occ >> biso) {
        ++i;
        ASSERT_LE(i, Phase_Flags.Nat(1));
        EXPECT_EQ(Atom_Arrays.Atom_Label(i), label);
        EXPECT_EQ(Atom_Arrays.Atom_Type(i), element);
        EXPECT_NEAR(Atom_Arrays.xl(i, slot::X), x, 1e-5);
        EXPECT_NEAR(Atom_Arrays.xl(i, slot::Y), y, 1e-5);
        EXPECT_NEAR(Atom_Arrays.xl(i, slot::Z), z, 1e-5);
        EXPECT_NEAR(Atom_Arrays.xl(i, slot::Occ), occ, 1e-5) << label;
        EXPECT_NEAR(Atom_Arrays.xl(i, slot::Biso), biso, 1e-4) << label;
    }
    EXPECT_EQ(i, 4);
    EXPECT_EQ(Phase_Flags.Nat(1), 4);
}

// Our own CIF: an O2- type, an atom on a four-fold site of the eight-fold group P 21/c... of
// C 2/m, an anisotropic atom, and the group given by its operators alone.
TEST_F(Import, SmallCifsTypesSitesAndAnisotropicAtoms) {
    Write_File("small.cif",
               "data_small\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n"
               "_cell_angle_alpha 90\n_cell_angle_beta 100\n_cell_angle_gamma 90\n"
               "loop_\n_symmetry_equiv_pos_as_xyz\n 'x,y,z'\n '-x,y,-z'\n '-x,-y,-z'\n 'x,-y,z'\n"
               " 'x+1/2,y+1/2,z'\n '-x+1/2,y+1/2,-z'\n '-x+1/2,-y+1/2,-z'\n 'x+1/2,-y+1/2,z'\n"
               "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
               "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
               "_atom_site_U_iso_or_equiv\n"
               "O1 O2- 0.1 0.0 0.2 1.0 0.02\nFe1 Fe3+ 0.1 0.2 0.3 0.5 0.01\n"
               "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
               "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
               "_atom_site_aniso_U_23\nFe1 0.01 0.02 0.03 0.0 0.001 0.0\n");
    ASSERT_TRUE(Import_File("small.cif", "cif")) << message;
    EXPECT_EQ(quarnel::Upper_Case(Phase_Flags.Space_Group_Symbol(1)), "C 1 2/M 1");
    ASSERT_EQ(Phase_Flags.Nat(1), 2);
    EXPECT_EQ(Atom_Arrays.Atom_Type(1), "O");
    EXPECT_EQ(Atom_Arrays.Atom_Type(2), "Fe");
    // O1 on the mirror (y = 0): four images of eight.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, slot::Occ), 0.5f);
    EXPECT_NEAR(Atom_Arrays.xl(1, slot::Biso), Eight_Pi2 * 0.02, 1e-4);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, slot::Occ), 0.5f);
    EXPECT_EQ(Atom_Arrays.N_t(2), 2);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, slot::Biso), 0.0f);
}

// Silicon written in origin choice 1 with the symbol "F d -3 m", which names origin 2: the
// listed operators are the group, so Si at 0,0,0 is on the eight-fold site 8a of the 192
// positions (16c in origin 2 would make its occupancy twice as large). The group kept builds
// the same site again from the job's own symbol, as the engine reads the job.
TEST_F(Import, CifOperatorsFixTheOriginThatItsSymbolLeavesOpen) {
    fs::copy_file(fs::path(SOURCE_DIR) / "tests/formats/data/silicon_origin_1.cif", "si.cif");
    ASSERT_TRUE(Import_File("si.cif", "cif")) << message;
    ASSERT_EQ(Phase_Flags.Nat(1), 1);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, slot::X), 0.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, slot::Occ), 8.0f / 192.0f);
    quarnel::SpaceGroup_Record kept;
    quarnel::Set_SpaceGroup(quarnel::Trimmed(Phase_Flags.Space_Group_Symbol(1)), kept);
    ASSERT_EQ(kept.Multiplicity, 192) << Phase_Flags.Space_Group_Symbol(1);
    EXPECT_EQ(quarnel::Calc_Site_Multiplicity(quarnel::Vec3{{0.0f, 0.0f, 0.0f}}, kept), 8)
        << Phase_Flags.Space_Group_Symbol(1);
}

// A cell length that is not a number is refused with its line, and the job stays.
TEST_F(Import, CifCellThatIsNotANumberIsRefused) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    Write_File("bad_cell.cif",
               "data_x\n_cell_length_a 1e400\n_cell_length_b 5\n_cell_length_c 5\n"
               "_symmetry_space_group_name_H-M 'P m -3 m'\n"
               "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
               "_atom_site_fract_z\nA 0 0 0\n");
    EXPECT_FALSE(Import_File("bad_cell.cif", "cif"));
    EXPECT_NE(message.find("line 2"), std::string::npos) << message;
    EXPECT_EQ(Job_Code(), "garnet");
    EXPECT_EQ(Phase_Flags.Nat(1), 6);
}

TEST_F(Import, AsciiKeywordsAndAtomLines) {
    Write_File("job.txt",
               "! atom lines below\nTITLE  my structure\nCell 4.0 4.0 4.0 90 90 90\n"
               "SPGR P m -3 m\n! Atom Xx Xx 0 0 0\nATOM Ba1 Ba 0 0 0\n"
               "atom Ti1 Ti 0.5 0.5 0.5 0.5\natom Oxygen1 O 0.5 0.5 0 0.7 0.9\natom Bad X\n");
    ASSERT_TRUE(Import_File("job.txt", "ascii")) << message;
    EXPECT_EQ(engine::Run_Controls.Job_Title, "COMM my structure");
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "P m -3 m");
    ASSERT_EQ(Phase_Flags.Nat(1), 3);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, slot::Biso), 1.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, slot::Occ), 1.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, slot::Biso), 0.5f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, slot::Occ), 1.0f);
    EXPECT_EQ(Atom_Arrays.Atom_Label(3), "Oxygen");
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(3, slot::Occ), 0.9f);
}
// A SHELX atom line is imported as the library reads it, whole: a displacement running on past
// column 80 is taken whole, words wholly past it are refused naming the file and the line, and
// the job in the editor stays.
TEST_F(Import, ShelxAtomLinePastColumn80) {
    const auto at = [](const std::string& prefix, std::size_t column, const std::string& text) {
        return prefix + std::string(column - 1 - prefix.size(), ' ') + text + "\n";
    };
    const std::string head = std::string(Shelx_Head) + "LATT 1\nSFAC SI O\nFVAR 1.0\n";
    const std::string tail = "HKLF 4\nEND\n";
    Write_File("across.ins", head + at("SI1 1 0.125 0.125 0.125 11.0", 78, "0.0253") + tail);
    ASSERT_TRUE(Import_File("across.ins", "shelx")) << message;
    EXPECT_NEAR(Atom_Arrays.xl(1, slot::Biso), Eight_Pi2 * 0.0253, 1e-4);
    Write_File("beyond.ins", head + at("SI1 1 0.125 0.125 0.125 11.0 0.02", 90, "0.5") + tail);
    EXPECT_FALSE(Import_File("beyond.ins", "shelx"));
    EXPECT_NE(message.find("line 7 of " + (scratch_.path() / "beyond.ins").string()),
              std::string::npos)
        << message;
    EXPECT_NEAR(Atom_Arrays.xl(1, slot::Biso), Eight_Pi2 * 0.0253, 1e-4);
}

// A keyword file's lines are read whole, as a SHELX file's are: a cell or atom value across
// column 80, or wholly past it, is taken as written; a line longer than the readers take is
// refused naming the file and the line, for both kinds, and the job in the editor stays.
TEST_F(Import, AsciiAndShelxLinesPastColumn80) {
    const auto at = [](const std::string& prefix, std::size_t column, const std::string& text) {
        return prefix + std::string(column - 1 - prefix.size(), ' ') + text;
    };
    const struct {
        const char* form;
        std::string cell, atom;
    } forms[] = {
        {"within 80", "Cell 4.05 4.0 4.0 90 90 90", "atom Ti1 Ti 0.5 0.5 0.5 0.75"},
        {"across 80", at("Cell", 79, "4.05 4.0 4.0 90 90 90"),
         at("atom Ti1 Ti 0.5 0.5 0.5", 79, "0.75")},
        {"past 80", at("Cell", 90, "4.05 4.0 4.0 90 90 90"),
         at("atom Ti1 Ti 0.5 0.5 0.5", 90, "0.75")},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        Write_File("job.txt", "title widths\n" + f.cell + "\nspgr P m -3 m\n" + f.atom + "\n");
        ASSERT_TRUE(Import_File("job.txt", "ascii")) << message;
        EXPECT_FLOAT_EQ(cell_value(1), 4.05f);
        ASSERT_EQ(Phase_Flags.Nat(1), 1);
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, slot::Biso), 0.75f);
    }
    const std::size_t width = quarnel::File_Line_Width;
    const struct {
        const char* file;
        const char* kind;
        std::string text;
    } long_lines[] = {
        {"long.txt", "ascii",
         "title widths\nCell 4 4 4 90 90 90\n" + at("atom Ti1 Ti 0.5 0.5 0.5", width, "0.75")},
        {"long.ins", "shelx",
         std::string(Shelx_Head) + "LATT 1\nSFAC SI\n" +
             at("SI1 1 0.125 0.125 0.125 11.0", width, "0.0253")},
    };
    for (const auto& c : long_lines) {
        SCOPED_TRACE(c.file);
        Copy_Example("garnet");
        Start({"garnet.zid"});
        Write_File(c.file, c.text + "\nEND\n");
        EXPECT_FALSE(Import_File(c.file, c.kind));
        EXPECT_NE(message.find((scratch_.path() / c.file).string() + ", line " +
                               std::to_string(c.kind == std::string("ascii") ? 3 : 6)),
                  std::string::npos)
            << message;
        EXPECT_EQ(Job_Code(), "garnet");
        EXPECT_EQ(Phase_Flags.Nat(1), 6);
    }
}

// Files that give no structure are refused with their message; the job in the editor stays.
TEST_F(Import, RefusedFilesLeaveTheJob) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    Write_File("empty.cif", "");
    Write_File("nocell.txt", "title x\ncell 1 2 3\natom A A 0 0 0\n");
    Write_File("bad.ins", std::string(Shelx_Head) + "SFAC SI\nSI1 7 0 0 0 11 0.01\n");
    // An atom's numbers that do not read whole, and too few of them.
    const std::string head = "title x\ncell 4 4 4 90 90 90\nspgr P m -3 m\n";
    Write_File("comma.txt", head + "atom Ti1 Ti 0.5 0.5 0,5 0.7\n");
    Write_File("exponent.txt", head + "atom Ti1 Ti 0.5 0.5 0.5 0.7 1e\n");
    Write_File("short.txt", head + "atom Ti1 Ti 0.5 0.5\n");
    // What is no text, whatever its kind.
    const std::string program = std::string(
                                    "\x7f"
                                    "ELF\x02\x01\0\0",
                                    8) +
                                "cell 1 2 3\n";
    for (const char* name : {"program.txt", "program.cif", "program.ins"})
        Write_File(name, program);
    const std::string at = " of " + (scratch_.path() / "").string();
    const struct {
        const char* file;
        const char* kind;
        std::string text;
    } cases[] = {{"missing.cif", "cif", "The required input file wasn't found"},
                 {"empty.cif", "cif", "No lines could be read"},
                 {"missing.txt", "ascii", "No lines could be read"},
                 {"nocell.txt", "ascii", "Cannot read Cell parameters!"},
                 {"bad.ins", "shelx", ""},
                 {"comma.txt", "ascii",
                  "The word 0,5 in line 4" + at +
                      "comma.txt is not a number: "
                      "atom Ti1 Ti 0.5 0.5 0,5 0.7"},
                 {"exponent.txt", "ascii", "The word 1e in line 4" + at + "exponent.txt"},
                 {"short.txt", "ascii",
                  "The atom of line 4" + at +
                      "short.txt holds 2 numbers where an atom takes x, "
                      "y and z at least: atom Ti1 Ti 0.5 0.5"},
                 {"program.txt", "ascii", "is not a text file, as a structure file is: line 1"},
                 {"program.cif", "cif", "is not a text file, as a structure file is: line 1"},
                 {"program.ins", "shelx", "is not a text file, as a structure file is: line 1"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(Import_File(c.file, c.kind)) << c.file;
        EXPECT_NE(message.find(c.text), std::string::npos) << c.file << ": " << message;
        for (const char ch : message)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << c.file;
        EXPECT_FALSE(message.empty()) << c.file;
        EXPECT_EQ(Job_Code(), "garnet");
        EXPECT_EQ(Phase_Flags.Nat(1), 6);
        EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "I a -3 d");
    }
}

// The imported job, saved, is read by the engine's reader as the same structure; the command
// asks first when the job in the editor has edits.
TEST_F(Import, ImportedJobSavedReadsBackTheStructure) {
    fs::copy_file(fs::path(TEST_DATA_DIR) / "LaMnO3.cif", "LaMnO3.cif");
    Start({});
    open_names = {(scratch_.path() / "LaMnO3.cif").string()};
    winkit::Trigger_Dialog_Command(40015);
    ASSERT_EQ(boxes, std::vector<std::string>{});
    ASSERT_EQ(Phase_Flags.Nat(1), 4);
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40008));
    EXPECT_TRUE(Job_Modified);
    const float x1 = Atom_Arrays.xl(1, slot::X), occ1 = Atom_Arrays.xl(1, slot::Occ);
    const float b4 = Atom_Arrays.xl(4, slot::Biso);
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(fs::exists("LaMnO3.zid"));
    ASSERT_TRUE(Load_Job()) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(Phase_Flags.Nat(1), 4);
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "P n m a");
    EXPECT_EQ(Atom_Arrays.Atom_Label(3), "O3");
    EXPECT_NEAR(Atom_Arrays.xl(1, slot::X), x1, 1e-5);
    EXPECT_NEAR(Atom_Arrays.xl(1, slot::Occ), occ1, 1e-5);
    EXPECT_NEAR(Atom_Arrays.xl(4, slot::Biso), b4, 1e-4);
    EXPECT_NEAR(cell_value(2), 7.67381, 1e-4);
    // With edits in the editor, the import asks before it replaces the job.
    Job_Modified = true;
    answers = {2};
    open_names = {(scratch_.path() / "LaMnO3.cif").string()};
    winkit::Trigger_Dialog_Command(40015);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The job has changes that were not saved.\r\nSave them first?"});
}

}  // namespace

namespace {

// The editor imports a CIF through the library's whole-structure reader, the reader every other
// program (valoria among them) loads it with: the same group, sites and occupancies, also where
// the Hermann-Mauguin item is empty or names no group the library can build and the Hall symbol
// gives it, and for an R symbol on rhombohedral axes.
TEST_F(Import, CifGivesTheGroupSitesAndOccupanciesOfTheLibrarysReader) {
    const std::string cell =
        "_cell_length_a 4.7589\n_cell_length_b 4.7589\n"
        "_cell_length_c 12.991\n_cell_angle_gamma 120\n";
    const std::string atoms =
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
        "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
        "Al1 Al3+ 0 0 0.35216 1.0\nO1 O2- 0.30624 0 0.25 0.5\n";
    struct Case {
        const char* name;
        std::string text;
        int multiplicity;
    };
    const Case cases[] = {
        {"hall_only.cif",
         "data_x\n" + cell + "_symmetry_space_group_name_Hall '-R 3 2\"c'\n" + atoms, 36},
        {"empty_hm.cif",
         "data_x\n" + cell +
             "_symmetry_space_group_name_H-M ?\n_space_group_name_Hall '-R 3 2\"c'\n" + atoms,
         36},
        {"unbuildable_hm.cif",
         "data_x\n" + cell +
             "_symmetry_space_group_name_H-M 'R -3 c :X'\n"
             "_symmetry_space_group_name_Hall '-R 3 2\"c'\n" +
             atoms,
         36},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    std::ifstream rhombohedral(fs::path(SOURCE_DIR) /
                               "tests/formats/data/corundum_rhombohedral.cif");
    all.push_back({"corundum_rhombohedral.cif",
                   std::string(std::istreambuf_iterator<char>(rhombohedral), {}), 12});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        Write_File(c.name, c.text);
        quarnel::Cell_Type read_cell;
        quarnel::SpaceGroup_Record group;
        quarnel::Atom_List_Record read;
        quarnel::Load_Crystal_Structure(c.name, read_cell, group, read, "CIF");
        ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
        ASSERT_EQ(group.Multiplicity, c.multiplicity);
        ASSERT_TRUE(Import_File(c.name, "cif")) << message;
        // The job's symbol builds the reader's group again, as the engine will read it.
        quarnel::SpaceGroup_Record kept;
        quarnel::Set_SpaceGroup(quarnel::Trimmed(Phase_Flags.Space_Group_Symbol(1)), kept);
        EXPECT_TRUE(quarnel::Same_Operator_Set(kept, group)) << Phase_Flags.Space_Group_Symbol(1);
        ASSERT_EQ(Phase_Flags.Nat(1), read.Atom_Count);
        for (int i = 1; i <= read.Atom_Count; ++i) {
            const quarnel::Atom_Record& a = read.Atoms(i);
            EXPECT_EQ(quarnel::Trimmed(Atom_Arrays.Atom_Label(i)), quarnel::Trimmed(a.Label));
            EXPECT_FLOAT_EQ(Atom_Arrays.xl(i, slot::X), a.Position(1));
            EXPECT_FLOAT_EQ(Atom_Arrays.xl(i, slot::Y), a.Position(2));
            EXPECT_FLOAT_EQ(Atom_Arrays.xl(i, slot::Z), a.Position(3));
            EXPECT_FLOAT_EQ(Atom_Arrays.xl(i, slot::Occ), a.Occ);
        }
        // O1 is half occupied on its site in the files written here (full in the fixture):
        // its share of m / M, for either axes.
        const float m = static_cast<float>(read.Atoms(2).Mult);
        const float o = c.multiplicity == 12 ? 1.0f : 0.5f;
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, slot::Occ), o * m / float(c.multiplicity));
    }
}

}  // namespace

namespace {

// A structure imported beside the user's own control file of another job of that name: the
// save asks before it replaces it. No asks for another name (cancelled: the user's file stays
// byte for byte, with no backup made of it), Yes replaces it; a name typed without an extension
// is the control file's and is asked about the same way.
TEST_F(Import, A_Users_Own_Control_File_Is_Replaced_Only_On_Their_Word) {
    const std::string own = "My own job, another structure\r\n! keep me\r\n   1   0   0   0";
    const char* const ins =
        "TITL test structure\nCELL 0.71073 5.4300 5.4300 5.4300 90 90 90\n"
        "ZERR 4 0.001 0.001 0.001 0 0 0\nLATT 1\nSFAC NA CL\n"
        "NA1 1 0.0 0.0 0.0 10.5 0.02\nCL1 2 0.5 0.5 0.5 10.5 0.02\nEND\n";
    struct Case {
        const char* what;
        int command;  // of the import
        int answer;
        std::optional<std::string> other;  // the name given on No
        bool replaced;
    } const cases[] = {
        {"CIF, No, cancelled", 40015, 2, std::nullopt, false},
        {"CIF, No, another name", 40015, 2, "nac_cif", false},
        {"CIF, Yes", 40015, 1, std::nullopt, true},
        {"INS, No, cancelled", 40017, 2, std::nullopt, false},
        {"INS, Yes", 40017, 1, std::nullopt, true},
    };
    const fs::path folder = scratch_.path() / "u.v1" / "job.d";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        fs::copy_file(fs::path(TEST_DATA_DIR) / "LaMnO3.cif", folder / "NAC.cif");
        Write_File(folder / "NAC.ins", ins);
        Write_File(folder / "NAC.zid", own);
        Start({});
        open_names = {(folder / (c.command == 40015 ? "NAC.cif" : "NAC.ins")).string()};
        winkit::Trigger_Dialog_Command(c.command);
        ASSERT_EQ(boxes, std::vector<std::string>{});
        answers = {c.answer};
        save_names = {c.other ? std::optional((folder / *c.other).string()) : std::nullopt};
        winkit::Trigger_Dialog_Command(40008);
        const std::string target = (folder / "NAC").string() + ".zid";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  winkit::Replace_Question(target, c.command == 40015 ? "NAC.cif" : "NAC.ins"));
        boxes.clear();
        EXPECT_EQ(console_test::Read_File(target) == own, !c.replaced);
        EXPECT_EQ(Job_Saved, c.replaced || c.other.has_value());
        if (!c.replaced) {
            EXPECT_FALSE(fs::exists(folder / "NAC.bak"));
        }
        if (c.other) {
            EXPECT_TRUE(fs::exists(folder / (*c.other + ".zid")));
            // The job is that file's now: the next Save asks nothing.
            winkit::Trigger_Dialog_Command(40008);
            EXPECT_EQ(boxes, std::vector<std::string>{});
            EXPECT_EQ(console_test::Read_File(target), own);
        }
        Job_Modified = false;
        winkit::Close_Dialog_Window();
    }
    // Save as a name without an extension over the user's file asks too; No and a cancelled
    // dialog leave it as it was.
    Write_File(folder / "mine.zid", own);
    Start({});
    open_names = {(folder / "NAC.cif").string()};
    winkit::Trigger_Dialog_Command(40015);
    ASSERT_EQ(boxes, std::vector<std::string>{});
    answers = {2};
    save_names = {(folder / "mine").string(), std::nullopt};
    winkit::Trigger_Dialog_Command(40009);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], winkit::Replace_Question((folder / "mine").string() + ".zid", ""));
    EXPECT_EQ(console_test::Read_File(folder / "mine.zid"), own);
}

}  // namespace
