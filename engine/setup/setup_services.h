#pragma once
// Routines of other engine folders that the run set-up calls: the headers of those that are part
// of the tree, and the declaration of the one whose folder has not delivered it yet (its
// declaration is the one its folder gives; when the folder's header arrives, it replaces the line
// here).

#include "engine/data/reflections_file.h"
#include "engine/data/reflections_generate.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/setup/param_names.h"
#include "engine/structure/density_models.h"
#include "engine/structure/radial_integrals.h"
#include "engine/structure/scattering_species.h"

namespace engine {

// engine/intensities: the coefficients of the absorption correction of a time-of-flight
// cylinder, given sin(theta) of the bank.
void Set_Cylinder_Absorption(float sin_theta);

}  // namespace engine
