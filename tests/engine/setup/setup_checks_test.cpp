// The data section of each pattern and the end of the set-up: banner, global parameters and
// their limits, the anomalous-dispersion column, holes in the normal matrix, zero counts, the
// capacity of the point arrays and the calculation mode of each pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/setup/setup_steps.h"
#include "setup_job.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

class Pattern_Data : public Setup_Job {};

TEST_F(Pattern_Data, BannerGlobalParametersAndTheRefinedWavelength) {
    auto& pb = Pattern_Block;
    auto& g = Global_Params;
    // A calculated pattern, with a range of a few points so that it stays far below the capacity
    // of the point arrays.
    pb.Job(1) = 2;
    pb.Step(1) = 1.0f;
    pb.Thmax(1) = 3.0f;
    pb.MORE(1) = 1;
    // With the background read from a file, slots 14 to 17 are the constants a, b, c and d of its
    // transformation and not polynomial coefficients.
    pb.Nba(1) = 1;
    pb.Nba_Sign(1) = 1;
    g.Global_Param_Values(1, 1) = -0.0123f;
    g.Global_Param_Codes(1, 1) = 11.0f;
    g.Global_Param_Values(9, 1) = 1.5411f;
    g.Global_Param_Codes(9, 1) = 21.0f;
    // A different value in each slot shows which slot a line prints: 1.0, 1.1 and 1.2 are slots 10
    // to 12 in the microabsorption line, 1.4 to 1.7 are slots 14 to 17. The 1.3 of slot 13 appears
    // nowhere in this listing.
    for (int s = 10; s <= 17; ++s) g.Global_Param_Values(s, 1) = 0.1f * s;
    Write_Pattern_Data_Section(1);
    const Lines expected = {"",
                            " =>--------------------------->",
                            " =>------->  PATTERN number:  1",
                            " =>--------------------------->",
                            " => Global parameters and codes ==>",
                            " => Zero-point:    -0.0123   11.0000",
                            " => Refined Wavelength:  1.541100   21.00",
                            " => Microabsorption parameters P0,Cp,Tau:   1.0000    0.00  1.1000    "
                            "0.00  1.2000    0.00",
                            "",
                            " => Background read from file and transformed according to:",
                            "    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b",
                            "",
                            " => Background coefficients a,b,c,d and codes ==>",
                            "",
                            "              1.400000    1.500000    1.600000    1.700000",
                            "                  0.00        0.00        0.00        0.00",
                            " => Displacement peak-shift parameter and code:     0.00    0.00",
                            " => Transparency peak-shift parameter and code:     0.00    0.00"};
    EXPECT_EQ(Listing(), expected);
    // The summary gets short remarks in place of the values and codes.
    EXPECT_EQ(Summary(), (Lines{" => Wavelength is refined", " => Microabsorption is refined"}));
    // The refined wavelength of slot 9 is also stored as the pattern's second wavelength.
    EXPECT_FLOAT_EQ(pb.Lambda(2, 1), 1.5411f);
}

