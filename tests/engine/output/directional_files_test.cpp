// The directional size and strain files and their diagrams: values along every direction
// against the closed forms of isotropic broadening, standard deviations against a finite-
// difference propagation through the same broadening functions, the density-map binary file
// read back by its field table, and the grid and VTK files read by outside readers.

#include "engine/output/directional_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atom_files.h"
#include "crystal/cell_core.h"
#include "crystal/cell_files.h"
#include "engine/io/run_io.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

constexpr double Pi = 3.14159265358979;
constexpr float Lambda = 1.54056f;
constexpr int Message_Test_Unit = 63;
// The polar angle runs from 0 to 90 and the azimuth from 0 to 360 in steps of one degree, both
// ends included: 91 * 361 = 32851 lines.
constexpr int Directions = Direction_Polar * Direction_Azimuth;

// One row of the direction table, with the fields in the order of the printed columns, since the
// reader fills them from left to right.
struct Direction_Line {
    double theta, phi, value, sigma, H, K, L, u1, u2, u3;
};

// Reads the rows of the direction table in file order, so that row i * 361 + j has polar angle i
// and azimuth j. Lines that do not begin with ten numbers are dropped silently, which is why
// callers compare the row count with Directions before they index.
std::vector<Direction_Line> Direction_Lines(const fs::path& file) {
    std::vector<Direction_Line> out;
    bool table = false;
    for (const std::string& l : console_test::File_Lines(file)) {
        // The table starts after a rule that is exactly 93 characters long. The length tells it
        // from other dashed lines, and header lines before it are ignored even if they hold
        // numbers.
        if (l.rfind(" ----", 0) == 0 && l.size() == 93) {
            table = true;
            continue;
        }
        if (!table) continue;
        std::istringstream in(l);
        Direction_Line d{};
        if (in >> d.theta >> d.phi >> d.value >> d.sigma >> d.H >> d.K >> d.L >> d.u1 >> d.u2 >>
            d.u3)
            out.push_back(d);
    }
    return out;
}

// Indexes the lines of a facts file by their first word. The word stays in the list as element 0,
// so the values start at element 1. If a word opens several lines, the last one wins.
std::map<std::string, std::vector<std::string>> Facts(const fs::path& file) {
    std::map<std::string, std::vector<std::string>> facts;
    for (const std::string& l : console_test::File_Lines(file)) {
        std::istringstream in(l);
        std::vector<std::string> w;
        for (std::string s; in >> s;) w.push_back(s);
        if (!w.empty()) facts[w[0]] = w;
    }
    return facts;
}

class Directional_Files : public ::testing::Test {
  protected:
    void SetUp() override {
        // The job arrays are sized here, before the lines below store names, cell values and
        // parameters in them.
        output_test::Reset_Job(
            {.patterns = 1, .points = 100, .reflections = 20, .params = 30, .overlaps = 20});
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(Message_Test_Unit, "messages.txt", how), 0);
        // Messages go to a file of the test instead of the console, so that a test can read them
        // back. TearDown sets the unit back.
        Message_Unit = Message_Test_Unit;
        Run_File_Names(0) = "job";
        Run_Controls.Job_Title = "directional test job";
        Phase_Flags.Nph = 1;
        Pattern_Block.Uni(1) = 0;
        Pattern_Block.Lambda(1, 1) = Lambda;
        // A tetragonal cell a = 4, c = 6: the reciprocal components along a Cartesian direction
        // u are (4 u1, 4 u2, 6 u3).
        const float lengths[3] = {4.0f, 4.0f, 6.0f};
        for (int i = 1; i <= 3; ++i) {
            Pattern_Block.Phase_Pattern_Cell(1, i, 1) = lengths[i - 1];
            Pattern_Block.Phase_Pattern_Cell(1, i + 3, 1) = 90.0f;
            // The cell slots hold 1/a^2, 1/b^2 and 1/c^2, here 0.0625, 0.0625 and about 0.0278,
            // while the pattern cell above keeps the edges themselves.
            Set(phase_slot::Cell_A + i - 1, 1.0f / (lengths[i - 1] * lengths[i - 1]));
        }
        quarnel::Setup_Cell_Metrics(quarnel::Vec3{{4.0f, 4.0f, 6.0f}},
                                    quarnel::Vec3{{90.0f, 90.0f, 90.0f}}, Phase_Flags.Phase_Cell(1),
                                    "A");
        quarnel::Set_SpaceGroup("P 4/m m m", Phase_Flags.Phase_SpaceGroup(1));
        // The width slots start at zero, so the broadening in a test comes from the slots that the
        // test sets itself.
        for (int s : {phase_slot::U, phase_slot::V, phase_slot::W, phase_slot::X}) Set(s, 0.0f);
    }

    // Undoes the global state that SetUp changed. Message_Unit returns to the console after its
    // file is closed, so that later messages do not go to a closed unit.
    void TearDown() override {
        rt::Close_Unit(Message_Test_Unit);
        Message_Unit = rt::Console_Output_Unit;
        Run_File_Names(0).clear();
        Deallocate_Refinement_Arrays();
    }

    // Stores a value for phase 1 in pattern 1, the pair that nearly all tests here work with.
    static void Set(int slot, float value) {
        Phase_Pattern_Params.Phase_Param_Values(1, slot, 1) = value;
    }

    // Slot `slot` refined as parameter k with deviation sigma.
    static void Refine(int slot, int k, float sigma) {
        Phase_Pattern_Params.Phase_Param_Numbers(1, slot, 1) = k;
        Parameter_Arrays.SVALX(k) = sigma;
        Parameter_Arrays.NAMPAR(k) = "Par_" + std::to_string(slot);
        // The count grows to the largest number handed out, so the order of the Refine calls does
        // not matter.
        Run_Controls.Num_Refined_Params = std::max(Run_Controls.Num_Refined_Params, k);
    }

    // As a member it exists before SetUp opens the message file and is destroyed after TearDown
    // has closed it.
    console_test::Scratch_Directory scratch_;
};

