// The axial divergence of the constant-wavelength peaks, S_L and D_L (the half widths of the
// source and of the detector over the goniometer's radius), and the starts that reach a job's best
// only where the steps keep to what the profile means: the derivatives of S_L and D_L against
// finite differences of the same sum near 0 and at the refined points of the examples that refine
// them; the line-profile standard from S_L = D_L near 0; the LaMnO3 example from cells 0.4 and
// 0.5 % long; a second run from the file a run that did not converge wrote; and a table of starts
// with each example's cell, and LaMnO3's wavelength, 0.3 to 1 % off.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "derivative_check.h"
#include "engine/cycle/run_cycles.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/support/run_endings.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

struct Example {
    const char* folder;
    const char* code;
    const char* data;
};
const Example LaB6 = {"lab6", "lab6", "NIST660CBI.gsas"};
const Example FAp = {"fap", "fap", "FAP.XRA"};
const Example LaMnO3 = {"lamno3", "lamno3", "LaMnO3_50k.gsas"};

// The example's control file and data in the current (scratch) directory, its text edited by
// `edit`.
void Put_Example(const Example& e, const std::function<std::string(std::string)>& edit = {}) {
    const fs::path from = fs::path(EXAMPLES_DIR) / e.folder;
    fs::copy_file(from / e.data, e.data, fs::copy_options::overwrite_existing);
    std::string text = console_test::Read_File(from / (std::string(e.code) + ".zid"));
    if (edit) text = edit(text);
    console_test::Write_File(std::string(e.code) + ".zid", text);
    fs::remove(std::string(e.code) + ".new");
}

// The text with the first `count` numbers of each line after a header that begins with `header`
// multiplied by `factor`, written with six decimals.
std::string Scaled(const std::string& text, const std::string& header, int count, double factor) {
    std::string out;
    bool next = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        if (next) {
            std::string scaled;
            std::size_t p = 0;
            for (int k = 0; k < count; ++k) {
                const std::size_t b = line.find_first_not_of(' ', p);
                const std::size_t e = line.find(' ', b);
                char field[32];
                std::snprintf(field, sizeof field, " %11.6f",
                              std::stod(line.substr(b, e - b)) * factor);
                scaled += field;
                p = e;
            }
            line = scaled + line.substr(p);
        }
        next = line.rfind(header, 0) == 0;
        out += line + (end < text.size() ? "\n" : "");
        at = end + 1;
    }
    return out;
}

// S_L and D_L of every phase of the job, set up before its first cycle, set to `Start_Value`.
float Start_Value = 0.0f;
void Set_Axial_Ratios() {
    auto& pp = Phase_Pattern_Params;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        for (int f = 1; f <= Phase_Flags.Nph; ++f)
            pp.Phase_Param_Values(f, phase_slot::S_L, p) =
                pp.Phase_Param_Values(f, phase_slot::D_L, p) = Start_Value;
}

struct Outcome {
    std::string stop;
    float chi2 = 0.0f;
    // Converged; converged or, where peak widths stand at their floor at the best point, ended
    // there without the claim (engine/support/run_endings.h).
    bool converged = false, settled = false;
    // The smallest S_L or D_L of a phase of code 7 where the run ends.
    float least_ratio = 0.0f;
};

Outcome Run_Here(console_test::Console_Capture& console, const Example& e) {
    const std::size_t shown = console.text().size();
    Outcome r;
    r.stop = job_test::Run_Code_Stop(e.code);
    r.chi2 = Run_Controls.Global_Chi2;
    r.converged = cycle_test::Converged(console.text().substr(shown));
    r.settled = cycle_test::Settled(console.text().substr(shown));
    r.least_ratio = 1.0e30f;
    const auto& pp = Phase_Pattern_Params;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        for (int f = 1; f <= Phase_Flags.Nph; ++f)
            if (Pattern_Block.Phase_Npr(f, p) == 7)
                r.least_ratio =
                    std::min({r.least_ratio, pp.Phase_Param_Values(f, phase_slot::S_L, p),
                              pp.Phase_Param_Values(f, phase_slot::D_L, p)});
    return r;
}

