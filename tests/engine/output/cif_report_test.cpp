// The CIF report of a run: the garnet example refined with the CIF set asked for (Rpa -1), its
// file read back with gemmi, cctbx and spglib where present (cif_report/check_cif.py), its values
// against the refinement and hand calculations, and the writer's own cases on the refined job.

#include "engine/output/cif_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/control/zid_test_support.h"
#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/output/atm_file.h"
#include "engine/output/mcif_file.h"
#include "engine/output/powder_cif.h"
#include "engine/output/solution_inputs.h"
#include "engine/output/structure_plot.h"
#include "engine/output/vesta_file.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/data_model.h"
#include "formats/formats_loader.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "support/console_files.h"
#include "support/value_texts.h"
#include "symmetry/symmetry_construct.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace engine;
using output_test::Words;

constexpr double Eight_Pi_Sq = 78.95683520871486;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

using test_support::Parse_Value;
using test_support::Value_Su;

// The text after a data name on its own line of the block; empty when the name is missing.
std::string Item(const std::vector<std::string>& lines, const std::string& name) {
    for (const auto& l : lines) {
        const auto w = Words(l);
        if (w.size() >= 2 && w[0] == name) return w[1];
    }
    return {};
}

// The rows of the atom-site loop: label first.
std::map<std::string, std::vector<std::string>> Site_Rows(const std::vector<std::string>& lines) {
    std::map<std::string, std::vector<std::string>> rows;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "    _atom_site_type_symbol") ++i;
    for (++i; i < lines.size() && !Words(lines[i]).empty(); ++i) {
        const auto w = Words(lines[i]);
        rows[w[0]] = w;
    }
    return rows;
}

std::string Garnet_Job_With_Cif_Set() {
    std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    const std::string flags = "!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0";
    const std::size_t at = zid.find(flags);
    if (at == std::string::npos) return {};
    zid.replace(at, flags.size(), "!Mat Zid NLI Rpa Sym Sho\n   0   0   0  -1   0   0");
    return zid;
}

float Sigma_Of(int k) {
    return k > 0 ? Parameter_Arrays.SVALX(k) : 0.0f;
}

class Garnet_Cif : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string zid = Garnet_Job_With_Cif_Set();
        ASSERT_FALSE(zid.empty());
        console_test::Write_File("garnet.zid", zid);
        fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", "garnet.raw");
        Run_File_Names(0) = "garnet";
        Engine_Error = false;
        ASSERT_NO_THROW(Run_Job(0));
        ASSERT_TRUE(fs::exists("garnet.cif"));
        lines_ = Lines(console_test::Read_File("garnet.cif"));
    }
    // The run leaves its decoded codes and its arrays behind; the tests that read control files
    // after this one start from a job that was read, not run.
    void TearDown() override {
        Run_Controls.Codes_Decoded = false;
        Deallocate_Refinement_Arrays();
    }
    console_test::Console_Capture console_;
    console_test::Scratch_Directory scratch_;
    std::vector<std::string> lines_;
};

TEST_F(Garnet_Cif, BlockValuesAreTheRefinedOnes) {
    // Header, global block and the phase block's name (blanks inside become "_").
    ASSERT_GT(lines_.size(), 400u);
    EXPECT_EQ(lines_[0], std::string(78, '#'));
    EXPECT_EQ(lines_[1],
              "###      Marlinde-generated CIF output file  (version: May 2011)           ###");
    int data_lines = 0;
    for (const auto& l : lines_)
        if (l.rfind("data_", 0) == 0 || l.rfind(" data_", 0) == 0) ++data_lines;
    EXPECT_EQ(data_lines, 2);
    EXPECT_NE(std::find(lines_.begin(), lines_.end(), "data_Y3(Fe,Al)5O12_garnet"), lines_.end());
    EXPECT_NE(std::find(lines_.begin(), lines_.end(),
                        "; 'Y3(Fe,Al)5O12 garnet, D1A (ILL) neutrons 1.909 A: refinement of the "
                        "starting model'"),
              lines_.end());
    EXPECT_EQ(lines_.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");

    // The cell: a, b and c carry the refined value and deviation of their one parameter.
    const int ka = Phase_Pattern_Params.Phase_Param_Numbers(1, phase_slot::Cell_A, 1);
    ASSERT_GT(ka, 0);
    for (const char* name : {"_cell_length_a", "_cell_length_b", "_cell_length_c"}) {
        const Value_Su v = Parse_Value(Item(lines_, name));
        EXPECT_NEAR(v.value, Parameter_Arrays.VALX(ka), 0.51 * v.unit) << name;
        EXPECT_GT(v.su, 0.0) << name;
        EXPECT_NEAR(v.su, Parameter_Arrays.SVALX(ka), v.unit) << name;
    }
    EXPECT_NEAR(Parameter_Arrays.VALX(ka), 12.184, 0.001);
    EXPECT_EQ(Parse_Value(Item(lines_, "_cell_angle_alpha")).value, 90.0);
    EXPECT_EQ(Parse_Value(Item(lines_, "_cell_angle_alpha")).su, 0.0);
    // The volume V = a^3 and the deviation of the engine's volume, which propagates the three
    // lengths as independent: sigma(V) = sqrt(3) a^2 sigma(a) for a cubic cell.
    const double a = Parameter_Arrays.VALX(ka), sa = Parameter_Arrays.SVALX(ka);
    const Value_Su vol = Parse_Value(Item(lines_, "_cell_volume"));
    EXPECT_NEAR(vol.value, a * a * a, 0.02);
    EXPECT_NEAR(vol.su, std::sqrt(3.0) * a * a * sa, vol.unit);
    EXPECT_EQ(Item(lines_, "_symmetry_space_group_name_H-M"), "'I");
    EXPECT_EQ(Item(lines_, "_pd_meas_number_of_points"), "2679");
    EXPECT_EQ(Item(lines_, "_diffrn_radiation_wavelength"), "1.90900");
    EXPECT_EQ(Item(lines_, "_refine_ls_number_parameters"), "23");

    // Agreement factors of the pattern and the phase.
    const auto& r = Pattern_Reliability[1];
    EXPECT_NEAR(std::stod(Item(lines_, "_pd_proc_ls_prof_wR_factor")), r.All.Rwp, 1e-4);
    EXPECT_NEAR(std::stod(Item(lines_, "_pd_proc_ls_prof_wR_factor")), 4.37, 0.01);
    EXPECT_NEAR(std::stod(Item(lines_, "_pd_proc_ls_prof_cwR_factor")), 7.79, 0.01);
    EXPECT_NEAR(std::stod(Item(lines_, "_refine_ls_R_I_factor")), 3.28, 0.01);
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, 1);
    EXPECT_NEAR(std::stod(Item(lines_, "_pd_proc_2theta_range_min")), 24.0 - zero, 1e-4);

    // Neutron scattering lengths of the four species, once each in order of first appearance.
    std::vector<std::string> species;
    for (std::size_t i = 0; i + 1 < lines_.size(); ++i)
        if (lines_[i] == "    _atom_type_scat_source          ")
            for (std::size_t j = i + 1; j < lines_.size() && !Words(lines_[j]).empty(); ++j)
                species.push_back(Words(lines_[j])[0] + " " + Words(lines_[j])[1]);
    // Y 7.75 fm, Fe 9.45 fm, Al 3.449 fm, O 5.803 fm.
    ASSERT_EQ(species.size(), 4u);
    EXPECT_EQ(species[0].substr(0, 1), "Y");
    EXPECT_NEAR(std::stod(species[1].substr(3)), 0.945, 0.001);
    EXPECT_NEAR(std::stod(species[2].substr(3)), 0.3449, 0.001);

    // Atoms: U = Biso/8pi^2 of the refined Biso, occupancy = Occ * G / m (F = 1: Y fills 24c).
    const auto rows = Site_Rows(lines_);
    ASSERT_EQ(rows.size(), 6u);
    const std::map<std::string, int> mult = {{"Y1", 24},  {"Fe2", 16}, {"Al3", 16},
                                             {"Al4", 24}, {"Fe5", 24}, {"O6", 96}};
    for (int i = 1; i <= 6; ++i) {
        const std::string label = Atom_Arrays.Atom_Label(i);
        const auto it = rows.find(label);
        ASSERT_NE(it, rows.end()) << label;
        const auto& w = it->second;
        ASSERT_EQ(w.size(), 8u) << label;
        for (int m = 0; m < 3; ++m) {
            const Value_Su x = Parse_Value(w[1 + m]);
            EXPECT_NEAR(x.value, Atom_Arrays.xl(i, atom_slot::X + m), 0.51 * x.unit) << label;
            EXPECT_NEAR(x.su, Sigma_Of(Atom_Arrays.xl_Number(i, atom_slot::X + m)), x.unit)
                << label;
        }
        const int kb = Atom_Arrays.xl_Number(i, atom_slot::Biso);
        const Value_Su u = Parse_Value(w[4]);
        EXPECT_NEAR(u.value, Parameter_Arrays.VALX(kb) / Eight_Pi_Sq, 0.51 * u.unit) << label;
        EXPECT_NEAR(u.su, Parameter_Arrays.SVALX(kb) / Eight_Pi_Sq, u.unit) << label;
        const Value_Su occ = Parse_Value(w[5]);
        EXPECT_NEAR(occ.value, Atom_Arrays.xl(i, atom_slot::Occ) * 96.0 / mult.at(label),
                    0.51 * occ.unit)
            << label;
        EXPECT_EQ(w[6], "Uiso");
    }
    // The two atoms of each shared site fill it.
    EXPECT_NEAR(Parse_Value(rows.at("Fe2")[5]).value + Parse_Value(rows.at("Al3")[5]).value, 1.0,
                2e-4);
    EXPECT_NEAR(Parse_Value(rows.at("Fe2")[5]).value, 0.576, 0.001);
    EXPECT_EQ(Parse_Value(rows.at("O6")[5]).value, 1.0);
}

