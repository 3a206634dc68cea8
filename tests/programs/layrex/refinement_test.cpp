// The Levenberg-Marquardt refinement of a stacking model: a faulted close-packed pattern that
// the program simulated itself is refined back to its scale and fault probability; the
// residuals, the Chebyshev background and the excluded regions against hand values and numpy.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "layrex.h"
#include "lrx_job.h"
#include "numerics/random_core.h"
#include "stacking_refinement.h"
#include "stacking_transfer.h"

namespace layrex_test {
namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;
using console_test::Write_File;

// Two layer types that reverse the shift of the next layer with probability alpha (twin
// faults), the reversal refined on parameter 2 with the repeat as its complement.
Lrx_Job Twin_Fault_Job(const std::string& alpha, const std::string& repeat) {
    Lrx_Job job;
    job.structural =
        "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n 0 0 0 0\nSYMM UNKNOWN\n"
        "NLAYERS 2\nLWIDTH INFINITE\n";
    job.layer = "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0.5 1\n 0 0 0 0 0\nLAYER 2 = 1\n";
    job.transitions = "TRANSITIONS\nLT " + repeat + " 1/3 2/3 1\n -21 0 0 0\nLT " + alpha +
                      " 1/3 2/3 1\n 21 0 0 0\nLT " + alpha + " -1/3 -2/3 1\n 21 0 0 0\nLT " +
                      repeat + " -1/3 -2/3 1\n -21 0 0 0\n";
    return job;
}

TEST(Refinement, Simulated_Pattern_Refines_Back_To_Scale_And_Fault_Probability) {
    Scratch_Directory scratch;
    Lrx_Job sim = Twin_Fault_Job("0.3", "0.7");
    sim.calculation =
        "CALCULATION\nSIMULATION\nPOWDER 35 80 0.05 SCALEF 2.5 BCKG_LEVEL 20\n"
        "REPLACE_FILES\n";
    Write_File("sim.lrx", sim.Text());
    Sfc_Path();
    {
        Console_Capture console;
        ASSERT_EQ(Run_Layrex({"sim.lrx"}), 0);
    }
    // The noise-free pattern: background 20 plus 2.5 times the broadened spectrum.
    const int points = Stacking_Core_Data.Pattern_Point_Count;
    ASSERT_EQ(points, 901);
    std::string obs = "! noise-free\n 35.0 0.05 80.0\n";
    for (int i = 1; i <= points; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, " %.6g", 20.0 + 2.5 * Broadened_Spectrum(i));
        obs += value;
        if (i % 8 == 0) obs += "\n";
    }
    Write_File("obs.dat", obs + "\n");

    Lrx_Job fit = Twin_Fault_Job("0.2", "0.8");
    fit.calculation = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 200\nTOL 1e-6\nNPRINT 0\n";
    fit.experimental = "EXPERIMENTAL\nFILE obs.dat 2.0 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n";
    Write_File("fit.lrx", fit.Text());
    Console_Capture console;
    ASSERT_EQ(Run_Layrex({"fit.lrx"}), 0);
    const auto& S = Stacking_Model;
    ASSERT_EQ(S.N_Refined, 5);
    EXPECT_EQ(Refined_Name(1), "Scale_Factor");
    EXPECT_NEAR(S.Refined_Value(1), 2.5, 1e-3);
    for (int k = 2; k <= 5; ++k) {
        const bool reversal = Refined_Name(k) == "alpha0102" || Refined_Name(k) == "alpha0201";
        EXPECT_NEAR(S.Refined_Value(k), reversal ? 0.3 : 0.7, 1e-3) << Refined_Name(k);
    }
    EXPECT_NEAR(Stacking_Core_Data.Transition_Probability(2, 1), 0.3, 1e-3);
    EXPECT_TRUE(Has_Line(console.lines(), " => Start LMA refinement"));
    bool reported = false;
    for (const auto& l : console_test::File_Lines("fit1.out"))
        reported = reported || l.rfind(" => Iteration    0   R-Factor = ", 0) == 0;
    EXPECT_TRUE(reported);
    // The final list names each parameter by the last quantity that carries it and shows that
    // quantity's refined value: the repeat alpha0202, which moves against the reversal, has
    // gone back to the 0.7 of the simulation.
    const auto listing = console_test::File_Lines("fit1.out");
    const auto title = std::find(listing.begin(), listing.end(),
                                 "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS");
    ASSERT_NE(title, listing.end());
    std::map<std::string, float> final_value;
    for (auto l = title; l != listing.end(); ++l) {
        char name[41] = {};
        int k = 0, number = 0;
        float value = 0.0f, sigma = 0.0f;
        if (std::sscanf(l->c_str(), "%d %40s %d %f %f", &k, name, &number, &value, &sigma) == 5)
            final_value[name] = value;
    }
    ASSERT_EQ(final_value.size(), 2u);
    EXPECT_NEAR(final_value["Scale_Factor"], 2.5, 1e-3);
    EXPECT_NEAR(final_value["alpha0202"], 0.7, 1e-3);