bool Axial_Parameter(const std::string& name) {
    return name.rfind("SL_asym", 0) == 0 || name.rfind("DL_asym", 0) == 0;
}

// The checks of S_L and D_L: the normal vector within 0.01 of its difference on the scale of a
// correlation, the diagonal within 2 %, its column within 0.02 of a correlation.
void Expect_Agreement(const std::string& where,
                      const std::vector<cycle_test::Parameter_Check>& checks) {
    int seen = 0;
    for (const auto& c : checks) {
        if (!Axial_Parameter(c.name)) continue;
        ++seen;
        SCOPED_TRACE(where + ": " + c.name);
        ASSERT_NE(c.sides, 2) << "no difference could be taken";
        EXPECT_NEAR(c.gradient, c.fd_gradient, 0.01);
        EXPECT_NEAR(c.diagonal_ratio, 1.0, 0.02);
        EXPECT_LE(c.column_error, 0.02) << "with parameter " << c.worst_partner;
    }
    EXPECT_GT(seen, 0) << where;
}

std::vector<cycle_test::Parameter_Check> Checks_At_Start;

// Near 0 the profile goes with the square of the ratios, so that a step of a standard deviation
// would take them far below 0: the difference is taken over half the ratio either way.
void Check_Near_Zero() {
    Set_Axial_Ratios();
    std::vector<double> steps(static_cast<std::size_t>(Run_Controls.Num_Refined_Params), 0.0);
    for (int j = 1; j <= Run_Controls.Num_Refined_Params; ++j)
        if (Axial_Parameter(std::string(quarnel::Trimmed(Parameter_Arrays.NAMPAR(j)))))
            steps[static_cast<std::size_t>(j - 1)] = 0.5 * Start_Value;
    Checks_At_Start = cycle_test::Check_Derivatives(1.0, steps);
}

TEST(Axial_Divergence, DerivativesAgreeWithTheSumNearZeroAndAtTheRefinedPoints) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    for (const float start : {1.0e-4f, 1.0e-3f}) {
        Put_Example(LaB6);
        Start_Value = start;
        Checks_At_Start.clear();
        Before_First_Cycle = Check_Near_Zero;
        const Outcome r = Run_Here(console, LaB6);
        Before_First_Cycle = nullptr;
        ASSERT_EQ(r.stop, "");
        Expect_Agreement("lab6 from " + std::to_string(start), Checks_At_Start);
    }
    for (const Example& e : {LaB6, FAp, LaMnO3}) {
        Put_Example(e);
        const Outcome r = Run_Here(console, e);
        ASSERT_EQ(r.stop, "") << e.code;
        ASSERT_TRUE(r.converged) << e.code;
        Expect_Agreement(std::string(e.code) + " where it ends", cycle_test::Check_Derivatives());
    }
}

// The control file's text with every phase's S_L and D_L written as `value`.
std::string With_Ratios(const std::string& text, float value) {
    std::string out;
    bool next = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        if (next) {
            char fields[32];
            std::snprintf(fields, sizeof fields, " %8.5f %8.5f", value, value);
            line = line.substr(0, line.size() - 18) + fields;
        }
        next = line.rfind("!  Pref1 ", 0) == 0;
        out += line + (end < text.size() ? "\n" : "");
        at = end + 1;
    }
    return out;
}