TEST_F(Garnet_Cif, ReadersAgreeWithTheEngine) {
    const std::string script = fs::path(TEST_DATA_DIR) / "cif_report" / "check_cif.py";
    if (rt::Start_Process({"/usr/bin/python3", "-c", "import gemmi"},
                          rt::Start_Mode::Hidden_Wait) != 0)
        GTEST_SKIP() << "gemmi is not available";
    ASSERT_EQ(rt::Start_Process({"/usr/bin/python3", script, "garnet.cif", "readers.txt"},
                                rt::Start_Mode::Hidden_Wait),
              0);
    std::map<std::string, std::vector<std::string>> facts;
    std::map<std::string, std::vector<std::string>> sites;
    for (const auto& l : Lines(console_test::Read_File("readers.txt"))) {
        const auto w = Words(l);
        if (w.empty()) continue;
        if (w[0] == "site")
            sites[w[2]] = w;
        else
            facts[w[0]] = w;
    }
    ASSERT_EQ(facts["blocks"].size(), 3u);
    EXPECT_EQ(facts["blocks"][1], "global");
    EXPECT_EQ(facts["blocks"][2], "Y3(Fe,Al)5O12_garnet");
    ASSERT_EQ(facts["ops"].size(), 3u);
    EXPECT_EQ(facts["ops"][2], "1") << "the operator loop is not the group of I a -3 d";
    if (!facts["spglib"].empty()) {
        EXPECT_EQ(facts["spglib"][2], "230");
    }
    if (!facts["iotbx"].empty()) {
        EXPECT_EQ(facts["iotbx"][1], "1");
    }
    // The orbit sizes of the expanded sites are the site multiplicities of the set-up.
    ASSERT_EQ(sites.size(), 6u);
    for (int i = 1; i <= 6; ++i) {
        const auto& w = sites.at(Atom_Arrays.Atom_Label(i));
        EXPECT_EQ(std::stoi(w[8]), Atom_Arrays.Site_Mult(i)) << w[2];
    }
    EXPECT_EQ(sites.at("O6")[8], "96");
}

// Read back through the library's own structure reader: the refined cell, group and atoms.
TEST_F(Garnet_Cif, LibraryReaderGivesTheRefinedModel) {
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::Load_Crystal_Structure("garnet.cif", cell, group, atoms, "CIF");
    ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
    const auto& refined = Phase_Flags.Phase_Cell(1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(cell.Lengths(i), refined.Lengths(i), 1e-4);
        EXPECT_NEAR(cell.Angles(i), 90.0f, 1e-5);
    }
    EXPECT_EQ(group.Number, 230);
    EXPECT_EQ(group.Multiplicity, 96);
    ASSERT_EQ(atoms.Atom_Count, 6);
    for (int i = 1; i <= 6; ++i) {
        const auto& at = atoms.Atoms(i);
        EXPECT_EQ(at.Label, Atom_Arrays.Atom_Label(i));
        for (int m = 1; m <= 3; ++m)
            EXPECT_NEAR(at.Position(m), Atom_Arrays.xl(i, atom_slot::X + m - 1), 1e-5) << at.Label;
        // U is printed to 1e-4 A^2: Biso to 8 pi^2 x 0.5e-4.
        EXPECT_NEAR(at.Biso, Atom_Arrays.xl(i, atom_slot::Biso), 4e-3) << at.Label;
    }
}

