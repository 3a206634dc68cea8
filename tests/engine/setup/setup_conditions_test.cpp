// The head of the listing: the run-summary and symmetry files, the data files and the title,
// the conditions of each pattern with its description blocks, the linear restraints, and the
// run options and global conditions.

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

class Conditions : public Setup_Job {
  protected:
    // Job 0 makes pattern 1 X-ray powder data, the kind whose description has the most blocks
    // tested here.
    void SetUp() override {
        Setup_Job::SetUp();
        Run_Controls.Job_Title = "Test job";
        Pattern_Block.Job(1) = 0;
    }
    // The lines the conditions of pattern 1 write from the heading on.
    Lines Pattern_Lines() {
        // Drops the blank line, the heading with the pattern number and the blank line after it,
        // so index 0 is the kind of data. The listing accumulates, so this works once after each
        // Prepare: on a second call the lines of the first would still come first.
        Write_Pattern_Conditions(1);
        Lines lines = Listing();
        return Lines(lines.begin() + 3, lines.end());
    }
};

TEST_F(Conditions, RunSummaryHeaderRecordsAndTheSymmetryTitle) {
    auto& rc = Run_Controls;
    rc.Rpa = 1;
    rc.Sym = 1;
    rc.Cry = 0;
    rc.Mat = 1;
    rc.Zid = 1;
    rc.Sho = 1;
    // The records take the title from its fifth character on. COMM is dropped and ENT Silicon
    // standard remains, after TITL in the summary and after a blank in the symmetry file.
    rc.Job_Title = "COMMENT Silicon standard";
    auto& pb = Pattern_Block;
    Run_File_Names(1) = "si";
    pb.Npr(1) = 7;
    pb.Nba(1) = 3;
    // The GLB1 record shows the background number as 3, without this sign.
    pb.Nba_Sign(1) = -1;
    pb.Nex(1) = 2;
    pb.Iwg(1) = 1;
    pb.Ins(1) = 10;
    pb.Prf(1) = 3;
    pb.Ioc(1) = 1;
    pb.Ls1(1) = 1;
    // A fixed text in place of the clock, so that the date record can be compared exactly.
    Date_Time_Text = "    Date: 19/12/2026  Time: 12:00:00.000";
    // The files must be open before their headers are written, and the units closed before the
    // files are read back, or the last records might not be on disk yet. Unit 2 is the run summary
    // and unit 3 the symmetry file.
    Open_Side_Files();
    Write_Side_File_Headers();
    rt::Close_Unit(2);
    rt::Close_Unit(3);
    // One pattern gives 14 + 6 = 20 records. The name and date records keep their trailing blanks,
    // because they are written at a fixed width: the two letters of si are followed by 510 blanks.
    const Lines rpa = {
        "TITL ENT Silicon standard",
        "FILES => ZID-file : job",
        "FILES => DAT-files: si" + std::string(510, ' '),
        "DATE & TIME     Date: 19/12/2026  Time: 12:00:00.000" + std::string(30, ' '),
        "REM   NPHASE    IDUM   IASG    NRELL   ICRYG ",
        "GLB1     1       0       0       0       0",
        "REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI",
        "GLB1     0       7       3       2       0       0",
        "REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ",
        "GLB2     1       0       0       0       0       0",
        "REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF",
        "OUT1    0     0     1     1     1     1     0     0     0     3",
        "REM   instr  JCIL  JSY  jlkh  jfou ISHOR ianaly",
        "OUT2   10     1     1     0     0     1     0",
        "REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ",
        "OUT1    1     1     0     1     1     1",
        "REM    IOT   IPL   IPC  LST1  LST2  LST3  ",
        "OUT2    0     0     1     1     0     0",
        "REM  PL_PRF INSTR  JLKH JFOU  IANALY",
        "OUT3    3    10     0     0     0"};
    EXPECT_EQ(console_test::File_Lines("job.rpa"), rpa);
    EXPECT_EQ(console_test::File_Lines("job.sym"), Lines{" ENT Silicon standard"});
    EXPECT_EQ(Listing(), (Lines{"", " ==> INPUT/OUTPUT OPTIONS:", ""}));

    // A second run appends its header; three patterns give 14 + 6 x 3 records.
    Prepare(3);
    // Just the run summary is asked for again, so unit 2 is the one to close.
    rc.Rpa = 1;
    Dimensions.Number_of_Patterns = 3;
    Open_Side_Files();
    Write_Side_File_Headers();
    rt::Close_Unit(2);
    // The 20 records of the first run are still there, and the 32 new ones make 52.
    EXPECT_EQ(console_test::File_Lines("job.rpa").size(), rpa.size() + 32u);
}