// A code of 0.5 is no refinement; a refined wavelength given no value (0.01 or less) starts from
// the pattern's own, where its shifts on 0 would make it a few thousandths of an angstrom.
TEST_F(Pattern_Data, WavelengthCodesAtTheLimitAndRefinedWavelengthsGivenNoValue) {
    // The limit itself, 0.5, does not count as a refinement, and 0.51 does. In the first case the
    // slot keeps its 1.2; in the other two a value of 0.005 or 0 is replaced by 1.54056, the
    // pattern's first wavelength.
    const struct {
        float code, value;
        const char* line;  // the listing's wavelength line, empty for none
        float slot;        // slot 9 afterwards
    } cases[] = {{0.5f, 1.2f, "", 1.2f},
                 {0.51f, 0.005f, " => Refined Wavelength:  1.540560    0.51", 1.54056f},
                 {21.0f, 0.0f, " => Refined Wavelength:  1.540560   21.00", 1.54056f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Begins each case afresh, so that the listing counted below holds the lines of that case
        // alone.
        Prepare(1);
        Pattern_Block.Job(1) = 2;
        Pattern_Block.Step(1) = 1.0f;
        Pattern_Block.Thmax(1) = 3.0f;
        Global_Params.Global_Param_Values(9, 1) = c.value;
        Global_Params.Global_Param_Codes(9, 1) = c.code;
        Write_Pattern_Data_Section(1);
        const Lines listing = Listing();
        // Counts by the start of the line, so that a wavelength line with an unexpected number
        // would be noticed even where none is due.
        const auto refined = std::count_if(
            listing.begin(), listing.end(),
            [](const std::string& l) { return l.rfind(" => Refined Wavelength:", 0) == 0; });
        // An empty string begins with its terminating zero, so *c.line is false for the case that
        // expects no line.
        EXPECT_EQ(refined, *c.line ? 1 : 0);
        if (*c.line) {
            EXPECT_GE(Find_Line(listing, c.line), 0);
        }
        // The first wavelength is the source of the starting value and must itself stay unchanged.
        EXPECT_FLOAT_EQ(Pattern_Block.Lambda(1, 1), 1.54056f);
        EXPECT_FLOAT_EQ(Global_Params.Global_Param_Values(9, 1), c.slot);
    }
}

TEST_F(Pattern_Data, ConversionConstantsOfTimeOfFlightAndEnergyPatterns) {
    auto& pb = Pattern_Block;
    pb.Uni(1) = 1;
    pb.Npr(1) = 10;
    pb.Dtt1_Total(1) = 7500.25f;
    pb.Dtt2_Total(1) = -1.5f;
    pb.TwoTheta_Bank(1) = 145.0f;
    pb.Nba(1) = 5;
    pb.Nba_Sign(1) = -1;
    List_Background_And_Instrument(1);
    const Lines listing = Listing();
    EXPECT_EQ(listing[0], " => Background parameters and codes for Chebychev polynomials ==>");
    // A heading, eight lines for the Chebychev coefficients and codes, and eight for the
    // conversion constants, which therefore begin at index 9.
    EXPECT_EQ(listing.size(), 1u + 8u + 8u);
    EXPECT_EQ(listing[9],
              " => D-spacing to T.O.F. coefficient dtt1 and code:   7500.250     0.000");
    EXPECT_EQ(listing[11], " => T.O.F. 2theta average detector angle      :    145.000");
    EXPECT_EQ(listing[12], " => T.O.F. Zero for Thermal spectrum and code :      0.000     0.000");
    // The same constants are now listed for an energy-dispersive pattern, with Fourier filtering
    // as the background model: one line gives the window where the Chebychev series took nine.
    pb.Uni(1) = 2;
    pb.Nba(1) = 2;
    pb.Fourier_Filtering_Window(1) = 30.0f;
    List_Background_And_Instrument(1);
    const Lines all = Listing();
    // The listing grows from call to call. The first call wrote 17 lines, so the second begins at
    // index 17.
    const Lines energy(all.begin() + 17, all.end());
    EXPECT_EQ(energy,
              (Lines{" => Window for Fourier filtering :   30.00",
                     " =>    s=1/d to Energy(Kev) coefficient dtt1 and code:   7500.250     "
                     "0.000",
                     " =>    s=1/d to Energy(Kev) coefficient dtt2 and code:     -1.500     "
                     "0.000",
                     " => X-rays Energy Dispersive 2theta detector angle:    145.000"}));
}

TEST_F(Pattern_Data, CalculatedPatternsOfMaxPointPointsPassAndOneMoreStops) {
    // From 1 to N in steps of 1 there are N points, so Thmax is the point count here. 4000 fills
    // the arrays exactly and is accepted; 4001 is the first count that is not.
    for (const int points : {4000, 4001}) {
        Prepare(1);
        Pattern_Block.Job(1) = 2;
        Pattern_Block.Thmin(1) = 1.0f;
        Pattern_Block.Step(1) = 1.0f;
        Pattern_Block.Thmax(1) = static_cast<float>(points);
        const std::string stop = Stop_Message([] { Write_Pattern_Data_Section(1); });
        if (points == 4000) {
            EXPECT_EQ(stop, "");
            continue;
        }
        EXPECT_EQ(stop, " Too many data points");
        const Lines listing = Listing();
        // The iterator end() - 4 is valid only with at least four lines, hence an ASSERT, which
        // leaves the test, and not an EXPECT.
        ASSERT_GE(listing.size(), 4u);
        EXPECT_EQ(Lines(listing.end() - 4, listing.end()),
                  (Lines{" => Program can handle only 4000 points", "      4001 points were input",
                         "", " =>  Too many data points"}));
        const Lines messages = Messages();
        // The remark on the point count stands just before the last message.
        EXPECT_EQ(messages[messages.size() - 2], " =>  Too many data points NPTS>MaxPOINT!");
    }
}

TEST_F(Pattern_Data, AnomalousDispersionColumnFollowsTheWavelength) {
    // The expected column falls as the wavelength grows: 2.2 gives 1, 1.9 gives 2, 1.5406 gives 3,
    // 0.71073 gives 4 and 0.5 gives 5. Job 1, neutron data, has no column and gets 0 although its
    // wavelength is the same as that of the first pattern.
    const struct {
        int job;
        float lambda;
        int index;
    } cases[] = {{0, 1.5406f, 3}, {2, 0.71073f, 4}, {0, 0.5f, 5},
                 {-4, 2.2f, 1},   {0, 1.9f, 2},     {1, 1.5406f, 0}};
    Prepare(6);
    Dimensions.Number_of_Patterns = 6;
    for (int p = 1; p <= 6; ++p) {
        Pattern_Block.Job(p) = cases[p - 1].job;
        Pattern_Block.Lambda(1, p) = cases[p - 1].lambda;
        // Starts from an index that no case expects, so a pattern passed over by the function
        // would show, the neutron pattern included.
        Pattern_Block.Disp_Wavelength_Index(p) = 9;
    }
    Set_Dispersion_Wavelength_Index();
    for (int p = 1; p <= 6; ++p)
        EXPECT_EQ(Pattern_Block.Disp_Wavelength_Index(p), cases[p - 1].index);
}

// ---------------------------------------------------------------------------------------------
// Holes, zero counts and capacity

class Final_Checks : public Setup_Job {
  protected:
    // One phase with one atom and ten points. The variances are 1 because a zero would count as a
    // point of zero counts and be altered, which a test should bring about only on purpose.
    void SetUp() override {
        Setup_Job::SetUp();
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 1;
        Pattern_Block.NPTS(1) = 10;
        for (int i = 1; i <= 10; ++i) Point_Arrays.VAR(i, 1) = 1.0f;
    }
};

TEST_F(Final_Checks, AParameterNumberThatNoItemCarriesIsAHole) {
    // The numbers 1 to 5 are spread over global, phase, atom and propagation-vector parameters, so
    // each of these has to be searched. Slot 64 is the sole carrier of 4: a scan of the atom slots
    // that ended earlier would report a hole.
    Global_Params.Global_Param_Numbers(1, 1) = 1;
    Phase_Pattern_Params.Phase_Param_Numbers(1, 1800, 1) = 2;
    Atom_Arrays.xl_Number(1, 1) = 3;
    Atom_Arrays.xl_Number(1, 64) = 4;
    // The number 2 is carried twice, here and by the phase parameter in slot 1800. Sharing a
    // number is allowed and leaves no hole.
    Atom_Arrays.xl_Number(1, 2) = 2;
    Phase_Flags.Nvk(1) = 1;
    Phase_Flags.Kvec_Numbers(1, 3, 1) = 5;
    Run_Controls.Num_Refined_Params = 5;
    Check_Normal_Matrix_And_Counts();
    // The atom carries 3, 4 and 2, but the count is 2: it agrees with 3 and 4 alone, as 2 also
    // belongs to the phase parameter.
    EXPECT_EQ(Phase_Flags.Phase_Atom_Param_Count(1), 2);

    // Raising the count by one, with the codes unchanged, makes 6 the single number without a
    // carrier.
    Run_Controls.Num_Refined_Params = 6;
    EXPECT_EQ(Stop_Message([] { Check_Normal_Matrix_And_Counts(); }),
              " Hole(s) in the Normal Matrix");
    // The listing ends with the detail, then the stop's reason.
    const Lines listing = Listing();
    // The listing still holds what the earlier call may have written, so its end is compared and
    // not the whole.
    ASSERT_GE(listing.size(), 3u);
    EXPECT_EQ(Lines(listing.end() - 3, listing.end()),
              (Lines{" => Hole in the matrix!, element   6in the Normal matrix is missing", "",
                     " =>  Hole(s) in the Normal Matrix"}));
    const Lines messages = Messages();
    ASSERT_GE(messages.size(), 4u);
    // The detail of the hole is fourth from the end and the total third from the end, before the
    // messages of the stop itself.
    EXPECT_EQ(messages[messages.size() - 4],
              "    => Hole in the matrix!, missing element:       6");
    EXPECT_EQ(messages[messages.size() - 3],
              " => 1 of the parameter numbers 1 to 6 carry no code (the first: 6)");
}

// A count far beyond the codes lists its first twenty holes and counts them all.
TEST_F(Final_Checks, ManyHolesAreCountedNotAllListed) {
    // Number 1 is the only one carried, so 2 to 5000 are holes: 4999 of them, the first being 2.
    Global_Params.Global_Param_Numbers(1, 1) = 1;
    Run_Controls.Num_Refined_Params = 5000;
    EXPECT_EQ(Stop_Message([] { Check_Normal_Matrix_And_Counts(); }),
              " Hole(s) in the Normal Matrix");
    int listed = 0;
    const Lines messages = Messages();
    // The comparison gives true or false, which adds 1 or 0 to the count.
    for (const auto& m : messages) listed += m.find("missing element:") != std::string::npos;
    EXPECT_EQ(listed, 20);
    EXPECT_EQ(messages[messages.size() - 3],
              " => 4999 of the parameter numbers 1 to 5000 carry no code (the first: 2)");
}

TEST_F(Final_Checks, SearchJobsLookForNoHoles) {
    Run_Controls.Cry = 3;
    // None of the four numbers is carried, which would stop a run with Cry = 0. An empty stop
    // message means that the check ran to its end.
    Run_Controls.Num_Refined_Params = 4;
    EXPECT_EQ(Stop_Message([] { Check_Normal_Matrix_And_Counts(); }), "");
}

TEST_F(Final_Checks, ZeroCountsOfAProfileRefinementAreFixed) {
    // Point 7 alone has no counts and no variance. As a conventional weight is 1 / variance, a
    // zero there could not be used; the variance of 1E6 leaves the point in the pattern with a
    // weight of 0.000001.
    Point_Arrays.VAR(7, 1) = 0.0f;
    Point_Arrays.Y(7, 1) = 0.0f;
    Point_Arrays.TXV(7, 1) = 12.34f;
    Check_Normal_Matrix_And_Counts();
    EXPECT_EQ(Listing(),
              Lines{" => Zero counts at step no.      7 at 2theta/TOF/E(KeV):        12.3400  "
                    "Intensity fixed to 1.0 and variance to 1E6"});
    EXPECT_FLOAT_EQ(Point_Arrays.Y(7, 1), 1.0f);
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(7, 1), 1.0e6f);
    // A refinement of integrated intensities leaves them.
    Prepare(1);
    // Phase and points are given again after Prepare, but no variance is. With Cry = 1 the zero at
    // point 1 must then still be there after the check.
    Phase_Flags.Nph = 1;
    Pattern_Block.NPTS(1) = 10;
    Run_Controls.Cry = 1;
    Check_Normal_Matrix_And_Counts();
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(1, 1), 0.0f);
}

