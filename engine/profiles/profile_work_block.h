#pragma once
// The working values that the fast profile paths share with the refinement cycle for the point
// being computed: the current phase, width, distance and asymmetry arguments, the point and the
// corrected peak position, the outputs and flags of the axial-divergence profile, the derivative
// ratio of the pseudo-Voigt and the mixing in use per phase and pattern.

#include "engine/storage/engine_limits.h"
#include "numerics/array.h"

namespace engine {

struct Profile_Work_Block {
    int Phase = 0;
    float FWHM = 0.0f;
    float Delta = 0.0f;  // the point minus the corrected peak position
    float Asym1 = 0.0f, Asym2 = 0.0f;
    float Point = 0.0f;
    float Peak_Position = 0.0f;
    // dP/dx0, dP/dH, dP/deta, dP/dasym1, dP/dasym2 of Calc_Axial_Asym_Profile, its use-asymmetry
    // and combined flags.
    float dP_dx0 = 0.0f, dP_dH = 0.0f, dP_deta = 0.0f, dP_dasym1 = 0.0f, dP_dasym2 = 0.0f;
    bool Use_Asym = false, Combined = false;
    // -dP/dx over P of the pseudo-Voigt (profile function 5).
    float PV_Deriv_Ratio = 0.0f;
    // The mixing in use, (phase, pattern).
    quarnel::Array<float, 2> Eta_In_Use{NPHT, NPATT};
};

inline Profile_Work_Block Profile_Work;

}  // namespace engine