TEST_F(Conditions, DataFileLinesGiveTheShareOfEachPattern) {
    Prepare(3);
    Dimensions.Number_of_Patterns = 3;
    Run_File_Names(1) = "si";
    // The name field is 20 characters wide. This longer name is cut to a_rather_long_data_f, si is
    // filled up with 18 blanks, and the third pattern, which has no name, leaves the field blank.
    // The extension is not printed.
    Run_File_Names(2) = "a_rather_long_data_file_name";
    Data_File_Extensions(2) = ".xy";
    // The shares are printed as they are given; they add up to 1.75 and are not scaled to 1.
    Pattern_Block.W_PAT(1) = 0.25f;
    Pattern_Block.W_PAT(2) = 1.0f;
    Pattern_Block.W_PAT(3) = 0.5f;
    Write_Data_File_Lines();
    const Lines expected = {
        " => DAT file code: si" + std::string(18, ' ') + " -> Relative contribution: 0.2500",
        " => DAT file code: a_rather_long_data_f -> Relative contribution: 1.0000",
        " => DAT file code:  " + std::string(19, ' ') + " -> Relative contribution: 0.5000"};
    EXPECT_EQ(Listing(), expected);
    EXPECT_EQ(Summary(), expected);
}

TEST_F(Conditions, DataKindHeadingsByJobAndKindOfData) {
    // Jobs 0, 1 and 4 are X-ray, neutron and electron data, and negative numbers belong to the
    // same families. Either Cry or the flag of integrated data can select the heading for
    // integrated intensities, but for job 4 the flag alone does not: that case keeps the powder
    // heading. The X-ray flag is 1 for job 0 and 0 in the other cases, and job 2 writes no heading
    // here.
    const struct {
        int job, cry, uni;
        bool integrated;
        Lines lines;
        int xray;
    } cases[] = {
        {0, 0, 0, false, {" => Global Refinement of X-ray powder diffraction data"}, 1},
        {0,
         0,
         2,
         false,
         {" => Global Refinement of X-ray powder diffraction data",
          " => Energy Dispersive X-ray data"},
         1},
        {0,
         0,
         0,
         true,
         {" => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"},
         1},
        {-1,
         0,
         1,
         false,
         {" => Global Refinement of neutron powder data ", " => Neutron Time-Of-Flight data"},
         0},
        {1,
         1,
         0,
         false,
         {" => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) "
          "data or Flipping Ratios"},
         0},
        {4, 0, 0, true, {" => Global Refinement of Electron diffraction data "}, 0},
        {-4,
         1,
         0,
         false,
         {" => Refinement/Calculation of Electron Diffraction integrated intensity data",
          " => Calculation of Electron Diffraction structure factors"},
         0},
        {2, 1, 0, false, {}, 0},
    };
    for (const auto& c : cases) {
        // Packs the case into one number for the failure message: job -4 with Cry 1 and uni 0
        // reads -390.
        SCOPED_TRACE(c.job * 100 + c.cry * 10 + c.uni);
        Prepare(1);
        Pattern_Block.Job(1) = c.job;
        Pattern_Block.Uni(1) = c.uni;
        Pattern_Block.Int_Flag(1) = c.integrated;
        Run_Controls.Cry = c.cry == 0 ? 0 : 1;
        Write_Pattern_Conditions(1);
        // Begins with the three lines that Pattern_Lines drops, as this test checks the heading
        // too.
        Lines expected = {"", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1", ""};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        // The lines go to both files; a profile job describes the pattern after them.
        const auto head = [&expected](const Lines& lines) {
            return Lines(lines.begin(), lines.begin() + std::min(lines.size(), expected.size()));
        };
        EXPECT_EQ(head(Listing()), expected);
        EXPECT_EQ(head(Summary()), expected);
        EXPECT_EQ(Pattern_Block.Xray_Flag(1), c.xray);
    }
}

TEST_F(Conditions, DescriptionOfAProfilePattern) {
    auto& pb = Pattern_Block;
    Phase_Flags.Nph = 2;
    pb.Ilo(1) = -2;
    pb.Uni(1) = 0;
    pb.Nex(1) = 3;
    // A negative count still describes two scattering factors: the listing prints it without its
    // sign.
    pb.Nsc(1) = -2;
    pb.Nor(1) = 2;
    // Scheme 3 on a profile uses four of the six coefficients. The listing shows a, b, d and f,
    // that is 0.1, 0.2, 0.4 and 0.6, and leaves out the third and fifth.
    pb.Iwg(1) = 3;
    pb.Nba(1) = 12;
    pb.Nba_Sign(1) = -1;
    pb.Npr(1) = 3;
    pb.Cor(1) = 1;
    // Written before the conditions, because the intensity corrections selected by Cor are taken
    // from this file.
    console_test::Write_File("job.cor", "corrections\n");
    Point_Arrays.WGHT(1).Coefficients = {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}};
    const Lines expected = {
        " => Global Refinement of X-ray powder diffraction data",
        " => Intensities corrections in file *.cor",
        "    Debye-Scherrer Geometry (X-rays)",
        " => Title:Test job",
        "",
        " => Number of phases:    2",
        " => Number of excluded regions:    3",
        " => Number of scattering factors supplied:    2",
        " => Multi-axial March-Dollase model for preferred orientation",
        " => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]",
        "    with P = f*max(0,yobs)+(1-f)*ycal",
        "",
        "    User=gigen weighting coefficients:   a        b        d        f",
        "    WGHT                               0.1000   0.2000   0.4000   0.6000",
        " => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)",
        " => Background interpolated by cubic splines between the   12 points given",
        " => The    3th default profile function was selected"};
    EXPECT_EQ(Pattern_Lines(), expected);
    // Twelve points for a spline are given in the input, so the background must not be marked as
    // coming from a file.
    EXPECT_FALSE(pb.Background_From_File(1));
}