TEST_F(Garnet_Cif, WriterCasesOnTheRefinedJob) {
    auto& aa = Atom_Arrays;
    // An anisotropic atom: U_ij = beta_ij / (2 pi^2 a*_i a*_j), cubic a* = 1/a; U_eq the mean of
    // the diagonal. An atom of an unknown kind keeps eight values in its row.
    const float a = Pattern_Block.Phase_Pattern_Cell(1, 1, 1);
    aa.N_t(6) = 2;
    const float betas[6] = {0.0012f, 0.0010f, 0.0008f, 0.0001f, -0.0002f, 0.0003f};
    for (int j = 0; j < 6; ++j) {
        aa.xl(6, atom_slot::B11 + j) = betas[j];
        aa.xl_Number(6, atom_slot::B11 + j) = 0;
    }
    aa.N_t(1) = 7;
    aa.Atom_Type(2) = "DIPO";
    ASSERT_TRUE(Write_CIF_Report("cases.cif", 1, 1));
    auto lines = Lines(console_test::Read_File("cases.cif"));
    auto rows = Site_Rows(lines);
    ASSERT_EQ(rows.at("Y1").size(), 8u);
    EXPECT_EQ(rows.at("Y1")[4], ".");
    EXPECT_EQ(rows.at("Y1")[6], ".");
    EXPECT_EQ(rows.at("Fe2")[7], "Fe");
    EXPECT_EQ(rows.at("O6")[6], "Uani");
    const double two_pi_sq = 19.739208802178716;
    const double u11 = betas[0] * a * a / two_pi_sq;
    EXPECT_NEAR(Parse_Value(rows.at("O6")[4]).value,
                (betas[0] + betas[1] + betas[2]) * a * a / two_pi_sq / 3.0, 1e-5);
    std::vector<std::string> aniso;
    for (const auto& l : lines)
        if (l.rfind(" O6 ", 0) == 0 && Words(l).size() == 8) aniso = Words(l);
    ASSERT_EQ(aniso.size(), 8u);
    EXPECT_NEAR(std::stod(aniso[1]), u11, 1e-5);
    EXPECT_NEAR(std::stod(aniso[5]), betas[4] * a * a / two_pi_sq, 1e-5);
    EXPECT_EQ(aniso[7], "O");

    // Hexagonal axes: b takes the text of a, the angles are written as stored.
    Phase_Flags.Laue(1) = 12;
    ASSERT_TRUE(Write_CIF_Report("hex.cif", 1, 1));
    lines = Lines(console_test::Read_File("hex.cif"));
    EXPECT_EQ(Item(lines, "_cell_length_b"), Item(lines, "_cell_length_a"));
    EXPECT_EQ(Item(lines, "_cell_angle_gamma").find('('), std::string::npos);

    // A phase without atoms and a name of blanks: a block of its own with rows of unknowns,
    // still a readable file.
    Phase_Flags.Nat(1) = 0;
    Phase_Flags.Phase_Name(1) = "    ";
    ASSERT_TRUE(Write_CIF_Report("empty.cif", 1, 1));
    Phase_Flags.Nat(1) = 6;
    lines = Lines(console_test::Read_File("empty.cif"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "data_phase_1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " ?  ?  ?  ?  ?  ?  ?  ?"), lines.end());
    if (rt::Start_Process({"/usr/bin/python3", "-c", "import gemmi"},
                          rt::Start_Mode::Hidden_Wait) == 0) {
        EXPECT_EQ(
            rt::Start_Process({"/usr/bin/python3", "-c",
                               "import gemmi, sys; gemmi.cif.read_file(sys.argv[1])", "empty.cif"},
                              rt::Start_Mode::Hidden_Wait),
            0)
            << "gemmi does not read the file of a phase without atoms";
    }

    // Without phases: header, global block and trailer only.
    ASSERT_TRUE(Write_CIF_Report("none.cif", 0, 1));
    lines = Lines(console_test::Read_File("none.cif"));
    for (const auto& l : lines) EXPECT_NE(l.rfind("data_", 0), 0u) << l;
    EXPECT_EQ(lines.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");

    // A title beginning with "COMM" loses those four characters, its blank staying; in a job
    // of several patterns any title does.
    Run_Controls.Job_Title = "COMM one pattern";
    ASSERT_TRUE(Write_CIF_Report("title.cif", 0, 1));
    lines = Lines(console_test::Read_File("title.cif"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "; ' one pattern'"), lines.end());
    Run_Controls.Job_Title = "Job: three patterns";
    Dimensions.Number_of_Patterns = 3;
    ASSERT_TRUE(Write_CIF_Report("title.cif", 0, 1));
    Dimensions.Number_of_Patterns = 1;
    lines = Lines(console_test::Read_File("title.cif"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "; ' three patterns'"), lines.end());

    // A file of the same name open on a unit is closed and rewritten from the start.
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    ASSERT_EQ(rt::Open_Unit(44, "open.cif", how), rt::IO_OK);
    rt::Write_Line(44, "left over");
    ASSERT_TRUE(Write_CIF_Report("open.cif", 0, 1));
    EXPECT_FALSE(rt::Unit_Is_Open(44));
    EXPECT_EQ(Lines(console_test::Read_File("open.cif"))[0], std::string(78, '#'));

    // An unwritable directory: false and a message naming the file.
    EXPECT_FALSE(Write_CIF_Report("no_such_dir/x.cif", 1, 1));
    EXPECT_NE(console_.text().find("no_such_dir/x.cif"), std::string::npos);
}

TEST(Cif_Block_Name, OneWordAndUniqueInTheFile) {
    struct Case {
        std::string name;
        int n;
        std::string taken, expected;
    };
    const Case cases[] = {
        {"Y3(Fe,Al)5O12 garnet", 1, "global", "Y3(Fe,Al)5O12_garnet"},
        {"  NaCl  ", 1, "global", "NaCl"},
        {"     ", 2, "global", "phase_2"},
        {"it's \"quoted\"", 1, "global", "it_s__quoted_"},
        {"NaCl", 2, "global NaCl", "NaCl_2"},
        {"nacl", 3, "global NaCl", "nacl_3"},
        {"Global", 1, "global", "Global_1"},
        {"a very long phase name that runs past thirty", 1, "global",
         "a_very_long_phase_name_that_ru"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CIF_Block_Name(c.name, c.n, c.taken), c.expected) << c.name;
}

}  // namespace

namespace {

// The rows of the point loop: identifier, abscissa, observed(deviation), calculated, background.
std::vector<std::vector<std::string>> Point_Rows(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "_pd_proc_intensity_bkg_calc") ++i;
    for (i += 2; i < lines.size() && lines[i].rfind("_pd_proc_number_of_points", 0) != 0; ++i)
        rows.push_back(Words(lines[i]));
    return rows;
}

std::vector<std::vector<std::string>> Reflection_Rows(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind("      _refln_d_spacing", 0) != 0) ++i;
    for (++i; i < lines.size() && !Words(lines[i]).empty(); ++i) rows.push_back(Words(lines[i]));
    return rows;
}

std::int32_t Code_Of(int h, int k, int l, int phase) {
    const std::int32_t c = (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
    return phase <= 8 ? phase * 134217728 + c : -((phase - 8) * 134217728 + c);
}

}  // namespace

TEST_F(Garnet_Cif, PowderProfileColumnsAreThePointArrays) {
    ASSERT_TRUE(fs::exists("garnet_prof.cif"));
    const auto lines = Lines(console_test::Read_File("garnet_prof.cif"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "data_garnet"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "_pd_proc_number_of_points   2679"),
              lines.end());
    // The abscissa names of other kinds stand only at the head of the loop's column.
    for (const auto& l : lines) EXPECT_NE(l, "_pd_proc_d_spacing ");
    const auto& pa = Point_Arrays;
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, 1);
    const auto rows = Point_Rows(lines);
    ASSERT_EQ(rows.size(), 2679u);
    for (int i = 1; i <= 2679; i += 97) {
        const auto& w = rows[static_cast<std::size_t>(i - 1)];
        ASSERT_EQ(w.size(), 5u);
        EXPECT_EQ(std::stoi(w[0]), i);
        EXPECT_NEAR(std::stod(w[1]), pa.TXV(i, 1) - zero, 5.1e-5);
        const Value_Su y = Parse_Value(w[2]);
        EXPECT_NEAR(y.value, pa.Y(i, 1), 0.51 * y.unit);
        EXPECT_NEAR(y.su, std::sqrt(pa.VAR(i, 1)), y.unit);
        EXPECT_NEAR(std::stod(w[3]), pa.YC(i, 1), 5.1e-5 + 1e-6 * pa.YC(i, 1));
        EXPECT_NEAR(std::stod(w[4]), pa.BK(i, 1), 5.1e-5 + 1e-6 * pa.BK(i, 1));
    }
    // The reflections of the phase, each as h k l, multiplicity, phase, status and four numbers.
    const auto refl = Reflection_Rows(lines);
    EXPECT_EQ(static_cast<int>(refl.size()), Pattern_Block.Phase_Refl_Count(1, 1));
    ASSERT_FALSE(refl.empty());
    EXPECT_EQ(refl[0].size(), 10u);
    EXPECT_EQ(refl[0][4], "1");
    EXPECT_EQ(refl[0][5], "o");
    // (2 2 0) of I a -3 d: 12 equivalents, d = a / sqrt(8).
    EXPECT_EQ(refl[0][0] + refl[0][1] + refl[0][2] + " " + refl[0][3], "220 12");
    EXPECT_NEAR(std::stod(refl[0][9]), Pattern_Block.Phase_Pattern_Cell(1, 1, 1) / std::sqrt(8.0),
                2e-5);

    // xylib's pdCIF reader reads the point loop: observed, calculated and background columns.
    if (!fs::exists("/usr/bin/xyconv")) GTEST_SKIP() << "xylib's xyconv is not available";
    ASSERT_EQ(rt::Start_Process({"/usr/bin/xyconv", "-t", "pdcif", "garnet_prof.cif", "xy.txt"},
                                rt::Start_Mode::Hidden_Wait),
              0);
    int i = 0;
    for (const auto& l : Lines(console_test::Read_File("xy.txt"))) {
        const auto w = Words(l);
        if (w.empty() || w[0][0] == '#') continue;
        ++i;
        ASSERT_EQ(w.size(), 7u) << l;
        EXPECT_NEAR(std::stod(w[3]), pa.Y(i, 1), 1e-3) << i;
        EXPECT_NEAR(std::stod(w[5]), pa.YC(i, 1), 1e-4 + 1e-6 * pa.YC(i, 1)) << i;
        EXPECT_NEAR(std::stod(w[6]), pa.BK(i, 1), 1e-4 + 1e-6 * pa.BK(i, 1)) << i;
    }
    EXPECT_EQ(i, 2679);
}

TEST_F(Garnet_Cif, PowderProfileCases) {
    auto& pb = Pattern_Block;
    auto& ra = Reflection_Arrays;
    const auto& pa = Point_Arrays;
    // One excluded region: its points have no row and do not count, the identifiers jump over
    // them, and only reflections inside the range outside the region are listed.
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 30.0f;
    pb.Excl_High(1, 1) = 40.0f;
    int inside = 0, first_after = 0;
    for (int i = 1; i <= pb.NPTS(1); ++i) {
        const float x = pa.TXV(i, 1);
        if (x >= 30.0f && x <= 40.0f)
            ++inside;
        else if (x > 40.0f && first_after == 0)
            first_after = i;
    }
    ASSERT_GT(inside, 100);
    ASSERT_TRUE(Write_Powder_CIF("excluded.cif", 1));
    auto lines = Lines(console_test::Read_File("excluded.cif"));
    auto rows = Point_Rows(lines);
    EXPECT_EQ(static_cast<int>(rows.size()), 2679 - inside);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "_pd_proc_number_of_points" +
                            std::string(rt::Format_Text("(i7)", 2679 - inside))),
              lines.end());
    bool jumped = false;
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (std::stoi(rows[r][0]) == first_after)
            jumped = std::stoi(rows[r - 1][0]) < first_after - 1;
    EXPECT_TRUE(jumped);
    int listed = 0;
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, 1);
    for (int r = 1; r <= pb.Phase_Refl_Count(1, 1); ++r) {
        const float t = ra.REFS(r, refs_column::profile::Position, 1);
        if ((t < 30.0f || t > 40.0f) && t >= pb.Thmin(1) - zero && t <= pb.Thmax(1) - zero)
            ++listed;
    }
    EXPECT_EQ(static_cast<int>(Reflection_Rows(lines).size()), listed);
    EXPECT_LT(listed, pb.Phase_Refl_Count(1, 1));
    pb.Nex(1) = 0;

    // A reflection of phase 9 (a negative code) shows 9; a satellite (1/2 0 0) of (1 0 0) shows
    // its indices as reals.
    const std::int32_t first = ra.IREFS(1, 1), second = ra.IREFS(2, 1);
    ra.IREFS(1, 1) = Code_Of(2, 2, 0, 9);
    ra.IREFS(2, 1) = Code_Of(1, 0, 0, 1);
    Phase_Flags.Nvk(1) = 1;
    Phase_Flags.Kvec_Values(1, 1, 1) = 0.5f;
    Phase_Flags.Kvec_Values(1, 2, 1) = 0.0f;
    Phase_Flags.Kvec_Values(1, 3, 1) = 0.0f;
    ra.IHKL(2, 1) = 1;
    // A blank data-file name gives the block its fixed name.
    Run_File_Names(1) = "   ";
    ASSERT_TRUE(Write_Powder_CIF("codes.cif", 1));
    ra.IREFS(1, 1) = first;
    ra.IREFS(2, 1) = second;
    ra.IHKL(2, 1) = 0;
    Phase_Flags.Nvk(1) = 0;
    lines = Lines(console_test::Read_File("codes.cif"));
    const auto refl = Reflection_Rows(lines);
    ASSERT_GE(refl.size(), 2u);
    EXPECT_EQ(refl[0][4], "9");
    EXPECT_EQ(refl[1][0] + " " + refl[1][1] + " " + refl[1][2], "1.50 0.00 0.00");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "data_profile"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "_pd_block_id      ?"), lines.end());

    // A file of that name open on a unit gets the new block after what it holds.
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    ASSERT_EQ(rt::Open_Unit(45, "append.cif", how), rt::IO_OK);
    rt::Write_Line(45, "# kept");
    ASSERT_TRUE(Write_Powder_CIF("append.cif", 1));
    EXPECT_FALSE(rt::Unit_Is_Open(45));
    lines = Lines(console_test::Read_File("append.cif"));
    EXPECT_EQ(lines[0], "# kept");
    EXPECT_EQ(lines[3], "# Powder diffraction pattern number   1");

    EXPECT_FALSE(Write_Powder_CIF("no_such_dir/p.cif", 1));
    EXPECT_NE(console_.text().find("no_such_dir/p.cif"), std::string::npos);
}

