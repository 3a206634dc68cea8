#pragma once
// The headers of the routines of other engine folders that the run set-up calls.

#include "engine/data/intensity_corrections.h"
#include "engine/data/reflections_file.h"
#include "engine/data/reflections_generate.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/setup/param_names.h"
#include "engine/structure/density_models.h"
#include "engine/structure/radial_integrals.h"
#include "engine/structure/scattering_species.h"
