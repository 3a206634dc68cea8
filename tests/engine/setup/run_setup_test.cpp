// The run set-up as a whole: a silicon job and the garnet job to the end of the preliminary
// calculations with the head of the listing and the summary written out from their layouts,
// every stop of the set-up as one table of small jobs, and the early ends.

#include "engine/setup/run_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/setup/setup_steps.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_format.h"
#include "scattering/scattering_tables_elements.h"
#include "setup_job.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
using namespace setup_test;

// Each test starts from a complete job written into the engine's global blocks, then alters single
// fields, so the alteration has to come after Silicon_Job or Garnet_Job and before the set-up
// runs.
class Run_Setup : public Setup_Job {};

// The listing and the summary both open with this line. The six characters of si.dat and 14 blanks
// make a name field of 20 columns, so another file name needs a different number of blanks.
const std::string Data_Line =
    " => DAT file code: si.dat" + std::string(14, ' ') + " -> Relative contribution: 1.0000";

// The listing is checked as ordered blocks and the summary as a whole, and then the numbers left
// in the global blocks are checked against values worked out by hand.
TEST_F(Run_Setup, SiliconReachesTheEndOfThePreliminaryCalculations) {
    Silicon_Job();
    Set_Up_Run();
    const auto listing = Listing();
    // The head, written out from the layouts of the conditions and options of the listing.
    const std::vector<std::vector<std::string>> blocks = {
        {Data_Line, "", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1", "",
         " => Global Refinement of X-ray powder diffraction data",
         "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)",
         " => Title:Silicon, Cu K-alpha, calculated pattern", "", " => Number of phases:    1",
         " => Number of excluded regions:    1", " => Number of scattering factors supplied:    0",
         " => Conventional weights: w=1.0/Variance(yobs)",
         " => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)",
         " => Background refined by polynomial function",
         " => The    7th default profile function was selected", " => T-C-H Pseudo-Voigt function ",
         "    This function is convoluted with asymmetry due to axial ",
         "    divergence as formulated by: "},
        {"    and using the method of:"},
        {"",
         " ==> INPUT/OUTPUT OPTIONS:",
         "",
         " => Generate file *.PRF for plot",
         " => Generate new input file *.ZID",
         "",
         " => Data supplied in free format for pattern:  1",
         " => Wavelengths:  1.54056 1.54439",
         " => Alpha2/Alpha1 ratio:   0.5000",
         " => Cos(Monochromator angle)=   0.9100",
         " => Asymmetry correction for angles lower than   10.000 degrees",
         " => Absorption correction (AC), muR-eff =   0.0000  0.0000",
         " => Base of peaks: 2.0*HW*    8.00",
         "",
         " => Number of cycles:    5",
         " => Relaxation factors ==>    for coordinates:  1.00",
         " => for anisotropic temperature factors:  1.00",
         " => for halfwidth/strain/size parameters:  1.00",
         " => for lattice constants and propagation vectors:  1.00",
         " => EPS-value for convergence:    0.1",
         "",
         " => Excluded regions for Pattern#  1",
         "    From     to",
         "     78.0000    180.0000",
         "",
         " => Number of Least-Squares parameters varied:     3",
         "",
         " =>--------------------------->",
         " =>------->  PATTERN number:  1",
         " =>--------------------------->",
         " => Global parameters and codes ==>",
         " => Zero-point:     0.0000    0.0000",
         " => Background parameters and codes ==>",
         " => Origin of polynomial at 2theta/TOF/E(KeV):   40.000  ",
         " 0.11200E+03-0.16000E+02 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00",
         "       21.00       31.00        0.00        0.00        0.00        0.00",
         " => Displacement peak-shift parameter and code:     0.00    0.00",
         " => Transparency peak-shift parameter and code:     0.00    0.00"},
        {" ==> Angular range, step and number of points:",
         "     2Thmin:      20.000000  2Thmax:      80.000000  Step:       0.100000  No. of "
         "points:    601",
         " " + std::string(80, '-'), " => Phase  No. 1", "      Silicon" + std::string(63, ' '),
         " " + std::string(80, '-'), " =>-------> Pattern#  1", " => Crystal Structure Refinement",
         " => Preferred orientation vector:   0.0000  0.0000  0.0000", "",
         " =>-------> Data for PHASE: 1", " => Number of atoms:    1",
         " => Number of distance  constraints:    0", " => Number of angle     constraints:    0",
         "", " => Symmetry information on space group: F d -3 m            ",
         " -> The multiplicity of the general position is: 192"},
        {" => The chemical content of the unit cell is: ", "       8.0000 Si     ",
         " => The normalized site occupation numbers in % are: ", "     100.0000 Si       ",
         " => The density (volumic mass) of the compound is:    2.329 g/cm3"},
        {"     --------------------------------------------------------------",
         "      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:",
         "     --------------------------------------------------------------", "",
         "      ->  Parameter number    1   -> Symbolic Name:       Scale_ph1_pat1    "
         "0.15000000E+01",
         "      ->  Parameter number    2   -> Symbolic Name:           Bck_0_pat1    "
         "0.11200000E+03",
         "      ->  Parameter number    3   -> Symbolic Name:           Bck_1_pat1   "
         "-0.16000000E+02",
         "  ", " ", " => Optimizations for routine tasks applied:",
         " => Calculation mode for patter#:   1  PV_XRAYS       ", " "}};
    // Each search begins where the previous block ended. The blocks must therefore appear in this
    // order and cannot overlap, while lines between two blocks may differ without failing the
    // test.
    int at = 0;
    for (const auto& block : blocks) {
        const int found = Find_Block(listing, block, at);
        ASSERT_GE(found, 0) << "block from: " << block.front();
        at = found + static_cast<int>(block.size());
    }
    // After the last block the position must equal the number of lines, so anything the set-up
    // lists after the calculation mode makes the test fail.
    EXPECT_EQ(at, static_cast<int>(listing.size()));

    // The summary is short enough to be compared line for line, without the gaps that the block
    // search of the listing permits. A line added to the summary has to be added here too.
    const std::vector<std::string> summary = {
        Data_Line,
        " => Title:Silicon, Cu K-alpha, calculated pattern",
        "",
        " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1",
        "",
        " => Global Refinement of X-ray powder diffraction data",
        "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)",
        " => The    7th default profile function was selected",
        "",
        " => Data supplied in free format for pattern:  1",
        " => Wavelengths:  1.54056 1.54439",
        " => Cos(Monochromator angle)=   0.9100",
        " => Absorption correction (AC), muR-eff =   0.0000  0.0000",
        " => Base of peaks: 2.0*HW*    8.00",
        " ==> Angular range, step and number of points:",
        "     2Thmin:      20.000000  2Thmax:      80.000000  Step:       0.100000  No. of points:"
        "    601",
        " =>-------> Pattern#  1",
        " => Crystal Structure Refinement for phase: 1",
        " => The density (volumic mass) of phase 1 is:    2.329 g/cm3"};
    EXPECT_EQ(Summary(), summary);
    // The closing message marks a run that got through every step; a run ended by a stop does not
    // leave it as the last message.
    EXPECT_EQ(Messages().back(), " => End of preliminary calculations !");

    // What the refinement reads next: the points, the background of the polynomial, the
    // reflections and scattering tables of the phase, and the calculation mode.
    EXPECT_EQ(Pattern_Block.NPTS(1), 601);
    // The polynomial is taken in x/40 - 1 with coefficients 112 and -16. The first point, at 20
    // degrees, gives 112 - 16 * (-0.5) = 120.
    EXPECT_NEAR(Point_Arrays.BK(1, 1), 120.0f, 1.0e-4f);
    // Point 601 lies at 80 degrees, where 112 - 16 * 1 = 96. That is the 120 of the first point
    // less 0.4 per degree over 60 degrees.
    EXPECT_NEAR(Point_Arrays.BK(601, 1), 120.0f - 0.4f * 60.0f, 1.0e-3f);
    // Reflection generation is replaced by a counting version in this fixture, so the test sees
    // that one phase in one pattern asks for its reflections exactly once.
    EXPECT_EQ(Stand_Ins.generate_calls, 1);
    EXPECT_EQ(Stand_Ins.scattering_calls, std::vector<std::string>{"1 1 1 0 3 0"});
    EXPECT_EQ(Pattern_Block.Disp_Wavelength_Index(1), 3);
    EXPECT_EQ(Pattern_Block.Calculation_Mode(1), 15);
    EXPECT_FLOAT_EQ(Phase_Flags.Occ_Norm(1), 1.0f);
    // Eight silicon atoms in the cell give 8 * 28.0855 = 224.684. With the cell edge 5.4309 this
    // is also the source of the listed density, 224.684 * 1.66058 / 160.18 = 2.329.
    EXPECT_NEAR(Phase_Flags.ATZ(1), 8.0f * 28.0855f, 0.01f);
}