    // The profile file holds the pattern's 901 points with the last evaluation's curve.
    const auto profile = console_test::File_Lines("fit1.prf");
    ASSERT_GE(profile.size(), 905u);
    EXPECT_EQ(profile[1].substr(0, 10), "  1    901");
    EXPECT_EQ(profile[2], "     0     0     0");

    // The restart input holds the refined values and reads back as the next job.
    bool ok = false;
    Reset_Stacking_Program();
    Read_Stacking_Input("fit_new.lrx", ok);
    ASSERT_TRUE(ok) << Input_Error_Text;
    EXPECT_NEAR(Stacking_Model.Scale_Factor, 2.5, 1e-3);
    EXPECT_NEAR(Stacking_Model.Trans_Alpha(2, 1), 0.3, 1e-3);
    EXPECT_NEAR(Stacking_Model.Trans_Alpha(2, 2), 0.7, 1e-3);
    EXPECT_EQ(Calculation.Calc_Mode, Calc_LMA);
    EXPECT_EQ(Stacking_Model.Laue_Code, 10);
    EXPECT_EQ(Refined_Name(2), "alpha0101");
}

// A shift that would take the number of layers in the crystal below one stops at one layer, in
// the model that the next evaluation uses and in the state that the final list shows; a count
// at or above one is taken as shifted.
TEST(Refinement, The_Number_Of_Layers_Never_Goes_Below_One) {
    auto& S = Stacking_Model;
    const struct {
        float value, multiplier, shift, expected;
    } cases[] = {
        {3.0f, 1.0f, -5.0f, 1.0f},  {3.0f, 1.0f, -2.0f, 1.0f},   {3.0f, 1.0f, -2.5f, 1.0f},
        {3.0f, 1.0f, -1.5f, 1.5f},  {3.0f, -1.0f, 4.0f, 1.0f},   {3.0f, 2.0f, 1.0f, 5.0f},
        {1.0f, 1.0f, -1e-3f, 1.0f}, {20.0f, 0.5f, -60.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.multiplier << " " << c.shift);
        S.N_Refined = 1;
        Refined_Target = {Refined_Target_Record{.kind = Refined_Target_Record::Global,
                                                .slot = global_slot::Num_Layers}};
        S.Refined_Param(1) = 1;
        S.Refined_Mult(1) = c.multiplier;
        S.Refined_Value(1) = c.value;
        S.Param_Value(1) = 0.25f;
        quarnel::LM_State_Vector state;
        state.npar = 1;
        state.value(1) = 0.25f + c.shift;
        state.sigma(1) = 0.1f;
        EXPECT_FLOAT_EQ(Reported_State(state).value(1), c.expected);
        Apply_Final_Shifts(state);
        EXPECT_FLOAT_EQ(S.Refined_Value(1), c.expected);
        EXPECT_FLOAT_EQ(Stacking_Core_Data.l_cnt, c.expected);
        EXPECT_GE(Bounded_Value(1, c.value + c.multiplier * c.shift), 1.0f);
    }
    S.N_Refined = 0;
    Refined_Target.clear();
}

