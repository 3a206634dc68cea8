// Interim forms of two structure-factor routines in the shape the run set-up calls them, for
// the listing of the initial form factors of its model atoms; weak, like those of
// run_interim.cpp, and in a file of their own so that only a program that sets a run up pulls
// the form-factor models (and the library's messages they report through) into its link.

#include "numerics/array.h"

#define MARLINDE_INTERIM __attribute__((weak))
#include "engine/structure/density_models.h"
#include "engine/structure/radial_integrals.h"

namespace engine {

MARLINDE_INTERIM void Calc_Magnetic_Form_Factor(int pattern, int form_factor, int atom, float s2,
                                                float& value, float& second) {
    Calc_Magnetic_Form_Factor(pattern, form_factor, atom, s2, value, second, nullptr, nullptr);
}

MARLINDE_INTERIM void Calc_Spin_Density_Model(int pattern, int atom, float s2, int /*mode*/,
                                              float& value, float& second) {
    Calc_Spin_Density_Model(pattern, atom, s2, quarnel::Vec3{{0.0f, 0.0f, 1.0f}}, value, second,
                            nullptr, nullptr);
}

}  // namespace engine
