// The reflections of each phase in each pattern: their source by Irf, the initial reflection
// list in its four layouts, and the scattering set-up of a phase (plot range, scattering tables,
// initial magnetic form factors, Lorentz factors times multiplicities).

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/setup/setup_steps.h"
#include "setup_job.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

// Fixture with one included pattern to which two phases contribute, both with Npr 7. A test that
// calls Prepare again starts afresh, so it has to set Ls1 and the reflection counts anew before it
// lists anything.
class Reflections : public Setup_Job {
  protected:
    void SetUp() override {
        Setup_Job::SetUp();
        Phase_Flags.Nph = 2;
        auto& pb = Pattern_Block;
        pb.Pattern_Flags(1) = 1;
        pb.Ls1(1) = 1;
        for (int f = 1; f <= 2; ++f) {
            pb.Phase_Contribution(f, 1) = 1;
            pb.Phase_Npr(f, 1) = 7;
        }
    }
    // The six values are sums of powers of two, hence exact as floats, so the printed columns can
    // be compared as text without rounding doubts.
    static Stand_In_Reflection Reflection(int h, int k, int l) {
        Stand_In_Reflection r{h, k, l};
        r.code = 1;
        r.mult = 6;
        const float refs[6] = {0.125f, 12.5f, 2.5f, 1.25f, 0.5f, 0.75f};
        for (int c = 0; c < 6; ++c) r.refs[c] = refs[c];
        return r;
    }
};

// The first five characters hold the running number and the rest depends only on the reflection,
// so another number before substr(5) gives a later row.
const std::string Row_1 =
    "    1   1      1  -1   0     6       0.125      12.500        2.5000   "
    "1.250   0.500   0.750";

TEST_F(Reflections, ListOfTwoPhasesHasAHeaderEverySixtyReflections) {
    Stand_Ins.reflections = {std::vector<Stand_In_Reflection>(130, Reflection(1, -1, 0)),
                             std::vector<Stand_In_Reflection>(20, Reflection(2, 0, 0))};
    for (int f = 1; f <= 2; ++f) {
        // Phase 2 must come after phase 1: its reflections are stored behind those of phase 1, at
        // a place found from the count that phase 1 leaves.
        Obtain_Phase_Reflections(f, 1);
        List_Initial_Reflections(f, 1);
    }
    const std::string header =
        "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG  "
        "   ETA ";
    const Lines listing = Listing();
    // The 130 and 20 reflections are numbered through to 150, with a header and its blank line
    // before rows 1, 61 and 121. Sixty rows and two header lines make 62, so headers stand at 0,
    // 62 and 124. Phase 2 starts at row 131 with no header of its own.
    ASSERT_EQ(listing.size(), 150u + 3u * 2u);
    for (const int at : {0, 62, 124}) {
        EXPECT_EQ(listing[at], header);
        EXPECT_EQ(listing[at + 1], "");
    }
    EXPECT_EQ(listing[2], Row_1);
    EXPECT_EQ(listing.back(),
              "  150   1      2   0   0     6       0.125      12.500        2.5000 "
              "  1.250   0.500   0.750");
    EXPECT_EQ(Stand_Ins.generate_calls, 2);
    const Lines messages = Messages();
    EXPECT_EQ(Lines(messages.begin(), messages.begin() + 2),
              (Lines{"    => Generating reflections for pattern:       1",
                     " =>                          Phase number:       1"}));
}

TEST_F(Reflections, PackedIndicesOfEitherSignAndTheLayoutsWithPropagationVectors) {
    auto& ra = Reflection_Arrays;
    Phase_Flags.Nph = 1;
    Pattern_Block.Phase_Refl_Count(1, 1) = 2;
    // The bytes are the code 1, then h, k and l each raised by 128: 0x81 is 1, 0x7F is -1 and 0x80
    // is 0. The negated word has to give the same row, so the magnitude is needed before
    // unpacking; the bytes of the negative number itself, 0xFE7E8080, would read as -2 0 0.
    ra.IREFS(1, 1) = 0x01817F80;
    ra.IREFS(2, 1) = -0x01817F80;
    for (int j = 1; j <= 2; ++j) {
        ra.MLT(j, 1) = 6;
        ra.IHKL(j, 1) = 3;
        const float refs[6] = {0.125f, 12.5f, 2.5f, 1.25f, 0.5f, 0.75f};
        for (int c = 1; c <= 6; ++c) ra.REFS(j, c, 1) = refs[c - 1];
    }
    List_Initial_Reflections(1, 1);
    EXPECT_EQ(Listing()[2], Row_1);
    EXPECT_EQ(Listing()[3], "    2" + Row_1.substr(5));

    Prepare(1);
    Pattern_Block.Ls1(1) = 1;
    Pattern_Block.Phase_Refl_Count(1, 1) = 1;
    // With Nvk at 1 the layout gains the IVK column, filled from IHKL. Npr then chooses the last
    // columns: 7 gives HwL, HwG and ETA, while 5 gives d-spacing, TOF_alpha and TOF_Beta. REFS is
    // not filled after Prepare, so the columns taken from it print as zeros.
    Phase_Flags.Nvk(1) = 1;
    ra.IREFS(1, 1) = 0x01817F80;
    ra.MLT(1, 1) = 6;
    ra.IHKL(1, 1) = 3;
    for (const int npr : {7, 5}) {
        Pattern_Block.Phase_Npr(1, 1) = npr;
        List_Initial_Reflections(1, 1);
    }
    EXPECT_EQ(
        Listing(),
        (Lines{"1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor     "
               "  HwL       HwG     ETA ",
               "",
               "    1   1      1  -1   0    3     6       0.000       0.000        0.0000   "
               "0.000   0.000   0.000",
               "(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor  "
               "  d-spacing      TOF_alpha      TOF_Beta",
               "",
               "    1   1      1  -1   0     3    6       0.000       0.000        0.0000     "
               "   0.0000        0.0000        0.0000"}));
}