// The values of the density-map binary file after the title, the version and the records of
// the cell, the group and the atoms, read by the field table of the format.
struct Bin_File {
    std::string title, version;
    quarnel::Cell_Type cell;
    int atoms = 0;
    std::string atom_label;
    std::vector<std::int32_t> ints;
    std::vector<float> reals;
    std::int32_t nx = 0, ny = 0, nz = 0;
    std::vector<float> grid_reals;
    std::vector<float> values;
    bool at_end = false;
};

// Reads the file strictly in sequence. Stream access has no record marks, so one field of the
// wrong width shifts everything after it, and the end check then fails too. If the file cannot be
// opened, the result is the default record with no values and at_end false.
Bin_File Read_Bin(const std::string& name) {
    Bin_File b;
    const int u = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Old;
    how.action = rt::File_Action::Read;
    how.form = rt::File_Form::Unformatted;
    how.access = rt::File_Access::Stream;
    if (rt::Open_Unit(u, name, how) != rt::IO_OK) return b;
    auto text = [&](std::size_t n) {
        std::string s(n, ' ');
        rt::Read_Stream(u, s.data(), n);
        return s;
    };
    auto i32 = [&] {
        std::int32_t v = 0;
        rt::Read_Stream(u, &v, 4);
        return v;
    };
    auto f32 = [&] {
        float v = 0;
        rt::Read_Stream(u, &v, 4);
        return v;
    };
    b.title = text(80);
    b.version = text(5);
    bool ok = false;
    quarnel::Read_Cell_Record(b.cell, u, ok);
    quarnel::SpaceGroup_Record g;
    quarnel::Read_SpaceGroup_Record(g, u, ok);
    quarnel::Atom_List_Record list;
    quarnel::Read_Atom_List_Record(list, u, ok);
    b.atoms = list.Atom_Count;
    if (list.Atom_Count >= 1) b.atom_label = list.Atoms(1).Label;
    // Four text blocks of 150 characters are read past and not kept; they still have to be
    // consumed to reach the numbers.
    for (int i = 0; i < 4; ++i) text(150);
    // Integers and reals alternate in the file but are collected in two lists. The integers end up
    // as 10 + 1 + 1 = 12 entries and the reals as 3 + 2 + 3 = 8, which is the layout the sphere
    // test compares.
    for (int i = 0; i < 10; ++i) b.ints.push_back(i32());  // nine and one integers
    for (int i = 0; i < 3; ++i) b.reals.push_back(f32());  // two and one reals
    for (int i = 0; i < 2; ++i) b.reals.push_back(f32());  // variables: two reals,
    b.ints.push_back(i32());                               // one integer,
    for (int i = 0; i < 3; ++i) b.reals.push_back(f32());  // three reals,
    b.ints.push_back(i32());                               // one integer
    // The comma operator evaluates from left to right, so the three extents are read in file
    // order.
    b.nx = i32(), b.ny = i32(), b.nz = i32();
    for (int i = 0; i < 13; ++i) b.grid_reals.push_back(f32());
    // Negative extents count as zero. Together with the limit below, this keeps a misread header
    // from causing a huge allocation; the expected map of 61 * 61 * 61 = 226981 values fits well
    // within it.
    const std::size_t n =
        static_cast<std::size_t>(std::max(b.nx, 0)) * std::max(b.ny, 0) * std::max(b.nz, 0);
    if (n > 0 && n <= 1000000) {
        b.values.resize(n);
        rt::Read_Stream(u, b.values.data(), n * 4);
    }
    char extra;
    std::size_t got = 0;
    // One more byte is requested, and the file has the right length when that read fails without
    // delivering anything.
    b.at_end = rt::Read_Stream(u, &extra, 1, &got) != rt::IO_OK && got == 0;
    rt::Close_Unit(u);
    return b;
}