// U_eq of an anisotropic atom in a hexagonal cell (that of the fluoroapatite example), by
// hand: with a* = 2 / (a sqrt 3), a.b = -a^2 / 2 and c orthogonal, U_eq = (1/3)(4/3 U11 +
// 4/3 U22 + U33 - 4/3 U12) = 0.010444 for U11 = U22 = U33 = 0.01, U12 = 0.004, where the mean of
// the diagonal gives 0.01000; its uncertainty (1/3) sqrt((4/3 s11)^2 + (4/3 s22)^2 + s33^2 +
// (4/3 s12)^2) = 0.0000247 for s = 0.00003, 0.00003, 0.00004, 0.00002.
TEST_F(Garnet_Cif, UeqOfAnAnisotropicAtomInAHexagonalCell) {
    const double a = 9.371724, c = 6.885867;
    quarnel::Setup_Cell_Metrics({{float(a), float(a), float(c)}}, {{90.0f, 90.0f, 120.0f}},
                                Phase_Flags.Phase_Cell(1));
    const double two_pi_sq = 19.739208802178716, as = 2.0 / (a * std::sqrt(3.0)), cs = 1.0 / c;
    const double rec[6] = {as * as, as * as, cs * cs, as * as, as * cs, as * cs};
    const double u[6] = {0.01, 0.01, 0.01, 0.004, 0, 0};
    const double su[6] = {0.00003, 0.00003, 0.00004, 0.00002, 0, 0};
    auto& aa = Atom_Arrays;
    aa.N_t(6) = 2;
    for (int j = 0; j < 6; ++j) {
        aa.xl(6, atom_slot::B11 + j) = float(two_pi_sq * rec[j] * u[j]);
        // The uncertainties come through refined parameters of the job.
        const int k = j < 4 ? 20 + j : 0;
        aa.xl_Number(6, atom_slot::B11 + j) = k;
        if (k > 0) Parameter_Arrays.SVALX(k) = float(two_pi_sq * rec[j] * su[j]);
    }
    ASSERT_TRUE(Write_CIF_Report("hexagonal.cif", 1, 1));
    const auto lines = Lines(console_test::Read_File("hexagonal.cif"));
    const auto rows = Site_Rows(lines);
    ASSERT_EQ(rows.at("O6").size(), 8u);
    EXPECT_EQ(rows.at("O6")[4], "0.01044(2)");
    EXPECT_EQ(rows.at("O6")[6], "Uani");
    // The aniso row keeps the U and their uncertainties.
    std::vector<std::string> aniso;
    for (const auto& l : lines)
        if (l.rfind(" O6 ", 0) == 0 && Words(l).size() == 8) aniso = Words(l);
    ASSERT_EQ(aniso.size(), 8u);
    EXPECT_EQ(aniso[1], "0.01000(3)");
    EXPECT_EQ(aniso[3], "0.01000(4)");
    EXPECT_EQ(aniso[4], "0.00400(2)");
}

// Occupancies as refined: the first site's occupancy, stored to five decimals, does not
// divide the others by its rounding (Y fills 24c, 96 x 0.24999 / 24 = 0.99996); occupancies
// stored at four times m/M throughout are divided by that scale. The number of reflections is
// that of the powder CIF's loop, which an excluded region shortens.
TEST_F(Garnet_Cif, OccupanciesAsRefinedAndTheReflectionsOfTheLoop) {
    auto& aa = Atom_Arrays;
    const float stored = aa.xl(6, atom_slot::Occ);
    const float first = aa.xl(1, atom_slot::Occ);
    aa.xl(1, atom_slot::Occ) = 0.24999f;
    ASSERT_TRUE(Write_CIF_Report("rounded.cif", 1, 1));
    auto rows = Site_Rows(Lines(console_test::Read_File("rounded.cif")));
    // O6 fills the general position: its occupancy is the stored one.
    EXPECT_EQ(Parse_Value(rows.at("O6")[5]).value, std::round(stored * 1e5) / 1e5);
    aa.xl(1, atom_slot::Occ) = first;
    for (int a = 1; a <= Phase_Flags.Nat(1); ++a) aa.xl(a, atom_slot::Occ) *= 4.0f;
    ASSERT_TRUE(Write_CIF_Report("scaled.cif", 1, 1));
    for (int a = 1; a <= Phase_Flags.Nat(1); ++a) aa.xl(a, atom_slot::Occ) /= 4.0f;
    rows = Site_Rows(Lines(console_test::Read_File("scaled.cif")));
    EXPECT_NEAR(Parse_Value(rows.at("O6")[5]).value, stored, 1e-5);

    auto& pb = Pattern_Block;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 30.0f;
    pb.Excl_High(1, 1) = 60.0f;
    ASSERT_TRUE(Write_CIF_Report("excluded.cif", 1, 1));
    ASSERT_TRUE(Write_Powder_CIF("excluded_prof.cif", 1));
    pb.Nex(1) = 0;
    const auto report = Lines(console_test::Read_File("excluded.cif"));
    const auto loop = Reflection_Rows(Lines(console_test::Read_File("excluded_prof.cif")));
    ASSERT_FALSE(loop.empty());
    EXPECT_LT(static_cast<int>(loop.size()), pb.Phase_Refl_Count(1, 1));
    EXPECT_EQ(std::stoi(Item(report, "_refine_ls_number_reflns")), static_cast<int>(loop.size()));
}

// The fluoroapatite example, one cycle, with its CIF report: the occupancies of its sites and
// ATZ, with Ca1 (4f, first in the list) at its stored occupancy `ca1`.
struct Fap_Cif {
    std::map<std::string, double> occupancy;
    float atz = 0.0f;
};
Fap_Cif Run_Fap_With_Ca1(const std::string& ca1) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "fap" / "fap.zid");
    const auto replace = [&zid](const std::string& from, const std::string& to) {
        const std::size_t at = zid.find(from);
        if (at != std::string::npos) zid.replace(at, from.size(), to);
        return at != std::string::npos;
    };
    Fap_Cif result;
    if (!replace("!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0",
                 "!Mat Zid NLI Rpa Sym Sho\n   0   0   0  -1   0   0") ||
        !replace("\n  50  0.10", "\n   1  0.10") || !replace("0.4800   0.33333", "0.4800   " + ca1))
        return result;
    console_test::Write_File("fap.zid", zid);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "fap" / "FAP.XRA", "FAP.XRA");
    Run_File_Names(0) = "fap";
    Engine_Error = false;
    Run_Job(0);
    for (const auto& [label, row] : Site_Rows(Lines(console_test::Read_File("fap.cif"))))
        if (row.size() > 5) result.occupancy[label] = Parse_Value(row[5]).value;
    result.atz = Phase_Flags.ATZ(1);
    Run_Controls.Codes_Decoded = false;
    Deallocate_Refinement_Arrays();
    return result;
}

// Ca1 half occupied, first in the list, keeps its half (12 x 0.16667 / 4 = 0.50001) and the
// other sites keep the occupancies they have with Ca1 full (F4 on 2a: 12 x 0.16667 / 2 =
// 1.00002, the rest 1). ATZ, the mass of the cell content, loses two Ca: with the atomic
// weights Ca 40.078, F 18.998, P 30.974, O 15.999 it is 8 Ca + 2 F + 6 P + 24 O = 928.44
// against 1008.60 with Ca1 full.
TEST(Fap_Cif, PartlyOccupiedFirstSiteScalesNoOtherSite) {
    const Fap_Cif full = Run_Fap_With_Ca1("0.33333");
    const Fap_Cif half = Run_Fap_With_Ca1("0.16667");
    ASSERT_EQ(full.occupancy.size(), 7u);
    ASSERT_EQ(half.occupancy.size(), 7u);
    for (const auto& [label, occ] : full.occupancy) {
        if (label == "Ca1") continue;
        EXPECT_EQ(half.occupancy.at(label), occ) << label;
        EXPECT_NEAR(occ, label == "F4" ? 1.00002 : 1.0, 1e-6) << label;
    }
    EXPECT_NEAR(full.occupancy.at("Ca1"), 0.99999, 1e-6);
    EXPECT_NEAR(half.occupancy.at("Ca1"), 0.50001, 1e-6);
    EXPECT_NEAR(full.atz, 1008.60, 0.1);
    EXPECT_NEAR(half.atz, 928.44, 0.1);
}