TEST(Refinement, Residuals_Chi2_R_And_Excluded_Limits) {
    Reset_Stacking_Program();
    quarnel::Diffraction_Pattern p;
    quarnel::Allocate_Pattern_Arrays(p, 5);
    Profile_At_Points = Array<float, 1>(5);
    const float y[5] = {100, 200, 50, 60, 70};
    const float c[5] = {90, 210, 50, 60, 70};
    for (int i = 1; i <= 5; ++i) {
        p.x(i) = 9.0f + static_cast<float>(i);
        p.y(i) = y[i - 1];
        p.sigma(i) = 25.0f;
        Profile_At_Points(i) = c[i - 1];
    }
    Stacking_Model.Scale_Factor = 1.0f;
    LM_State_Data.npar = 1;
    // Points at 12, 13 and 14 degrees are excluded, the limits included.
    Experimental.N_Excluded = 1;
    Experimental.Excluded_Low = {12.0f};
    Experimental.Excluded_High = {14.0f};
    Array<float, 1> fvec(5);
    fvec.fill(-7.0f);
    float chi2 = 0, r = 0;
    Calc_Stacking_Residuals(p, chi2, fvec, r);
    // Observed 100 and 200 against 90 and 210: R = 100 x 20 / 300.
    EXPECT_NEAR(r, 6.66667, 1e-4);
    EXPECT_FLOAT_EQ(fvec(1), 2.0f);
    EXPECT_FLOAT_EQ(fvec(2), -2.0f);
    EXPECT_FLOAT_EQ(fvec(3), -7.0f);
    EXPECT_FLOAT_EQ(fvec(5), -7.0f);
    // Two points used and one parameter: 8 / (2 - 1); the excluded points do not count.
    EXPECT_FLOAT_EQ(chi2, 8.0f);
    EXPECT_FLOAT_EQ(p.ycalc(2), 210.0f);

    // Five points with a sum of squares of 8 and one parameter: 8 / 4.
    Experimental = Experimental_Settings{};
    Calc_Stacking_Residuals(p, chi2, fvec, r);
    EXPECT_FLOAT_EQ(chi2, 2.0f);

    // Scale, interpolated background, Chebyshev terms and a background pattern add up.
    auto& S = Stacking_Model;
    S.Scale_Factor = 2.0f;
    S.Bgr_Chebyshev = true;
    S.N_Cheb_Coeffs = 2;
    S.Cheb_Coeff(1) = 10.0f, S.Cheb_Coeff(2) = 2.0f;
    S.N_Bgr_Patterns = 1;
    S.Bgr_Pattern_Scale(1) = 0.5f;
    Background_Pattern_Matrix = Array<float, 2>(5, 1);
    for (int i = 1; i <= 5; ++i) Background_Pattern_Matrix(i, 1) = 4.0f * static_cast<float>(i);
    p.bgr(3) = 7.0f;
    Calc_Stacking_Residuals(p, chi2, fvec, r);
    // Point 1 (u = -1): 2 x 90 + 0 + 12 + 2; point 3 (u = 0): 2 x 50 + 7 + 8 + 6.
    EXPECT_FLOAT_EQ(p.ycalc(1), 194.0f);
    EXPECT_FLOAT_EQ(p.ycalc(3), 121.0f);
    EXPECT_FLOAT_EQ(p.scale, 2.0f);
    EXPECT_FLOAT_EQ(fvec(3), (50.0f - 121.0f) / 5.0f);
}

// T_k(u) by the three-term recurrence.
double Chebyshev_T(int k, double u) {
    double t0 = 1.0, t1 = u;
    if (k == 0) return t0;
    for (int j = 1; j < k; ++j) {
        const double t2 = 2.0 * u * t1 - t0;
        t0 = t1;
        t1 = t2;
    }
    return t1;
}