// Only the lines in which this job differs from the silicon one are looked for: neutron data,
// another file format, another geometry, and a cell with several elements.
TEST_F(Run_Setup, GarnetNeutronDataReachTheEndOfThePreliminaryCalculations) {
    Garnet_Job();
    Set_Up_Run();
    const auto listing = Listing();

    EXPECT_GE(Find_Block(listing, {" => Global Refinement of neutron powder data ",
                                   " => Title:Y3(Fe,Al)5O12 garnet, D1A", ""}),
              0);
    EXPECT_GE(Find_Block(listing, {"", " => Data read from GSAS file for pattern:  1"}), 0);
    EXPECT_GE(Find_Block(listing,
                         {" => Perpendicular Displacement parameter and code:     0.00    0.00",
                          " => Parallel      Displacement parameter and code:     0.00    0.00"}),
              0);
    // The reader's last abscissa, 24 + 2678 steps of 0.05 in single precision.
    EXPECT_NEAR(Pattern_Block.Thmax(1), 157.9f, 1.0e-4f);
    // The upper limit is formatted from the stored value and not written as 157.900000, because a
    // single-precision number near 158 is already inexact in the six decimals printed.
    EXPECT_GE(Find_Line(listing, "     2Thmin:      24.000000  2Thmax: " +
                                     rt::Format_Text("(f14.6)", Pattern_Block.Thmax(1)) +
                                     "  Step:       0.050000  No. of points:   2679"),
              0);
    // The garnet's cell: Y3 (Fe,Al)5 O12 eight times, 8 (3 Y + 2.5 Fe + 2.5 Al + 12 O).
    float weight = 0.0f;
    // The sum is kept in double precision and narrowed to single only for printing, so that
    // rounding in the test does not disturb the third decimal of the density.
    double mass = 0.0;
    for (const auto& [symbol, count] : std::vector<std::pair<std::string, double>>{
             {"Y", 24.0}, {"Fe", 20.0}, {"Al", 20.0}, {"O", 96.0}}) {
        // The element table is loaded before each lookup, which returns the atomic weight through
        // its second argument.
        quarnel::Load_Element_Table();
        quarnel::Lookup_Atomic_Weight(symbol, weight);
        mass += count * weight;
    }
    // The factor 1.66058 turns atomic mass units per cubic angstrom into g/cm3. A cell mass of
    // about 5326 in a volume of 12.19 cubed, about 1811, gives roughly 4.88.
    const double density = mass * 1.66058 / (12.19 * 12.19 * 12.19);
    EXPECT_GE(
        Find_Line(listing, rt::Format_Text("(a,f8.3,a)",
                                           " => The density (volumic mass) of the compound is: ",
                                           static_cast<float>(density), " g/cm3")),
        0);
    EXPECT_EQ(Messages().back(), " => End of preliminary calculations !");
    EXPECT_EQ(Pattern_Block.NPTS(1), 2679);
    // The neutron pattern keeps index 0 here, where the copper X-ray pattern of the silicon job
    // gets 3.
    EXPECT_EQ(Pattern_Block.Disp_Wavelength_Index(1), 0);
    EXPECT_FLOAT_EQ(Point_Arrays.BK(1000, 1), 400.0f);
    EXPECT_EQ(Stand_Ins.scattering_calls, std::vector<std::string>{"1 1 6 0 0 1"});
}