// The range items of the powder CIF describe the rows of its point loop: a reader that builds
// the angle of row n as min + n inc from them alone finds every row's own angle, to the last
// of the four decimals the row prints (its rounding and that of the stored angles); excluded
// points inside the range leave no grid, and no range items. The report's range is that of
// the points refined.
TEST_F(Garnet_Cif, PowderRangeItemsDescribeTheListedPoints) {
    auto& pb = Pattern_Block;
    struct Case {
        float low, high;
        bool grid;
    };
    for (const Case c :
         {Case{0.0f, 30.0f, true}, Case{150.0f, 170.0f, true}, Case{30.0f, 40.0f, false}}) {
        SCOPED_TRACE(c.low);
        pb.Nex(1) = 1;
        pb.Excl_Low(1, 1) = c.low;
        pb.Excl_High(1, 1) = c.high;
        ASSERT_TRUE(Write_Powder_CIF("range_prof.cif", 1));
        ASSERT_TRUE(Write_CIF_Report("range.cif", 1, 1));
        pb.Nex(1) = 0;
        const auto lines = Lines(console_test::Read_File("range_prof.cif"));
        const auto rows = Point_Rows(lines);
        ASSERT_GT(rows.size(), 100u);
        const std::string min = Item(lines, "_pd_proc_2theta_range_min");
        const std::string inc = Item(lines, "_pd_proc_2theta_range_inc");
        for (const char* name : {"_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
                                 "_pd_meas_2theta_range_inc", "_pd_proc_2theta_range_max"})
            EXPECT_EQ(Item(lines, name).empty(), !c.grid) << name;
        if (!c.grid) {
            EXPECT_TRUE(min.empty());
            continue;
        }
        ASSERT_FALSE(min.empty());
        const double x0 = std::stod(min), step = std::stod(inc);
        for (std::size_t n = 0; n < rows.size(); ++n)
            ASSERT_NEAR(x0 + static_cast<double>(n) * step, std::stod(rows[n][1]), 1.0e-4) << n;
        EXPECT_NEAR(std::stod(Item(lines, "_pd_proc_2theta_range_max")), std::stod(rows.back()[1]),
                    1.0e-4);
        const float zero = Global_Params.Global_Param_Values(global_slot::Zero, 1);
        EXPECT_NEAR(std::stod(Item(lines, "_pd_meas_2theta_range_min")) - zero, x0, 1e-5);
        const auto report = Lines(console_test::Read_File("range.cif"));
        EXPECT_NEAR(std::stod(Item(report, "_pd_proc_2theta_range_min")), std::stod(rows[0][1]),
                    1e-4);
        EXPECT_NEAR(std::stod(Item(report, "_pd_proc_2theta_range_max")), std::stod(rows.back()[1]),
                    1e-4);

        // xylib builds its first column from the range items, keeping four decimals of their
        // start: it is the loop's angle within that cut and the row's own rounding.
        if (!fs::exists("/usr/bin/xyconv")) continue;
        ASSERT_EQ(rt::Start_Process({"/usr/bin/xyconv", "-t", "pdcif", "range_prof.cif", "xy.txt"},
                                    rt::Start_Mode::Hidden_Wait),
                  0);
        std::size_t n = 0;
        for (const auto& l : Lines(console_test::Read_File("xy.txt"))) {
            const auto w = Words(l);
            if (w.empty() || w[0][0] == '#') continue;
            ASSERT_LT(n, rows.size());
            EXPECT_NEAR(std::stod(w[0]), std::stod(rows[n][1]), 1.6e-4) << n;
            ++n;
        }
        EXPECT_EQ(n, rows.size());
    }
}

// A phase given by its operators alone is named by the tabulated group they generate, and by
// "?" where they generate none of the table (P -1 with its centre at 1/10, 0, 0).
TEST_F(Garnet_Cif, SymbolsOfAGroupGivenByItsOperators) {
    struct Case {
        std::vector<std::string> ops;
        std::string hm, hall;
    };
    const Case cases[] = {
        {{"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "x+1/2,-y+1/2,-z+1/2", "-x,-y,-z",
          "x+1/2,y,-z+1/2", "x,-y+1/2,z", "-x+1/2,y+1/2,z+1/2"},
         "'P n m a'",
         "'-P 2ac 2n'"},
        {{"x,y,z", "-x+0.2,-y,-z"}, "?", "?"},
    };
    for (const Case& c : cases) {
        quarnel::Array<std::string, 1> texts(static_cast<int>(c.ops.size()));
        for (int k = 1; k <= texts.size(); ++k) texts(k) = c.ops[static_cast<std::size_t>(k - 1)];
        quarnel::Set_SpaceGroup("P", Phase_Flags.Phase_SpaceGroup(1), &texts, texts.size(), "FIX");
        ASSERT_FALSE(quarnel::Symmetry_Error) << quarnel::Symmetry_Error_Text;
        ASSERT_EQ(Phase_Flags.Phase_SpaceGroup(1).HM_Symbol, "unknown");
        ASSERT_TRUE(Write_CIF_Report("operators.cif", 1, 1));
        const auto lines = Lines(console_test::Read_File("operators.cif"));
        const auto line_of = [&](const std::string& name) {
            for (const auto& l : lines)
                if (l.rfind(name, 0) == 0) return l;
            return std::string();
        };
        EXPECT_EQ(line_of("_symmetry_space_group_name_H-M"),
                  quarnel::Padded("_symmetry_space_group_name_H-M", 37) + c.hm);
        EXPECT_EQ(line_of("_symmetry_space_group_name_Hall"),
                  quarnel::Padded("_symmetry_space_group_name_Hall", 37) + c.hall);
    }
}

// The VESTA file of the run, written with the CIF set, and its directives.
TEST_F(Garnet_Cif, VestaFileImportsTheReportWithTheDirectives) {
    auto lines = Lines(console_test::Read_File("garnet.vesta"));
    const std::vector<std::string> plain = {
        "#VESTA_FORMAT_VERSION 3.1.9",
        " ",
        " ",
        "CRYSTAL",
        "TITLE",
        "  Y3(Fe,Al)5O12 garnet, D1A (ILL) neutrons 1.909 A: refinement of the starting model",
        " ",
        "IMPORT_STRUCTURE",
        "garnet.cif",
        " ",
        "IMPORT_DENSITY 1",
        "+1.000000E+000 garnet.pgrid",
        " ",
        "BOUND",
        "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ",
        "  0   0   0   0  0",
        "SBOND",
        "  0 0 0 0",
        " ",
        "STYLE",
        "MODEL   2  1  0",
        "SURFS   0  1  1",
        "SECTS  96  0",
        "POLYS  0"};
    EXPECT_EQ(lines, plain);

    Atom_Arrays.Atom_Comment(1) = "# 24c conn Y O 0 2.5";
    Atom_Arrays.Atom_Comment(2) = "# 16a POLY Fe";
    Atom_Arrays.Atom_Comment(6) = "# CONN Fe O 0.0 2.3";
    Phase_Flags.Cell_Info_Text(1) = "#Cell Info BOX 0 1 0 1 0 1";
    Phase_Flags.itypd(1) = 2;
    Dimensions.Number_of_Patterns = 2;
    ASSERT_TRUE(Write_VESTA_File());
    Dimensions.Number_of_Patterns = 1;
    lines = Lines(console_test::Read_File("garnet.vesta"));
    auto at = [&](const std::string& head) {
        const auto it = std::find(lines.begin(), lines.end(), head);
        return it == lines.end() || it + 1 == lines.end() ? std::string("(none)") : *(it + 1);
    };
    EXPECT_EQ(at("IMPORT_STRUCTURE"), "garnet_1.cif");
    EXPECT_EQ(at("IMPORT_DENSITY 1"), "+1.000000E+000 garnet_dens.pgrid");
    EXPECT_EQ(at("BOUND"), " 0 1 0 1 0 1");
    const auto sbond = std::find(lines.begin(), lines.end(), "SBOND");
    ASSERT_LT(sbond + 3, lines.end());
    EXPECT_EQ(*(sbond + 1), "  1  Y   O   0 2.5  0  1  0  0  1");
    EXPECT_EQ(*(sbond + 2), "  2  Fe  O   0.0 2.3  0  1  1  0  1");
    EXPECT_EQ(*(sbond + 3), "  0 0 0 0");
    EXPECT_EQ(lines.back(), "POLYS  1");
}