TEST_F(Reflections, SourcesOfTheReflectionsByIrf) {
    Phase_Flags.Nph = 1;
    Pattern_Block.Irf(1, 1) = 2;
    Obtain_Phase_Reflections(1, 1);
    EXPECT_EQ(Stand_Ins.read_calls, 1);
    EXPECT_EQ(Messages()[0], "    => Reading reflections for pattern:       1");
    // An excluded pattern neither generates nor reads.
    Pattern_Block.Pattern_Flags(1) = 0;
    for (const int irf : {-1, 0, 1, -3}) {
        Pattern_Block.Irf(1, 1) = irf;
        Obtain_Phase_Reflections(1, 1);
    }
    // The counters run on through the test, so a sum of 1 is the single read made before the
    // pattern was excluded.
    EXPECT_EQ(Stand_Ins.read_calls + Stand_Ins.generate_calls, 1);
    // The pattern is still excluded here, so an illegal Irf stops the run even for a pattern that
    // needs no reflections.
    Pattern_Block.Irf(1, 1) = 5;
    EXPECT_EQ(Stop_Message([] { Obtain_Phase_Reflections(1, 1); }), " Illegal IRF value");
}

TEST_F(Reflections, IntegratedIntensitiesAndLaueSetsAreReadSimulatedSetsStop) {
    const std::string stop =
        " Integrated intensities, Laue and single-crystal data cannot be used by this engine";
    // An integrated phase reads its .int file: without one, the open error stops the run.
    Run_File_Names(0) = "no_such_job";
    Run_File_Names(1) = "no_such_data";
    Pattern_Block.Irf(1, 1) = -4;
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the stop text and leaves its end open.
    EXPECT_EQ(Stop_Message([] {
                  Obtain_Phase_Reflections(1, 1);
              }).rfind(" => Error opening a (hkl)-file: no_such_job1.hkl", 0),
              0u);
    // A phase of a pattern of sets reads the set files: a missing one stops the run, naming it.
    Prepare(1);
    Pattern_Block.Irf(1, 1) = 4;
    Pattern_Block.Uni(1) = 10;
    Pattern_Block.Num_Sets(1) = 1;
    Pattern_Block.Intensity_File_Names(1, 1) = "no_such_set.dat";
    EXPECT_NE(Stop_Message([] { Obtain_Phase_Reflections(1, 1); }), "");
    const auto messages = Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), " => File: no_such_set.dat"),
              messages.end());
    // A simulation generates its reflections, but not those of sets of data type 10.
    Prepare(1);
    Run_Controls.Cry = 4;
    Pattern_Block.Uni(1) = 10;
    EXPECT_EQ(Stop_Message([] { Obtain_Phase_Reflections(1, 1); }), stop);
}

// Fixture of one phase with two atoms and data from 10 to 120. The excluded ranges 0 to 12 and 115
// to 180 overlap both ends and leave 12 to 115. Nsc and Jtyp are negative so that a test can see
// their magnitudes being passed on.
class Phase_Scattering : public Reflections {
  protected:
    void SetUp() override {
        Reflections::SetUp();
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 2;
        auto& pb = Pattern_Block;
        pb.Thmin(1) = 10.0f;
        pb.Thmax(1) = 120.0f;
        pb.Nex(1) = 2;
        pb.Excl_Low(1, 1) = 0.0f;
        pb.Excl_High(1, 1) = 12.0f;
        pb.Excl_Low(2, 1) = 115.0f;
        pb.Excl_High(2, 1) = 180.0f;
        pb.Disp_Wavelength_Index(1) = 3;
        pb.Nsc(1) = -2;
        pb.Jtyp(1, 1) = -1;
    }
};

