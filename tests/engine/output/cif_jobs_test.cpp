// The CIF set of jobs of several kinds (Rpa -1): a magnetic phase beside its nuclear one with
// excluded regions (the LaMnO3 example), time of flight, three patterns and integrated
// intensities. Every CIF the run writes parses with gemmi and with cctbx's iotbx.cif in strict
// mode, and xylib's pdCIF reader (xyconv) reads the point loop of each powder CIF with as many
// rows as the block says. The tests skip the readers that are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/intensities/integrated_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "output_test_support.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace engine;
using output_test::Words;

// Replaces the first `from` of the text; false when it is missing.
bool Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

using job_test::Run_Code;

std::vector<std::string> Cif_Files() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().extension() == ".cif" || e.path().extension() == ".mcif")
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Every CIF of the folder through the readers; `powder` the powder CIFs expected among them.
void Check_Readers(const std::string& job, std::size_t at_least, std::size_t powder) {
    const auto files = Cif_Files();
    ASSERT_GE(files.size(), at_least) << job;
    if (rt::Start_Process({"/usr/bin/python3", "-c", "import gemmi"},
                          rt::Start_Mode::Hidden_Wait) == 0) {
        std::vector<std::string> argv = {
            "/usr/bin/python3",
            (fs::path(TEST_DATA_DIR) / "cif_report" / "read_cif_files.py").string(), "readers.txt"};
        argv.insert(argv.end(), files.begin(), files.end());
        ASSERT_EQ(rt::Start_Process(argv, rt::Start_Mode::Hidden_Wait), 0) << job;
        std::map<std::string, int> gemmi_ok, iotbx_ok;
        for (const auto& l : console_test::File_Lines("readers.txt")) {
            const auto w = Words(l);
            ASSERT_GE(w.size(), 3u) << l;
            (w[0] == "gemmi" ? gemmi_ok : iotbx_ok)[w[1]] = std::stoi(w[2]);
            EXPECT_EQ(w[2], "1") << job << ": " << l;
        }
        for (const auto& f : files) {
            EXPECT_EQ(gemmi_ok[f], 1) << job << " " << f;
            if (!iotbx_ok.empty()) {
                EXPECT_EQ(iotbx_ok[f], 1) << job << " " << f;
            }
        }
    }
    std::size_t profiles = 0;
    for (const auto& f : files) {
        const std::string text = console_test::Read_File(f);
        const std::size_t at = text.find("_pd_proc_number_of_points");
        if (at == std::string::npos || text.find("_pd_proc_intensity_total") == std::string::npos)
            continue;
        ++profiles;
        if (!fs::exists("/usr/bin/xyconv")) continue;
        const int rows = std::stoi(Words(text.substr(at, 80))[1]);
        ASSERT_EQ(rt::Start_Process({"/usr/bin/xyconv", "-t", "pdcif", f, "xy.txt"},
                                    rt::Start_Mode::Hidden_Wait),
                  0)
            << job << " " << f;
        int read = 0;
        for (const auto& l : console_test::File_Lines("xy.txt"))
            if (!l.empty() && l[0] != '#') ++read;
        EXPECT_EQ(read, rows) << job << " " << f;
    }
    EXPECT_EQ(profiles, powder) << job;
}