TEST_F(Conditions, WeightingSchemesOfProfilesAndIntegratedData) {
    // Numbers 1, 2 and 3 mean different schemes for profiles and for integrated data, so each
    // needs the flag beside it. A number without a scheme of its own, such as 7, falls back to the
    // conventional weights of 0.
    const struct {
        int iwg;
        bool integrated;
        std::string line;
    } cases[] = {
        {0, false, " => Conventional weights: w=1.0/Variance(yobs)"},
        {1, false, " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )"},
        {1, true, " => Same weights for all reflections will be applied, using average variance"},
        {2, false, " => Unit weights will be applied"},
        {2, true, " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)"},
        {3, true,
         " => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + "
         "e*sin(theta)/Lambda ]"},
        {7, false, " => Conventional weights: w=1.0/Variance(yobs)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iwg);
        Prepare(1);
        Pattern_Block.Job(1) = 0;
        Pattern_Block.Iwg(1) = c.iwg;
        Pattern_Block.Int_Flag(1) = c.integrated;
        const Lines lines = Pattern_Lines();
        // In these cases the weighting scheme is the eighth line after the heading. An optional
        // line before it, such as the one on intensity corrections, would move it.
        EXPECT_EQ(lines[7], c.line);
        // The test gives no coefficients, so these are the ones WGHT starts with: 0.2 for the
        // first, 1/3 for the last and 0 between them. Integrated data show all six.
        if (c.iwg == 3) {
            EXPECT_EQ(lines.back(),
                      "    WGHT                               0.2000   0.0000   0.0000   0.0000   "
                      "0.0000   0.3333");
        }
        // Integrated data get neither asymmetry, background nor profile lines.
        if (c.integrated) {
            // Find_Line gives -1 when no line matches.
            EXPECT_EQ(Find_Line(lines, " => Background refined by polynomial function"), -1);
        }
    }
}

TEST_F(Conditions, BackgroundModelLines) {
    // The sign separates models that share a number: 2 is Fourier filtering with -1 and linear
    // interpolation between two points with +1. With -1 the numbers 3, 4 and 5 are series of fixed
    // length, while 12 is a count of points for the spline.
    const struct {
        int nba, sign;
        std::string line;
    } cases[] = {
        {0, 1, " => Background refined by polynomial function"},
        {1, 1, " => Background read from file"},
        {1, -1, " => Background refined by Debye-like and Polynomial functions"},
        {2, -1, " => Background adjusted by Fourier filtering "},
        {2, 1, " => Background linearly interpolated between the    2 points given"},
        {3, -1, " => Background adjusted by 12-terms polynomial function "},
        {4, -1, " => Background adjusted by 12/18-terms cosine Fourier series "},
        {5, -1, " => Background adjusted by 24-terms Chebychev polynomials "},
        {12, -1, " => Background interpolated by cubic splines between the   12 points given"}};
    for (const auto& c : cases) {
        // The product is different for each case, so it identifies the one that failed.
        SCOPED_TRACE(c.nba * c.sign);
        Prepare(1);
        Pattern_Block.Nba(1) = c.nba;
        Pattern_Block.Nba_Sign(1) = c.sign;
        Describe_Background_Model(1);
        EXPECT_EQ(Listing(), Lines{c.line});
        // Fourier filtering also sets Ppl to 2; the other models leave it at 0.
        EXPECT_EQ(Pattern_Block.Ppl(1), c.nba == 2 && c.sign < 0 ? 2 : 0);
    }
}

TEST_F(Conditions, ProfileFunctionBlocksSetUpTheAxialTablesOnce) {
    // Profile 7 has a block of its own for time-of-flight data, three lines long. The exact text
    // is checked here, and the later calls by the number of lines.
    Pattern_Block.Uni(1) = 1;
    Pattern_Block.Npr(1) = 7;
    Describe_Profile_Function(1);
    EXPECT_EQ(Listing(), (Lines{" => T-C-H Pseudo-Voigt function for Time-of-flight",
                                "    This function is supposedly appropriate for pulse-shaping TOF "
                                "machines ",
                                ""}));
    Pattern_Block.Npr(1) = 12;
    Pattern_Block.Uni(1) = 0;
    Describe_Profile_Function(1);
    // The three lines of the first call are still in the listing and profile 12 adds eleven, which
    // makes 14.
    EXPECT_EQ(Listing().size(), 3u + 3u + 7u + 1u);
    Pattern_Block.Npr(1) = 3;
    Describe_Profile_Function(1);
    // Profile 3 adds nothing here, so the count stays at 14.
    EXPECT_EQ(Listing().size(), 14u);
    // Three calls, one of them for a profile with a long block, may prepare the axial tables once
    // at most.
    EXPECT_LE(Stand_Ins.axial_calls, 1);
}

TEST_F(Conditions, GlobalLinearRestraintEndsItsExpressionWithAnArrow) {
    auto& rc = Run_Controls;
    // One restraint with two terms; N_Terms says how many of the Coeff and Param entries are used.
    rc.NLI = 1;
    auto& r = rc.Linear_Restraints(1);
    r.Identifier = "Occ_sum";
    r.N_Terms = 2;
    r.Coeff(1) = 1.0f;
    // The terms are joined by a plus sign whatever their own sign, so a negative coefficient
    // appears as + -1.0000. The last term is followed by the arrow, the value and its sigma.
    r.Coeff(2) = -1.0f;
    r.Param(1) = 5;
    r.Param(2) = 7;
    r.Value = 0.0f;
    r.Sigma = 0.01f;
    Write_Linear_Restraints();
    EXPECT_EQ(Listing(),
              (Lines{"", " ==>  GLOBAL LINEAR RESTRAINTS", "",
                     " =>  A set of  1 linear restraints have been provided:",
                     "    Restraint named: Occ_sum  with   2 coefficients",
                     "  1.0000 * Par(  5) + -1.0000 * Par(  7) ->   0.00000+/-   0.01000"}));
}

// ---------------------------------------------------------------------------------------------
// Run options and global conditions

class Run_Options : public Setup_Job {
  protected:
    // Neutron data with two equal wavelengths as the starting point. The tests that call Prepare
    // again give their own job and set Zid to 0 once more.
    void SetUp() override {
        Setup_Job::SetUp();
        Pattern_Block.Job(1) = 1;
        Pattern_Block.Ioc(1) = 0;
        Pattern_Block.Lambda(1, 1) = 1.594f;
        Pattern_Block.Lambda(2, 1) = 1.594f;
        Run_Controls.Zid = 0;
    }
};

TEST_F(Run_Options, CyclesRelaxationAndConvergenceByKindOfJob) {
    // Twenty cycles are asked for in each case. Job 3 and Cry 2 cut them to one, and Cry 2 also
    // drops the convergence line. Profile jobs list four lines of relaxation factors, the other
    // two kinds two lines.
    const struct {
        int cry, job;
        int cycles;
        bool eps;
        std::size_t relaxation_lines;
    } cases[] = {{0, 1, 20, true, 4}, {0, 3, 1, true, 4}, {1, 1, 20, true, 2}, {2, 1, 1, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cry * 10 + c.job);
        Prepare(1);
        Run_Controls.Cry = c.cry;
        Run_Controls.NCY = 20;
        Run_Controls.Zid = 0;
        Pattern_Block.Job(1) = c.job;
        Pattern_Block.Int_Flag(1) = true;
        Write_Run_Options();
        const Lines lines = Listing();
        EXPECT_EQ(Run_Controls.NCY, c.cycles);
        // Builds the line with the program's own formatting, so the number has the same width of
        // four as in the listing.
        const int at =
            Find_Line(lines, rt::Format_Text("(a,i4)", " => Number of cycles: ", c.cycles));
        ASSERT_GE(at, 1);
        EXPECT_EQ(lines[at + 1], " => Relaxation factors ==>    for coordinates:  1.00");
        // The convergence line would follow directly after the relaxation factors. Comparing the
        // result with c.eps checks that it is present in three cases and absent in the fourth.
        EXPECT_EQ(lines[at + c.relaxation_lines + 1] == " => EPS-value for convergence:    0.1",
                  c.eps);
    }
}

TEST_F(Run_Options, BackgroundPointsAndTheHeightsFixedInExcludedRegions) {
    auto& pb = Pattern_Block;
    pb.Nba(1) = 6;
    pb.Nba_Sign(1) = -1;
    pb.Background_Points_Flag(1) = true;
    pb.Nex(1) = 2;
    // The region limits fall exactly on the first and the last background point, 10 and 150, and a
    // point on a limit counts as excluded.
    pb.Excl_Low(1, 1) = 0.0f;
    pb.Excl_High(1, 1) = 10.0f;
    pb.Excl_Low(2, 1) = 150.0f;
    pb.Excl_High(2, 1) = 180.0f;
    const float pos[] = {10.0f, 30.0f, 60.0f, 90.0f, 120.0f, 150.0f};
    for (int k = 1; k <= 6; ++k) {
        pb.Bkg_Pos(k, 1) = pos[k - 1];
        Global_Params.Global_Param_Values(13 + k, 1) = 100.0f + k;
        Global_Params.Global_Param_Codes(13 + k, 1) = 10.0f * k + 1.0f;
    }
    Write_Run_Options();
    const Lines listing = Listing();
    Lines expected = {" => Background ==> ", "    Position   Intensity"};
    // The rows carry the codes as they were given, 11 to 61, although two of them are 0
    // afterwards: the table is written before the heights are fixed.
    for (int k = 1; k <= 6; ++k)
        expected.push_back(rt::Format_Text("(3f12.2)", pos[k - 1], 100.0f + k, 10.0f * k + 1.0f));
    expected.insert(expected.end(),
                    {"", " ",
                     " => Background height fixed to      101.00 at point (in excluded region): "
                     "       10.00",
                     " => Background height fixed to      106.00 at point (in excluded region): "
                     "      150.00",
                     "", " => Excluded regions for Pattern#  1", "    From     to",
                     "      0.0000     10.0000", "    150.0000    180.0000", ""});
    const int at = Find_Line(listing, " => Background ==> ");
    ASSERT_GE(at, 0);
    EXPECT_EQ(Lines(listing.begin() + at, listing.begin() + at + expected.size()), expected);
    // The heights at the region limits are not refined any more.
    EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(14, 1), 0.0f);
    // The second point, at 30, lies outside both regions and keeps its code of 21.
    EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(15, 1), 21.0f);
    EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(19, 1), 0.0f);
}