TEST_F(Final_Checks, PointsAndReflectionsFillingThePointArraysStop) {
    // Points and reflections share the arrays and their sum must stay below 4000: 3900 + 99 = 3999
    // passes, while 3900 + 100 = 4000 already stops.
    Pattern_Block.NPTS(1) = 4000 - 100;
    Pattern_Block.Phase_Refl_Count(1, 1) = 99;
    EXPECT_EQ(Stop_Message([] { Check_Normal_Matrix_And_Counts(); }), "");
    Pattern_Block.Phase_Refl_Count(1, 1) = 100;
    EXPECT_EQ(Stop_Message([] { Check_Normal_Matrix_And_Counts(); }),
              " Too many reflections or too many points!");
}

TEST_F(Final_Checks, ProfileMatchingOfFixedScaleTakesItsIntensitiesFromAFile) {
    Phase_Flags.Jbt(1) = -2;
    // An Irf of 0 would ask for no reflection file; for a phase with Jbt = -2 the check itself
    // changes it to 2.
    Pattern_Block.Irf(1, 1) = 0;
    Check_Normal_Matrix_And_Counts();
    EXPECT_EQ(Pattern_Block.Irf(1, 1), 2);
}

// ---------------------------------------------------------------------------------------------
// Calculation modes

class Calculation_Modes : public Setup_Job {};

