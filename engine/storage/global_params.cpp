/*
 * Constructing this one object registers the block and its three tables.
 */
#include "engine/storage/global_params.h"

namespace engine {

Engine_Global_Params Global_Params;

}  // namespace engine