// The atom file of the phase: the images under the reduced operators (Jdi 1), the whole orbit
// (Jdi 2), each once, against the Wyckoff multiplicities of I a -3 d (24c, 16a, 24d, 96h).
TEST_F(Garnet_Cif, AtomFileListsEachImageOnce) {
    const auto& spg = Phase_Flags.Phase_SpaceGroup(1);
    const auto images = [&](const std::string& file) {
        std::map<std::string, std::vector<std::array<double, 3>>> by_atom;
        for (const auto& l : Lines(console_test::Read_File(file))) {
            const auto w = Words(l);
            if (w.size() != 4 || w[0].find('_') == std::string::npos) continue;
            by_atom[w[0].substr(0, w[0].find('_'))].push_back(
                {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
        }
        return by_atom;
    };
    // Each listed position is an image of the atom under the whole group, and no two coincide.
    const auto check =
        [&](const std::map<std::string, std::vector<std::array<double, 3>>>& by_atom) {
            for (int a = 1; a <= 6; ++a) {
                const auto it = by_atom.find(Atom_Arrays.Atom_Label(a));
                ASSERT_NE(it, by_atom.end());
                const auto& list = it->second;
                for (std::size_t i = 0; i < list.size(); ++i) {
                    for (std::size_t j = 0; j < i; ++j) {
                        double far = 0;
                        for (int c = 0; c < 3; ++c) {
                            const double d = std::fabs(list[i][c] - list[j][c]);
                            far = std::max(far, std::min(d, 1.0 - d));
                        }
                        EXPECT_GT(far, 2e-4) << it->first << " " << i << " " << j;
                    }
                    bool image = false;
                    for (int s = 1; s <= spg.Multiplicity && !image; ++s) {
                        const auto& op = spg.Operators(s);
                        bool all = true;
                        for (int c = 1; c <= 3; ++c) {
                            double v = op.Translation(c);
                            for (int k = 1; k <= 3; ++k)
                                v += op.Rotation(c, k) * Atom_Arrays.xl(a, atom_slot::X + k - 1);
                            const double d = std::fabs(v - list[i][c - 1]);
                            const double f = d - std::floor(d);
                            all = all && std::min(f, 1.0 - f) < 2e-4;
                        }
                        image = all;
                    }
                    EXPECT_TRUE(image) << it->first << " " << i;
                }
            }
        };
    Phase_Flags.Jdi(1) = 2;
    Write_ATM_File(1, 0);
    ASSERT_TRUE(fs::exists("garnet1.atm"));
    const auto lines = Lines(console_test::Read_File("garnet1.atm"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "TITLE  Atom coordinates of phase no:  1");
    EXPECT_EQ(lines[2], "SPGR I a -3 d            ");
    // The first image of O6 is its own position, x = -0.0294 brought into the cell.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "O6_1      0.97060 0.05392 0.15070"),
              lines.end());
    auto whole = images("garnet1.atm");
    const std::map<std::string, std::size_t> wyckoff = {{"Y1", 24},  {"Fe2", 16}, {"Al3", 16},
                                                        {"Al4", 24}, {"Fe5", 24}, {"O6", 96}};
    for (const auto& [label, m] : wyckoff) EXPECT_EQ(whole[label].size(), m) << label;
    check(whole);

    // The reduced operators alone: at most 24 images, all of the general position.
    Phase_Flags.Jdi(1) = 1;
    Write_ATM_File(1, 0);
    auto reduced = images("garnet1.atm");
    EXPECT_EQ(reduced["O6"].size(), 24u);
    EXPECT_NE(console_test::Read_File("garnet1.atm").find("\nO6_24 "), std::string::npos);
    for (const auto& [label, m] : wyckoff) EXPECT_LE(reduced[label].size(), m) << label;
    check(reduced);
}

// The atom file of a magnetic phase: the garnet cell made a one-atom phase in P -1 with k =
// (1/2, 0, 0). The centre of symmetry rebuilds the group with the inversion, so the atom at
// (0.1, 0.2, 0.3) is listed at its image (0.9, 0.8, 0.7) too, with the moment the copied code of
// the identity gives; a modulated phase of the same atom in the doubled cell sits at x/2 and
// (x + 1)/2.
TEST_F(Garnet_Cif, AtomFileOfMagneticAndModulatedPhases) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    pf.Jbt(1) = 1;
    pf.Jdi(1) = 1;
    pf.Nat(1) = 1;
    pf.Cen(1) = 2;
    pf.Space_Group_Symbol(1) = "P -1";
    quarnel::Set_SpaceGroup("P -1", pf.Phase_SpaceGroup(1));
    ASSERT_EQ(pf.Phase_SpaceGroup(1).Num_Reduced_Ops, 1);
    pf.Nvk(1) = 1;
    pf.Nvk_Sign(1) = "N";
    pf.Kvec_Values(1, 1, 1) = 0.5f;
    pf.Kvec_Values(1, 2, 1) = 0.0f;
    pf.Kvec_Values(1, 3, 1) = 0.0f;
    pf.K_Magnetic_Flag(1, 1) = 1;
    aa.Mag(1) = 1;
    aa.Vek(1) = 0;
    aa.Nki(1) = 0;
    pf.Mag_Op_Rotation(1, 1, 1) = 1;  // the identity
    pf.Mag_Op_Phase(1, 1, 1) = 0.25f;
    aa.xl(1, atom_slot::X) = 0.1f;
    aa.xl(1, atom_slot::Y) = 0.2f;
    aa.xl(1, atom_slot::Z) = 0.3f;
    for (int slot = 6; slot <= 15; ++slot) aa.xl(1, slot) = 0.0f;
    aa.xl(1, moment_slot::Rx) = 3.0f;
    aa.xl(1, moment_slot::Iz) = 1.5f;
    aa.xl(1, moment_slot::MagPh) = 0.125f;
    Write_ATM_File(1, 0);
    auto lines = Lines(console_test::Read_File("garnet1.atm"));
    ASSERT_EQ(lines.size(), 6u + 2u * 4u);
    EXPECT_EQ(lines[3], "JBTV   1");
    EXPECT_EQ(lines[4], "VECK   1");
    EXPECT_EQ(lines[5], "Vk_1   0.50000  0.00000  0.00000     MAG           ");
    EXPECT_EQ(pf.Phase_SpaceGroup(1).Multiplicity, 2);
    // The first position: its moment, and the phase MagPh + Ph of the operator.
    EXPECT_EQ(lines[6].substr(0, 42), "Y1     Y     1  0  0.10000 0.20000 0.30000");
    EXPECT_EQ(lines[6].substr(58), "   3.000   0.000   0.000");
    EXPECT_EQ(Words(lines[8]).back(), "0.37500");
    EXPECT_EQ(Words(lines[8])[2], "1.500");
    // The inverted image, the identity's code and phase copied to it; brought into the cell by
    // (1, 1, 1), it gains (1, 1, 1) . k = 1/2 of a turn.
    EXPECT_EQ(lines[10].substr(18, 24), " 0.90000 0.80000 0.70000");
    EXPECT_EQ(Words(lines[12]).back(), "0.87500");
    EXPECT_EQ(pf.Mag_Op_Rotation(1, 1, 2), 1);

    // Jdi -1: an ATOM record and its MK_P record per position.
    pf.Jdi(1) = -1;
    Write_ATM_File(1, 0);
    lines = Lines(console_test::Read_File("garnet1.atm"));
    ASSERT_EQ(lines.size(), 6u + 2u * 2u);
    EXPECT_EQ(lines[7], "MK_P   1     3.000    0.000    0.000    0.000    0.000    1.500  0.37500");

    // Modulated, without waves: the doubled cell along a (M_CEL 2 1 1) and the cell
    // transformation taking the positions to it.
    pf.Jbt(1) = 15;
    pf.Jdi(1) = 2;
    pf.Cen(1) = 1;
    pf.K_Magnetic_Flag(1, 1) = 0;
    quarnel::Set_SpaceGroup("P 1", pf.Phase_SpaceGroup(1));
    pf.Space_Group_Symbol(1) = "P 1";
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) pf.Cell_Transform(1, i, j) = 0.0f;
    pf.Cell_Transform(1, 1, 1) = 2.0f;
    pf.Cell_Transform(1, 2, 2) = 1.0f;
    pf.Cell_Transform(1, 3, 3) = 1.0f;
    Write_ATM_File(1, 0);
    lines = Lines(console_test::Read_File("garnet1.atm"));
    ASSERT_EQ(lines.size(), 6u + 4u + 2u * 2u);
    EXPECT_EQ(lines[5], "Vk_1   0.50000  0.00000  0.00000    MAG            ");
    EXPECT_EQ(lines[6], "M_CEL   2   1   1");
    EXPECT_EQ(lines[7], "CELL_T   2.0   0.0   0.0   0.000");
    EXPECT_EQ(lines[10].substr(18, 24), " 0.05000 0.20000 0.30000");
    EXPECT_EQ(lines[12].substr(18, 24), " 0.55000 0.20000 0.30000");
    pf.Jbt(1) = 0;
}