// ---------------------------------------------------------------------------------------------
// The stops of the set-up, in the order they can occur

struct Stop_Case {
    // Shown in the trace of a failing case, since all the cases run inside one test.
    const char* what;
    // Applied to the finished silicon job just before the set-up starts; it may set global fields,
    // write files or fill the reflections to be generated.
    std::function<void()> change;
    // Compared as the whole text of the stop, so leading blanks and the padding of unit numbers
    // count.
    std::string message;
    // Point capacity handed to Prepare. The default leaves ample room for the 601 points of the
    // silicon pattern; a case sets its own value only when the limit itself is being tested.
    int max_point = 4000;
};

void write(const std::string& name, const std::string& text) {
    console_test::Write_File(name, text);
}

// Building the table changes nothing: the functions capture no state and act on the global blocks
// only when the test calls them, after the job has been filled in afresh.
std::vector<Stop_Case> stop_cases() {
    return {
        {"numerical profile file missing",
         [] {
             // Neither the job nor the directory supplies a shape file here. The message names
             // global.shp although a job.shp is accepted as well, as the next case shows.
             Pattern_Block.Npr(1) = 8;
             Pattern_Block.Phase_Npr(1, 1) = 8;
         },
         " => Error opening file: global.shp Unit:24"},
        {"numerical profile of 151 points",
         [] {
             Pattern_Block.Npr(1) = 8;
             // The first number of the second line is the count of points. No shape rows follow,
             // because the count of 151 is refused before they are needed.
             write("job.shp", "title\n151 1 0.5\n");
         },
         " => Too many points in numerical profile!"},
        {"intensity-correction file missing", [] { Pattern_Block.Cor(1) = 1; },
         " => Error opening file: cor.cor Unit:25"},
        {"job of kind 5", [] { Pattern_Block.Job(1) = 5; }, " Invalid JOBTYP"},
        {"Monte Carlo search without parameters", [] { Run_Controls.Cry = 2; },
         "Montecarlo search for 0 parameters???"},
        {"simulated annealing without parameters", [] { Run_Controls.Cry = 3; },
         "Simulated Annealing for 0 parameters???"},
        {"symmetry file that cannot be made",
         [] {
             Run_Controls.Sym = 1;
             // The directory does not exist, so creating the file fails whatever the rights of the
             // user running the test. The run-summary case below works the same way.
             Run_File_Names(0) = "no_such_directory/job";
         },
         " => Error opening file: no_such_directory/job.sym Unit: 3"},
        {"run-summary file that cannot be made",
         [] {
             Run_Controls.Rpa = 1;
             Run_File_Names(0) = "no_such_directory/job";
         },
         " => Error opening file: no_such_directory/job.rpa Unit: 2"},
        {"calculated pattern of more points than MaxPOINT",
         [] {
             // From 10 to 150 degrees in steps of 0.01 makes 14001 points, well over the 4000 of
             // the default capacity.
             Pattern_Block.Job(1) = 2;
             Pattern_Block.Thmin(1) = 10.0f;
             Pattern_Block.Step(1) = 0.01f;
             Pattern_Block.Thmax(1) = 150.0f;
         },
         " Too many data points"},
        {"Fourier filtering beyond the point arrays",
         [] {
             Pattern_Block.Nba(1) = 2;
             Pattern_Block.Nba_Sign(1) = -1;
             // The 601 data points alone fit into the 4000 places; it is the window of 2000 that
             // carries the filtering past the end of the arrays.
             Pattern_Block.Fourier_Filtering_Window(1) = 2000.0f;
         },
         " You should diminish your maximum 2Theta/TOF/En !"},
        {"background file missing",
         [] {
             // The message offers two names, one from the job and one from the data file code, and
             // neither file is present.
             Pattern_Block.Nba(1) = 1;
             Pattern_Block.Nba_Sign(1) = 1;
         },
         " => Error opening a BAC-file: job.bac   - or - si.bac"},
        {"additional background profile missing",
         [] {
             Pattern_Block.MORE(1) = 2;
             Pattern_Block.Bkg_Profile_Count(1) = 1;
         },
         " Error opening additional background file: si_1.bac"},
        {"profile matching of variable scale without Irf 2", [] { Phase_Flags.Jbt(1) = 3; },
         " Illegal JBT and IRF"},
        {"reflection source 5", [] { Pattern_Block.Irf(1, 1) = 5; }, " Illegal IRF value"},
        {"parameter number that no item carries", [] { Run_Controls.Num_Refined_Params = 4; },
         " Hole(s) in the Normal Matrix"},
        {"points and reflections beyond the point arrays",
         [] {
             // 601 points and 399 reflections add up to exactly the 1000 places given as capacity.
             // The stop at equality shows that the sum has to stay below the limit.
             Stand_Ins.reflections = {
                 std::vector<Stand_In_Reflection>(1000 - 601, Stand_In_Reflection{1, 1, 1})};
         },
         " Too many reflections or too many points!", 1000},
    };
}

