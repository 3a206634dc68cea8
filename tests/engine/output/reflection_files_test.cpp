// The Fourier and reflection files of the refined garnet example against cctbx: the structure
// factors of the refined model (the engine's own neutron lengths, so only the sums over atoms and
// symmetry are compared) at the indices of the files, and the SHELX HKLF 3 reader on the file of
// observed amplitudes. The tests skip where cctbx is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_system.h"
#include "output_test_support.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace engine;

using Index = std::tuple<int, int, int>;
using output_test::Words;

std::vector<std::string> Lines_Of(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream s(console_test::Read_File(path));
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

bool Cctbx_Present() {
    return rt::Start_Process({"/usr/bin/python3", "-c", "import cctbx.xray, iotbx.shelx"},
                             rt::Start_Mode::Hidden_Wait) == 0;
}

// The garnet example with the reflection file and Fourier file asked for.
std::string Garnet_Job(int hkl, int fou) {
    std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    const std::string flags = "   0   0   1   0   0   0   1  12   0   0   1";
    const std::size_t at = zid.find(flags);
    if (at == std::string::npos) return {};
    char line[64];
    std::snprintf(line, sizeof line, "   0   0   1   0   0   0   1  12%4d%4d   1", hkl, fou);
    zid.replace(at, flags.size(), line);
    // The files hold the structure factors of the last calculated cycle, before its shifts: a
    // run converged to shifts of a thousandth of their deviations leaves them equal to those of
    // the model it writes.
    const std::string eps = "  50  0.10  1.00";
    const std::size_t e = zid.find(eps);
    if (e == std::string::npos) return {};
    zid.replace(e, eps.size(), "  50  0.001 1.00");
    return zid;
}

class Garnet_Reflection_Files : public ::testing::Test {
  protected:
    void Run(int hkl, int fou) {
        const std::string zid = Garnet_Job(hkl, fou);
        ASSERT_FALSE(zid.empty());
        console_test::Write_File("garnet.zid", zid);
        if (!fs::exists("garnet.raw"))
            fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", "garnet.raw");
        Run_File_Names(0) = "garnet";
        Engine_Error = false;
        ASSERT_NO_THROW(Run_Job(0));
        ASSERT_FALSE(Engine_Error);
    }
    void TearDown() override {
        Run_Controls.Codes_Decoded = false;
        Deallocate_Refinement_Arrays();
    }

    // The refined model of phase 1 as the script reads it, with the indices to compute at.
    void Write_Model(const std::vector<Index>& indices, const std::string& hklf3 = {}) {
        std::ofstream m("model.txt");
        char b[256];
        for (int i = 1; i <= 6; ++i) {
            std::snprintf(b, sizeof b, "%.8f ", Pattern_Block.Phase_Pattern_Cell(1, i, 1));
            m << b;
        }
        m << "\ngroup " << Phase_Flags.Space_Group_Symbol(1) << "\n";
        // Occ = site multiplicity / 96 times the chemical occupancy (the Wyckoff sites of the
        // control file's comments).
        const std::map<std::string, int> site = {{"Y1", 24},  {"Fe2", 16}, {"Al3", 16},
                                                 {"Al4", 24}, {"Fe5", 24}, {"O6", 96}};
        for (int i = 1; i <= Phase_Flags.Nat(1); ++i) {
            const int species = Atom_Arrays.Atom_Species(i, 1);
            const double occ =
                Atom_Arrays.xl(i, atom_slot::Occ) * 96.0 / site.at(Atom_Arrays.Atom_Label(i));
            std::snprintf(b, sizeof b, "%s %.8f %.8f %.8f %.8f %.8f %.8f\n",
                          Atom_Arrays.Atom_Label(i).c_str(), Atom_Arrays.xl(i, atom_slot::X),
                          Atom_Arrays.xl(i, atom_slot::X + 1), Atom_Arrays.xl(i, atom_slot::X + 2),
                          Atom_Arrays.xl(i, atom_slot::Biso), occ,
                          Pattern_Block.Scatt_Value1(species, 1));
            m << b;
        }
        for (const auto& [h, k, l] : indices) m << "index " << h << ' ' << k << ' ' << l << '\n';
        if (!hklf3.empty()) m << "hklf3 " << hklf3 << '\n';
    }

    std::vector<std::vector<std::string>> Reference() {
        const std::string script =
            fs::path(TEST_DATA_DIR) / "reflection_files" / "structure_factors.py";
        EXPECT_EQ(rt::Start_Process({"/usr/bin/python3", script, "model.txt", "reference.txt"},
                                    rt::Start_Mode::Hidden_Wait),
                  0);
        std::vector<std::vector<std::string>> rows;
        for (const auto& l : Lines_Of("reference.txt")) rows.push_back(Words(l));
        return rows;
    }

    console_test::Console_Capture console_;
    console_test::Scratch_Directory scratch_;
};

}  // namespace