// The inputs of the outside programs, written from the refined garnet.
TEST_F(Garnet_Cif, SolutionProgramInputs) {
    const auto& aa = Atom_Arrays;
    Write_SHELX_Input(1);
    auto lines = Lines(console_test::Read_File("garnet.ins"));
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0],
              "TITL Y3(Fe,Al)5O12 garnet, D1A (ILL) neutrons 1.909 A: refinement of the "
              "starting model");
    EXPECT_EQ(lines[3], "LATT   2");
    EXPECT_EQ(lines[4].substr(0, 20), "SYMM x+1/2,-y+1/2,-z");
    EXPECT_EQ(lines[4].size(), 55u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SFAC  Y     FE    AL    O"), lines.end());
    // Cell contents 2 x 2 x 24 x Occ: Y 24, O 96, Fe and Al of their refined fractions.
    const int fe = static_cast<int>(96 * (aa.xl(2, atom_slot::Occ) + aa.xl(5, atom_slot::Occ)));
    const int al = static_cast<int>(96 * (aa.xl(3, atom_slot::Occ) + aa.xl(4, atom_slot::Occ)));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("UNIT   24") + rt::Format_Text("(2i4)", fe, al) + "  96"),
              lines.end());
    EXPECT_EQ(lines[lines.size() - 2], "HKLF 3");
    EXPECT_EQ(lines.back(), "END  ");
    // Without the inversion the lattice code is negative.
    Phase_Flags.Cen(1) = 1;
    Write_SHELX_Input(1);
    EXPECT_EQ(Lines(console_test::Read_File("garnet.ins"))[3], "LATT  -2");
    Phase_Flags.Cen(1) = 2;
    Write_SHELX_Input(1);

    // cctbx's SHELX reader: the same cell, group and atoms, the occupancies chemical.
    if (rt::Start_Process({"/usr/bin/python3", "-c", "import cctbx.xray"},
                          rt::Start_Mode::Hidden_Wait) == 0) {
        const std::string script = fs::path(TEST_DATA_DIR) / "cif_report" / "check_ins.py";
        ASSERT_EQ(rt::Start_Process({"/usr/bin/python3", script, "garnet.ins", "ins.txt"},
                                    rt::Start_Mode::Hidden_Wait),
                  0);
        const auto read = Lines(console_test::Read_File("ins.txt"));
        ASSERT_EQ(read.size(), 7u);
        const auto sym = Words(read[0]);
        EXPECT_NEAR(std::stod(sym[1]), Phase_Flags.Phase_Cell(1).Lengths(1), 1e-4);
        EXPECT_EQ(sym[7], "230");
        EXPECT_EQ(sym[8], "96");
        for (int a = 1; a <= 6; ++a) {
            const auto w = Words(read[static_cast<std::size_t>(a)]);
            ASSERT_EQ(w.size(), 7u);
            for (int m = 0; m < 3; ++m)
                EXPECT_NEAR(std::stod(w[2 + m]), aa.xl(a, atom_slot::X + m), 1e-5) << w[1];
            EXPECT_NEAR(std::stod(w[5]), aa.xl(a, atom_slot::Occ) * 96.0 / aa.Site_Mult(a), 1e-4)
                << w[1];
            EXPECT_NEAR(std::stod(w[6]), aa.xl(a, atom_slot::Biso) / Eight_Pi_Sq, 1e-5) << w[1];
        }
    }
    // The library's own SHELX reader.
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::Load_Crystal_Structure("garnet.ins", cell, group, atoms, "SHX");
    ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
    EXPECT_NEAR(cell.Lengths(1), Phase_Flags.Phase_Cell(1).Lengths(1), 1e-4);
    EXPECT_EQ(group.Multiplicity, 96);
    ASSERT_EQ(atoms.Atom_Count, 6);
    for (int a = 1; a <= 6; ++a)
        for (int m = 1; m <= 3; ++m)
            EXPECT_NEAR(atoms.Atoms(a).Position(m), aa.xl(a, atom_slot::X + m - 1), 1e-5);

    // The map-calculator template: relative occupancies, file names and the peak search.
    Pattern_Block.Fou(1) = -3;
    Write_Map_Input_Template(1);
    lines = Lines(console_test::Read_File("garnet.inp"));
    const auto has = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    EXPECT_TRUE(has("Fourier Diff "));
    EXPECT_TRUE(has("Form    h k l   A  B  fo "));
    EXPECT_TRUE(has("File  fou garnet.fou"));
    EXPECT_TRUE(has("Scan   6"));
    EXPECT_TRUE(has("Spgr I a -3 d            "));
    EXPECT_TRUE(has(rt::Format_Text("(a,a,4f10.5)", "Atom  ", "Fe2   ", 0.0f, 0.0f, 0.0f,
                                    aa.xl(2, atom_slot::Occ) * 6.0f)));
    Phase_Flags.Nat(1) = 3;
    Write_Map_Input_Template(1);
    lines = Lines(console_test::Read_File("garnet.inp"));
    EXPECT_TRUE(has("Scan   5"));
    Phase_Flags.Nat(1) = 6;

    // Superflip and EDMA: the operators without commas, the composition of the cell.
    Write_Superflip_Input(1);
    Write_EDMA_Input(1);
    lines = Lines(console_test::Read_File("garnet.spf"));
    EXPECT_TRUE(has(quarnel::Padded("x+1/2  -y+1/2  -z", 48)));
    EXPECT_TRUE(
        has("composition   Y24  Fe" + std::to_string(fe) + "  Al" + std::to_string(al) + "  O96"));
    EXPECT_TRUE(has("fbegin  garnet.fou"));
    EXPECT_EQ(lines.back(), "endf");
    lines = Lines(console_test::Read_File("edma.input"));
    EXPECT_TRUE(
        has("composition   Y24  Fe" + std::to_string(fe) + "  Al" + std::to_string(al) + "  O96"));
    EXPECT_EQ(lines.back(), "endsymmetry");
}

TEST(Replace_Substring, EveryOccurrenceAtTheTextLength) {
    struct Case {
        std::string text, old_text, new_text, expected;
    } cases[] = {
        {"x,y+1/2,-z      ", ",", "  ", "x  y+1/2  -z    "},
        {"a,b,c", ",", "", "abc  "},
        {"abcabc   ", "bc", "X", "aXaX     "},
        {"one two  ", "two ", "2", "one 2    "},
        {"keep it", "zz", "y", "keep it"},
        {"aaaa", "a", "bb", "bbbb"},
    };
    for (auto c : cases) {
        Replace_Substring(c.text, c.old_text, c.new_text);
        EXPECT_EQ(c.text, c.expected) << c.old_text;
    }
}

// The structure-plot inputs of the phase: SCHAKAL with its operators and duplications, STRUPLO
// with the title ending in the phase's lattice letter and the split labels.
TEST_F(Garnet_Cif, StructurePlotInputs) {
    auto& pf = Phase_Flags;
    pf.Jvi(1) = 1;
    Write_Structure_Plot_Input(1);
    auto lines = Lines(console_test::Read_File("garnet1.sch"));
    ASSERT_EQ(lines.size(), 3u + 6u + 24u + 2u + 3u);
    EXPECT_EQ(lines[0], "TITL " + quarnel::Padded("Y3(Fe,Al)5O12 garnet", 70));
    EXPECT_EQ(lines[1], "Remark: I a -3 d            ");
    EXPECT_EQ(lines[3], "ATOM Y1        0.12500   0.00000   0.25000");
    // x+1/2, -y+1/2, -z: rows (t, R(r,1..3)).
    EXPECT_EQ(lines[10],
              "SYMM     0.500000   1   0   0    0.500000   0  -1   0    0.000000   0   0  -1");
    EXPECT_EQ(lines[33], "DUPL  1-X,1-Y,1-Z");
    EXPECT_EQ(lines[34], "DUPL 1/2+X, 1/2+Y, 1/2+Z");
    EXPECT_EQ(lines.back(), "END");
    const auto dupl = [&](const std::string& symbol) {
        pf.Space_Group_Symbol(1) = symbol;
        Write_Structure_Plot_Input(1);
        std::vector<std::string> out;
        for (const auto& l : Lines(console_test::Read_File("garnet1.sch")))
            if (l.rfind("DUPL ", 0) == 0 && l != "DUPL  1-X,1-Y,1-Z") out.push_back(l);
        return out;
    };
    EXPECT_EQ(dupl("F m -3 m"),
              (std::vector<std::string>{"DUPL X, 1/2+Y, 1/2+Z    ", "DUPL 1/2+X, Y, 1/2+Z    ",
                                        "DUPL 1/2+X, 1/2+Y, Z    "}));
    EXPECT_EQ(dupl("R -3 m"),
              (std::vector<std::string>{"DUPL 1/3+X, 2/3+Y, 2/3+Z", "DUPL 2/3+X, 1/3+Y, 1/3+Z"}));
    EXPECT_TRUE(dupl("P m -3 m").empty());
    pf.Space_Group_Symbol(1) = "I a -3 d";

    pf.Jvi(1) = 2;
    Atom_Arrays.Atom_Label(1) = "Cu1234";
    Atom_Arrays.Atom_Label(4) = "Al";
    Write_Structure_Plot_Input(1);
    lines = Lines(console_test::Read_File("garnet1.sch"));
    ASSERT_EQ(lines.size(), 3u + 9u + 6u);
    EXPECT_EQ(lines[0], "TITL " + quarnel::Padded("Y3(Fe,Al)5O12 garnet", 70) + "   I");
    EXPECT_EQ(lines[2], "SPGR I a -3 d            ");
    EXPECT_EQ(lines[11], "END");
    EXPECT_EQ(lines[12], "Cu 12   0.12500   0.00000   0.25000");
    EXPECT_EQ(lines[13], "Fe 2    0.00000   0.00000   0.00000");
    EXPECT_EQ(lines[15], "Al  1   0.37500   0.00000   0.25000");
    EXPECT_EQ(lines[17].substr(0, 5), "O 6  ");
}