TEST(Cif_Jobs, MagneticPhaseBesideItsNuclearOneWithExcludedRegions) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "lamno3.zid");
    ASSERT_TRUE(Replace(zid, "!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0",
                        "!Mat Zid NLI Rpa Sym Sho\n   0   0   0  -1   0   0"));
    console_test::Write_File("lamno3.zid", zid);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas", "LaMnO3_50k.gsas");
    ASSERT_NO_THROW(Run_Code("lamno3"));
    Check_Readers("LaMnO3", 2, 1);
    // The global block and one block a phase; the magnetic phase, given by its operators, has no
    // crystal system to name.
    const std::string cif = console_test::Read_File("lamno3.cif");
    int blocks = 0;
    for (const auto& l : console_test::File_Lines("lamno3.cif")) {
        const auto w = Words(l);
        if (!w.empty() && w[0].rfind("data_", 0) == 0) ++blocks;
    }
    EXPECT_EQ(blocks, 3);
    EXPECT_NE(cif.find("\n_symmetry_cell_setting                ?\n"), std::string::npos);
    // Its operators are those of P n m a, which both blocks and the magnetic CIF name (its
    // symbol line, P m m m, gives only the lattice of its reflections).
    std::size_t named = 0;
    for (std::size_t at = cif.find("\n_symmetry_space_group_name_H-M       'P n m a'\n");
         at != std::string::npos;
         at = cif.find("\n_symmetry_space_group_name_H-M       'P n m a'\n", at + 1))
        ++named;
    EXPECT_EQ(named, 2u);
    EXPECT_EQ(cif.find("unknown"), std::string::npos);
    EXPECT_NE(console_test::Read_File("lamno32.mcif")
                  .find("\n_parent_space_group.name_H-M  \"P n m a\"\n"),
              std::string::npos);

    // The scan runs beyond 6 to 156 degrees, which the job refines: the range items of the
    // powder CIF give every row of its loop its own angle.
    const auto lines = console_test::File_Lines("LaMnO3_50k_prof.cif");
    const auto item = [&](const std::string& name) {
        for (const auto& l : lines) {
            const auto w = Words(l);
            if (w.size() == 2 && w[0] == name) return std::stod(w[1]);
        }
        ADD_FAILURE() << name;
        return 0.0;
    };
    const double x0 = item("_pd_proc_2theta_range_min"), step = item("_pd_proc_2theta_range_inc");
    int n = 0;
    bool rows = false;
    for (const auto& l : lines) {
        const auto w = Words(l);
        if (l == "_pd_proc_intensity_bkg_calc") rows = true;
        if (!rows || w.size() != 5) continue;
        if (w[0].rfind("_pd", 0) == 0) break;
        EXPECT_NEAR(x0 + n * step, std::stod(w[1]), 1.0e-4) << l;
        ++n;
    }
    EXPECT_GT(n, 2900);
    EXPECT_NEAR(item("_pd_proc_2theta_range_max"), x0 + (n - 1) * step, 1.0e-4);
}

// A propagation vector of any size, and a component that fills its field, are written whole and
// apart in every CIF of the set: the powder CIF's reflections of the magnetic phase give each
// index with its component of the vector (an integer away from it), ten values a row (those of
// a vector far from the zone lie beyond the range); the magnetic CIF gives the vector; no CIF
// holds asterisks.
TEST(Cif_Jobs, APropagationVectorOfAnySizeIsWrittenWholeAndApart) {
    const std::array<double, 3> vectors[] = {
        {0.0, -10.5, 0.0}, {0.0, 1.0e5, 0.0}, {-1000.0, 0.5, -999.5}};
    for (const auto& k : vectors) {
        SCOPED_TRACE(std::to_string(k[0]) + " " + std::to_string(k[1]) + " " +
                     std::to_string(k[2]));
        console_test::Console_Capture console;
        console_test::Scratch_Directory scratch;
        std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "lamno3.zid");
        ASSERT_TRUE(Replace(zid, "!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0",
                            "!Mat Zid NLI Rpa Sym Sho\n   0   0   0  -1   0   0"));
        ASSERT_TRUE(Replace(zid, "   1   0   0   1  -1   0   0      0.0000   0   0",
                            "   1   0   0   1  -1   0   0      0.0000   1   0"));
        char vector[160];
        std::snprintf(vector, sizeof vector, "! Propagation vectors\n %.6g %.6g %.6g\n 0 0 0\n",
                      k[0], k[1], k[2]);
        ASSERT_TRUE(Replace(zid, "!  2Th1/TOF1", std::string(vector) + "!  2Th1/TOF1"));
        console_test::Write_File("lamno3.zid", zid);
        fs::copy_file(fs::path(EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas", "LaMnO3_50k.gsas");
        ASSERT_NO_THROW(Run_Code("lamno3"));
        Check_Readers("LaMnO3", 2, 1);
        for (const std::string& f : Cif_Files())
            EXPECT_EQ(console_test::Read_File(f).find("**"), std::string::npos) << f;
        const auto lines = console_test::File_Lines("LaMnO3_50k_prof.cif");
        int magnetic = 0;
        bool rows = false;
        for (const auto& l : lines) {
            if (l.find("_refln_d_spacing") != std::string::npos) {
                rows = true;
                continue;
            }
            const auto w = Words(l);
            if (!rows || w.empty()) continue;
            if (w[0].rfind("_", 0) == 0 || w[0] == "loop_" || w[0][0] == '#') break;
            ASSERT_EQ(w.size(), 10u) << l;
            if (w[4] != "2") continue;
            ++magnetic;
            for (int c = 0; c < 3; ++c) {
                const double index = std::stod(w[static_cast<std::size_t>(c)]);
                EXPECT_NEAR(index - k[static_cast<std::size_t>(c)],
                            std::round(index - k[static_cast<std::size_t>(c)]), 0.006)
                    << l;
            }
        }
        // A vector far from the zone puts the magnetic reflections beyond the range.
        if (std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) < 20.0) {
            EXPECT_GT(magnetic, 0);
        }
        EXPECT_NE(console_test::Read_File("lamno32.mcif").find("Kv_1  '"), std::string::npos);
    }
}

