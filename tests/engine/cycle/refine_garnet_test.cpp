// The garnet example refined end to end through the run sequence: control file, set-up, cycles
// to convergence and the end-of-run output, in a scratch copy of the example job. The bar is the
// published refinement of the same data (Rwp 5.18 % with 20 parameters) and its refined model.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/run_cycles.h"
#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

TEST(Refine_Garnet, ExampleConvergesBelowThePublishedRwp) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
    fs::copy_file(job / "garnet.zid", "garnet.zid");
    fs::copy_file(job / "garnet.raw", "garnet.raw");
    const std::string shipped = console_test::Read_File("garnet.zid");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));

    const auto& f = Pattern_Reliability[1];
    EXPECT_LE(f.All.Rwp, 5.18f);
    EXPECT_LT(Pattern_Block.Pattern_Chi2(1), 3.79f);  // the published reduced chi-square
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    // The refined model: Fe on the octahedral site 0.577(9) and on the tetrahedral 0.299(7),
    // O at (-0.02942, 0.05390, 0.15059)(6-7), a = 12.1817(2) A.
    const auto& x = Atom_Arrays.xl;
    EXPECT_NEAR(x(2, 5) / (16.0f / 96.0f), 0.577f, 0.03f);
    EXPECT_NEAR(x(5, 5) / (24.0f / 96.0f), 0.299f, 0.03f);
    EXPECT_NEAR(x(6, 1), -0.02942f, 3.0e-4f);
    EXPECT_NEAR(x(6, 2), 0.05390f, 3.0e-4f);
    EXPECT_NEAR(x(6, 3), 0.15059f, 3.0e-4f);
    EXPECT_NEAR(Pattern_Block.Saved_Cell(1, 1, 1), 12.1817f, 0.005f);
    // The control file was rewritten with the refined values; the shipped one is the backup.
    EXPECT_NE(console_test::Read_File("garnet.zid"), shipped);
    EXPECT_EQ(console_test::Read_File("garnet.bak"), shipped);
}

}  // namespace

namespace {

// A refined parameter that no calculation reaches (a strain parameter without a strain model) is
// held in every cycle with a warning naming it: the run refines the others as without it and
// ends normally, the control file rewritten with its backup beside it; its shifts pass their
// test, but with a parameter whose derivative is missing no convergence is claimed, and the end
// names the parameter.
TEST(Refine_Garnet, ParameterThatNothingReachesIsHeldAndTheRunEndsNormally) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
    std::string text = console_test::Read_File(job / "garnet.zid");
    const std::string counts = "      23    !Number of refined parameters";
    const std::string scale_codes = "   101.00000     0.000     0.000     0.000";
    ASSERT_NE(text.find(counts), std::string::npos);
    ASSERT_NE(text.find(scale_codes), std::string::npos);
    text.replace(text.find(counts), counts.size(), "      24    !Number of refined parameters");
    text.replace(text.find(scale_codes), scale_codes.size(),
                 "   101.00000     0.000     0.000   241.000");
    console_test::Write_File("garnet.zid", text);
    fs::copy_file(job / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    // As if a job of two patterns had run before in the same process: this job's files carry no
    // pattern suffix all the same.
    File_Suffix_Mode = true;
    File_Suffix = "_1";
    ASSERT_NO_THROW(Run_Job(0));
    EXPECT_TRUE(fs::exists("garnet.out"));
    EXPECT_TRUE(fs::exists("garnet.prf"));
    EXPECT_FALSE(fs::exists("garnet_1.prf"));
    const std::string shown = console.text();
    EXPECT_NE(shown.find(" WARNING: no derivative of Strain1_ph1_pat1, held in this cycle"),
              std::string::npos);
    EXPECT_EQ(shown.find("Convergence reached"), std::string::npos);
    EXPECT_NE(shown.find(" No convergence: the shifts pass their test, but Strain1_ph1_pat1 has no "
                         "derivative at the best point (held)"),
              std::string::npos);
    EXPECT_LE(Pattern_Reliability[1].All.Rwp, 5.18f);  // as the example without it
    EXPECT_EQ(Parameter_Arrays.SVALX(24), 0.0f);
    EXPECT_EQ(console_test::Read_File("garnet.bak"), text);
}

// The words of the line of `text` that begins with `head`.
std::vector<std::string> Words_Of_Line(const std::string& text, const std::string& head) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        return words;
    }
    return {};
}