TEST_F(Run_Options, DataFormatsMonochromatorAndAbsorptionLines) {
    // The reference names the global block itself, so it can be taken before Prepare.
    auto& pb = Pattern_Block;
    Prepare(2);
    Dimensions.Number_of_Patterns = 2;
    Run_Controls.Zid = 0;
    Phase_Flags.Nph = 1;
    for (int p = 1; p <= 2; ++p) {
        pb.Job(p) = 0;
        pb.Ioc(p) = 0;
        // Asks for the merged reflection list, which does not apply to profile data: the line must
        // be absent and the option set back to 0.
        pb.Ls3(p) = 1;
        pb.Lambda(1, p) = 1.5406f;
        pb.Lambda(2, p) = 1.5444f;
        // The weight of the second wavelength is what the listing shows as the Alpha2/Alpha1
        // ratio.
        pb.Lambda_Weights(2, p) = 0.5f;
    }
    pb.Ins(1) = 4;
    pb.Rpolarz(1) = 0.95f;
    pb.muR(1, 1) = 0.3f;
    pb.Iabscor(1) = 4;
    // A format number that is not known. The run goes on, with a remark in the summary and none in
    // the listing.
    pb.Ins(2) = -7;
    // The value that Fourier filtering sets, which here leads to the line about generating a
    // background file.
    pb.Ppl(2) = 2;
    pb.Ana(2) = 1;
    Write_Run_Options();
    const Lines listing = Listing();
    EXPECT_GE(Find_Block(listing,
                         {"", " => Data in BNBL(Synchrotron) format for pattern:  1",
                          " => Wavelengths:  1.54060 1.54440", " => Alpha2/Alpha1 ratio:   0.5000",
                          " => Cos(Monochromator angle)=   0.9100", " => Polarization=   0.9500",
                          " => Asymmetry correction for angles lower than    0.000 degrees",
                          " => Absorption correction (AC), muR-eff =   0.3000  0.0000",
                          " => AC : Cylinder Debye-Scherrer (Lobanov & Alte da Veiga formula)",
                          " => Base of peaks: 2.0*HW*    8.00"}),
              0);
    EXPECT_GE(Find_Line(listing, " => Generate bacground file *.bac"), 0);
    EXPECT_EQ(Find_Line(listing, " => Print merged reflection list"), -1);
    EXPECT_EQ(pb.Ls3(1), 0);
    const Lines summary = Summary();
    EXPECT_GE(Find_Line(summary, " => Invalid instr parameter for pattern:  2"), 0);
    EXPECT_EQ(Find_Line(listing, " => Invalid instr parameter for pattern:  2"), -1);
    EXPECT_GE(Find_Line(summary, " => Analysis of refinement at the end"), 0);
    // The monochromator and polarization lines go to the summary as well as to the listing.
    EXPECT_GE(Find_Block(summary,
                         {" => Cos(Monochromator angle)=   0.9100", " => Polarization=   0.9500"}),
              0);
}