TEST(Cif_Jobs, TimeOfFlightBank) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path dir = fs::path(TEST_DATA_DIR).parent_path() / "cycle" / "tof_nickel";
    std::string zid = console_test::Read_File(dir / "nickel_model.zid");
    ASSERT_TRUE(Replace(zid, "!Mat Zid NLI Rpa Sym Sho\n   0   0   0   0   0   0",
                        "!Mat Zid NLI Rpa Sym Sho\n   0   0   0  -1   0   0"));
    console_test::Write_File("nickel.zid", zid);
    // The model's own profile as the data, 3.5 to 11.5 ms in steps of 8 microseconds.
    const auto write_data = [](const std::vector<double>& y) {
        std::string text = "nickel, time of flight\n!\n!\n!\n!\n!\n";
        for (std::size_t i = 0; i < y.size(); ++i)
            text += rt::Format_Text("(f12.3,2f16.4)", 3500.0 + 8.0 * double(i), y[i],
                                    std::sqrt(std::max(y[i], 1.0))) +
                    "\n";
        console_test::Write_File("nickel.dat", text);
    };
    write_data(std::vector<double>(1001, 1.0e6));
    ASSERT_NO_THROW(Run_Code("nickel"));
    std::vector<double> y;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) y.push_back(Point_Arrays.YC(i, 1));
    ASSERT_EQ(y.size(), 1001u);
    for (const auto& f : Cif_Files()) fs::remove(f);
    write_data(y);
    ASSERT_NO_THROW(Run_Code("nickel"));
    Check_Readers("time of flight", 2, 1);
}

