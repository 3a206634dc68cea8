// The annealing module on cost functions with known minima, its set-up, checks and rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "annealing/annealing_core.h"
#include "annealing/annealing_multi.h"
#include "annealing/annealing_single.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "support/number_forms.h"

namespace {

using namespace quarnel;

// File_Lines is indexed from 1 and the vector from 0, hence v[i - 1]. The count and the array size
// are set together, and an empty vector gives a file of no lines, which the first conditions case
// relies on.
File_Lines Lines_Of(const std::vector<std::string>& v) {
    File_Lines f;
    f.Number_Of_Lines = static_cast<int>(v.size());
    f.Lines.resize(f.Number_Of_Lines);
    for (int i = 1; i <= f.Number_Of_Lines; ++i) f.Lines(i) = v[i - 1];
    return f;
}

// One input and the error text it must give. The expected text may end in blanks, since the
// comparison cuts them off.
struct Conditions_Case {
    std::vector<std::string> lines;
    std::string error;  // empty: accepted
};

TEST(AnnealingConditions, KeysAndFailures) {
    const std::string no_block = " => No Simulated Annealing conditions in input file ";
    const std::string temparm =
        " => Unable to set Simulated Annealing conditions (Error in line: "
        "TemParM T_ini anneal num_temps num_therm)";
    const std::string algor =
        " => Unable to set Simulated Annealing conditions (Error in line: "
        "Algor_T  nalgor  num_conf  nm_cycl   num_therm)";
    // The block header must be written in capitals from column 1, while the keywords after it may
    // be in lower case. A short TEMPARM line gives the TemParM text when it is the first one, even
    // if a good one follows, and the Algor_T text when a good one precedes it. An ALGOR_T line
    // with four values instead of five is refused too.
    const std::vector<Conditions_Case> cases = {
        {{}, no_block},
        {{"sim_ann", "TEMPARM 2 0.9 5", "ALGOR_T 0 1 10 0 0.1"}, no_block},
        {{" SIM_ANN", "TEMPARM 2 0.9 5", "ALGOR_T 0 1 10 0 0.1"}, no_block},
        {{"SIM_ANN", "TEMPARM 2 0.9", "TEMPARM 2 0.9 5", "ALGOR_T 0 1 10 0 0.1"}, temparm},
        {{"SIM_ANN", "TEMPARM 2 0.9 5", "TEMPARM 2 0.9", "ALGOR_T 0 1 10 0 0.1"}, algor},
        {{"SIM_ANN", "TEMPARM 2 0.9 5", "ALGOR_T 0 1 100 10"}, algor},
        {{"SIM_ANN", "temparm 2.0 0.95 50", "algor_t 0 1 100 10 0.5"}, ""},
    };
    for (const auto& c : cases) {
        // The error state is shared by the module's calls and does not belong to cond, so it is
        // cleared here to keep the failure of one case from being read as the result of the next.
        Annealing_Error_State.Clear();
        Annealing_Conditions cond;
        Set_Annealing_Conditions(Lines_Of(c.lines), cond);
        EXPECT_EQ(Annealing_Error, !c.error.empty()) << c.lines.size();
        if (!c.error.empty()) {
            // The stored text carries no trailing blanks: no_block ends in one, so the expected
            // text is cut after its last non-blank character before the two are compared.
            EXPECT_EQ(Annealing_Error_Text, c.error.substr(0, c.error.find_last_not_of(' ') + 1));
        }
    }
    // The optional lines, in mixed case and after the two required ones. INITCON is given twice
    // with contradictory words to fix which of them counts.
    Annealing_Error_State.Clear();
    Annealing_Conditions cond;
    Set_Annealing_Conditions(
        Lines_Of({"SIM_ANN", "temparm 2.0 0.95 50", "algor_t 0 1 100 10 0.5", "THRESHO 25.0",
                  "CostNam  My Cost ! comment", "Seedval 17", "INITCON given", "initcon random"}),
        cond);
    ASSERT_FALSE(Annealing_Error);
    EXPECT_FLOAT_EQ(cond.T_ini, 2.0f);
    EXPECT_FLOAT_EQ(cond.anneal, 0.95f);
    EXPECT_EQ(cond.num_temps, 50);
    EXPECT_EQ(cond.nalgor, 0);
    EXPECT_EQ(cond.num_conf, 1);
    EXPECT_EQ(cond.nm_cycl, 100);
    EXPECT_EQ(cond.num_therm, 10);
    EXPECT_FLOAT_EQ(cond.accept, 0.5f);
    // In "THRESHO 25.0" the 2 stands in column 9 and the 5 in column 10, so reading from column 10
    // gives 5.0 and not 25.0.
    EXPECT_FLOAT_EQ(cond.threshold, 5.0f);  // value read from column 10
    // The name is stored at a fixed width of 60: seven characters of text and 53 blanks. The part
    // from the exclamation mark on is dropped.
    EXPECT_EQ(cond.cost_function_name, std::string("My Cost") + std::string(53, ' '));
    EXPECT_EQ(cond.seed, 17);
    EXPECT_EQ(cond.initconf, 1);  // a later RAN word does not undo it

    // cond is reused with the values of the previous call, so this also shows that they do not
    // linger: initconf goes back from 1 to 0 without an INITCON line. The x of "THRESHO x" stands
    // in column 9, which leaves nothing from column 10 on, and the threshold becomes 25 instead of
    // keeping the 0.5 of the line before.
    Set_Annealing_Conditions(Lines_Of({"SIM_ANN", "THRESHOLD 0.5", "THRESHO x", "SEEDVAL 0",
                                       "TEMPARM 1 0.9 1", "ALGOR_T 0 1 2 0 0.1"}),
                             cond);
    EXPECT_FALSE(Annealing_Error);
    EXPECT_FLOAT_EQ(cond.threshold, 25.0f);
    EXPECT_EQ(cond.seed, 0);
    EXPECT_EQ(cond.initconf, 0);
}

// Every value of the threshold, TEMPARM and ALGOR_T lines, written as each damaged form of a
// number, is refused with its line, where the condition took its default or the line failed
// without saying why; the values a line takes are read whole, and what follows them is not
// looked at.
TEST(AnnealingConditions, ADamagedNumberIsRefusedWithItsLine) {
    const std::vector<std::string> fields = {"THRESHOLD {}", "TEMPARM 2 {} 5",
                                             "ALGOR_T 0 1 10 0 {}"};
    for (const std::string& field : fields) {
        for (const std::string& form : number_forms::Damaged) {
            // A decimal comma is a separator of the free-format line: 1 and 5.
            if (form == "1,5") continue;
            std::string line = field;
            line.replace(line.find("{}"), 2, form);
            SCOPED_TRACE(line);
            // These three lines are acceptable by themselves, so an error can come only from the
            // damaged line appended as the fourth, the number that the message must name.
            std::vector<std::string> lines = {"SIM_ANN", "TEMPARM 2 0.9 5", "ALGOR_T 0 1 10 0 0.1"};
            lines.push_back(line);
            Annealing_Error_State.Clear();
            Annealing_Conditions cond;
            Set_Annealing_Conditions(Lines_Of(lines), cond);
            EXPECT_TRUE(Annealing_Error);
            // These three forms are reported as numbers that are not finite, the other damaged
            // forms as words that are no number. A new overflowing form in the shared list has to
            // be added here as well.
            const bool not_finite = form == "nan" || form == "inf" || form == "1e400";
            EXPECT_EQ(Annealing_Error_Text,
                      std::string(" => The ") + (not_finite ? "number " : "word ") + form +
                          " in line 4" + (not_finite ? " is not finite: " : " is not a number: ") +
                          line);
        }
    }
    Annealing_Error_State.Clear();
    Annealing_Conditions cond;
    // Accepted spellings at the edge of the number format: -.5 has no digit before the point and
    // 1.E-3 none after it. The comma ends the threshold value, so 1,5 gives 1 and the 5 is left
    // over.
    Set_Annealing_Conditions(Lines_Of({"SIM_ANN", "TEMPARM 2 -.5 5 ! a note",
                                       "ALGOR_T 0 1 10 0 1.E-3 x", "THRESHOLD 1,5"}),
                             cond);
    ASSERT_FALSE(Annealing_Error) << Annealing_Error_Text;
    EXPECT_FLOAT_EQ(cond.accept, 1.0e-3f);
    EXPECT_FLOAT_EQ(cond.threshold, 1.0f);
    Annealing_Error_State.Clear();
}

// A seed that cannot be read, or that no integer holds, is refused: taken from the clock, the
// run could not be repeated. The largest seed an integer holds is taken.
TEST(AnnealingConditions, ASeedThatCannotBeReadIsRefused) {
    // The message ends in the fixed words "SEEDVAL seed" and does not quote the line read, so one
    // text serves each refused case.
    const std::string refused =
        " => The seed is not a whole number of at most 10 digits (Error in line: SEEDVAL seed)";
    const struct {
        const char* line;
        // Zero can mark a refusal because no row of this table asks for seed 0, which is itself a
        // valid value. 2147483648 has ten digits, as many as the largest int, but is one too
        // large; 99999999999 already has too many digits.
        int seed;  // 0: refused
    } cases[] = {
        {"SEEDVAL abc", 0},         {"SEEDVAL 2147483648", 0}, {"SEEDVAL 99999999999", 0},
        {"SEEDVAL", 0},             {"SEEDVAL 2147483647", 2147483647},
        {"SEEDVAL -17", -17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Annealing_Error_State.Clear();
        Annealing_Conditions cond;
        Set_Annealing_Conditions(
            Lines_Of({"SIM_ANN", "TEMPARM 1 0.9 1", c.line, "ALGOR_T 0 1 2 0 0.1"}), cond);
        EXPECT_EQ(Annealing_Error, c.seed == 0);
        if (c.seed == 0) {
            EXPECT_EQ(Annealing_Error_Text, refused);
        } else {
            EXPECT_EQ(cond.seed, c.seed);
        }
    }
    Annealing_Error_State.Clear();
}

TEST(AnnealingConditions, ListingOfSeedAndConfigurations) {
    const std::string name = ::testing::TempDir() + "anneal_cond.lst";
    runtime::Open_Options o;
    // Replace lets the same file be opened again further down for each wide seed, with the text of
    // that seed alone in it.
    o.status = runtime::File_Status::Replace;
    ASSERT_EQ(runtime::Open_Unit(41, name, o), runtime::IO_OK);
    Annealing_Conditions c;
    c.seed = 17;
    c.num_conf = 3;
    c.threshold = 1.5f;
    c.nalgor = 2;
    Write_Annealing_Conditions(41, c);
    // The unit is closed before the file is opened as a stream, so that the whole listing is in
    // the file when it is read back.
    runtime::Close_Unit(41);
    const auto lines = console_test::Console_Capture::split_lines([&] {
        std::ifstream in(name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    ASSERT_GE(lines.size(), 14u);
    // The lines are checked by position, counted from 0, so a line added to or removed from the
    // head of the listing shifts these indices.
    EXPECT_EQ(lines[9], " => Const. step conventional algorithm ");
    EXPECT_EQ(lines[12], " => Number of paralell configurations:        3");
    EXPECT_EQ(lines[13], " =>   Cost threshold for good configs:    1.500");
    EXPECT_EQ(lines[14], " =>     Initial Seed selected by user:       17");
    // A seed wider than its field is printed whole, so that the run can be repeated from it.
    for (const int seed : {2147483647, -2147483647 - 1}) {
        c.seed = seed;
        ASSERT_EQ(runtime::Open_Unit(41, name, o), runtime::IO_OK);
        Write_Annealing_Conditions(41, c);
        runtime::Close_Unit(41);
        std::ifstream in(name);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // The number is right-justified in 11 places: 2147483647 has 10 characters and gets one
        // blank, -2147483648 has 11 and gets none. The newline at the end makes sure that no digit
        // follows.
        EXPECT_NE(text.find(" =>     Initial Seed selected by user: " +
                            std::string(11 - std::to_string(seed).size(), ' ') +
                            std::to_string(seed) + "\n"),
                  std::string::npos)
            << text;
    }
}

// The limits on the sizes first, then what the check refuses and what it corrects. The steps build
// on each other: s, c, names and lim are changed along the way and used again further down.
TEST(AnnealingState, SetUpAndChecks) {
    std::vector<int> bc(81, 0);
    std::vector<Anneal_Limits> lim(81, {0.0f, 1.0f, 0.1f});
    std::vector<std::string> names(81, "p");
    std::vector<float> val(81, 0.5f);
    Annealing_State s;
    Annealing_Error_State.Clear();
    // 80 parameters are the most a state holds. With 81 the call fails and npar stays 0; with 80
    // it succeeds, although the arrays passed are one entry longer than needed.
    Set_Annealing_State(81, bc, lim, names, val, s);
    EXPECT_TRUE(Annealing_Error);
    EXPECT_EQ(s.npar, 0);
    Annealing_Error_State.Clear();
    Set_Annealing_State(80, bc, lim, names, val, s);
    EXPECT_FALSE(Annealing_Error);
    EXPECT_EQ(s.npar, 80);

    // Three odd parameters for the calls below: an empty name, a name of 11 characters that is
    // padded on the left to 15, and a pair of equal limits. The empty name and the equal limits
    // are dealt with later, by Check_Annealing_State.
    names[2] = "";
    names[0] = "x_Long_Name";
    lim[1] = {0.3f, 0.3f, 0.1f};
    std::vector<int> codes(3, 1);
    Set_Annealing_State(3, bc, lim, names, val, s, codes);
    EXPECT_EQ(s.Name[0], "    x_Long_Name");
    EXPECT_EQ(s.Code[5], 1);  // entries past n are 1
    Annealing_Conditions c;
    c.nm_cycl = 1;
    Check_Annealing_State(c, s);
    EXPECT_TRUE(Annealing_Error);
    EXPECT_NE(Annealing_Error_Text.find("NM_CYCL"), std::string::npos);
    // The cycles for thermalisation must be fewer than the cycles per temperature: 5 of 5 is
    // refused.
    c.nm_cycl = 5;
    c.num_therm = 5;  // no counted cycle would be left
    Check_Annealing_State(c, s);
    EXPECT_TRUE(Annealing_Error);
    // Values out of range that are corrected in place and not refused. The error state is not
    // cleared here although the check before failed, so the check itself has to reset it for the
    // expectation after it to hold.
    c.num_therm = -1;
    c.num_temps = 0;
    c.anneal = 0.001f;
    c.accept = 0.0f;
    c.cost_function_name = "   ";
    Check_Annealing_State(c, s);
    EXPECT_FALSE(Annealing_Error);
    EXPECT_EQ(c.num_temps, 1);
    EXPECT_EQ(c.num_therm, 0);
    EXPECT_FLOAT_EQ(c.anneal, 0.9f);
    EXPECT_FLOAT_EQ(c.accept, 0.01f);
    EXPECT_EQ(c.cost_function_name, "Unnamed Cost_function");
    // The substitute name counts from 1, so index 2 becomes Par_3.
    EXPECT_EQ(s.Name[2], "Par_3");
    EXPECT_EQ(s.Code[1], 0);  // equal limits fix the parameter
    // A state that was never set up has no parameters and is refused, even with conditions that
    // have just passed.
    Annealing_State empty;
    Check_Annealing_State(c, empty);
    EXPECT_TRUE(Annealing_Error);

    Annealing_Multi_State m;
    Annealing_Error_State.Clear();
    // 30 configurations are the most a multi-configuration state holds. The checks below look at
    // the last one, index 29, to show that limits and start values reach it; the configuration is
    // the first index and the parameter the second.
    Set_Annealing_Multi_State(3, 31, bc, lim, names, val, m);
    EXPECT_TRUE(Annealing_Error);
    Annealing_Error_State.Clear();
    Set_Annealing_Multi_State(3, 30, bc, lim, names, val, m);
    EXPECT_FALSE(Annealing_Error);
    EXPECT_FLOAT_EQ(m.Step[29][2], 0.1f);
    EXPECT_FLOAT_EQ(m.Value[29][0], 0.5f);
}

// Condition 0 sets a value outside the limits to the nearer limit. Condition 1 moves it by the
// width of the range, once: 1.3 becomes 0.3 and -0.2 becomes 0.8, but 2.7 becomes 1.7, which is
// still above the upper limit.
TEST(AnnealingState, BoundaryRule) {
    struct Case {
        float x;
        int bcond;
        float expected;
    };
    const std::vector<Case> cases = {{1.3f, 0, 1.0f},  {-0.4f, 0, 0.0f}, {1.3f, 1, 0.3f},
                                     {-0.2f, 1, 0.8f}, {2.7f, 1, 1.7f},  {0.4f, 1, 0.4f}};
    for (const auto& c : cases) {
        float x[1] = {c.x};
        const float lo[1] = {0.0f}, hi[1] = {1.0f};
        const int bc[1] = {c.bcond};
        Apply_Boundary_Conditions(1, x, lo, hi, bc);
        // Compared with a tolerance because 1.3f - 1.0f is not exactly 0.3f.
        EXPECT_NEAR(x[0], c.expected, 1e-6f) << c.x << " " << c.bcond;
    }
}

// A state of n like parameters that start at 0, so the range should contain 0. The step is half
// the range: 5 for limits of -5 and 5.
Annealing_State Box_State(int n, float lo, float hi) {
    std::vector<int> bc(n, 0);
    std::vector<Anneal_Limits> lim(n, {lo, hi, (hi - lo) / 2});
    std::vector<std::string> names(n, "x");
    std::vector<float> val(n, 0.0f);
    Annealing_State s;
    Set_Annealing_State(n, bc, lim, names, val, s);
    return s;
}

// Opens unit 42 for the listing that the annealing calls write and captures the console. If the
// unit cannot be opened, the assertion in SetUp keeps the test body from running.
class Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        runtime::Open_Options o;
        o.status = runtime::File_Status::Replace;
        ASSERT_EQ(runtime::Open_Unit(42, ::testing::TempDir() + "anneal.lst", o), runtime::IO_OK);
    }
    void TearDown() override { runtime::Close_Unit(42); }
    console_test::Console_Capture console_;
};

TEST_F(Listing, QuadraticMinimumAndRepeatableRun) {
    int calls = 0;
    std::vector<float> last;
    // The minimum is 0 at (1.2, -0.7). The mixed term couples the two parameters but is too weak
    // to make a second minimum. Counting the calls and keeping the last arguments lets the test
    // see how the annealing used the function.
    Annealing_Cost_Function quad = [&](std::span<const float> v, float& c) {
        ++calls;
        last.assign(v.begin(), v.begin() + 2);
        c = (v[0] - 1.2f) * (v[0] - 1.2f) + 3.0f * (v[1] + 0.7f) * (v[1] + 0.7f) +
            0.5f * (v[0] - 1.2f) * (v[1] + 0.7f);
    };
    Annealing_Conditions c;
    c.T_ini = 2.0f;
    c.anneal = 0.8f;
    c.num_temps = 60;
    c.nm_cycl = 40;
    c.seed = 12345;
    c.accept = 0.001f;
    Annealing_State s = Box_State(2, -5.0f, 5.0f);
    Simanneal_Gen(quad, c, s, 42);
    ASSERT_FALSE(Annealing_Error);
    EXPECT_NEAR(s.BestConf[0], 1.2f, 1e-3f);
    EXPECT_NEAR(s.BestConf[1], -0.7f, 1e-3f);
    EXPECT_EQ(last[0], s.BestConf[0]);  // last call made with the best configuration
    EXPECT_EQ(last[1], s.BestConf[1]);
    const int first_calls = calls;
    const Anneal_Vec best = s.BestConf;
    // A fresh state with the same seed must repeat the run exactly, so the number of calls, the
    // configuration and the cost are compared without tolerance.
    Annealing_State s2 = Box_State(2, -5.0f, 5.0f);
    calls = 0;
    Simanneal_Gen(quad, c, s2, 42);
    EXPECT_EQ(calls, first_calls);
    EXPECT_EQ(s2.BestConf, best);
    EXPECT_EQ(s2.Cost, s.Cost);
}

TEST_F(Listing, RastriginFiveDimensions) {
    Annealing_Cost_Function rastrigin = [](std::span<const float> v, float& c) {
        // The offset of 10 for each of the five dimensions makes the cost 0 at the origin, where
        // every cosine is 1. Wells lie about one unit apart in each direction.
        double sum = 10.0 * 5;
        for (int i = 0; i < 5; ++i)
            sum += v[i] * v[i] - 10.0 * std::cos(2.0 * std::numbers::pi * v[i]);
        c = static_cast<float>(sum);
    };
    int good = 0;
    for (int seed = 1; seed <= 10; ++seed) {
        Annealing_Conditions c;
        // Constant steps of one period let the walk hop between the wells at every temperature.
        c.nalgor = 2;
        c.T_ini = 10.0f;
        c.anneal = 0.9f;
        c.num_temps = 120;
        c.nm_cycl = 100;
        c.accept = 0.001f;
        c.seed = seed * 7919;
        Annealing_State s = Box_State(5, -5.12f, 5.12f);
        // Replaces the step of 5.12 that Box_State derives from the limits by the distance between
        // neighbouring wells.
        s.Step.fill(1.0f);
        Simanneal_Gen(rastrigin, c, s, 42);
        if (s.Cost < 1.0f) ++good;
    }
    // One seed in ten may miss. The seeds are fixed, so the count does not vary from one run of
    // the test to the next.
    EXPECT_GE(good, 9);
}

TEST_F(Listing, FixedParametersMakeNoMove) {
    int calls = 0;
    Annealing_Cost_Function f = [&](std::span<const float> v, float& c) {
        ++calls;
        c = v[0] * v[0] + 1.0f;
    };
    Annealing_Conditions c;
    c.initconf = 1;
    c.nm_cycl = 4;
    c.num_temps = 3;
    c.seed = 3;
    Annealing_State s = Box_State(1, -1.0f, 1.0f);
    // With initconf 1 the run starts from BestConf. The cost of 1.25 proves it: 0.5 squared plus
    // 1, where the 0 set by Box_State would give 1.
    s.BestConf[0] = 0.5f;
    s.Code[0] = 0;
    Simanneal_Gen(f, c, s, 42);
    EXPECT_EQ(calls, 2);  // initial and final evaluation only
    EXPECT_FLOAT_EQ(s.BestConf[0], 0.5f);
    EXPECT_FLOAT_EQ(s.Cost, 1.25f);
    // P = 100/(n N) = 25 per temperature; stopped by nothing else, so 3 temperatures.
    const std::string out = console_.text();
    EXPECT_NE(out.find(" => NT:   3 Temp:"), std::string::npos);
    EXPECT_NE(out.find(" (%Acc):  25.000"), std::string::npos);
}

TEST(LocalOptimize, FlatCostMakesTwentyEightTrials) {
    // Local_Optimize takes no conditions and so no seed; the generator is seeded directly to make
    // the trials repeatable.
    Set_Annealing_Seed(std::vector<int>{99});
    int calls = 0;
    Annealing_Cost_Function flat = [&](std::span<const float>, float& c) {
        ++calls;
        c = 3.0f;
    };
    std::vector<float> x(80, 0.25f);
    const std::vector<float> lo(3, -1.0f), hi(3, 1.0f);
    const std::vector<int> bc(3, 0);
    // A value the cost function never returns: finding 3 afterwards shows that f is an output, set
    // from the first evaluation. As no trial is better than the start, x must come back unchanged.
    float f = -7.0f;
    Local_Optimize(flat, 3, x, f, lo, hi, bc);
    EXPECT_EQ(calls, 1 + 28);
    EXPECT_EQ(f, 3.0f);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(x[j], 0.25f);
}

TEST(LocalOptimize, ReachesQuadraticMinimum) {
    Set_Annealing_Seed(std::vector<int>{5});
    Annealing_Cost_Function quad = [](std::span<const float> v, float& c) {
        c = (v[0] - 0.3f) * (v[0] - 0.3f) + 2.0f * (v[1] - 0.1f) * (v[1] - 0.1f) + 1.0f;
    };
    std::vector<float> x = {0.2f, 0.2f};
    const std::vector<float> lo(2, 0.0f), hi(2, 1.0f);
    const std::vector<int> bc(2, 0);
    float f = 0.0f;
    Local_Optimize(quad, 2, x, f, lo, hi, bc);
    EXPECT_NEAR(x[0], 0.3f, 2e-3f);
    EXPECT_NEAR(x[1], 0.1f, 2e-3f);
    // The minimum cost is 1. An error of 0.002 in both parameters adds 0.000004 + 0.000008, well
    // inside the 0.0001 allowed here.
    EXPECT_LT(f, 1.0001f);
}

}  // namespace

namespace {

// Each parameter starts in the middle of its range, for limits 0 and 10 at 5, which is where the
// steep well of the kill rules has its minimum.
Annealing_Multi_State Multi_State(int n, int m, float lo, float hi, float step) {
    std::vector<int> bc(n, 0);
    std::vector<Anneal_Limits> lim(n, {lo, hi, step});
    std::vector<std::string> names(n, "x");
    std::vector<float> val(n, 0.5f * (lo + hi));
    Annealing_Multi_State s;
    Set_Annealing_Multi_State(n, m, bc, lim, names, val, s);
    return s;
}

// One run of two configurations with the messages that its way of ending must print and those it
// must not.
struct Kill_Case {
    const char* what;
    float accept;
    int nalgor, temps;
    bool flat;
    std::vector<std::string> lines;   // expected, in order
    std::vector<std::string> absent;  // must not appear
};

TEST_F(Listing, MultiConfigurationKillRules) {
    const std::vector<Kill_Case> cases = {
        {"converged",
         100.0f,
         0,
         5,
         true,
         {" => Configuration #  1 converged => dead in the algorithm!",
          " => Configuration #  2 dead, because it is equal to Configuration #  1",
          " => Convergence reached, look the list of configurations"},
         {"  => New Temp:  1.80000"}},
        // A flat cost: every move accepted, the average cost never changes; the constant steps
        // (a tenth of the range) are below the reference step, so both stop at temperature 4.
        {"unchanged",
         0.01f,
         2,
         8,
         true,
         {"NT:     4", " => Configuration #  1 do not change anymore => dead in the algorithm!",
          " => Configuration #  2 do not change anymore => dead in the algorithm!",
          " => Convergence reached"},
         {"NT:     5", "equal to"}},
        // Both start from the given configuration in a steep well: their averages agree
        // within their sigmas, so the second is killed as equal to the first.
        {"equal",
         0.01f,
         2,
         1,
         false,
         {" => Configuration #  2 dead, because it is equal to Configuration #  1"},
         {"converged"}},
    };
    for (const auto& k : cases) {
        Annealing_Cost_Function f = [&](std::span<const float> v, float& c) {
            // The steep well costs 50 * 0.3 * 0.3 = 4.5 at one step from its centre, against a
            // starting temperature of 2.
            c = k.flat ? 0.0f : 50.0f * (v[0] - 5.0f) * (v[0] - 5.0f);
        };
        Annealing_Conditions c;
        c.accept = k.accept;
        c.nalgor = k.nalgor;
        c.num_temps = k.temps;
        c.nm_cycl = 200;
        c.T_ini = 2.0f;
        c.seed = 77;
        // Both configurations start from the given values and not from random ones; the case
        // "equal" depends on that.
        c.initconf = 1;
        c.num_conf = 2;
        Annealing_Multi_State s = Multi_State(1, 2, 0.0f, 10.0f, k.flat ? 1.0f : 0.3f);
        // A capture for each case, so that a message of one case cannot satisfy or break the
        // expectations of the next.
        console_test::Console_Capture out;
        SimAnneal_MultiConf(f, c, s, 42);
        const std::string text = out.text();
        std::size_t at = 0;
        for (const auto& l : k.lines) {
            // The search goes on from the last match, which checks the order as well as the
            // presence. A line that is not found leaves the position as it was, so the lines after
            // it are still checked.
            const auto p = text.find(l, at);
            EXPECT_NE(p, std::string::npos) << k.what << ": " << l << "\n" << text;
            if (p != std::string::npos) at = p;
        }
        for (const auto& l : k.absent)
            EXPECT_EQ(text.find(l), std::string::npos) << k.what << ": " << l;
    }
}

TEST_F(Listing, MultiConfigurationWithLocalOptimisation) {
    int calls = 0;
    std::vector<float> last;
    Annealing_Cost_Function f = [&](std::span<const float> v, float& c) {
        ++calls;
        last.assign(v.begin(), v.begin() + 2);
        c = (v[0] - 0.31f) * (v[0] - 0.31f) + 2.0f * (v[1] - 0.62f) * (v[1] - 0.62f);
    };
    Annealing_Conditions c;
    c.nm_cycl = 20;
    c.num_temps = 5;
    c.seed = 8;
    // The cost inside the limits is at most 0.69 * 0.69 + 2 * 0.62 * 0.62 = 1.24, far below this
    // threshold.
    c.threshold = 1.0e6f;  // every configuration is polished at the first temperature
    Annealing_Multi_State s = Multi_State(2, 3, 0.0f, 1.0f, 0.1f);
    console_test::Console_Capture out;
    SimAnneal_MultiConf_LocalOpt(f, c, s, 42);
    const std::string text = out.text();
    // A configuration that has been optimized locally is retired, and once none is left alive the
    // run reports convergence.
    EXPECT_NE(text.find(" => Configuration #  1 dead, because it has been locally optimized"),
              std::string::npos);
    EXPECT_NE(text.find(" => Convergence reached"), std::string::npos);
    EXPECT_NE(text.find(" :: from configuration:"), std::string::npos);
    EXPECT_NEAR(s.BestConf[0], 0.31f, 2e-3f);
    EXPECT_NEAR(s.BestConf[1], 0.62f, 2e-3f);
    EXPECT_EQ(last[0], s.BestConf[0]);  // the last call is made with the best configuration
    EXPECT_EQ(last[1], s.BestConf[1]);
}

}  // namespace