// With one linear restraint, B(16a) - B(24d) = 0 +- 0.01, the cycles (every point accepted, the
// restraint weighing in the sum) converge, and every figure of the end of the run belongs to the
// point it writes: the restraint's value in the rewritten control file and in the final report is
// the difference of the Biso the control file writes for the two sites, not the value at the
// point before the last shift.
TEST(Refine_Garnet, ALinearRestraintIsReportedAtThePointTheRunWrites) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
    std::string text = console_test::Read_File(job / "garnet.zid");
    const std::string controls = "!Mat Zid NLI Rpa Sym Sho\n   0   1   0";
    const std::string plot = "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot";
    ASSERT_NE(text.find(controls), std::string::npos);
    ASSERT_NE(text.find(plot), std::string::npos);
    text.replace(text.find(controls), controls.size(), "!Mat Zid NLI Rpa Sym Sho\n   0   1   1");
    text.replace(text.find(plot), 0,
                 "!  Set of  1 linear restraints:\n"
                 "!  Identifier, number of coeff., value, sigma / List of coeff & Parameters\n"
                 "Bdiff      2        0.000000        0.010000\n"
                 "  1.0000 17  -1.0000 19\n");
    console_test::Write_File("garnet.zid", text);
    fs::copy_file(job / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    const std::string written = console_test::Read_File("garnet.zid");
    // The Biso of the sites as written (the fifth number of their atom lines) and the value the
    // restraint line gives after its arrow.
    const std::vector<std::string> fe2 = Words_Of_Line(written, "Fe2 "),
                                   al4 = Words_Of_Line(written, "Al4 "),
                                   restraint = Words_Of_Line(written, "Bdiff ");
    ASSERT_GE(fe2.size(), 6u);
    ASSERT_GE(al4.size(), 6u);
    ASSERT_FALSE(restraint.empty());
    const double difference = std::stod(fe2[5]) - std::stod(al4[5]);
    const double reported = std::stod(restraint.back());
    // The Biso are written with four decimals.
    EXPECT_NEAR(reported, difference, 1.0e-4);
    // The report's value is the one the point gives from its own values.
    const auto& x = Atom_Arrays.xl;
    EXPECT_NEAR(Run_Controls.Linear_Restraints(1).Calculated, x(2, 4) - x(4, 4), 1.0e-6);
}

// A model whose calculation is no number (the scale at 3e38, where the calculated counts overflow
// single precision) ends the run at its first cycle as abnormal, saying so, with the control file
// as it was: never a normal end with infinite R-factors. And one whose counts are finite but whose
// sum of squares overflows (the scale at 1e20) ends so too.
float Huge_Scale = 0.0f;
void Set_Huge_Scale() {
    Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Scale, 1) = Huge_Scale;
}

TEST(Refine_Garnet, ACalculationThatIsNoNumberEndsTheRunAsAbnormal) {
    for (const float scale : {3.0e38f, 1.0e20f}) {
        SCOPED_TRACE(scale);
        console_test::Console_Capture console;
        console_test::Scratch_Directory scratch;
        const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
        fs::copy_file(job / "garnet.zid", "garnet.zid");
        fs::copy_file(job / "garnet.raw", "garnet.raw");
        const std::string shipped = console_test::Read_File("garnet.zid");
        Run_File_Names(0) = "garnet";
        Engine_Error = false;
        Huge_Scale = scale;
        Before_First_Cycle = Set_Huge_Scale;
        std::string stop;
        try {
            Run_Job(0);
        } catch (const Run_Stop& s) {
            stop = s.what();
        }
        Before_First_Cycle = nullptr;
        EXPECT_NE(stop, "");
        // Said as a calculation that is no number, or, where derivatives are no numbers either,
        // as the singular matrix of the first such parameter.
        const std::string shown = console.text();
        EXPECT_TRUE(shown.find("The calculated pattern is not finite at cycle no.:       1") !=
                        std::string::npos ||
                    shown.find("==> Singular matrix!!, problem with") != std::string::npos)
            << shown.substr(shown.size() > 2000 ? shown.size() - 2000 : 0);
        EXPECT_EQ(shown.find("Convergence reached"), std::string::npos);
        EXPECT_EQ(shown.find("Normal end"), std::string::npos);
        EXPECT_EQ(console_test::Read_File("garnet.zid"), shipped);
    }
}

}  // namespace