// Starts at the edge of the axial-divergence model, each against the job's shipped start: the
// line-profile standard from S_L = D_L near 0 (shipped, they start at 0.015 and end at 0.032; the
// equations of a start at 1e-5 foretell a ratio of some 9, where its peaks would be smeared over
// degrees), and LaMnO3 from every cell length 0.4 and 0.5 % long (its one S_L = D_L was driven
// to -0.065, where the sum fell as the ratio rose while the steps pushed it down). And starts
// that control files write where the ratios have no meaning or no derivative, which the run
// brings into their range first: S_L = D_L below 0 or exactly 0 in the line-profile standard,
// the fluoroapatite and LaMnO3, and the control file an earlier build wrote for LaMnO3 from its
// cells 0.4 % long, with S_L = D_L = -0.065. Each start converges at the chi-square of the
// shipped start, S_L and D_L not below 0.
TEST(Axial_Divergence, StartsAtTheEdgeOfTheModelReachTheShippedStartsFit) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    struct Case {
        const Example* job;
        float ratios;                   // S_L = D_L at the start (0: as shipped)
        double cell_factor;             // of every cell length
        bool in_file = false;           // the ratios written into the control file, 0 too
        const char* fixture = nullptr;  // a control file of the tests' own in place of the job's
    };
    const Case cases[] = {
        {&LaB6, 1.0e-5f, 1.0},        {&LaB6, 1.0e-4f, 1.0},
        {&LaB6, 1.0e-3f, 1.0},        {&LaMnO3, 0.0f, 1.004},
        {&LaMnO3, 0.0f, 1.005},       {&LaB6, -0.04f, 1.0, true},
        {&LaB6, -0.01f, 1.0, true},   {&LaB6, 0.0f, 1.0, true},
        {&FAp, -0.0147f, 1.0, true},  {&FAp, -0.01f, 1.0, true},
        {&LaMnO3, -0.03f, 1.0, true}, {&LaMnO3, 0.0f, 1.0, false, "lamno3_axial_below"},
    };
    const Example* shipped_job = nullptr;
    Outcome shipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.job->code) + " from " + std::to_string(c.ratios) + ", cell x " +
                     std::to_string(c.cell_factor));
        if (shipped_job != c.job) {
            Put_Example(*c.job);
            shipped = Run_Here(console, *c.job);
            ASSERT_EQ(shipped.stop, "");
            ASSERT_TRUE(shipped.converged);
            shipped_job = c.job;
        }
        Put_Example(*c.job, [&](const std::string& t) {
            if (c.fixture)
                return console_test::Read_File(fs::path(TEST_DATA_DIR) / c.fixture /
                                               (std::string(c.job->code) + ".zid"));
            const std::string scaled = Scaled(t, "!     a ", 3, c.cell_factor);
            return c.in_file ? With_Ratios(scaled, c.ratios) : scaled;
        });
        Start_Value = c.ratios;
        Before_First_Cycle = c.ratios > 0.0f && !c.in_file ? Set_Axial_Ratios : nullptr;
        const Outcome r = Run_Here(console, *c.job);
        Before_First_Cycle = nullptr;
        EXPECT_EQ(r.stop, "");
        EXPECT_TRUE(r.converged);
        EXPECT_LE(r.chi2, 1.005f * shipped.chi2) << "the shipped start's " << shipped.chi2;
        EXPECT_GE(r.least_ratio, 0.0f);
    }
}