// Every case rebuilds the whole state, because a stopped run leaves the global blocks half set up
// and the last case fills the reflections. The change has to follow Silicon_Job, which would
// otherwise write over it.
TEST_F(Run_Setup, EveryStopOfTheSetUpGivesItsTextAndEndsTheRun) {
    for (const Stop_Case& c : stop_cases()) {
        SCOPED_TRACE(c.what);
        Prepare(1, c.max_point);
        Reset_Stand_Ins();
        Silicon_Job();
        c.change();
        EXPECT_EQ(Stop_Message([] { Set_Up_Run(); }), c.message);
        // Unit 7 carries the listing. A stop has to close it, or the next case would start with
        // the unit still in use.
        EXPECT_FALSE(rt::Unit_Is_Open(7));
    }
}

TEST_F(Run_Setup, MonteCarloWithoutParametersStopsBeforeTheRunSummaryHeader) {
    Silicon_Job();
    Run_Controls.Cry = 2;
    Run_Controls.Rpa = 1;
    EXPECT_EQ(Stop_Message([] { Set_Up_Run(); }), "Montecarlo search for 0 parameters???");
    // Rpa asks for the run summary, yet the file must not exist: the parameter check comes before
    // it is opened. The listing has already received its line about the search by then, as the
    // next check shows.
    EXPECT_FALSE(fs::exists("job.rpa"));
    EXPECT_GE(Find_Line(Listing(), " => Montecarlo search for a number of   0 parameters"), 0);
}

