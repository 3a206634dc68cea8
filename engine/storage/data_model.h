#pragma once
// The engine's data model: the dimensions, the fixed blocks and the run-time arrays.

#include "engine/storage/atom_arrays.h"
#include "engine/storage/engine_dimensions.h"
#include "engine/storage/engine_limits.h"
#include "engine/storage/global_params.h"
#include "engine/storage/pattern_block.h"
#include "engine/storage/phase_flags.h"
#include "engine/storage/phase_pattern_params.h"
#include "engine/storage/run_arrays.h"
#include "engine/storage/run_controls.h"
#include "engine/storage/soft_constraints.h"