// An isotropic Lorentzian size Y gives 360 lambda / (pi^2 Y) along all 32851 directions; the
// table becomes 1/1.05 everywhere and the solid is the ball of that radius, in the .bin file
// (read by its field table), the .ggrid file and the .vts file (read by numpy and VTK).
TEST_F(Directional_Files, IsotropicSizeGivesASphere) {
    const double Y = 0.05;
    Set(phase_slot::Y, static_cast<float>(Y));
    int phase = 1, pattern = 1;
    Write_SIZ_File(phase, pattern);
    const auto lines = Direction_Lines("job_size_1.siz");
    ASSERT_EQ(static_cast<int>(lines.size()), Directions);
    // For Y = 0.05 this is 360 * 1.54056 / (pi^2 * 0.05), about 1123.9, and the tolerance below is
    // about 0.22.
    const double size = 360.0 * Lambda / (Pi * Pi * Y);
    for (const auto& d : lines) {
        ASSERT_NEAR(d.value, size, 2.0e-4 * size) << d.theta << " " << d.phi;
        EXPECT_EQ(d.sigma, 0.0);
        const double t = d.theta * Pi / 180.0, p = d.phi * Pi / 180.0;
        ASSERT_NEAR(d.u3, std::cos(t), 1.0e-5);
        ASSERT_NEAR(d.u1, std::sin(t) * std::cos(p), 1.0e-5);
        // H and L are the direction cosines times the cell edges a = 4 and c = 6, so the row is
        // checked against the cell set in SetUp.
        ASSERT_NEAR(d.H, 4.0 * d.u1, 1.0e-3);
        ASSERT_NEAR(d.L, 6.0 * d.u3, 1.0e-3);
    }
    EXPECT_EQ(lines.front().theta, 0.0);
    EXPECT_EQ(lines[1].phi, 1.0);  // the azimuth runs inside the polar angle
    EXPECT_EQ(lines.back().theta, 90.0);
    EXPECT_EQ(lines.back().phi, 360.0);

    const Bin_File b = Read_Bin("job_size_1.bin");
    EXPECT_EQ(b.title, quarnel::Padded("Average-Size Diagram", 80));
    EXPECT_EQ(b.version, "04.06");
    EXPECT_FLOAT_EQ(b.cell.Lengths(1), 5.0f);
    EXPECT_FLOAT_EQ(b.cell.Angles(3), 90.0f);
    EXPECT_EQ(b.atoms, 1);
    EXPECT_EQ(b.atom_label, "Fedum");
    EXPECT_EQ(b.ints, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(b.reals, (std::vector<float>{2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(b.nx, 61);
    EXPECT_EQ(b.ny, 61);
    EXPECT_EQ(b.nz, 61);
    // 61 points from 0 to 1 with both ends included leave 60 intervals.
    const float step = 1.0f / 60.0f;
    EXPECT_EQ(b.grid_reals, (std::vector<float>{0.0f, 20.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f,
                                                step, step, step, 5.0f, 0.0f}));
    ASSERT_EQ(b.values.size(), 61u * 61u * 61u);
    EXPECT_TRUE(b.at_end);
    // x outer, then y, z innermost; point i at -1 + 2 i / 60.
    const double radius = 1.0 / 1.05;
    int inside = 0, wrong = 0;
    std::size_t at = 0;
    for (int i = 0; i < 61; ++i)
        for (int j = 0; j < 61; ++j)
            for (int k = 0; k < 61; ++k, ++at) {
                // Index 0 lies at -1, index 30 at 0 and index 60 at 1. The running index at
                // follows the storage order, with k fastest.
                const double x = -1 + 2.0 * i / 60, y = -1 + 2.0 * j / 60, z = -1 + 2.0 * k / 60;
                const double r = std::sqrt(x * x + y * y + z * z);
                const float v = b.values[at];
                if (v == 20.0f) ++inside;
                // Points within 1e-5 of the surface are not judged, because rounding may put them
                // on either side. Elsewhere the value must be exactly 20 inside and 0 outside, so
                // any third value also counts as wrong.
                if (std::fabs(r - radius) > 1.0e-5 && v != (r <= radius ? 20.0f : 0.0f)) ++wrong;
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 1000);

    const std::string script =
        (fs::path(TEST_DATA_DIR) / "microstructure" / "check_diagram.py").string();
    // A trial import decides whether the outside reader can run. GTEST_SKIP leaves the test here,
    // after the checks of the table and the .bin file have been made.
    if (rt::Start_Process({"/usr/bin/python3", "-c", "import numpy"},
                          rt::Start_Mode::Hidden_Wait) != 0)
        GTEST_SKIP() << "numpy is not available";
    // The radius handed to the script is 1/1.05 written out, the same value as radius above.
    ASSERT_EQ(rt::Start_Process(
                  {"/usr/bin/python3", script, "job_size_1", "0.9523809523809523", "facts.txt"},
                  rt::Start_Mode::Hidden_Wait),
              0);
    auto f = Facts("facts.txt");
    // If the script did not write a fact, the subscript yields an empty list. The comparison then
    // fails, and at(1) throws, which gtest reports as a failure.
    EXPECT_EQ(f["ggrid_extent"],
              (std::vector<std::string>{"ggrid_extent", "61", "61", "61", "226981"}));
    EXPECT_EQ(f["ggrid_kind"].at(1), "0");
    EXPECT_EQ(f["ggrid_values"].at(1), "226981");
    // The .ggrid file must have as many solid points as were counted in the .bin file, which ties
    // the two formats together.
    EXPECT_EQ(f["solid_points"].at(1), std::to_string(inside));
    EXPECT_EQ(f["other_values"].at(1), "0");
    EXPECT_EQ(f["sphere_mismatch"].at(1), "0");
    EXPECT_EQ(f["mirror_mismatch"].at(1), "0");
    // count is used because a subscript would insert the missing key.
    if (f.count("vts_dims") == 0) GTEST_SKIP() << "VTK (python3-vtk9) is not available";
    EXPECT_EQ(f["vts_dims"], (std::vector<std::string>{"vts_dims", "61", "61", "61"}));
    EXPECT_EQ(f["vts_values"].at(1), "226981");
    EXPECT_EQ(f["vts_vs_ggrid"].at(1), "0");
}

// An isotropic Lorentzian strain X gives 1e4 pi^2 X / 1440 along every direction; the title of
// its diagram.
TEST_F(Directional_Files, IsotropicStrainEverywhere) {
    const double X = 0.08;
    Set(phase_slot::X, static_cast<float>(X));
    int phase = 1, pattern = 1;
    Write_STR_File(phase, pattern);
    const auto lines = Direction_Lines("job_strain_1.str");
    ASSERT_EQ(static_cast<int>(lines.size()), Directions);
    // For X = 0.08 this is 1e4 * pi^2 * 0.08 / 1440, about 5.483.
    const double strain = 1.0e4 * Pi * Pi * X / 1440.0;
    for (const auto& d : lines) ASSERT_NEAR(d.value, strain, 1.0e-4);
    const Bin_File b = Read_Bin("job_strain_1.bin");
    EXPECT_EQ(b.title, quarnel::Padded(" Micro-Strain Diagram", 80));
    EXPECT_TRUE(fs::exists("job_strain_1.vts"));
    EXPECT_TRUE(fs::exists("job_strain_1.ggrid"));
}

// The standard deviations along a direction agree with a finite-difference propagation of the
// refined parameters' deviations through the same size and strain functions.
TEST_F(Directional_Files, DeviationsAgreeWithFiniteDifferences) {
    Phase_Flags.Size_Model(1) = 30;  // the quadratic form of six coefficients
    const float size_par[6] = {0.02f, 0.03f, 0.015f, 0.004f, -0.003f, 0.002f};
    for (int k = 0; k < 6; ++k) Set(phase_slot::LorSiz + k, size_par[k]);
    Set(phase_slot::Y, 0.01f);
    Set(phase_slot::GauSiz, 0.0009f);
    // Parameter numbers are handed out consecutively over both models: 1 to 8 for the size slots,
    // 9 to 11 for the quartic form, then 12 for X, 13 for LorStr and 14 for U.
    int number = 0;
    for (int k = 0; k < 6; ++k) Refine(phase_slot::LorSiz + k, ++number, 0.001f);
    Refine(phase_slot::Y, ++number, 0.0008f);
    Refine(phase_slot::GauSiz, ++number, 0.00005f);
    Phase_Flags.Str(1) = 1;  // the quartic form of fifteen coefficients
    Phase_Flags.Strain_Model(1) = 1;
    // The first three coefficients are 0.5, 0.6 and 0.7, the other twelve 0.05. Just the first
    // three are refined below, so the rest affect the strain but not its deviation.
    for (int k = 0; k < 15; ++k) Set(phase_slot::Str1 + k, k < 3 ? 0.5f + 0.1f * k : 0.05f);
    for (int k = 0; k < 3; ++k) Refine(phase_slot::Str1 + k, ++number, 0.04f);
    Set(phase_slot::X, 0.03f);
    Refine(phase_slot::X, ++number, 0.003f);
    Set(phase_slot::LorStr, 0.4f);
    Refine(phase_slot::LorStr, ++number, 0.05f);
    Set(phase_slot::U, 0.002f);
    Refine(phase_slot::U, ++number, 0.0003f);

    int phase = 1, pattern = 1;
    Write_SIZ_File(phase, pattern);
    Write_STR_File(phase, pattern);
    const auto sizes = Direction_Lines("job_size_1.siz");
    const auto strains = Direction_Lines("job_strain_1.str");
    ASSERT_EQ(static_cast<int>(sizes.size()), Directions);
    ASSERT_EQ(static_cast<int>(strains.size()), Directions);

    // Reads the slot at the moment of the call, so the functions below see the shifted values
    // while propagated steps a parameter.
    auto value = [&](int slot) { return Phase_Pattern_Params.Phase_Param_Values(1, slot, 1); };
    quarnel::Mat3 G{};
    // Reciprocal metric of the cell from SetUp, 1/a^2 twice and 1/c^2; the braces above leave the
    // off-diagonal terms at zero, as the right angles require.
    G(1, 1) = G(2, 2) = 1.0f / 16.0f;
    G(3, 3) = 1.0f / 36.0f;
    // Turns a width in degrees into a size. With eta = 1 the size becomes 1 / (pi * H * g) = 360
    // lambda / (pi^2 H), the closed form of the isotropic test.
    const double g = Pi / 360.0 / Lambda;
    // Half the peak height of a pseudo-Voigt of unit area and unit width: 1/pi = 0.318 for a pure
    // Lorentzian and about 0.470 for a pure Gaussian.
    auto weight = [](double eta) { return eta / Pi + (1.0 - eta) / std::sqrt(Pi / std::log(2.0)); };
    auto size_of = [&](const quarnel::Vec3& h) {
        const float F = Calc_Size_Broadening(1, 1, 1, h, 1, 1.0f, G);
        float H = 0, eta = 0;
        // GauSiz holds a squared width, so its root goes in: 0.0009 gives 0.03. The Lorentzian
        // part is the directional term plus the isotropic Y.
        Calc_TCH_Width_Eta(std::sqrt(value(phase_slot::GauSiz)), F + value(phase_slot::Y), H, eta);
        return weight(eta) / (H * g);
    };
    auto strain_of = [&](const quarnel::Vec3& h) {
        const double D2 = STRAIN(1, 1, h, 1, 1.0f, G);
        const double z = value(phase_slot::LorStr);
        const double HL = std::sqrt(std::fabs(D2)) * z + value(phase_slot::X);
        // The share z of the directional strain goes to the Lorentzian width and 1 - z to the
        // Gaussian one. With z = 0.4 these are 0.4 and 0.6 times the root of D2; U is added as a
        // squared width.
        const double HG = std::sqrt(std::fabs(D2 * (1 - z) * (1 - z) + value(phase_slot::U)));
        float H = 0, eta = 0;
        Calc_TCH_Width_Eta(static_cast<float>(HG), static_cast<float>(HL), H, eta);
        // With eta = 1 the factor is 21.816616 * pi = 68.54, which equals 1e4 pi^2 / 1440 in the
        // isotropic strain test.
        return H * 21.816616 / weight(eta);
    };
    // sqrt(sum over the refined slots of (df/dslot sigma)^2), central differences of a step of
    // sigma / 2.
    auto propagated = [&](auto&& f, const quarnel::Vec3& h) {
        double var = 0;
        for (int s = 1; s <= 100; ++s) {
            const int k = Phase_Pattern_Params.Phase_Param_Numbers(1, s, 1);
            if (k <= 0) continue;
            const float sigma = Parameter_Arrays.SVALX(k), v0 = value(s);
            Set(s, v0 + 0.5f * sigma);
            const double up = f(h);
            Set(s, v0 - 0.5f * sigma);
            const double down = f(h);
            // The slot must be back at its own value before the next one is stepped, or the shifts
            // would add up and spoil later evaluations.
            Set(s, v0);
            // The two points lie one full sigma apart, so their difference already is the
            // derivative times sigma and needs no division. Summing plain squares treats the
            // parameters as uncorrelated.
            var += (up - down) * (up - down);
        }
        return std::sqrt(var);
    };
    int checked = 0;
    // Rows spread over the table. Row 5000 is 13 * 361 + 307, so theta 13 and phi 307; row 32000
    // is 88 * 361 + 232, so theta 88 and phi 232.
    for (const int at : {0, 5000, 9137, 17000, 23456, 32000}) {
        const auto& d = sizes[at];
        // The reflection indices are rebuilt from the printed direction cosines and the cell
        // edges, so the comparison uses the direction the file states.
        const quarnel::Vec3 h{{static_cast<float>(4.0 * d.u1), static_cast<float>(4.0 * d.u2),
                               static_cast<float>(6.0 * d.u3)}};
        SCOPED_TRACE(testing::Message() << "theta " << d.theta << " phi " << d.phi);
        EXPECT_NEAR(d.value, size_of(h), 1.0e-3 * d.value);
        // Deviations get 5 percent where values get 0.1 percent, because a finite step only
        // approximates the derivative.
        EXPECT_NEAR(d.sigma, propagated(size_of, h), 0.05 * d.sigma);
        const auto& e = strains[at];
        EXPECT_NEAR(e.value, strain_of(h), 1.0e-3 * e.value);
        EXPECT_NEAR(e.sigma, propagated(strain_of, h), 0.05 * e.sigma);
        // The tolerances above scale with the printed deviation, so two zeros would agree. These
        // checks make sure that a deviation was really propagated.
        EXPECT_GT(d.sigma, 0.0);
        EXPECT_GT(e.sigma, 0.0);
        ++checked;
    }
    EXPECT_EQ(checked, 6);
    // The parameter lines name the refined parameters.
    const std::string siz = console_test::Read_File("job_size_1.siz");
    // Refine builds the name from the slot number, so this line also shows that the first size
    // coefficient sits in slot 51.
    EXPECT_NE(siz.find("             P( 1)  :     0.020000   +/-    0.001000    Par_51"),
              std::string::npos);
    // A parameter that is not refined has a zero deviation and 24 blanks where a name would stand.
    EXPECT_NE(
        siz.find("             P( 7)  :     0.000000   +/-    0.000000" + std::string(24, ' ')),
        std::string::npos);
}

// A size function that goes negative takes the last non-negative value met, 10 before any; a
// table whose largest value is not positive is left as it is and its solid holds 20 at the
// centre alone.
TEST_F(Directional_Files, NegativeSizeFunctionAndEmptyTable) {
    Phase_Flags.Size_Model(1) = 30;
    // The third coefficient belongs to the c direction, where the table begins. No non-negative
    // value has been met by then, so the fallback of 10 applies from the first row.
    Set(phase_slot::LorSiz + 2, -0.02f);  // negative along c, zero in the ab plane
    int phase = 1, pattern = 1;
    Write_SIZ_File(phase, pattern);
    const auto lines = Direction_Lines("job_size_1.siz");
    ASSERT_EQ(static_cast<int>(lines.size()), Directions);
    // A width of 10 gives 360 * 1.54056 / (pi^2 * 10), about 5.62.
    const double fallback = 360.0 * Lambda / (Pi * Pi * 10.0);
    // At theta 0 every azimuth describes the same direction, so the first 361 rows must agree.
    for (int j = 0; j < 361; ++j) EXPECT_NEAR(lines[j].value, fallback, 1.0e-3);  // theta 0

    Write_STR_File(phase, pattern);  // no strain at all
    for (const auto& d : Direction_Lines("job_strain_1.str")) ASSERT_EQ(d.value, 0.0);
    const Bin_File b = Read_Bin("job_strain_1.bin");
    ASSERT_EQ(b.values.size(), 61u * 61u * 61u);
    int solid = 0;
    for (float v : b.values) solid += v == 20.0f;
    EXPECT_EQ(solid, 1);
    // Index 30 is the middle of 61 points on each axis: (30 * 61 + 30) * 61 + 30 = 113490, halfway
    // through the 226981 values.
    EXPECT_EQ(b.values[(30 * 61 + 30) * 61 + 30], 20.0f);
}

// File names of phases 3 and 12, with the .mic name of the run-file layer.
TEST_F(Directional_Files, FileNamesOfPhases) {
    struct Case {
        int phase, pattern;
        bool suffix;
        const char *size, *strain, *mic;
    };
    const Case cases[] = {{3, 1, false, "job_size_3", "job_strain_3", "job3.mic"},
                          {12, 1, false, "job_size_12", "job_strain_12", "job12.mic"},
                          {3, 2, true, "job_size_3", "job_strain_3", "job3_2.mic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mic);
        // With the suffix on, the pattern number enters the .mic name, as in job3_2.mic, while the
        // directional base names stay the same.
        File_Suffix_Mode = c.suffix;
        EXPECT_EQ(Directional_Base_Name("size", c.phase), c.size);
        EXPECT_EQ(Directional_Base_Name("strain", c.phase), c.strain);
        // The error flag is global and is cleared for each case, so an earlier failure is not
        // charged to the next name.
        Engine_Error = false;
        Open_Run_File(24, c.pattern, c.phase);
        EXPECT_FALSE(Engine_Error);
        rt::Close_Unit(29);
        EXPECT_TRUE(fs::exists(c.mic));
    }
    // The naming mode and any suffix left by the last case are reset before the phase 3 files are
    // written and looked up.
    File_Suffix_Mode = false;
    File_Suffix.clear();
    Phase_Flags.Nph = 3;
    // SetUp prepared phase 1 alone, so phase 3 borrows its cell and its first 60 parameter slots
    // before it gets a size of its own through Y.
    Phase_Flags.Phase_Cell(3) = Phase_Flags.Phase_Cell(1);
    for (int s = 1; s <= 60; ++s)
        Phase_Pattern_Params.Phase_Param_Values(3, s, 1) =
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1);
    Phase_Pattern_Params.Phase_Param_Values(3, phase_slot::Y, 1) = 0.05f;
    int phase = 3, pattern = 1;
    Write_SIZ_File(phase, pattern);
    for (const char* ext : {".siz", ".bin", ".vts", ".ggrid"})
        EXPECT_TRUE(fs::exists(std::string("job_size_3") + ext)) << ext;
}

// A directory that cannot be written: messages name the files, nothing else is touched.
TEST_F(Directional_Files, UnwritableDirectoryIsReported) {
    // The directory missing is never created, so no file under it can be opened.
    Run_File_Names(0) = "missing/job";
    Set(phase_slot::Y, 0.05f);
    int phase = 1, pattern = 1;
    Write_SIZ_File(phase, pattern);
    quarnel::Array<float, 2> table(Direction_Polar, Direction_Azimuth);
    // The diagram writer is called directly, so its three messages are tested whether or not
    // Write_SIZ_File goes on after its own file fails.
    Write_Microstructure_Diagrams(1, table, "missing/job_size_1", "size");
    // The message unit stays open until TearDown, so its buffer must be flushed before the file is
    // read by name.
    rt::Flush_Unit(Message_Test_Unit);
    const std::string messages = console_test::Read_File("messages.txt");
    EXPECT_NE(messages.find("missing/job_size_1.siz"), std::string::npos) << messages;
    EXPECT_NE(messages.find("missing/job_size_1.bin"), std::string::npos) << messages;
    EXPECT_NE(messages.find("missing/job_size_1.vts"), std::string::npos) << messages;
    EXPECT_NE(messages.find("missing/job_size_1.ggrid"), std::string::npos) << messages;
}

}  // namespace