TEST_F(Run_Options, ScatteringLengthsFactorsAndTheirPreparation) {
    auto& pb = Pattern_Block;
    Prepare(3);
    Dimensions.Number_of_Patterns = 3;
    Run_Controls.Zid = 0;
    // The same scatterer is given to a neutron, an electron and an X-ray pattern, so the
    // differences in the listing come from the job alone.
    const int jobs[] = {1, 4, 0};
    for (int p = 1; p <= 3; ++p) {
        pb.Job(p) = jobs[p - 1];
        pb.Ioc(p) = 0;
        pb.Nsc(p) = 1;
        pb.Scatt_Name(1, p) = "Fe3+";
        // The two values are the real and imaginary scattering length for neutrons and Dfp and
        // Dfpp for X-rays. The electron pattern lists zeros in their place.
        pb.Scatt_Value1(1, p) = 0.945f;
        pb.Scatt_Value2(1, p) = 0.002f;
        for (int k = 1; k <= 9; ++k) pb.Scatt_Table_Y(k, 1, p) = 0.5f * k;
    }
    Write_Run_Options();
    const Lines listing = Listing();
    EXPECT_GE(Find_Block(listing, {" => Scattering lengths (real & imaginary parts) ==>",
                                   "    For Fe3+   0.945000  0.002000"}),
              0);
    // Neutron data use no form-factor table, so the coefficients given above are cleared, and the
    // name keeps its capital letter. For the other two patterns the name is listed in small
    // letters.
    EXPECT_FLOAT_EQ(pb.Scatt_Table_Y(3, 1, 1), 0.0f);
    EXPECT_EQ(pb.Scatt_Name(1, 1), "Fe3+");
    // Nine coefficients from 0.5 to 4.5 in steps of 0.5, so a missing or exchanged one would show.
    const std::string coefficients =
        "    Coefficients:   0.500000  1.000000  1.500000  2.000000  2.500000  3.000000  3.500000"
        "  4.000000  4.500000";
    EXPECT_GE(Find_Block(listing,
                         {" => Scattering factors ==>",
                          " => Electron diffraction, scattering factors calculated using the Mott "
                          "formula fe=(Z-fx(s))/s^2",
                          "    The coefficients below correspond to the calculation of fx(s)= "
                          "Sum{a(i)exp(-b(i)*s^2)}+c  ",
                          " -> For fe3+ Dfp=  0.000000 Dfpp=  0.000000", coefficients}),
              0);
    EXPECT_GE(Find_Block(listing, {" => Scattering factors ==>",
                                   " -> For fe3+ Dfp=  0.945000 Dfpp=  0.002000", coefficients}),
              0);
    // Without a type the entry is not handed on for checking. With type 2 the second run records
    // one call, for entry 1 of pattern 1.
    EXPECT_EQ(Stand_Ins.check_calls, Lines{});
    pb.Scatt_Type(1, 1) = 2;
    Write_Run_Options();
    EXPECT_EQ(Stand_Ins.check_calls, Lines{"1 1"});
}

TEST_F(Run_Options, LowAngleScaleOnlyForXrayPatterns) {
    auto& pb = Pattern_Block;
    // The first run leaves the X-ray flag unset, so the angle must have no effect. It has to come
    // first: the listing accumulates, and a line written by an X-ray run would still be found
    // afterwards.
    pb.Sent0(1) = 5.0f;
    Write_Run_Options();
    EXPECT_EQ(Find_Line(Listing(),
                        " => Low angle scale factor multiplied by sin(theta)/sin(t0), "
                        "where t0=    5.00"),
              -1);
    pb.Xray_Flag(1) = 1;
    Write_Run_Options();
    EXPECT_GE(Find_Line(Listing(),
                        " => Low angle scale factor multiplied by sin(theta)/sin(t0), "
                        "where t0=    5.00"),
              0);
}

}  // namespace