TEST(Refinement, Chebyshev_Background_Maps_The_Whole_Range) {
    Reset_Stacking_Program();
    auto& S = Stacking_Model;
    S.Bgr_Chebyshev = true;
    S.N_Cheb_Coeffs = 2;
    S.Cheb_Coeff(1) = 10.0f, S.Cheb_Coeff(2) = 2.0f;
    EXPECT_NEAR(Chebyshev_Background(20.0f, 20.0f, 100.0f), 12.0f, 1e-5);
    EXPECT_NEAR(Chebyshev_Background(60.0f, 20.0f, 100.0f), 8.0f, 1e-5);
    EXPECT_NEAR(Chebyshev_Background(100.0f, 20.0f, 100.0f), 12.0f, 1e-5);
    // Coefficient k multiplies T_k for k >= 2 (and T_0 for the first), over u in [-1, 1].
    S.N_Cheb_Coeffs = 4;
    S.Cheb_Coeff(3) = -1.5f, S.Cheb_Coeff(4) = 0.25f;
    for (int i = 0; i <= 16; ++i) {
        const double x = 20.0 + 5.0 * i;
        const double u = 2.0 * (x - 60.0) / 80.0;
        const double expected =
            10.0 + 2.0 * Chebyshev_T(2, u) - 1.5 * Chebyshev_T(3, u) + 0.25 * Chebyshev_T(4, u);
        EXPECT_NEAR(Chebyshev_Background(static_cast<float>(x), 20.0f, 100.0f), expected, 2e-5)
            << x;
    }
}

// Simulates the twin-fault job (fault 0.3 unless given, scale 2.5, background 20) over 35-80
// degrees and
// writes it as obs.dat, without noise or with the program's own counting noise.
const std::string Broad_Profile =
    "INSTRUMENTAL\nRADIATION X-RAY\nWAVELENGTH 1.5406\n"
    "PSEUDO-VOIGT 0.05 -0.01 0.02 0.0 5000 5000\n 0 0 0 0 0 0\n";

void Write_Observed(bool noise, bool broad = false, const std::string& alpha = "0.3",
                    const std::string& repeat = "0.7") {
    Lrx_Job sim = Twin_Fault_Job(alpha, repeat);
    if (broad) sim.instrumental = Broad_Profile;
    sim.calculation =
        "CALCULATION\nSIMULATION\nPOWDER 35 80 0.05 SCALEF 2.5 BCKG_LEVEL 20\n"
        "REPLACE_FILES\n";
    Write_File("sim.lrx", sim.Text());
    Sfc_Path();
    Console_Capture console;
    quarnel::runtime::Put_Uniform_Seed({271828, 314159});
    ASSERT_EQ(Run_Layrex({"sim.lrx"}), 0);
    if (noise) {
        std::filesystem::copy_file("sim.dat", "obs.dat",
                                   std::filesystem::copy_options::overwrite_existing);
        return;
    }
    std::string obs = "! noise-free\n 35.0 0.05 80.0\n";
    for (int i = 1; i <= Stacking_Core_Data.Pattern_Point_Count; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, " %.6g", 20.0 + 2.5 * Broadened_Spectrum(i));
        obs += value;
        if (i % 8 == 0) obs += "\n";
    }
    Write_File("obs.dat", obs + "\n");
}

TEST(Refinement, Noisy_Pattern_Refines_Within_Three_Deviations) {
    Scratch_Directory scratch;
    Write_Observed(true);
    Lrx_Job fit = Twin_Fault_Job("0.2", "0.8");
    fit.calculation = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 200\nTOL 1e-6\nNPRINT 0\n";
    fit.experimental = "EXPERIMENTAL\nFILE obs.dat 2.0 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n";
    Write_File("fit.lrx", fit.Text());
    Console_Capture console;
    ASSERT_EQ(Run_Layrex({"fit.lrx"}), 0);
    const auto& S = Stacking_Model;
    const auto& V = LM_State_Data;
    EXPECT_NEAR(S.Refined_Value(1), 2.5, 3.0 * V.sigma(1));
    EXPECT_GT(V.sigma(1), 0.0f);
    // Parameter 2 moves the fault probability by its shift.
    EXPECT_NEAR(Stacking_Core_Data.Transition_Probability(2, 1), 0.3, 3.0 * V.sigma(2));
    EXPECT_GT(V.sigma(2), 0.0f);
}