TEST_F(Phase_Scattering, PlotRangeWithinTheDataLessTheExcludedEnds) {
    // Limits of 0 and 0 give the whole usable range, 12 to 115. Limits 20 and 200 keep the start
    // and cut the end to 115. The range 30 to 30.5 is too narrow to be kept and gives way to the
    // whole one. The set-up writes its result over the limits, so each case sets both again.
    const struct {
        float start, end, lo, hi;
    } cases[] = {
        {0.0f, 0.0f, 12.0f, 115.0f}, {20.0f, 200.0f, 20.0f, 115.0f}, {30.0f, 30.5f, 12.0f, 115.0f}};
    for (const auto& c : cases) {
        Pattern_Block.Plot_Start(1) = c.start;
        Pattern_Block.Plot_End(1) = c.end;
        Set_Up_Phase_Scattering(1);
        EXPECT_FLOAT_EQ(Pattern_Block.Plot_Start(1), c.lo);
        EXPECT_FLOAT_EQ(Pattern_Block.Plot_End(1), c.hi);
    }
}

TEST_F(Phase_Scattering, LorentzFactorsTakeTheMultiplicityAfterTheList) {
    Stand_Ins.reflections = {std::vector<Stand_In_Reflection>(1, Reflection(1, -1, 0))};
    Phase_Pattern_Params.Phase_Param_Values(1, 3, 1) = 0.01f;
    Phase_Pattern_Params.Phase_Param_Values(1, 43, 1) = 0.02f;
    Phase_Pattern_Params.Phase_Param_Values(1, 9, 1) = 0.3f;
    Pattern_Block.Ratio_Negative(1) = 1;
    Set_Up_Phase_Scattering(1);
    EXPECT_EQ(Listing()[2], Row_1);
    // The listed row still shows the factor 2.5, while the array now holds 2.5 * 6 = 15. If the
    // multiplication came before the listing, the L-factor column would print 15.
    EXPECT_FLOAT_EQ(Reflection_Arrays.REFS(1, refs_column::profile::Intensity_Factor, 1), 15.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Work_U(1, 1), 0.01f);
    EXPECT_FLOAT_EQ(Pattern_Block.Work_U(2, 1), 0.02f);
    EXPECT_FLOAT_EQ(Run_Controls.Work_Metric(2, 3), 0.3f);
    // Pattern, phase, atoms, |Nsc|, anode column and |Jtyp|.
    EXPECT_EQ(Stand_Ins.scattering_calls, Lines{"1 1 2 2 3 1"});
}

TEST_F(Phase_Scattering, ProfileMatchingOfVariableScaleLoadsNoTablesButListsModelAtoms) {
    Phase_Flags.Jbt(1) = 3;
    Atom_Arrays.Atom_Label(2) = "Ni1";
    Atom_Arrays.Atom_Type(2) = "MPOL";
    // Magnetic species 1 (stored negated) with <j0> = 0.5 exp(-2 s^2) + 0.5, and the weight of
    // <j0> 2: the form factor is 0.269542 (exp(-2 s^2) + 1).
    Atom_Arrays.Atom_Mag_Species(2, 1) = -1;
    Pattern_Block.Scatt_Table_Y(1, 1, 1) = 0.5f;
    Pattern_Block.Scatt_Table_Y(2, 1, 1) = 2.0f;
    Pattern_Block.Scatt_Table_Y(7, 1, 1) = 0.5f;
    Atom_Arrays.xl(2, 19) = 2.0f;
    Set_Up_Phase_Scattering(1);
    EXPECT_EQ(Stand_Ins.scattering_calls, Lines{});
    const Lines listing = Listing();
    ASSERT_EQ(listing.size(), 4u + 10u);
    EXPECT_EQ(listing[1], " => Initial magnetic form-factor for atom: Ni1     MPOL");
    EXPECT_EQ(listing[2],
              "    100 values starting at sinTheta/Lambda=0.01 and ending at "
              "sinTheta/Lambda=1.00 (step=0.01): ");
    EXPECT_EQ(listing[3], "");
    const auto value = [](double s) { return 0.269542 * (std::exp(-2.0 * s * s) + 1.0); };
    EXPECT_EQ(listing[4].substr(0, 24), "     0.53903     0.53887");
    EXPECT_NEAR(std::stod(listing[4].substr(0, 12)), value(0.01), 1e-5);
    EXPECT_NEAR(std::stod(listing[13].substr(108)), value(1.0), 1e-5);
}

}  // namespace
