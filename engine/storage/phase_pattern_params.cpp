#include "engine/storage/phase_pattern_params.h"

namespace engine {

Engine_Phase_Pattern_Params Phase_Pattern_Params;

}  // namespace engine