TEST_F(Calculation_Modes, ModeOfEachPatternFromItsPhases) {
    struct Phase {
        // The defaults let a case name just the phase type, the job type and the profile, and add
        // the later members where they matter. Their order is that of the braces below, so a new
        // member belongs at the end.
        int jbt, jtyp, npr, size = 0, str = 0, strain = 0, contributes = 1;
    };
    // One phase with profile 5 gives mode 5 and with profile 7 gives 15, or 10 when uni is 1. A
    // size model or a strain set in Str brings the mode to 0, and so do Jbt 4 and Jtyp -1. In the
    // last case the first phase alone would give 5, but a second phase of another type gives 0
    // even though it does not contribute.
    const struct {
        std::vector<Phase> phases;
        int uni;
        int mode;
    } cases[] = {
        {{{0, 0, 5}}, 0, 5},
        {{{0, 0, 7}}, 0, 15},
        {{{0, 0, 7}}, 1, 10},
        {{{0, 2, 12}}, 0, 5},
        {{{2, 1, 12}}, 0, 1},
        {{{3, 3, 7}}, 0, 11},
        {{{0, 1, 5, 1}}, 0, 0},
        {{{0, 0, 5, 0, 1}}, 0, 0},
        {{{0, 1, 5}, {1, 1, 5}}, 0, 0},
        {{{0, 1, 7}, {-1, 1, 7}}, 0, 10},
        {{{4, 0, 5}}, 0, 0},
        {{{0, -1, 5}}, 0, 0},
        {{{0, 0, 5}, {0, 2, 5}}, 0, 5},
        {{{0, 0, 5}, {1, 1, 5, 0, 0, 0, 0}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Prepare(1);
        // Without this flag the modes are set to 0 whatever the phases are, and the cases that
        // expect another mode would fail.
        Run_Controls.Opt_Flag = true;
        Phase_Flags.Nph = static_cast<int>(c.phases.size());
        Pattern_Block.Uni(1) = c.uni;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) {
            const Phase& ph = c.phases[f - 1];
            Phase_Flags.Jbt(f) = ph.jbt;
            Phase_Flags.Size_Model(f) = ph.size;
            Phase_Flags.Str(f) = ph.str;
            Phase_Flags.Strain_Model(f) = ph.strain;
            Pattern_Block.Jtyp(f, 1) = ph.jtyp;
            Pattern_Block.Phase_Npr(f, 1) = ph.npr;
            Pattern_Block.Phase_Contribution(f, 1) = ph.contributes;
        }
        Select_Calculation_Modes();
        EXPECT_EQ(Pattern_Block.Calculation_Mode(1), c.mode);
    }
}

TEST_F(Calculation_Modes, ReportOfTheModesAndOfNoOptimisation) {
    Prepare(2);
    Dimensions.Number_of_Patterns = 2;
    Phase_Flags.Nph = 1;
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    Pattern_Block.Phase_Npr(1, 1) = 5;
    // A mode left from before, to show that a run without optimisation clears it.
    Pattern_Block.Calculation_Mode(2) = 7;
    Select_Calculation_Modes();
    EXPECT_EQ(Listing(), (Lines{" ", " => No optimization for routine tasks"}));
    EXPECT_EQ(Pattern_Block.Calculation_Mode(2), 0);
    // The second call differs from the first in this flag alone.
    Run_Controls.Opt_Flag = true;
    Select_Calculation_Modes();
    // The second pattern has no phase: its base is 10, and the mode left by the first counts.
    const Lines listing = Listing();
    // Leaves out the two lines written by the first call.
    EXPECT_EQ(Lines(listing.begin() + 2, listing.end()),
              (Lines{" ", " => Optimizations for routine tasks applied:",
                     " => Calculation mode for patter#:   1  CM_XRAYS       ",
                     " => Calculation mode for patter#:   2  PV_XRAYS       ", " "}));
}

}  // namespace