// A pattern without faults, with its counting noise, refined from a fault probability of
// 0.02: the fit would take the probability below 0 (and its complement above 1); it stops at
// the ends of [0, 1], and the restart input holds probabilities the reader takes and runs.
TEST(Refinement, Probabilities_Stay_Within_Zero_And_One_And_The_Restart_Input_Runs) {
    Scratch_Directory scratch;
    Write_Observed(true, false, "0", "1");
    Lrx_Job fit = Twin_Fault_Job("0.02", "0.98");
    fit.calculation =
        "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 200\nTOL 1e-6\nNPRINT 0\nREPLACE_FILES\n";
    fit.experimental = "EXPERIMENTAL\nFILE obs.dat 2.5 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n";
    Write_File("fit.lrx", fit.Text());
    {
        Console_Capture console;
        ASSERT_EQ(Run_Layrex({"fit.lrx"}), 0);
    }
    const auto& K = Stacking_Core_Data;
    for (int from = 1; from <= 2; ++from)
        for (int to = 1; to <= 2; ++to) {
            const double p = K.Transition_Probability(to, from);
            EXPECT_GE(p, 0.0) << from << " " << to;
            EXPECT_LE(p, 1.0) << from << " " << to;
            EXPECT_NEAR(p, from == to ? 1.0 : 0.0, 2e-3) << from << " " << to;
        }
    int lt_lines = 0;
    for (const auto& l : console_test::File_Lines("fit_new.lrx"))
        if (l.rfind("LT ", 0) == 0) {
            const double p = std::stod(l.substr(3, 12));
            EXPECT_TRUE(p >= 0.0 && p <= 1.0) << l;
            ++lt_lines;
        }
    EXPECT_EQ(lt_lines, 4);
    Console_Capture console;
    EXPECT_EQ(Run_Layrex({"fit_new.lrx"}), 0) << Input_Error_Text;
}

// A refinement whose restart input cannot be written (a folder stands in its place) fails and
// leaves the profile file of an earlier run as it was: the two take their places together.
TEST(Refinement, A_Restart_Input_That_Cannot_Be_Written_Leaves_The_Profile_File) {
    Scratch_Directory scratch;
    Write_Observed(false);
    Lrx_Job fit = Twin_Fault_Job("0.25", "0.75");
    fit.calculation =
        "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 50\nTOL 1e-5\nNPRINT 0\nREPLACE_FILES\n";
    fit.experimental = "EXPERIMENTAL\nFILE obs.dat 2.0 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n";
    Write_File("fit.lrx", fit.Text());
    Write_File("fit.prf", "the profile of an earlier run\n");
    std::filesystem::create_directory("fit_new.lrx");
    Console_Capture console;
    EXPECT_EQ(Run_Layrex({"fit.lrx"}), 1);
    EXPECT_TRUE(Has_Line(console.lines(), " => The output file .lrx cannot be created"));
    EXPECT_EQ(console_test::Read_File("fit.prf"), "the profile of an earlier run\n");
}

TEST(Refinement, Cell_Length_And_Stacking_Vector_Refine_Back) {
    Scratch_Directory scratch;
    // Peaks a few steps wide, so that a start a peak width away still sees the way.
    Write_Observed(false, true);
    // Start from a = b = 2.552 and tz = 0.998 on every transition, the fault probability fixed.
    Lrx_Job fit = Twin_Fault_Job("0.3", "0.7");
    fit.structural =
        "STRUCTURAL\nCELL 2.552 2.552 2.087121 120\n 41 41 0 0\nSYMM 6/MMM\n"
        "NLAYERS 2\nLWIDTH INFINITE\n";
    fit.transitions =
        "TRANSITIONS\nLT 0.7 1/3 2/3 0.998\n 0 0 0 51\nLT 0.3 1/3 2/3 0.998\n 0 0 0 51\n"
        "LT 0.3 -1/3 -2/3 0.998\n 0 0 0 51\nLT 0.7 -1/3 -2/3 0.998\n 0 0 0 51\n";
    fit.calculation = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 200\nTOL 1e-6\nNPRINT 0\n";
    fit.experimental = "EXPERIMENTAL\nFILE obs.dat 2.5 0\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n";
    fit.instrumental = Broad_Profile;
    Write_File("fit.lrx", fit.Text());
    Console_Capture console;
    ASSERT_EQ(Run_Layrex({"fit.lrx"}), 0);
    const auto& K = Stacking_Core_Data;
    EXPECT_NEAR(K.cell_a, 2.556191, 1e-3);
    EXPECT_NEAR(K.cell_b, 2.556191, 1e-3);
    EXPECT_NEAR(K.Stacking_Vector(3, 2, 1), 1.0, 1e-3);
    EXPECT_NEAR(K.Stacking_Vector(3, 1, 2), 1.0, 1e-3);
}

