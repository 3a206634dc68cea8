#pragma once
// The factors of a listed reflection that follow the refined parameters, formed again by the
// cycles' peak routines wherever the reflection now lies, as the set-up of the list formed them
// from the starting cell, wavelength and instrument constants: the intensity factor (REFS column
// 3, the entry's Intensity_Weight times LP) and the terms a resolution file gives the reflection
// (GGI, CCI, ALFI, BETI, SL_I, DL_I). Without that, a refinement would end with a scale, relative
// intensities and widths that depend on where it started. Each factor comes with its change along
// the reflection's place, which the peak routines chain into the derivatives by the parameters
// that move the reflection. The peak routines call them once a reflection per cycle, never per
// point.

#include "engine/profiles/instrumental_widths.h"

namespace engine {

// What re-forming leaves the peak routine: the change of ln LP along the place (0 where column 3
// stays as the list was built), for time of flight also along the correction's abscissa t alone,
// and the changes of the instrumental terms (0 without a resolution file).
struct Reformed_Factors {
    float ln_LP = 0.0f;
    float ln_LP_t = 0.0f;
    Instrumental_Terms slope{};
};

// Constant wavelength: reflection `entry` of pattern n, of `phase`, for wavelength j, at the Bragg
// angle theta (radians) and the base position t (2theta in degrees with the peak shift, as the
// set-up takes it). The changes are per degree of 2theta, t moving with it. Without `slopes`
// only the factors are formed.
Reformed_Factors Reform_CW_Factors(int entry, int n, int phase, int j, float theta, float t,
                                   bool slopes);

// Energy dispersive: at the d-spacing d and the energy E = Dtt1 / d of the reflection. ln LP
// changes per angstrom of d, the instrumental terms per keV of E.
Reformed_Factors Reform_Energy_Factors(int entry, int n, int phase, int j, float d, float E,
                                       bool slopes);

// Time of flight: at the d-spacing d and the base position t (the correction's abscissa). ln LP
// changes per angstrom of d at a fixed t (ln_LP) and per unit of t (ln_LP_t); the instrumental
// terms per angstrom.
Reformed_Factors Reform_TOF_Factors(int entry, int n, int phase, float d, float t, bool slopes);

}  // namespace engine
