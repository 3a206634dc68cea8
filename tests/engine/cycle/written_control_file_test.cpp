// The control file a refinement writes is the point the refinement ended at: calculated once
// more (every cycle count 0), it gives the Chi2 that the run reported, to 0.05 %. Every example
// job, and a synchrotron pattern whose peak widths and shifts are of the order of 1e-5 (W and
// SyCos, whose fields of six and five decimals would cut them to 0.000022 and 0.00002).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "round_trip_job.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using cycle_test::F;

// The control-file text with the cycle count of its "!NCY" record set to 0: the run calculates
// the file's point once and ends there.
std::string Without_Cycles(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    bool next = false, found = false;
    while (std::getline(in, line)) {
        if (next && !line.empty() && line[0] != '!') {
            const std::size_t first = line.find_first_not_of(' ');
            const std::size_t end = line.find(' ', first);
            line.replace(first, end - first, std::string(end - first - 1, ' ') + "0");
            next = false;
            found = true;
        }
        if (line.rfind("!NCY", 0) == 0) next = true;
        out += line + "\n";
    }
    EXPECT_TRUE(found) << "no cycle record";
    return out;
}

// The control file that the run of <code>.zid wrote (<code>.new, or the control file itself)
// put in place of <code>.zid with no cycles.
void Written_File_Without_Cycles(const std::string& code) {
    const std::string written = fs::exists(code + ".new") ? code + ".new" : code + ".zid";
    const std::string text = console_test::Read_File(written);
    fs::remove(code + ".new");
    console_test::Write_File(code + ".zid", Without_Cycles(text));
}

// The job of control file <code>.zid in the current folder refined, then the control file it
// wrote calculated at its point: the two Chi2.
std::pair<float, float> Refined_And_Calculated_Again(const std::string& code) {
    std::pair<float, float> chi2{0.0f, 0.0f};
    EXPECT_EQ(job_test::Run_Code_Stop(code), "");
    chi2.first = Run_Controls.Global_Chi2;
    Written_File_Without_Cycles(code);
    EXPECT_EQ(job_test::Run_Code_Stop(code), "");
    chi2.second = Run_Controls.Global_Chi2;
    return chi2;
}

TEST(Written_Control_File, EveryExampleCalculatesTheChiSquareItsRefinementReported) {
    int jobs = 0;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR))
        if (entry.is_directory()) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        std::vector<fs::path> controls;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".zid") controls.push_back(entry.path());
        std::sort(controls.begin(), controls.end());
        for (const fs::path& control : controls) {
            SCOPED_TRACE(control.string());
            console_test::Console_Capture console;
            console_test::Scratch_Directory scratch;
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file()) fs::copy_file(entry.path(), entry.path().filename());
            const auto [reported, again] = Refined_And_Calculated_Again(control.stem().string());
            ASSERT_GT(reported, 0.0f);
            EXPECT_NEAR(again, reported, 5.0e-4f * reported);
            ++jobs;
        }
    }
    // Every folder of control files is an example job: none is passed over.
    EXPECT_GE(jobs, 10);
}

// ---------------------------------------------------------------------------------------------
// A synchrotron pattern of NaCl: 0.41 A, peaks of some 0.005 degrees (W 2.16e-5, U = V = 0), a
// displacement of 1.7e-5 degrees, 20001 points in steps of 0.001 degrees, peaks of up to some
// 7e6 counts. The refined W stands some 20 of its deviations from the 0.000022 of its field's
// six decimals, which would raise the Chi2 of the written file by some 0.5 %.

struct Synchrotron_Model {
    double scale, w, sycos, cell, background, b_na, b_cl;
};

constexpr Synchrotron_Model Synchrotron_Truth = {0.01, 2.16e-5, 1.7e-5, 5.6402, 200.0, 0.64, 0.81};

