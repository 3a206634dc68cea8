/*
 * Holds the one definition behind the header's extern soft-constraint block.
 */
#include "engine/storage/soft_constraints.h"

namespace engine {

Engine_Soft_Constraints Soft_Constraints;

}  // namespace engine