TEST_F(Run_Setup, ACodeBeyondTheParameterLimitEndsTheSetUpWithItsMessage) {
    Silicon_Job();
    // The data readers after the first decoding clear the reader's message lines, and the
    // second decoding does not meet the code again: the first failure ends the set-up.
    Global_Params.Global_Param_Codes(20, 1) = 10001.0f;
    // The set-up returns normally here instead of stopping, so the failure can be seen only in the
    // error code and message lines of the reader.
    Set_Up_Run();
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    ASSERT_EQ(quarnel::FindFMT_Messages.nlines, 3);
    // A code holds ten times the parameter number plus a multiplier: 21.00 in the silicon listing
    // belongs to parameter 2, and 10001.0 asks for parameter 1000. Only the text up to the code is
    // compared, not what follows it.
    EXPECT_EQ(quarnel::FindFMT_Messages.lines(1).substr(0, 48),
              "                        Error in a code: 10001.0");
    // Global slot 20 is background coefficient 6 (Bck_0 is slot 14).
    EXPECT_EQ(quarnel::FindFMT_Messages.lines(3),
              "    The code is that of the parameter Bck_6_pat1");
    // No data read, no names, no checks and no calculation mode.
    for (const auto& m : Messages()) EXPECT_EQ(m.find("Reading intensity file"), std::string::npos);
    // Find_Line gives -1 when no line matches. The optimization heading belongs to the last part
    // of the set-up, which an early end must not reach.
    EXPECT_EQ(Find_Line(Listing(), " => Optimizations for routine tasks applied:"), -1);
    EXPECT_EQ(Pattern_Block.Calculation_Mode(1), 0);
}