TEST(Refinement, Bad_Data_End_The_Run_As_A_Failure_And_Leave_The_Input) {
    Scratch_Directory scratch;
    Write_Observed(false);
    struct Case {
        const char* what;
        std::string experimental, calculation_extra, message;
    };
    const std::string lma = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 50\nTOL 1e-5\nNPRINT 0\n";
    const Case cases[] = {
        {"missing pattern",
         "EXPERIMENTAL\nFILE none.dat 2.0 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n", "",
         " => ERROR: there are no observed points to refine against"},
        // A pattern read in part is none to refine against.
        {"damaged count",
         "EXPERIMENTAL\nFILE bad.dat 2.0 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n", "",
         " The word 1e in line 2 of bad.dat is not a number: 1e 2 3"},
        {"missing background pattern",
         "EXPERIMENTAL\nFILE obs.dat 2.0 11\nFFORMAT FREE\nBGRNUM 1\nBGRPATT none.bgr 1 0\n", "",
         " => ERROR: the background patterns cannot be read: the run is stopped"},
        {"short background pattern",
         "EXPERIMENTAL\nFILE obs.dat 2.0 11\nFFORMAT FREE\nBGRNUM 1\nBGRPATT short.bgr 1 0\n", "",
         " => ERROR: the background patterns cannot be read: the run is stopped"},
        {"pattern beyond the calculated range",
         "EXPERIMENTAL\nFILE obs.dat 2.0 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0\n",
         "POWDER 40 60 0.05\n",
         " => ERROR: the observed pattern (35.000 to 80.000 degrees) reaches beyond the calculated "
         "range (40.000 to 60.000 degrees)"},
    };
    Write_File("short.bgr", "35 0.05 80\n 1 2 3\n");
    Write_File("bad.dat", "35 0.05 80\n 1e 2 3\n");
    for (const auto& c : cases) {
        Lrx_Job fit = Twin_Fault_Job("0.2", "0.8");
        fit.calculation = lma + c.calculation_extra;
        fit.experimental = c.experimental;
        const std::string text = fit.Text();
        Write_File("fit.lrx", text);
        std::filesystem::remove("fit_new.lrx");
        Console_Capture console;
        EXPECT_EQ(Run_Layrex({"fit.lrx"}), 1) << c.what;
        EXPECT_TRUE(Has_Line(console.lines(), c.message)) << c.what << "\n" << console.text();
        EXPECT_TRUE(Has_Line(console.lines(), " => LAYREX was terminated abnormally!")) << c.what;
        EXPECT_EQ(console_test::Read_File("fit.lrx"), text) << c.what;
        EXPECT_FALSE(std::filesystem::exists("fit_new.lrx")) << c.what;
        bool listed = false;
        for (const auto& f : std::filesystem::directory_iterator("."))
            if (f.path().extension() == ".out")
                for (const auto& l : console_test::File_Lines(f.path()))
                    listed = listed || l == c.message;
        EXPECT_TRUE(listed) << c.what;
        for (const auto& f : std::filesystem::directory_iterator("."))
            if (f.path().extension() == ".out") std::filesystem::remove(f.path());
    }
}