// Three constant-wavelength X-ray patterns of one silicon phase, nothing refined, flat counts.
std::string Three_Pattern_Job() {
    std::string s = "Three patterns of one phase\n!\n";
    s += "NPATT   3     1 1 1  <- Flags for patterns (1:refined, 0: excluded)\n";
    s += "W_PAT   1.0 1.0 1.0\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    for (int p = 0; p < 3; ++p) s += "   0   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\ncw1.xy\ncw2.xy\ncw3.xy\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   0   0  -1   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n";
    for (int p = 0; p < 3; ++p) s += "   0   0   1   0   0   0   1  10   0   0   0\n";
    s += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  "
         "2nd-muR\n";
    for (int p = 0; p < 3; ++p)
        s += " 1.540560 1.544390  0.50000   60.000  8.0000  0.7998  0.3000   40.00    0.0000  "
             "0.0000\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n   1  0.10  1.00  1.00  1.00  1.00\n";
    for (int p = 0; p < 3; ++p)
        s += "!     Thmin       Step       Thmax    PSD    Sent0\n"
             "    10.0000     0.0500   140.0000   0.000   0.000\n";
    s += "!\n       0    !Number of refined parameters\n!\n";
    for (int p = 0; p < 3; ++p)
        s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n"
             "  0.0000    0.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n"
             "!   Background coefficients/codes\n"
             "   50.0      0.0      0.0      0.0      0.0      0.0\n"
             "    0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!-------------------------------------------------------------------------------\n";
    s += "Silicon\n!\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    s += "   1   0   0   0   0   0   0      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the  3 patterns\n 1 1 1\n";
    for (int p = 0; p < 3; ++p)
        s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   7   0   0   0\n"
             "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n"
             "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    s += "F d -3 m                 <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    s += "Si     SI      0.12500  0.12500  0.12500  0.5000   0.04167   0   0   0    0\n";
    s += "                  0.00     0.00     0.00     0.00     0.00\n";
    for (int p = 0; p < 3; ++p)
        s += "!-------> Profile Parameters for Pattern\n"
             "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
             "  1.0000       0.0000   0.0000   0.0000   0.0000   0.0000       0\n"
             "     0.00000     0.000     0.000     0.000     0.000     0.000\n"
             "!       U         V          W           X          Y        GauSiz   LorSiz\n"
             "   0.0100   -0.0100    0.0100    0.0000    0.0100    0.0000    0.0000    0\n"
             "     0.000      0.000     0.000     0.000     0.000     0.000     0.000\n"
             "!     a          b         c        alpha      beta       gamma\n"
             "  5.431000  5.431000  5.431000  90.000000  90.000000  90.000000\n"
             "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n"
             "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n"
             "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
             "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    return s;
}

TEST(Cif_Jobs, ThreePatternsOfOnePhase) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("three.zid", Three_Pattern_Job());
    for (int p = 1; p <= 3; ++p) {
        std::string data = "XYDATA\n! flat counts\n!\n!\n!\n!\n";
        for (int i = 0; i <= 2600; ++i)
            data += rt::Format_Text("(f10.4,2f12.3)", 10.0 + 0.05 * i, 100.0 * p, 10.0) + "\n";
        console_test::Write_File("cw" + std::to_string(p) + ".xy", data);
    }
    // A job of several patterns leaves its files' pattern suffixes on for the jobs after it.
    struct Suffixes_Off {
        ~Suffixes_Off() { File_Suffix_Mode = false; }
    } suffixes_off;
    ASSERT_NO_THROW(Run_Code("three"));
    Check_Readers("three patterns", 4, 3);
}

class Cif_Jobs_Integrated : public integrated_test::Integrated_Job {};

TEST_F(Cif_Jobs_Integrated, SingleCrystalIntensities) {
    integrated_test::Job_Spec job;
    job.npar = 1;
    job.phases[0].scale_code = 11.0f;
    const std::string file = integrated_test::Int_Text(
        "(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
        {"   1   0   0      80.0000       4.0000  1", "   0   1   0      81.0000       4.0000  1",
         "   0   0   1      79.0000       4.0000  1", "   1   1   0      78.0000       4.0000  1",
         "   1   0   1      82.0000       4.0000  1", "   0   1   1      80.5000       4.0000  1"});
    std::string zid = integrated_test::Zid_Text(job);
    ASSERT_TRUE(Replace(zid, "  10   0   0", "  10  -1   0"));
    console_test::Write_File("job.zid", zid);
    console_test::Write_File("job1.hkl", file);
    Run_File_Names(0) = Run_File_Names(1) = "job";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0)) << Listing();
    Check_Readers("integrated intensities", 1, 0);
}

}  // namespace