// A second run from the file that a run of LaMnO3 with its zero 1 degree off wrote after 50
// cycles without converging (its U -4.8 and V -2.8: the normal equations of the point have no
// Gauss-Newton step). The run starts with the steepest-descent step and goes on to a lower sum;
// it does not end at once saying that no step lowers the sum. There it settles with U far below
// 0, every Gaussian width above 18 degrees at its floor and a normal matrix that is singular: no
// step across the floor leads lower, and it ends without claiming convergence, or it reaches the
// fit of the shipped start.
TEST(Axial_Divergence, ASecondRunFromAnUnfinishedRunsFileGoesOn) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Put_Example(LaMnO3);
    const fs::path fixture = fs::path(TEST_DATA_DIR) / "lamno3_zero_off" / "lamno3.zid";
    fs::copy_file(fixture, "lamno3.zid", fs::copy_options::overwrite_existing);
    // The chi-square of the point the file holds, as the run that wrote it put it in its head.
    const std::string head = "! Current global Chi2 (Bragg contrib.) =";
    const std::string text = console_test::Read_File(fixture);
    ASSERT_NE(text.find(head), std::string::npos);
    const float written = std::stof(text.substr(text.find(head) + head.size()));
    const std::size_t shown = console.text().size();
    const Outcome r = Run_Here(console, LaMnO3);
    ASSERT_EQ(r.stop, "");
    const std::string said = console.text().substr(shown);
    // The cycles before the first that says no step lowers the sum.
    const std::string before = said.substr(0, said.find("no step lowers the sum"));
    int cycles = 0;
    for (std::size_t at = before.find(">>> CYCLE:"); at != std::string::npos;
         at = before.find(">>> CYCLE:", at + 1))
        ++cycles;
    EXPECT_GE(cycles, 5);
    EXPECT_LT(r.chi2, written);
    if (r.converged) {
        Put_Example(LaMnO3);
        const Outcome shipped = Run_Here(console, LaMnO3);
        EXPECT_LE(r.chi2, 1.005f * shipped.chi2);
    } else {
        EXPECT_NE(said.find("No convergence"), std::string::npos);
        EXPECT_NE(said.find("peak widths stand at their floor"), std::string::npos);
    }
}

// Each example's cell lengths, and LaMnO3's wavelengths, 0.3 to 1 % off, every other parameter as
// shipped: 42 starts. A start reaches the job's best where it converges within 0.5 % of the
// chi-square the shipped start reaches. Some starts this far off end at another minimum (the
// equations of peaks that miss their observed ones by many widths say little of where they
// belong); at least 35 reach the best (converged, or at the PbSO4 X-ray job's best, where its
// peak widths stand at their floor, ended there without the claim), and no run ends so with S_L or
// D_L below 0.
TEST(Axial_Divergence, StartsWithTheCellOrTheWavelengthOffReachTheBest) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    struct Axis {
        Example job;
        const char* header;
        int count;
    };
    const Axis axes[] = {
        {{"garnet", "garnet", "garnet.raw"}, "!     a ", 3},
        {FAp, "!     a ", 3},
        {LaB6, "!     a ", 3},
        {LaMnO3, "!     a ", 3},
        {{"pbso4", "pbso4_x", "PBSO4.XRA"}, "!     a ", 3},
        {{"pbso4", "pbso4_n", "PBSO4.CWN"}, "!     a ", 3},
        {LaMnO3, "! Lambda1", 2},
    };
    int reached = 0, starts = 0;
    std::string missed;
    for (const Axis& axis : axes) {
        Put_Example(axis.job);
        const Outcome best = Run_Here(console, axis.job);
        ASSERT_EQ(best.stop, "") << axis.job.code;
        for (const double factor : {0.99, 0.995, 0.997, 1.003, 1.005, 1.01}) {
            const std::string what =
                std::string(axis.job.code) + " " + axis.header + " x " + std::to_string(factor);
            SCOPED_TRACE(what);
            Put_Example(axis.job, [&](const std::string& t) {
                return Scaled(t, axis.header, axis.count, factor);
            });
            const Outcome r = Run_Here(console, axis.job);
            ++starts;
            if (r.settled) {
                EXPECT_GE(r.least_ratio, 0.0f);
            }
            if (r.stop.empty() && r.settled && r.chi2 <= 1.005f * best.chi2)
                ++reached;
            else
                missed += what + ": chi2 " + std::to_string(r.chi2) + " against " +
                          std::to_string(best.chi2) + "\n";
        }
    }
    EXPECT_EQ(starts, 42);
    EXPECT_GE(reached, 35) << missed;
    std::printf("%d of %d starts reach the best; the others:\n%s", reached, starts, missed.c_str());
}

}  // namespace
