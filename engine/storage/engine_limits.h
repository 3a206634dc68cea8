#pragma once
// Compile-time limits of the engine's fixed tables. The pattern limit is a build constant: 80 in
// the engine programs, 7 in the control-file editor's build of the same sources.

#ifndef ENGINE_MAX_PATTERNS
#error "ENGINE_MAX_PATTERNS must be defined by the build (80 for the engine, 7 for the editor)"
#endif

namespace engine {

// The names are those of the listing's table of fixed dimensions.
constexpr int NPATT = ENGINE_MAX_PATTERNS;  // patterns
constexpr int NATS = 830;                   // atoms of all phases together
constexpr int MPAR = 1800;                  // non-atomic parameter slots per phase and pattern
constexpr int IEXCL = 30;                   // excluded regions per pattern
constexpr int IBACP = 277;                  // background points per pattern
constexpr int NPHT = 16;                    // phases
constexpr int NMAGM = 8;                    // magnetic (or displacement) matrices per operator
constexpr int NBASIS = 12;                  // basis functions per irreducible representation
constexpr int NIREPS = 9;                   // irreducible representations of all phases
constexpr int N_EQ = 384;                   // symmetry operators or propagation vectors per phase
constexpr int NGL = 300;                    // global parameter slots per pattern
constexpr int N_LINC = 30;                  // global linear restraints
constexpr int NAT_P = 64;                   // parameter slots per atom
constexpr int NCONST = 500;                 // soft constraints per phase and kind
constexpr int N_SPE = 16;                   // additional scattering species per pattern
constexpr int N_FORM = 60;                  // values of a scattering-factor table
constexpr int NPR = 150;                    // points of a numerical profile
constexpr int INPR = 25;                    // numerical peak shapes
constexpr int NPRC = 150;                   // terms of the intensity-correction table
constexpr int NSOL = 10;                    // solutions kept by the Monte Carlo search

// Limits without a name of their own in the listing.
constexpr int Max_Command_Lines = 20;     // COMMANDS lines of a phase
constexpr int Max_Symmetry_Lines = 7680;  // stored symmetry lines of a phase
constexpr int Max_Centring_Vectors = 48;  // centring (anti)translations of a phase
constexpr int Max_Bkg_Profiles = 10;      // additional background profiles of a pattern
constexpr int Max_Intensity_Sets = 24;    // intensity files of a single-crystal or Laue pattern
constexpr int Max_Mag_Domain_Sets = 3;    // magnetic-domain sets of a job
constexpr int Max_Mag_Domains = 24;       // domains of a magnetic-domain set
constexpr int Max_Atom_Waves = 6;         // displacement waves of an atom of a modulated phase
constexpr int Max_SASH_Records = 100;     // symmetry-adapted spherical-harmonic records
constexpr int Max_SASH_Terms = 12;        // terms of one such record
constexpr int Max_Special_Reflections = 200;  // special reflections of a phase in a pattern

// Limits of the phase-block records.
// hkl conditions of the peak-shift and the size model
constexpr int Max_Shift_Conditions = 10;
constexpr int Max_Size_Conditions = 9;

static_assert(NPATT >= 1 && NPATT <= 80, "the pattern limit lies between 1 and 80");

}  // namespace engine