// Job 2 simulates from the model, job 0 refines the scale, W, SyCos, the cell, the background
// level and the two Biso against nacl.dat; Zid 2 writes the refined file as <code>.new.
std::string Synchrotron_Job(int job, const Synchrotron_Model& m) {
    const bool refine = job == 0;
    const auto code = [refine](int number) {
        return F(refine ? 10.0 * number + 1.0 : 0.0, "%9.2f");
    };
    std::string s = "Sodium chloride, synchrotron X-rays of 0.41 A\n";
    s += "NPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   1   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "   " + std::to_string(job) + "   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\nnacl.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   2   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
         "   0   0   0   0   0   0   0  10   0   0   0\n";
    s += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  "
         "2nd-muR\n";
    s += " 0.413000 0.413000  0.00000   14.000  8.0000  0.0000  0.0000    2.00    0.0000  0.0000\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  30  0.01  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    s += "     4.0000     0.0010    24.0000   0.000   0.000\n!\n";
    s += std::string("  ") + (refine ? "7" : "0") + "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += "  0.0000    0.00" + F(m.sycos, "%13.9f") + code(2) +
         "  0.0000    0.00 0.000000    0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += F(m.background) + "   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    s += code(5) + "     0.00     0.00     0.00     0.00     0.00\n";
    s += cycle_test::One_Phase_Head("NaCl", 2);
    s += "F m -3 m                 <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    s += "Na     NA      0.00000  0.00000  0.00000" + F(m.b_na) + "   0.0208333   0   0   0    0\n";
    s += "                  0.00     0.00     0.00" + code(6) + "     0.00\n";
    s += "Cl     CL      0.50000  0.50000  0.50000" + F(m.b_cl) + "   0.0208333   0   0   0    0\n";
    s += "                  0.00     0.00     0.00" + code(7) + "     0.00\n";
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(m.scale, "%14.10f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += code(1) + "     0.000     0.000     0.000     0.000     0.000\n";
    s += "!       U         V          W           X          Y        GauSiz   LorSiz "
         "Size-Model\n";
    s += "  0.000000  0.000000" + F(m.w, "%14.10f") +
         "  0.000000  0.000500  0.000000  0.000000    0\n";
    s += "    0.000    0.000" + code(3) + "    0.000    0.000    0.000    0.000\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += F(m.cell, "%12.7f") + F(m.cell, "%12.7f") + F(m.cell, "%12.7f") +
         "  90.000000  90.000000  90.000000\n";
    s += code(4) + code(4) + code(4) + "    0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n    4.000      24.000       1\n";
    return s;
}

// The refined W and SyCos (as the run left them, or as the next run read them).
struct Width_And_Shift {
    float w, sycos;
};
Width_And_Shift Current_Width_And_Shift() {
    return {Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::W, 1),
            Global_Params.Global_Param_Values(global_slot::SyCos, 1)};
}

TEST(Written_Control_File, SynchrotronWidthsAndShiftsOfOrder1e5CalculateTheReportedChiSquare) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("nacl.dat", "");
    console_test::Write_File("sim.zid", Synchrotron_Job(2, Synchrotron_Truth));
    ASSERT_EQ(job_test::Run_Code_Stop("sim"), "");
    const auto points = cycle_test::Pattern_Points();
    ASSERT_EQ(points.size(), 20001u);
    const double largest = cycle_test::Largest_Count(points);
    ASSERT_GT(largest, 2.0e4);
    ASSERT_LT(largest, 1.5e7);
    cycle_test::Write_XY_Data("nacl.dat", "NaCl, synchrotron, simulated",
                              cycle_test::With_Poisson_Noise(points, 20270103), points);

    Synchrotron_Model start = Synchrotron_Truth;
    start.scale *= 1.02;
    start.w *= 1.05;
    start.sycos = 0.0;
    start.cell *= 1.00001;
    start.background *= 0.97;
    console_test::Write_File("fit.zid", Synchrotron_Job(0, start));
    ASSERT_EQ(job_test::Run_Code_Stop("fit"), "");
    const float reported = Run_Controls.Global_Chi2;
    const Width_And_Shift refined = Current_Width_And_Shift();
    // Parameters 3 (W) and 2 (SyCos), from their true values by the noise alone; W's field's
    // decimals would cut it by more than its deviation.
    const float w_sigma = Parameter_Arrays.SVALX(3), sycos_sigma = Parameter_Arrays.SVALX(2);
    ASSERT_GT(w_sigma, 0.0f);
    ASSERT_GT(sycos_sigma, 0.0f);
    EXPECT_NEAR(refined.w, Synchrotron_Truth.w, 3.0f * w_sigma);
    EXPECT_NEAR(refined.sycos, Synchrotron_Truth.sycos, 3.0f * sycos_sigma);
    EXPECT_GT(std::fabs(refined.w - 2.2e-5f), w_sigma);
    // The written file, read and calculated once: W and SyCos as it gives them.
    Written_File_Without_Cycles("fit");
    ASSERT_EQ(job_test::Run_Code_Stop("fit"), "");
    const Width_And_Shift read = Current_Width_And_Shift();
    EXPECT_NEAR(read.w, refined.w, w_sigma / 20.0f);
    EXPECT_NEAR(read.sycos, refined.sycos, sycos_sigma / 20.0f);
    EXPECT_NEAR(Run_Controls.Global_Chi2, reported, 5.0e-4f * reported);
}

}  // namespace
