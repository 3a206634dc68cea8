// A simulation job of the single-pattern form runs without any data file: its points come from
// the range of the control file, and the run computes the pattern over them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

using namespace engine;

// NaCl with Cu K-alpha1 X-rays, Job 2 (simulation), from 20 to 120 degrees in steps of 0.05.
const char* const Simulation_Job = R"(NaCl simulated, Cu K-alpha1 X-rays
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   2   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0
!
!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0
!
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR
 1.540560 1.540560  0.00000   60.000 10.0000  0.8000  0.0000   45.00    0.0000  0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
   5  0.20  1.00  1.00  1.00  1.00     20.0000     0.0500   120.0000   0.000   0.000
!
       0    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE
  0.0000    0.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0
!   Background coefficients/codes
    10.0      0.0      0.0      0.0      0.0      0.0
    0.00     0.00     0.00     0.00     0.00     0.00
!-------------------------------------------------------------------------------
NaCl
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   7   0
!
F m -3 m                 <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Na     NA+1    0.00000  0.00000  0.00000  1.2000   0.02083   0   0   0    0
                  0.00     0.00     0.00     0.00     0.00
Cl     CL-1    0.50000  0.50000  0.50000  0.9000   0.02083   0   0   0    0
                  0.00     0.00     0.00     0.00     0.00
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  0.0100       0.0000   0.0000   0.0000   0.0000   0.0000       0
     0.00000     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.0150   -0.0120    0.0080    0.0050    0.0300    0.0000    0.0000    0
     0.000      0.000     0.000     0.000     0.000     0.000     0.000
!     a          b         c        alpha      beta       gamma
  5.640000  5.640000  5.640000  90.000000  90.000000  90.000000
   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00
)";

TEST(Simulation_Job, SinglePatternFormRunsWithoutADataFile) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("sim.zid", Simulation_Job);
    // The front end names the data file after the job when none is given.
    Run_File_Names(0) = "sim";
    Run_File_Names(1) = "sim";
    Data_File_Extensions(1).clear();
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0)) << console.text();
    EXPECT_FALSE(std::filesystem::exists("sim.dat"));
    EXPECT_FALSE(Engine_Error);

    // int((120 - 20)/0.05 + 1.5) points at the control file's steps.
    const auto& pa = Point_Arrays;
    ASSERT_EQ(Pattern_Block.NPTS(1), 2001);
    EXPECT_FLOAT_EQ(pa.TXV(1, 1), 20.0f);
    EXPECT_NEAR(pa.TXV(2001, 1), 120.0f, 1e-3f);
    // The strongest line of NaCl for X-rays is 200: d = a/2, at 2 asin(lambda/(2 d)).
    int top = 1;
    for (int i = 1; i <= 2001; ++i)
        if (pa.YC(i, 1) > pa.YC(top, 1)) top = i;
    const double two_theta = 2.0 * std::asin(1.54056 / 5.64) * 180.0 / std::acos(-1.0);
    EXPECT_GT(pa.YC(top, 1), 0.0f);
    EXPECT_NEAR(pa.TXV(top, 1), two_theta, 0.05);
}

}  // namespace