// Simulates the job, takes its pattern as the observed one and, after the first evaluation,
// moves each parameter alone: every one must change the residuals.
void Expect_Every_Column_Moves(const Lrx_Job& job, int quantities, int parameters) {
    Write_File("all.lrx", job.Text());
    Sfc_Path();
    Console_Capture console;
    ASSERT_EQ(Run_Layrex({"all.lrx"}), 0);
    const auto& S = Stacking_Model;
    ASSERT_EQ(S.N_Refined, quantities);
    Classify_Refined_Names();
    const int m = Stacking_Core_Data.Pattern_Point_Count;
    auto& obs = Observed_Pattern;
    quarnel::Allocate_Pattern_Arrays(obs, m);
    for (int i = 1; i <= m; ++i) {
        obs.x(i) = 40.0f + 0.05f * static_cast<float>(i - 1);
        obs.y(i) = static_cast<float>(20.0 + Broadened_Spectrum(i));
        obs.sigma(i) = obs.y(i);
    }
    const int n = LM_State_Data.npar = parameters;
    Evaluation_State.Eval_Count = 1;
    for (int p = 1; p <= n; ++p) Evaluation_State.Eval_Base(p) = S.Param_Value(p);
    Array<float, 1> x(n), base(m), moved(m);
    for (int p = 1; p <= n; ++p) x(p) = S.Param_Value(p);
    int code = 2;
    Calc_Stacking_Cost(m, n, x, base, code);
    for (int p = 1; p <= n; ++p) {
        Array<float, 1> shifted = x;
        shifted(p) += 0.02f * std::max(std::abs(x(p)), 0.05f);
        moved = base;
        Calc_Stacking_Cost(m, n, shifted, moved, code);
        double change = 0.0;
        for (int i = 1; i <= m; ++i)
            change = std::max(change, double(std::abs(moved(i) - base(i))));
        std::string names;
        for (int k = 1; k <= S.N_Refined; ++k)
            if (S.Refined_Param(k) == p) names += Refined_Name(k) + " ";
        EXPECT_GT(change, 1e-5) << "parameter " << p << ": " << names;
    }
}

Lrx_Job All_Quantities_Job(const std::string& aberration_codes, const std::string& profile_codes,
                           const std::string& cell_codes, const std::string& width_codes,
                           const std::string& atom_codes, const std::string& alpha_code,
                           const std::string& tz_code, const std::string& fw_code) {
    Lrx_Job job = Twin_Fault_Job("0.2", "0.8");
    job.instrumental =
        "INSTRUMENTAL\nRADIATION X-RAY\nWAVELENGTH 1.5406\n"
        "ABERRATIONS 0.01 0.0 0.0\n " +
        aberration_codes +
        "\n"
        "PSEUDO-VOIGT 0.02 -0.005 0.005 0.1 3000 3000\n " +
        profile_codes + "\n";
    job.structural = "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n " + cell_codes +
                     "\nSYMM -3M\nNLAYERS 2\nLWIDTH 300 400\n " + width_codes + "\n";
    // A second atom, so that the height of the first is not a shift of the whole layer.
    job.layer = "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0.01 0.5 0.9\n " + atom_codes +
                "\nATOM CU 2 1/3 2/3 0.4 0.5 0.1\n 0 0 0 0 0\nLAYER 2 = 1\n";
    job.transitions = "TRANSITIONS\nLT 0.8 1/3 2/3 1\n -" + alpha_code +
                      " 0 0 0\nLT 0.2 1/3 2/3 1\n " + alpha_code + " 0 0 " + tz_code +
                      "\nFW 0.01 0 0 0 0 0\n " + fw_code +
                      " 0 0 0 0 0\nLT 0.2 -1/3 -2/3 1\n 0 0 0 0\nLT 0.8 -1/3 -2/3 1\n 0 0 0 0\n";
    job.calculation =
        "CALCULATION\nSIMULATION\nPOWDER 40 52 0.05 SCALEF 1.0 BCKG_LEVEL 20\n"
        "REPLACE_FILES\n";
    return job;
}

TEST(Refinement, Every_Kind_Of_Quantity_Moves_The_Residuals_After_The_First_Evaluation) {
    Scratch_Directory scratch;
    // One parameter per quantity: aberrations, profile, cell, widths, position, Biso,
    // occupancy, probability, stacking vector and an FW term. Twenty quantities on the numbers
    // 2 to 20; the gap at 1 takes the 20 (the FW term).
    Expect_Every_Column_Moves(All_Quantities_Job("21 31 41", "51 61 71 81 91 101", "111 0 121 0",
                                                 "131 141", "0 0 151 161 171", "181", "191", "201"),
                              20, 19);
    // Occupancy, FW term and layer width alone ask for the recomputation they need.
    Expect_Every_Column_Moves(
        All_Quantities_Job("0 0 0", "0 0 0 0 0 0", "0 0 0 0", "11 0", "0 0 0 0 21", "0", "0", "31"),
        3, 3);
}

}  // namespace
}  // namespace layrex_test
