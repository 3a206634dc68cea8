// A small complete job for tests that run the whole sequence: a simulation of NaCl that needs
// no data file, with the control-file switches (Zid among them) at 0.
#pragma once

namespace cycle_test {

// NaCl with Cu K-alpha1 X-rays, Job 2 (simulation), from 20 to 120 degrees in steps of 0.05.
inline const char* const Simulation_Job = R"(NaCl simulated, Cu K-alpha1 X-rays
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

}  // namespace cycle_test