// The magnetic CIF in P 1: the refined garnet cell made a one-atom magnetic phase in P 1.
TEST_F(Garnet_Cif, MagneticCifInTheMagneticCell) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    pf.Jbt(1) = 1;
    pf.Nat(1) = 1;
    pf.Isy(1) = 0;
    pf.Nsym(1) = 1;
    pf.Cen(1) = 1;
    pf.Space_Group_Symbol(1) = "P 1";
    quarnel::Set_SpaceGroup("P 1", pf.Phase_SpaceGroup(1));
    pf.Nvk(1) = 1;
    pf.Nvk_Sign(1) = "N";
    pf.Kvec_Values(1, 1, 1) = 0.5f;
    pf.Kvec_Values(1, 2, 1) = 0.0f;
    pf.Kvec_Values(1, 3, 1) = 0.0f;
    aa.Mag(1) = 0;
    aa.xl(1, atom_slot::X) = 0.1f;
    aa.xl(1, atom_slot::Y) = 0.2f;
    aa.xl(1, atom_slot::Z) = 0.3f;
    for (int s = moment_slot::Rx; s <= moment_slot::MagPh; ++s) aa.xl(1, s) = 0.0f;
    aa.xl(1, moment_slot::Rx) = 2.0f;
    ASSERT_TRUE(Write_MCIF_File(1, 0));
    auto lines = Lines(console_test::Read_File("garnet1.mcif"));
    const auto from = [&](const std::string& head, std::size_t count) {
        const auto it = std::find(lines.begin(), lines.end(), head);
        std::vector<std::vector<std::string>> rows;
        if (it == lines.end()) return rows;
        for (auto r = it + 1; r != lines.end() && !r->empty(); ++r)
            if (Words(*r).size() == count) rows.push_back(Words(*r));
        return rows;
    };
    const auto sites = from("_atom_site_occupancy", 6);
    const auto moments = from("_atom_site_moment_crystalaxis_z", 4);
    ASSERT_EQ(sites.size(), 2u);
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(sites[0][0], "Y1_1");
    EXPECT_EQ(sites[1][0], "Y1_2");
    EXPECT_NEAR(std::stod(sites[0][2]), 0.05, 1e-5);
    EXPECT_NEAR(std::stod(sites[1][2]), 0.55, 1e-5);
    EXPECT_NEAR(std::stod(moments[0][1]), 2.0, 1e-5);
    EXPECT_NEAR(std::stod(moments[1][1]), -2.0, 1e-5);
    EXPECT_NEAR(Parse_Value(Item(lines, "_cell_length_a")).value, 2 * pf.Phase_Cell(1).Lengths(1),
                2e-4);
    EXPECT_NEAR(Parse_Value(Item(lines, "_cell_length_b")).value, pf.Phase_Cell(1).Lengths(2),
                2e-4);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kv_1  '1/2,0,0'"), lines.end());

    // Two vectors: the larger multiplier, 3, not 6; every kept position once.
    pf.Nvk(1) = 2;
    pf.Kvec_Values(1, 1, 1) = 1.0f / 3.0f;
    pf.Kvec_Values(1, 1, 2) = 0.5f;
    pf.Kvec_Values(1, 2, 2) = 0.0f;
    pf.Kvec_Values(1, 3, 2) = 0.0f;
    ASSERT_TRUE(Write_MCIF_File(1, 0));
    lines = Lines(console_test::Read_File("garnet1.mcif"));
    EXPECT_NEAR(Parse_Value(Item(lines, "_cell_length_a")).value, 3 * pf.Phase_Cell(1).Lengths(1),
                3e-4);
    EXPECT_EQ(from("_atom_site_occupancy", 6).size(), 3u);

    // Moments from basis functions: S = 2 (1,0,0) + 0.5 i ((0,1,0) + i (0,0,1)) gives the real
    // part (2, 0, -0.5) and the imaginary part (0, 0.5, 0); with the magnetic phase 0.1 the first
    // position carries cos(0.2 pi) Re + sin(0.2 pi) Im, the one a cell along -- half a turn later
    // -- its opposite. The second atom, not magnetic (N_t 0), is passed over.
    pf.Isy(1) = -2;
    pf.Nvk(1) = 1;
    pf.Kvec_Values(1, 1, 1) = 0.5f;
    pf.N_Bas(1) = 2;
    pf.MagMat(1) = 1;
    pf.Basis_Coeff_Kind(1, 1) = 0;
    pf.Basis_Coeff_Kind(1, 2) = 1;
    for (int c = 1; c <= 3; ++c)
        for (int m = 1; m <= 2; ++m) pf.Basis_Real(c, m, 1, 1) = pf.Basis_Imag(c, m, 1, 1) = 0.0f;
    pf.Basis_Real(1, 1, 1, 1) = 1.0f;
    pf.Basis_Real(2, 2, 1, 1) = 1.0f;
    pf.Basis_Imag(3, 2, 1, 1) = 1.0f;
    pf.Nat(1) = 2;
    aa.Mag(1) = 1;
    aa.N_t(1) = 1;
    aa.N_t(2) = 0;
    for (int s = 6; s <= 15; ++s) aa.xl(1, s) = 0.0f;
    aa.xl(1, basis_slot::Coefficient_Slot(1)) = 2.0f;
    aa.xl(1, basis_slot::Coefficient_Slot(2)) = 0.5f;
    aa.xl(1, basis_slot::MagPh) = 0.1f;
    ASSERT_TRUE(Write_MCIF_File(1, 0));
    lines = Lines(console_test::Read_File("garnet1.mcif"));
    const auto basis_moments = from("_atom_site_moment_crystalaxis_z", 4);
    ASSERT_EQ(basis_moments.size(), 2u);
    EXPECT_EQ(from("_atom_site_occupancy", 6).size(), 2u);
    const double c = std::cos(0.2 * M_PI), sn = std::sin(0.2 * M_PI);
    const double expected[3] = {2 * c, 0.5 * sn, -0.5 * c};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::stod(basis_moments[0][i + 1]), expected[i], 2e-5) << i;
        EXPECT_NEAR(std::stod(basis_moments[1][i + 1]), -expected[i], 2e-5) << i;
    }
    pf.Isy(1) = 0;
    pf.Nat(1) = 1;
    pf.Nvk(1) = 2;
    pf.Kvec_Values(1, 1, 1) = 1.0f / 3.0f;
    aa.Mag(1) = 0;
    ASSERT_TRUE(Write_MCIF_File(1, 0));

    if (rt::Start_Process({"/usr/bin/python3", "-c", "import gemmi"},
                          rt::Start_Mode::Hidden_Wait) != 0)
        GTEST_SKIP() << "gemmi is not available";
    const std::string script =
        "import gemmi, sys\n"
        "b = gemmi.cif.read_file(sys.argv[1]).sole_block()\n"
        "xyz = [[float(v) for v in r] for r in b.find('_atom_site_', ['fract_x', 'fract_y', "
        "'fract_z'])]\n"
        "close = sum(1 for i in range(len(xyz)) for j in range(i) "
        "if sum(abs(a - c) for a, c in zip(xyz[i], xyz[j])) <= 0.001)\n"
        "open(sys.argv[2], 'w').write('%s %d %d\\n' % (b.name, len(xyz), close))\n";
    ASSERT_EQ(rt::Start_Process({"/usr/bin/python3", "-c", script, "garnet1.mcif", "mcif.txt"},
                                rt::Start_Mode::Hidden_Wait),
              0);
    EXPECT_EQ(Lines(console_test::Read_File("mcif.txt"))[0], "Y3(Fe,Al)5O12_garnet 3 0");
}

// The end of the run leaves the structure-viewer file of the phase with its refined cell and
// atoms.
TEST_F(Garnet_Cif, StructureViewerFileOfTheRun) {
    ASSERT_TRUE(fs::exists("garnet1.qvs"));
    const auto lines = Lines(console_test::Read_File("garnet1.qvs"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "!   FILE for Vistrel: generated automatically by Marlinde ");
    EXPECT_EQ(quarnel::Trimmed(lines[2]),
              "SPACEG " + std::string(quarnel::Trimmed(Phase_Flags.Space_Group_Symbol(1))));
    const auto cell = Words(lines[3]);
    ASSERT_GE(cell.size(), 7u);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(std::stod(cell[i]), Phase_Flags.Phase_Cell(1).Lengths(i), 1e-6);
        EXPECT_NEAR(std::stod(cell[3 + i]), Phase_Flags.Phase_Cell(1).Angles(i), 1e-4);
    }
    std::vector<std::vector<std::string>> atoms;
    for (const auto& l : lines)
        if (l.rfind("ATOM ", 0) == 0) atoms.push_back(Words(l));
    ASSERT_EQ(static_cast<int>(atoms.size()), Phase_Flags.Nat(1));
    for (int i = 1; i <= Phase_Flags.Nat(1); ++i) {
        EXPECT_EQ(atoms[i - 1][1], quarnel::Trimmed(Atom_Arrays.Atom_Label(i)));
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(std::stod(atoms[i - 1][2 + k]), Atom_Arrays.xl(i, k), 6e-6);
    }
}

// A control file read after a run holds codewords again: written back, its codes are those it
// was read with, not numbers made from the run's decoded multipliers.
TEST_F(Garnet_Cif, ControlFileReadAfterARunKeepsItsCodes) {
    ASSERT_TRUE(Run_Controls.Codes_Decoded);
    const std::string zid = Garnet_Job_With_Cif_Set();
    zid_test::Control_File file(zid);
    file.Add("garnet.raw", "");
    zid_test::Message_Capture messages;
    Read_ZID_File();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FALSE(Run_Controls.Codes_Decoded);
    const std::string written = Build_ZID_Text();
    // Fe2: Biso code 171, Occ code 161, as the file gives them.
    EXPECT_NE(written.find("0.08333   0   0   0    0  # 16a\n                  0.00     0.00     "
                           "0.00   171.00    161.00"),
              std::string::npos)
        << written;
}