// With nothing observed to refine against, the set-up finishes with the usual closing message but
// leaves out the later checks and the choice of calculation mode.
TEST_F(Run_Setup, ACalculatedPatternEndsTheSetUpAfterTheNames) {
    Silicon_Job();
    Pattern_Block.Job(1) = 2;
    Pattern_Block.Thmin(1) = 20.0f;
    Pattern_Block.Step(1) = 0.5f;
    Pattern_Block.Thmax(1) = 80.0f;
    Run_Controls.Num_Refined_Params = 9;  // holes, which the early end does not look for
    Set_Up_Run();
    EXPECT_EQ(Messages().back(), " => End of preliminary calculations !");
    // (80 - 20) / 0.5 + 1 = 121 points, both ends included.
    EXPECT_EQ(Pattern_Block.NPTS(1), 121);
    EXPECT_EQ(Pattern_Block.Generated_Points_Flag(1), 1);
    // The silicon job asks for 5 cycles; a calculated pattern is cut down to a single one.
    EXPECT_EQ(Run_Controls.NCY, 1);
    EXPECT_EQ(Find_Line(Listing(), " => Optimizations for routine tasks applied:"), -1);
}

TEST_F(Run_Setup, TwoPatternsWithNumericalProfilesReadTheShapeFileOnce) {
    Prepare(2);
    Silicon_Job();
    Dimensions.Number_of_Patterns = 2;
    for (int p = 1; p <= 2; ++p) Pattern_Block.Npr(p) = 8;
    // The second line gives the number of points, the number of shapes and the value belonging to
    // the shape. Each further row holds an abscissa and one entry for each of the two tables.
    write("job.shp", "shapes\n2 1 0.7\n-0.1 0.2 0.3\n0.1 0.4 0.5\n");
    // The state is reset once, before the first pattern, and not between the two, since the second
    // call depends on what the first one remembered.
    Reset_Condition_State();
    Write_Pattern_Conditions(1);
    // The second pattern does not look for the file again.
    fs::remove("job.shp");
    // A second search would end in the stop for a missing shape file, so getting past this call
    // already proves that the file was read once.
    Write_Pattern_Conditions(2);
    EXPECT_EQ(Run_Controls.Shape_Points, 2);
    EXPECT_EQ(Run_Controls.Shape_Count, 1);
    EXPECT_FLOAT_EQ(Run_Controls.Shape_Values(1), 0.7f);
    EXPECT_FLOAT_EQ(Run_Controls.Shape_Abscissa(2), 0.1f);
    EXPECT_FLOAT_EQ(Run_Controls.Shape_Table_1(1, 1), 0.2f);
    // The last entry of the second row, 0.1 0.4 0.5: point 2 of shape 1 in the second table. It
    // still holds after the second pattern has been written.
    EXPECT_FLOAT_EQ(Run_Controls.Shape_Table_2(2, 1), 0.5f);
}

}  // namespace
