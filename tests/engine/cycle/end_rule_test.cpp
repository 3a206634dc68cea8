// The rule of the end of the cycles: the verdict on the facts of a point, branch by branch; the
// test of a positive definite normal matrix; each ending as a run says it, one verdict per point;
// and the figures of the end of a run against a calculation of the file it wrote, with the peak
// windows held (Ias 0) and made every cycle (Ias 1).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cycle/run_cycles.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/support/run_endings.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// A point from which no step lowers the sum, all well: a sum of 1000 at a chi-square of 2, whose
// Gauss-Newton step foretells a fall of 1e-3 of it, half a unit of the chi-square.
End_Facts Good_Point() {
    End_Facts f;
    f.sum = 1000.0;
    f.chi2 = 2.0;
    f.fall = 1.0e-3;
    return f;
}

TEST(End_Rule, VerdictsOfTheFactsOfAPoint) {
    struct Case {
        const char* what;
        std::function<void(End_Facts&)> facts;
        End_Fault fault;
    };
    const Case cases[] = {
        {"no step lowers the sum, the step foretells half a unit", [](End_Facts&) {},
         End_Fault::None},
        {"the step foretells just above one unit", [](End_Facts& f) { f.fall = 2.001e-3; },
         End_Fault::Gradient},
        {"the step foretells just below one unit", [](End_Facts& f) { f.fall = 1.999e-3; },
         End_Fault::None},
        {"two units: a fall limit a hundred times larger would pass it",
         [](End_Facts& f) { f.fall = 4.0e-3; }, End_Fault::Gradient},
        {"the shift test holds where the step foretells much",
         [](End_Facts& f) { f.shift_test = true, f.fall = 0.5; }, End_Fault::None},
        {"the shift test on a singular matrix", [](End_Facts& f) {
             f.shift_test = true, f.positive_definite = false;
         }, End_Fault::Singular},
        {"no step lowers the sum at a singular matrix, the step foretelling little",
         [](End_Facts& f) { f.positive_definite = false; }, End_Fault::None},
        {"a held parameter, whatever else", [](End_Facts& f) {
             f.held = 3, f.out_of_range = 2, f.floored = 1, f.shift_test = true;
         }, End_Fault::Held},
        {"a slot outside its range, by the shift test", [](End_Facts& f) {
             f.out_of_range = 2, f.shift_test = true;
         }, End_Fault::Out_Of_Range},
        {"a slot outside its range, where no step lowers the sum",
         [](End_Facts& f) { f.out_of_range = 2; }, End_Fault::Out_Of_Range},
        {"widths at their floor, steps across it untried", [](End_Facts& f) {
             f.floored = 1, f.floor_untried = true, f.shift_test = true;
         }, End_Fault::Floor_Untried},
        {"widths at their floor, tried, a singular matrix", [](End_Facts& f) {
             f.floored = 1, f.floor_looked = true, f.positive_definite = false, f.shift_test = true;
         }, End_Fault::Floored},
        {"widths at their floor, tried, the step pointing across it at a misfit",
         [](End_Facts& f) { f.floored = 2, f.floor_looked = true, f.fall = 0.5, f.chi2 = 90.0; },
         End_Fault::None},
        {"widths at their floor, tried, by the shift test at a misfit",
         [](End_Facts& f) { f.floored = 2, f.floor_looked = true, f.shift_test = true, f.chi2 = 90.0; },
         End_Fault::None},
        {"widths at their floor, no step across it could be tried, by the shift test",
         [](End_Facts& f) { f.floored = 1, f.shift_test = true; }, End_Fault::Floor_Unlooked},
        {"widths at their floor, no step across it could be tried, no step lowers the sum",
         [](End_Facts& f) { f.floored = 3; }, End_Fault::Floor_Unlooked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        End_Facts f = Good_Point();
        c.facts(f);
        const End_Verdict v = End_Verdict_Of(f);
        EXPECT_EQ(static_cast<int>(v.fault), static_cast<int>(c.fault));
        EXPECT_EQ(v.pattern, f.floored);
        if (c.fault == End_Fault::Held) {
            EXPECT_EQ(v.parameter, f.held);
        }
        if (c.fault == End_Fault::Out_Of_Range) {
            EXPECT_EQ(v.parameter, f.out_of_range);
        }
        if (c.fault == End_Fault::Gradient) {
            EXPECT_EQ(v.fall, f.fall);
        }
    }
}

// The matrix by columns, n by n.
TEST(End_Rule, PositiveDefiniteMatricesAndOthers) {
    struct Case {
        const char* what;
        int n;
        std::vector<float> matrix;
        bool positive;
    };
    const Case cases[] = {
        {"a diagonal of very different scales", 2, {1.0e12f, 0.0f, 0.0f, 1.0e-12f}, true},
        {"correlated 0.999 at scales a million apart", 2, {1.0e6f, 999.0f, 999.0f, 1.0f}, true},
        {"correlated 1 - 1e-7", 2, {1.0f, 0.9999999f, 0.9999999f, 1.0f}, false},
        {"a zero diagonal", 2, {1.0f, 0.0f, 0.0f, 0.0f}, false},
        {"a negative diagonal", 1, {-1.0f}, false},
        {"indefinite with a positive diagonal", 2, {1.0f, 2.0f, 2.0f, 1.0f}, false},
        {"three parameters, the third the sum of the others", 3,
         {2.0f, 1.0f, 3.0f, 1.0f, 2.0f, 3.0f, 3.0f, 3.0f, 6.0f}, false},
        {"no parameter", 0, {}, true},
        {"fewer entries than the matrix has", 2, {1.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Positive_Definite(c.matrix, c.n), c.positive);
    }
}

// The shift test claims nothing after an ending that says the cycles end there, nor while the
// report goes back to the accepted point or the cycles look across the floor.
TEST(End_Rule, NoClaimFollowsAnEndingThatSaysTheCyclesEndThere) {
    struct Case {
        const char* what;
        std::function<void(Cycle_Memory&)> state;
        bool may_claim;
    };
    const Case cases[] = {
        {"a point reached by an accepted step", [](Cycle_Memory&) {}, true},
        {"no step moves the point", [](Cycle_Memory& m) { m.end = Rule_End::Stuck; }, false},
        {"a minimum shown", [](Cycle_Memory& m) { m.end = Rule_End::Minimum; }, false},
        {"settled far from a fit", [](Cycle_Memory& m) { m.end = Rule_End::Settled; }, false},
        {"the report goes back to the accepted point", [](Cycle_Memory& m) { m.going_back = true; },
         false},
        {"a look across the floor", [](Cycle_Memory& m) {
             m.floor_point = std::make_shared<const Cycle_Memory>();
         }, false},
    };
    for (const Case& c : cases) {
        Cycle_Memory m;
        c.state(m);
        EXPECT_EQ(Shift_Test_May_Claim(m), c.may_claim) << c.what;
    }
}

// The example's control file and data in the current (scratch) directory, its text edited.
void Put_Job(const fs::path& control, const fs::path& data,
             const std::function<std::string(std::string)>& edit = {}) {
    std::string text = console_test::Read_File(control);
    if (edit) text = edit(text);
    console_test::Write_File(control.filename().string(), text);
    fs::copy_file(data, data.filename(), fs::copy_options::overwrite_existing);
}

// The text with the line after the first that begins with `header` replaced by `line`.
std::string Record_After(std::string text, const std::string& header, const std::string& line) {
    const std::size_t at = text.find("\n" + header);
    EXPECT_NE(at, std::string::npos) << header;
    if (at == std::string::npos) return text;
    const std::size_t begin = text.find('\n', at + 1) + 1;
    const std::size_t end = text.find('\n', begin);
    return text.replace(begin, end - begin, line);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each ending of the cycles as its run says it, and one verdict for the point where they end: a
// run that claims convergence says nothing of an ending without it, and one that ends without
// the claim does not claim it too.
TEST(End_Rule, EachEndingIsSaidAndOnlyOne) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path examples(EXAMPLES_DIR);
    struct Case {
        const char* what;
        const char* job;
        fs::path control, data;
        std::function<std::string(std::string)> edit;
        bool claims;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"converged by the shift test", "garnet", examples / "garnet" / "garnet.zid",
         examples / "garnet" / "garnet.raw", {}, true, {}},
        {"converged where peak widths stand at their floor above 120 degrees", "lab6",
         examples / "lab6" / "lab6.zid", examples / "lab6" / "NIST660CBI.gsas", {}, true,
         {" Peak widths of pattern  1 stand at their floor at the best accepted point: a step "
          "across it,",
          " Peak widths stand at their floor at the best point in pattern  1: no step across the "
          "floor lowers the sum, and the point is a minimum"}},
        {"the last cycle", "garnet", examples / "garnet" / "garnet.zid",
         examples / "garnet" / "garnet.raw",
         [](const std::string& t) {
             return Record_After(t, "!NCY", "   2  0.10  1.00  1.00  1.00  1.00");
         },
         false,
         {" No convergence in   2 cycles: last [Max] Shift("}},
        {"a parameter no calculation reaches", "garnet", examples / "garnet" / "garnet.zid",
         examples / "garnet" / "garnet.raw",
         [](std::string t) {
             t = Replaced(t, "      23    !Number of refined parameters",
                          "      24    !Number of refined parameters");
             return Replaced(t, "   101.00000     0.000     0.000     0.000",
                             "   101.00000     0.000     0.000   241.000");
         },
         false,
         {" No convergence: the shifts pass their test, but Strain1_ph1_pat1 has no derivative "
          "at the best point (held)"}},
        {"peaks as broad as the pattern", "fap", examples / "fap" / "fap.zid",
         examples / "fap" / "FAP.XRA",
         [](std::string t) {
             return Replaced(t, "  0.001109 -0.001109  0.002773",
                             "  1000.0000 -1000.0000  1000.0000");
         },
         false,
         {" No convergence: the sum has settled where the peaks of a phase are broader than a "
          "tenth of the pattern",
          " The refinement ends far from a fit: the phases explain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put_Job(c.control, c.data, c.edit);
        const std::size_t shown = console.text().size();
        job_test::Run_Code_Stop(c.job);
        const std::string said = console.text().substr(shown);
        EXPECT_EQ(cycle_test::Converged(said), c.claims);
        if (c.claims) {
            EXPECT_EQ(said.find("No convergence"), std::string::npos);
            EXPECT_EQ(said.find("the cycles end there"), std::string::npos);
        } else {
            EXPECT_NE(said.find(" No convergence"), std::string::npos);
        }
        for (const std::string& line : c.said) EXPECT_NE(said.find(line), std::string::npos) << line;
    }
}

// A refinement in which the peak widths hardly move but their asymmetric tails do: the refined
// lab6 and lamno3 models with only S_L = D_L refined, from 1e-4 (fixtures written from the
// examples' refined files). Whatever Ias is, the figures at the end of the run are those that a
// calculation of the file it wrote gives, read as written and calculated once with the relaxation
// factors at 0 (a calculation in the windows made for its peaks); and both runs reach the fit of
// the examples, where S_L stands near 0.031.
TEST(End_Rule, TheFiguresOfTheEndAreThoseOfTheWrittenPoint) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path examples(EXAMPLES_DIR), fixtures(TEST_DATA_DIR);
    struct Case {
        const char* job;
        fs::path data;
        int phases;
        float chi2;  // the examples' refined chi-square, as their summaries give it
    };
    const Case cases[] = {
        {"lab6", examples / "lab6" / "NIST660CBI.gsas", 1, 2.42f},
        {"lamno3", examples / "lamno3" / "LaMnO3_50k.gsas", 2, 1.43f},
    };
    for (const Case& c : cases)
        for (const int ias : {0, 1}) {
            SCOPED_TRACE(std::string(c.job) + ", Ias " + std::to_string(ias));
            const fs::path control = fixtures / (std::string(c.job) + "_sl_only") /
                                     (std::string(c.job) + ".zid");
            Put_Job(control, c.data, [&](const std::string& t) {
                return Record_After(t, "!Nph Dum Ias",
                                    "   " + std::to_string(c.phases) + "   0   " +
                                        std::to_string(ias) + "   0   0   0   0");
            });
            const std::string code = c.job;
            ASSERT_EQ(job_test::Run_Code_Stop(code), "");
            EXPECT_TRUE(cycle_test::Converged(console.text()));
            const float chi2 = Run_Controls.Global_Chi2;
            const double sum = Weighted_Sum_Of_Squares();
            EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), c.chi2, 0.01f * c.chi2);
            // The written file once more, calculated at its point.
            console_test::Write_File(
                code + ".zid", Record_After(console_test::Read_File(code + ".new"), "!NCY",
                                            "   1  0.10  0.00  0.00  0.00  0.00"));
            ASSERT_EQ(job_test::Run_Code_Stop(code), "");
            // The written values are rounded to the digits of their fields.
            EXPECT_NEAR(Weighted_Sum_Of_Squares(), sum, 1.0e-4 * sum);
            EXPECT_NEAR(Run_Controls.Global_Chi2, chi2, 1.0e-4f * chi2);
        }
}

}  // namespace