namespace {

// Fou 4 (h k l Fobs |Fcalc| phase) and Hkl 2 (h k l mult sin(theta)/lambda 2theta FWHM F2 sf2):
// |Fcalc|, its phase and F2 are cctbx's structure factors of the refined model to 1e-4
// relative, beyond the rounding of the printed digits.
TEST_F(Garnet_Reflection_Files, AmplitudesPhasesAndSquaresAreThoseOfTheRefinedModel) {
    if (!Cctbx_Present()) GTEST_SKIP() << "cctbx is not available";
    Run(2, 4);
    const auto fou = Lines_Of("garnet.fou");
    const auto hkl = Lines_Of("garnet.hkl");
    ASSERT_GT(fou.size(), 80u);
    EXPECT_EQ(fou[0].rfind(" Phase no.:   1 Y3(Fe,Al)5O12 garnet", 0), 0u) << fou[0];
    std::map<Index, std::pair<double, double>> fc;  // |F|, phase
    std::map<Index, double> f2;
    std::vector<Index> indices;
    for (std::size_t i = 1; i < fou.size(); ++i) {
        const auto w = Words(fou[i]);
        ASSERT_EQ(w.size(), 6u) << fou[i];
        const Index x{std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2])};
        fc[x] = {std::stod(w[4]), std::stod(w[5])};
        indices.push_back(x);
    }
    // Two header lines of the phase, the column line, then the records.
    ASSERT_GT(hkl.size(), 4u);
    EXPECT_EQ(hkl[2], "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
    for (std::size_t i = 3; i < hkl.size(); ++i) {
        const auto w = Words(hkl[i]);
        ASSERT_EQ(w.size(), 9u) << hkl[i];
        const Index x{std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2])};
        f2[x] = std::stod(w[7]);
        if (!fc.count(x)) indices.push_back(x);
    }
    EXPECT_EQ(f2.size(), fc.size());
    Write_Model(indices);
    const auto ref = Reference();
    ASSERT_EQ(ref.size(), indices.size());
    int strong = 0;
    for (const auto& w : ref) {
        ASSERT_EQ(w.size(), 5u);
        const Index x{std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2])};
        const double F = std::stod(w[3]), phase = std::stod(w[4]);
        const std::string at = w[0] + " " + w[1] + " " + w[2];
        if (fc.count(x)) {
            EXPECT_NEAR(fc[x].first, F, 1e-4 * F + 0.6e-4) << at;
            if (F > 0.01) {
                ++strong;
                const double turn = std::remainder(fc[x].second - phase, 360.0);
                EXPECT_NEAR(turn, 0.0, 0.01) << at << " phase " << fc[x].second << " " << phase;
            }
        }
        if (f2.count(x)) {
            EXPECT_NEAR(f2[x], F * F, 1e-4 * F * F + 0.6e-3) << at;
        }
    }
    EXPECT_GT(strong, 60);
}

// Fou 2 is a SHELX HKLF 3 file (3i4, 2f8.2: h k l F sigma(F), no other line): cctbx's reader
// takes every record with the values of the file.
TEST_F(Garnet_Reflection_Files, ObservedAmplitudesReadAsShelxHklf3) {
    if (!Cctbx_Present()) GTEST_SKIP() << "cctbx is not available";
    Run(0, 2);
    const auto fou = Lines_Of("garnet.fou");
    ASSERT_GT(fou.size(), 80u);
    Write_Model({}, "garnet.fou");
    const auto ref = Reference();
    ASSERT_EQ(ref.size(), fou.size());
    for (std::size_t i = 0; i < fou.size(); ++i) {
        const std::string& l = fou[i];
        ASSERT_EQ(l.size(), 28u) << l;
        const auto& w = ref[i];
        ASSERT_EQ(w.size(), 6u);
        EXPECT_EQ(w[0], "hklf3");
        EXPECT_EQ(std::stoi(w[1]), std::stoi(l.substr(0, 4))) << l;
        EXPECT_EQ(std::stoi(w[2]), std::stoi(l.substr(4, 4))) << l;
        EXPECT_EQ(std::stoi(w[3]), std::stoi(l.substr(8, 4))) << l;
        EXPECT_NEAR(std::stod(w[4]), std::stod(l.substr(12, 8)), 1e-9) << l;
        EXPECT_NEAR(std::stod(w[5]), std::stod(l.substr(20, 8)), 1e-9) << l;
        // sigma(F) on the scale of F: the shared-out intensity's deviation carried over, not
        // vanishing next to amplitudes of several units (a weak reflection takes a small share).
        if (std::stod(w[4]) > 1.0) {
            EXPECT_GT(std::stod(w[5]), 0.0) << l;
        }
    }
}

}  // namespace
